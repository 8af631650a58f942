// The road train of trail levels on the field: the field's head, the walk along the road, the
// train placed at the level start and the view set ahead of it.
#include <string>
#include <vector>

#include "engine/base/exception.h"
#include "engine/base/rtti.h"
#include "engine/skin/createfromskin.h"
#include "game/field/car.h"
#include "game/field/field.h"
#include "game/field/head.h"

namespace tev {

namespace {

std::string cell_text(const Vector2<int>& c) { return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")"; }

// A train member made from its skin node; the node must name a car class.
SharedPtr<Car> make_car(const char* node)
{
    Item* item = rtti::create_from_skin<Item>(SkinPath(node));
    SharedPtr<Item> held(item);
    SharedPtr<Car> car = dynamic_pointer_cast<Car>(held);
    if (!car)
        TEV_THROW(Exception, std::string("The skin node \"") + node + "\" is not a car.");
    return car;
}

} // namespace

void Field::set_head(Head* head) { m_head = WeakPtr<Head>(head); }

int Field::road_steps(const Vector2<int>& from, int direction_index, Vector2<int>* end) const
{
    Vector2<int> at = from;
    int previous = direction_index;
    const std::size_t limit = m_cells.size();
    for (std::size_t steps = 0;; ++steps) {
        const int d = next_road_direction(at, previous);
        if (d == -1) {
            if (end)
                *end = at;
            return static_cast<int>(steps);
        }
        if (steps >= limit)
            return -1;
        at += direction(d);
        previous = d;
    }
}

void Field::place_train()
{
    if (road_steps(m_start, -1, &m_road_end) < 0)
        TEV_THROW(Exception, "Level " + std::to_string(m_level) + ": the road from " + cell_text(m_start) +
                                 " does not end.");
    // Made head first, placed last first: the car on the start cell, the head ahead of it.
    const std::vector<SharedPtr<Car>> train{make_car("items.head"), make_car("items.car")};
    Vector2<int> at = m_start;
    int previous = -1;
    Car* placed = nullptr;
    for (auto it = train.rbegin(); it != train.rend(); ++it) {
        Car& car = **it;
        if (placed && previous == -1)
            TEV_THROW(Exception, "Level " + std::to_string(m_level) + ": the road from " + cell_text(m_start) +
                                     " is too short for the train.");
        const int d = next_road_direction(at, previous);
        car.set_cell(at);
        // At the road's end the car keeps facing the way it came.
        car.m_direction = d != -1 ? d : (previous != -1 ? previous : 0);
        if (placed)
            car.set_follower(placed);
        add_item(&car);
        placed = &car;
        at += direction(d);
        previous = d;
    }
    view_ahead_of_head();
}

void Field::view_ahead_of_head()
{
    const SharedPtr<Head> head = m_head.lock();
    if (!head)
        return;
    const Vector2<int> ahead = direction(head->m_direction) * 2;
    m_view_point = head->position() + cell_to_pixel(ahead) - screen_centre;
    const float width = float(m_size.x) * cell_size;
    const float height = float(m_size.y) * cell_size;
    const Vector2<float> centre = m_view_point + screen_centre;
    set_background_scroll({width > 0.0f ? centre.x / width : 0.0f, height > 0.0f ? centre.y / height : 0.0f});
    m_road_timers[0] = m_time + 3000;
}

} // namespace tev
