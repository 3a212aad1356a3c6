/*
 * Shows the files of one shell folder in a report-style list view that holds no items itself, only
 * a count. SetFolder enumerates the folder given by the linked tree into owned records, sorts them
 * and sets the count; the list then asks for each row's text, icon and extra states through
 * GetDispInfo. A file-change thread refreshes the list when the folder changes, and the clipboard
 * viewer chain keeps cut marks current. Renames, context menus, drags, info tips and drop targets
 * all go through the folder's shell UI objects. FBusy stops fills and sorts from re-entering each
 * other, and a refill asked for during a label edit waits for a posted message.
 */
#include "playlist/ShellList.h"

#include "framework/SysUtils.h"
#include "playlist/FileNotifyThread.h"
#include "playlist/ShellCtrls.h"
#include "playlist/ShellUtils.h"

#include <oleauto.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cctype>
#include <cstring>

using Microsoft::WRL::ComPtr;

// One listed item. List is its child ID list relative to FFolder and is freed with the record.
// Icon indexes the system small image list. Cut marks it as one of the clipboard's items. Records
// live in unique_ptrs, so moving them while sorting never frees a list twice.
struct TCustomShellList::TRecord {
    PITEMID_CHILD List = nullptr;  // relative to the folder, owned
    int Icon = 0;
    TShellListRecord Columns;     // display name, size, type name, time
    bool Cut = false;
    ~TRecord() { CoTaskMemFree(List); }
};

namespace {

// A refill refused during a label edit, done once the edit has ended.
constexpr UINT kRefillMessage = WM_USER + 102;

// Link, folder and file-system bits: what decides whether an item is listed.
constexpr SFGAOF kListedMask = SFGAO_LINK | SFGAO_FOLDER | SFGAO_FILESYSTEM;

// CompareStringA returns 1, 2 or 3 for less, equal or greater, so subtracting 2 gives -1, 0 or 1,
// like strcmp; a failed call returns 0 and so gives -2.
int CompareLocaleText(const std::string& A, const std::string& B)
{
    return CompareStringA(LOCALE_USER_DEFAULT, 0, A.c_str(), static_cast<int>(A.size()), B.c_str(),
                          static_cast<int>(B.size())) - 2;
}

// Last write as local DOS date and time, then a date-time; -1 when a step fails.
double RecordTime(const WIN32_FIND_DATAA& Find)
{
    FILETIME local{};
    WORD dosDate = 0, dosTime = 0;
    double when = 0;
    // Short-circuiting runs each conversion only if the previous one succeeded. DOS dates cover
    // only 1980 to 2107, so a write time outside that range gives -1 and its cell stays empty.
    if (!FileTimeToLocalFileTime(&Find.ftLastWriteTime, &local) || !FileTimeToDosDateTime(&local, &dosDate, &dosTime) ||
        !DosDateTimeToVariantTime(dosDate, dosTime, &when))
        return -1;
    return when;
}

std::string TimeText(double When)
{
    SYSTEMTIME time{};
    // The -1 failure mark from RecordTime gives an empty cell rather than a bogus date.
    if (When < 0 || !VariantTimeToSystemTime(When, &time))
        return {};
    char date[80] = {}, clock[80] = {};
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, sizeof date);
    GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, clock, sizeof clock);
    return std::string(date) + " " + clock;
}

char ThousandSeparator()
{
    char text[4] = {};
    // GetLocaleInfoA counts the terminating null, so a result above 1 means at least one character
    // came back; only that first character is used, and ',' stands in otherwise.
    return GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, text, sizeof text) > 1 ? text[0] : ',';
}

std::string Upper(std::string Text)
{
    // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values,
    // which the C library does not accept.
    for (char& c : Text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return Text;
}

std::string Lower(std::string Text)
{
    for (char& c : Text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return Text;
}

bool SameItem(IShellFolder* Folder, PCUITEMID_CHILD A, PCUITEMID_CHILD B)
{
    // CompareIDs puts its ordering in the HRESULT's code, so code 0 means the same item under
    // column 0. A null folder or a null list is never the same item, so a null FRememberedFocus
    // matches no row.
    return Folder && A && B && HRESULT_CODE(Folder->CompareIDs(0, A, B)) == 0;
}

}  // namespace

// The menu ids are the kind plus 1, because TrackPopupMenu returns 0 when nothing is chosen. The
// Name item is grayed, and ColumnMenuClick ignores grayed items, so the name column can never be
// hidden.
TCustomShellList::TCustomShellList(TComponent* owner) : TWinControl(owner)
{
    ShellPrepareControl(ICC_LISTVIEW_CLASSES);
    FWidth = 300;
    FHeight = 200;
    // The platform lacks some of these texts; the usual ones stand in.
    FKindCaption[sckName] = ShellLibraryString("shell32.dll", 8976, "Name");
    FKindCaption[sckSize] = ShellLibraryString("shell32.dll", 8978, "Size");
    FKindCaption[sckType] = ShellLibraryString("shell32.dll", 8979, "Type");
    FKindCaption[sckModified] = ShellLibraryString("shell32.dll", 8980, "Date Modified");
    FSizeTemplate = ShellLibraryString("shlwapi.dll", 260, "%s KB");
    FColumnKinds = {sckName, sckSize, sckType, sckModified};
    FColumnMenu = CreatePopupMenu();
    for (TShellColumnKind kind : FColumnKinds)
        AppendMenuA(FColumnMenu, MF_STRING | MF_CHECKED | (kind == sckName ? MF_GRAYED : 0), kind + 1u,
                    FKindCaption[kind].c_str());
}

TCustomShellList::~TCustomShellList()
{
    // FClosing goes first so that Refresh, SetFolder and ClipboardChanged all return at once while
    // teardown runs. The tree's back pointer is then cleared so the tree makes no more calls into
    // this object.
    FClosing = true;
    if (FTree)
        FTree->FShellList = nullptr;
    FRetiredWatch.reset();
    FWatch.reset();
    FreeRecords();
    for (PITEMID_CHILD list : FRememberedSelection)
        CoTaskMemFree(list);
    CoTaskMemFree(FRememberedFocus);
    CoTaskMemFree(FFolderList);
    DestroyMenu(FColumnMenu);
}

void TCustomShellList::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = WC_LISTVIEWA;
    // LVS_OWNERDATA keeps only a row count in the control, and rows are drawn from FRecords.
    // LVS_SHAREIMAGELISTS keeps the shared system image list alive when the control goes.
    params.Style |= LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | LVS_EDITLABELS | WS_BORDER |
                    WS_TABSTOP;
}

