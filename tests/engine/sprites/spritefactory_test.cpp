// Sprites from skin nodes: the keys a sprite reads, its tagged children and controllers, the
// prototype caches behind create_sprite and create_controller, sprite files named by skin values,
// and the skin constants of the inherit flags and property ids.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/res/filesource.h"
#include "engine/res/res.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/uicursorset.h"
#include "tests/engine/skin/skintest.h"
#include "tests/engine/sprites/spritenode.h"
#include "tests/support/blocks.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempdir.h"
#include "tests/support/thrown.h"

namespace tev::test {

// Counts how often a sprite or controller of its class is read from the skin.
class CountingSprite : public Sprite {
public:
    CountingSprite() = default;
    // Cloning copies the sprite and never runs load, so only a real read of a skin node adds to
    // the count.
    CountingSprite(const CountingSprite&) = default;
    void load(const SkinPath& path) override
    {
        // Counted before the base class reads anything, so a load that throws still counts;
        // FailedOrEmptyValues depends on that.
        ++loads;
        Sprite::load(path);
    }
    // One count for the whole program, carried from test to test unless SetUp puts it back to
    // zero.
    static inline int loads = 0;
};

// Same counting as in CountingSprite, but with its own total, so loads made for the controller
// cache are told apart from sprite loads.
class CountingController : public SpriteController {
public:
    CountingController() = default;
    CountingController(const CountingController&) = default;
    void load(const SkinPath& path) override
    {
        ++loads;
        SpriteController::load(path);
    }
    static inline int loads = 0;
};

} // namespace tev::test

// The string is the same text that the skins below write in brackets, "class " included; a node
// finds the class by it.
TEV_TYPE_NAME(tev::test::CountingSprite, "class tev::test::CountingSprite");
TEV_TYPE_NAME(tev::test::CountingController, "class tev::test::CountingController");

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Loading a sprite fails on the first key it cannot find, so the test nodes inherit this one and
// override just what they check. The timer is left out, as a sprite loads without one. The inherit
// value 96 is 32 + 64, IF_STATE with IF_DATA.
const char* k_defaults = "defaults {\n"
                         "  state_mask 0\n state_value 0\n momentary 0\n fleeting 0\n"
                         "  position \"(0,0)\"\n pivot \"(0,0)\"\n size \"(32,32)\"\n rotation 0\n"
                         "  scale \"(1,1)\"\n depth 0\n color \"(1,1,1)\"\n shape rectangle\n"
                         "  blend_type 0\n tex_adress 0\n inherit 96\n"
                         "}\n";

class SpriteFactoryTest : public SkinTest {
protected:
    // The classes must be registered before a skin value can create them, and the defaults node
    // must be attached before the documents that inherit from it.
    void SetUp() override
    {
        SkinTest::SetUp();
        test::register_blocks();
        rtti::register_class<CountingSprite, Sprite>();
        rtti::register_class<CountingController, SpriteController>();
        register_node_test_types();
        // A prototype left by an earlier test would be cloned without a load and put the counts
        // off.
        drop_sprite_prototypes();
        CountingSprite::loads = 0;
        CountingController::loads = 0;
        attach(k_defaults);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the prototypes go first, while what the base fixture set up is
        // still there.
        drop_sprite_prototypes();
        SkinTest::TearDown();
    }
};

