// The secret rooms: the way from room 13 and the king's curse; location 14 with the grandfather,
// the lake, the tombstone and the stone pile behind it; the prizes of room 22's own mission;
// location 22 with the banishing king, the queen, the liana, the canal and Gabriel's cage; the
// prizes of room 23's mission; location 23 with the mother, the man, the gratings and the trap;
// location 26 with the star, the mirror, the bulkhead and the queen's tasks; and the tail's map
// talk and knapsack talks.
#include <utility>
#include <vector>

#include "game/scripts/questscripts.h"
#include "game/scripts/scriptwords.h"

namespace tev {

namespace {

using namespace script;

// The area's head records, which the locations and the tail read and set.
struct Heads {
    // Raised to 1 by the win of the embroidery mission in location26.
    TagRecord& way13to14;
    // Set to 1 when the king banishes the player in location22; the next map visit, handled in
    // tail, answers it and puts it back to 0.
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
    // An event without QDCompleteMission data is decided by inner alone. For or_won(tag_is(crown,
    // 0), 2201), a win of 2201 passes even if crown is no longer 0, while a loss, or the win of
    // another mission, falls back to the crown test. The names of the wrapped condition are
    // carried over unchanged.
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
    // The values do not rise in story order: dynamite2 sets 3, dynamite3 sets 1, and the win at
    // the stone pile sets 2.
    auto& tombstone_f = b.tag("tombstone_f").location_state("tombstone_f");
    auto& dynamite = b.tag("dynamite").location_state("dynamite");

    auto& lake = b.zone("lake", "{#zones.lake}", Zone::active).no_glint().cursor(QuestCursor::mission, "frog2");
    auto& tombstone = b.zone("tombstone", "{#zones.tombstone}", Zone::active);
    auto& heap = b.zone("heap", "{#zones.stonepile}", Zone::shown).cursor(QuestCursor::mission);
    auto& grandfather =
        b.zone("grandfather", "{#zones.grandfather}", Zone::active).no_glint().cursor(QuestCursor::tell);
    auto& coins = b.zone("gold_coins", "{#zones.old_coins}", Zone::shown).cursor(QuestCursor::take);

