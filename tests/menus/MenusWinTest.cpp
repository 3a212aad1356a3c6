/*
 * Windows-only tests of the skinned popup menu component and its helpers. They cover resources
 * linked into the test program, glyph drawing on memory canvases, theme detection from the
 * registry, tooltip activation, shortcut tables and dispatch, Assign, streaming, action links and
 * item queries. The MenusWin fixture installs a popup-window factory that hands out TWindowDouble
 * objects, and these record every request in the fixture's TWindowLog. The double reports itself
 * hidden after a set number of IsShowing polls, which lets the component's waiting loop end. Pixel
 * tests build tiny bitmaps with PixelRow and read back pixels drawn on a white TCanvasDC.
 */
#include "menus/MenuControls.h"
#include "menus/MenuItemCache.h"
#include "menus/MenuPersistence.h"
#include "menus/MenuUtils.h"
#include "menus/PopupMenu2000.h"
#include "menus/PopupMenu2000Form.h"
#include "menus/ThemeSupport.h"
#include "framework/Forms.h"
#include "framework/Graphics.h"
#include "framework/MainMenu.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The menu window's double: records what the component asks and hides after a few polls.
struct TWindowLog {
    // Each ItemChanged call as an item and kind pair, in arrival order; tests compare whole
    // sequences of these.
    std::vector<std::pair<TMenuItem*, int>> Notices;
    // HideAfterPolls is the poll count after a ShowMenu at which the double starts reporting
    // itself hidden. Polls restarts at zero on each ShowMenu, and Shows and Rebuilds count calls.
    int Shows = 0, Rebuilds = 0, Polls = 0, HideAfterPolls = 3;
    // Set by the double's destructor, so a test can see when the component deleted its window.
    bool Freed = false;
    T_AM2000_Animation Animation = anNone;
    TMenuItem* Root = nullptr;
    // Runs on every IsShowing call, showing or not, so a test can act in the middle of the
    // component's wait.
    std::function<void()> OnPoll;
};

// Holds the log by reference. The log belongs to the fixture, which outlives every double the
// factory makes during a test.
class TWindowDouble : public IPopupMenuWindow {
public:
    explicit TWindowDouble(TWindowLog& log) : FLog(log) {}
    ~TWindowDouble() override { FLog.Freed = true; }
    // Records which item the component shows as the window's root; the native menu handle is
    // ignored.
    void SetRoot(TMenuItem* item, HMENU) override { FLog.Root = item; }
    void SetAnimation(T_AM2000_Animation a) override { FLog.Animation = a; }
    void SetWindowOption(int, int) override {}
    void SetStateFlags(unsigned) override {}
    bool Enabled() const override { return true; }
    void Enable() override {}
    void PlaceAt(int, int) override {}
    bool ShowMenu() override
    {
        ++FLog.Shows;
        FShowing = true;
        // Resetting the poll count here makes HideAfterPolls count from the latest show.
        FLog.Polls = 0;
        return true;
    }
    void HideMenu() override { FShowing = false; }
    bool IsShowing() const override
    {
        // IsShowing is const yet counts and hides. The count lives in the log reached through the
        // reference member, and the flag is changed through const_cast. With HideAfterPolls at 3,
        // the third poll after ShowMenu already returns false.
        if (FShowing && ++FLog.Polls >= FLog.HideAfterPolls)
            const_cast<TWindowDouble*>(this)->FShowing = false;
        if (FLog.OnPoll)
            FLog.OnPoll();
        return FShowing;
    }
    void RebuildItems() override { ++FLog.Rebuilds; }
    void ItemChanged(TMenuItem* item, int kind) override { FLog.Notices.emplace_back(item, kind); }
    bool Cancelled() const override { return true; }

private:
    TWindowLog& FLog;
    bool FShowing = false;
};

class MenusWin : public ::testing::Test {
protected:
    void SetUp() override
    {
        MenuUnitStart();
        // Every window the component asks for becomes a new double tied to this fixture's Log.
        SetPopupWindowFactory([this](TCustomPopupMenu2000&) { return std::make_unique<TWindowDouble>(Log); });
    }
    // Clearing the factory keeps later tests from building doubles that refer to a Log already
    // destroyed.
    void TearDown() override { SetPopupWindowFactory(nullptr); }
    TWindowLog Log;
};

std::vector<uint8_t> ExeResource(const char* name)
{
    const HMODULE module = GetModuleHandleA(nullptr);
    // Resource type 10 is RT_RCDATA. A missing resource gives an empty vector, which the callers'
    // size assertions then reject.
    const HRSRC found = FindResourceA(module, name, MAKEINTRESOURCEA(10));
    if (!found)
        return {};
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    // Resource memory needs no freeing, so the bytes are copied out and nothing is released.
    return std::vector<uint8_t>(data, data + SizeofResource(module, found));
}

HBITMAP PixelRow(const std::vector<COLORREF>& pixels)
{
    void* bits = nullptr;
    // A bitmap one pixel high, with one column for each colour given.
    const HBITMAP bitmap = CreateDIB24(nullptr, static_cast<int>(pixels.size()), 1, bits);
    auto* p = static_cast<uint8_t*>(bits);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Each pixel is written as blue, green, red, the byte order of 24-bit DIB pixels. With a
        // single row, the row padding plays no part.
        p[i * 3] = GetBValue(pixels[i]);
        p[i * 3 + 1] = GetGValue(pixels[i]);
        p[i * 3 + 2] = GetRValue(pixels[i]);
    }
    return bitmap;
}

// A white memory canvas of w x h.
struct TCanvasDC {
    // Dc is declared first, so it already exists when the constructor creates the bitmap for it.
    HDC Dc = CreateCompatibleDC(nullptr);
    HBITMAP Bitmap;
    HGDIOBJ Old;
    TCanvasDC(int w, int h)
    {
        void* bits = nullptr;
        Bitmap = CreateDIB24(Dc, w, h, bits);
        // The previous object is kept because the destructor must select it back: a bitmap still
        // selected into a DC cannot be deleted.
        Old = SelectObject(Dc, Bitmap);
        RECT r{0, 0, w, h};
        FillRect(Dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~TCanvasDC()
    {
        // Order matters: deselect the bitmap, then delete it, then delete the DC.
        SelectObject(Dc, Old);
        DeleteObject(Bitmap);
        DeleteDC(Dc);
    }
    COLORREF At(int x, int y) const { return GetPixel(Dc, x, y); }
};

}  // namespace

TEST(MenusWinResources, ExeHoldsTheSkinGlyphStripsAndMarks)
{
    MenuUnitStart();
    const auto skin = ExeResource("AM2000SKIN_MONEY");
    ASSERT_GT(skin.size(), 40u);
    EXPECT_EQ(skin[0], 0xFF);
    EXPECT_EQ(skin[1], 0x0A);
    EXPECT_EQ(skin[2], 0x00);
    const std::string text(skin.begin(), skin.end());
    EXPECT_NE(text.find("TPF0"), std::string::npos);
    EXPECT_NE(text.find("TAnimatedSkin2000"), std::string::npos);
    // The resource ends with two zero bytes, like the end markers of the streams built in the XML
    // tests.
    EXPECT_EQ(skin[skin.size() - 1], 0);
    EXPECT_EQ(skin[skin.size() - 2], 0);

    int cells = 0;
    for (const char* name : {"BMP_AM2000_MENUITEMCACHE0", "BMP_AM2000_MENUITEMCACHE1"}) {
        // Flags 0 loads the named bitmap resource from the test program at its stored size.
        const auto bitmap = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_BITMAP, 0, 0, 0));
        ASSERT_NE(bitmap, nullptr) << name;
        BITMAP desc{};
        GetObjectA(bitmap, sizeof desc, &desc);
        EXPECT_EQ(desc.bmHeight, 16);
        // Each strip is one row of 16 by 16 cells. The cells of both strips together must equal
        // the glyph count of the item cache.
        EXPECT_EQ(desc.bmWidth % 16, 0);
        cells += desc.bmWidth / 16;
        const auto bits = GetBitmapBits24(bitmap, 0x1FFFFFFF);
        // GetBitmapBits24 reports the colour it treats as transparent; for these strips it must be
        // magenta.
        EXPECT_EQ(bits.Transparent, RGB(255, 0, 255)) << name;  // the key colour fills the corners
        DeleteObject(bitmap);
    }
    EXPECT_EQ(cells, MenuItemCache().GlyphCount());
    EXPECT_NE(SystemCheckMark(), nullptr);
    EXPECT_NE(SystemRadioItem(), nullptr);
}

