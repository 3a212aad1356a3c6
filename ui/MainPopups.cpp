// The main window's caption strip, its popup menus and their handlers, the settings dialog's
// road, the colour theme and the application's activation events.
#include "ui/Control_Unit.h"
#include "ui/DisplayPanelCore.h"

#include "ui/MainPopupsCore.h"
#include "ui/SettingsModel.h"
#include "ui/SettingsUnitCore.h"
#include "ui/SnapShot_Unit.h"
#include "ui/Video_Unit.h"

#include "menus/WindowSkin.h"

#include "engine/History.h"
#include "engine/ShellAssociation.h"
#include "engine/ShownNames.h"
#include "playlist/PlayList.h"

namespace {
// Side of each square face glyph in pixels, used both as the image list's cell size and for the
// buttons' bounds and offsets.
constexpr int kFaceGlyph = 12;
// Indices into Face_Images, the order the glyphs take in the resource strip.
constexpr int kMenuGlyph = 0, kMinimizeGlyph = 1, kCloseGlyph = 2;

// Indexed by visual mode; its six entries match the loop bound in CreateMenus and the range check
// in VisualsPopupMenuPopup.
const char* const VisualModeNames[6] = {"None", "Spectrum Analyser", "Spectrum Analyser (Full)", "Waveform",
                                        "Waveform (Filled)", "VU's"};
}

void TControlForm::CreateCaptionStrip()
{
    Panel4 = NewComponent<TPanel>(this);
    Panel4->Name = "Panel4";
    Panel4->SetBounds(0, 0, 385, kDisplayLayout.StripHeight);
    Panel4->SetAlign(alTop);
    Panel4->SetColor(clBlack);
    Panel4->SetParent(this);
    // Moves over the strip take the same path as moves over the form, so the strip reacts to the
    // left button as the form does.
    Panel4->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) { FormMouseMove(sender, shift, x, y); };
    Face_Images = NewComponent<TImageList>(this, kFaceGlyph, kFaceGlyph);
    Face_Images->TransparentColor = 0x00FF00;  // never in the art
    Face_Images->LoadFromResource("FACE_BUTTONS");
    // Each row names the field that receives the box. With a 385-pixel strip, minimise sits at 385
    // - 2*14 = 357 and close at 385 - 14 = 371, each 12 wide. That leaves 2 pixels between the
    // glyphs and at the right edge, mirroring the menu glyph at left 2.
    const struct {
        TPaintBox** Box;
        const char* Name;
        int Left;
        int Glyph;
    } buttons[] = {{&Image324, "Image324", 2, kMenuGlyph},
                   {&Image325, "Image325", 385 - 2 * (kFaceGlyph + 2), kMinimizeGlyph},
                   {&Image326, "Image326", 385 - (kFaceGlyph + 2), kCloseGlyph}};
    for (const auto& b : buttons) {
        TPaintBox* box = NewComponent<TPaintBox>(this);
        box->Name = b.Name;
        box->SetBounds(b.Left, 2, kFaceGlyph, kFaceGlyph);
        box->SetParent(Panel4);
        // The glyph index is captured by value, so each box keeps drawing its own glyph after the
        // loop's row is gone.
        box->OnPaint = [this, glyph = b.Glyph](TObject*, HDC dc) { Face_Images->Draw(dc, 0, 0, glyph); };
        *b.Box = box;
    }
    // Handlers are attached only after the loop because the three fields are set inside it. The
    // menu glyph uses MouseUp rather than Click so it can test the button and place the menu
    // itself.
    Image324->OnMouseUp = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        Image324MouseUp(sender, button, shift, x, y);
    };
    Image325->OnClick = [this](TObject* sender) { Image325Click(sender); };
    // The close glyph shares Exit1's handler, so both close the form the same way.
    Image326->OnClick = [this](TObject* sender) { Exit1Click(sender); };
}

