/*
 * Wraps the system's STATIC, BUTTON, EDIT and LISTBOX classes. Each control picks its class and
 * style in CreateParams and pushes its kept state into the new window in CreateWindowHandle.
 * Notifications that come back through ReflectedMessage (WM_COMMAND codes and WM_CTLCOLOR colour
 * requests) become events. Until a window exists, state lives in fields. Once one exists, the
 * check box, edit and list box read their state from the window.
 */
#include "StdCtrls.h"

#include "Forms.h"
#include "SysUtils.h"

#include <vector>

namespace {
// Walks up the parent chain to the nearest form; returns nullptr when none encloses the control.
TCustomForm* ParentForm(TControl* control)
{
    for (TWinControl* p = control->Parent(); p; p = p->Parent())
        if (auto* form = dynamic_cast<TCustomForm*>(p))
            return form;
    return nullptr;
}

// A solid brush for a COLORREF, made once per control and colour.
HBRUSH BrushFor(TBrushHandle& brush, COLORREF color)
{
    if (!brush)
        brush.Reset(CreateSolidBrush(color));
    return brush.Get();
}
}

// ---- TLabel ----

TLabel::TLabel(TComponent* owner) : TWinControl(owner)
{
    FWidth = 65;
    FHeight = 13;
}

void TLabel::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "STATIC";
    // SS_NOTIFY makes the static control send STN_CLICKED, which ReflectedMessage turns into
    // OnClick. SS_NOPREFIX shows "&" literally.
    params.Style |= (RightJustify ? SS_RIGHT : SS_LEFT) | SS_NOTIFY | (ShowAccelChar ? 0 : SS_NOPREFIX);
    params.Style &= ~WS_CLIPSIBLINGS;
}

void TLabel::SetCaption(const std::string& value)
{
    // Clearing the wide text hands painting back to the static control, since WndProc only takes
    // over WM_PAINT while FWideCaption is non-empty.
    FWideCaption.clear();
    TWinControl::SetCaption(value);
}

void TLabel::SetWideCaption(const std::wstring& value)
{
    const std::string narrow = WideToAnsi(value);
    // The round trip matches only when the code page holds every character. For example,
    // "report.txt" comes back unchanged, while a character the code page lacks is replaced in the
    // narrow form and the comparison fails.
    if (AnsiToWide(narrow) == value) {
        SetCaption(narrow);
        return;
    }
    // The base setter is used because this class's SetCaption would clear FWideCaption; the narrow
    // form still serves Caption().
    TWinControl::SetCaption(narrow);
    FWideCaption = value;
    ApplyWideCaption();
}

void TLabel::ApplyWideCaption()
{
    const HWND wnd = HandleOrNull();
    // With no window yet, this does nothing; CreateWindowHandle calls it again once the window
    // exists.
    if (!wnd || FWideCaption.empty())
        return;
    // The window's own text in wide form, for whoever reads it; the static control's messages
    // here go through the code page and would lose what it cannot hold, so the label paints
    // this text itself.
    DefWindowProcW(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(FWideCaption.c_str()));
    InvalidateRect(wnd, nullptr, TRUE);
}

void TLabel::WndProc(TMessage& message)
{
    if (message.Msg == WM_PAINT && !FWideCaption.empty()) {
        PaintWideCaption();
        message.Result = 0;
        return;
    }
    TWinControl::WndProc(message);
}

