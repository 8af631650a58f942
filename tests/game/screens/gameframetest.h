#pragma once

// The game frame's fixture: the content's missions and the test levels' missions on the fake
// clock, a UI over the window double with the game service and its frame manager on the root,
// and helpers that push a frame as the map pushes it, run the scheduler, drag through the UI's
// routing and answer the menus that open.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/crtrand.h"
#include "engine/base/signal.h"
#include "engine/skin/createfromskin.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/messagedialog.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/shell.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "game/data/profile.h"
#include "game/field/block.h"
#include "game/field/head.h"
#include "game/field/prize.h"
#include "game/screens/gameframe.h"
#include "game/screens/mainpanel.h"
#include "game/screens/optionsdlg.h"
#include "game/screens/talkdlg.h"
#include "tests/engine/render/probeartist.h"
#include "tests/support/board.h"
#include "tests/support/drawscene.h"
#include "tests/support/fieldtest.h"
#include "tests/support/levelharness.h"
#include "tests/support/leveltest.h"
#include "tests/support/testwindow.h"
#include "tests/support/thrown.h"

namespace tev::test {

// The test window and UI the frame is shown on.
inline constexpr const char* k_frame_skin =
    "gf_window { name gf_window\n fullscreen false\n color_depth 32\n size \"(1024,768)\"\n fixed true }\n"
    "gf_ui { name gf_ui\n hw_cursor false\n dblclick_time 400\n root_control : control { } }\n";

class GameFrameTest : public WholeLevelTest {
protected:
    void SetUp() override
    {
        WholeLevelTest::SetUp();
        std::filesystem::copy(program_dir() / "maps", tmp.path() / "bin" / "maps");
        Skin::instance()->root().merge(*parse_skin(k_frame_skin));
        GameData::load();
        use_marked_decorations(*GameData::instance());
        profile.new_game();
        profile.m_game_kind = gk_normal;
        // The game service over a UI, its frame manager on the root as the game's start hangs it.
        window = SharedPtr<TestWindow>(new TestWindow(SkinPath("gf_window"), {1024, 768, 32, 60}));
        window->initialize();
        ui = SharedPtr<UI>(new UI(SkinPath("gf_ui"), window, nullptr));
        Mainframe::instance()->register_service(ui);
        game.reset();
        game.emplace(SkinPath("brindlewood.game"), ui);
        game->m_talk_screens = 1;
        frames().set_path(SkinPath("ui.frame_manager"));
        ui->root()->attach(&frames());
    }

    void TearDown() override
    {
        stop_every();
        Mainframe::instance()->remove_task(owner_id(&talks_answered));
        Mainframe::instance()->remove_task(owner_id(&m_drawing));
        if (game && game->talk_dialog() && game->talk_dialog()->is_attached())
            game->talk_dialog()->detach_from_parent();
        if (frames().bottom())
            frames().pop(frames().bottom(), FrameFade());
        frame = nullptr;
        frames().detach_from_parent();
        game.reset();
        if (ui)
            Mainframe::instance()->unregister_service(ui);
        ui = nullptr;
        window = nullptr;
        WholeLevelTest::TearDown();
    }

    FrameManager& frames() { return game->frame_manager(); }

    // The frame pushed on the game's frame manager, as the map or a location pushes it.
    void show(int mission, SpriteClock* room = nullptr, bool rewarded = true)
    {
        frame = make_frame(mission, room, rewarded);
        frames().push(FrameFade(), frame);
    }

    static SharedPtr<GameFrame> make_frame(int mission, SpriteClock* room = nullptr, bool rewarded = true)
    {
        return SharedPtr<GameFrame>(
            new GameFrame(mission, room, rewarded, CIIndependent(SkinPath("frames.game_frame"))));
    }

    // Answers the menus that open, in order, each a scheduler step after it is shown.
    void answer_menus(std::vector<std::string> answers)
    {
        auto pending = std::make_shared<std::deque<std::string>>(answers.begin(), answers.end());
        Mainframe::instance()->add_task(
            [this, pending] {
                for (Control* c : ui->root()->children()) {
                    auto* dialog = dynamic_cast<Dialog*>(c);
                    const bool menu = dynamic_cast<MessageDialog*>(c) || dynamic_cast<OptionsDlg*>(c);
                    if (menu && dialog->result() == Dialog::result_none() && !pending->empty()) {
                        const std::string answer = pending->front();
                        pending->pop_front();
                        dialog->end(StrCache(answer));
                        return;
                    }
                }
            },
            owner_id(this), 10, Mainframe::periodic);
    }
    void stop_answering() { Mainframe::instance()->remove_task(owner_id(this)); }

