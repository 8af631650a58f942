// The sprite record: a round trip with every field, the older versions, damaged and hostile
// records, and sprite files read through the resource manager.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/rtticlone.h"
#include "engine/res/filesource.h"
#include "engine/res/res.h"
#include "engine/res/reshandle.h"
#include "tests/engine/sprites/spritenode.h"
#include "tests/support/tempdir.h"

namespace tev::test {

// A kind that refers to another sprite file, as the image and text kinds refer to their textures
// and fonts.
class RefSprite : public Sprite {
public:
    RefSprite() = default;
    RefSprite(const RefSprite&) = default;

    void write(BStream& s) const override
    {
        // Each class level writes a version of its own, then the base record, then its own fields;
        // read has to take them in the same order.
        write_version(s, 0);
        Sprite::write(s);
        static_cast<AutoStream&>(s) << other;
    }
    void read(BStream& s) override
    {
        // The argument is the newest version this class accepts, matching what write puts there.
        read_version(s, 0);
        Sprite::read(s);
        static_cast<AutoStream&>(s) >> other;
    }
    // The loader learns through this which other files the sprite needs. The base class goes first
    // so that its own references are reported too.
    void enum_resources(const ResourceVisitor& visitor) override
    {
        Sprite::enum_resources(visitor);
        visitor(other);
    }

    ResHandle<Sprite> other;
};

// Counts the live sprites of its kind, so a test sees what a read leaves behind.
class CountedSprite : public Sprite {
public:
    CountedSprite() { ++live; }
    // Copies must count as well, since the destructor counts down for every object however it was
    // made; otherwise cloning would drive the count below zero.
    CountedSprite(const CountedSprite& other) : Sprite(other) { ++live; }
    ~CountedSprite() override { --live; }

    static inline int live = 0;
};

} // namespace tev::test

// Records carry this text to name the class, and reading looks the class up by it.
TEV_TYPE_NAME(tev::test::RefSprite, "class tev::test::RefSprite");
TEV_TYPE_NAME(tev::test::CountedSprite, "class tev::test::CountedSprite");

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Copies the bit pattern, so the float reaches the record unchanged, for example 1.0f as
// 0x3F800000.
void f32(Bytes& b, float v)
{
    u32 u;
    std::memcpy(&u, &v, 4);
    b.u32v(u);
}

// An interned text met for the first time: its id, flag 0, then the text.
void text(Bytes& b, i32 id, const std::string& t)
{
    // A later mention of the same text is its id alone, as the controller list in
    // OlderVersionsLeaveTheFieldsTheyLack shows.
    b.i32v(id).u8v(0).u32v(static_cast<u32>(t.size()));
    for (char c : t)
        b.u8v(static_cast<u8>(c));
}

// A version-2 base record without timer or controllers.
void base(Bytes& b, u32 mask = 0, u32 value = 0, i32 parent = -1)
{
    // A reference of -1 is null. Passing 0 as parent names the object with id 0, which the nested
    // records below use for the outermost sprite.
    b.u8v(2).i32v(-1).i32v(-1).u32v(mask).u32v(value).i32v(parent).u32v(0).u32v(0);
}

// A sprite record of the version with distinct field values and no logic. Text ids start at 100;
// the hooks write the controller list (records up to version 3) and the child list.
template <class Controllers, class Children>
std::vector<u8> sprite_record(u8 version, Controllers&& controllers, Children&& children)
{
    Bytes b;
    b.u8v(version);
    base(b, 4, 4);
    text(b, 100, "old");
    // In order: position (1,2), pivot (3,4), size (50,60), rotation 0.25, scale (2,3), depth 9 and
    // the four colour parts.
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 50.0f, 60.0f, 0.25f, 2.0f, 3.0f, 9.0f, 0.1f, 0.2f, 0.3f, 0.4f})
        f32(b, v);
    // The render state, then the inherit flags.
    b.u32v(0x105).u32v(0x41);
    b.i32v(-1); // logic
    // Only up to version 3 does the list stand here, after the logic reference; a version-4 record
    // goes straight on to the children.
    if (version <= 3)
        controllers(b);
    children(b);
    // Visibility 1 and order 6 are in every version. What follows was added version by version at
    // the end: pick mode from 1, deformer from 2, shape from 3.
    b.i32v(1).i32v(6);
    if (version >= 1)
        b.i32v(2);
    if (version >= 2)
        b.i32v(-1); // no deformer
    if (version >= 3)
        b.i32v(1);
    return b.data;
}

