// The board's feel: the camera quake, the shock waves pushing tokens, and the frame's event sounds
// heard on the audio service's null output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/sound/audio.h"
#include "tests/engine/sound/soundtest.h"
#include "tests/game/field/matchfixture.h"

namespace tev::test {
namespace {

class FieldFeelTest : public MatchTest {
protected:
    static float length(const Vector2<float>& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
};

TEST_F(FieldFeelTest, ABombsQuakeShakesWithinItsRangeUntilItFallsToOneAndAHalf)
{
    struct Case {
        std::vector<float> bursts;
        float quake;
        int reach; // the largest offset a target may take
        int shake_ms; // how long the board shakes
    };
    for (const Case& c : {Case{{2.0f}, 2.0f, 5, 500}, Case{{2.0f, 2.0f}, 3.0f, 15, 1500}}) {
        SCOPED_TRACE(c.quake);
        SharedPtr<Field> f = build_board({". ."});
        for (const float b : c.bursts)
            f->add_quake(b);
        EXPECT_FLOAT_EQ(f->m_quake, c.quake);
        int last_shake = -1;
        int widest = 0;
        for (int t = 20; t <= 3200; t += 20) {
            f->update_camera(20);
            widest = std::max({widest, std::abs(f->m_shake_target.x), std::abs(f->m_shake_target.y),
                               std::abs(f->m_shake.x), std::abs(f->m_shake.y)});
            if (f->m_shake != Vector2<int>(0, 0))
                last_shake = t;
        }
        EXPECT_LE(widest, c.reach);
        EXPECT_GE(widest, c.reach / 2);
        EXPECT_LE(last_shake, c.shake_ms);
        EXPECT_GE(last_shake, c.shake_ms - 100);
        EXPECT_EQ(f->m_quake, 0.0f);
        EXPECT_EQ(f->m_shake_left, 0);
    }
}

TEST_F(FieldFeelTest, TheShakesTargetTakesTheFirstRandomDrawForY)
{
    SharedPtr<Field> f = build_board({"."});
    f->add_quake(2.0f);
    crt_srand(1);
    f->update_camera(20);
    // Quake 1.98: a = 9, h = 4; the draws 41 and 18467 give -4 (y) and 1 (x).
    EXPECT_EQ(f->m_shake_target, Vector2<int>(1, -4));
    EXPECT_EQ(f->m_shake, Vector2<int>(0, 0));
    // A longer segment moves toward its target step by step.
    f->m_shake_left = 60;
    f->update_camera(20);
    EXPECT_EQ(f->m_shake, Vector2<int>(0, -1));
    EXPECT_EQ(f->m_shake_left, 40);
}

TEST_F(FieldFeelTest, AShockWavePushesEachTokenOnceByItsDistance)
{
    SharedPtr<Field> f =
        board(std::vector<std::string>(7, ". . . . . . ."), std::vector<std::string>(7, "s s s s s s s"));
    f->m_time = 1000;
    f->add_shock_wave(Field::cell_to_pixel({3, 3}));
    f->m_time = 1020;
    f->update_waves();
    struct Case {
        Vector2<int> at;
        float kick;
    };
    for (const Case c : {Case{{3, 3}, 0.0f}, Case{{4, 3}, 6.75f}, Case{{3, 2}, 6.75f}, Case{{2, 2}, 5.4038f},
                         Case{{6, 3}, 0.25f}, Case{{6, 2}, 0.0f}, Case{{0, 0}, 0.0f}}) {
        const Token* t = at(*f, c.at.x, c.at.y);
        EXPECT_NEAR(length(t->m_kick), c.kick, 1e-3f) << c.at.x << "," << c.at.y;
        // Away from the centre.
        if (c.kick > 0.0f) {
            const Vector2<float> d = Field::cell_to_pixel(c.at) - Field::cell_to_pixel({3, 3});
            EXPECT_GT(t->m_kick.x * d.x + t->m_kick.y * d.y, 0.0f);
        }
    }
    EXPECT_TRUE(f->m_waves.empty());
    const Vector2<float> once = at(*f, 4, 3)->m_kick;
    f->m_time = 1040;
    f->update_waves();
    EXPECT_EQ(at(*f, 4, 3)->m_kick, once);
}

// Waves in numbers (a strike's dozens round cell centres, others off them, partial rings of longer
// waves, other shapes) kick each token exactly as the plain walk over each wave's square does.
TEST_F(FieldFeelTest, ManyWavesKickEachTokenAsThePlainWalkOverEachWaveDoes)
{
    SharedPtr<Field> f =
        board(std::vector<std::string>(9, ". . . . . . . . ."), std::vector<std::string>(9, "s s s s s s s s s"));
    std::mt19937 rng(7);
    const auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    f->m_time = 1000;
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        for (int n = below(40); n > 0; --n) {
            const Vector2<int> at{below(13) - 2, below(13) - 2};
            Vector2<float> centre = Field::cell_to_pixel(at);
            if (below(5) == 0)
                centre += Vector2<float>(float(below(52)), float(below(52)));
            f->add_shock_wave(centre);
            Field::Wave& w = f->m_waves.back();
            if (below(4) == 0)
                w.duration = 1 + below(100);
            if (below(6) == 0)
                w.radius = 100.0f;
            if (below(6) == 0)
                w.amplitude = 3.0f;
        }
        // Some tokens take no kicks this frame.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                at(*f, x, y)->m_moving = below(8) == 0;
        f->m_time += 20;
        std::map<const Token*, Vector2<float>> expected;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                expected[at(*f, x, y)] = at(*f, x, y)->m_kick;
        const Rect<int> active = f->active_rect();
        for (const Field::Wave& w : f->m_waves) {
            const float p = std::min(float(f->m_time - w.start) / float(w.duration), 1.0f);
            const float r = p * w.radius;
            const int x0 = static_cast<int>(std::floor((w.centre.x - r) / Field::cell_size));
            const int y0 = static_cast<int>(std::floor((w.centre.y - r) / Field::cell_size));
            const int x1 = static_cast<int>(std::ceil((w.centre.x + r) / Field::cell_size));
            const int y1 = static_cast<int>(std::ceil((w.centre.y + r) / Field::cell_size));
            for (int y = std::max(y0, active.y); y <= std::min(y1, active.bottom() - 1); ++y)
                for (int x = std::max(x0, active.x); x <= std::min(x1, active.right() - 1); ++x) {
                    const Cell* c = f->cell_at({x, y});
                    if (!c || !c->m_token || !c->m_token->can_swap())
                        continue;
                    const Vector2<float> d = Field::cell_to_pixel({x, y}) - w.centre;
                    const float len = std::sqrt(d.x * d.x + d.y * d.y);
                    if (w.reached < len && len <= r)
                        expected[c->m_token.get()] += d * (w.amplitude / len) * (1.0f - len / w.radius);
                }
        }
        f->update_waves();
        for (const auto& [token, kick] : expected)
            ASSERT_EQ(token->m_kick, kick) << token->m_cell.x << "," << token->m_cell.y;
    }
}

TEST_F(FieldFeelTest, WhilePausedTheQuakeAndTheWavesRunOnTheFieldClock)
{
    SharedPtr<Field> f = board({". . .", ". . ."}, {"s s s", "s s s"});
    f->add_quake(2.0f);
    f->add_shock_wave(Field::cell_to_pixel({0, 0}));
    f->update(20, true);
    EXPECT_FLOAT_EQ(f->m_quake, 1.98f);
    EXPECT_TRUE(f->m_waves.empty());
    EXPECT_NEAR(length(at(*f, 1, 0)->m_kick), 6.75f, 1e-3f);
}

// The field's samples, each a constant level of its own, so that the mixed level tells which
// played: the plain-token explosion 1000, the explosion 2000, the tones 100, 200, 400 and 800.
class FieldSoundTest : public FieldFeelTest {
protected:
    void SetUp() override
    {
        FieldFeelTest::SetUp();
        Audio::stop_service();
        Audio::init_params() = audio::InitParams{};
        Audio::init_params().output = audio::OutputKind::null;
        Audio::init_params().rate = 44100;
        Audio::start_service(SkinPath("audio"));
        write("token.wav", 1000);
        write("explode.wav", 2000);
        for (int k = 0; k < 4; ++k)
            write(("tone" + std::to_string(k) + ".wav").c_str(), std::int16_t(100 << k));
        write("plate.wav", 4000);
        write("chain.wav", 8000);
        write("liana.wav", 12000);
        write("gloom.wav", 16000);
    }

