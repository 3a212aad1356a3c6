// The play-list window with its real list view and status bar under Wine: rows follow the
// list's events, the playing row's icon and style, double click and removal.
#include "playlist/PlaylistUnit.h"

#include "engine/CommonUnit.h"
#include "framework/ComboBox.h"
#include "framework/ExtCtrls.h"
#include "framework/ListView.h"
#include "menus/MenuItem2000.h"
#include "tests/playlist/PlayListFakes.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/ScreenCapture.h"
#include "framework/Buttons.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace pvltest;

namespace {

// Builds the form with a host whose callbacks record into the fixture's fields (Played, Changes,
// Releases, Asked) and answer from fields the tests set (State, ChosenFile, Answer, MediaFiles).
class PlaylistFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TPlaylistFormHost host;
        host.FilterState = [this] { return State; };
        // Marks the played index as playing in the list, so row icons and styles change as they
        // would with a real player. The bool argument is ignored, and the call always reports
        // success.
        host.PlayInList = [this](int index, bool) {
            Played.push_back(index);
            Form->List()->SetPlayingIndex(index);
            return true;
        };
        host.PlayListChanged = [this] { ++Changes; };
        host.ReleasePlayListButton = [this] { ++Releases; };
        // Logs "save" or "open" into the same vector as the yes/no question texts, so tests can
        // check the order of question and dialog. An empty ChosenFile stands for a cancelled
        // dialog.
        host.ChooseListFile = [this](bool save, std::string& fileName) {
            Asked.push_back(save ? "save" : "open");
            fileName = ChosenFile;
            return !ChosenFile.empty();
        };
        host.ChooseMediaFiles = [this] { return MediaFiles; };
        host.AskYesNo = [this](const std::string& text) {
            Asked.push_back(text);
            return Answer;
        };
        Form = App.CreateForm<TPlaylistForm>(&Engine, &Windows, host);
        // Creates the window handles, so the list view and status bar exist before any test adds
        // rows or reads them.
        Form->HandleNeeded();
    }

    void AddEntries(const std::vector<TPlayListItem>& items)
    {
        // AddFileNotify appends a row by name and returns its index. SetItem then fills in the
        // title, length and state, the same change a detail fetch delivers.
        for (const TPlayListItem& item : items)
            Form->List()->SetItem(Form->List()->AddFileNotify(item.FileName), item);
    }

    TFakeEngine Engine;
    TFakeWindows Windows;
    TPlaylistForm* Form = nullptr;
    // Starts stopped, so a removal plays nothing unless a test sets the state to running.
    uint8_t State = esStopped;
    std::vector<int> Played;
    int Changes = 0, Releases = 0;
    std::string ChosenFile;
    bool Answer = false;
    std::vector<std::string> Asked, MediaFiles;
    // Last, so the form it frees still finds the fakes and the fields its host writes.
    TApplication App;
};

}  // namespace

TEST_F(PlaylistFormTest, RowsAndStatusFollowTheList)
{
    EXPECT_EQ(Form->StatusBar1->PanelText(0), "No file(s)");
    EXPECT_EQ(Form->StatusBar1->PanelText(1), "Total:      ");

    // The second entry has no title and an unknown length, so it shows its file name and an empty
    // length cell, and it adds nothing to the total.
    AddEntries({{"C:\\m\\one.mp3", "First", 37234, plsOpened}, {"C:\\m\\two.mp3", "", -1, plsNotOpened}});
    TListView& rows = *Form->ListView1;
    ASSERT_EQ(rows.Count(), 2);
    EXPECT_EQ(rows.Caption(0), "First");
    EXPECT_EQ(rows.SubItem(0, 0), "01:02:03");
    EXPECT_EQ(rows.Caption(1), "two.mp3");
    EXPECT_EQ(rows.SubItem(1, 0), "");
    EXPECT_EQ(rows.ImageIndex(0), 2);
    EXPECT_EQ(Form->StatusBar1->PanelText(0), "2 file(s)");
    EXPECT_EQ(Form->StatusBar1->PanelText(1), "Total: 01:02:03      ");
    EXPECT_GT(Changes, 0);

    // The detail fetch's result arrives as a change of the row.
    Form->List()->SetItem(1, {"C:\\m\\two.mp3", "Second", 600, plsOpened});
    EXPECT_EQ(rows.Caption(1), "Second");
    EXPECT_EQ(Form->StatusBar1->PanelText(1), "Total: 01:03:03      ");

    Form->List()->DeleteItem(0);
    EXPECT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.Caption(0), "Second");
    Form->List()->Clear();
    EXPECT_EQ(rows.Count(), 0);
    EXPECT_EQ(Form->StatusBar1->PanelText(0), "No file(s)");
}

