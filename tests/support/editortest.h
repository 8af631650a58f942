#pragma once

// The level editor's tests: the field tests' services on the content (game data loaded, a current
// profile), a UI over the window double drawing on the recording device, the game service, and
// the editor frame on "frames.editor_frame" attached to the UI's root. Helpers build a board in
// code, put the mouse on field pixels, hold keys and buttons, hand keys to the current tool as the
// frame would, count the talks asked for, and draw one frame into the device to read back the
// untextured lines and fills by colour.
//
// The fonts of the content are generated: a test executable using this fixture depends on
// tev_generated. Header only, like fieldtest.h.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/base/rtti.h"
#include "engine/render/dxartist.h"
#include "engine/render/dxdraw.h"
#include "engine/res/filesource.h"
#include "engine/skin/createfromskin.h"
#include "engine/sprites/art.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/messagedialog.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "game/data/gamerecords.h"
#include "game/editor/editorframe.h"
#include "game/service/game.h"
#include "platform/gfx/recdevice.h"
#include "tests/support/fieldtest.h"
#include "tests/support/logcapture.h"
#include "tests/support/testwindow.h"

namespace tev::test {

// The window and UI the editor is shown on, decorations of three kinds, a token of another class
// under a decoration's name and an entry that gives no item, and room 96 whose own mission has
// three prizes, the second without a sprite.
inline constexpr const char* k_editor_test_skin =
    "editor_window { name editor_window\n fullscreen false\n color_depth 32\n size \"(1024,768)\"\n fixed true }\n"
    "editor_ui { name editor_ui\n hw_cursor false\n dblclick_time 400\n root_control : control { } }\n"
    "items {\n"
    "  test_stone [class tev::Decor] : decor { size \"(40,20)\"\n"
    "    sprite [class tev::test::MarkSprite] : sprite {} }\n"
    "  test_moss [class tev::Decor] : decor { size \"(30,30)\"\n"
    "    sprite [class tev::test::MarkSprite] : sprite {} }\n"
    "  test_twig [class tev::Decor] : decor { size \"(20,10)\"\n"
    "    sprite [class tev::test::MarkSprite] : sprite {} }\n"
    "  test_nothing \"\"\n"
    "}\n"
    "map {\n"
    "  editor_test_room <room> { id 96\n"
    "    mission : level_rules { desc \"Prizes\" talk \"\" factors \"{}\" music \"\" rlx_bonus 0\n"
    "      first <prize> { sprite [class tev::test::MarkSprite] : sprite {} event \"\" }\n"
    "      second <prize> { sprite \"\" event \"\" }\n"
    "      third <prize> { sprite [class tev::test::MarkSprite] : sprite {} event \"\" }\n"
    "    }\n"
    "    1 <mission> : match_level { desc \"Board\" talk \"\" factors \"{}\" music \"data/music/loop.ogg\"\n"
    "      rlx_bonus 40 win_sample \"data/field/sounds/match.ogg\" fail_sample \"data/field/sounds/swoosh.wav\"\n"
    "      background : level_backdrop }\n"
    "    sprite \"\" desc \"\" ambient \"\" ambient_mutable 0 music \"\" level 0\n"
    "  }\n"
    "}\n";

// A UI whose mouse the test puts where it likes.
class EditorUI : public UI {
public:
    using UI::UI;

    void point(const Vector2<int>& p)
    {
        m_mouse = p;
        update_hover();
    }
};

// An untextured line or quad drawn: its vertices' bounds (a line's two ends, a quad's corners).
struct Shape {
    Rect<float> box;
    u32 color = 0;
};

class EditorTest : public FieldTest {
protected:
    // The fixture room's numbered mission; its board is built in code.
    static constexpr int level = 9601;

