// The binary form of skin documents: exact bytes, round trips and damaged input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/exception.h"
#include "engine/base/stream.h"
#include "tests/engine/skin/skintest.h"

namespace tev {
namespace {

using test::binary_of;
using test::parse_skin;
using test::read_binary;
using testing::HasSubstr;
using Bytes = std::vector<u8>;

// Checks the binary form from both sides: documents built byte by byte are compared with what
// binary_of writes or given to read_binary, and written documents are read back, cut short or
// damaged. Numbers are stored low byte first. Objects, names and count blocks draw their ids from
// one running sequence, and a later use of the same thing repeats its id, so the order of the put
// calls in a handmade document decides which id comes next.
void put32(Bytes& b, i32 v)
{
    // Going through u32 makes the shifts well defined for negative numbers too: -1 becomes four ff
    // bytes, and 258 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<u8>(static_cast<u32>(v) >> (8 * i)));
}

// A text name's first occurrence: id, flag 0, length, bytes.
void put_name(Bytes& b, i32 id, const std::string& text)
{
    // The name c with id 3 takes ten bytes: 03 00 00 00, the flag 00, 01 00 00 00, then 63. No
    // terminator follows the text.
    put32(b, id);
    b.push_back(0);
    put32(b, static_cast<i32>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
}

// An empty result means the data was read without an Exception; anything else thrown escapes and
// fails the test.
std::string read_failure(const Bytes& data)
{
    try {
        read_binary(data);
    } catch (const Exception& e) {
        return e.what();
    }
    return "";
}

class SkinBinaryTest : public testing::Test {
protected:
    // Records name their class as text, so the types must be registered before the reader can
    // create objects from them.
    void SetUp() override { register_skin_types(); }
};

TEST_F(SkinBinaryTest, EmptyDocumentIsByteExact)
{
    Bytes expected;
    put32(expected, 0);                          // the root's object id
    put_name(expected, 1, "class tev::SkinNode"); // its type name
    expected.push_back(0);                       // version
    put32(expected, 2);                          // identity: the root's own count block
    expected.push_back(0);                       // the value's version
    // Absence needs a negative number, because 0 is a valid id and would refer to the root.
    put32(expected, -1);                         // no atom
    for (int i = 0; i < 4; ++i)
        put32(expected, 0); // children, parents, directives, tags
    put32(expected, 2);     // the handle's count block: the root's own
    SharedPtr<SkinNode> root = parse_skin("");
    EXPECT_EQ(binary_of(root), expected);

    SharedPtr<SkinNode> back = read_binary(expected);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->children().empty());
    // The returned handle must share the count block the node itself knows, and a count of 1 shows
    // that the reader kept no reference of its own.
    EXPECT_EQ(back.counter(), back->current_counter());
    EXPECT_EQ(back.use_count(), 1);
}

TEST_F(SkinBinaryTest, DocumentsRoundTripThroughTheBinaryForm)
{
    const std::string text = "#[define A 1]\n"
                             "#[uses x.sdt]\n"
                             "base <b a> : p.q : .r\n"
                             "{\n"
                             "  <entry> one\n"
                             "  <entry> =cat(#\"A\" *.v &w [x y] =or(1 2))\n"
                             "  list.deep [text with blanks]\n"
                             "  empty {}\n"
                             "}\n";
    SharedPtr<SkinNode> root = parse_skin(text);
    // The trees are compared as text because the anonymous entries get new names on reading, so a
    // comparison by name would fail.
    const std::string written = skin_tree_text(*root);
    SharedPtr<SkinNode> back = read_binary(binary_of(root));
    EXPECT_EQ(skin_tree_text(*back), written);

    const SkinNode& base = *back->find_child(StrCache("base"))->node;
    // Two anonymous entries, list and empty: the dotted key list.deep adds one child here, with
    // deep below it.
    ASSERT_EQ(base.children().size(), 4u);
    // Anonymous names come back as new unique names.
    EXPECT_TRUE(base.children()[0].name.is_unique_address());
    EXPECT_NE(base.children()[0].name, root->find_child(StrCache("base"))->node->children()[0].name);
    EXPECT_NE(base.children()[0].name, base.children()[1].name);
    EXPECT_EQ(base.tags(), (std::set<StrCache>{StrCache("a"), StrCache("b")}));
    EXPECT_EQ(back->directives(), (std::vector<std::string>{"define A 1", "uses x.sdt"}));
}

TEST_F(SkinBinaryTest, SharedNodesAndAtomsAreStoredOnceAndSharedAgain)
{
    // Two levels of sharing: a and b hold the same node, while c is a node of its own that shares
    // only the atom.
    SharedPtr<SkinNode> root(new SkinNode);
    SharedPtr<SkinNode> shared(new SkinNode);
    shared->value().set_atom(SharedPtr<ValueAtom>(new ConstantAtom("s")));
    root->add_child(StrCache("a"), shared);
    root->add_child(StrCache("b"), shared);
    SharedPtr<SkinNode> other(new SkinNode);
    other->value() = shared->value();
    root->add_child(StrCache("c"), other);

    const Bytes data = binary_of(root);
    SharedPtr<SkinNode> back = read_binary(data);
    ASSERT_EQ(back->children().size(), 3u);
    EXPECT_EQ(back->children()[0].node.get(), back->children()[1].node.get());
    EXPECT_EQ(back->children()[0].node->value().atom().get(), back->children()[2].node->value().atom().get());
    EXPECT_EQ(back->children()[0].node.use_count(), 2);
    // Three children but two holders: a and b reach the atom through one node, c through its own.
    EXPECT_EQ(back->children()[0].node->value().atom().use_count(), 2);
    // The constant's text is in the file once.
    const std::string bytes(data.begin(), data.end());
    EXPECT_EQ(bytes.find("class tev::ConstantAtom"), bytes.rfind("class tev::ConstantAtom"));
}

TEST_F(SkinBinaryTest, EveryTruncationFailsCleanly)
{
    const Bytes data = binary_of(parse_skin("a <t> =cat(#\"A\" *.b) : c { d 1 }\n#[define A 2]\n"));
    // Takes every proper prefix, from no bytes up to all but the last. The whole document is left
    // out, as it reads successfully.
    for (std::size_t n = 0; n < data.size(); ++n) {
        const Bytes cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THAT(read_failure(cut), HasSubstr("unexpected end of buffer.")) << n;
    }
    Bytes spare = data;
    spare.push_back(0);
    EXPECT_THAT(read_failure(spare), HasSubstr("spare data in skin document."));
}

TEST_F(SkinBinaryTest, DamagedBytesNeverCrash)
{
    const Bytes data = binary_of(parse_skin("a <t> =cat(#\"A\" *.b =step(1)) : c { d 1\n e &f }\n#[define A 2]\n"));
    for (std::size_t i = 0; i < data.size(); ++i) {
        // As the top byte of a 32-bit number, 7f makes a huge positive count or id and ff a
        // negative one, while 00 and 01 tend to give small numbers that may name something already
        // read.
        for (u8 v : {u8(0x00), u8(0x01), u8(0x7f), u8(0xff)}) {
            Bytes bad = data;
            bad[i] = v;
            try {
                // The result is left open, since some changed bytes still make a readable
                // document. What counts is that a failure arrives as an Exception.
                read_binary(bad);
            } catch (const Exception&) {
            }
        }
    }
}

TEST_F(SkinBinaryTest, ReferencesThatWouldMakeCyclesOrWrongKindsFail)
{
    // Writes the root up to its value's version, using ids 0 to 2. Each case goes on with the
    // atom's id, and the next new id is 3.
    auto node_head = [](Bytes& b) {
        put32(b, 0);
        put_name(b, 1, "class tev::SkinNode");
        b.push_back(0);
        put32(b, 2);
        b.push_back(0);
    };
    {
        // The root's only child is the root itself.
        Bytes b;
        node_head(b);
        put32(b, -1);
        put32(b, 1);
        put_name(b, 3, "c");
        // Id 0 is already known, so no record follows, only the id of its count block. The rest of
        // the document is complete, which leaves the cycle as the cause of the failure.
        put32(b, 0);
        put32(b, 2);
        for (int i = 0; i < 3; ++i)
            put32(b, 0);
        put32(b, 2);
        EXPECT_THAT(read_failure(b), HasSubstr("node holds itself."));
    }
    {
        // A child whose record is an atom.
        Bytes b;
        node_head(b);
        put32(b, -1);
        put32(b, 1);
        put_name(b, 3, "c");
        put32(b, 4);
        // The data ends here on purpose: the wrong class has to be refused at its name, before the
        // reader asks for the record's contents and runs out of bytes.
        put_name(b, 5, "class tev::ConstantAtom");
        EXPECT_THAT(read_failure(b), HasSubstr("is not a kind of"));
    }
    {
        // A call that holds itself as its argument.
        Bytes b;
        node_head(b);
        put32(b, 3);
        put_name(b, 4, "class tev::FuncAtom");
        b.push_back(0);
        put_name(b, 5, "cat");
        put32(b, 1);
        // Id 3 is the call itself, whose record is still being read at this point.
        put32(b, 3);
        EXPECT_THAT(read_failure(b), HasSubstr("function call holds itself."));
    }
    {
        // A value whose atom is a node.
        Bytes b;
        node_head(b);
        // Id 0 names the root, a known object but not an atom.
        put32(b, 0);
        EXPECT_THAT(read_failure(b), testing::Not(testing::IsEmpty()));
    }
}

TEST_F(SkinBinaryTest, NestingIsLimited)
{
    SharedPtr<SkinNode> root(new SkinNode);
    SkinNode* at = root.get();
    for (int i = 0; i < 300; ++i) {
        SharedPtr<SkinNode> next(new SkinNode);
        // The raw pointer is taken before the move empties the handle; the tree then owns the node
        // and keeps it alive.
        SkinNode* raw = next.get();
        at->add_child(StrCache("n"), std::move(next));
        at = raw;
    }
    // Writing 300 levels must succeed, because binary_of runs outside the try block of
    // read_failure. The limit is met on reading.
    EXPECT_THAT(read_failure(binary_of(root)), HasSubstr("nodes nested deeper than 256 levels."));

    SharedPtr<ValueAtom> atom(new ConstantAtom("x"));
    // Each pass wraps the last atom in another call, giving 300 calls inside a single node, so the
    // node limit plays no part.
    for (int i = 0; i < 300; ++i)
        atom = SharedPtr<ValueAtom>(new FuncAtom(StrCache("cat"), {atom}));
    SharedPtr<SkinNode> calls(new SkinNode);
    calls->value().set_atom(atom);
    EXPECT_THAT(read_failure(binary_of(calls)), HasSubstr("function calls nested deeper than 256 levels."));
}

} // namespace
} // namespace tev
