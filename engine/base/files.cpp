/*
 * Normalises and splits path texts, wraps the POSIX file calls, and builds on them a file buffer
 * that replaces its target only when the new content is complete. Such a buffer writes to a temp
 * file beside the target; commit syncs, closes and renames it, while destruction without a commit
 * removes it. A buffer opened only for reading works from a block read ahead, so its descriptor
 * can stand past the reader's own position. The low-level calls report failure by return value,
 * which the buffer's constructor and commit turn into exceptions.
 */
#include "engine/base/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/base/exception.h"
#include "engine/base/log.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "platform/os/os.h"

namespace tev {

// ---------------------------------------------------------------------------------------------
// FilePath

namespace {

struct PathParts {
    std::string drive; // "c:" or ""
    std::string dir;   // with leading and trailing separators as written
    std::string name;
    std::string ext;   // with its full stop
};

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The last separator ends the folder and the last full stop after it starts the extension:
// "c:/a.b/x.tar.gz" splits into "c:", "/a.b/", "x.tar" and ".gz".
PathParts split(const std::string& text)
{
    PathParts p;
    std::size_t pos = 0;
    if (text.size() >= 2 && text[1] == ':') {
        p.drive = text.substr(0, 2);
        pos = 2;
    }
    const std::size_t last_sep = text.find_last_of("/\\");
    std::size_t file_start = pos;
    // In a text such as "/:x" the only separator lies inside the two drive characters; without the
    // second test the folder length would wrap below zero.
    if (last_sep != std::string::npos && last_sep >= pos) {
        p.dir = text.substr(pos, last_sep + 1 - pos);
        file_start = last_sep + 1;
    }
    const std::string file = text.substr(file_start);
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos) {
        p.name = file;
    } else {
        p.name = file.substr(0, dot);
        p.ext = file.substr(dot);
    }
    return p;
}

} // namespace

// Bypasses assign, so neither case nor separators change.
FilePath FilePath::raw(std::string text)
{
    FilePath p;
    p.m_text = std::move(text);
    return p;
}

void FilePath::assign(const char* text)
{
    m_text = text ? text : "";
    // Absolute Linux paths name files outside the content tree, whose case is significant.
    if (m_text.empty() || m_text[0] != '/') {
        // Only ASCII letters are folded, whatever the locale, so the bytes of multi-byte UTF-8
        // characters stay intact.
        for (char& c : m_text) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
    }
    // A leading double backslash marks a network path and is kept, because is_absolute looks for
    // it: \\Srv\A\f becomes \\srv/a/f.
    const std::size_t start = (m_text.size() >= 2 && m_text[0] == '\\' && m_text[1] == '\\') ? 2 : 0;
    for (std::size_t i = start; i < m_text.size(); ++i) {
        if (m_text[i] == '\\')
            m_text[i] = '/';
    }
}

std::string FilePath::drive() const
{
    const PathParts p = split(m_text);
    return p.drive.empty() ? std::string() : p.drive + "/";
}

std::string FilePath::directory() const
{
    const PathParts p = split(m_text);
    return p.drive + p.dir;
}

std::string FilePath::folders() const
{
    std::string dir = split(m_text).dir;
    // Dropping the leading separator keeps folder_count and folder from seeing an empty first
    // folder: "c:/a/b/f.txt" gives "a/b/", thus two folders, "a/" and "b/".
    if (!dir.empty() && is_separator(dir[0]))
        dir.erase(0, 1);
    return dir;
}

u32 FilePath::folder_count() const
{
    u32 n = 0;
    for (char c : folders()) {
        if (c == '/')
            ++n;
    }
    return n;
}

std::string FilePath::folder(u32 i) const
{
    const std::string all = folders();
    std::size_t start = 0;
    // Each pass finds the slash that ends folder k. Running out of slashes before k reaches i
    // means the index is too large, and the result is empty.
    for (u32 k = 0;; ++k) {
        const std::size_t slash = all.find('/', start);
        if (slash == std::string::npos)
            return {};
        if (k == i)
            return all.substr(start, slash + 1 - start);
        start = slash + 1;
    }
}

