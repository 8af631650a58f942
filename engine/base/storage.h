#pragma once

// Storage conventions shared by every persistent class: the version byte that opens a record, the
// binary forms of containers, and the text storage interface. Plain values are in stream.h.
//
// Every length or count read is checked against the bytes left in the stream before anything is
// allocated, so a short or garbled file fails with "unexpected end of buffer." instead of asking for
// a huge block.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/sharedptr.h"
#include "engine/base/stream.h"
#include "engine/base/types.h"

namespace tev {

class TStream;
class StrCache;
struct Color;
struct Color3;
template <class T>
struct Vector2;
template <class T>
struct Rect;

// Text storage: write then read, on a text stream.
class TextIO {
public:
    virtual ~TextIO() = default;
    virtual void write(TStream& s) const = 0;
    virtual void read(TStream& s) = 0;
};

// Reads the version byte of a record; fails with "unexpected end of buffer." when it is missing and
// with "unsupported version." outside min..max.
u8 read_version(Stream& s, u8 max, u8 min = 0);
void write_version(Stream& s, u8 version);

// The fewest bytes one element takes in its binary form, for checking counts before allocating.
// Records start with a version byte, so 1 is the floor.
template <class T>
struct MinBinarySize : std::integral_constant<u32, 1> {};
template <>
struct MinBinarySize<i32> : std::integral_constant<u32, 4> {};
template <>
struct MinBinarySize<u32> : std::integral_constant<u32, 4> {};
template <>
struct MinBinarySize<float> : std::integral_constant<u32, 4> {};
template <>
struct MinBinarySize<std::string> : std::integral_constant<u32, 4> {};
template <>
struct MinBinarySize<StrCache> : std::integral_constant<u32, 4> {};
template <class T>
struct MinBinarySize<Vector2<T>> : std::integral_constant<u32, 8> {};
template <class T>
struct MinBinarySize<Rect<T>> : std::integral_constant<u32, 16> {};
template <>
struct MinBinarySize<Color> : std::integral_constant<u32, 16> {};
template <>
struct MinBinarySize<Color3> : std::integral_constant<u32, 12> {};
template <class A, class B>
struct MinBinarySize<std::pair<A, B>>
    : std::integral_constant<u32, MinBinarySize<std::remove_const_t<A>>::value +
                                      MinBinarySize<B>::value> {};
template <class T>
inline constexpr u32 min_binary_size = MinBinarySize<std::remove_cv_t<T>>::value;

// Reads a 4-byte count of elements of at least element_size bytes each; fails with
// "unexpected end of buffer." when the count is missing or more elements than bytes remain.
u32 read_count(Stream& s, u32 element_size);
void write_count(Stream& s, std::size_t count);

namespace detail {

// Records (BinaryIO) store themselves on the binary stream every AutoStream of the system is;
// everything else through its stream operators.
BStream& as_binary_stream(AutoStream& s);

template <class T>
void write_element(AutoStream& s, const T& v)
{
    if constexpr (std::is_base_of_v<BinaryIO, T>) {
        v.write(as_binary_stream(s));
    } else if constexpr (requires { typename T::first_type; typename T::second_type; }) {
        write_element(s, v.first);
        write_element(s, v.second);
    } else {
        s << v;
    }
}

template <class T>
void read_element(AutoStream& s, T& v)
{
    if constexpr (std::is_base_of_v<BinaryIO, T>) {
        v.read(as_binary_stream(s));
    } else if constexpr (requires { typename T::first_type; typename T::second_type; }) {
        read_element(s, v.first);
        read_element(s, v.second);
    } else {
        s >> v;
    }
}

// A 4-byte key or value of a pod map; enumerations as their integer value.
template <class T>
void write_pod(AutoStream& s, T v)
{
    if constexpr (std::is_enum_v<T>)
        s << static_cast<i32>(v);
    else
        s << v;
}

template <class T>
void read_pod(AutoStream& s, T& v)
{
    if constexpr (std::is_enum_v<T>) {
        i32 raw;
        s >> raw;
        v = static_cast<T>(raw);
    } else {
        s >> v;
    }
}

} // namespace detail

// Vector: 4-byte count, then each element in its own form.
template <class T, class A>
AutoStream& operator<<(AutoStream& s, const std::vector<T, A>& v)
{
    write_count(s, v.size());
    // Bytes (a saved level) go in one block rather than one call each.
    if constexpr (std::is_same_v<T, u8>) {
        if (!v.empty())
            s.write(v.data(), static_cast<u32>(v.size()));
        return s;
    }
    for (const T& e : v)
        detail::write_element(s, e);
    return s;
}

// Elements are read one by one, so memory grows only with data actually read.
template <class T, class A>
AutoStream& operator>>(AutoStream& s, std::vector<T, A>& v)
{
    const u32 count = read_count(s, min_binary_size<T>);
    if constexpr (std::is_same_v<T, u8>) {
        // The count is checked against the bytes left, so the block is no bigger than the data.
        std::vector<T, A> out(count);
        if (count)
            s.read_exact(out.data(), count);
        v.swap(out);
        return s;
    }
    std::vector<T, A> out;
    out.reserve(std::min<u32>(count, 1024));
    for (u32 i = 0; i < count; ++i) {
        T e{};
        detail::read_element(s, e);
        out.push_back(std::move(e));
    }
    v.swap(out);
    return s;
}

// Set: 4-byte count, then each element in the set's order.
template <class T, class C, class A>
AutoStream& operator<<(AutoStream& s, const std::set<T, C, A>& v)
{
    write_count(s, v.size());
    for (const T& e : v)
        detail::write_element(s, e);
    return s;
}

template <class T, class C, class A>
AutoStream& operator>>(AutoStream& s, std::set<T, C, A>& v)
{
    const u32 count = read_count(s, min_binary_size<T>);
    std::set<T, C, A> out;
    for (u32 i = 0; i < count; ++i) {
        T e{};
        detail::read_element(s, e);
        out.insert(out.end(), std::move(e));
    }
    v.swap(out);
    return s;
}

// A map of 4-byte keys and 4-byte values: 4-byte count, then key and value per entry in ascending
// key order.
template <class K, class V, class C, class A>
void write_pod_map(AutoStream& s, const std::map<K, V, C, A>& m)
{
    static_assert(sizeof(K) == 4 && sizeof(V) == 4, "a pod map holds 4-byte keys and values");
    write_count(s, m.size());
    for (const auto& [key, value] : m) {
        detail::write_pod(s, key);
        detail::write_pod(s, value);
    }
}

// Empties the map first. A new entry starts at 0; a key that occurs twice keeps the later value.
template <class K, class V, class C, class A>
void read_pod_map(AutoStream& s, std::map<K, V, C, A>& m)
{
    static_assert(sizeof(K) == 4 && sizeof(V) == 4, "a pod map holds 4-byte keys and values");
    m.clear();
    const u32 count = read_count(s, 8);
    for (u32 i = 0; i < count; ++i) {
        K key{};
        detail::read_pod(s, key);
        auto it = m.emplace_hint(m.end(), key, V{});
        detail::read_pod(s, it->second);
    }
}

// The text form of a fixed-size array: the token before the first element and the one after the
// last are passed over without being looked at; the elements are read in index order.
template <class TS, class T, std::size_t N>
TS& read_text_array(TS& s, T (&a)[N])
{
    s.next_token();
    for (std::size_t i = 0; i < N; ++i)
        s >> a[i];
    s.next_token();
    return s;
}

} // namespace tev
