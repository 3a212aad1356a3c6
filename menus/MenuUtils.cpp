/*
 * Win32 implementations of the menu family's shared routines: a one-time unit start that binds
 * optional entry points, installs colour and resource hooks and loads the check and radio marks;
 * glyph painting that reads each bitmap as 24-bit rows and sets pixels one by one; clipboard text;
 * item tests that prefer TMenuItem2000 accessors over the base fields; and caret and cursor
 * bookkeeping. State shared across calls sits in file-level variables: the two marks, the DIB
 * refusal hook, the hidden-caret count, the saved cursor and the last-hit item. SystemCheckMark
 * and SystemRadioItem return null until MenuUnitStart has run.
 */
#include "MenuUtils.h"

#include "AnimatedSkinCore.h"
#include "MainMenu2000.h"
#include "MenuItem2000.h"
#include "MenuUtilsCore.h"
#include "PopupMenu2000.h"
#include "PopupMenu2000Form.h"
#include "framework/Forms.h"
#include "framework/Graphics.h"
#include "framework/SysUtils.h"
#include "framework/WinHandles.h"

#include <mmsystem.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Loaded by MenuUnitStart and deleted, then nulled, at program exit by its TMarksGo; null before
// that or when the resource is missing.
HBITMAP CheckMark = nullptr;
HBITMAP RadioItem = nullptr;

uint32_t SystemColor(int index) { return GetSysColor(index); }

// Finds a resource of type 10 by upper-cased name in the program's own module and copies its bytes
// out, so the caller keeps them after the resource goes; false, with bytes untouched, when it is
// missing or cannot be locked.
bool ModuleResource(const std::string& name, std::vector<uint8_t>& bytes)
{
    const HMODULE module = GetModuleHandleA(nullptr);
    const HRSRC found = FindResourceA(module, UpperCase(name).c_str(), MAKEINTRESOURCEA(10));
    if (!found)
        return false;
    const HGLOBAL loaded = LoadResource(module, found);
    const DWORD size = SizeofResource(module, found);
    const auto* data = static_cast<const uint8_t*>(LockResource(loaded));
    if (!data)
        return false;
    bytes.assign(data, data + size);
    return true;
}

// Gets the screen DC on construction and releases it at scope end, so the throws in
// GetBitmapBits24 still release it.
struct TScreenDC {
    HDC Handle = GetDC(nullptr);
    ~TScreenDC() { ReleaseDC(nullptr, Handle); }
};

}  // namespace

// A function-local static, so the libraries load and the names bind on the first call only; the
// destructor frees the libraries at static destruction.
const TMenuEntryPoints& MenuEntryPoints()
{
    static const struct TBound {
        HMODULE User = LoadLibraryA("user32.dll"), Oleacc = LoadLibraryA("oleacc.dll");
        TMenuEntryPoints Points;
        TBound()
        {
            BindEntryPoint(Points.SetLayeredWindowAttributes, User, "SetLayeredWindowAttributes");
            BindEntryPoint(Points.UpdateLayeredWindow, User, "UpdateLayeredWindow");
            BindEntryPoint(Points.NotifyWinEvent, User, "NotifyWinEvent");
            BindEntryPoint(Points.LresultFromObject, Oleacc, "LresultFromObject");
            BindEntryPoint(Points.ObjectFromLresult, Oleacc, "ObjectFromLresult");
            BindEntryPoint(Points.CreateStdAccessibleObject, Oleacc, "CreateStdAccessibleObject");
        }
        ~TBound()
        {
            for (HMODULE library : {User, Oleacc})
                if (library)
                    FreeLibrary(library);
        }
    } bound;
    return bound.Points;
}

