// The patterns several locations share, built from the frame's records and words.
#include "game/scripts/scriptwords.h"

namespace tev::script {

// Declares count zones and one click trigger for each. With stem "part", first 10 and count 3, the
// zones are part1 to part3 and the triggers 10 to 12. A count of 0 gives an empty list.
std::vector<ZoneRecord*> Block::pieces(int first, const std::string& stem, int count, const std::string& thing,
                                       int default_state, const std::string& hint, const std::vector<Cond>& wanted)
{
    std::vector<ZoneRecord*> zones;
    for (int i = 1; i <= count; ++i) {
        ZoneRecord& piece = zone(stem + std::to_string(i), hint, default_state).cursor(QuestCursor::take);
        TriggerRecord& take = click(first + i - 1, piece)
                                  .then({sound("take_thing"), zone_to(piece, Zone::hidden), give_from(thing, piece)});
        // The wanted conditions affect pending alone; a click still takes the piece when they are
        // false.
        for (const Cond& cond : wanted)
            take.pending_while(cond);
        zones.push_back(&piece);
    }
    return zones;
}

RandomTalk Block::random_talk(const std::string& x, int n, int k)
{
    RandomTalk talks;
    talks.count = &tag("rt_" + x + "_click_count", 0);
    talks.mask = &tag("rt_" + x + "_talks_mask", 0);
    talks.n = n;
    talks.k = k;
    return talks;
}

// The room is read here, once, so the zone's passage() must be set before this call. The click
// leads to the room whether or not it is opened; the status decides only whether the trigger is
// pending.
TriggerRecord& Block::pass(int number, ZoneRecord& zone)
{
    const int room = zone.passage_room();
    return click(number, zone).pending_while(no(room_status_is(room, rs_opened))).not_counted().then({go_to(room)});
}

} // namespace tev::script
