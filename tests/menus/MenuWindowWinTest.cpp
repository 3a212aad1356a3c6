// The real menu window on a test form: the video window's popup items as they stand without
// media, in the player's skin.
#include "tests/menus/ScreenParts.h"
#include "menus/DropShadow.h"
#include "menus/MenuPersistence.h"
#include "menus/MenuUtils.h"
#include "menus/PopupMenu2000Form.h"
#include "menus/ThemeSupport.h"
#include "tests/menus/SpiSetting.h"
#include "tests/menus/InputParts.h"
#include "tests/menus/TextExtent.h"
#include "tests/support/TestSupport.h"
#include "tests/menus/ScreenParts.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using menutest::Pump;
using menutest::ScreenPixel;
using menutest::ScreenPixels;

// Scans the rectangle row by row on the live screen and stops at the first pixel equal to the
// colour, so whatever is on top at that spot counts, not only the menu. An empty or inverted
// rectangle never enters the loops and gives false.
bool RowHasColor(const RECT& r, COLORREF color)
{
    // The screen device context from GetDC(nullptr) covers the whole desktop in screen
    // coordinates, which is why callers can pass window and row rectangles as they are; it is
    // released before returning.
    const HDC dc = GetDC(nullptr);
    bool found = false;
    for (int y = r.top; y < r.bottom && !found; ++y)
        for (int x = r.left; x < r.right && !found; ++x)
            found = GetPixel(dc, x, y) == color;
    ReleaseDC(nullptr, dc);
    return found;
}

// Keeps a screenshot of the rectangle in the build folder, for a look when a test fails.
void SaveScreenshot(const RECT& r, const char* name)
{
    // Width and height are taken in screen pixels; an empty or inverted rectangle returns before
    // any GDI object is made, so no zero-sized section is asked for.
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A positive height makes the section bottom-up, the row order a stored .bmp file expects, so
    // the bits can be written out unchanged.
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    // The DIB section hands back a pointer to its pixel memory, so the captured screen can be
    // written straight to the file without GetDIBits.
    const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // BitBlt may still be batched; GdiFlush makes sure the copy has landed in the section before
    // its bits are read through the pointer.
    GdiFlush();
    // Each 24-bit row is padded to a multiple of four bytes: for a width of 10, 30 bytes round up
    // to 32, times the height.
    const DWORD size = static_cast<DWORD>(((w * 3 + 3) & ~3) * h);
    BITMAPFILEHEADER file{};
    // This is the standard bitmap file signature, stored little-endian in the type field.
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly; a 24-bit picture has no colour table between
    // them.
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + size;
    // If the file cannot be opened nothing is written, and the GDI objects below are still freed.
    if (FILE* f = std::fopen(name, "wb")) {
        std::fwrite(&file, sizeof file, 1, f);
        std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, f);
        std::fwrite(bits, size, 1, f);
        std::fclose(f);
    }
    // The original bitmap goes back into the memory context before the section is deleted, since a
    // selected bitmap cannot be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

// Gives the row height the tests expect for a text row: the system menu font's text height plus 7.
// With a text height of 16 this is 23.
int MenuLineHeight()
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    // The menu font comes from the non-client metrics, the same source the system uses for its own
    // menus.
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const HFONT font = CreateFontIndirectA(&metrics.lfMenuFont);
    // "Hj" has both a tall letter and a descender, so its extent covers the font's full height.
    const SIZE size = TextExtent(font, "Hj");
    DeleteObject(font);
    return size.cy + 7;
}

// Returns the window's outer rectangle in screen coordinates; for an invalid handle GetWindowRect
// fails and the zeroed rectangle is returned.
RECT WindowRect(HWND wnd)
{
    RECT r{};
    GetWindowRect(wnd, &r);
    return r;
}

// Gives the whole monitor rectangle, not its work area, for the monitor holding the point; a point
// off every monitor falls back to the primary one.
RECT MonitorOf(POINT p)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoA(MonitorFromPoint(p, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcMonitor;
}

// Collects the shadow windows found during a thread window enumeration, keeping only those of the
// four shadow classes that are currently visible.
struct TShadowWindows {
    std::vector<HWND> Found;
    // Enumeration callback: param carries the list, and returning TRUE lets the enumeration go on
    // through every window.
    static BOOL CALLBACK Add(HWND wnd, LPARAM param)
    {
        // The class name is cut to 63 characters; every name compared below is shorter, so
        // truncation cannot cause a false match.
        char name[64] = {};
        GetClassNameA(wnd, name, sizeof name);
        const std::string kind = name;
        if ((kind == "TVerticalShadow98" || kind == "THorizontalShadow98" || kind == "TVerticalShadow2000" ||
             kind == "THorizontalShadow2000") && IsWindowVisible(wnd))
            reinterpret_cast<TShadowWindows*>(param)->Found.push_back(wnd);
        return TRUE;
    }
};

// Only top-level windows of the calling thread are enumerated, so shadows of other processes or
// threads never count.
std::vector<HWND> VisibleShadows()
{
    TShadowWindows list;
    EnumThreadWindows(GetCurrentThreadId(), TShadowWindows::Add, reinterpret_cast<LPARAM>(&list));
    return list.Found;
}

// A white window where the menus open: the desktop the shadows and blends see.
struct TWhiteDesktop {
    HWND Wnd = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | WS_VISIBLE | SS_WHITERECT, 60, 60, 500, 600,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    TWhiteDesktop()
    {
        // UpdateWindow paints the white rectangle at once, and the pump lets the screen settle, so
        // later screen reads and desktop copies see white.
        UpdateWindow(Wnd);
        Pump(50);
    }
    // The window goes with the object, so a scoped desktop leaves nothing behind for the next
    // test.
    ~TWhiteDesktop() { DestroyWindow(Wnd); }
};

// A skin picture as a stored bitmap file, one colour per pixel (x, y from the top left).
template <class TPixel>
std::string Picture(int width, int height, TPixel pixel)
{
    // Rows are built top row first, each pixel as blue, green, red bytes, the order a 24-bit
    // bitmap stores them.
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t>& row = rows.emplace_back();
        for (int x = 0; x < width; ++x) {
            const COLORREF c = pixel(x, y);
            row.insert(row.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
        }
    }
    // The height is passed negated, the bitmap header's convention for top-down rows, so row 0
    // built here is the picture's top.
    const std::vector<uint8_t> file = pvltest::BitmapFile(width, -height, 24, {}, rows);
    // The file bytes are returned as a string, the form the skin's Set calls take.
    return std::string(file.begin(), file.end());
}

std::string Solid(int width, int height, COLORREF color)
{
    // Every pixel gets the same colour, whatever its position.
    return Picture(width, height, [color](int, int) { return color; });
}

// A glyph strip of 8 x 8 frames, each one colour inside a ring of the transparent magenta.
std::string Strip(const std::vector<COLORREF>& frames)
{
    // The strip is 8 pixels wide per frame: four frames give a 32 x 8 picture, and x = 10 lies in
    // frame 1 at column 2.
    return Picture(8 * static_cast<int>(frames.size()), 8, [&frames](int x, int y) {
        const int cx = x % 8;
        // The outer column and row of each frame are magenta, the colour the strip's ring uses for
        // transparency; the six by six inside takes the frame's colour.
        return cx == 0 || cx == 7 || y == 0 || y == 7 ? RGB(255, 0, 255) : frames[static_cast<size_t>(x / 8)];
    });
}

// Four distinct strip colours, so a screen read tells which frame of a strip was drawn.
constexpr COLORREF StripRed = RGB(200, 0, 0), StripGreen = RGB(0, 200, 0), StripBlue = RGB(0, 0, 200),
                   StripYellow = RGB(200, 200, 0);

// Fixture that opens the real popup window for the video items on a shown form with the TMoney
// skin; each test reads the result back from the screen.
class MenuWindow : public ::testing::Test {
protected:
    // The menu sound hook records every sound name in Sounds, so tests can check which sounds
    // played without any audio.
    void SetUp() override
    {
        MenuUnitStart();  // the skin's resource finder
        UseMenuWindows();
        // The menus follow the pointer: it stays away from where they open.
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2);
        SetMenuSoundPlayer([this](const std::string& name) { Sounds.push_back(name); });
        // Skin and Menu are created with the form as their owner; TearDown deletes only the form.
        Form = new TForm(nullptr);
        Form->SetBounds(20, 20, 200, 100);
        Form->Show();
        Skin = NewComponent<TMoney>(Form);
        Menu = NewComponent<TPopupMenu2000>(Form);
        // The items are built on a plain popup menu and then assigned, so the skinned menu gets
        // them through Assign, as the player hands them over.
        TPopupMenu video(nullptr);
        BuildVideoItems(*video.Items());
        Menu->Assign(video);
        Menu->SetAnimatedSkin(Skin);
        // With animation off the window has its full size and contents as soon as it shows, which
        // most pixel checks rely on.
        Menu->Options().SetAnimation(anNone);
    }
    // Menus are closed before the form goes so no window outlives its component, and the global
    // settings some tests change (sound hook, layered windows, window factory) are put back for
    // the next test.
    void TearDown() override
    {
        CloseMenus();
        delete Form;
        SetMenuSoundPlayer(nullptr);
        SetMenuLayeredWindows(true);
        SetPopupWindowFactory(nullptr);
    }
    // The video window's popup items, as the player leaves them without media.
    static void BuildVideoItems(TMenuItem& items)
    {
        for (const char* caption : {"Play/Pause", "Stop", "Previous", "Next", "-"})
            items.AddNew(caption);
        // Invisible items keep their index but get no row.
        items.AddNew("Audio Tracks")->Visible = false;
        TMenuItem* subtitles = items.AddNew("Subtitles");
        TMenuItem* show = subtitles->AddNew("Show Subtitles");
        TMenuItem* hide = subtitles->AddNew("Hide Subtitles");
        // Both subtitle choices share group 1 as radio items.
        for (TMenuItem* item : {show, hide}) {
            item->RadioItem = true;
            item->GroupIndex = 1;
        }
        show->Checked = true;
        subtitles->AddNew("-");
        // A disabled placeholder under a separator, giving the submenu four items.
        subtitles->AddNew("[NONE AVALIBLE]")->Enabled = false;
        items.AddNew("Chapters")->Visible = false;
        items.AddNew("Bookmarks")->Enabled = false;
        items.AddNew("-");
        // The shortcut text fills the row's shortcut column without binding a key.
        items.AddNew("FullScreen")->ShortCutText = "Alt+Enter";
        items.AddNew("Stay On Top");
        items.AddNew("-");
        items.AddNew("Settings");
        items.AddNew("View")->AddNew("Snapshot Browser");
        items.AddNew("-");
        items.AddNew("Exit");
    }
    // dynamic_cast on a reference throws std::bad_cast if the menu's popup form is not this window
    // type.
    TPopupMenu2000Form& Window() { return dynamic_cast<TPopupMenu2000Form&>(Menu->GetPopupForm()); }
    // Opens the popup at a screen point and pumps 30 ms so the window is created and painted
    // before the caller reads it; gives null if no window handle exists.
    HWND Open(int x, int y)
    {
        Menu->ShowPopup(x, y);
        Pump(30);
        return Window().HandleOrNull();
    }
    // Screen rectangle of a row of the current window, through the test helper.
    RECT Row(int row) { return menutest::RowRectOf(Window().HandleOrNull(), row); }
    // Opens the menu with a selection frame in its own colours and selects the first row.
    HWND OpenFramedSelection(T_AM2000_Flags flags, int frameWidth, int borderWidth, COLORREF frame, COLORREF shadow,
                             COLORREF border)
    {
        T_AM2000_MenuOptions& options = Menu->Options();
        options.SetFlags(options.Flags() | flags);
        options.Margins().Set(T_AM2000_Margins::Frame, frameWidth);
        options.Margins().Set(T_AM2000_Margins::Border, borderWidth);
        options.Colors().Set(T_AM2000_Colors::Frame, frame);
        options.Colors().Set(T_AM2000_Colors::FrameShadow, shadow);
        options.Colors().Set(T_AM2000_Colors::Border, border);
        const HWND wnd = Open(100, 100);
        SendMessageA(wnd, WM_AM2000_SELECTROW, 0, 0);
        Pump(10);
        return wnd;
    }
    // The component pointers are owned through the form; tests that delete Menu themselves set it
    // to null.
    TForm* Form = nullptr;
    TMoney* Skin = nullptr;
    TPopupMenu2000* Menu = nullptr;
    // Sound names in the order the menu asked for them.
    std::vector<std::string> Sounds;
};

}  // namespace

TEST_F(MenuWindow, OpensAtThePointAsATopmostToolWindowWithoutTakingTheFocus)
{
    // The foreground window is noted first, so the check below can tell that showing the menu did
    // not take the activation.
    const HWND before = GetForegroundWindow();
    const HWND wnd = Open(100, 120);
    ASSERT_NE(wnd, nullptr);
    EXPECT_TRUE(IsWindowVisible(wnd));
    EXPECT_EQ(GetForegroundWindow(), before);
    const LONG_PTR ex = GetWindowLongPtrA(wnd, GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    EXPECT_FALSE(ex & WS_EX_LAYERED);
    EXPECT_TRUE(GetClassLongPtrA(wnd, GCL_STYLE) & CS_SAVEBITS);
    // The window answers mouse activation with MA_NOACTIVATE, so clicking it leaves the owner form
    // active.
    EXPECT_EQ(SendMessageA(wnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(Form->Handle()), 0), MA_NOACTIVATE);

    // Nine rows of the line height, two glyph rows of at least 20, four separators of 9 and the
    // one-pixel bevel around them.
    const int lh = MenuLineHeight();
    // Worked example: with a line height of 23 the window is 2 + 36 + 207 + 46 = 291 pixels tall.
    const RECT r = WindowRect(wnd);
    SaveScreenshot(r, "menu_window_video.bmp");
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 120);
    EXPECT_EQ(r.bottom - r.top, 2 + 4 * 9 + 9 * lh + 2 * std::max(lh, 20));
    EXPECT_EQ(Window().RowCount(), 15);
    // Opening the popup plays exactly one sound.
    EXPECT_EQ(Sounds, std::vector<std::string>{"MenuPopup"});
}

TEST_F(MenuWindow, FlipsLeftAndUpAtTheMonitorsEdges)
{
    // The primary monitor is the one holding the screen origin.
    const RECT mon = MonitorOf(POINT{0, 0});
    HWND wnd = Open(mon.right - 20, 100);
    RECT r = WindowRect(wnd);
    // Flipped left, the window ends one pixel past the point: opened at 1900 on a monitor ending
    // at 1920, its right edge is at 1901.
    EXPECT_EQ(r.right, mon.right - 20 + 1);
    EXPECT_EQ(r.top, 100);
    CloseMenus();

    // Opened near the foot, the window flips upwards and its bottom edge sits one pixel below the
    // point.
    wnd = Open(100, mon.bottom - 30);
    r = WindowRect(wnd);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.bottom, mon.bottom - 30 + 1);
    CloseMenus();

    // Near the corner both flips happen together.
    wnd = Open(mon.right - 20, mon.bottom - 30);
    r = WindowRect(wnd);
    EXPECT_EQ(r.right, mon.right - 20 + 1);
    EXPECT_EQ(r.bottom, mon.bottom - 30 + 1);
}

