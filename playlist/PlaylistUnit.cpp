/*
 * Builds the play-list window in code and keeps it in step with a TPlayList that the form owns.
 * The play list reports changes through OnChange and OnIndexChange, which add, change or remove
 * rows, set row icons and refresh the status bar. The list view is owner-data, so each shown row
 * reads its text, colours and tip from the play list when it is drawn. The combo's items live in a
 * TPlaylistComboModel and are copied into the control by SyncCombo after every change to the
 * model. Dialogs, playback, engine state and docking go through the host callbacks, and row drags
 * run on mouse capture and become play-list moves through PlaylistDragMoves.
 */
#include "playlist/PlaylistUnit.h"

#include "engine/CommonUnit.h"
#include "engine/ShownNames.h"
#include "framework/ComboBox.h"
#include "framework/Dialogs.h"
#include "framework/ExtCtrls.h"
#include "framework/Buttons.h"
#include "framework/FileDialogs.h"
#include "framework/ImgList.h"
#include "framework/ListView.h"
#include "framework/WinHandles.h"
#include "framework/StdCtrls.h"
#include "framework/SysUtils.h"
#include "menus/PopupMenu2000.h"
#include "menus/WindowSkin.h"
#include "playlist/AddDirUnit.h"
#include "playlist/ShellCtrls.h"
#include "playlist/ShellDrop.h"

#include <algorithm>
#include <tuple>

namespace {

// A row's caption with the file's real name: a file reached by its short name shows the name
// it has.
std::wstring ShownRowCaption(const TPlayListItem& item)
{
    return item.Title.empty() ? ShownRealName(item.FileName) : AnsiToWide(item.Title);
}

}  // namespace

