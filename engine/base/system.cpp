/*
 * Thin wrappers over the platform layer and the C clock; a caller's SleepEvent links two of them,
 * as sleep_ms holds its flag up during the wait and wake_sleep wakes only while it is up.
 */
#include "engine/base/system.h"

#include <cstdio>
#include <ctime>

#include "engine/base/log.h"
#include "platform/os/os.h"

namespace tev {

int timer_ms()
{
    // Only the low 32 bits survive, so the result turns negative past 2147483647 ms, about 24.8
    // days.
    return static_cast<int>(static_cast<std::uint32_t>(os::monotonic_ms()));
}

void sleep_ms(int ms, SleepEvent* holder)
{
    // Returns before the flag is raised, so a zero or negative wait never shows as active.
    if (ms <= 0)
        return;
    SleepEvent local;
    SleepEvent* event = holder ? holder : &local;
    event->active.store(true);
    os::sleep_ms(ms);
    event->active.store(false);
}

bool sleep_event_set(const SleepEvent* holder)
{
    return holder && holder->active.load();
}

void wake_sleep(SleepEvent* holder)
{
    if (sleep_event_set(holder))
        os::wake();
}

std::string time_string()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return "00:00:00";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return buf;
}

std::uint64_t max_application_address()
{
    return 0x00007FFFFFFFFFFFull;
}

std::int64_t current_time()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::string get_comspec()
{
    return {};
}

bool open_document(const std::string& document)
{
    const std::string error = os::open_document(document);
    // An empty string means success; a failure is logged and returned, not thrown.
    if (error.empty())
        return true;
    error_log() << "Failed to open_document " << document << ": " << error.c_str() << t_io::endl;
    return false;
}

} // namespace tev
