// The folder watch thread and the shell folder list under Wine: the list on a test form linked
// to a folder tree, as no window of the program places it.
#include "playlist/FileNotifyThread.h"
#include "playlist/ShellCtrls.h"
#include "playlist/ShellList.h"

#include "engine/ExternalFilterCntl.h"
#include "framework/Forms.h"
#include "framework/SysUtils.h"
#include "tests/playlist/ShellClipboard.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/ScreenCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace pvltest;

namespace {

// Serves synchronised calls and messages until the condition holds or the time passes.
bool PumpUntilFor(const std::function<bool()>& done, int milliseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        CheckSynchronize(20);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return true;
}

bool PumpUntil(const std::function<bool()>& done) { return PumpUntilFor(done, 5000); }

void WriteBytes(const std::string& name, size_t count) { WriteAll(name, std::vector<uint8_t>(count, 'x')); }

// The watch arms on its own thread: writes the file again until the condition holds.
bool WriteUntil(const std::string& name, const std::function<bool()>& done)
{
    for (size_t round = 1; round <= 50; ++round) {
        WriteBytes(name, round);
        if (PumpUntilFor(done, 100))
            return true;
    }
    return false;
}

}  // namespace

TEST(FileNotifyThread, CallsBackOnChangesAndEndsQuietlyWhenItsFolderGoes)
{
    SetMainThread(std::this_thread::get_id());
    TTempDir dir;
    const std::string watched = dir.File("watched");
    CreateDirectoryA(watched.c_str(), nullptr);
    int calls = 0;
    bool ended = false;
    TFileNotifyThread thread(watched, false, [&] { ++calls; });
    thread.OnEnded = [&] { ended = true; };
    thread.Start();
    ASSERT_TRUE(WriteUntil(watched + "\\new.wav", [&] { return calls > 0; }));
    EXPECT_FALSE(ended);

    // Once the folder goes the thread ends by itself and says so, without a callback.
    DeleteFileA((watched + "\\new.wav").c_str());
    PumpUntilFor([] { return false; }, 500);  // the deletion's notifications settle
    const int before = calls;
    ASSERT_TRUE(RemoveDirectoryA(watched.c_str()));
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    EXPECT_EQ(calls, before);
    // Stopping an ended thread is harmless.
    thread.Stop();
    thread.Stop();
}

TEST(FileNotifyThread, OwnerStopsItByTheMutex)
{
    SetMainThread(std::this_thread::get_id());
    TTempDir dir;
    bool ended = false;
    auto thread = std::make_unique<TFileNotifyThread>(ExcludeTrailingPathDelimiter(dir.Path()), true, [] {});
    thread->OnEnded = [&] { ended = true; };
    thread->Start();
    thread->Stop();
    ASSERT_TRUE(PumpUntil([&] { return thread->Finished(); }));
    thread.reset();
    EXPECT_FALSE(ended);

    // A folder that cannot be watched ends the thread at once.
    TFileNotifyThread missing(dir.File("missing"), false, [] {});
    missing.OnEnded = [&] { ended = true; };
    missing.Start();
    EXPECT_TRUE(PumpUntil([&] { return ended; }));
}

namespace {

// Runs a step on the watch thread while its watch is closed for renewal, at the first renewal.
class TGapNotifyThread : public TFileNotifyThread {
public:
    TGapNotifyThread(const std::string& Folder, bool WatchSubtree, std::function<void()> Callback,
                     std::function<void()> Gap)
        : TFileNotifyThread(Folder, WatchSubtree, std::move(Callback)), FGap(std::move(Gap))
    {
    }
    ~TGapNotifyThread() override
    {
        Stop();
        Terminate();
        WaitFor();
    }
    std::atomic<int> Renewals{0};

protected:
    void WatchClosed() override
    {
        if (Renewals++ == 0 && FGap)
            FGap();
    }

private:
    std::function<void()> FGap;
};

}  // namespace

