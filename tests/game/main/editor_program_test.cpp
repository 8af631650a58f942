// The program with "--editor" on a copy of the built program folder, under the X server that
// scripts/test starts: the first frames end in the level editor in place of the title; a room's
// mission chosen from its menus with clicks through the window's pump shows its board and
// statistics; F5 plays it and, the play left through its menu, the editor takes clicks again: its
// rules set to the trail in the properties dialog, a road painted on it; F8 leaves the editor and
// the run ends with 0. Screenshots go to the build folder.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/registerall.h"
#include "engine/render/artist.h"
#include "engine/render/dxdraw.h"
#include "engine/render/texture.h"
#include "engine/sound/audio.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/dialog.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/menu.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/shell.h"
#include "engine/ui/ui.h"
#include "engine/window/apiwindow.h"
#include "game/editor/editorframe.h"
#include "game/editor/propertydialog.h"
#include "game/field/cell.h"
#include "game/field/field.h"
#include "game/screens/gameframe.h"
#include "engine/ui/listbox.h"
#include "game/main/zarn.h"
#include "platform/audio/soundlib.h"
#include "platform/os/os.h"
#include "platform/sdl/events.h"
#include "platform/sdl/inject.h"
#include "tests/support/tempdir.h"

namespace tev {
namespace {

namespace fs = std::filesystem;

// The screen as the UI draws it now, as an opaque PNG.
bool save_screen(Zarn& app, const fs::path& file)
{
    Artist* artist = DXDraw::instance()->get_screen(SharedPtr<Window>(APIWindow::instance()));
    if (!artist || !artist->begin_scene())
        return false;
    artist->clear(Color(0, 0, 0, 1));
    app.ui()->root()->render(*artist);
    SharedPtr<Texture> shot = artist->snapshot();
    artist->end_scene();
    if (!shot)
        return false;
    const int w = shot->image_width(), h = shot->image_height();
    std::vector<unsigned char> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const u32 p = shot->pixel({x, y});
            rgba.insert(rgba.end(), {u8(p >> 16), u8(p >> 8), u8(p), 255});
        }
    return stbi_write_png(file.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
}

// The screen point at the middle of a menu option's sprite.
Vector2<int> option_centre(const Menu& menu, const Menu::Option& option)
{
    const Sprite& s = *option.sprite;
    Vector2<int> p(int(s.position().x - s.pivot().x + s.size().x / 2),
                   int(s.position().y - s.pivot().y + s.size().y / 2));
    menu.to_screen(p);
    return p;
}

std::string caption_of(const Menu::Option& option)
{
    auto* text = option.sprite ? dynamic_cast<TextSprite*>(option.sprite->find(StrCache("caption"), false)) : nullptr;
    return text ? text->text() : "";
}

// The shown, enabled button of that name under the control.
Control* shown_button(Control& under, const std::string& name)
{
    Control* found = nullptr;
    std::function<void(Control*)> walk = [&](Control* c) {
        if (found || !c->visible())
            return;
        if (dynamic_cast<Button*>(c) && c->enabled() && !c->path().empty() && c->path().back().str() == name)
            found = c;
        c->for_each_child(walk);
    };
    walk(&under);
    return found;
}

// The screen point of a board cell's centre: its index times the cell size, less the view point.
Vector2<int> cell_point(EditorFrame& editor, Vector2<int> cell)
{
    const Vector2<float> view = editor.m_field->m_view_point;
    Vector2<int> p(int(float(cell.x) * Field::cell_size - view.x), int(float(cell.y) * Field::cell_size - view.y));
    editor.to_screen(p);
    return p;
}

class EditorProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        register_all();
        drop_sprite_prototypes();
        fs::create_directories(dir());
        for (const char* file : {"default.root", "resources.reg"})
            fs::copy_file(from() / file, dir() / file);
        test::copy_authored(from() / "skin", dir() / "skin");
        test::copy_authored(from() / "data", dir() / "data");
        test::copy_authored(from() / "maps", dir() / "maps");
        os::set_program_dir_override(dir().string() + "/");
        Audio::init_params() = audio::InitParams{};
        Audio::init_params().output = audio::OutputKind::null;
    }
    void TearDown() override
    {
        os::set_program_dir_override("");
        Audio::init_params() = audio::InitParams{};
        drop_sprite_prototypes();
    }