TEST(MenusWinResources, SevenFurtherSkinsLoadWithLooksOfTheirOwn)
{
    MenuUnitStart();
    const struct {
        const char* Name;
        TColor Menu;
    } skins[] = {{"AM2000SKIN_SLATE", 0x6E5A4A},  {"AM2000SKIN_HARBOUR", 0x7A4A1E},   {"AM2000SKIN_MOSS", 0x3C5A3C},
                 {"AM2000SKIN_EMBER", 0x1E2E6A},  {"am2000skin_Parchment", 0xD8ECF4}, {"AM2000SKIN_MIDNIGHT", 0x301414},
                 {"AM2000SKIN_CHALK", 0xF0F0F0}};
    for (const auto& s : skins) {
        SCOPED_TRACE(s.Name);
        const auto bytes = ExeResource(s.Name);
        ASSERT_GT(bytes.size(), 40u);
        EXPECT_EQ(bytes[0], 0xFF);
        // The skin has no owner; ReadSkinResource fills it straight from the resource bytes.
        TAnimatedSkin2000 skin(nullptr);
        ReadSkinResource(bytes.data(), bytes.size(), skin);
        EXPECT_EQ(skin.Colors().Get(T_AM2000_Colors::Menu), s.Menu);
        EXPECT_FALSE(skin.Ctl3D());
        EXPECT_EQ(skin.Margins().Get(T_AM2000_Margins::Bevel), 1);
    }
}

TEST(MenusWinResources, WindowStoredValuesWinOverTheLoadedMoneySkin)
{
    MenuUnitStart();
    TComponent window;
    auto* money = NewComponent<TMoney>(&window);
    EXPECT_EQ(money->Colors().Get(T_AM2000_Colors::Menu), 0x5B5B5B);
    auto* menu = NewComponent<TPopupMenu2000>(&window);
    // The menu is linked and the animation and margins are set while the skin is loading. After
    // Loaded, the menu's options hold those values together with the skin's bevel, text colour and
    // Ctl3D.
    money->SetState(TComponent::csLoading, true);  // the window's resource follows the skin's
    menu->SetAnimatedSkin(money);
    money->SetAnimation(anVertSlide);
    money->Margins().Set(T_AM2000_Margins::Left, 18);
    money->Loaded();
    EXPECT_EQ(menu->RawOptions().Animation(), anVertSlide);
    EXPECT_EQ(menu->RawOptions().Margins().Get(T_AM2000_Margins::Left), 18);
    EXPECT_EQ(menu->RawOptions().Margins().Get(T_AM2000_Margins::Bevel), 1);
    EXPECT_EQ(menu->RawOptions().Colors().Get(T_AM2000_Colors::MenuText), clWhite);
    EXPECT_FALSE(menu->Ctl3D());
}

TEST(MenusWinGlyphs, ShapeSkipsNearWhiteAndTransparentPixels)
{
    // The four pixels are the transparent key, a pixel whose channels sum to 701, black, and a
    // pixel whose channels sum to 700.
    const HBITMAP glyph = PixelRow({RGB(255, 0, 255), RGB(240, 240, 221), RGB(0, 0, 0), RGB(240, 240, 220)});
    TCanvasDC canvas(8, 4);
    // Pixels whose channels add up to more than 700 are skipped: 240+240+221 is 701 and
    // 240+240+220 is 700. Each drawn pixel gets the second colour in place and the first colour
    // one right and down, so (3,1) is the first colour, set from the black pixel.
    DrawGlyphShape(canvas.Dc, 0, 0, 0x1FFFFFFF, RGB(255, 0, 0), RGB(0, 0, 255), glyph, 1, 0);
    EXPECT_EQ(canvas.At(0, 0), RGB(255, 255, 255));  // transparent (the bottom-left key)
    EXPECT_EQ(canvas.At(1, 0), RGB(255, 255, 255));  // 701: never drawn
    EXPECT_EQ(canvas.At(2, 0), RGB(0, 0, 255));      // shadow
    EXPECT_EQ(canvas.At(3, 1), RGB(255, 0, 0));      // highlight one right and down
    EXPECT_EQ(canvas.At(3, 0), RGB(0, 0, 255));      // 700 is drawn
    DeleteObject(glyph);
}

