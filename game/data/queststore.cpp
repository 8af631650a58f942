// The store: the fixed table of its offers and the rules of buying them.

#include <algorithm>
#include <string>

#include "engine/base/crtrand.h"
#include "engine/base/textutil.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/uicursorset.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/data/questhost.h"
#include "game/data/storecommodity.h"
#include "game/data/zone.h"

namespace tev {

namespace {

// What an offer needs besides its own level not being bought.
enum class Needs {
    never,
    nothing,
    room13,
    room19,
    // The prev_ conditions also require the level below in the same slot to be bought, so they
    // belong only in rows of level 1 or 2: at level 0 they would ask about level -1.
    prev_sham_done, // previous level, "sham_task5" = 2
    prev_room19, // previous level, room 19 opened
    prev_trap_set, // previous level, "trap" >= 1
    prev_trap_sprung, // previous level, "trap" = 2
    prev_way22, // previous level, "way22to26" = 1
};

// One offer, as store_commodity() copies it out. level counts from 0, while powerup_level is one
// higher in each row; counts marks the offers that store_gold_shortage() weighs.
struct Row {
    int slot, level;
    Powerup powerup;
    int powerup_level;
    int price;
    const char* give;
    const char* take;
    const char* name;
    const char* talk;
    bool counts;
    Needs needs;
};

// These size the table and drive the arithmetic of find_row(), so each slot needs exactly this
// many rows.
constexpr int slots = 6;
constexpr int levels = 3;

// clang-format off
const Row table[slots * levels] = {
    {1, 0, pu_hammer,   1,    0, "pick",          "",          "",                    "",                false, Needs::never},
    {1, 1, pu_hammer,   2,  500, "pick2",         "pick",      "",                    "talks/c1_1.spr",  true,  Needs::nothing},
    {1, 2, pu_hammer,   3, 1200, "pick3",         "pick2",     "",                    "talks/c1_2.spr",  true,  Needs::prev_sham_done},
    {2, 0, pu_clock,    1,  100, "",              "",          "{#zones.sandglass}",  "talks/c2_0.spr",  false, Needs::nothing},
    {2, 1, pu_clock,    2,  250, "",              "",          "{#zones.waterglass}", "talks/c2_1.spr",  false, Needs::prev_room19},
    {2, 2, pu_clock,    3,  500, "",              "",          "{#zones.clepsydra}",  "talks/c2_2.spr",  false, Needs::prev_trap_set},
    {3, 0, pu_bomb,     1,  750, "dynamite",      "",          "",                    "talks/c3_0.spr",  true,  Needs::nothing},
    {3, 1, pu_bomb,     2, 1000, "dynamite2",     "",          "",                    "talks/c3_1.spr",  true,  Needs::prev_sham_done},
    {3, 2, pu_bomb,     3, 2500, "dynamite3",     "dynamite2", "",                    "talks/c3_2.spr",  true,  Needs::prev_trap_sprung},
    {4, 0, pu_nippers,  1, 1000, "scissors",      "",          "",                    "talks/c4_0.spr",  true,  Needs::room13},
    {4, 1, pu_nippers,  2, 1500, "nippers",       "",          "",                    "talks/c4_1.spr",  true,  Needs::prev_sham_done},
    {4, 2, pu_nippers,  3, 3000, "metalscissors", "",          "",                    "talks/c4_2.spr",  true,  Needs::prev_trap_sprung},
    {5, 0, pu_shocker,  1, 1000, "battery",       "",          "",                    "talks/c5_0.spr",  true,  Needs::room13},
    {5, 1, pu_shocker,  2, 2200, "battery2",      "",          "",                    "talks/c5_1.spr",  true,  Needs::prev_way22},
    {5, 2, pu_shocker,  3, 3000, "battery3",      "",          "",                    "talks/c5_2.spr",  true,  Needs::prev_trap_set},
    {6, 0, pu_frog,     1, 1200, "frog",          "",          "",                    "talks/c6_0.spr",  true,  Needs::room19},
    {6, 1, pu_frog,     2, 2600, "frog2",         "frog",      "",                    "talks/c6_1.spr",  true,  Needs::prev_way22},
    {6, 2, pu_frog,     3, 2400, "frog3",         "frog2",     "",                    "talks/c6_2.spr",  false, Needs::prev_trap_set},
};
// clang-format on

const Row* find_row(int slot, int level)
{
    if (slot < 1 || slot > slots || level < 0 || level >= levels)
        return nullptr;
    // Rows are found by position, not by their slot and level fields, so the table must stay
    // sorted by both. Slot 3, level 1 gives (3 - 1) * 3 + 1 = 7, the bomb at 1000.
    return &table[(slot - 1) * levels + level];
}

int gold()
{
    const Profile* profile = Profile::current();
    return profile ? profile->m_gold[0] : 0;
}

} // namespace

QuestTag& Quest::global_tag(GlobalTag tag)
{
    // The first entry stands for the whole table: while it is null the tags are built, so callers
    // need no earlier set-up.
    if (!m_global_tags[0])
        build_global_tags(-1);
    return *m_global_tags[tag];
}

// Gates the trade: until this tag is above 0 nothing is affordable, price hints show a placeholder
// and no shortage is reported.
bool Quest::store_task_taken() { return global_tag(gt_store_task1_t).value() > 0; }

bool Quest::commodity_bought(int slot, int level)
{
    Profile* profile = Profile::current();
    // store_buy() writes this same key, for example __commodity3_1, so the two spellings must
    // change together.
    return profile && profile->tag("__commodity" + std::to_string(slot) + "_" + std::to_string(level), 0) > 0;
}

void Quest::store_commodity(int slot, int level, StoreCommodity& out)
{
    // Every condition is read, so that each read leaves its tag behind whichever offer is asked.
    const bool room13 = room_opened(13);
    const bool room19 = room_opened(19);
    const int sham = global_tag(gt_sham_task5).value();
    const int way = global_tag(gt_way22to26).value();
    const int trap = global_tag(gt_trap).value();

    // Reset before the lookup, so a slot or level outside the table comes back as not offered;
    // store_gold_shortage() relies on this to end its inner loop.
    out = StoreCommodity();
    const Row* row = find_row(slot, level);
    if (!row)
        return;
    const auto prev = [&] { return commodity_bought(slot, level - 1); };
    bool needs = false;
    switch (row->needs) {
    case Needs::never: needs = false; break;
    case Needs::nothing: needs = true; break;
    case Needs::room13: needs = room13; break;
    case Needs::room19: needs = room19; break;
    case Needs::prev_sham_done: needs = prev() && sham == 2; break;
    case Needs::prev_room19: needs = prev() && room19; break;
    case Needs::prev_trap_set: needs = prev() && trap >= 1; break;
    case Needs::prev_trap_sprung: needs = prev() && trap == 2; break;
    case Needs::prev_way22: needs = prev() && way == 1; break;
    }
    out.m_offered = true;
    // Kept apart from affordable, because an available offer may lack only the gold. A level
    // already bought stays offered but is no longer available.
    out.m_available = !commodity_bought(slot, level) && needs;
    out.m_affordable = gold() >= row->price && store_task_taken();
    out.m_counts_for_gold = row->counts;
    out.m_price = row->price;
    out.m_name = row->name;
    out.m_give = StrCache(row->give);
    out.m_powerup = row->powerup;
    out.m_level = row->powerup_level;
    out.m_take = StrCache(row->take);
    if (*row->talk)
        out.m_talk_sprite = ResHandle<Sprite>(row->talk);
}

bool Quest::store_zone_hint(const std::string& name, std::string& out)
{
    static const std::string k_prefix = "cost_p";
    if (name.compare(0, k_prefix.size(), k_prefix) != 0)
        return false;
    if (!store_task_taken()) {
        out = "_ _";
        return true;
    }
    // The rest of the name is the slot: cost_p3 asks for slot 3, whose level is read from the room
    // sprite's state p3_level, or is 0 without a sprite.
    const int slot = parse_int(name.substr(k_prefix.size()));
    int level = 0;
    if (m_state.m_location && m_state.m_location->sprite)
        level = m_state.m_location->sprite->state(StrCache("p" + std::to_string(slot) + "_level"));
    StoreCommodity c;
    store_commodity(slot, level, c);
    if (!c.m_offered || !c.m_available)
        return false;
    out = std::to_string(c.m_price);
    return true;
}

void Quest::store_buy(int slot, int level, Zone* zone)
{
    StoreCommodity c;
    store_commodity(slot, level, c);
    if (!c.m_offered || !c.m_available || !c.m_affordable)
        return;
    host().play_sound(StrCache("buy"));
    wait(300);
    if (zone)
        zone->set_state(Zone::hidden);
    // Looked up after the wait, during which other tasks ran; the price is the one copied into c
    // before it.
    Profile* profile = Profile::current();
    if (profile) {
        profile->m_gold[0] -= c.m_price;
        // Closes this offer and fulfils the prev_ part of the next level's condition.
        profile->set_tag("__commodity" + std::to_string(slot) + "_" + std::to_string(level), 1);
    }
    if (!c.m_give.empty()) {
        // The replaced thing goes first, and only if it is held. The new one appears at the zone
        // or, without one, at (512, 384).
        if (!c.m_take.empty() && has_thing(c.m_take))
            remove_thing(c.m_take);
        give_thing_at_position(c.m_give, zone ? zone->position() : Vector2<float>(512.0f, 384.0f));
        wait(1500);
    }
    if (c.m_powerup >= 0)
        give_powerup(static_cast<Powerup>(c.m_powerup), c.m_level, SharedPtr<Sprite>());
}

int Quest::store_gold_shortage()
{
    if (!store_task_taken())
        return 0;
    // 0 also stands for none found yet, which is unambiguous: an unaffordable offer here lacks at
    // least 1. With 400 gold, offers at 500 and 750 lack 100 and 350, so 100 is returned.
    int shortage = 0;
    for (int slot = 1; slot <= slots; ++slot) {
        StoreCommodity c;
        for (int level = 0;; ++level) {
            store_commodity(slot, level, c);
            if (!c.m_offered)
                break;
            // The first offer that counts ends its slot; one that does not count is passed over
            // and the next level is tried.
            if (c.m_available && !c.m_affordable && c.m_counts_for_gold) {
                const int missing = c.m_price - gold();
                if (shortage == 0 || missing < shortage)
                    shortage = missing;
                break;
            }
        }
    }
    return shortage;
}

int Quest::random_gold_amount()
{
    HintList list;
    all_hints(list);
    drop_mine_hint(list);
    int extra = 0;
    // The shortage matters only when no hint is left in the list. A shortage of 400 is raised by a
    // draw below 100.
    if (list.empty()) {
        // The draw is made also when s / 4 is 0, so that the sequence after it does not depend on s.
        const int s = store_gold_shortage();
        extra = s + rand_below(s / 4);
    }
    const int r = 100 + rand_below(200);
    const int v = std::max(extra, r);
    // Goes up to the next ten even from a full ten: 237 gives 240 and 240 gives 250, so the amount
    // exceeds the shortage counted above.
    return (v / 10 + 1) * 10;
}

} // namespace tev
