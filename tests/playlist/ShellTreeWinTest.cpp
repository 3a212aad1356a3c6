// The shell folder tree and the add-directory dialog under Wine: folders only, the computer
// item without a path, and what OK and Cancel add to the play list.
#include "playlist/AddDirUnit.h"
#include "playlist/PlaylistUnit.h"
#include "playlist/ShellCtrls.h"
#include "playlist/ShellUtils.h"

#include "engine/ExternalFilterCntl.h"
#include "framework/ListView.h"
#include "framework/StdCtrls.h"
#include "framework/SysUtils.h"
#include "tests/playlist/PlayListFakes.h"
#include "tests/playlist/ShellClipboard.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <fstream>
#include <thread>

using namespace pvltest;

namespace {

void Touch(const std::string& name) { std::ofstream(name) << "x"; }

class ShellTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMainThread(std::this_thread::get_id());
        CreateDirectoryA(Dir.File("sub").c_str(), nullptr);
        CreateDirectoryA(Dir.File("sub\\deeper").c_str(), nullptr);
        Touch(Dir.File("a.mp3"));
        Touch(Dir.File("notes.txt"));
        Touch(Dir.File("sub\\b.mp3"));
        Dialog = App.CreateForm<TAddDirForm>();
        Playlist = App.CreateForm<TPlaylistForm>(&Engine, &Windows, TPlaylistFormHost{});
        Playlist->AddDirForm = Dialog;
    }

    // The play list's names below the temporary folder, sorted.
    std::vector<std::string> AddedNames()
    {
        while (Playlist->List()->FindFile().Busy())
            CheckSynchronize(10);
        std::vector<std::string> names = Names(*Playlist->List());
        for (std::string& name : names)
            name = name.substr(Dir.Path().size());
        std::sort(names.begin(), names.end());
        return names;
    }

    TComApartment Com;
    TTempDir Dir;
    // The forms use the fakes until the application frees them.
    TFakeEngine Engine;
    TFakeWindows Windows;
    TApplication App;
    TAddDirForm* Dialog = nullptr;
    TPlaylistForm* Playlist = nullptr;
};

}  // namespace

TEST_F(ShellTreeTest, TreeShowsFoldersOnlyAndSelectsByPath)
{
    TShellTree& tree = *Dialog->ShellTree1;
    CreateDirectoryA(Dir.File("zeta").c_str(), nullptr);
    CreateDirectoryA(Dir.File("Alpha").c_str(), nullptr);
    // The root, the desktop, is selected from the start.
    EXPECT_FALSE(tree.SelectedText().empty());
    // Files are left out; the folders come in the shell's order.
    EXPECT_EQ(tree.ChildTexts(Dir.Path()), (std::vector<std::string>{"Alpha", "sub", "zeta"}));
    ASSERT_TRUE(tree.SetSelectedPath(Dir.File("sub")));
    EXPECT_EQ(tree.SelectedPath(), Dir.File("sub"));
    // Callers read the path from the tree's base, whichever tree the dialog holds.
    TCustomShellTree& base = tree;
    EXPECT_EQ(base.SelectedPath(), Dir.File("sub"));
    EXPECT_EQ(tree.ChildTexts(Dir.File("sub")), std::vector<std::string>{"deeper"});
    EXPECT_FALSE(tree.SetSelectedPath(Dir.File("missing")));
}

TEST_F(ShellTreeTest, ComputerItemHasNoPath)
{
    TShellTree& tree = *Dialog->ShellTree1;
    ASSERT_TRUE(tree.SetSelectedPath("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"));
    // The computer item is selected: it has a name, but no folder of the file system.
    EXPECT_FALSE(tree.SelectedText().empty());
    EXPECT_EQ(tree.SelectedPath(), "");
    // Ok adds nothing, also once a search it might have started in the background has ended.
    Playlist->AddDirectoryResult(mrOk);
    while (Playlist->List()->FindFile().Busy())
        CheckSynchronize(10);
    EXPECT_EQ(Playlist->List()->ItemCount(), 0);
}