void MenuUnitStart()
{
    // The lambda initialises a static, so its body runs on the first call only and later calls
    // return at once.
    static const bool started = [] {
        MenuEntryPoints();
        SetSysColorResolver(SystemColor);
        SetSkinResourceLoader(ModuleResource);
        const HINSTANCE module = GetModuleHandleA(nullptr);
        // A missing bitmap resource leaves the handle null, which SystemRadioItem and
        // SystemCheckMark then return.
        RadioItem = static_cast<HBITMAP>(LoadImageA(module, "AM2000_SYSTEMRADIOITEM", IMAGE_BITMAP, 0, 0, 0));
        CheckMark = static_cast<HBITMAP>(LoadImageA(module, "AM2000_SYSTEMCHECKMARK", IMAGE_BITMAP, 0, 0, 0));
        RegisterFamilyRefresh();  // before any registered window: the open menus and bars refresh first
        // The sound system loads now rather than at the first menu sound.
        if (MenuSoundSwitch)
            PlaySoundA(nullptr, GetModuleHandleA(nullptr), 0x40016);
        else
            sndPlaySoundA(nullptr, 0x12);
        // A static whose only work is its destructor at program exit, so the marks live as long as
        // the program.
        static const struct TMarksGo {
            ~TMarksGo()
            {
                for (HBITMAP* mark : {&RadioItem, &CheckMark})
                    if (*mark) {
                        DeleteObject(*mark);
                        *mark = nullptr;
                    }
            }
        } marksGo;
        (void)marksGo;
        return true;
    }();
    (void)started;
}

void ClearBitmapHandle(TBitmap& bitmap) { bitmap.SetPixels(0, 0, nullptr); }

// Only these seven properties pass; neither menu's item tree is touched.
void CopyMenuProperties(const TMenu& source, TMenu& dest)
{
    dest.AutoHotkeys = source.AutoHotkeys;
    dest.AutoLineReduction = source.AutoLineReduction;
    dest.Images = source.Images;
    dest.BiDiMode = source.BiDiMode;
    dest.OwnerDraw = source.OwnerDraw;
    dest.ParentBiDiMode = source.ParentBiDiMode;
    dest.Window = source.Window;
}

HFONT MenuFontFrom(const LOGFONTA& menuFont)
{
    // A height of 0 stands for "no font given", which MenuFont produces on failure; otherwise each
    // call creates a new font for the caller to delete.
    if (menuFont.lfHeight == 0)
        return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    return CreateFontIndirectA(&menuFont);
}

HFONT MenuFont()
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        metrics.lfMenuFont.lfHeight = 0;
    return MenuFontFrom(metrics.lfMenuFont);
}

HBITMAP SystemCheckMark() { return CheckMark; }
HBITMAP SystemRadioItem() { return RadioItem; }

HBRUSH SunkenPatternBrush()
{
    // Made on the first call only, so the colours and depth are those in force then.
    static const HBRUSH brush = [] {
        const TScreenDC screen;
        const TSunkenPattern pattern = SunkenPattern(static_cast<TColor>(GetSysColor(COLOR_BTNHIGHLIGHT)),
                                                     static_cast<TColor>(GetSysColor(COLOR_BTNFACE)),
                                                     GetDeviceCaps(screen.Handle, BITSPIXEL));
        // A packed DIB, header then bottom-up rows of 24 bytes; the brush takes a copy.
        std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + 8 * 24);
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = header.biHeight = 8;
        header.biPlanes = 1;
        header.biBitCount = 24;
        memcpy(dib.data(), &header, sizeof header);
        uint8_t* rows = dib.data() + sizeof header;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // The pattern is read row by row from the top: y 0, x 2 is entry 2, written into
                // the last DIB row at byte 7 * 24 + 6 = 174, because DIB rows run bottom-up.
                const auto c = static_cast<COLORREF>(pattern[static_cast<size_t>(y * 8 + x)]);
                // Eight pixels of three bytes make 24, already a multiple of 4, so the rows need
                // no padding.
                uint8_t* p = rows + (7 - y) * 24 + x * 3;
                p[0] = GetBValue(c);
                p[1] = GetGValue(c);
                p[2] = GetRValue(c);
            }
        return CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
    }();
    return brush;
}

