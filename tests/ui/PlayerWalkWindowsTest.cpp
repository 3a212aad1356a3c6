// The walk through the snapshot window and the questions the player asks: a snapshot taken,
// shown, saved and deleted; the render-result page and its "do not show again"; the resume
// question's two answers and its "don't show again".
#include "tests/ui/WalkParts.h"

#include "tests/ui/RemoteControls.h"
#include "tests/ui/ScreenCapture.h"

#include "ui/SettingsModel.h"

#include "framework/Registry.h"
#include "framework/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace pvltest;

namespace {

// Zero-based, so this is the tenth 26-by-26 button from the left, and the first row needs more
// than nine buttons before it indexes.
constexpr int kSnapshotButton = 9;  // of the transport row, left to right

// Returns the snapshot window if it already shows. Otherwise it chooses menu row 4 and then its
// sub-row 1, and waits up to five seconds. Returns null when the menu does not open, the row is
// not chosen or no window appears.
HWND SnapshotWindow(const TWalk& w)
{
    // A zero timeout looks only once. A window that is found but hidden still goes through the
    // menu.
    const HWND shown = w.Player.WaitForWindow("TPvlForm", "Snapshot's", 0);
    if (shown && IsWindowVisible(shown))
        return shown;
    const HWND menu = w.MainMenu();
    if (!menu || !w.ChooseMenuRow(menu, {4, 1}))
        return nullptr;
    return w.WaitWindow("TPvlForm", "Snapshot's", 5000);
}

// Null in gives null out, so a failed SnapshotWindow can be passed straight in.
HWND SnapshotList(HWND window)
{
    return window ? TWalk::Child(window, "SysListView32") : nullptr;
}

// The snapshot list's first row right-clicked and a row of its popup chosen.
std::string ChooseSnapshotRow(const TWalk& w, int menuRow)
{
    const HWND list = SnapshotList(SnapshotWindow(w));
    if (!list || ListViewRows(list).empty())
        return "no snapshot row";
    // Only the first row is used: each row of the walk leaves at most one snapshot in the list.
    const RECT row = ListViewRowRect(list, 0);
    const int x = (row.left + row.right) / 2, y = (row.top + row.bottom) / 2;
    // The left click selects the row first, so the right click's popup acts on it.
    ClickWindowAt(list, x, y);
    ClickWindowAt(list, x, y, TButton::Right);
    const HWND menu = w.Player.WaitForPopupMenu();
    if (!menu)
        return "the popup does not show";
    return Expect(w.ChooseMenuRow(menu, {menuRow}), "the row was not chosen");
}

// Looks only for the error page. With a zero timeout it checks once, which is how the
// render-result row polls it inside its own wait.
bool PageShows(const TWalk& w, DWORD timeoutMs)
{
    return w.Player.WaitForWindow("TPvlForm", "Error...", timeoutMs) != nullptr;
}

// The resume question answered: the choice clicked, "don't show" ticked when asked, Ok.
std::string Answer(const TWalk& w, const char* choice, bool dontShow)
{
    // Waits up to twenty seconds for the question to appear after the reopened clip.
    const HWND question = w.WaitWindow("TPvlForm", "Intelligent Load.", 20000);
    if (!question)
        return "the question does not show";
    // The choices and the check box are all Button children, told apart only by their captions.
    const HWND radio = TWalk::Child(question, "Button", choice);
    if (!radio || !ClickVisible(radio))
        return std::string("no choice \"") + choice + "\"";
    if (dontShow) {
        const HWND box = TWalk::Child(question, "Button", "Don't show this message again");
        if (!box || !ClickVisible(box))
            return "no \"don't show\" box";
    }
    w.Shot("resume-question");
    if (!TWalk::PressButton(question, "Ok"))
        return "no Ok";
    // Pressing Ok is not enough: the question must also be hidden within five seconds.
    return Expect(PumpUntil([&] { return !IsWindowVisible(question); }, 5000), "the question stays");
}

// The time the video window shows once the clip plays again.
int PlayingSeconds(const TWalk& w, const std::string& clip)
{
    // Returns -1 when the clip does not play.
    if (!w.Plays(clip))
        return -1;
    int seconds = -1;
    // Keeps the last reading. If no time above zero comes within ten seconds, the result is that
    // last reading, possibly 0, which the start-over row accepts.
    PumpUntil([&] { return (seconds = w.TimeSeconds()) > 0; }, 10000);
    return seconds;
}

}  // namespace

