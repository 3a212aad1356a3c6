// The menu window's painting: frame, rows, separators, expand button and scroll bar go into the
// back buffer; the buffer reaches the screen in one copy.
#include "PopupMenu2000Form.h"

#include "ItemPainter.h"

#include "MenuItemCache.h"
#include "MenuPersistence.h"
#include "MenuUtils.h"
#include "SkinPaintCore.h"
#include "SkinPictures.h"
#include "framework/ImgList.h"

#include <algorithm>

using M = T_AM2000_Margins;
using C = T_AM2000_Colors;

namespace {

// Averages each channel with white, so the colour moves halfway towards it; RGB(0, 0, 128) gives
// (127, 127, 191), since (128 + 255) / 2 truncates to 191.
COLORREF HalfToWhite(COLORREF c)
{
    return RGB((GetRValue(c) + 255) / 2, (GetGValue(c) + 255) / 2, (GetBValue(c) + 255) / 2);
}

// The band is built in layers, each over the last: menu colour, then the title's solid colour or
// gradient, then the picture centred, then the text. The text is clipped to the band.
void PaintTitleBand(HDC dc, const T_AM2000_Title& title, const TSkinPicture& picture, const TRect& band, COLORREF menu)
{
    const RECT r{band.left, band.top, band.right, band.bottom};
    Fill(dc, r, menu);
    // Equal begin and end colours mean a flat band; clNone there leaves only the menu colour
    // underneath.
    if (title.ColorBegin == title.ColorEnd) {
        if (title.ColorBegin != clNone)
            Fill(dc, r, static_cast<COLORREF>(ResolveColor(title.ColorBegin)));
    } else {
        const auto begin = static_cast<uint32_t>(ResolveColor(title.ColorBegin));
        const auto end = static_cast<uint32_t>(ResolveColor(title.ColorEnd));
        // TitleGradient cuts the band into strips of one colour each, and each strip is filled
        // flat.
        for (const TGradientStrip& strip : TitleGradient(title.Gradient, title.GradientDirection, band, begin, end))
            Fill(dc, RECT{strip.Rect.left, strip.Rect.top, strip.Rect.right, strip.Rect.bottom}, strip.Color);
    }
    picture.Draw(dc, {CentredCopy(band, picture.Width(), picture.Height())});
    if (title.Text.empty())
        return;
    const T_AM2000_Font& f = title.Font();
    const bool side = title.Position == atLeft || title.Position == atRight;
    // GDI escapement is in tenths of a degree: 900 turns side text a quarter turn
    // counter-clockwise so it reads upwards, 2700 turns it the other way, and top or bottom bands
    // keep 0.
    const int escapement = side ? (title.TextDirection == tdForward ? 900 : 2700) : 0;
    LOGFONTA lf = MenuLogFont(f, escapement);
    lf.lfOutPrecision = OUT_TT_PRECIS;  // a turned text needs an outline font
    const HFONT font = CreateFontIndirectA(&lf);
    // SaveDC keeps the clip, font, background mode, alignment and text colour changed below.
    // RestoreDC must come before DeleteObject so the font is no longer selected into the DC when
    // it is deleted.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    SetTextColor(dc, static_cast<COLORREF>(ResolveColor(f.Color)));
    SIZE size{};
    GetTextExtentPoint32A(dc, title.Text.c_str(), static_cast<int>(title.Text.size()), &size);
    // The measured extent is handed to TitleTextPlace, which returns the origin for the position,
    // alignment and direction asked for.
    const TTitleText place =
        TitleTextPlace(band, title.Position, title.Alignment, title.TextDirection, size.cx, size.cy);
    TextOutA(dc, place.Origin.x, place.Origin.y, title.Text.c_str(), static_cast<int>(title.Text.size()));
    RestoreDC(dc, saved);
    DeleteObject(font);
}

// The tear-off bar: flat with a grip, or a caption bar in the system's caption colours. Where the
// menu colour would show, a skin's background picture shows instead.
void PaintTearOffBar(HDC dc, const TTearOffBar& bar, bool selected, bool flat, const T_AM2000_Colors& colors,
                     const TSkinPictures& pictures)
{
    // Each role is resolved to a COLORREF through the options' colour table, so system colours
    // become real colours.
    const auto color = [&colors](C::Role role) { return static_cast<COLORREF>(ResolveColor(colors.Get(role))); };
    // Any part that would show the menu colour copies the skin's background picture instead, when
    // there is one.
    const auto menu = [&](const RECT& r) {
        if (pictures.HasBackground())
            pictures.CopyBackground(dc, r);
        else
            Fill(dc, r, color(C::Menu));
    };
    const RECT r = bar.Bar;
    // The flat look is a filled bar with grip lines. The other look mimics a window caption.
    if (flat) {
        if (selected) {
            Fill(dc, r, color(C::Highlight));
            // Band with the same colour on both sides gives a plain one-pixel frame around the
            // highlight.
            Band(dc, r, 1, color(C::Frame), color(C::Frame));
        } else {
            menu(r);
        }
        for (const TRect& line : bar.Grip)
            Fill(dc, line, selected ? color(C::Frame) : color(C::DisabledText));
    } else {
        // Selected takes the active caption colours and unselected the inactive ones, so the bar
        // reads as a caption gaining focus.
        const COLORREF begin = GetSysColor(selected ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        const COLORREF end = GetSysColor(selected ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
        BOOL gradient = FALSE;
        // A gradient is used only when the query succeeds and reports gradient captions on;
        // otherwise the bar is the begin colour alone.
        if (SystemParametersInfoA(SPI_GETGRADIENTCAPTIONS, 0, &gradient, 0) && gradient) {
            for (const TGradientStrip& strip : TitleGradient(grLinear, gdHorizontal, bar.Bar, begin, end))
                Fill(dc, strip.Rect, strip.Color);
        } else {
            Fill(dc, r, begin);
        }
    }
    // The strip beside the bar is always repainted in the menu look, in both styles and whether or
    // not the bar is selected.
    menu(bar.Strip);
}

// The colour of the font the menu window takes: the menu's own font, the owner form's with
// ParentFont, else the system menu font's.
TColor WindowFontColor(const TCustomPopupMenu2000* menu)
{
    // Without a menu there is no font to ask, so the system menu text colour is used.
    if (!menu)
        return clMenuText;
    // The menu's own font wins over ParentFont; the owner form counts only when it really is a
    // TForm.
    if (const T_AM2000_Font* own = menu->Font())
        return own->Color;
    if (menu->ParentFont())
        if (auto* form = dynamic_cast<const TForm*>(menu->Owner()))
            return form->Font.Color();
    return clMenuText;
}

// The gutter strip's width, 0 where it is not drawn.
int GutterWidth(const T_AM2000_Margins& margins, bool gutterColor)
{
    // Zero is returned unless a gutter colour is set, the width is positive and the left margin
    // can hold it. With a gutter of 24 and a left margin of 20 the result is 0; with a left margin
    // of 28 it is 24.
    const int width = margins.Get(M::Gutter);
    return gutterColor && width > 0 && margins.Get(M::Left) >= width ? width : 0;
}

bool CuesShown()
{
    BOOL on = FALSE;
    // When the query fails, cues count as shown, so accelerators are underlined rather than lost.
    return !SystemParametersInfoA(SPI_GETKEYBOARDCUES, 0, &on, 0) || on;
}

}  // namespace

COLORREF TPopupMenu2000Form::Color(C::Role role) const
{
    // Colors() is reached through a const_cast because this method is const.
    TColor value = const_cast<T_AM2000_MenuOptions&>(FOptions).Colors().Get(role);
    // Menu text left at the system's colour is the colour of the font the window writes in.
    if (role == C::MenuText && value == clMenuText)
        value = WindowFontColor(FMenu);
    return static_cast<COLORREF>(ResolveColor(value));
}

bool TPopupMenu2000Form::ColorNone(C::Role role) const
{
    // This tests the raw option value before any fallback, so MenuText set to clMenuText is not
    // treated as none.
    return const_cast<T_AM2000_MenuOptions&>(FOptions).Colors().Get(role) == clNone;
}

void TPopupMenu2000Form::FillSunken(HDC dc, const RECT& r) const
{
    // A real Sunken colour fills the rect; with none, the rect gets the sunken pattern brush, but
    // only when it has area.
    if (!ColorNone(C::Sunken))
        Fill(dc, r, Color(C::Sunken));
    else if (r.right > r.left && r.bottom > r.top)
        FillRect(dc, &r, SunkenPatternBrush());
}

std::string TPopupMenu2000Form::RowCaption(int row, bool* isDefault) const
{
    // The row's Item field indexes both FSources and FInputs. A VCL item supplies its own caption,
    // and a native entry's caption comes from FInputs.
    const TRowSource& s = FSources[static_cast<size_t>(FLayout.Rows[static_cast<size_t>(row)].Item)];
    if (s.Item) {
        // isDefault is written only for VCL items; for native entries the caller's flag stays
        // untouched.
        if (isDefault)
            *isDefault = s.Item->Default;
        auto* skinned = dynamic_cast<TMenuItem2000*>(s.Item);
        return skinned ? skinned->GetCaption() : s.Item->Caption;
    }
    return FInputs[static_cast<size_t>(FLayout.Rows[static_cast<size_t>(row)].Item)].Caption;
}

T_AM2000_its TPopupMenu2000Form::RowState(int row) const
{
    // The state begins with the bit that Order() names; every flag below is ORed onto it.
    T_AM2000_its its = ItsBit(Order().Bit);
    const TRowSource& s = FSources[static_cast<size_t>(FLayout.Rows[static_cast<size_t>(row)].Item)];
    if (s.Item) {
        auto* skinned = dynamic_cast<TMenuItem2000*>(s.Item);
        if (skinned ? skinned->GetChecked() : s.Item->Checked)
            its |= ItsBit(isChecked);
        if (s.Item->AutoCheck)
            its |= ItsBit(isCheckable);
        if (!(skinned ? skinned->GetEnabled() : s.Item->Enabled))
            its |= ItsBit(isDisabled);
        if (s.Item->Default)
            its |= ItsBit(isDefault);
        if (s.Item->RadioItem)
            its |= ItsBit(isRadio);
        // A row counts as a submenu when its item has children, an attached menu, or a SubMenu
        // set.
        if (s.Item->Count() > 0 || (skinned && skinned->AttachMenu()) || s.Item->SubMenu)
            its |= ItsBit(isSubmenu);
    } else {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU;
        // Entries are read by position (TRUE), since Native holds the index in FRootHandle. If the
        // call fails, the zeroed info adds no bits.
        GetMenuItemInfoA(FRootHandle, static_cast<UINT>(s.Native), TRUE, &info);
        if (info.fState & MFS_CHECKED)
            its |= ItsBit(isChecked);
        if (info.fState & (MFS_GRAYED | MFS_DISABLED))
            its |= ItsBit(isDisabled);
        if (info.fState & MFS_DEFAULT)
            its |= ItsBit(isDefault);
        if (info.fType & MFT_RADIOCHECK)
            its |= ItsBit(isRadio);
        if (info.hSubMenu)
            its |= ItsBit(isSubmenu);
    }
    // The hidden-run bits are worked out from up to five rows centred on this one. For row 1 of
    // 10, rows 0 to 3 are read and this row sits at index 1; at row 0 the window is rows 0 to 2.
    if (State(wsHiddenShown) && !State(wsHiddenAsRegular)) {
        // The bits look two rows each way: those rows are enough (the menu's ends stay ends).
        const int from = std::max(0, row - 2), to = std::min(RowCount() - 1, row + 2);
        std::vector<THiddenRow> rows;
        for (int i = from; i <= to; ++i) {
            auto* item = dynamic_cast<TMenuItem2000*>(RowItem(i));
            rows.push_back(THiddenRow{item && item->GetHidden(), IsSeparatorCaption(RowCaption(i))});
        }
        its |= HiddenRowBits(rows, static_cast<size_t>(row - from), FOptions.Draggable());
    }
    // While the menu is being customised, the drag marks replace the selected and pressed bits.
    if (State(wsCustomising)) {
        // Instead of the selection: the dragged item and the drop place (before an item, or
        // after the last row for the end of the level).
        const TMenuDragState& drag = MenuDragState();
        if (s.Item && s.Item == drag.Dragged)
            its |= ItsBit(isFramed);
        if (s.Item && s.Item == drag.Target)
            its |= ItsBit(isInsertBefore);
        // The drop place lies after the last row only when the drag has no target item, targets
        // the end of a level, and that level is this window's root.
        if (!drag.Target && drag.TargetCode == TMenuDragState::AppendTarget && drag.NewParent && drag.NewParent == FRoot &&
            row == RowCount() - 1)
            its |= ItsBit(isInsertAfter);
    } else {
        if (row == FSelection)
            its |= ItsBit(isSelected);
        // Pressed needs an enabled selected row and either a mouse button held down (GetKeyState
        // is negative while a key is down) or the row set as FPressedRow from outside.
        if (row == FSelection && !(its & ItsBit(isDisabled)) &&
            ((GetKeyState(VK_LBUTTON) < 0 || GetKeyState(VK_RBUTTON) < 0) || row == FPressedRow))
            its |= ItsBit(isPressed);
    }
    // Accelerators show when the window forces them or the system setting has them on.
    if (State(wsAlwaysCues) || CuesShown())
        its |= ItsBit(isShowAccelerators);
    if (State(wsThreeD))
        its |= ItsBit(isCtl3d);
    if (FPictures->HasBackground())
        its |= ItsBit(isGraphBack);
    // The title band's side of a sunken row has no 3D edge to leave room for.
    if (FLayoutInput.TitleVisible)
        its |= ItsBit(FLayoutInput.TitlePosition == atLeft ? isNoLeftSunken : isNoRightSunken);
    return its;
}

void TPopupMenu2000Form::Paint()
{
    // There is no buffer to draw into, no rows and no full repaint asked, or repainting is
    // suspended. An empty menu can still get its frame through a full repaint.
    if (!FBufferDC || (FLayout.Rows.empty() && !State(wsFullRepaint)) || State(wsRepaintSuspended))
        return;
    // During a blended animation only full repaints go through; the buffer must not change halfway
    // through a step.
    if (State(wsAnimating) && IsAlphaKind(FEffective) && !State(wsFullRepaint))
        return;
    // A full repaint redraws everything. Otherwise only the rows whose selection changed, the
    // tear-off bar and the expand button are drawn again.
    const bool full = State(wsFullRepaint);
    SetBkMode(FBufferDC, TRANSPARENT);
    SelectObject(FBufferDC, FFont);
    if (full) {
        // The skin pictures and the background bitmap are rebuilt at the buffer's size before the
        // frame copies from them.
        FPictures->Update(FOptions.Skin(), FOptions.Title());
        FPictures->MakeBackground(FOptions.Skin(), FBufferWidth, FBufferHeight, Color(C::Menu));
    }
    if (full)
        PaintFrame();
    if (full && FOptions.Title().Visible)
        DrawTitleBand();
    const T_AM2000_MenuItemRect rect =
        MenuItemRect(FLayout, FLayoutInput, FBufferWidth, !ColorNone(C::Gutter), State(wsScroll));
    // The tear-off bar is painted only when the menu can float and is not floating yet. In a
    // partial paint this happens only when selection -2 (the bar) is new or just lost.
    if (FOptions.Draggable() && !FLayoutInput.Floating && (full || FSelection == -2 || FPaintedSelection == -2)) {
        const bool firstHidden = FFirstRow < RowCount() && (RowState(FFirstRow) & ItsBit(isHidden));
        const int rowsTop = FLayout.Rows.empty() ? FBufferHeight : FLayout.FirstTop;
        const TTearOffBar bar = TearOffBar(rect, FSelection == -2, firstHidden, rowsTop);
        PaintTearOffBar(FBufferDC, bar, FSelection == -2, FOptions.Flags() & FlagBit(mfXpControls),
                        FOptions.Colors(), *FPictures);
    }
    const bool wideSelection = FOptions.Flags() & FlagBit(mfNoSharpJoints);
    // Only rows in the visible span FFirstRow..FLastRow are painted; a partial paint redraws just
    // the new and the previously painted selection.
    for (int row = FFirstRow; row <= FLastRow && row < RowCount(); ++row)
        if (full || row == FSelection || row == FPaintedSelection) {
            // With mfNoSharpJoints the highlight reached over the frame. The frame and title band
            // are painted again, clipped to that row's band, before the row is repainted.
            if (!full && wideSelection && row == FPaintedSelection && row != FSelection) {
                // The old selection reached over the border: the frame beside it comes back.
                const int shift = ScrollShift(FLayout, FFirstRow);
                const TMenuRow& r = FLayout.Rows[static_cast<size_t>(row)];
                const int saved = SaveDC(FBufferDC);
                IntersectClipRect(FBufferDC, 0, r.Top - shift, FBufferWidth, r.Top - shift + r.Height);
                PaintFrame();
                if (FOptions.Title().Visible)
                    DrawTitleBand();
                RestoreDC(FBufferDC, saved);
            }
            PaintRow(row);
        }
    // Selection -3 is the expand button, repainted when it gains or loses the selection.
    if (State(wsHasHidden) && (full || FSelection == -3 || FPaintedSelection == -3))
        PaintExpandButton();
    if (State(wsScroll))
        PaintScrollBar();
    // During an animation the animation steps decide what reaches the screen, so the buffer is not
    // copied here.
    if (!State(wsAnimating) && Width() > 0 && HandleAllocated())
        CopyToScreen(nullptr);
    SetState(wsFullRepaint, false);
    // FPaintedSelection records what the buffer now shows, so the next partial paint knows which
    // row to unpaint.
    FPaintedSelection = FSelection;  // the input's previous selection stays as it was
}

// The band's bitmap is kept between paints. The key below lists what its look depends on, so any
// change forces a render.
void TPopupMenu2000Form::DrawTitleBand()
{
    // The band is drawn into its own bitmap only when the title, its picture, the menu colour or
    // the band's size changed; every paint in between copies it.
    const TRect band = TitleBandRect(FLayoutInput, FBufferWidth, FBufferHeight);
    const int w = band.right - band.left, h = band.bottom - band.top;
    // An empty or inverted band, for instance with no title room, draws nothing.
    if (w <= 0 || h <= 0)
        return;
    const T_AM2000_Title& title = FOptions.Title();
    const T_AM2000_Font& f = title.Font();
    // The bitmap name is hashed instead of included in full, which keeps the key short. Two names
    // with the same hash would reuse the old render.
    std::string key = std::to_string(w) + "x" + std::to_string(h) + "|" + std::to_string(Color(C::Menu)) + "|" +
                      std::to_string(title.Position) + "|" + std::to_string(title.Alignment) + "|" + title.Text +
                      "|" + std::to_string(title.ColorBegin) + "|" + std::to_string(title.ColorEnd) + "|" +
                      std::to_string(title.TextDirection) + "|" + std::to_string(title.Gradient) + "|" +
                      std::to_string(title.GradientDirection) + "|" + f.Name + "|" + std::to_string(f.Height) + "|" +
                      std::to_string(f.Color) + "|" + std::to_string(f.Style) + "|" +
                      std::to_string(std::hash<std::string>{}(title.Bitmap));
    // A render happens on the first paint, or when the key differs from the one last stored.
    if (!FTitleBand.Dc || key != FTitleBand.Key) {
        FTitleBand.Reset();
        void* bits = nullptr;
        FTitleBand.Dc = CreateCompatibleDC(FBufferDC);
        FTitleBand.Bitmap = CreateDIB24(FTitleBand.Dc, w, h, bits);
        // On failure Reset releases the new DC, and the band is drawn directly into the buffer at
        // its real place. No key is stored, so the next paint tries again.
        if (!FTitleBand.Bitmap) {  // no bitmap to keep it in: drawn straight into the buffer
            FTitleBand.Reset();
            PaintTitleBand(FBufferDC, title, FPictures->Title(), band, Color(C::Menu));
            return;
        }
        FTitleBand.Old = SelectObject(FTitleBand.Dc, FTitleBand.Bitmap);
        // The band is drawn at the origin of its own bitmap; the BitBlt below puts it at
        // band.left, band.top in the buffer.
        PaintTitleBand(FTitleBand.Dc, title, FPictures->Title(), TRect(0, 0, w, h), Color(C::Menu));
        FTitleBand.Key = std::move(key);
        // FTitleBandRenders counts real renders, as against copies from the kept bitmap.
        ++FTitleBandRenders;
    }
    BitBlt(FBufferDC, band.left, band.top, w, h, FTitleBand.Dc, 0, 0, SRCCOPY);
}

// Releases the band's DC and bitmap in an order GDI accepts, and clears the key so the next
// DrawTitleBand renders again. It is harmless on an empty cache.
void TPopupMenu2000Form::TTitleBandCache::Reset()
{
    if (Dc) {
        // The original bitmap is selected back before DeleteDC, so the band bitmap is no longer
        // selected when DeleteObject frees it.
        SelectObject(Dc, Old);
        DeleteDC(Dc);
    }
    if (Bitmap)
        DeleteObject(Bitmap);
    Dc = nullptr;
    Bitmap = nullptr;
    Old = nullptr;
    Key.clear();
}

// The frame is painted from the outside in, and r shrinks after each layer. With the 3D look,
// bevel 1, inner bevel 1 and border 2, the border band starts 4 pixels in, matching the frame
// width RowRect adds to the rows.
void TPopupMenu2000Form::PaintFrame()
{
    RECT r{0, 0, FBufferWidth, FBufferHeight};
    const bool picture = FPictures->HasBackground();
    if (picture)
        FPictures->CopyBackground(FBufferDC, r);
    else
        Fill(FBufferDC, r, Color(C::Menu));
    if (State(wsThreeD)) {
        // The raised 3D edge takes two pixels on each side, hence the shrink by 2.
        DrawEdge(FBufferDC, &r, EDGE_RAISED, BF_RECT);
        InflateRect(&r, -2, -2);
    }
    const int bevel = FOptions.Margins().Get(M::Bevel), inner = FOptions.Margins().Get(M::BevelInner);
    const int border = FOptions.Margins().Get(M::Border);
    if (bevel > 0) {
        Band(FBufferDC, r, bevel, Color(C::Bevel), Color(C::BevelShadow));
        InflateRect(&r, -bevel, -bevel);
    }
    if (inner > 0) {
        Band(FBufferDC, r, inner, Color(C::BevelInner), Color(C::BevelInnerShadow));
        InflateRect(&r, -inner, -inner);
    }
    // With a skin background the bands come from the picture, so border colour and sunken ends are
    // not painted over it.
    if (border > 0 && !picture) {  // with a picture the bands are the picture's
        Band(FBufferDC, r, border, Color(C::Border), Color(C::Border));
        // A hidden run that reaches the menu's end takes the band there into its sunken look.
        if (RowCount() > 0 && (RowState(0) & ItsBit(isHiddenPrev)))
            FillSunken(FBufferDC, RECT{r.left, r.top, r.right, r.top + border});
        if (RowCount() > 0 && (RowState(RowCount() - 1) & ItsBit(isHiddenSucc)))
            FillSunken(FBufferDC, RECT{r.left, r.bottom - border, r.right, r.bottom});
    }
    // The gutter runs on through the top and bottom bands and the space under the last row; rows
    // and the expand button paint their own part of it again.
    const int gutterWidth = GutterWidth(FOptions.Margins(), !ColorNone(C::Gutter));
    // The gutter column also covers the border band on its outer side. In right-to-left layout it
    // is mirrored onto the content's right edge.
    if (gutterWidth > 0) {
        const int border = FOptions.Margins().Get(M::Border);
        const T_AM2000_MenuItemRect rect =
            MenuItemRect(FLayout, FLayoutInput, FBufferWidth, true, State(wsScroll));
        const RECT column = RightToLeft()
                                ? RECT{rect.ContentRight - gutterWidth, r.top, rect.ContentRight + border, r.bottom}
                                : RECT{rect.ContentLeft - border, r.top, rect.ContentLeft + gutterWidth, r.bottom};
        Fill(FBufferDC, column, Color(C::Gutter));
    }
    // A non-empty FFrameOpening is painted over in the menu colour after everything else in the
    // frame.
    if (!IsRectEmpty(&FFrameOpening))
        Fill(FBufferDC, FFrameOpening, Color(C::Menu));
}

// A hosted control paints itself over the row's background, in the row's text colour.
void TPopupMenu2000Form::PaintControlRow(T_AM2000_MenuControl& control, const T_AM2000_DrawInfo& info)
{
    // Selected counts only for an enabled row. Over a skin background the row keeps the picture
    // and only the text colour changes.
    const RECT& r = info.ItemRect;
    const T_AM2000_its its = info.State;
    const bool selected = (its & ItsBit(isSelected)) && !(its & ItsBit(isDisabled));
    if (!(its & ItsBit(isGraphBack)))
        Fill(FBufferDC, r, Color(selected ? C::Highlight : C::Menu));
    const COLORREF text = SetTextColor(FBufferDC, Color(selected ? C::HighlightText : C::MenuText));
    // The clip keeps the control inside its row; the previous text colour is put back afterwards
    // for the rows painted next.
    const int saved = SaveDC(FBufferDC);
    IntersectClipRect(FBufferDC, r.left, r.top, r.right, r.bottom);
    control.Paint(info);
    RestoreDC(FBufferDC, saved);
    SetTextColor(FBufferDC, text);
}

// Works out the glyph box and draws the row's check or radio mark into info.Canvas.
void TPopupMenu2000Form::PaintItemMark(const T_AM2000_DrawInfo& info)
{
    const TGlyphLook look = GlyphLook(FOptions.Flags(), info.State);
    const T_AM2000_MenuItemRect& rect = info.MenuRect;
    const bool hidden = info.State & ItsBit(isHidden);
    // Hidden rows lose a pixel at the top and bottom of the box, so the mark stays inside their
    // sunken band.
    RECT box{rect.GlyphLeft, rect.ItemTop + (hidden ? 1 : 0), rect.GlyphLeft + rect.GlyphWidth - 1,
             rect.ItemBottom - (hidden ? 1 : 0)};
    // A centred look cuts the box at its middle on the far side; with GlyphLeft 2 and GlyphWidth
    // 20 the box 2..21 becomes 2..11, or 11..21 in right-to-left.
    if (look.Centred)
        (RightToLeft() ? box.left : box.right) = (box.left + box.right) / 2;
    // PaintMark draws into FBufferDC, so the member is pointed at the caller's canvas for the call
    // and set back after it.
    const HDC old = FBufferDC;
    FBufferDC = info.Canvas;
    PaintMark(box, info.State, look);
    FBufferDC = old;
}

// Builds a fresh draw context around the window's own options and font and hands the mark to the
// shared painter.
void TPopupMenu2000Form::PaintMark(const RECT& markRect, T_AM2000_its its, const TGlyphLook& look)
{
    T_AM2000_ItemDrawContext context;
    context.Canvas = FBufferDC;
    context.Options = &FOptions;
    context.State = its;
    context.Font = FFont;
    context.Pictures = FPictures.get();
    context.MenuTextColor = WindowFontColor(FMenu);
    ::PaintItemMark(context, markRect, look);
}

// The result is in buffer coordinates, shifted by the scroll. RowRect instead gives screen
// coordinates inside the frame.
RECT TPopupMenu2000Form::ItemRectOfRow(int row) const
{
    const T_AM2000_MenuItemRect rect =
        MenuItemRect(FLayout, FLayoutInput, FBufferWidth, !ColorNone(C::Gutter), State(wsScroll));
    const TMenuRow& r = FLayout.Rows[static_cast<size_t>(row)];
    const int top = r.Top - ScrollShift(FLayout, FFirstRow);
    return RECT{rect.ContentLeft, top, rect.ContentRight, top + r.Height};
}

// In customise mode, marks are drawn over the finished row; outside it the body alone is painted.
void TPopupMenu2000Form::PaintRow(int row)
{
    PaintRowBody(row);
    // Customising: the dragged item framed, the drop place marked above or below its row.
    if (!State(wsCustomising))
        return;
    const T_AM2000_its its = RowState(row);
    if (!(its & (ItsBit(isFramed) | ItsBit(isInsertBefore) | ItsBit(isInsertAfter))))
        return;
    const HDC dc = FBufferDC;
    RECT r = ItemRectOfRow(row);
    // A pen is selected for Polyline; FrameRect takes the stock brush directly.
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    // The dragged item gets two nested one-pixel black frames, and r is widened back afterwards
    // for the insert lines.
    if (its & ItsBit(isFramed)) {
        const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        FrameRect(dc, &r, black);
        InflateRect(&r, -1, -1);
        FrameRect(dc, &r, black);
        InflateRect(&r, 1, 1);
    }
    // A line two pixels thick with two-pixel ticks into the row at both ends.
    auto edge = [&](int y, int inward) {
        const POINT line[6] = {{r.left, y + 2 * inward}, {r.left, y},
                               {r.right - 1, y},         {r.right - 1, y + 2 * inward},
                               {r.right - 1, y + inward}, {r.left, y + inward}};
        Polyline(dc, line, 6);
    };
    if (its & ItsBit(isInsertBefore))
        edge(r.top, 1);
    if (its & ItsBit(isInsertAfter))
        edge(r.bottom - 1, -1);
    SelectObject(dc, oldPen);
}

// The order is: background picture, the item's own options, OnBeforeDrawItem, then a separator,
// hosted control or ordinary item. The first two kinds end the method early.
void TPopupMenu2000Form::PaintRowBody(int row)
{
    const HDC dc = FBufferDC;
    const TMenuRow& r = FLayout.Rows[static_cast<size_t>(row)];
    const int shift = ScrollShift(FLayout, FFirstRow);
    const int top = r.Top - shift, bottom = top + r.Height;
    const bool gutter = !ColorNone(C::Gutter);
    T_AM2000_MenuItemRect rect = MenuItemRect(FLayout, FLayoutInput, FBufferWidth, gutter, State(wsScroll));
    rect.ItemTop = top;
    rect.ItemBottom = bottom;
    const RECT rowRect{rect.ContentLeft, top, rect.ContentRight, bottom};
    const std::string caption = RowCaption(row);
    const T_AM2000_its its = RowState(row);
    const T_AM2000_Flags flags = FOptions.Flags();
    if (its & ItsBit(isGraphBack))
        FPictures->CopyBackground(dc, rowRect);
    // Only TMenuItem2000 rows can carry own options or the draw hook; other items and native
    // entries get a null here.
    auto* rowItem = dynamic_cast<TMenuItem2000*>(FSources[static_cast<size_t>(r.Item)].Item);
    // The item's effective options: the window's, with the parts the item has of its own.
    T_AM2000_MenuOptions ownOptions;
    // A parts-only look: the window's options are copied, then each part the item does not inherit
    // from its parent (colours, margins, title, skin) is replaced by the item's own.
    if (rowItem && rowItem->HasOwnOptions()) {
        ownOptions.Assign(FOptions);
        T_AM2000_ItemOptions& own = rowItem->Options();
        if (!own.Parent(T_AM2000_Options::pkColors))
            ownOptions.SetColors(&own.Colors());
        if (!own.Parent(T_AM2000_Options::pkMargins))
            ownOptions.SetMargins(&own.Margins());
        if (!own.Parent(T_AM2000_Options::pkTitle))
            ownOptions.SetTitle(&own.Title());
        if (!own.Parent(T_AM2000_Options::pkSkin))
            ownOptions.SetSkin(&own.Skin());
        ownOptions.UpToDateColors();
    }
    T_AM2000_DrawInfo info;
    info.Canvas = dc;
    info.Item = rowItem;
    info.Options = rowItem && rowItem->HasOwnOptions() ? static_cast<T_AM2000_Options*>(&ownOptions) : &FOptions;
    info.State = its;
    info.ItemRect = rowRect;
    info.MenuRect = rect;
    info.Painter = this;
    info.MenuColor = Color(C::Menu);
    info.HighlightColor = Color(C::Highlight);
    // The hook runs after the background picture and before any separator, control or item
    // drawing.
    if (rowItem && rowItem->OnBeforeDrawItem)
        rowItem->OnBeforeDrawItem(rowItem, info);
    if (IsSeparatorCaption(caption)) {
        PaintSeparator(rowRect, caption, its);
        return;
    }
    if (T_AM2000_MenuControl* control = RowControl(row)) {
        PaintControlRow(*control, info);
        return;
    }
    const bool selected = its & ItsBit(isSelected), disabled = its & ItsBit(isDisabled);

    // Glyph source.
    const TRowSource& source = FSources[static_cast<size_t>(r.Item)];
    const TCaptionParts parts = SplitCaption(caption);
    int glyph = -1;
    TImageList* images = nullptr;
    int imageIndex = -1;
    // For a VCL item the image list is the parent's SubMenuImages, else the menu's Images.
    // DisabledImages then overrides for a disabled row, or HotImages for a selected one.
    if (source.Item) {
        auto* skinned = dynamic_cast<TMenuItem2000*>(source.Item);
        imageIndex = skinned ? skinned->GetImageIndex() : source.Item->ImageIndex;
        TComponent* list = source.Item->Parent() && source.Item->Parent()->SubMenuImages
                               ? source.Item->Parent()->SubMenuImages
                               : FMenu ? FMenu->Images : nullptr;
        if (FMenu && disabled && FMenu->DisabledImages)
            list = FMenu->DisabledImages;
        else if (FMenu && selected && FMenu->HotImages)
            list = FMenu->HotImages;
        images = dynamic_cast<TImageList*>(list);
        // Without a usable list or index, the item-cache glyph for the caption is looked up
        // instead.
        if (!images || imageIndex < 0)
            glyph = MenuItemCache().ImageIndexOf(parts.Caption);
    } else {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID;
        GetMenuItemInfoA(FRootHandle, static_cast<UINT>(source.Native), TRUE, &info);
        // A native entry whose command id has a system glyph name uses that name. Otherwise the
        // caption is used for the lookup.
        const char* name = SystemCommandGlyphName(info.wID);
        glyph = MenuItemCache().ImageIndexOf(name ? std::string_view(name) : std::string_view(parts.Caption));
    }
    const bool hasImage = images && imageIndex >= 0;
    // The item's own bitmap comes after image lists and the standard-command glyph.
    auto* skinnedItem = dynamic_cast<TMenuItem2000*>(source.Item);
    // The item's own bitmap is used only when neither an image list entry nor a cached glyph was
    // found.
    const TBitmap* bitmap = !hasImage && glyph < 0 && skinnedItem && !skinnedItem->GetBitmap().Empty()
                                ? &skinnedItem->GetBitmap()
                                : nullptr;

    // The painter takes the row from the shared context.
    T_AM2000_ItemDrawContext& context = ItemDrawContext();
    context.Canvas = dc;
    context.Menu = FRootHandle;
    context.Row = row;
    context.Item = source.Item;
    // A plain row, like a hosted control, wears the parts of the look its item has of its own.
    context.Options = rowItem && rowItem->HasOwnOptions() ? &ownOptions : &FOptions;
    context.State = its;
    // The high bit of GetKeyState, which makes it negative, marks a mouse button held down.
    context.MouseDown = GetKeyState(VK_LBUTTON) < 0 || GetKeyState(VK_RBUTTON) < 0;
    context.NoBitmapRect = flags & FlagBit(mfNoBitmapRect);
    context.Rect = rect;
    context.Images = FMenu ? dynamic_cast<TImageList*>(FMenu->Images) : nullptr;
    context.DisabledImages = FMenu ? dynamic_cast<TImageList*>(FMenu->DisabledImages) : nullptr;
    context.HotImages = FMenu ? dynamic_cast<TImageList*>(FMenu->HotImages) : nullptr;
    context.Font = FFont;
    context.Pictures = FPictures.get();
    context.MenuTextColor = WindowFontColor(FMenu);
    TItemPaintInput input;
    input.Caption = caption;
    if (auto* skinned = dynamic_cast<TMenuItem2000*>(source.Item)) {
        input.ShortCut = FirstShortCut(skinned->GetShortCut());
        input.WideCaption = skinned->WideCaption;
    } else if (source.Item) {
        // A plain item's ShortCut, when set, wins over its ShortCutText.
        input.ShortCut = source.Item->ShortCut ? ShortCutToText(source.Item->ShortCut) : source.Item->ShortCutText;
    }
    input.Images = images;
    input.ImageIndex = imageIndex;
    input.GlyphIndex = glyph;
    input.Bitmap = bitmap;
    input.NumGlyphs = skinnedItem ? skinnedItem->NumGlyphs : 1;
    PaintMenuItem(context, input);
    // ownOptions is a local that ends with this call, so the longer-lived shared context must not
    // keep pointing at it.
    context.Options = &FOptions;  // the shared context outlives the row's own options
}

void TPopupMenu2000Form::PaintSeparator(const RECT& r, const std::string& caption, T_AM2000_its its)
{
    const HDC dc = FBufferDC;
    // A separator looks hidden only inside a hidden run, with hidden rows on both sides.
    const bool hidden = (its & ItsBit(isHiddenPrev)) && (its & ItsBit(isHiddenSucc));
    if (!(its & ItsBit(isGraphBack))) {
        if (hidden)
            FillSunken(dc, r);
        else
            Fill(dc, r, Color(C::Menu));
    }
    // The first caption character picks the look: space is blank, '.' dotted, ':' a staggered
    // double row of squares, '=' a double line, anything else a single line.
    const char kind = caption[0];
    if (kind == ' ')
        return;
    const TSeparatorIndent indent = SeparatorIndent(FOptions.Flags(), FLayoutInput, !ColorNone(C::Gutter));
    const bool sharp = !(FOptions.Flags() & FlagBit(mfNoSharpJoints));
    const int x1 = r.left + indent.Left, x2 = r.right - indent.Right;
    const bool gradient = FOptions.Flags() & FlagBit(mfGradientSeparators);
    // The taller patterns move up so they sit centred: '.' by 1 pixel, ':' and '=' by 2.
    int y = (r.top + r.bottom) / 2;
    if (kind == '.')
        y -= 1;
    else if (kind == ':' || kind == '=')
        y -= 2;
    auto line = [&](int dx, int dy, int extra, COLORREF color) {
        auto run = [&](int yy) {
            switch (kind) {
            case '.':
                // Dots are two pixels long every four pixels, each clipped at the line's end.
                for (int x = x1; x < x2 + extra; x += 4)
                    Fill(dc, RECT{x + dx, yy + dy, std::min(x + 2, x2 + extra) + dx, yy + dy + 1}, color);
                break;
            case ':':
                // Two rows of 2x2 squares every six pixels, the second row three pixels right and
                // three lower.
                for (int x = x1; x < x2 + extra; x += 6)
                    Fill(dc, RECT{x + dx, yy + dy, x + 2 + dx, yy + 2 + dy}, color);
                for (int x = x1 + 3; x < x2 + extra; x += 6)
                    Fill(dc, RECT{x + dx, yy + 3 + dy, x + 2 + dx, yy + 5 + dy}, color);
                break;
            default:
                // A gradient line is set pixel by pixel, with each colour worked out from its
                // place between x1 and the end.
                if (gradient) {
                    for (int x = x1; x < x2 + extra; ++x)
                        SetPixelV(dc, x + dx, yy + dy,
                                  GradientSeparatorColor(x, x1, x2 + extra, color, Color(C::Menu)));
                } else {
                    Fill(dc, RECT{x1 + dx, yy + dy, x2 + extra + dx, yy + dy + 1}, color);
                }
                break;
            }
        };
        run(y);
        // '=' draws the same run a second time, two pixels lower.
        if (kind == '=')
            run(y + 2);
    };
    if (!ColorNone(C::LineShadow))
        line(1, 1, sharp ? 1 : 0, Color(C::LineShadow));  // in a hidden row only the line is lightened
    if (!ColorNone(C::Line))
        line(0, 0, 0, hidden ? HalfToWhite(Color(C::Line)) : Color(C::Line));
    // A label after the run of separator characters.
    size_t start = 0;
    // Characters repeating the kind are the line itself; anything after them is a label centred in
    // the row.
    while (start < caption.size() && caption[start] == kind)
        ++start;
    if (start < caption.size()) {
        const std::string label = caption.substr(start);
        // The label uses a smaller font, deleted once the old one is selected back.
        const HFONT small = MakeFont(false, 1);
        const HGDIOBJ old = SelectObject(dc, small);
        RECT lr = r;
        const UINT f = DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX;
        SIZE size{};
        GetTextExtentPoint32A(dc, label.c_str(), static_cast<int>(label.size()), &size);
        // The label's cell, and its shadow's one pixel on, take the row's own background so the
        // lines do not run through the label.
        const int left = (r.left + r.right - size.cx) / 2, labelTop = (r.top + r.bottom - size.cy) / 2;
        const RECT cell{left, labelTop, left + size.cx + 1, labelTop + size.cy + 1};
        if (its & ItsBit(isGraphBack))
            FPictures->CopyBackground(dc, cell);
        else if (hidden)
            FillSunken(dc, cell);
        else
            Fill(dc, cell, Color(C::Menu));
        if (!ColorNone(C::LineShadow)) {
            SetTextColor(dc, Color(C::LineShadow));
            // lr is the whole row; DrawTextA centres the label with its flags, and the shadow copy
            // is moved by one pixel.
            RECT sr = lr;
            OffsetRect(&sr, 1, 1);
            DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &sr, f);
        }
        // Without a line colour the label falls back to the menu text colour.
        SetTextColor(dc, ColorNone(C::Line) ? Color(C::MenuText) : Color(C::Line));
        DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &lr, f);
        SelectObject(dc, old);
        DeleteObject(small);
    }
}