TEST_F(SpriteFactoryTest, LoadReadsEveryKeyThenTheTaggedChildrenAndControllers)
{
    // The values differ from key to key, so a value read into the wrong field shows. Untagged keys
    // are the sprite's own fields, while the <child> and <controller> tags mark nodes that become
    // objects of the class in their brackets.
    attach("panel [class tev::Sprite] : defaults {\n"
           "  position \"(10,20)\"\n pivot \"(5,6)\"\n size \"(100,50)\"\n rotation 90\n scale \"(0,3)\"\n"
           "  depth 4\n color \"(1, 0.5, 0.25, 0.5)\"\n shape ellipse\n blend_type 9\n tex_adress 3\n inherit 257\n"
           "  state_mask 3\n state_value 1\n"
           "  timer { period 400\n cyclic loop\n coeff_law linear\n random_start 0\n period_spread 0 }\n"
           "  icon <child> [class tev::test::QuadSprite] : defaults { position \"(1,2)\" }\n"
           "  blink <controller> [class tev::SpriteController] : defaults { momentary 1 }\n"
           "  label <child> [class tev::Sprite] : defaults { size \"(7,8)\" }\n"
           "  nothing <child> []\n"
           "}\n");
    Sprite s;
    // Set beforehand so that the test sees load clear the bit instead of merging the skin's values
    // into the old state.
    s.set_render_state(0x200);
    LogCapture errors("error");
    s.load(SkinPath("panel"));

    EXPECT_EQ(s.name(), StrCache("panel"));
    EXPECT_EQ(s.position(), Vector2<float>(10, 20));
    EXPECT_EQ(s.pivot(), Vector2<float>(5, 6));
    EXPECT_EQ(s.size(), Vector2<float>(100, 50));
    // The skin gives degrees and the sprite keeps radians: 90 degrees is pi / 2, or 1.5707964.
    EXPECT_FLOAT_EQ(s.rotation(), 1.5707964f);
    EXPECT_EQ(s.scale(), Vector2<float>(0, 3)); // stored as read, not through the setter
    EXPECT_EQ(s.depth(), 4.0f);
    EXPECT_EQ(s.color(), Color(1, 0.5f, 0.25f, 0.5f));
    EXPECT_EQ(s.shape(), shape_ellipse);
    EXPECT_EQ(s.render_state(), 0x101u); // bit 9 cleared, blend 9 & 7, addressing 3 & 1
    // 257 is 256 + 1, the global colour flag and the transformation flag.
    EXPECT_EQ(s.inherit(), u32(IF_TRANSFORMATION | IF_GLOBALCOLOR));
    EXPECT_EQ(s.state_mask(), 3u);
    ASSERT_NE(s.timer(), nullptr);
    EXPECT_EQ(s.timer()->period(), 400);

    std::vector<std::string> names;
    for (const SharedPtr<Sprite>& c : s.children())
        names.push_back(c->name().str());
    // Children keep the order of the skin. The empty value of "nothing" makes no sprite, so it
    // leaves no gap in the list.
    EXPECT_THAT(names, ElementsAre("icon", "label"));
    Sprite* icon = s.first_child();
    // typeid of the object, not of the pointer, gives the class the skin named.
    EXPECT_EQ(typeid(*icon), typeid(QuadSprite));
    EXPECT_EQ(icon->position(), Vector2<float>(1, 2));
    EXPECT_EQ(icon->parent(), &s);
    EXPECT_EQ(s.next_child(icon)->size(), Vector2<float>(7, 8));
    ASSERT_EQ(s.controllers().size(), 1u);
    auto* blink = dynamic_cast<SpriteController*>(s.controllers().front().get());
    ASSERT_NE(blink, nullptr);
    EXPECT_TRUE(blink->momentary());
    EXPECT_EQ(blink->parent(), &s);
    // This comes from the "nothing" child: a null child is logged and skipped, and the rest of the
    // load goes on.
    EXPECT_TRUE(errors.contains("Can't add null sprite"));

    // Every key is mandatory.
    attach("bare [class tev::Sprite] { state_mask 0\n state_value 0\n position \"(0,0)\" }\n");
    // The node stops after position, so the error names pivot, the next key to be read.
    Sprite t;
    EXPECT_THAT(thrown_text([&] { t.load(SkinPath("bare")); }), HasSubstr("node not found [bare.pivot]"));
    // All keys are there, but "round" is not one of the shape names, so the text fails to convert.
    attach("odd [class tev::Sprite] : defaults { shape round }\n");
    EXPECT_THAT(thrown_text([&] { t.load(SkinPath("odd")); }), HasSubstr("enum string interpretation"));
}

