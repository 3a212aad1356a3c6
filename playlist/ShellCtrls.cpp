/*
 * A tree-view control of shell folders. Every item's lParam points at a TShellNode that FNodes
 * owns by address and that holds the item's absolute id list. Children are enumerated lazily on
 * expansion and ordered by the desktop folder's CompareIDs. Selection changes pass through
 * FChangeDelay, and then Change sends the selected folder to the linked shell list, to the history
 * and to OnChange. Shell notifications registered when the handle is made reach ShellChange, which
 * routes them to the add, remove, rename and medium handlers under FBusy, and the handlers that
 * must refill the root clear FBusy around that call.
 */
#include "playlist/ShellCtrls.h"
#include "playlist/ShellList.h"
#include "playlist/ShellUtils.h"

#include "framework/SysUtils.h"

#include <shellapi.h>
#include <windowsx.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstring>

using Microsoft::WRL::ComPtr;

namespace {

constexpr UINT kShellChangeMessage = WM_USER + 101;  // 0x465
constexpr int kAllSources = 0xFF;                      // interrupt, shell and the rest
constexpr SFGAOF kKeptMask = SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR;  // 0x50000000
constexpr SFGAOF kNodeDataMask = SFGAO_HASSUBFOLDER | SFGAO_SHARE;     // 0x80020000

// The special roots by name.
struct TRootSpecial {
    const char* Name;
    int Folder;
};
// Names are matched exactly, case included. The numbers go unchanged to ShellSpecialFolderList.
constexpr TRootSpecial kRootSpecials[] = {
    {"rsDesktop", 0x00}, {"rsInternet", 0x01}, {"rsPrograms", 0x02}, {"rsControls", 0x03},
    {"rsPrinters", 0x04}, {"rsPersonal", 0x05}, {"rsFavorites", 0x06}, {"rsStartUp", 0x07},
    {"rsRecent", 0x08}, {"rsSendTo", 0x09}, {"rsBitBucket", 0x0A}, {"rsStartMenu", 0x0B},
    {"rsDesktopDirectory", 0x10}, {"rsDrives", 0x11}, {"rsNetWork", 0x12}, {"rsNetHood", 0x13},
    {"rsFonts", 0x14}, {"rsTemplates", 0x15}, {"rsCommonStartMenu", 0x16}, {"rsCommonPrograms", 0x17},
    {"rsCommonStartUp", 0x18}, {"rsCommonDesktopDirectory", 0x19}, {"rsAppData", 0x1A}, {"rsPrintHood", 0x1B},
    {"rsAltStartUp", 0x1D}, {"rsCommonAltStartUp", 0x1E}, {"rsCommonFavorites", 0x1F}, {"rsInternetCache", 0x20},
    {"rsCookies", 0x21}, {"rsHistory", 0x22},
};

// The root text's list: a special root's, else the parse of the text as a path.
PIDLIST_ABSOLUTE RootList(const std::string& Text)
{
    // Text that matches no name is parsed as a path. A text that does not parse returns null, and
    // FillRoot then falls back to the desktop.
    for (const TRootSpecial& special : kRootSpecials)
        if (Text == special.Name)
            return ShellSpecialFolderList(special.Folder);
    return ShellParsePath(Text);
}

}  // namespace

// ---- the tree ----

TCustomShellTree::TCustomShellTree(TComponent* owner) : TWinControl(owner)
{
    ShellPrepareControl(ICC_TREEVIEW_CLASSES);
    FWidth = 263;
    FHeight = 321;
    FChangeDelay.Delay = 500;
}

TCustomShellTree::~TCustomShellTree()
{
    // The shell list is unlinked first so that it no longer refers to this tree. FNodes is cleared
    // last, after the items whose lParam points into it.
    SetShellList(nullptr);
    if (HandleAllocated())
        DestroyHandle();
    FNodes.clear();
}

// Desktop is the folder that SortChildren passes. CompareIDs puts the order in the code word of
// the HRESULT, and the cast to short turns 0xFFFF into -1.
int CALLBACK TCustomShellTree::CompareNodes(LPARAM A, LPARAM B, LPARAM Desktop)
{
    auto* desktop = reinterpret_cast<IShellFolder*>(Desktop);
    const HRESULT order = desktop->CompareIDs(0, reinterpret_cast<TShellNode*>(A)->List, reinterpret_cast<TShellNode*>(B)->List);
    return static_cast<short>(HRESULT_CODE(order));
}

void TCustomShellTree::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = WC_TREEVIEWA;
    params.Style |= TVS_HASLINES | TVS_HASBUTTONS | TVS_SHOWSELALWAYS | TVS_EDITLABELS | WS_BORDER | WS_TABSTOP;
}

