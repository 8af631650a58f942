/*
 * Turns a cursor value into its interned id, read by position from a table built once, on the
 * first call.
 */
#include "game/data/questcursor.h"

namespace tev {

StrCache quest_cursor(QuestCursor cursor)
{
    static const std::array<StrCache, quest_cursor_count> ids = [] {
        std::array<StrCache, quest_cursor_count> out;
        for (std::size_t i = 0; i < quest_cursor_count; ++i)
            out[i] = StrCache(quest_cursor_names[i]);
        return out;
    }();
    return ids[static_cast<std::size_t>(cursor)];
}

} // namespace tev