TEST_F(PlaylistFormTest, PlayingRowIconAndDoubleClick)
{
    // Row b has plsNotFound, and the double click plays the single selected row, index 2.
    AddEntries({{"a.mp3", "A", 10, plsOpened}, {"b.mp3", "B", 10, plsNotFound}, {"c.mp3", "C", 10, plsOpened}});
    TListView& rows = *Form->ListView1;
    rows.SetSelected(2, true);
    Form->ListView1DblClick();
    EXPECT_EQ(Played, std::vector<int>{2});
    EXPECT_EQ(rows.ImageIndex(2), 3);
    Form->List()->SetPlayingIndex(1);
    // When playing moves to row 1, row 2 returns to icon 2. Row 1 keeps icon 0 because a not-found
    // state wins over playing.
    EXPECT_EQ(rows.ImageIndex(2), 2);  // the old row gets its plain icon back
    EXPECT_EQ(rows.ImageIndex(1), 0);  // a missing file keeps its icon
    // Changing the playing row does not move the selection.
    EXPECT_EQ(Form->SelectedIndex(), 2);
}

TEST_F(PlaylistFormTest, RemovingThePlayingRowPlaysTheFollowUpOnlyWhileRunning)
{
    // One form serves all three states, so each pass clears the list and the played log first.
    for (const uint8_t state : {esRunning, esStopped, esPaused}) {
        SCOPED_TRACE(static_cast<int>(state));
        Form->List()->Clear();
        Played.clear();
        AddEntries({{"0.mp3", "0", 1, 2}, {"1.mp3", "1", 1, 2}, {"2.mp3", "2", 1, 2},
                    {"3.mp3", "3", 1, 2}, {"4.mp3", "4", 1, 2}, {"5.mp3", "5", 1, 2}});
        Form->List()->SetPlayingIndex(2);
        for (const int row : {1, 2, 4})
            Form->ListView1->SetSelected(row, true);
        State = state;
        // Rows 1, 2 and 4 go, and 0, 3 and 5 remain. Row 3 therefore sits at index 1, and that
        // index is played only while running.
        Form->Remove1Click();
        ASSERT_EQ(Form->ListView1->Count(), 3);
        EXPECT_EQ(Form->ListView1->Caption(1), "3");
        EXPECT_EQ(Played, state == esRunning ? std::vector<int>{1} : std::vector<int>{});
        EXPECT_GT(Engine.Closes, 0);  // the playing entry was deleted
        State = esStopped;
    }
}

TEST_F(PlaylistFormTest, DroppedRowsMoveAndThePlayingMarkStays)
{
    AddEntries({{"a.mp3", "A", 1, 2}, {"b.mp3", "B", 1, 2}, {"c.mp3", "C", 1, 2},
                {"d.mp3", "D", 1, 2}, {"e.mp3", "E", 1, 2}});
    Form->List()->SetPlayingIndex(1);
    const auto captions = [this] {
        std::string text;
        for (int i = 0; i < Form->ListView1->Count(); ++i)
            text += Form->ListView1->Caption(i);
        return text;
    };
    Form->ListView1->SetSelected(1, true);
    // B is dropped on D. The list view and the underlying list both reorder, and the playing mark
    // and the selection follow B from index 1 to index 2.
    Form->ListView1DragDrop(3);
    EXPECT_EQ(captions(), "ACBDE");
    EXPECT_EQ(Names(*Form->List()), (std::vector<std::string>{"a.mp3", "c.mp3", "b.mp3", "d.mp3", "e.mp3"}));
    EXPECT_EQ(Form->List()->GetPlayingIndex(), 2);
    EXPECT_EQ(Form->ListView1->SelectedIndexes(), std::vector<int>{2});

    Form->ListView1->SetSelected(2, false);
    Form->ListView1->SetSelected(4, true);
    // E moves from index 4 to the top, so B, still playing, shifts from index 2 to index 3.
    Form->ListView1DragDrop(0);
    EXPECT_EQ(captions(), "EACBD");
    EXPECT_EQ(Form->List()->GetPlayingIndex(), 3);
}

