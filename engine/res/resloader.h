#pragma once

// The common loader pattern: open the file through the manager's sources and search paths, then
// let the concrete loader build the resource from it.

#include <string>

#include "engine/res/resource.h"

namespace tev {

class SimpleResLoader : public ResLoader {
public:
    // Opens the key's name through Res::open_read and builds the resource from it; the record
    // keeps the file's time, its source and this loader. Empty when the file is missing or the
    // resource cannot be built; a file above the size limit fails. The key is not changed.
    // These loaders cannot write back (ResLoader's store), and are out of date when their file is
    // newer (ResLoader's up_to_date).
    SharedPtr<ResRecord> load(ResKey& key) override;

    // Builds the resource from the opened file; empty when it cannot. Reader exceptions pass on.
    virtual SharedPtr<Resource> load_from_file(const ResKey& key, const SharedPtr<ResFile>& file) = 0;
};

// The lower-case extension of the key's name, for the loaders that choose by extension.
std::string key_extension(const ResKey& key);

} // namespace tev