// The load counter shows when a skin node is really read, and pointer comparisons show that each
// caller still gets an object of its own.
TEST_F(SpriteFactoryTest, PrototypesAreMadeOncePerPathAndClonedOnEveryCall)
{
    // "one" and "two" share class and size and "fx" and "fx2" share a class, so only the path can
    // tell their prototypes apart.
    attach("one [class tev::test::CountingSprite] : defaults {\n"
           "  size \"(40,30)\"\n"
           "  kid <child> [class tev::Sprite] : defaults { position \"(3,3)\" }\n"
           "}\n"
           "two [class tev::test::CountingSprite] : defaults { size \"(40,30)\" }\n"
           "fx [class tev::test::CountingController] : defaults { fleeting 1 }\n"
           "fx2 [class tev::test::CountingController] : defaults {}\n");

    // The SharedPtr takes ownership of the new clone at once.
    SharedPtr<Sprite> a(create_sprite<Sprite>(SkinPath("one")));
    SharedPtr<Sprite> b(create_sprite<Sprite>(SkinPath("one")));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    // Two sprites from one load: the first call read the node into a prototype, the second only
    // cloned it.
    EXPECT_EQ(CountingSprite::loads, 1);
    EXPECT_EQ(typeid(*a), typeid(CountingSprite));
    // A clone comes detached and not started, with children copied along and their parent links
    // pointing at the clone instead of the prototype.
    for (const SharedPtr<Sprite>& s : {a, b}) {
        EXPECT_EQ(s->size(), Vector2<float>(40, 30));
        EXPECT_EQ(s->parent(), nullptr);
        EXPECT_FALSE(s->is_started());
        ASSERT_EQ(s->children().size(), 1u);
        EXPECT_EQ(s->first_child()->parent(), s.get());
        EXPECT_EQ(s->first_child()->position(), Vector2<float>(3, 3));
    }
    EXPECT_NE(a->first_child(), b->first_child());
    // Had the first call handed out the prototype itself, this move would show up in the next
    // clone.
    a->first_child()->set_position(Vector2<float>(9, 9));
    SharedPtr<Sprite> c(create_sprite<Sprite>(SkinPath("one")));
    EXPECT_EQ(c->first_child()->position(), Vector2<float>(3, 3)); // the prototype is untouched

    // Another path with the same class is another prototype; the shared form uses the same cache.
    SharedPtr<Sprite> d(create_sprite<Sprite>(SkinPath("two")));
    // One load for "one", whatever the number of clones, plus one for "two".
    EXPECT_EQ(CountingSprite::loads, 2);
    SharedPtr<Sprite> e = create_sprite_from_class(SkinPath("two"));
    EXPECT_EQ(CountingSprite::loads, 2);
    EXPECT_NE(d.get(), e.get());

    // Controllers likewise, in a cache of their own.
    SharedPtr<SpriteBase> f1 = create_controller(SkinPath("fx"));
    SharedPtr<SpriteBase> f2 = create_controller(SkinPath("fx"));
    SharedPtr<SpriteBase> g = create_controller(SkinPath("fx2"));
    // Three controllers from two paths, so two loads.
    EXPECT_EQ(CountingController::loads, 2);
    ASSERT_TRUE(f1 && f2 && g);
    EXPECT_NE(f1.get(), f2.get());
    // The value read into the prototype reaches the second clone as well.
    EXPECT_TRUE(dynamic_cast<SpriteController*>(f2.get())->fleeting());

    // Reading a sprite handle from the skin takes a new clone each time.
    SharedPtr<Sprite> held;
    read_skin_value(SkinPath("one"), held);
    ASSERT_TRUE(held);
    // Still 2, because "one" had its prototype from the calls above.
    EXPECT_EQ(CountingSprite::loads, 2);
}

