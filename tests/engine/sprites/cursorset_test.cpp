// The cursor records of a play frame: loading, selecting, and the sprite clocks.
#include "engine/sprites/uicursorset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

} // namespace
} // namespace tev