TEST_F(ShellTreeTest, OkAddsTheFolderCancelNothing)
{
    ASSERT_TRUE(Dialog->ShellTree1->SetSelectedPath(ExcludeTrailingPathDelimiter(Dir.Path())));
    Playlist->AddDirectoryResult(mrCancel);
    EXPECT_TRUE(AddedNames().empty());

    Playlist->AddDirectoryResult(mrOk);
    EXPECT_EQ(AddedNames(), std::vector<std::string>{"a.mp3"});

    Playlist->List()->Clear();
    Dialog->CheckBox1->SetChecked(true);
    Playlist->AddDirectoryResult(mrOk);
    EXPECT_EQ(AddedNames(), (std::vector<std::string>{"a.mp3", "sub\\b.mp3"}));
    EXPECT_EQ(Playlist->ListView1->Count(), 2);
    // The dialog keeps its folder and its box.
    EXPECT_EQ(Dialog->ShellTree1->SelectedPath(), ExcludeTrailingPathDelimiter(Dir.Path()));
    EXPECT_TRUE(Dialog->CheckBox1->Checked());
}

namespace {

// Serves this thread's messages for a while or until the condition holds.
bool PumpFor(const std::function<bool()>& done, int milliseconds = 3000)
{
    for (int waited = 0; waited <= milliseconds; waited += 20) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (done())
            return true;
        Sleep(20);
    }
    return false;
}

std::string ItemText(HWND tree, HTREEITEM item)
{
    char text[MAX_PATH] = {};
    TVITEMA data{};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = sizeof text;
    TreeView_GetItem(tree, &data);
    return text;
}

// The selected node's child whose text ends with Suffix.
HTREEITEM ChildEndingWith(HWND tree, const std::string& suffix)
{
    for (HTREEITEM at = TreeView_GetChild(tree, TreeView_GetSelection(tree)); at; at = TreeView_GetNextSibling(tree, at)) {
        const std::string text = ItemText(tree, at);
        if (text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
            return at;
    }
    return nullptr;
}

bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

TEST_F(ShellTreeTest, InsertMakesNumberedFoldersAndF2Renames)
{
    TShellTree& tree = *Dialog->ShellTree1;
    const HWND wnd = tree.Handle();
    ASSERT_TRUE(tree.SetSelectedPath(ExcludeTrailingPathDelimiter(Dir.Path())));
    SendMessageA(wnd, WM_KEYDOWN, VK_INSERT, 0);
    // The new folder's label is being edited; a cancelled edit keeps its name.
    ASSERT_NE(TreeView_GetEditControl(wnd), nullptr);
    TreeView_EndEditLabelNow(wnd, TRUE);
    // The edit selected the new node; its folder is looked at again.
    ASSERT_TRUE(tree.SetSelectedPath(ExcludeTrailingPathDelimiter(Dir.Path())));
    const HTREEITEM first = ChildEndingWith(wnd, " (1)");
    ASSERT_NE(first, nullptr);
    const std::string firstName = ItemText(wnd, first);
    EXPECT_TRUE(DirectoryExists(Dir.File(firstName)));
    SendMessageA(wnd, WM_KEYDOWN, VK_INSERT, 0);
    TreeView_EndEditLabelNow(wnd, TRUE);
    ASSERT_TRUE(tree.SetSelectedPath(ExcludeTrailingPathDelimiter(Dir.Path())));
    const HTREEITEM second = ChildEndingWith(wnd, " (2)");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ItemText(wnd, second), firstName.substr(0, firstName.size() - 4) + " (2)");
    EXPECT_TRUE(DirectoryExists(Dir.File(ItemText(wnd, second))));

    // Rename in place: the folder and the node take the typed name.
    TreeView_SelectItem(wnd, first);
    SendMessageA(wnd, WM_KEYDOWN, VK_F2, 0);
    const HWND edit = TreeView_GetEditControl(wnd);
    ASSERT_NE(edit, nullptr);
    SetWindowTextA(edit, "Renamed");
    TreeView_EndEditLabelNow(wnd, FALSE);
    EXPECT_TRUE(DirectoryExists(Dir.File("Renamed")));
    EXPECT_FALSE(DirectoryExists(Dir.File(firstName)));
    EXPECT_EQ(tree.SelectedText(), "Renamed");
    EXPECT_EQ(tree.SelectedPath(), Dir.File("Renamed"));

    // The desktop item starts no edit.
    TreeView_SelectItem(wnd, TreeView_GetRoot(wnd));
    SendMessageA(wnd, WM_KEYDOWN, VK_F2, 0);
    EXPECT_EQ(TreeView_GetEditControl(wnd), nullptr);
}