TEST_F(PlaylistFormTest, PopupFollowsRowsAndSelection)
{
    // With no rows and nothing selected, Remove and New playlist are disabled.
    Form->PopupMenu20001Popup();
    EXPECT_FALSE(Form->Remove1->Enabled);
    EXPECT_FALSE(Form->Newplaylist1->Enabled);
    AddEntries({{"a.mp3", "A", 10, plsOpened}});
    Form->ListView1->SetSelected(0, true);
    Form->PopupMenu20001Popup();
    EXPECT_TRUE(Form->Remove1->Enabled);
    EXPECT_TRUE(Form->Newplaylist1->Enabled);
    EXPECT_TRUE(Form->AddToFavorit1->Enabled);

    // The selected rows go to the favourites in the install folder's "Data" folder.
    TTempDir install;
    // The Data folder must exist before the favourites can be written into it, and the fake
    // windows object reports the temporary folder as the install folder.
    CreateDirectoryA(install.File("Data").c_str(), nullptr);
    Windows.Folder = install.Path();
    Form->AddToFavorit1Click();
    // A separate TPlayList reloads the favourites from disk, so the check sees what was written
    // rather than any in-memory state.
    TPlayList favourites(&Engine, &Windows);
    ASSERT_TRUE(favourites.LoadPredefList(plFavorits));
    ASSERT_EQ(favourites.ItemCount(), 1);
    EXPECT_EQ(ExtractFileName(Names(favourites)[0]), "a.mp3");
    Form->Newplaylist1Click();
    EXPECT_EQ(Form->ListView1->Count(), 0);
}

TEST_F(PlaylistFormTest, ListsSaveLoadAndAreChosenByKind)
{
    TTempDir dir;
    const TPlaylistComboModel& combo = Form->Combo();
    ASSERT_EQ(Form->Playlist_ComboBox->Items(), (std::vector<std::string>{"Favorites", "Last Played"}));

    // A new list: nothing to ask while it is empty.
    Form->NewPlaylistBtnClick();
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(combo.Text(), "New Playlist...");

    // Yes, then a cancelled save, keeps the list and the combo.
    AddEntries({{dir.File("a.mp3"), "A", 10, plsOpened}, {dir.File("b.mp3"), "B", 20, plsOpened}});
    Answer = true;
    Form->NewPlaylistBtnClick();
    // Yes leads to the save dialog, which is cancelled because ChosenFile is empty, so the rows
    // and the new-list item stay.
    EXPECT_EQ(Asked, (std::vector<std::string>{"Current playlist haven't been saved.\r\nSave it now?", "save"}));
    EXPECT_EQ(Form->List()->ItemCount(), 2);
    EXPECT_EQ(combo.Text(), "New Playlist...");

    // A failed save is reported and leaves the combo as it was.
    ChosenFile = dir.File("missing\\party.pls");
    // The missing folder makes the save fail: one message is shown, and the combo keeps its three
    // items (the new-list item plus the two predefined ones).
    Form->SavePlaylistBtnClick();
    EXPECT_EQ(Windows.Messages.size(), 1u);
    EXPECT_EQ(combo.Items().size(), 3u);

    ChosenFile = dir.File("party.pls");
    // After a successful save, the file's item sits at the top and is selected, and the new-list
    // item is gone.
    Form->SavePlaylistBtnClick();
    EXPECT_TRUE(FileExists(ChosenFile));
    EXPECT_EQ(Form->Playlist_ComboBox->Items(), (std::vector<std::string>{"party", "Favorites", "Last Played"}));
    EXPECT_EQ(Form->Playlist_ComboBox->ItemIndex(), 0);

    // A saved list is not asked about; choosing it loads it again.
    Form->NewPlaylistBtnClick();
    // The failed and the successful save each logged "save", which brings Asked to 4, so this
    // click asked nothing about the saved list.
    EXPECT_EQ(Asked.size(), 4u);
    EXPECT_EQ(Form->List()->ItemCount(), 0);
    // Index 1 is the saved list here, as the following text check confirms, and the change event
    // loads its two entries again.
    Form->Playlist_ComboBox->SetItemIndex(1);
    Form->Playlist_ComboBoxChange();
    EXPECT_EQ(combo.Text(), "party");
    EXPECT_FALSE(combo.HasNewPlaylist());
    EXPECT_EQ(Names(*Form->List()), (std::vector<std::string>{dir.File("a.mp3"), dir.File("b.mp3")}));

    // A list file that went: the message and an empty list.
    DeleteFileA(dir.File("party.pls").c_str());
    // Choosing the list again after its file was deleted shows the not-found message and leaves
    // the list empty.
    Form->Playlist_ComboBoxChange();
    EXPECT_EQ(Windows.Messages.back(), "File not found !!!!");
    EXPECT_EQ(Form->List()->ItemCount(), 0);

    // Loading by button puts the list at the top.
    Form->SaveListFile(dir.File("second.m3u"));
    ChosenFile = dir.File("second.m3u");
    Form->LoadPlaylistBtnClick();
    EXPECT_EQ(combo.Text(), "second");
    Form->ClearListChoice();
    EXPECT_EQ(Form->Playlist_ComboBox->ItemIndex(), -1);
}

