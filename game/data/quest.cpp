/*
 * Each message takes one path: process() readies the global tags, clears the handled mark for
 * events, applies the way rules to a room-connection query, runs the scripts in list order and
 * ends in the fallback. post() wraps that path in the busy depth, while a direct process() call
 * leaves the depth alone. Scripts and fallback share one QuestState, so m_handled is how a script
 * tells the fallback that a click has been answered. The default script list must be filled before
 * an engine is constructed, because the constructor copies it.
 */
#include "game/data/quest.h"

#include <utility>
#include <vector>

#include "engine/base/log.h"
#include "engine/sprites/uicursorset.h"
#include "game/data/profile.h"
#include "game/data/questhost.h"

namespace tev {

namespace {

// The order must follow the GlobalTag enum, since both are used as indexes into m_global_tags:
// entry 15, "way8to_store", is gt_way8to_store. A new name goes in at the same place in both.
const char* const global_tag_names[global_tag_count] = {"global_snow",
                                                        "store_task1_t",
                                                        "store_commodities",
                                                        "sham_task5",
                                                        "grapnel",
                                                        "radio_taken",
                                                        "use_scissors_count",
                                                        "queen_task3",
                                                        "grandfather",
                                                        "trap",
                                                        "mother",
                                                        "hiding",
                                                        "queen",
                                                        "kill_king_progress",
                                                        "gabriel",
                                                        "way8to_store",
                                                        "way22to26"};

// Answers nothing, for an engine that has no host yet.
class SilentHost : public QuestHost {
public:
    StrCache talk(StrCache, bool) override { return StrCache(); }
    void play_sound(StrCache) override {}
    void wait(int) override {}
    void set_talk_param(const std::string&, const std::string&) override {}
    void set_talk_sprite(const SharedPtr<Sprite>&) override {}
};

std::vector<QuestScript>& default_list()
{
    // Built on the first call, so it exists even when another source file fills it during static
    // initialization.
    static std::vector<QuestScript> list;
    return list;
}

} // namespace

Quest::Quest() : m_scripts(default_list())
{
    // At exit the listener table may already be gone; the id is then -1.
    m_listener_id =
        add_debug_listener([this](const std::string& kind, const std::string& text) { console_command(kind, text); });
}

Quest::~Quest()
{
    if (m_listener_id >= 0)
        remove_debug_listener(m_listener_id);
}

void Quest::post(int code, SharedPtr<QuestData>& data)
{
    // The depth comes back down on every way out, or an error in a script would leave the screens
    // blocked and the quest clock stopped for good.
    try {
        // Inside the try because the depth rises before m_busy is emitted: if a listener throws,
        // the catch still takes that step back.
        begin_busy();
        process(code, data.get());
    } catch (...) {
        end_busy();
        throw;
    }
    end_busy();
}

void Quest::begin_busy()
{
    // Only the step from 0 to 1 is announced. A post nested in another takes the depth from 1 to 2
    // and back without a signal.
    if (++m_busy_depth == 1)
        m_busy(true);
}

void Quest::end_busy()
{
    if (--m_busy_depth == 0)
        m_busy(false);
}

void Quest::process(int code, QuestData* data)
{
    build_global_tags(code);
    // Queries leave the mark alone, so a script may ask one in the middle of a click without
    // losing the answer already given. A nested event does clear it.
    if (code < qc_first_query)
        m_state.m_handled = false;
    if (code == qc_rooms_connected) {
        if (auto* query = dynamic_cast<QDRoomsConnected*>(data))
            apply_way_rules(*query);
    }
    // A handled message still reaches the remaining scripts; m_handled does not end the loop.
    for (std::size_t i = 0; i < m_scripts.size(); ++i)
        m_scripts[i].run(this, &m_state, code, data);
    process_fallback(code, data);
}

void Quest::build_global_tags(int code)
{
    // The tags are made together on the first message, so the first one stands for them all.
    if (!m_global_tags[0]) {
        for (int i = 0; i < global_tag_count; ++i)
            m_global_tags[i] = std::make_unique<QuestTag>("quest", global_tag_names[i], 0);
    }
    for (const auto& tag : m_global_tags)
        tag->init(code);
}

void Quest::apply_way_rules(QDRoomsConnected& query)
{
    // The store's ways from rooms 8 and 90 hang on the same tag, so they change together.
    query.require_tag(first_room, store_room, m_global_tags[gt_way8to_store].get());
    query.require_tag(shaman_room, store_room, m_global_tags[gt_way8to_store].get());
    query.require_tag(22, 26, m_global_tags[gt_way22to26].get());
}

void Quest::process_fallback(int code, QuestData* data)
{
    if (code == qc_mouse_click) {
        // With nothing held, a click on a zone that no script answers passes without the talk.
        if (m_state.m_held_thing.empty())
            return;
        const auto* click = dynamic_cast<QDMouseClick*>(data);
        // The thing is dropped even when a script handled the click; only m_keep_held prevents it.
        // Missing click data counts as not set.
        if (!click || !click->m_keep_held)
            drop_thing();
        if (!m_state.m_handled && m_state.m_pointed_zone)
            host().talk(StrCache("common_bad_use"), true);
    } else if (code == qc_click_thing) {
        const auto* click = dynamic_cast<QDClickThing*>(data);
        if (click && !m_state.m_handled)
            select_thing(click->m_thing);
    }
}

void Quest::start(Sprite* map_scene)
{
    // Set before the post so that scripts can use the scene during qc_start. If a script throws,
    // m_started keeps its earlier value.
    m_state.m_map_scene = map_scene;
    SharedPtr<QuestData> none;
    post(qc_start, none);
    m_state.m_started = true;
}

bool Quest::event_applies(bool main_view_active, int code)
{
    if (main_view_active)
        return true;
    switch (code) {
    case qc_mouse_click:
    case qc_click_thing:
    case qc_get_hints:
    case qc_get_pointed_zone:
    case qc_get_glint_zones: return false;
    default: return true;
    }
}

int Quest::current_room() const { return m_state.m_location ? m_state.m_location->owner_value : -1; }

bool Quest::in_room(int room) const { return m_state.m_location && m_state.m_location->owner_value == room; }

bool Quest::in_location(int code, int room, QuestData* data) const
{
    switch (code) {
    // These messages belong to no single room, so each room's scripts accept them.
    case qc_reset:
    case qc_start:
    case qc_complete_mission:
    case qc_event:
    case qc_get_completion: return true;
    case qc_location_usable: {
        const auto* query = dynamic_cast<const QDLocationUsable*>(data);
        return query && query->m_location == room;
    }
    case qc_get_hints: {
        const auto* query = dynamic_cast<const QDGetHints*>(data);
        // Inside a location, a plain hint query concerns that room alone. On the map, or with
        // m_all set, it concerns each room whose profile entry is true: standing in room 8, room
        // 22 answers only when m_all is set.
        if (m_state.m_location && !(query && query->m_all))
            return in_room(room);
        // Asking does not create an entry for the room.
        const Profile* profile = Profile::current();
        if (!profile)
            return false;
        const auto it = profile->m_rooms.find(room);
        return it != profile->m_rooms.end() && it->second;
    }
    default: return in_room(room);
    }
}

QuestHost& Quest::host() const
{
    // One silent host serves every engine without its own; it holds no state, so sharing it mixes
    // nothing.
    static SilentHost silent;
    return m_host ? *m_host : silent;
}

const std::vector<QuestScript>& Quest::default_scripts() { return default_list(); }

// Engines that already exist keep their own copy; only those constructed later see the new list.
void Quest::set_default_scripts(std::vector<QuestScript> scripts) { default_list() = std::move(scripts); }

} // namespace tev
