// The item base: creation from the skin with its logic connection, the record, awaited events,
// visibility, drawing, the update on the field clock and picking.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/base/rtticlone.h"
#include "engine/skin/createfromskin.h"
#include "game/field/field.h"
#include "game/field/item.h"
#include "tests/support/fieldtest.h"
#include "tests/support/records.h"
#include "tests/support/thrown.h"

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Follows an item from its skin node through the events of its sprite's logic, its record, and
// drawing, updating and picking. The text here supplies the nodes: lamp is complete, bare has no
// size or sprite of its own, nothing is empty, unknown names a class that does not exist, and
// no_size has neither a parent node nor a size. Tests that need a field add the item to one or
// only set the item's field pointer.
const char* k_item_skin =
    "field_test_items {\n"
    "  lamp [class tev::Item] : item { size \"(40,20)\" tip lamp_tip\n"
    "    sprite [class tev::test::MarkSprite] : sprite { size \"(40,20)\" }\n"
    "  }\n"
    "  bare [class tev::Item] : item {}\n"
    "  nothing \"\"\n"
    "  unknown [class tev::NoSuchItem] : item {}\n"
    "  no_size [class tev::Item] { tip \"\" sprite \"\" }\n"
    "}\n";

class ItemTest : public FieldTest {
protected:
    void SetUp() override
    {
        FieldTest::SetUp();
        // Merged into the shared skin root, the nodes can be found by path, both by make() and
        // when a record reloads its item.
        Skin::instance()->root().merge(*parse_skin(k_item_skin));
    }

    SharedPtr<Item> make(const char* node)
    {
        return SharedPtr<Item>(rtti::create_from_skin<Item>(SkinPath(node)));
    }

    std::vector<u8> record_of(const Item& item)
    {
        return write_bytes([&](BStream& s) { item.write(s); });
    }
};

TEST_F(ItemTest, CreatedFromItsNodeWithSizeTipAndSprite)
{
    SharedPtr<Item> item = make("field_test_items.lamp");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_size, Vector2<float>(40.0f, 20.0f));
    EXPECT_EQ(item->m_tip.str(), "lamp_tip");
    ASSERT_NE(item->m_sprite, nullptr);
    EXPECT_EQ(item->m_sprite->name().str(), "sprite");
    EXPECT_EQ(item->skin_path(), SkinPath("field_test_items.lamp"));
    // A new item counts as removed and has no field, since no field has taken it yet.
    EXPECT_TRUE(item->m_removed);
    EXPECT_EQ(item->m_field, nullptr);

    // A new sprite on every load.
    Sprite* first = item->m_sprite.get();
    item->load(item->skin_path());
    EXPECT_NE(item->m_sprite.get(), first);
}

TEST_F(ItemTest, CreationFailuresAndTheEmptyNode)
{
    EXPECT_EQ(make("field_test_items.nothing"), nullptr);
    EXPECT_THAT(thrown_text([&] { make("field_test_items.unknown"); }),
                HasSubstr("type descriptor not found, unable to create instance."));
    // Unlike bare, no_size has no parent to supply the missing size, so loading it throws instead
    // of falling back to a default.
    EXPECT_THAT(thrown_text([&] { make("field_test_items.no_size"); }), HasSubstr("node not found ["));
}

TEST_F(ItemTest, TheSpritesLogicEventsReachTheWaits)
{
    SharedPtr<Item> item = make("field_test_items.lamp");
    item->m_waits = {StrCache("open"), StrCache("end"), StrCache("open")};
    SpriteLogic* logic = item->m_sprite->own_logic();
    ASSERT_NE(logic, nullptr);
    // An event removes only the first entry of its name; the second open stays and waits for
    // another event.
    logic->fire(SpriteLogic::Event{item->m_sprite.get(), StrCache("open"), 0});
    EXPECT_THAT(item->m_waits, ElementsAre(StrCache("end"), StrCache("open")));
    logic->fire(SpriteLogic::Event{item->m_sprite.get(), StrCache("other"), 0});
    EXPECT_EQ(item->m_waits.size(), 2u);

    // A copy shares the sprite but hears nothing of its own; a destroyed item hears nothing.
    SharedPtr<Item> copy(rtti::clone(item.get()));
    EXPECT_EQ(copy->m_sprite, item->m_sprite);
    logic->fire(SpriteLogic::Event{item->m_sprite.get(), StrCache("end"), 0});
    EXPECT_THAT(item->m_waits, ElementsAre(StrCache("open")));
    EXPECT_THAT(copy->m_waits, ElementsAre(StrCache("end"), StrCache("open")));
    // The copy still holds the shared sprite, so logic stays usable after the item is gone. The
    // copy's list stays as it is because cloning made no connection to the logic.
    item = nullptr;
    logic->fire(SpriteLogic::Event{copy->m_sprite.get(), StrCache("open"), 0});
    EXPECT_THAT(copy->m_waits, ElementsAre(StrCache("end"), StrCache("open")));
}

