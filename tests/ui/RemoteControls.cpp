/*
 * Lets a test read and drive list views, tree views, status bars, combos and skinned menus whose
 * windows belong to another process. Each message whose parameter is a pointer goes through a
 * TRemoteMemory block allocated in the control's process: the request is written there, the
 * message is sent with the remote address, and the answer is read back. Send and AskTree wait up
 * to thirty seconds; Send throws when the control does not answer, while AskTree yields 0. The
 * tree walk mixes these queries with real clicks and keys from RealInput, pumping messages until
 * each key has moved the selection.
 */
#include "tests/ui/RemoteControls.h"

#include "framework/SysUtils.h"
#include "tests/support/WineGraph.h"
#include "tests/ui/RealInput.h"

#include <shellapi.h>
#include <shlobj.h>

#include <iterator>
#include <stdexcept>
#include <string>

namespace pvltest {

namespace {

// A player on a loaded machine can take seconds to answer; one that never does is hung.
constexpr UINT kTimeoutMs = 30000;
// The skinned menu window's messages: a row's screen rectangle (wParam the row, lParam a RECT
// of its process; 0 past the last row) and the selected item.
constexpr UINT kMenuRowRect = 0x530, kMenuSelectedItem = 0x531;

// The timeout turns a hung player into a thrown error that names the message and the system error,
// instead of a test that blocks forever.
LRESULT Send(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(wnd, msg, wParam, lParam, SMTO_NORMAL, kTimeoutMs, &result))
        throw std::runtime_error("the control does not answer message " + std::to_string(msg) + ", error " +
                                 std::to_string(GetLastError()));
    return static_cast<LRESULT>(result);
}

// The lParam a control dereferences in its own process: the block's remote address plus the
// offset.
LPARAM Remote(const TRemoteMemory& memory, size_t offset = 0) { return reinterpret_cast<LPARAM>(memory.At(offset)); }

}  // namespace

// The process is opened with exactly the rights that VirtualAllocEx, WriteProcessMemory and
// ReadProcessMemory need. If opening or allocating fails, the handle is closed and the constructor
// throws, so a constructed object holds both a process handle and an address.
TRemoteMemory::TRemoteMemory(HWND owner, size_t size)
{
    DWORD id = 0;
    GetWindowThreadProcessId(owner, &id);
    FProcess = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
    if (FProcess)
        FAddress = VirtualAllocEx(FProcess, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!FAddress) {
        if (FProcess)
            CloseHandle(FProcess);
        throw std::runtime_error("no memory in the control's process");
    }
}

TRemoteMemory::~TRemoteMemory()
{
    // Size 0 with MEM_RELEASE frees the whole allocation made by the constructor.
    VirtualFreeEx(FProcess, FAddress, 0, MEM_RELEASE);
    CloseHandle(FProcess);
}

void TRemoteMemory::Write(const void* data, size_t size, size_t offset)
{
    SIZE_T written = 0;
    // A partial write fails just as a failed call does; the caller keeps offset plus size within
    // the block.
    if (!WriteProcessMemory(FProcess, At(offset), data, size, &written) || written != size)
        throw std::runtime_error("cannot write the control's process");
}

void TRemoteMemory::Read(void* data, size_t size, size_t offset) const
{
    SIZE_T read = 0;
    // As with Write, a partial read throws, so the local buffer is never left half-filled without
    // notice.
    if (!ReadProcessMemory(FProcess, At(offset), data, size, &read) || read != size)
        throw std::runtime_error("cannot read the control's process");
}

// ---- list view ----

