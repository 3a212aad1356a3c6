/*
 * Measures, paints and drives the controls a menu item can host: text, edit box, button, button
 * array and bitmap. MakeMenuControl creates each one from its type. The menu window sizes a
 * control with GetWidth and GetHeight and paints it from a T_AM2000_DrawInfo. Keys reach the edit
 * box through KeyDown and KeyPress, which wrap a TMenuEditBuffer and end in a repaint or a change
 * notice. Pressing a button or an array cell first clears the other items of its group under the
 * same parent, then refreshes the open menus. Refused keys call a beep that SetMenuControlBeep can
 * replace or silence.
 */
#include "MenuControls.h"

#include "MenuItem2000.h"
#include "MenuUtils.h"
#include "MenuUtilsCore.h"
#include "framework/Graphics.h"

#include <algorithm>

namespace {

TMenuBeep& Beeper()
{
    // The function-local static is set once. It stays replaceable because Beeper returns it by
    // reference.
    static TMenuBeep beep = [] { MessageBeep(0); };
    return beep;
}

void Beep()
{
    // An empty beep function means silence; it is checked before being called.
    if (Beeper())
        Beeper()();
}

TTextWidth WidthOn(HDC dc)
{
    // The lambda measures with whichever font is selected into dc when it is called, not when it
    // is made.
    return [dc](std::string_view text) {
        SIZE size{};
        GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    };
}

int TextHeight(HDC dc, const std::string& text)
{
    SIZE size{};
    // An empty text is measured as "Hp", so the height always covers ascenders and descenders and
    // is never zero.
    GetTextExtentPoint32A(dc, text.empty() ? "Hp" : text.c_str(), std::max(2, static_cast<int>(text.size())), &size);
    return size.cy;
}

// The clipboard of the system.
struct TSystemClipboard : IEditClipboard {
    bool HasText() const override { return IsClipboardFormatAvailable(CF_TEXT); }
    std::string Text() const override { return PasteTextFromClipboard(); }
    void SetText(const std::string& text) override { CopyTextToClipboard(text); }
};

}  // namespace

void SetMenuControlBeep(TMenuBeep beep) { Beeper() = std::move(beep); }

// Group members are siblings with the same GroupIndex. Plain items are unchecked, buttons come up
// and arrays lose their cell. Other controls are left as they are but are still notified.
void ResetMenuItemGroup(TMenuItem2000* item)
{
    TMenuItem* parent = item->Parent();
    if (!parent)
        return;
    // One refresh of the open menus for the whole group.
    BeginMenuUpdate();
    // On an exception the update is ended before rethrowing, so BeginMenuUpdate and EndMenuUpdate
    // stay paired.
    try {
        for (int k = 0; k < parent->Count(); ++k) {
            auto* other = dynamic_cast<TMenuItem2000*>(parent->Items(k));
            if (!other || other == item || other->GroupIndex != item->GroupIndex)
                continue;
            switch (other->Control()) {
            case ctlNone: other->SetChecked(false); continue;  // its own notice
            case ctlButton: static_cast<T_AM2000_ButtonControl&>(other->ControlOptions()).FDown = false; break;
            case ctlButtonArray:
                static_cast<T_AM2000_ButtonArrayControl&>(other->ControlOptions()).FItemIndex = -1;
                break;
            default: break;
            }
            other->Changed(0);
        }
    } catch (...) {
        EndMenuUpdate();
        throw;
    }
    EndMenuUpdate();
}

std::unique_ptr<T_AM2000_MenuControl> MakeMenuControl(T_AM2000_MenuControlType type, TMenuItem2000* item)
{
    switch (type) {
    case ctlButton: return std::make_unique<T_AM2000_ButtonControl>(item);
    case ctlButtonArray: return std::make_unique<T_AM2000_ButtonArrayControl>(item);
    case ctlEditbox: return std::make_unique<T_AM2000_EditControl>(item);
    case ctlBitmap: return std::make_unique<T_AM2000_BitmapControl>(item);
    case ctlText: return std::make_unique<T_AM2000_TextControl>(item);
    // Any other type, ctlNone included, gets the base control, which sizes 0 and paints nothing.
    default: return std::make_unique<T_AM2000_MenuControl>(item);
    }
}

