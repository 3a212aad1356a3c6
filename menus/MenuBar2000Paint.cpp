#include "MenuBar2000.h"
#include "MenuBar2000Parts.h"

#include "ItemPainter.h"
#include "MenuItemCache.h"
#include "MenuUtils.h"
#include "RaisedItemForm.h"
#include "SkinPictures.h"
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
        its = (its | ItsBit(isSelected) | ItsBit(isGraphBack)) & ~ItsBit(isPressed);  // lifted on the selected colour
    const int pressed = BarPressedOffset(d);
    if (Orientation == 1)
        PaintTurnedItem(dc, item, rect, pressed, its);
    else
        PaintItem(dc, item, rect, pressed, pressed, its);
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

// The glyph the item painter shows, in its order: an image of the source's lists (the disabled or
// hot list for such an item), else the standard-command glyph, else the item's own bitmap.
TItemPaintInput TMenuBar2000::PaintInput(TMenuItem* item, T_AM2000_its its) const
{
    TItemPaintInput input;
    input.Caption = ItemCaption(item);
    auto* skinned = dynamic_cast<TMenuItem2000*>(item);
    const T_AM2000_MenuLook* look = SourceLook(FMenu);
    TComponent* list = look ? look->Images : nullptr;
    if (look && (its & ItsBit(isDisabled)) && look->DisabledImages)
        list = look->DisabledImages;
    else if (look && (its & ItsBit(isSelected)) && look->HotImages)
        list = look->HotImages;
    input.Images = dynamic_cast<TImageList*>(list);
    input.ImageIndex = skinned ? skinned->GetImageIndex() : item->ImageIndex;
    if (!input.Images || input.ImageIndex < 0)
        input.GlyphIndex = MenuItemCache().ImageIndexOf(SplitCaption(input.Caption).Caption);
    if ((!input.Images || input.ImageIndex < 0) && input.GlyphIndex < 0) {
        const TBitmap& bitmap = skinned ? skinned->GetBitmap() : item->Bitmap;
        if (!bitmap.Empty()) {
            input.Bitmap = &bitmap;
            input.NumGlyphs = skinned ? std::max<int>(1, skinned->NumGlyphs) : 1;
        }
    }
    return input;
}

const TSkinPictures& TMenuBar2000::Pictures()
{
    if (!FPictures) {
        FPictures = std::make_unique<TSkinPictures>();
        FPictures->Update(FOptions.Skin(), FOptions.Title());
    }
    return *FPictures;
}

void TMenuBar2000::PaintItem(HDC dc, TMenuItem* item, const RECT& rect, int dx, int dy, T_AM2000_its its)
{
    // 1. The items' font, over what lies under the item.
    const HFONT font = ItemFont();
    const HGDIOBJ oldFont = SelectObject(dc, font);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    // 3. The shared context taken over for the bar's canvas: layout and state start empty.
    T_AM2000_ItemDrawContext& context = ItemDrawContext();
    context = T_AM2000_ItemDrawContext{};
    context.Canvas = dc;
    context.Item = item;
    context.Options = &FOptions;
    const TBiDiMode bidi = GetBiDiMode();
    switch (bidi) {
    case bdRightToLeft: its |= ItsBit(isRightToLeft); break;
    case bdRightToLeftNoAlign: its |= ItsBit(isRightToLeftNoAlign); break;
    case bdRightToLeftReadingOnly: its |= ItsBit(isRightToLeftReadingOnly); break;
    default: its |= ItsBit(isLeftToRight); break;
    }
    context.State = its;
    context.Images = SourceImages(FMenu);
    if (const T_AM2000_MenuLook* look = SourceLook(FMenu)) {
        context.DisabledImages = dynamic_cast<TImageList*>(look->DisabledImages);
        context.HotImages = dynamic_cast<TImageList*>(look->HotImages);
    }
    context.Font = font;
    context.Pictures = &Pictures();
    context.MenuTextColor = static_cast<TColor>(FontColor());
    // 4. The layout record: the glyph at the reading start, the caption over the rest.
    const TSize glyph = GetGlyphSize(item);
    const bool mirrored = bidi == bdRightToLeft || bidi == bdRightToLeftNoAlign;
    const TBarItemPlaces places = BarItemPlaces(TRect(rect), dx, glyph.cx, mirrored);
    T_AM2000_MenuItemRect& r = context.Rect;
    r.ContentLeft = places.RowLeft;
    r.ContentRight = places.RowRight;
    r.CaptionLeft = places.CaptionLeft;
    r.CaptionWidth = places.CaptionWidth;
    r.GlyphLeft = places.GlyphLeft;
    r.GlyphWidth = glyph.cx + 1;  // the painter's glyph box is a pixel narrower than its column
    r.ItemTop = rect.top + dy;
    r.ItemBottom = r.ItemTop + (rect.bottom - rect.top);
    // 6. A selected item is cut to its row, so nothing it draws spills onto its neighbours.
    const bool selected = its & ItsBit(isSelected);
    HRGN savedClip = nullptr;
    bool hadClip = false;
    if (selected) {
        savedClip = CreateRectRgn(0, 0, 0, 0);
        hadClip = GetClipRgn(dc, savedClip) == 1;
        IntersectClipRect(dc, r.ContentLeft, r.ItemTop, r.ContentRight, r.ItemBottom);
    }
    PaintMenuItem(context, PaintInput(item, its));
    if (selected) {
        SelectClipRgn(dc, hadClip ? savedClip : nullptr);
        DeleteObject(savedClip);
    }
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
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
