/*
 * Geometry and decision helpers for popup menu windows, all pure functions over plain input
 * structs with no shared state. ScrollBarGeometry lays out the scroll column, and MenuHitTest
 * reads those rectangles from its Bar to turn a client point into a row index or a sel* area code.
 * ScrollByArea and ScrollByThumb take those area codes or thumb drags and move the visible row
 * range, using FirstRowThatFits and LastRowThatFits. The rest covers selection stepping,
 * accelerator lookup, submenu placement and timing, the selection fade and the mapping of key
 * codes to menu actions.
 */
#include "MenuInputCore.h"

#include "MenuUtilsCore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using M = T_AM2000_Margins;

namespace {

// Width of the frame rings, plus 2 for a 3D frame on a non-floating menu; for example border 1,
// bevel 1, inner bevel 0 and 3D gives 4.
int InnerFrame(const TMenuLayoutInput& in)
{
    return in.M(M::Border) + in.M(M::Bevel) + in.M(M::BevelInner) + (in.ThreeD && !in.Floating ? 2 : 0);
}

// Half-open test: a point on the right or bottom edge is outside.
bool Inside(const TRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

// ---- Scroll column ----

TScrollBarGeometry ScrollBarGeometry(const T_AM2000_MenuItemRect& rect, bool mirrored, int height, int barWidth,
                                     int arrowHeight, int rowCount, int firstRow, int lastRow)
{
    // Thumb and PixelsPerRow keep their defaults when there are no rows or no room between the
    // arrows.
    TScrollBarGeometry g;
    // The bar sits 5 pixels beyond the content edge: ContentRight 100 gives left 105; mirrored,
    // ContentLeft 20 with barWidth 10 gives 5.
    const int left = mirrored ? rect.ContentLeft - 5 - barWidth : rect.ContentRight + 5;
    const int top = rect.FrameWidth, bottom = height - rect.FrameWidth;
    // The column also covers the 5-pixel gap, so a press there counts as on the scroll column.
    g.Column = mirrored ? TRect(left, top, rect.ContentLeft, bottom) : TRect(rect.ContentRight, top, left + barWidth, bottom);
    g.Up = TRect(left, top, left + barWidth, top + arrowHeight);
    g.Down = TRect(left, bottom - arrowHeight, left + barWidth, bottom);
    const int track = std::max(0, g.Down.top - g.Up.bottom);
    if (rowCount > 0 && track > 0) {
        const int visible = lastRow - firstRow + 1;
        // The thumb length is proportional to the rows shown, at least 6 pixels: track 100 with 5
        // of 20 rows shown gives 25, and firstRow 4 gives offset 20; the bottom is clipped to the
        // down arrow.
        const int length = std::max(6, track * visible / rowCount);
        const int offset = track * firstRow / rowCount;
        g.Thumb = TRect(left, g.Up.bottom + offset, left + barWidth, std::min(g.Up.bottom + offset + length, g.Down.top));
        // ThumbRows divides a drag distance by this to get a number of rows.
        g.PixelsPerRow = static_cast<double>(track) / rowCount;
    }
    return g;
}

// ---- Hit test ----

int MenuHitTest(const TMenuHitInput& h, int x, int y, int last)
{
    if (!h.HasContent || !h.Layout || !h.In)
        return selNone;
    const TMenuLayoutInput& in = *h.In;
    const int frame = InnerFrame(in);
    // Points on the frame select nothing.
    if (x < frame || y < frame || x >= h.Width - frame || y >= h.Height - frame)
        return selNone;
    if (in.TitleVisible) {
        const int w = in.TitleWidth;
        switch (in.TitlePosition) {
        case atLeft: if (x < frame + w) return selNone; break;
        case atRight: if (x >= h.Width - frame - w) return selNone; break;
        case atTop: if (y < frame + w) return selNone; break;
        case atBottom: if (y >= h.Height - frame - w) return selNone; break;
        }
    }
    // The tear-off strip is measured from the window's top and is tested before the rows, so it
    // wins over them.
    if (in.Draggable && !in.Floating && y < TearOffHeight + 4)
        return selTearOff;
    // The expand button answers only where it is drawn: its own band, 3 pixels under the rows.
    const auto onExpand = [&](int bandTop) { return y >= bandTop + 3 && y < bandTop + 3 + ExpandButtonHeight; };
    if (h.HasExpand && !h.Scroll && onExpand(h.Layout->RowsBottom()))
        return selExpand;
    // Inside the column, a point on no part returns last, so the selection stays; the track is
    // tested only within the thumb's horizontal span.
    if (h.Scroll && x >= h.Bar.Column.left && x < h.Bar.Column.right) {
        if (Inside(h.Bar.Up, x, y))
            return selScrollUp;
        if (Inside(h.Bar.Down, x, y))
            return selScrollDown;
        if (x >= h.Bar.Thumb.left && x < h.Bar.Thumb.right) {
            if (Inside(h.Bar.Thumb, x, y))
                return selThumb;
            if (y >= h.Bar.Thumb.bottom && y < h.Bar.Down.top)
                return selTrackBelow;
            if (y < h.Bar.Thumb.top && y >= h.Bar.Up.bottom)
                return selTrackAbove;
        }
        return last;
    }
    // With scrolling, the expand band has its own place, and a point in the band but off the
    // button keeps last.
    if (h.HasExpand && h.Scroll && y >= ExpandBandTop(*h.Layout, in, h.Height, true))
        return onExpand(ExpandBandTop(*h.Layout, in, h.Height, true)) ? selExpand : last;
    const std::vector<TMenuRow>& rows = h.Layout->Rows;
    if (rows.empty())
        return last;
    // Rows scrolled out above are skipped by shifting tops up: FirstTop 4 and a first row at Top
    // 104 give shift 100, so that row is tested at 4.
    const int first = std::clamp(h.FirstRow, 0, static_cast<int>(rows.size()) - 1);
    const int shift = rows[static_cast<size_t>(first)].Top - h.Layout->FirstTop;
    // A negative LastRow means through the final row.
    const int end = h.LastRow < 0 ? static_cast<int>(rows.size()) - 1 : std::min<int>(h.LastRow, static_cast<int>(rows.size()) - 1);
    for (int r = first; r <= end; ++r) {
        const int top = rows[static_cast<size_t>(r)].Top - shift;
        if (y >= top && y < top + rows[static_cast<size_t>(r)].Height)
            return r;
    }
    return last;
}

// ---- Stepping ----

TStepResult StepToSelectable(const std::vector<bool>& selectable, int target, int direction, bool hasExpand)
{
    TStepResult result;
    const int n = static_cast<int>(selectable.size());
    if (n == 0)
        return result;
    // Any negative direction is -1; zero or positive is 1.
    direction = direction < 0 ? -1 : 1;
    bool wrapped = false;
    // Moving up past row 0 wraps once to the bottom and a second wrap gives up; moving past the
    // end never wraps and only sets Expand. For example, with {false, true, false}, target 0 and
    // direction -1, the step goes 0, then wraps to 2, then reaches 1.
    for (int guard = 0; guard <= n + 1; ++guard) {
        if (target < 0) {
            if (wrapped)
                return result;
            wrapped = true;
            target = n - 1;
        }
        if (target >= n) {
            result.Expand = hasExpand;
            return result;
        }
        if (selectable[static_cast<size_t>(target)]) {
            result.Row = target;
            return result;
        }
        target += direction;
    }
    return result;
}

// ---- Scrolling ----

int FirstRowThatFits(const TMenuLayout& layout, const TMenuLayoutInput& in, int height, int lastRow)
{
    if (layout.Rows.empty())
        return 0;
    lastRow = std::clamp(lastRow, 0, static_cast<int>(layout.Rows.size()) - 1);
    int first = lastRow;
    // Pulls the start up one row at a time while the window starting one row higher still reaches
    // lastRow.
    while (first > 0 && LastRowThatFits(layout, in, height, first - 1) >= lastRow)
        --first;
    return first;
}

int ThumbRows(int d, double pixelsPerRow)
{
    // Moves under one row's pixels give 0; otherwise the result is rounded: d 27 at 10 pixels per
    // row gives 3.
    if (pixelsPerRow <= 0 || std::abs(d) < pixelsPerRow)
        return 0;
    return static_cast<int>(std::nearbyint(d / pixelsPerRow));
}

TScrollRange ScrollByThumb(const TMenuLayout& layout, const TMenuLayoutInput& in, int height, TScrollRange now,
                           int rows)
{
    const int count = static_cast<int>(layout.Rows.size());
    // Scrolling up fixes First and refits Last, and scrolling down fixes Last and refits First, so
    // the end the drag moved toward stays exact; zero rows changes nothing.
    if (rows < 0) {
        now.First = std::max(0, now.First + rows);
        now.Last = LastRowThatFits(layout, in, height, now.First);
    } else if (rows > 0) {
        now.Last = std::min(count - 1, now.Last + rows);
        now.First = FirstRowThatFits(layout, in, height, now.Last);
    }
    return now;
}

TScrollRange ScrollByArea(const TMenuLayout& layout, const TMenuLayoutInput& in, int height, TScrollRange now,
                          int area)
{
    const int count = static_cast<int>(layout.Rows.size());
    switch (area) {
    case selScrollUp:
        if (now.First > 0)
            --now.First;
        break;
    case selScrollDown:
        // First advances only while the last row is not yet shown.
        if (now.Last < count - 1)
            ++now.First;
        break;
    case selTrackBelow: {
        const int shown = now.Last - now.First + 1;
        // A page down moves by the rows shown, but never past the start that still shows the final
        // row.
        now.First = std::min(now.First + shown, FirstRowThatFits(layout, in, height, count - 1));
        break;
    }
    // A page up moves back by Last - First rows: First 10 and Last 14 give 6.
    case selTrackAbove: now.First = std::max(0, 2 * now.First - now.Last); break;
    // Other area codes return the range unchanged, without refitting Last.
    default: return now;
    }
    now.Last = LastRowThatFits(layout, in, height, now.First);
    return now;
}

// ---- Accelerators ----

int FindAcceleratorRow(const std::vector<TAcceleratorRow>& rows, char key)
{
    // The first enabled non-separator row whose split caption matches wins; -1 means no row
    // matches.
    for (size_t i = 0; i < rows.size(); ++i) {
        const TAcceleratorRow& r = rows[i];
        if (r.Separator || !r.Enabled || IsSeparatorCaption(r.Caption))
            continue;
        if (IsItemAccelKey(key, SplitCaption(r.Caption).Caption))
            return static_cast<int>(i);
    }
    return -1;
}

// ---- Submenus ----

TPoint SubmenuAnchor(const TAnchorInput& a, const TMenuLayoutInput& in)
{
    // 5 pixels inside the rows' edge on the opening side.
    const int column = a.ScrollBarWidth + 5;
    // With ClientWidth 200 and a 12-pixel bar on the right, x is 200 - 5 - 17 = 178.
    int x = a.ClientWidth - 5 - (a.Scroll && !a.ScrollOnLeft ? column : 0);
    if (a.OpensLeftwards || a.TopRightToLeft)
        x = 5 + (a.Scroll && a.ScrollOnLeft ? column : 0);
    // Taken relative to the inner frame and less the scrolled-out height.
    const int y = a.RowTop - InnerFrame(in) - a.ScrollShift;
    return TPoint(x, y);
}

TSubmenuTiming SubmenuTiming(const TSubmenuQuery& q)
{
    if (!q.HasSubmenu)
        return {TSubmenuAction::Delayed, SubmenuDelay};
    // While customising, a submenu opens at once only over the selected drop target; otherwise the
    // default timing is returned.
    if (q.CustomisationObject)
        return q.DropTargetIsSelected ? TSubmenuTiming{TSubmenuAction::Now, 0} : TSubmenuTiming{};
    if (q.DragOrCustomising)
        return {TSubmenuAction::Now, 0};
    return {TSubmenuAction::Delayed, q.ChildOpen ? ImmediateSubmenuDelay : SubmenuDelay};
}

// ---- Jitter ----

bool InMoveBox(const TRect& box, int x, int y) { return Inside(box, x, y); }
// With the half-open test, the box holds x - 2 to x + 1, so moves of up to 2 pixels left or up and
// 1 pixel right or down stay inside.
TRect MoveBoxAround(int x, int y) { return TRect(x - 2, y - 2, x + 2, y + 2); }

// ---- Selection fade ----

int FadeSteps(int opacity) { return std::max(opacity, 0) / 10; }
// Step 0 gives 100 and step equal to steps gives 0: 5 steps at step 2 gives 60, and opacity 55
// gives 5 steps.
int FadePercent(int step, int steps) { return steps > 0 ? 100 * (steps - step) / steps : 0; }
// 60 percent gives 153.
int PercentToAlpha(int percent) { return static_cast<int>(std::nearbyint(percent * 255.0 / 100.0)); }

// ---- Keys ----

TMenuKey MenuKeyAction(unsigned key, bool ctrl, bool shift)
{
    switch (key) {
    case 0x26: return TMenuKey::Previous;
    case 0x24: return TMenuKey::First;
    case 0x21: return TMenuKey::PageUp;
    case 0x28: return ctrl ? TMenuKey::Expand : TMenuKey::Next;
    case 0x23: return ctrl ? TMenuKey::Expand : TMenuKey::Last;
    case 0x22: return ctrl ? TMenuKey::Expand : TMenuKey::PageDown;
    // Shift reverses this key; Ctrl turns the 0x28, 0x23 and 0x22 keys into Expand.
    case 0x09: return shift ? TMenuKey::Previous : TMenuKey::Next;
    case 0x27: return TMenuKey::Right;
    case 0x25: return TMenuKey::Left;
    case 0x1B: return TMenuKey::Escape;
    case 0x0D: return TMenuKey::Enter;
    case 0x70: return TMenuKey::Help;
    case 0x10:
    case 0x11: return TMenuKey::Nothing;
    // Any key not listed is tried as an accelerator.
    default: return TMenuKey::Accelerator;
    }
}
