/*
 * Wraps the shell namespace calls the shell controls share: binding folders from absolute lists,
 * names, icons, attributes, paths, comparing lists and testing ancestry. Lists passed in are
 * borrowed, while lists returned by ShellParsePath, ShellSpecialFolderList and ShellParentList are
 * new and the caller frees them with CoTaskMemFree. Resource strings come from libraries mapped as
 * data and cached for the process. Context-menu helpers invoke verbs and route menu messages; the
 * rest reads the shell's ID-list clipboard format, keeps a window in the clipboard viewer chain
 * and the OLE drop-target registry, starts drags, and registers common controls once per class
 * set.
 */
#include "playlist/ShellUtils.h"

#include "playlist/ShellCore.h"
#include "playlist/ShellDrop.h"

#include "framework/Controls.h"
#include "framework/Forms.h"
#include "framework/SysUtils.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cstdint>
#include <map>
#include <mutex>

using Microsoft::WRL::ComPtr;

namespace {
const char* const kShellIdListFormat = "Shell IDList Array";
}  // namespace

ComPtr<IShellFolder> ShellDesktopFolder()
{
    ComPtr<IShellFolder> desktop;
    SHGetDesktopFolder(&desktop);
    return desktop;
}

ComPtr<IShellFolder> ShellBindFolder(PCIDLIST_ABSOLUTE List)
{
    ComPtr<IShellFolder> desktop = ShellDesktopFolder();
    // A null or empty list names the desktop itself, which BindToObject cannot bind to, so the
    // desktop folder is returned as it is.
    if (!desktop || !List || List->mkid.cb == 0)
        return desktop;
    ComPtr<IShellFolder> folder;
    if (FAILED(desktop->BindToObject(List, nullptr, IID_PPV_ARGS(&folder))))
        return nullptr;
    return folder;
}

std::string ShellDisplayNameOf(IShellFolder* Folder, PCUITEMID_CHILD Item, SHGDNF Flags)
{
    STRRET name{};
    if (FAILED(Folder->GetDisplayNameOf(Item, Flags, &name)))
        return {};
    char text[MAX_PATH] = {};
    // StrRetToBufA also frees a string the STRRET allocated; names longer than MAX_PATH are cut.
    StrRetToBufA(&name, Item, text, sizeof text);
    return text;
}

int ShellSmallIconIndex(PCIDLIST_ABSOLUTE List, UINT Extra)
{
    SHFILEINFOA info{};
    // Extra adds flags such as an open-state icon; a failed call leaves the zeroed info, so index
    // 0 comes back.
    SHGetFileInfoA(reinterpret_cast<LPCSTR>(List), 0, &info, sizeof info,
                   SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | Extra);
    return info.iIcon;
}

HIMAGELIST ShellSmallImages()
{
    // The system image list is shared: nobody here frees it.
    SHFILEINFOA info{};
    return reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
}

HMODULE ShellLoadLibrary(const char* Name, TLibraryLoader Load)
{
    if (!Name || !*Name)
        return nullptr;
    // An already loaded module is returned without taking another reference, so the caller must
    // not free it.
    if (const HMODULE loaded = GetModuleHandleA(Name))
        return loaded;
    HMODULE module;
    {
        // The error mode suppresses the system's dialogs for missing media or files during the
        // load and is restored right after.
        const UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        module = Load ? Load(Name) : LoadLibraryA(Name);
        SetErrorMode(old);
    }
    // The old loaders' error codes are small numbers in the handle's place.
    if (reinterpret_cast<uintptr_t>(module) < 32)
        return nullptr;
    return module;
}

namespace {

// The libraries the texts come from, each asked for once; the ones loaded here are freed when
// the program ends.
class TStringLibraries {
public:
    ~TStringLibraries()
    {
        for (const auto& [name, library] : FLibraries)
            if (library.Owned)
                FreeLibrary(library.Module);
    }
    HMODULE Get(const char* Name)
    {
        // The cache is a function-local static that any thread may reach through
        // ShellLibraryString, hence the lock.
        std::lock_guard lock(FLock);
        auto found = FLibraries.find(Name);
        if (found == FLibraries.end()) {
            // A library is owned, and freed at program end, only when this cache loaded it; a
            // failed load caches a null module, so it is not retried.
            const bool loaded = GetModuleHandleA(Name) != nullptr;
            // Only its string table is read: mapped as data, none of its code runs.
            const HMODULE module =
                ShellLoadLibrary(Name, [](const char* name) { return LoadLibraryExA(name, nullptr, LOAD_LIBRARY_AS_DATAFILE); });
            found = FLibraries.emplace(Name, TLibrary{module, module && !loaded}).first;
        }
        return found->second.Module;
    }

private:
    struct TLibrary {
        HMODULE Module;
        bool Owned;
    };
    std::mutex FLock;
    std::map<std::string, TLibrary> FLibraries;
};

}  // namespace

