#include "engine/ui/skinlist.h"

#include <string>

#include "engine/skin/skinreader.h"

namespace tev {

std::vector<StrCache> required_child_ids(const SkinPath& path)
{
    if (!skin_node_exists(path)) {
        // Reading the missing node raises the skin's own error.
        std::string missing;
        read_skin_text(path, missing);
    }
    std::vector<StrCache> ids;
    skin_child_ids(path, ids);
    return ids;
}

} // namespace tev