TEST(MenusWinGlyphs, LightenedAndShadowedGlyphs)
{
    EXPECT_EQ(LightenedColor(RGB(0, 0, 0)), RGB(0x30, 0x30, 0x30));
    EXPECT_EQ(LightenedColor(RGB(0xFF, 0xFF, 0xFF)), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(LightenedColor(0x000080), 0x303090u);
    // For other colours, the result equals GradientStep toward white with 4.0.
    EXPECT_EQ(LightenedColor(RGB(100, 0, 0)), static_cast<COLORREF>(GradientStep(RGB(100, 0, 0), clWhite, 4.0)));

    const HBITMAP glyph = PixelRow({RGB(255, 0, 255), RGB(0, 0, 0)});
    TCanvasDC canvas(8, 4);
    // With flag 8 the glyph is drawn lightened: the black pixel at x 3 comes out the same 0x30
    // grey that LightenedColor gives for black.
    DrawGlyph(canvas.Dc, 2, 2, 8, 0, 0x1FFFFFFF, glyph, 1, 0);
    EXPECT_EQ(canvas.At(3, 2), RGB(0x30, 0x30, 0x30));
    TCanvasDC shadowed(8, 4);
    // With flag 2 the glyph and its shape end up two pixels apart diagonally, with the shape drawn
    // in the given green.
    DrawGlyph(shadowed.Dc, 2, 2, 2, RGB(0, 128, 0), 0x1FFFFFFF, glyph, 1, 0);
    EXPECT_EQ(shadowed.At(4, 3), RGB(0, 128, 0));  // the shape at (x + 1, y + 1)
    EXPECT_EQ(shadowed.At(2, 1), RGB(0, 0, 0));    // the glyph one up and left
    DeleteObject(glyph);
}

TEST(MenusWinGlyphs, PaletteSourcesAreConvertedAndMissingBitsRaise)
{
    for (WORD bitCount : {4, 8}) {
        struct {
            BITMAPINFOHEADER Header;
            RGBQUAD Colors[16];
        } info{};
        info.Header.biSize = sizeof info.Header;
        info.Header.biWidth = 2;
        info.Header.biHeight = 1;
        info.Header.biPlanes = 1;
        info.Header.biBitCount = bitCount;
        // RGBQUAD's fields run blue, green, red, reserved, so colour 1, with 200 in the third
        // field, is red 200.
        info.Colors[0] = {255, 0, 255, 0};  // blue, green, red: magenta
        info.Colors[1] = {0, 0, 200, 0};
        void* bits = nullptr;
        const HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                                                nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        // In a 4-bit DIB one byte holds two pixels, high nibble first, so 0x01 gives pixel 0
        // colour 0 and pixel 1 colour 1. In an 8-bit DIB each byte is one pixel.
        static_cast<uint8_t*>(bits)[0] = bitCount == 4 ? 0x01 : 0x00;  // first pixel colour 0
        if (bitCount == 8)
            static_cast<uint8_t*>(bits)[1] = 0x01;
        // GdiFlush completes pending GDI work, as required around direct access to DIB section
        // memory.
        GdiFlush();
        const auto read = GetBitmapBits24(bitmap, 0x1FFFFFFF);
        EXPECT_EQ(read.Pixel(0, 0), RGB(255, 0, 255)) << bitCount;
        EXPECT_EQ(read.Pixel(1, 0), RGB(200, 0, 0)) << bitCount;
        DeleteObject(bitmap);
    }
    try {
        // A null bitmap cannot be read and must raise this exact message.
        GetBitmapBits24(nullptr, 0x1FFFFFFF);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Insufficient bit count in the bitmap!");
    }
}

TEST(MenusWinTheme, ThemeActiveNeedsTheFlagAndNoDisablingLayer)
{
    const char* manager = "Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager";
    const char* layers = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
    char path[MAX_PATH] = {};
    // The program's own path serves as the value name under the compatibility Layers key, so the
    // layer setting applies to this test program.
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const auto setString = [](const char* key, const char* name, const char* value) {
        HKEY handle = nullptr;
        // The key is opened or created for writing. A null value deletes the value instead of
        // writing it.
        RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr);
        if (value)
            RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
        else
            RegDeleteValueA(handle, name);
        RegCloseKey(handle);
    };
    struct {
        const char* Active;
        const char* Layer;
        bool Expected;
    } cases[] = {
        {nullptr, nullptr, false}, {"0", nullptr, false}, {"1", nullptr, true},
        {"1", "~ DISABLETHEMES WIN98", false}, {"1", "WINXPSP3", true},
    };
    for (const auto& c : cases) {
        setString(manager, "ThemeActive", c.Active);
        setString(layers, path, c.Layer);
        EXPECT_EQ(IsThemeActive(), c.Expected) << (c.Active ? c.Active : "none") << " " << (c.Layer ? c.Layer : "none");
    }
    // Both values are removed afterwards, so no setting outlives the test.
    setString(layers, path, nullptr);
    setString(manager, "ThemeActive", nullptr);
}

namespace {
// Counts TTM_ACTIVATE messages that reach the tooltip window through the counting procedure.
int ActivateMessages = 0;
WNDPROC TipProc = nullptr;
LRESULT CALLBACK CountingTipProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == TTM_ACTIVATE)
        ++ActivateMessages;
    // Every message, counted or not, is forwarded to the tooltip's previous procedure.
    return CallWindowProcA(TipProc, hwnd, msg, wp, lp);
}
}  // namespace

TEST(MenusWinTheme, ToolTipActivatesOncePerChange)
{
    INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&init);
    const HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    {
        T_AM2000_ToolTipWindow tip(owner);
        ASSERT_NE(tip.Handle(), nullptr);
        // SetWindowLongPtrA returns the procedure it replaces, which CountingTipProc then calls.
        TipProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(tip.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingTipProc)));
        tip.AddTool(RECT{0, 0, 10, 10}, "Erases the selection");
        EXPECT_EQ(SendMessageA(tip.Handle(), TTM_GETTOOLCOUNT, 0, 0), 1);
        ActivateMessages = 0;
        // A second Activate in the same state sends nothing, and the same holds for Deactivate
        // below.
        tip.Activate();
        tip.Activate();
        EXPECT_EQ(ActivateMessages, 1);
        tip.Deactivate();
        tip.Deactivate();
        EXPECT_EQ(ActivateMessages, 2);
        tip.Activate();
    }
    // The four messages are activate, deactivate, activate, and the deactivation sent on
    // destruction.
    EXPECT_EQ(ActivateMessages, 4);  // destruction deactivates
    DestroyWindow(owner);
}

TEST_F(MenusWin, NoticesReachTheWindowForTheRootAndItsChildren)
{
    TComponent form;
    auto* menu = NewComponent<TPopupMenu2000>(&form);
    auto* copy = NewComponent<TMenuItem2000>(&form);
    copy->Caption = "Copy";
    menu->Items()->Add(copy);
    auto* deep = NewComponent<TMenuItem2000>(&form);
    copy->Add(deep);
    // A high poll limit keeps the menu open for the whole test.
    Log.HideAfterPolls = 1000;
    menu->ShowPopup(10, 10);
    ASSERT_TRUE(menu->IsShowing());
    EXPECT_EQ(CurrentPopupMenu(), menu);
    Log.Notices.clear();
    const int rebuilds = Log.Rebuilds;

    // The notices show the kinds: checked sends 0, hint sends 4, caption sends 3.
    copy->SetChecked(true);
    copy->SetHint("Copies it");
    copy->SetCaption("Copy all");
    deep->SetCaption("deep");  // not on the shown level: no notice, but a refresh
    EXPECT_EQ(Log.Notices, (std::vector<std::pair<TMenuItem*, int>>{{copy, 0}, {copy, 4}, {copy, 3}}));
    // The four changes add two rebuilds in all, one of them from the deeper item.
    EXPECT_EQ(Log.Rebuilds, rebuilds + 2);
    menu->Items()->Delete(0);  // deleting from the open root refreshes the window
    EXPECT_EQ(Log.Rebuilds, rebuilds + 3);
    CloseMenus();
    EXPECT_FALSE(menu->IsShowing());
}

TEST_F(MenusWin, PopupWaitsUntilTheWindowHidesAndEmptyMenusOpenEmpty)
{
    TComponent form;
    auto* menu = NewComponent<TPopupMenu2000>(&form);
    int popups = 0;
    menu->OnPopup = [&](TObject*) { ++popups; };
    menu->RawOptions().SetAnimation(anVertRoll);
    // Popup blocks and polls IsShowing until the double reports hidden on the fourth poll, then
    // returns.
    Log.HideAfterPolls = 4;
    menu->Popup(30, 40);
    EXPECT_EQ(popups, 1);
    EXPECT_GE(Log.Polls, 4);
    EXPECT_FALSE(menu->IsShowing());
    EXPECT_EQ(menu->PopupX, 30);
    EXPECT_EQ(menu->PopupY, 40);
    EXPECT_EQ(Log.Root, menu->Items());
    // An empty plain popup gets no placeholder item added.
    EXPECT_EQ(menu->Items()->Count(), 0);  // no "(Empty)" in a plain popup
    EXPECT_EQ(Log.Animation, anVertRoll);
    // Once Popup has returned, no popup is current.
    EXPECT_EQ(CurrentPopupMenu(), nullptr);
}

namespace {
TComponent* ToFree = nullptr;
// On WM_APP, deletes the component held in ToFree while Popup is still waiting. It then clears
// ToFree, so later WM_APP messages do nothing.
LRESULT CALLBACK FreeingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_APP && ToFree) {
        delete ToFree;
        ToFree = nullptr;
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}
}  // namespace

