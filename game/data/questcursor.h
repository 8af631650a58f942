#pragma once

// The cursors the quest engine asks the location screen for, by id. The location screen's skin
// names one cursor for each of these ids; the engine, the screens and the scripts take the ids
// from here, so each text is written and interned once.

#include <array>
#include <cstddef>

#include "engine/base/strcache.h"

namespace tev {

enum class QuestCursor {
    default_cursor,
    action,
    gears,
    mission,
    match3,
    mission_move,
    mission_stick,
    thing,
    take,
    read,
    move,
    wait,
    stick,
    tell,
    zoom,
};

inline constexpr std::size_t quest_cursor_count = 15;

// The ids' texts, in QuestCursor's order.
inline constexpr std::array<const char*, quest_cursor_count> quest_cursor_names = {
    "default", "action", "gears", "mission", "match3", "mission_move", "mission_stick", "thing",
    "take",    "read",   "move",  "wait",    "stick",  "tell",         "zoom"};

// The interned id of the cursor.
StrCache quest_cursor(QuestCursor cursor);

} // namespace tev
