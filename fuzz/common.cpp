/*
 * Keeps the last input's outcome in one variable shared by the process, writes seeds as files, and
 * runs the linked registration blocks on the first call only.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "engine/base/registerall.h"
#include "fuzz/fuzz.h"

namespace tev::fuzz {

namespace {
Outcome g_outcome = Outcome::refused;
} // namespace

Outcome last_outcome() { return g_outcome; }
void set_outcome(Outcome outcome) { g_outcome = outcome; }

void SeedSink::add(const std::string& name, const void* data, std::size_t size)
{
    const std::string path = m_folder + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // fclose flushes what stdio still buffers, so a full disk may show only there; a seed counts
    // only after it succeeds.
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        throw std::runtime_error("cannot write seed " + path + ": " + std::strerror(errno));
    ++m_count;
}

void init_once()
{
    static const bool done = [] {
        // Logs stay on the null channel: nothing is attached.
        run_blocks(linked_blocks());
        return true;
    }();
    (void)done;
}

} // namespace tev::fuzz
