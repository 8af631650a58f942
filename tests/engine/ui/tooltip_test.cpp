/*
 * Checks when a Tooltip shows, where it places itself by the mouse and what makes it hide, with
 * mouse moves sent through the window double. Its show() needs a sprite with a canvas and a
 * caption and remembers an owner; a hover that leaves this owner hides the tooltip and clears the
 * owner. While attached it listens to the UI's hover changes and the window's moves, and the tests
 * count those connections to see that they are given back. The signals post tasks, so the
 * fixture's move() steps the mainframe until they are handled, while a bare emit leaves one
 * waiting.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/render/font.h"
#include "engine/res/res.h"
#include "engine/res/filesource.h"
#include "engine/sprites/canvassprite.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/tooltip.h"
#include "tests/engine/render/probeartist.h"
#include "tests/engine/ui/programfile.h"
#include "tests/support/uitest.h"

namespace tev::test {
namespace {

// A tooltip sprite as the content makes it: a canvas with 16-unit borders that the text may reach
// 10 units into, and the caption inside it.
SharedPtr<Sprite> framed()
{
    SharedPtr<Sprite> top(new Sprite);
    SharedPtr<CanvasSprite> canvas(new CanvasSprite);
    canvas->set_name(StrCache("canvas"));
    canvas->set_borders(16, 16, 16, 16);
    canvas->set_insets(10, 10, 10, 10);
    SharedPtr<TextSprite> caption(new TextSprite);
    caption->set_name(StrCache("caption"));
    canvas->add_child(caption);
    top->add_child(canvas);
    return top;
}

// On the 1024 × 768 design screen, with the owner and a neighbour on the root.
class TooltipTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        window->set_format({1024, 768});
        start_ui();
        tip.set_sprite(framed());
        owner.place(100, 100, 50, 50);
        // The child's place is relative to the owner, so on screen it covers (110, 110) to (120,
        // 120).
        child.place(10, 10, 10, 10);
        other.place(300, 100, 50, 50);
        root().attach(&owner);
        owner.attach(&child);
        root().attach(&other);
        // Counted before the tooltip is attached, so a test expects one more of each while it is
        // on the root.
        hover_links = ui->m_hover_changed.connection_count();
        move_links = window->mouse_move_signal.connection_count();
        root().attach(&tip);
    }

    // A mouse move as the window reports it, handled before this returns.
    void move(Vector2<int> p)
    {
        window->mouse_move_signal.emit(p);
        // Two standing tasks remain in the scheduler, so the queue counts as drained at two;
        // waiting for it to be empty would not end.
        while (mainframe().task_count() > 2)
            mainframe().step();
    }

    Tooltip tip{nullptr};
    Probe owner{journal, "owner"};
    Probe child{journal, "child"};
    Probe other{journal, "other"};
    std::size_t hover_links = 0;
    std::size_t move_links = 0;
};

TEST_F(TooltipTest, PlacementTriesRightAboveLeftAboveRightBelowLeftBelow)
{
    struct Case {
        const char* where;
        Vector2<int> mouse;
        Vector2<int> size;
        Vector2<int> expected;
    };
    // The gap is 10 on each axis: to the right of the mouse x is 500 + 10 = 510, and above it y is
    // 400 - 10 - 30 = 360. At mouse x 914 a width of 100 ends at exactly 1024 and still fits; at
    // 915 the tooltip goes left, to 915 - 10 - 100 = 805.
    const Case cases[] = {
        {"mid-screen: bottom-left corner 10 right of and 10 above the mouse", {500, 400}, {100, 30}, {510, 360}},
        {"near the top edge: below", {500, 20}, {100, 30}, {510, 30}},
        {"near the right edge: to the left", {1000, 400}, {100, 30}, {890, 360}},
        {"top-right corner: left and below", {1000, 20}, {100, 30}, {890, 30}},
        {"last column that fits on the right", {914, 400}, {100, 30}, {924, 360}},
        {"one column further", {915, 400}, {100, 30}, {805, 360}},
        {"wider than the screen: stays", {500, 400}, {1100, 30}, {5, 5}},
        {"taller than the screen: stays", {500, 400}, {100, 800}, {5, 5}},
    };
    for (const Case& c : cases) {
        // A known place, so the oversized cases can show that nothing moved it. The tooltip is not
        // shown in this test: it follows the mouse while hidden too.
        tip.set_position({5, 5});
        tip.set_size(c.size);
        move(c.mouse);
        EXPECT_EQ(tip.position(), c.expected) << c.where;
    }
}

TEST_F(TooltipTest, TheHoverLeavingTheOwnerHidesItAtOnce)
{
    struct Case {
        const char* to;
        Vector2<int> mouse;
        bool stays;
    };
    const Case cases[] = {
        {"elsewhere on the owner", {140, 140}, true},
        {"another control", {310, 110}, false},
        {"empty space", {700, 600}, false},
        {"a child of the owner", {115, 115}, false},
    };
    for (const Case& c : cases) {
        // Back over the owner and clear of its child, since the case before may have left the
        // hover elsewhere.
        move({130, 130});
        tip.show(&owner, "hint");
        ASSERT_TRUE(tip.is_shown());
        move(c.mouse);
        EXPECT_EQ(tip.is_shown(), c.stays) << c.to;
        EXPECT_EQ(tip.owner(), c.stays ? &owner : nullptr) << c.to;
    }
}

// While its cover (the game's talk) is shown the tooltip is not drawn; it keeps its owner, and is
// drawn again once the cover has gone.
TEST_F(TooltipTest, ACoverShownKeepsItUndrawnButOwned)
{
    struct CountingSprite : Sprite {
        int drawn = 0;
        void draw_post(Artist&) override { ++drawn; }
    };
    Probe cover{journal, "cover"};
    root().attach(&cover);
    cover.set_hidden(true);
    tip.set_cover(&cover);
    move({130, 130});
    tip.show(&owner, "hint");
    // Swapped in after show(), which would refuse a sprite without a canvas and a caption; the
    // tooltip stays shown with it.
    SharedPtr<CountingSprite> look(new CountingSprite);
    tip.set_sprite(look);
    ProbeArtist artist;
    tip.render(artist);
    ASSERT_EQ(look->drawn, 1);
    cover.set_hidden(false);
    tip.render(artist);
    EXPECT_EQ(look->drawn, 1);
    EXPECT_TRUE(tip.is_shown());
    EXPECT_EQ(tip.owner(), &owner);
    cover.set_hidden(true);
    tip.render(artist);
    EXPECT_EQ(look->drawn, 2);
    // The cover is a local and the tooltip outlives it, so the pointer is cleared first.
    tip.set_cover(nullptr);
    root().detach(&cover);
}

TEST_F(TooltipTest, ItListensExactlyWhileAttached)
{
    EXPECT_EQ(ui->m_hover_changed.connection_count(), hover_links + 1);
    EXPECT_EQ(window->mouse_move_signal.connection_count(), move_links + 1);
    move({130, 130});
    tip.show(&owner, "hint");
    tip.set_position({5, 5});
    window->mouse_move_signal.emit({500, 400}); // posted before the detach, flushed by it
    root().detach(&tip);
    EXPECT_EQ(ui->m_hover_changed.connection_count(), hover_links);
    EXPECT_EQ(window->mouse_move_signal.connection_count(), move_links);
    // Had the posted move still been carried out, the tooltip would have gone to a place beside
    // (500, 400).
    EXPECT_EQ(tip.position(), (Vector2<int>{5, 5}));

    // This is over another control, where an attached tooltip would both move and hide.
    move({310, 110});
    EXPECT_EQ(tip.position(), (Vector2<int>{5, 5})) << "moves no longer reach it";
    EXPECT_TRUE(tip.is_shown()) << "nor hover changes";
}

TEST_F(TooltipTest, ASpriteWithoutItsCanvasOrCaptionLeavesItHidden)
{
    auto plain = [] { return SharedPtr<Sprite>(new Sprite); };
    const std::function<SharedPtr<Sprite>()> sprites[] = {
        [] { return SharedPtr<Sprite>(); },
        [&] {
            SharedPtr<Sprite> s = framed();
            // The first child is the canvas, so this takes away its caption.
            s->first_child()->clear();
            return s;
        },
        [&] {
            SharedPtr<Sprite> s = plain();
            // A plain sprite under the right name: the canvas must also be a CanvasSprite.
            SharedPtr<Sprite> canvas = plain();
            canvas->set_name(StrCache("canvas"));
            SharedPtr<TextSprite> caption(new TextSprite);
            caption->set_name(StrCache("caption"));
            s->add_child(canvas);
            s->add_child(caption);
            return s;
        },
    };
    for (const auto& make : sprites) {
        // A new capture each time, so a message from an earlier sprite cannot pass for this one's.
        LogCapture errors("error");
        tip.hide();
        tip.set_sprite(make());
        tip.show(&owner, "hint");
        EXPECT_TRUE(errors.contains("Tooltip sprite needs a CanvasSprite \"canvas\" and a TextSprite \"caption\"."));
        EXPECT_FALSE(tip.is_shown());
        EXPECT_EQ(tip.owner(), nullptr);
    }
}

// The content's tooltip, with the generated frame art and font.
TEST_F(TooltipTest, TheContentTooltipFitsItsFrameAroundTheCaption)
{
    start_draw(window); // the font's texture loads on the recording device
    // The font loader and the program's files are registered before the tooltip is made, so that
    // the resources its skin names can be found.
    Res::instance()->add_loader(rtti::TypeName<Font>::get(), SharedPtr<ResLoader>(new FontLoader));
    Res::instance()->add_source(200, SharedPtr<ResSource>(new FileResSource(FilePath(TEV_PROGRAM_DIR "/"), true)));
    attach(program_file("data/skin/art/sprites.sdt") + program_file("data/skin/ui/controls.sdt"));
    Tooltip content(CIIndependent(SkinPath("controls.tooltip")));
    EXPECT_FALSE(content.is_shown());
    EXPECT_EQ(content.shift(), (Vector2<int>{10, 10}));
    auto* canvas = dynamic_cast<CanvasSprite*>(content.sprite()->find(StrCache("canvas"), false));
    auto* caption = dynamic_cast<TextSprite*>(content.sprite()->find(StrCache("caption"), false));
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(caption, nullptr);

    // An empty caption measures 0 by 0, yet show() succeeds and the frame keeps 2 * 16 = 32 each
    // way.
    content.show(&owner, "");
    EXPECT_TRUE(content.is_shown());
    EXPECT_EQ(caption->size(), (Vector2<float>{0, 0}));
    EXPECT_EQ(canvas->size(), (Vector2<float>{32, 32})) << "only the borders";
    EXPECT_EQ(content.size(), (Vector2<int>{32, 32}));

    content.show(&owner, "Opens the map of the caves below the village");
    const Vector2<float> text = caption->size();
    EXPECT_GT(caption->line_count(), 1);
    EXPECT_LE(text.x, float(content.max_length() - 2 * 16)) << "the maximum less what the borders take";
    EXPECT_GT(text.x, text.y);
    // The text stays inside the 16-unit borders.
    EXPECT_EQ(canvas->size(), (Vector2<float>{text.x + 32, text.y + 32}));
    // The control's size is in whole units, so it is the canvas size rounded.
    EXPECT_EQ(content.size(), (Vector2<int>{round_int(canvas->size().x), round_int(canvas->size().y)}));

    // Held on the root as the game holds it, it follows the mouse over the owner.
    root().attach(&content);
    move({500, 400});
    // Right of and above the mouse by the shift of 10: x is 500 + 10, and y is 400 - 10 less the
    // tooltip's height.
    EXPECT_EQ(content.position(), (Vector2<int>{510, 390 - content.size().y}));
    move({700, 600});
    EXPECT_FALSE(content.is_shown());
    root().detach(&content);
}

// Destroyed while attached with a move posted to it: later input reaches nothing of it.
TEST_F(TooltipTest, ATooltipDestroyedWhileAttachedLeavesNothingBehind)
{
    LogCapture errors("error");
    // On the heap so that it can end in the middle of the test, beside the fixture's own tooltip,
    // which keeps its two connections.
    auto doomed = std::make_unique<Tooltip>(nullptr);
    doomed->set_sprite(framed());
    root().attach(doomed.get());
    move({130, 130});
    doomed->show(&owner, "hint");
    window->mouse_move_signal.emit({140, 140});
    doomed.reset();
    EXPECT_TRUE(errors.contains("Control destroyed before detach."));
    EXPECT_EQ(ui->m_hover_changed.connection_count(), hover_links + 1) << "the fixture's tooltip only";
    EXPECT_EQ(window->mouse_move_signal.connection_count(), move_links + 1);
    // Moves over another control and over empty space, then a button and a key, go through both
    // signals and the UI's input; a connection or task left behind would call into the destroyed
    // tooltip.
    move({310, 110});
    move({700, 600});
    ui->on_key(key_mouse_left, ks_press);
    ui->on_key(Key(13), ks_press);
}

} // namespace
} // namespace tev::test
