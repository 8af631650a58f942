#pragma once

// The knapsack: the row of collected things in the quest panel. Each slot shows its own clone of
// the thing's sprite with a piece-count caption; pointing at a thing shows its description in the
// game's tooltip, the held thing is drawn half transparent, and a left press reports the thing
// under the mouse (the empty id for none, or for the held thing). There are no pages: the pitch
// shrinks as things are added so that the row always fits, and the sprites ease on every draw
// towards their places and sizes, so things glide when the row changes; layout snaps them.
//
// The knapsack keeps its own copy of the slots; the quest panel fills it from the profile and
// keeps it in step with the quest engine. It never reads the profile itself.
//
// Failures: a negative slot index logs "Invalid thing number." and changes nothing; a thing the
// game data does not know is logged and leaves its slot empty. The pitch is at least 1, so a row
// holding more things than it has pixels still finds the slot under the mouse.

#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/signal.h"
#include "engine/base/strcache.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/control.h"

namespace tev {

class Sprite;
struct ThingData;

class Knapsack : public Control {
public:
    // The pitch of a row with room to spare; the scale of a complete thing under the mouse.
    static constexpr int full_pitch = 70;
    static constexpr float pointed_scale = 1.2f;
    // The share of the remaining way a slot's position and scale move on every draw.
    static constexpr float position_ease = 0.1f;
    static constexpr float scale_ease = 0.15f;

    struct Slot {
        StrCache thing; // empty for an empty slot
        int count = 0; // pieces collected
        SharedPtr<Sprite> sprite;
    };

    explicit Knapsack(ControlIniter* initer);
    ~Knapsack() override;

    // The background, the slots in order and the hovered thing last, on top.
    void draw(Artist& artist) override;
    void on_mouse_enter() override;
    void on_mouse_leave() override;
    void on_mouse_move(const Vector2<int>& p) override;
    // A left press reports the thing under the mouse and is handled; anything else is Control's.
    bool on_button(Key key, KeyState state) override;
    // The Control keys, the appear effect and the caption ("thing_caption").
    void read_skin() override;

    // -1 for the empty thing; otherwise the first slot holding it, or -1.
    int find_slot(StrCache thing) const;
    // The slot's thing; the empty id outside the list.
    StrCache thing_at(int index) const;
    // 70 while no slot holds a thing, else min(70, (width - height + 64) / things), at least 1.
    int slot_step() const;
    // The slot's centre in the knapsack's coordinates.
    Vector2<int> slot_position(int index) const;
    // 1.2 for the hovered thing when complete, else pitch / 70.
    Vector2<float> slot_scale(int index) const;
    Sprite* slot_sprite(int index) const;
    // The slot holds at least the thing's "components" pieces; false outside the list and for an
    // empty slot.
    bool is_complete(int index) const;

    // The list grows to hold the index; a slot that already holds the thing keeps its count.
    // Otherwise it takes the thing and the count, and for a thing a clone of its sprite, centred
    // and placed at once.
    void set_slot(int index, StrCache thing, int count);
    void add_piece(int index);
    // Empty slots erased, the later ones moving left; the held thing stays held. Laid out at once
    // while not visible.
    void compact();
    // Every sprite to its place and scale at once.
    void layout();
    void set_held(StrCache thing);
    // Shows the thing's description in the game's tooltip (hides it for none) and emits
    // m_hovered_changed; nothing when the thing is already the hovered one.
    void set_hover(StrCache thing);

    const std::vector<Slot>& slots() const { return m_slots; }
    int held() const { return m_held; }
    StrCache hovered() const { return m_hovered; }
    const SharedPtr<Sprite>& appear_effect() const { return m_appear_effect; }
    TextSprite& count_text() { return m_count_text; }
    // The caption of count pieces of a thing of that many components; empty for none.
    static std::string caption(int count, int components);

    Socket<void(StrCache)> m_clicked;
    Socket<void(StrCache)> m_hovered_changed;

private:
    void draw_slot(int index, Artist& artist);
    int things() const;
    // The slot under a point of the knapsack; -1 left of it.
    int slot_at(int x) const { return x < 0 ? -1 : x / slot_step(); }
    // The record, or null when there is no game data or it has no such thing.
    static const ThingData* record(StrCache thing);

    std::vector<Slot> m_slots;
    int m_held = -1;
    StrCache m_hovered;
    SharedPtr<Sprite> m_appear_effect;
    TextSprite m_count_text;
};

} // namespace tev