TEST_F(MenuWindow, PaintsTheSkinsRingBackgroundSelectionAndTexts)
{
    // The colours read below are the skin's: 68 grey for the ring, 91 for the row background, 80
    // for the selection, white text and a warm colour for selected text.
    const HWND wnd = Open(100, 100);
    const RECT r = WindowRect(wnd);
    EXPECT_EQ(ScreenPixel(r.left, r.top), RGB(68, 68, 68));
    EXPECT_EQ(ScreenPixel(r.right - 1, r.bottom - 1), RGB(68, 68, 68));
    const RECT first = Row(0);
    // Three pixels in from a row's right edge lies the background, clear of text and glyphs.
    EXPECT_EQ(ScreenPixel(first.right - 3, (first.top + first.bottom) / 2), RGB(91, 91, 91));
    EXPECT_TRUE(RowHasColor(first, RGB(255, 255, 255)));  // the caption in clWhite

    // Selecting through the message repaints row 0 in the selection colours.
    SendMessageA(wnd, WM_AM2000_SELECTROW, 0, 0);
    Pump(10);
    SaveScreenshot(r, "menu_window_selected.bmp");
    EXPECT_EQ(ScreenPixel(first.right - 3, (first.top + first.bottom) / 2), RGB(80, 80, 80));
    EXPECT_TRUE(RowHasColor(first, RGB(255, 223, 127)));
    // Selected, the caption changes colour entirely: no white pixel remains in the row.
    EXPECT_FALSE(RowHasColor(first, RGB(255, 255, 255)));

    // Bookmarks (row 6) is disabled: grey text, no shadow colour of its own.
    const RECT bookmarks = Row(6);
    EXPECT_TRUE(RowHasColor(bookmarks, RGB(145, 145, 145)));
    EXPECT_FALSE(RowHasColor(bookmarks, RGB(255, 255, 255)));

    // The first separator (row 4): a line 14 pixels in from the row's left.
    const RECT sep = Row(4);
    // Scans the separator's height at 14 pixels in for the line colour; at each such y the line
    // starts exactly there and ends 15 pixels from the right, with background on either side.
    bool line = false;
    for (int y = sep.top; y < sep.bottom; ++y)
        if (ScreenPixel(sep.left + 14, y) == RGB(112, 112, 112)) {
            line = true;
            EXPECT_EQ(ScreenPixel(sep.left + 13, y), RGB(91, 91, 91));
            EXPECT_EQ(ScreenPixel(sep.right - 15, y), RGB(112, 112, 112));
            EXPECT_EQ(ScreenPixel(sep.right - 14, y), RGB(91, 91, 91));
        }
    EXPECT_TRUE(line);

    // Subtitles (row 5) has children: its arrow in the text colour at the right.
    const RECT subtitles = Row(5);
    // The 24 pixels at a row's right hold the submenu arrow; Play/Pause, without children, has no
    // white pixels there, which shows the caption does not reach that column.
    EXPECT_TRUE(RowHasColor(RECT{subtitles.right - 24, subtitles.top, subtitles.right, subtitles.bottom},
                            RGB(255, 255, 255)));
    EXPECT_FALSE(RowHasColor(RECT{first.right - 24, first.top, first.right, first.bottom}, RGB(255, 255, 255)));
}

TEST_F(MenuWindow, ACustomisingWindowFramesTheDraggedItemAndMarksTheDropPlace)
{
    // The drag state is global and shared, so it is copied here and written back at the end,
    // leaving later tests unaffected.
    TMenuDragState& drag = MenuDragState();
    const TMenuDragState saved = drag;
    TMenuItem* items = Menu->Items();
    drag.Dragged = items->Items(1);  // Stop, row 1
    drag.Target = items->Items(3);   // Next, row 3
    drag.NewParent = items;
    // The window option is set before opening so the window is built with it; it is set again
    // before each new opening below.
    Window().SetWindowOption(4, 1);
    HWND wnd = Open(100, 100);
    auto black = [](int x, int y) { return ScreenPixel(x, y) == RGB(0, 0, 0); };
    // Hidden rows show while customising: find the rows by their items.
    auto rowOf = [this](TMenuItem* item) {
        for (int row = 0; row < Window().RowCount(); ++row)
            if (Window().ItemAtRow(row) == item)
                return Row(row);
        ADD_FAILURE() << "no row";
        return RECT{};
    };
    // Row 0 is selected so the Play/Pause check further down can show that no selection look
    // appears.
    SendMessageA(wnd, WM_AM2000_SELECTROW, 0, 0);  // no selection look while customising
    Pump(10);
    const RECT stop = rowOf(items->Items(1)), next = rowOf(items->Items(3)), play = rowOf(items->Items(0));
    const RECT last = Row(Window().RowCount() - 1);
    SaveScreenshot(WindowRect(wnd), "menu_window_customising.bmp");
    // Two frames round the dragged row.
    for (const POINT p : {POINT{stop.left, stop.top}, POINT{stop.left + 1, stop.top + 1}, POINT{stop.right - 2, stop.bottom - 2},
                          POINT{(stop.left + stop.right) / 2, stop.bottom - 1}})
        EXPECT_TRUE(black(p.x, p.y)) << p.x - stop.left << "," << p.y - stop.top;
    EXPECT_FALSE(black(stop.left + 2, (stop.top + stop.bottom) / 2));
    // A thick line along the drop row's top with ticks down at both ends.
    for (const POINT p : {POINT{(next.left + next.right) / 2, next.top}, POINT{(next.left + next.right) / 2, next.top + 1},
                          POINT{next.left, next.top + 2}, POINT{next.right - 1, next.top + 2}})
        EXPECT_TRUE(black(p.x, p.y)) << p.x - next.left << "," << p.y - next.top;
    EXPECT_FALSE(black((next.left + next.right) / 2, next.top + 2));
    EXPECT_FALSE(black((next.left + next.right) / 2, next.bottom - 1));
    EXPECT_EQ(ScreenPixel(play.right - 3, (play.top + play.bottom) / 2), RGB(91, 91, 91));  // not highlighted
    // The last row's foot stays unmarked when the target is a row inside the level.
    EXPECT_FALSE(black((last.left + last.right) / 2, last.bottom - 1));
    CloseMenus();

    // The end of the level: the line runs along the last row's foot.
    drag.Target = nullptr;
    // With no target row and the append code, the mark goes to the foot of the level.
    drag.TargetCode = TMenuDragState::AppendTarget;
    Window().SetWindowOption(4, 1);
    wnd = Open(100, 100);
    const RECT end = Row(Window().RowCount() - 1);
    EXPECT_TRUE(black((end.left + end.right) / 2, end.bottom - 1));
    EXPECT_TRUE(black((end.left + end.right) / 2, end.bottom - 2));
    // The tick at the row's left end goes up from the line, to three pixels above the bottom.
    EXPECT_TRUE(black(end.left, end.bottom - 3));
    EXPECT_FALSE(black((end.left + end.right) / 2, end.top));
    CloseMenus();

    // Out of customising mode nothing is marked.
    Window().SetWindowOption(4, 0);
    wnd = Open(100, 100);
    const RECT plain = Row(1);
    EXPECT_FALSE(black(plain.left, plain.top));
    // The saved drag state is put back.
    drag = saved;
}

TEST_F(MenuWindow, ItemsAssignedFromPlainOnesKeepTheirRadioMarksAndGroups)
{
    // The video items came over from plain items: Show and Hide Subtitles are radio items of group 1.
    TMenuItem2000* subtitles = Menu->Items()->Items(6);
    for (int i : {0, 1}) {
        EXPECT_TRUE(subtitles->Items(i)->RadioItem) << i;
        EXPECT_EQ(subtitles->Items(i)->GroupIndex, 1) << i;
    }
    EXPECT_FALSE(subtitles->Items(3)->RadioItem);
    // And from a skinned item likewise; one that checks itself on a click goes on doing so.
    subtitles->Items(1)->AutoCheck = true;
    TMenuItem2000* copy = NewComponent<TMenuItem2000>(Form);
    copy->Assign(*subtitles->Items(1));
    EXPECT_TRUE(copy->RadioItem);
    EXPECT_EQ(copy->GroupIndex, 1);
    EXPECT_TRUE(copy->AutoCheck);
    auto* plain = NewComponent<TMenuItem>(Form);
    plain->AutoCheck = true;
    TMenuItem2000* fromPlain = NewComponent<TMenuItem2000>(Form);
    // A plain TMenuItem's AutoCheck also reaches a skinned item through Assign.
    fromPlain->Assign(*plain);
    EXPECT_TRUE(fromPlain->AutoCheck);
}

TEST_F(MenuWindow, ACheckedRadioItemsGlyphBoxTakesTheHighlight)
{
    // With Subtitles as the root, the popup shows its four items, Show Subtitles first.
    Menu->RootItem = static_cast<TMenuItem2000*>(Menu->Items()->Items(6));  // Subtitles
    const HWND wnd = Open(100, 100);
    SaveScreenshot(WindowRect(wnd), "menu_window_subtitles.bmp");
    const RECT checked = Row(0);
    // One pixel in from the corner lies the glyph box: the checked row's is in the selection grey,
    // the unchecked row's in the background.
    EXPECT_EQ(ScreenPixel(checked.left + 1, checked.top + 1), RGB(80, 80, 80));
    const RECT unchecked = Row(1);
    EXPECT_EQ(ScreenPixel(unchecked.left + 1, unchecked.top + 1), RGB(91, 91, 91));
}

// An item's own bitmap: a blue square in a ring of magenta, whose bottom-left pixel makes it
// transparent.
namespace {
TBitmap RingedSquare(int height)
{
    // Pixels are stored row by row, 16 per row, so pixel (x, y) is at y * 16 + x.
    std::vector<uint32_t> pixels(static_cast<size_t>(16 * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 16; ++x)
            pixels[static_cast<size_t>(y * 16 + x)] =
                x == 0 || x == 15 || y == 0 || y == height - 1 ? 0xFFFF00FFu : 0xFF0000C8u;
    TBitmap bitmap;
    bitmap.SetPixels(16, height, pixels.data());
    return bitmap;
}
}  // namespace

TEST_F(MenuWindow, AnItemsBitmapIsItsGlyphEmbossedWhenDisabledAndSetsItsRowHeight)
{
    // A distinctive disabled-text colour, so its pixels can only come from the embossed disabled
    // glyph.
    constexpr COLORREF disabledText = RGB(10, 120, 30);
    Menu->Options().Colors().Set(T_AM2000_Colors::DisabledText, disabledText);
    // View is item 14; its popup lists Snapshot Browser as row 0, then the three picture items as
    // rows 1 to 3.
    TMenuItem2000* view = Menu->Items()->Items(14);  // View: Snapshot Browser, then the three
    Menu->RootItem = view;
    TMenuItem2000* plain = view->AddNew("Plain Picture");
    TMenuItem2000* disabled = view->AddNew("Disabled Picture");
    TMenuItem2000* tall = view->AddNew("Tall Picture");
    plain->SetBitmap(RingedSquare(16));
    disabled->SetBitmap(RingedSquare(16));
    disabled->SetEnabled(false);
    tall->SetBitmap(RingedSquare(24));
    const HWND wnd = Open(100, 100);
    SaveScreenshot(WindowRect(wnd), "menu_window_item_bitmaps.bmp");
    // The first 24 pixels of a row form the glyph column.
    const auto glyphColumn = [this](int row) {
        const RECT r = Row(row);
        return RECT{r.left, r.top, r.left + 24, r.bottom};
    };
    EXPECT_TRUE(RowHasColor(glyphColumn(1), RGB(0, 0, 200)));
    // No magenta in the glyph column shows the ring was drawn transparent.
    EXPECT_FALSE(RowHasColor(glyphColumn(1), RGB(255, 0, 255)));
    EXPECT_FALSE(RowHasColor(glyphColumn(1), disabledText));
    EXPECT_TRUE(RowHasColor(glyphColumn(2), disabledText));
    EXPECT_FALSE(RowHasColor(glyphColumn(2), RGB(0, 0, 200)));
    // The 24-pixel bitmap makes its row 28 tall, four more than the picture.
    EXPECT_EQ(Row(3).bottom - Row(3).top, 28);

    TMenuItem2000* copy = NewComponent<TMenuItem2000>(Form);
    copy->Assign(*tall);
    ASSERT_EQ(copy->GetBitmap().Height(), 24);
    // Pixel 17 is at x 1, y 1 (1 * 16 + 1), just inside the ring, so a copied bitmap must hold the
    // blue there.
    EXPECT_EQ(copy->GetBitmap().Pixels()[17], 0xFF0000C8u);
}

TEST_F(MenuWindow, AnItemsMeasureEventSetsItsRowsSizeOnEveryRebuild)
{
    // Item 13 is Settings, shown as row 11.
    TMenuItem2000* settings = Menu->Items()->Items(13);
    std::vector<std::pair<int, int>> asked;
    TObject* sender = nullptr;
    int height = 36;
    // The handler records what it is offered and overrides the size with 320 wide and the current
    // value of height, so a later rebuild picks up a new height.
    settings->OnMeasureItem = [&](TObject* who, HDC dc, int& w, int& h) {
        sender = who;
        asked.emplace_back(w, h);
        EXPECT_NE(dc, nullptr);
        w = 320;
        h = height;
    };
    const HWND wnd = Open(100, 100);
    EXPECT_EQ(sender, settings);
    ASSERT_FALSE(asked.empty());
    // The height offered is the menu's own measurement, the text line height; the width offered is
    // positive but less than the 320 the handler sets.
    EXPECT_EQ(asked.back().second, MenuLineHeight());  // it comes in as the menu measured it
    EXPECT_GT(asked.back().first, 0);
    EXPECT_LT(asked.back().first, 320);
    const int row = Window().RowCount() - 4;  // Settings, View, a separator, Exit
    EXPECT_EQ(Row(row).bottom - Row(row).top, 36);
    // The window is at least the measured 320 plus the two 24-pixel side columns.
    EXPECT_GE(WindowRect(wnd).right - WindowRect(wnd).left, 320 + 2 * 24);

    // A change to the items measures again.
    height = 44;
    const int before = WindowRect(wnd).bottom - WindowRect(wnd).top;
    // Changing a caption rebuilds the rows, calling the measure handler again; 44 against 36 makes
    // the row and the window 8 taller.
    settings->SetCaption("Settings...");
    Pump(20);
    EXPECT_EQ(Row(row).bottom - Row(row).top, 44);
    EXPECT_EQ(WindowRect(wnd).bottom - WindowRect(wnd).top, before + 8);
}

TEST_F(MenuWindow, ClosesThroughTheFamilysMessagesAndReusesItsWindow)
{
    const HWND wnd = Open(100, 100);
    EXPECT_TRUE(Menu->IsShowing());
    // The stop-timer message answers 0 and the close message 1, after which the component reports
    // no popup showing.
    EXPECT_EQ(SendMessageA(wnd, WM_AM2000_STOPTIMER, 0, 0), 0);
    EXPECT_EQ(SendMessageA(wnd, WM_AM2000_CLOSE, 0, 0), 1);
    EXPECT_FALSE(Menu->IsShowing());
    // A hide with a non-zero parameter leaves the window invisible and collapsed to an empty
    // rectangle at the origin.
    SendMessageA(wnd, WM_AM2000_HIDE, 0, 1);
    EXPECT_FALSE(IsWindowVisible(wnd));
    const RECT r = WindowRect(wnd);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 0);
    EXPECT_EQ(OpenMenuWindows(), 0);

