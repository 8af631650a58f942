#pragma once

// The engine's one scheduler and its service registry. Each step runs at most one task, sleeping
// first until it is due; modal situations are nested loops that step until a condition holds.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "engine/base/sharedptr.h"
#include "engine/base/system.h"

namespace tev {

class Service;

// Where the scheduler takes its time from and how it sleeps. Readings are milliseconds compared by
// their signed difference.
class Clock {
public:
    virtual ~Clock() = default;
    virtual int now() = 0;
    // Sleeps ms milliseconds; while it sleeps, wake_sleep on the holder cuts it short.
    virtual void sleep(int ms, SleepEvent* holder) = 0;
};

// timer_ms and sleep_ms.
class SystemClock : public Clock {
public:
    int now() override;
    void sleep(int ms, SleepEvent* holder) override;
};

// The one millisecond clock of everything the scheduler drives (audio fades, UI timers and
// double clicks, sprite ticks): the Mainframe's clock while one exists, else timer_ms. Tests that
// give the Mainframe a fake clock so drive all of them.
int clock_ms();

class Mainframe {
public:
    using Callback = std::function<void()>;
    using Predicate = std::function<bool()>;

    // Task flags.
    static constexpr std::uint32_t periodic = 0;
    static constexpr std::uint32_t run_once = 1;
    // Run once, and also when the task is removed before it ran.
    static constexpr std::uint32_t run_once_always = 3;

    // Automatic ids lie above every object address, so addresses serve as ids too.
    static constexpr std::uintptr_t first_automatic_id = std::uintptr_t(1) << 56;

    // Creates the singleton when there is none (the system clock unless one is given).
    static Mainframe* create(std::unique_ptr<Clock> clock = nullptr);
    // Deletes the singleton, if any; services still registered are shut down first.
    static void destroy();
    static Mainframe* instance() { return s_instance; }

    Mainframe(const Mainframe&) = delete;
    Mainframe& operator=(const Mainframe&) = delete;

    // Inserts the task before the insertion point: at the front, in the order added, while a task
    // runs; at the end before the first step. Id 0 takes an automatic id. Returns the task's id.
    // The task is first due one period from now.
    std::uintptr_t add_task(const Callback& callback, std::uintptr_t id, int period, std::uint32_t flags);
    // Removes every task with the id, calling those with flags 3. Id 0 does nothing.
    void remove_task(std::uintptr_t id);

    // Runs at most one task: the first of period 0, else the earliest due (ties to the front).
    void step();
    void run();
    void run_while(const Predicate& predicate);
    // Steps until ms milliseconds have passed or the Mainframe stops; 0 returns at once. It returns
    // at its time, not at the next task due after it.
    void wait(int ms);

    // Never cleared: every loop ends and step does nothing.
    void stop() { m_stop = true; }
    bool is_running() const { return !m_stop && !m_tasks.empty(); }
    bool stopped() const { return m_stop; }
    void set_no_sleep(bool no_sleep) { m_no_sleep = no_sleep; }
    bool no_sleep() const { return m_no_sleep; }
    // Milliseconds spent sleeping over the whole run.
    int slept_total() const { return m_slept_total; }
    std::size_t task_count() const { return m_tasks.size(); }
    // The ids of the tasks in list order.
    std::vector<std::uintptr_t> task_ids() const;

    Clock& clock() { return *m_clock; }
    // The holder of the sleep under way, for waking it from elsewhere.
    SleepEvent* wake_event() { return &m_wake; }

    // Appends the service and initialises it; a failed initialisation leaves it registered and
    // passes the exception on.
    void register_service(const SharedPtr<Service>& service);
    // Shuts the service down and drops it; one not registered is reported and ignored.
    void unregister_service(const SharedPtr<Service>& service);
    // The most recently registered first.
    void unregister_all();
    const std::vector<SharedPtr<Service>>& services() const { return m_services; }

private:
    struct Task {
        // Shared so that a task removed while its callback runs does not destroy that callback.
        SharedPtr<Callback> callback;
        std::uintptr_t id;
        int period;
        int last_run;
        std::uint32_t flags;
        // Its removal call is under way: no step runs it and no other removal calls it again.
        bool removing = false;
    };
    using TaskList = std::list<Task>;

    explicit Mainframe(std::unique_ptr<Clock> clock);
    // A step that, with a deadline, sleeps no further than it and returns there without running a
    // task that is not yet due.
    void step_until(const int* deadline);
    ~Mainframe();

    static Mainframe* s_instance;

    std::unique_ptr<Clock> m_clock;
    std::vector<SharedPtr<Service>> m_services;
    TaskList m_tasks;
    TaskList::iterator m_insert;
    std::uintptr_t m_next_id = first_automatic_id;
    bool m_stop = false;
    bool m_no_sleep = false;
    int m_slept_total = 0;
    SleepEvent m_wake;
};

} // namespace tev
