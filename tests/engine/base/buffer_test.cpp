/*
 * Checks what the buffers and the streams on top of them return at their edges, and how streams
 * number objects. A stream works on the buffer it is given by pointer, so a test can write through
 * the stream and compare the bytes in the buffer. swap() exchanges the whole content of a
 * MemBuffer with a vector, which is how tests load bytes and take them out. Stream errors are
 * exceptions, and error_text() turns them into text to compare.
 */
#include "engine/base/buffer.h"

#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/exception.h"
#include "engine/base/stream.h"
#include "tests/support/logcapture.h"

namespace tev {
namespace {

using Bytes = std::vector<u8>;

u32 seek(Stream& s, int offset, u32 origin)
{
    return s.seek(offset, origin);
}

// Returns a fixed text when nothing is thrown, so a missing error fails the comparison with a
// readable message.
std::string error_text(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(Buffer, NullBufferTakesEverythingAndGivesNothing)
{
    NullBuffer buffer;
    BStream s(&buffer);
    const Bytes big(100000, 7);
    // The full count is reported as written, although position and size stay at 0.
    EXPECT_EQ(s.write(big.data(), static_cast<u32>(big.size())), 100000u);
    u8 b[4];
    EXPECT_EQ(s.read(b, 4), 0u);
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(s.tell(), 0u);
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(buffer.name(), "[null buffer]");
    EXPECT_EQ(buffer.mode(), u32(BM_CREATE | BM_WRITE));
    // A plain read returns a short count at the end, while read_exact() throws.
    EXPECT_EQ(error_text([&] { s.read_exact(b, 1); }), "Stream [null buffer]: unexpected end of buffer.");
}

TEST(Buffer, StringBufferReadsAndSeeks)
{
    StringBuffer buffer("abc");
    EXPECT_EQ(buffer.mode(), u32(BM_READ));
    EXPECT_EQ(buffer.name(), "[abc]");
    Stream s(&buffer);
    char out[3] = {};
    EXPECT_EQ(s.read(out, 2), 2u);
    EXPECT_EQ(std::string(out, 2), "ab");
    EXPECT_FALSE(s.eof());
    // Two bytes are asked for and one is left, so the count is 1 and only out[0] is overwritten.
    EXPECT_EQ(s.read(out, 2), 1u);
    EXPECT_EQ(out[0], 'c');
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(s.read(out, 2), 0u);

    // Below 0 counts as past the end.
    EXPECT_EQ(seek(s, 0, SO_BEGIN), 0u);
    EXPECT_EQ(seek(s, -1, SO_CURRENT), 3u);
    EXPECT_EQ(seek(s, 1, SO_BEGIN), 1u);
    EXPECT_EQ(seek(s, 1, SO_CURRENT), 2u);
    // From position 2 this would reach 12, so it stops at the end, 3.
    EXPECT_EQ(seek(s, 10, SO_CURRENT), 3u);
    EXPECT_EQ(seek(s, 1, SO_END), 2u); // counted backwards from the end
    EXPECT_EQ(s.tell(), 2u);
    EXPECT_EQ(s.remaining(), 1u);
}

TEST(Buffer, StringBufferAppendsWhateverThePosition)
{
    StringBuffer buffer;
    EXPECT_EQ(buffer.mode(), u32(BM_CREATE | BM_WRITE));
    EXPECT_EQ(buffer.write("abcd", 4), 4u);
    const u32 back = SO_CURRENT;
    // Moves from 4 back to 2, but the write still goes to the end. Writing at the position would
    // give "abxy".
    buffer.seek(-2, back);
    buffer.write("xy", 2);
    EXPECT_EQ(buffer.str(), "abcdxy");
    EXPECT_EQ(StringBuffer(static_cast<const char*>(nullptr)).str(), "");
}

TEST(Buffer, MemBufferOverwritesAndGrowsAtThePosition)
{
    MemBuffer buffer;
    Bytes block{1, 2, 3, 4};
    buffer.swap(block);
    EXPECT_TRUE(block.empty());
    const u32 begin = SO_BEGIN;
    EXPECT_EQ(buffer.seek(2, begin), 2u);
    const u8 five[5] = {9, 9, 9, 9, 9};
    // From position 2 the five bytes replace 3 and 4 and add three more, so the size grows from 4
    // to 7 and the position ends there.
    EXPECT_EQ(buffer.write(five, 5), 5u);
    EXPECT_EQ(buffer.data(), (Bytes{1, 2, 9, 9, 9, 9, 9}));
    EXPECT_EQ(buffer.size(), 7u);
    EXPECT_TRUE(buffer.eof());

    EXPECT_EQ(buffer.write(five, 0), 0u);
    EXPECT_EQ(buffer.size(), 7u);

    // Swapping out hands over the block and rewinds.
    Bytes mine{5, 6};
    // The position was 7, beyond the new block of two bytes. Without the rewind the next read
    // would find nothing.
    buffer.swap(mine);
    EXPECT_EQ(mine, (Bytes{1, 2, 9, 9, 9, 9, 9}));
    u8 b = 0;
    EXPECT_EQ(buffer.read(&b, 1), 1u);
    EXPECT_EQ(b, 5);
}

TEST(Stream, ErrorNamesTheBufferWithoutLogging)
{
    test::LogCapture error("error");
    MemBuffer buffer;
    Stream s(&buffer);
    EXPECT_EQ(error_text([&] { s.error("broken."); }), "Stream [memory buffer]: broken.");
    EXPECT_EQ(error.text(), "");
}

TEST(AutoStream, IdentityWriteStep)
{
    MemBuffer buffer;
    BStream s(&buffer);
    int a = 0, b = 0;
    // A null pointer is written as -1 and returns false. A first object gets the next id and
    // returns true; a repeated one writes its old id and returns false. The four calls write -1,
    // 0, 0 and 1, each as four bytes with the lowest first.
    EXPECT_FALSE(s.write_id(nullptr));
    EXPECT_TRUE(s.write_id(&a));
    EXPECT_FALSE(s.write_id(&a));
    EXPECT_TRUE(s.write_id(&b));
    EXPECT_EQ(buffer.data(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(s.find_id(&a), 0);
    EXPECT_EQ(s.find_id(&b), 1);
    EXPECT_EQ(s.find_object(1), &b);
    EXPECT_EQ(s.find_object(7), nullptr);
    EXPECT_EQ(s.find_id(nullptr), -1);

    // Forgets both directions of the lookup and restarts the counter, so b, which had id 1, now
    // gets 0.
    s.reset();
    EXPECT_EQ(s.find_id(&a), -1);
    EXPECT_EQ(s.find_object(0), nullptr);
    EXPECT_TRUE(s.write_id(&b));
    EXPECT_EQ(s.find_id(&b), 0);
}

TEST(AutoStream, BindOverwritesBothWays)
{
    MemBuffer buffer;
    BStream s(&buffer);
    int a = 0, b = 0;
    s.bind(&a, 5);
    EXPECT_EQ(s.find_id(&a), 5);
    EXPECT_EQ(s.find_object(5), &a);
    // A second bind replaces the id found for the object, and binding b to 6 then replaces the
    // object found for that id.
    s.bind(&a, 6);
    EXPECT_EQ(s.find_id(&a), 6);
    s.bind(&b, 6);
    EXPECT_EQ(s.find_object(6), &b);
    // Binding does not move the counter.
    EXPECT_EQ(s.take_id(), 0);
    EXPECT_EQ(s.take_id(), 1);
}

TEST(AutoStream, ReadIdNeedsFourBytes)
{
    // Tries 0 to 3 bytes: an incomplete id must raise an error and not yield a value from the
    // bytes that are there.
    for (std::size_t n = 0; n < 4; ++n) {
        MemBuffer buffer(BM_READ);
        Bytes bytes(n, 0xFF);
        buffer.swap(bytes);
        BStream s(&buffer);
        EXPECT_EQ(error_text([&] { s.read_id(); }), "Stream [memory buffer]: unexpected end of buffer.");
    }
    MemBuffer buffer(BM_READ);
    Bytes bytes{0xFF, 0xFF, 0xFF, 0xFF, 2, 1, 0, 0};
    buffer.swap(bytes);
    BStream s(&buffer);
    EXPECT_EQ(s.read_id(), -1);
    // The bytes 2, 1, 0, 0 are read lowest first: 2 + 1 * 256 = 258.
    EXPECT_EQ(s.read_id(), 258);
}

} // namespace
} // namespace tev