// Every control and menu item is made here, and the play list's events are wired last, once the
// rows, status bar and combo they touch exist.
TPlaylistForm::TPlaylistForm(TComponent* owner, IPlayListEngine* engine, IPlayListWindows* windows,
                             TPlaylistFormHost host)
    : TForm(owner), FPlayList(std::make_unique<TPlayList>(engine, windows)), FHost(std::move(host)), FWindows(windows)
{
    Name = "PlaylistForm";
    SetCaption("Playlist...");
    BorderStyle = bsSizeToolWin;
    SetBounds(0, 0, 248, 381);
    Font.SetName("MS Sans Serif");
    Font.SetHeight(-11);
    Font.SetColor(clWhite);
    // The floating bounds start as the form's own. Undocking uses them, and so does a dock that
    // brings no dock width.
    FFloatingBounds = BoundsRect();

    // The row icons are a raw image-list handle with magenta as transparent. The form owns it and
    // destroys it in the destructor, after the list view that shows it.
    ImageList1 = ImageList_LoadImageA(GetModuleHandleA(nullptr), "PLAYLIST_STATES", 16, 0, RGB(255, 0, 255),
                                      IMAGE_BITMAP, LR_CREATEDIBSECTION);
    ImageList2 = NewComponent<TImageList>(this, 16, 16);
    ImageList2->TransparentColor = RGB(255, 0, 255);
    ImageList2->LoadFromResource("PLAYLIST_LISTS");
    ButtonImages = NewComponent<TImageList>(this, 16, 16);
    ButtonImages->TransparentColor = RGB(255, 0, 255);
    ButtonImages->LoadFromResource("PLAYLIST_BUTTONS");

    Panel1 = NewComponent<TPanel>(this);
    Panel1->Name = "Panel1";
    Panel1->SetBounds(0, 0, 240, 25);
    Panel1->SetAlign(alTop);
    Panel1->OnResize = [this](TObject*) { Panel1Resize(); };
    Panel1->SetParent(this);
    Playlist_ComboBox = NewComponent<TComboBox>(this);
    Playlist_ComboBox->Name = "Playlist_ComboBox";
    Playlist_ComboBox->Style = csOwnerDrawFixed;
    Playlist_ComboBox->ItemHeight = 16;
    Playlist_ComboBox->SetBounds(2, 2, 163, 22);
    Playlist_ComboBox->OnChange = [this](TObject*) { Playlist_ComboBoxChange(); };
    Playlist_ComboBox->OnDrawItem = [this](TComboBox*, int index, HDC dc, const TRect& rect, UINT state) {
        Playlist_ComboBoxDrawItem(index, dc, rect, state);
    };
    Playlist_ComboBox->SetParent(Panel1);
    int glyph = 0;
    for (auto [button, name, hint] : {std::tuple{&NewPlaylistBtn, "NewPlaylistBtn", "New Playlist"},
                                      {&LoadPlaylistBtn, "LoadPlaylistBtn", "Load Playlist"},
                                      {&SavePlaylistBtn, "SavePlaylistBtn", "Save playlist"}}) {
        *button = NewComponent<TSpeedButton>(this);
        (*button)->Name = name;
        (*button)->Flat = true;
        (*button)->Hint = hint;
        (*button)->ShowHint = true;
        // Glyphs follow the button order: 0 for New, 1 for Load, 2 for Save.
        ButtonImages->GetBitmap(glyph++, RGB(255, 0, 255), (*button)->Glyph());
        (*button)->SetBounds(0, 1, 23, 22);
        (*button)->SetParent(Panel1);
    }
    // Lays out the buttons and the combo once, now that all three buttons exist.
    Panel1Resize();
    NewPlaylistBtn->OnClick = [this](TObject*) { NewPlaylistBtnClick(); };
    LoadPlaylistBtn->OnClick = [this](TObject*) { LoadPlaylistBtnClick(); };
    SavePlaylistBtn->OnClick = [this](TObject*) { SavePlaylistBtnClick(); };

    OpenPlaylist = NewComponent<TOpenDialog>(this);
    OpenPlaylist->DefaultExt = "m3u";
    OpenPlaylist->Filter = "Supported Playlists|*.M3U;*.PLS|M3U Playlists|*.M3U|PLS Playlists|*.PLS";
    OpenPlaylist->Options.insert(ofFileMustExist);
    SavePlaylist = NewComponent<TOpenDialog>(this);
    SavePlaylist->DefaultExt = "m3u";
    SavePlaylist->Filter = "M3U Playlist|*.M3U|PLS Playlist|*.PLS";
    SavePlaylist->Options.insert(ofPathMustExist);
    // A host may supply its own file chooser and question. Otherwise these defaults use the form's
    // own dialogs; Newplaylist1Click and the load and save buttons call both without checking.
    if (!FHost.ChooseListFile)
        FHost.ChooseListFile = [this](bool save, std::string& fileName) {
            return save ? ExecuteSaveDialog(*SavePlaylist, Handle(), fileName)
                        : ExecuteOpenDialog(*OpenPlaylist, Handle(), fileName);
        };
    if (!FHost.AskYesNo)
        FHost.AskYesNo = [this](const std::string& text) { return AskYesNo(Handle(), text, Caption()); };

    StatusBar1 = NewComponent<TStatusBar>(this);
    StatusBar1->Name = "StatusBar1";
    StatusBar1->SetPanelWidths({130, 100});
    StatusBar1->OnResize = [this](TObject*) { StatusBar1Resize(); };
    StatusBar1->SetParent(this);

    ListView1 = NewComponent<TListView>(this);
    ListView1->Name = "ListView1";
    // The rows' texts come from the entries when a row is shown: a long list is made at once.
    ListView1->OwnerData = true;
    // Called with the index of each row as it is shown. The time column is empty for an unknown
    // (negative) length.
    ListView1->OnData = [this](TListView*, int row, TListRowTexts& texts) {
        TPlayListItem item;
        FPlayList->GetItem(row, item);
        texts.Caption = ShownRowCaption(item);
        texts.SubItems = {PlaylistLengthText(item.Length)};
    };
    ListView1->SetColor(clBlack);
    ListView1->FontColor = 0xC0C0C0;  // silver
    ListView1->Columns = {{"Name", LVSCW_AUTOSIZE_USEHEADER}, {"Time", 80}};
    ListView1->ColumnClick = false;
    ListView1->SmallImages = ImageList1;
    ListView1->SetAlign(alClient);
    ListView1->OnDblClick = [this](TObject*) { ListView1DblClick(); };
    ListView1->OnCustomDrawItem = [this](TListView*, int row, TColor& background, TColor& text, bool& bold) {
        TPlayListItem item;
        FPlayList->GetItem(row, item);
        // The playing row is coloured by its index alone, whether or not the engine runs, while
        // its icon also needs the engine running.
        const TPlaylistRowStyle style = PlaylistRowStyle(item.State, row == FPlayList->GetPlayingIndex(),
                                                         static_cast<uint32_t>(ListView1->Color()),
                                                         static_cast<uint32_t>(ListView1->FontColor));
        background = static_cast<TColor>(style.Background);
        text = static_cast<TColor>(style.Text);
        bold = style.Bold;
    };
    ListView1->OnInfoTip = [this](TListView*, int row) {
        TPlayListItem item;
        FPlayList->GetItem(row, item);
        return item.FileName;
    };
    ListView1->OnBeginDrag = [this](TObject*) {
        // Mouse capture makes moves and the release reach the list even outside it. The target and
        // cursor are set at once for the point where the drag began.
        SetCapture(ListView1->Handle());
        FDragging = true;
        POINT at{};
        GetCursorPos(&at);
        ScreenToClient(ListView1->Handle(), &at);
        ListView1DragOver(at.x, at.y);
    };
    // A dialog or another window taking the mouse ends the drag without a drop.
    ListView1->OnCaptureLost = [this](TObject*) {
        FDragging = false;
        ListView1->SetDropTarget(-1);
    };
    ListView1->OnMouseMove = [this](TObject*, TShiftState, int x, int y) {
        if (FDragging)
            ListView1DragOver(x, y);
    };
    ListView1->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        if (button == mbLeft && FDragging) {
            FDragging = false;
            ListView1->SetDropTarget(-1);
            ReleaseCapture();
            // Only the list itself takes the drop.
            RECT client{};
            GetClientRect(ListView1->Handle(), &client);
            if (PtInRect(&client, POINT{x, y}))
                ListView1DragDrop(ListView1->ItemAt(x, y));
            return;
        }
    };
    ListView1->SetParent(this);

    Money1 = NewWindowSkin(this, "Money1", anVertSlide, 18);
    PopupMenu20001 = NewComponent<TPopupMenu2000>(this);
    PopupMenu20001->SetAnimatedSkin(Money1);
    TMenuItem2000* items = PopupMenu20001->Items();
    Remove1 = items->AddNew("Remove", [this](TObject*) { Remove1Click(); });
    items->AddNew("-");
    Newplaylist1 = items->AddNew("New playlist", [this](TObject*) { Newplaylist1Click(); });
    items->AddNew("-");
    AddToFavorit1 = items->AddNew("Add to favorit", [this](TObject*) { AddToFavorit1Click(); });
    items->AddNew("-");
    AddFiles1 = items->AddNew("Add File(s)", [this](TObject*) { AddFiles1Click(); });
    AddDirectory1 = items->AddNew("Add Directory", [this](TObject*) { AddDirectory1Click(); });
    items->AddNew("-");
    Undock1 = items->AddNew("Undock", [this](TObject*) { Undock1Click(); });
    // Undock stays hidden while the form floats. FormEndDock, Undock1Click and the popup set its
    // visibility.
    Undock1->Visible = false;
    PopupMenu20001->OnPopup = [this](TObject*) { PopupMenu20001Popup(); };
    // The list's context menu: a right click (the list sends it once it has tracked the
    // button itself), the menu key or Shift+F10.
    ListView1->PopupMenu = PopupMenu20001;

    Timer1 = NewComponent<TTimer>(this);
    Timer1->SetEnabled(false);
    // The timer is single-shot: Timer1Timer disables it when it fires.
    Timer1->SetInterval(1000);
    Timer1->OnTimer = [this](TObject*) { Timer1Timer(); };

    DragKind = dkDock;
    OnStartDock = [this](TObject*) { FormStartDock(); };
    OnEndDock = [this](TObject*, TWinControl* target) { FormEndDock(target); };

    // Files dropped on the list reach the main window's message filter.
    OnShow = [this](TObject*) { AcceptDroppedFiles(ListView1->Handle()); };
    OnCloseQuery = [this](TObject*, bool&) {
        // The host is told through ReleasePlayListButton, and the close itself is never refused.
        if (FHost.ReleasePlayListButton)
            FHost.ReleasePlayListButton();
    };

    FPlayList->OnChange = [this](uint8_t code, int32_t index) { PlaylistChanged(code, index); };
    FPlayList->OnIndexChange = [this](uint8_t code, int32_t a, int32_t b) { PlayingIndexChange(code, a, b); };
    // The status bar starts from the play list's current entries, and the combo from the model's
    // Favorites and Last Played items, with nothing selected.
    UpdateStatus();
    SyncCombo();
}

