// Prize tags: whether the player has taken a prize box of a mission, kept in the current profile's
// tag map; taking a prize posts its event to the scripts. Without a current profile there is
// nothing to keep: nothing changes, no prize is taken and nothing is posted.

#include <string>

#include "engine/base/exception.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/data/quest.h"

namespace tev {

std::string Quest::prize_key(int mission, int prize)
{
    return "quest.prize.m" + std::to_string(mission) + "p" + std::to_string(prize);
}

bool Quest::prize_taken(int mission, int prize)
{
    Profile* profile = Profile::current();
    return profile && profile->tag(prize_key(mission, prize), 0) != 0;
}

void Quest::reset_prize(int mission, int prize)
{
    if (Profile* profile = Profile::current())
        profile->set_tag(prize_key(mission, prize), 0);
}

void Quest::take_prize(int mission, int prize)
{
    Profile* profile = Profile::current();
    if (!profile)
        return;
    // The number is checked first, so that a bad one leaves no tag behind.
    const MissionData& record = GameData::mission(mission);
    if (prize < 0 || static_cast<std::size_t>(prize) >= record.m_prizes.size()) {
        log_error("No prize " + std::to_string(prize) + " in mission " + std::to_string(mission), __FILE__, __LINE__);
        return;
    }
    if (prize_taken(mission, prize))
        return;
    profile->set_tag(prize_key(mission, prize), 1);
    const std::string given = prize_key(mission, prize) + ".given";
    if (profile->tag(given, 0) != 0)
        return;
    profile->set_tag(given, 1);
    // The event's id is copied: the record's table must not be reached again after the scripts ran.
    const StrCache event = record.m_prizes[static_cast<std::size_t>(prize)].m_event;
    if (!event.empty())
        post_event(mission_key(mission, event.c_str()));
}

} // namespace tev
