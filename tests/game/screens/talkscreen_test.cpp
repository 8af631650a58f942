// The talk dialog as the program ships it and as a player sees it: the content's nodes make a
// working dialog and arrow, and one frame on the OpenGL device (Mesa, offscreen) shows the face,
// the canvas, the picture and a reply button where the layout put them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/rtti.h"
#include "engine/base/stream.h"
#include "engine/render/texture.h"
#include "engine/res/filesource.h"
#include "engine/res/res.h"
#include "engine/sprites/art.h"
#include "engine/sprites/canvassprite.h"
#include "engine/sprites/framesprite.h"
#include "engine/sprites/imagesprite.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/messagedialog.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "game/screens/gameframe.h"
#include "game/screens/talkdlg.h"
#include "platform/gfx/image.h"
#include "platform/gfx/recdevice.h"
#include "tests/engine/render/gltest.h"
#include "tests/game/screens/screengl.h"
#include "tests/engine/ui/programfile.h"
#include "tests/engine/ui/readingcursor.h"
#include "tests/game/screens/talktest.h"
#include "tests/support/logcapture.h"
#include "tests/support/uitest.h"

namespace tev::test {
namespace {

class TalkContentTest : public TalkTest {
protected:
    TalkContentTest() { m_content_skin = true; }
};

// The shipped nodes read without a gap; a talk with two replies shows their captions, and an
// arrow is made from the shipped effect.
TEST_F(TalkContentTest, TheShippedNodesMakeAWorkingDialog)
{
    LogCapture errors("error");
    make();
    EXPECT_FALSE(showing());
    const Balloon::Parts& parts = dlg->balloon().parts();
    EXPECT_NE(parts.canvas, nullptr);
    EXPECT_NE(parts.text, nullptr);
    EXPECT_NE(parts.picture_container, nullptr);
    EXPECT_NE(parts.mouse, nullptr);
    EXPECT_NE(dlg->balloon().sprite()->timer(), nullptr);

    fill(1, false, {{StrCache("a"), "Left"}, {StrCache("b"), "Right"}});
    dlg->run(false);
    EXPECT_TRUE(showing());
    ASSERT_EQ(dlg->balloon().buttons().size(), 2u);
    auto* caption = dynamic_cast<TextSprite*>(dlg->balloon().buttons()[1]->sprite()->find(StrCache("caption"), false));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->display_text(), u"Right");
    // The appearance plays before a click beside the balloon counts.
    EXPECT_FALSE(dlg->can_advance());
    play(300);
    EXPECT_TRUE(dlg->can_advance());

    dlg->show_arrows(std::vector<Vector2<int>>{{20, 20}});
    ASSERT_EQ(dlg->arrows().size(), 1u);
    EXPECT_NE(dlg->arrows()[0]->find(StrCache("head"), false), nullptr);
    play(1000);
    EXPECT_NEAR(dlg->arrows()[0]->position().x, 20.0f, 0.5f);
    EXPECT_EQ(errors.text(), "");

    tap(on_control(*dlg->balloon().buttons()[0]));
    EXPECT_FALSE(showing());
    EXPECT_EQ(dlg->reply(), StrCache("a"));
}

constexpr u32 backdrop = rgb(30, 110, 50);
constexpr u32 face_color = rgb(220, 40, 40);

class TalkGlTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        attach(std::string(control_base_node) +
               "talkwin { name talkwin\n fullscreen false\n color_depth 32\n size \"(640,480)\"\n fixed true }\n"
               "ui { name ui\n hw_cursor false\n dblclick_time 400\n root_control : control { } }\n");
        for (const char* file : {"data/skin/art/sprites.sdt", "data/skin/ui/controls.sdt"})
            attach(program_file(file));
        std::ifstream in(std::string(TEV_TEST_DATA_DIR) + "/talk.sdt", std::ios::binary);
        attach(std::string(std::istreambuf_iterator<char>(in), {}));
    }

    void TearDown() override
    {
        if (dlg && dlg->is_attached())
            dlg->detach_from_parent();
        dlg.reset();
        if (backdrop_control && backdrop_control->is_attached())
            backdrop_control->detach_from_parent();
        backdrop_control.reset();
        GlTest::TearDown();
    }



    std::unique_ptr<TalkDlg> dlg;
    std::unique_ptr<Control> backdrop_control;
};

