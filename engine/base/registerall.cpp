/*
 * Walks the block order by enumerator value and, at each position, calls the table entries that
 * carry that block; the foundation types are registered from here at their own position.
 */
#include "engine/base/registerall.h"

#include <string>

#include "engine/base/class.h"
#include "engine/base/files.h"
#include "engine/base/sharedptr.h"

namespace tev {

void register_foundation_types()
{
    using namespace rtti;
    FundamentalDesc<int>::instance();
    FundamentalDesc<float>::instance();
    FundamentalDesc<bool>::instance();
    FundamentalDesc<std::string>::instance();
    FundamentalDesc<FilePath>::instance();
    register_class<RefCounter>();
}

void run_blocks(std::span<const BlockEntry> blocks)
{
    // Relies on ui staying the last enumerator: a block placed after it would never run.
    constexpr int count = static_cast<int>(RegistrationBlock::ui) + 1;
    for (int i = 0; i < count; ++i) {
        const auto block = static_cast<RegistrationBlock>(i);
        if (block == RegistrationBlock::foundation) {
            register_foundation_types();
            continue;
        }
        for (const BlockEntry& entry : blocks) {
            if (entry.block == block)
                entry.run();
        }
    }
}

} // namespace tev