void TCustomShellList::CreateWindowHandle()
{
    const HWND wnd = HandleOrNull();
    ListView_SetExtendedListViewStyle(wnd, LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    // Rows of owner data keep no states but the selection and the focus: these two are ours,
    // and the control asks for them with each row.
    ListView_SetCallbackMask(wnd, LVIS_CUT | LVIS_DROPHILITED);
    // This is the list whose indexes SHGFI_SYSICONINDEX puts into each record's Icon.
    ListView_SetImageList(wnd, ShellSmallImages(), LVSIL_SMALL);
    BuildColumns();
    // This pairs with FLinks.Leave in WindowGone.
    FLinks.Join(wnd, this);
}

void TCustomShellList::BuildColumns()
{
    const HWND wnd = HandleOrNull();
    // Column 0 is deleted until the delete fails, which empties the header whatever it held.
    while (ListView_DeleteColumn(wnd, 0)) {
    }
    for (size_t i = 0; i < FColumnKinds.size(); ++i) {
        const TShellColumnKind kind = FColumnKinds[i];
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        // Sizes are right-aligned so that their digits line up. Each column takes the width its
        // kind last had, as saved by ColumnMenuClick or WindowGone.
        column.fmt = kind == sckSize ? LVCFMT_RIGHT : LVCFMT_LEFT;
        column.cx = FKindWidth[kind];
        column.pszText = FKindCaption[kind].data();
        SendMessageA(wnd, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
    // New header items carry no sort mark, so the arrow is put back on the sorted kind.
    ShowSortArrow(true);
}

std::vector<std::string> TCustomShellList::ColumnCaptions() const
{
    std::vector<std::string> captions;
    for (TShellColumnKind kind : FColumnKinds)
        captions.push_back(FKindCaption[kind]);
    return captions;
}

void TCustomShellList::ShowSortArrow(bool Show)
{
    if (!HandleAllocated())
        return;
    // The arrow goes on the header item of the sort kind; when that kind's column is hidden,
    // nothing is drawn.
    const auto at = std::find(FColumnKinds.begin(), FColumnKinds.end(), FSort.Kind);
    if (at == FColumnKinds.end())
        return;
    const HWND header = ListView_GetHeader(HandleOrNull());
    const int index = static_cast<int>(at - FColumnKinds.begin());
    HDITEMA item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(header, index, &item);
    // Both the bitmap flags and the sort flags are cleared first, so switching styles leaves no
    // stale mark and Show false leaves the item bare.
    item.fmt &= ~(HDF_BITMAP | HDF_BITMAP_ON_RIGHT | HDF_SORTUP | HDF_SORTDOWN);
    if (Show) {
        // Our own arrows when the program carries them, else the header's.
        const HBITMAP arrow = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr),
                                                               FSort.Descending ? "SORT_ARROW_1" : "SORT_ARROW_0",
                                                               IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS | LR_SHARED));
        if (arrow) {
            item.mask |= HDI_BITMAP;
            item.hbm = arrow;
            item.fmt |= HDF_BITMAP | HDF_BITMAP_ON_RIGHT;
        } else {
            // With no bitmap resource in the program, the header's own up or down mark is used
            // instead.
            item.fmt |= FSort.Descending ? HDF_SORTDOWN : HDF_SORTUP;
        }
    }
    Header_SetItem(header, index, &item);
}

void TCustomShellList::ColumnMenuClick(TShellColumnKind Kind)
{
    const UINT id = Kind + 1u;
    const UINT state = GetMenuState(FColumnMenu, id, MF_BYCOMMAND);
    // GetMenuState returns -1 for an unknown id. Grayed means the Name item.
    if (state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED)))
        return;
    const HWND wnd = HandleOrNull();
    if (!(state & MF_CHECKED)) {
        CheckMenuItem(FColumnMenu, id, MF_BYCOMMAND | MF_CHECKED);
        // The current widths are saved before the rebuild, because BuildColumns takes each
        // column's width from FKindWidth.
        if (wnd)
            for (size_t i = 0; i < FColumnKinds.size(); ++i)
                FKindWidth[FColumnKinds[i]] = ListView_GetColumnWidth(wnd, static_cast<int>(i));
        FColumnKinds.clear();
        // The order is rebuilt from the check marks in kind order, so a column always comes back
        // to its own place. Hiding Size and then showing it again puts it back between Name and
        // Type.
        for (UINT kind = sckName; kind <= sckModified; ++kind)
            if (GetMenuState(FColumnMenu, kind + 1, MF_BYCOMMAND) & MF_CHECKED)
                FColumnKinds.push_back(static_cast<TShellColumnKind>(kind));
        if (wnd)
            BuildColumns();
    } else {
        CheckMenuItem(FColumnMenu, id, MF_BYCOMMAND | MF_UNCHECKED);
        const auto at = std::find(FColumnKinds.begin(), FColumnKinds.end(), Kind);
        if (at != FColumnKinds.end()) {
            const int index = static_cast<int>(at - FColumnKinds.begin());
            if (wnd) {
                // Only the hidden column is removed; its width is kept for when it is shown again.
                FKindWidth[Kind] = ListView_GetColumnWidth(wnd, index);
                ListView_DeleteColumn(wnd, index);
            }
            FColumnKinds.erase(at);
        }
    }
    ShowSortArrow(true);
    if (wnd)
        InvalidateRect(wnd, nullptr, TRUE);
}

void TCustomShellList::ShowColumnMenu(POINT Screen)
{
    const int chosen = TrackPopupMenu(FColumnMenu, TPM_RETURNCMD | TPM_RIGHTBUTTON, Screen.x, Screen.y, 0,
                                      HandleOrNull(), nullptr);
    // The ids 1 to sckModified+1 map back to kinds; 0, meaning the menu was dismissed, falls
    // outside that range.
    if (chosen >= 1 && chosen <= sckModified + 1)
        ColumnMenuClick(static_cast<TShellColumnKind>(chosen - 1));
}

