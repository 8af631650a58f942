/*
 * Checks the reference counting behind SharedPtr, WeakPtr and SharedObject by reading the counters
 * and counting destructions. A block carries use, the number of strong handles, and refs, which
 * adds the weak handles and, for a SharedObject, one ref held by the object itself. Losing the
 * last strong handle destroys the object and nulls the block's pointer, but the block stays out of
 * the pool until its refs are gone too. Later tests cover block identity in a stream and the
 * growth of RefPool, whose state carries over from one test to the next.
 */
#include "engine/base/sharedptr.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/stream.h"

namespace tev {
namespace {

// Counts its own destructions.
struct Tracked : SharedObject {
    // The counter must outlive the object, so tests declare it before the handles and objects that
    // use it.
    explicit Tracked(int* deaths) : deaths(deaths) {}
    ~Tracked() override { ++*deaths; }
    int* deaths;
    SharedPtr<Tracked> child;
};

// Has no SharedObject base, so the object holds no ref of its own and ref_count() counts handles
// alone.
struct Plain {
    explicit Plain(int* deaths) : deaths(deaths) {}
    virtual ~Plain() { ++*deaths; }
    int* deaths;
};
struct PlainDerived : Plain {
    using Plain::Plain;
};

TEST(SharedPtr, HandlesMadeSeparatelyFromOneSharedObjectShareItsBlock)
{
    int deaths = 0;
    auto* raw = new Tracked(&deaths);
    SharedPtr<Tracked> a(raw);
    // Wrapping the same raw pointer again works because a SharedObject leads to its existing
    // block, even through the base type.
    SharedPtr<SharedObject> b(static_cast<SharedObject*>(raw));
    ASSERT_EQ(a.counter(), b.counter());
    EXPECT_EQ(a.use_count(), 2);
    EXPECT_EQ(a.ref_count(), 3); // two handles and the object's own ref
    a.reset();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(b.use_count(), 1);
    b.reset();
    EXPECT_EQ(deaths, 1);
}

TEST(SharedPtr, CopiesAndConversionsCountUseAndRefs)
{
    int deaths = 0;
    SharedPtr<PlainDerived> d(new PlainDerived(&deaths));
    EXPECT_EQ(d.use_count(), 1);
    EXPECT_EQ(d.ref_count(), 1);
    {
        SharedPtr<Plain> base = d;
        SharedPtr<Plain> copy(base);
        EXPECT_EQ(d.use_count(), 3);
        // A weak handle adds to refs but not to use: d, base and copy make use 3, and weak brings
        // refs to 4.
        WeakPtr<Plain> weak(base);
        EXPECT_EQ(d.use_count(), 3);
        EXPECT_EQ(d.ref_count(), 4);
        SharedPtr<PlainDerived> back = static_pointer_cast<PlainDerived>(base);
        EXPECT_EQ(back.get(), d.get());
        EXPECT_EQ(dynamic_pointer_cast<PlainDerived>(base).get(), d.get());
    }
    EXPECT_EQ(d.use_count(), 1);
    EXPECT_EQ(d.ref_count(), 1);
    d = nullptr;
    EXPECT_EQ(deaths, 1);
}

TEST(SharedPtr, SelfAssignmentAndSameBlockAssignmentChangeNothing)
{
    int deaths = 0;
    auto* raw = new Tracked(&deaths);
    SharedPtr<Tracked> a(raw);
    SharedPtr<Tracked> b(raw);
    const int use = a.use_count();
    const int refs = a.ref_count();
    a = a;
    a = b;
    b = static_cast<const SharedPtr<Tracked>&>(a);
    EXPECT_EQ(a.use_count(), use);
    EXPECT_EQ(a.ref_count(), refs);
    WeakPtr<Tracked> w(a);
    WeakPtr<Tracked> w2(raw);
    w = w2;
    w = a;
    // refs was 3, for a, b and the object's own ref. w and w2 add one each, and reassigning them
    // within the same block adds nothing, giving 5.
    EXPECT_EQ(a.ref_count(), refs + 2);
    EXPECT_EQ(deaths, 0);
}

TEST(SharedPtr, AssigningAChildHeldByTheOnlyHandleKeepsTheChild)
{
    int deaths = 0;
    SharedPtr<Tracked> p(new Tracked(&deaths));
    // Builds a chain of three objects in which each child is owned only by the handle inside its
    // parent.
    p->child = SharedPtr<Tracked>(new Tracked(&deaths));
    p->child->child = SharedPtr<Tracked>(new Tracked(&deaths));
    Tracked* grandchild = p->child->child.get();
    // The source handle lives inside the object being released, so its target has to be counted
    // before the old object is dropped.
    p = p->child; // the parent goes, the child must survive its own parent's destruction
    EXPECT_EQ(deaths, 1);
    ASSERT_TRUE(p);
    EXPECT_EQ(p.use_count(), 1);
    p = p->child;
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(p.get(), grandchild);
    p.reset();
    EXPECT_EQ(deaths, 3);
}

TEST(SharedPtr, MoveLeavesTheSourceEmpty)
{
    int deaths = 0;
    SharedPtr<Plain> a(new Plain(&deaths));
    SharedPtr<Plain> b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.use_count(), 1);
    SharedPtr<Plain> c(new Plain(&deaths));
    // The object c held loses its only handle here, which is the one death; the object that came
    // through a and b lives on.
    c = std::move(b);
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(b);
    EXPECT_EQ(c.use_count(), 1);
}

TEST(SharedPtr, CustomDeleterGetsTheObject)
{
    // Static storage lets the captureless deleter reach both variables; calls is zeroed because it
    // would keep its value if the test ran again in one process.
    static int calls;
    calls = 0;
    static int target;
    {
        SharedPtr<int> p(&target, [](void* o) {
            EXPECT_EQ(o, &target);
            ++calls;
        });
        SharedPtr<int> q = p;
    }
    EXPECT_EQ(calls, 1);
}

TEST(WeakPtr, ReadsNullOnceTheLastStrongHandleIsGone)
{
    int deaths = 0;
    SharedPtr<Tracked> s(new Tracked(&deaths));
    WeakPtr<Tracked> w(s);
    EXPECT_EQ(w.get(), s.get());
    EXPECT_EQ(w.lock().get(), s.get());
    // This raw pointer adds no ref; reading the block after the reset relies on w, whose ref is
    // the one left.
    RefCounter* block = s.counter();
    s.reset();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(w.get(), nullptr);
    EXPECT_TRUE(w.expired());
    EXPECT_FALSE(w.lock());
    // The block stays valid (and out of the pool) while the weak handle holds it.
    EXPECT_EQ(block->refs, 1);
    EXPECT_EQ(block->use, 0);
    EXPECT_EQ(block->object, nullptr);
}

TEST(WeakPtr, WeakHandlesReadNullDuringTheObjectsDestruction)
{
    struct Watcher : SharedObject {
        WeakPtr<Watcher>* self = nullptr;
        Watcher** seen = nullptr;
        // Looks through the weak handle while the object is being destroyed, so the block's
        // pointer must be nulled before this body runs.
        ~Watcher() override { *seen = self->get(); }
    };
    // Starts non-null, so a null afterwards proves that the destructor ran and stored what it saw.
    Watcher* seen = reinterpret_cast<Watcher*>(1);
    auto* raw = new Watcher;
    WeakPtr<Watcher> w(raw);
    raw->self = &w;
    raw->seen = &seen;
    SharedPtr<Watcher>(raw).reset();
    EXPECT_EQ(seen, nullptr);
}

TEST(WeakPtr, FromARawPlainPointerNeverDestroysTheObject)
{
    int deaths = 0;
    Plain plain(&deaths);
    {
        // The block made here has use 0: get() returns the address, but lock() finds no strong
        // owner to join and yields an empty handle.
        WeakPtr<Plain> w(&plain);
        EXPECT_EQ(w.get(), &plain);
        EXPECT_EQ(w.counter()->use, 0);
        WeakPtr<Plain> copy = w;
        EXPECT_FALSE(copy.lock());
    }
    EXPECT_EQ(deaths, 0);
}

TEST(SharedObject, CopyDoesNotShareTheBlock)
{
    int deaths = 0;
    Tracked a(&deaths);
    // counter() creates the block on demand, while current_counter() only reports one that exists.
    // Its single ref is the object's own.
    RefCounter* block = a.counter();
    Tracked b(a);
    EXPECT_EQ(b.current_counter(), nullptr);
    b = a;
    EXPECT_EQ(b.current_counter(), nullptr);
    EXPECT_EQ(a.counter(), block);
    EXPECT_EQ(block->refs, 1);
    EXPECT_EQ(block->use, 0);
}

TEST(SharedObject, DestroyedOutsideAHandleLeavesWeakHandlesNull)
{
    int deaths = 0;
    WeakPtr<Tracked> w;
    {
        Tracked local(&deaths);
        // No strong handle exists here, so it is the object's own destructor that must clear the
        // block.
        w = WeakPtr<Tracked>(&local);
        EXPECT_EQ(w.get(), &local);
    }
    EXPECT_EQ(w.get(), nullptr);
}

TEST(SharedObject, WritesTheIdentityOfItsBlock)
{
    int deaths = 0;
    Tracked shared(&deaths), other(&deaths), never(&deaths);
    shared.counter();
    other.counter();
    MemBuffer buffer;
    BStream out(&buffer);
    shared.write(out);
    other.write(out);
    shared.write(out);
    never.write(out);
    EXPECT_EQ(never.current_counter(), nullptr);

    buffer.seek(0, 1);
    BStream in(&buffer);
    std::vector<i32> ids(4);
    for (auto& id : ids)
        in >> id;
    // Blocks are numbered by first appearance in the stream: shared gets 0, other 1, and shared
    // again 0. An object without a block writes -1, and writing does not create one.
    EXPECT_EQ(ids, (std::vector<i32>{0, 1, 0, -1}));
}

TEST(SharedObject, ObjectsReadFromOneStreamShareTheBlocksOfOneWriter)
{
    int deaths = 0;
    Tracked a(&deaths), b(&deaths);
    a.counter();
    MemBuffer buffer;
    {
        BStream out(&buffer);
        a.write(out);
        a.write(out);
        b.write(out);
    }
    buffer.seek(0, 1);
    BStream in(&buffer);
    Tracked x(&deaths), y(&deaths), z(&deaths);
    x.counter(); // replaced by the block read
    // Within this reading stream id 0 means one block, so x and y end up on it with one own ref
    // each, making refs 2. b had no block and wrote -1, which leaves z without one.
    x.read(in);
    y.read(in);
    z.read(in);
    ASSERT_NE(x.current_counter(), nullptr);
    EXPECT_EQ(x.current_counter(), y.current_counter());
    EXPECT_EQ(x.current_counter()->refs, 2);
    EXPECT_EQ(z.current_counter(), nullptr);
}

TEST(SharedObject, ReadingFromAShortStreamFails)
{
    int deaths = 0;
    MemBuffer buffer;
    {
        BStream out(&buffer);
        // Two bytes are fewer than the i32 id that read() needs.
        out << u8(1) << u8(0);
    }
    buffer.seek(0, 1);
    BStream in(&buffer);
    Tracked x(&deaths);
    try {
        x.read(in);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("unexpected end of buffer."), std::string::npos) << e.what();
    }
}

