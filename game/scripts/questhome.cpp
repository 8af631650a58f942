// The home (room 92): the room with its errands and family, three closets that open into close-up
// views of their shelves, the final scene, and the sewing kit's task. The order of the
// declarations is the saved game's key order.
#include "game/scripts/questscripts.h"
#include "game/scripts/scriptwords.h"

namespace tev {

using namespace script;

namespace {

const int home_room = 92;

// A view answers for its own sub-area only.
Cond usable_view(int view, bool need_hint)
{
    return test([view, need_hint](Step& s) { return s.quest().location_usable(home_room, view, need_hint); });
}

// Sound, zone hidden, the thing flying from it.
Actions take_from(ZoneRecord& zone, const std::string& thing)
{
    return {sound("take_thing"), zone_to(zone, Zone::hidden), give_from(thing, zone)};
}

struct View {
    TagRecord* aviable;
    TagRecord* active;
};

// The close zone, the triggers that close the view (leaving, the close zone, a click once nothing
// is left) and, between them, what the caller declares.
class ViewBlock {
public:
    ViewBlock(Block& home, int number, const View& view)
        : m_block(home.sub_area(number, tag_is(*view.active, 1))),
          m_number(number),
          m_view(view)
    {
        m_close = &m_block.zone("zoom" + std::to_string(number) + "_close", "{#zones.close}", Zone::active)
                       .cursor(QuestCursor::default_cursor);
    }
    Block& block() { return m_block; }