std::string ShellLibraryString(const char* Library, UINT Id, const char* Fallback)
{
    static TStringLibraries libraries;
    const HMODULE module = libraries.Get(Library);
    char text[201] = {};
    // LoadStringA returns the copied length, 0 for a missing id, and the fallback is used; texts
    // over 200 characters are cut.
    if (module && LoadStringA(module, Id, text, sizeof text) > 0)
        return text;
    return Fallback;
}

std::string ShellPathOf(PCIDLIST_ABSOLUTE List)
{
    char path[MAX_PATH] = {};
    if (!List || !SHGetPathFromIDListA(List, path))
        return {};
    return path;
}

void ShellEnsureOle()
{
    // The static initialiser calls OleInitialize once per process, on the first calling thread;
    // its result is ignored.
    static const HRESULT initialised = OleInitialize(nullptr);
    (void)initialised;
}

bool ShellInvokeVerb(IShellFolder* Folder, const std::vector<PCUITEMID_CHILD>& Items, const char* Verb, HWND Owner)
{
    if (!Folder)
        return false;
    ComPtr<IContextMenu> menu;
    std::vector<PCUITEMID_CHILD> asked = Items;
    // An empty item list asks the folder for a menu of no items by passing a null array.
    if (FAILED(Folder->GetUIObjectOf(Owner, static_cast<UINT>(asked.size()), asked.empty() ? nullptr : asked.data(),
                                     IID_IContextMenu, nullptr, &menu)))
        return false;
    // Some menus know their verbs only once they were asked to fill a menu.
    HMENU scratch = CreatePopupMenu();
    {
        TNoCriticalErrors quiet;
        menu->QueryContextMenu(scratch, 0, 1, 0x7FFF, CMF_NORMAL);
    }
    CMINVOKECOMMANDINFO invoke{};
    invoke.cbSize = sizeof invoke;
    invoke.hwnd = Owner;
    invoke.lpVerb = Verb;
    invoke.nShow = SW_SHOWNORMAL;
    const bool done = SUCCEEDED(menu->InvokeCommand(&invoke));
    DestroyMenu(scratch);
    return done;
}

std::string ShellMenuHelpText(IContextMenu* Menu, UINT Item, UINT Flags)
{
    char text[256] = {};
    // Item is a command id counted from 1, so 0, submenus and separators get "\t", and other ids
    // ask for offset Item - 1.
    if (!Menu || (Flags & (MF_POPUP | MF_SEPARATOR)) || Item == 0 ||
        FAILED(Menu->GetCommandString(Item - 1, GCS_HELPTEXTA, nullptr, text, sizeof text)) || !text[0])
        return "\t";
    text[sizeof text - 1] = '\0';
    return text;
}

bool ShellContextMenuMessage(IContextMenu2* Menu, UINT Msg, WPARAM WParam, LPARAM LParam, bool ShowHint)
{
    if (!Menu)
        return false;
    switch (Msg) {
    case WM_INITMENUPOPUP:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_MENUCHAR:
        Menu->HandleMenuMsg(Msg, WParam, LParam);
        // These messages are consumed here; WM_MENUSELECT only sets the hint and returns false, so
        // normal handling goes on.
        return true;
    case WM_MENUSELECT:
        if (ShowHint && Application)
            Application->SetHint(ShellMenuHelpText(Menu, LOWORD(WParam), HIWORD(WParam)));
        return false;
    default:
        return false;
    }
}