TEST(FileNotifyThread, ReportsWhatChangedWhileItsWatchWasRenewedAndNothingElse)
{
    SetMainThread(std::this_thread::get_id());
    struct TCase {
        const char* Name;
        bool Subtree;
        const char* GapFile;  // written in the gap; none: a quiet folder
        size_t Bytes;
    };
    const TCase cases[] = {
        {"new file", false, "gap.wav", 10},
        {"grown file", false, "old.wav", 20},
        {"new file below with the subtree", true, "sub\\gap.wav", 10},
        {"quiet folder", false, nullptr, 0},
        {"quiet subtree", true, nullptr, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string watched = dir.File("watched");
        CreateDirectoryA(watched.c_str(), nullptr);
        CreateDirectoryA((watched + "\\sub").c_str(), nullptr);
        WriteBytes(watched + "\\old.wav", 10);
        WriteBytes(watched + "\\sub\\below.wav", 10);
        PumpUntilFor([] { return false; }, 300);  // the writes settle before the watch starts
        int calls = 0;
        TGapNotifyThread thread(watched, c.Subtree, [&] { ++calls; }, [&] {
            if (c.GapFile)
                WriteBytes(watched + "\\" + c.GapFile, c.Bytes);
        });
        thread.Start();
        if (c.GapFile) {
            EXPECT_TRUE(PumpUntil([&] { return calls > 0; }));
        } else {
            // Two renewals done and a third begun: renewing alone reports nothing.
            ASSERT_TRUE(PumpUntil([&] { return thread.Renewals >= 3; }));
            EXPECT_EQ(calls, 0);
        }
    }
}

namespace {

class ShellListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMainThread(std::this_thread::get_id());
        Folder = ExcludeTrailingPathDelimiter(Dir.Path());
        CreateDirectoryA(Dir.File("sub").c_str(), nullptr);
        WriteBytes(Dir.File("empty.txt"), 0);
        WriteBytes(Dir.File("b.wav"), 100);
        WriteBytes(Dir.File("a.wav"), 100);
        WriteBytes(Dir.File("c.bin"), 5000);
        WriteBytes(Dir.File("shortcut.lnk"), 10);
        Form = App.CreateForm<TForm>();
        Form->SetBounds(0, 0, 600, 400);
        Tree = NewComponent<TShellTree>(Form);
        Tree->SetParent(Form);
        List = NewComponent<TCustomShellList>(Form);
        List->SetBounds(0, 0, 500, 300);
        List->SetParent(Form);
        Tree->SetShellList(List);
    }

    // The name column's texts in display order.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int i = 0; i < List->Count(); ++i)
            names.push_back(List->CellText(i, 0));
        return names;
    }
    int IndexOf(const std::string& name)
    {
        const std::vector<std::string> names = Names();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i].rfind(name, 0) == 0)
                return static_cast<int>(i);
        return -1;
    }

    TComApartment Com;
    TTempDir Dir;
    std::string Folder;
    TApplication App;
    TForm* Form = nullptr;
    TShellTree* Tree = nullptr;
    TCustomShellList* List = nullptr;
};

}  // namespace

TEST_F(ShellListTest, ListsTheTreesFolderFilesOnlyWithTheirColumns)
{
    ASSERT_TRUE(Tree->SetSelectedPath(Folder));
    EXPECT_EQ(List->FolderPath(), Folder);
    // The folder and the shortcut are not listed; names sort ascending at first.
    ASSERT_EQ(List->Count(), 4);
    EXPECT_EQ(IndexOf("a"), 0);
    EXPECT_EQ(IndexOf("b"), 1);
    EXPECT_EQ(IndexOf("c"), 2);
    EXPECT_EQ(IndexOf("empty"), 3);
    EXPECT_EQ(IndexOf("shortcut"), -1);
    EXPECT_EQ(IndexOf("sub"), -1);
    EXPECT_EQ(List->ColumnCaptions().size(), 4u);
    EXPECT_EQ(List->CellText(3, 1), "0 KB");
    EXPECT_EQ(List->CellText(0, 1), "1 KB");
    EXPECT_EQ(List->CellText(2, 1), "5 KB");  // 5000 bytes
    EXPECT_FALSE(List->CellText(0, 2).empty());
    EXPECT_FALSE(List->CellText(0, 3).empty());
    EXPECT_TRUE(List->Watching());

    // The computer item has no files; no tree empties the list.
    ASSERT_TRUE(Tree->SetSelectedPath("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"));
    EXPECT_EQ(List->Count(), 0);
    ASSERT_TRUE(Tree->SetSelectedPath(Folder));
    EXPECT_EQ(List->Count(), 4);
    Tree->SetShellList(nullptr);
    EXPECT_EQ(List->Count(), 0);
    EXPECT_EQ(List->ShellTree(), nullptr);
}

