// The chunk pools that skin nodes and atoms come from, and documents read again into reused chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/base/rtti.h"
#include "engine/skin/skinio.h"
#include "tests/engine/skin/skintest.h"

namespace tev {
namespace {

using test::binary_of;
using test::parse_skin;
using test::read_binary;

TEST(ChunkPool, ChunksAreDistinctAlignedAndReused)
{
    detail::ChunkPool pool(40);
    std::vector<void*> chunks;
    std::set<std::uintptr_t> seen;
    // More than one block's worth.
    for (int i = 0; i < 5000; ++i) {
        void* p = pool.allocate();
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        EXPECT_EQ(at % alignof(std::max_align_t), 0u) << i;
        EXPECT_TRUE(seen.insert(at).second) << i;
        // A chunk holds its whole size: writing it must not reach a neighbour.
        std::memset(p, i & 0xff, 40);
        chunks.push_back(p);
    }
    for (int i = 0; i < 5000; ++i)
        EXPECT_EQ(*static_cast<unsigned char*>(chunks[static_cast<std::size_t>(i)]), i & 0xff) << i;
    pool.release(chunks[7]);
    pool.release(chunks[3]);
    EXPECT_EQ(pool.allocate(), chunks[3]);
    EXPECT_EQ(pool.allocate(), chunks[7]);
    for (void* p : chunks)
        pool.release(p);
}

TEST(ChunkPool, FreedChunksComeBackInTheOrderTheyWereFirstCutWhateverOrderTheyWereFreedIn)
{
    // Sizes from below the alignment to chunks that need blocks larger than the usual ones.
    for (const std::size_t size : {std::size_t(1), std::size_t(40), std::size_t(176), std::size_t(3000)}) {
        detail::ChunkPool pool(size);
        std::vector<void*> first;
        for (int i = 0; i < 2000; ++i) {
            first.push_back(pool.allocate());
            std::memset(first.back(), i & 0xff, size);
        }
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(*static_cast<unsigned char*>(first[static_cast<std::size_t>(i)]), i & 0xff) << size << " " << i;

        // Freed in a scattered order, taken again in the original one: a tree read into the chunks
        // of a freed one lies as close together as the first did.
        std::vector<void*> scattered = first;
        for (std::size_t i = 0; i < scattered.size(); ++i)
            std::swap(scattered[i], scattered[(i * 7919) % scattered.size()]);
        for (void* p : scattered)
            pool.release(p);
        for (std::size_t i = 0; i < first.size(); ++i)
            ASSERT_EQ(pool.allocate(), first[i]) << size << " " << i;

        // A few freed across blocks: the earliest first, then fresh chunks after the last block.
        pool.release(first[1500]);
        pool.release(first[3]);
        pool.release(first[900]);
        EXPECT_EQ(pool.allocate(), first[3]) << size;
        EXPECT_EQ(pool.allocate(), first[900]) << size;
        EXPECT_EQ(pool.allocate(), first[1500]) << size;
        void* fresh = pool.allocate();
        EXPECT_EQ(std::find(first.begin(), first.end(), fresh), first.end()) << size;
        for (void* p : first)
            pool.release(p);
        pool.release(fresh);
    }
}

class SkinPoolTest : public testing::Test {
protected:
    void SetUp() override { register_skin_types(); }
};

TEST_F(SkinPoolTest, ObjectsMadeByTheRegistryGoBackToTheirPools)
{
    // The registry's own creation and destruction use the classes' pools as `new` and `delete` do.
    for (const char* name : {"class tev::SkinNode", "class tev::ConstantAtom", "class tev::FuncAtom"}) {
        const rtti::TypeDesc& desc = *rtti::Registry::instance().find_type(StrCache(name));
        void* storage = desc.allocate();
        void* object = desc.construct(storage);
        desc.destroy(object);
        desc.deallocate(storage);
    }
    SharedObject* node = rtti::create<SharedObject>(StrCache("class tev::SkinNode"));
    ASSERT_NE(dynamic_cast<SkinNode*>(node), nullptr);
    delete node;
}

TEST_F(SkinPoolTest, ADocumentReadAgainIntoReusedChunksIsTheSame)
{
    const std::string text = "a <t u> =cat(#\"A\" *.b [x y]) : c.d { d 1\n e &f.g\n <> 2 }\n"
                             "b \"quoted text that is long\"\n#[define A 2]\n";
    const std::vector<u8> data = binary_of(parse_skin(text));
    const std::string expected = skin_tree_text(*parse_skin(text));
    for (int round = 0; round < 3; ++round) {
        SharedPtr<SkinNode> back = read_binary(data);
        EXPECT_EQ(binary_of(back), data) << round;
        EXPECT_EQ(skin_tree_text(*back), expected) << round;
    }
}

} // namespace
} // namespace tev