void CopyTextToClipboard(const std::string& text)
{
    if (!OpenClipboard(nullptr))
        return;
    // The clipboard is emptied before the allocation, so a failed allocation still leaves it
    // empty.
    EmptyClipboard();
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
        if (void* p = GlobalLock(block)) {
            memcpy(p, text.c_str(), text.size() + 1);
            GlobalUnlock(block);
            // Once SetClipboardData succeeds the system owns the block; only on failure is it
            // freed here.
            if (!SetClipboardData(CF_TEXT, block))
                GlobalFree(block);
        } else {
            GlobalFree(block);
        }
    }
    CloseClipboard();
}

// Empty when the clipboard cannot be opened or holds no CF_TEXT; the text is copied up to its
// first null.
std::string PasteTextFromClipboard()
{
    std::string text;
    if (!OpenClipboard(nullptr))
        return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(data))) {
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

namespace {
// Empty by default, so CreateDIB24 asks for every section.
std::function<bool(int, int)> DibRefusal;
}

void SetMenuDibRefusal(std::function<bool(int width, int height)> refuse) { DibRefusal = std::move(refuse); }

HBITMAP CreateDIB24(HDC, int width, int height, void*& bits)
{
    // Cleared first so bits is null whenever no bitmap is returned.
    bits = nullptr;
    if (DibRefusal && DibRefusal(width, height))
        return nullptr;
    TDIBSection section(width, height, 24, false);
    bits = section.Bits();
    return section.Release();
}

COLORREF TBitmapBits24::Pixel(int x, int y) const
{
    // y counts from the top but rows are stored bottom-up: with Height 16 and Stride 48, pixel (2,
    // 0) starts at 15 * 48 + 6 = 726, its bytes in B, G, R order.
    const size_t at = static_cast<size_t>(Height - 1 - y) * static_cast<size_t>(Stride) + static_cast<size_t>(x) * 3;
    const auto* p = reinterpret_cast<const uint8_t*>(Bits.data()) + at;
    return RGB(p[2], p[1], p[0]);
}

TBitmapBits24 GetBitmapBits24(HBITMAP bitmap, COLORREF transparent)
{
    BITMAP desc{};
    // A null, unreadable or empty bitmap raises the same error as a failed conversion.
    if (!bitmap || !GetObjectA(bitmap, sizeof desc, &desc) || desc.bmWidth <= 0 || desc.bmHeight <= 0)
        throw Exception("Insufficient bit count in the bitmap!");
    TScreenDC screen;
    TBitmapBits24 out;
    out.Width = desc.bmWidth;
    out.Height = desc.bmHeight;
    // Rounds each row up to a multiple of 4 bytes: width 5 gives 15 bytes, (15 + 3) & ~3 = 16.
    out.Stride = (out.Width * 3 + 3) & ~3;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = out.Width;
    info.bmiHeader.biHeight = out.Height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    out.Bits.resize(static_cast<size_t>(out.Stride) * static_cast<size_t>(out.Height));
    // GetDIBits converts sources of fewer bits (palettes of 4 and 8 bits) into the 24-bit rows.
    const int rows = GetDIBits(screen.Handle, bitmap, 0, static_cast<UINT>(out.Height), out.Bits.data(), &info,
                               DIB_RGB_COLORS);
    // Fewer rows copied than asked for counts as failure too.
    if (rows != out.Height || info.bmiHeader.biBitCount < 24)
        throw Exception("Insufficient bit count in the bitmap!");
    // Pixel(0, Height - 1) is the bottom-left pixel, since Pixel counts y from the top.
    out.Transparent = transparent == 0x1FFFFFFF ? out.Pixel(0, out.Height - 1) : transparent;
    return out;
}

namespace {

constexpr COLORREF NoColour = 0x1FFFFFFF;

// The cell of a strip to draw: the whole bitmap when there are fewer than two cells.
void GlyphCell(const TBitmapBits24& bits, int numGlyphs, int index, int& left, int& width)
{
    // Example: a strip 48 wide with 3 glyphs and index 2 gives width 16, left 32; columns past
    // numGlyphs * width are never drawn.
    width = numGlyphs < 2 ? bits.Width : bits.Width / numGlyphs;
    left = numGlyphs < 2 ? 0 : width * index;
}

}  // namespace

void DrawGlyphShape(HDC dc, int x, int y, COLORREF transparent, COLORREF highlight, COLORREF shadow,
                    HBITMAP bitmap, int numGlyphs, int index)
{
    const TBitmapBits24 bits = GetBitmapBits24(bitmap, transparent);
    int left = 0, width = 0;
    GlyphCell(bits, numGlyphs, index, left, width);
    // Highlight goes first at offset 1, then shadow at offset 0, so the shadow covers the
    // highlight where they overlap.
    for (const auto& [color, offset] : {std::pair{highlight, 1}, std::pair{shadow, 0}}) {
        if (color == 0x1FFFFFFF)
            continue;
        for (int row = 0; row < bits.Height; ++row)
            for (int col = 0; col < width; ++col) {
                const COLORREF p = bits.Pixel(left + col, row);
                // Only darker pixels count: 0xC0C0C0 sums to 576 and is drawn, 0xF0F0F0 sums to
                // 720 and white to 765, and both are skipped.
                if (p != bits.Transparent && GetRValue(p) + GetGValue(p) + GetBValue(p) < 701)
                    SetPixel(dc, x + offset + col, y + offset + row, color);
            }
    }
}

COLORREF LightenedColor(COLORREF color)
{
    static const std::pair<COLORREF, COLORREF> Basic[] = {
        {0x000000, 0x303030}, {0x000080, 0x303090}, {0x008000, 0x309030}, {0x008080, 0x309090},
        {0x800000, 0x903030}, {0x800080, 0x903090}, {0x808000, 0x909030}, {0x808080, 0x909090},
        {0xC0C0C0, 0xD0D0D0}, {0x0000FF, 0x3030FF}, {0x00FF00, 0x30FF30}, {0x00FFFF, 0x30FFFF},
        {0xFF0000, 0xFF3030}, {0xFF00FF, 0xFF30FF}, {0xFFFF00, 0xFFFF30}, {0xFFFFFF, 0xFFFFFF},
    };
    // An exact match with the table wins; any other colour goes through GradientStep toward white.
    for (const auto& [from, to] : Basic)
        if (color == from)
            return to;
    return static_cast<COLORREF>(GradientStep(static_cast<TColor>(color), clWhite, 4.0));
}

void DrawGlyph(HDC dc, int x, int y, unsigned flags, COLORREF shadowColor, COLORREF transparent, HBITMAP bitmap,
               int numGlyphs, int index)
{
    // The glow is drawn first so the glyph lands on top; when the origin pixel differs from its
    // right neighbour NoColour is passed and DrawGlyphGlow reads every background pixel from the
    // dc.
    if (flags & 0x40) {
        const COLORREF under = GetPixel(dc, x, y);
        DrawGlyphGlow(dc, x, y, under == GetPixel(dc, x + 1, y) ? under : NoColour, shadowColor, transparent, bitmap,
                      numGlyphs, index);
    }
    // The shadow sits at (x + 1, y + 1) and the glyph moves to (x - 1, y - 1), two pixels apart on
    // each axis.
    if (flags & 2) {
        DrawGlyphShape(dc, x + 1, y + 1, transparent, 0x1FFFFFFF, shadowColor, bitmap, numGlyphs, index);
        --x;
        --y;
    }
    // Each routine reads the bitmap itself, so flags 0x40 and 2 together read it three times.
    const TBitmapBits24 bits = GetBitmapBits24(bitmap, transparent);
    int left = 0, width = 0;
    GlyphCell(bits, numGlyphs, index, left, width);
    for (int row = 0; row < bits.Height; ++row)
        for (int col = 0; col < width; ++col) {
            const COLORREF p = bits.Pixel(left + col, row);
            if (p != bits.Transparent)
                SetPixel(dc, x + col, y + row, (flags & 8) ? LightenedColor(p) : p);
        }
}

LOGFONTA MenuLogFont(const T_AM2000_Font& f, int escapement)
{
    LOGFONTA lf{};
    lf.lfHeight = f.Height;
    // Style bits combine: Style 5 gives a bold, underlined font.
    lf.lfWeight = (f.Style & 1) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (f.Style & 2) ? 1 : 0;
    lf.lfUnderline = (f.Style & 4) ? 1 : 0;
    lf.lfStrikeOut = (f.Style & 8) ? 1 : 0;
    lf.lfCharSet = f.Charset;
    // Escapement and orientation are equal, so the characters turn with the line of text.
    lf.lfEscapement = lf.lfOrientation = escapement;
    // Copies at most LF_FACESIZE - 1 characters and always ends the name with a null.
    lstrcpynA(lf.lfFaceName, f.Name.c_str(), LF_FACESIZE);
    return lf;
}

void DrawGlyphGlow(HDC dc, int x, int y, COLORREF background, COLORREF glowColor, COLORREF transparent,
                   HBITMAP bitmap, int numGlyphs, int index)
{
    const TBitmapBits24 bits = GetBitmapBits24(bitmap, transparent);
    int left = 0, width = 0;
    GlyphCell(bits, numGlyphs, index, left, width);
    // One pixel of margin on each side lets the blur spread past the glyph; glyph pixel (col, row)
    // lands at (col + 1, row + 1).
    const int w = width + 2, h = bits.Height + 2;
    std::vector<uint32_t> under(static_cast<size_t>(w) * static_cast<size_t>(h), background);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w && background == NoColour; ++col)
            under[static_cast<size_t>(row * w + col)] = GetPixel(dc, x - 1 + col, y - 1 + row);
    std::vector<uint32_t> picture = under;
    for (int row = 0; row < bits.Height; ++row)
        for (int col = 0; col < width; ++col)
            if (bits.Pixel(left + col, row) != bits.Transparent)
                picture[static_cast<size_t>((row + 1) * w + col + 1)] = glowColor;
    picture = GlowBlur(picture, w, h);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const size_t at = static_cast<size_t>(row * w + col);
            // Only pixels the glyph or the blur changed are painted, so untouched background is
            // not drawn again.
            if (picture[at] != under[at])
                SetPixel(dc, x - 1 + col, y - 1 + row, picture[at]);
        }
}

