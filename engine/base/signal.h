#pragma once

// Signals and slots. A Socket is one pointer: all signals of one signature share a connection table
// keyed by the signal's address. A connection is made on behalf of an owner and dropped by owner.
// Instant connections run during the emission; deferred ones copy the arguments and post the call
// to the Mainframe as a run-once task (flags 3) under the owner's id.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/base/sharedptr.h"

namespace tev {

// Owner addresses serve as scheduler task ids.
inline std::uintptr_t owner_id(const void* owner) noexcept
{
    return reinterpret_cast<std::uintptr_t>(owner);
}

namespace detail {

// Where deferred calls go. The Mainframe installs itself here while it exists.
using DeferredPoster = void (*)(std::function<void()> call, std::uintptr_t owner);
void set_deferred_poster(DeferredPoster poster);
// Posts through the installed poster; without one the call is dropped and an error logged.
void post_deferred(std::function<void()> call, std::uintptr_t owner);

template <class T>
struct SharedElement {
    using type = void;
};
template <class T>
struct SharedElement<SharedPtr<T>> {
    using type = T;
};

// The object type of a lone SharedPtr argument, or an unusable placeholder.
struct NoSharedArgument;
template <class... Args>
struct SharedArgument {
    using type = NoSharedArgument;
};
template <class A>
struct SharedArgument<A> {
    using element = typename SharedElement<std::remove_cvref_t<A>>::type;
    using type = std::conditional_t<std::is_void_v<element>, NoSharedArgument, element>;
};

} // namespace detail

template <class Signature>
class Socket;

template <class... Args>
class Socket<void(Args...)> {
public:
    using Callback = std::function<void(Args...)>;

    Socket() : m_table(table()) { m_table->add_ref(); }
    // A copy is a fresh signal with no connections (objects holding signals copy themselves).
    Socket(const Socket&) : Socket() {}
    Socket& operator=(const Socket&) { return *this; }
    ~Socket()
    {
        m_table->erase(this);
        m_table->drop_ref();
    }

    // Adds a connection after this signal's existing ones.
    void connect(Callback callback, const void* owner)
    {
        m_table->map.emplace_hint(m_table->map.upper_bound(this), this, Entry{std::move(callback), owner});
    }

    // Drops every connection of this signal made for the owner.
    void disconnect_owner(const void* owner) { m_table->erase(this, &owner); }

    // Calls the connections in the order made. Connections added meanwhile run later in the same
    // emission; connections dropped meanwhile (or the whole signal destroyed) are skipped.
    void emit(Args... args)
    {
        Table* t = m_table;
        const void* key = this;
        EmitGuard guard(t);
        for (auto it = t->map.lower_bound(key); it != t->map.end() && it->first == key; ++it) {
            if (!it->second.dead)
                it->second.callback(args...);
        }
    }
    void operator()(Args... args) { emit(std::forward<Args>(args)...); }

    // For a signal of one SharedPtr argument: emits a handle made from the raw object.
    template <class P = typename detail::SharedArgument<Args...>::type>
        requires(!std::is_same_v<P, detail::NoSharedArgument>)
    void operator()(std::type_identity_t<P>* object)
    {
        emit(SharedPtr<P>(object));
    }

    // Live connections of this signal.
    std::size_t connection_count() const
    {
        std::size_t n = 0;
        for (auto [it, end] = m_table->map.equal_range(this); it != end; ++it)
            n += it->second.dead ? 0 : 1;
        return n;
    }

private:
    struct Entry {
        Callback callback;
        const void* owner;
        bool dead = false;
    };

    struct Table {
        std::multimap<const void*, Entry> map;
        int refs = 0;
        int emitting = 0;
        bool has_dead = false;

        void add_ref() { ++refs; }
        void drop_ref()
        {
            if (--refs < 1)
                delete this;
        }

        // Erases the signal's entries (only the owner's when given). While any emission of this
        // signature runs the entries are only marked, so no running walk loses its place.
        std::size_t erase(const void* key, const void* const* owner = nullptr)
        {
            std::size_t n = 0;
            auto [it, end] = map.equal_range(key);
            while (it != end) {
                if (it->second.dead || (owner && it->second.owner != *owner)) {
                    ++it;
                    continue;
                }
                ++n;
                if (emitting > 0) {
                    it->second.dead = true;
                    has_dead = true;
                    ++it;
                } else {
                    it = map.erase(it);
                }
            }
            return n;
        }

        void purge()
        {
            for (auto it = map.begin(); it != map.end();)
                it = it->second.dead ? map.erase(it) : std::next(it);
            has_dead = false;
        }
    };

    struct EmitGuard {
        Table* t;
        explicit EmitGuard(Table* table) : t(table)
        {
            t->add_ref();
            ++t->emitting;
        }
        ~EmitGuard()
        {
            if (--t->emitting == 0 && t->has_dead)
                t->purge();
            t->drop_ref();
        }
        EmitGuard(const EmitGuard&) = delete;
        EmitGuard& operator=(const EmitGuard&) = delete;
    };

    // The signature's table: made on first use and held by a static holder until exit; every
    // signal holds one more reference.
    static Table* table()
    {
        struct Holder {
            Table* t = new Table;
            Holder() { t->add_ref(); }
            ~Holder() { t->drop_ref(); }
        };
        static Holder holder;
        return holder.t;
    }

    Table* m_table;
};

// Connects a callback that runs during the emission.
template <class... Args, class F>
void sign_instant(Socket<void(Args...)>& signal, const void* owner, F&& callback)
{
    signal.connect(typename Socket<void(Args...)>::Callback(std::forward<F>(callback)), owner);
}

// Connects a callback that runs later from the scheduler, with copies of the emitted arguments:
// each emission posts one run-once task (period 0, flags 3) under the owner's id, so removing the
// owner's tasks runs the calls still pending.
template <class... Args, class F>
void sign_deffered(Socket<void(Args...)>& signal, const void* owner, F&& callback)
{
    using Callback = typename Socket<void(Args...)>::Callback;
    Callback user(std::forward<F>(callback));
    const std::uintptr_t id = owner_id(owner);
    signal.connect(
        [user = std::move(user), id](Args... args) {
            detail::post_deferred(
                [user, values = std::tuple<std::decay_t<Args>...>(args...)]() mutable {
                    std::apply(user, values);
                },
                id);
        },
        owner);
}

class ShellProfile;

// The process-wide profile signal: emitted when a profile is loaded, selected or changed.
Socket<void(ShellProfile*)>& profile_changed_signal();
void emit_profile_changed(ShellProfile* profile);

} // namespace tev