    static fs::path from() { return fs::path(BRINDLEWOOD_EXE).parent_path(); }
    fs::path dir() const { return tmp.path() / "bin"; }

    test::TempDir tmp{"editor_program"};
    test::CurrentDirGuard cwd;
};

TEST_F(EditorProgramTest, OpensTheEditorWhereClickedMenusChooseABoardTestPlayItSetItsRulesToTheTrailPaintARoadAndF8EndsTheRun)
{
    Zarn app;
    app.set_editor(true);
    std::vector<std::string> steps;
    std::string statistics;
    bool started_shot = false, menu_shot = false, board_shot = false, properties_shot = false;
    PropertyDialog* dialog = nullptr;
    Vector2<int> road_cell;
    bool test_play_shot = false;
    std::set<bool> modes;
    std::uintptr_t watch = 0;
    const auto started = std::chrono::steady_clock::now();
    app.set_first_frame_handler([&] {
        const std::uint32_t input_id = APIWindow::instance()->window_id() + 1000;
        APIWindow::instance()->set_input_window_id(input_id);
        sdl::inject::window_event(input_id, sdl::EventKind::focus_gained);
        sdl::inject::window_event(input_id, sdl::EventKind::restored);
        int phase = 0, wait = 0;
        watch = Mainframe::instance()->add_task(
            [&, input_id, phase, wait]() mutable {
                if (std::chrono::steady_clock::now() - started > std::chrono::seconds(90)) {
                    steps.push_back("timed out in phase " + std::to_string(phase));
                    Mainframe::instance()->remove_task(watch);
                    Mainframe::instance()->stop();
                    return;
                }
                FrameManager& frames = app.shell()->frame_manager();
                if (frames.is_fading() || ++wait < 10)
                    return;
                // A click at a design point, in the window's pixels as the server sends it.
                const auto click = [&](const Vector2<int>& design) {
                    const Vector2<int> p = APIWindow::instance()->map_point(Vector2<float>(float(design.x), float(design.y)));
                    sdl::inject::motion(input_id, p.x, p.y);
                    sdl::inject::button(input_id, 1, true, p.x, p.y);
                    sdl::inject::button(input_id, 1, false, p.x, p.y);
                };
                // The window's mode in each phase that shows a screen.
                modes.insert(APIWindow::instance()->fullscreen());
                // The test play, left as a player leaves it: its menu button (pressed again until
                // the board takes it), then "abort" in the menu it opens.
                if (phase == 4) {
                    auto* game = dynamic_cast<GameFrame*>(frames.top());
                    if (!game || wait < 50)
                        return;
                    wait = 0;
                    Control* button = nullptr;
                    for (Control* c : app.ui()->root()->children())
                        if (auto* d = dynamic_cast<Dialog*>(c); d && d->path().str() == "dialogs.game_frame_menu")
                            button = shown_button(*d, "abort");
                    if (button) {
                        steps.push_back("abort");
                        ++phase;
                    } else {
                        button = shown_button(*game, "menu");
                        if (!button)
                            return;
                        if (!test_play_shot) {
                            steps.push_back("test play");
                            test_play_shot = save_screen(app, from().parent_path() / "editor_test_play.png");
                        }
                    }
                    Vector2<int> p(button->size().x / 2, button->size().y / 2);
                    button->to_screen(p);
                    click(p);
                    return;
                }
                auto* editor = dynamic_cast<EditorFrame*>(frames.top());
                if (!editor)
                    return;
                wait = 0;
                Menu* rooms = dynamic_cast<Menu*>(editor->m_menu.submenu(StrCache("rooms")));
                switch (phase) {
                case 0:
                    steps.push_back("editor");
                    started_shot = save_screen(app, from().parent_path() / "editor_start.png");
                    // The "Levels" option of the bar opens the rooms.
                    for (const Menu::Option& o : editor->m_menu.options())
                        if (o.id == StrCache("rooms"))
                            click(option_centre(editor->m_menu, o));
                    ++phase;
                    break;
                case 1:
                    if (!rooms || !rooms->is_shown() || rooms->options().empty())
                        return;
                    steps.push_back("rooms " + caption_of(rooms->options().front()));
                    click(option_centre(*rooms, rooms->options().front()));
                    ++phase;
                    break;
                case 2: {
                    auto* popup = dynamic_cast<Menu*>(rooms->options().front().submenu.get());
                    if (!popup || !popup->is_shown() || popup->options().empty())
                        return;
                    // The story's mission 101, its first board that is not a fight.
                    const Menu::Option* board = &popup->options().front();
                    for (const Menu::Option& o : popup->options())
                        if (caption_of(o).rfind("{#missions.m101}", 0) == 0)
                            board = &o;
                    steps.push_back("missions " + caption_of(*board));
                    menu_shot = save_screen(app, from().parent_path() / "editor_menu.png");
                    click(option_centre(*popup, *board));
                    ++phase;
                    break;
                }
                case 3:
                    if (!editor->m_field)
                        return;
                    steps.push_back("level " + std::to_string(editor->m_level));
                    board_shot = save_screen(app, from().parent_path() / "editor_board.png");
                    statistics = editor->m_info.text();
                    // F5 plays the level.
                    sdl::inject::key(input_id, 0x74, true);
                    sdl::inject::key(input_id, 0x74, false);
                    ++phase;
                    break;
                case 5:
                    // Back from the test play: "Properties" opens the level's dialog.
                    steps.push_back("editor again");
                    for (const Menu::Option& o : editor->m_menu.options())
                        if (o.id == StrCache("properties"))
                            click(option_centre(editor->m_menu, o));
                    ++phase;
                    break;
                case 6: {
                    PropertyDialog* properties = nullptr;
                    for (Control* c : editor->children())
                        if (auto* d = dynamic_cast<PropertyDialog*>(c); d && d->is_shown())
                            properties = d;
                    if (!properties || properties->m_rules.count() < 2)
                        return;
                    dialog = properties;
                    properties_shot = save_screen(app, from().parent_path() / "editor_properties.png");
                    // The middle of the rules' second line, "Trail", where the list finds it.
                    ListBox& rules = properties->m_rules;
                    for (int y = 0; y < rules.size().y; ++y)
                        if (rules.item_at({rules.size().x / 2, y}) == 1) {
                            Vector2<int> p(rules.size().x / 2, y + 13);
                            rules.to_screen(p);
                            click(p);
                            break;
                        }
                    ++phase;
                    break;
                }
                case 7: {
                    if (dialog->m_rules.selected() != 1)
                        return;
                    steps.push_back("rules Trail");
                    Vector2<int> ok(dialog->m_ok.size().x / 2, dialog->m_ok.size().y / 2);
                    dialog->m_ok.to_screen(ok);
                    click(ok);
                    ++phase;
                    break;
                }
                case 8:
                    if (!editor->m_field || editor->m_field->m_rules != gr_trail)
                        return;
                    steps.push_back("trail");
                    // R takes the road brush; a click lays a road on the board's middle cell.
                    sdl::inject::key(input_id, 0x52, true);
                    sdl::inject::key(input_id, 0x52, false);
                    ++phase;
                    break;
                case 9: {
                    // A cell of the board's middle row.
                    Field& board = *editor->m_field;
                    road_cell = Vector2<int>(board.m_size.x / 2, board.m_size.y / 2);
                    for (int x = 0; x < board.m_size.x && !board.cell(road_cell); ++x)
                        road_cell.x = x;
                    click(cell_point(*editor, road_cell));
                    ++phase;
                    break;
                }
                case 10: {
                    const SharedPtr<Cell> cell = editor->m_field->cell(road_cell);
                    if (!cell || cell->m_road == 0)
                        return;
                    steps.push_back("road");
                    sdl::inject::key(input_id, 0x77, true);
                    sdl::inject::key(input_id, 0x77, false);
                    ++phase;
                    break;
                }
                default: break;
                }
            },
            0, 10, Mainframe::periodic);
    });
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(steps,
              (std::vector<std::string>{"editor", "rooms 1 ({#location.room1})", "missions {#missions.m101}(1)",
                                        "level 101", "test play", "abort", "editor again", "rules Trail",
                                        "trail", "road"}));
    EXPECT_TRUE(properties_shot);
    EXPECT_TRUE(started_shot);
    EXPECT_TRUE(menu_shot);
    EXPECT_TRUE(board_shot);
    EXPECT_TRUE(test_play_shot);
    EXPECT_EQ(modes.size(), 1u) << "the test play switched the window's mode";
    EXPECT_EQ(statistics.rfind("Map: \"m101\" Size: (", 0), 0u) << statistics;
}

} // namespace
} // namespace tev