void TCustomShellTree::CreateWindowHandle()
{
    const HWND wnd = HandleOrNull();
    // The image list and the root fill need the window. The notification is registered after the
    // fill, and the desktop list is freed once the call returns.
    TreeView_SetImageList(wnd, ShellSmallImages(), TVSIL_NORMAL);
    TreeView_SetIndent(wnd, 19);
    FillRoot();
    // Every change of the namespace from every source, from the desktop down.
    PIDLIST_ABSOLUTE desktop = ShellSpecialFolderList(CSIDL_DESKTOP);
    SHChangeNotifyEntry entry{desktop, TRUE};
    // Registering recursively from the desktop sends every change anywhere to this window, and
    // ShellChange keeps only the events it handles.
    FNotifyId = SHChangeNotifyRegister(wnd, kAllSources, SHCNE_ALLEVENTS, kShellChangeMessage, 1, &entry);
    CoTaskMemFree(desktop);
    FLinks.Join(wnd, this);
}

void TCustomShellTree::WndProc(TMessage& message)
{
    // The change delay and the context menu see each message first, and a message either one takes
    // goes no further.
    if (FChangeDelay.WndProc(HandleOrNull(), message.Msg, message.WParam)) {
        message.Result = 0;
        return;
    }
    if (ShellContextMenuMessage(FContextMenu2, message.Msg, message.WParam, message.LParam, ShowHint)) {
        message.Result = 0;
        return;
    }
    switch (message.Msg) {
    case kShellChangeMessage:
        // WParam points at two id lists and LParam carries the event. A zero WParam is
        // acknowledged and ignored.
        if (message.WParam) {
            auto* lists = reinterpret_cast<PCIDLIST_ABSOLUTE*>(message.WParam);
            const PCIDLIST_ABSOLUTE first = lists[0], second = lists[1];
            const LONG event = static_cast<LONG>(message.LParam);
            CallGuarded([&] { ShellChange(first, second, event); });
        }
        message.Result = 0;
        return;
    case WM_DRAWCLIPBOARD:
    case WM_CHANGECBCHAIN:
        ShellClipboardChain(message.Msg, message.WParam, message.LParam, FLinks.NextViewer,
                            [this] { ClipboardChanged(); });
        message.Result = 0;
        return;
    case WM_DESTROY:
        // Deregistering before the window goes stops notifications aimed at a dead handle. The
        // break still lets default destruction run.
        if (FNotifyId) {
            SHChangeNotifyDeregister(FNotifyId);
            FNotifyId = 0;
        }
        FLinks.Leave(HandleOrNull());
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // Alt+F5 comes as a system key.
        const WPARAM key = message.WParam;
        // For a system key, bit 29 of LParam tells that Alt is down. For a plain key, the live Alt
        // state is read. System keys other than F5, and any key while a label is being edited, go
        // to default handling only.
        const bool alt = message.Msg == WM_SYSKEYDOWN ? (message.LParam & (1 << 29)) != 0 : GetKeyState(VK_MENU) < 0;
        if (message.Msg == WM_SYSKEYDOWN && key != VK_F5)
            break;
        if (TreeView_GetEditControl(HandleOrNull()))
            break;
        const bool consumed = key == VK_F2 || key == VK_F5 || key == VK_DELETE || key == VK_INSERT;
        // The tree view's own handling first (Back selects the parent); the consumed keys it never sees.
        if (!consumed)
            TWinControl::WndProc(message);
        else
            message.Result = 0;
        // KeyDown sees every key that reaches this point, after the tree view's own handling when
        // that runs.
        CallGuarded([&] { KeyDown(key, alt); });
        return;
    }
    case WM_RBUTTONDOWN:
        // The context menu is for the folder under the pointer.
        if (RightClickSelect) {
            TVHITTESTINFO hit{};
            hit.pt = {GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
            // Only a hit on the item itself selects it, before default right-click handling, so
            // the menu's selection matches the point.
            if (TreeView_HitTest(HandleOrNull(), &hit) && (hit.flags & TVHT_ONITEM))
                CallGuarded([&] { SelectQuietly(hit.hItem); });
        }
        break;
    case WM_CHAR:
        // Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Back are the shell's verbs, not search keys.
        if (message.WParam == 3 || message.WParam == 22 || message.WParam == 24 || message.WParam == 127) {
            // 3 maps to copy, 22 to paste and 24 to cut. 127, and any of these while a label is
            // edited, is swallowed with no verb.
            if (!TreeView_GetEditControl(HandleOrNull()) && message.WParam != 127) {
                const char* verb = message.WParam == 3 ? "copy" : message.WParam == 22 ? "paste" : "cut";
                CallGuarded([&] { InvokeVerb(verb); });
            }
            message.Result = 0;
            return;
        }
        break;
    case WM_CONTEXTMENU:
        if (AutoContext) {
            CallGuarded([this] { ShowContextMenu(); });
            message.Result = 0;
            return;
        }
        break;
    default:
        break;
    }
    TWinControl::WndProc(message);
}

TCustomShellTree::TShellNode* TCustomShellTree::NodeOf(HTREEITEM Item) const
{
    TVITEMA item{};
    item.mask = TVIF_PARAM;
    item.hItem = Item;
    // Returns null for a null item, a missing handle or a failed query, so callers such as ListOf
    // need no checks of their own.
    if (!Item || !HandleAllocated() || !TreeView_GetItem(HandleOrNull(), &item))
        return nullptr;
    return reinterpret_cast<TShellNode*>(item.lParam);
}

