// The cell: its decorations and their sprites from the game data, drawing by pass, the record with
// its older versions, the token slot, gloom clearing, blinking and the tumble off the board.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/base/rtticlone.h"
#include "game/field/cell.h"
#include "game/field/field.h"
#include "tests/support/fieldtest.h"
#include "tests/support/logcapture.h"
#include "tests/support/records.h"

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Checks single cells, mostly without a board around them. A test makes a cell through cell_of(),
// which fixes the variation so that the chosen sprites do not hang on a random draw, or fills one
// by reading hand-made bytes. It then changes the cell through its setters and compares sprite
// names, or asks drawn() what a pass paints. The decorations come from the shared GameData, so a
// test that alters those tables does it before the sprites concerned are built.
std::string name_of(const SharedPtr<Sprite>& s) { return s ? s->name().str() : "none"; }

// The cell's sprites drawn in one pass.
std::vector<std::string> drawn(Cell& cell, int pass)
{
    NullArtist artist;
    // The journal is shared by the marked sprites and keeps earlier drawing, so it is emptied to
    // hold this pass alone.
    MarkSprite::journal().clear();
    cell.draw(pass, artist);
    return MarkSprite::journal();
}

// A cell of a fixed variation, its sprites built for it.
SharedPtr<Cell> cell_of(int variation)
{
    SharedPtr<Cell> cell(new Cell);
    cell->m_variation = variation;
    // The constructor has already built sprites for its own random variation. Dropping them makes
    // sure that the ones a test sees were built for the given one.
    cell->m_plate_sprite = nullptr;
    cell->m_ice_sprite = nullptr;
    cell->update_sprites();
    return cell;
}

std::vector<u8> record_of(const Cell& cell)
{
    return write_bytes([&](BStream& s) { cell.write(s); });
}

using CellTest = FieldTest;

TEST_F(CellTest, ANewCellDrawsItsVariationAndShowsPlateAndIce)
{
    crt_srand(1);
    Cell cell; // 41 * 256 / 32768 = 0
    EXPECT_EQ(cell.m_variation, 0);
    // The second number of seed 1 comes next, so building a cell takes exactly one draw. An extra
    // draw would shift the random numbers of whatever follows.
    EXPECT_EQ(crt_rand(), 18467);
    EXPECT_EQ(name_of(cell.m_plate_sprite), "plate0a");
    EXPECT_EQ(name_of(cell.m_ice_sprite), "ice0a");
    EXPECT_EQ(cell.m_road_sprite, nullptr);
    EXPECT_EQ(cell.m_gloom_sprite, nullptr);
    EXPECT_EQ(cell.m_scale, 1.0f);
}

TEST_F(CellTest, TheGamesOwnDecorationsDressEveryState)
{
    // The content's tables in place of the marked ones.
    GameData::load();
    SharedPtr<Cell> cell = cell_of(0);
    EXPECT_EQ(cell->m_road_sprite, nullptr);
    for (int state = 0; state < 4; ++state) {
        cell->set_plate(state);
        cell->set_ice(state);
        EXPECT_NE(cell->m_plate_sprite, nullptr) << "plate " << state;
        EXPECT_NE(cell->m_ice_sprite, nullptr) << "ice " << state;
    }
    cell->set_gloom(true);
    EXPECT_NE(cell->m_gloom_sprite, nullptr);
    // Clearing needs a field to report to, and it works only while the cell has both gloom and a
    // gloom sprite.
    Field field;
    cell->clear_gloom(field);
    EXPECT_TRUE(field.m_sounds.gloom_cleared);
    for (int mask : {1, 5, 10, 16, 17}) {
        cell->set_road(mask);
        EXPECT_NE(cell->m_road_sprite, nullptr) << "road " << mask;
    }
}