std::vector<TRemoteRow> ListViewRows(HWND list)
{
    // The block holds the LVITEMW at offset 0 and, right after it at kText, a buffer of 512 wide
    // characters.
    constexpr size_t kText = sizeof(LVITEMW), kTextSize = 512;
    TRemoteMemory memory(list, kText + kTextSize * sizeof(wchar_t));
    std::vector<TRemoteRow> rows;
    const int count = static_cast<int>(Send(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TRemoteRow row;
        for (int column = 0; column < 2; ++column) {
            LVITEMW item{};
            // Only column 0 asks for the image and the selection state; column 1, the second
            // column, gives text only.
            item.mask = LVIF_TEXT | (column == 0 ? LVIF_IMAGE | LVIF_STATE : 0);
            item.iItem = i;
            item.iSubItem = column;
            item.stateMask = LVIS_SELECTED;
            // The text pointer must be an address in the list's process, because the list writes
            // the text there.
            item.pszText = reinterpret_cast<wchar_t*>(memory.At(kText));
            item.cchTextMax = kTextSize;
            const wchar_t empty = 0;
            // The buffer is cleared first, so a cell the list gives no text for reads back empty
            // rather than as the previous cell's text.
            memory.Write(&empty, sizeof empty, kText);
            memory.Write(&item, sizeof item);
            Send(list, LVM_GETITEMW, 0, Remote(memory));
            memory.Read(&item, sizeof item);
            wchar_t text[kTextSize] = {};
            // One character less than the buffer is read, so the local last element stays zero and
            // the text is terminated even when the list filled all 512.
            memory.Read(text, (kTextSize - 1) * sizeof(wchar_t), kText);
            if (column == 0) {
                row.WideCaption = text;
                row.Caption = WideToAnsi(row.WideCaption);
                row.Image = item.iImage;
                row.Selected = (item.state & LVIS_SELECTED) != 0;
            } else {
                row.Time = WideToAnsi(text);
            }
        }
        rows.push_back(row);
    }
    return rows;
}

void ListViewSelect(HWND list, const std::vector<int>& rows)
{
    TRemoteMemory memory(list, sizeof(LVITEMA));
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    memory.Write(&item, sizeof item);
    // State 0 under the mask SELECTED|FOCUSED, sent to item -1, clears both from every row. For
    // rows {3, 5}: all are cleared, then 3 is selected, then 5 is selected and focused. An empty
    // vector leaves nothing selected.
    Send(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), Remote(memory));
    for (size_t i = 0; i < rows.size(); ++i) {
        item.state = LVIS_SELECTED | (i + 1 == rows.size() ? LVIS_FOCUSED : 0);
        memory.Write(&item, sizeof item);
        Send(list, LVM_SETITEMSTATE, static_cast<WPARAM>(rows[i]), Remote(memory));
    }
}

RECT ListViewRowRect(HWND list, int row)
{
    TRemoteMemory memory(list, sizeof(RECT));
    // LVM_GETITEMRECT reads which part to measure from the rectangle's left field, so LVIR_BOUNDS
    // goes there; the list then overwrites all four fields with the bounds.
    RECT bounds{LVIR_BOUNDS, 0, 0, 0};
    memory.Write(&bounds, sizeof bounds);
    Send(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), Remote(memory));
    memory.Read(&bounds, sizeof bounds);
    return bounds;
}

std::string StatusBarText(HWND bar, int panel)
{
    constexpr size_t kSize = 512;
    TRemoteMemory memory(bar, kSize);
    const char empty = 0;
    // The buffer is cleared first and read back one byte short, giving an empty, terminated string
    // when the panel has no text.
    memory.Write(&empty, 1);
    Send(bar, SB_GETTEXTA, static_cast<WPARAM>(panel), Remote(memory));
    char text[kSize] = {};
    memory.Read(text, kSize - 1);
    return text;
}

std::vector<std::string> ComboTexts(HWND combo)
{
    // The system carries a combo's item texts across processes itself, as UTF-16.
    std::vector<std::string> texts;
    const int count = static_cast<int>(Send(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[512] = {};
        // CB_GETLBTEXT takes no buffer size, so the length is checked first; a text of 512
        // characters or more would leave no room for its terminator.
        if (Send(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= static_cast<LRESULT>(std::size(text)))
            throw std::runtime_error("a combo item longer than expected");
        DWORD_PTR length = 0;
        if (!SendMessageTimeoutW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text),
                                 SMTO_NORMAL, kTimeoutMs, &length))
            throw std::runtime_error("the combo does not answer");
        char narrow[1024] = {};
        // The text is converted to the ANSI code page; the narrow buffer has two bytes for each
        // wide character.
        WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
        texts.push_back(narrow);
    }
    return texts;
}

// ---- tree view ----

std::string TreeItemText(HWND tree, HTREEITEM node)
{
    // The TVITEMA sits at offset 0 and its MAX_PATH-byte text buffer right after it.
    constexpr size_t kText = sizeof(TVITEMA), kTextSize = MAX_PATH;
    TRemoteMemory memory(tree, kText + kTextSize);
    TVITEMA item{};
    item.mask = TVIF_TEXT;
    item.hItem = node;
    item.pszText = memory.At(kText);
    item.cchTextMax = kTextSize;
    const char empty = 0;
    memory.Write(&empty, 1, kText);
    memory.Write(&item, sizeof item);
    Send(tree, TVM_GETITEMA, 0, Remote(memory));
    char text[kTextSize] = {};
    memory.Read(text, kTextSize - 1, kText);
    return text;
}

