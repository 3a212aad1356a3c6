/*
 * Computes the geometry and choices of a popup menu window without a platform. Rows are measured
 * into a TMenuLayout, which the window size, scroll and expand-band routines then read; PlaceMenu
 * fits the window onto a monitor, and the animation routines choose and step the opening effect.
 * MenuItemRect turns the layout and margins into the horizontal positions of glyph, caption,
 * shortcut and arrow, and the hidden-row, tear-off, title and gradient routines give the
 * rectangles and colours that the painter fills. The routines keep no state between calls; the
 * order that matters is that MeasureMenu runs first and its layout feeds the others.
 */
#include "MenuWindowCore.h"

#include "MenuUtilsCore.h"

#include <algorithm>
#include <cstddef>
#include <cmath>

using M = T_AM2000_Margins;

// ---- Layout ----

uint32_t TMenuLayout::Packed(int row) const
{
    // at throws for a row outside the layout; the low 16 bits carry the top and the high bits the
    // height.
    const TMenuRow& r = Rows.at(static_cast<size_t>(row));
    return (static_cast<uint32_t>(r.Top) & 0xFFFF) | (static_cast<uint32_t>(r.Height) << 16);
}

// A positive margin is the line height itself; zero or a negative one adjusts the text height plus
// 7, so text 13 with margin -2 gives 18.
int MenuLineHeight(int itemMargin, int textHeight) { return itemMargin > 0 ? itemMargin : textHeight + 7 + itemMargin; }

int MenuRowHeight(const TMenuRowInput& row, const TMenuLayoutInput& in)
{
    if (IsSeparatorCaption(row.Caption)) {
        static const std::string kinds = "-.= :";
        static const int extra[] = {0, 1, 2, 2, 4};
        // The extra pixels follow the separator's first character: '-' 0, '.' 1, '=' and ' ' 2,
        // ':' 4.
        return in.M(M::Separator) + extra[kinds.find(row.Caption[0])];
    }
    int height;
    if (row.ControlHeight >= 0) {
        height = row.ControlHeight;
    } else {
        const int line = MenuLineHeight(in.M(M::Item), in.TextHeight);
        height = (line - 3) * LineCount(SplitCaption(row.Caption).Caption) + 3 + 2 * in.M(M::Frame);
    }
    // Hidden rows shown among regular ones get 2 extra pixels unless the input asks to draw them
    // as regular rows.
    if (row.Hidden && !in.HiddenAsRegular)
        height += 2;
    // Bitmap, standard glyph and image only raise the height to their own minimum; none of them
    // shrinks a taller row.
    if (row.BitmapHeight > 0)
        height = std::max(height, row.BitmapHeight + 4);
    if (row.StandardGlyph)
        height = std::max(height, 20);
    if (row.ImageHeight > 0)
        height = std::max(height, row.ImageHeight + 4);
    return height;
}

namespace {

int FrameOuter(const TMenuLayoutInput& in) { return in.M(M::Border) + in.M(M::Bevel) + in.M(M::BevelInner); }

TMenuLayout MeasureOnce(const std::vector<TMenuRowInput>& rows, const TMenuLayoutInput& in, bool hiddenShown,
                        int& hiddenCount)
{
    TMenuLayout layout;
    layout.HiddenShown = hiddenShown;
    // Rows start just inside border and bevels; the 3D edge and the tear-off bar, in fixed windows
    // only, and a top title push the first row down.
    int y = FrameOuter(in);
    layout.ItemsLeft = y + in.M(M::Frame);
    if (in.ThreeD && !in.Floating) {
        y += 2;
        layout.ItemsLeft += 2;
    }
    if (in.Draggable && !in.Floating)
        y += TearOffHeight + 2;
    if (in.TitleVisible && in.TitlePosition == atTop)
        y += in.TitleWidth;
    layout.FirstTop = y;

    int widestSum = 0;
    bool anyShortCut = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TMenuRowInput& row = rows[i];
        // Invisible rows and, unless shown, hidden ones take no place; while customising every row
        // is laid out.
        if (!row.Visible && !in.Customising)
            continue;
        if (row.Hidden && !hiddenShown && !in.Customising) {
            // Counted so that MeasureMenu can tell when hiding left nothing to show and the expand
            // band is needed.
            ++hiddenCount;
            continue;
        }
        const int height = row.MeasuredHeight >= 0 ? row.MeasuredHeight : MenuRowHeight(row, in);
        layout.Rows.push_back({y, height, static_cast<int>(i)});
        y += height + in.M(M::Space);
        // A pre-measured width wins; a control row uses its own width less the side margins; a
        // plain caption is capped at CaptionWidthCap.
        const int caption = row.MeasuredWidth >= 0   ? row.MeasuredWidth
                            : row.ControlHeight >= 0 ? row.ControlWidth - in.M(M::Left) - in.M(M::Right)
                                                     : std::min(row.CaptionWidth, CaptionWidthCap);
        layout.CaptionWidth = std::max(layout.CaptionWidth, caption);
        layout.ShortCutWidth = std::max(layout.ShortCutWidth, row.ShortCutWidth);
        anyShortCut = anyShortCut || row.ShortCutWidth > 0;
        if (!in.LeftAlignedShortCuts)
            widestSum = std::max(widestSum, caption + row.ShortCutWidth + (row.ShortCutWidth > 0 ? 10 : 0));
    }
    const bool columns = in.LeftAlignedShortCuts || (!in.RightToLeft && in.Alignment == taRightJustify) ||
                         (in.RightToLeft && in.Alignment == taLeftJustify);
    // Example: rows (80, no shortcut) and (40, shortcut 30) give 80 + 30 + 4 = 114 in columns, but
    // max(80, 40 + 30 + 10) = 80 otherwise.
    layout.ContentWidth = columns ? layout.CaptionWidth + layout.ShortCutWidth + (anyShortCut ? 4 : 0) : widestSum;
    layout.ContentWidth += in.M(M::Left) + in.M(M::Right);
    if (in.TitleVisible && in.TitlePosition == atLeft)
        layout.ItemsLeft += in.TitleWidth;
    // A separator as the last laid-out row is dropped; its height was already added to y, but
    // RowsBottom reads the rows kept.
    if (!layout.Rows.empty() && IsSeparatorCaption(rows[static_cast<size_t>(layout.Rows.back().Item)].Caption))
        layout.Rows.pop_back();
    layout.HasHiddenItems = hiddenCount > 0;
    return layout;
}

}  // namespace

