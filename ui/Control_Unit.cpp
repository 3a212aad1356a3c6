/*
 * Builds and runs the player's main control window: the constructor lays out the face, timers and
 * menus and then FormCreate fills presets, hints and extras pages, while PreparePlayer, called
 * later, reads settings, restores window places and starts the poll. Command lines handed over by
 * another start come in through WndProc as atom messages, are joined and queued in FPendingParams,
 * and are applied by StartupFinished only once FStarted is set and no open or earlier apply is
 * running. Graph notifications are drained by OnPlayBackEvent, and Timer1Timer polls the engine
 * about three times a second, repainting only what changed.
 */
#include "ui/Control_Unit.h"

#include "ui/CommandLine.h"
#include "ui/DisplayPanel.h"
#include "ui/PlaybackEvents.h"
#include "ui/RegistrySettingsStore.h"
#include "ui/Video_Unit.h"
#include "ui/Visualisation.h"
#include "ui/WindowPlacement.h"

#include "engine/CommonUnit.h"
#include "engine/ShownNames.h"
#include "framework/CodePageNames.h"
#include "graphics/Bitmap32.h"
#include "menus/MenuUtilsCore.h"
#include "graphics/Image32.h"
#include "playlist/InfoTags.h"
#include "playlist/PlayList.h"
#include "playlist/PlaylistUnit.h"

#include <objbase.h>
#include <shellapi.h>

#include <utility>

namespace {
// CharNextA steps by whole characters of the ANSI code page, so the command-line parser never
// splits a double-byte character.
const char* CharNextStep(const char* p)
{
    return CharNextA(p);
}
}

// Order matters: CreateFace makes the controls and menus that FormCreate then fills, and the
// Application hooks point into this form until the destructor clears them.
TControlForm::TControlForm(TComponent* owner) : TForm(owner)
{
    Name = "ControlForm";
    BorderStyle = bsSingle;
    Position = poScreenCenter;
    // The caption strip's 16 pixels above the face, the extras panel below it.
    SetBounds(0, 0, 391, 156 + kDisplayLayout.PanelHeight - 64 + kExtrasPanelHeight - 48);
    KeyPreview = true;
    DragKind = dkDock;

    Timer1 = NewComponent<TTimer>(this);
    Timer1->SetEnabled(false);
    // 333 milliseconds gives about three polls a second; the timer starts disabled and
    // PreparePlayer enables it.
    Timer1->SetInterval(333);
    Timer1->OnTimer = [this](TObject* sender) { Timer1Timer(sender); };
    TitleTimer = NewComponent<TTimer>(this);
    TitleTimer->SetEnabled(false);
    // The title timer is only created and switched here; PreparePlayer enables it and the
    // destructor disables it.
    TitleTimer->SetInterval(75);
    Control_Images = NewComponent<TImageList>(this, 20, 20);
    // The same transparent colour is passed to GetBitmap whenever a button glyph is copied out of
    // this list.
    Control_Images->TransparentColor = 0x008080;
    Control_Images->LoadFromResource("CONTROL_IMAGES");
    CreateFace();

    OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
    OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
    OnStartDock = [this](TObject* sender) { FormStartDock(sender); };
    OnDblClick = [this](TObject* sender) { FormDblClick(sender); };
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) { FormMouseMove(sender, shift, x, y); };
    // The handlers capture this form, which is why the destructor sets them back to null.
    if (Application) {
        Application->OnMessage = [this](MSG& msg, bool& handled) { ApplicationEvents1Message(msg, handled); };
        Application->OnActivate = [this](TObject* sender) { ApplicationEvents1Activate(sender); };
        Application->OnDeactivate = [this](TObject* sender) { ApplicationEvents1Deactivate(sender); };
        Application->OnSettingChange = [this](TObject* sender, int flag, const std::string& section) {
            ApplicationEvents1SettingChange(sender, flag, section);
        };
    }
    FormCreate();
}

// Clears the Application hooks first, so messages arriving during teardown don't reach a
// half-destroyed form; the display panel is released while the components it was built on still
// exist.
TControlForm::~TControlForm()
{
    // FormDestroy
    TitleTimer->SetEnabled(false);
    if (Application) {
        Application->OnMessage = nullptr;
        Application->OnActivate = nullptr;
        Application->OnDeactivate = nullptr;
        Application->OnSettingChange = nullptr;
    }
    Display.reset();
    DestroyComponents();
    // Bkmark_Images is a raw image-list handle, not a component, so DestroyComponents does not
    // free it.
    if (Bkmark_Images)
        ImageList_Destroy(Bkmark_Images);
    // CoUninitialize balances only a successful CoInitialize, which includes S_FALSE.
    if (FComInitialized)
        CoUninitialize();
}