TEST_F(MenusWin, AHandlerThatFreesTheMenuEndsTheWaitSafely)
{
    WNDCLASSA cls{};
    cls.lpfnWndProc = FreeingProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "PvlMenuFreeingWindow";
    RegisterClassA(&cls);
    // HWND_MESSAGE makes a message-only window, which receives posted messages but is never shown.
    const HWND window = CreateWindowExA(0, cls.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    auto* menu = new TPopupMenu2000(nullptr);
    ToFree = menu;
    Log.HideAfterPolls = 1000000;
    // Each poll posts WM_APP. The test expects the wait to dispatch it, which deletes the menu
    // mid-wait, and Popup must still return.
    Log.OnPoll = [&] { PostMessageA(window, WM_APP, 0, 0); };
    menu->Popup(0, 0);  // returns once the handler freed it
    EXPECT_EQ(ToFree, nullptr);
    EXPECT_TRUE(Log.Freed);
    EXPECT_EQ(CurrentPopupMenu(), nullptr);
    Log.OnPoll = nullptr;
    DestroyWindow(window);
}

TEST_F(MenusWin, FreeingAnOwnedMenuFreesItsWindow)
{
    {
        TComponent form;
        auto* menu = NewComponent<TPopupMenu2000>(&form);
        // GetPopupForm makes the window through the factory. Leaving the block destroys the form,
        // which takes its menu and the double with it.
        menu->GetPopupForm();
        EXPECT_FALSE(Log.Freed);
    }
    EXPECT_TRUE(Log.Freed);
}

// The status bar, the skin and the attached item are forgotten when they are freed, whether they
// belong to the menu's owner or to another component (another form, or none).
TEST_F(MenusWin, AMenusLinksAreClearedWhenTheirComponentsGoWhoeverOwnsThem)
{
    // The same checks run with the linked components owned by the menu's owner and by another
    // component.
    for (const bool sameOwner : {true, false}) {
        SCOPED_TRACE(sameOwner ? "same owner" : "other owner");
        TComponent form, other;
        TComponent& theirs = sameOwner ? form : other;
        auto* menu = NewComponent<TPopupMenu2000>(&form);
        auto* status = NewComponent<TComponent>(&theirs);
        auto* skin = NewComponent<TAnimatedSkin2000>(&theirs);
        auto* item = NewComponent<TMenuItem2000>(&theirs);
        menu->StatusBar = status;
        menu->SetAnimatedSkin(skin);
        item->SetAttachMenu(menu);
        ASSERT_EQ(menu->AttachedTo, item);
        delete status;
        EXPECT_EQ(menu->StatusBar, nullptr);
        delete skin;
        EXPECT_EQ(menu->AnimatedSkin(), nullptr);
        delete item;
        EXPECT_EQ(menu->AttachedTo, nullptr);

        // A status bar replaced by another is no longer heard of; the new one is.
        auto* first = NewComponent<TComponent>(&theirs);
        auto* second = NewComponent<TComponent>(&other);
        menu->StatusBar = first;
        // After the replacement only second is tracked, so freeing first leaves StatusBar set.
        menu->StatusBar = second;
        delete first;
        EXPECT_EQ(menu->StatusBar, second);
        delete second;
        EXPECT_EQ(menu->StatusBar, nullptr);
    }
}

TEST_F(MenusWin, ItemShortCutsAndHintsFromTheTable)
{
    TComponent form;
    auto* item = NewComponent<TMenuItem2000>(&form);
    item->Caption = "&Copy";
    // The caption is looked up in the shortcut table with its '&' ignored. The table can give
    // several shortcuts, separated by semicolons.
    EXPECT_EQ(item->GetShortCut(), "Ctrl+C;Ctrl+Ins");
    EXPECT_EQ(FirstShortCut(item->GetShortCut()), "Ctrl+C");
    EXPECT_EQ(item->GetHint(), "Copies the selection to the clipboard");
    // Values that come from the table count as not stored.
    EXPECT_FALSE(item->ShortCutStored());
    EXPECT_FALSE(item->HintStored());

    item->SetShortCut("Ctrl+C; Shift+Ins");
    // Setting the shortcut normalises the text, dropping the blank after the semicolon.
    EXPECT_EQ(item->StoredShortCutText(), "Ctrl+C;Shift+Ins");
    EXPECT_TRUE(item->ShortCutStored());
    item->SetShortCut("");
    // An explicitly empty shortcut is stored as a one-character marker. This keeps it apart from
    // an unset value, so the table entry no longer shows.
    EXPECT_EQ(item->StoredShortCutText(), "\x01");
    EXPECT_EQ(item->GetShortCut(), "");
    try {
        // An unknown key name is refused with EMenuError, which quotes the text.
        item->SetShortCut("Foo");
        FAIL() << "no error";
    } catch (const EMenuError& e) {
        EXPECT_STREQ(e.what(), "Invalid shortcut: 'Foo'");
    }
    item->SetHint("");
    EXPECT_EQ(item->GetHint(), "");

    // Table shortcuts are shown only: the numeric shortcut of an item wins.
    item->ShortCut = ::ShortCut('K', scCtrl);
    EXPECT_EQ(item->GetShortCut(), "Ctrl+K");
    EXPECT_THROW(item->GetItemChecked(0), EMenuError);
}

TEST_F(MenusWin, ClickRunsTheControlThenOnClickAndStampsTheUsage)
{
    TComponent form;
    auto* item = NewComponent<TMenuItem2000>(&form);
    std::vector<bool> downAtClick;  // the hosted button's state as each OnClick saw it
    // Records the hosted button's Down state at the moment each OnClick runs.
    item->OnClick = [&](TObject*) { downAtClick.push_back(item->AsButton().Down()); };
    item->SetControl(ctlButton);
    ASSERT_FALSE(item->AsButton().Down());
    const uint32_t before = MenuUsageClock();
    // Click presses the hosted button, then runs OnClick, then stamps LastTimeUsed with the usage
    // clock.
    item->Click();
    const uint32_t after = MenuUsageClock();
    // The button was pressed before OnClick ran, and OnClick ran once.
    EXPECT_EQ(downAtClick, std::vector<bool>{true});
    EXPECT_TRUE(item->AsButton().Down());
    // Stamped with the clock of the click (which may tick over a second meanwhile).
    EXPECT_GE(item->LastTimeUsed, before);
    EXPECT_LE(item->LastTimeUsed, after);
    EXPECT_NE(item->LastTimeUsed, 0u);
    TMenuItem plain(nullptr);
    // A plain TMenuItem, not a TMenuItem2000, is refused by StoreMenuItem.
    EXPECT_THROW(StoreMenuItem(&plain), EMenuError);
}

TEST(MenusWinUsageClock, ReadingCreatesNoRegistryKey)
{
    // Only the leaf key for this test program is deleted.
    RegDeleteKeyA(HKEY_CURRENT_USER, ("Software\\Tessarel\\Velumen/2000\\MenuOrder\\" + std::string("menus_win_tests")).c_str());
    ReadUsageClock();
    HKEY handle = nullptr;
    // The top key must be absent as well. Since only the leaf was deleted, this holds only where
    // nothing else has created that key.
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tessarel", 0, KEY_READ, &handle), ERROR_SUCCESS);
    // The key name holds the executable's name in place of the $(APPNAME) placeholder.
    EXPECT_NE(MenuOrderKey().find("menus_win_tests"), std::string::npos);
    EXPECT_EQ(MenuOrderKey().find("$(APPNAME)"), std::string::npos);
}

TEST(MenusWinGlyphs, TableImageListHoldsEveryGlyphInRowOrder)
{
    MenuUnitStart();
    const HIMAGELIST list = MenuItemCacheImages();
    ASSERT_NE(list, nullptr);
    // The list holds 198 images, so index 198 used below lies one past the last.
    EXPECT_EQ(ImageList_GetImageCount(list), 198);
    // Delete's pictogram is a red cross: its centre is red; an unknown caption draws nothing.
    TCanvasDC canvas(20, 20);
    // The caption is matched with its '&' ignored; the disabled case below uses the bare caption.
    DrawGlyphOf(canvas.Dc, 0, 0, true, 0, 0, "&Delete");
    EXPECT_EQ(canvas.At(7, 7), RGB(210, 30, 30));
    EXPECT_EQ(canvas.At(0, 15), RGB(255, 255, 255));  // the key colour is transparent
    TCanvasDC untouched(20, 20);
    DrawGlyphOf(untouched.Dc, 0, 0, true, 0, 0, "No Such Command");
    // Neither an unknown caption nor an index out of range draws anything.
    DrawGlyphByIndex(untouched.Dc, 0, 0, true, 0, 0, 198);
    EXPECT_EQ(untouched.At(7, 7), RGB(255, 255, 255));
    // Disabled: embossed in the two colours only.
    TCanvasDC disabled(20, 20);
    // A disabled glyph uses only the two colours given; the centre takes the second, navy, colour.
    DrawGlyphOf(disabled.Dc, 0, 0, false, RGB(255, 255, 254), RGB(0, 0, 128), "Delete");
    EXPECT_EQ(disabled.At(7, 7), RGB(0, 0, 128));
}

TEST_F(MenusWin, ShortCutsDispatchOnlyWhatTheItemSetsItself)
{
    TComponent form;
    auto* menu = NewComponent<TPopupMenu2000>(&form);
    std::vector<std::string> clicked;
    // Makes a named item under parent whose OnClick appends its caption to clicked.
    const auto item = [&](TMenuItem* parent, const char* caption) {
        auto* i = NewComponent<TMenuItem2000>(&form);
        i->Caption = caption;
        i->OnClick = [&clicked, caption](TObject*) { clicked.push_back(caption); };
        parent->Add(i);
        return i;
    };
    auto* edit = item(menu->Items(), "Edit");
    // Delete shows the table's shortcuts, but these are for display only.
    auto* del = item(edit, "Delete");  // shows the table's Del
    auto* mine = item(edit, "Mine");
    mine->SetShortCut("Ctrl+K; F9");
    auto* attached = NewComponent<TPopupMenu2000>(&form);
    auto* extra = item(attached->Items(), "Extra");
    extra->ShortCut = ShortCut('E', scCtrl);
    edit->SetAttachMenu(attached);

    EXPECT_EQ(del->GetShortCut(), "Del;Ctrl+Del");
    // Table shortcuts are not dispatched, so VK_DELETE finds nothing.
    EXPECT_FALSE(DispatchShortCut(ShortCut(VK_DELETE, 0), menu->Items()));
    EXPECT_TRUE(DispatchShortCut(ShortCut(VK_F9, 0), menu->Items()));
    // F9, Mine's second own shortcut, reaches Mine, and Edit's OnClick runs first as the parent on
    // its path.
    EXPECT_EQ(clicked, (std::vector<std::string>{"Edit", "Mine"}));
    // The search also covers the menu attached to Edit.
    EXPECT_EQ(FindItemByShortCut(menu->Items(), ShortCut('E', scCtrl)), extra);
    clicked.clear();
    edit->Enabled = false;  // a disabled parent abandons the click
    EXPECT_TRUE(DispatchShortCut(ShortCut('K', scCtrl), menu->Items()));
    // Dispatch still reports the shortcut as handled, but no OnClick runs under a disabled parent.
    EXPECT_TRUE(clicked.empty());
    // Bit 29 of a key message's lParam is the context code, which is set while Alt is held.
    EXPECT_EQ(ShortCutFromKeyMessage('A', LPARAM(1) << 29), ShortCut('A', scAlt));
    edit->Enabled = true;
    EXPECT_TRUE(menu->IsShortCut(VK_F9, 0));
    // IsShortCut dispatches as well, so Edit and Mine are clicked again.
    EXPECT_EQ(clicked, (std::vector<std::string>{"Edit", "Mine"}));
    EXPECT_FALSE(menu->IsShortCut(VK_F8, 0));
}

TEST_F(MenusWin, FontFlagsAndSkinLinks)
{
    TComponent form;
    auto* menu = NewComponent<TPopupMenu2000>(&form);
    const T_AM2000_Font font("Tahoma", -12, clBlack, 0);
    menu->SetFont(&font);
    ASSERT_NE(menu->Font(), nullptr);
    menu->SetSystemFont(true);
    // Turning on SystemFont drops the custom font.
    EXPECT_EQ(menu->Font(), nullptr);
    menu->SetFont(&font);
    menu->SetParentFont(true);
    // Turning on ParentFont also drops the font, and it clears SystemFont.
    EXPECT_EQ(menu->Font(), nullptr);
    EXPECT_FALSE(menu->SystemFont());

    auto* skin = NewComponent<TAnimatedSkin2000>(&form);
    skin->SetOpacity(70);
    skin->Colors().Set(T_AM2000_Colors::Menu, 0x112233);
    menu->SetAnimatedSkin(skin);
    // Linking the skin copies its opacity and colours into the menu's options.
    EXPECT_EQ(menu->RawOptions().Opacity(), 70);
    EXPECT_EQ(menu->RawOptions().Colors().Get(T_AM2000_Colors::Menu), 0x112233);
    menu->SetAnimatedSkin(nullptr);  // the default look at once
    EXPECT_EQ(menu->RawOptions().Opacity(), 100);
    EXPECT_EQ(menu->RawOptions().Colors().Get(T_AM2000_Colors::Menu), clMenu);
    menu->SetAnimatedSkin(skin);
    ASSERT_EQ(menu->RawOptions().Opacity(), 70);
    delete skin;  // freeing the skin clears the link and gives the default look
    EXPECT_EQ(menu->AnimatedSkin(), nullptr);
    EXPECT_EQ(menu->RawOptions().Opacity(), 100);
    EXPECT_EQ(menu->RawOptions().Colors().Get(T_AM2000_Colors::Menu), clMenu);
    // The menu reports the same version as the skin class.
    EXPECT_EQ(menu->Version(), TCustomAnimatedSkin2000::Version());

    // A different ShowHint drops ParentShowHint; ParentShowHint takes the owner control's value.
    menu->SetShowHint(true);
    // Setting ShowHint explicitly turns ParentShowHint off.
    EXPECT_FALSE(menu->ParentShowHint());
    menu->SetParentShowHint(true);
    // The owner here is no control, so the parent value read is false.
    EXPECT_FALSE(menu->ShowHint());  // the owner is no control
    TForm window(nullptr);
    window.ShowHint = true;
    auto* owned = NewComponent<TPopupMenu2000>(&window);
    owned->SetParentShowHint(true);
    // Owned by a form whose ShowHint is true, the menu takes true.
    EXPECT_TRUE(owned->ShowHint());
}

TEST_F(MenusWin, AssignTakesAPlainPopupsItemsAsSkinnedItems)
{
    TComponent form;
    TPopupMenu plain(nullptr);
    TMenuItem* file = plain.Items()->AddNew("&File");
    TMenuItem* open = file->AddNew("Open");
    open->ShortCut = ShortCut('O', scCtrl);
    file->AddNew("-");
    auto* menu = NewComponent<TPopupMenu2000>(&form);
    // This item is replaced by the Assign below.
    menu->Items()->Add(NewComponent<TMenuItem2000>(&form));  // replaced
    plain.Alignment = paRight;
    plain.AutoPopup = false;
    plain.TrackButton = tbLeftButton;
    plain.BiDiMode = bdRightToLeft;
    // Assign takes the plain popup's settings and rebuilds its tree as TMenuItem2000 items with
    // the same captions and shortcuts.
    menu->Assign(plain);
    EXPECT_EQ(menu->Alignment, paRight);
    EXPECT_FALSE(menu->AutoPopup);
    EXPECT_EQ(menu->TrackButton, tbLeftButton);
    EXPECT_EQ(menu->BiDiMode, bdRightToLeft);
    ASSERT_EQ(menu->Items()->Count(), 1);
    TMenuItem2000* copied = menu->Items()->Items(0);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetCaption(), "&File");
    ASSERT_EQ(copied->Count(), 2);
    EXPECT_EQ(copied->Items(0)->GetShortCut(), "Ctrl+O");
    // The "-" caption comes over as a separator.
    EXPECT_TRUE(IsSeparatorCaption(copied->Items(1)->GetCaption()));

    auto* second = NewComponent<TPopupMenu2000>(&form);
    menu->RawOptions().SetAnimation(anHorzRoll);
    menu->SetCtl3D(false);
    second->Assign(*menu);
    EXPECT_EQ(second->RawOptions().Animation(), anHorzRoll);
    EXPECT_FALSE(second->Ctl3D());
    // Copying one skinned menu to another sets each copied item's Origin to the item it came from.
    EXPECT_EQ(second->Items()->Items(0)->Items(0)->Origin, copied->Items(0));
    EXPECT_EQ(second->Alignment, paRight);

    // A main menu gives its items; what is no menu is refused with the class library's message.
    TMainMenu bar(nullptr);
    bar.Items()->AddNew("&View");
    // A main menu's items are taken the same way.
    second->Assign(bar);
    ASSERT_EQ(second->Items()->Count(), 1);
    EXPECT_EQ(second->Items()->Items(0)->GetCaption(), "&View");
    TComponent other(nullptr);
    try {
        second->Assign(other);
        ADD_FAILURE() << "a component that is no menu was taken";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign");
    }
    // The failed Assign left the items from the main menu in place.
    EXPECT_EQ(second->Items()->Count(), 1);
}

