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

// Whether the room's close-up (its sub-area 1) still holds something (worth a hint, when asked so).
bool zoom_usable(Step& s, bool need_hint) { return s.quest().location_usable(s.room, 1, need_hint); }

// The zone that opens the close-up: active only once it was unlocked and while something is left
// in it.
ZoneRecord& zoom_zone(Block& main, const std::string& hint, TagRecord& aviable, TagRecord& active)
{
    return main.zone("zoom1_zone", hint, Zone::shown)
        .cursor(QuestCursor::zoom)
        .state_from(
            [&aviable](Step& st) {
                return aviable.value() == 1 && zoom_usable(st, false) ? Zone::active : Zone::shown;
            },
            &active);
}

// Its click is no work of its own: pending only while the close-up is worth a hint.
void zoom_opens(Block& main, int number, ZoneRecord& zone, TagRecord& active)
{
    main.click(number, zone)
        .pending_is(test([](Step& st) { return zoom_usable(st, true); }))
        .not_counted()
        .then({set(active, 1)});
}

// The three ways a close-up closes: leaving, its button, and any click with nothing held once
// nothing is left in it, 1.5 s later. They follow the triggers that take things.
void zoom_closes(Block& zoom, int first, ZoneRecord& close, TagRecord& active)
{
    zoom.leave(first).silent().then({set(active, 0)});
    // A hint only once nothing worth a hint is left; never what makes the close-up usable.
    zoom.click(first + 1, close)
        .pending_is(test([](Step& s) { return s.call.code != qc_location_usable && !zoom_usable(s, true); }))
        .not_counted()
        .then({set(active, 0)});
    zoom.click(first + 2).silent().then(
        {choose(test([](Step& s) { return !zoom_usable(s, false); }), {wait(1500), set(active, 0)})});
}

// The dresser's shelves, a close-up over location 19 while "zoom1_active" is 1: four goldset
// pieces, the second under the plate.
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
    zoom_closes(zoom, 19, close, zoom1_active);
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
    auto& cupboard = main.zone("cupboard", "{#zones.cupboard}", Zone::shown).cursor(QuestCursor::mission, "scissors");
    // Pointed under its lianas too: the scissors cut them there as on the hanging strip.
    cupboard.state_from(
        [&cupboard, &lians_f](Step&) { return lians_f.value() == 0 ? int(Zone::active) : cupboard.state(); });
    auto& drawer = main.zone("drawer", "{#zones.drawer}", Zone::shown).no_glint();
    auto& liana = main.zone("liana", "{#zones.liana}", Zone::active).cursor(QuestCursor::mission, "scissors");
    auto& dresser = main.zone("dresser", "{#zones.dresser}", Zone::active);
    auto& bat = main.zone("bat", "{#zones.bat}", Zone::active).cursor(QuestCursor::tell).no_glint();
    auto& pass21 = main.zone("pass21", "{#zones.dark_corridor}", Zone::active).passage(21).no_glint();
    main.pass(1, pass21);
    // Opened by the dresser key.
    auto& shelves_zone = zoom_zone(main, "{#zones.shelves}", zoom1_aviable, zoom1_active);

    main.enter(2).once().silent().then({wait(500), say("loc19_enter")});
    main.click(3, liana).silent().then({say("loc19_click_lians"), add_task("cupboard_lians")});
    main.click(4, cupboard)
        .when(tag_is(lians_f, 1))
        .then({sound_wait("open_light2", 400), set(cupboard_f, 1), zone_to(cupboard, Zone::shown),
               zone_to(net, Zone::active)});
    main.click(5, drawer).silent().then({sound("open_fail_heavy"), say("loc19_click_drawer")});
    main.click(6, dresser).silent().then({sound("open_fail_heavy"), say("loc19_click_dresser")});
    zoom_opens(main, 7, shelves_zone, zoom1_active);
    // The bat's first words; the random talk starts with the next click.
    main.click(8, bat).once().ends_event().then({say("loc19_click_bat")});

    const RandomTalk bat_talks = main.random_talk("bat", 6, 3);
    main.enter(9).silent().then({reset_talks(bat_talks)});
    main.click(10, bat).silent().then({random_say(bat_talks, "loc19_click_bat", "loc19_click_bat_finish")});
    main.use(11, {&dresser}, {"doorkey", "lockkey", "chestkey"})
        .silent()
        .then({sound("unlock_fail"), say("common_use_wrong_key")});
    main.use(12, {&liana, &cupboard}, {"scissors"})
        .mission(1900,
                 {use_scissors(), remove_task("cupboard_lians"), set(lians_f, 1), zone_to(liana, Zone::shown),
                  sound_wait("scissors3", 3000), zone_to(cupboard, Zone::active), zone_to(drawer, Zone::active),
                  say("loc19_win0")});
    main.use(13, dresser, "dresserkey")
        .then({zone_to(dresser, Zone::shown), sound_wait("unlock", 1500), sound_wait("open_light2", 400),
               take("dresserkey"), set(zoom1_aviable, 1), zone_to(shelves_zone, Zone::active)});

    shelves(room, zoom1_active);
    main.click(22, cupboard)
        .silent()
        .when(tag_is(lians_f, 0))
        .then({say("loc19_click_lians"), add_task("cupboard_lians")});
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