// Top-aligned panels stack in creation order, so the caption strip comes first, then the face and
// then the extras frame.
void TControlForm::CreateFace()
{
    CreateCaptionStrip();
    Panel1 = NewComponent<TPanel>(this);
    Panel1->Name = "Panel1";
    Panel1->SetBounds(0, 0, 385, kDisplayLayout.PanelHeight);
    Panel1->SetAlign(alTop);
    Panel1->SetParent(this);
    Panel1->OnDblClick = [this](TObject* sender) { FormDblClick(sender); };
    Display = std::make_unique<TDisplayPanel>(*this);
    ScrLabel_PaintBox->OnDblClick = [this](TObject* sender) { ScrLabel_PaintBoxDblClick(sender); };

    const struct {
        TSpeedButton** Button;
        const char* Name;
        void (IPlayerEngine::*Call)();
    } buttons[] = {{&PrevBtn, "PrevBtn", &IPlayerEngine::Prev},     {&PlayPauseBtn, "PlayPauseBtn", &IPlayerEngine::PlayPause},
                   {&StopBtn, "StopBtn", &IPlayerEngine::Stop},     {&NextBtn, "NextBtn", &IPlayerEngine::Next},
                   {&OpenBtn, "OpenBtn", nullptr},                  {&ShowPlayListBtn, "ShowPlayListBtn", nullptr},
                   {&Shuffle_Btn, "Shuffle_Btn", nullptr},          {&Repeat_Btn, "Repeat_Btn", nullptr},
                   {&AddBkmark_Btn, "AddBkmark_Btn", nullptr},      {&SnapShot_Btn, "SnapShot_Btn", nullptr},
                   {&Mute_Btn, "Mute_Btn", nullptr}};
    // Buttons are 26 pixels wide on a 27 pixel step: the eleven buttons start at 4, 31, 58 and so
    // on, and left ends at 301, where the volume bar begins at 303.
    int left = 4;
    for (const auto& b : buttons) {
        *b.Button = NewComponent<TSpeedButton>(this);
        (*b.Button)->Name = b.Name;
        (*b.Button)->SetBounds(left, kDisplayLayout.ButtonsTop, 26, 26);
        (*b.Button)->SetParent(Panel1);
        // Only the four transport buttons carry an engine member; the rest get their handlers
        // below.
        if (b.Call)
            (*b.Button)->OnClick = [this, call = b.Call](TObject*) { TransportClick(call); };
        left += 27;
    }
    SnapShot_Btn->OnClick = [this](TObject* sender) { SnapShot_BtnClick(sender); };
    for (TSpeedButton* toggle : {Shuffle_Btn, Repeat_Btn, Mute_Btn}) {
        // Each toggle has its own group (Shuffle 1, Repeat 2, Mute 3), and AllowAllUp lets a
        // button come up again, so each one toggles on its own.
        toggle->GroupIndex = toggle == Mute_Btn ? 3 : toggle == Shuffle_Btn ? 1 : 2;
        toggle->AllowAllUp = true;
    }
    OpenBtn->OnClick = [this](TObject* sender) { OpenBtnClick(sender); };
    ShowPlayListBtn->OnClick = [this](TObject*) { ShowPlayListBtnClick(); };
    Shuffle_Btn->OnClick = [this](TObject*) { Shuffle_BtnClick(); };
    Repeat_Btn->OnClick = [this](TObject*) { Repeat_BtnClick(); };

    Volume_TrkBar = NewComponent<TTrackBar>(this);
    Volume_TrkBar->Name = "Volume_TrkBar";
    // The volume sent to the engine is 10000 minus the position, so position 2500 gives 7500, and
    // a muted button sends 0.
    Volume_TrkBar->Max = 10000;
    Volume_TrkBar->Vertical = true;  // top is 0: full volume
    Volume_TrkBar->ThumbLength = 12;  // a short thumb leaves the short bar a longer travel
    // The bar reaches from three pixels above the buttons to the face's bottom edge.
    Volume_TrkBar->SetBounds(left + 2, kDisplayLayout.ButtonsTop - 3, 24, kDisplayLayout.PanelHeight - kDisplayLayout.ButtonsTop + 2);
    Volume_TrkBar->SetParent(Panel1);

    // Starts 48 pixels tall below the face; CreateExtrasHead resizes it to kExtrasPanelHeight.
    ExtrasFrame = NewComponent<TPanel>(this);
    ExtrasFrame->Name = "ExtrasFrame";
    ExtrasFrame->SetBounds(0, kDisplayLayout.PanelHeight, 385, 48);
    ExtrasFrame->SetAlign(alTop);
    ExtrasFrame->SetParent(this);
    Notebook1 = NewComponent<TNotebook>(this);
    Notebook1->Name = "Notebook1";
    // The notebook's 300 pixels and Panel7's 85 fill the 385 pixel client width.
    Notebook1->SetBounds(0, 0, 300, 48);
    Notebook1->SetParent(ExtrasFrame);
    // Created here without a parent; FormCreate places it on the Media Info page.
    StreamInfoTree = NewComponent<TTreeView>(this);
    StreamInfoTree->Name = "StreamInfoTree";
    StreamInfoTree->SetColor(clBlack);
    StreamInfoTree->FontColor = clWhite;
    StreamInfoTree->OnCustomDrawItem = [this](TTreeView* sender, TTreeNode* node, TColor& color, bool& defaultDraw) {
        StreamInfoTreeCustomDrawItem(sender, node, color, defaultDraw);
    };
    Panel7 = NewComponent<TPanel>(this);
    Panel7->Name = "Panel7";
    Panel7->SetBounds(300, 0, 85, 48);
    Panel7->SetParent(ExtrasFrame);
    Label3 = NewComponent<TLabel>(this);
    Label3->Name = "Label3";
    // Below the extras' close box at the top right.
    Label3->SetBounds(2, 16, 81, 16);
    AudioMode_Label = NewComponent<TLabel>(this);
    AudioMode_Label->Name = "AudioMode_Label";
    AudioMode_Label->SetBounds(2, 36, 81, 16);
    // Both labels get white on black and their parent Panel7 here.
    for (TLabel* label : {Label3, AudioMode_Label}) {
        label->FontColor = RGB(255, 255, 255);  // the extras frame writes white on black
        label->Color = RGB(0, 0, 0);
        label->SetParent(Panel7);
    }

    CreateMenus();
}