TEST_F(TalkGlTest, ATalkShowsItsFaceCanvasPictureAndRepliesWhereTheyWereLaidOut)
{
    SharedPtr<TestWindow> window = make_window("talkwin", {1280, 1024, 32, 60});
    DXArtist& artist = start_draw(window);
    SharedPtr<UI> ui = start_program_ui(window, artist, dir.path().string());

    // A picture as a sprite file: the flat panel image, 48 × 48, pivot at its centre.
    {
        SharedPtr<ImageSprite> gem(new ImageSprite);
        gem->set_texture(ResHandle<Texture>("data/images/panel_solid.png"));
        gem->set_placement(atp_full);
        gem->set_size(Vector2<float>(48, 48));
        gem->set_pivot(Vector2<float>(24, 24));
        MemBuffer buffer;
        {
            BStream s(&buffer);
            write_shared(s, SharedPtr<Sprite>(gem));
        }
        std::filesystem::create_directories(dir.path() / "pics");
        std::ofstream out(dir.path() / "pics" / "gem.spr", std::ios::binary);
        out.write(reinterpret_cast<const char*>(buffer.data().data()), std::streamsize(buffer.data().size()));
    }

    backdrop_control = std::make_unique<Control>(nullptr);
    backdrop_control->set_size({640, 480});
    SharedPtr<FrameSprite> plain(new FrameSprite);
    plain->set_solid();
    plain->set_color(color_of(backdrop));
    plain->set_inherit_bits(IF_ALL, IF_RECT | IF_STATE | IF_DATA);
    backdrop_control->set_sprite(SharedPtr<Sprite>(plain));
    ui->root()->attach(backdrop_control.get());

    dlg.reset(new TalkDlg(CIIndependent(SkinPath("dialogs.talk"))));
    ui->root()->attach(dlg.get());
    SharedPtr<FrameSprite> face(new FrameSprite);
    face->set_solid();
    face->set_size(Vector2<float>(120, 160));
    face->set_pivot(Vector2<float>(40, 150));
    face->set_color(color_of(face_color));
    TalkPhrase p;
    p.m_text = "Shall we go down?";
    p.m_align = xs_left;
    p.m_y = 180;
    p.m_sprite = face;
    p.m_picture = ResHandle<Sprite>("pics/gem.spr");
    dlg->set_replies({{StrCache("yes"), "Yes"}, {StrCache("no"), "No"}});
    dlg->add_phrase(p);
    dlg->run(false);
    ASSERT_TRUE(dlg->is_shown());
    ASSERT_TRUE(dlg->phrases().front().picture);

    SharedPtr<ReadingCursor> reader = install_reading_cursor(*ui->root());
    ui->on_mouse_move({630, 470});
    // The appearance plays out on the draw task.
    Mainframe::instance()->wait(400);

    std::vector<u32> shot;
    reader->on_drawn = [&] { shot = read({0, 0, 640, 480}); };
    ui->draw();
    ASSERT_EQ(shot.size(), 640u * 480u);
    const auto at = [&](Vector2<int> q) { return shot[std::size_t(q.y) * 640 + std::size_t(q.x)] | 0xFF000000u; };

    // Kept for a look: the frame, top row first.
    {
        std::vector<unsigned char> rgba;
        for (u32 px : shot)
            rgba.insert(rgba.end(), {u8(px >> 16), u8(px >> 8), u8(px), 255});
        const std::filesystem::path png = std::filesystem::path(TEV_PROGRAM_DIR).parent_path() / "talk_dialog.png";
        EXPECT_NE(stbi_write_png(png.c_str(), 640, 480, 4, rgba.data(), 640 * 4), 0);
    }

    const Balloon& b = dlg->balloon();
    const Balloon::Parts& parts = b.parts();
    const Vector2<int> corner = b.position();
    const Vector2<int> inset = parts.canvas->content_offset();
    const int text_w = int(std::lround(parts.text->size().x));
    const int h = std::max(int(std::lround(parts.text->size().y)), 48);

    EXPECT_THAT(at({630, 470}), NearColor(backdrop, 1));
    // The face at the left edge, left of where the balloon begins (its pivot, 40).
    EXPECT_EQ(corner.x, 40);
    EXPECT_THAT(at({10, 180 - 150 + 80}), NearColor(face_color, 1));
    // The canvas's middle over the backdrop, in the band between the content and the buttons.
    EXPECT_THAT(at({corner.x + b.size().x / 2, corner.y + inset.y + h + 10}),
                NearColor(over(program_texel("data/images/frame9.png", 24, 24), backdrop), 3));
    // The picture beside the text, at the centre of its box.
    const Vector2<int> gem_centre(corner.x + inset.x + text_w + 8 + 24, corner.y + inset.y + h / 2);
    EXPECT_THAT(at(gem_centre), NearColor(program_texel("data/images/panel_solid.png", 32, 32) | 0xFF000000u, 2));
    // A reply button's face, clear of its caption.
    ASSERT_EQ(b.buttons().size(), 2u);
    Vector2<int> button(90, 24);
    b.buttons()[1]->to_screen(button);
    EXPECT_THAT(at(button), NearColor(rgb(255, 255, 255), 1));

    dlg->detach_from_parent();
    backdrop_control->detach_from_parent();
    Mainframe::instance()->unregister_service(ui);
}

