#pragma once

// A sequence of values of one registered type chosen at run time by its type name, packed in one
// byte block and handled only through the type's descriptor. Up to 16 bytes live inside the array.
//
// Binary form: the type name (interned-string form), then for a typed array a 4-byte count and the
// elements in their own binary form. Text form (read only): the type name, "{", the elements in
// their own text form, "}"; an empty name alone is an untyped array.

#include <cstddef>

#include "engine/base/strcache.h"
#include "engine/base/types.h"

namespace tev {

class AutoStream;
class BStream;
class TStream;

namespace rtti {
class TypeDesc;
}

class ValueArray {
public:
    // The property owner operations the array uses (PropertyOwner::property(op, id, data)).
    static constexpr int k_property_set = 1;  // set the property from the value at data
    static constexpr int k_property_type = 2; // store the property's value type name (StrCache) at data

    ValueArray() = default;
    ValueArray(const ValueArray& other);
    // Takes the other's heap block, or copies its inline elements; the other is left untyped.
    ValueArray(ValueArray&& other);
    ValueArray& operator=(const ValueArray& other);
    ValueArray& operator=(ValueArray&& other);
    ~ValueArray();

    const rtti::TypeDesc* type() const { return m_type; }
    // The element type's name; empty when untyped.
    StrCache type_name() const;
    // Elements (0 when untyped).
    u32 size() const;
    // The first element, or null when untyped.
    const void* data() const { return m_type ? m_storage.data() : nullptr; }
    void* data() { return m_type ? m_storage.data() : nullptr; }
    // Element i, or null when untyped; i is not checked against the size.
    const void* at(u32 i) const;
    void* at(u32 i);

    // Clears, takes the type by name (" unregistered." otherwise, leaving the array untyped) and
    // default-constructs n elements.
    void create(const StrCache& type_name, u32 n);
    // As create, copy-constructing element i from source + i * size of the type.
    void assign(const StrCache& type_name, const void* source, u32 n);
    // Keeps the first min(size, n) values; new elements are default values. Untyped: nothing.
    void resize(u32 n);
    // Destroys the elements and makes the array untyped.
    void clear();

    void write(BStream& s) const;
    // A short count fails with "unexpected end of buffer." and leaves the array as it was; a count
    // larger than the bytes left can give fails the same way before anything is allocated.
    void read(BStream& s);
    // Grows one element at a time; an element whose reader takes nothing from the text fails the
    // read instead of looping.
    void read_text(TStream& s);

    // Hands the first element (null when untyped) to the owner's property set operation.
    template <class Owner>
    void call_with_data(Owner& owner, int id) const
    {
        owner.property(k_property_set, id, const_cast<void*>(data()));
    }

    // True when the heap holds the elements (for tests of the storage).
    bool on_heap() const { return m_storage.on_heap(); }

private:
    // 16 bytes inline, or one heap block of exactly the bytes in use.
    class InlineBuffer {
    public:
        static constexpr u32 k_inline = 16;

        InlineBuffer() = default;
        ~InlineBuffer() { clear(); }
        InlineBuffer(const InlineBuffer&) = delete;
        InlineBuffer& operator=(const InlineBuffer&) = delete;

        unsigned char* data() { return m_data; }
        const unsigned char* data() const { return m_data; }
        u32 size() const { return m_size; }
        bool on_heap() const { return m_data != m_inline; }

        // Room for n bytes aligned to align; the bytes in use are copied (they hold no live values
        // when the array calls this).
        void reserve(u32 n, u32 align);
        // New bytes are zero. Size 0 frees a heap block.
        void resize(u32 n, u32 align);
        void clear();
        // Takes the other's heap block; the other goes back to its inline bytes, empty.
        void take_heap(InlineBuffer& other);

    private:
        alignas(16) unsigned char m_inline[k_inline] = {};
        unsigned char* m_data = m_inline;
        u32 m_size = 0;
        u32 m_heap_align = 0;
    };

    void copy_from(const rtti::TypeDesc* type, const void* source, u32 n);
    void move_from(ValueArray& other);
    void destroy_elements(u32 count);

    const rtti::TypeDesc* m_type = nullptr;
    InlineBuffer m_storage;
};

AutoStream& operator<<(AutoStream& s, const ValueArray& v);
AutoStream& operator>>(AutoStream& s, ValueArray& v);
TStream& operator>>(TStream& s, ValueArray& v);

// The name of a property's value type, asked of its owner (PropertyOwner::property(op, id, data)),
// with which an array for that property is created.
template <class Owner>
StrCache property_type_of(Owner& owner, int id)
{
    StrCache name;
    owner.property(ValueArray::k_property_type, id, static_cast<void*>(&name));
    return name;
}

} // namespace tev
