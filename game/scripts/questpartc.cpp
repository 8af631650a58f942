// The outside area: locations 1 to 8, the ways between them and the map talks. The keys these
// records make are a saved game's: their order and numbers stay as they are.
#include "game/scripts/questscripts.h"
#include "game/scripts/scriptwords.h"

namespace tev {

namespace {

using namespace script;

const char* const snowstorm = "sound/ambient/mountain_snowstorm.ogg";

struct Head {
    TagRecord& way8to_shaman;
    TagRecord& way1to10;
    TagRecord& way2to5;
    TagRecord& way2to7;
    TagRecord& way5to6;
    TagRecord& open_stones;
    TagRecord& dispel_stones;
    TagRecord& cave_mini_back_f;
    TagRecord& caves_back_f;
    TagRecord& stone_4_f;
    TagRecord& spirit_1_f;
    TagRecord& stone_2_f;
    TagRecord& head_5_f;
};

Head head(Script& s)
{
    return Head{
        s.way("way8to_shaman", 8, 90),
        s.way(1, 10),
        s.way(2, 5),
        s.way(2, 7),
        s.way(5, 6),
        s.tag("open_spirit_stones_count"),
        s.tag("dispel_spirit_stones_count"),
        s.tag("cave_mini_back_f").map_state("cave_mini_back_f"),
        s.tag("caves_back_f").map_state("caves_back_f"),
        s.tag("stone_4_f").map_state("stone_4_f"),
        s.tag("spirit_1_f").map_state("spirit_1_f"),
        s.tag("stone_2_f").map_state("stone_2_f"),
        s.tag("head_5_f").map_state("head_5_f"),
    };
}

Cond usable_query(int location, int sub, bool need_hint)
{
    return test([=](Step& s) { return s.quest().location_usable(location, sub, need_hint); });
}

// A click on a passage zone: pending exactly while its room is not opened, done or not.
TriggerRecord& passage_click(Block& block, int number, ZoneRecord& zone)
{
    const int room = zone.passage_room();
    return block.click(number, zone).pending_is(no(room_status_is(room, rs_opened))).not_counted().then({go_to(room)});
}

Actions take_from(ZoneRecord& zone, const std::string& thing)
{
    return {sound("take_thing"), zone_to(zone, Zone::hidden), give_from(thing, zone)};
}

void location1(Script& s, const Head& h)
{
    Block& one = s.location(1);
    auto& monster = one.tag("monster").location_state("troll");
    one.global_tag(gt_global_snow).music_when(1, snowstorm).location_state("snow");
    auto& aviable = one.tag("zoom1_aviable").location_state("zoom1_aviable");
    auto& active = one.tag("zoom1_active").location_state("zoom1_active");

    Block& view = one.sub_area(-1, no(tag_is(active, 1)));
    auto& bag =
        view.zone("zoom1_zone", "{#zones.leather_bag}", Zone::shown)
            .cursor(QuestCursor::zoom)
            .state_from(
                [&aviable](Step& st) {
                    return aviable.value() == 1 && st.quest().location_usable(1, 1, false) ? Zone::active : Zone::shown;
                },
                &active);
    auto& troll = view.zone("troll", "{#zones.troll}", Zone::active).cursor(QuestCursor::mission, "tambourine");
    view.pieces(0, "stick", 2, "wood", Zone::active, "{#zones.wood}");
    auto& pass10 = view.zone("pass10", "{#zones.catacombs}", Zone::shown).passage(10);
    passage_click(view, 2, pass10);
    auto& snowheap = view.zone("snowheap", "{#zones.snowheap}", Zone::active).cursor(QuestCursor::mission);
    view.enter(3).once().silent().then({sound("demon_alert")});
    view.click(4, bag).pending_is(usable_query(1, 1, true)).not_counted().then({sound("inspect_bag"), set(active, 1)});
    view.click(5, troll).once().silent().ends_event().then({say("loc1_click_troll"), add_task("catacombs")});
    view.click(6, troll).silent().then({choose(has("tambourine"), {say("loc1_need_tambourine")},
                                               {sound("demon_alert"), say("common_click_mountain_spirit")})});
    view.click(7, snowheap)
        .then({say("loc1_click_snowheap")})
        .mission(
            101,
            {zone_to(snowheap, Zone::shown), set(aviable, 1), zone_to(bag, Zone::active), wait(800), say("loc1_bag")});
    view.use(8, troll, "breakfast").silent().then({say("common_use_breakfask_troll")});
    view.use(9, troll, "tambourine")
        .then({sound_wait("play_tambourine", 2500), say("common_use_tambourine_mountain_spirit")})
        .mission(100,
                 {zone_to(troll, Zone::shown), set(monster, 1), wait(2300), set(h.way1to10, 1), set(h.caves_back_f, 1),
                  set(h.spirit_1_f, 1), say("loc1_remove_troll"), zone_to(pass10, Zone::active), know_token("heal")});
    view.mission_ended(10, 100, gs_fail).silent().then({say("common_fight_mountain_spirit_fail")});

    Block& zoom = one.sub_area(1, tag_is(active, 1));
    auto& close = zoom.zone("zoom1_close", "{#zones.close}", Zone::active).cursor(QuestCursor::default_cursor);
    auto& breakfast = zoom.zone("breakfast", "", Zone::active).hint_of_thing("breakfast").cursor(QuestCursor::take);
    zoom.click(11, breakfast).then(take_from(breakfast, "breakfast"));
    auto& photo = zoom.zone("photo", "", Zone::active).hint_of_thing("photo").cursor(QuestCursor::take);
    Actions take_photo = take_from(photo, "photo");
    take_photo.push_back(add_task("photo"));
    take_photo.push_back(say("loc1_take_photo"));
    zoom.click(12, photo).then(std::move(take_photo));
    zoom.leave(13).silent().then({set(active, 0)});
    // Asked for the zoom itself, the question would ask itself again.
    zoom.click(14, close)
        .pending_is(test([](Step& st) {
            const auto* query = st.data<QDLocationUsable>();
            if (query && query->m_sub_room == 1)
                return false;
            return !st.quest().location_usable(1, 1, true);
        }))
        .not_counted()
        .then({set(active, 0)});
    zoom.click(15).silent().then({choose(no(test([](Step& st) { return st.quest().location_usable(1, 1, false); })),
                                         {wait(1500), set(active, 0)})});
}

void location2(Script& s, const Head& h)
{
    Block& two = s.location(2);
    auto& demon = two.tag("demon").location_state("demon");
    auto& morok = two.tag("morok").location_state("morok");
    two.global_tag(gt_global_snow).location_state("snow").music_when(1, snowstorm);

    auto& doorkey = two.zone("doorkey", "", Zone::shown).hint_of_thing("doorkey").cursor(QuestCursor::take);
    two.click(0, doorkey).then(take_from(doorkey, "doorkey"));
    auto& stone = two.zone("stone", "{#zones.strange_stone}", Zone::active);
    auto& troll = two.zone("troll", "{#zones.troll}", Zone::shown).cursor(QuestCursor::mission, "tambourine");
    two.pieces(1, "stick", 6, "wood", Zone::active, "{#zones.wood}");
    auto& gloom =
        two.zone("morok_zone", "{#zones.morok}", Zone::active).cursor(QuestCursor::mission, "staff").no_glint();

    two.enter(7).once().silent().then({remove_task("go_to_2"), add_task("gloom")});
    two.thing_given(8, "wood", 7).when(no(room_opened(3))).silent().then({say("loc2_wood_complete")});
    two.click(9, gloom).when(no(has("staff"))).silent().then({say("loc2_click_morok")});
    two.click(10, gloom)
        .once()
        .when(no(has("staff")))
        .then({remove_task("gloom"), add_task("goto_shaman"), set(h.way8to_shaman, 1)});
    two.click(11, gloom).when(has("staff")).silent().then({say("common_need_staff")});
    two.click(12, troll).silent().then({sound("demon_alert"), say("common_click_mountain_spirit")});
    two.click(13, stone).silent().then({say("loc2_click_stone")});
    two.use(14, gloom, "staff")
        .mission(201,
                 {remove_task("destroy_gloom"), set(h.way2to5, 1), set(morok, 1), zone_to(gloom, Zone::shown),
                  say("loc2_dispel_gloom"), say("common_leave_room")});
    two.use(15, stone, "sup")
        .then({sound_wait("spill", 500), increment(h.open_stones),
               choose(tag_at_least(h.open_stones, 2), {take("sup"), remove_task("spirit_stones")}),
               sound("demon_alert"), set(demon, 1), set(h.stone_2_f, 1), zone_to(stone, Zone::shown), wait(3500),
               zone_to(troll, Zone::active),
               choose(tag_is(h.open_stones, 1), {say("common_stone_mountain_spirit_met")})});
    two.use(16, troll, "tambourine")
        .then({sound_wait("play_tambourine", 2500), say("common_use_tambourine_mountain_spirit")})
        .mission(200,
                 {increment(h.dispel_stones), choose(tag_at_least(h.dispel_stones, 2), {take("tambourine")}),
                  zone_to(troll, Zone::shown), set(demon, 2), wait(2300), zone_to(doorkey, Zone::active)});
    two.mission_ended(17, 200, gs_fail).silent().then({say("common_fight_mountain_spirit_fail")});
}

void location7(Script& s, const Head& h)
{
    Block& seven = s.location(7);
    auto& ice_t = seven.tag("ice_t").location_state("ice");
    seven.global_tag(gt_global_snow).location_state("snow").music_when(1, snowstorm);

    auto& gate = seven.zone("gate", "{#zones.gates}", Zone::active).no_glint();
    auto& sign = seven.zone("sign", "{#zones.sign}", Zone::active).state_from([](Step&) {
        return Quest::room_opened(2) ? Zone::shown : Zone::active;
    });
    auto& ice = seven.zone("ice", "{#zones.frozen_stairs_up}", Zone::active).cursor(QuestCursor::mission, "pick");
    auto& pass2 = seven.zone("pass2", "{#zones.path_up}", Zone::shown).passage(2);
    passage_click(seven, 0, pass2);

    seven.enter(1).once().silent().then(
        {remove_task("goto_castle"), wait(500), say("loc7_enter"), add_task("find_path_to_2")});
    seven.click(2, gate).silent().ends_event().then({sound("gate_fail"), say("loc7_gate")});
    seven.click(3, sign).silent().then({say("loc7_sign")});
    seven.click(4, ice).silent().then({say("loc7_ice_click"), remove_task("find_path_to_2"), add_task("ice")});
    seven.use(5, ice, "pick")
        .mission(700,
                 {set(ice_t, 1), remove_task("find_path_to_2"), remove_task("ice"), wait(2200), set(h.way2to7, 1),
                  zone_to(ice, Zone::shown), zone_to(pass2, Zone::active), say("loc7_use_ice_pick2"),
                  add_task("go_to_2")});
}

// The map talks, each once, as the story opens up; and the map in the knapsack.
void outside_global(Script& s, const Head& h)
{
    Block& tail = s.tail("outside_global");
    tail.map_enter(0).once().then({wait(500), say("loc8_enter"), add_task("goto_castle")});
    tail.map_enter(1).once().when(has("map")).then({wait(500), say("map2")});
    tail.map_enter(2).once().when(tag_is(h.way8to_shaman, 1)).then({wait(500), say("map3")});
    tail.map_enter(3).once().when(room_opened(4)).then({take("map"), say("map4")});
    tail.map_enter(4).once().when(global_is(gt_way8to_store, 1)).then({wait(500), say("map5")});
    tail.map_enter(5).once().when(tag_is(h.way2to5, 1)).then({wait(500), say("map6")});
    tail.thing_click(6, "map").silent().then({say("common_click_map")});
}

Actions give_wood() { return {sound("take_thing"), give("wood")}; }

} // namespace

void quest_script_part_c(script::Script& s)
{
    const Head h = head(s);

    location1(s, h);
    Actions first_wood = give_wood();
    first_wood.push_back(say("loc2_take_first_wood"));
    s.event(0, mission_key(2, "wood").str()).then(std::move(first_wood));

    location2(s, h);
    s.event(1, mission_key(3, "wood").str()).then(give_wood());

    // Location 3's block stands here.
    s.event(2, mission_key(4, "wood1").str()).then(give_wood());
    s.event(3, mission_key(4, "wood2").str()).then(give_wood());

    // Locations 4 and 5 stand here.

    // Location 6 has no block: its mission's prize and win.
    s.event(4, mission_key(6, "crystalflower").str())
        .then({say("loc6_take_crystalflower"), sound("take_thing"), give("crystalflower")});
    s.mission_ended(5, 6, gs_win).then({say("loc6_enter"), set_global(gt_global_snow, 0)});
    s.event(6, mission_key(7, "pick").str())
        .then({sound("take_thing"), give("pick"), give_powerup(pu_hammer, 1), say("loc7_take_pick")});

    location7(s, h);
    outside_global(s, h);
}

} // namespace tev