// A list takes one tree: linked to a second, the first lets it go and no longer drives it.
TEST_F(ShellListTest, AListLinkedToASecondTreeLeavesTheFirst)
{
    auto* second = NewComponent<TShellTree>(Form);
    second->SetParent(Form);
    ASSERT_TRUE(second->SetSelectedPath(Folder));
    second->SetShellList(List);
    EXPECT_EQ(List->ShellTree(), second);
    EXPECT_EQ(Tree->ShellList(), nullptr);
    EXPECT_EQ(List->FolderPath(), Folder);
    ASSERT_TRUE(Tree->SetSelectedPath(Dir.File("sub")));
    EXPECT_EQ(List->FolderPath(), Folder) << "the first tree still drives the list";
    // Unlinking from the first tree now leaves the second's link alone.
    Tree->SetShellList(nullptr);
    EXPECT_EQ(List->ShellTree(), second);
}

TEST_F(ShellListTest, ColumnClicksSortWithTiesByName)
{
    ASSERT_TRUE(Tree->SetSelectedPath(Folder));
    const int b = IndexOf("b");
    List->SetSelected(b, true);
    // Name twice: descending.
    List->ColumnClick(0);
    EXPECT_TRUE(List->Sort().Descending);
    EXPECT_EQ(IndexOf("empty"), 0);
    EXPECT_EQ(IndexOf("a"), 3);
    // Size: ascending, a.wav and b.wav tie and go by name.
    List->ColumnClick(1);
    EXPECT_EQ(List->Sort().Kind, sckSize);
    EXPECT_FALSE(List->Sort().Descending);
    EXPECT_EQ(IndexOf("empty"), 0);
    EXPECT_EQ(IndexOf("a"), 1);
    EXPECT_EQ(IndexOf("b"), 2);
    EXPECT_EQ(IndexOf("c"), 3);
    // The selection follows its item through the sorts.
    EXPECT_EQ(List->SelectedIndexes(), std::vector<int>{2});
}

TEST_F(ShellListTest, RefillAfterAChangeKeepsTheSelection)
{
    ASSERT_TRUE(Tree->SetSelectedPath(Folder));
    List->SetSelected(IndexOf("c"), true);
    // A new file: the watch thread refills the list, "c" stays selected though it moved.
    ASSERT_TRUE(WriteUntil(Dir.File("0first.wav"), [&] { return List->Count() == 5; }));
    EXPECT_EQ(IndexOf("0first"), 0);
    EXPECT_EQ(List->SelectedIndexes(), std::vector<int>{IndexOf("c")});
    List->Refresh();
    EXPECT_EQ(List->SelectedIndexes(), std::vector<int>{IndexOf("c")});
}

TEST_F(ShellListTest, RenameKeepsItsRowAndAChangeDuringTheEditShowsAfterIt)
{
    ASSERT_TRUE(Tree->SetSelectedPath(Folder));
    ASSERT_TRUE(List->Watching());
    const HWND wnd = List->Handle();
    ASSERT_NE(ListView_EditLabel(wnd, IndexOf("a")), nullptr);
    const HWND edit = ListView_GetEditControl(wnd);
    ASSERT_NE(edit, nullptr);
    // A new file queues the watch's refill; stopping the watch for the rename serves it.
    const auto queued = std::make_shared<std::atomic<bool>>(false);
    SetWakeMainThread([queued] { *queued = true; });
    // The watch arms on its own thread: the file is written again until it is seen.
    for (size_t round = 1; round <= 50 && !*queued; ++round) {
        WriteBytes(Dir.File("0new.wav"), round);
        Sleep(100);
    }
    ASSERT_TRUE(*queued);
    SetWindowTextA(edit, "renamed.wav");
    SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(FileExists(Dir.File("renamed.wav")));
    EXPECT_FALSE(FileExists(Dir.File("a.wav")));
    // The row renamed is the file renamed.
    EXPECT_EQ(IndexOf("a"), -1);
    EXPECT_NE(IndexOf("renamed"), -1);
    // The refill the edit held back comes once it has ended, with the new file.
    EXPECT_TRUE(PumpUntil([&] { return List->Count() == 5; }));
    EXPECT_EQ(IndexOf("0new"), 0);
    EXPECT_NE(IndexOf("renamed"), -1);
    EXPECT_EQ(IndexOf("a"), -1);
}

