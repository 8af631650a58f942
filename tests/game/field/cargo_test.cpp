// Cargo: the amount it gives by type and group size, its floating text, the field's cargo signal,
// the tumble off the board after it has kept its cell for a while, and its record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/sprites/textsprite.h"
#include "game/data/gamerecords.h"
#include "tests/game/field/tokenfixture.h"
#include "tests/support/records.h"

namespace tev::test {
namespace {

// Runs cargo tokens on a two-row board whose cell {1, 0} has a plate and whose cell {2, 0} lies in
// gloom. The amount tests go through give(), which places a cargo, kills it with a group size and
// reads the count that the m_cargo_given signal pushed into `given`. The floating texts stay on
// the field's layer 1, so they add up over the calls of one test. The tumble tests call kill() and
// then step update() by hand; where they check direction or speed they seed the random numbers
// first, so they depend on the order of the draws.
class CargoTest : public TokenTest {
protected:
    void SetUp() override
    {
        TokenTest::SetUp();
        field = build_board({". p1 g", ". . ."});
        // The handler is registered with this fixture as its owner, which is what lets a test cut
        // it off again with disconnect_owner(this).
        sign_instant(field->m_cargo_given, this, [this](const Field::CargoInfo& info) { given.push_back(info); });
    }

    void TearDown() override
    {
        field = nullptr;
        TokenTest::TearDown();
    }

    // The texts the field shows, in order.
    std::vector<std::pair<std::string, Color>> texts()
    {
        std::vector<std::pair<std::string, Color>> out;
        Sprite& layer = field->m_layers[1];
        for (Sprite* s = layer.first_child(); s; s = layer.next_child(s)) {
            // A child that is not a text becomes "?" instead of being skipped, so a stray sprite
            // on the layer makes the comparison fail.
            auto* text = dynamic_cast<TextSprite*>(s);
            out.emplace_back(text ? text->text() : std::string("?"), s->color());
        }
        return out;
    }

    // What destroying a cargo of that kind in that cell gives.
    int give(const char* kind, int group, Vector2<int> cell = {0, 1})
    {
        SharedPtr<Cargo> c = place<Cargo>(*field, kind, cell);
        // Earlier signals are dropped so that the size check below counts this kill alone.
        given.clear();
        c->kill(group);
        EXPECT_EQ(given.size(), 1u) << kind;
        // EXPECT_EQ does not stop the helper, so an empty list must be caught before back(); -1
        // then fails the caller's comparison too.
        const int count = given.empty() ? -1 : given.back().count;
        // A killed cargo holds its cell for another 200 ms. Freeing the cell and purging the item
        // here lets the next call place a cargo in the same cell.
        c->leave_cell();
        c->m_removed = true;
        field->purge_items();
        return count;
    }