// Fills what CreateFace built; the CoInitialize result is kept so the destructor knows whether to
// call CoUninitialize.
void TControlForm::FormCreate()
{
    // 1.
    FComInitialized = SUCCEEDED(CoInitialize(nullptr));
    // 2.
    for (int i = 0; i < static_cast<int>(std::size(EQPresetNames)); ++i) {
        // "Full Bass & Treble" shows its "&" rather than marking the blank after it.
        TMenuItem2000* item = EQ_Preset_Popupmenu->Items()->AddNew(QuoteAccelerators(EQPresetNames[i]),
                                                                   [this](TObject* s) { SelectEQPreset(s); });
        item->RadioItem = true;
        // Each preset item's Tag is its index in EQPresetNames, which SelectEQPreset reads back.
        item->Tag = i;
    }
    // 3.
    ExtrasFrame->SetColor(clBlack);
    ExtrasFrame->Font.SetColor(clWhite);
    AudioMode_Label->SetCaption("");
    // 385 is the notebook's 300 plus Panel7's 85.
    SetClientWidth(385);
    // 4.
    const struct {
        TControl* Control;
        const char* Hint;
    } hints[] = {{PlayPauseBtn, "Play / Pause"},
                 {StopBtn, "Stop"},
                 {PrevBtn, "Previous"},
                 {NextBtn, "Next"},
                 {OpenBtn, "Open file"},
                 {AddBkmark_Btn, "Insert Bookmark at current position"},
                 {SnapShot_Btn, "Make snapshot"},
                 {ShowPlayListBtn, "Show / Hide Playlist"},
                 {Shuffle_Btn, "Shuffle playlist"},
                 {Repeat_Btn, "Repeat playlist"},
                 {Mute_Btn, "Mute Audio"},
                 {PaintBox323, "Toggle Audio"},
                 {PaintBox324, "Toggle Subtitles"},
                 {PaintBox321, "Click to toggel time mode"},
                 {Image324, "Click to Drop Mainmenu"},
                 {Image325, "Minimize player controls"},
                 {Image326, "Close Parvolux"}};

    // Every control in the table gets its hint and shows it; the two toggles are turned off again
    // just below.
    for (const auto& h : hints) {
        h.Control->Hint = h.Hint;
        h.Control->ShowHint = true;
    }
    // The toggles say what they do once a file has something to toggle.
    PaintBox323->ShowHint = PaintBox324->ShowHint = false;
    // 6.
    for (const char* page : {"Equalizer", "Sound Processing", "SRS TruSurround XT", "SRS CircleSurround II",
                             "Video Color Settings", "Smart Sync", "BookMarks", "Media Info"})
        Notebook1->AddPage(page);
    // Pages(7) is the eighth page added above, Media Info, so the page order must not change
    // without changing these indexes.
    ListBox1 = NewComponent<TListBox>(this);
    ListBox1->Name = "ListBox1";
    ListBox1->SetBounds(0, 0, 120, 48);
    ListBox1->SetAlign(alRight);
    ListBox1->Hint = "Double click: the filter's properties";
    ListBox1->ShowHint = true;
    ListBox1->OnDblClick = [this](TObject* sender) { ListBox1DblClick(sender); };
    // The filter list sits on the right and the stream tree fills the rest of the page.
    ListBox1->SetParent(Notebook1->Pages(7));
    StreamInfoTree->SetParent(Notebook1->Pages(7));
    StreamInfoTree->SetAlign(alClient);
    CreateVideoColorPage();
    CreateSoundPages();
    CreateBookmarkPage();
    // The head comes last among the builders because it fills the page menu from the pages'
    // captions.
    CreateExtrasHead();
    // 7.
    Label3->SetCaption(DynamicGainText(0));
    // 8.
    const struct {
        TSpeedButton* Button;
        int Glyph;
    } glyphs[] = {{PrevBtn, 0},          {PlayPauseBtn, 3},     {StopBtn, 4},      {NextBtn, 6},
                  {SnapShot_Btn, 12},    {OpenBtn, 15},         {ShowPlayListBtn, 17}, {Shuffle_Btn, 19},
                  {AddBkmark_Btn, 20},   {Mute_Btn, 21},        {Repeat_Btn, 22}};
    // Each glyph is copied out of Control_Images at its index, and GlyphChanged makes the button
    // redraw with it.
    for (const auto& g : glyphs) {
        Control_Images->GetBitmap(g.Glyph, 0x008080, g.Button->Glyph());
        g.Button->GlyphChanged();
    }
    // 9.
    Notebook1->SetPageIndex(0);
    Notebook1PageChanged(Notebook1);
}

// The main window gets the fixed class name kMainWindowClass instead of the framework's default.
void TControlForm::CreateParams(TCreateParams& params)
{
    TForm::CreateParams(params);
    params.WinClassName = kMainWindowClass;
}

// The five custom messages are answered here and never reach the default handling; everything else
// falls through to TForm.
void TControlForm::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case UM_APPIDCHECK: UMAppIDCheck(message); return;
    case UM_RESTOREAPPLICATION: UMRestoreApplication(message); return;
    case UM_PREVIOUSINSTPARAMS: UMPreviousInstParams(message); return;
    case UM_APPLYPARAMS: UMApplyParams(message); return;
    case WM_PLAYEVENT: wmplayevent(message); return;
    default: TForm::WndProc(message);
    }
}

// HandleOrNull lets the box appear before the window has a handle; the title falls back to an
// empty string without an Application.
void TControlForm::ShowMessage(const std::string& text)
{
    MessageBoxA(HandleOrNull(), text.c_str(), Application ? Application->Title.c_str() : "", MB_OK);
}

// ---- hand-over ----

void TControlForm::UMAppIDCheck(TMessage& message)
{
    // The reply is the fixed value kAppIdAnswer, which the sender can compare against.
    message.Result = kAppIdAnswer;
}

// A minimized application is restored; otherwise it is only brought to the front.
void TControlForm::UMRestoreApplication(TMessage& message)
{
    message.Result = 0;
    if (!Application)
        return;
    if (Application->Minimized())
        Application->Restore();
    else
        Application->BringToFront();
}

void TControlForm::UMPreviousInstParams(TMessage& message)
{
    message.Result = 0;
    // The sender deletes the atom once this returns, so it is read now; the command line is
    // applied after the answer (a page it opens must not hold the second start).
    char text[260] = {};
    // The low word of WParam is the atom and the high word holds the hand-over flags; a nonzero
    // LParam keys the pieces of one long command line.
    const WORD flags = HIWORD(message.WParam);
    const bool morePieces = (flags & kHandOverMore) != 0;
    // A first piece begins anew: what an earlier start under the same process id left when its
    // hand-over was cut off is not part of this one.
    if (message.LParam != 0 && (flags & kHandOverFirst) != 0)
        FHandOverPieces.erase(message.LParam);
    // A failed read drops that key's collected pieces before raising, so a broken line is not
    // joined to a later one.
    if (GlobalGetAtomNameA(LOWORD(message.WParam), text, sizeof text) == 0) {
        FHandOverPieces.erase(message.LParam);
        RaiseLastOSError();
    }
    std::string commandLine;
    // With LParam 42, a first piece flagged First and More and a second flagged More are appended,
    // and a third without More completes the line, which is then taken and its key erased.
    if (message.LParam != 0) {  // a piece of a long command line
        std::string& pieces = FHandOverPieces[message.LParam];
        pieces += text;
        if (morePieces)
            return;
        commandLine = std::move(pieces);
        FHandOverPieces.erase(message.LParam);
    } else {
        commandLine = text;
    }
    // The line waits in the queue; once startup has finished, a posted UM_APPLYPARAMS applies it
    // after this message has returned.
    FPendingParams.push_back(std::move(commandLine));
    if (FStarted)
        PostMessageA(HandleOrNull(), UM_APPLYPARAMS, 0, 0);
}

void TControlForm::UMApplyParams(TMessage& message)
{
    message.Result = 0;
    StartupFinished();
}