void TLabel::PaintWideCaption()
{
    const HWND wnd = HandleOrNull();
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(wnd, &paint);
    // The colours the parent gives its static controls, this label's own among them.
    auto brush = reinterpret_cast<HBRUSH>(SendMessageA(GetParent(wnd), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(wnd)));
    RECT area{};
    GetClientRect(wnd, &area);
    // The parent's answer may be null, so the button face is the fallback. Any text colour that
    // answer set on dc stays in force for DrawTextW below.
    FillRect(dc, &area, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
    auto font = reinterpret_cast<HFONT>(SendMessageA(wnd, WM_GETFONT, 0, 0));
    const HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, FWideCaption.c_str(), static_cast<int>(FWideCaption.size()), &area,
              (RightJustify ? DT_RIGHT : DT_LEFT) | DT_EXPANDTABS | DT_WORDBREAK | (ShowAccelChar ? 0 : DT_NOPREFIX));
    // The previous font is selected back before EndPaint.
    SelectObject(dc, old);
    EndPaint(wnd, &paint);
}

void TLabel::CreateWindowHandle()
{
    // The wide text goes in first, so a label made after SetWideCaption still shows its whole
    // caption.
    ApplyWideCaption();
    // With ParentFont false the label's own Font is used and Underline is not applied; Underline
    // takes effect only with the parent's font.
    if (!ParentFont) {
        SendMessageA(HandleOrNull(), WM_SETFONT, reinterpret_cast<WPARAM>(Font.Handle()), FALSE);
        return;
    }
    if (!Underline)
        return;
    LOGFONTA font{};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    font.lfUnderline = TRUE;
    // The underlined copy of the GUI font is held in FFont so it lives as long as the label that
    // uses it.
    FFont.Reset(CreateFontIndirectA(&font));
    SendMessageA(HandleOrNull(), WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Get()), FALSE);
}

bool TLabel::ReflectedMessage(TMessage& message)
{
    if (message.Msg == WM_COMMAND && HIWORD(message.WParam) == STN_CLICKED) {
        if (OnClick)
            OnClick(this);
        // The click counts as handled even with no OnClick set.
        return true;
    }
    // With neither colour set, this returns false and the default colours apply.
    if (message.Msg == WM_CTLCOLORSTATIC && (FontColor != CLR_INVALID || Color != CLR_INVALID)) {
        const HDC dc = reinterpret_cast<HDC>(message.WParam);
        if (FontColor != CLR_INVALID)
            SetTextColor(dc, FontColor);
        const COLORREF back = Color != CLR_INVALID ? Color : GetSysColor(COLOR_BTNFACE);
        SetBkColor(dc, back);
        // The returned brush paints the background; BrushFor keeps it in FBrush, so it outlives
        // this message.
        message.Result = reinterpret_cast<LRESULT>(Color != CLR_INVALID ? BrushFor(FBrush, Color)
                                                                          : GetSysColorBrush(COLOR_BTNFACE));
        return true;
    }
    return false;
}

// ---- TButton ----

TButton::TButton(TComponent* owner) : TWinControl(owner)
{
    FWidth = 75;
    FHeight = 25;
}

void TButton::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "BUTTON";
    params.Style |= WS_TABSTOP | (Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

void TButton::Click()
{
    // The form's modal result is set before OnClick runs; with a ModalResult of 0 or no enclosing
    // form, the form is left alone.
    if (TCustomForm* form = ParentForm(this); form && ModalResult != 0)
        form->SetModalResult(ModalResult);
    if (OnClick)
        OnClick(this);
}

bool TButton::ReflectedMessage(TMessage& message)
{
    if (message.Msg == WM_COMMAND && HIWORD(message.WParam) == BN_CLICKED) {
        Click();
        return true;
    }
    return false;
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner)
{
    FWidth = 97;
    FHeight = 17;
}

void TCheckBox::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "BUTTON";
    // BS_AUTOCHECKBOX lets the window toggle itself on click, so ReflectedMessage only reads the
    // new state.
    params.Style |= WS_TABSTOP | BS_AUTOCHECKBOX;
}

