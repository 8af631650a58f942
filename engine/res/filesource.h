#pragma once

// The file-system source of the resource manager: a folder whose files it serves by name.

#include <string>

#include "engine/base/files.h"
#include "engine/res/resource.h"

namespace tev {

class FileResSource : public ResSource {
public:
    // The folder is a prefix joined to names by concatenation, so it ends with '/' (empty for the
    // current folder).
    explicit FileResSource(const FilePath& folder, bool read_only = false);

    // A file buffer opened for reading with the file's modification time; empty when the file is
    // missing, cannot be opened or the name is refused.
    SharedPtr<ResFile> open_read(const FilePath& name) override;
    // A file buffer writing safely (nothing reaches the file before ResFile::commit); empty for a
    // read-only source, a refused name or a file that cannot be created.
    SharedPtr<ResFile> open_write(const FilePath& name) override;
    bool make_relative(FilePath& name) override;
    bool exists(FilePath& name) override;

    // The name itself when it is absolute, else folder + name.
    std::string full_name(const FilePath& name) const;
    // Whether the source serves the name at all: a name with a ".." part is refused, and an
    // absolute one is served only when it lies inside the source's folder.
    bool accepts(const FilePath& name) const;

    const FilePath& folder() const { return m_folder; }
    bool read_only() const { return m_read_only; }

private:
    FilePath m_folder;
    bool m_read_only;
};

} // namespace tev