// An empty value gives null without an error, while an unknown class, a class of the wrong kind
// and a missing node each throw with their own message.
TEST_F(SpriteFactoryTest, FailedOrEmptyValues)
{
    // "timer" is a complete node of a known class, so it can only fail because a SpriteTimer is
    // not a Sprite. "half" has a good class but lacks most keys, so it fails during load.
    attach("empty []\n"
           "nope [class tev::Nowhere]\n"
           "timer [class tev::SpriteTimer] { period 1\n cyclic none\n coeff_law linear\n random_start 0\n"
           "  period_spread 0 }\n"
           "capital [Class tev::Sprite]\n"
           "half [class tev::test::CountingSprite] { state_mask 0\n state_value 0 }\n");
    EXPECT_EQ(create_sprite<Sprite>(SkinPath("empty")), nullptr);
    EXPECT_FALSE(create_controller(SkinPath("empty")));
    EXPECT_THAT(thrown_text([] { create_sprite<Sprite>(SkinPath("nope")); }),
                HasSubstr("type descriptor not found, unable to create instance."));
    EXPECT_THAT(thrown_text([] { create_sprite<Sprite>(SkinPath("timer")); }), HasSubstr("is not a kind of"));
    EXPECT_THAT(thrown_text([] { create_sprite<Sprite>(SkinPath("missing")); }),
                HasSubstr("node not found [missing]"));
    // Without a resource manager a file name gives nothing; "Class" is no class.
    EXPECT_EQ(create_sprite<Sprite>(SkinPath("capital")), nullptr);

    // A prototype whose loading fails is not kept: the next call reads the node again.
    EXPECT_THAT(thrown_text([] { create_sprite<Sprite>(SkinPath("half")); }), HasSubstr("node not found [half."));
    // The failed attempt counts, since the counter goes up before the keys are read.
    EXPECT_EQ(CountingSprite::loads, 1);
    // This document names no class, yet the next load is counted by CountingSprite: the node keeps
    // its earlier value and gains the inherited keys.
    attach(std::string("half : defaults {}\n"));
    SharedPtr<Sprite> made(create_sprite<Sprite>(SkinPath("half")));
    EXPECT_TRUE(made);
    EXPECT_EQ(CountingSprite::loads, 2);
    SharedPtr<Sprite> again(create_sprite<Sprite>(SkinPath("half")));
    // After the successful load the prototype is kept, so this call adds nothing.
    EXPECT_EQ(CountingSprite::loads, 2);
}

// The child inherits from the node that holds it, so every level brings another "again" child. A
// depth limit has to end this with an exception before the stack runs out.
TEST_F(SpriteFactoryTest, ASkinThatNestsWithoutEndFails)
{
    attach("loop [class tev::Sprite] : defaults {\n"
           "  again <child> [class tev::Sprite] : loop {}\n"
           "}\n");
    EXPECT_THAT(thrown_text([] { create_sprite<Sprite>(SkinPath("loop")); }), HasSubstr("nested too deeply"));
}

