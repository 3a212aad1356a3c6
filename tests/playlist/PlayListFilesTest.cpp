/*
 * Tests play-list files on disk: PLS and M3U writing and reading, how each reader treats missing,
 * repeated or bad values, saves that fail, the predefined lists in the Data folder, and UTF-8
 * lists behind a byte order mark. The lists are built either in memory through TPlayList or as
 * literal text written to a TTempDir. They are then read back through Entries or Names and
 * compared with exact expected entries or exact file text. TFakeWindows stands in for the player
 * windows: it collects error messages and maps names to the names the program would open.
 */
#include "playlist/PlayList.h"

#include "tests/playlist/PlayListFakes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace pvltest;

namespace {

// A one-character string holding the platform's path separator, used to build the expected paths.
const std::string D(1, PathDelim);

// Gives the file's exact bytes as a string, with no line-ending translation, so CRLF pairs can be
// checked.
std::string ReadText(const std::string& fileName)
{
    const std::vector<uint8_t> bytes = ReadAll(fileName);
    return std::string(bytes.begin(), bytes.end());
}

// The fields a loaded entry is compared on; State is left out because Entries checks that it is 0.
struct TEntry {
    std::string FileName;
    std::string Title;
    int32_t Length;
};

// Each loaded entry must have State 0, since no state is written to a list file.
std::vector<TEntry> Entries(const TPlayList& list)
{
    std::vector<TEntry> entries;
    for (int i = 0; i < list.ItemCount(); ++i) {
        const TPlayListItem item = ItemAt(list, i);
        EXPECT_EQ(item.State, 0);
        entries.push_back({item.FileName, item.Title, item.Length});
    }
    return entries;
}

bool operator==(const TEntry& a, const TEntry& b)
{
    return a.FileName == b.FileName && a.Title == b.Title && a.Length == b.Length;
}

// Lets gtest print a TEntry in failure messages instead of raw bytes.
void PrintTo(const TEntry& e, std::ostream* os)
{
    *os << "{" << e.FileName << ", " << e.Title << ", " << e.Length << "}";
}

// Makes the next atomic write of fileName fail: a folder stands where its temporary file goes.
void BlockSaving(const std::string& fileName)
{
    // The save's temporary name is the target plus ".~tmp"; a folder under that name makes the
    // write fail before the old file is replaced.
    std::filesystem::create_directory(fileName + ".~tmp");
}

}  // namespace

TEST(PlayListFiles, PlsRoundTripKeepsNamesTitlesAndWholeSeconds)
{
    TTempDir dir;
    TPlayList list;
    // Lengths are held as ten times the seconds written: 125 becomes "12" and 135 becomes "14",
    // the halves going to the even neighbour.
    list.AddPlaylistRecord({dir.File("a.mp3"), "Song A", 125, 2});
    list.AddPlaylistRecord({dir.File("b.mp3"), "", 135, 0});
    // A length of -1 (unknown) writes no Length line, and an empty title writes no Title line.
    list.AddPlaylistRecord({"http://host/stream", "Radio", -1, 0});
    list.AddPlaylistRecord({dir.File("c.avi"), "", 0, 1});
    list.AddPlaylistRecord({dir.File("d.avi"), "", 36004, 0});
    const std::string name = dir.File("list.pls");
    list.SavePlaylistFile(name);
    const std::string n = dir.Path();
    EXPECT_EQ(ReadText(name),
              "[playlist]\r\n"
              "File1=" + n + "a.mp3\r\nTitle1=Song A\r\nLength1=12\r\n"
              "File2=" + n + "b.mp3\r\nLength2=14\r\n"
              "File3=http://host/stream\r\nTitle3=Radio\r\n"
              "File4=" + n + "c.avi\r\nLength4=0\r\n"
              "File5=" + n + "d.avi\r\nLength5=3600\r\n"
              "NumberOfEntries=5\r\nVersion=2\r\n");

    TPlayList loaded;
    loaded.LoadPLS(name);
    // Reading multiplies the whole seconds by ten, so 12 comes back as 120 and 3600 as 36000; the
    // state is not kept.
    EXPECT_EQ(Entries(loaded), (std::vector<TEntry>{{n + "a.mp3", "Song A", 120},
                                                    {n + "b.mp3", "", 140},
                                                    {"http://host/stream", "Radio", -1},
                                                    {n + "c.avi", "", 0},
                                                    {n + "d.avi", "", 36000}}));
}

