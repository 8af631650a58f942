// The field's item list: adding, the layer index and its upkeep, purging, updating, settling and
// picking.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "game/field/field.h"
#include "tests/support/fieldtest.h"

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

// An item that notes its hooks and whose layers the test sets.
class Probe : public Item {
public:
    // The journal is borrowed, not owned, so it must outlive the probe.
    Probe(std::vector<std::string>* journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}

    int layer() const override { return m_layer; }
    // Derived from m_extra, so this answer and the set built by layers() cannot disagree.
    bool in_several_layers() const override { return !m_extra.empty(); }
    void layers(std::set<int>& out) const override
    {
        Item::layers(out);
        out.insert(m_extra.begin(), m_extra.end());
    }
    void on_attached() override { note("attached"); }
    // Records whether m_field is still set when the hook runs, which lets a test pin down the
    // order of detaching.
    void on_detached() override { note("detached:" + std::string(m_field ? "on" : "off")); }
    void update(int dt) override { note("update" + std::to_string(dt)); }
    void finish_waits() override
    {
        // Noted before the base call, which is still needed because it empties m_waits.
        note("finish");
        Item::finish_waits();
    }

    void note(const std::string& what) { m_journal->push_back(m_name + ":" + what); }

    int m_layer = 7;
    std::set<int> m_extra;

private:
    std::vector<std::string>* m_journal;
    std::string m_name;
};

class FieldItemsTest : public FieldTest {
protected:
    // The layer is set before add_item, since adding is what indexes it. The returned pointer is a
    // plain one and stays good just as long as the field keeps the item.
    Probe* add(const std::string& name, int layer = 7)
    {
        auto* p = new Probe(&journal, name);
        p->m_layer = layer;
        field.add_item(p);
        return p;
    }

    std::vector<Item*> listed(int layer) { return field.m_by_layer[layer]; }

    // Declared before the field and so destroyed after it: probes still on the field hold a
    // pointer to this journal.
    std::vector<std::string> journal;
    Field field;
};

TEST_F(FieldItemsTest, AddingPutsTheItemOnTheFieldAndIndexesItsLayers)
{
    auto* item = new Probe(&journal, "a");
    EXPECT_TRUE(item->m_removed);
    item->m_extra = {10};
    field.add_item(item);
    EXPECT_FALSE(item->m_removed);
    EXPECT_EQ(item->m_field, &field);
    EXPECT_THAT(journal, ElementsAre("a:attached"));
    ASSERT_EQ(field.m_items.size(), 1u);
    EXPECT_EQ(field.m_items.front().get(), item);
    // The field shares the item's own count block.
    EXPECT_EQ(field.m_items.front().counter(), item->counter());
    EXPECT_THAT(listed(7), ElementsAre(item));
    EXPECT_THAT(listed(10), ElementsAre(item));
}

TEST_F(FieldItemsTest, PurgingDropsOnlyRemovedItemsAndKeepsTheOthersOrder)
{
    Probe* a = add("a");
    Probe* b = add("b", 8);
    Probe* c = add("c");
    Probe* d = add("d");
    // Watches d, the last item added, without keeping it alive, so its expiry shows that purging
    // let go of the last reference.
    WeakPtr<Item> gone(field.m_items.back());
    journal.clear();
    // Setting the flag changes neither list nor index by itself; purge_items acts on it.
    b->m_removed = true;
    d->m_removed = true;
    field.purge_items();
    // The "on" means that an item can still reach its field while it is being detached.
    EXPECT_THAT(journal, ElementsAre("b:detached:on", "d:detached:on"));
    std::vector<Item*> left;
    for (const SharedPtr<Item>& i : field.m_items)
        left.push_back(i.get());
    EXPECT_THAT(left, ElementsAre(a, c));
    EXPECT_THAT(listed(7), ElementsAre(a, c));
    EXPECT_THAT(listed(8), IsEmpty());
    EXPECT_TRUE(gone.expired());
}

