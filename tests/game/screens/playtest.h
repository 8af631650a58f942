#pragma once

// The play frames' fixture: the game service on the UI fixture (fake clock, window double,
// recording device with the program folder's art), the game's own dialogs, panels, frames and
// effects, the small game description of the game data's tests, and a current profile. Frames are
// pushed on the game's frame manager without fades; the quest's signals are emitted by the tests.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/screens/playframe.h"
#include "tests/game/service/servicetest.h"

namespace tev::test {

// A plain play frame that notes the steps of its clock.
class TestPlayFrame : public PlayFrame {
public:
    explicit TestPlayFrame(const char* node = "frames.test_play") : PlayFrame(CIIndependent(SkinPath(node))) {}
    ~TestPlayFrame() override { detach_from_parent(); }

    void update() override { steps.push_back(m_dt); }
    std::vector<int> steps;
};

class PlayFrameTest : public GameServiceTest {
protected:
    void SetUp() override
    {
        GameServiceTest::SetUp();
        for (const char* file : {"skin/game/panels.sdt", "skin/game/playframe.sdt"})
            attach(content(file));
        attach("frames { test_play : control { sx 0\n sy 0\n sx_snap relative\n sy_snap relative\n"
               "  music \"empty\" } }\n");
        start_game();
        GameData::load();
        game().profiles().select("anna");
        profile().m_gold[ct_gold] = 120;
    }

    void TearDown() override
    {
        FrameManager& frames = game().frame_manager();
        while (frames.top())
            frames.pop(nullptr, FrameFade());
        GameServiceTest::TearDown();
    }

    Profile& profile() { return *Profile::current(); }
    FrameManager& frames() { return game().frame_manager(); }
    Quest& quest() { return GameData::quest(); }

    // A new play frame on top of the stack.
    SharedPtr<TestPlayFrame> push_play()
    {
        SharedPtr<TestPlayFrame> frame(new TestPlayFrame);
        frames().push(FrameFade(), frame);
        return frame;
    }
    // A plain frame over whatever is on top.
    SharedPtr<Frame> cover()
    {
        SharedPtr<Frame> frame(new Frame(CIIndependent(SkinPath("frames.test_play"))));
        frames().push(FrameFade(), frame);
        return frame;
    }

    // Runs the scheduler (the frames' ticks, the drawing, deferred calls) for that long.
    void play(int ms) { mainframe().wait(ms); }
    // Runs the call once the scheduler has run for ms more, inside whatever loop runs then.
    void at(int ms, std::function<void()> call) { mainframe().add_task(std::move(call), 0, ms, Mainframe::run_once); }

    // The dialog of that class on the root, the topmost one; null when none.
    template <class D>
    D* shown_dialog()
    {
        D* found = nullptr;
        for (Control* c : root().children())
            if (D* d = dynamic_cast<D*>(c))
                found = d;
        return found;
    }

    // The layer's sprites of that name (an effect is named after its skin node), oldest first.
    static std::vector<Sprite*> named(PlayFrame& frame, const char* name)
    {
        std::vector<Sprite*> out;
        for (const SharedPtr<Sprite>& s : frame.layer().children())
            if (s && !s->is_dead() && s->name() == StrCache(name))
                out.push_back(s.get());
        return out;
    }
};

} // namespace tev::test
