/*
 * Wraps the system combo-box class, keeping its items, chosen index and text in fields so they can
 * be set before the window exists and are pushed into it when the window is made. CreateParams
 * picks the window style from Style, and CreateWindowHandle sizes the new window and replays the
 * stored state into it. SetItems, SetItemIndex and SetText keep FItemIndex and FText consistent
 * with each other, and with the window when there is one. Notifications that the parent reflects
 * back arrive in ReflectedMessage, which updates the fields from the window, raises OnChange and
 * draws items for the owner-drawn style.
 */
#include "ComboBox.h"

#include <algorithm>

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner)
{
    FWidth = 145;
    FHeight = 21;
}

void TComboBox::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "COMBOBOX";
    // csOwnerDrawFixed falls into the CBS_DROPDOWNLIST branch, so an owner-drawn box is a fixed
    // list; only csDropDown gets an edit part with horizontal scrolling.
    params.Style |= (Style == csDropDown ? CBS_DROPDOWN | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST) | WS_VSCROLL | WS_TABSTOP;
    if (Style == csOwnerDrawFixed)
        params.Style |= CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
}

void TComboBox::CreateWindowHandle()
{
    // The drop-down's height counts in the window's height.
    SetWindowPos(HandleOrNull(), nullptr, 0, 0, Width(), 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (Style == csOwnerDrawFixed) {
        // Index -1 sets the height of the selection field and index 0 the height of the list
        // items, so both take ItemHeight.
        SendMessageA(HandleOrNull(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), ItemHeight);
        SendMessageA(HandleOrNull(), CB_SETITEMHEIGHT, 0, ItemHeight);
    }
    // CB_SETCURSEL with -1 in SetItems clears the window's edit text, so the typed text is kept
    // aside here and written back below.
    const std::string text = FText;
    SetItems(FItems);
    if (Style == csDropDown && FItemIndex < 0)
        SetWindowTextA(HandleOrNull(), text.c_str());
}

void TComboBox::SetItems(const std::vector<std::string>& Items)
{
    // Guards against self-assignment, because CreateWindowHandle passes FItems itself.
    if (&Items != &FItems)
        FItems = Items;
    // An index past the new list drops to -1. For example, index 3 with a 2-item list becomes -1,
    // while FText keeps its old text.
    if (FItemIndex >= static_cast<int>(FItems.size()))
        FItemIndex = -1;
    if (FItemIndex >= 0)
        FText = FItems[static_cast<size_t>(FItemIndex)];
    // Without a window only the fields change; CreateWindowHandle calls back here to fill the
    // window once it exists.
    if (!HandleAllocated())
        return;
    // The window's list is rebuilt in FItems order, so window indices match FItems indices; no
    // CBS_SORT style is set, so CB_ADDSTRING keeps that order.
    SendMessageA(HandleOrNull(), CB_RESETCONTENT, 0, 0);
    for (const std::string& item : FItems)
        SendMessageA(HandleOrNull(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    SendMessageA(HandleOrNull(), CB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
}

void TComboBox::SetItemIndex(int Index)
{
    // An out-of-range Index, such as 5 with three items or -2, becomes -1, and that also clears
    // FText.
    FItemIndex = Index >= 0 && Index < static_cast<int>(FItems.size()) ? Index : -1;
    FText = FItemIndex >= 0 ? FItems[static_cast<size_t>(FItemIndex)] : std::string();
    if (HandleAllocated())
        SendMessageA(HandleOrNull(), CB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
}

std::string TComboBox::Text() const
{
    return FText;
}

void TComboBox::SetText(const std::string& value)
{
    const auto found = std::find(FItems.begin(), FItems.end(), value);
    // For an unmatched text only csDropDownList takes this branch; the other styles keep the text
    // as typed text below.
    if (found != FItems.end() || Style == csDropDownList) {
        SetItemIndex(found != FItems.end() ? static_cast<int>(found - FItems.begin()) : -1);
        return;
    }
    // SetItemIndex(-1) clears FText, so the value is stored after the call.
    SetItemIndex(-1);
    FText = value;
    if (HandleAllocated())
        SetWindowTextA(HandleOrNull(), value.c_str());
}

bool TComboBox::ReflectedMessage(TMessage& message)
{
    if (message.Msg == WM_DRAWITEM) {
        // LParam points at the DRAWITEMSTRUCT the system sent to the parent. An itemID of -1 (an
        // empty list, or the edit part with no choice) maps to index -1.
        const auto& draw = *reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
        const int index = draw.itemID == static_cast<UINT>(-1) ? -1 : static_cast<int>(draw.itemID);
        if (OnDrawItem) {
            OnDrawItem(this, index, draw.hDC, TRect(draw.rcItem), draw.itemState);
        } else {
            RECT r = draw.rcItem;
            const bool selected = (draw.itemState & ODS_SELECTED) != 0;
            // Without a handler, the rectangle is filled with highlight or window colours by
            // ODS_SELECTED, then the item's text is drawn vertically centred; index -1 fills only
            // the background.
            FillRect(draw.hDC, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
            SetBkMode(draw.hDC, TRANSPARENT);
            SetTextColor(draw.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            if (index >= 0 && index < static_cast<int>(FItems.size()))
                DrawTextA(draw.hDC, FItems[static_cast<size_t>(index)].c_str(), -1, &r,
                          DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        // TRUE tells the system that the item was drawn.
        message.Result = TRUE;
        return true;
    }
    if (message.Msg != WM_COMMAND)
        return false;
    // For WM_COMMAND the notification code is in the high word of WParam.
    const int code = HIWORD(message.WParam);
    if (code == CBN_EDITCHANGE) {
        // The buffer is the length plus one for the terminating NUL. got can be 0 or less for
        // empty text or a failed read, so the assignment clamps it at 0.
        std::vector<char> buffer(static_cast<size_t>(GetWindowTextLengthA(HandleOrNull())) + 1);
        const int got = GetWindowTextA(HandleOrNull(), buffer.data(), static_cast<int>(buffer.size()));
        FText.assign(buffer.data(), static_cast<size_t>(got > 0 ? got : 0));
        // Typing drops the choice, in line with Text's rule that typed text has index -1.
        FItemIndex = -1;
    } else if (code == CBN_SELCHANGE) {
        // CB_GETCURSEL gives -1 when nothing is chosen, and the range check below turns that into
        // empty text.
        FItemIndex = static_cast<int>(SendMessageA(HandleOrNull(), CB_GETCURSEL, 0, 0));
        FText = FItemIndex >= 0 && FItemIndex < static_cast<int>(FItems.size()) ? FItems[static_cast<size_t>(FItemIndex)]
                                                                                   : std::string();
    } else {
        // Other notifications go on to the parent's default handling, and OnChange is not raised.
        return false;
    }
    if (OnChange)
        OnChange(this);
    message.Result = 0;
    return true;
}