TEST_F(ShellListTest, AltF5OnTheListRefreshesTheTree)
{
    CreateDirectoryA(Dir.File("sub\\deeper").c_str(), nullptr);
    ASSERT_EQ(Tree->ChildTexts(Dir.File("sub")), std::vector<std::string>{"deeper"});
    const HWND tree = Tree->Handle();
    const HTREEITEM sub = TreeView_GetSelection(tree);
    ASSERT_NE(TreeView_GetChild(tree, sub), nullptr);
    // Alt+F5 arrives as a system key; the tree drops the read children of collapsed branches.
    SendMessageA(List->Handle(), WM_SYSKEYDOWN, VK_F5, 1 << 29);
    EXPECT_EQ(TreeView_GetChild(tree, sub), nullptr);
    EXPECT_EQ(List->FolderPath(), Dir.File("sub"));
}

namespace {

// A real click of a button at a screen point, through the system's input queue.
void ClickAt(POINT at, DWORD down, DWORD up)
{
    const auto send = [&](DWORD flags) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
        in.mi.dx = static_cast<LONG>((at.x * 65536LL + GetSystemMetrics(SM_CXSCREEN) / 2) / GetSystemMetrics(SM_CXSCREEN));
        in.mi.dy = static_cast<LONG>((at.y * 65536LL + GetSystemMetrics(SM_CYSCREEN) / 2) / GetSystemMetrics(SM_CYSCREEN));
        SendInput(1, &in, sizeof in);
    };
    send(MOUSEEVENTF_MOVE);
    PumpUntilFor([] { return false; }, 100);
    send(down);
    send(up);
}

void TapKey(WORD key)
{
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = key;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof in[0]);
}

int HeaderFormat(HWND list, int index)
{
    HDITEMA item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(ListView_GetHeader(list), index, &item);
    return item.fmt;
}

}  // namespace

// The list holds only a count: the control keeps nothing of its rows but the selection and
// the focus, so the list keeps the cut marks and the drop highlight itself, answers for them,
// and the rows show them.
TEST_F(ShellListTest, CutMarksAndTheDropHighlightShowOnTheirRows)
{
    ASSERT_TRUE(Tree->SetSelectedPath(Folder));
    Tree->SetBounds(500, 0, 100, 300);  // beside the list, not over it
    Form->Show();
    SetForegroundWindow(Form->Handle());
    const HWND wnd = List->Handle();
    SetFocus(wnd);
    const int b = IndexOf("b"), c = IndexOf("c");
    const auto state = [&](int index, UINT mask) { return ListView_GetItemState(wnd, index, mask) & mask; };
    const auto picture = [&](int index) {
        RECT row{};
        ListView_GetItemRect(wnd, index, &row, LVIR_BOUNDS);
        POINT topLeft{row.left, row.top};
        ClientToScreen(wnd, &topLeft);
        UpdateWindow(wnd);
        return CaptureScreen(TRect(topLeft.x, topLeft.y, topLeft.x + row.right - row.left, topLeft.y + row.bottom - row.top));
    };
    ASSERT_EQ(state(b, LVIS_CUT | LVIS_DROPHILITED), 0u);
    const std::vector<uint32_t> plain = picture(b);

    List->SetDropHighlight(b);
    EXPECT_EQ(state(b, LVIS_DROPHILITED), LVIS_DROPHILITED);
    EXPECT_EQ(state(c, LVIS_DROPHILITED), 0u);
    EXPECT_EQ(ListView_GetNextItem(wnd, -1, LVNI_DROPHILITED), b);
    EXPECT_TRUE(PumpUntil([&] { return picture(b) != plain; })) << "the drop highlight is not drawn";
    List->SetDropHighlight(-1);
    EXPECT_EQ(state(b, LVIS_DROPHILITED), 0u);
    EXPECT_TRUE(PumpUntil([&] { return picture(b) == plain; })) << "the drop highlight stays drawn";

    // Cut in the shell: the item on the clipboard is marked, and the mark goes with it.
    ASSERT_TRUE(PutShellItemsOnClipboard(Folder, {Dir.File("b.wav")}));
    EXPECT_TRUE(PumpUntil([&] { return state(IndexOf("b"), LVIS_CUT) == LVIS_CUT; })) << "no cut mark";
    EXPECT_EQ(state(IndexOf("c"), LVIS_CUT), 0u);
    EXPECT_TRUE(PumpUntil([&] { return picture(IndexOf("b")) != plain; })) << "the cut mark is not drawn";
    EmptyTheClipboard();
    EXPECT_TRUE(PumpUntil([&] { return state(IndexOf("b"), LVIS_CUT) == 0; }));
    EXPECT_TRUE(PumpUntil([&] { return picture(IndexOf("b")) == plain; }));
    Form->Hide();
}