// The shared tags of the steel door: location 24's lift opens it, location 21 shows it.
struct SteelDoor {
    TagRecord& open;
    TagRecord& key_set;
};

// The chest's inside, a close-up over location 21 while "zoom1_active" is 1: a crystal, two
// weapons, a burse.
void chest(Block& room, TagRecord& zoom1_active)
{
    Block& zoom = room.sub_area(1, tag_is(zoom1_active, 1));
    auto& close = zoom.zone("zoom1_close", "{#zones.close}", Zone::active).cursor(QuestCursor::default_cursor);
    auto& crystal = zoom.zone("crystal2", "", Zone::active).hint_of_thing("crystal2").cursor(QuestCursor::take);
    zoom.click(19, crystal).then({sound("take_thing"), zone_to(crystal, Zone::hidden), give_from("crystal2", crystal)});
    auto& pistol = zoom.zone("weapon1", "{#zones.pistole}", Zone::active).cursor(QuestCursor::take);
    zoom.click(20, pistol).then({sound("take_thing"), zone_to(pistol, Zone::hidden), give_from("weapons", pistol)});
    auto& dirk = zoom.zone("weapon2", "{#zones.dirk}", Zone::active).cursor(QuestCursor::take);
    zoom.click(21, dirk).then({sound("take_thing"), zone_to(dirk, Zone::hidden), give_from("weapons", dirk)});
    auto& money = zoom.zone("money", "{#zones.burse}", Zone::active).cursor(QuestCursor::take);
    zoom.click(22, money).then({sound("take_thing"), zone_to(money, Zone::hidden), give_gold(400, money)});
    zoom_closes(zoom, 23, close, zoom1_active);
}

