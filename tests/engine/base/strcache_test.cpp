/*
 * Checks that equal texts become one shared StrCache value, first on the values alone and then
 * through the binary and text streams. The binary tests write through one BStream and read through
 * another, because ids belong to a single stream: a first occurrence carries its text, a repeat
 * only its id. Short and damaged input has to end in the stream's error. Interned texts meet in
 * one table, so a test that depends on a new text has to make one up.
 */
#include "engine/base/strcache.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"

namespace tev {
namespace {

TEST(StrCache, InterningGivesOneValuePerText)
{
    EXPECT_EQ(StrCache("alpha"), StrCache(std::string("alpha")));
    EXPECT_NE(StrCache("a"), StrCache("b"));
    // For plain pointers EXPECT_EQ compares addresses, so this checks that both values share one
    // storage. EXPECT_STREQ below compares the letters.
    EXPECT_EQ(StrCache("alpha").c_str(), StrCache("alpha").c_str());
    EXPECT_TRUE(StrCache("alpha") == "alpha");
    EXPECT_STREQ(StrCache("alpha").c_str(), "alpha");
}

TEST(StrCache, EmptyValue)
{
    EXPECT_TRUE(StrCache("").empty());
    EXPECT_EQ(StrCache(""), StrCache());
    EXPECT_STREQ(StrCache().c_str(), "");
    EXPECT_FALSE(StrCache("x").empty());
}

TEST(StrCache, ATextEndsAtAZeroByte)
{
    using namespace std::string_view_literals;
    // The sv literal keeps its zero bytes and is four long, so the cut after g is made by intern
    // itself.
    EXPECT_EQ(StrCache::intern("g\0\0x"sv), StrCache("g"));
    EXPECT_TRUE(StrCache::intern("\0z"sv).empty());

    // A stored text with a zero byte reads back as the value its writer would store.
    const std::vector<u8> stored{0, 0, 0, 0, 0, 3, 0, 0, 0, 'g', 0, 'x', 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    // stored holds id 0, flag 0, length 3 and the bytes g, 0, x, then id 1, flag 0, length 1 and a
    // single zero byte.
    MemBuffer buf(BM_READ);
    std::vector<u8> data = stored;
    buf.swap(data);
    BStream in(&buf);
    StrCache a, b;
    in >> a >> b;
    // All three bytes must be consumed even though only g is kept; otherwise the second id would
    // be read from the wrong place.
    EXPECT_EQ(a, StrCache("g"));
    EXPECT_EQ(b, StrCache());
}

TEST(StrCache, PointerOrderIsInterningOrder)
{
    // The address is added to make the text new to the table, since one interned earlier would
    // keep its older place in the order.
    StrCache first("zz-interned-first-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    StrCache second("aa-interned-second-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    // As text, zz sorts after aa, so this holds only if the comparison ignores the letters.
    EXPECT_LT(first, second);
}

TEST(StrCache, UniqueValuesAreDistinctAndEmptyText)
{
    StrCache a = StrCache::unique();
    StrCache b = StrCache::unique();
    EXPECT_NE(a, b);
    EXPECT_NE(a, StrCache());
    // empty() is false although the text is "": a unique value differs from the empty one by
    // identity, not by content.
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a.is_unique_address());
    EXPECT_FALSE(StrCache("text").is_unique_address());
    EXPECT_STREQ(a.c_str(), "");
}

TEST(StrCache, NullTextIsRefused)
{
    // The cast selects the overload that takes a C string.
    EXPECT_THROW(StrCache::intern(static_cast<const char*>(nullptr)), Exception);
}

TEST(StrCache, BinaryFormWritesTextOnceThenTheId)
{
    MemBuffer buf;
    BStream out(&buf);
    StrCache v("hi");
    out << v << v << v;
    // The first value takes 11 bytes: id 0, flag 0, length 2 and two letters. Each repeat adds the
    // four bytes of its id, 19 in all.
    const std::vector<u8> expected{0, 0, 0, 0, 0, 2, 0, 0, 0, 'h', 'i', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(buf.data(), expected);
}

TEST(StrCache, UniqueValueRoundTripsAsOneFreshValue)
{
    MemBuffer buf;
    {
        BStream out(&buf);
        StrCache u = StrCache::unique();
        out << u << StrCache("t") << u;
    }
    // Writing left the position at the end, so it goes back to the start before the new stream
    // reads.
    buf.seek(0, SO_BEGIN);
    BStream in(&buf);
    StrCache a, t, b;
    in >> a >> t >> b;
    EXPECT_TRUE(a.is_unique_address());
    // b comes from a repeated id and must be the value made for a, not a second new one.
    EXPECT_EQ(a, b);
    EXPECT_EQ(t, StrCache("t"));
}

TEST(StrCache, BinaryReadFailsCleanlyWhenShort)
{
    MemBuffer full;
    {
        BStream out(&full);
        out << StrCache("hello");
    }
    const std::vector<u8> bytes = full.data();
    // The full form is 4 + 1 + 4 + 5 = 14 bytes, so the cuts from 0 to 13 fall in the id, the
    // flag, the length and the text.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::vector<u8> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        MemBuffer buf;
        buf.swap(cut);
        BStream in(&buf);
        StrCache v;
        try {
            in >> v;
            FAIL() << "read " << n << " bytes";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Stream [memory buffer]: unexpected end of buffer.");
        }
    }
}

TEST(StrCache, ManyTextsKeepOneValueEachAcrossTableGrowth)
{
    // Enough texts to grow the table several times; shared prefixes, word-sized lengths and
    // texts that are prefixes of one another.
    std::vector<std::string> texts;
    // The number at the end makes each text different; 20, for example, gives grow-6x-20.
    for (int i = 0; i < 20000; ++i)
        texts.push_back("grow-" + std::to_string(i % 7) + std::string(static_cast<std::size_t>(i % 19), 'x') + "-" +
                        std::to_string(i));
    texts.push_back("grow-");
    texts.push_back("grow-0");
    std::vector<StrCache> first;
    for (const std::string& t : texts)
        first.push_back(StrCache(t));
    // Interning every text again after the table has grown must find the first value, not make
    // another.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const StrCache again(texts[i]);
        ASSERT_EQ(again, first[i]) << texts[i];
        ASSERT_EQ(again.str(), texts[i]);
    }
    std::vector<StrCache> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    // Sorting puts equal values side by side, so finding no equal neighbours means no two texts
    // share a value.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

// A buffer whose bytes streams can only copy out, named plainly for the messages.
class CopyBuffer : public StringBuffer {
public:
    explicit CopyBuffer(const std::string& bytes) : StringBuffer(bytes) {}
    // The stream puts this name into its error text, which the last check of the next test
    // compares.
    std::string name() override { return "[copy buffer]"; }
};

TEST(StrCache, BinaryNamesReadFromMemoryAndFromBuffersReadByCopy)
{
    MemBuffer full;
    {
        BStream out(&full);
        out << StrCache("first-name") << StrCache("a name longer than a short string buffer") << StrCache("first-name");
    }
    const std::string bytes(full.data().begin(), full.data().end());
    auto check = [](Buffer& buf) {
        BStream in(&buf);
        StrCache a, b, c;
        in >> a >> b >> c;
        EXPECT_EQ(a, StrCache("first-name"));
        EXPECT_EQ(b, StrCache("a name longer than a short string buffer"));
        EXPECT_EQ(c, a);
    };
    std::vector<u8> copy(bytes.begin(), bytes.end());
    MemBuffer mem(BM_READ);
    mem.swap(copy);
    check(mem);
    CopyBuffer copied(bytes);
    check(copied);

    // A length past the end fails the same way on both, before anything is allocated.
    std::string cut = bytes.substr(0, 9);
    // Bytes 0 to 3 are the id, 4 is the flag and 5 to 8 the length, which becomes 0x7FFFFFFF
    // (2147483647) with no text behind it.
    cut[5] = '\xff';
    cut[6] = '\xff';
    cut[7] = '\xff';
    cut[8] = '\x7f';
    CopyBuffer bad(cut);
    BStream in(&bad);
    StrCache v;
    try {
        in >> v;
        FAIL() << "a length past the end was read";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Stream [copy buffer]: unexpected end of buffer.");
    }
}

TEST(StrCache, TextFormEscapesAndReadsBack)
{
    StringStream out;
    out << StrCache("say \"hi\"");
    // The text form has no id or length: the quotes mark where the value ends, so those inside it
    // are escaped.
    EXPECT_EQ(out.str(), "\"say \\\"hi\\\"\"");
    StringStream in(out.str());
    StrCache v;
    in >> v;
    EXPECT_EQ(v, StrCache("say \"hi\""));
}

} // namespace
} // namespace tev
