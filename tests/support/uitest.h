#pragma once

// Shared fixtures of the UI toolkit tests: the services of the render tests (Mainframe on a fake
// clock, resources, skin, the draw service on the recording device when asked for) with a control
// base node, a UI over the window double, and a control that writes what happens to it into a
// journal.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/skin/skinpath.h"
#include "engine/ui/control.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "tests/engine/render/rendertest.h"
#include "tests/support/logcapture.h"
#include "tests/support/testwindow.h"
#include "tests/support/thrown.h"

namespace tev::test {

// Every key a control reads, with the constructor's values.
inline constexpr const char* control_base_node =
    "control { x 0\n y 0\n z 0\n sx 32\n sy 32\n x_snap left\n y_snap top\n sx_snap absolute\n"
    " sy_snap absolute\n z_snap normal\n hidden false\n disabled false\n transparency none\n"
    " dblclicks false\n hw_cursor \"\"\n sw_cursor \"\"\n sprite \"\" }\n";

using Journal = std::vector<std::string>;

// A control that notes its attach, detach, skin reads, moves, resizes and visibility changes.
class Probe : public Control {
public:
    Probe(Journal& journal, std::string name, ControlIniter* initer = nullptr)
        : Control(initer), m_journal(journal), m_name(std::move(name))
    {
    }
    ~Probe() override { detach_from_parent(); }

    void on_attach() override
    {
        note("attach");
        Control::on_attach();
    }
    void on_attached() override { note("attached"); }
    void on_detach() override
    {
        note("detach");
        Control::on_detach();
    }
    void read_skin() override
    {
        note("read " + m_path.str());
        Control::read_skin();
    }
    void on_moved() override { ++moved; }
    void on_resized() override
    {
        ++resized;
        Control::on_resized();
    }
    void on_visible_changed(bool shown) override
    {
        note(shown ? "shown" : "hidden");
        Control::on_visible_changed(shown);
    }

    // Position and size, laid out.
    void place(int x, int y, int w, int h)
    {
        set_position({x, y});
        set_size({w, h});
    }

    void note(const std::string& what) { m_journal.push_back(m_name + " " + what); }
    const std::string& name() const { return m_name; }

    int moved = 0;
    int resized = 0;

    using Control::m_x_snap;
    using Control::m_y_snap;
    using Control::m_sx_snap;
    using Control::m_sy_snap;
    using Control::m_z_snap;

private:
    Journal& m_journal;
    std::string m_name;
};

// The UI with its mouse set by the test, noting the tree's calls in the journal.
class TestUI : public UI {
public:
    TestUI(const SkinPath& node, const SharedPtr<Window>& window, Journal& journal, Artist* screen = nullptr)
        : UI(node, window, screen), m_journal(journal)
    {
    }

    void on_control_attached(Control* c) override
    {
        if (auto* p = dynamic_cast<Probe*>(c))
            m_journal.push_back("ui " + p->name());
        UI::on_control_attached(c);
    }

    // As a mouse move would leave it, without the routing.
    void point(Vector2<int> p)
    {
        m_mouse = p;
        update_hover();
    }

private:
    Journal& m_journal;
};

class UiTest : public RecTest {
protected:
    void SetUp() override
    {
        RecTest::SetUp();
        attach(std::string(control_base_node) +
               "uiwin { name uiwin\n fullscreen false\n color_depth 32\n size \"(640,480)\"\n fixed true }\n"
               "ui { name ui\n hw_cursor false\n dblclick_time 400\n root_control : control { } }\n");
        window = make_window("uiwin");
        start_ui();
    }

    // A UI drawing on the window's screen replaces the one without.
    void start_ui(Artist* screen = nullptr)
    {
        if (ui)
            Mainframe::instance()->unregister_service(ui);
        ui = SharedPtr<TestUI>(new TestUI(SkinPath("ui"), window, journal, screen));
        Mainframe::instance()->register_service(ui);
    }

    // The draw service on the recording device for the window, and the UI drawing on its artist.
    DXArtist& draw_on_recording()
    {
        DXArtist& artist = start_draw(window);
        start_ui(&artist);
        return artist;
    }

    RootControl& root() { return *ui->root(); }

    Journal journal;
    SharedPtr<TestWindow> window;
    SharedPtr<TestUI> ui;
};

// What making a T on the node throws (the initialiser goes after the other arguments). A skin error
// comes from the initialiser's destructor, after the control is built; the control goes to an owner
// made before that statement, which every compiler frees on the way out (clang does not free a
// variable whose own initialiser ends in such a throw).
template <class T, class... Args>
std::string making_error(const SkinPath& node, Args&... args)
{
    std::unique_ptr<T> made;
    return thrown_text([&] { made = std::make_unique<T>(args..., CIIndependent(node)); });
}

} // namespace tev::test