std::vector<std::string> ShellNamesDownTo(const std::string& path)
{
    std::vector<std::string> names;
    // Each byte of the path becomes one wide character as it stands, with no code page conversion.
    std::wstring wide(path.begin(), path.end());
    PIDLIST_ABSOLUTE list = nullptr;
    if (FAILED(SHParseDisplayName(wide.c_str(), nullptr, &list, 0, nullptr)) || !list)
        return names;
    // From the deepest folder up, each one's name as the shell's file information gives it.
    PIDLIST_ABSOLUTE prefix = ILClone(list);
    while (prefix && !ILIsEmpty(prefix)) {
        SHFILEINFOA info{};
        SHGetFileInfoA(reinterpret_cast<LPCSTR>(prefix), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME);
        names.insert(names.begin(), info.szDisplayName);
        ILRemoveLastID(prefix);
    }
    // Both the trimmed copy and the parsed list are freed here.
    ILFree(prefix);
    ILFree(list);
    return names;
}

namespace {

LRESULT AskTree(HWND tree, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    // A timeout or failure is not reported: result stays 0, which callers read as no item, not
    // expanded or not shown.
    SendMessageTimeoutA(tree, msg, wParam, lParam, SMTO_NORMAL, 30000, &result);
    return static_cast<LRESULT>(result);
}

}  // namespace

HTREEITEM TreeSelection(HWND tree) { return reinterpret_cast<HTREEITEM>(AskTree(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)); }

