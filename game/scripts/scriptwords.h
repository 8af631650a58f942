#pragma once

// The words of the scripts' tables: actions (Action) and conditions (Cond), each carrying the ids it
// names for the census. A step that no word covers is plain code (code(), test()) and declares the
// ids it uses beside it.

#include <string>
#include <vector>

#include "game/data/gameenums.h"
#include "game/scripts/scriptframe.h"

namespace tev::script {

// The store's check event, which other scripts post; interned once.
StrCache key_store_check();

// Census names, for plain code.
inline Name talk_id(const std::string& id, const std::string& reply = {}) { return {Kind::talk, id, reply}; }
inline Name sound_id(const std::string& id) { return {Kind::sound, id, {}}; }
inline Name thing_id(const std::string& id) { return {Kind::thing, id, {}}; }
inline Name task_id(const std::string& id) { return {Kind::task, id, {}}; }
inline Name event_id(const std::string& id) { return {Kind::event, id, {}}; }
inline Name token_id(const std::string& id) { return {Kind::token, id, {}}; }
inline Name mission_id(int id) { return {Kind::mission, std::to_string(id), {}}; }

// The engine's global tag ("quest.<name>"), the one object its changes are posted with; scripts
// run inside Quest::process, which has built them.
QuestTag& global(Quest& quest, GlobalTag tag);

// ---- Actions ------------------------------------------------------------------------------------

Action code(std::function<void(Step&)> run, std::vector<Name> uses = {});

Action say(const std::string& talk);
// The talk; the actions run when the reply chosen is the given one.
Action ask(const std::string& talk, const std::string& reply, Actions then);
Action say_numbered(const std::string& prefix, int n);
// A text variable of the talk dialog for the next talks ("gold_count", "lack" ...).
Action talk_param(const std::string& name, const std::string& value);
Action sound(const std::string& id);
Action sound_wait(const std::string& id, int ms);
Action wait(int ms);
Action set(TagRecord& tag, int value);
Action increment(TagRecord& tag);
Action zone_to(ZoneRecord& zone, int state);
Action zones_to(const std::vector<ZoneRecord*>& zones, int state);
Action give(const std::string& thing);
Action give_from(const std::string& thing, ZoneRecord& zone);
// Flies from the zone's position, from a hidden copy of the picture thing's sprite.
Action give_at(const std::string& thing, ZoneRecord& zone);
Action give_at(const std::string& thing, const std::string& picture, ZoneRecord& zone);
Action take(const std::string& thing);
Action select(const std::string& thing);
Action drop();
// The click leaves the held thing in hand.
Action keep_held();
Action add_task(const std::string& task);
Action remove_task(const std::string& task);
Action start_mission(int mission);
Action go_to(int room);
Action exit_location(int room);
Action post_event(const std::string& event);
Action introduce_token(const std::string& token, ZoneRecord& zone);
// Without a source sprite: a gold kind's gold is added at once.
Action introduce_token(const std::string& token);
Action give_gold(int amount, ZoneRecord& zone);
Action give_gold(int amount);
Action give_powerup(Powerup powerup, int level);
// The kind counts as met, without the talks that introduce it.
Action know_token(const std::string& token);
Action set_global(GlobalTag tag, int value);
// One use of the scissors, counted in the engine's global tag across every room that uses them;
// the fourth wears them out.
Action use_scissors();
// The first list while the condition holds, else the second.
Action choose(Cond cond, Actions then, Actions otherwise = {});
Action notify_map_changed();
Action refresh_screen();
Action clear_items();
// Random click talks: both tags back to 0 (each visit starts afresh).
Action reset_talks(const RandomTalk& talks);
// Says a talk of prefix1..prefixN not said this visit, or the finish talk after k of them, or when
// every talk is marked said whatever the count says.
Action random_say(const RandomTalk& talks, const std::string& prefix, const std::string& finish);

// ---- Conditions ---------------------------------------------------------------------------------

Cond test(std::function<bool(Step&)> test, std::vector<Name> uses = {});
Cond tag_is(const TagRecord& tag, int value);
Cond tag_at_least(const TagRecord& tag, int value);
Cond global_is(GlobalTag tag, int value);
Cond global_at_least(GlobalTag tag, int value);
Cond zone_is(const ZoneRecord& zone, int state);
Cond done(TriggerRecord& trigger);
// The knapsack holds the whole thing (Profile::has_thing: no record needed for a thing it lacks).
Cond has(const std::string& thing);
Cond holding(const std::string& thing);
Cond room_opened(int room);
Cond room_status_is(int room, int status);
// A tag of another script's block, read by its key ("quest.5.potion"), is below the value.
Cond key_below(const std::string& key, int value);
// The pieces of a thing are still wanted: the whole thing is not held and the tag that the step
// taking it sets (a tag of any block, by its key) has not reached its value. A pickup nobody needs
// any more points nowhere.
Cond still_wanted(const std::string& thing, const std::string& used_key, int used_value = 1);
Cond no(Cond cond);

} // namespace tev::script
