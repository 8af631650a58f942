// The field's item list and its index by draw layer.
#include <algorithm>

#include "engine/app/mainframe.h"
#include "game/field/field.h"

namespace tev {

void Field::add_item(Item* item)
{
    m_items.push_back(SharedPtr<Item>(item));
    item->m_field = this;
    item->m_removed = false;
    item->on_attached();
    index_item(item);
}

void Field::index_item(Item* item)
{
    std::set<int> layers;
    item->layers(layers);
    for (int layer : layers)
        m_by_layer[layer].push_back(item);
}

void Field::reindex_items()
{
    std::vector<Item*> moved;
    std::set<int> layers;
    for (auto& [layer, list] : m_by_layer) {
        for (auto it = list.begin(); it != list.end();) {
            Item* item = *it;
            bool stays;
            if (item->in_several_layers()) {
                item->layers(layers);
                stays = layers.count(layer) != 0;
            } else {
                stays = item->layer() == layer;
            }
            if (stays) {
                ++it;
            } else {
                it = list.erase(it);
                moved.push_back(item);
            }
        }
    }
    // Indexed after the walk, so that no list grows while it is walked. An item in several layers
    // keeps the entries it still has.
    for (Item* item : moved) {
        item->layers(layers);
        for (int layer : layers) {
            std::vector<Item*>& list = m_by_layer[layer];
            if (std::find(list.begin(), list.end(), item) == list.end())
                list.push_back(item);
        }
    }
}

void Field::purge_items()
{
    // The layer index is swept once for all the removed items (a strike removes dozens); they are
    // held until then, so that no entry points at a freed item. Nothing reads the index while items
    // are detached. No item marked since the last walk: the list holds none.
    const u64 marks = RemovedFlag::marks();
    if (marks == m_purged_marks)
        return;
    m_purged_marks = marks;
    std::vector<SharedPtr<Item>> gone;
    for (auto it = m_items.begin(); it != m_items.end();) {
        Item* item = it->get();
        if (!item->m_removed) {
            ++it;
            continue;
        }
        item->on_detached();
        item->m_field = nullptr;
        gone.push_back(std::move(*it));
        it = m_items.erase(it);
    }
    if (gone.empty())
        return;
    std::vector<const Item*> sorted;
    sorted.reserve(gone.size());
    for (const SharedPtr<Item>& item : gone)
        sorted.push_back(item.get());
    std::sort(sorted.begin(), sorted.end());
    const auto is_gone = [&sorted](const Item* item) {
        return std::binary_search(sorted.begin(), sorted.end(), item);
    };
    for (auto& [layer, list] : m_by_layer)
        list.erase(std::remove_if(list.begin(), list.end(), is_gone), list.end());
}

void Field::update_items(int dt)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        (*it)->update(dt);
}

void Field::for_each_item(const std::function<void(Item*)>& f)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        f(it->get());
}

void Field::settle_items()
{
    Mainframe* mainframe = Mainframe::instance();
    if (mainframe)
        mainframe->remove_task(owner_id(this));
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        (*it)->finish_waits();
    if (mainframe)
        mainframe->remove_task(owner_id(this));
    purge_items();
}

Item* Field::item_at(const Vector2<float>& point) const
{
    for (const SharedPtr<Item>& item : m_items)
        if (item->contains(point))
            return item.get();
    return nullptr;
}

} // namespace tev
