#pragma once

// Reference-counted handles over pooled count blocks. A strong handle (SharedPtr) keeps the object
// alive; a weak one (WeakPtr) keeps only the count block, so it can tell whether the object lives.
// Classes derived from SharedObject carry their own block, so a handle made from a plain pointer to
// one always shares the one count.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace tev {

class BStream;

// The count block.
struct RefCounter {
    using Deleter = void (*)(void*);

    int refs;        // holders of the block: strong and weak handles, and a SharedObject for its own
    int use;         // strong handles
    Deleter deleter; // destroys the object, given the object field
    void* object;    // null once the object has been destroyed (or never set)

    // A zeroed block from the pool; null when the pool cannot grow. Inline (below RefPool): a
    // document read takes a million of them.
    static RefCounter* allocate();
    // refs - 1, back to the pool below 1; the slot becomes null. Nothing for a null slot.
    static void release(RefCounter*& slot);
};

// The one process-wide pool of count blocks. It lives while the static holder or any chunk handed
// out refers to it, so handles released during static destruction still find it.
class RefPool {
public:
    static constexpr std::size_t chunk_size = 32;
    static constexpr std::size_t first_block_chunks = 16384;

    // Inline while the pool exists: every count block taken or given back asks for it.
    static RefPool* instance() { return s_current ? s_current : make_instance(); }

    // A chunk from the free list, or from a new memory block (twice the previous one) when the list
    // is empty. Null when the block cannot be allocated.
    void* malloc();
    void free(void* chunk);

    struct Stats {
        std::size_t blocks;        // memory blocks allocated so far
        std::size_t capacity;      // chunks in all blocks
        std::size_t in_use;        // chunks handed out and not freed
        std::size_t newest_block;  // chunks of the most recent block
    };
    Stats stats() const;

    RefPool(const RefPool&) = delete;
    RefPool& operator=(const RefPool&) = delete;

private:
    struct Impl;
    RefPool();
    ~RefPool();
    static RefPool* make_instance();
    void add_ref() { ++m_count; }
    void drop_ref();

    static inline RefPool* s_current = nullptr;
    int m_count = 0;
    Impl* m_impl;
    friend struct RefPoolHolder;
};

inline RefCounter* RefCounter::allocate()
{
    void* chunk = RefPool::instance()->malloc();
    if (!chunk)
        return nullptr;
    return new (chunk) RefCounter{0, 0, nullptr, nullptr};
}

// Inline: every handle dropped comes here, and most drops leave the block in use.
inline void RefCounter::release(RefCounter*& slot)
{
    RefCounter* c = slot;
    if (!c)
        return;
    slot = nullptr;
    if (--c->refs < 1)
        RefPool::instance()->free(c);
}

// Binary storage: write then read, on a binary stream.
class BinaryIO {
public:
    virtual ~BinaryIO() = default;
    virtual void write(BStream& s) const = 0;
    virtual void read(BStream& s) = 0;
};

// The base of shared engine objects. It keeps its own count block (made on first use), so a
// SharedPtr can be made from the object itself at any time.
class SharedObject : public BinaryIO {
public:
    SharedObject() noexcept {}
    // A copy never shares the source's block.
    SharedObject(const SharedObject&) noexcept : BinaryIO() {}
    SharedObject& operator=(const SharedObject&) noexcept { return *this; }
    ~SharedObject() override;

    // Writes the stream identity of the own block: -1 without one, else its id in the stream.
    void write(BStream& s) const override;
    // Drops the current block and takes the one the stream names (fresh for a new id).
    void read(BStream& s) override;

    // The own block, created on first use (one ref held by the object; object and default deleter
    // set). Throws std::bad_alloc when the pool cannot grow.
    RefCounter* counter() const { return m_counter ? m_counter : make_counter(); }
    // The block if one exists, without creating it.
    RefCounter* current_counter() const noexcept { return m_counter; }

private:
    RefCounter* make_counter() const;

    mutable RefCounter* m_counter = nullptr;
};

namespace detail {

void delete_shared_object(void* object);

template <class U>
void delete_object(void* object)
{
    delete static_cast<U*>(object);
}

template <class U>
constexpr bool is_shared_object_v = std::is_base_of_v<SharedObject, std::remove_cv_t<U>>;

inline RefCounter* checked_allocate()
{
    RefCounter* c = RefCounter::allocate();
    if (!c)
        throw std::bad_alloc();
    return c;
}

// The block of a SharedObject, its object field filled in when empty.
inline RefCounter* shared_object_counter(const SharedObject* p)
{
    RefCounter* c = p->counter();
    if (!c->object) {
        c->object = const_cast<SharedObject*>(p);
        c->deleter = &delete_shared_object;
    }
    return c;
}

struct AddRef {};

} // namespace detail