void TControlForm::StartupFinished()
{
    FStarted = true;
    // A command line that opens a page pumps messages: later ones wait for this loop. One
    // handed over while an open's page is up would replace the list under that open and its
    // own open be refused: it waits for the poll after the open has ended.
    if (FApplyingParams || (Engine && Engine->Opening()))
        return;
    // TDone clears the flag on any exit, an exception included, so a later call can apply again.
    FApplyingParams = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{FApplyingParams};
    // The queue is read from the front each pass, so lines handed over while HandleParams pumps
    // messages are applied by this same loop.
    while (!FPendingParams.empty()) {
        const std::string params = std::move(FPendingParams.front());
        FPendingParams.pop_front();
        HandleParams(params.c_str());
    }
}

// ---- command line ----

void TControlForm::HandleParams(const char* commandLine)
{
    if (!commandLine)
        return;
    // Without the Add flag a single name also goes into the engine's history and the list is
    // loaded with true; with Add it is loaded with false.
    const TCommandLineParams params = ParseCommandLine(commandLine, CharNextStep);
    TStringList names;
    for (const std::string& name : params.Names)
        names.Add(name);
    if (!params.Add) {
        if (names.Count() == 1 && Engine)
            Engine->AddToHistory(AnsiToWide(names[0]), 0);
        if (PlayList)
            PlayList->AddPlaylistList(names, true);
    } else if (PlayList) {
        PlayList->AddPlaylistList(names, false);
    }
    // The engine's PlayPause runs after every command line, even one that named no files.
    if (Engine)
        Engine->PlayPause();
    if (params.FullScreen && VideoForm)
        VideoForm->EnterFullScreen();
    if (params.Minimize && Application)
        Application->Minimize();
}

// ---- graph events ----

void TControlForm::wmplayevent(TMessage& message)
{
    // The message's parameters are not used by the drain; it reads the engine's queue itself.
    OnPlayBackEvent(HandleOrNull(), message.WParam, message.LParam);
    message.Result = 0;
}

LRESULT TControlForm::OnPlayBackEvent(HWND, WPARAM, LPARAM)
{
    // A handler below can pump messages (opening the next file does); a notification that
    // arrives meanwhile finds the drain running and leaves the queue to it.
    if (FDraining || !Engine)
        return 0;
    const ComPtr<IMediaEventEx> events = Engine->MediaEvent();  // our own reference for the whole drain
    if (!events)
        return 0;
    // TDrainEnd clears the flag however the loop ends.
    FDraining = true;
    struct TDrainEnd {
        bool& Flag;
        ~TDrainEnd() { Flag = false; }
    } drainEnd{FDraining};
    for (;;) {
        long code = 0;
        LONG_PTR param1 = 0, param2 = 0;
        // The zero timeout makes GetEvent fail as soon as the queue is empty, which ends the
        // drain.
        if (FAILED(events->GetEvent(&code, &param1, &param2, 0)))
            break;
        // Every event acted on carries plain numbers, so its parameters can go first.
        events->FreeEventParams(code, param1, param2);
        // PlaybackEventResponse turns the code and parameters into one action and, for a status,
        // its text.
        const TPlaybackEventResponse response = PlaybackEventResponse(code, param1, param2);
        std::string status;
        bool replaced = false;
        switch (response.Action) {
        case TPlaybackEventAction::PlayNextOrStop: replaced = StreamEnded(); break;
        case TPlaybackEventAction::PlaybackFailed:
            // An open under way reports its own graph's failure.
            if (Engine->Opening())
                break;
            // param1 carries the failure's HRESULT; replaced is set whether or not a next entry
            // starts, so the drain stops after a failure.
            Engine->PlaybackFailed(static_cast<HRESULT>(param1));
            if (PlayList && PlayList->HasNext())
                Engine->PlayInList(PlayList->NextIndex(), true);
            replaced = true;
            break;
        // A nonzero param1 turns buffering on.
        case TPlaybackEventAction::SetBuffering: Engine->SetBuffering(param1 != 0); break;
        case TPlaybackEventAction::Status: status = response.Text; break;
        case TPlaybackEventAction::GenericStatus: status = Engine->EventCodeText(code); break;
        case TPlaybackEventAction::Ignore: break;
        }
        // Only a non-empty status replaces the text; the poll draws it.
        if (!status.empty())
            NetworkStatusText = status;
        // The new graph posts its own notifications; this queue belonged to the old one.
        if (replaced)
            break;
    }
    return 0;
}

// Returns true only when a next entry was started, which tells the drain that its queue is gone;
// otherwise playback is stopped.
bool TControlForm::StreamEnded()
{
    if (PlayList && PlayList->HasNext()) {
        // With a dialog up the next file is not opened: the ended entry is remembered and
        // OpenNextAfterDialog continues from the poll once the dialog is gone.
        if (DialogUp()) {
            FEndedUnderDialog = PlayList->GetPlayingIndex();
            Engine->Stop();
            return false;
        }
        Engine->PlayInList(PlayList->NextIndex(), true);
        return true;
    }
    Engine->Stop();
    return false;
}

bool TControlForm::DialogUp()
{
    // Besides a running tag command, a disabled root window counts, since a modal dialog disables
    // its owner.
    return FTagCommandRunning || (HandleAllocated() && !IsWindowEnabled(GetAncestor(HandleOrNull(), GA_ROOT)));
}

void TControlForm::OpenNextAfterDialog()
{
    if (FEndedUnderDialog < 0 || DialogUp())
        return;
    // The marker is reset to -1 before the checks, so each ended entry is followed up at most
    // once.
    const int32_t ended = std::exchange(FEndedUnderDialog, -1);
    // Only while nothing else was chosen meanwhile: the ended entry is still the list's, stopped.
    const uint8_t state = Engine->GetFilterState();
    // The next entry opens only if the ended one is still playing-index and stopped, the list has
    // a next entry and no open is running.
    if (PlayList && PlayList->GetPlayingIndex() == ended && state != kStateRunning && state != kStatePaused &&
        PlayList->HasNext() && !Engine->Opening())
        Engine->PlayInList(PlayList->NextIndex(), true);
}

void TControlForm::ShowPlayListBtnClick()
{
    if (!PlaylistForm)
        return;
    if (PlaylistForm->Visible())
        PlaylistForm->Close();
    else
        PlaylistForm->Show();
    // The button's state is read from the window after Close or Show, so it shows what actually
    // happened.
    ShowPlayListBtn->SetDown(PlaylistForm->Visible());
}

// The shuffle follows the button's down state, and PlayListChanged then refreshes Previous and
// Next.
void TControlForm::Shuffle_BtnClick()
{
    if (!PlayList)
        return;
    PlayList->ShuffleOrder(Shuffle_Btn->Down());
    PlayListChanged();
}

