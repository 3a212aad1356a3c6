#pragma once
// Reads and drives the common controls of another process, and reads the player's skinned menu
// windows: the list view, the tree view, the status bar and the menus keep what they show in
// their own process, so the messages that carry a pointer are given memory there.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pvltest {

// Memory in the process that owns a window, freed at the end.
class TRemoteMemory {
public:
    TRemoteMemory(HWND owner, size_t size);
    ~TRemoteMemory();
    TRemoteMemory(const TRemoteMemory&) = delete;
    TRemoteMemory& operator=(const TRemoteMemory&) = delete;
    char* At(size_t offset = 0) const { return static_cast<char*>(FAddress) + offset; }
    void Write(const void* data, size_t size, size_t offset = 0);
    void Read(void* data, size_t size, size_t offset = 0) const;

private:
    HANDLE FProcess = nullptr;
    void* FAddress = nullptr;
};

// A row of a report list view: its caption, its second column, its icon and selection.
struct TRemoteRow {
    std::string Caption;  // in the code page
    std::string Time;
    int Image = -1;
    bool Selected = false;
    std::wstring WideCaption = {};  // as the list holds it
};
std::vector<TRemoteRow> ListViewRows(HWND list);
// Selects exactly these rows (the last one focused).
void ListViewSelect(HWND list, const std::vector<int>& rows);
// A row's bounds in the list's client coordinates.
RECT ListViewRowRect(HWND list, int row);

std::string StatusBarText(HWND bar, int panel);
// A drop-down list's item texts.
std::vector<std::string> ComboTexts(HWND combo);

std::string TreeItemText(HWND tree, HTREEITEM item);
// What the tree tells, asked without changing anything: the selected item, an item's child,
// next sibling and expanded state, its text rectangle (client coordinates, empty when it does
// not show) and the item and part of it at a client point (TVHT_ flags).
HTREEITEM TreeSelection(HWND tree);
HTREEITEM TreeChild(HWND tree, HTREEITEM item);
HTREEITEM TreeNextSibling(HWND tree, HTREEITEM item);
bool TreeExpanded(HWND tree, HTREEITEM item);
RECT TreeTextRect(HWND tree, HTREEITEM item);
HTREEITEM TreeHitTest(HWND tree, POINT client, UINT* flags = nullptr);
// Where a person clicks an item's "+": the middle of the indent column left of its icon, from
// its text rectangle, the small icon's width and the tree's indent.
POINT TreeButtonPoint(HWND tree, HTREEITEM item);
// Folders of the tree reached as a person would: its selected item clicked, Home to the root,
// then each name's folder opened with Right (unless it is open) and found by typing its name.
// How many of the names were reached (-1: the tree cannot be clicked).
int ChooseTreePath(HWND tree, const std::vector<std::string>& names);
// The same along the display names of the path's folders, as the shell names them (the
// computer item, the drive, each folder); -1 when the shell does not know the path.
int TreeSelectPath(HWND tree, const std::string& path);
// The display name the shell gives a path's folder, and the names of the folders from the
// desktop down to it (the desktop not included).
std::vector<std::string> ShellNamesDownTo(const std::string& path);

// The rows of a shown skinned menu window, on the screen, as the window tells them.
std::vector<RECT> MenuRows(HWND menu);
// The skinned menu window's selected item as an address in its process, 0 for none: it tells
// whether and when the selection moves, not where to.
uintptr_t MenuSelectedItem(HWND menu);
// True once a shown skinned menu window has opened: every row it tells lies on the window, and
// one that fades in is opaque. A person reads and clicks a menu's rows only then; a point of a
// row given while the window still slides open lies on whatever is under it.
bool MenuOpen(HWND menu);

}  // namespace pvltest
