#pragma once

// The talk dialog on the UI fixture: the fake clock, the window double (640 × 480 design), the
// recording device with the program folder's generated art, and the dialog made from the test
// skin (tests/data/talk.sdt) and attached to the root, as the game keeps it. Talks are fed as the
// game feeds them: replies and the complete flag, then the phrases, then run.

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/sprites/framesprite.h"
#include "game/screens/talkdlg.h"
#include "tests/engine/ui/widgettest.h"

namespace tev::test {

class TalkTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        use_program_art();
        if (m_content_skin) {
            attach(content("skin/game/dialogs.sdt"));
            attach(content("skin/game/effects.sdt"));
        } else {
            attach(test_data("talk.sdt"));
        }
    }

    void TearDown() override
    {
        drop_scheduled();
        if (dlg && dlg->is_attached())
            dlg->detach_from_parent();
        dlg.reset();
        WidgetTest::TearDown();
    }

    // The dialog from its node, on the root.
    TalkDlg& make(const char* node = "dialogs.talk")
    {
        dlg.reset(new TalkDlg(CIIndependent(SkinPath(node))));
        root().attach(dlg.get());
        return *dlg;
    }

    static std::string test_data(const std::string& file)
    {
        std::ifstream in(std::string(TEV_TEST_DATA_DIR) + "/" + file, std::ios::binary);
        EXPECT_TRUE(in) << file;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static TalkPhrase phrase(const std::string& text, XSnap align = xs_center, int y = 300)
    {
        TalkPhrase p;
        p.m_text = text;
        p.m_align = align;
        p.m_y = y;
        return p;
    }

    // A solid rectangle of that size with that pivot: a face or a picture.
    static SharedPtr<Sprite> block(Vector2<float> size, Vector2<float> pivot)
    {
        SharedPtr<FrameSprite> s(new FrameSprite);
        s->set_solid();
        s->set_size(size);
        s->set_pivot(pivot);
        return s;
    }

    // Fills a talk of n phrases ("p0", "p1", ...).
    void fill(int n, bool complete = false, std::vector<TalkReply> replies = {})
    {
        dlg->set_complete(complete);
        dlg->set_replies(std::move(replies));
        for (int i = 0; i < n; ++i)
            dlg->add_phrase(phrase("p" + std::to_string(i)));
    }

    // Runs f once, ms milliseconds from now on the scheduler's clock.
    void at(int ms, std::function<void()> f)
    {
        mainframe().add_task(std::move(f), owner_id(this), ms, Mainframe::run_once);
    }
    // Every call of at still waiting is dropped.
    void drop_scheduled() { mainframe().remove_task(owner_id(this)); }
    // The scheduler runs (drawing included) for that long.
    void play(int ms) { mainframe().wait(ms); }

    // The mouse there and a left press and release, as the UI routes them; nothing posted runs.
    void tap(Vector2<int> p)
    {
        ui->on_mouse_move(p);
        ui->on_key(key_mouse_left, ks_press);
        ui->on_key(key_mouse_left, ks_release);
    }
    // A screen point on nothing of the dialog (no face is used with it).
    static Vector2<int> outside() { return {2, 2}; }
    Vector2<int> on_balloon() const
    {
        const Balloon& b = dlg->balloon();
        Vector2<int> p(b.size().x / 2, b.size().y / 2);
        b.to_screen(p);
        return p;
    }
    Vector2<int> on_control(const Control& c) const
    {
        Vector2<int> p(c.size().x / 2, c.size().y / 2);
        c.to_screen(p);
        return p;
    }

    bool showing() const { return dlg && dlg->is_shown(); }

    std::unique_ptr<TalkDlg> dlg;
    // The program's own dialog and arrow nodes in place of the test skin.
    bool m_content_skin = false;
};

} // namespace tev::test
