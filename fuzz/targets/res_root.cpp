// The resource root file, read as the resource manager does at start. A register file it names
// beside it is there too.

#include <string>

#include "engine/base/files.h"
#include "engine/res/res.h"
#include "fuzz/fuzz.h"
#include "fuzz/tempfolder.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

// Contents of the register file that the first two seeds name, written once by the entry point.
const char k_register[] = "TYPE \"class tev::Texture\"\nRES \"a.png\" 0\nRES \"b.png\" 1\n";

// The seeds cover quoted and bare words, relative and absolute folders, numbers with and without
// the "h" suffix, and, in the last one, lines meant to go wrong.
const char* const k_seeds[][2] = {
    {"full.root", "// the resource root\r\n"
                  "PATH \"data/Skin/\"\r\n"
                  "SOURCE 10 FILE \"Data/\"\r\n"
                  "SOURCE 0ah FILE \"patch/\" READ_ONLY\r\n"
                  "SOURCE 100 FILE \"/abs/res/\"\r\n"
                  "LANGUAGE EnG\r\n"
                  "PATH \"extra/\"\r\n"
                  "REGISTER \"files.reg\" MANAGE\r\n"},
    {"plain.root", "SOURCE 100 FILE \"\"\nPATH \"data/skin/\"\nREGISTER files.reg\n"},
    {"errors.root", "SOURCE 1 FILE res/\nSOURCE 2 FILE \"c:/res/\"\nLANGUAGE one \"#EOF#\" FOO"},
};

void seeds(fuzz::SeedSink& out)
{
    for (const auto& seed : k_seeds)
        out.add(seed[0], std::string_view(seed[1]));
}

} // namespace

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::res_blocks(); }
TEV_FUZZ_TARGET_INFO("res_root", false, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    // A function-local static runs its initializer once per process, so later inputs find
    // files.reg already there. It must come before read_root, which may follow a REGISTER line to
    // that file.
    static const bool registered = [] {
        // One less than the array's size, to keep the terminating zero out of the file.
        fuzz::write_work_file("files.reg", reinterpret_cast<const std::uint8_t*>(k_register), sizeof k_register - 1);
        return true;
    }();
    (void)registered;
    const std::string root = fuzz::write_work_file("default.root", data, size);
    Res res;
    fuzz::guarded([&] { res.read_root(FilePath(root)); });
    return 0;
}