    // The next popup reuses the same window handle rather than creating a new one.
    EXPECT_EQ(Open(200, 150), wnd);
    EXPECT_TRUE(IsWindowVisible(wnd));
    EXPECT_EQ(WindowRect(wnd).left, 200);
}

TEST_F(MenuWindow, HideWithoutAParameterHidesTheChainAtOnceAndTheComponentHearsTheClose)
{
    int closes = 0;
    Menu->OnMenuClose = [&](TObject*, bool) { ++closes; };
    // Opens the popup, selects Subtitles and opens its submenu, giving a chain of two windows.
    auto openWithSubmenu = [this] {
        const HWND wnd = Open(100, 100);
        Window().SelectRow(5);  // Subtitles
        Window().OpenSubmenu(true);
        Pump(20);
        return wnd;
    };
    HWND wnd = openWithSubmenu();
    TPopupMenu2000Form* child = Window().ChildWindow();
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(IsWindowVisible(child->HandleOrNull()));
    ASSERT_EQ(OpenMenuWindows(), 2);
    // A hide with parameter 0 hides both windows of the chain at once, collapses their widths to 0
    // and counts one close for the component.
    SendMessageA(wnd, WM_AM2000_HIDE, 0, 0);
    EXPECT_TRUE(Window().State(TPopupMenu2000Form::wsBit32));
    EXPECT_FALSE(IsWindowVisible(wnd));
    EXPECT_FALSE(IsWindowVisible(child->HandleOrNull()));
    EXPECT_EQ(Window().Width(), 0);
    EXPECT_EQ(child->Width(), 0);
    EXPECT_EQ(OpenMenuWindows(), 0);
    EXPECT_EQ(closes, 1);  // hidden, the menu is closed for its component
    EXPECT_FALSE(Menu->IsShowing());
    // A hidden window does not handle keys: the keydown returns 0 and the selection is left alone.
    EXPECT_EQ(SendMessageA(wnd, WM_KEYDOWN, VK_DOWN, 0), 0);  // a hidden window leaves the keys

    // Opened again, the submenu opens again; a non-zero parameter closes through the routine.
    wnd = openWithSubmenu();
    ASSERT_NE(Window().ChildWindow(), nullptr);
    EXPECT_TRUE(IsWindowVisible(Window().ChildWindow()->HandleOrNull()));
    EXPECT_EQ(OpenMenuWindows(), 2);
    // A non-zero parameter also closes the whole chain and fires one more close event.
    SendMessageA(wnd, WM_AM2000_HIDE, 0, 1);
    EXPECT_FALSE(IsWindowVisible(wnd));
    EXPECT_EQ(OpenMenuWindows(), 0);
    EXPECT_EQ(closes, 2);

    // During the animation the window goes at once, and the queued steps leave it hidden.
    Menu->Options().SetAnimation(anVertSlide);
    Menu->ShowPopup(100, 100);
    ASSERT_TRUE(Window().State(TPopupMenu2000Form::wsAnimating));
    SendMessageA(wnd, WM_AM2000_HIDE, 0, 0);
    Pump(100);
    EXPECT_FALSE(IsWindowVisible(wnd));
    EXPECT_EQ(Window().Width(), 0);
    EXPECT_EQ(OpenMenuWindows(), 0);
    EXPECT_EQ(closes, 3);
}

TEST_F(MenuWindow, AWindowMarkedToBeFreedIsGoneAfterItsClose)
{
    // A top window: the component lets it go and makes a new one for the next popup.
    HWND wnd = Open(100, 100);
    // The free mark is set on the open top window; closing then destroys it and the component
    // forgets its form.
    Window().SetState(TPopupMenu2000Form::wsFreeAfterClose, true);
    CloseMenus();
    Pump(50);
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_EQ(Menu->PopupForm(), nullptr);
    wnd = Open(100, 100);
    ASSERT_TRUE(IsWindow(wnd));
    EXPECT_TRUE(Menu->IsShowing());

    // A submenu: its parent lets it go and opens a new one.
    Window().SelectRow(5);  // Subtitles
    Window().OpenSubmenu(true);
    ASSERT_NE(Window().ChildWindow(), nullptr);
    const HWND sub = Window().ChildWindow()->HandleOrNull();
    // The same mark on a submenu window: closing it destroys that window, the top window stays,
    // and the next OpenSubmenu makes a new child.
    Window().ChildWindow()->SetState(TPopupMenu2000Form::wsFreeAfterClose, true);
    Window().CloseSubmenu();
    Pump(50);
    EXPECT_FALSE(IsWindow(sub));
    EXPECT_TRUE(Menu->IsShowing());
    Window().OpenSubmenu(true);
    ASSERT_NE(Window().ChildWindow(), nullptr);
    EXPECT_TRUE(IsWindowVisible(Window().ChildWindow()->HandleOrNull()));
    EXPECT_EQ(OpenMenuWindows(), 2);
    CloseMenus();
    EXPECT_EQ(OpenMenuWindows(), 0);

    // Without the mark the window stays for the next popup.
    Pump(50);
    EXPECT_TRUE(IsWindow(wnd));
}

TEST_F(MenuWindow, AWindowThatGoesStopsOnlyItsOwnTimer)
{
    // Another owner's delayed action (a bar's hover-open) outlives a menu window freed meanwhile.
    HWND wnd = Open(100, 100);
    CloseMenus();
    int bar = 0;
    // A timer belonging to another owner, keyed by the address of bar and the tag 3; deleting the
    // menu and its window must leave it running.
    StartMenuTimer(10000, [] {}, &bar, 3);
    delete Menu;
    Menu = nullptr;
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_TRUE(IsMenuTimerFor(&bar, 3));
    // The borrowed timer is stopped here so it cannot fire into later tests.
    StopMenuTimer();

    // The window's own delayed action (the submenu check of a hovered row) goes with it.
    Menu = NewComponent<TPopupMenu2000>(Form);
    Menu->Options().SetAnimation(anNone);
    Menu->Items()->AddNew("Play");
    Menu->Items()->AddNew("View")->AddNew("Snapshot Browser");
    wnd = Open(100, 100);
    const RECT view = Row(1);
    POINT at{(view.left + view.right) / 2, (view.top + view.bottom) / 2};
    ScreenToClient(wnd, &at);
    // A mouse move over View, a row with children, starts the window's own delayed timer.
    SendMessageA(wnd, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    // The window's address is kept only to ask the timer whom it belongs to after the window is
    // gone; it is not dereferenced.
    const TPopupMenu2000Form* window = &Window();
    ASSERT_TRUE(IsMenuTimerFor(window));
    CloseMenus();
    delete Menu;
    Menu = nullptr;
    EXPECT_FALSE(IsMenuTimerFor(window));
    // The pump gives any leftover timer time to fire; none must run for the freed window.
    Pump(300);  // nothing runs for the window that went
}

TEST_F(MenuWindow, ACloseDuringTheAnimationWaitsForItsEndAndThenCloses)
{
    int closes = 0;
    Menu->OnMenuClose = [&](TObject*, bool) { ++closes; };
    // Through the window's own messages (the family's close hides at once instead).
    Sounds.clear();
    Menu->Options().SetAnimation(anVertSlide);
    Menu->ShowPopup(100, 100);
    TPopupMenu2000Form& w = Window();
    const HWND wnd = w.HandleOrNull();
    ASSERT_TRUE(w.State(TPopupMenu2000Form::wsAnimating));
    const int first = WindowRect(wnd).bottom - WindowRect(wnd).top;
    // The window's own close and hide during the slide do not hide it at once: the window stays,
    // the component counts as closed, but the close event waits.
    SendMessageA(wnd, WM_AM2000_CLOSE, 0, 0);
    SendMessageA(wnd, WM_AM2000_HIDE, 0, 1);
    // Still there, and counted as closed.
    EXPECT_TRUE(IsWindowVisible(wnd));
    EXPECT_FALSE(Menu->IsShowing());
    EXPECT_EQ(closes, 0);
    // The steps are driven here, so that the family's timer can be restarted (as hovering
    // does) between the animation's end and the close: the close must survive it.
    int tallest = first;
    // The animation steps are sent directly, at most 200, with the current tick, recording the
    // tallest height reached.
    for (int i = 0; i < 200 && !w.State(TPopupMenu2000Form::wsAnimationDone); ++i) {
        SendMessageA(wnd, WM_AM2000_STEP, GetTickCount(), 0);
        tallest = std::max(tallest, static_cast<int>(WindowRect(wnd).bottom - WindowRect(wnd).top));
    }
    EXPECT_TRUE(IsWindowVisible(wnd));
    // Restarting the family's timer after the animation must not cancel the waiting close; up to
    // 500 pumps of 2 ms wait for the window to hide.
    StartMenuTimer(5000, [] {});
    for (int i = 0; i < 500 && IsWindowVisible(wnd); ++i)
        Pump(2);
    EXPECT_FALSE(IsWindowVisible(wnd));
    EXPECT_GT(tallest, first);  // it went on growing to its full height
    EXPECT_TRUE(w.State(TPopupMenu2000Form::wsAnimationDone));
    // Once the window is hidden the waiting-close state is cleared, the width is 0 and the close
    // event fired once.
    EXPECT_FALSE(w.State(TPopupMenu2000Form::wsClosePending));
    EXPECT_EQ(w.Width(), 0);
    EXPECT_EQ(OpenMenuWindows(), 0);
    EXPECT_EQ(closes, 1);
    Pump(50);  // nothing more runs
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(IsWindowVisible(wnd));
    // Shown again while its close still waits, the window stays.
    Menu->ShowPopup(100, 100);
    SendMessageA(Window().HandleOrNull(), WM_AM2000_HIDE, 0, 1);
    Menu->ShowPopup(120, 100);
    Pump(400);
    EXPECT_TRUE(Menu->IsShowing());
    EXPECT_EQ(WindowRect(Window().HandleOrNull()).left, 120);
    EXPECT_EQ(OpenMenuWindows(), 1);
}

TEST_F(MenuWindow, SlidesDownInSteadyStepsFromATenth)
{
    // The system's menu animation is switched on and fading off, so the default kind resolves to a
    // vertical slide.
    TSpiSetting animation(SPI_GETMENUANIMATION, SPI_SETMENUANIMATION, true);
    TSpiSetting fade(SPI_GETMENUFADE, SPI_SETMENUFADE, false);
    Menu->Options().SetAnimation(anDefault);
    Menu->ShowPopup(100, 100);
    TPopupMenu2000Form& w = Window();
    const HWND wnd = w.HandleOrNull();
    EXPECT_EQ(w.EffectiveKind(), anVertSlide);
    std::vector<int> heights{WindowRect(wnd).bottom - WindowRect(wnd).top};
    // Dispatching one message at a time lets every intermediate height be seen; a height is
    // recorded only when it differs from the last.
    for (int i = 0; i < 2000 && !w.State(TPopupMenu2000Form::wsAnimationDone); ++i) {
        MSG msg;  // one message at a time: each step posts the next
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        const int h = WindowRect(wnd).bottom - WindowRect(wnd).top;
        if (h != heights.back())
            heights.push_back(h);
        Sleep(1);
    }
    ASSERT_TRUE(w.State(TPopupMenu2000Form::wsAnimationDone));
    const int full = heights.back();
    // Worked example: a full height of 291 starts at 29 and grows by 18 each step; small menus
    // grow by at least 3. The last step may be shorter, so the loop below leaves out the final
    // difference.
    const int step = std::max(full / 16, 3);
    EXPECT_EQ(heights.front(), full / 10);
    for (size_t i = 1; i + 1 < heights.size(); ++i)
        EXPECT_EQ(heights[i] - heights[i - 1], step) << i;
    EXPECT_GT(heights.size(), 3u);
    EXPECT_EQ(WindowRect(wnd).top, 100);
}

TEST_F(MenuWindow, AlphaKindsFadeThroughTheLayeredAttributes)
{
    TSpiSetting animation(SPI_GETMENUANIMATION, SPI_SETMENUANIMATION, true);
    // With fading switched on the default kind becomes an alpha fade.
    TSpiSetting fade(SPI_GETMENUFADE, SPI_SETMENUFADE, true);
    struct Case {
        T_AM2000_Animation kind;
        int opacity;
        int finalAlpha;
    };
    // Final alpha is the opacity scaled to 255: 60 percent gives 153, 100 gives 255.
    for (const Case& c : {Case{anDefault, 100, 255}, Case{anAlpha, 60, 153}, Case{anAlphaSlide, 100, 255}}) {
        Menu->Options().SetAnimation(c.kind);
        Menu->Options().SetOpacity(c.opacity);
        Menu->ShowPopup(100, 100);
        TPopupMenu2000Form& w = Window();
        const HWND wnd = w.HandleOrNull();
        EXPECT_TRUE(GetWindowLongPtrA(wnd, GWL_EXSTYLE) & WS_EX_LAYERED) << c.kind;
        BYTE alpha = 0;
        DWORD flags = 0;
        ASSERT_TRUE(GetLayeredWindowAttributes(wnd, nullptr, &alpha, &flags));
        EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
        // The first frame is applied during ShowPopup, so alpha 16 is already set before any
        // pumping.
        EXPECT_EQ(alpha, 16) << c.kind;  // the first frame, sent at once
        for (int i = 0; i < 400 && !w.State(TPopupMenu2000Form::wsAnimationDone); ++i)
            Pump(2);
        ASSERT_TRUE(GetLayeredWindowAttributes(wnd, nullptr, &alpha, &flags));
        EXPECT_EQ(alpha, c.finalAlpha) << c.kind;
        CloseMenus();
    }
    // A slide below full opacity is see-through from its first step.
    Menu->Options().SetAnimation(anVertSlide);
    Menu->Options().SetOpacity(60);
    Menu->ShowPopup(100, 100);
    BYTE alpha = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(Window().HandleOrNull(), nullptr, &alpha, nullptr));
    EXPECT_EQ(alpha, 153);
}

