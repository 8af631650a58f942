#pragma once

// The head of a trail level's road train. It reserves the emptied road cells ahead of it (a cell's
// clean count above 0 takes no token), drives through them with the cars behind, and stops when
// nothing is reserved ahead; a run of 10 cells or more ends in a power strike around it. While a
// swap is under way (m_swap_count above 0) it reserves nothing. Attached, it becomes the field's
// head, counts the road ahead and turns the gravity along the road.
//
// The trail sprite (skin "trail_effect") follows the head on effect layer 0; the head owns it.
// The sprites' named state fields "state" ("moving", "idle"), "light" and "power" are set when the
// sprites' logic has them; without them nothing shows.
//
// The record (version 0): the car record, the route's end and direction, the swap count, the route
// (uint32 count, then the cells), the road length, the distance and the power. A short record
// fails with "unexpected end of buffer.", a later version with "unsupported version.". The speeds
// and the trail come back from the skin.

#include <deque>
#include <set>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/typedesc.h"
#include "engine/sprites/sprite.h"
#include "game/field/car.h"

namespace tev {

class Head : public Car {
public:
    Head() = default;
    Head(const Head&) = default;

    void write(BStream& s) const override;
    void read(BStream& s) override;
    bool in_several_layers() const override { return true; }
    // The token's layers and 10, where the light shows above the tokens.
    void layers(std::set<int>& out) const override;
    void on_attached() override;
    void on_detached() override;
    void draw(Artist& artist, int layer) override;
    void update(int dt) override;
    // "trail_effect", after the car's keys.
    void load(const SkinPath& path) override;

    bool is_fixed() const override { return false; }
    // The car's, then the cell's gloom cleared.
    void enter_cell() override;
    // One more cell driven; on to the next reserved cell at full speed, or a stop.
    void snap_to_cell() override;

    virtual void start_moving();
    virtual void stop();

    // 0 below 10 cells since the last stop, 1 from 10, 2 from 15, 3 from 20.
    int power_level() const;
    // Reserves the next road cell when it is empty (or holds a box) and no swap is under way.
    void extend_route();
    // Drives into the first reserved cell; nothing once the level is over.
    void step_next(bool accelerate);

    Vector2<int> m_route_end{0, 0};
    int m_route_direction = 0;
    int m_swap_count = 0;
    std::deque<Vector2<int>> m_route;
    int m_road_length = 0;
    int m_distance = 0;
    int m_power = 0;
    SharedPtr<Sprite> m_trail;

private:
    // The "state" field of the head's and every following car's sprite.
    void set_train_state(const char* state);
    void set_trail_power(int value);
    void strike(int level);
};

} // namespace tev

TEV_TYPE_NAME(tev::Head, "class tev::Head");
