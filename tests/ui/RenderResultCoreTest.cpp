/*
 * Checks how a rendering result code becomes the caption and numbered page shown to the user, what
 * those pages say, and how a failed network open is turned into a code that reaches the network
 * error page with a reason in words. Each failing expectation prints its code in hex so that its
 * row can be found.
 */
#include "ui/RenderResultCore.h"

#include "engine/NetStreamCore.h"

#include <gtest/gtest.h>

TEST(RenderResultCore, EveryCodeHasItsCaptionAndPage)
{
    struct Case { uint32_t code; const char* caption; int page; };
    // Zero maps to an empty caption and rpNone. The last row expects the code 1 to land on page 5,
    // whose text is the unknown-error one checked below.
    const Case cases[] = {
        {0x00000000, "", rpNone},
        {0x00040242, "Warning...", 2},
        {0x00040257, "Warning...", 1},
        {0x00040258, "Warning...", 0},
        {0x80040218, "Error...", 3},
        {0x80040265, "Error...", 6},
        {0x80070002, "Error...", 4},
        {0x80070003, "Error...", 4},
        {0x80070015, "Error...", 4},
        {0x80040216, "Error...", 4},
        {0x80004005, "Error...", 5},
        {0x00000001, "Error...", 5},
    };
    for (const Case& c : cases) {
        // Codes are written unsigned and cast to int32_t, so any code with the top bit set reaches
        // RenderResultPage as a negative value.
        const TRenderResultPage page = RenderResultPage(static_cast<int32_t>(c.code));
        EXPECT_EQ(page.Caption, c.caption) << std::hex << c.code;
        EXPECT_EQ(page.Page, c.page) << std::hex << c.code;
    }
}

TEST(RenderResultCore, PageTexts)
{
    EXPECT_EQ(RenderResultTexts[5], "Parvolux encounted an unknown error.");
    EXPECT_EQ(RenderResultTexts[3],
              "Parvolux was unable to render this file, because you don't have the required decoder(s) installed on "
              "your system.\r\n\r\nPlease look in the media info for more details.");
    EXPECT_EQ(FileNotFoundText("C:\\a.avi"), "File not found !!!\r\nC:\\a.avi");
}

TEST(RenderResultCore, AnAddressThatFailsNamesItselfAndWhy)
{
    const struct {
        TNetFailure Failure;
        const char* Reason;
    } cases[] = {
        {{TNetError::Status, 404, {}}, "The server answered with status 404 (Not Found)."},
        {{TNetError::Status, 418, {}}, "The server answered with status 418."},
        {{TNetError::TimedOut, 0, {}}, "The server did not answer in time."},
        {{TNetError::Refused, 0, {}}, "The server refused the connection."},
        {{TNetError::NotResolved, 0, {}}, "The server's name could not be found."},
        {{TNetError::Tls, 0, {}}, "The secure connection to the server failed."},
        {{TNetError::Unsupported, 0, {}}, "Only http:// and https:// addresses can be opened here."},
        {{TNetError::SwitchedOff, 0, {}}, "Opening addresses over HTTP is switched off in the settings (Advanced, Network)."},
    };
    for (const auto& c : cases) {
        // A failure kind is first turned into a result code, so it reaches the network page
        // through the same RenderResultPage path as any other code. Only status 404 gets its
        // reason phrase in the expected text.
        const int32_t code = NetResultCode(c.Failure);
        const TRenderResultPage page = RenderResultPage(code);
        EXPECT_EQ(page.Page, rpNetworkError) << std::hex << code;
        EXPECT_EQ(page.Caption, "Error...");
        EXPECT_EQ(NetworkErrorText("http://h/clip.mp4", code),
                  std::string("Parvolux could not open this address:\r\nhttp://h/clip.mp4\r\n\r\n") + c.Reason);
    }
}
