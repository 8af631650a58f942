/*
 * Drives a text box through clicks, keys and characters and compares its text, caret and caption
 * with what is expected. One journal takes both the box's signals and the input that gets past it
 * to a listener underneath, so a single check pins what happened, in which order and what was
 * swallowed. The tests get their box from make(), or from edit(), which also clicks it and empties
 * the journal. The clipboard tests run the same boxes inside an SDL video session that has to
 * outlast them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "engine/base/system.h"
#include "engine/render/font.h"
#include "engine/ui/editbox.h"
#include "platform/sdl/window.h"
#include "tests/engine/ui/widgettest.h"

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Glyphs for the space, a to d, "|", é (two bytes in UTF-8) and € (three bytes), nothing else.
constexpr const char* k_font = "HGEFONT Bitmap=glyphs.png\n"
                               "Char=\" \",0,0,5,20,0,0\n"
                               "Char=a,5,0,10,20,0,0\nChar=b,15,0,10,20,0,0\nChar=c,25,0,10,20,0,0\n"
                               "Char=d,35,0,10,20,0,0\nChar=7C,45,0,4,20,0,0\nChar=E9,50,0,10,20,0,0\n"
                               "Char=20AC,60,0,10,20,0,0\n";

const std::string e_acute = "\xC3\xA9";
const std::string euro = "\xE2\x82\xAC";
constexpr Key key_end = Key(35), key_home = Key(36), key_insert = Key(45);

// A key listener under the boxes that notes what reaches it.
class Catcher : public Probe {
public:
    using Probe::Probe;
    // The state is noted as a number: one key() call gives 0 for the press, then 1 for the
    // release. A box that stops editing on the press therefore leaves only the entry ending in 1.
    bool on_button(Key key, KeyState state) override
    {
        note("key " + std::to_string(key) + " " + std::to_string(state));
        return false;
    }
    bool on_char(char32_t c) override
    {
        note("char " + std::to_string(c));
        return false;
    }
};

// 200 × 24 boxes at (100, 100); "t_short" types at most 3 characters, "t_lines" takes line
// breaks, "t_always" edits from its attachment on.
class EditBoxTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The loader and both files are in place before a box is made, because the caption names
        // t.fnt and the font names glyphs.png.
        Res::instance()->add_loader(rtti::TypeName<Font>::get(), SharedPtr<ResLoader>(new FontLoader));
        std::ofstream(dir.path() / "t.fnt", std::ios::binary) << k_font;
        stand_in_texture("glyphs.png", 128, 32);
        attach("t_edit : edit_box { x 100\n y 100\n sx 200\n sy 24\n caption { font \"t.fnt\" } }\n"
               "t_short : t_edit { max_chars 3 }\nt_lines : t_edit { multiline true }\n"
               "t_always : t_edit { permanent_focus true }\n");
        root().attach(&catcher);
        catcher.add_key_listener();
        journal.clear();
    }
    void TearDown() override
    {
        // The box hangs on the root, so it goes before the base class takes the interface down.
        // The catcher is a member and lives on, hence the explicit detach.
        box.reset();
        catcher.detach_from_parent();
        WidgetTest::TearDown();
    }

    // The box of the node, attached, its signals noted in the journal.
    EditBox& make(const char* node)
    {
        // Without this reset the new box would be built while the old one is still attached, as
        // the assignment below destroys the old one last.
        box.reset();
        box = std::make_unique<EditBox>(CIIndependent(SkinPath(node)));
        root().attach(box.get());
        // Connected after the attachment, so signals sent while attaching are not in the journal.
        sign_instant(box->m_text_changed, this, [this] { journal.push_back("text"); });
        sign_instant(box->m_caret_moved, this, [this] { journal.push_back("caret"); });
        sign_instant(box->m_entered, this, [this] { journal.push_back("entered"); });
        return *box;
    }
    // Focused by a click, with a journal that starts afterwards.
    EditBox& edit(const char* node)
    {
        make(node);
        // The point lies inside the box, which spans 100 to 300 across and 100 to 124 down.
        click({150, 110});
        journal.clear();
        return *box;
    }
    using WidgetTest::type;
    // This overload would hide the base's one for single characters, and type(U'\r') would not
    // compile without the using line above.
    void type(const std::u32string& text)
    {
        for (char32_t c : text)
            WidgetTest::type(c);
    }
    // Exactly one entry is asked for, so a box registered twice fails as well.
    bool listening() const
    {
        const std::vector<Control*>& l = ui->key_listeners();
        return std::count(l.begin(), l.end(), box.get()) == 1;
    }

    Catcher catcher{journal, "catcher"};
    std::unique_ptr<EditBox> box;
};

TEST_F(EditBoxTest, TypingKeepsWhatTheLimitAndTheFontAllow)
{
    struct Case {
        const char* node;
        std::u32string typed;
        std::string text;
        int changes;
    };
    // The number of changes is the number of characters accepted: "abcd" at a limit of 3 gives 3,
    // and of the eight typed into t_edit only é, the space and € survive.
    const Case cases[] = {
        {"t_short", U"abcd", "abc", 3},
        // No glyph, beyond the font's range, control characters, Enter in a single line.
        {"t_edit", U"\u4E2D\U0001F600\u0007\r\t\u00E9 \u20AC", e_acute + " " + euro, 3},
        {"t_lines", U"a\rb", "a\nb", 3},
    };
    for (const Case& c : cases) {
        EditBox& b = edit(c.node);
        type(c.typed);
        EXPECT_EQ(b.text(), c.text) << c.node;
        // With the next check this shows that the journal holds "text" entries alone: refused
        // characters do not fall through to the catcher either.
        EXPECT_EQ(int(journal.size()), c.changes) << c.node;
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "text"), c.changes) << "typing never moves the caret's signal";
        // Both count characters, not bytes: é, space and € give 3, though the text has 6 bytes.
        EXPECT_EQ(b.caret(), b.length());
    }
}

TEST_F(EditBoxTest, EnterEndsASingleLineAndBreaksAMultiLineEscapeEndsSilently)
{
    EditBox& single = edit("t_edit");
    type(U"a");
    journal.clear();
    key(key_enter);
    type(U'\r'); // the character the platform sends with Enter reaches the box no more
    EXPECT_THAT(journal, ElementsAre("entered", "catcher key 13 1", "catcher char 13"));
    EXPECT_FALSE(single.editing());
    EXPECT_FALSE(single.is_focused());
    EXPECT_FALSE(listening());
    EXPECT_EQ(single.text(), "a");

    // edit() destroys the previous box, so the reference "single" is dangling from here on.
    EditBox& lines = edit("t_lines");
    key(key_enter);
    type(U'\r');
    // One entry for key and character together: the line break is inserted once, and neither part
    // reaches the catcher.
    EXPECT_THAT(journal, ElementsAre("text"));
    EXPECT_EQ(lines.text(), "\n");
    EXPECT_TRUE(lines.editing());

    EditBox& quiet = edit("t_edit");
    type(U"ab");
    journal.clear();
    key(key_escape);
    EXPECT_THAT(journal, ElementsAre("catcher key 27 1")) << "the release passes the box no more";
    EXPECT_FALSE(quiet.editing());
    EXPECT_FALSE(quiet.is_focused());
    EXPECT_EQ(quiet.text(), "ab");
}

TEST_F(EditBoxTest, EveryKeyStopsAtAnEditingBox)
{
    edit("t_edit");
    // F2 does nothing to the box, yet it must not reach the listener below while editing.
    key(key_f2);
    key(key_home); // the caret is at 0 already: no signal
    EXPECT_THAT(journal, IsEmpty());
    box->stop_editing();
    key(key_f2);
    EXPECT_THAT(journal, ElementsAre("catcher key 113 0", "catcher key 113 1"));
}

TEST_F(EditBoxTest, TheCaptionShowsTheCaretOnlyWhileEditing)
{
    EditBox& b = make("t_edit");
    b.set_text("ab");
    // Setting the same text again sends no signal, which is why the journal holds one "text".
    b.set_text("ab");
    EXPECT_THAT(journal, ElementsAre("text"));
    EXPECT_EQ(b.caption().text(), "ab");
    click({150, 110});
    EXPECT_EQ(b.caption().text(), "ab|");
    key(key_home);
    EXPECT_EQ(b.caption().text(), "|ab");
    b.set_caret(9);
    EXPECT_EQ(b.caret(), 2u) << "clamped to the text";
    // The two caret entries come from Home (2 to 0) and set_caret (0 to 2); the click adds none.
    EXPECT_THAT(journal, ElementsAre("text", "caret", "caret"));
    b.unfocus();
    EXPECT_EQ(b.caption().text(), "ab");
}

TEST_F(EditBoxTest, MultiByteCharactersAreEditedAsOneCharacter)
{
    for (const auto& [c, bytes] : {std::pair{U'\u00E9', e_acute}, std::pair{U'\u20AC', euro}}) {
        EditBox& b = edit("t_edit");
        type(U"a");
        type(c);
        type(U"b");
        EXPECT_EQ(b.text(), "a" + bytes + "b");
        EXPECT_EQ(b.length(), 3u);
        journal.clear();
        key(key_left);
        EXPECT_EQ(b.caption().text(), "a" + bytes + "|b");
        key(key_left);
        EXPECT_EQ(b.caption().text(), "a|" + bytes + "b");
        key(key_delete);
        EXPECT_EQ(b.text(), "ab");
        EXPECT_EQ(b.caption().text(), "a|b");
        type(c);
        key(key_back);
        EXPECT_EQ(b.text(), "ab");
        EXPECT_EQ(b.caret(), 1u);
        key(key_right);
        key(key_right); // at the end already
        key(key_end);
        EXPECT_EQ(b.caret(), 2u);
        // In order: left, left, delete, the typed character, backspace with its caret before its
        // text, and right. The second right and End find the caret at 2 already and add nothing.
        EXPECT_THAT(journal, ElementsAre("caret", "caret", "text", "text", "caret", "text", "caret"));
    }
}

TEST_F(EditBoxTest, PermanentFocusEditsFromAttachmentUntilDetach)
{
    EditBox& b = make("t_always");
    EXPECT_TRUE(b.editing());
    EXPECT_TRUE(listening());
    click({150, 110});
    b.unfocus();
    EXPECT_TRUE(b.editing()) << "losing the focus does not end it";
    // The fixture still owns the box after the detach, so the checks below may use it.
    b.detach_from_parent();
    EXPECT_FALSE(b.editing());
    EXPECT_EQ(b.caption().text(), "");
    EXPECT_FALSE(listening());
}

// The text rectangle keeps 2 pixels off the top and bottom and the skin's inset off the sides: the
// content's edit box keeps 8, a node may say otherwise.
TEST_F(EditBoxTest, TheCaptionFillsTheTextRectangleAndIsDrawnClippedToIt)
{
    attach("t_wide : t_edit { text_inset 20 }\nt_flush : t_edit { text_inset -3 }\n");
    struct Case {
        const char* node;
        float inset;
    };
    ScissorArtist artist;
    artist.screen = {0, 0, 640, 480};
    box.reset();
    catcher.detach_from_parent();
    start_ui(&artist);
    stand_in_content_textures();
    // The negative inset counts as 0. For t_wide the caption starts at 20 and is 200 - 2 * 20 =
    // 160 wide; its height is 24 - 2 * 2 = 20.
    for (const Case& c : {Case{"t_edit", 8}, Case{"t_wide", 20}, Case{"t_flush", 0}}) {
        SCOPED_TRACE(c.node);
        // Emptied for each case, so the rectangle found below comes from this box's drawing.
        artist.bound.clear();
        EditBox& b = make(c.node);
        b.set_text("abc");
        // The caption's position is relative to the box, while the artist sees screen coordinates:
        // 8, 2 here is 108, 102 there.
        EXPECT_EQ(b.caption().position(), (Vector2<float>{c.inset, 2}));
        EXPECT_EQ(b.caption().size(), (Vector2<float>{200 - 2 * c.inset, 20}));
        ui->draw();
        EXPECT_THAT(artist.bound, testing::Contains(Rect<float>{100 + c.inset, 102, 200 - 2 * c.inset, 20}));
    }
}

// The clipboard under Xvfb, with the modifiers held through the control's key query.
class EditBoxClipboardTest : public EditBoxTest {
protected:
    void SetUp() override
    {
        // As the window tests, under the X server that scripts/test starts.
        setenv("SDL_VIDEODRIVER", "x11", 1);
        // A failed assertion leaves SetUp before the base fixture is set up, and TearDown still
        // runs; it checks the video session for that reason.
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the clipboard needs an X server";
        video = std::make_unique<sdl::VideoSession>();
        ASSERT_TRUE(video->ok()) << "the clipboard needs a display";
        EditBoxTest::SetUp();
        Control::set_key_down_query([this](int vk) { return held.count(vk) > 0; });
    }
    void TearDown() override
    {
        // The query captures this fixture and is set through a static function, so it is cleared
        // before anything else goes.
        Control::set_key_down_query({});
        if (video && video->ok())
            EditBoxTest::TearDown();
        // The session closes after the widgets are gone.
        video.reset();
    }

    void chord(std::set<int> modifiers, Key k)
    {
        // The modifiers count as held only during this one key call.
        held = std::move(modifiers);
        key(k);
        held.clear();
    }

    std::unique_ptr<sdl::VideoSession> video;
    std::set<int> held;
};

TEST_F(EditBoxClipboardTest, CtrlInsertCopiesAndShiftInsertPastesPastTheLimit)
{
    EditBox& b = edit("t_short");
    type(U"abcd");
    chord({17}, key_insert);
    EXPECT_EQ(get_clipboard_text(), "abc");
    set_clipboard_text(e_acute + euro + "xyz");
    b.set_caret(1);
    journal.clear();
    chord({16}, key_insert);
    // The paste goes in at caret 1 and ignores the limit of 3: five characters are inserted, which
    // puts the caret at 1 + 5 = 6.
    EXPECT_EQ(b.text(), "a" + e_acute + euro + "xyzbc");
    EXPECT_EQ(b.caret(), 6u);
    EXPECT_THAT(journal, ElementsAre("text"));

    set_clipboard_text("");
    chord({16}, key_insert);
    chord({}, key_insert);
    EXPECT_EQ(b.text(), "a" + e_acute + euro + "xyzbc");
    // The first entry is from the earlier paste and the second from the empty one; Insert without
    // a modifier adds none.
    EXPECT_THAT(journal, ElementsAre("text", "text")) << "an empty paste still reports";
}

} // namespace
} // namespace tev::test