void TControlForm::Repeat_BtnClick()
{
    if (!PlayList)
        return;
    PlayList->Repeat = Repeat_Btn->Down();
    PlayListChanged();
}

// Enables Previous and Next from the list and writes the playing entry's title onto the video
// window, or an empty title when nothing is playing.
void TControlForm::PlayListChanged()
{
    if (!PlayList)
        return;
    if (PrevBtn)
        PrevBtn->SetEnabled(PlayList->HasPrev());
    if (NextBtn)
        NextBtn->SetEnabled(PlayList->HasNext());
    std::wstring title;
    const int32_t playing = PlayList->GetPlayingIndex();
    if (playing >= 0) {
        TPlayListItem item;
        PlayList->GetItem(playing, item);
        // An entry's Title tag wins; without one the shown form of its file name is used.
        title = item.Title.empty() ? ShownRealName(item.FileName) : AnsiToWide(item.Title);
    }
    if (VideoForm)
        VideoForm->Label39->SetWideCaption(title);
    // A list that no longer holds the closed file (a new list) leaves no name on the title line.
    if (playing < 0 && Engine && Engine->GetFilterState() == kStateNoFile)
        ClearTitleInfo();
}

WideString TControlForm::StoredFileName(const std::string& name)
{
    return RealName(name);
}

std::string TControlForm::OpenableFileName(const WideString& name)
{
    return CodePageName(name);
}

// Reads the title tag of one file once and writes it into every list entry with that file name,
// compared without case; entries that already carry that title are not rewritten.
void TControlForm::RetitleEntries(const std::string& fileName)
{
    if (!PlayList)
        return;
    std::string title;
    ReadTitleTag(fileName, title);
    for (int32_t i = 0; i < PlayList->ItemCount(); ++i) {
        TPlayListItem item;
        PlayList->GetItem(i, item);
        if (SameText(item.FileName, fileName) && item.Title != title) {
            item.Title = title;
            PlayList->SetItem(i, item);
        }
    }
}

// ---- closing ----

void TControlForm::FormCloseQuery(TObject*, bool& canClose)
{
    // Both timers stop before saving, so no poll runs while the settings are written.
    Closing = true;
    Timer1->SetEnabled(false);
    if (VideoForm)
        VideoForm->Timer1->SetEnabled(false);
    if (Engine)
        Engine->AppClosing();  // saves the play list and calls WriteSettings
    else
        WriteSettings();
    // Closing is never refused.
    canClose = true;
}

void TControlForm::CloseApp()
{
    Close();
}

// ---- settings ----

bool TControlForm::ReadSettings()
{
    if (Engine)
        Engine->StoreSettings(Settings);  // what the engine holds stays where the registry has nothing
    TRegistrySettingsStore store;
    // A failed read returns false, and PreparePlayer treats that as a first run; the video colour,
    // engine and sound settings are then applied in that order.
    if (!ReadSettingsModel(store, Settings))
        return false;
    ReadVideoColorSettings();
    if (Engine)
        Engine->ApplySettings(Settings);
    SoundSettingsRead();
    return true;
}

std::optional<TWindowPosRecord> TControlForm::PositionOf(TCustomForm* form) const
{
    if (!form)
        return std::nullopt;
    TRect bounds = form->BoundsRect();
    // A minimized window's bounds are not where it returns to, so the normal position from its
    // placement is used.
    if (form->HandleAllocated() && IsIconic(form->HandleOrNull())) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        if (GetWindowPlacement(form->HandleOrNull(), &placement))
            bounds = placement.rcNormalPosition;
    }
    return PositionOfBounds(bounds);
}

std::optional<TWindowPosRecord> TControlForm::PositionOfBounds(const TRect& bounds)
{
    // The record is kept relative to its monitor: bounds at left 2000, top 100 on a monitor
    // starting at 1920, 0 give Left 80 and Top 100; a number outside the monitor list gives no
    // record.
    const int number = MonitorNumFromRect(bounds);
    const std::vector<TMonitor> monitors = ScreenMonitors();
    if (number < 0 || static_cast<size_t>(number) >= monitors.size())
        return std::nullopt;
    const TRect& monitor = monitors[static_cast<size_t>(number)].BoundsRect;
    return TWindowPosRecord{number, bounds.left - monitor.left, bounds.top - monitor.top, bounds.Width(), bounds.Height()};
}

void TControlForm::WriteSettings()
{
    // Called from the engine's closing: a registry that refuses a value is reported here.
    CallGuarded([&] {
        // The engine's values are gathered into Settings first, so one model holds everything that
        // is written.
        if (Engine)
            Engine->StoreSettings(Settings);
        StoreVideoColorSettings();
        SoundSettingsToModel();
        Settings.ControlPos = PositionOf(this);
        // Windows away from their place (full screen, docked) are stored where they come back to.
        const bool videoFullScreen = VideoForm && VideoForm->FullScreen();
        // A position is assigned only when one was found; otherwise Settings keeps the one it
        // already had.
        if (auto video = videoFullScreen ? PositionOfBounds(VideoForm->SavedBounds()) : PositionOf(VideoForm))
            Settings.VideoPos = video;
        const auto* playlist = dynamic_cast<const TPlaylistForm*>(PlaylistForm);
        // A docked play list is stored at the bounds it floats at.
        const bool playlistDocked = playlist && !playlist->Floating();
        if (auto list = playlistDocked ? PositionOfBounds(playlist->FloatingBounds()) : PositionOf(PlaylistForm))
            Settings.PlaylistPos = list;
        TRegistrySettingsStore store;
        WriteSettingsModel(store, Settings);
    });
}

void TControlForm::RestorePositions()
{
    TRegistrySettingsStore store;
    ReadWindowPositions(store, Settings);
    const struct {
        TCustomForm* Form;
        const std::optional<TWindowPosRecord>& Record;
    } windows[] = {{this, Settings.ControlPos}, {VideoForm, Settings.VideoPos}, {PlaylistForm, Settings.PlaylistPos}};
    // Each window with both a form and a stored record is placed; the record's width and height
    // are turned back into a right and bottom edge.
    for (const auto& w : windows)
        if (w.Form && w.Record)
            PlaceFormOnMonitor(w.Form, TRect(w.Record->Left, w.Record->Top, w.Record->Left + w.Record->Width,
                                             w.Record->Top + w.Record->Height),
                               w.Record->MonitorNum);
}

