// The store (room 91): the merchant, his papers and tasks, the trap, the welding apparatus and the
// powerup shop on six shelves; then the global section, which looks at the shelves again whenever
// the map is shown and holds four knapsack combinations that work anywhere.
#include <array>
#include <memory>
#include <string>

#include "engine/base/exception.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/uicursorset.h"
#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "game/data/questhost.h"
#include "game/data/storecommodity.h"
#include "game/scripts/questscripts.h"
#include "game/scripts/scriptwords.h"

namespace tev {

namespace {

using namespace script;

constexpr int store = 91;
constexpr int shelf_count = 6;

// The picture shown with an offer's talk; a missing or damaged file leaves the talk without it
// rather than ending the game.
SharedPtr<Sprite> offer_picture(const StoreCommodity& offer)
{
    try {
        return offer.m_talk_sprite.shared();
    } catch (const std::exception& e) {
        log_error(std::string("The offer's picture cannot be shown: ") + e.what(), __FILE__, __LINE__);
        return SharedPtr<Sprite>();
    }
}

// The shelves' records, shared by the refresh and the sales; lives as long as the script's
// records, which the actions capturing it belong to.
struct Shop {
    std::array<ZoneRecord*, shelf_count> zone{};
    std::array<TagRecord*, shelf_count> level{};
    std::array<TagRecord*, shelf_count> money{};
    TagRecord* man_f = nullptr;

    // Each shelf shows the lowest level of its line that can be had now, or nothing; the global
    // "store_commodities" packs what the shelves show, three bits per shelf, once the merchant's
    // task is done.
    void refresh(Quest& quest) const
    {
        QuestTag& packed = global(quest, gt_store_commodities);
        packed.set(&quest, 0);
        for (int n = 1; n <= shelf_count; ++n) {
            Zone& shelf = zone[n - 1]->zone;
            shelf.set_state(Zone::hidden);
            StoreCommodity offer;
            int l = 0;
            for (;; ++l) {
                quest.store_commodity(n, l, offer);
                if (!offer.m_offered || offer.m_available)
                    break;
            }
            // Bought out, or the next level not to be had yet: the tags keep what they said.
            if (!offer.m_offered)
                continue;
            level[n - 1]->tag.set(&quest, l);
            money[n - 1]->tag.set(&quest, offer.m_affordable ? 1 : 0);
            shelf.set_state(Zone::active);
            if (!offer.m_name.empty())
                shelf.m_hint = offer.m_name;
            else if (!offer.m_give.empty())
                shelf.m_hint = GameData::thing(offer.m_give).m_desc;
            else
                shelf.m_hint.clear();
            if (quest.store_task_taken()) {
                const int shift = 3 * n;
                packed.set(&quest, (packed.value() & ~(7 << shift)) | ((l + 1) << shift));
            }
        }
    }

    // The sale of level l on shelf n, on a click with empty hands while the shelf shows that level.
    void sell(Quest& quest, int n, int l) const
    {
        if (global(quest, gt_store_task1_t).value() == 0) {
            quest.talk(StrCache("store_no_task1"));
            return;
        }
        // The tag is what the last refresh found; store_buy looks at the gold itself.
        if (money[n - 1]->value() != 1) {
            quest.talk(StrCache("store_no_money"));
            return;
        }
        Zone& shelf = zone[n - 1]->zone;
        quest.host().set_talk_param("commodity", shelf.m_hint);
        StoreCommodity offer;
        quest.store_commodity(n, l, offer);
        quest.host().set_talk_param("cost", std::to_string(offer.m_price));
        quest.host().set_talk_sprite(offer_picture(offer));
        if (quest.talk(StrCache("store_buy")) != StrCache("yes"))
            return;
        quest.store_buy(n, l, &shelf);
        if (n == 2 && man_f->value() == 0)
            quest.talk_numbered(StrCache("store_buy_clock"), l + 1);
        refresh(quest);
        refresh_scene(quest);
    }