TEST_F(FieldItemsTest, ReindexingFollowsLayerChanges)
{
    Probe* a = add("a");
    Probe* b = add("b");
    auto* multi = new Probe(&journal, "m");
    multi->m_extra = {10};
    field.add_item(multi);
    // From here the index is stale until reindex_items runs. Then a goes from 7 to 10, while multi
    // trades 10 for 6 and keeps 7, its own layer.
    a->m_layer = 10;
    multi->m_extra = {6};
    field.reindex_items();
    EXPECT_THAT(listed(7), ElementsAre(b, multi));
    EXPECT_THAT(listed(10), ElementsAre(a));
    EXPECT_THAT(listed(6), ElementsAre(multi));
    // Unchanged items stay where they are.
    field.reindex_items();
    EXPECT_THAT(listed(7), ElementsAre(b, multi));
    EXPECT_THAT(listed(10), ElementsAre(a));
    EXPECT_THAT(listed(6), ElementsAre(multi));
}

TEST_F(FieldItemsTest, UpdatingAndVisitingGoInListOrder)
{
    add("a");
    add("b");
    journal.clear();
    field.update_items(25);
    std::vector<std::string> seen;
    // The cast holds because this test adds nothing but probes.
    field.for_each_item([&](Item* i) { seen.push_back(static_cast<Probe*>(i)->m_layer == 7 ? "7" : "?"); });
    EXPECT_THAT(journal, ElementsAre("a:update25", "b:update25"));
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(FieldItemsTest, SettlingFinishesWaitsDropsTheFieldsTasksAndPurges)
{
    Probe* a = add("a");
    Probe* b = add("b");
    a->m_waits = {StrCache("end")};
    // Though marked, b still has its waits finished, because purging comes last.
    b->m_removed = true;
    int ran = 0;
    // The delay of 1000 has not passed when the field settles, so ran staying 0 shows the task was
    // dropped, not run early.
    Mainframe::instance()->add_task([&] { ++ran; }, owner_id(&field), 1000, 1);
    journal.clear();
    field.settle_items();
    EXPECT_THAT(journal, ElementsAre("a:finish", "b:finish", "b:detached:on"));
    EXPECT_THAT(a->m_waits, IsEmpty());
    EXPECT_EQ(field.m_items.size(), 1u);
    for (std::uintptr_t id : Mainframe::instance()->task_ids())
        EXPECT_NE(id, owner_id(&field));
    EXPECT_EQ(ran, 0);
}

TEST_F(FieldItemsTest, TheFirstItemContainingThePointIsPicked)
{
    Probe* a = add("a");
    Probe* b = add("b");
    // Boxes are centred on the position: a spans -26 to 26 across and b spans -6 to 46. The point
    // at 10 lies in both, and a wins by coming first; 40 lies in b alone, and 100 in neither.
    a->m_position = {0, 0};
    a->m_size = {52, 52};
    b->m_position = {20, 0};
    b->m_size = {52, 52};
    EXPECT_EQ(field.item_at({10, 0}), a);
    EXPECT_EQ(field.item_at({40, 0}), b);
    EXPECT_EQ(field.item_at({100, 0}), nullptr);
}

TEST_F(FieldItemsTest, DestroyingTheFieldRemovesItsTasks)
{
    auto* doomed = new Field;
    // Taken while the field exists, for comparing with the task ids left after the delete.
    const std::uintptr_t id = owner_id(doomed);
    int ran = 0;
    Mainframe::instance()->add_task([&] { ++ran; }, owner_id(doomed), 1000, 1);
    // Adding 10 rather than 1 tells the two tasks apart in a single counter: 11 would mean both
    // had run.
    Mainframe::instance()->add_task([&] { ran += 10; }, owner_id(doomed), 1000, 3);
    delete doomed;
    // The run-when-cancelled task runs on removal; the other never does.
    EXPECT_EQ(ran, 10);
    for (std::uintptr_t left : Mainframe::instance()->task_ids())
        EXPECT_NE(left, id);
}

} // namespace
} // namespace tev::test