TMenuLayout MeasureMenu(const std::vector<TMenuRowInput>& rows, const TMenuLayoutInput& in)
{
    int hidden = 0;
    TMenuLayout layout = MeasureOnce(rows, in, in.HiddenShown, hidden);
    // When every row that would show is hidden, the menu is measured again with hidden rows shown;
    // that pass counts none, so HasHiddenItems ends false.
    if (layout.Rows.empty() && hidden > 0) {
        hidden = 0;
        layout = MeasureOnce(rows, in, true, hidden);
    }
    return layout;
}

int MenuWindowHeight(const TMenuLayout& layout, const TMenuLayoutInput& in)
{
    int height = layout.RowsBottom() + FrameOuter(in);
    if (in.BackgroundHeight > 0)
        height = std::max(height, in.BackgroundHeight);
    if (in.TitleVisible && in.TitlePosition == atBottom)
        height += in.TitleWidth;
    // Room for the expand band below the rows.
    if (layout.HasHiddenItems)
        height += ExpandButtonHeight + 6;
    if (in.ThreeD && !in.Floating)
        height += 2;
    return height;
}

int MenuWindowWidth(const TMenuLayout& layout, const TMenuLayoutInput& in, bool scrolling)
{
    // Frame and frame margin are counted on both sides around the content width.
    int width = 2 * (FrameOuter(in) + in.M(M::Frame)) + layout.ContentWidth;
    if (in.BackgroundWidth > 0)
        width = std::max(width, in.BackgroundWidth);
    if (in.TitleVisible && (in.TitlePosition == atLeft || in.TitlePosition == atRight))
        width += in.TitleWidth;
    if (in.ThreeD && !in.Floating)
        width += 4;
    // The scroll column takes the bar's width plus 5 pixels, the same amount MenuItemRect removes
    // from the content.
    if (scrolling)
        width += in.ScrollBarWidth + 5;
    return width;
}

int ExpandBandTop(const TMenuLayout& layout, const TMenuLayoutInput& in, int height, bool scrolling)
{
    // Without scrolling the band follows the last row; with scrolling it is pinned to the foot of
    // the window, above a bottom title.
    if (!scrolling)
        return layout.RowsBottom();
    const int title = in.TitleVisible && in.TitlePosition == atBottom ? in.TitleWidth : 0;
    return height - FrameOuter(in) - (in.ThreeD && !in.Floating ? 2 : 0) - title - (ExpandButtonHeight + 6);
}