void TCheckBox::CreateWindowHandle()
{
    SendMessageA(HandleOrNull(), BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TCheckBox::Checked() const
{
    // With a window, clicks change its state without going through SetChecked, so the window is
    // asked rather than FChecked.
    if (HandleAllocated())
        return SendMessageA(HandleOrNull(), BM_GETCHECK, 0, 0) == BST_CHECKED;
    return FChecked;
}

void TCheckBox::SetChecked(bool value)
{
    // Compared before FChecked is overwritten, so OnChange runs only on a real change.
    const bool changed = value != Checked();
    FChecked = value;
    if (HandleAllocated())
        SendMessageA(HandleOrNull(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
    if (changed && OnChange)
        OnChange(this);
}

bool TCheckBox::ReflectedMessage(TMessage& message)
{
    if (message.Msg == WM_COMMAND && HIWORD(message.WParam) == BN_CLICKED) {
        // The field follows the window so a recreated window gets the same state from
        // CreateWindowHandle. Every click raises OnClick and then OnChange.
        FChecked = Checked();
        if (OnClick)
            OnClick(this);
        if (OnChange)
            OnChange(this);
        return true;
    }
    return false;
}

// ---- TMemo ----

TMemo::TMemo(TComponent* owner) : TWinControl(owner)
{
    FWidth = 185;
    FHeight = 89;
    // Every change to Lines rewrites the whole window text.
    Lines.OnChange = [this](TObject*) { LinesChanged(); };
}

void TMemo::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "EDIT";
    // Without ES_AUTOHSCROLL the edit wraps long lines at its right edge.
    params.Style |= ES_MULTILINE | ES_AUTOVSCROLL | (ReadOnly ? ES_READONLY : 0) | (WordWrap ? 0 : ES_AUTOHSCROLL);
    if (BorderVisible)
        params.ExStyle |= WS_EX_CLIENTEDGE;
}

std::string TMemo::Text() const
{
    std::string text;
    // Lines are joined with CRLF and no trailing break. For example, "a","b" gives "a\r\nb", and
    // empty Lines gives "". The text comes from Lines, not from what is typed into the window.
    for (int i = 0; i < Lines.Count(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += Lines[i];
    }
    return text;
}

void TMemo::CreateWindowHandle()
{
    SetWindowTextA(HandleOrNull(), Text().c_str());
}

void TMemo::LinesChanged()
{
    if (HandleAllocated())
        SetWindowTextA(HandleOrNull(), Text().c_str());
}

bool TMemo::ReflectedMessage(TMessage& message)
{
    // Read-only edits ask with WM_CTLCOLORSTATIC rather than WM_CTLCOLOREDIT, so both are
    // answered.
    if ((message.Msg == WM_CTLCOLOREDIT || message.Msg == WM_CTLCOLORSTATIC) && Color != CLR_INVALID) {
        SetBkColor(reinterpret_cast<HDC>(message.WParam), Color);
        message.Result = reinterpret_cast<LRESULT>(BrushFor(FBrush, Color));
        return true;
    }
    return false;
}

// ---- TEdit ----

TEdit::TEdit(TComponent* owner) : TWinControl(owner)
{
    FWidth = 121;
    FHeight = 21;
}

void TEdit::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "EDIT";
    params.Style |= WS_TABSTOP | ES_AUTOHSCROLL | (ReadOnly ? ES_READONLY : 0);
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TEdit::CreateWindowHandle()
{
    // A MaxLength of 0 or below leaves the window's limit untouched.
    if (MaxLength > 0)
        SendMessageA(HandleOrNull(), EM_SETLIMITTEXT, static_cast<WPARAM>(MaxLength), 0);
}

std::string TEdit::Text() const
{
    if (!HandleAllocated())
        return Caption();
    const int length = GetWindowTextLengthA(HandleOrNull());
    // One extra char for the terminator; got trims the result to what was actually copied, and a
    // failed read gives an empty string.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    const int got = GetWindowTextA(HandleOrNull(), buffer.data(), length + 1);
    return std::string(buffer.data(), static_cast<size_t>(got > 0 ? got : 0));
}

void TEdit::SetText(const std::string& value)
{
    const bool notified = HandleAllocated();  // the window reports its own change
    SetCaption(value);
    // Without a window no EN_CHANGE can arrive, so OnChange is raised here instead.
    if (!notified && OnChange)
        OnChange(this);
}

bool TEdit::ReflectedMessage(TMessage& message)
{
    if (message.Msg == WM_COMMAND && HIWORD(message.WParam) == EN_CHANGE) {
        // FCaption is kept equal to the typed text, so Text() still returns it after the window is
        // gone.
        FCaption = Text();
        if (OnChange)
            OnChange(this);
        return true;
    }
    return false;
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner)
{
    FWidth = 185;
    FHeight = 105;
}

void TGroupBox::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "BUTTON";
    params.Style |= BS_GROUPBOX;
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner)
{
    FWidth = 113;
    FHeight = 17;
}

void TRadioButton::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "BUTTON";
    // Not the automatic kind: the group is the parent's radio buttons, kept here.
    params.Style |= WS_TABSTOP | BS_RADIOBUTTON;
}

void TRadioButton::CreateWindowHandle()
{
    SendMessageA(HandleOrNull(), BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::UncheckSiblings()
{
    if (!Parent())
        return;
    // Each sibling goes through SetChecked(false), so each one that was checked raises its own
    // OnChange. Unchecking does not recurse, because only a true value calls UncheckSiblings.
    for (int i = 0; i < Parent()->ControlCount(); ++i)
        if (auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); other && other != this)
            other->SetChecked(false);
}

void TRadioButton::SetChecked(bool value)
{
    // Clicking an already checked button returns here without a second OnChange, but its OnClick
    // still runs.
    if (value == FChecked)
        return;
    FChecked = value;
    if (HandleAllocated())
        SendMessageA(HandleOrNull(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
    // Siblings are cleared before this button's OnChange, so the handler sees the group settled.
    if (value)
        UncheckSiblings();
    if (OnChange)
        OnChange(this);
}

bool TRadioButton::ReflectedMessage(TMessage& message)
{
    if (message.Msg == WM_COMMAND && HIWORD(message.WParam) == BN_CLICKED) {
        SetChecked(true);
        if (OnClick)
            OnClick(this);
        return true;
    }
    return false;
}

// ---- TListBox ----

TListBox::TListBox(TComponent* owner) : TWinControl(owner)
{
    FWidth = 121;
    FHeight = 97;
}

void TListBox::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "LISTBOX";
    // LBS_NOINTEGRALHEIGHT keeps the exact height instead of rounding it to whole lines.
    params.Style |= LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
}

void TListBox::CreateWindowHandle()
{
    SendMessageA(HandleOrNull(), WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    Fill();
}

void TListBox::Fill()
{
    // Without LBS_SORT, LB_ADDSTRING appends, so the window keeps FItems' order. A FItemIndex of
    // -1 clears the selection.
    SendMessageA(HandleOrNull(), LB_RESETCONTENT, 0, 0);
    for (const std::string& item : FItems)
        SendMessageA(HandleOrNull(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    SendMessageA(HandleOrNull(), LB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
}

void TListBox::SetItems(const std::vector<std::string>& items)
{
    FItems = items;
    FItemIndex = -1;
    if (HandleAllocated())
        Fill();
}

int TListBox::ItemIndex() const
{
    // Clicks change the window's selection without updating FItemIndex, so the window is asked.
    if (HandleAllocated())
        return static_cast<int>(SendMessageA(HandleOrNull(), LB_GETCURSEL, 0, 0));
    return FItemIndex;
}

void TListBox::SetItemIndex(int index)
{
    // Out-of-range indexes become -1. For example, with 5 items, 7 selects nothing.
    FItemIndex = index >= 0 && index < static_cast<int>(FItems.size()) ? index : -1;
    if (HandleAllocated())
        SendMessageA(HandleOrNull(), LB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
}