TEST_F(CellTest, VariationChoosesTheVariantsAndTheIceQuarterTurn)
{
    // 37: plate variant 37 % 2 = 1, ice variant 37 / 16 % 2 = 0, quarter turn 37 / 4 % 4 = 1.
    SharedPtr<Cell> a = cell_of(37), b = cell_of(37);
    a->set_plate(1);
    b->set_plate(1);
    a->set_ice(2);
    b->set_ice(2);
    // Two cells of one variation must look the same: the choice rests on the variation and not on
    // a new draw.
    for (const SharedPtr<Cell>& c : {a, b}) {
        EXPECT_EQ(name_of(c->m_plate_sprite), "plate1b");
        EXPECT_EQ(name_of(c->m_ice_sprite), "ice2a");
        EXPECT_FLOAT_EQ(c->m_ice_sprite->rotation(), std::numbers::pi_v<float> / 2);
        // The quarter turn belongs to the ice; the plate stays upright.
        EXPECT_FLOAT_EQ(c->m_plate_sprite->rotation(), 0.0f);
    }
    // 28 / 16 % 2 = 1 picks the second ice variant, and 28 / 4 % 4 = 7 % 4 = 3 gives three quarter
    // turns.
    SharedPtr<Cell> c = cell_of(16 + 12); // ice variant 1, quarter turn 3
    EXPECT_EQ(name_of(c->m_ice_sprite), "ice0b");
    EXPECT_FLOAT_EQ(c->m_ice_sprite->rotation(), 3 * std::numbers::pi_v<float> / 2);
}

TEST_F(CellTest, RoadAndPlateClearEachOtherAndUnchangedValuesRebuildNothing)
{
    SharedPtr<Cell> cell = cell_of(0);
    cell->set_plate(2);
    // Addresses are kept because a rebuilt sprite would have the same name as the old one.
    Sprite* plate = cell->m_plate_sprite.get();
    Sprite* ice = cell->m_ice_sprite.get();
    cell->set_plate(2);
    cell->set_ice(0);
    cell->set_gloom(false);
    cell->set_road(0);
    cell->set_position(cell->m_position);
    cell->set_scale(1.0f);
    EXPECT_EQ(cell->m_plate_sprite.get(), plate);
    EXPECT_EQ(cell->m_ice_sprite.get(), ice);

    // Setting a road resets the plate to 0, and the plate set below resets the road and drops its
    // sprite.
    cell->set_road(5);
    EXPECT_EQ(cell->m_plate, 0);
    EXPECT_EQ(name_of(cell->m_road_sprite), "road5");
    cell->set_plate(1);
    EXPECT_EQ(cell->m_road, 0);
    EXPECT_EQ(cell->m_road_sprite, nullptr);
    EXPECT_EQ(name_of(cell->m_plate_sprite), "plate1a");
}

TEST_F(CellTest, RoadMaskZeroAndANullRoadPrototypeShowThePlate)
{
    GameData& data = *GameData::instance();
    // Kind 0 would otherwise fall back to kind 16 on every cell.
    SharedPtr<Cell> plain = cell_of(0);
    // This cell was built while prototype 16 still existed, so the missing road sprite comes from
    // mask 0 itself.
    EXPECT_EQ(plain->m_road_sprite, nullptr);
    // An unlisted mask falls back to 16; a null prototype there gives no road sprite.
    data.m_roads[16] = nullptr;
    const std::vector<u8> record =
        Bytes().u8v(2).i32v(0).i32v(0).i32v(7).i32v(0).i32v(-1).u8v(0).data;
    Cell cell;
    read_bytes(record, [&](BStream& s) { cell.read(s); });
    EXPECT_EQ(cell.m_road, 7);
    EXPECT_EQ(cell.m_road_sprite, nullptr);
    EXPECT_NE(cell.m_plate_sprite, nullptr);
    // The cell drew its own variation, so the expected name is taken from the cell and not written
    // out. Pass 1 shows the plate although the road value is 7, because that road has no sprite.
    EXPECT_THAT(drawn(cell, 1), ElementsAre(name_of(cell.m_plate_sprite)));
}

