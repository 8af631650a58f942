/*
 * Three controllers that rewrite their own sprite on each update. One lays it between two other
 * sprites, looked up by name in start and held weakly, so start has to run before update can move
 * anything. The other two read the effective timer's coefficient, to show, hide and finally kill
 * the sprite or to set its alpha, and leave it alone when there is no timer.
 */
#include "engine/anim/beamcontroller.h"

#include <cmath>

#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/spritetimer.h"

namespace tev {

// ---------------------------------------------------------------------------------------------
// BeamController

BeamController::BeamController(const BeamController& other)
    : SpriteController(other), m_from_name(other.m_from_name), m_to_name(other.m_to_name)
{
}

void BeamController::write(BStream& s) const
{
    AutoStream& out = s;
    write_version(s, 0);
    SpriteController::write(s);
    out << m_from_name << m_to_name;
}

void BeamController::read(BStream& s)
{
    AutoStream& in = s;
    read_version(s, 0);
    SpriteController::read(s);
    in >> m_from_name >> m_to_name;
}

// Old links are dropped first, so a name that no longer resolves leaves its end empty. A copied
// controller takes over only the names and needs its own start.
void BeamController::start()
{
    SpriteController::start();
    m_from_sprite = nullptr;
    m_to_sprite = nullptr;
    if (Sprite* own = sprite()) {
        // An empty name names nothing (it would find any unnamed sprite nearby).
        if (Sprite* from = m_from_name.empty() ? nullptr : own->find_relative(m_from_name))
            m_from_sprite = WeakPtr<Sprite>(from);
        if (Sprite* to = m_to_name.empty() ? nullptr : own->find_relative(m_to_name))
            m_to_sprite = WeakPtr<Sprite>(to);
    }
}

void BeamController::update(const int& time)
{
    SpriteController::update(time);
    Sprite* own = sprite();
    const SharedPtr<Sprite> from = m_from_sprite.lock();
    if (!own || !from)
        return;
    const Vector2<float> a = from->world_position();
    own->set_position(a);
    // With the second sprite gone, the beam still follows the first and keeps its last rotation
    // and length.
    const SharedPtr<Sprite> to = m_to_sprite.lock();
    if (!to)
        return;
    const Vector2<float> b = to->world_position();
    own->set_rotation(std::atan2(b.y - a.y, b.x - a.x));
    // Twice the pivot's x is added to the distance, and the height stays. From (0, 0) to (30, 40)
    // with a pivot x of 5, the width is 50 + 10 = 60.
    own->set_size(Vector2<float>((b - a).length() + 2.0f * own->pivot().x, own->size().y));
}

// ---------------------------------------------------------------------------------------------
// StatusController

void StatusController::load(const SkinPath& path)
{
    SpriteController::load(path);
    SkinPath p(path);
    static const StrCache k_start("start_time_coeff");
    static const StrCache k_end("end_time_coeff");
    read_skin_child(p, k_start, m_start_time_coeff);
    read_skin_child(p, k_end, m_end_time_coeff);
}

void StatusController::update(const int& time)
{
    SpriteController::update(time);
    SpriteTimer* timer = effective_timer();
    Sprite* own = sprite();
    if (!timer || !own)
        return;
    // The test for a dead sprite keeps later updates from killing it again.
    if (timer->local_time() > timer->period() && !own->is_dead())
        own->kill();
    const float c = timer->coefficient();
    // Both bounds are inclusive: with 0.2 and 0.8 the sprite shows at exactly 0.2 and at 0.8.
    own->set_hidden(c < m_start_time_coeff || c > m_end_time_coeff);
}

// ---------------------------------------------------------------------------------------------
// AlphaKey3Controller

void AlphaKey3Controller::load(const SkinPath& path)
{
    SpriteController::load(path);
    SkinPath p(path);
    static const StrCache k_value0("value0");
    static const StrCache k_value1("value1");
    static const StrCache k_value2("value2");
    read_skin_child(p, k_value0, m_value0);
    read_skin_child(p, k_value1, m_value1);
    read_skin_child(p, k_value2, m_value2);
}

// Two straight lines that meet at value1 when c is 0.5. With values 0, 1 and 0.5, c = 0.25 gives
// 0.5 and c = 0.75 gives 0.75.
float AlphaKey3Controller::alpha_at(float c) const
{
    if (c < 0.5f)
        return m_value0 + (m_value1 - m_value0) * c * 2.0f;
    return m_value1 + (m_value2 - m_value1) * (c * 2.0f - 1.0f);
}

void AlphaKey3Controller::update(const int& time)
{
    SpriteController::update(time);
    SpriteTimer* timer = effective_timer();
    Sprite* own = sprite();
    if (!timer || !own)
        return;
    own->set_alpha(alpha_at(timer->coefficient()));
}

} // namespace tev
