/*
 * Starts pointed-zone data with the default cursor and lets tags veto a room connection.
 */
#include "game/quest/questdata.h"

#include "game/quest/questcursor.h"
#include "game/quest/questtag.h"

namespace tev {

QDGetPointedZone::QDGetPointedZone() : m_cursor(quest_cursor(QuestCursor::default_cursor)) {}

void QDRoomsConnected::require_tag(int a, int b, const QuestTag* tag)
{
    // Can only clear m_connected: once false, later tags are not even read, so all requirements
    // must hold.
    if (is_about(a, b) && m_connected)
        m_connected = tag->value() > 0;
}

} // namespace tev