TPlaylistForm::~TPlaylistForm()
{
    RefuseDroppedFiles(ListView1->HandleOrNull());
    // The play list's events are cut before it is destroyed, so none of them reaches a form that
    // is being torn down.
    FPlayList->OnChange = nullptr;
    FPlayList->OnIndexChange = nullptr;
    FPlayList.reset();
    // The list view goes with the form's components; the icons it shows go after it.
    DestroyComponents();
    if (ImageList1)
        ImageList_Destroy(ImageList1);
}

void TPlaylistForm::CreateWindowHandle()
{
    TForm::CreateWindowHandle();
    // The window's font for what the controls write themselves (the list keeps its colour).
    for (TWinControl* control : {static_cast<TWinControl*>(ListView1), static_cast<TWinControl*>(Playlist_ComboBox),
                                 static_cast<TWinControl*>(StatusBar1)})
        SendMessageA(control->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(Font.Handle()), TRUE);
}

void TPlaylistForm::Panel1Resize()
{
    // The three buttons keep to the right edge; the combo takes the width left of them.
    int left = Panel1->Width() - 3 * 24 - 1;
    for (TSpeedButton* button : {NewPlaylistBtn, LoadPlaylistBtn, SavePlaylistBtn}) {
        button->SetBounds(left, 1, 23, 22);
        left += 24;
    }
    Playlist_ComboBox->SetBounds(2, 2, std::max(40, NewPlaylistBtn->Left() - 4), Playlist_ComboBox->Height());
}

