/*
 * Each function here builds a table entry, an Action or a Cond, by pairing a closure with the
 * census names of the ids it uses. Building an entry does none of its work: the quest, the profile
 * and the zones are reached when the closure is run with a Step. Ids are turned into StrCache
 * while the entry is built, and the closure keeps them by value, whereas tag, zone and trigger
 * records are kept by reference or pointer and must outlive the entry. ask and choose hold whole
 * lists of further actions, so they merge the names of those lists into their own, and the census
 * sees ids at any depth.
 */
#include "game/scripts/scriptwords.h"

#include "engine/base/crtrand.h"
#include "engine/base/exception.h"
#include "game/data/profile.h"
#include "game/data/questhost.h"

namespace tev::script {

namespace {

Action word(std::function<void(Step&)> run, std::vector<Name> names = {}) { return {std::move(run), std::move(names)}; }

} // namespace

// The local static is built on the first call rather than at program load; callers get a copy of
// it.
StrCache key_store_check()
{
    static const StrCache id("store_check");
    return id;
}

// The slot stays empty until the engine has built the tag, so a read that comes too early throws
// with the tag's number instead of dereferencing null.
QuestTag& global(Quest& quest, GlobalTag tag)
{
    if (!quest.m_global_tags[tag])
        TEV_THROW(Exception, "Global quest tag " + std::to_string(tag) + " read before the engine built it");
    return *quest.m_global_tags[tag];
}

Action code(std::function<void(Step&)> run, std::vector<Name> uses) { return word(std::move(run), std::move(uses)); }

Action say(const std::string& talk)
{
    const StrCache id(talk);
    return word([id](Step& s) { s.quest().talk(id); }, {talk_id(talk)});
}

Action ask(const std::string& talk, const std::string& reply, Actions then)
{
    const StrCache id(talk);
    const StrCache wanted(reply);
    std::vector<Name> names{talk_id(talk), talk_id(talk, reply)};
    // The nested names have to be collected before the list is moved into the closure below, which
    // leaves it with nothing to read.
    for (const Action& action : then)
        names.insert(names.end(), action.names.begin(), action.names.end());
    return word(
        [id, wanted, then = std::move(then)](Step& s) {
            // Any result other than the wanted reply ends the step here, so the follow-up actions
            // run only after that exact answer, in list order.
            if (s.quest().talk(id) != wanted)
                return;
            for (const Action& action : then)
                action.run(s);
        },
        std::move(names));
}

// The census gets the joined id while the quest gets the two parts: prefix "hello" with n 3 is
// named "hello3", but runs as talk_numbered("hello", 3).
Action say_numbered(const std::string& prefix, int n)
{
    const StrCache id(prefix);
    return word([id, n](Step& s) { s.quest().talk_numbered(id, n); }, {talk_id(prefix + std::to_string(n))});
}

// Takes effect when its step runs, so it has to stand before the talk that shows the variable.
Action talk_param(const std::string& name, const std::string& value)
{
    return word([name, value](Step& s) { s.quest().host().set_talk_param(name, value); });
}

Action sound(const std::string& id)
{
    const StrCache sound(id);
    return word([sound](Step&) { play_game_sound(sound); }, {sound_id(id)});
}

Action sound_wait(const std::string& id, int ms)
{
    const StrCache sound(id);
    return word([sound, ms](Step& s) { s.quest().play_sound_and_wait(sound, ms); }, {sound_id(id)});
}

Action wait(int ms)
{
    return word([ms](Step& s) { s.quest().wait(ms); });
}

Action set(TagRecord& tag, int value)
{
    // target() is asked on each run, not while the table is built; only the record's address is
    // fixed here.
    return word([&tag, value](Step& s) { tag.target().set(&s.quest(), value); });
}

Action increment(TagRecord& tag)
{
    return word([&tag](Step& s) { tag.target().increment(&s.quest()); });
}

Action zone_to(ZoneRecord& zone, int state)
{
    return word([&zone, state](Step&) { zone.zone.set_state(state); });
}

// The closure copies the list of pointers but not the records, so the caller's vector may go while
// the zones must stay.
Action zones_to(const std::vector<ZoneRecord*>& zones, int state)
{
    return word([zones, state](Step&) {
        for (ZoneRecord* zone : zones)
            zone->zone.set_state(state);
    });
}

Action give(const std::string& thing)
{
    const StrCache id(thing);
    return word([id](Step& s) { s.quest().give_thing(id, SharedPtr<Sprite>()); }, {thing_id(thing)});
}

Action give_from(const std::string& thing, ZoneRecord& zone)
{
    const StrCache id(thing);
    // The zone's sprite is fetched at run time, so it is the one the zone has at that moment.
    return word([id, &zone](Step& s) { s.quest().give_thing(id, zone.zone.sprite()); }, {thing_id(thing)});
}

// The thing serves as its own picture, so its id appears twice in the census names.
Action give_at(const std::string& thing, ZoneRecord& zone) { return give_at(thing, thing, zone); }

Action give_at(const std::string& thing, const std::string& picture, ZoneRecord& zone)
{
    const StrCache id(thing);
    const StrCache pic(picture);
    return word([id, pic, &zone](Step& s) { s.quest().give_thing_at(id, pic, zone.zone.position()); },
                {thing_id(thing), thing_id(picture)});
}

Action take(const std::string& thing)
{
    const StrCache id(thing);
    return word([id](Step& s) { s.quest().remove_thing(id); }, {thing_id(thing)});
}

Action select(const std::string& thing)
{
    const StrCache id(thing);
    return word([id](Step& s) { s.quest().select_thing(id); }, {thing_id(thing)});
}

Action drop()
{
    return word([](Step& s) { s.quest().drop_thing(); });
}

Action keep_held()
{
    return word([](Step& s) {
        // A step run for something other than a mouse click has no such data, and the action then
        // does nothing.
        if (auto* click = s.data<QDMouseClick>())
            click->m_keep_held = true;
    });
}

Action add_task(const std::string& task)
{
    const StrCache id(task);
    return word([id](Step& s) { s.quest().add_task(id); }, {task_id(task)});
}

Action remove_task(const std::string& task)
{
    const StrCache id(task);
    return word([id](Step& s) { s.quest().remove_task(id); }, {task_id(task)});
}

Action start_mission(int mission)
{
    return word([mission](Step& s) { s.quest().start_mission(mission); }, {mission_id(mission)});
}

Action go_to(int room)
{
    return word([room](Step& s) { s.quest().goto_location(room); });
}

Action exit_location(int room)
{
    return word([room](Step& s) { s.quest().exit_location(room); });
}

Action post_event(const std::string& event)
{
    const StrCache id(event);
    return word([id](Step& s) { s.quest().post_event(id); }, {event_id(event)});
}

Action introduce_token(const std::string& token, ZoneRecord& zone)
{
    const StrCache id(token);
    return word([id, &zone](Step& s) { s.quest().introduce_token(id, zone.zone.sprite()); }, {token_id(token)});
}

Action introduce_token(const std::string& token)
{
    const StrCache id(token);
    return word([id](Step& s) { s.quest().introduce_token(id, SharedPtr<Sprite>()); }, {token_id(token)});
}

Action give_gold(int amount, ZoneRecord& zone)
{
    return word([amount, &zone](Step& s) { s.quest().give_gold(amount, zone.zone.sprite()); });
}

Action give_gold(int amount)
{
    return word([amount](Step& s) { s.quest().give_gold(amount, SharedPtr<Sprite>()); });
}

Action give_powerup(Powerup powerup, int level)
{
    return word([powerup, level](Step& s) { s.quest().give_powerup(powerup, level, SharedPtr<Sprite>()); });
}

Action know_token(const std::string& token)
{
    const StrCache id(token);
    return word(
        [id](Step&) {
            // With no current profile there is nowhere to record the token, and the step passes
            // silently.
            if (Profile* profile = Profile::current())
                profile->m_known_tokens.insert(id);
        },
        {token_id(token)});
}

Action set_global(GlobalTag tag, int value)
{
    // The lookup belongs inside the closure: global throws while the tag is missing, and the
    // action may be built before the engine has made it.
    return word([tag, value](Step& s) { global(s.quest(), tag).set(&s.quest(), value); });
}

Action use_scissors()
{
    return word(
        [](Step& s) {
            QuestTag& count = global(s.quest(), gt_use_scissors_count);
            count.increment(&s.quest());
            // Tested after the increment and for equality, so the use that brings the count to 4
            // removes the scissors and a later count of 5 does not remove them again. Nothing here
            // sets the count back.
            if (count.value() == 4)
                s.quest().remove_thing(StrCache("scissors"));
        },
        {thing_id("scissors")});
}

Action choose(Cond cond, Actions then, Actions otherwise)
{
    // Which list will run is unknown at this point, so the condition's names and those of both
    // lists are declared.
    std::vector<Name> names = cond.names;
    for (const Actions* list : {&then, &otherwise}) {
        for (const Action& action : *list)
            names.insert(names.end(), action.names.begin(), action.names.end());
    }
    return word(
        [test = std::move(cond.test), then = std::move(then), otherwise = std::move(otherwise)](Step& s) {
            // The condition is tested once, before the first action; an action that changes what
            // it tests does not switch lists midway.
            for (const Action& action : test(s) ? then : otherwise)
                action.run(s);
        },
        std::move(names));
}

Action notify_map_changed()
{
    return word([](Step& s) { s.quest().notify_map_changed(); });
}

Action refresh_screen()
{
    return word([](Step& s) { s.quest().refresh_screen(); });
}

Action clear_items()
{
    return word([](Step& s) { s.quest().clear_items(); });
}

Action reset_talks(const RandomTalk& talks)
{
    // Taking the two pointers out means the closure does not depend on the RandomTalk passed in,
    // only on its tag records.
    TagRecord* count = talks.count;
    TagRecord* mask = talks.mask;
    return word([count, mask](Step& s) {
        count->tag.set(&s.quest(), 0);
        mask->tag.set(&s.quest(), 0);
    });
}

Action random_say(const RandomTalk& talks, const std::string& prefix, const std::string& finish)
{
    std::vector<Name> names{talk_id(finish)};
    for (int i = 1; i <= talks.n; ++i)
        names.push_back(talk_id(prefix + std::to_string(i)));
    const StrCache pre(prefix);
    const StrCache end(finish);
    return word(
        [talks, pre, end](Step& s) {
            const int mask = talks.mask->value();
            // One bit for each talk, bit r standing for talk r + 1: with n = 3 this is 7. With n =
            // 0 it is 0, the test below holds at once and the finish talk is said without a draw.
            // The shift needs n of at most 30 where int has 32 bits.
            const int all = (1 << talks.n) - 1;
            // A count and a mask that disagree (an edited profile) must not leave the draw
            // looking for a clear bit that is not there.
            if (talks.count->value() >= talks.k || (mask & all) == all) {
                // Neither tag changes on this path, so each later run says the finish talk again
                // until reset_talks clears them.
                s.quest().talk(end);
                return;
            }
            int r = 0;
            // Draws again until it meets a clear bit. With n = 3 and mask 5, talks 1 and 3 are
            // said, only r = 1 gets through, talk 2 is said and the mask becomes 7.
            do
                r = rand_below(talks.n);
            while (mask & (1 << r));
            s.quest().talk_numbered(pre, r + 1);
            talks.count->tag.increment(&s.quest());
            talks.mask->tag.set(&s.quest(), mask | (1 << r));
        },
        std::move(names));
}

// ---- Conditions ---------------------------------------------------------------------------------

Cond test(std::function<bool(Step&)> test, std::vector<Name> uses) { return {std::move(test), std::move(uses)}; }

Cond tag_is(const TagRecord& tag, int value)
{
    return {[&tag, value](Step&) { return tag.value() == value; }, {}};
}

Cond tag_at_least(const TagRecord& tag, int value)
{
    return {[&tag, value](Step&) { return tag.value() >= value; }, {}};
}

Cond global_is(GlobalTag tag, int value)
{
    return {[tag, value](Step& s) { return global(s.quest(), tag).value() == value; }, {}};
}

Cond global_at_least(GlobalTag tag, int value)
{
    return {[tag, value](Step& s) { return global(s.quest(), tag).value() >= value; }, {}};
}

Cond zone_is(const ZoneRecord& zone, int state)
{
    return {[&zone, state](Step&) { return zone.state() == state; }, {}};
}

Cond done(TriggerRecord& trigger)
{
    return {[&trigger](Step&) { return trigger.trigger().done(); }, {}};
}

Cond key_below(const std::string& key, int value)
{
    return {[key, value](Step&) {
                Profile* profile = Profile::current();
                // Without a profile the condition is false, not "below", so still_wanted is false
                // then too.
                return profile && profile->tag(key, 0) < value;
            },
            {}};
}

// Both parts are tested anew on each call. With the default used_value of 1, a tag at 0 leaves the
// thing wanted while it is not held, and a tag at 1 ends that for good unless the tag goes back.
// Only the thing's name reaches the census, as a tag key has no name there.
Cond still_wanted(const std::string& thing, const std::string& used_key, int used_value)
{
    const Cond held = has(thing);
    const Cond unused = key_below(used_key, used_value);
    return {[held, unused](Step& s) { return !held.test(s) && unused.test(s); }, held.names};
}

Cond has(const std::string& thing)
{
    const StrCache id(thing);
    return {[id](Step&) { return Quest::has_thing(id); }, {thing_id(thing)}};
}

// Compares with the held thing in the state of the current call, unlike has, which asks the quest
// engine what is owned.
Cond holding(const std::string& thing)
{
    const StrCache id(thing);
    return {[id](Step& s) { return s.call.state.m_held_thing == id; }, {thing_id(thing)}};
}

Cond room_opened(int room)
{
    return {[room](Step&) { return Quest::room_opened(room); }, {}};
}

Cond room_status_is(int room, int status)
{
    return {[room, status](Step& s) { return s.quest().room_status(room) == status; }, {}};
}

// The names pass through unchanged, because a negated condition still refers to the same ids.
Cond no(Cond cond)
{
    auto inner = std::move(cond.test);
    return {[inner](Step& s) { return !inner(s); }, std::move(cond.names)};
}

} // namespace tev::script
