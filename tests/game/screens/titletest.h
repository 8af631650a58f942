#pragma once

// The title's fixture: the screens' fixture with the program folder's art, frames and dialogs, a
// game service that notes its plays and quits, its profile file in the test's folder, and a
// driver that plays the part of the player while a modal run goes on: it notes each dialog that
// comes on top (by skin path, in order) and, once a dialog has been on top for a moment, runs the
// next answer the test queued for that path.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/textutil.h"
#include "engine/ui/button.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/dialog.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/messagedialog.h"
#include "game/data/profile.h"
#include "game/screens/titleframe.h"
#include "game/service/game.h"
#include "tests/game/screens/screentest.h"

namespace tev::test {

// The game service as the title sees it: play and quit are noted.
class TitleGame : public Game {
public:
    int plays = 0;
    int quits = 0;
    // Called inside each play, and at a quit before the Mainframe stops.
    std::function<void()> on_play;
    std::function<void()> on_quit;

    void quit() override
    {
        ++quits;
        if (on_quit)
            on_quit();
        Game::quit();
    }

protected:
    void play_game() override
    {
        ++plays;
        if (on_play)
            on_play();
    }
};

class TitleTest : public ScreenTest {
protected:
    using Answer = std::function<void(Dialog&)>;

    // How long a dialog stays on top before the driver answers it, in ms of the fake clock.
    static constexpr int answer_delay = 300;
    // A run that has not ended by then stops the Mainframe and fails.
    static constexpr int run_limit = 300000;

    void SetUp() override
    {
        ScreenTest::SetUp();
        // The screens are laid out on the program's design size.
        attach("titlewin : uiwin { size \"(1024,768)\" }\n");
        window = make_window("titlewin");
        use_program_art();
        attach(content("skin/game/frames.sdt"));
        attach(content("skin/game/dialogs.sdt"));
        game = std::make_unique<TitleGame>();
        cfg = (dir.path() / "game.cfg").string();
    }

    void TearDown() override
    {
        mainframe().remove_task(owner_id(this));
        mainframe().remove_task(later_id());
        manager.reset();
        game.reset();
        ScreenTest::TearDown();
    }

    ProfileManager& profiles() { return game->m_profiles; }

    // The profile file read (or found missing), then these profiles in order, the named one
    // current (none for an empty name); saved when asked.
    void make_profiles(const std::vector<std::string>& names, const std::string& current, bool save = false)
    {
        profiles().load(cfg);
        for (const std::string& name : names)
            profiles().create(name);
        if (!current.empty())
            profiles().select(current);
        if (save)
            profiles().save();
    }

    // Queues an answer for the next time a dialog of that skin path comes on top.
    void answer(const std::string& path, Answer a) { m_answers[path].push_back(std::move(a)); }
    // Called on every tick of the driver while a run goes on.
    void watch(std::function<void()> f) { m_watch = std::move(f); }

    // Runs the modal call with the driver playing meanwhile.
    void drive(const std::function<void()>& modal)
    {
        m_top = nullptr;
        m_top_path.clear();
        const int start = clock_->now();
        mainframe().add_task([this, start] { tick(start); }, owner_id(this), 10, Mainframe::periodic);
        modal();
        mainframe().remove_task(owner_id(this));
        mainframe().remove_task(later_id());
    }

    // Runs f once, ms from now, unless the run has ended by then.
    void later(int ms, std::function<void()> f)
    {
        mainframe().add_task(std::move(f), later_id(), ms, Mainframe::run_once);
    }

    // The title frame pushed modally on a frame manager, as the start-up does: returns when the
    // title has left.
    void run_title()
    {
        if (!manager) {
            manager.emplace(CIIndependent(SkinPath("ui.frame_manager")));
            root().attach(&*manager);
        }
        drive([this] { manager->push_modal(FrameFade(), SharedPtr<Frame>(new TitleFrame)); });
    }

    // The dialogs that came on top during the runs, by skin path, in order.
    std::vector<std::string> seen;

    // ---- what the driver does ---------------------------------------------------------------

    // The topmost shown dialog: the last one of the tree, depth first.
    Dialog* top_dialog()
    {
        Dialog* found = nullptr;
        std::function<void(Control*)> walk = [&](Control* c) {
            if (!c->visible())
                return;
            if (auto* d = dynamic_cast<Dialog*>(c); d && d->result() == Dialog::result_none())
                found = d;
            c->for_each_child(walk);
        };
        walk(&root());
        return found;
    }
    template <class D>
    D* top_as()
    {
        return dynamic_cast<D*>(top_dialog());
    }

    Vector2<int> centre_of(const Control& c) const
    {
        Vector2<int> p(c.size().x / 2, c.size().y / 2);
        c.to_screen(p);
        return p;
    }
    // A left click as the window gives it; what it sets off runs on the next steps.
    void press_on(const Control& c)
    {
        ui->on_mouse_move(centre_of(c));
        ui->on_key(key_mouse_left, ks_press);
        ui->on_key(key_mouse_left, ks_release);
    }
    void key_of(Key k)
    {
        ui->on_key(k, ks_press);
        ui->on_key(k, ks_release);
    }
    // The button of a message dialog that ends it with that id.
    static Button& button_of(Dialog& d, const std::string& id)
    {
        auto& message = dynamic_cast<MessageDialog&>(d);
        for (const SharedPtr<Button>& b : message.buttons())
            if (b->path().back().str() == id)
                return *b;
        ADD_FAILURE() << d.path().str() << " has no button " << id;
        return *message.buttons().front();
    }
    // Answers that click a message dialog's button, or end any dialog with a result.
    Answer click(const std::string& id)
    {
        return [this, id](Dialog& d) { press_on(button_of(d, id)); };
    }
    static Answer end_with(const char* result)
    {
        return [result](Dialog& d) { d.end(StrCache(result)); };
    }

    // A text sprite's text as shown.
    static std::string shown_text(TextSprite& sprite) { return to_narrow(sprite.display_text()); }

    std::unique_ptr<TitleGame> game;
    std::string cfg;
    std::optional<FrameManager> manager;

private:
    std::uintptr_t later_id() const { return owner_id(this) + 1; }

    void tick(int start)
    {
        if (clock_->now() - start > run_limit) {
            ADD_FAILURE() << "the run did not end; the dialog on top: " << (m_top ? m_top->path().str() : "none");
            mainframe().remove_task(owner_id(this));
            mainframe().stop();
            return;
        }
        if (m_watch)
            m_watch();
        Dialog* top = top_dialog();
        // Dialogs made one after another on one stack frame share an address: the path tells them
        // apart.
        const std::string path = top ? top->path().str() : std::string();
        if (top != m_top || path != m_top_path) {
            m_top = top;
            m_top_path = path;
            m_since = clock_->now();
            m_answered = false;
            if (top)
                seen.push_back(top->path().str());
            return;
        }
        if (!top || m_answered || clock_->now() - m_since < answer_delay)
            return;
        m_answered = true;
        auto it = m_answers.find(top->path().str());
        if (it == m_answers.end() || it->second.empty())
            return;
        Answer a = std::move(it->second.front());
        it->second.pop_front();
        a(*top);
    }

    std::map<std::string, std::deque<Answer>> m_answers;
    std::function<void()> m_watch;
    Dialog* m_top = nullptr;
    std::string m_top_path;
    int m_since = 0;
    bool m_answered = false;
};

} // namespace tev::test