// ---- Text ----

T_AM2000_TextControl::T_AM2000_TextControl(TMenuItem2000* item) : T_AM2000_MenuControl(item)
{
    Font.SetColor(clMenuText);
    HighlightFont.SetColor(clHighlightText);
}

void T_AM2000_TextControl::Assign(const TPersistent& source)
{
    T_AM2000_MenuControl::Assign(source);
    // Fields are copied only from a text control; any other source passes through the base Assign
    // alone.
    if (const auto* other = dynamic_cast<const T_AM2000_TextControl*>(&source)) {
        Color = other->Color;
        HighlightColor = other->HighlightColor;
        Font.Assign(other->Font);
        HighlightFont.Assign(other->HighlightFont);
        ParentFontName = other->ParentFontName;
        ParentFontSize = other->ParentFontSize;
        IgnoreMargins = other->IgnoreMargins;
    }
}

void T_AM2000_TextControl::TakeParentFont(HDC dc)
{
    LOGFONTA parent{};
    // Nothing changes when neither flag is set or the canvas's font cannot be read.
    if (!(ParentFontName || ParentFontSize) || !GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof parent, &parent))
        return;
    // The parent's face and height go to both fonts, so the selected look matches the normal one.
    for (TFont* font : {&Font, &HighlightFont}) {
        if (ParentFontName)
            font->SetName(parent.lfFaceName);
        if (ParentFontSize)
            font->SetHeight(parent.lfHeight);
    }
}

std::vector<std::string> T_AM2000_TextControl::Lines(HDC dc)
{
    TakeParentFont(dc);
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(screen, Font.Handle());
    // Wrapping is measured on the screen with the control's own font, since the canvas passed in
    // may hold another font.
    std::vector<std::string> lines = WrapMenuText(Item()->GetCaption(), MaxMenuWidth, WidthOn(screen));
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return lines;
}

int T_AM2000_TextControl::GetWidth(HDC dc)
{
    const std::vector<std::string> lines = Lines(dc);
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(screen, Font.Handle());
    std::vector<int> widths;
    const TTextWidth width = WidthOn(screen);
    for (const std::string& line : lines)
        widths.push_back(width(line));
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    // Each wrapped line is measured separately, and the widths are combined with the margins by
    // TextControlSize.
    return TextControlSize(widths, 0, MarginLeft, MarginRight, IgnoreMargins).Width;
}

int T_AM2000_TextControl::GetHeight(HDC dc)
{
    const size_t lines = Lines(dc).size();
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(screen, Font.Handle());
    // Every line is counted at the full "Hp" height, because the empty text measures as "Hp".
    const int height = TextHeight(screen, "");
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return TextControlSize(std::vector<int>(lines), height, 0, 0, true).Height;
}