int LastRowThatFits(const TMenuLayout& layout, const TMenuLayoutInput& in, int height, int firstRow)
{
    if (layout.Rows.empty())
        return -1;
    firstRow = std::clamp(firstRow, 0, static_cast<int>(layout.Rows.size()) - 1);
    // A row fits when its bottom stays 10 pixels above the usable height; the expand band keeps
    // its place at the foot.
    const int usable = height - 2 * in.M(M::Border) - (in.ThreeD && !in.Floating ? 4 : 0);
    int bottom = usable - 10;
    if (layout.HasHiddenItems)
        bottom = std::min(bottom, ExpandBandTop(layout, in, height, true));
    // Rows before firstRow are scrolled out, so each row's top is moved up by firstRow's distance
    // from FirstTop.
    const int shift = layout.Rows[static_cast<size_t>(firstRow)].Top - layout.FirstTop;
    int last = firstRow;
    for (size_t i = static_cast<size_t>(firstRow); i < layout.Rows.size(); ++i) {
        if (layout.Rows[i].Top - shift + layout.Rows[i].Height > bottom)
            break;
        // firstRow is returned even when it is too tall to fit itself.
        last = static_cast<int>(i);
    }
    return last;
}

int ClampFirstRow(const TMenuLayout& layout, const TMenuLayoutInput& in, int height, int firstRow)
{
    const int rows = static_cast<int>(layout.Rows.size());
    if (rows == 0)
        return 0;
    firstRow = std::clamp(firstRow, 0, rows - 1);
    // Steps back while the earlier start would still show the last row, so a scrolled menu leaves
    // no empty space below its end.
    while (firstRow > 0 && LastRowThatFits(layout, in, height, firstRow - 1) == rows - 1)
        --firstRow;
    return firstRow;
}

std::vector<TExpandStrip> ExpandingStrips(const TMenuLayout& layout, const std::vector<bool>& hidden,
                                          int spacing, int bufferHeight, int visibleHeight)
{
    // The runs of hidden rows, each with the gap under its last row.
    std::vector<std::pair<int, int>> runs;  // top, height
    int total = 0;
    for (size_t i = 0; i < layout.Rows.size(); ++i) {
        // hidden is indexed by layout row; rows beyond its end count as shown.
        if (i >= hidden.size() || !hidden[i])
            continue;
        const TMenuRow& r = layout.Rows[i];
        const int height = r.Height + spacing;
        // Runs merge only when the previous run ends exactly at this row's top, which includes the
        // spacing added to each height.
        if (!runs.empty() && runs.back().first + runs.back().second == r.Top)
            runs.back().second += height;
        else
            runs.emplace_back(r.Top, height);
        total += height;
    }
    std::vector<TExpandStrip> strips;
    // opened is how much of the hidden height shows: all of it when visible equals buffer height,
    // none once the gap reaches the total.
    const int opened = std::clamp(total - (bufferHeight - visibleHeight), 0, total);
    int source = 0, top = 0, done = 0;
    for (size_t k = 0; k < runs.size(); ++k) {
        const auto [runTop, runHeight] = runs[k];
        if (runTop > source)
            strips.push_back({source, runTop - source, top, runTop - source});
        top += runTop - source;
        // Rounded on the running sums, so that the runs together open exactly by `opened`.
        done += runHeight;
        // Example: runs of 10 and 20, total 30, opened 15: the first gets 10*15/30 - 0 = 5, the
        // second 30*15/30 - 5 = 10, together exactly 15.
        const int height = total > 0 ? static_cast<int>(static_cast<long long>(done) * opened / total) -
                                           static_cast<int>(static_cast<long long>(done - runHeight) * opened / total)
                                     : 0;
        strips.push_back({runTop, runHeight, top, height});
        top += height;
        source = runTop + runHeight;
    }
    // The stretch below the last run keeps its full height, as do those between runs.
    if (bufferHeight > source)
        strips.push_back({source, bufferHeight - source, top, bufferHeight - source});
    return strips;
}

int ScrollShift(const TMenuLayout& layout, int firstRow)
{
    // A row outside the layout means no shift.
    if (firstRow < 0 || static_cast<size_t>(firstRow) >= layout.Rows.size())
        return 0;
    return layout.Rows[static_cast<size_t>(firstRow)].Top - layout.FirstTop;
}

// ---- Placement ----

