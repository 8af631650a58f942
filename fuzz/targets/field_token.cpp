// The records of the field's tokens as level maps hold them: a selector byte (0 token, 1 cargo,
// 2 big token, 3 lock, 4 block, 5 box, 6 prize), then the record. A small skin of its own gives each class a node to
// reload from, without sprites. What reads back writes the same bytes again.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "engine/base/tstream.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinnode.h"
#include "fuzz/fuzz.h"
#include "fuzz/records.h"
#include "game/field/bigtoken.h"
#include "game/field/block.h"
#include "game/field/cargo.h"
#include "game/field/prize.h"
#include "game/field/token.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;
using fuzz::record_of;

// Takes the first input byte as the choice of a token class and the rest as that class's record,
// which is read, written, read into a second object and written again; the two writings must
// match. The skin text is parsed once, before any token is made, and the seeds load their tokens
// from its "kinds" nodes by path. The selectors given in the seeds must agree with the cases in
// the run, and the paths with the node names here.
constexpr const char* k_skin =
    "item { size \"(52,52)\" tip \"\" sprite \"\" }\n"
    "token : item { gen 1 fall_speed 900 fall_acceleration 3000 swap_speed 420 swap_acceleration 5000\n"
    "  bounce_speed 160 bounce_acceleration 2400 fade_time 300 }\n"
    "kinds {\n"
    "  plain [class tev::Token] : token {}\n"
    "  coin [class tev::Cargo] : token { type gold count 1 }\n"
    "  big [class tev::BigToken] : token { dims \"(2,2)\" explosion \"\" }\n"
    "  lock [class tev::Lock] : token { dims \"(1,1)\" explosion \"\" }\n"
    "  block [class tev::Block] : token { dims \"(1,1)\" explosion \"\" }\n"
    "  box [class tev::Box] : token {}\n"
    "  prize [class tev::Prize] : token {}\n"
    "}\n";

// The skin is static, so one instance serves all inputs and later calls return at once. It is
// created only after the text has parsed: if parsing throws, the pointer stays null and the next
// call tries again.
void start_skin()
{
    static std::unique_ptr<Skin> skin;
    if (skin)
        return;
    StringStream ss(k_skin);
    SkinDocument doc;
    doc.read_text(ss.stream());
    skin = std::make_unique<Skin>();
    skin->root().merge(*doc.root());
}

// Compares the two writings, not the input with the first one, so an accepted input may differ
// from what the writer produces. The name serves only the failure message.
template <class T>
void round_trip(std::vector<u8> bytes, const char* what)
{
    T token;
    fuzz::read_whole(token, std::move(bytes));
    const std::vector<u8> once = record_of(token);
    T back;
    fuzz::read_back(back, once);
    if (record_of(back) != once) {
        std::fprintf(stderr, "%s record did not read back the same\n", what);
        std::abort();
    }
}

// Returns false when no class was chosen: for an empty input or a selector above 6. A refused
// record leaves by exception, so true means that the whole round trip was done.
bool run(const std::vector<u8>& input)
{
    start_skin();
    if (input.empty())
        return false;
    // The emptiness test above makes begin() + 1 valid. An input of the single byte 3 gives a lock
    // with an empty record.
    std::vector<u8> bytes(input.begin() + 1, input.end());
    switch (input[0]) {
    case 0: round_trip<Token>(std::move(bytes), "token"); break;
    case 1: round_trip<Cargo>(std::move(bytes), "cargo"); break;
    case 2: round_trip<BigToken>(std::move(bytes), "big token"); break;
    case 3: round_trip<Lock>(std::move(bytes), "lock"); break;
    case 4: round_trip<Block>(std::move(bytes), "block"); break;
    case 5: round_trip<Box>(std::move(bytes), "box"); break;
    case 6: round_trip<Prize>(std::move(bytes), "prize"); break;
    default: return false;
    }
    return true;
}

// Callers name T explicitly, which lets a lambda without captures convert to the function pointer.
template <class T>
fuzz::Bytes seed(std::uint8_t selector, const char* node, void (*dress)(T&) = nullptr)
{
    T token;
    token.load(SkinPath(node));
    // Runs after the load, so the values it sets are the ones that reach the record.
    if (dress)
        dress(token);
    // Braces make one byte that holds the selector: 3 gives {3}, and the record follows it.
    fuzz::Bytes out{selector};
    const std::vector<u8> record = record_of(token);
    out.insert(out.end(), record.begin(), record.end());
    return out;
}

void seeds(fuzz::SeedSink& out)
{
    start_skin();
    // A token caught in motion, so the record carries a cell, a velocity and a fall count.
    out.add("token.bin", seed<Token>(0, "kinds.plain", [](Token& t) {
                t.m_cell = {3, 4};
                t.m_prize = 1;
                t.m_moving = true;
                t.m_velocity = {0.0f, 250.0f};
                t.m_fall_count = 2;
            }));
    out.add("cargo.bin", seed<Cargo>(1, "kinds.coin", [](Cargo& c) {
                c.m_dying = true;
                c.m_leave_delay = 120;
            }));
    // The big token and the lock are written just as the skin loads them, with no state added.
    out.add("big.bin", seed<BigToken>(2, "kinds.big"));
    out.add("lock.bin", seed<Lock>(3, "kinds.lock"));
    out.add("block.bin", seed<Block>(4, "kinds.block", [](Block& b) { b.m_prize = 0; }));
    out.add("box.bin", seed<Box>(5, "kinds.box", [](Box& b) { b.m_cell = {2, 0}; }));
    out.add("prize.bin", seed<Prize>(6, "kinds.prize", [](Prize& p) { p.m_prize = 1; }));
}

} // namespace

TEV_FUZZ_TARGET_INFO("field_token", true, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    const std::vector<u8> input(data, data + size);
    fuzz::guarded([&] { return run(input); });
    return 0;
}

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::field_blocks(); }
