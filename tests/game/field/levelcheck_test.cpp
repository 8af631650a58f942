// Damaged level maps: every broken rule of the board is refused with an error naming it, before
// the board is used.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/storage.h"
#include "game/field/bigtoken.h"
#include "tests/game/field/levelfixture.h"
#include "tests/support/thrown.h"

namespace tev::test {
namespace {

// Breaks maps in three ways and checks the error that reading them gives: a sound board is changed
// in memory and then written, a map's first bytes are put together by hand, and a sound map is cut
// short. Each way ends in refusal(), which reads the bytes into a new field and returns the error
// text. The tables hold only a fragment of the message, which must occur somewhere in it.
struct Spoil {
    const char* name;
    std::function<void(Field&)> spoil;
    const char* error; // empty: the board still loads
};

class LevelCheckTest : public LevelTest {
protected:
    // 3 x 2 cells, a token at (0, 0), a 2 x 2 big token over (1, 0) to (2, 1) and a decoration.
    SharedPtr<Field> board()
    {
        // The spoils count on this order: the token is the front of m_items and the decoration the
        // back.
        SharedPtr<Field> f = build_board({". . .", ". . ."});
        place(*f, "plain", {0, 0});
        place<BigToken>(*f, "big", {1, 0});
        add_decor(*f, "plain", {10.0f, 10.0f});
        return f;
    }

    // Returns an empty string when the map loads. After an error both item lists must be empty, so
    // that a refused map leaves no half-built board behind.
    std::string refusal(const std::vector<u8>& bytes)
    {
        Field back;
        const std::string error = thrown_text([&] { read_map(back, bytes); });
        if (!error.empty()) {
            EXPECT_TRUE(back.m_items.empty());
            EXPECT_TRUE(back.m_by_layer.empty());
        }
        return error;
    }