TPlacement PlaceMenu(const TPlacementInput& in)
{
    TPlacement p;
    p.Left = in.Left;
    p.Top = in.Top;
    p.Height = in.TargetHeight;
    const TRect& mon = in.Monitor;
    const int w = in.TargetWidth, h = in.TargetHeight;
    const bool fromBar = in.MenuBar && !in.Submenu;

    // 1. and 2. Horizontal.
    if (!in.HasComponent || !in.LeftwardsRequested) {
        p.OpensLeftwards = false;
        // A submenu of a leftward parent keeps going leftwards while its parent's left minus the
        // width still reaches within 6 pixels of the monitor edge.
        if (in.Submenu && in.ParentOpensLeftwards && in.ParentLeft - w >= mon.left - 6) {
            p.Left = in.ParentLeft + 6;
            p.OpensLeftwards = true;
        } else if (p.Left + w > mon.right) {
            p.OpensLeftwards = true;
            if (in.Submenu) {
                p.Left = in.ParentLeft + 6;
            } else if (in.Centred || fromBar) {
                // A centred or bar menu that overflows on the right slides left to end at the
                // monitor edge instead of flipping.
                p.Left = mon.right - w;
                p.OpensLeftwards = false;
            }
        }
    } else {
        p.OpensLeftwards = true;
        if (p.Left - w < mon.left) {
            p.OpensLeftwards = false;
            if (in.Submenu) {
                p.Left = in.ParentLeft + in.ParentWidth - 6;
            } else if (fromBar && in.VerticalBar) {
                // Beside the bar, not over it.
                p.Left = in.BarItem.right;  // beside the bar, not over it
            } else if (fromBar) {
                p.OpensLeftwards = true;  // against the monitor's left edge (below)
            }
        }
    }
    // A leftward window ends at its left (+1): keep that end on the monitor.
    if (p.OpensLeftwards && p.Left - w + 1 < mon.left)
        p.Left = mon.left + w - 1;
    // 3.
    if (!p.OpensLeftwards)
        p.Left = std::max(p.Left, static_cast<int>(mon.left));
    p.OpensUpwards = false;

    // 4. Vertical. An upward window ends at its top (+1); from a bar it ends above the bar item,
    // or, from a vertical bar, at the monitor's bottom.
    if (p.Top + h > mon.bottom) {
        if (!in.Submenu) {
            int upTop = in.Top;
            if (fromBar)
                upTop = in.VerticalBar ? mon.bottom - 1 : in.Top - (in.BarItem.Height() + 1);
            // Without room above the anchor the window keeps its top and scrolls in what is left.
            if (h < upTop - mon.top) {
                p.OpensUpwards = true;
                p.Top = upTop;
            } else {
                p.Scroll = true;
                p.Height = mon.bottom - in.Top;
            }
        } else if (h < mon.bottom - mon.top) {
            // A submenu too low slides up to end at the monitor bottom; one taller than the
            // monitor fills it and scrolls.
            p.Top = mon.bottom - h;
        } else {
            p.Scroll = true;
            p.Height = mon.bottom - mon.top;
            p.Top = mon.bottom - p.Height;
        }
    }
    // 5.
    if (!p.OpensUpwards)
        p.Top = std::max(p.Top, static_cast<int>(mon.top));
    return p;
}

// ---- Animation ----

bool IsAlphaKind(T_AM2000_Animation k) { return (k >= anVertAlphaSlide && k <= anDoubleAlphaSlide) || k == anAlpha; }
bool IsHorzGrowthKind(T_AM2000_Animation k)
{
    return k == anHorzAlphaSlide || k == anDoubleAlphaSlide || k == anHorzRoll || k == anDoubleRoll ||
           k == anHorzSlide || k == anDoubleSlide || k == anHorzStretch || k == anDoubleStretch;
}
bool IsVertGrowthKind(T_AM2000_Animation k)
{
    return k == anVertAlphaSlide || k == anDoubleAlphaSlide || k == anVertRoll || k == anDoubleRoll ||
           k == anVertSlide || k == anDoubleSlide || k == anVertStretch || k == anDoubleStretch;
}
bool IsSizeKind(T_AM2000_Animation k) { return IsHorzGrowthKind(k) || IsVertGrowthKind(k); }
bool IsStretchKind(T_AM2000_Animation k) { return k >= anVertStretch && k <= anDoubleStretch; }
bool IsRollKind(T_AM2000_Animation k) { return k >= anVertRoll && k <= anDoubleRoll; }

TAnimationChoice ResolveAnimation(T_AM2000_Animation kind, const TAnimationQuery& query)
{
    if (query.NoAnimation)
        return {};
    // A missing callback counts as Failed, which for anDefault falls back to the slide.
    auto ask = [](const std::function<TSpiAnswer()>& f) { return f ? f() : TSpiAnswer::Failed; };
    // The effective kind is the vertical slide, or the horizontal one for a vertical bar.
    const TAnimationChoice slide{anHorzSlide, query.VerticalBar ? anHorzSlide : anVertSlide};
    TAnimationChoice c{kind, kind};
    switch (kind) {
    case anRandom: {
        // Only a zero random bit gives the horizontal slide; any other value, or a missing
        // generator returning 0, decides between the two.
        const T_AM2000_Animation k = (query.RandomBit ? query.RandomBit() : 0) == 0 ? anHorzSlide : anVertSlide;
        c = {k, k};
        break;
    }
    case anSlide: c = slide; break;
    case anStretch: c = {anHorzStretch, anVertStretch}; break;
    case anPopup: c = {anHorzSlide, anDoubleSlide}; break;
    case anRoll: c = {anHorzRoll, anVertRoll}; break;
    case anAlphaSlide: c = {anHorzAlphaSlide, anVertAlphaSlide}; break;
    case anDefault:
        // The first answer decides whether there is any animation; only when it is On does the
        // second choose the alpha fade over the slide.
        switch (ask(query.MenuAnimation)) {
        case TSpiAnswer::Failed: c = slide; break;
        case TSpiAnswer::Off: c = {}; break;
        case TSpiAnswer::On: c = ask(query.MenuFade) == TSpiAnswer::On ? TAnimationChoice{anAlpha, anAlpha} : slide; break;
        }
        break;
    default: break;
    }
    if (query.SiblingWithoutFlag)
        c.Effective = anNone;
    return c;
}