void TCustomShellList::HeaderNotified(UINT Code)
{
    // The header redraws its items after these; the arrow is put back.
    if (Code == HDN_ENDDRAG || Code == HDN_ENDTRACKA || Code == HDN_ENDTRACKW || Code == HDN_DIVIDERDBLCLICKA ||
        Code == HDN_DIVIDERDBLCLICKW)
        ShowSortArrow(true);
}

std::string TCustomShellList::FolderPath() const { return ShellPathOf(FFolderList); }

// A thread that has reported its end counts as not watching, so SetFolder starts a new one.
bool TCustomShellList::Watching() const { return FWatch && !FWatchEnded; }

void TCustomShellList::LinkTree(TCustomShellTree* Tree)
{
    // A list has one tree: the one it leaves must not drive it or keep pointing at it.
    if (FTree && FTree != Tree && FTree->FShellList == this)
        FTree->FShellList = nullptr;
    FTree = Tree;
    // The list is refilled only while its window exists and is not being destroyed.
    if (HandleAllocated() && !InState(csDestroying) && !FClosing)
        CallGuarded([this] { Refresh(); });
}

void TCustomShellList::Refresh()
{
    if (FClosing)
        return;
    // With no tree window the list is cleared, since SetFolder(nullptr) drops the current folder.
    if (FTree && FTree->HandleAllocated())
        SetFolder(FTree->SelectedList());
    else
        SetFolder(nullptr);
}

void TCustomShellList::StopWatch()
{
    // The thread retired during an earlier callback is freed now, but only outside a callback.
    if (!FInWatchCall)
        FRetiredWatch.reset();
    if (!FWatch)
        return;
    FWatch->Stop();
    // A thread cannot be freed from inside its own callback: it goes at the next stop.
    if (FInWatchCall)
        FRetiredWatch = std::move(FWatch);
    FWatch.reset();
    // A newly started thread has not ended.
    FWatchEnded = false;
}

void TCustomShellList::StartWatch()
{
    const std::string path = FolderPath();
    // A folder with no file-system path gets no watch.
    if (path.empty())
        return;
    StopWatch();
    // FInWatchCall is set around the Refresh call, so a StopWatch reached from it retires the
    // thread instead of freeing it.
    FWatch = std::make_unique<TFileNotifyThread>(path, false, [this] {
        FInWatchCall = true;
        CallGuarded([this] { Refresh(); });
        FInWatchCall = false;
    });
    // Marking the thread as ended makes the next SetFolder start a fresh watch.
    FWatch->OnEnded = [this] { FWatchEnded = true; };
    FWatch->Start();
}

void TCustomShellList::FreeRecords()
{
    if (HandleAllocated())
        ListView_SetItemCountEx(HandleOrNull(), 0, 0);
    FRecords.clear();
    FDropHighlight = -1;
}

void TCustomShellList::SetFolder(PCIDLIST_ABSOLUTE List)
{
    // 1.
    if (HandleAllocated() && ListView_GetEditControl(HandleOrNull())) {
        // A change during a label edit shows once the edit has ended.
        FRefillWanted = true;
        return;
    }
    // FBusy stops re-entry from a watch callback or a clipboard change during a fill. Null with no
    // folder shown has nothing to do, while null with a folder shown clears the list.
    if (FBusy || FClosing || (!FFolderList && !List))
        return;
    FRefillWanted = false;
    // The window must exist for the count to be set below.
    HandleNeeded();
    FBusy = true;
    THourglass hourglass;
    // The busy flag is cleared even when a throw leaves the method.
    struct TBusyEnd {
        bool& Busy;
        ~TBusyEnd() { Busy = false; }
    } busyEnd{FBusy};
    // 2.
    const bool same = List && FFolderList && ILIsEqual(List, FFolderList);
    if (same)
        RememberSelection();
    // 3.
    FreeRecords();
    if (!same) {
        // A different folder ends the old watch, and the old IDs and folder are let go.
        StopWatch();
        CoTaskMemFree(FFolderList);
        FFolderList = nullptr;
        FFolder.Reset();
    }
    // 4.
    if (List && !same) {
        // An ID list whose first cb is 0 is the empty list, the desktop's root.
        PIDLIST_ABSOLUTE copy = nullptr;
        // The desktop's files are those of its file-system folder.
        if (List->mkid.cb == 0)
            SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOPDIRECTORY, &copy);
        else
            copy = ILClone(List);
        FFolderList = copy;
        FFolder = ShellBindFolder(FFolderList);
        // When binding fails no folder is shown, the watch has already stopped, and the error is
        // thrown after the list has been emptied.
        if (!FFolder) {
            CoTaskMemFree(FFolderList);
            FFolderList = nullptr;
            throw EOSError(SysErrorMessage(static_cast<uint32_t>(E_FAIL)));
        }
    }
    // Cut marks are looked up only when the clipboard's items come from this folder.
    // FClipboardFolder holds an ID list as bytes.
    const bool cutMarks = List && FFolderList && !FClipboardFolder.empty() &&
                          ILIsEqual(FFolderList, reinterpret_cast<PCIDLIST_ABSOLUTE>(FClipboardFolder.data()));
    if (List && FFolder) {
        // 5.
        ComPtr<IEnumIDList> items;
        TNoCriticalErrors quiet;
        // Only S_OK is taken. SHCONTF_NONFOLDERS asks for non-folder items, and folders are also
        // filtered out below.
        if (FFolder->EnumObjects(GetAncestor(HandleOrNull(), GA_ROOT), SHCONTF_NONFOLDERS, &items) == S_OK && items) {
            PITEMID_CHILD child = nullptr;
            ULONG fetched = 0;
            // 6.
            while (items->Next(1, &child, &fetched) == S_OK && fetched == 1) {
                // The record takes ownership of child before the filters, so each continue frees
                // the child through the record's destructor.
                auto record = std::make_unique<TRecord>();
                record->List = child;
                // The call reads the mask as the bits asked for and writes back the bits that are
                // set. Links, folders and items outside the file system are not listed.
                SFGAOF attributes = kListedMask;
                PCUITEMID_CHILD one = child;
                if (FAILED(FFolder->GetAttributesOf(1, &one, &attributes)) || (attributes & SFGAO_LINK) ||
                    (attributes & SFGAO_FOLDER) || !(attributes & SFGAO_FILESYSTEM))
                    continue;
                WIN32_FIND_DATAA find{};
                if (FAILED(SHGetDataFromIDListA(FFolder.Get(), child, SHGDFIL_FINDDATA, &find, sizeof find)))
                    continue;
                PIDLIST_ABSOLUTE absolute = ILCombine(FFolderList, child);
                SHFILEINFOA info{};
                SHGetFileInfoA(reinterpret_cast<LPCSTR>(absolute), 0, &info, sizeof info,
                               SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_DISPLAYNAME | SHGFI_TYPENAME);
                CoTaskMemFree(absolute);
                record->Icon = info.iIcon;
                record->Columns.DisplayName = info.szDisplayName;
                record->Columns.TypeName = info.szTypeName;
                // The two 32-bit halves are joined: a high part of 1 and a low part of 0 give
                // 4294967296 bytes.
                record->Columns.Size = static_cast<int64_t>((static_cast<uint64_t>(find.nFileSizeHigh) << 32) | find.nFileSizeLow);
                record->Columns.Modified = RecordTime(find);
                if (cutMarks) {
                    PIDLIST_ABSOLUTE full = ILCombine(FFolderList, child);
                    record->Cut = AmongClipboardItems(full);
                    CoTaskMemFree(full);
                }
                FRecords.push_back(std::move(record));
            }
        }
    }
    // 7.
    SortRecords();
    // Redrawing is off while the count changes, and one repaint follows.
    SendMessageA(HandleOrNull(), WM_SETREDRAW, FALSE, 0);
    ListView_SetItemCountEx(HandleOrNull(), static_cast<int>(FRecords.size()), 0);
    SendMessageA(HandleOrNull(), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(HandleOrNull(), nullptr, TRUE);
    // 8.
    if (same)
        RestoreSelection();
    // 9.
    if (FFolderList && (!FWatch || FWatchEnded)) {
        StartWatch();
    }
    // 10: the hourglass and the busy flag end with the scope.
}

