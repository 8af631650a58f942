#pragma once

// Small controllers that act on their sprite on every update:
// - BeamController stretches the sprite between two other sprites found by name: placed at the
//   first, turned toward the second, as long as the distance between them.
// - StatusController shows the sprite while the timer's coefficient lies inside a window and hides
//   it outside; it kills the sprite once a non-repeating timer ran past its period.
// - AlphaKey3Controller fades the sprite's alpha along three keys: at the start, the middle and the
//   end of the timer's period.

#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "engine/base/typedesc.h"
#include "engine/sprites/controller.h"

namespace tev {

class Sprite;

class BeamController : public SpriteController {
public:
    BeamController() = default;
    // The names; the sprites are found again at start.
    BeamController(const BeamController& other);
    ~BeamController() override = default;

    // Version 0: the SpriteController record, from_name, to_name. The skin gives no names.
    void write(BStream& s) const override;
    void read(BStream& s) override;

    // Starts, then finds both sprites from the own sprite (find_relative).
    void start() override;
    // The base update, then one beam step.
    void update(const int& time) override;

    const StrCache& from_name() const { return m_from_name; }
    const StrCache& to_name() const { return m_to_name; }
    void set_names(const StrCache& from, const StrCache& to)
    {
        m_from_name = from;
        m_to_name = to;
    }
    Sprite* from_sprite() const { return m_from_sprite.get(); }
    Sprite* to_sprite() const { return m_to_sprite.get(); }

private:
    StrCache m_from_name;
    StrCache m_to_name;
    WeakPtr<Sprite> m_from_sprite;
    WeakPtr<Sprite> m_to_sprite;
};

class StatusController : public SpriteController {
public:
    StatusController() = default;
    StatusController(const StatusController& other) = default;
    ~StatusController() override = default;

    // The SpriteController keys, then "start_time_coeff" and "end_time_coeff". The record is the
    // SpriteController one: the window is not stored.
    void load(const SkinPath& path) override;
    // The base update, then one status step.
    void update(const int& time) override;

    float start_time_coeff() const { return m_start_time_coeff; }
    float end_time_coeff() const { return m_end_time_coeff; }
    void set_window(float start, float end)
    {
        m_start_time_coeff = start;
        m_end_time_coeff = end;
    }

private:
    float m_start_time_coeff = 0.0f;
    float m_end_time_coeff = 1.0f;
};

class AlphaKey3Controller : public SpriteController {
public:
    AlphaKey3Controller() = default;
    AlphaKey3Controller(const AlphaKey3Controller& other) = default;
    ~AlphaKey3Controller() override = default;

    // The SpriteController keys, then "value0", "value1" and "value2". The record is the
    // SpriteController one: the values are not stored.
    void load(const SkinPath& path) override;
    // The base update, then the alpha for the coefficient.
    void update(const int& time) override;

    // value0 + (value1 - value0) 2c below 0.5, else value1 + (value2 - value1) (2c - 1).
    float alpha_at(float c) const;

    float value0() const { return m_value0; }
    float value1() const { return m_value1; }
    float value2() const { return m_value2; }
    void set_values(float v0, float v1, float v2)
    {
        m_value0 = v0;
        m_value1 = v1;
        m_value2 = v2;
    }

private:
    float m_value0 = 0.0f;
    float m_value1 = 0.0f;
    float m_value2 = 0.0f;
};

} // namespace tev

TEV_TYPE_NAME(tev::BeamController, "class tev::BeamController");
TEV_TYPE_NAME(tev::StatusController, "class tev::StatusController");
TEV_TYPE_NAME(tev::AlphaKey3Controller, "class tev::AlphaKey3Controller");
