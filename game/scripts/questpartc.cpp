// The outside area: locations 1 to 8, the ways between them and the map talks. The keys these
// records make are a saved game's: their order and numbers stay as they are.
#include "game/scripts/questscripts.h"
#include "game/scripts/scriptwords.h"

namespace tev {

namespace {

using namespace script;

// The location blocks that bind gt_global_snow play this sound while that global is 1, so it falls
// silent once the win of mission 6 sets the global to 0.
const char* const snowstorm = "sound/ambient/mountain_snowstorm.ogg";

// Tags that more than one location, or the map, depends on. The members are references to records
// the Script hands out, so a const Head still lets the handlers change the tags, and those records
// must outlive the handlers built here.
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
    // Braced initialisers run from left to right, so these records are made in the order written.
    // Moving a member means moving its line here too, and that changes the order in which the
    // records are made.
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
    // The question is put when the condition is tested, not when the script is built. The
    // arguments are captured by value because the condition outlives this call.
    return test([=](Step& s) { return s.quest().location_usable(location, sub, need_hint); });
}

// A click on a passage zone: pending exactly while its room is not opened, done or not.
TriggerRecord& passage_click(Block& block, int number, ZoneRecord& zone)
{
    // The room is read once, while the script is being built, so the zone must already have had
    // passage() called on it. For pass10 this gives room 10, both for the pending test and for
    // go_to.
    const int room = zone.passage_room();
    return block.click(number, zone).pending_is(no(room_status_is(room, rs_opened))).not_counted().then({go_to(room)});
}

Actions take_from_zone(ZoneRecord& zone, const std::string& thing)
{
    // Returns a fresh list on each call, so a caller may append its own actions before handing it
    // over, as the photo and the grapnel do.
    return {sound("take_thing"), zone_to(zone, Zone::hidden), give_from(thing, zone)};
}

// The tag zoom1_active splits this location into two sub-areas with opposite conditions: the
// outside view while it isn't 1, and the inside of the bag while it is. Setting that tag is what
// opens and closes the zoom.
void location1(Script& s, const Head& h)
{
    Block& one = s.location(1);
    auto& monster = one.tag("monster").location_state("troll");
    one.global_tag(gt_global_snow).music_when(1, snowstorm).location_state("snow");
    auto& aviable = one.tag("zoom1_aviable").location_state("zoom1_aviable");
    auto& active = one.tag("zoom1_active").location_state("zoom1_active");

    // This is the exact opposite of the condition on sub-area 1 below. If one is changed without
    // the other, both areas or neither could be live at once.
    Block& view = one.sub_area(-1, no(tag_is(active, 1)));
    auto& bag =
        view.zone("zoom1_zone", "{#zones.leather_bag}", Zone::shown)
            .cursor(QuestCursor::zoom)
            .state_from(
                [&aviable](Step& st) {
                    // The bag is active only after the snowheap mission has set zoom1_aviable to
                    // 1, and only while the quest still finds sub-area 1 usable. An emptied bag
                    // can thus drop back to shown without any handler changing it.
                    return aviable.value() == 1 && st.quest().location_usable(1, 1, false) ? Zone::active : Zone::shown;
                },
                &active);
    auto& troll = view.zone("troll", "{#zones.troll}", Zone::active).cursor(QuestCursor::mission, "tambourine");
    // The two sticks account for record numbers 0 and 1, which is why the next record is 2.
    // Another stick here would run into the numbers that follow.
    view.pieces(0, "stick", 2, "wood", Zone::active, "{#zones.wood}");
    auto& pass10 = view.zone("pass10", "{#zones.catacombs}", Zone::shown).passage(10);
    passage_click(view, 2, pass10);
    auto& snowheap = view.zone("snowheap", "{#zones.snowheap}", Zone::active).cursor(QuestCursor::mission);
    view.enter(3).once().silent().then({sound("demon_alert")});
    // With need_hint true the click counts as pending while the quest finds something to do inside
    // the bag. Its effect is to set zoom1_active, which swaps the view for the zoom.
    view.click(4, bag).pending_is(usable_query(1, 1, true)).not_counted().then({sound("inspect_bag"), set(active, 1)});
    view.click(5, troll).once().silent().ends_event().then({say("loc1_click_troll"), add_task("catacombs")});
    view.click(6, troll).silent().then({choose(has("tambourine"), {say("loc1_need_tambourine")},
                                               {sound("demon_alert"), say("common_click_mountain_spirit")})});
    // Mission 101 sets zoom1_aviable before it activates the bag, because the bag's computed state
    // stays at shown while that tag is 0.
    view.click(7, snowheap)
        .then({say("loc1_click_snowheap")})
        .mission(
            101,
            {zone_to(snowheap, Zone::shown), set(aviable, 1), zone_to(bag, Zone::active), wait(800), say("loc1_bag")});
    view.use(8, troll, "breakfast").silent().then({say("common_use_breakfask_troll")});
    // Beating the spirit opens the way to location 10: the way tag is set and the passage zone
    // becomes active together. The spirit's zone drops to shown, so the meeting isn't offered
    // again.
    view.use(9, troll, "tambourine")
        .then({sound_wait("play_tambourine", 2500), say("common_use_tambourine_mountain_spirit")})
        .mission(100,
                 {zone_to(troll, Zone::shown), set(monster, 1), wait(2300), set(h.way1to10, 1), set(h.caves_back_f, 1),
                  set(h.spirit_1_f, 1), say("loc1_remove_troll"), zone_to(pass10, Zone::active), know_token("heal")});
    // A lost fight brings just a talk. No tag or zone changes, so the troll can be met again with
    // the tambourine.
    view.mission_ended(10, 100, gs_fail).silent().then({say("common_fight_mountain_spirit_fail")});

    Block& zoom = one.sub_area(1, tag_is(active, 1));
    auto& close = zoom.zone("zoom1_close", "{#zones.close}", Zone::active).cursor(QuestCursor::default_cursor);
    auto& breakfast = zoom.zone("breakfast", "", Zone::active).hint_of_thing("breakfast").cursor(QuestCursor::take);
    zoom.click(11, breakfast).then(take_from_zone(breakfast, "breakfast"));
    auto& photo = zoom.zone("photo", "", Zone::active).hint_of_thing("photo").cursor(QuestCursor::take);
    // The photo needs two more actions than an ordinary pick-up, so the common list is extended
    // here and then moved into the record.
    Actions take_photo = take_from_zone(photo, "photo");
    take_photo.push_back(add_task("photo"));
    take_photo.push_back(say("loc1_take_photo"));
    zoom.click(12, photo).then(std::move(take_photo));
    // Leaving puts the tag back to 0, so the location opens on its outside view next time and not
    // inside the bag.
    zoom.leave(13).silent().then({set(active, 0)});
    // Asked for the zoom itself, the question would ask itself again.
    zoom.click(14, close)
        .pending_is(test([](Step& st) {
            // The step may carry no such query, in which case data() gives null and the test goes
            // on to the question below. A query about sub-area 1 gets false at once, which is what
            // breaks the circle.
            const auto* query = st.data<QDLocationUsable>();
            if (query && query->m_sub_room == 1)
                return false;
            // The close button becomes pending when nothing hinted is left in the bag. While the
            // breakfast or the photo still counts as usable, closing isn't the thing to do next.
            return !st.quest().location_usable(1, 1, true);
        }))
        .not_counted()
        .then({set(active, 0)});
    // This record names no zone. If a click leaves sub-area 1 no longer usable, the zoom waits
    // 1500 and closes itself, so a player who has emptied the bag needn't find the close button.
    zoom.click(15).silent().then({choose(no(test([](Step& st) { return st.quest().location_usable(1, 1, false); })),
                                         {wait(1500), set(active, 0)})});
}

// Two separate threads meet here: the gloom, which the staff removes to open the way to location
// 5, and the stone spirit, whose defeat frees the door key. The spirit's counters are shared with
// location 4, and the two places can be done in either order.
void location2(Script& s, const Head& h)
{
    Block& two = s.location(2);
    auto& demon = two.tag("demon").location_state("demon");
    auto& morok = two.tag("morok").location_state("morok");
    two.global_tag(gt_global_snow).location_state("snow").music_when(1, snowstorm);

    auto& doorkey = two.zone("doorkey", "", Zone::shown).hint_of_thing("doorkey").cursor(QuestCursor::take);
    two.click(0, doorkey).then(take_from_zone(doorkey, "doorkey"));
    auto& stone = two.zone("stone", "{#zones.strange_stone}", Zone::active);
    auto& troll = two.zone("troll", "{#zones.troll}", Zone::shown).cursor(QuestCursor::mission, "tambourine");
    two.pieces(1, "stick", 6, "wood", Zone::active, "{#zones.wood}");
    auto& gloom =
        two.zone("morok_zone", "{#zones.morok}", Zone::active).cursor(QuestCursor::mission, "staff").no_glint();

    // The task removed here is the one the ice mission of location 7 adds, so the first visit
    // closes it and starts the next.
    two.enter(7).once().silent().then({remove_task("go_to_2"), add_task("gloom")});
    two.thing_given(8, "wood", 7).when(no(room_opened(3))).silent().then({say("loc2_wood_complete")});
    // Three records share this zone. Without the staff, 9 speaks on each click while 10 changes
    // the tasks and opens the way to the shaman a single time. With the staff only 11 applies.
    two.click(9, gloom).when(no(has("staff"))).silent().then({say("loc2_click_morok")});
    two.click(10, gloom)
        .once()
        .when(no(has("staff")))
        .then({remove_task("gloom"), add_task("goto_shaman"), set(h.way8to_shaman, 1)});
    two.click(11, gloom).when(has("staff")).silent().then({say("common_need_staff")});
    two.click(12, troll).silent().then({sound("demon_alert"), say("common_click_mountain_spirit")});
    two.click(13, stone).silent().then({say("loc2_click_stone")});
    // The way2to5 tag set here is also what the sixth map talk waits for.
    two.use(14, gloom, "staff")
        .mission(201,
                 {remove_task("destroy_gloom"), set(h.way2to5, 1), set(morok, 1), zone_to(gloom, Zone::shown),
                  say("loc2_dispel_gloom"), say("common_leave_room")});
    // The counter goes up before it is tested. At the first stone it becomes 1: the sup stays and
    // the introductory talk is heard. At the second, here or in location 4, it becomes 2: the sup
    // and the task go, and the talk is skipped. Testing before the increment would shift both
    // results by one stone.
    two.use(15, stone, "sup")
        .then({sound_wait("spill", 500), increment(h.open_stones),
               choose(tag_at_least(h.open_stones, 2), {take("sup"), remove_task("spirit_stones")}),
               sound("demon_alert"), set(demon, 1), set(h.stone_2_f, 1), zone_to(stone, Zone::shown), wait(3500),
               zone_to(troll, Zone::active),
               choose(tag_is(h.open_stones, 1), {say("common_stone_mountain_spirit_met")})});
    // The dispel counter rises in the mission's own list, not when the tambourine is played, so a
    // lost fight doesn't count. The tambourine is kept at 1 and taken at 2, since the other
    // stone's spirit needs it too.
    two.use(16, troll, "tambourine")
        .then({sound_wait("play_tambourine", 2500), say("common_use_tambourine_mountain_spirit")})
        .mission(200,
                 {increment(h.dispel_stones), choose(tag_at_least(h.dispel_stones, 2), {take("tambourine")}),
                  zone_to(troll, Zone::shown), set(demon, 2), wait(2300), zone_to(doorkey, Zone::active)});
    two.mission_ended(17, 200, gs_fail).silent().then({say("common_fight_mountain_spirit_fail")});
}

// What a pylon's tag names: index 0 is the empty pylon.
const char* const crystals[5] = {"", "crystal1", "crystal2", "crystal3", "crystal4"};

// The crystal on the pylon back into the knapsack and the hand. A value past the table (a damaged
// or edited profile) gives nothing, and the pylon is emptied all the same.
Action take_back(TagRecord& pylon)
{
    // The second argument lists the things the body may hand out. Keep it in step with the
    // crystals table.
    return code(
        [&pylon](Step& s) {
            const int value = pylon.value();
            // The lower bound skips the empty entry and the upper one guards the five-entry table.
            // A value of 3 gives crystal3.
            if (value >= 1 && value <= 4) {
                const StrCache crystal(crystals[value]);
                s.quest().give_thing(crystal, SharedPtr<Sprite>());
                s.quest().select_thing(crystal);
                // The same action runs from a click on the pylon and from using a crystal on it.
                // When the step carries no mouse click, data() gives null and there is no flag to
                // set.
                if (auto* click = s.data<QDMouseClick>())
                    click->m_keep_held = true;
            }
            // Emptying comes last, after the value has been read, and outside the range check.
            pylon.target().set(&s.quest(), 0);
        },
        {thing_id("crystal1"), thing_id("crystal2"), thing_id("crystal3"), thing_id("crystal4")});
}

// Index n - 1 in both vectors belongs to pylon n. The pointers are borrowed, and light_check keeps
// copies of them in its conditions, so the records must stay where they are. All members have to
// be filled in before light_check is called, as it dereferences the ball zone while building its
// actions.
struct Altar {
    std::vector<TagRecord*> pylons;
    TagRecord* ball;
    std::vector<ZoneRecord*> pylon_zones;
    ZoneRecord* sunglassball;
};

// Each crystal on the pylon of its number and the ball on the altar light the ball. With the ball
// there and every pylon holding a crystal in another order, the ball stays dark, and Wren says so.
Action light_check(const Altar& a)
{
    // Pylons 1, 2, 3, 4 with the ball at 1 pass. Pylons 2, 1, 3, 4 fail at n = 1 and fall through
    // to the wrong-order test. The ball's tag is 0 before it is placed, 1 when dark on the altar
    // and 2 when lit.
    Cond arranged = test([a](Step&) {
        for (int n = 1; n <= 4; ++n) {
            if (a.pylons[static_cast<std::size_t>(n - 1)]->value() != n)
                return false;
        }
        return a.ball->value() == 1;
    });
    // On its own this would also be true of the right order. It means a wrong order only because
    // it is asked after the first test has failed. With pylons 2, 1, 0, 4 it is false, and nothing
    // is said.
    Cond all_set = test([a](Step&) {
        for (const TagRecord* pylon : a.pylons) {
            if (pylon->value() < 1)
                return false;
        }
        return a.ball->value() == 1;
    });
    // The ball moves to 2 at the start, so neither test can pass again and the lighting can't
    // repeat. The pylons then stop being active, and the ball can be picked up. The global becomes
    // 3, which still satisfies the "at least 2" tests in location 3.
    return choose(std::move(arranged),
                  {wait(500), set(*a.ball, 2), wait(1900), sound_wait("light_infill", 2000),
                   zones_to(a.pylon_zones, Zone::shown), zone_to(*a.sunglassball, Zone::active),
                   remove_task("sunglassball"), set_global(gt_hiding, 3)},
                  {choose(std::move(all_set), {wait(500), say("loc3_wrong_order")})});
}

// The puzzle allows any crystal on any pylon, in any sequence, with the ball before, between or
// after them. That works because each placement ends in the same light_check.
void location3(Script& s)
{
    Block& three = s.location(3);
    auto& morok = three.tag("morok").location_state("morok");
    auto& ball = three.tag("ball").location_state("ball");
    // The ball zone is null for now, because it is made further down. It must be filled in before
    // the first call of light_check.
    Altar a{{}, &ball, {}, nullptr};
    for (int n = 1; n <= 4; ++n) {
        const std::string name = "pylon" + std::to_string(n) + "_f";
        a.pylons.push_back(&three.tag(name).location_state(name));
    }
    three.global_tag(gt_global_snow).location_state("snow").music_when(1, snowstorm);

    auto& altar = three.zone("altar", "{#zones.altar}", Zone::active);
    for (int n = 1; n <= 4; ++n) {
        // The take cursor depends on the tag, so it goes with a pylon that holds a crystal and not
        // with an empty one.
        a.pylon_zones.push_back(
            &three.zone("pylon" + std::to_string(n), "{#zones.pylon}", Zone::shown)
                 .cursor(QuestCursor::take, tag_at_least(*a.pylons[static_cast<std::size_t>(n - 1)], 1)));
    }
    auto& sunglassball =
        three.zone("sunglassball", "", Zone::shown).hint_of_thing("sunglassball").cursor(QuestCursor::take);
    a.sunglassball = &sunglassball;
    three.click(0, sunglassball).then(take_from_zone(sunglassball, "sunglassball"));
    int number = 1;
    // The order of the names fixes the record numbers: stick1 gets 1, stick2 gets 2 and stick5
    // gets 3. A name put in the middle would renumber those after it, and a fourth would collide
    // with record 4.
    for (const char* name : {"stick1", "stick2", "stick5"}) {
        auto& stick = three.zone(name, "{#zones.wood}", Zone::active).cursor(QuestCursor::take);
        three.click(number++, stick).then(take_from_zone(stick, "wood"));
    }
    // This stick has no click of its own; its wood comes with the win over the gloom in mission
    // 300.
    auto& stick6 = three.zone("stick6", "", Zone::shown);
    auto& gloom =
        three.zone("morok_zone", "{#zones.morok}", Zone::active).no_glint().cursor(QuestCursor::mission, "staff");
    auto& king = three.zone("king", "{#zones.king_face}", Zone::shown);

    // One of the five things is enough. The list after the lambda repeats the names that the loop
    // asks about, so a thing added to one belongs in the other.
    Cond carrying = test(
        [](Step&) {
            for (const char* thing : {"crystal1", "crystal2", "crystal3", "crystal4", "darkglassball"}) {
                if (Quest::has_thing(StrCache(thing)))
                    return true;
            }
            return false;
        },
        {thing_id("crystal1"), thing_id("crystal2"), thing_id("crystal3"), thing_id("crystal4"),
         thing_id("darkglassball")});
    three.enter(4).once().when(std::move(carrying)).then({zones_to(a.pylon_zones, Zone::active)});
    three.click(5, gloom).silent().then({say("common_need_staff")});
    three.click(6, king).then({say("loc3_click_king"), zone_to(king, Zone::shown)});
    // The test of gt_hiding comes first and hides gt_trap: once hiding is 2 or more, the trap no
    // longer decides which talk is heard.
    three.click(7, altar).silent().then(
        {choose(global_at_least(gt_hiding, 2), {say("loc3_click_altar2")},
                {choose(global_is(gt_trap, 1), {say("loc3_click_pylon2")}, {say("loc3_click_altar")})})});
    three.use(8, gloom, "staff")
        .mission(300,
                 {set(morok, 1), zone_to(gloom, Zone::shown), zone_to(king, Zone::active), wait(1000),
                  sound("take_thing"), zone_to(stick6, Zone::hidden), give_from("wood", stick6)});
    // The tag is set before the check so that a ball placed last, on four crystals already in
    // order, lights at once.
    three.use(9, altar, "darkglassball")
        .then({sound("placing1"), take("darkglassball"), zone_to(altar, Zone::shown), set(ball, 1), light_check(a)});
    three.use(10, {&altar}, {"crystal1", "crystal2"})
        .when(global_at_least(gt_hiding, 2))
        .silent()
        .then({say("loc3_use_crystal_altar")});
    three.use(11, {&altar}, {"crystal3", "crystal4"})
        .when(global_at_least(gt_hiding, 2))
        .silent()
        .then({say("loc3_use_crystal_altar")});

    // Six numbers go to each pylon, two clicks and four uses: pylon 1 has 12 to 17, pylon 2 has 18
    // to 23, and pylon 4 ends at 35. Adding a record inside the loop would move those of the later
    // pylons.
    number = 12;
    for (int n = 1; n <= 4; ++n) {
        TagRecord& pylon = *a.pylons[static_cast<std::size_t>(n - 1)];
        ZoneRecord& zone = *a.pylon_zones[static_cast<std::size_t>(n - 1)];
        three.click(number++, zone)
            .when(tag_is(pylon, 0))
            .silent()
            .then({choose(global_at_least(gt_hiding, 2), {say("loc3_click_pylon")}, {say("loc3_click_pylon2")})});
        // Taking a crystal back works whether it is right or wrong, but it is pending only for a
        // wrong one. Crystal 3 on pylon 2 is pending; crystal 2 there is not.
        three.click(number++, zone)
            .when(tag_at_least(pylon, 1))
            .pending_is(no(tag_is(pylon, n)))
            .not_counted()
            .ends_event()
            .then({take_back(pylon)});
        for (int k = 1; k <= 4; ++k) {
            const std::string crystal = crystals[k];
            auto& set_on = three.use(number++, {&zone}, {crystals[k]});
            // Only the matching crystal is marked as something to do, and only while it is
            // carried. The other three combinations work just the same but stay silent.
            if (k == n)
                set_on.pending_is(has(crystal)).not_counted();
            else
                set_on.silent();
            // The old crystal must come back before the tag is overwritten, or it would be lost.
            // With crystal 3 on pylon 2 and crystal 2 used on it, crystal3 is returned, the tag
            // goes to 0, crystal2 leaves the knapsack, the tag becomes 2, and the check then reads
            // the new value.
            set_on.ends_event().then({choose(tag_at_least(pylon, 1), {take_back(pylon)}), take(crystal),
                                      sound("placing2"), set(pylon, k), light_check(a)});
        }
    }
}

// This is the second of the two spirit stones, built on the same shared counters as location 2.
// Its spirit guards the grapnel, while the frozen climber gives the matches that location 5 needs
// for its fire.
void location4(Script& s, const Head& h)
{
    Block& four = s.location(4);
    auto& demon = four.tag("demon").location_state("demon");
    auto& man = four.tag("man").location_state("man");
    four.global_tag(gt_global_snow).location_state("snow").music_when(1, snowstorm);

    auto& grapnel = four.zone("grapnel", "", Zone::shown).hint_of_thing("grapnel").cursor(QuestCursor::take);
    Actions take_grapnel = take_from_zone(grapnel, "grapnel");
    take_grapnel.push_back(set_global(gt_grapnel, 2));
    // The rope is looked for at the moment of taking, so the talk fits whichever of the two things
    // was found first.
    take_grapnel.push_back(choose(has("rope"), {say("loc4_take_grapnel_rope")}, {say("loc4_take_grapnel")}));
    four.click(0, grapnel).then(std::move(take_grapnel));
    auto& stone = four.zone("stone", "{#zones.strange_stone}", Zone::active);
    auto& troll = four.zone("troll", "{#zones.troll}", Zone::shown).cursor(QuestCursor::mission, "tambourine");
    auto& frozen = four.zone("man_frozed", "{#zones.frozen_body}", Zone::active).cursor(QuestCursor::mission);
    auto& climber = four.zone("man_opened", "{#zones.dead_climber}", Zone::shown).no_glint();
    four.pieces(1, "stick", 4, "wood", Zone::active, "{#zones.wood}");

    four.enter(5).once().silent().then({wait(500), say("loc4_enter")});
    four.click(6, frozen)
        .then({say("loc4_click_man_frozed")})
        .mission(400,
                 {zone_to(frozen, Zone::shown), set(man, 1), wait(700), say("loc4_use_man_frozed_pick"),
                  sound_wait("inspect_bag", 500), say("loc4_take_matches"), sound("take_thing"), give("matches"),
                  zone_to(climber, Zone::active)});
    four.click(7, climber).silent().then({say("loc4_click_man_opened")});
    four.click(8, stone).silent().then({say("loc4_click_stone")});
    four.click(9, troll).silent().then({sound("demon_alert"), say("common_click_mountain_spirit")});
    // The steps match those of the stone in location 2, so a change to the counting has to be made
    // in both. The last talk belongs to this place and is heard whether this stone is first or
    // second.
    four.use(10, stone, "sup")
        .then({sound_wait("spill", 500), increment(h.open_stones),
               choose(tag_at_least(h.open_stones, 2), {take("sup"), remove_task("spirit_stones")}),
               sound("demon_alert"), set(demon, 1), set(h.stone_4_f, 1), zone_to(stone, Zone::shown), wait(3500),
               zone_to(troll, Zone::active),
               choose(tag_is(h.open_stones, 1), {say("common_stone_mountain_spirit_met")}),
               say("loc4_mountain_spirit_met")});
    // The climber's zone is set to shown along with the spirit's, and the grapnel becomes active
    // only after the wait that follows.
    four.use(11, troll, "tambourine")
        .then({sound_wait("play_tambourine", 2500), say("common_use_tambourine_mountain_spirit")})
        .mission(401,
                 {increment(h.dispel_stones), choose(tag_at_least(h.dispel_stones, 2), {take("tambourine")}),
                  zone_to(troll, Zone::shown), zone_to(climber, Zone::shown), set(demon, 2), say("loc4_win"),
                  wait(2300), zone_to(grapnel, Zone::active)});
    four.mission_ended(12, 401, gs_fail).silent().then({say("common_fight_mountain_spirit_fail")});
}

// The fireplace goes through a chain of zones, each step retiring one and activating the next: old
// fire, branches, fire, boiling water, potion. The burning fire also brings in the second stone
// pile and the stone head, and the head opens the passage to location 6.
void location5(Script& s, const Head& h)
{
    Block& five = s.location(5);
    auto& fire = five.tag("fire").location_state("fire");
    auto& idol_pos = five.tag("idol_pos").location_state("idol_pos");
    auto& branches_t = five.tag("branches_t").location_state("branches");
    auto& pot = five.tag("pot").location_state("pot");
    auto& potion = five.tag("potion").location_state("potion");
    auto& ingredients = five.tag("ingredients_count").location_state("ingredients_count");
    auto& stonepile1 = five.tag("stonepile1").location_state("stonepile1");
    auto& stonepile2 = five.tag("stonepile2").location_state("stonepile2");

    auto& fire1 = five.zone("fire1", "{#zones.old_fire}", Zone::active);
    auto& fire2 = five.zone("fire2", "{#zones.fire}", Zone::shown);
    auto& branches = five.zone("branches", "{#zones.firewood}", Zone::shown);
    auto& idol = five.zone("idol", "{#zones.stone_head}", Zone::shown);
    auto& pot2 = five.zone("pot2", "{#zones.boil_water}", Zone::shown);
    auto& pot3 = five.zone("pot3", "{#zones.boil_potion}", Zone::shown);
    auto& deercranium = five.zone("deercranium", "", Zone::shown);
    auto& crystal = five.zone("crystal", "", Zone::shown);
    auto& pass6 = five.zone("pass6", "{#zones.passage}", Zone::shown).passage(6);
    passage_click(five, 0, pass6);
    auto& pile1 = five.zone("stone_pile1_big", "{#zones.stonepile}", Zone::active).cursor(QuestCursor::mission);
    auto& pile2 = five.zone("stonepile2_big", "{#zones.stonepile}", Zone::shown).cursor(QuestCursor::mission);

    five.enter(1).once().silent().then({wait(500), say("loc5_enter")});
    five.click(2, pile1)
        .then({say("common_click_stone")})
        .mission(500,
                 {say("loc5_take_deercranium"), sound("take_thing"), zone_to(deercranium, Zone::hidden),
                  give_from("deercranium", deercranium), zone_to(pile1, Zone::shown), set(stonepile1, 1), wait(1000)});
    five.click(3, pile2)
        .then({say("common_click_stone")})
        .mission(501,
                 {zone_to(pile2, Zone::shown), set(stonepile2, 1), wait(1500), sound("take_thing"),
                  introduce_token("crystal", crystal), zone_to(crystal, Zone::hidden)});
    // This answers the crystal token that mission 501 introduces. The talk is left out if room 6
    // is already open.
    five.event(4, mission_key(501, "crystal").str()).then({choose(no(room_opened(6)), {say("loc5_take_crystal")})});
    // The task is added only once room 3 is open, though the talk is heard either way. Clicking
    // the laid branches adds it without that condition.
    five.click(5, fire1).silent().then({say("loc5_click_fire_place"), choose(room_opened(3), {add_task("fire")})});
    five.click(6, branches)
        .silent()
        .then({choose(has("matches"), {say("loc5_click_fire_place_ready_for_mathes")},
                      {say("loc5_click_fire_place_no_mathes")}),
               add_task("fire")});
    five.click(7, fire2).silent().then({say("loc5_click_fire")});
    five.click(8, pot2).silent().then(
        {choose(global_is(gt_sham_task5, 0), {say("loc5_click_pot")}, {say("loc5_click_pot_illusion")})});
    five.click(9, pot3).silent().then({say("loc5_click_potion")});
    five.click(10, idol).then({zone_to(idol, Zone::shown), set(idol_pos, 1), sound_wait("rock_move", 3000),
                               set(h.way5to6, 1), set(h.head_5_f, 1), zone_to(pass6, Zone::active)});
    five.use(11, fire1, "wood")
        .then({take("wood"), sound_wait("branches_on_fire", 200), set(branches_t, 1), zone_to(branches, Zone::active),
               zone_to(fire1, Zone::shown)});
    // Lighting the fire is the one step that activates the second pile and the stone head, both of
    // which start as shown.
    five.use(12, branches, "matches")
        .then({take("matches"), sound_wait("matches", 1000), set(fire, 1), set(h.cave_mini_back_f, 1),
               zone_to(branches, Zone::shown), zones_to({&fire2, &pile2, &idol}, Zone::active), remove_task("fire"),
               wait(1500), say("loc5_fire")});
    five.use(13, fire2, "breakfast").silent().then({say("common_bad_idea")});
    five.use(14, fire2, "photo").silent().then({say("common_bad_idea")});
    five.use(15, pot2, "breakfast").silent().then({say("common_bad_idea")});
    // The pot's tag passes through 1 and reaches 2 after the wait. The water's zone becomes active
    // last, so nothing can be thrown in before then.
    five.use(16, fire2, "pot")
        .then({take("pot"), zone_to(fire2, Zone::shown), set(pot, 1), wait(2400), set(pot, 2),
               zone_to(pot2, Zone::active)});
    // Only the second ingredient finishes the potion.
    auto throw_in = [&](const std::string& thing) -> Actions {
        // Moths and spicery may come in either order: the first makes the count 1 and the test
        // fails, the second makes it 2 and the pot becomes a potion. The count must rise before
        // the test.
        return {take(thing), sound("throw_in_water"), increment(ingredients),
                choose(tag_is(ingredients, 2),
                       {set(potion, 1), zone_to(pot2, Zone::shown), zone_to(pot3, Zone::active),
                        say("loc5_potion_ready"), remove_task("weld_potion")})};
    };
    five.use(17, pot2, "moths").then(throw_in("moths"));
    five.use(18, pot2, "spicery").then(throw_in("spicery"));
    five.use(19, pot3, "emptybottle")
        .then({zone_to(pot3, Zone::shown), take("emptybottle"), sound("scoop_water"), say("loc5_take_potion"),
               give_at("mothpotion", pot3)});
    five.use(20, fire2, "moths").silent().then({say("common_bad_idea")});
    five.use(21, fire2, "spicery").silent().then({say("common_bad_idea")});
}

void location7(Script& s, const Head& h)
{
    Block& seven = s.location(7);
    auto& ice_t = seven.tag("ice_t").location_state("ice");
    seven.global_tag(gt_global_snow).location_state("snow").music_when(1, snowstorm);

    auto& gate = seven.zone("gate", "{#zones.gates}", Zone::active).no_glint();
    // The sign's state is worked out from room 2 and not stored by a handler: it is active until
    // that room is open, then merely shown.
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
    // Both tasks are removed because the player may use the pick without having clicked the ice
    // first. Then find_path_to_2 is still there; otherwise the click has already replaced it with
    // the ice task.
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
    // This talk waits for the tag that the first click on the gloom without the staff sets in
    // location 2.
    tail.map_enter(2).once().when(tag_is(h.way8to_shaman, 1)).then({wait(500), say("map3")});
    // The map leaves the knapsack here, once room 4 is open. The later talks therefore don't ask
    // for it.
    tail.map_enter(3).once().when(room_opened(4)).then({take("map"), say("map4")});
    tail.map_enter(4).once().when(global_is(gt_way8to_store, 1)).then({wait(500), say("map5")});
    tail.map_enter(5).once().when(tag_is(h.way2to5, 1)).then({wait(500), say("map6")});
    tail.thing_click(6, "map").silent().then({say("common_click_map")});
}

// A new list on each call, since the caller below extends one and moves it away.
Actions give_wood() { return {sound("take_thing"), give("wood")}; }

} // namespace

