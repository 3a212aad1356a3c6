/*
 * Checks RunTagCommand against a host made of callbacks. The command asks whether the playing file
 * supports tags, opens the tag editor on it, and saves with the same file name and kind. When a
 * save fails, it closes the playing file and saves once more. The fake records each callback as a
 * line of text, so the tests compare the exact order of calls. The returned string is empty on
 * success or cancel, and is an error naming the file when both saves fail.
 */
#include "ui/TagCommandCore.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
struct TFakePlayer {
    int Kind = 1;
    std::string Playing = "C:\\a.mp3";
    bool Ok = true;
    std::vector<bool> SaveResults;  // one per try
    std::vector<std::string> Calls;

    TTagCommandHost Host()
    {
        TTagCommandHost host;
        host.SupportsTags = [this] { return Kind; };
        host.PlayingFileName = [this] { return Playing; };
        host.EditTags = [this](const std::string& name, int kind) {
            Calls.push_back("edit " + name + " " + std::to_string(kind));
            return Ok;
        };
        host.SaveTags = [this](const std::string& name, int kind) {
            Calls.push_back("save " + name + " " + std::to_string(kind));
            // Results are used front first, one per save; an empty list makes every further save
            // fail.
            const bool result = SaveResults.empty() ? false : SaveResults.front();
            if (!SaveResults.empty())
                SaveResults.erase(SaveResults.begin());
            return result;
        };
        host.ClosePlayingFile = [this] {
            Calls.push_back("close");
            // Clearing Playing lets a test see the close, and a later name read then returns an
            // empty string.
            Playing.clear();
        };
        host.TagsSaved = [this](const std::string& name) { Calls.push_back("saved " + name); };
        return host;
    }
};
}

// A save that wrote the tags tells so, for the title the play list shows; a failed one does not.
TEST(TagCommand, SavesOnOkAndRetriesOnceWithTheFileClosed)
{
    TFakePlayer saved;
    saved.SaveResults = {true};
    EXPECT_EQ(RunTagCommand(saved.Host()), "");
    EXPECT_EQ(saved.Calls, (std::vector<std::string>{"edit C:\\a.mp3 1", "save C:\\a.mp3 1", "saved C:\\a.mp3"}));

    TFakePlayer retried;
    retried.Kind = 2;
    retried.SaveResults = {false, true};
    EXPECT_EQ(RunTagCommand(retried.Host()), "");
    EXPECT_EQ(retried.Calls,
              (std::vector<std::string>{"edit C:\\a.mp3 2", "save C:\\a.mp3 2", "close", "save C:\\a.mp3 2", "saved C:\\a.mp3"}));

    TFakePlayer failed;
    failed.SaveResults = {false, false};
    EXPECT_EQ(RunTagCommand(failed.Host()), "Error: cannot get write access to\r\nC:\\a.mp3");
    // Edit, save, close and the second save; there is no saved line after the failure.
    EXPECT_EQ(failed.Calls.size(), 4u);
}

TEST(TagCommand, NothingWithoutTagsOrOnCancelAndNoCloseOfAnotherFile)
{
    TFakePlayer none;
    none.Kind = 0;
    EXPECT_EQ(RunTagCommand(none.Host()), "");
    EXPECT_TRUE(none.Calls.empty());

    TFakePlayer cancelled;
    cancelled.Ok = false;
    EXPECT_EQ(RunTagCommand(cancelled.Host()), "");
    EXPECT_EQ(cancelled.Calls, (std::vector<std::string>{"edit C:\\a.mp3 1"}));

    // The engine moved on while the window was open: that other file stays open.
    TFakePlayer movedOn;
    movedOn.SaveResults = {false};
    auto host = movedOn.Host();
    // The replaced editor changes the playing file while the window is open, so the failed save of
    // a.mp3 must not close b.mp3.
    host.EditTags = [&](const std::string&, int) {
        movedOn.Playing = "C:\\b.mp3";
        return true;
    };
    EXPECT_EQ(RunTagCommand(host), "Error: cannot get write access to\r\nC:\\a.mp3");
    EXPECT_EQ(movedOn.Playing, "C:\\b.mp3");
}
