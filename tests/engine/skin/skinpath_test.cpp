/*
 * Checks how a dotted skin path is parsed, written, resolved, edited, stored and streamed. Cases
 * mostly compare lists of ids rather than text, because text alone cannot tell some paths apart:
 * an empty path and a path of one empty id both write as nothing. Round trips write into one
 * in-memory stream and read from another, and stream failures are checked by their exact message.
 */
#include "engine/skin/skinpath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/exception.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"

namespace tev {
namespace {

std::vector<std::string> ids(const SkinPath& p)
{
    std::vector<std::string> out;
    for (const StrCache& id : p)
        out.push_back(id.str());
    return out;
}

using Ids = std::vector<std::string>;

TEST(SkinPath, ParsesDottedTexts)
{
    struct Case {
        const char* text;
        Ids ids;
        bool relative;
    };
    // A leading dot yields an empty first id and makes the path relative. One trailing dot adds
    // nothing, so "a." has one id, while "a.." has two, the second empty. The backtick counts as a
    // name character.
    const Case cases[] = {
        {"", {}, false},
        {"frames.game_frame", {"frames", "game_frame"}, false},
        {".d", {"", "d"}, true},
        {".", {""}, true},
        {"a..b", {"a", "", "b"}, false},
        {"a.", {"a"}, false},
        {"a..", {"a", ""}, false},
        {"A_z`9", {"A_z`9"}, false},
    };
    for (const Case& c : cases) {
        SkinPath p(c.text);
        EXPECT_EQ(ids(p), c.ids) << c.text;
        EXPECT_EQ(p.is_relative(), c.relative) << c.text;
    }
}

TEST(SkinPath, RefusesCharactersOutsideTheNameSet)
{
    for (const char* text : {"a-b", "a b", "x/y", "-", "ok.bad!"}) {
        try {
            SkinPath p(text);
            FAIL() << text;
        } catch (const Exception& e) {
            // The message quotes the whole text, not just the component that failed: "ok.bad!"
            // appears in full although "ok" is valid.
            EXPECT_EQ(std::string(e.what()), std::string("invalid path format: ") + text + ".");
        }
    }
    // The ids before the bad component stay.
    SkinPath p;
    EXPECT_THROW(p.parse("one.two.th-ree"), Exception);
    EXPECT_EQ(ids(p), (Ids{"one", "two"}));
}

TEST(SkinPath, WritesDottedTextWithUniqueIdsEmpty)
{
    EXPECT_EQ(SkinPath("a.b.c").str(), "a.b.c");
    EXPECT_EQ(SkinPath(".d").str(), ".d");
    // The single empty id leaves no trace in the text, whereas an empty id after a named one shows
    // as a closing dot, as in "list." below.
    EXPECT_EQ(SkinPath(".").str(), "");
    EXPECT_EQ(SkinPath("").str(), "");
    SkinPath p("list");
    p.push_back(StrCache::unique());
    EXPECT_EQ(p.str(), "list.");
}

TEST(SkinPath, Resolves)
{
    const SkinPath base("effects.pickup_thing");
    // A relative path loses its leading empty id and the rest goes after the base; an absolute one
    // replaces the base. With nothing to add, the base comes back unchanged.
    EXPECT_EQ(base + SkinPath(".appear"), SkinPath("effects.pickup_thing.appear"));
    EXPECT_EQ(base + SkinPath("dialogs.talk"), SkinPath("dialogs.talk"));
    EXPECT_EQ(base + SkinPath(), base);
    EXPECT_EQ(base + SkinPath("."), base);
    // No step up: a second leading empty id is pushed like any other.
    SkinPath twice;
    twice.push_back(StrCache());
    twice.push_back(StrCache());
    twice.push_back(StrCache("x"));
    EXPECT_EQ(ids(base + twice), (Ids{"effects", "pickup_thing", "", "x"}));
    SkinPath self("a.b");
    // Source and target are the same object here, so clearing the target before copying from the
    // source would lose both ids.
    self.resolve(self);
    EXPECT_EQ(self, SkinPath("a.b"));
}

TEST(SkinPath, AppendsTextAsItStands)
{
    // Adding text parses it onto the end without resolving it, so the leading dot of ".b" leaves
    // an empty id in the middle.
    EXPECT_EQ(ids(SkinPath("a") + ".b"), (Ids{"a", "", "b"}));
    EXPECT_EQ(ids(SkinPath("a") + "b.c"), (Ids{"a", "b", "c"}));
    EXPECT_EQ(ids(SkinPath("a") + StrCache("z")), (Ids{"a", "z"}));
}

TEST(SkinPath, EditsAndCompares)
{
    SkinPath p("a.c");
    p.insert(1, StrCache("b"));
    EXPECT_EQ(p, SkinPath("a.b.c"));
    p.erase(0);
    EXPECT_EQ(p, SkinPath("b.c"));
    EXPECT_EQ(p.sub_path(1, 1), SkinPath("c"));
    EXPECT_TRUE(SkinPath("a.b.c").starts_with(SkinPath("a.b")));
    EXPECT_FALSE(SkinPath("a.b").starts_with(SkinPath("a.b.c")));
    EXPECT_TRUE(SkinPath("a").starts_with(SkinPath()));
    EXPECT_NE(SkinPath("a.b"), SkinPath("a"));
    // A proper prefix orders first.
    EXPECT_TRUE(SkinPath("a") < SkinPath("a.b"));
    EXPECT_FALSE(SkinPath("a.b") < SkinPath("a"));
    // Growing fills the new places with empty ids.
    p.resize(4);
    EXPECT_EQ(ids(p), (Ids{"b", "c", "", ""}));
}

TEST(SkinPath, MovesToTheHeapBeyondThirtyTwoIds)
{
    SkinPath p;
    // Thirty-two ids still fit inside the object; the next push moves them all to the heap.
    for (int i = 0; i < 32; ++i)
        p.push_back(StrCache("n" + std::to_string(i)));
    EXPECT_FALSE(p.on_heap());
    p.push_back(StrCache("n32"));
    EXPECT_TRUE(p.on_heap());
    EXPECT_EQ(p.size(), 33u);
    EXPECT_EQ(p[32], StrCache("n32"));
    EXPECT_EQ(p[0], StrCache("n0"));
    p.pop_back();
    EXPECT_TRUE(p.on_heap()); // removing never shrinks
    SkinPath copy(p);
    EXPECT_EQ(copy, p);
    SkinPath moved(std::move(copy));
    EXPECT_EQ(moved, p);
    SkinPath assigned;
    assigned = moved;
    EXPECT_EQ(assigned, p);
    // Only emptying the path by resize is shown to give the heap storage back; the pop above kept
    // it even at 32 ids.
    p.resize(0);
    EXPECT_FALSE(p.on_heap());
    EXPECT_TRUE(p.empty());
    // Deep paths edit correctly across the inline boundary.
    SkinPath deep(assigned);
    // The copy holds n0 to n31, so inserting at the front shifts each id by one and n31 ends at
    // index 32.
    deep.insert(0, StrCache("front"));
    EXPECT_EQ(deep.size(), 33u);
    EXPECT_EQ(deep[0], StrCache("front"));
    EXPECT_EQ(deep[32], StrCache("n31"));
}

TEST(SkinPath, TextStreamReadsOneToken)
{
    StringStream in("a.b .c");
    SkinPath p;
    in >> p;
    EXPECT_EQ(p, SkinPath("a.b"));
    in >> p;
    EXPECT_EQ(p, SkinPath(".c"));
    try {
        in >> p;
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Text stream [a.b .c] at line 1: unexcepted end of file reached.");
    }
    StringStream bad("\nx-y");
    try {
        bad >> p;
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Text stream [\nx-y] at line 2: invalid path format: x-y.");
    }
    StringStream out;
    out << SkinPath(".rel.x");
    EXPECT_EQ(out.str(), ".rel.x");
}

// Paths whose text would otherwise be empty or lose a trailing empty id ("*." in a document) are
// written so that the text reads back as the same ids, and not as the token after them.
TEST(SkinPath, TextFormReadsBackAsTheSameIds)
{
    for (const char* text : {"", ".", "..", "a..", ".a.", "a.b", ".rel"}) {
        SkinPath p;
        p.parse(text);
        StringStream out;
        out << p << " next";
        StringStream in(out.str());
        SkinPath back;
        in >> back;
        EXPECT_EQ(back, p) << "[" << text << "] written as [" << out.str() << "]";
        // The path must take exactly its own token; an empty path written as nothing would swallow
        // "next" instead.
        EXPECT_TRUE(in.stream().is("next")) << out.str();
    }
}

TEST(SkinPath, BinaryFormIsCountThenIds)
{
    MemBuffer buffer;
    BStream out(&buffer);
    out << SkinPath("frames.game_frame");
    std::vector<u8> expected = {2, 0, 0, 0};
    auto add_name = [&](u8 id, const std::string& text) {
        // Nine bytes precede the characters: for "frames" they are 0, four zeros, 6 and three
        // zeros.
        for (u8 b : {id, u8(0), u8(0), u8(0), u8(0), u8(text.size()), u8(0), u8(0), u8(0)})
            expected.push_back(b);
        expected.insert(expected.end(), text.begin(), text.end());
    };
    add_name(0, "frames");
    add_name(1, "game_frame");
    EXPECT_EQ(buffer.data(), expected);

    buffer.seek(0, SO_BEGIN);
    MemBuffer in_buffer(BM_READ);
    std::vector<u8> data = buffer.data();
    in_buffer.swap(data);
    BStream in(&in_buffer);
    SkinPath p;
    in >> p;
    EXPECT_EQ(p, SkinPath("frames.game_frame"));
}

TEST(SkinPath, BinaryReadOfAHugeCountFailsBeforeAllocating)
{
    // The first buffer announces 0x7fffffff ids with four bytes behind it, the second ends inside
    // the count itself. Both must end in the ordinary end-of-buffer error.
    for (std::vector<u8> data : {std::vector<u8>{0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0}, std::vector<u8>{2, 0}}) {
        MemBuffer buffer(BM_READ);
        buffer.swap(data);
        BStream in(&buffer);
        SkinPath p;
        try {
            in >> p;
            FAIL();
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Stream [memory buffer]: unexpected end of buffer.");
        }
    }
}

} // namespace
} // namespace tev