TEST_F(SpriteFactoryTest, SpriteFilesNamedBySkinValuesAreLoadedOnceAndCloned)
{
    TempDir dir("sprite-factory");
    // The file source below has an empty root, so file names resolve against the working
    // directory, which must be the temporary one.
    CurrentDirGuard cwd(dir.path());
    SharedPtr<Res> res(new Res());
    res->add_source(100, SharedPtr<ResSource>(new FileResSource(FilePath(""))));
    // Registered under the name of Sprite, yet it serves derived classes too: the record in the
    // file names the class to create, here QuadSprite.
    res->add_loader(rtti::TypeName<Sprite>::get(), SharedPtr<ResLoader>(new SpriteLoader));
    {
        SharedPtr<Sprite> gem(new QuadSprite);
        gem->set_name(StrCache("gem"));
        gem->add_child(SharedPtr<Sprite>(new Sprite));
        const std::vector<u8> bytes = write_bytes([&](BStream& s) { write_shared(s, gem); });
        std::filesystem::create_directories(dir.path() / "art");
        // The stream closes at the end of this block, so the whole file is on disk before the
        // first load.
        std::ofstream f(dir.path() / "art/gem.spr", std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The skin writes "Art/Gem.spr" but the file is art/gem.spr, so on a case-sensitive file
    // system the name has to be lowered before the lookup.
    attach("slot { gem \"Art/Gem.spr\"\n lost \"art/lost.spr\"\n capital [Class tev::Sprite] }\n");

    SharedPtr<Sprite> a(create_sprite<Sprite>(SkinPath("slot.gem")));
    SharedPtr<Sprite> b(create_sprite<Sprite>(SkinPath("slot.gem")));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(typeid(*a), typeid(QuadSprite));
    EXPECT_EQ(a->name(), StrCache("gem"));
    // Two sprites were made, but the manager holds one record: the file was read once.
    ASSERT_EQ(res->loaded().at(rtti::TypeName<Sprite>::get()).size(), 1u);
    // The resource in this record is what both sprites were cloned from, so the changes to a below
    // must not reach it.
    const SharedPtr<ResRecord>& record = res->loaded().at(rtti::TypeName<Sprite>::get()).begin()->second;
    auto* loaded = dynamic_cast<Sprite*>(record->resource.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, a.get());
    a->set_position(Vector2<float>(5, 5));
    // kill only marks the child as dead; it stays in the list, so first_child still finds it
    // below.
    a->first_child()->kill();
    EXPECT_EQ(loaded->position(), Vector2<float>(0, 0));
    EXPECT_FALSE(loaded->first_child()->is_dead());
    EXPECT_EQ(a->first_child()->parent(), a.get());

    EXPECT_THAT(thrown_text([] { create_sprite<Sprite>(SkinPath("slot.lost")); }), HasSubstr("unable to load"));
    // With a resource manager present the text in brackets is tried as a file name and fails,
    // whereas the same value gave null in FailedOrEmptyValues.
    EXPECT_THAT(thrown_text([] { create_sprite<Sprite>(SkinPath("slot.capital")); }), HasSubstr("unable to load"));
}

TEST_F(SpriteFactoryTest, CursorRecordsMakeTheirSoftwareSpritesFromTheSkin)
{
    attach("frame { cursor {\n"
           "  arrow { hardware default.cur\n"
           "          software [class tev::test::CountingSprite] : defaults { size \"(16,24)\" } }\n"
           "  none { hardware empty.cur\n software [] } } }\n"
           "broken { cursor { lost { hardware default.cur } } }\n");
    // Declared before the set because the callback holds a reference to it.
    std::vector<Sprite*> given;
    UICursorSet set([&](UICursor& c) { given.push_back(c.software.get()); });
    set.load(SkinPath("frame"));
    // This reference is used again after the second load, so load has to keep the record in place
    // and replace only its sprite.
    const UICursor& arrow = set.cursors().at(StrCache("arrow"));
    ASSERT_NE(arrow.software.get(), nullptr);
    EXPECT_NE(dynamic_cast<CountingSprite*>(arrow.software.get()), nullptr);
    EXPECT_EQ(arrow.software->size(), Vector2<float>(16, 24));
    EXPECT_EQ(arrow.software->parent(), nullptr);
    EXPECT_EQ(set.cursors().at(StrCache("none")).software.get(), nullptr);

    // Loading again replaces the sprite with a fresh clone of the one prototype.
    const SharedPtr<Sprite> first = arrow.software;
    set.load(SkinPath("frame"));
    ASSERT_NE(arrow.software.get(), nullptr);
    // first keeps the old sprite alive, so the new one cannot be given the same address and the
    // comparison means something.
    EXPECT_NE(arrow.software.get(), first.get());
    EXPECT_EQ(CountingSprite::loads, 1);

    // The owner gets the record with its sprite.
    set.select(StrCache("arrow"));
    set.select(StrCache("none"));
    // Selecting a cursor without a software sprite still calls the owner, with null.
    EXPECT_THAT(given, ElementsAre(arrow.software.get(), nullptr));

    // The software key is as mandatory as the hardware one.
    UICursorSet broken;
    EXPECT_THAT(thrown_text([&] { broken.load(SkinPath("broken")); }),
                HasSubstr("node not found [broken.cursor.lost.software]"));
}


// The skin constants, defined when the skin service starts.
TEST(SpriteSkinConstants, InheritFlagsAndPropertyIdsReadAsTheirNumbers)
{
    // This test runs without the fixture, so it registers the blocks itself.
    test::register_blocks();
    TempDir dir("sprite-constants");
    CurrentDirGuard cwd(dir.path());
    const char* documents[] = {
        "dxdraw/dxdraw.sdt", "art/art.sdt", "art/sprites.sdt", "audio/audio.sdt", "window/window.sdt",
        "skin/game/controls.sdt", "skin/game/game.sdt", "skin/game/dialogs.sdt", "skin/game/panels.sdt",
        "skin/game/items.sdt", "skin/game/effects.sdt", "skin/game/talks.sdt", "skin/game/missions.sdt",
        "skin/game/frames.sdt", "skin/game/playframe.sdt", "skin/game/gameframe.sdt", "skin/game/cursors.sdt",
        "skin/game/mapframe.sdt", "skin/game/locationframe.sdt", "skin/game/things.sdt", "skin/game/tasks.sdt",
        "skin/game/sounds.sdt", "game/field.sdt", "ui/ui.sdt", "ui/controls.sdt", "skin/skin.sdt"};
    // Every constant by its name, and the number it must read as.
    const std::pair<const char*, const char*> constants[] = {
        {"IF_NONE", "0"},         {"IF_TRANSFORMATION", "1"}, {"IF_RECT", "8"},          {"IF_COLOR", "16"},
        {"IF_STATE", "32"},       {"IF_DATA", "64"},          {"IF_GLOBALCOLOR", "256"}, {"IF_DEFAULT", "96"},
        {"IF_ACCEPTOR", "65536"}, {"IF_ALL", "255"},          {"SP_POSITION", "1000"},   {"SP_ROTATION", "1001"},
        {"SP_SCALE", "1002"},     {"SP_SIZE", "1010"},        {"SP_PIVOT", "1011"},      {"SP_COLOR", "1020"},
        {"SP_ALPHA", "1021"},     {"SP_VISIBLE", "1030"},
    };
    // Turns a constant's name into its node name, as in SP_SCALE to sp_scale. The cast to unsigned
    // char matters because tolower is undefined for negative values.
    auto key = [](std::string name) {
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    };
    int n = 0;
    for (const char* doc : documents) {
        const std::filesystem::path path = dir.path() / "data/skin" / doc;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path);
        // The running number gives each document a top-level node of its own: doc0, doc1 and so
        // on.
        out << "doc" << n++ << " { x 1 }\n";
        if (std::string(doc) == "art/sprites.sdt") {
            out << k_defaults << "all [class tev::Sprite] : defaults { inherit #IF_ALL }\nnumbers {\n";
            // Writes lines such as "sp_scale #SP_SCALE", so reading the node gives the number
            // behind the constant.
            for (const auto& [name, value] : constants)
                out << "  " << key(name) << " #" << name << "\n";
            out << "}\n";
        }
    }

    // The services start in this order and stop in reverse at the end. The documents must be
    // written by now, because the skin service reads them when it starts.
    Mainframe::create();
    Res::start_service();
    Skin::start_service();
    for (const auto& [name, value] : constants)
        EXPECT_EQ(skin_value(SkinPath("numbers") + key(name).c_str()), value) << name;
    Sprite all;
    all.load(SkinPath("all"));
    EXPECT_EQ(all.inherit(), u32(IF_ALL));
    // IF_ALL is 255, the low eight bits, so despite its name it leaves out IF_GLOBALCOLOR at 256.
    EXPECT_EQ(all.inherit() & IF_GLOBALCOLOR, 0u);

    Skin::stop_service();
    Res::stop_service();
    Mainframe::destroy();
}

} // namespace
} // namespace tev::test
