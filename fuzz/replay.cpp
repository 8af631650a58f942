// The replay driver: a main for a fuzz target that needs no libFuzzer, so GCC's sanitizers can
// run the corpora in CI.
//
//   fuzz_replay_<target> [--sweep] [--sweep-max BYTES] [--sweep-dense BYTES --sweep-stride BYTES
//                        [--sweep-cuts N]] [--timeout SECONDS] [--verbose] PATH...
//   fuzz_replay_<target> --seeds FOLDER
//
// Each file (folders are walked) is one case: the whole input, then with --sweep its prefixes:
// every one of a file up to --sweep-max bytes; with --sweep-dense, every one shorter than that many
// bytes and beyond it one every --sweep-stride bytes, and the last --sweep-stride of the file again
// each one, whatever the file's size (a stride that is prime and no longer than the format's
// smallest record cuts every record, at every phase of any power-of-two alignment); with
// --sweep-cuts, a long file's stride widens to the least prime that keeps its strided cuts to N. A case fails on an exception outside the system's own family, on a hang past the timeout,
// and for targets whose records read to their last byte, on a prefix of an accepted input that is
// accepted too. Crashes, sanitizer reports and huge allocations end the process with the input
// named. The last line reads "N passed, N failed"; the exit code is 1 when any case failed.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" [[gnu::weak]] void __sanitizer_set_death_callback(void (*callback)());
// A target's own set-up before the first input, as libFuzzer runs it.
extern "C" [[gnu::weak]] int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;
using tev::fuzz::Bytes;

// What is running now, kept ready for the signal handler and the sanitizers' death callback.
char g_current[1024] = "";
int g_passed = 0;
int g_failed = 0;

void write_err(const char* text) { (void)!::write(2, text, std::strlen(text)); }

void report_death()
{
    char line[1200];
    std::snprintf(line, sizeof line, "FAILED (crash) %s\n%d passed, %d failed\n", g_current, g_passed,
                  g_failed + 1);
    write_err(line);
}

// An abort (a failed check of a target, std::terminate) or a crash without a sanitizer.
void on_fatal(int sig)
{
    report_death();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void on_alarm(int)
{
    write_err("FAILED (hang) ");
    write_err(g_current);
    write_err("\n");
    char line[64];
    std::snprintf(line, sizeof line, "%d passed, %d failed\n", g_passed, g_failed + 1);
    write_err(line);
    ::_exit(1);
}

void set_current(const std::string& file, std::size_t prefix, std::size_t size)
{
    if (prefix == size)
        std::snprintf(g_current, sizeof g_current, "%s (%zu bytes)", file.c_str(), size);
    else
        std::snprintf(g_current, sizeof g_current, "%s (prefix of %zu of %zu bytes)", file.c_str(), prefix, size);
}

// One input; false with the reason on an exception from outside the system's family.
bool run_one(const std::uint8_t* data, std::size_t size, unsigned timeout, std::string& why)
{
    // A copy of exactly the size, so reading one byte too far is caught.
    std::vector<std::uint8_t> copy(data, data + size);
    ::alarm(timeout);
    try {
        LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
    } catch (const std::exception& e) {
        ::alarm(0);
        why = std::string("exception: ") + e.what();
        return false;
    } catch (...) {
        ::alarm(0);
        why = "unknown exception";
        return false;
    }
    ::alarm(0);
    return true;
}

void collect(const fs::path& path, std::vector<fs::path>& files)
{
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        for (const auto& entry : fs::recursive_directory_iterator(path, ec))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    } else if (fs::exists(path, ec)) {
        files.push_back(path);
    }
}

