/*
 * Checks a controller that steps between typed key values instead of blending them. At each tick
 * the owner's timer gives a coefficient, the controller picks the key that holds there, and it
 * writes that key's value to the property only when the pick changes. Going up, a key counts once
 * it is reached; after a jump back, the last key strictly below the new time is taken. The tests
 * follow this through a looping timer, then cover key edits, refused values, lookups, and the text
 * and binary forms.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/sckmap.h"
#include "engine/res/reshandle.h"
#include "tests/engine/anim/effecttest.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

ValueArray ints(std::initializer_list<int> v)
{
    ValueArray a;
    a.assign(rtti::TypeName<int>::get(), std::data(v), static_cast<u32>(v.size()));
    return a;
}

ValueArray floats(std::initializer_list<float> v)
{
    ValueArray a;
    a.assign(rtti::TypeName<float>::get(), std::data(v), static_cast<u32>(v.size()));
    return a;
}

// A property node (int frame 2000, float position 1000) on a looping 100 ms timer, with one
// map-keyed controller on the frame.
class SCKMapTest : public FxTreeTest {
protected:
    // The 100 ms loop makes tick times easy to read as coefficients: 49 is 0.49, and 102 wraps to
    // 0.02.
    void SetUp() override
    {
        FxTreeTest::SetUp();
        node.set_timer(fx_timer(100, SpriteTimer::loop));
        map->set_property_id(2000);
    }

    // The number is set to 0.5 on purpose: KeyLookups reads the keys back with -1, which shows
    // that it is not kept.
    void key(float time, ValueArray value)
    {
        KeyController::KeyRecord r;
        r.value = std::move(value);
        r.number = 0.5f; // ignored
        map->set_key(time, r);
    }

    // The frame after each tick, and how many writes the ticks made.
    std::vector<int> frames(std::initializer_list<int> times)
    {
        std::vector<int> out;
        for (int t : times) {
            SpriteBase::tick(node, t);
            out.push_back(node.frame);
        }
        return out;
    }

    PropertyNode node;
    // Shared with the node once added, so a test can edit keys while the controller is running.
    SharedPtr<SCKMap> map{new SCKMap};
};

using Frames = std::vector<int>;

TEST_F(SCKMapTest, HoldsTheReachedKeyAndWritesOnlyWhenItChanges)
{
    key(0.0f, ints({5}));
    key(0.5f, ints({9}));
    node.add_controller(map);
    // 0, 0.2 and 0.49 all fall under the key at 0, so three ticks make one write.
    EXPECT_EQ(frames({0, 20, 49}), (Frames{5, 5, 5}));
    EXPECT_EQ(node.sets, 1);
    EXPECT_EQ(frames({50, 70, 99}), (Frames{9, 9, 9}));
    EXPECT_EQ(node.sets, 2);
    // The wrap to 0.02 lies below the current key: the last key below it is written again.
    EXPECT_EQ(frames({102}), Frames{5});
    EXPECT_EQ(node.sets, 3);
}

TEST_F(SCKMapTest, NothingIsWrittenBeforeTheFirstKeyIsReached)
{
    key(0.25f, ints({4}));
    node.frame = -1;
    node.add_controller(map);
    // At 0.24 the key at 0.25 is not reached yet and there is none before it, so the frame keeps
    // its -1.
    EXPECT_EQ(frames({0, 10, 24}), (Frames{-1, -1, -1}));
    EXPECT_EQ(frames({25}), Frames{4});
    EXPECT_EQ(node.sets, 1);
}

// The comparison differs by direction. Coming down from 0.5 to exactly 0 looks for a key below 0
// and finds none, so the old key stays current; at 0.01 the key at 0 lies below and is written.
TEST_F(SCKMapTest, ComingBackExactlyToAKeyFromAboveDoesNotSelectIt)
{
    key(0.0f, ints({1}));
    key(0.5f, ints({2}));
    node.add_controller(map);
    frames({0, 60});
    ASSERT_EQ(node.frame, 2);
    // The loop lands on 0 exactly: nothing lies strictly below it.
    EXPECT_EQ(frames({100}), Frames{2});
    EXPECT_EQ(map->current_time(), 0.5f);
    EXPECT_EQ(frames({101}), Frames{1});
}

TEST_F(SCKMapTest, RemovingTheCurrentKeyMovesOnWithoutWriting)
{
    key(0.0f, ints({1}));
    key(0.3f, ints({2}));
    key(0.6f, ints({3}));
    node.add_controller(map);
    frames({0, 40});
    ASSERT_EQ(node.frame, 2);
    const int sets = node.sets;
    // The key at 0.3 is current after the tick at 40. Removing it makes its successor current, but
    // the property keeps the removed key's value until a tick picks a different key.
    map->remove_key(0.3f);
    EXPECT_EQ(map->current_time(), 0.6f);
    EXPECT_EQ(node.sets, sets);
    // 0.5 lies below the current 0.6: the candidate is 0, which differs, so it is written.
    EXPECT_EQ(frames({50}), Frames{1});

    // Moving the current key moves the current key on as well.
    map->move_key(0.0f, 0.9f);
    EXPECT_EQ(map->current_time(), 0.6f);
    EXPECT_EQ(map->keys().size(), 2u);
    map->clear_keys();
    EXPECT_EQ(map->current_time(), -1.0f);
}

TEST_F(SCKMapTest, ValuesThatDoNotFitThePropertyAreRefused)
{
    LogCapture errors("error");
    key(0.0f, floats({2.5f}));    // a float for an int property
    key(0.3f, ValueArray());      // untyped
    key(0.6f, ints({7}));
    node.frame = -1;
    node.add_controller(map);
    // The keys at 0 and 0.3 are both reached and both refused, which leaves the node untouched
    // while later keys still work.
    EXPECT_EQ(frames({0, 40}), (Frames{-1, -1}));
    EXPECT_EQ(node.sets, 0);
    EXPECT_TRUE(errors.contains("does not fit the property 2000"));
    EXPECT_EQ(frames({60}), Frames{7});

    // Too few components for the two of the position.
    PropertyNode other;
    other.set_timer(fx_timer(100));
    SharedPtr<SCKMap> short_value(new SCKMap);
    short_value->set_property_id(1000);
    short_value->set_key(0.0f, {floats({1.0f}), -1.0f});
    other.add_controller(short_value);
    SpriteBase::tick(other, 0);
    EXPECT_EQ(other.sets, 0);
    short_value->set_key(0.0f, {floats({1.0f, 2.0f}), -1.0f});
    // The replaced key sits at a time that was already reached. The restart makes the controller
    // pick its key anew, so the corrected value gets written.
    short_value->restart();
    SpriteBase::tick(other, 10);
    EXPECT_EQ(other.pos[1], 2.0f);
}

TEST_F(SCKMapTest, KeyLookups)
{
    EXPECT_EQ(map->nearest_key(0.4f), -1.0f);
    ValueArray out = ints({42});
    // Without keys the output array is left as it was, so the caller's 42 survives.
    map->key_value(0.4f, out);
    EXPECT_EQ(*static_cast<const int*>(out.at(0)), 42);

    key(0.0f, ints({1}));
    key(0.5f, ints({2, 3}));
    // 0.25 is equally far from 0 and 0.5, and the tie goes to the lower key.
    EXPECT_EQ(map->nearest_key(0.25f), 0.0f);
    EXPECT_EQ(map->nearest_key(0.26f), 0.5f);
    // This lookup takes the nearest key, not the last one reached: 0.4 gives the pair stored at
    // 0.5. The output array takes over that key's size.
    map->key_value(0.4f, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(*static_cast<const int*>(out.at(1)), 3);

    KeyController::KeyMap keys;
    keys[0.7f] = {};
    // get_keys replaces the content of the map it is given, dropping the entry at 0.7, while
    // key_times adds to its set and keeps 0.9.
    map->get_keys(keys);
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0.5f].number, -1.0f);
    std::set<float> times{0.9f};
    map->key_times(times);
    EXPECT_EQ(times, (std::set<float>{0.0f, 0.5f, 0.9f}));
}

TEST_F(SCKMapTest, ReportsTheResourcesHeldInItsKeys)
{
    ValueArray handles;
    handles.create(rtti::TypeName<ResHandle<Sprite>>::get(), 2);
    static_cast<ResHandle<Sprite>*>(handles.at(0))->set_name(FilePath("a.spr"));
    static_cast<ResHandle<Sprite>*>(handles.at(1))->set_name(FilePath("b.spr"));
    key(0.0f, handles);
    key(0.5f, ints({1}));
    key(0.7f, ValueArray()); // untyped: nothing to report, and no failure
    std::vector<std::string> seen;
    map->enum_resources([&](ResHandleBase& h) { seen.push_back(h.name().str()); });
    EXPECT_EQ(seen, (std::vector<std::string>{"a.spr", "b.spr"}));
}

TEST_F(SCKMapTest, TextFormReadsAndWritesBack)
{
    // Each key is a time, a comma, a type name and its values in braces; the next key follows
    // without a separator.
    EXPECT_EQ(text_error("{0, int {1} 0.5, float {1.5 -2} 0.75, \"\"}", [&](TStream& s) { map->read_map(s); }), "");
    ASSERT_EQ(map->keys().size(), 3u);
    EXPECT_EQ(*static_cast<const float*>(map->keys().at(0.5f).at(1)), -2.0f);
    EXPECT_EQ(map->keys().at(0.75f).type(), nullptr);

    const std::string text = write_text([&](TStream& s) { map->write_map(s); });
    SCKMap back;
    // The written text is judged by parsing it again, so its spacing and number format are free to
    // differ from the input.
    EXPECT_EQ(text_error(text, [&](TStream& s) { back.read_map(s); }), "") << text;
    ASSERT_EQ(back.keys().size(), 3u);
    EXPECT_EQ(*static_cast<const int*>(back.keys().at(0.0f).at(0)), 1);
    EXPECT_EQ(back.keys().at(0.5f).size(), 2u);

    EXPECT_EQ(write_text([](TStream& s) { SCKMap().write_map(s); }), "{}");
    EXPECT_NE(text_error("", [](TStream& s) { SCKMap().read_map(s); }).find("unexcepted end of file reached."),
              std::string::npos);
    EXPECT_NE(text_error("{0, int {1}", [](TStream& s) { SCKMap().read_map(s); }), "");
    EXPECT_NE(text_error("{0, nosuchtype {1}}", [](TStream& s) { SCKMap().read_map(s); }), "");
}

TEST_F(SCKMapTest, RecordRoundTripsAndForgetsTheCurrentKey)
{
    key(0.0f, ints({5}));
    key(0.5f, floats({1.0f, 2.0f}));
    map->set_state_condition(0x0F, 0x01);
    const auto bytes = write_bytes([&](BStream& s) { map->write(s); });

    SharedPtr<SCKMap> back(new SCKMap);
    back->set_property_id(2000);
    back->set_key(0.25f, {ints({1}), -1.0f});
    PropertyNode owner;
    owner.set_timer(fx_timer(100));
    owner.add_controller(back);
    // The tick at 0 reaches nothing; the one at 30 makes 0.25 current. Reading must then drop this
    // state along with the old key, since the key it names is gone.
    SpriteBase::tick(owner, 0);
    SpriteBase::tick(owner, 30);
    ASSERT_EQ(back->current_time(), 0.25f);
    read_bytes(bytes, [&](BStream& s) { back->read(s); });
    EXPECT_EQ(back->current_time(), -1.0f);
    EXPECT_EQ(back->property_id(), 2000);
    EXPECT_EQ(back->state_mask(), 0x0Fu);
    ASSERT_EQ(back->keys().size(), 2u);
    EXPECT_EQ(back->keys().at(0.5f).size(), 2u);

    // A copy has the keys and no current key.
    SCKMap copy(*map);
    EXPECT_EQ(copy.keys().size(), 2u);
    EXPECT_EQ(copy.current_time(), -1.0f);

    auto newer = bytes;
    // The first byte of the record is its version.
    newer[0] = 1;
    EXPECT_EQ(read_error(newer, [](BStream& s) { SCKMap().read(s); }),
              "Stream [memory buffer]: unsupported version.");
    // The inner lambda reads into a new SCKMap on each call, so one failed read leaves nothing
    // behind for the next.
    expect_every_cut_fails(bytes, [] { return [](BStream& s) { SCKMap().read(s); }; });
}

} // namespace
} // namespace tev::test
