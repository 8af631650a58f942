#pragma once

// The map-keyed property controller: switches one property of its owner (the object it is
// attached to) between stored values at key times. Each key pairs a timer coefficient with a value
// of any registered type; the property holds the value of the last key the coefficient reached,
// without interpolation, and is written only when the reached key changes.
//
// A value is written only when it fits the property: the same element type as the owner reports
// and at least as many elements as the property has components. Anything else is refused with a
// line in the error log, since the owner would read the value's bytes as its own type.

#include <map>

#include "engine/anim/keycontroller.h"
#include "engine/base/typedesc.h"
#include "engine/base/valuearray.h"

namespace tev {

class TStream;

class SCKMap : public SCProperty {
public:
    using Map = std::map<float, ValueArray>;

    SCKMap() = default;
    // The SCProperty part and the keys; no current key.
    SCKMap(const SCKMap& other);
    ~SCKMap() override = default;

    // Version 0: the SCProperty record, key count, then (time, value) pairs, the values in the
    // ValueArray binary form. Reading replaces the keys and forgets the current key.
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // The SCProperty keys, then "map" (the text form below); forgets the current key.
    void load(const SkinPath& path) override;

    // Forgets the current key, then starts and applies once.
    void start() override;
    // Writes the value of the key the coefficient reached, when that key is not the current one.
    void apply() override;
    // The SpriteBase walk, then every resource handle held in the keys.
    void enum_resources(const ResourceVisitor& visitor) override;

    void set_key(float time, const KeyRecord& key) override;
    // The current key moves on to the next one before its key goes.
    void remove_key(float time) override;
    void clear_keys() override;
    void move_key(float from, float to) override;
    void key_times(std::set<float>& out) const override;
    // Clears the map; a copy of each value, number -1.
    void get_keys(KeyMap& out) const override;
    bool has_keys() const override { return !m_map.empty(); }
    // A copy of the nearest key's value; unchanged without keys.
    void key_value(float time, ValueArray& out) const override;
    float nearest_key(float time) const override;

    // Text form: "{", then entries "time, <type name> { elements }" without separators, "}". An
    // empty type name ("") is an untyped value. Reading clears the keys, passes over the opening
    // token whatever it is, and keeps the keys read before a failure.
    void read_map(TStream& s);
    void write_map(TStream& s) const;

    const Map& keys() const { return m_map; }
    // The time of the current key; -1 when there is none.
    float current_time() const { return m_current == m_map.end() ? -1.0f : m_current->first; }

private:
    // True when the value can be handed to the owner's setter for the property.
    bool fits(SpriteBase& owner, const ValueArray& value) const;
    void leave_key(Map::iterator it);

    Map m_map;
    Map::iterator m_current = m_map.end();
};

} // namespace tev

TEV_TYPE_NAME(tev::SCKMap, "class tev::SCKMap");