    void closers(int first)
    {
        TagRecord& active = *m_view.active;
        const int view = m_number;
        m_block.leave(first).silent().then({set(active, 0)});
        // Pending while the view has nothing with a hint left, so the hint points at the close
        // zone; never on the view's own usability query.
        m_block.click(first + 1, *m_close)
            .pending_is(test([view](Step& s) {
                return s.call.code != qc_location_usable && !s.quest().location_usable(home_room, view, true);
            }))
            .not_counted()
            .then({set(active, 0)});
        m_block.click(first + 2).silent().then({code([view, &active](Step& s) {
            if (s.quest().location_usable(home_room, view, false))
                return;
            s.quest().wait(1500);
            active.tag.set(&s.quest(), 0);
        })});
    }

private:
    Block& m_block;
    int m_number;
    View m_view;
    ZoneRecord* m_close = nullptr;
};

// Spices are for the potion until it is brewed; sewing for the queen's embroidery until it is stitched.
Cond spicery_wanted() { return still_wanted("spicery", "quest.5.potion"); }
Cond sewing_wanted() { return still_wanted("sewing", "quest.26.sewing_f"); }

} // namespace

void quest_script_home(Script& s)
{
    Block& home = s.location(home_room).always_usable();
    auto& goldset = home.tag("goldset").location_state("goldset");
    auto& goldset_task = home.tag("goldset_task");
    auto& father = home.tag("father").location_state("father");
    auto& big_radio_f = home.tag("big_radio_f").location_state("big_radio_f");
    home.global_tag(gt_grandfather).location_state("grandfather_f");
    home.global_tag(gt_mother).location_state("mother_f");
    home.global_tag(gt_gabriel).location_state("gabriel_f");
    View views[3];
    for (int n = 1; n <= 3; ++n) {
        const std::string zoom = "zoom" + std::to_string(n);
        views[n - 1].aviable = &home.tag(zoom + "_aviable").location_state(zoom + "_aviable");
        views[n - 1].active = &home.tag(zoom + "_active").location_state(zoom + "_active");
    }

    // The room itself, while no view is open (a view's tag at 1).
    Block& room = home.sub_area(-1, test([views](Step&) {
        for (const View& view : views) {
            if (view.active->value() == 1)
                return false;
        }
        return true;
    }));
    ZoneRecord* zooms[3];
    for (int n = 1; n <= 3; ++n) {
        const View view = views[n - 1];
        // A closet is clickable while its door is open and its view has something left to do.
        zooms[n - 1] = &room.zone("zoom" + std::to_string(n) + "_zone", "{#zones.shelves}", Zone::shown)
                            .cursor(QuestCursor::zoom)
                            .state_from(
                                [view, n](Step& s) {
                                    const bool open =
                                        view.aviable->value() == 1 && s.quest().location_usable(home_room, n, false);
                                    return open ? Zone::active : Zone::shown;
                                },
                                view.active);
    }
    auto& table = room.zone("table", "{#zones.table}", Zone::active);
    auto& goldset1 = room.zone("goldset1", "{#zones.home_goldset}", Zone::active);
    auto& door1 = room.zone("door1_zone", "{#zones.closet_doors}", Zone::shown);
    auto& door2 = room.zone("door2_zone", "{#zones.closet_doors}", Zone::shown);
    auto& door3 = room.zone("door3_zone", "{#zones.closet_door}", Zone::shown);
    auto& bedsidetable = room.zone("bedsidetable", "{#zones.bedside_table}", Zone::shown).no_glint();
    auto& father_zone = room.zone("father_zone", "{#zones.father}", Zone::active).cursor(QuestCursor::tell).no_glint();
    auto& grandfather =
        room.zone("grandfather", "{#zones.grandfather}", Zone::shown).cursor(QuestCursor::tell).no_glint();
    auto& mother = room.zone("mother", "{#zones.mother}", Zone::shown).cursor(QuestCursor::tell).no_glint();
    auto& radiooff = room.zone("radiooff", "{#zones.radio}", Zone::shown).cursor(QuestCursor::take);
    auto& big_radio = room.zone("big_radio", "{#zones.bigradio}", Zone::active).no_glint();
    const auto jars = room.pieces(0, "spicery", 4, "spicery", Zone::shown, "{#zones.spicery}", {spicery_wanted()});
    auto& milkbottle = room.zone("milkbottle", "{#zones.milk_bottle}", Zone::shown).cursor(QuestCursor::take);

    // Showings: the father at home, the errands once the shaman's fifth task is given, the family
    // coming back, and the end of the story.
    room.enter(4).once().then({set(father, 1)});
    room.enter(5)
        .once()
        .when(global_is(gt_sham_task5, 1))
        .then({zones_to({jars[0], jars[1], jars[2], jars[3], &milkbottle, &door1, &door2, &door3, &bedsidetable},
                        Zone::active)});
    room.enter(6).once().silent().when(global_is(gt_grandfather, 1)).then({zone_to(grandfather, Zone::active)});
    room.enter(7).once().silent().when(global_is(gt_mother, 1)).then({zone_to(mother, Zone::active)});
    room.enter(8)
        .once()
        .when(global_is(gt_gabriel, 1))
        .then({remove_task("go_home"), wait(1000), say("home_final"), wait(2000), set(big_radio_f, 0), refresh_screen(),
               clear_items()});

    room.click(9, radiooff)
        .pending_while(zone_is(radiooff, Zone::active))
        .not_counted()
        .then({sound("take_thing"), zone_to(radiooff, Zone::hidden), give_from("radiooff", radiooff),
               say("home_take_radiooff"), add_task("radio_battery")});
    room.click(10, milkbottle)
        .then({zone_to(milkbottle, Zone::hidden), sound_wait("gulp", 1000), say("home_take_milkbottle"),
               sound("take_thing"), give("emptybottle")});
    room.click(11, big_radio).silent().then({sound_wait("turn_on", 200), code([&big_radio_f](Step& s) {
                                                 big_radio_f.tag.set(&s.quest(), 1 - big_radio_f.value());
                                             })});
    for (int n = 1; n <= 3; ++n) {
        room.click(11 + n, *zooms[n - 1])
            .pending_is(usable_view(n, true))
            .not_counted()
            .then({set(*views[n - 1].active, 1)});
    }

    // The closets.
    room.click(15, door1).silent().then(
        {sound("open_fail_light"),
         choose(has("homekey"), {say("home_click_door1_key")}, {say("home_click_door1_locked")})});
    // A closet door points only while what lies behind it is still wanted.
    const Cond behind_doors = test(
        [spices = spicery_wanted(), sewing = sewing_wanted()](Step& st) { return spices.test(st) || sewing.test(st); },
        {thing_id("spicery"), thing_id("sewing")});
    room.click(16, door2)
        .pending_while(behind_doors)
        .then({zone_to(door2, Zone::shown), sound_wait("open_light", 100), set(*views[1].aviable, 1),
               zone_to(*zooms[1], Zone::active)});
    room.click(17, door3)
        .pending_while(behind_doors)
        .then({zone_to(door3, Zone::shown), sound_wait("open_light", 100), set(*views[2].aviable, 1),
               zone_to(*zooms[2], Zone::active)});
    room.click(18, bedsidetable).silent().then({say("home_click_bedsidetable")});
    room.click(19, &goldset1, &table)
        .silent()
        .then({say("home_click_goldset1"), add_task("goldset"), set(goldset_task, 1)});

    // The family.
    room.click(20, father_zone).once().silent().then({say("home_first_click_father")});
    room.click(21, father_zone).silent().when(global_is(gt_mother, 1)).then({say("home_click_father_finish")});
    const RandomTalk talks = room.random_talk("father_zone", 4, 2);
    room.enter(22).silent().then({reset_talks(talks)});
    room.click(23, father_zone)
        .silent()
        .when(global_is(gt_mother, 0))
        .then({random_say(talks, "home_click_father", "home_click_father_finish")});
    room.click(24, grandfather).silent().then({say("home_click_grandfather")});
    room.click(25, mother).silent().then({say("home_click_mother")});

    room.use(26, {&father_zone, &table, &goldset1}, {"goldset"})
        .when(tag_is(goldset, 0))
        .then({remove_task("goldset"), say("home_use_goldset"), take("goldset"), set(goldset, 1), set(goldset_task, 2),
               zones_to({&goldset1, &table}, Zone::shown), zone_to(radiooff, Zone::active), wait(2000),
               say("home_use_goldset2")});
    int n = 27;
    for (const char* key : {"doorkey", "chestkey", "dresserkey"})
        room.use(n++, door1, key).silent().then({sound("unlock_fail"), say("common_use_wrong_key")});
    room.use(30, door1, "homekey")
        .then({zone_to(door1, Zone::shown), take("homekey"), sound_wait("unlock", 1500), sound_wait("open_light", 100),
               set(*views[0].aviable, 1), zone_to(*zooms[0], Zone::active)});
    room.use(31, father_zone, "ironclaws").silent().then({say("home_use_ironclaws_father")});
    room.use(32, father_zone, "radiooff").silent().then({say("common_use_radiooff")});
    room.use(33, father_zone, "radio").silent().then({say("home_use_radio_father")});
    room.use(34, radiooff, "battery")
        .pending_while(zone_is(radiooff, Zone::active))
        .not_counted()
        .then({take("battery"), sound("radio_on"), say("common_batteryradio"), sound("take_thing"),
               zone_to(radiooff, Zone::hidden), give_from("radio", radiooff)});
    room.use(35, father_zone, "photo").silent().then({say("home_use_photo_father")});

    // View 1: the pendulum, the glue, the silk cloth and two pieces of the sewing kit.
    ViewBlock one(home, 1, views[0]);
    Block& shelves1 = one.block();
    auto& pendulumoff =
        shelves1.zone("pendulumoff", "", Zone::active).hint_of_thing("pendulumoff").cursor(QuestCursor::take);
    Actions pendulum = take_from(pendulumoff, "pendulumoff");
    pendulum.push_back(say("home_take_pendulumoff"));
    shelves1.click(36, pendulumoff).then(std::move(pendulum));
    auto& glue = shelves1.zone("glue", "", Zone::active).hint_of_thing("glue").cursor(QuestCursor::take);
    shelves1.click(37, glue).then(take_from(glue, "glue"));
    auto& silkcloth = shelves1.zone("silkcloth", "", Zone::active).hint_of_thing("silkcloth").cursor(QuestCursor::take);
    shelves1.click(38, silkcloth).then(take_from(silkcloth, "silkcloth"));
    shelves1.pieces(39, "sewing1_", 2, "sewing", Zone::active, "{#zones.sewing}", {sewing_wanted()});
    one.closers(41);

    // Views 2 and 3: spice jars once the shaman's fifth task is given, sewing pieces once the home
    // key has been found.
    for (int view = 2; view <= 3; ++view) {
        const int first = 44 + (view - 2) * 10;
        const std::string stem = std::to_string(view) + "_";
        ViewBlock closet(home, view, views[view - 1]);
        Block& shelves = closet.block();
        const auto spices =
            shelves.pieces(first, "spicery" + stem, 2, "spicery", Zone::shown, "{#zones.spicery}", {spicery_wanted()});
        const auto sewing =
            shelves.pieces(first + 2, "sewing" + stem, 3, "sewing", Zone::shown, "{#zones.sewing}", {sewing_wanted()});
        shelves.enter(first + 5).once().when(global_is(gt_sham_task5, 1)).then({zones_to(spices, Zone::active)});
        shelves.enter(first + 6).once().when(has("homekey")).then({zones_to(sewing, Zone::active)});
        closet.closers(first + 7);
    }

    s.tail("home_global").thing_given(0, "sewing").silent().then({remove_task("sewing")});
}

} // namespace tev
