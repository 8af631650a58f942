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
    for (auto it = m_items.begin(); it != m_items.end();) {
        Item* item = it->get();
        if (!item->m_removed) {
            ++it;
            continue;
        }
        item->on_detached();
        for (auto& [layer, list] : m_by_layer)
            list.erase(std::remove(list.begin(), list.end(), item), list.end());
        item->m_field = nullptr;
        it = m_items.erase(it);
    }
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
