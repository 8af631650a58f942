#include "engine/skin/skinpath.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/base/exception.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"

namespace tev {

namespace {

bool path_char(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= '_' && c <= 'z');
}

void copy_ids(StrCache* to, const StrCache* from, u32 n)
{
    if (n)
        std::memcpy(static_cast<void*>(to), from, n * sizeof(StrCache));
}

} // namespace

SkinPath::SkinPath(const char* text) : SkinPath()
{
    if (text)
        parse(text);
}

SkinPath::SkinPath(std::string_view text) : SkinPath() { parse(text); }

SkinPath::SkinPath(const SkinPath& other) : SkinPath()
{
    reserve_exact(other.m_count);
    copy_ids(m_ids, other.m_ids, other.m_count);
    m_count = other.m_count;
}

SkinPath::SkinPath(SkinPath&& other) noexcept : SkinPath()
{
    if (other.on_heap()) {
        m_ids = other.m_ids;
        other.m_ids = other.m_inline;
    } else {
        copy_ids(m_ids, other.m_ids, other.m_count);
    }
    m_count = other.m_count;
    other.m_count = 0;
}

SkinPath& SkinPath::operator=(const SkinPath& other)
{
    if (this == &other)
        return *this;
    resize(0);
    reserve_exact(other.m_count);
    copy_ids(m_ids, other.m_ids, other.m_count);
    m_count = other.m_count;
    return *this;
}

SkinPath& SkinPath::operator=(SkinPath&& other) noexcept
{
    if (this == &other)
        return *this;
    resize(0);
    if (other.on_heap()) {
        m_ids = other.m_ids;
        other.m_ids = other.m_inline;
    } else {
        copy_ids(m_ids, other.m_ids, other.m_count);
    }
    m_count = other.m_count;
    other.m_count = 0;
    return *this;
}

void SkinPath::reserve_exact(u32 n)
{
    if (!on_heap() && n <= inline_capacity)
        return;
    if (on_heap() && n <= m_count)
        return;
    // A heap block records no capacity: every growth takes a block of exactly the new size.
    StrCache* block = static_cast<StrCache*>(::operator new(sizeof(StrCache) * n));
    copy_ids(block, m_ids, m_count);
    if (on_heap())
        ::operator delete(m_ids);
    m_ids = block;
}

void SkinPath::resize(u32 n)
{
    if (n == 0) {
        if (on_heap()) {
            ::operator delete(m_ids);
            m_ids = m_inline;
        }
        m_count = 0;
        return;
    }
    if (n > m_count) {
        reserve_exact(n);
        for (u32 i = m_count; i < n; ++i)
            new (&m_ids[i]) StrCache();
    }
    m_count = n;
}

void SkinPath::insert(u32 pos, StrCache id)
{
    reserve_exact(m_count + 1);
    if (pos < m_count)
        std::memmove(static_cast<void*>(m_ids + pos + 1), m_ids + pos, (m_count - pos) * sizeof(StrCache));
    new (&m_ids[pos]) StrCache(id);
    ++m_count;
}

void SkinPath::erase(u32 pos)
{
    if (pos + 1 < m_count)
        std::memmove(static_cast<void*>(m_ids + pos), m_ids + pos + 1, (m_count - pos - 1) * sizeof(StrCache));
    --m_count;
}

SkinPath SkinPath::sub_path(u32 first, u32 n) const
{
    SkinPath p;
    p.reserve_exact(n);
    copy_ids(p.m_ids, m_ids + first, n);
    p.m_count = n;
    return p;
}

void SkinPath::append(const SkinPath& other)
{
    if (other.m_count == 0)
        return;
    if (&other == this) {
        const SkinPath copy(other);
        append(copy);
        return;
    }
    reserve_exact(m_count + other.m_count);
    copy_ids(m_ids + m_count, other.m_ids, other.m_count);
    m_count += other.m_count;
}

bool SkinPath::starts_with(const SkinPath& other) const
{
    if (other.m_count > m_count)
        return false;
    for (u32 i = 0; i < other.m_count; ++i)
        if (m_ids[i] != other.m_ids[i])
            return false;
    return true;
}

void SkinPath::resolve(const SkinPath& p)
{
    if (p.m_count == 0 || &p == this)
        return;
    if (p.is_relative()) {
        reserve_exact(m_count + p.m_count - 1);
        copy_ids(m_ids + m_count, p.m_ids + 1, p.m_count - 1);
        m_count += p.m_count - 1;
        return;
    }
    *this = p;
}

void SkinPath::parse(std::string_view text)
{
    resize(0);
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (pos < n) {
        const std::size_t start = pos;
        while (pos < n && text[pos] != '.') {
            if (!path_char(text[pos]))
                throw Exception("invalid path format: " + std::string(text) + ".");
            ++pos;
        }
        push_back(pos == start ? StrCache() : StrCache::intern(text.substr(start, pos - start)));
        if (pos < n)
            ++pos; // the dot
    }
}

std::string SkinPath::str() const
{
    std::string out;
    for (u32 i = 0; i < m_count; ++i) {
        if (i)
            out += '.';
        out += m_ids[i].c_str();
    }
    return out;
}

bool operator==(const SkinPath& a, const SkinPath& b)
{
    if (a.m_count != b.m_count)
        return false;
    for (u32 i = 0; i < a.m_count; ++i)
        if (a.m_ids[i] != b.m_ids[i])
            return false;
    return true;
}

bool operator<(const SkinPath& a, const SkinPath& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

SkinPath operator+(const SkinPath& a, const SkinPath& b)
{
    SkinPath r(a);
    r.resolve(b);
    return r;
}

SkinPath operator+(const SkinPath& a, StrCache id)
{
    SkinPath r(a);
    r.push_back(id);
    return r;
}

SkinPath operator+(const SkinPath& a, const char* text)
{
    SkinPath r(a);
    r.append(SkinPath(text));
    return r;
}

TStream& operator<<(TStream& s, const SkinPath& p)
{
    // Written so that it reads back as one token of the same ids: the empty path as an empty
    // quoted token, a path ending in an empty id ("." is the context itself) with its last dot.
    if (p.empty())
        return s << std::string();
    std::string text = p.str();
    if (*p.back().c_str() == '\0')
        text += '.';
    s.write(text.data(), static_cast<u32>(text.size()));
    return s;
}

TStream& operator>>(TStream& s, SkinPath& p)
{
    s.check_eof();
    // Parsed before the stream moves on, so a failure names the line the token stands on.
    try {
        p.parse(s.token());
    } catch (const Exception& e) {
        s.error(e.what());
    }
    s.next_token();
    return s;
}

AutoStream& operator<<(AutoStream& s, const SkinPath& p)
{
    s << p.size();
    for (const StrCache& id : p)
        s << id;
    return s;
}

AutoStream& operator>>(AutoStream& s, SkinPath& p)
{
    u32 count;
    s >> count;
    // Every id takes at least its 4-byte stream id.
    if (count > s.remaining() / 4)
        s.error("unexpected end of buffer.");
    p.resize(count);
    for (u32 i = 0; i < count; ++i)
        read_strcache(s, p[i]);
    return s;
}

} // namespace tev
