/*
 * Keeps the pixels in a top-down 32-bit DIB section that is selected into the bitmap's own memory
 * device context, so GDI text and drawing write into the same memory that Bits() exposes. The base
 * class's ChangeSize calls AllocatePixels and ReleasePixels to build and free the section and the
 * DC, then HandleChanged to point any canvas at the new DC. Text calls select the font lazily
 * through UpdateFont, and FontChanged takes it out again whenever the description changes. With no
 * DC, text is measured on one shared 8 x 8 bitmap under a mutex. Antialiased text is rendered into
 * a temporary mask bitmap and then blended onto this one.
 */
#include "graphics/Bitmap32.h"

#include "framework/Clipbrd.h"
#include "graphics/ThemeNexus.h"

#include <cstring>
#include <mutex>

namespace {

// The library's start-up: the theme follower first; the blend table and gamma table are
// chosen by their own units before any bitmap exists.
void GraphicsStartUp()
{
    // A function-local static is initialised once per process even when constructors run
    // concurrently, so ThemeNexus is called before the first bitmap only.
    static const bool started = [] {
        ThemeNexus();
        return true;
    }();
    (void)started;
}

// An 8 x 8 bitmap for measuring text when a bitmap has no device context, shared under a lock.
struct TMeasuringBitmap {
    std::mutex Lock;
    TMemoryDC DC;
    TBitmapHandle Bitmap;
    TMeasuringBitmap()
    {
        // The DC and bitmap are made compatible with the screen so the measured extents match
        // screen output; the bitmap stays selected for the process's life.
        const TWindowDC screen(nullptr);
        DC.Reset(CreateCompatibleDC(screen.Get()));
        Bitmap.Reset(CreateCompatibleBitmap(screen.Get(), 8, 8));
        SelectObject(DC.Get(), Bitmap.Get());
    }
};

TMeasuringBitmap& MeasuringBitmap()
{
    // Built on the first measurement rather than at load, and shared by every bitmap.
    static TMeasuringBitmap bitmap;
    return bitmap;
}

// The code-page and the wide calls under one name.
SIZE ExtentOf(HDC dc, const std::string& text)
{
    SIZE size{0, 0};
    // The length counts code units: bytes for std::string, UTF-16 units for std::wstring.
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

SIZE ExtentOf(HDC dc, const std::wstring& text)
{
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

void TextOutOf(HDC dc, int x, int y, const std::string& text)
{
    ExtTextOutA(dc, x, y, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

void TextOutOf(HDC dc, int x, int y, const std::wstring& text)
{
    ExtTextOutW(dc, x, y, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

template <class TText>
TSize MeasureText(HDC dc, HFONT font, const TText& text)
{
    const HGDIOBJ old = SelectObject(dc, font);
    const SIZE size = ExtentOf(dc, text);
    // Restores the previous font so the shared DC is not left holding the caller's font handle.
    SelectObject(dc, old);
    return TSize{size.cx, size.cy};
}

template <class TText>
TSize MeasureOnMeasuringBitmap(TFont& font, const TText& text)
{
    TMeasuringBitmap& measuring = MeasuringBitmap();
    // The lock covers select, measure and restore, because the DC's selected font is shared
    // between threads.
    std::lock_guard<std::mutex> guard(measuring.Lock);
    return MeasureText(measuring.DC.Get(), font.Handle(), text);
}

}  // namespace

TBitmap32::TBitmap32()
{
    GraphicsStartUp();
    BITMAPINFOHEADER& header = FInfo.bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    // A font change takes the current GDI font out of the DC, so the next text call selects the
    // new handle.
    FFont.OnChange = [this](TObject*) { FontChanged(); };
}

TBitmap32::~TBitmap32()
{
    // BeginUpdate makes the Changed inside SetSize skip OnChange during destruction.
    BeginUpdate();
    Lock();
    // The canvas goes before the DC it wraps is freed.
    FCanvas.reset();
    SetSize(0, 0);  // through this class's ReleasePixels while it still exists
    Unlock();
}

TColor32* TBitmap32::AllocatePixels(int width, int height)
{
    FInfo.bmiHeader.biWidth = width;
    // A negative height makes row 0 the first row in memory, matching ScanLine's indexing.
    FInfo.bmiHeader.biHeight = -height;  // top-down
    void* bits = nullptr;
    // The section and DC are held locally, so a throw at any step frees what was made; the members
    // are replaced only after every step succeeds.
    TBitmapHandle section(CreateDIBSection(nullptr, &FInfo, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!section || !bits)
        throw Exception("Can't allocate the DIB handle");
    TMemoryDC dc(CreateCompatibleDC(nullptr));
    if (!dc)
        throw Exception("Can't create compatible DC");
    if (!SelectObject(dc.Get(), section.Get()))
        throw Exception("Can't select an object into DC");
    FHandle = std::move(section);
    FDC = std::move(dc);
    return static_cast<TColor32*>(bits);
}

void TBitmap32::ReleasePixels()
{
    // Selects the stock font back in, so the bitmap's font is no longer selected when the DC is
    // freed.
    FontChanged();
    FDC.Reset();  // the section is selected into the DC: the DC goes first
    FHandle.Reset();
}

void TBitmap32::HandleChanged()
{
    // Runs after every resize, including to 0 x 0, when the DC is empty.
    if (FCanvas)
        FCanvas->SetHandle(FDC.Get());
    if (OnHandleChanged)
        OnHandleChanged(this);
}

void TBitmap32::SetFont(const TFont& value)
{
    FFont.Assign(value);
    // Releasing the selected font makes the next text call select the new handle.
    FontChanged();
}

void TBitmap32::UpdateFont()
{
    // An empty bitmap has no DC to select into.
    if (!FDC)
        return;
    // Recorded so FontChanged knows a font is selected; it is re-selected before every text call.
    FSelectedFont = FFont.Handle();
    SelectObject(FDC.Get(), FSelectedFont);
    SetTextColor(FDC.Get(), ColorToRGB(FFont.Color()));
    SetBkMode(FDC.Get(), TRANSPARENT);
}

void TBitmap32::FontChanged()
{
    // Only swaps when a font was selected and a DC exists.
    if (FSelectedFont && FDC)
        SelectObject(FDC.Get(), GetStockObject(SYSTEM_FONT));
    FSelectedFont = nullptr;
}

template <class TText>
void TBitmap32::TextOutText(int x, int y, const TText& text)
{
    // On an empty bitmap the text is dropped.
    if (!FDC)
        return;
    UpdateFont();
    TextOutOf(FDC.Get(), x, y, text);
    GdiFlush();  // the pixels are read directly next
    Changed();
}

template <class TText>
TSize TBitmap32::TextExtentOfText(const TText& text)
{
    // An empty bitmap still measures text on the shared measuring bitmap, so a 0 x 0 mask can be
    // sized from text.
    if (!FDC)
        return MeasureOnMeasuringBitmap(FFont, text);
    UpdateFont();
    const SIZE size = ExtentOf(FDC.Get(), text);
    return TSize{size.cx, size.cy};
}

template <class TText>
void TBitmap32::DrawAntialiasedTextOf(int x, int y, const TText& text, int aaLevel, TColor32 color)
{
    // The top byte becomes the master alpha, e.g. 0x80FF0000 gives alpha 0x80 over colour
    // 0xFF0000.
    const TColor32 alpha = color >> 24;
    color &= 0x00FFFFFF;
    aaLevel = ClampToRange(aaLevel, 0, 4);
    const TText space(1, ' ');
    TBitmap32 mask;
    if (aaLevel == 0) {
        // Measured with one space appended, so the mask is one space wider than the text.
        const TSize size = TextExtent(text + space);
        mask.SetSize(size.cx, size.cy);
        if (mask.Empty())
            return;
        // Pixels GDI leaves at 0 stay fully transparent.
        mask.Clear(0);
        mask.Font().Assign(FFont);
        // White text makes the low (blue) byte GDI's coverage of each pixel.
        mask.Font().SetColor(clWhite);
        mask.TextOut(0, 0, text);
        TColor32* p = mask.Bits();
        // Each touched pixel gets alpha equal to its low byte, over the RGB colour; for example
        // 0x00FFFFFF becomes 0xFF000000 | color.
        for (int i = 0, n = mask.Width() * mask.Height(); i < n; ++i)
            if (p[i] != 0)
                p[i] = (p[i] & 0xFF) << 24 | color;
    } else {
        TFont large;
        large.Assign(FFont);
        // The point size is scaled by 2^level, e.g. level 2 draws four times as large.
        large.SetSize(FFont.Size() << aaLevel);
        large.SetColor(clWhite);
        // Measured on the shared bitmap because big is still empty here.
        const TSize extent = MeasureOnMeasuringBitmap(large, text + space);
        // Rounds down to a multiple of 2^level, e.g. level 2 turns 103 into 100, so every mask
        // pixel covers a whole block.
        const int round = ~((1 << aaLevel) - 1);
        TBitmap32 big;
        big.SetSize(extent.cx & round, extent.cy & round);
        if (big.Empty())
            return;
        big.Clear(0);
        big.Font().Assign(large);
        big.TextOut(0, 0, text);
        // Exact division because of the rounding above.
        mask.SetSize(big.Width() >> aaLevel, big.Height() >> aaLevel);
        DownsampleTextMask(mask, big, aaLevel, color);
    }
    mask.SetDrawMode(dmBlend);
    mask.SetMasterAlpha(alpha);
    // Blends the mask over this bitmap at (x, y), scaled by the colour's alpha.
    mask.DrawToAt(this, x, y);
}

void TBitmap32::TextOut(int x, int y, const std::string& text) { TextOutText(x, y, text); }
void TBitmap32::TextOut(int x, int y, const std::wstring& text) { TextOutText(x, y, text); }
TSize TBitmap32::TextExtent(const std::string& text) { return TextExtentOfText(text); }
TSize TBitmap32::TextExtent(const std::wstring& text) { return TextExtentOfText(text); }

void TBitmap32::DrawAntialiasedText(int x, int y, const std::string& text, int aaLevel, TColor32 color)
{
    DrawAntialiasedTextOf(x, y, text, aaLevel, color);
}

void TBitmap32::DrawAntialiasedText(int x, int y, const std::wstring& text, int aaLevel, TColor32 color)
{
    DrawAntialiasedTextOf(x, y, text, aaLevel, color);
}

void TBitmap32::DrawToDC(HDC dc, int x, int y) const
{
    if (Empty() || !dc)
        return;
    // Equal source and destination sizes give a 1:1 copy; FInfo's negative height tells GDI the
    // rows run top-down.
    StretchDIBits(dc, x, y, Width(), Height(), 0, 0, Width(), Height(), Bits(), &FInfo, DIB_RGB_COLORS, SRCCOPY);
}

TCanvas& TBitmap32::Canvas()
{
    // Created on the current DC; later resizes repoint it through HandleChanged.
    if (!FCanvas)
        FCanvas = std::make_unique<TCanvas>(FDC.Get());
    return *FCanvas;
}

void TBitmap32::Assign(const TPersistent& source)
{
    const auto* bitmap = dynamic_cast<const TBitmap*>(&source);
    const auto* picture = dynamic_cast<const TPicture*>(&source);
    const auto* graphic = dynamic_cast<const TGraphic*>(&source);
    const auto* clipboard = dynamic_cast<const TClipboard*>(&source);
    // The casts are tested in order bitmap, picture, graphic, clipboard; anything else goes to the
    // base class.
    if (!bitmap && !picture && !graphic && !clipboard) {
        TCustomBitmap32::Assign(source);
        return;
    }
    // Suppresses OnChange from the steps below; a single Changed follows EndUpdate.
    BeginUpdate();
    try {
        if (bitmap) {
            SetSize(bitmap->Width(), bitmap->Height());
            // Sizes already match after SetSize, so the pixels copy as one block.
            if (!Empty() && !bitmap->Empty())
                std::memcpy(Bits(), bitmap->Pixels(), static_cast<size_t>(Width()) * Height() * sizeof(TColor32));
        } else if (picture) {
            AssignPicture(*picture);
        } else if (graphic) {
            SetSize(graphic->Width(), graphic->Height());
            DrawGraphic(*graphic);
        } else {
            // Clipboard content goes through a picture and takes the picture path.
            TPicture content;
            content.Assign(*clipboard);
            AssignPicture(content);
        }
    } catch (...) {
        // Restores the update count before rethrowing; no Changed fires on failure.
        EndUpdate();
        throw;
    }
    EndUpdate();
    Changed();
}

void TBitmap32::AssignPicture(const TPicture& picture)
{
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(picture.Graphic())) {
        // The cast selects the TPersistent overload, whose bitmap branch copies the pixels
        // together with their alpha.
        Assign(*static_cast<const TPersistent*>(bitmap));
        return;
    }
    // Other graphics are sized from the picture and drawn; an empty picture only sizes the bitmap.
    SetSize(picture.Width(), picture.Height());
    if (picture.Graphic())
        DrawGraphic(*picture.Graphic());
}

void TBitmap32::DrawGraphic(const TGraphic& graphic)
{
    // An empty bitmap has no DC for the canvas to draw on.
    if (Empty())
        return;
    Canvas().StretchDraw(BoundsRect(), graphic);
    GdiFlush();  // the pixels are read directly next
    // Sets every alpha byte to 0xFF, so the drawn graphic ends up opaque.
    ResetAlpha();
}

void TBitmap32::CopyToBitmap(TBitmap& bitmap) const
{
    // An empty bitmap empties the destination rather than leaving its old pixels.
    if (Empty())
        bitmap.SetSize(0, 0);
    else
        bitmap.SetPixels(Width(), Height(), Bits());
}

void TBitmap32::AssignTo(TPersistent& dest) const
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(&dest)) {
        CopyToBitmap(*bitmap);
    } else if (auto* picture = dynamic_cast<TPicture*>(&dest)) {
        CopyToBitmap(picture->Bitmap());
    } else if (auto* clipboard = dynamic_cast<TClipboard*>(&dest)) {
        // The clipboard receives the pixels through a temporary class-library bitmap.
        TBitmap bitmap;
        CopyToBitmap(bitmap);
        clipboard->Assign(bitmap);
    } else {
        TCustomBitmap32::AssignTo(dest);
    }
}
