#include "tests/game/walk/plan.h"

#include <algorithm>
#include <list>
#include <map>
#include <memory>

#include "engine/base/signal.h"
#include "engine/ui/button.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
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

int gold()
{
    Profile* p = Profile::current();
    return p ? p->m_gold[0] : -1;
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

std::vector<Step> combine(const std::string& thing, const std::string& other, const std::string& made)
{
    Step put{"put \"" + thing + "\" on \"" + other + "\" in the knapsack",
             [other](Walker& w) {
                 const auto p = w.thing_point(StrCache(other));
                 if (p)
                     w.click(*p);
                 return bool(p);
             },
             [thing, other, made](Walker&) { return has_thing(made) && !has_thing(thing) && !has_thing(other); },
             [](Walker& w) { return things_text() + "; held " + w.held; }};
    return {take_thing(thing), put};
}

std::vector<Step> mine_gold(int amount, int wins_at_most)
{
    std::vector<Step> steps;
    auto start = std::make_shared<long>(-1);
    const auto wins = [](Walker& w) {
        return std::count(w.missions().begin(), w.missions().end(), std::pair<int, int>(1200, 5));
    };
    // Each mission of the mine gives 110 to 300 while the story has other work; forty runs are more
    // than any purchase needs, and a mine that gives nothing stops the walk.
    for (int run = 0; run < 40; ++run) {
        auto before = std::make_shared<long>(0);
        // The gold the mine's pay brings the purse to, once it is given (it lands after its flight).
        auto paid_to = std::make_shared<int>(-1);
        // A won board is done once its pay has reached the purse: the next board is asked for only
        // with the gold it brought counted.
        const auto won_enough = [start, wins_at_most, wins](Walker& w) {
            return wins_at_most > 0 && *start >= 0 && wins(w) - *start >= wins_at_most;
        };
        Step s = click_zone("mine", [amount, before, paid_to, wins, won_enough](Walker& w) {
            if (gold() < amount && !won_enough(w) && !(wins(w) > *before && *paid_to >= 0 && gold() >= *paid_to))
                return false;
            GameData::quest().m_gold_given.disconnect_owner(paid_to.get());
            return true;
        });
        s.what = "mine gold in mission 1200 until " + std::to_string(amount) + " are held";
        s.act = [amount, before, paid_to, wins, start, won_enough, first = run == 0, click = s.act](Walker& w) {
            if (first)
                *start = wins(w);
            if (won_enough(w))
                return true;
            *before = wins(w);
            *paid_to = -1;
            GameData::quest().m_gold_given.disconnect_owner(paid_to.get());
            sign_instant(GameData::quest().m_gold_given, paid_to.get(),
                         [paid_to](int pay, SharedPtr<Sprite>) { *paid_to = gold() + pay; });
            return gold() >= amount || click(w);
        };
        s.describe = [](Walker& w) { return where(w) + "; gold " + std::to_string(gold()); };
        steps.push_back(std::move(s));
    }
    if (wins_at_most > 0)
        return steps;
    Step enough = expect("the mine gave the gold", [amount](Walker&) { return gold() >= amount; });
    enough.describe = [](Walker&) { return "gold " + std::to_string(gold()); };
    steps.push_back(std::move(enough));
    return steps;
}

namespace {

// The store's prices of what the plan buys.
int price_of(const std::string& thing)
{
    static const std::map<std::string, int> prices{
        {"dynamite", 750}, {"scissors", 1000}, {"battery", 1000},  {"pick2", 500},
        {"nippers", 1500}, {"pick3", 1200},    {"battery2", 2200}, {"frog", 1200},
        {"frog2", 2600},   {"battery3", 3000}, {"metalscissors", 3000}, {"dynamite2", 1000},
        {"dynamite3", 2500}};
    const auto it = prices.find(thing);
    return it == prices.end() ? 0 : it->second;
}

// The store's shelf and level of each thing it sells, as its bought tags name them.
const std::map<std::string, std::pair<int, int>>& shelf_levels()
{
    static const std::map<std::string, std::pair<int, int>> levels{
        {"pick2", {1, 1}},     {"pick3", {1, 2}},    {"dynamite", {3, 0}}, {"dynamite2", {3, 1}},
        {"dynamite3", {3, 2}}, {"scissors", {4, 0}}, {"nippers", {4, 1}},  {"metalscissors", {4, 2}},
        {"battery", {5, 0}},   {"battery2", {5, 1}}, {"battery3", {5, 2}}, {"frog", {6, 0}},
        {"frog2", {6, 1}},     {"frog3", {6, 2}}};
    return levels;
}

bool bought(const std::string& thing)
{
    const auto it = shelf_levels().find(thing);
    return it != shelf_levels().end() &&
        tag("__commodity" + std::to_string(it->second.first) + "_" + std::to_string(it->second.second)) > 0;
}

// The hints the quest has open in the current location, in list order.
std::vector<std::string> hints_here()
{
    std::vector<std::string> codes;
    const Profile* profile = Profile::current();
    if (!profile || !GameData::instance())
        return codes;
    Quest::HintList list;
    GameData::quest().hints(list);
    for (const auto& [room, code] : list)
        if (room == profile->m_current_room)
            codes.push_back(code);
    return codes;
}

} // namespace

Step buy(int shelf, const std::string& thing)
{
    // Bought before, as the store's hint pointed at it while the gold for another was short.
    auto earlier = std::make_shared<bool>(false);
    Step s = click_zone("powerup" + std::to_string(shelf),
                        [thing, earlier](Walker&) { return *earlier || has_thing(thing); });
    s.what = "buy \"" + thing + "\" from shelf " + std::to_string(shelf);
    s.act = [thing, earlier, click = s.act](Walker& w) {
        *earlier = bought(thing);
        if (*earlier)
            return true;
        w.note_purchase(thing, gold(), price_of(thing));
        return click(w);
    };
    s.describe = [shelf](Walker& w) {
        return where(w) + "; gold " + std::to_string(gold()) + "; " +
            value_of("quest.91.p" + std::to_string(shelf) + "_level") + "; " + things_text() + "; held " + w.held;
    };
    return s;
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

void add_to(std::vector<Step>& to, std::vector<Step> steps)
{
    for (Step& s : steps)
        to.push_back(std::move(s));
}

// ---- the story's tasks against what can still be done --------------------------------------------

// What makes a task of the story finished or beyond doing, read from the game the player plays;
// the thing, when the task uses one up, must not stay in the knapsack after it.
struct TaskRule {
    const char* task;
    std::function<bool(Walker&)> over;
    const char* thing = nullptr;
};

bool at_least(const std::string& key, int value) { return tag(key) >= value; }

const std::vector<TaskRule>& task_rules()
{
    static const std::vector<TaskRule> rules = {
        {"basket", [](Walker&) { return at_least("quest.24.stone3", 1); }},
        {"begemot_radio", [](Walker&) { return at_least("quest.27.radio", 1); }, "radio"},
        {"catacombs", [](Walker&) { return opened(10); }},
        {"chain", [](Walker&) { return at_least("quest.24.chain", 1); }},
        {"cupboard_lians", [](Walker&) { return at_least("quest.19.lians_f", 1); }},
        {"destroy_gloom", [](Walker&) { return at_least("quest.2.morok", 1); }},
        {"embroider_king", [](Walker&) { return at_least("quest.queen_task3", 2); }},
        {"find_gabriel", [](Walker&) { return at_least("quest.22.wall_f", 1); }},
        {"find_goldneedle", [](Walker& w) { return has_thing("goldneedle") || w.won(2202); }},
        {"find_path_to_2", [](Walker&) { return at_least("quest.7.ice_t", 1); }},
        {"find_portrait", [](Walker&) { return has_thing("portrait") || at_least("quest.20.picture_f", 1); }},
        {"find_weapon", [](Walker&) { return has_thing("weldingapparatus") || at_least("quest.mother", 1); }},
        {"fire", [](Walker&) { return at_least("quest.5.fire", 1); }},
        {"free_father", [](Walker&) { return at_least("quest.16.father", 1); }},
        {"free_gabriel", [](Walker&) { return at_least("quest.gabriel", 1); }},
        {"free_man", [](Walker&) { return at_least("quest.trap", 2); }},
        {"free_mother", [](Walker&) { return at_least("quest.mother", 1); }},
        {"gloom", [](Walker&) { return at_least("quest.way8to_shaman", 1); }},
        {"go_home", [](Walker& w) { return w.heard("home_final"); }},
        {"go_to_2", [](Walker&) { return at_least("quest.way8to_shaman", 1); }},
        {"goldset", [](Walker&) { return at_least("quest.92.goldset", 1); }, "goldset"},
        {"goto_castle", [](Walker&) { return has_task("find_path_to_2") || at_least("quest.7.ice_t", 1); }},
        {"goto_shaman", [](Walker&) { return at_least("quest.90.task1", 1); }},
        {"grapnel", [](Walker&) { return at_least("quest.10.rope_thrown", 1); }, "ropegrapnel"},
        {"handles", [](Walker&) { return at_least("quest.24.handles", 1); }},
        {"hiding_open", [](Walker&) { return at_least("quest.hiding", 2); }},
        {"hiding_place", [](Walker&) { return at_least("quest.hiding", 1); }, "necklace"},
        {"ice", [](Walker&) { return at_least("quest.7.ice_t", 1); }},
        {"kill_cannibals", [](Walker&) { return at_least("quest.kill_king_progress", 3); }, "sunglassball"},
        {"king_curse", [](Walker&) { return at_least("quest.way22to26", 1); }},
        {"mirror", [](Walker&) { return at_least("quest.26.task1", 2); }, "mirrordebris"},
        {"mushroom_ice", [](Walker& w) { return w.won(2700) && w.won(2701); }},
        {"open_stell_door", [](Walker&) { return at_least("quest.24.open", 1); }},
        {"patterned_key", [](Walker&) { return at_least("quest.loc21_key_set", 1); }, "patternedkey"},
        {"photo", [](Walker&) { return has_thing("ironclaws") || at_least("quest.27.claws_t", 1); }, "photo"},
        {"pipe", [](Walker&) { return at_least("quest.grandfather", 1); }, "pipe"},
        {"pulley", [](Walker&) { return at_least("quest.24.pulley", 1); }, "pulley"},
        {"radio_battery", [](Walker&) { return has_thing("radio") || at_least("quest.27.radio", 1); }},
        {"remove_tombstone", [](Walker&) { return at_least("quest.14.tombstone_f", 1); }},
        {"ring", [](Walker&) { return at_least("quest.26.task4", 2); }, "ring"},
        // Read, it gives the next errand.
        {"scroll", [](Walker&) { return has_task("hiding_place") || at_least("quest.hiding", 1); }},
        {"sewing", [](Walker&) { return at_least("quest.26.sewing_f", 1); }},
        {"sham_task1", [](Walker&) { return at_least("quest.90.task1", 2); }, "masks"},
        {"sham_task2", [](Walker&) { return at_least("quest.90.task2", 2); }, "deercranium"},
        {"sham_task3", [](Walker&) { return at_least("quest.90.task3", 2); }, "crystalflower"},
        {"sham_task4", [](Walker&) { return at_least("quest.90.task4", 2); }},
        {"sham_task6", [](Walker&) { return at_least("quest.90.task6", 2); }, "thoughts"},
        {"silk_cloth", [](Walker&) { return at_least("quest.26.silkcloth_f", 1); }, "silkcloth"},
        {"spirit_stones", [](Walker&) { return at_least("quest.stone_2_f", 1) && at_least("quest.stone_4_f", 1); },
         "sup"},
        {"store_task1", [](Walker&) { return at_least("quest.store_task1_t", 1); }, "papers"},
        {"strange_thing", [](Walker&) { return at_least("quest.26.task2", 2); }, "pendulum"},
        {"sunglassball", [](Walker&) { return at_least("quest.3.ball", 2); }, "darkglassball"},
        {"take_chain", [](Walker& w) { return w.won(1600); }},
        {"use_potion", [](Walker&) { return at_least("quest.way7to20", 1); }, "mothpotion"},
        {"weld_potion", [](Walker&) { return at_least("quest.5.potion", 1); }},
    };
    return rules;
}

// At a chapter's end every task shown can still be done, and none is done already; the thing a
// finished task used up is gone; and on the last stretch the player has a task to go by.
Milestone tasks_hold_true()
{
    auto faults = [](Walker& w) {
        std::string out;
        Profile* p = Profile::current();
        if (!p)
            return std::string("no profile");
        const std::vector<TaskRule>& rules = task_rules();
        for (StrCache shown : p->m_tasks) {
            const auto rule =
                std::find_if(rules.begin(), rules.end(), [&](const TaskRule& r) { return shown == StrCache(r.task); });
            if (rule == rules.end())
                out += " task " + shown.str() + " has no rule here;";
            else if (rule->over(w))
                out += " task " + shown.str() + " is shown but already done;";
        }
        for (const TaskRule& r : rules)
            if (r.thing && has_thing(r.thing) && r.over(w))
                out += " thing " + std::string(r.thing) + " is held after task " + r.task + " is done;";
        // Pip freed, the way home is the last errand until the final scene.
        if (p->m_tasks.empty() && at_least("quest.gabriel", 1) && !w.heard("home_final"))
            out += " no task is shown;";
        return out;
    };
    return Milestone{"the tasks shown can still be done", [faults](Walker& w) { return faults(w).empty(); },
                     [faults](Walker& w) { return faults(w) + " " + tasks_text() + "; " + things_text(); }};
}

void add(Chapter& c, std::vector<Step> steps)
{
    for (Step& s : steps)
        c.steps.push_back(std::move(s));
}

// An offer that takes a thing of the knapsack waits while that thing still has its use: the second
// pick's ice and the first frog's canal.
bool takes_a_thing_still_to_use(Walker& w, const std::string& code)
{
    if (code == "*powerup1" && tag("quest.91.p1_level") == 2)
        return !w.won(2700) || !w.won(2701);
    if (code == "*powerup6" && tag("quest.91.p6_level") == 1)
        return !w.won(2202);
    return false;
}

// In the store, what its hints point at is done first, as a player short of gold who asks for a
// hint does: an offer the gold held pays for is bought, the weapons go to the merchant. Each hint is
// a thing taken from the knapsack (when it names one) and a zone clicked.
std::vector<Step> follow_the_store_hints()
{
    std::vector<Step> steps;
    for (int run = 0; run < 8; ++run) {
        auto code = std::make_shared<std::string>();
        Step take{"take the thing the store's hint names",
                  [code](Walker& w) {
                      // The first hint that points at something: a thing and a zone, or a zone.
                      code->clear();
                      for (const std::string& c : hints_here())
                          if (c.find('*') != std::string::npos && !takes_a_thing_still_to_use(w, c)) {
                              *code = c;
                              break;
                          }
                      if (code->empty() || (*code)[0] != '!')
                          return true;
                      const auto p = w.thing_point(StrCache(code->substr(1, code->find(' ') - 1)));
                      if (p)
                          w.click(*p);
                      return bool(p);
                  },
                  [code](Walker& w) {
                      return code->empty() || (*code)[0] != '!' || w.held == code->substr(1, code->find(' ') - 1);
                  },
                  [code](Walker& w) { return "hint " + *code + "; " + things_text() + "; held " + w.held; }};
        Step click{
            "click the zone the store's hint points at",
            [code](Walker& w) {
                if (code->empty())
                    return true;
                const std::string zone = code->substr(code->find('*') + 1);
                if (zone.rfind("powerup", 0) == 0) {
                    const std::string level = "quest.91.p" + zone.substr(7) + "_level";
                    for (const auto& [thing, at] : shelf_levels())
                        if ("powerup" + std::to_string(at.first) == zone && at.second == tag(level))
                            w.note_purchase(thing, gold(), price_of(thing));
                }
                const auto p = w.zone_point(zone);
                if (p)
                    w.click(*p);
                return bool(p);
            },
            [code](Walker&) {
                if (code->empty())
                    return true;
                const std::vector<std::string> codes = hints_here();
                return std::find(codes.begin(), codes.end(), *code) == codes.end();
            },
            [code](Walker& w) { return "hint " + *code + "; gold " + std::to_string(gold()) + "; " + where(w); }};
        steps.push_back(std::move(take));
        steps.push_back(std::move(click));
    }
    return steps;
}

// The third dynamite blows the tombstone of 14 away, the heap under it (mission 1402) holds the
// necklace, which opens the hiding place of 21; the third pick breaks into it (mission 2101), and
// the dark glass ball goes on the altar of 3, to light once every crystal is on its pylon.
std::vector<Step> to_the_dark_glass_ball()
{
    std::vector<Step> steps{leave_to_map(), enter_room(14)};
    add_to(steps, use_thing("dynamite3", "tombstone", [](Walker&) { return tag("quest.14.tombstone_f") == 1; }));
    steps.push_back(click_zone("heap", [](Walker& w) { return w.won(1402) && has_thing("necklace"); }));
    steps.push_back(click_zone("gold_coins", [](Walker&) { return true; }));
    steps.push_back(leave_to_map());
    steps.push_back(enter_room(21));
    add_to(steps, use_thing("necklace", "hiding_place", [](Walker&) { return tag("quest.hiding") == 1; }));
    add_to(steps,
           use_thing("pick3", "hiding_place2", [](Walker& w) { return w.won(2101) && has_thing("darkglassball"); }));
    steps.push_back(leave_to_map());
    steps.push_back(enter_room(3));
    add_to(steps, use_thing("darkglassball", "altar", [](Walker&) { return tag("quest.3.ball") >= 1; }));
    return steps;
}

// Steps done only when the condition does not hold as the first of them begins.
std::vector<Step> unless(std::function<bool()> cond, std::vector<Step> steps)
{
    auto skip = std::make_shared<bool>(false);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Step& s = steps[i];
        if (s.act)
            s.act = [skip, cond, first = i == 0, act = s.act](Walker& w) {
                if (first)
                    *skip = cond();
                return *skip || act(w);
            };
        s.done = [skip, done = s.done](Walker& w) { return *skip || done(w); };
    }
    return steps;
}

// Location 3's pylons take each crystal held, in the order of their numbers, as soon as it is held.
std::vector<Step> set_the_crystals_held()
{
    std::vector<Step> steps{leave_to_map(), enter_room(3)};
    for (int n = 1; n <= 4; ++n) {
        const std::string crystal = "crystal" + std::to_string(n);
        add_to(steps,
               unless([crystal] { return !has_thing(crystal); },
                      use_thing(crystal, "pylon" + std::to_string(n),
                                [n](Walker&) { return tag("quest.3.pylon" + std::to_string(n) + "_f") == n; })));
    }
    return steps;
}

// From the store to location 12's mine and back, when the gold held is short of the price: a player
// told there is no money goes where the gold is, once the store's own hints are followed. Nothing
// is done when the gold is enough.
using Meanwhile = std::function<std::vector<Step>()>;

std::vector<Step> mine_if_short(const std::string& thing, const Meanwhile& meanwhile = nullptr)
{
    const int price = price_of(thing);
    const auto enough = [price, thing] { return gold() >= price || bought(thing); };
    // The store's hints are followed; what an offer bought on a hint opens is done before the mine
    // (the meanwhile steps, each guarded by its own condition), and then the store's hints again.
    const auto at_the_store = [&meanwhile] {
        std::vector<Step> steps = follow_the_store_hints();
        if (meanwhile) {
            add_to(steps, meanwhile());
            steps.push_back(leave_to_map());
            steps.push_back(enter_room(91));
            add_to(steps, follow_the_store_hints());
        }
        return steps;
    };
    std::vector<Step> steps = unless(enough, at_the_store());
    // One won board at a time, then back to the store: its pay may have made a cheaper offer
    // affordable, which its hint then points at.
    for (int round = 0; round < 10; ++round) {
        std::vector<Step> trip{leave_to_map(), enter_room(12)};
        add_to(trip, mine_gold(price, 1));
        trip.push_back(leave_to_map());
        trip.push_back(enter_room(91));
        add_to(trip, at_the_store());
        add_to(steps, unless(enough, std::move(trip)));
    }
    Step paid = expect("the mine gave the gold", [enough](Walker&) { return enough(); });
    paid.describe = [](Walker&) { return "gold " + std::to_string(gold()); };
    steps.push_back(std::move(paid));
    return steps;
}

// From a location to the store, and from there to location 12's mine and back when the gold held
// is short of the thing's price: each purchase is mined for alone, as a player told the price does.
std::vector<Step> to_the_store_for(const std::string& thing, const Meanwhile& meanwhile = nullptr)
{
    std::vector<Step> steps{leave_to_map(), enter_room(91)};
    for (Step& s : mine_if_short(thing, meanwhile))
        steps.push_back(std::move(s));
    return steps;
}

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
    add(c, use_thing("pick", "ice", [](Walker& w) { return w.won(700) && tag("quest.7.ice_t") == 1; }));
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
    add(c, use_thing("masks", "shaman", [](Walker& w) {
            return w.talked("sham_task1_complete1") && w.talked("sham_task2_given") && has_thing("staff");
        }));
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
    add(c, use_thing("staff", "morok_zone", [](Walker& w) { return w.won(201) && tag("quest.2.morok") == 1; }));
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
    add(c, use_thing("deercranium", "shaman", [](Walker& w) {
            return w.talked("sham_task2_complete") && w.talked("sham_task3_given") && has_thing("map");
        }));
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
    add(c, use_thing("staff", "morok_zone", [](Walker& w) { return w.won(300) && tag("quest.3.morok") == 1; }));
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
    add(c, use_thing("wood", "fire1", [](Walker&) { return tag("quest.5.branches_t") == 1; }));
    add(c, use_thing("matches", "branches", [](Walker& w) {
            return tag("quest.5.fire") == 1 && w.talked("loc5_fire") && !has_thing("matches");
        }));
    c.steps.push_back(click_zone("idol", [](Walker&) { return tag("quest.way5to6") == 1; }));
    c.steps.push_back(
        click_zone("stonepile2_big", [](Walker& w) { return w.won(501) && tag("quest.5.stonepile2") == 1; }));
    c.steps.push_back(click_zone("pass6", [](Walker& w) { return w.won(6) && has_thing("crystalflower"); }));
    c.steps.push_back(expect("the win of mission 6 ends the snowstorm",
                             [](Walker& w) { return w.heard("loc6_enter") && tag("quest.global_snow") == 0; }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(90));
    add(c, use_thing("crystalflower", "shaman", [](Walker& w) {
            return w.talked("sham_task4_given") && has_thing("tambourine");
        }));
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
    add(c, use_thing("tambourine", "troll", [](Walker& w) { return w.won(100) && tag("quest.way1to10") == 1; }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(90));
    add(c, use_thing("photo", "shaman", [](Walker& w) { return w.talked("sham_use_photo"); }));
    c.milestones = {tag_is("quest.way1to10", 1),
                    tag_is("quest.way8to_store", 1),
                    mission_won(100),
                    mission_won(101),
                    room_opened(1),
                    thing_held("breakfast")};
    return c;
}

// The caves below location 1: room 10's own mission gives the rope and a first mushroom, three more
// grow in location 10; the four mushrooms bring the shaman's fourth task to its end and give the
// sup for the spirit stones.
Chapter mushrooms()
{
    Chapter c{"the mushrooms for the shaman", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(play_room_mission(10));
    c.steps.push_back(expect("the prizes of mission 10 gave the rope and a mushroom",
                             [](Walker&) { return has_thing("rope") && pieces("mushrooms") == 1; }));
    c.steps.push_back(enter_room(10));
    for (const char* m : {"mushroom1", "mushroom2", "mushroom3"})
        c.steps.push_back(take_piece(m, "mushrooms"));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(90));
    add(c, use_thing("mushrooms", "shaman", [](Walker& w) {
            return w.talked("sham_task4_complete2") && has_thing("sup") && has_task("spirit_stones");
        }));
    c.milestones = {tag_is("quest.90.task4", 2), task_listed("sham_task4", false), thing_held("mushrooms", false),
                    mission_won(10), room_opened(10)};
    return c;
}

// The sup spilt on the strange stones of locations 2 and 4 wakes their mountain spirits; the one of
// location 2 is driven away with the tambourine in mission 200 and leaves the door key. The spirit of
// location 4 waits: the tambourine is taken at the second banishment, and location 12's spirit
// needs it first.
Chapter spirit_stones()
{
    Chapter c{"the spirit stones", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(2));
    add(c, use_thing("sup", "stone", [](Walker&) { return tag("quest.2.demon") == 1 && has_thing("sup"); }));
    add(c, use_thing("tambourine", "troll", [](Walker& w) { return w.won(200) && tag("quest.2.demon") == 2; }));
    c.steps.push_back(take_piece("doorkey", "doorkey"));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(4));
    add(c, use_thing("sup", "stone", [](Walker&) { return tag("quest.4.demon") == 1 && !has_thing("sup"); }));
    c.milestones = {tag_is("quest.stone_2_f", 1),
                    tag_is("quest.stone_4_f", 1),
                    task_listed("spirit_stones", false),
                    mission_won(200),
                    thing_held("tambourine"),
                    thing_held("doorkey")};
    return c;
}

// The morok of location 10 driven away with the staff in mission 1000 (the staff stays there): the
// way on to location 11.
Chapter cave_morok()
{
    Chapter c{"the morok of the caves", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(10));
    add(c, use_thing("staff", "morok_zone", [](Walker& w) { return w.won(1000) && !has_thing("staff"); }));
    c.steps.push_back(click_zone("pass11", [](Walker& w) { return in_room(w, 11); }));
    c.milestones = {tag_is("quest.way10to11", 1), tag_is("quest.10.morok", 1), mission_won(1000), room_opened(11)};
    return c;
}

// The store through the way the photo opened: the merchant's eight papers brought to him open his
// shelves; the photo gets the iron claws; the gold won so far buys the dynamite.
Chapter store()
{
    Chapter c{"the store", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(91));
    c.steps.push_back(
        expect("the first visit gives the task of the papers", [](Walker&) { return has_task("store_task1"); }));
    for (int i = 1; i <= 8; ++i)
        c.steps.push_back(take_piece("paper" + std::to_string(i), "papers"));
    add(c, use_thing("papers", "merchant", [](Walker& w) { return w.talked("store_use_papers"); }));
    add(c, use_thing("photo", "merchant", [](Walker&) { return has_thing("ironclaws") && !has_thing("photo"); }));
    add(c, mine_if_short("dynamite"));
    c.steps.push_back(buy(3, "dynamite"));
    c.milestones = {tag_is("quest.store_task1_t", 1), task_listed("store_task1", false), thing_held("ironclaws"),
                    thing_held("dynamite"), room_opened(91)};
    return c;
}

// Location 11: its pot, the stone moved off the gold nugget, its five mushrooms and the blockage
// blown up with the dynamite, the way to 13.
Chapter location11()
{
    Chapter c{"location 11 and the blockage", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(11));
    c.steps.push_back(take_piece("pot", "pot"));
    c.steps.push_back(click_zone("stone", [](Walker&) { return tag("quest.11.stone_t") == 1; }));
    c.steps.push_back(click_zone("gold", [](Walker& w) { return w.talked("common_new_token"); }));
    for (int i = 1; i <= 5; ++i)
        c.steps.push_back(take_piece("mushroom" + std::to_string(i), "mushrooms"));
    add(c, use_thing("dynamite", "blockage", [](Walker&) { return tag("quest.way11to13") == 1; }));
    c.milestones = {tag_is("quest.11.expl", 1), thing_held("dynamite", false), thing_held("pot"), room_opened(11)};
    return c;
}

// Location 12 beside 10: its own mission and its mountain spirit, driven away with the tambourine in
// mission 1201 before the second spirit stone takes the tambourine; the mine behind the spirit pays
// for the store's offers from then on.
Chapter location12()
{
    Chapter c{"location 12 and its mountain spirit", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(play_room_mission(12));
    c.steps.push_back(enter_room(12));
    c.steps.push_back(take_piece("mushroom2", "mushrooms"));
    c.steps.push_back(take_piece("mushroom3", "mushrooms"));
    add(c, use_thing("tambourine", "troll", [](Walker& w) { return w.won(1201) && tag("quest.12.troll_f") == 1; }));
    c.steps.push_back(take_piece("mushroom1", "mushrooms"));
    // The mine's question turned down: the talk closes, no board starts and no gold comes.
    auto before = std::make_shared<std::pair<long, int>>();
    const auto mine_boards = [](Walker& w) {
        return std::count_if(w.missions().begin(), w.missions().end(),
                             [](const std::pair<int, int>& m) { return m.first == 1200; });
    };
    Step decline = click_zone("mine", [before, mine_boards](Walker& w) {
        if (!w.talked("loc12_click_mine"))
            return false;
        w.replies.erase("loc12_click_mine");
        return mine_boards(w) == before->first && gold() == before->second;
    });
    decline.what = "turn down the mine's question";
    decline.act = [before, mine_boards, click = decline.act](Walker& w) {
        *before = {mine_boards(w), gold()};
        w.replies["loc12_click_mine"] = "no";
        return click(w);
    };
    c.steps.push_back(std::move(decline));
    c.milestones = {mission_won(12), mission_won(1201), room_opened(12), thing_held("tambourine")};
    return c;
}

// The second spirit stone: the spirit of location 4 driven away in mission 401 (which takes the
// tambourine) leaves the grapnel; tied to the rope it is thrown up the broken ladder of location 10,
// the way up to 19.
Chapter grapnel()
{
    Chapter c{"the grapnel and the way up to 19", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(4));
    add(c, use_thing("tambourine", "troll", [](Walker& w) { return w.won(401) && !has_thing("tambourine"); }));
    c.steps.push_back(take_piece("grapnel", "grapnel"));
    add(c, combine("rope", "grapnel", "ropegrapnel"));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(10));
    add(c, use_thing("ropegrapnel", "broken_ladder", [](Walker&) { return tag("quest.way10to19") == 1; }));
    c.milestones = {tag_is("quest.4.demon", 2), tag_is("quest.2.demon", 2), tag_is("quest.10.rope_thrown", 1),
                    mission_won(401), thing_held("ropegrapnel", false)};
    return c;
}

// Location 13 through the blown blockage: its own mission, its mushrooms and the stone pile of
// mission 1300; room 9's own mission beside 11 gives the chest key.
Chapter location13()
{
    Chapter c{"location 13 and room 9", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(play_room_mission(13));
    c.steps.push_back(enter_room(13));
    for (int i = 1; i <= 3; ++i)
        c.steps.push_back(take_piece("mushroom" + std::to_string(i), "mushrooms"));
    c.steps.push_back(click_zone("stone_cover_zone", [](Walker& w) { return w.won(1300); }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(play_room_mission(9));
    c.steps.push_back(
        expect("the prize of mission 9 gave the chest key", [](Walker&) { return has_thing("chestkey"); }));
    c.milestones = {mission_won(13), mission_won(1300), mission_won(9), room_opened(13), room_opened(9)};
    return c;
}

// The scissors from the store (offered once room 13 is opened); room 19 up the ladder: its own
// mission gives the lock key, the scissors cut the lianas in mission 1900, the cupboard holds the
// butterfly net.
Chapter location19()
{
    Chapter c{"location 19 and the butterfly net", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(91));
    add(c, mine_if_short("scissors"));
    c.steps.push_back(buy(4, "scissors"));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(play_room_mission(19));
    c.steps.push_back(
        expect("the prize of mission 19 gave the lock key", [](Walker&) { return has_thing("lockkey"); }));
    c.steps.push_back(enter_room(19));
    c.steps.push_back(click_zone("bat", [](Walker& w) { return w.talked("loc19_click_bat"); }));
    add(c, use_thing("scissors", "liana", [](Walker& w) { return w.won(1900) && tag("quest.19.lians_f") == 1; }));
    c.steps.push_back(click_zone("cupboard", [](Walker&) { return tag("quest.19.cupboard_f") == 1; }));
    c.steps.push_back(take_piece("butterflynet", "butterflynet"));
    c.milestones = {mission_won(19), mission_won(1900), room_opened(19), thing_held("butterflynet")};
    return c;
}

// Location 16 beyond 13: its mushrooms, the father in chains fed with the breakfast, and his lock
// opened with the lock key: the way home.
Chapter father()
{
    Chapter c{"the father in chains", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(16));
    for (int i = 1; i <= 3; ++i)
        c.steps.push_back(take_piece("mushroom" + std::to_string(i), "mushrooms"));
    c.steps.push_back(click_zone("stone", [](Walker&) { return tag("quest.16.stone_pos") == 1; }));
    c.steps.push_back(take_piece("mushroom4", "mushrooms"));
    c.steps.push_back(click_zone("father_zone", [](Walker& w) { return w.talked("loc16_father_dialog0"); }));
    add(c, use_thing("breakfast", "father_zone", [](Walker& w) { return w.talked("loc16_use_breakfast_father"); }));
    add(c, use_thing("lockkey", "lock", [](Walker&) { return tag("quest.way8to_home") == 1; }));
    c.milestones = {tag_is("quest.16.father", 1), task_listed("free_father", false), thing_held("lockkey", false),
                    room_opened(16)};
    return c;
}

// The four flying moths of location 13 caught with the net (it stays in the hand until the last).
Chapter moths()
{
    Chapter c{"the moths of location 13", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(13));
    c.steps.push_back(take_thing("butterflynet"));
    for (int i = 1; i <= 4; ++i) {
        Step s = click_zone("moth" + std::to_string(i), [i](Walker&) { return tag("quest.13.moth_catch_count") == i; });
        s.what = "catch moth " + std::to_string(i) + " with the net";
        c.steps.push_back(std::move(s));
    }
    c.milestones = {thing_held("moths"), thing_held("butterflynet", false)};
    return c;
}

// Room 15 beyond 19 (its own mission: a gold set piece and the pulley) leads to the illusion of
// room 20; once 20 is opened the shaman gives his fifth task and a spice jar, home gives two more
// jars and the milk bottle, and the potion is brewed at the fire of location 5 and poured on the
// illusion: the way from 7 to 20.
Chapter moth_potion()
{
    Chapter c{"the moth potion", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(play_room_mission(15));
    c.steps.push_back(expect("the prizes of mission 15 gave the pulley", [](Walker&) { return has_thing("pulley"); }));
    c.steps.push_back(enter_room(20));
    c.steps.push_back(click_zone("illusion", [](Walker& w) { return w.talked("loc20_click_illusion"); }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(90));
    c.steps.push_back(expect("the shaman gives his fifth task",
                             [](Walker& w) { return w.talked("sham_task5_given") && has_task("weld_potion"); }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(92));
    c.steps.push_back(take_piece("spicery1", "spicery"));
    c.steps.push_back(take_piece("spicery2", "spicery"));
    c.steps.push_back(click_zone("milkbottle", [](Walker&) { return has_thing("emptybottle"); }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(5));
    add(c, use_thing("pot", "fire2", [](Walker&) { return tag("quest.5.pot") == 2; }));
    add(c, use_thing("moths", "pot2", [](Walker&) { return tag("quest.5.ingredients_count") == 1; }));
    add(c, use_thing("spicery", "pot2", [](Walker&) { return tag("quest.5.potion") == 1; }));
    add(c, use_thing("emptybottle", "pot3", [](Walker&) { return has_thing("mothpotion"); }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(20));
    add(c, use_thing("mothpotion", "illusion", [](Walker&) { return tag("quest.way7to20") == 1; }));
    c.milestones = {tag_is("quest.sham_task5", 2),
                    tag_is("quest.illusion_f", 0),
                    task_listed("use_potion", false),
                    task_listed("weld_potion", false),
                    mission_won(15),
                    room_opened(15),
                    room_opened(20),
                    room_opened(92)};
    return c;
}

// Room 20 without its illusion: the door key opens the corridor to 24, the blackface is fought in
// mission 2001, the scissors cut the liana in mission 2000, and the gold set pieces and the old
// coins are taken; room 24's own mission gives the dresser key, which opens the shelves of 19, and
// room 21's the set's last piece.
Chapter room20()
{
    Chapter c{"room 20 and the corridor to 24", {}, {}};
    add(c, use_thing("doorkey", "door", [](Walker&) { return tag("quest.way20to24") == 1; }));
    c.steps.push_back(click_zone("blackface", [](Walker& w) { return w.won(2001); }));
    add(c, use_thing("scissors", "liana", [](Walker& w) { return w.won(2000); }));
    for (const char* g : {"goldset1", "goldset2", "goldset4", "goldset5"})
        c.steps.push_back(click_zone(g, [](Walker&) { return true; }));
    c.steps.push_back(click_zone("coins", [](Walker&) { return tag("quest.20.liana_f") == 1; }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(play_room_mission(24));
    c.steps.push_back(
        expect("the prize of mission 24 gave the dresser key", [](Walker&) { return has_thing("dresserkey"); }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(19));
    add(c, use_thing("dresserkey", "dresser", [](Walker&) { return tag("quest.19.zoom1_aviable") == 1; }));
    c.steps.push_back(click_zone("zoom1_zone", [](Walker&) { return tag("quest.19.zoom1_active") == 1; }));
    c.steps.push_back(click_zone("goldset1", [](Walker&) { return true; }));
    c.steps.push_back(click_zone("plate", [](Walker& w) { return w.talked("common_new_token"); }));
    for (const char* g : {"goldset2", "goldset3", "goldset4"})
        c.steps.push_back(click_zone(g, [](Walker&) { return true; }));
    c.steps.push_back(expect("the shelves close once nothing is left on them",
                             [](Walker&) { return tag("quest.19.zoom1_active") == 0; }));
    // Room 21's own mission gives the last piece: the set is whole.
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(21));
    c.steps.push_back(
        expect("the last piece makes the gold set whole", [](Walker&) { return pieces("goldset") == 14; }));
    c.milestones = {tag_is("quest.way20to24", 1),
                    tag_is("quest.20.door_f", 1),
                    mission_won(2000),
                    mission_won(2001),
                    mission_won(24),
                    room_opened(24),
                    thing_held("goldset"),
                    task_listed("goldset")};
    return c;
}

// The gold set laid on the home's table uncovers the old radio; with the store's battery it plays,
// and the begemot of location 27, given the iron claws and the radio, lets the chests be opened:
// the patterned key and gold. The store's second pick breaks the two frozen mushrooms (missions
// 2700 and 2701) before the third pick takes it.
Chapter begemot()
{
    Chapter c{"the radio and the begemot", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(92));
    add(c, use_thing("goldset", "table", [](Walker& w) { return w.talked("home_use_goldset2"); }));
    c.steps.push_back(click_zone("radiooff", [](Walker&) { return has_thing("radiooff"); }));
    // The closets the hints point at are opened while here: the sewing waits in them.
    c.steps.push_back(click_zone("door2_zone", [](Walker&) { return tag("quest.92.zoom2_aviable") == 1; }));
    c.steps.push_back(click_zone("door3_zone", [](Walker&) { return tag("quest.92.zoom3_aviable") == 1; }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(91));
    add(c, mine_if_short("battery"));
    c.steps.push_back(buy(5, "battery"));
    add(c, mine_if_short("pick2"));
    c.steps.push_back(buy(1, "pick2"));
    add(c, combine("battery", "radiooff", "radio"));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(27));
    add(c, use_thing("ironclaws", "begemot", [](Walker&) { return tag("quest.27.claws_t") == 1; }));
    add(c, use_thing("radio", "begemot", [](Walker&) { return tag("quest.27.radio") == 1; }));
    add(c, use_thing("chestkey", "chest1_close", [](Walker&) { return tag("quest.27.chest1") == 1; }));
    c.steps.push_back(take_piece("patternedkey", "patternedkey"));
    add(c, use_thing("chestkey", "chest2_close", [](Walker&) { return tag("quest.27.chest2") == 1; }));
    c.steps.push_back(click_zone("gold", [](Walker&) { return true; }));
    add(c, use_thing("pick2", "ice", [](Walker& w) { return w.won(2700); }));
    add(c, use_thing("pick2", "ice2", [](Walker& w) { return w.won(2701); }));
    c.milestones = {tag_is("quest.92.goldset", 1),
                    thing_held("chestkey", false),
                    thing_held("patternedkey"),
                    task_listed("mushroom_ice", false),
                    mission_won(2700),
                    mission_won(2701),
                    room_opened(27)};
    return c;
}

// Location 21 with the patterned key: the blackface that comes for it is fought in mission 2100,
// the key is set in the tortoise silhouette, and the sticks are taken for the drum's handles.
Chapter location21()
{
    Chapter c{"location 21 and the patterned key", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(21));
    c.steps.push_back(click_zone("blackface", [](Walker& w) { return w.won(2100); }));
    add(c, use_thing("patternedkey", "key_place", [](Walker&) { return tag("quest.loc21_key_set") == 1; }));
    c.steps.push_back(take_piece("sticks", "sticks"));
    c.milestones = {mission_won(2100), room_opened(21), task_listed("open_stell_door"), thing_held("sticks")};
    return c;
}

// The lift of location 24: the nippers from the store free the chains of location 16 (mission
// 1600), cut into the lift's chain in mission 2400; the pulley, the chain, the sticks, and three
// big stones broken one at a time from location 12's quarry with the third pick (missions 1202 to
// 1204) fill the basket; the drum raises the lift and opens the steel door of 21.
Chapter lift()
{
    Chapter c{"the lift of location 24", {}, {}};
    // What needs no nippers is done before the store: three scraps make a length of chain, the
    // pulley and the sticks go in their places.
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(24));
    for (int i = 1; i <= 3; ++i)
        c.steps.push_back(take_piece("chain" + std::to_string(i), "chains"));
    add(c, use_thing("pulley", "pulley_place", [](Walker&) { return tag("quest.24.pulley") == 1; }));
    add(c, use_thing("sticks", "drum", [](Walker&) { return tag("quest.24.handles") == 1; }));
    // Three big stones broken from location 12's quarry, one at a time, fill the basket.
    const auto stones = [] {
        std::vector<Step> steps;
        for (int i = 0; i < 3; ++i) {
            steps.push_back(leave_to_map());
            steps.push_back(enter_room(12));
            add_to(steps,
                   use_thing("pick3", "quarry", [i](Walker& w) { return w.won(1202 + i) && has_thing("bigstone"); }));
            steps.push_back(leave_to_map());
            steps.push_back(enter_room(24));
            add_to(steps, use_thing("bigstone", "basket", [i](Walker&) {
                       return tag("quest.24.stone" + std::to_string(i + 1)) == 1 && !has_thing("bigstone");
                   }));
        }
        return steps;
    };
    // The third pick, bought on the store's hint while the gold for the nippers was short, breaks
    // the stones before the mine.
    add(c, to_the_store_for("nippers", [stones] {
            return unless([] { return !has_thing("pick3") || tag("quest.24.stone3") == 1; }, stones());
        }));
    c.steps.push_back(buy(4, "nippers"));
    // The father's old chains, which the nippers can cut now (mission 1600), are cut at once.
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(16));
    add(c, use_thing("nippers", "chains", [](Walker& w) { return w.won(1600) && has_thing("chains"); }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(24));
    add(c, combine("chains", "nippers", "chain"));
    add(c, use_thing("chain", "elevator", [](Walker&) { return tag("quest.24.chain") == 1; }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(91));
    add(c, mine_if_short("pick3"));
    c.steps.push_back(buy(1, "pick3"));
    add(c, unless([] { return tag("quest.24.stone3") == 1; }, stones()));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(24));
    c.steps.push_back(click_zone("drum", [](Walker&) { return tag("quest.loc21_door_open") == 1; }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(21));
    c.steps.push_back(expect("the open door shows the way to 22", [](Walker&) { return tag("quest.way21to22") == 1; }));
    c.milestones = {mission_won(1600),
                    mission_won(2400),
                    mission_won(1202),
                    mission_won(1203),
                    mission_won(1204),
                    tag_is("quest.24.open", 1),
                    task_listed("open_stell_door", false)};
    return c;
}

// Room 22 through the opened steel door: its own mission, then the king banishes the player back
// to the map (the curse); once 22 is opened the shaman's sixth task asks for his six thoughts and
// gives the medallion, with which the king's spell fails: the way to 26.
Chapter medallion()
{
    Chapter c{"the king's curse and the medallion", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(map_click(22, [](Walker& w) { return w.won(22) && w.map() && w.talked("loc22_enter0"); }));
    c.steps.back().what = "play room 22's own mission and be banished from its location";
    Step back = expect("the banishment leaves the map on top with the frames it had at the first showing",
                       [](Walker& w) { return w.map() && w.frame_count() == w.map_frame_count(); });
    back.describe = [](Walker& w) {
        return "frames " + std::to_string(w.frame_count()) + ", at the first map " +
            std::to_string(w.map_frame_count());
    };
    c.steps.push_back(std::move(back));
    c.steps.push_back(
        expect("the map tells of the curse", [](Walker& w) { return w.heard("map7") && has_task("king_curse"); }));
    c.steps.push_back(enter_room(90));
    c.steps.push_back(
        expect("the shaman gives his sixth task", [](Walker& w) { return w.talked("sham_task6_given"); }));
    for (int i = 1; i <= 6; ++i)
        c.steps.push_back(take_piece("thought" + std::to_string(i), "thoughts"));
    add(c, use_thing("thoughts", "shaman", [](Walker&) { return has_thing("medallion"); }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(22));
    c.steps.push_back(expect("the spell fails against the medallion",
                             [](Walker& w) { return w.talked("loc22_enter1") && tag("quest.way22to26") == 1; }));
    c.milestones = {tag_is("quest.90.task6", 2), task_listed("king_curse", false), task_listed("sham_task6", false),
                    mission_won(22), room_opened(22)};
    return c;
}

// Room 23 beyond 22: its own mission, the mother behind the grating (her second word gives the home
// key), the liana cut in mission 2300. At home the key opens the first closet: the pendulum, the
// glue, the silk cloth and the sewing. Room 26, once 23 is opened: the queen's first task, the
// mirror's twelve fragments glued and set in mission 2600.
Chapter mirror()
{
    Chapter c{"the home key and the queen's mirror", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(play_room_mission(23));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(23));
    c.steps.push_back(click_zone("mother", [](Walker& w) { return w.talked("loc23_click_mother1"); }));
    c.steps.push_back(click_zone("mother", [](Walker&) { return has_thing("homekey"); }));
    add(c, use_thing("scissors", "liana", [](Walker& w) { return w.won(2300); }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(92));
    // The second closet's sewing shows only to one who holds the home key, which the first closet's
    // lock keeps.
    c.steps.push_back(click_zone("zoom2_zone", [](Walker&) { return tag("quest.92.zoom2_active") == 1; }));
    for (int i = 1; i <= 3; ++i)
        c.steps.push_back(take_piece("sewing2_" + std::to_string(i), "sewing"));
    c.steps.push_back(click_zone("zoom2_close", [](Walker&) { return tag("quest.92.zoom2_active") == 0; }));
    add(c, use_thing("homekey", "door1_zone", [](Walker&) { return tag("quest.92.zoom1_aviable") == 1; }));
    c.steps.push_back(click_zone("zoom1_zone", [](Walker&) { return tag("quest.92.zoom1_active") == 1; }));
    for (const char* t : {"pendulumoff", "glue", "silkcloth"})
        c.steps.push_back(take_piece(t, t));
    c.steps.push_back(expect("the closet closes once nothing is left in it",
                             [](Walker&) { return tag("quest.92.zoom1_active") == 0; }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(26));
    c.steps.push_back(expect("the queen gives her first task", [](Walker& w) { return w.talked("loc26_enter"); }));
    for (int i = 1; i <= 12; ++i)
        c.steps.push_back(take_piece("fragment" + std::to_string(i), "mirrordebris"));
    add(c, use_thing("glue", "mirror_place", [](Walker&) { return tag("quest.26.glue_f") == 1; }));
    add(c, use_thing("mirrordebris", "mirror_place", [](Walker& w) { return w.won(2600); }));
    c.milestones = {tag_is("quest.26.task1", 2),
                    tag_is("quest.26.task2", 1),
                    task_listed("strange_thing"),
                    mission_won(23),
                    mission_won(2300),
                    mission_won(2600),
                    room_opened(23),
                    room_opened(26)};
    return c;
}

// The queen's second task: the pendulum from the closet runs again on the store's second battery
// (the mine pays for it), and the queen takes it.
Chapter pendulum()
{
    Chapter c{"the queen's pendulum", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(22));
    add(c, use_thing("scissors", "liana", [](Walker& w) { return w.won(2200); }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(26));
    c.steps.push_back(click_zone("star", [](Walker& w) { return w.talked("common_new_token"); }));
    // The frog, bought on a hint while the gold was short, fetches the needle before the mine.
    add(c, to_the_store_for("battery2", [] {
            std::vector<Step> canal{leave_to_map(), enter_room(22)};
            add_to(canal, use_thing("frog", "canal", [](Walker& w) { return w.won(2202) && has_thing("goldneedle"); }));
            return unless([] { return !has_thing("frog") || has_thing("goldneedle"); }, std::move(canal));
        }));
    c.steps.push_back(buy(5, "battery2"));
    add(c, combine("battery2", "pendulumoff", "pendulum"));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(26));
    add(c, use_thing("pendulum", "queen", [](Walker&) { return tag("quest.26.task2") == 2; }));
    c.milestones = {tag_is("quest.queen_task3", 1), task_listed("strange_thing", false), task_listed("embroider_king"),
                    thing_held("pendulum", false)};
    return c;
}

// The queen's third task, the king's portrait embroidered: the store's frog finds the gold needle
// in the canal of 22 (mission 2202), the portrait of room 20 may be taken now, and the silk cloth,
// the sewing and the portrait on the stand with the needle finish it in mission 2601, which opens
// the way from 13 to 14.
Chapter embroidery()
{
    Chapter c{"the queen's embroidery", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(20));
    c.steps.push_back(take_piece("portrait", "portrait"));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(26));
    add(c, use_thing("silkcloth", "embroider_stand", [](Walker&) { return tag("quest.26.silkcloth_f") == 1; }));
    add(c, use_thing("sewing", "embroider_stand_cloth", [](Walker&) { return tag("quest.26.sewing_f") == 1; }));
    add(c, use_thing("portrait", "embroider_stand_cloth", [](Walker&) { return tag("quest.26.portrait_f") == 1; }));
    add(c, to_the_store_for("frog"));
    c.steps.push_back(buy(6, "frog"));
    std::vector<Step> canal{leave_to_map(), enter_room(22)};
    add_to(canal, use_thing("frog", "canal", [](Walker& w) { return w.won(2202) && has_thing("goldneedle"); }));
    add(c, unless([] { return has_thing("goldneedle"); }, std::move(canal)));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(26));
    add(c, use_thing("goldneedle", "embroider_stand_cloth", [](Walker& w) { return w.won(2601); }));
    c.milestones = {tag_is("quest.queen_task3", 2),
                    tag_is("quest.26.task4", 1),
                    tag_is("quest.way13to14", 1),
                    task_listed("ring"),
                    task_listed("embroider_king", false),
                    mission_won(2202),
                    mission_won(2601)};
    return c;
}

// Location 14 by the way from 13: the store's second frog (which takes the first) dives in the
// lake for the grandfather's pipe (mission 1400), which brings him home, then for the ring
// (mission 1401), which the queen takes for the bunch of keys.
Chapter ring()
{
    Chapter c{"the grandfather's pipe and the ring", {}, {}};
    add(c, to_the_store_for("frog2"));
    c.steps.push_back(buy(6, "frog2"));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(14));
    c.steps.push_back(click_zone("grandfather", [](Walker& w) { return w.talked("loc14_click_grandfather1"); }));
    c.steps.push_back(click_zone("grandfather", [](Walker&) { return has_task("pipe"); }));
    add(c, use_thing("frog2", "lake", [](Walker& w) { return w.won(1400) && has_thing("pipe"); }));
    add(c, use_thing("pipe", "grandfather", [](Walker&) { return tag("quest.grandfather") == 1; }));
    add(c, use_thing("frog2", "lake", [](Walker& w) { return w.won(1401) && has_thing("ring"); }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(26));
    add(c, use_thing("ring", "queen", [](Walker&) { return has_thing("bunchkeys"); }));
    c.milestones = {tag_is("quest.grandfather", 1),
                    tag_is("quest.26.task4", 2),
                    task_listed("free_mother"),
                    thing_held("frog", false),
                    mission_won(1400),
                    mission_won(1401),
                    room_opened(14)};
    return c;
}

// The mother of room 23: the bunch of keys opens the left door, the chamber behind it is a trap
// where a man waits; the weapons gathered buy the merchant's welding apparatus, the mine pays for
// the third battery, and the apparatus cuts both gratings (missions 2301 and 2302): the mother is
// free and gives the third crystal.
Chapter mother()
{
    Chapter c{"the mother freed", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(23));
    add(c, use_thing("bunchkeys", "left_lock", [](Walker&) { return tag("quest.23.left_door_f") == 1; }));
    c.steps.push_back(
        click_zone("left_pass", [](Walker& w) { return tag("quest.trap") == 1 && w.talked("loc23_trap"); }));
    c.steps.push_back(click_zone("man", [](Walker& w) { return w.talked("loc23_click_man1"); }));
    c.steps.push_back(click_zone("man", [](Walker&) { return has_task("free_man"); }));
    // With the trap sprung the queen waits in 22, and the queen's keys open the chest of 21: both
    // before the store.
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(22));
    c.steps.push_back(click_zone("queen", [](Walker& w) { return w.won(2201) && has_thing("crystal1"); }));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(21));
    add(c, use_thing("bunchkeys", "chest", [](Walker&) { return tag("quest.21.zoom1_active") == 1; }));
    c.steps.push_back(take_piece("crystal2", "crystal2"));
    c.steps.push_back(take_piece("weapon1", "weapons"));
    c.steps.push_back(take_piece("weapon2", "weapons"));
    c.steps.push_back(click_zone("money", [](Walker&) { return true; }));
    c.steps.push_back(expect("the chest closes once nothing is left in it",
                             [](Walker&) { return tag("quest.21.zoom1_active") == 0; }));
    // The apparatus, traded on the store's hint while the gold was short, is shown in 23 and the
    // crystals held go on their pylons before the mine.
    add(c, to_the_store_for("battery3", [] {
            std::vector<Step> meanwhile =
                unless([] { return !has_thing("weldingapparatus") || tag("quest.23.tag0") == 1; },
                       {leave_to_map(), enter_room(23)});
            add_to(meanwhile, set_the_crystals_held());
            return meanwhile;
        }));
    // The weapons may have gone to the merchant already, on a hint while gold was short.
    add(c, unless([] { return has_thing("weldingapparatus"); }, use_thing("weapons", "merchant", [](Walker&) {
                      return has_thing("weldingapparatus");
                  })));
    c.steps.push_back(buy(5, "battery3"));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(23));
    add(c, use_thing("weldingapparatus", "left_grating", [](Walker& w) { return w.won(2301); }));
    add(c, use_thing("weldingapparatus", "right_grating", [](Walker& w) { return w.won(2302); }));
    c.milestones = {tag_is("quest.mother", 1),
                    tag_is("quest.trap", 2),
                    task_listed("free_man", false),
                    task_listed("free_mother", false),
                    task_listed("find_weapon", false),
                    thing_held("weldingapparatus", false),
                    thing_held("crystal3"),
                    mission_won(2301),
                    mission_won(2302)};
    return c;
}

// With the trap sprung the queen comes to room 22 and is fought for the first crystal (mission
// 2201), the liana there is cut (mission 2200); in 26 the bed moved aside shows the bulkhead's
// silver chains, cut with the store's metal scissors (mission 2603), and the fight behind the
// bulkhead (mission 2602) gives the fourth crystal.
Chapter crystals()
{
    Chapter c{"the queen's crystal and the bulkhead", {}, {}};
    add(c, set_the_crystals_held());
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(26));
    c.steps.push_back(click_zone("bed", [](Walker&) { return tag("quest.26.bed_f") == 1; }));
    // The third dynamite, bought on the store's hint while the gold was short, opens the way to the
    // dark glass ball before the mine.
    add(c, to_the_store_for("metalscissors", [] {
            return unless([] { return !has_thing("dynamite3"); }, to_the_dark_glass_ball());
        }));
    c.steps.push_back(buy(4, "metalscissors"));
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(26));
    add(c, use_thing("metalscissors", "bulkhead_chains", [](Walker& w) { return w.won(2603); }));
    c.steps.push_back(click_zone("bulkhead_closed", [](Walker&) { return tag("quest.26.bulkhead_f") == 2; }));
    c.steps.push_back(click_zone("bulkhead_open", [](Walker& w) { return w.won(2602) && has_thing("crystal4"); }));
    c.milestones = {mission_won(2200),
                    mission_won(2201),
                    mission_won(2602),
                    mission_won(2603),
                    tag_is("quest.3.pylon1_f", 1),
                    thing_held("crystal4"),
                    task_listed("kill_cannibals")};
    return c;
}

// The dark glass ball: the store's second and third dynamite (the third takes the second) blow the
// grandfather's tombstone away, the stone heap under it (mission 1402) holds the necklace and the
// scroll; the bunch of keys opens the chest of 21 (the second crystal), the necklace opens its
// hiding place, and the third pick breaks into it (mission 2101, which takes the pick). In
// location 3 the four crystals on their pylons and the ball on the altar make the sun glass ball.
Chapter sun_glass_ball()
{
    Chapter c{"the sun glass ball", {}, {}};
    add(c, set_the_crystals_held());
    add(c, to_the_store_for("dynamite2"));
    c.steps.push_back(buy(3, "dynamite2"));
    add(c, mine_if_short("dynamite3"));
    c.steps.push_back(buy(3, "dynamite3"));
    add(c, unless([] { return has_thing("darkglassball") || tag("quest.3.ball") >= 1; }, to_the_dark_glass_ball()));
    add(c, set_the_crystals_held());
    c.steps.push_back(expect("the ball lights once the last crystal is on its pylon",
                             [](Walker&) { return tag("quest.3.ball") == 2; }));
    c.steps.push_back(take_piece("sunglassball", "sunglassball"));
    c.milestones = {tag_is("quest.hiding", 3),
                    mission_won(1402),
                    mission_won(2101),
                    thing_held("pick3", false),
                    task_listed("sunglassball", false),
                    task_listed("remove_tombstone", false)};
    return c;
}

// Gabriel: the sun glass ball lights the king and the queen of 22 away (the cannibals' task),
// the switcher opens the wall to his cage and the bunch of keys opens it. The story's closing
// values all hold now, before the final scene clears them.
Chapter gabriel()
{
    Chapter c{"Gabriel freed", {}, {}};
    c.steps.push_back(leave_to_map());
    c.steps.push_back(enter_room(22));
    add(c, use_thing("sunglassball", "king", [](Walker&) {
            return tag("quest.22.light") == 1 && tag("quest.kill_king_progress") == 3;
        }));
    c.steps.push_back(click_zone("switcher", [](Walker&) { return tag("quest.22.wall_f") == 1; }));
    c.steps.push_back(click_zone("cage", [](Walker&) { return has_task("free_gabriel"); }));
    add(c, use_thing("bunchkeys", "cage", [](Walker&) { return tag("quest.gabriel") == 1; }));
    for (const char* key : {"quest.90.task1", "quest.90.task2", "quest.90.task3", "quest.90.task4", "quest.90.task6",
                            "quest.sham_task5", "quest.26.task4"})
        c.milestones.push_back(tag_is(key, 2));
    for (const char* key :
         {"quest.store_task1_t", "quest.grandfather", "quest.mother",    "quest.gabriel",      "quest.way8to_shaman",
          "quest.way1to10",      "quest.way2to5",     "quest.way2to7",   "quest.way5to6",      "quest.way3to8",
          "quest.way10to11",     "quest.way10to19",   "quest.way11to13", "quest.way8to_home",  "quest.way13to14",
          "quest.way7to20",      "quest.way20to24",   "quest.way21to22", "quest.way8to_store", "quest.way22to26"})
        c.milestones.push_back(tag_is(key, 1));
    c.milestones.push_back(task_listed("free_gabriel", false));
    c.milestones.push_back(task_listed("kill_cannibals", false));
    return c;
}

// Home, the first showing with Gabriel back says the final scene, refreshes the screen and clears
// the items: the map leaves and the game ends at the title, with no frame left over.
Chapter final_scene()
{
    Chapter c{"the final scene", {}, {}};
    c.steps.push_back(leave_to_map());
    Step home = map_click(92, [](Walker& w) { return w.talked("home_final") && w.back_at_title(); });
    home.what = "walk home for the final scene, which ends the game at the title";
    c.steps.push_back(std::move(home));
    Step stack = expect("the title is on top with the frames it had before the game",
                        [](Walker& w) { return w.back_at_title() && w.frame_count() == w.title_frame_count(); });
    stack.describe = [](Walker& w) {
        return "frames " + std::to_string(w.frame_count()) + ", at the title before " +
            std::to_string(w.title_frame_count());
    };
    c.steps.push_back(std::move(stack));
    c.milestones = {Milestone{"the game's items are cleared",
                              [](Walker&) {
                                  Profile* p = Profile::current();
                                  // Read afterwards, the story's tags come back at their defaults.
                                  return p && !p->game_started() && p->m_slots.empty() && p->m_tasks.empty() &&
                                      gold() == 0 && tag("quest.gabriel") == 0 && tag("quest.90.task1") == 0 &&
                                      tag("quest.way1to10") == 0;
                              },
                              [](Walker&) {
                                  Profile* p = Profile::current();
                                  return std::string(p && p->game_started() ? "started" : "not started") + "; " +
                                      things_text() + "; " + tasks_text() + "; gold " + std::to_string(gold()) + "; " +
                                      value_of("quest.gabriel") + " " + value_of("quest.90.task1") + " " +
                                      value_of("quest.way1to10");
                              }}};
    return c;
}

// The story's chapters in the order the story imposes.
std::vector<Chapter> chapters()
{
    return {castle(),         location2(),  shaman_first_task(),
            masks(),          gloom(),      deer_cranium(),
            location3(),      location4(),  crystal_flower(),
            location1(),      mushrooms(),  spirit_stones(),
            cave_morok(),     location12(), store(),
            location11(),     grapnel(),    location13(),
            location19(),     father(),     moths(),
            moth_potion(),    room20(),     begemot(),
            location21(),     lift(),       medallion(),
            mirror(),         pendulum(),   embroidery(),
            ring(),           mother(),     crystals(),
            sun_glass_ball(), gabriel(),    final_scene()};
}

} // namespace

std::vector<Chapter> story_plan()
{
    std::vector<Chapter> plan = chapters();
    for (Chapter& c : plan)
        c.milestones.push_back(tasks_hold_true());
    return plan;
}

std::vector<Chapter> blocked_chapters() { return {}; }

} // namespace tev::walk
