#include "engine/base/sharedptr.h"

#include <boost/pool/pool.hpp>

namespace tev {

namespace {

// Block accounting of the one pool (there is never more than one alive).
struct BlockStats {
    std::size_t blocks = 0;
    std::size_t capacity = 0;
    std::size_t newest = 0;
};
BlockStats g_stats;

// Memory blocks come from an allocation that returns null instead of throwing.
struct NothrowAllocator {
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;

    static char* malloc(const size_type bytes)
    {
        char* p = new (std::nothrow) char[bytes];
        if (p) {
            // The block's own link and size take less than one chunk.
            const std::size_t chunks = bytes / RefPool::chunk_size;
            ++g_stats.blocks;
            g_stats.capacity += chunks;
            g_stats.newest = chunks;
        }
        return p;
    }
    static void free(char* const block) { delete[] block; }
};

bool g_holder_gone = false;

} // namespace

// The Boost pool, with a look at the head of its free list.
struct CountPool : boost::pool<NothrowAllocator> {
    using boost::pool<NothrowAllocator>::pool;
    const void* next_free() const { return store().empty() ? nullptr : this->first; }
};

struct RefPool::Impl {
    CountPool pool{RefPool::chunk_size, RefPool::first_block_chunks};
    std::size_t in_use = 0;
};

// Keeps one reference to the pool until static destruction.
struct RefPoolHolder {
    RefPool* pool = nullptr;
    ~RefPoolHolder()
    {
        g_holder_gone = true;
        if (pool)
            pool->drop_ref();
    }
};

RefPool::RefPool() : m_impl(new Impl) {}

RefPool::~RefPool()
{
    delete m_impl;
    g_stats = BlockStats{};
    if (s_current == this)
        s_current = nullptr;
}

RefPool* RefPool::make_instance()
{
    if (!s_current) {
        s_current = new RefPool;
        if (!g_holder_gone) {
            static RefPoolHolder holder;
            holder.pool = s_current;
            s_current->add_ref();
        }
    }
    return s_current;
}

void RefPool::drop_ref()
{
    if (--m_count < 1)
        delete this;
}

void* RefPool::malloc()
{
    void* chunk = m_impl->pool.malloc();
    // The chunk the next call hands out: after a large tree is freed the free list runs through
    // memory in the order it was freed, so that chunk is likely not cached yet.
    if (const void* next = m_impl->pool.next_free())
        __builtin_prefetch(next, 1);
    if (chunk) {
        add_ref();
        ++m_impl->in_use;
    }
    return chunk;
}

void RefPool::free(void* chunk)
{
    if (!chunk)
        return;
    m_impl->pool.free(chunk);
    --m_impl->in_use;
    drop_ref();
}

RefPool::Stats RefPool::stats() const
{
    return Stats{g_stats.blocks, g_stats.capacity, m_impl->in_use, g_stats.newest};
}

static_assert(sizeof(RefCounter) <= RefPool::chunk_size);

namespace detail {

void delete_shared_object(void* object)
{
    delete static_cast<SharedObject*>(object);
}

} // namespace detail

SharedObject::~SharedObject()
{
    if (RefCounter* c = m_counter) {
        // Normally the block's object field is already clear here (the last strong handle cleared it
        // before deleting). An object destroyed some other way must not leave weak handles, or a
        // later strong release, pointing at it.
        if (c->object == static_cast<SharedObject*>(this)) {
            c->object = nullptr;
            c->deleter = nullptr;
        }
        RefCounter::release(m_counter);
    }
}

RefCounter* SharedObject::make_counter() const
{
    RefCounter* c = detail::checked_allocate();
    c->refs = 1;
    c->object = const_cast<SharedObject*>(this);
    c->deleter = &detail::delete_shared_object;
    m_counter = c;
    return c;
}

} // namespace tev