void T_AM2000_TextControl::Paint(const T_AM2000_DrawInfo& info)
{
    const HDC dc = info.Canvas;
    TakeParentFont(dc);
    const bool selected = info.State & ItsBit(isSelected);
    const TColor own = selected ? HighlightColor : Color;
    // The fill is skipped only when the control has no own colour, the row is not selected and the
    // row already holds its background (graph back), so that background shows through.
    if (own != clNone || selected || !(info.State & ItsBit(isGraphBack))) {
        const HBRUSH fill = CreateSolidBrush(own != clNone ? ColorToRGB(own)
                                             : selected   ? info.HighlightColor
                                                          : info.MenuColor);
        FillRect(dc, &info.ItemRect, fill);
        DeleteObject(fill);
    }
    TFont& font = selected ? HighlightFont : Font;
    // A default item's text is bold, as its caption would be.
    LOGFONTA bold{};
    const bool asDefault = info.State & ItsBit(isDefault);
    if (asDefault)
        GetObjectA(font.Handle(), sizeof bold, &bold);
    // The weight is set even when not default, but the structure is then unused because boldFont
    // stays null.
    bold.lfWeight = FW_BOLD;
    const HFONT boldFont = asDefault ? CreateFontIndirectA(&bold) : nullptr;
    const HGDIOBJ oldFont = SelectObject(dc, boldFont ? boldFont : font.Handle());
    const COLORREF oldColor = SetTextColor(dc, ColorToRGB(font.Color()));
    T_AM2000_Options* options = info.Options;
    // The options' right margin wins over the control's own.
    const int marginRight = options ? options->Margins().Get(T_AM2000_Margins::Right) : MarginRight;
    RECT text = info.ItemRect;
    // The left edge comes from three cases: 3 pixels in when margins are ignored, the row's
    // caption column when it lies inside the item, else the left margin.
    if (IgnoreMargins)
        text.left += 3;
    else if (info.MenuRect.CaptionLeft > info.ItemRect.left)
        text.left = info.MenuRect.CaptionLeft;  // the text column
    else
        text.left += options ? options->Margins().Get(T_AM2000_Margins::Left) : MarginLeft;
    text.top += 3;
    text.right -= (IgnoreMargins ? 0 : marginRight) + 3;
    std::string shown;
    // The wrapped lines are rejoined with CRLF so that DrawText breaks them at the same places.
    for (const std::string& line : WrapMenuText(Item()->GetCaption(), MaxMenuWidth, WidthOn(dc)))
        shown += (shown.empty() ? "" : "\r\n") + line;
    TReadingOrder order;
    // Right-to-left rows swap the caption alignment.
    order.SwapAlignment = info.State & ItsBit(isRightToLeft);
    UINT align = DT_LEFT;
    switch (CaptionAlignment(options ? options->Alignment() : taLeftJustify, order)) {
    case taRightJustify: align = DT_RIGHT; break;
    case taCenter: align = DT_CENTER; break;
    default: break;
    }
    const int mode = SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &text, DT_WORDBREAK | DT_NOPREFIX | align);
    SetBkMode(dc, mode);
    SetTextColor(dc, oldColor);
    SelectObject(dc, oldFont);
    if (boldFont)
        DeleteObject(boldFont);
    // The check mark comes last, over the fill and the text.
    if ((info.State & ItsBit(isChecked)) && info.Painter)
        info.Painter->PaintItemMark(info);
}

// ---- Edit box ----

T_AM2000_EditControl::T_AM2000_EditControl(TMenuItem2000* item) : T_AM2000_MenuControl(item)
{
    // The caret timer stays off until editing starts, and blinks at the system's rate.
    FCaretTimer.SetEnabled(false);
    FCaretTimer.SetInterval(GetCaretBlinkTime());
    FCaretTimer.OnTimer = [this](TObject*) { CaretTick(); };
}

void T_AM2000_EditControl::SetCaretBlinking(bool on)
{
    FCaretShown = on;
    FCaretTimer.SetEnabled(false);
    // Turning the timer off before on restarts the period, so after each key the caret stays
    // visible for a full blink.
    FCaretTimer.SetEnabled(on);  // a restart: a full period with the caret shown
}

void T_AM2000_EditControl::Repaint()
{
    // The host's row repaint is used when it is given; otherwise the item's Changed notice causes
    // the repaint.
    if (RepaintRow)
        RepaintRow();
    else
        Item()->Changed(0);
}

void T_AM2000_EditControl::CaretTick()
{
    FCaretShown = !FCaretShown;
    Repaint();
}

void T_AM2000_EditControl::Assign(const TPersistent& source)
{
    T_AM2000_MenuControl::Assign(source);
    // Only the text and its limits are copied. The caret, selection and scroll offset stay with
    // the target's buffer.
    if (const auto* other = dynamic_cast<const T_AM2000_EditControl*>(&source)) {
        AutoSelect = other->AutoSelect;
        Color = other->Color;
        MinWidth = other->MinWidth;
        MaxWidth = other->MaxWidth;
        Buffer.Text = other->Buffer.Text;
        Buffer.MaxLength = other->Buffer.MaxLength;
        Buffer.ReadOnly = other->Buffer.ReadOnly;
    }
}