    // The work done once, ms from now, inside whatever loop runs then (the end's waits too).
    void at(int ms, std::function<void()> work)
    {
        Mainframe::instance()->add_task(std::move(work), owner_id(&m_scheduled), ms, Mainframe::run_once);
    }
    // The work done every step from now on, until stop_every.
    void every(int ms, std::function<void()> work)
    {
        Mainframe::instance()->add_task(std::move(work), owner_id(&m_scheduled), ms, Mainframe::periodic);
    }
    void stop_every() { Mainframe::instance()->remove_task(owner_id(&m_scheduled)); }
    int now() const { return Mainframe::instance()->clock().now(); }

    // Answers each talk that offers replies by pressing, through the UI, the button of the reply
    // with that id; the answers are taken in order, the last one for every talk after.
    void answer_talks(std::vector<std::string> replies)
    {
        auto pending = std::make_shared<std::deque<std::string>>(replies.begin(), replies.end());
        Mainframe::instance()->add_task(
            [this, pending] {
                TalkDlg* talk = game->talk_dialog();
                if (!talk || !talk->visible() || pending->empty())
                    return;
                const std::vector<TalkReply>& offered = talk->replies();
                const std::vector<SharedPtr<Control>>& buttons = talk->balloon().buttons();
                for (std::size_t i = 0; i < offered.size() && i < buttons.size(); ++i) {
                    if (offered[i].m_id != StrCache(pending->front()) || !buttons[i]->is_attached())
                        continue;
                    Vector2<int> centre(buttons[i]->sx() / 2, buttons[i]->sy() / 2);
                    buttons[i]->to_screen(centre);
                    if (pending->size() > 1)
                        pending->pop_front();
                    ++talks_answered;
                    ui->on_mouse_move(centre);
                    ui->on_key(key_mouse_left, ks_press);
                    ui->on_key(key_mouse_left, ks_release);
                    return;
                }
            },
            owner_id(&talks_answered), 10, Mainframe::periodic);
    }

    // The game's talk dialog on the root, as the game service's start hangs it there.
    void attach_talks()
    {
        if (!game->talk_dialog()->is_attached())
            ui->root()->attach(game->talk_dialog());
    }

    // The screen drawn every 40 ms, as the game draws it: the effects on the play frames' layers
    // (the end's effects, the pickups' stages) advance only as they are drawn. One artist draws
    // every scene, as the game's one does; what it noted of the last scene goes first.
    void keep_drawing()
    {
        if (!m_artist) {
            m_artist = std::make_unique<ProbeArtist>();
            m_artist->screen = {0, 0, 1024, 768};
        }
        Mainframe::instance()->add_task(
            [this] {
                ProbeArtist& artist = *m_artist;
                artist.journal.clear();
                artist.batches.clear();
                if (!artist.begin_scene())
                    return;
                for (Control* c : frames().children()) {
                    if (c->is_shown()) {
                        c->draw(artist);
                        c->draw_over(artist);
                    }
                }
                artist.end_scene();
            },
            owner_id(&m_drawing), 40, Mainframe::periodic);
    }

    // Runs until the frame has left the frame stack, at most limit_ms; true when it has.
    bool run_until_gone(int limit_ms = 60000)
    {
        for (int t = 0; t < limit_ms && frames().contains(frame.get()); t += 10)
            run(10);
        return !frames().contains(frame.get());
    }

    // A frame under the game frame, as the title screen is in the game.
    void push_bottom()
    {
        bottom = SharedPtr<Frame>(new Frame(nullptr));
        frames().push(FrameFade(), bottom);
    }

    // The scheduler on the fake clock: the UI's timers drive the frame, deferred calls run.
    void run(int ms) { Mainframe::instance()->wait(ms); }

    // The screen point of a cell's centre.
    Vector2<int> screen_of(const Vector2<int>& cell) const
    {
        const Vector2<float> p = Field::cell_to_pixel(cell) - frame->field()->m_view_point;
        return {int(p.x), int(p.y)};
    }

    // A drag with the left button from one cell to another, through the UI's routing.
    void drag(const Vector2<int>& from, const Vector2<int>& to)
    {
        ui->on_mouse_move(screen_of(from));
        ui->on_key(key_mouse_left, ks_press);
        ui->on_mouse_move(screen_of(to));
        ui->on_key(key_mouse_left, ks_release);
    }

    // Runs until the level is being played.
    void run_until_play(int limit_ms = 10000)
    {
        for (int t = 0; t < limit_ms && frame->field()->m_state != 2; t += 10)
            run(10);
        ASSERT_EQ(frame->field()->m_state, 2);
    }

    SharedPtr<TestWindow> window;
    SharedPtr<UI> ui;
    SharedPtr<GameFrame> frame;
    SharedPtr<Frame> bottom;
    int talks_answered = 0;

private:
    int m_scheduled = 0;
    int m_drawing = 0;
    std::unique_ptr<ProbeArtist> m_artist;
};

} // namespace tev::test