HTREEITEM TreeChild(HWND tree, HTREEITEM item)
{
    return reinterpret_cast<HTREEITEM>(AskTree(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
}

HTREEITEM TreeNextSibling(HWND tree, HTREEITEM item)
{
    return reinterpret_cast<HTREEITEM>(AskTree(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
}

bool TreeExpanded(HWND tree, HTREEITEM item)
{
    return (AskTree(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

RECT TreeTextRect(HWND tree, HTREEITEM item)
{
    // The message takes the item in the rectangle's place.
    TRemoteMemory memory(tree, sizeof(RECT));
    memory.Write(&item, sizeof item);
    RECT r{};
    // TRUE asks for the text's rectangle rather than the whole row; a zero answer means the item
    // does not show, and r stays empty.
    if (AskTree(tree, TVM_GETITEMRECT, TRUE, Remote(memory)))
        memory.Read(&r, sizeof r);
    return r;
}

HTREEITEM TreeHitTest(HWND tree, POINT client, UINT* flags)
{
    TRemoteMemory memory(tree, sizeof(TVHITTESTINFO));
    TVHITTESTINFO hit{};
    hit.pt = client;
    memory.Write(&hit, sizeof hit);
    AskTree(tree, TVM_HITTEST, 0, Remote(memory));
    memory.Read(&hit, sizeof hit);
    if (flags)
        *flags = hit.flags;
    return hit.hItem;
}

POINT TreeButtonPoint(HWND tree, HTREEITEM item)
{
    const RECT text = TreeTextRect(tree, item);
    const int indent = static_cast<int>(AskTree(tree, TVM_GETINDENT, 0, 0));
    const int icon = GetSystemMetrics(SM_CXSMICON);
    // Example: text left 60, small icon 16, indent 19 gives x = 60 - 16 - 9 = 35, with y at the
    // text's vertical middle.
    return POINT{text.left - icon - indent / 2, (text.top + text.bottom) / 2};
}

int ChooseTreePath(HWND tree, const std::vector<std::string>& names)
{
    const HTREEITEM selected = TreeSelection(tree);
    RECT r = selected ? TreeTextRect(tree, selected) : RECT{};
    // A selected item scrolled out of sight is not clicked: the tree's first row is.
    RECT client{}, shown{};
    GetClientRect(tree, &client);
    // A rectangle only partly inside the client area also counts as unseen, since the intersection
    // must equal it.
    if (!IntersectRect(&shown, &r, &client) || !EqualRect(&shown, &r))
        SetRectEmpty(&r);
    // The click gives the tree the focus so later keys reach it; the point (5, 5) lies on the
    // first row.
    if (IsRectEmpty(&r) ? !ClickWindowAt(tree, 5, 5) : !ClickWindowAt(tree, (r.left + r.right) / 2, (r.top + r.bottom) / 2))
        return -1;
    // Home goes to the root; the walk starts from there once the tree has taken the key.
    PressKey(VK_HOME);
    // The root is asked for after Home, and the wait compares the selection to it; 0 is returned
    // when Home does not reach the root within 20 s.
    const LRESULT root = AskTree(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    if (!PumpUntil([&] { return reinterpret_cast<LRESULT>(TreeSelection(tree)) == root; }, 20000))
        return 0;
    int depth = 0;
    for (const std::string& name : names) {
        const HTREEITEM at = TreeSelection(tree);
        // Right opens a closed item; the wait lasts until the item reports a child, so the search
        // below has rows to find.
        if ((AskTree(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(at), TVIS_EXPANDED) & TVIS_EXPANDED) == 0) {
            PressKey(VK_RIGHT);
            PumpUntil([&] { return AskTree(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(at)) != 0; }, 20000);
        }
        // Reached means the selection moved off `at` to one of its direct children whose text is
        // exactly the name.
        const auto there = [&] {
            const HTREEITEM now = TreeSelection(tree);
            return now != at && AskTree(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(now)) ==
                                    reinterpret_cast<LRESULT>(at) && TreeItemText(tree, now) == name;
        };
        // The tree's search finds a name by its letters (it forgets the letters typed before a
        // pause, so the name is typed on its own); a name with a space (a drive's begins with
        // one) is walked to. A busy player takes its keys late: each key waits for the
        // selection it moves.
        bool reached = false;
        if (!name.empty() && name.find(' ') == std::string::npos) {
            // A 700 ms pause with nothing to wait for, so the tree's search drops any letters
            // typed before.
            PumpUntil([] { return false; }, 700);
            TypeText(name);
            reached = PumpUntil(there, 20000);
        }
        // Fallback: up to 40 Down presses, each waiting for the selection to move, and each
        // checked against the name.
        for (int i = 0; i < 40 && !reached; ++i) {
            const HTREEITEM before = TreeSelection(tree);
            PressKey(VK_DOWN);
            if (!PumpUntil([&] { return TreeSelection(tree) != before; }, 20000))
                break;  // the last row
            reached = there();
        }
        // The walk stops at the first name not reached, so depth counts the names reached in order
        // from the first.
        if (!reached)
            break;
        ++depth;
    }
    return depth;
}

int TreeSelectPath(HWND tree, const std::string& path)
{
    const std::vector<std::string> names = ShellNamesDownTo(path);
    // An empty list, from a path the shell cannot parse, is reported as -1 without touching the
    // tree.
    return names.empty() ? -1 : ChooseTreePath(tree, names);
}

std::vector<RECT> MenuRows(HWND menu)
{
    TRemoteMemory memory(menu, sizeof(RECT));
    std::vector<RECT> rows;
    // Rows are asked for from 0 upwards, reusing one remote RECT, until the menu answers 0 past
    // the last row or does not answer.
    for (WPARAM row = 0;; ++row) {
        DWORD_PTR found = 0;
        if (!SendMessageTimeoutA(menu, kMenuRowRect, row, Remote(memory), SMTO_NORMAL, kTimeoutMs, &found) || !found)
            return rows;
        RECT r{};
        memory.Read(&r, sizeof r);
        rows.push_back(r);
    }
}

uintptr_t MenuSelectedItem(HWND menu) { return static_cast<uintptr_t>(Send(menu, kMenuSelectedItem, 0, 0)); }

bool MenuOpen(HWND menu)
{
    if (!IsWindowVisible(menu))
        return false;
    RECT window{};
    GetWindowRect(menu, &window);
    bool any = false;
    for (const RECT& row : MenuRows(menu)) {
        if (IsRectEmpty(&row))
            continue;
        any = true;
        RECT shown{};
        IntersectRect(&shown, &row, &window);
        // A row that sticks out of the window rectangle means the window is still opening, so the
        // menu is not yet open.
        if (!EqualRect(&shown, &row))
            return false;
    }
    // A menu that tells no rows, or only empty ones, is not open.
    if (!any)
        return false;
    // A menu that fades in is open once it is opaque.
    BYTE alpha = 255;
    DWORD flags = 0;
    COLORREF key = 0;
    // Opaque when the window is not layered, its attributes cannot be read, it uses no alpha, or
    // its alpha is 255.
    return !(GetWindowLongA(menu, GWL_EXSTYLE) & WS_EX_LAYERED) || !GetLayeredWindowAttributes(menu, &key, &alpha, &flags) ||
           !(flags & LWA_ALPHA) || alpha == 255;
}

}  // namespace pvltest
