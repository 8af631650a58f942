/*
 * Keeps the knapsack, hint filler and notepad in step with the quest. Attaching copies the
 * profile's slots and charge into the children, then connects to the quest's signals; detaching
 * drops those connections, so every later attach starts again from the profile. Quest signals
 * change the children and, while the panel is visible, add effects, which go either onto a
 * knapsack slot's sprite or onto the play frame. Clicks take the opposite way: the panel only
 * forwards them, and what they change comes back through the quest's signals.
 */
#include "game/screens/questpanel.h"

#include <algorithm>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/sprites/imagesprite.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/controliniter.h"
#include "game/data/gamedata.h"
#include "game/data/gamehost.h"
#include "game/data/profile.h"
#include "game/screens/playframe.h"
#include "game/screens/screeneffects.h"

namespace tev {

namespace {

// The name is built on the first call, so it is ready whenever a panel is constructed, whatever
// the order in which static objects of different source files are initialised. The two functions
// below work the same way.
const StrCache& k_knapsack()
{
    static const StrCache id("knapsack");
    return id;
}
const StrCache& k_hint()
{
    static const StrCache id("hint");
    return id;
}
const StrCache& k_notepad()
{
    static const StrCache id("notepad");
    return id;
}

} // namespace

// The children's signals are connected once here for the panel's whole life, unlike the quest's,
// which come and go with each attach and detach.
QuestPanel::QuestPanel(ControlIniter* initer, PlayFrame* frame)
    : Control(initer),
      m_frame(frame),
      m_knapsack(CIChild(this, k_knapsack())),
      m_hint_button(CIChild(this, k_hint())),
      m_notepad(CIChild(this, k_notepad()))
{
    // Each lambda holds its own reference to the flag, so it can still read it after the panel and
    // its m_alive member are gone.
    const SharedPtr<bool> alive = m_alive;
    sign_deffered(m_knapsack.m_clicked, this, [this, alive](StrCache thing) {
        if (*alive)
            on_thing_clicked(thing);
    });
    sign_deffered(m_knapsack.m_hovered_changed, this, [this, alive](StrCache thing) {
        if (*alive)
            on_thing_hovered(thing);
    });
    sign_deffered(m_hint_button.m_click, this, [this, alive] {
        if (*alive)
            on_hint_clicked();
    });
}

QuestPanel::~QuestPanel()
{
    // Leaves the tree while the panel's own handlers still exist.
    detach_from_parent();
    *m_alive = false;
    // Does nothing if the detach has already run on_detach, which clears m_connected. The alive
    // flag falls before this and the task removal, so a deferred call that runs during either
    // returns without touching the panel.
    disconnect();
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
}

void QuestPanel::on_attached()
{
    // Without a current profile the slots stay as they are and the hint charge below counts as 0.
    if (const Profile* profile = Profile::current()) {
        for (std::size_t i = 0; i < profile->m_slots.size(); ++i)
            m_knapsack.set_slot(static_cast<int>(i), profile->m_slots[i].first, profile->m_slots[i].second);
    }
    m_knapsack.layout();
    m_notepad.load();
    if (!filler())
        log_error("Hint button [" + m_hint_button.path().str() + "] has no image \"filler\".", __FILE__, __LINE__);
    const Profile* profile = Profile::current();
    // Without effects, so attaching with an already full charge plays no sound.
    show_hint_charge(profile ? profile->m_hint_charge : 0, false);

    // Leaving here keeps m_connected false, so a later disconnect() has nothing to undo.
    if (!GameData::instance())
        return;
    Quest& quest = GameData::quest();
    const SharedPtr<bool> alive = m_alive;
    sign_deffered(quest.m_thing_given, this, [this, alive](StrCache thing, unsigned slot, SharedPtr<Sprite> source) {
        if (*alive)
            on_thing_given(thing, slot, source);
    });
    sign_deffered(quest.m_thing_removed, this, [this, alive](StrCache thing) {
        if (*alive)
            on_thing_removed(thing);
    });
    sign_deffered(quest.m_held_thing_changed, this, [this, alive](StrCache thing) {
        if (*alive)
            on_held_thing_changed(thing);
    });
    sign_deffered(quest.m_task_added, this, [this, alive](StrCache task) {
        if (*alive)
            on_task_added(task);
    });
    sign_deffered(quest.m_task_removed, this, [this, alive](StrCache task) {
        if (*alive)
            on_task_removed(task);
    });
    sign_deffered(quest.m_hint_charge_changed, this, [this, alive](int charge) {
        if (*alive)
            show_hint_charge(charge, true);
    });
    m_connected = true;
}

void QuestPanel::on_detach()
{
    disconnect();
    Control::on_detach();
}

void QuestPanel::disconnect()
{
    if (!m_connected)
        return;
    m_connected = false;
    // The quest lives in the game data; game data made again since has no connection of ours.
    if (!GameData::instance())
        return;
    Quest& quest = GameData::quest();
    quest.m_thing_given.disconnect_owner(this);
    quest.m_thing_removed.disconnect_owner(this);
    quest.m_held_thing_changed.disconnect_owner(this);
    quest.m_task_added.disconnect_owner(this);
    quest.m_task_removed.disconnect_owner(this);
    quest.m_hint_charge_changed.disconnect_owner(this);
}

// Looked up anew on each call, so no pointer goes stale if the button's sprite changes. A "filler"
// that is not an ImageSprite counts as missing.
ImageSprite* QuestPanel::filler() const
{
    static const StrCache k_filler("filler");
    Sprite* sprite = m_hint_button.sprite().get();
    return sprite ? dynamic_cast<ImageSprite*>(sprite->find(k_filler, false)) : nullptr;
}

int QuestPanel::fill_of(int charge)
{
    // The product is formed in 64 bits because charge * 72 overflows a 32-bit int above 29826161.
    // Division drops the fraction: 15000 gives 36, 416 still gives 0 and 417 gives 1. The clamp
    // turns 45000, which gives 108, into 72, and a negative charge into 0.
    const long long level = static_cast<long long>(charge) * filler_height / full_charge;
    return static_cast<int>(std::clamp<long long>(level, 0, filler_height));
}

void QuestPanel::show_hint_charge(int charge, bool effects)
{
    const int level = fill_of(charge);
    if (ImageSprite* f = filler()) {
        // Position and texture start move together: at level 36 the sprite stands 36 pixels higher
        // and its picture starts at row 36; at level 0 it is at 0 with start 72, at level 72 at
        // -72 with start 0. Both x values are set to 0.
        const Vector2<float> position(0.0f, static_cast<float>(-level));
        if (f->position() != position)
            f->set_position(position);
        const Vector2<int> begin(0, filler_height - level);
        if (f->tbegin() != begin)
            f->set_tbegin(begin);
    }
    // No earlier charge is remembered, so each call with effects at 30000 or more plays the sound
    // and effect again.
    if (!effects || !visible() || charge < full_charge)
        return;
    GameHost::play_sound(StrCache("hint_full"));
    show_on_frame(SkinPath("effects.hint_ready"), hint_button_centre());
}

Vector2<int> QuestPanel::hint_button_centre()
{
    // The button's position is relative to the panel, hence the conversion to screen coordinates
    // at the end. A button at x 100 and 72 wide gives 100 + 71 / 2 = 135.
    const Vector2<int>& at = m_hint_button.position();
    const Vector2<int>& size = m_hint_button.size();
    Vector2<int> centre(at.x + (size.x - 1) / 2, at.y + (size.y - 1) / 2);
    to_screen(centre);
    return centre;
}

// The picture leaving the scene is only decoration: the piece goes into the knapsack at the end
// whether or not a copy could be shown.
void QuestPanel::on_thing_given(StrCache thing, unsigned slot, const SharedPtr<Sprite>& source)
{
    if (source && visible()) {
        SharedPtr<Sprite> copy = clone_alone(*source);
        if (copy) {
            // What drove the sprite in the scene must not go on driving the copy, so the
            // controllers go from it and all its descendants before the pickup effect is merged
            // in.
            copy->reset_state_condition();
            copy->clear_controllers();
            copy->for_each_child([](Sprite* c) { c->clear_controllers(); }, true);
            // The copy gets a different parent, so it needs the world position rather than the
            // source's local one.
            copy->set_position(source->world_position());
            // Free of the scene's transform, and keeping the scene's state word, so a zone whose
            // picture a state field chooses leaves with the picture it showed.
            copy->set_inherit_bits(IF_TRANSFORMATION | IF_STATE, 0);
            if (!copy->is_dead())
                copy->set_hidden(false);
            if (SharedPtr<Sprite> effect = effect_sprite(SkinPath("effects.pickup_thing.disappear"))) {
                // The copy runs on the effect's clock, so it leaves the layer (whose effects are
                // fleeting) when the effect has run out, whatever clock the scene sprite had.
                if (SpriteTimer* timer = effect->timer()) {
                    // The copy takes the timer before the effect gives it up, and the merge comes
                    // after the handover.
                    copy->set_timer(timer);
                    effect->set_timer(nullptr);
                }
                copy->merge(effect);
            }
            add_to_frame(copy);
        }
    }
    add_thing(thing, slot);
}

void QuestPanel::add_thing(StrCache thing, unsigned slot)
{
    // The slot argument counts only for a thing the knapsack does not hold yet; a further piece
    // joins the slot where the thing already is.
    const int i = m_knapsack.find_slot(thing);
    if (i == -1) {
        m_knapsack.set_slot(static_cast<int>(slot), thing, 1);
        if (visible())
            merge_effect(m_knapsack.slot_sprite(static_cast<int>(slot)), SkinPath("effects.pickup_thing.appear"));
    } else {
        m_knapsack.add_piece(i);
        if (visible()) {
            // Asked after the piece is added, so the last missing piece gets the completion effect
            // and sound instead of the ordinary one.
            if (m_knapsack.is_complete(i)) {
                merge_effect(m_knapsack.slot_sprite(i), SkinPath("effects.pickup_thing.complete"));
                GameHost::play_sound(StrCache("collect_thing"));
            } else {
                merge_effect(m_knapsack.slot_sprite(i), SkinPath("effects.pickup_thing.add"));
            }
        }
    }
    if (!visible())
        m_knapsack.layout();
}

void QuestPanel::on_thing_removed(StrCache thing)
{
    const int i = m_knapsack.find_slot(thing);
    if (i == -1) {
        log_error("Thing " + thing.str() + " not found in knapsack.", __FILE__, __LINE__);
    } else {
        // An empty name with count 0 clears the slot, which must happen before the slots are
        // compacted.
        m_knapsack.set_slot(i, StrCache(), 0);
        m_knapsack.compact();
    }
    if (!visible())
        m_knapsack.layout();
}

void QuestPanel::on_held_thing_changed(StrCache thing) { m_knapsack.set_held(thing); }

void QuestPanel::on_task_added(StrCache task) { m_notepad.on_task_added(task); }

void QuestPanel::on_task_removed(StrCache task) { m_notepad.on_task_removed(task); }

void QuestPanel::on_thing_clicked(StrCache thing)
{
    if (!GameData::instance())
        return;
    // Completeness is read when this deferred call runs, not at the moment of the click.
    GameData::quest().click_thing(thing, m_knapsack.is_complete(m_knapsack.find_slot(thing)));
}

void QuestPanel::on_thing_hovered(StrCache thing) { (void)thing; }

// The charge is not checked here; the quest is asked at any charge.
void QuestPanel::on_hint_clicked()
{
    if (GameData::instance())
        GameData::quest().use_hint();
}

// A panel without a play frame shows no such effects but otherwise works the same.
void QuestPanel::add_to_frame(const SharedPtr<Sprite>& effect)
{
    if (m_frame && effect)
        m_frame->add_effect(effect);
}

void QuestPanel::show_on_frame(const SkinPath& path, Vector2<int> screen_point)
{
    if (m_frame)
        m_frame->show_effect_at(path,
                                Vector2<float>(static_cast<float>(screen_point.x), static_cast<float>(screen_point.y)));
}

} // namespace tev
