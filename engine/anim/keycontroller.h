#pragma once

// Controllers described by keys placed on the timer's run (times are timer coefficients, 0 to 1).
// KeyController gives every keyed controller one set of operations to list, add, move and remove
// keys, so that editors treat them alike; SCProperty adds the id of the owner property that the
// keyed value drives. Both are abstract.
//
// KeyPass is the rule by which the effect and event controllers decide which keys the coefficient
// passed since their previous apply, forwards, backwards under a ping-pong timer, across a loop's
// wrap, or at a turn.

#include <cmath>
#include <map>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/typedesc.h"
#include "engine/base/valuearray.h"
#include "engine/sprites/controller.h"
#include "engine/sprites/spritetimer.h"

namespace tev {

class KeyController : public SpriteController {
public:
    // The unit in which key values travel through the key operations. number is -1 when the key
    // has none; only the spline-keyed controller reads it (as the key's curvature).
    struct KeyRecord {
        ValueArray value;
        float number = -1.0f;
    };
    using KeyMap = std::map<float, KeyRecord>;

    KeyController() = default;
    KeyController(const KeyController& other) = default;
    ~KeyController() override = default;

    // Version 1, then the SpriteController record; only version 1 is read.
    void write(BStream& s) const override;
    void read(BStream& s) override;

    // Puts a key with the record's value at that time, replacing one there.
    virtual void set_key(float time, const KeyRecord& key) = 0;
    // Removes the key at exactly that time.
    virtual void remove_key(float time) = 0;
    virtual void clear_keys() = 0;
    // Nothing when the times are equal or there is no key at from (each controller says).
    virtual void move_key(float from, float to) = 0;
    // Inserts every key time; the set is not cleared first.
    virtual void key_times(std::set<float>& out) const = 0;
    // One record per key under its time.
    virtual void get_keys(KeyMap& out) const = 0;
    virtual bool has_keys() const = 0;
    // The value at that time.
    virtual void key_value(float time, ValueArray& out) const = 0;
    // The time of the nearest key; -1 without keys.
    virtual float nearest_key(float time) const = 0;

protected:
    // Inserts the times of a map keyed by time.
    template <class Map>
    static void insert_key_times(const Map& keys, std::set<float>& out)
    {
        for (const auto& entry : keys)
            out.insert(entry.first);
    }

    // The text form of a map keyed by time: "{", then "time, value" entries without separators,
    // "}". Reading adds to the map, passes over the opening token whatever it is, fails on a NaN
    // time (it would break the map's order) and keeps the entries read before a failure;
    // read_value(s) reads one value and returns it, write_value(s, value) writes one.
    template <class TextStream, class Map, class ReadValue>
    static void read_key_text(TextStream& s, Map& keys, ReadValue read_value)
    {
        s.skip_token();
        while (!s.is("}")) {
            float time;
            s >> time;
            s.expect(",");
            auto value = read_value(s);
            if (std::isnan(time))
                s.error("invalid key time.");
            keys.insert_or_assign(time, std::move(value));
        }
        s.skip_token();
    }
    template <class TextStream, class Map, class WriteValue>
    static void write_key_text(TextStream& s, const Map& keys, WriteValue write_value)
    {
        s << "{";
        bool first = true;
        for (const auto& [time, value] : keys) {
            if (!first)
                s << " ";
            first = false;
            s << time << ", ";
            write_value(s, value);
        }
        s << "}";
    }
};

class SCProperty : public KeyController {
public:
    SCProperty() = default;
    SCProperty(const SCProperty& other) = default;
    ~SCProperty() override = default;

    // Version 10: the KeyController record, then the property id. Versions 0 to 9 have one byte
    // that is skipped and then the SpriteController record before the id.
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // The SpriteController keys, then "property" (an integer; mandatory).
    void load(const SkinPath& path) override;

    i32 property_id() const { return m_property; }
    void set_property_id(i32 id) { m_property = id; }

protected:
    // The owner's property this controller drives (0: none that a sprite answers).
    i32 m_property = 0;
};

// Which keys a coefficient passed since the previous apply. Not stored, copied or loaded: a
// controller resets it at its start.
class KeyPass {
public:
    enum class Mode { normal, wrap, turn };

    // Just below 0, so that a key at 0 passes at the first apply.
    static constexpr float initial_coeff = -1.1754944e-38f;

    void reset()
    {
        m_last = initial_coeff;
        m_reversed = false;
    }
    // Takes c as the previous coefficient (a timer that starts at a random point).
    void seed(float c) { m_last = c; }
    // Before the first pass of a timer that starts at a random point, seeds its coefficient, so
    // that the keys before the random start do not all fire at once.
    void seed_random_start(const SpriteTimer& timer)
    {
        if (m_last == initial_coeff && timer.random_start())
            seed(timer.coefficient());
    }

    // A step of more than half the range is a wrap in either direction; a smaller step against
    // the current direction is a turn.
    Mode mode(float c) const;
    bool passes(Mode mode, float c, float key) const;
    // The coefficient becomes the previous one; a turn flips the direction.
    void finish(Mode mode, float c);

    // The keys passed on the way to c, in ascending order, then finish. Keys is a set of times or
    // a map keyed by time.
    template <class Keys>
    std::vector<float> pass(float c, const Keys& keys)
    {
        const Mode m = mode(c);
        std::vector<float> out;
        for (const auto& entry : keys) {
            float key;
            if constexpr (std::is_arithmetic_v<std::decay_t<decltype(entry)>>)
                key = entry;
            else
                key = entry.first;
            if (passes(m, c, key))
                out.push_back(key);
        }
        finish(m, c);
        return out;
    }

    float last_coeff() const { return m_last; }
    bool reversed() const { return m_reversed; }

private:
    float m_last = initial_coeff;
    bool m_reversed = false;
};

// The animation block of register_all: the keyed, motion and effect controllers, the deformers,
// the emitter sprite and the particle effects.
void register_animation_types();

} // namespace tev

TEV_TYPE_NAME(tev::KeyController, "class tev::KeyController");
TEV_TYPE_NAME(tev::SCProperty, "class tev::SCProperty");