    static void write(const char* name, std::int16_t value)
    {
        const audio::test::Bytes bytes = constant_wav(20, value, 44100);
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    static void use_samples(Field& f)
    {
        f.m_explode_token_samples[0] = {ResHandle<Sample>("token.wav")};
        f.m_explode_samples = {ResHandle<Sample>("explode.wav")};
        for (int k = 0; k < 4; ++k)
            f.m_explode_tones.push_back(ResHandle<Sample>(("tone" + std::to_string(k) + ".wav").c_str()));
        f.m_plate_sample = "plate.wav";
        f.m_chain_sample = "chain.wav";
        f.m_liana_sample = "liana.wav";
        f.m_gloom_sample = "gloom.wav";
    }

    // The level of what has just started, then the rest mixed away (the samples last 20 ms).
    static int heard()
    {
        std::vector<std::int16_t> out(2 * 256, 0);
        EXPECT_EQ(audio::null_output_mix(out.data(), 256), 0);
        double sum = 0;
        for (int i = 0; i < 256; ++i)
            sum += std::abs(int(out[std::size_t(2 * i)]));
        std::vector<std::int16_t> rest(2 * 4410, 0);
        audio::null_output_mix(rest.data(), 4410);
        return int(std::lround(sum / 256));
    }
};

TEST_F(FieldSoundTest, ACascadeSoundsOncePerStepWithATonRisingByStep)
{
    // The column of a's goes first; the b's that fall beside it make a row; then the e's that fall
    // in the middle column make a column. Nothing refills the board.
    SharedPtr<Field> f = board(std::vector<std::string>(5, ". . ."), {"b d d", "c e c", "a e d", "a b b", "a e d"});
    use_samples(*f);
    std::vector<int> levels;
    for (int i = 0; i < 300; ++i) {
        frame(*f);
        f->play_event_sounds();
        if (const int level = heard())
            levels.push_back(level);
    }
    EXPECT_EQ(levels, (std::vector<int>{3200, 3400, 3800}));
    EXPECT_TRUE(f->m_sounds.keys[0].empty());
}

TEST_F(FieldSoundTest, EachKindOfEventSoundsOnceAFrame)
{
    struct Case {
        std::vector<int> cargo;
        std::vector<int> plates;
        std::vector<int> ice;
        bool gloom;
        int level;
    };
    const Case cases[] = {
        // Plain tokens only: the token sample, the tone of combo 1, the explosion.
        {{-1}, {}, {}, false, 1000 + 200 + 2000},
        // Gold has no sample here: no tone, but the explosion.
        {{0}, {}, {}, false, 2000},
        {{}, {1, 2}, {}, false, 2000 + 4000},
        {{}, {}, {1, 2}, false, 2000 + 8000},
        {{}, {}, {3}, false, 2000 + 12000},
        // Gloom alone sets none of the three sets: no explosion.
        {{}, {}, {}, true, 16000},
        {{}, {}, {}, false, 0},
    };
    for (const Case& c : cases) {
        SharedPtr<Field> f = build_board({"."});
        use_samples(*f);
        f->m_sounds.m_combo = 1;
        f->m_sounds.keys[0].insert(c.cargo.begin(), c.cargo.end());
        f->m_sounds.keys[1].insert(c.plates.begin(), c.plates.end());
        f->m_sounds.keys[2].insert(c.ice.begin(), c.ice.end());
        f->m_sounds.gloom_cleared = c.gloom;
        f->play_event_sounds();
        EXPECT_EQ(heard(), c.level) << c.level;
        for (const std::set<int>& k : f->m_sounds.keys)
            EXPECT_TRUE(k.empty());
        EXPECT_FALSE(f->m_sounds.gloom_cleared);
        EXPECT_EQ(f->m_sounds.m_combo, 1);
    }
}

} // namespace
} // namespace tev::test
