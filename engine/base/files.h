#pragma once

// Files and paths: the thin layer over file descriptors, the file buffer with its safe writing, the
// program's folders, and FilePath, the path value every resource and file name in the system is.

#include <compare>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/types.h"

namespace tev {

class AutoStream;
class TStream;

// The largest file a reader of the system takes in whole.
constexpr u32 k_max_file_size = u32(256) << 20;

// A path: one text, normalised on assignment. Relative paths (content names) have their ASCII
// letters lower-cased; a path that starts with '/' keeps its case. Backslashes become slashes,
// except the leading pair of a network path. Nothing else changes: no folding of "." or "..", no
// removal of doubled slashes. Paths compare as their texts.
class FilePath {
public:
    FilePath() = default;
    FilePath(const char* text) { assign(text); }
    FilePath(const std::string& text) { assign(text); }

    // A path holding the text exactly as given (binary storage, built paths).
    static FilePath raw(std::string text);

    void assign(const char* text);
    void assign(const std::string& text) { assign(text.c_str()); }
    void clear() { m_text.clear(); }
    bool empty() const { return m_text.empty(); }

    const std::string& str() const { return m_text; }
    const char* c_str() const { return m_text.c_str(); }
    operator const std::string&() const { return m_text; }

    // The drive and "/" ("c:/"), or "".
    std::string drive() const;
    // The drive and the folder part as written ("c:/data/skin/"), or "".
    std::string directory() const;
    // The folder part without its leading slash ("data/skin/").
    std::string folders() const;
    u32 folder_count() const;
    // The i-th folder with its trailing slash ("skin/"); "" past the last one.
    std::string folder(u32 i) const;
    // Name and extension ("game.sdt"); "" when the name is empty.
    std::string file_name() const;
    std::string stem() const;
    // Without its full stop; "" when there is none.
    std::string extension() const;

    // directory + name + "." + extension (the full stop also for an empty extension).
    void replace_name(const std::string& name);
    // directory + stem + "." + extension (given without full stop).
    void replace_extension(const std::string& extension);

    // Not empty and: holds ':' anywhere, begins with two backslashes, or begins with '/'.
    bool is_absolute() const;

    // The parts between slashes (either kind), empty parts left out.
    std::vector<std::string> components() const;
    // A ".." part: names outside the folder it is taken below.
    bool has_parent_reference() const;

    friend bool operator==(const FilePath& a, const FilePath& b) = default;
    friend std::strong_ordering operator<=>(const FilePath& a, const FilePath& b) = default;

private:
    std::string m_text;
};

std::string operator+(const FilePath& a, const std::string& b);
std::string operator+(const FilePath& a, const char* b);
std::string operator+(const std::string& a, const FilePath& b);

// Binary: the string form, read back as stored. Text: quoted; read as one token, normalised.
AutoStream& operator<<(AutoStream& s, const FilePath& v);
AutoStream& operator>>(AutoStream& s, FilePath& v);
TStream& operator<<(TStream& s, const FilePath& v);
TStream& operator>>(TStream& s, FilePath& v);

// Low-level file calls over descriptors. Open flags from the mode bits: BM_CREATE create and
// truncate (with BM_TEMPORARY: deleted when the buffer closes it), BM_APPEND append, BM_READ with
// BM_WRITE read-write, BM_WRITE alone write-only, otherwise read-only. Sharing bits are ignored.
// A created file may be read and written. -1 on failure.
int open_file(const char* path, u32 mode);
int open_file(const std::string& path, u32 mode);
int open_file(const FilePath& path, u32 mode);
// Reads up to size bytes (retrying interrupted and partial reads); the count read, -1 on failure.
int file_read(int fd, void* data, u32 size);
// Writes size bytes; the count written, -1 on failure.
int file_write(int fd, const void* data, u32 size);
// Origin SO_BEGIN, else SO_CURRENT, else SO_END (offset counts back from the end), else the
// beginning. The new position, or -1.
long long file_seek(int fd, int offset, u32 origin);
bool file_eof(int fd);
long long file_length(int fd);
int file_close(int fd);
// Seconds since 1970 of the last change; 0 when the file cannot be looked at.
i64 file_mtime(const std::string& path);
int rename_file(const std::string& from, const std::string& to);
// The same, but never over an existing name: -1 with errno EEXIST when the target is taken.
int rename_file_no_replace(const std::string& from, const std::string& to);
int remove_file(const std::string& path);
bool file_exists(const std::string& path);
// A regular file (after links): not a folder, device or pipe.
bool is_regular_file(const std::string& path);

// The buffer over one file, opened at construction and closed at destruction.
//
// Safe writing: a buffer opened for writing (BM_WRITE or BM_CREATE, without BM_APPEND or
// BM_TEMPORARY) writes to "<path>.temp" (opened without BM_CREATE it starts as a copy of the
// existing file). Nothing reaches the path until commit() publishes the file; a buffer destroyed
// without a commit deletes its temp file and leaves the old file as it was. Every writer commits.
class FileBuffer : public Buffer {
public:
    // Throws Exception "Unable to open file <quoted path>" CR LF "Current directory <quoted dir>",
    // not logged, with the OS error in errno.
    FileBuffer(const std::string& path, u32 mode);
    ~FileBuffer() override;

    u32 write(const void* data, u32 size) override;
    u32 read(void* data, u32 size) override;
    u32 seek(int offset, const u32& origin) override;
    bool eof() override;
    // "[file <quoted path>]"
    std::string name() override;
    u32 size() override;

    // For a safely written file: flush, fsync and close the temp file, rename it over the path
    // and fsync the folder, every step checked. Afterwards the buffer is closed. A failure removes
    // the temp file, leaves the old file untouched, logs the OS error to the "error" channel and
    // throws Exception "Unable to write file <quoted path>" (logged), with the OS error in errno.
    // For other buffers it only closes the file.
    void commit();

    const std::string& path() const { return m_path; }
    int descriptor() const { return m_fd; }
    bool is_open() const { return m_fd != -1; }

private:
    [[noreturn]] void fail_commit(const char* step, int error);
    void discard();
    // Bytes read from the file and not yet handed out.
    u32 ahead_left() const { return m_ahead_len - m_ahead_pos; }

    int m_fd = -1;
    // A file opened only for reading is read in blocks: text readers take one character per call
    // and step back one, which would otherwise be two system calls a character.
    bool m_read_ahead = false;
    std::vector<u8> m_ahead;
    u32 m_ahead_pos = 0;
    u32 m_ahead_len = 0;
    // Where a read-ahead buffer's file stands, kept here so that a step back within the block (a
    // text reader's every token) asks the kernel nothing.
    long long m_file_pos = 0;
    std::string m_path;
    std::string m_temp;      // set while a safe write is pending
    bool m_unlink_on_close = false;
    int m_write_error = 0;   // the first failed write's errno
};

// Folders.
// The program's executable (its folder is the program folder), normalised.
FilePath get_exe_path();
// The working folder with "/" appended.
FilePath get_current_dir();
// Makes the folder part of the path the working folder; false on failure.
bool set_current_dir(const FilePath& path);
// Creates every folder of the path's folder part in turn from the outermost, ignoring failures.
// The file name part is not created.
void create_directories(const FilePath& path, unsigned mode = 0777);
// The per-user data folder (XDG rules), created if missing, with "/" appended. Throws
// Exception "Unable get personal dir" (logged) when there is none.
FilePath get_system_personal_dir();
// Stores the per-user folder and creates its folders (mode 0700).
void set_personal_dir(const FilePath& path);
FilePath get_personal_dir();

} // namespace tev