TEST_F(PlaylistFormTest, AddFilesAddsOneOrSeveral)
{
    // MediaFiles is empty here, which the form treats as a cancelled dialog.
    Form->AddFiles1Click();  // cancelled
    EXPECT_EQ(Form->List()->ItemCount(), 0);
    MediaFiles = {"C:\\m\\one.mp3"};
    Form->AddFiles1Click();
    EXPECT_EQ(Form->ListView1->Count(), 1);
    EXPECT_TRUE(Form->Timer1->Enabled());  // the one file's details are fetched too
    // One timer tick fetches the only pending file's details and then stops the timer.
    Form->Timer1Timer();
    EXPECT_FALSE(Form->Timer1->Enabled());
    MediaFiles = {"C:\\m\\two.mp3", "C:\\m\\three.mp3"};
    // Several files are appended in the order the dialog returned them.
    Form->AddFiles1Click();
    EXPECT_EQ(Names(*Form->List()), (std::vector<std::string>{"C:\\m\\one.mp3", "C:\\m\\two.mp3", "C:\\m\\three.mp3"}));
    EXPECT_EQ(Form->ListView1->Count(), 3);
}

TEST_F(PlaylistFormTest, DragDropsOnlyOnTheListAndEndsWithItsCapture)
{
    AddEntries({{"a.mp3", "A", 1, 2}, {"b.mp3", "B", 1, 2}, {"c.mp3", "C", 1, 2}});
    TListView* list = Form->ListView1;
    const auto captions = [list] {
        std::string text;
        for (int i = 0; i < list->Count(); ++i)
            text += list->Caption(i);
        return text;
    };
    RECT client{};
    GetClientRect(list->Handle(), &client);
    // Selects only the given row, starts a drag and releases at list-client coordinates.
    const auto drag = [list](int row, int x, int y) {
        for (int i = 0; i < list->Count(); ++i)
            list->SetSelected(i, i == row);
        list->OnBeginDrag(list);
        list->OnMouseUp(list, mbLeft, TShiftState{}, x, y);
    };
    // Released outside the list: nothing moves.
    const POINT outside[] = {{-5, 10}, {client.right + 5, 10}, {10, client.bottom + 5}, {10, -30}};
    for (const POINT at : outside) {
        drag(0, at.x, at.y);
        EXPECT_EQ(captions(), "ABC") << at.x << "," << at.y;
    }
    // Released on the list below the rows: the row goes to the end.
    drag(0, 10, client.bottom - 2);
    EXPECT_EQ(captions(), "BCA");
    EXPECT_EQ(Names(*Form->List()), (std::vector<std::string>{"b.mp3", "c.mp3", "a.mp3"}));

    // Another window takes the mouse mid-drag: the next plain click on a row drops nothing.
    RECT row2{};
    ListView_GetItemRect(list->Handle(), 2, &row2, LVIR_BOUNDS);
    for (int i = 0; i < list->Count(); ++i)
        list->SetSelected(i, i == 0);
    list->OnBeginDrag(list);
    // Taking the capture away ends the drag, so the later mouse-up over a row is a plain click and
    // moves nothing.
    SetCapture(Form->Handle());
    ReleaseCapture();
    list->OnMouseUp(list, mbLeft, TShiftState{}, row2.left + 5, (row2.top + row2.bottom) / 2);
    EXPECT_EQ(captions(), "BCA");
    // A drag that keeps its capture drops on that row.
    drag(0, row2.left + 5, (row2.top + row2.bottom) / 2);
    EXPECT_EQ(captions(), "CBA");
}

