// The road's look on a trail level and the view that follows the head: the blink that runs along
// the road ahead of an idle head, the shine that sweeps over the board every minute (all rules),
// and the view creeping after the head.
#include <algorithm>
#include <cmath>

#include "engine/base/rtticlone.h"
#include "engine/sprites/sprite.h"
#include "game/field/field.h"
#include "game/field/head.h"

namespace tev {

namespace {

constexpr int k_blink_idle_ms = 3000;
constexpr int k_blink_step_ms = 100;
constexpr int k_blink_repeat_ms = 30000;
constexpr int k_sweep_every_ms = 60000;
constexpr int k_sweep_step_ms = 200;

// A blink over the cell's road piece: a clone of the piece with the blink effect merged in, drawn
// as the piece's child.
void blink_road(Field& f, const Vector2<int>& at)
{
    const SharedPtr<Cell> c = f.cell(at);
    if (!c || !c->m_road_sprite || !f.view_rect().contains(at))
        return;
    Sprite& road = *c->m_road_sprite;
    SharedPtr<Sprite> blink(rtti::clone(&road));
    if (!blink)
        return;
    static const SkinPath k_blink("effects.road_blink");
    if (SharedPtr<Sprite> effect{create_sprite<Sprite>(k_blink)})
        blink->merge(effect);
    blink->set_transient(true);
    blink->set_inherit_bits(IF_TRANSFORMATION, IF_TRANSFORMATION);
    blink->set_position(Vector2<float>(0.0f, 0.0f));
    road.add_child(blink);
    SpriteBase::tick(road, f.m_time);
}

void update_blink(Field& f, const Head& head)
{
    int& due = f.m_road_timers[0];
    Vector2<int> at{f.m_road_timers[1], f.m_road_timers[2]};
    int& heading = f.m_road_timers[3];
    const bool running = at != Vector2<int>(-1, -1);
    if (head.m_moving && !running)
        due = std::max(due, f.m_time + k_blink_idle_ms);
    if (f.m_time < due)
        return;
    if (!running) {
        at = head.m_cell;
        heading = head.m_direction;
    }
    const int d = f.next_road_direction(at, heading);
    heading = d;
    if (d == -1) {
        at = {-1, -1};
        due = f.m_time + k_blink_repeat_ms;
    } else {
        at += direction(d);
        due = f.m_time + k_blink_step_ms;
        blink_road(f, at);
    }
    f.m_road_timers[1] = at.x;
    f.m_road_timers[2] = at.y;
}

// Diagonal k of the board, x from k down to 0: plates blink and resting tokens shine.
void show_diagonal(Field& f, int k)
{
    for (int x = k; x >= 0; --x) {
        const int y = k - x;
        if (x >= f.m_size.x || y >= f.m_size.y)
            continue;
        const SharedPtr<Cell> c = f.cell({x, y});
        if (!c)
            continue;
        c->blink();
        Token* t = c->m_token.get();
        if (t && t->m_sprite && (t->m_sprite->state() & 3u) == 0u) {
            t->m_sprite->set_state_bits(3, 2);
            t->m_hover_time = -1;
        }
    }
}

void update_shine(Field& f, int dt)
{
    int& elapsed = f.m_road_state[0];
    int& index = f.m_road_state[1];
    elapsed += dt;
    if (index == -1) {
        if (elapsed < k_sweep_every_ms)
            return;
        elapsed = 0;
        index = 0;
        show_diagonal(f, 0);
        return;
    }
    if (elapsed < k_sweep_step_ms)
        return;
    elapsed = 0;
    ++index;
    if (index > f.m_size.x + f.m_size.y - 2)
        index = -1;
    else
        show_diagonal(f, index);
}

} // namespace

void Field::update_road(int dt)
{
    if (const SharedPtr<Head> head = m_head.lock())
        update_blink(*this, *head);
    update_shine(*this, dt);
}

void Field::follow_head(int dt)
{
    const SharedPtr<Head> head = m_head.lock();
    if (!head)
        return;
    const Vector2<float> ahead = head->position() + cell_to_pixel(direction(head->m_direction) * 2);
    const Vector2<float> v = ahead - screen_centre - m_view_point;
    const float length = v.length();
    const float reach = static_cast<float>(dt) * 0.1f;
    set_view_point(m_view_point + (length <= reach ? v : v * (reach / length)));
}

} // namespace tev