TEST_F(MenusWin, AStreamKeepsOnlyWhatDiffersFromTheDefaultsAndReadsItBack)
{
    TComponent form;
    auto* menu = NewComponent<TPopupMenu2000>(&form);
    // Writes the menu into a memory stream and returns the bytes as a string, so that property
    // names can be searched for.
    const auto stored = [](TCustomPopupMenu2000& m) {
        TMemoryStream stream;
        WriteComponentStream(stream, "TPopupMenu2000", "Menu", m);
        const auto& b = stream.Bytes();
        return std::string(b.begin(), b.end());
    };
    const std::string fresh = stored(*menu);
    // None of these appear in a fresh menu's stream, because default values are not written.
    for (const char* name : {"SystemCtl3D", "SystemShadow", "SystemSelectionFade", "StatusBarIndex", "ShowHint",
                             "ParentShowHint", "Font", "ParentFont", "SystemFont", "Options", "Version"})
        EXPECT_EQ(fresh.find(name), std::string::npos) << name;
    // Ctl3D is stored while SystemCtl3D is false.
    EXPECT_NE(fresh.find("Ctl3D"), std::string::npos);  // stored while SystemCtl3D is False

    menu->SystemShadow = true;
    menu->SystemSelectionFade = false;
    menu->StatusBarIndex = 2;
    menu->SetShowHint(true);  // no longer the owner's
    const T_AM2000_Font font("Verdana", -13, clBlack, 1);
    menu->SetSystemFont(false);
    menu->SetFont(&font);
    menu->RawOptions().SetOpacity(80);
    menu->SystemCtl3D = true;
    // Version is never written, even after other values change.
    const std::string changed = stored(*menu);
    EXPECT_EQ(changed.find("Version"), std::string::npos);

    auto* copy = NewComponent<TPopupMenu2000>(&form);
    // A fresh menu reads the changed stream back, and every changed value must reappear.
    ReadComponentStream(reinterpret_cast<const uint8_t*>(changed.data()), changed.size(), *copy, copy);
    EXPECT_TRUE(copy->SystemShadow);
    EXPECT_FALSE(copy->SystemSelectionFade);
    EXPECT_EQ(copy->StatusBarIndex, 2);
    EXPECT_TRUE(copy->ShowHint());
    EXPECT_FALSE(copy->ParentShowHint());
    EXPECT_FALSE(copy->SystemFont());
    ASSERT_NE(copy->Font(), nullptr);
    EXPECT_EQ(copy->Font()->Name, "Verdana");
    EXPECT_EQ(copy->RawOptions().Opacity(), 80);
    EXPECT_TRUE(copy->SystemCtl3D);
}