std::string FilePath::file_name() const
{
    const PathParts p = split(m_text);
    return p.name.empty() ? std::string() : p.name + p.ext;
}

std::string FilePath::stem() const { return split(m_text).name; }

std::string FilePath::extension() const
{
    const std::string ext = split(m_text).ext;
    return ext.empty() ? ext : ext.substr(1);
}

void FilePath::replace_name(const std::string& name)
{
    m_text = directory() + name + "." + extension();
}

void FilePath::replace_extension(const std::string& extension)
{
    m_text = directory() + stem() + "." + extension;
}

bool FilePath::is_absolute() const
{
    if (m_text.empty())
        return false;
    return m_text.find(':') != std::string::npos || m_text[0] == '/' ||
           (m_text.size() >= 2 && m_text[0] == '\\' && m_text[1] == '\\');
}

std::vector<std::string> FilePath::components() const
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Runs of separators give no empty parts, and a drive counts as a part: "c:/a//b/" gives "c:",
    // "a" and "b". The start may end up one past the size, which ends the loop.
    while (start <= m_text.size()) {
        std::size_t end = start;
        while (end < m_text.size() && !is_separator(m_text[end]))
            ++end;
        if (end > start)
            parts.push_back(m_text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool FilePath::has_parent_reference() const
{
    for (const std::string& part : components()) {
        // Whole parts are compared, so a name like "a..b" does not count as a parent reference.
        if (part == "..")
            return true;
    }
    return false;
}

std::string operator+(const FilePath& a, const std::string& b) { return a.str() + b; }
std::string operator+(const FilePath& a, const char* b) { return a.str() + b; }
std::string operator+(const std::string& a, const FilePath& b) { return a + b.str(); }

AutoStream& operator<<(AutoStream& s, const FilePath& v) { return s << v.str(); }

AutoStream& operator>>(AutoStream& s, FilePath& v)
{
    std::string text;
    s >> text;
    v = FilePath::raw(std::move(text));
    return s;
}

TStream& operator<<(TStream& s, const FilePath& v) { return s << v.str(); }

TStream& operator>>(TStream& s, FilePath& v)
{
    // Unlike the binary form, text input goes through assign and is normalised.
    v.assign(s.read_token());
    return s;
}

// ---------------------------------------------------------------------------------------------
// Low-level calls

int open_file(const char* path, u32 mode)
{
    // Close-on-exec keeps the descriptor from leaking into programs this process starts.
    int flags = O_CLOEXEC;
    if (mode & BM_CREATE)
        flags |= O_CREAT | O_TRUNC;
    if (mode & BM_APPEND)
        flags |= O_APPEND;
    if ((mode & BM_READ) && (mode & BM_WRITE))
        flags |= O_RDWR;
    else if (mode & BM_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    int fd;
    do {
        fd = ::open(path, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    // A folder opens for reading here but reads as an empty file; it is not a file to open.
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        file_close(fd);
        // Set after the close, which could itself change errno.
        errno = EISDIR;
        return -1;
    }
    return fd;
}

int open_file(const std::string& path, u32 mode) { return open_file(path.c_str(), mode); }
int open_file(const FilePath& path, u32 mode) { return open_file(path.c_str(), mode); }

namespace {

// The whole transfer in chunks of at most 1 GiB, retried on EINTR: the bytes moved, -1 when the
// first call fails; a later failure or end of file stops with what was moved.
template <class Byte, class Call>
int transfer(Byte* data, u32 size, Call call)
{
    u32 done = 0;
    while (done < size) {
        const u32 chunk = std::min<u32>(size - done, u32(1) << 30);
        const ssize_t n = call(data + done, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done ? static_cast<int>(done) : -1;
        }
        if (n == 0)
            break;
        // A short count is no error: the next pass asks for the rest.
        done += static_cast<u32>(n);
    }
    return static_cast<int>(std::min<u32>(done, INT_MAX));
}

} // namespace

int file_read(int fd, void* data, u32 size)
{
    return transfer(static_cast<char*>(data), size, [fd](char* at, u32 n) { return ::read(fd, at, n); });
}

int file_write(int fd, const void* data, u32 size)
{
    return transfer(static_cast<const char*>(data), size,
                    [fd](const char* at, u32 n) { return ::write(fd, at, n); });
}

long long file_seek(int fd, int offset, u32 origin)
{
    off_t r;
    // The flags are tested in this order, so SO_BEGIN wins when several are set, and no flag at
    // all means the beginning. From the end the offset counts backwards: 10 with SO_END lands 10
    // bytes before the end.
    if (origin & SO_BEGIN)
        r = ::lseek(fd, offset, SEEK_SET);
    else if (origin & SO_CURRENT)
        r = ::lseek(fd, offset, SEEK_CUR);
    else if (origin & SO_END)
        r = ::lseek(fd, -static_cast<off_t>(offset), SEEK_END);
    else
        r = ::lseek(fd, offset, SEEK_SET);
    return r;
}

bool file_eof(int fd)
{
    const off_t pos = ::lseek(fd, 0, SEEK_CUR);
    struct stat st;
    // Failure counts as end of file, so a loop that reads until the end stops on a bad descriptor
    // or on a pipe, which cannot seek.
    if (pos < 0 || ::fstat(fd, &st) != 0)
        return true;
    return pos >= st.st_size;
}

long long file_length(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return -1;
    return st.st_size;
}

int file_close(int fd) { return ::close(fd); }

i64 file_mtime(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return static_cast<i64>(st.st_mtime);
}

int rename_file(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()); }
int rename_file_no_replace(const std::string& from, const std::string& to)
{
    // The kernel checks and renames in one step, so no other process can take the new name in
    // between. Only an unsupported flag or call goes on to the link method; a taken name fails
    // here.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the flag: a second link fails on a taken name just the same.
    if (::link(from.c_str(), to.c_str()) != 0)
        return -1;
    // If the old name cannot be removed, the new one is taken back so the file does not keep two
    // names. The cause is saved first because the second unlink may overwrite errno.
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        errno = error;
        return -1;
    }
    return 0;
}

int remove_file(const std::string& path) { return ::unlink(path.c_str()); }
bool file_exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

bool is_regular_file(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file counts as one.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ---------------------------------------------------------------------------------------------
// FileBuffer

namespace {

bool is_safe_write(u32 mode)
{
    // Appending and temporary files are written in place, without a temp file or a rename.
    return (mode & (BM_WRITE | BM_CREATE)) && !(mode & (BM_APPEND | BM_TEMPORARY));
}

// Copies an existing file into the temp file, for a read-write or write buffer without create.
bool copy_into(const std::string& from, int to)
{
    const int in = open_file(from, BM_READ);
    if (in < 0)
        return false;
    char block[65536];
    bool ok = true;
    for (;;) {
        const int n = file_read(in, block, sizeof block);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // A partial write fails the copy; otherwise a truncated version of the old content could
        // later be committed.
        if (file_write(to, block, static_cast<u32>(n)) != n) {
            ok = false;
            break;
        }
    }
    file_close(in);
    // Back to the start, so that the first write overwrites the old content from its beginning, as
    // in a file opened in place.
    return ok && ::lseek(to, 0, SEEK_SET) == 0;
}

std::string parent_folder(const std::string& path)
{
    // "a.txt" gives ".", "/a.txt" gives "/" and "x/a.txt" gives "x", each a folder that commit can
    // open.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace

FileBuffer::FileBuffer(const std::string& path, u32 mode) : Buffer(mode), m_path(path)
{
    if (is_safe_write(mode)) {
        const std::string temp = path + ".temp";
        // The temp file always starts empty; without BM_CREATE it then takes the old content.
        m_fd = open_file(temp, mode | BM_CREATE);
        if (m_fd != -1) {
            // Recorded only after the open has succeeded, so that discard does not remove a file
            // this buffer failed to open.
            m_temp = temp;
            // The destructor does not run when a constructor throws, so the temp file must go now.
            // The -1 that discard leaves in m_fd leads to the throw below. A missing target ends
            // here too, since without BM_CREATE there must be a file to copy.
            if (!(mode & BM_CREATE) && !copy_into(path, m_fd))
                discard();
        }
    } else {
        m_fd = open_file(path, mode);
        // A temporary file is removed at the end only if this buffer opened it with BM_CREATE; one
        // merely opened stays.
        m_unlink_on_close = (mode & BM_TEMPORARY) && (mode & BM_CREATE) && m_fd != -1;
        // Reading ahead moves the descriptor past the reader's position, which would put writes on
        // the same descriptor in the wrong place.
        m_read_ahead = (mode & BM_READ) && !(mode & (BM_WRITE | BM_CREATE | BM_APPEND));
    }
    if (m_fd == -1) {
        // The OS error reaches the catcher in errno.
        const int error = errno;
        std::string text = "Unable to open file " + quote_text(path) + "\r\n" + "Current directory " +
                           quote_text(get_current_dir().str());
        errno = error;
        throw Exception(text);
    }
}

FileBuffer::~FileBuffer() { discard(); }

void FileBuffer::discard()
{
    // Each step clears its own field, so a second call, such as the destructor's after commit,
    // does nothing. The descriptor is closed before the files are removed.
    if (m_fd != -1) {
        file_close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        remove_file(m_temp);
        m_temp.clear();
    }
    if (m_unlink_on_close) {
        remove_file(m_path);
        m_unlink_on_close = false;
    }
}

u32 FileBuffer::write(const void* data, u32 size)
{
    if (m_fd == -1 || size == 0)
        return 0;
    // Cleared so that a short write without an OS error is not blamed on some older failure; it is
    // recorded as EIO instead.
    errno = 0;
    const int n = file_write(m_fd, data, size);
    if (n < 0 || static_cast<u32>(n) != size) {
        // A write cut short by a full disk leaves its cause in errno.
        if (!m_write_error)
            m_write_error = errno ? errno : EIO;
        return n < 0 ? 0 : static_cast<u32>(n);
    }
    return size;
}

namespace {
constexpr u32 k_read_ahead = 64 * 1024;
} // namespace

u32 FileBuffer::read(void* data, u32 size)
{
    if (m_fd == -1 || size == 0)
        return 0;
    if (!m_read_ahead) {
        const int n = file_read(m_fd, data, size);
        return n < 0 ? 0 : static_cast<u32>(n);
    }
    u8* out = static_cast<u8*>(data);
    u32 done = 0;
    // With 200000 bytes in the file, reading 100 fills a block of 65536 and leaves 65436. A
    // following read of 70000 takes those, then fills the block again for the last 4564.
    while (done < size) {
        if (ahead_left() == 0) {
            // A large read goes straight to the caller's memory.
            const bool direct = size - done >= k_read_ahead;
            // The block is allocated by the first small read, so a buffer read only in large
            // pieces does without it.
            if (!direct && m_ahead.empty())
                m_ahead.resize(k_read_ahead);
            const int n = direct ? file_read(m_fd, out + done, size - done)
                                 : file_read(m_fd, m_ahead.data(), k_read_ahead);
            // An error and the end of the file both stop here, and the bytes already delivered are
            // still returned.
            if (n <= 0)
                break;
            // Tracks where the descriptor stands, not the reader: the reader's position is this
            // minus the unread bytes of the block.
            m_file_pos += n;
            if (direct) {
                done += static_cast<u32>(n);
                continue;
            }
            m_ahead_pos = 0;
            m_ahead_len = static_cast<u32>(n);
        }
        const u32 take = std::min(size - done, ahead_left());
        std::memcpy(out + done, m_ahead.data() + m_ahead_pos, take);
        m_ahead_pos += take;
        done += take;
    }
    return done;
}

u32 FileBuffer::seek(int offset, const u32& origin)
{
    if (m_fd == -1)
        return 0;
    // SO_BEGIN wins over SO_CURRENT, the same precedence as in file_seek.
    const bool relative = (origin & SO_CURRENT) && !(origin & SO_BEGIN);
    // With 100 bytes used of a 65536-byte block, offsets from -100 to 65436 need no system call.
    // The upper end leaves the block fully used, and the next read refills it.
    if (m_read_ahead && relative && offset >= -static_cast<long long>(m_ahead_pos) &&
        offset <= static_cast<long long>(ahead_left())) {
        // Within the block already read: only the read position moves.
        m_ahead_pos = static_cast<u32>(static_cast<long long>(m_ahead_pos) + offset);
        const long long pos = m_file_pos - ahead_left();
        return pos > UINT32_MAX ? UINT32_MAX : static_cast<u32>(pos);
    }
    long long pos;
    // Example: the reader is at 100 and the descriptor at 65536, with 65436 bytes unread. A move
    // by 70000 becomes 70000 - 65436 = 4564 for the descriptor, which lands at 70100.
    if (m_read_ahead && relative) {
        // The file stands past the unread bytes of the block.
        pos = ::lseek(m_fd, static_cast<off_t>(offset) - static_cast<off_t>(ahead_left()), SEEK_CUR);
        m_ahead_pos = m_ahead_len = 0;
    } else {
        // Back to the logical position first, so a failed seek leaves the reader where it was.
        if (ahead_left() > 0)
            ::lseek(m_fd, -static_cast<off_t>(ahead_left()), SEEK_CUR);
        // The block no longer matches the descriptor's position and must not be served again.
        m_ahead_pos = m_ahead_len = 0;
        pos = file_seek(m_fd, offset, origin);
    }
    // A refused seek, such as one before the start of the file, reports where the descriptor
    // stands instead.
    if (pos < 0)
        pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0)
        return 0;
    m_file_pos = pos;
    // Positions beyond 32 bits are reported as the largest u32, while m_file_pos keeps the full
    // value.
    return pos > UINT32_MAX ? UINT32_MAX : static_cast<u32>(pos);
}

// The descriptor may already be at the end of the file while the block still holds unread bytes,
// so the block is asked first.
bool FileBuffer::eof() { return m_fd == -1 || (ahead_left() == 0 && file_eof(m_fd)); }

std::string FileBuffer::name() { return "[file " + quote_text(m_path) + "]"; }

u32 FileBuffer::size()
{
    if (m_fd == -1)
        return 0;
    const long long n = file_length(m_fd);
    if (n < 0)
        return 0;
    return n > UINT32_MAX ? UINT32_MAX : static_cast<u32>(n);
}

void FileBuffer::fail_commit(const char* step, int error)
{
    // The error comes in as a parameter because logging, closing and removing can all change
    // errno. The name is logged before discard clears it. This function always leaves by the
    // throw, so commit does not go on after a failed step.
    error_log() << step << " " << quote_text(m_temp).c_str() << ": " << std::strerror(error) << t_io::endl;
    discard();
    const std::string text = "Unable to write file " + quote_text(m_path);
    log_error(text, __FILE__, __LINE__);
    // The OS error reaches the catcher in errno.
    errno = error;
    throw Exception(text);
}

void FileBuffer::commit()
{
    // A buffer without a temp file has nothing to rename: it is closed, and a temporary file it
    // created is removed.
    if (m_temp.empty()) {
        discard();
        return;
    }
    // Content with a failed write is incomplete and must not replace the target.
    if (m_write_error)
        fail_commit("write", m_write_error);
    // Raw descriptors keep no user-space buffer, so flushing is the fsync.
    if (::fsync(m_fd) != 0)
        fail_commit("fsync", errno);
    const int fd = m_fd;
    // Cleared before the close, so that discard cannot close the number again after a failure,
    // when it may already belong to another open file.
    m_fd = -1;
    if (file_close(fd) != 0)
        fail_commit("close", errno);
    // Temp file and target share a folder, so the rename swaps them in one step and others see
    // either the old file or the new one. The earlier fsync keeps a crash from leaving the new
    // name on unwritten data.
    if (rename_file(m_temp, m_path) != 0)
        fail_commit("rename", errno);
    // The temp name no longer exists; cleared, it gives the destructor nothing to remove.
    m_temp.clear();
    // The rename itself reaches the disk only with its folder.
    const int dir = ::open(parent_folder(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // EINVAL means the file system cannot sync a folder, which is accepted. For other errors
        // the new content is already in place, and the exception says only that the rename may not
        // survive a crash.
        if (::fsync(dir) != 0 && errno != EINVAL) {
            const int error = errno;
            ::close(dir);
            error_log() << "fsync " << quote_text(parent_folder(m_path)).c_str() << ": " << std::strerror(error)
                        << t_io::endl;
            const std::string text = "Unable to write file " + quote_text(m_path);
            log_error(text, __FILE__, __LINE__);
            errno = error;
            throw Exception(text);
        }
        ::close(dir);
    }
}

// ---------------------------------------------------------------------------------------------
// Folders

namespace {

FilePath& personal_dir()
{
    // Deliberately never freed, so the path stays usable while other static objects are being
    // destroyed at exit.
    static FilePath* dir = new FilePath;
    return *dir;
}

} // namespace

FilePath get_exe_path()
{
    std::string exe;
    std::vector<char> buf(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            break;
        // readlink cuts a long path silently and adds no terminator, so a completely filled buffer
        // may hold only part of it and is doubled for another try.
        if (static_cast<std::size_t>(n) < buf.size()) {
            exe.assign(buf.data(), static_cast<std::size_t>(n));
            break;
        }
        buf.resize(buf.size() * 2);
    }
    const std::size_t slash = exe.rfind('/');
    const std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
    // The folder goes through os so that tests can point the program folder elsewhere.
    return FilePath(os::program_dir() + name);
}

FilePath get_current_dir()
{
    std::vector<char> buf(260);
    for (;;) {
        if (::getcwd(buf.data(), buf.size())) {
            std::string dir(buf.data());
            // The closing slash marks the last part as a folder; without it directory() would take
            // "x" in "/home/x" for a file name and return "/home/".
            if (dir.empty() || dir.back() != '/')
                dir += '/';
            return FilePath(dir);
        }
        if (errno != ERANGE)
            return FilePath();
        buf.resize(buf.size() * 2);
    }
}

bool set_current_dir(const FilePath& path)
{
    // Only the part up to the last separator is used: "data/x.txt" enters "data/", and a bare file
    // name returns false.
    const std::string dir = path.directory();
    return !dir.empty() && ::chdir(dir.c_str()) == 0;
}

void create_directories(const FilePath& path, unsigned mode)
{
    std::string level = path.drive();
    const std::string dir = path.directory();
    // An absolute Linux path has no drive: its root is the leading slash.
    if (level.empty() && !dir.empty() && dir[0] == '/')
        level = "/";
    const u32 n = path.folder_count();
    // Creates the levels from the top down, since mkdir needs an existing parent: "/a/b/f" makes
    // "/a/" and then "/a/b/". Text after the last separator counts as a file name and is not
    // created. Results are ignored because a level that already exists fails too.
    for (u32 i = 0; i < n; ++i) {
        level += path.folder(i);
        ::mkdir(level.c_str(), static_cast<mode_t>(mode));
    }
}

FilePath get_system_personal_dir()
{
    const std::string dir = os::user_data_dir();
    if (dir.empty())
        TEV_THROW(Exception, "Unable get personal dir");
    const std::string error = os::create_directories(dir, 0700);
    // A folder that could not be created is only logged, and its path is still returned; only an
    // empty path throws.
    if (!error.empty())
        error_log() << "create folder " << quote_text(dir).c_str() << ": " << error.c_str() << t_io::endl;
    return FilePath(dir);
}

void set_personal_dir(const FilePath& path)
{
    personal_dir() = path;
    // Mode 0700 gives access to the owner alone. It applies to folders created here, not to
    // existing ones.
    create_directories(path, 0700);
}

// Empty until set_personal_dir has run.
FilePath get_personal_dir() { return personal_dir(); }

} // namespace tev
