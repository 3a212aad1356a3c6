// The item painter. A row's background, glyph box, glyph or check mark, caption lines,
// shortcut and arrow, in that order, then customising's drag marks and the selected frame.
#include "ItemPainter.h"

#include "MenuItemCache.h"
#include "MenuUtils.h"
#include "MenuUtilsCore.h"
#include "SkinPaintCore.h"
#include "SkinPictures.h"
#include "framework/ImgList.h"

#include <algorithm>
#include <vector>

using M = T_AM2000_Margins;
using C = T_AM2000_Colors;

namespace {

// Passed to the glyph calls where no colour is to be drawn.
constexpr COLORREF NoColor = 0x1FFFFFFF;

// The submenu arrow; right to left it points left, mirrored at the rectangle's left edge.
void Arrow(HDC dc, int left, int right, int top, int bottom, COLORREF color, bool rightToLeft)
{
    // A triangle 3 pixels wide and 7 tall, with its tip at mid-height. Mirroring maps x to left +
    // right - x - 1: with left 0 and right 100, 92 becomes 7 and 95 becomes 4, so the tip points
    // left.
    const int y = (top + bottom - 5) / 2;
    POINT points[3] = {{right - 8, y}, {right - 8, y + 6}, {right - 5, y + 3}};
    if (rightToLeft)
        for (POINT& p : points)
            p.x = left + (right - p.x) - 1;
    const HBRUSH brush = CreateSolidBrush(color);
    const HPEN pen = CreatePen(PS_SOLID, 1, color);
    const HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
    Polygon(dc, points, 3);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// One painting: the context's canvas, options, pictures and font, read as the steps need them.
class TItemPainter {
public:
    // Borrows the context's references and font for one painting; nothing here is owned or freed.
    explicit TItemPainter(const T_AM2000_ItemDrawContext& context)
        : FContext(context), FOptions(*context.Options), FPictures(context.Pictures), FFont(context.Font)
    {
    }
    void Paint(const TItemPaintInput& in);
    // The check or radio mark in its part of the glyph box.
    void PaintMark(const RECT& markRect, const TGlyphLook& look) const;

private:
    // A menu-text role left at the system clMenuText gives way to the context's MenuTextColor.
    COLORREF Color(C::Role role) const
    {
        TColor value = FOptions.Colors().Get(role);
        if (role == C::MenuText && value == clMenuText)
            value = FContext.MenuTextColor;
        return static_cast<COLORREF>(ResolveColor(value));
    }
    bool ColorNone(C::Role role) const { return FOptions.Colors().Get(role) == clNone; }
    // A sunken colour of clNone means the pattern brush, which is used only on non-empty
    // rectangles.
    void FillSunken(HDC dc, const RECT& r) const
    {
        if (!ColorNone(C::Sunken))
            Fill(dc, r, Color(C::Sunken));
        else if (r.right > r.left && r.bottom > r.top)
            FillRect(dc, &r, SunkenPatternBrush());
    }
    TReadingOrder Order() const
    {
        const T_AM2000_its its = FContext.State;
        return ReadingOrder((its & ItsBit(isRightToLeft))              ? bdRightToLeft
                            : (its & ItsBit(isRightToLeftNoAlign))     ? bdRightToLeftNoAlign
                            : (its & ItsBit(isRightToLeftReadingOnly)) ? bdRightToLeftReadingOnly
                                                                       : bdLeftToRight);
    }
    bool RightToLeft() const { return Order().Mirrored; }
    HFONT MakeFont(bool bold, int pointsLess) const { return MakeMenuFont(FFont, bold, pointsLess); }

    const T_AM2000_ItemDrawContext& FContext;
    T_AM2000_MenuOptions& FOptions;
    const TSkinPictures* FPictures;
    HFONT FFont;
};

void TItemPainter::PaintMark(const RECT& markRect, const TGlyphLook& look) const
{
    const HDC dc = FContext.Canvas;
    const T_AM2000_its its = FContext.State;
    const bool selected = its & ItsBit(isSelected), disabled = its & ItsBit(isDisabled);
    const bool checked = its & ItsBit(isChecked);
    const auto markPicture = (its & ItsBit(isRadio)) ? T_AM2000_Skin::Radio : T_AM2000_Skin::CheckMark;
    const T_AM2000_Margins& margins = FOptions.Margins();
    const auto drawPicture = [&](HBITMAP picture, int cells, int x, int y, unsigned drawFlags) {
        if (disabled)
            DrawGlyphShape(dc, x, y, NoColor, ColorNone(C::DisabledShadow) ? NoColor : Color(C::DisabledShadow),
                           Color(C::DisabledText), picture, cells, 0);
        else
            DrawGlyph(dc, x, y, drawFlags, Color(C::DisabledText), NoColor, picture, cells, 0);
    };
    // The soft and XP looks draw the mark in a box of its own.
    const RECT mb = look.Soft ? RECT(MarkBox(TRect(markRect), margins.Get(M::Border), RightToLeft())) : markRect;
    const bool radio = its & ItsBit(isRadio);
    // A skin picture for the mark, when present, draws in every state, checked or not.
    if (FPictures->Has(markPicture)) {
        FPictures->Get(markPicture).DrawGlyph(dc, TRect(mb), its);
    } else if (checked || (radio && look.Framed)) {
        if (look.Soft && checked) {
            // In the soft look a checked mark gets a filled, framed box, with a different derived
            // colour when the row is selected.
            Fill(dc, mb, Color(selected ? C::Derived24 : C::Derived23));
            Band(dc, mb, 1, Color(C::Frame), Color(C::Frame));
        }
        const int midX = (mb.left + mb.right) / 2, midY = (mb.top + mb.bottom) / 2;
        if (!look.Framed) {
            // The system bitmap is centred in the box; one whose size cannot be read is skipped.
            const HBITMAP picture = radio ? SystemRadioItem() : SystemCheckMark();
            BITMAP b{};
            if (picture && GetObjectA(picture, sizeof b, &b))
                drawPicture(picture, 1, midX - b.bmWidth / 2, midY - b.bmHeight / 2, 0);
        } else {
            // Drawn marks, in a 16-pixel cell centred in the box.
            const int x = midX - 8, y = midY - 8;
            // The ink dims for disabled items; the cell's top-left corner is 8 pixels up and left
            // of the box centre.
            const COLORREF ink = disabled ? Color(C::DisabledText) : Color(C::MenuText);
            const auto polygon = [&](const std::vector<TPoint>& points, bool filled) {
                std::vector<POINT> p;
                for (const TPoint& t : points)
                    p.push_back(POINT{t.x, t.y});
                const HPEN pen = CreatePen(PS_SOLID, 1, ink);
                const HBRUSH brush = filled ? CreateSolidBrush(ink) : nullptr;
                const HGDIOBJ oldPen = SelectObject(dc, pen);
                const HGDIOBJ oldBrush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
                Polygon(dc, p.data(), static_cast<int>(p.size()));
                SelectObject(dc, oldPen);
                SelectObject(dc, oldBrush);
                DeleteObject(pen);
                if (brush)
                    DeleteObject(brush);
            };
            // Radio: an outlined circle, with a dot when checked. Check: a filled tick.
            if (radio) {
                polygon(RadioCirclePoints(x, y), false);
                if (checked)
                    Fill(dc, RECT(RadioDot(x, y)), ink);
            } else {
                polygon(XpTickPoints(x, y), true);
            }
        }
    }
}

void TItemPainter::Paint(const TItemPaintInput& in)
{
    const HDC dc = FContext.Canvas;
    const T_AM2000_MenuItemRect& rect = FContext.Rect;
    const int top = rect.ItemTop, bottom = rect.ItemBottom;
    const RECT rowRect{rect.ContentLeft, top, rect.ContentRight, bottom};
    const bool gutter = !ColorNone(C::Gutter);
    const TCaptionParts parts = SplitCaption(in.Caption);
    const T_AM2000_its its = FContext.State;
    const T_AM2000_Flags flags = FOptions.Flags();
    const T_AM2000_Margins& margins = FOptions.Margins();
    const bool hidden = its & ItsBit(isHidden), graphBack = its & ItsBit(isGraphBack);
    const bool selected = its & ItsBit(isSelected), disabled = its & ItsBit(isDisabled);
    const bool checked = its & ItsBit(isChecked);
    // A selected row is highlighted unless it is disabled and mfNoHighDisabled is set.
    const bool highlight = selected && !(disabled && (flags & FlagBit(mfNoHighDisabled)));
    TImageList* const images = in.Images;
    const int imageIndex = in.ImageIndex, glyph = in.GlyphIndex;
    const TBitmap* const bitmap = in.Bitmap;
    // An image-list entry, a glyph index or a bitmap each count as a glyph; drawing prefers them
    // in that order.
    const bool hasImage = images && imageIndex >= 0;
    const bool hasGlyph = hasImage || glyph >= 0 || bitmap;

    // Background.
    const T_AM2000_Skin& skin = FOptions.Skin();
    RECT back = rowRect;
    // A gutter strip needs a gutter colour, a positive gutter width and a left margin at least
    // that wide.
    const bool gutterStrip = gutter && margins.Get(M::Gutter) > 0 && margins.Get(M::Left) >= margins.Get(M::Gutter);
    if (gutterStrip) {
        const int gutterWidth = margins.Get(M::Gutter), border = margins.Get(M::Border);
        // The strip runs from the outer border to the gutter width, and the background starts
        // where it ends. Example: row left 30, gutter 24, border 2: the strip covers 28..54 and
        // the background starts at 54.
        const RECT strip = RightToLeft() ? RECT{rowRect.right - gutterWidth, top, rowRect.right + border, bottom}
                                         : RECT{rowRect.left - border, top, rowRect.left + gutterWidth, bottom};
        Fill(dc, strip, Color(C::Gutter));
        (RightToLeft() ? back.right : back.left) = RightToLeft() ? strip.left : strip.right;
    }
    const bool skinSelected = selected && FPictures->Has(T_AM2000_Skin::ItemBackgroundHighlight);
    // The branches are in priority order: empty caption, skin painter, skin pictures, hidden band,
    // highlight, plain fill.
    if (in.Caption.empty()) {
        // An empty caption has no background of its own: the menu's shows.
    } else if (skin.OnPaintItemBackground) {
        // The skin's painter takes the row in every state, over the menu's background.
        if (!graphBack)
            Fill(dc, back, Color(C::Menu));
        skin.OnPaintItemBackground(dc, TRect(back), its);
    } else if (skinSelected || (hidden && FPictures->Has(T_AM2000_Skin::ItemBackgroundSunken))) {
        const TItemPicture which = ItemBackgroundPicture(its, FPictures->Has(T_AM2000_Skin::ItemBackgroundPressed));
        const auto picture = which == TItemPicture::Pressed     ? T_AM2000_Skin::ItemBackgroundPressed
                             : which == TItemPicture::Highlight ? T_AM2000_Skin::ItemBackgroundHighlight
                                                                : T_AM2000_Skin::ItemBackgroundSunken;
        // A selected item without a glyph is highlighted over the glyph column too.
        DrawItemPicture(dc, FPictures->Get(picture), skin, skinSelected && !hasGlyph ? rowRect : back, its);
    } else if (hidden) {
        const TRect sunken = HiddenRowFill(TRect(rowRect.left, top, rowRect.right, bottom), margins.Get(M::Border), its,
                                           gutterStrip ? margins.Get(M::Gutter) : 0, RightToLeft());
        // Skipped only on a graphic background with no sunken colour, so the graphic shows
        // through.
        if (!(graphBack && ColorNone(C::Sunken)))
            FillSunken(dc, sunken);
        // The band's edges: none where the neighbour is hidden too, so a run reads as one band.
        if (its & ItsBit(isCtl3d)) {
            if (!(its & ItsBit(isHiddenPrev)))
                Fill(dc, RECT{sunken.left, top - 1, sunken.right, top}, Color(C::Line));
            if (!(its & ItsBit(isHiddenSucc)))
                Fill(dc, RECT{sunken.left, bottom - 1, sunken.right, bottom}, Color(C::LineShadow));
        }
    } else if (highlight) {
        RECT sel = rowRect;
        if (flags & FlagBit(mfNoSharpJoints))
            InflateRect(&sel, margins.Get(M::Border) + margins.Get(M::BevelInner), 0);
        if (!(graphBack && ColorNone(C::Highlight)))
            Fill(dc, sel, (its & ItsBit(isPressed)) ? Color(C::Pressed) : Color(C::Highlight));
    } else if (!graphBack) {
        Fill(dc, back, Color(C::Menu));
    }

    // A mark is drawn for checked, radio or checkable items; beside a glyph, only in the centred
    // look, where the box splits.
    const TGlyphLook look = GlyphLook(flags, its);
    // With a check box beside glyphs the column splits: the box at the left, the glyph right.
    const bool mark =
        (checked || (its & ItsBit(isRadio)) || (its & ItsBit(isCheckable))) && (!hasGlyph || look.Centred);
    // One pixel narrower than the glyph column; hidden rows are inset one pixel at the top and
    // bottom.
    const RECT box{rect.GlyphLeft, top + (hidden ? 1 : 0), rect.GlyphLeft + rect.GlyphWidth - 1, bottom - (hidden ? 1 : 0)};
    RECT glyphBox = box, markRect = box;
    // Centred look: the box splits at its middle, the mark on the left half and the glyph on the
    // right, swapped when right to left.
    if (look.Centred) {
        const int mid = (box.left + box.right) / 2;
        (RightToLeft() ? glyphBox.right : glyphBox.left) = mid;
        (RightToLeft() ? markRect.left : markRect.right) = mid;
    }
    // The box behind a glyph or a checked mark is filled unless the XP controls flag is set.
    if ((hasGlyph || (mark && checked)) && !(flags & FlagBit(mfXpControls))) {
        COLORREF boxColor = gutter ? Color(C::Gutter) : Color(C::Menu);
        if ((flags & FlagBit(mfNoBitmapRect)) && checked)
            boxColor = Color(C::Highlight);
        // With mfNoBitmapRect a checked box takes the highlight colour instead of a sunken fill.
        const bool sunkenBox = !(flags & FlagBit(mfNoBitmapRect)) && (its & ItsBit(isCtl3d)) && checked;
        // A pressed or hidden item's box takes the skin's picture for that state when there is one.
        const bool pressedPicture =
            (its & ItsBit(isPressed)) && FPictures->Has(T_AM2000_Skin::ItemBackgroundPressed);
        const bool sunkenPicture = hidden && FPictures->Has(T_AM2000_Skin::ItemBackgroundSunken);
        if (pressedPicture || sunkenPicture)
            DrawItemPicture(dc,
                            FPictures->Get(pressedPicture ? T_AM2000_Skin::ItemBackgroundPressed
                                                          : T_AM2000_Skin::ItemBackgroundSunken),
                            skin, box, its);
        else if (sunkenBox)
            FillSunken(dc, box);
        else
            Fill(dc, box, boxColor);  // a highlighted row's box too: its raised edge stands on it
        // 3D edges: sunken when checked, raised when selected, none otherwise or with
        // mfNoBitmapRect.
        if ((its & ItsBit(isCtl3d)) && !(flags & FlagBit(mfNoBitmapRect))) {
            RECT edge = box;
            if (checked)
                DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
            else if (selected)
                DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
        }
    }
    // The XP look frames a checked glyph in the checked-box colours instead of boxing it.
    if (look.Framed && checked && hasGlyph) {
        // Filled before the glyph is drawn, so the glyph sits on the framed half.
        Fill(dc, glyphBox, Color(selected ? C::Derived24 : C::Derived23));
        Band(dc, glyphBox, 1, Color(C::Frame), Color(C::Frame));
    }
    const int boxMidX = (glyphBox.left + glyphBox.right) / 2, boxMidY = (glyphBox.top + glyphBox.bottom) / 2;
    const unsigned glyphFlags = GlyphDrawFlags(look);
    const COLORREF glyphShadow = Color(C::DisabledText);
    // A bitmap glyph (a strip's first cell), embossed in the disabled colours when disabled.
    const auto drawPicture = [&](HBITMAP picture, int cells, int x, int y, unsigned drawFlags) {
        if (disabled)
            DrawGlyphShape(dc, x, y, NoColor, ColorNone(C::DisabledShadow) ? NoColor : Color(C::DisabledShadow),
                           Color(C::DisabledText), picture, cells, 0);
        else
            DrawGlyph(dc, x, y, drawFlags, glyphShadow, NoColor, picture, cells, 0);
    };
    if (mark)
        PaintMark(markRect, look);
    if (hasImage) {
        const int x = boxMidX - images->Width() / 2, y = boxMidY - images->Height() / 2;
        // A disabled image is drawn from the list as it is only when the list is the context's
        // disabled list; otherwise its bitmap is embossed.
        if (disabled && images != FContext.DisabledImages) {
            // Without a list of disabled pictures the glyph shows embossed in the disabled colours.
            TBitmap picture;
            images->GetBitmap(imageIndex, images->TransparentColor, picture);
            DrawGlyphShape(dc, x, y, static_cast<COLORREF>(images->TransparentColor),
                           ColorNone(C::DisabledShadow) ? NoColor : Color(C::DisabledShadow), Color(C::DisabledText),
                           picture.Handle(), 1, 0);
        } else if (!(glyphFlags & GlyphDrawnFlags)) {
            // Plain list drawing when the look's flags include none of GlyphDrawnFlags; otherwise
            // the bitmap goes through DrawGlyph with those flags.
            images->Draw(dc, x, y, imageIndex);
        } else {
            TBitmap picture;
            images->GetBitmap(imageIndex, images->TransparentColor, picture);
            DrawGlyph(dc, x, y, glyphFlags, glyphShadow, static_cast<COLORREF>(images->TransparentColor),
                      picture.Handle(), 1, 0);
        }
    } else if (glyph >= 0) {
        const COLORREF shade = ColorNone(C::DisabledShadow) ? NoColor : Color(C::DisabledShadow);
        // Indexed glyphs are 16-pixel cells centred on the box.
        DrawGlyphByIndex(dc, boxMidX - 8, boxMidY - 8, !disabled, shade, Color(C::DisabledText), glyph, glyphFlags,
                         glyphShadow);
    } else if (bitmap) {
        // A cell is the bitmap's width over its cell count, with the count at least 1: a 64-wide
        // strip of 4 cells centres a 16-pixel cell, 8 pixels left of the centre.
        const int cells = std::max<int>(1, in.NumGlyphs);
        drawPicture(bitmap->Handle(), cells, boxMidX - bitmap->Width() / cells / 2, boxMidY - bitmap->Height() / 2,
                    glyphFlags);
    }

    // Caption, shortcut and arrow.
    const bool cues = its & ItsBit(isShowAccelerators);
    COLORREF text;
    // Disabled wins over selected; pressed rows take the pressed text colour, and hidden rows the
    // sunken one.
    if (disabled)
        text = Color(C::DisabledText);
    else if (selected)
        text = (its & ItsBit(isPressed)) ? Color(C::PressedText) : Color(C::HighlightText);
    else
        text = hidden ? Color(C::SunkenText) : Color(C::MenuText);
    // An explicit shortcut wins over one split from the caption.
    std::string shortCut = in.ShortCut;
    if (shortCut.empty())
        shortCut = parts.ShortCut;
    // Default items use a bold copy of the font, made here and deleted after the text is drawn.
    const HFONT bold = (its & ItsBit(isDefault)) ? [this] {
        LOGFONTA f{};
        GetObjectA(FFont, sizeof f, &f);
        f.lfWeight = FW_BOLD;
        return CreateFontIndirectA(&f);
    }()
                                 : nullptr;
    const HGDIOBJ oldFont = SelectObject(dc, bold ? bold : FFont);
    // Tiny shortcuts use a font two points smaller, made only when there is a shortcut to draw.
    const HFONT tiny = !shortCut.empty() && (flags & FlagBit(mfTinyShortCuts)) ? MakeFont(false, 2) : nullptr;
    const TReadingOrder order = Order();
    UINT align = DT_LEFT;
    switch (CaptionAlignment(FOptions.Alignment(), order)) {
    case taRightJustify: align = DT_RIGHT; break;
    case taCenter: align = DT_CENTER; break;
    default: break;
    }
    const UINT reading = order.RightToLeftReading ? DT_RTLREADING : 0;
    // Prefix underlines are hidden unless accelerator cues are on; text that is too long ends in
    // an ellipsis.
    const UINT textFlags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | reading | (cues ? 0 : DT_HIDEPREFIX);
    const std::vector<std::string> lines = SplitCaptionLines(parts.Caption);
    auto drawTexts = [&](int dx, int dy, COLORREF color) {
        SetTextColor(dc, color);
        // Lines share the row height evenly: a 40-pixel row with two lines gives 20 pixels each,
        // the second from top + 20 to top + 40.
        const int lineHeight = (bottom - top) / std::max<int>(1, static_cast<int>(lines.size()));
        // A wide caption replaces the split lines and is drawn whole in one rectangle, with
        // prefixes left unprocessed.
        if (!in.WideCaption.empty()) {
            RECT lr{rect.CaptionLeft + dx, top + dy, rect.CaptionLeft + rect.CaptionWidth + dx, bottom + dy};
            DrawTextW(dc, in.WideCaption.c_str(), static_cast<int>(in.WideCaption.size()), &lr, textFlags | align | DT_NOPREFIX);
        }
        for (size_t i = 0; i < lines.size() && in.WideCaption.empty(); ++i) {
            RECT lr{rect.CaptionLeft + dx, top + static_cast<int>(i) * lineHeight + dy,
                    rect.CaptionLeft + rect.CaptionWidth + dx, top + static_cast<int>(i + 1) * lineHeight + dy};
            DrawTextA(dc, lines[i].c_str(), static_cast<int>(lines[i].size()), &lr, textFlags | align);
        }
        if (!shortCut.empty()) {
            RECT sr{rect.ShortCutLeft + dx, top + dy, rect.ShortCutLeft + rect.ShortCutWidth + dx, bottom + dy};
            // Shortcuts align left when the flag asks for it or the order is mirrored, and right
            // otherwise.
            const UINT sa = (flags & FlagBit(mfLeftAlignedShortCuts)) || order.Mirrored ? DT_LEFT : DT_RIGHT;
            // Tiny shortcuts in the small font their column was measured with.
            const HGDIOBJ captionFont = tiny ? SelectObject(dc, tiny) : nullptr;
            DrawTextA(dc, shortCut.c_str(), static_cast<int>(shortCut.size()), &sr,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | reading | sa);
            if (tiny)
                SelectObject(dc, captionFont);
        }
        // Only submenu items with an arrow column get an arrow.
        if (!(its & ItsBit(isSubmenu)) || rect.ArrowWidth <= 0)
            return;
        // The skin triangle is drawn only on the unshifted pass, and a selected row is shown to it
        // as pressed.
        if (FPictures->Has(T_AM2000_Skin::Triangle)) {
            if (dx == 0)  // the picture has its own disabled look
                FPictures->Get(T_AM2000_Skin::Triangle)
                    .DrawGlyph(dc, TRect(rect.ArrowLeft, top, rect.ArrowLeft + rect.ArrowWidth, bottom),
                               selected ? its | ItsBit(isPressed) : its);
        } else {
            Arrow(dc, rect.ArrowLeft + dx, rect.ArrowLeft + rect.ArrowWidth + dx, top + dy, bottom + dy, color,
                  RightToLeft());
        }
    };
    // Unless a disabled row is highlighted, its text is first drawn in the shadow colour one pixel
    // down and right; the main pass then draws over it.
    if (disabled && !ColorNone(C::DisabledShadow) && (!selected || (flags & FlagBit(mfNoHighDisabled))))
        drawTexts(1, 1, Color(C::DisabledShadow));
    drawTexts(0, 0, text);
    // The DC's font is restored before the made fonts are deleted, since a font still selected is
    // not freed.
    SelectObject(dc, oldFont);
    if (bold)
        DeleteObject(bold);
    if (tiny)
        DeleteObject(tiny);

    // Customising: the dragged item is framed, the drop place marked along the row's edge.
    if (its & (ItsBit(isFramed) | ItsBit(isInsertBefore) | ItsBit(isInsertAfter))) {
        const COLORREF black = RGB(0, 0, 0);
        // The dragged item gets a two-pixel black frame: two one-pixel bands, the second inset by
        // one.
        if (its & ItsBit(isFramed)) {
            Band(dc, rowRect, 1, black, black);
            RECT inner = rowRect;
            InflateRect(&inner, -1, -1);
            Band(dc, inner, 1, black, black);
        }
        const HPEN pen = CreatePen(PS_SOLID, 1, black);
        const HGDIOBJ oldPen = SelectObject(dc, pen);
        // Insert marks go on the top row for before and the bottom row for after; both can be
        // drawn.
        for (const bool before : {true, false}) {
            if (!(its & ItsBit(before ? isInsertBefore : isInsertAfter)))
                continue;
            std::vector<POINT> p;
            for (const TPoint& t : InsertMarkPoints(rowRect.left, rowRect.right, before ? top : bottom - 1))
                p.push_back(POINT{t.x, t.y});
            Polyline(dc, p.data(), static_cast<int>(p.size()));
        }
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }

    // Selected frame.
    if (highlight && margins.Get(M::Frame) > 0) {
        // The frame uses the same widening as the highlight fill, so the two line up.
        RECT frame = rowRect;
        if (flags & FlagBit(mfNoSharpJoints))
            InflateRect(&frame, margins.Get(M::Border) + margins.Get(M::BevelInner), 0);
        Band(dc, frame, margins.Get(M::Frame), Color(C::Frame), Color(C::FrameShadow));
    }
}

}  // namespace

T_AM2000_ItemDrawContext& ItemDrawContext()
{
    // One context for the process, returned by reference for callers to fill.
    static T_AM2000_ItemDrawContext context;
    return context;
}

void PaintMenuItem(const T_AM2000_ItemDrawContext& context, const TItemPaintInput& input)
{
    // Without a canvas, options or pictures, nothing is painted.
    if (!context.Canvas || !context.Options || !context.Pictures)
        return;
    TItemPainter(context).Paint(input);
}

HFONT MakeMenuFont(HFONT base, bool bold, int pointsLess)
{
    LOGFONTA font{};
    GetObjectA(base, sizeof font, &font);
    if (bold)
        font.lfWeight = FW_BOLD;
    if (pointsLess) {
        // Points become pixels at 96 per 72, rounded: 2 points give 3 pixels. A negative height
        // moves toward zero but stays at most -1, and a positive one shrinks but stays at least 1.
        // Example: -16 becomes -13.
        const int pixels = MulDiv(pointsLess, 96, 72);
        font.lfHeight = font.lfHeight < 0 ? std::min(font.lfHeight + pixels, -1L) : std::max(font.lfHeight - pixels, 1L);
    }
    return CreateFontIndirectA(&font);
}

void Fill(HDC dc, const RECT& r, COLORREF color)
{
    // Empty or inverted rectangles are skipped. An opaque ExtTextOut with no text fills the
    // rectangle with the background colour, which is then restored.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    const COLORREF old = SetBkColor(dc, color);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

void Band(HDC dc, RECT r, int width, COLORREF topLeft, COLORREF bottomRight)
{
    // Each pass draws one ring and shrinks by one, width rings in all. The top row and left column
    // stop one pixel short, so the top-right and bottom-left corners take the bottom-right colour.
    for (int i = 0; i < width; ++i) {
        Fill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
        Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
        Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
        Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
        InflateRect(&r, -1, -1);
    }
}

void DrawItemPicture(HDC dc, const TSkinPicture& picture, const T_AM2000_Skin& skin, const RECT& r, T_AM2000_its its)
{
    // The skin's corner sizes and the state's hidden-neighbour bits are passed along to lay out
    // the picture's copies.
    picture.Draw(dc, NinePartCopies(TRect(r), picture.Width(), picture.Height(), skin.ItemCornerWidth,
                                    skin.ItemCornerHeight, its & ItsBit(isHiddenPrev), its & ItsBit(isHiddenSucc)));
}

void PaintItemMark(const T_AM2000_ItemDrawContext& context, const RECT& markRect, const TGlyphLook& look)
{
    // Builds a painter just for the mark, for callers that draw the mark alone.
    TItemPainter(context).PaintMark(markRect, look);
}