namespace {

// An image of the list on the list's background (0xFF00FF when it has none), as a bottom-up
// 24-bit bitmap the glyph routines read; `background` gets the colour.
TBitmapHandle ImageListBitmap(HIMAGELIST list, int width, int height, int index, COLORREF& background)
{
    const COLORREF listBack = ImageList_GetBkColor(list);
    // Drawing transparently onto this fill leaves the fill colour wherever the image is
    // transparent, and that colour is handed back as the glyph routines' transparent colour.
    background = listBack == CLR_NONE ? RGB(255, 0, 255) : listBack;
    void* bits = nullptr;
    // The locals are destroyed in reverse order: the brush, then the selection is undone, then the
    // memory DC, so the bitmap is no longer selected when it is returned.
    TBitmapHandle bitmap(CreateDIB24(nullptr, width, height, bits));
    const TMemoryDC dc(CreateCompatibleDC(nullptr));
    const TSelectObject select(dc.Get(), bitmap.Get());
    const TBrushHandle brush(CreateSolidBrush(background));
    const RECT all{0, 0, width, height};
    FillRect(dc.Get(), &all, brush.Get());
    ImageList_Draw(list, index, dc.Get(), 0, 0, ILD_TRANSPARENT);
    return bitmap;
}

}  // namespace