TEST_F(ItemTest, FinishWaitsDeliversAnEventAwaitedTwiceOnce)
{
    // Each delivered name removes its first entry, so the second "open" is gone before its turn.
    struct Recording : Item {
        // Notes the name before the base removes it from m_waits, so seen shows what was delivered
        // and in which order.
        void on_logic_event(const SpriteLogic::Event& e) override
        {
            seen.push_back(e.name.str());
            Item::on_logic_event(e);
        }
        std::vector<std::string> seen;
    } item;
    item.m_waits = {StrCache("open"), StrCache("open")};
    item.finish_waits();
    EXPECT_THAT(item.seen, ElementsAre("open"));
    EXPECT_THAT(item.m_waits, IsEmpty());

    item.m_waits = {StrCache("a"), StrCache("b")};
    item.finish_waits();
    // The open is left from the first round. The list is worked from its end, so b is delivered
    // before a.
    EXPECT_THAT(item.seen, ElementsAre("open", "b", "a"));
}

TEST_F(ItemTest, RecordRoundTripKeepsAMirroredScaleAndReloadsFromTheSkin)
{
    SharedPtr<Item> item = make("field_test_items.lamp");
    item->m_position = {130.0f, -26.0f};
    item->m_scale = {-1.0f, 1.0f};
    item->m_removed = false;
    // Changed after loading, so the check below can tell a size from the skin, (40, 20), from one
    // kept in the record.
    item->m_size = {1.0f, 1.0f};
    const std::vector<u8> record = record_of(*item);
    Item back;
    read_bytes(record, [&](BStream& s) { back.read(s); });
    EXPECT_EQ(back.m_position, Vector2<float>(130.0f, -26.0f));
    EXPECT_EQ(back.m_scale, Vector2<float>(-1.0f, 1.0f));
    EXPECT_FALSE(back.m_removed);
    EXPECT_EQ(back.m_field, nullptr);
    EXPECT_EQ(back.skin_path(), SkinPath("field_test_items.lamp"));
    // Size, tip and sprite come from the skin, not the record.
    EXPECT_EQ(back.m_size, Vector2<float>(40.0f, 20.0f));
    EXPECT_EQ(back.m_tip.str(), "lamp_tip");
    EXPECT_NE(back.m_sprite, nullptr);
}

TEST_F(ItemTest, TheFieldReferenceResolvesToTheFieldBoundInTheStream)
{
    Field field;
    SharedPtr<Item> item = make("field_test_items.lamp");
    item->m_field = &field;
    // The record names the field by an id rather than holding it. Writer and reader both take an
    // id and bind the field before the item, in the same order, so the id written here means the
    // same field when read back.
    const std::vector<u8> record = write_bytes([&](BStream& s) {
        s.bind(static_cast<BinaryIO*>(&field), s.take_id(), AutoStream::IdKind::object);
        item->write(s);
    });
    Item back;
    read_bytes(record, [&](BStream& s) {
        s.bind(static_cast<BinaryIO*>(&field), s.take_id(), AutoStream::IdKind::object);
        back.read(s);
    });
    EXPECT_EQ(back.m_field, &field);

    // Without the binding the reference names nothing the reader may take.
    Item lost;
    EXPECT_THAT(read_error(record, [&](BStream& s) { lost.read(s); }), HasSubstr("bad object reference."));
}

TEST_F(ItemTest, ALaterVersionAndEveryCutAreRefused)
{
    SharedPtr<Item> item = make("field_test_items.lamp");
    std::vector<u8> record = record_of(*item);
    std::vector<u8> later = record;
    // The record begins with its version; 1 in the first byte is later than the reader accepts.
    later[0] = 1;
    Item back;
    EXPECT_EQ(read_error(later, [&](BStream& s) { back.read(s); }), "Stream [memory buffer]: unsupported version.");
    // The outer function hands out a reader that makes a new item at each call, so nothing read
    // from one cut carries into the next.
    expect_every_cut_fails(record, [] {
        return [](BStream& s) {
            Item i;
            i.read(s);
        };
    });
}