void TPlaylistForm::Playlist_ComboBoxDrawItem(int Index, HDC DC, const TRect& Rect, UINT State)
{
    const std::vector<TPlaylistComboItem>& items = FCombo.Items();
    // Index can be -1, as for an empty edit part; then only the background is filled.
    const TPlaylistComboItem* item = Index >= 0 && Index < static_cast<int>(items.size()) ? &items[Index] : nullptr;
    const bool edit = (State & ODS_COMBOBOXEDIT) != 0;
    const bool selected = (State & ODS_SELECTED) != 0;
    const bool icon = item && item->HasIcon();
    COLORREF back = RGB(255, 255, 255), text = RGB(0, 0, 0);
    // Favorites and Last Played draw on the button-face colour with their icon. List files and New
    // Playlist draw on white, and a selected item draws on the highlight colour.
    if (icon) {
        back = GetSysColor(COLOR_BTNFACE);
        text = GetSysColor(COLOR_WINDOWTEXT);
    }
    if (selected) {
        back = GetSysColor(COLOR_HIGHLIGHT);
        text = RGB(255, 255, 255);
    }
    RECT r = Rect;
    const TBrushHandle brush(CreateSolidBrush(back));
    FillRect(DC, &r, brush.Get());
    if (!item)
        return;
    // The edit part draws the icon flush left with text at 18, and dropdown rows indent both by 2.
    // Items with no icon start their text 2 pixels in.
    int textLeft = Rect.left + (edit ? 18 : 20);
    if (icon)
        ImageList2->Draw(DC, Rect.left + (edit ? 0 : 2), Rect.top + (Rect.Height() - ImageList2->Height()) / 2,
                         item->Kind == TPlaylistComboKind::Favorites ? 0 : 1);
    else
        textLeft = Rect.left + 2;
    const std::string caption = item->Caption();
    RECT textRect{textLeft, Rect.top, Rect.right, Rect.bottom};
    SetBkMode(DC, TRANSPARENT);
    SetTextColor(DC, text);
    DrawTextA(DC, caption.c_str(), static_cast<int>(caption.size()), &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (State & ODS_FOCUS)
        DrawFocusRect(DC, &r);
}

int TPlaylistForm::SelectedIndex()
{
    // The first selected row, or -1 when none is selected.
    const std::vector<int> rows = ListView1->SelectedIndexes();
    return rows.empty() ? -1 : rows.front();
}

// False when the host gives no FilterState.
bool TPlaylistForm::IsRunning() const { return FHost.FilterState && FHost.FilterState() == esRunning; }

void TPlaylistForm::AddPlaylistItem(int32_t Index)
{
    TPlayListItem item;
    FPlayList->GetItem(Index, item);
    // The playing icon needs both the playing index and a running engine.
    const bool playing = Index == FPlayList->GetPlayingIndex() && IsRunning();
    ListView1->InsertItem(-1, PlaylistRowCaption(item), {PlaylistLengthText(item.Length)},
                          PlaylistRowIcon(item.State, playing));
}

void TPlaylistForm::ChangePlaylistItem(int32_t Index)
{
    TPlayListItem item;
    FPlayList->GetItem(Index, item);
    const bool playing = Index == FPlayList->GetPlayingIndex() && IsRunning();
    ListView1->SetItem(Index, PlaylistRowCaption(item), {PlaylistLengthText(item.Length)},
                       PlaylistRowIcon(item.State, playing));
}

void TPlaylistForm::PlaylistChanged(uint8_t Code, int32_t Index)
{
    // Deleted and changed indexes must be existing rows. An added index has no row yet, because
    // its row is made here.
    const int32_t rows = ListView1->Count();
    switch (Code) {
    case plcAdded:
        if (Index < 0)
            return;
        AddPlaylistItem(Index);
        break;
    case plcDeleted:
        if (Index < 0 || Index >= rows)
            return;
        ListView1->DeleteItem(Index);
        break;
    case plcChanged:
        if (Index < 0 || Index >= rows)
            return;
        ChangePlaylistItem(Index);
        break;
    case plcCleared:
        ListView1->Clear();
        break;
    // A bulk change rebuilds by count alone. The rows stay owner-data, only their icons are set
    // here, and then the play list's detail thread is started.
    case plcBulkChanged: {
        ListView1->BeginUpdate();
        ListView1->Clear();
        const int32_t count = FPlayList->ItemCount();
        ListView1->SetCount(count);
        const int32_t playing = IsRunning() ? FPlayList->GetPlayingIndex() : -1;
        TPlayListItem item;
        for (int32_t i = 0; i < count; ++i) {
            FPlayList->GetItem(i, item);
            ListView1->SetImageIndex(i, PlaylistRowIcon(item.State, i == playing));
        }
        ListView1->EndUpdate();
        FPlayList->StartDetailThread();
        break;
    }
    default:
        // Unknown codes leave the status alone and notify no one.
        return;
    }
    UpdateStatus();
    if (FHost.PlayListChanged)
        FHost.PlayListChanged();
}

void TPlaylistForm::UpdateStatus()
{
    // Every entry is read on each change, so the cost grows with the length of the list.
    std::vector<int32_t> lengths;
    for (int32_t i = 0; i < FPlayList->ItemCount(); ++i) {
        TPlayListItem item;
        FPlayList->GetItem(i, item);
        lengths.push_back(item.Length);
    }
    const TPlaylistStatusTexts texts = PlaylistStatusTexts(lengths);
    StatusBar1->SetPanelText(0, texts.Files);
    StatusBar1->SetPanelText(1, texts.Total);
}

void TPlaylistForm::PlayingIndexChange(uint8_t Code, int32_t A, int32_t B)
{
    // A is the row that stopped playing and B the one now playing. Either one may be out of range
    // and is then skipped.
    if (Code != plcPlayingIndex)
        return;
    const int32_t rows = ListView1->Count();
    TPlayListItem item;
    if (A >= 0 && A < rows) {
        FPlayList->GetItem(A, item);
        ListView1->SetImageIndex(A, PlaylistRowIcon(item.State, false));
    }
    if (B >= 0 && B < rows) {
        FPlayList->GetItem(B, item);
        // The new row gets its playing icon whatever the engine state, and is scrolled into view.
        ListView1->SetImageIndex(B, PlaylistPlayingRowIcon(item.State));
        ListView1->MakeVisible(B);
    }
    if (FHost.PlayListChanged)
        FHost.PlayListChanged();
}

void TPlaylistForm::ListView1DblClick()
{
    // Plays the first selected row when there is one.
    const int row = SelectedIndex();
    if (row >= 0 && FHost.PlayInList)
        FHost.PlayInList(row, true);
}

void TPlaylistForm::Remove1Click()
{
    // 1.
    const bool running = IsRunning();
    // 2.
    const int32_t rows = ListView1->Count();
    // The engine state, the selection and the follow-up row are all taken from the list as it
    // stands, before any entry is deleted.
    std::vector<bool> selected(static_cast<size_t>(rows));
    for (int32_t i = 0; i < rows; ++i)
        selected[i] = ListView1->Selected(i);
    // The follow-up row is counted after the deletions, so it can be played as it is once they are
    // done. The deletions run from the bottom up, so each index still names its original row.
    const std::optional<int32_t> followUp =
        PlaylistFollowUpRow(selected, FPlayList->GetPlayingIndex(), FPlayList->Shuffle, running);
    // 3.
    for (int32_t i = rows - 1; i >= 0; --i)
        if (selected[i])
            FPlayList->DeleteItem(i);
    // 4.
    if (followUp && FHost.PlayInList)
        FHost.PlayInList(*followUp, true);
}

void TPlaylistForm::Newplaylist1Click()
{
    // 1. Yes with a cancelled or failed save keeps the list.
    if (FCombo.Text() == kNewPlaylistText && FPlayList->ItemCount() > 0 &&
        FHost.AskYesNo("Current playlist haven't been saved.\r\nSave it now?")) {
        // The question is asked only while the combo shows New Playlist and the list has entries.
        // A No answer goes straight to clearing.
        std::string fileName;
        if (!FHost.ChooseListFile(true, fileName) || !SaveListFile(fileName))
            return;
    }
    // 2.
    FPlayList->Clear();
    // 3.
    FCombo.EnsureNewPlaylist();
    // The New Playlist item now stands at the top of the combo, selected.
    SyncCombo();
}

void TPlaylistForm::LoadPlaylistBtnClick()
{
    std::string fileName;
    // A cancelled dialog does nothing.
    if (FHost.ChooseListFile(false, fileName))
        LoadListFile(fileName);
}

void TPlaylistForm::SavePlaylistBtnClick()
{
    std::string fileName;
    // A cancelled dialog does nothing, and a failed save reports through SaveListFile.
    if (FHost.ChooseListFile(true, fileName))
        SaveListFile(fileName);
}

void TPlaylistForm::LoadListFile(const std::string& FileName)
{
    FPlayList->AddPlaylistPath(FileName, true, false);
    // The combo then shows the file at the top, selected, and any New Playlist item goes.
    FCombo.InsertListFile(FileName);
    SyncCombo();
}

bool TPlaylistForm::SaveListFile(const std::string& FileName)
{
    try {
        // The extension .PLS, matched by SameText, writes PLS. Any other extension, or none,
        // writes M3U.
        if (SameText(ExtractFileExt(FileName), ".PLS"))
            FPlayList->SavePLS(FileName);
        else
            FPlayList->SaveM3U(FileName);
    } catch (const std::exception& e) {
        // A failed save shows the error when a windows interface was given, and leaves the combo
        // as it was.
        if (FWindows)
            FWindows->ShowMessage(e.what());
        return false;
    }
    // On success the combo shows the saved file, first and selected.
    FCombo.DropNewPlaylistAtTop();
    FCombo.InsertListFile(FileName);
    SyncCombo();
    return true;
}

void TPlaylistForm::Playlist_ComboBoxChange()
{
    if (FCombo.Items().empty())
        return;
    // The model takes the control's index. An index outside the model's range selects nothing and
    // stops here.
    FCombo.SetItemIndex(Playlist_ComboBox->ItemIndex());
    const TPlaylistComboItem* chosen = FCombo.Selected();
    if (!chosen)
        return;
    // 1. and 2., by kind wherever the item stands.
    switch (chosen->Kind) {
    case TPlaylistComboKind::Favorites: LoadPredefList(plFavorits); break;
    case TPlaylistComboKind::LastPlayed: LoadPredefList(plLastPlayed); break;
    case TPlaylistComboKind::ListFile:
        // A listed file that no longer exists empties the list after a message, and its item stays
        // selected.
        if (FileExists(chosen->FileName)) {
            FPlayList->AddPlaylistPath(chosen->FileName, true, false);
        } else {
            if (FWindows)
                FWindows->ShowMessage("File not found !!!!");
            FPlayList->Clear();
        }
        break;
    // Choosing New Playlist loads nothing.
    case TPlaylistComboKind::NewPlaylist: break;
    }
    // 3.
    FCombo.DropNewPlaylistUnlessSelected();
    // The control is rebuilt from the model, because the drop may have moved the selected index.
    SyncCombo();
}

void TPlaylistForm::LoadPredefList(int Which)
{
    FPlayList->LoadPredefList(Which);
    // Any Which other than plFavorits selects Last Played in the combo.
    FCombo.SelectPredefined(Which == plFavorits ? TPlaylistComboKind::Favorites : TPlaylistComboKind::LastPlayed);
    SyncCombo();
}

void TPlaylistForm::ClearListChoice()
{
    // Leaves the combo's edit part empty without loading anything.
    FCombo.SetItemIndex(-1);
    SyncCombo();
}

void TPlaylistForm::SyncCombo()
{
    std::vector<std::string> captions;
    for (const TPlaylistComboItem& item : FCombo.Items())
        captions.push_back(item.Caption());
    // The whole item list is rebuilt each time, then the model's index is selected, with -1
    // meaning none.
    Playlist_ComboBox->SetItems(captions);
    Playlist_ComboBox->SetItemIndex(FCombo.ItemIndex());
}

void TPlaylistForm::PopupMenu20001Popup()
{
    const TPlaylistPopupStates states = PlaylistPopupStates(ListView1->SelCount(), ListView1->Count(), FCombo.Text());
    Remove1->SetEnabled(states.Remove);
    Newplaylist1->SetEnabled(states.NewPlaylist);
    AddToFavorit1->SetEnabled(states.AddToFavorit);
    // Undock shows only while the form is docked.
    Undock1->SetVisible(!Floating());
}

void TPlaylistForm::FormStartDock()
{
    // Bounds are remembered here for Undock, and for a dock that has no dock width.
    FFloatingBounds = BoundsRect();
}

void TPlaylistForm::FormEndDock(TWinControl* Target)
{
    // Only a dock into DockHost that was actually made counts. Any other target leaves the form as
    // it is.
    if (!Target || Target != DockHost || HostDockSite() != DockHost)
        return;
    // At the right edge as wide as the strip the video window offered, the splitter to its left.
    const int width = DockRect().Width() > 0 ? DockRect().Width() : FFloatingBounds.Width();
    SetAlign(alRight);
    SetBounds(DockHost->ClientRect().Width(), 0, width, Height());
    if (FHost.PlaylistDocked)
        FHost.PlaylistDocked(true);
    Undock1->Visible = true;
}

void TPlaylistForm::Undock1Click()
{
    if (Floating())
        return;
    // The form floats back to the bounds remembered when the dock began.
    ManualFloat(FFloatingBounds);
    if (FHost.PlaylistDocked)
        FHost.PlaylistDocked(false);
    Undock1->Visible = false;
}

void TPlaylistForm::StatusBar1Resize()
{
    // Panel 1 keeps 100 pixels and panel 0 takes the rest.
    StatusBar1->SetPanelWidths({StatusBar1->Width() - 100, 100});
}

void TPlaylistForm::AddDirectory1Click()
{
    // Does nothing while AddDirForm does not exist.
    if (AddDirForm)
        AddDirectoryResult(AddDirForm->ShowModal());
}

void TPlaylistForm::AddDirectoryResult(int ModalResult)
{
    if (!AddDirForm || ModalResult != mrOk)
        return;
    const std::string path = AddDirForm->ShellTree1->SelectedPath();
    // The chosen folder must be non-empty and must exist. The check box's state goes with it to
    // AddPlaylistPath.
    if (!path.empty() && DirectoryExists(path))
        FPlayList->AddPlaylistPath(path, false, AddDirForm->CheckBox1->Checked());
}

void TPlaylistForm::ListView1DragOver(int X, int Y)
{
    // Only the list itself takes the drop: over it the drag cursor and the row the rows would
    // go before, elsewhere the no-drop cursor.
    RECT client{};
    GetClientRect(ListView1->Handle(), &client);
    const bool accepted = PtInRect(&client, POINT{X, Y}) != FALSE;
    ListView1->SetDropTarget(accepted ? ListView1->ItemAt(X, Y) : -1);
    SetCursor(CursorHandle(accepted ? crDrag : crNoDrop));
}

void TPlaylistForm::ListView1DragDrop(int32_t Target)
{
    const std::vector<int> selected = ListView1->SelectedIndexes();
    const std::vector<int32_t> rows(selected.begin(), selected.end());
    const std::vector<TPlaylistMove> moves = PlaylistDragMoves(ListView1->Count(), rows, Target);
    if (moves.empty())
        return;
    for (const TPlaylistMove& move : moves)
        FPlayList->MoveItem(move.From, move.To);
    // The list reports moves without rows: the rows are refreshed from the entries, and the
    // moved ones stay selected.
    std::vector<int32_t> order(static_cast<size_t>(ListView1->Count()));
    // order replays the moves on row identities. For four rows with row 0 dropped on row 2, the
    // move is (0, 1) and order becomes 1, 0, 2, 3, so row 1 ends up selected.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int32_t>(i);
    for (const TPlaylistMove& move : moves) {
        const int32_t moved = order[move.From];
        order.erase(order.begin() + move.From);
        order.insert(order.begin() + move.To, moved);
    }
    ListView1->BeginUpdate();
    for (int32_t i = 0; i < static_cast<int32_t>(order.size()); ++i) {
        // Every row is refreshed, because any of them may now hold a different entry.
        ChangePlaylistItem(i);
        ListView1->SetSelected(i, std::find(rows.begin(), rows.end(), order[i]) != rows.end());
    }
    ListView1->EndUpdate();
    if (FHost.PlayListChanged)
        FHost.PlayListChanged();
}

void TPlaylistForm::AddToFavorit1Click()
{
    const std::vector<int> rows = ListView1->SelectedIndexes();
    // Passes the indexes of the selected rows.
    FPlayList->AddToFavorits(std::vector<int32_t>(rows.begin(), rows.end()));
}

void TPlaylistForm::AddFiles1Click()
{
    if (!FHost.ChooseMediaFiles)
        return;
    const std::vector<std::string> names = FHost.ChooseMediaFiles();
    // A single file is added through AddFileNotify. Several files go in together as one list.
    if (names.size() == 1) {
        FPlayList->AddFileNotify(names.front());
        // One file is fetched too: the timer starts the detail thread once.
        Timer1->SetEnabled(true);
    } else if (names.size() > 1) {
        TStringList list;
        for (const std::string& name : names)
            list.Add(name);
        FPlayList->AddPlaylistList(list, false);
    }
}

void TPlaylistForm::Timer1Timer()
{
    // The timer is disabled first, so each enabling starts the detail thread only once.
    Timer1->SetEnabled(false);
    FPlayList->StartDetailThread();
}