void TControlForm::CreateMenus()
{
    Money1 = NewWindowSkin(this, "Money1", anVertSlide, 18);
    // The menu field is taken by reference so the lambda assigns the member itself; every popup
    // gets the same Money1 skin.
    const auto popup = [this](TPopupMenu2000*& menu) {
        menu = NewComponent<TPopupMenu2000>(this);
        menu->SetAnimatedSkin(Money1);
    };
    popup(EQ_Preset_Popupmenu);

    // The click handler is attached only when one is given. Items without one either carry a
    // submenu attached when the main menu opens, or get a handler set afterwards, as ViewPlaylist1
    // does.
    const auto item = [this](TMenuItem2000* parent, const char* name, const char* caption, void (TControlForm::*click)(TObject*)) {
        TMenuItem2000* added = parent->AddNew(caption);
        added->Name = name;
        if (click)
            added->OnClick = [this, click](TObject* sender) { (this->*click)(sender); };
        return added;
    };
    const auto separator = [](TMenuItem2000* parent) { parent->AddNew("-"); };

    popup(FileReopen_PopupMenu);
    FileReopen_PopupMenu->OnPopup = [this](TObject* sender) { FileReopen_PopupMenuPopup(sender); };
    popup(Extras_PopupMenu);

    popup(VisualsPopupMenu);
    VisualsPopupMenu->OnPopup = [this](TObject* sender) { VisualsPopupMenuPopup(sender); };
    TMenuItem2000* visuals = VisualsPopupMenu->Items();
    item(visuals, "VisMenu_ShowPeaks", "Show Peaks", &TControlForm::VisMenu_ShowPeaksClick);
    item(visuals, "VisMenu_Usefade", "Show Fade effect", &TControlForm::VisMenu_UsefadeClick);
    // Items 0 and 1 are the two just added, read back so the fields point at them.
    VisMenu_ShowPeaks = visuals->Items(0);
    VisMenu_Usefade = visuals->Items(1);
    for (int mode = 0; mode < 6; ++mode) {
        // Tag holds the mode 0..5, which SelectVisualMode reads back to pick the visual.
        Vis[mode] = item(visuals, ("Vis" + IntToStr(mode)).c_str(), VisualModeNames[mode], &TControlForm::SelectVisualMode);
        Vis[mode]->RadioItem = true;
        Vis[mode]->Tag = mode;
    }
    separator(visuals);
    VisMenu_Fast = item(visuals, "VisMenu_Fast", "Fast Update", &TControlForm::VisMenu_SpeedClick);
    VisMenu_Medium = item(visuals, "VisMenu_Medium", "Medium Update", &TControlForm::VisMenu_SpeedClick);
    VisMenu_Slow = item(visuals, "VisMenu_Slow", "Slow Update", &TControlForm::VisMenu_SpeedClick);
    TMenuItem2000* speeds[3] = {VisMenu_Fast, VisMenu_Medium, VisMenu_Slow};
    for (int i = 0; i < 3; ++i) {
        speeds[i]->RadioItem = true;
        // GroupIndex 1 keeps the speed items a radio group apart from the mode items. Tag holds
        // the interval itself, which VisMenu_SpeedClick stores and VisualSpeedItem maps back to an
        // item.
        speeds[i]->GroupIndex = 1;
        speeds[i]->Tag = kVisualSpeedIntervals[i];
    }

    popup(Display_PopupMenu);
    Display_PopupMenu->OnPopup = [this](TObject* sender) { Display_PopupMenuPopup(sender); };
    for (int theme = 0; theme < 4; ++theme) {
        // Names run DisplayCol1..DisplayCol4 while Tag runs 0..3; SetColorPreSet uses the Tag.
        DisplayCol[theme] = item(Display_PopupMenu->Items(), ("DisplayCol" + IntToStr(theme + 1)).c_str(),
                                 DisplayThemeNames[theme], &TControlForm::SetColorPreSet);
        DisplayCol[theme]->RadioItem = true;
        DisplayCol[theme]->Tag = theme;
    }

    popup(MainPopupMenu);
    MainPopupMenu->OnPopup = [this](TObject* sender) { MainPopupMenuPopup(sender); };
    TMenuItem2000* main = MainPopupMenu->Items();
    OpenFile1 = item(main, "OpenFile1", "Open File", &TControlForm::OpenBtnClick);
    OpenURL1 = item(main, "OpenURL1", "Open URL", &TControlForm::OpenURL1Click);
    // Reopen and the View entries get their submenus attached in MainPopupMenuPopup, not here.
    Reopen1 = item(main, "Reopen1", "Reopen", nullptr);
    separator(main);
    View1 = item(main, "View1", "View", nullptr);
    ViewPlaylist1 = item(View1, "ViewPlaylist1", "Playlist", nullptr);
    // Set directly because ShowPlayListBtnClick takes no sender and so does not fit the
    // member-pointer form the item lambda expects.
    ViewPlaylist1->OnClick = [this](TObject*) { ShowPlayListBtnClick(); };
    ViewSnapshotbrowser1 = item(View1, "ViewSnapshotbrowser1", "Snapshot Browser", &TControlForm::ViewSnapshotbrowser1Click);
    ViewExtras1 = item(View1, "ViewExtras1", "Extras", nullptr);
    ViewVisuals1 = item(View1, "ViewVisuals1", "Visuals", nullptr);
    ViewDisplayColor = item(View1, "ViewDisplayColor", "Display Color", nullptr);
    separator(main);
    Settings1 = item(main, "Settings1", "Settings", &TControlForm::Settings1Click);
    separator(main);
    OnlineHelp1 = item(main, "OnlineHelp1", "Online Help", &TControlForm::OnlineHelp1Click);
    ExitAbout1 = item(main, "ExitAbout1", "About", &TControlForm::ExitAbout1Click);
    separator(main);
    Exit1 = item(main, "Exit1", "Exit", &TControlForm::Exit1Click);
}