// Collects the monitors and the desktop rectangle and lets PlaceOnMonitor choose the bounds;
// keepSize is true only for the application's main form.
void PlaceFormOnMonitor(TCustomForm* form, const TRect& rect, int monitorNum)
{
    std::vector<TScreenArea> monitors;
    for (const TMonitor& m : ScreenMonitors())
        monitors.push_back({m.BoundsRect.left, m.BoundsRect.top, m.BoundsRect.right, m.BoundsRect.bottom, m.Primary});
    const TRect desktop = ScreenDesktopRect();
    const TWindowBounds current{form->Left(), form->Top(), form->Width(), form->Height()};
    // keepSize passes to PlaceOnMonitor whether this form is the main form.
    const bool keepSize = Application && Application->MainForm() == form;
    const TWindowBounds placed =
        PlaceOnMonitor(current, keepSize, TWindowPosRecord{monitorNum, rect.left, rect.top, rect.Width(), rect.Height()},
                       monitors, TScreenArea{desktop.left, desktop.top, desktop.right, desktop.bottom, false});
    form->SetBounds(placed.Left, placed.Top, placed.Width, placed.Height);
}

// ---- preparation and the poll ----

void TControlForm::PreparePlayer(bool slow)
{
    // 1.
    FirstRun = !ReadSettings();
    // 2.
    if (FirstRun) {
        // A first run starts from the engine's own values and tunes the visuals to the processor,
        // then shows the settings and the extras panel.
        if (Engine)
            Engine->StoreSettings(Settings);
        // A slow processor gets no fade, no peaks and a 50 millisecond interval; a fast one gets
        // fade, peaks and 30.
        Settings.VisualsUseFade = !slow;
        Settings.VisualsShowPeaks = !slow;
        Settings.VisualsInterval = slow ? 50 : 30;
        if (Engine)
            Engine->ApplySettings(Settings);
        ShowSettings();
        ExtrasFrame->Show();
        FirstRun = false;
    }
    // 3.
    FastProcessor = !slow;
    // 4.
    UpdateProgress(0);
    // 5.
    TMenuItem2000* presets = EQ_Preset_Popupmenu->Items();
    // The popup menu's Tag holds the chosen preset; nothing is chosen unless the menu has more
    // items than the tag's value.
    const int presetTag = static_cast<int>(EQ_Preset_Popupmenu->Tag);
    if (presets->Count() > presetTag) {
        // The custom case adds a Custom item, copies the band sliders' positions into Settings.Eq
        // and sends them to the processor.
        if (presetTag == kEQCustomMenuTag) {
            TMenuItem2000* custom = presets->AddNew("Custom", [this](TObject* s) { SelectEQPreset(s); });
            custom->RadioItem = true;
            custom->Tag = kEQCustomTag;
            custom->SetChecked(true);
            Label22->SetCaption("Custom");
            for (int b = 0; b < kEQBandCount; ++b)
                Settings.Eq[static_cast<size_t>(b)] = static_cast<int8_t>(EQBands[b]->Position());
            SendEQ();  // the processor takes the bands the window shows
        } else if (presetTag >= 0) {
            // Clicking the preset's item runs its handler as a user's choice would; a negative tag
            // selects nothing.
            presets->Items(presetTag)->Click();
        }
    }
    // 6.
    TitleTimer->SetEnabled(true);
    Timer1->SetEnabled(true);
    // One poll runs at once, so the display is filled before the first tick.
    Timer1Timer(Timer1);
    // 7.
    RestorePositions();
    SetDisplayColorTheme(-1);
    // Previous and Next say what the play list offers before it first changes.
    PlayListChanged();
}

void TControlForm::Timer1Timer(TObject*)
{
    if (!Engine)
        return;
    // Command lines held back during an open are applied from here once it has ended.
    if (FStarted && !FPendingParams.empty())
        StartupFinished();
    OpenNextAfterDialog();
    // 1.
    PlayState = Engine->GetFilterState();
    // Without a file the position and duration are 0, which later shows an empty bar.
    const bool fileOpen = PlayState != kStateNoFile;
    // Times are kept in tenths of a second.
    PlayPosition = fileOpen ? TenthsFromMediaTime(Engine->GetPosition()) : 0;
    PlayDuration = fileOpen ? TenthsFromMediaTime(Engine->GetDurication()) : 0;
    // A graph that runs on past its length has lost its end of stream: it ends here instead.
    if (FLostEnd.Poll(PlayState == kStateRunning, PlayPosition, PlayDuration, GetTickCount()) && !FDraining &&
        !Engine->Opening()) {
        // The poll stops here after ending the stream; the next tick draws the new state.
        StreamEnded();
        return;
    }
    // 2. Each poll repaints only what it changes: an idle or steady display costs nothing.
    const int32_t progress = ProgressFromTimes(PlayPosition, PlayDuration);
    // The progress counts as changed also when the last drawn value differs, so a missed repaint
    // is caught on the next tick.
    const bool progressChanged = progress != Progress || FDrawnProgress != progress;
    Progress = progress;
    UpdateProgress(Progress);
    // 3.
    TTimeTexts texts = PollTimeTexts(PlayPosition, PlayDuration, RemainingTimeShown(Settings.TimeMode, PlayDuration));
    // Until the time has been shown once, FTimeShown forces the first draw.
    const bool timeChanged = !FTimeShown || texts.Hours != TimeTexts.Hours || texts.Minutes != TimeTexts.Minutes ||
                             texts.Seconds != TimeTexts.Seconds;
    TimeTexts = std::move(texts);
    if (timeChanged) {
        UpdateTimeDisplay(TimeTexts.Hours, TimeTexts.Minutes, TimeTexts.Seconds);
        FTimeShown = true;
    }
    if (VideoForm && VideoForm->Label2->Caption() != TimeTexts.VideoLabel)
        VideoForm->Label2->SetCaption(TimeTexts.VideoLabel);
    // 4. The enabled states every tick (a play list may arrive later); the glyph on a change.
    const TTransportLook look = TransportLookFor(PlayState, PlayList ? PlayList->ItemCount() : 0);
    // The enabled states are compared and set only when they differ.
    if (PlayPauseBtn->Enabled() != look.PlayPauseEnabled)
        PlayPauseBtn->SetEnabled(look.PlayPauseEnabled);
    if (StopBtn->Enabled() != look.StopEnabled)
        StopBtn->SetEnabled(look.StopEnabled);
    // The play or pause glyph is swapped only when the state differs from the one last drawn.
    if (PlayState != FDrawnState) {
        Control_Images->GetBitmap(look.Glyph, 0x008080, PlayPauseBtn->Glyph());
        PlayPauseBtn->GlyphChanged();
        PaintBox325->Invalidate();
        if (VideoForm)
            VideoForm->PaintBox1->Invalidate();
        FDrawnState = PlayState;
    }
    // 5.
    const std::string gain = DynamicGainText(Engine->DynamicCurrentGain());
    // The dynamic gain caption is written only when its text changes.
    if (Label3->Caption() != gain)
        Label3->SetCaption(gain);
    if (timeChanged)
        PaintBox321->Invalidate();
    // FDrawnProgress records what PaintBox327 was last asked to draw.
    if (progressChanged) {
        PaintBox327->Invalidate();
        FDrawnProgress = Progress;
    }
    // 6.
    if (Engine->Buffering()) {
        // A negative progress keeps the text already there; when not buffering the text is
        // emptied.
        const long buffered = Engine->BufferingProgress();
        if (buffered >= 0)
            NetworkStatusText = BufferingText(buffered);
    } else {
        NetworkStatusText.clear();
    }
    // 7.
    // Compared with what the last poll drew: playback events set the text between polls.
    if (NetworkStatusText != FDrawnStatus) {
        // The pane's window text is what it shows, for a screen reader.
        PaintBox326->SetCaption(NetworkStatusText);
        PaintBox326->Invalidate();
        FDrawnStatus = NetworkStatusText;
    }
}

