#include "engine/app/mainframe.h"

#include <algorithm>

#include "engine/app/service.h"
#include "engine/base/exception.h"
#include "engine/base/signal.h"

namespace tev {

namespace {

// Clock readings wrap; order them by their signed difference.
int diff(int a, int b)
{
    return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

int add(int a, int b)
{
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

void post_to_mainframe(std::function<void()> call, std::uintptr_t owner)
{
    if (Mainframe* mf = Mainframe::instance())
        mf->add_task(call, owner, 0, Mainframe::run_once_always);
}

} // namespace

int SystemClock::now()
{
    return timer_ms();
}

void SystemClock::sleep(int ms, SleepEvent* holder)
{
    sleep_ms(ms, holder);
}

int clock_ms()
{
    if (Mainframe* mainframe = Mainframe::instance())
        return mainframe->clock().now();
    return timer_ms();
}

Mainframe* Mainframe::s_instance = nullptr;

Mainframe* Mainframe::create(std::unique_ptr<Clock> clock)
{
    if (!s_instance) {
        s_instance = new Mainframe(clock ? std::move(clock) : std::make_unique<SystemClock>());
        detail::set_deferred_poster(&post_to_mainframe);
    }
    return s_instance;
}

void Mainframe::destroy()
{
    if (!s_instance)
        return;
    // The pointer stays valid while the services shut down, so they can still remove their tasks.
    delete s_instance;
    s_instance = nullptr;
    detail::set_deferred_poster(nullptr);
}

Mainframe::Mainframe(std::unique_ptr<Clock> clock) : m_clock(std::move(clock)), m_insert(m_tasks.end()) {}

Mainframe::~Mainframe()
{
    if (!m_services.empty()) {
        log_error("Not all services unregistered before mainframe shutdown", __FILE__, __LINE__);
        while (!m_services.empty()) {
            SharedPtr<Service> last = m_services.back();
            try {
                unregister_service(last);
            } catch (...) {
                // A destructor cannot pass the failure on; the service is dropped all the same
                // (call_shutdown has logged it).
                if (!m_services.empty() && m_services.back() == last)
                    m_services.pop_back();
            }
        }
    }
    // Remaining tasks are discarded uncalled. The list is taken out first, so that callbacks whose
    // destruction removes tasks find an empty list.
    TaskList tasks;
    tasks.swap(m_tasks);
    m_insert = m_tasks.end();
}

std::uintptr_t Mainframe::add_task(const Callback& callback, std::uintptr_t id, int period, std::uint32_t flags)
{
    SharedPtr<Callback> copy(new Callback(callback));
    if (id == 0)
        id = m_next_id++;
    m_tasks.insert(m_insert, Task{std::move(copy), id, period, m_clock->now(), flags});
    if (sleep_event_set(&m_wake))
        wake_sleep(&m_wake);
    return id;
}

void Mainframe::remove_task(std::uintptr_t id)
{
    if (id == 0)
        return;
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        if (it->id != id || it->removing) {
            ++it;
            continue;
        }
        if (m_insert == it)
            ++m_insert;
        if ((it->flags & 3) == 3 && *it->callback) {
            // The record stays in the list during the call, marked so that nested steps and
            // removals leave it alone.
            it->removing = true;
            SharedPtr<Callback> callback = it->callback;
            try {
                (*callback)();
            } catch (...) {
                if (m_insert == it)
                    ++m_insert;
                m_tasks.erase(it);
                throw;
            }
            if (m_insert == it)
                ++m_insert;
        }
        it = m_tasks.erase(it);
    }
}

void Mainframe::step() { step_until(nullptr); }

void Mainframe::step_until(const int* deadline)
{
    for (;;) {
        if (m_stop)
            return;
        auto chosen = m_tasks.end();
        int due = 0;
        for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
            if (it->removing)
                continue;
            if (it->period == 0) {
                chosen = it;
                due = m_clock->now();
                break;
            }
            const int d = add(it->last_run, it->period);
            if (chosen == m_tasks.end() || diff(d, due) < 0) {
                chosen = it;
                due = d;
            }
        }
        if (chosen == m_tasks.end())
            return;

        const int now = m_clock->now();
        if (diff(due, now) > 0 && !m_no_sleep) {
            // A wait's step sleeps no further than the wait's end: the next task may be due well after.
            int sleep_for = diff(due, now);
            if (deadline) {
                if (diff(*deadline, now) <= 0)
                    return;
                sleep_for = std::min(sleep_for, diff(*deadline, now));
            }
            m_clock->sleep(sleep_for, &m_wake);
            m_slept_total += diff(m_clock->now(), now);
            continue;
        }

        SharedPtr<Callback> callback = chosen->callback;
        if (chosen->flags != periodic) {
            m_tasks.erase(chosen);
            m_insert = m_tasks.begin();
        } else {
            m_insert = m_tasks.begin();
            chosen->last_run = now;
        }
        (*callback)();
        return;
    }
}

void Mainframe::run()
{
    while (is_running())
        step();
}

void Mainframe::run_while(const Predicate& predicate)
{
    for (;;) {
        if (!is_running())
            return;
        if (!predicate())
            return;
        step();
    }
}

void Mainframe::wait(int ms)
{
    const int deadline = add(m_clock->now(), ms);
    while (is_running() && diff(m_clock->now(), deadline) < 0)
        step_until(&deadline);
}

std::vector<std::uintptr_t> Mainframe::task_ids() const
{
    std::vector<std::uintptr_t> ids;
    ids.reserve(m_tasks.size());
    for (const Task& t : m_tasks)
        ids.push_back(t.id);
    return ids;
}

void Mainframe::register_service(const SharedPtr<Service>& service)
{
    if (!service)
        return;
    m_services.push_back(service);
    service->call_initialize();
}

void Mainframe::unregister_service(const SharedPtr<Service>& service)
{
    if (!service)
        return;
    // The argument may be the registry's own entry, which is erased below.
    const SharedPtr<Service> keep = service;
    auto found = [&] {
        for (auto it = m_services.begin(); it != m_services.end(); ++it)
            if (it->get() == keep.get())
                return it;
        return m_services.end();
    };
    if (found() == m_services.end()) {
        log_error("Service " + keep->name() + " not in register.", __FILE__, __LINE__);
        return;
    }
    keep->call_shutdown();
    // The shutdown may have changed the registry: look again.
    auto it = found();
    if (it != m_services.end())
        m_services.erase(it);
}

void Mainframe::unregister_all()
{
    while (!m_services.empty())
        unregister_service(m_services.back());
}

} // namespace tev