    SharedPtr<Item> kept; // an item the spoils keep alive outside the board
};

TEST_F(LevelCheckTest, EachBrokenRuleOfTheBoardIsRefused)
{
    auto cell = [](Field& f, int x, int y) { return f.cell({x, y}); };
    // Each spoil changes the board before it is written, so the bytes are well formed and what is
    // wrong is the rule, not the format.
    const std::vector<Spoil> table = {
        {"a sound board", [](Field&) {}, ""},
        {"a removed token no cell holds", [&](Field& f) {
             // A removed item may stay listed without its cell pointing to it; clearing the cell
             // without this line is refused further down.
             f.m_items.front()->m_removed = true;
             cell(f, 0, 0)->m_token = nullptr;
         }, ""},
        {"unknown rules", [](Field& f) { f.m_rules = static_cast<GameRules>(3); }, "unknown rules."},
        {"negative width", [](Field& f) { f.m_size = f.m_grid = {-3, 2}; }, "negative board size."},
        {"size and stride differ", [](Field& f) { f.m_size = {2, 2}; }, "differs from the cell table's"},
        {"entries and table differ", [](Field& f) { f.m_size = f.m_grid = {3, 3}; }, "cell count differs"},
        {"plate 4", [&](Field& f) { cell(f, 2, 1)->m_plate = 4; }, "plate state"},
        {"ice -1", [&](Field& f) { cell(f, 2, 1)->m_ice = -1; }, "ice state"},
        {"road 32", [&](Field& f) { cell(f, 2, 1)->m_road = 32; }, "road mask"},
        {"clean -1", [&](Field& f) { cell(f, 2, 1)->clean = -1; }, "clean count"},
        {"diagonal gravity", [](Field& f) { f.m_gravity = {1, 1}; }, "gravity"},
        {"no gravity", [](Field& f) { f.m_gravity = {0, 0}; }, "gravity"},
        {"road start off the board", [](Field& f) {
             f.m_rules = gr_trail;
             f.m_start = {3, 0};
         }, "road start"},
        {"negative weight", [](Field& f) { f.m_generation = {{StrCache("red"), -1}}; }, "generation weight"},
        {"an item of no field", [](Field& f) { f.m_items.back()->m_field = nullptr; }, "another field"},
        {"an item listed twice", [](Field& f) { f.m_items.push_back(f.m_items.back()); }, "listed twice"},
        {"a cell twice in the table", [](Field& f) { f.m_cells[0] = f.m_cells[3]; }, "twice in the cell table"},
        {"a token off the board", [](Field& f) {
             dynamic_cast<Token&>(*f.m_items.front()).m_cell = {0, 2};
         }, "not on the board"},
        {"a token its cell does not hold", [&](Field& f) { cell(f, 0, 0)->m_token = nullptr; }, "not held by its cell"},
        {"a big token a covered cell does not hold", [&](Field& f) { cell(f, 2, 1)->m_token = nullptr; },
         "not held by a cell it covers"},
        {"a cell's token not listed", [&](Field& f) { cell(f, 0, 1)->m_token = make("plain"); }, "not listed"},
        {"a layer index naming an unlisted item", [&](Field& f) {
             // The layer index is given a bare pointer, so the fixture holds the item until the
             // map has been written.
             kept = make_decor("plain");
             f.m_by_layer[7].push_back(kept.get());
         }, "layer index"},
        {"a null in the layer index", [](Field& f) { f.m_by_layer[3].push_back(nullptr); }, "layer index"},
        {"a block with its count", [&](Field& f) { place<tev::Block>(f, "block", {0, 1}); }, ""},
        {"a count without its block", [](Field& f) { f.m_blocks = 1; }, "block count"},
        {"a block the count misses", [&](Field& f) {
             place<tev::Block>(f, "block", {0, 1});
             f.m_blocks = 0;
         }, "block count"},
    };
    for (const Spoil& c : table) {
        SharedPtr<Field> f = board();
        c.spoil(*f);
        const std::string error = refusal(map_bytes(*f));
        // Searching for an empty string succeeds in any text, so a board that must load needs its
        // own check.
        if (*c.error)
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        else
            EXPECT_EQ(error, "") << c.name;
    }
}

// A map's bytes up to its cell table: a version 1 header for the table and n entries.
std::vector<u8> header(Vector2<int> grid, u32 n, const std::function<void(BStream&)>& entries = {})
{
    MemBuffer buffer;
    BStream s(&buffer);
    write_version(s, 1);
    AutoStream& out = s;
    // The grid goes in twice, as the board's size and as the table's, so the two agree and reading
    // gets as far as the count. n is written as given and need not match the entries that follow.
    out << i32(0) << i32(1000) << grid << grid << n;
    if (entries)
        entries(s);
    return buffer.data();
}

TEST_F(LevelCheckTest, DamagedReferencesAndCountsAreRefusedWithoutMakingAnything)
{
    struct Case {
        const char* name;
        std::vector<u8> bytes;
        const char* error;
    };
    // The last two cases turn on 32 bit products. 65536 * 65536 wraps to 0 and would then match
    // its count of 0, so the product needs more bits. 65535 * 65537 is exactly 4294967295, the
    // count given, so that map passes the count check and must fail at the missing entries.
    const std::vector<Case> table = {
        {"a cell naming the field's class", header({1, 1}, 1, [](BStream& s) {
             AutoStream& out = s;
             out << i32(0) << StrCache("class tev::Field");
         }), "is not a kind of"},
        {"the field's -100 where a cell is expected", header({1, 1}, 1, [](BStream& s) {
             AutoStream& out = s;
             out << i32(Field::map_field_id);
         }), "bad object reference."},
        {"an interned string's id used as a cell", header({2, 1}, 2, [](BStream& s) {
             // A real cell goes first so that its type name takes id 1; that id then names a
             // string and not an object.
             write_shared(s, SharedPtr<Cell>(new Cell));
             AutoStream& out = s;
             out << i32(1); // the cell's type name
         }), "bad object reference."},
        {"a negative id nobody bound", header({1, 1}, 1, [](BStream& s) {
             AutoStream& out = s;
             out << i32(-7);
         }), "bad object reference."},
        {"a table whose size overflows 32 bits", header({65536, 65536}, 0), "cell count differs"},
        {"four billion entries in a short file", header({65535, 65537}, 0xffffffffu), "unexpected end of buffer."},
    };
    for (const Case& c : table) {
        const std::string error = refusal(c.bytes);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST_F(LevelCheckTest, AMapCutAnywhereIsAShortRead)
{
    SharedPtr<Field> f = board();
    // Fills the generation list too, so that cuts fall inside its entries as well.
    f->m_generation = {{StrCache("red"), 2}};
    const std::vector<u8> whole = map_bytes(*f);
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const std::string error =
            refusal(std::vector<u8>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
        // The error must be the short read at every length, from 0 to one byte less than the
        // whole: no partial value may be reported as a broken rule of the board.
        EXPECT_NE(error.find("unexpected end of buffer."), std::string::npos) << n << ": " << error;
    }
}

} // namespace
} // namespace tev::test