void DrawImageListGlyph(HDC dc, int x, int y, unsigned flags, COLORREF color, int width, int height, int index,
                        HIMAGELIST list)
{
    if (!(flags & (2 | 8 | 0x40))) {
        // With no effect flag the image list draws directly and no copy is made.
        ImageList_Draw(list, index, dc, x, y, ILD_TRANSPARENT);
        return;
    }
    COLORREF background = 0;
    const TBitmapHandle bitmap = ImageListBitmap(list, width, height, index, background);
    if (flags & 2) {
        // The copy holds one image, hence one glyph at index 0; the shape lands three pixels right
        // and down of the image at (x - 1, y - 1).
        DrawGlyphShape(dc, x + 2, y + 2, background, NoColour, color, bitmap.Get(), 1, 0);
        ImageList_Draw(list, index, dc, x - 1, y - 1, ILD_TRANSPARENT);
    } else {
        DrawGlyph(dc, x, y, flags, color, background, bitmap.Get(), 1, 0);
    }
}

void DrawImageListShape(HDC dc, int x, int y, COLORREF highlight, COLORREF shadow, int width, int height, int index,
                        HIMAGELIST list)
{
    COLORREF background = 0;
    const TBitmapHandle bitmap = ImageListBitmap(list, width, height, index, background);
    DrawGlyphShape(dc, x, y, background, highlight, shadow, bitmap.Get(), 1, 0);
}

