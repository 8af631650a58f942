#pragma once

// Interned names: one pointer, to the single stored copy of a text, to the one fixed empty text, or
// to an anonymous unique value. Equality and order compare the pointers.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/base/types.h"

namespace tev {

class TStream;
class AutoStream;

namespace detail {
// The one stored text of the empty value: inline, so making and testing an empty value costs no call.
inline constexpr char strcache_empty_text = '\0';
} // namespace detail

class StrCache {
public:
    StrCache() : m_ptr(empty_text()) {}
    StrCache(const char* text) : StrCache(intern(text)) {}
    StrCache(const std::string& text) : StrCache(intern(std::string_view(text))) {}

    // The text up to its first zero byte, if any.
    static StrCache intern(std::string_view text);
    static StrCache intern(const char* text);
    static StrCache unique();

    // "" for the empty value and for unique values.
    const char* c_str() const { return is_unique_address() ? "" : m_ptr; }
    std::string str() const { return c_str(); }
    bool empty() const { return m_ptr == empty_text(); }
    bool is_unique_address() const { return value() >= k_unique_base; }
    std::uintptr_t value() const { return reinterpret_cast<std::uintptr_t>(m_ptr); }

    friend bool operator==(const StrCache& a, const StrCache& b) { return a.m_ptr == b.m_ptr; }
    friend bool operator!=(const StrCache& a, const StrCache& b) { return a.m_ptr != b.m_ptr; }
    friend bool operator<(const StrCache& a, const StrCache& b) { return a.value() < b.value(); }
    bool operator==(const char* text) const { return *this == StrCache(text); }
    bool operator!=(const char* text) const { return !(*this == text); }

    static constexpr std::uintptr_t k_unique_base = std::uintptr_t(1) << 63;

    // The stream-id read of operator>> below, with its common case (an id bound before, in a
    // memory buffer) inline for readers of long files; anything else goes through operator>>.
    // A template only so that this header needs no stream header: S is AutoStream.
    template <class S>
    friend void read_strcache(S& s, StrCache& v)
    {
        if (const char* p = s.peek_in_place(4)) {
            const int id = static_cast<i32>(le_u32(p));
            if (const void* known = s.find_object(id, S::IdKind::text)) {
                s.read_in_place(4);
                v = StrCache(static_cast<const char*>(known), 0);
                return;
            }
        }
        s >> v;
    }

private:
    friend AutoStream& operator>>(AutoStream& s, StrCache& v);
    explicit StrCache(const char* stored, int) : m_ptr(stored) {}
    static const char* empty_text() { return &detail::strcache_empty_text; }

    const char* m_ptr;
};

// Quoted, with backslashes before quotes and backslashes; a unique value writes "".
TStream& operator<<(TStream& s, const StrCache& v);
TStream& operator>>(TStream& s, StrCache& v);
// The stream-id form: id; when new, a flag byte (1 unique, 0 text) and for text the string.
AutoStream& operator<<(AutoStream& s, const StrCache& v);
AutoStream& operator>>(AutoStream& s, StrCache& v);

} // namespace tev

template <>
struct std::hash<tev::StrCache> {
    std::size_t operator()(const tev::StrCache& s) const noexcept { return std::hash<std::uintptr_t>()(s.value()); }
};