TAnimationStart AnimationStart(T_AM2000_Animation effective, int targetWidth, int targetHeight, int steps, int divisor)
{
    steps = std::max(steps, 1);
    divisor = std::max(divisor, 1);
    TAnimationStart s;
    s.Width = targetWidth;
    s.Height = targetHeight;
    if (IsHorzGrowthKind(effective)) {
        // Example: target 200 by 300, 10 steps, divisor 4: a horizontal kind gets step 20 and
        // width 50; a vertical one step 30 and height 75 - 30 = 45.
        s.HorzStep = std::max(targetWidth / steps, 3);
        s.Width = targetWidth / divisor;
    }
    if (IsVertGrowthKind(effective)) {
        s.VertStep = std::max(targetHeight / steps, 3);
        s.Height = targetHeight / divisor - s.VertStep;
    }
    // Never below 1 pixel, even when the division gives 0 or the step exceeds the start height.
    s.Width = std::max(s.Width, 1);
    s.Height = std::max(s.Height, 1);
    return s;
}

TSizeStep NextSizeStep(int width, int height, int targetWidth, int targetHeight, int horzStep, int vertStep)
{
    TSizeStep s{width, height, false, false};
    // Already at or past target in both directions: nothing grows and Done stays false.
    if (width >= targetWidth && height >= targetHeight)
        return s;
    s.Grew = true;
    if (width < targetWidth) {
        // When the next step would reach the target, Done is set and the size is returned
        // unchanged; the caller is expected to jump to the target size.
        if (width + horzStep >= targetWidth) {
            s.Done = true;
            return s;
        }
        s.Width += horzStep;
    }
    if (height < targetHeight) {
        // If width was grown in this call, the size returned already holds the new width.
        if (height + vertStep >= targetHeight) {
            s.Done = true;
            return s;
        }
        s.Height += vertStep;
    }
    return s;
}

// Example: 10 steps at opacity 75 runs frames 0 to 7, since 7 < 7.5 and 8 is not.
bool AlphaFrameRuns(int frame, int opacity, int steps) { return frame < steps * static_cast<double>(opacity) / 100.0; }
int AlphaOfFrame(int frame, int steps) { return static_cast<int>(std::lround(frame * 255.0 / steps)); }
// Opacity 75 gives 191.25, rounded to 191.
int FinalAlpha(int opacity) { return static_cast<int>(std::lround(opacity * 255.0 / 100.0)); }

int8_t AlphaDelta(uint8_t menu, uint8_t desktop, int steps)
{
    // Integer division truncates toward zero: menu 200, desktop 50, 10 steps gives 15; desktop
    // 200, menu 50 gives -15.
    return static_cast<int8_t>((static_cast<int>(menu) - static_cast<int>(desktop)) / std::max(steps, 1));
}

void ApplyAlphaDeltas(uint8_t* image, const int8_t* deltas, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        image[i] = static_cast<uint8_t>(std::clamp(image[i] + deltas[i], 0, 255));
}