bool ShellReadClipboardIdLists(HWND Owner, std::vector<TIdListBytes>& Items, TIdListBytes& Folder)
{
    // Both outputs are emptied first, so any failure below leaves them empty.
    Items.clear();
    Folder.clear();
    static const UINT format = RegisterClipboardFormatA(kShellIdListFormat);
    if (!IsClipboardFormatAvailable(format) || !OpenClipboard(Owner))
        return false;
    if (HGLOBAL data = GetClipboardData(format)) {
        if (const auto* block = static_cast<const uint8_t*>(GlobalLock(data))) {
            if (const auto parsed = ParseShellIdListArray(block, GlobalSize(data))) {
                Folder = parsed->Folder;
                for (const TIdListBytes& item : parsed->Items)
                    Items.push_back(JoinIdLists(parsed->Folder, item));
            }
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    // Success means a folder was parsed; the clipboard is closed on every path that opened it.
    return !Folder.empty();
}

PIDLIST_ABSOLUTE ShellParsePath(const std::string& Path)
{
    ComPtr<IShellFolder> desktop = ShellDesktopFolder();
    if (!desktop || Path.empty())
        return nullptr;
    std::wstring wide(Path.size() + 1, L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, Path.c_str(), -1, wide.data(),
                                                        static_cast<int>(wide.size()))));
    PIDLIST_RELATIVE parsed = nullptr;
    // A failed conversion gives an empty string and no list; a returned list is the caller's to
    // free.
    if (wide.empty() || FAILED(desktop->ParseDisplayName(nullptr, nullptr, wide.data(), nullptr, &parsed, nullptr)))
        return nullptr;
    return reinterpret_cast<PIDLIST_ABSOLUTE>(parsed);
}

PIDLIST_ABSOLUTE ShellSpecialFolderList(int Folder)
{
    PIDLIST_ABSOLUTE list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, Folder, &list)))
        return nullptr;
    return list;
}

// The desktop's comparison (column 0); two absent lists are equal, one absent equals nothing.
bool ShellSameList(PCIDLIST_ABSOLUTE A, PCIDLIST_ABSOLUTE B)
{
    if (!A || !B)
        return !A && !B;
    ComPtr<IShellFolder> desktop = ShellDesktopFolder();
    // CompareIDs puts its result in the HRESULT's code; 0 there means the lists name the same
    // item.
    if (desktop && HRESULT_CODE(desktop->CompareIDs(0, A, B)) == 0)
        return true;
    // A notification names its items by simple lists made from paths, which the desktop
    // tells from the enumerated ones by their kind: the same path is the same folder.
    char pathA[MAX_PATH] = {}, pathB[MAX_PATH] = {};
    return SHGetPathFromIDListA(A, pathA) && SHGetPathFromIDListA(B, pathB) && pathA[0] && lstrcmpiA(pathA, pathB) == 0;
}

bool ShellIsDesktop(PCIDLIST_ABSOLUTE List) { return List && List->mkid.cb == 0; }

int ShellItemCount(PCUIDLIST_RELATIVE List)
{
    int count = 0;
    // An empty list, such as the desktop's, counts 0 items; a list for a drive's folder under the
    // computer item counts 3.
    for (PCUIDLIST_RELATIVE at = List; at && at->mkid.cb; at = ILNext(at))
        ++count;
    return count;
}

// A is B or one of its ancestors: B cut to A's item count equals A (the lists of a path and
// of an enumeration differ in their bytes, so the desktop compares them).
bool ShellIsAncestor(PCIDLIST_ABSOLUTE A, PCIDLIST_ABSOLUTE B)
{
    if (!A || !B)
        return false;
    const int count = ShellItemCount(A);
    if (ShellItemCount(B) < count)
        return false;
    PIDLIST_ABSOLUTE cut = ILClone(B);
    if (!cut)
        return false;
    PUIDLIST_RELATIVE at = cut;
    for (int i = 0; i < count; ++i)
        at = ILNext(at);
    // Writing a zero size after A's count of items ends the copy there: with A at 2 items and B at
    // 3, only B's first 2 stay.
    at->mkid.cb = 0;
    const bool same = ShellSameList(A, cut);
    CoTaskMemFree(cut);
    return same;
}

// The shell's attributes of an absolute list for the bits of Mask; 0 when the query fails.
SFGAOF ShellAttributes(PCIDLIST_ABSOLUTE List, SFGAOF Mask)
{
    if (!List)
        return 0;
    if (ShellIsDesktop(List))
        return 0;
    ComPtr<IShellFolder> parent;
    PCUITEMID_CHILD last = nullptr;
    if (FAILED(SHBindToParent(List, IID_PPV_ARGS(&parent), &last)))
        return 0;
    // GetAttributesOf reads the bits it is asked for from the in-out value, so it starts as Mask
    // and the answer is masked again.
    SFGAOF attributes = Mask;
    if (FAILED(parent->GetAttributesOf(1, &last, &attributes)))
        return 0;
    return attributes & Mask;
}

