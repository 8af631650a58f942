#pragma once

// The field's decoration overlays for tev_imagegen: plates, ice, liana, gloom, road pieces and
// border pieces, each 64 x 64 with alpha, drawn over a 52-pixel cell.

#include <filesystem>
#include <vector>

namespace tev::tools {

// The road masks that get a picture: a direction bit per road neighbour (1 +x, 2 +y, 4 -x, 8 -y),
// plus 16 at a road end.
std::vector<int> road_masks();

// Writes data/images/field/ under the program folder.
void field_art(const std::filesystem::path& root);

} // namespace tev::tools
