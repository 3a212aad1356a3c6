/*
 * Implements the SysUtils text conversion, file, handle, clock and error helpers on POSIX calls:
 * stat, open, read, write, lseek, rename, chmod, mkdir and errno. Handles are plain file
 * descriptors stored in THandle. Failures come back as -1 or false, leaving errno for LastOSError,
 * FileErrorReason and RaiseLastOSError to read afterwards. Windows notions are mapped onto
 * permission bits: read-only means no write bit, and the share flags of FileOpen are not applied.
 */
#include "SysUtils.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Natively, ANSI strings are UTF-8 and wide characters are UTF-32 code points.
WideString AnsiToWide(std::string_view text)
{
    WideString out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the count of continuation bytes: 0xF0 and up starts four-byte
        // sequences, 0xE0 three, 0xC0 two, and anything lower is taken as a single byte.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // The mask keeps the payload bits of the lead byte; for 0xC3 (one extra byte) it is 0x1F,
        // leaving 0x03.
        uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
        size_t j = i + 1;
        // Continuation bytes (10xxxxxx) are taken while any are still owed, each adding six bits,
        // so 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
        for (; extra > 0 && j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80; --extra, ++j)
            cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        // A sequence cut short by the end of the text or by a byte that is not a continuation
        // yields one '?', and scanning resumes at the byte that stopped it.
        out.push_back(extra == 0 ? static_cast<wchar_t>(cp) : L'?');
        i = j;
    }
    return out;
}