TEST_F(MenuWindow, WheelMovesTheSelectionByRows)
{
    const HWND wnd = Open(100, 100);
    SendMessageA(wnd, WM_AM2000_SELECTROW, 0, 0);
    // Expected moves fit wheel deltas summed in steps of 120: -60 alone leaves row 0, and with the
    // next -180 the total -240 moves two rows to 2.
    SendMessageA(wnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-60)), 0);
    EXPECT_EQ(Window().Selection(), 0);
    SendMessageA(wnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-180)), 0);
    EXPECT_EQ(Window().Selection(), 2);
    // Two more rows down from 2 pass Next (3) and skip the separator (4), landing on Subtitles
    // (5); one row up goes back over the separator to 3.
    SendMessageA(wnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 0);
    EXPECT_EQ(Window().Selection(), 5);  // over the separator
    SendMessageA(wnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(Window().Selection(), 3);
    // The selected-item message returns the selected row's item pointer; row 3 is item 3, Next.
    EXPECT_EQ(reinterpret_cast<TMenuItem*>(SendMessageA(wnd, WM_AM2000_SELECTEDITEM, 0, 0)),
              Menu->Items()->Items(3));
}

TEST_F(MenuWindow, ShowsAWindowsSystemMenuInTheSkin)
{
    const HMENU system = GetSystemMenu(Form->Handle(), FALSE);
    ASSERT_NE(system, nullptr);
    Menu->Items()->Clear();
    // The component shows the form's system menu handle in place of its own cleared items.
    Menu->RootHandle = system;
    const HWND wnd = Open(100, 100);
    SaveScreenshot(WindowRect(wnd), "menu_window_system.bmp");
    int closeRow = -1;
    // Counts rows as the window lists them, skipping a separator only when it is the first
    // position, to find the row of SC_CLOSE.
    for (int pos = 0, row = 0; pos < GetMenuItemCount(system); ++pos) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_FTYPE;
        GetMenuItemInfoA(system, static_cast<UINT>(pos), TRUE, &info);
        if ((info.fType & MFT_SEPARATOR) && pos == 0)
            continue;
        if (info.wID == SC_CLOSE)
            closeRow = row;
        ++row;
    }
    ASSERT_GE(closeRow, 0);
    const RECT close = Row(closeRow);
    // Its table glyph in the glyph column, its "Alt+F4" in the shortcut column.
    bool glyph = false;
    // Any pixel in the first 20 columns of the Close row that is neither background nor ring
    // colour counts as its glyph.
    for (int y = close.top; y < close.bottom; ++y)
        for (int x = close.left; x < close.left + 20; ++x) {
            const COLORREF c = ScreenPixel(x, y);
            glyph = glyph || (c != RGB(91, 91, 91) && c != RGB(68, 68, 68));
        }
    EXPECT_TRUE(glyph);
    // Its shortcut text is looked for 20 to 60 pixels from the row's right, where the shortcut
    // column lies.
    EXPECT_TRUE(RowHasColor(RECT{close.right - 60, close.top, close.right - 20, close.bottom}, RGB(255, 255, 255)));
}

TEST_F(MenuWindow, AMenuTooTallForTheRoomAboveKeepsItsTopAndScrolls)
{
    Menu->Items()->Clear();
    // A hundred rows are far taller than the monitor, so the window must scroll.
    for (int i = 0; i < 100; ++i)
        Menu->Items()->Add(NewItem2000(Menu, "Item " + std::to_string(i), 0, false, true, nullptr, 0, ""));
    const RECT mon = MonitorOf(POINT{0, 0});
    int scrolledWidth = 0;
    // Near the monitor's top and near its foot: the rest of the monitor below the point.
    for (const int y : {50, static_cast<int>(mon.bottom) - 150}) {
        SCOPED_TRACE(y);
        const HWND wnd = Open(100, y);
        scrolledWidth = WindowRect(wnd).right - WindowRect(wnd).left;
        EXPECT_TRUE(Window().State(TPopupMenu2000Form::wsScroll));
        EXPECT_FALSE(Window().State(TPopupMenu2000Form::wsOpensUpwards));
        const RECT r = WindowRect(wnd);
        EXPECT_EQ(r.top, y);
        EXPECT_EQ(r.bottom, mon.bottom);
        // Selecting row 99 scrolls it into view, so its rectangle from the row-rectangle message
        // lies inside the window.
        SendMessageA(wnd, WM_AM2000_SELECTROW, 99, 0);
        RECT last{};
        SendMessageA(wnd, WM_AM2000_ROWRECT, 99, reinterpret_cast<LPARAM>(&last));
        EXPECT_LE(last.bottom, r.bottom);
        EXPECT_GE(last.top, r.top);
        CloseMenus();
    }
    // With room above the point it opens upwards, unscrolled.
    while (Menu->Items()->Count() > 20)
        Menu->Items()->Delete(Menu->Items()->Count() - 1);
    const HWND wnd = Open(100, mon.bottom - 150);
    EXPECT_FALSE(Window().State(TPopupMenu2000Form::wsScroll));
    EXPECT_TRUE(Window().State(TPopupMenu2000Form::wsOpensUpwards));
    EXPECT_EQ(WindowRect(wnd).bottom, mon.bottom - 150 + 1);
    // The scroll column made the scrolled window wider.
    EXPECT_GE(scrolledWidth, WindowRect(wnd).right - WindowRect(wnd).left + GetSystemMetrics(SM_CXVSCROLL));
}

TEST_F(MenuWindow, DropShadowsFollowTheWindowAndLeaveWithIt)
{
    // System drop shadows on, and the skin asked to use them.
    TSpiSetting shadow(SPI_GETDROPSHADOW, SPI_SETDROPSHADOW, true);
    Skin->SetSystemShadow(true);
    Menu->Options().SetAnimation(anVertSlide);
    Menu->ShowPopup(100, 100);
    TPopupMenu2000Form& w = Window();
    // While the window grows, the right shadow is as tall as it is now.
    ASSERT_NE(w.DropShadow(), nullptr);
    // Early in the slide the vertical shadow matches the window's current height, not its final
    // one.
    const RECT growing = WindowRect(w.HandleOrNull());
    const RECT early = WindowRect(w.DropShadow()->Vertical());
    EXPECT_EQ(early.bottom - early.top, growing.bottom - growing.top);
    for (int i = 0; i < 400 && !w.State(TPopupMenu2000Form::wsAnimationDone); ++i)
        Pump(2);
    const RECT r = WindowRect(w.HandleOrNull());
    EXPECT_GT(r.bottom - r.top, growing.bottom - growing.top);
    const std::vector<HWND> shadows = VisibleShadows();
    ASSERT_EQ(shadows.size(), 2u);
    ASSERT_NE(w.DropShadow(), nullptr);
    const RECT v = WindowRect(w.DropShadow()->Vertical()), h = WindowRect(w.DropShadow()->Horizontal());
    // The right shadow starts at the window's right edge, 5 wide, offset down 5; the bottom one
    // starts 5 in from the left and runs to the right edge, 5 tall.
    EXPECT_EQ(v.left, r.right);
    EXPECT_EQ(v.top, r.top + 5);
    EXPECT_EQ(v.right - v.left, 5);
    EXPECT_EQ(v.bottom - v.top, r.bottom - r.top);
    EXPECT_EQ(h.left, r.left + 5);
    EXPECT_EQ(h.top, r.bottom);
    EXPECT_EQ(h.right - h.left, r.right - r.left - 5);
    EXPECT_EQ(h.bottom - h.top, 5);
    // Each shadow window is layered, a tool window and topmost.
    for (HWND s : shadows) {
        const LONG_PTR ex = GetWindowLongPtrA(s, GWL_EXSTYLE);
        EXPECT_TRUE(ex & WS_EX_LAYERED);
        EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
        EXPECT_TRUE(ex & WS_EX_TOPMOST);
    }
    CloseMenus();
    // Closing the menu leaves no visible shadow window in the thread.
    EXPECT_TRUE(VisibleShadows().empty());
}

TEST_F(MenuWindow, CopiedDesktopShadowsDarkenWhatWasUnderTheMenus)
{
    // Without layered windows the shadows are copies of the desktop, darkened.
    SetMenuLayeredWindows(false);
    const TWhiteDesktop white;
    // The drop-shadow flag is added to the options' existing flags.
    Menu->Options().SetFlags(Menu->Options().Flags() | FlagBit(mfDropShadow));
    const HWND wnd = Open(100, 100);
    const RECT r = WindowRect(wnd);
    SaveScreenshot(RECT{r.left, r.top, r.right + 10, r.bottom + 10}, "menu_window_shadow98.bmp");
    ASSERT_NE(Window().DropShadow(), nullptr);
    // In this mode the shadow object is not layered.
    EXPECT_FALSE(Window().DropShadow()->Layered());
    // Next to the menu, in the middle: five ninths of white.
    EXPECT_EQ(ScreenPixel(r.right, r.top + 40), RGB(142, 142, 142));
    EXPECT_EQ(ScreenPixel(r.right + 3, r.top + 40), RGB(227, 227, 227));
    EXPECT_EQ(ScreenPixel(r.left + 40, r.bottom), RGB(140, 140, 140));  // 255 div 9 * 5
    CloseMenus();
}

TEST_F(MenuWindow, FlatSystemMenusGetABevelAndABorder)
{
    // Flat system menus switched on, no skin and the system 3D style requested: the window then
    // has no 3D look and takes a one-pixel bevel and a two-pixel border.
    TSpiSetting flat(SPI_GETFLATMENU, SPI_SETFLATMENU, true);
    Menu->SetAnimatedSkin(nullptr);
    Menu->SystemCtl3D = true;
    Open(100, 100);
    EXPECT_FALSE(Window().State(TPopupMenu2000Form::wsThreeD));
    EXPECT_EQ(Window().EffectiveOptions().Margins().Get(T_AM2000_Margins::Bevel), 1);
    EXPECT_EQ(Window().EffectiveOptions().Margins().Get(T_AM2000_Margins::Border), 2);
}

namespace {
// Events heard by the hook, with their window; filled by the callback during message pumping.
std::vector<std::pair<DWORD, HWND>> WinEvents;
// Keeps only events on menu objects; everything else from the process is dropped.
void CALLBACK RecordWinEvent(HWINEVENTHOOK, DWORD event, HWND wnd, LONG object, LONG, DWORD, DWORD)
{
    if (object == OBJID_MENU)
        WinEvents.emplace_back(event, wnd);
}
}  // namespace

TEST_F(MenuWindow, AccessibilityHearsTheMenuShowAndPopupStart)
{
    WinEvents.clear();
    // An out-of-context hook for this process delivers events through the message loop, so the
    // pump below must run before unhooking.
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, RecordWinEvent, GetCurrentProcessId(), 0,
                                               WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    const HWND wnd = Open(100, 100);
    Pump(50);
    UnhookWinEvent(hook);
    std::vector<DWORD> ours;
    // Only events for the popup's own window are kept, in the order they arrived.
    for (const auto& [event, w] : WinEvents)
        if (w == wnd)
            ours.push_back(event);
    ASSERT_GE(ours.size(), 2u);
    EXPECT_EQ(ours[0], static_cast<DWORD>(EVENT_OBJECT_SHOW));
    EXPECT_EQ(ours[1], static_cast<DWORD>(EVENT_SYSTEM_MENUPOPUPSTART));
}

TEST_F(MenuWindow, SelectionTellsTheOwnerFormAndRowsFollowItemChanges)
{
    // Records each WM_MENUSELECT's two parameters.
    struct TSelects {
        std::vector<std::pair<WPARAM, LPARAM>> List;
    } selects;
    // The owner form's window procedure records WM_MENUSELECT.
    static TSelects* current = nullptr;
    current = &selects;
    struct Proc {
        static LRESULT CALLBACK Record(HWND wnd, UINT msg, WPARAM w, LPARAM l)
        {
            if (msg == WM_MENUSELECT && current)
                current->List.emplace_back(w, l);
            // The form's previous window procedure is kept as a window property and every message
            // is passed on to it.
            return CallWindowProcA(reinterpret_cast<WNDPROC>(GetPropA(wnd, "TestOldProc")), wnd, msg, w, l);
        }
    };
    const HWND formWnd = Form->Handle();
    // The form is subclassed, and its old procedure is stored under the property name for the
    // forwarding call and for the restore.
    SetPropA(formWnd, "TestOldProc",
             reinterpret_cast<HANDLE>(SetWindowLongPtrA(formWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc::Record))));
    const HWND wnd = Open(100, 100);
    SendMessageA(wnd, WM_AM2000_SELECTROW, 3, 0);
    SendMessageA(wnd, WM_AM2000_SELECTROW, 5, 0);
    ASSERT_EQ(selects.List.size(), 2u);
    // Selecting a command row reports its command id with no flags and a zero menu handle.
    EXPECT_EQ(LOWORD(selects.List[0].first), static_cast<WORD>(Menu->Items()->Items(3)->Command()));
    EXPECT_EQ(HIWORD(selects.List[0].first), 0);
    EXPECT_EQ(selects.List[0].second, 0);
    // Selecting Subtitles, a submenu row, reports the item index 6 (not the row, 5), MF_POPUP and
    // the submenu's handle.
    EXPECT_EQ(LOWORD(selects.List[1].first), 6);  // Subtitles (row 5): its index, with the popup flag
    EXPECT_EQ(HIWORD(selects.List[1].first), MF_POPUP);
    EXPECT_EQ(selects.List[1].second, reinterpret_cast<LPARAM>(Menu->Items()->Items(6)->Handle()));
    // The old procedure is put back from the property, which is removed at the same time.
    SetWindowLongPtrA(formWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RemovePropA(formWnd, "TestOldProc")));
    current = nullptr;

    // A new item grows the window by a row.
    const int before = WindowRect(wnd).bottom - WindowRect(wnd).top;
    // Adding an item rebuilds the open window one line taller, with 16 rows.
    Menu->Items()->Add(NewItem2000(Menu, "About", 0, false, true, nullptr, 0, ""));
    Pump(20);
    EXPECT_EQ(WindowRect(wnd).bottom - WindowRect(wnd).top, before + MenuLineHeight());
    EXPECT_EQ(Window().RowCount(), 16);
}

