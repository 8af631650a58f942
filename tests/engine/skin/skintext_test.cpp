// The text form of skin documents: reading, writing back, and malformed input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/base/exception.h"
#include "engine/skin/skinnode.h"
#include "tests/engine/skin/skintest.h"

namespace tev {
namespace {

using test::parse_skin;
using testing::HasSubstr;

// The failure text of parsing, or "" when it parses.
std::string parse_error(const std::string& text)
{
    // Catches Exception alone, so a failure of another type leaves the function and fails the
    // test. The empty text on success cannot match an expected message.
    try {
        parse_skin(text);
    } catch (const Exception& e) {
        return e.what();
    }
    return "";
}

// Throws when the child is missing, so a wrong tree fails the test instead of leading to a bad
// iterator. The reference points into the tree: keep the root alive while using it.
const SkinNode& child(const SkinNode& node, const char* name)
{
    auto it = node.find_child(StrCache(name));
    if (it == node.children().end())
        throw std::runtime_error(std::string("no child ") + name);
    return *it->node;
}

// Gives constant text without evaluating anything. The markers keep a node without a value apart
// from one with an empty constant. Different references or function calls share one marker, so
// expect_same_tree() does not tell them apart; comparing the written text does.
std::string value_text(const SkinNode& node)
{
    if (!node.value().has_value())
        return "<none>";
    auto* c = dynamic_cast<const ConstantAtom*>(node.value().atom().get());
    return c ? c->text() : "<not a constant>";
}

// Structure equality; anonymous names match any other anonymous name.
void expect_same_tree(const SkinNode& a, const SkinNode& b, const std::string& where = "root")
{
    EXPECT_EQ(value_text(a), value_text(b)) << where;
    // The fatal check leaves the function when the counts differ, so the loop can index both lists
    // by i.
    ASSERT_EQ(a.children().size(), b.children().size()) << where;
    EXPECT_EQ(a.parents(), b.parents()) << where;
    EXPECT_EQ(a.directives(), b.directives()) << where;
    EXPECT_EQ(a.tags(), b.tags()) << where;
    for (std::size_t i = 0; i < a.children().size(); ++i) {
        const auto& ca = a.children()[i];
        const auto& cb = b.children()[i];
        if (ca.name.is_unique_address())
            EXPECT_TRUE(cb.name.is_unique_address()) << where;
        else
            EXPECT_EQ(ca.name, cb.name) << where;
        // The where text grows with each level, as in root.list.items, so a message names the node
        // that differs.
        expect_same_tree(*ca.node, *cb.node, where + "." + ca.name.str());
    }
}

const char* const worked_example = "#[uses skin/game/controls.sdt]\n"
                                   "#[define WIDTH 120]\n"
                                   "button\n"
                                   "{\n"
                                   "  x 10\n"
                                   "  y 20\n"
                                   "}\n"
                                   "ok_button : button\n"
                                   "{\n"
                                   "  x 40\n"
                                   "}\n"
                                   "list.items\n"
                                   "{\n"
                                   "  <entry> first\n"
                                   "  <entry> second\n"
                                   "}\n";

// What the writer makes of the example: CR LF line ends, an empty line after the directives,
// constants in square brackets, and list.items spelled out as two nested blocks. The blank after a
// name such as button is part of the expected text.
const char* const worked_example_written = "#[uses skin/game/controls.sdt]\r\n"
                                           "#[define WIDTH 120]\r\n"
                                           "\r\n"
                                           "button \r\n"
                                           "{\r\n"
                                           "  x [10]\r\n"
                                           "  y [20]\r\n"
                                           "}\r\n"
                                           "ok_button : button\r\n"
                                           "{\r\n"
                                           "  x [40]\r\n"
                                           "}\r\n"
                                           "list \r\n"
                                           "{\r\n"
                                           "  items \r\n"
                                           "  {\r\n"
                                           "    <entry>[first]\r\n"
                                           "    <entry>[second]\r\n"
                                           "  }\r\n"
                                           "}\r\n";

TEST(SkinText, WorkedExampleReadsToItsTree)
{
    SharedPtr<SkinNode> root = parse_skin(worked_example);
    // Directives are kept as their text without the brackets; parsing does not run them, so the
    // document named by uses is not needed here.
    EXPECT_EQ(root->directives(), (std::vector<std::string>{"uses skin/game/controls.sdt", "define WIDTH 120"}));
    ASSERT_EQ(root->children().size(), 3u);
    EXPECT_EQ(root->children()[0].name, StrCache("button"));
    EXPECT_EQ(root->children()[1].name, StrCache("ok_button"));
    EXPECT_EQ(root->children()[2].name, StrCache("list"));

    const SkinNode& button = child(*root, "button");
    EXPECT_FALSE(button.value().has_value());
    EXPECT_EQ(value_text(child(button, "x")), "10");
    EXPECT_EQ(value_text(child(button, "y")), "20");

    const SkinNode& ok = child(*root, "ok_button");
    EXPECT_EQ(ok.parents(), std::vector<SkinPath>{SkinPath("button")});
    // The parser records button as a parent path and copies nothing from it, so ok_button has the
    // single child x, and y is not among its children.
    ASSERT_EQ(ok.children().size(), 1u);
    EXPECT_EQ(value_text(child(ok, "x")), "40");

    const SkinNode& items = child(child(*root, "list"), "items");
    ASSERT_EQ(items.children().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(items.children()[i].name.is_unique_address());
        EXPECT_EQ(items.children()[i].node->tags(), std::set<StrCache>{StrCache("entry")});
    }
    // Children without a written name get unique ones of their own, so two entries with the same
    // tag do not count as duplicates.
    EXPECT_NE(items.children()[0].name, items.children()[1].name);
    EXPECT_EQ(value_text(*items.children()[0].node), "first");
    EXPECT_EQ(value_text(*items.children()[1].node), "second");
}

TEST(SkinText, WorkedExampleWritesBackExactly)
{
    SharedPtr<SkinNode> root = parse_skin(worked_example);
    EXPECT_EQ(skin_tree_text(*root), worked_example_written);
    // The written form reads back to the same tree and writes the same text again.
    SharedPtr<SkinNode> again = parse_skin(worked_example_written);
    expect_same_tree(*root, *again);
    EXPECT_EQ(skin_tree_text(*again), worked_example_written);
}

TEST(SkinText, EveryPartOfANodeSurvivesWriteAndRead)
{
    // The lines cover forms that are easy to lose: a directive inside a block, escaped symbols, a
    // lone } taken as the value of close, an empty constant in [], and a dotted name. The } on the
    // last line is the one that ends the block.
    const char* text = "#[define A 1]\n"
                       "frame <hot cold> =cat(a *.b &x.y #\"A\" =or(1 2)) : base : .rel\n"
                       "{\n"
                       "  #[uses other.sdt]\n"
                       "  inner \"quoted text\"\n"
                       "  empty {}\n"
                       "  <> 5\n"
                       "  <t> !#\n"
                       "  star ![*]\n"
                       "  close }\n"
                       "  blank []\n"
                       "  nested.deep.node [with blanks]\n"
                       "}\n";
    SharedPtr<SkinNode> root = parse_skin(text);
    const std::string written = skin_tree_text(*root);
    SharedPtr<SkinNode> back = parse_skin(written);
    expect_same_tree(*root, *back);
    EXPECT_EQ(skin_tree_text(*back), written);

    const SkinNode& frame = child(*root, "frame");
    EXPECT_EQ(frame.parents(), (std::vector<SkinPath>{SkinPath("base"), SkinPath(".rel")}));
    EXPECT_EQ(frame.tags(), (std::set<StrCache>{StrCache("hot"), StrCache("cold")}));
    EXPECT_EQ(value_text(child(frame, "close")), "}");
    EXPECT_EQ(value_text(child(frame, "star")), "*");
    EXPECT_EQ(value_text(child(frame, "blank")), "");
    EXPECT_FALSE(child(frame, "empty").value().has_value());
    // An empty tag list makes an anonymous child without tags.
    const SkinNode::Child& anon = frame.children()[2];
    EXPECT_TRUE(anon.name.is_unique_address());
    EXPECT_TRUE(anon.node->tags().empty());
    EXPECT_EQ(value_text(*anon.node), "5");
    // The escape makes a symbol a constant, and the writer escapes it again.
    EXPECT_EQ(value_text(*frame.children()[3].node), "#");
    EXPECT_THAT(written, HasSubstr("<t>![#]"));
    EXPECT_THAT(written, HasSubstr("star ![*]"));
    EXPECT_THAT(written, HasSubstr("frame <"));
    EXPECT_THAT(written, HasSubstr("=cat([a] *.b &x.y #\"A\" =or([1] [2])): base: .rel"));
}

// Directive texts and tags that their plain written forms cannot spell are written quoted, so a
// saved document reads back as it was: unpaired brackets, a zero byte, blanks in a tag.
TEST(SkinText, UnusualDirectivesAndTagsSurviveWriteAndRead)
{
    SharedPtr<SkinNode> root = parse_skin("#\"define A [x\"\n"
                                          "#\"uses a]b.sdt\"\n"
                                          "n <\"two words\" { plain> 1\n");
    // The length of 12 is given because a string built from the bare literal would stop at the
    // zero byte and leave "define Z a". The directive goes straight into the tree, so the writer
    // is what has to spell it.
    root->directives().push_back(std::string("define Z a\0b", 12));
    const std::string written = skin_tree_text(*root);
    SharedPtr<SkinNode> back = parse_skin(written);
    expect_same_tree(*root, *back);
    EXPECT_EQ(back->directives(), root->directives()) << written;
    // Between < and > the { is a tag like the other two and opens no block.
    EXPECT_EQ(child(*back, "n").tags(), (std::set<StrCache>{StrCache("two words"), StrCache("{"), StrCache("plain")}))
        << written;
    EXPECT_THAT(written, HasSubstr("plain"));
    EXPECT_THAT(written, HasSubstr("\"two words\""));
}

TEST(SkinText, ValueGrammar)
{
    SharedPtr<SkinNode> root = parse_skin("a *.d\nb &x.y\nc #\"N\"\nd =f()\ne ! :\nf : p\ng { }");
    // Gives null for a node without a value. The pointer belongs to the tree that root holds.
    auto atom = [&](const char* name) { return child(*root, name).value().atom().get(); };
    // The casts are checked with ASSERT because the lines after them dereference the same cast.
    ASSERT_NE(dynamic_cast<VariableAtom*>(atom("a")), nullptr);
    EXPECT_EQ(dynamic_cast<VariableAtom*>(atom("a"))->path(), SkinPath(".d"));
    ASSERT_NE(dynamic_cast<RefAtom*>(atom("b")), nullptr);
    EXPECT_EQ(dynamic_cast<RefAtom*>(atom("b"))->path(), SkinPath("x.y"));
    ASSERT_NE(dynamic_cast<DefAtom*>(atom("c")), nullptr);
    EXPECT_EQ(dynamic_cast<DefAtom*>(atom("c"))->name(), StrCache("N"));
    ASSERT_NE(dynamic_cast<FuncAtom*>(atom("d")), nullptr);
    EXPECT_TRUE(dynamic_cast<FuncAtom*>(atom("d"))->args().empty());
    EXPECT_EQ(value_text(child(*root, "e")), ":");
    // ":" and "{" give no value: the token is left for the parents and the block.
    EXPECT_EQ(atom("f"), nullptr);
    EXPECT_EQ(child(*root, "f").parents().size(), 1u);
    EXPECT_EQ(atom("g"), nullptr);
}

TEST(SkinText, StructureRules)
{
    EXPECT_TRUE(parse_skin("")->children().empty());
    EXPECT_TRUE(parse_skin("// nothing but a comment\n")->children().empty());

    // Line ends are not needed between the parts: x has no value because : follows its name, and
    // the parent and the block are read from the same line.
    SharedPtr<SkinNode> x = parse_skin("x : y { z 1 }");
    const SkinNode& xn = child(*x, "x");
    EXPECT_FALSE(xn.value().has_value());
    EXPECT_EQ(xn.parents(), std::vector<SkinPath>{SkinPath("y")});
    EXPECT_EQ(value_text(child(xn, "z")), "1");

    // A block still open at the end is closed by the end.
    SharedPtr<SkinNode> open = parse_skin("a { b 1");
    EXPECT_EQ(value_text(child(child(*open, "a"), "b")), "1");

    // CR LF line ends read like LF.
    SharedPtr<SkinNode> crlf = parse_skin("a 1\r\nb 2\r\n");
    EXPECT_EQ(value_text(child(*crlf, "b")), "2");
}

TEST(SkinText, MalformedTextFailsWithItsLine)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"a 1\nb 2\nc-d 3\n", "at line 3: invalid path format: c-d."},
        {"a.b 1\na.c 2\n", "at line 2: node \"a\" already present."},
        {"a 1\na 2\n", "at line 2: node \"a\" already present."},
        {"a 1\n<tag", "at line 2: unexcepted end of file reached."},
        {"a 1\n#", "at line 2: unexcepted end of file reached."},
        {"a 1 }\nb 2", "at line 1: spare data in skin document."},
        {"a =f(1 2", "at line 1: unexcepted end of file reached."},
        {"a =f 1 2)", "unexpected symbol '1', must be '('."},
        {"a\n=f(1 : b)", "at line 2: unexpected symbol ':' in the arguments of function f."},
        {"a =f(1 { b })", "unexpected symbol '{' in the arguments of function f."},
        {"a =f(=g(:))", "unexpected symbol ':' in the arguments of function g."},
        {"a : \n", "unexcepted end of file reached."},
        {"a *b-c", "invalid path format: b-c."},
        {"a [unclosed\n\n", "square bracket '[' opened on line 1 not matched."},
        // A name with an empty id would make a child no path reaches and no text can name.
        {"a 1\n.d 2\n", "at line 2: invalid node name."},
        {"a { b..c 1 }", "at line 1: invalid node name."},
    };
    for (const Case& c : cases)
        EXPECT_THAT(parse_error(c.text), HasSubstr(c.expected)) << c.text;
}