// SortShellRecords sorts an index vector over copies of the columns; the owned records are then
// moved into that index order.
void TCustomShellList::SortRecords()
{
    std::vector<TShellListRecord> columns;
    columns.reserve(FRecords.size());
    for (const auto& record : FRecords)
        columns.push_back(record->Columns);
    std::vector<size_t> order(FRecords.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    SortShellRecords(order, columns, FSort.Kind, FSort.Descending, CompareLocaleText);
    std::vector<std::unique_ptr<TRecord>> sorted;
    sorted.reserve(order.size());
    for (size_t i : order)
        sorted.push_back(std::move(FRecords[i]));
    FRecords = std::move(sorted);
}

void TCustomShellList::SortByKind(TShellColumnKind Kind, bool Descending)
{
    // The arrow leaves the old column before FSort changes, because ShowSortArrow finds its column
    // by FSort.Kind.
    if (Kind != FSort.Kind)
        ShowSortArrow(false);
    FSort = {Kind, Descending};
    ShowSortArrow(true);
    // During a fill the records are not resorted here, but SortRecords reads FSort, so the new
    // order applies to that fill.
    if (!HandleAllocated() || FBusy)
        return;
    FBusy = true;
    RememberSelection();
    // Index -1 clears the selection and focus on every row. RestoreSelection then sets them again
    // on the rows that hold the same items in their new places.
    ListView_SetItemState(HandleOrNull(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SortRecords();
    RestoreSelection();
    InvalidateRect(HandleOrNull(), nullptr, TRUE);
    FBusy = false;
}

void TCustomShellList::ColumnClick(int Column)
{
    if (Column < 0 || Column >= static_cast<int>(FColumnKinds.size()))
        return;
    // ShellSortAfterClick gives the kind and direction that follow a click on this column.
    const TShellSortState next = ShellSortAfterClick(FSort, FColumnKinds[static_cast<size_t>(Column)]);
    SortByKind(next.Kind, next.Descending);
}

void TCustomShellList::RememberSelection()
{
    // The previous IDs are freed, and fresh clones are taken that this object owns until
    // RestoreSelection frees them.
    for (PITEMID_CHILD list : FRememberedSelection)
        CoTaskMemFree(list);
    FRememberedSelection.clear();
    CoTaskMemFree(FRememberedFocus);
    FRememberedFocus = nullptr;
    if (!HandleAllocated())
        return;
    for (int at = ListView_GetNextItem(HandleOrNull(), -1, LVNI_SELECTED); at >= 0 && at < Count();
         at = ListView_GetNextItem(HandleOrNull(), at, LVNI_SELECTED))
        FRememberedSelection.push_back(ILClone(FRecords[static_cast<size_t>(at)]->List));
    const int focused = ListView_GetNextItem(HandleOrNull(), -1, LVNI_FOCUSED);
    if (focused >= 0 && focused < Count())
        FRememberedFocus = ILClone(FRecords[static_cast<size_t>(focused)]->List);
}

void TCustomShellList::RestoreSelection()
{
    // Items are matched with CompareIDs rather than by pointer, because a refill gives new ID
    // lists. Each row is checked against every remembered item.
    for (int i = 0; i < Count(); ++i) {
        PCUITEMID_CHILD item = FRecords[static_cast<size_t>(i)]->List;
        UINT state = 0;
        for (PITEMID_CHILD remembered : FRememberedSelection)
            if (SameItem(FFolder.Get(), item, remembered))
                state |= LVIS_SELECTED;
        if (SameItem(FFolder.Get(), item, FRememberedFocus))
            state |= LVIS_FOCUSED;
        if (state)
            ListView_SetItemState(HandleOrNull(), i, state, state);
    }
    for (PITEMID_CHILD list : FRememberedSelection)
        CoTaskMemFree(list);
    FRememberedSelection.clear();
    CoTaskMemFree(FRememberedFocus);
    FRememberedFocus = nullptr;
}

std::string TCustomShellList::CellText(int Index, int Column) const
{
    // Out-of-range rows or columns give an empty cell.
    if (Index < 0 || Index >= Count() || Column < 0 || Column >= static_cast<int>(FColumnKinds.size()))
        return {};
    const TShellListRecord& record = FRecords[static_cast<size_t>(Index)]->Columns;
    switch (FColumnKinds[static_cast<size_t>(Column)]) {
    case sckName: return record.DisplayName;
    // The separator is read from the locale on each size cell.
    case sckSize: return ShellSizeText(record.Size, FSizeTemplate, ThousandSeparator());
    case sckType: return record.TypeName;
    case sckModified: return TimeText(record.Modified);
    }
    return {};
}

void TCustomShellList::GetDispInfo(NMLVDISPINFOA& info)
{
    LVITEMA& item = info.item;
    // The list asks only for rows below the count it was given, and the check guards against
    // anything else.
    if (item.iItem < 0 || item.iItem >= Count())
        return;
    const TRecord& record = *FRecords[static_cast<size_t>(item.iItem)];
    if (item.mask & LVIF_IMAGE)
        item.iImage = record.Icon;
    if (item.mask & LVIF_STATE) {
        // Only the cut and drop-highlight bits come from here, as set by the callback mask; the
        // other state bits keep the values the list supplied.
        const UINT ours = (record.Cut ? LVIS_CUT : 0) | (item.iItem == FDropHighlight ? LVIS_DROPHILITED : 0);
        item.state = (item.state & ~(LVIS_CUT | LVIS_DROPHILITED)) | ours;
    }
    // lstrcpynA cuts the text to the list's buffer and always ends it with a null.
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0)
        lstrcpynA(item.pszText, CellText(item.iItem, item.iSubItem).c_str(), item.cchTextMax);
}

LRESULT TCustomShellList::CustomDraw(NMLVCUSTOMDRAW& draw) const
{
    // Not every platform's list draws a drop highlight: the row gets the selection's colours.
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT)
        return FDropHighlight >= 0 ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
    if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && static_cast<int>(draw.nmcd.dwItemSpec) == FDropHighlight) {
        draw.clrText = GetSysColor(COLOR_HIGHLIGHTTEXT);
        draw.clrTextBk = GetSysColor(COLOR_HIGHLIGHT);
    }
    return CDRF_DODEFAULT;
}