TEST_F(ShellTreeTest, SelectionChangeWaitsForItsDelayAndGrowsTheHistory)
{
    TShellTree& tree = *Dialog->ShellTree1;
    const HWND wnd = tree.Handle();
    EXPECT_EQ(tree.ChangeDelay(), 500);
    int changes = 0, histories = 0;
    tree.OnChange = [&](TObject*) { ++changes; };
    tree.OnHistory = [&](TObject*) { ++histories; };
    // The root's selection at creation was told at once and began the history.
    ASSERT_EQ(tree.History().size(), 1u);
    EXPECT_EQ(tree.History().front().List.size(), 2u) << "the desktop's empty list";

    // A selection by path is told at once; the same folder again adds nothing.
    const std::string folder = ExcludeTrailingPathDelimiter(Dir.Path());
    ASSERT_TRUE(tree.SetSelectedPath(folder));
    ASSERT_TRUE(tree.SetSelectedPath(folder));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(histories, 1);

    // The user's moves (the keys select as this does) are told once the selection rests.
    ASSERT_TRUE(tree.SetSelectedPath(Dir.File("sub\\deeper")));
    const HTREEITEM deeper = TreeView_GetSelection(wnd);
    const HTREEITEM sub = TreeView_GetParent(wnd, deeper);
    ASSERT_TRUE(PumpFor([&] { return changes == 2; }));
    TreeView_SelectItem(wnd, sub);
    TreeView_SelectItem(wnd, deeper);
    TreeView_SelectItem(wnd, sub);
    EXPECT_EQ(changes, 2) << "nothing told before the delay";
    EXPECT_TRUE(PumpFor([&] { return changes == 3; }));

    // A mouse press tells a waiting change at once (the press lands below the rows).
    TreeView_SelectItem(wnd, deeper);
    RECT client{};
    GetClientRect(wnd, &client);
    PostMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(3, client.bottom - 3));
    SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, client.bottom - 3));
    EXPECT_EQ(changes, 4);

    // Each told folder is a record, the root text beside it.
    std::vector<std::string> paths;
    for (const TShellTree::THistoryRecord& record : tree.History()) {
        if (&record == &tree.History().front())
            continue;
        EXPECT_EQ(record.Root, "rsDesktop");
        char path[MAX_PATH] = {};
        SHGetPathFromIDListA(reinterpret_cast<PCIDLIST_ABSOLUTE>(record.List.data()), path);
        paths.push_back(path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{folder, Dir.File("sub\\deeper"), Dir.File("sub"),
                                               Dir.File("sub\\deeper")}));
    EXPECT_EQ(histories, 4);
}