TEST_F(CellTest, ARoadStandsInForTheFloorUnlessAPlateSpriteWasBuiltBefore)
{
    const std::vector<u8> record = Bytes().u8v(2).i32v(0).i32v(0).i32v(5).i32v(0).i32v(-1).u8v(0).data;
    Cell read;
    read_bytes(record, [&](BStream& s) { read.read(s); });
    EXPECT_EQ(name_of(read.m_road_sprite), "road5");
    // A new cell starts with a plate sprite, but reading a record with a road leaves none. Pass 1
    // then paints nothing and the road appears in pass 3.
    EXPECT_EQ(read.m_plate_sprite, nullptr);
    EXPECT_THAT(drawn(read, 1), IsEmpty());
    EXPECT_THAT(drawn(read, 3), ElementsAre("road5"));

    SharedPtr<Cell> built = cell_of(0);
    built->set_road(5);
    // A road set on a finished cell keeps the floor sprite that is already there, unlike a road
    // read from a record.
    EXPECT_EQ(name_of(built->m_plate_sprite), "plate0a");
}

TEST_F(CellTest, EachPassDrawsItsSprites)
{
    SharedPtr<Cell> cell = cell_of(0);
    cell->set_gloom(true);
    cell->set_ice(1);
    struct Case {
        int plate;
        int pass;
        std::vector<std::string> drawn;
    };
    // Plates 0 and 2 are painted in pass 1, but plate 3 moves to pass 2. Pass 9 paints the ice
    // before the gloom, so the gloom lies on top. Pass 3 is empty here because the cell has no
    // road.
    const Case cases[] = {
        {0, 1, {"plate0a"}}, {2, 1, {"plate2a"}}, {3, 1, {}},          {3, 2, {"plate3a"}},
        {1, 2, {}},          {1, 3, {}},          {1, 9, {"ice1a", "gloom_a"}}, {1, 0, {}},
        {1, 4, {}},          {1, 10, {}},
    };
    for (const Case& c : cases) {
        cell->set_plate(c.plate);
        EXPECT_EQ(drawn(*cell, c.pass), c.drawn) << "plate " << c.plate << " pass " << c.pass;
    }
}

TEST_F(CellTest, MissingRecordsAndAnEmptyGloomListGiveNoSprite)
{
    GameData& data = *GameData::instance();
    // Two plate records remain, the second without icons, and one ice record.
    data.m_plates.resize(2);
    data.m_plates[1].m_icons.clear();
    data.m_ices.resize(1);
    data.m_gloom.clear();
    SharedPtr<Cell> cell = cell_of(0);
    // Plate 1 has a record but no icons, 2 and 3 lie past the end of the table and -1 before its
    // start. Each must give no sprite and no bad access.
    for (int plate : {1, 2, 3, -1}) {
        cell->set_plate(plate);
        EXPECT_EQ(cell->m_plate_sprite, nullptr) << plate;
    }
    cell->set_ice(2);
    EXPECT_EQ(cell->m_ice_sprite, nullptr);
    cell->set_gloom(true);
    EXPECT_EQ(cell->m_gloom_sprite, nullptr);
    EXPECT_THAT(drawn(*cell, 1), IsEmpty());
    EXPECT_THAT(drawn(*cell, 9), IsEmpty());
    // Nothing is compared here: blinking and updating merely have to cope with a cell that has no
    // sprites.
    cell->blink();
    cell->update(100);

    // Without game data at all a cell is built bare.
    GameData::unload();
    Cell bare;
    EXPECT_EQ(bare.m_plate_sprite, nullptr);
    EXPECT_EQ(bare.m_ice_sprite, nullptr);
}

TEST_F(CellTest, GloomSpriteTakesItsState)
{
    SharedPtr<Cell> cell = cell_of(16);
    cell->set_gloom(true);
    ASSERT_NE(cell->m_gloom_sprite, nullptr);
    // Variation 16 takes the second gloom picture, while variation 0 takes "gloom_a" in the pass
    // test.
    EXPECT_EQ(name_of(cell->m_gloom_sprite), "gloom_b");
    cell->set_gloom(false);
    EXPECT_EQ(cell->m_gloom_sprite, nullptr);
}