int TCustomShellList::FindItem(const NMLVFINDITEMA& find) const
{
    // Only text searches are answered; -1 tells the list that nothing was found.
    if (!(find.lvfi.flags & (LVFI_PARTIAL | LVFI_STRING)) || !find.lvfi.psz)
        return -1;
    const std::string wanted = Upper(find.lvfi.psz);
    // The match is a case-insensitive prefix of the display name: "re" finds "Readme.txt".
    const auto matches = [&](int i) {
        return Upper(FRecords[static_cast<size_t>(i)]->Columns.DisplayName).compare(0, wanted.size(), wanted) == 0;
    };
    // A start past the end becomes Count, so only the wrapped search from the top runs.
    const int start = std::clamp(find.iStart, 0, Count());
    for (int i = start; i < Count(); ++i)
        if (matches(i))
            return i;
    if ((find.lvfi.flags & LVFI_WRAP) && Count() > 0)
        for (int i = 0; i < start; ++i)
            if (matches(i))
                return i;
    return -1;
}

std::vector<int> TCustomShellList::SelectedIndexes()
{
    std::vector<int> indexes;
    for (int at = ListView_GetNextItem(Handle(), -1, LVNI_SELECTED); at >= 0;
         at = ListView_GetNextItem(HandleOrNull(), at, LVNI_SELECTED))
        indexes.push_back(at);
    return indexes;
}

