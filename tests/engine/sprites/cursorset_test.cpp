// The cursor records of a play frame: loading, selecting, and the sprite clocks.
#include "engine/sprites/uicursorset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sprites/soundsprite.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/spritetimer.h"
#include "tests/engine/window/windowtest.h"
#include "tests/support/logcapture.h"
#include "tests/support/thrown.h"

namespace tev {
namespace {

class CursorRecords : public test::SkinServicesTest {};

TEST_F(CursorRecords, ACursorSetLoadsAndSelects)
{
    // Records without a software cursor (its sprites are the sprite tree's tests).
    test::attach_skin("frame { cursor { normal { hardware default.cur software [] }\n"
                      "                 busy { hardware \"busy.ani\" software [] } } }\n"
                      "again { cursor { busy { hardware wait.cur software [] } } }\n");
    std::vector<std::string> given;
    UICursorSet set([&](UICursor& c) { given.push_back(c.hardware.name().str()); });
    set.load(SkinPath("frame"));
    ASSERT_EQ(set.cursors().size(), 2u);
    EXPECT_EQ(set.cursors().at(StrCache("busy")).hardware.name().str(), "busy.ani");
    EXPECT_EQ(set.cursors().at(StrCache("busy")).software.get(), nullptr);
    EXPECT_TRUE(set.current().empty());

    set.select(StrCache("busy"));
    set.select(StrCache("busy")); // the current one: the owner hears nothing
    EXPECT_EQ(given, (std::vector<std::string>{"busy.ani"}));
    EXPECT_EQ(set.current(), StrCache("busy"));

    {
        test::LogCapture errors("error");
        set.select(StrCache("lost"));
        EXPECT_TRUE(errors.contains("Cursor not found."));
    }
    EXPECT_EQ(set.current(), StrCache("busy"));
    EXPECT_EQ(given.size(), 1u);

    // A second load replaces the records it names and keeps the others.
    set.load(SkinPath("again"));
    EXPECT_EQ(set.cursors().size(), 2u);
    EXPECT_EQ(set.cursors().at(StrCache("busy")).hardware.name().str(), "wait.cur");
    EXPECT_EQ(set.cursors().at(StrCache("normal")).hardware.name().str(), "default.cur");

    UICursor record;
    EXPECT_EQ(test::thrown_text([&] { record.load(SkinPath("frame")); }),
              "SERVICE [skin]: node not found [frame.hardware]");
}

TEST_F(CursorRecords, ASpriteClockTicksItsSpriteToTheClock)
{
    SpriteClock empty;
    advance_sprite_clock(empty, 30);
    EXPECT_EQ(empty.clock, 30);

    SpriteClock record;
    record.owner_value = 7;
    record.sprite = SharedPtr<Sprite>(new Sprite);
    auto* timer = new SpriteTimer;
    record.sprite->set_timer(timer);
    advance_sprite_clock(record, 40);
    EXPECT_TRUE(record.sprite->is_started());
    EXPECT_EQ(timer->start_time(), 40);
    advance_sprite_clock(record, 25);
    EXPECT_EQ(record.clock, 65);
    EXPECT_EQ(timer->local_time(), 25);

    // A sprite whose state test fails stands still while the clock runs on.
    record.sprite->set_state_condition(1, 1);
    advance_sprite_clock(record, 10);
    EXPECT_EQ(record.clock, 75);
    EXPECT_EQ(timer->current_time(), 65);
    EXPECT_EQ(record.owner_value, 7);
}

// A controller that notes the silence count at each update.
class SilenceProbe : public SpriteBase {
public:
    void update(const int& time) override
    {
        SpriteBase::update(time);
        seen.push_back(SoundSprite::silence_count);
    }
    std::vector<int> seen;
};

TEST_F(CursorRecords, ARoomSpriteRunsSilentlyInStepsUntilFinishedOrTheTimeIsUp)
{
    struct Case {
        int period; // the room sprite's own timer, 0 for one that outlasts the test
        int start; // the room clock before
        int ms; // asked for
        int clock; // the room clock after
    };
    const Case cases[] = {
        {0, 0, 5000, 5000}, // not finished: the whole time in 50 ms steps
        {0, 300, 120, 450}, // a time that is no multiple of a step ends on the step past it
        {400, 0, 10000, 450}, // finished once its timer is over (past 400 after the step to 450)
        {400, 1000, 10000, 1450}, {0, 70, 0, 70}, // nothing asked: only brought to its clock
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        SpriteClock room;
        room.clock = c.start;
        room.sprite = SharedPtr<Sprite>(new Sprite);
        auto* timer = new SpriteTimer;
        timer->set_period(c.period > 0 ? c.period : 100000);
        room.sprite->set_timer(timer);
        SharedPtr<SilenceProbe> probe(new SilenceProbe);
        room.sprite->add_controller(probe);
        const int before = SoundSprite::silence_count;
        advance_room_sprite(room, c.ms);
        EXPECT_EQ(room.clock, c.clock);
        EXPECT_EQ(SoundSprite::silence_count, before);
        ASSERT_FALSE(probe->seen.empty());
        for (int count : probe->seen)
            EXPECT_EQ(count, before + 1);
        EXPECT_EQ(timer->current_time(), c.clock);
    }

    // Without a sprite only the clock stands.
    SpriteClock bare;
    bare.clock = 20;
    advance_room_sprite(bare, 5000);
    EXPECT_EQ(bare.clock, 20);
}

} // namespace
} // namespace tev
