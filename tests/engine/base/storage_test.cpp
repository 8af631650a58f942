/*
 * Pins the exact bytes the binary storage operators produce and checks that damaged input ends in
 * a known stream error. write_bytes runs a writer over a fresh memory buffer and returns the
 * result; read_error runs a reader over given bytes and turns the outcome into text, so success, a
 * short read and a refused version can all be compared as strings. The Record tests build on both:
 * one sample is written, then read back whole, cut short, or with its version byte changed. The
 * last tests cover the text forms through StringStream. Numbers are stored low byte first, and
 * strings and containers start with a 32-bit count.
 */
#include "engine/base/storage.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "engine/base/geometry.h"
#include "engine/base/strcache.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"

namespace tev {
namespace {

using Bytes = std::vector<u8>;

template <class F>
Bytes write_bytes(F&& write)
{
    MemBuffer buffer;
    BStream s(&buffer);
    write(s);
    // The stream is still open here, so the tests rely on every write reaching the buffer at once,
    // with nothing held back in the stream.
    return buffer.data();
}

std::string storage_error_text(const std::function<void()>& f)
{
    try {
        // Only the engine's Exception becomes text. Another type, such as std::bad_alloc from an
        // oversized allocation, passes through and fails the test.
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(no error)";
}

// Reads from a memory buffer holding the bytes; returns the error text or "(no error)".
std::string read_error(Bytes bytes, const std::function<void(BStream&)>& read)
{
    MemBuffer buffer(BM_READ);
    // The swap gives the content to the buffer. That is why bytes is taken by value: callers pass
    // const arrays and read the same ones several times.
    buffer.swap(bytes);
    BStream s(&buffer);
    return storage_error_text([&] { read(s); });
}

// The tests compare the whole message, so an error of another kind cannot pass for a short read.
const std::string k_short = "Stream [memory buffer]: unexpected end of buffer.";
const std::string k_version = "Stream [memory buffer]: unsupported version.";

TEST(Storage, PlainValueBytes)
{
    EXPECT_EQ(write_bytes([](BStream& s) { s << std::string("abc"); }),
              (Bytes{3, 0, 0, 0, 'a', 'b', 'c'}));
    EXPECT_EQ(write_bytes([](BStream& s) { s << std::string(); }), (Bytes{0, 0, 0, 0}));
    // -2 is 0xFFFFFFFE in two's complement, so the low byte FE comes first.
    EXPECT_EQ(write_bytes([](BStream& s) { s << i32(-2); }), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(write_bytes([](BStream& s) { s << u32(0x01020304); }), (Bytes{4, 3, 2, 1}));
    // 1.0f has the IEEE 754 bits 0x3F800000, stored low byte first like an integer.
    EXPECT_EQ(write_bytes([](BStream& s) { s << 1.0f; }), (Bytes{0, 0, 0x80, 0x3F}));
    EXPECT_EQ(write_bytes([](BStream& s) { s << true << false; }), (Bytes{1, 0}));
    EXPECT_EQ(write_bytes([](BStream& s) { write_version(s, 7); }), (Bytes{7}));
}

TEST(Storage, ContainerBytes)
{
    EXPECT_EQ(write_bytes([](BStream& s) { s << std::vector<i32>{1, -1}; }),
              (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    // The empty string still takes its four length bytes, which gives 4 + 5 + 4 = 13 bytes in all.
    EXPECT_EQ(write_bytes([](BStream& s) { s << std::vector<std::string>{"a", ""}; }),
              (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 0}));
    // A set is written in its own ascending order, so the bytes do not depend on the order of
    // insertion.
    EXPECT_EQ(write_bytes([](BStream& s) { s << std::set<i32>{3, 1}; }),
              (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(write_bytes([](BStream& s) { s << std::vector<u8>{}; }), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(write_bytes([](BStream& s) { s << std::vector<u8>{7, 0, 255}; }), (Bytes{3, 0, 0, 0, 7, 0, 255}));
    // Each key is followed directly by its value, in key order: 1 with 1.0f, then 2 with 0.5f
    // (0x3F000000).
    EXPECT_EQ(write_bytes([](BStream& s) { write_pod_map(s, std::map<i32, float>{{2, 0.5f}, {1, 1.0f}}); }),
              (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x80, 0x3F, 2, 0, 0, 0, 0, 0, 0, 0x3F}));
}

// An interned string is stored once per stream; later occurrences are its id. Count blocks take
// their ids from the same counter, and an object without one is -1.
TEST(Storage, InternedStringsAndCountBlocksShareOneCounter)
{
    SharedObject shared;
    // Called for its side effect: it gives the object a count block. Without it, write would store
    // -1 as it does for never_shared.
    shared.counter();
    SharedObject never_shared;
    const Bytes bytes = write_bytes([&](BStream& s) {
        s << std::vector<StrCache>{StrCache("ab"), StrCache("ab")};
        shared.write(s);
        shared.write(s);
        never_shared.write(s);
        s << StrCache("ab");
    });
    EXPECT_EQ(bytes, (Bytes{2, 0, 0, 0,                         // count
                            0, 0, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', // id 0, text flag, the text
                            0, 0, 0, 0,                         // id 0 again
                            1, 0, 0, 0,                         // the count block: id 1
                            1, 0, 0, 0,                         // and again
                            0xFF, 0xFF, 0xFF, 0xFF,             // none
                            0, 0, 0, 0}));

    MemBuffer buffer(BM_READ);
    Bytes copy = bytes;
    buffer.swap(copy);
    BStream s(&buffer);
    std::vector<StrCache> names;
    SharedObject a, b, c;
    StrCache last;
    // The reads must follow the order of the writes, because a repeated id resolves only against
    // what this stream has already met. Reading a sets up the block for id 1, and b then finds
    // that same block.
    s >> names;
    a.read(s);
    b.read(s);
    c.read(s);
    s >> last;
    EXPECT_EQ(names, (std::vector<StrCache>{StrCache("ab"), StrCache("ab")}));
    EXPECT_EQ(last, StrCache("ab"));
    EXPECT_NE(a.current_counter(), nullptr);
    EXPECT_EQ(a.current_counter(), b.current_counter());
    EXPECT_EQ(c.current_counter(), nullptr);
    EXPECT_TRUE(buffer.eof());
}

TEST(Storage, ReadVersionBounds)
{
    // With no third argument there is no lower limit above zero: versions 0 to 4 pass, 5 and 6 are
    // refused.
    for (int v = 0; v <= 6; ++v) {
        const std::string err = read_error(Bytes{u8(v)}, [&](BStream& s) {
            EXPECT_EQ(read_version(s, 4), v);
        });
        EXPECT_EQ(err, v <= 4 ? "(no error)" : k_version) << v;
    }
    // With both bounds at 10, the neighbours on either side are refused.
    for (int v : {9, 10, 11}) {
        const std::string err =
            read_error(Bytes{u8(v)}, [](BStream& s) { read_version(s, 10, 10); });
        EXPECT_EQ(err, v == 10 ? "(no error)" : k_version) << v;
    }
    // A missing version byte is reported as a short read, not as a bad version.
    EXPECT_EQ(read_error(Bytes{}, [](BStream& s) { read_version(s, 4); }), k_short);
}

TEST(Storage, PodMapReadReplacesContentAndKeepsTheLaterDuplicate)
{
    // Three entries: 5 with 1.0, 1 with 0.5, then 5 again with 2.0. A std::map would never be
    // written with unordered or repeated keys, but the reader has to accept them.
    const Bytes bytes{3, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0x80, 0x3F, 1, 0, 0, 0,
                      0, 0, 0, 0x3F, 5, 0, 0, 0, 0, 0, 0, 0x40};
    std::map<i32, float> m{{9, 9.0f}};
    EXPECT_EQ(read_error(bytes, [&](BStream& s) { read_pod_map(s, m); }), "(no error)");
    EXPECT_EQ(m, (std::map<i32, float>{{1, 0.5f}, {5, 2.0f}}));

    enum class Key : i32 { a = 1, b = 7 };
    const std::map<Key, i32> keyed{{Key::b, -1}, {Key::a, 3}};
    const Bytes kb = write_bytes([&](BStream& s) { write_pod_map(s, keyed); });
    // An enum key is stored as its four-byte underlying value, so a (1) comes before b (7).
    EXPECT_EQ(kb, (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    std::map<Key, i32> back;
    EXPECT_EQ(read_error(kb, [&](BStream& s) { read_pod_map(s, back); }), "(no error)");
    EXPECT_EQ(back, keyed);
}

// Lengths and counts that claim more than the buffer holds fail before anything is allocated.
TEST(Storage, OversizedLengthsAndCountsFailCleanly)
{
    // Four FF bytes are 4294967295 as an unsigned count and -1 as a signed one; neither reading
    // may get past the length check.
    const Bytes huge{0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'};
    // A modest count has to fail too: 10 is claimed, and 3 bytes are left.
    const Bytes ten{10, 0, 0, 0, 'a', 'b', 'c'};
    const std::function<void(BStream&)> readers[] = {
        [](BStream& s) { std::string v; s >> v; },
        [](BStream& s) { std::vector<u8> v; s >> v; },
        [](BStream& s) { std::vector<i32> v; s >> v; },
        [](BStream& s) { std::vector<std::string> v; s >> v; },
        [](BStream& s) { std::vector<StrCache> v; s >> v; },
        [](BStream& s) { std::set<i32> v; s >> v; },
        [](BStream& s) { std::map<i32, i32> v; read_pod_map(s, v); },
    };
    for (const auto& read : readers) {
        EXPECT_EQ(read_error(huge, read), k_short);
        EXPECT_EQ(read_error(ten, read), k_short);
    }
    // One element's worth of bytes per counted element is not enough when the elements are bigger.
    EXPECT_EQ(read_error(Bytes{2, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0},
                         [](BStream& s) { std::vector<std::string> v; s >> v; }),
              k_short);
    // Exactly enough is fine.
    EXPECT_EQ(read_error(Bytes{3, 0, 0, 0, 1, 2, 3}, [](BStream& s) {
                  std::vector<u8> v;
                  s >> v;
                  EXPECT_EQ(v, (Bytes{1, 2, 3}));
              }),
              "(no error)");
}

// A record with one of every form, stored as a persistent class stores itself.
struct Record : BinaryIO {
    // The version that write stores and the newest one that read accepts. Inside Record this name
    // hides the error text of the same name above.
    static constexpr u8 k_version = 2;
    i32 number = 0;
    float ratio = 0;
    bool flag = false;
    std::string text;
    StrCache name;
    std::vector<StrCache> names;
    std::vector<std::pair<StrCache, i32>> pairs;
    std::set<i32> ids;
    std::map<i32, float> volumes;
    Color color;
    Vector2<int> cell;
    // Stored last, so the fields before it keep the same layout in versions 1 and 2.
    std::vector<i32> added_in_v2;

    void write(BStream& s) const override
    {
        // The version has to come first, since read needs it to know which fields follow.
        write_version(s, k_version);
        s << number << ratio << flag << text << name << names << pairs << ids;
        // Maps go through their own function, which splits the operator chain. read has to keep
        // the same order of fields, as nothing in the bytes names them.
        write_pod_map(s, volumes);
        s << color << cell << added_in_v2;
    }
    void read(BStream& s) override
    {
        const u8 v = read_version(s, k_version);
        s >> number >> ratio >> flag >> text >> name >> names >> pairs >> ids;
        read_pod_map(s, volumes);
        s >> color >> cell;
        // A version 1 record ends before this field, so reading it would run off the end. The
        // field then keeps the value it had before the read.
        if (v >= 2)
            s >> added_in_v2;
    }
    bool operator==(const Record& o) const
    {
        // Compares every stored field. One added to Record but not here could be lost in a round
        // trip without a test failing. Exact float comparison works because the bits are stored
        // unchanged.
        return number == o.number && ratio == o.ratio && flag == o.flag && text == o.text &&
               name == o.name && names == o.names && pairs == o.pairs && ids == o.ids &&
               volumes == o.volumes && color == o.color && cell == o.cell &&
               added_in_v2 == o.added_in_v2;
    }
};

Record sample_record()
{
    // The fields get values other than zero or empty, so one that read skips shows up in the
    // comparison.
    Record r;
    r.number = -5;
    r.ratio = 0.25f;
    r.flag = true;
    // Four letters in five bytes, so a length counted in letters would not survive the round trip.
    r.text = "t\xc3\xa9xt";
    r.name = StrCache("alpha");
    // name is stored before this, so alpha is a repeat here, as beta is in pairs, and both go out
    // as a bare id.
    r.names = {StrCache("beta"), StrCache("alpha"), StrCache()};
    r.pairs = {{StrCache("beta"), 4}, {StrCache("gamma"), -4}};
    r.ids = {4, 2, 9};
    r.volumes = {{0, 0.5f}, {3, 1.0f}};
    r.color = Color(0.1f, 0.2f, 0.3f, 0.4f);
    r.cell = {7, -3};
    r.added_in_v2 = {1, 2};
    return r;
}

TEST(Storage, RecordRoundTrip)
{
    const Record original = sample_record();
    const Bytes bytes = write_bytes([&](BStream& s) { original.write(s); });
    Record back;
    EXPECT_EQ(read_error(bytes, [&](BStream& s) {
                  back.read(s);
                  // Reaching the end shows that read took exactly as many bytes as write produced.
                  EXPECT_TRUE(s.eof());
              }),
              "(no error)");
    EXPECT_EQ(back, original);

    // A vector of records reads each in place.
    const std::vector<Record> many{original, Record{}};
    const Bytes vb = write_bytes([&](BStream& s) { s << many; });
    std::vector<Record> many_back;
    EXPECT_EQ(read_error(vb, [&](BStream& s) { s >> many_back; }), "(no error)");
    EXPECT_EQ(many_back, many);
}

// Cut at every length, the record fails with the stream's short-read error: never a crash, a
// hang or a huge allocation.
TEST(Storage, TruncatedRecordFailsAtEveryLength)
{
    const Bytes bytes = write_bytes([](BStream& s) { sample_record().write(s); });
    // Stops one byte short of the full length, which would read without error. At 0 even the
    // version byte is missing.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const Bytes cut(bytes.begin(), bytes.begin() + n);
        Record r;
        EXPECT_EQ(read_error(cut, [&](BStream& s) { r.read(s); }), k_short) << n;
    }
}

TEST(Storage, OlderVersionKeepsDefaults)
{
    Bytes bytes = write_bytes([](BStream& s) { sample_record().write(s); });
    // The version is the first byte, so changing it and dropping the last field turns the sample
    // into a version 1 record.
    bytes[0] = 1;
    // 12 bytes: 4 for the count and 2 × 4 for the values.
    bytes.resize(bytes.size() - 12); // the v2 vector of two ints
    Record r;
    // 42 is neither the default nor in the sample, so finding it afterwards shows that read left
    // the field alone.
    r.added_in_v2 = {42};
    EXPECT_EQ(read_error(bytes, [&](BStream& s) { r.read(s); }), "(no error)");
    EXPECT_EQ(r.added_in_v2, std::vector<i32>{42});
    EXPECT_EQ(r.cell, Vector2<int>(7, -3));

    // The version is checked before any field is read, so the missing tail does not matter and the
    // error is about the version.
    bytes[0] = 3;
    EXPECT_EQ(read_error(bytes, [&](BStream& s) { r.read(s); }), k_version);
}

TEST(Storage, FixedArrayTextForm)
{
    StringStream s("< 1 2 3 4 > x");
    int a[4] = {};
    // The element count comes from the array's type, not from the text: one token is passed over,
    // four numbers are read, and one more token is passed over, which leaves x.
    read_text_array(s.stream(), a);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[3], 4);
    EXPECT_EQ(s.stream().token(), "x");

    // The tokens around the elements are not looked at.
    StringStream t("[whatever] 5 6 7 8 9 y");
    // Here 9 falls in the place of the closing token and is dropped, so y comes next.
    read_text_array(t.stream(), a);
    EXPECT_EQ(a[0], 5);
    EXPECT_EQ(a[3], 8);
    EXPECT_EQ(t.stream().token(), "y");
}

// A class with a text form beside its binary one.
struct Named : BinaryIO, TextIO {
    std::string name;
    i32 value = 0;
    void write(BStream& s) const override { s << name << value; }
    void read(BStream& s) override { s >> name >> value; }
    // The stream adds the quotes around the name, but the space between the two values has to be
    // written here.
    void write(TStream& s) const override { s << name << " " << value; }
    void read(TStream& s) override { s >> name >> value; }
};

TEST(Storage, TextIOStoresThroughTheTextStream)
{
    Named n;
    // A space and quotes inside the name would break it into several tokens if it were stored
    // bare.
    n.name = "a \"b\"";
    n.value = 12;
    StringStream out;
    n.write(out.stream());
    EXPECT_EQ(out.str(), "\"a \\\"b\\\"\" 12");
    StringStream in(out.str());
    Named back;
    back.read(in.stream());
    EXPECT_EQ(back.name, n.name);
    EXPECT_EQ(back.value, 12);
}

} // namespace
} // namespace tev