bool read_file(const fs::path& path, Bytes& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int write_seeds(const std::string& folder)
{
    const tev::fuzz::TargetInfo& info = tev::fuzz::target_info();
    std::error_code ec;
    fs::create_directories(folder, ec);
    tev::fuzz::SeedSink sink(folder);
    tev::fuzz::init_once();
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(nullptr, nullptr);
    if (info.seeds)
        info.seeds(sink);
    std::printf("%s: %d seeds written to %s\n", info.name, sink.count(), folder.c_str());
    return 0;
}

// The prefix length after n: every one when no stride is set; else every one below the dense
// limit and in the last `tail` bytes of the file, and one every stride between.
std::size_t next_cut(std::size_t n, std::size_t size, std::size_t dense, std::size_t stride, std::size_t tail)
{
    if (dense == 0 || stride == 0 || n + 1 < dense || n + 1 + tail >= size)
        return n + 1;
    return std::min(n + stride, size - tail);
}

bool is_prime(std::size_t n)
{
    if (n < 2)
        return false;
    for (std::size_t d = 2; d * d <= n; ++d)
        if (n % d == 0)
            return false;
    return true;
}

// The stride for a file: the given one, or for a long file the least prime that keeps its strided
// cuts to `most` (each cut reads the prefix again, so a dense stride costs a long file the square
// of its length).
std::size_t file_stride(std::size_t size, std::size_t dense, std::size_t stride, std::size_t most)
{
    if (most == 0 || stride == 0 || size <= dense + stride)
        return stride;
    const std::size_t span = size - dense - stride;
    if (span / stride <= most)
        return stride;
    std::size_t wider = (span + most - 1) / most;
    while (!is_prime(wider))
        ++wider;
    return wider;
}

int usage()
{
    std::fprintf(
        stderr,
        "usage: fuzz_replay_<target> [--sweep] [--sweep-max BYTES] [--sweep-dense BYTES "
        "--sweep-stride BYTES [--sweep-cuts N]] [--timeout SECONDS] [--verbose] PATH...\n       fuzz_replay_<target> --seeds FOLDER\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool sweep = false;
    bool verbose = false;
    std::size_t sweep_max = 64 * 1024;
    std::size_t sweep_dense = 0;
    std::size_t sweep_stride = 0;
    std::size_t sweep_cuts = 0;
    unsigned timeout = 20;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sweep") {
            sweep = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--sweep-max" && i + 1 < argc) {
            sweep_max = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--sweep-dense" && i + 1 < argc) {
            sweep_dense = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--sweep-stride" && i + 1 < argc) {
            sweep_stride = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--sweep-cuts" && i + 1 < argc) {
            sweep_cuts = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--timeout" && i + 1 < argc) {
            timeout = unsigned(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--seeds" && i + 1 < argc) {
            return write_seeds(argv[++i]);
        } else if (!arg.empty() && arg[0] == '-') {
            return usage();
        } else {
            collect(arg, files);
        }
    }
    std::sort(files.begin(), files.end());

    const tev::fuzz::TargetInfo& info = tev::fuzz::target_info();
    ::signal(SIGALRM, on_alarm);
    // The sanitizers report crashes themselves and then call report_death.
    ::signal(SIGABRT, on_fatal);
    if (!__sanitizer_set_death_callback)
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
            ::signal(sig, on_fatal);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(report_death);
    tev::fuzz::init_once();
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    const auto start = std::chrono::steady_clock::now();
    std::size_t prefixes = 0;
    for (const fs::path& path : files) {
        const std::string name = path.string();
        Bytes data;
        if (!read_file(path, data)) {
            std::printf("FAILED %s: cannot read the file\n", name.c_str());
            ++g_failed;
            continue;
        }
        std::string why;
        set_current(name, data.size(), data.size());
        bool ok = run_one(data.data(), data.size(), timeout, why);
        const bool accepted = ok && tev::fuzz::last_outcome() == tev::fuzz::Outcome::accepted;
        std::size_t accepted_prefixes = 0;
        const bool strided = sweep_dense > 0 && sweep_stride > 0;
        if (ok && sweep && (strided || data.size() <= sweep_max)) {
            const std::size_t stride = file_stride(data.size(), sweep_dense, sweep_stride, sweep_cuts);
            for (std::size_t n = 0; n < data.size() && ok;
                 n = next_cut(n, data.size(), sweep_dense, stride, sweep_stride)) {
                set_current(name, n, data.size());
                ok = run_one(data.data(), n, timeout, why);
                ++prefixes;
                if (ok && tev::fuzz::last_outcome() == tev::fuzz::Outcome::accepted) {
                    ++accepted_prefixes;
                    if (info.prefixes_fail && accepted &&
                        !(info.prefix_may_pass && info.prefix_may_pass(data.data(), data.size(), n))) {
                        ok = false;
                        why = "a prefix of " + std::to_string(n) + " bytes was accepted";
                    }
                }
            }
        }
        if (ok) {
            ++g_passed;
            if (verbose)
                std::printf("Passed %s (%zu bytes, %s, %zu prefixes accepted)\n", name.c_str(), data.size(),
                            accepted ? "accepted" : "refused", accepted_prefixes);
        } else {
            ++g_failed;
            std::printf("FAILED %s: %s\n", g_current, why.c_str());
        }
        std::fflush(stdout);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %zu files, %zu prefixes in %.1f s\n", info.name, files.size(), prefixes, seconds);
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed ? 1 : 0;
}
