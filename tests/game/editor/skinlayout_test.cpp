// The layout check of the shipped skin: every dialog and frame the program opens, made from the
// program folder's documents with the generated fonts and the dictionary's texts, drawn once into the
// recording device, and walked control by control. A text that needs more lines than its box
// holds or reaches past its box's sides, two sibling controls that overlap where the skin does not
// say "stacks true" on one of them, and a control that reaches outside its parent (or the window)
// are faults; the test names each with its control's skin path.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/font.h"
#include "engine/skin/dictionary.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/button.h"
#include "engine/ui/dialog.h"
#include "engine/ui/messagedialog.h"
#include "game/editor/propertydialog.h"
#include "game/screens/maindlg.h"
#include "game/screens/newprofiledlg.h"
#include "game/screens/optionsdlg.h"
#include "game/screens/selectprofiledlg.h"
#include "tests/support/editortest.h"

namespace tev::test {
namespace {

std::string rect_text(const Recti& r)
{
    return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height) + ")";
}

bool overlap(const Recti& a, const Recti& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool inside(const Recti& inner, const Recti& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Whether the control's skin marks it as laid over its siblings on purpose.
bool stacks(const Control& c)
{
    static const StrCache k_stacks("stacks");
    if (c.path().empty() || !skin_node_exists(c.path() + k_stacks, true))
        return false;
    bool on = false;
    read_skin_child(c.path(), k_stacks, on);
    return on;
}

class SkinLayoutTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The texts as the program shows them: the authored dictionary's words.
        ResHandle<Dictionary> words(FilePath("skin/main/dic__" + Res::instance()->language() + ".xml"));
        ASSERT_NE(words.get(), nullptr);
        words.get()->make_current();
        game->profiles().create("Player");
        game->profiles().select("Player");
    }

    // The control drawn once on the root (its fonts loaded, its texts laid out), then walked.
    std::vector<std::string> check(Control& top)
    {
        if (!top.is_attached())
            ui->root()->attach(&top);
        pump();
        adapter.device->clear_draws();
        EXPECT_TRUE(artist->begin_scene());
        ui->root()->render(*artist);
        artist->end_scene();
        std::vector<std::string> faults;
        walk(top, faults);
        return faults;
    }

    // Runs the calls posted meanwhile (the dialogs' deferred handlers).
    void pump()
    {
        for (int i = 0; i < 20; ++i)
            Mainframe::instance()->step();
    }

    void walk(Control& c, std::vector<std::string>& faults)
    {
        if (!c.visible())
            return;
        const std::string name = c.path().empty() ? std::string("<unnamed>") : c.path().str();
        const Recti own(c.position().x, c.position().y, c.size().x, c.size().y);
        if (Control* parent = c.parent()) {
            const Recti room(0, 0, parent->size().x, parent->size().y);
            if (c.size().x > 0 && c.size().y > 0 && !inside(own, room))
                faults.push_back(name + " " + rect_text(own) + " reaches outside its parent " + rect_text(room));
        }
        if (c.sprite())
            texts(*c.sprite(), name, faults);
        std::vector<Control*> shown;
        for (Control* child : c.children())
            if (child && child->visible() && child->size().x > 0 && child->size().y > 0)
                shown.push_back(child);
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                const Control& a = *shown[i];
                const Control& b = *shown[j];
                const Recti ra(a.position().x, a.position().y, a.size().x, a.size().y);
                const Recti rb(b.position().x, b.position().y, b.size().x, b.size().y);
                if (overlap(ra, rb) && !stacks(a) && !stacks(b))
                    faults.push_back(a.path().str() + " " + rect_text(ra) + " overlaps " + b.path().str() + " " +
                                     rect_text(rb));
            }
        for (Control* child : c.children())
            if (child)
                walk(*child, faults);
    }

    // Each shown text of the sprite tree against its own box, as the text sprite laid it out.
    static void texts(Sprite& s, const std::string& owner, std::vector<std::string>& faults)
    {
        if (!s.is_visible(false))
            return;
        if (auto* t = dynamic_cast<TextSprite*>(&s)) {
            const std::u16string& text = t->display_text();
            Font* font = t->font();
            if (font && !text.empty()) {
                t->prepare();
                const std::string what = owner + " text \"" + std::string(text.begin(), text.end()) + "\"";
                const int breaks = int(std::count(text.begin(), text.end(), u'\n'));
                const int lines = t->line_count();
                const float height = std::max(t->size().y, float(font->line_height()));
                if (t->size().x <= 0.0f) {
                    if (lines > breaks + 1)
                        faults.push_back(what + " wraps into " + std::to_string(lines) + " lines in a box of no width");
                } else {
                    if (float(lines * font->line_height()) > height + 1.0f)
                        faults.push_back(what + " needs " + std::to_string(lines) + " lines, its box " +
                                         std::to_string(int(t->size().y)) + " high holds fewer");
                    // The glyphs as laid out, in the sprite's world, against the box there.
                    const Matrix3& w = t->world_matrix();
                    const float left = w.m[6] - t->pivot().x;
                    const float right = left + t->size().x;
                    const float slack = float(font->padding_left() + font->padding_right()) + 2.0f;
                    for (u32 q = 0; q < t->quad_count(); ++q)
                        for (const Vertex& v : t->quads()[q].v)
                            if (v.x < left - slack || v.x > right + slack) {
                                faults.push_back(what + " reaches past its box " + std::to_string(int(t->size().x)) +
                                                 " wide");
                                q = t->quad_count() - 1;
                                break;
                            }
                }
            }
        }
        s.for_each_child([&](Sprite* c) { texts(*c, owner, faults); });
    }