// ---- menus ----

void TControlForm::MainPopupMenuPopup(TObject*)
{
    // Refreshed at every opening, since the windows can be shown or closed elsewhere in between.
    ViewPlaylist1->Checked = PlaylistForm && PlaylistForm->Visible();
    ViewSnapshotbrowser1->Checked = SnapShotForm && SnapShotForm->Visible();
    ViewExtras1->SetAttachMenu(Extras_PopupMenu);
    ViewExtras1->Visible = Extras_PopupMenu->Items()->Count() > 0;  // until the extras menu has items
    ViewVisuals1->SetAttachMenu(VisualsPopupMenu);
    ViewDisplayColor->SetAttachMenu(Display_PopupMenu);
    Reopen1->SetAttachMenu(FileReopen_PopupMenu);
    // Disabled without an engine or while the file history is empty, so its submenu is never
    // opened empty.
    Reopen1->Enabled = Engine && !Engine->History(hkFiles).empty();
}

void TControlForm::ViewSnapshotbrowser1Click(TObject*)
{
    if (!SnapShotForm)
        return;
    if (SnapShotForm->Visible())
        SnapShotForm->Close();
    else
        SnapShotForm->Show();
}

void TControlForm::VisualsPopupMenuPopup(TObject*)
{
    // Live engine values are pulled in first, so the checks show what is playing now rather than a
    // stale copy.
    if (Engine)
        Engine->StoreSettings(Settings);
    const int mode = Settings.Visuals;
    // An out-of-range mode leaves the radio items as they were.
    if (mode >= 0 && mode < 6)
        Vis[mode]->SetChecked(true);
    VisMenu_Usefade->Checked = Settings.VisualsUseFade;
    VisMenu_ShowPeaks->Checked = Settings.VisualsShowPeaks;
    TMenuItem2000* speeds[3] = {VisMenu_Fast, VisMenu_Medium, VisMenu_Slow};
    // All three are cleared first, so an interval matching none of them (VisualSpeedItem gives -1)
    // shows no check at all.
    for (TMenuItem2000* speed : speeds)
        speed->Checked = false;
    if (const int speed = VisualSpeedItem(Settings.VisualsInterval); speed >= 0)
        speeds[speed]->SetChecked(true);
}

void TControlForm::SelectVisualMode(TObject* sender)
{
    const auto* item = static_cast<TMenuItem*>(sender);
    Settings.Visuals = static_cast<int32_t>(item->Tag);
    if (Engine)
        Engine->SwitchVisual(static_cast<uint8_t>(item->Tag));
}

void TControlForm::VisMenu_ShowPeaksClick(TObject*)
{
    // Stored before the toggle, so the flip starts from the engine's current value and
    // ApplySettings does not push back stale copies of the other fields.
    if (Engine)
        Engine->StoreSettings(Settings);
    Settings.VisualsShowPeaks = !Settings.VisualsShowPeaks;
    if (Engine)
        Engine->ApplySettings(Settings);
}

void TControlForm::VisMenu_UsefadeClick(TObject*)
{
    if (Engine)
        Engine->StoreSettings(Settings);
    Settings.VisualsUseFade = !Settings.VisualsUseFade;
    if (Engine)
        Engine->ApplySettings(Settings);
}

void TControlForm::VisMenu_SpeedClick(TObject* sender)
{
    // The Tag is the item's entry in kVisualSpeedIntervals; for example, Medium carries
    // kVisualSpeedIntervals[1].
    Settings.VisualsInterval = static_cast<int32_t>(static_cast<TMenuItem*>(sender)->Tag);
    if (Engine)
        Engine->SetVisualInterval(Settings.VisualsInterval);
}

void TControlForm::Display_PopupMenuPopup(TObject*)
{
    if (Settings.DisplayColor >= 0 && Settings.DisplayColor < 4)
        DisplayCol[Settings.DisplayColor]->SetChecked(true);
}

