/*
 * Tests an array whose element type is picked at run time by its registered name. The name leads
 * to the type's registered operations, through which elements are made, copied and streamed, so
 * the fixture registers the types before each test. The local types make mistakes visible: one
 * knows its own address, one is over-aligned and one is an enum. The tests follow storage from
 * inline to heap, then copies and moves, then the binary and text forms with their failures, and
 * at last the hand-over of a value to a property owner.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/enumdesc.h"
#include "engine/base/storage.h"
#include "engine/base/valuearray.h"
#include "tests/support/blocks.h"

namespace tev::vatest {

// Knows its own address, so a bytewise move of it shows. 16 bytes: it fits inline.
struct SelfRef {
    SelfRef() = default;
    // Copies the value alone; self takes its default initializer and so points at the new object.
    // A bytewise copy would carry over the old address, and intact() would be false.
    SelfRef(const SelfRef& o) : value(o.value) {}
    // Elements can be copy-constructed but not assigned, so an array of them has to construct each
    // copy in place.
    SelfRef& operator=(const SelfRef&) = delete;
    bool intact() const { return self == this; }
    const SelfRef* self = this;
    i32 value = 0;
};

// Over-aligned elements.
class alignas(64) Wide : public BinaryIO {
public:
    void write(BStream& s) const override { static_cast<AutoStream&>(s) << value; }
    void read(BStream& s) override { static_cast<AutoStream&>(s) >> value; }
    i32 value = 0;
};

enum Mood : int { mood_calm = 0, mood_angry = 1 };

// A property owner with one float property (id 1000).
struct Owner {
    float alpha = 0;
    int last_op = -1;
    void property(int op, int id, void* data)
    {
        // Recorded before the id is checked, so a test sees which request came in even for an
        // unknown id.
        last_op = op;
        if (id != 1000)
            return;
        // A set request may carry null data, as an untyped array sends it; alpha then keeps its
        // value.
        if (op == ValueArray::k_property_set && data)
            alpha = *static_cast<float*>(data);
        // For a type request, data points to a StrCache that receives the type's name.
        if (op == ValueArray::k_property_type)
            rtti::TypeName<float>::assign(*static_cast<StrCache*>(data));
    }
};

} // namespace tev::vatest

// These names, not the C++ ones, are what create() looks up and what streams carry: SelfRef lives
// in tev::vatest but is known as "class tev::TestSelfRef".
TEV_TYPE_NAME(tev::vatest::SelfRef, "class tev::TestSelfRef");
TEV_TYPE_NAME(tev::vatest::Wide, "class tev::TestWide");
TEV_TYPE_NAME(tev::vatest::Mood, "enum tev::TestMood");

// Stored through its value only.
template <>
struct tev::rtti::ValueOps<tev::vatest::SelfRef> : tev::rtti::StreamValueOps<tev::vatest::SelfRef> {
    // self stays out of both forms. Loading into an element changes its value and leaves its
    // address intact.
    static void store_text(TStream& s, const vatest::SelfRef& v) { s << v.value; }
    static void load_text(TStream& s, vatest::SelfRef& v) { s >> v.value; }
    static void store_binary(BStream& s, const vatest::SelfRef& v) { static_cast<AutoStream&>(s) << v.value; }
    static void load_binary(BStream& s, vatest::SelfRef& v) { static_cast<AutoStream&>(s) >> v.value; }
};

namespace tev::vatest {
namespace {

const StrCache k_int("int");
const StrCache k_float("float");
// The full spelling under which std::string is registered; a lookup needs exactly this text.
const StrCache k_string("class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >");

class ValueArrayTest : public ::testing::Test {
protected:
    // Runs before each test, so registering the same types repeatedly in one process has to be
    // accepted.
    void SetUp() override
    {
        test::register_blocks();
        rtti::register_class<SelfRef>();
        rtti::register_class<Wide>();
        rtti::register_enum<Mood>({{"calm", 0}, {"angry", 1}});
    }
};

// Returns the message of any std::exception, or a marker text when nothing was thrown, so a
// missing failure shows up in the comparison.
std::string message_of(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

template <class T>
T& at(ValueArray& a, u32 i)
{
    // The cast is unchecked: T must be the type the array was created with, and i must be below
    // size(), since at() can return null.
    return *static_cast<T*>(a.at(i));
}

std::string le32(u32 v)
{
    // Low byte first, as the streams write it: le32(7) is 07 00 00 00.
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return std::string(b, 4);
}

std::vector<u8> binary_of(const ValueArray& a)
{
    MemBuffer b;
    BStream s(&b);
    s << a;
    return b.data();
}

void read_binary(ValueArray& a, std::vector<u8> data)
{
    MemBuffer b;
    b.swap(data);
    BStream s(&b);
    s >> a;
}

TEST_F(ValueArrayTest, UntypedArray)
{
    ValueArray a;
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.at(3), nullptr);
    EXPECT_TRUE(a.type_name().empty());
    // Without a type there is no element to create, so the resize has no effect.
    a.resize(4);
    EXPECT_EQ(a.size(), 0u);

    // The binary form is the empty name alone (id, flag, empty text); it reads back untyped.
    const std::vector<u8> bytes = binary_of(a);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), le32(0) + std::string(1, '\0') + le32(0));
    ValueArray b;
    // Starts with two ints, so the checks show that reading the empty name clears an array already
    // in use.
    b.create(k_int, 2);
    read_binary(b, bytes);
    EXPECT_EQ(b.type(), nullptr);
    EXPECT_EQ(b.size(), 0u);
}

TEST_F(ValueArrayTest, StorageGoesToTheHeapPastSixteenBytes)
{
    ValueArray a;
    // Four ints take exactly 16 bytes, the most that stays inline; the fifth makes 20 and moves
    // them to the heap.
    a.create(k_int, 4);
    EXPECT_FALSE(a.on_heap());
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(at<int>(a, i), 0);
        at<int>(a, i) = int(i + 1);
    }
    a.resize(5);
    EXPECT_TRUE(a.on_heap());
    EXPECT_EQ(a.size(), 5u);
    EXPECT_EQ(at<int>(a, 0), 1);
    EXPECT_EQ(at<int>(a, 3), 4);
    EXPECT_EQ(at<int>(a, 4), 0);
    a.resize(2); // stays on the heap while not empty
    EXPECT_TRUE(a.on_heap());
    EXPECT_EQ(at<int>(a, 1), 2);
    // Emptying the array gives the block back but keeps the type, so it can grow again without
    // create().
    a.resize(0);
    EXPECT_FALSE(a.on_heap());
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.type_name(), k_int);
}

TEST_F(ValueArrayTest, ResizeKeepsLeadingValues)
{
    const float values[] = {1.0f, 2.0f};
    ValueArray a;
    a.assign(k_float, values, 2);
    // Three floats are 12 bytes, still inline. The first two keep their values and the added one
    // starts at zero.
    a.resize(3);
    EXPECT_EQ(at<float>(a, 0), 1.0f);
    EXPECT_EQ(at<float>(a, 1), 2.0f);
    EXPECT_EQ(at<float>(a, 2), 0.0f);
    a.resize(1);
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(at<float>(a, 0), 1.0f);

    // Non-trivial elements survive the two copies of a resize.
    ValueArray s;
    s.create(k_string, 1);
    // Too long for the usual small-string storage, so the string owns a separate allocation.
    // Copying its bytes alone would leave two objects claiming the same block.
    at<std::string>(s, 0) = "a string long enough to live on the heap of its own";
    s.resize(3);
    EXPECT_EQ(at<std::string>(s, 0), "a string long enough to live on the heap of its own");
    EXPECT_EQ(at<std::string>(s, 2), "");
}

TEST_F(ValueArrayTest, CopyAndMoveKeepElementsIntact)
{
    ValueArray small;
    small.create(StrCache("class tev::TestSelfRef"), 1); // 16 bytes: inline
    ASSERT_FALSE(small.on_heap());
    at<SelfRef>(small, 0).value = 5;

    ValueArray copy(small);
    EXPECT_TRUE(at<SelfRef>(copy, 0).intact());
    EXPECT_EQ(at<SelfRef>(copy, 0).value, 5);

    // Inline elements live inside the array object, so a move has no block to hand over and must
    // construct the element anew at its new address. The source ends up untyped.
    ValueArray moved(std::move(small));
    EXPECT_TRUE(at<SelfRef>(moved, 0).intact());
    EXPECT_EQ(at<SelfRef>(moved, 0).value, 5);
    EXPECT_EQ(small.type(), nullptr);

    ValueArray big;
    // Three elements are 48 bytes, so this array is on the heap. Moving it passes the block on,
    // and the elements keep their addresses.
    big.create(StrCache("class tev::TestSelfRef"), 3);
    ASSERT_TRUE(big.on_heap());
    const void* block = big.data();
    ValueArray taken(std::move(big));
    EXPECT_EQ(taken.data(), block); // a heap block changes hands
    EXPECT_TRUE(at<SelfRef>(taken, 2).intact());
    EXPECT_EQ(big.size(), 0u);

    // The target was inline and now needs a heap block of its own; sharing the source's block
    // would have two owners free it.
    moved = taken;
    EXPECT_EQ(moved.size(), 3u);
    EXPECT_NE(moved.data(), taken.data());
    EXPECT_TRUE(at<SelfRef>(moved, 1).intact());
    // The reverse change: a heap array takes over an inline element and must end up with one
    // intact copy.
    moved = std::move(copy);
    EXPECT_EQ(moved.size(), 1u);
    EXPECT_TRUE(at<SelfRef>(moved, 0).intact());

    // Assigning an untyped array empties the target.
    moved = ValueArray();
    EXPECT_EQ(moved.type(), nullptr);
    ValueArray& self = moved;
    moved = self;
    EXPECT_EQ(moved.type(), nullptr);
}

TEST_F(ValueArrayTest, ElementsAreAligned)
{
    ValueArray a;
    a.create(StrCache("class tev::TestWide"), 2);
    // The size of Wide is a multiple of its alignment, so an aligned first element makes the
    // following ones aligned too. Growing to three needs a new block, which must be aligned in the
    // same way.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.at(0)) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.at(1)) % 64, 0u);
    a.resize(3);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.at(2)) % 64, 0u);
}

TEST_F(ValueArrayTest, BinaryFormOfTwoInts)
{
    const int values[] = {7, 8};
    ValueArray a;
    a.assign(k_int, values, 2);
    const std::vector<u8> bytes = binary_of(a);
    // The type name comes first, as a four-byte id, a one-byte flag, a length and the text. The
    // element count and the elements follow without padding: 4 + 1 + 4 + 3 + 4 + 4 + 4 = 24 bytes.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              le32(0) + std::string(1, '\0') + le32(3) + "int" + le32(2) + le32(7) + le32(8));
    ValueArray back;
    read_binary(back, bytes);
    EXPECT_EQ(back.type_name(), k_int);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(at<int>(back, 1), 8);
}

TEST_F(ValueArrayTest, BinaryRoundTripsOfSeveralTypes)
{
    ValueArray strings;
    strings.create(k_string, 2);
    at<std::string>(strings, 0) = "one";
    at<std::string>(strings, 1) = "two \"quoted\"";
    ValueArray moods;
    moods.create(StrCache("enum tev::TestMood"), 2);
    // Element 0 is left alone to show that a new enum element starts at 0, which is mood_calm.
    at<Mood>(moods, 1) = mood_angry;
    ValueArray paths;
    paths.create(StrCache("class tev::FilePath"), 1);
    // raw() keeps the case and the backslash, and the binary form must bring both back unchanged.
    at<FilePath>(paths, 0) = FilePath::raw("Raw\\Path");
    ValueArray selves;
    selves.create(StrCache("class tev::TestSelfRef"), 2);
    at<SelfRef>(selves, 1).value = -4;

    // One stream for all: the shared interned-string numbering must line up on reading.
    MemBuffer b;
    BStream out(&b);
    // The strings array is written twice because the second time its type name is already known to
    // the stream. A reader that lost step with the numbering would give s3 the wrong type.
    out << strings << moods << paths << selves << strings;
    std::vector<u8> data = b.data();
    MemBuffer in_buffer;
    in_buffer.swap(data);
    BStream in(&in_buffer);
    ValueArray s2, m2, p2, r2, s3;
    in >> s2 >> m2 >> p2 >> r2 >> s3;
    EXPECT_EQ(at<std::string>(s2, 1), "two \"quoted\"");
    EXPECT_EQ(at<std::string>(s3, 0), "one");
    EXPECT_EQ(at<Mood>(m2, 0), mood_calm);
    EXPECT_EQ(at<Mood>(m2, 1), mood_angry);
    EXPECT_EQ(at<FilePath>(p2, 0).str(), "Raw\\Path");
    EXPECT_EQ(at<SelfRef>(r2, 1).value, -4);
    EXPECT_TRUE(at<SelfRef>(r2, 1).intact());
}

TEST_F(ValueArrayTest, BinaryReadFailures)
{
    ValueArray a;
    a.create(k_float, 1);
    at<float>(a, 0) = 3.5f;

    // Produces the name exactly as a stream writes it, so the cases below need only append a
    // damaged count or element bytes.
    auto name = [](const char* text) {
        MemBuffer b;
        BStream s(&b);
        s << StrCache(text);
        return b.data();
    };
    auto plus = [](std::vector<u8> v, const std::string& tail) {
        v.insert(v.end(), tail.begin(), tail.end());
        return v;
    };

    // A short count leaves the array as it was.
    EXPECT_EQ(message_of([&] { read_binary(a, plus(name("int"), std::string(2, '\0'))); }),
              "Stream [memory buffer]: unexpected end of buffer.");
    // The two bytes supplied are half a count. The failure comes before the float array is
    // touched, even though the type name "int" was read in full.
    EXPECT_EQ(a.type_name(), k_float);
    EXPECT_EQ(at<float>(a, 0), 3.5f);

    // A count the bytes left cannot hold fails before anything is allocated.
    EXPECT_EQ(message_of([&] { read_binary(a, plus(name("int"), le32(0x40000000) + le32(1))); }),
              "Stream [memory buffer]: unexpected end of buffer.");
    // The int count above would need 2^32 bytes, a size that wraps to 0 in 32 bits. Here the
    // elements read no bytes at all, and a huge count with nothing behind it must still be
    // refused.
    EXPECT_EQ(message_of([&] { read_binary(a, plus(name("struct tev::RefCounter"), le32(0xffffffffu))); }),
              "Stream [memory buffer]: unexpected end of buffer.");

    // Unregistered names: the array is cleared.
    EXPECT_EQ(message_of([&] { read_binary(a, plus(name("class tev::Nope"), le32(1))); }),
              "RTTI: [\"class tev::Nope\"]  unregistered.");
    EXPECT_EQ(a.type(), nullptr);

    // An element's own failure: the counted elements are all there, the later ones default.
    EXPECT_EQ(message_of([&] { read_binary(a, plus(name(k_string.c_str()), le32(2) + le32(2) + "ab" + le32(9))); }),
              "Stream [memory buffer]: unexpected end of buffer.");
    // The first string has length 2 and its two bytes; the second claims 9 bytes and has none.
    // Both elements exist because they are created before the first is read.
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(at<std::string>(a, 0), "ab");
    EXPECT_EQ(at<std::string>(a, 1), "");
}

TEST_F(ValueArrayTest, CreateWithAnUnknownNameLeavesItUntyped)
{
    ValueArray a;
    a.create(k_int, 2);
    // The old ints do not survive a failed lookup: the array is left without a type. assign()
    // below follows the same rule.
    EXPECT_EQ(message_of([&] { a.create(StrCache("class tev::Nope"), 1); }),
              "RTTI: [\"class tev::Nope\"]  unregistered.");
    EXPECT_EQ(a.type(), nullptr);
    const int one = 1;
    EXPECT_THROW(a.assign(StrCache("class tev::Nope"), &one, 1), rtti::RTTIException);
    EXPECT_EQ(a.type(), nullptr);
}

TEST_F(ValueArrayTest, TextForms)
{
    struct Case {
        const char* text;
        const char* type;
        u32 size;
        const char* rest; // the token after the array
    };
    const Case cases[] = {
        {"float { 1 2.5 } next", "float", 2, "next"},
        {"\"float\" {1 2.5}next", "float", 2, "next"},
        {"int {} next", "int", 0, "next"},
        {"\"\" { 1 } next", "", 0, "{"},
    };
    for (const Case& c : cases) {
        StringStream s(c.text);
        ValueArray a;
        // Begins with three ints, so each case also shows that the former type and size are
        // replaced.
        a.create(k_int, 3);
        s >> a;
        EXPECT_EQ(a.type_name(), StrCache(c.type)) << c.text;
        EXPECT_EQ(a.size(), c.size) << c.text;
        // Shows where reading stopped. The closing brace is consumed, but after an empty name
        // nothing more is read and "{" is still the current token.
        EXPECT_EQ(s.stream().token(), c.rest) << c.text;
    }

    StringStream floats("float { 1 2.5 }");
    ValueArray f;
    floats >> f;
    EXPECT_EQ(at<float>(f, 1), 2.5f);

    // A type name holding blanks or punctuation must be quoted to arrive as one token; a plain
    // word such as float need not be.
    StringStream mixed("\"class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >\" "
                       "{ \"a b\" c } \"enum tev::TestMood\" { angry calm } \"class tev::FilePath\" { \"Data\\\\X.PNG\" }");
    ValueArray strings, moods, paths;
    mixed >> strings >> moods >> paths;
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_EQ(at<std::string>(strings, 0), "a b");
    EXPECT_EQ(at<std::string>(strings, 1), "c");
    EXPECT_EQ(at<Mood>(moods, 0), mood_angry);
    // Reading a path from text normalizes it: lower case and forward slashes. The doubled
    // backslash in the text is the escape for a single one.
    EXPECT_EQ(at<FilePath>(paths, 0).str(), "data/x.png");
}

TEST_F(ValueArrayTest, TextReadFailures)
{
    // The end before "}": the added element's reader fails, and the array keeps what it read.
    StringStream cut("float { 1 2");
    ValueArray a;
    EXPECT_NE(message_of([&] { cut >> a; }).find("unexcepted end of file reached."), std::string::npos);
    // The text form has no count, so an element is added before its reader runs. After 1 and 2 a
    // third is added, its reader meets the end, and it stays at 0.
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(at<float>(a, 1), 2.0f);
    EXPECT_EQ(at<float>(a, 2), 0.0f);

    StringStream bad_enum("\"enum tev::TestMood\" { sulky }");
    // The enum reader takes the registered words, so the message names both the type and the
    // unknown word.
    EXPECT_EQ(message_of([&] { bad_enum >> a; }),
              "RTTI: [\"enum tev::TestMood\"] enum string interpretation \"sulky\" unregistered.");

    // Elements whose reader takes nothing cannot make the loop run forever.
    StringStream stuck("\"struct tev::RefCounter\" { x }");
    EXPECT_NE(message_of([&] { stuck >> a; }).find("unexpected symbol 'x', must be '}'."), std::string::npos);
    // The same guard must hold at the end of the text, where there is no token left to compare
    // with "}".
    StringStream stuck_at_end("\"struct tev::RefCounter\" {");
    EXPECT_NE(message_of([&] { stuck_at_end >> a; }).find("unexcepted end of file reached."), std::string::npos);

    StringStream unknown("\"class tev::Nope\" { 1 }");
    EXPECT_EQ(message_of([&] { unknown >> a; }), "RTTI: [\"class tev::Nope\"]  unregistered.");
    EXPECT_EQ(a.type(), nullptr);
}

TEST_F(ValueArrayTest, PropertyOwners)
{
    Owner owner;
    // Asks the owner with k_property_type. The answer is what create() needs, so a value of the
    // right type can be built without knowing it beforehand.
    const StrCache type = property_type_of(owner, 1000);
    EXPECT_EQ(owner.last_op, ValueArray::k_property_type);
    EXPECT_EQ(type, k_float);
    ValueArray a;
    a.create(type, 1);
    at<float>(a, 0) = 0.75f;
    // Passes the array's data to the owner with k_property_set. The owner casts that pointer to
    // float, so the array must have the type the owner reported.
    a.call_with_data(owner, 1000);
    EXPECT_EQ(owner.last_op, ValueArray::k_property_set);
    EXPECT_EQ(owner.alpha, 0.75f);
    ValueArray untyped;
    untyped.call_with_data(owner, 1000); // hands over null
    EXPECT_EQ(owner.alpha, 0.75f);
}

} // namespace
} // namespace tev::vatest