TEST_F(ShellListTest, ColumnMenuHidesAndShowsColumnsKeepingTheirWidths)
{
    ASSERT_TRUE(Tree->SetSelectedPath(Folder));
    const std::vector<std::string> all = List->ColumnCaptions();
    ASSERT_EQ(all.size(), 4u);
    ListView_SetColumnWidth(List->Handle(), 1, 123);
    // The size column goes; the next column shows the type.
    List->ColumnMenuClick(sckSize);
    EXPECT_EQ(List->ColumnCaptions(), (std::vector<std::string>{all[0], all[2], all[3]}));
    EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(List->Handle())), 3);
    EXPECT_EQ(List->CellText(IndexOf("c"), 1).find("KB"), std::string::npos);
    // The name column stays.
    List->ColumnMenuClick(sckName);
    EXPECT_EQ(List->ColumnCaptions().size(), 3u);

    // A new window keeps the choice; showing the column again puts it back in its place with
    // its width.
    List->DestroyHandle();
    List->HandleNeeded();
    EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(List->Handle())), 3);
    List->ColumnMenuClick(sckSize);
    EXPECT_EQ(List->ColumnCaptions(), all);
    EXPECT_EQ(ListView_GetColumnWidth(List->Handle(), 1), 123);
}

TEST_F(ShellListTest, SortArrowComesBackAfterTheHeadersNotifications)
{
    ASSERT_TRUE(Tree->SetSelectedPath(Folder));
    List->ColumnClick(1);
    const HWND wnd = List->Handle();
    const int arrows = HDF_SORTUP | HDF_SORTDOWN | HDF_BITMAP;
    ASSERT_NE(HeaderFormat(wnd, 1) & arrows, 0);
    EXPECT_EQ(HeaderFormat(wnd, 0) & arrows, 0);
    const HWND header = ListView_GetHeader(wnd);
    for (const UINT code : {HDN_ENDTRACKA, HDN_ENDTRACKW, HDN_ENDDRAG, HDN_DIVIDERDBLCLICKA, HDN_DIVIDERDBLCLICKW}) {
        HDITEMA item{};
        item.mask = HDI_FORMAT;
        item.fmt = HDF_RIGHT | HDF_STRING;
        Header_SetItem(header, 1, &item);
        ASSERT_EQ(HeaderFormat(wnd, 1) & arrows, 0);
        NMHEADERA notify{};
        notify.hdr.hwndFrom = header;
        notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(header));
        notify.hdr.code = code;
        notify.iItem = 1;
        SendMessageA(wnd, WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
        EXPECT_NE(HeaderFormat(wnd, 1) & arrows, 0) << static_cast<int>(code);
    }
}

TEST_F(ShellListTest, RightClicksOpenTheColumnMenuOnTheHeaderAndTheShellMenuOnItems)
{
    ASSERT_TRUE(Tree->SetSelectedPath(Folder));
    Tree->SetBounds(500, 0, 100, 300);  // beside the list, not over it
    Form->Show();
    SetForegroundWindow(Form->Handle());
    const HWND wnd = List->Handle();
    const HWND header = ListView_GetHeader(wnd);
    RECT column{};
    Header_GetItemRect(header, 1, &column);
    POINT at{(column.left + column.right) / 2, (column.top + column.bottom) / 2};
    ClientToScreen(header, &at);
    ASSERT_EQ(WindowFromPoint(at), header);
    // On the header: the column menu; the second entry (size) is chosen by the keys, which
    // wait in the input queue for the menu.
    ClickAt(at, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    TapKey(VK_DOWN);
    TapKey(VK_DOWN);
    TapKey(VK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return List->ColumnCaptions().size() == 3; }));
    EXPECT_EQ(Header_GetItemCount(header), 3);

    // On a selected item: the shell's menu, whose selected entry sets the hint.
    List->ShowHint = true;
    Application->SetHint("none");
    const int b = IndexOf("b");
    List->SetSelected(b, true);
    RECT row{};
    ListView_GetItemRect(wnd, b, &row, LVIR_LABEL);
    at = {row.left + 5, (row.top + row.bottom) / 2};
    ClientToScreen(wnd, &at);
    ClickAt(at, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    TapKey(VK_DOWN);
    TapKey(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return Application->Hint() != "none"; }));
    EXPECT_EQ(List->SelectedIndexes(), std::vector<int>{b});
    Form->Hide();
}
