#pragma once

// The boards of the story's missions: the level text each mission's map is written from. An
// authored board, tools/story/boards/m<N>.level, is taken as written; a mission without one gets a
// small generated board so that the story stays playable while its boards are being written.

#include <cstddef>
#include <filesystem>
#include <string>

namespace tev::tools {

struct BoardMission {
    int id = 0;
    bool fight = false;
    std::size_t prizes = 0; // the prize tokens the board carries, in prize order
};

// The generated board of a mission that has no authored one.
std::string generated_board(const BoardMission& m);

// The mission's authored board from the boards folder if it holds "m<N>.level", else the generated
// one. An unreadable or oversized file stops with its name.
std::string story_board(const std::filesystem::path& boards, const BoardMission& m);

} // namespace tev::tools
