// Level maps, the field record and the level's rules: what is written reads back the same, the
// rules come from the current skin, and a damaged board is refused before it is used.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/rtti.h"
#include "engine/base/storage.h"
#include "game/data/gamedata.h"
#include "game/field/decor.h"
#include "tests/game/field/levelfixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/thrown.h"

namespace tev::test {
namespace {

// The search returns the end of the data when the piece is absent. An empty piece counts as found
// in any data that is not empty.
bool contains_bytes(const std::vector<u8>& data, const std::vector<u8>& piece)
{
    return std::search(data.begin(), data.end(), piece.begin(), piece.end()) != data.end();
}

// Flattens the board to numbers so that one comparison covers both its holes and its cell states.
// A cell adds five numbers and a hole a single -1, so a board of one cell and one hole gives six.
std::vector<int> map_cell_states(const Field& f)
{
    std::vector<int> out;
    for (const SharedPtr<Cell>& c : f.m_cells) {
        if (!c) {
            out.push_back(-1);
            continue;
        }
        out.insert(out.end(), {c->m_plate, c->m_ice, c->m_road, c->m_gloom ? 1 : 0, c->clean});
    }
    return out;
}

// Every layer with the positions of its items in the item list.
std::map<int, std::vector<int>> layer_positions(const Field& f)
{
    // Pointers differ between a field and its copy, so an item is named by its place in m_items. A
    // layer without items adds no key, and an item missing from the list would get the list's size
    // as its position.
    std::map<int, std::vector<int>> out;
    for (const auto& [layer, items] : f.m_by_layer)
        for (const Item* item : items) {
            int k = 0;
            for (auto it = f.m_items.begin(); it != f.m_items.end() && it->get() != item; ++it)
                ++k;
            out[layer].push_back(k);
        }
    return out;
}

// The same field is used twice: load_rules replaces the earlier map name, and the number goes into
// the name without padding.
TEST_F(LevelTest, MapNamesFollowTheLevelNumber)
{
    Field f;
    f.m_level = 7;
    f.load_rules();
    EXPECT_EQ(f.m_map_name, "maps/m7.map");
    f.m_level = 105;
    f.load_rules();
    EXPECT_EQ(f.m_map_name, "maps/m105.map");
}

// Fills a board with values unlike those of a new field, writes it, reads it into a second field
// and compares the two part by part.
TEST_F(LevelTest, AMapReadsBackTheSameBoardWithEveryCellAtHome)
{
    SharedPtr<Field> f = build_board({"p1 . # r", ". i2g # r", "L p3 . ."});
    f->m_rules = gr_trail;
    f->m_start = {3, 0};
    f->m_gravity = {-1, 0};
    f->m_time_limit = 90000;
    f->m_view_point = {-300.5f, -200.0f};
    // The entry with 0 has to come back as well: a writer that left out empty entries would fail
    // the comparison of m_generation.
    f->m_generation = {{StrCache("red"), 3}, {StrCache("blue"), 0}};
    f->m_kind_count = 4;
    place(*f, "plain", {0, 0});
    place<tev::Block>(*f, "block", {3, 0});
    place<tev::Block>(*f, "block", {3, 1});
    place(*f, "gold", {1, 2});
    place<BigToken>(*f, "wide_lock", {2, 2});
    add_decor(*f, "plain", {70.0f, 30.0f});
    // Moves one cell away from its home, so that the last loop can show that reading puts cells at
    // cell_to_pixel of their grid place and not where they were when the map was written.
    f->cell({1, 0})->set_position({5.0f, 5.0f});

    // The four bytes looked for next are -100 as a little-endian 32-bit integer: the low byte 0x9c
    // is 156, and 156 - 256 = -100.
    const std::vector<u8> bytes = map_bytes(*f);
    // The items refer to their field by -100 alone: the field's type name is never written.
    EXPECT_TRUE(contains_bytes(bytes, {0x9c, 0xff, 0xff, 0xff}));
    EXPECT_FALSE(contains_bytes(bytes, std::vector<u8>{'c', 'l', 'a', 's', 's', ' ', 't', 'e', 'v', ':', ':', 'F'}));

    Field back;
    read_map(back, bytes);
    EXPECT_EQ(back.m_rules, gr_trail);
    EXPECT_EQ(back.m_time_limit, 90000);
    EXPECT_EQ(back.m_grid, Vector2<int>(4, 3));
    EXPECT_EQ(back.m_size, Vector2<int>(4, 3));
    EXPECT_EQ(map_cell_states(back), map_cell_states(*f));
    EXPECT_EQ(back.m_view_point, f->m_view_point);
    EXPECT_EQ(back.m_start, Vector2<int>(3, 0));
    EXPECT_EQ(back.m_gravity, Vector2<int>(-1, 0));
    EXPECT_EQ(back.m_generation, f->m_generation);
    EXPECT_EQ(back.m_kind_count, 4);
    EXPECT_EQ(back.m_blocks, 2);
    // Five placed tokens and one decoration make six. The count has to stop the test when it is
    // wrong, since the loop below moves through the second list once for each item of the first.
    ASSERT_EQ(back.m_items.size(), 6u);
    auto it = back.m_items.begin();
    for (const SharedPtr<Item>& item : f->m_items) {
        EXPECT_EQ(rtti::type_name_of(it->get()), rtti::type_name_of(item.get()));
        EXPECT_EQ((*it)->m_field, &back);
        EXPECT_EQ((*it)->position(), item->position());
        // Only tokens stand in cells, so the decoration is passed over. The cell must hold the
        // very object that is in the item list, not a second one equal to it.
        if (const auto* token = dynamic_cast<const Token*>(it->get()))
            EXPECT_EQ(back.cell(token->m_cell)->m_token.get(), token);
        ++it;
    }
    EXPECT_EQ(layer_positions(back), layer_positions(*f));
    // Holes give a null cell and are skipped; their place was already compared through
    // map_cell_states.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            if (const SharedPtr<Cell> c = back.cell({x, y}))
                EXPECT_EQ(c->m_position, Field::cell_to_pixel({x, y})) << x << "," << y;
}

// The hole comes first on the board, so its mark is the first thing in the cell data, which starts
// at byte 29 and fills bytes 29 to 32 here.
TEST_F(LevelTest, HolesAreStoredAsMinusOne)
{
    SharedPtr<Field> f = build_board({"# ."});
    const std::vector<u8> bytes = map_bytes(*f);
    // Keeps the iterators of the next comparison inside the buffer.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(std::vector<u8>(bytes.begin() + 29, bytes.begin() + 33), (std::vector<u8>{0xff, 0xff, 0xff, 0xff}));
    Field back;
    read_map(back, bytes);
    EXPECT_FALSE(back.cell({0, 0}));
    EXPECT_TRUE(back.cell({1, 0}));
}

TEST_F(LevelTest, AVersionZeroMapSkipsEightBytesAndSavesAsVersionOne)
{
    Field empty;
    empty.m_view_point = {1.0f, 2.0f};
    const std::vector<u8> v1 = map_bytes(empty);
    // No cells: the view point stands at 29, the dropped pair follows it in version 0.
    std::vector<u8> v0 = v1;
    // The first byte of a map is its version.
    v0[0] = 0;
    // The view point is two floats of four bytes each, so it ends at 29 + 8 = 37, where the extra
    // pair goes in. Its bytes are not zero, so a reader that failed to skip them would carry them
    // into the values that follow and the final comparison with v1 would show it.
    v0.insert(v0.begin() + 37, {1, 2, 3, 4, 5, 6, 7, 8});
    Field back;
    read_map(back, v0);
    EXPECT_EQ(back.m_view_point, Vector2<float>(1.0f, 2.0f));
    EXPECT_EQ(map_bytes(back), v1);
}

// Separates the two sources of a field that is read back: the values of the mission, found again
// through the level number, and the values of the game in progress, held in the record.
TEST_F(LevelTest, AFieldRecordTakesItsRulesFromTheSkinAndItsStateFromTheRecord)
{
    SharedPtr<Field> f = build_board({". .", ". ."});
    f->m_level = 7;
    f->load_rules();
    place(*f, "plain", {1, 1});
    // Health 1, iq 1, no spell and no sprite differ from mission 7 and must be replaced by 100,
    // 10, aura and a sprite. The current health 37, the mana 5 and the charges 2 belong to the
    // game in progress and must survive.
    f->m_fighters[0] = {1, 37, 1, st_none, 5, 2, nullptr};
    f->m_fighters[1].current = 12;
    // Another rule that must not survive: the skin's 30 is expected after reading.
    f->m_growing_share = 1;
    f->m_start_gold = 250;
    f->m_road_end = {1, 0};
    f->m_excluded_kind = StrCache("red");
    // From here the counters run from 3 to 18 without a repeat, so two fields swapped between
    // writing and reading show up in the comparison of the whole list.
    f->m_excluded_time = 3;
    f->m_bonus_time = 4;
    f->m_growths = 5;
    f->m_next_growth = 6;
    f->m_road_state = {7, 8};
    f->m_demons_spawned = 9;
    f->m_demons_killed = 10;
    f->m_time = 11;
    f->m_elapsed = 12;
    f->m_extra_time = 13;
    f->m_last_move = 14;
    f->m_initial_plates = 15;
    f->m_initial_blocks = 16;
    f->m_initial_gloom = 17;
    f->m_initial_liana = 18;
    f->m_halfway_done = true;
    f->m_state = gs_opponent;

    MemBuffer out;
    BStream w(&out);
    write_shared(w, f.get());
    // A copy, because the swap below gives these bytes away while out is needed again for the cut
    // records.
    std::vector<u8> bytes = out.data();
    MemBuffer in(BM_READ);
    in.swap(bytes);
    BStream r(&in);
    Field* read = nullptr;
    read_shared(r, read);
    // Checked before the pointer is wrapped and used; read_shared hands back a plain pointer, and
    // the SharedPtr below holds the field from then on.
    ASSERT_NE(read, nullptr);
    SharedPtr<Field> back(read);

    EXPECT_EQ(back->m_level, 7);
    EXPECT_EQ(back->m_growing_share, 30);
    EXPECT_EQ(back->m_fighters[0].health, 100);
    EXPECT_EQ(back->m_fighters[0].iq, 10);
    EXPECT_EQ(back->m_fighters[0].spell, st_aura);
    EXPECT_TRUE(back->m_fighters[0].sprite);
    EXPECT_EQ(back->m_fighters[0].current, 37);
    EXPECT_EQ(back->m_fighters[0].mana, 5);
    EXPECT_EQ(back->m_fighters[0].charges, 2);
    EXPECT_EQ(back->m_fighters[1].health, 80);
    EXPECT_EQ(back->m_fighters[1].current, 12);
    EXPECT_EQ(back->m_win_sample.name().str(), "sounds/win.ogg");
    EXPECT_EQ(back->m_state, gs_play) << "the state is the constructor's until the field resumes";
    EXPECT_EQ(back->m_start_gold, 250);
    EXPECT_EQ(back->m_road_end, Vector2<int>(1, 0));
    EXPECT_EQ(back->m_excluded_kind, StrCache("red"));
    const std::vector<int> counters{back->m_excluded_time, back->m_bonus_time, back->m_growths,
                                    back->m_next_growth, back->m_road_state[0], back->m_road_state[1],
                                    back->m_demons_spawned, back->m_demons_killed, back->m_time,
                                    back->m_elapsed, back->m_extra_time, back->m_last_move,
                                    back->m_initial_plates, back->m_initial_blocks, back->m_initial_gloom,
                                    back->m_initial_liana};
    EXPECT_EQ(counters, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_TRUE(back->m_halfway_done);
    ASSERT_EQ(back->m_items.size(), 1u);
    EXPECT_EQ(back->m_items.front()->m_field, back.get());
    EXPECT_EQ(back->cell({1, 1})->m_token.get(), back->m_items.front().get());

    // Every cut of the record fails as a short read.
    const std::vector<u8> whole = out.data();
    // Runs over each length from 0 to one less than the whole, as the full record would read
    // without an error. The bytes are copied anew each time since the swap takes them, and n in
    // the message tells where the cut was.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        std::vector<u8> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        MemBuffer cut(BM_READ);
        cut.swap(part);
        BStream s(&cut);
        Field* partial = nullptr;
        const std::string error = thrown_text([&] { read_shared(s, partial); });
        EXPECT_NE(error.find("unexpected end of buffer."), std::string::npos) << n << ": " << error;
    }
}

TEST_F(LevelTest, TheRulesComeFromTheMissionWithThePedestalsFightTexts)
{
    Field f;
    f.m_level = 7;
    f.load_rules();
    EXPECT_EQ(f.m_growing_share, 30);
    // Mission 7 gives the share and the limit but no time, so 10000 is a default, like the
    // background scroll of 0.5 further down.
    EXPECT_EQ(f.m_growing_time, 10000);
    EXPECT_EQ(f.m_growing_limit, 4);
    EXPECT_EQ(f.m_fighters[1].iq, 55);
    EXPECT_EQ(f.m_fighters[1].spell, st_none);
    ASSERT_EQ(f.m_explode_tones.size(), 2u);
    EXPECT_EQ(f.m_explode_tones[1].name().str(), "sounds/tone_b.ogg");
    // The index is the number of tokens less 3: the skin's entry 3 is at index 0, the empty entry
    // 4 at index 1 and entry 6, with its two sounds, at index 3.
    EXPECT_EQ(f.m_explode_token_samples[0].size(), 1u);
    EXPECT_EQ(f.m_explode_token_samples[1].size(), 0u);
    EXPECT_EQ(f.m_explode_token_samples[3].size(), 2u);
    EXPECT_TRUE(f.m_explode_samples.empty());
    EXPECT_EQ(f.m_background_scroll, Vector2<float>(0.5f, 0.5f));
    EXPECT_FALSE(f.m_background);
    ASSERT_TRUE(f.m_pedestal);

    // Set after load_rules, so the pedestal can only answer 21 by asking the field at the time of
    // the query. The digit in the name picks the fighter.
    f.m_fighters[0].current = 64;
    f.m_fighters[1].current = 21;
    std::string value = "kept";
    EXPECT_TRUE(f.m_pedestal->query_data("health1", value));
    EXPECT_EQ(value, "21");
    EXPECT_TRUE(f.text_param("health0", value));
    EXPECT_EQ(value, "64");
    // Put back so that a failed query can be seen to leave the caller's text alone. Names are
    // matched by case, and there is no fighter 2.
    value = "kept";
    EXPECT_FALSE(f.text_param("Health1", value));
    EXPECT_FALSE(f.text_param("health2", value));
    EXPECT_EQ(value, "kept");
}

// The error must name the setting at fault, so whoever edits the skin can find it.
TEST_F(LevelTest, DemonsWithoutRoomOnTheScreenAreRefused)
{
    Field f;
    f.m_level = 106;
    EXPECT_NE(thrown_text([&] { f.load_rules(); }).find("demons_on_screen"), std::string::npos);
}

TEST_F(LevelTest, LoadingALevelReadsItsMapFromTheSourcesAndSavingPublishesIt)
{
    // No map: the board stays without cells, as the editor expects.
    Field none;
    // A level without a map is no error: nothing is thrown, and the level number is still taken.
    none.load_level(105);
    EXPECT_TRUE(none.m_cells.empty());
    EXPECT_EQ(none.m_level, 105);

    SharedPtr<Field> f = build_board({". p2", "r ."});
    place(*f, "plain", {1, 0});
    // The file has the name that load_rules gives level 105, so load_level finds it without being
    // told a path.
    write_board_map(*f, bin() / "maps" / "m105.map");
    Field loaded;
    loaded.load_level(105);
    EXPECT_EQ(map_cell_states(loaded), map_cell_states(*f));
    ASSERT_EQ(loaded.m_items.size(), 1u);

    // The editor saves under the name found; the old map goes only when the new one is complete.
    loaded.remove_cell({1, 0});
    // The removed cell held the only token. Loading again must therefore show both a hole and an
    // empty item list, which means the token left the map together with its cell.
    EXPECT_TRUE(loaded.save_level());
    Field again;
    again.load_level(105);
    EXPECT_FALSE(again.cell({1, 0}));
    EXPECT_TRUE(again.m_items.empty());
}

// A board of one hole is not the same as a board without cells: the grid stays 1 by 1, and the map
// must say so for the level to load again.
TEST_F(LevelTest, AMapSavedAfterTheLastCellWasRemovedLoadsAgain)
{
    std::filesystem::create_directories(bin() / "maps");
    SharedPtr<Field> f = build_board({"."});
    f->m_level = 105;
    f->load_rules();
    f->remove_cell({0, 0});
    ASSERT_TRUE(f->save_level());
    Field back;
    back.load_level(105);
    EXPECT_EQ(back.m_grid, Vector2<int>(1, 1));
    EXPECT_FALSE(back.cell({0, 0}));
}

// Covers two ways to fail: the file cannot be put in place, and no place for it can be found. In
// both, save_level returns false and logs an error.
TEST_F(LevelTest, AFailedSaveLogsAndKeepsWhatWasThere)
{
    Field f;
    f.m_level = 105;
    f.load_rules();
    // A folder where the map should go: the finished map cannot replace it.
    std::filesystem::create_directories(bin() / "maps" / "m105.map" / "kept");
    {
        // This capture ends with the block, so the messages of the second failure are looked for
        // in a capture of their own.
        LogCapture errors("error");
        EXPECT_FALSE(f.save_level());
        EXPECT_TRUE(errors.contains("Unable to write file"));
    }
    EXPECT_TRUE(std::filesystem::is_directory(bin() / "maps" / "m105.map" / "kept"));
    // The map is written under a .temp name first, and a failed save must not leave that file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(bin() / "maps" / "m105.map.temp"));

    // A name no source can write: only logged, from the field's own line.
    f.m_map_name = "../outside.map";
    LogCapture errors("error");
    EXPECT_FALSE(f.save_level());
    EXPECT_TRUE(errors.contains("Unable to find write buffer."));
    // The text is compared as written, so a change to where the field reports this error has to be
    // made here too.
    EXPECT_TRUE(errors.contains("File field, line 230."));
}

} // namespace
} // namespace tev::test