// A list starts with its length, so an empty one is a single zero.
void empty_list(Bytes& b) { b.u32v(0); }

std::vector<u8> sprite_record(u8 version) { return sprite_record(version, empty_list, empty_list); }

// The rest of a plain version-4 sprite record after its base record.
void plain_fields(Bytes& b, i32 name_id, const std::string& name)
{
    // Same field order as in sprite_record, with neutral values: size (32,32), scale (1,1), white,
    // inherit flags 96 and no logic. The caller writes the child list next and then plain_tail.
    text(b, name_id, name);
    for (float v : {0.0f, 0.0f, 0.0f, 0.0f, 32.0f, 32.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f})
        f32(b, v);
    b.u32v(0).u32v(96).i32v(-1);
}

// Visibility 0, order -1, pick mode 1, no deformer and shape 0, the fields that follow the child
// list.
void plain_tail(Bytes& b) { b.i32v(0).i32v(-1).i32v(1).i32v(-1).i32v(0); }

// Returns the text of the error, or an empty string when the record reads without one.
std::string read_sprite_error(const std::vector<u8>& bytes)
{
    return read_error(bytes, [](BStream& s) {
        SharedPtr<Sprite> out;
        read_shared(s, out);
    });
}

class SpriteFileTest : public SpriteNodeTest {
protected:
    // Reading creates objects from the class names in the record, so the test classes have to be
    // registered first.
    void SetUp() override
    {
        SpriteNodeTest::SetUp();
        rtti::register_class<RefSprite, Sprite>();
        rtti::register_class<CountedSprite, Sprite>();
    }
};