TEST_F(ShellTreeTest, AnnouncedChangesUpdateTheNodesAndARemovedRootReRoots)
{
    TShellTree& tree = *Dialog->ShellTree1;
    const std::string folder = ExcludeTrailingPathDelimiter(Dir.Path());
    ASSERT_EQ(tree.ChildTexts(folder), std::vector<std::string>{"sub"});

    const std::string later = Dir.File("later");
    CreateDirectoryA(later.c_str(), nullptr);
    SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHA | SHCNF_FLUSH, later.c_str(), nullptr);
    EXPECT_TRUE(PumpFor([&] { return Contains(tree.ChildTexts(folder), "later"); })) << "a new folder shows";

    const std::string renamed = Dir.File("renamed");
    ASSERT_TRUE(MoveFileA(later.c_str(), renamed.c_str()));
    SHChangeNotify(SHCNE_RENAMEFOLDER, SHCNF_PATHA | SHCNF_FLUSH, later.c_str(), renamed.c_str());
    EXPECT_TRUE(PumpFor([&] { return Contains(tree.ChildTexts(folder), "renamed"); })) << "a renamed folder keeps its node";
    EXPECT_FALSE(Contains(tree.ChildTexts(folder), "later"));

    ASSERT_TRUE(RemoveDirectoryA(renamed.c_str()));
    SHChangeNotify(SHCNE_RMDIR, SHCNF_PATHA | SHCNF_FLUSH, renamed.c_str(), nullptr);
    EXPECT_TRUE(PumpFor([&] { return !Contains(tree.ChildTexts(folder), "renamed"); })) << "a removed folder goes";

    // The folder at the root removed: the tree starts again at the desktop.
    const std::string rootFolder = Dir.File("root");
    CreateDirectoryA(rootFolder.c_str(), nullptr);
    tree.SetRoot(rootFolder);
    EXPECT_EQ(tree.SelectedPath(), rootFolder);
    ASSERT_TRUE(RemoveDirectoryA(rootFolder.c_str()));
    SHChangeNotify(SHCNE_RMDIR, SHCNF_PATHA | SHCNF_FLUSH, rootFolder.c_str(), nullptr);
    EXPECT_TRUE(PumpFor([&] { return tree.Root() == "rsDesktop"; }));
    EXPECT_NE(tree.SelectedPath(), rootFolder);
}

TEST_F(ShellTreeTest, ClipboardIdListsMarkTheirNodesCut)
{
    TShellTree& tree = *Dialog->ShellTree1;
    const std::string folder = ExcludeTrailingPathDelimiter(Dir.Path());
    ASSERT_TRUE(tree.SetSelectedPath(Dir.File("sub")));
    EXPECT_FALSE(tree.SelectedIsCut());

    ASSERT_TRUE(PutShellItemsOnClipboard(folder, {Dir.File("sub")}));
    EXPECT_TRUE(PumpFor([&] { return tree.SelectedIsCut(); })) << "the cut folder is marked";

    EmptyTheClipboard();
    EXPECT_TRUE(PumpFor([&] { return !tree.SelectedIsCut(); })) << "the mark goes with the clipboard's items";
}

namespace {
HMODULE GGivenHandle = nullptr;
UINT GModeWhileLoading = 0;
int GLoads = 0;
HMODULE FakeLoader(const char*)
{
    ++GLoads;
    GModeWhileLoading = GetErrorMode();
    return GGivenHandle;
}
}  // namespace

TEST(ShellLibrary, AHandleBelow32OrAFailedLoadIsNoneAndNoErrorBoxComesMeanwhile)
{
    // The box is allowed before the load, so only the load itself can keep it away.
    const UINT outer = SetErrorMode(0);
    const UINT before = GetErrorMode();
    const struct {
        uintptr_t given;
        uintptr_t answer;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {31, 0}, {32, 32}, {0x10000000, 0x10000000}};
    for (const auto& c : cases) {
        GGivenHandle = reinterpret_cast<HMODULE>(c.given);
        GModeWhileLoading = 0;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(ShellLoadLibrary("pvl-not-loaded.dll", FakeLoader)), c.answer) << c.given;
        EXPECT_TRUE(GModeWhileLoading & SEM_FAILCRITICALERRORS) << c.given;
        EXPECT_EQ(GetErrorMode(), before) << "the error mode comes back";
    }

    // A module already loaded is the one in use, with no load.
    GLoads = 0;
    EXPECT_EQ(ShellLoadLibrary("shell32.dll", FakeLoader), GetModuleHandleA("shell32.dll"));
    EXPECT_EQ(GLoads, 0);

    // The platform's own failures: a missing library and a file that is no library.
    TTempDir dir;
    std::ofstream(dir.File("plain.dll")) << "not a library";
    for (const std::string& name : {std::string("pvl-no-such-library.dll"), dir.File("plain.dll")}) {
        EXPECT_EQ(ShellLoadLibrary(name.c_str()), nullptr) << name;
        EXPECT_EQ(GetErrorMode(), before) << name;
    }
    EXPECT_EQ(ShellLoadLibrary(""), nullptr);
    SetErrorMode(outer);
}