int T_AM2000_EditControl::GetWidth(HDC dc)
{
    const TTextWidth width = WidthOn(dc);
    return EditControlWidth(width(StripAccelerators(Item()->GetCaption())), width(Buffer.Text), MinEditWidth, MinWidth,
                            MaxWidth);
}

int T_AM2000_EditControl::GetHeight(HDC dc)
{
    // The caption and text are measured together with "Hp", so the height fits the tallest of
    // them.
    return EditControlHeight(TextHeight(dc, "Hp" + Buffer.Text + Item()->GetCaption()));
}

void T_AM2000_EditControl::Paint(const T_AM2000_DrawInfo& info)
{
    const HDC dc = info.Canvas;
    const RECT& itemRect = info.ItemRect;
    const std::string caption = StripAccelerators(Item()->GetCaption());
    const TTextWidth width = WidthOn(dc);
    const int mode = SetBkMode(dc, TRANSPARENT);
    // The caption is drawn across the whole row, and the box starts right after it.
    RECT captionRect = itemRect;
    DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &captionRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    RECT box = itemRect;
    // Example: row {0, 0, 200, 22} with a caption 50 wide gives box {56, 2, 198, 20}. When
    // selected or framed this becomes {58, 4, 196, 18}.
    box.left += width(caption) + 2;
    InflateRect(&box, -2, -2);
    box.left += 2;
    const RECT outer = box;
    // Selected, the box stands out with its sunken edge (a framed one keeps that room for its frame).
    if (info.State & ItsBit(isSelected))
        DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
    if (info.State & (ItsBit(isSelected) | ItsBit(isFramed)))
        InflateRect(&box, -2, -2);
    const HBRUSH fill = CreateSolidBrush(ColorToRGB(Color));
    FillRect(dc, &box, fill);
    DeleteObject(fill);
    // The inner width is kept so that AfterKey scrolls the text within what was actually shown.
    FBoxWidth = box.right - box.left;
    // The scroll offset is clamped to the text length, so substr never starts past the end.
    const std::string visible = Buffer.Text.substr(static_cast<size_t>(std::min<int>(Buffer.ScrollOffset(), static_cast<int>(Buffer.Text.size()))));
    const COLORREF color = SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextA(dc, visible.c_str(), static_cast<int>(visible.size()), &box, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The selection of the shown text, in the highlight colours over the text drawn plain.
    const int shownFrom = std::min<int>(Buffer.ScrollOffset(), static_cast<int>(Buffer.Text.size()));
    // The selection is moved into the shown text's coordinates. Example: offset 3, SelStart 1,
    // SelLength 5, text of 10 gives 0..3, the first three shown characters.
    const int selFrom = std::max(Buffer.SelStart(), shownFrom) - shownFrom;
    const int selTo = std::min<int>(Buffer.SelStart() + Buffer.SelLength(), static_cast<int>(Buffer.Text.size())) - shownFrom;
    if (selTo > selFrom) {
        const std::string_view shown(visible);
        RECT sel = box;
        sel.left = box.left + width(shown.substr(0, static_cast<size_t>(selFrom)));
        sel.right = std::min<LONG>(box.left + width(shown.substr(0, static_cast<size_t>(selTo))), box.right);
        const std::string part(shown.substr(static_cast<size_t>(selFrom), static_cast<size_t>(selTo - selFrom)));
        SetBkMode(dc, OPAQUE);
        const COLORREF back = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        // ETO_OPAQUE fills the selection rectangle with the highlight background before its text
        // is drawn over it.
        ExtTextOutA(dc, sel.left, sel.top, ETO_OPAQUE | ETO_CLIPPED, &sel, nullptr, 0, nullptr);
        DrawTextA(dc, part.c_str(), static_cast<int>(part.size()), &sel, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SetBkColor(dc, back);
    }
    SetTextColor(dc, color);
    SetBkMode(dc, mode);
    // The frame is 2 pixels thick, drawn in the outer box kept before the inset.
    if (info.State & ItsBit(isFramed)) {
        RECT frame = outer;
        for (int k = 0; k < 2; ++k) {
            FrameRect(dc, &frame, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&frame, -1, -1);
        }
    }
    if (Editing || (info.State & (ItsBit(isPressed) | ItsBit(isFramed)))) {
        // The caret: a line as tall as "|", at the caret's place in the shown text; blinked off,
        // it takes the box's colour.
        const int first = std::min<int>(Buffer.ScrollOffset(), static_cast<int>(Buffer.Text.size()));
        // The caret's place is clamped so that a caret scrolled out of view to the left is drawn
        // at the box's left edge.
        const int before = std::max(0, std::min<int>(Buffer.Caret(), static_cast<int>(Buffer.Text.size())) - first);
        const std::string_view shown = std::string_view(Buffer.Text).substr(static_cast<size_t>(first));
        const int x = box.left + width(shown.substr(0, static_cast<size_t>(before)));
        SIZE bar{};
        GetTextExtentPoint32A(dc, "|", 1, &bar);
        const int top = (box.top + box.bottom - bar.cy) / 2;
        // A caret at or past the box's right edge is not drawn.
        if (x < box.right) {
            const RECT caret{x, std::max<LONG>(top, box.top), x + 1, std::min<LONG>(top + bar.cy, box.bottom)};
            if (FCaretShown) {
                FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
            } else {
                const HBRUSH off = CreateSolidBrush(ColorToRGB(Color));
                FillRect(dc, &caret, off);
                DeleteObject(off);
            }
        }
    }
}

void T_AM2000_EditControl::AfterKey(const TMenuEditBuffer::TResult& result, HDC dc)
{
    if (result.Beep)
        Beep();
    // A key that neither changed nor was handled needs no repaint, though a beep may already have
    // sounded.
    if (!result.Changed && !result.Handled)
        return;
    // Before the first paint FBoxWidth is 0, so MinEditWidth stands in for the box's width.
    Buffer.KeepCaretVisible(WidthOn(dc), FBoxWidth > 0 ? FBoxWidth : MinEditWidth);
    if (Editing)
        SetCaretBlinking(true);
    if (!result.Changed) {
        Repaint();  // the caret or the selection moved
        return;
    }
    // The handler may free the item or replace this control, which is checked before touching the
    // item again.
    if (OnChange)
        OnChange(Item(), Buffer.Text);
    if (!Item() || FreeWhenDone)
        return;  // the handler freed the item or replaced this control: nothing here is shown
    // Changed(3) follows a text change, while a caret or selection move only repaints.
    Item()->Changed(3);
}

void T_AM2000_EditControl::KeyDown(WORD& key, unsigned shift)
{
    Busy = true;
    TSystemClipboard clipboard;
    const auto result = Buffer.KeyDown(key, shift, clipboard);
    // A handled key is zeroed so the menu does not act on it as well.
    if (result.Handled)
        key = 0;
    // Text widths are measured on a screen DC, since no canvas is at hand during input.
    const HDC dc = GetDC(nullptr);
    AfterKey(result, dc);
    ReleaseDC(nullptr, dc);
    Busy = false;
    // Busy kept the item from freeing the control during input; a control replaced meanwhile
    // deletes itself here, as the last step.
    if (FreeWhenDone)
        std::unique_ptr<T_AM2000_MenuControl> replaced(this);  // the item let go of it meanwhile
}

void T_AM2000_EditControl::KeyPress(char& key)
{
    Busy = true;
    const auto result = Buffer.KeyPress(key);
    if (result.Handled)
        key = 0;
    const HDC dc = GetDC(nullptr);
    AfterKey(result, dc);
    ReleaseDC(nullptr, dc);
    Busy = false;
    if (FreeWhenDone)
        std::unique_ptr<T_AM2000_MenuControl> replaced(this);  // the item let go of it meanwhile
}

// ---- Button ----

void T_AM2000_ButtonControl::Assign(const TPersistent& source)
{
    T_AM2000_MenuControl::Assign(source);
    if (const auto* other = dynamic_cast<const T_AM2000_ButtonControl*>(&source)) {
        AllowAllUp = other->AllowAllUp;
        BorderFrame = other->BorderFrame;
        FDown = other->FDown;
    }
}

int T_AM2000_ButtonControl::GetHeight(HDC dc) { return ButtonControlHeight(TextHeight(dc, Item()->GetCaption())); }

// Going down clears the group first. Coming up is refused unless AllowAllUp allows it.
void T_AM2000_ButtonControl::SetDown(bool value)
{
    if (value == FDown)
        return;
    if (value) {
        ResetMenuItemGroup(Item());
    } else if (!AllowAllUp) {
        return;
    }
    FDown = value;
    // Menus are not refreshed while the item is loading or being destroyed.
    if (!Item()->InState(TComponent::csLoading | TComponent::csDestroying))
        RefreshAllMenus();
}

void T_AM2000_ButtonControl::Paint(const T_AM2000_DrawInfo& info)
{
    const HDC dc = info.Canvas;
    RECT face = info.ItemRect;
    const int mode = SetBkMode(dc, TRANSPARENT);
    T_AM2000_Colors* colors = info.Options ? &info.Options->Colors() : nullptr;
    // With a sunken colour set, the face is painted flat and edged only when framed or down;
    // otherwise the system's push button is drawn.
    if (colors && colors->Get(T_AM2000_Colors::Sunken) != clNone) {
        // The menu's sunken colours: the face in Sunken, the caption in SunkenText.
        const HBRUSH fill = CreateSolidBrush(static_cast<COLORREF>(ResolveColor(colors->Get(T_AM2000_Colors::Sunken))));
        FillRect(dc, &face, fill);
        DeleteObject(fill);
        if (BorderFrame || FDown) {
            RECT edge = face;
            DrawEdge(dc, &edge, FDown ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        }
        SetTextColor(dc, static_cast<COLORREF>(ResolveColor(colors->Get(T_AM2000_Colors::SunkenText))));
    } else {
        DrawFrameControl(dc, &face, DFC_BUTTON,
                         DFCS_BUTTONPUSH | (FDown ? DFCS_PUSHED : 0) | (BorderFrame ? 0 : DFCS_FLAT));
    }
    // A down button's caption moves 1 pixel right and down, to look pressed.
    if (FDown)
        OffsetRect(&face, 1, 1);
    const std::string caption = Item()->GetCaption();
    DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &face, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    SetBkMode(dc, mode);
}

// ---- Button array ----

T_AM2000_ButtonArrayControl::~T_AM2000_ButtonArrayControl()
{
    // Releasing through SetBitmap frees both the glyphs and the derived disabled glyphs.
    SetBitmap(nullptr);
}

void T_AM2000_ButtonArrayControl::Assign(const TPersistent& source)
{
    T_AM2000_MenuControl::Assign(source);
    if (const auto* other = dynamic_cast<const T_AM2000_ButtonArrayControl*>(&source)) {
        Rows = other->Rows;
        Columns = other->Columns;
        Count = other->Count;
        AllowAllUp = other->AllowAllUp;
        Hints = other->Hints;
        FItemIndex = other->FItemIndex;
        // The bitmap is copied, so each control owns and frees its own handle.
        SetBitmap(other->FBitmap ? static_cast<HBITMAP>(CopyImage(other->FBitmap, IMAGE_BITMAP, 0, 0, 0)) : nullptr);
    }
}

void T_AM2000_ButtonArrayControl::SetBitmap(HBITMAP bitmap)
{
    if (FBitmap)
        DeleteObject(FBitmap);
    if (FDisabledGlyphs)
        DeleteObject(FDisabledGlyphs);
    // The disabled glyphs depend on the old bitmap, so they are dropped with it.
    FDisabledGlyphs = nullptr;  // derived again from the new glyphs when needed
    FBitmap = bitmap;
}

HBITMAP T_AM2000_ButtonArrayControl::DisabledGlyphs(HDC dc)
{
    // The disabled glyphs are built once and cached; without glyphs there are none.
    if (FDisabledGlyphs || !FBitmap)
        return FDisabledGlyphs;
    BITMAP info{};
    if (!GetObjectA(FBitmap, sizeof info, &info))
        return nullptr;
    // The glyphs embossed on the button face, the bottom-left pixel's colour being transparent.
    FDisabledGlyphs = CreateCompatibleBitmap(dc, info.bmWidth, info.bmHeight);
    const HDC target = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(target, FDisabledGlyphs);
    const RECT all{0, 0, info.bmWidth, info.bmHeight};
    FillRect(target, &all, GetSysColorBrush(COLOR_BTNFACE));
    DrawGlyphShape(target, 0, 0, 0x1FFFFFFF, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW), FBitmap, 1,
                   0);
    SelectObject(target, old);
    DeleteDC(target);
    return FDisabledGlyphs;
}

int T_AM2000_ButtonArrayControl::CellCount() const
{
    // Example: 2 rows by 3 columns make 6 cells; Count 4 gives 4, while Count 0 or 10 gives 6.
    const int grid = std::max(Rows, 1) * std::max(Columns, 1);
    return Count > 0 ? std::min(Count, grid) : grid;
}

SIZE T_AM2000_ButtonArrayControl::CellSize() const
{
    BITMAP info{};
    if (!FBitmap || !GetObjectA(FBitmap, sizeof info, &info))
        return SIZE{};
    // Example: a 96x32 bitmap in 3 columns and 2 rows gives 32x16 cells.
    return SIZE{info.bmWidth / std::max(Columns, 1), info.bmHeight / std::max(Rows, 1)};
}

int T_AM2000_ButtonArrayControl::GetWidth(HDC)
{
    return CellSize().cx * std::max(Columns, 1);
}

int T_AM2000_ButtonArrayControl::GetHeight(HDC)
{
    // The 4 extra pixels allow 2 above the cells, where Cell starts, and 2 below.
    return CellSize().cy * std::max(Rows, 1) + 4;
}

RECT T_AM2000_ButtonArrayControl::Cell(const RECT& itemRect, int index) const
{
    const SIZE cell = CellSize();
    // Cells run row by row: index 4 in 3 columns is column 1, row 1.
    const int column = index % std::max(Columns, 1), row = index / std::max(Columns, 1);
    const int left = itemRect.left + column * cell.cx, top = itemRect.top + 2 + row * cell.cy;
    return RECT{left, top, left + cell.cx, top + cell.cy};
}

int T_AM2000_ButtonArrayControl::CellAt(const RECT& itemRect, POINT point) const
{
    // The result is the first cell containing the point, or -1 when none does.
    for (int k = 0; k < CellCount(); ++k) {
        const RECT r = Cell(itemRect, k);
        if (PtInRect(&r, point))
            return k;
    }
    return -1;
}

void T_AM2000_ButtonArrayControl::Paint(const T_AM2000_DrawInfo& info)
{
    const HDC dc = info.Canvas;
    const RECT& itemRect = info.ItemRect;
    if (!FBitmap)
        return;
    const SIZE size = CellSize();
    // The disabled glyphs are used only when they could be built; otherwise the normal ones are
    // shown.
    const HBITMAP glyphs = (info.State & ItsBit(isDisabled)) && DisabledGlyphs(dc) ? FDisabledGlyphs : FBitmap;
    const HDC source = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(source, glyphs);
    for (int k = 0; k < CellCount(); ++k) {
        RECT r = Cell(itemRect, k);
        const bool down = k == FItemIndex;
        // Flat buttons: the down cell sunken, the hot one raised; the glyph inside by 1.
        if (down)
            DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
        else if (k == HotIndex)
            DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
        const int shift = down ? 1 : 0;
        const int column = k % std::max(Columns, 1), row = k / std::max(Columns, 1);
        // The source starts 1 pixel into its cell, and a down glyph loses a pixel of size, so the
        // glyph stays inside the edge.
        BitBlt(dc, r.left + 1 + shift, r.top + 1 + shift, size.cx - 2 - shift, size.cy - 2 - shift, source,
               column * size.cx + 1, row * size.cy + 1, SRCCOPY);
    }
    SelectObject(source, old);
    DeleteDC(source);
}

void T_AM2000_ButtonArrayControl::SetItemIndex(int value)
{
    // Any index out of range becomes -1, meaning no cell is down.
    if (value < -1 || value >= CellCount())
        value = -1;
    if (value != -1)
        ResetMenuItemGroup(Item());
    // The previous index is kept so that Click can tell whether the cell was already down.
    FPrevItemIndex = FItemIndex;
    FItemIndex = value;
    if (!Item()->InState(TComponent::csLoading | TComponent::csDestroying))
        RefreshAllMenus();
}

void T_AM2000_ButtonArrayControl::Press(int cell)
{
    PressedIndex = cell;
    // The pressed cell goes down at once. Click applies it again.
    if (cell >= 0 && cell < CellCount())
        SetItemIndex(cell);
}

void T_AM2000_ButtonArrayControl::Click()
{
    // The press is consumed, so a second Click without a new press does nothing.
    const int pressed = PressedIndex;
    PressedIndex = -1;
    if (pressed < 0)
        return;
    // Applied again: the cell that was down before the press comes up with AllowAllUp.
    SetItemIndex(pressed == FPrevItemIndex && AllowAllUp ? -1 : pressed);
}

// ---- Bitmap ----

T_AM2000_BitmapControl::~T_AM2000_BitmapControl()
{
    if (FBitmap)
        DeleteObject(FBitmap);
}

void T_AM2000_BitmapControl::Assign(const TPersistent& source)
{
    T_AM2000_MenuControl::Assign(source);
    if (const auto* other = dynamic_cast<const T_AM2000_BitmapControl*>(&source)) {
        FNumGlyphs = other->FNumGlyphs;
        SetBitmap(other->FBitmap ? static_cast<HBITMAP>(CopyImage(other->FBitmap, IMAGE_BITMAP, 0, 0, 0)) : nullptr);
    }
}

void T_AM2000_BitmapControl::SetNumGlyphs(int value)
{
    CheckNumGlyphs(value);
    // The value is stored only after CheckNumGlyphs returns.
    FNumGlyphs = value;
}

void T_AM2000_BitmapControl::SetBitmap(HBITMAP bitmap)
{
    if (FBitmap)
        DeleteObject(FBitmap);
    FBitmap = bitmap;
}

int T_AM2000_BitmapControl::GetWidth(HDC)
{
    BITMAP info{};
    // The width is one glyph of the strip: 64 pixels with 4 glyphs gives 16.
    return FBitmap && GetObjectA(FBitmap, sizeof info, &info) ? info.bmWidth / FNumGlyphs : 0;
}

int T_AM2000_BitmapControl::GetHeight(HDC)
{
    BITMAP info{};
    return FBitmap && GetObjectA(FBitmap, sizeof info, &info) ? info.bmHeight : 0;
}

void T_AM2000_BitmapControl::Paint(const T_AM2000_DrawInfo& info)
{
    const HDC dc = info.Canvas;
    const RECT& itemRect = info.ItemRect;
    if (!FBitmap)
        return;
    // The strip's glyph for the row's state (normal, disabled, down, hot), the first when it has none.
    const int frame = StripFrameIndex(FNumGlyphs, info.State);
    const int index = frame < FNumGlyphs ? frame : 0;
    const HDC source = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(source, FBitmap);
    const int w = GetWidth(dc), h = GetHeight(dc);
    // Glyphs lie side by side, so frame k starts at k times the glyph width.
    BitBlt(dc, itemRect.left, itemRect.top, w, h, source, index * w, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}
