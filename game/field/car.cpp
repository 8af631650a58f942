#include "game/field/car.h"

#include <unordered_set>

#include "engine/base/rtti.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/spritebase.h"
#include "game/field/cell.h"
#include "game/field/field.h"

namespace tev {

void Car::write(BStream& s) const
{
    write_version(s, 0);
    Token::write(s);
    AutoStream& out = s;
    out << i32(m_direction);
    write_shared(s, m_follower.lock());
    out << m_held_cell;
}

void Car::read(BStream& s)
{
    read_version(s, 0);
    Token::read(s);
    // A follower read here may hold a handle back to this car; dropping it must not free the car
    // under its own reader. Pinned once its own count block has been read.
    ReadPin pin(*this);
    AutoStream& in = s;
    i32 direction = 0;
    in >> direction;
    m_direction = direction;
    SharedPtr<Car> follower;
    read_shared(s, follower);
    // Followers already read are complete; one that leads back here would hold this car forever.
    std::unordered_set<const Car*> seen;
    for (const Car* c = follower.get(); c && seen.insert(c).second; c = c->m_follower.get())
        if (c == this)
            s.error("a car follows itself.");
    in >> m_held_cell;
    m_follower = follower;
    m_read_hold = follower;
}

void Car::load(const SkinPath& path)
{
    Token::load(path);
    SkinPath p(skin_path());
    static const StrCache k_drive_speed("drive_speed");
    static const StrCache k_drive_acceleration("drive_acceleration");
    read_skin_child(p, k_drive_speed, m_drive_speed);
    read_skin_child(p, k_drive_acceleration, m_drive_acceleration);
}

float Car::angle() const { return direction_angle(m_direction); }

void Car::set_follower(Car* follower) { m_follower = WeakPtr<Car>(follower); }

void Car::drive_to(const Vector2<int>& cell, bool accelerate, float factor)
{
    const Vector2<int> old = m_cell;
    m_direction = direction_index(cell - old);
    const float a = accelerate ? m_drive_acceleration : 1000000.0f;
    move_to(cell, {0.0f, 0.0f}, m_drive_speed * factor, a, false);
    if (const SharedPtr<Car> follower = m_follower.lock())
        follower->drive_to(old, accelerate, factor);
}

void Car::release_held_cell()
{
    if (m_held_cell == Vector2<int>(-1, -1))
        return;
    if (m_field)
        if (const SharedPtr<Cell> held = m_field->cell(m_held_cell))
            held->release_token(this);
    m_held_cell = {-1, -1};
}

void Car::leave_cell()
{
    // A new step before the last one arrived: the cell held for that one is free now.
    release_held_cell();
    const Vector2<int> left = m_cell;
    Token::leave_cell();
    if (!m_follower.lock())
        m_held_cell = left;
}

void Car::enter_cell()
{
    Token::enter_cell();
    if (m_held_cell == Vector2<int>(-1, -1) || !m_field)
        return;
    if (const SharedPtr<Cell> held = m_field->cell(m_held_cell))
        held->set_token(this);
}

void Car::snap_to_cell()
{
    Token::snap_to_cell();
    release_held_cell();
}

} // namespace tev
