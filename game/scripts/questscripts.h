#pragma once

// The hard-wired quest scripts, one per group of locations. The quest engine calls each of them
// with every message, in the order of registerscripts.cpp; a script keeps its tags, zones and
// triggers to itself, acts through the engine's operations and sets the state's m_handled when it
// has dealt with an event. A code it does not care about leaves everything unchanged.

namespace tev {

class Quest;
struct QuestData;
struct QuestState;

// Locations 1 to 8 and the ways between them.
void quest_script_part_c(Quest* quest, QuestState* state, int code, QuestData* data);
// Locations 9 to 13, 16 and 27.
void quest_script_part_b(Quest* quest, QuestState* state, int code, QuestData* data);
// Locations 15, 19, 20, 21 and 24.
void quest_script_part_d(Quest* quest, QuestState* state, int code, QuestData* data);
// Locations 14, 22, 23 and 26.
void quest_script_part_a(Quest* quest, QuestState* state, int code, QuestData* data);
// The shaman's place (room 90).
void quest_script_shaman(Quest* quest, QuestState* state, int code, QuestData* data);
// The store (room 91).
void quest_script_store(Quest* quest, QuestState* state, int code, QuestData* data);
// The home (room 92).
void quest_script_home(Quest* quest, QuestState* state, int code, QuestData* data);

} // namespace tev
