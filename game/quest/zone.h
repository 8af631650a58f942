#pragma once

// A clickable region of a location scene: its name is also the name of the scene sprite that draws
// it. The state (0 hidden, 1 shown, 2 active) lives in the current profile's tag map under
// state_key(), never in the object.

#include <string>

#include "engine/base/sharedptr.h"

namespace tev {

class Sprite;

struct Zone {
    Zone(const std::string& prefix, const std::string& name, int default_state, const std::string& hint)
        : m_prefix(prefix),
          m_name(name),
          m_hint(hint),
          m_default_state(default_state)
    {}

    std::string state_key() const { return m_prefix + "." + m_name + ".state"; }

    std::string m_prefix;
    std::string m_name;
    std::string m_hint; // shown while the pointer rests on the zone; may be empty
    int m_default_state = 0;
    bool m_glint = true; // cleared by a script for a zone that must never glint
    WeakPtr<Sprite> m_sprite; // the bound scene sprite while the zone's location is loaded
};

} // namespace tev