void TCustomShellList::SetSelected(int Index, bool Value)
{
    // Index -1 applies the state to every row.
    ListView_SetItemState(Handle(), Index, Value ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

void TCustomShellList::OpenSelected()
{
    const std::string folder = FolderPath();
    char saved[MAX_PATH] = {};
    // The current directory is the shown folder while the items open, and it is set back
    // afterwards, so each launched item starts in that folder.
    GetCurrentDirectoryA(sizeof saved, saved);
    if (!folder.empty())
        SetCurrentDirectoryA(folder.c_str());
    for (int index : SelectedIndexes()) {
        PIDLIST_ABSOLUTE absolute = ILCombine(FFolderList, FRecords[static_cast<size_t>(index)]->List);
        SHELLEXECUTEINFOA execute{};
        execute.cbSize = sizeof execute;
        // SEE_MASK_INVOKEIDLIST runs each item's default verb from its ID list.
        execute.fMask = SEE_MASK_INVOKEIDLIST;
        execute.lpIDList = absolute;
        execute.hwnd = GetAncestor(HandleOrNull(), GA_ROOT);
        execute.nShow = SW_SHOW;
        ShellExecuteExA(&execute);
        CoTaskMemFree(absolute);
    }
    SetCurrentDirectoryA(saved);
}

void TCustomShellList::WindowGone()
{
    // This runs on WM_DESTROY, while the header still exists, so the widths saved below come back
    // through BuildColumns in a new window. The folder is forgotten, so the next SetFolder binds
    // it again.
    FLinks.Leave(HandleOrNull());
    FRecords.clear();
    FDropHighlight = -1;
    StopWatch();
    CoTaskMemFree(FFolderList);
    FFolderList = nullptr;
    FFolder.Reset();
    for (size_t i = 0; i < FColumnKinds.size(); ++i)
        FKindWidth[FColumnKinds[i]] = ListView_GetColumnWidth(HandleOrNull(), static_cast<int>(i));
}

void TCustomShellList::WndProc(TMessage& message)
{
    // While a shell context menu is open, FContextMenu2 is set, and its submenu messages go to
    // that menu first.
    if (ShellContextMenuMessage(FContextMenu2, message.Msg, message.WParam, message.LParam, ShowHint)) {
        message.Result = 0;
        return;
    }
    switch (message.Msg) {
    case WM_NOTIFY: {
        const auto* notify = reinterpret_cast<const NMHDR*>(message.LParam);
        // Here only the header's notifications are handled; the list's own come back through
        // ReflectedMessage.
        if (!notify || !HandleAllocated() || notify->hwndFrom != ListView_GetHeader(HandleOrNull()))
            break;
        if (notify->code == static_cast<UINT>(NM_RCLICK)) {
            // The header's right click is the column menu's, not the items'.
            POINT at{};
            GetCursorPos(&at);
            CallGuarded([&] { ShowColumnMenu(at); });
            message.Result = TRUE;
            return;
        }
        const UINT code = notify->code;
        // The header handles the notification first, and then the arrow is put back.
        TWinControl::WndProc(message);
        CallGuarded([&] { HeaderNotified(code); });
        return;
    }
    case WM_CONTEXTMENU:
        // WParam is the window that was clicked, and AutoContext turns the shell menu on. With no
        // folder shown the message is swallowed, and with no selection it goes on to the default.
        if (reinterpret_cast<HWND>(message.WParam) != HandleOrNull() || !AutoContext)
            break;
        if (!FFolder) {
            message.Result = 0;
            return;
        }
        if (!SelectedIndexes().empty()) {
            POINT at{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
            // An LParam of -1 comes from the keyboard, so the menu opens at the cursor.
            if (message.LParam == -1)
                GetCursorPos(&at);
            CallGuarded([&] { ShowContextMenu(at); });
            message.Result = 0;
            return;
        }
        break;
    case WM_DESTROY:
        WindowGone();
        break;
    case kRefillMessage:
        // The deferred refill runs only if it is still wanted; a refill done meanwhile has cleared
        // the flag.
        if (FRefillWanted)
            CallGuarded([this] { Refresh(); });
        message.Result = 0;
        return;
    case WM_DRAWCLIPBOARD:
    case WM_CHANGECBCHAIN:
        // The clipboard viewer chain is passed along through FLinks.NextViewer, and
        // ClipboardChanged runs when the contents change.
        ShellClipboardChain(message.Msg, message.WParam, message.LParam, FLinks.NextViewer,
                            [this] { ClipboardChanged(); });
        message.Result = 0;
        return;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
        const WPARAM key = message.WParam;
        const bool system = message.Msg == WM_SYSKEYDOWN || message.Msg == WM_SYSKEYUP;
        // Enter opens the selected items; with Alt (a system key) it opens nothing, and is
        // consumed all the same.
        if (key == VK_RETURN && (message.Msg == WM_KEYDOWN || message.Msg == WM_SYSKEYDOWN) &&
            !ListView_GetEditControl(HandleOrNull())) {
            if (!system && GetKeyState(VK_MENU) >= 0)
                CallGuarded([this] { OpenSelected(); });
            message.Result = 0;
            return;
        }
        // Other system keys go to the default handling; only Alt+F5 goes on.
        if (system && key != VK_F5)
            break;
        // Back, Insert and F5 (Alt+F5 a system key) belong to the folder tree.
        if ((key == VK_BACK || key == VK_INSERT || key == VK_F5) && FTree && FTree->HandleAllocated()) {
            SendMessageA(FTree->HandleOrNull(), message.Msg, message.WParam, message.LParam);
            message.Result = 0;
            return;
        }
        // Delete and F2 act only on key-down and only outside a label edit.
        if (ListView_GetEditControl(HandleOrNull()) || message.Msg != WM_KEYDOWN)
            break;
        if (key == VK_DELETE)
            CallGuarded([this] { InvokeVerb("delete"); });
        else if (key == VK_F2 && !SelectedIndexes().empty())
            ListView_EditLabel(HandleOrNull(), SelectedIndexes().front());
        break;
    }
    case WM_CHAR:
        if (ListView_GetEditControl(HandleOrNull()))
            break;
        if (message.WParam == 1) {  // Ctrl+A
            ListView_SetItemState(HandleOrNull(), -1, LVIS_SELECTED, LVIS_SELECTED);
            message.Result = 0;
            return;
        }
        if (message.WParam == 3 || message.WParam == 24) {  // Ctrl+C, Ctrl+X
            CallGuarded([&] { InvokeVerb(message.WParam == 3 ? "copy" : "cut"); });
            message.Result = 0;
            return;
        }
        if (message.WParam == 22) {  // Ctrl+V pastes into the tree's folder
            if (FTree)
                CallGuarded([this] { FTree->InvokeVerb("paste"); });
            message.Result = 0;
            return;
        }
        break;
    default:
        break;
    }
    TWinControl::WndProc(message);
}

bool TCustomShellList::ReflectedMessage(TMessage& message)
{
    // The list's notifications to its parent come back here; true means they were handled.
    if (message.Msg != WM_NOTIFY)
        return false;
    auto* header = reinterpret_cast<NMHDR*>(message.LParam);
    switch (header->code) {
    case LVN_GETDISPINFOA:
        GetDispInfo(*reinterpret_cast<NMLVDISPINFOA*>(message.LParam));
        return true;
    case NM_CUSTOMDRAW:
        message.Result = CustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(message.LParam));
        return true;
    case LVN_ODFINDITEMA:
        message.Result = FindItem(*reinterpret_cast<NMLVFINDITEMA*>(message.LParam));
        return true;
    case LVN_COLUMNCLICK:
        CallGuarded([&] { ColumnClick(reinterpret_cast<NMLISTVIEW*>(message.LParam)->iSubItem); });
        return true;
    case LVN_GETINFOTIPA:
        CallGuarded([&] { InfoTip(*reinterpret_cast<NMLVGETINFOTIPA*>(message.LParam)); });
        return true;
    case LVN_BEGINDRAG:
    case LVN_BEGINRDRAG: {
        const int button = header->code == LVN_BEGINDRAG ? 1 : 2;
        CallGuarded([&] { BeginDrag(button); });
        return true;
    }
    case LVN_BEGINLABELEDITA: {
        const int index = reinterpret_cast<NMLVDISPINFOA*>(message.LParam)->item.iItem;
        bool allowed = false;
        // A shell error while asking leaves allowed false, which refuses the edit.
        CallGuarded([&] { allowed = CanRename(index); });
        if (allowed) {
            // The edited item shows unselected while its label is edited.
            FEditWasSelected = (ListView_GetItemState(HandleOrNull(), index, LVIS_SELECTED) & LVIS_SELECTED) != 0;
            ListView_SetItemState(HandleOrNull(), index, 0, LVIS_SELECTED);
        }
        // For a label edit, TRUE cancels and FALSE lets it start.
        message.Result = allowed ? FALSE : TRUE;
        return true;
    }
    case LVN_ENDLABELEDITA: {
        const LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(message.LParam)->item;
        if (FEditWasSelected)
            ListView_SetItemState(HandleOrNull(), item.iItem, LVIS_SELECTED, LVIS_SELECTED);
        // pszText is null when the edit was cancelled, and then nothing is renamed.
        if (item.pszText) {
            const std::string text = item.pszText;
            const int index = item.iItem;
            CallGuarded([&] { EndLabelEdit(index, text.c_str()); });
        }
        // The edit control goes only after this notification.
        if (FRefillWanted)
            PostMessageA(HandleOrNull(), kRefillMessage, 0, 0);
        message.Result = FALSE;
        return true;
    }
    case NM_DBLCLK:
        CallGuarded([&] {
            if (OnDblClick)
                OnDblClick(this);
            else if (GetKeyState(VK_MENU) < 0)
                InvokeVerb("properties");
            else
                OpenSelected();
        });
        return true;
    default:
        return false;
    }
}

// ---- the shell's verbs, drag, tips, rename and clipboard ----

std::vector<PCUITEMID_CHILD> TCustomShellList::SelectedItems()
{
    // The pointers point into the records, so they hold only until the records change.
    std::vector<PCUITEMID_CHILD> items;
    for (int index : SelectedIndexes())
        if (index < Count())
            items.push_back(FRecords[static_cast<size_t>(index)]->List);
    return items;
}

void TCustomShellList::InvokeVerb(const char* Verb)
{
    const std::vector<PCUITEMID_CHILD> items = SelectedItems();
    if (FFolder && !items.empty())
        ShellInvokeVerb(FFolder.Get(), items, Verb, GetAncestor(HandleOrNull(), GA_ROOT));
}

void TCustomShellList::ShowContextMenu(POINT Screen)
{
    const HWND wnd = HandleOrNull();
    std::vector<PCUITEMID_CHILD> items = SelectedItems();
    if (!FFolder || items.empty())
        return;
    ComPtr<IContextMenu> menu;
    // The root window owns any dialogs the verbs show.
    if (FAILED(FFolder->GetUIObjectOf(GetAncestor(wnd, GA_ROOT), static_cast<UINT>(items.size()), items.data(),
                                      IID_IContextMenu, nullptr, &menu)) || !menu)
        return;
    struct TPopup {
        HMENU Menu = CreatePopupMenu();
        ~TPopup() { DestroyMenu(Menu); }
    } popup;
    const UINT flags = CMF_NORMAL | ((GetWindowLongA(wnd, GWL_STYLE) & LVS_EDITLABELS) ? CMF_CANRENAME : 0);
    HRESULT filled = E_FAIL;
    {
        TNoCriticalErrors quiet;
        // Command ids run from 1 to 0x7FFF, so a command's offset is its id minus 1.
        filled = menu->QueryContextMenu(popup.Menu, 0, 1, 0x7FFF, flags);
    }
    if (FAILED(filled))
        return;
    ComPtr<IContextMenu2> menu2;
    menu.As(&menu2);
    // This is set only while the menu is tracked, so WndProc forwards the menu's owner-draw
    // messages.
    FContextMenu2 = menu2.Get();
    const int result = TrackPopupMenu(popup.Menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, Screen.x, Screen.y, 0, wnd, nullptr);
    FContextMenu2 = nullptr;
    if (result < 2)
        return;
    const UINT offset = static_cast<UINT>(result - 1);
    char verb[256] = {};
    if (FAILED(menu->GetCommandString(offset, GCS_VERBA, nullptr, verb, sizeof verb)))
        verb[0] = '\0';
    const std::string lower = Lower(verb);
    // Verbs starting with "open" go through OpenSelected so that items start in the shown folder.
    // "rename" becomes a label edit in the list.
    if (lower.rfind("open", 0) == 0) {
        OpenSelected();
        return;
    }
    if (lower == "rename") {
        const std::vector<int> selected = SelectedIndexes();
        if (!selected.empty())
            ListView_EditLabel(wnd, selected.front());
        return;
    }
    CMINVOKECOMMANDINFO invoke{};
    invoke.cbSize = sizeof invoke;
    invoke.hwnd = GetAncestor(wnd, GA_ROOT);
    // Other commands are invoked by their offset.
    invoke.lpVerb = MAKEINTRESOURCEA(offset);
    invoke.nShow = SW_SHOWNORMAL;
    menu->InvokeCommand(&invoke);
}

void TCustomShellList::BeginDrag(int Button)
{
    std::vector<PCUITEMID_CHILD> items = SelectedItems();
    if (!FFolder || items.empty())
        return;
    ComPtr<IDataObject> data;
    const HRESULT hr = FFolder->GetUIObjectOf(HandleOrNull(), static_cast<UINT>(items.size()), items.data(),
                                              IID_IDataObject, nullptr, &data);
    // Items that give no data object start no drag and raise no error.
    if (hr == E_NOINTERFACE)
        return;
    if (FAILED(hr))
        throw EOSError(SysErrorMessage(static_cast<uint32_t>(hr)));
    std::vector<PCUITEMID_CHILD> asked = items;
    // The bits asked for are the ones the drag may offer; if the query fails, 0 is passed on.
    SFGAOF attributes = SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK;
    if (FAILED(FFolder->GetAttributesOf(static_cast<UINT>(asked.size()), asked.data(), &attributes)))
        attributes = 0;
    ShellDoDragDrop(data.Get(), attributes, Button);
}

void TCustomShellList::InfoTip(NMLVGETINFOTIPA& tip)
{
    const HWND form = GetAncestor(HandleOrNull(), GA_ROOT);
    // No tip is shown while the root window is topmost, when no folder is shown, or when the row
    // or buffer is not usable.
    if ((GetWindowLongA(form, GWL_EXSTYLE) & WS_EX_TOPMOST) || !FFolder || tip.iItem < 0 || tip.iItem >= Count() ||
        !tip.pszText || tip.cchTextMax <= 0)
        return;
    PCUITEMID_CHILD item = FRecords[static_cast<size_t>(tip.iItem)]->List;
    ComPtr<IQueryInfo> info;
    if (FAILED(FFolder->GetUIObjectOf(HandleOrNull(), 1, &item, IID_IQueryInfo, nullptr, &info)) || !info)
        return;
    LPWSTR text = nullptr;
    if (FAILED(info->GetInfoTip(0, &text)) || !text)
        return;
    WideCharToMultiByte(CP_ACP, 0, text, -1, tip.pszText, tip.cchTextMax, nullptr, nullptr);
    // A tip longer than the buffer is cut, and the last byte is forced to null so the text still
    // ends inside the buffer.
    tip.pszText[tip.cchTextMax - 1] = '\0';
    CoTaskMemFree(text);
}

bool TCustomShellList::CanRename(int Index)
{
    if (!FFolder || Index < 0 || Index >= Count())
        return false;
    PCUITEMID_CHILD item = FRecords[static_cast<size_t>(Index)]->List;
    SFGAOF attributes = SFGAO_CANRENAME;
    const HRESULT hr = FFolder->GetAttributesOf(1, &item, &attributes);
    // A failed attribute query throws, and the guarded caller then refuses the edit.
    if (FAILED(hr))
        throw EOSError(SysErrorMessage(static_cast<uint32_t>(hr)));
    return (attributes & SFGAO_CANRENAME) != 0;
}

void TCustomShellList::EndLabelEdit(int Index, const char* Text)
{
    // An empty name or a busy fill renames nothing.
    if (FBusy || !FFolder || Index < 0 || Index >= Count() || !Text || !*Text)
        return;
    // Stopping the watch serves queued calls, which may drop the records (the window going):
    // the item is found again afterwards, in the same folder or not at all.
    const std::unique_ptr<ITEMIDLIST, decltype(&CoTaskMemFree)> folder(ILClone(FFolderList), CoTaskMemFree);
    const std::unique_ptr<ITEMIDLIST, decltype(&CoTaskMemFree)> edited(
        ILClone(FRecords[static_cast<size_t>(Index)]->List), CoTaskMemFree);
    // The rename itself is no change to show again.
    StopWatch();
    // If the shown folder changed while the watch stopped, the rename is dropped and watching
    // resumes.
    if (!folder || !edited || !FFolder || !FFolderList || !ILIsEqual(FFolderList, folder.get())) {
        StartWatch();
        return;
    }
    Index = -1;
    for (int i = 0; i < Count() && Index < 0; ++i)
        if (SameItem(FFolder.Get(), FRecords[static_cast<size_t>(i)]->List, edited.get()))
            Index = i;
    if (Index < 0) {
        StartWatch();
        return;
    }
    TRecord& record = *FRecords[static_cast<size_t>(Index)];
    // Each ANSI byte gives at most one UTF-16 unit, so strlen+1 units are enough; the buffer is
    // resized to the count written, terminator included.
    std::wstring wide(std::strlen(Text) + 1, L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, Text, -1, wide.data(), static_cast<int>(wide.size()))));
    PITEMID_CHILD renamed = nullptr;
    // SetNameOf returns the item's new child ID, which replaces the old one; the name, icon and
    // type are read again for that row only. The rows are not resorted.
    if (SUCCEEDED(FFolder->SetNameOf(GetAncestor(HandleOrNull(), GA_ROOT), record.List, wide.c_str(), SHGDN_NORMAL,
                                     &renamed)) && renamed) {
        CoTaskMemFree(record.List);
        record.List = renamed;
        PIDLIST_ABSOLUTE absolute = ILCombine(FFolderList, renamed);
        SHFILEINFOA info{};
        SHGetFileInfoA(reinterpret_cast<LPCSTR>(absolute), 0, &info, sizeof info,
                       SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_DISPLAYNAME | SHGFI_TYPENAME);
        CoTaskMemFree(absolute);
        record.Icon = info.iIcon;
        record.Columns.DisplayName = info.szDisplayName;
        record.Columns.TypeName = info.szTypeName;
        ListView_RedrawItems(HandleOrNull(), Index, Index);
    }
    StartWatch();
}

