/*
 * A cell keeps its decorations as plain values and builds their sprites from them on demand. An
 * empty sprite handle is the request to build: the decoration setters and read() store the new
 * value, drop the sprite and call update_sprites(), which clones what is missing and places
 * everything by the shared position, scale and angle. Changing a value without dropping its sprite
 * leaves the old picture in place. Once fall() has begun, each call moves the whole cell one step
 * further.
 */
#include "game/field/cell.h"

#include <numbers>

#include "engine/base/crtrand.h"
#include "engine/base/exception.h"
#include "engine/base/rtti.h"
#include "engine/base/rtticlone.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/imagesprite.h"
#include "game/data/gamedata.h"
#include "game/field/field.h"

namespace tev {

namespace {

// The game data's prototypes for the cell's decorations. Without loaded game data every list is
// empty and the cell shows nothing.
const PlateData* plate_record(i32 plate)
{
    const GameData* data = GameData::instance();
    if (!data || plate < 0 || static_cast<std::size_t>(plate) >= data->m_plates.size())
        return nullptr;
    return &data->m_plates[static_cast<std::size_t>(plate)];
}

const SpriteList* ice_record(i32 ice)
{
    const GameData* data = GameData::instance();
    if (!data || ice < 0 || static_cast<std::size_t>(ice) >= data->m_ices.size())
        return nullptr;
    return &data->m_ices[static_cast<std::size_t>(ice)];
}

const SpriteList* gloom_record()
{
    const GameData* data = GameData::instance();
    return data ? &data->m_gloom : nullptr;
}

// Mask 0 is no road whatever the data holds, so that a missing record 0 never puts the fallback
// road on every cell.
const Sprite* road_prototype(i32 road)
{
    if (road == 0 || !GameData::instance())
        return nullptr;
    return GameData::road(static_cast<unsigned>(road)).get();
}

// The variant at index % n as a new sprite; none for an empty list.
SharedPtr<Sprite> clone_variant(const SpriteList* list, i32 index)
{
    if (!list || list->empty())
        return nullptr;
    const Sprite* proto = (*list)[static_cast<std::size_t>(index) % list->size()].get();
    return SharedPtr<Sprite>(rtti::clone(proto));
}

void place(Sprite& sprite, const Vector2<float>& position, float scale, float angle)
{
    sprite.set_position(position);
    sprite.set_scale(Vector2<float>(scale, scale));
    sprite.set_rotation(angle);
}

// An overlay at rest would do nothing when driven; most are, every frame.
void tick(const SharedPtr<Sprite>& sprite, int time)
{
    if (sprite && !sprite->idle())
        SpriteBase::tick(*sprite, time);
}

void draw_sprite(const SharedPtr<Sprite>& sprite, Artist& artist)
{
    if (sprite)
        sprite->draw(artist);
}

} // namespace

Cell::Cell()
{
    // Drawn before the sprites are built because it picks them. One number serves all: 200 takes
    // plate variant 200 % n and ice variant 12 % n, and turns the ice by (200 / 4) % 4 = 2
    // quarters. It is not in the record, so a cell that is read keeps its own draw.
    m_variation = rand_below(256);
    update_sprites();
}

Cell::~Cell()
{
    m_plate_sprite = nullptr;
    m_ice_sprite = nullptr;
    m_gloom_sprite = nullptr;
    m_road_sprite = nullptr;
    m_token = nullptr;
}

void Cell::write(BStream& s) const
{
    write_version(s, 2);
    AutoStream& out = s;
    out << m_plate << m_ice << m_road << clean;
    write_shared(s, m_token);
    out << static_cast<u8>(m_gloom ? 1 : 0);
}

void Cell::read(BStream& s)
{
    const u8 version = read_version(s, 2);
    AutoStream& in = s;
    in >> m_plate >> m_ice;
    // Older records hold the road as a single byte, a yes or no; a nonzero byte becomes mask 16.
    if (version < 2) {
        u8 road = 0;
        in >> road;
        m_road = road ? 16 : 0;
    } else {
        in >> m_road;
    }
    in >> clean;
    read_shared(s, m_token);
    // Version 0 ends with the token, and m_gloom then keeps the value it had.
    if (version >= 1) {
        u8 gloom = 0;
        in >> gloom;
        m_gloom = gloom != 0;
    }
    // update_sprites() fills only empty handles, so the pictures built for the old values must go
    // first.
    m_plate_sprite = nullptr;
    m_ice_sprite = nullptr;
    m_gloom_sprite = nullptr;
    update_sprites();
}

void Cell::set_token(Token* token)
{
    if (m_token || clean > 0)
        log_error("!m_token && clean <= 0", "cell", 36);
    m_token = SharedPtr<Token>(token);
}

void Cell::release_token(Token* token)
{
    // A token that lets go late must not empty a cell that another has since taken.
    if (m_token.get() == token)
        m_token = nullptr;
}

void Cell::set_plate(i32 plate)
{
    if (plate == m_plate)
        return;
    // The road goes first because update_sprites() builds no plate sprite while a road sprite
    // exists. The two setters call each other only with 0, and 0 triggers no call back, so this
    // cannot loop.
    if (plate != 0)
        set_road(0);
    m_plate = plate;
    m_plate_sprite = nullptr;
    update_sprites();
}

void Cell::set_ice(i32 ice)
{
    if (ice == m_ice)
        return;
    m_ice = ice;
    m_ice_sprite = nullptr;
    update_sprites();
}

void Cell::set_road(i32 road)
{
    if (road == m_road)
        return;
    if (road != 0)
        set_plate(0);
    m_road = road;
    m_road_sprite = nullptr;
    update_sprites();
}

void Cell::set_gloom(bool gloom)
{
    if (gloom == m_gloom)
        return;
    m_gloom = gloom;
    m_gloom_sprite = nullptr;
    update_sprites();
}

void Cell::set_position(const Vector2<float>& position)
{
    if (position == m_position)
        return;
    m_position = position;
    update_sprites();
}

void Cell::set_scale(float scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    update_sprites();
}

void Cell::update_sprites()
{
    if (!m_road_sprite)
        m_road_sprite = SharedPtr<Sprite>(rtti::clone(road_prototype(m_road)));
    // The test is on the sprite, not on m_road: a road mask without a prototype still lets a plate
    // sprite be built. A plate sprite that already exists stays beside the road's and is placed as
    // well.
    if (m_road_sprite)
        place(*m_road_sprite, m_position, m_scale, m_angle);
    else if (!m_plate_sprite)
        m_plate_sprite = clone_variant(plate_record(m_plate) ? &plate_record(m_plate)->m_icons : nullptr, m_variation);
    if (m_plate_sprite)
        place(*m_plate_sprite, m_position, m_scale, m_angle);

    if (!m_ice_sprite)
        m_ice_sprite = clone_variant(ice_record(m_ice), m_variation / 16);
    if (m_ice_sprite) {
        const int quarter = (m_variation / 4) % 4;
        place(*m_ice_sprite, m_position, m_scale, m_angle + float(quarter) * std::numbers::pi_v<float> / 2.0f);
    }

    if (m_gloom && !m_gloom_sprite) {
        m_gloom_sprite = clone_variant(gloom_record(), m_variation / 16);
        if (m_gloom_sprite) {
            static const StrCache k_gloom_state("gloom_state");
            m_gloom_sprite->set_state(k_gloom_state, 1);
        }
    }
    if (m_gloom_sprite)
        place(*m_gloom_sprite, m_position, m_scale, m_angle);
}

void Cell::update(int time)
{
    tick(m_plate_sprite, time);
    tick(m_ice_sprite, time);
    tick(m_gloom_sprite, time);
    tick(m_road_sprite, time);
}

void Cell::draw(int layer, Artist& artist)
{
    switch (layer) {
    case 1:
        if (m_plate != 3)
            draw_sprite(m_plate_sprite, artist);
        break;
    case 2:
        if (m_plate == 3)
            draw_sprite(m_plate_sprite, artist);
        break;
    case 3:
        draw_sprite(m_road_sprite, artist);
        break;
    case 9:
        draw_sprite(m_ice_sprite, artist);
        draw_sprite(m_gloom_sprite, artist);
        break;
    default:
        break;
    }
}

void Cell::prefetch(int layer) const
{
    switch (layer) {
    case 1:
    case 2:
        // True for plate 3 in layer 2 and for other plates in layer 1, the same split as in
        // draw(); the two must change together.
        if ((m_plate == 3) == (layer == 2))
            prefetch_sprite(m_plate_sprite.get());
        break;
    case 3:
        prefetch_sprite(m_road_sprite.get());
        break;
    case 9:
        prefetch_sprite(m_ice_sprite.get());
        prefetch_sprite(m_gloom_sprite.get());
        break;
    default:
        break;
    }
}

void Cell::clear_gloom(Field& field)
{
    if (!m_gloom || !m_gloom_sprite)
        return;
    // Set directly, since set_gloom(false) would drop the sprite that has to carry the effect. The
    // sprite outlives the flag: update_sprites() still places it and draw() still shows it.
    m_gloom = false;
    static const SkinPath k_effect("effects.gloom_disappear");
    SharedPtr<Sprite> effect(create_sprite<Sprite>(k_effect));
    if (effect)
        m_gloom_sprite->merge(effect);
    field.set_gloom_cleared();
}

void Cell::blink()
{
    const PlateData* record = plate_record(m_plate);
    if (!record || !record->m_shine || !m_plate_sprite)
        return;
    SharedPtr<Sprite> shine(rtti::clone(record->m_shine.get()));
    if (!shine)
        return;
    shine->set_transient(true);
    // Each call adds a further shine; the cell keeps no handle to it.
    m_plate_sprite->add_child(shine);
}

void Cell::fall(int dt_ms)
{
    // The start is drawn once, in the order y, x, spin: up at 20 to 150 pixels a second, sideways
    // at up to 100, turning at up to 1 radian a second. Nothing in this class clears m_falling, so
    // later calls go on from the current velocity.
    if (!m_falling) {
        const int r1 = crt_rand();
        const int r2 = crt_rand();
        const int r3 = crt_rand();
        m_velocity.y = float(r1) * 130.0f / 32768.0f - 150.0f;
        m_velocity.x = float(r2) * 200.0f / 32768.0f - 100.0f;
        m_spin = float(r3) * 2.0f / 32768.0f - 1.0f;
        m_falling = true;
    }
    const float t = float(dt_ms) * 0.001f;
    // Velocity changes before position: from -150, a 20 ms step adds 34 and moves the cell by -116
    // * 0.02 = -2.32 pixels.
    m_velocity.y += 1700.0f * t;
    m_angle += m_spin * t;
    m_position += Vector2<float>(m_velocity.x * t, m_velocity.y * t);
    update_sprites();
}

} // namespace tev
