/*
 * Puts the top-level controls on the UI's root and turns window signals into pausing, sleeping and
 * quitting. Activation drives the hider count, the first and last hider request drive the pause
 * count, and the pause count together with the sleep mode sets the Mainframe's sleeping. Both
 * counts act only when they leave or reach zero, so every show_hider needs its hide_hider and
 * every pause its resume. Connections and the posted task carry the shell as owner, which is how
 * the destructor finds and drops them.
 */
#include "engine/ui/shell.h"

#include <string>

#include "engine/app/mainframe.h"
#include "engine/base/files.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinreader.h"
#include "engine/sound/audio.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "engine/window/profiles.h"

namespace tev {

Shell* Shell::s_instance = nullptr;

namespace {

// A free function, because the base class needs the name before any member of the shell exists.
std::string name_at(const SkinPath& node)
{
    SkinPath p(node);
    return read_service_name(p);
}

void stop_mainframe()
{
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->stop();
}

} // namespace

Shell::Shell(const SkinPath& node, const SharedPtr<UI>& ui)
    : SkinnedService(name_at(node)), m_ui(ui), m_frame_manager(nullptr),
      m_debug_dialog(CIIndependent(SkinPath("sui.debug_dialog"))),
      m_console_dialog(CIIndependent(SkinPath("sui.console_dialog"))),
      m_hider(CIIndependent(SkinPath("controls.hider")))
{
    static const StrCache k_title_music("title_music");
    s_instance = this;
    std::string music;
    read_skin_child(node, k_title_music, music);
    // Music is streamed from its in-memory copy.
    m_title_music = ResHandle<Sample>(music, 1);
}

Shell::Shell()
    : SkinnedService("shell"), m_frame_manager(nullptr), m_debug_dialog(nullptr), m_console_dialog(nullptr),
      m_hider(nullptr)
{
    s_instance = this;
}

Shell::~Shell()
{
    // Has to be set before remove_task below: the key handler and the title music task test it and
    // return when they are flushed.
    m_dying = true;
    if (m_window) {
        m_window->activate_signal.disconnect_owner(this);
        m_window->sys_key_signal.disconnect_owner(this);
        m_window->close_signal.disconnect_owner(this);
        m_window->destroy_signal.disconnect_owner(this);
    }
    // Calls still posted under the shell's id run now, and do nothing.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
    // A shell built later has taken the pointer over, and its registration must survive this one's
    // end.
    if (s_instance == this)
        s_instance = nullptr;
}

void Shell::start()
{
    update_sleep_mode();
    m_ui->set_hw_cursor(true);
    m_ui->show_cursor(false);
    if (Audio* audio = Audio::instance()) {
        audio->set_group_volume(0, 0.75f);
        audio->set_group_volume(1, 0.4f);
        audio->set_group_volume(2, 0.4f);
    }
    create_directories(get_personal_dir());

    RootControl* root = m_ui->root();
    m_frame_manager.set_path(SkinPath("ui.frame_manager"));
    root->attach(&m_frame_manager);

    m_window = m_ui->window();
    sign_instant(m_window->activate_signal, this, [this](bool active) { on_activate(active); });
    sign_deffered(m_window->sys_key_signal, this, [this](Key key, KeyState state) {
        if (!m_dying)
            on_key(key, state);
    });

    root->attach(&m_debug_dialog);
    root->attach(&m_console_dialog);

    // Opens the request that the first on_activate(true) closes, taking the hider count from 1
    // back to 0.
    if (!m_window->is_active())
        show_hider();

    // Posted, not called, so the music starts from the loop. The call is virtual, so a derived
    // class's version is the one that runs.
    Mainframe::instance()->add_task(
        [this] {
            if (!m_dying)
                play_title_music();
        },
        owner_id(this), 0, Mainframe::run_once);

    // Closing goes through the virtual quit, which a derived class may replace; a destroyed window
    // stops the Mainframe directly.
    sign_instant(m_window->close_signal, this, [this] { quit(); });
    sign_instant(m_window->destroy_signal, this, [] { stop_mainframe(); });
}

void Shell::stop()
{
    if (m_hider.is_attached())
        m_hider.detach_from_parent();
    RootControl* root = m_ui->root();
    if (root) {
        root->detach(&m_console_dialog);
        root->detach(&m_debug_dialog);
    }
    if (m_window) {
        m_window->sys_key_signal.disconnect_owner(this);
        m_window->activate_signal.disconnect_owner(this);
    }
    if (root)
        root->detach(&m_frame_manager);
}

void Shell::play_title_music()
{
    if (Audio* audio = Audio::instance())
        audio->play_music(m_title_music, FadeTimes{0, 0});
}

void Shell::on_key(Key key, KeyState state)
{
    if (state != ks_press)
        return;
    if (key == key_enter) {
        Window& window = *m_ui->window();
        window.set_fullscreen(!window.fullscreen());
        // The profile takes the state read back from the window, not the one that was asked for.
        if (ShellProfile* profile = ShellProfile::current())
            profile->window.fullscreen = window.fullscreen();
    } else if (key == key_f4) {
        quit();
    }
}

void Shell::quit() { stop_mainframe(); }

void Shell::set_sleep_mode(int mode)
{
    if (mode == m_sleep_mode)
        return;
    m_sleep_mode = mode;
    update_sleep_mode();
}

void Shell::update_sleep_mode()
{
    Mainframe* mainframe = Mainframe::instance();
    if (!mainframe)
        return;
    // In mode 1 a pause count of 0 turns sleeping off, and the first pause turns it back on. A
    // second pause changes nothing, and sleeping goes off again only once both are resumed. An
    // unknown mode leaves the last setting in place.
    switch (m_sleep_mode) {
    case 0:
        mainframe->set_no_sleep(false);
        break;
    case 1:
        mainframe->set_no_sleep(m_pause_count <= 0);
        break;
    case 2:
        mainframe->set_no_sleep(true);
        break;
    default:
        break;
    }
}

void Shell::pause()
{
    if (++m_pause_count == 1)
        update_sleep_mode();
}

void Shell::resume()
{
    if (--m_pause_count == 0)
        update_sleep_mode();
}

void Shell::show_hider()
{
    // Two requests take the count to 2, but only the first pauses and attaches. The first
    // hide_hider then just counts down to 1, and the second detaches the hider and resumes.
    if (++m_hider_count != 1)
        return;
    pause();
    if (RootControl* root = m_ui->root())
        root->attach(&m_hider);
}

void Shell::hide_hider()
{
    if (--m_hider_count != 0)
        return;
    if (m_hider.is_attached())
        m_hider.detach_from_parent();
    resume();
}

void Shell::on_activate(bool active)
{
    // Audio follows the window's activation alone; pause() and resume() do not touch it.
    if (Audio* audio = Audio::instance())
        audio->pause(!active);
    if (active)
        hide_hider();
    else
        show_hider();
}

} // namespace tev
