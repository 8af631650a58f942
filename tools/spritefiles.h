#pragma once

// Sprite files made from authored tools documents (tools/sprites/*.sdt, never shipped). A tools
// document is a skin document attached over the program folder's skin, so its nodes derive from
// the engine's base nodes and the game's. Each top-level node tagged <sprite_file> becomes one
// sprite file: its tree is made as the game makes a child sprite (create_sprite), its "file" names
// the resource it is written to, and an optional "logic" node gives the top sprite its table of
// named state fields, which no skin node can, and an optional "picked" list ("{ door lamp }") names
// the sprites of the tree that are picked by themselves (pick mode 2), as a location's zones are:
//
//     head <sprite_file> [class tev::ImageSprite] : token_picture
//     {
//       file "data/field/head.spr"
//       logic
//       {
//         state { width 1  shift 8  values "idle moving" }
//         light { width 1  shift 9 }
//       }
//       ...
//     }
//
// Files are written with the engine's sprite records (the form the sprite loader reads), safely,
// and only inside the program folder, which the services have made the working folder.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/sharedptr.h"
#include "engine/base/types.h"
#include "engine/skin/skinpath.h"

namespace tev {

class Sprite;

namespace tools {

struct SpriteFile {
    // The resource name, relative to the program folder ("data/field/head.spr").
    std::string name;
    SharedPtr<Sprite> sprite;
};

// Reads the document and merges it into the skin; the paths of its sprite file nodes, in document
// order. Fails with the text reader's error (file and line) for a broken document, and when a top
// node of it is already a node of the skin.
std::vector<SkinPath> attach_tools_document(const std::filesystem::path& file);

// The sprite file of a node: the tree its class makes, with the node's logic table on the top.
// Fails with the skin's and the reflection system's errors ("node not found [<node>.file]" for a
// node that names no file), and for a name outside the program folder or without ".spr".
SpriteFile sprite_file_from_node(const SkinPath& path);

// The file's bytes: the sprite's shared-object record.
std::vector<u8> sprite_bytes(const SharedPtr<Sprite>& sprite);

// Writes every file through the safe-writing commit (a temp file renamed over the target); a name
// given twice fails before anything is written.
void write_sprite_files(const std::vector<SpriteFile>& files);

} // namespace tools
} // namespace tev