template <class T>
class WeakPtr;

template <class T>
class SharedPtr {
public:
    using element_type = T;

    SharedPtr() noexcept = default;
    SharedPtr(std::nullptr_t) noexcept {}

    // Takes ownership. For a SharedObject the object's own block is used (so every handle made from
    // it shares one count); otherwise a fresh block with U's deleter.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    explicit SharedPtr(U* p)
    {
        if (!p)
            return;
        if constexpr (detail::is_shared_object_v<U>) {
            m_counter = detail::shared_object_counter(p);
        } else {
            RefCounter* c = RefCounter::allocate();
            if (!c) {
                delete p;
                throw std::bad_alloc();
            }
            c->object = const_cast<std::remove_cv_t<U>*>(p);
            c->deleter = &detail::delete_object<std::remove_cv_t<U>>;
            m_counter = c;
        }
        m_ptr = p;
        ++m_counter->refs;
        ++m_counter->use;
    }

    // A handle for a type with its own destruction: the deleter gets the object's address.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SharedPtr(U* p, RefCounter::Deleter deleter)
    {
        if (!p)
            return;
        RefCounter* c = RefCounter::allocate();
        if (!c) {
            deleter(const_cast<std::remove_cv_t<U>*>(p));
            throw std::bad_alloc();
        }
        c->object = const_cast<std::remove_cv_t<U>*>(p);
        c->deleter = deleter;
        c->refs = 1;
        c->use = 1;
        m_ptr = p;
        m_counter = c;
    }

