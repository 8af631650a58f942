#include "game/quest/questdata.h"

#include "game/quest/questcursor.h"

namespace tev {

QDGetPointedZone::QDGetPointedZone() : m_cursor(quest_cursor(QuestCursor::default_cursor)) {}

} // namespace tev
