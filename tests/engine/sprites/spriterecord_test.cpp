// Records of the sprite base, the controller and the deformer; cloning of controller trees.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "engine/base/rtticlone.h"
#include "tests/engine/sprites/spritetest.h"

namespace tev::test {
namespace {

using testing::HasSubstr;

// root (loop timer) > ctrl (momentary, fleeting, own timer) > nested
//                  > deformer
struct Tree {
    SharedPtr<SpriteBase> root{new SpriteBase};
    SharedPtr<SpriteController> ctrl{new SpriteController};
    SharedPtr<SpriteController> nested{new SpriteController};
    SharedPtr<SpriteDeformer> deformer{new SpriteDeformer};

    Tree()
    {
        SpriteTimer* t = make_timer(250, SpriteTimer::loop);
        t->set_coeff_law(SpriteTimer::cos);
        root->set_timer(t);
        // Mask 3 with value 1 asks for bit 0 set and bit 1 clear in the state word.
        root->set_state_condition(3, 1);
        root->set_user_value(77);
        ctrl->set_momentary(true);
        ctrl->set_fleeting(true);
        ctrl->set_timer(make_timer(400));
        ctrl->set_user_value(5);
        nested->set_state_condition(8, 8);
        deformer->set_state_condition(2, 2);
        ctrl->add_controller(nested);
        // The order of these two calls fixes the list order, and the tests rely on it when they
        // expect the controller at index 0 and the deformer at index 1.
        root->add_controller(ctrl);
        root->add_controller(deformer);
    }
};

// The returned handle is the only one left after the read, so the tree lives as long as the caller
// keeps it.
SharedPtr<SpriteBase> read_tree(const std::vector<u8>& bytes)
{
    SharedPtr<SpriteBase> out;
    read_bytes(bytes, [&](BStream& s) { read_shared(s, out); });
    return out;
}

// Gives bare pointers for comparison and casting. They hold nothing alive and are good only while
// the owner keeps its list.
std::vector<SpriteBase*> list_of(const SpriteBase& o)
{
    std::vector<SpriteBase*> out;
    for (const SharedPtr<SpriteBase>& c : o.controllers())
        out.push_back(c.get());
    return out;
}

TEST_F(SpriteTest, TreeRecordRoundTrip)
{
    Tree tree;
    // Two objects now share one timer, so the record has to name it twice and the reader has to
    // join the two again.
    tree.deformer->set_timer(tree.root->timer());
    // The word 1 meets the root's condition, as 1 & 3 = 1, before the tick that has to start the
    // controller.
    tree.root->set_state_word(1);
    SpriteBase::tick(*tree.root, 100); // run-time state is not stored
    ASSERT_TRUE(tree.ctrl->is_started());
    const std::vector<u8> bytes = write_bytes([&](BStream& s) { write_shared(s, tree.root); });
    SharedPtr<SpriteBase> root = read_tree(bytes);

    ASSERT_TRUE(root);
    // Compares the exact type: a derived object in its place would pass a dynamic_cast but not
    // this.
    EXPECT_EQ(typeid(*root), typeid(SpriteBase));
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_EQ(root->state_mask(), 3u);
    EXPECT_EQ(root->state_value(), 1u);
    EXPECT_EQ(root->user_value(), 77u);
    EXPECT_FALSE(root->is_started());
    ASSERT_NE(root->timer(), nullptr);
    EXPECT_EQ(root->timer()->period(), 250);
    EXPECT_EQ(root->timer()->cyclic(), SpriteTimer::loop);
    EXPECT_EQ(root->timer()->coeff_law(), SpriteTimer::cos);
    EXPECT_FALSE(root->timer()->is_started());

    const std::vector<SpriteBase*> list = list_of(*root);
    ASSERT_EQ(list.size(), 2u);
    auto* ctrl = dynamic_cast<SpriteController*>(list[0]);
    auto* deformer = dynamic_cast<SpriteDeformer*>(list[1]);
    ASSERT_NE(ctrl, nullptr);
    ASSERT_NE(deformer, nullptr);
    EXPECT_EQ(ctrl->parent(), root.get());
    EXPECT_EQ(deformer->parent(), root.get());
    EXPECT_TRUE(ctrl->momentary());
    EXPECT_TRUE(ctrl->fleeting());
    EXPECT_EQ(ctrl->user_value(), 5u);
    ASSERT_NE(ctrl->timer(), nullptr);
    EXPECT_EQ(ctrl->timer()->period(), 400);
    EXPECT_EQ(deformer->state_mask(), 2u);
    EXPECT_EQ(deformer->timer(), root->timer()); // one timer, named twice
    // The word was 1 when the tree was written, so the 0 shows that it is not part of the record.
    EXPECT_EQ(root->state(), 0u);

    ASSERT_EQ(ctrl->controllers().size(), 1u);
    SpriteBase* nested = ctrl->controllers().front().get();
    EXPECT_EQ(typeid(*nested), typeid(SpriteController));
    EXPECT_EQ(nested->parent(), ctrl);
    EXPECT_EQ(nested->state_value(), 8u);

    // Handles read for an object share its own count block.
    EXPECT_EQ(root.counter(), root->current_counter());
    // The read leaves no handle of its own behind, so dropping this one releases the tree.
    EXPECT_EQ(root.use_count(), 1);
    EXPECT_EQ(root->controllers().front().counter(), ctrl->current_counter());

    // Written again, the tree gives the same bytes.
    EXPECT_EQ(write_bytes([&](BStream& s) { write_shared(s, root); }), bytes);
}

// The fixed part of a version-2 base record without parent, timer or controllers.
Bytes base_v2(u32 mask = 0, u32 value = 0, u32 user = 0)
{
    // The -1 entries are null references and the closing 0 is the number of controllers. With mask
    // and value at 0 the state condition asks for no bits.
    return Bytes().u8v(2).i32v(-1).i32v(-1).u32v(mask).u32v(value).i32v(-1).u32v(user).u32v(0);
}

TEST_F(SpriteTest, OlderBaseRecords)
{
    SpriteBase o;
    // A user value and a controller are set beforehand, so that fields an older record does not
    // mention can be seen to survive the read.
    o.set_user_value(5);
    o.add_controller(SharedPtr<SpriteBase>(new SpriteController));

    // Version 0 leaves the user value and the controllers.
    read_bytes(Bytes().u8v(0).i32v(-1).i32v(-1).u32v(6).u32v(2).i32v(-1).data, [&](BStream& s) { o.read(s); });
    EXPECT_EQ(o.state_mask(), 6u);
    EXPECT_EQ(o.state_value(), 2u);
    EXPECT_EQ(o.user_value(), 5u);
    // The list kept its one controller, as the record ended before any count.
    EXPECT_EQ(o.controllers().size(), 1u);

    // Version 1 reads the user value, not the list.
    read_bytes(Bytes().u8v(1).i32v(-1).i32v(-1).u32v(0).u32v(0).i32v(-1).u32v(9).data, [&](BStream& s) { o.read(s); });
    EXPECT_EQ(o.user_value(), 9u);
    ASSERT_EQ(o.controllers().size(), 1u);

    // Version 2 replaces the list; the controllers dropped lose their link.
    SharedPtr<SpriteBase> old = o.controllers().front();
    read_bytes(base_v2(0, 0, 1).data, [&](BStream& s) { o.read(s); });
    EXPECT_TRUE(o.controllers().empty());
    // A link left behind would point to an owner that no longer knows this controller and might be
    // destroyed first.
    EXPECT_EQ(old->parent(), nullptr);
}

TEST_F(SpriteTest, ControllerAndDeformerRecordVersions)
{
    // Version 0: neither flag; version 1: momentary only; version 2: both.
    const std::pair<u8, std::vector<u8>> tails[] = {{0, {}}, {1, {1}}, {2, {1, 1}}};
    // Each record is put together as version byte, base record, tail. The tail carries one flag
    // byte per version step, each set to 1, so a flag that reads as false was not in the record.
    for (const auto& [version, tail] : tails) {
        std::vector<u8> bytes = Bytes().u8v(version).data;
        const std::vector<u8> base = base_v2().data;
        bytes.insert(bytes.end(), base.begin(), base.end());
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        SpriteController c;
        read_bytes(bytes, [&](BStream& s) { c.read(s); });
        // The cast in the message prints the version as a number, since a u8 would come out as a
        // character.
        EXPECT_EQ(c.momentary(), version >= 1) << int(version);
        EXPECT_EQ(c.fleeting(), version >= 2) << int(version);
    }

    SpriteController c;
    // The version byte is all there is, so the expected message also shows that the version is
    // refused before anything further is read.
    std::vector<u8> v3 = Bytes().u8v(3).data;
    EXPECT_THAT(read_error(v3, [&](BStream& s) { c.read(s); }), HasSubstr("unsupported version."));
    SpriteDeformer d;
    std::vector<u8> d1 = Bytes().u8v(1).data;
    EXPECT_THAT(read_error(d1, [&](BStream& s) { d.read(s); }), HasSubstr("unsupported version."));
    // The outer version 0 is accepted and the 3 belongs to the base record inside, which checks
    // its version by itself.
    std::vector<u8> base3 = Bytes().u8v(0).u8v(3).data;
    EXPECT_THAT(read_error(base3, [&](BStream& s) { d.read(s); }), HasSubstr("unsupported version."));

    // The deformer's record is its version byte and the base record.
    SpriteDeformer plain;
    std::vector<u8> expected = Bytes().u8v(0).data;
    const std::vector<u8> base = base_v2().data;
    expected.insert(expected.end(), base.begin(), base.end());
    EXPECT_EQ(write_bytes([&](BStream& s) { plain.write(s); }), expected);
}

TEST_F(SpriteTest, EveryCutOfATreeRecordFails)
{
    Tree tree;
    const std::vector<u8> bytes = write_bytes([&](BStream& s) { write_shared(s, tree.root); });
    // The loop covers all lengths short of the full record, so the read is stopped at each field
    // of each object in turn.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const std::vector<u8> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_THAT(read_error(cut, [](BStream& s) {
                        // The target lives inside the lambda, so whatever a failed read has built
                        // is also torn down in every round.
                        SharedPtr<SpriteBase> out;
                        read_shared(s, out);
                    }),
                    HasSubstr("unexpected end of buffer."))
            << n << " of " << bytes.size() << " bytes";
    }
}