TEST_F(MenuWindow, WithoutLayeredWindowsOpacityAndFadeBlendByteWise)
{
    // Layered windows off: opacity and fades are blended into the pixels against the white
    // desktop.
    SetMenuLayeredWindows(false);
    const TWhiteDesktop white;

    // Half opacity: the menu's grey half way to the white under it.
    Menu->Options().SetOpacity(50);
    HWND wnd = Open(100, 100);
    EXPECT_FALSE(GetWindowLongPtrA(wnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    RECT first = Row(0);
    // Half opacity: the grey 91 and white 255 give (91 + 255) / 2 = 173.
    EXPECT_EQ(ScreenPixel(first.right - 3, (first.top + first.bottom) / 2), RGB(173, 173, 173));
    CloseMenus();
    Pump(30);

    // A fade starts from the desktop and moves a sixteenth of the way a frame: white less
    // 10 per frame (164 / 16 truncated), then the menu's own grey.
    Menu->Options().SetOpacity(100);
    Menu->Options().SetAnimation(anAlpha);
    Menu->ShowPopup(100, 100);
    TPopupMenu2000Form& w = Window();
    first = Row(0);
    std::vector<int> seen;
    // One message per round, up to 3000, so each frame of the fade can be read; only new values
    // other than pure white and the final grey are kept.
    for (int i = 0; i < 3000 && !w.State(TPopupMenu2000Form::wsAnimationDone); ++i) {
        MSG msg;  // one message at a time: each frame posts the next
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        const int v = GetRValue(ScreenPixel(first.right - 3, (first.top + first.bottom) / 2));
        if (v != 255 && v != 91 && (seen.empty() || seen.back() != v))
            seen.push_back(v);
    }
    // Wine shows some frames only (its window surfaces reach the screen on their own clock).
    ASSERT_FALSE(seen.empty());
    // Each seen value is white less a multiple of 10, at least 95 (255 - 16 * 10), and each is
    // lower than the one before.
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ((255 - seen[i]) % 10, 0) << seen[i];
        EXPECT_GE(seen[i], 95);
        if (i > 0) {
            EXPECT_LT(seen[i], seen[i - 1]);
        }
    }
    Pump(20);
    // After the fade the row shows the menu's own grey.
    EXPECT_EQ(ScreenPixel(first.right - 3, (first.top + first.bottom) / 2), RGB(91, 91, 91));
    CloseMenus();
}

TEST_F(MenuWindow, WithoutLayeredWindowsAStretchOpeningIsBlendedWithTheDesktop)
{
    SetMenuLayeredWindows(false);
    const TWhiteDesktop white;
    Menu->Options().SetOpacity(50);
    Menu->Options().SetAnimation(anVertStretch);
    // The global step delay is saved, raised for this run and restored after the loop.
    const int delay = AnimationStepDelay;
    AnimationStepDelay = 60;  // frames that stay long enough to be read off the screen
    Menu->ShowPopup(100, 100);
    TPopupMenu2000Form& w = Window();
    // The menu's grey (91) half way to the white under it is 173, in every frame of the growth.
    int blendedFrames = 0, plainFrames = 0;
    const DWORD end = GetTickCount() + 10000;
    // Runs until the animation ends or 10 seconds pass; the signed difference keeps the deadline
    // check right across a tick-count wrap.
    while (!w.State(TPopupMenu2000Form::wsAnimationDone) && static_cast<long>(end - GetTickCount()) > 0) {
        MSG msg;  // one message at a time: each frame posts the next
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        RECT r{};
        GetWindowRect(w.HandleOrNull(), &r);
        // Frames under 10 pixels tall and the full-height frame are skipped, so only mid-growth
        // frames are counted.
        if (r.bottom - r.top < 10 || r.bottom - r.top >= w.TargetHeight())
            continue;
        // Eight pixels in from the right edge lies row background; blended it reads 173, unblended
        // 91.
        const int v = GetRValue(ScreenPixel(r.right - 8, (r.top + r.bottom) / 2));
        blendedFrames += v == 173;
        plainFrames += v == 91;
    }
    AnimationStepDelay = delay;
    EXPECT_TRUE(w.State(TPopupMenu2000Form::wsAnimationDone));
    EXPECT_GT(blendedFrames, 0);
    EXPECT_EQ(plainFrames, 0);
    CloseMenus();
}

TEST_F(MenuWindow, WithoutTheBitmapsABlendNeedsTheMenuStillOpensAndRunsItsCommands)
{
    // The system refuses every bitmap of the menu's size: the byte-wise fade and the half-opaque
    // blend have no pictures to work on, and the menu opens plain.
    SetMenuLayeredWindows(false);
    const TWhiteDesktop white;
    // A first plain opening gives the window's size, which the refusal hook then matches.
    Open(100, 100);
    const SIZE size{Window().Width(), Window().Height()};
    CloseMenus();
    struct TCase {
        T_AM2000_Animation Animation;
        int Opacity;
    } const cases[] = {{anAlpha, 100}, {anNone, 50}, {anVertAlphaSlide, 60}};
    for (const TCase& c : cases) {
        Menu->Options().SetAnimation(c.Animation);
        Menu->Options().SetOpacity(c.Opacity);
        // Only bitmaps exactly the window's size are refused; the hook is cleared right after each
        // opening.
        SetMenuDibRefusal([size](int width, int height) { return width == size.cx && height == size.cy; });
        Menu->ShowPopup(100, 100);
        for (int i = 0; i < 200 && !Window().State(TPopupMenu2000Form::wsAnimationDone); ++i)
            Pump(5);
        SetMenuDibRefusal(nullptr);
        EXPECT_TRUE(Window().State(TPopupMenu2000Form::wsAnimationDone)) << c.Animation;
        EXPECT_TRUE(Menu->IsShowing()) << c.Animation;
        EXPECT_TRUE(IsWindowVisible(Window().HandleOrNull())) << c.Animation;
        CloseMenus();
        Pump(20);
    }

    // The selection fade's copy of the row cannot be made: the command runs all the same.
    Menu->Options().SetOpacity(100);
    Menu->Options().SetAnimation(anAlpha);
    int clicks = 0;
    Menu->Items()->Items(1)->OnClick = [&](TObject*) { ++clicks; };  // Stop
    Open(100, 100);
    for (int i = 0; i < 200 && !Window().State(TPopupMenu2000Form::wsAnimationDone); ++i)
        Pump(5);
    const RECT stop = Row(1);
    MoveTo((stop.left + stop.right) / 2, (stop.top + stop.bottom) / 2);
    ASSERT_TRUE(PumpUntil([&] { return Window().Selection() == 1; }, 1000));
    // Every bitmap is refused from now on, so the selection fade cannot copy the row when the
    // click lands.
    SetMenuDibRefusal([](int, int) { return true; });
    ClickHere();
    PumpUntil([&] { return clicks > 0; }, 1000);
    SetMenuDibRefusal(nullptr);
    EXPECT_EQ(clicks, 1);
    // The click ran Stop's handler once and closed the menu.
    EXPECT_FALSE(Menu->IsShowing());
}

TEST_F(MenuWindow, ARebuildBlendsItsNewRowsWithTheDesktopAndKeepsItsSubmenuBesideItsItem)
{
    SetMenuLayeredWindows(false);
    const TWhiteDesktop white;
    Menu->Options().SetOpacity(50);
    const HWND wnd = Open(100, 100);
    // An item added to the open window rebuilds it, and the new row is blended like the rest: 173.
    Menu->Items()->Add(NewItem2000(Menu, "About", 0, false, true, nullptr, 0, ""));
    Pump(20);
    const RECT last = Row(Window().RowCount() - 1);
    EXPECT_EQ(ScreenPixel(last.right - 3, (last.top + last.bottom) / 2), RGB(173, 173, 173));

    // A row shown above the open submenu's item, wider than the rest: the submenu moves with its item.
    SendMessageA(wnd, WM_AM2000_SELECTROW, 5, 0);
    Window().OpenSubmenu(true);
    Pump(30);
    TPopupMenu2000Form* child = Window().ChildWindow();
    ASSERT_TRUE(child && child->IsShowing());
    const RECT parentBefore = WindowRect(wnd), childBefore = WindowRect(child->HandleOrNull());
    TMenuItem2000* audio = Menu->Items()->Items(5);
    // Making the long Audio Tracks item visible puts a row above Subtitles and widens the window;
    // the child keeps its height and moves right by the widening and down by one line.
    audio->SetCaption("Audio Tracks of a recording with many languages");
    audio->SetVisible(true);
    Pump(30);
    ASSERT_TRUE(Window().ChildWindow() == child && child->IsShowing());
    // The child's parent row follows its item from 5 to 6.
    EXPECT_EQ(child->ParentRow(), 6);
    const RECT parentAfter = WindowRect(wnd), childAfter = WindowRect(child->HandleOrNull());
    EXPECT_GT(parentAfter.right, parentBefore.right);
    EXPECT_EQ(childAfter.left - childBefore.left, parentAfter.right - parentBefore.right);
    EXPECT_EQ(childAfter.top - childBefore.top, MenuLineHeight());
    EXPECT_EQ(childAfter.bottom - childAfter.top, childBefore.bottom - childBefore.top);
    CloseMenus();
}

TEST(MenuDesktop, EarlierSnapshotsWinOverWhatTheScreenShowsNow)
{
    // The desktop store is shared, so it is released at the start and end, leaving no snapshots
    // behind.
    T_AM2000_Desktop& desktop = T_AM2000_Desktop::Instance();
    desktop.Release();
    // Copies a rectangle from the desktop store into a memory bitmap and reads one pixel from it,
    // at coordinates relative to the rectangle.
    auto pixelOf = [&](int x, int y, int w, int h, int px, int py) {
        const HDC dc = CreateCompatibleDC(nullptr);
        const HDC screen = GetDC(nullptr);
        const HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        const HGDIOBJ old = SelectObject(dc, bitmap);
        desktop.CopyRect(dc, x, y, w, h, true);
        const COLORREF c = GetPixel(dc, px, py);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return c;
    };
    COLORREF first;
    {
        const TWhiteDesktop white;
        // The first snapshot is taken while the white window covers 100,100 to 150,150.
        first = pixelOf(100, 100, 50, 50, 10, 10);
        EXPECT_EQ(first, RGB(255, 255, 255));
    }
    // A dark window (a menu, say) now covers the place.
    const HWND black = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE | SS_BLACKRECT,
                                       60, 60, 500, 600, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    UpdateWindow(black);
    Pump(50);
    // The count of screen copies is noted so the later requests can show whether the screen was
    // read again.
    const int copies = desktop.ScreenCopies();
    // Inside the first snapshot's margin: no new copy, the white from before.
    EXPECT_EQ(pixelOf(85, 85, 70, 70, 20, 20), RGB(255, 255, 255));
    EXPECT_EQ(desktop.ScreenCopies(), copies);
    // Reaching past it: a new copy, in which the earlier snapshot's part stays white.
    EXPECT_EQ(pixelOf(150, 150, 100, 100, 5, 5), RGB(255, 255, 255));
    const COLORREF now = ScreenPixel(240, 240);
    EXPECT_NE(now, RGB(255, 255, 255));
    // Point 90,90 is screen 240,240, outside the earlier snapshot, so it shows what the screen
    // shows now.
    EXPECT_EQ(pixelOf(150, 150, 100, 100, 90, 90), now);
    EXPECT_EQ(desktop.ScreenCopies(), copies + 1);
    EXPECT_EQ(desktop.SnapshotCount(), 2);
    desktop.Release();
    EXPECT_EQ(desktop.SnapshotCount(), 0);
    DestroyWindow(black);
}

TEST_F(MenuWindow, HintsGetAToolRegionPerRowAndTheDeferredCloseCancels)
{
    Menu->SetShowHint(true);
    Menu->Items()->Items(0)->Hint = "Plays or pauses";
    bool cancelled = false;
    int closes = 0;
    Menu->OnMenuClose = [&](TObject*, bool c) {
        cancelled = c;
        ++closes;
    };
    const HWND wnd = Open(100, 100);
    ASSERT_NE(Window().ToolTip(), nullptr);
    // Play/Pause by its own hint; Bookmarks, FullScreen, View and Exit by the table's.
    EXPECT_EQ(SendMessageA(Window().ToolTip()->Handle(), TTM_GETTOOLCOUNT, 0, 0), 5);

    // The close is deferred 30 ms: the window stays until the pump runs, then closes as cancelled
    // and frees its tooltip.
    Window().DeferClose(30);
    EXPECT_TRUE(IsWindowVisible(wnd));
    Pump(200);
    EXPECT_FALSE(IsWindowVisible(wnd));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(Window().ToolTip(), nullptr);
}

TEST_F(MenuWindow, TitleBandShowsItsGradientAtItsSideAndMovesTheRows)
{
    struct Case {
        T_AM2000_TitlePosition position;
        T_AM2000_Gradient gradient;
        T_AM2000_GradientDirection direction;
        TColor begin, end;
        const char* text;
        COLORREF atStart, atMiddle, atEnd;  // along the gradient; CLR_INVALID: not looked at
    };
    // TColor values in the cases are in blue-green-red order: 0xFF0000 is blue, 0x0000FF red.
    const COLORREF blue = RGB(0, 0, 255), red = RGB(255, 0, 0), green = RGB(0, 255, 0);
    const Case cases[] = {
        {atLeft, grLinear, gdVertical, 0xFF0000, 0, "", blue, CLR_INVALID, RGB(0, 0, 0)},
        {atRight, grReflected, gdVertical, 0x0000FF, 0x00FF00, "", red, green, red},
        {atTop, grLinear, gdHorizontal, 0x00FFFF, 0x00FFFF, "", RGB(255, 255, 0), RGB(255, 255, 0), RGB(255, 255, 0)},
        {atBottom, grLinear, gdHorizontal, 0x0000FF, 0xFF0000, "", red, CLR_INVALID, blue},
        {atLeft, grLinear, gdVertical, 0xFF0000, 0xFF0000, "Parvolux", blue, CLR_INVALID, blue},
        {atTop, grLinear, gdVertical, 0x00FF00, 0x00FF00, "Parvolux", green, CLR_INVALID, green},
    };
    // The band is 30 pixels wide, inside the one-pixel bevel.
    const int width = 30, frame = 1;  // the skin's bevel
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.position) << " " << int(c.gradient) << " " << c.text);
        T_AM2000_Title& title = Menu->Options().Title();
        title.SetVisible(true);
        title.SetWidth(width);
        title.SetPosition(c.position);
        title.SetGradient(c.gradient);
        title.SetGradientDirection(c.direction);
        title.SetColorBegin(c.begin);
        title.SetColorEnd(c.end);
        title.SetText(c.text);
        const HWND wnd = Open(100, 100);
        const RECT w = WindowRect(wnd);
        SaveScreenshot(w, "menu_window_title.bmp");
        // The band rectangle starts as the window inside the bevel and is cut to 30 pixels on the
        // title's side.
        RECT band{w.left + frame, w.top + frame, w.right - frame, w.bottom - frame};
        switch (c.position) {
        case atLeft: band.right = band.left + width; break;
        case atRight: band.left = band.right - width; break;
        case atTop: band.bottom = band.top + width; break;
        case atBottom: band.top = band.bottom - width; break;
        }
        const int midX = (band.left + band.right) / 2, midY = (band.top + band.bottom) / 2;
        const bool vertical = c.direction == gdVertical;
        // A vertical gradient starts at the band's foot and ends at its top; a horizontal one runs
        // left to right, two pixels in from the edge.
        const POINT start = vertical ? POINT{band.left + 2, band.bottom - 1} : POINT{band.left, band.top + 2};
        const POINT end = vertical ? POINT{band.left + 2, band.top} : POINT{band.right - 1, band.top + 2};
        EXPECT_EQ(ScreenPixel(start.x, start.y), c.atStart);
        EXPECT_EQ(ScreenPixel(end.x, end.y), c.atEnd);
        if (c.atMiddle != CLR_INVALID) {
            EXPECT_EQ(ScreenPixel(midX, midY), c.atMiddle);
        }
        // White appears in the band only when the title has text.
        EXPECT_EQ(RowHasColor(band, RGB(255, 255, 255)), *c.text != 0);  // the title font is white
        const RECT first = Row(0);
        // The first row starts below the bevel, plus the band's width when the band is on top;
        // likewise the last row's foot sits above the band when it is at the bottom.
        EXPECT_EQ(first.top - w.top, frame + (c.position == atTop ? width : 0));
        EXPECT_EQ(w.bottom - Row(Window().RowCount() - 1).bottom, frame + (c.position == atBottom ? width : 0));
        // A sunken row leaves out its 3D edge on the band's side (the right one for a band above
        // or below the rows).
        const T_AM2000_its its = Window().RowState(0);
        // A sunken row leaves out its left edge only for a band at the left; for every other
        // position it leaves out its right edge.
        EXPECT_EQ((its & ItsBit(isNoLeftSunken)) != 0, c.position == atLeft);
        EXPECT_EQ((its & ItsBit(isNoRightSunken)) != 0, c.position != atLeft);
        CloseMenus();
    }
    Menu->Options().Title().SetVisible(false);
    Open(100, 100);
    // Without the title neither edge is left out.
    EXPECT_EQ(Window().RowState(0) & (ItsBit(isNoLeftSunken) | ItsBit(isNoRightSunken)), 0u);
}

