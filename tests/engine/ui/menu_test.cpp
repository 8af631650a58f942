/*
 * Exercises Menu from layout and hit testing through submenus and choices to teardown. Fixtures
 * build menus in code or from content text, attach them to the root and feed pointer positions and
 * keys to the UI, while selections are noted in a journal whose order the tests compare. Submenus
 * hang hidden on the root until a click opens them. A choice made inside one reaches the outer
 * menu through a posted task, so a test steps the mainframe between the click and the check.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/sprites/sprite.h"
#include "engine/ui/menu.h"
#include "tests/engine/render/probeartist.h"
#include "tests/engine/ui/countsprite.h"
#include "tests/engine/ui/programfile.h"
#include "tests/support/uitest.h"

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

SharedPtr<Sprite> box(float w, float h)
{
    SharedPtr<Sprite> s(new Sprite);
    s->set_size(Vector2<float>(w, h));
    return s;
}

class MenuTest : public UiTest {
protected:
    // A menu of plain options of the given sizes, laid out from code.
    static void fill(Menu& m, std::initializer_list<std::pair<const char*, Vector2<float>>> options)
    {
        // The handler is left empty, so choosing such an option only emits its id through
        // m_selected.
        for (const auto& [id, size] : options)
            m.add_option(StrCache(id), box(size.x, size.y), {});
    }

    // A vertical menu that takes its options' size.
    static SharedPtr<Menu> column()
    {
        SharedPtr<Menu> m(new Menu(nullptr));
        m->set_style(Menu::vertical);
        m->set_auto_size(true);
        return m;
    }

    // Notes each selection of the menu as "<name> <id>".
    void watch(Menu& m, const std::string& name)
    {
        sign_instant(m.m_selected, this, [this, name](StrCache id) { journal.push_back(name + " " + id.str()); });
    }

    // A completed left click at the screen point, as the window's input delivers it.
    void click(Vector2<int> p)
    {
        clock_->advance(1000); // never a double click
        press(p);
        ui->on_key(key_mouse_left, ks_release);
    }
    // Leaves the button down, so a test can check what the press alone closes before a release
    // completes the click.
    void press(Vector2<int> p)
    {
        ui->point(p);
        ui->on_key(key_mouse_left, ks_press);
    }

    // Runs what the scheduler has posted, leaving the UI's standing tasks.
    void pump()
    {
        // Two tasks stay queued for as long as the UI runs, so a count of 2 means nothing posted
        // is left, and waiting for 0 would not end.
        while (mainframe().task_count() > 2)
            mainframe().step();
    }

    bool root_holds(const Control* c)
    {
        for (const Control* child : root().children()) {
            if (child == c)
                return true;
        }
        return false;
    }
};

TEST_F(MenuTest, OptionsPackEdgeToEdgeAndAutoSizeTakesTheirBounds)
{
    struct Case {
        Menu::Style style;
        float along[3];
        Vector2<int> size;
    };
    const Case cases[] = {
        {Menu::horizontal, {0, 40, 91}, {121, 24}},
        {Menu::vertical, {0, 20, 44}, {51, 66}},
    };
    // Horizontally the widths 40.4 and 50.5 put b at 40 and c at 91, and c's 30 brings the width
    // to 121; the height is that of the tallest option, 24. Vertically the heights 20, 24 and 22
    // give the offsets 0, 20 and 44 and a total of 66, and the widest option's 50.5 becomes 51.
    for (const Case& c : cases) {
        Menu m(nullptr);
        m.set_style(c.style);
        m.set_auto_size(true);
        fill(m, {{"a", {40.4f, 20}}, {"b", {50.5f, 24}}, {"c", {30, 22}}});
        for (int i = 0; i < 3; ++i) {
            const Vector2<float> pos = m.options()[i].sprite->position();
            EXPECT_EQ(c.style == Menu::horizontal ? pos.x : pos.y, c.along[i]) << "style " << c.style << " option " << i;
            EXPECT_EQ(c.style == Menu::horizontal ? pos.y : pos.x, 0.0f);
        }
        EXPECT_EQ(m.size(), c.size) << "style " << c.style;
    }
}

TEST_F(MenuTest, PivotsShiftPositionsAndHitsStayOnTheSprites)
{
    Menu m(nullptr);
    SharedPtr<Sprite> centred = box(20, 10);
    centred->set_pivot(Vector2<float>(10.7f, 5));
    m.add_option(StrCache("a"), centred, {});
    m.add_option(StrCache("none"), nullptr, {});
    fill(m, {{"b", {30, 10}}});
    // A sprite is placed by its pivot, so the slot at 0 puts it at 10.7, cut to 10. The option
    // without a sprite keeps index 1 but takes no room, which is why b starts at 20, right after
    // the first.
    EXPECT_EQ(centred->position(), (Vector2<float>{10, 5}));
    EXPECT_EQ(m.options()[2].sprite->position(), (Vector2<float>{20, 0}));
    // The pivoted sprite covers x 0..19 (truncated parts on both sides).
    EXPECT_EQ(m.option_at({0, 0}), &m.options()[0]);
    EXPECT_EQ(m.option_at({19, 9}), &m.options()[0]);
    EXPECT_EQ(m.option_at({20, 0}), &m.options()[2]);
    EXPECT_EQ(m.option_at({50, 0}), nullptr);
    EXPECT_EQ(m.option_at({0, 10}), nullptr);
}

TEST_F(MenuTest, OptionSpritesDrawUnderTheirHoverBit)
{
    Menu bar(nullptr);
    bar.set_auto_size(true);
    SharedPtr<CountSprite> lit(new CountSprite);
    lit->set_size(Vector2<float>(40, 20));
    // Drawn only while hovered.
    lit->set_state_condition(Control::vf_pointed, Control::vf_pointed);
    bar.add_option(StrCache("lit"), lit, {});
    SharedPtr<CountSprite> plain(new CountSprite);
    plain->set_size(Vector2<float>(40, 20));
    bar.add_option(StrCache("plain"), plain, {});
    root().attach(&bar);
    ProbeArtist artist;

    // "lit" spans x 0..39 and "plain" x 40..79. The first frame has the mouse on "plain", so "lit"
    // is skipped; the second has it on "lit", so both draw.
    ui->point({50, 10});
    bar.update_hover();
    bar.draw(artist);
    ui->point({10, 10});
    bar.update_hover();
    bar.draw(artist);
    EXPECT_EQ(lit->draws, 1);
    EXPECT_EQ(plain->draws, 2);
    // A control destroyed while still attached logs an error, so the menu on the stack is detached
    // before it goes.
    bar.detach_from_parent();
}

TEST_F(MenuTest, PlainOptionsEmitTheirIdAfterTheirHandler)
{
    Menu bar(nullptr);
    bar.set_auto_size(true);
    bar.add_option(StrCache("new"), box(40, 20), [this] { journal.push_back("handler"); });
    fill(bar, {{"quit", {40, 20}}});
    root().attach(&bar);
    watch(bar, "bar");
    journal.clear();

    click({10, 10});
    click({50, 10});
    EXPECT_THAT(journal, ElementsAre("handler", "bar new", "bar quit"));
    // A plain option and an unknown id both give null, so the result does not tell them apart.
    EXPECT_EQ(bar.submenu(StrCache("new")), nullptr);
    EXPECT_EQ(bar.submenu(StrCache("unknown")), nullptr);
}

// A bar with "file" opening a column, whose "recent" opens another with the plain "doc".
class ChainTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // "edit" goes in first and is 50 wide, so "file" covers x 50..89 on the bar; the screen
        // points in the tests below count on this order and these sizes.
        bar.set_auto_size(true);
        fill(bar, {{"edit", {50, 20}}});
        bar.add_submenu(StrCache("file"), box(40, 20), files);
        fill(*files, {{"open", {80, 20}}});
        files->add_submenu(StrCache("recent"), box(80, 20), recent);
        fill(*recent, {{"doc", {60, 20}}});
        root().attach(&bar);
        watch(bar, "bar");
        watch(*files, "files");
        watch(*recent, "recent");
        journal.clear();
    }
    // Also runs after the test that stops the UI, when the bar has no parent any more, so
    // detaching has to accept a menu that is already loose.
    void TearDown() override
    {
        bar.detach_from_parent();
        MenuTest::TearDown();
    }

    // Opens both columns: "file" drops below the bar, "recent" opens right of "file"'s column.
    void open_chain()
    {
        // x 60 lies in "file" (50..89), and y 30 of the column lies in "recent" (20..39). A failed
        // ASSERT leaves only this helper, not the test that called it.
        click({60, 10});
        ASSERT_TRUE(files->is_shown());
        click(files->position() + Vector2<int>{10, 30});
        ASSERT_TRUE(recent->is_shown());
    }

    Menu bar{nullptr};
    SharedPtr<Menu> files = column();
    SharedPtr<Menu> recent = column();
};

TEST_F(ChainTest, SubmenusHangHiddenOnTheRootWhileTheMenuIsAttached)
{
    EXPECT_TRUE(root_holds(files.get()));
    // "recent" belongs to "files" but hangs on the root beside it, not inside it; attaching or
    // detaching the bar reaches it through the chain.
    EXPECT_TRUE(root_holds(recent.get()));
    EXPECT_FALSE(files->is_shown());
    EXPECT_FALSE(recent->is_shown());
    EXPECT_EQ(bar.submenu(StrCache("file")), files.get());

    bar.detach_from_parent();
    EXPECT_FALSE(root_holds(files.get()));
    EXPECT_FALSE(root_holds(recent.get()));
    EXPECT_EQ(ui->m_key.connection_count(), 0u) << "the menus listen to keys only while attached";
}

TEST_F(ChainTest, SubmenusOpenBelowAHorizontalOptionAndRightOfAVerticalOne)
{
    open_chain();
    // "file" spans x 50..89, y 0..19 on the bar: the column overlaps its last row.
    EXPECT_EQ(files->position(), (Vector2<int>{50, 19}));
    // "recent" spans y 20..39 and x 0..79 in the column: the next overlaps its last column.
    EXPECT_EQ(recent->position(), (Vector2<int>{50 + 79, 19 + 20}));
}

TEST_F(ChainTest, AChoiceTwoLevelsDownTravelsUpOneTaskPerLevel)
{
    open_chain();
    // The innermost menu emits at once. Each step then lets the next menu outward emit the same id
    // and hide the column the choice came from: first "files" hides "recent", then the bar hides
    // "files".
    click(recent->position() + Vector2<int>{5, 5});
    EXPECT_THAT(journal, ElementsAre("recent doc"));
    mainframe().step();
    EXPECT_THAT(journal, ElementsAre("recent doc", "files doc"));
    EXPECT_FALSE(recent->is_shown());
    EXPECT_TRUE(files->is_shown());
    mainframe().step();
    EXPECT_THAT(journal, ElementsAre("recent doc", "files doc", "bar doc"));
    EXPECT_FALSE(files->is_shown());
    // A menu listens to a submenu only while that is open, so closing drops its connection.
    EXPECT_EQ(files->m_selected.connection_count(), 1u) << "only the test's own connection is left";
    EXPECT_EQ(recent->m_selected.connection_count(), 1u);
}

TEST_F(ChainTest, PressesOutsideTheOpenSubmenusCloseThemAll)
{
    // Each open menu of the chain judges the press for its own submenus: a press on another
    // option of the outer column closes the inner one.
    struct Case {
        const char* where;
        // A function, because the columns' positions are read after open_chain has placed them.
        std::function<Vector2<int>()> point;
        bool outer_open;
        bool inner_open;
    };
    const Case cases[] = {
        {"inside the inner column", [this] { return recent->position() + Vector2<int>{5, 5}; }, true, true},
        {"on the outer column's option of the inner", [this] { return files->position() + Vector2<int>{5, 25}; },
         true, true},
        {"on another option of the outer column", [this] { return files->position() + Vector2<int>{5, 5}; }, true,
         false},
        {"on the bar's option that opened them", [] { return Vector2<int>{60, 10}; }, true, false},
        {"on another bar option", [] { return Vector2<int>{10, 10}; }, false, false},
        {"in empty space", [] { return Vector2<int>{400, 300}; }, false, false},
    };
    for (const Case& c : cases) {
        open_chain();
        // The press on the bar's option shows how the menus judge apart: for the bar it is on the
        // option that opened "files", which stays, while for "files" it is neither in "recent" nor
        // on its option, so "recent" closes.
        press(c.point());
        EXPECT_EQ(files->is_shown(), c.outer_open) << c.where;
        EXPECT_EQ(recent->is_shown(), c.inner_open) << c.where;
        // The checks come before the release, since a completed click could choose an option or
        // open a submenu. Hiding the columns and running the posted choices then keeps one case
        // from reaching into the next.
        ui->on_key(key_mouse_left, ks_release);
        bar.hide_submenus();
        pump();
    }
}

TEST_F(ChainTest, ReclickingAnOpenSubmenusOptionKeepsOneConnection)
{
    click({60, 10});
    click({60, 10});
    click({60, 10});
    EXPECT_TRUE(files->is_shown());
    // Were a connection added at each of the three clicks, a single choice in the column would
    // reach the bar several times.
    EXPECT_EQ(files->m_selected.connection_count(), 2u) << "the bar's and the test's";
}

TEST_F(ChainTest, StoppingTheUiWithTheChainOpenDetachesEverythingCleanly)
{
    open_chain();
    LogCapture errors("error");
    mainframe().unregister_service(ui);
    EXPECT_EQ(errors.text(), "");
    EXPECT_FALSE(bar.is_attached());
    EXPECT_EQ(files->parent(), nullptr);
    EXPECT_EQ(recent->parent(), nullptr);
    EXPECT_EQ(files->m_selected.connection_count(), 1u);
    ui = nullptr;
}

TEST_F(ChainTest, ClearHidesAndDetachesTheSubmenus)
{
    open_chain();
    // Clearing undoes what opening did: "files" is hidden, closing its own submenu with it, leaves
    // the root and loses the bar's connection.
    bar.clear();
    EXPECT_TRUE(bar.options().empty());
    EXPECT_FALSE(root_holds(files.get()));
    EXPECT_FALSE(files->is_shown());
    EXPECT_FALSE(recent->is_shown());
    EXPECT_EQ(files->m_selected.connection_count(), 1u);
}

TEST_F(MenuTest, AMenuAwayFromTheOriginFindsItsOptionsAndSubmenus)
{
    Probe panel(journal, "panel");
    panel.place(300, 200, 300, 200);
    root().attach(&panel);
    Menu bar(nullptr);
    bar.set_auto_size(true);
    // The bar's corner is at 300 + 20, 200 + 10 on the screen, so its option covers x 320..359 and
    // y 210..229.
    bar.set_position({20, 10});
    SharedPtr<Menu> sub = column();
    fill(*sub, {{"a", {50, 20}}});
    bar.add_submenu(StrCache("file"), box(40, 20), sub);
    panel.attach(&bar);

    // The option under the mouse shows hover bit 2.
    ui->point({325, 215});
    bar.on_mouse_move({5, 5});
    EXPECT_EQ(bar.options()[0].sprite->state() & Control::vf_pointed, Control::vf_pointed);
    bar.on_mouse_leave();
    EXPECT_EQ(bar.options()[0].sprite->state() & Control::vf_pointed, 0u);

    click({325, 215});
    ASSERT_TRUE(sub->is_shown());
    // The column starts on the option's last row, 210 + 20 - 1 = 229, in the coordinates of the
    // root it hangs on and not the panel's.
    EXPECT_EQ(sub->position(), (Vector2<int>{320, 229}));
    press({330, 235}); // inside the submenu
    EXPECT_TRUE(sub->is_shown());
    press({325, 215}); // on its own option
    EXPECT_TRUE(sub->is_shown());
    press({310, 205}); // on the panel beside the bar
    EXPECT_FALSE(sub->is_shown());
    bar.detach_from_parent();
}

TEST_F(MenuTest, SkinOptionsWithSubmenusReadFromTheContentBase)
{
    attach(program_file("data/skin/art/sprites.sdt") + program_file("data/skin/ui/controls.sdt"));
    attach("bar : menu {\n auto_size true\n option {\n"
           "  file { sprite [class tev::Sprite] : sprite { size \"(40,20)\" }\n"
           "   submenu [menu] : menu { style vertical\n option { open { sprite [class tev::Sprite] : sprite { size "
           "\"(60,20)\" }\n submenu \"\" } } } }\n"
           "  gap { sprite \"\"\n submenu \"\" }\n"
           "  quit { sprite [class tev::Sprite] : sprite { size \"(30,20)\" }\n submenu \"\" } } }\n");
    Menu bar(CIIndependent(SkinPath("bar")));
    ASSERT_EQ(bar.options().size(), 3u);
    EXPECT_EQ(bar.options()[0].id, StrCache("file"));
    // "gap" counts as an option but takes no room, so "quit" starts at 40, right after "file", and
    // the width is 40 + 30 = 70.
    EXPECT_EQ(bar.options()[1].sprite, nullptr);
    auto* sub = dynamic_cast<Menu*>(bar.submenu(StrCache("file")));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->style(), Menu::vertical);
    EXPECT_EQ(sub->path().str(), "bar.option.file.submenu");
    ASSERT_EQ(sub->options().size(), 1u);
    EXPECT_EQ(sub->parent(), nullptr) << "a skin submenu is not attached";

    root().attach(&bar);
    EXPECT_EQ(bar.size(), (Vector2<int>{70, 20}));
    EXPECT_EQ(bar.options()[2].sprite->position(), (Vector2<float>{40, 0}));
    EXPECT_TRUE(root_holds(sub));
    bar.detach_from_parent();

    // Both nodes have to exist even when they are empty: "x" has a sprite node but no submenu
    // node, so reading the menu throws with the path of the missing one.
    attach("broken : menu { option { x { sprite \"\" } } }\n");
    EXPECT_THAT(thrown_text([] { Menu m(CIIndependent(SkinPath("broken"))); }),
                testing::HasSubstr("node not found [broken.option.x.submenu]"));
}

// A child of "option" with a value of its own is the look of options that code adds, not an option.
TEST_F(MenuTest, ASpriteWithAValueUnderOptionIsTheLookOfOptionsMadeInCode)
{
    attach(program_file("data/skin/art/sprites.sdt") + program_file("data/skin/ui/controls.sdt"));
    attach("popup : menu { option { sprite [class tev::Sprite] : sprite { size \"(90,20)\" }\n"
           " only { sprite [class tev::Sprite] : sprite { size \"(40,20)\" }\n submenu \"\" } } }\n");
    Menu popup(CIIndependent(SkinPath("popup")));
    ASSERT_EQ(popup.options().size(), 1u);
    EXPECT_EQ(popup.options()[0].id, StrCache("only"));
    SharedPtr<Sprite> look(create_sprite<Sprite>(SkinPath("popup.option.sprite")));
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->size(), (Vector2<float>{90, 20}));
}

// Destroyed while attached, with a selection posted to it: later input reaches nothing of it.
TEST_F(MenuTest, AMenuDestroyedWhileAttachedLeavesNothingBehind)
{
    LogCapture errors("error");
    auto doomed = std::make_unique<Menu>(nullptr);
    doomed->set_auto_size(true);
    SharedPtr<Menu> sub = column();
    fill(*sub, {{"a", {50, 20}}});
    doomed->add_submenu(StrCache("x"), box(40, 20), sub);
    doomed->set_position({300, 300});
    root().attach(doomed.get());
    click({305, 305});
    ASSERT_TRUE(sub->is_shown());
    click(sub->position() + Vector2<int>{5, 5}); // posts the choice to the doomed menu

    doomed.reset();
    EXPECT_TRUE(errors.contains("Control destroyed before detach."));
    EXPECT_FALSE(root_holds(sub.get()));
    EXPECT_EQ(ui->m_key.connection_count(), 0u) << "neither the menu nor its detached submenu listens";
    EXPECT_EQ(sub->m_selected.connection_count(), 0u);
    // The choice was posted before the menu went, and running the queue must not reach it. The
    // press, release, key and move that follow would find a listener or hover pointer left behind.
    pump();
    press({305, 305});
    ui->on_key(key_mouse_left, ks_release);
    ui->on_key(Key(13), ks_press);
    ui->on_mouse_move({310, 310});
    pump();
    EXPECT_THAT(journal, IsEmpty());
}

} // namespace
} // namespace tev::test
