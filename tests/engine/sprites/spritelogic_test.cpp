/*
 * Checks how a named event becomes bits in a sprite's state word. The first tests take a single
 * entry and cover its shift and mask arithmetic and the translation between value names and
 * numbers. FireTest then builds a chain of owners: an event fired from a sprite is looked up in a
 * logic, stored in the state of the node that owns this logic, and after that signalled to the
 * handlers. The last tests cover the stored form of a logic, with a round trip, a record built by
 * hand, and records that are cut short, of another version or with an excessive count.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "tests/engine/sprites/spritetest.h"

namespace tev::test {
namespace {

using testing::HasSubstr;

// The names are taken by value and moved into the entry. Left out, they give an entry whose values
// have no names.
SpriteLogic::EventEntry entry(const char* name, i32 width, i32 shift, std::vector<StrCache> names = {})
{
    SpriteLogic::EventEntry e;
    e.name = name;
    e.width = width;
    e.shift = shift;
    e.value_names = std::move(names);
    return e;
}

TEST(SpriteLogicEntry, FieldArithmetic)
{
    struct Case {
        i32 width;
        i32 shift;
        u32 mask;
        // Encoding only shifts and does not limit the value to the width, so this can hold bits
        // that the mask lacks: width 1 at shift 0 encodes 3 as 3 under mask 1.
        u32 encoded_3;
        i32 decoded_all; // decode of 0xFFFFFFFF
    };
    // First row traced: two bits at shift 4 give mask 3 << 4 = 0x30, 3 encodes to 0x30, and all
    // ones shifted down by 4 and cut to two bits decode to 3. A full-width field decodes all ones
    // to -1, because the result is signed.
    const Case cases[] = {
        {2, 4, 0x30u, 0x30u, 3},
        {1, 0, 0x1u, 0x3u, 1},
        {4, 30, 0xC0000000u, 0xC0000000u, 3},    // bits past the word are dropped
        {32, 0, 0xFFFFFFFFu, 0x3u, -1},
        {40, 0, 0xFFFFFFFFu, 0x3u, -1},          // wider than the word
        {0, 3, 0u, 0x18u, 0},
        {-3, 0, 0u, 0x3u, 0},
        {2, 32, 0u, 0u, 0},                       // shifts outside the word do nothing
        {2, -1, 0u, 0u, 0},
    };
    for (const Case& c : cases) {
        const SpriteLogic::EventEntry e = entry("f", c.width, c.shift);
        EXPECT_EQ(e.mask(), c.mask) << c.width << "@" << c.shift;
        EXPECT_EQ(e.encode(3), c.encoded_3) << c.width << "@" << c.shift;
        EXPECT_EQ(e.decode(0xFFFFFFFFu), c.decoded_all) << c.width << "@" << c.shift;
    }
    // The low four bits of 0x3F belong to other fields and must not leak in: 0x3F >> 4 is 3.
    EXPECT_EQ(entry("f", 2, 4).decode(0x3F), 3);
}

TEST(SpriteLogicEntry, ValueNames)
{
    const SpriteLogic::EventEntry e = entry("door", 2, 0, {"closed", "open"});
    EXPECT_EQ(e.value_index("open"), 1);
    EXPECT_EQ(e.value_index("closed"), 0);
    // Text that is not a name is read as a number, decimal by default, with the suffix h for
    // hexadecimal, b for binary and o for octal.
    EXPECT_EQ(e.value_index("5"), 5);
    EXPECT_EQ(e.value_index("1Fh"), 31);
    EXPECT_EQ(e.value_index("101b"), 5);
    EXPECT_EQ(e.value_index("17o"), 15);
    // Neither a name nor a number gives 0, the same answer as for "closed", so a caller cannot
    // tell the two apart by the result.
    EXPECT_EQ(e.value_index("ajar"), 0);
    EXPECT_EQ(e.value_name(1), StrCache("open"));
    // An index outside the list, negative ones included, is printed as a number instead of
    // failing.
    EXPECT_EQ(e.value_name(7), StrCache("7"));
    EXPECT_EQ(e.value_name(-1), StrCache("-1"));

    const SpriteLogic::EventEntry gaps = entry("g", 2, 0, {"", "b"});
    // An empty name counts as no name, so the value falls back to its number.
    EXPECT_EQ(gaps.value_name(0), StrCache("0"));
    EXPECT_EQ(gaps.value_name(1), StrCache("b"));
}

TEST(SpriteLogic, FindEvent)
{
    SpriteLogic logic;
    logic.events() = {entry("a", 1, 0), entry("b", 1, 1), entry("a", 1, 2)};
    EXPECT_EQ(logic.find_event("a"), 0); // the first one wins
    EXPECT_EQ(logic.find_event("b"), 1);
    EXPECT_EQ(logic.find_event("c"), -1);
    // A bad index yields null, so the -1 of a failed find_event can be passed on as it is and
    // tested once.
    EXPECT_EQ(logic.event(-1), nullptr);
    EXPECT_EQ(logic.event(3), nullptr);
    EXPECT_EQ(logic.event(2)->shift, 2);
}

// owner R (logic L1) > C (its own logic L2) > G.
class FireTest : public SpriteTest {
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        r.own = SharedPtr<SpriteLogic>(new SpriteLogic);
        r.own->events() = {entry("lit", 1, 0)};
        c->own = SharedPtr<SpriteLogic>(new SpriteLogic);
        // mode takes bits 0 and 1 and open takes bit 3. lit of the other logic uses bit 0 as well,
        // without conflict, because each node keeps a state word of its own.
        c->own->events() = {entry("open", 1, 3), entry("mode", 2, 0, {"idle", "busy"})};
        r.add_controller(c);
        // g is given no logic, so an event fired from it has to climb to find the owner.
        c->add_controller(g);
    }

    // The top node is a plain member, while the nodes below are shared because their parents hold
    // handles to them.
    LogicNode r;
    SharedPtr<LogicNode> c{new LogicNode};
    SharedPtr<SpriteBase> g{new SpriteBase};
};

TEST_F(FireTest, TheOwnerOfTheLogicTakesTheValue)
{
    std::vector<std::string> seen;
    // The handler reads the state word during the call, so the journal records whether the value
    // was stored before or after the signal.
    sign_instant(c->own->event_socket, this, [&](SpriteLogic::Event e) {
        seen.push_back(e.name.str() + "=" + std::to_string(e.value) + " word " + std::to_string(c->state()));
    });
    int r_calls = 0;
    sign_instant(r.own->event_socket, this, [&](SpriteLogic::Event) { ++r_calls; });

    // Going up from g, the first node that owns this logic is c, so c's word becomes 1 << 3 = 8
    // and the top's stays 0.
    c->own->fire_from(g.get(), {nullptr, "open", 1});
    EXPECT_EQ(c->state(), 8u);
    EXPECT_EQ(r.state(), 0u);
    c->own->fire_from(g.get(), {nullptr, "mode", 1});
    // Only the bits of mode are replaced: the 8 of the open field stays and 1 is added. Reading
    // mode back gives 9 & 3 = 1, the name "busy".
    EXPECT_EQ(c->state(), 9u);
    EXPECT_EQ(c->state_name("mode"), StrCache("busy"));

    // The top's logic reaches the top, even from below another logic.
    r.own->fire_from(g.get(), {nullptr, "lit", 1});
    EXPECT_EQ(r.state(), 1u);

    // The state word holds the value when the handlers run.
    EXPECT_EQ(seen, (std::vector<std::string>{"open=1 word 8", "mode=1 word 9"}));
    // The two events fired through c's logic did not reach the handlers of the top's logic.
    EXPECT_EQ(r_calls, 1);
}

TEST_F(FireTest, AnUnknownEventIsOnlySignalled)
{
    std::vector<std::string> seen;
    sign_instant(c->own->event_socket, this,
                 [&](SpriteLogic::Event e) { seen.push_back(e.name.str() + "=" + std::to_string(e.value)); });
    c->own->fire_from(g.get(), {nullptr, "nothing", 4});
    c->own->fire_from(nullptr, {nullptr, "open", 1}); // no sprite: no state change either
    EXPECT_EQ(seen, (std::vector<std::string>{"nothing=4", "open=1"}));
    EXPECT_EQ(c->state(), 0u);
    EXPECT_EQ(g->state(), 0u);
}

TEST_F(FireTest, ACopyHasNoHandlers)
{
    int calls = 0;
    sign_instant(c->own->event_socket, this, [&](SpriteLogic::Event) { ++calls; });
    // The copy takes over the entries but none of the connections, so firing it leaves the
    // original's handler uncalled.
    SpriteLogic copy(*c->own);
    EXPECT_EQ(copy.events().size(), 2u);
    copy.fire_from(nullptr, {nullptr, "open", 1});
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(copy.event_socket.connection_count(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Records

TEST(SpriteLogicRecord, RoundTrip)
{
    SpriteLogic logic;
    logic.events() = {entry("door", 2, 4, {"closed", "open"}), entry("lamp", 1, 0)};
    const std::vector<u8> bytes = write_bytes([&](BStream& s) { logic.write(s); });

    SpriteLogic back;
    // The target starts with more entries than the record holds, so the read has to shorten the
    // list as well as overwrite it.
    back.events() = {entry("old", 1, 0), entry("x", 1, 0), entry("y", 1, 0)};
    read_bytes(bytes, [&](BStream& s) { back.read(s); });
    ASSERT_EQ(back.events().size(), 2u);
    EXPECT_EQ(back.events()[0].name, StrCache("door"));
    EXPECT_EQ(back.events()[0].width, 2);
    EXPECT_EQ(back.events()[0].shift, 4);
    EXPECT_EQ(back.events()[0].value_names, (std::vector<StrCache>{"closed", "open"}));
    EXPECT_EQ(back.events()[1].name, StrCache("lamp"));
    EXPECT_TRUE(back.events()[1].value_names.empty());
}

TEST(SpriteLogicRecord, AnEntryWithoutNamesKeepsItsOwn)
{
    // Flag 0 on the first entry: its value names stay; the second entry is new and has none.
    Bytes b;
    // The version byte comes first and the entry count second. Each name below ends with its
    // length 1 and its single character, and the width and the shift follow it.
    b.u8v(0).u32v(2);
    b.u8v(0).i32v(0).u8v(0).u32v(1).data.push_back('m');
    b.i32v(3).i32v(1);
    b.u8v(0).i32v(1).u8v(0).u32v(1).data.push_back('n');
    b.i32v(1).i32v(5);
    SpriteLogic logic;
    logic.events() = {entry("old", 1, 0, {"a", "b"})};
    read_bytes(b.data, [&](BStream& s) { logic.read(s); });
    ASSERT_EQ(logic.events().size(), 2u);
    EXPECT_EQ(logic.events()[0].name, StrCache("m"));
    EXPECT_EQ(logic.events()[0].width, 3);
    EXPECT_EQ(logic.events()[0].shift, 1);
    // The result depends on what the logic held before the read: names left out of the record
    // survive from the entry at the same place.
    EXPECT_EQ(logic.events()[0].value_names, (std::vector<StrCache>{"a", "b"}));
    EXPECT_EQ(logic.events()[1].name, StrCache("n"));
    EXPECT_TRUE(logic.events()[1].value_names.empty());
}

TEST(SpriteLogicRecord, BadRecordsFail)
{
    SpriteLogic logic;
    logic.events() = {entry("door", 2, 4, {"closed", "open"})};
    const std::vector<u8> full = write_bytes([&](BStream& s) { logic.write(s); });
    // Runs over each proper prefix, from no bytes to all but the last. A fresh logic per round
    // keeps one failed read from affecting the next.
    for (std::size_t n = 0; n < full.size(); ++n) {
        SpriteLogic back;
        const std::vector<u8> cut(full.begin(), full.begin() + static_cast<long>(n));
        EXPECT_THAT(read_error(cut, [&](BStream& s) { back.read(s); }), HasSubstr("unexpected end of buffer."))
            << n << " bytes";
    }
    std::vector<u8> v1 = full;
    // The version is the first byte and is checked before the entries are read.
    v1[0] = 1;
    EXPECT_THAT(read_error(v1, [&](BStream& s) { logic.read(s); }), HasSubstr("unsupported version."));
    // A count far beyond the bytes left fails before anything is allocated.
    const std::vector<u8> huge = Bytes().u8v(0).u32v(0x40000000u).data;
    EXPECT_THAT(read_error(huge, [&](BStream& s) { logic.read(s); }), HasSubstr("unexpected end of buffer."));
    // Both refused records were read into this logic, and it still has its single entry.
    EXPECT_EQ(logic.events().size(), 1u);
}

} // namespace
} // namespace tev::test