void TControlForm::SetColorPreSet(TObject* sender)
{
    auto* item = static_cast<TMenuItem*>(sender);
    // Checked at once; Display_PopupMenuPopup re-syncs the check from Settings.DisplayColor at the
    // next opening.
    item->SetChecked(true);
    SetDisplayColorTheme(static_cast<int>(item->Tag));
}

void TControlForm::FileReopen_PopupMenuPopup(TObject*)
{
    TMenuItem2000* items = FileReopen_PopupMenu->Items();
    // Rebuilt at every opening from the current history; without an engine the menu stays empty.
    items->Clear();
    if (!Engine)
        return;
    const std::vector<std::string> history = Engine->History(hkFiles);
    // ReopenEntries caps the list at Settings.HistoryFiles. Each Tag is the entry's index into
    // history, which OpenHistoryFile passes to GetHistoryItem.
    for (const TReopenEntry& entry : ReopenEntries(history, Settings.HistoryFiles)) {
        TMenuItem2000* added = items->AddNew(entry.Caption, [this](TObject* sender) { OpenHistoryFile(sender); });
        added->Tag = entry.Tag;
        // A file reached by its short name is listed by its real one.
        if (const std::wstring real = ShownRealName(history[static_cast<size_t>(entry.Tag)]); real != AnsiToWide(entry.Caption))
            added->WideCaption = real;
    }
}

void TControlForm::OpenHistoryFile(TObject* sender)
{
    if (!Engine)
        return;
    // The name is re-read by index at click time, so an entry that has left the history gives an
    // empty name and nothing happens.
    const std::string name = Engine->GetHistoryItem(hkFiles, static_cast<int>(static_cast<TMenuItem*>(sender)->Tag));
    if (name.empty())
        return;
    if (PlayList)
        PlayList->AddPlaylistPath(name, true, false);
    // Plays with autoplay forced on, unlike Open File and Open URL, which follow
    // Settings.Autoplay.
    Engine->PlayInList(0, true);
}

void TControlForm::OpenBtnClick(TObject*)
{
    std::vector<std::string> names;
    // Returns when no chooser is set, the chooser fails, or nothing was picked.
    if (!ChooseMediaFiles || !ChooseMediaFiles(names) || names.empty())
        return;
    if (ClearPlaylistChoice)
        ClearPlaylistChoice();
    // Only a single chosen file enters the file history and goes in as a path; several files go in
    // as one list and are not recorded.
    if (names.size() == 1) {
        if (Engine)
            Engine->AddToHistory(AnsiToWide(names[0]), hkFiles);
        if (PlayList)
            PlayList->AddPlaylistPath(names[0], true, false);
    } else if (PlayList) {
        TStringList list;
        for (const std::string& name : names)
            list.Add(name);
        PlayList->AddPlaylistList(list, true);
    }
    if (Engine)
        Engine->PlayInList(0, Settings.Autoplay);
}

void TControlForm::OpenURL1Click(TObject*)
{
    if (!URLDialog)
        return;
    std::string address;
    // The dialog is offered the URL history, or an empty list without an engine.
    if (!URLDialog->ExecuteURL(Engine ? Engine->History(hkURLs) : std::vector<std::string>(), address))
        return;
    // Trimmed so that an all-blank entry is refused before it reaches the history or the play
    // list.
    address = Trim(address);
    if (address.empty())
        return;
    if (Engine)
        Engine->AddToHistory(AnsiToWide(address), hkURLs);
    if (ClearPlaylistChoice)
        ClearPlaylistChoice();
    if (PlayList)
        PlayList->AddPlaylistPath(address, true, false);
    if (Engine)
        Engine->PlayInList(0, Settings.Autoplay);
}

void TControlForm::OnlineHelp1Click(TObject*)
{
    if (AboutBox)
        AboutBox->OpenHelp();
}

void TControlForm::ExitAbout1Click(TObject*)
{
    if (!CreateAboutBox)
        return;
    // A new box is made for each showing and freed when the handler returns.
    const std::unique_ptr<IAboutBox> about = CreateAboutBox();
    if (about)
        about->ShowAbout();
}

void TControlForm::Settings1Click(TObject*)
{
    ShowSettings();
}

void TControlForm::Exit1Click(TObject*)
{
    Close();
}

void TControlForm::Image325Click(TObject*)
{
    if (Application)
        Application->Minimize();
}

