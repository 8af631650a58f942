// The talk dialog on the UI fixture: waiting and free talks, replies, the three press paths,
// joined talks, the balloon's layout with face and picture, the reply buttons, the talk sprite,
// the arrows and the gaps a skin may leave.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/res/res.h"
#include "engine/sprites/canvassprite.h"
#include "engine/sprites/imagesprite.h"
#include "engine/sprites/textsprite.h"
#include "tests/game/screens/talktest.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

TEST_F(TalkTest, WaitingDecidesWhenRunReturns)
{
    struct Case {
        const char* name;
        int phrases;
        bool complete;
        int replies;
        bool wait;
        int taps_before_return;
        std::size_t left;
        bool shown;
        bool prompt;
    };
    const Case cases[] = {
        {"one phrase, waiting", 1, false, 0, true, 0, 1, true, false},
        {"one complete phrase", 1, true, 0, true, 1, 0, false, true},
        {"three phrases", 3, false, 0, true, 2, 1, true, true},
        {"three complete phrases", 3, true, 0, true, 3, 0, false, true},
        {"no wait, with replies", 2, false, 2, false, 0, 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        std::vector<TalkReply> replies;
        for (int i = 0; i < c.replies; ++i)
            replies.push_back({StrCache("r" + std::to_string(i)), "R" + std::to_string(i)});
        fill(c.phrases, c.complete, replies);
        int taps = 0;
        bool timed_out = false;
        bool prompt = false;
        at(1, [&] { prompt = dlg->balloon().parts().mouse->visibility() == Sprite::visible; });
        for (int i = 0; i < c.taps_before_return; ++i)
            at(500 * (i + 1), [&] {
                ++taps;
                tap(outside());
            });
        at(20000, [&] {
            timed_out = true;
            dlg->set_exclusive(false);
        });
        const StrCache reply = dlg->run(c.wait);
        const int taps_at_return = taps;
        EXPECT_TRUE(reply.empty());
        EXPECT_FALSE(timed_out);
        EXPECT_EQ(taps_at_return, c.taps_before_return);
        EXPECT_EQ(dlg->phrases().size(), c.left);
        EXPECT_EQ(showing(), c.shown);
        EXPECT_FALSE(dlg->exclusive());
        play(2);
        EXPECT_EQ(prompt, c.prompt);
        drop_scheduled();
    }
}

// A talk that did not wait ends with a later click, once its balloon has appeared.
TEST_F(TalkTest, ALaterClickEndsAFreeTalk)
{
    make();
    fill(1);
    EXPECT_TRUE(dlg->run(true).empty());
    EXPECT_TRUE(showing());
    play(300);
    tap(outside());
    EXPECT_FALSE(showing());
    EXPECT_TRUE(dlg->phrases().empty());
    // Hidden, it hears the UI's keys no more.
    clock_->advance(1000);
    tap(outside());
    EXPECT_EQ(ui->m_key.connection_count(), 0u);
}

TEST_F(TalkTest, ALastPhraseWithRepliesEndsOnlyByAReply)
{
    make();
    fill(1, false, {{StrCache("yes"), "Yes"}, {StrCache("no"), "No"}});
    bool after_tap = false;
    bool after_clear = false;
    std::vector<std::u16string> captions;
    at(500, [&] {
        tap(outside());
        after_tap = showing() && dlg->phrases().size() == 1;
    });
    at(1000, [&] {
        dlg->clear();
        after_clear = showing() && dlg->phrases().size() == 1;
    });
    at(1500, [&] {
        for (const SharedPtr<Control>& b : dlg->balloon().buttons()) {
            auto* caption = dynamic_cast<TextSprite*>(b->sprite()->find(StrCache("caption"), false));
            captions.push_back(caption ? caption->display_text() : u"?");
        }
        ASSERT_EQ(dlg->balloon().buttons().size(), 2u);
        // However short the phrase, the balloon holds the row of buttons with gaps of 8 or more.
        for (const SharedPtr<Control>& b : dlg->balloon().buttons()) {
            EXPECT_GE(b->position().x, 8);
            EXPECT_LE(b->position().x + b->size().x + 8, dlg->balloon().size().x);
        }
        tap(on_control(*dlg->balloon().buttons()[1]));
    });
    at(20000, [&] { dlg->set_exclusive(false); });
    EXPECT_EQ(dlg->run(true), StrCache("no"));
    EXPECT_TRUE(after_tap);
    EXPECT_TRUE(after_clear);
    EXPECT_EQ(captions, (std::vector<std::u16string>{u"Yes", u"No"}));
    EXPECT_FALSE(showing());
    EXPECT_FALSE(dlg->exclusive());
}

// Cleared while waiting for clicks, the talk ends and so does the wait.
TEST_F(TalkTest, ClearingAWaitingTalkEndsTheWait)
{
    make();
    fill(3);
    bool timed_out = false;
    at(500, [&] { dlg->clear(); });
    at(20000, [&] {
        timed_out = true;
        dlg->set_exclusive(false);
    });
    EXPECT_TRUE(dlg->run(true).empty());
    EXPECT_FALSE(timed_out);
    EXPECT_FALSE(showing());
    EXPECT_FALSE(dlg->exclusive());
}

// A wait also ends when the dialog leaves the screen, or when a task's error passes through the
// loop; either way the dialog is left free.
TEST_F(TalkTest, AWaitEndsWhenTheDialogGoesOrATaskFails)
{
    make();
    fill(3);
    at(500, [&] { dlg->detach_from_parent(); });
    at(20000, [&] { dlg->set_exclusive(false); });
    const int start = clock_->now();
    EXPECT_TRUE(dlg->run(true).empty());
    EXPECT_LT(clock_->now() - start, 20000);
    EXPECT_FALSE(dlg->exclusive());
    EXPECT_EQ(dlg->transparency(), Control::tr_self);
    drop_scheduled();

    make();
    fill(3);
    at(500, [] { throw std::runtime_error("task failed"); });
    EXPECT_THROW(dlg->run(true), std::runtime_error);
    EXPECT_FALSE(dlg->exclusive());
    EXPECT_EQ(dlg->transparency(), Control::tr_self);
    // Still on screen, the talk goes on with clicks.
    play(300);
    tap(outside());
    EXPECT_EQ(dlg->phrases().size(), 2u);
}

// A talk with replies cleared on an earlier phrase keeps its last: it shows its buttons then.
TEST_F(TalkTest, ClearingKeepsAPhraseThatWaitsForAReplyWithItsButtons)
{
    make();
    fill(3, false, {{StrCache("ok"), "Ok"}});
    dlg->run(false);
    EXPECT_TRUE(dlg->balloon().buttons().empty());
    dlg->clear();
    ASSERT_EQ(dlg->phrases().size(), 1u);
    EXPECT_TRUE(showing());
    ASSERT_EQ(dlg->balloon().buttons().size(), 1u);
    tap(on_control(*dlg->balloon().buttons()[0]));
    EXPECT_FALSE(showing());
}

TEST_F(TalkTest, RunWithoutPhrasesShowsNothing)
{
    make();
    EXPECT_TRUE(dlg->run(true).empty());
    EXPECT_FALSE(showing());
    EXPECT_EQ(ui->m_key.connection_count(), 0u);
}

// Presses on the balloon or beside the dialog wait for the balloon's appearance; a press that
// reaches the dialog itself (it covers the screen while it waits) moves on at once.
TEST_F(TalkTest, PressesWaitForTheAppearanceUnlessTheyReachTheDialog)
{
    for (bool on_the_balloon : {true, false}) {
        SCOPED_TRACE(on_the_balloon ? "balloon" : "outside");
        make();
        fill(1);
        dlg->run(false);
        EXPECT_FALSE(dlg->can_advance());
        tap(on_the_balloon ? on_balloon() : outside());
        EXPECT_TRUE(showing());
        play(250);
        EXPECT_TRUE(dlg->can_advance());
        tap(on_the_balloon ? on_balloon() : outside());
        EXPECT_FALSE(showing());
        clock_->advance(1000);
    }

    make();
    fill(2);
    const int shown_at = clock_->now();
    int tapped_at = 0;
    bool balloon_tap_ignored = false;
    at(1, [&] {
        tap(on_balloon());
        balloon_tap_ignored = dlg->phrases().size() == 2;
    });
    at(5, [&] {
        tapped_at = clock_->now();
        ui->on_mouse_move(outside());
        ui->on_key(key_mouse_left, ks_press);
    });
    at(20000, [&] { dlg->set_exclusive(false); });
    dlg->run(true);
    EXPECT_TRUE(balloon_tap_ignored);
    EXPECT_LT(tapped_at - shown_at, 200);
    EXPECT_EQ(dlg->phrases().size(), 1u);
}

TEST_F(TalkTest, AKeyMovesAWaitingTalkOn)
{
    make();
    fill(2);
    at(5, [&] {
        ui->on_key(Key(' '), ks_press);
        ui->on_key(Key(' '), ks_release);
    });
    at(20000, [&] { dlg->set_exclusive(false); });
    dlg->run(true);
    EXPECT_EQ(dlg->phrases().size(), 1u);
    EXPECT_FALSE(dlg->exclusive());
}

// A talk started while another shows joins it: the one on screen is not laid out again, and a
// run inside a waiting one returns at once while the outer one waits over all the phrases.
TEST_F(TalkTest, TalksStartedMeanwhileJoinTheOneOnScreen)
{
    make();
    fill(2);
    bool inner_returned = false;
    StrCache inner("x");
    std::size_t joined = 0;
    bool front_kept = false;
    int taps = 0;
    at(300, [&] {
        dlg->add_phrase(phrase("q0"));
        dlg->add_phrase(phrase("q1"));
        inner = dlg->run(true);
        inner_returned = true;
        joined = dlg->phrases().size();
        front_kept = dlg->phrases().front().record.m_text == "p0" && dlg->can_advance();
    });
    for (int i = 0; i < 3; ++i)
        at(800 + 500 * i, [&] {
            ++taps;
            tap(outside());
        });
    at(20000, [&] { dlg->set_exclusive(false); });
    EXPECT_TRUE(dlg->run(true).empty());
    EXPECT_TRUE(inner_returned);
    EXPECT_TRUE(inner.empty());
    EXPECT_EQ(joined, 4u);
    EXPECT_TRUE(front_kept);
    EXPECT_EQ(taps, 3);
    ASSERT_EQ(dlg->phrases().size(), 1u);
    EXPECT_EQ(dlg->phrases().front().record.m_text, "q1");

    // A free talk joins the same way.
    make();
    fill(1);
    dlg->run(false);
    play(300);
    dlg->add_phrase(phrase("q"));
    dlg->run(false);
    EXPECT_EQ(dlg->phrases().size(), 2u);
    EXPECT_TRUE(dlg->can_advance());
}

TEST_F(TalkTest, TheBalloonHangsFromTheScreenHalfOfItsPhrase)
{
    struct Case {
        int y;
        YSnap snap;
        int top;
        int bottom;
    };
    // H = 480: y below 240 hangs from the top at y, from 240 on from the bottom at 480 - y.
    for (const Case& c : {Case{239, ys_top, 239, -1}, Case{240, ys_bottom, -1, 240}, Case{400, ys_bottom, -1, 400}}) {
        SCOPED_TRACE(c.y);
        make();
        dlg->add_phrase(phrase("Hello there", xs_center, c.y));
        dlg->run(false);
        const Balloon& b = dlg->balloon();
        EXPECT_EQ(b.y_snap(), c.snap);
        EXPECT_EQ(b.x_snap(), xs_center);
        if (c.top >= 0)
            EXPECT_EQ(b.position().y, c.top);
        else
            EXPECT_EQ(b.position().y + b.size().y, c.bottom);
        EXPECT_EQ(b.position().x, (640 - b.size().x) / 2);
    }
    // Over a board a phrase stands where it was written, as anywhere else.
    make();
    dlg->set_in_game(true);
    dlg->add_phrase(phrase("Hello there", xs_center, 100));
    dlg->run(false);
    EXPECT_EQ(dlg->balloon().y_snap(), ys_top);
    EXPECT_EQ(dlg->balloon().position().y, 100);
}

// The face stands at its edge; the balloon starts at the face's pivot; the text and the picture
// sit in the canvas whatever corner the content is anchored at.
TEST_F(TalkTest, FaceBalloonTextAndPictureAreLaidOut)
{
    SharedPtr<Sprite> picture = block({40, 60}, {20, 30});
    SharedPtr<ResRecord> record(new ResRecord);
    record->resource = picture;
    Res::instance()->insert_record(ResKey(rtti::TypeName<Sprite>::get(), ResID(FilePath("pics/jar.spr"), 0)), record);

    struct Case {
        XSnap align;
        bool face;
        int face_x;
        int balloon_edge; // left edge for left, right edge for right, -1 centred
    };
    // The face 100 × 150 with its pivot at (30, 140); the screen 640 wide.
    for (const Case& c : {Case{xs_left, true, 0, 30}, Case{xs_right, true, 540, 570}, Case{xs_center, false, 0, -1}}) {
        SCOPED_TRACE(int(c.align));
        make();
        TalkPhrase p = phrase("A jar of honey", c.align, 200);
        p.m_sprite = block({100, 150}, {30, 140});
        p.m_picture = ResHandle<Sprite>("pics/jar.spr");
        dlg->add_phrase(p);
        dlg->run(false);

        const Control& face = dlg->face();
        const Balloon& b = dlg->balloon();
        EXPECT_EQ(face.is_shown(), c.face);
        if (c.face) {
            EXPECT_EQ(face.position(), (Vector2<int>{c.face_x, 200 - 140}));
            EXPECT_EQ(face.size(), (Vector2<int>{100, 150}));
            EXPECT_EQ(face.sprite()->pivot(), (Vector2<float>{0, 0}));
            EXPECT_NE(face.sprite().get(), p.m_sprite.get());
        }
        if (c.align == xs_left)
            EXPECT_EQ(b.position().x, c.balloon_edge);
        else if (c.align == xs_right)
            EXPECT_EQ(b.position().x + b.size().x, c.balloon_edge);
        else
            EXPECT_EQ(b.position().x, (640 - b.size().x) / 2);
        EXPECT_EQ(b.position().y, 200);

        const Balloon::Parts& parts = b.parts();
        const Vector2<float> text_size = parts.text->size();
        const int tw = int(std::lround(text_size.x));
        const int th = int(std::lround(text_size.y));
        const int h = std::max(th, 60);
        EXPECT_EQ(b.size(),
                  (Vector2<int>{int(std::lround(parts.canvas->size().x)), int(std::lround(parts.canvas->size().y))}));
        // The canvas around (text + 8 + picture, the taller of both), its insets overlapping.
        EXPECT_EQ(parts.canvas->size(), (Vector2<float>{float(tw + 8 + 40 + 12), float(h + 12)}));
        const Vector2<float> canvas_corner = parts.canvas->world_position() - parts.canvas->pivot();
        EXPECT_EQ(canvas_corner, (Vector2<float>{0, 0}));
        const Vector2<float> text_corner = parts.text->world_position() - parts.text->pivot();
        EXPECT_EQ(text_corner, (Vector2<float>{0, float((h - th) / 2)}));
        Sprite* shown = parts.picture_container->find(StrCache("picture"), false);
        ASSERT_NE(shown, nullptr);
        EXPECT_NE(shown, picture.get());
        EXPECT_EQ(shown->world_position(), (Vector2<float>{float(tw + 8 + 20), float(h / 2)}));
        EXPECT_EQ(shown->inherit() & (IF_TRANSFORMATION | IF_COLOR), u32(IF_TRANSFORMATION | IF_COLOR));
        // The prompt at the balloon's bottom left.
        EXPECT_EQ(parts.mouse->position(), (Vector2<float>{0, parts.canvas->size().y}));
    }
}

// A face whose picture cannot be loaded is left out, with the loader's error line: the phrase is said
// centred, as one without a face, and nothing is left to fail when the talk is drawn.
TEST_F(TalkTest, AFaceThatCannotBeLoadedLeavesThePhraseWithoutIt)
{
    LogCapture errors("error");
    make();
    TalkPhrase p = phrase("Who goes there?", xs_left, 200);
    SharedPtr<ImageSprite> face(new ImageSprite);
    face->set_texture(ResHandle<Texture>("faces/nobody.png"));
    p.m_sprite = face;
    dlg->add_phrase(p);
    dlg->run(false);
    EXPECT_TRUE(showing());
    EXPECT_FALSE(dlg->face().is_shown());
    EXPECT_EQ(dlg->balloon().position().x, (640 - dlg->balloon().size().x) / 2);
    EXPECT_TRUE(errors.contains("faces/nobody.png")) << errors.text();
}

TEST_F(TalkTest, ReplyButtonsSpreadEvenlyAcrossTheBalloon)
{
    make();
    Balloon& b = dlg->balloon();
    b.set_size({400, 100});
    std::vector<int> clicked;
    b.add_button(
        "one", [&] { clicked.push_back(0); }, 0, 2);
    b.add_button(
        "two", [&] { clicked.push_back(1); }, 1, 2);
    ASSERT_EQ(b.buttons().size(), 2u);
    EXPECT_EQ(b.buttons()[0]->position(), (Vector2<int>{66, 60}));
    EXPECT_EQ(b.buttons()[1]->position(), (Vector2<int>{232, 60}));
    EXPECT_EQ(b.buttons()[1]->vars().at("caption"), "two");
    // Too narrow a balloon: no gaps, the buttons side by side.
    b.clear_buttons();
    EXPECT_TRUE(b.buttons().empty());
    b.set_size({150, 100});
    b.add_button("a", {}, 0, 2);
    b.add_button("b", {}, 1, 2);
    EXPECT_EQ(b.buttons()[0]->position().x, 0);
    EXPECT_EQ(b.buttons()[1]->position().x, 100);
    b.clear_buttons();
}

// A talk sprite set before a talk goes to its first phrase without a picture of its own, once; a
// picture that names no loadable sprite counts as none.
TEST_F(TalkTest, TheTalkSpriteGoesToTheFirstPhraseWithoutAPicture)
{
    SharedPtr<Sprite> own = block({30, 30}, {15, 15});
    SharedPtr<ResRecord> record(new ResRecord);
    record->resource = own;
    Res::instance()->insert_record(ResKey(rtti::TypeName<Sprite>::get(), ResID(FilePath("pics/own.spr"), 0)), record);
    SharedPtr<Sprite> waiting = block({20, 20}, {10, 10});

    make();
    dlg->set_talk_sprite(waiting);
    TalkPhrase with_own = phrase("own");
    with_own.m_picture = ResHandle<Sprite>("pics/own.spr");
    TalkPhrase missing = phrase("missing");
    missing.m_picture = ResHandle<Sprite>("pics/none.spr");
    dlg->add_phrase(with_own);
    dlg->add_phrase(missing);
    dlg->add_phrase(phrase("plain"));
    EXPECT_FALSE(dlg->talk_sprite());
    std::vector<Sprite*> pictures;
    for (const TalkDlg::Phrase& p : dlg->phrases())
        pictures.push_back(p.picture.get());
    EXPECT_EQ(pictures, (std::vector<Sprite*>{own.get(), waiting.get(), nullptr}));

    Sprite* container = dlg->balloon().parts().picture_container;
    auto pictures_shown = [&] {
        int n = 0;
        container->for_each_child([&](Sprite* c) { n += c->name() == StrCache("picture"); });
        return n;
    };
    dlg->run(false);
    EXPECT_EQ(pictures_shown(), 1);
    play(300);
    tap(outside());
    EXPECT_EQ(pictures_shown(), 1);
    clock_->advance(1000);
    play(300);
    tap(outside());
    EXPECT_EQ(pictures_shown(), 0);
    clock_->advance(1000);
    play(300);
    tap(outside());
    EXPECT_FALSE(showing());
}

TEST_F(TalkTest, ArrowsRunFromTheBalloonToTheirPoints)
{
    make();
    TalkPhrase p = phrase("Look there");
    // No play frame is on top: the names place nothing.
    p.m_focus = "*door !key m";
    dlg->add_phrase(p);
    dlg->run(false);
    EXPECT_TRUE(dlg->arrows().empty());

    const Balloon& b = dlg->balloon();
    const Vector2<int> c(b.position().x + (b.size().x - 1) / 2, b.position().y + (b.size().y - 1) / 2);
    const Vector2<int> far(c.x - 300, c.y - 100);
    const Vector2<int> near(c.x + 30, c.y + 40);
    dlg->show_arrows(std::vector<Vector2<int>>{far, near});
    ASSERT_EQ(dlg->arrows().size(), 2u);
    const Sprite& a0 = *dlg->arrows()[0];
    EXPECT_FLOAT_EQ(a0.rotation(), std::atan2(-100.0f, -300.0f));
    const float dist = std::sqrt(300.0f * 300.0f + 100.0f * 100.0f);
    EXPECT_EQ(a0.timer()->period(), int(dist / 600.0f * 1000.0f));
    EXPECT_EQ(dlg->arrows()[1]->timer()->period(), 100);
    EXPECT_EQ(a0.timer()->coeff_law(), SpriteTimer::sin);

    play(1500);
    for (std::size_t i = 0; i < 2; ++i) {
        const Vector2<int> to = i == 0 ? far : near;
        Sprite& arrow = *dlg->arrows()[i];
        EXPECT_NEAR(arrow.position().x, float(to.x), 0.5f);
        EXPECT_NEAR(arrow.position().y, float(to.y), 0.5f);
        const float d = i == 0 ? dist : 50.0f;
        Sprite* tail = arrow.find(StrCache("tail"), false);
        ASSERT_NE(tail, nullptr);
        EXPECT_NEAR(tail->size().x, d - 20.0f, 0.01f);
        EXPECT_NEAR(tail->size().y, 6.0f, 0.01f);
        EXPECT_NEAR(tail->pivot().x, d, 0.01f);
        EXPECT_NEAR(tail->pivot().y, 3.0f, 0.01f);
    }
    // The next phrase starts over.
    dlg->add_phrase(phrase("And now?"));
    tap(outside());
    EXPECT_TRUE(dlg->arrows().empty());
}

// Parts of the balloon a skin leaves out are logged with the node; the talk still shows and ends.
TEST_F(TalkTest, SkinGapsAreLoggedAndTheTalkStillEnds)
{
    attach("gap_talk : dialog { sx 0\n sy 0\n sx_snap relative\n sy_snap relative\n hidden true\n"
           " transparency self\n face : control { hidden true }\n"
           " balloon : control { sprite [class tev::Sprite] : sprite {\n"
           "   canvas <child> [class tev::Sprite] : sprite {} }\n"
           "  button : button { sx 100\n sy 30 } } }\n"
           "bare_talk : gap_talk { balloon : control { button : button { sx 100\n sy 30 } } }\n");
    struct Case {
        const char* node;
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        {"gap_talk",
         {"gap_talk.balloon needs a CanvasSprite \"canvas\" of that kind", "TextSprite \"text\" in its sprite",
          "\"picture_container\" in its sprite", "\"mouse\" in its sprite", "gap_talk.balloon needs a timer"}},
        {"bare_talk", {"bare_talk.balloon needs a CanvasSprite \"canvas\" in its sprite"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        LogCapture errors("error");
        make(c.node);
        for (const std::string& line : c.logged)
            EXPECT_TRUE(errors.contains(line)) << line << "\n" << errors.text();
        fill(2, false, {{StrCache("a"), "A"}});
        dlg->run(false);
        EXPECT_TRUE(showing());
        EXPECT_TRUE(dlg->can_advance());
        tap(outside());
        ASSERT_EQ(dlg->balloon().buttons().size(), 1u);
        clock_->advance(1000);
        tap(on_control(*dlg->balloon().buttons()[0]));
        EXPECT_FALSE(showing());
        clock_->advance(1000);
    }
}

} // namespace
} // namespace tev::test
