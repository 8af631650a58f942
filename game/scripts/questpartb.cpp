// The caves: the ways between rooms 10, 11, 13, 19 and the home, the prizes of the cave missions,
// locations 10 to 12, then 13, 16 and 27, and the knapsack's rope with grapnel.
#include <string>

#include "engine/sprites/sprite.h"
#include "game/data/quest.h"
#include "game/data/questhost.h"
#include "game/scripts/questscripts.h"
#include "game/scripts/scriptwords.h"

namespace tev {

namespace {

using namespace script;

// Text key shared by the mushroom zones of rooms 10 to 13 and 16. Spell it the same way wherever
// it is used, since it is a lookup key and not the displayed words.
const char* const mushrom_hint = "{#zones.mushrom}";

// The grapnel's flag goes up once and is never lowered here.
Action raise_grapnel() { return choose(global_is(gt_grapnel, 0), {set_global(gt_grapnel, 1)}); }

// Builds the zone without a trigger, so number 2 becomes "mushroom2". Location 12 calls it
// directly for its first mushroom, because it needs the trigger in hand to add a condition; the
// rest go through mushroom().
ZoneRecord& mushroom_zone(Block& block, int number, int default_state)
{
    return block.zone("mushroom" + std::to_string(number), mushrom_hint, default_state).cursor(QuestCursor::take);
}

// Mushrooms are for the shaman's basket until it is handed over.
Cond mushrooms_wanted() { return still_wanted("mushrooms", "quest.90.task4", 2); }

// Moths are for the potion until it is brewed.
Cond moths_wanted() { return still_wanted("moths", "quest.5.potion"); }

// Returns the trigger so that a caller can chain further conditions onto it. The zone is hidden in
// the same action list that gives the mushroom, so one mushroom cannot be picked twice.
TriggerRecord& take_mushroom(Block& block, int trigger, ZoneRecord& zone)
{
    return block.click(trigger, zone)
        .pending_while(mushrooms_wanted())
        .then({sound("take_thing"), zone_to(zone, Zone::hidden), give_from("mushrooms", zone)});
}

// The number names the zone and the trigger number belongs to the block's own sequence, so the two
// usually differ: mushroom(ten, 5, 5, ...) matches by chance, while mushroom(ten, 1, 2, ...) is
// "mushroom1" on trigger 2.
ZoneRecord& mushroom(Block& block, int number, int trigger, int default_state)
{
    ZoneRecord& zone = mushroom_zone(block, number, default_state);
    take_mushroom(block, trigger, zone);
    return zone;
}

// Tags that outlive a single room: one location sets them and others, or the map, depend on them.
// caves() fills the struct by position and the members all have the same type, so swapping two of
// them still compiles but opens the wrong way.
struct Ways {
    TagRecord& way10to11;
    TagRecord& way10to19;
    TagRecord& way11to13;
    TagRecord& way8to_home;
    TagRecord& castle_back_f;
    TagRecord& father_16_f;
};

// Two obstacles guard two passages. The ladder, mended with the rope and grapnel, opens pass19;
// the staff mission opens pass11. Both passages start as shown and become active when their
// obstacle falls, together with the matching way tag; change one without the other and the room
// and the map disagree.
void location10(Script& s, const Ways& ways)
{
    Block& ten = s.location(10);
    TagRecord& morok = ten.tag("morok").location_state("morok");
    TagRecord& rope_thrown = ten.tag("rope_thrown").location_state("cat_rope");
    ZoneRecord& ladder = ten.zone("broken_ladder", "{#zones.ladder}", Zone::active);
    ZoneRecord& remains = ten.zone("ledder_remains", "{#zones.ladder_remains}", Zone::active);
    ZoneRecord& pass11 = ten.zone("pass11", "{#zones.passage_forward}", Zone::shown).passage(11).no_glint();
    ten.pass(0, pass11);
    ZoneRecord& pass19 = ten.zone("pass19", "{#zones.passage_upward}", Zone::shown).passage(19);
    ten.pass(1, pass19);
    mushroom(ten, 1, 2, Zone::active);
    mushroom(ten, 2, 3, Zone::active);
    mushroom(ten, 3, 4, Zone::active);
    // Has neither hint nor click trigger, because it is not picked by hand: the win of mission
    // 1000 hides it and gives the mushroom.
    ZoneRecord& mushroom4 = ten.zone("mushroom4", "", Zone::shown);
    mushroom(ten, 5, 5, Zone::active);
    ZoneRecord& morok_zone =
        ten.zone("morok_zone", "{#zones.morok}", Zone::active).no_glint().cursor(QuestCursor::mission, "staff");

    ten.enter(6).then({remove_task("catacombs"), set_global(gt_way8to_store, 1)});
    ten.click(7, morok_zone).silent().then({say("loc10_click_morok")});
    // The first click on either zone tells the long story and starts the grapnel task. Being
    // once(), it leaves later clicks on the ladder to the short answer of trigger 9.
    ten.click(8, &ladder, &remains)
        .once()
        .silent()
        .ends_event()
        .then({say("loc10_leadder_story"), zone_to(remains, Zone::shown), add_task("grapnel"), raise_grapnel()});
    ten.click(9, ladder).silent().then({say("loc10_broken_ladder")});
    // Trying the bare rope starts the same task as the story does, so a player who never clicked
    // the ladder still gets it. Doing both is harmless for the flag, since raise_grapnel() acts
    // only while it is 0.
    ten.use(10, ladder, "rope").silent().then({say("loc10_use_rope_leadder"), add_task("grapnel"), raise_grapnel()});
    ten.use(11, ladder, "grapnel").silent().then({say("loc10_use_grapnel_leadder")});
    // Takes the combined thing made in the tail block, not the separate rope or grapnel. Ladder
    // and remains drop to shown, pass19 becomes active, and besides the way to room 19 the
    // castle_back_f tag is raised as well.
    ten.use(12, ladder, "ropegrapnel")
        .then({take("ropegrapnel"), sound_wait("thrust_wood", 1000), remove_task("grapnel"),
               zone_to(remains, Zone::shown), zone_to(ladder, Zone::shown), zone_to(pass19, Zone::active),
               set(rope_thrown, 1), set(ways.way10to19, 1), set(ways.castle_back_f, 1)});
    // The list is the win of the mission, so the staff is given up there and not at the moment of
    // use. The morok's zone is set to shown before the wait, and the passage becomes active last,
    // after the mushroom has been handed over.
    ten.use(13, morok_zone, "staff")
        .mission(1000,
                 {take("staff"), set(ways.way10to11, 1), set(morok, 1), zone_to(morok_zone, Zone::shown), wait(1000),
                  sound("take_thing"), zone_to(mushroom4, Zone::hidden), give_from("mushrooms", mushroom4),
                  zone_to(pass11, Zone::active)});
}

// Two independent chains run here. Moving the stone makes the nugget takeable, and blowing up the
// blockage opens the way to room 13. Taking the pot additionally switches drip_mode, which is part
// of the drawn state of the location.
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
    // One call covers five mushrooms and the triggers 1 to 5, which is why the pot continues at 6.
    // A change of the count has to shift the trigger numbers that follow.
    eleven.pieces(1, "mushroom", 5, "mushrooms", Zone::active, mushrom_hint, {mushrooms_wanted()});
    ZoneRecord& pot = eleven.zone("pot", "", Zone::active).hint_of_thing("pot").cursor(QuestCursor::take);