// The click prompt of the shipped balloon lies on its bottom border, below the text and inside the
// frame, whichever side the speaker stands on.
TEST_F(TalkContentTest, ThePromptSitsBelowTheTextOnTheBalloonsBorder)
{
    for (XSnap side : {xs_left, xs_right}) {
        SCOPED_TRACE(side == xs_left ? "left" : "right");
        make();
        TalkPhrase p = phrase("Their lamps went toward the gate. I'll start there.", side, 300);
        p.m_sprite = block({128, 128}, {side == xs_left ? 120.0f : 8.0f, 64});
        p.m_mouseprompt = true;
        dlg->add_phrase(p);
        dlg->run(false);
        play(400);
        const Balloon::Parts& parts = dlg->balloon().parts();
        ASSERT_EQ(parts.mouse->visibility(), Sprite::visible);
        const auto corner = [](Sprite* s) { return s->world_position() - s->pivot(); };
        const Vector2<float> canvas = corner(parts.canvas), prompt = corner(parts.mouse);
        const Vector2<float> text = corner(parts.text);
        EXPECT_GE(prompt.y, text.y + parts.text->size().y);
        EXPECT_GE(prompt.x, canvas.x);
        EXPECT_LE(prompt.x + parts.mouse->size().x, canvas.x + parts.canvas->size().x);
        EXPECT_LE(prompt.y, canvas.y + parts.canvas->size().y);
        dlg->detach_from_parent();
        dlg.reset();
    }
}

// A notice told while a talk is on screen (a board's prize talk and the refusal of what was to
// follow it) lies over the talk whole: the talk's balloon is drawn before the notice's backdrop,
// and nothing after the backdrop reaches beyond the notice's box, so no word of it is covered.
TEST_F(TalkContentTest, ANoticeToldWhileATalkShowsIsDrawnOverIt)
{
    Control screen{CIIndependent(SkinPath{})};
    root().attach(&screen);
    make();
    dlg->add_phrase(
        phrase("A prize! It shines like a little sun, and it is mine now, all of it, every bit.", xs_center, 200));
    dlg->run(false);
    play(400);
    Rect<float> balloon;
    {
        Vector2<int> corner(0, 0);
        dlg->balloon().to_screen(corner);
        balloon = Rect<float>(float(corner.x), float(corner.y), float(dlg->balloon().size().x),
                              float(dlg->balloon().size().y));
    }
    std::vector<gfx::DrawRecord> drawn;
    Rect<float> box;
    at(300, [&] {
        // Wherever it hangs.
        std::vector<MessageDialog*> notices;
        std::function<void(Control*)> find = [&](Control* c) {
            if (auto* m = dynamic_cast<MessageDialog*>(c); m && m->result() == Dialog::result_none())
                notices.push_back(m);
            c->for_each_child(find);
        };
        find(&root());
        for (MessageDialog* notice : notices) {
            Vector2<int> corner(0, 0);
            notice->to_screen(corner);
            box = Rect<float>(float(corner.x), float(corner.y), float(notice->size().x), float(notice->size().y));
            adapter.device->clear_draws();
            ui->set_present_every_frame(true);
            ui->draw();
            drawn = adapter.device->draws();
            notice->end(Dialog::result_ok());
        }
    });
    GameFrame::show_unplayable(&screen);
    ASSERT_FALSE(drawn.empty()) << "no notice";
    EXPECT_TRUE(showing());

    const auto inside = [](const Rect<float>& r, const gfx::DeviceVertex& v) {
        return v.x >= r.x - 1 && v.x <= r.x + r.width + 1 && v.y >= r.y - 1 && v.y <= r.y + r.height + 1;
    };
    // The backdrop: an untextured quad over the whole screen.
    std::size_t backdrop = drawn.size();
    for (std::size_t i = 0; i < drawn.size() && backdrop == drawn.size(); ++i) {
        const std::vector<gfx::DeviceVertex> v = drawn[i].primitive_vertices();
        if (!drawn[i].textures[0] && !v.empty() &&
            std::any_of(v.begin(), v.end(), [](const gfx::DeviceVertex& p) { return p.x <= 0 && p.y <= 0; }) &&
            std::any_of(v.begin(), v.end(), [](const gfx::DeviceVertex& p) { return p.x >= 640 && p.y >= 480; }))
            backdrop = i;
    }
    ASSERT_LT(backdrop, drawn.size());
    bool talk_under = false;
    for (std::size_t i = 0; i < backdrop; ++i)
        for (const gfx::DeviceVertex& v : drawn[i].primitive_vertices())
            talk_under = talk_under || inside(balloon, v);
    EXPECT_TRUE(talk_under);
    for (std::size_t i = backdrop + 1; i < drawn.size(); ++i)
        for (const gfx::DeviceVertex& v : drawn[i].primitive_vertices())
            ASSERT_TRUE(inside(box, v)) << "draw " << i << " at " << v.x << "," << v.y << " beyond the notice";
    dlg->clear();
    screen.detach_from_parent();
}

} // namespace
} // namespace tev::test