// What a person sees: the glyph buttons with their hints, the rows' state icons, the combo
// drawn with the predefined lists' icons, the window's font, and nothing overlapping.
TEST_F(PlaylistFormTest, ShowsGlyphButtonsRowIconsAndTheDrawnCombo)
{
    AddEntries({{"C:\\m\\one.mp3", "One", 10, plsOpened}, {"C:\\m\\two.mp3", "Two", 10, plsNotFound}});
    Form->LoadPredefList(plFavorits);
    Form->SetBounds(40, 40, 248, 381);
    Form->Show();
    const DWORD start = GetTickCount();
    // Pumps messages for half a second so the window is painted before the checks and screen
    // captures. The unsigned DWORD subtraction stays correct if the tick count wraps.
    while (GetTickCount() - start < 500) {
        App.ProcessMessages();
        Sleep(10);
    }

    const struct {
        TSpeedButton* Button;
        const char* Hint;
    } buttons[] = {{Form->NewPlaylistBtn, "New Playlist"}, {Form->LoadPlaylistBtn, "Load Playlist"},
                   {Form->SavePlaylistBtn, "Save playlist"}};
    for (const auto& b : buttons) {
        EXPECT_FALSE(b.Button->Glyph().Empty()) << b.Hint;
        EXPECT_EQ(b.Button->Hint, b.Hint);
        EXPECT_TRUE(b.Button->ShowHint);
        EXPECT_TRUE(b.Button->Flat);
        EXPECT_EQ(b.Button->Width(), 23);
        EXPECT_EQ(b.Button->Height(), 22);
    }
    // The save button's right edge must sit 2 pixels inside the panel's right edge.
    EXPECT_EQ(Form->SavePlaylistBtn->Left() + 23, Form->Panel1->Width() - 2) << "at the right edge";

    const HIMAGELIST rowIcons = ListView_GetImageList(Form->ListView1->Handle(), LVSIL_SMALL);
    ASSERT_NE(rowIcons, nullptr);
    // The row image list holds four icons, which matches the indexes 0 to 3 that the row-icon
    // helpers return.
    EXPECT_EQ(ImageList_GetImageCount(rowIcons), 4);

    const HWND combo = Form->Playlist_ComboBox->Handle();
    EXPECT_TRUE(GetWindowLongA(combo, GWL_STYLE) & CBS_OWNERDRAWFIXED);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0), 16);
    EXPECT_EQ(Form->Combo().Text(), "Favorites");
    // The favourites' star in the edit part, left of the text.
    RECT edit{};
    GetWindowRect(combo, &edit);
    // Samples the combo's edit part just left of its text and expects more than 20 pixels of the
    // star's colour.
    const std::vector<uint32_t> icon = CaptureScreen(TRect(edit.left + 3, edit.top + 3, edit.left + 21, edit.bottom - 3));
    EXPECT_GT(std::count_if(icon.begin(), icon.end(), [](uint32_t p) { return (p & 0xFFFFFF) == 0xFAC814; }), 20)
        << "the star";

    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(Form->ListView1->Handle(), WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(font.lfHeight, -11);
    EXPECT_EQ(Form->Font.Color(), clWhite);

    // Each layout fault found becomes its own failure, so one run reports every overlap.
    for (const std::string& fault : LayoutFaults(Form->Handle()))
        ADD_FAILURE() << fault;
    RECT r{};
    GetWindowRect(Form->Handle(), &r);
    // Saves a screenshot of the whole window for a person to look at, with no check attached.
    SaveJpeg(CaptureScreen(TRect(r)), TRect(r), "playlist_window.jpg");
}