T_AM2000_MenuItemRect MenuItemRect(const TMenuLayout& layout, const TMenuLayoutInput& in, int bufferWidth, bool gutter,
                                   bool scrolling)
{
    T_AM2000_MenuItemRect r;
    // The fixed 3D edge counts 2 pixels per side; a floating window has none but gets 1 extra
    // pixel of content inset.
    r.ThreeD = in.ThreeD && !in.Floating ? 2 : 0;
    r.FrameWidth = in.M(M::Border) + r.ThreeD + in.M(M::Bevel) + in.M(M::BevelInner);
    if (in.TitleVisible && in.TitlePosition == atLeft)
        r.TitleLeftWidth = in.TitleWidth;
    if (in.TitleVisible && in.TitlePosition == atRight)
        r.TitleRightWidth = in.TitleWidth;
    r.BufferWidth = bufferWidth;
    r.ContentLeft = r.FrameWidth + r.TitleLeftWidth + (in.Floating ? 1 : 0);
    r.ContentRight = bufferWidth - r.FrameWidth - r.TitleRightWidth - (in.Floating ? 1 : 0);
    // The scroll column stands beside the rows on the side away from the glyphs.
    if (scrolling && in.RightToLeft)
        r.ContentLeft += in.ScrollBarWidth + 5;
    else if (scrolling)
        r.ContentRight -= in.ScrollBarWidth + 5;
    r.CaptionWidth = layout.CaptionWidth;
    r.ShortCutWidth = layout.ShortCutWidth;
    // Left to right: glyphs at the content's left, shortcut right-aligned against the right
    // margin, arrow 2 pixels in from the right; right to left mirrors all three.
    if (!in.RightToLeft) {
        r.CaptionLeft = r.ContentLeft + in.M(M::Left);
        r.ShortCutLeft = r.ContentRight - in.M(M::Right) - r.ShortCutWidth;
        r.GlyphLeft = r.ContentLeft;
        r.GlyphWidth = gutter ? in.M(M::Gutter) : in.M(M::Left) - 3;
        r.ArrowWidth = in.M(M::Right) - 4;
        r.ArrowLeft = r.ContentRight - r.ArrowWidth - 2;
    } else {
        r.ShortCutLeft = r.ContentLeft + in.M(M::Left);
        r.CaptionLeft = r.ContentRight - in.M(M::Right) - r.CaptionWidth;
        r.GlyphLeft = r.ContentRight - in.M(M::Right) + 4;
        r.GlyphWidth = gutter ? in.M(M::Gutter) : in.M(M::Right) - 3;
        r.ArrowWidth = in.M(M::Left) - 4;
        r.ArrowLeft = r.ContentLeft;
    }
    const int inner = in.M(M::Bevel) + r.ThreeD + in.M(M::BevelInner);
    // The background skips the gutter only when the left margin is wide enough to contain it.
    const int gutterWidth = gutter && in.M(M::Left) >= in.M(M::Gutter) ? in.M(M::Gutter) : 0;
    r.BackLeft = inner + r.TitleLeftWidth + gutterWidth;
    r.BackWidth = bufferWidth - r.TitleRightWidth - 2 * inner - gutterWidth;
    return r;
}

TSeparatorIndent SeparatorIndent(T_AM2000_Flags flags, const TMenuLayoutInput& in, bool gutter)
{
    TSeparatorIndent s;
    // The flags are checked in priority order; only the first set one applies, and none leaves
    // both indents 0.
    if (flags & FlagBit(mfNoSharpJoints)) {
        s.Left = -(in.M(M::Border) + in.M(M::BevelInner));
        s.Right = in.M(M::Border) + in.M(M::BevelInner) - 2;
    } else if (flags & FlagBit(mfXpControls)) {
        s.Left = in.RightToLeft ? -in.M(M::Border) : in.M(M::Left);
        s.Right = in.RightToLeft ? in.M(M::Right) : -in.M(M::Border);
    } else if (flags & FlagBit(mfLongSeparators)) {
        s.Left = s.Right = 2;
    }
    if (gutter)
        (in.RightToLeft ? s.Right : s.Left) += in.M(M::Gutter);
    return s;
}

TReadingOrder ReadingOrder(TBiDiMode mode)
{
    // The three right-to-left modes differ in their first two flags; each carries its own state
    // bit; any other mode returns the default order.
    switch (mode) {
    case bdRightToLeft: return {true, true, true, isRightToLeft};
    case bdRightToLeftNoAlign: return {true, false, true, isRightToLeftNoAlign};
    case bdRightToLeftReadingOnly: return {false, false, true, isRightToLeftReadingOnly};
    default: return {};
    }
}

TAlignment CaptionAlignment(TAlignment alignment, const TReadingOrder& order)
{
    // Centre is never swapped, and left and right swap only when the reading order asks for it.
    if (!order.SwapAlignment || alignment == taCenter)
        return alignment;
    return alignment == taLeftJustify ? taRightJustify : taLeftJustify;
}

int AlignedPopupLeft(int left, int width, TAlignment alignment, bool rightToLeftReading)
{
    const bool rightAligned = alignment == taRightJustify || (rightToLeftReading && alignment == taLeftJustify);
    // Right-aligned popups end at left, unless they are at least as wide as left, in which case
    // they keep left as their left edge.
    if (rightAligned && width < left)
        return left - width;
    if (alignment == taCenter)
        return left - width / 2;
    return left;
}

