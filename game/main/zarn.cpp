/*
 * Brings the program's services up and down, keeping plain pointers to the window, the UI and the
 * game in between. Each step of start() feeds later ones: the resource service gives the language
 * that picks the dictionaries, the window goes to the drawing service and the UI, and the UI goes
 * to the game. start() ends by drawing the first frame, whose signal runs the handler set
 * beforehand.
 */
#include "game/main/zarn.h"

#include "engine/app/mainframe.h"
#include "engine/base/signal.h"
#include "engine/base/system.h"
#include "engine/render/dxdraw.h"
#include "engine/res/res.h"
#include "engine/res/reshandle.h"
#include "engine/skin/dictionary.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinreader.h"
#include "engine/sound/audio.h"
#include "engine/sprites/art.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/registerui.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "engine/window/apiwindow.h"
#include "game/data/gamedata.h"
#include "game/editor/editorframe.h"
#include "game/screens/gameframe.h"
#include "game/service/game.h"

namespace tev {

Zarn::Zarn() : Application("Velmora", "Brindlewood", "1.0.0") {}

Zarn::~Zarn() = default;

void Zarn::start()
{
    // Marks hold points in time, not durations: with "res" at 40 and "skin" at 65, the skin step
    // took 25 ms. Clearing keeps an earlier start's marks out of the list.
    m_marks.clear();
    const auto mark = [this](const char* step) { m_marks.push_back(Mark{step, timer_ms()}); };
    mark("main");
    Application::start();
    mark("mainframe");
    Res::start_service();
    mark("res");
    Skin::start_service();
    require_generated_game_data();
    mark("skin");

    // The story's words, which the build generates from the story's texts, go first: the authored
    // dictionary's words replace any of the same key.
    const FilePath story_words("skin/main/story__" + Res::instance()->language() + ".xml");
    // The generated words are optional: when the file does not open, the start goes on with the
    // authored dictionary alone.
    if (Res::instance()->open_read(story_words)) {
        ResHandle<Dictionary> story(story_words);
        if (Dictionary* words = story.get())
            words->make_current();
    }
    ResHandle<Dictionary> dictionary("skin/main/dic__" + Res::instance()->language() + ".xml");
    if (Dictionary* words = dictionary.get())
        words->make_current();
    mark("dictionary");

    m_window = APIWindow::start_service("brindlewood.window");
    mark("window");
    Audio::start_service("audio");
    mark("audio");
    Art::start_service();
    mark("art");
    DXDraw::start_service("dxdraw", SharedPtr<Window>(m_window));
    Artist* screen = DXDraw::instance()->get_screen(SharedPtr<Window>(m_window));
    mark("dxdraw");
    SharedPtr<UI> ui = UI::start_service("brindlewood.ui", SharedPtr<Window>(m_window), screen);
    m_ui = ui.get();
    mark("ui");
    m_game = start_game_service(SkinPath("brindlewood.game"), ui);
    // Without the editor, m_first_screen stays as the game service left it.
    if (m_editor)
        m_game->m_first_screen = [] {
            return SharedPtr<Frame>(new EditorFrame(CIIndependent(SkinPath(EditorFrame::skin_path))));
        };
    mark("game");
    // Connected before the draw() below, so that the first presented frame is not missed.
    sign_instant(m_ui->m_presented, this, [this] {
        // Disconnecting makes this run once; later frames add no mark and do not call the handler
        // again.
        m_ui->m_presented.disconnect_owner(this);
        m_marks.push_back(Mark{"first frame", timer_ms()});
        if (m_first_frame)
            m_first_frame();
    });
    // The draw task first runs a period from now: the first frame does not wait for it.
    m_ui->draw();
}

Sprite* Zarn::scene() const
{
    return m_ui && m_ui->root() ? m_ui->root()->sprite().get() : nullptr;
}

Shell* Zarn::shell() const { return m_game; }

GameFrame* Zarn::game_frame() const
{
    return m_game ? dynamic_cast<GameFrame*>(m_game->frame_manager().top()) : nullptr;
}

void Zarn::stop()
{
    // The game was started on the UI, so it has to go while the UI still stands.
    stop_game_service();
    m_game = nullptr;
    if (m_ui) {
        // A run that stops before its first frame still has this connection.
        m_ui->m_presented.disconnect_owner(this);
        m_ui->stop_service();
    }
    m_ui = nullptr;
    // The prototypes were read from this run's skin and hold its textures.
    drop_sprite_prototypes();
    DXDraw::stop_service();
    Art::stop_service();
    Audio::stop_service();
    APIWindow::stop_service(m_window);
    m_window = nullptr;
    Skin::stop_service();
    Res::stop_service();
    Mainframe::destroy();
}

} // namespace tev
