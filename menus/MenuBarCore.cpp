/*
 * Decides a menu bar's geometry and item looks without a window or device context. Callers measure
 * each item with MeasureBarItem, lay the sizes out with LayoutBarItems, and then hit-test and look
 * up rectangles in the resulting list. The system item and border icons are placed around that
 * list. For painting, the bar fills one TBarItemDraw per item and reads its state bits, pressed
 * offset, hot-item finish, bar-mode mark and glyph and caption places from the functions here.
 */
#include "MenuBarCore.h"

#include <algorithm>

// The right and bottom edges are excluded, so items that touch never both claim a point. With
// items [0,40) and [40,80), x = 40 hits only the second.
bool PointInRect(const TRect& rect, TPoint point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

bool PointInRectInclusive(const TRect& rect, TPoint point)
{
    return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top && point.y <= rect.bottom;
}

int SystemItemWidth(bool childMaximisedWithSystemMenu)
{
    // With MenuGlyphSize at 16, the system item is 20 wide.
    return childMaximisedWithSystemMenu ? MenuGlyphSize + 4 : 0;
}

int BorderIconsWidth(bool childMaximised, unsigned borderIcons, bool vertical)
{
    if (!childMaximised)
        return 0;
    // Example: a horizontal bar with all icons is 5 + (32 + 2 + 2) + 16 = 57 wide; a vertical one
    // is 34 + 16 = 50.
    int width = vertical ? 0 : 5;
    if (borderIcons & (biMinimize | biMaximize))
        width += 2 * MenuGlyphSize + 2 + (vertical ? 0 : 2);
    if (borderIcons & biSystemMenu)
        width += MenuGlyphSize;
    return width;
}

// The rectangle is systemItemWidth (20) wide. Example, horizontal right to left with bufferWidth
// 300 and icons 57: x = 300 - 16 - 57 = 227, giving {227, 0, 247, 17}. Left to right it is {0, 0,
// 20, 17}.
TRect SystemItemRect(int systemItemWidth, bool vertical, bool rightToLeft, int bufferWidth, int borderIconsWidth,
                     int barWidth)
{
    if (systemItemWidth <= 0)
        return {};
    const int g = MenuGlyphSize;
    if (vertical)
        return {barWidth - g - 1, 0, barWidth, g + 4};
    const int x = rightToLeft ? bufferWidth - g - borderIconsWidth : 0;
    return {x, 0, x + g + 4, g + 1};
}

// Example: text 40x13 with a 16x16 glyph gives 61x13. The same glyph without a caption gives
// 10x13.
TSize MeasureBarItem(TSize text, TSize glyph, bool captionEmpty)
{
    TSize size = captionEmpty ? TSize{} : text;
    if (glyph.cx > 0)
        size.cx += captionEmpty ? glyph.cx - 6 : glyph.cx + 5;
    size.cy = std::max(size.cy, glyph.cy - 3);
    return size;
}

// Each rectangle starts where the previous one ended. Example, horizontal from 20 with sizes 61x13
// and 30x13: {20, 0, 93, 18}, then {93, 0, 135, 18}.
std::vector<TBarItemRect> LayoutBarItems(const std::vector<std::pair<TObject*, TSize>>& items, bool vertical, int start)
{
    std::vector<TBarItemRect> list;
    int at = start;
    for (const auto& [item, size] : items) {
        const int length = size.cx + 12, across = size.cy + 5;
        list.push_back({item, vertical ? TRect{0, at, across, at + length} : TRect{at, 0, at + length, across}});
        at += length;
    }
    return list;
}

bool FindItemRect(const std::vector<TBarItemRect>& list, int index, const TObject* item, TRect& rect)
{
    // The hinted index is checked first. Without a valid hint the scan returns the first record
    // holding the item, so for a duplicated item a hint can select a later record.
    if (index >= 0 && index < static_cast<int>(list.size()) && list[static_cast<size_t>(index)].Item == item) {
        rect = list[static_cast<size_t>(index)].Rect;
        return true;
    }
    for (const auto& record : list)
        if (record.Item == item) {
            rect = record.Rect;
            return true;
        }
    return false;
}

TObject* BarHitTest(TPoint point, const TRect& systemItemRect, TObject* systemItem,
                    const std::vector<TBarItemRect>& list)
{
    // The system item is tested before any item rectangle, so it wins where the two overlap.
    if (systemItem && PointInRect(systemItemRect, point))
        return systemItem;
    for (const auto& record : list)
        if (PointInRect(record.Rect, point))
            return record.Item;
    return nullptr;
}

int HotIndexAfterRebuild(bool hasHotItem, int hotIndex, int itemCount)
{
    const int keep = hasHotItem ? hotIndex : 0;
    // Examples: with no hot item and 3 items the result is 0; hot index 5 with 3 items gives -1;
    // an empty bar gives -1.
    return itemCount >= 1 && keep >= 0 && keep < itemCount ? keep : -1;
}

int ItemStateForNewHotItem(int itemState, bool enabled, bool dropDownMode)
{
    // A bar already hot, pushed or in bar mode keeps its state while the hot item moves. A
    // disabled item leaves the bar idle.
    if (itemState != 0 || !enabled)
        return itemState;
    return dropDownMode ? 2 : 1;
}

int NextBarItem(int current, int count, int step, const std::function<bool(int)>& usable)
{
    if (count <= 0)
        return -1;
    // Stepping +1 from -1 starts at count - 1, so the first step lands on 0; stepping -1 lands on
    // count - 1. After count steps the loop has returned to current, so current is tried last.
    int index = current < 0 ? (step > 0 ? count - 1 : 0) : current;
    for (int n = 0; n < count; ++n) {
        // Adding count before the second modulo keeps the index positive: (0 - 1) % 4 = -1, then
        // (-1 + 4) % 4 = 3.
        index = ((index + step) % count + count) % count;
        if (usable(index))
            return index;
    }
    return -1;
}

TBorderIconLook BorderIconLook(T_AM2000_FlatStyle style)
{
    switch (style) {
    case bsWin31: return {true, true};
    case bsWinXP: return {true, false};
    default: return {};
    }
}

TPoint DropDownAnchor(const TRect& item, bool vertical, bool rightToLeft)
{
    if (vertical)
        return {item.left - 1, item.top};
    return {rightToLeft ? item.right - 1 : item.left, item.bottom};
}

int BarItemsStart(int systemItemWidth, bool vertical, bool rightToLeft)
{
    return rightToLeft && !vertical ? 0 : systemItemWidth;
}

int BarPressedOffset(const TBarItemDraw& d)
{
    // The item is pushed in state 2, and in state 3 unless it is the last hit. The offset is 1
    // only for the 3D look's hot item outside customising.
    const bool pushed = d.ItemState == 2 || (d.ItemState == 3 && !d.LastHit);
    return d.Hot && !d.Customising && pushed && d.Ctl3D ? 1 : 0;
}

T_AM2000_its BarItemState(const TBarItemDraw& d)
{
    T_AM2000_its its = ItsBit(isMenuBarItem);
    // Only the flat look (not Ctl3D) sets the selected bit, and only for a non-idle hot item.
    const bool selected = d.Hot && d.ItemState != 0 && !d.Ctl3D;
    if (selected)
        its |= ItsBit(isSelected);
    if (d.LastHit && (d.ItemState == 3 || d.ItemState == 0 || d.Customising))
        its |= ItsBit(isFramed);
    if (d.Cues)
        its |= ItsBit(isShowAccelerators);
    // Without erasing the buffer already holds what lies under the item.
    if (!d.Erase || (d.Transparent && !(selected && !d.HighlightNone)))
        its |= ItsBit(isGraphBack);
    if (d.ItemState == 2)
        its |= ItsBit(isPressed);
    if (d.Horizontal)
        its |= ItsBit(isHorizontal);
    if (d.Disabled)
        its |= ItsBit(isDisabled);
    return its;
}

TBarHotLook BarHotLook(const TBarItemDraw& d)
{
    if (!d.Hot)
        return TBarHotLook::None;
    if (!d.Ctl3D)
        return TBarHotLook::Frame;
    // In the 3D look, a pushed item sinks and a hot one rises. While customising, both are framed
    // instead.
    switch (d.ItemState) {
    case 1: return d.Customising ? TBarHotLook::Frame : TBarHotLook::Raised;
    case 2: return d.Customising ? TBarHotLook::Frame : TBarHotLook::Sunken;
    case 3: return d.LastHit ? TBarHotLook::None : TBarHotLook::Sunken;
    default: return TBarHotLook::Frame;
    }
}

bool BarWantsMark(const TBarItemDraw& d) { return d.Horizontal && d.ItemState == 3 && !d.LastHit; }

// The inner shape spans l + 1 to l + 3, inside the item. The outer one reaches l - 2, which is why
// DrawItem copies 2 pixels left of the item.
std::vector<TPoint> BarMarkShape(const TRect& item, bool inner)
{
    const int l = item.left, t = item.top, b = item.bottom;
    if (inner)
        return {{l + 1, t}, {l + 3, t}, {l + 1, t + 2}, {l + 1, b - 3}, {l + 3, b - 1}, {l + 1, b - 1}};
    return {{l, t}, {l - 2, t}, {l, t + 2}, {l, b - 3}, {l - 2, b - 1}, {l, b - 1}};
}

// Example: rect {10, 0, 83, 18}, pressed 1, glyph 16, left to right gives row 11..84, glyph at 15,
// caption at 30 with width 54. Right to left gives glyph at 66 and caption at 11 with width 57.
TBarItemPlaces BarItemPlaces(const TRect& rect, int pressed, int glyphWidth, bool rightToLeft)
{
    TBarItemPlaces p;
    p.RowLeft = rect.left + pressed;
    p.RowRight = rect.right + pressed;
    p.CaptionLeft = p.RowLeft;
    p.CaptionWidth = p.RowRight - p.CaptionLeft;
    if (rightToLeft) {
        p.GlyphLeft = rect.right + pressed - glyphWidth - 2;
        if (glyphWidth > 0)
            p.CaptionWidth -= glyphWidth;
    } else {
        p.GlyphLeft = rect.left + pressed + 4;
        if (glyphWidth > 0) {
            p.CaptionLeft += glyphWidth + 3;
            p.CaptionWidth -= glyphWidth + 3;
        }
    }
    return p;
}
