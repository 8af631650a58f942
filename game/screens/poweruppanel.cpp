/*
 * Shows one indicator for each powerup the skin lists, with its level pictures, a filler that
 * rises with the charge, and state bits for ready and armed. read_skin builds the indicators and
 * on_attached connects them, so the skin has to be read first. After that the profile's level and
 * charge signals drive show_level and show_charge, and a mouse press on an indicator comes out as
 * m_chosen. Handlers are deferred and check a shared alive flag, because a posted call may run
 * after the panel has gone.
 */
#include "game/screens/poweruppanel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/base/rtticlone.h"
#include "engine/base/tstream.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/imagesprite.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/spritelogic.h"
#include "engine/ui/controliniter.h"
#include "game/data/gamedata.h"
#include "game/data/gamehost.h"
#include "game/data/profile.h"

namespace tev {

namespace {

const StrCache& k_filler()
{
    static const StrCache id("filler");
    return id;
}

// The direct child of that name, or null.
Sprite* child_named(Sprite& parent, const StrCache& name)
{
    Sprite* found = nullptr;
    parent.for_each_child([&](Sprite* child) {
        if (child->name() != name)
            return false;
        found = child;
        return true;
    });
    return found;
}

// The named child is replaced by a clone of the prototype under that name; without a prototype
// the old child only goes.
void replace_child(Sprite& parent, const char* name, const SharedPtr<Sprite>& prototype)
{
    // The clone leaves the level table's prototype untouched, and takes the fixed name so that the
    // next call and update_icon can find it.
    const StrCache id(name);
    if (Sprite* old = child_named(parent, id))
        parent.remove_child(old);
    if (!prototype)
        return;
    SharedPtr<Sprite> copy(rtti::clone(prototype.get()));
    copy->set_name(id);
    parent.add_child(copy);
}

// The profile's record of p, or null for a powerup the profile keeps nothing of.
const Profile::PowerupState* state_of(Powerup p)
{
    const Profile* profile = Profile::current();
    if (!profile || p < 0 || p >= Profile::owned_powerups)
        return nullptr;
    return &profile->m_powerups[static_cast<std::size_t>(p)];
}

} // namespace

// The press is announced and then still passed to Control, whose result is returned. The panel's
// handler is deferred, so it does not run inside this call.
bool Indicator::on_button(Key key, KeyState state)
{
    if (key == key_mouse_left && state == ks_press)
        m_pressed.emit();
    return Control::on_button(key, state);
}

PowerupPanel::PowerupPanel(ControlIniter* initer) : Control(initer) {}

PowerupPanel::~PowerupPanel()
{
    *m_alive = false;
    // The flag is cleared before this, so a call still posted when the tasks are removed returns
    // without touching the panel.
    disconnect();
    for (auto& entry : m_indicators) {
        if (entry.second->parent() == this)
            detach(entry.second.get());
    }
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
}

// Builds every indicator anew, detaching the old ones before the map lets go of them. Connections
// are made in on_attached alone, so indicators built here answer nothing until the panel is
// attached.
void PowerupPanel::read_skin()
{
    static const std::string k_indicator("indicator");
    Control::read_skin();
    for (auto& entry : m_indicators) {
        if (entry.second->parent() == this)
            detach(entry.second.get());
    }
    m_indicators.clear();
    for (SkinChildIterator it(m_path, k_indicator); it.valid(); it.next()) {
        Powerup p;
        StringStream name(it.id().str());
        name >> p;
        SharedPtr<Indicator> indicator(new Indicator(CIIndependent(it.path())));
        // An indicator without a filler is kept: its level, icon and ready bit still work, and
        // show_charge skips the filler.
        if (!filler_of(*indicator))
            log_error("Powerup indicator [" + it.path().str() + "] has no filler.", __FILE__, __LINE__);
        // When two skin nodes name the same powerup, the later one wins. The earlier indicator is
        // detached before the slot is overwritten, since that may destroy it.
        SharedPtr<Indicator>& slot = m_indicators[p];
        if (slot && slot->parent() == this)
            detach(slot.get());
        slot = indicator;
        attach(indicator.get());
    }
}

void PowerupPanel::on_attached()
{
    // Each handler holds its own copy of the pointer, so the flag outlives the panel.
    const SharedPtr<bool> alive = m_alive;
    for (auto& [powerup, indicator] : m_indicators) {
        // A plain copy, since before C++20 a lambda cannot capture a structured binding.
        const Powerup p = powerup;
        sign_deffered(indicator->m_pressed, this, [this, alive, p] {
            if (*alive)
                m_chosen.emit(p);
        });
        if (Sprite* sprite = indicator->sprite().get()) {
            // Any event of the indicator's sprite redraws the charge without effects. This is one
            // way the ready bit gets set after show_charge has left it to a later update.
            sign_deffered(sprite->logic_for_edit()->event_socket, this, [this, alive, p](SpriteLogic::Event) {
                if (!*alive)
                    return;
                if (const Profile::PowerupState* state = state_of(p))
                    show_charge(p, state->charge, false);
            });
        }
        // Without a record the level counts as 0, which hides the indicator.
        const Profile::PowerupState* state = state_of(p);
        show_level(p, state ? state->level : 0);
    }
    m_profile = Profile::current();
    if (!m_profile)
        return;
    sign_deffered(m_profile->m_charge_changed, this, [this, alive](Powerup p, float charge) {
        // A charge that lands as the screen goes (its pickups finish then) comes here as the
        // panel is detached: announced, its readiness talk would stay over the next screen.
        if (*alive)
            show_charge(p, charge, is_attached());
    });
    sign_deffered(m_profile->m_level_changed, this, [this, alive](Powerup p, int level) {
        if (*alive)
            show_level(p, level);
    });
}

void PowerupPanel::on_detach()
{
    disconnect();
    Control::on_detach();
}

void PowerupPanel::disconnect()
{
    // A profile that is no longer current may be gone; a connection left on a live one finds the
    // panel's alive flag cleared once the panel goes.
    if (m_profile && m_profile == Profile::current()) {
        m_profile->m_charge_changed.disconnect_owner(this);
        m_profile->m_level_changed.disconnect_owner(this);
    }
    m_profile = nullptr;
    for (auto& entry : m_indicators) {
        entry.second->m_pressed.disconnect_owner(this);
        if (Sprite* sprite = entry.second->sprite().get()) {
            if (SpriteLogic* logic = sprite->own_logic())
                logic->event_socket.disconnect_owner(this);
        }
    }
}

Indicator* PowerupPanel::indicator(Powerup p) const
{
    auto it = m_indicators.find(p);
    return it == m_indicators.end() ? nullptr : it->second.get();
}

ImageSprite* PowerupPanel::filler_of(Indicator& indicator)
{
    Sprite* sprite = indicator.sprite().get();
    return sprite ? dynamic_cast<ImageSprite*>(sprite->find(k_filler(), false)) : nullptr;
}

void PowerupPanel::set_bits(Indicator& indicator, u32 mask, u32 bits)
{
    if (Sprite* sprite = indicator.sprite().get())
        sprite->set_state_bits(mask, bits);
}

// The level is used directly as an index, so it is checked at both ends: a level the table does
// not reach gives null, not a read past its end.
const PowerupLevel* PowerupPanel::level_record(Powerup p)
{
    const Profile::PowerupState* state = state_of(p);
    if (!state)
        return nullptr;
    const std::vector<PowerupLevel>& levels = GameData::powerup(p).m_levels;
    if (state->level < 0 || static_cast<std::size_t>(state->level) >= levels.size())
        return nullptr;
    return &levels[static_cast<std::size_t>(state->level)];
}

// Level 0 is not ready even if the table has a record for it. The charge is compared unrounded,
// unlike in fill_of: with a need of 10, a charge of 9.6 fills the picture but is not yet ready.
bool PowerupPanel::ready(Powerup p)
{
    const Profile::PowerupState* state = state_of(p);
    const PowerupLevel* record = level_record(p);
    return state && record && state->level > 0 && state->charge >= static_cast<float>(record->m_param1);
}

// Scales the rounded charge to the filler's height, cutting off fractions. A charge of 2.5 with a
// need of 10 rounds to 3 and gives three tenths of the height. A need of 0 or less counts as full,
// whatever the charge.
int PowerupPanel::fill_of(float charge, int need)
{
    if (need <= 0)
        return filler_height;
    // Written as a negation so that NaN also ends here; it would pass a test for charge <= 0.
    if (!(charge > 0.0f))
        return 0;
    const double r = std::round(static_cast<double>(charge));
    // Compared as doubles before the cast, so a charge too large for an integer does not reach it.
    if (r >= static_cast<double>(need))
        return filler_height;
    const std::int64_t fill = static_cast<std::int64_t>(r) * filler_height / need;
    return static_cast<int>(std::clamp<std::int64_t>(fill, 0, filler_height));
}

// The pictures follow the level passed in, but show_charge reads the level in the profile, so the
// profile must already hold the new level.
void PowerupPanel::show_level(Powerup p, int level)
{
    Indicator* indicator = this->indicator(p);
    if (!indicator)
        return;
    if (level <= 0) {
        indicator->set_hidden(true);
        return;
    }
    indicator->set_hidden(false);
    if (Sprite* sprite = indicator->sprite().get()) {
        // The level sits from bit 8 up, and the mask cuts off what does not fit: level 3 gives
        // 0x300.
        set_bits(*indicator, level_bits, (static_cast<u32>(level) << 8) & level_bits);
        const std::vector<PowerupLevel>& levels = GameData::powerup(p).m_levels;
        const PowerupLevel* record =
            static_cast<std::size_t>(level) < levels.size() ? &levels[static_cast<std::size_t>(level)] : nullptr;
        replace_child(*sprite, "powerup_back", record ? record->m_back : SharedPtr<Sprite>());
        replace_child(*sprite, "powerup_sprite", record ? record->m_sprite : SharedPtr<Sprite>());
    }
    const Profile::PowerupState* state = state_of(p);
    // Also needed for the new icon: the fresh clone is shown or hidden by the update_icon at the
    // end of show_charge.
    show_charge(p, state ? state->charge : 0.0f, false);
}

void PowerupPanel::show_charge(Powerup p, float charge, bool effects)
{
    Indicator* indicator = this->indicator(p);
    if (!indicator)
        return;
    const PowerupLevel* record = level_record(p);
    // Without a level record the need is 0 and the filler stands full, yet ready is false and the
    // ready bit is cleared.
    const int fill = fill_of(charge, record ? record->m_param1 : 0);
    ImageSprite* filler = filler_of(*indicator);
    if (filler) {
        // The filler moves up by the fill while its picture starts that much higher, so the
        // difference between the two offsets stays filler_height. The picture keeps its place and
        // its upper edge rises.
        const Vector2<float> position(0.0f, static_cast<float>(-fill));
        if (filler->position() != position)
            filler->set_position(position);
        const Vector2<int> begin(0, filler_height - fill);
        if (filler->tbegin() != begin)
            filler->set_tbegin(begin);
    }
    if (!ready(p)) {
        set_bits(*indicator, ready_bit, 0);
    } else if (!effects) {
        set_bits(*indicator, ready_bit, ready_bit);
    } else {
        // The ready bit follows with the next update without effects: the effect plays first.
        static const SkinPath k_fill_effect("effects.powerup_fill");
        if (filler) {
            SharedPtr<Sprite> effect(create_sprite<Sprite>(k_fill_effect));
            if (effect) {
                effect->set_transient(true);
                filler->add_child(effect);
            }
        }
        GameHost::play_sound(StrCache("bonus_ready"));
        const StrCache hint = GameData::powerup(p).m_hint;
        if (!hint.empty()) {
            if (GameHost* game = GameHost::instance())
                game->talk(hint, false);
        }
    }
    update_icon(p);
}

void PowerupPanel::update_icon(Powerup p)
{
    static const StrCache k_icon("powerup_sprite");
    Indicator* indicator = this->indicator(p);
    if (!indicator || !indicator->sprite())
        return;
    // The icon shows while the powerup is ready and not selected.
    if (Sprite* icon = child_named(*indicator->sprite(), k_icon))
        icon->set_hidden(p == m_selected || !ready(p));
}

// m_selected is set before the loop because update_icon reads it. A value no indicator has clears
// the armed bit on all of them.
void PowerupPanel::set_selected(Powerup p)
{
    m_selected = p;
    for (auto& [q, indicator] : m_indicators) {
        update_icon(q);
        set_bits(*indicator, armed_bit, q == p ? armed_bit : 0);
    }
}

// Without an indicator it gives the middle of the panel, leaving out the panel's own position.
// Halves are cut off: an indicator at 100 with a size of 40 has its centre at 119.
Vector2<int> PowerupPanel::indicator_center(Powerup p) const
{
    const Indicator* indicator = this->indicator(p);
    if (!indicator)
        return Vector2<int>((m_size.x - 1) / 2, (m_size.y - 1) / 2);
    const Vector2<int>& at = indicator->position();
    const Vector2<int>& size = indicator->size();
    return Vector2<int>(at.x + (size.x - 1) / 2, at.y + (size.y - 1) / 2);
}

} // namespace tev
