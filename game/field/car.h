#pragma once

// The cars of a trail level's road train. A Car is a token that only the train moves: it drives
// one cell at a time toward the cell its leader left, and the train's last car keeps the cell it
// leaves taken (m_held_cell) until it has arrived, so nothing falls in behind it. The Head (head.h)
// leads the train.
//
// Each car holds its follower weakly; the field's item list owns every car. A read keeps a strong
// hold on the follower it brought in until the board that listed both drops it
// (release_read_hold), so that a follower read inside its leader's record lives until the list
// takes it over.
//
// The record (version 0): the token record, the direction, the follower (a shared reference, -1 for
// none, with its count block), the held cell. A short record fails with "unexpected end of
// buffer.", a later version with "unsupported version.", a train whose followers lead back to a
// car with "a car follows itself.". The speeds come back from the skin.

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/typedesc.h"
#include "game/field/token.h"

namespace tev {

class Car : public Token {
public:
    Car() = default;
    Car(const Car&) = default;

    void write(BStream& s) const override;
    void read(BStream& s) override;
    float angle() const override;
    // "drive_speed", "drive_acceleration", after the token's keys.
    void load(const SkinPath& path) override;

    bool can_fall() const override { return false; }
    bool is_fixed() const override { return true; }
    bool can_swap() const override { return false; }
    // The last car of the train keeps the cell it leaves.
    void leave_cell() override;
    // The held cell takes the car too.
    void enter_cell() override;
    // Arrived: the held cell lets go.
    void snap_to_cell() override;

    void set_follower(Car* follower);
    // One cell on, at the drive speed times the factor; from rest only when accelerating, else at
    // full speed at once. The followers each take the cell their leader left.
    void drive_to(const Vector2<int>& cell, bool accelerate, float factor);
    void release_read_hold() { m_read_hold = nullptr; }

    float m_drive_speed = 0.0f;
    float m_drive_acceleration = 0.0f;
    int m_direction = 0;
    WeakPtr<Car> m_follower;
    Vector2<int> m_held_cell{-1, -1};

private:
    void release_held_cell();

    SharedPtr<Car> m_read_hold;
};

} // namespace tev

TEV_TYPE_NAME(tev::Car, "class tev::Car");