    b.click(0, coins).then({sound("take_thing"), zone_to(coins, Zone::hidden), give_gold(200, coins)});
    // Unlike the mother's first clicks in location23, this one does not end the event, so trigger
    // 2 can still answer the same click and add the pipe task.
    b.click(1, grandfather).once().silent().then({say("loc14_click_grandfather1")});
    b.click(2, grandfather).silent().then({say("loc14_click_grandfather2"), add_task("pipe")});
    b.click(3, lake).silent().then({say("loc14_click_lake")});
    b.click(4, tombstone).silent().then({say("loc14_click_tombstone")});
    // The pile becomes clickable when dynamite3 makes its zone active. A click talks and starts
    // mission 1402; the second list waits for the win. It returns the pile to shown, so the
    // mission cannot be started from it again, and makes the coins active for trigger 0.
    b.click(5, heap)
        .then({say("common_click_stone")})
        .mission(1402,
                 {sound("take_thing"), give("necklace"), set(tombstone_f, 2), zone_to(heap, Zone::shown),
                  zone_to(coins, Zone::active), wait(1000), say("loc14_take_scroll"), sound("take_thing"),
                  give("scroll"), wait(1000), say("loc14_win_heap"), add_task("scroll"),
                  set_global(gt_kill_king_progress, 2)});
    // Talk only: the necklace itself is given by the win list of trigger 5.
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
    // Traced from submersion 0: the first frog2 starts 1400, whose win makes it 1; the next starts
    // 1401, whose win makes it 2. No step here takes frog2, so the same one serves both throws. At
    // 2 neither trigger matches, and the lake zone is no longer active.
    b.use(10, lake, "frog2")
        .when(tag_is(submersion, 0))
        .then({sound("throw_in_water")})
        .mission(1400, {increment(submersion), say("loc14_found_pipe"), sound("take_thing"), give("pipe")});
    // gt_grandfather at 1 is what lets triggers 13 and 14 accept dynamite. It also makes the
    // grandfather clickable in the home script.
    b.use(11, grandfather, "pipe")
        .then({take("pipe"), remove_task("pipe"), zone_to(grandfather, Zone::shown), say("loc14_use_pipe_grandfather"),
               set_global(gt_grandfather, 1)});
    // The refusal takes nothing, so the dynamite is still there once the grandfather has his pipe.
    // Its condition is the opposite of the one on triggers 13 and 14, which keeps refusal and
    // explosion apart.
    b.use(12, {&tombstone}, {"dynamite2", "dynamite3"})
        .silent()
        .when(global_is(gt_grandfather, 0))
        .then({say("loc14_cant_use_dynamite")});
    // This charge is spent, but the tombstone zone stays active, so dynamite3 can still be used on
    // it. Each charge has its own pair of values in the dynamite tag: 1 then 3 here, 2 then 4 for
    // dynamite3.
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
    // The event hands the weapon over itself, unlike the necklace of mission 1402, which comes
    // with the win list.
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
    // The counterpart of trigger 0: with the medallion the king's spell is shown, but there is no
    // exit and no new curse. gt_kill_king_progress is set outright at each stage rather than
    // counted up: 1 here, 2 by the win at the stone pile in location14, 3 when the sunglassball is
    // used below.
    b.enter(1)
        .once()
        .when(has("medallion"))
        .then({wait(1000), say("loc22_enter"), sound_wait("spell", 300), set(banish_f, 1), wait(2000), set(banish_f, 0),
               wait(2000), remove_task("king_curse"), say("loc22_enter1"), set_global(gt_way22to26, 1),
               set_global(gt_kill_king_progress, 1)});
    // Tested with at least 1 because gt_trap may already be 2 when the player first comes back
    // here. Location26 sets gt_queen under the same condition, so the order of the two visits does
    // not matter; each location changes only its own queen zone.
    b.enter(2).once().when(global_at_least(gt_trap, 1)).then({set_global(gt_queen, 1), zone_to(queen, Zone::active)});
    b.click(3, king).silent().then({say("loc22_click_king")});
    b.click(4, queen).silent().when(tag_is(crown, 1)).then({say("loc22_click_queen2")});
    // While crown is 0 a click talks and starts mission 2201. Its win sets crown to 1, and from
    // then on clicks on the queen get the talk of trigger 4 instead.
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
    // Declared before the trigger for talk_gabriel 0, which raises the tag to 1. In the other
    // order, the first click could satisfy both conditions in one event and run both talks.
    b.click(9, cage)
        .silent()
        .when(tag_is(talk_gabriel, 1))
        .then({sound("open_fail_light"), say("loc22_click_gabriel2")});
    b.click(10, cage)
        .silent()
        .when(tag_is(talk_gabriel, 0))
        .then({say("loc22_click_gabriel1"), add_task("free_gabriel"), set(talk_gabriel, 1)});
    // The keys also work on a cage that was never clicked; the choose then plays the first talk
    // before the unlocking. gt_gabriel at 1 is what starts the final scene in the home script.
    b.use(11, cage, "bunchkeys")
        .then({choose(tag_is(talk_gabriel, 0), {say("loc22_click_gabriel1")}), zone_to(cage, Zone::shown),
               sound_wait("unlock", 1500), set(cage_f, 1), remove_task("free_gabriel"), take("bunchkeys"), wait(1400),
               say("loc22_use_bunchkeys_gabriel"), add_task("go_home"), set_global(gt_gabriel, 1)});
    const Action cut = use_scissors();
    b.use(12, liana, "scissors")
        .mission(2200,
                 {cut, zone_to(liana, Zone::shown), set(liana_f, 1), sound_wait("scissors3", 3000), sound("take_thing"),
                  zone_to(shield, Zone::hidden), give_from("weapons", shield)});
    // Either frog will do, and no step here takes it. The win returns the canal to shown, so the
    // needle is given once.
    b.use(13, {&canal}, {"frog", "frog2"})
        .then({sound("throw_in_water")})
        .mission(2202,
                 {zone_to(canal, Zone::shown), say("loc22_found_goldneedle"), sound("take_thing"), give("goldneedle"),
                  remove_task("find_goldneedle")});
    // Either target ends the scene for both, since both zones go back to shown. Making the
    // switcher active is the link to the rest of the location: the switcher opens the wall and
    // makes the cage active.
    b.use(14, {&king, &queen}, {"sunglassball"})
        .then({say("loc22_use_sunglassball1"), zones_to({&king, &queen}, Zone::shown), set(light, 1), wait(4000),
               take("sunglassball"), take("scroll"), say("loc22_use_sunglassball2"), remove_task("kill_cannibals"),
               remove_task("scroll"), add_task("find_gabriel"), zone_to(switcher, Zone::active),
               set_global(gt_kill_king_progress, 3)});
}

// The prizes of room 23's own mission.
void prizes23(Script& s)
{
    // Numbered from 2 because prizes22 has already used 0 and 1 on the same script object. The
    // location blocks count from 0 on their own.
    s.event(2, mission_key(23, "weapon1").str()).then({sound("take_thing"), give("weapons")});
    s.event(3, mission_key(23, "weapon2").str()).then({sound("take_thing"), give("weapons")});
}

void location23(Script& s)
{
    Block& b = s.location(23);
    auto& liana_f = b.tag("liana_f").location_state("liana_f");
    auto& left_door_f = b.tag("left_door_f").location_state("left_door_f");
    auto& right_door_f = b.tag("right_door_f").location_state("right_door_f");
    // Shared with locations 22 and 26. Entering the left pass sets it to 1, and cutting the left
    // grating sets it to 2; the queen's move and the bed in location26 depend on these values.
    b.global_tag(gt_trap).location_state("trap_f");
    b.global_tag(gt_mother).location_state("mother_f");

    auto& liana = b.zone("liana", "{#zones.liana}", Zone::active).cursor(QuestCursor::mission, "scissors");
    auto& weapons = b.zone("weapons", "", Zone::shown);
    auto& mother = b.zone("mother", "{#zones.mother}", Zone::active).no_glint().cursor(QuestCursor::tell);
    auto& man = b.zone("man", "{#zones.man}", Zone::shown).no_glint().cursor(QuestCursor::tell);
    auto& right_lock = b.zone("right_lock", "{#zones.door_lock}", Zone::active);
    auto& left_lock = b.zone("left_lock", "{#zones.door_lock}", Zone::active);
    auto& left_pass = b.zone("left_pass", "{#zones.chamber_pass}", Zone::shown).cursor(QuestCursor::move);
    auto& left_grating =
        b.zone("left_grating", "{#zones.grating}", Zone::shown).cursor(QuestCursor::mission, "weldingapparatus");
    auto& right_grating =
        b.zone("right_grating", "{#zones.grating}", Zone::shown).cursor(QuestCursor::mission, "weldingapparatus");

    // Having the apparatus ends the talks and starts the rescue: the man and the mother stop being
    // clickable as the gratings become so.
    b.enter(0)
        .once()
        .when(has("weldingapparatus"))
        .then({zones_to({&man, &mother}, Zone::shown), zones_to({&left_grating, &right_grating}, Zone::active)});
    // The mother's first two clicks are hers alone: the later click talk must not follow them.
    b.click(1, mother).once().ends_event().then({say("loc23_click_mother1")});
    b.click(2, mother).once().ends_event().then({say("loc23_click_mother2"), sound("take_thing"), give("homekey")});
    b.click(3, mother).silent().then({say("loc23_click_mother3")});
    b.click(4, &right_lock, &left_lock).silent().then({sound("open_fail_heavy"), say("loc23_click_lock")});
    b.click(5, liana).silent().then({say("loc23_click_lians")});
    // Reached once bunchkeys has opened the left lock. The pass closes behind this click, so the
    // trap is sprung once.
    b.click(6, left_pass)
        .then({sound_wait("foot_steps", 1300), zone_to(left_pass, Zone::shown), zone_to(man, Zone::active),
               set_global(gt_trap, 1), wait(3300), say("loc23_trap")});
    // This trigger does not end the event, so trigger 8 can follow on the same click; the closing
    // wait keeps its talk apart from this one.
    b.click(7, man).once().then({say("loc23_click_man1"), sound("take_thing"), give("weapons"), wait(800)});
    b.click(8, man).silent().then({say("loc23_click_man2"), add_task("free_man")});
    b.click(9, &left_grating, &right_grating)
        .silent()
        .then({sound_wait("open_fail_heavy", 600),
               choose(global_is(gt_trap, 1), {say("loc23_click_grating")}, {say("loc23_click_grating_alt")})});
    b.use(10, liana, "scissors")
        .mission(2300,
                 {use_scissors(), zone_to(liana, Zone::shown), set(liana_f, 1), sound_wait("scissors3", 3000),
                  give("weapons"), sound("take_thing"), zone_to(weapons, Zone::hidden), give_from("weapons", weapons)});
    b.use(11, {&left_lock, &right_lock}, {"homekey"})
        .silent()
        .then({sound("unlock_fail"), say("common_use_wrong_key")});
    b.use(12, right_lock, "bunchkeys")
        .silent()
        .then({sound("unlock_fail"), say("loc23_use_bunchkeys_right_lock"),
               choose(tag_is(left_door_f, 0), {say("loc23_use_bunchkeys_right_lock2")})});
    // The keys are not taken here, because the cage in location22 still needs them; trigger 11
    // there takes them.
    b.use(13, left_lock, "bunchkeys")
        .then({zone_to(left_lock, Zone::shown), zone_to(left_pass, Zone::active), sound_wait("unlock_door", 2000),
               set(left_door_f, 1)});
    b.use(14, {&left_grating, &right_grating}, {"weldingapparatus"})
        .silent()
        .when(no(has("battery3")))
        .then({say("loc23_fail_weldingapparatus")});
    // The apparatus and its battery go with the second grating cut, in whichever order.
    const Actions spent = {take("weldingapparatus"), take("battery3")};
    // Left first: gt_trap becomes 2, but right_door_f is not yet 1, so nothing is taken; the right
    // win then finds gt_trap at 2 and takes both things. Right first: right_door_f becomes 1 while
    // gt_trap is not 2, and the left win then does the taking. Each check therefore looks at the
    // other grating's tag, not its own.
    b.use(15, left_grating, "weldingapparatus")
        .when(or_won(has("battery3"), 2301))
        .mission(2301,
                 {zone_to(left_grating, Zone::shown), set_global(gt_trap, 2), wait(4000),
                  choose(tag_is(right_door_f, 1), spent), say("loc23_use_weldingapparatus_left_grating"),
                  remove_task("free_man")});
    b.use(16, right_grating, "weldingapparatus")
        .when(or_won(has("battery3"), 2302))
        .mission(2302,
                 {zone_to(right_grating, Zone::shown), set(right_door_f, 1), wait(4500),
                  choose(global_is(gt_trap, 2), spent), say("loc23_use_weldingapparatus_right_grating1"),
                  remove_task("free_mother"), sound("take_thing"), give("crystal3"), set_global(gt_mother, 1)});
}

// The thing is at hand when the knapsack holds it whole or it was already put on the stand.
Cond at_hand(const std::string& thing, const TagRecord& put)
{
    // Using sewing on the stand takes it from the knapsack and sets sewing_f to 1, and it still
    // counts as at hand. The tag is held by reference, so it must outlive the trigger that uses
    // the condition.
    const StrCache id(thing);
    return test([id, &put](Step&) { return Quest::has_thing(id) || put.value() == 1; }, {thing_id(thing)});
}

Cond both(Cond a, Cond b)
{
    // Joins the names of both conditions so that the result still carries the things each of them
    // depends on. b is not evaluated when a fails.
    std::vector<Name> names = a.names;
    names.insert(names.end(), b.names.begin(), b.names.end());
    return test([a = std::move(a.test), b = std::move(b.test)](Step& s) { return a(s) && b(s); }, std::move(names));
}

// The actions of the first case whose condition holds, else the last list.
Action first_of(std::vector<std::pair<Cond, Actions>> cases, Actions otherwise)
{
    // Built from the back, so the earliest case ends up outermost. With cases A and B and a last
    // list z, the first pass gives choose(B, b, z) and the second choose(A, a, {choose(B, b, z)}).
    // At least one case is required: with none, front() would return just the first action of the
    // last list.
    Actions rest = std::move(otherwise);
    for (auto it = cases.rbegin(); it != cases.rend(); ++it)
        rest = {choose(std::move(it->first), std::move(it->second), std::move(rest))};
    return rest.front();
}

void location26(Script& s, Heads& heads)
{
    Block& b = s.location(26);
    // The queen's tasks form a chain in which 1 means given and 2 done. Entering after room 23 has
    // opened sets task1 to 1; the mirror win sets task1 to 2 and task2 to 1; the pendulum sets
    // task2 to 2 and gt_queen_task3 to 1; the embroidery win sets that to 2 and task4 to 1; the
    // ring sets task4 to 2.
    auto& task1 = b.tag("task1").location_state("task1");
    auto& task2 = b.tag("task2").location_state("task2");
    b.global_tag(gt_queen_task3).location_state("task3");
    auto& task4 = b.tag("task4").location_state("task4");
    auto& glue_f = b.tag("glue_f").location_state("glue_f");
    auto& silkcloth_f = b.tag("silkcloth_f").location_state("silkcloth_f");
    auto& sewing_f = b.tag("sewing_f").location_state("sewing_f");
    auto& portrait_f = b.tag("portrait_f").location_state("portrait_f");
    b.global_tag(gt_queen).location_state("queen_f");
    auto& bed_f = b.tag("bed_f").location_state("bed_f");
    auto& bulkhead_f = b.tag("bulkhead_f").location_state("bulkhead_f");
    auto& disable_sound2 = b.tag("disable_sound2").location_state("disable_sound2");

    // A function rather than a stored Cond, because the helpers take conditions by value and move
    // from them; each use below gets a fresh one.
    const auto sewing = [&] { return at_hand("sewing", sewing_f); };
    const auto portrait = [&] { return at_hand("portrait", portrait_f); };

    auto& star = b.zone("star", "", Zone::active).hint_of_token("star").cursor(QuestCursor::take);
    b.click(0, star).then({sound("take_thing"), introduce_token("star", star), zone_to(star, Zone::hidden)});
    auto& queen = b.zone("queen", "{#zones.queen}", Zone::active).no_glint().cursor(QuestCursor::tell);
    auto& mirror = b.zone("mirror_place", "{#zones.mirror_frame}", Zone::shown)
                       .cursor(QuestCursor::mission, "mirrordebris", tag_is(glue_f, 1));
    auto& stand = b.zone("embroider_stand", "{#zones.embroider_stand}", Zone::shown);
    auto& cloth = b.zone("embroider_stand_cloth", "{#zones.embroider_stand_cloth}", Zone::shown)
                      .cursor(QuestCursor::mission, "goldneedle", both(sewing(), portrait()));
    auto& bed = b.zone("bed", "{#zones.bed}", Zone::shown);
    auto& chains =
        b.zone("bulkhead_chains", "{#zones.silver_chain}", Zone::shown).cursor(QuestCursor::mission, "metalscissors");
    auto& closed = b.zone("bulkhead_closed", "{#zones.bulkhead}", Zone::shown);
    auto& open = b.zone("bulkhead_open", "{#zones.bulkhead_open}", Zone::shown).cursor(QuestCursor::mission_move);
    // The twelve pieces take trigger numbers 1 to 12, which is why the next trigger is 13. They
    // stay merely shown until that trigger makes them active.
    const std::vector<ZoneRecord*> fragments =
        b.pieces(1, "fragment", 12, "mirrordebris", Zone::shown, "{#zones.mirrordebris}");

    // Gives the first task. The mirror and its fragments become active together, so fragments
    // cannot be collected before the task exists.
    b.enter(13)
        .once()
        .when(room_opened(23))
        .then({wait(500), say("loc26_enter"), add_task("mirror"), set(task1, 1), zone_to(mirror, Zone::active),
               zones_to(fragments, Zone::active)});
    // The bed waits for the man's grating: a hint only then.
    b.enter(14)
        .once()
        .when(global_at_least(gt_trap, 1))
        .pending_while(global_is(gt_trap, 2))
        .not_counted()
        .then({set_global(gt_queen, 1), zone_to(queen, Zone::shown), zone_to(bed, Zone::active)});
    b.click(15, mirror).silent().then({say("loc26_click_mirror_place")});
    b.click(16, stand).silent().then({say("loc26_click_embroider_stand"), add_task("silk_cloth")});
    b.click(17, cloth).silent().then({say("loc26_click_embroider_stand_cloth")});
    const Actions last = {say("loc26_click_queen_task_last")};
    const auto then_last = [&](const std::string& talk) {
        Actions out{say(talk)};
        out.insert(out.end(), last.begin(), last.end());
        return out;
    };
    // Answers only until the trap is sprung. The cases are tried from the top and one reply is
    // chosen: with task1 at 2 and task2 at 1, for example, the queen gives the task2 talk followed
    // by the last one. The last list alone is the reply when no case holds.
    b.click(18, queen)
        .silent()
        .when(global_is(gt_trap, 0))
        .then({first_of({{no(room_opened(23)), {say("loc26_click_queen")}},
                         {tag_is(task4, 2), {say("loc26_click_queen_after_task")}},
                         {tag_is(task1, 1), then_last("loc26_click_queen_task1")},
                         {tag_is(task2, 1), then_last("loc26_click_queen_task2")},
                         {global_is(gt_queen_task3, 1), then_last("loc26_click_queen_task3")},
                         {tag_is(task4, 1), then_last("loc26_click_queen_task4")}},
                        last)});
    b.click(19, bed).silent().when(global_is(gt_trap, 1)).then({say("loc26_click_bed_fail")});
    // First link of a chain in which each step makes the next zone active: the bed gives the
    // chains, the win of 2603 gives the closed bulkhead, and a click on that gives the open one,
    // where mission 2602 starts.
    b.click(20, bed)
        .when(global_is(gt_trap, 2))
        .then({sound_wait("stone_move", 500), set(bed_f, 1), zone_to(bed, Zone::shown), zone_to(chains, Zone::active)});
    b.click(21, chains).silent().then({sound("clank"), say("loc26_click_bulkhead_chains")});
    b.click(22, closed)
        .then({sound_wait("open_heavy", 300), zone_to(closed, Zone::shown), zone_to(open, Zone::active),
               set(bulkhead_f, 2)});
    // The sound is off for the whole fight behind the bulkhead, lost or not, until it is won.
    b.click(23, open)
        .then({set(disable_sound2, 1)})
        .mission(2602, {set(disable_sound2, 0), zone_to(open, Zone::shown), sound("take_thing"), give("crystal4")});
    b.event(24, mission_key(2602, "crystal").str()).then({say("loc26_take_crystal")});
    b.use(25, chains, "metalscissors")
        .mission(2603, {zone_to(chains, Zone::shown), zone_to(closed, Zone::active), set(bulkhead_f, 1)});

    // The queen's tasks.
    b.use(26, queen, "pendulumoff").silent().then({say("loc26_use_pendulumoff_queen")});
    // Holds for any task2 value but 1, the exact opposite of trigger 28. It has to stay above that
    // trigger, which sets task2 to 2 and would otherwise make this refusal true within the same
    // event.
    b.use(27, queen, "pendulum").silent().when(no(tag_is(task2, 1))).then({say("loc26_use_pendulum_queen_early")});
    // The needle can be won at the canal in location22 before it is asked for, so its task is
    // added only when the player does not have it yet.
    b.use(28, queen, "pendulum")
        .when(tag_is(task2, 1))
        .then({take("pendulum"), say("loc26_use_pendulum_queen"), remove_task("strange_thing"), set(task2, 2),
               set_global(gt_queen_task3, 1), choose(no(has("goldneedle")), {add_task("find_goldneedle")}),
               add_task("embroider_king"), zone_to(stand, Zone::active)});
    b.use(29, mirror, "glue").then({take("glue"), set(glue_f, 1)});
    // Without glue the debris stays with the player; trigger 29 sets glue_f to 1, and the same use
    // then starts mission 2600.
    b.use(30, mirror, "mirrordebris")
        .silent()
        .when(tag_is(glue_f, 0))
        .then({say("loc26_fail_mirrordebris_mirror_place")});
    b.use(31, mirror, "mirrordebris")
        .when(or_won(tag_is(glue_f, 1), 2600))
        .then({say("loc26_use_mirrordebris_mirror_place0")})
        .mission(2600,
                 {take("mirrordebris"), zone_to(mirror, Zone::shown), set(task1, 2), remove_task("mirror"), wait(1500),
                  say("loc26_use_mirrordebris_mirror_place"), set(task2, 1), add_task("strange_thing")});
    b.use(32, queen, "goldneedle")
        .silent()
        .when(global_is(gt_queen_task3, 1))
        .then({say("loc26_use_goldneedle_queen")});
    b.use(33, stand, "goldneedle").silent().then({say("loc26_click_embroider_stand"), add_task("silk_cloth")});
    // The cloth may be given to the queen or put on the stand. Either way the work moves from the
    // stand zone to the cloth zone, where the needle is used.
    b.use(34, {&stand, &queen}, {"silkcloth"})
        .when(global_is(gt_queen_task3, 1))
        .then({take("silkcloth"), remove_task("silk_cloth"), set(silkcloth_f, 1), zone_to(stand, Zone::shown),
               zone_to(cloth, Zone::active)});
    b.use(35, {&stand, &cloth, &queen}, {"sewing"})
        .silent()
        .when(global_is(gt_queen_task3, 1))
        .then({take("sewing"), set(sewing_f, 1)});
    // Has no task condition, unlike the sewing above, so the portrait can be handed to the queen
    // before the embroidery is asked for; portrait_f remembers it.
    b.use(36, {&stand, &cloth, &queen}, {"portrait"})
        .silent()
        .then({say("loc26_use_portrait"), take("portrait"), set(portrait_f, 1)});
    // Names one lack at a time: with both missing, the sewing is asked for, and the portrait's
    // talk and task come on a later try once the sewing is at hand.
    b.use(37, cloth, "goldneedle")
        .silent()
        .when(no(both(sewing(), portrait())))
        .then({choose(no(sewing()), {say("loc26_no_sewing"), add_task("sewing")},
                      {say("loc26_no_portrait"), add_task("find_portrait")})});
    // Sewing and portrait may each be in the knapsack or already handed over, so each is taken
    // only if still carried. The win then sets way13to14 and adds the ring task, which the second
    // lake mission in location14 serves.
    b.use(38, cloth, "goldneedle")
        .when(or_won(both(sewing(), portrait()), 2601))
        .mission(2601,
                 {take("goldneedle"), choose(has("sewing"), {take("sewing")}),
                  choose(has("portrait"), {take("portrait")}), zone_to(cloth, Zone::shown), set(silkcloth_f, 2),
                  set_global(gt_queen_task3, 2), remove_task("embroider_king"), say("loc26_complete3"), set(task4, 1),
                  set(heads.way13to14, 1), add_task("ring")});
    b.use(39, {&queen}, {"frog", "frog2", "frog3"}).silent().then({say("loc26_use_frog_queen")});
    // The keys received here open the left lock in location23 and later the cage in location22.
    b.use(40, queen, "ring")
        .then({take("ring"), remove_task("ring"), set(task4, 2), say("loc26_use_ring_queen"), sound("take_thing"),
               give("bunchkeys"), add_task("free_mother"), wait(1200), say("loc26_use_ring_queen2")});
}

void tail(Script& s, Heads& heads)
{
    Block& t = s.tail("secret_rooms_global");
    // Second half of the banishment in location22: the talk and the task wait until the map is
    // shown. Resetting king_curse to 0 keeps later map visits quiet until the king banishes the
    // player again.
    t.map_enter(0)
        .silent()
        .when(tag_is(heads.king_curse, 1))
        .then({say("map7"), add_task("king_curse"), set(heads.king_curse, 0)});
    t.combine(1, "silkcloth", "goldneedle").silent().then({say("common_goldneedle_silkcloth")});
    t.combine(2, "glue", "mirrordebris").silent().then({say("common_mirrordebris_glue")});
    // The scroll's replies are split by gt_hiding values 0 to 3, so at most one of these triggers
    // matches a click. This one also swaps the task added by the win at the stone pile for the
    // hiding place task.
    t.thing_click(3, "scroll")
        .silent()
        .when(global_is(gt_hiding, 0))
        .then({choose(in_room(21), {say("common_click_scroll2")}, {say("common_click_scroll1")}), remove_task("scroll"),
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
    // The triggers keep the two tag records, not this local struct, so it may go when the function
    // returns. Both records must be declared before location22, location26 and tail use them.
    // Braced initialisers run left to right, so the way comes before king_curse; keep that order
    // and the order of the calls below, since declaration order is the saved game's key order, as
    // the home script notes.
    Heads heads{s.way(13, 14).map_state("lake_path_f"), s.tag("king_curse")};
    location14(s);
    prizes22(s);
    location22(s, heads);
    prizes23(s);
    location23(s);
    location26(s, heads);
    tail(s, heads);
}

} // namespace tev
