// The walk through network addresses: "Open URL" with addresses of a server on this machine (a
// clip that seeks, a radio that never ends, a play list, a missing file) and the network
// settings, each checked by what it does to the next address opened.
#include "tests/ui/WalkParts.h"
#include "tests/ui/WalkSettings.h"

#include "tests/support/HttpTestServer.h"
#include "tests/ui/RemoteControls.h"
#include "tests/ui/ScreenCapture.h"

#include "ui/DisplayPanelCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace pvltest;

namespace {

// Settings pages are named by a path of captions. TypeNumber uses the General page, while Visit,
// FlipBox and ChooseRadio use the Advanced page.
const std::vector<std::string> kNetwork{"General", "Network"};
const std::vector<std::string> kAdvancedNetwork{"Advanced", "Network"};

// The picture of the video window changes within the time.
bool PictureMoves(const TWalk& w, DWORD timeoutMs = 4000)
{
    // The rectangle is taken once, so every later capture covers the same screen area as the
    // first.
    const TRect area = ClientOnScreen(w.Video);
    const std::vector<uint32_t> first = CaptureScreen(area);
    // Any single pixel that differs from the first capture counts as motion. The result is false
    // only if every capture within the timeout matches the first one exactly.
    return PumpUntil([&] { return CaptureScreen(area) != first; }, timeoutMs);
}

// Something is drawn in the display's status pane (its text shows over the background).
bool StatusShows(const TWalk& w)
{
    // The pane is given in panel coordinates. OnPanel maps its top-left corner to the screen, and
    // the capture keeps the pane's width and height.
    const TRect& pane = kDisplayLayout.Status;
    const POINT from = OnPanel(w.Main, pane.left, pane.top);
    const std::vector<uint32_t> pixels = CaptureScreen(TRect(from.x, from.y, from.x + pane.Width(), from.y + pane.Height()));
    // If nothing could be captured, the pane counts as empty rather than failing the row.
    if (pixels.empty())
        return false;
    // The top-left pixel is taken as the background colour. The top byte is masked off so that
    // only the RGB parts are compared.
    const uint32_t background = pixels.front() & 0xFFFFFF;
    // More than 20 pixels must differ from the background. For example, a pane with only 15
    // differing pixels, such as a bare border, counts as blank.
    return std::count_if(pixels.begin(), pixels.end(), [&](uint32_t p) { return (p & 0xFFFFFF) != background; }) > 20;
}

// The text of the display's status pane, as its window tells it.
std::string StatusText(const TWalk& w)
{
    // The status window is found by where it sits, not by its class or caption.
    const TRect& pane = kDisplayLayout.Status;
    const POINT at = OnPanel(w.Main, pane.left, pane.top);
    for (const HWND box : Children(w.Main, [&](HWND wnd) {
             RECT r{};
             GetWindowRect(wnd, &r);
             // A child matches only if its left, top and width equal the pane's exactly. Its
             // height is not compared.
             return r.left == at.x && r.top == at.y && r.right - r.left == pane.Width();
         }))
        return WindowText(box);
    // If no child sits there, the result is empty. The buffering check treats that as nothing
    // shown yet, because an empty string fails its prefix test.
    return {};
}

// The page of an address that failed: its text, after which it is closed with Ok.
std::string FailurePage(const TWalk& w, const std::string& expected)
{
    // The error page is waited for by its form class and caption for up to 20 s. Errors that are
    // slow to open, such as network timeouts, still arrive in time.
    const HWND page = w.WaitWindow("TPvlForm", "Error...", 20000);
    // A non-empty result is a failure. Every outcome string in these rows is empty when it passes.
    if (!page)
        return "no page";
    w.Shot("network-error");
    // The text is compared whole, so a changed word or line break in the page fails the row.
    const std::string text = TPlayerProcess::VisibleMemoText(page);
    std::string outcome = Expect(text == expected, "it says \"" + text + "\"");
    outcome += Expect(TWalk::PressButton(page, "Ok"), "no Ok");
    // The page must also go away after Ok. Otherwise the next row could find this leftover window
    // instead of its own.
    return outcome + Expect(PumpUntil([&] { return !IsWindowVisible(page); }, 5000), "it stays");
}

std::string NetworkPageText(const std::string& address, const std::string& reason)
{
    // The expected text is a fixed first line, the address on its own line, then a blank line and
    // the reason. The lines are joined with CRLF, as the memo reports them.
    return "Parvolux could not open this address:\r\n" + address + "\r\n\r\n" + reason;
}

}  // namespace