// Sets the video window's bar width from the progress, clamped to 0 through 10000, so -5 is drawn
// as 0 and 12000 as 10000; the width is written only when it changes.
void TControlForm::UpdateProgress(int32_t progress)
{
    if (!VideoForm)
        return;
    const int width = ProgressBarWidth(VideoForm->Shape2->Width(), std::clamp(progress, 0, 10000));
    if (VideoForm->Shape1->Width() != width)
        VideoForm->Shape1->SetWidth(width);
}

// ---- transport, keys, dropped files, docking ----

void TControlForm::TransportClick(void (IPlayerEngine::*call)())
{
    // Runs the given engine member, or nothing without an engine.
    if (Engine)
        (Engine->*call)();
}

void TControlForm::FormKeyDown(TObject*, WORD& key, TShiftState shift)
{
    const bool fullScreen = VideoForm && VideoForm->FullScreen();
    // KeyActionFor maps the key, the Alt state and full screen to one action.
    switch (KeyActionFor(key, (shift & ssAlt) != 0, fullScreen, false)) {
    case TKeyAction::PlayPause: TransportClick(&IPlayerEngine::PlayPause); break;
    case TKeyAction::Stop: TransportClick(&IPlayerEngine::Stop); break;
    case TKeyAction::Next: TransportClick(&IPlayerEngine::Next); break;
    case TKeyAction::Prev: TransportClick(&IPlayerEngine::Prev); break;
    case TKeyAction::EnterFullScreen:
        if (VideoForm) {
            VideoForm->VideoFrameDblClick(this);
            SetForegroundWindow(VideoForm->Handle());
        }
        // Only the full-screen key is consumed, so other keys keep their normal handling.
        key = 0;
        break;
    default: break;
    }
}

void TControlForm::ApplicationEvents1Message(MSG& msg, bool& handled)
{
    if (msg.message == WM_DROPFILES) {
        DropFiles(reinterpret_cast<HDROP>(msg.wParam));
        handled = true;
    } else if (msg.message == WM_SYSCOMMAND && Engine) {
        // A system command is swallowed when SuppressesSystemCommand says so for the current
        // filter state.
        handled = SuppressesSystemCommand(static_cast<uint32_t>(msg.wParam), Engine->GetFilterState());
    }
}

