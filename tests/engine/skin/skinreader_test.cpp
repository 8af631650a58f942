// Typed skin reads, the loading pattern with inheritance, the node test, the child iterator,
// AdvSkinIO's binary round trip and creation by type name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/abstractclass.h"
#include "engine/base/buffer.h"
#include "engine/base/enumdesc.h"
#include "engine/base/exception.h"
#include "engine/base/geometry.h"
#include "engine/base/registerall.h"
#include "engine/base/stream.h"
#include "engine/base/valuearray.h"
#include "engine/res/filesource.h"
#include "engine/res/res.h"
#include "engine/res/reshandle.h"
#include "engine/res/resloader.h"
#include "engine/skin/createfromskin.h"
#include "engine/skin/skinreader.h"
#include "tests/engine/skin/skintest.h"
#include "tests/support/tempdir.h"

namespace tev::test {

// The values have a gap, so a reader that returned the position in the name table, 1 for "angry",
// would be caught.
enum class Mood { calm = 0, angry = 3 };

// Reads itself from text as two tokens joined by a dash.
class Pair : public TextIO {
public:
    void write(TStream& s) const override { s << first.c_str() << " " << second.c_str(); }
    // Takes two tokens and leaves whatever follows them, so "left right ignored" fills both
    // members without an error.
    void read(TStream& s) override
    {
        first = s.read_token();
        second = s.read_token();
    }
    std::string first, second;
};

class SkinNote : public Resource {};

// Makes a Note of any file.
class SkinNoteLoader : public SimpleResLoader {
public:
    // The file's content is never looked at; the counter is what lets a test tell a real load from
    // a handle that kept its record.
    SharedPtr<Resource> load_from_file(const ResKey&, const SharedPtr<ResFile>&) override
    {
        ++loads;
        return SharedPtr<Resource>(new SkinNote);
    }
    int loads = 0;
};

// Configurable objects: a base with one key and a class below it with its own keys.
class Gadget : public SharedObject, public SkinIO {
public:
    // The counter and the order entry come after the read, so a missing size leaves both
    // untouched.
    void load(const SkinPath& path) override
    {
        SkinIO::load(path);
        SkinPath p(path);
        static const StrCache k_size("size");
        read_skin_child(p, k_size, size);
        order.push_back("size");
        ++loads;
    }
    Vector2<float> size{0, 0};
    std::vector<std::string> order;
    int loads = 0;
};

class Widget : public Gadget {
public:
    // The base class loads first, which is why "size" comes before "caption" in the recorded
    // order. A class added below this one has to call its parent's load in the same way.
    void load(const SkinPath& path) override
    {
        Gadget::load(path);
        SkinPath p(path);
        static const StrCache k_caption("caption");
        read_skin_child(p, k_caption, caption);
        order.push_back("caption");
        static const StrCache k_weight("weight");
        // An optional key is tested before it is read, since reading a missing node throws.
        // Without the key, weight keeps its initial -1.
        if (skin_node_exists(p + k_weight, true)) {
            read_skin_child(p, k_weight, weight);
            order.push_back("weight");
        }
        // One path object serves several child reads, so each read must leave it with the ids it
        // had before.
        EXPECT_EQ(p, path);
    }
    std::string caption;
    int weight = -1;
};

class Flaky : public Gadget {
public:
    Flaky() { ++alive; }
    // The copy constructor has to count too, because the destructor counts down for copies as
    // well.
    Flaky(const Flaky& o) : Gadget(o) { ++alive; }
    ~Flaky() override { --alive; }
    // Fails halfway on purpose: the base part succeeds, then the read of "required" throws when
    // the document lacks that key. The object is fully constructed by then, so whoever created it
    // has to destroy it.
    void load(const SkinPath& path) override
    {
        Gadget::load(path);
        static const StrCache k_required("required");
        int value;
        read_skin_child(path, k_required, value);
    }
    static inline int alive = 0;
};

class Abstract : public SharedObject, public SkinIO {
public:
    // The pure virtual method makes instances impossible, so creation by this type's name has to
    // be refused.
    virtual void f() = 0;
};

// Keeps its path and counts its loads.
class Keeper : public AdvSkinIO {
public:
    // The size is read here and not stored by this class when it is written, so after a binary
    // read it can only come from loading again. The counter shows that this happened once.
    void load(const SkinPath& path) override
    {
        AdvSkinIO::load(path);
        read_skin_value(path + "size", size);
        ++loads;
    }
    Vector2<float> size{0, 0};
    int loads = 0;
};

// Stands in for a sprite: made from the node's value text, none for an empty one.
class FakeSprite : public SharedObject {
public:
    std::string text;
};

} // namespace tev::test

