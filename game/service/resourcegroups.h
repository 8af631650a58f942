#pragma once

// The resource groups' name rules, apart so that they can be tested without a game: which folder a
// registered name belongs to, and the room of a location file.

#include <string>

namespace tev::groups {

// The folders of the game's own files, loaded once with the first level group.
bool in_game_folders(const std::string& name);
// Names outside every group folder: the base group, loaded behind the first frames.
bool in_base(const std::string& name);
// A story scene's files: "data/story/" and the scene number.
bool in_story(const std::string& name, int scene);
// The room of a location file, "data/locations/loc" and the room's decimal digits; -1 for another
// name. Only the digits count: "loc12/room.sdb" is room 12, whatever follows.
int location_room(const std::string& name);

} // namespace tev::groups
