#pragma once

// A clickable region of a location scene: its name is also the name of the scene sprite that draws
// it. The state (0 hidden, 1 shown, 2 active) lives in the current profile's tag map under
// state_key(), never in the object; reading an absent entry stores the default first. Only an
// active zone can be pointed, clicked or glint. While the zone's location is loaded it is bound to
// its sprite by a weak reference; a missing or destroyed sprite leaves it unbound: never pointed,
// never glinting, at (512, 384). Without a current profile the state reads as the default and
// stores change nothing.

#include <string>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"

namespace tev {

class Sprite;
struct QuestData;
struct QuestState;

struct Zone {
    enum State : int { hidden = 0, shown = 1, active = 2 };

    Zone(const std::string& prefix, const std::string& name, int default_state, const std::string& hint)
        : m_prefix(prefix),
          m_name(name),
          m_hint(hint),
          m_default_state(default_state)
    {}

    std::string state_key() const { return m_prefix + "." + m_name + ".state"; }
    int state() const;
    // A different state is stored and shown; the same state changes nothing, not even the sprite.
    void set_state(int state);
    // The bound sprite's own visibility follows the state: hidden for 0, visible otherwise. A dead
    // sprite is never changed.
    void show_sprite(int state);
    // The world centre of the bound sprite, (512, 384) without one.
    Vector2<float> position() const;
    // Active, bound, and the point picks the bound sprite or one of its descendants; other sprites
    // covering the point do not block it.
    bool hit_test(const Vector2<float>& point) const;
    // The zone's share of every message: reset (0), binding (3), unbinding (5), and the pointed,
    // glint and all-zones queries (19, 20, 21).
    void handle(QuestData* data, int code, QuestState* state);

    // The bound sprite while it lives.
    SharedPtr<Sprite> sprite() const { return m_sprite.lock(); }

    std::string m_prefix;
    std::string m_name;
    std::string m_hint; // shown while the pointer rests on the zone; may be empty
    int m_default_state = 0;
    bool m_glint = true; // cleared by a script for a zone that must never glint
    WeakPtr<Sprite> m_sprite; // the bound scene sprite while the zone's location is loaded
};

} // namespace tev