TEST_F(MenusWin, AssignFromItselfOrAnAncestorEndsWithTheSourcesItems)
{
    TComponent form;
    auto* menu = NewComponent<TPopupMenu2000>(&form);
    const auto add = [&](TMenuItem* parent, const char* caption) {
        auto* i = NewComponent<TMenuItem2000>(&form);
        i->Caption = caption;
        parent->Add(i);
        return i;
    };
    auto* file = add(menu->Items(), "File");
    auto* open = add(file, "Open");
    add(open, "Recent");
    add(menu->Items(), "Exit");

    // Assigning an item from itself leaves its child list untouched.
    file->Assign(*file);  // from itself: nothing changes
    ASSERT_EQ(file->Count(), 1);
    EXPECT_EQ(file->Items(0), open);

    // From its parent: the item takes what the parent held before the copy began.
    open->Assign(*file);
    EXPECT_EQ(open->GetCaption(), "File");
    // Open ends with two children: a Recent, then a copy of Open that still holds its own Recent.
    ASSERT_EQ(open->Count(), 2);
    EXPECT_EQ(open->Items(0)->GetCaption(), "Recent");
    EXPECT_EQ(open->Items(1)->GetCaption(), "Open");
    ASSERT_EQ(open->Items(1)->Count(), 1);
    EXPECT_EQ(open->Items(1)->Items(0)->GetCaption(), "Recent");

    // The popup keeps its own item objects, not copies of them.
    menu->Assign(*menu);  // a popup from itself keeps its items
    ASSERT_EQ(menu->Items()->Count(), 2);
    EXPECT_EQ(menu->Items()->Items(0), file);
    EXPECT_EQ(menu->Items()->Items(1)->GetCaption(), "Exit");
}