TEST(DropSource, GoesOnWhileItsButtonIsDown)
{
    const struct {
        int button;
        BOOL escape;
        DWORD keys;
        HRESULT answer;
    } cases[] = {
        {1, FALSE, MK_LBUTTON, S_OK},
        {1, FALSE, 0, DRAGDROP_S_DROP},
        {1, TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
        {1, FALSE, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL},
        {2, FALSE, MK_RBUTTON, S_OK},
        {2, FALSE, MK_RBUTTON | MK_MBUTTON, DRAGDROP_S_CANCEL},
        {2, FALSE, MK_LBUTTON, DRAGDROP_S_CANCEL},
        {2, FALSE, MK_SHIFT, DRAGDROP_S_DROP},
    };
    for (const auto& c : cases) {
        auto* source = new TDropSource(c.button);
        EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.answer) << c.button << " " << c.keys;
        EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
        source->Release();
    }
}

TEST_F(ShellTreeTest, APathFoundInPartSelectsTheDeepestNodeReached)
{
    TShellTree& tree = *Dialog->ShellTree1;
    // The branch of "sub" is read now; a folder made later is not in it until a refresh.
    EXPECT_EQ(tree.ChildTexts(Dir.File("sub")), std::vector<std::string>{"deeper"});
    ASSERT_TRUE(tree.SetSelectedPath(Dir.File("sub\\deeper")));
    CreateDirectoryA(Dir.File("sub\\late").c_str(), nullptr);
    CreateDirectoryA(Dir.File("sub\\late\\inner").c_str(), nullptr);
    EXPECT_FALSE(tree.SetSelectedPath(Dir.File("sub\\late\\inner")));
    EXPECT_EQ(tree.SelectedPath(), Dir.File("sub"));
}

TEST_F(ShellTreeTest, KeysRunAfterTheTreeViewsOwnAndAltF5ComesAsASystemKey)
{
    TShellTree& tree = *Dialog->ShellTree1;
    const HWND wnd = tree.Handle();
    // Alt+F5 (a system key) refreshes from the root and drops the read children of a
    // collapsed branch.
    ASSERT_EQ(tree.ChildTexts(Dir.File("sub")), std::vector<std::string>{"deeper"});
    const HTREEITEM sub = TreeView_GetSelection(wnd);
    ASSERT_NE(TreeView_GetChild(wnd, sub), nullptr);
    ASSERT_FALSE(TreeView_GetItemState(wnd, sub, TVIS_EXPANDED) & TVIS_EXPANDED);
    SendMessageA(wnd, WM_SYSKEYDOWN, VK_F5, 1 << 29);
    EXPECT_EQ(TreeView_GetChild(wnd, sub), nullptr);
    EXPECT_EQ(tree.SelectedPath(), Dir.File("sub"));

    // Back: the tree view selects the parent, the root here, so the tree re-roots at the
    // desktop keeping that folder selected.
    const std::string folder = ExcludeTrailingPathDelimiter(Dir.Path());
    tree.SetRoot(folder);
    ASSERT_EQ(tree.Root(), folder);
    ASSERT_TRUE(tree.SetSelectedPath(Dir.File("sub")));
    SendMessageA(wnd, WM_KEYDOWN, VK_BACK, 0);
    EXPECT_EQ(tree.Root(), "rsDesktop");
    EXPECT_EQ(tree.SelectedPath(), folder);
}