// Sets each field to a value unlike its default, writes and reads the tree, and then compares both
// the fields and the bytes of a second write. The byte comparison also covers fields that have no
// check of their own.
TEST_F(SpriteFileTest, EveryFieldSurvivesARoundTrip)
{
    SharedPtr<Sprite> top(new Sprite);
    top->set_name(StrCache("top"));
    top->set_position(Vector2<float>(1.5f, -2.5f));
    top->set_pivot(Vector2<float>(3, 4));
    top->set_size(Vector2<float>(64, 48));
    top->set_rotation(0.75f);
    top->set_scale(Vector2<float>(2, -3));
    top->set_depth(0.5f);
    top->set_color(Color(0.1f, 0.2f, 0.3f, 0.4f));
    top->set_render_state(0x205);
    // A mask of all ones replaces the whole flag word, default flags included.
    top->set_inherit_bits(~0u, IF_GLOBALCOLOR | IF_DATA | IF_ACCEPTOR);
    top->set_order(9);
    top->set_pick_mode(3);
    top->set_shape(shape_ellipse);
    top->set_hidden(true);
    top->set_state_condition(0xF0, 0x10);
    top->set_user_value(77);
    top->set_timer(make_timer(120, SpriteTimer::pingpong));
    SpriteLogic* logic = top->logic_for_edit();
    logic->events().push_back(SpriteLogic::EventEntry{StrCache("mood"), 3, {StrCache("calm"), StrCache("angry")}, 2});
    SharedPtr<SpriteDeformer> deformer(new ShiftDeformer);
    deformer->set_state_condition(1, 0);
    top->set_deformer(deformer);
    top->add_controller(SharedPtr<SpriteBase>(new SpriteController));

    auto a = make<QuadSprite>("a", {7, 8});
    auto b = make("b");
    // A second handle is made here from the raw pointer, which works only because the reference
    // count lives in the object.
    b->set_logic(SharedPtr<SpriteLogic>(top->own_logic())); // one logic, named twice
    top->add_child(a);
    top->add_child(b);
    auto grandchild = make("grandchild");
    grandchild->set_inherit_bits(~0u, IF_TRANSFORMATION | IF_DEFORMERS);
    a->add_child(grandchild);
    // From here to the tick the sprite gets state that belongs to the running program; the checks
    // below expect none of it in the file.
    top->set_data_provider([](const std::string&, std::string&) { return true; });
    top->set_state_word(0x10);
    SpriteBase::tick(*top, 3);
    b->kill(); // after the update that would drop it

    const std::vector<u8> bytes = write_bytes([&](BStream& s) {
        write_shared(s, top);
        write_shared(s, SharedPtr<Sprite>(a)); // a second reference to one sprite
    });

    SharedPtr<Sprite> back;
    SharedPtr<Sprite> again;
    // Both reads share one stream, because the second reference is only an id and needs the
    // objects met during the first read.
    read_bytes(bytes, [&](BStream& s) {
        read_shared(s, back);
        read_shared(s, again);
    });
    ASSERT_TRUE(back);
    EXPECT_EQ(typeid(*back), typeid(Sprite));
    EXPECT_EQ(back->name(), StrCache("top"));
    EXPECT_EQ(back->position(), Vector2<float>(1.5f, -2.5f));
    EXPECT_EQ(back->pivot(), Vector2<float>(3, 4));
    EXPECT_EQ(back->size(), Vector2<float>(64, 48));
    EXPECT_EQ(back->rotation(), 0.75f);
    EXPECT_EQ(back->scale(), Vector2<float>(2, -3));
    EXPECT_EQ(back->depth(), 0.5f);
    EXPECT_EQ(back->color(), Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(back->render_state(), 0x205u);
    EXPECT_EQ(back->inherit(), u32(IF_GLOBALCOLOR | IF_DATA | IF_ACCEPTOR));
    EXPECT_EQ(back->order(), 9);
    EXPECT_EQ(back->pick_mode(), 3);
    EXPECT_EQ(back->shape(), shape_ellipse);
    EXPECT_EQ(back->visibility(), Sprite::hidden);
    EXPECT_EQ(back->state_mask(), 0xF0u);
    EXPECT_EQ(back->state_value(), 0x10u);
    EXPECT_EQ(back->user_value(), 77u);
    ASSERT_NE(back->timer(), nullptr);
    EXPECT_EQ(back->timer()->period(), 120);
    EXPECT_EQ(back->timer()->cyclic(), SpriteTimer::pingpong);
    ASSERT_NE(back->own_logic(), nullptr);
    ASSERT_EQ(back->own_logic()->events().size(), 1u);
    EXPECT_EQ(back->own_logic()->events()[0].value_names,
              (std::vector<StrCache>{StrCache("calm"), StrCache("angry")}));
    ASSERT_TRUE(back->deformer());
    EXPECT_EQ(typeid(*back->deformer()), typeid(ShiftDeformer));
    // The deformer has to come back linked to the sprite that was read, not just with its own
    // fields.
    EXPECT_EQ(back->deformer()->parent(), back.get());
    EXPECT_EQ(back->deformer()->state_mask(), 1u);
    ASSERT_EQ(back->controllers().size(), 1u);
    EXPECT_EQ(back->controllers().front()->parent(), back.get());

    // Not stored: the data provider, started flags, state words, the prepared geometry.
    std::string answer;
    // The provider set on top answers true to everything, so false here means that it was not
    // carried over.
    EXPECT_FALSE(back->query_data("x", answer));
    EXPECT_FALSE(back->is_started());
    EXPECT_EQ(back->state(), 0u);
    EXPECT_FALSE(back->is_prepared());

    ASSERT_EQ(back->children().size(), 2u);
    Sprite* ba = back->first_child();
    Sprite* bb = back->next_child(ba);
    EXPECT_EQ(typeid(*ba), typeid(QuadSprite));
    EXPECT_EQ(ba->position(), Vector2<float>(7, 8));
    EXPECT_EQ(ba->parent(), back.get());
    EXPECT_EQ(bb->parent(), back.get());
    // The dead mark is stored, and a dead child keeps its place in the list.
    EXPECT_TRUE(bb->is_dead());
    // Written once and referred to twice, so it must come back as one shared object and not as two
    // equal ones.
    EXPECT_EQ(bb->own_logic(), back->own_logic());
    ASSERT_EQ(ba->children().size(), 1u);
    EXPECT_EQ(ba->first_child()->parent(), ba);
    EXPECT_EQ(ba->first_child()->inherit(), u32(IF_TRANSFORMATION | IF_DEFORMERS));
    EXPECT_EQ(again.get(), ba);
    // The second handle counts on the same counter as the sprite; a counter of its own would free
    // the sprite too early.
    EXPECT_EQ(again.counter(), ba->current_counter());

    // Written again, the same bytes.
    EXPECT_EQ(write_bytes([&](BStream& s) {
                  // Same two references in the same order as in the first write, since the ids
                  // follow the order in which objects are met.
                  write_shared(s, back);
                  write_shared(s, again);
              }),
              bytes);
}

TEST_F(SpriteFileTest, OlderVersionsLeaveTheFieldsTheyLack)
{
    for (u8 version = 0; version <= 4; ++version) {
        SCOPED_TRACE(int(version));
        // A new sprite in each round, so a field the version lacks shows its default and not a
        // value from the round before.
        Sprite s;
        // Calls read directly, so the bytes start at the version and carry no object id or class
        // name.
        read_bytes(sprite_record(version), [&](BStream& in) { s.read(in); });
        EXPECT_EQ(s.name(), StrCache("old"));
        EXPECT_EQ(s.position(), Vector2<float>(1, 2));
        EXPECT_EQ(s.pivot(), Vector2<float>(3, 4));
        EXPECT_EQ(s.size(), Vector2<float>(50, 60));
        EXPECT_EQ(s.rotation(), 0.25f);
        EXPECT_EQ(s.scale(), Vector2<float>(2, 3));
        EXPECT_EQ(s.depth(), 9.0f);
        EXPECT_EQ(s.color(), Color(0.1f, 0.2f, 0.3f, 0.4f));
        EXPECT_EQ(s.render_state(), 0x105u);
        EXPECT_EQ(s.inherit(), 0x41u);
        EXPECT_EQ(s.state_mask(), 4u);
        EXPECT_EQ(s.visibility(), 1);
        EXPECT_EQ(s.order(), 6);
        // Version 0 has no pick mode, which leaves the default of 1; the record gives 2 from
        // version 1 on.
        EXPECT_EQ(s.pick_mode(), version >= 1 ? 2 : 1);
        EXPECT_EQ(s.shape(), version >= 3 ? shape_ellipse : shape_rectangle);
        EXPECT_FALSE(s.deformer());
    }

    // Version 2 reads the deformer, not the shape.
    Bytes b;
    std::vector<u8> v2 = sprite_record(2);
    // A null reference is a lone -1, four bytes at the very end of a version-2 record.
    v2.resize(v2.size() - 4); // drop the empty deformer reference
    b.data = v2;
    // A reference to a new object is its id, its class name, its record and a closing -1. The ids
    // 0 and 1 do not clash with the text id 100 used earlier in the record.
    b.i32v(0);
    text(b, 1, "class tev::test::ShiftDeformer");
    b.u8v(0);
    base(b);
    b.i32v(-1);
    Sprite with_deformer;
    read_bytes(b.data, [&](BStream& in) { with_deformer.read(in); });
    ASSERT_TRUE(with_deformer.deformer());
    EXPECT_EQ(typeid(*with_deformer.deformer()), typeid(ShiftDeformer));
    // A version-2 record ends with the deformer, so the shape keeps its default.
    EXPECT_EQ(with_deformer.shape(), shape_rectangle);

    // Version 3 keeps its controllers after the logic reference.
    const std::vector<u8> v3 = sprite_record(
        3,
        [](Bytes& c) {
        c.u32v(3);
        for (i32 i = 0; i < 3; ++i) {
            c.i32v(10 + i);
            // The class name is spelled out once with id 1; the second and third controllers give
            // only that id.
            if (i == 0)
                text(c, 1, "class tev::SpriteController");
            else
                c.i32v(1);
            c.u8v(2);
            // The mask is the index, 0, 1 or 2, so the loop below can check that the order is
            // kept.
            base(c, u32(i), 0);
            // Momentary is set and fleeting is not.
            c.u8v(1).u8v(0);
            c.i32v(-1);
        }
    },
        empty_list);
    Sprite with_controllers;
    read_bytes(v3, [&](BStream& in) { with_controllers.read(in); });
    ASSERT_EQ(with_controllers.controllers().size(), 3u);
    u32 i = 0;
    for (const SharedPtr<SpriteBase>& c : with_controllers.controllers()) {
        EXPECT_EQ(c->state_mask(), i++);
        EXPECT_TRUE(dynamic_cast<SpriteController*>(c.get())->momentary());
    }

    Sprite s;
    std::vector<u8> v5 = sprite_record(4);
    // The first byte is the version, and 5 is one above the newest that read accepts.
    v5[0] = 5;
    EXPECT_THAT(read_error(v5, [&](BStream& in) { s.read(in); }), HasSubstr("unsupported version."));
}

// Reads every proper prefix of a record, from no bytes to all but the last. Each must fail with
// the same error, so a cut never passes for a complete record, whatever object it falls in.
TEST_F(SpriteFileTest, EveryCutOfATreeFailsCleanly)
{
    SharedPtr<Sprite> top(new Sprite);
    top->set_deformer(SharedPtr<SpriteDeformer>(new ShiftDeformer));
    // Called only so that the sprite has a logic object; with the deformer, child and grandchild
    // the cuts then fall inside nested records of several kinds.
    top->logic_for_edit();
    top->add_child(make("a"));
    top->first_child()->add_child(make("b"));
    const std::vector<u8> bytes = write_bytes([&](BStream& s) { write_shared(s, top); });
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const std::vector<u8> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_THAT(read_error(cut,
                               [](BStream& s) {
                                   SharedPtr<Sprite> out;
                                   read_shared(s, out);
                               }),
                    HasSubstr("unexpected end of buffer."))
            << n << " of " << bytes.size();
    }
}

