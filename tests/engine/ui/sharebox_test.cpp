/*
 * Checks how ShareBox divides its width among named shares and how texts show the numbers. A
 * share's part is its value over the total, laid out from the left in the order of adding, and the
 * sprite of the share is moved and sized to it. Text sprites get the values by name through the
 * box, which passes names it does not know on to its own and its parents' variables.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/sprites/textsprite.h"
#include "engine/ui/sharebox.h"
#include "tests/engine/render/probeartist.h"
#include "tests/engine/ui/countsprite.h"
#include "tests/engine/ui/programfile.h"
#include "tests/support/uitest.h"

namespace tev::test {
namespace {

SharedPtr<TextSprite> text(const std::string& t)
{
    SharedPtr<TextSprite> s(new TextSprite);
    // Lets the text ask the box for the names in braces; without data from its owner it could not
    // fill them in.
    s->add_inherit_flags(IF_DATA);
    s->set_text(t);
    return s;
}

class ShareBoxTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        box.set_size({200, 20});
        box.add_share(StrCache("a"), a);
        box.add_share(StrCache("gap"), nullptr);
        box.add_share(StrCache("b"), b);
    }

    static Rect<float> placed(const Sprite& s) { return {s.position().x, s.position().y, s.size().x, s.size().y}; }

    ShareBox box{nullptr};
    SharedPtr<Sprite> a{new CountSprite};
    SharedPtr<Sprite> b{new CountSprite};
};

TEST_F(ShareBoxTest, SharesSpanTheirPartOfTheWidth)
{
    struct Case {
        const char* name;
        int total, va, vgap, vb;
        Rect<float> ra, rb;
    };
    const Case cases[] = {
        {"a quarter and the rest", 100, 25, 0, 75, {0, 0, 50, 20}, {50, 0, 150, 20}},
        {"a share without a sprite still takes its part", 100, 25, 25, 25, {0, 0, 50, 20}, {100, 0, 50, 20}},
        {"beyond the total", 10, 5, 0, 10, {0, 0, 100, 20}, {100, 0, 200, 20}},
        {"a total of 0", 0, 5, 5, 5, {0, 0, 0, 20}, {0, 0, 0, 20}},
    };
    // With a width of 200, 25 of 100 gives 50. A gap of 25 pushes b from 50 to 100. Values are not
    // held to the total: 5 and 10 of 10 give 100 and 200, so b runs past the box. A total of 0
    // gives widths of 0 instead of a division.
    for (const Case& c : cases) {
        box.set_total(c.total);
        box.set_share(c.va, StrCache("a"));
        box.set_share(c.vgap, StrCache("gap"));
        box.set_share(c.vb, StrCache("b"));
        EXPECT_EQ(placed(*a), c.ra) << c.name;
        EXPECT_EQ(placed(*b), c.rb) << c.name;
    }
    box.reset_total();
    EXPECT_EQ(box.total(), 100);
    // The shares still hold 5 each from the last case, so of 100 each gets 10 and b starts after
    // two of them at 20. At a width of 100 the same shares give 5 and 10.
    EXPECT_EQ(placed(*b), (Rect<float>{20, 0, 10, 20}));
    box.set_size({100, 40});
    EXPECT_EQ(placed(*b), (Rect<float>{10, 0, 5, 40})) << "a resize lays the shares out again";
}

TEST_F(ShareBoxTest, TextsShowTheTotalAndTheShares)
{
    SharedPtr<TextSprite> caption = text("{&total} {&a} {&b}");
    box.set_sprite(caption);
    SharedPtr<TextSprite> own = text("{&share} of {&total}");
    box.add_share(StrCache("total"), own);
    box.set_share(25, StrCache("a"));
    EXPECT_EQ(caption->display_text(), u"100 25 0");
    box.set_share(7, StrCache("total"));
    EXPECT_EQ(own->display_text(), u"7 of 100") << "\"total\" is the box's even beside a share of that name";

    // An unknown name changes no share, but the texts are evaluated again.
    ASSERT_EQ(caption->display_text(), u"100 25 0");
    // Changing the total alone leaves the shown text as it was; the next set_share brings it up to
    // date.
    box.set_total(50);
    EXPECT_EQ(caption->display_text(), u"100 25 0");
    box.set_share(1, StrCache("unknown"));
    EXPECT_EQ(caption->display_text(), u"50 25 0");
    EXPECT_EQ(box.find_share(StrCache("a"))->value, 25);
    EXPECT_EQ(box.find_share(StrCache("unknown")), nullptr);

    // Other names reach the box's own variables and its parents'.
    root().set_var("who", "root");
    root().attach(&box);
    std::string value;
    // Index 3 is the share named "total", added after the three of SetUp.
    EXPECT_TRUE(box.share_var(3, "who", value));
    EXPECT_EQ(value, "root");
    box.detach_from_parent();
}

TEST_F(ShareBoxTest, ShareSpritesDrawWithTheBoxsState)
{
    // Drawn only while the box is disabled.
    a->set_state_condition(Control::vf_disabled, Control::vf_disabled);
    root().attach(&box);
    ProbeArtist artist;
    box.draw(artist);
    EXPECT_EQ(static_cast<CountSprite&>(*a).draws, 0);
    EXPECT_EQ(static_cast<CountSprite&>(*b).draws, 1);
    box.set_disabled(true);
    box.draw(artist);
    EXPECT_EQ(static_cast<CountSprite&>(*a).draws, 1);
    EXPECT_EQ(b->state() & Control::vf_disabled, Control::vf_disabled);
    // The pointer was not placed in this test, so the expected hover bit is taken from what the UI
    // reports.
    EXPECT_EQ(b->state() & Control::vf_pointed, ui->hovered() == &box ? Control::vf_pointed : 0u);
    box.detach_from_parent();
}

TEST_F(ShareBoxTest, SharesReadFromTheContentBase)
{
    attach(program_file("data/skin/art/sprites.sdt") + program_file("data/skin/ui/controls.sdt"));
    attach("progress : share_box { sx 200\n total_share 40\n share {\n"
           "  done { name done\n sprite [class tev::TextSprite] : text_sprite { text \"{&share}/{&total}\" } }\n"
           "  left { name left\n sprite \"\" } } }\n");
    ShareBox progress(CIIndependent(SkinPath("progress")));
    ASSERT_EQ(progress.shares().size(), 2u);
    EXPECT_EQ(progress.total(), 40);
    EXPECT_EQ(progress.shares()[1].name, StrCache("left"));
    EXPECT_EQ(progress.shares()[1].sprite, nullptr);
    progress.set_share(10, StrCache("done"));
    auto* done = dynamic_cast<TextSprite*>(progress.shares()[0].sprite.get());
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->display_text(), u"10/40");
    // 10 of 40 on a width of 200 gives 50.
    EXPECT_EQ(done->size().x, 50.0f);

    // A share has to carry a name node; with only a sprite, reading the box throws with the
    // missing path.
    attach("broken : share_box { share { x { sprite \"\" } } }\n");
    EXPECT_THAT(thrown_text([] { ShareBox b(CIIndependent(SkinPath("broken"))); }),
                testing::HasSubstr("node not found [broken.share.x.name]"));
}

} // namespace
} // namespace tev::test
