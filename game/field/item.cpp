/*
 * Keeps an item's record, takes its look from the skin, and draws and drives its sprite on the
 * field's clock. load ties the sprite's logic events to the item, and each event strikes one
 * matching name from m_waits. The event handler holds a plain pointer to the item, so the
 * connection must be cut before the item dies or takes another sprite.
 */
#include "game/field/item.h"

#include <cmath>

#include "engine/base/rtti.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/skin/skinkindvalues.h"
#include "game/field/field.h"

namespace tev {

// Copying m_removed constructs the flag and so does not raise the program-wide count of marks;
// only assigning true does.
Item::Item(const Item& other)
    : SharedObject(other),
      AdvSkinIO(other),
      m_field(other.m_field),
      m_removed(other.m_removed),
      m_size(other.m_size),
      m_scale(other.m_scale),
      m_position(other.m_position),
      m_sprite(other.m_sprite),
      m_tip(other.m_tip),
      m_waits(other.m_waits)
{
}

Item::~Item() { disconnect_logic(); }

void Item::disconnect_logic()
{
    if (m_connected)
        m_connected->event_socket.disconnect_owner(this);
    m_connected = nullptr;
}

void Item::write(BStream& s) const
{
    write_version(s, 0);
    SharedObject::write(s);
    AdvSkinIO::write(s);
    write_shared(s, m_field);
    AutoStream& out = s;
    out << bool(m_removed) << m_position << m_scale;
}

void Item::read(BStream& s)
{
    read_version(s, 0);
    SharedObject::read(s);
    AdvSkinIO::read(s);
    // The field is bound in the stream before its items are read (the level map binds it); a field
    // written in full here would be an object nobody owns, so only a bound one is taken.
    AutoStream& in = s;
    const int id = in.read_id();
    Field* field = nullptr;
    if (id != -1) {
        const void* known = in.find_object(id, AutoStream::IdKind::object);
        // The cast goes through BinaryIO first, because the stream hands back an untyped pointer.
        // An unknown id and an object that is not a Field both end in the error.
        field = known ? dynamic_cast<Field*>(static_cast<BinaryIO*>(const_cast<void*>(known))) : nullptr;
        if (!field)
            s.error("bad object reference.");
    }
    m_field = field;
    bool removed = false;
    in >> removed >> m_position >> m_scale;
    m_removed = removed;
}

void Item::shift(const Vector2<int>& cells) { (void)cells; }

void Item::layers(std::set<int>& out) const
{
    out.clear();
    out.insert(layer());
}

void Item::load(const SkinPath& path)
{
    AdvSkinIO::load(path);
    SkinPath p(skin_path());
    static const StrCache k_size("size");
    static const StrCache k_tip("tip");
    static const StrCache k_sprite("sprite");
    struct Kind {
        Vector2<float> size;
        StrCache tip;
    };
    // One table serves all items: the first load of a kind reads size and tip, later ones copy
    // them. The sprite is created anew for each load.
    static SkinKindValues<Kind> kinds;
    if (const Kind* kind = kinds.find(p)) {
        m_size = kind->size;
        m_tip = kind->tip;
    } else {
        read_skin_child(p, k_size, m_size);
        read_skin_child(p, k_tip, m_tip);
        kinds.keep(p, {k_size, k_tip}, {m_size, m_tip});
    }
    SkinKey key(p, k_sprite);
    SharedPtr<Sprite> sprite(create_sprite<Sprite>(p));
    // The old connection is cut only after the new sprite exists, so a failure while creating it
    // leaves the old sprite connected.
    disconnect_logic();
    m_sprite = sprite;
    if (!m_sprite)
        return;
    SpriteLogic* logic = m_sprite->logic_for_edit();
    m_connected = SharedPtr<SpriteLogic>(logic);
    sign_instant(logic->event_socket, this, [this](SpriteLogic::Event event) { on_logic_event(event); });
}

void Item::on_logic_event(const SpriteLogic::Event& event)
{
    for (auto it = m_waits.begin(); it != m_waits.end(); ++it) {
        if (*it == event.name) {
            // One event clears one entry: with A, B, A awaited, an event A leaves B, A. The erase
            // invalidates the iterator, hence the return.
            m_waits.erase(it);
            return;
        }
    }
}

void Item::finish_waits()
{
    while (!m_waits.empty()) {
        SpriteLogic::Event event;
        event.sprite = m_sprite.get();
        event.name = m_waits.back();
        // Taken off before delivery, so the list shrinks even if the handler drops nothing. The
        // handler may drop an equal name too: A, B, A is finished by one event A and one event B.
        m_waits.pop_back();
        on_logic_event(event);
    }
}

bool Item::is_drawn() const
{
    if (!m_sprite || !m_field)
        return false;
    const Vector2<float> p = sprite_position();
    const Vector2<float> v = m_field->m_view_point;
    return v.x - m_size.x <= p.x && p.x < v.x + 1024.0f + m_size.x && v.y - m_size.y <= p.y &&
           p.y < v.y + 768.0f + m_size.y;
}

void Item::draw(Artist& artist, int layer)
{
    (void)layer;
    if (!m_sprite)
        return;
    Sprite& sprite = *m_sprite;
    sprite.set_alpha(alpha());
    sprite.set_position(sprite_position());
    sprite.set_scale(scale());
    sprite.set_rotation(angle());
    sprite.draw(artist);
}

void Item::update(int dt)
{
    (void)dt;
    if (!m_sprite || !m_field)
        return;
    Sprite& sprite = *m_sprite;
    // An idle sprite would do nothing when driven.
    if (!sprite.is_active(false) || sprite.idle())
        return;
    const int now = m_field->m_time;
    // A timer already at this time is left alone, so a second update at the same field time does
    // not advance it again.
    if (SpriteTimer* timer = sprite.timer(); timer && (!timer->is_started() || timer->current_time() != now))
        timer->update(now);
    if (!sprite.is_started())
        sprite.start();
    sprite.update(now);
}

bool Item::contains(const Vector2<float>& point) const
{
    const Vector2<float> d = point - position();
    // Turning the point back lets the test use an upright box. With size 100 by 40 and a quarter
    // turn, the offset (0, 45) becomes (45, 0) and lies inside. Points on the edge count as
    // inside.
    const float a = -angle();
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float x = d.x * c - d.y * s;
    const float y = d.x * s + d.y * c;
    return std::fabs(x) <= m_size.x / 2.0f && std::fabs(y) <= m_size.y / 2.0f;
}

} // namespace tev