TEST(SkinText, NestingIsLimitedTo256Levels)
{
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "n {\n";
        text += "leaf 1\n";
        for (int i = 0; i < depth; ++i)
            text += "}\n";
        return text;
    };
    EXPECT_EQ(parse_error(nested(255)), "");
    EXPECT_THAT(parse_error(nested(256)), HasSubstr("at line 257: nodes nested deeper than 256 levels."));
    EXPECT_THAT(parse_error(nested(100000)), HasSubstr("nodes nested deeper than 256 levels."));

    // Dotted names count every id.
    std::string dotted = "a";
    // One id and 255 more make 256, which passes at the root. Inside x the same name reaches level
    // 257 and is refused.
    for (int i = 0; i < 255; ++i)
        dotted += ".a";
    EXPECT_EQ(parse_error(dotted + " 1"), "");
    EXPECT_THAT(parse_error("x { " + dotted + " 1 }"), HasSubstr("nodes nested deeper than 256 levels."));

    std::string calls;
    // The calls are not closed, so without the limit this text would fail with the end of file
    // message. The expected text shows that the nesting limit is met first.
    for (int i = 0; i < 300; ++i)
        calls += "=f(";
    EXPECT_THAT(parse_error("a " + calls), HasSubstr("function calls nested deeper than 256 levels."));
}

TEST(SkinText, LargeBlocksStillRefuseDuplicates)
{
    // The case table above has blocks of a few nodes; this one has 100, from n0 to n99. The clash
    // is tried with an early name and with the last one, the latter through a dotted name whose
    // first id is already taken.
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "n" + std::to_string(i) + " " + std::to_string(i) + "\n";
    EXPECT_EQ(parse_error(text), "");
    EXPECT_THAT(parse_error(text + "n7 again\n"), HasSubstr("node \"n7\" already present."));
    EXPECT_THAT(parse_error(text + "n99.x again\n"), HasSubstr("node \"n99\" already present."));
}

} // namespace
} // namespace tev
