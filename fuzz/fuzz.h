#pragma once

// Shared parts of the fuzz targets. Each target is one .cpp with the libFuzzer entry
// LLVMFuzzerTestOneInput; the same file links either with libFuzzer (clang) or with the replay
// driver (replay.cpp), which feeds files, folders and every prefix of each valid seed.
//
// A target runs its reader inside fuzz::guarded: the system's own failures (the tev exception
// family, and the few standard ones a reader documents) are clean refusals. Anything else - a
// crash, a sanitizer report, an exception of another kind, a hang, a huge allocation - is a finding.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include "engine/base/exception.h"
#include "engine/base/registerall.h"

namespace tev::fuzz {

using Bytes = std::vector<std::uint8_t>;

// What the last input did: read whole, or refused with the reader's own error.
enum class Outcome { accepted, refused };
Outcome last_outcome();
void set_outcome(Outcome outcome);

// Seeds a target makes with the system's own writers.
class SeedSink {
public:
    explicit SeedSink(std::string folder) : m_folder(std::move(folder)) {}
    void add(const std::string& name, const void* data, std::size_t size);
    void add(const std::string& name, const Bytes& data) { add(name, data.data(), data.size()); }
    void add(const std::string& name, std::string_view text) { add(name, text.data(), text.size()); }
    int count() const { return m_count; }

private:
    std::string m_folder;
    int m_count = 0;
};

struct TargetInfo {
    const char* name;
    // Every strict prefix of an input the reader accepts must be refused (binary records that
    // read to their last byte). Text readers accept many prefixes of a valid text.
    bool prefixes_fail;
    // Writes the target's seeds; may be null.
    void (*seeds)(SeedSink& out);
    // With prefixes_fail: true for a prefix of the accepted input that may be accepted all the
    // same (the format ends with bytes no reader needs). May be null.
    bool (*prefix_may_pass)(const std::uint8_t* whole, std::size_t size, std::size_t prefix) = nullptr;
};

// Defined by each target (TEV_FUZZ_TARGET_INFO).
const TargetInfo& target_info();

// Defined by each target: the registration blocks of the libraries it links (see
// tests/support/blocktables.h), which init_once runs.
std::span<const BlockEntry> linked_blocks();

// Runs once before the first input: registers the types and keeps logs quiet.
void init_once();

// Runs the reader; the system's exceptions mark the input refused, others pass on. A float token
// that is no number fails with Boost's bad lexical cast, as the text streams document. A reader
// that answers false refuses the input without an exception.
template <class F>
void guarded(F&& read)
{
    set_outcome(Outcome::refused);
    try {
        if constexpr (std::is_same_v<decltype(read()), bool>) {
            if (!read())
                return;
        } else {
            read();
        }
    } catch (const Exception&) {
        return;
    } catch (const boost::bad_lexical_cast&) {
        return;
    }
    set_outcome(Outcome::accepted);
}

// The text as bytes, for seeds written as texts.
inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

} // namespace tev::fuzz

// TEV_FUZZ_TARGET_INFO(name, prefixes_fail, seeds[, prefix_may_pass])
#define TEV_FUZZ_TARGET_INFO(...)                                                                  \
    const ::tev::fuzz::TargetInfo& ::tev::fuzz::target_info()                                     \
    {                                                                                              \
        static const TargetInfo info{__VA_ARGS__};                                                 \
        return info;                                                                               \
    }

