// The folder tree's editing side: the clipboard's cut marks, rename in place, new folders,
// the keys, and the shell's drag, verbs, context menu and drop target.
#include "playlist/ShellCtrls.h"
#include "playlist/ShellList.h"
#include "playlist/ShellUtils.h"

#include "framework/SysUtils.h"

#include <shellapi.h>
#include <wrl/client.h>

#include <cstring>

using Microsoft::WRL::ComPtr;

namespace {

// The new-folder text; the usual one where the platform has none.
std::string NewFolderText() { return ShellLibraryString("shell32.dll", 30320, "New Folder"); }

}  // namespace

// ---- the clipboard's cut items ----

bool TCustomShellTree::AmongClipboardItems(PCIDLIST_ABSOLUTE List) const
{
    // Each stored item holds the bytes of an absolute list, so it is compared as one through
    // ShellSameList rather than byte by byte.
    for (const TIdListBytes& item : FClipboardItems)
        if (ShellSameList(reinterpret_cast<PCIDLIST_ABSOLUTE>(item.data()), List))
            return true;
    return false;
}

void TCustomShellTree::SetCut(HTREEITEM Item, bool Cut)
{
    // Only the TVIS_CUT bit is in the mask, so the item's other states stay as they were.
    TreeView_SetItemState(HandleOrNull(), Item, Cut ? TVIS_CUT : 0, TVIS_CUT);
}

void TCustomShellTree::ClipboardChanged()
{
    // The first UpdateCutMarks runs with the lists just emptied, so it only removes every mark and
    // returns early; the second marks what the clipboard now holds.
    if (FBusy || !HandleAllocated())
        return;
    FClipboardItems.clear();
    FClipboardFolder.clear();
    UpdateCutMarks();
    ShellReadClipboardIdLists(HandleOrNull(), FClipboardItems, FClipboardFolder);
    UpdateCutMarks();
}

void TCustomShellTree::UpdateCutMarks()
{
    // The first pass walks every node, expanded or not, depth-first with an explicit stack,
    // clearing each node's cut mark.
    const HWND wnd = HandleOrNull();
    // Marks go wherever they were; then the root and the clipboard folder's children.
    std::vector<HTREEITEM> pending{TreeView_GetRoot(wnd)};
    while (!pending.empty()) {
        const HTREEITEM at = pending.back();
        pending.pop_back();
        if (!at)
            continue;
        SetCut(at, false);
        for (HTREEITEM child = TreeView_GetChild(wnd, at); child; child = TreeView_GetNextSibling(wnd, child))
            pending.push_back(child);
    }
    if (FClipboardItems.empty())
        return;
    const HTREEITEM root = TreeView_GetRoot(wnd);
    if (root && AmongClipboardItems(ListOf(root)))
        SetCut(root, true);
    // The clipboard's items all share one folder, so only that folder's loaded children can carry
    // marks; if the folder has no loaded node, only the root is checked.
    const HTREEITEM folder = LoadedNodeOf(reinterpret_cast<PCIDLIST_ABSOLUTE>(FClipboardFolder.data()));
    if (!folder)
        return;
    for (HTREEITEM child = TreeView_GetChild(wnd, folder); child; child = TreeView_GetNextSibling(wnd, child))
        if (AmongClipboardItems(ListOf(child)))
            SetCut(child, true);
}

// ---- rename, new folder, keys ----

bool TCustomShellTree::CanRename(HTREEITEM Item)
{
    // The desktop and a list-less item cannot be renamed here, nor any item without
    // SFGAO_CANRENAME.
    PCIDLIST_ABSOLUTE list = ListOf(Item);
    if (!list || ShellIsDesktop(list))
        return false;
    if (!(ShellAttributes(list, SFGAO_CANRENAME) & SFGAO_CANRENAME))
        return false;
    // A file-system folder that is no drive root, where the platform gives no description.
    SHDESCRIPTIONID description{};
    ComPtr<IShellFolder> parent;
    PCUITEMID_CHILD last = nullptr;
    DWORD id = 0;
    if (SUCCEEDED(SHBindToParent(list, IID_PPV_ARGS(&parent), &last)) &&
        SUCCEEDED(SHGetDataFromIDListA(parent.Get(), last, SHGDFIL_DESCRIPTIONID, &description, sizeof description)))
        id = description.dwDescriptionId;
    // A path but no description id makes a plain directory; a drive root such as "C:\" ends in a
    // backslash and keeps id 0, so it is refused.
    if (id == 0 && !ShellPathOf(list).empty() && !ShellIsDriveRoot(list))
        id = SHDID_FS_DIRECTORY;
    return id == SHDID_ROOT_REGITEM || id == SHDID_FS_DIRECTORY;
}

