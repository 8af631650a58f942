/*
 * Pins down how a resource id sorts, normalises its name and travels as text and as bytes, then
 * how a key made of a type and an id is quoted in messages. Text goes through a StringStream,
 * binary through a BStream over a MemBuffer. The two readers differ: the text one normalises the
 * name, the binary one keeps the stored bytes. Failures are checked by searching the thrown
 * exception's message, so rewording a stream error breaks these tests.
 */
#include "engine/res/resid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "tests/engine/res/resfixture.h"

namespace tev::test {
namespace {

TEST(ResID, OrdersByNameBytesThenNumberUnsigned)
{
    struct Case {
        ResID a;
        ResID b;
        bool less;
    } cases[] = {
        {ResID("a", 5), ResID("a", -1), true}, // -1 is the largest unsigned number
        {ResID("a", -1), ResID("a", 5), false},
        {ResID("a", 7), ResID("b", 0), true},
        {ResID("b", 0), ResID("a", 7), false},
        {ResID("a", 0), ResID("a", 0), false},
        {ResID("a", 0), ResID("a", 1), true},
        {ResID("a", 3), ResID("ab", 0), true},      // a prefix sorts first
        {ResID("z", 0), ResID(FilePath::raw("\xc3\xa9"), 0), true}, // bytes compare unsigned
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a < c.b, c.less) << c.a.name.str() << " " << c.a.number << " / " << c.b.name.str() << " " << c.b.number;

    // The set sorts with operator<, so a whole sequence is checked here: -1 lands after 5 yet
    // before "b", because the number only breaks ties between equal names.
    std::set<ResID> ids{ResID("b", 0), ResID("a", -1), ResID("a", 5), ResID("a", 0)};
    std::vector<ResID> order(ids.begin(), ids.end());
    EXPECT_EQ(order, (std::vector<ResID>{ResID("a", 0), ResID("a", 5), ResID("a", -1), ResID("b", 0)}));
}

TEST(ResID, NameIsNormalisedFromText)
{
    EXPECT_EQ(ResID("Art\\UI\\Button.PNG").name.str(), "art/ui/button.png");
    EXPECT_EQ(ResID("a.png", 1), ResID("A.PNG", 1));
    EXPECT_FALSE(ResID("a.png", 1) == ResID("a.png", 2));
}

TEST(ResID, TextFormQuotesTheNameAndReadsBack)
{
    StringStream out;
    // The quote inside the name must be escaped on writing, or reading it back would end the name
    // after x.
    out.stream() << ResID(FilePath::raw("x\"y"), 3);
    EXPECT_EQ(out.str(), "\"x\\\"y\" 3");

    StringStream plain;
    plain.stream() << ResID("art/ui/button.png", 0);
    EXPECT_EQ(plain.str(), "\"art/ui/button.png\" 0");

    ResID id;
    StringStream in(out.str());
    in.stream() >> id;
    EXPECT_EQ(id.name.str(), "x\"y");
    EXPECT_EQ(id.number, 3);

    // The path token is normalised; the number takes radix suffixes.
    StringStream mixed("\"Maps\\\\M1.MAP\" 10h");
    // The stream holds an escaped backslash, which becomes one separator and then a slash; 10h is
    // hexadecimal, 1 * 16 + 0 = 16.
    mixed.stream() >> id;
    EXPECT_EQ(id.name.str(), "maps/m1.map");
    EXPECT_EQ(id.number, 16);
}

// The number is mandatory when reading: a missing one throws instead of defaulting to 0.
TEST(ResID, TextFormWithoutNumberFailsAtTheEnd)
{
    ResID id;
    StringStream in("\"a.png\"");
    EXPECT_NE(thrown_text([&] { in.stream() >> id; }).find("unexcepted end of file reached."), std::string::npos);
}

std::vector<u8> to_bytes(const ResID& id)
{
    MemBuffer buffer;
    BStream s(&buffer);
    s << id;
    return buffer.data();
}

TEST(ResID, BinaryFormIsVersionLengthBytesNumber)
{
    EXPECT_EQ(to_bytes(ResID()), (std::vector<u8>{0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Length and number are four bytes each, lowest byte first, so -2 (0xfffffffe) is stored as fe
    // ff ff ff.
    EXPECT_EQ(to_bytes(ResID("ab", -2)), (std::vector<u8>{0, 2, 0, 0, 0, 'a', 'b', 0xfe, 0xff, 0xff, 0xff}));

    // Read back exactly as stored (no normalising), whatever the version byte says.
    std::vector<u8> bytes{7, 2, 0, 0, 0, 'A', 'B', 5, 0, 0, 0};
    MemBuffer buffer(BM_READ);
    buffer.swap(bytes);
    BStream s(&buffer);
    ResID id;
    s >> id;
    EXPECT_EQ(id.name.str(), "AB");
    EXPECT_EQ(id.number, 5);
}

TEST(ResID, ShortOrOversizedBinaryFailsWithTheStreamError)
{
    const std::vector<u8> full = to_bytes(ResID("abc", 9));
    // The full form takes 1 + 4 + 3 + 4 = 12 bytes, so n runs from 0 to 11 and cuts inside every
    // field as well as between them.
    for (std::size_t n = 0; n < full.size(); ++n) {
        std::vector<u8> bytes(full.begin(), full.begin() + static_cast<long>(n));
        MemBuffer buffer(BM_READ);
        buffer.swap(bytes);
        BStream s(&buffer);
        ResID id;
        EXPECT_NE(thrown_text([&] { s >> id; }).find("unexpected end of buffer."), std::string::npos) << n;
    }
    // A length far beyond the bytes left is refused before anything is allocated.
    std::vector<u8> huge{0, 0xff, 0xff, 0xff, 0x7f, 'x'};
    // The length field reads as 0x7fffffff, with a single byte following it.
    MemBuffer buffer(BM_READ);
    buffer.swap(huge);
    BStream s(&buffer);
    ResID id;
    EXPECT_NE(thrown_text([&] { s >> id; }).find("unexpected end of buffer."), std::string::npos);
}

TEST(ResKey, TypedReferenceQuotesTypeAndName)
{
    const ResKey key(StrCache("class tev::Texture"), ResID("art/a.png", 2));
    EXPECT_EQ(typed_reference(key), "\"class tev::Texture\" \"art/a.png\" 2");
    EXPECT_EQ(res_error_text(key, "boom"), "[\"class tev::Texture\" \"art/a.png\" 2] boom");
    EXPECT_TRUE(key == ResKey(StrCache("class tev::Texture"), ResID("art/a.png", 2)));
    // The same id under another type is a different key.
    EXPECT_FALSE(key == ResKey(StrCache("class tev::Sprite"), ResID("art/a.png", 2)));
}

} // namespace
} // namespace tev::test
