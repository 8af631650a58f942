// The caves: the ways between rooms 10, 11, 13, 19 and the home, the prizes of the cave missions,
// locations 10 to 12, then 13, 16 and 27, and the knapsack's rope with grapnel.
#include <string>

#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "game/quest/quest.h"
#include "game/quest/questhost.h"
#include "game/scripts/questscripts.h"
#include "game/scripts/scriptwords.h"

namespace tev {

namespace {

using namespace script;

const char* const mushrom_hint = "{#zones.mushrom}";

Action set_global(GlobalTag tag, int value)
{
    return code([tag, value](Step& s) { s.quest().m_global_tags[tag]->set(&s.quest(), value); });
}

// The grapnel task's flag goes up once and is never lowered here.
Action raise_global(GlobalTag tag)
{
    return code([tag](Step& s) {
        QuestTag& global = *s.quest().m_global_tags[tag];
        if (global.value() == 0)
            global.set(&s.quest(), 1);
    });
}

// The pot's zone shows the thing's own description. The records are also declared with no game
// data (to list their ids), where the hint stays empty.
std::string thing_desc(const char* thing)
{
    const GameData* data = GameData::instance();
    if (!data)
        return {};
    const auto it = data->m_things.find(StrCache(thing));
    return it == data->m_things.end() ? std::string() : it->second.m_desc;
}

ZoneRecord& mushroom(Block& block, int number, int trigger, int default_state)
{
    ZoneRecord& zone =
        block.zone("mushroom" + std::to_string(number), mushrom_hint, default_state).cursor(QuestCursor::take);
    block.click(trigger, zone).then({sound("take_thing"), zone_to(zone, Zone::hidden), give_from("mushrooms", zone)});
    return zone;
}

struct Ways {
    TagRecord& way10to11;
    TagRecord& way10to19;
    TagRecord& way11to13;
    TagRecord& way8to_home;
    TagRecord& castle_back_f;
};

void location10(Script& s, const Ways& ways)
{
    Block& ten = s.location(10);
    TagRecord& morok = ten.tag("morok").location_state("morok");
    TagRecord& rope_thrown = ten.tag("rope_thrown").location_state("cat_rope");
    ZoneRecord& ladder = ten.zone("broken_ladder", "{#zones.ladder_remains}", Zone::active);
    ZoneRecord& remains = ten.zone("ledder_remains", "{#zones.ladder_remains}", Zone::active);
    ZoneRecord& pass11 = ten.zone("pass11", "{#zones.passage_forward}", Zone::shown).passage(11).no_glint();
    ten.pass(0, pass11);
    ZoneRecord& pass19 = ten.zone("pass19", "{#zones.passage_upward}", Zone::shown).passage(19);
    ten.pass(1, pass19);
    mushroom(ten, 1, 2, Zone::active);
    mushroom(ten, 2, 3, Zone::active);
    mushroom(ten, 3, 4, Zone::active);
    ZoneRecord& mushroom4 = ten.zone("mushroom4", "", Zone::shown);
    mushroom(ten, 5, 5, Zone::active);
    ZoneRecord& morok_zone =
        ten.zone("morok_zone", "{#zones.morok}", Zone::active).no_glint().cursor(QuestCursor::mission, "staff");

    ten.enter(6).then({remove_task("catacombs"), set_global(gt_way8to_store, 1)});
    ten.click(7, morok_zone).silent().then({say("loc10_click_morok")});
    ten.click(8, &ladder, &remains)
        .once()
        .silent()
        .ends_event()
        .then(
            {say("loc10_leadder_story"), zone_to(remains, Zone::shown), add_task("grapnel"), raise_global(gt_grapnel)});
    ten.click(9, ladder).silent().then({say("loc10_broken_ladder")});
    ten.use(10, ladder, "rope")
        .silent()
        .then({say("loc10_use_rope_leadder"), add_task("grapnel"), raise_global(gt_grapnel)});
    ten.use(11, ladder, "grapnel").silent().then({say("loc10_use_grapnel_leadder")});
    ten.use(12, ladder, "ropegrapnel")
        .then({take("ropegrapnel"), sound_wait("thrust_wood", 1000), remove_task("grapnel"),
               zone_to(remains, Zone::shown), zone_to(ladder, Zone::shown), zone_to(pass19, Zone::active),
               set(rope_thrown, 1), set(ways.way10to19, 1), set(ways.castle_back_f, 1)});
    ten.use(13, morok_zone, "staff")
        .mission(1000,
                 {take("staff"), set(ways.way10to11, 1), set(morok, 1), zone_to(morok_zone, Zone::shown), wait(1000),
                  sound("take_thing"), zone_to(mushroom4, Zone::hidden), give_from("mushrooms", mushroom4),
                  zone_to(pass11, Zone::active)});
}

void location11(Script& s, const Ways& ways)
{
    Block& eleven = s.location(11);
    TagRecord& stone_moved = eleven.tag("stone_t").location_state("stone");
    TagRecord& expl = eleven.tag("expl").location_state("expl");
    TagRecord& dynamite = eleven.tag("dynamite").location_state("dynamite");
    TagRecord& drip_mode = eleven.tag("drip_mode").location_state("drip_mode");
    ZoneRecord& blockage = eleven.zone("blockage", "{#zones.blockage}", Zone::active);
    ZoneRecord& gold = eleven.zone("gold", "{#zones.nugget}", Zone::shown).cursor(QuestCursor::take);
    ZoneRecord& glow = eleven.zone("gems_glow", "", Zone::shown);
    ZoneRecord& stone = eleven.zone("stone", "{#zones.stone}", Zone::active);
    ZoneRecord& pass13 = eleven.zone("pass13", "{#zones.through_blockage}", Zone::shown).passage(13).no_glint();
    eleven.pass(0, pass13);
    eleven.pieces(1, "mushroom", 5, "mushrooms", Zone::active, mushrom_hint);
    ZoneRecord& pot = eleven.zone("pot", thing_desc("pot"), Zone::active).cursor(QuestCursor::take);

    eleven.click(6, pot).then(
        {sound("take_thing"), zone_to(pot, Zone::hidden), give_from("pot", pot), set(drip_mode, 1)});
    eleven.click(7, blockage).silent().then({say("loc11_click_blockage")});
    eleven.click(8, stone).then(
        {set(stone_moved, 1), sound_wait("rock_move", 2000), zone_to(stone, Zone::shown), zone_to(gold, Zone::active)});
    eleven.click(9, gold).then(
        {zone_to(glow, Zone::hidden), sound("take_thing"), introduce_token("gold", gold), zone_to(gold, Zone::hidden)});
    // The way opens only once the explosion has been heard.
    eleven.use(10, blockage, "dynamite")
        .then({take("dynamite"), zone_to(blockage, Zone::shown), set(dynamite, 1), wait(500), say("loc11_use_dynamite"),
               wait(2000), set(dynamite, 0), set(expl, 1), sound_wait("explode", 3000), set(ways.way11to13, 1),
               zone_to(pass13, Zone::active)});
}

void location12(Script& s)
{
    // Mining never runs out, so the location stays worth a visit.
    Block& twelve = s.location(12).always_usable();
    TagRecord& stones = twelve.tag("stones");
    TagRecord& stone1 = twelve.tag("stone1").location_state("stone1");
    TagRecord& stone2 = twelve.tag("stone2").location_state("stone2");
    TagRecord& stone3 = twelve.tag("stone3").location_state("stone3");
    TagRecord& troll_f = twelve.tag("troll_f").location_state("troll_f");
    ZoneRecord& goldstone = twelve.zone("goldstone", "", Zone::hidden);
    ZoneRecord& mine = twelve.zone("mine", "{#zones.mine}", Zone::shown).cursor(QuestCursor::mission);
    ZoneRecord& mushroom1 = mushroom(twelve, 1, 0, Zone::shown);
    mushroom(twelve, 2, 1, Zone::active);
    mushroom(twelve, 3, 2, Zone::active);
    ZoneRecord& troll = twelve.zone("troll", "{#zones.troll}", Zone::active).cursor(QuestCursor::mission, "tambourine");
    ZoneRecord& quarry = twelve.zone("quarry", "{#zones.quarry}", Zone::active).cursor(QuestCursor::mission, "pick3");

    // The mine is a hint only while the store still wants gold.
    twelve.click(3, mine)
        .pending_is(test([](Step& s) { return s.quest().store_gold_shortage() > 0; }))
        .not_counted()
        .then({ask("loc12_click_mine", "yes", {post_event("loc12_mining")})});
    twelve.event(4, "loc12_mining")
        .silent()
        .mission(1200,
                 {code(
                     [&goldstone](Step& s) {
                         const int amount = s.quest().random_gold_amount();
                         s.quest().host().set_talk_param("gold_count", std::to_string(amount));
                         s.quest().talk(StrCache("loc12_mine_win"));
                         if (amount > 0)
                             s.quest().give_gold(amount, goldstone.zone.sprite());
                     },
                     {talk_id("loc12_mine_win")})});
    twelve.click(5, troll).silent().then({say("loc12_click_troll")});
    twelve.click(6, quarry).silent().then({say("loc12_click_quarry")});
    twelve.use(7, troll, "breakfast").silent().then({say("common_use_breakfask_troll")});
    twelve.use(8, troll, "tambourine")
        .then({sound_wait("play_tambourine", 2500), say("common_use_tambourine_mountain_spirit")})
        .mission(1201,
                 {zone_to(troll, Zone::shown), set(troll_f, 1), wait(2300), zone_to(mushroom1, Zone::active),
                  zone_to(mine, Zone::active)});
    twelve.mission_ended(9, 1201, gs_fail).silent().then({say("common_fight_mountain_spirit_fail")});
    twelve.use(10, {&quarry}, {"pick", "pick2"}).silent().then({say("loc12_use_quarry_ice_pick")});
    // One stone in the knapsack at a time: the refusal stands before the ice missions.
    twelve.use(11, quarry, "pick3").when(has("bigstone")).silent().then({say("loc12_cant_pickup_bigstone")});

    TagRecord* stone_tags[] = {&stone1, &stone2, &stone3};
    for (int i = 0; i < 3; ++i) {
        ZoneRecord& stone = twelve.zone("Stone" + std::to_string(i + 1), "", Zone::shown);
        Actions win;
        if (i == 2)
            win.push_back(zone_to(quarry, Zone::shown));
        for (Action& action : Actions{increment(stones), set(*stone_tags[i], 1), sound_wait("break_ice", 2000),
                                      sound("take_thing"), zone_to(stone, Zone::hidden), give_from("bigstone", stone)})
            win.push_back(std::move(action));
        twelve.use(12 + i, quarry, "pick3")
            .when(tag_is(stones, i))
            .when(no(has("bigstone")))
            .then({say("loc12_use_quarry_ice_pick3")})
            .mission(1202 + i, std::move(win));
    }
}

// Prizes and wins of the cave missions: no location of their own, so they answer from anywhere.
void take_thing(Script& s, int number, const std::string& event, Actions actions)
{
    s.event(number, event).then(std::move(actions));
}

void caves(Script& s)
{
    const Ways ways{s.way(10, 11), s.way(10, 19), s.way(11, 13).map_state("blockage_11_f"),
                    s.tag("way8to_home").way_rule(8, 92).way_rule(90, 92).way_rule(91, 92),
                    s.tag("castle_back_f").map_state("castle_back_f")};
    s.tag("father_16_f").map_state("father_16_f");

    take_thing(s, 0, "m9chestkey", {say("loc9_take_chestkeye"), sound("take_thing"), give("chestkey")});
    take_thing(s, 1, "m9mushroom", {sound("take_thing"), give("mushrooms")});
    s.mission_ended(2, 9, gs_win).then({say("loc9_enter")});
    take_thing(s, 3, "m10rope", {sound("take_thing"), give("rope"), say("loc10_take_rope")});
    take_thing(s, 4, "m10mushroom", {sound("take_thing"), give("mushrooms"), say("loc10_take_first_mushroom")});

    location10(s, ways);
    location11(s, ways);
    take_thing(s, 5, "m12mushroom1", {sound("take_thing"), give("mushrooms")});
    take_thing(s, 6, "m12mushroom2", {sound("take_thing"), give("mushrooms")});
    location12(s);
    take_thing(s, 7, "m13mushroom1", {sound("take_thing"), give("mushrooms")});
    take_thing(s, 8, "m13mushroom2", {sound("take_thing"), give("mushrooms")});

    // Their records come later; the places keep the order of the blocks.
    s.location(13);
    s.location(16);
    s.location(27);

    Block& tail = s.tail("caves_global");
    // Once, on the first map after the father is freed.
    tail.map_enter(0).once().when(tag_is(ways.way8to_home, 1)).then({say("map1")});
    tail.combine(1, "rope", "grapnel")
        .then({take("rope"), take("grapnel"), sound("tie_rope"), say("common_ropegrapnel"), give("ropegrapnel"),
               notify_map_changed()});
}

} // namespace

void quest_script_part_b(script::Script& script) { caves(script); }

} // namespace tev