TEST_F(PlayerWalk, SnapshotWindowAndTheQuestions)
{
    // Alpha is the clip the resume question is about; the other four are installed only to be
    // opened between its plays.
    const std::string alpha = Install.Media("clip_10min.avi", "walk resume one.avi");
    // Each clip played and left is remembered and asked about when it comes again, so every
    // "other clip" is a new one.
    const std::string beta = Install.Media("clip_10min.avi", "walk resume two.avi");
    const std::string gamma = Install.Media("clip_10min.avi", "walk resume three.avi");
    const std::string delta = Install.Media("clip_10min.avi", "walk resume four.avi");
    const std::string epsilon = Install.Media("clip_10min.avi", "walk resume five.avi");
    // Never installed: only a path in the install folder, so opening it gives the render-result
    // page.
    const std::string missing = Install.Folder() + "walk missing.avi";
    const std::string saved = Install.Folder() + "walk snapshot.jpg";
    {
        // The braces end reg's scope before the player is started with resume mode 2 in place.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(SettingsKeyPath("General"), true));
        reg.WriteInteger("ResumeMode", 2);  // ask
    }
    // Alpha plays from the start. Each row below goes on from the state the row before it leaves.
    ASSERT_NO_FATAL_FAILURE(StartWith({alpha}));

    const std::vector<TWalkRow> rows = {
        {"main window", "SnapShot_Btn", "click", "the snapshot window lists a snapshot of the playing clip",
         [](TWalk& w) {
             // The transport buttons are found only by being visible and exactly 26 by 26 pixels
             // on screen, then ordered left to right.
             const std::vector<HWND> buttons = LeftToRight(Children(w.Main, [](HWND wnd) {
                 const RECT r = BoundsOnScreen(wnd);
                 return IsWindowVisible(wnd) && r.right - r.left == 26 && r.bottom - r.top == 26;
             }));
             if (buttons.size() <= kSnapshotButton || !ClickWindow(buttons[kSnapshotButton]))
                 return std::string("the snapshot button cannot be reached");
             const HWND list = SnapshotList(SnapshotWindow(w));
             // Exactly one row, the snapshot just taken; the delete row later expects the list to
             // be empty.
             return Expect(list && PumpUntil([&] { return ListViewRows(list).size() == 1; }, 5000), "no snapshot row");
         }},
        {"snapshot window", "ListView1", "its row clicked", "PaintBox1 shows the frame",
         [](TWalk& w) {
             const HWND window = SnapshotWindow(w);
             const HWND list = SnapshotList(window);
             if (!list || ListViewRows(list).empty())
                 return std::string("no row");
             const RECT row = ListViewRowRect(list, 0);
             ClickWindowAt(list, (row.left + row.right) / 2, (row.top + row.bottom) / 2);
             // The frame panel: the window's client area right of the list.
             TRect client = ClientOnScreen(window);
             // The panel is taken to begin 8 pixels to the right of the list's right edge.
             client.left = BoundsOnScreen(list).right + 8;
             const auto coloured = [&] {
                 const std::vector<uint32_t> pixels = CaptureScreen(client);
                 // A pixel counts as coloured when its low 24 bits, read as one number, exceed
                 // 0x202020. More than 2000 such pixels mean the frame is drawn.
                 return std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) > 0x202020; }) > 2000;
             };
             const bool shown = PumpUntil(coloured, 3000);
             w.Shot("snapshot-window");
             return Expect(shown, "the panel stays black");
         }},
        {"snapshot window", "SaveAs1 \"Save As\" (PopupMenu20002)", "right click on the row, the row, a .jpg name",
         "a JPEG file is written",
         [&](TWalk& w) {
             // Popup row 0 is Save As. The file dialog that follows is given the saved path.
             std::string outcome = ChooseSnapshotRow(w, 0);
             outcome += Expect(w.AnswerFileDialog(saved), "the save dialog was not answered");
             const bool jpeg = PumpUntil(
                 [&] {
                     const std::vector<uint8_t> bytes = ReadAll(saved);
                     // Written means more than 1000 bytes that begin with 0xFF 0xD8, the JPEG
                     // start-of-image marker.
                     return bytes.size() > 1000 && bytes[0] == 0xFF && bytes[1] == 0xD8;
                 },
                 5000);
             return outcome + Expect(jpeg, "no JPEG file");
         }},
        {"snapshot window", "Delete1 \"Delete\" (PopupMenu20002)", "right click on the row, the row", "the row goes",
         [](TWalk& w) {
             // Popup row 1 is Delete. The window and list are looked up again afterwards, since
             // the popup may have changed the focus.
             std::string outcome = ChooseSnapshotRow(w, 1);
             const HWND window = SnapshotWindow(w);
             const HWND list = SnapshotList(window);
             outcome += Expect(list && PumpUntil([&] { return ListViewRows(list).empty(); }, 3000), "the row stays");
             if (window)
                 ClickCloseBox(window);  // done with it: out of the next rows' way
             return outcome;
         }},
        {"resume question", "Continue \"Continue from last known\"", "another clip opened, then this one again; the choice, Ok",
         "it plays on from where it was",
         [&](TWalk& w) {
             // Alpha is let reach six seconds, so there is a position to come back to.
             PumpUntil([&] { return w.TimeSeconds() >= 6; }, 10000);
             // Opening beta leaves alpha, so alpha's position is remembered and asked about when
             // it is opened again.
             std::string outcome = OpenAddress(w, beta);
             if (!w.Plays(beta) || !w.TimeMoves())
                 return outcome + "the other clip does not play";
             outcome += OpenAddress(w, alpha);
             outcome += Answer(w, "Continue from last known", false);
             const int seconds = PlayingSeconds(w, alpha);
             // Five or more passes, one second under the six reached before alpha was left.
             return outcome + Expect(seconds >= 5, "it plays from " + std::to_string(seconds) + " s");
         }},
        {"resume question", "Startover \"Start from the beginning.\" and DontShow", "the same again; the choice, the box, Ok",
         "it plays from the start; the question is not asked again",
         [&](TWalk& w) {
             // Gamma is a fresh clip, so opening it asks nothing and only makes alpha be left
             // again.
             std::string outcome = OpenAddress(w, gamma);
             if (!w.Plays(gamma) || !w.TimeMoves())
                 return outcome + "the other clip does not play";
             outcome += OpenAddress(w, alpha);
             outcome += Answer(w, "Start from the beginning.", true);
             const int seconds = PlayingSeconds(w, alpha);
             // -1 (not playing) fails here, and anything past two seconds means it resumed instead
             // of starting over.
             outcome += Expect(seconds >= 0 && seconds <= 2, "it plays from " + std::to_string(seconds) + " s");
             // Alpha plays past four seconds again, so it has a position the question would offer
             // to resume.
             PumpUntil([&] { return w.TimeSeconds() >= 4; }, 10000);
             outcome += OpenAddress(w, delta);
             if (!w.Plays(delta) || !w.TimeMoves())
                 return outcome + "the other clip does not play";
             outcome += OpenAddress(w, alpha);
             // With the box ticked, three seconds without the question pass, and alpha must still
             // play.
             const bool asked = w.Player.WaitForWindow("TPvlForm", "Intelligent Load.", 3000) != nullptr;
             return outcome + Expect(!asked && w.Plays(alpha), "the question shows again");
         }},
        {"render-result page", "Button1 \"Ok\"", "a missing file opened; Ok", "the page says the file is not found and goes",
         [&](TWalk& w) {
             std::string outcome = OpenAddress(w, missing);
             const HWND page = w.WaitWindow("TPvlForm", "Error...", 20000);
             if (!page)
                 return outcome + "no page";
             w.Shot("render-result");
             // The memo must read exactly "File not found !!!", a CR LF and the full missing path.
             outcome += Expect(TPlayerProcess::VisibleMemoText(page) == "File not found !!!\r\n" + missing,
                               "it says \"" + TPlayerProcess::VisibleMemoText(page) + "\"");
             outcome += Expect(TWalk::PressButton(page, "Ok"), "no Ok");
             return outcome + Expect(PumpUntil([&] { return !IsWindowVisible(page); }, 5000), "it stays");
         }},
        {"render-result page", "CheckBox1 \"Do not show this message again.\"", "ticked, Ok; the file opened again",
         "the page does not show again",
         [&](TWalk& w) {
             std::string outcome = OpenAddress(w, missing);
             const HWND page = w.WaitWindow("TPvlForm", "Error...", 20000);
             if (!page)
                 return outcome + "no page";
             const HWND box = TWalk::Child(page, "Button", "Do not show this message again.");
             if (!box || !ClickVisible(box))
                 return outcome + "no box";
             outcome += Expect(TWalk::PressButton(page, "Ok"), "no Ok");
             PumpUntil([&] { return !IsWindowVisible(page); }, 5000);
             // The missing file, then a new clip: the player takes the opens in turn, so once the
             // clip plays the missing file's open is over, and a page for it would have shown.
             bool shown = false;
             // Latches: once the page is seen, shown stays true even after the page goes.
             const auto watch = [&] { return shown = shown || PageShows(w, 0); };
             outcome += OpenAddress(w, missing);
             PumpUntil(watch, 1000);
             // The new clip is opened only while no page has shown. A page within the first second
             // already fails the row.
             if (!shown)
                 outcome += OpenAddress(w, epsilon);
             // True only when epsilon played and no page appeared during the whole wait, since the
             // wait stops early if the page shows.
             const bool plays = PumpUntil([&] { return watch() || w.Plays(epsilon, 0); }, 20000) && !shown;
             // A page that did show is dismissed, so the closing row can still reach the main
             // window.
             if (shown)
                 if (const HWND again = w.WaitWindow("TPvlForm", "Error...", 0))
                     TWalk::PressButton(again, "Ok");
             // A page showing is the failure here. A clip that does not play is reported only when
             // no page showed.
             return outcome + Expect(!shown, "the page shows again") + Expect(shown || plays, "the clip opened after it does not play");
         }},
        {"main window", "Image326 (close)", "click", "the player ends", CloseByFace},
    };
    // The rows run in the order listed, under the name "windows".
    RunWalk("windows", Walk, rows);
}