TEST_F(CellTest, RecordRoundTripWithoutToken)
{
    SharedPtr<Cell> cell = cell_of(0);
    cell->set_plate(2);
    cell->set_ice(3);
    cell->set_gloom(true);
    cell->clean = 1;
    // The fields follow in this order: version byte, plate, ice, road, clean, token, gloom byte.
    // For this cell that is 2, then 2, 3, 0, 1, -1, and 1.
    const std::vector<u8> record = record_of(*cell);
    // A missing token is -1 with no count-block id, and the gloom byte follows at once.
    EXPECT_EQ(record, Bytes().u8v(2).i32v(2).i32v(3).i32v(0).i32v(1).i32v(-1).u8v(1).data);
    Cell back;
    read_bytes(record, [&](BStream& s) { back.read(s); });
    EXPECT_EQ(back.m_plate, 2);
    EXPECT_EQ(back.m_ice, 3);
    EXPECT_EQ(back.m_road, 0);
    EXPECT_EQ(back.clean, 1);
    EXPECT_TRUE(back.m_gloom);
    EXPECT_EQ(back.m_token, nullptr);
    // The record holds the gloom flag but no sprite, so reading has to build the sprite again.
    EXPECT_NE(back.m_gloom_sprite, nullptr);
    // The variation is not part of the record. The cell that reads it keeps its own, so the letter
    // at the end of the name may differ and is cut off.
    EXPECT_EQ(name_of(back.m_plate_sprite).substr(0, 6), "plate2");
}

TEST_F(CellTest, OlderVersionsReadARoadByteAndVersionZeroNoGloom)
{
    struct Case {
        std::vector<u8> record;
        i32 road;
        bool gloom;
    };
    // In these versions the road is one byte, and both non-zero values here, 5 and 1, turn into
    // mask 16. Version 0 ends after the token; version 1 adds the gloom byte.
    const Case cases[] = {
        {Bytes().u8v(0).i32v(1).i32v(0).u8v(5).i32v(0).i32v(-1).data, 16, false},
        {Bytes().u8v(0).i32v(1).i32v(0).u8v(0).i32v(0).i32v(-1).data, 0, false},
        {Bytes().u8v(1).i32v(1).i32v(0).u8v(1).i32v(0).i32v(-1).u8v(1).data, 16, true},
        {Bytes().u8v(1).i32v(1).i32v(0).u8v(0).i32v(0).i32v(-1).u8v(0).data, 0, false},
    };
    for (const Case& c : cases) {
        Cell cell;
        read_bytes(c.record, [&](BStream& s) { cell.read(s); });
        EXPECT_EQ(cell.m_road, c.road);
        EXPECT_EQ(cell.m_gloom, c.gloom);
        // Reading does not apply the rule of the setters that a road clears the plate: plate 1
        // stays beside road 16.
        EXPECT_EQ(cell.m_plate, 1);
    }
}

TEST_F(CellTest, ALaterVersionAndEveryCutAreRefused)
{
    Cell cell;
    // Apart from its version byte this is a complete version 2 record, so the version alone is
    // what gets it refused.
    EXPECT_EQ(read_error(Bytes().u8v(3).i32v(0).i32v(0).i32v(0).i32v(0).i32v(-1).u8v(0).data,
                         [&](BStream& s) { cell.read(s); }),
              "Stream [memory buffer]: unsupported version.");
    // Both layouts are cut, the current one and version 0 with its one-byte road, because they are
    // read along different paths.
    for (const std::vector<u8>& record :
         {record_of(*cell_of(3)), Bytes().u8v(0).i32v(1).i32v(0).u8v(5).i32v(0).i32v(-1).data}) {
        expect_every_cut_fails(record, [] {
            return [](BStream& s) {
                // A fresh cell for each read keeps a half-finished one from affecting the next.
                Cell c;
                c.read(s);
            };
        });
    }
}

TEST_F(CellTest, ARecordNamingAnUnregisteredTokenFails)
{
    Cell cell;
    // The token field is 0 and not -1, so the reader expects a token and goes on to the class
    // name, which no registered type has.
    const std::vector<u8> record =
        Bytes().u8v(2).i32v(0).i32v(0).i32v(0).i32v(0).i32v(0).append(write_bytes([](BStream& s) {
            static_cast<AutoStream&>(s) << StrCache("class tev::NoSuchToken");
        })).data;
    EXPECT_THAT(read_error(record, [&](BStream& s) { cell.read(s); }),
                testing::HasSubstr("type descriptor not found, unable to create instance."));
}