// The records are built by hand, because they hold links that a normal tree does not have. Objects
// and texts take their ids from one sequence: object 0, class name 1, sprite name 2, child 3,
// child's name 4.
TEST_F(SpriteFileTest, ARecordThatWouldHoldItselfIsRefused)
{
    // Object 0 lists itself as its child.
    Bytes self;
    self.i32v(0);
    text(self, 1, "class tev::Sprite");
    self.u8v(4);
    base(self);
    plain_fields(self, 2, "self");
    // One child, given by id 0, which is the sprite whose record is still being read.
    self.u32v(1).i32v(0).i32v(-1);
    plain_tail(self);
    self.i32v(-1);
    EXPECT_THAT(read_sprite_error(self.data), HasSubstr("bad object reference."));

    // Object 0 has a child (3) that lists object 0 as its own child.
    Bytes loop;
    loop.i32v(0);
    text(loop, 1, "class tev::Sprite");
    loop.u8v(4);
    base(loop);
    plain_fields(loop, 2, "top");
    // The child is a new object with id 3. Its class is the text already met as 1, and the 4 that
    // follows is the record version.
    loop.u32v(1).i32v(3).i32v(1).u8v(4);
    // The parent is object 0, which is correct here; only the child list below closes the loop.
    base(loop, 0, 0, 0);
    plain_fields(loop, 4, "child");
    // The child's own list names its parent, so the two would hold each other and never be freed.
    loop.u32v(1).i32v(0).i32v(-1);
    plain_tail(loop);
    loop.i32v(-1);
    plain_tail(loop);
    loop.i32v(-1);
    EXPECT_THAT(read_sprite_error(loop.data), HasSubstr("bad object reference."));

    // The same bytes with the inner list empty read fine.
    Bytes fine;
    fine.i32v(0);
    text(fine, 1, "class tev::Sprite");
    fine.u8v(4);
    base(fine);
    plain_fields(fine, 2, "top");
    fine.u32v(1).i32v(3).i32v(1).u8v(4);
    base(fine, 0, 0, 0);
    plain_fields(fine, 4, "child");
    // The only difference from the record above, which shows that the loop causes the refusal and
    // not a mistake in the hand-written bytes.
    fine.u32v(0);
    plain_tail(fine);
    fine.i32v(-1);
    plain_tail(fine);
    fine.i32v(-1);
    EXPECT_EQ(read_sprite_error(fine.data), "");

    // A child that another sprite claims as its own.
    SharedPtr<Sprite> other(new Sprite);
    SharedPtr<Sprite> top(new Sprite);
    SharedPtr<Sprite> child(new Sprite);
    top->add_child(child);
    // The child stays in top's list while its parent link names other. Since other is written
    // first, the child's record can refer to it by id.
    child->set_parent(other.get());
    const std::vector<u8> claimed = write_bytes([&](BStream& s) {
        write_shared(s, other);
        write_shared(s, top);
    });
    EXPECT_THAT(read_error(claimed,
                           [](BStream& s) {
                               SharedPtr<Sprite> a, b;
                               read_shared(s, a);
                               read_shared(s, b);
                           }),
                HasSubstr("bad object reference."));
    // Puts the link right again before the sprites are destroyed.
    child->set_parent(top.get());
}

