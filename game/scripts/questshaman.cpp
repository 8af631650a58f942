// The shaman's place (room 90): the way from 3 to 8 he opens, his six tasks, the masks and thoughts
// he asks for, and his talks. The order of the declarations is the saved game's key order.
#include "game/scripts/questscripts.h"
#include "game/scripts/scriptwords.h"

namespace tev {

using namespace script;

namespace {

// The king's progress has a talk for 1 to 3 only.
Action kill_king_talk()
{
    // The talk's key is put together only when the action runs, so the three possible keys are
    // listed by hand for the census. Range and list must change together.
    return code(
        [](Step& s) {
            // Progress 2 plays sham_click_shaman_kill_king2; 0, or 4 and above, says nothing.
            const int progress = global(s.quest(), gt_kill_king_progress).value();
            if (progress >= 1 && progress <= 3)
                s.quest().talk(StrCache("sham_click_shaman_kill_king" + std::to_string(progress)));
        },
        {talk_id("sham_click_shaman_kill_king1"), talk_id("sham_click_shaman_kill_king2"),
         talk_id("sham_click_shaman_kill_king3")});
}

} // namespace

// Running this only builds records; the actions run later, on events. Trigger numbers follow
// position: the eight masks take 0 to 7, the six thoughts 8 to 13, and the arrivals start at 14. A
// trigger put in between would shift the later numbers, and with them the saved keys.
void quest_script_shaman(Script& s)
{
    // Closed while 0; handing over the deercranium in trigger 34 sets it to 1.
    auto& way3to8 = s.way(3, 8);

    Block& place = s.location(90).always_usable();
    // Each task tag goes from 0, not given yet, to 1 while open and 2 once fulfilled. The fifth
    // task has no tag here: its state is the global gt_sham_task5.
    auto& task1 = place.tag("task1").location_state("task1");
    auto& task2 = place.tag("task2").location_state("task2");
    auto& task3 = place.tag("task3").location_state("task3");
    auto& task4 = place.tag("task4").location_state("task4");
    auto& task6 = place.tag("task6").location_state("task6");

    auto& shaman = place.zone("shaman", "{#zones.myauoen}", Zone::active).cursor(QuestCursor::tell).no_glint();
    auto& spicery = place.zone("spicery", "{#zones.shaman_herb}", Zone::active);
    auto& map = place.zone("map", "{#zones.map}", Zone::active);
    auto& tambourine = place.zone("tambourine", "{#zones.tambourine}", Zone::active);
    // Pointed after the soup too (a save may hold it only shown): the moths are refused there.
    auto& cauldron =
        place.zone("cauldron", "{#zones.cauldron}", Zone::active).state_from([](Step&) { return int(Zone::active); });
    auto& medallion = place.zone("medallion", "{#things.medallion}", Zone::active);

    place.pieces(0, "mask", 8, "masks", Zone::active);
    // Only shown at first, so they cannot be pointed until trigger 16 makes them active with the
    // sixth task; the list is kept for that.
    const auto thoughts = place.pieces(8, "thought", 6, "thoughts", Zone::shown, "{#zones.thought}");

    auto& staff = place.zone("staff", "{#zones.magic_staff}", Zone::active);

    // The tasks given on arrival.
    place.enter(14).once().then(
        {remove_task("goto_shaman"), set(task1, 1), wait(500), say("sham_task1_given"), add_task("sham_task1")});
    // The condition is looked at on each arrival until the trigger is done, so the task can come
    // on a much later visit than the first.
    place.enter(15)
        .once()
        .when(room_opened(20))
        .then({wait(500), say("sham_task5_given"), sound("take_thing"), zone_to(spicery, Zone::hidden),
               give_from("spicery", spicery), add_task("weld_potion"), add_task("use_potion"), set_global(gt_sham_task5, 1)});
    place.enter(16)
        .once()
        .when(room_opened(22))
        .then({set(task6, 1), wait(500), say("sham_task6_given"), add_task("sham_task6"),
               zones_to(thoughts, Zone::active)});

    // A click on the shaman: a first-time talk, then the reminder of every open task.
    place.click(17, shaman).once().silent().ends_event().then({say("sham_first_click_shaman")});
    // Trigger 17 ends the event, so the very first click gets its talk alone. From the next click
    // on, the reminders below each test their own task: with tasks 1 and 6 both open, both are
    // spoken, in this order.
    place.click(18, shaman)
        .silent()
        .when(tag_is(task1, 1))
        .then({code(
            [](Step& s) {
                s.quest().talk(
                    StrCache(Quest::has_thing(StrCache("masks")) ? "sham_click_shaman1_2" : "sham_click_shaman1"));
            },
            {talk_id("sham_click_shaman1_2"), talk_id("sham_click_shaman1"), thing_id("masks")})});
    place.click(19, shaman).silent().when(tag_is(task2, 1)).then({say("sham_click_shaman2")});
    place.click(20, shaman).silent().when(tag_is(task3, 1)).then({say("sham_click_shaman3")});
    place.click(21, shaman).silent().when(tag_is(task4, 1)).then({say("sham_click_shaman4")});
    place.click(22, shaman).silent().when(global_is(gt_sham_task5, 1)).then({say("sham_click_shaman5")});
    place.click(23, shaman).silent().when(tag_is(task6, 1)).then({say("sham_click_shaman6")});
    place.click(24, shaman).silent().when(global_at_least(gt_kill_king_progress, 1)).then({kill_king_talk()});

    // Random talks once his story is told.
    const RandomTalk talks = place.random_talk("shaman", 3, 2);
    // Each arrival starts the count afresh: two of the three talks, then the finish talk.
    place.enter(25).silent().then({reset_talks(talks)});
    // A task4 of 2 stands for the first four tasks, since completing one opens the next. Tasks 5
    // and 6 come from arrivals instead, so each needs its own test. King progress must be exactly
    // 0, which excludes the talk of trigger 24.
    place.click(26, shaman)
        .silent()
        .when(global_is(gt_kill_king_progress, 0))
        .when(tag_is(task4, 2))
        .when(no(global_is(gt_sham_task5, 1)))
        .when(no(tag_is(task6, 1)))
        .then({random_say(talks, "sham_click_shaman_random", "sham_click_shaman_random_finish")});

    // His things.
    place.click(27, staff).silent().then({say("sham_task1_click")});
    place.click(28, map).silent().then({say("sham_task2_click"),
                                        code(
                                            [&task2](Step& s) {
                                                // Task 2 at 0 or 2 leaves the first talk alone. The
                                                // captured reference stays good because the tag's
                                                // record and this action belong to the same script.
                                                if (task2.value() == 1)
                                                    s.quest().talk(StrCache("sham_task2_click2"));
                                            },
                                            {talk_id("sham_task2_click2")})});
    place.click(29, tambourine)
        .silent()
        .then({say("sham_task3_click"),
               code(
                   [&task3](Step& s) {
                       if (task3.value() == 1)
                           s.quest().talk(StrCache("sham_task3_click2"));
                   },
                   {talk_id("sham_task3_click2")})});
    place.click(30, medallion).silent().then({say("sham_task6_click")});
    place.click(31, cauldron).silent().then({say("sham_task4_click")});
    place.click(32, spicery).silent().then({say("sham_click_spicery")});

    // What he asked for, brought.
    place.use(33, shaman, "masks")
        .then({take("masks"), remove_task("sham_task1"), say("sham_task1_complete1"), add_task("destroy_gloom"),
               set(task1, 2), set_global(gt_global_snow, 1), sound("take_thing"), zone_to(staff, Zone::hidden),
               give_from("staff", staff), wait(2000), say("sham_task2_given"), set(task2, 1), add_task("sham_task2"),
               say("common_leave_room")});
    // One gift closes a task and opens the next: task2 goes to 2, the way from 3 to 8 opens, the
    // map is handed over and task3 goes to 1.
    place.use(34, shaman, "deercranium")
        .then({take("deercranium"), remove_task("sham_task2"), set(task2, 2), wait(2000), say("sham_task2_complete"),
               set(way3to8, 1), sound("take_thing"), zone_to(map, Zone::hidden), give_from("map", map), wait(1500),
               say("sham_task3_given"), set(task3, 1), add_task("sham_task3")});
    place.use(35, shaman, "crystalflower")
        .then({take("crystalflower"), remove_task("sham_task3"), say("sham_task3_complete"), set(task3, 2), wait(2000),
               say("sham_task3_complete2"), sound("take_thing"), zone_to(tambourine, Zone::hidden),
               give_from("tambourine", tambourine), wait(1500), say("sham_task4_given"), set(task4, 1),
               add_task("sham_task4")});
    place.use(36, shaman, "mushrooms")
        .then({take("mushrooms"), remove_task("sham_task4"), say("sham_task4_complete"), wait(1000), set(task4, 2),
               wait(2000), say("sham_task4_complete2"), sound("take_thing"), give("sup"), add_task("spirit_stones")});
    place.use(37, shaman, "thoughts")
        .then({take("thoughts"), remove_task("sham_task6"), set(task6, 2), say("sham_task6_complete"),
               say("sham_task6_complete2"), sound("take_thing"), zone_to(medallion, Zone::hidden),
               give_from("medallion", medallion), wait(1500)});
    // There is no take here: the photo stays with the player, and the store's merchant can still
    // be given it in his trigger 21.
    place.use(38, shaman, "photo").silent().then({say("sham_use_photo"), set_global(gt_way8to_store, 1)});
    // These last four only talk: nothing is taken and no tag changes.
    place.use(39, shaman, "ironclaws").silent().then({say("sham_use_ironclaws")});
    place.use(40, shaman, "breakfast").silent().then({say("sham_use_breakfast")});
    place.use(41, shaman, "sup").silent().then({say("sham_use_sup")});
    place.use(42, cauldron, "moths").silent().then({say("sham_use_moths_cauldron")});
}

} // namespace tev