void TControlForm::DropFiles(HDROP drop)
{
    // The index 0xFFFFFFFF asks DragQueryFileW for the count of dropped files.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    const TStringList* known = Engine ? Engine->KnownExtensions() : nullptr;
    std::vector<std::wstring> unreachable;
    for (UINT i = 0; i < count; ++i) {
        // The buffer holds the name's length plus its terminator, then shrinks to the characters
        // actually copied.
        std::wstring wide(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        wide.resize(DragQueryFileW(drop, i, wide.data(), static_cast<UINT>(wide.size())));
        // The dropped name in its wide form, read through a name the code page holds.
        const std::string name = CodePageName(wide);
        // A name the code page cannot hold comes back empty and is reported after the loop instead
        // of added.
        if (name.empty())
            unreachable.push_back(wide);
        else if (known && PlayList && IsKnownMediaFile(name, *known))
            PlayList->AddFileNotify(name);
    }
    // The detail thread starts once, after all dropped files are in the list.
    if (PlayList)
        PlayList->StartDetailThread();
    // The drop handle is released after the last read, before the report's dialog appears.
    DragFinish(drop);
    ReportUnreachableNames(HandleOrNull(), unreachable);
}

void TControlForm::FormStartDock(TObject*)
{
    // The bounds before docking are kept, so a double click floats the window back there.
    FloatingBounds = BoundsRect();
}

void TControlForm::FormDblClick(TObject*)
{
    // A floating window ignores the double click.
    if (Floating())
        return;
    ManualFloat(FloatingBounds);
    if (VideoForm)
        VideoForm->VideoFrameResize(this);
}

// ---- file life ----

void TControlForm::PrepareNewFile()
{
    // Clears everything the last file filled, so NewFileLoaded starts from empty menus and pages.
    StreamInfoTree->Items.Clear();
    ListBox1->SetItems({});
    UpdateProgress(0);
    if (VideoForm) {
        VideoForm->AudioTracks1->Clear();
        VideoForm->Chapters1->Clear();
        ForgetBookmarkMenus();
        VideoForm->Bookmarks1->Clear();
        // Deleting at position 3 while five or more items remain leaves four: seven items lose
        // three languages.
        while (VideoForm->Subtitles1->Count() >= 5)
            VideoForm->Subtitles1->Delete(3);
        VideoForm->SubtitlesNONEAVALIBLE1->Visible = true;
    }
    ShowBookmarkList(false);
    ShowVideoColorControls(true);
}

void TControlForm::NewFileLoaded()
{
    // 1.
    AudioMode_Label->SetCaption("");
    // 2.
    if (VideoForm) {
        TVideoForm& video = *VideoForm;
        // Without a renderer the video window leaves full screen and, beside a floating control
        // window, hides.
        if (video.RendererKind() == vrNone) {
            if (video.FullScreen())
                video.LeaveFullScreen();
            if (video.Visible() && Floating())
                video.Hide();
        } else {
            video.Show();
            // Size mode 1 fits the window to the video's native size, unless full screen,
            // maximized or of unknown size.
            if (Settings.SizeMode == 1 && !video.FullScreen() && !IsZoomed(video.Handle())) {
                int width = 0, height = 0;
                video.GetNativeVideoSize(width, height);
                if (width > 0 && height > 0) {
                    video.SetClientWidth(width);
                    video.SetClientHeight(height);
                }
            }
        }
    }
    // Everything below needs the engine; without it the menus and pages stay as PrepareNewFile
    // left them.
    if (!Engine)
        return;
    // 3.
    Engine->SetVolume(Mute_Btn->Down() ? 0 : 10000 - Volume_TrkBar->Position());
    // 6.
    if (VideoForm) {
        const std::vector<std::string> chapters = Engine->ChapterNames();
        for (size_t i = 0; i < chapters.size(); ++i)
            AddChapterToMenu(chapters[i], static_cast<int>(i), false);
        const std::vector<std::string> streams = Engine->AudioStreamNames();
        // An unnamed audio stream is numbered from 1, so stream 0 shows as "Audio Stream 1".
        for (size_t i = 0; i < streams.size(); ++i)
            AddAudioTrackToMenu(streams[i].empty() ? Format("%s %d", "Audio Stream", static_cast<int>(i) + 1) : streams[i],
                                static_cast<int>(i), false);
        // 7.
        const std::vector<std::string> languages = Engine->SubtitlesPresent() ? Engine->SubtitleLanguages()
                                                                              : std::vector<std::string>();
        // The engine's selected language is the one item checked.
        const int selected = Engine->SelectedSubtitleLanguage();
        for (size_t i = 0; i < languages.size(); ++i)
            AddSubTitleToMenu(languages[i], static_cast<int>(i), static_cast<int>(i) == selected);
        // The hide-subtitles menu check is passed to the engine for the new file.
        Engine->SetHideSubtitles(VideoForm->SubtitlesHideSubtitles2->Checked);
    }
    // 8.
    VideoColorChange(nullptr);
    // The colour controls show only when the video window says they are available.
    if (VideoForm)
        ShowVideoColorControls(VideoForm->ColorControlsAvailable());
    // 9.
    if (Engine->AC3Connected())
        AudioMode_Label->SetCaption("AC3");
    // 4., 5., 10., 12.
    SoundFileLoaded(Engine->VideoPinCount() > 0);
    // 10. The spectrum reads every frame of sound alone, every tenth beside a picture.
    if (Visualisation)
        Visualisation->SetAudioOnly(Engine->VideoPinCount() == 0);
    // 11.
    SnapShot_Btn->SetEnabled(VideoForm && VideoForm->HasVideoRenderer());
    // Bookmarks need any renderer; snapshots need a video renderer.
    AddBkmark_Btn->SetEnabled(VideoForm && VideoForm->RendererKind() != vrNone);
    // 13.
    StreamInfoTree->Items.Clear();
    std::vector<TPinInfo> videoPins, audioPins;
    Engine->StreamPins(videoPins, audioPins);
    // Each stream becomes a root node with its lines as children; the root's StateIndex later
    // picks the colour of its whole branch.
    for (const TStreamInfoNode& stream : StreamInfoNodes(videoPins, audioPins)) {
        TTreeNode* root = StreamInfoTree->Items.AddChild(nullptr, stream.Text);
        root->StateIndex = stream.StateIndex;
        for (const std::string& line : stream.Children)
            StreamInfoTree->Items.AddChild(root, line);
    }
    // The list order must match the engine's filter order, since a double click passes the row
    // index back.
    ListBox1->SetItems(Engine->GraphFilterNames());
    // 14.
    const size_t streams = Engine->AudioStreamNames().size();
    const size_t languages = Engine->SubtitlesPresent() ? Engine->SubtitleLanguages().size() : 0;
    // The subtitle toggle is usable with one language, the audio toggle only with two or more
    // streams; the cursor and hint follow.
    for (const auto& [box, usable] : {std::pair{PaintBox324, languages >= 1}, std::pair{PaintBox323, streams >= 2}}) {
        box->Cursor = usable ? crHandPoint : crDefault;
        box->ShowHint = usable;
    }
    if (Display)
        Display->RepaintIndicators();
}

void TControlForm::ListBox1DblClick(TObject*)
{
    // No row selected means no property pages.
    const int index = ListBox1->ItemIndex();
    if (index >= 0 && Engine)
        Engine->ShowFilterPages(index, HandleOrNull());
}

void TControlForm::StreamInfoTreeCustomDrawItem(TTreeView*, TTreeNode* node, TColor& textColor, bool& defaultDraw)
{
    // A child takes its root's StateIndex, so a stream and its lines share one colour.
    const TTreeNode* row = node->Parent ? node->Parent : node;
    // StateIndex 1 draws 0xFFFFFF; any other value draws 0x0000FF.
    textColor = row->StateIndex == 1 ? 0xFFFFFF : 0x0000FF;
    defaultDraw = true;
}

// ---- what the engine hands over for the playing file ----

void TControlForm::SetTitleInfo(const std::vector<std::wstring>& lines)
{
    // This and the display calls below assume the display panel that CreateFace made.
    Display->SetTitleInfo(lines);
}

void TControlForm::ClearTitleInfo()
{
    Display->ClearTitleInfo();
}

// ---- the display ----

int TControlForm::VisualHeight()
{
    return pbVisual->Height();
}

void TControlForm::UpdateTimeDisplay(const std::string& hours, const std::string& minutes, const std::string& seconds)
{
    Display->UpdateTimeDisplay(hours, minutes, seconds);
}

void TControlForm::SetDisplayColorTheme(int theme)
{
    Display->SetDisplayColorTheme(theme);
}

void TControlForm::ScrLabel_PaintBoxDblClick(TObject*)
{
    // A second double click while a tag command runs is ignored.
    if (FTagCommandRunning)
        return;
    std::string message;
    {
        // While the flag is set DialogUp is true, so a stream that ends meanwhile is stopped
        // rather than followed.
        FTagCommandRunning = true;
        struct TCommandEnd {
            bool& Flag;
            ~TCommandEnd() { Flag = false; }
        } commandEnd{FTagCommandRunning};
        message = RunTagCommand(TagCommand);
    }
    // The message is shown after the flag has been cleared by leaving the block.
    if (!message.empty())
        ShowMessage(message);
}
