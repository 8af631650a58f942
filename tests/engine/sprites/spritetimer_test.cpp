/*
 * Checks how a sprite timer turns the times given to update into a local time and a coefficient.
 * The first update starts a run, fixing its start time and actual period; later ones move the
 * current time, from which the cyclic mode gives the local time and the law gives the coefficient.
 * Random choices come from the shared crt_rand sequence, so tests that expect exact draws seed it
 * with 1 first. The last tests pass settings through byte records of versions 0 to 2 and look up
 * the enumerations by name.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/base/enumdesc.h"
#include "engine/base/rttibase.h"
#include "engine/base/tstream.h"
#include "tests/engine/sprites/spritetest.h"

namespace tev::test {
namespace {

using testing::HasSubstr;

// A timer advanced from time 0 to the given elapsed time.
SpriteTimer run_to(SpriteTimer t, int elapsed)
{
    // The first update only starts the run, so a second is needed to let time pass. The timer is
    // taken by value: callers must use the returned one, as their own stays unstarted.
    t.update(0);
    t.update(elapsed);
    return t;
}

TEST(SpriteTimer, DefaultTimerBetweenTwoAdvances)
{
    SpriteTimer t;
    EXPECT_EQ(t.period(), 1000);
    EXPECT_FALSE(t.is_started());
    // Starting at 5000 and not at 0 shows that local time counts from the first update: 5250 -
    // 5000 = 250, a quarter of the default period of 1000.
    t.update(5000);
    t.update(5250);
    EXPECT_EQ(t.start_time(), 5000);
    EXPECT_EQ(t.previous_time(), 5000);
    EXPECT_EQ(t.current_time(), 5250);
    EXPECT_EQ(t.local_time(), 250);
    EXPECT_FLOAT_EQ(t.coefficient(), 0.25f);
    EXPECT_EQ(t.delta(), 250);
    EXPECT_EQ(t.elapsed(), 250);
    EXPECT_EQ(t.time(), 5250);
    EXPECT_EQ(t.actual_period(), 1000);
    EXPECT_FALSE(t.is_over());

    t.update(5300);
    EXPECT_EQ(t.previous_time(), 5250);
    EXPECT_EQ(t.delta(), 50);
}

// Expected local time and end state after running a timer of the default period, 1000, for the
// elapsed time.
struct LocalCase {
    SpriteTimer::Cyclic cyclic;
    int elapsed;
    int local;
    bool over;
};

TEST(SpriteTimer, LocalTimeByMode)
{
    // loop keeps the remainder, so 2300 gives 300 and 1000 wraps to 0. pingpong runs every second
    // pass backwards: 1300 gives 2000 - 1300 = 700, and 1000 is the turning point. none lets local
    // time grow past the period and is over only beyond it, so 1000 is still running and 1001 is
    // not.
    const LocalCase cases[] = {
        {SpriteTimer::loop, 2300, 300, false},
        {SpriteTimer::loop, 1000, 0, false},
        {SpriteTimer::pingpong, 2300, 300, false},
        {SpriteTimer::pingpong, 1300, 700, false},
        {SpriteTimer::pingpong, 1000, 1000, false},
        {SpriteTimer::none, 1500, 1500, true},
        {SpriteTimer::none, 1000, 1000, false},
        {SpriteTimer::none, 1001, 1001, true},
        {static_cast<SpriteTimer::Cyclic>(9), 1500, 1500, true}, // unknown modes run on like none
    };
    for (const LocalCase& c : cases) {
        SpriteTimer t;
        t.set_cyclic(c.cyclic);
        t = run_to(t, c.elapsed);
        EXPECT_EQ(t.local_time(), c.local) << "mode " << c.cyclic << " at " << c.elapsed;
        EXPECT_EQ(t.is_over(), c.over) << "mode " << c.cyclic << " at " << c.elapsed;
    }
}

TEST(SpriteTimer, OverTimerHoldsTheEndValue)
{
    // The default mode is none, so the run can end. Unclamped, 1500 / 1000 would give 1.5; the
    // coefficient stays at the law's value for a full period instead. A law set after the end
    // takes effect without a restart, and reverse ends at 0.
    SpriteTimer t;
    t = run_to(t, 1500);
    EXPECT_TRUE(t.is_over());
    EXPECT_FLOAT_EQ(t.coefficient(), 1.0f);
    t.set_coeff_law(SpriteTimer::reverse);
    t.update(1600);
    EXPECT_FLOAT_EQ(t.coefficient(), 0.0f);
}

TEST(SpriteTimer, LawsAlongOneRun)
{
    struct Row {
        SpriteTimer::CoeffLaw law;
        float at[5]; // local time 0, 250, 500, 750, 1000
    };
    // With x as local time over period, the rows fit (1 - cos(pi x)) / 2 for cos, sin(pi x / 2)
    // for sin and (1 + sin(2 pi x)) / 2 for fullsin. At x = 0.25, cos gives (1 - 0.7071) / 2 =
    // 0.1464. linear_swing meets fullsin at these five points but is straight between them. An
    // unknown law acts as linear.
    const Row rows[] = {
        {SpriteTimer::linear, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {SpriteTimer::cos, {0.0f, 0.14644661f, 0.5f, 0.85355339f, 1.0f}},
        {SpriteTimer::sin, {0.0f, 0.38268343f, 0.70710678f, 0.92387953f, 1.0f}},
        {SpriteTimer::fullsin, {0.5f, 1.0f, 0.5f, 0.0f, 0.5f}},
        {SpriteTimer::reverse, {1.0f, 0.75f, 0.5f, 0.25f, 0.0f}},
        {SpriteTimer::linear_swing, {0.5f, 1.0f, 0.5f, 0.0f, 0.5f}},
        {static_cast<SpriteTimer::CoeffLaw>(42), {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
    };
    for (const Row& row : rows) {
        for (int i = 0; i < 5; ++i) {
            SpriteTimer t;
            t.set_coeff_law(row.law);
            t = run_to(t, i * 250);
            EXPECT_NEAR(t.coefficient(), row.at[i], 1e-5) << "law " << row.law << " at " << i * 250;
        }
    }
}

TEST(SpriteTimer, RandomLawDrawsOnEveryCall)
{
    SpriteTimer t;
    t.set_coeff_law(SpriteTimer::random);
    // Replays the sequence by hand to learn the second draw, then seeds again so that the timer
    // meets the same numbers. Dividing by 32768 keeps the value below 1, as a draw is at most
    // 32767.
    crt_srand(1);
    crt_rand(); // the actual period's draw
    const int next = crt_rand();
    crt_srand(1);
    t.update(0); // draws the period, then the law's value
    EXPECT_FLOAT_EQ(t.coefficient(), next / 32768.0f);
    // Stopped, every question is a fresh draw.
    t.reset();
    // A stopped timer draws no period, so the first number after seeding, 41, goes straight to the
    // law.
    crt_srand(1);
    EXPECT_FLOAT_EQ(t.coefficient(), 41 / 32768.0f);
    EXPECT_FLOAT_EQ(t.coefficient(), 18467 / 32768.0f);
}

TEST(SpriteTimer, DelayHoldsTheRampBack)
{
    // The ramp is squeezed into what the delay leaves of the period: at 700 it is (700 - 400) /
    // (1000 - 400) = 0.5. It still reaches 1 at 1000 and holds there.
    const std::pair<int, float> cases[] = {{0, 0.0f}, {200, 0.0f}, {400, 0.0f}, {700, 0.5f}, {1000, 1.0f}, {1300, 1.0f}};
    for (const auto& [local, expected] : cases) {
        SpriteTimer t;
        t.set_delay(400);
        t = run_to(t, local);
        EXPECT_FLOAT_EQ(t.coefficient(), expected) << "at " << local;
    }
}

TEST(SpriteTimer, StoppedTimerValues)
{
    // A stopped timer answers as if at local time 0, so fullsin and linear_swing rest at their
    // middle, 0.5, and reverse at 1.
    const std::pair<SpriteTimer::CoeffLaw, float> cases[] = {
        {SpriteTimer::linear, 0.0f}, {SpriteTimer::cos, 0.0f},      {SpriteTimer::sin, 0.0f},
        {SpriteTimer::fullsin, 0.5f}, {SpriteTimer::reverse, 1.0f}, {SpriteTimer::linear_swing, 0.5f},
    };
    for (const auto& [law, expected] : cases) {
        SpriteTimer t;
        t.set_coeff_law(law);
        EXPECT_NEAR(t.coefficient(), expected, 1e-6) << "law " << law;
    }
    SpriteTimer t;
    EXPECT_EQ(t.local_time(), 0);
    EXPECT_EQ(t.delta(), 0);
    EXPECT_EQ(t.elapsed(), 0);
    EXPECT_EQ(t.time(), 0);
    EXPECT_FALSE(t.is_over());

    // reset brings a running timer back to exactly this.
    t.update(100);
    t.update(2500);
    ASSERT_TRUE(t.is_over());
    t.reset();
    EXPECT_FALSE(t.is_started());
    // -1 marks a value that no run has set. The derived times above still give 0, not differences
    // of these markers.
    EXPECT_EQ(t.actual_period(), -1);
    EXPECT_EQ(t.start_time(), -1);
    EXPECT_EQ(t.current_time(), -1);
    EXPECT_EQ(t.previous_time(), -1);
    EXPECT_EQ(t.elapsed(), 0);
    EXPECT_FALSE(t.is_over());
}

TEST(SpriteTimer, SpreadDrawsAroundThePeriod)
{
    SpriteTimer t;
    t.set_period(1000);
    t.set_period_spread(200);
    crt_srand(1);
    // The range starts half a spread below the period: 1000 - 100 = 900. Draw 41 adds 41 * 200 /
    // 32768, which is 0 in whole numbers.
    t.update(0); // draw 41
    EXPECT_EQ(t.actual_period(), 900);
    t.reset();
    t.update(0); // draw 18467: 900 + 18467 * 200 / 32768
    EXPECT_EQ(t.actual_period(), 1012);
    EXPECT_EQ(t.effective_period(), 1012);

    // The largest draw adds 32767 * 200 / 32768 = 199, so 1099 is the top and 1100 is never
    // reached. The two inner bounds check that the draws really spread over the range. The seed
    // above makes the outcome repeatable.
    int low = std::numeric_limits<int>::max();
    int high = std::numeric_limits<int>::min();
    for (int i = 0; i < 4000; ++i) {
        t.reset();
        t.update(0);
        low = std::min(low, t.actual_period());
        high = std::max(high, t.actual_period());
    }
    EXPECT_GE(low, 900);
    EXPECT_LE(high, 1099);
    EXPECT_LE(low, 902);
    EXPECT_GE(high, 1097);
}

TEST(SpriteTimer, DrawsAreMadeInAFixedOrder)
{
    // The period draw happens even without a spread; the start draw uses the nominal period.
    SpriteTimer t;
    t.set_random_start(true);
    crt_srand(1);
    t.update(10000); // draws 41 (period), 18467 (start)
    EXPECT_EQ(t.actual_period(), 1000);
    // The start is moved back by 18467 * 1000 / 32768 = 563, so the run begins as if 563 ms had
    // already passed.
    EXPECT_EQ(t.start_time(), 10000 - 18467 * 1000 / 32768);
    EXPECT_EQ(t.local_time(), 18467 * 1000 / 32768);
    // 6334 is the third number of the sequence, which proves that the update took exactly two.
    EXPECT_EQ(crt_rand(), 6334);
}

TEST(SpriteTimer, RunStartingAtMinusOneKeepsRunning)
{
    // now 562 with a start draw of 563 puts the start at -1; the run goes on all the same.
    SpriteTimer t;
    t.set_random_start(true);
    crt_srand(1);
    t.update(562);
    // -1 is also what start_time gives when stopped, so it can't serve as the sign of a running
    // timer. If it did, the next update would begin a new run, and local time would not be 600 -
    // (-1) = 601.
    ASSERT_EQ(t.start_time(), -1);
    EXPECT_TRUE(t.is_started());
    t.update(600);
    EXPECT_EQ(t.start_time(), -1);
    EXPECT_EQ(t.previous_time(), 562);
    EXPECT_EQ(t.local_time(), 601);
}

TEST(SpriteTimer, DegenerateSettingsGiveDefinedCoefficients)
{
    struct Case {
        int period;
        int spread;
        int delay;
        int elapsed;
        float expected;
    };
    // In the first two rows the draw gives 1 - 5 + 0 = -4, which is raised to 1. With a delay of
    // 1500 the timer is over at 1200, yet its coefficient waits for the delay. In the last row 41
    // * 2147483647 needs more than 32 bits, and the period must still come out positive.
    const Case cases[] = {
        {1, 10, 0, 0, 0.0f},     // a negative draw becomes a period of 1
        {1, 10, 0, 5, 1.0f},
        {1000, 0, 1000, 999, 0.0f}, // delay equal to the period: a step at the delay
        {1000, 0, 1000, 1000, 1.0f},
        {1000, 0, 1500, 1200, 0.0f}, // delay beyond the period
        {1000, 0, 1500, 1500, 1.0f},
        {0, 0, 0, 1, 1.0f},      // a zero period runs as one of 1 ms
        {-50, 0, 0, 3, 1.0f},    // as is a negative one
        {std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        // Record order is version, period, cyclic, law, random_start, spread, delay.
        std::vector<u8> record = Bytes().u8v(2).i32v(c.period).i32v(0).i32v(0).u8v(0).i32v(c.spread).i32v(c.delay).data;
        SpriteTimer t;
        read_bytes(record, [&](BStream& s) { t.read(s); });
        crt_srand(1);
        t = run_to(t, c.elapsed);
        EXPECT_GE(t.actual_period(), 1) << "period " << c.period;
        EXPECT_FALSE(std::isnan(t.coefficient()));
        EXPECT_FLOAT_EQ(t.coefficient(), c.expected) << "period " << c.period << " delay " << c.delay << " at " << c.elapsed;
    }

    // Stopped, the nominal period stands in: a period equal to the delay must not divide by zero.
    for (SpriteTimer::CoeffLaw law : {SpriteTimer::linear, SpriteTimer::cos, SpriteTimer::sin, SpriteTimer::fullsin,
                                      SpriteTimer::reverse, SpriteTimer::linear_swing}) {
        SpriteTimer t;
        t.set_coeff_law(law);
        // Equal to the default period, so the length of the ramp, period - delay, is 0.
        t.set_delay(1000);
        EXPECT_FALSE(std::isnan(t.coefficient())) << "law " << law;
        EXPECT_FLOAT_EQ(t.coefficient(), t.coefficient_at(0));
    }
    SpriteTimer t;
    t.set_delay(1000);
    EXPECT_FLOAT_EQ(t.coefficient(), 0.0f);
    t.set_delay(0);
    t.set_period(0);
    EXPECT_EQ(t.period(), 1);
}

TEST(SpriteTimer, SetPeriodResets)
{
    // Changing the period in mid-run ends the run, since its actual period was drawn from the old
    // one; the next update starts afresh.
    SpriteTimer t;
    t.update(0);
    t.update(300);
    t.set_period(500);
    EXPECT_FALSE(t.is_started());
    EXPECT_EQ(t.period(), 500);
}

TEST(SpriteTimer, CopyCarriesEveryField)
{
    SpriteTimer t;
    t.set_period(700);
    t.set_period_spread(20);
    t.set_cyclic(SpriteTimer::pingpong);
    t.set_coeff_law(SpriteTimer::sin);
    t.set_delay(30);
    t.set_random_start(true);
    // Starts the run before copying, so that the copy must carry the drawn start and period along
    // with the settings and not draw its own.
    t.update(100);
    SpriteTimer c(t);
    EXPECT_EQ(c.period(), 700);
    EXPECT_EQ(c.period_spread(), 20);
    EXPECT_EQ(c.cyclic(), SpriteTimer::pingpong);
    EXPECT_EQ(c.coeff_law(), SpriteTimer::sin);
    EXPECT_EQ(c.delay(), 30);
    EXPECT_TRUE(c.random_start());
    EXPECT_TRUE(c.is_started());
    EXPECT_EQ(c.start_time(), t.start_time());
    EXPECT_EQ(c.actual_period(), t.actual_period());
}

// ---------------------------------------------------------------------------------------------
// Records

SpriteTimer configured()
{
    // The numbers all differ, so a field lost or swapped in a record shows up.
    SpriteTimer t;
    t.set_period(1234);
    t.set_period_spread(56);
    t.set_cyclic(SpriteTimer::loop);
    t.set_coeff_law(SpriteTimer::fullsin);
    t.set_delay(78);
    t.set_random_start(true);
    return t;
}

TEST(SpriteTimerRecord, RoundTrip)
{
    SpriteTimer t = configured();
    t.update(100); // run-time fields are not stored
    const std::vector<u8> bytes = write_bytes([&](BStream& s) { t.write(s); });
    // The enumerations are stored as 32-bit numbers, loop as 1 and fullsin as 3, and random_start
    // as one byte, 22 bytes in all.
    EXPECT_EQ(bytes, Bytes().u8v(2).i32v(1234).i32v(1).i32v(3).u8v(1).i32v(56).i32v(78).data);

    SpriteTimer r;
    read_bytes(bytes, [&](BStream& s) { r.read(s); });
    EXPECT_EQ(r.period(), 1234);
    EXPECT_EQ(r.period_spread(), 56);
    EXPECT_EQ(r.cyclic(), SpriteTimer::loop);
    EXPECT_EQ(r.coeff_law(), SpriteTimer::fullsin);
    EXPECT_EQ(r.delay(), 78);
    EXPECT_TRUE(r.random_start());
    EXPECT_FALSE(r.is_started());
}

TEST(SpriteTimerRecord, OlderVersionsKeepWhatTheyLack)
{
    // Version 0: period, cyclic, law, random_start.
    SpriteTimer t = configured();
    // Reading into a configured timer shows that fields the record lacks keep the object's values,
    // 56 and 78, and don't fall back to defaults.
    read_bytes(Bytes().u8v(0).i32v(10).i32v(2).i32v(5).u8v(0).data, [&](BStream& s) { t.read(s); });
    EXPECT_EQ(t.period(), 10);
    EXPECT_EQ(t.cyclic(), SpriteTimer::pingpong);
    EXPECT_EQ(t.coeff_law(), SpriteTimer::reverse);
    EXPECT_FALSE(t.random_start());
    EXPECT_EQ(t.period_spread(), 56);
    EXPECT_EQ(t.delay(), 78);

    // Version 1 adds the spread.
    t = configured();
    read_bytes(Bytes().u8v(1).i32v(10).i32v(0).i32v(0).u8v(1).i32v(99).data, [&](BStream& s) { t.read(s); });
    EXPECT_EQ(t.period_spread(), 99);
    EXPECT_EQ(t.delay(), 78);
}

TEST(SpriteTimerRecord, BadRecordsFail)
{
    const std::vector<u8> full = Bytes().u8v(2).i32v(1).i32v(0).i32v(0).u8v(0).i32v(0).i32v(0).data;
    // Cuts the 22-byte record at every length from 0 to 21, so each field, the version byte
    // included, is once the one that is missing or incomplete.
    for (std::size_t n = 0; n < full.size(); ++n) {
        SpriteTimer t;
        const std::vector<u8> cut(full.begin(), full.begin() + static_cast<long>(n));
        EXPECT_THAT(read_error(cut, [&](BStream& s) { t.read(s); }), HasSubstr("unexpected end of buffer."))
            << n << " bytes";
    }
    SpriteTimer t;
    std::vector<u8> v3 = full;
    // The record keeps its full length, so only the version check can reject it.
    v3[0] = 3;
    EXPECT_THAT(read_error(v3, [&](BStream& s) { t.read(s); }), HasSubstr("unsupported version."));
}

TEST_F(SpriteTest, TimerEnumerationsByName)
{
    // These numbers are also what records hold, as with pingpong stored as 2 above, so renumbering
    // an enumeration would change the meaning of stored timers.
    auto& registry = rtti::Registry::instance();
    const rtti::EnumBase& cyclic = registry.find_enum_or_throw(rtti::TypeName<SpriteTimer::Cyclic>::get());
    EXPECT_EQ(cyclic.value_of("pingpong"), 2);
    EXPECT_EQ(cyclic.name_of(1), "loop");
    const rtti::EnumBase& law = registry.find_enum_or_throw(rtti::TypeName<SpriteTimer::CoeffLaw>::get());
    EXPECT_EQ(law.value_of("linear_swing"), 6);
    EXPECT_EQ(law.name_of(3), "fullsin");

    StringStream s("cos loop");
    SpriteTimer::CoeffLaw l;
    SpriteTimer::Cyclic c;
    // Each extraction takes one word and looks it up in its own enumeration, so the variables must
    // follow the order of the text.
    s.stream() >> l >> c;
    EXPECT_EQ(l, SpriteTimer::cos);
    EXPECT_EQ(c, SpriteTimer::loop);
}

} // namespace
} // namespace tev::test
