/*
 * Serves files held in memory through the library's four file callbacks and logs each call. A
 * handle is an index into m_open: opening appends an entry, and closing clears its pointer but
 * keeps the slot, so later handles don't shift. The callbacks capture this, so the object must
 * outlive their installation.
 */
#include "tests/platform/audio/soundfiles.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/soundlib.h"

namespace tev::audio::test {

void MemFiles::install()
{
    set_file_callbacks(
        [this](const char* name) {
            calls.push_back(std::string("open ") + name);
            ++open_count;
            const auto it = files.find(name);
            // A missing name is still logged and counted in open_count.
            if (it == files.end())
                return -1;
            m_open.push_back({&it->second, 0});
            return int(m_open.size() - 1);
        },
        [this](int handle, int position, int mode) {
            calls.push_back("seek");
            Open& f = m_open.at(std::size_t(handle));
            const long base = mode == 0 ? 0 : mode == 1 ? long(f.pos) : long(f.bytes->size());
            // Keeping pos within the file stops the unsigned subtraction in read from wrapping.
            f.pos = std::size_t(std::clamp<long>(base + position, 0, long(f.bytes->size())));
            return int(f.pos);
        },
        [this](int handle, void* dst, int bytes) {
            calls.push_back("read");
            Open& f = m_open.at(std::size_t(handle));
            const int n = int(std::min<std::size_t>(std::size_t(bytes), f.bytes->size() - f.pos));
            if (n > 0)
                std::memcpy(dst, f.bytes->data() + f.pos, std::size_t(n));
            f.pos += std::size_t(n);
            return n;
        },
        [this](int handle) {
            calls.push_back("close");
            ++close_count;
            m_open.at(std::size_t(handle)).bytes = nullptr;
        });
}

} // namespace tev::audio::test
