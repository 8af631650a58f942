#pragma once

// A small vector of any number of components: the value of every spline key. Up to four components
// live inside the object (positions, colours and sizes take no heap block); beyond that one heap
// block of exactly the size in use, with no spare capacity.
//
// Arithmetic keeps the left operand's component count. A right operand with fewer components
// counts its missing ones as 0, so values of different counts never read out of bounds.

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/base/geometry.h"
#include "engine/base/typedesc.h"
#include "engine/base/types.h"

namespace tev {

class AutoStream;
class TStream;

template <class T>
class VectorD {
public:
    static constexpr u32 inline_size = 4;

    VectorD() = default;
    explicit VectorD(T x)
    {
        m_inline[0] = x;
        m_size = 1;
    }
    explicit VectorD(const Vector2<T>& v)
    {
        m_inline[0] = v.x;
        m_inline[1] = v.y;
        m_size = 2;
    }
    VectorD(std::initializer_list<T> values) { assign(values.begin(), static_cast<u32>(values.size())); }
    // A heap block of the source's size when the source is on the heap, the inline storage otherwise.
    VectorD(const VectorD& other) { copy_from(other); }
    VectorD(VectorD&& other) noexcept { take(other); }
    ~VectorD() { release(); }

    VectorD& operator=(const VectorD& other)
    {
        if (this != &other) {
            resize(0);
            copy_from(other);
        }
        return *this;
    }
    VectorD& operator=(VectorD&& other) noexcept
    {
        if (this != &other) {
            resize(0);
            take(other);
        }
        return *this;
    }

    u32 size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](u32 i) { return m_data[i]; }
    const T& operator[](u32 i) const { return m_data[i]; }
    // Component i, or 0 past the end.
    T at_or_zero(u32 i) const { return i < m_size ? m_data[i] : T(0); }
    bool on_heap() const { return m_data != m_inline; }

    // Room for n components: nothing when n is not above the size, nor while inline and n fits;
    // otherwise a new block of exactly n, holding the current components.
    void grow(u32 n)
    {
        if (n <= m_size || (!on_heap() && n <= inline_size))
            return;
        T* block = new T[n];
        std::copy(m_data, m_data + m_size, block);
        release();
        m_data = block;
    }
    // New components are 0. Size 0 frees a heap block and returns to the inline storage.
    void resize(u32 n)
    {
        if (n == 0) {
            release();
            m_size = 0;
            return;
        }
        grow(n);
        for (u32 i = m_size; i < n; ++i)
            m_data[i] = T(0);
        m_size = n;
    }
    // Replaces the components by n values.
    void assign(const T* values, u32 n)
    {
        resize(0);
        resize(n);
        std::copy(values, values + n, m_data);
    }

    Vector2<T> to_vector2() const { return {at_or_zero(0), at_or_zero(1)}; }

    VectorD operator-(const VectorD& o) const
    {
        VectorD r(*this);
        for (u32 i = 0; i < r.m_size; ++i)
            r.m_data[i] = m_data[i] - o.at_or_zero(i);
        return r;
    }
    VectorD operator+(const VectorD& o) const
    {
        VectorD r(*this);
        for (u32 i = 0; i < r.m_size; ++i)
            r.m_data[i] = m_data[i] + o.at_or_zero(i);
        return r;
    }
    VectorD operator*(T s) const
    {
        VectorD r(*this);
        for (u32 i = 0; i < r.m_size; ++i)
            r.m_data[i] = m_data[i] * s;
        return r;
    }
    // Multiplies by 1 / s.
    VectorD operator/(T s) const { return *this * (T(1) / s); }
    VectorD& operator+=(const VectorD& o) { return *this = *this + o; }
    VectorD& operator-=(const VectorD& o) { return *this = *this - o; }

    bool operator==(const VectorD& o) const
    {
        return m_size == o.m_size && std::equal(m_data, m_data + m_size, o.m_data);
    }
    bool operator!=(const VectorD& o) const { return !(*this == o); }

private:
    void release()
    {
        if (on_heap())
            delete[] m_data;
        m_data = m_inline;
    }
    // Into an empty vector.
    void copy_from(const VectorD& other)
    {
        if (other.on_heap())
            m_data = new T[other.m_size];
        std::copy(other.m_data, other.m_data + other.m_size, m_data);
        m_size = other.m_size;
    }
    // Into an empty vector; the other is left empty.
    void take(VectorD& other) noexcept
    {
        if (other.on_heap()) {
            m_data = other.m_data;
            other.m_data = other.m_inline;
        } else {
            std::copy(other.m_inline, other.m_inline + other.m_size, m_inline);
        }
        m_size = other.m_size;
        other.m_size = 0;
    }

    T m_inline[inline_size] = {};
    T* m_data = m_inline;
    u32 m_size = 0;
};

template <class T>
VectorD<T> operator*(T s, const VectorD<T>& v)
{
    return v * s;
}

// Binary form: the component count (4 bytes), then each component as a 4-byte float. The count is
// checked against the bytes left before anything is allocated.
AutoStream& operator<<(AutoStream& s, const VectorD<float>& v);
AutoStream& operator>>(AutoStream& s, VectorD<float>& v);

// Text form: "{", the components separated by single blanks, "}". Reading passes over the opening
// token without looking at it and takes numbers up to "}".
TStream& operator<<(TStream& s, const VectorD<float>& v);
TStream& operator>>(TStream& s, VectorD<float>& v);

} // namespace tev

template <class T>
struct tev::rtti::TypeNameText<tev::VectorD<T>> {
    static std::string text() { return template_type_name("class tev::VectorD", {TypeNameText<T>::text()}); }
};
