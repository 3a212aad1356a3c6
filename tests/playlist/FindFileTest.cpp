/*
 * Tests the file search from its matching rules up to whole searches of a temporary folder tree.
 * The matching rules are WildcardMatch, FileNameMatches and the attribute, size, date and content
 * criteria, which are checked through TTargetSearch::Matches. Then come the exclusion lists and
 * how locations become target folders. TFindFile searches run in line and on a thread, with their
 * events, aborts and destruction. A threaded search delivers its events through synchronised
 * calls, so every test that waits on one keeps calling CheckSynchronize from the thread it marked
 * with SetMainThread.
 */
#include "playlist/FindFile.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

using pvltest::TTempDir;

namespace {

// A one-character folder made of the platform delimiter, for records whose matching never touches
// the disk.
const std::string D(1, PathDelim);

// Sets only name, attributes and size. The archive attribute and size 100 pass the default
// criteria, so each case changes just the one property it tests.
TFileFindRecord FileRecord(const std::string& name, uint32_t attributes = faArchive, uint32_t size = 100)
{
    TFileFindRecord record;
    record.Name = name;
    record.Attributes = attributes;
    record.Size = size;
    return record;
}

// Builds a fresh TTargetSearch for each call, so it sees the criteria exactly as the case has just
// set them.
bool MatchesWith(TSearchCriteria& criteria, const std::string& folder, const TFileFindRecord& record)
{
    const TTargetSearch search(criteria);
    return search.Matches(folder, record);
}

// root: a.mp3 b.avi c.txt; sub1: d.mp3; sub1/deeper: e.mp3; sub2: f.MP3
class TMediaTree {
public:
    TMediaTree()
    {
        // Folders are made before the files that go inside them. Root() is joined with no
        // separator, so it already ends with the delimiter.
        for (const char* folder : {"sub1", "sub1/deeper", "sub2"})
            std::filesystem::create_directories(Root() + Native(folder));
        for (const char* file : {"a.mp3", "b.avi", "c.txt", "sub1/d.mp3", "sub1/deeper/e.mp3", "sub2/f.MP3"})
            pvltest::WriteAll(Root() + Native(file), std::string("media ") + file);
    }
    std::string Root() const { return FDir.Path(); }
    // A path of the tree as the search reports it, relative to the root and with "/".
    std::string Relative(const std::string& folder, const std::string& name) const
    {
        // Strips the root from folder plus name and turns backslashes into '/'. For example,
        // folder Root()+"sub1\\" and name "d.mp3" give "sub1/d.mp3". With an empty name, a
        // subfolder gives "sub1/" and the root gives "". The folder must start with Root(): a
        // shorter string makes substr throw.
        std::string path = (folder + name).substr(Root().size());
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }
    static std::string Native(std::string path)
    {
        std::replace(path.begin(), path.end(), '/', PathDelim);
        return path;
    }

private:
    TTempDir FDir;
};

// Runs a search to its end, serving a threaded one's synchronised calls meanwhile.
void RunSearch(TFindFile& find)
{
    // A threaded Execute returns at once, and the loop runs the thread's synchronised calls until
    // Busy clears. After an in-line Execute, Busy is already false and the loop is skipped.
    find.Execute();
    while (find.Busy())
        CheckSynchronize(10);
}

// Takes a copy and sorts it, so result lists whose walk order is not fixed compare as sets.
std::vector<std::string> Sorted(std::vector<std::string> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

}  // namespace

TEST(FindFile, WildcardMatchStepsThroughTextAndMask)
{
    const struct {
        const char* Text;
        const char* Mask;
        bool Expected;
    } cases[] = {
        {"song", "song", true},  {"Song", "sOnG", true}, {"song", "s?ng", true}, {"song", "s*", true},
        {"song", "*x", true},    {"so", "so??", true},   {"so", "so?*", true},   {"so", "so?x", false},
        {"song", "so", false},   {"so", "song", false},  {"", "", true},         {"", "*", true},
        {"a.b", "a?b", true},    {"\xC4", "\xE4", false}, {"x", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WildcardMatch(c.Text, c.Mask), c.Expected) << c.Text << " / " << c.Mask;
}

// Per the cases, the extension is taken from the last dot, so "archive.tar.gz" fits "*.gz". A
// pattern without a dot leaves the extension free, so "song" fits "song.mp3". A trailing dot in
// the pattern demands no extension: "README" fits "*." but "a.txt" does not. "*" still swallows
// the dot, so "film.avi" fits "*x".
TEST(FindFile, FileNameMatchesBaseAndExtensionApart)
{
    const struct {
        const char* Name;
        const char* Pattern;
        bool Expected;
    } cases[] = {
        {"song.mp3", "*.mp3", true},     {"song.MP3", "*.mp3", true},  {"song.mp3", "*.avi", false},
        {"song.mp3", "song", true},      {"song.mp3", "so", false},    {"README", "*.*", true},
        {"README", "*.", true},          {"a.txt", "*.", false},       {"film.avi", "*x", true},
        {"archive.tar.gz", "*.gz", true}, {"x.mp3", "?.mp3", true},    {"xy.mp3", "?.mp3", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNameMatches(c.Name, c.Pattern), c.Expected) << c.Name << " / " << c.Pattern;
}

// Without ExactMatch, every looked-at attribute bit of the record must lie in the allowed set: a
// folder fails the defaults until ffDirectory is included. With ExactMatch, the bits must equal
// the set, so faArchive alone or no bits at all fail against the four defaults.
TEST(FindFile, AttributesLieWithinTheSetOrEqualIt)
{
    const TFileAttributes defaults{ffArchive, ffReadonly, ffHidden, ffSystem};
    EXPECT_EQ(defaults.Bits(), 0x27u);
    TFileAttributes withFolders = defaults;
    withFolders.Include(ffDirectory);
    const struct {
        uint32_t Attributes;
        TFileAttributes Allowed;
        bool Exact;
        bool Expected;
    } cases[] = {
        {faArchive, defaults, false, true},
        {faArchive | faReadOnly | faHidden, defaults, false, true},
        {faDirectory, defaults, false, false},
        {faDirectory, withFolders, false, true},
        {faArchive | faVolumeID | 0x80, defaults, false, true},  // bits outside 0x37 are not looked at
        {faArchive | faReadOnly, TFileAttributes{ffArchive}, true, false},
        {faArchive, TFileAttributes{ffArchive}, true, true},
        {0, defaults, true, false},
        {faArchive, defaults, true, false},
    };
    for (const auto& c : cases) {
        TSearchCriteria criteria;
        criteria.Attribute().Attributes = c.Allowed;
        criteria.Attribute().ExactMatch = c.Exact;
        EXPECT_EQ(MatchesWith(criteria, D, FileRecord("x", c.Attributes)), c.Expected)
            << std::hex << c.Attributes << " in " << c.Allowed.Bits() << (c.Exact ? " exactly" : "");
    }
}

// A zero Min or Max sets no bound, and bounds that are set include their own value. Min 100 passes
// size 100 while Min 101 fails it, and Max 99 fails size 100. The largest 32-bit size passes when
// no bound is set.
TEST(FindFile, SizeBoundsAreInclusiveAndZeroIsNone)
{
    const struct {
        uint32_t Min, Max, Size;
        bool Expected;
    } cases[] = {
        {0, 0, 0, true},       {100, 0, 100, true},  {101, 0, 100, false}, {0, 100, 100, true},
        {0, 99, 100, false},   {50, 150, 100, true}, {0, 0, 0xFFFFFFFF, true},
    };
    for (const auto& c : cases) {
        TSearchCriteria criteria;
        criteria.Size().Min = c.Min;
        criteria.Size().Max = c.Max;
        EXPECT_EQ(MatchesWith(criteria, D, FileRecord("x", faArchive, c.Size)), c.Expected)
            << c.Min << ".." << c.Max << " size " << c.Size;
    }
}

TEST(FindFile, DateBoundsCompareDaysTimesOrBoth)
{
    // 2021-06-15 10:30:15.5 UTC; local offsets are whole quarter hours, so the local time of
    // day keeps its 15.5 seconds and is never midnight.
    const uint64_t fileTime = (1623753015ULL + 11644473600ULL) * 10000000ULL + 5000000ULL;
    const TDateTime local = FileTimeToLocalDateTime(fileTime);
    // A tolerance of one whole day leaves room for any local offset from UTC.
    ASSERT_NEAR(local, EncodeDate(2021, 6, 15) + EncodeTime(10, 30, 15, 500), 1.0);
    // day is the date part of the TDateTime, time its fraction of a day, and second is one second
    // expressed in days.
    const double day = std::trunc(local);
    const double time = local - day;
    const double second = 1.0 / 86400;

    enum Field { Modified, Created, Accessed };
    const struct {
        Field Which;
        TDateTime Before, After;
        bool Expected;
    } cases[] = {
        {Modified, 0, day, true},  // a day bound accepts any time on that day
        {Modified, 0, day + 1, false},
        {Modified, day, 0, true},
        {Modified, day - 1, 0, false},
        {Modified, time, 0, true},  // a time bound looks at the time of day only
        {Modified, time - second, 0, false},
        {Modified, 0, time + second, false},
        {Modified, 0, local, true},
        {Modified, 0, local + second, false},
        {Modified, local - second, 0, false},
        {Created, day - 1, 0, false},
        {Created, day + 1, day - 1, true},
        {Accessed, 0, day + 1, false},
    };
    // Before acts as an upper bound and After as a lower bound, and a zero value sets no bound. A
    // bound with no fraction compares dates only: Before day or After day passes, while Before
    // day-1 or After day+1 fails. A bound with no date part compares times of day only: Before
    // time passes, Before time-second fails. A bound with both compares the full moment: After
    // local passes, After local+second fails.
    for (const auto& c : cases) {
        TSearchCriteria criteria;
        TDateTimeCriteria& dates = criteria.TimeStamp();
        // Row Which holds the pointers to that field's Before and After bounds, so one case list
        // drives all three fields.
        TDateTime* bounds[][2] = {{&dates.ModifiedBefore, &dates.ModifiedAfter},
                                  {&dates.CreatedBefore, &dates.CreatedAfter},
                                  {&dates.AccessedBefore, &dates.AccessedAfter}};
        *bounds[c.Which][0] = c.Before;
        *bounds[c.Which][1] = c.After;
        TFileFindRecord record = FileRecord("x");
        // All three times are equal, so only the bounds of the chosen field decide the result.
        record.CreationTime = record.LastWriteTime = record.LastAccessTime = fileTime;
        EXPECT_EQ(MatchesWith(criteria, D, record), c.Expected)
            << "field " << c.Which << " before " << c.Before - day << " after " << c.After - day;
    }
}

TEST(FindFile, ExclusionEntriesMatchFolderTailsDrivesAndNames)
{
    const struct {
        std::vector<std::string> Entries;
        const char* Folder;
        const char* Name;
        bool Expected;
    } cases[] = {
        {{"*x"}, "C:\\Music\\", "song.mp3", true},  // "*" takes the whole rest
        {{"*.mp3"}, "C:\\Music\\", "a.mp3", true},
        {{"*.mp3"}, "C:\\Music\\", "a.avi", false},
        {{"\\Live\\"}, "C:\\Music\\Live\\", "a.mp3", true},
        {{"\\Live\\"}, "C:\\Music\\live\\", "a.mp3", true},
        {{"\\Live\\"}, "C:\\Music\\Studio\\", "a.mp3", false},
        {{"\\Live\\"}, "C:\\Live\\Music\\", "a.mp3", false},
        {{"C:\\Music\\"}, "c:\\music\\", "a.mp3", true},
        {{"C:\\Music\\"}, "D:\\Music\\", "a.mp3", false},
        {{"*:\\Music\\"}, "D:\\Music\\", "a.mp3", true},
        {{"*:\\Music\\"}, "\\Music\\", "a.mp3", false},  // a drive in the entry needs one in the folder
        {{"D:"}, "D:\\Any\\", "a.mp3", true},
        {{"D:"}, "C:\\Any\\", "a.mp3", false},
        {{"C:\\Music\\*.avi"}, "C:\\Music\\", "a.avi", true},
        {{"C:\\Music\\*.avi"}, "C:\\Music\\", "a.mp3", false},
        {{"\\\\server\\share\\Music\\"}, "\\\\server\\share\\Music\\", "a.mp3", true},
        {{"/Live/"}, "/home/u/Live/", "a.mp3", true},
        {{"*.avi", "\\Live\\"}, "C:\\Live\\", "a.mp3", true},
        {{}, "C:\\Live\\", "a.mp3", false},
    };
    // As the cases show, a folder entry matches a tail of the folder regardless of case, but not
    // the middle of it. An entry that names a drive must match the drive, and '*' may stand for
    // the drive letter. A trailing mask also checks the name. Any one matching entry excludes the
    // file, and an empty list excludes nothing.
    for (const auto& c : cases) {
        TTargetFolderList list;
        for (const std::string& entry : c.Entries)
            list.ExcludedFiles.Add(entry);
        EXPECT_EQ(list.IsExcluded(c.Folder, c.Name), c.Expected)
            << (c.Entries.empty() ? "" : c.Entries.back()) << " / " << c.Folder << c.Name;
    }
}

TEST(FindFile, ContentPhraseIsFoundAcrossBlockBorders)
{
    TTempDir dir;
    // Most cases place the phrase around multiples of block, with 200000-byte files that reach
    // past three of them.
    constexpr size_t block = 61440;
    const auto fileWith = [](size_t size, size_t at, const std::string& phrase) {
        std::string data(size, '.');
        data.replace(at, phrase.size(), phrase);
        return data;
    };
    const struct {
        std::string Data;
        const char* Phrase;
        bool IgnoreCase;
        bool Expected;
    } cases[] = {
        {fileWith(200000, 0, "needle"), "needle", true, true},
        {fileWith(200000, 200000 - 6, "needle"), "needle", true, true},
        {fileWith(200000, block - 3, "needle"), "needle", true, true},
        {fileWith(200000, 2 * block - 1, "needle"), "needle", true, true},
        {fileWith(200000, block, "needle"), "needle", true, true},
        {fileWith(200000, block - 2, "aaab"), "aab", true, true},  // a failed start just before the border
        {fileWith(200000, block - 3, "NeEdLe"), "nEeDlE", true, true},
        {fileWith(200000, block - 3, "NeEdLe"), "needle", false, false},
        {fileWith(200000, 10, "needl"), "needle", true, false},
        {"short", "longer than the file", true, false},
        {"exact", "exact", false, true},
    };
    // Each case writes its own file, so no case reads data left by another.
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "file" + std::to_string(n++) + ".bin";
        pvltest::WriteAll(dir.File(name), c.Data);
        TSearchCriteria criteria;
        criteria.Content().SetIgnoreCase(c.IgnoreCase);
        criteria.Content().SetPhrase(c.Phrase);
        EXPECT_EQ(MatchesWith(criteria, dir.Path(), FileRecord(name)), c.Expected) << name << " " << c.Phrase;
    }
    TSearchCriteria criteria;
    criteria.Content().SetPhrase("x");
    // missing.bin is never written, so this checks the no-match result for a file that cannot be
    // read.
    EXPECT_FALSE(MatchesWith(criteria, dir.Path(), FileRecord("missing.bin")));  // an unreadable file is no match
}

TEST(FindFile, TargetsComeFromLocationsAndIncludedEntries)
{
    TMediaTree tree;
    TSearchCriteria criteria;
    TFileCriteria& files = criteria.Files();
    files.Subfolders = true;
    files.MinLevel = 2;
    files.MaxLevel = 3;
    files.FileName = "*.mp3;*.avi;";
    // Location holds ';'-separated entries. '>' turns subfolders on and '<' turns them off for
    // that entry. sub1 is named twice, once without its trailing delimiter, and both entries end
    // up as one folder.
    files.Location = ">" + tree.Root() + "sub1;<" + tree.Root() + "sub2" + D + ";" + tree.Root() + "sub1" + D;
    // An Included entry adds its own mask to the folder it names. Its '>' is overridden by the
    // location's later '<' for sub2.
    files.Included.Add(">" + tree.Root() + "sub2" + D + "*.txt");
    // A content phrase is set, so the search leaves out the directory attribute, as the last
    // expectation checks.
    criteria.Content().SetPhrase("x");
    TTargetSearch search(criteria);
    TTargetFolderList& list = search.TargetFolders;

    ASSERT_EQ(list.Count(), 2);
    // Walked from the last to the first: in the order they were first named.
    const TTargetFolder& sub2 = list.Items(1);
    const TTargetFolder& sub1 = list.Items(0);
    EXPECT_EQ(sub2.Folder, tree.Root() + "sub2" + D);
    EXPECT_EQ(sub1.Folder, tree.Root() + "sub1" + D);
    EXPECT_EQ(sub2.FileMasks.CommaText(), "*.txt,*.mp3,*.avi");
    EXPECT_FALSE(sub2.Subfolders);  // the location's "<" came last
    EXPECT_EQ(sub1.FileMasks.CommaText(), "*.mp3,*.avi,*.mp3,*.avi");  // named twice
    EXPECT_TRUE(sub1.Subfolders);
    EXPECT_EQ(sub1.MinLevel, 2);
    EXPECT_EQ(sub1.MaxLevel, 3);
    EXPECT_FALSE(search.Attribute.Attributes.Contains(ffDirectory));
}

// Levels count the root as 1: MaxLevel 1 keeps the root's files only, MaxLevel 2 adds sub1 and
// sub2, and MinLevel 2 drops the root's own files. Zero means no limit.
TEST(FindFile, WalksTheTreeWithAndWithoutSubfolders)
{
    TMediaTree tree;
    const std::vector<std::string> all = {"a.mp3", "sub1/d.mp3", "sub1/deeper/e.mp3", "sub2/f.MP3"};
    const struct {
        const char* Prefix;
        bool Subfolders;
        uint16_t MinLevel, MaxLevel;
        std::vector<std::string> Expected;
    } cases[] = {
        {"", true, 0, 0, all},
        {"", false, 0, 0, {"a.mp3"}},
        {"<", true, 0, 0, {"a.mp3"}},
        {">", false, 0, 0, all},
        {"", true, 0, 1, {"a.mp3"}},
        {"", true, 0, 2, {"a.mp3", "sub1/d.mp3", "sub2/f.MP3"}},
        {"", true, 2, 0, {"sub1/d.mp3", "sub1/deeper/e.mp3", "sub2/f.MP3"}},
    };
    SetMainThread(std::this_thread::get_id());
    // Every case runs first in line and then on a thread, and both must report the same files.
    for (const bool threaded : {false, true}) {
        for (const auto& c : cases) {
            TFindFile find;
            find.Threaded = threaded;
            TFileCriteria& files = find.Criteria().Files();
            files.FileName = "*.mp3;";
            files.Location = c.Prefix + tree.Root();
            files.Subfolders = c.Subfolders;
            files.MinLevel = c.MinLevel;
            files.MaxLevel = c.MaxLevel;
            std::vector<std::string> found;
            bool onMainThread = true;
            find.OnFileMatch = [&](TObject*, const std::string& folder, const TFileFindRecord& info) {
                found.push_back(tree.Relative(folder, info.Name));
                // Each match event, in line or threaded, must run on the thread that SetMainThread
                // marked.
                onMainThread = onMainThread && IsMainThread();
            };
            RunSearch(find);
            EXPECT_EQ(Sorted(found), Sorted(c.Expected))
                << (threaded ? "threaded " : "") << c.Prefix << " subfolders " << c.Subfolders << " levels "
                << c.MinLevel << ".." << c.MaxLevel;
            EXPECT_TRUE(onMainThread);
        }
    }
}

TEST(FindFile, MasksAreSearchedFromTheLastAndFolderChangeCanSkip)
{
    TMediaTree tree;
    TFindFile find;
    find.Criteria().Files().FileName = "*.mp3;*.avi;";
    find.Criteria().Files().Location = tree.Root();
    std::vector<std::string> found;
    std::vector<std::string> folders;
    find.OnFileMatch = [&](TObject*, const std::string& folder, const TFileFindRecord& info) {
        found.push_back(tree.Relative(folder, info.Name));
    };
    find.OnFolderChange = [&](TObject*, const std::string& folder, TFolderIgnore& ignore) {
        const std::string relative = tree.Relative(folder, "");
        folders.push_back(relative);
        if (relative.empty())
            ignore = fiNone;
        else if (relative == "sub1/")
            ignore = fiJustSubfolders;
        else if (relative == "sub2/")
            ignore = fiThisAndSubfolders;
    };
    // A single folder's masks are tried from the last one, so b.avi comes before a.mp3.
    // fiJustSubfolders keeps sub1's own d.mp3 but stops the walk below it. fiThisAndSubfolders
    // drops sub2 together with its f.MP3.
    find.Execute();
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found[0], "b.avi");  // the second mask first
    EXPECT_EQ(found[1], "a.mp3");
    EXPECT_EQ(Sorted(found), Sorted({"b.avi", "a.mp3", "sub1/d.mp3"}));
    EXPECT_EQ(Sorted(folders), Sorted({"", "sub1/", "sub2/"}));  // sub1's subfolders were not entered
    EXPECT_EQ(folders.front(), "");

    found.clear();
    // Folders other than the root keep the ignore value as passed in, and they are walked in full.
    find.OnFolderChange = [&](TObject*, const std::string& folder, TFolderIgnore& ignore) {
        if (tree.Relative(folder, "").empty())
            ignore = fiJustThis;
    };
    find.Execute();
    EXPECT_EQ(Sorted(found), Sorted({"sub1/d.mp3", "sub1/deeper/e.mp3", "sub2/f.MP3"}));  // the root's own files skipped
}

TEST(FindFile, FoldersFoundByAMaskNeedTheDirectoryAttribute)
{
    TMediaTree tree;
    const auto search = [&](bool withFolders, const std::string& phrase) {
        TFindFile find;
        // With FileName "*" and no subfolders, only the root's entries are tried. Folders are
        // reported by name alone, as "sub1", and only once ffDirectory is allowed.
        find.Criteria().Files().FileName = "*";
        find.Criteria().Files().Location = tree.Root();
        find.Criteria().Files().Subfolders = false;
        if (withFolders)
            find.Criteria().Attribute().Attributes.Include(ffDirectory);
        find.Criteria().Content().SetPhrase(phrase);
        std::vector<std::string> found;
        find.OnFileMatch = [&](TObject*, const std::string& folder, const TFileFindRecord& info) {
            found.push_back(tree.Relative(folder, info.Name));
        };
        find.Execute();
        return Sorted(found);
    };
    EXPECT_EQ(search(false, ""), Sorted({"a.mp3", "b.avi", "c.txt"}));
    EXPECT_EQ(search(true, ""), Sorted({"a.mp3", "b.avi", "c.txt", "sub1", "sub2"}));
    // The phrase "b.avi" is part of b.avi's content, "media b.avi", and of no other file.
    EXPECT_EQ(search(true, "b.avi"), Sorted({"b.avi"}));  // never a folder while a phrase is set
}

TEST(FindFile, ThreadedSearchIgnoresASecondStartAndFinishesOnce)
{
    SetMainThread(std::this_thread::get_id());
    TMediaTree tree;
    TFindFile find;
    find.Threaded = true;
    find.Criteria().Files().FileName = "*.mp3;";
    find.Criteria().Files().Location = tree.Root();
    int begins = 0;
    int finishes = 0;
    int matches = 0;
    find.OnSearchBegin = [&](TObject*) { ++begins; };
    find.OnSearchFinish = [&](TObject*) {
        ++finishes;
        EXPECT_TRUE(IsMainThread());
        // The finish handler runs on the main thread while Busy is still true, and Busy clears
        // only after it returns.
        EXPECT_TRUE(find.Busy());  // cleared after the finish event
    };
    find.OnFileMatch = [&](TObject*, const std::string&, const TFileFindRecord&) { ++matches; };
    find.Execute();
    EXPECT_TRUE(find.Busy());
    find.Execute();  // ignored while busy
    while (find.Busy())
        CheckSynchronize(10);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(finishes, 1);
    // Four matches means each .mp3 file of the tree was reported once, so the second Execute added
    // nothing. The rerun below doubles the count to 8.
    EXPECT_EQ(matches, 4);

    RunSearch(find);  // and it runs again once idle
    EXPECT_EQ(finishes, 2);
    EXPECT_EQ(matches, 8);
}

// A finish handler that starts the next search (another folder) gets it, in line and on a thread
// alike: it begins once the finish is done, and the ending thread is not waited for from
// inside its own last call.
TEST(FindFile, AFinishHandlerStartsTheNextSearch)
{
    SetMainThread(std::this_thread::get_id());
    TMediaTree tree;
    for (const bool threaded : {false, true}) {
        TFindFile find;
        find.Threaded = threaded;
        find.Criteria().Files().FileName = "*.mp3;";
        find.Criteria().Files().Location = tree.Root() + TMediaTree::Native("sub1");
        find.Criteria().Files().Subfolders = false;
        std::vector<std::string> found;
        int finishes = 0;
        find.OnFileMatch = [&](TObject*, const std::string& folder, const TFileFindRecord& info) {
            found.push_back(tree.Relative(folder, info.Name));
        };
        find.OnSearchFinish = [&](TObject*) {
            // The handler starts the sub2 search from inside the first finish. The order of found
            // shows that sub2's walk began only after sub1's search had finished.
            if (++finishes == 1) {
                find.Criteria().Files().Location = tree.Root() + TMediaTree::Native("sub2");
                find.Execute();
            }
        };
        find.Execute();
        // The ten-second deadline keeps a hang from stalling the test. The condition also waits
        // for the second finish, because Busy alone can be false between the two searches.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((find.Busy() || finishes < 2) && std::chrono::steady_clock::now() < until)
            CheckSynchronize(10);
        EXPECT_EQ(finishes, 2) << threaded;
        EXPECT_FALSE(find.Busy()) << threaded;
        EXPECT_EQ(found, (std::vector<std::string>{"sub1/d.mp3", "sub2/f.MP3"})) << threaded;
    }
}

TEST(FindFile, AbortStopsTheEventsAndTheFinishStillFollows)
{
    SetMainThread(std::this_thread::get_id());
    TMediaTree tree;
    for (const bool threaded : {false, true}) {
        TFindFile find;
        find.Threaded = threaded;
        find.Criteria().Files().FileName = "*.mp3;*.avi;*.txt;";
        find.Criteria().Files().Location = tree.Root();
        int matches = 0;
        int aborts = 0;
        int finishes = 0;
        find.OnFileMatch = [&](TObject*, const std::string&, const TFileFindRecord&) {
            ++matches;
            // The root holds three files that fit these masks, so a count of 1 shows that Abort
            // stopped further match events.
            find.Abort();
        };
        find.OnSearchAbort = [&](TObject*) { ++aborts; };
        find.OnSearchFinish = [&](TObject*) { ++finishes; };
        RunSearch(find);
        EXPECT_EQ(matches, 1) << threaded;
        EXPECT_EQ(aborts, 1) << threaded;
        EXPECT_EQ(finishes, 1) << threaded;
        EXPECT_TRUE(find.Aborted());
        // Aborted stays true once the search has ended. An Abort while idle fires no second abort
        // event.
        find.Abort();  // only while busy
        EXPECT_EQ(aborts, 1);
    }
}

TEST(FindFile, DestroyingDuringAThreadedSearchWaitsForItsEnd)
{
    SetMainThread(std::this_thread::get_id());
    TMediaTree tree;
    std::atomic<int> events{0};
    for (int round = 0; round < 20; ++round) {
        auto find = std::make_unique<TFindFile>();
        find->Threaded = true;
        find->Criteria().Files().FileName = "*.mp3;*.avi;";
        find->Criteria().Files().Location = tree.Root();
        find->OnFileMatch = [&](TObject*, const std::string&, const TFileFindRecord&) { ++events; };
        find->OnSearchFinish = [&](TObject*) { ++events; };
        find->Execute();
        // Odd rounds let the walk deliver some calls before the search is destroyed, and even
        // rounds destroy it at once.
        if (round % 2 == 1)
            CheckSynchronize(1);  // let the walk get somewhere first
        find.reset();
    }
    const int seen = events.load();
    // Any event from a search that has already been freed would raise the count during this last
    // pump.
    CheckSynchronize(50);  // nothing of a freed search arrives later
    EXPECT_EQ(events.load(), seen);
}