bool TCustomShellList::AmongClipboardItems(PCIDLIST_ABSOLUTE List) const
{
    for (const TIdListBytes& item : FClipboardItems)
        if (ILIsEqual(reinterpret_cast<PCIDLIST_ABSOLUTE>(item.data()), List))
            return true;
    return false;
}

void TCustomShellList::ClipboardChanged()
{
    if (FBusy || FClosing)
        return;
    const TIdListBytes previousFolder = FClipboardFolder;
    // The items and their folder are read again from the clipboard.
    ShellReadClipboardIdLists(HandleOrNull(), FClipboardItems, FClipboardFolder);
    const auto shows = [this](const TIdListBytes& folder) {
        return FFolderList && !folder.empty() && ILIsEqual(FFolderList, reinterpret_cast<PCIDLIST_ABSOLUTE>(folder.data()));
    };
    // Cut marks follow the clipboard.
    if (shows(previousFolder) || shows(FClipboardFolder))
        SetFolder(FFolderList);
}

// ---- drop target ----

ComPtr<IDropTarget> TCustomShellList::DropTargetAt(POINT Client)
{
    const HWND wnd = HandleOrNull();
    if (!FFolder)
        return nullptr;
    LVHITTESTINFO hit{};
    hit.pt = Client;
    const int index = ListView_HitTest(wnd, &hit);
    ComPtr<IDropTarget> target;
    // Over a row, that row's own drop target is used, and the row is highlighted only if it has
    // one.
    if (index >= 0 && index < Count()) {
        PCUITEMID_CHILD item = FRecords[static_cast<size_t>(index)]->List;
        const bool found = SUCCEEDED(FFolder->GetUIObjectOf(wnd, 1, &item, IID_IDropTarget, nullptr, &target)) && target;
        SetDropHighlight(found ? index : -1);
        return target;
    }
    SetDropHighlight(-1);
    // Over empty space the shown folder itself takes the drop, asked from its parent as the
    // tree asks for a folder's (the desktop by its file-system folder).
    PIDLIST_ABSOLUTE directory = ShellIsDesktop(FFolderList) ? ShellSpecialFolderList(CSIDL_DESKTOPDIRECTORY) : nullptr;
    ComPtr<IShellFolder> parent;
    PCUITEMID_CHILD last = nullptr;
    // SHBindToParent sets last to point into the list it was given, so only directory, when made,
    // is freed.
    if (SUCCEEDED(SHBindToParent(directory ? directory : FFolderList, IID_PPV_ARGS(&parent), &last)))
        parent->GetUIObjectOf(wnd, 1, &last, IID_IDropTarget, nullptr, &target);
    CoTaskMemFree(directory);
    return target;
}

void TCustomShellList::DragEnded()
{
    SetDropHighlight(-1);
}

void TCustomShellList::SetDropHighlight(int Index)
{
    // Out-of-range indexes mean no highlight.
    if (Index < 0 || Index >= Count())
        Index = -1;
    if (Index == FDropHighlight)
        return;
    const int old = FDropHighlight;
    FDropHighlight = Index;
    if (!HandleAllocated())
        return;
    // Only the rows that lose or gain the highlight are repainted.
    for (const int row : {old, Index})
        if (row >= 0)
            ListView_RedrawItems(HandleOrNull(), row, row);
}
