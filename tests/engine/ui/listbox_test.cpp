/*
 * Exercises a list box whose items are sprites stacked from top to bottom in its fragment. Items
 * come from the skin node or from insert() and append(), and the tests read back their rectangles,
 * the content size and the scroll position. Selection has two ways in: select() and changes to the
 * items stay silent, while arrow keys, presses and choose() also emit the change signal. The
 * fixture collects what is emitted in two vectors, so a test can tell a silent change from a
 * reported one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/sprites/sprite.h"
#include "engine/ui/listbox.h"
#include "tests/engine/ui/widgettest.h"

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The items' nodes: three rows 20 high, 50, 80 and 60 wide.
constexpr const char* k_items = "item { a [class tev::Sprite] : sprite { size \"(50,20)\" }\n"
                                " b [class tev::Sprite] : sprite { size \"(80,20)\" }\n"
                                " c [class tev::Sprite] : sprite { size \"(60.4,20)\" } }\n";

// A 200 × 150 list at (100, 100); its view is {10, 5, 175, 130}, so content point (x, y) is at
// screen (110 + x, 105 + y) while nothing is scrolled.
class ListBoxTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The borders leave a view of 200 - 10 - 15 = 175 by 150 - 5 - 15 = 130. The narrow list
        // takes everything over but the stretching, and the bare one ends up without a fragment.
        attach(std::string("t_list : list_box { x 100\n y 100\n sx 200\n sy 150\n ub 5\n bb 15\n lb 10\n rb 15\n") +
               k_items + "}\nt_narrow : t_list { stretch false }\nt_bare : list_box { fragment \"\" }\n");
        list = make("t_list");
        sign_instant(list->m_selected_changed, this, [this](int i) { chosen.push_back(i); });
        sign_instant(list->m_activated, this, [this](int i) { activated.push_back(i); });
    }
    // The list is attached to the root, so it is destroyed before the base fixture takes its own
    // parts down.
    void TearDown() override
    {
        list.reset();
        WidgetTest::TearDown();
    }

    // The caller owns the list, and the root is handed only its raw pointer.
    std::unique_ptr<ListBox> make(const char* node)
    {
        auto made = std::make_unique<ListBox>(CIIndependent(SkinPath(node)));
        root().attach(made.get());
        return made;
    }
    static SharedPtr<Sprite> row(int w, int h)
    {
        SharedPtr<Sprite> s(new Sprite);
        s->set_size(Vector2<float>(float(w), float(h)));
        return s;
    }
    // Rectangles are relative to the fragment, given as x, y, width and height, and so do not
    // depend on where the list is on the screen.
    std::vector<Recti> rects() const
    {
        std::vector<Recti> out;
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->item(i)->parent_rect());
        return out;
    }
    static Vector2<int> at_content(int x, int y) { return {110 + x, 105 + y}; }
    // Looks at the bit on the item's sprite and not at selected(), so the two can be checked
    // against each other.
    bool marked(int i) const { return (list->item(i)->state() & ListBox::selected_bit) != 0; }

    std::unique_ptr<ListBox> list;
    std::vector<int> chosen;
    std::vector<int> activated;
};

TEST_F(ListBoxTest, ItemsStackDownTheFragmentStretchedToTheViewOrAtTheirOwnWidth)
{
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->container(), list->fragment().get());
    EXPECT_EQ(list->item(0)->parent_sprite(), list->container());
    EXPECT_THAT(rects(), ElementsAre(Recti(0, 0, 175, 20), Recti(0, 20, 175, 20), Recti(0, 40, 175, 20)));
    EXPECT_EQ(list->content_size(), (Vector2<int>{175, 60}));

    std::unique_ptr<ListBox> narrow = make("t_narrow");
    // The helper rects() reads the member list, so the narrow list is swapped in and the stretched
    // one lives on in the local until the test ends.
    list.swap(narrow);
    EXPECT_THAT(rects(), ElementsAre(Recti(0, 0, 50, 20), Recti(0, 20, 80, 20), Recti(0, 40, 60, 20)));
    EXPECT_EQ(list->content_size(), (Vector2<int>{80, 60})) << "the widest item, rounded";

    // Points are relative to the list, so the view's offset of (10, 5) is added. Item 1 covers x 0
    // to 79 and y 20 to 39 of the content, and the second point is its last pixel.
    EXPECT_EQ(list->item_at({10 + 5, 5 + 25}), 1);
    EXPECT_EQ(list->item_at({10 + 79, 5 + 39}), 1);
    EXPECT_EQ(list->item_at({10 + 80, 5 + 25}), -1) << "right edges are outside";
    EXPECT_EQ(list->item_at({10 + 5, 5 + 60}), -1);
    EXPECT_EQ(list->item_at({9, 5 + 5}), -1) << "left of the content";
    EXPECT_EQ(list->item(3), nullptr);
    EXPECT_EQ(list->item(-1), nullptr);
}

TEST_F(ListBoxTest, ItemsMoveAndTheFragmentFollowsAsItemsComeAndGo)
{
    // The new row is 30 high, so the two below it move from 20 to 50 and from 40 to 70.
    EXPECT_EQ(list->insert(row(100, 30), 1), 1);
    EXPECT_THAT(rects(), ElementsAre(Recti(0, 0, 175, 20), Recti(0, 20, 175, 30), Recti(0, 50, 175, 20),
                                     Recti(0, 70, 175, 20)));
    EXPECT_EQ(list->append(row(10, 100)), 4);
    // 20 + 30 + 20 + 20 + 100 = 190, more than the 130 of the view, which brings up the vertical
    // scroll bar.
    EXPECT_EQ(list->content_size(), (Vector2<int>{175, 190}));
    EXPECT_TRUE(list->vert_scroll().is_shown());
    list->remove(1);
    // There is no item 7, and the call changes nothing: the count drops from 5 to 4 because of the
    // first removal alone.
    list->remove(7);
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(rects().back(), Recti(0, 60, 175, 100));
    EXPECT_EQ(list->insert(row(10, 10), 99), 4) << "an index beyond the end appends";
    EXPECT_EQ(list->content_size(), (Vector2<int>{175, 170}));
}

TEST_F(ListBoxTest, OwnersChangesMoveTheSelectionSilently)
{
    list->select(1);
    EXPECT_TRUE(marked(1));
    // Inserting at the selected index pushes the selected item down by one, inserting behind it
    // leaves the index alone, and removing an item ahead of it pulls the index back.
    list->insert(row(10, 10), 1);
    EXPECT_EQ(list->selected(), 2) << "still the same item";
    list->insert(row(10, 10), 3);
    EXPECT_EQ(list->selected(), 2);
    list->remove(0);
    EXPECT_EQ(list->selected(), 1);
    EXPECT_TRUE(marked(1));
    // Holds on to the sprite so that its state can still be examined after the list has let it go.
    SharedPtr<Sprite> gone = list->item(1);
    list->remove(1);
    EXPECT_EQ(list->selected(), -1);
    EXPECT_EQ(gone->state() & ListBox::selected_bit, 0u);
    list->select(7);
    EXPECT_EQ(list->selected(), -1) << "an index out of range selects nothing";
    EXPECT_THAT(chosen, IsEmpty());
}

// The fragment hands its state down as it is laid out again (a new item, a draw): the selection's
// bit stays on its item all the same.
TEST_F(ListBoxTest, TheSelectionsMarkOutlivesTheFragmentsLayout)
{
    list->select(0);
    list->insert(row(10, 10), 3);
    // Clears the bit on the fragment itself and lays it out, which would wipe the mark of item 0
    // if the items simply took over the fragment's state.
    list->fragment()->set_state_bits(ListBox::selected_bit, 0);
    list->fragment()->prepare();
    EXPECT_TRUE(marked(0));
    EXPECT_FALSE(marked(1));
    EXPECT_FALSE(marked(3));
}

TEST_F(ListBoxTest, ArrowsStepThroughTheItemsAndWrapWhileTheListHasTheFocus)
{
    key(key_down);
    EXPECT_THAT(chosen, IsEmpty()) << "not focused: not listening";
    list->focus();
    struct Step {
        Key key;
        int selected;
    };
    // With nothing selected the first arrow picks item 0, even when it points up. From there up
    // wraps to the last item, 2, and down from 2 wraps back to 0.
    const Step steps[] = {{key_up, 0}, {key_up, 2}, {key_up, 1}, {key_down, 2}, {key_down, 0}, {key_down, 1}};
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(list->selected(), s.selected);
        EXPECT_TRUE(marked(s.selected));
    }
    EXPECT_THAT(chosen, ElementsAre(0, 2, 1, 2, 0, 1)) << "each step emits once";
    // Each step must also take the mark off the item it leaves, so exactly one remains.
    EXPECT_EQ(marked(0) + marked(1) + marked(2), 1);

    list->unfocus();
    key(key_down);
    EXPECT_EQ(list->selected(), 1);
    // Losing the focus has already taken the list out of the key listeners, so there is nothing
    // left to remove.
    EXPECT_EQ(ui->remove_key_listener(list.get()), 0);
}

TEST_F(ListBoxTest, PressesChooseAndADoubleClickActivatesTheSelection)
{
    // Content heights 25 and 30 both fall in item 1, which spans 20 to 40.
    click(at_content(5, 25));
    click(at_content(100, 30));
    EXPECT_THAT(chosen, ElementsAre(1)) << "a press on the selected item emits nothing";
    EXPECT_TRUE(list->is_focused());
    click(at_content(5, 100));
    EXPECT_THAT(chosen, ElementsAre(1, -1)) << "empty space clears the selection";

    press(at_content(5, 45));
    release();
    // The second press goes straight to the UI with no mouse move before it, since a move in
    // between would keep the two from pairing into a double click.
    ui->on_key(key_mouse_left, ks_press);
    ui->on_key(key_mouse_left, ks_release);
    EXPECT_THAT(activated, ElementsAre(2));
    EXPECT_THAT(chosen, ElementsAre(1, -1, 2));
}

TEST_F(ListBoxTest, EnsureVisibleScrollsTheLeastAndATallItemShowsItsBottom)
{
    for (int i = 0; i < 7; ++i)
        list->append(row(10, 20));
    // Ten rows of 20: 200 high in a view 130 high.
    struct Case {
        int start;
        int item;
        int scroll;
    };
    // Item 9 ends at 200, so the scroll becomes 200 - 130 = 70. Item 1 lies above a view that
    // starts at 70, so its top at 20 is used. Item 3, from 60 to 80, is already in view and
    // nothing moves. Item 6 ends at 140 and needs just 10.
    const Case cases[] = {{0, 9, 70}, {70, 1, 20}, {20, 3, 20}, {0, 6, 10}};
    for (const Case& c : cases) {
        list->set_scroll({0, c.start});
        list->ensure_visible(c.item);
        EXPECT_EQ(list->scroll().y, c.scroll) << c.item;
    }
    list->append(row(10, 300));
    list->set_scroll({0, 0});
    // Unlike select(), choose() scrolls the item into view and emits. The item spans 200 to 500
    // and is taller than the view, so its bottom edge decides the scroll: 500 - 130 = 370.
    list->choose(10);
    EXPECT_EQ(list->scroll().y, 200 + 300 - 130);
    EXPECT_THAT(chosen, ElementsAre(10));
}

TEST_F(ListBoxTest, AnItemWithAValueIsATemplateForCodeNotAListOfItems)
{
    // Here the item node is itself a sprite, whereas in the fixture's list it only groups the
    // nodes a, b and c. The list therefore starts out empty.
    attach("t_template : list_box { item [class tev::Sprite] : sprite { size \"(50,20)\" } }\n");
    std::unique_ptr<ListBox> made = make("t_template");
    EXPECT_EQ(made->count(), 0);
    // The owner builds a sprite from the node below the list's own path and inserts it like any
    // other item.
    SharedPtr<Sprite> item(create_sprite<Sprite>(made->path() + "item"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(made->insert(item, 0), 0);
    EXPECT_EQ(list->count(), 3) << "a list of items reads as before";
}

TEST_F(ListBoxTest, WithoutAFragmentNothingCanBeInserted)
{
    std::unique_ptr<ListBox> bare = make("t_bare");
    LogCapture errors("error");
    // With no fragment to hold the item, the call reports -1, logs an error and leaves the count
    // at 0.
    EXPECT_EQ(bare->append(row(10, 10)), -1);
    EXPECT_EQ(bare->count(), 0);
    EXPECT_TRUE(errors.contains("List box without a fragment. Item not inserted."));
    // A null sprite is refused with the same -1, even by a list that has a fragment.
    EXPECT_EQ(list->insert(SharedPtr<Sprite>(), 0), -1);
    EXPECT_EQ(list->count(), 3);
}

} // namespace
} // namespace tev::test
