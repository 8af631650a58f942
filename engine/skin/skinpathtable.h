#pragma once

// A map from skin paths to values for the lookup caches. Every entry keeps its path's hash, and
// the paths' ids live in one shared block, so a lookup that finds its entry allocates nothing and
// compares ids only when the hashes agree; entering a path copies its ids into the block (growing
// it now and then, never once per path). Clearing keeps the memory for the next filling.
// Values live in a deque: a found value stays where it is while others are entered.

#include <algorithm>
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

#include "engine/base/strcache.h"
#include "engine/skin/skinpath.h"

namespace tev {

// The hash of the path's first n ids.
inline std::size_t hash_skin_path(const SkinPath& path, u32 n) noexcept
{
    std::size_t h = n;
    for (u32 i = 0; i < n; ++i)
        h = (h ^ path[i].value()) * 0x9e3779b97f4a7c15ull;
    return h ^ (h >> 29);
}

inline std::size_t hash_skin_path(const SkinPath& path) noexcept { return hash_skin_path(path, path.size()); }

template <class T>
class SkinPathTable {
public:
    // The path's value, or null.
    T* find(const SkinPath& path) { return find(path, hash_skin_path(path)); }
    T* find(const SkinPath& path, std::size_t hash) { return find(path, path.size(), hash); }
    // The value of the path's first n ids (hashed by hash_skin_path(path, n)), or null.
    T* find(const SkinPath& path, u32 n, std::size_t hash)
    {
        if (m_slots.empty())
            return nullptr;
        for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
            const Slot& s = m_slots[i];
            if (!s.entry)
                return nullptr;
            if (s.hash == hash && same_path(s, path, n))
                return &m_values[s.entry - 1];
        }
    }

    // The path's value, entered when the path has none.
    T& insert(const SkinPath& path, T value) { return insert(path, hash_skin_path(path), std::move(value)); }
    T& insert(const SkinPath& path, std::size_t hash, T value)
    {
        if (T* found = find(path, hash))
            return *found;
        // At most half full, so a probe meets an empty slot soon.
        if ((m_values.size() + 1) * 2 > m_slots.size())
            grow();
        m_values.push_back(std::move(value));
        Slot s{hash, u32(m_ids.size()), path.size(), u32(m_values.size())};
        m_ids.insert(m_ids.end(), path.begin(), path.end());
        place(s);
        return m_values.back();
    }

    void clear()
    {
        if (m_values.empty())
            return;
        std::fill(m_slots.begin(), m_slots.end(), Slot{});
        m_ids.clear();
        m_values.clear();
    }
    std::size_t size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }

private:
    struct Slot {
        std::size_t hash = 0;
        u32 first = 0;
        u32 count = 0;
        // One past the value's index; 0 for an empty slot.
        u32 entry = 0;
    };

    std::size_t mask() const { return m_slots.size() - 1; }

    bool same_path(const Slot& s, const SkinPath& path, u32 n) const
    {
        if (s.count != n)
            return false;
        const StrCache* ids = m_ids.data() + s.first;
        for (u32 i = 0; i < n; ++i)
            if (ids[i] != path[i])
                return false;
        return true;
    }

    void place(const Slot& s)
    {
        std::size_t i = s.hash & mask();
        while (m_slots[i].entry)
            i = (i + 1) & mask();
        m_slots[i] = s;
    }

    void grow()
    {
        std::vector<Slot> old(m_slots.empty() ? 64 : m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot& s : old)
            if (s.entry)
                place(s);
    }

    std::vector<Slot> m_slots;
    std::vector<StrCache> m_ids;
    std::deque<T> m_values;
};

} // namespace tev
