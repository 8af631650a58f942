#include "engine/base/strcache.h"

#include <cstring>
#include <utility>
#include <vector>

#include "engine/base/exception.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "platform/os/memory.h"

namespace tev {

namespace {

// The slots of the table's index, mapped from the system rather than the heap: like the texts,
// the index grows with every name a long process interns, and it is no allocation of a reader's.
// Fresh pages are zero, which is an empty slot.
template <class T>
class MappedArray {
public:
    explicit MappedArray(std::size_t size) : m_size(size)
    {
        m_data = static_cast<T*>(os::reserve_address_space(bytes()));
        if (!m_data || !os::commit_address_space(m_data, bytes())) {
            os::release_address_space(m_data, bytes());
            throw CoreException("unable to map the interned string index.");
        }
    }
    ~MappedArray() { os::release_address_space(m_data, bytes()); }
    MappedArray(const MappedArray&) = delete;
    MappedArray& operator=(const MappedArray&) = delete;

    void swap(MappedArray& other)
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
    }
    std::size_t size() const { return m_size; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }

private:
    std::size_t bytes() const { return m_size * sizeof(T); }

    T* m_data = nullptr;
    std::size_t m_size = 0;
};

// The stored texts live in one reserved block, committed as it grows, so text pointers are in
// interning order and every run with the same history iterates name-keyed containers alike.
class StringTable {
public:
    static constexpr std::size_t k_reserve = std::size_t(1) << 32;
    static constexpr std::size_t k_first_slots = 1024;

    StringTable()
    {
        m_base = static_cast<char*>(os::reserve_address_space(k_reserve));
        if (!m_base)
            throw CoreException("unable to reserve the interned string table.");
    }

    const char* intern(std::string_view text)
    {
        const std::uint64_t hash = hash_of(text);
        std::size_t i = hash & m_mask;
        for (;; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (!slot.text)
                break;
            if (slot.hash == hash && slot.size == text.size() &&
                std::memcmp(slot.text, text.data(), text.size()) == 0)
                return slot.text;
        }
        const std::size_t need = text.size() + 1;
        if (m_used + need > m_committed)
            grow(m_used + need);
        char* stored = m_base + m_used;
        std::memcpy(stored, text.data(), text.size());
        stored[text.size()] = '\0';
        m_used += need;
        m_slots[i] = Slot{hash, stored, text.size()};
        // Kept at most half full, so that a probe meets an empty slot soon.
        if (++m_count * 2 > m_slots.size())
            rehash(m_slots.size() * 2);
        return stored;
    }

    std::uintptr_t next_unique()
    {
        if (m_next_unique == UINTPTR_MAX) {
            log_error("Unique adress buffer overflow", __FILE__, __LINE__);
            return m_next_unique;
        }
        return m_next_unique++;
    }

private:
    // Open addressing: a lookup usually costs one slot and one compare of the stored text, where a
    // node-based set costs a bucket, a node and the text, each a cache miss in a large table.
    struct Slot {
        std::uint64_t hash = 0;
        const char* text = nullptr;
        std::size_t size = 0;
    };

    static std::uint64_t hash_of(std::string_view text)
    {
        // FNV-1a over 8-byte words, finished with a multiply-shift mix.
        std::uint64_t h = 0xcbf29ce484222325ull ^ text.size();
        const char* p = text.data();
        std::size_t n = text.size();
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            h = (h ^ w) * 0x100000001b3ull;
            h ^= h >> 29;
        }
        for (; n; ++p, --n)
            h = (h ^ static_cast<unsigned char>(*p)) * 0x100000001b3ull;
        h ^= h >> 32;
        h *= 0x9e3779b97f4a7c15ull;
        return h ^ (h >> 29);
    }

    void rehash(std::size_t size)
    {
        MappedArray<Slot> slots(size);
        const std::size_t mask = size - 1;
        for (const Slot& slot : m_slots) {
            if (!slot.text)
                continue;
            std::size_t i = slot.hash & mask;
            while (slots[i].text)
                i = (i + 1) & mask;
            slots[i] = slot;
        }
        m_slots.swap(slots);
        m_mask = mask;
    }

    void grow(std::size_t need)
    {
        const std::size_t step = std::size_t(1) << 20;
        std::size_t target = (need + step - 1) / step * step;
        if (target > k_reserve || !os::commit_address_space(m_base + m_committed, target - m_committed))
            throw CoreException("interned string table is full.");
        m_committed = target;
    }

    char* m_base = nullptr;
    std::size_t m_used = 0;
    std::size_t m_committed = 0;
    MappedArray<Slot> m_slots{k_first_slots};
    std::size_t m_mask = k_first_slots - 1;
    std::size_t m_count = 0;
    std::uintptr_t m_next_unique = StrCache::k_unique_base;
};

// Never destroyed, so names held by objects torn down at exit stay readable.
StringTable& table()
{
    static StringTable* t = new StringTable;
    return *t;
}

} // namespace

StrCache StrCache::intern(std::string_view text)
{
    // A value's text is what c_str gives and what the writers store, so it ends at a zero byte: a
    // text read with one inside is the same value as its part before it.
    text = text.substr(0, text.find('\0'));
    if (text.empty())
        return StrCache();
    return StrCache(table().intern(text), 0);
}

StrCache StrCache::intern(const char* text)
{
    if (!text)
        throw Exception(std::string("Unable to store null-string!"));
    return intern(std::string_view(text));
}

StrCache StrCache::unique()
{
    return StrCache(reinterpret_cast<const char*>(table().next_unique()), 0);
}

TStream& operator<<(TStream& s, const StrCache& v)
{
    return s << std::string(v.c_str());
}

TStream& operator>>(TStream& s, StrCache& v)
{
    v = StrCache::intern(s.read_token());
    return s;
}

AutoStream& operator<<(AutoStream& s, const StrCache& v)
{
    auto& b = s;
    if (s.write_id(reinterpret_cast<const void*>(v.value()))) {
        b << u8(v.is_unique_address() ? 1 : 0);
        if (!v.is_unique_address())
            b << std::string(v.c_str());
    }
    return s;
}

namespace {

// The first occurrence of an id: its flag and, for a text, the text; bound to the id. Kept apart
// from the reader of known ids, which a long file runs millions of times.
[[gnu::noinline]] const char* read_new_name(AutoStream& s, int id)
{
    auto& b = s;
    u8 flag;
    b >> flag;
    StrCache v;
    if (flag == 0) {
        // The text is interned straight from the memory buffer when it lies there.
        u32 n;
        b >> n;
        if (n > s.remaining())
            s.error("unexpected end of buffer.");
        if (const char* bytes = s.read_in_place(n)) {
            v = StrCache::intern(std::string_view(bytes, n));
        } else {
            std::string text(n, '\0');
            if (n)
                s.read_exact(text.data(), n);
            v = StrCache::intern(std::string_view(text));
        }
    } else {
        v = StrCache::unique();
    }
    s.bind(reinterpret_cast<const void*>(v.value()), id, AutoStream::IdKind::text);
    return reinterpret_cast<const char*>(v.value());
}

} // namespace

AutoStream& operator>>(AutoStream& s, StrCache& v)
{
    const int id = s.read_id();
    const void* known = s.find_object(id, AutoStream::IdKind::text);
    v = StrCache(known ? static_cast<const char*>(known) : read_new_name(s, id), 0);
    return s;
}

} // namespace tev