TEST_F(SpriteTest, ASubtreeWrittenWithItsParent)
{
    // Written from a child, the parent comes in full in the middle of the child's record.
    SharedPtr<SpriteBase> parent(new SpriteBase);
    SharedPtr<SpriteBase> child(new SpriteController);
    SharedPtr<SpriteBase> sibling(new SpriteController);
    // The period of 40 marks the sibling, so it can be recognised in the tree that is read back.
    sibling->set_timer(make_timer(40));
    parent->add_controller(child);
    parent->add_controller(sibling);
    // The child is written first, then its parent through the link, and the parent's list in turn
    // refers back to the child that is still being written.
    const std::vector<u8> bytes = write_bytes([&](BStream& s) { write_shared(s, child); });

    {
        SharedPtr<SpriteBase> back = read_tree(bytes);
        ASSERT_NE(back->parent(), nullptr);
        SharedPtr<SpriteBase> owner(back->parent()); // nobody owns a parent read this way
        // The first list entry must be the very object that was read, not a second copy of it, and
        // the order of the children must hold.
        EXPECT_EQ(list_of(*owner), (std::vector<SpriteBase*>{back.get(), owner->controllers().back().get()}));
        EXPECT_EQ(owner->controllers().back()->timer()->period(), 40);
    }

    // A cut inside the parent's record, after it took a handle to the child, must not destroy the
    // child under its own read.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const std::vector<u8> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        // Accepts any stream error, not one fixed text: the loop is about a clean end at each cut,
        // whatever the reader reports there.
        EXPECT_THAT(read_error(cut, [](BStream& s) {
                        SharedPtr<SpriteBase> out;
                        read_shared(s, out);
                    }),
                    HasSubstr("Stream"))
            << n << " bytes";
    }
}