// Location 21: the steel door and the tortoise silhouette where the patterned key is set, the
// black-faced figure that comes for that key, a chest, two hiding places, sticks and the passage to
// location 22 behind the door. The main view answers the pointer only while the chest is closed.
void location21(Script& s, const SteelDoor& door, TagRecord& way21to22)
{
    Block& room = s.location(21);
    auto& blackface_f = room.tag("blackface_f").location_state("blackface_f");
    room.share(door.open).location_state("door");
    room.share(door.key_set).location_state("key");
    room.global_tag(gt_hiding).location_state("hiding_f");
    auto& zoom1_aviable = room.tag("zoom1_aviable").location_state("zoom1_aviable");
    auto& zoom1_active = room.tag("zoom1_active").location_state("zoom1_active");

    Block& main = room.sub_area(-1, no(tag_is(zoom1_active, 1)));
    // Opened by the bunch of keys.
    auto& chest_zone = zoom_zone(main, "{#zones.chest}", zoom1_aviable, zoom1_active);
    auto& pass22 = main.zone("pass22", "{#rooms.r22.m}", Zone::shown).passage(22).no_glint();
    main.pass(0, pass22);
    // Clickable while shut and the figure is not standing before it.
    auto& door_close = main.zone("door_close", "{#zones.iron_door}", Zone::shown)
                           .no_glint()
                           .state_from([&open = door.open, &blackface_f](Step&) {
                               return open.value() != 0 || blackface_f.value() == 1 ? Zone::shown : Zone::active;
                           });
    auto& key_place = main.zone("key_place", "{#zones.silhouette_tortoise}", Zone::active);
    // Pointed while the figure stands before it too, to refuse the key (a save may hold it shown).
    key_place.state_from(
        [&key_place, &blackface_f](Step&) { return blackface_f.value() == 1 ? int(Zone::active) : key_place.state(); });
    auto& plate = main.zone("plate", "{#zones.old_plate}", Zone::active).no_glint();
    auto& blackface = main.zone("blackface", "{#zones.blackface}", Zone::shown).cursor(QuestCursor::mission);
    auto& sticks = main.zone("sticks", "", Zone::active).hint_of_thing("sticks").cursor(QuestCursor::take);
    main.click(1, sticks).then({sound("take_thing"), zone_to(sticks, Zone::hidden), give_from("sticks", sticks)});
    auto& chest_place = main.zone("chest", "{#zones.chest}", Zone::active);
    // The pointer gives nothing away here, whatever the hand holds; the screen shows the flag.
    auto& hiding_place =
        main.zone("hiding_place", "", Zone::active).no_glint().cursor_always(QuestCursor::default_cursor, 1);
    auto& hiding_place2 =
        main.zone("hiding_place2", "{#zones.hiding_place}", Zone::shown).cursor(QuestCursor::mission, "pick3");

    main.enter(2)
        .once()
        .when(tag_is(door.open, 1))
        .then({set(way21to22, 1), zone_to(pass22, Zone::active), zone_to(plate, Zone::shown)});
    // The figure comes for the whole key. The shield is known from then on, with no talk about it.
    main.enter(3)
        .once()
        .when(has("patternedkey"))
        .then({set(blackface_f, 1), zone_to(blackface, Zone::active), zone_to(door_close, Zone::shown),
               know_token("shield"), wait(500), say("loc21_blackface_comes")});
    main.enter(4).once().silent().when(room_opened(22)).then({zone_to(pass22, Zone::shown)});
    zoom_opens(main, 5, chest_zone, zoom1_active);
    main.click(6, door_close)
        .silent()
        .then({sound("gate_fail"),
               choose(no(tag_is(door.key_set, 0)), {say("loc21_click_door2")}, {say("loc21_click_door")})});
    main.click(7, key_place).silent().then({say("loc21_click_key_place")});
    main.click(8, chest_place).silent().then({sound("open_fail_heavy"), say("common_click_chest")});
    main.click(9, plate).silent().then({say("loc21_click_plate")});
    main.click(10, blackface)
        .then({say("loc21_click_blackface")})
        .mission(2100,
                 {zone_to(blackface, Zone::shown), set(blackface_f, 2), wait(1000), zone_to(key_place, Zone::active),
                  zone_to(door_close, Zone::active)});
    main.mission_ended(11, 2100, gs_fail).silent().then({say("common_fight_blackface_fail")});
    main.click(12, hiding_place2).silent().then({say("loc21_click_hiding_place2")});
    main.use(13, key_place, "patternedkey")
        .when(no(tag_is(blackface_f, 1)))
        .then({sound("insert_object"), take("patternedkey"), remove_task("patterned_key"), set(door.key_set, 1),
               zone_to(key_place, Zone::shown), wait(6000), say("loc21_use_patternedkey"),
               add_task("open_stell_door")});
    main.use(14, {&chest_place}, {"doorkey", "lockkey", "chestkey"})
        .silent()
        .then({sound("unlock_fail"), say("common_use_wrong_key")});
    main.use(15, {&chest_place}, {"dresserkey", "homekey"})
        .silent()
        .then({sound("unlock_fail"), say("common_use_wrong_key")});
    // Unlocked, the chest opens at once onto its close-up.
    main.use(16, chest_place, "bunchkeys")
        .then({zone_to(chest_place, Zone::shown), sound_wait("unlock", 1500), set(zoom1_aviable, 1),
               zone_to(chest_zone, Zone::active), sound_wait("open_heavy", 800), say("loc21_use_bunchkeys_chest"),
               set(zoom1_active, 1)});
    main.use(17, hiding_place, "necklace")
        .then({take("necklace"), remove_task("hiding_place"), remove_task("scroll"), zone_to(hiding_place, Zone::shown),
               zone_to(hiding_place2, Zone::active), set_global(gt_hiding, 1), say("loc21_use_necklace_hiding_place"),
               add_task("hiding_open")});
    main.use(18, hiding_place2, "pick3")
        .mission(2101,
                 {zone_to(hiding_place2, Zone::shown), set_global(gt_hiding, 2), wait(700), remove_task("hiding_open"),
                  take("pick3"), say("loc21_hiding_open"), sound("take_thing"), give("darkglassball"),
                  say("loc21_hiding_open2"), add_task("sunglassball")});

    chest(room, zoom1_active);
    main.use(26, key_place, "patternedkey")
        .silent()
        .when(tag_is(blackface_f, 1))
        .then({say("loc21_use_patternedkey_guard")});
}