    // The sprites that take their data from the scene (the price labels) show the new shelves.
    static void refresh_scene(Quest& quest)
    {
        SpriteClock* location = quest.m_state.m_location;
        if (location && location->sprite)
            location->sprite->refresh();
    }
};

// What the refresh and the sales name besides the tags and zones: the offers' things (given,
// taken back, their "desc" read), the purchase's sound and the sale's talks.
std::vector<Name> shop_names()
{
    std::vector<Name> names{sound_id("buy"),
                            talk_id("store_no_task1"),
                            talk_id("store_no_money"),
                            talk_id("store_buy"),
                            talk_id("store_buy", "yes"),
                            talk_id("store_buy_clock1"),
                            talk_id("store_buy_clock2"),
                            talk_id("store_buy_clock3")};
    for (const char* thing : {"pick", "pick2", "pick3", "dynamite", "dynamite2", "dynamite3", "scissors", "nippers",
                              "metalscissors", "battery", "battery2", "battery3", "frog", "frog2", "frog3"})
        names.push_back(thing_id(thing));
    return names;
}

// The sale members in their order: shelf and level, and whether their pending follows the money tag
// (the clock line and the frog's last level never point the player at the store).
struct Member {
    int n;
    int l;
    bool pending;
};

// clang-format off
const Member members[] = {
    {1, 2, true},  {1, 1, true},
    {2, 2, false}, {2, 1, false}, {2, 0, false},
    {3, 2, true},  {3, 1, true},  {3, 0, true},
    {4, 2, true},  {4, 1, true},  {4, 0, true},
    {5, 2, true},  {5, 1, true},  {5, 0, true},
    {6, 2, false}, {6, 1, true},  {6, 0, true},
};
// clang-format on

} // namespace

void quest_script_store(script::Script& script)
{
    auto shop = std::make_shared<Shop>();
    const auto refresh = [shop](bool scene) {
        return code(
            [shop, scene](Step& s) {
                shop->refresh(s.quest());
                if (scene)
                    Shop::refresh_scene(s.quest());
            },
            shop_names());
    };

    Block& room = script.location(store);
    TagRecord& man_f = room.tag("man_f").location_state("man_f");
    shop->man_f = &man_f;
    ZoneRecord& welding = room.zone("weldingapparatus", "{#things.weldingapparatus}", Zone::shown);
    ZoneRecord& merchant =
        room.zone("merchant", "{#zones.merchant}", Zone::active).cursor(QuestCursor::tell).no_glint();
    for (int n = 1; n <= shelf_count; ++n) {
        const std::string p = "p" + std::to_string(n);
        shop->level[n - 1] = &room.tag(p + "_level").location_state(p + "_level");
        shop->money[n - 1] = &room.tag(p + "_enough_money").location_state(p + "_enough_money");
        shop->zone[n - 1] =
            &room.zone("powerup" + std::to_string(n), "", Zone::hidden).cursor(QuestCursor::take).no_glint();
    }
    room.pieces(0, "paper", 8, "papers", Zone::active, "{#zones.paper}");

    room.enter(8).silent().then({refresh(true)});
    room.enter(9).once().silent().then({wait(500), say("store_enter"), add_task("store_task1")});
    room.enter(10).once().silent().when(global_is(gt_grapnel, 1)).then({wait(500), say("store_enter_need_grapnel")});
    room.enter(11)
        .once()
        .silent()
        .when(room_opened(15))
        .then({wait(500), say("store_find_weapon"), add_task("find_weapon")});
    room.enter(12)
        .once()
        .silent()
        .when(global_is(gt_trap, 1))
        .then({set(man_f, 1), wait(500), say("store_enter_trap"), zone_to(welding, Zone::active)});
    room.enter(13).once().silent().when(global_is(gt_trap, 2)).then({set(man_f, 0)});
    room.event(14, "store_check").silent().then({refresh(false)});
    room.click(15, merchant).once().silent().ends_event().then({say("store_first_click_merchant")});
    room.click(16, merchant).silent().when(global_is(gt_store_task1_t, 0)).then({say("store_click_merchant1")});

    const RandomTalk talks = room.random_talk("merchant", 3, 2);
    room.enter(17).silent().then({reset_talks(talks)});
    room.click(18, merchant)
        .silent()
        .when(no(global_is(gt_store_task1_t, 0)))
        .then({random_say(talks, "store_click_merchant_r", "store_click_merchant2")});
    room.click(19, welding).silent().then({say("store_click_weldingapparatus")});
    room.use(20, merchant, "papers")
        .then({take("papers"), remove_task("store_task1"), say("store_use_papers"), set_global(gt_store_task1_t, 1),
               refresh(true)});
    room.use(21, merchant, "photo")
        .then({say("store_use_photo"), take("photo"), remove_task("photo"), sound("take_thing"), give("ironclaws")});
    room.use(22, merchant, "ironclaws").silent().then({say("store_use_ironclaws")});
    room.use(23, {&merchant}, {"radiooff", "radio"}).silent().then({say("store_use_radio")});
    room.use(24, merchant, "breakfast").silent().then({say("store_use_breakfast")});

    int number = 25;
    for (const Member& m : members) {
        TagRecord& level = *shop->level[m.n - 1];
        TagRecord& money = *shop->money[m.n - 1];
        const int l = m.l;
        const bool follows_money = m.pending;
        room.click(number++, *shop->zone[m.n - 1])
            .when(tag_is(level, l))
            .pending_is(test([&level, &money, l, follows_money](Step&) {
                return follows_money && level.value() == l && money.value() == 1;
            }))
            .not_counted()
            .then({code([shop, n = m.n, l](Step& s) { shop->sell(s.quest(), n, l); }, shop_names())});
    }

    // The trade is for the apparatus on show once the trap has been sprung, and only that once: taken
    // earlier, its way into room 23 would pass the trap by. Before, the merchant only admires them.
    room.use(42, merchant, "weapons")
        .when(no(zone_is(welding, Zone::hidden)))
        .pending_is(zone_is(welding, Zone::active))
        .then({choose(zone_is(welding, Zone::active),
                      {say("store_use_merchant_weapons"), take("weapons"), remove_task("find_weapon"),
                       sound("take_thing"), zone_to(welding, Zone::hidden), give_from("weldingapparatus", welding)},
                      {say("store_use_merchant_weapons_early")})});

    Block& tail = script.tail("store_global");
    tail.map_enter(0).then({code(
        [](Step& s) {
            // The store answers the check with a refresh, which packs the shelves anew.
            const QuestTag& packed = global(s.quest(), gt_store_commodities);
            const int before = packed.value();
            s.quest().post_event(key_store_check());
            if (packed.value() != before)
                s.quest().talk(StrCache("map_store_goods_aviable"));
        },
        {event_id("store_check"), talk_id("map_store_goods_aviable")})});
    tail.combine(1, "battery", "radiooff")
        .pending_while(global_is(gt_radio_taken, 0))
        .not_counted()
        .then({take("radiooff"), take("battery"), sound("radio_on"), say("common_batteryradio"),
               remove_task("radio_battery"), give("radio"), notify_map_changed()});
    tail.combine(2, "nippers", "chains")
        .silent()
        .when(test([](Step& s) { return !s.quest().in_room(24); }))
        .then({say("common_chainsnippers")});
    tail.combine(3, "battery2", "pendulumoff")
        .then({take("pendulumoff"), take("battery2"), say("common_battery2pendulum"), sound("take_thing"),
               give("pendulum"), notify_map_changed()});
    tail.combine(4, "battery3", "weldingapparatus").silent().then({drop(), say("common_weldingapparatus_battery3")});
}

} // namespace tev
