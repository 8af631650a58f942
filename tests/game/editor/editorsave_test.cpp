// A board edited with every tool through the editor's keys, buttons, menus and property dialog,
// saved with F2, reloaded with F7 and read by a fresh field: the same board every time. A save
// that cannot write shows the editor's message and leaves the old map as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "game/editor/cratetools.h"
#include "game/editor/editorframe.h"
#include "game/editor/itemtools.h"
#include "game/editor/propertydialog.h"
#include "game/field/bigtoken.h"
#include "game/field/decor.h"
#include "tests/support/editortest.h"

namespace tev::test {
namespace {

// Everything of a board that its map keeps, one line per rule, cell and item, items sorted.
std::string describe(const Field& f)
{
    std::ostringstream head;
    head << "rules " << int(f.m_rules) << " time " << f.m_time_limit << " kinds " << f.m_kind_count << " size "
         << f.m_size.x << "x" << f.m_size.y << " start " << f.m_start.x << "," << f.m_start.y << "\n";
    for (int y = 0; y < f.m_size.y; ++y)
        for (int x = 0; x < f.m_size.x; ++x) {
            const SharedPtr<Cell> c = f.cell({x, y});
            if (!c) {
                head << x << "," << y << " hole\n";
                continue;
            }
            head << x << "," << y << " plate " << c->m_plate << " ice " << c->m_ice << " road " << c->m_road
                 << " gloom " << c->m_gloom << " clean " << c->clean << " token "
                 << (c->m_token ? c->m_token->skin_path().str() : "-") << "\n";
        }
    std::vector<std::string> items;
    for (const SharedPtr<Item>& item : f.m_items) {
        std::ostringstream s;
        s << item->skin_path().str() << " at " << item->m_position.x << "," << item->m_position.y;
        if (auto* t = dynamic_cast<Token*>(item.get()))
            s << " cell " << t->m_cell.x << "," << t->m_cell.y << " prize " << t->m_prize;
        if (auto* d = dynamic_cast<Decor*>(item.get()))
            s << " angle " << d->m_angle << " scale " << d->m_scale.x << "," << d->m_scale.y;
        items.push_back(s.str());
    }
    std::sort(items.begin(), items.end());
    for (const std::string& i : items)
        head << i << "\n";
    return head.str();
}

std::string bytes_of(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class EditorSaveTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The copy of the program folder is the first writable source: the map lands there.
        map = writable_maps() / "m9601.map";
    }

    bool press(int key) { return frame->on_button(static_cast<Key>(key), ks_press); }
    void click_cell(const Vector2<int>& cell, int button = key_mouse_left)
    {
        mouse_on_cell(cell);
        press(button);
    }
    static Menu* sub(const Menu* menu, const char* id)
    {
        return menu ? dynamic_cast<Menu*>(menu->submenu(StrCache(id))) : nullptr;
    }

    // The properties given through the dialog, as a player would: text, a rules item, ok.
    void set_properties(const char* time, int rules, const char* tokens)
    {
        const std::uintptr_t id = Mainframe::instance()->add_task(
            [=, this] {
                for (Control* c : frame->children())
                    if (auto* d = dynamic_cast<PropertyDialog*>(c); d && d->result() == Dialog::result_none()) {
                        d->m_time.set_text(time);
                        d->m_rules.select(rules);
                        d->m_tokens.set_text(tokens);
                        d->m_ok.m_click.emit();
                    }
            },
            0, 10, Mainframe::periodic);
        frame->on_command(StrCache("properties"));
        Mainframe::instance()->remove_task(id);
    }

    // A board built with every tool.
    void edit_everything()
    {
        board(4, 3);
        set_properties("90000", int(gr_trail), "6");
        ASSERT_EQ(field().m_rules, gr_trail);

        // Cells: two more columns to the right, then the left column cut away.
        press('C');
        click_cell({4, 1});
        click_cell({5, 2});
        ASSERT_EQ(field().m_size, Vector2<int>(6, 3));
        frame->m_brush_size = {1, 3};
        click_cell({0, 1}, key_mouse_right);
        frame->m_brush_size = {1, 1};
        ASSERT_EQ(field().m_size, Vector2<int>(5, 3));

        // A road along the middle row, painted in one stroke, and its start.
        press('R');
        mouse_on_cell({0, 1});
        held.insert(key_mouse_left);
        press(key_mouse_left);
        for (int x = 1; x < 4; ++x) {
            const Vector2<float> at = Field::cell_to_pixel({x, 1}) - frame->to_field({0, 0});
            ui->point({int(at.x), int(at.y)});
            frame->on_mouse_move({int(at.x), int(at.y)});
        }
        held.clear();
        press('S');
        click_cell({0, 1});

        press('2');
        click_cell({1, 0});
        press('6');
        click_cell({2, 0});
        frame->on_command(StrCache("gloom"));
        click_cell({0, 2});
        press('W');
        click_cell({1, 2});

        // Tokens from the menu, a big one and a prize.
        Menu* cargo = sub(sub(&frame->m_menu, "items"), "cargo");
        ASSERT_NE(cargo, nullptr);
        cargo->options().front().handler();
        click_cell({0, 0});
        use<TokenTool>(StrCache("boulder"), -1);
        click_cell({1, 1});
        use<TokenTool>(StrCache("prize"), 1);
        click_cell({4, 2});

        // Decorations: one turned and mirrored by the brush, one picked, flipped and turned, and its
        // copy.
        Menu* stones = sub(sub(&frame->m_menu, "decors"), "stones");
        ASSERT_NE(stones, nullptr);
        stones->options().front().handler();
        press(221);
        press(key_left);
        mouse_at({30, 40});
        press(key_mouse_left);
        mouse_at({150, 60});
        press(key_mouse_left);
        press(key_escape);
        mouse_at({150, 60});
        press(key_mouse_left);
        ASSERT_NE(frame->m_selected.lock(), nullptr);
        press(key_up);
        press(219);
        held.insert(key_control);
        press('D');
        held.clear();
        ASSERT_EQ(count_items<Decor>(), 3);
        ASSERT_EQ(count_items<BigToken>(), 1);
    }

