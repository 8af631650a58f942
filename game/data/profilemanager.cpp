#include "game/data/profilemanager.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "engine/base/files.h"
#include "engine/base/storage.h"
#include "engine/base/textutil.h"
#include "game/data/gamedata.h"

namespace tev {

namespace {

constexpr u8 file_version = 0;
constexpr u8 common_version = 1;
// Names tried when an unreadable file is moved aside: ".broken", then ".broken.1" and on.
constexpr int broken_names = 1000;

// The fewest bytes a profile record takes: a count of records is checked against it.
u32 min_record_size()
{
    static const u32 size = [] {
        Profile empty;
        empty.audio.volumes.clear();
        MemBuffer buffer;
        BStream s(&buffer);
        empty.write(s);
        return buffer.size();
    }();
    return size;
}

// read_file's answer for a file that reads well as far as it goes and then ends early.
constexpr int cut_short = -2;

// A read that asked for more bytes than the file had left: the streams' one text for it.
bool ran_out(const std::exception& e)
{
    static constexpr std::string_view ending = "unexpected end of buffer.";
    const std::string_view text = e.what();
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// 0 when something is at the path; otherwise why not (ENOENT when nothing is there).
int look_at(const std::string& path)
{
    struct stat st;
    errno = 0;
    if (::stat(path.c_str(), &st) == 0)
        return 0;
    return errno ? errno : EIO;
}

// The whole file, or the OS error that kept it from being read. A file past the size limit reads
// as nothing, which no profile file is.
int read_bytes(const std::string& path, MemBuffer& out)
{
    errno = 0;
    const int fd = open_file(path, BM_READ);
    if (fd < 0)
        return errno ? errno : EIO;
    const long long length = file_length(fd);
    int error = length < 0 ? (errno ? errno : EIO) : 0;
    if (!error && length <= static_cast<long long>(k_max_file_size)) {
        std::vector<u8> block(64 * 1024);
        for (;;) {
            errno = 0;
            const int n = file_read(fd, block.data(), static_cast<u32>(block.size()));
            if (n < 0) {
                error = errno ? errno : EIO;
                break;
            }
            if (n == 0)
                break;
            out.write(block.data(), static_cast<u32>(n));
            if (out.size() > k_max_file_size)
                break;
        }
    }
    file_close(fd);
    out.seek(0, SO_BEGIN);
    return error;
}

// The current name ends the file. A file cut inside it keeps its profiles: the name becomes empty
// and no profile is current.
std::string read_current_name(BStream& s)
{
    if (s.remaining() >= 4) {
        u32 length = 0;
        s >> length;
        if (length <= s.remaining()) {
            std::string name(length, '\0');
            if (length)
                s.read_exact(name.data(), length);
            return name;
        }
    }
    log_error("The profile file ends inside the current profile's name; no profile is current.", __FILE__,
              __LINE__);
    return std::string();
}

// The file's descriptor keeps no buffer of its own, and a record's fields would otherwise cost a
// system call each: they gather in one block that goes to the file whenever it fills. A long game
// is over a megabyte, and a block that size would be fresh memory to fault in on every save.
class BlockWriter : public Buffer {
public:
    explicit BlockWriter(FileBuffer& file) : Buffer(BM_CREATE | BM_WRITE), m_file(file) { m_block.reserve(block_size); }

    u32 write(const void* data, u32 size) override
    {
        if (m_block.size() + size > block_size) {
            flush();
            if (size >= block_size) {
                m_file.write(data, size);
                m_written += size;
                return size;
            }
        }
        const u8* bytes = static_cast<const u8*>(data);
        m_block.insert(m_block.end(), bytes, bytes + size);
        return size;
    }
    void flush()
    {
        if (m_block.empty())
            return;
        m_file.write(m_block.data(), static_cast<u32>(m_block.size()));
        m_written += m_block.size();
        m_block.clear();
    }
    u32 read(void*, u32) override { return 0; }
    // Only the position can be asked for: writing never goes back.
    u32 seek(int, const u32&) override { return size(); }
    bool eof() override { return true; }
    std::string name() override { return m_file.name(); }
    u32 size() override { return static_cast<u32>(m_written + m_block.size()); }

private:
    static constexpr std::size_t block_size = 64 * 1024;
    FileBuffer& m_file;
    std::vector<u8> m_block;
    std::size_t m_written = 0;
};

} // namespace

void ProfileManager::Common::write(BStream& s) const
{
    write_version(s, common_version);
    s << u8(0);
}

void ProfileManager::Common::read(BStream& s)
{
    if (read_version(s, common_version) == 1) {
        u8 reserved = 0;
        s >> reserved;
    }
    m_reserved = 0;
}

int ProfileManager::load(const std::string& path)
{
    m_file = !path.empty() && path[0] == '/' ? path : get_current_dir() + path;
    m_kept_as.clear();
    m_read_error = 0;
    std::string source = m_file;
    int error = look_at(m_file);
    if (error == ENOENT || error == ENOTDIR) {
        // A save interrupted between its steps leaves only the temp file: complete when the save
        // got as far as the rename, cut short when it was killed while writing.
        source = m_file + ".temp";
        if (!is_regular_file(source))
            return lr_missing;
        error = 0;
    }
    if (!error)
        error = read_file(source, source != m_file);
    if (error > 0) {
        forget_profiles();
        m_read_error = error;
        m_save_refused = true;
        log_error("The profile file " + quote_text(source) + " could not be read (" + std::strerror(error) +
                      "); it is left as it is, and the profiles will not be saved.",
                  __FILE__, __LINE__);
        return lr_unreadable;
    }
    if (error == cut_short && source != m_file) {
        // The first save was killed before its file was complete: nothing was ever saved, so
        // there is nothing to keep aside and nothing to tell the player.
        forget_profiles();
        remove_file(source);
        log_error("The profile file " + quote_text(source) +
                      " was left incomplete by a save that did not finish; it is removed.",
                  __FILE__, __LINE__);
        return lr_missing;
    }
    if (error < 0) {
        forget_profiles();
        set_aside(source);
        return lr_damaged;
    }
    if (source != m_file)
        rename_file(source, m_file);
    for (Profile& p : m_profiles)
        p.repair_values();
    if (const GameData* data = GameData::instance())
        check_profiles(*data);
    m_current = find(m_current_name);
    if (m_current) {
        emit_profile_changed(m_current);
        m_current->activate();
    }
    return lr_read;
}

int ProfileManager::read_file(const std::string& path, bool whole)
{
    MemBuffer bytes;
    if (const int error = read_bytes(path, bytes))
        return error;
    try {
        BStream s(&bytes);
        read_version(s, file_version);
        m_common.read(s);
        forget_profiles();
        const u32 count = read_count(s, min_record_size());
        for (u32 i = 0; i < count; ++i)
            m_profiles.emplace_back().read(s);
        if (whole) {
            // The name is the last thing a save writes: a file that holds all of it, and nothing
            // after it, was written to its end.
            u32 length = 0;
            s >> length;
            if (length > s.remaining())
                return cut_short;
            if (length != s.remaining())
                return -1;
            m_current_name.assign(length, '\0');
            if (length)
                s.read_exact(m_current_name.data(), length);
        } else {
            m_current_name = read_current_name(s);
        }
    } catch (const std::exception& e) {
        return ran_out(e) ? cut_short : -1;
    } catch (...) {
        return -1;
    }
    return 0;
}

void ProfileManager::forget_profiles()
{
    m_current = nullptr;
    m_current_name.clear();
    m_profiles.clear();
}

void ProfileManager::set_aside(const std::string& path)
{
    // Only a file is moved: an empty path names the working folder.
    if (is_regular_file(path)) {
        for (int i = 0; i < broken_names; ++i) {
            const std::string aside = m_file + ".broken" + (i ? "." + std::to_string(i) : std::string());
            if (rename_file_no_replace(path, aside) == 0) {
                m_kept_as = aside;
                return;
            }
            if (errno != EEXIST)
                break;
        }
    }
    m_kept_as = path;
    m_save_refused = true;
    log_error("The unreadable profile file " + quote_text(path) +
                  " could not be moved aside; the profiles will not be saved.",
              __FILE__, __LINE__);
}

bool ProfileManager::save()
{
    if (m_file.empty())
        return true;
    if (m_save_refused) {
        log_error("Profiles not saved: the unreadable file " + quote_text(m_kept_as.empty() ? m_file : m_kept_as) +
                      " is still in place.",
                  __FILE__, __LINE__);
        return false;
    }
    int error = 0;
    std::string what;
    errno = 0;
    try {
        FileBuffer file(m_file, BM_WRITE | BM_CREATE);
        {
            BlockWriter bytes(file);
            BStream s(&bytes);
            write_version(s, file_version);
            m_common.write(s);
            write_count(s, m_profiles.size());
            for (const Profile& p : m_profiles)
                p.write(s);
            s << m_current_name;
            bytes.flush();
        }
        // A short write fails the commit.
        file.commit();
    } catch (const std::exception& e) {
        // The file layer leaves the OS error in errno.
        error = errno ? errno : EIO;
        what = e.what();
    } catch (...) {
        error = errno ? errno : EIO;
    }
    if (!error) {
        m_save_error = 0;
        return true;
    }
    log_error("Unable to save the profiles: " + (what.empty() ? std::string() : what + ": ") + std::strerror(error),
              __FILE__, __LINE__);
    const bool first = m_save_error == 0;
    m_save_error = error;
    if (first)
        m_save_failed.emit(error);
    return false;
}

std::string profile_error_words(int error)
{
    const char* word = "other";
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        word = "full";
        break;
    case EROFS:
        word = "read_only";
        break;
    case EACCES:
    case EPERM:
        word = "denied";
        break;
    case EIO:
        word = "io";
        break;
    case EISDIR:
        word = "folder";
        break;
    default:
        break;
    }
    return std::string("{#profiles.cause.") + word + "}";
}

void ProfileManager::create(const std::string& name)
{
    if (find(name))
        return;
    Profile& added = m_current ? m_profiles.emplace_back(*m_current) : m_profiles.emplace_back();
    added.set_name(name);
}

void ProfileManager::remove(const std::string& name)
{
    for (auto it = m_profiles.begin(); it != m_profiles.end(); ++it) {
        if (it->name() != name)
            continue;
        // The current profile may have been selected under another spelling.
        if (&*it == m_current || name == m_current_name) {
            m_current = nullptr;
            m_current_name.clear();
        }
        m_profiles.erase(it);
        return;
    }
}

void ProfileManager::select(const std::string& name)
{
    if (name == m_current_name)
        return;
    Profile* p = find(name);
    if (!p) {
        create(name);
        p = find(name);
    }
    m_current = p;
    m_current_name = name;
    emit_profile_changed(p);
    p->activate();
    m_changed.emit();
}

Profile* ProfileManager::find(const std::string& name)
{
    for (Profile& p : m_profiles)
        if (iequals(p.name().c_str(), name.c_str()))
            return &p;
    return nullptr;
}

void ProfileManager::check_profiles(const GameData& data)
{
    for (Profile& p : m_profiles) {
        p.repair_values();
        p.repair_against(data);
    }
}

} // namespace tev