TEST_F(MenusWin, ActionsDriveTheirItemsAndEveryChangeReachesTheOpenWindow)
{
    TComponent form;
    auto* menu = NewComponent<TPopupMenu2000>(&form);
    auto* action = NewComponent<TBasicAction>(&form);
    action->SetCaption("Play");
    action->SetHint("Plays it");
    action->SetShortCut(ShortCut('P', scCtrl));
    std::vector<std::string> ran;
    action->OnExecute = [&](TObject*) { ran.push_back("action"); };
    // AddNew's handler is set here, but while the action is linked the action's values and
    // OnExecute take over.
    auto* item = menu->Items()->AddNew("old", [&](TObject*) { ran.push_back("click"); });
    item->SetAction(action);
    EXPECT_EQ(item->Action(), action);
    EXPECT_EQ(item->GetCaption(), "Play");
    EXPECT_EQ(item->GetHint(), "Plays it");
    EXPECT_EQ(item->GetShortCut(), "Ctrl+P");
    // Click runs the action's OnExecute instead of the item's own handler.
    item->Click();
    EXPECT_EQ(ran, std::vector<std::string>{"action"});

    Log.HideAfterPolls = 1000;
    menu->ShowPopup(0, 0);
    Log.Notices.clear();
    action->SetCaption("Pause");
    action->SetEnabled(false);
    action->SetChecked(true);
    action->SetHint("Pauses it");
    action->SetImageIndex(3);
    action->SetVisible(false);
    action->SetHelpContext(7);  // no notice
    // The notices follow the action's changes. Caption, enabled, image and visible send kind 3,
    // checked sends 0 and hint sends 4; the help context sends none.
    EXPECT_EQ(Log.Notices, (std::vector<std::pair<TMenuItem*, int>>{
                               {item, 3}, {item, 3}, {item, 0}, {item, 4}, {item, 3}, {item, 3}}));
    EXPECT_EQ(item->GetCaption(), "Pause");
    EXPECT_FALSE(item->GetEnabled());
    EXPECT_TRUE(item->GetChecked());
    EXPECT_EQ(item->GetImageIndex(), 3);
    EXPECT_FALSE(item->GetVisible());
    EXPECT_EQ(item->HelpContext, 7);
    CloseMenus();

    // A link whose client is a plain item only sets its values.
    TMenuItem plain(nullptr);
    // A link on a plain TMenuItem only copies the action's values into the item.
    T_AM2000_MenuActionLink link(&plain);
    link.SetAction(action);
    action->SetCaption("Stop");
    action->SetChecked(false);
    EXPECT_EQ(plain.Caption, "Stop");
    EXPECT_FALSE(plain.Checked);

    // Update reaches the visible children; a copy keeps the action; a freed action unlinks.
    auto* hidden = NewComponent<TBasicAction>(&form);
    int updates = 0, hiddenUpdates = 0;
    action->OnUpdate = [&](TObject*) { ++updates; };
    hidden->OnUpdate = [&](TObject*) { ++hiddenUpdates; };
    action->SetVisible(true);
    menu->Items()->AddNew("Hidden")->SetAction(hidden);
    hidden->SetVisible(false);
    // InitiateAction runs OnUpdate for the actions of visible items, so the hidden item's action
    // gets no update.
    menu->Items()->InitiateAction();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(hiddenUpdates, 0);
    auto* copy = NewComponent<TMenuItem2000>(&form);
    copy->Assign(*item);
    EXPECT_EQ(copy->Action(), action);
    // Freeing the action unlinks every item that used it. The caption it last gave, Stop, stays.
    delete action;
    EXPECT_EQ(item->Action(), nullptr);
    EXPECT_EQ(copy->Action(), nullptr);
    EXPECT_EQ(item->GetCaption(), "Stop");
    ran.clear();
    // The action left the item disabled, so it must be enabled again. Click then runs the item's
    // own handler.
    item->SetEnabled(true);
    item->Click();
    EXPECT_EQ(ran, std::vector<std::string>{"click"});
    delete copy;
}

