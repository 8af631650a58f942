/*
 * Serves files below one folder to the resource manager, for reading and for writing. Each request
 * first passes accepts, then full_name turns the name into a path by plain concatenation. Refusals
 * and files that cannot be opened come back as empty results, not exceptions, so the caller can go
 * on to its next path or source.
 */
#include "engine/res/filesource.h"

#include "engine/base/exception.h"

namespace tev {

void ResFile::commit()
{
    // Any other kind of buffer, or none, makes the cast null and the commit does nothing.
    if (auto* file = dynamic_cast<FileBuffer*>(buffer.get()))
        file->commit();
}

FileResSource::FileResSource(const FilePath& folder, bool read_only)
    : m_folder(folder.str()), m_read_only(read_only)
{
}

std::string FileResSource::full_name(const FilePath& name) const
{
    if (name.is_absolute())
        return name.str();
    return m_folder + name.str();
}

bool FileResSource::accepts(const FilePath& name) const
{
    if (name.has_parent_reference())
        return false;
    if (!name.is_absolute())
        return true;
    // The folder as an absolute prefix (a relative folder lies below the working folder); one that
    // climbs with ".." cannot be compared by its text, so it serves no absolute names.
    if (m_folder.has_parent_reference())
        return false;
    const std::string prefix =
        m_folder.is_absolute() ? m_folder.str() : get_current_dir() + m_folder.str();
    const std::string& text = name.str();
    // The folder's own path is refused as well as shorter ones: a name must have text after the
    // prefix.
    if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0)
        return false;
    // A prefix without a final slash must be followed by one in the name: "/data" takes in
    // "/data/a.png" but not "/database/a.png".
    return prefix.back() == '/' || text[prefix.size()] == '/';
}

SharedPtr<ResFile> FileResSource::open_read(const FilePath& name)
{
    if (name.empty() || !accepts(name))
        return {};
    const std::string full = full_name(name);
    // A folder opens for reading on Linux but reads nothing: not a file for the loaders.
    if (!is_regular_file(full))
        return {};
    SharedPtr<Buffer> buffer;
    try {
        buffer = SharedPtr<Buffer>(new FileBuffer(full, BM_READ));
    } catch (const Exception&) {
        return {};
    }
    SharedPtr<ResFile> file(new ResFile);
    file->source = this;
    file->buffer = buffer;
    file->time = file_mtime(full);
    return file;
}

SharedPtr<ResFile> FileResSource::open_write(const FilePath& name)
{
    if (m_read_only || name.empty() || !accepts(name))
        return {};
    const std::string full = full_name(name);
    SharedPtr<Buffer> buffer;
    try {
        buffer = SharedPtr<Buffer>(new FileBuffer(full, BM_CREATE | BM_WRITE));
    } catch (const Exception&) {
        return {};
    }
    SharedPtr<ResFile> file(new ResFile);
    file->source = this;
    file->buffer = buffer;
    file->time = 0;
    return file;
}

bool FileResSource::make_relative(FilePath& name)
{
    const std::string& text = name.str();
    const std::string& folder = m_folder.str();
    // Only the text is compared: with folder "res/", "res/a.png" becomes "a.png". An empty folder
    // matches every name and removes nothing.
    if (text.compare(0, folder.size(), folder) != 0)
        return false;
    name = FilePath(text.substr(folder.size()));
    return true;
}

bool FileResSource::exists(FilePath& name)
{
    if (name.empty() || !accepts(name))
        return false;
    const std::string full = full_name(name);
    if (!file_exists(full))
        return false;
    // The caller's name becomes the full path only on success; a failed check leaves it as it was.
    name = FilePath(full);
    return true;
}

} // namespace tev
