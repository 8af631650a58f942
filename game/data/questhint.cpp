// Hints, glints and the zone under the pointer.

#include <algorithm>
#include <iterator>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/skin/skinpath.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/uicursorset.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/data/questhost.h"
#include "game/data/zone.h"

namespace tev {

namespace {

// The n-th entry of a range.
template <class It>
It nth(It first, long n)
{
    // Walks step by step on a multimap, so n must stay below the length of the range.
    std::advance(first, n);
    return first;
}

} // namespace

int Quest::hint_charge()
{
    const Profile* profile = Profile::current();
    return profile ? profile->m_hint_charge : 0;
}

// Spends only from a full charge, and the price follows how much is told: a code from the hint
// list costs 100 percent, a mere room number 75, the fallback code "m" 50.
void Quest::use_hint()
{
    if (hint_charge() < full_hint_charge) {
        host().play_sound(StrCache("hint_unready"));
        return;
    }
    HintList list;
    hints(list);
    if (m_state.m_location) {
        // The current room's hints go first; those under -1 are drawn from only when the room has
        // none.
        for (int room : {current_room(), -1}) {
            const auto [first, last] = list.equal_range(room);
            const long n = std::distance(first, last);
            if (n > 0) {
                spend_hint(100, nth(first, rand_below(static_cast<int>(n)))->second);
                return;
            }
        }
        spend_hint(50, "m");
        return;
    }
    // Outside a location, a reachable room is preferred to the hint list, even when the list has
    // entries.
    std::vector<int> reachable;
    if (GameData* data = GameData::instance()) {
        for (const auto& [id, record] : data->m_rooms) {
            if (room_status(id) == rs_reachable)
                reachable.push_back(id);
        }
    }
    if (!reachable.empty()) {
        const int room = reachable[static_cast<std::size_t>(rand_below(static_cast<int>(reachable.size())))];
        spend_hint(75, "@" + std::to_string(room));
        return;
    }
    if (list.empty())
        return;
    // Draws among entries, not rooms: a room with three entries fills three of the places.
    const auto entry = nth(list.begin(), rand_below(static_cast<int>(list.size())));
    if (entry->first == -1)
        spend_hint(100, entry->second);
    else
        spend_hint(75, "@" + std::to_string(entry->first));
}

void Quest::spend_hint(int percent, const std::string& code)
{
    host().play_sound(StrCache("hint_use"));
    int charge = 0;
    if (Profile* profile = Profile::current()) {
        // Multiplied before dividing, since percent / 100 alone would be 0 for 50 and 75. From a
        // full charge, 100 leaves 0.
        profile->m_hint_charge = std::max(0, profile->m_hint_charge - percent * full_hint_charge / 100);
        charge = profile->m_hint_charge;
    }
    // Sent after the profile is written, so a receiver that asks hint_charge() gets the reduced
    // value.
    m_hint_shown(code);
    m_hint_charge_changed(charge);
}

void Quest::hints(HintList& out)
{
    QDGetHints query;
    process(qc_get_hints, &query);
    out = std::move(query.m_hints);
    // A lone "*mine" hint is kept, so dropping it never empties the list.
    if (out.size() > 1)
        drop_mine_hint(out);
}

void Quest::drop_mine_hint(HintList& list)
{
    const auto mine = std::find_if(list.begin(), list.end(),
                                   [](const auto& entry) { return entry.first == 12 && entry.second == "*mine"; });
    if (mine != list.end())
        list.erase(mine);
}

void Quest::all_hints(HintList& out)
{
    QDGetHints query;
    query.m_all = true;
    process(qc_get_hints, &query);
    out = std::move(query.m_hints);
}

void Quest::show_glint()
{
    if (!m_state.m_location)
        return;
    QDGetGlintZones query;
    process(qc_get_glint_zones, &query);
    std::vector<Zone*>& zones = query.m_zones;
    if (zones.empty())
        return;
    // Avoids two glints in a row on one zone, though a lone zone may repeat. With A last, the list
    // A, B, A shrinks to B.
    if (m_glint_zone && zones.size() > 1)
        std::erase(zones, m_glint_zone);
    // Every entry may have been the last zone, listed more than once.
    if (zones.empty())
        return;
    m_glint_zone = zones[static_cast<std::size_t>(rand_below(static_cast<int>(zones.size())))];
    const SharedPtr<Sprite> root = m_glint_zone->sprite();
    if (!root)
        return;
    // Collected first: the glints added must not be visited themselves.
    std::vector<Sprite*> targets;
    root->visit_sprites(
        [&targets](Sprite* sprite) {
            // Transient sprites are passed over, and glints are marked transient below, so a later
            // call adds no glint to a glint.
            if (!sprite->transient() && sprite->pick_mode() == 2)
                targets.push_back(sprite);
        },
        SpriteBase::VISIT_ALL);
    static const SkinPath k_glint("effects.glint");
    for (Sprite* target : targets) {
        SharedPtr<Sprite> glint(create_sprite<Sprite>(k_glint));
        if (!glint)
            return;
        glint->set_transient(true);
        target->add_child(glint);
    }
}

void Quest::all_zones(std::vector<Zone*>& out)
{
    QDGetAllZones query;
    process(qc_get_all_zones, &query);
    out = std::move(query.m_zones);
}

void Quest::set_mouse(const Vector2<float>& point)
{
    // The point is dropped, not kept for later: the stored one stays as it was before processing
    // began.
    if (m_busy_depth > 0)
        return;
    m_state.m_mouse = point;
    update_pointed_zone();
}

// Stores each new value before its signal, so a receiver that reads the state finds the new zone.
// An unanswered query has no zone and the "default" cursor, so leaving a zone sends an empty text.
void Quest::update_pointed_zone()
{
    QDGetPointedZone query;
    query.m_point = m_state.m_mouse;
    process(qc_get_pointed_zone, &query);
    if (query.m_zone != m_state.m_pointed_zone) {
        m_state.m_pointed_zone = query.m_zone;
        m_pointed_text_changed(query.m_zone ? query.m_zone->m_hint : std::string());
    }
    if (query.m_cursor_state != m_state.m_cursor_state) {
        m_state.m_cursor_state = query.m_cursor_state;
        m_cursor_state_changed(query.m_cursor_state);
    }
    set_cursor(query.m_cursor);
}

std::string Quest::pointed_zone_text() const
{
    // The zone stays stored while busy, so its text can be read again afterwards without a new
    // query.
    if (!m_state.m_pointed_zone || busy())
        return std::string();
    return m_state.m_pointed_zone->m_hint;
}

} // namespace tev
