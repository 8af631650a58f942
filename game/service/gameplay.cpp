#include "engine/ui/controliniter.h"
#include "game/data/profile.h"
#include "game/screens/mapframe.h"
#include "game/screens/sceneframe.h"
#include "game/service/game.h"

// The main menu's play: the opening story of a new game, then the world map, each a modal frame.

namespace tev {

namespace {

constexpr const char* k_default_profile = "default";
constexpr int k_story_fade = 1000;

} // namespace

void Game::play_game()
{
    if (!m_profiles.m_current)
        m_profiles.select(k_default_profile);
    Profile* profile = m_profiles.m_current;
    if (profile && !profile->game_started()) {
        profile->new_game();
        m_scene = 0;
        update_resources();
        // Made in a statement of its own: the initialiser reads the skin at the statement's end.
        const SharedPtr<Frame> story(new SceneFrame(CIIndependent(SkinPath("frames.scene_frame")), 0));
        m_frame_manager.push_modal(FrameFade::black_fade(k_story_fade, k_story_fade), story);
        m_scene = -1;
    }
    const SharedPtr<MapFrame> map(new MapFrame(CIIndependent(SkinPath("frames.map_frame"))));
    m_frame_manager.push_modal(FrameFade::black_fade_even(map->fade_time()), map);
}

} // namespace tev
