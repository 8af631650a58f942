// The secret rooms: the way from room 13 and the king's curse; location 14 with the grandfather,
// the lake, the tombstone and the stone pile behind it; the prizes of room 22's own mission;
// location 22 with the banishing king, the queen, the liana, the canal and Gabriel's cage; and the
// tail's map talk and knapsack talks.
#include "game/scripts/questscripts.h"
#include "game/scripts/scriptwords.h"

namespace tev {

namespace {

using namespace script;

// The area's head records, which the locations and the tail read and set.
struct Heads {
    TagRecord& way13to14;
    TagRecord& king_curse;
};

Cond in_room(int room)
{
    return test([room](Step& s) { return s.quest().in_room(room); });
}

// The condition, or the win of the mission: a trigger whose win steps run whatever its other
// conditions say.
Cond or_won(Cond cond, int mission)
{
    return test(
        [inner = std::move(cond.test), mission](Step& s) {
            if (const auto* outcome = s.data<QDCompleteMission>()) {
                if (s.call.code == qc_complete_mission && outcome->m_mission == mission && outcome->m_result == gs_win)
                    return true;
            }
            return inner(s);
        },
        std::move(cond.names));
}

void location14(Script& s)
{
    Block& b = s.location(14);
    auto& submersion = b.tag("submersion");
    b.global_tag(gt_grandfather).location_state("grandfather_f");
    auto& tombstone_f = b.tag("tombstone_f").location_state("tombstone_f");
    auto& dynamite = b.tag("dynamite").location_state("dynamite");

    auto& lake = b.zone("lake", "{#zones.lake}", Zone::active).no_glint().cursor(QuestCursor::mission, "frog2");
    auto& tombstone = b.zone("tombstone", "{#zones.tombstone}", Zone::active);
    auto& heap = b.zone("heap", "{#zones.stonepile}", Zone::shown).cursor(QuestCursor::mission);
    auto& grandfather =
        b.zone("grandfather", "{#zones.grandfather}", Zone::active).no_glint().cursor(QuestCursor::tell);
    auto& coins = b.zone("gold_coins", "{#zones.old_coins}", Zone::shown).cursor(QuestCursor::take);

    b.click(0, coins).then({sound("take_thing"), zone_to(coins, Zone::hidden), give_gold(200, coins)});
    b.click(1, grandfather).once().silent().then({say("loc14_click_grandfather1")});
    b.click(2, grandfather).silent().then({say("loc14_click_grandfather2"), add_task("pipe")});
    b.click(3, lake).silent().then({say("loc14_click_lake")});
    b.click(4, tombstone).silent().then({say("loc14_click_tombstone")});
    b.click(5, heap)
        .then({say("common_click_stone")})
        .mission(1402,
                 {sound("take_thing"), give("necklace"), set(tombstone_f, 2), zone_to(heap, Zone::shown),
                  zone_to(coins, Zone::active), wait(1000), say("loc14_take_scroll"), sound("take_thing"),
                  give("scroll"), wait(1000), say("loc14_win_heap"), add_task("scroll"),
                  set_global(gt_kill_king_progress, 2)});
    b.event(6, mission_key(1402, "necklace").str()).then({say("loc14_take_necklace")});
    b.use(7, tombstone, "pick3").silent().then({say("loc14_use_pick3_tombstone"), add_task("remove_tombstone")});
    b.use(8, lake, "frog").silent().then({say("loc14_use_frog_lake")});
    // The two lake missions are told apart by the pipe already found: the ring's comes first, so
    // the pipe's win (raising "submersion") cannot reach it in the same event.
    b.use(9, lake, "frog2")
        .when(tag_is(submersion, 1))
        .then({sound("throw_in_water")})
        .mission(1401,
                 {increment(submersion), zone_to(lake, Zone::shown), say("loc14_found_ring"), sound("take_thing"),
                  give("ring"), introduce_token("ring")});
    b.use(10, lake, "frog2")
        .when(tag_is(submersion, 0))
        .then({sound("throw_in_water")})
        .mission(1400, {increment(submersion), say("loc14_found_pipe"), sound("take_thing"), give("pipe")});
    b.use(11, grandfather, "pipe")
        .then({take("pipe"), remove_task("pipe"), zone_to(grandfather, Zone::shown), say("loc14_use_pipe_grandfather"),
               set_global(gt_grandfather, 1)});
    b.use(12, {&tombstone}, {"dynamite2", "dynamite3"})
        .silent()
        .when(global_is(gt_grandfather, 0))
        .then({say("loc14_cant_use_dynamite")});
    b.use(13, tombstone, "dynamite2")
        .silent()
        .when(global_is(gt_grandfather, 1))
        .then({take("dynamite2"), set(dynamite, 1), wait(1500), set(dynamite, 3), sound_wait("explode", 1000),
               set(tombstone_f, 3), wait(2000), say("loc14_use_dynamite2_tombstone")});
    b.use(14, tombstone, "dynamite3")
        .when(global_is(gt_grandfather, 1))
        .then({take("dynamite3"), set(dynamite, 2), wait(1500), set(dynamite, 4), sound_wait("explode", 1000),
               set(tombstone_f, 1), zone_to(tombstone, Zone::shown), zone_to(heap, Zone::active), wait(2000),
               remove_task("remove_tombstone")});
}

// The prizes of room 22's own mission, taken in the match-3 game wherever it was started.
void prizes22(Script& s)
{
    s.event(0, mission_key(22, "hammer").str()).then({say("loc22_take_hammer"), introduce_token("hammer")});
    s.event(1, mission_key(22, "weapon").str()).then({say("loc22_take_weapon1"), sound("take_thing"), give("weapons")});
}

void location22(Script& s, Heads& heads)
{
    Block& b = s.location(22);
    auto& liana_f = b.tag("liana_f").location_state("liana_f");
    auto& wall_f = b.tag("wall_f").location_state("wall_f");
    auto& banish_f = b.tag("banish_f").location_state("banish_f");
    auto& light = b.tag("light").location_state("light");
    auto& cage_f = b.tag("cage_f").location_state("cage_f");
    b.global_tag(gt_queen).location_state("queen_f");
    b.global_tag(gt_gabriel).location_state("gabriel_f");
    auto& crown = b.tag("crown");
    auto& talk_gabriel = b.tag("talk_gabriel");

    auto& cage =
        b.zone("cage", "{#zones.gabriel_cage}", Zone::shown).cursor(QuestCursor::tell, tag_is(talk_gabriel, 0));
    auto& switcher = b.zone("switcher", "{#zones.switcher}", Zone::shown);
    auto& shield = b.zone("shield", "", Zone::shown);
    auto& liana = b.zone("liana", "{#zones.liana}", Zone::active).cursor(QuestCursor::mission, "scissors");
    auto& canal = b.zone("canal", "{#zones.canal}", Zone::active)
                      .cursor(QuestCursor::mission, "frog")
                      .cursor(QuestCursor::mission, "frog2");
    auto& king = b.zone("king", "{#zones.king}", Zone::active).cursor(QuestCursor::tell);
    auto& queen = b.zone("queen", "{#zones.queen}", Zone::shown)
                      .cursor(QuestCursor::tell)
                      .cursor(QuestCursor::mission, tag_is(crown, 0));
    auto& crystal = b.zone("crystal1", "", Zone::shown);

    // Every showing without the medallion. Leaving is the location screen's: the other enter
    // triggers still run for this showing.
    b.enter(0)
        .silent()
        .when(no(has("medallion")))
        .then({wait(1000), say("loc22_enter0"), say("loc22_enter"), sound_wait("spell", 300), set(banish_f, 1),
               wait(2000), set(banish_f, 0), set(heads.king_curse, 1), exit_location(-1)});
    b.enter(1)
        .once()
        .when(has("medallion"))
        .then({wait(1000), say("loc22_enter"), sound_wait("spell", 300), set(banish_f, 1), wait(2000), set(banish_f, 0),
               wait(2000), remove_task("king_curse"), say("loc22_enter1"), set_global(gt_way22to26, 1),
               set_global(gt_kill_king_progress, 1)});
    b.enter(2).once().when(global_at_least(gt_trap, 1)).then({set_global(gt_queen, 1), zone_to(queen, Zone::active)});
    b.click(3, king).silent().then({say("loc22_click_king")});
    b.click(4, queen).silent().when(tag_is(crown, 1)).then({say("loc22_click_queen2")});
    b.click(5, queen)
        .when(or_won(tag_is(crown, 0), 2201))
        .then({say("loc22_click_queen1")})
        .mission(2201,
                 {say("loc22_win_queen"), sound("take_thing"), zone_to(crystal, Zone::hidden),
                  give_from("crystal1", crystal), set(crown, 1), wait(1000), say("loc22_click_queen2"),
                  add_task("kill_cannibals")});
    b.click(6, liana).silent().then({say("loc22_click_lians")});
    b.click(7, canal).silent().then(
        {choose(global_is(gt_queen_task3, 0), {say("loc22_click_canal1")}, {say("loc22_click_canal2")})});
    b.click(8, switcher)
        .then({sound("insert_object"), zone_to(switcher, Zone::shown), set(wall_f, 1), wait(3000),
               remove_task("find_gabriel"), zone_to(cage, Zone::active)});
    b.click(9, cage)
        .silent()
        .when(tag_is(talk_gabriel, 1))
        .then({sound("open_fail_light"), say("loc22_click_gabriel2")});
    b.click(10, cage)
        .silent()
        .when(tag_is(talk_gabriel, 0))
        .then({say("loc22_click_gabriel1"), add_task("free_gabriel"), set(talk_gabriel, 1)});
    b.use(11, cage, "bunchkeys")
        .then({choose(tag_is(talk_gabriel, 0), {say("loc22_click_gabriel1")}), zone_to(cage, Zone::shown),
               sound_wait("unlock", 1500), set(cage_f, 1), remove_task("free_gabriel"), take("bunchkeys"), wait(1400),
               say("loc22_use_bunchkeys_gabriel"), set_global(gt_gabriel, 1)});
    const Action cut = use_scissors();
    b.use(12, liana, "scissors")
        .mission(2200,
                 {cut, zone_to(liana, Zone::shown), set(liana_f, 1), sound_wait("scissors3", 3000), sound("take_thing"),
                  zone_to(shield, Zone::hidden), give_from("weapons", shield)});
    b.use(13, {&canal}, {"frog", "frog2"})
        .then({sound("throw_in_water")})
        .mission(2202,
                 {zone_to(canal, Zone::shown), say("loc22_found_goldneedle"), sound("take_thing"), give("goldneedle"),
                  remove_task("find_goldneedle")});
    b.use(14, {&king, &queen}, {"sunglassball"})
        .then({say("loc22_use_sunglassball1"), zones_to({&king, &queen}, Zone::shown), set(light, 1), wait(4000),
               take("sunglassball"), take("scroll"), say("loc22_use_sunglassball2"), remove_task("kill_cannibals"),
               remove_task("scroll"), add_task("find_gabriel"), zone_to(switcher, Zone::active),
               set_global(gt_kill_king_progress, 3)});
}

void tail(Script& s, Heads& heads)
{
    Block& t = s.tail("secret_rooms_global");
    t.map_enter(0)
        .silent()
        .when(tag_is(heads.king_curse, 1))
        .then({say("map7"), add_task("king_curse"), set(heads.king_curse, 0)});
    t.combine(1, "silkcloth", "goldneedle").silent().then({say("common_goldneedle_silkcloth")});
    t.combine(2, "glue", "mirrordebris").silent().then({say("common_mirrordebris_glue")});
    t.thing_click(3, "scroll")
        .silent()
        .when(global_is(gt_hiding, 0))
        .then({choose(in_room(21), {say("common_click_scroll2")}, {say("common_click_scroll1")}),
               add_task("hiding_place")});
    t.thing_click(4, "scroll").silent().when(global_is(gt_hiding, 1)).then({say("common_click_scroll3")});
    t.thing_click(5, "scroll")
        .silent()
        .when(global_is(gt_hiding, 2))
        .then({choose(in_room(3), {say("common_click_scroll5")}, {say("common_click_scroll4")})});
    t.thing_click(6, "scroll").silent().when(global_is(gt_hiding, 3)).then({say("common_click_scroll6")});
    t.thing_click(7, "medallion").silent().then({say("common_click_medallion")});
}

} // namespace

void quest_script_part_a(script::Script& s)
{
    Heads heads{s.way(13, 14).map_state("lake_path_f"), s.tag("king_curse")};
    location14(s);
    prizes22(s);
    location22(s, heads);
    // Still to come here: the take-thing triggers 2 and 3, location 23 and location 26.
    tail(s, heads);
}

} // namespace tev
