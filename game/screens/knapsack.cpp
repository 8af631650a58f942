/*
 * Keeps a row of slots and turns it into eased, captioned sprites. The pitch is worked out afresh
 * from the number of filled slots whenever it is needed, so places, scales and mouse hits follow
 * one figure. Drawing moves the sprites towards their places, while layout puts them there
 * outright. Mouse input runs the other way, from an x to a slot to its thing, and ends in
 * set_hover or m_clicked. The held thing is stored as an index and the hovered one as an id, so
 * only the held one must be found again when slots shift.
 */
#include "game/screens/knapsack.h"

#include <algorithm>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/tooltip.h"
#include "game/data/gamedata.h"
#include "game/data/gamehost.h"
#include "game/screens/screeneffects.h"

namespace tev {

Knapsack::Knapsack(ControlIniter* initer) : Control(initer) {}

Knapsack::~Knapsack() = default;

void Knapsack::read_skin()
{
    Control::read_skin();
    SharedPtr<Sprite> appear = effect_sprite("effects.pickup_thing.appear");
    if (appear != m_appear_effect)
        m_appear_effect = appear;
    m_count_text.load(m_path + "thing_caption");
}

const ThingData* Knapsack::record(StrCache thing)
{
    const GameData* data = GameData::instance();
    if (!data || thing.empty())
        return nullptr;
    auto it = data->m_things.find(thing);
    return it == data->m_things.end() ? nullptr : &it->second;
}

int Knapsack::find_slot(StrCache thing) const
{
    if (thing.empty())
        return -1;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].thing == thing)
            return static_cast<int>(i);
    }
    return -1;
}

StrCache Knapsack::thing_at(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_slots.size())
        return StrCache();
    return m_slots[static_cast<std::size_t>(index)].thing;
}

int Knapsack::things() const
{
    return static_cast<int>(
        std::count_if(m_slots.begin(), m_slots.end(), [](const Slot& s) { return !s.thing.empty(); }));
}

int Knapsack::slot_step() const
{
    // In a knapsack 500 wide and 80 high, 5 things give min(70, 484 / 5 = 96) = 70, and 10 things
    // give 48.
    const int n = things();
    if (n == 0)
        return full_pitch;
    // More things than the row has pixels would give 0 or less, and the slot under the mouse
    // divides by the pitch.
    return std::max(1, std::min(full_pitch, (m_size.x - m_size.y + 64) / n));
}

Vector2<int> Knapsack::slot_position(int index) const
{
    const int pitch = slot_step();
    // Half a pitch centres the slot: at pitch 48, index 2 covers x from 96 to 143 and lands on
    // 120, which slot_at maps back to 2.
    return Vector2<int>(pitch * index + pitch / 2, m_size.y / 2);
}

Vector2<float> Knapsack::slot_scale(int index) const
{
    // A complete hovered thing is enlarged even in a squeezed row; an incomplete one keeps the
    // row's scale, about 0.69 at pitch 48.
    if (!m_hovered.empty() && thing_at(index) == m_hovered && is_complete(index))
        return Vector2<float>(pointed_scale, pointed_scale);
    const float s = static_cast<float>(slot_step()) / static_cast<float>(full_pitch);
    return Vector2<float>(s, s);
}

Sprite* Knapsack::slot_sprite(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_slots.size())
        return nullptr;
    return m_slots[static_cast<std::size_t>(index)].sprite.get();
}

bool Knapsack::is_complete(int index) const
{
    const StrCache thing = thing_at(index);
    const ThingData* data = record(thing);
    // A record exists only for a non-empty id, and thing_at gives one only for an index within the
    // list, so the indexing stays in range.
    return data && data->m_components <= m_slots[static_cast<std::size_t>(index)].count;
}

void Knapsack::set_slot(int index, StrCache thing, int count)
{
    if (index < 0) {
        log_error("Invalid thing number.", __FILE__, __LINE__);
        return;
    }
    const ThingData* data = nullptr;
    if (!thing.empty()) {
        data = record(thing);
        if (!data) {
            log_error("No thing found: " + thing.str(), __FILE__, __LINE__);
            thing = StrCache();
            count = 0;
        }
    }
    if (m_slots.size() < static_cast<std::size_t>(index) + 1)
        m_slots.resize(static_cast<std::size_t>(index) + 1);
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    // A new count for the same thing is ignored here; further pieces must come through add_piece.
    if (slot.thing == thing)
        return;
    // The id goes in before slot_position is asked, because the pitch counts filled slots and must
    // include this one. The other sprites stay put and glide to the new pitch as they are drawn.
    slot.thing = thing;
    slot.count = count;
    slot.sprite.reset();
    if (data && data->m_sprite) {
        slot.sprite = clone_alone(*data->m_sprite);
        slot.sprite->center_pivot();
        slot.sprite->set_position(slot_position(index));
    }
}