void TCustomShellTree::EndLabelEdit(HTREEITEM Item, const char* Text)
{
    // An empty or absent text cancels the edit; a set FBusy means another shell operation is
    // running, and the rename is dropped.
    if (FBusy || !Text || !*Text)
        return;
    // The scope over FBusy keeps ClipboardChanged, NewFolder and a nested call of this method out,
    // as each returns while FBusy is set.
    TBusyScope busy(FBusy);
    PCIDLIST_ABSOLUTE list = ListOf(Item);
    ComPtr<IShellFolder> parent;
    PCUITEMID_CHILD last = nullptr;
    if (!list || FAILED(SHBindToParent(list, IID_PPV_ARGS(&parent), &last)))
        return;
    // Each ANSI byte yields at most one wide character, so strlen plus one fits the text and its
    // terminator; the resize keeps the converted count, terminator included.
    std::wstring wide(std::strlen(Text) + 1, L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, Text, -1, wide.data(), static_cast<int>(wide.size()))));
    PITEMID_CHILD renamed = nullptr;
    const HWND owner = GetAncestor(HandleOrNull(), GA_ROOT);
    if (FAILED(parent->SetNameOf(owner, last, wide.c_str(), SHGDN_NORMAL, &renamed)) || !renamed)
        return;  // refused: the node keeps its list and text
    // The new absolute list is the old parent's list plus the child SetNameOf returned; the node
    // owns it and the old one is freed.
    PIDLIST_ABSOLUTE parentList = ShellParentList(list);
    PIDLIST_ABSOLUTE fresh = ILCombine(parentList, renamed);
    CoTaskMemFree(parentList);
    CoTaskMemFree(renamed);
    if (!fresh)
        return;
    TShellNode* node = NodeOf(Item);
    CoTaskMemFree(node->List);
    node->List = fresh;
    TVITEMA item{};
    item.mask = TVIF_TEXT;
    item.hItem = Item;
    item.pszText = const_cast<char*>(Text);
    TreeView_SetItem(HandleOrNull(), &item);
    SelectQuietly(Item);
    // The children's lists still start with the old name, so they are rebuilt, and the parent's
    // children are sorted again because the name changed.
    RefreshChildren(Item, false);
    if (const HTREEITEM up = TreeView_GetParent(HandleOrNull(), Item))
        SortChildren(up);
    TreeView_EnsureVisible(HandleOrNull(), Item);
    if (OnRenamed)
        OnRenamed(this, Item);
    // A linked shell list is pointed again at the selection, whose list just changed.
    if (FShellList)
        FShellList->SetFolder(SelectedList());
}