TEST_F(ShellTreeTest, ARightClickSelectsTheFolderUnderThePointer)
{
    TShellTree& tree = *Dialog->ShellTree1;
    tree.AutoContext = false;  // no shell menu to close
    Dialog->Show();
    SetForegroundWindow(Dialog->Handle());
    const HWND wnd = tree.Handle();
    ASSERT_TRUE(tree.SetSelectedPath(Dir.File("sub\\deeper")));
    const HTREEITEM sub = TreeView_GetParent(wnd, TreeView_GetSelection(wnd));
    TreeView_EnsureVisible(wnd, sub);
    RECT rect{};
    ASSERT_TRUE(TreeView_GetItemRect(wnd, sub, &rect, TRUE));
    POINT at{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(wnd, &at);
    const auto mouse = [&](DWORD flags) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
        in.mi.dx = static_cast<LONG>((at.x * 65536LL + GetSystemMetrics(SM_CXSCREEN) / 2) / GetSystemMetrics(SM_CXSCREEN));
        in.mi.dy = static_cast<LONG>((at.y * 65536LL + GetSystemMetrics(SM_CYSCREEN) / 2) / GetSystemMetrics(SM_CYSCREEN));
        SendInput(1, &in, sizeof in);
    };
    mouse(MOUSEEVENTF_MOVE);
    PumpFor([] { return false; }, 100);
    mouse(MOUSEEVENTF_RIGHTDOWN);
    mouse(MOUSEEVENTF_RIGHTUP);
    EXPECT_TRUE(PumpFor([&] { return tree.SelectedPath() == Dir.File("sub"); }));
    Dialog->Hide();
}

namespace {

// A shell menu with one help text, at command offset 4, that counts the menu messages it gets.
class TFakeShellMenu : public IContextMenu2 {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IContextMenu || iid == IID_IContextMenu2) {
            *out = static_cast<IContextMenu2*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryContextMenu(HMENU, UINT, UINT, UINT, UINT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InvokeCommand(CMINVOKECOMMANDINFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCommandString(UINT_PTR offset, UINT type, UINT*, CHAR* text, UINT size) override
    {
        if (type != GCS_HELPTEXTA || size == 0)
            return E_INVALIDARG;
        if (offset == 4) {
            lstrcpynA(text, "Opens the folder.", static_cast<int>(size));
            return S_OK;
        }
        if (offset == 5) {
            text[0] = '\0';
            return S_OK;
        }
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE HandleMenuMsg(UINT, WPARAM, LPARAM) override
    {
        ++Handled;
        return S_OK;
    }
    int Handled = 0;
};

}  // namespace

TEST_F(ShellTreeTest, ShellMenuMessagesGoToTheMenuAndASelectedItemsHelpBecomesTheHint)
{
    TFakeShellMenu menu;
    const struct {
        UINT item, flags;
        const char* text;
    } cases[] = {
        {5, 0, "Opens the folder."},
        {5, MF_POPUP, "\t"},
        {5, MF_SEPARATOR, "\t"},
        {6, 0, "\t"},  // an empty help text
        {7, 0, "\t"},  // none
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShellMenuHelpText(&menu, c.item, c.flags), c.text) << c.item << " " << c.flags;

    Application->SetHint("");
    EXPECT_FALSE(ShellContextMenuMessage(&menu, WM_MENUSELECT, MAKEWPARAM(5, 0), 0, false));
    EXPECT_EQ(Application->Hint(), "");
    EXPECT_FALSE(ShellContextMenuMessage(&menu, WM_MENUSELECT, MAKEWPARAM(5, 0), 0, true));
    EXPECT_EQ(Application->Hint(), "Opens the folder.");
    EXPECT_FALSE(ShellContextMenuMessage(&menu, WM_MENUSELECT, MAKEWPARAM(5, MF_POPUP), 0, true));
    EXPECT_EQ(Application->Hint(), "\t");

    for (const UINT msg : {WM_INITMENUPOPUP, WM_DRAWITEM, WM_MEASUREITEM, WM_MENUCHAR})
        EXPECT_TRUE(ShellContextMenuMessage(&menu, msg, 0, 0, true)) << msg;
    EXPECT_EQ(menu.Handled, 4);
    EXPECT_FALSE(ShellContextMenuMessage(&menu, WM_COMMAND, 0, 0, true));
    EXPECT_FALSE(ShellContextMenuMessage(nullptr, WM_DRAWITEM, 0, 0, true));
    EXPECT_EQ(menu.Handled, 4);
}
