#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/font.h"
#include "engine/res/res.h"
#include "engine/res/filesource.h"
#include "engine/ui/editbox.h"
#include "engine/ui/listbox.h"
#include "tests/engine/ui/widgettest.h"

namespace tev::test {
namespace {

using WidgetContentTest = WidgetTest;

// The toolkit's base nodes give working widgets: every key is there, the scroll bars hide while
// the content fits, and the edit box types in the generated font.
TEST_F(WidgetContentTest, TheBaseNodesMakeWorkingWidgets)
{
    Slider vertical{CIIndependent(SkinPath("vertical_slider"))};
    EXPECT_EQ(vertical.direction(), Slider::vertical);
    EXPECT_EQ(vertical.pin().size(), (Vector2<int>{16, 16}));

    ListBox list{CIIndependent(SkinPath("list_box"))};
    root().attach(&list);
    EXPECT_TRUE(list.stretch());
    ASSERT_NE(list.container(), nullptr);
    EXPECT_FALSE(list.hor_scroll().is_shown());
    EXPECT_FALSE(list.vert_scroll().is_shown());
    EXPECT_EQ(list.vert_scroll().direction(), Slider::vertical);
    // Each bar keeps clear of the other's corner, inside the box.
    EXPECT_EQ(list.vert_scroll().position().x + list.vert_scroll().size().x, list.size().x);
    EXPECT_EQ(list.hor_scroll().position().y + list.hor_scroll().size().y, list.size().y);
    EXPECT_EQ(list.view_rect().width + 16, list.size().x);
    EXPECT_EQ(list.hor_scroll().pin().size(), (Vector2<int>{12, 12}));
    EXPECT_EQ(list.vert_scroll().pin().size(), (Vector2<int>{12, 12}));

    // The generated font, from the program folder the build filled.
    Res::instance()->add_loader(rtti::TypeName<Font>::get(), SharedPtr<ResLoader>(new FontLoader));
    Res::instance()->add_source(200, SharedPtr<ResSource>(new FileResSource(FilePath(TEV_PROGRAM_DIR "/"), true)));
    stand_in_texture("data/fonts/sans_16.png", 256, 512);
    EditBox edit{CIIndependent(SkinPath("edit_box"))};
    root().attach(&edit);
    edit.focus();
    for (char32_t c : U"B\u00E9\u20AC\u0416")
        if (c)
            ui->on_char(c);
    EXPECT_EQ(edit.text(), "B\xC3\xA9\xE2\x82\xAC\xD0\x96");
    EXPECT_EQ(edit.caption().text(), edit.text() + "|");

    list.detach_from_parent();
    edit.detach_from_parent();
}

// Every key a widget reads is required; a node without one fails with the skin's error.
TEST_F(WidgetContentTest, AMissingKeyFailsTheRead)
{
    attach("no_rb : control { ub 0\n bb 0\n lb 0 }\n"
           "no_stretch : clip_box {}\n"
           "no_caption : control { max_chars 0\n multiline false\n permanent_focus false }\n");
    struct Case {
        std::function<std::string()> make;
        const char* error;
    };
    const Case cases[] = {
        {[] { return making_error<ClipBox>(SkinPath("no_rb")); }, "node not found [no_rb.rb]"},
        {[] { return making_error<ListBox>(SkinPath("no_stretch")); }, "node not found [no_stretch.stretch]"},
        {[] { return making_error<EditBox>(SkinPath("no_caption")); }, "node not found [no_caption.caption."},
    };
    for (const Case& c : cases)
        EXPECT_THAT(c.make(), testing::HasSubstr(c.error));
}

} // namespace
} // namespace tev::test