TEST_F(SpriteTest, CyclesInARecordAreRefused)
{
    // An object that is its own parent.
    {
        SharedPtr<SpriteBase> a(new SpriteBase);
        a->set_parent(a.get());
        const std::vector<u8> bytes = write_bytes([&](BStream& s) { write_shared(s, a); });
        // The bytes are already taken, so the link to itself is undone before the object goes
        // away.
        a->set_parent(nullptr);
        EXPECT_THAT(read_error(bytes, [](BStream& s) {
                        SharedPtr<SpriteBase> out;
                        read_shared(s, out);
                    }),
                    HasSubstr("bad object reference."));
    }
    // Two objects holding each other as controllers.
    {
        SharedPtr<SpriteBase> a(new SpriteBase);
        SharedPtr<SpriteBase> b(new SpriteBase);
        a->add_controller(b);
        b->add_controller(a);
        a->detach();
        const std::vector<u8> bytes = write_bytes([&](BStream& s) { write_shared(s, a); });
        // Breaks the ring of handles. As long as a and b hold each other, neither count can reach
        // zero and both would stay in memory.
        b->clear_controllers();
        EXPECT_THAT(read_error(bytes, [](BStream& s) {
                        SharedPtr<SpriteBase> out;
                        read_shared(s, out);
                    }),
                    HasSubstr("bad object reference."));
    }
}