TEST(RefPool, FirstBlockHolds16384ChunksAndTheNextTwiceAsMany)
{
    RefPool* pool = RefPool::instance();
    RefPool::Stats s = pool->stats();
    if (s.blocks > 1)
        GTEST_SKIP() << "the pool grew before this test";
    std::vector<RefCounter*> taken;
    // The test for zero blocks starts the loop on an untouched pool, where in_use and capacity are
    // equal and the second condition alone would end it at once.
    while (pool->stats().blocks == 0 || pool->stats().in_use < pool->stats().capacity)
        taken.push_back(RefCounter::allocate());
    s = pool->stats();
    EXPECT_EQ(s.blocks, 1u);
    EXPECT_EQ(s.capacity, 16384u);
    EXPECT_EQ(s.newest_block, 16384u);
    // Chunks of one block are handed out in address order.
    EXPECT_EQ(reinterpret_cast<char*>(taken[taken.size() - 1]) - reinterpret_cast<char*>(taken[taken.size() - 2]),
              static_cast<std::ptrdiff_t>(RefPool::chunk_size));

    // The pool is exactly full, so one more chunk forces a second block of 2 * 16384 = 32768, for
    // 49152 in total.
    taken.push_back(RefCounter::allocate());
    s = pool->stats();
    EXPECT_EQ(s.blocks, 2u);
    EXPECT_EQ(s.newest_block, 32768u);
    EXPECT_EQ(s.capacity, 16384u + 32768u);
    const RefCounter zero{0, 0, nullptr, nullptr};
    EXPECT_EQ(taken.back()->refs, zero.refs);
    EXPECT_EQ(taken.back()->object, nullptr);

    const std::size_t in_use = s.in_use;
    for (RefCounter*& c : taken) {
        // allocate() returns a chunk with refs 0, so a ref is set for release() to drop, and
        // reaching zero returns the chunk. release() also nulls the pointer it is given, hence the
        // loop by reference.
        c->refs = 1;
        RefCounter::release(c);
        EXPECT_EQ(c, nullptr);
    }
    EXPECT_EQ(pool->stats().in_use, in_use - taken.size());
    // Freed chunks are reused: no new block.
    RefCounter* again = RefCounter::allocate();
    EXPECT_EQ(pool->stats().blocks, 2u);
    again->refs = 1;
    RefCounter::release(again);
}

} // namespace
} // namespace tev