void TControlForm::Image324MouseUp(TObject*, TMouseButton button, TShiftState, int, int)
{
    // Only the left button opens the menu, and a click while it is already showing does nothing.
    if (button != mbLeft || MainPopupMenu->IsShowing())
        return;
    // A point 2 pixels below the glyph in the strip's coordinates, turned into screen coordinates
    // for Popup.
    POINT below = {Image324->Left(), Image324->Top() + Image324->Height() + 2};
    ClientToScreen(Panel4->Handle(), &below);
    MainPopupMenu->Window = Handle();
    MainPopupMenu->Popup(below.x, below.y);
}

// ---- the face ----

void TControlForm::FormMouseMove(TObject*, TShiftState shift, int, int)
{
    // Acts only while the left button is held; the capture taken by the press is released before
    // the system command is sent.
    if (!(shift & ssLeft))
        return;
    ReleaseCapture();
    SendMessageA(Handle(), WM_SYSCOMMAND, 0xF012, 0);
}

void TControlForm::FormShow(TObject*)
{
    const HWND wnd = HandleOrNull();
    const LONG style = GetWindowLongA(wnd, GWL_STYLE);
    // Done only for a floating form with a border whose style has every caption bit set, so a
    // second showing changes nothing.
    if (BorderStyle != bsNone && (style & WS_CAPTION) == WS_CAPTION && Floating()) {
        LONG newStyle = style & ~WS_CAPTION;
        if (BorderStyle == bsDialog)
            newStyle |= 0x400080;
        // The caption bits take the single border's frame with them: the window keeps its
        // client height and the face's width, so no strip of the old frame is left.
        const int clientHeight = ClientRect().Height();
        SetWindowLongA(wnd, GWL_STYLE, newStyle);
        // SWP_FRAMECHANGED makes the system recompute the frame for the new style without moving,
        // sizing or activating the window.
        SetWindowPos(wnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        // 385 is the caption strip's width from CreateCaptionStrip.
        SetClientWidth(385);
        SetClientHeight(clientHeight);
    }
    // The strip carries the form's caption, since the system caption is gone.
    Panel4->SetCaption(Caption());
    Panel4->Invalidate();
}

// ---- the application's events ----

void TControlForm::ApplicationEvents1SettingChange(TObject*, int flag, const std::string&)
{
    // Only work-area changes matter, and only while the video window has a handle and is visible.
    if (flag != SPI_SETWORKAREA || !VideoForm || !VideoForm->HandleAllocated() || !VideoForm->Visible())
        return;
    // A full-screen window is refitted to the new area; any other is clamped inside it.
    if (VideoForm->FullScreen())
        VideoForm->RefitFullScreen();
    else
        VideoForm->ClampToWorkArea();
}

void TControlForm::ApplicationEvents1Activate(TObject*)
{
    // While the player is active the video window drops stay-on-top; on deactivation it regains it
    // only if Settings.VideoOnTop asks.
    if (VideoForm && VideoForm->HandleAllocated())
        VideoForm->SetStayOnTop(false);
}

void TControlForm::ApplicationEvents1Deactivate(TObject*)
{
    if (Settings.VideoOnTop && VideoForm && VideoForm->HandleAllocated())
        VideoForm->SetStayOnTop(true);
}

// ---- settings ----

void TControlForm::ShowSettings()
{
    // Pulled first so the dialog opens on the engine's live values.
    if (Engine)
        Engine->StoreSettings(Settings);
    bool associationsChanged = false;
    if (SettingsDialog) {
        // A cancelled dialog returns before FirstRun is cleared or anything is written.
        if (!SettingsDialog->Execute(Settings, FirstRun, associationsChanged))
            return;
    } else if (FirstRun) {
        // Without a dialog the first run takes the values it would have offered.
        const std::vector<TRendererEntry> renderers = Engine ? Engine->RendererTable() : std::vector<TRendererEntry>{};
        ApplyDialogValues(DialogValuesFor(Settings, true, {}, renderers, 1), {}, Settings);
    } else {
        return;
    }
    // FirstRun is cleared only after values were taken from the dialog or the first-run defaults.
    FirstRun = false;
    if (Engine)
        Engine->ApplySettings(Settings);
    // 9. The surround page follows the speakers chosen.
    if (UpDown1->Position() == 2) {
        const TExtrasStep step = ExtrasStep(2, true, Surround());
        UpDown1->SetPosition(step.Position);
        Notebook1->SetPageIndex(step.Page);
    }
    WriteSettings();
    // The system is told only when the dialog reports that it changed associations.
    if (associationsChanged)
        BroadcastSettingChange();
}
