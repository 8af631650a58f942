/*
 * Fills in the starting cursor of a pointed-zone query and closes room connections whose tag is
 * not positive.
 */
#include "game/data/questdata.h"

#include "game/data/questcursor.h"
#include "game/data/questtag.h"

namespace tev {

QDGetPointedZone::QDGetPointedZone() : m_cursor(quest_cursor(QuestCursor::default_cursor)) {}

void QDRoomsConnected::require_tag(int a, int b, const QuestTag* tag)
{
    if (is_about(a, b) && m_connected)
        m_connected = tag->value() > 0;
}

} // namespace tev
