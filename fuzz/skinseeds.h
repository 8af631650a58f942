#pragma once

// Skin document texts that use every part of the text form, shared by the text and binary targets.

#include <vector>

namespace tev::fuzz {

struct SkinSeed {
    const char* name;
    const char* text;
};

const std::vector<SkinSeed>& skin_seed_texts();

} // namespace tev::fuzz