    void SetUp() override
    {
        FieldTest::SetUp();
        // The built program folder's generated files (fonts, images, sprite files) after the copy's
        // own, read-only: what the editor writes lands in the copy.
        Res::instance()->add_source(
            100, SharedPtr<ResSource>(new FileResSource(FilePath(program_dir().string() + "/"), true)));
        rtti::register_class<MarkSprite, Sprite>();
        GameData::unload();
        Skin::instance()->root().merge(*parse_skin(k_editor_test_skin));
        GameData::load();
        use_marked_decorations(*GameData::instance());
        // The talk asks for a sound no one has: each talk shown leaves one line in the error log.
        if (TalkData* talk = GameData::talk(StrCache("editor_invalid_mode")))
            talk->m_sound = StrCache("editor_talk_probe");

        Art::start_service();
        gfx::set_driver_factory([this] { return gfx::create_rec_driver(adapter); });
        window = SharedPtr<TestWindow>(new TestWindow(SkinPath("editor_window"), {1024, 768, 32, 60}));
        window->initialize();
        DXDraw::start_service(SkinPath("dxdraw"), window);
        artist = static_cast<DXArtist*>(DXDraw::instance()->get_screen(window));
        ui = SharedPtr<EditorUI>(new EditorUI(SkinPath("editor_ui"), window, artist));
        Mainframe::instance()->register_service(ui);
        Control::set_key_down_query([this](int vk) { return held.count(vk) > 0; });

        game.emplace();
        errors.emplace("error");
        frame.reset(new EditorFrame(CIIndependent(SkinPath(EditorFrame::skin_path))));
        ui->root()->attach(frame.get());
    }

    void TearDown() override
    {
        frame.reset();
        errors.reset();
        game.reset();
        Control::set_key_down_query({});
        if (ui)
            Mainframe::instance()->unregister_service(ui);
        ui = nullptr;
        DXDraw::stop_service();
        Art::stop_service();
        window = nullptr;
        FieldTest::TearDown();
        gfx::set_driver_factory({});
    }

    // ---- the board ---------------------------------------------------------------------------
    // Level 101 chosen, its board w x h empty cells under the rules, and nothing on them.
    Field& board(int w, int h, GameRules rules = gr_normal)
    {
        frame->select_level(level);
        Field& field = *frame->m_field;
        // The program's own map of the level, when the build made one, gives way to the test's.
        const std::list<SharedPtr<Item>> items = field.m_items;
        for (const SharedPtr<Item>& item : items)
            field.remove_item(item.get());
        field.crop({0, 0, -1, -1});
        field.m_rules = rules;
        field.crop({0, 0, w, h});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                field.create_cell({x, y});
        return field;
    }

    Field& field() { return *frame->m_field; }

    // A token of the item kind put on the field at the cell.
    SharedPtr<Token> put_token(const char* kind, const Vector2<int>& at)
    {
        SharedPtr<Token> token(dynamic_cast<Token*>(rtti::create_from_skin<Item>(SkinPath("items") + kind)));
        EXPECT_NE(token, nullptr) << kind;
        token->set_cell(at);
        field().add_item(token.get());
        return token;
    }

    // The tokens on the field.
    std::vector<Token*> tokens()
    {
        std::vector<Token*> out;
        for (const SharedPtr<Item>& item : field().m_items)
            if (auto* t = dynamic_cast<Token*>(item.get()))
                out.push_back(t);
        return out;
    }

    template <class T>
    int count_items()
    {
        int n = 0;
        for (const SharedPtr<Item>& item : field().m_items)
            n += dynamic_cast<T*>(item.get()) != nullptr;
        return n;
    }

    // ---- mouse, keys and tools --------------------------------------------------------------
    // The UI's mouse over the field pixel, the frame's cursor updated as a mouse move would.
    void mouse_at(const Vector2<float>& field_pixel)
    {
        const Vector2<float> local = field_pixel - frame->to_field({0, 0});
        ui->point({int(std::lround(local.x)), int(std::lround(local.y))});
        frame->update_cursor();
    }
    void mouse_on_cell(const Vector2<int>& cell) { mouse_at(Field::cell_to_pixel(cell)); }

    template <class T, class... Args>
    SharedPtr<T> use(Args&&... args)
    {
        SharedPtr<T> tool(new T(std::forward<Args>(args)...));
        frame->set_tool(SharedPtr<Tool>(tool));
        return tool;
    }