PCIDLIST_ABSOLUTE TCustomShellTree::ListOf(HTREEITEM Item) const
{
    TShellNode* node = NodeOf(Item);
    return node ? node->List : nullptr;
}

HTREEITEM TCustomShellTree::AddNode(HTREEITEM Parent, PIDLIST_ABSOLUTE List)
{
    // From here the node holds List, and callers pass a freshly made list that they do not free.
    // The node goes into FNodes before the item exists, so the item's lParam always points at a
    // live node.
    auto node = std::make_unique<TShellNode>();
    node->List = List;
    TVINSERTSTRUCTA insert{};
    insert.hParent = Parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    char empty[1] = {};
    // The text starts empty. SetNodeData fills in the name, the icons, the expand button and the
    // overlay right after insertion.
    insert.item.pszText = empty;
    insert.item.lParam = reinterpret_cast<LPARAM>(node.get());
    TShellNode* const key = node.get();
    FNodes.emplace(key, std::move(node));
    const auto item = reinterpret_cast<HTREEITEM>(
        SendMessageA(HandleOrNull(), TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    SetNodeData(item);
    return item;
}

void TCustomShellTree::SetNodeData(HTREEITEM Item)
{
    PCIDLIST_ABSOLUTE list = ListOf(Item);
    if (!list)
        return;
    const SFGAOF attributes = ShellAttributes(list, kNodeDataMask);
    const std::string text = ShellDisplayName(list);
    TVITEMA item{};
    item.hItem = Item;
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_STATE;
    item.pszText = const_cast<char*>(text.c_str());
    item.iImage = ShellSmallIconIndex(list, 0);
    item.iSelectedImage = ShellSmallIconIndex(list, SHGFI_OPENICON);
    // The desktop always gets an expand button. Other folders get one only when the shell reports
    // subfolders. Overlay 1 marks a shared folder.
    item.cChildren = ShellIsDesktop(list) || (attributes & SFGAO_HASSUBFOLDER) ? 1 : 0;
    item.stateMask = TVIS_OVERLAYMASK | TVIS_CUT;
    item.state = (attributes & SFGAO_SHARE) ? INDEXTOOVERLAYMASK(1) : 0;
    const HTREEITEM parent = TreeView_GetParent(HandleOrNull(), Item);
    // A child is shown cut when its parent's list equals the clipboard folder and it is among the
    // clipboard items. A root item is checked against the items alone.
    const bool cut = parent ? ShellSameList(ListOf(parent), reinterpret_cast<PCIDLIST_ABSOLUTE>(FClipboardFolder.data())) &&
                                  !FClipboardFolder.empty() && AmongClipboardItems(list)
                            : AmongClipboardItems(list);
    if (cut)
        item.state |= TVIS_CUT;
    TreeView_SetItem(HandleOrNull(), &item);
}

void TCustomShellTree::SortChildren(HTREEITEM Item)
{
    ComPtr<IShellFolder> desktop = ShellDesktopFolder();
    if (!desktop)
        return;
    // The desktop folder travels as lParam to CompareNodes. The ComPtr keeps it alive through the
    // synchronous sort.
    TVSORTCB sort{Item, CompareNodes, reinterpret_cast<LPARAM>(desktop.Get())};
    TreeView_SortChildrenCB(HandleOrNull(), &sort, FALSE);
}

// True only when at least one child item exists, so a loaded folder without subfolders reads as
// not loaded.
bool TCustomShellTree::ChildrenLoaded(HTREEITEM Item) const { return TreeView_GetChild(HandleOrNull(), Item) != nullptr; }

void TCustomShellTree::SetHasChildren(HTREEITEM Item, bool Value)
{
    TVITEMA item{};
    item.mask = TVIF_CHILDREN;
    item.hItem = Item;
    item.cChildren = Value ? 1 : 0;
    TreeView_SetItem(HandleOrNull(), &item);
}

void TCustomShellTree::FillChildren(HTREEITEM Item)
{
    TShellNode* node = NodeOf(Item);
    if (!node || node->Loaded)
        return;
    // 1.
    THourglass hourglass;
    TNoCriticalErrors quiet;
    // 2.
    ComPtr<IShellFolder> folder = ShellBindFolder(node->List);
    ComPtr<IEnumIDList> items;
    // Loaded is set only when enumeration starts, so a folder that could not be opened is tried
    // again on its next expansion.
    const bool started = folder && folder->EnumObjects(HandleOrNull(), SHCONTF_FOLDERS, &items) == S_OK && items;
    if (started) {
        node->Loaded = true;
        PITEMID_CHILD child = nullptr;
        ULONG fetched = 0;
        // 3.
        while (items->Next(1, &child, &fetched) == S_OK && fetched == 1) {
            // The attributes are passed in and out: only file-system folders and ancestors of the
            // file system are kept.
            SFGAOF attributes = kKeptMask;
            PCUITEMID_CHILD one = child;
            if (SUCCEEDED(folder->GetAttributesOf(1, &one, &attributes)) && (attributes & kKeptMask)) {
                // ILCombine makes a new absolute list that the new node then holds. The child from
                // Next is freed either way.
                PIDLIST_ABSOLUTE absolute = ILCombine(node->List, child);
                if (absolute)
                    AddNode(Item, absolute);
            }
            CoTaskMemFree(child);
        }
        // 4.
        SortChildren(Item);
    }
    // 5.
    if (started && !ChildrenLoaded(Item))
        SetHasChildren(Item, false);
}

void TCustomShellTree::FillRoot()
{
    // A fill is skipped while a refresh or change handler runs, and handlers that must refill
    // clear FBusy around the call.
    if (FBusy || !HandleAllocated())
        return;
    TBusyScope busy(FBusy);
    const HWND wnd = HandleOrNull();
    // Deleting all items raises a deletion notice per item, which erases the node. FNodes.clear
    // drops whatever is left.
    TreeView_DeleteAllItems(wnd);
    FNodes.clear();
    PIDLIST_ABSOLUTE root = RootList(FRootText);
    if (!root) {
        // The fallback records "rsDesktop" so that later refills and history agree with what is
        // shown.
        FRootText = "rsDesktop";
        root = ShellSpecialFolderList(CSIDL_DESKTOP);
    }
    if (!root)
        return;
    // Root lines only below another root than the desktop.
    LONG_PTR style = GetWindowLongPtrA(wnd, GWL_STYLE);
    style = ShellIsDesktop(root) ? (style & ~TVS_LINESATROOT) : (style | TVS_LINESATROOT);
    SetWindowLongPtrA(wnd, GWL_STYLE, style);
    const HTREEITEM node = AddNode(TVI_ROOT, root);
    // Expanding the root loads its children, and the root is selected without waiting for the
    // change delay.
    TreeView_Expand(wnd, node, TVE_EXPAND);
    SelectQuietly(TreeView_GetRoot(wnd));
}

void TCustomShellTree::SetRoot(const std::string& Value)
{
    FRootText = Value;
    FillRoot();
    // The linked list follows the new root's selection.
    if (FShellList)
        FShellList->SetFolder(SelectedList());
}

void TCustomShellTree::SelectQuietly(HTREEITEM Item)
{
    FChangeDelay.SelectNow(HandleOrNull(), Item);
}

void TCustomShellTree::Change()
{
    // The order is the linked list, then the history, then OnChange.
    if (FShellList)
        FShellList->SetFolder(SelectedList());
    AddHistory();
    if (OnChange)
        OnChange(this);
}

void TCustomShellTree::AddHistory()
{
    PCIDLIST_ABSOLUTE list = SelectedList();
    if (!list)
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(list);
    // The record copies the list's bytes, terminator included, together with the root text.
    // Selecting the same folder under the same root twice in a row adds one record.
    THistoryRecord record{FRootText, TIdListBytes(bytes, bytes + ILGetSize(list))};
    if (!FHistory.empty() && FHistory.back().Root == record.Root &&
        ShellSameList(reinterpret_cast<PCIDLIST_ABSOLUTE>(FHistory.back().List.data()), list))
        return;
    FHistory.push_back(std::move(record));
    if (OnHistory)
        OnHistory(this);
}

bool TCustomShellTree::ReflectedMessage(TMessage& message)
{
    // Returns true when the message is handled here and its result set. False leaves it to default
    // handling.
    if (message.Msg != WM_NOTIFY)
        return false;
    auto* header = reinterpret_cast<NMHDR*>(message.LParam);
    switch (header->code) {
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW:
        // The selection change only restarts the delay, and the notice still goes on to default
        // handling.
        FChangeDelay.SelectionChanged(HandleOrNull());
        return false;
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDINGW: {
        auto* change = reinterpret_cast<NMTREEVIEWA*>(message.LParam);
        if (change->action & TVE_EXPAND)
            CallGuarded([&] { FillChildren(change->itemNew.hItem); });
        // FALSE lets the expansion go ahead, after its children have been loaded.
        message.Result = FALSE;
        return true;
    }
    case TVN_DELETEITEMA:
    case TVN_DELETEITEMW: {
        // Found by its address: clearing a tree of many folders takes one step per node.
        FNodes.erase(reinterpret_cast<TShellNode*>(reinterpret_cast<NMTREEVIEWA*>(message.LParam)->itemOld.lParam));
        return true;
    }
    case TVN_BEGINLABELEDITA: {
        const HTREEITEM item = reinterpret_cast<NMTVDISPINFOA*>(message.LParam)->item.hItem;
        bool allowed = false;
        CallGuarded([&] { allowed = CanRename(item); });
        // TRUE cancels the edit, so a label is editable only when CanRename allows it.
        message.Result = allowed ? FALSE : TRUE;
        return true;
    }
    case TVN_ENDLABELEDITA: {
        const TVITEMA& item = reinterpret_cast<NMTVDISPINFOA*>(message.LParam)->item;
        // A null pszText means the edit was cancelled, and nothing is renamed then.
        const std::string text = item.pszText ? item.pszText : "";
        const bool hasText = item.pszText != nullptr;
        const HTREEITEM node = item.hItem;
        if (hasText)
            CallGuarded([&] { EndLabelEdit(node, text.c_str()); });
        // The node's text is set by the rename itself, never by the control.
        message.Result = FALSE;
        return true;
    }
    case TVN_BEGINDRAGA:
    case TVN_BEGINDRAGW:
    case TVN_BEGINRDRAGA:
    case TVN_BEGINRDRAGW: {
        const HTREEITEM item = reinterpret_cast<NMTREEVIEWA*>(message.LParam)->itemNew.hItem;
        // 1 marks a left-button drag and 2 a right-button drag.
        const int button = header->code == TVN_BEGINDRAGA || header->code == TVN_BEGINDRAGW ? 1 : 2;
        CallGuarded([&] { BeginDrag(item, button); });
        return true;
    }
    default:
        return false;
    }
}

std::string TCustomShellTree::SelectedPath()
{
    TShellNode* node = NodeOf(TreeView_GetSelection(Handle()));
    // Empty when nothing is selected.
    return node ? ShellPathOf(node->List) : std::string();
}

std::string TCustomShellTree::SelectedText()
{
    char text[MAX_PATH] = {};
    TVITEMA item{};
    item.mask = TVIF_TEXT;
    item.hItem = TreeView_GetSelection(Handle());
    item.pszText = text;
    // Text longer than the buffer is cut at MAX_PATH.
    item.cchTextMax = sizeof text;
    if (!item.hItem || !TreeView_GetItem(HandleOrNull(), &item))
        return {};
    return text;
}

bool TCustomShellTree::SelectedIsCut()
{
    const HTREEITEM item = TreeView_GetSelection(Handle());
    return item && (TreeView_GetItemState(HandleOrNull(), item, TVIS_CUT) & TVIS_CUT) != 0;
}

HTREEITEM TCustomShellTree::FindNode(PCIDLIST_ABSOLUTE Target, HTREEITEM* Deepest)
{
    // The walk descends from the root, loading each level and following the first child that
    // ShellIsAncestor says leads to Target. It returns the node equal to Target, or null when no
    // child leads on. Example: with target C:\A\B where only C:\A exists, Deepest is C:\A and the
    // result is null.
    HTREEITEM at = TreeView_GetRoot(Handle());
    HTREEITEM reached = at;
    while (at) {
        reached = at;
        TShellNode* node = NodeOf(at);
        if (ShellSameList(node->List, Target))
            break;
        FillChildren(at);
        HTREEITEM child = TreeView_GetChild(HandleOrNull(), at);
        while (child && !ShellIsAncestor(NodeOf(child)->List, Target))
            child = TreeView_GetNextSibling(HandleOrNull(), child);
        if (child)
            TreeView_Expand(HandleOrNull(), at, TVE_EXPAND);
        at = child;
    }
    if (Deepest)
        *Deepest = reached;
    return at;
}

void TCustomShellTree::SelectByList(PCIDLIST_ABSOLUTE Target)
{
    HTREEITEM deepest = nullptr;
    FindNode(Target, &deepest);
    SelectQuietly(deepest);
}

bool TCustomShellTree::SetSelectedPath(const std::string& Path)
{
    PIDLIST_ABSOLUTE parsed = ShellParsePath(Path);
    if (!parsed)
        return false;
    // A folder the tree does not hold leaves the deepest of its ancestors that it does selected.
    HTREEITEM deepest = nullptr;
    const HTREEITEM found = FindNode(parsed, &deepest);
    // FindNode does not keep the parsed list, so it is freed at once.
    CoTaskMemFree(parsed);
    if (deepest)
        SelectQuietly(deepest);
    return found != nullptr;
}

PCIDLIST_ABSOLUTE TCustomShellTree::SelectedList()
{
    // Null before the window exists.
    if (!HandleAllocated())
        return nullptr;
    return ListOf(TreeView_GetSelection(HandleOrNull()));
}

void TCustomShellTree::SetShellList(TCustomShellList* List)
{
    if (List == FShellList)
        return;
    // The old list is unlinked first, so at most one list is linked to this tree.
    if (FShellList)
        FShellList->LinkTree(nullptr);
    FShellList = List;
    if (FShellList)
        FShellList->LinkTree(this);
}

std::vector<std::string> TCustomShellTree::ChildTexts(const std::string& Path)
{
    HTREEITEM at = TreeView_GetRoot(Handle());
    // An empty path lists the root's children. A path that SetSelectedPath cannot find returns
    // nothing. A path that is found becomes selected as a side effect.
    if (!Path.empty()) {
        if (!SetSelectedPath(Path))
            return {};
        at = TreeView_GetSelection(HandleOrNull());
    }
    FillChildren(at);
    std::vector<std::string> texts;
    for (HTREEITEM child = TreeView_GetChild(HandleOrNull(), at); child;
         child = TreeView_GetNextSibling(HandleOrNull(), child)) {
        char text[MAX_PATH] = {};
        TVITEMA item{};
        item.mask = TVIF_TEXT;
        item.hItem = child;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        TreeView_GetItem(HandleOrNull(), &item);
        texts.push_back(text);
    }
    return texts;
}

// ---- keeping in step with the file system ----

HTREEITEM TCustomShellTree::LoadedNodeOf(PCIDLIST_ABSOLUTE Target, HTREEITEM From) const
{
    const HWND wnd = HandleOrNull();
    // Only items already loaded are searched, and nothing is enumerated. From null starts among
    // the roots.
    for (HTREEITEM at = From ? TreeView_GetChild(wnd, From) : TreeView_GetRoot(wnd); at;
         at = TreeView_GetNextSibling(wnd, at)) {
        PCIDLIST_ABSOLUTE list = ListOf(at);
        if (ShellSameList(list, Target))
            return at;
        // Only a branch that holds the target can hold its node.
        if (list && ShellIsAncestor(list, Target))
            if (const HTREEITEM found = LoadedNodeOf(Target, at))
                return found;
    }
    return nullptr;
}

void TCustomShellTree::LocateItem(PCIDLIST_ABSOLUTE Target, HTREEITEM& Node, HTREEITEM& ParentNode) const
{
    Node = LoadedNodeOf(Target);
    ParentNode = Node ? TreeView_GetParent(HandleOrNull(), Node) : nullptr;
    // A Target that has no node still gets the loaded node of its parent list, so callers can
    // update a folder whose child is not shown. The desktop has no parent.
    if (!Node && Target && !ShellIsDesktop(Target)) {
        PIDLIST_ABSOLUTE parent = ShellParentList(Target);
        ParentNode = LoadedNodeOf(parent);
        CoTaskMemFree(parent);
    }
}

PIDLIST_ABSOLUTE TCustomShellTree::LookUpInParent(HTREEITEM ParentNode, PCIDLIST_ABSOLUTE Target)
{
    // Re-enumerates the parent to return the shell's own list equal to Target, which the caller
    // then owns. Null when the parent cannot be enumerated or no folder in it matches.
    PCIDLIST_ABSOLUTE parentList = ListOf(ParentNode);
    ComPtr<IShellFolder> folder = ShellBindFolder(parentList);
    ComPtr<IEnumIDList> items;
    TNoCriticalErrors quiet;
    if (!folder || folder->EnumObjects(HandleOrNull(), SHCONTF_FOLDERS, &items) != S_OK || !items)
        return nullptr;
    PITEMID_CHILD child = nullptr;
    ULONG fetched = 0;
    while (items->Next(1, &child, &fetched) == S_OK && fetched == 1) {
        PIDLIST_ABSOLUTE joined = ILCombine(parentList, child);
        CoTaskMemFree(child);
        if (ShellSameList(joined, Target))
            return joined;
        CoTaskMemFree(joined);
    }
    return nullptr;
}

void TCustomShellTree::RemoveNode(HTREEITEM Item)
{
    const HWND wnd = HandleOrNull();
    const HTREEITEM parent = TreeView_GetParent(wnd, Item);
    // The selection moves to the parent before the item goes, so it does not jump to a sibling.
    if (TreeView_GetSelection(wnd) == Item && parent)
        SelectQuietly(parent);
    if (parent && TreeView_GetChild(wnd, parent) == Item && !TreeView_GetNextSibling(wnd, Item)) {
        // The only child: the parent's children go, and its button.
        TreeView_Expand(wnd, parent, TVE_COLLAPSE | TVE_COLLAPSERESET);
        if (TShellNode* node = NodeOf(parent))
            node->Loaded = false;
        SetHasChildren(parent, false);
    } else {
        TreeView_DeleteItem(wnd, Item);
    }
}

void TCustomShellTree::RefreshChildren(HTREEITEM Item, bool DropCollapsed)
{
    const HWND wnd = HandleOrNull();
    TShellNode* node = NodeOf(Item);
    if (!node)
        return;
    // A collapsed item with DropCollapsed loses its children and gets only step 5. A collapsed
    // item with nothing loaded is left untouched.
    const bool expanded = (TreeView_GetItemState(wnd, Item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    bool step5Only = false;
    // 1.
    if (!expanded) {
        if (DropCollapsed) {
            TreeView_Expand(wnd, Item, TVE_COLLAPSE | TVE_COLLAPSERESET);
            node->Loaded = false;
            step5Only = true;
        } else if (!ChildrenLoaded(Item)) {
            return;
        }
    }
    if (!step5Only) {
        // 2.
        for (HTREEITEM child = TreeView_GetChild(wnd, Item); child;) {
            // The next sibling is read before the child may be removed.
            const HTREEITEM next = TreeView_GetNextSibling(wnd, child);
            TShellNode* childNode = NodeOf(child);
            // Each child's list is rebuilt from its parent's current list plus its own last id, so
            // a rename or move of an ancestor reaches every loaded descendant through the
            // recursion.
            PIDLIST_ABSOLUTE rebuilt = childNode ? ILCombine(node->List, ILFindLastID(childNode->List)) : nullptr;
            if (rebuilt && ShellStillAFolder(rebuilt)) {
                CoTaskMemFree(childNode->List);
                childNode->List = rebuilt;
                RefreshChildren(child, DropCollapsed);
            } else {
                CoTaskMemFree(rebuilt);
                RemoveNode(child);
            }
            child = next;
        }
        // 3.
        bool added = false;
        ComPtr<IShellFolder> folder = ShellBindFolder(node->List);
        ComPtr<IEnumIDList> items;
        TNoCriticalErrors quiet;
        // Only folders that were loaded are enumerated again. An entry is known when CompareIDs
        // reports 0 against the last id of some child.
        if (ChildrenLoaded(Item) || node->Loaded) {
            if (folder && folder->EnumObjects(wnd, SHCONTF_FOLDERS, &items) == S_OK && items) {
                PITEMID_CHILD child = nullptr;
                ULONG fetched = 0;
                while (items->Next(1, &child, &fetched) == S_OK && fetched == 1) {
                    bool known = false;
                    for (HTREEITEM at = TreeView_GetChild(wnd, Item); at && !known; at = TreeView_GetNextSibling(wnd, at))
                        known = HRESULT_CODE(folder->CompareIDs(0, child, ILFindLastID(ListOf(at)))) == 0;
                    SFGAOF attributes = kKeptMask;
                    PCUITEMID_CHILD one = child;
                    // New folders are added under the same attribute rule as FillChildren.
                    if (!known && SUCCEEDED(folder->GetAttributesOf(1, &one, &attributes)) && (attributes & kKeptMask)) {
                        if (PIDLIST_ABSOLUTE absolute = ILCombine(node->List, child)) {
                            AddNode(Item, absolute);
                            added = true;
                        }
                    }
                    CoTaskMemFree(child);
                }
            }
        }
        // 4.
        if (added)
            SortChildren(Item);
    }
    // 5.
    const SFGAOF attributes = ShellAttributes(node->List, kNodeDataMask);
    // The desktop's button is left as it is.
    if (!ShellIsDesktop(node->List))
        SetHasChildren(Item, ChildrenLoaded(Item) || (attributes & SFGAO_HASSUBFOLDER));
    TreeView_SetItemState(wnd, Item, (attributes & SFGAO_SHARE) ? INDEXTOOVERLAYMASK(1) : 0, TVIS_OVERLAYMASK);
}

void TCustomShellTree::RefreshCommand(HTREEITEM From, bool DropCollapsed)
{
    if (FBusy || !HandleAllocated())
        return;
    {
        TBusyScope busy(FBusy);
        THourglass hourglass;
        TNoRedraw bracket(HandleOrNull());
        // The refresh climbs to the nearest item still a folder. If none is left, the tree
        // re-roots at the desktop, keeping a clone of From's list, because FillRoot frees the
        // nodes and their lists.
        HTREEITEM at = From;
        while (at && !ShellStillAFolder(ListOf(at)))
            at = TreeView_GetParent(HandleOrNull(), at);
        if (!at) {
            PIDLIST_ABSOLUTE keep = From ? ILClone(ListOf(From)) : nullptr;
            // FillRoot returns at once while FBusy is set, so the flag is lowered for the call
            // only.
            FBusy = false;
            ReRootToDesktop(keep);
            FBusy = true;
            CoTaskMemFree(keep);
        } else {
            RefreshChildren(at, DropCollapsed);
        }
    }
    // Runs after the busy scope closes, so the list sees the final selection.
    if (FShellList)
        FShellList->SetFolder(SelectedList());
}

void TCustomShellTree::ReRootToDesktop(PCIDLIST_ABSOLUTE KeepSelected)
{
    FRootText = "rsDesktop";
    FillRoot();
    if (KeepSelected)
        SelectByList(KeepSelected);
}

void TCustomShellTree::ShellChange(PCIDLIST_ABSOLUTE Item1, PCIDLIST_ABSOLUTE Item2, LONG Event)
{
    // Changes that arrive during a fill or refresh are not applied.
    if (FBusy || !HandleAllocated())
        return;
    // Unhandled events return before the hourglass and the redraw bracket are set up.
    switch (Event) {
    case SHCNE_MKDIR:
    case SHCNE_RMDIR:
    case SHCNE_MEDIAINSERTED:
    case SHCNE_MEDIAREMOVED:
    case SHCNE_DRIVEREMOVED:
    case SHCNE_DRIVEADD:
    case SHCNE_NETSHARE:
    case SHCNE_NETUNSHARE:
    case SHCNE_UPDATEITEM:
    case SHCNE_RENAMEFOLDER:
        break;
    default:
        return;
    }
    {
        TBusyScope busy(FBusy);
        THourglass hourglass;
        TNoRedraw bracket(HandleOrNull());
        switch (Event) {
        case SHCNE_MKDIR:
        case SHCNE_DRIVEADD: FolderAdded(Item1); break;
        case SHCNE_RMDIR:
        case SHCNE_DRIVEREMOVED: FolderRemoved(Item1); break;
        case SHCNE_MEDIAINSERTED:
        case SHCNE_MEDIAREMOVED: MediumChanged(Item1); break;
        case SHCNE_NETSHARE:
        case SHCNE_NETUNSHARE:
            if (const HTREEITEM node = LoadedNodeOf(Item1))
                TreeView_SetItemState(HandleOrNull(), node,
                                      (ShellAttributes(Item1, SFGAO_SHARE) & SFGAO_SHARE) ? INDEXTOOVERLAYMASK(1) : 0,
                                      TVIS_OVERLAYMASK);
            break;
        case SHCNE_UPDATEITEM:
            if (const HTREEITEM node = LoadedNodeOf(Item1)) {
                const std::string text = ShellDisplayName(Item1);
                TVITEMA item{};
                item.mask = TVIF_TEXT;
                item.hItem = node;
                item.pszText = const_cast<char*>(text.c_str());
                TreeView_SetItem(HandleOrNull(), &item);
            }
            break;
        case SHCNE_RENAMEFOLDER: FolderRenamed(Item1, Item2); break;
        default: break;
        }
    }
}

void TCustomShellTree::FolderAdded(PCIDLIST_ABSOLUTE Item)
{
    HTREEITEM node = nullptr, parent = nullptr;
    LocateItem(Item, node, parent);
    // A folder already shown, or one whose parent is not loaded, is left alone.
    if (node || !parent)
        return;
    // An unloaded parent only gains a button, and its next expansion enumerates the new folder.
    if (!ChildrenLoaded(parent)) {
        SetHasChildren(parent, true);
        return;
    }
    if (PIDLIST_ABSOLUTE fresh = LookUpInParent(parent, Item)) {
        AddNode(parent, fresh);
        SortChildren(parent);
    }
}

bool TCustomShellTree::FolderRemoved(PCIDLIST_ABSOLUTE Item)
{
    HTREEITEM node = nullptr, parent = nullptr;
    LocateItem(Item, node, parent);
    // Removing the root re-roots at the desktop and points the list at the new selection.
    // Returning true tells FolderRenamed to stop.
    if (node && !parent) {
        FBusy = false;
        ReRootToDesktop(nullptr);
        FBusy = true;
        if (FShellList)
            FShellList->SetFolder(SelectedList());
        return true;
    }
    if (node) {
        RemoveNode(node);
    } else if (parent) {
        // With no node for the folder, the parent's button follows the shell's subfolder flag.
        const bool hasSub = (ShellAttributes(ListOf(parent), SFGAO_HASSUBFOLDER) & SFGAO_HASSUBFOLDER) != 0;
        SetHasChildren(parent, ChildrenLoaded(parent) || hasSub);
    }
    return false;
}

void TCustomShellTree::MediumChanged(PCIDLIST_ABSOLUTE Item)
{
    const HTREEITEM node = LoadedNodeOf(Item);
    if (!node)
        return;
    // A non-root item is removed and re-added so that its node is rebuilt. The root instead
    // becomes its own path and the tree is refilled.
    if (TreeView_GetParent(HandleOrNull(), node)) {
        RemoveNode(node);
        FolderAdded(Item);
        return;
    }
    FRootText = ShellPathOf(Item);
    FBusy = false;
    FillRoot();
    FBusy = true;
}

void TCustomShellTree::FolderRenamed(PCIDLIST_ABSOLUTE Old, PCIDLIST_ABSOLUTE New)
{
    if (!Old || !New)
        return;
    // The same name, compared case-insensitively, on something that is not a drive root is handled
    // as a removal from the old place and an addition at the new one.
    if (lstrcmpiA(ShellDisplayName(Old).c_str(), ShellDisplayName(New).c_str()) == 0 && !ShellIsDriveRoot(Old)) {
        // The same name elsewhere: a move.
        if (FolderRemoved(Old))
            return;
        FolderAdded(New);
        return;
    }
    const HTREEITEM node = LoadedNodeOf(Old);
    if (!node)
        return;
    const HTREEITEM parent = TreeView_GetParent(HandleOrNull(), node);
    // A root's new list is cloned. A child's is taken from its parent's enumeration, and nothing
    // changes when it is not found there.
    PIDLIST_ABSOLUTE fresh = parent ? LookUpInParent(parent, New) : ILClone(New);
    if (!fresh)
        return;
    TShellNode* data = NodeOf(node);
    // The old list is freed, and the node takes the fresh one before its text, icons and children
    // are rebuilt from it.
    CoTaskMemFree(data->List);
    data->List = fresh;
    SetNodeData(node);
    RefreshChildren(node, false);
    if (parent)
        SortChildren(parent);
    if (OnRenamed)
        OnRenamed(this, node);
    // The linked list is re-pointed only when the renamed folder is the selected one.
    if (FShellList && TreeView_GetSelection(HandleOrNull()) == node)
        FShellList->SetFolder(SelectedList());
}