template <>
struct tev::SkinValueMaker<tev::test::FakeSprite> {
    // Reads the text before allocating, so a missing node throws with nothing to free. The new
    // object is handed out as a raw pointer and the caller takes ownership; a null result leaves
    // the handle empty.
    static test::FakeSprite* make(const SkinPath& path)
    {
        std::string text;
        read_skin_text(path, text);
        if (text.empty())
            return nullptr;
        auto* sprite = new test::FakeSprite;
        sprite->text = text;
        return sprite;
    }
};

// These strings are the names that the registry and the documents use, as in [class
// tev::test::Widget]. Changing one without the documents below breaks creation by name.
TEV_TYPE_NAME(tev::test::Mood, "enum tev::test::Mood");
TEV_TYPE_NAME(tev::test::SkinNote, "class tev::test::SkinNote");
TEV_TYPE_NAME(tev::test::Gadget, "class tev::test::Gadget");
TEV_TYPE_NAME(tev::test::Widget, "class tev::test::Widget");
TEV_TYPE_NAME(tev::test::Flaky, "class tev::test::Flaky");
TEV_TYPE_NAME(tev::test::Abstract, "class tev::test::Abstract");

namespace tev {
namespace {

using testing::HasSubstr;

// Runs the callable and returns the message of what it threw, or an empty string when it threw
// nothing. A test that expects a certain text therefore also fails when the read unexpectedly
// succeeds.
template <class F>
std::string read_failure_of(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

class SkinReaderTest : public test::SkinTest {
protected:
    // This runs before each test, so the same types may be registered several times in one
    // process. Gadget is registered before the two classes that name it as their base.
    void SetUp() override
    {
        test::SkinTest::SetUp();
        rtti::register_enum<test::Mood>({{"calm", 0}, {"angry", 3}});
        rtti::register_class<test::Gadget>();
        rtti::register_class<test::Widget, test::Gadget>();
        rtti::register_class<test::Flaky, test::Gadget>();
        rtti::register_abstract_class<test::Abstract>();
    }

    // The starting value lets a test show that a read overwrites its target: starting a bool at
    // true proves that a false result came from the document.
    template <class T>
    T read(const char* path, T value = T())
    {
        read_skin_value(SkinPath(path), value);
        return value;
    }
};

TEST_F(SkinReaderTest, TypedReads)
{
    attach("v {\n"
           "  f \"1.5 and more\"\n  fneg -2.25\n"
           "  i 42\n  ihex 0ffh\n  ibin 101b\n  ioct 17o\n  ineg -7\n"
           "  btrue true\n  bone 1\n  byes yes\n  bfalse false\n"
           "  color \"(1, 0.5, 0.25, 0.75)\"\n  color_opaque \"(0, 1, 0)\"\n  color3 \"(0.5, 0.25, 1)\"\n"
           "  v2f \"(1.5, -2)\"\n  v2i \"(3, 4)\"\n"
           "  name \"a name  with blanks\"\n  empty \"\"\n  text \"  kept as it is \"\n"
           "  mood angry\n  arr \"( 1 2 3 )\"\n  pair \"left right ignored\"\n"
           "  def #TEN\n  cat =cat(ab cd)\n"
           "}\n");
    // The name is defined after the document is attached, so #TEN has to be looked up when v.def
    // is read, not when the text is parsed.
    skin->define(StrCache("TEN"), "10");

    // Only the first token counts for a number, so the words after 1.5 are ignored.
    EXPECT_EQ(read<float>("v.f"), 1.5f);
    EXPECT_EQ(read<float>("v.fneg"), -2.25f);
    EXPECT_EQ(read<int>("v.i"), 42);
    // The last letter selects the base: 0ffh is 15*16+15 = 255, 101b is 4+1 = 5, and 17o is 8+7 =
    // 15.
    EXPECT_EQ(read<int>("v.ihex"), 255);
    EXPECT_EQ(read<int>("v.ibin"), 5);
    EXPECT_EQ(read<int>("v.ioct"), 15);
    EXPECT_EQ(read<int>("v.ineg"), -7);
    EXPECT_EQ(read<int>("v.def"), 10);
    EXPECT_TRUE(read<bool>("v.btrue"));
    EXPECT_TRUE(read<bool>("v.bone"));
    // A word that is not a known truth value is no error: "yes" gives false and replaces the
    // starting true.
    EXPECT_FALSE(read<bool>("v.byes", true));
    EXPECT_FALSE(read<bool>("v.bfalse", true));
    EXPECT_EQ(read<Color>("v.color"), (Color{1, 0.5f, 0.25f, 0.75f}));
    // Three components are enough for a colour; alpha then becomes 1.
    EXPECT_EQ(read<Color>("v.color_opaque"), (Color{0, 1, 0, 1}));
    EXPECT_EQ(read<Color3>("v.color3"), (Color3{0.5f, 0.25f, 1}));
    EXPECT_EQ(read<Vector2<float>>("v.v2f"), (Vector2<float>{1.5f, -2}));
    EXPECT_EQ(read<Vector2<int>>("v.v2i"), (Vector2<int>{3, 4}));
    // Names and strings take the whole text instead of one token, so double, leading and trailing
    // blanks survive.
    EXPECT_EQ(read<StrCache>("v.name"), StrCache("a name  with blanks"));
    EXPECT_TRUE(read<StrCache>("v.empty", StrCache("x")).empty());
    EXPECT_EQ(read<std::string>("v.text"), "  kept as it is ");
    EXPECT_EQ(read<std::string>("v.cat"), "abcd");
    EXPECT_EQ(read<test::Mood>("v.mood"), test::Mood::angry);

    int arr[3] = {0, 0, 0};
    read_skin_value(SkinPath("v.arr"), arr);
    EXPECT_EQ(std::vector<int>(arr, arr + 3), (std::vector<int>{1, 2, 3}));

    test::Pair pair = read<test::Pair>("v.pair");
    EXPECT_EQ(pair.first, "left");
    EXPECT_EQ(pair.second, "right");
}

// A constant read again as the same type answers as at first, through any node that inherits it;
// another type, a computed value and a text that does not parse are read afresh each time.
TEST_F(SkinReaderTest, RepeatedTypedReadsAgree)
{
    // Both heirs reach the same nodes of base, so anything remembered there by a read through a is
    // met again by a read through b. The entry var differs: *.own depends on the reading path and
    // must give 3 under a but 4 under b.
    attach("base { n 7\n pos \"(1.5, 2)\"\n col \"(1, 0.5, 0)\"\n bad \"(1 2)\"\n var *.own\n def #TEN }\n"
           "a : base { own 3 }\nb : base { own 4 }\n");
    skin->define(StrCache("TEN"), "10");
    // The first round reads each value fresh; the second repeats the reads, when results may
    // already be remembered.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(read<int>("a.n"), 7);
        EXPECT_EQ(read<int>("b.n"), 7);
        // The same node was just read as an int, so a remembered int must not be returned as a
        // float. The bool read below does the same with a third type, and 7 is not true.
        EXPECT_EQ(read<float>("a.n"), 7.0f);
        EXPECT_EQ(read<bool>("b.n", true), false);
        EXPECT_EQ(read<Vector2<float>>("a.pos"), (Vector2<float>{1.5f, 2}));
        EXPECT_EQ(read<Vector2<float>>("b.pos"), (Vector2<float>{1.5f, 2}));
        // A colour without alpha is opaque, whatever the target held.
        EXPECT_EQ(read<Color>("a.col", Color{0, 0, 0, 0.25f}), (Color{1, 0.5f, 0, 1}));
        EXPECT_EQ(read<Color>("b.col", Color{0, 0, 0, 0.5f}), (Color{1, 0.5f, 0, 1}));
        EXPECT_EQ(read<int>("a.var"), 3);
        EXPECT_EQ(read<int>("b.var"), 4);
        EXPECT_EQ(read<int>("a.def"), 10);
        // The failure must repeat with the same message in the second round, so a failed parse may
        // not leave a result behind.
        EXPECT_THAT(read_failure_of([&] { read<Vector2<float>>("a.bad"); }), HasSubstr("Text stream [(1 2)]"));
    }
}

TEST_F(SkinReaderTest, ListReadsUpToItsClosingBrace)
{
    register_foundation_types();
    // The text gives the element type first, then the elements in braces. Reading ends at the
    // closing brace, so "ignored" is not taken for a fourth element.
    attach("v { list \"float { 1.5 -2 3 } ignored\"\n empty \"float { }\"\n open \"float { 1 2\" }\n");
    ValueArray list;
    read_skin_value(SkinPath("v.list"), list);
    EXPECT_EQ(list.type_name(), StrCache("float"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(*static_cast<const float*>(list.at(0)), 1.5f);
    EXPECT_EQ(*static_cast<const float*>(list.at(1)), -2.0f);
    EXPECT_EQ(*static_cast<const float*>(list.at(2)), 3.0f);

    // The list still holds three floats from the read before; an empty pair of braces must clear
    // them and not merely add nothing.
    read_skin_value(SkinPath("v.empty"), list);
    EXPECT_EQ(list.type_name(), StrCache("float"));
    EXPECT_EQ(list.size(), 0u);

    // A list whose closing brace is missing fails as the text stream does.
    EXPECT_THAT(read_failure_of([&] { read_skin_value(SkinPath("v.open"), list); }),
                HasSubstr("unexcepted end of file reached."));
}

TEST_F(SkinReaderTest, FailuresNameTheKeyOrTheText)
{
    attach("v { f \"1.5x\"\n v2 \"(1 2)\"\n mood sad\n blank \"\"\n holder { child 1 } }\n");
    // The starting value is there to be kept: a read that finds no node must leave its target as
    // it was.
    int i = 5;
    EXPECT_EQ(read_failure_of([&] { read_skin_value(SkinPath("v.missing.deeper"), i); }),
              "SERVICE [skin]: node not found [v.missing.deeper]");
    EXPECT_EQ(i, 5);
    // A node with children but no value is no key.
    EXPECT_THAT(read_failure_of([&] { read_skin_value(SkinPath("v.holder"), i); }), HasSubstr("node not found [v.holder]"));
    std::string text = "unchanged";
    EXPECT_THAT(read_failure_of([&] { read_skin_text(SkinPath("v.none"), text); }), HasSubstr("node not found [v.none]"));
    EXPECT_EQ(text, "unchanged");

    float f = 0;
    // Here the single token "1.5x" has to convert as a whole, unlike "1.5 and more" where a blank
    // ends the number. The error is a cast error, not a text stream one.
    EXPECT_THROW(read_skin_value(SkinPath("v.f"), f), boost::bad_lexical_cast);
    Vector2<float> v;
    // The comma is missing between the components, and the message quotes the value's own text as
    // the stream.
    EXPECT_THAT(read_failure_of([&] { read_skin_value(SkinPath("v.v2"), v); }), HasSubstr("Text stream [(1 2)] at line 1"));
    test::Mood mood;
    EXPECT_THAT(read_failure_of([&] { read_skin_value(SkinPath("v.mood"), mood); }), HasSubstr("\"sad\""));
    // The node exists and has a value, but its text is empty, so the number read runs into the end
    // of the text instead of reporting a missing node.
    EXPECT_THAT(read_failure_of([&] { read_skin_value(SkinPath("v.blank"), i); }),
                HasSubstr("unexcepted end of file reached."));

    // The caller's path holds the same ids after a failed child read.
    SkinPath p("v");
    EXPECT_ANY_THROW(read_skin_child(p, StrCache("missing"), i));
    EXPECT_EQ(p, SkinPath("v"));
}

TEST_F(SkinReaderTest, LoadingPatternWithInheritedKeys)
{
    // The panel overrides only the caption and takes its size from base, while plain takes both
    // and adds a weight.
    attach("base { size \"(10, 20)\"\n caption [Base caption] }\n"
           "ui { panel : base { caption [Own caption] } }\n"
           "plain : base { weight 0bh }\n");

    test::Widget own;
    own.load(SkinPath("ui.panel"));
    EXPECT_EQ(own.size, (Vector2<float>{10, 20})); // inherited
    EXPECT_EQ(own.caption, "Own caption");
    EXPECT_EQ(own.weight, -1);
    EXPECT_EQ(own.order, (std::vector<std::string>{"size", "caption"}));

    test::Widget plain;
    plain.load(SkinPath("plain"));
    EXPECT_EQ(plain.caption, "Base caption");
    // The final h decides, so 0bh is hexadecimal b, 11, and not a binary number.
    EXPECT_EQ(plain.weight, 11);
    EXPECT_EQ(plain.order, (std::vector<std::string>{"size", "caption", "weight"}));

    test::Widget none;
    // The node ui exists but has no size. The base class reads first, so size is the key reported,
    // before caption is tried.
    EXPECT_THAT(read_failure_of([&] { none.load(SkinPath("ui")); }), HasSubstr("node not found [ui.size]"));
}

TEST_F(SkinReaderTest, InheritedValuesEvaluateAgainstTheReadPath)
{
    // Both expressions are stored under base but must be evaluated for the path that was asked
    // for. With menu.item.label, step(-2) picks the second id from the end, "item", where the
    // stored place would suggest "base"; &.label likewise yields the reader's full path.
    attach("base { label =step(-2)\n ref &.label }\n"
           "menu { item : base }\n");
    EXPECT_EQ(read<std::string>("menu.item.label"), "item");
    EXPECT_EQ(read<std::string>("menu.item.ref"), "menu.item.label");
}

TEST_F(SkinReaderTest, NodeTest)
{
    attach("a { value 1\n holder { x 1 }\n heir : a.value }\n");
    EXPECT_TRUE(skin_node_exists(SkinPath("a.value")));
    EXPECT_TRUE(skin_node_exists(SkinPath("a.holder")));
    // The second argument asks for a value as well: holder has only a child and is refused, while
    // heir passes through the value it inherits from a.value.
    EXPECT_FALSE(skin_node_exists(SkinPath("a.holder"), true));
    EXPECT_TRUE(skin_node_exists(SkinPath("a.heir"), true));
    EXPECT_FALSE(skin_node_exists(SkinPath("a.nothing")));
    // Even the first id is missing here, and the test answers false instead of throwing.
    EXPECT_FALSE(skin_node_exists(SkinPath("nothing.at.all"), true));
}

TEST_F(SkinReaderTest, ChildIterator)
{
    // The name shared occurs in both nodes. The menu's own entry supplies the value 5, but it
    // keeps the place of the inherited one, ahead of quit.
    attach("proto { first 1\n shared <option> 2 }\n"
           "menu : proto { quit <option> 3\n about 4\n shared <option> 5\n save <option> 6 }\n"
           "leaf 1\n");

    std::vector<std::string> all;
    std::vector<std::string> paths;
    for (SkinChildIterator it(SkinPath("menu")); it.valid(); it.next()) {
        all.push_back(it.id().str());
        paths.push_back(it.path().str());
    }
    // Inherited children first, own ones after, each name once.
    EXPECT_EQ(all, (std::vector<std::string>{"first", "shared", "quit", "about", "save"}));
    EXPECT_EQ(paths.front(), "menu.first");

    std::vector<std::string> options;
    std::vector<int> values;
    // With a tag given, children without it are passed over: first and about drop out, and the
    // other three keep their order.
    SkinChildIterator it(SkinPath("menu"), "option");
    for (; it.valid(); it.next()) {
        options.push_back(it.id().str());
        int v = 0;
        read_skin_value(it.path(), v);
        values.push_back(v);
    }
    EXPECT_EQ(options, (std::vector<std::string>{"shared", "quit", "save"}));
    EXPECT_EQ(values, (std::vector<int>{5, 3, 6})); // the own "shared" hides the inherited one
    EXPECT_FALSE(it.valid());
    // At the end the iterator's path falls back to the parent, with no child id left on it.
    EXPECT_EQ(it.path(), SkinPath("menu"));
    EXPECT_TRUE(it.id().empty());
    it.next(); // past the end: nothing changes
    EXPECT_EQ(it.path(), SkinPath("menu"));

    // A leaf and a missing parent are both treated as having no children, so a loop over either
    // simply does not run.
    for (const char* parent : {"leaf", "nowhere.at.all"}) {
        SkinChildIterator none{SkinPath(parent)};
        EXPECT_FALSE(none.valid());
        EXPECT_EQ(none.path(), SkinPath(parent));
    }
    SkinChildIterator untagged(SkinPath("menu"), StrCache("nothing"));
    EXPECT_FALSE(untagged.valid());
}

TEST_F(SkinReaderTest, ResourceHandleTakesANewNameOnly)
{
    test::TempDir dir("skinreader");
    // The source below is given an empty path, so names such as art/one.png are found relative to
    // the current directory.
    test::CurrentDirGuard cwd(dir.path());
    std::filesystem::create_directories(dir.path() / "art");
    for (const char* name : {"art/one.png", "art/two.png"})
        std::ofstream(dir.path() / name) << name;
    SharedPtr<Res> res(new Res());
    res->add_source(100, SharedPtr<ResSource>(new FileResSource(FilePath(""))));
    SharedPtr<test::SkinNoteLoader> loader(new test::SkinNoteLoader);
    res->add_loader(rtti::TypeName<test::SkinNote>::get(), loader);

    // The capital in One.png makes no difference: the handle's name equals art/one.png, so the
    // entry same counts as the same name.
    attach("res { one \"art/One.png\"\n same \"art/one.png\"\n two \"art/two.png\" }\n");
    ResHandle<test::SkinNote> handle;
    read_skin_value(SkinPath("res.one"), handle);
    EXPECT_EQ(handle.name(), FilePath("art/one.png"));
    EXPECT_EQ(handle.type(), rtti::TypeName<test::SkinNote>::get());
    // Reading does not load; the first use does.
    EXPECT_FALSE(handle.is_loaded());
    // This use triggers the load; the record is kept so that later checks can tell whether the
    // handle still uses it.
    ASSERT_NE(handle.get(), nullptr);
    const SharedPtr<ResRecord> first = handle.loaded();

    // The same name again keeps the handle loaded on its record.
    read_skin_value(SkinPath("res.same"), handle);
    EXPECT_EQ(handle.name(), FilePath("art/one.png"));
    EXPECT_TRUE(handle.is_loaded());
    EXPECT_EQ(handle.loaded().get(), first.get());
    // Reading the same name again neither drops the handle's hold on the record nor counts it
    // twice.
    EXPECT_EQ(first->handles, 1);

    // Another name releases it first; the next use loads the new file.
    read_skin_value(SkinPath("res.two"), static_cast<ResHandleBase&>(handle));
    EXPECT_EQ(handle.name(), FilePath("art/two.png"));
    EXPECT_FALSE(handle.is_loaded());
    EXPECT_EQ(first->handles, 0);
    ASSERT_NE(handle.get(), nullptr);
    EXPECT_NE(handle.loaded().get(), first.get());
    // One load for each file: the repeated read of the first name caused none.
    EXPECT_EQ(loader->loads, 2);
    handle.release();
}

TEST_F(SkinReaderTest, SpriteHandleTakesEachNewSprite)
{
    attach("s { one [class tev::Sprite]\n none \"\" }\n");
    SharedPtr<test::FakeSprite> sprite;
    read_skin_value(SkinPath("s.one"), sprite);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->text, "class tev::Sprite");
    const test::FakeSprite* first = sprite.get();
    read_skin_value(SkinPath("s.one"), sprite);
    // Comparing addresses is meaningful only if the new sprite is made while the handle still owns
    // the old one. Were the old one freed first, the allocator could hand out the same address
    // again. The old pointer is compared but not followed.
    EXPECT_NE(sprite.get(), first);
    read_skin_value(SkinPath("s.none"), sprite);
    EXPECT_FALSE(sprite);
    EXPECT_THAT(read_failure_of([&] { read_skin_value(SkinPath("s.missing"), sprite); }),
                HasSubstr("node not found [s.missing]"));
}

TEST_F(SkinReaderTest, AdvSkinIOLoadsAgainWhenReadBack)
{
    // The crate is loaded, written and read into a second object, whose size must come from the
    // still attached document.
    attach("items { crate { size \"(52, 52)\" } }\n");
    test::Keeper keeper;
    keeper.load(SkinPath("items.crate"));
    EXPECT_EQ(keeper.skin_path(), SkinPath("items.crate"));

    MemBuffer buffer;
    BStream out(&buffer);
    keeper.write(out);
    std::vector<u8> data = buffer.data();

    test::Keeper copy;
    {
        MemBuffer in_buffer(BM_READ);
        // Swapping hands the bytes over to the buffer, so a copy is given away and data stays
        // whole for the shortened read below.
        std::vector<u8> bytes = data;
        in_buffer.swap(bytes);
        BStream in(&in_buffer);
        copy.read(in);
    }
    EXPECT_EQ(copy.skin_path(), SkinPath("items.crate"));
    EXPECT_EQ(copy.size, (Vector2<float>{52, 52}));
    EXPECT_EQ(copy.loads, 1);

    // Cut short: the stream's error, and the kept path stays.
    data.resize(data.size() - 1);
    MemBuffer short_buffer(BM_READ);
    short_buffer.swap(data);
    BStream in(&short_buffer);
    // With the last byte gone the path cannot be read completely, so the object must keep the path
    // it already had rather than a partial one.
    EXPECT_THAT(read_failure_of([&] { copy.read(in); }), HasSubstr("unexpected end of buffer."));
    EXPECT_EQ(copy.skin_path(), SkinPath("items.crate"));
}

TEST_F(SkinReaderTest, CreateFromSkinByTypeName)
{
    attach("gadgets {\n"
           "  widget [class tev::test::Widget] { size \"(1, 2)\"\n caption Hi }\n"
           "  empty \"\"\n"
           "  unknown [class tev::test::Nothing]\n"
           "  abstract [class tev::test::Abstract]\n"
           "  flaky [class tev::test::Flaky] { size \"(1, 1)\" }\n"
           "}\n");

    // The node's value names the class to create and the same path is then loaded into the object.
    // The caller owns the result, which here goes straight into a unique_ptr.
    std::unique_ptr<test::Gadget> made(rtti::create_from_skin<test::Gadget>(SkinPath("gadgets.widget")));
    ASSERT_NE(made, nullptr);
    // The request was for a Gadget, yet the document decides the actual class, so the object has
    // to be a Widget with its own caption loaded too.
    auto* widget = dynamic_cast<test::Widget*>(made.get());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->size, (Vector2<float>{1, 2}));
    EXPECT_EQ(widget->caption, "Hi");
    EXPECT_EQ(widget->loads, 1);

    // An empty value means no object and is no error, unlike an unknown type, an abstract type or
    // a missing node.
    EXPECT_EQ(rtti::create_from_skin<test::Gadget>(SkinPath("gadgets.empty")), nullptr);
    EXPECT_THAT(read_failure_of([&] { rtti::create_from_skin<test::Gadget>(SkinPath("gadgets.unknown")); }),
                HasSubstr("type descriptor not found, unable to create instance."));
    EXPECT_THAT(read_failure_of([&] { rtti::create_from_skin<test::Gadget>(SkinPath("gadgets.abstract")); }),
                HasSubstr("is abstract type."));
    EXPECT_THAT(read_failure_of([&] { rtti::create_from_skin<test::Gadget>(SkinPath("gadgets.missing")); }),
                HasSubstr("node not found [gadgets.missing]"));

    // An object whose own loading fails is destroyed, not leaked.
    EXPECT_EQ(test::Flaky::alive, 0);
    // The size is present, so the base part loads and the failure comes from the key after it. At
    // that point the object is already counted as alive, and the count must be back at zero
    // afterwards.
    EXPECT_THAT(read_failure_of([&] { rtti::create_from_skin<test::Gadget>(SkinPath("gadgets.flaky")); }),
                HasSubstr("node not found [gadgets.flaky.required]"));
    EXPECT_EQ(test::Flaky::alive, 0);
}

} // namespace
} // namespace tev