    eleven.click(6, pot).then(
        {sound("take_thing"), zone_to(pot, Zone::hidden), give_from("pot", pot), set(drip_mode, 1)});
    eleven.click(7, blockage).silent().then({say("loc11_click_blockage")});
    // The nugget is drawn from the start but becomes active only here, after the sound of the
    // moving rock. The stone itself drops to shown, so it is not moved again.
    eleven.click(8, stone).then(
        {set(stone_moved, 1), sound_wait("rock_move", 2000), zone_to(stone, Zone::shown), zone_to(gold, Zone::active)});
    // The glow belongs to the nugget and goes first; left in place, it would go on shining over an
    // empty spot.
    eleven.click(9, gold).then(
        {zone_to(glow, Zone::hidden), sound("take_thing"), introduce_token("gold", gold), zone_to(gold, Zone::hidden)});
    // The way opens only once the explosion has been heard.
    eleven.use(10, blockage, "dynamite")
        .then({take("dynamite"), zone_to(blockage, Zone::shown), set(dynamite, 1), wait(500), say("loc11_use_dynamite"),
               wait(2000), set(dynamite, 0), set(expl, 1), sound_wait("explode", 3000), set(ways.way11to13, 1),
               zone_to(pass13, Zone::active)});
}

// The spirit bars the mine and the first mushroom, the mine pays gold again and again, and the
// quarry yields three big stones in a fixed order. The spirit rule, spirit_stays, is shared by the
// mine's state and by two triggers that stop counting towards completion.
void location12(Script& s)
{
    // Mining never runs out, so the location stays worth a visit.
    Block& twelve = s.location(12).always_usable();
    // How many stones have been cut, from 0 to 3. It also selects which of the triggers 12 to 14
    // may run, so it must rise by exactly one per win.
    TagRecord& stones = twelve.tag("stones");
    TagRecord& stone1 = twelve.tag("stone1").location_state("stone1");
    TagRecord& stone2 = twelve.tag("stone2").location_state("stone2");
    TagRecord& stone3 = twelve.tag("stone3").location_state("stone3");
    TagRecord& troll_f = twelve.tag("troll_f").location_state("troll_f");
    // Stays hidden and has no trigger; its sprite is what give_gold() is handed when the mining
    // pays out.
    ZoneRecord& goldstone = twelve.zone("goldstone", "", Zone::hidden);
    ZoneRecord& mine = twelve.zone("mine", "{#zones.mine}", Zone::shown).cursor(QuestCursor::mission);
    // The mine opens once the spirit is driven away (below). Every way into the caves passes the
    // spirit of room 1, which wants the tambourine, so whoever has opened this room has had it; the
    // second spirit stone of the outside takes it away. Without it this spirit stays for good: the
    // mine opens all the same, as it is where the store's gold comes from, and what lies behind the
    // spirit no longer counts towards the completion.
    const Cond spirit_stays = test(
        [&troll_f](Step&) {
            // All three parts must hold. With the tambourine still in the knapsack the result is
            // false, and the mine keeps its stored state until mission 1201 is won; once troll_f
            // is 1 the result is false for good.
            return troll_f.value() == 0 && Quest::room_opened(12) && !Quest::has_thing(StrCache("tambourine"));
        },
        {thing_id("tambourine")});
    // Overrides the stored state instead of changing it: active while the spirit stays, otherwise
    // whatever the zone holds. The test is copied into the lambda because spirit_stays is a local
    // that is gone when this function returns.
    mine.state_from(
        [&mine, stays = spirit_stays.test](Step& s) { return stays(s) ? int(Zone::active) : mine.state(); });
    ZoneRecord& mushroom1 = mushroom_zone(twelve, 1, Zone::shown);
    // This mushroom becomes active only through the win over the spirit. When the spirit can no
    // longer be driven away, the mushroom must not count, or the completion could not be reached.
    take_mushroom(twelve, 0, mushroom1).not_counted_while(spirit_stays);
    mushroom(twelve, 2, 1, Zone::active);
    mushroom(twelve, 3, 2, Zone::active);
    ZoneRecord& troll = twelve.zone("troll", "{#zones.troll}", Zone::active).cursor(QuestCursor::mission, "tambourine");
    ZoneRecord& quarry = twelve.zone("quarry", "{#zones.quarry}", Zone::active).cursor(QuestCursor::mission, "pick3");
    // The big stones still in the quarry answer as the quarry does; each goes once it is cut (a save
    // may hold them only shown).
    TagRecord* stone_tags[] = {&stone1, &stone2, &stone3};
    ZoneRecord* stone_zones[3];
    for (int i = 0; i < 3; ++i) {
        ZoneRecord& stone = twelve.zone("Stone" + std::to_string(i + 1), "{#zones.quarry}", Zone::shown)
                                .cursor(QuestCursor::mission, "pick3");
        // While the stone's tag is 0 the zone reports active, even if the stored state is shown;
        // after the cut the stored state, by then hidden, applies. The tag pointer is captured by
        // value because i moves on before the lambda ever runs.
        stone.state_from(
            [&stone, cut = stone_tags[i]](Step&) { return cut->value() == 0 ? int(Zone::active) : stone.state(); });
        stone_zones[i] = &stone;
    }

    // The mine is a hint only while the store still wants gold.
    twelve.click(3, mine)
        .pending_is(test([](Step& s) { return s.quest().store_gold_shortage() > 0; }))
        .not_counted()
        .then({ask("loc12_click_mine", "yes", {post_event("loc12_mining")})});
    // Reached through the event that the mine's click posts after a "yes". Keeping the mission on
    // an event of its own lets the click be a mere question, and nothing here closes the mine
    // afterwards.
    twelve.event(4, "loc12_mining")
        .silent()
        .mission(1200,
                 {code(
                     [&goldstone](Step& s) {
                         // Drawn once and kept, so that the spoken number and the paid sum agree:
                         // an amount of 5 puts "5" into gold_count and gives 5. The parameter has
                         // to be set before the talk that uses it. With an amount of 0 the talk
                         // still plays, but no gold is given.
                         const int amount = s.quest().random_gold_amount();
                         s.quest().host().set_talk_param("gold_count", std::to_string(amount));
                         s.quest().talk(StrCache("loc12_mine_win"));
                         if (amount > 0)
                             s.quest().give_gold(amount, goldstone.zone.sprite());
                     },
                     {talk_id("loc12_mine_win")})});
    twelve.click(5, troll).silent().then({say("loc12_click_troll")});
    // Covers the quarry and the first stone; the other two stones get the same answer from trigger
    // 15 at the end of the location.
    twelve.click(6, &quarry, stone_zones[0]).silent().then({say("loc12_click_quarry")});
    twelve.use(7, troll, "breakfast").silent().then({say("common_use_breakfask_troll")});
    // The tambourine is not taken here. The win raises troll_f, which ends spirit_stays, and then
    // stores the active state for the mushroom and the mine, so from then on both rest on their
    // stored states.
    twelve.use(8, troll, "tambourine")
        .not_counted_while(spirit_stays)
        .then({sound_wait("play_tambourine", 2500), say("common_use_tambourine_mountain_spirit")})
        .mission(1201,
                 {zone_to(troll, Zone::shown), set(troll_f, 1), wait(2300), zone_to(mushroom1, Zone::active),
                  zone_to(mine, Zone::active)});
    twelve.mission_ended(9, 1201, gs_fail).silent().then({say("common_fight_mountain_spirit_fail")});
    // The two weaker tools get the same refusal on the quarry and on all three stones; cutting
    // needs "pick3".
    twelve.use(10, {&quarry, stone_zones[0], stone_zones[1], stone_zones[2]}, {"pick", "pick2"})
        .silent()
        .then({say("loc12_use_quarry_ice_pick")});
    // One stone in the knapsack at a time: the refusal stands before the ice missions.
    twelve.use(11, {&quarry, stone_zones[0], stone_zones[1], stone_zones[2]}, {"pick3"})
        .when(has("bigstone"))
        .silent()
        .then({say("loc12_cant_pickup_bigstone")});

    // Builds one use per stone, with trigger 12 + i and mission 1202 + i. For i = 0 that is
    // trigger 12 and mission 1202, allowed while stones is 0; its win makes stones 1, which hands
    // over to trigger 13 and mission 1203, and so on up to 14 and 1204.
    for (int i = 0; i < 3; ++i) {
        ZoneRecord& stone = *stone_zones[i];
        Actions win;
        // With the third stone nothing is left to cut, so the quarry itself stops being active.
        if (i == 2)
            win.push_back(zone_to(quarry, Zone::shown));
        // The actions are moved out of a temporary list, which the range-for keeps alive until the
        // loop ends. They are collected in win first because the third stone needs an extra action
        // in front.
        for (Action& action : Actions{increment(stones), set(*stone_tags[i], 1), sound_wait("break_ice", 2000),
                                      sound("take_thing"), zone_to(stone, Zone::hidden), give_from("bigstone", stone)})
            win.push_back(std::move(action));
        // The target is the whole quarry, so the counter and not the click decides which stone
        // goes: using the pick on the third stone while stones is 0 still starts mission 1202 and
        // hides the first. The bigstone condition is the exact opposite of the one in trigger 11,
        // so refusal and mission exclude each other.
        twelve.use(12 + i, {&quarry, stone_zones[0], stone_zones[1], stone_zones[2]}, {"pick3"})
            .when(tag_is(stones, i))
            .when(no(has("bigstone")))
            .then({say("loc12_use_quarry_ice_pick3")})
            .mission(1202 + i, std::move(win));
    }
    twelve.click(15, stone_zones[1], stone_zones[2]).silent().then({say("loc12_click_quarry")});
}

// Moths come in two kinds. The four flying ones need the butterfly net, while the two on the
// ground can be taken by hand or with the net and do not count towards completion. The mushroom
// under the stone pile is the prize of a mission.
void location13(Script& s)
{
    Block& thirteen = s.location(13);
    // Counts flying moths caught with the net. The ground moths leave it alone, so it reaches 4
    // only when all four flying ones are caught.
    TagRecord& caught = thirteen.tag("moth_catch_count");
    // Shared by the four flying moths and raised no further than 2; it only chooses between two
    // answers to a bare-handed click.
    TagRecord& fails = thirteen.tag("fail_catch_count");
    TagRecord& stone_cover = thirteen.tag("stone_cover").location_state("stone_cover");
    mushroom(thirteen, 1, 0, Zone::active);
    mushroom(thirteen, 2, 1, Zone::active);
    mushroom(thirteen, 3, 2, Zone::active);
    ZoneRecord& mushroom4 = thirteen.zone("mushroom4", "", Zone::shown);
    ZoneRecord& pile =
        thirteen.zone("stone_cover_zone", "{#zones.stonepile}", Zone::active).cursor(QuestCursor::mission);
    ZoneRecord* flying[4];
    for (int i = 0; i < 4; ++i) {
        flying[i] = &thirteen.zone("moth" + std::to_string(i + 1), "{#zones.moth}", Zone::active)
                         .no_glint()
                         .cursor(QuestCursor::take);
    }
    ZoneRecord& ground1 = thirteen.zone("moth_ground", "{#zones.moth}", Zone::active).cursor(QuestCursor::take);
    ZoneRecord& ground2 = thirteen.zone("moth_ground2", "{#zones.moth}", Zone::active).cursor(QuestCursor::take);
    ZoneRecord* ground[] = {&ground1, &ground2};

    // The moths fly: what the click hits is what is under the mouse now, not at the last pointing.
    thirteen.on(qc_mouse_click, {code([](Step& s) { s.quest().update_pointed_zone(); })});

    thirteen.enter(3).once().silent().then({wait(500), say("loc13_enter")});
    // On the win the pile is set to shown, not hidden, so its sprite remains and can still be hit
    // by the mouse. The net's swing below has to allow for that.
    thirteen.click(4, pile).mission(1300,
                                    {zone_to(pile, Zone::shown), set(stone_cover, 1), wait(1300), sound("take_thing"),
                                     zone_to(mushroom4, Zone::hidden), give_from("mushrooms", mushroom4)});
    for (int i = 0; i < 4; ++i) {
        // The first two clicks raise fails from 0 to 1 and then 2, with the first answer; from the
        // third click on the other answer plays, whichever moth is clicked.
        thirteen.click(5 + i, *flying[i])
            .silent()
            .then({choose(no(tag_at_least(fails, 2)), {increment(fails), say("loc13_click_flying_moth")},
                          {say("loc13_click_flying_moth2")})});
    }
    for (int i = 0; i < 2; ++i) {
        ZoneRecord& moth = *ground[i];
        // The same moth also has a net trigger further down. Testing the zone keeps the two in
        // step: once the moth is taken one way its zone is hidden, and neither trigger is pending
        // any more.
        thirteen.click(9 + i, moth)
            .pending_while(zone_is(moth, Zone::active))
            .pending_while(moths_wanted())
            .not_counted()
            .then({sound("take_thing"), zone_to(moth, Zone::hidden), give_from("moths", moth)});
    }
    // Any click with the net swings it; unless a moth is caught, the net leaves the hand. On the
    // cleared pile, still drawn, it is a use on the pile, and answers as one.
    const Cond on_cleared_pile = test([&pile](Step& s) {
        // The sprite may be absent, so it is checked before pick() is asked about the mouse
        // position. The state test limits this to the pile after its mission; before that it is
        // still active.
        const SharedPtr<Sprite> sprite = pile.zone.sprite();
        return pile.state() == Zone::shown && sprite && sprite->pick(s.call.state.m_mouse);
    });
    thirteen.use(11, {}, {"butterflynet"}).silent().when(no(on_cleared_pile)).then({sound("butterfly_net")});
    for (int i = 0; i < 4; ++i) {
        ZoneRecord& moth = *flying[i];
        // The counter is raised before it is tested, so the fourth catch takes caught from 3 to 4
        // and removes the net, while catches one to three keep it in the hand. Testing first would
        // leave the net behind after the last moth.
        thirteen.use(12 + i, moth, "butterflynet")
            .then({sound("butterfly_net"), sound("take_thing"), give_at("moths", "moth", moth),
                   zone_to(moth, Zone::hidden), say("loc13_use_butterflynet_moth"), increment(caught),
                   choose(tag_at_least(caught, 4), {take("butterflynet")}, {keep_held()})});
    }
    for (int i = 0; i < 2; ++i) {
        ZoneRecord& moth = *ground[i];
        // Does not touch the catch counter, so the net is simply kept in the hand after a ground
        // moth.
        thirteen.use(16 + i, moth, "butterflynet")
            .pending_while(zone_is(moth, Zone::active))
            .pending_while(moths_wanted())
            .not_counted()
            .then({sound("butterfly_net"), sound("take_thing"), zone_to(moth, Zone::hidden), give_from("moths", moth),
                   say("loc13_use_butterflynet_moth"), keep_held()});
    }
}

// The father goes from talk to food to freedom. Unlocking him hides his zone and makes the chains
// active, so the chain mission can only follow his release.
void location16(Script& s, const Ways& ways)
{
    Block& sixteen = s.location(16);
    // 0 before the first talk, 1 after it, 2 once he has been fed. It selects his answer to a
    // click.
    TagRecord& dialog = sixteen.tag("father_dialog");
    TagRecord& father = sixteen.tag("father").location_state("father");
    TagRecord& stone_pos = sixteen.tag("stone_pos").location_state("stone_pos");
    ZoneRecord& chain = sixteen.zone("chain", "", Zone::shown);
    ZoneRecord& chains =
        sixteen.zone("chains", "{#zones.father_chain}", Zone::shown).cursor(QuestCursor::mission, "nippers");
    ZoneRecord& father_zone =
        sixteen.zone("father_zone", "{#zones.father}", Zone::active).no_glint().cursor(QuestCursor::tell);
    ZoneRecord& lock = sixteen.zone("lock", "{#zones.rusty_lock}", Zone::active);
    mushroom(sixteen, 1, 0, Zone::active);
    mushroom(sixteen, 2, 1, Zone::active);
    mushroom(sixteen, 3, 2, Zone::active);
    // Starts as shown, with its click trigger already in place; moving the stone makes it active.
    // That is why the returned zone is kept here.
    ZoneRecord& mushroom4 = mushroom(sixteen, 4, 3, Zone::shown);
    ZoneRecord& stone = sixteen.zone("stone", "{#zones.stone}", Zone::active);

    sixteen.click(4, stone).then({set(stone_pos, 1), sound_wait("stone_move", 1000), zone_to(stone, Zone::shown),
                                  zone_to(mushroom4, Zone::active)});
    sixteen.click(5, chains).silent().then({sound("clank"), say("loc16_click_chain"), add_task("take_chain")});
    // The tests are nested, not listed one after another, because the first branch sets dialog to
    // 1. In a plain sequence the same click would then also pass the test for 1 and play both
    // talks.
    sixteen.click(6, father_zone)
        .silent()
        .then({choose(tag_is(dialog, 0), {say("loc16_father_dialog0"), set(dialog, 1), add_task("free_father")},
                      {choose(tag_is(dialog, 1), {say("loc16_father_dialog1")},
                              {choose(tag_is(dialog, 2), {say("loc16_father_dialog2")})})})});
    sixteen.click(7, lock).silent().then({sound("clank"), say("loc16_click_lock")});
    sixteen.use(8, father_zone, "lockkey").silent().then({say("loc16_use_key_father")});
    sixteen.use(9, father_zone, "pot").silent().then({say("loc16_use_pot_father")});
    // Fed before any talk, he says his first words before he eats.
    sixteen.use(10, father_zone, "breakfast").when(tag_is(dialog, 0)).silent().then({say("loc16_father_dialog0")});
    // Sets dialog straight to 2 and adds the task itself, because trigger 10 does neither: a
    // father fed at 0 never passes through 1, yet the player still receives "free_father".
    sixteen.use(11, father_zone, "breakfast")
        .then({take("breakfast"), sound_wait("eat_up", 700), say("loc16_use_breakfast_father"), sound("take_thing"),
               give_at("mushrooms", "mushroom", father_zone), add_task("free_father"), set(dialog, 2)});
    sixteen.use(12, father_zone, "photo").silent().then({say("loc16_use_photo_father")});
    sixteen.use(13, {&lock}, {"chestkey", "doorkey"}).silent().then({sound("clank"), say("common_use_wrong_key")});
    // His zone first drops to shown, so he is not active during the sounds and the talk, and is
    // hidden at the end. The father_16_f tag and the way home are raised here too; the latter also
    // releases the talk on the next map in the tail block.
    sixteen.use(14, lock, "lockkey")
        .then({zone_to(father_zone, Zone::shown), sound_wait("unlock", 1500), take("lockkey"), set(father, 1),
               set(ways.father_16_f, 1), remove_task("free_father"), say("loc16_use_lockkey_lock"),
               zone_to(lock, Zone::shown), zone_to(chains, Zone::active), zone_to(father_zone, Zone::hidden),
               set(ways.way8to_home, 1)});
    sixteen.use(15, father_zone, "ironclaws").silent().then({say("home_use_ironclaws_father")});
    // One win yields three "chains": the first comes from the drawn chain's zone, the other two
    // are given directly. The nippers are not taken.
    sixteen.use(16, chains, "nippers")
        .mission(1600,
                 {zone_to(chains, Zone::shown), say("loc16_take_chain"), sound("take_thing"),
                  zone_to(chain, Zone::hidden), give_from("chains", chain), sound("take_thing"), give("chains"),
                  sound("take_thing"), give("chains"), remove_task("take_chain")});
}

// One of the two ices: the win of whichever mission comes second drops the task.
void ice_mission(Block& block, int number, int mission, ZoneRecord& ice, ZoneRecord& mushroom, TagRecord& mine,
                 TagRecord& other)
{
    // The test looks at the other ice's tag, never at this one. Winning here first finds other at
    // 0 and keeps the task; the second win finds it at 1 and removes it. The pick is not taken, as
    // both ices need it.
    block.use(number, ice, "pick2")
        .then({say("loc27_use_mushroom_ice_pick2")})
        .mission(mission,
                 {choose(tag_is(other, 1), {remove_task("mushroom_ice")}), set(mine, 1), zone_to(ice, Zone::shown),
                  wait(700), sound("take_thing"), zone_to(mushroom, Zone::hidden), give_from("mushrooms", mushroom)});
}

// A chest opened with its key: the key stays until both are open.
Actions open_chest(ZoneRecord& chest, ZoneRecord& inside, TagRecord& mine, TagRecord& other)
{
    // The key goes only if the other chest is already open. First chest: other is 0, the key
    // stays; second chest: other is 1, the key is taken. The contents become active here, since
    // until then they are only shown.
    return {sound_wait("unlock", 1500),
            zone_to(chest, Zone::shown),
            zone_to(inside, Zone::active),
            set(mine, 1),
            choose(tag_is(other, 1), {take("chestkey")}),
            sound_wait("open_heavy", 800)};
}

// Two tags drive the begemot: claws rises when it gets the iron claws, radio when it gets the
// radio, and the second is possible only after the first. The first chest depends on radio; the
// second can be opened at any time with the key.
void location27(Script& s)
{
    Block& b = s.location(27);
    TagRecord& claws = b.tag("claws_t").location_state("claws");
    TagRecord& ice_t = b.tag("ice_t").location_state("ice");
    TagRecord& ice2_t = b.tag("ice2_t").location_state("ice2");
    TagRecord& chest1 = b.tag("chest1").location_state("chest1");
    TagRecord& chest2 = b.tag("chest2").location_state("chest2");
    TagRecord& radio = b.tag("radio").location_state("radio");
    ZoneRecord& begemot = b.zone("begemot", "{#zones.begemot}", Zone::active).no_glint().cursor(QuestCursor::tell);
    ZoneRecord& hand = b.zone("left_hand", "{#zones.begemot_hand}", Zone::active);
    ZoneRecord& bones = b.zone("bones", "{#zones.human_bones}", Zone::shown).no_glint();
    ZoneRecord& mushroom1 = b.zone("mushroom1", "", Zone::shown);
    ZoneRecord& mushroom2 = b.zone("mushroom2", "", Zone::shown);
    ZoneRecord& ice = b.zone("ice", "{#zones.frozen_mushroms}", Zone::active).cursor(QuestCursor::mission, "pick2");
    ZoneRecord& ice2 = b.zone("ice2", "{#zones.frozen_mushroms}", Zone::active).cursor(QuestCursor::mission, "pick2");
    ZoneRecord& chest2_close = b.zone("chest2_close", "{#zones.chest}", Zone::active);
    ZoneRecord& chest1_close = b.zone("chest1_close", "{#zones.chest}", Zone::active);
    ZoneRecord& gold = b.zone("gold", "{#zones.gold}", Zone::shown).cursor(QuestCursor::take);
    b.click(0, gold).then({sound("take_thing"), zone_to(gold, Zone::hidden), give_gold(200, gold)});
    ZoneRecord& key = b.zone("patternedkey", "", Zone::shown).hint_of_thing("patternedkey").cursor(QuestCursor::take);

    // The zone starts as shown and turns active when the first chest is opened, so the thing
    // cannot be taken through a closed lid.
    b.click(1, key).then({sound("take_thing"), zone_to(key, Zone::hidden), give_from("patternedkey", key)});
    // Until the begemot has its radio, the first chest is its business.
    b.click(2, chest1_close)
        .silent()
        .then({choose(tag_is(radio, 0), {say("loc27_click_chest1")},
                      {sound("open_fail_heavy"), say("common_click_chest")})});
    b.click(3, chest2_close).silent().then({sound("open_fail_heavy"), say("common_click_chest")});
    b.click(4, begemot).when(tag_is(claws, 0)).silent().then({say("loc27_click_begemot1")});
    b.click(5, begemot)
        .when(tag_is(claws, 1))
        .silent()
        .then({choose(tag_is(radio, 0), {say("loc27_click_begemot2"), add_task("begemot_radio")},
                      {say("loc27_click_begemot3")})});
    // The bones become active when the iron claws are used and fall back to shown after this
    // click, so the remark is heard once.
    b.click(6, bones).silent().then({say("loc27_click_bones"), zone_to(bones, Zone::shown)});
    b.click(7, ice).silent().then({say("loc27_click_mushroom_ice"), add_task("mushroom_ice")});
    b.click(8, ice2).silent().then({say("loc27_click_mushroom_ice"), add_task("mushroom_ice")});
    b.click(9, hand).silent().then({say("loc27_click_hand")});
    const char* const keys[] = {"chestkey", "lockkey", "doorkey", "dresserkey"};
    // Until the radio is handed over, the right key is turned away just like the wrong ones, with
    // the same words as a click. Triggers 14 and 15 take over when radio is 1.
    for (int i = 0; i < 4; ++i)
        b.use(10 + i, chest1_close, keys[i]).when(tag_is(radio, 0)).silent().then({say("loc27_click_chest1")});
    b.use(14, {&chest1_close}, {"doorkey", "lockkey", "dresserkey"})
        .when(tag_is(radio, 1))
        .silent()
        .then({sound("unlock_fail"), say("common_use_wrong_key")});
    // The two open_chest() calls pass the chest tags crossed over, own tag first, then the
    // other's. With the same tag twice, the key would vanish at the first chest and the second
    // could not be opened.
    b.use(15, chest1_close, "chestkey").when(tag_is(radio, 1)).then(open_chest(chest1_close, key, chest1, chest2));
    b.use(16, {&chest2_close}, {"doorkey", "lockkey", "dresserkey"})
        .silent()
        .then({sound("unlock_fail"), say("common_use_wrong_key")});
    b.use(17, chest2_close, "chestkey").then(open_chest(chest2_close, gold, chest2, chest1));
    // Either zone accepts the claws. Afterwards the hand is only shown, which is why the later
    // gifts of the radio and the frog name the begemot alone.
    b.use(18, {&begemot, &hand}, {"ironclaws"})
        .then({take("ironclaws"), set(claws, 1), wait(1000), say("loc27_use_begemot_ironclaws"),
               zone_to(bones, Zone::active), zone_to(hand, Zone::shown)});
    b.use(19, {&begemot, &hand}, {"breakfast"}).silent().then({say("loc27_use_begemot_breakfast")});
    b.use(20, ice, "pick").silent().then({say("loc27_use_mushroom_ice_pick"), add_task("mushroom_ice")});
    b.use(21, ice2, "pick").silent().then({say("loc27_use_mushroom_ice_pick"), add_task("mushroom_ice")});
    // As with the chests, own tag first and the other's second; the pair is swapped in the next
    // call.
    ice_mission(b, 22, 2700, ice, mushroom1, ice_t, ice2_t);
    ice_mission(b, 23, 2701, ice2, mushroom2, ice2_t, ice_t);
    b.use(24, {&begemot, &hand}, {"radio", "frog"}).when(tag_is(claws, 0)).silent().then({say("loc27_click_begemot1")});
    b.use(25, {&begemot, &hand}, {"radiooff"}).silent().then({say("common_use_radiooff")});
    // Raising radio ends the begemot's hold on the first chest and changes its answer to a click.
    // A radio or frog offered before the claws gets the trigger 24 answer and is kept.
    b.use(26, begemot, "radio")
        .when(tag_is(claws, 1))
        .then({say("loc27_use_radio_begemot"), remove_task("begemot_radio"), take("radio"), set(radio, 1)});
    b.use(27, begemot, "frog").when(tag_is(claws, 1)).silent().then({say("loc27_use_frog_begemot")});
}

// Prizes and wins of the cave missions: no location of their own, so they answer from anywhere.
void take_thing(Script& s, int number, const std::string& event, Actions actions)
{
    // The actions are taken by value and moved on into the trigger. The number is one of the
    // script's own triggers, a sequence separate from the ones that start at 0 inside the
    // locations.
    s.event(number, event).then(std::move(actions));
}

// The way tags are made first because the locations store references to them in their actions.
void caves(Script& s)
{
    // The order must match the members of Ways exactly, since the compiler cannot tell one
    // TagRecord from another.
    const Ways ways{s.way(10, 11),
                    s.way(10, 19),
                    s.way(11, 13).map_state("blockage_11_f"),
                    s.way("way8to_home", 8, 92).way_rule(90, 92).way_rule(91, 92),
                    s.tag("castle_back_f").map_state("castle_back_f"),
                    s.tag("father_16_f").map_state("father_16_f")};

    take_thing(s, 0, "m9chestkey", {say("loc9_take_chestkeye"), sound("take_thing"), give("chestkey")});
    take_thing(s, 1, "m9mushroom", {sound("take_thing"), give("mushrooms")});
    s.mission_ended(2, 9, gs_win).then({say("loc9_enter")});
    // The rope goes into the knapsack in both cases; owning the grapnel only changes the remark,
    // pointing to the combination in the tail block.
    take_thing(s, 3, "m10rope",
               {sound("take_thing"), give("rope"),
                choose(has("grapnel"), {say("loc10_take_rope_grapnel")}, {say("loc10_take_rope")})});
    take_thing(s, 4, "m10mushroom", {sound("take_thing"), give("mushrooms"), say("loc10_take_first_mushroom")});

    location10(s, ways);
    location11(s, ways);
    take_thing(s, 5, "m12mushroom1", {sound("take_thing"), give("mushrooms")});
    take_thing(s, 6, "m12mushroom2", {sound("take_thing"), give("mushrooms")});
    location12(s);
    take_thing(s, 7, "m13mushroom1", {sound("take_thing"), give("mushrooms")});
    take_thing(s, 8, "m13mushroom2", {sound("take_thing"), give("mushrooms")});

    location13(s);
    location16(s, ways);
    location27(s);

    // Holds what is tied to no single location: the talk on the map and the joining of two things
    // in the knapsack.
    Block& tail = s.tail("caves_global");
    // Once, on the first map after the father is freed.
    tail.map_enter(0).once().when(tag_is(ways.way8to_home, 1)).then({say("map1")});
    // Both parts are used up and replaced by the one thing the broken ladder of location 10
    // accepts. The map is notified last, when the knapsack already holds the result.
    tail.combine(1, "rope", "grapnel")
        .then({take("rope"), take("grapnel"), sound("tie_rope"), say("common_ropegrapnel"), give("ropegrapnel"),
               notify_map_changed()});
}

} // namespace

// The sole entry point of this code; everything above has internal linkage and is reached through
// caves().
void quest_script_part_b(script::Script& script) { caves(script); }

} // namespace tev