TEST_F(MenuWindow, SelectedRowGetsAThreeDFrameThatNoSharpJointsStretchesOverTheBorder)
{
    struct Case {
        T_AM2000_Flags flags;
        int border;
        // Case values: reach is 0 without the no-sharp-joints flag whatever the border, and equals
        // the border width with it.
        int reach;  // how far past the row's sides the frame goes
    };
    const Case cases[] = {
        {0, 0, 0},
        {0, 2, 0},
        {FlagBit(mfNoSharpJoints), 2, 2},
    };
    const COLORREF frame = RGB(200, 10, 10), shadow = RGB(10, 10, 200), border = RGB(10, 150, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.border);
        T_AM2000_MenuOptions& options = Menu->Options();
        const HWND wnd = OpenFramedSelection(c.flags, 2, c.border, frame, shadow, border);
        SaveScreenshot(WindowRect(wnd), "menu_window_frame.bmp");
        const RECT row = Row(0);
        // For both frame pixels: frame colour along the top and left, shadow colour along the
        // bottom and right, starting reach pixels past the row's sides.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(ScreenPixel(row.left - c.reach + i, row.top + i), frame);
            EXPECT_EQ(ScreenPixel(row.left - c.reach + 5, row.top + i), frame);
            EXPECT_EQ(ScreenPixel(row.right - 1 + c.reach - i, row.bottom - 1 - i), shadow);
            EXPECT_EQ(ScreenPixel(row.right - 1 + c.reach - i, row.top + 5), shadow);
        }
        EXPECT_NE(ScreenPixel(row.left - c.reach + 2, row.top + 2), frame);  // the fill inside
        // Without reach, the border is visible one pixel left of the row.
        if (c.border > 0 && c.reach == 0) {
            EXPECT_EQ(ScreenPixel(row.left - 1, row.top), border);
        }
        // Another row keeps no frame.
        const RECT next = Row(1);
        EXPECT_NE(ScreenPixel(next.left, next.top), frame);
        CloseMenus();
        // The case's flags are cleared again, since OpenFramedSelection ORs them into options that
        // persist.
        options.SetFlags(options.Flags() & ~c.flags);
    }
}

TEST_F(MenuWindow, ASelectionWithNoSharpJointsGivesTheBorderBackWhenItMoves)
{
    const COLORREF frame = RGB(200, 10, 10), border = RGB(10, 150, 10);
    // Frame one pixel wide and border two, with the flag set, so the selection covers the border
    // at both sides.
    const HWND wnd = OpenFramedSelection(FlagBit(mfNoSharpJoints), 1, 2, frame, frame, border);
    const RECT first = Row(0), second = Row(1);
    EXPECT_EQ(ScreenPixel(first.left - 2, (first.top + first.bottom) / 2), frame);
    SendMessageA(wnd, WM_AM2000_SELECTROW, 1, 0);
    Pump(10);
    SaveScreenshot(WindowRect(wnd), "menu_window_moved_selection.bmp");
    // After the selection moves, the border pixels beside the old row show the border colour
    // again.
    for (int x : {first.left - 2, first.left - 1, first.right, first.right + 1})
        EXPECT_EQ(ScreenPixel(x, (first.top + first.bottom) / 2), border) << x;
    EXPECT_EQ(ScreenPixel(second.left - 2, (second.top + second.bottom) / 2), frame);
}

TEST_F(MenuWindow, SkinBackgroundFillsRowsAndTheHighlightPictureIsANinePartFrame)
{
    const COLORREF back = RGB(30, 120, 200), corner = RGB(220, 20, 20), edge = RGB(20, 220, 20),
                   centre = RGB(20, 20, 220);
    T_AM2000_Skin& skin = Menu->Options().Skin();
    // A 4 x 4 solid picture tiled behind every row.
    skin.Set(T_AM2000_Skin::Background, Solid(4, 4, back));
    skin.SetBackgroundLayout(blTile);
    // A 9 x 9 picture in three-pixel bands: corners where both coordinates are in an end band,
    // edges where one is, the centre where neither is.
    skin.Set(T_AM2000_Skin::ItemBackgroundHighlight, Picture(9, 9, [&](int x, int y) {
        const bool xEnd = x < 3 || x >= 6, yEnd = y < 3 || y >= 6;
        return xEnd && yEnd ? corner : xEnd || yEnd ? edge : centre;
    }));
    skin.SetItemCornerWidth(3);
    skin.SetItemCornerHeight(3);
    const HWND wnd = Open(100, 100);
    const RECT w = WindowRect(wnd), first = Row(0), separator = Row(4);
    SaveScreenshot(w, "menu_window_skin_background.bmp");
    // The bevel is drawn over the picture, as before.
    EXPECT_EQ(ScreenPixel(w.left, w.top), RGB(68, 68, 68));  // the bevel stays
    EXPECT_EQ(ScreenPixel(first.right - 3, (first.top + first.bottom) / 2), back);
    EXPECT_EQ(ScreenPixel(separator.left + 2, separator.top + 1), back);
    // Separator lines are drawn over the picture.
    EXPECT_TRUE(RowHasColor(separator, RGB(112, 112, 112)));  // the line over the picture
    EXPECT_FALSE(RowHasColor(first, RGB(91, 91, 91)));

    SendMessageA(wnd, WM_AM2000_SELECTROW, 0, 0);
    Pump(10);
    SaveScreenshot(w, "menu_window_skin_selected.bmp");
    // Selected, the row shows the picture as a nine-part frame: corners at its corners, edges
    // along its sides, the centre stretched inside.
    EXPECT_EQ(ScreenPixel(first.left, first.top), corner);
    EXPECT_EQ(ScreenPixel(first.right - 1, first.bottom - 1), corner);
    EXPECT_EQ(ScreenPixel((first.left + first.right) / 2, first.top), edge);
    EXPECT_EQ(ScreenPixel(first.left, (first.top + first.bottom) / 2), edge);
    EXPECT_EQ(ScreenPixel(first.right - 5, (first.top + first.bottom) / 2), centre);
    EXPECT_TRUE(RowHasColor(first, RGB(255, 223, 127)));
    // The picture replaces the plain selection colour entirely.
    EXPECT_FALSE(RowHasColor(first, RGB(80, 80, 80)));  // no plain highlight
    // The row it left takes the background again.
    SendMessageA(wnd, WM_AM2000_SELECTROW, 1, 0);
    Pump(10);
    EXPECT_EQ(ScreenPixel(first.left, first.top), back);
}

TEST_F(MenuWindow, GlyphPicturesShowTheFrameOfTheItemsState)
{
    T_AM2000_Skin& skin = Menu->Options().Skin();
    // A damaged picture counts as none: the drawn arrow stays.
    skin.Set(T_AM2000_Skin::Triangle, "BM, but not a picture");
    Open(100, 100);
    EXPECT_TRUE(RowHasColor(RECT{Row(5).right - 24, Row(5).top, Row(5).right, Row(5).bottom}, RGB(255, 255, 255)));
    CloseMenus();

    const std::vector<COLORREF> frames = {StripRed, StripGreen, StripBlue, StripYellow};
    skin.Set(T_AM2000_Skin::Triangle, Strip(frames));
    skin.Set(T_AM2000_Skin::CheckMark, Strip(frames));
    skin.Set(T_AM2000_Skin::Radio, Strip(frames));
    // Item 11, Stay On Top, is checked so its check glyph shows in row 9.
    static_cast<TMenuItem2000*>(Menu->Items()->Items(11))->SetChecked(true);  // Stay On Top
    HWND wnd = Open(100, 100);
    SaveScreenshot(WindowRect(wnd), "menu_window_skin_glyphs.bmp");
    // Subtitles (row 5): the triangle picture's first frame in place of the drawn arrow.
    const RECT subtitles = Row(5);
    const RECT arrow{subtitles.right - 24, subtitles.top, subtitles.right, subtitles.bottom};
    // Unselected, the triangle's first frame is drawn and its magenta ring is left transparent.
    EXPECT_TRUE(RowHasColor(arrow, StripRed));
    EXPECT_FALSE(RowHasColor(arrow, RGB(255, 255, 255)));
    EXPECT_FALSE(RowHasColor(arrow, RGB(255, 0, 255)));  // the ring is transparent
    // Selected, it shows as pressed: the third frame.
    Window().SelectRow(5);
    Pump(10);
    EXPECT_TRUE(RowHasColor(arrow, StripBlue));
    EXPECT_FALSE(RowHasColor(arrow, StripRed));
    // Stay On Top (row 9) is checked: the check picture's checked frame in its glyph box.
    const RECT stay = Row(9);
    EXPECT_TRUE(RowHasColor(RECT{stay.left, stay.top, stay.left + 24, stay.bottom}, StripBlue));
    CloseMenus();

    // The radio picture: checked and unchecked radio items (copying items drops the radio flag).
    Menu->RootItem = static_cast<TMenuItem2000*>(Menu->Items()->Items(6));  // Subtitles
    // The radio flag is set on the two items of the new root before opening.
    for (int i : {0, 1})
        Menu->RootItem->Items(i)->RadioItem = true;
    wnd = Open(100, 100);
    SaveScreenshot(WindowRect(wnd), "menu_window_skin_radio.bmp");
    const RECT show = Row(0), hide = Row(1);
    // Checked Show Subtitles takes the third frame, unchecked Hide Subtitles the first.
    EXPECT_TRUE(RowHasColor(RECT{show.left, show.top, show.left + 24, show.bottom}, StripBlue));
    EXPECT_TRUE(RowHasColor(RECT{hide.left, hide.top, hide.left + 24, hide.bottom}, StripRed));
}

TEST_F(MenuWindow, TheTitleBandIsDrawnOnceAndCopiedUntilItChanges)
{
    T_AM2000_Title& title = Menu->Options().Title();
    title.SetVisible(true);
    title.SetWidth(30);
    title.SetColorBegin(0xFF0000);
    title.SetColorEnd(0x00FF00);
    title.SetText("Parvolux");
    // The no-sharp-joints flag makes each selection move repaint the band.
    Menu->Options().SetFlags(Menu->Options().Flags() | FlagBit(mfNoSharpJoints));  // repaints the band per move
    const HWND wnd = Open(100, 100);
    // The render count after opening; the later selections and repaints must leave it unchanged,
    // since the band is copied.
    const int first = Window().TitleBandRenders();
    EXPECT_GE(first, 1);
    for (int row : {0, 1, 2, 3})
        SendMessageA(wnd, WM_AM2000_SELECTROW, static_cast<WPARAM>(row), 0);
    Window().Repaint();
    Window().Repaint();
    EXPECT_EQ(Window().TitleBandRenders(), first);
    // A change of the title draws it anew.
    title.SetText("");
    title.SetColorBegin(0x0000FF);  // red
    title.SetColorEnd(0x0000FF);
    Pump(30);
    EXPECT_GT(Window().TitleBandRenders(), first);
    const RECT w = WindowRect(wnd);
    // 15 pixels into the band, just inside the bevel, at mid-height.
    EXPECT_EQ(ScreenPixel(w.left + 1 + 15, (w.top + w.bottom) / 2), RGB(255, 0, 0));
}

TEST_F(MenuWindow, TitleBitmapIsCentredInTheBand)
{
    T_AM2000_Title& title = Menu->Options().Title();
    title.SetVisible(true);
    title.SetWidth(30);
    title.SetColorBegin(0xFF0000);  // blue
    title.SetColorEnd(0xFF0000);
    title.SetBitmap(Solid(10, 12, RGB(0, 200, 0)));
    const HWND wnd = Open(100, 100);
    const RECT w = WindowRect(wnd);
    SaveScreenshot(w, "menu_window_title_bitmap.bmp");
    // The band is 30 wide inside the one-pixel bevel, at the left.
    const RECT band{w.left + 1, w.top + 1, w.left + 31, w.bottom - 1};
    const int midX = (band.left + band.right) / 2, midY = (band.top + band.bottom) / 2;
    // The 10 x 12 picture centred in the band covers midX - 5 to midX + 4 and midY - 6 to midY +
    // 5; one more pixel out, or 8 up, shows the band's blue.
    EXPECT_EQ(ScreenPixel(midX, midY), RGB(0, 200, 0));
    EXPECT_EQ(ScreenPixel(midX - 5, midY - 6), RGB(0, 200, 0));
    EXPECT_EQ(ScreenPixel(midX - 6, midY), RGB(0, 0, 255));
    EXPECT_EQ(ScreenPixel(midX, midY - 8), RGB(0, 0, 255));
}