    // A press of the key handed to the current tool, as the frame does with a press over the field.
    void press(int key) { frame->m_tool->apply(static_cast<Key>(key)); }
    // The button held down, the tool applied at the press.
    void hold(int button)
    {
        held.insert(button);
        press(button);
    }
    void release(int button) { held.erase(button); }
    // A mouse move while buttons are held: the cursor follows, and a continuous tool is applied
    // with the left button, else the right, when one is held.
    void drag_to_cell(const Vector2<int>& cell)
    {
        mouse_on_cell(cell);
        Tool& tool = *frame->m_tool;
        if (!tool.is_continuous())
            return;
        if (!frame->is_key_up(key_mouse_left))
            tool.apply(key_mouse_left);
        else if (!frame->is_key_up(key_mouse_right))
            tool.apply(key_mouse_right);
    }

    // The copy's "maps/" folder, holding the program's map of the test level when the build made
    // one: the first writable source then has the map, and saves land beside it.
    std::filesystem::path writable_maps()
    {
        const std::filesystem::path maps = std::filesystem::current_path() / "maps";
        std::filesystem::create_directories(maps);
        const std::filesystem::path built = program_dir() / "maps" / ("m" + std::to_string(level) + ".map");
        if (std::filesystem::exists(built))
            std::filesystem::copy_file(built, maps / built.filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        return maps;
    }

    // From now on every message the editor shows is answered "ok" on the scheduler's next round,
    // and counted in `messages`.
    void answer_messages()
    {
        Mainframe::instance()->add_task(
            [this] {
                // The editor's own hang from its frame, the game's notices from the root.
                std::vector<Control*> hung = frame->children();
                if (frame->ui() && frame->ui()->root())
                    for (Control* c : frame->ui()->root()->children())
                        hung.push_back(c);
                for (Control* c : hung)
                    if (auto* m = dynamic_cast<MessageDialog*>(c); m && m->result() == Dialog::result_none()) {
                        ++messages;
                        m->end(Dialog::result_ok());
                    }
            },
            0, 10, Mainframe::periodic);
    }

    // The talks "editor_invalid_mode" asked for and shown so far.
    int invalid_mode_talks() const
    {
        const std::string& text = errors->text();
        const std::string mark = "No sound \"editor_talk_probe\"";
        int n = 0;
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1))
            ++n;
        return n;
    }

    // ---- drawing ----------------------------------------------------------------------------
    // One frame of the editor drawn into the recording device.
    void draw_frame()
    {
        adapter.device->clear_draws();
        ASSERT_TRUE(artist->begin_scene());
        frame->render(*artist);
        artist->end_scene();
    }

    // The untextured lines (ends moved back from the pixel centres) or quads drawn in the colour,
    // in field pixels.
    std::vector<Shape> drawn(gfx::PrimitiveType type, const Color& colour) const
    {
        const u32 packed = DXArtist::pack(colour);
        const std::size_t per = type == gfx::PrimitiveType::line_list ? 2 : 6;
        const float shift = type == gfx::PrimitiveType::line_list ? 0.5f : 0.0f;
        const Vector2<float> view = frame->to_field({0, 0});
        std::vector<Shape> out;
        for (const gfx::DrawRecord& d : adapter.device->draws()) {
            if (d.type != type || d.textures[0])
                continue;
            const std::vector<gfx::DeviceVertex> v = d.primitive_vertices();
            for (std::size_t i = 0; i + per <= v.size(); i += per) {
                if (v[i].color != packed)
                    continue;
                float x0 = v[i].x, y0 = v[i].y, x1 = x0, y1 = y0;
                for (std::size_t j = i; j < i + per; ++j) {
                    x0 = std::min(x0, v[j].x);
                    y0 = std::min(y0, v[j].y);
                    x1 = std::max(x1, v[j].x);
                    y1 = std::max(y1, v[j].y);
                }
                out.push_back({{x0 - shift + view.x, y0 - shift + view.y, x1 - x0, y1 - y0}, packed});
            }
        }
        return out;
    }
    std::vector<Shape> lines(const Color& c) const { return drawn(gfx::PrimitiveType::line_list, c); }
    std::vector<Shape> fills(const Color& c) const { return drawn(gfx::PrimitiveType::triangle_list, c); }

    gfx::RecAdapter adapter;
    SharedPtr<TestWindow> window;
    DXArtist* artist = nullptr;
    SharedPtr<EditorUI> ui;
    std::optional<Game> game;
    std::optional<LogCapture> errors;
    std::unique_ptr<EditorFrame> frame;
    std::set<int> held;
    int messages = 0;
};

} // namespace tev::test
