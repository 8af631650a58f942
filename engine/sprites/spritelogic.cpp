/*
 * Packs named fields into a 32-bit state word, and fires events that change one of them.
 * EventEntry converts between numbers, bits and value names; fire_from finds the entry by name,
 * climbs to the object that carries the logic, sets the state there and then emits the signal.
 */
#include "engine/sprites/spritelogic.h"

#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/base/textutil.h"
#include "engine/sprites/spritebase.h"

namespace tev {

namespace {

// Shifting a 32-bit value by a negative amount or by 32 and more is undefined in C++, so the bit
// helpers ask this first.
bool shift_in_word(i32 shift) { return shift >= 0 && shift < 32; }

// Flag, name, width, shift: the fewest bytes an entry takes.
constexpr u32 k_min_entry_size = 1 + 4 + 4 + 4;

} // namespace

// ---------------------------------------------------------------------------------------------
// Entries

u32 SpriteLogic::EventEntry::mask() const
{
    if (width <= 0 || !shift_in_word(shift))
        return 0;
    // Computed in 64 bits so that high bits can fall off in the cast: width 3 at shift 4 gives
    // 0x70, width 8 at shift 28 gives 0xF0000000.
    const u64 bits = width >= 32 ? 0xFFFFFFFFull : ((u64(1) << width) - 1);
    return static_cast<u32>(bits << shift);
}

i32 SpriteLogic::EventEntry::decode(u32 word) const
{
    // The field is read unsigned: word 0x50 with width 3 at shift 4 gives 5. Only a full 32-bit
    // field can come out negative.
    return shift_in_word(shift) ? static_cast<i32>((word & mask()) >> shift) : 0;
}

u32 SpriteLogic::EventEntry::encode(i32 value) const
{
    // A value too wide for its field spills into the bits above: 9 at shift 4 gives 0x90, of which
    // a mask of 0x70 keeps 0x10, the value 1.
    return shift_in_word(shift) ? static_cast<u32>(value) << shift : 0;
}

i32 SpriteLogic::EventEntry::value_index(const StrCache& value_name) const
{
    for (std::size_t i = 0; i < value_names.size(); ++i) {
        if (value_names[i] == value_name)
            return static_cast<i32>(i);
    }
    return parse_int(value_name.str());
}

StrCache SpriteLogic::EventEntry::value_name(i32 value) const
{
    // A negative value becomes a huge index and so falls through to the decimal text.
    const u32 index = static_cast<u32>(value);
    if (index < value_names.size() && !value_names[index].empty())
        return value_names[index];
    return StrCache::intern(int_to_string(value));
}

// ---------------------------------------------------------------------------------------------
// Records

void SpriteLogic::write(BStream& s) const
{
    AutoStream& out = s;
    write_version(s, 0);
    write_count(s, m_events.size());
    for (const EventEntry& e : m_events) {
        out << u8(1) << e.name << e.width << e.shift;
        out << e.value_names;
    }
}

void SpriteLogic::read(BStream& s)
{
    AutoStream& in = s;
    read_version(s, 0);
    const u32 count = read_count(s, k_min_entry_size);
    m_events.resize(count);
    for (EventEntry& e : m_events) {
        u8 flag;
        in >> flag >> e.name >> e.width >> e.shift;
        if (flag >= 1)
            in >> e.value_names;
    }
}

// ---------------------------------------------------------------------------------------------
// Events

int SpriteLogic::find_event(const StrCache& name) const
{
    for (std::size_t i = 0; i < m_events.size(); ++i) {
        if (m_events[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

const SpriteLogic::EventEntry* SpriteLogic::event(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_events.size())
        return nullptr;
    return &m_events[static_cast<std::size_t>(index)];
}

void SpriteLogic::fire_from(SpriteBase* start, const Event& event)
{
    if (start && find_event(event.name) != -1) {
        // The owner is where this logic starts to apply on the way up: the object whose logic it
        // is while its parent's is another one.
        SpriteBase* owner = start;
        // If a sprite, its parent and its grandparent share this logic and the next object up has
        // another, the walk ends at the grandparent, so the shared subtree keeps one state.
        while (SpriteBase* p = owner->parent()) {
            if (owner->logic() == this && p->logic() != this)
                break;
            owner = p;
        }
        owner->set_state(event.name, event.value);
    }
    // Emitted after set_state, and also when the name is unknown or there is no start object.
    event_socket.emit(event);
}

} // namespace tev