HICON FormIcon(HWND wnd)
{
    // Tries the window's small icon first, then the class's small icon, then the class's large
    // one.
    auto icon = reinterpret_cast<HICON>(SendMessageA(wnd, WM_GETICON, ICON_SMALL, 0));
    if (!icon)
        icon = reinterpret_cast<HICON>(GetClassLongPtrA(wnd, GCLP_HICONSM));
    if (!icon)
        icon = reinterpret_cast<HICON>(GetClassLongPtrA(wnd, GCLP_HICON));
    return icon;
}

void DrawFormIcon(HDC dc, const TCustomForm* form, int size, int y, int x)
{
    // A form without a handle is skipped rather than given one.
    const auto iconOf = [](const TCustomForm* f) { return f && f->HandleAllocated() ? FormIcon(f->HandleOrNull()) : nullptr; };
    HICON icon = iconOf(form);
    if (!icon && Application)
        icon = iconOf(Application->MainForm());
    if (!icon)
        icon = LoadIconA(GetModuleHandleA(nullptr), "MAINICON");
    if (!icon)
        icon = LoadIconA(nullptr, IDI_APPLICATION);
    // The sized copy is destroyed after drawing; when copying fails the original is drawn and
    // DrawIconEx scales it, and the original is never destroyed here.
    const auto sized = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, size, size, LR_COPYFROMRESOURCE));
    DrawIconEx(dc, x, y, sized ? sized : icon, size, size, 0, nullptr, DI_NORMAL);
    if (sized)
        DestroyIcon(sized);
}

// ---- Item tests ----

std::string ItemCaption(const TMenuItem* item)
{
    if (!item)
        return {};
    auto* skinned = dynamic_cast<const TMenuItem2000*>(item);
    return skinned ? skinned->GetCaption() : item->Caption;
}

bool IsSeparatorItem(const TMenuItem* item) { return IsSeparatorCaption(ItemCaption(item)); }

bool ItemEnabled(const TMenuItem* item)
{
    auto* skinned = dynamic_cast<const TMenuItem2000*>(item);
    // For a null item the cast yields null and the item test gives false.
    return skinned ? skinned->GetEnabled() : item && item->Enabled;
}

bool ItemVisible(const TMenuItem* item)
{
    auto* skinned = dynamic_cast<const TMenuItem2000*>(item);
    return skinned ? skinned->GetVisible() : item && item->Visible;
}

