// The sound sprite heard through the null output: when it plays, what it plays, where it pans, and
// its record and skin forms.
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/base/exception.h"
#include "engine/base/rtticlone.h"
#include "engine/base/stream.h"
#include "engine/sprites/soundsprite.h"
#include "tests/engine/sound/soundtest.h"
#include "tests/support/registry_names.h"

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Plays sound sprites over the null output and checks them both by the state they report and by
// the levels that come out of the mixer. The fixture writes files of constant level and starts the
// services; a test then makes a sprite, ticks it to start it and pulls frames through left_level
// or sides. The tests mix by hand, so a playing sound advances by what they pull: 22050 frames at
// 44100 Hz are 500 ms, and one level reading takes 1024 frames, about 23 ms. The later tests put
// the same settings through properties, binary records, skin documents, the resource walk and the
// class registry.
class SoundSpriteTest : public SoundTest {
protected:
    // Levels that tell the three variants apart in the mix.
    static constexpr std::int16_t level_a = 3000, level_b = 6000, level_c = 12000;

    // The base SetUp has to come first because it selects the null output and its rate, which
    // start() then uses to bring the audio service up. The count of silences is static and
    // outlives a test, so it is zeroed on both sides of each one.
    void SetUp() override
    {
        SoundTest::SetUp();
        SoundSprite::silence_count = 0;
        write("tone.wav", constant_wav(2000, level));
        write("a.wav", constant_wav(2000, level_a));
        write("b.wav", constant_wav(2000, level_b));
        write("c.wav", constant_wav(2000, level_c));
        start();
    }

    void TearDown() override
    {
        SoundSprite::silence_count = 0;
        SoundTest::TearDown();
    }

    // Only names the sample; a bad name does not show until the sprite is started. The sprite
    // comes back unstarted, so a test can still change its settings before the first tick.
    static SharedPtr<SoundSprite> make(const char* sample = "tone.wav")
    {
        SharedPtr<SoundSprite> s(new SoundSprite);
        s->set_sample(ResHandle<Sample>(sample));
        return s;
    }

    // Both sides' levels once the gain ramps have settled.
    std::pair<double, double> sides()
    {
        // Both sides are read from one mix, so they describe the same stretch of sound. Frames are
        // interleaved, left at 2i and right at 2i + 1, and only the last 256 of the 1024 are
        // averaged.
        const std::vector<std::int16_t> out = mix(1024);
        double l = 0, r = 0;
        for (int i = 768; i < 1024; ++i) {
            l += std::abs(int(out[std::size_t(2 * i)]));
            r += std::abs(int(out[std::size_t(2 * i + 1)]));
        }
        return {l / 256, r / 256};
    }

    std::string failure_of(const std::function<void()>& f) { return thrown_text(f); }
};

// --- Play conditions

