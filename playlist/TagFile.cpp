/*
 * Implements the tag code's file seam: a disk file read and written at explicit positions through
 * the framework's seek, read and write calls, a read-only view over bytes in memory, and a rewrite
 * that builds a new file beside the target and swaps it in. Every positioned call seeks first and
 * then loops, because one read or write may move fewer bytes than asked and takes at most MaxIo at
 * a time. TTagFileRewrite keeps a sticky failure flag: after any failed write or copy, every later
 * call does nothing, and Commit deletes the new file instead of replacing the target.
 */
#include "playlist/TagFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Chunk size of WriteZeros and CopyFrom, so neither holds more than 64 KiB whatever count it is
// given.
constexpr size_t CopyBlock = 65536;
// Largest count handed to one FileRead or FileWrite, whose counts are int32_t; a larger request is
// split over several calls.
constexpr int32_t MaxIo = 1 << 30;
}

std::unique_ptr<TTagDiskFile> TTagDiskFile::Open(const std::string& fileName, uint32_t mode)
{
    // A directory is refused before opening, so the result is null rather than a handle on a
    // directory.
    if (DirectoryExists(fileName))
        return nullptr;
    const THandle handle = FileOpen(fileName, mode);
    if (handle == INVALID_FILE_HANDLE)
        return nullptr;
    return std::unique_ptr<TTagDiskFile>(new TTagDiskFile(handle));
}

TTagDiskFile::~TTagDiskFile()
{
    FileClose(FHandle);
}

int64_t TTagDiskFile::Size() const
{
    // The size comes from seeking to the end; the old position is then restored, so Size between
    // other calls leaves the position alone, except when that first seek failed.
    const int64_t here = FileSeek(FHandle, 0, soCurrent);
    const int64_t size = FileSeek(FHandle, 0, soEnd);
    if (here >= 0)
        FileSeek(FHandle, here, soBeginning);
    return size;
}

bool TTagDiskFile::ReadAt(int64_t position, void* buffer, size_t count)
{
    // The seek must land exactly on position; a negative position or a short seek reports false
    // before anything is read.
    if (position < 0 || FileSeek(FHandle, position, soBeginning) != position)
        return false;
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const int32_t n = FileRead(FHandle, out, static_cast<int32_t>(std::min<size_t>(count, MaxIo)));
        // Zero means the file ended before count bytes arrived, negative an error; either way the
        // result is false, though earlier chunks may already be in buffer.
        if (n <= 0)
            return false;
        out += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool TTagDiskFile::WriteAt(int64_t position, const void* buffer, size_t count)
{
    if (position < 0 || FileSeek(FHandle, position, soBeginning) != position)
        return false;
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        const int32_t n = FileWrite(FHandle, in, static_cast<int32_t>(std::min<size_t>(count, MaxIo)));
        if (n <= 0)
            return false;
        in += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool TTagDiskFile::Truncate(int64_t size)
{
    // Truncation cuts the file at the current position, so the seek must land on size first; a
    // negative size is refused.
    return size >= 0 && FileSeek(FHandle, size, soBeginning) == size && FileTruncate(FHandle);
}

bool TTagMemoryFile::ReadAt(int64_t position, void* buffer, size_t count)
{
    // Written so nothing can overflow: position is bounded by the size first, then count is
    // compared with what lies after it. With 10 bytes, position 8 and count 3 fails because 3 > 2;
    // position 10 with count 0 succeeds.
    if (position < 0 || static_cast<uint64_t>(position) > FBytes.size() || count > FBytes.size() - static_cast<size_t>(position))
        return false;
    // No copy for a zero count, so memcpy never sees the span's data pointer when nothing is
    // asked, which may be null for an empty span.
    if (count > 0)
        std::memcpy(buffer, FBytes.data() + position, count);
    return true;
}

TTagFileRewrite::TTagFileRewrite(const std::string& target) : FTarget(target)
{
    // A name beside the target that no file has: a file of the person's under the first name
    // tried is neither overwritten nor deleted.
    for (int attempt = 0; attempt < 100 && FHandle == INVALID_FILE_HANDLE; ++attempt) {
        // Names tried are target.~tmp, then target.~tmp1 up to target.~tmp99; a failure on a name
        // that exists moves on to the next number, and after all 100 the rewrite stays closed and
        // IsOpen is false.
        const std::string name = target + ".~tmp" + (attempt == 0 ? std::string() : std::to_string(attempt));
        FHandle = FileCreateNew(name);
        if (FHandle != INVALID_FILE_HANDLE)
            FTemp = name;
        else if (!FileExists(name) && !DirectoryExists(name))
            break;  // not a name taken: the folder refuses new files
    }
}

TTagFileRewrite::~TTagFileRewrite()
{
    // A rewrite destroyed without a successful Commit closes and deletes its temporary file; after
    // Commit the handle is already invalid and nothing happens here.
    if (FHandle != INVALID_FILE_HANDLE) {
        FileClose(FHandle);
        FileDelete(FTemp);
    }
}

bool TTagFileRewrite::Write(const void* buffer, size_t count)
{
    const auto* in = static_cast<const uint8_t*>(buffer);
    // Once FFailed is set, no further bytes go out, so later calls cannot add data after a gap.
    while (!FFailed && count > 0) {
        const int32_t n = FileWrite(FHandle, in, static_cast<int32_t>(std::min<size_t>(count, MaxIo)));
        if (n <= 0) {
            FFailed = true;
            break;
        }
        in += n;
        count -= static_cast<size_t>(n);
        // Position counts the bytes written to the new file, the offset at which the next write
        // lands.
        FPosition += n;
    }
    return !FFailed;
}

bool TTagFileRewrite::WriteZeros(int64_t count)
{
    // One zeroed block, at most 64 KiB and empty for a zero or negative count, reused for every
    // chunk; a failed Write sets FFailed, which ends the loop.
    const std::vector<uint8_t> zeros(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(count, 0), CopyBlock)));
    while (!FFailed && count > 0) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(count, CopyBlock));
        Write(zeros.data(), n);
        count -= static_cast<int64_t>(n);
    }
    return !FFailed;
}

bool TTagFileRewrite::CopyFrom(TTagFile& source, int64_t position, int64_t count)
{
    std::vector<uint8_t> block(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(count, 0), CopyBlock)));
    while (!FFailed && count > 0) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(count, CopyBlock));
        // A failed source read marks the rewrite failed too, so Commit refuses it exactly as for a
        // failed write.
        if (!source.ReadAt(position, block.data(), n)) {
            FFailed = true;
            break;
        }
        Write(block.data(), n);
        position += static_cast<int64_t>(n);
        count -= static_cast<int64_t>(n);
    }
    return !FFailed;
}

bool TTagFileRewrite::Commit()
{
    // A rewrite whose temporary file never opened, or one already committed, cannot commit.
    if (FHandle == INVALID_FILE_HANDLE)
        return false;
    FileClose(FHandle);
    FHandle = INVALID_FILE_HANDLE;
    // The handle is closed before the replace, so the new file is not held open when it takes the
    // target's name; on any failure the temporary file is deleted, and the destructor then has
    // nothing left to do.
    if (FFailed || !FileReplaceKeepingOriginal(FTemp, FTarget)) {
        FileDelete(FTemp);
        return false;
    }
    return true;
}

bool IsFileProtected(const std::string& fileName)
{
    const int attributes = FileGetAttr(fileName);
    // FileGetAttr gives -1 when the attributes cannot be read, for example for a missing file, and
    // that counts as not protected.
    return attributes != -1 && (attributes & (faReadOnly | faHidden | faSysFile)) != 0;
}