TEST_F(PlayerWalk, NetworkAddresses)
{
    // The server and the proxy live for the whole walk. The rows read their request and connection
    // counters before and after acting.
    THttpTestServer server;
    // The proxy only counts what passes through it. Only the proxy row points the player at it, by
    // its own Port().
    THttpTestProxy proxy;
    // Paced, so that a seek far ahead comes before the download and asks for that place: the
    // whole clip takes 70 s, more than a loaded machine takes over the rows before the seek.
    server.AddFile("/walk/net%20clip.avi", ReadAll(FixturePath("clip_10min.avi")), {.ContentType = "video/x-msvideo", .BytesPerSecond = 100000});
    // The radio route never ends. It sends a first burst of 64 << 10 = 65536 bytes and then 16000
    // bytes per second, so its open is quick and its time keeps growing.
    server.AddFile("/walk/radio", ReadAll(FixturePath("radio.mp3")),
                   {.Kind = THttpRoute::Endless, .ContentType = "audio/mpeg", .BytesPerSecond = 16000, .BurstBytes = 64 << 10});
    // This radio has no burst and half the byte rate, so the player's buffer keeps running low for
    // the buffering row.
    server.AddFile("/walk/slow%20radio", ReadAll(FixturePath("radio.mp3")), {.Kind = THttpRoute::Endless, .ContentType = "audio/mpeg", .BytesPerSecond = 8000});
    // This route answers 404 with an empty body. The page's reason line names that status.
    server.AddFile("/walk/gone.avi", {}, {.Kind = THttpRoute::Status, .StatusCode = 404});
    // The path matches the play list's relative entry "list%20clip.avi" once it is resolved
    // against the list's folder "/walk/".
    server.AddFile("/walk/list%20clip.avi", ReadAll(FixturePath("mpeg4_4s.avi")), {.ContentType = "video/x-msvideo"});
    // The list has two entries with relative names, and NumberOfEntries agrees. The play-list row
    // expects exactly two rows, and the first, titled "Listed Clip", must play.
    const std::string pls = "[playlist]\r\nFile1=list%20clip.avi\r\nTitle1=Listed Clip\r\nFile2=radio\r\nNumberOfEntries=2\r\nVersion=2\r\n";
    server.AddFile("/walk/station.pls", std::vector<uint8_t>(pls.begin(), pls.end()), {.ContentType = "audio/x-scpls"});
    // Addresses keep their percent-encoding. The title check uses the decoded name "net clip.avi",
    // while the history must hold the encoded address exactly.
    const std::string clip = server.Url("/walk/net%20clip.avi");
    const std::string radio = server.Url("/walk/radio");
    // The player starts on a local copy, so it is already playing something before the first
    // address replaces it.
    const std::string local = Install.Media("clip_10min.avi", "walk net local.avi");
    ASSERT_NO_FATAL_FAILURE(StartWith({local}));

    // RunWalk runs the rows in order, and each returns an empty string when it passes. Later rows
    // rely on earlier ones: the seek needs the address clip playing, Stop needs the radio, and the
    // proxy row needs HTTP switched back on.
    const std::vector<TWalkRow> rows = {
        {"main menu", "OpenURL1 \"Open URL\"", "an http address of a clip typed, Enter",
         "it plays with a moving picture and a counting time; it joins the address history",
         [&](TWalk& w) {
             std::string outcome = OpenAddress(w, clip);
             outcome += Expect(w.Plays("net clip.avi"), "the clip does not play");
             outcome += Expect(w.TimeMoves(), "its time stands");
             outcome += Expect(PictureMoves(w), "its picture stands");
             w.Shot("network-clip");
             // The history's first value must be exactly this address. A typed address that was
             // stored in another form fails here.
             return outcome + Expect(ReadString("\\Software\\Kestrel Forge\\Parvolux\\History\\URL", "URL0") == clip,
                                     "the address history does not begin with it");
         }},
        {"main window", "PaintBox327 (progress)", "click at three quarters of an address's clip",
         "it jumps there, its bytes asked for at that place",
         [&](TWalk& w) {
             // The server's request count for the clip is taken before the click. A seek beyond
             // what has been downloaded must show as a new request.
             const int before = server.Requests("/walk/net%20clip.avi");
             const TRect& bar = kDisplayLayout.Progress;
             // The click lands at 3/4 of the bar's width and at its mid-height. For example, a bar
             // from 10 to 210 is clicked at x = 160.
             MouseClickAt(OnPanel(w.Main, bar.left + bar.Width() * 3 / 4, (bar.top + bar.bottom) / 2));
             // 400 s lies below three quarters of any clip longer than about 533 s. The jump gets
             // 8 s to show in the time.
             std::string outcome = Expect(PumpUntil([&] { return w.TimeSeconds() >= 400; }, 8000),
                                          "the time is " + std::to_string(w.TimeSeconds()) + " s");
             outcome += Expect(w.TimeMoves(), "it does not play on there");
             // The count must strictly grow. Playing on from data already downloaded would leave
             // it unchanged.
             return outcome + Expect(server.Requests("/walk/net%20clip.avi") > before, "no request for the new place");
         }},
        {"main menu", "OpenURL1 \"Open URL\"", "a radio's address", "it plays past 10 s; the length is unknown",
         [&](TWalk& w) {
             std::string outcome = OpenAddress(w, radio);
             // "Test Radio" is not in the address, so the title shown must come from the stream
             // itself.
             outcome += Expect(w.Plays("Test Radio"), "the radio does not play under its name");
             // 11 s is past the 10 s that the row names. The 25 s allowed covers the open as well.
             outcome += Expect(PumpUntil([&] { return w.TimeSeconds() >= 11; }, 25000),
                               "its time is " + std::to_string(w.TimeSeconds()) + " s");
             w.Shot("network-radio");
             return outcome;
         }},
        {"main window", "StopBtn", "click while a radio plays", "it stops at once and lets the connection go",
         [&](TWalk& w) {
             // The time is measured from before the click, so the 4 s limit covers the stop, the
             // standing time and the dropped connection together.
             const DWORD start = GetTickCount();
             std::string outcome = Click(w.Main, kStop);
             outcome += Expect(PumpUntil([&] { return w.TimeStands(300); }, 2000), "the time goes on");
             // The server must count no open connections within 3 s. A player that stops but keeps
             // reading would fail here.
             outcome += Expect(PumpUntil([&] { return server.OpenConnections() == 0; }, 3000), "the connection stays");
             // DWORD subtraction of tick counts still gives the right span if the counter wraps in
             // between.
             return outcome + Expect(GetTickCount() - start < 4000, "the stop took " + std::to_string(GetTickCount() - start) + " ms");
         }},
        {"main menu", "OpenURL1 \"Open URL\"", "an address the server does not have", "a page names the address and the status",
         [&](TWalk& w) {
             const std::string gone = server.Url("/walk/gone.avi");
             const std::string outcome = OpenAddress(w, gone);
             // The reason names the status code and its phrase as the server sent them.
             return outcome + FailurePage(w, NetworkPageText(gone, "The server answered with status 404 (Not Found)."));
         }},
        {"main menu", "OpenURL1 \"Open URL\"", "a play list's address (.pls)", "its entries fill the play list; the first plays",
         [&](TWalk& w) {
             std::string outcome = OpenAddress(w, server.Url("/walk/station.pls"));
             outcome += Expect(w.Plays("Listed Clip"), "the list's first entry does not play");
             const std::vector<std::string> rows = w.PlaylistCaptions();
             // There must be exactly two rows, one for each entry of the list.
             outcome += Expect(rows.size() == 2, std::to_string(rows.size()) + " rows in the play list");
             // Stopped, so that the list's next entry does not start under the next rows.
             return outcome + Click(w.Main, kStop);
         }},
        {"settings", "CheckBox6 \"HTTP\"", "cleared, Ok; an address opened", "a page says addresses are switched off",
         [&](TWalk& w) {
             // Visit opens the Advanced Network page and runs the first lambda on the dialog. The
             // second lambda then checks the stored setting.
             std::string outcome = Visit(
                 w, kAdvancedNetwork,
                 [](HWND dialog) {
                     const HWND box = Control(dialog, "Button", "HTTP");
                     if (!box)
                         return std::string("no box");
                     // The box is clicked only while ticked, so a box that is already clear is not
                     // ticked again.
                     if (Checked(box))
                         ClickWindow(box);
                     return Expect(PumpUntil([&] { return !Checked(box); }, 2000), "it stays ticked");
                 },
                 [] { return IsSetting("Advanced Network", "HTTP", 0); });
             // The request count is taken before the open, so the check below proves the refused
             // open sent nothing.
             const int before = server.Requests("/walk/net%20clip.avi");
             outcome += OpenAddress(w, clip);
             // The reason names where the setting lives, and the whole page text must match.
             outcome += FailurePage(w, NetworkPageText(clip, "Opening addresses over HTTP is switched off in the settings (Advanced, Network)."));
             // An equal count means the player refused before connecting.
             outcome += Expect(server.Requests("/walk/net%20clip.avi") == before, "the server was asked all the same");
             // On again for the rows that follow.
             return outcome + FlipBox(w, kAdvancedNetwork, "HTTP", "Advanced Network", "HTTP");
         }},
        {"settings", "RadioButton5 \"Use Proxy\" with the proxy dialog's name and port", "this machine's proxy, Ok; an address opened",
         "the address is fetched through that proxy",
         [&](TWalk& w) {
             std::string outcome = Visit(
                 w, kAdvancedNetwork,
                 [&](HWND dialog) {
                     // Both the radio button and the Configure button must exist before anything
                     // is clicked.
                     const HWND radio = Control(dialog, "Button", "Use Proxy");
                     const HWND configure = Control(dialog, "Button", "Configure Proxy settings");
                     if (!radio || !configure)
                         return std::string("the controls are missing");
                     ClickWindow(radio);
                     // The Configure button is only clicked once it is enabled. The wait covers
                     // the delay between choosing "Use Proxy" and that button becoming usable.
                     if (!PumpUntil([&] { return IsWindowEnabled(configure) != FALSE; }, 2000) || !ClickWindow(configure))
                         return std::string("the proxy button cannot be reached");
                     const HWND settings = w.WaitWindow("TPvlForm", "Configure proxy", 5000);
                     const std::vector<HWND> edits = settings ? Controls(settings, "Edit") : std::vector<HWND>{};
                     // The proxy dialog must show exactly two edit boxes. The first takes the host
                     // and the second the port.
                     if (edits.size() != 2)
                         return std::string("the proxy dialog does not show its boxes");
                     // The host is this machine's loopback address, where the test proxy listens.
                     std::string result = Expect(TypeInto(edits[0], "127.0.0.1"), "the name was not taken");
                     result += Expect(TypeInto(edits[1], std::to_string(proxy.Port())), "the port was not taken");
                     result += Expect(TWalk::PressButton(settings, "Ok"), "no Ok");
                     return result + Expect(PumpUntil([&] { return !IsWindowVisible(settings); }, 5000), "it stays");
                 },
                 [] { return IsSetting("Advanced Network", "HTTP Proxy Mode", 2); });
             // The proxy's count is taken before the open, so any later request must have come
             // from this open.
             const int before = proxy.Requests();
             outcome += OpenAddress(w, clip);
             // The title can still show from the open that HTTP switched off refused: the time
             // is given as long as the open.
             outcome += Expect(w.Plays("net clip.avi") && w.TimeMoves(20000), "the clip does not play");
             // Playing alone does not prove the proxy was used, so its count must also have grown.
             outcome += Expect(proxy.Requests() > before, "the proxy saw no request");
             // No proxy again for the rows that follow.
             return outcome + ChooseRadio(w, kAdvancedNetwork, "No Proxy", "Advanced Network", "HTTP Proxy Mode", 0);
         }},
        {"settings", "RadioButton2 \"Buffer\" and SpinEdit1 \"seconds of data.\"", "chosen, 3 typed, Ok; a slow radio opened",
         "the status pane shows the buffering while it fills",
         [&](TWalk& w) {
             // TypeNumber types 3 into the buffer seconds and checks the stored BufferSecs. Its
             // callback ticks the "Buffer" radio first, and only when it is not already chosen.
             std::string outcome = TypeNumber(w, kNetwork, 0, "Network", "BufferSecs", 3, [](HWND dialog) {
                 if (const HWND radio = Control(dialog, "Button", "Buffer"); radio && !Checked(radio))
                     ClickWindow(radio);
             });
             // BufferMode must be stored as 1, which is the "Buffer" choice.
             outcome += IsSetting("Network", "BufferMode", 1);
             outcome += OpenAddress(w, server.Url("/walk/slow%20radio"));
             outcome += Expect(w.Plays("Test Radio"), "the radio does not play");
             // That radio sends at half its playing rate, so its open takes about 9 s and its
             // buffer runs dry after 6 s more of playing; a loaded machine takes twice as long.
             std::string seen;
             const bool shown = PumpUntil(
                 [&] {
                     seen = StatusText(w);
                     // rfind(…, 0) == 0 is a prefix test. It is false for empty text, so back() is
                     // only reached on a non-empty string. For example, "Wait, Buffering 45%"
                     // passes. StatusShows also requires the text to be drawn, not just set.
                     return seen.rfind("Wait, Buffering ", 0) == 0 && seen.back() == '%' && StatusShows(w);
                 },
                 40000);
             w.Shot("network-buffering");
             // On failure, the message quotes the last text seen, which tells a wrong wording
             // apart from a pane that stayed empty.
             return outcome + Expect(shown, "the status pane says \"" + seen + "\"");
         }},
        {"main window", "Image326 (close)", "click while the radio plays", "the player ends at once and lets the connection go",
         [&](TWalk& w) {
             const DWORD start = GetTickCount();
             std::string outcome = CloseByFace(w);
             // The time taken is computed once, so the message reports the same value that was
             // checked.
             const DWORD took = GetTickCount() - start;
             outcome += Expect(took < 5000, "the exit took " + std::to_string(took) + " ms");
             // Even after the player has ended, the server must see its connection closed within 3
             // s.
             return outcome + Expect(PumpUntil([&] { return server.OpenConnections() == 0; }, 3000), "the connection stays");
         }},
    };
    // The rows' table and counts are written under the name "network".
    RunWalk("network", Walk, rows);
}