TEST_F(MenuWindow, ExpandButtonTakesTheUnhidePictures)
{
    T_AM2000_Skin& skin = Menu->Options().Skin();
    skin.Set(T_AM2000_Skin::Unhide, Strip({StripRed, StripGreen, StripBlue, StripYellow}));
    skin.Set(T_AM2000_Skin::UnhideBackgroundHighlight, Solid(6, 6, RGB(10, 90, 160)));
    // A hidden Stop gives the window an expand button.
    static_cast<TMenuItem2000*>(Menu->Items()->Items(1))->SetHidden(true);  // Stop
    const HWND wnd = Open(100, 100);
    ASSERT_TRUE(Window().State(TPopupMenu2000Form::wsHasHidden));
    const RECT last = Row(Window().RowCount() - 1);
    // The button lies 3 pixels below the last row and is 13 pixels tall.
    const RECT button{last.left, last.bottom + 3, last.right, last.bottom + 3 + 13};
    SaveScreenshot(WindowRect(wnd), "menu_window_skin_unhide.bmp");
    EXPECT_TRUE(RowHasColor(button, StripRed));
    EXPECT_FALSE(RowHasColor(button, RGB(255, 255, 255)));  // no drawn chevron
    EXPECT_EQ(ScreenPixel(button.left + 2, button.top + 2), RGB(91, 91, 91));
    // SelectRow(-3) selects the expand button: its background turns to the highlight picture and
    // it shows the strip's fourth frame.
    Window().SelectRow(-3);
    Pump(10);
    EXPECT_EQ(ScreenPixel(button.left + 2, button.top + 2), RGB(10, 90, 160));
    EXPECT_TRUE(RowHasColor(button, StripYellow));  // selected: the fourth frame
}

TEST_F(MenuWindow, RightToLeftPutsArrowsLeftAndCaptionsRight)
{
    const COLORREF text = RGB(255, 255, 255);
    for (TBiDiMode mode : {bdLeftToRight, bdRightToLeft}) {
        SCOPED_TRACE(int(mode));
        Menu->BiDiMode = mode;
        const bool rtl = mode == bdRightToLeft;
        const HWND wnd = Open(300, 100);
        SaveScreenshot(WindowRect(wnd), "menu_window_rtl.bmp");
        const RECT subtitles = Row(5), exit = Row(14);
        // Four pixels inside the 24-pixel side column edge, where the arrow would sit.
        const int columnEdge = 24;  // the skin's side margins
        const RECT leftEdge{subtitles.left, subtitles.top, subtitles.left + columnEdge - 4, subtitles.bottom};
        const RECT rightEdge{subtitles.right - columnEdge + 4, subtitles.top, subtitles.right, subtitles.bottom};
        // Right to left the Subtitles arrow moves to the left column; left to right it is in the
        // right column.
        EXPECT_EQ(RowHasColor(leftEdge, text), rtl);
        EXPECT_EQ(RowHasColor(rightEdge, text), !rtl);
        // A short caption sits at its column's reading start.
        const int middle = (exit.left + exit.right) / 2;
        EXPECT_EQ(RowHasColor(RECT{exit.left, exit.top, middle, exit.bottom}, text), !rtl);
        EXPECT_EQ(RowHasColor(RECT{middle, exit.top, exit.right, exit.bottom}, text), rtl);
        // Left of its point when reading right to left with left alignment.
        EXPECT_EQ(WindowRect(wnd).left, rtl ? 300 - (WindowRect(wnd).right - WindowRect(wnd).left) : 300);
        CloseMenus();
    }
}

TEST_F(MenuWindow, TearOffBarIsAGripOrACaptionBarAboveTheRows)
{
    // Gradient captions off, so the caption bar is one flat colour.
    TSpiSetting gradient(SPI_GETGRADIENTCAPTIONS, SPI_SETGRADIENTCAPTIONS, false);
    Menu->Options().SetDraggable(true);
    for (bool flat : {true, false}) {
        SCOPED_TRACE(flat);
        Menu->Options().SetFlags(flat ? FlagBit(mfXpControls) : 0);
        const HWND wnd = Open(100, 100);
        const RECT w = WindowRect(wnd);
        SaveScreenshot(w, "menu_window_tearoff.bmp");
        // Rows start below the one-pixel bevel, the 7-pixel bar and a 2-pixel strip.
        EXPECT_EQ(Row(0).top - w.top, 1 + 7 + 2);
        const int midX = (w.left + w.right) / 2, top = w.top + 1;
        if (flat) {
            // The flat grip is three lines on odd rows, with background between them.
            for (int y : {1, 3, 5})
                EXPECT_EQ(ScreenPixel(midX, top + y), RGB(145, 145, 145)) << y;
            EXPECT_EQ(ScreenPixel(midX, top + 2), RGB(91, 91, 91));
            EXPECT_EQ(ScreenPixel(midX - 20, top + 1), RGB(91, 91, 91));  // the grip is 33 long
            // SelectRow(-2) selects the tear-off bar, as the colour change shows.
            Window().SelectRow(-2);
            Pump(10);
            EXPECT_EQ(ScreenPixel(midX, top + 2), GetSysColor(COLOR_BTNHIGHLIGHT));  // the frame colour
            EXPECT_EQ(ScreenPixel(midX, top + 3), RGB(80, 80, 80));
        } else {
            // Without the flat style the bar is a caption bar, inactive until selected and active
            // after.
            EXPECT_EQ(ScreenPixel(midX, top + 3), GetSysColor(COLOR_INACTIVECAPTION));
            Window().SelectRow(-2);
            Pump(10);
            EXPECT_EQ(ScreenPixel(midX, top + 3), GetSysColor(COLOR_ACTIVECAPTION));
        }
        EXPECT_EQ(ScreenPixel(midX, top + 7), RGB(91, 91, 91));  // the strip under the bar
        CloseMenus();
    }
}

TEST_F(MenuWindow, ACheckChangeOfARowOutOfViewPaintsNothing)
{
    Menu->Items()->Clear();
    std::vector<TMenuItem2000*> items;
    for (int i = 0; i < 100; ++i)
        Menu->Items()->Add(items.emplace_back(NewItem2000(Menu, "Item " + std::to_string(i), 0, false, true, nullptr, 0, "")));
    const HWND wnd = Open(100, 50);
    ASSERT_TRUE(Window().State(TPopupMenu2000Form::wsScroll));
    // The first row below the visible part; it must exist for the check to mean anything.
    const int below = Window().LastShownRow() + 1;
    ASSERT_LT(below, 100);
    const RECT w = WindowRect(wnd);
    const std::vector<COLORREF> before = ScreenPixels(w);
    // The first row below the view and one far below it: the frame, the gap and the bar stay.
    items[static_cast<size_t>(below)]->SetChecked(true);
    items[99]->SetChecked(true);
    Pump(30);
    SaveScreenshot(w, "menu_window_check_out_of_view.bmp");
    EXPECT_TRUE(ScreenPixels(w) == before);
    // A shown row still paints its mark.
    items[0]->SetChecked(true);
    Pump(30);
    EXPECT_FALSE(ScreenPixels(w) == before);
}

TEST_F(MenuWindow, AnExpandingBackgroundMakesTheMenuAtLeastItsSize)
{
    Menu->Items()->Clear();
    Menu->Items()->Add(NewItem2000(Menu, "Only", 0, false, true, nullptr, 0, ""));
    HWND wnd = Open(100, 100);
    const RECT plain = WindowRect(wnd);
    CloseMenus();
    // A picture 40 wider and 60 taller than the plain window.
    const int pictureWidth = plain.right - plain.left + 40, pictureHeight = plain.bottom - plain.top + 60;
    Menu->Options().Skin().Set(T_AM2000_Skin::Background, Solid(pictureWidth, pictureHeight, RGB(0, 90, 0)));
    // With the expanding layout the window grows to at least the picture's size.
    Menu->Options().Skin().SetBackgroundLayout(blExpandMenu);
    wnd = Open(100, 100);
    const RECT grown = WindowRect(wnd);
    EXPECT_GE(grown.right - grown.left, pictureWidth);
    EXPECT_GE(grown.bottom - grown.top, pictureHeight);
    // Tiled, the picture sizes nothing.
    CloseMenus();
    Menu->Options().Skin().SetBackgroundLayout(blTile);
    wnd = Open(100, 100);
    // Tiled, the window keeps its plain height.
    EXPECT_EQ(WindowRect(wnd).bottom - WindowRect(wnd).top, plain.bottom - plain.top);
}

TEST_F(MenuWindow, ARightToLeftMenuScrollsWithItsBarAtTheLeft)
{
    Menu->Items()->Clear();
    for (int i = 0; i < 100; ++i)
        Menu->Items()->Add(NewItem2000(Menu, "Item " + std::to_string(i), 0, false, true, nullptr, 0, ""));
    // The buttons' size comes from the system scroll bar metrics.
    const int bar = GetSystemMetrics(SM_CXVSCROLL), arrow = GetSystemMetrics(SM_CYVSCROLL);
    const COLORREF face = GetSysColor(COLOR_BTNSHADOW);  // the buttons' raised edge
    for (TBiDiMode mode : {bdLeftToRight, bdRightToLeft}) {
        SCOPED_TRACE(int(mode));
        Menu->BiDiMode = mode;
        const bool rtl = mode == bdRightToLeft;
        const HWND wnd = Open(400, 50);
        ASSERT_TRUE(Window().State(TPopupMenu2000Form::wsScroll));
        const RECT w = WindowRect(wnd);
        SaveScreenshot(w, rtl ? "menu_window_scroll_rtl.bmp" : "menu_window_scroll_ltr.bmp");
        const int width = w.right - w.left;
        // The buttons inside the bevel on the side away from the glyphs; rows on the other side.
        const RECT leftButtons{w.left + 1, w.top + 1, w.left + 1 + bar, w.top + 1 + arrow};
        const RECT rightButtons{w.right - 1 - bar, w.top + 1, w.right - 1, w.top + 1 + arrow};
        EXPECT_EQ(RowHasColor(leftButtons, face), rtl);
        EXPECT_EQ(RowHasColor(rightButtons, face), !rtl);
        // Client x of the button column and of a point inside the rows, mirrored for right to
        // left.
        const int column = rtl ? 1 + bar / 2 : width - 1 - bar / 2, rows = rtl ? width - 10 : 10;
        // Hit test codes: -10 for the up button, -9 for the down button, 0 for the first row.
        EXPECT_EQ(Window().HitTest(column, 1 + arrow / 2), -10);
        EXPECT_EQ(Window().HitTest(column, w.bottom - w.top - 1 - arrow / 2), -9);
        EXPECT_EQ(Window().HitTest(rows, 5), 0);
        // Pressing the scroll-down button scrolls by a row.
        const int downY = w.bottom - w.top - 1 - arrow / 2;
        // A posted press and release on the down button scroll by one row.
        PostMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(column, downY));
        PostMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(column, downY));
        Pump(30);
        EXPECT_EQ(Window().FirstShownRow(), 1);
        CloseMenus();
    }
}

TEST_F(MenuWindow, NeighbouringHiddenItemsShareOneSunkenPicture)
{
    // Corners of 3 x 3 on a picture taller than a row: a row's bottom corners come from the
    // picture's bottom, and an end joined to a hidden neighbour has none (the side runs on).
    const COLORREF corner = RGB(220, 20, 20), edge = RGB(20, 220, 20), centre = RGB(20, 20, 220);
    T_AM2000_Skin& skin = Menu->Options().Skin();
    // A 9 x 60 picture, taller than a row, with three-pixel corners.
    skin.Set(T_AM2000_Skin::ItemBackgroundSunken, Picture(9, 60, [&](int x, int y) {
        const bool xEnd = x < 3 || x >= 6, yEnd = y < 3 || y >= 57;
        return xEnd && yEnd ? corner : xEnd || yEnd ? edge : centre;
    }));
    skin.SetItemCornerWidth(3);
    skin.SetItemCornerHeight(3);
    // Stop and Previous are hidden next to each other; mfHiddenIsVisible shows them as rows.
    for (int i : {1, 2})  // Stop and Previous
        static_cast<TMenuItem2000*>(Menu->Items()->Items(i))->SetHidden(true);
    Menu->Options().SetFlags(FlagBit(mfHiddenIsVisible));
    const HWND wnd = Open(100, 100);
    SaveScreenshot(WindowRect(wnd), "menu_window_hidden_neighbours.bmp");
    const RECT play = Row(0), stop = Row(1), previous = Row(2), next = Row(3);
    // Stop, the run's top, gets a corner at its top but only edge at its foot, since the run goes
    // on; Previous ends it with corners at both bottom ends.
    EXPECT_EQ(ScreenPixel(stop.left, stop.top + 2), corner);
    EXPECT_EQ(ScreenPixel(stop.left, stop.bottom - 2), edge);  // Previous goes on below
    EXPECT_EQ(ScreenPixel(previous.left, previous.bottom - 2), corner);
    EXPECT_EQ(ScreenPixel(previous.right - 1, previous.bottom - 2), corner);
    EXPECT_FALSE(RowHasColor(next, edge));  // a shown item has no picture
    // Selected, the shown item above the run loses its bottom corners to it.
    skin.Set(T_AM2000_Skin::ItemBackgroundHighlight, skin.Get(T_AM2000_Skin::ItemBackgroundSunken));
    Window().Repaint();
    Window().SelectRow(0);
    Pump(10);
    SaveScreenshot(WindowRect(wnd), "menu_window_hidden_neighbours_selected.bmp");
    // Selected Play/Pause, just above the run, keeps its top corner but gets only edge at its
    // foot.
    EXPECT_EQ(ScreenPixel(play.left, play.top + 2), corner);
    EXPECT_EQ(ScreenPixel(play.left, play.bottom - 2), edge);
}

TEST_F(MenuWindow, TearOffBarAndItsStripShowTheBackgroundPicture)
{
    const COLORREF back = RGB(30, 120, 200);
    Menu->Options().SetDraggable(true);
    Menu->Options().Skin().Set(T_AM2000_Skin::Background, Solid(4, 4, back));
    Menu->Options().Skin().SetBackgroundLayout(blTile);
    for (bool flat : {true, false}) {
        SCOPED_TRACE(flat);
        Menu->Options().SetFlags(flat ? FlagBit(mfXpControls) : 0);
        const HWND wnd = Open(100, 100);
        const RECT w = WindowRect(wnd);
        SaveScreenshot(w, "menu_window_tearoff_picture.bmp");
        const int midX = (w.left + w.right) / 2, top = w.top + 1;
        // The strip under the bar shows the picture.
        for (int y : {7, 8, 9})
            EXPECT_EQ(ScreenPixel(midX, top + y), back) << y;  // the strip under the bar
        if (flat) {
            // The flat grip is drawn over the picture, and the space between its lines is picture
            // too.
            EXPECT_EQ(ScreenPixel(midX, top + 1), RGB(145, 145, 145));  // the grip over the picture
            EXPECT_EQ(ScreenPixel(midX, top + 2), back);
            EXPECT_EQ(ScreenPixel(midX - 20, top + 1), back);
        }
        Window().SelectRow(-2);
        Pump(10);
        // Selected, the bar shows the highlight, while the strip keeps the picture.
        EXPECT_NE(ScreenPixel(midX, top + 3), back);  // selected, the bar is the highlight
        EXPECT_EQ(ScreenPixel(midX, top + 8), back);
        // Deselecting gives the bar the picture again.
        Window().SelectRow(-1);
        Pump(10);
        if (flat) {
            EXPECT_EQ(ScreenPixel(midX, top + 2), back);
        }
        CloseMenus();
    }
}

