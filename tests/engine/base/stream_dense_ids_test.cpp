// The identity tables of a binary stream as a reader fills them: ids that arrive out of order, over
// gaps, far ahead, or past one storage block, and addresses looked up after reading.
#include <gtest/gtest.h>

#include <malloc.h>

#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "engine/base/strcache.h"
#include "engine/base/stream.h"

namespace tev {
namespace {

using Bytes = std::vector<u8>;

TEST(StreamDenseIds, IdsBoundOutOfOrderAndOverGapsAreFound)
{
    MemBuffer buffer;
    BStream s(&buffer);
    int a = 0, b = 0, c = 0, d = 0;
    s.bind(&b, 2); // ahead of 0 and 1, as a type name's id comes before its object's
    s.bind(&a, 0);
    s.bind(&c, 1);
    s.bind(&d, 40); // a gap the dense ids grow over
    EXPECT_EQ(s.find_object(0), &a);
    EXPECT_EQ(s.find_object(1), &c);
    EXPECT_EQ(s.find_object(2), &b);
    EXPECT_EQ(s.find_object(40), &d);
    for (int id : {3, 39, 41, -5})
        EXPECT_EQ(s.find_object(id), nullptr) << id;
    EXPECT_EQ(s.find_id(&a), 0);
    EXPECT_EQ(s.find_id(&b), 2);
    EXPECT_EQ(s.find_id(&c), 1);
    EXPECT_EQ(s.find_id(&d), 40);
}

TEST(StreamDenseIds, AnIdFarAheadIsKeptWhenTheDenseIdsReachIt)
{
    MemBuffer buffer;
    BStream s(&buffer);
    int far = 0, next = 0;
    std::vector<int> values(100);
    s.bind(&far, 100, AutoStream::IdKind::counter);
    for (int i = 0; i < 99; ++i)
        s.bind(&values[static_cast<std::size_t>(i)], i);
    s.bind(&next, 101); // grows over 99 and 100
    EXPECT_EQ(s.find_object(100, AutoStream::IdKind::counter), &far);
    EXPECT_EQ(s.find_object(99), nullptr);
    EXPECT_EQ(s.find_object(101), &next);
    EXPECT_EQ(s.find_object(42), &values[42]);
    EXPECT_EQ(s.find_id(&far), 100);
    EXPECT_EQ(s.find_id(&values[98]), 98);
    // The kind moved along with the address.
    EXPECT_THROW(s.find_object(100, AutoStream::IdKind::text), Exception);
}

TEST(StreamDenseIds, TheLatestBindingOfAnAddressWins)
{
    MemBuffer buffer;
    BStream s(&buffer);
    int a = 0;
    s.bind(&a, 0);
    s.bind(&a, 5);
    EXPECT_EQ(s.find_id(&a), 5);
    s.bind(&a, 2);
    EXPECT_EQ(s.find_id(&a), 2);
    EXPECT_EQ(s.find_object(5), &a);
    EXPECT_EQ(s.find_object(2), &a);
}

TEST(StreamDenseIds, ManyIdsInOrderThenReset)
{
    MemBuffer buffer;
    BStream s(&buffer);
    std::vector<char> values(20000);
    for (std::size_t i = 0; i < values.size(); ++i)
        s.bind(&values[i], static_cast<int>(i), AutoStream::IdKind::object);
    for (std::size_t i : {std::size_t(0), std::size_t(8191), std::size_t(8192), std::size_t(19999)}) {
        EXPECT_EQ(s.find_object(static_cast<int>(i), AutoStream::IdKind::object), &values[i]) << i;
        EXPECT_EQ(s.find_id(&values[i]), static_cast<int>(i)) << i;
    }
    EXPECT_EQ(s.find_object(20000), nullptr);
    s.reset();
    EXPECT_EQ(s.find_object(0), nullptr);
    EXPECT_EQ(s.find_id(&values[0]), -1);
    EXPECT_TRUE(s.write_id(&values[1]));
    EXPECT_EQ(s.find_id(&values[1]), 0);
}

TEST(StreamDenseIds, WritingAfterReadingNumbersOnFromTheCounter)
{
    MemBuffer buffer;
    BStream s(&buffer);
    int a = 0, b = 0;
    s.bind(&a, 0);
    EXPECT_FALSE(s.write_id(&a)); // known from the binding
    EXPECT_EQ(buffer.data(), (Bytes{0, 0, 0, 0}));
    s.take_id(); // the reader's id 0 is taken
    EXPECT_TRUE(s.write_id(&b));
    EXPECT_EQ(s.find_id(&b), 1);
    EXPECT_EQ(s.find_object(1), &b);
}

// A damaged file whose ids leap ahead by the largest dense gap each time: every id still resolves,
// and the reader does not hold dozens of empty slots for each byte it reads.
TEST(StreamDenseIds, IdsLeapingAheadEachTimeStayCheap)
{
    constexpr int records = 5000;
    Bytes bytes;
    auto put_id = [&](u32 id) {
        for (int k = 0; k < 4; ++k)
            bytes.push_back(u8(id >> (8 * k)));
    };
    for (u32 i = 0; i < records; ++i) {
        put_id(i * 65);
        bytes.push_back(1); // a unique value: no text follows
    }
    for (u32 i : {0u, 1u, 2u, 4999u})
        put_id(i * 65);

    MemBuffer buffer(BM_READ);
    buffer.swap(bytes);
    const std::size_t before = mallinfo2().uordblks;
    std::vector<StrCache> first(records);
    {
        BStream s(&buffer);
        for (StrCache& v : first)
            s >> v;
        const std::size_t grown = mallinfo2().uordblks - before;
        // Dense slots for every id up to the last would take over 2.9 MB.
        EXPECT_LT(grown, std::size_t(1) << 20);
        for (u32 i : {0u, 1u, 2u, 4999u}) {
            StrCache again;
            s >> again;
            EXPECT_EQ(again, first[i]) << i;
        }
        EXPECT_NE(first[0], first[1]);
        EXPECT_TRUE(buffer.eof());
    }
}

TEST(StreamInPlace, TakesAndPeeksOnlyWhatIsThere)
{
    MemBuffer buffer(BM_READ);
    Bytes bytes{1, 2, 3};
    buffer.swap(bytes);
    BStream s(&buffer);
    const char* p = s.peek_in_place(2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(s.remaining(), 3u);
    EXPECT_EQ(s.read_in_place(4), nullptr);
    EXPECT_EQ(s.remaining(), 3u);
    EXPECT_EQ(s.read_in_place(2), p);
    EXPECT_EQ(s.remaining(), 1u);
    EXPECT_EQ(s.peek_in_place(2), nullptr);
    u8 last = 0;
    s.read_exact(&last, 1);
    EXPECT_EQ(last, 3);
    EXPECT_NE(s.read_in_place(0), nullptr);

    // A buffer that is not one memory block lends nothing; its values still read.
    StringBuffer text(std::string("\x02\0\0\0hi", 6));
    BStream t(&text);
    EXPECT_EQ(t.read_in_place(1), nullptr);
    EXPECT_EQ(t.peek_in_place(1), nullptr);
    std::string v;
    t >> v;
    EXPECT_EQ(v, "hi");
}

TEST(StreamInPlace, ShortReadsFailAsBefore)
{
    // A length that claims more than is left, a cut text, a cut id.
    for (const Bytes& cut : {Bytes{5, 0, 0, 0, 'a', 'b'}, Bytes{1, 0}, Bytes{}}) {
        MemBuffer buffer(BM_READ);
        Bytes bytes = cut;
        buffer.swap(bytes);
        BStream s(&buffer);
        std::string v = "kept";
        try {
            s >> v;
            FAIL() << "read a string from " << cut.size() << " bytes";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Stream [memory buffer]: unexpected end of buffer.");
        }
        EXPECT_EQ(v, "kept");
    }
}

} // namespace
} // namespace tev