TEST_F(SpriteTest, AReferenceOfTheWrongKindIsRefused)
{
    // A base record whose timer names the object itself.
    const std::string type = "class tev::SpriteBase";
    Bytes b;
    // Builds the start of an object by hand. The type name follows as its length and its
    // characters, without a closing zero.
    b.i32v(0).i32v(1).u8v(0).u32v(static_cast<u32>(type.size()));
    b.data.insert(b.data.end(), type.begin(), type.end());
    // Saved before the body is added, so both bad records begin with the same valid object and
    // differ only in their references.
    const std::vector<u8> head = b.data;
    // 0 is the number the record opened with, so the reference leads to an object the reader
    // already knows, but one that is not a timer.
    b.u8v(2).i32v(-1).i32v(0);
    EXPECT_THAT(read_error(b.data, [](BStream& s) {
                    SharedPtr<SpriteBase> out;
                    read_shared(s, out);
                }),
                HasSubstr("bad object reference."));

    // One whose timer names the object's own count block.
    Bytes c;
    c.data = head;
    // The number is known to the reader here too, but it stands for a count block, so being known
    // is not enough: the kind has to fit as well.
    c.u8v(2).i32v(2).i32v(2);
    EXPECT_THAT(read_error(c.data, [](BStream& s) {
                    SharedPtr<SpriteBase> out;
                    read_shared(s, out);
                }),
                HasSubstr("bad object reference."));
}

TEST_F(SpriteTest, DeepNestingIsRefused)
{
    auto chain = [](int depth) {
        SharedPtr<SpriteBase> top(new SpriteBase);
        // A bare pointer is enough to walk down, because each new controller is held by the one
        // above it once it has been added.
        SpriteBase* at = top.get();
        for (int i = 0; i < depth; ++i) {
            SharedPtr<SpriteBase> next(new SpriteController);
            at->add_controller(next);
            at = next.get();
        }
        return write_bytes([&](BStream& s) { write_shared(s, top); });
    };
    // The limit lies somewhere between 200 and 300 levels; the test does not fix the exact value.
    // Writing the deeper chain works, and only reading it back is refused.
    EXPECT_TRUE(read_tree(chain(200)));
    EXPECT_THAT(read_error(chain(300), [](BStream& s) {
                    SharedPtr<SpriteBase> out;
                    read_shared(s, out);
                }),
                HasSubstr("sprite tree nested too deeply."));
}