TEST_F(MenusWin, TypedControlAccessFollowsTheKindAndCopiesTakeTheControl)
{
    TComponent form;
    auto* item = NewComponent<TMenuItem2000>(&form);
    item->Name = "Find";
    // Runs one typed access and returns the EMenuError text, or "no error" when nothing was
    // thrown.
    const auto message = [&](auto access) {
        try {
            access();
        } catch (const EMenuError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    item->SetControl(ctlEditbox);
    item->AsEditbox().Buffer.Text = "needle";
    // The message joins the item's Name with the control kind that was asked for.
    EXPECT_EQ(message([&] { item->AsButton(); }), "Find: This is not a Button control");
    EXPECT_EQ(message([&] { item->AsButtonArray(); }), "Find: This is not a Button Array control");

    auto* copy = NewComponent<TMenuItem2000>(&form);
    // The copy takes the control kind together with the editbox's buffer text.
    copy->Assign(*item);
    EXPECT_EQ(copy->Control(), ctlEditbox);
    EXPECT_EQ(copy->AsEditbox().Buffer.Text, "needle");

    item->SetControl(ctlButton);
    item->AsButton().SetDown(true);
    EXPECT_TRUE(item->AsButton().Down());
    // With ctlNone every typed access fails.
    item->SetControl(ctlNone);
    EXPECT_EQ(message([&] { item->AsButton(); }), "Find: This is not a Button control");
    EXPECT_EQ(message([&] { item->AsEditbox(); }), "Find: This is not an Editbox control");
    item->SetControl(ctlButtonArray);
    EXPECT_NO_THROW(item->AsButtonArray());
}

TEST(MenusWinGlyphs, GlowBlursTheShapeOnTheBackgroundOrOnWhatTheCanvasShows)
{
    const HBITMAP glyph = PixelRow({RGB(255, 0, 255), RGB(0, 0, 0)});
    TCanvasDC plain(8, 6);
    // Flag 0x40 draws a red glow around the shape before the glyph.
    DrawGlyph(plain.Dc, 2, 2, 0x40, RGB(255, 0, 0), 0x1FFFFFFF, glyph, 1, 0);
    EXPECT_EQ(plain.At(3, 2), RGB(0, 0, 0));          // the glyph over its glow
    // 255 times 8/10 is 204, and 255 times 12/14 is about 218.6, which rounds to 219.
    EXPECT_EQ(plain.At(4, 2), RGB(255, 204, 204));    // 8 of 10 weights white
    EXPECT_EQ(plain.At(2, 2), RGB(255, 219, 219));    // 12 of 14
    EXPECT_EQ(plain.At(5, 2), RGB(255, 255, 255));    // outside the glow

    // The origin's colour differs from its neighbour's: the glow blurs a copy of the canvas.
    TCanvasDC busy(8, 6);
    // The glow blends a copy of what the canvas shows, so pixels drawn beforehand change the
    // results near them.
    SetPixel(busy.Dc, 3, 2, RGB(0, 0, 255));
    SetPixel(busy.Dc, 1, 3, RGB(0, 255, 0));
    DrawGlyph(busy.Dc, 2, 2, 0x40, RGB(255, 0, 0), 0x1FFFFFFF, glyph, 1, 0);
    EXPECT_EQ(busy.At(1, 3), RGB(182, 255, 182));
    EXPECT_EQ(busy.At(4, 2), RGB(255, 204, 204));
    DeleteObject(glyph);
}

TEST(MenusWinGlyphs, ImageListGlyphsPlainLightenedShadowedAndDisabled)
{
    // A 2 by 1 list with a mask. Magenta is masked out, so only the second pixel, navy, belongs to
    // the image.
    const HIMAGELIST list = ImageList_Create(2, 1, ILC_COLOR24 | ILC_MASK, 1, 1);
    const HBITMAP strip = PixelRow({RGB(255, 0, 255), RGB(0, 0, 128)});
    ASSERT_EQ(ImageList_AddMasked(list, strip, RGB(255, 0, 255)), 0);
    DeleteObject(strip);
    const COLORREF white = RGB(255, 255, 255), red = RGB(255, 0, 0);
    const struct {
        unsigned Flags;
        int X, Y;
        COLORREF Expected;
    } cases[] = {
        {0, 3, 2, RGB(0, 0, 128)},
        {0, 2, 2, white},
        {8, 3, 2, 0x903030},             // lightened; the list's background stays out
        {8, 2, 2, white},
        {2, 2, 1, RGB(0, 0, 128)},       // the image one up and left
        {2, 5, 4, red},                  // its shape two right and down
        {2, 4, 3, white},
    };
    for (const auto& c : cases) {
        TCanvasDC canvas(8, 6);
        // Draws image 0 at (2,2), with red as the shape colour the flags may use.
        DrawImageListGlyph(canvas.Dc, 2, 2, c.Flags, red, 2, 1, 0, list);
        EXPECT_EQ(canvas.At(c.X, c.Y), c.Expected) << c.Flags << " at " << c.X << "," << c.Y;
    }
    TCanvasDC disabled(8, 6);
    // The second colour falls on the image's pixels and the first one right and down; the masked
    // pixel stays white.
    DrawImageListShape(disabled.Dc, 2, 2, RGB(0, 255, 0), RGB(0, 0, 255), 2, 1, 0, list);
    EXPECT_EQ(disabled.At(3, 2), RGB(0, 0, 255));
    EXPECT_EQ(disabled.At(4, 3), RGB(0, 255, 0));
    EXPECT_EQ(disabled.At(2, 2), white);
    ImageList_Destroy(list);
}

TEST(MenusWinGlyphs, FormIconFallsBackToTheProgramsOrTheSystemsIcon)
{
    TCanvasDC canvas(24, 24);
    // With no form, an icon 16 pixels square is drawn with its corner at x 2, y 4.
    DrawFormIcon(canvas.Dc, nullptr, 16, 4, 2);
    int drawn = 0, outside = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (canvas.At(x, y) != RGB(255, 255, 255))
                ++(x >= 2 && x < 18 && y >= 4 && y < 20 ? drawn : outside);
    EXPECT_GT(drawn, 20);
    EXPECT_EQ(outside, 0);
}

TEST_F(MenusWin, ItemTestsReadSkinnedItemsAttachedMenusAndNativeMenus)
{
    TComponent form;
    auto* plain = NewComponent<TMenuItem>(&form);
    // A caption of "=== " counts as a separator.
    plain->Caption = "=== ";
    plain->Enabled = false;
    plain->AddNew("child");
    auto* skinned = NewComponent<TMenuItem2000>(&form);
    skinned->SetCaption("&Open");
    skinned->SetVisible(false);
    auto* attached = NewComponent<TMenuItem2000>(&form);
    auto* menu = NewComponent<TPopupMenu2000>(&form);
    attached->SetAttachMenu(menu);
    auto* native = NewComponent<TMenuItem2000>(&form);
    const HMENU entries = CreatePopupMenu();
    AppendMenuA(entries, MF_STRING, 1, "One");
    AppendMenuA(entries, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "Two");
    // A native menu with two entries, the second of which opens a submenu.
    native->NativeHandle = entries;
    // A plain item whose native menu its owner filled as it opened.
    auto* filled = NewComponent<TMenuItem>(&form);
    // Entries appended straight to a plain item's Handle count only in the native count.
    AppendMenuA(filled->Handle(), MF_STRING, 1, "Added");

    const struct {
        const TMenuItem* Item;
        std::string Caption;
        bool Separator, Enabled, Visible;
        int Count, WithNative;
        bool SubItems;
    } cases[] = {
        {nullptr, "", false, false, false, 0, 0, false},
        {plain, "=== ", true, false, true, 1, 1, true},
        {skinned, "&Open", false, true, false, 0, 0, false},
        {attached, "", false, true, true, 0, 0, true},  // an empty attached menu still opens
        {native, "", false, true, true, 0, 2, true},
        {filled, "", false, true, true, 0, 1, true},
    };
    for (const auto& c : cases) {
        const std::string name = c.Item ? c.Item->Caption : "none";
        EXPECT_EQ(ItemCaption(c.Item), c.Caption) << name;
        EXPECT_EQ(IsSeparatorItem(c.Item), c.Separator) << name;
        EXPECT_EQ(ItemEnabled(c.Item), c.Enabled) << name;
        EXPECT_EQ(ItemVisible(c.Item), c.Visible) << name;
        EXPECT_EQ(ItemCount(c.Item), c.Count) << name;
        EXPECT_EQ(ItemCountWithNative(c.Item), c.WithNative) << name;
        EXPECT_EQ(HasSubItems(c.Item), c.SubItems) << name;
    }
    menu->Items()->AddNew("a");
    menu->Items()->AddNew("b");
    // The attached item's count is the count of its attached menu's items.
    EXPECT_EQ(ItemCount(attached), 2);  // the attached menu's items

    EXPECT_FALSE(NativeItemHasSubmenu(entries, 0));
    EXPECT_TRUE(NativeItemHasSubmenu(entries, 1));
    // Indices outside the menu report no submenu.
    EXPECT_FALSE(NativeItemHasSubmenu(entries, -1));
    EXPECT_FALSE(NativeItemHasSubmenu(entries, 2));
    // The handle is cleared first, so the item no longer refers to the menu destroyed next.
    native->NativeHandle = nullptr;
    DestroyMenu(entries);
}

TEST(MenusWinUtilities, TextWidthLeavesOutAcceleratorMarks)
{
    TCanvasDC dc(4, 4);
    TCanvas canvas(dc.Dc);
    const struct {
        const char* Caption;
        const char* Shown;
    } cases[] = {{"&Open", "Open"}, {"Save && Quit", "Save & Quit"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(TextWidthNoAccel(canvas, c.Caption), canvas.TextWidth(c.Shown)) << c.Caption;
    EXPECT_GT(canvas.TextWidth("Open"), 0);
}

TEST(MenusWinUtilities, TimerAnswersForItsOwnerAndCode)
{
    int owner = 0, other = 0;
    // There is one menu timer, and it answers only for its owner and code together.
    StartMenuTimer(10000, [] {}, &owner, 1);
    EXPECT_TRUE(IsMenuTimerFor(&owner, 1));
    EXPECT_FALSE(IsMenuTimerFor(&owner, 2));
    EXPECT_FALSE(IsMenuTimerFor(&other, 1));
    // A new start takes the timer over from the previous owner.
    StartMenuTimer(10000, [] {}, &other, 1);  // a new start takes the timer over
    EXPECT_FALSE(IsMenuTimerFor(&owner, 1));
    EXPECT_TRUE(IsMenuTimerFor(&other, 1));
    StopMenuTimer();
    EXPECT_FALSE(IsMenuTimerFor(&other, 1));
}

TEST(MenusWinUtilities, CaretCountAndTemporaryCursor)
{
    HideMenuCaret();
    HideMenuCaret();
    // Each hide raises the count by one, and RestoreCaret brings it back to zero.
    EXPECT_EQ(HiddenCaretCount(), 2);
    RestoreCaret();
    EXPECT_EQ(HiddenCaretCount(), 0);

    Screen->SetCursor(crDefault);
    // SetTempCursor remembers crDefault, the shape shown before it.
    SetTempCursor(crIBeam);
    EXPECT_EQ(Screen->Cursor(), crIBeam);
    // A restore acts only when the screen shows the cursor named.
    RestoreTempCursor(crArrow);  // the screen shows another shape: kept
    EXPECT_EQ(Screen->Cursor(), crIBeam);
    RestoreTempCursor(crIBeam);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    // The screen is changed to crSizeAll behind SetTempCursor's back, yet -1 still brings back the
    // remembered crDefault.
    SetTempCursor(crNo);
    Screen->SetCursor(crSizeAll);
    RestoreTempCursor(-1);  // always
    EXPECT_EQ(Screen->Cursor(), crDefault);
}
