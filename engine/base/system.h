#pragma once

// The engine's clock, sleep, time of day and the few other operating-system services it needs
// outside its window.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/types.h"

namespace tev {

// Milliseconds since program load, as a signed 32-bit reading (the low 32 bits of a 64-bit
// count): compare readings by their signed difference.
int timer_ms();

// Set while a sleep given this holder is under way, so that another party can cut it short.
struct SleepEvent {
    std::atomic<bool> active{false};
};

// ms <= 0 returns at once without touching the holder.
void sleep_ms(int ms, SleepEvent* holder = nullptr);
bool sleep_event_set(const SleepEvent* holder);
// Ends the sleep under way on the holder; does nothing when none is.
void wake_sleep(SleepEvent* holder);

// The local time of day, "HH:MM:SS".
std::string time_string();

struct VideoMode {
    u32 width = 0;
    u32 height = 0;
    u32 bits_per_pixel = 0;
    u32 frequency = 0;
};

bool get_desktop_video_mode(VideoMode& mode);
void enum_video_modes(std::vector<VideoMode>& modes);
void set_clipboard_text(const std::string& text);
std::string get_clipboard_text();

// The top of user address space on x86-64 Linux.
std::uint64_t max_application_address();
// Seconds since the epoch.
std::int64_t current_time();
// There is no command interpreter to name: always empty.
std::string get_comspec();
// Starts the desktop's opener on a document or an address, detached; false, with the reason on
// the "error" channel, when the opener cannot be started.
bool open_document(const std::string& document);

} // namespace tev