TEST_F(CellTest, SetTokenLogsATakenOrCleanCellAndStoresAnyway)
{
    LogCapture errors("error");
    SharedPtr<Token> a(new Token), b(new Token);
    Cell cell;
    cell.set_token(a.get());
    EXPECT_FALSE(errors.contains("!m_token"));
    // The slot still holds the first token. The check only logs: the new token replaces the old
    // one all the same.
    cell.set_token(b.get());
    EXPECT_TRUE(errors.contains("!m_token && clean <= 0"));
    EXPECT_TRUE(errors.contains("File cell, line 36."));
    EXPECT_EQ(cell.m_token.get(), b.get());

    // Releasing a token that no longer holds the slot changes nothing, so a late release by the
    // old token cannot throw out its successor.
    cell.release_token(a.get());
    EXPECT_EQ(cell.m_token.get(), b.get());
    cell.release_token(b.get());
    EXPECT_EQ(cell.m_token, nullptr);

    // A second capture starts empty; the first one already contains this message and would prove
    // nothing.
    LogCapture again("error");
    // The slot is free now, so the message can only come from the clean value being above 0.
    cell.clean = 1;
    cell.set_token(a.get());
    EXPECT_TRUE(again.contains("!m_token && clean <= 0"));
    EXPECT_EQ(cell.m_token.get(), a.get());
}

TEST_F(CellTest, ACopySharesSpritesAndToken)
{
    SharedPtr<Cell> cell = cell_of(0);
    cell->set_gloom(true);
    SharedPtr<Token> token(new Token);
    cell->set_token(token.get());
    SharedPtr<Cell> copy(rtti::clone(cell.get()));
    ASSERT_NE(copy, nullptr);
    // The copy is shallow: it points to the same sprites and the same token, so a change made to
    // them through one cell shows in the other.
    EXPECT_EQ(copy->m_plate_sprite, cell->m_plate_sprite);
    EXPECT_EQ(copy->m_ice_sprite, cell->m_ice_sprite);
    EXPECT_EQ(copy->m_gloom_sprite, cell->m_gloom_sprite);
    EXPECT_EQ(copy->m_token, cell->m_token);
    EXPECT_EQ(copy->m_variation, cell->m_variation);
}

TEST_F(CellTest, ClearGloomMergesTheEffectAndRaisesTheFieldsFlag)
{
    Field field;
    SharedPtr<Cell> cell = cell_of(0);
    cell->clear_gloom(field);
    // Without gloom there is nothing to clear, so the field's flag stays down.
    EXPECT_FALSE(field.m_sounds.gloom_cleared);

    cell->set_gloom(true);
    Sprite* gloom = cell->m_gloom_sprite.get();
    // Children and controllers are counted together, since the merged effect may bring either
    // kind.
    const std::size_t parts = gloom->children().size() + gloom->controllers().size();
    cell->clear_gloom(field);
    EXPECT_TRUE(field.m_sounds.gloom_cleared);
    EXPECT_FALSE(cell->m_gloom);
    // The cell is free of gloom at once, but its sprite stays, now carrying the effect. Setting
    // the gloom off through set_gloom(false) drops the sprite instead.
    EXPECT_EQ(cell->m_gloom_sprite.get(), gloom);
    EXPECT_GT(gloom->children().size() + gloom->controllers().size(), parts);

    // Gloom without its sprite is left alone.
    GameData::instance()->m_gloom.clear();
    // The first field's flag is already raised, so this case needs a field of its own.
    Field other;
    SharedPtr<Cell> bare = cell_of(0);
    bare->set_gloom(true);
    bare->clear_gloom(other);
    EXPECT_TRUE(bare->m_gloom);
    EXPECT_FALSE(other.m_sounds.gloom_cleared);
}

