#pragma once

// What the profile-file targets share: the file's profiles read as the bytes hold them, with no
// check or repair, and the rule for the prefixes of an accepted file.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "engine/base/storage.h"
#include "fuzz/tempfolder.h"
#include "game/data/profilemanager.h"

namespace tev::fuzz {

inline std::vector<u8> bytes_of_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

// The manager's profiles saved as the work file of that name: the file's bytes.
inline std::vector<u8> saved_file(ProfileManager& m, const std::string& name)
{
    const std::string file = write_work_file(name, nullptr, 0);
    m.m_file = file;
    m.save();
    return bytes_of_file(file);
}

// The file's profiles as written; the position after the last one. Fails as the reader does.
inline std::size_t read_raw_profiles(const std::uint8_t* data, std::size_t size, std::vector<Profile>* out)
{
    std::vector<u8> bytes(data, data + size);
    MemBuffer buffer(BM_READ);
    buffer.swap(bytes);
    BStream s(&buffer);
    read_version(s, 0);
    ProfileManager::Common common;
    common.read(s);
    const u32 count = read_count(s, 1);
    for (u32 i = 0; i < count; ++i) {
        Profile p;
        p.read(s);
        if (out)
            out->push_back(p);
    }
    return s.tell();
}

// The current name ends the file, and a file cut inside it still loads: a prefix may pass once it
// holds every profile.
inline bool game_cfg_prefix_may_pass(const std::uint8_t* whole, std::size_t size, std::size_t prefix)
{
    try {
        return prefix >= read_raw_profiles(whole, size, nullptr);
    } catch (const Exception&) {
        return false;
    }
}

} // namespace tev::fuzz
