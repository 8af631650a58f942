// The field as an object: its initial members, its copy, and its registration with the field's
// other classes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/base/rtticlone.h"
#include "engine/base/tstream.h"
#include "game/field/field.h"
#include "tests/support/registry_names.h"
#include "tests/support/fieldtest.h"
#include "tests/support/records.h"
#include "tests/support/thrown.h"

namespace tev::test {
namespace {

using testing::HasSubstr;

using FieldObjectTest = FieldTest;

// Reads the members straight after construction, with no board built and no level started, so each
// expectation pins what the constructor alone leaves behind. A default changed on purpose has to
// be changed here as well.
TEST_F(FieldObjectTest, ANewFieldHoldsItsInitialValues)
{
    Field field;
    EXPECT_EQ(field.m_rules, gr_normal);
    EXPECT_EQ(field.m_grid, Vector2<int>(0, 0));
    EXPECT_TRUE(field.m_cells.empty());
    EXPECT_EQ(field.m_kind_count, 5);
    EXPECT_EQ(field.m_time_limit, 240000);
    EXPECT_EQ(field.m_gravity, Vector2<int>(0, 1));
    EXPECT_EQ(field.m_head.get(), nullptr);
    EXPECT_EQ(field.m_fighters[0].spell, st_none);
    EXPECT_EQ(field.m_demons_on_screen, 1);
    EXPECT_EQ(field.m_next_growth, -1);
    EXPECT_EQ(field.m_last_move, -1);
    EXPECT_EQ(field.m_window, Vector2<int>(22, 17));
    EXPECT_EQ(field.m_bad_move, -1);
    EXPECT_EQ(field.m_state, gs_play);
    EXPECT_EQ(field.m_growing_time, 10000);
    EXPECT_EQ(field.m_growing_share, 20);
    EXPECT_EQ(field.m_growing_limit, -1);
    EXPECT_TRUE(field.m_head_light);
    EXPECT_EQ(field.m_background_scroll, Vector2<float>(-1.0f, -1.0f));
    EXPECT_EQ(field.m_cursor, Vector2<int>(-1, -1));
    EXPECT_EQ(field.m_road_state, (std::array<int, 2>{0, -1}));
    EXPECT_EQ(field.m_road_timers, (std::array<int, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(field.m_sounds.m_combo, 0);
    EXPECT_TRUE(field.m_plate_sample.name().empty());
    // Masking with IF_ACCEPTOR tests that one flag on both layers and leaves their other inherit
    // bits open.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(field.m_layers[i].inherit() & IF_ACCEPTOR, u32(IF_ACCEPTOR));
}

// Fills one member of each sort, clones the field through rtti, then checks which members are
// shared by pointer, which are duplicated and which start afresh.
TEST_F(FieldObjectTest, ACopySharesItemsAndCellsWithFreshSignalsAndLayers)
{
    Field field;
    field.m_level = 97;
    field.m_light[3] = 0.5f;
    field.m_cells = {SharedPtr<Cell>(new Cell)};
    SharedPtr<Item> item(new Item);
    field.add_item(item.get());
    int heard = 0;
    // The fixture is the connection's owner, which lets the last line of the test drop it by
    // owner. The handler holds heard by reference.
    sign_instant(field.m_halfway, this, [&](bool) { ++heard; });
    field.m_layers[0].add_child(MarkSprite::make("effect"));

    // The clone comes back as a raw pointer and the SharedPtr takes it over.
    SharedPtr<Field> copy(rtti::clone(&field));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_level, 97);
    EXPECT_EQ(copy->m_light[3], 0.5f);
    // Cells and items compare as pointers, so equality means the same objects: a change made to a
    // cell through the copy shows in the original too.
    EXPECT_EQ(copy->m_cells[0], field.m_cells[0]);
    EXPECT_EQ(copy->m_items.front(), item);
    EXPECT_EQ(copy->m_halfway.connection_count(), 0u);
    // Emitting on the copy must leave heard at 0, which shows that the original's listener did not
    // come along.
    copy->m_halfway.emit(true);
    EXPECT_EQ(heard, 0);
    // The layers are values: the copy's effect is its own clone, parented to the copy's layer.
    ASSERT_EQ(copy->m_layers[0].children().size(), 1u);
    const Sprite& effect = *copy->m_layers[0].children().front();
    EXPECT_NE(&effect, field.m_layers[0].children().front().get());
    EXPECT_EQ(effect.name().str(), "effect");
    EXPECT_EQ(effect.parent(), &copy->m_layers[0]);
    EXPECT_EQ(copy->m_layers[1].inherit() & IF_ACCEPTOR, u32(IF_ACCEPTOR));
    // heard is declared after field and so is destroyed before it; disconnecting here leaves no
    // handler in the signal that refers to a dead local.
    field.m_halfway.disconnect_owner(this);
}

// Writes a fighter, compares the exact bytes, reads them back and then tries shortened records.
// The layout is one version byte followed by current, mana and charges as 32-bit integers, 13
// bytes in all.
TEST_F(FieldObjectTest, FightersHaveTheirBinaryForm)
{
    Field::Fighter f;
    f.current = 70;
    f.mana = 3;
    f.charges = 2;
    const std::vector<u8> record = write_bytes([&](BStream& s) { f.write(s); });
    EXPECT_EQ(record, Bytes().u8v(0).i32v(70).i32v(3).i32v(2).data);
    Field::Fighter back;
    // The version is taken without being looked at.
    std::vector<u8> other = record;
    // Version 9 in place of 0 must still give 70, 3 and 2, so reading cannot branch on that byte.
    other[0] = 9;
    read_bytes(other, [&](BStream& s) { back.read(s); });
    EXPECT_EQ(back.current, 70);
    EXPECT_EQ(back.mana, 3);
    EXPECT_EQ(back.charges, 2);
    // Each reader call fills a new Fighter, so no value from an earlier cut can carry over into
    // the next.
    expect_every_cut_fails(record, [] {
        return [](BStream& s) {
            Field::Fighter g;
            g.read(s);
        };
    });
}

// Checks the registry rows of the field block, then shows for three of the classes that both text
// directions throw.
TEST_F(FieldObjectTest, TheFieldsClassesAreRegisteredWithoutTextForm)
{
    for (const RegisteredName& row : registered_names())
        if (row.block == Block::field)
            expect_registered(row);
    const rtti::Registry& registry = rtti::Registry::instance();
    for (const char* name : {"class tev::Field", "class tev::Item", "class tev::Cell"}) {
        rtti::ClassBase* desc = registry.find_class(StrCache(name));
        ASSERT_NE(desc, nullptr) << name;
        void* object = rtti::create<BinaryIO>(StrCache(name));
        StringStream text("");
        EXPECT_THAT(thrown_text([&] { desc->store_text(text.stream(), object); }),
                    HasSubstr("unable to store this type to stream."));
        EXPECT_THAT(thrown_text([&] { desc->load_text(text.stream(), object); }),
                    HasSubstr("unable to load this type from stream."));
        // The object was created as a BinaryIO and then held as void*, so it has to be cast back
        // to that same type before the delete.
        delete static_cast<BinaryIO*>(object);
    }
}

} // namespace
} // namespace tev::test
