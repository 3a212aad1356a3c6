/*
 * Draws text in an outline colour at each offset of OutlineOffsets around the position, then once
 * in the text colour on top, restoring the device context's settings afterwards.
 */
#include "OutlinedText.h"

#include "VisualHelpers.h"

namespace {

void TextOutOf(HDC dc, int x, int y, const std::string& text)
{
    TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

void TextOutOf(HDC dc, int x, int y, const std::wstring& text)
{
    TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

// One template serves both the ANSI and the wide overload, chosen by the TextOutOf overload for
// the string type.
template <class TText>
void DrawOutlined(HDC canvas, const TText& text, const TRect& position, int radius, TColor outlineColor, TColor textColor,
                  TFont& font)
{
    // A null device context draws nothing.
    if (!canvas)
        return;
    TSelectObject selected(canvas, font.Handle());
    // A transparent background keeps each outline pass from covering the earlier ones.
    const int oldMode = SetBkMode(canvas, TRANSPARENT);
    const COLORREF oldColor = GetTextColor(canvas);

    SetTextColor(canvas, ColorToRGB(outlineColor));
    for (const TPoint& offset : OutlineOffsets(radius))
        TextOutOf(canvas, position.left + offset.x, position.top + offset.y, text);
    SetTextColor(canvas, ColorToRGB(textColor));
    TextOutOf(canvas, position.left, position.top, text);

    // The font returns when `selected` goes out of scope at the end of the function.
    SetTextColor(canvas, oldColor);
    SetBkMode(canvas, oldMode);
}

}  // namespace

void DrawOutlinedText(HDC canvas, const std::string& text, const TRect& position, int radius, TColor outlineColor,
                      TColor textColor, TFont& font)
{
    DrawOutlined(canvas, text, position, radius, outlineColor, textColor, font);
}

void DrawOutlinedText(HDC canvas, const std::wstring& text, const TRect& position, int radius, TColor outlineColor,
                      TColor textColor, TFont& font)
{
    DrawOutlined(canvas, text, position, radius, outlineColor, textColor, font);
}
