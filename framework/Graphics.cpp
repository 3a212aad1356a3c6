/*
 * Wraps GDI drawing for the class library: fonts, pens and brushes keep a description and build
 * their GDI object lazily on first Handle() call, dropping it whenever a property changes. Bitmaps
 * are 32-bit top-down DIB sections whose pixel memory the program writes directly. TPicture owns
 * one polymorphic graphic and copies it through Clone. TCanvas draws on a borrowed device context,
 * selecting the pen, font or colours for the length of one call through scoped guards so the
 * context's previous objects return afterwards.
 */
#include "Graphics.h"

#include <cstring>
#include <vector>

COLORREF ColorToRGB(TColor color)
{
    // A negative colour carries a system colour index in its low byte and is looked up; any other
    // value is used as the COLORREF itself.
    return color < 0 ? GetSysColor(color & 0xFF) : static_cast<COLORREF>(color);
}

int ScreenPixelsPerInch()
{
    // Asked of the screen once and cached for the process; a non-positive answer falls back to 96.
    static const int ppi = [] {
        const TWindowDC screen(nullptr);
        const int value = GetDeviceCaps(screen.Get(), LOGPIXELSY);
        return value > 0 ? value : 96;
    }();
    return ppi;
}

void TFont::Assign(const TFont& source)
{
    if (&source == this)
        return;
    FName = source.FName;
    FHeight = source.FHeight;
    FColor = source.FColor;
    FStyle = source.FStyle;
    FCharset = source.FCharset;
    Changed();
}

void TFont::SetName(const std::string& value)
{
    if (value != FName) {
        FName = value;
        Changed();
    }
}

int TFont::Size() const
{
    // MulDiv rounds, so the default height -11 at 96 pixels per inch gives -MulDiv(-11, 72, 96) =
    // 8 points.
    return -MulDiv(FHeight, 72, ScreenPixelsPerInch());
}

void TFont::SetSize(int value)
{
    // Negative so the height excludes internal leading: 8 points at 96 pixels per inch become
    // -MulDiv(8, 96, 72) = -11.
    SetHeight(-MulDiv(value, ScreenPixelsPerInch(), 72));
}

void TFont::SetHeight(int value)
{
    if (value != FHeight) {
        FHeight = value;
        Changed();
    }
}

void TFont::SetColor(TColor value)
{
    if (value != FColor) {
        FColor = value;
        Changed();
    }
}

void TFont::SetStyle(TFontStyles value)
{
    if (value != FStyle) {
        FStyle = value;
        Changed();
    }
}

void TFont::SetCharset(BYTE value)
{
    if (value != FCharset) {
        FCharset = value;
        Changed();
    }
}

void TFont::Changed()
{
    // Whoever has the GDI font selected lets it go first (OnChange), then it is remade on demand.
    if (OnChange)
        OnChange(this);
    FHandle.Reset();
}