    SharedPtr<Field> field;
    std::vector<Field::CargoInfo> given;
};

TEST_F(CargoTest, AmountsByTypeGroupSizeAndPlate)
{
    struct Case {
        const char* kind;
        int group;
        Vector2<int> cell;
        int amount;
    };
    // The amounts fit a base of 2 plus a step for each token past three: 2 for gold and charge, 1
    // for attack. Gold in a group of 5 gives 2 + 2 * 2 = 6, attack gives 2 + 2 * 1 = 4. A group of
    // 1 gives the base, not less. The plate at {1, 0} doubles the result, so the attack's 4
    // becomes 8.
    const Case cases[] = {
        {"gold", 3, {0, 1}, 2},   {"gold", 5, {0, 1}, 6},   {"gold", 1, {0, 1}, 2},   {"charge", 4, {0, 1}, 4},
        {"attack", 3, {0, 1}, 2}, {"attack", 5, {0, 1}, 4}, {"attack", 5, {1, 0}, 8}, {"attack", 1, {0, 1}, 2},
        {"gold", 3, {1, 0}, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(give(c.kind, c.group, c.cell), c.amount) << c.kind << " of " << c.group;
}

TEST_F(CargoTest, TheClockBonusAddsItsLevelsThirdValueBeforeThePlateDoubles)
{
    profile.m_powerups[pu_clock].level = 1;
    // The level record is handed out as const, so the cast is needed to change its value in place.
    const_cast<PowerupLevel&>(profile.powerup_level_info(pu_clock)).m_param3 = 3;
    field->m_bonus_time = 100;
    // The order matters: adding the bonus after the doubling would give 2 * 2 + 3 = 7 instead of
    // 10.
    EXPECT_EQ(give("gold", 3, {1, 0}), (2 + 3) * 2);
    field->m_bonus_time = 0;
    EXPECT_EQ(give("gold", 3, {1, 0}), 4);
}

TEST_F(CargoTest, TextsTheirSignAndColourAndTheSignalsFighter)
{
    give("attack", 3);
    // In the opponent's state the same attack counts for fighter 1 and its text turns from white
    // to red.
    field->m_state = gs_opponent;
    give("attack", 3);
    EXPECT_EQ(given.back().fighter, 1);
    field->m_state = gs_play;
    give("gold", 3);
    EXPECT_EQ(given.back().fighter, 0);
    EXPECT_EQ(given.back().type, ct_gold);
    // Cells are 52 pixels apart, so cell {0, 1} lies at (0 * 52, 1 * 52).
    EXPECT_EQ(given.back().position, Vector2<float>(0.0f, 52.0f));
    EXPECT_EQ(given.back().prize, nullptr);
    give("charge", 3);
    const Color white(1, 1, 1, 1);
    const Color red(1, 0, 0, 1);
    const Color magenta(1, 0, 1, 1);
    using Text = std::pair<std::string, Color>;
    EXPECT_THAT(texts(), testing::ElementsAre(Text{"-2", white}, Text{"-2", red}, Text{"+2", white},
                                              Text{"+2", magenta}));
    Sprite* first = field->m_layers[1].first_child();
    EXPECT_TRUE(first->transient());
    EXPECT_EQ(first->position(), Vector2<float>(0.0f, 52.0f));
    // A pivot at half the size centres the text on the cell's position.
    EXPECT_EQ(first->pivot(), first->size() * 0.5f);
}

TEST_F(CargoTest, WithoutAReceiverTheProfileTakesTheCargo)
{
    field->m_cargo_given.disconnect_owner(this);
    const int before = profile.m_gold[0];
    SharedPtr<Cargo> c = place<Cargo>(*field, "gold", {0, 1});
    c->kill(5);
    // With no handler connected, the 6 gold of a group of 5 goes straight into the profile.
    EXPECT_EQ(profile.m_gold[0], before + 6);
    EXPECT_TRUE(given.empty());
}

TEST_F(CargoTest, TypeNoneGivesNothingAndStillTumbles)
{
    crt_srand(1);
    SharedPtr<Cargo> c = place<Cargo>(*field, "stone", {0, 1});
    c->kill(3);
    EXPECT_TRUE(given.empty());
    EXPECT_TRUE(texts().empty());
    // The kill is still noted among the sound keys, though it gives nothing.
    EXPECT_EQ(field->m_sounds.keys[0].count(ct_none), 1u);
    // Seed 1 draws 41 then 18467: r1 first.
    EXPECT_FLOAT_EQ(c->m_velocity.x, 18467.0f * 400.0f / 32768.0f - 200.0f);
    // The first draw sets y and the second x. Here y is about -200.1, upward, from a range of -300
    // to -200, and x is about 25.4 from a range of -200 to 200.
    EXPECT_FLOAT_EQ(c->m_velocity.y, 41.0f * -100.0f / 32768.0f - 200.0f);
    EXPECT_EQ(c->m_leave_delay, 200);
    EXPECT_FALSE(c->m_moving);
}

TEST_F(CargoTest, TheStateWordTakesTheTumblesDirection)
{
    SharedPtr<Cargo> c = place<Cargo>(*field, "gold", {0, 1});
    c->m_sprite->set_state_word(0x3Fu | 0x100u);
    crt_srand(1); // 18467 gives a rightward tumble
    c->kill(3);
    // The low four bits go from 15 to 13, so bit 1 is cleared; 0x30 and 0x100 survive and 0x40 is
    // added. The tumble's direction shows in bits 2 and 3: 12 for right, 4 for left.
    EXPECT_EQ(c->m_sprite->state(), 0x100u | 0x40u | 0x30u | 12u | 1u);

    // Seed 1 draws 41, 18467, 6334, 26500, 19169, 15724: the third pair tumbles left.
    SharedPtr<Cargo> d = place<Cargo>(*field, "gold", {1, 1});
    crt_srand(1);
    // Skipping four draws leaves 19169 for y and 15724 for x: 15724 * 400 / 32768 - 200 is about
    // -8.1, just left.
    for (int i = 0; i < 4; ++i)
        crt_rand();
    d->kill(3);
    EXPECT_LT(d->m_velocity.x, 0.0f);
    EXPECT_EQ(d->m_sprite->state(), 0x40u | 4u | 1u);
}

TEST_F(CargoTest, GloomRefusesTheHit)
{
    SharedPtr<Cargo> shaded = place<Cargo>(*field, "gold", {2, 0});
    SharedPtr<Cargo> open = place<Cargo>(*field, "gold", {0, 0});
    EXPECT_FALSE(shaded->can_destroy());
    EXPECT_TRUE(open->can_destroy());
    open->m_dying = true;
    EXPECT_FALSE(open->can_destroy());
    // A hit's kick only reaches what a hit destroys.
    shaded->set_kick({5.0f, 0.0f});
    EXPECT_EQ(shaded->m_kick, Vector2<float>(0.0f, 0.0f));
}

TEST_F(CargoTest, TheCellStaysTakenForTwoHundredMillisecondsThenTheCargoFallsBelowTheBoard)
{
    SharedPtr<Cargo> c = place<Cargo>(*field, "gold", {0, 1});
    c->kill(3);
    for (int t = 50; t < 200; t += 50) {
        // The flag is lowered before the update, so finding it raised afterwards proves that this
        // update raised it.
        field->m_busy[0] = false;
        c->update(50);
        EXPECT_EQ(field->cell({0, 1})->m_token, c) << t;
        EXPECT_TRUE(field->m_busy[0]) << t;
    }
    field->m_busy[0] = false;
    // The loop made three updates of 50 ms; this fourth one uses up the 200 ms and frees the cell.
    c->update(50);
    EXPECT_EQ(field->cell({0, 1})->m_token, nullptr);
    EXPECT_EQ(c->m_leave_delay, -1);
    // Leaving the cell does not remove the item, which goes on falling.
    EXPECT_FALSE(c->m_removed);

    // Gravity of 500 px/s²; removal on the first update below 2 × 52 + 768.
    const Vector2<float> v = c->m_velocity;
    const Vector2<float> p = c->m_position;
    c->update(10);
    // The position moves with the old velocity, and gravity is added after that: 500 * 0.01 = 5.
    EXPECT_FLOAT_EQ(c->m_position.y, p.y + v.y * 0.01f);
    EXPECT_FLOAT_EQ(c->m_velocity.y, v.y + 5.0f);
    float last = c->m_position.y;
    int updates = 0;
    // The cap turns a cargo that is never removed into a failed test instead of an endless loop.
    while (!c->m_removed && updates < 10000) {
        last = c->m_position.y;
        c->update(10);
        ++updates;
    }
    EXPECT_TRUE(c->m_removed);
    // The limit is 872: the position before the last update had not passed it, the one after it
    // has.
    EXPECT_LE(last, 2 * 52.0f + 768.0f);
    EXPECT_GT(c->m_position.y, 2 * 52.0f + 768.0f);
}

TEST_F(CargoTest, RecordKeepsTheLeaveDelayAndTheSkinGivesTypeAndCount)
{
    SharedPtr<Cargo> c = make<Cargo>("attack");
    c->m_leave_delay = 120;
    c->m_dying = true;
    const std::vector<u8> record = write_bytes([&](BStream& s) { c->write(s); });
    ASSERT_EQ(record[0], 0u);
    ASSERT_EQ(record[1], 2u);
    Cargo back;
    read_bytes(record, [&](BStream& s) { back.read(s); });
    EXPECT_EQ(back.m_leave_delay, 120);
    EXPECT_TRUE(back.m_dying);
    // `back` was made without a skin, so its type and count can only have come through read().
    EXPECT_EQ(back.m_type, ct_attack);
    EXPECT_EQ(back.m_count, 2);

    std::vector<u8> later = record;
    later[0] = 1;
    EXPECT_EQ(read_error(later, [](BStream& s) { Cargo().read(s); }), "Stream [memory buffer]: unsupported version.");
    expect_every_cut_fails(record, [] { return [](BStream& s) { Cargo().read(s); }; });
}

} // namespace
} // namespace tev::test
