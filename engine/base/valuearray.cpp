/*
 * Holds a sequence whose element type is known only at run time, and works on the elements through
 * the type descriptor because the block itself is plain bytes. The element count is not stored:
 * size() divides the bytes in use by the type's size, so type and storage have to change together.
 * create() and copy_from() size the storage, set the type and then build the elements one by one,
 * destroying those already built if one throws. The stream readers find the type by name in the
 * registry before they build anything.
 */
#include "engine/base/valuearray.h"

#include <cstring>
#include <limits>
#include <new>

#include "engine/base/rttibase.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"

namespace tev {

// ---------------------------------------------------------------------------------------------
// InlineBuffer

void ValueArray::InlineBuffer::reserve(u32 n, u32 align)
{
    if (n <= m_size)
        return;
    if (!on_heap() && n <= k_inline && align <= alignof(std::max_align_t) && align <= 16)
        return;
    // Zero stands for plain operator new. The value is kept in m_heap_align because a block from
    // the aligned form has to be freed by the aligned delete.
    const u32 block_align = align > __STDCPP_DEFAULT_NEW_ALIGNMENT__ ? align : 0;
    unsigned char* block = static_cast<unsigned char*>(
        block_align ? ::operator new(n, std::align_val_t(block_align)) : ::operator new(n));
    if (m_size)
        std::memcpy(block, m_data, m_size);
    // clear() frees the old block and zeroes the size, so the bytes are copied and the size saved
    // before it. The allocation comes first of all, so a failed one changes nothing.
    const u32 size = m_size;
    clear();
    m_data = block;
    m_size = size;
    m_heap_align = block_align;
}

void ValueArray::InlineBuffer::resize(u32 n, u32 align)
{
    reserve(n, align);
    if (n > m_size)
        std::memset(m_data + m_size, 0, n - m_size);
    m_size = n;
    if (n == 0)
        clear();
}

void ValueArray::InlineBuffer::clear()
{
    if (on_heap()) {
        if (m_heap_align)
            ::operator delete(m_data, std::align_val_t(m_heap_align));
        else
            ::operator delete(m_data);
    }
    m_data = m_inline;
    m_size = 0;
    m_heap_align = 0;
}

// The other must be on the heap: with inline storage m_data would end up pointing into the other
// object.
void ValueArray::InlineBuffer::take_heap(InlineBuffer& other)
{
    clear();
    m_data = other.m_data;
    m_size = other.m_size;
    m_heap_align = other.m_heap_align;
    other.m_data = other.m_inline;
    other.m_size = 0;
    other.m_heap_align = 0;
}

// ---------------------------------------------------------------------------------------------
// ValueArray

namespace {

// The product is formed in 64 bits: 0x40000000 elements of 4 bytes make 2^32, which would wrap to
// 0 in 32 bits and here throws bad_alloc.
u32 byte_count(const rtti::TypeDesc& type, u32 n)
{
    const u64 bytes = u64(n) * type.size();
    if (bytes > std::numeric_limits<u32>::max())
        throw std::bad_alloc();
    return static_cast<u32>(bytes);
}

} // namespace

ValueArray::ValueArray(const ValueArray& other)
{
    if (other.m_type)
        copy_from(other.m_type, other.m_storage.data(), other.size());
}

ValueArray::ValueArray(ValueArray&& other) { move_from(other); }

ValueArray& ValueArray::operator=(const ValueArray& other)
{
    if (this == &other)
        return *this;
    clear();
    if (other.m_type)
        copy_from(other.m_type, other.m_storage.data(), other.size());
    return *this;
}

ValueArray& ValueArray::operator=(ValueArray&& other)
{
    if (this == &other)
        return *this;
    clear();
    move_from(other);
    return *this;
}

ValueArray::~ValueArray() { clear(); }

StrCache ValueArray::type_name() const { return m_type ? m_type->name() : StrCache(); }

u32 ValueArray::size() const { return m_type ? m_storage.size() / m_type->size() : 0; }

const void* ValueArray::at(u32 i) const
{
    return m_type ? m_storage.data() + std::size_t(i) * m_type->size() : nullptr;
}

void* ValueArray::at(u32 i) { return m_type ? m_storage.data() + std::size_t(i) * m_type->size() : nullptr; }

void ValueArray::destroy_elements(u32 count)
{
    for (u32 i = 0; i < count; ++i)
        m_type->destroy(m_storage.data() + std::size_t(i) * m_type->size());
}

// The order matters: size() needs both the type and the byte count, so the elements go before
// either is reset.
void ValueArray::clear()
{
    if (m_type)
        destroy_elements(size());
    m_storage.clear();
    m_type = nullptr;
}

// Copy-constructs n values of the type from a plain sequence; on failure the array is untyped.
void ValueArray::copy_from(const rtti::TypeDesc* type, const void* source, u32 n)
{
    const u32 step = type->size();
    m_storage.resize(byte_count(*type, n), type->align());
    // Set before the loop because destroy_elements() works through m_type when a copy throws.
    m_type = type;
    const unsigned char* from = static_cast<const unsigned char*>(source);
    u32 built = 0;
    try {
        for (; built < n; ++built)
            type->copy(from + std::size_t(built) * step, m_storage.data() + std::size_t(built) * step);
    } catch (...) {
        destroy_elements(built);
        m_storage.clear();
        m_type = nullptr;
        throw;
    }
}

// Expects this array to be untyped and empty. A heap block changes owner with its elements at the
// same addresses; if copying inline ones throws, the other keeps its values.
void ValueArray::move_from(ValueArray& other)
{
    if (!other.m_type)
        return;
    if (other.m_storage.on_heap()) {
        m_storage.take_heap(other.m_storage);
        m_type = other.m_type;
        other.m_type = nullptr;
        return;
    }
    // Inline values may point into themselves: they are copied, never moved bytewise.
    copy_from(other.m_type, other.m_storage.data(), other.size());
    other.clear();
}

void ValueArray::create(const StrCache& type_name, u32 n)
{
    clear();
    const rtti::TypeDesc* type = &rtti::Registry::instance().find_type_or_throw(type_name);
    const u32 step = type->size();
    m_storage.resize(byte_count(*type, n), type->align());
    m_type = type;
    u32 built = 0;
    try {
        for (; built < n; ++built)
            type->construct(m_storage.data() + std::size_t(built) * step);
    } catch (...) {
        destroy_elements(built);
        m_storage.clear();
        m_type = nullptr;
        throw;
    }
}

// The source must not lie inside this array, whose own elements are destroyed before the copy
// starts.
void ValueArray::assign(const StrCache& type_name, const void* source, u32 n)
{
    clear();
    copy_from(&rtti::Registry::instance().find_type_or_throw(type_name), source, n);
}

// Values pass through scratch because InlineBuffer grows by copying raw bytes, which live values
// may not survive. Going from 3 to 5 elements of 4 bytes, scratch gets 3 copies and 2 new values
// in 20 heap bytes; then the old 3 are destroyed and all 5 copied back. Resizing to 0 keeps the
// type.
void ValueArray::resize(u32 n)
{
    const u32 old = size();
    if (!m_type || n == old)
        return;
    const rtti::TypeDesc* type = m_type;
    const u32 step = type->size();
    const u32 bytes = byte_count(*type, n);

    // The new elements are built aside first, so a failure there leaves the array as it was.
    InlineBuffer scratch;
    scratch.resize(bytes, type->align());
    u32 built = 0;
    try {
        for (; built < n; ++built) {
            unsigned char* where = scratch.data() + std::size_t(built) * step;
            if (built < old)
                type->copy(m_storage.data() + std::size_t(built) * step, where);
            else
                type->construct(where);
        }
    } catch (...) {
        for (u32 i = 0; i < built; ++i)
            type->destroy(scratch.data() + std::size_t(i) * step);
        throw;
    }

    destroy_elements(old);
    m_storage.resize(bytes, type->align());
    u32 placed = 0;
    try {
        for (; placed < n; ++placed)
            type->copy(scratch.data() + std::size_t(placed) * step, m_storage.data() + std::size_t(placed) * step);
    } catch (...) {
        // The old values are gone by now, so a throwing copy leaves the array typed but empty.
        // Scratch elements are destroyed by hand, as the buffer's destructor frees bytes only.
        destroy_elements(placed);
        m_storage.resize(0, type->align());
        for (u32 i = 0; i < n; ++i)
            type->destroy(scratch.data() + std::size_t(i) * step);
        throw;
    }
    for (u32 i = 0; i < n; ++i)
        type->destroy(scratch.data() + std::size_t(i) * step);
}

void ValueArray::write(BStream& s) const
{
    AutoStream& out = s;
    if (!m_type) {
        out << StrCache();
        return;
    }
    const u32 n = size();
    out << m_type->name() << n;
    for (u32 i = 0; i < n; ++i)
        m_type->store_binary(s, at(i));
}

void ValueArray::read(BStream& s)
{
    AutoStream& in = s;
    StrCache name;
    in >> name;
    if (name.empty()) {
        clear();
        return;
    }
    // The name decides the smallest element, so it is looked up before the count is checked.
    const rtti::TypeDesc* type = rtti::Registry::instance().find_type(name);
    // The plain lookup gives null for an unknown name, so the array can be cleared before the
    // throwing lookup raises the error.
    if (!type) {
        clear();
        rtti::Registry::instance().find_type_or_throw(name);
    }
    const u32 n = read_count(s, type->min_binary_size());
    // The old contents last until here. All n elements exist before the first is loaded, so a load
    // that throws leaves n constructed elements.
    create(name, n);
    for (u32 i = 0; i < n; ++i)
        m_type->load_binary(s, at(i));
}

void ValueArray::read_text(TStream& s)
{
    StrCache name;
    s >> name;
    if (name.empty()) {
        clear();
        return;
    }
    s.next_token(); // "{", not looked at
    create(name, 0);
    for (;;) {
        if (!s.eof() && s.token() == "}") {
            s.next_token();
            return;
        }
        // With k elements read, adding one costs k copies out and k + 1 back. The storage may
        // move, so the address is asked for afterwards.
        resize(size() + 1);
        const u32 position = s.tell();
        const int line = s.line();
        const std::string token = s.token();
        m_type->load_text(s, at(size() - 1));
        if (s.tell() == position && s.line() == line && s.token() == token) {
            // A reader that takes nothing would make this loop forever.
            s.check_eof();
            s.error("unexpected symbol '" + s.token() + "', must be '}'.");
        }
    }
}

AutoStream& operator<<(AutoStream& s, const ValueArray& v)
{
    v.write(detail::as_binary_stream(s));
    return s;
}

AutoStream& operator>>(AutoStream& s, ValueArray& v)
{
    v.read(detail::as_binary_stream(s));
    return s;
}

TStream& operator>>(TStream& s, ValueArray& v)
{
    v.read_text(s);
    return s;
}

} // namespace tev
