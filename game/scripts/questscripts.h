#pragma once

// The hard-wired quest scripts, one per group of locations, each the declaration of its records on
// the script frame (scriptframe.h). The quest engine calls each of them with every message, in the
// order of registerscripts.cpp; a script keeps its tags, zones and triggers to itself (one set per
// engine), acts through the engine's operations and sets the state's m_handled when it has dealt
// with an event. A code it does not care about leaves everything unchanged.

namespace tev {

namespace script {
class Script;
}

// Locations 1 to 8 and the ways between them.
void quest_script_part_c(script::Script& script);
// Locations 9 to 13, 16 and 27.
void quest_script_part_b(script::Script& script);
// Locations 15, 19, 20, 21 and 24.
void quest_script_part_d(script::Script& script);
// Locations 14, 22, 23 and 26.
void quest_script_part_a(script::Script& script);
// The shaman's place (room 90).
void quest_script_shaman(script::Script& script);
// The store (room 91).
void quest_script_store(script::Script& script);
// The home (room 92).
void quest_script_home(script::Script& script);

} // namespace tev