std::string ShellDisplayName(PCIDLIST_ABSOLUTE List)
{
    SHFILEINFOA info{};
    SHGetFileInfoA(reinterpret_cast<LPCSTR>(List), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME);
    return info.szDisplayName;
}

// A drive root: a file-system item whose path ends with a backslash.
bool ShellIsDriveRoot(PCIDLIST_ABSOLUTE List)
{
    const std::string path = ShellPathOf(List);
    return !path.empty() && path.back() == '\\';
}

// Still a folder: it binds, and a file-system item's directory still exists.
bool ShellStillAFolder(PCIDLIST_ABSOLUTE List)
{
    if (ShellIsDesktop(List))
        return true;
    if (!ShellBindFolder(List))
        return false;
    const std::string path = ShellPathOf(List);
    // A folder with no file-system path counts as still there once it binds; a drive root skips
    // the directory test.
    return path.empty() || path.back() == '\\' || DirectoryExists(path);
}

PIDLIST_ABSOLUTE ShellParentList(PCIDLIST_ABSOLUTE List)
{
    PIDLIST_ABSOLUTE parent = ILClone(List);
    // The copy loses its last item; the desktop's empty list stays empty. The caller frees the
    // result.
    if (parent)
        ILRemoveLastID(parent);
    return parent;
}


void ShellClipboardChain(UINT Msg, WPARAM WParam, LPARAM LParam, HWND& NextViewer, const std::function<void()>& Changed)
{
    if (Msg == WM_DRAWCLIPBOARD) {
        // A clipboard change runs the callback through CallGuarded, then is passed on down the
        // chain.
        CallGuarded(Changed);
    } else if (reinterpret_cast<HWND>(WParam) == NextViewer) {
        NextViewer = reinterpret_cast<HWND>(LParam);
        return;
    }
    if (NextViewer)
        SendMessageA(NextViewer, Msg, WParam, LParam);
}

void TShellWindowLinks::Join(HWND Wnd, IShellDropHost* Host)
{
    // SetClipboardViewer returns null both for the first viewer in the chain and on failure;
    // clearing the last error first tells the two apart.
    SetLastError(0);
    NextViewer = SetClipboardViewer(Wnd);
    InViewerChain = GetLastError() == 0 || NextViewer != nullptr;
    DropTarget = new TShellDropTarget(Host);
    // If registration fails, the target is detached and released at once, leaving DropTarget null
    // so Leave skips the revoke.
    if (FAILED(RegisterDragDrop(Wnd, DropTarget))) {
        DropTarget->Detach();
        DropTarget->Release();
        DropTarget = nullptr;
    }
}

void TShellWindowLinks::Leave(HWND Wnd)
{
    // Leaving the chain hands this window's successor to the one before it; Leave clears the
    // state, so a second call does nothing.
    if (InViewerChain) {
        ChangeClipboardChain(Wnd, NextViewer);
        InViewerChain = false;
        NextViewer = nullptr;
    }
    if (DropTarget) {
        RevokeDragDrop(Wnd);
        DropTarget->Detach();
        DropTarget->Release();
        DropTarget = nullptr;
    }
}

void ShellDoDragDrop(IDataObject* Data, SFGAOF Attributes, int Button)
{
    DWORD allowed = 0;
    // Each attribute the item grants allows its matching drop effect; with none allowed, the drop
    // can do nothing.
    if (Attributes & SFGAO_CANCOPY)
        allowed |= DROPEFFECT_COPY;
    if (Attributes & SFGAO_CANMOVE)
        allowed |= DROPEFFECT_MOVE;
    if (Attributes & SFGAO_CANLINK)
        allowed |= DROPEFFECT_LINK;
    TDropSource* source = new TDropSource(Button);
    DWORD effect = 0;
    DoDragDrop(Data, source, allowed, &effect);
    // DoDragDrop is modal, so the source is released only after the drag has ended.
    source->Release();
}

void ShellPrepareControl(DWORD Classes)
{
    static DWORD registered = 0;  // the GUI thread's
    // Controls are initialised only when a requested class bit is new: with tree views registered,
    // asking for tree and list views calls InitCommonControlsEx again.
    if ((registered & Classes) != Classes) {
        INITCOMMONCONTROLSEX controls{sizeof controls, Classes};
        InitCommonControlsEx(&controls);
        registered |= Classes;
    }
    ShellEnsureOle();
}
