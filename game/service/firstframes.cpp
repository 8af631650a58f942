#include <algorithm>
#include <string>

#include "engine/app/mainframe.h"
#include "engine/base/signal.h"
#include "engine/render/artist.h"
#include "engine/render/texture.h"
#include "engine/res/res.h"
#include "engine/res/reshandle.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/screens/introframe.h"
#include "game/screens/titleframe.h"
#include "game/service/game.h"
#include "game/service/playfiles.h"

// The game service's first task: the black frame, the logos, the base group behind the load frame,
// the game data and the title frame, each in nested main loops. Leaving the title ends the program.

namespace tev {

namespace {

constexpr int k_black_time = 200;
constexpr int k_logo_fade_in = 1500;
constexpr int k_title_fade_in = 500;

// Failed loads yield no resource while it is held: a missing logo ends the logos quietly.
class QuietLoads {
public:
    QuietLoads()
    {
        Res::instance()->push_fallback([](const ResKey&, SharedPtr<ResRecord>&, const std::string&) { return true; });
    }
    ~QuietLoads()
    {
        if (Res* res = Res::instance())
            res->pop_fallback();
    }
    QuietLoads(const QuietLoads&) = delete;
    QuietLoads& operator=(const QuietLoads&) = delete;
};

} // namespace

void Game::wait_first_present()
{
    if (!m_ui || !m_ui->can_present())
        return;
    bool presented = false;
    sign_instant(m_ui->m_presented, this, [&presented] { presented = true; });
    // A window hidden meanwhile presents nothing: the start-up goes on rather than wait for it.
    Mainframe::instance()->run_while([&] { return !presented && m_ui->can_present(); });
    m_ui->m_presented.disconnect_owner(this);
}

void Game::show_first_frames()
{
    Mainframe* mainframe = Mainframe::instance();
    Shell::play_title_music();

    SharedPtr<Frame> black(new Frame(CIIndependent(SkinPath("frames.black_frame"))));
    m_frame_manager.push(FrameFade(), black);
    wait_first_present();
    const int black_shown = clock_ms();
    // The first fade's copy of the screen, made while the black frame waits: the copy's texture
    // and the driver's way of filling it are ready when the next frame fades in, which takes that
    // texture again.
    if (m_ui && m_ui->screen())
        m_ui->screen()->snapshot();
    mainframe->wait(std::max(0, k_black_time - (clock_ms() - black_shown)));

    {
        QuietLoads quiet;
        for (int n = 1; !mainframe->stopped(); ++n) {
            const std::string name = "iface/logo/logo" + std::to_string(n) + ".jpg";
            // The usual end of the logos: no file, and no texture loader's complaint about it.
            FilePath found(name);
            if (!Res::instance()->find_file(found))
                break;
            ResHandle<Texture> logo(name, 0);
            const SharedPtr<ResRecord> record = logo.resolve();
            if (!record || !logo.get())
                break;
            SharedPtr<IntroFrame> intro(new IntroFrame(CIIndependent(SkinPath("frames.intro_frame"))));
            intro->set_image(logo);
            m_frame_manager.push_modal(FrameFade::black_fade(0, k_logo_fade_in).clear_block_input(), intro);
            m_frame_manager.wait_fade();
            intro = nullptr;
            logo = ResHandle<Texture>();
            Res::instance()->unload(make_record_filter(record));
        }
    }

    if (m_frame_manager.contains(black.get()))
        m_frame_manager.pop(nullptr, FrameFade());
    black = nullptr;
    // Quitting during the logos ends the program here: nothing more to load or show.
    if (mainframe->stopped())
        return;

    // With the frame stack empty this is the base group, behind the load frame.
    update_resources();
    m_frame_manager.wait_fade();

    GameData::load();
    m_profiles.check_profiles(*GameData::instance());
    GameData::quest().set_host(&m_quest_host);

    // A file that Play or the map would miss ends the start here, named, before anything is played.
    if (!m_first_screen)
        load_play_files();

    if (!m_ui->cursor_shown())
        m_ui->show_cursor(true);
    m_ui->update_cursor();

    if (m_first_screen)
        m_frame_manager.push_modal(FrameFade(), m_first_screen());
    else
        m_frame_manager.push_modal(FrameFade::black_fade(0, k_title_fade_in), SharedPtr<Frame>(new TitleFrame));
    mainframe->stop();
}

} // namespace tev
