#pragma once

// Interned names: one pointer, to the single stored copy of a text, to the one fixed empty text, or
// to an anonymous unique value. Equality and order compare the pointers.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tev {

class TStream;
class AutoStream;

class StrCache {
public:
    StrCache() : m_ptr(empty_text()) {}
    StrCache(const char* text) : StrCache(intern(text)) {}
    StrCache(const std::string& text) : StrCache(intern(std::string_view(text))) {}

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

private:
    friend AutoStream& operator>>(AutoStream& s, StrCache& v);
    explicit StrCache(const char* stored, int) : m_ptr(stored) {}
    static const char* empty_text();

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