void Knapsack::add_piece(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < m_slots.size())
        ++m_slots[static_cast<std::size_t>(index)].count;
}

void Knapsack::compact()
{
    // Erasing shifts the indexes, so the held id is taken first and looked up again afterwards; an
    // empty one gives -1.
    const StrCache held = thing_at(m_held);
    m_slots.erase(std::remove_if(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.thing.empty(); }),
                  m_slots.end());
    m_held = find_slot(held);
    if (!visible())
        layout();
}

void Knapsack::layout()
{
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        Sprite* sprite = m_slots[i].sprite.get();
        if (!sprite)
            continue;
        sprite->set_position(slot_position(static_cast<int>(i)));
        sprite->set_scale(slot_scale(static_cast<int>(i)));
    }
}

void Knapsack::set_held(StrCache thing) { m_held = find_slot(thing); }

void Knapsack::set_hover(StrCache thing)
{
    if (thing == m_hovered)
        return;
    std::string desc;
    if (const ThingData* data = record(thing))
        desc = data->m_desc;
    if (GameHost* game = GameHost::instance()) {
        if (!desc.empty())
            game->tooltip().show(this, desc);
        else
            game->tooltip().hide();
    }
    m_hovered = thing;
    m_hovered_changed.emit(thing);
}

std::string Knapsack::caption(int count, int components)
{
    if (components <= 0)
        return std::string();
    if (count < components)
        return std::to_string(count) + " {#ui.collect_of} " + std::to_string(components);
    return "{#ui.collect}";
}

void Knapsack::draw(Artist& artist)
{
    Control::draw(artist);
    // Ends a hover that is over without on_mouse_leave having cleared it, so the tooltip and the
    // enlarged scale do not linger.
    if (!m_hovered.empty() && (!m_ui || !is_hovered()))
        set_hover(StrCache());
    const int on_top = find_slot(m_hovered);
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (static_cast<int>(i) != on_top)
            draw_slot(static_cast<int>(i), artist);
    }
    if (on_top >= 0)
        draw_slot(on_top, artist);
}

void Knapsack::draw_slot(int index, Artist& artist)
{
    const Slot& slot = m_slots[static_cast<std::size_t>(index)];
    Sprite* sprite = slot.sprite.get();
    if (slot.thing.empty() || !sprite)
        return;
    const Vector2<int> centre = slot_position(index);
    const Vector2<float> target(static_cast<float>(centre.x), static_cast<float>(centre.y));
    // Each draw covers a tenth of what is left: from 0 towards 100 the position goes 10, 19, 27.1.
    // The speed therefore depends on how often the row is drawn.
    sprite->set_position(sprite->position() + (target - sprite->position()) * position_ease);
    sprite->set_scale(sprite->scale() + (slot_scale(index) - sprite->scale()) * scale_ease);
    sprite->set_alpha(index == m_held ? 0.5f : 1.0f);
    SpriteBase::tick(*sprite, clock_ms());
    sprite->draw(artist);

    const ThingData* data = record(slot.thing);
    const std::string text = caption(slot.count, data ? data->m_components : 0);
    if (text.empty())
        return;
    // One text sprite serves all slots, so text and place must be set right before each draw. It
    // takes the eased position, so the caption travels with its thing.
    m_count_text.set_text(text);
    m_count_text.set_position(sprite->position());
    m_count_text.draw(artist);
}

void Knapsack::on_mouse_enter()
{
    Control::on_mouse_enter();
    set_hover(thing_at(slot_at(mouse_pos().x)));
}

void Knapsack::on_mouse_move(const Vector2<int>& p) { set_hover(thing_at(slot_at(p.x))); }

void Knapsack::on_mouse_leave()
{
    set_hover(StrCache());
    Control::on_mouse_leave();
}

bool Knapsack::on_button(Key key, KeyState state)
{
    if (key != key_mouse_left || state != ks_press)
        return Control::on_button(key, state);
    // slot_at has no upper limit, so a press past the last slot becomes -1 only through the empty
    // id from thing_at.
    int i = slot_at(mouse_pos().x);
    if (thing_at(i).empty())
        i = -1;
    m_clicked.emit(i == -1 || i == m_held ? StrCache() : thing_at(i));
    return true;
}

} // namespace tev
