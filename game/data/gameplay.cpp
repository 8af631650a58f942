#include "engine/ui/controliniter.h"
#include "engine/ui/ui.h"
#include "game/data/game.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/screens/gameframe.h"
#include "game/screens/sceneframe.h"

// The main menu's play: the opening story of a new game, then the adventure, each a modal frame.

namespace tev {

namespace {

constexpr const char* k_default_profile = "default";
constexpr int k_story_fade = 1000;
constexpr int k_adventure_fade = 1000;
// Until the world map stands, the adventure is the first mission of the content room.
constexpr int k_adventure_mission = 101;

// Escape over the stand-in adventure brings the player back to the title.
class BackToTitle : public Control {
public:
    BackToTitle(FrameManager& frames, Frame* adventure) : Control(nullptr), m_frames(frames), m_adventure(adventure) {}
    bool on_button(Key key, KeyState state) override
    {
        if (key != key_escape || state != ks_press || m_frames.top() != m_adventure)
            return false;
        m_frames.pop(m_adventure, FrameFade::black_fade_even(k_adventure_fade));
        return true;
    }

private:
    FrameManager& m_frames;
    Frame* m_adventure;
};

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
    // Stand-in for the world map: the adventure plays the content room's first mission until the
    // player leaves it.
    const SharedPtr<Frame> adventure(new GameFrame(k_adventure_mission, nullptr, true, CIIndependent(SkinPath("frames.game_frame"))));
    BackToTitle back(m_frame_manager, adventure.get());
    m_ui->add_key_listener(&back);
    m_frame_manager.push_modal(FrameFade::black_fade_even(k_adventure_fade), adventure);
    m_ui->remove_key_listener(&back);
}

} // namespace tev
