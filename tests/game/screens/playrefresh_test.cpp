// A script's refresh request on the play frame: one step of the top frame and one frame drawn, with
// the quest not busy meanwhile.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/ui/ui.h"
#include "tests/game/screens/playtest.h"

namespace tev::test {
namespace {

// Notes its steps in the shared log; its step may fail.
class StepFrame : public PlayFrame {
public:
    explicit StepFrame(std::vector<std::string>& log)
        : PlayFrame(CIIndependent(SkinPath("frames.test_play"))),
          m_log(log)
    {}
    ~StepFrame() override { detach_from_parent(); }
    void update() override
    {
        m_log.push_back("update");
        if (fail)
            throw std::runtime_error("step failed");
    }
    bool fail = false;

private:
    std::vector<std::string>& m_log;
};

class PlayRefresh : public PlayFrameTest {
protected:
    void SetUp() override
    {
        PlayFrameTest::SetUp();
        frame = SharedPtr<StepFrame>(new StepFrame(log));
        frames().push(FrameFade(), frame);
        play(20);
        const void* me = this;
        quest().m_busy.connect([this](bool b) { log.push_back(b ? "busy" : "not busy"); }, me);
        ui->m_presented.connect([this] { log.push_back("drawn"); }, me);
        // A script that asks for the refresh in the middle of an event.
        quest().scripts().push_back({"refresh", [](Quest* q, QuestState*, int code, QuestData*) {
                                         if (code == qc_event)
                                             q->refresh_screen();
                                     }});
        log.clear();
    }
    void TearDown() override
    {
        quest().scripts().pop_back();
        quest().m_busy.disconnect_owner(this);
        ui->m_presented.disconnect_owner(this);
        PlayFrameTest::TearDown();
    }

    std::vector<std::string> log;
    SharedPtr<StepFrame> frame;
};

TEST_F(PlayRefresh, OneStepAndOneFrameWhileTheQuestIsNotBusy)
{
    const auto presents = device().present_count();
    quest().post_event(StrCache("story"));
    EXPECT_EQ(log, (std::vector<std::string>{"busy", "not busy", "update", "drawn", "busy", "not busy"}));
    EXPECT_EQ(device().present_count(), presents + 1);
}

TEST_F(PlayRefresh, AFailedStepStillDrawsAndTheDepthComesBack)
{
    frame->fail = true;
    EXPECT_THROW(quest().post_event(StrCache("story")), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"busy", "not busy", "update", "drawn", "busy", "not busy"}));
    EXPECT_EQ(quest().m_busy_depth, 0);
}

TEST_F(PlayRefresh, ACoveredFrameLeavesTheRefreshAlone)
{
    cover();
    log.clear();
    quest().post_event(StrCache("story"));
    EXPECT_EQ(log, (std::vector<std::string>{"busy", "not busy", "busy", "not busy"}));
}

} // namespace
} // namespace tev::test