// A title or name holding line breaks (a radio's name from its server) is written on its own
// line all the same: read again, the list has the same entries and nothing planted.
TEST(PlayListFiles, NoNameOrTitleBreaksItsLine)
{
    TTempDir dir;
    // A share path that must never appear as an entry after a save and a reload.
    const std::string planted = "\\\\attacker\\share\\x.mp3";
    TPlayList list;
    list.AddPlaylistRecord({"http://host/radio", "Radio\rFile2=" + planted + "\rNumberOfEntries=2", -1, 0});
    list.AddPlaylistRecord({"http://host/a\r\n" + planted + "\nb", "", -1, 0});
    for (const char* name : {"list.pls", "list.m3u"}) {
        SCOPED_TRACE(name);
        list.SavePlaylistFile(dir.File(name));
        const std::string text = ReadText(dir.File(name));
        // Equal counts of CR and LF show that every line break in the file is a CRLF pair; a lone
        // CR or LF from a name or title would make them differ.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), std::count(text.begin(), text.end(), '\n')) << "a bare line break";
        TPlayList loaded;
        loaded.AddPlaylistPath(dir.File(name), true, false);
        ASSERT_EQ(loaded.ItemCount(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(ItemAt(loaded, i).FileName.rfind("http://host/", 0), 0u) << ItemAt(loaded, i).FileName;
    }
}

TEST(PlayListFiles, PlsReadingSkipsWhatIsMissingAndDistrustsValues)
{
    const struct {
        const char* Text;
        std::vector<TEntry> Expected;  // "@" stands for the list's folder
    } cases[] = {
        {"[playlist]\r\nFile1=a.mp3\r\n", {}},
        {"[playlist]\r\nFile1=a.mp3\r\nNumberOfEntries=0\r\n", {}},
        {"[playlist]\r\nNumberOfEntries=3\r\nFile3=c.mp3\r\nFile1=a.mp3\r\nFile2=\r\n", {{"@a.mp3", "", -1}, {"@c.mp3", "", -1}}},
        {"[PLAYLIST]\r\nfile1=a.mp3\r\nTITLE1=\"Quoted\"\r\nlength1=0\r\nnumberofentries=1\r\n", {{"@a.mp3", "Quoted", 0}}},
        {"[playlist]\r\nNumberOfEntries=4\r\nFile1=a\r\nLength1=-1\r\nFile2=b\r\nLength2=abc\r\nFile3=c\r\nLength3=-7\r\n"
         "File4=d\r\nLength4=999999999\r\n",
         {{"@a", "", -1}, {"@b", "", -1}, {"@c", "", -1}, {"@d", "", -1}}},
        {"[playlist]\r\nNumberOfEntries=2000000000\r\nFile1=a.mp3\r\nFile2=E:\\x\\b.mp3\r\n", {{"@a.mp3", "", -1}, {"E:\\x\\b.mp3", "", -1}}},
        // Keys in any order; of two equal keys the first counts; only the first such section.
        {"[playlist]\r\nTitle2=Two\r\nLength1=5\r\nFile2=b\r\nfile1=a\r\nFILE1=z\r\nTitle2=Late\r\nNumberOfEntries=2\r\n"
         "NumberOfEntries=1\r\n[other]\r\nFile3=c\r\n[playlist]\r\nLength2=9\r\n",
         {{"@a", "", 50}, {"@b", "Two", -1}}},
        // A number written otherwise is no entry's key.
        {"[playlist]\r\nNumberOfEntries=2\r\nFile01=x\r\nFile+2=y\r\nFile2=b\r\n", {{"@b", "", -1}}},
        // A far number claimed and held is reached without walking the numbers between.
        {"[playlist]\r\nNumberOfEntries=2147483647\r\nFile2147483647=z\r\nFile1=a\r\n", {{"@a", "", -1}, {"@z", "", -1}}},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        // Every case rewrites the same file, so no text from an earlier case is left over.
        WriteAll(dir.File("list.pls"), c.Text);
        std::vector<TEntry> expected = c.Expected;
        for (TEntry& e : expected)
            if (e.FileName.front() == '@')
                e.FileName = dir.Path() + e.FileName.substr(1);
        TPlayList list;
        list.LoadPLS(dir.File("list.pls"));
        EXPECT_EQ(Entries(list), expected) << c.Text;
    }
    TPlayList list;
    // A missing PLS gives an empty list without throwing, unlike the M3U reader below.
    list.LoadPLS(dir.File("missing.pls"));  // reads as no entries
    EXPECT_EQ(list.ItemCount(), 0);
}

TEST(PlayListFiles, M3uHoldsOneNamePerLine)
{
    TTempDir dir;
    // Lines end in CRLF, a lone LF or a lone CR; blank lines and lines starting with '#' are
    // skipped.
    WriteAll(dir.File("list.m3u"), "#EXTM3U\r\nsong.mp3\r\n\r\nE:\\Other\\b.avi\nsub" + D + "c.mp3\rhttp://host/stream\r\n#EXTINF:10,x\r\n");
    TPlayList list;
    list.LoadM3U(dir.File("list.m3u"));
    // Only the bare name gets the list's folder; the drive path, the relative "sub" path and the
    // address are kept as written.
    EXPECT_EQ(Names(list), (std::vector<std::string>{dir.File("song.mp3"), "E:\\Other\\b.avi", "sub" + D + "c.mp3", "http://host/stream"}));
    const TPlayListItem item = ItemAt(list, 0);
    EXPECT_EQ(item.Length, -1);
    EXPECT_EQ(item.Title, "");

    list.SetItem(0, {dir.File("song.mp3"), "Titles are not kept", 100, 2});
    // The uppercase .M3U extension is still saved as M3U: one name per CRLF line with no header,
    // so the title and the length are dropped.
    list.SavePlaylistFile(dir.File("copy.M3U"));
    EXPECT_EQ(ReadText(dir.File("copy.M3U")),
              dir.File("song.mp3") + "\r\nE:\\Other\\b.avi\r\nsub" + D + "c.mp3\r\nhttp://host/stream\r\n");
    TPlayList again;
    again.LoadM3U(dir.File("copy.M3U"));
    EXPECT_EQ(Names(again), Names(list));
    EXPECT_EQ(ItemAt(again, 0).Length, -1);

    TPlayList unreadable;
    // Unlike LoadPLS, a missing M3U throws EFOpenError.
    EXPECT_THROW(unreadable.LoadM3U(dir.File("missing.m3u")), EFOpenError);
}

TEST(PlayListFiles, M3uIndentedCommentsStayComments)
{
    TTempDir dir;
    // Lines whose first character after spaces or tabs is '#' are comments too, so only a.mp3 and
    // b.mp3 are entries.
    WriteAll(dir.File("indented.m3u"), "#EXTM3U\r\n  #EXTINF:10,x\r\na.mp3\r\n\t#EXTINF:20,y\r\n \t # note\r\nb.mp3\r\n");
    TPlayList list;
    list.LoadM3U(dir.File("indented.m3u"));
    EXPECT_EQ(Names(list), (std::vector<std::string>{dir.File("a.mp3"), dir.File("b.mp3")}));
}

TEST(PlayListFiles, EmptyListsSaveAsEmptyFiles)
{
    TTempDir dir;
    TPlayList list;
    list.SavePlaylistFile(dir.File("empty.PLS"));
    list.SavePlaylistFile(dir.File("empty.m3u"));
    // An empty PLS still gets its section, a count of 0 and the version line; an empty M3U is zero
    // bytes.
    EXPECT_EQ(ReadText(dir.File("empty.PLS")), "[playlist]\r\nNumberOfEntries=0\r\nVersion=2\r\n");
    EXPECT_EQ(ReadText(dir.File("empty.m3u")), "");
}

TEST(PlayListFiles, AFailedSaveKeepsTheOldFileAndIsReported)
{
    TTempDir dir;
    TFakeWindows windows;
    TPlayList list(nullptr, &windows);
    list.AddPlaylistFile(dir.File("new.mp3"));
    for (const char* name : {"old.pls", "old.m3u"}) {
        WriteAll(dir.File(name), "the old list");
        BlockSaving(dir.File(name));
        list.SavePlaylistFile(dir.File(name));
        EXPECT_EQ(ReadText(dir.File(name)), "the old list") << name;
    }
    // One message for each failed save, and the first names the PLS file it could not write.
    ASSERT_EQ(windows.Messages.size(), 2u);
    EXPECT_NE(windows.Messages[0].find("old.pls"), std::string::npos);
}

TEST(PlayListFiles, PredefinedListsLiveInTheDataFolder)
{
    TTempDir dir;
    std::filesystem::create_directory(dir.File("Data"));
    TFakeWindows windows;
    windows.Folder = dir.Path();
    EXPECT_EQ(PredefListFileName(dir.Path(), plLastPlayed), dir.Path() + "Data" + D + "LastPlayed.pls");
    EXPECT_EQ(PredefListFileName(dir.Path(), plFavorits), dir.Path() + "Data" + D + "favorits.pls");

    TPlayList list(nullptr, &windows);
    list.AddPlaylistRecord({dir.File("a.mp3"), "A", 100, 0});
    list.AddPlaylistRecord({dir.File("b.mp3"), "", -1, 0});
    list.AddPlaylistRecord({dir.File("c.mp3"), "C", 55, 0});
    TEventLog log(list);
    // A missing predefined list returns false and leaves the three entries and the event log
    // unchanged.
    EXPECT_FALSE(list.LoadPredefList(plLastPlayed));  // missing: the list stays
    EXPECT_EQ(list.ItemCount(), 3);
    EXPECT_TRUE(log.Events.empty());

    // The current list is saved as LastPlayed so that the load further down has a file to read.
    list.SavePlaylistFile(PredefListFileName(dir.Path(), plLastPlayed));
    // The first call creates the favourites with rows 0 and 2; lengths 100 and 55 are written as
    // 10 and 6.
    list.AddToFavorits({0, 2});
    // Row 7 does not exist and is skipped. Row 1 is appended after Version as File3, and
    // NumberOfEntries is rewritten to 3 where it stands.
    list.AddToFavorits({1, 7});  // a row that is gone is left out
    EXPECT_EQ(ReadText(PredefListFileName(dir.Path(), plFavorits)),
              "[playlist]\r\n"
              "File1=" + dir.File("a.mp3") + "\r\nTitle1=A\r\nLength1=10\r\n"
              "File2=" + dir.File("c.mp3") + "\r\nTitle2=C\r\nLength2=6\r\n"
              "NumberOfEntries=3\r\nVersion=2\r\n"
              "File3=" + dir.File("b.mp3") + "\r\n");

    list.AddPlaylistFile("extra.mp3");
    // Loading a predefined list replaces the whole list, including the extra entry just added.
    EXPECT_TRUE(list.LoadPredefList(plFavorits));  // replaces the list
    EXPECT_EQ(Names(list), (std::vector<std::string>{dir.File("a.mp3"), dir.File("c.mp3"), dir.File("b.mp3")}));
    EXPECT_TRUE(list.LoadPredefList(plLastPlayed));
    EXPECT_EQ(Names(list), (std::vector<std::string>{dir.File("a.mp3"), dir.File("b.mp3"), dir.File("c.mp3")}));
    // Each of the two loads raises one code-4 bulk-change event.
    EXPECT_EQ(log.Count(4), 2);
    EXPECT_TRUE(windows.Messages.empty());
}

// A list that holds names beyond the code page is UTF-8 behind its mark: the mark is no part of
// its first line, and its names open as the program reaches them (by a short name).
TEST(PlayListFiles, Utf8ListsBehindTheirMarkOpenTheirNamesAsTheProgramReachesThem)
{
    TTempDir dir;
    TFakeWindows windows;
    windows.Folder = dir.Path();
    const WideString real = AnsiToWide(dir.Path()) + L"\x041F\x0440\x0438\x0432\x0435\x0442.mp3";
    // The short name the fake maps the wide name to, standing for the name the program can open.
    const std::string reached = dir.File("PRIVET~1.MP3");
    windows.Openable[real] = reached;
    // The same name in UTF-8, as the player writes it.
    const std::string utf8Name = dir.Path() + "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.mp3";
    const std::string mark = "\xEF\xBB\xBF";
    const struct {
        const char* File;
        std::string Text;
    } cases[] = {
        {"list.pls", mark + "[playlist]\r\nFile1= " + utf8Name + " \r\nTitle1=Song\r\nLength1=5\r\nFile2=" + dir.File("b.mp3") +
                         "\r\nNumberOfEntries=2\r\nVersion=2\r\n"},
        {"list.m3u", mark + "#EXTM3U\r\n" + utf8Name + "\r\n" + dir.File("b.mp3") + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string name = dir.File(c.File);
        WriteAll(name, c.Text);
        TPlayList list(nullptr, &windows);
        list.AddPlaylistPath(name, true, false);
        EXPECT_EQ(Names(list), (std::vector<std::string>{reached, dir.File("b.mp3")}));
    }

    // Favourites that are UTF-8 stay so, the old entries kept, the new one after them.
    const std::string favourites = PredefListFileName(dir.Path(), plFavorits);
    std::filesystem::create_directory(dir.File("Data"));
    WriteAll(favourites, mark + "[playlist]\r\nFile1=" + utf8Name + "\r\nNumberOfEntries=1\r\nVersion=2\r\n");
    TPlayList list(nullptr, &windows);
    list.AddPlaylistRecord({dir.File("c.mp3"), "C", 30, 0});
    // Adding to favourites that begin with the UTF-8 mark keeps the mark, keeps the old entry,
    // raises the count to 2 and appends the new entry in the same encoding; its length of 30 is
    // written as 3.
    list.AddToFavorits({0});
    EXPECT_EQ(ReadText(favourites), mark + "[playlist]\r\nFile1=" + utf8Name + "\r\nNumberOfEntries=2\r\nVersion=2\r\nFile2=" +
                                        dir.File("c.mp3") + "\r\nTitle2=C\r\nLength2=3\r\n");
    EXPECT_TRUE(list.LoadPredefList(plFavorits));
    EXPECT_EQ(Names(list), (std::vector<std::string>{reached, dir.File("c.mp3")}));
    EXPECT_TRUE(windows.Messages.empty());
}
