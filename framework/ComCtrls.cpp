/*
 * Wraps the track bar, up-down and tree-view common controls. Each control keeps its state in
 * fields that work before its window exists, pushes that state into the window in
 * CreateWindowHandle, and learns of user changes through ReflectedMessage. TTreeChangeDelay sits
 * between the tree's selection notices and OnChange, holding a change on a timer until the
 * selection rests. TTreeNodes owns the nodes, and each tree item's lParam points back to its node
 * so that notices map to nodes.
 */
#include "ComCtrls.h"

#include <windowsx.h>

#include <algorithm>

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner)
{
    FWidth = 150;
    FHeight = 25;
}

void TTrackBar::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = TRACKBAR_CLASSA;
    // Tick marks are always off. TBS_FIXEDLENGTH is set only when ThumbLength is given; otherwise
    // the system's thumb length applies.
    params.Style |= (Vertical ? TBS_VERT : TBS_HORZ) | TBS_NOTICKS | (FSliderVisible ? 0 : TBS_NOTHUMB) |
                    (ThumbLength > 0 ? TBS_FIXEDLENGTH : 0);
}

void TTrackBar::SetSliderVisible(bool value)
{
    FSliderVisible = value;
    if (!HandleAllocated())
        return;
    const LONG_PTR style = GetWindowLongPtrA(HandleOrNull(), GWL_STYLE);
    // The style is changed on the live window, and SWP_FRAMECHANGED with the invalidation makes
    // the change show.
    SetWindowLongPtrA(HandleOrNull(), GWL_STYLE, value ? style & ~static_cast<LONG_PTR>(TBS_NOTHUMB) : style | TBS_NOTHUMB);
    SetWindowPos(HandleOrNull(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    InvalidateRect(HandleOrNull(), nullptr, TRUE);
}

void TTrackBar::CreateWindowHandle()
{
    // The window starts at 0 of its own range: the thumb is placed anew only for a redrawn
    // range and a position that differs from the one it holds.
    if (ThumbLength > 0)
        SendMessageA(HandleOrNull(), TBM_SETTHUMBLENGTH, static_cast<WPARAM>(ThumbLength), 0);
    // The minimum is set without a redraw and the maximum with one, so the range costs a single
    // repaint.
    SendMessageA(HandleOrNull(), TBM_SETRANGEMIN, FALSE, Min);
    SendMessageA(HandleOrNull(), TBM_SETRANGEMAX, TRUE, Max);
    // For example, with Min 0 and Max 10, a position of 10 goes to 0 and then to 10, and a
    // position of 0 goes to 10 and then to 0. The last set therefore always differs.
    SendMessageA(HandleOrNull(), TBM_SETPOS, TRUE, FPosition == Max ? Min : Max);
    SendMessageA(HandleOrNull(), TBM_SETPOS, TRUE, FPosition);
}

void TTrackBar::SetPosition(int value)
{
    // A value equal to the current position raises nothing. Positions set by the program raise
    // OnChange but never OnScroll.
    value = std::clamp(value, Min, Max);
    if (value == FPosition)
        return;
    FPosition = value;
    if (HandleAllocated())
        SendMessageA(HandleOrNull(), TBM_SETPOS, TRUE, FPosition);
    if (OnChange)
        OnChange(this);
}

void TTrackBar::WndProc(TMessage& message)
{
    // An upright bar's channel is a thin line below its thumb: a press anywhere across the bar
    // beside the thumb steps it as a press on the channel would.
    if (Vertical && message.Msg == WM_LBUTTONDOWN && HandleAllocated()) {
        RECT thumb{};
        SendMessageA(HandleOrNull(), TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        const int y = GET_Y_LPARAM(message.LParam);
        // The remap happens only when the thumb rectangle is valid. For a thumb spanning x 4 to
        // 20, the press is moved to x 12, the channel's column.
        if (thumb.right > thumb.left && (y < thumb.top || y >= thumb.bottom))
            message.LParam = MAKELPARAM((thumb.left + thumb.right) / 2, y);
    }
    TWinControl::WndProc(message);
}

bool TTrackBar::ReflectedMessage(TMessage& message)
{
    if (message.Msg == WM_CTLCOLORSTATIC) {
        // The bar lies on its parent's colour; a brush the bar paints its whole face with, so
        // a moved thumb leaves nothing behind.
        const TColor back = Parent() ? Parent()->Color() : clBtnFace;
        // On the plain button face, returning false leaves the control's default painting in
        // place.
        if (back == clBtnFace)
            return false;
        const COLORREF rgb = ColorToRGB(back);
        // One brush is kept and remade only when the parent's colour changes.
        if (!FBackBrush || FBackColor != rgb) {
            FBackBrush.Reset(CreateSolidBrush(rgb));
            FBackColor = rgb;
        }
        SetBkColor(reinterpret_cast<HDC>(message.WParam), rgb);
        message.Result = reinterpret_cast<LRESULT>(FBackBrush.Get());
        return true;
    }
    if (message.Msg != WM_HSCROLL && message.Msg != WM_VSCROLL)
        return false;
    // The control's own position is read after the scroll message; when it has not changed, no
    // event is raised.
    const int position = static_cast<int>(SendMessageA(HandleOrNull(), TBM_GETPOS, 0, 0));
    if (position != FPosition) {
        FPosition = position;
        if (OnChange)
            OnChange(this);
        if (OnScroll)
            OnScroll(this);
    }
    message.Result = 0;
    return true;
}

TUpDown::TUpDown(TComponent* owner) : TWinControl(owner)
{
    // The lambda runs once per program and registers the up-down class before the first control is
    // made.
    static const bool registered = [] {
        INITCOMMONCONTROLSEX classes{sizeof classes, ICC_UPDOWN_CLASS};
        return InitCommonControlsEx(&classes) != FALSE;
    }();
    (void)registered;
    FWidth = 32;
    FHeight = 16;
}

void TUpDown::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = UPDOWN_CLASSA;
    params.Style |= Horizontal ? UDS_HORZ : 0;
}

void TUpDown::CreateWindowHandle()
{
    SendMessageA(HandleOrNull(), UDM_SETRANGE32, static_cast<WPARAM>(Min), static_cast<LPARAM>(Max));
    SendMessageA(HandleOrNull(), UDM_SETPOS32, 0, FPosition);
}

void TUpDown::SetPosition(int value)
{
    // std::max keeps clamp's lower bound at or below its upper bound; when Max < Min, the position
    // becomes Min.
    FPosition = std::clamp(value, Min, std::max(Min, Max));
    if (HandleAllocated())
        SendMessageA(HandleOrNull(), UDM_SETPOS32, 0, FPosition);
}

bool TUpDown::ReflectedMessage(TMessage& message)
{
    if (message.Msg == WM_HSCROLL || message.Msg == WM_VSCROLL) {
        message.Result = 0;
        return true;
    }
    if (message.Msg != WM_NOTIFY || reinterpret_cast<NMHDR*>(message.LParam)->code != UDN_DELTAPOS)
        return false;
    // The control steps nothing itself: the position moves here, then the handler runs.
    const auto* change = reinterpret_cast<NMUPDOWN*>(message.LParam);
    const TUDBtnType button = change->iDelta > 0 ? btNext : btPrev;
    // The step is one whatever the size of iDelta, and the clamp in SetPosition holds the ends.
    SetPosition(FPosition + (change->iDelta > 0 ? 1 : -1));
    message.Result = 1;
    if (OnClick)
        OnClick(this, button);
    return true;
}

namespace {
// The same id serves every tree, since timers are kept per window.
constexpr UINT_PTR kChangeTimer = 0x5444;  // apart from the control's own timers
}

void TTreeChangeDelay::SelectionChanged(HWND tree)
{
    // A zero or negative delay tells every change at once.
    if (Delay <= 0) {
        Tell(tree);
        return;
    }
    // A newer change restarts the wait.
    FWaiting = true;
    SetTimer(tree, kChangeTimer, static_cast<UINT>(Delay), nullptr);
}

void TTreeChangeDelay::Tell(HWND tree)
{
    if (FWaiting)
        KillTimer(tree, kChangeTimer);
    FWaiting = false;
    // FTold counts tellings, so SelectNow can see whether its selection already told.
    ++FTold;
    CallGuarded(FChange);
}

bool TTreeChangeDelay::WndProc(HWND tree, UINT msg, WPARAM wParam)
{
    switch (msg) {
    case WM_TIMER:
        if (wParam != kChangeTimer)
            return false;
        // A timer that fires when nothing is waiting is stray and is simply killed.
        if (FWaiting)
            Tell(tree);
        else
            KillTimer(tree, kChangeTimer);
        return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (FWaiting)
            Tell(tree);
        // Returning false lets the press still reach the control after the waiting change is told.
        return false;
    case WM_DESTROY:
        // The timer is killed while the window still exists.
        if (FWaiting)
            KillTimer(tree, kChangeTimer);
        FWaiting = false;
        return false;
    default:
        return false;
    }
}

void TTreeChangeDelay::SelectNow(HWND tree, HTREEITEM item)
{
    const bool waited = FWaiting;
    const unsigned told = FTold;
    const int delay = Delay;
    // With the delay at 0, the notice that TreeView_SelectItem raises tells at once and counts in
    // FTold. For example, with a 300 ms change waiting and a move to another node, that notice
    // tells the change and no second telling follows.
    Delay = 0;
    TreeView_SelectItem(tree, item);
    Delay = delay;
    // The same node again raises no notice: the change that waited is told now.
    if (waited && FTold == told)
        Tell(tree);
}

void TTreeNodes::Clear()
{
    // The window's items are deleted before the nodes they point to are freed. The selection is
    // dropped without raising OnChange.
    if (FOwner.HandleAllocated())
        TreeView_DeleteAllItems(FOwner.HandleOrNull());
    FOwner.FSelected = nullptr;
    FNodes.clear();
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const std::string& text)
{
    auto node = std::make_unique<TTreeNode>();
    node->Text = text;
    node->Parent = parent;
    TTreeNode* added = node.get();
    FNodes.push_back(std::move(node));
    // Without a window, CreateWindowHandle inserts the node later. A parent always precedes its
    // children in FNodes, so the parent's ItemId is set first.
    if (FOwner.HandleAllocated())
        FOwner.InsertItem(*added);
    return added;
}

TTreeView::TTreeView(TComponent* owner) : TWinControl(owner)
{
    static const bool registered = [] {
        INITCOMMONCONTROLSEX classes{sizeof classes, ICC_TREEVIEW_CLASSES};
        return InitCommonControlsEx(&classes) != FALSE;
    }();
    (void)registered;
    FWidth = 121;
    FHeight = 97;
    SetColor(clWhite);
}

void TTreeView::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = WC_TREEVIEWA;
    params.Style |= TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_DISABLEDRAGDROP;
}

void TTreeView::CreateWindowHandle()
{
    TreeView_SetBkColor(HandleOrNull(), static_cast<COLORREF>(Color()));
    TreeView_SetTextColor(HandleOrNull(), static_cast<COLORREF>(FontColor));
    // FNodes keeps the order in which nodes were added, so each parent is inserted before its
    // children.
    for (const auto& node : Items.FNodes)
        InsertItem(*node);
    if (FExpanded)
        FullExpand();
    if (FSelected) {
        // The selection made before the window existed was already told.
        const TNotifyEvent change = std::move(OnChange);
        FChangeDelay.SelectNow(HandleOrNull(), FSelected->ItemId);
        OnChange = change;
    }
}

void TTreeView::Select(TTreeNode* node)
{
    // With a window, the event comes from the selection notice, possibly after the delay. Without
    // one, it is raised directly, and only for a real change.
    const bool changed = node != FSelected;
    FSelected = node;
    if (HandleAllocated())
        TreeView_SelectItem(HandleOrNull(), node ? node->ItemId : nullptr);  // the notification raises OnChange
    else if (changed && OnChange)
        OnChange(this);
}

void TTreeView::FullExpand()
{
    // The flag is remembered, so a window made later is expanded in CreateWindowHandle.
    FExpanded = true;
    if (!HandleAllocated())
        return;
    for (const auto& node : Items.FNodes)
        TreeView_Expand(HandleOrNull(), node->ItemId, TVE_EXPAND);
}

void TTreeView::InsertItem(TTreeNode& node)
{
    TVINSERTSTRUCTA insert{};
    insert.hParent = node.Parent ? node.Parent->ItemId : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<char*>(node.Text.c_str());
    // Nodes live in unique_ptr, so these pointers stay valid as FNodes grows.
    insert.item.lParam = reinterpret_cast<LPARAM>(&node);
    // The ItemId is kept as the parent handle for children inserted later.
    node.ItemId = reinterpret_cast<HTREEITEM>(SendMessageA(HandleOrNull(), TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

void TTreeView::WndProc(TMessage& message)
{
    // Only the delay's own timer is consumed; every other message goes on to the control.
    if (FChangeDelay.WndProc(HandleOrNull(), message.Msg, message.WParam)) {
        message.Result = 0;
        return;
    }
    TWinControl::WndProc(message);
}

bool TTreeView::ReflectedMessage(TMessage& message)
{
    if (message.Msg != WM_NOTIFY)
        return false;
    auto* header = reinterpret_cast<NMHDR*>(message.LParam);
    if (header->code == TVN_SELCHANGEDA || header->code == TVN_SELCHANGEDW) {
        const auto* change = reinterpret_cast<NMTREEVIEWA*>(message.LParam);
        // FSelected follows the window at once, even while OnChange is still waiting on the delay.
        FSelected = reinterpret_cast<TTreeNode*>(change->itemNew.lParam);
        FChangeDelay.SelectionChanged(HandleOrNull());
        message.Result = 0;
        return true;
    }
    // Without a handler, custom draw is not answered, and the control draws every row itself.
    if (!OnCustomDrawItem)
        return false;
    if (header->code != NM_CUSTOMDRAW)
        return false;
    auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(message.LParam);
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        // Answering the prepaint stage asks the control for a notice before each row.
        message.Result = CDRF_NOTIFYITEMDRAW;
        return true;
    case CDDS_ITEMPREPAINT: {
        auto* node = reinterpret_cast<TTreeNode*>(draw->nmcd.lItemlParam);
        TColor color = FontColor;
        bool defaultDraw = true;
        // A row with no node keeps the default colour and default drawing.
        if (node)
            OnCustomDrawItem(this, node, color, defaultDraw);
        draw->clrText = static_cast<COLORREF>(color);
        // Skipping the default drawing leaves the row undrawn.
        message.Result = defaultDraw ? CDRF_DODEFAULT : CDRF_SKIPDEFAULT;
        return true;
    }
    default:
        message.Result = CDRF_DODEFAULT;
        return true;
    }
}