// The shared tags are made first because the locations refer to them. The loose event records run
// from 0 to 6 in a numbering of their own, placed between the location calls, and the calls and
// records should keep this order.
void quest_script_part_c(script::Script& s)
{
    const Head h = head(s);

    location1(s, h);
    Actions first_wood = give_wood();
    first_wood.push_back(say("loc2_take_first_wood"));
    s.event(0, mission_key(2, "wood").str()).then(std::move(first_wood));

    location2(s, h);
    s.event(1, mission_key(3, "wood").str()).then(give_wood());

    location3(s);
    // The two sticks of mission 4 have separate keys, so each needs its own record to give its
    // wood.
    s.event(2, mission_key(4, "wood1").str()).then(give_wood());
    s.event(3, mission_key(4, "wood2").str()).then(give_wood());

    location4(s, h);
    location5(s, h);

    // Location 6 has no block: its mission's prize and win.
    s.event(4, mission_key(6, "crystalflower").str())
        .then({say("loc6_take_crystalflower"), sound("take_thing"), give("crystalflower")});
    // Clearing the snow global reaches all the locations that bind it: their snow state and the
    // snowstorm sound both hang on it.
    s.mission_ended(5, 6, gs_win).then({say("loc6_enter"), set_global(gt_global_snow, 0)});
    // The pick won here is what the frozen stairs of location 7 call for. The hammer powerup comes
    // with the same prize.
    s.event(6, mission_key(7, "pick").str())
        .then({sound("take_thing"), give("pick"), give_powerup(pu_hammer, 1), say("loc7_take_pick")});

    location7(s, h);
    outside_global(s, h);
}

} // namespace tev