HFONT TFont::Handle()
{
    if (!FHandle) {
        LOGFONTA lf{};
        lf.lfHeight = FHeight;
        // Only normal and bold weights can come out, since the style has a single bold flag.
        lf.lfWeight = (FStyle & fsBold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (FStyle & fsItalic) ? 1 : 0;
        lf.lfUnderline = (FStyle & fsUnderline) ? 1 : 0;
        lf.lfStrikeOut = (FStyle & fsStrikeOut) ? 1 : 0;
        lf.lfCharSet = FCharset;
        lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        lf.lfQuality = DEFAULT_QUALITY;
        lf.lfPitchAndFamily = DEFAULT_PITCH;
        // Names longer than the face buffer are cut so they still fit with their terminator.
        lstrcpynA(lf.lfFaceName, FName.c_str(), LF_FACESIZE);
        FHandle.Reset(CreateFontIndirectA(&lf));
    }
    return FHandle.Get();
}

void TBitmap::SetPixels(int width, int height, const uint32_t* pixels)
{
    SetSize(width, height);
    // The source must hold width * height pixels; when SetSize made nothing (a zero size), no
    // bytes are read.
    if (FBits)
        std::memcpy(FBits, pixels, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
}

void TBitmap::Assign(const TBitmap& source)
{
    if (&source != this)
        SetPixels(source.FWidth, source.FHeight, source.FBits);
}

TDIBSection::TDIBSection(int width, int height, WORD bitCount, bool topDown)
{
    FInfo.bmiHeader.biSize = sizeof FInfo.bmiHeader;
    FInfo.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row 0 sits first in memory.
    FInfo.bmiHeader.biHeight = topDown ? -height : height;
    FInfo.bmiHeader.biPlanes = 1;
    FInfo.bmiHeader.biBitCount = bitCount;
    FInfo.bmiHeader.biCompression = BI_RGB;
    FHandle.Reset(CreateDIBSection(nullptr, &FInfo, DIB_RGB_COLORS, &FBits, nullptr, 0));
    // Keeps Bits() null whenever there is no bitmap, so callers test either one.
    if (!FHandle)
        FBits = nullptr;
}

void TBitmap::SetSize(int width, int height)
{
    // The old bitmap goes first, so when creation throws the bitmap is left empty, not
    // half-replaced.
    FHandle.Reset();
    FBits = nullptr;
    FWidth = FHeight = 0;
    if (width <= 0 || height <= 0)
        return;
    TDIBSection section(width, height);
    if (!section)
        throw Exception("Out of system resources");
    FBits = static_cast<uint32_t*>(section.Bits());
    // Ownership moves here, so the section's destructor no longer deletes the bitmap.
    FHandle.Reset(section.Release());
    FWidth = width;
    FHeight = height;
}

void TBitmap::Draw(HDC dc, int x, int y) const
{
    if (!FHandle)
        return;
    TMemoryDC source(CreateCompatibleDC(dc));
    // Declared after the memory DC so it is destroyed first, deselecting the bitmap before the DC
    // is deleted.
    TSelectObject select(source.Get(), FHandle.Get());
    BitBlt(dc, x, y, FWidth, FHeight, source.Get(), 0, 0, SRCCOPY);
}

void TBitmap::Assign(const TPersistent& source)
{
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(&source))
        Assign(*bitmap);
    else
        TGraphic::Assign(source);
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) const
{
    if (!FHandle || !canvas.Handle())
        return;
    TMemoryDC source(CreateCompatibleDC(canvas.Handle()));
    TSelectObject select(source.Get(), FHandle.Get());
    // Drops rows and columns when shrinking instead of blending them.
    SetStretchBltMode(canvas.Handle(), COLORONCOLOR);
    StretchBlt(canvas.Handle(), rect.left, rect.top, rect.Width(), rect.Height(), source.Get(), 0, 0, FWidth, FHeight, SRCCOPY);
}

std::unique_ptr<TGraphic> TBitmap::Clone() const
{
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(*this);
    return copy;
}

TBitmap& TPicture::Bitmap()
{
    auto* bitmap = dynamic_cast<TBitmap*>(FGraphic.get());
    if (!bitmap) {
        auto made = std::make_unique<TBitmap>();
        bitmap = made.get();
        FGraphic = std::move(made);
    }
    return *bitmap;
}

void TPicture::Assign(const TPersistent& source)
{
    if (const auto* picture = dynamic_cast<const TPicture*>(&source)) {
        // Guards self-assignment, which would otherwise clone the graphic it is replacing.
        if (picture != this)
            FGraphic = picture->FGraphic ? picture->FGraphic->Clone() : nullptr;
    } else if (const auto* graphic = dynamic_cast<const TGraphic*>(&source)) {
        FGraphic = graphic->Clone();
    } else {
        TPersistent::Assign(source);
    }
}

void TBitmap::SaveToFile(const std::string& fileName) const
{
    // 24-bit rows pad to a multiple of 4 bytes: a width of 5 needs 15 bytes, rounded to 16.
    const size_t stride = (static_cast<size_t>(FWidth) * 3 + 3) & ~size_t{3};
    // Pixels follow the 14-byte file header and the 40-byte info header; an empty bitmap writes
    // only these 54 bytes.
    const size_t bitsAt = 14 + 40, size = bitsAt + stride * static_cast<size_t>(FHeight);
    std::vector<uint8_t> file(size);
    const auto put16 = [&](size_t at, uint32_t v) { file[at] = static_cast<uint8_t>(v); file[at + 1] = static_cast<uint8_t>(v >> 8); };
    const auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
    put16(0, 0x4D42);  // "BM"
    put32(2, static_cast<uint32_t>(size));
    put32(10, static_cast<uint32_t>(bitsAt));
    put32(14, 40);
    put32(18, static_cast<uint32_t>(FWidth));
    put32(22, static_cast<uint32_t>(FHeight));  // positive: bottom-up rows
    put16(26, 1);
    put16(28, 24);
    // Fields left unwritten stay zero from the vector, so compression is BI_RGB.
    put32(34, static_cast<uint32_t>(stride * static_cast<size_t>(FHeight)));
    for (int y = 0; y < FHeight; ++y) {
        // The file is bottom-up, so file row y takes source row FHeight - 1 - y.
        const uint32_t* in = FBits + static_cast<size_t>(FHeight - 1 - y) * static_cast<size_t>(FWidth);
        uint8_t* out = file.data() + bitsAt + stride * static_cast<size_t>(y);
        for (int x = 0; x < FWidth; ++x, out += 3) {
            // Blue, green and red in that order from the low bytes; the alpha byte is dropped.
            out[0] = static_cast<uint8_t>(in[x]);
            out[1] = static_cast<uint8_t>(in[x] >> 8);
            out[2] = static_cast<uint8_t>(in[x] >> 16);
        }
    }
    if (!SaveFileAtomically(fileName, file.data(), file.size()))
        RaiseFileCreateError(fileName);
}

// ---- Pen, brush and canvas ----

void TPen::SetColor(TColor value)
{
    if (value != FColor) {
        FColor = value;
        // The old pen is deleted and a new one is made on the next Handle() call.
        FHandle.Reset();
    }
}

void TPen::SetWidth(int value)
{
    if (value != FWidth) {
        FWidth = value;
        FHandle.Reset();
    }
}

HPEN TPen::Handle()
{
    if (!FHandle)
        FHandle.Reset(CreatePen(PS_SOLID, FWidth, ColorToRGB(FColor)));
    return FHandle.Get();
}

void TBrush::SetColor(TColor value)
{
    if (value != FColor) {
        FColor = value;
        FHandle.Reset();
    }
}

HBRUSH TBrush::Handle()
{
    if (!FHandle)
        FHandle.Reset(CreateSolidBrush(ColorToRGB(FColor)));
    return FHandle.Get();
}

class TCanvas::TTextState {
public:
    // The members are initialised in declaration order, so the font is selected before the colours
    // and background mode are set; each setter returns the previous value, which is kept here.
    explicit TTextState(TCanvas& canvas)
        : FDC(canvas.FHandle), FFont(FDC, canvas.Font.Handle()),
          FColor(SetTextColor(FDC, ColorToRGB(canvas.Font.Color()))),
          FBack(SetBkColor(FDC, ColorToRGB(canvas.Brush.Color()))),
          FMode(SetBkMode(FDC, canvas.Brush.Style == bsClear ? TRANSPARENT : OPAQUE))
    {
    }
    // Colours and mode are put back in the body, and the font afterwards when FFont is destroyed.
    ~TTextState()
    {
        SetBkMode(FDC, FMode);
        SetBkColor(FDC, FBack);
        SetTextColor(FDC, FColor);
    }
    TTextState(const TTextState&) = delete;
    TTextState& operator=(const TTextState&) = delete;

private:
    HDC FDC;
    TSelectObject FFont;
    COLORREF FColor, FBack;
    int FMode;
};

void TCanvas::FillRect(const TRect& rect)
{
    // A clear brush paints nothing.
    if (Brush.Style == bsClear)
        return;
    const RECT r = rect;
    ::FillRect(FHandle, &r, Brush.Handle());
}

void TCanvas::MoveTo(int x, int y)
{
    // Needs no pen, since it only moves the context's current position, which LineTo then draws
    // from.
    MoveToEx(FHandle, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y)
{
    // Selected only for this call, so changing the pen later never deletes a pen that is still
    // selected.
    const TSelectObject pen(FHandle, Pen.Handle());
    ::LineTo(FHandle, x, y);
}

void TCanvas::TextOut(int x, int y, const std::string& text)
{
    const TTextState state(*this);
    ::TextOut(FHandle, x, y, text.c_str(), static_cast<int>(text.size()));
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text)
{
    const TTextState state(*this);
    const RECT r = rect;
    // With ETO_OPAQUE the rectangle is filled in the background colour, which TTextState set to
    // the brush colour.
    const UINT opaque = Brush.Style == bsClear ? 0 : ETO_OPAQUE;
    ExtTextOutA(FHandle, x, y, ETO_CLIPPED | opaque, &r, text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

TSize TCanvas::TextExtent(const std::string& text)
{
    // Measures in the canvas font without touching the text colours.
    const TSelectObject font(FHandle, Font.Handle());
    SIZE size{};
    GetTextExtentPoint32A(FHandle, text.c_str(), static_cast<int>(text.size()), &size);
    return {size.cx, size.cy};
}