// The family's stop, close and hide messages a window heard, in order.
std::vector<UINT> ChainMessages;
// The window's own procedure, kept so the hook can forward every message to it and the test can
// restore it.
WNDPROC ChainProc = nullptr;

// Records the chain's stop, close and hide messages in order and passes every message on.
LRESULT CALLBACK HearChainMessages(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_AM2000_STOPTIMER || msg == WM_AM2000_CLOSE || msg == WM_AM2000_HIDE)
        ChainMessages.push_back(msg);
    return CallWindowProcA(ChainProc, wnd, msg, wParam, lParam);
}

TEST_F(MenuWindow, APressOnTheTearOffBarLeavesAFloatingMenuThatKeepsWorking)
{
    Menu->Options().SetDraggable(true);
    int clicks = 0;
    Menu->Items()->Items(11)->OnClick = [&clicks](TObject*) { ++clicks; };  // Stay On Top
    const HWND wnd = Open(100, 100);
    const RECT popup = WindowRect(wnd);
    ChainMessages.clear();
    // The popup is subclassed just before the press, so only messages caused by the press are
    // recorded.
    ChainProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HearChainMessages)));
    // A press and release near the middle of the top, on the tear-off bar.
    PostMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((popup.right - popup.left) / 2, 3));
    PostMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM((popup.right - popup.left) / 2, 3));
    Pump(50);
    SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ChainProc));
    // The chain was stopped through the family's messages: timer, close request, hide.
    ASSERT_GE(ChainMessages.size(), 3u);
    // The first three messages are the chain's stop, close and hide, in that order.
    EXPECT_EQ(std::vector<UINT>(ChainMessages.begin(), ChainMessages.begin() + 3),
              (std::vector<UINT>{WM_AM2000_STOPTIMER, WM_AM2000_CLOSE, WM_AM2000_HIDE}));
    EXPECT_FALSE(Window().IsShowing());
    // The press leaves exactly one floating window, at the popup's position, with a caption and
    // tool-window style.
    ASSERT_EQ(FloatingMenuWindows().size(), 1u);
    TPopupMenu2000Form& floating = *FloatingMenuWindows()[0];
    const HWND tool = floating.HandleOrNull();
    ASSERT_TRUE(IsWindowVisible(tool));
    const RECT w = WindowRect(tool);
    SaveScreenshot(w, "menu_window_floating.bmp");
    EXPECT_EQ(w.left, popup.left);
    EXPECT_EQ(w.top, popup.top);
    EXPECT_TRUE(GetWindowLongPtrA(tool, GWL_STYLE) & WS_CAPTION);
    EXPECT_TRUE(GetWindowLongPtrA(tool, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    char caption[64] = {};
    GetWindowTextA(tool, caption, sizeof caption);
    EXPECT_STREQ(caption, "Menu");  // the root has no caption
    // The client: a 2-pixel strip, then the rows with neither a tear-off bar nor a 3D edge.
    RECT client{};
    GetClientRect(tool, &client);
    // The client is the floating window's row height plus the 2-pixel strip, and the rows' width.
    EXPECT_EQ(client.bottom, floating.WindowHeight() + 2);
    EXPECT_EQ(client.right, floating.WindowWidth());
    POINT origin{0, 0};
    ClientToScreen(tool, &origin);
    EXPECT_EQ(ScreenPixel(origin.x + client.right / 2, origin.y), RGB(91, 91, 91));
    EXPECT_EQ(ScreenPixel(origin.x + 10, origin.y + 2), RGB(68, 68, 68));  // the ring right under it
    const RECT first = floating.RowRect(0);
    // The first row starts below the strip and the one-pixel ring.
    EXPECT_EQ(first.top, origin.y + 2 + 1);
    EXPECT_EQ(floating.HitTest(10, first.top - origin.y + 1), 0);

    // A click on an item runs it and the window stays.
    const RECT stay = floating.RowRect(9);
    // The Stay On Top row's centre in client coordinates; the cursor is moved there too so the
    // hover matches.
    const POINT at{(stay.left + stay.right) / 2 - origin.x, (stay.top + stay.bottom) / 2 - origin.y};
    SetCursorPos(origin.x + at.x, origin.y + at.y);
    PostMessageA(tool, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    Pump(20);
    EXPECT_EQ(floating.Selection(), 9);
    PostMessageA(tool, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageA(tool, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    Pump(100);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(IsWindowVisible(tool));
    EXPECT_TRUE(floating.IsShowing());

    // Its submenus open beside it; a command there closes the submenu and leaves the window.
    int hides = 0;
    Menu->Items()->Items(6)->Items(1)->OnClick = [&hides](TObject*) { ++hides; };  // Hide Subtitles
    // Moves the cursor to a row's centre, posts a move, a press and a release there, and pumps
    // after each.
    const auto click = [&](HWND target, const RECT& row) {
        POINT p{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
        SetCursorPos(p.x, p.y);
        ScreenToClient(target, &p);
        PostMessageA(target, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
        Pump(20);
        PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        PostMessageA(target, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        Pump(100);
    };
    click(tool, floating.RowRect(5));
    TPopupMenu2000Form* child = floating.ChildWindow();
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->IsShowing());
    // The submenu opens beside the floating window, within 10 pixels of its right edge or further.
    EXPECT_GE(WindowRect(child->HandleOrNull()).left, w.right - 10);
    click(child->HandleOrNull(), child->RowRect(1));
    EXPECT_EQ(hides, 1);
    // Running a submenu command closes the submenu but leaves the floating window showing.
    EXPECT_EQ(floating.ChildWindow(), nullptr);
    EXPECT_TRUE(floating.IsShowing());

    // The close button hides it and frees it; tearing the level off again makes a new one.
    SendMessageA(tool, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(tool));
    Pump(50);
    EXPECT_FALSE(IsWindow(tool));
    EXPECT_TRUE(FloatingMenuWindows().empty());
    // A new tear-off of the root level becomes the only floating window.
    TPopupMenu2000Form* again = CreateTearOffWindow(Menu, Menu->Items(), nullptr, 300, 200);
    ASSERT_EQ(FloatingMenuWindows().size(), 1u);
    EXPECT_EQ(FloatingMenuWindows()[0], again);
    // A submenu's copy takes its item's caption without the marks.
    TMenuItem* subtitles = Menu->Items()->Items(6);
    subtitles->Caption = "Sub&titles";
    // A tear-off of Subtitles takes its caption without the ampersand and lists its four items.
    TPopupMenu2000Form* sub = CreateTearOffWindow(Menu, subtitles, nullptr, 300, 400, again);
    GetWindowTextA(sub->HandleOrNull(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Subtitles");
    EXPECT_EQ(FloatingMenuWindows().size(), 2u);
    EXPECT_EQ(sub->RowCount(), 4);  // its items as they are
    // The given parent is its parent window until that window goes.
    EXPECT_EQ(sub->ParentWindow(), again);
    EXPECT_EQ(again->ChildWindow(), nullptr);
    // Deleting the parent clears the child's parent link; rebuilding still gives its four rows.
    delete again;
    EXPECT_EQ(sub->ParentWindow(), nullptr);
    sub->RebuildItems();
    EXPECT_EQ(sub->RowCount(), 4);
}

TEST_F(MenuWindow, AHiddenFirstRowTakesTheBorderAboveItIntoItsBand)
{
    const COLORREF border = RGB(200, 160, 40), sunken = RGB(40, 160, 200);
    // A two-pixel border, with distinct colours for the border and for hidden rows.
    Menu->Options().Margins().Set(T_AM2000_Margins::Border, 2);
    Menu->Options().Colors().Set(T_AM2000_Colors::Border, border);
    Menu->Options().Colors().Set(T_AM2000_Colors::Sunken, sunken);
    static_cast<TMenuItem2000*>(Menu->Items()->Items(0))->SetHidden(true);  // Play/Pause
    Menu->Options().SetFlags(FlagBit(mfHiddenIsVisible));
    const HWND wnd = Open(100, 100);
    const RECT w = WindowRect(wnd), first = Row(0);
    SaveScreenshot(w, "menu_window_hidden_first_row.bmp");
    const int midX = (w.left + w.right) / 2;
    // The hidden first row's fill takes the border band above it: inside the bevel down into the
    // row.
    EXPECT_EQ(ScreenPixel(midX, w.top + 1), sunken);  // inside the bevel, above the row
    EXPECT_EQ(ScreenPixel(midX, w.top + 2), sunken);
    EXPECT_EQ(ScreenPixel(midX, first.top + 3), sunken);
    // The last row is shown, so the border below keeps its colour.
    EXPECT_EQ(ScreenPixel(midX, w.bottom - 2), border);  // the last row is shown
    // The hidden row's fill reaches over the border at both sides; a shown row leaves it.
    const int firstY = (first.top + first.bottom) / 2, secondY = (Row(1).top + Row(1).bottom) / 2;
    // At the hidden row's height the fill covers the border at both sides; the bevel outside stays
    // its own colour.
    for (int x : {w.left + 1, w.left + 2, w.right - 3, w.right - 2})
        EXPECT_EQ(ScreenPixel(x, firstY), sunken) << x - w.left;
    EXPECT_NE(ScreenPixel(w.left, firstY), sunken);  // the bevel outside the border
    // A shown row leaves the border in its colour.
    for (int x : {w.left + 1, w.right - 2})
        EXPECT_EQ(ScreenPixel(x, secondY), border) << x - w.left;
}

TEST_F(MenuWindow, HiddenRowsWithoutASunkenColourShowTheSunkenPattern)
{
    // Deeper than 8 bits the pattern is the 3D highlight throughout, not the menu colour.
    const HDC screen = GetDC(nullptr);
    const int depth = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    // The pattern is checked only at more than 8 bits per pixel.
    ASSERT_GT(depth, 8);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT), menu = RGB(91, 91, 91);
    Menu->Options().Margins().Set(T_AM2000_Margins::Border, 2);
    // No sunken colour, so hidden rows take the sunken pattern.
    Menu->Options().Colors().Set(T_AM2000_Colors::Sunken, clNone);
    for (int i : {0, 1})  // Play/Pause and Stop
        static_cast<TMenuItem2000*>(Menu->Items()->Items(i))->SetHidden(true);
    Menu->Options().SetFlags(FlagBit(mfHiddenIsVisible));
    const HWND wnd = Open(100, 100);
    const RECT w = WindowRect(wnd), first = Row(0), second = Row(1), shown = Row(2);
    SaveScreenshot(w, "menu_window_sunken_pattern.bmp");
    ASSERT_NE(highlight, menu);
    const int midX = (w.left + w.right) / 2;
    for (const RECT& row : {first, second}) {
        const int y = (row.top + row.bottom) / 2;
        // Two adjacent lines and four adjacent columns cover both parities of a dithered pattern.
        for (int dy : {0, 1})  // both parities of the pattern
            for (int x : {row.right - 6, row.right - 5, row.right - 4, row.right - 3})
                EXPECT_EQ(ScreenPixel(x, y + dy), highlight) << x - w.left << "," << y + dy - w.top;
    }
    // The border band above the hidden first row also shows the highlight.
    EXPECT_EQ(ScreenPixel(midX, w.top + 1), highlight);  // the border band above the hidden first row
    EXPECT_EQ(ScreenPixel(shown.right - 3, (shown.top + shown.bottom) / 2), menu);
}

TEST_F(MenuWindow, AHiddenSeparatorLightensItsLineButNotItsShadow)
{
    const COLORREF line = RGB(0, 0, 200), shadow = RGB(200, 0, 0);
    Menu->Options().Colors().Set(T_AM2000_Colors::Line, line);
    Menu->Options().Colors().Set(T_AM2000_Colors::LineShadow, shadow);
    // Next, the separator (item 4) and Subtitles hidden; mfHiddenIsVisible keeps them as rows, and
    // the separator stays row 4.
    for (int i : {3, 4, 6})  // Next, the separator and Subtitles
        static_cast<TMenuItem2000*>(Menu->Items()->Items(i))->SetHidden(true);
    Menu->Options().SetFlags(FlagBit(mfHiddenIsVisible));
    const HWND wnd = Open(100, 100);
    SaveScreenshot(WindowRect(wnd), "menu_window_hidden_separator.bmp");
    const RECT separator = Row(4);
    const int x = (separator.left + separator.right) / 2, y = (separator.top + separator.bottom) / 2;
    const COLORREF drawn = ScreenPixel(x, y);
    // The hidden separator's line is lightened toward white: red above 100 and blue above 200 from
    // the pure blue line.
    EXPECT_NE(drawn, line);
    EXPECT_GT(GetRValue(drawn), 100);  // half way to white
    EXPECT_GT(GetBValue(drawn), 200);
    // The shadow one pixel down and right keeps its colour.
    EXPECT_EQ(ScreenPixel(x + 1, y + 1), shadow);
}

TEST_F(MenuWindow, AnEmptyCaptionGetsNoBackgroundAndAHighlightedGlyphBoxIsFilled)
{
    const COLORREF highlight = RGB(0, 0, 210), menu = RGB(0, 120, 0);
    // The skin is removed, so the colours set below are used directly.
    Menu->SetAnimatedSkin(nullptr);  // the plain look: no pictures over the rows
    Menu->Options().Colors().Set(T_AM2000_Colors::Highlight, highlight);
    Menu->Options().Colors().Set(T_AM2000_Colors::Menu, menu);
    // No gutter colour, so the glyph box is not filled separately.
    Menu->Options().Colors().Set(T_AM2000_Colors::Gutter, clNone);
    Menu->Items()->Items(0)->SetCaption("");
    Menu->Items()->Items(1)->SetBitmap(RingedSquare(16));  // Stop, unchecked, with a glyph
    const HWND wnd = Open(100, 100);
    const RECT empty = Row(0);
    SendMessageA(wnd, WM_AM2000_SELECTROW, 0, 0);
    Pump(20);
    // Selected, the empty-caption row shows no highlight pixel.
    EXPECT_EQ(menutest::CountColor(empty, highlight), 0);  // selected, still no background of its own
    SendMessageA(wnd, WM_AM2000_SELECTROW, 1, 0);
    Pump(20);
    SaveScreenshot(WindowRect(wnd), "menu_window_glyph_box.bmp");
    const RECT stop = Row(1);
    // The glyph box left of the glyph keeps the menu's colour; the caption's part is highlighted.
    EXPECT_EQ(ScreenPixel(stop.left + 2, (stop.top + stop.bottom) / 2), menu);
    EXPECT_EQ(ScreenPixel(stop.right - 5, (stop.top + stop.bottom) / 2), highlight);
}