// Location 24: a lift to repair. Eleven scraps of chain joined by the nippers, a pulley, handles
// made of sticks and three big stones in the basket; then the drum raises the lift, which opens the
// steel door of location 21 once the patterned key sits in its silhouette.
void location24(Script& s, const SteelDoor& door)
{
    Block& room = s.location(24);
    auto& stone1 = room.tag("stone1").location_state("stone1");
    auto& stone2 = room.tag("stone2").location_state("stone2");
    auto& stone3 = room.tag("stone3").location_state("stone3");
    auto& handles = room.tag("handles").location_state("handles");
    auto& pulley = room.tag("pulley").location_state("pulley");
    auto& chain = room.tag("chain").location_state("chain");
    auto& open = room.tag("open").location_state("open");

    auto& elevator = room.zone("elevator", "{#zones.elevator}", Zone::active).no_glint();
    auto& drum = room.zone("drum", "{#zones.drum}", Zone::active);
    auto& pulley_place = room.zone("pulley_place", "{#zones.pulley_place}", Zone::active);
    auto& pulley_set = room.zone("pulley_set", "{#zones.pulley}", Zone::shown);
    auto& basket = room.zone("basket", "{#zones.basket}", Zone::active);
    auto& handles_set = room.zone("handles_set", "{#zones.handles}", Zone::shown);
    // Scraps are wanted only until a whole length of chain is held or hangs on the lift.
    const std::vector<ZoneRecord*> scraps = room.pieces(0, "chain", 11, "chains", Zone::active, "{#zones.chain_scrap}",
                                                        {no(has("chains")), no(has("chain")), tag_is(chain, 0)});

    room.click(11, pulley_place).silent().then({say("loc24_click_pulley_place"), add_task("pulley")});
    room.click(12, basket).silent().then({say("loc24_click_basket"), add_task("basket")});
    // The drum names the first part missing; with all in place the next two answer.
    room.click(13, &drum, &handles_set)
        .silent()
        .then({choose(
            tag_is(handles, 0), {say("loc24_click_drum_no_handles"), add_task("handles")},
            {choose(tag_is(chain, 0), {say("loc24_click_drum_no_chain"), add_task("chain")},
                    {choose(tag_is(stone3, 0),
                            {sound("elevation_fail"), say("loc24_click_drum_no_stones"), add_task("basket")})})})});
    room.click(14, &drum, &handles_set)
        .silent()
        .when(tag_is(handles, 1))
        .when(tag_is(chain, 1))
        .when(tag_is(stone3, 1))
        .when(tag_is(door.key_set, 0))
        .then({sound_wait("elevation_fail", 600), say("loc24_open_no_key_set"), add_task("patterned_key")});
    room.click(15, &drum, &handles_set)
        .when(tag_is(handles, 1))
        .when(tag_is(chain, 1))
        .when(tag_is(stone3, 1))
        .when(tag_is(door.key_set, 1))
        .then({zone_to(drum, Zone::shown), zone_to(handles_set, Zone::shown), set(open, 1), wait(4000),
               remove_task("open_stell_door"), set(door.open, 1), say("loc24_door_open")});
    room.click(16, &elevator, &pulley_set)
        .silent()
        .then({sound("wood_creak"), say("loc24_click_elevator"), add_task("chain")});
    room.use(17, {&pulley_place, scraps[3]}, {"pulley"})
        .then({sound("insert_object"), zone_to(pulley_place, Zone::shown), take("pulley"), set(pulley, 1),
               remove_task("pulley"), zone_to(pulley_set, Zone::active)});
    room.use(18, {&elevator, &drum, &pulley_set}, {"chains"}).silent().then({say("loc24_use_elevator_chains")});
    room.use(19, {&pulley_place}, {"chains", "chain"})
        .silent()
        .then({say("loc24_use_elevator_chain_no_pulley"), add_task("pulley")});
    room.use(20, {&elevator, &drum}, {"chain"})
        .silent()
        .when(tag_is(pulley, 0))
        .then({say("loc24_use_elevator_chain_no_pulley"), add_task("pulley")});
    room.use(21, {&elevator, &drum, &pulley_set}, {"chain"})
        .when(tag_is(pulley, 1))
        .then({sound("insert_object"), zone_to(elevator, Zone::shown), zone_to(pulley_set, Zone::shown), take("chain"),
               set(chain, 1), remove_task("chain")});
    room.use(22, drum, "sticks")
        .then({sound("insert_object"), take("sticks"), set(handles, 1), zone_to(handles_set, Zone::active),
               remove_task("handles")});
    // One stone a use: taking it empties the hand, so the next triggers of the click do not match.
    room.use(23, basket, "bigstone")
        .when(tag_is(stone1, 0))
        .then({take("bigstone"), sound("wood_creak"), set(stone1, 1)});
    room.use(24, basket, "bigstone")
        .when(tag_is(stone2, 0))
        .then({take("bigstone"), sound("wood_creak"), set(stone2, 1)});
    room.use(25, basket, "bigstone")
        .when(tag_is(stone3, 0))
        .then({take("bigstone"), sound("wood_creak"), set(stone3, 1), zone_to(basket, Zone::shown),
               remove_task("basket"), say("loc24_basket_full")});
    room.use(26, {&elevator, &drum, &basket}, {"pulley"})
        .silent()
        .then({say("loc24_use_pulley_wrong"), add_task("pulley")});
    room.combine(27, "chains", "nippers")
        .mission(
            2400,
            {take("chains"), take("nippers"), say("loc24_chainsnippers"), sound("take_thing"), give("chain"), drop()});
}

// The gold set's first piece sets the errand, wherever it comes from, while its counter still has
// the whole set to go. Every piece of the story belongs to the one set, so none is left to start a
// second after it is delivered.
void lorn_castle_global(Script& s)
{
    s.tail("lorn_castle_global")
        .thing_given(0, "goldset", 1)
        .silent()
        .then({say("common_goldset_given"), add_task("goldset")});
}

} // namespace

void quest_script_part_d(Script& s)
{
    auto& way7to20 = s.way(7, 20);
    auto& way20to24 = s.way(20, 24);
    auto& way21to22 = s.way(21, 22).map_state("secret_back_f");
    const SteelDoor door{s.tag("loc21_door_open").map_state("door_21_f"), s.tag("loc21_key_set")};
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

    location21(s, door, way21to22);

    // The prizes of mission 24.
    s.event(8, "m24goldset").then({sound("take_thing"), give("goldset")});
    s.event(9, "m24dresserkey").then({sound("take_thing"), give("dresserkey"), say("loc24_take_dresserkey")});

    location24(s, door);
    lorn_castle_global(s);
}

} // namespace tev