    static std::string list(const std::vector<std::string>& faults)
    {
        std::string out;
        for (const std::string& f : faults)
            out += "\n  " + f;
        return out;
    }
};

// Every dialog of the skin, made by the class the program makes it with.
TEST_F(SkinLayoutTest, EveryDialogIsLaidOutWhole)
{
    struct Case {
        const char* node;
        std::function<std::unique_ptr<Dialog>(ControlIniter*)> make;
    };
    const auto message = [](ControlIniter* i) { return std::make_unique<MessageDialog>(i); };
    Field edited;
    const std::vector<Case> cases = {
        {"dialogs.main", [](ControlIniter* i) { return std::make_unique<MainDlg>(i); }},
        {"dialogs.options", [](ControlIniter* i) { return std::make_unique<OptionsDlg>(false, true, 0, i); }},
        {"dialogs.options2", [](ControlIniter* i) { return std::make_unique<OptionsDlg>(true, true, 0, i); }},
        {"dialogs.kind", message},
        {"dialogs.exit_confirm", message},
        {"dialogs.profile_broken", message},
        {"dialogs.profile_delete", message},
        {"dialogs.profile_present", message},
        {"dialogs.menu", message},
        {"dialogs.game_frame_menu", message},
        {"dialogs.editor_save_failed", message},
        {"dialogs.select_profile", [](ControlIniter* i) { return std::make_unique<SelectProfileDlg>(i); }},
        {"dialogs.new_profile", [](ControlIniter* i) { return std::make_unique<NewProfileDlg>(false, i); }},
        {"dialogs.properties", [&](ControlIniter* i) { return std::make_unique<PropertyDialog>(&edited, i); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        std::unique_ptr<Dialog> dialog = c.make(CIIndependent(SkinPath(c.node)));
        const std::vector<std::string> faults = check(*dialog);
        EXPECT_TRUE(faults.empty()) << c.node << list(faults);
        dialog->detach_from_parent();
    }
}

// The editor's frame, whose bar, status line and board the skin places.
TEST_F(SkinLayoutTest, TheEditorFrameIsLaidOutWhole)
{
    EXPECT_EQ(list(check(*frame)), "");
}

// The check itself finds the faults it is there for: a text wider than its box, a row of words in
// a box of no width, two siblings on one spot, and a child outside its parent.
TEST_F(SkinLayoutTest, TheCheckFindsEachKindOfFault)
{
    Skin::instance()->root().merge(*parse_skin(
        "layout_probe : dialog { exclusive false sx 300 sy 200\n"
        "  sprite [class tev::Sprite] : sprite {\n"
        "    narrow <child> [class tev::TextSprite] : text_sprite { font \"data/fonts/sans_16.fnt\"\n"
        "      text \"Supercalifragilistic\" size \"(40,20)\" valign begin halign begin brilliance 0 }\n"
        "    column <child> [class tev::TextSprite] : text_sprite { font \"data/fonts/sans_16.fnt\"\n"
        "      text \"Full screen\" valign begin halign begin brilliance 0 }\n"
        "  }\n"
        "  first : options_button { x 10 y 10 }\n"
        "  second : options_button { x 20 y 20 }\n"
        "  third : options_button { x 250 y 150 stacks true }\n"
        "}\n"));
    struct Probe : Dialog {
        explicit Probe(ControlIniter* i)
            : Dialog(i), first(CIChild(this, StrCache("first"))), second(CIChild(this, StrCache("second"))),
              third(CIChild(this, StrCache("third")))
        {
        }
        ~Probe() override { detach_from_parent(); }
        Button first, second, third;
    } probe(CIIndependent(SkinPath("layout_probe")));
    const std::string faults = list(check(probe));
    EXPECT_NE(faults.find("Supercalifragilistic\" reaches past its box"), std::string::npos) << faults;
    EXPECT_NE(faults.find("\"Full screen\" wraps into 2 lines"), std::string::npos) << faults;
    EXPECT_NE(faults.find("layout_probe.first (10,10 120x36) overlaps layout_probe.second"), std::string::npos)
        << faults;
    EXPECT_NE(faults.find("layout_probe.third (250,150 120x36) reaches outside its parent"), std::string::npos)
        << faults;
    // Marked as stacking, the third's overlap with nothing else is no fault; the second's with the
    // first is found once.
    EXPECT_EQ(faults.find("overlaps layout_probe.third"), std::string::npos) << faults;
}

} // namespace
} // namespace tev::test
