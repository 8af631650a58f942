#pragma once

// The shell service: the application's top-level screen furniture and its window policy. It owns
// the frame manager ("ui.frame_manager"), the statistics and console dialogs ("sui.debug_dialog",
// "sui.console_dialog") and the hider ("controls.hider"), a control attached over the others while
// at least one pause request is open. It turns the window's activation into pausing, Alt+Enter
// into a full-screen switch, Alt+F4 and closing into quitting, and sets the Mainframe's sleep
// policy from its sleep mode and pause count. The game service derives from it and replaces
// start, stop, play_title_music and quit; there is one shell, reached through instance().
//
// Ownership: the shell holds the UI service, and its controls by value; it attaches them to the
// UI's root while started. The close and destroy connections of start stay after stop (the window
// may close between a stop and the end of the loop); the destructor drops every connection and
// every posted call of the shell, so a window that outlives it never calls into it.
//
// Failures: none of its own; a missing skin node fails in the skin reader while it is built.

#include "engine/app/service.h"
#include "engine/window/window.h"
#include "engine/base/sharedptr.h"
#include "engine/res/reshandle.h"
#include "engine/skin/skinpath.h"
#include "engine/sound/sound.h"
#include "engine/ui/consoledialog.h"
#include "engine/ui/debugdialog.h"
#include "engine/ui/framemanager.h"

namespace tev {

class UI;

class Shell : public SkinnedService {
public:
    // Reads "name" and "title_music" under the node; builds the controls from their nodes.
    Shell(const SkinPath& node, const SharedPtr<UI>& ui);
    ~Shell() override;

    static Shell* instance() { return s_instance; }

    void initialize() override { start(); }
    void shutdown() override { stop(); }

    virtual void start();
    virtual void stop();
    // Plays the title music with no fades; a posted task of start calls it once.
    virtual void play_title_music();
    // Keys pressed with Alt: Enter switches full screen, F4 quits; on the press only.
    virtual void on_key(Key key, KeyState state);
    // Stops the Mainframe, which ends every loop.
    virtual void quit();

    // 0: the loop always sleeps; 1: it runs without sleeping unless paused; 2: it never sleeps.
    void set_sleep_mode(int mode);
    void update_sleep_mode();
    void pause();
    void resume();
    // Requests nest: the hider is attached over the root's other children, holding one pause, while
    // at least one is open.
    void show_hider();
    void hide_hider();
    void on_activate(bool active);

    UI* ui() const { return m_ui.get(); }
    FrameManager& frame_manager() { return m_frame_manager; }
    DebugDialog& debug_dialog() { return m_debug_dialog; }
    ConsoleDialog& console_dialog() { return m_console_dialog; }
    Control& hider() { return m_hider; }
    const ResHandle<Sample>& title_music() const { return m_title_music; }
    int pause_count() const { return m_pause_count; }
    int hider_count() const { return m_hider_count; }
    int sleep_mode() const { return m_sleep_mode; }

protected:
    // A shell with no UI and no skin, never started: the base of a game that runs without a screen.
    Shell();

    SharedPtr<UI> m_ui;
    FrameManager m_frame_manager;
    DebugDialog m_debug_dialog;
    ConsoleDialog m_console_dialog;
    ResHandle<Sample> m_title_music;
    int m_pause_count = 0;
    int m_hider_count = 0;
    Control m_hider;
    int m_sleep_mode = 0;

private:
    static Shell* s_instance;

    // The window the connections were made on, kept so the destructor can drop them.
    SharedPtr<Window> m_window;
    bool m_dying = false;
};

} // namespace tev
