/*
 * Implements the same SysUtils helpers on the Win32 ANSI API: text through the system code page,
 * files through CreateFile, ReadFile, WriteFile and the move and replace calls, errors through
 * GetLastError and FormatMessage. THandle holds a HANDLE cast to an integer, and
 * INVALID_HANDLE_VALUE becomes INVALID_FILE_HANDLE, so both use -1. The fa* values pass to and
 * from the system unchanged, their bits matching the FILE_ATTRIBUTE_* flags.
 */
#include "SysUtils.h"

#include <windows.h>

WideString AnsiToWide(std::string_view text)
{
    // Empty text returns at once, without calling the conversion.
    if (text.empty())
        return {};
    // The first call, with no buffer, returns the length needed and the second fills it; the
    // explicit length means no terminator is counted or written.
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    WideString out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string WideToAnsi(std::wstring_view text)
{
    if (text.empty())
        return {};
    // The same two-call pattern; the default replacement character stands in for anything the code
    // page cannot show.
    const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

bool AnsiSameText(std::string_view a, std::string_view b)
{
    // NORM_IGNORECASE folds case by the user's locale, and the explicit lengths let views without
    // a terminator be compared.
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

bool FileExists(const std::string& name)
{
    const DWORD attributes = GetFileAttributesA(name.c_str());
    // Any entry that is not a directory counts as a file.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::string& name)
{
    const DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool ForceDirectories(const std::string& name)
{
    const std::string dir = ExcludeTrailingPathDelimiter(name);
    // A bare drive such as "C:" ends the recursion as if it existed, since it cannot be created.
    if (dir.empty() || DirectoryExists(dir) || (dir.size() == 2 && dir[1] == ':'))
        return true;
    const std::string parent = ExtractFileDir(dir);
    if (parent != dir && !ForceDirectories(parent))
        return false;
    // ERROR_ALREADY_EXISTS counts as success, covering a folder made by someone else between the
    // check and the call.
    return CreateDirectoryA(dir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool FileDelete(const std::string& name)
{
    return DeleteFileA(name.c_str()) != FALSE;
}

bool RenameFile(const std::string& from, const std::string& to)
{
    // MoveFileA fails when the target name is taken, so nothing is overwritten.
    return MoveFileA(from.c_str(), to.c_str()) != FALSE;
}

bool FileReplace(const std::string& source, const std::string& target)
{
    // MOVEFILE_REPLACE_EXISTING overwrites the target, and MOVEFILE_WRITE_THROUGH returns only
    // once the move has been flushed to disk.
    return MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool FileReplaceKeepingOriginal(const std::string& source, const std::string& target)
{
    WIN32_FILE_ATTRIBUTE_DATA original{};
    // A target whose attributes cannot be read, as when it does not exist, gets a plain move.
    if (!GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &original))
        return FileReplace(source, target);
    // The new version gets the creation time and attributes first, so that a plain move brings
    // them too; the platform's replace keeps the rest (permissions, streams) where it can.
    const HANDLE handle = CreateFileA(source.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    // The creation time is best effort: when the source cannot be opened for attribute writes, the
    // replace still goes on.
    if (handle != INVALID_HANDLE_VALUE) {
        // The null arguments leave the last access and write times of the new content as they are.
        SetFileTime(handle, &original.ftCreationTime, nullptr, nullptr);
        CloseHandle(handle);
    }
    constexpr DWORD settable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                               FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_TEMPORARY;
    // Only attributes SetFileAttributes can set are copied, and none at all is passed as
    // FILE_ATTRIBUTE_NORMAL.
    const DWORD attributes = original.dwFileAttributes & settable;
    SetFileAttributesA(source.c_str(), attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
    // ReplaceFileA puts the source's content under the target's name;
    // REPLACEFILE_IGNORE_MERGE_ERRORS keeps it from failing when the target's security or streams
    // cannot be merged.
    if (ReplaceFileA(target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return true;
    // Without a backup name a failed replace leaves both files as they were.
    return FileReplace(source, target);
}

int64_t FileSizeOf(const std::string& name)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data))
        return -1;
    // The two 32-bit halves are joined: high 1 and low 16 give 4294967312.
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

int FileGetAttr(const std::string& name)
{
    const DWORD attributes = GetFileAttributesA(name.c_str());
    // The raw attribute word is returned, so bits beyond the fa* constants may be set.
    return attributes == INVALID_FILE_ATTRIBUTES ? -1 : static_cast<int>(attributes);
}

bool FileSetAttr(const std::string& name, int attributes)
{
    // Zero is passed as FILE_ATTRIBUTE_NORMAL, meaning no other attribute.
    return SetFileAttributesA(name.c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : static_cast<DWORD>(attributes)) != FALSE;
}

std::string GetTempDirectory()
{
    char buffer[MAX_PATH + 1] = {};
    // n is the length written, without the terminator.
    const DWORD n = GetTempPathA(MAX_PATH, buffer);
    return IncludeTrailingPathDelimiter(std::string(buffer, n));
}

uint32_t TickCount()
{
    // Milliseconds since the system started, wrapping after about 49.7 days.
    return GetTickCount();
}

THandle FileOpen(const std::string& name, uint32_t mode)
{
    static const DWORD access[3] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    // fmShareDenyNone, or no share flag, lets others read and write; fmShareDenyWrite alone lets
    // them only read.
    const DWORD share = (mode & fmShareDenyNone) ? (FILE_SHARE_READ | FILE_SHARE_WRITE)
                      : (mode & fmShareDenyWrite) ? FILE_SHARE_READ
                      : (FILE_SHARE_READ | FILE_SHARE_WRITE);
    // The low two bits pick the access, 3 taken as read-write; OPEN_EXISTING fails when there is
    // no file.
    const HANDLE h = CreateFileA(name.c_str(), access[(mode & 3) > 2 ? 2 : (mode & 3)], share, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? INVALID_FILE_HANDLE : reinterpret_cast<THandle>(h);
}

THandle FileCreate(const std::string& name)
{
    // CREATE_ALWAYS truncates an existing file; other handles may read it while it is open but not
    // write to it.
    const HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? INVALID_FILE_HANDLE : reinterpret_cast<THandle>(h);
}

THandle FileCreateNew(const std::string& name)
{
    // CREATE_NEW fails when the name is taken, so two callers cannot both create it.
    const HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? INVALID_FILE_HANDLE : reinterpret_cast<THandle>(h);
}

int32_t FileRead(THandle handle, void* buffer, int32_t count)
{
    DWORD done = 0;
    if (count < 0 || !ReadFile(reinterpret_cast<HANDLE>(handle), buffer, static_cast<DWORD>(count), &done, nullptr))
        return -1;
    // Fewer bytes than asked, or 0 at end of file, is not an error.
    return static_cast<int32_t>(done);
}

int32_t FileWrite(THandle handle, const void* buffer, int32_t count)
{
    DWORD done = 0;
    if (count < 0 || !WriteFile(reinterpret_cast<HANDLE>(handle), buffer, static_cast<DWORD>(count), &done, nullptr))
        return -1;
    return static_cast<int32_t>(done);
}

int64_t FileSeek(THandle handle, int64_t offset, TSeekOrigin origin)
{
    LARGE_INTEGER distance;
    LARGE_INTEGER result;
    distance.QuadPart = offset;
    // TSeekOrigin's 0, 1 and 2 equal FILE_BEGIN, FILE_CURRENT and FILE_END, so the origin passes
    // as is.
    if (!SetFilePointerEx(reinterpret_cast<HANDLE>(handle), distance, &result, static_cast<DWORD>(origin)))
        return -1;
    return result.QuadPart;
}

bool FileTruncate(THandle handle)
{
    // The file ends at the handle's current position, cut or extended to it.
    return SetEndOfFile(reinterpret_cast<HANDLE>(handle)) != FALSE;
}

void FileClose(THandle handle)
{
    if (handle != INVALID_FILE_HANDLE)
        CloseHandle(reinterpret_cast<HANDLE>(handle));
}

std::string ExpandFileName(const std::string& name)
{
    if (name.empty())
        return {};
    char buffer[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(name.c_str(), sizeof buffer, buffer, nullptr);
    // On success n is the length without the terminator; a value as large as the buffer means it
    // was too small, and the name comes back unchanged, as on failure.
    if (n == 0 || n >= sizeof buffer)
        return name;
    return std::string(buffer, n);
}

std::string SysErrorMessage(uint32_t code)
{
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                        sizeof text, nullptr);
    // FORMAT_MESSAGE_IGNORE_INSERTS keeps placeholders in the system text from reading arguments;
    // on failure length is 0 and the text empty.
    return TrimRight(std::string_view(text, length));
}

uint32_t LastOSError() { return GetLastError(); }

void SetLastOSError(uint32_t code) { SetLastError(code); }

std::string FileErrorReason(uint32_t code)
{
    switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
        return "There is no permission to write there.";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "The disk is full.";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
        return "The folder does not exist.";
    default: {
        const std::string text = SysErrorMessage(code);
        // A code the system has no text for is given by number, as "System error 1234."
        return text.empty() ? Format("System error %lu.", static_cast<unsigned long>(code)) : text;
    }
    }
}

void RaiseLastOSError()
{
    // The code is read before Format or FormatMessage can change it.
    const DWORD code = GetLastError();
    throw EOSError(Format("System Error.  Code: %lu.\r\n%s", static_cast<unsigned long>(code), SysErrorMessage(code).c_str()));
}