std::string WideToAnsi(std::wstring_view text)
{
    std::string out;
    // Each wide character is taken as one code point and written as one to four UTF-8 bytes;
    // U+20AC gives E2 82 AC.
    for (const wchar_t wc : text) {
        const uint32_t cp = static_cast<uint32_t>(wc);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

bool AnsiSameText(std::string_view a, std::string_view b)
{
    return SameText(a, b);
}

bool FileExists(const std::string& name)
{
    struct stat st {};
    // Only regular files count, a directory under the name gives false; stat follows symbolic
    // links, so a link counts by what it points to.
    return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& name)
{
    struct stat st {};
    return stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& name)
{
    // The trailing separator goes first so that ExtractFileDir yields the parent rather than the
    // same folder.
    const std::string dir = ExcludeTrailingPathDelimiter(name);
    if (dir.empty() || DirectoryExists(dir))
        return true;
    const std::string parent = ExtractFileDir(dir);
    // Parents are made first, outermost down; the recursion stops where a parent exists or its
    // text no longer changes.
    if (parent != dir && !ForceDirectories(parent))
        return false;
    // A failed mkdir still counts as success when the folder exists by then, as when another
    // process made it in between.
    return mkdir(dir.c_str(), 0777) == 0 || DirectoryExists(dir);
}

bool FileDelete(const std::string& name)
{
    return unlink(name.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to)
{
    if (access(to.c_str(), F_OK) == 0)
        return false;  // like the platform's move, never overwrite
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool FileReplace(const std::string& source, const std::string& target)
{
    // rename replaces an existing target in one step when both names are on the same file system.
    return std::rename(source.c_str(), target.c_str()) == 0;
}

bool FileReplaceKeepingOriginal(const std::string& source, const std::string& target)
{
    // The permissions where this file system keeps them; a creation time cannot be set here.
    struct stat original {};
    // Without a readable target the plain move follows; the chmod result is not checked, so the
    // move goes ahead even when the mode could not be copied.
    if (stat(target.c_str(), &original) == 0)
        chmod(source.c_str(), original.st_mode & 07777);
    return FileReplace(source, target);
}

int64_t FileSizeOf(const std::string& name)
{
    struct stat st {};
    if (stat(name.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

int FileGetAttr(const std::string& name)
{
    struct stat st {};
    if (stat(name.c_str(), &st) != 0)
        return -1;
    // Every entry that is not a directory reports faArchive, the usual attribute of a plain file.
    int attributes = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
    // Read-only only when no write bit is set for owner, group or others: 0444 gives faReadOnly,
    // 0644 does not.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes |= faReadOnly;
    return attributes;
}

bool FileSetAttr(const std::string& name, int attributes)
{
    struct stat st {};
    if (stat(name.c_str(), &st) != 0)
        return false;
    mode_t mode = st.st_mode & 07777;
    // Read-only clears all three write bits, so 0664 becomes 0444; clearing it adds only the
    // owner's write bit, so 0444 becomes 0644. The other fa* flags have no effect here.
    mode = (attributes & faReadOnly) ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return chmod(name.c_str(), mode) == 0;
}

std::string GetTempDirectory()
{
    const char* dir = std::getenv("TMPDIR");
    // TMPDIR is used when set and non-empty, otherwise /tmp.
    return IncludeTrailingPathDelimiter(dir && *dir ? dir : "/tmp");
}

uint32_t TickCount()
{
    using namespace std::chrono;
    // The steady clock's milliseconds cut to 32 bits, so the value wraps about every 49.7 days and
    // only differences between two readings mean anything.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

#include <fcntl.h>

THandle FileOpen(const std::string& name, uint32_t mode)
{
    static const int flags[3] = {O_RDONLY, O_WRONLY, O_RDWR};
    // The low two bits pick the access, the value 3 taken as read-write; O_CLOEXEC keeps the
    // descriptor out of programs started with exec.
    const int fd = open(name.c_str(), flags[(mode & 3) > 2 ? 2 : (mode & 3)] | O_CLOEXEC);
    return fd < 0 ? INVALID_FILE_HANDLE : static_cast<THandle>(fd);
}

THandle FileCreate(const std::string& name)
{
    // The 0666 mode is reduced by the process umask, and an existing file is cut to zero length.
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd < 0 ? INVALID_FILE_HANDLE : static_cast<THandle>(fd);
}

THandle FileCreateNew(const std::string& name)
{
    // O_EXCL makes the call fail when any entry has the name, so two callers cannot both create
    // it.
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd < 0 ? INVALID_FILE_HANDLE : static_cast<THandle>(fd);
}

int32_t FileRead(THandle handle, void* buffer, int32_t count)
{
    if (count < 0)
        return -1;
    // May return fewer bytes than asked; 0 means end of file.
    return static_cast<int32_t>(read(static_cast<int>(handle), buffer, static_cast<size_t>(count)));
}

int32_t FileWrite(THandle handle, const void* buffer, int32_t count)
{
    if (count < 0)
        return -1;
    return static_cast<int32_t>(write(static_cast<int>(handle), buffer, static_cast<size_t>(count)));
}

int64_t FileSeek(THandle handle, int64_t offset, TSeekOrigin origin)
{
    static const int whence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    // The origin indexes the table directly, so it must be one of the three TSeekOrigin values.
    return static_cast<int64_t>(lseek(static_cast<int>(handle), static_cast<off_t>(offset), whence[origin]));
}

bool FileTruncate(THandle handle)
{
    // The current position is read first because ftruncate needs an explicit length.
    const off_t at = lseek(static_cast<int>(handle), 0, SEEK_CUR);
    return at >= 0 && ftruncate(static_cast<int>(handle), at) == 0;
}

void FileClose(THandle handle)
{
    if (handle != INVALID_FILE_HANDLE)
        close(static_cast<int>(handle));
}

std::string ExpandFileName(const std::string& name)
{
    if (name.empty())
        return {};
    std::string full = name;
    // A relative name is joined to the current folder; if that cannot be read, the name comes back
    // unchanged.
    if (full.front() != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) == nullptr)
            return name;
        full = IncludeTrailingPathDelimiter(cwd) + full;
    }
    // Resolve "." and ".." by text, without asking whether the folders exist.
    std::vector<std::string> parts;
    // Starting at 1 skips the root slash; only '/' splits here, so a backslash stays part of a
    // name.
    size_t start = 1;
    while (start <= full.size()) {
        size_t end = full.find('/', start);
        if (end == std::string::npos)
            end = full.size();
        const std::string part = full.substr(start, end - start);
        // A ".." at the root is dropped, so "/.." gives "/".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    // An empty result is the root, and a trailing slash on the input is kept: cwd "/home/a" with
    // "b/../c/" gives "/home/a/c/".
    if (out.empty() || full.back() == '/')
        out += '/';
    return out;
}

std::string SysErrorMessage(uint32_t code)
{
    return std::strerror(static_cast<int>(code));
}

uint32_t LastOSError() { return static_cast<uint32_t>(errno); }

void SetLastOSError(uint32_t code) { errno = static_cast<int>(code); }

std::string FileErrorReason(uint32_t code)
{
    switch (static_cast<int>(code)) {
    case EACCES:
    case EPERM:
    case EROFS:
        // Read-only file systems and refused operations are worded as missing rights.
        return "There is no permission to write there.";
    case ENOSPC:
    case EDQUOT:
        return "The disk is full.";
    case ENOENT:
    case ENOTDIR:
        return "The folder does not exist.";
    default:
        // Other codes use the C library's text with a full stop added.
        return SysErrorMessage(code) + ".";
    }
}

void RaiseLastOSError()
{
    // errno is copied first because Format and strerror could change it.
    const int code = errno;
    throw EOSError(Format("System Error.  Code: %d.\r\n%s", code, SysErrorMessage(static_cast<uint32_t>(code)).c_str()));
}
