/*
 * Checks that the animation controllers load their settings from skin text, and that they and the
 * deformers are known to the class registry. The fixture attaches one text whose blocks inherit
 * the common controller keys from a base block; each test loads a block by its path and compares
 * the getters. Loading is strict: a missing key or an unknown enum name throws. The registry test
 * then makes and clones each class by name alone, so no test object has to be built by its type
 * there.
 */
#include <gtest/gtest.h>

#include "engine/anim/beamcontroller.h"
#include "engine/anim/effectcontroller.h"
#include "engine/anim/eventcontroller.h"
#include "engine/anim/lensdeformer.h"
#include "engine/anim/morphdeformer.h"
#include "engine/anim/sckmap.h"
#include "engine/anim/shakecontroller.h"
#include "engine/anim/traildeformer.h"
#include "engine/base/classbase.h"
#include "engine/base/enumdesc.h"
#include "engine/base/rtti.h"
#include "engine/base/rtticlone.h"
#include "tests/engine/anim/animtest.h"
#include "tests/engine/skin/skintest.h"
#include "tests/support/blocks.h"
#include "tests/support/registry_names.h"

namespace tev::test {
namespace {

class EffectSkinTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        test::register_blocks();
        // Each block under fx inherits the four state keys from base and adds its own; shake
        // overrides the inherited fleeting. The blocks no_events and bad_manner are there to fail,
        // and status doubles as a block lacking the keys of other classes.
        attach("base { state_mask 0\n state_value 0\n momentary false\n fleeting false }\n"
               "fx {\n"
               "  events : base { event_name door\n events \"{0, 1 0.5, 10b}\" }\n"
               "  no_events : base { event_name door }\n"
               "  map : base { property 2000\n map \"{0, int {3} 0.5, int {4}}\" }\n"
               "  effect : base { effect_time 0.25\n effect \"fx/spark.spr\"\n manner copy }\n"
               "  bad_manner : base { effect_time 0.25\n effect \"fx/spark.spr\"\n manner sideways }\n"
               "  shake : base { fleeting true\n period 40\n shift_amplitude \"(3,-2)\"\n roll_amplitude 0.1 }\n"
               "  status : base { start_time_coeff 0.2\n end_time_coeff 0.6 }\n"
               "  alpha : base { value0 0.1\n value1 0.9\n value2 0.3 }\n"
               "}\n");
    }
};

TEST_F(EffectSkinTest, KeyedControllersReadTheirKeysAfterTheBaseKeys)
{
    EventController e;
    e.load(SkinPath("fx.events"));
    EXPECT_EQ(e.event_name(), StrCache("door"));
    // The text lists a time and then a value for each key. The suffix b marks a binary number, so
    // 10b is read as 2.
    EXPECT_EQ(e.events(), (EventController::Events{{0.0f, 1}, {0.5f, 2}}));
    EXPECT_THROW(EventController().load(SkinPath("fx.no_events")), Exception);

    SCKMap m;
    m.load(SkinPath("fx.map"));
    EXPECT_EQ(m.property_id(), 2000);
    ASSERT_EQ(m.keys().size(), 2u);
    // The map stores untyped values, so the cast has to match the int written in the block.
    EXPECT_EQ(*static_cast<const int*>(m.keys().at(0.5f).at(0)), 4);
    // A freshly loaded map has not run yet, which -1 marks, as it lies outside the key range from
    // 0 to 1.
    EXPECT_EQ(m.current_time(), -1.0f);

    EffectController f;
    f.load(SkinPath("fx.effect"));
    EXPECT_EQ(f.effect_time(), 0.25f);
    EXPECT_EQ(f.effect().name().str(), "fx/spark.spr");
    // Loading the skin stores the resource name alone, so this test needs no resource called
    // fx/spark.spr.
    EXPECT_FALSE(f.effect().is_loaded());
    EXPECT_EQ(f.manner(), EffectController::copy);
    EXPECT_THROW(EffectController().load(SkinPath("fx.bad_manner")), Exception);
}

TEST_F(EffectSkinTest, SelfMovingControllersReadTheirKeys)
{
    ShakeController shake;
    shake.load(SkinPath("fx.shake"));
    EXPECT_TRUE(shake.fleeting());
    EXPECT_EQ(shake.period(), 40);
    // Taken as written: no raising to 0 here.
    EXPECT_EQ(shake.shift_amplitude(), Vector2<float>(3, -2));
    EXPECT_EQ(shake.roll_amplitude(), 0.1f);
    // The status block has the base keys but none of the shake's, so it is the missing own keys
    // that throw.
    EXPECT_THROW(ShakeController().load(SkinPath("fx.status")), Exception);

    StatusController status;
    status.load(SkinPath("fx.status"));
    EXPECT_EQ(status.start_time_coeff(), 0.2f);
    EXPECT_EQ(status.end_time_coeff(), 0.6f);

    AlphaKey3Controller alpha;
    alpha.load(SkinPath("fx.alpha"));
    EXPECT_EQ(alpha.value1(), 0.9f);
    EXPECT_EQ(alpha.value2(), 0.3f);
    EXPECT_THROW(AlphaKey3Controller().load(SkinPath("fx.status")), Exception);
}

// Every class here is registered under its name and base, as the registry list has it, and can be
// made by name and cloned.
TEST_F(EffectSkinTest, RegisteredByNameWithTheirBases)
{
    const char* ours[] = {
        "class tev::EffectController", "class tev::EventController", "class tev::SCKMap",
        "class tev::ShakeController",  "class tev::SplashController", "class tev::BeamController",
        "class tev::StatusController", "class tev::AlphaKey3Controller", "class tev::MorphDeformer",
        "class tev::LensDeformer",     "class tev::TrailDeformer",
    };
    const rtti::Registry& r = rtti::Registry::instance();
    for (const char* name : ours) {
        // The row supplies the expected base class. It stays null when the list lacks the name,
        // and the assertion below stops the test before the row is used.
        const RegisteredName* row = nullptr;
        for (const RegisteredName& n : registered_names()) {
            if (std::string(n.name) == name)
                row = &n;
        }
        ASSERT_NE(row, nullptr) << name;
        rtti::ClassBase* c = r.find_class(StrCache::intern(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(c->is_a(StrCache::intern(row->base))) << name;
        SharedPtr<SpriteBase> made(rtti::create<SpriteBase>(StrCache::intern(name)));
        ASSERT_NE(made, nullptr) << name;
        // The clone is made through a base pointer and must still come out as the full class,
        // which the type name check confirms.
        SharedPtr<SpriteBase> copy(rtti::clone(made.get()));
        EXPECT_EQ(rtti::type_name_of(copy.get()), StrCache::intern(name));
    }
    const rtti::EnumBase* manner = r.find_enum(StrCache("enum tev::EffectController::ApplyManner"));
    ASSERT_NE(manner, nullptr);
    // The names are what skin text uses, as in manner copy above, while the numbers are what a
    // cast value such as 3 is measured against.
    EXPECT_EQ(manner->value_of("child"), 0);
    EXPECT_EQ(manner->value_of("merge"), 1);
    EXPECT_EQ(manner->value_of("copy"), 2);
}

} // namespace
} // namespace tev::test