void TCustomShellTree::NewFolder()
{
    if (FBusy || !HandleAllocated())
        return;
    const HWND wnd = HandleOrNull();
    const HTREEITEM selected = TreeView_GetSelection(wnd);
    PCIDLIST_ABSOLUTE list = ListOf(selected);
    const std::string path = ShellPathOf(list);
    // A file-system folder: a file system item and an ancestor of file-system items (a zip
    // file is the first only).
    constexpr SFGAOF kFileSystemFolder = SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR;  // 0x50000000
    // A zip file has SFGAO_FILESYSTEM but not SFGAO_FILESYSANCESTOR, so a selected zip beeps and
    // makes nothing.
    if (!list || path.empty() || (ShellAttributes(list, kFileSystemFolder) & kFileSystemFolder) != kFileSystemFolder) {
        MessageBeep(0);
        return;
    }
    HTREEITEM made = nullptr;
    {
        TBusyScope busy(FBusy);
        // NewFolderName gets a test for existing directories and returns a name under the path
        // that does not exist yet.
        const std::string name = NewFolderName(path, NewFolderText(), [](const std::string& name) { return DirectoryExists(name); });
        // The branch is expanded first, so its children are loaded before the directory is made.
        TreeView_Expand(wnd, selected, TVE_EXPAND);
        if (!CreateDirectoryA(name.c_str(), nullptr))
            throw EOSError(SysErrorMessage(GetLastError()));
        // The computer item's loaded branches show the same folders.
        PIDLIST_ABSOLUTE drives = ShellSpecialFolderList(CSIDL_DRIVES);
        if (drives && !ShellIsAncestor(drives, list))
            if (const HTREEITEM computer = LoadedNodeOf(drives))
                RefreshChildren(computer, false);
        CoTaskMemFree(drives);
        PIDLIST_ABSOLUTE parsed = ShellParsePath(name);
        if (parsed) {
            // The path-parsed list differs in its bytes from enumerated ones, so only its last
            // item is joined to the selection's own list.
            PIDLIST_ABSOLUTE joined = ILCombine(list, ILFindLastID(parsed));
            CoTaskMemFree(parsed);
            // The new folder may already have a node from a refill; it is looked up by
            // ShellSameList, and only when none matches is a node added and the branch marked
            // loaded.
            for (HTREEITEM at = TreeView_GetChild(wnd, selected); at && joined; at = TreeView_GetNextSibling(wnd, at))
                if (ShellSameList(ListOf(at), joined)) {
                    made = at;
                    CoTaskMemFree(joined);
                    joined = nullptr;
                }
            if (joined) {
                made = AddNode(selected, joined);
                if (TShellNode* node = NodeOf(selected))
                    node->Loaded = true;
            }
            SetHasChildren(selected, true);
            TreeView_Expand(wnd, selected, TVE_EXPAND);
        }
    }
    // The label edit begins only after the busy scope has ended, since EndLabelEdit ignores a
    // rename while FBusy is set.
    if (made) {
        SetFocus();
        TreeView_EditLabel(wnd, made);
    }
}

void TCustomShellTree::KeyDown(WPARAM Key, bool Alt)
{
    const HWND wnd = HandleOrNull();
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const HTREEITEM selected = TreeView_GetSelection(wnd);
    switch (Key) {
    case VK_F2:
        if (selected)
            TreeView_EditLabel(wnd, selected);
        break;
    case VK_F5:
        // F5 refreshes the whole tree from its root; with Ctrl only the selected branch; Alt is
        // passed through.
        RefreshCommand(ctrl ? selected : TreeView_GetRoot(wnd), Alt);
        break;
    case VK_INSERT: NewFolder(); break;
    case VK_DELETE: InvokeVerb("delete"); break;
    case VK_BACK: {
        const HTREEITEM root = TreeView_GetRoot(wnd);
        // Backspace acts only when the root is not already the desktop, and, without Ctrl, only
        // when the root itself is selected.
        if (ShellIsDesktop(ListOf(root)) || (!ctrl && selected != root))
            break;
        // The selection's list is copied before the re-root and freed after it, so ReRootToDesktop
        // gets a list this method owns.
        PIDLIST_ABSOLUTE keep = ILClone(ListOf(selected));
        ReRootToDesktop(keep);
        CoTaskMemFree(keep);
        if (FShellList)
            FShellList->SetFolder(SelectedList());
        break;
    }
    default: break;
    }
}

// ---- the shell's drag and context menu ----

bool TCustomShellTree::InvokeVerb(const char* Verb)
{
    PCIDLIST_ABSOLUTE list = SelectedList();
    if (!list)
        return false;
    const HWND owner = GetAncestor(HandleOrNull(), GA_ROOT);
    if (ShellIsDesktop(list)) {
        // The desktop pastes into its file-system folder; it has no other verbs.
        if (lstrcmpiA(Verb, "paste") != 0)
            return false;
        PIDLIST_ABSOLUTE directory = ShellSpecialFolderList(CSIDL_DESKTOPDIRECTORY);
        ComPtr<IShellFolder> parent;
        PCUITEMID_CHILD last = nullptr;
        // The desktop directory's list is split into its parent folder and last item, so the verb
        // runs on that directory as one item.
        const bool done = directory && SUCCEEDED(SHBindToParent(directory, IID_PPV_ARGS(&parent), &last)) &&
                          ShellInvokeVerb(parent.Get(), {last}, Verb, owner);
        CoTaskMemFree(directory);
        return done;
    }
    ComPtr<IShellFolder> parent;
    PCUITEMID_CHILD last = nullptr;
    if (FAILED(SHBindToParent(list, IID_PPV_ARGS(&parent), &last)))
        return false;
    return ShellInvokeVerb(parent.Get(), {last}, Verb, owner);
}