// ---------------------------------------------------------------------------------------------
// Cloning

TEST_F(SpriteTest, CloneOfATree)
{
    Tree tree;
    tree.root->set_transient(true);
    // Sets a state the copy can be checked for: a clone takes the state word along, whereas a
    // record drops it.
    tree.root->set_state_word(1);
    SpriteBase::tick(*tree.root, 100);
    ASSERT_TRUE(tree.ctrl->is_started());

    SharedPtr<SpriteBase> copy(rtti::clone(tree.root.get()));
    // The clone has closed the scope it opened, so the next clone does not find this one's table
    // of copies.
    EXPECT_EQ(rtti::CloneRegistry::depth(), 0);
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_EQ(copy->state(), 1u);
    EXPECT_EQ(copy->state_mask(), 3u);
    EXPECT_EQ(copy->user_value(), 77u);
    EXPECT_TRUE(copy->transient());
    // The original is running at this moment, but the copy begins stopped, with its timer reset.
    EXPECT_FALSE(copy->is_started());
    EXPECT_FALSE(copy->active());
    ASSERT_NE(copy->timer(), nullptr);
    // A shared timer would let the reset of the copy stop the original.
    EXPECT_NE(copy->timer(), tree.root->timer());
    EXPECT_EQ(copy->timer()->cyclic(), SpriteTimer::loop);
    EXPECT_FALSE(copy->timer()->is_started()); // reset

    const std::vector<SpriteBase*> list = list_of(*copy);
    ASSERT_EQ(list.size(), 2u);
    auto* ctrl = dynamic_cast<SpriteController*>(list[0]);
    ASSERT_NE(ctrl, nullptr);
    EXPECT_NE(ctrl, tree.ctrl.get());
    // Links inside the tree lead to the copies and not back to the originals, here and one level
    // further down.
    EXPECT_EQ(ctrl->parent(), copy.get());
    EXPECT_TRUE(ctrl->momentary());
    EXPECT_TRUE(ctrl->fleeting());
    EXPECT_FALSE(ctrl->is_started());
    EXPECT_NE(ctrl->timer(), copy->timer()); // each copy resets a timer of its own
    ASSERT_EQ(ctrl->controllers().size(), 1u);
    EXPECT_EQ(ctrl->controllers().front()->parent(), ctrl);
    EXPECT_NE(dynamic_cast<SpriteDeformer*>(list[1]), nullptr);
    EXPECT_EQ(list[1]->parent(), copy.get());
}

TEST_F(SpriteTest, CloneOfASubtree)
{
    Tree tree;
    // With the parent reserved, the copy has none.
    {
        // The scope has to stay open around both calls: the reservation is made in it, and the
        // clone that follows must still find it.
        rtti::CloneScope scope;
        // Must come before the clone, which would otherwise follow the parent link and copy the
        // whole tree, as the second half shows.
        rtti::CloneRegistry::reserve(static_cast<SpriteBase*>(tree.root.get()));
        SharedPtr<SpriteBase> copy(rtti::clone(static_cast<SpriteBase*>(tree.ctrl.get())));
        EXPECT_EQ(copy->parent(), nullptr);
        // The reservation cuts the link upwards only; the controller below is still copied.
        EXPECT_EQ(copy->controllers().size(), 1u);
    }
    // Without, the parent's whole tree is copied with it.
    SharedPtr<SpriteBase> copy(rtti::clone(static_cast<SpriteBase*>(tree.ctrl.get())));
    ASSERT_NE(copy->parent(), nullptr);
    // The copied parent has no owner yet, so this handle takes the new tree and releases it at the
    // end of the test.
    SharedPtr<SpriteBase> top(copy->parent());
    EXPECT_NE(top.get(), tree.root.get());
    // The copy asked for is the same object that stands first in its new parent's list, so the
    // controller was copied once and kept its place.
    EXPECT_EQ(list_of(*top).front(), copy.get());
    EXPECT_EQ(top->controllers().size(), 2u);
}

} // namespace
} // namespace tev::test
