#include "tests/game/walk/plan.h"

#include <algorithm>
#include <list>
#include <memory>

#include "engine/ui/button.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/quest/quest.h"
#include "game/screens/locationframe.h"
#include "game/screens/mapframe.h"

namespace tev::walk {

namespace {

std::string value_of(const std::string& key)
{
    Profile* p = Profile::current();
    if (!p)
        return "no profile";
    const auto it = p->m_tags.find(key);
    return key + "=" + (it == p->m_tags.end() ? std::string("absent") : std::to_string(it->second));
}

std::string where(const Walker& w)
{
    if (const LocationFrame* loc = w.location())
        return "in room " + std::to_string(loc->room());
    return w.map() ? "on the map" : "elsewhere";
}

std::string tasks_text()
{
    Profile* p = Profile::current();
    std::string out = "tasks:";
    if (p)
        for (StrCache t : p->m_tasks)
            out += " " + t.str();
    return out;
}

std::string things_text()
{
    Profile* p = Profile::current();
    std::string out = "things:";
    if (p)
        for (const auto& slot : p->m_slots)
            if (!slot.first.str().empty())
                out += " " + slot.first.str() + "x" + std::to_string(slot.second);
    return out;
}

} // namespace

int tag(const std::string& key)
{
    Profile* p = Profile::current();
    if (!p)
        return -1;
    const auto it = p->m_tags.find(key);
    return it == p->m_tags.end() ? 0 : it->second;
}

bool has_task(const std::string& task)
{
    Profile* p = Profile::current();
    return p && std::find(p->m_tasks.begin(), p->m_tasks.end(), StrCache(task)) != p->m_tasks.end();
}

bool has_thing(const std::string& thing)
{
    Profile* p = Profile::current();
    return p && std::any_of(p->m_slots.begin(), p->m_slots.end(), [&](const auto& slot) {
               return slot.first == StrCache(thing) && slot.second > 0;
           });
}

int pieces(const std::string& thing)
{
    Profile* p = Profile::current();
    if (!p)
        return 0;
    for (const auto& slot : p->m_slots)
        if (slot.first == StrCache(thing))
            return slot.second;
    return 0;
}

bool opened(int room)
{
    Profile* p = Profile::current();
    return p && p->m_rooms.count(room) && p->m_rooms.at(room);
}

bool in_room(const Walker& w, int room)
{
    const LocationFrame* loc = w.location();
    return loc && loc->room() == room;
}

Step expect(const std::string& what, std::function<bool(Walker&)> done)
{
    return Step{what, nullptr, std::move(done), [](Walker& w) { return where(w) + "; " + tasks_text(); }};
}

Step map_click(int room, std::function<bool(Walker&)> done)
{
    return Step{"click room " + std::to_string(room) + " on the map",
                [room](Walker& w) {
                    const auto p = w.room_point(room);
                    if (p)
                        w.click(*p);
                    return bool(p);
                },
                std::move(done),
                [room](Walker& w) {
                    const auto p = w.room_point(room);
                    std::list<int> route;
                    std::string way;
                    if (Profile* profile = Profile::current())
                        if (GameData::quest().find_route(profile->m_current_room, room, route))
                            for (int r : route)
                                way += " " + std::to_string(r);
                    return where(w) + "; route" + (way.empty() ? std::string(" none") : way) + "; room " +
                        std::to_string(room) + " status " + std::to_string(GameData::quest().room_status(room)) +
                        " usable " + std::to_string(GameData::quest().location_usable(room, -1, false)) + " hover " +
                        std::to_string(w.map() ? w.map()->hover_room() : -2) + " at " +
                        (p ? std::to_string(int(p->x)) + "," + std::to_string(int(p->y)) : std::string("none")) + "; " +
                        tasks_text() + "; " + things_text();
                }};
}

Step play_room_mission(int room)
{
    Step s = map_click(room, [room](Walker& w) { return w.won(room); });
    s.what = "play room " + std::to_string(room) + "'s own mission from the map";
    return s;
}

Step enter_room(int room)
{
    Step s = map_click(room, [room](Walker& w) { return in_room(w, room); });
    s.what = "walk into room " + std::to_string(room);
    // A won mission of the room's own walks there by itself.
    s.act = [room, click = s.act](Walker& w) { return in_room(w, room) || click(w); };
    return s;
}

Step leave_to_map()
{
    return Step{"leave the location for the map",
                [](Walker& w) {
                    // A mission of a room without a scene leaves the player on the map.
                    if (w.map())
                        return true;
                    LocationFrame* loc = w.location();
                    if (!loc)
                        return false;
                    Vector2<int> p(loc->close_button().size().x / 2, loc->close_button().size().y / 2);
                    loc->close_button().to_screen(p);
                    w.click(Vector2<float>(float(p.x), float(p.y)));
                    return true;
                },
                [](Walker& w) { return w.map() != nullptr; }, [](Walker& w) { return where(w); }};
}

Step click_zone(const std::string& zone, std::function<bool(Walker&)> done)
{
    return Step{"click the zone \"" + zone + "\"",
                [zone](Walker& w) {
                    const auto p = w.zone_point(zone);
                    if (p)
                        w.click(*p);
                    return bool(p);
                },
                std::move(done),
                [](Walker& w) { return where(w) + "; " + tasks_text() + "; " + things_text() + "; held " + w.held; }};
}

Step take_piece(const std::string& zone, const std::string& thing)
{
    auto before = std::make_shared<int>(0);
    Step s = click_zone(zone, [thing, before](Walker&) { return pieces(thing) == *before + 1; });
    s.what = "take a piece of \"" + thing + "\" from the zone \"" + zone + "\"";
    s.act = [before, thing, click = s.act](Walker& w) {
        *before = pieces(thing);
        return click(w);
    };
    return s;
}

Step take_thing(const std::string& thing)
{
    return Step{"take \"" + thing + "\" from the knapsack",
                [thing](Walker& w) {
                    const auto p = w.thing_point(StrCache(thing));
                    if (p)
                        w.click(*p);
                    return bool(p);
                },
                [thing](Walker& w) { return w.held == thing; },
                [](Walker& w) { return things_text() + "; held " + w.held; }};
}

std::vector<Step> use_thing(const std::string& thing, const std::string& zone, std::function<bool(Walker&)> done)
{
    Step use = click_zone(zone, std::move(done));
    use.what = "use \"" + thing + "\" on the zone \"" + zone + "\"";
    return {take_thing(thing), use};
}

Milestone tag_is(const std::string& key, int value)
{
    return Milestone{key + " is " + std::to_string(value), [key, value](Walker&) { return tag(key) == value; },
                     [key](Walker&) { return value_of(key); }};
}

Milestone task_listed(const std::string& task, bool listed)
{
    return Milestone{"task " + task + (listed ? " listed" : " not listed"),
                     [task, listed](Walker&) { return has_task(task) == listed; },
                     [](Walker&) { return tasks_text(); }};
}

Milestone thing_held(const std::string& thing, bool held)
{
    return Milestone{"thing " + thing + (held ? " in the knapsack" : " not in the knapsack"),
                     [thing, held](Walker&) { return has_thing(thing) == held; },
                     [](Walker&) { return things_text(); }};
}

Milestone room_opened(int room)
{
    return Milestone{"room " + std::to_string(room) + " opened", [room](Walker&) { return opened(room); },
                     [](Walker&) { return std::string(); }};
}

Milestone mission_won(int mission)
{
    return Milestone{"mission " + std::to_string(mission) + " won", [mission](Walker& w) { return w.won(mission); },
                     [](Walker&) { return std::string(); }};
}

namespace {

// The first showing of the map, then location 7, the castle: its own mission gives the pick, the
// pick breaks the ice on the stairs in mission 700, and the path leads up to location 2.
Chapter castle()
{
    Chapter c{"the castle", {}, {}};
    c.steps.push_back(expect("the first showing of the map sends the player to the castle",
                             [](Walker& w) { return w.map() && has_task("goto_castle"); }));
    c.steps.push_back(play_room_mission(7));
    c.steps.push_back(expect("the prize of mission 7 gave the pick", [](Walker&) { return has_thing("pick"); }));
    c.steps.push_back(enter_room(7));
    c.steps.push_back(expect("the first visit sets the task to find the path",
                             [](Walker&) { return has_task("find_path_to_2") && !has_task("goto_castle"); }));
    c.steps.push_back(click_zone("ice", [](Walker&) { return has_task("ice"); }));
    for (Step& s : use_thing("pick", "ice", [](Walker& w) { return w.won(700) && tag("quest.7.ice_t") == 1; }))
        c.steps.push_back(std::move(s));
    c.steps.push_back(click_zone("pass2", [](Walker& w) { return in_room(w, 2); }));
    c.milestones = {tag_is("quest.way2to7", 1),
                    task_listed("ice", false),
                    task_listed("find_path_to_2", false),
                    room_opened(7),
                    room_opened(2),
                    mission_won(7),
                    mission_won(700)};
    return c;
}

// Location 2 under the gloom: the arrival sets the task, the wood of its six sticks is taken, and
// the morok, clicked without the staff, sends the player to the shaman.
Chapter location2()
{
    Chapter c{"location 2", {}, {}};
    c.steps.push_back(expect("the arrival replaces the task to go to 2 by the gloom",
                             [](Walker& w) { return in_room(w, 2) && has_task("gloom") && !has_task("go_to_2"); }));
    for (int i = 1; i <= 6; ++i)
        c.steps.push_back(take_piece("stick" + std::to_string(i), "wood"));
    c.steps.push_back(click_zone("morok_zone", [](Walker& w) {
        return w.talked("loc2_click_morok") && has_task("goto_shaman") && !has_task("gloom");
    }));
    c.milestones = {tag_is("quest.way8to_shaman", 1), task_listed("goto_shaman"), task_listed("gloom", false),
                    room_opened(2)};
    return c;
}

// The shaman's place: the first showing gives task 1, the eight masks.
Chapter shaman_first_task()
{
    Chapter c{"the shaman's first task", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(expect("the map tells of the way to the shaman", [](Walker& w) { return w.heard("map3"); }));
    c.steps.push_back(enter_room(90));
    c.steps.push_back(expect("the first showing gives the task of the masks", [](Walker& w) {
        return w.talked("sham_task1_given") && has_task("sham_task1") && !has_task("goto_shaman");
    }));
    c.steps.push_back(click_zone("shaman", [](Walker& w) { return w.talked("sham_first_click_shaman"); }));
    c.steps.push_back(click_zone("shaman", [](Walker& w) { return w.talked("sham_click_shaman1"); }));
    c.milestones = {tag_is("quest.90.task1", 1), task_listed("sham_task1"), task_listed("goto_shaman", false)};
    return c;
}

// The eight masks of the shaman's place, given to him: the staff, and task 2.
Chapter masks()
{
    Chapter c{"the masks for the staff", {}, {}};
    for (int i = 1; i <= 8; ++i)
        c.steps.push_back(take_piece("mask" + std::to_string(i), "masks"));
    for (Step& s : use_thing("masks", "shaman", [](Walker& w) {
             return w.talked("sham_task1_complete1") && w.talked("sham_task2_given") && has_thing("staff");
         }))
        c.steps.push_back(std::move(s));
    c.milestones = {tag_is("quest.90.task1", 2),  tag_is("quest.90.task2", 1), tag_is("quest.global_snow", 1),
                    task_listed("destroy_gloom"), task_listed("sham_task2"),   task_listed("sham_task1", false),
                    thing_held("masks", false),   thing_held("staff")};
    return c;
}

// Back in location 2 the staff drives the gloom away in mission 201, which opens the way to 5.
Chapter gloom()
{
    Chapter c{"the gloom of location 2", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(2));
    for (Step& s : use_thing("staff", "morok_zone", [](Walker& w) { return w.won(201) && tag("quest.2.morok") == 1; }))
        c.steps.push_back(std::move(s));
    c.milestones = {tag_is("quest.way2to5", 1), task_listed("destroy_gloom", false), mission_won(201)};
    return c;
}

// Location 5 through the opened way: its first stone pile hides the deer's cranium, which the shaman
// takes for task 2 and gives his map for, with the way between 3 and 8.
Chapter deer_cranium()
{
    Chapter c{"the deer's cranium", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(expect("the map tells of the way from 2 to 5", [](Walker& w) { return w.heard("map6"); }));
    c.steps.push_back(enter_room(5));
    c.steps.push_back(expect("the first visit of 5 is told", [](Walker& w) { return w.talked("loc5_enter"); }));
    c.steps.push_back(click_zone("stone_pile1_big", [](Walker& w) {
        return w.won(500) && has_thing("deercranium") && tag("quest.5.stonepile1") == 1;
    }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(90));
    for (Step& s : use_thing("deercranium", "shaman", [](Walker& w) {
             return w.talked("sham_task2_complete") && w.talked("sham_task3_given") && has_thing("map");
         }))
        c.steps.push_back(std::move(s));
    c.milestones = {tag_is("quest.90.task2", 2),
                    tag_is("quest.90.task3", 1),
                    tag_is("quest.way3to8", 1),
                    task_listed("sham_task3"),
                    task_listed("sham_task2", false),
                    thing_held("deercranium", false),
                    mission_won(500),
                    room_opened(5)};
    return c;
}

// Location 3 through the way from 8: its own mission, its loose wood, and the morok driven away
// with the staff in mission 300.
Chapter location3()
{
    Chapter c{"location 3 and its morok", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(play_room_mission(3));
    c.steps.push_back(enter_room(3));
    for (const char* stick : {"stick1", "stick2", "stick5"})
        c.steps.push_back(take_piece(stick, "wood"));
    for (Step& s : use_thing("staff", "morok_zone", [](Walker& w) { return w.won(300) && tag("quest.3.morok") == 1; }))
        c.steps.push_back(std::move(s));
    c.steps.push_back(click_zone("king", [](Walker& w) { return w.talked("loc3_click_king"); }));
    c.milestones = {room_opened(3), mission_won(3), mission_won(300), tag_is("quest.3.morok", 1)};
    return c;
}

// Location 4: its own mission, its four sticks, and the frozen climber freed in mission 400 for the
// matches; the map talks of it and takes the map back.
Chapter location4()
{
    Chapter c{"location 4 and the climber", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(play_room_mission(4));
    c.steps.push_back(enter_room(4));
    c.steps.push_back(expect("the first visit of 4 is told", [](Walker& w) { return w.heard("loc4_enter"); }));
    for (int i = 1; i <= 4; ++i)
        c.steps.push_back(take_piece("stick" + std::to_string(i), "wood"));
    c.steps.push_back(click_zone("man_frozed", [](Walker& w) { return w.won(400) && has_thing("matches"); }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(expect("the map takes the map back once room 4 is opened",
                             [](Walker& w) { return w.heard("map4") && !has_thing("map"); }));
    c.milestones = {room_opened(4), mission_won(4), mission_won(400), tag_is("quest.4.man", 1), thing_held("matches")};
    return c;
}

// The fire of location 5 from the wood and the matches, the stone head moved aside, the way to
// location 6, whose own mission gives the crystal flower and ends the snowstorm; the second stone
// pile of 5; the flower for the shaman's third task, which gives the tambourine.
Chapter crystal_flower()
{
    Chapter c{"the fire and the crystal flower", {}, {}};
    c.steps.push_back(enter_room(5));
    for (Step& s : use_thing("wood", "fire1", [](Walker&) { return tag("quest.5.branches_t") == 1; }))
        c.steps.push_back(std::move(s));
    for (Step& s : use_thing("matches", "branches", [](Walker& w) {
             return tag("quest.5.fire") == 1 && w.talked("loc5_fire") && !has_thing("matches");
         }))
        c.steps.push_back(std::move(s));
    c.steps.push_back(click_zone("idol", [](Walker&) { return tag("quest.way5to6") == 1; }));
    c.steps.push_back(
        click_zone("stonepile2_big", [](Walker& w) { return w.won(501) && tag("quest.5.stonepile2") == 1; }));
    c.steps.push_back(click_zone("pass6", [](Walker& w) { return w.won(6) && has_thing("crystalflower"); }));
    c.steps.push_back(expect("the win of mission 6 ends the snowstorm",
                             [](Walker& w) { return w.heard("loc6_enter") && tag("quest.global_snow") == 0; }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(90));
    for (Step& s : use_thing("crystalflower", "shaman",
                             [](Walker& w) { return w.talked("sham_task4_given") && has_thing("tambourine"); }))
        c.steps.push_back(std::move(s));
    c.milestones = {tag_is("quest.way5to6", 1),
                    tag_is("quest.90.task3", 2),
                    tag_is("quest.90.task4", 1),
                    task_listed("sham_task4"),
                    mission_won(6),
                    mission_won(501),
                    room_opened(6),
                    thing_held("crystalflower", false)};
    return c;
}

// Location 1 below the castle: its wood, the snow heap of mission 101 and the bag in its zoom with
// the breakfast and the photo; the tambourine against its mountain spirit in the fight of mission
// 100 opens the way down to the caves. The photo shown to the shaman opens the way to the store.
Chapter location1()
{
    Chapter c{"location 1 and the way to the caves", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(1));
    c.steps.push_back(take_piece("stick1", "wood"));
    c.steps.push_back(take_piece("stick2", "wood"));
    c.steps.push_back(click_zone("snowheap", [](Walker& w) { return w.won(101); }));
    c.steps.push_back(click_zone("zoom1_zone", [](Walker&) { return tag("quest.1.zoom1_active") == 1; }));
    c.steps.push_back(take_piece("breakfast", "breakfast"));
    c.steps.push_back(take_piece("photo", "photo"));
    c.steps.push_back(
        expect("the zoom closes once nothing is left in it", [](Walker&) { return tag("quest.1.zoom1_active") == 0; }));
    c.steps.push_back(click_zone("troll", [](Walker& w) { return w.talked("loc1_click_troll"); }));
    for (Step& s : use_thing("tambourine", "troll", [](Walker& w) { return w.won(100) && tag("quest.way1to10") == 1; }))
        c.steps.push_back(std::move(s));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(90));
    for (Step& s : use_thing("photo", "shaman", [](Walker& w) { return w.talked("sham_use_photo"); }))
        c.steps.push_back(std::move(s));
    c.milestones = {tag_is("quest.way1to10", 1),
                    tag_is("quest.way8to_store", 1),
                    mission_won(100),
                    mission_won(101),
                    room_opened(1),
                    thing_held("breakfast")};
    return c;
}

} // namespace

std::vector<Chapter> story_plan()
{
    return {castle(),       location2(), shaman_first_task(), masks(),         gloom(),
            deer_cranium(), location3(), location4(),         crystal_flower(), location1()};
}

std::vector<Chapter> blocked_chapters()
{
    return {};
}

} // namespace tev::walk