void TCustomShellTree::BeginDrag(HTREEITEM Item, int Button)
{
    PCIDLIST_ABSOLUTE list = ListOf(Item);
    ComPtr<IShellFolder> parent;
    PCUITEMID_CHILD last = nullptr;
    if (!list || ShellIsDesktop(list) || FAILED(SHBindToParent(list, IID_PPV_ARGS(&parent), &last)))
        return;
    ComPtr<IDataObject> data;
    const HRESULT hr = parent->GetUIObjectOf(HandleOrNull(), 1, &last, IID_IDataObject, nullptr, &data);
    // An item that offers no data object simply starts no drag; any other failure raises.
    if (hr == E_NOINTERFACE)
        return;
    if (FAILED(hr))
        throw EOSError(SysErrorMessage(static_cast<uint32_t>(hr)));
    const SFGAOF attributes = ShellAttributes(list, SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK);
    // The dragged item is shown as the drop target while DoDragDrop's modal loop runs, and cleared
    // when it returns.
    TreeView_SelectDropTarget(HandleOrNull(), Item);
    ShellDoDragDrop(data.Get(), attributes, Button);
    TreeView_SelectDropTarget(HandleOrNull(), nullptr);
}

void TCustomShellTree::ShowContextMenu()
{
    const HWND wnd = HandleOrNull();
    PCIDLIST_ABSOLUTE list = SelectedList();
    ComPtr<IShellFolder> parent;
    PCUITEMID_CHILD last = nullptr;
    // 1.
    if (!list || ShellIsDesktop(list) || FAILED(SHBindToParent(list, IID_PPV_ARGS(&parent), &last)))
        return;
    ComPtr<IContextMenu> menu;
    if (FAILED(parent->GetUIObjectOf(GetAncestor(wnd, GA_ROOT), 1, &last, IID_IContextMenu, nullptr, &menu)))
        return;
    // 2.
    struct TPopup {
        // The popup is destroyed by the holder's destructor on every return below.
        HMENU Menu = CreatePopupMenu();
        ~TPopup() { DestroyMenu(Menu); }
    } popup;
    const HTREEITEM selected = TreeView_GetSelection(wnd);
    // CMF_CANRENAME is offered only when CanRename allows it, since a rename chosen from the menu
    // becomes the tree's own label edit.
    const UINT flags = CMF_EXPLORE | (CanRename(selected) ? CMF_CANRENAME : 0);
    HRESULT filled = E_FAIL;
    {
        TNoCriticalErrors quiet;
        // Command ids run from 1 to 0x7FFF, so a returned id minus 1 is the offset the context
        // menu knows.
        filled = menu->QueryContextMenu(popup.Menu, 0, 1, 0x7FFF, flags);
    }
    if (FAILED(filled))
        return;
    // 3.
    DeleteMenu(popup.Menu, 17, MF_BYCOMMAND);
    // Scanning from the end, the first pair of adjacent separators found loses its earlier one; at
    // most one pair is removed.
    for (int i = GetMenuItemCount(popup.Menu) - 1; i > 0; --i)
        if ((GetMenuState(popup.Menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) &&
            (GetMenuState(popup.Menu, static_cast<UINT>(i - 1), MF_BYPOSITION) & MF_SEPARATOR)) {
            DeleteMenu(popup.Menu, static_cast<UINT>(i - 1), MF_BYPOSITION);
            break;
        }
    // 4.
    ComPtr<IContextMenu2> menu2;
    menu.As(&menu2);
    // FContextMenu2 holds the menu only while TrackPopupMenu runs; ShellContextMenuMessage handles
    // the popup and owner-draw messages for such a menu.
    FContextMenu2 = menu2.Get();
    POINT at{};
    GetCursorPos(&at);
    // TPM_RETURNCMD makes the chosen id the return value instead of a WM_COMMAND; 0 means the menu
    // was dismissed.
    const int result = TrackPopupMenu(popup.Menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, wnd, nullptr);
    FContextMenu2 = nullptr;
    if (result < 2)
        return;
    const UINT offset = static_cast<UINT>(result - 1);
    // 5.
    char verb[256] = {};
    menu->GetCommandString(offset, GCS_VERBA, nullptr, verb, sizeof verb);
    // The shell's rename verb is replaced by an in-place label edit of the selected node.
    if (lstrcmpiA(verb, "rename") == 0) {
        TreeView_EditLabel(wnd, selected);
        return;
    }
    CMINVOKECOMMANDINFO invoke{};
    invoke.cbSize = sizeof invoke;
    invoke.hwnd = GetAncestor(wnd, GA_ROOT);
    invoke.lpVerb = MAKEINTRESOURCEA(offset);
    invoke.nShow = SW_SHOWNORMAL;
    menu->InvokeCommand(&invoke);
}

// ---- drop target ----

ComPtr<IDropTarget> TCustomShellTree::DropTargetAt(POINT Client)
{
    const HWND wnd = HandleOrNull();
    TVHITTESTINFO hit{};
    hit.pt = Client;
    const HTREEITEM item = TreeView_HitTest(wnd, &hit);
    // The item under the point is highlighted even when it is null, which clears the highlight
    // over empty space.
    TreeView_SelectDropTarget(wnd, item);
    PCIDLIST_ABSOLUTE list = ListOf(item);
    if (!list)
        return nullptr;
    // The desktop takes drops into its file-system folder.
    PIDLIST_ABSOLUTE directory = ShellIsDesktop(list) ? ShellSpecialFolderList(CSIDL_DESKTOPDIRECTORY) : nullptr;
    ComPtr<IShellFolder> parent;
    PCUITEMID_CHILD last = nullptr;
    ComPtr<IDropTarget> target;
    if (SUCCEEDED(SHBindToParent(directory ? directory : list, IID_PPV_ARGS(&parent), &last)))
        parent->GetUIObjectOf(wnd, 1, &last, IID_IDropTarget, nullptr, &target);
    CoTaskMemFree(directory);
    return target;
}

void TCustomShellTree::DragMoved(POINT Client)
{
    const HWND wnd = HandleOrNull();
    const DWORD now = GetTickCount();
    // Auto-scroll steps at most once every 200 ms; the unsigned subtraction stays right across a
    // GetTickCount wrap.
    if (now - FLastScroll >= 200) {
        RECT client{};
        GetClientRect(wnd, &client);
        const auto room = [&](int bar) {
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_RANGE | SIF_PAGE;
            // A bar has room only when its range exceeds its page: nMin 0, nMax 99 and nPage 100
            // give -1, so nothing scrolls.
            return GetScrollInfo(wnd, bar, &info) && info.nMax - info.nMin - static_cast<int>(info.nPage) > 0;
        };
        bool scrolled = false;
        // The edge bands are 26 pixels wide on the left and right and 20 pixels high at the top
        // and bottom.
        if (Client.x < 26 && room(SB_HORZ))
            scrolled = SendMessageA(wnd, WM_HSCROLL, SB_LINELEFT, 0) >= 0;
        else if (Client.x > client.right - 26 && room(SB_HORZ))
            scrolled = SendMessageA(wnd, WM_HSCROLL, SB_LINERIGHT, 0) >= 0;
        if (Client.y < 20 && room(SB_VERT))
            scrolled = SendMessageA(wnd, WM_VSCROLL, SB_LINEUP, 0) >= 0;
        else if (Client.y > client.bottom - 20 && room(SB_VERT))
            scrolled = SendMessageA(wnd, WM_VSCROLL, SB_LINEDOWN, 0) >= 0;
        if (scrolled)
            FLastScroll = now;
    }
    // A collapsed folder the mouse rests on opens.
    TVHITTESTINFO hit{};
    hit.pt = Client;
    const HTREEITEM item = TreeView_HitTest(wnd, &hit);
    // Moving onto another item restarts the hover clock; only a rest of over a second on the same
    // collapsed item with children expands it.
    if (item != FHoverItem) {
        FHoverItem = item;
        FHoverSince = now;
        return;
    }
    TVITEMA data{};
    data.mask = TVIF_CHILDREN | TVIF_STATE;
    data.stateMask = TVIS_EXPANDED;
    data.hItem = item;
    if (item && now - FHoverSince > 1000 && TreeView_GetItem(wnd, &data) && data.cChildren &&
        !(data.state & TVIS_EXPANDED))
        TreeView_Expand(wnd, item, TVE_EXPAND);
}

void TCustomShellTree::DragEnded()
{
    TreeView_SelectDropTarget(HandleOrNull(), nullptr);
    // Forgetting the hover item makes the next drag start its hover timing afresh.
    FHoverItem = nullptr;
}
