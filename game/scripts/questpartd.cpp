// The caves of locations 15, 19, 20, 21 and 24, towards the lorn castle. The ways out of this part
// of the cave, the states the map shows and the prizes of its missions are the script's own
// records; location 15 has no scene here, only its mission's prizes and the talk after its win.
// The records' order and numbers are the keys of saved games: the script-level triggers count on
// from 0 across the locations between them.
#include "game/scripts/questscripts.h"
#include "game/scripts/scriptwords.h"

namespace tev {

namespace {

using namespace script;

// A goldset piece lying in the scene, taken by a click; it flies from where it lay.
ZoneRecord& goldset(Block& block, int n, const std::string& hint, int default_state)
{
    return block.zone("goldset" + std::to_string(n), hint, default_state);
}

void take_piece(Block& block, int number, ZoneRecord& zone)
{
    block.click(number, zone).then({sound("take_thing"), zone_to(zone, Zone::hidden), give_from("goldset", zone)});
}

// Whether the shelves of location 19 still hold something (worth a hint, when asked so).
bool shelves_usable(Step& s, bool need_hint) { return s.quest().location_usable(19, 1, need_hint); }

// The dresser's shelves, a close-up over location 19 while "zoom1_active" is 1: four goldset
// pieces, the second under the plate. It closes by its button, by leaving, or by itself 1.5 s after
// a click once nothing is left on it.
void shelves(Block& room, TagRecord& zoom1_active)
{
    Block& zoom = room.sub_area(1, tag_is(zoom1_active, 1));
    auto& close = zoom.zone("zoom1_close", "{#zones.close}", Zone::active).cursor(QuestCursor::default_cursor);
    ZoneRecord* pieces[4] = {};
    for (int n = 1; n <= 4; ++n) {
        pieces[n - 1] =
            &goldset(zoom, n, "{#zones.goldset}", n == 2 ? Zone::shown : Zone::active).cursor(QuestCursor::take);
        take_piece(zoom, 13 + n, *pieces[n - 1]);
    }
    auto& plate = zoom.zone("plate", "", Zone::active).hint_of_token("plate").cursor(QuestCursor::take);
    zoom.click(18, plate).then({sound("take_thing"), introduce_token("plate", plate), zone_to(plate, Zone::hidden),
                                zone_to(*pieces[1], Zone::active)});
    zoom.leave(19).silent().then({set(zoom1_active, 0)});
    // A hint only once nothing worth a hint is left; never what makes the shelves usable.
    zoom.click(20, close)
        .pending_is(test([](Step& s) { return s.call.code != qc_location_usable && !shelves_usable(s, true); }))
        .not_counted()
        .then({set(zoom1_active, 0)});
    // Any click with nothing held, after the triggers that take things.
    zoom.click(21).silent().then(
        {choose(test([](Step& s) { return !shelves_usable(s, false); }), {wait(1500), set(zoom1_active, 0)})});
}

// Location 19: a cupboard and a drawer behind lianas, a locked dresser, a talking bat and the dark
// corridor to location 21. The main view answers the pointer only while the shelves are closed.
void location19(Script& s)
{
    Block& room = s.location(19);
    auto& cupboard_f = room.tag("cupboard_f").location_state("cupboard_f");
    auto& lians_f = room.tag("lians_f").location_state("lians_f");
    auto& zoom1_aviable = room.tag("zoom1_aviable").location_state("zoom1_aviable");
    auto& zoom1_active = room.tag("zoom1_active").location_state("zoom1_active");

    Block& main = room.sub_area(-1, no(tag_is(zoom1_active, 1)));
    auto& net = main.zone("butterflynet", "", Zone::shown).hint_of_thing("butterflynet").cursor(QuestCursor::take);
    main.click(0, net).then({sound("take_thing"), zone_to(net, Zone::hidden), give_from("butterflynet", net)});
    auto& cupboard = main.zone("cupboard", "{#zones.cupboard}", Zone::shown);
    auto& drawer = main.zone("drawer", "{#zones.drawer}", Zone::shown).no_glint();
    auto& liana = main.zone("liana", "{#zones.liana}", Zone::active).cursor(QuestCursor::mission, "scissors");
    auto& dresser = main.zone("dresser", "{#zones.dresser}", Zone::active);
    auto& bat = main.zone("bat", "{#zones.bat}", Zone::active).cursor(QuestCursor::tell).no_glint();
    auto& pass21 = main.zone("pass21", "{#zones.dark_corridor}", Zone::active).passage(21).no_glint();
    main.pass(1, pass21);
    // Open only after the dresser key, and only while the shelves still hold something.
    auto& shelves_zone =
        main.zone("zoom1_zone", "{#zones.shelves}", Zone::shown)
            .cursor(QuestCursor::zoom)
            .state_from(
                [&zoom1_aviable](Step& st) {
                    return zoom1_aviable.value() == 1 && shelves_usable(st, false) ? Zone::active : Zone::shown;
                },
                &zoom1_active);

    main.enter(2).once().silent().then({wait(500), say("loc19_enter")});
    main.click(3, liana).silent().then({say("loc19_click_lians"), add_task("cupboard_lians")});
    main.click(4, cupboard)
        .then({sound_wait("open_light2", 400), set(cupboard_f, 1), zone_to(cupboard, Zone::shown),
               zone_to(net, Zone::active)});
    main.click(5, drawer).silent().then({sound("open_fail_heavy"), say("loc19_click_drawer")});
    main.click(6, dresser).silent().then({sound("open_fail_heavy"), say("loc19_click_dresser")});
    main.click(7, shelves_zone)
        .pending_is(test([](Step& st) { return shelves_usable(st, true); }))
        .not_counted()
        .then({set(zoom1_active, 1)});
    // The bat's first words; the random talk starts with the next click.
    main.click(8, bat).once().ends_event().then({say("loc19_click_bat")});

    const RandomTalk bat_talks = main.random_talk("bat", 6, 3);
    main.enter(9).silent().then({reset_talks(bat_talks)});
    main.click(10, bat).silent().then({random_say(bat_talks, "loc19_click_bat", "loc19_click_bat_finish")});
    main.use(11, {&dresser}, {"doorkey", "lockkey", "chestkey"})
        .silent()
        .then({sound("unlock_fail"), say("common_use_wrong_key")});
    main.use(12, liana, "scissors")
        .mission(1900,
                 {use_scissors(), remove_task("cupboard_lians"), set(lians_f, 1), zone_to(liana, Zone::shown),
                  sound_wait("scissors3", 3000), zone_to(cupboard, Zone::active), zone_to(drawer, Zone::active),
                  say("loc19_win0")});
    main.use(13, dresser, "dresserkey")
        .then({zone_to(dresser, Zone::shown), sound_wait("unlock", 1500), sound_wait("open_light2", 400),
               take("dresserkey"), set(zoom1_aviable, 1), zone_to(shelves_zone, Zone::active)});

    shelves(room, zoom1_active);
}

// Location 20, a castle room seen through an illusion until the moth potion dispels it: a locked
// door to the corridor towards location 24, two portraits, five goldset pieces, old coins under a
// liana and a blackface to fight.
void location20(Script& s, TagRecord& illusion_f, TagRecord& way7to20, TagRecord& way20to24)
{
    Block& room = s.location(20);
    room.share(illusion_f)
        .location_state("illusion_f")
        .music_when(0, "sound/ambient/castle.ogg")
        .music_when(1, "sound/ambient/hallucination.ogg");
    auto& door_f = room.tag("door_f").location_state("door_f");
    auto& picture_f = room.tag("picture_f").location_state("picture_f");
    auto& liana_f = room.tag("liana_f").location_state("liana_f");
    auto& blackface_f = room.tag("blackface_f").location_state("blackface_f");

    auto& doors_open = room.zone("doors_open", "{#zones.corridor}", Zone::shown).passage(24).no_glint();
    room.pass(0, doors_open);
    auto& door = room.zone("door", "{#zones.door}", Zone::shown);
    auto& portrait = room.zone("portrait", "{#zones.portrait}", Zone::shown)
                         .cursor(QuestCursor::take, no(global_is(gt_queen_task3, 0)));
    auto& portrait_q = room.zone("portrait_q", "{#zones.portrait}", Zone::shown).no_glint();
    auto& goldset1 = goldset(room, 1, "{#zones.goldset}", Zone::shown).cursor(QuestCursor::take);
    take_piece(room, 1, goldset1);
    auto& goldset2 = goldset(room, 2, "{#zones.goldset}", Zone::shown).cursor(QuestCursor::take);
    take_piece(room, 2, goldset2);
    // Given by the liana's mission, never clicked.
    auto& goldset3 = goldset(room, 3, "", Zone::shown);
    auto& goldset4 = goldset(room, 4, "{#zones.goldset}", Zone::shown).cursor(QuestCursor::take);
    take_piece(room, 3, goldset4);
    auto& goldset5 = goldset(room, 5, "{#zones.goldset}", Zone::shown).cursor(QuestCursor::take);
    take_piece(room, 4, goldset5);
    auto& coins = room.zone("coins", "{#zones.old_coins}", Zone::shown).cursor(QuestCursor::take);
    room.click(5, coins).then({sound("take_thing"), zone_to(coins, Zone::hidden), give_gold(300, coins)});
    auto& liana = room.zone("liana", "{#zones.liana}", Zone::shown).cursor(QuestCursor::mission, "scissors");
    auto& blackface = room.zone("blackface", "{#zones.blackface}", Zone::shown).cursor(QuestCursor::mission);
    auto& illusion = room.zone("illusion", "{#zones.illusion}", Zone::active).no_glint();

    room.enter(6).once().silent().then({wait(1000), say("loc20_enter")});
    room.click(7, illusion)
        .silent()
        .then({choose(global_is(gt_sham_task5, 0), {say("loc20_click_illusion")}, {say("loc20_click_illusion2")})});
    room.click(8, door).silent().then({sound("open_fail_heavy"), say("loc20_click_door")});
    room.click(9, liana).silent().then({say("loc20_click_lians")});
    room.click(10, portrait_q).silent().then({say("loc20_click_portrait_q")});
    room.click(11, portrait).silent().when(global_is(gt_queen_task3, 0)).then({say("loc20_click_portrait")});
    room.click(12, portrait)
        .when(global_is(gt_queen_task3, 1))
        .then({sound("tear_paper"), set(picture_f, 1), sound("take_thing"), zone_to(portrait, Zone::hidden),
               give_from("portrait", portrait), remove_task("find_portrait")});
    room.click(13, blackface)
        .then({say("loc20_click_blackface")})
        .mission(2001,
                 {zone_to(blackface, Zone::shown), set(blackface_f, 1), wait(1000), zone_to(goldset1, Zone::active),
                  zone_to(portrait_q, Zone::active)});
    room.mission_ended(14, 2001, gs_fail).silent().then({say("common_fight_blackface_fail")});
    room.use(15, illusion, "mothpotion")
        .then({sound_wait("spill", 400), take("mothpotion"), remove_task("use_potion"), set(illusion_f, 0),
               zone_to(illusion, Zone::shown),
               zones_to({&door, &portrait, &goldset2, &goldset4, &goldset5, &blackface, &liana}, Zone::active),
               set_global(gt_sham_task5, 2), set(way7to20, 1)});
    room.use(16, door, "chestkey").silent().then({sound("unlock_fail"), say("common_use_wrong_key")});
    room.use(17, door, "doorkey")
        .then({sound_wait("unlock_door", 2000), take("doorkey"), set(door_f, 1), set(way20to24, 1),
               zone_to(door, Zone::shown), zone_to(doors_open, Zone::active)});
    room.use(18, liana, "scissors")
        .mission(2000,
                 {use_scissors(), zone_to(liana, Zone::shown), set(liana_f, 1), sound_wait("scissors3", 3000),
                  zone_to(coins, Zone::active), sound("take_thing"), zone_to(goldset3, Zone::hidden),
                  give_from("goldset", goldset3)});
}

// The second half of the script: locations 21 and 24, whose script-level triggers number on from
// 8, and the section "lorn_castle_global".
void location21(Script&) {}
void location24(Script&) {}
void lorn_castle_global(Script&) {}

} // namespace

void quest_script_part_d(Script& s)
{
    auto& way7to20 = s.way(7, 20);
    auto& way20to24 = s.way(20, 24);
    s.way(21, 22).map_state("secret_back_f");
    s.tag("loc21_door_open").map_state("door_21_f");
    s.tag("loc21_key_set");
    auto& illusion_f = s.tag("illusion_f", 1).map_state("illusion_f");

    // The prizes of missions 15 and 19, and the word after mission 15 is won.
    s.event(0, "m15goldset").then({sound("take_thing"), give("goldset")});
    s.event(1, "m15pulley").then({sound("take_thing"), give("pulley"), say("loc15_take_pulley")});
    s.mission_ended(2, 15, gs_win).silent().then({say("loc15_enter")});
    s.event(3, "m19pendant").then({introduce_token("pendant")});
    s.event(4, "m19lockkey").then({sound("take_thing"), give("lockkey"), say("loc19_take_lockkey")});

    location19(s);

    s.event(5, "m20goldset1").then({say("loc20_take_goldset"), sound("take_thing"), give("goldset")});
    s.event(6, "m20goldset2").then({sound("take_thing"), give("goldset")});

    location20(s, illusion_f, way7to20, way20to24);

    s.event(7, "m21goldset").then({say("loc21_take_goldset"), sound("take_thing"), give("goldset")});

    location21(s);
    location24(s);
    lorn_castle_global(s);
}

} // namespace tev
