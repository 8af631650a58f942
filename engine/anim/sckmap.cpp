/*
 * Steps one property of the parent through stored values, jumping from key to key as the timer's
 * coefficient moves. Binary records, skin text and the key-editing calls all fill the same
 * time-ordered map; apply picks the reached key, fits checks its value against the type and count
 * the owner reports, and the raw elements then go to the owner's setter. The iterator m_current
 * ties these together: apply compares against it to avoid repeated writes, and code that erases or
 * clears keys has to move or reset it, because erasing an element invalidates iterators to it.
 */
#include "engine/anim/sckmap.h"

#include <cctype>
#include <cmath>
#include <string>

#include "engine/anim/keytimes.h"
#include "engine/anim/spline.h"
#include "engine/base/exception.h"
#include "engine/base/rtti.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "engine/res/reshandle.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/spritetimer.h"

namespace tev {

namespace {

// Names the tokenizer reads back as one token without quotes.
bool plain_name(const std::string& name)
{
    if (name.empty())
        return false;
    // Read as unsigned char because std::isalnum is undefined for negative values, which a plain
    // char may give for non-ASCII bytes.
    for (unsigned char c : name) {
        if (!std::isalnum(c) && c != '-' && c != '.' && c != '_')
            return false;
    }
    return true;
}

} // namespace

// m_current is left to its member initializer, which takes end() of this object's own map; the
// source's iterator would point into the source's map. This relies on m_map being declared before
// m_current.
SCKMap::SCKMap(const SCKMap& other) : SCProperty(other), m_map(other.m_map) {}

// ---------------------------------------------------------------------------------------------
// Records

void SCKMap::write(BStream& s) const
{
    AutoStream& out = s;
    write_version(s, 0);
    SCProperty::write(s);
    write_count(s, m_map.size());
    for (const auto& [time, value] : m_map)
        out << time << value;
}

void SCKMap::read(BStream& s)
{
    AutoStream& in = s;
    read_version(s, 0);
    SCProperty::read(s);
    m_map.clear();
    m_current = m_map.end();
    // At least the time and an interned name's id.
    const u32 count = read_count(s, 8);
    for (u32 i = 0; i < count; ++i) {
        float time;
        in >> time;
        check_key_time(s, time);
        ValueArray& value = m_map[time];
        in >> value;
    }
}

void SCKMap::load(const SkinPath& path)
{
    SCProperty::load(path);
    SkinPath p(path);
    static const StrCache k_map("map");
    std::string text;
    read_skin_child(p, k_map, text);
    StringStream stream(text);
    read_map(stream.stream());
}

void SCKMap::read_map(TStream& s)
{
    m_map.clear();
    m_current = m_map.end();
    read_key_text(s, m_map, [](TStream& in) {
        ValueArray value;
        value.read_text(in);
        return value;
    });
}

void SCKMap::write_map(TStream& s) const
{
    write_key_text(s, m_map, [](TStream& out, const ValueArray& value) {
        const rtti::TypeDesc* type = value.type();
        if (!type) {
            out << std::string();
            return;
        }
        const std::string name = type->name().str();
        // A name such as "class tev::SCKMap" holds a space and colons, so it takes the std::string
        // path instead of the bare one.
        if (plain_name(name))
            out << name.c_str();
        else
            out << name;
        out << " {";
        for (u32 i = 0; i < value.size(); ++i) {
            out << " ";
            type->store_text(out, value.at(i));
        }
        out << " }";
    });
}

// ---------------------------------------------------------------------------------------------
// Running

void SCKMap::start()
{
    // Must come before the base start, whose apply then writes the reached key even if the
    // previous run ended on that same key.
    m_current = m_map.end();
    SpriteController::start();
}

void SCKMap::apply()
{
    SpriteTimer* timer = effective_timer();
    if (!timer || m_map.empty())
        return;
    // This is -1 with no current key, so a coefficient of 0 counts as rising and can reach a key
    // at 0.
    const float kt = current_time();
    const float c = timer->coefficient();
    Map::iterator candidate = m_map.end();
    // With keys at 0, 0.5 and 1 and the current key at 0, a coefficient of 0.7 finds 1 as the
    // upper bound and steps back to 0.5. From a current key at 1, the falling branch also gets 0.5
    // for 0.7.
    if (c > kt) {
        const auto it = m_map.upper_bound(c);
        if (it != m_map.begin())
            candidate = std::prev(it);
    } else if (c < kt) {
        const auto it = m_map.lower_bound(c);
        if (it != m_map.begin())
            candidate = std::prev(it);
    }
    if (candidate == m_map.end() || candidate == m_current)
        return;
    // Recorded before the check, so a value that does not fit is refused and logged once when its
    // key is reached, not on every update.
    m_current = candidate;
    if (m_parent && fits(*m_parent, candidate->second))
        m_parent->property(PropertyOwner::PO_SET, m_property, candidate->second.data());
}

bool SCKMap::fits(SpriteBase& owner, const ValueArray& value) const
{
    const rtti::TypeDesc* type = value.type();
    if (!type)
        return false;
    StrCache wanted;
    owner.property(PropertyOwner::PO_TYPE, m_property, &wanted);
    int count = -1;
    owner.property(PropertyOwner::PO_COUNT, m_property, &count);
    if (count < 0)
        return false; // the owner has no such property and said so
    // The setter gets only a pointer, so a shorter array would be read past its end; surplus
    // elements are harmless.
    if (wanted.empty() || rtti::Registry::instance().find_type(wanted) != type ||
        value.size() < static_cast<u32>(count)) {
        log_error("Key value does not fit the property " + std::to_string(m_property) + ".", __FILE__, __LINE__);
        return false;
    }
    return true;
}

void SCKMap::enum_resources(const ResourceVisitor& visitor)
{
    SpriteBase::enum_resources(visitor);
    static const StrCache k_handle = rtti::TypeName<ResHandleBase>::get();
    for (auto& [time, value] : m_map) {
        const rtti::TypeDesc* type = value.type();
        // An untyped value holds nothing to load.
        if (!type || !type->is_a(k_handle))
            continue;
        for (u32 i = 0; i < value.size(); ++i) {
            // The cast yields the address of the ResHandleBase part, which need not be the address
            // of the element itself.
            if (void* part = type->cast(value.at(i), k_handle))
                visitor(*static_cast<ResHandleBase*>(part));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Keys

void SCKMap::set_key(float time, const KeyRecord& key)
{
    if (std::isnan(time))
        return;
    // Replacing the current key's value leaves m_current on it, so apply does not write the new
    // value until another key is reached or the controller restarts.
    m_map[time] = key.value;
}

void SCKMap::leave_key(Map::iterator it)
{
    // Call this before erasing. With keys 0, 0.5 and 1, removing a current 0.5 makes 1 current; a
    // coefficient of 0.6 then lies below it, so the next apply falls back to key 0 and writes it.
    if (it == m_current)
        m_current = std::next(it);
}

void SCKMap::remove_key(float time)
{
    const auto it = m_map.find(time);
    if (it == m_map.end())
        return;
    leave_key(it);
    m_map.erase(it);
}

void SCKMap::clear_keys()
{
    m_map.clear();
    m_current = m_map.end();
}

void SCKMap::move_key(float from, float to)
{
    if (from == to || std::isnan(to))
        return;
    const auto it = m_map.find(from);
    if (it == m_map.end())
        return;
    leave_key(it);
    // Taken out before the erase destroys it, then put at the new time, where it replaces a key
    // already there.
    ValueArray value = std::move(it->second);
    m_map.erase(it);
    auto target = m_map.find(to);
    // The key overwritten at to may be the current one; its position stays valid.
    if (target != m_map.end())
        target->second = std::move(value);
    else
        m_map.emplace(to, std::move(value));
}

void SCKMap::key_times(std::set<float>& out) const { insert_key_times(m_map, out); }

void SCKMap::get_keys(KeyMap& out) const
{
    out.clear();
    for (const auto& [time, value] : m_map) {
        KeyRecord& record = out[time];
        record.value = value;
        record.number = -1.0f;
    }
}

void SCKMap::key_value(float time, ValueArray& out) const
{
    // A negative answer is taken as no key; otherwise the time is that of a stored key, so the
    // exact float lookup can find it.
    const float t = nearest_key(time);
    if (t < 0.0f)
        return;
    const auto it = m_map.find(t);
    if (it != m_map.end())
        out = it->second;
}

float SCKMap::nearest_key(float time) const { return nearest_key_time(m_map, time); }

} // namespace tev
