#include "MenuBar2000.h"
#include "MenuBar2000Parts.h"

#include "MenuItemCache.h"
#include "MenuUtils.h"
#include "RaisedItemForm.h"
#include "framework/ImgList.h"

#include <algorithm>

// ---- The bar's buffer and its items' drawing ----

HDC TMenuBar2000::BufferDC()
{
    const RECT client = ClientRect();
    const int w = std::max<int>(client.right, 1), h = std::max<int>(client.bottom, 1);
    if (!FBuffer || FBuffer->Width != w || FBuffer->Height != h) {
        FBuffer = std::make_unique<TBarBitmap>(w, h);
        FBufferValid = false;
    }
    return FBuffer->DC.Get();
}

// What lies behind the bar: its parent paints itself into the background, moved so that the
// bar's place lands at the origin.
void TMenuBar2000::CaptureBackground()
{
    const RECT client = ClientRect();
    const int w = std::max<int>(client.right, 1), h = std::max<int>(client.bottom, 1);
    FBackground = std::make_unique<TBarBitmap>(w, h);
    const HDC dc = FBackground->DC.Get();
    const RECT all{0, 0, w, h};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    TWinControl* parent = Parent();
    if (!parent || !parent->HandleAllocated())
        return;
    POINT origin{0, 0};
    MapWindowPoints(Handle(), parent->HandleOrNull(), &origin, 1);
    SetViewportOrgEx(dc, -origin.x, -origin.y, nullptr);
    SendMessageA(parent->HandleOrNull(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    parent->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    GdiFlush();
}

void TMenuBar2000::FillBackground(HDC dc, const RECT& rect)
{
    if (FTransparent && FBackground)
        BitBlt(dc, rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1, FBackground->DC.Get(),
               rect.left, rect.top, SRCCOPY);
    else {
        const HBRUSH brush = CreateSolidBrush(BarColor(T_AM2000_Colors::Menu));
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    }
}

void TMenuBar2000::Invalidate()
{
    FreeBuffer();
    TCustomControl::Invalidate();
}

void TMenuBar2000::FreeBuffer()
{
    FBufferValid = false;
    FBuffer.reset();
    if (FTransparent)
        FBackground.reset();
}

void TMenuBar2000::Paint(HDC dc)
{
    const HDC buffer = BufferDC();
    const RECT client = ClientRect();
    if (!FBufferValid) {
        if (FTransparent && !FBackground)
            CaptureBackground();
        FillBackground(buffer, client);
        for (const auto& record : FItemRects)
            DrawItem(buffer, record, false, false);
        PaintMdiParts(buffer);
        FBufferValid = true;
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
}

void TMenuBar2000::RedrawHotItem()
{
    if (!FHotItem || FHotItem == FSystemItem.get() || !HandleAllocated())
        return;
    DrawItem(BufferDC(), TBarItemRect{FHotItem, FHotRect}, true, true);
}

// An item drawn as it looks while nothing is hot on it.
void TMenuBar2000::DrawItemIdle(TMenuItem* item)
{
    TRect rect;
    if (!HandleAllocated() || !FindItemRect(FItemRects, -1, item, rect))
        return;
    const int state = FItemState;
    FItemState = 0;
    DrawItem(BufferDC(), TBarItemRect{item, rect}, true, true);
    FItemState = state;
}

TBarItemDraw TMenuBar2000::DrawState(TMenuItem* item, bool erase) const
{
    TBarItemDraw d;
    d.Hot = item == FHotItem;
    d.LastHit = item && item == LastHitItem();
    d.Customising = FCustomising;
    d.Ctl3D = IsCtl3D();
    d.Cues = FCues;
    d.Erase = erase;
    d.Transparent = FTransparent;
    d.HighlightNone = const_cast<T_AM2000_MenuOptions&>(FOptions).Colors().Get(T_AM2000_Colors::Highlight) == clNone;
    d.Horizontal = Orientation != 1;
    d.Disabled = !ItemEnabled(item);
    d.ItemState = FItemState;
    return d;
}

COLORREF TMenuBar2000::BarColor(int role) const
{
    const TColor value =
        const_cast<T_AM2000_MenuOptions&>(FOptions).Colors().Get(static_cast<T_AM2000_Colors::Role>(role));
    return static_cast<COLORREF>(ResolveColor(value));
}

// The colour of the font the items are written in; the system's menu text for the menu font.
COLORREF TMenuBar2000::FontColor() const
{
    TColor color = clMenuText;
    auto* form = dynamic_cast<TCustomForm*>(Owner());
    const T_AM2000_MenuLook* look = SourceLook(FMenu);
    if (GetSystemFont())
        color = clMenuText;
    else if (GetParentFont() && form)
        color = form->Font.Color();
    else if (look)
        color = look->Font() ? look->Font()->Color : clWindowText;
    else
        color = Font.Color();
    return static_cast<COLORREF>(ResolveColor(color));
}

void TMenuBar2000::DrawItem(HDC dc, const TBarItemRect& record, bool erase, bool copyToWindow, bool raised)
{
    auto* item = static_cast<TMenuItem*>(record.Item);
    RECT rect = record.Rect;
    TBarItemDraw d = DrawState(item, erase && !raised);
    if (raised)
        d.Hot = false;  // the raised window draws the open item highlighted, without edges or offset
    if (d.Erase) {
        if (!FBufferValid)
            copyToWindow = false;  // the next paint draws every item
        if (FTransparent && FBackground)
            FillBackground(dc, rect);
    }
    T_AM2000_its its = BarItemState(d);
    if (raised)
        its |= ItsBit(isSelected) | ItsBit(isGraphBack);
    const int pressed = BarPressedOffset(d);
    FPaintingRaised = raised;  // the raised window has laid the item's background already
    if (Orientation == 1)
        PaintTurnedItem(dc, item, rect, pressed, its);
    else
        PaintItem(dc, item, rect, pressed, pressed, its);
    FPaintingRaised = false;
    switch (BarHotLook(d)) {
    case TBarHotLook::Frame: {
        // In the colour the item was filled with, so the frame only squares it off.
        const bool highlight = (its & ItsBit(isSelected)) && !d.HighlightNone;
        const HBRUSH brush = CreateSolidBrush(BarColor(highlight ? T_AM2000_Colors::Highlight : T_AM2000_Colors::Menu));
        FrameRect(dc, &rect, brush);
        DeleteObject(brush);
        break;
    }
    case TBarHotLook::Raised: DrawEdge(dc, &rect, BDR_RAISEDINNER, BF_RECT); break;
    case TBarHotLook::Sunken: DrawEdge(dc, &rect, BDR_SUNKENOUTER, BF_RECT); break;
    case TBarHotLook::None: break;
    }
    if (copyToWindow && !raised && HandleAllocated()) {
        // Only the item's rectangle (2 pixels wider to the left, for the bar-mode mark) is copied.
        GdiFlush();
        const HDC window = GetDC(HandleOrNull());
        BitBlt(window, rect.left - 2, rect.top, rect.right - rect.left + 2, rect.bottom - rect.top, dc, rect.left - 2,
               rect.top, SRCCOPY);
        if (BarWantsMark(d)) {
            const HGDIOBJ oldPen = SelectObject(window, GetStockObject(BLACK_PEN));
            const HGDIOBJ oldBrush = SelectObject(window, GetStockObject(BLACK_BRUSH));
            for (const bool inner : {true, false}) {
                const std::vector<TPoint> shape = BarMarkShape(TRect(rect), inner);
                std::vector<POINT> points;
                for (const TPoint& p : shape)
                    points.push_back(POINT{p.x, p.y});
                Polygon(window, points.data(), static_cast<int>(points.size()));
            }
            SelectObject(window, oldBrush);
            SelectObject(window, oldPen);
        }
        ReleaseDC(HandleOrNull(), window);
    }
}

// The glyph in the order its size was measured in; disabled items show its embossed shape.
void TMenuBar2000::PaintGlyph(HDC dc, TMenuItem* item, int x, int y, T_AM2000_its its)
{
    const bool disabled = its & ItsBit(isDisabled);
    const COLORREF shade = BarColor(T_AM2000_Colors::DisabledShadow) == static_cast<COLORREF>(clNone)
                               ? static_cast<COLORREF>(clNone)
                               : BarColor(T_AM2000_Colors::DisabledShadow);
    const COLORREF grey = BarColor(T_AM2000_Colors::DisabledText);
    const auto drawBitmap = [&](const TBitmap& bitmap, int cells) {
        if (disabled)
            DrawGlyphShape(dc, x, y, static_cast<COLORREF>(clNone), shade, grey, bitmap.Handle(), cells, 0);
        else
            DrawGlyph(dc, x, y, 0, 0, static_cast<COLORREF>(clNone), bitmap.Handle(), cells, 0);
    };
    const std::string caption = ItemCaption(item);
    const int index = MenuItemCache().ImageIndexOf(caption);
    auto* skinned = dynamic_cast<TMenuItem2000*>(item);
    if (!skinned) {
        if (index >= 0)
            DrawGlyphByIndex(dc, x, y, !disabled, shade, grey, index);
        else if (!item->Bitmap.Empty())
            drawBitmap(item->Bitmap, 1);
        return;
    }
    if (const TBitmap& own = skinned->GetBitmap(); !own.Empty()) {
        drawBitmap(own, std::max<int>(1, skinned->NumGlyphs));
        return;
    }
    if (index >= 0) {
        DrawGlyphByIndex(dc, x, y, !disabled, shade, grey, index);
        return;
    }
    TImageList* images = SourceImages(FMenu);
    if (!images || skinned->GetImageIndex() < 0)
        return;
    const T_AM2000_MenuLook* look = SourceLook(FMenu);
    if (auto* own = look ? dynamic_cast<TImageList*>(look->DisabledImages) : nullptr; disabled && own) {
        own->Draw(dc, x, y, skinned->GetImageIndex());
    } else if (disabled) {
        TBitmap glyph;
        images->GetBitmap(skinned->GetImageIndex(), images->TransparentColor, glyph);
        DrawGlyphShape(dc, x, y, static_cast<COLORREF>(images->TransparentColor), shade, grey, glyph.Handle(), 1, 0);
    } else {
        images->Draw(dc, x, y, skinned->GetImageIndex());
    }
}

void TMenuBar2000::PaintItem(HDC dc, TMenuItem* item, const RECT& rect, int dx, int dy, T_AM2000_its its)
{
    const bool selected = its & ItsBit(isSelected), disabled = its & ItsBit(isDisabled);
    const TBiDiMode bidi = GetBiDiMode();
    const bool mirrored = bidi == bdRightToLeft || bidi == bdRightToLeftNoAlign;
    switch (bidi) {
    case bdRightToLeft: its |= ItsBit(isRightToLeft); break;
    case bdRightToLeftNoAlign: its |= ItsBit(isRightToLeftNoAlign); break;
    case bdRightToLeftReadingOnly: its |= ItsBit(isRightToLeftReadingOnly); break;
    default: its |= ItsBit(isLeftToRight); break;
    }
    // As in a menu row: a selected item takes its highlight over whatever lies under it, unless
    // the highlight is no colour; any other item keeps a kept background.
    const bool highlightNone =
        const_cast<T_AM2000_MenuOptions&>(FOptions).Colors().Get(T_AM2000_Colors::Highlight) == clNone;
    const bool graphBack = its & ItsBit(isGraphBack);
    if (!FPaintingRaised && ((selected && !highlightNone) || !graphBack)) {
        const bool highlight = selected && !highlightNone;
        const HBRUSH brush = CreateSolidBrush(
            BarColor(highlight ? ((its & ItsBit(isPressed)) ? T_AM2000_Colors::Pressed : T_AM2000_Colors::Highlight)
                               : T_AM2000_Colors::Menu));
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    }
    const TSize glyph = GetGlyphSize(item);
    const TBarItemPlaces places = BarItemPlaces(TRect(rect), dx, glyph.cx, mirrored);
    const int rowTop = rect.top + dy, rowBottom = rowTop + (rect.bottom - rect.top);
    // A selected item is cut to its row, so nothing it draws spills onto its neighbours.
    HRGN savedClip = nullptr;
    bool hadClip = false;
    if (selected) {
        savedClip = CreateRectRgn(0, 0, 0, 0);
        hadClip = GetClipRgn(dc, savedClip) == 1;
        IntersectClipRect(dc, places.RowLeft, rowTop, places.RowRight, rowBottom);
    }
    if (glyph.cx > 0)
        PaintGlyph(dc, item, places.GlyphLeft, (rowTop + rowBottom - glyph.cy) / 2, its);

    // The system's menu-text colour stands for the bar's own font colour.
    COLORREF text = FOptions.Colors().Get(T_AM2000_Colors::MenuText) == clMenuText
                        ? FontColor()
                        : BarColor(T_AM2000_Colors::MenuText);
    if (disabled)
        text = BarColor(T_AM2000_Colors::DisabledText);
    else if (selected)
        text = BarColor((its & ItsBit(isPressed)) ? T_AM2000_Colors::PressedText : T_AM2000_Colors::HighlightText);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = GetTextColor(dc);
    const HGDIOBJ oldFont = SelectObject(dc, ItemFont());
    const std::string shown = ItemCaption(item);
    const UINT flags = DT_SINGLELINE | DT_CENTER | DT_VCENTER | (its & ItsBit(isShowAccelerators) ? 0 : DT_HIDEPREFIX) |
                       (bidi != bdLeftToRight ? DT_RTLREADING : 0);
    const auto drawText = [&](int offset, COLORREF color) {
        RECT r{places.CaptionLeft + offset, rowTop + offset, places.CaptionLeft + places.CaptionWidth + offset,
               rowBottom + offset};
        SetTextColor(dc, color);
        DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &r, flags);
    };
    if (disabled && !selected && BarColor(T_AM2000_Colors::DisabledShadow) != static_cast<COLORREF>(clNone))
        drawText(1, BarColor(T_AM2000_Colors::DisabledShadow));
    drawText(0, text);
    SelectObject(dc, oldFont);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    if (selected) {
        SelectClipRgn(dc, hadClip ? savedClip : nullptr);
        DeleteObject(savedClip);
    }
}

namespace {

// A 32-bit top-down image selected into a device context of its own.
class TPixelImage {
public:
    TPixelImage(int width, int height)
        : FDC(CreateCompatibleDC(nullptr)), FImage(width, height), FSelect(FDC.Get(), FImage.Get())
    {
    }
    HDC DC() const { return FDC.Get(); }
    uint32_t* Pixels() const { return static_cast<uint32_t*>(FImage.Bits()); }

private:
    TMemoryDC FDC;
    TDIBSection FImage;
    TSelectObject FSelect;
};

}  // namespace

// A vertical bar's item: painted flat into an image of the item's length by its depth, on what
// lies under it, then turned a quarter clockwise, so the caption reads from top to bottom with its
// top towards the bar's right edge and the glyph sits above the caption.
void TMenuBar2000::PaintTurnedItem(HDC dc, TMenuItem* item, const RECT& rect, int pressed, T_AM2000_its its)
{
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0)
        return;
    TPixelImage upright(w, h), flat(h, w);
    uint32_t* const u = upright.Pixels();
    uint32_t* const f = flat.Pixels();
    if (!u || !f)
        return;
    BitBlt(upright.DC(), 0, 0, w, h, dc, rect.left, rect.top, SRCCOPY);
    GdiFlush();
    // flat (x, y) is upright (w - 1 - y, x).
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < h; ++x)
            f[static_cast<size_t>(y) * static_cast<size_t>(h) + static_cast<size_t>(x)] =
                u[static_cast<size_t>(x) * static_cast<size_t>(w) + static_cast<size_t>(w - 1 - y)];
    PaintItem(flat.DC(), item, RECT{0, 0, h, w}, pressed, -pressed, its);
    GdiFlush();
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < h; ++x)
            u[static_cast<size_t>(x) * static_cast<size_t>(w) + static_cast<size_t>(w - 1 - y)] =
                f[static_cast<size_t>(y) * static_cast<size_t>(h) + static_cast<size_t>(x)];
    BitBlt(dc, rect.left, rect.top, w, h, upright.DC(), 0, 0, SRCCOPY);
}