TEST_F(SpriteFileTest, SpriteFilesLoadWithTheirReferencesAndCloneApart)
{
    TempDir dir("sprite-files");
    CurrentDirGuard cwd(dir.path());
    SharedPtr<Res> res(new Res());
    res->add_source(100, SharedPtr<ResSource>(new FileResSource(FilePath(""))));
    res->add_loader(rtti::TypeName<Sprite>::get(), SharedPtr<ResLoader>(new SpriteLoader));

    // Writes a sprite the way a sprite file holds it, as one shared reference. The stream closes
    // on return, so the file can be read straight away.
    auto save = [&](const char* name, const SharedPtr<Sprite>& s) {
        const std::vector<u8> bytes = write_bytes([&](BStream& out) { write_shared(out, s); });
        std::ofstream f(dir.path() / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    SharedPtr<RefSprite> panel(new RefSprite);
    panel->set_name(StrCache("panel"));
    // The handle only holds the name for now; art/gem.spr is written a few lines further down,
    // before anything is loaded.
    panel->other = ResHandle<Sprite>("art/gem.spr");
    panel->add_child(make("inner", {4, 4}));
    save("panel.spr", panel);
    std::filesystem::create_directories(dir.path() / "art");
    save("art/gem.spr", make<QuadSprite>("gem", {1, 1}, {10, 10}));
    {
        std::ofstream f(dir.path() / "junk.spr", std::ios::binary);
        f << "not a sprite at all";
    }

    ResHandle<Sprite> handle("panel.spr");
    Sprite* loaded = handle.get();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(typeid(*loaded), typeid(RefSprite));
    EXPECT_EQ(loaded->name(), StrCache("panel"));
    // The reference was loaded within the same request.
    auto* ref = static_cast<RefSprite*>(loaded);
    // Asked before the arrow operator is used, since that could load the file itself. True here
    // means that loading panel.spr also loaded what enum_resources reported.
    EXPECT_TRUE(ref->other.is_loaded());
    EXPECT_EQ(ref->other->name(), StrCache("gem"));

    // A clone is the caller's own.
    SharedPtr<Sprite> copy(rtti::clone(loaded));
    copy->first_child()->set_position(Vector2<float>(50, 50));
    EXPECT_EQ(loaded->first_child()->position(), Vector2<float>(4, 4));
    EXPECT_EQ(copy->parent(), nullptr);

    // A file written from inside a tree brings the tree above its top: refused.
    SharedPtr<Sprite> holder = make("holder");
    SharedPtr<Sprite> inner = make("inner");
    holder->add_child(inner);
    // The record of inner names holder as its parent, so writing inner alone still brings holder
    // into the file.
    save("inner.spr", inner);
    ResHandle<Sprite> parented("inner.spr");
    std::string refused;
    try {
        parented.get();
    } catch (const Exception& e) {
        refused = e.what();
    }
    EXPECT_THAT(refused, HasSubstr("bad object reference."));

    ResHandle<Sprite> junk("junk.spr");
    std::string failure;
    try {
        junk.get();
    } catch (const Exception& e) {
        failure = e.what();
    }
    // Bytes that are no sprite record end in the general loading error, while the parented file
    // above keeps its own message.
    EXPECT_THAT(failure, HasSubstr("unable to load"));
}

// CountedSprite::live shows whether sprites that exist only because a record mentioned them are
// freed again after the load.
TEST_F(SpriteFileTest, AParentMetFirstInsideARecordIsFreedWithTheFile)
{
    // Runs the loader on bytes in memory without a resource manager; the name test.spr only fills
    // the key.
    auto load = [](const std::vector<u8>& bytes) {
        auto* buffer = new MemBuffer(BM_READ);
        // swap takes the contents away, so it gets a copy and the caller's bytes stay as they
        // were.
        std::vector<u8> copy = bytes;
        buffer->swap(copy);
        SharedPtr<ResFile> file(new ResFile);
        file->buffer = SharedPtr<Buffer>(buffer);
        SpriteLoader loader;
        return dynamic_pointer_cast<Sprite>(
            loader.load_from_file(ResKey(rtti::TypeName<Sprite>::get(), ResID("test.spr")), file));
    };
    // A controller of the file's top whose record brings a parent in full: one that holds the
    // controller too (a subtree written from a child) and one that does not (a damaged file).
    for (const bool parent_holds : {true, false}) {
        SCOPED_TRACE(parent_holds ? "the parent holds the controller" : "the parent does not hold it");
        std::vector<u8> bytes;
        {
            auto top = make<CountedSprite>("top");
            auto parent = make<CountedSprite>("parent");
            SharedPtr<SpriteBase> controller(new SpriteController);
            // The controller ends up in top's list with its parent link at parent. Nothing else in
            // the file leads to parent, so its whole record is written inside that of the
            // controller.
            top->add_controller(controller);
            if (parent_holds)
                parent->add_controller(controller);
            else
                controller->set_parent(parent.get());
            bytes = write_bytes([&](BStream& s) { write_shared(s, SharedPtr<Sprite>(top)); });
            // Both links are undone by hand so that the two sprites are freed at the end of the
            // block. The controller's link is set last and so ends up at top.
            parent->clear_controllers();
            controller->set_parent(top.get());
        }
        // The originals must be gone, or the counts after the load would include them.
        ASSERT_EQ(CountedSprite::live, 0);
        {
            SharedPtr<Sprite> loaded = load(bytes);
            ASSERT_TRUE(loaded);
            EXPECT_EQ(loaded->name(), StrCache("top"));
            ASSERT_EQ(loaded->controllers().size(), 1u);
            // The parent is gone, and so is the link to it.
            EXPECT_EQ(loaded->controllers().front()->parent(), nullptr);
            // Only the top is left; the parent read from inside the controller's record has been
            // freed.
            EXPECT_EQ(CountedSprite::live, 1);
        }
        EXPECT_EQ(CountedSprite::live, 0);
    }

    // A file written from inside a tree: refused, and the tree above its top is freed.
    std::vector<u8> inner_file;
    {
        auto holder = make<CountedSprite>("holder");
        auto inner = make<CountedSprite>("inner");
        holder->add_child(inner);
        // The leaf gives the refused file something below its top as well, so the final count
        // covers sprites on both sides of it.
        inner->add_child(make<CountedSprite>("leaf"));
        inner_file = write_bytes([&](BStream& s) { write_shared(s, SharedPtr<Sprite>(inner)); });
    }
    ASSERT_EQ(CountedSprite::live, 0);
    std::string refused;
    try {
        load(inner_file);
    } catch (const Exception& e) {
        refused = e.what();
    }
    EXPECT_THAT(refused, HasSubstr("bad object reference."));
    // The exception must leave nothing behind: holder, inner and leaf were created during the
    // read, if at all, and have no owner now.
    EXPECT_EQ(CountedSprite::live, 0);
}

// A sprite refers to its parent as well as to its children, so cloning from the middle of a tree
// meets a link that leads out of the subtree.
TEST_F(SpriteFileTest, ASubtreeClonesWithoutItsParentOnceTheParentIsReserved)
{
    auto top = make("top");
    auto mid = make("mid");
    auto leaf = make("leaf");
    top->add_child(mid);
    mid->add_child(leaf);

    SharedPtr<Sprite> copy;
    {
        rtti::CloneScope scope;
        // Must come before the clone, within the same scope: the registry then knows top, and the
        // link from mid to it becomes null in the copy instead of leading to the old tree or a
        // copy of it.
        rtti::CloneRegistry::reserve(static_cast<const SpriteBase*>(top.get()));
        copy = SharedPtr<Sprite>(rtti::clone(mid.get()));
    }
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_EQ(copy->name(), StrCache("mid"));
    ASSERT_EQ(copy->children().size(), 1u);
    // Links inside the subtree are still redirected to the copies.
    EXPECT_EQ(copy->first_child()->parent(), copy.get());
    EXPECT_NE(copy->first_child(), leaf.get());
    EXPECT_EQ(top->children().size(), 1u);
}

} // namespace
} // namespace tev::test
