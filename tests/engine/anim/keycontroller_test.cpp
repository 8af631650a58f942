/*
 * Checks the rule that decides which key times a moving coefficient has passed, then the binary
 * records and registry entries of the abstract key controller bases. The pass rule depends on
 * state: the tracker remembers the last coefficient and the direction, so each step is judged
 * against the one before. The record tests build byte strings by hand or from a small concrete
 * property controller and read them back through the same class. The registry tests need the
 * blocks registered first, which the fixture does before each test.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/anim/keycontroller.h"
#include "tests/engine/anim/animtest.h"
#include "tests/support/blocks.h"
#include "tests/support/logcapture.h"
#include "tests/support/registry_names.h"

namespace tev::test {
namespace {

// ---------------------------------------------------------------------------------------------
// Key pass rule

struct PassCase {
    const char* name;
    // Coefficient the tracker holds before the step under test.
    float from;
    bool reversed;
    float to;
    // Expected key times in ascending order, whatever order the timer met them in.
    std::vector<float> passed;
    bool reversed_after;
};

// Going forward, a step takes keys above the old coefficient up to and including the new one;
// going backward, keys below the old one down to and including the new one. A step against the
// direction of at most half the range is a turn and takes everything between the new coefficient
// and the end it turned at. A step of more than half is a wrap and keeps the direction.
TEST(KeyPass, DecidesWhichKeysTheCoefficientPassed)
{
    const std::set<float> keys = {0.0f, 0.05f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f, 0.95f, 0.97f, 1.0f};
    // In the turn from 0.9 to 0.8 the key at 0.9 is reported again, since all keys from 0.8 to 1.0
    // count. The whole run from 0 to 1 is longer than half and so a wrap, which is why it includes
    // the key at 0.0.
    const PassCase cases[] = {
        {"forward", 0.2f, false, 0.6f, {0.3f, 0.4f, 0.6f}, false},
        {"loop wrap", 0.95f, false, 0.05f, {0.0f, 0.05f, 0.97f, 1.0f}, false},
        {"ping-pong turn at the end", 0.9f, false, 0.8f, {0.8f, 0.9f, 0.95f, 0.97f, 1.0f}, true},
        {"backward after the turn", 0.8f, true, 0.6f, {0.6f, 0.7f}, true},
        {"whole run in one step", 0.0f, false, 1.0f,
         {0.0f, 0.05f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f, 0.95f, 0.97f, 1.0f}, false},
        {"small step back is a turn", 0.7f, false, 0.3f,
         {0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f, 0.95f, 0.97f, 1.0f}, true},
        {"turn at the start of a ping-pong", 0.1f, true, 0.2f, {0.0f, 0.05f, 0.2f}, false},
        {"wrap backwards", 0.05f, true, 0.95f, {0.0f, 0.95f, 0.97f, 1.0f}, true},
        {"standing still", 0.4f, false, 0.4f, {}, false},
    };
    for (const PassCase& c : cases) {
        KeyPass pass;
        pass.seed(c.from);
        if (c.reversed) {
            // Reach the reversed state through a turn, as a timer would.
            pass.seed(c.from + 0.01f);
            // A step back of 0.01 is a turn, which flips the direction and leaves the tracker at
            // the wanted start. The empty key set keeps this preparation out of the result.
            pass.pass(c.from, std::set<float>{});
            ASSERT_TRUE(pass.reversed()) << c.name;
        }
        EXPECT_EQ(pass.pass(c.to, keys), c.passed) << c.name;
        EXPECT_EQ(pass.reversed(), c.reversed_after) << c.name;
        EXPECT_EQ(pass.last_coeff(), c.to) << c.name;
    }
}

TEST(KeyPass, AKeyAtZeroPassesOnTheFirstApplyUnlessSeeded)
{
    const std::map<float, int> keys = {{0.0f, 1}, {0.5f, 2}};
    KeyPass pass;
    pass.reset();
    EXPECT_LT(pass.last_coeff(), 0.0f);
    // After the reset the last coefficient is negative, so 0.0 lies inside the step; on the second
    // call nothing lies between 0.0 and 0.0.
    EXPECT_EQ(pass.pass(0.0f, keys), std::vector<float>{0.0f});
    EXPECT_TRUE(pass.pass(0.0f, keys).empty()); // not again
    // A step of exactly half is not yet a wrap; a wrap would also have reported the key at 0.0.
    EXPECT_EQ(pass.pass(0.5f, keys), std::vector<float>{0.5f});

    KeyPass seeded;
    seeded.reset();
    seeded.seed(0.3f); // a timer started at a random point
    // Seeding replaces the negative start, so the step covers only 0.3 to 0.4 and the key at 0.0
    // is not caught up.
    EXPECT_EQ(seeded.pass(0.4f, keys), std::vector<float>{});
}

// ---------------------------------------------------------------------------------------------
// Records of the abstract bases

// The smallest concrete property controller.
class PlainProperty : public SCProperty {
public:
    // The key overrides do nothing or report an empty controller, so what these tests read and
    // write comes from the base classes.
    void set_key(float, const KeyRecord&) override {}
    void remove_key(float) override {}
    void clear_keys() override {}
    void move_key(float, float) override {}
    void key_times(std::set<float>&) const override {}
    void get_keys(KeyMap& out) const override { out.clear(); }
    bool has_keys() const override { return false; }
    void key_value(float, ValueArray& out) const override { out.clear(); }
    float nearest_key(float) const override { return -1.0f; }
};

class KeyControllerRecordTest : public testing::Test {
protected:
    void SetUp() override { test::register_blocks(); }

    // A SpriteController record with a recognisable state condition.
    static std::vector<u8> controller_record()
    {
        SpriteController c;
        // Mask and value differ, so a reader that mixed them up would be noticed.
        c.set_state_condition(0xF0, 0x30);
        c.set_momentary(true);
        return write_bytes([&](BStream& s) { c.write(s); });
    }
};

TEST_F(KeyControllerRecordTest, CurrentRecordRoundTrips)
{
    PlainProperty p;
    p.set_property_id(1020);
    p.set_state_condition(0xF0, 0x30);
    p.set_fleeting(true);
    const auto bytes = write_bytes([&](BStream& s) { p.write(s); });
    // The record is a version byte of 10, a KeyController version byte of 1, the SpriteController
    // part and the property id. The qualified call writes the base part alone, without going
    // through the override.
    EXPECT_EQ(bytes, Bytes().u8v(10).u8v(1).append(write_bytes([&](BStream& s) { p.SpriteController::write(s); }))
                         .i32v(1020)
                         .data);

    PlainProperty back;
    read_bytes(bytes, [&](BStream& s) { back.read(s); });
    EXPECT_EQ(back.property_id(), 1020);
    EXPECT_EQ(back.state_mask(), 0xF0u);
    EXPECT_TRUE(back.fleeting());

    expect_every_cut_fails(bytes, [] { return [](BStream& s) { PlainProperty().read(s); }; });
}

TEST_F(KeyControllerRecordTest, OlderRecordsSkipTheSecondByte)
{
    // In a version 3 record the second byte is read past, so the arbitrary 7 does no harm and the
    // fields after it stay aligned.
    const auto old = Bytes().u8v(3).u8v(7).append(controller_record()).i32v(1000).data;
    PlainProperty p;
    EXPECT_EQ(read_error(old, [&](BStream& s) { p.read(s); }), "");
    EXPECT_EQ(p.property_id(), 1000);
    EXPECT_EQ(p.state_mask(), 0xF0u);
    EXPECT_EQ(p.state_value(), 0x30u);
    EXPECT_TRUE(p.momentary());

    // From version 10 the byte is the KeyController version, which must be 1.
    auto current = old;
    current[0] = 10;
    // The leftover 7 is now taken as a version and refused; with 1 the same bytes are accepted.
    EXPECT_EQ(read_error(current, [](BStream& s) { PlainProperty().read(s); }),
              "Stream [memory buffer]: unsupported version.");
    current[1] = 1;
    EXPECT_EQ(read_error(current, [](BStream& s) { PlainProperty().read(s); }), "");
    // 10 is the newest version the reader takes.
    current[0] = 11;
    EXPECT_EQ(read_error(current, [](BStream& s) { PlainProperty().read(s); }),
              "Stream [memory buffer]: unsupported version.");
}

TEST_F(KeyControllerRecordTest, FreshPropertyControllerDrivesPropertyZero)
{
    PlainProperty p;
    EXPECT_EQ(p.property_id(), 0);
    PropertyNode node;
    // The capture has to exist before the lookup that logs the error.
    LogCapture errors("error");
    int n = 0;
    node.property(PropertyOwner::PO_COUNT, p.property_id(), &n);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(errors.contains("Property not found."));
}

TEST_F(KeyControllerRecordTest, BasesAreRegisteredAsAbstract)
{
    const auto& r = rtti::Registry::instance();
    for (const char* name : {"class tev::KeyController", "class tev::SCProperty"}) {
        auto* c = r.find_class(StrCache::intern(name));
        ASSERT_NE(c, nullptr) << name;
        // An abstract class has a registry entry but no size to create an object from, so asking
        // for it throws.
        EXPECT_THROW(c->size(), rtti::RTTIException) << name;
        EXPECT_TRUE(c->is_a(StrCache::intern("class tev::SpriteController"))) << name;
    }
    EXPECT_TRUE(r.find_class(StrCache::intern("class tev::SCProperty"))
                    ->is_a(StrCache::intern("class tev::KeyController")));
}

// The names this folder registers, as the registry list has them.
TEST_F(KeyControllerRecordTest, RegisteredNamesOfThisFolder)
{
    const auto& r = rtti::Registry::instance();
    int checked = 0;
    for (const RegisteredName& row : registered_names()) {
        const std::string name = row.name;
        // Picks the rows to check: the whole splines block plus four names listed singly.
        const bool ours = row.block == Block::splines || name == "class tev::KeyController" ||
                          name == "class tev::SCProperty" || name == "class tev::SCKSpline" ||
                          name == "enum tev::SCKSpline::SplineType";
        if (!ours)
            continue;
        ++checked;
        const StrCache id = StrCache::intern(row.name);
        ASSERT_NE(r.find_type(id), nullptr) << name;
        if (row.kind == Kind::enumeration) {
            ASSERT_NE(r.find_enum(id), nullptr) << name;
            EXPECT_EQ(r.find_enum(id)->value_of("curve"), 2);
            // An enumeration has no class entry, so the size and base checks below do not apply to
            // it.
            continue;
        }
        rtti::ClassBase* c = r.find_class(id);
        ASSERT_NE(c, nullptr) << name;
        if (row.kind == Kind::abstract)
            EXPECT_THROW(c->size(), rtti::RTTIException) << name;
        else
            EXPECT_GT(c->size(), 0u) << name;
        // A row without a base must be registered without one too, not merely with a different
        // one.
        if (row.base) {
            ASSERT_EQ(c->bases.size(), 1u) << name;
            EXPECT_TRUE(c->is_a(StrCache::intern(row.base))) << name;
        } else {
            EXPECT_TRUE(c->bases.empty()) << name;
        }
    }
    // Guards the filter: if names changed and rows dropped out, the loop alone would still pass.
    EXPECT_EQ(checked, 7);
}

} // namespace
} // namespace tev::test