TEST_F(ItemTest, VisibleWithinTheScreenWidenedByTheSize)
{
    Field field;
    field.m_view_point = {100.0f, 50.0f};
    SharedPtr<Item> held(new Item);
    Item& item = *held;
    item.m_sprite = MarkSprite::make("s");
    field.add_item(&item);
    struct Case {
        Vector2<float> size;
        Vector2<float> at;
        bool drawn;
    };
    // The screen shows 1024 by 768 pixels from (100, 50), so with no size x runs from 100 up to
    // but not including 1124, and y from 50 to 818. A size of (100, 50) widens that on both sides:
    // x from 0 to 1224, y from 0 to 868.
    const Case cases[] = {
        {{0, 0}, {100, 50}, true},     {{0, 0}, {99.9f, 50}, false}, {{0, 0}, {100, 49.9f}, false},
        {{0, 0}, {1123.9f, 817.9f}, true}, {{0, 0}, {1124, 50}, false}, {{0, 0}, {100, 818}, false},
        {{100, 50}, {0, 50}, true},    {{100, 50}, {-1, 50}, false}, {{100, 50}, {100, 0}, true},
        {{100, 50}, {100, -1}, false}, {{100, 50}, {1223.9f, 867.9f}, true}, {{100, 50}, {1224, 50}, false},
    };
    for (const Case& c : cases) {
        item.m_size = c.size;
        item.m_position = c.at;
        EXPECT_EQ(item.is_drawn(), c.drawn) << c.size.x << " at " << c.at.x << "," << c.at.y;
    }
    item.m_removed = true;
    field.purge_items();
}

TEST_F(ItemTest, ContainsTheBoxTurnedByTheAngle)
{
    struct Turned : Item {
        float angle() const override { return std::numbers::pi_v<float> / 2; }
    };
    Item item;
    item.m_position = {10.0f, 10.0f};
    EXPECT_TRUE(item.contains({10.0f, 10.0f}));
    EXPECT_FALSE(item.contains({10.01f, 10.0f}));
    item.m_size = {40.0f, 10.0f};
    // The position is the middle of the box, so it spans x -10 to 30 and y 5 to 15, edges
    // included.
    EXPECT_TRUE(item.contains({30.0f, 15.0f}));
    EXPECT_FALSE(item.contains({30.0f, 15.5f}));
    Turned turned;
    turned.m_position = {10.0f, 10.0f};
    turned.m_size = {40.0f, 10.0f};
    // A quarter turn swaps the half sizes of 20 and 5: the box now spans x 5 to 15 and y -10 to
    // 30, so the second point, inside before the turn, misses.
    EXPECT_TRUE(turned.contains({14.0f, 29.0f}));
    EXPECT_FALSE(turned.contains({29.0f, 14.0f}));
}

TEST_F(ItemTest, DrawPlacesTheSpriteAndAnItemWithoutSpriteIsLeftOut)
{
    struct Faded : Item {
        float alpha() const override { return 0.25f; }
        float angle() const override { return 0.5f; }
    };
    Field field;
    Faded item;
    item.m_sprite = MarkSprite::make("lamp");
    item.m_position = {52.0f, 104.0f};
    item.m_scale = {-1.0f, 2.0f};
    NullArtist artist;
    // The item's position, scale, alpha() and angle() are passed on to the sprite here, so an
    // override in a derived item shows in what is drawn.
    item.draw(artist, 7);
    EXPECT_THAT(MarkSprite::journal(), ElementsAre("lamp"));
    EXPECT_EQ(item.m_sprite->position(), Vector2<float>(52.0f, 104.0f));
    EXPECT_EQ(item.m_sprite->scale(), Vector2<float>(-1.0f, 2.0f));
    EXPECT_FLOAT_EQ(item.m_sprite->color().a, 0.25f);
    EXPECT_FLOAT_EQ(item.m_sprite->rotation(), 0.5f);

    SharedPtr<Item> bare = make("field_test_items.bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->m_sprite, nullptr);
    field.add_item(bare.get());
    EXPECT_FALSE(bare->is_drawn());
    // With no sprite, both calls must return without using the null pointer.
    bare->draw(artist, 7);
    bare->update(10);
    bare->m_removed = true;
    field.purge_items();
}

TEST_F(ItemTest, UpdateDrivesTheSpriteOnTheFieldClock)
{
    Field field;
    SharedPtr<Item> item(new Item);
    item->m_sprite = MarkSprite::make("s");
    auto* timer = new SpriteTimer;
    item->m_sprite->set_timer(timer);
    field.add_item(item.get());
    field.m_time = 1234;
    field.update_items(40);
    EXPECT_TRUE(item->m_sprite->is_started());
    // The timer takes the field's own time and not the step of 40; after the second update it
    // reads 1300, not a sum of steps.
    EXPECT_EQ(timer->current_time(), 1234);
    field.m_time = 1300;
    field.update_items(40);
    EXPECT_EQ(timer->current_time(), 1300);

    // A sprite whose state condition fails stands still.
    item->m_sprite->set_state_condition(1, 1);
    field.m_time = 1400;
    field.update_items(40);
    EXPECT_EQ(timer->current_time(), 1300);
}

} // namespace
} // namespace tev::test
