/*
 * Wraps the common controls' list view and status bar windows. TListView derives its window style
 * from its properties when the window is created, then sets colors, image lists and columns; most
 * item calls are list-view messages on that window. In owner-data mode the window keeps no rows:
 * FImages holds one image index per row, FDropTarget holds the drop mark, and texts come from
 * OnData whenever the list asks. The list's notifications come back through ReflectedMessage,
 * which hands them to the assigned On... handlers. BeginUpdate and EndUpdate nest to suspend
 * drawing. TStatusBar stores panel widths and texts and pushes them to its window whenever one
 * exists.
 */
#include "ListView.h"

#include "SysUtils.h"

#include <algorithm>

namespace {

// The function-local static makes the class registration run once per process, whichever control
// is created first.
void InitListClasses()
{
    static const bool registered = [] {
        INITCOMMONCONTROLSEX classes{sizeof classes, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
        return InitCommonControlsEx(&classes) != FALSE;
    }();
    (void)registered;
}

// Texts longer than 1023 characters come back cut short.
std::string ItemText(HWND list, int index, int sub)
{
    char buffer[1024] = {};
    LVITEMA item{};
    item.iSubItem = sub;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return buffer;
}

// Sets column 0 only; subitem texts stay as they are.
void SetItemCaption(HWND list, int index, const std::string& text)
{
    LVITEMA item{};
    item.iSubItem = 0;
    item.pszText = const_cast<char*>(text.c_str());
    SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

TListView::TListView(TComponent* owner) : TWinControl(owner)
{
    InitListClasses();
    FWidth = 250;
    FHeight = 150;
    SetColor(clWhite);
}

TListView::~TListView()
{
    if (FBoldFont)
        DeleteObject(FBoldFont);
}

// Only the view type is changed in place later, by SetViewStyle; the other flags are read from the
// properties only here.
void TListView::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = WC_LISTVIEWA;
    params.Style |= (FViewStyle == vsIcon ? LVS_ICON | LVS_AUTOARRANGE : LVS_REPORT) | LVS_SHOWSELALWAYS |
                    LVS_SHAREIMAGELISTS | (MultiSelect ? 0 : LVS_SINGLESEL) | (ReadOnly ? 0 : LVS_EDITLABELS) |
                    (OwnerData ? LVS_OWNERDATA : 0) | (ColumnClick ? 0 : LVS_NOSORTHEADER);
}

// An Index of -1 removes the mark. Moving the mark in owner-data mode from row 3 to row 5 redraws
// rows 3 and 5, and OwnerDataMessage then reports the state for each row.
void TListView::SetDropTarget(int Index)
{
    if (!HandleAllocated())
        return;
    const HWND list = HandleOrNull();
    // A list of owner data keeps no states but the selection: the mark is this control's, and
    // the list asks for it with each row.
    if (OwnerData) {
        if (FDropTarget == Index)
            return;
        const int old = FDropTarget;
        FDropTarget = Index;
        for (const int row : {old, Index})
            if (row >= 0)
                ListView_RedrawItems(list, row, row);
        return;
    }
    const int current = ListView_GetNextItem(list, -1, LVNI_DROPHILITED);
    if (current == Index)
        return;
    if (current >= 0)
        ListView_SetItemState(list, current, 0, LVIS_DROPHILITED);
    if (Index >= 0)
        ListView_SetItemState(list, Index, LVIS_DROPHILITED, LVIS_DROPHILITED);
}

// Runs once the window exists. Columns with a negative Width start at 50 pixels and are then sized
// by FitAutoColumns.
void TListView::CreateWindowHandle()
{
    const HWND list = HandleOrNull();
    // The list asked its parent for the form of its notifications before it knew this control:
    // asked again, owner data gets its texts in wide characters.
    if (OwnerData && GetParent(list))
        SendMessageW(list, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(GetParent(list)), NF_REQUERY);
    // With this mask the list asks for the drop mark through GETDISPINFO instead of storing it.
    if (OwnerData)
        ListView_SetCallbackMask(list, LVIS_DROPHILITED);
    // LVS_EX_INFOTIP makes the list send the LVN_GETINFOTIP notifications answered in
    // ReflectedMessage.
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    ListView_SetBkColor(list, ColorToRGB(Color()));
    ListView_SetTextBkColor(list, ColorToRGB(Color()));
    ListView_SetTextColor(list, ColorToRGB(FontColor));
    if (SmallImages)
        ListView_SetImageList(list, SmallImages, LVSIL_SMALL);
    if (LargeImages)
        ListView_SetImageList(list, LargeImages, LVSIL_NORMAL);
    for (size_t i = 0; i < Columns.size(); ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<char*>(Columns[i].Caption.c_str());
        column.cx = Columns[i].Width < 0 ? 50 : Columns[i].Width;
        SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
    FitAutoColumns();
}

void TListView::Resize()
{
    TWinControl::Resize();
    FitAutoColumns();
    ArrangeIcons();
}

// Icons placed while the window had another size or view keep that place: lined up anew from
// the top left, and the view scrolled back to the first.
void TListView::ArrangeIcons()
{
    if (!HandleAllocated() || FViewStyle != vsIcon)
        return;
    ListView_Arrange(HandleOrNull(), LVA_DEFAULT);
    if (ListView_GetItemCount(HandleOrNull()) > 0)
        MakeVisible(0);
}

// Columns with a negative Width share the width that the others leave. With a 500-pixel client
// area, fixed columns now 100 and 150 wide, and two auto columns, each gets (500 − 250) / 2 = 125;
// if the fixed ones took 480, each auto column would still get the 20-pixel minimum.
void TListView::FitAutoColumns()
{
    if (!HandleAllocated())
        return;
    const HWND list = HandleOrNull();
    const int shown = Header_GetItemCount(ListView_GetHeader(list));
    int fixed = 0, autos = 0;
    // Bounded by both the header and Columns, so a mismatch between them cannot index past either.
    for (int i = 0; i < shown && i < static_cast<int>(Columns.size()); ++i)
        if (Columns[i].Width < 0)
            ++autos;
        else
            fixed += ListView_GetColumnWidth(list, i);  // as the user left it
    if (autos == 0)
        return;
    RECT client{};
    GetClientRect(list, &client);
    const int each = std::max(20, static_cast<int>((client.right - fixed) / autos));
    for (int i = 0; i < shown && i < static_cast<int>(Columns.size()); ++i)
        if (Columns[i].Width < 0)
            ListView_SetColumnWidth(list, i, each);
}

int TListView::Count() { return ListView_GetItemCount(Handle()); }

// FImages follows the count: new rows get -1 (no image), and shrinking drops entries from the end.
// While updating, the full repaint is left to EndUpdate.
void TListView::SetCount(int Count)
{
    FImages.resize(static_cast<size_t>(std::max(Count, 0)), -1);
    ListView_SetItemCountEx(Handle(), Count, LVSICF_NOSCROLL | (FUpdateCount > 0 ? LVSICF_NOINVALIDATEALL : 0));
}

void TListView::RedrawRow(int Index)
{
    if (FUpdateCount == 0 && HandleAllocated())
        ListView_RedrawItems(HandleOrNull(), Index, Index);
}

// In owner-data mode a negative or too-large Index appends: with 4 rows, Index 9 gives 4. SetCount
// adds a -1 at the end, which is popped so the image can be inserted at its row; the rows from
// there down have moved and are redrawn. Caption and SubItems are not stored in this mode.
// Otherwise a negative Index appends, and the index the list returns, -1 on failure, decides
// whether the subitems are written.
int TListView::InsertItem(int Index, const std::string& Caption, const std::vector<std::string>& SubItems,
                          int ImageIndex)
{
    if (OwnerData) {
        const int count = Count();
        const int at = Index < 0 || Index > count ? count : Index;
        SetCount(count + 1);
        FImages.pop_back();
        FImages.insert(FImages.begin() + at, ImageIndex);
        if (at < count)
            ListView_RedrawItems(Handle(), at, count);
        return at;
    }
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = Index < 0 ? Count() : Index;
    item.pszText = const_cast<char*>(Caption.c_str());
    item.iImage = ImageIndex;
    const int at = static_cast<int>(SendMessageA(Handle(), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (at >= 0)
        SetItem(at, Caption, SubItems, ImageIndex);
    return at;
}

// In owner-data mode only the image index is stored; texts come from OnData.
void TListView::SetItem(int Index, const std::string& Caption, const std::vector<std::string>& SubItems,
                        int ImageIndex)
{
    if (OwnerData) {
        SetImageIndex(Index, ImageIndex);
        return;
    }
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = Index;
    item.pszText = const_cast<char*>(Caption.c_str());
    item.iImage = ImageIndex;
    SendMessageA(Handle(), LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    // SubItems[0] goes to column 1; columns beyond SubItems keep their old text.
    for (size_t sub = 0; sub < SubItems.size(); ++sub) {
        LVITEMA text{};
        text.iSubItem = static_cast<int>(sub + 1);
        text.pszText = const_cast<char*>(SubItems[sub].c_str());
        SendMessageA(Handle(), LVM_SETITEMTEXTA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&text));
    }
}

// In owner-data mode an out-of-range Index is ignored.
void TListView::SetImageIndex(int Index, int ImageIndex)
{
    if (OwnerData) {
        if (Index >= 0 && Index < static_cast<int>(FImages.size())) {
            FImages[static_cast<size_t>(Index)] = ImageIndex;
            RedrawRow(Index);
        }
        return;
    }
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = Index;
    item.iImage = ImageIndex;
    SendMessageA(Handle(), LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

std::string TListView::Caption(int Index) { return ItemText(Handle(), Index, 0); }

// Sub counts from the first subitem, so Sub 0 reads column 1.
std::string TListView::SubItem(int Index, int Sub) { return ItemText(Handle(), Index, Sub + 1); }

int TListView::ImageIndex(int Index)
{
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = Index;
    SendMessageA(Handle(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
}

// FImages loses the same row, so its indexes stay aligned with the list.
void TListView::DeleteItem(int Index)
{
    if (OwnerData && Index >= 0 && Index < static_cast<int>(FImages.size()))
        FImages.erase(FImages.begin() + Index);
    ListView_DeleteItem(Handle(), Index);
}

void TListView::Clear()
{
    FImages.clear();
    ListView_DeleteAllItems(Handle());
}

bool TListView::Selected(int Index) { return ListView_GetItemState(Handle(), Index, LVIS_SELECTED) != 0; }

void TListView::SetSelected(int Index, bool Value)
{
    ListView_SetItemState(Handle(), Index, Value ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

// Walks from -1 to each next selected row until none is left, so the rows come in ascending order.
std::vector<int> TListView::SelectedIndexes()
{
    std::vector<int> rows;
    for (int at = ListView_GetNextItem(Handle(), -1, LVNI_SELECTED); at >= 0;
         at = ListView_GetNextItem(Handle(), at, LVNI_SELECTED))
        rows.push_back(at);
    return rows;
}

int TListView::SelCount() { return static_cast<int>(ListView_GetSelectedCount(Handle())); }

void TListView::MakeVisible(int Index)
{
    const HWND list = Handle();
    // FALSE asks for the whole item to be shown, not just part of it.
    ListView_EnsureVisible(list, Index, FALSE);
    // An icon taller than the view is shown from its top, its picture before its caption.
    RECT item{};
    if (FViewStyle == vsIcon && ListView_GetItemRect(list, Index, &item, LVIR_BOUNDS) && item.top < 0)
        ListView_Scroll(list, 0, item.top);
}

// X and Y are client coordinates; a point on a row but beside its icon, label and state image
// gives -1.
int TListView::ItemAt(int X, int Y)
{
    LVHITTESTINFO hit{};
    hit.pt = {X, Y};
    const int row = ListView_HitTest(Handle(), &hit);
    return (hit.flags & LVHT_ONITEM) ? row : -1;
}

// Only the outermost call turns drawing off.
void TListView::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        SendMessageA(Handle(), WM_SETREDRAW, FALSE, 0);
}

// Unmatched calls are ignored; the last matching one turns drawing on and repaints the whole
// window.
void TListView::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0) {
        SendMessageA(Handle(), WM_SETREDRAW, TRUE, 0);
        InvalidateRect(Handle(), nullptr, TRUE);
    }
}

// Stored even without a window so that CreateParams uses it later; with a window, only the
// view-type bits of the style are replaced.
void TListView::SetViewStyle(TViewStyle value)
{
    FViewStyle = value;
    if (!HandleAllocated())
        return;
    const LONG_PTR style = GetWindowLongPtrA(HandleOrNull(), GWL_STYLE) & ~static_cast<LONG_PTR>(LVS_TYPEMASK);
    SetWindowLongPtrA(HandleOrNull(), GWL_STYLE, style | (value == vsIcon ? LVS_ICON : LVS_REPORT));
    ArrangeIcons();
    InvalidateRect(HandleOrNull(), nullptr, TRUE);
}

intptr_t TListView::Data(int Index)
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = Index;
    // 0 whenever the list refuses the request.
    if (!SendMessageA(Handle(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
        return 0;
    return static_cast<intptr_t>(item.lParam);
}

void TListView::SetData(int Index, intptr_t Value)
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = Index;
    item.lParam = static_cast<LPARAM>(Value);
    SendMessageA(Handle(), LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

// The edit ends in LVN_ENDLABELEDITA, which ReflectedMessage handles.
void TListView::EditCaption(int Index)
{
    SetFocus();
    SendMessageA(Handle(), LVM_EDITLABELA, static_cast<WPARAM>(Index), 0);
}

// Copies the font selected into the first DC it is given, at bold weight; the copy is kept until
// the destructor, so later font changes are not followed.
HFONT TListView::BoldFont(HDC dc)
{
    if (!FBoldFont) {
        LOGFONTA font{};
        GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
        font.lfWeight = FW_BOLD;
        FBoldFont = CreateFontIndirectA(&font);
    }
    return FBoldFont;
}

// Always answers. At the prepaint stage it asks for per-item stages only when OnCustomDrawItem is
// set, so the item stage is reached only with a handler. The handler may change the colors and ask
// for bold; CDRF_NEWFONT tells the control a font was selected.
bool TListView::CustomDraw(NMLVCUSTOMDRAW& draw, LRESULT& result)
{
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        result = OnCustomDrawItem ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
        return true;
    case CDDS_ITEMPREPAINT: {
        const int index = static_cast<int>(draw.nmcd.dwItemSpec);
        TColor background = Color(), text = FontColor;
        bool bold = false;
        OnCustomDrawItem(this, index, background, text, bold);
        draw.clrTextBk = ColorToRGB(background);
        draw.clrText = ColorToRGB(text);
        result = CDRF_DODEFAULT;
        if (bold) {
            SelectObject(draw.nmcd.hdc, BoldFont(draw.nmcd.hdc));
            result = CDRF_NEWFONT;
        }
        return true;
    }
    default:
        result = CDRF_DODEFAULT;
        return true;
    }
}

void TListView::WndProc(TMessage& message)
{
    // Capture loss is reported before the message's usual processing.
    if (message.Msg == WM_CAPTURECHANGED && OnCaptureLost)
        CallGuarded([this] { OnCaptureLost(this); });
    TWinControl::WndProc(message);
}

bool TListView::OwnerDataMessage(TMessage& message)
{
    // Answering Unicode makes the list send the W forms of its notifications.
    if (message.Msg == WM_NOTIFYFORMAT) {
        message.Result = NFR_UNICODE;
        return true;
    }
    if (message.Msg != WM_NOTIFY)
        return false;
    const auto* header = reinterpret_cast<NMHDR*>(message.LParam);
    if (header->code == LVN_ODFINDITEMW || header->code == LVN_ODFINDITEMA) {
        // -1 reports that no row matches.
        message.Result = -1;  // no search by typing
        return true;
    }
    if (header->code != LVN_GETDISPINFOW && header->code != LVN_GETDISPINFOA)
        return false;
    // Both forms share the layout up to the text pointer's type.
    auto& item = reinterpret_cast<NMLVDISPINFOW*>(message.LParam)->item;
    const int index = item.iItem;
    // Only the drop mark comes from FDropTarget; the other requested state bits are left as the
    // list passed them.
    if (item.mask & LVIF_STATE)
        item.state = (item.state & ~LVIS_DROPHILITED) | (index >= 0 && index == FDropTarget ? LVIS_DROPHILITED : 0);
    if ((item.mask & LVIF_IMAGE) && item.iSubItem == 0)
        item.iImage = index >= 0 && index < static_cast<int>(FImages.size()) ? FImages[static_cast<size_t>(index)] : -1;
    // row.Caption is already wide; subitem texts are converted, and a column with no text in row
    // gets an empty string. lstrcpyn cuts the text to cchTextMax − 1 characters plus the
    // terminator.
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        TListRowTexts row;
        if (OnData && index >= 0)
            OnData(this, index, row);
        const size_t sub = static_cast<size_t>(std::max(item.iSubItem, 0));
        const std::wstring text = sub == 0 ? row.Caption
                                : sub <= row.SubItems.size() ? AnsiToWide(row.SubItems[sub - 1]) : std::wstring();
        if (header->code == LVN_GETDISPINFOW)
            lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
        else
            lstrcpynA(reinterpret_cast<char*>(item.pszText), WideToAnsi(text).c_str(), item.cchTextMax);
    }
    message.Result = 0;
    return true;
}

// Owner-data notifications are answered first. Each other notification is taken only when its
// handler is assigned; false leaves the message to default processing.
bool TListView::ReflectedMessage(TMessage& message)
{
    if (OwnerData && OwnerDataMessage(message))
        return true;
    if (message.Msg != WM_NOTIFY)
        return false;
    auto* header = reinterpret_cast<NMHDR*>(message.LParam);
    if (header->code == NM_CUSTOMDRAW && OnCustomDrawItem) {
        LRESULT result = CDRF_DODEFAULT;
        CustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(message.LParam), result);
        message.Result = result;
        return true;
    }
    if (header->code == LVN_INSERTITEM && OnInsert) {
        OnInsert(this, reinterpret_cast<NMLISTVIEW*>(message.LParam)->iItem);
        message.Result = 0;
        return true;
    }
    // A null text means the edit was cancelled, and FALSE rejects it; TRUE keeps the new caption.
    if (header->code == LVN_ENDLABELEDITA) {
        const auto* edit = reinterpret_cast<NMLVDISPINFOA*>(message.LParam);
        if (!edit->item.pszText) {  // cancelled
            message.Result = FALSE;
            return true;
        }
        const std::string text = edit->item.pszText;
        const int index = edit->item.iItem;
        // Accept first so the handler reads the row's new caption.
        SetItemCaption(HandleOrNull(), index, text);
        if (OnEdited)
            OnEdited(this, index, text);
        message.Result = TRUE;
        return true;
    }
    if (header->code == LVN_KEYDOWN && OnKeyDown) {
        OnKeyDown(this, reinterpret_cast<NMLVKEYDOWN*>(message.LParam)->wVKey);
        message.Result = 0;
        return true;
    }
    if (header->code == NM_RCLICK && OnContextPopup) {
        // The cursor position at the moment the notification is handled, in screen coordinates.
        POINT at{};
        GetCursorPos(&at);
        OnContextPopup(this, at.x, at.y);
        message.Result = 0;
        return true;
    }
    if (header->code == LVN_BEGINDRAG && OnBeginDrag) {
        OnBeginDrag(this);
        message.Result = 0;
        return true;
    }
    if (header->code == LVN_ITEMCHANGED && OnSelectItem) {
        const auto* change = reinterpret_cast<NMLISTVIEW*>(message.LParam);
        // An iItem of -1 stands for a change to every row and is skipped; other rows are reported
        // only when their selected bit flipped.
        if (change->iItem >= 0 && (change->uChanged & LVIF_STATE) &&
            ((change->uOldState ^ change->uNewState) & LVIS_SELECTED))
            OnSelectItem(this, change->iItem, (change->uNewState & LVIS_SELECTED) != 0);
        message.Result = 0;
        return true;
    }
    // Both the ANSI and wide forms take the handler's text, cut to the list's buffer.
    if (header->code == LVN_GETINFOTIPA && OnInfoTip) {
        auto* tip = reinterpret_cast<NMLVGETINFOTIPA*>(message.LParam);
        const std::string text = OnInfoTip(this, tip->iItem);
        if (tip->pszText && tip->cchTextMax > 0)
            lstrcpynA(tip->pszText, text.c_str(), tip->cchTextMax);
        message.Result = 0;
        return true;
    }
    if (header->code == LVN_GETINFOTIPW && OnInfoTip) {
        auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(message.LParam);
        const std::wstring text = AnsiToWide(OnInfoTip(this, tip->iItem));
        if (tip->pszText && tip->cchTextMax > 0)
            lstrcpynW(tip->pszText, text.c_str(), tip->cchTextMax);
        message.Result = 0;
        return true;
    }
    return false;
}

// The default height is 19 pixels, docked at the bottom. CCS_NOPARENTALIGN and CCS_NORESIZE leave
// size and position to this framework rather than the control.
TStatusBar::TStatusBar(TComponent* owner) : TWinControl(owner)
{
    InitListClasses();
    FHeight = 19;
    SetAlign(alBottom);
}

void TStatusBar::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = STATUSCLASSNAMEA;
    params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | SBARS_SIZEGRIP;
}

// Pushes the panels and texts stored before the window existed.
void TStatusBar::CreateWindowHandle() { ApplyPanels(); }

void TStatusBar::SetSimplePanel(bool value)
{
    FSimplePanel = value;
    if (HandleAllocated())
        ApplyPanels();
}

void TStatusBar::SetSimpleText(const std::string& value)
{
    FSimpleText = value;
    if (HandleAllocated() && FSimplePanel)
        SendMessageA(HandleOrNull(), SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>(FSimpleText.c_str()));
}

// FTexts takes the new panel count, keeping the texts of panels that remain and dropping the rest.
void TStatusBar::SetPanelWidths(const std::vector<int>& Widths)
{
    FWidths = Widths;
    FTexts.resize(FWidths.size());
    if (HandleAllocated())
        ApplyPanels();
}

// An out-of-range panel is ignored.
void TStatusBar::SetPanelText(int Panel, const std::string& Text)
{
    if (Panel < 0 || Panel >= static_cast<int>(FTexts.size()))
        return;
    FTexts[Panel] = Text;
    if (HandleAllocated())
        SendMessageA(HandleOrNull(), SB_SETTEXTA, static_cast<WPARAM>(Panel), reinterpret_cast<LPARAM>(Text.c_str()));
}

std::string TStatusBar::PanelText(int Panel) const
{
    return Panel >= 0 && Panel < static_cast<int>(FTexts.size()) ? FTexts[Panel] : std::string();
}

// Widths {100, 80, 50} give edges 100, 180 and -1, where -1 reaches the bar's right edge; a
// negative width also gives -1 and is still added to the running sum.
void TStatusBar::ApplyPanels()
{
    // The control takes right edges; the last panel runs to the bar's edge.
    std::vector<int> edges;
    int right = 0;
    for (size_t i = 0; i < FWidths.size(); ++i) {
        right += FWidths[i];
        edges.push_back(i + 1 == FWidths.size() || FWidths[i] < 0 ? -1 : right);
    }
    SendMessageA(HandleOrNull(), SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    for (size_t i = 0; i < FTexts.size(); ++i)
        SendMessageA(HandleOrNull(), SB_SETTEXTA, i, reinterpret_cast<LPARAM>(FTexts[i].c_str()));
    SendMessageA(HandleOrNull(), SB_SIMPLE, FSimplePanel, 0);
    if (FSimplePanel)
        SendMessageA(HandleOrNull(), SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>(FSimpleText.c_str()));
}

// WM_SIZE makes the bar recompute its parts and size grip for the new size.
void TStatusBar::Resize()
{
    TWinControl::Resize();
    if (HandleAllocated())
        SendMessageA(HandleOrNull(), WM_SIZE, 0, 0);
}
