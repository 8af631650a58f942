/*
 * Moves the lead car of the train along the road and plans its way. Each update can reserve one
 * more cell at the far end of m_route, while driving takes cells off the front, so m_route_end
 * runs ahead of m_cell. A reservation adds one to the cell's clean count, and step_next or
 * on_detached takes it back. snap_to_cell counts driven cells in m_power; when it finds the route
 * empty it calls stop, which strikes by that count and clears it.
 */
#include "game/field/head.h"

#include <algorithm>
#include <vector>
#include <string>

#include "engine/base/rtticlone.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/sprite.h"
#include "game/data/gamedata.h"
#include "game/data/gamehost.h"
#include "game/data/gamerecords.h"
#include "game/data/profile.h"
#include "game/field/block.h"
#include "game/field/cell.h"
#include "game/field/field.h"

namespace tev {

namespace {

const StrCache& state_key()
{
    static const StrCache k("state");
    return k;
}

const StrCache& power_key()
{
    static const StrCache k("power");
    return k;
}

} // namespace

void Head::write(BStream& s) const
{
    write_version(s, 0);
    Car::write(s);
    AutoStream& out = s;
    out << m_route_end << i32(m_route_direction) << i32(m_swap_count) << u32(m_route.size());
    for (const Vector2<int>& c : m_route)
        out << c;
    out << i32(m_road_length) << i32(m_distance) << i32(m_power);
}

void Head::read(BStream& s)
{
    read_version(s, 0);
    Car::read(s);
    AutoStream& in = s;
    i32 direction = 0;
    i32 swaps = 0;
    u32 count = 0;
    in >> m_route_end >> direction >> swaps >> count;
    // Tested before the loop, so a damaged count cannot fill the route. At 8 bytes a cell, 80
    // bytes left allow a count of up to 10.
    if (count > s.remaining() / 8)
        s.error("unexpected end of buffer.");
    m_route_direction = direction;
    m_swap_count = swaps;
    m_route.clear();
    for (u32 k = 0; k < count; ++k) {
        Vector2<int> c;
        in >> c;
        m_route.push_back(c);
    }
    i32 length = 0;
    i32 distance = 0;
    i32 power = 0;
    in >> length >> distance >> power;
    m_road_length = length;
    m_distance = distance;
    m_power = power;
}

void Head::load(const SkinPath& path)
{
    Car::load(path);
    SkinPath p(skin_path());
    static const StrCache k_trail("trail_effect");
    SkinKey key(p, k_trail);
    m_trail = SharedPtr<Sprite>(create_sprite<Sprite>(p));
}

void Head::layers(std::set<int>& out) const
{
    Token::layers(out);
    out.insert(10);
}

void Head::on_attached()
{
    Token::on_attached();
    m_distance = 0;
    if (!m_field)
        return;
    Vector2<int> end;
    // A road that runs in a circle is refused at the level start; here it only counts as long as
    // the board, so the completion never reaches 100 on it.
    const int steps = m_field->road_steps(m_cell, m_direction, &end);
    m_road_length = steps < 0 ? static_cast<int>(m_field->m_cells.size()) : steps;
    // Planning starts on the head's own cell, so the first cell reserved is the one next to it.
    m_route_end = m_cell;
    m_route_direction = m_direction;
    m_field->m_gravity = direction(m_direction);
    m_field->set_head(this);
}

void Head::on_detached()
{
    // No longer the field's head before it leaves its cell, so that leaving plans no new route;
    // the cells it reserved are given back.
    if (m_field && m_field->m_head.get() == this)
        m_field->set_head(nullptr);
    Token::on_detached();
    if (!m_field)
        return;
    if (m_trail)
        m_field->remove_effect(m_trail.get());
    for (const Vector2<int>& c : m_route)
        if (const SharedPtr<Cell> cell = m_field->cell(c))
            cell->clean -= 1;
    m_route.clear();
}

void Head::enter_cell()
{
    Car::enter_cell();
    if (!m_field)
        return;
    if (const SharedPtr<Cell> c = field_cell())
        c->clear_gloom(*m_field);
}

// Integer division makes the steps: 9 cells give 4 / 5 = 0, 10 give 1 and 19 give 14 / 5 = 2. The
// clamp holds longer runs at 3.
int Head::power_level() const { return std::clamp((m_power - 5) / 5, 0, 3); }

void Head::extend_route()
{
    if (m_route_direction == -1 || m_swap_count > 0 || !m_field)
        return;
    const Vector2<int> n = m_route_end + direction(m_route_direction);
    const SharedPtr<Cell> c = m_field->cell(n);
    // A box lets the head through: the head collects it on its way.
    if (!c || (c->m_token && !dynamic_cast<const Box*>(c->m_token.get())))
        return;
    m_route_end = n;
    const int d = m_field->next_road_direction(n, m_route_direction);
    // At the road's last cell d is -1. That cell is still reserved below, the gravity keeps its
    // last direction, and later calls return at the top.
    if (d != m_route_direction) {
        m_route_direction = d;
        static const SkinPath k_turn("effects.road_turn");
        if (d != -1) {
            SharedPtr<Sprite> turn(create_sprite<Sprite>(k_turn));
            if (turn) {
                turn->set_rotation(direction_angle(d));
                turn->set_position(Field::cell_to_pixel(n));
                m_field->add_effect(0, turn);
            }
        }
    }
    if (d != -1)
        m_field->m_gravity = direction(d);
    m_route.push_back(n);
    c->clean += 1;
}

void Head::step_next(bool accelerate)
{
    if (!m_field || m_field->m_state >= gs_fail || m_route.empty())
        return;
    const Vector2<int> c = m_route.front();
    m_route.pop_front();
    if (const SharedPtr<Cell> target = m_field->cell(c))
        target->clean -= 1;
    // The last argument grows with the run: 1.0 at power level 0, 1.4 at level 2, 1.6 at level 3.
    drive_to(c, accelerate, 1.0f + static_cast<float>(power_level()) * 0.2f);
}

void Head::update(int dt)
{
    Token::update(dt);
    // Reserving comes first, so a standing head can leave in the same update that finds the cell
    // ahead free.
    extend_route();
    if (m_moving || m_route.empty())
        return;
    step_next(true);
    // step_next may return without driving, for example once the level is over; the cars' state is
    // then left alone.
    if (m_moving)
        start_moving();
}

void Head::snap_to_cell()
{
    Car::snap_to_cell();
    ++m_distance;
    ++m_power;
    const int p = power_level();
    // Levels 1 to 3 are set as 4 to 6. At level 1 a trail whose state is already 1 or 4 is left
    // alone, so the state is not set again at each cell.
    const int v = p > 0 ? p + 3 : 0;
    if (m_trail) {
        const int shown = m_trail->state(power_key());
        if (shown != p && shown != v)
            m_trail->set_state(power_key(), v);
    }
    if (m_route.empty())
        stop();
    else
        step_next(false);
}

void Head::set_train_state(const char* state)
{
    const StrCache value(state);
    // The set ends the walk if the follower links lead back to a car already visited. A car
    // without a sprite is passed over, not taken as the end.
    std::set<const Car*> seen;
    for (Car* car = this; car && seen.insert(car).second; car = car->m_follower.get())
        if (car->m_sprite)
            car->m_sprite->set_state(state_key(), value);
}

void Head::set_trail_power(int value)
{
    if (m_trail)
        m_trail->set_state(power_key(), value);
}

void Head::start_moving() { set_train_state("moving"); }

void Head::stop()
{
    set_train_state("idle");
    if (m_field) {
        // A standing head turns to where the road goes on; at the road's end it keeps its heading.
        const int d = m_field->next_road_direction(m_cell, m_direction);
        if (d != -1)
            m_direction = d;
    }
    const int p = power_level();
    if (p > 0 && m_field)
        strike(p);
    m_power = 0;
    set_trail_power(0);
}

void Head::strike(int level)
{
    GameHost::play_sound(StrCache("head_power" + std::to_string(level)));
    if (GameData::instance()) {
        const std::vector<PowerupLevel>& levels = GameData::powerup(pu_bomb).m_levels;
        // A bomb without a record of that level shows no effect.
        if (level < static_cast<int>(levels.size()) && levels[static_cast<std::size_t>(level)].m_effect) {
            // A copy is placed, so that the record's own sprite does not take on this strike's
            // position.
            SharedPtr<Sprite> effect(rtti::clone(levels[static_cast<std::size_t>(level)].m_effect.get()));
            if (effect) {
                effect->set_position(position());
                m_field->add_effect(0, effect);
            }
        }
    }
    const Profile* profile = Profile::current();
    const int bomb = profile ? profile->m_powerups[pu_bomb].level : 0;
    // The bomb's profile level sets the force: level 1 gives 2.0, level 3 gives 2.5, and level 0
    // or no profile gives 1.75.
    m_field->add_quake(static_cast<float>(bomb - 1) * 0.25f + 2.0f);
    const Vector2<int> at = m_cell;
    for (const Vector2<int>& d : Field::bomb_shape(level))
        m_field->hit_cell(at + d, 1, 1);
}

void Head::draw(Artist& artist, int layer)
{
    if (layer == this->layer())
        Token::draw(artist, layer);
    if (layer == 10 && m_field && m_field->m_head_light && m_sprite) {
        static const StrCache k_light("light");
        // The state is 1 only while the light part is drawn here, and back at 0 before the sprite
        // is drawn again.
        m_sprite->set_state(k_light, 1);
        if (Sprite* light = m_sprite->find(k_light, false))
            light->draw(artist);
        m_sprite->set_state(k_light, 0);
    }
    if (!m_trail || !m_field)
        return;
    Sprite& trail = *m_trail;
    // The trail joins the effect layer at the first draw that finds it without a parent, because
    // loading does not need a field.
    if (!trail.parent()) {
        trail.set_inherit_bits(IF_STATE, 0);
        trail.set_state(power_key(), 0);
        m_field->add_effect(0, m_trail);
    }
    trail.set_position(sprite_position());
    trail.set_rotation(angle());
    SpriteBase::tick(trail, m_field->m_time + 1);
}

} // namespace tev
