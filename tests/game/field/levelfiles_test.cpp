// A level loads what its frames play before its first frame: the files the resource manager is
// asked for are recorded while a mission of each rule kind plays, each with every powerup fired.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/render/font.h"
#include "tests/support/leveltest.h"

namespace tev::test {
namespace {

// Asked before every other source, it notes each name it is asked for and serves none.
class RecordingSource : public ResSource {
public:
    SharedPtr<ResFile> open_read(const FilePath& name) override
    {
        names.insert(name.str());
        return {};
    }
    SharedPtr<ResFile> open_write(const FilePath&) override { return {}; }
    bool make_relative(FilePath&) override { return false; }
    bool exists(FilePath&) override { return false; }

    std::set<std::string> names;
};

using LevelFiles = WholeLevelTest;

TEST_F(LevelFiles, NoFrameOfAMissionOpensAFileWithEveryPowerupFired)
{
    SharedPtr<RecordingSource> recorder(new RecordingSource);
    Res::instance()->add_source(-1000000, SharedPtr<ResSource>(recorder.get()));
    Res::instance()->open_read(FilePath("probe.txt"));
    ASSERT_EQ(recorder->names.count("probe.txt"), 1u) << "the recorder is asked first";
    for (const int mission : k_kind_levels) {
        SCOPED_TRACE(mission);
        profile.new_game();
        // Every powerup ready at once; the bot fires each in turn whenever the board rests.
        for (std::size_t p = 0; p < profile.m_powerups.size(); ++p) {
            const PowerupData& data = GameData::instance()->m_powerups[p];
            profile.m_powerups[p] = {1, float(data.m_levels.at(1).m_param1)};
        }
        // Nothing the earlier missions loaded is at hand.
        Res::instance()->unload(make_type_filter(rtti::TypeName<Sample>::get()));
        Res::instance()->unload(make_type_filter(rtti::TypeName<Font>::get()));
        crt_srand(7);
        LevelHarness harness(start_level({.level = mission, .kind = gk_normal}));
        recorder->names.clear();
        Bot bot(7);
        bot.use_powerups(true);
        harness.use_bot(&bot);
        // At least 200 frames, and on until every powerup has been fired (the duel refuses them).
        const bool fight = harness.field().m_rules == gr_fight;
        const auto all_fired = [&] {
            for (const int n : bot.powerups_used())
                if (n == 0)
                    return false;
            return true;
        };
        for (int frame = 0; frame < 200 || (!fight && !all_fired() && frame < 1000); ++frame)
            harness.step();
        EXPECT_EQ(harness.fault_text(), "");
        EXPECT_EQ(recorder->names, std::set<std::string>());
        EXPECT_TRUE(fight || all_fired()) << testing::PrintToString(bot.powerups_used());
    }
}

} // namespace
} // namespace tev::test
