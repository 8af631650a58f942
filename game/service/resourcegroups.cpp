/*
 * Sorts registered names into groups by path prefix and turns those rules into the filters with
 * which Res unloads and loads files. update_resources picks one of three cases: a story scene, no
 * frame up, or play at the quest's highest room level. In the last case m_groups_loaded and
 * m_loaded_level carry from call to call what has been asked for, so a repeated call at the same
 * level asks for nothing. Files still pending go to a modal LoadFrame.
 */
#include "game/service/resourcegroups.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "engine/app/mainframe.h"
#include "engine/res/res.h"
#include "engine/ui/controliniter.h"
#include "game/data/gamedata.h"
#include "game/data/quest.h"
#include "game/screens/loadframe.h"
#include "game/service/game.h"

// Which registered resources are loaded as the player advances: the base group behind the first
// frames, the game folders and the locations by room level, a story scene's files; the load frame
// shows the loading.

namespace tev {

namespace groups {

namespace {

const char* const k_locations = "data/locations/loc";

bool begins(const std::string& name, const char* prefix) { return name.rfind(prefix, 0) == 0; }

bool begins_any(const std::string& name, std::initializer_list<const char*> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(), [&name](const char* p) { return begins(name, p); });
}

} // namespace

bool in_game_folders(const std::string& name)
{
    return begins_any(name,
                      {"data/cursors", "data/effects", "data/field", "data/map", "data/talks", "data/iface/match",
                       "data/iface/quest"});
}

// Whatever the other prefixes do not claim lands here, so a new folder joins the base group unless
// it is listed: "data/iface/menu" is base, "data/iface/quest" is not.
bool in_base(const std::string& name)
{
    return !in_game_folders(name) && !begins_any(name, {"data/locations", "data/story"});
}

bool in_story(const std::string& name, int scene)
{
    return begins(name, ("data/story/" + std::to_string(scene)).c_str());
}

int location_room(const std::string& name)
{
    if (!begins(name, k_locations))
        return -1;
    // The digits alone: a radix letter at the end of a number token would read "12/..." otherwise.
    int room = 0;
    for (std::size_t i = std::char_traits<char>::length(k_locations); i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isdigit(c))
            break;
        room = room * 10 + (c - '0');
        // Stopping past a million keeps the next multiplication within int: the largest value
        // carried on is 1000000, which gives at most 10000009.
        if (room > 1000000)
            break;
    }
    return room;
}

} // namespace groups

namespace {

// A name's text, as the register keeps it.
const std::string& name_of(const ResID& id) { return id.name.str(); }

} // namespace

void Game::update_resources()
{
    Res* res = Res::instance();
    Res::Filter load;
    Res::Filter drop;
    if (m_scene != -1) {
        const int scene = m_scene;
        load = [scene](const StrCache&, const ResID& id, const SharedPtr<ResRecord>&) {
            return groups::in_story(name_of(id), scene);
        };
    } else if (!m_frame_manager.top()) {
        load = [](const StrCache&, const ResID& id, const SharedPtr<ResRecord>&) {
            return groups::in_base(name_of(id));
        };
    } else {
        Quest& quest = GameData::quest();
        const int level = quest.max_room_level();
        if (level != m_loaded_level) {
            // Story files go whenever the level differs; a location goes only when the quest has
            // started and its room is not usable.
            drop = [&quest](const StrCache&, const ResID& id, const SharedPtr<ResRecord>&) {
                const std::string& name = name_of(id);
                if (name.rfind("data/story", 0) == 0)
                    return true;
                const int room = groups::location_room(name);
                return room >= 0 && quest.m_state.m_started && !quest.location_usable(room, -1, false);
            };
        }
        if (!m_groups_loaded || level > m_loaded_level) {
            // Both values are copied before the members change below. The filter runs after that,
            // and reading m_loaded_level then would leave no level between the bounds. With 2
            // loaded and level 4, rooms of levels 3 and 4 are taken.
            const bool first = !m_groups_loaded;
            const int from = m_loaded_level;
            load = [&quest, first, from, level](const StrCache&, const ResID& id, const SharedPtr<ResRecord>&) {
                const std::string& name = name_of(id);
                if (first && groups::in_game_folders(name))
                    return true;
                const int room = groups::location_room(name);
                if (room < 0)
                    return false;
                // An unknown room fails here: "No room found: ".
                const int room_level = GameData::instance()->room(room).m_level;
                return room_level > from && room_level <= level && quest.m_state.m_started &&
                    quest.location_usable(room, -1, false);
            };
            m_groups_loaded = true;
            m_loaded_level = level;
        }
    }
    // The two filters do not overlap: unloading takes rooms that are not usable, loading those
    // that are.
    if (drop)
        res->unload(drop);
    // With nothing pending no load frame is pushed, so no empty loading screen appears.
    if (load && res->has_pending(load)) {
        SharedPtr<Frame> frame(new LoadFrame(load, CIIndependent(SkinPath("frames.load_frame"))));
        m_frame_manager.push_modal(FrameFade::black_fade(250, 250), frame);
    }
}

} // namespace tev