TEST_F(SoundSpriteTest, PlaysOnlyWhenEveryConditionHolds)
{
    // One row of the table: run sets up and starts a fresh sprite, and plays says whether a sound
    // should result. The parent is handed to each row, but it matters only where the row adds the
    // sprite to it.
    struct Case {
        const char* name;
        // Arranges the sprite (and a parent when it wants one) and starts it.
        std::function<void(SoundSprite&, Sprite& parent)> run;
        bool plays;
    };
    // A tick at time 0 starts the sprite and whatever hangs below it, which is why the
    // shown-parent row ticks the parent and not the sound sprite.
    const auto start = [](Sprite& s) { SpriteBase::tick(s, 0); };
    const std::vector<Case> cases = {
        {"started, active and shown", [&](SoundSprite& s, Sprite&) { start(s); }, true},
        {"never started", [](SoundSprite& s, Sprite&) { s.play(); }, false},
        {"own state test fails",
         [](SoundSprite& s, Sprite&) {
             // Mask 1 with value 1 asks for bit 0 of the state word. This row leaves the word
             // alone and fails the test; the next row sets it to 1 and passes.
             s.set_state_condition(1, 1);
             s.start();
         },
         false},
        {"state test holds",
         [&](SoundSprite& s, Sprite&) {
             s.set_state_condition(1, 1);
             s.set_state_word(1);
             start(s);
         },
         true},
        {"a parent's state test fails",
         [](SoundSprite& s, Sprite& parent) {
             parent.set_state_condition(1, 1);
             // The sprite is already held by the loop's SharedPtr and is wrapped again here from
             // its raw address, which relies on the reference count living in the object itself.
             parent.add_child(SharedPtr<Sprite>(&s));
             s.start();
         },
         false},
        {"hidden",
         [](SoundSprite& s, Sprite&) {
             s.set_hidden(true);
             s.start();
         },
         false},
        {"a parent hidden",
         [](SoundSprite& s, Sprite& parent) {
             parent.set_hidden(true);
             parent.add_child(SharedPtr<Sprite>(&s));
             s.start();
         },
         false},
        {"under a shown, active parent",
         [&](SoundSprite& s, Sprite& parent) {
             parent.add_child(SharedPtr<Sprite>(&s));
             start(parent);
         },
         true},
        {"one-shot while silenced",
         [&](SoundSprite& s, Sprite&) {
             // The silence lasts to the end of this lambda, so it covers the start but not the
             // level reading made afterwards. A one-shot refused here stays silent even once the
             // guard is gone.
             SoundSprite::Silence quiet;
             start(s);
         },
         false},
        {"looping while silenced",
         [&](SoundSprite& s, Sprite&) {
             // The loop flag must be set before the start, since the decision to play under a
             // silence is taken there.
             SoundSprite::Silence quiet;
             s.set_loop(true);
             start(s);
         },
         true},
        {"no sample named", [&](SoundSprite& s, Sprite&) { s.set_sample(ResHandle<Sample>("")), start(s); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedPtr<Sprite> parent(new Sprite);
        SharedPtr<SoundSprite> s = make();
        c.run(*s, *parent);
        EXPECT_EQ(s->sound().is_playing(), c.plays);
        EXPECT_NEAR(left_level(), c.plays ? level : 0, 2);
        // A one-shot goes on after its sprite is gone, so without this stop a playing row would
        // still be heard in the level reading of the next one.
        s->sound().stop();
    }
    // The two guards in the table have gone out of scope, so their count must be back at zero.
    EXPECT_EQ(SoundSprite::silence_count, 0);
}

TEST_F(SoundSpriteTest, PlaysWithItsSettingsAndPriority)
{
    SharedPtr<SoundSprite> s = make();
    s->set_volume(0.5f);
    s->set_loop(true);
    s->set_priority(40);
    SpriteBase::tick(*s, 0);
    // Asserted first, because the loop flag, priority and group read below are those of the
    // playing sound and not of the sprite.
    ASSERT_TRUE(s->sound().is_playing());
    EXPECT_TRUE(s->sound().loop());
    EXPECT_EQ(s->sound().priority(), 40);
    EXPECT_EQ(s->sound().group(), 0);
    // The expected level goes through the same two steps as the sound: the sprite's 0.5 becomes a
    // library volume, and that becomes a gain on the file's 8000.
    EXPECT_NEAR(left_level(), level * library_gain(Audio::library_volume(0.5f)), 2);

    // Stopping or rewinding the sprite leaves its sound alone.
    s->stop_if_started();
    s->rewind(true);
    EXPECT_TRUE(s->sound().is_playing());
}

TEST_F(SoundSpriteTest, ARandomStartDrawsAPositionOverTheSample)
{
    SharedPtr<SoundSprite> s = make();
    s->set_random_start(true);
    crt_srand(1);
    // The first draw is thrown away because 41 would place the start at 41 * 2000 / 32768, about 2
    // ms, hard to tell from no random start at all. The next one gives 18467 * 2000 / 32768 = 1127
    // ms, well inside the sample.
    crt_rand(); // 41
    SpriteBase::tick(*s, 0);
    // The second value, 18467, places the start.
    EXPECT_NEAR(s->sound().position_ms(), 18467 * 2000 / 32768, 1);
}

TEST_F(SoundSpriteTest, AMissingSampleFileFailsTheStart)
{
    // Naming a file that does not exist raises nothing here; the load is tried when the tick
    // starts the sprite, so only the tick is wrapped.
    SharedPtr<SoundSprite> s = make("nowhere.wav");
    EXPECT_THAT(failure_of([&] { SpriteBase::tick(*s, 0); }), HasSubstr("unable to load."));
    EXPECT_FALSE(s->sound().is_playing());
}

TEST_F(SoundSpriteTest, WithoutTheAudioServiceNothingPlays)
{
    // The service goes away before the sprite is made, and the start must then pass quietly,
    // without an exception. Channel -1 is what a sound reports when it has none.
    Audio::stop_service();
    SharedPtr<SoundSprite> s = make();
    s->set_panoramic(true);
    SpriteBase::tick(*s, 0);
    EXPECT_FALSE(s->sound().is_playing());
    EXPECT_EQ(s->sound().channel(), -1);
}

// --- Showing, hiding, activity

TEST_F(SoundSpriteTest, HidingStopsAndShowingPlaysFromTheStart)
{
    SharedPtr<Sprite> parent(new Sprite);
    SharedPtr<SoundSprite> s = make();
    parent->add_child(s);
    SpriteBase::tick(*parent, 0);
    mix(22050); // half a second in
    // 22050 frames at the output rate of 44100 are 500 ms. The position counts time, so the file's
    // own rate of 22050 does not enter into it.
    EXPECT_NEAR(s->sound().position_ms(), 500, 1);

    s->set_hidden(true);
    EXPECT_FALSE(s->sound().is_playing());
    EXPECT_EQ(left_level(), 0.0);
    // No tick follows: showing the sprite plays it within the call. Nothing is mixed before the
    // position is read, so it is exactly 0.
    s->set_hidden(false);
    EXPECT_TRUE(s->sound().is_playing());
    EXPECT_EQ(s->sound().position_ms(), 0);

    // An ancestor hiding stops it too.
    parent->set_hidden(true);
    EXPECT_FALSE(s->sound().is_playing());
    parent->set_hidden(false);
    EXPECT_TRUE(s->sound().is_playing());

    // Killing hides it for good.
    s->kill();
    EXPECT_FALSE(s->sound().is_playing());
    EXPECT_EQ(left_level(), 0.0);
}

TEST_F(SoundSpriteTest, DeactivationStopsAndReactivationPlaysAgain)
{
    SharedPtr<SoundSprite> s = make();
    s->set_state_condition(1, 1);
    s->set_state_word(1);
    SpriteBase::tick(*s, 0);
    mix(22050);
    ASSERT_TRUE(s->sound().is_playing());

    // The change of the state word acts at once, without a tick, in both directions.
    s->set_state_word(0);
    EXPECT_FALSE(s->sound().is_playing());
    s->set_state_word(1);
    EXPECT_TRUE(s->sound().is_playing());
    EXPECT_EQ(s->sound().position_ms(), 0);
}

TEST_F(SoundSpriteTest, APerpetualSoundPlaysThroughHidingAndDeactivation)
{
    SharedPtr<SoundSprite> s = make();
    s->set_perpetual(true);
    s->set_state_condition(1, 1);
    s->set_state_word(1);
    SpriteBase::tick(*s, 0);
    mix(22050);

    // The state test fails here, yet the perpetual sound keeps its channel. Passing again is a
    // restart and not a resumption, so the position falls from 500 ms back to 0.
    s->set_state_word(0);
    EXPECT_TRUE(s->sound().is_playing());
    s->set_state_word(1); // restarted: plays again from the start
    EXPECT_EQ(s->sound().position_ms(), 0);
    mix(22050);

    s->set_hidden(true);
    EXPECT_TRUE(s->sound().is_playing());
    EXPECT_NEAR(left_level(), level, 2);
    // The level reading just above has mixed 1024 frames, 23 ms at 44100 Hz, on top of the 500 ms,
    // hence 523. Swapping the two checks would change the number.
    EXPECT_NEAR(s->sound().position_ms(), 523, 1);
    // Shown again it starts over.
    s->set_hidden(false);
    EXPECT_EQ(s->sound().position_ms(), 0);
    // Even a direct stop_sound leaves a perpetual sound playing; the other tests end a sound
    // through sound().stop() instead.
    s->stop_sound();
    EXPECT_TRUE(s->sound().is_playing());
}

TEST_F(SoundSpriteTest, GoingAwayEndsOnlyALoopingSound)
{
    SharedPtr<SoundSprite> once = make("a.wav");
    SharedPtr<SoundSprite> looping = make("b.wav");
    looping->set_loop(true);
    SpriteBase::tick(*once, 0);
    SpriteBase::tick(*looping, 0);
    // The channel numbers are kept because the sprites, and their sounds with them, are released
    // before the channels are looked at.
    const int once_channel = once->sound().channel();
    const int loop_channel = looping->sound().channel();
    once.reset();
    looping.reset();
    EXPECT_EQ(audio::channel_status(once_channel), audio::status_playing);
    EXPECT_NE(audio::channel_status(loop_channel), audio::status_playing);
    // Only the one-shot's 3000 is left; with the looping sound still there the reading would be
    // 3000 + 6000 = 9000.
    EXPECT_NEAR(left_level(), level_a, 2);
}

// --- Variants

TEST_F(SoundSpriteTest, VariantsAreDrawnFromTheGeneratorInsteadOfTheSample)
{
    SharedPtr<SoundSprite> s = make();
    s->set_variants({ResHandle<Sample>("a.wav"), ResHandle<Sample>("b.wav"), ResHandle<Sample>("c.wav")});
    // This tick starts the sprite, without which play() does nothing, and it draws a variant of
    // its own. The generator is therefore seeded after it, so that the four draws below begin at
    // the first value of the seed.
    SpriteBase::tick(*s, 0);
    s->sound().stop();

    // Seed 1 gives 41, 18467, 6334, 26500: (3 r) >> 15 is 0, 1, 0, 2.
    crt_srand(1);
    std::vector<double> heard;
    for (int i = 0; i < 4; ++i) {
        // Each file lasts 2000 ms and a reading mixes only about 23 ms, so the previous sound is
        // still running at each play. If it were not replaced, the second reading would be 3000 +
        // 6000 = 9000 and not 6000.
        s->play();
        heard.push_back(left_level());
    }
    EXPECT_THAT(heard, ElementsAre(testing::DoubleNear(level_a, 2), testing::DoubleNear(level_b, 2),
                                   testing::DoubleNear(level_a, 2), testing::DoubleNear(level_c, 2)));
    // Each play replaced the one before.
    EXPECT_NEAR(left_level(), level_c, 2);
}

// --- Pan by position

TEST_F(SoundSpriteTest, APanoramicSpritePansByItsWorldPosition)
{
    // The expected values follow pan = x / 512 - 1, held to the range -1 to 1: 0 gives -1, 512
    // gives 0 and 2048 gives 3, cut to 1. Panning lowers only the far side, so the centre has both
    // sides at full level. At 256 the right side is 8000 * 0.94 = 7520.
    struct Case {
        float x;
        double left, right;
    };
    // x 256 is pan -0.5, which the library hears as 47: the right side at 0.94.
    for (const Case c : {Case{0, level, 0}, Case{256, level, level * 0.94}, Case{512, level, level},
                         Case{2048, 0, level}}) {
        SCOPED_TRACE(c.x);
        SharedPtr<SoundSprite> s = make();
        s->set_panoramic(true);
        s->set_position(Vector2<float>(c.x, 300));
        SpriteBase::tick(*s, 0);
        const auto [l, r] = sides();
        EXPECT_NEAR(l, c.left, 2);
        EXPECT_NEAR(r, c.right, 2);
        // The sprite's end would not stop its one-shot, which would then be added to both sides of
        // the next position.
        s->sound().stop();
    }

    // The world position counts: a child at 100 under a parent at 924 is at the right edge.
    SharedPtr<Sprite> parent(new Sprite);
    parent->set_position(Vector2<float>(924, 0));
    SharedPtr<SoundSprite> s = make();
    s->set_panoramic(true);
    // With the transformation inherited the positions add up, 924 + 100 = 1024, and 1024 / 512 - 1
    // = 1. The child's own 100 would give about -0.8.
    s->set_inherit_bits(IF_TRANSFORMATION, IF_TRANSFORMATION);
    s->set_position(Vector2<float>(100, 0));
    parent->add_child(s);
    SpriteBase::tick(*parent, 0);
    EXPECT_FLOAT_EQ(s->position_pan(), 1.0f);
    auto [l, r] = sides();
    EXPECT_EQ(l, 0.0);
    EXPECT_NEAR(r, level, 2);

    // Moving the playing sprite moves its sound at the next prepare.
    parent->set_position(Vector2<float>(-100, 0));
    // The world position is now -100 + 100 = 0, so the pan swings from 1 to -1. The sound was
    // started long before, so this shows the tick updating a channel that is already playing.
    SpriteBase::tick(*parent, 10);
    std::tie(l, r) = sides();
    EXPECT_NEAR(l, level, 2);
    EXPECT_EQ(r, 0.0);
}

TEST_F(SoundSpriteTest, APlainSpriteStaysCentredWherever)
{
    SharedPtr<SoundSprite> s = make();
    s->set_position(Vector2<float>(0, 0));
    SpriteBase::tick(*s, 0);
    auto [l, r] = sides();
    EXPECT_NEAR(l, level, 2);
    EXPECT_NEAR(r, level, 2);
    // On a panoramic sprite these two places would be hard left and hard right, so equal sides at
    // both show that the position is ignored.
    s->set_position(Vector2<float>(2000, 0));
    SpriteBase::tick(*s, 10);
    std::tie(l, r) = sides();
    EXPECT_NEAR(l, level, 2);
    EXPECT_NEAR(r, level, 2);
}

// --- Properties

TEST_F(SoundSpriteTest, SampleAndVolumeProperties)
{
    SharedPtr<SoundSprite> s = make("a.wav");
    SpriteBase::tick(*s, 0);
    // Moves the sound to 500 ms, so that a restart, which would put it back at 0, can be told from
    // a sound left alone.
    mix(22050);

    ResHandle<Sample> got;
    s->property(PropertyOwner::PO_GET, SP_SAMPLE, &got);
    EXPECT_EQ(got.name(), FilePath("a.wav"));
    StrCache type;
    s->property(PropertyOwner::PO_TYPE, SP_SAMPLE, &type);
    EXPECT_EQ(type, rtti::TypeName<ResHandle<Sample>>::get());
    std::string name;
    s->property(PropertyOwner::PO_NAME, SP_VOLUME, &name);
    EXPECT_EQ(name, "Volume");

    // The same handle changes nothing: the sound goes on where it was.
    ResHandle<Sample> same("a.wav");
    // The handle is a separate object with the same file name, so the comparison is by what it
    // names and not by identity.
    s->property(PropertyOwner::PO_SET, SP_SAMPLE, &same);
    EXPECT_NEAR(s->sound().position_ms(), 500, 1);
    // Another one plays at once.
    ResHandle<Sample> other("b.wav");
    // Setting a different sample restarts the sound inside the call, without a tick.
    s->property(PropertyOwner::PO_SET, SP_SAMPLE, &other);
    EXPECT_EQ(s->sample().name(), FilePath("b.wav"));
    EXPECT_EQ(s->sound().position_ms(), 0);
    EXPECT_NEAR(left_level(), level_b, 2);

    // The volume reaches the playing channel.
    float half = 0.5f;
    s->property(PropertyOwner::PO_SET, SP_VOLUME, &half);
    EXPECT_EQ(s->volume(), 0.5f);
    EXPECT_NEAR(left_level(), level_b * library_gain(Audio::library_volume(0.5f)), 2);

    // Both exist; the list puts them before the Sprite's.
    for (int id : {SP_SAMPLE, SP_VOLUME}) {
        bool exists = false;
        s->property(PropertyOwner::PO_EXISTS, id, &exists);
        EXPECT_TRUE(exists);
    }
    std::vector<int> ids;
    const PropertyOwner::Lister lister = [&](int id) { ids.push_back(id); };
    // Listing concerns no single property, so the id is -1. The callback travels through the same
    // untyped, non-const pointer as the values do, hence the cast.
    s->property(PropertyOwner::PO_LIST, -1, const_cast<PropertyOwner::Lister*>(&lister));
    // Guards the begin() + 3 below, which needs at least three ids.
    ASSERT_GE(ids.size(), 3u);
    EXPECT_THAT(std::vector<int>(ids.begin(), ids.begin() + 3), ElementsAre(SP_SAMPLE, SP_VOLUME, SP_POSITION));

    // Set on a sprite that may not play, a new sample waits for the next start.
    SharedPtr<SoundSprite> hidden = make("a.wav");
    // Hidden before its first tick, so it is started without ever having played. The handle set
    // below names b.wav and not a.wav, a real change that would play at once on a shown sprite.
    hidden->set_hidden(true);
    SpriteBase::tick(*hidden, 0);
    hidden->property(PropertyOwner::PO_SET, SP_SAMPLE, &other);
    EXPECT_FALSE(hidden->sound().is_playing());
}

// --- Record

std::vector<u8> record_of(const SoundSprite& s)
{
    MemBuffer buffer;
    BStream out(&buffer);
    s.write(out);
    return buffer.data();
}

// Takes the bytes by value because they are swapped into the buffer, leaving the caller's copy
// whole for further cuts.
void read_record(std::vector<u8> data, SoundSprite& s)
{
    MemBuffer buffer(BM_READ);
    buffer.swap(data);
    BStream in(&buffer);
    s.read(in);
}

// Writes through write_shared and reads into a pointer to plain Sprite, so the data itself must
// say which class to make. The settings differ from one another and one variant has number 1, so
// that mixed-up fields would show.
TEST_F(SoundSpriteTest, RecordRoundTrip)
{
    SharedPtr<SoundSprite> s = make("a.wav");
    s->set_name(StrCache("drip"));
    s->set_variants({ResHandle<Sample>("b.wav"), ResHandle<Sample>("c.wav", 1)});
    s->set_volume(0.25f);
    s->set_panoramic(true);
    s->set_loop(true);
    s->set_random_start(true);
    s->set_perpetual(true);
    s->set_priority(60);

    MemBuffer buffer;
    BStream out(&buffer);
    write_shared(out, s);
    std::vector<u8> data = buffer.data();
    MemBuffer in_buffer(BM_READ);
    in_buffer.swap(data);
    BStream in(&in_buffer);
    SharedPtr<Sprite> read;
    read_shared(in, read);

    auto* back = dynamic_cast<SoundSprite*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name(), StrCache("drip"));
    EXPECT_EQ(back->sample().name(), FilePath("a.wav"));
    EXPECT_EQ(back->sample().number(), 0);
    ASSERT_EQ(back->variants().size(), 2u);
    EXPECT_EQ(back->variants()[0].name(), FilePath("b.wav"));
    EXPECT_EQ(back->variants()[1].name(), FilePath("c.wav"));
    EXPECT_EQ(back->variants()[1].number(), 1);
    EXPECT_EQ(back->volume(), 0.25f);
    EXPECT_TRUE(back->panoramic());
    EXPECT_TRUE(back->loop());
    EXPECT_TRUE(back->random_start());
    EXPECT_TRUE(back->perpetual());
    EXPECT_EQ(back->priority(), 60);
    // The playing channel is not part of the record: a sprite just read has none.
    EXPECT_EQ(back->sound().channel(), -1);

    // A clone carries the same settings, silent until it plays.
    SpriteBase::tick(*s, 0);
    SharedPtr<SoundSprite> copy(rtti::clone(s.get()));
    EXPECT_EQ(copy->variants().size(), 2u);
    EXPECT_EQ(copy->priority(), 60);
    EXPECT_TRUE(copy->perpetual());
    EXPECT_EQ(copy->sound().channel(), -1);
    EXPECT_FALSE(copy->sound().is_playing());
}

TEST_F(SoundSpriteTest, OlderRecordsKeepTheFieldsTheyLack)
{
    SoundSprite s;
    s.set_sample(ResHandle<Sample>("a.wav"));
    s.set_perpetual(false);
    s.set_priority(100);
    const std::vector<u8> v2 = record_of(s);

    // Version 1 lacks the priority, version 0 the perpetual flag too.
    for (const auto& [version, cut] : {std::pair{u8(1), 4}, std::pair{u8(0), 5}}) {
        SCOPED_TRACE(int(version));
        std::vector<u8> older(v2.begin(), v2.end() - cut);
        older[0] = version;
        SoundSprite t;
        // These differ from the stored false and 100, so a field that was read can be told from
        // one that was left alone. Version 0 must keep both; version 1 must keep the 7 but take
        // the stored false.
        t.set_perpetual(true);
        t.set_priority(7);
        read_record(older, t);
        EXPECT_EQ(t.sample().name(), FilePath("a.wav"));
        EXPECT_EQ(t.perpetual(), version == 0); // version 1 reads the stored false
        EXPECT_EQ(t.priority(), 7);
    }
}

TEST_F(SoundSpriteTest, DamagedRecordsFail)
{
    SoundSprite s;
    s.set_variants({ResHandle<Sample>("b.wav")});
    const std::vector<u8> good = record_of(s);

    std::vector<u8> newer = good;
    // The current version is 2, so 3 is the first one that has to be refused.
    newer[0] = 3;
    SoundSprite t;
    EXPECT_THAT(failure_of([&] { read_record(newer, t); }), HasSubstr("unsupported version."));

    // Every cut short of the end.
    for (std::size_t n = 0; n < good.size(); ++n) {
        // A new sprite for each cut, so that whatever one failed read left behind cannot influence
        // the next. The loop starts at 0, the empty record, and stops one byte before the full
        // one.
        SoundSprite u;
        EXPECT_THAT(failure_of([&] { read_record(std::vector<u8>(good.begin(), good.begin() + long(n)), u); }),
                    HasSubstr("unexpected end of buffer."))
            << n;
    }

    // A variant count far beyond the bytes left fails before anything is allocated. The count
    // sits right before the one variant's record (version, identity version, name length, name,
    // number) and the 12 bytes of the fields after it.
    std::vector<u8> huge = good;
    // For the name b.wav, 5 letters long, the variant takes 1 + 1 + 4 + 5 + 4 = 15 bytes, and the
    // count itself takes 4. So it starts 12 + 15 + 4 = 31 bytes before the end. A new field in the
    // record or a longer name moves it.
    const std::size_t count_at = good.size() - 12 - (1 + 1 + 4 + 5 + 4) - 4;
    // Checks the offset before the bytes are overwritten: one variant was written, so the low byte
    // of the count, stored first, must be 1.
    ASSERT_EQ(huge[count_at], 1);
    // Together the four bytes make 0x7FFFFFFF, the largest positive 32-bit count, so the read
    // cannot fail merely because the number is negative.
    huge[count_at] = 0xFF;
    huge[count_at + 1] = 0xFF;
    huge[count_at + 2] = 0xFF;
    huge[count_at + 3] = 0x7F;
    SoundSprite v;
    EXPECT_THAT(failure_of([&] { read_record(huge, v); }), HasSubstr("unexpected end of buffer."));
}

// --- Skin

class SoundSpriteSkinTest : public SoundSpriteTest {
protected:
    // Writes the text as a skin document and then adds it to the running skin, in that order
    // because the file has to exist by then. The counter gives each document its own name,
    // sounds0.sdt and then sounds1.sdt, since one test may attach several.
    void attach(const std::string& text)
    {
        const std::string name = "sounds" + std::to_string(m_documents++) + ".sdt";
        write("data/skin/" + name, text);
        Skin::instance()->uses(FilePath(name));
    }

    // Holds a value for each key that loading a sound sprite asks for, because a missing key is an
    // error and not a default. Nodes written with ": defaults" take these and override a few. A
    // new required key must be added here, or the skin tests fail on it.
    static constexpr const char* k_defaults =
        "defaults {\n"
        "  state_mask 0\n state_value 0\n"
        "  position \"(0,0)\"\n pivot \"(0,0)\"\n size \"(32,32)\"\n rotation 0\n"
        "  scale \"(1,1)\"\n depth 0\n color \"(1,1,1)\"\n shape rectangle\n"
        "  blend_type 0\n tex_adress 0\n inherit 96\n"
        "  sample \"\"\n variant_sample \"{ }\"\n volume 1\n panoramic false\n loop false\n"
        "  random_start false\n perpetual false\n"
        "}\n";

private:
    int m_documents = 0;
};

TEST_F(SoundSpriteSkinTest, ReadsItsKeysAfterTheSpriteKeys)
{
    // The name is written A.wav but must compare equal to a.wav below, and flags are given both as
    // true and as 1. The variant list is a brace, pairs of name and number, and a closing brace.
    attach(std::string(k_defaults) +
           "drip [class tev::SoundSprite] : defaults {\n"
           "  position \"(300,10)\"\n sample \"A.wav\"\n variant_sample \"{ b.wav 0 c.wav 1 }\"\n"
           "  volume 0.5\n panoramic true\n loop 1\n random_start true\n perpetual true\n"
           "}\n"
           "plain [class tev::SoundSprite] : defaults { sample \"b.wav\" }\n");
    SoundSprite s;
    // There is no priority key in the documents, so this value has to survive the load.
    s.set_priority(33);
    s.load(SkinPath("drip"));
    EXPECT_EQ(s.name(), StrCache("drip"));
    EXPECT_EQ(s.position(), Vector2<float>(300, 10));
    EXPECT_EQ(s.sample().name(), FilePath("a.wav"));
    ASSERT_EQ(s.variants().size(), 2u);
    EXPECT_EQ(s.variants()[0].name(), FilePath("b.wav"));
    EXPECT_EQ(s.variants()[0].number(), 0);
    EXPECT_EQ(s.variants()[1].name(), FilePath("c.wav"));
    EXPECT_EQ(s.variants()[1].number(), 1);
    EXPECT_EQ(s.volume(), 0.5f);
    EXPECT_TRUE(s.panoramic());
    EXPECT_TRUE(s.loop());
    EXPECT_TRUE(s.random_start());
    EXPECT_TRUE(s.perpetual());
    EXPECT_EQ(s.priority(), 33); // no key of its own

    // Loading again replaces the variants and the sample.
    s.load(SkinPath("plain"));
    EXPECT_EQ(s.sample().name(), FilePath("b.wav"));
    EXPECT_TRUE(s.variants().empty());
    EXPECT_FALSE(s.loop());

    // Made as a child from its class name, it plays once started.
    attach(std::string("room [class tev::Sprite] : defaults {\n") +
           "  drip <child> [class tev::SoundSprite] : defaults { sample \"c.wav\" }\n}\n");
    Sprite room;
    room.load(SkinPath("room"));
    ASSERT_NE(dynamic_cast<SoundSprite*>(room.first_child()), nullptr);
    SpriteBase::tick(room, 0);
    EXPECT_NEAR(left_level(), level_c, 2);
}

TEST_F(SoundSpriteSkinTest, BadVariantListsAndMissingKeysFail)
{
    // All three lists are spoiled in a different way: no closing brace, no braces at all, and a
    // name without its number. Even a list of no variants has to be written "{ }".
    attach(std::string(k_defaults) +
           "open [class tev::SoundSprite] : defaults { variant_sample \"{ b.wav 0\" }\n"
           "empty [class tev::SoundSprite] : defaults { variant_sample \"\" }\n"
           "half [class tev::SoundSprite] : defaults { variant_sample \"{ b.wav }\" }\n");
    // Spells the keys out instead of inheriting them, since the defaults would supply the one left
    // out. With perpetual alone missing, the error must name exactly that key.
    attach("lacking [class tev::SoundSprite] {\n"
           "  state_mask 0\n state_value 0\n"
           "  position \"(0,0)\"\n pivot \"(0,0)\"\n size \"(32,32)\"\n rotation 0\n"
           "  scale \"(1,1)\"\n depth 0\n color \"(1,1,1)\"\n shape rectangle\n"
           "  blend_type 0\n tex_adress 0\n inherit 96\n"
           "  sample \"\"\n variant_sample \"{ }\"\n volume 1\n panoramic false\n loop false\n random_start 0\n"
           "}\n");
    SoundSprite s;
    // Gives the failing loads something to lose. It is checked before the last load, whose list is
    // valid and may replace it.
    s.set_variants({ResHandle<Sample>("a.wav")});
    EXPECT_THAT(failure_of([&] { s.load(SkinPath("open")); }), HasSubstr("unexcepted end of file reached."));
    EXPECT_THAT(failure_of([&] { s.load(SkinPath("empty")); }), HasSubstr("unexcepted end of file reached."));
    // A pair without its number takes the "}" as the number and runs off the end.
    EXPECT_THAT(failure_of([&] { s.load(SkinPath("half")); }), HasSubstr("unexcepted end of file reached."));
    // A failed list leaves the variants as they were.
    ASSERT_EQ(s.variants().size(), 1u);
    EXPECT_EQ(s.variants()[0].name(), FilePath("a.wav"));
    EXPECT_THAT(failure_of([&] { s.load(SkinPath("lacking")); }), HasSubstr("node not found [lacking.perpetual]"));
}

// --- Resources

TEST_F(SoundSpriteTest, ReportsItsSampleButNotTheVariants)
{
    SharedPtr<Sprite> top(new Sprite);
    SharedPtr<SoundSprite> s = make("a.wav");
    s->set_variants({ResHandle<Sample>("b.wav")});
    top->add_child(s);
    std::vector<std::string> names;
    // The walk starts at the parent, so it has to reach the sound sprite as a child.
    top->enum_resources([&](ResHandleBase& h) { names.push_back(h.name().str()); });
    EXPECT_THAT(names, ElementsAre("a.wav"));

    // Loads by the same rule as the walk reports: the sample is ready before any start, while the
    // variant stays unloaded.
    top->load_references();
    EXPECT_TRUE(s->sample().is_loaded());
    EXPECT_FALSE(s->variants()[0].is_loaded());
}

// --- Registration

TEST_F(SoundSpriteTest, IsRegisteredAsASpriteUnderItsName)
{
    const RegisteredName* row = nullptr;
    for (const RegisteredName& n : registered_names()) {
        if (std::string(n.name) == "class tev::SoundSprite")
            row = &n;
    }
    // Stops here if the class is missing from the list, since the block, name and base are read
    // through row below.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->block, Block::sprites);
    rtti::ClassBase* c = rtti::Registry::instance().find_class(StrCache::intern(row->name));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->is_a(StrCache::intern(row->base)));
    // Makes the object from its class name alone, typed as the base, so the cast shows that the
    // registry builds the derived class and not a plain sprite.
    std::unique_ptr<SpriteBase> made(rtti::create<SpriteBase>(StrCache("class tev::SoundSprite")));
    EXPECT_NE(dynamic_cast<SoundSprite*>(made.get()), nullptr);
}

} // namespace
} // namespace tev::test