T_AM2000_its HiddenRowBits(const std::vector<THiddenRow>& rows, size_t row, bool draggable)
{
    if (row >= rows.size())
        return 0;
    const auto hidden = [&rows](size_t i, int offset) {
        const auto at = static_cast<std::ptrdiff_t>(i) + offset;
        return at >= 0 && at < static_cast<std::ptrdiff_t>(rows.size()) && rows[static_cast<size_t>(at)].Hidden;
    };
    const auto separator = [&rows](size_t i, int offset) {
        const auto at = static_cast<std::ptrdiff_t>(i) + offset;
        return at >= 0 && at < static_cast<std::ptrdiff_t>(rows.size()) && rows[static_cast<size_t>(at)].Separator;
    };
    const bool self = rows[row].Hidden;
    bool isHid = self;
    // The first row counts as having a hidden row above it when it is hidden itself, unless a
    // tear-off bar stands there.
    bool prev = row == 0 ? self && !draggable : hidden(row, -1);
    bool succ = row + 1 == rows.size() ? self : hidden(row, 1);
    if (self) {
        // The corrections around separators, in their order.
        if (rows[row].Separator && !hidden(row, -1))
            isHid = false;
        if (separator(row, -1))
            prev = false;
        if (separator(row, 1) && !hidden(row, 2))
            succ = false;
        // A separator between two hidden rows does not break the sunken run: for rows hidden,
        // separator, hidden, both edges stay joined.
        if (!succ && separator(row, 1) && hidden(row, 2))
            succ = true;
        if (!prev && separator(row, -1) && hidden(row, -2))
            prev = true;
    }
    return (isHid ? ItsBit(isHidden) : 0) | (prev ? ItsBit(isHiddenPrev) : 0) | (succ ? ItsBit(isHiddenSucc) : 0);
}

TRect HiddenRowFill(const TRect& row, int border, T_AM2000_its its, int gutter, bool mirrored)
{
    const bool ctl3d = its & ItsBit(isCtl3d);
    TRect r = row;
    // The sunken fill reaches over the border, plus one more pixel on each 3D side not marked as
    // having no sunken edge.
    r.left -= border + (ctl3d && !(its & ItsBit(isNoLeftSunken)) ? 1 : 0);
    r.right += border + (ctl3d && !(its & ItsBit(isNoRightSunken)) ? 1 : 0);
    if (gutter > 0) {
        // The gutter then sets the glyph-side edge, overriding the widening on that side.
        if (mirrored)
            r.right = row.right - gutter;
        else
            r.left = row.left + gutter;
    }
    return r;
}

TTearOffBar TearOffBar(const T_AM2000_MenuItemRect& rect, bool selected, bool firstRowHidden, int rowsTop)
{
    TTearOffBar t;
    const int top = rect.FrameWidth;
    t.Bar = TRect(rect.ContentLeft, top, rect.ContentRight, top + TearOffHeight);
    // The strip under the bar is 2 pixels high when the first row is hidden, otherwise 3, but
    // never reaches past rowsTop and never has negative height.
    const int stripBottom = std::min(t.Bar.bottom + (firstRowHidden ? 2 : 3), std::max(t.Bar.bottom, rowsTop));
    t.Strip = TRect(rect.ContentLeft, t.Bar.bottom, rect.ContentRight, stripBottom);
    // Grip lines are 33 pixels wide around the centre: selected draws two lines at 2 and 4,
    // otherwise three at 1, 3 and 5.
    const int left = (rect.ContentLeft + rect.ContentRight) / 2 - 16;
    for (int y = selected ? 2 : 1; y <= (selected ? 4 : 5); y += 2)
        t.Grip.emplace_back(left, top + y, left + 33, top + y + 1);
    return t;
}

TRect TitleBandRect(const TMenuLayoutInput& in, int bufferWidth, int bufferHeight)
{
    const bool fixed = !in.Floating;
    const int frame = in.M(M::Border) + (in.ThreeD && fixed ? 2 : 0) + in.M(M::Bevel) + in.M(M::BevelInner);
    const TRect inner(frame, frame, bufferWidth - frame, bufferHeight - frame);
    const int w = in.TitleWidth;
    switch (in.TitlePosition) {
    case atLeft: return TRect(inner.left, inner.top, inner.left + w, inner.bottom);
    case atRight: return TRect(inner.right - w, inner.top, inner.right, inner.bottom);
    case atTop: {
        // A top title sits below the tear-off bar in fixed windows, as MeasureOnce also assumes.
        const int top = inner.top + (in.Draggable && fixed ? TearOffHeight + 2 : 0);
        return TRect(inner.left, top, inner.right, top + w);
    }
    case atBottom: return TRect(inner.left, inner.bottom - w, inner.right, inner.bottom);
    }
    // Reached only for a position outside the four cases: the whole inner area.
    return inner;
}

uint32_t BlendStep(uint32_t begin, uint32_t end, int step, int steps)
{
    // Steps 0 or below returns the begin colour; the top byte is always dropped.
    if (steps <= 0)
        return begin & 0xFFFFFF;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int b = static_cast<int>((begin >> shift) & 0xFF), e = static_cast<int>((end >> shift) & 0xFF);
        // Truncates toward zero per channel: 0 to 255 at step 1 of 127 gives 2.
        out |= static_cast<uint32_t>(b + (e - b) * step / steps) << shift;
    }
    return out;
}

