// The real player against a radio whose name is an attack: its line breaks would spell more
// entries of the saved play list, one of them a share the detail thread would reach at the
// next start.
#include "tests/ui/PlayerHarness.h"

#include "tests/support/HttpTestServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WineGraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pvltest;

namespace {

// The "FileN=" lines of a saved list.
std::vector<std::string> FileLines(const std::string& listFile)
{
    const std::vector<uint8_t> bytes = ReadAll(listFile);
    const std::string text(bytes.begin(), bytes.end());
    std::vector<std::string> files;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.rfind("File", 0) == 0)
            files.push_back(line);
        start = end + 1;
    }
    return files;
}

// The video window, shown or not (a radio has no picture): its time counts all the same.
HWND VideoWindow(const TPlayerProcess& player)
{
    for (const HWND wnd : player.Windows())
        if (WindowClass(wnd) == "TPvlForm" && WindowText(wnd) == kVideoCaption)
            return wnd;
    return nullptr;
}

}  // namespace

TEST(PlayerNetwork, ARadiosNamePlantsNothingInTheSavedList)
{
    TPlayerInstall install;
    ASSERT_NO_FATAL_FAILURE(install.StartFromTheBeginning());
    THttpTestServer server;
    THttpTestServer share;  // where the planted entry points: it must never be asked
    const std::string planted = "http://127.0.0.1:" + std::to_string(share.Port()) + "/planted.mp3";
    server.AddFile("/radio", ReadAll(FixturePath("radio.mp3")),
                   {.Kind = THttpRoute::Endless, .ContentType = "audio/mpeg", .BytesPerSecond = 16000, .BurstBytes = 64 << 10,
                    .IcyName = "Radio\rFile2=" + planted + "\rNumberOfEntries=2"});
    share.AddFile("/planted.mp3", ReadAll(FixturePath("radio.mp3")), {.ContentType = "audio/mpeg"});
    const std::string list = install.DataFile("LastPlayed.pls");
    {
        TPlayerProcess player;
        player.Start("\"" + server.Url("/radio") + "\"");
        ASSERT_NE(player.WaitForMainWindow(), nullptr);
        HWND video = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (video = VideoWindow(player)) != nullptr; }, 20000));
        EXPECT_TRUE(PumpUntil([&] { return VideoTimeText(video) >= "00:00:01"; }, 30000)) << "the radio does not play";
        EXPECT_EQ(player.Close(), 0);
    }
    EXPECT_EQ(FileLines(list), std::vector<std::string>{"File1=" + server.Url("/radio")}) << "the list as the exit saved it";
    {
        TPlayerProcess player;
        player.Start();
        ASSERT_NE(player.WaitForMainWindow(), nullptr);
        EXPECT_EQ(player.Close(), 0);
    }
    EXPECT_EQ(FileLines(list), std::vector<std::string>{"File1=" + server.Url("/radio")}) << "one entry, nothing planted";
    EXPECT_EQ(share.Requests("/planted.mp3"), 0) << "the planted entry was reached";
}
