#pragma once
// TBitmap32: the bitmap whose pixels are a top-down DIB section selected into its own memory
// device context, so GDI output (text, BitBlt) and direct pixel access work on the same pixels.
#include "framework/Graphics.h"
#include "graphics/Bitmap32Core.h"

#include <memory>
#include <string>

class TBitmap32 : public TCustomBitmap32 {
public:
    TBitmap32();
    ~TBitmap32() override;

    // The DIB section and the memory device context; both empty while the bitmap is.
    HBITMAP Handle() const { return FHandle.Get(); }
    HDC DC() const { return FDC.Get(); }

    // A class-library canvas on the bitmap's device context, made on first use.
    TCanvas& Canvas();

    using TCustomBitmap32::Assign;
    // Also from the class library's bitmaps (their alpha kept: all are 32-bit), pictures,
    // other graphics (drawn, then opaque) and the clipboard.
    void Assign(const TPersistent& source) override;
    // Into a class-library bitmap or picture (a 32-bit bitmap of the same pixels), or onto
    // the clipboard.
    void AssignTo(TPersistent& dest) const override;

    TFont& Font() { return FFont; }
    // Takes the font's description and lets the selected GDI font go.
    void SetFont(const TFont& value);

    // GDI text at (x, y): the bitmap's font and colour, transparent background, no clipping.
    // Each text call takes code-page or wide text; wide text keeps every character.
    void TextOut(int x, int y, const std::string& text);
    void TextOut(int x, int y, const std::wstring& text);
    TSize TextExtent(const std::string& text);
    TSize TextExtent(const std::wstring& text);
    int TextWidth(const std::string& text) { return TextExtent(text).cx; }
    int TextWidth(const std::wstring& text) { return TextExtent(text).cx; }
    int TextHeight(const std::string& text) { return TextExtent(text).cy; }
    int TextHeight(const std::wstring& text) { return TextExtent(text).cy; }
    // Text blended in colour (alpha in its top byte), antialiased by drawing it 2^level times as
    // large and averaging (level 0..4; 0 takes GDI's own rendering as coverage).
    void DrawAntialiasedText(int x, int y, const std::string& text, int aaLevel, TColor32 color);
    void DrawAntialiasedText(int x, int y, const std::wstring& text, int aaLevel, TColor32 color);

    // The whole bitmap 1:1 at (x, y) of a device context.
    void DrawToDC(HDC dc, int x, int y) const;

    TNotifyEvent OnHandleChanged;

protected:
    TColor32* AllocatePixels(int width, int height) override;
    void ReleasePixels() override;
    void HandleChanged() override;

private:
    // Drawn over the whole bitmap through its canvas, then made opaque.
    void DrawGraphic(const TGraphic& graphic);
    void AssignPicture(const TPicture& picture);
    void CopyToBitmap(TBitmap& bitmap) const;
    void UpdateFont();
    void FontChanged();
    template <class TText>
    void TextOutText(int x, int y, const TText& text);
    template <class TText>
    TSize TextExtentOfText(const TText& text);
    template <class TText>
    void DrawAntialiasedTextOf(int x, int y, const TText& text, int aaLevel, TColor32 color);
    BITMAPINFO FInfo{};
    TBitmapHandle FHandle;
    TMemoryDC FDC;
    TFont FFont;
    HFONT FSelectedFont = nullptr;
    std::unique_ptr<TCanvas> FCanvas;
};