    SharedPtr(const SharedPtr& o) noexcept : SharedPtr(o.m_ptr, o.m_counter, detail::AddRef{}) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SharedPtr(const SharedPtr<U>& o) noexcept : SharedPtr(o.m_ptr, o.m_counter, detail::AddRef{})
    {
    }
    SharedPtr(SharedPtr&& o) noexcept : m_ptr(o.m_ptr), m_counter(o.m_counter)
    {
        o.m_ptr = nullptr;
        o.m_counter = nullptr;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SharedPtr(SharedPtr<U>&& o) noexcept : m_ptr(o.m_ptr), m_counter(o.m_counter)
    {
        o.m_ptr = nullptr;
        o.m_counter = nullptr;
    }

    ~SharedPtr() { reset(); }

    // The new reference is taken before the old one is dropped, so `p = p->child` keeps the child.
    // A source sharing the target's block changes nothing, not even the pointer.
    SharedPtr& operator=(const SharedPtr& o) noexcept
    {
        if (o.m_counter != m_counter)
            SharedPtr(o).swap(*this);
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SharedPtr& operator=(const SharedPtr<U>& o) noexcept
    {
        if (o.m_counter != m_counter)
            SharedPtr(o).swap(*this);
        return *this;
    }
    SharedPtr& operator=(SharedPtr&& o) noexcept
    {
        SharedPtr(std::move(o)).swap(*this);
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SharedPtr& operator=(SharedPtr<U>&& o) noexcept
    {
        SharedPtr(std::move(o)).swap(*this);
        return *this;
    }
    SharedPtr& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }

    // Drops this handle; the last strong handle destroys the object (its block reads null first).
    void reset() noexcept
    {
        RefCounter* c = m_counter;
        if (!c)
            return;
        m_ptr = nullptr;
        m_counter = nullptr;
        if (--c->use == 0 && c->object) {
            void* object = c->object;
            RefCounter::Deleter deleter = c->deleter;
            c->object = nullptr;
            c->deleter = nullptr;
            if (deleter)
                deleter(object);
        }
        RefCounter::release(c);
    }

    void swap(SharedPtr& o) noexcept
    {
        std::swap(m_ptr, o.m_ptr);
        std::swap(m_counter, o.m_counter);
    }

    T* get() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

    RefCounter* counter() const noexcept { return m_counter; }
    int use_count() const noexcept { return m_counter ? m_counter->use : 0; }
    int ref_count() const noexcept { return m_counter ? m_counter->refs : 0; }

private:
    SharedPtr(T* p, RefCounter* c, detail::AddRef) noexcept : m_ptr(p), m_counter(c)
    {
        if (c) {
            ++c->refs;
            ++c->use;
        }
    }

    T* m_ptr = nullptr;
    RefCounter* m_counter = nullptr;

    template <class U>
    friend class SharedPtr;
    template <class U>
    friend class WeakPtr;
    template <class To, class From>
    friend SharedPtr<To> static_pointer_cast(const SharedPtr<From>& p) noexcept;
    template <class To, class From>
    friend SharedPtr<To> dynamic_pointer_cast(const SharedPtr<From>& p) noexcept;
    template <class To, class From>
    friend SharedPtr<To> const_pointer_cast(const SharedPtr<From>& p) noexcept;
};

template <class To, class From>
SharedPtr<To> static_pointer_cast(const SharedPtr<From>& p) noexcept
{
    return SharedPtr<To>(static_cast<To*>(p.m_ptr), p.m_counter, detail::AddRef{});
}

// Empty when the object is not a To.
template <class To, class From>
SharedPtr<To> dynamic_pointer_cast(const SharedPtr<From>& p) noexcept
{
    To* q = dynamic_cast<To*>(p.m_ptr);
    return q ? SharedPtr<To>(q, p.m_counter, detail::AddRef{}) : SharedPtr<To>();
}

template <class To, class From>
SharedPtr<To> const_pointer_cast(const SharedPtr<From>& p) noexcept
{
    return SharedPtr<To>(const_cast<To*>(p.m_ptr), p.m_counter, detail::AddRef{});
}

template <class T, class U>
bool operator==(const SharedPtr<T>& a, const SharedPtr<U>& b) noexcept
{
    return a.get() == b.get();
}
template <class T>
bool operator==(const SharedPtr<T>& a, std::nullptr_t) noexcept
{
    return !a;
}
template <class T, class U>
std::strong_ordering operator<=>(const SharedPtr<T>& a, const SharedPtr<U>& b) noexcept
{
    return std::compare_three_way()(a.get(), b.get());
}

template <class T>
class WeakPtr {
public:
    using element_type = T;

    WeakPtr() noexcept = default;
    WeakPtr(std::nullptr_t) noexcept {}

    // For a SharedObject its own block; for another type a fresh block that never destroys the object.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    explicit WeakPtr(U* p)
    {
        if (!p)
            return;
        if constexpr (detail::is_shared_object_v<U>) {
            m_counter = detail::shared_object_counter(p);
            ++m_counter->refs;
        } else {
            RefCounter* c = detail::checked_allocate();
            c->object = const_cast<std::remove_cv_t<U>*>(p);
            c->deleter = &detail::delete_object<std::remove_cv_t<U>>;
            c->refs = 1;
            m_counter = c;
        }
        m_ptr = p;
    }

    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    WeakPtr(const SharedPtr<U>& o) noexcept : WeakPtr(o.m_ptr, o.m_counter)
    {
    }
    WeakPtr(const WeakPtr& o) noexcept : WeakPtr(o.m_ptr, o.m_counter) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    WeakPtr(const WeakPtr<U>& o) noexcept : WeakPtr(o.m_ptr, o.m_counter)
    {
    }
    WeakPtr(WeakPtr&& o) noexcept : m_ptr(o.m_ptr), m_counter(o.m_counter)
    {
        o.m_ptr = nullptr;
        o.m_counter = nullptr;
    }

    ~WeakPtr() { reset(); }

    WeakPtr& operator=(const WeakPtr& o) noexcept
    {
        if (o.m_counter != m_counter)
            WeakPtr(o).swap(*this);
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    WeakPtr& operator=(const WeakPtr<U>& o) noexcept
    {
        if (o.m_counter != m_counter)
            WeakPtr(o).swap(*this);
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    WeakPtr& operator=(const SharedPtr<U>& o) noexcept
    {
        if (o.m_counter != m_counter)
            WeakPtr(o).swap(*this);
        return *this;
    }
    WeakPtr& operator=(WeakPtr&& o) noexcept
    {
        WeakPtr(std::move(o)).swap(*this);
        return *this;
    }
    WeakPtr& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }

    void reset() noexcept
    {
        m_ptr = nullptr;
        RefCounter::release(m_counter);
    }

    void swap(WeakPtr& o) noexcept
    {
        std::swap(m_ptr, o.m_ptr);
        std::swap(m_counter, o.m_counter);
    }

    // The object while it lives, else null.
    T* get() const noexcept { return (m_counter && m_counter->object) ? m_ptr : nullptr; }
    bool expired() const noexcept { return get() == nullptr; }
    // A strong handle while a strong handle keeps the object alive, else empty.
    SharedPtr<T> lock() const noexcept
    {
        if (!m_counter || !m_counter->object || m_counter->use < 1)
            return SharedPtr<T>();
        return SharedPtr<T>(m_ptr, m_counter, detail::AddRef{});
    }

    RefCounter* counter() const noexcept { return m_counter; }

private:
    WeakPtr(T* p, RefCounter* c) noexcept : m_ptr(p), m_counter(c)
    {
        if (c)
            ++c->refs;
    }

    T* m_ptr = nullptr;
    RefCounter* m_counter = nullptr;

    template <class U>
    friend class WeakPtr;
};

} // namespace tev

template <class T>
struct std::hash<tev::SharedPtr<T>> {
    std::size_t operator()(const tev::SharedPtr<T>& p) const noexcept { return std::hash<T*>()(p.get()); }
};