// Paints the expand button three pixels below its band's top, with the gutter continued beside it.
// Selection -3 makes it selected.
void TPopupMenu2000Form::PaintExpandButton()
{
    const HDC dc = FBufferDC;
    const T_AM2000_MenuItemRect rect = MenuItemRect(FLayout, FLayoutInput, FBufferWidth, !ColorNone(C::Gutter), State(wsScroll));
    const int top = ExpandBandTop(FLayout, FLayoutInput, FBufferHeight, State(wsScroll)) + 3;
    RECT button{rect.ContentLeft, top, rect.ContentRight, top + ExpandButtonHeight};
    // The gutter goes on beside the button, which takes the rest.
    if (const int gutterWidth = GutterWidth(FOptions.Margins(), !ColorNone(C::Gutter)); gutterWidth > 0) {
        const int border = FOptions.Margins().Get(M::Border);
        if (RightToLeft()) {
            Fill(dc, RECT{button.right - gutterWidth, top, button.right + border, button.bottom}, Color(C::Gutter));
            button.right -= gutterWidth;
        } else {
            Fill(dc, RECT{button.left - border, top, button.left + gutterWidth, button.bottom}, Color(C::Gutter));
            button.left += gutterWidth;
        }
    }
    const bool selected = FSelection == -3;
    const bool pressed = selected && (GetKeyState(VK_LBUTTON) < 0 || GetKeyState(VK_RBUTTON) < 0);
    T_AM2000_its its = (selected ? ItsBit(isSelected) : 0) | (pressed ? ItsBit(isPressed) : 0);
    // The face: the unhide pictures, else the item highlight picture, else the colours.
    T_AM2000_Skin::Picture face = T_AM2000_Skin::PictureCount;
    // The pressed picture is used only when the skin has it; a highlighted button tries the unhide
    // highlight, then the item highlight picture.
    switch (ItemBackgroundPicture(its, FPictures->Has(T_AM2000_Skin::UnhideBackgroundPressed), true)) {
    case TItemPicture::Pressed: face = T_AM2000_Skin::UnhideBackgroundPressed; break;
    case TItemPicture::Highlight:
        if (FPictures->Has(T_AM2000_Skin::UnhideBackgroundHighlight))
            face = T_AM2000_Skin::UnhideBackgroundHighlight;
        else if (FPictures->Has(T_AM2000_Skin::ItemBackgroundHighlight))
            face = T_AM2000_Skin::ItemBackgroundHighlight;
        break;
    default: break;
    }
    // A skin painter gets the button after its background is laid down, and then owns its whole
    // face.
    if (const auto& painter = FOptions.Skin().OnPaintUnhideBackground) {
        if (FPictures->HasBackground())
            FPictures->CopyBackground(dc, button);
        else
            Fill(dc, button, Color(C::Menu));
        painter(dc, TRect(button), its);
    } else if (face != T_AM2000_Skin::PictureCount) {
        DrawItemPicture(dc, FPictures->Get(face), FOptions.Skin(), button, its);
    } else if (selected) {
        // With soft colours the selected face is the highlight colour; otherwise it is sunken.
        // Pressing swaps the frame's light and shadow sides.
        if (FOptions.Flags() & FlagBit(mfSoftColors))
            Fill(dc, button, Color(C::Highlight));
        else
            FillSunken(dc, button);
        if (pressed)
            Band(dc, button, 1, Color(C::FrameShadow), Color(C::Frame));
        else
            Band(dc, button, 1, Color(C::Frame), Color(C::FrameShadow));
    } else if (FPictures->HasBackground()) {
        FPictures->CopyBackground(dc, button);
    } else {
        Fill(dc, button, Color(C::Menu));
    }
    // A skin's unhide glyph replaces the drawn chevrons.
    if (FPictures->Has(T_AM2000_Skin::Unhide)) {
        FPictures->Get(T_AM2000_Skin::Unhide).DrawGlyph(dc, TRect(button), its);
        return;
    }
    // Two V-shaped chevrons four pixels apart, centred on the button and moved one pixel right and
    // down while pressed. Each polyline goes down and back up, so every chevron is two pixels
    // thick.
    const int nudge = pressed ? 1 : 0;
    const int x0 = (button.left + button.right) / 2 - 3 + nudge, y0 = (button.top + button.bottom) / 2 - 4 + nudge;
    const HPEN pen = CreatePen(PS_SOLID, 1, Color(C::MenuText));
    const HGDIOBJ old = SelectObject(dc, pen);
    for (int dy : {0, 4}) {
        const int x = x0, y = y0 + dy;
        const POINT p[6] = {{x, y}, {x + 2, y + 2}, {x + 4, y}, {x + 4, y + 1}, {x + 2, y + 3}, {x - 1, y}};
        Polyline(dc, p, 6);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

TScrollBarGeometry TPopupMenu2000Form::ScrollBar() const
{
    // The geometry is always computed as though scrolling were on, since it is only asked for
    // scrolling menus.
    const T_AM2000_MenuItemRect rect = MenuItemRect(FLayout, FLayoutInput, FBufferWidth, !ColorNone(C::Gutter), true);
    return ScrollBarGeometry(rect, RightToLeft(), FBufferHeight, GetSystemMetrics(SM_CXVSCROLL),
                             GetSystemMetrics(SM_CYVSCROLL), RowCount(), FFirstRow, FLastRow);
}

void TPopupMenu2000Form::PaintScrollBar()
{
    const HDC dc = FBufferDC;
    const TScrollBarGeometry bar = ScrollBar();
    // The track shows the sunken pattern between the buttons, in the menu's colours around it.
    Fill(dc, bar.Column, Color(C::Menu));
    // The track between the two buttons shows the sunken pattern; the rest of the column is in the
    // menu colour.
    const RECT track{bar.Up.left, bar.Up.bottom, bar.Up.right, bar.Down.top};
    if (track.bottom > track.top)
        FillRect(dc, &track, SunkenPatternBrush());
    const bool leftDown = GetKeyState(VK_LBUTTON) < 0;
    const auto button = [&](RECT r, int selection, bool up, bool atEnd) {
        Fill(dc, r, Color(C::Menu));
        const bool selected = FSelection == selection;
        // A selected button held with the left button looks sunken, a selected one raised, and
        // others slightly raised.
        DrawEdge(dc, &r, selected && leftDown ? BDR_SUNKENINNER : selected ? EDGE_RAISED : BDR_RAISEDINNER, BF_RECT);
        // A small triangle, one pixel further while pressed; embossed where the bar cannot go on.
        const int nudge = selected && leftDown ? 1 : 0;
        const int cx = (r.left + r.right) / 2 + nudge, cy = (r.top + r.bottom) / 2 + nudge;
        const auto arrow = [&](int dx, int dy, COLORREF color) {
            // Four rows of 1, 3, 5 and 7 pixels make the triangle; up places the narrowest row on
            // top, down at the bottom.
            for (int i = 0; i < 4; ++i) {
                const int y = up ? cy - 2 + i : cy + 1 - i;
                Fill(dc, RECT{cx - i + dx, y + dy, cx + i + 1 + dx, y + 1 + dy}, color);
            }
        };
        // The up arrow is embossed when the first row is shown, and the down arrow when the last
        // row is in view.
        if (atEnd) {
            if (!ColorNone(C::DisabledShadow))
                arrow(1, 1, Color(C::DisabledShadow));
            arrow(0, 0, Color(C::DisabledText));
        } else {
            arrow(0, 0, Color(C::MenuText));
        }
    };
    button(bar.Up, selScrollUp, true, FFirstRow == 0);
    button(bar.Down, selScrollDown, false, FLastRow >= RowCount() - 1);
    if (bar.Thumb.bottom > bar.Thumb.top) {
        RECT thumb = bar.Thumb;
        Fill(dc, thumb, Color(C::Menu));
        // Selection -6 is the thumb, raised further while selected.
        DrawEdge(dc, &thumb, FSelection == -6 ? EDGE_RAISED : BDR_RAISEDINNER, BF_RECT);
    }
}

bool TPopupMenu2000Form::BlendsWithDesktop(size_t bufferSize) const
{
    // Blending here happens only without layered windows, at an opacity under 100, and with a
    // desktop copy of exactly the buffer's byte size.
    return !MenuLayeredWindows() && FOptions.Opacity() != 100 && FDesktopCopy.HasData() &&
           FDesktopCopy.DataSize() == bufferSize;
}

bool TPopupMenu2000Form::StretchBlended(HDC dc, int w, int h)
{
    // The buffer is scaled into the visible size first, then blended with the desktop that
    // lies under that part of the window's final place.
    BITMAP b{};
    // w and h must fit inside the buffer, since the desktop rows are read at offsets within it.
    if (!GetObjectA(FBuffer, sizeof b, &b) || w <= 0 || h <= 0 || w > b.bmWidth || h > b.bmHeight ||
        !BlendsWithDesktop(static_cast<size_t>(b.bmWidthBytes) * static_cast<size_t>(b.bmHeight)))
        return false;
    void* bits = nullptr;
    const HDC scaled = CreateCompatibleDC(dc);
    const HBITMAP bitmap = CreateDIB24(scaled, w, h, bits);
    if (!bitmap) {
        DeleteDC(scaled);
        return false;
    }
    const HGDIOBJ old = SelectObject(scaled, bitmap);
    SetStretchBltMode(scaled, COLORONCOLOR);
    StretchBlt(scaled, 0, 0, w, h, FBufferDC, 0, 0, FBufferWidth, FBufferHeight, SRCCOPY);
    // GdiFlush makes the StretchBlt finish before the DIB's bits are read directly.
    GdiFlush();
    const uint8_t* table = SharedBlendTable(FOptions.Opacity());
    // DIB rows are padded to four bytes: a width of 10 needs 30 bytes and gets a stride of 32.
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t(3);
    // A window opening leftwards or upwards sits at the far end of its final place, so the desktop
    // is read from the matching end of the buffer-sized copy.
    const int ox = State(wsOpensLeftwards) ? b.bmWidth - w : 0, oy = State(wsOpensUpwards) ? b.bmHeight - h : 0;
    auto* rows = static_cast<uint8_t*>(bits);
    for (int y = 0; y < h; ++y) {  // both pictures are stored bottom-up
        // Row y from the top is stored at h - 1 - y in a bottom-up bitmap, and the desktop copy is
        // read the same way.
        uint8_t* row = rows + static_cast<size_t>(h - 1 - y) * stride;
        const uint8_t* under = FDesktopCopy.Data() + static_cast<size_t>(b.bmHeight - 1 - (y + oy)) * static_cast<size_t>(b.bmWidthBytes) +
                               static_cast<size_t>(ox) * 3;
        BlendRow(row, under, row, 0, static_cast<size_t>(w) * 3, table);
    }
    BitBlt(dc, 0, 0, w, h, scaled, 0, 0, SRCCOPY);
    SelectObject(scaled, old);
    DeleteObject(bitmap);
    DeleteDC(scaled);
    return true;
}

// Shows the buffer in the window. A null dc means the window's own DC is taken and released here;
// a caller's DC, as in WM_PAINT, is left to the caller.
void TPopupMenu2000Form::CopyToScreen(HDC dc)
{
    if (!HandleAllocated() || !FBufferDC)
        return;
    const HWND wnd = HandleOrNull();
    const bool own = dc == nullptr;
    if (own)
        dc = GetDC(wnd);
    int w = Width(), h = Height();
    // A floating window's client starts with a strip in the menu colour; the buffer lies under it.
    const int dy = BufferTop();
    // A floating window copies into its client area below the strip, whose height is BufferTop().
    if (Floating()) {
        RECT client{};
        GetClientRect(wnd, &client);
        w = client.right;
        h = client.bottom - dy;
        Fill(dc, RECT{0, 0, w, dy}, Color(C::Menu));
    }
    int sx = 0, sy = 0;
    const bool animating = State(wsAnimating) && !State(wsAnimationDone);
    if (animating && IsStretchKind(FEffective)) {
        // If stretching with a blend cannot be done, the buffer is stretched without one.
        if (!StretchBlended(dc, w, h)) {
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchBlt(dc, 0, 0, w, h, FBufferDC, 0, 0, FBufferWidth, FBufferHeight, SRCCOPY);
        }
    } else {
        // With a 200-pixel buffer showing 50 pixels, a slide opening rightwards starts at source x
        // 150, its far part. A roll starts there only when opening leftwards, so a roll shows the
        // part nearest its anchor.
        if (animating && !IsRollKind(FEffective)) {
            // A slide shows the menu's far part first, as if it came out from under its anchor.
            if (!State(wsOpensLeftwards))
                sx = std::max(0, FBufferWidth - w);
            if (!State(wsOpensUpwards))
                sy = std::max(0, FBufferHeight - h);
        } else if (animating) {
            if (State(wsOpensLeftwards))
                sx = std::max(0, FBufferWidth - w);
            if (State(wsOpensUpwards))
                sy = std::max(0, FBufferHeight - h);
        }
        const uint8_t* image = nullptr;
        std::vector<uint8_t> blended;
        BITMAP b{};
        GetObjectA(FBuffer, sizeof b, &b);
        const size_t bufferSize = static_cast<size_t>(b.bmWidthBytes) * static_cast<size_t>(b.bmHeight);
        // A ready blend work buffer of the right size is shown as it is; otherwise the buffer is
        // blended with the desktop copy for this copy only.
        if (FBlend.HasWorkBuffer() && FBlend.DataSize() == bufferSize) {
            image = FBlend.WorkBuffer();
        } else if (BlendsWithDesktop(bufferSize)) {
            blended.resize(bufferSize);
            GdiFlush();
            BlendRow(static_cast<const uint8_t*>(b.bmBits), FDesktopCopy.Data(), blended.data(), 0, blended.size(),
                     SharedBlendTable(FOptions.Opacity()));
            image = blended.data();
        }
        if (image) {
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = b.bmWidth;
            info.bmiHeader.biHeight = b.bmHeight;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 24;
            // Placing the whole image at -sx and dy - sy puts the part from sx, sy at the top left
            // below the strip.
            SetDIBitsToDevice(dc, -sx, dy - sy, static_cast<DWORD>(b.bmWidth), static_cast<DWORD>(b.bmHeight), 0, 0, 0,
                              static_cast<UINT>(b.bmHeight), image, &info, DIB_RGB_COLORS);
        } else if (animating && State(wsOneOff) && IsRollKind(FEffective) && FFirstRow == 0) {
            // Growing with the hidden items: their rows open where they stand.
            std::vector<bool> hidden;
            // A growing roll that starts at the first row draws strips, so the hidden rows open in
            // their own places.
            for (int row = 0; row < RowCount(); ++row) {
                auto* item = dynamic_cast<TMenuItem2000*>(RowItem(row));
                hidden.push_back(item && item->GetHidden());
            }
            GdiFlush();
            SetStretchBltMode(dc, COLORONCOLOR);
            for (const TExpandStrip& s :
                 ExpandingStrips(FLayout, hidden, FOptions.Margins().Get(M::Space), FBufferHeight, h)) {
                // Strips at full height are copied, and shrunk ones stretched; strips with no
                // height are skipped.
                if (s.Height == s.SourceHeight)
                    BitBlt(dc, 0, dy + s.Top, w, s.Height, FBufferDC, sx, s.SourceTop, SRCCOPY);
                else if (s.Height > 0)
                    StretchBlt(dc, 0, dy + s.Top, w, s.Height, FBufferDC, sx, s.SourceTop, w, s.SourceHeight, SRCCOPY);
            }
        } else {
            // GdiFlush finishes drawing into the buffer before the plain copy of the visible part.
            GdiFlush();
            BitBlt(dc, 0, dy, w, h, FBufferDC, sx, sy, SRCCOPY);
        }
    }
    if (own)
        ReleaseDC(wnd, dc);
}
