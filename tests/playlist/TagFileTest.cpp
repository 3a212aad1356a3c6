// The tag writers' rewrite of a file beside itself: the new version takes the old one's place
// and its creation time and permissions; until then, and when it fails, nothing else changes.
#include "playlist/TagFile.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

using namespace pvltest;

namespace {

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder)))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string TextOf(const std::string& file)
{
    const std::vector<uint8_t> bytes = ReadAll(file);
    return std::string(bytes.begin(), bytes.end());
}

// What a replace must keep of the file it replaces: its creation time and attributes here, its
// permission bits natively.
struct TKept {
#ifdef _WIN32
    uint64_t Created = 0;
    DWORD Attributes = 0;
#else
    mode_t Mode = 0;
#endif
};

TKept KeptOf(const std::string& file)
{
    TKept kept;
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data)) {
        kept.Created = (static_cast<uint64_t>(data.ftCreationTime.dwHighDateTime) << 32) | data.ftCreationTime.dwLowDateTime;
        kept.Attributes = data.dwFileAttributes;
    }
#else
    struct stat st {};
    if (stat(file.c_str(), &st) == 0)
        kept.Mode = st.st_mode & 07777;
#endif
    return kept;
}

#ifdef _WIN32
// 2001-02-03 04:05:06 as a file time.
uint64_t LongAgo()
{
    SYSTEMTIME then{2001, 2, 0, 3, 4, 5, 6, 0};
    FILETIME time{};
    SystemTimeToFileTime(&then, &time);
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
#endif

// A creation time and attributes (or permissions) that a new file would not get by itself.
void MakeDistinct(const std::string& file)
{
#ifdef _WIN32
    const HANDLE h = CreateFileA(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    const uint64_t longAgo = LongAgo();
    const FILETIME created{static_cast<DWORD>(longAgo), static_cast<DWORD>(longAgo >> 32)};
    SetFileTime(h, &created, nullptr, nullptr);
    CloseHandle(h);
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
#else
    chmod(file.c_str(), 0604);
#endif
}

void ExpectKept(const TKept& before, const TKept& after)
{
#ifdef _WIN32
    EXPECT_EQ(after.Attributes, before.Attributes);
    // A file system that holds no creation time of its own (Wine's reports the last change of
    // the file's node) keeps none across a replace.
    const bool held = before.Created == LongAgo();
    ::testing::Test::RecordProperty("CreationTimeHeld", held ? "yes" : "no");
    if (held) {
        EXPECT_EQ(after.Created, before.Created);
    }
#else
    EXPECT_EQ(after.Mode, before.Mode);
#endif
}

}  // namespace

TEST(TagFileRewrite, ACommittedRewriteTakesTheOriginalsPlaceTimeAndPermissions)
{
    TTempDir dir;
    const std::string target = dir.File("song.mp3");
    const std::string neighbour = target + ".~tmp";  // a file of the person's, not ours
    WriteAll(target, "original");
    WriteAll(neighbour, "mine");
    MakeDistinct(target);
    const TKept before = KeptOf(target);
    {
        TTagFileRewrite rewrite(target);
        ASSERT_TRUE(rewrite.IsOpen());
        ASSERT_TRUE(rewrite.Write("rewritten", 9));
        ASSERT_TRUE(rewrite.Commit());
    }
    EXPECT_EQ(TextOf(target), "rewritten");
    EXPECT_EQ(TextOf(neighbour), "mine");
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"song.mp3", "song.mp3.~tmp"}));
    ExpectKept(before, KeptOf(target));
}

TEST(TagFileRewrite, ARewriteThatFailsOrIsLeftLeavesEverythingAsItWas)
{
    TTempDir dir;
    const std::string target = dir.File("song.mp3");
    const std::string neighbour = target + ".~tmp";
    WriteAll(target, "original");
    WriteAll(neighbour, "mine");
    const std::vector<uint8_t> three(3, 'x');
    TTagMemoryFile shortSource(three);
    {
        TTagFileRewrite failing(target);
        ASSERT_TRUE(failing.IsOpen());
        failing.Write("new", 3);
        EXPECT_FALSE(failing.CopyFrom(shortSource, 0, 10)) << "a source that ends too soon";
        EXPECT_FALSE(failing.Commit());
    }
    {
        TTagFileRewrite left(target);
        ASSERT_TRUE(left.IsOpen());
        left.Write("abandoned", 9);
    }
    EXPECT_EQ(TextOf(target), "original");
    EXPECT_EQ(TextOf(neighbour), "mine");
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"song.mp3", "song.mp3.~tmp"}));
}