    std::filesystem::path map;
};

TEST_F(EditorSaveTest, ABoardEditedWithEveryToolComesBackTheSame)
{
    edit_everything();
    const std::string edited = describe(field());
    // The edits are all there to be compared.
    for (const char* piece : {"rules 1 time 90000 kinds 6 size 5x3 start 0,1", "plate 2", "ice 2", "gloom 1", "clean 1",
                              "items.prize", "prize 1", "items.boulder", "road 17"})
        EXPECT_NE(edited.find(piece), std::string::npos) << piece << "\n" << edited;

    answer_messages();
    EXPECT_TRUE(press(key_f2));
    EXPECT_EQ(messages, 0);
    ASSERT_TRUE(std::filesystem::exists(map));

    // Edits after the save are dropped by the reload.
    press('W');
    click_cell({2, 2});
    EXPECT_NE(describe(field()), edited);
    EXPECT_TRUE(press(key_f7));
    EXPECT_EQ(describe(field()), edited);

    Field fresh;
    fresh.load_level(level);
    EXPECT_EQ(describe(fresh), edited);
}

TEST_F(EditorSaveTest, ASaveThatCannotWriteShowsTheMessageAndKeepsTheOldMap)
{
    board(3, 3);
    ASSERT_TRUE(press(key_f2));
    const std::string before = bytes_of(map);
    ASSERT_FALSE(before.empty());

    // The map's temporary file cannot be made: a folder stands in its place.
    std::filesystem::create_directories(map.string() + ".temp");
    answer_messages();
    press('W');
    click_cell({1, 1});
    EXPECT_TRUE(press(key_f2));
    EXPECT_EQ(messages, 1);
    frame->on_command(StrCache("save"));
    EXPECT_EQ(messages, 2);
    EXPECT_EQ(bytes_of(map), before);
    EXPECT_TRUE(errors->contains("Unable to find write buffer.")) << errors->text();
}

TEST_F(EditorSaveTest, TheSaveFailureNamesTheMap)
{
    board(2, 2);
    std::filesystem::create_directories(map.string() + ".temp");
    std::string shown;
    Mainframe::instance()->add_task(
        [&] {
            for (Control* c : frame->children())
                if (auto* m = dynamic_cast<MessageDialog*>(c); m && m->result() == Dialog::result_none()) {
                    EXPECT_EQ(m->path().str(), "dialogs.editor_save_failed");
                    m->find_var("map", shown);
                    ASSERT_FALSE(m->buttons().empty());
                    m->buttons().front()->m_click.emit();
                }
        },
        0, 10, Mainframe::periodic);
    EXPECT_FALSE(frame->save_map());
    EXPECT_NE(shown.find("maps/m9601.map"), std::string::npos) << shown;
}

TEST_F(EditorSaveTest, AMapThatCannotBeReadIsToldAndTheEditorGoesOn)
{
    board(3, 3);
    ASSERT_TRUE(press(key_f2));
    std::filesystem::resize_file(map, std::filesystem::file_size(map) / 2);
    answer_messages();
    EXPECT_TRUE(press(key_f7));
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(frame->m_field, nullptr);
    EXPECT_TRUE(errors->contains("Level 9601 cannot be played: map \"maps/m9601.map\": ")) << errors->text();
    EXPECT_TRUE(errors->contains("unexpected end of buffer.")) << errors->text();
    // Another level, or the same once its map is whole again, loads as before.
    std::filesystem::remove(map);
    frame->select_level(level);
    EXPECT_NE(frame->m_field, nullptr);
}

} // namespace
} // namespace tev::test