TEST_F(CellTest, BlinkAddsAFleetingCloneOfThePlatesBlink)
{
    SharedPtr<Cell> cell = cell_of(0);
    cell->blink(); // plate 0 has no blink prototype
    EXPECT_TRUE(cell->m_plate_sprite->children().empty());
    cell->set_plate(2);
    cell->blink();
    ASSERT_EQ(cell->m_plate_sprite->children().size(), 1u);
    const Sprite& shine = *cell->m_plate_sprite->children().front();
    EXPECT_EQ(shine.name().str(), "shine2");
    // Being transient marks the blink as a passing child of the plate sprite, not a lasting part
    // of it.
    EXPECT_TRUE(shine.transient());
    // The child must be a clone: the prototype belongs to the shared game data and serves other
    // cells as well.
    EXPECT_NE(&shine, GameData::instance()->m_plates[2].m_shine.get());
}

TEST_F(CellTest, FallDrawsThreeNumbersOnceThenMovesUnderGravity)
{
    SharedPtr<Cell> cell = cell_of(0);
    cell->set_position({104.0f, 52.0f});
    crt_srand(1);
    // A step of 0 ms starts the fall without moving the cell, so the drawn values can be read
    // unchanged.
    cell->fall(0);
    EXPECT_TRUE(cell->m_falling);
    // The draws go to y, x and spin in that order, giving about -149.8, 12.7 and -0.61. The
    // negative y sends the cell upward first.
    EXPECT_FLOAT_EQ(cell->m_velocity.y, 41.0f * 130.0f / 32768.0f - 150.0f);
    EXPECT_FLOAT_EQ(cell->m_velocity.x, 18467.0f * 200.0f / 32768.0f - 100.0f);
    EXPECT_FLOAT_EQ(cell->m_spin, 6334.0f * 2.0f / 32768.0f - 1.0f);
    EXPECT_EQ(cell->m_position, Vector2<float>(104.0f, 52.0f));

    const Vector2<float> v = cell->m_velocity;
    cell->fall(100);
    EXPECT_EQ(crt_rand(), 26500); // nothing more was drawn
    // Gravity is added before the move, so y uses the new speed: -149.8 + 170 is about 20.2, which
    // takes the cell from 52 to about 54. The cargo's tumble does these two steps the other way
    // round.
    const float vy = v.y + 1700.0f * 0.1f;
    EXPECT_FLOAT_EQ(cell->m_velocity.y, vy);
    EXPECT_FLOAT_EQ(cell->m_position.x, 104.0f + v.x * 0.1f);
    EXPECT_FLOAT_EQ(cell->m_position.y, 52.0f + vy * 0.1f);
    EXPECT_FLOAT_EQ(cell->m_angle, cell->m_spin * 0.1f);
    // The sprite has a place and an angle of its own, which must follow the cell's after the step.
    EXPECT_EQ(cell->m_plate_sprite->position(), cell->m_position);
    EXPECT_FLOAT_EQ(cell->m_plate_sprite->rotation(), cell->m_angle);
}

TEST_F(CellTest, UpdateTicksTheSpritesAndPlacingFollowsPositionAndScale)
{
    SharedPtr<Cell> cell = cell_of(0);
    cell->set_gloom(true);
    // The first update has to reach the plate, ice and gloom sprites alike, which shows in their
    // being started.
    cell->update(250);
    for (const SharedPtr<Sprite>& s : {cell->m_plate_sprite, cell->m_ice_sprite, cell->m_gloom_sprite})
        EXPECT_TRUE(s->is_started()) << s->name().str();
    cell->set_position({52.0f, 104.0f});
    cell->set_scale(0.5f);
    // Position and scale go on to the sprites as soon as they are set; no update comes between.
    for (const SharedPtr<Sprite>& s : {cell->m_plate_sprite, cell->m_ice_sprite, cell->m_gloom_sprite}) {
        EXPECT_EQ(s->position(), Vector2<float>(52.0f, 104.0f));
        EXPECT_EQ(s->scale(), Vector2<float>(0.5f, 0.5f));
    }
}

} // namespace
} // namespace tev::test