int ItemCount(const TMenuItem* item)
{
    // An item being destroyed answers 0 whatever its children.
    if (!item || item->InState(TComponent::csDestroying))
        return 0;
    auto* skinned = dynamic_cast<const TMenuItem2000*>(item);
    if (!skinned)
        return item->Count();
    // An attached menu replaces the item's own children: two own children and an attached root
    // with five give 5.
    if (skinned->AttachMenu())
        return ItemCount(skinned->AttachMenu()->Items());
    return skinned->GetCount();
}

namespace {

// Entries of a skinned item's NativeHandle; the class library's handle only mirrors the children.
// The entries of the item's native menu: a skinned item's NativeHandle, else the class library's
// menu as it stands (an owner may have filled it), never made or refreshed here.
int NativeEntries(const TMenuItem* item)
{
    if (!item)
        return 0;
    auto* skinned = dynamic_cast<const TMenuItem2000*>(item);
    const HMENU handle = skinned && skinned->NativeHandle ? skinned->NativeHandle : item->AllocatedHandle();
    // GetMenuItemCount returns -1 on failure, clamped here to 0.
    return handle ? std::max(GetMenuItemCount(handle), 0) : 0;
}

}  // namespace

int ItemCountWithNative(const TMenuItem* item)
{
    const int count = ItemCount(item);
    // The native menu is only asked when the item itself counts none.
    return count ? count : NativeEntries(item);
}

bool HasSubItems(const TMenuItem* item)
{
    if (!item)
        return false;
    auto* skinned = dynamic_cast<const TMenuItem2000*>(item);
    if (!skinned)
        return NativeEntries(item) > 0 || item->Count() > 0;
    // An attached menu counts as sub-items even when it is empty.
    return NativeEntries(item) > 0 || skinned->GetCount() > 0 || skinned->AttachMenu();
}

bool NativeItemHasSubmenu(HMENU menu, int position)
{
    // Negative positions answer false without asking the system; positive ones are looked up by
    // position.
    if (position < 0)
        return false;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_SUBMENU;
    return GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info) && info.hSubMenu;
}

int TextWidthNoAccel(TCanvas& canvas, const std::string& caption)
{
    return canvas.TextWidth(StripAccelerators(caption));
}

// ---- Settings, caret and cursor ----

bool GradientCaptionsOn()
{
    BOOL on = FALSE;
    // False as well when the system query fails.
    return SystemParametersInfoA(SPI_GETGRADIENTCAPTIONS, 0, &on, 0) && on;
}

namespace {
int HiddenCarets = 0;
int SavedCursor = crDefault;
}  // namespace

void HideMenuCaret()
{
    // Win32 hides are cumulative, so each one is counted and RestoreCaret shows the caret once per
    // count.
    HideCaret(nullptr);
    ++HiddenCarets;
}

void RestoreCaret()
{
    for (; HiddenCarets > 0; --HiddenCarets)
        ShowCaret(nullptr);
}

int HiddenCaretCount() { return HiddenCarets; }

namespace {
// Stored and compared only, never dereferenced.
const TObject* LastHit = nullptr;
}

const TObject* LastHitItem() { return LastHit; }
void SetLastHitItem(const TObject* item) { LastHit = item; }

void SetTempCursor(int cursor)
{
    // An unchanged cursor saves nothing; a second change overwrites the saved shape: default, then
    // hourglass, then drag leaves hourglass saved.
    if (!Screen || Screen->Cursor() == cursor)
        return;
    SavedCursor = Screen->Cursor();
    Screen->SetCursor(cursor);
}

void RestoreTempCursor(int cursor)
{
    // The saved shape stays, so a later restore puts the same shape back again.
    if (Screen && (cursor == -1 || Screen->Cursor() == cursor))
        Screen->SetCursor(SavedCursor);
}