std::vector<TGradientStrip> TitleGradient(T_AM2000_Gradient kind, T_AM2000_GradientDirection direction,
                                          const TRect& band, uint32_t begin, uint32_t end)
{
    std::vector<TGradientStrip> strips;
    const int w = band.right - band.left, h = band.bottom - band.top;
    if (w <= 0 || h <= 0)
        return strips;
    if (kind == grDiamond) {
        for (int i = 0; i < 128; ++i) {
            // 128 nested rectangles, each inset by i/512 of the size on every side, so the
            // innermost is inset by almost a quarter; colours run from begin to end.
            const int dx = i * w / 512, dy = i * h / 512;
            strips.push_back({TRect(band.left + dx, band.top + dy, band.right - dx, band.bottom - dy),
                              BlendStep(begin, end, i, 127)});
        }
        return strips;
    }
    const int count = kind == grBlocks ? 16 : 256;
    const bool vertical = direction == gdVertical;
    const int length = vertical ? h : w;
    // A band shorter than the steps gets one strip per pixel, so that both end colours show.
    const int n = std::min(count, length);
    for (int i = 0; i < n; ++i) {
        const int from = i * length / n, to = (i + 1) * length / n;
        const int step = n > 1 ? i * (count - 1) / (n - 1) : 0;
        uint32_t color;
        if (kind == grReflected)
            color = BlendStep(begin, end, step < count / 2 ? step : count - 1 - step, count / 2 - 1);
        else
            color = BlendStep(begin, end, step, count - 1);
        // Vertical strips are laid from the bottom up, so the begin colour is at the band's foot.
        const TRect r = vertical ? TRect(band.left, band.bottom - to, band.right, band.bottom - from)
                                 : TRect(band.left + from, band.top, band.left + to, band.bottom);
        strips.push_back({r, color});
    }
    return strips;
}

TTitleText TitleTextPlace(const TRect& band, T_AM2000_TitlePosition position, TAlignment alignment,
                          T_AM2000_TextDirection direction, int textLength, int textHeight)
{
    const bool upright = position == atTop || position == atBottom;
    const int across = upright ? band.bottom - band.top : band.right - band.left;
    const int along = upright ? band.right - band.left : band.bottom - band.top;
    // Distance of the text's start from the end where it starts reading.
    int d = 10;
    if (alignment == taRightJustify)
        d = along - 10 - textLength;
    else if (alignment == taCenter)
        d = (along - textLength) / 2 + 10;
    TTitleText t;
    if (upright) {
        t.Origin = TPoint(band.left + d, band.top + (across - textHeight) / 2);
    } else if (direction == tdForward) {
        // Reads upwards; the glyphs' tops face left.
        t.Escapement = 900;  // reads upwards; the glyphs' tops face left
        t.Origin = TPoint(band.left + (across - textHeight) / 2, band.bottom - d);
    } else {
        // Reads downwards; the glyphs' tops face right.
        t.Escapement = 2700;  // reads downwards; the glyphs' tops face right
        t.Origin = TPoint(band.left + (across + textHeight) / 2, band.top + d);
    }
    return t;
}

void T_AM2000_MenuItemRect::Shift(int delta)
{
    // Moves every position, ItemTop included; widths, title and back fields stay as they are.
    for (int* field : {&ContentLeft, &ContentRight, &CaptionLeft, &ShortCutLeft, &GlyphLeft, &ArrowLeft, &ItemTop})
        *field += delta;
}

void T_AM2000_MenuItemRect::ClearGeometry()
{
    // Title widths, 3D edge, buffer width and background band apply to the whole window, so they
    // survive the reset of every other field.
    const int titleLeft = TitleLeftWidth, titleRight = TitleRightWidth;
    const int threeD = ThreeD, buffer = BufferWidth, backLeft = BackLeft, backWidth = BackWidth;
    *this = T_AM2000_MenuItemRect{};
    TitleLeftWidth = titleLeft;
    TitleRightWidth = titleRight;
    ThreeD = threeD;
    BufferWidth = buffer;
    BackLeft = backLeft;
    BackWidth = backWidth;
}

void T_AM2000_MenuItemRect::CopyGeometry(const T_AM2000_MenuItemRect& from)
{
    // Takes every field from the other rect, 3D and buffer width included, but keeps this rect's
    // titles and background band.
    const int titleLeft = TitleLeftWidth, titleRight = TitleRightWidth, backLeft = BackLeft, backWidth = BackWidth;
    *this = from;
    TitleLeftWidth = titleLeft;
    TitleRightWidth = titleRight;
    BackLeft = backLeft;
    BackWidth = backWidth;
}
