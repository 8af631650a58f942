#pragma once

// The base of everything placed on the match-3 field except the cells: a position and size in
// field pixels, a sprite from the skin, its draw layers, a binary record inside level maps, and the
// hooks through which the field drives it. Items are held through SharedPtr<Item>; the field's
// item list owns them, and m_field is a plain back pointer that the field sets and clears.
//
// The record (version 0): identity, skin path, field reference, removed flag, position, scale. The
// size, tip and sprite come back from the skin: reading reloads the item from its skin path. A
// short record fails with "unexpected end of buffer.", a later version with "unsupported
// version."; skin failures ("node not found [") pass through.
//
// An item without a sprite (an empty "sprite" value) is neither drawn nor updated.

#include <atomic>
#include <set>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "engine/base/typedesc.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/spritelogic.h"
#include "game/data/gameenums.h"

namespace tev {

class Artist;
class Field;

// An item's removed flag. Each setting to true is counted for the whole program, so that a field
// walks its item list for removed items only after some item was marked since its last walk.
class RemovedFlag {
public:
    RemovedFlag(bool value) : m_value(value) {}
    RemovedFlag(const RemovedFlag&) = default;
    RemovedFlag& operator=(const RemovedFlag& other) { return *this = other.m_value; }
    RemovedFlag& operator=(bool value)
    {
        if (value)
            s_marks.fetch_add(1, std::memory_order_relaxed);
        m_value = value;
        return *this;
    }
    operator bool() const { return m_value; }
    // How many times any item was marked removed.
    static u64 marks() { return s_marks.load(std::memory_order_relaxed); }

private:
    bool m_value;
    static inline std::atomic<u64> s_marks{0};
};

class Item : public SharedObject, public AdvSkinIO {
public:
    Item() = default;
    // Shares the source's sprite, with no logic connection of its own (only a load connects).
    Item(const Item& other);
    Item& operator=(const Item&) = delete;
    ~Item() override;

    // ---- virtual operations, in their designed order ---------------------------------------
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // Moves the item by whole cells when the editor crops the field.
    virtual void shift(const Vector2<int>& cells);
    virtual Vector2<float> position() const { return m_position; }
    // Radians.
    virtual float angle() const { return 0.0f; }
    virtual int layer() const { return 7; }
    virtual bool in_several_layers() const { return false; }
    // Clears the set, then the main layer; subclasses add theirs.
    virtual void layers(std::set<int>& out) const;
    virtual Vector2<float> scale() const { return m_scale; }
    virtual Vector2<float> sprite_position() const { return position(); }
    virtual float alpha() const { return 1.0f; }
    virtual void on_attached() {}
    virtual void on_level_start() {}
    virtual void on_game_state(GameState state, GameState* result)
    {
        (void)state;
        (void)result;
    }
    virtual void on_halfway() {}
    virtual void on_detached() {}
    // Drops the first awaited entry of the event's name.
    virtual void on_logic_event(const SpriteLogic::Event& event);
    // Delivers the awaited events, last first, until none is left.
    virtual void finish_waits();
    // The sprite position within the screen at the field's view point, widened by the size.
    virtual bool is_drawn() const;
    virtual void draw(Artist& artist, int layer);
    // Drives the sprite on the field clock; the step itself is not used.
    virtual void update(int dt);
    // Kept so that the subclasses' operations follow in their designed order; nothing calls them.
    virtual bool reserved_test_a() const { return false; }
    virtual bool reserved_test_b() const { return false; }
    virtual void reserved_call(int value) { (void)value; }

    // Keeps the path, reads "size", "tip" and a new sprite from "sprite", and connects the
    // sprite's logic events to on_logic_event (a logic is made for a sprite that has none).
    void load(const SkinPath& path) override;

    // The point, relative to the position and turned back by the angle, lies in the box.
    bool contains(const Vector2<float>& point) const;

    Field* m_field = nullptr;
    RemovedFlag m_removed{true};
    Vector2<float> m_size{0.0f, 0.0f};
    Vector2<float> m_scale{1.0f, 1.0f};
    Vector2<float> m_position{0.0f, 0.0f};
    SharedPtr<Sprite> m_sprite;
    StrCache m_tip;
    std::vector<StrCache> m_waits;

private:
    void disconnect_logic();

    // The logic whose events reach this item; null when not connected.
    SharedPtr<SpriteLogic> m_connected;
};

} // namespace tev

TEV_TYPE_NAME(tev::Item, "class tev::Item");
