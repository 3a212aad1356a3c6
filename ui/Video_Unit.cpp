/*
 * The video window: it builds its own child controls and popup menu in code, handles the window
 * messages for frame, double clicks, the context menu and minimizing, and runs full screen,
 * exclusive mode, stay-on-top and docking. ConnectPreferredRenderer walks the list given to
 * SetPreferredRenderers, trying VMR9, VMR7, an overlay mixer or the plain renderer until one
 * connects into the graph, and keeps that renderer and its control interfaces in members that
 * ReleaseRenderer empties together. FKind records which renderer is held, and resizes,
 * RefreshVideo, GetNativeVideoSize and PaintWindow branch on it. EnterFullScreenOn saves the
 * windowed bounds and the main window's face, and LeaveFullScreen puts them back. The engine and
 * the main form are reached through Engine and ControlForm, which many handlers test for null
 * before use.
 */
#include "ui/Video_Unit.h"

#include "ui/Control_Unit.h"
#include "ui/Control_UnitCore.h"
#include "ui/PlayerEngine.h"
#include "ui/SnapShot_Unit.h"
#include "ui/Video_Capture.h"

#include "engine/Common_Types.h"
#include "engine/Common_TypesCom.h"
#include "menus/WindowSkin.h"
#include "framework/SysUtils.h"

#include <cstdlib>
#include <float.h>
#include <windowsx.h>

#include <algorithm>
#include <vector>

namespace {
// Class id from which ConnectVMR creates its renderer through CoCreateInstance.
const CLSID CLSID_VMR7 = {0x6BC1CFFA, 0x8FC1, 0x4261, {0xAC, 0x22, 0xCF, 0xB4, 0xCC, 0x38, 0xDB, 0x50}};
// Id that ConnectVMR queries through QueryTo into FVMRPresenterConfig.
const IID IID_VMRPresenterConfig7 = {0x9F3A1C85, 0x8555, 0x49BA, {0x93, 0x5F, 0xBE, 0x5B, 0x5B, 0x29, 0xD1, 0x78}};
// Id that ConnectVMR9 queries through QueryTo into FVMR9PresenterConfig.
const IID IID_VMRPresenterConfig9 = {0x45C15CAB, 0x6E22, 0x420A, {0x80, 0x43, 0xAE, 0x1F, 0x0A, 0xC0, 0x2C, 0x7D}};

// The platform headers give no C++ ids to some of these interfaces: query by id.
template <class I>
HRESULT QueryTo(IUnknown* from, REFIID iid, ComPtr<I>& to)
{
    // Emptied first, so a null source or a failed query leaves the out-pointer empty instead of
    // holding an interface from an earlier call.
    to.Reset();
    if (!from)
        return E_POINTER;
    // ReleaseAndGetAddressOf drops whatever the pointer held and hands over its address, so the
    // query writes the new interface straight into it.
    return from->QueryInterface(iid, reinterpret_cast<void**>(to.ReleaseAndGetAddressOf()));
}

// The first input pin of a filter; a failing direction query is the result.
HRESULT FirstInputPin(IBaseFilter* filter, ComPtr<IPin>& input)
{
    ComPtr<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(&pins);
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> pin;
    // Next with a count of one returns S_OK only when it gave a pin; S_FALSE at the end stops the
    // loop, and each round drops the pin of the round before.
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION direction;
        hr = pin->QueryDirection(&direction);
        // A pin whose direction cannot be read ends the search with that error instead of being
        // skipped.
        if (FAILED(hr))
            return hr;
        if (direction == PINDIR_INPUT) {
            input = pin;
            return S_OK;
        }
    }
    // Also the result for a filter with no pins at all.
    return VFW_E_NOT_FOUND;
}

// The graph's filters, to tell afterwards which ones an attempt added.
std::vector<ComPtr<IBaseFilter>> GraphFilters(IGraphBuilder* graph)
{
    std::vector<ComPtr<IBaseFilter>> filters;
    ComPtr<IEnumFilters> each;
    // A failing enumeration gives an empty list.
    if (FAILED(graph->EnumFilters(&each)))
        return filters;
    ComPtr<IBaseFilter> filter;
    // The vector holds a reference to each filter, so the snapshot keeps them alive for as long as
    // it lives.
    while (each->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK)
        filters.push_back(filter);
    return filters;
}

// Removes each filter now in the graph that is not in before; e.g. before {source, decoder} and
// now {source, decoder, mixer, grabber} removes the mixer and the grabber.
void RemoveFiltersAddedSince(IGraphBuilder* graph, const std::vector<ComPtr<IBaseFilter>>& before)
{
    // By address: this ComPtr has no equality of its own, only its truth value.
    for (const ComPtr<IBaseFilter>& filter : GraphFilters(graph))
        if (std::none_of(before.begin(), before.end(), [&](const ComPtr<IBaseFilter>& kept) { return kept.Get() == filter.Get(); }))
            graph->RemoveFilter(filter.Get());
}

// Adds a mixing renderer, gives its windowless control the clipping window and connects the
// pin to the renderer's first input.
template <class TWindowless>
HRESULT AddWindowlessRenderer(IGraphBuilder* graph, IBaseFilter* renderer, const wchar_t* name, REFIID windowlessId,
                              ComPtr<TWindowless>& windowless, HWND clippingWindow, IPin* outputPin)
{
    // The filter joins the graph before anything else; on a later failure it is still in the
    // graph, and the callers' fail lambdas take it out.
    HRESULT hr = graph->AddFilter(renderer, name);
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = QueryTo(renderer, windowlessId, windowless)))
        return hr;
    // The windowless control draws into this window, here the form's own handle, instead of a
    // window of its own.
    if (FAILED(hr = windowless->SetVideoClippingWindow(clippingWindow)))
        return hr;
    ComPtr<IPin> input;
    if (FAILED(hr = FirstInputPin(renderer, input)))
        return hr;
    // Connect may put intermediate filters such as decoders or converters between the pin and the
    // renderer's input.
    return graph->Connect(outputPin, input.Get());
}

// The floating-point unit's control word, put back when the scope ends.
class TSavedFpuControl {
public:
    // A mask of zero reads the control word without changing it.
    TSavedFpuControl() : FWord(_control87(0, 0)) {}
    // The all-ones mask writes every bit of the saved word back, undoing whatever changed while
    // the object lived.
    ~TSavedFpuControl() { _control87(FWord, 0xFFFFFFFF); }

private:
    unsigned FWord;
};

// Maps the two corners with a null target, that is to the screen; e.g. client (0,0,640,480) of a
// window whose client starts at screen (100,50) gives (100,50,740,530).
TRect ScreenRectOfClient(HWND wnd, const TRect& client)
{
    POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
    MapWindowPoints(wnd, nullptr, corners, 2);
    return TRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
}
}

// Sets the form's look, makes the child controls and the menu, and only then hands the menu to
// PopupMenu and wires the form's events to member handlers.
TVideoForm::TVideoForm(TComponent* owner) : TForm(owner)
{
    Name = "VideoForm";
    SetCaption("Parvolux VideoWindow");
    SetBounds(356, 215, 636, 502);
    SetColor(clBlack);
    Font.SetName("MS Sans Serif");
    Font.SetColor(clWhite);
    DockSite = true;
    KeyPreview = true;
    CreateControls();
    CreateMenu();
    // Its shortcuts ("FullScreen" on Alt+Enter) answer the class library's menu-key step.
    PopupMenu = PopupMenu20002;
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
    OnDblClick = [this](TObject* sender) { VideoFrameDblClick(sender); };
    OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
    OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) { VideoFrameMouseMove(sender, shift, x, y); };
    OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        VideoFrameMouseDown(sender, button, shift, x, y);
    };
    OnResize = [this](TObject* sender) { VideoFrameResize(sender); };
    OnDockOver = [this](TObject* sender, TCustomForm* source, int x, int y, bool& accept, TRect& dockRect) {
        FormDockOver(sender, source, x, y, accept, dockRect);
    };
    OnUnDock = [this](TObject* sender, TCustomForm* client, TWinControl* newTarget, bool& allow) {
        FormUnDock(sender, client, newTarget, allow);
    };
    // FormCreate
    ReleaseRenderer();
}

TVideoForm::~TVideoForm()
{
    // FormDestroy: the preference list's records are the engine's; only the list goes.
    FPreferred.clear();
    ReleaseRenderer();
    FVMR9Mixer.Reset();
    // The controls and menu made with this form as owner go after the renderer's interfaces have
    // been released.
    DestroyComponents();
}

void TVideoForm::CreateControls()
{
    Splitter3 = NewComponent<TSplitter>(this);
    Splitter3->Name = "Splitter3";
    Splitter3->SetBounds(0, 0, 3, 100);
    Splitter3->SetColor(0x808080);
    // Right-aligned and hidden until the play list docks; moving it resizes the picture through
    // Splitter3Moved.
    Splitter3->SetAlign(alRight);
    Splitter3->Hide();
    Splitter3->OnMoved = [this](TObject* sender) { Splitter3Moved(sender); };
    Splitter3->SetParent(this);

    Panel1 = NewComponent<TPanel>(this);
    Panel1->Name = "Panel1";
    Panel1->SetBounds(0, 0, 628, 140);
    // Holds the main window's face in full screen, when EnterFullScreenOn reparents Notebook1 and
    // Panel7 into it; while visible, GetVideoArea ends the picture above it.
    Panel1->SetAlign(alBottom);
    Panel1->Hide();
    Panel1->SetParent(this);

    Panel3 = NewComponent<TPanel>(this);
    Panel3->Name = "Panel3";
    Panel3->SetBounds(0, 0, 628, 25);
    // The full-screen top strip with the state icon, the file label, the time and the seek strip;
    // Panel3Resize keeps them lined up from the right.
    Panel3->SetAlign(alTop);
    Panel3->Hide();
    Panel3->SetParent(this);
    Panel3->OnResize = [this](TObject* sender) { Panel3Resize(sender); };

    PaintBox1 = NewComponent<TPaintBox>(this);
    PaintBox1->Name = "PaintBox1";
    PaintBox1->SetBounds(8, 7, 10, 10);
    PaintBox1->SetColor(clBlack);
    PaintBox1->OnPaint = [this](TObject* sender, HDC dc) { PaintBox1Paint(sender, dc); };
    PaintBox1->SetParent(Panel3);

    Label39 = NewComponent<TLabel>(this);
    Label39->Name = "Label39";
    Label39->SetBounds(24, 5, 300, 16);
    WriteInFormsFont(Label39);
    Label39->SetParent(Panel3);

    Label2 = NewComponent<TLabel>(this);
    Label2->Name = "Label2";
    Label2->SetCaption("00:00:00");
    Label2->SetBounds(360, 5, 60, 16);
    Label2->RightJustify = true;
    WriteInFormsFont(Label2);
    Label2->SetParent(Panel3);

    Shape2 = NewComponent<TShape>(this);
    Shape2->Name = "Shape2";
    // The seek strip's frame; its width is the range over which SeekPercentFromX turns x into a
    // percent.
    Shape2->SetBounds(432, 3, 188, 18);
    Shape2->BrushColor = clBlack;
    Shape2->PenColor = clWhite;
    Shape2->ShowHint = true;
    Shape2->SetParent(Panel3);
    Shape2->OnMouseMove = [this](TObject*, TShiftState, int x, int) { SeekStripMove(x); };
    Shape2->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int x, int) { SeekStripUp(x); };

    Shape1 = NewComponent<TShape>(this);
    Shape1->Name = "Shape1";
    // The filled part, two pixels inside the frame; Panel3Resize keeps that offset.
    Shape1->SetBounds(434, 5, 15, 14);
    Shape1->BrushColor = 0x5B5B5B;
    Shape1->PenColor = 0x5B5B5B;
    Shape1->ShowHint = true;
    Shape1->SetParent(Panel3);
    // The filled part lies over the frame: its events count in the frame's coordinates.
    Shape1->OnMouseMove = [this](TObject*, TShiftState, int x, int) { SeekStripMove(x + Shape1->Left() - Shape2->Left()); };
    // E.g. with the filled part at left 434 and the frame at 432, x = 10 on the filled part
    // becomes x = 12 on the frame.
    Shape1->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int x, int) {
        SeekStripUp(x + Shape1->Left() - Shape2->Left());
    };

    Timer1 = NewComponent<TTimer>(this);
    Timer1->SetEnabled(false);
    // Every 333 ms Timer1Timer checks whether the mouse has been still long enough; FormShow
    // enables it.
    Timer1->SetInterval(333);
    Timer1->OnTimer = [this](TObject* sender) { Timer1Timer(sender); };

    ImageList1 = NewComponent<TImageList>(this, 10, 10);
    // PaintBox1Paint draws image 0, 1 or 2 from this list by the engine's state.
    ImageList1->LoadFromResource("VIDEO_STATE_IMAGES");
}

// With ParentFont off, the label keeps this copy of the form's font and no longer follows later
// changes to its parent's font.
void TVideoForm::WriteInFormsFont(TLabel* label)
{
    label->ParentFont = false;
    label->Font.Assign(Font);
    label->FontColor = ColorToRGB(Font.Color());
    // Black background, matching the black panels it sits on.
    label->Color = RGB(0, 0, 0);
}

void TVideoForm::CreateMenu()
{
    Money2 = NewWindowSkin(this, "Money2", anVertRoll, -1);
    PopupMenu20002 = NewComponent<TPopupMenu2000>(this);
    PopupMenu20002->SetAnimatedSkin(Money2);
    // The menu's own options, read after the skin's push: it opens at once, with its shadow.
    PopupMenu20002->RawOptions().SetAnimation(anNone);
    PopupMenu20002->RawOptions().SetFlags(PopupMenu20002->RawOptions().Flags() | FlagBit(mfDropShadow));
    PopupMenu20002->OnPopup = [this](TObject* sender) { PopupMenu20002Popup(sender); };
    TMenuItem2000* items = PopupMenu20002->Items();
    PlayPause1 = items->AddNew("Play/Pause", [this](TObject* sender) { PlayPause1Click(sender); });
    Stop1 = items->AddNew("Stop", [this](TObject* sender) { Stop1Click(sender); });
    Previous1 = items->AddNew("Previous", [this](TObject* sender) { Previous1Click(sender); });
    Next1 = items->AddNew("Next", [this](TObject* sender) { Next1Click(sender); });
    items->AddNew("-");
    AudioTracks1 = items->AddNew("Audio Tracks");
    Subtitles1 = items->AddNew("Subtitles");
    SubtitlesShowSubtitles1 =
        Subtitles1->AddNew("Show Subtitles", [this](TObject* sender) { SubtitlesShowSubtitles1Click(sender); });
    SubtitlesHideSubtitles2 =
        Subtitles1->AddNew("Hide Subtitles", [this](TObject* sender) { SubtitlesHideSubtitles2Click(sender); });
    // Show and Hide form a radio pair in group 1, so checking one unchecks the other.
    for (TMenuItem2000* item : {SubtitlesShowSubtitles1, SubtitlesHideSubtitles2}) {
        item->RadioItem = true;
        item->GroupIndex = 1;
    }
    SubtitlesShowSubtitles1->Checked = true;
    SubtitlesHideSubtitles2->Tag = 1;
    Subtitles1->AddNew("-");
    SubtitlesNONEAVALIBLE1 = Subtitles1->AddNew("[NONE AVALIBLE]");
    SubtitlesNONEAVALIBLE1->Enabled = false;
    Chapters1 = items->AddNew("Chapters");
    Bookmarks1 = items->AddNew("Bookmarks");
    items->AddNew("-");
    // Goes through the same path as a double click on the picture, so it toggles full screen.
    Fullscreen1 = items->AddNew("FullScreen", [this](TObject* sender) { VideoFrameDblClick(sender); });
    Fullscreen1->SetShortCut("Alt+Enter");
    StayOnTop1 = items->AddNew("Stay On Top", [this](TObject* sender) { StayOnTop1Click(sender); });
    items->AddNew("-");
    Settings2 = items->AddNew("Settings", [this](TObject* sender) { Settings2Click(sender); });
    View1 = items->AddNew("View");
    ViewSnapshotBrowser1 = View1->AddNew("Snapshot Browser", [this](TObject* sender) { ViewSnapshotBrowser1Click(sender); });
    items->AddNew("=");
    Exit1 = items->AddNew("Exit", [this](TObject* sender) { Exit1Click(sender); });
}

// ---- the popup's items ----

void TVideoForm::PlayPause1Click(TObject*)
{
    // Each item does nothing when no engine is attached.
    if (Engine)
        Engine->PlayPause();
}

void TVideoForm::Stop1Click(TObject*)
{
    if (Engine)
        Engine->Stop();
}

void TVideoForm::Previous1Click(TObject*)
{
    if (Engine)
        Engine->Prev();
}

void TVideoForm::Next1Click(TObject*)
{
    if (Engine)
        Engine->Next();
}

void TVideoForm::SubtitlesShowSubtitles1Click(TObject*)
{
    if (Engine)
        Engine->SetHideSubtitles(false);
}

void TVideoForm::SubtitlesHideSubtitles2Click(TObject*)
{
    if (Engine)
        Engine->SetHideSubtitles(true);
}

void TVideoForm::StayOnTop1Click(TObject*)
{
    // Not toggled in full screen, where the window is made topmost anyway, or without the main
    // form that stores the setting.
    if (FFullScreen || !ControlForm)
        return;
    // The setting is read back from the window: a visible window reports its real topmost style, a
    // hidden one the stored FStayOnTop.
    SetStayOnTop(!ControlForm->Settings.VideoOnTop);
    ControlForm->Settings.VideoOnTop = GetStayOnTop();
}

void TVideoForm::Settings2Click(TObject*)
{
    if (ControlForm)
        ControlForm->ShowSettings();
}

void TVideoForm::ViewSnapshotBrowser1Click(TObject*)
{
    if (ControlForm && ControlForm->SnapShotForm)
        ControlForm->SnapShotForm->Show();
}

void TVideoForm::Exit1Click(TObject*)
{
    if (ControlForm)
        ControlForm->CloseApp();
}

// ---- window ----

void TVideoForm::CreateParams(TCreateParams& params)
{
    TForm::CreateParams(params);
    // The saved setting decides the topmost style at creation, and FCreationStayOnTop is also the
    // state LeaveFullScreen returns to.
    if (ControlForm)
        FCreationStayOnTop = ControlForm->Settings.VideoOnTop;
    // WS_EX_APPWINDOW puts the window on the taskbar as a window of its own.
    params.ExStyle |= WS_EX_APPWINDOW;
    if (FCreationStayOnTop)
        params.ExStyle |= WS_EX_TOPMOST;
    params.WndParent = nullptr;  // the desktop's: its own taskbar button, not owned by the main window
    // A black class brush, so a newly shown or uncovered area starts black.
    params.Background = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
}

void TVideoForm::CreateWindowHandle()
{
    // The system gives every overlapped window a caption; this one has none from the start, so
    // its stored bounds are the bounds it shows with.
    const HWND wnd = HandleOrNull();
    // The style bits change here, but the frame is recomputed only by the SetWindowPos with
    // SWP_FRAMECHANGED that follows.
    SetWindowLongA(wnd, GWL_STYLE, GetWindowLongA(wnd, GWL_STYLE) & ~WS_CAPTION);
    SetWindowPos(wnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Asks the system rather than a form flag, and reports false before the handle exists, so no
// caller creates the handle through it.
bool TVideoForm::Visible()
{
    return HandleAllocated() && IsWindowVisible(HandleOrNull());
}

void TVideoForm::WndProc(TMessage& message)
{
    switch (message.Msg) {
    // Fills the whole client black and reports the erase done with a result of 1, so the default
    // handling paints nothing over it.
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(HandleOrNull(), &r);
        FillRect(reinterpret_cast<HDC>(message.WParam), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        message.Result = 1;
        return;
    }
    case WM_SETCURSOR:
        // In exclusive mode the cursor stays hidden over the picture.
        if (FExclusive && LOWORD(message.LParam) == HTCLIENT) {
            SetCursor(nullptr);
            message.Result = TRUE;
            return;
        }
        break;
    case WM_GETMINMAXINFO:
        // The default handling fills in the system's sizes first, and WMGetMinMaxInfo then
        // overrides them.
        TForm::WndProc(message);
        WMGetMinMaxInfo(message);
        return;
    case WM_SYSCOMMAND:
        // Handled wholly by WMSysCommand, which calls the default handling itself.
        WMSysCommand(message);
        return;
    case WM_LBUTTONDOWN:
        // The renderer's own window hands its presses over one by one, never as a double
        // click: a second press soon enough and near enough is made one here.
        if (IsSecondClick(message)) {
            // Rewriting the id lets the form's default handling treat the press as a double click
            // and raise OnDblClick; the emptied record makes a third press start a new pair.
            message.Msg = WM_LBUTTONDBLCLK;
            FLastPress = {};
        } else {
            // Time and place are kept for the next press, and Valid marks the record as usable.
            FLastPress = {GetMessageTime(), GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam), true};
        }
        break;
    case WM_LBUTTONDBLCLK:
        // A real double click from the system also ends any pending pair.
        FLastPress = {};
        break;
    case WM_CONTEXTMENU: {
        int x = GET_X_LPARAM(message.LParam), y = GET_Y_LPARAM(message.LParam);
        // (-1,-1) means the menu was asked for from the keyboard, so it opens at the cursor.
        if (x == -1 && y == -1) {
            POINT p;
            GetCursorPos(&p);
            x = p.x;
            y = p.y;
        } else {
            // A right click on the renderer's own window comes through in that window's
            // coordinates: the press's own place on the screen is where the menu belongs.
            const DWORD pos = GetMessagePos();
            // GetMessagePos gives the screen position packed like an lParam, so the same macros
            // unpack it.
            x = GET_X_LPARAM(pos);
            y = GET_Y_LPARAM(pos);
        }
        // The popup is given this window, so its commands come back here.
        PopupMenu20002->Window = HandleOrNull();
        PopupMenu20002->Popup(x, y);
        message.Result = 0;
        return;
    }
    default:
        break;
    }
    TForm::WndProc(message);
}

// A press is the second of a pair when a first was recorded, no more than the system's
// double-click time has passed, and it lies within half the double-click rectangle each way; e.g.
// with a 4x4 rectangle, a press 2 pixels away counts and one 3 pixels away does not.
bool TVideoForm::IsSecondClick(const TMessage& message) const
{
    if (!FLastPress.Valid)
        return false;
    // A negative difference in message times is refused instead of being taken as a short gap.
    const LONG elapsed = GetMessageTime() - FLastPress.Time;
    return elapsed >= 0 && static_cast<UINT>(elapsed) <= GetDoubleClickTime() &&
           std::abs(GET_X_LPARAM(message.LParam) - FLastPress.X) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
           std::abs(GET_Y_LPARAM(message.LParam) - FLastPress.Y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
}

// Minimum track size 320x240; the maximized size is the nearest monitor's work area, its position
// relative to the monitor's origin, e.g. a 40-high taskbar at the top of a 1920x1080 monitor gives
// 1920x1040 at (0,40).
void TVideoForm::WMGetMinMaxInfo(TMessage& message)
{
    auto* info = reinterpret_cast<MINMAXINFO*>(message.LParam);
    info->ptMinTrackSize = {320, 240};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoA(MonitorFromWindow(HandleOrNull(), MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        info->ptMaxSize = {work.right - work.left, work.bottom - work.top};
        info->ptMaxPosition = {work.left - monitor.rcMonitor.left, work.top - monitor.rcMonitor.top};
    }
    message.Result = 0;
}

void TVideoForm::WMSysCommand(TMessage& message)
{
    // The system uses the low four bits of wParam itself, so they are masked off before the
    // comparison with the SC_ values.
    const UINT command = static_cast<UINT>(message.WParam & 0xFFF0);
    // Alt let go before the Enter of Alt+Enter counts as Alt pressed alone (the shortcut took
    // the Enter): the keyboard menu mode of a window that shows no menu would only eat the
    // next key, the Esc that leaves full screen.
    if (command == SC_KEYMENU && message.LParam == 0) {
        message.Result = 0;
        return;
    }
    // A restore of a window that was minimized together with the application also restores the
    // application.
    if (command == SC_RESTORE && FMinimizedWithApp) {
        if (Application)
            Application->Restore();
        FMinimizedWithApp = false;
    }
    // The default handling runs first, so the zoom state read next is the state after the command.
    TForm::WndProc(message);
    if (command != SC_RESTORE && command != SC_MAXIMIZE && command != SC_MINIMIZE)
        return;
    // The caption buttons' maximize look follows the window after a restore, maximize or minimize.
    if (SysButtons)
        SysButtons->UpdateMaximized(IsZoomed(HandleOrNull()) != 0);
    if (command == SC_MINIMIZE) {
        // Minimizing here minimizes the application too when the main window is showing, and the
        // flag lets the later restore undo both.
        const bool mainShowing = ControlForm && ControlForm->HandleAllocated() && IsWindowVisible(ControlForm->HandleOrNull());
        if (mainShowing && Application)
            Application->Minimize();
        FMinimizedWithApp = mainShowing;
    }
}

void TVideoForm::FormShow(TObject*)
{
    Panel1->SetColor(clBlack);
    Panel3->SetColor(clBlack);
    const HWND wnd = HandleOrNull();
    const LONG style = GetWindowLongA(wnd, GWL_STYLE);
    // If the window still shows a full caption, it is stripped by border style, and the height
    // shrinks by one caption height so the client area keeps its size.
    if (BorderStyle != bsNone && (style & WS_CAPTION) == WS_CAPTION) {
        LONG newStyle = style;
        switch (BorderStyle) {
        case bsSingle:
        case bsSizeable: newStyle &= ~WS_CAPTION; break;
        case bsDialog: newStyle = (newStyle & ~WS_CAPTION) | 0x400080; break;
        default: break;
        }
        SetWindowLongA(wnd, GWL_STYLE, newStyle);
        SetBounds(Left(), Top(), Width(), Height() - GetSystemMetrics(SM_CYCAPTION));
        SetWindowPos(wnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    // The idle timer runs only once the window has been shown.
    Timer1->SetEnabled(true);
    // Applies the stored topmost state now that Visible() is true; SetStayOnTop touches the window
    // only while it shows.
    SetStayOnTop(FStayOnTop);
}

void TVideoForm::FormCloseQuery(TObject*, bool& canClose)
{
    // Closes only while the main window is closing, or when there is none; otherwise the request
    // goes on to the main window and this one stays.
    canClose = ControlForm == nullptr || ControlForm->Closing;
    if (!canClose)
        ControlForm->Close();
}

// Adds a thin and a sizing frame back, without a caption, and makes the system redraw the frame.
void TVideoForm::SetBorder()
{
    const HWND wnd = Handle();
    SetWindowLongA(wnd, GWL_STYLE, GetWindowLongA(wnd, GWL_STYLE) | (WS_BORDER | WS_THICKFRAME));
    SetWindowPos(wnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Removes the caption and the sizing frame, as full screen needs.
void TVideoForm::SetNoBorder()
{
    const HWND wnd = Handle();
    SetWindowLongA(wnd, GWL_STYLE, GetWindowLongA(wnd, GWL_STYLE) & ~(WS_CAPTION | WS_THICKFRAME));
    SetWindowPos(wnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// With no main form this counts as floating, so exclusive mode hides Panel1 instead of reaching a
// missing form.
bool TVideoForm::MainWindowFloating() const
{
    return !ControlForm || ControlForm->Floating();
}

// The picture area in client coordinates: the whole client, cut at the left edge of a visible
// splitter, the top of a visible Panel1 and the top of a main form docked here; e.g. an 800x600
// client with the splitter at 600 and Panel1 at 460 gives (0,0,599,459).
void TVideoForm::GetVideoArea(TRect& area)
{
    const TRect client = ClientRect();
    area = TRect(0, 0, client.Width(), client.Height());
    if (Splitter3->Visible())
        area.right = Splitter3->Left() - 1;
    if (Panel1->Visible())
        area.bottom = Panel1->Top() - 1;
    // Docked here, the main form's Top is in this window's client coordinates.
    if (ControlForm && ControlForm->HostDockSite() == this)
        area.bottom = ControlForm->Top();
}

void TVideoForm::SetStayOnTop(bool value)
{
    // The wanted state is always stored; the window changes only while it shows, and FormShow
    // applies the stored state later.
    FStayOnTop = value;
    if (Visible())
        SetWindowPos(HandleOrNull(), value ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

bool TVideoForm::GetStayOnTop()
{
    if (!Visible())
        return FStayOnTop;
    return (GetWindowLongA(HandleOrNull(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// Acts only on a maximized window, setting its bounds to the nearest monitor's work area.
void TVideoForm::ClampToWorkArea()
{
    if (!HandleAllocated() || !IsZoomed(HandleOrNull()))
        return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoA(MonitorFromWindow(HandleOrNull(), MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& w = monitor.rcWork;
        SetBounds(w.left, w.top, w.right - w.left, w.bottom - w.top);
    }
}

void TVideoForm::ShowOSDFilename(const std::string& text)
{
    // Shown only while the window is visible and an on-screen display exists.
    if (Visible() && OSD)
        OSD->ShowTextTimed(text, 10);
}

// ---- full screen ----

void TVideoForm::EnterFullScreen()
{
    // Full screen on the monitor nearest the window; if its information cannot be read, nothing
    // happens.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoA(MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST), &monitor))
        EnterFullScreenOn(monitor.rcMonitor);
}

void TVideoForm::EnterFullScreenOn(const TRect& bounds)
{
    // A second call would overwrite FSavedBounds with the full-screen bounds, so it is ignored.
    if (FFullScreen)
        return;
    // 1.
    if (SysButtons && SysButtons->Showing())
        SysButtons->Hide();
    // 2.
    FSavedBounds = BoundsRect();
    // The windowed bounds were saved before the frame goes, so LeaveFullScreen can restore exactly
    // these.
    SetNoBorder();
    SetBounds(bounds.left, bounds.top, bounds.Width(), bounds.Height());
    Panel3->Show();
    // 3.
    if (TControlForm* main = ControlForm) {
        // The main form's client height, floating state and extras visibility are kept, so
        // LeaveFullScreen can rebuild the face as it was.
        FFaceBefore = {main->ClientRect().Height(), main->Floating(), main->ExtrasFrame->Visible()};
        // A floating main form lends Notebook1 and Panel7 to Panel1 at the bottom of the picture
        // and shrinks to its transport row; a docked one shrinks to its ExtrasFrame's height and
        // hides its Panel1.
        if (main->Floating()) {
            Panel1->Show();
            main->ExtrasFrame->Hide();
            main->Notebook1->SetParent(Panel1);
            main->Panel7->SetParent(Panel1);
            // The caption strip above the face stays: the whole transport row shows.
            main->SetClientHeight(main->Panel1->Top() + main->Panel1->Height());
        } else {
            main->SetHeight(main->ExtrasFrame->Height());
            main->Panel1->Hide();
        }
    }
    // 4.
    FFullScreen = true;
    // With FFullScreen set, the resize places the picture in the new bounds.
    VideoFrameResize(this);
    // Panel3 is raised above its sibling windows so the top strip shows over the picture.
    SetWindowPos(Panel3->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Windows made later lie below those made before: the filled part is raised over the frame.
    SetWindowPos(Shape1->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Topmost for as long as full screen lasts, whatever the stay-on-top setting.
    SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
    // 5.
    POINT cursor;
    GetCursorPos(&cursor);
    // The stillness count starts now, so Timer1 waits a full idle period before starting exclusive
    // mode.
    FLastMouse = cursor;
    FLastMouseTicks = GetTickCount();
    // A stopped picture would keep the window's size in the corner of the screen.
    if (Engine && FRenderer)
        Engine->RedrawStoppedPicture();
}

// Leaving first ends exclusive mode, so the strips, the cursor and the main form it hid come back
// before they are reshaped.
void TVideoForm::LeaveFullScreen()
{
    if (!FFullScreen)
        return;
    // 1.
    if (FExclusive)
        StopExclusiveMode();
    // 2.
    if (TControlForm* main = ControlForm) {
        // The face as it was before; one docked or floated meanwhile takes the height of its parts.
        const bool asBefore = main->Floating() == FFaceBefore.Floating;
        if (main->Floating()) {
            // E.g. a face that floated before and floats now gets its saved client height back;
            // one that was docked on entering and floats now reaches down to the bottom of its
            // ExtrasFrame.
            main->SetClientHeight(asBefore ? FFaceBefore.ClientHeight : main->ExtrasFrame->Top() + main->ExtrasFrame->Height());
            main->Notebook1->SetParent(main->ExtrasFrame);
            main->Panel7->SetParent(main->ExtrasFrame);
            // Raised after the reparenting, so the transport panel lies above the panels just
            // returned.
            SetWindowPos(main->Panel1->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            // The extras show again if they showed before, and always when the face changed
            // between floating and docked meanwhile.
            main->ExtrasFrame->SetVisible(!asBefore || FFaceBefore.ExtrasShown);
        } else {
            main->SetClientHeight(asBefore ? FFaceBefore.ClientHeight : main->Panel1->Height() + main->ExtrasFrame->Height());
            main->Panel1->Show();
        }
    }
    // 3.
    Panel1->Hide();
    Panel3->Hide();
    SetBorder();
    SetBounds(FSavedBounds.left, FSavedBounds.top, FSavedBounds.Width(), FSavedBounds.Height());
    // Cleared only once the windowed bounds are back; the topmost state then returns to
    // FCreationStayOnTop, the setting at window creation, and not to FStayOnTop.
    FFullScreen = false;
    // 4.
    SetWindowPos(Handle(), FCreationStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    // A stopped picture would keep the full screen's size: the corner of it would show.
    if (Engine && FRenderer)
        Engine->RedrawStoppedPicture();
}

void TVideoForm::RefitFullScreen()
{
    if (!FFullScreen || !HandleAllocated())
        return;
    // The monitor the window covers now, at its bounds of now: leaving and entering again
    // would go back to the windowed bounds first, take the monitor nearest to them (another
    // one when full screen was put on a chosen monitor) and end the exclusive mode.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromWindow(HandleOrNull(), MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT& r = monitor.rcMonitor;
    // E.g. a monitor now 2560x1440 at (1920,0) resizes the window to exactly that rectangle.
    SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TVideoForm::VideoFrameDblClick(TObject*)
{
    if (FFullScreen) {
        LeaveFullScreen();
        return;
    }
    // Only a monitor named in the settings needs the list: its first listing starts the display
    // library, which takes seconds on a busy machine while the double click waits on it.
    const int setting = ControlForm ? ControlForm->Settings.FullScreenMonitor : 0;
    if (setting > 0 && Engine) {
        const std::vector<TRect> monitors = Engine->MonitorBounds();
        // When FullScreenMonitorIndex gives no index for the setting and the number of monitors,
        // the nearest monitor is used instead.
        if (const std::optional<int> index = FullScreenMonitorIndex(setting, static_cast<int>(monitors.size()))) {
            EnterFullScreenOn(monitors[static_cast<size_t>(*index)]);
            return;
        }
    }
    EnterFullScreen();
}

// Hides what surrounds the picture: the top strip, the face (Panel1 when the main form floats, the
// main form itself when docked), a docked play list with its splitter, and the cursor.
void TVideoForm::StartExclusiveMode()
{
    Panel3->Hide();
    if (MainWindowFloating())
        Panel1->Hide();
    else
        ControlForm->Hide();
    if (PlaylistForm && !PlaylistForm->Floating()) {
        PlaylistForm->Hide();
        Splitter3->Hide();
    }
    SetCursor(nullptr);
    // The windowless mixing renderers draw into this window, where WM_SETCURSOR hides the cursor;
    // the other renderers have a window of their own and are asked to hide it there.
    if (FKind != vrVMR9 && FKind != vrVMR) {
        ComPtr<IVideoWindow> window;
        if (SUCCEEDED(QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(window.GetAddressOf()))))
            window->HideCursor(OATRUE);
    }
    // The picture grows into the space the hidden parts freed.
    VideoFrameResize(this);
    FExclusive = true;
}

void TVideoForm::StopExclusiveMode()
{
    Panel3->Show();
    // Raised above its siblings again, as in EnterFullScreenOn, so the strip shows over the
    // picture.
    SetWindowPos(Panel3->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (MainWindowFloating())
        Panel1->Show();
    else
        ControlForm->Show();
    if (ControlForm)
        ControlForm->Panel7->Show();
    if (PlaylistForm && !PlaylistForm->Floating()) {
        PlaylistForm->Show();
        Splitter3->Show();
    }
    // The arrow is put back at once, without waiting for the next WM_SETCURSOR.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    if (FKind != vrVMR9 && FKind != vrVMR) {
        ComPtr<IVideoWindow> window;
        if (SUCCEEDED(QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(window.GetAddressOf()))))
            window->HideCursor(OAFALSE);
    }
    VideoFrameResize(this);
    FExclusive = false;
}

// ---- mouse, timer, keys ----

void TVideoForm::SetLastMouseMove(const TPoint& screen, uint32_t ticks)
{
    FLastMouse = screen;
    FLastMouseTicks = ticks;
}

void TVideoForm::Timer1Timer(TObject*)
{
    // Nothing changes while the popup menu is open.
    if (PopupMenu20002->IsShowing())
        return;
    // StillnessElapsed decides from the tick count now and that of the last move whether the mouse
    // has been still long enough.
    if (!StillnessElapsed(GetTickCount(), FLastMouseTicks))
        return;
    // In full screen, exclusive mode starts when the cursor rests over the picture or outside the
    // window, but not over the top strip or the face.
    if (FFullScreen && !FExclusive) {
        POINT cursor;
        GetCursorPos(&cursor);
        TRect area;
        GetVideoArea(area);
        const TRect onScreen = ScreenRectOfClient(HandleOrNull(), area);
        const TRect bounds = BoundsRect();
        const auto inside = [&](const TRect& r) {
            return cursor.x >= r.left && cursor.x < r.right && cursor.y >= r.top && cursor.y < r.bottom;
        };
        if (inside(onScreen) || !inside(bounds))
            StartExclusiveMode();
    }
    // The caption buttons hide after the same stillness, windowed or not.
    if (SysButtons && SysButtons->Showing())
        SysButtons->Hide();
}

void TVideoForm::VideoFrameMouseMove(TObject*, TShiftState shift, int, int)
{
    // A press records where it was, so a press without a real move starts no drag (whose
    // modal loop would swallow the second click of a double click).
    POINT cursor;
    GetCursorPos(&cursor);
    // IsMouseMovement compares with the last recorded point, so mouse messages without a real
    // change of place do nothing.
    if (!IsMouseMovement(FLastMouse, cursor))
        return;
    // Windowed, a left-button drag moves the window: the capture is released and the system's move
    // loop starts through WM_SYSCOMMAND; the last point is not updated on this path.
    if ((shift & ssLeft) && !FFullScreen) {
        ReleaseCapture();
        SendMessageA(HandleOrNull(), WM_SYSCOMMAND, 0xF012, 0);
        return;
    }
    FLastMouse = cursor;
    FLastMouseTicks = GetTickCount();
    if (FExclusive)
        StopExclusiveMode();
    // Windowed, a move shows the caption buttons at the top right of the picture, or keeps them
    // above this window when they already show.
    if (!FFullScreen && SysButtons && !SysButtons->Showing()) {
        PlaceCaptionButtons();
        SysButtons->Show();
    } else if (!FFullScreen && SysButtons) {
        // Wine keeps an owned window above its owner only as it is shown: the video window,
        // raised with the main window that owns it, can have come over its buttons.
        SysButtons->KeepAbove(HandleOrNull());
    }
}

void TVideoForm::VideoFrameMouseDown(TObject*, TMouseButton, TShiftState, int, int)
{
    POINT cursor;
    GetCursorPos(&cursor);
    FLastMouse = cursor;
    FLastMouseTicks = GetTickCount();
    // Any press ends exclusive mode.
    if (FExclusive)
        StopExclusiveMode();
}

void TVideoForm::PlaceCaptionButtons()
{
    if (!SysButtons || !HandleAllocated())
        return;
    TRect area;
    GetVideoArea(area);
    // The buttons sit flush with the right edge of the picture area at the client's top; e.g. an
    // area right of 599 and buttons 90 wide give client x 509, then mapped to the screen.
    POINT corner = {area.right - SysButtons->ClientWidth(), 0};
    ClientToScreen(HandleOrNull(), &corner);
    SysButtons->MoveTo(corner.x, corner.y);
}

void TVideoForm::FormKeyDown(TObject*, WORD& key, TShiftState shift)
{
    // KeyActionFor turns the key, Alt and the full-screen state into a single action.
    const TKeyAction action = KeyActionFor(key, (shift & ssAlt) != 0, FFullScreen, true);
    switch (action) {
    case TKeyAction::PlayPause:
        if (Engine)
            Engine->PlayPause();
        break;
    case TKeyAction::Stop:
        if (Engine)
            Engine->Stop();
        break;
    case TKeyAction::Next:
        if (Engine)
            Engine->Next();
        break;
    case TKeyAction::Prev:
        if (Engine)
            Engine->Prev();
        break;
    case TKeyAction::EnterFullScreen:
        VideoFrameDblClick(this);
        // Entering full screen also brings the window to the front, and a zeroed key goes no
        // further.
        SetForegroundWindow(HandleOrNull());
        key = 0;
        break;
    case TKeyAction::LeaveFullScreen: LeaveFullScreen(); break;
    case TKeyAction::None: break;
    }
}

// ---- docking ----

void TVideoForm::FormDockOver(TObject*, TCustomForm* source, int x, int y, bool& accept, TRect& dockRect)
{
    // Only the main form over its own zone and the play list over its own zone are accepted; the
    // preview rectangle is worked out on the client's screen rectangle.
    const TRect client = ClientRect();
    const TDockZone zone = DockZoneAt(x, y, Height(), client.Width(), client.Height());
    accept = (zone == TDockZone::ControlForm && source == ControlForm && source) ||
             (zone == TDockZone::PlaylistForm && source == PlaylistForm && source);
    if (accept) {
        const int controlClientHeight = ControlForm ? ControlForm->ClientRect().Height() : 0;
        dockRect = DockPreviewRect(zone, ScreenRectOfClient(HandleOrNull(), client), controlClientHeight);
    }
}

void TVideoForm::FormUnDock(TObject*, TCustomForm* client, TWinControl*, bool& allow)
{
    // Undocking leaves the main form unaligned with its Panel1 at the top, and the play list
    // unaligned; any client is allowed to go.
    if (client && client == ControlForm) {
        ControlForm->Panel1->SetAlign(alTop);
        ControlForm->SetAlign(alNone);
    } else if (client && client == PlaylistForm) {
        PlaylistForm->SetAlign(alNone);
    }
    allow = true;
}

// ---- popup menu ----

void TVideoForm::PopupMenu20002Popup(TObject*)
{
    // 1.
    AudioTracks1->Visible = AudioTracks1->Count() >= 2;
    // Audio tracks show only with two or more to choose from, chapters with at least one.
    Chapters1->Visible = Chapters1->Count() >= 1;
    // 2.
    Fullscreen1->Enabled = FKind != vrNone;
    // Full screen needs a connected renderer, and its check mark follows the state.
    Fullscreen1->Checked = FFullScreen;
    // 3.
    if (ControlForm) {
        // The transport items follow the enabled state of the main form's buttons.
        PlayPause1->Enabled = ControlForm->PlayPauseBtn->Enabled();
        Stop1->Enabled = ControlForm->StopBtn->Enabled();
        Previous1->Enabled = ControlForm->PrevBtn->Enabled();
        Next1->Enabled = ControlForm->NextBtn->Enabled();
    }
    // 4.
    FillBookmarkMenu();
    // The bookmarks are rebuilt at every opening, and the submenu is disabled when the list is
    // empty.
    Bookmarks1->Enabled = Bookmarks1->Count() >= 1;
    // 5.
    if (Engine && Engine->SubtitlesPresent() && !Engine->SubtitleLanguages().empty()) {
        // Show, Hide and the separator come first, so language 0 is item 3, e.g. language 1 checks
        // item 4; the bound leaves out the last item.
        const int index = Engine->SelectedSubtitleLanguage() + 3;
        if (index >= 0 && index < Subtitles1->Count() - 1)
            Subtitles1->Items(index)->Checked = true;
        if (Engine->HideSubtitles())
            SubtitlesHideSubtitles2->SetChecked(true);
        else
            SubtitlesShowSubtitles1->SetChecked(true);
    }
    // 6.
    if (Engine && AudioTracks1->Count() > 0) {
        // The selected stream number is taken as the item index; a value outside the items checks
        // nothing.
        const int selected = Engine->GetSelectedAudioStream();
        if (selected >= 0 && selected < AudioTracks1->Count())
            AudioTracks1->Items(selected)->Checked = true;
    }
    // 7.
    StayOnTop1->Checked = ControlForm && ControlForm->Settings.VideoOnTop;
    // Hidden in full screen, where StayOnTop1Click does nothing.
    StayOnTop1->Visible = !FFullScreen;
}

void TVideoForm::FillBookmarkMenu()
{
    // The main form drops its references to the old items before they are cleared, then receives
    // each new one through SetBookmarkMenu.
    if (ControlForm)
        ControlForm->ForgetBookmarkMenus();
    Bookmarks1->Clear();
    if (!ControlForm)
        return;
    for (int i = 0; i < ControlForm->BookmarkCount(); ++i) {
        TBookmark mark;
        ControlForm->Getbookmark(i, mark);
        // E.g. name Intro with time text 00:01:30 and time stamps on gives the caption "Intro
        // 00:01:30", with two spaces.
        const std::string caption = ControlForm->Settings.ShowTimeStampWithBookmarks
                                        ? Format("%s  %s", mark.Name.c_str(), mark.TimeText.c_str())
                                        : mark.Name;
        TMenuItem2000* item = Bookmarks1->AddNew(caption, [this](TObject* sender) {
            if (ControlForm)
                ControlForm->BookmarkClick(sender);
        });
        // Tag carries the bookmark's index to the click handler.
        item->Tag = i;
        ControlForm->SetBookmarkMenu(i, item);
    }
}

// ---- seek strip and state icon ----

void TVideoForm::SeekStripMove(int x)
{
    // With no percent from SeekPercentFromX or no engine, the hint stays as it was.
    const std::optional<double> percent = SeekPercentFromX(x, Shape2->Width());
    if (!percent || !Engine)
        return;
    // The value is treated as tenths, and zero or below shows no hint.
    const int32_t tenths = Engine->GetMSecfromPercent(*percent);
    if (tenths <= 0)
        return;
    const THms t = HmsFromTenths(tenths);
    // E.g. hours 1, minutes 2 and seconds 3 give the hint "Goto 01:02:03".
    const std::string hint = Format("%s %2.2d:%2.2d:%2.2d", "Goto", t.Hours, t.Minutes, t.Seconds);
    Shape2->Hint = hint;
    // Both shapes get the hint, so it shows over either part of the strip.
    Shape1->Hint = hint;
    POINT cursor;
    GetCursorPos(&cursor);
    if (Application)
        Application->ActivateHint(cursor, hint);
}

void TVideoForm::SeekStripUp(int x)
{
    // Only the release of the button seeks; moving just updates the hint.
    const std::optional<double> percent = SeekPercentFromX(x, Shape2->Width());
    if (percent && Engine)
        Engine->GotoPercent(*percent);
}

void TVideoForm::PaintBox1Paint(TObject*, HDC dc)
{
    const RECT r = PaintBox1->ClientRect();
    // The brush is held by TBrushHandle while the box is filled with its colour.
    const TBrushHandle brush(CreateSolidBrush(ColorToRGB(PaintBox1->Color())));
    FillRect(dc, &r, brush.Get());
    const uint8_t state = Engine ? Engine->GetFilterState() : kStateNoFile;
    // Image 0 while running, 1 while paused, 2 for any other state, including no engine.
    ImageList1->Draw(dc, 0, 0, state == kStateRunning ? 0 : state == kStatePaused ? 1 : 2);
}

void TVideoForm::Panel3Resize(TObject*)
{
    const int width = Panel3->Width();
    // Laid out from the right: the frame 8 pixels in, the filled part 2 inside it, the time 8 to
    // its left, the label taking the rest and never less than zero; e.g. width 1024 puts the frame
    // at 828, the time at 760 and gives the label 728.
    Shape2->SetLeft(width - Shape2->Width() - 8);
    Shape1->SetLeft(Shape2->Left() + 2);
    Label2->SetLeft(Shape2->Left() - Label2->Width() - 8);
    Label39->SetWidth(std::max(0, Label2->Left() - Label39->Left() - 8));
}

// ---- renderers ----

void TVideoForm::SetPreferredRenderers(const std::vector<TVideoRenderItem*>& renderers)
{
    // Only pointers are kept; the next ConnectPreferredRenderer walks them in order.
    FPreferred = renderers;
}

HRESULT TVideoForm::ConnectPreferredRenderer(IGraphBuilder* graph, IPin* outputPin)
{
    // 1.
    if (FPreferred.empty()) {
        // An empty list leaves no renderer kind and reports failure.
        FKind = vrNone;
        return E_FAIL;
    }
    // 2.
    FRendererIndex = 0;
    // The earlier renderer's interfaces go before any attempt, so only the new renderer's members
    // get filled.
    ReleaseRenderer();
    // 3.-4.
    while (FRendererIndex < static_cast<int>(FPreferred.size())) {
        // A null item or an unknown short name ends the whole walk, not only that entry, and the
        // result is failure.
        const TVideoRenderItem* item = FPreferred[static_cast<size_t>(FRendererIndex)];
        const std::optional<TVideoRendererKind> kind = item ? RendererKindFromShortName(item->ShortName) : std::nullopt;
        if (!kind)
            break;
        HRESULT hr = E_FAIL;
        switch (*kind) {
        case vrVMR9: hr = ConnectVMR9(graph, outputPin); break;
        case vrVMR: hr = ConnectVMR(graph, outputPin); break;
        case vrOverlay: hr = ConnectOverlayMixer(graph, outputPin, CLSID_OverlayMixer, L"OverlayMixer"); break;
        case vrOverlay2: hr = ConnectOverlayMixer(graph, outputPin, CLSID_OverlayMixer2Filter, L"OverlayMixer2"); break;
        case vrNormal:
            hr = ConnectVideoRenderer(graph, outputPin);
            if (SUCCEEDED(hr))
                hr = InsertFrameTap(graph);  // this renderer shows frames but gives none while running
            break;
        case vrNone: break;
        }
        // The first renderer that connects sets FKind, and FRendererIndex stays at its place in
        // the list.
        if (SUCCEEDED(hr)) {
            FKind = *kind;
            return S_OK;
        }
        ++FRendererIndex;
    }
    FKind = vrNone;
    return E_FAIL;
}

// Creates the VMR9, makes it windowless with one stream, adds and connects it, then gathers its
// optional interfaces and places the picture; the floating-point control word is saved for the
// whole call and put back on every return.
HRESULT TVideoForm::ConnectVMR9(IGraphBuilder* graph, IPin* outputPin)
{
    // 1.
    const TSavedFpuControl fpu;
    // 2.
    HRESULT hr = CoCreateInstance(CLSID_VideoMixingRenderer9, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(FRenderer.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;
    // The only failure after creation goes through this, so no half-made VMR9 stays in the graph.
    const auto fail = [&](HRESULT result) {
        // 9.
        graph->RemoveFilter(FRenderer.Get());
        FRenderer.Reset();
        FVMR9Windowless.Reset();
        FVMR9Config.Reset();
        return result;
    };
    // 3.
    if (SUCCEEDED(FRenderer.As(&FVMR9Config))) {
        // Mode and stream count are set before the filter joins the graph; a renderer without this
        // interface is still tried with its defaults.
        FVMR9Config->SetRenderingMode(VMR9Mode_Windowless);
        FVMR9Config->SetNumberOfStreams(1);
    }
    // 4., 5.
    hr = AddWindowlessRenderer(graph, FRenderer.Get(), L"VMR9 VideoRender", IID_IVMRWindowlessControl9, FVMR9Windowless,
                               Handle(), outputPin);
    if (FAILED(hr))
        return fail(hr);
    // 6.
    if (SUCCEEDED(FRenderer.As(&FVMR9Aspect)))
        FVMR9Aspect->SetAspectRatioMode(FKeepAspect ? VMR9ARMode_LetterBox : VMR9ARMode_None);
    // 7.
    FRenderer.As(&FVMR9Deinterlace);
    // Deinterlace, presenter and mixer interfaces are optional: a failed query just leaves the
    // member empty.
    QueryTo(FRenderer.Get(), IID_VMRPresenterConfig9, FVMR9PresenterConfig);
    FRenderer.As(&FVMR9Mixer);
    // 8.
    TRect area;
    GetVideoArea(area);
    // The destination starts at the area's origin; the null source means the whole video.
    RECT destination = TRect(0, 0, area.right, area.bottom);
    FVMR9Windowless->SetVideoPosition(nullptr, &destination);
    return S_OK;
}

// Works like ConnectVMR9 for the older mixing renderer, each interface got by id through QueryTo;
// the stream count is set before the mode, no control word is saved and no position is set.
HRESULT TVideoForm::ConnectVMR(IGraphBuilder* graph, IPin* outputPin)
{
    HRESULT hr = CoCreateInstance(CLSID_VMR7, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(FRenderer.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;
    const auto fail = [&](HRESULT result) {
        graph->RemoveFilter(FRenderer.Get());
        FRenderer.Reset();
        FVMRWindowless.Reset();
        FVMRConfig.Reset();
        return result;
    };
    // A renderer without the configuration interface is still added and tried with its defaults.
    if (SUCCEEDED(QueryTo(FRenderer.Get(), IID_IVMRFilterConfig, FVMRConfig))) {
        FVMRConfig->SetNumberOfStreams(1);
        FVMRConfig->SetRenderingMode(VMRMode_Windowless);
    }
    hr = AddWindowlessRenderer(graph, FRenderer.Get(), L"VMR VideoRender", IID_IVMRWindowlessControl, FVMRWindowless,
                               Handle(), outputPin);
    if (FAILED(hr))
        return fail(hr);
    if (SUCCEEDED(QueryTo(FRenderer.Get(), IID_IVMRAspectRatioControl, FVMRAspect)))
        FVMRAspect->SetAspectRatioMode(FKeepAspect ? VMR_ARMODE_LETTER_BOX : VMR_ARMODE_NONE);
    QueryTo(FRenderer.Get(), IID_IVMRDeinterlaceControl, FVMRDeinterlace);
    QueryTo(FRenderer.Get(), IID_VMRPresenterConfig7, FVMRPresenterConfig);
    // No position yet: the next resize or RefreshVideo sets it.
    return S_OK;
}

// Adds the overlay mixer, connects the pin to its first input, tries to put a Sample Grabber in
// front of it, and sends its output to a plain video renderer; FOverlayMixer then holds the mixer
// and FRenderer the plain renderer.
HRESULT TVideoForm::ConnectOverlayMixer(IGraphBuilder* graph, IPin* outputPin, const CLSID& classId, const wchar_t* name)
{
    // 1.
    HRESULT hr = CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(FOverlayMixer.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;
    // The filters before the mixer joins, so fail removes exactly what this attempt added.
    const std::vector<ComPtr<IBaseFilter>> before = GraphFilters(graph);
    const auto fail = [&](HRESULT result) {
        // 6. The Sample Grabber and any filter the connection put in go with the mixer: left
        // linked, they hold the pin the next renderer needs.
        RemoveFiltersAddedSince(graph, before);
        FOverlayMixer.Reset();
        FGrabber.Reset();
        return result;
    };
    hr = graph->AddFilter(FOverlayMixer.Get(), name);
    if (FAILED(hr))
        return fail(hr);
    ComPtr<IEnumPins> pins;
    hr = FOverlayMixer->EnumPins(&pins);
    if (FAILED(hr))
        return fail(hr);
    // 2.
    ComPtr<IPin> pin, mixerInput, mixerOutput;
    // Takes the first input pin and the last output pin; pins whose direction cannot be read are
    // skipped.
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION direction;
        if (FAILED(pin->QueryDirection(&direction)))
            continue;
        if (direction == PINDIR_INPUT && !mixerInput)
            mixerInput = pin;
        else if (direction == PINDIR_OUTPUT)
            mixerOutput = pin;
    }
    if (!mixerInput || !mixerOutput)
        return fail(VFW_E_NOT_FOUND);
    // 3.
    hr = graph->Connect(outputPin, mixerInput.Get());
    if (FAILED(hr))
        return fail(hr);
    // 4.
    ComPtr<IPin> upstream;
    // The direct link is undone and rebuilt through a Sample Grabber; if that fails the link is
    // made again without it, the grabber member is emptied and HasVideoRenderer reports false for
    // this renderer.
    if (SUCCEEDED(mixerInput->ConnectedTo(&upstream)) && upstream) {
        // Each pin of the link is disconnected, since the graph's Disconnect acts on the one pin
        // it is given.
        graph->Disconnect(upstream.Get());
        graph->Disconnect(mixerInput.Get());
        if (FAILED(InsertSampleGrabber(graph, upstream.Get(), mixerInput.Get()))) {
            FGrabber.Reset();
            hr = graph->Connect(upstream.Get(), mixerInput.Get());
            if (FAILED(hr))
                return fail(hr);
        }
    }
    // 5.
    hr = ConnectVideoRenderer(graph, mixerOutput.Get());
    if (FAILED(hr))
        return fail(hr);
    return S_OK;
}

HRESULT TVideoForm::ConnectVideoRenderer(IGraphBuilder* graph, IPin* outputPin)
{
    HRESULT hr = CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(FRenderer.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;
    const auto fail = [&](HRESULT result) {
        graph->RemoveFilter(FRenderer.Get());
        FRenderer.Reset();
        return result;
    };
    hr = graph->AddFilter(FRenderer.Get(), L"VideoRenderer");
    if (FAILED(hr))
        return fail(hr);
    ComPtr<IPin> input;
    // The first input pin, as for the mixing renderers.
    hr = FirstInputPin(FRenderer.Get(), input);
    if (FAILED(hr))
        return fail(hr);
    hr = graph->Connect(outputPin, input.Get());
    if (FAILED(hr))
        return fail(hr);
    return S_OK;
}

// Forwards to FRenderer; with none, *object stays null and the result is E_NOINTERFACE, and with
// an overlay mixer the query reaches the plain renderer behind it.
HRESULT TVideoForm::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    return FRenderer ? FRenderer->QueryInterface(iid, object) : E_NOINTERFACE;
}

// Shrinks a windowless picture to nothing, gives back a windowed renderer's window, empties every
// renderer member, repaints a visible window black through WM_ERASEBKGND and ends with FKind at
// vrNone.
void TVideoForm::ReleaseRenderer()
{
    // 1.
    RECT empty = {0, 0, 0, 0};
    // An empty destination shrinks the windowless picture to nothing before the renderer goes.
    if (FVMRWindowless)
        FVMRWindowless->SetVideoPosition(nullptr, &empty);
    if (FVMR9Windowless)
        FVMR9Windowless->SetVideoPosition(nullptr, &empty);
    // A windowed renderer's window is hidden and handed back before the renderer goes: the
    // graph that holds it can outlive this (a stop given up), and its window would stay in
    // this one beside the next renderer's.
    if (FRenderer && (FKind == vrNormal || FKind == vrOverlay || FKind == vrOverlay2)) {
        ComPtr<IVideoWindow> window;
        if (SUCCEEDED(FRenderer.As(&window))) {
            window->put_Visible(OAFALSE);
            window->put_Owner(0);
        }
    }
    // 2.
    FRenderer.Reset();
    FOverlayMixer.Reset();
    FGrabber.Reset();
    FFrameTap.reset();
    FVMRConfig.Reset();
    FVMRAspect.Reset();
    FVMRDeinterlace.Reset();
    FVMRPresenterConfig.Reset();
    FVMRWindowless.Reset();
    FVMR9Config.Reset();
    FVMR9Aspect.Reset();
    FVMR9Deinterlace.Reset();
    FVMR9PresenterConfig.Reset();
    FVMR9Windowless.Reset();
    FVMR9Mixer.Reset();
    // 3.
    if (Visible())
        RedrawWindow(HandleOrNull(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // 4.
    FKind = vrNone;
}

// Windowless renderers get the picture area as destination; the others' windows become clipped
// children of this form sized to the area, with their messages drained to this form and AutoShow
// on.
void TVideoForm::RefreshVideo()
{
    TRect area;
    GetVideoArea(area);
    RECT destination = TRect(0, 0, area.right, area.bottom);
    switch (FKind) {
    case vrVMR9:
        if (FVMR9Windowless)
            FVMR9Windowless->SetVideoPosition(nullptr, &destination);
        break;
    case vrVMR:
        if (FVMRWindowless)
            FVMRWindowless->SetVideoPosition(nullptr, &destination);
        break;
    case vrOverlay2:
    case vrOverlay:
    case vrNormal: {
        ComPtr<IVideoWindow> window;
        if (FAILED(QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(window.GetAddressOf()))))
            break;
        window->put_Owner(reinterpret_cast<OAHWND>(Handle()));
        // WS_CLIPSIBLINGS keeps the renderer's child window from drawing over the sibling windows
        // such as the strips.
        window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS);
        window->SetWindowPosition(0, 0, area.right, area.bottom);
        BSTR caption = SysAllocString(L"VideoWindow");
        window->put_Caption(caption);
        SysFreeString(caption);
        // The renderer's window passes its mouse and key messages to this form, which is why
        // WndProc gets presses and context menus in that window's coordinates.
        window->put_MessageDrain(reinterpret_cast<OAHWND>(Handle()));
        window->put_AutoShow(OATRUE);
        break;
    }
    case vrNone: break;
    }
}

// Width and height stay as passed in when there is no renderer or the size cannot be read, so
// callers set them first, as VideoFrameResize does with 0.
void TVideoForm::GetNativeVideoSize(int& width, int& height)
{
    if (!FRenderer)
        return;
    switch (FKind) {
    case vrVMR9: {
        LONG w = 0, h = 0;
        if (FVMR9Windowless && SUCCEEDED(FVMR9Windowless->GetNativeVideoSize(&w, &h, nullptr, nullptr))) {
            width = w;
            height = h;
        }
        break;
    }
    case vrVMR: {
        LONG w = 0, h = 0;
        if (FVMRWindowless && SUCCEEDED(FVMRWindowless->GetNativeVideoSize(&w, &h, nullptr, nullptr))) {
            width = w;
            height = h;
        }
        break;
    }
    case vrOverlay2:
    case vrOverlay:
    case vrNormal: {
        ComPtr<IBasicVideo> video;
        long w = 0, h = 0;
        if (SUCCEEDED(QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(video.GetAddressOf()))) &&
            SUCCEEDED(video->get_VideoWidth(&w)) && SUCCEEDED(video->get_VideoHeight(&h))) {
            width = w;
            height = h;
        }
        break;
    }
    case vrNone: break;
    }
}

// An overlay mixer counts only with its Sample Grabber in place; without a renderer, or with FKind
// at vrNone, the answer is false.
bool TVideoForm::HasVideoRenderer()
{
    if (!FRenderer)
        return false;
    switch (FKind) {
    case vrVMR9:
    case vrVMR:
    case vrNormal: return true;
    case vrOverlay2:
    case vrOverlay: return FGrabber != nullptr;
    default: return false;
    }
}

void TVideoForm::VideoFrameResize(TObject*)
{
    if (FRenderer) {
        TRect area;
        GetVideoArea(area);
        RECT destination = TRect(0, 0, area.right, area.bottom);
        switch (FKind) {
        case vrVMR9:
            if (FVMR9Windowless)
                FVMR9Windowless->SetVideoPosition(nullptr, &destination);
            break;
        case vrVMR:
            if (FVMRWindowless)
                FVMRWindowless->SetVideoPosition(nullptr, &destination);
            break;
        // The plain renderer's window is fitted inside the area keeping the video's aspect;
        // without a fitted rectangle it stays where it was.
        case vrNormal: {
            int width = 0, height = 0;
            GetNativeVideoSize(width, height);
            ComPtr<IVideoWindow> window;
            const std::optional<TRect> fit = FitRectKeepAspect(area, width, height);
            if (fit && SUCCEEDED(QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(window.GetAddressOf()))))
                window->SetWindowPosition(fit->left, fit->top, fit->Width(), fit->Height());
            break;
        }
        case vrOverlay2:
        case vrOverlay: {
            ComPtr<IVideoWindow> window;
            if (SUCCEEDED(QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(window.GetAddressOf()))))
                window->SetWindowPosition(0, 0, area.right, area.bottom);
            break;
        }
        case vrNone: break;
        }
    }
    // The caption buttons follow the picture's right edge whenever a renderer kind is set.
    if (FKind != vrNone && SysButtons)
        PlaceCaptionButtons();
}

// Only the windowless renderers repaint here, into this window's DC; the others paint their own
// windows.
void TVideoForm::PaintWindow(HDC dc)
{
    if (FKind == vrVMR9 && FVMR9Windowless)
        FVMR9Windowless->RepaintVideo(HandleOrNull(), dc);
    else if (FKind == vrVMR && FVMRWindowless)
        FVMRWindowless->RepaintVideo(HandleOrNull(), dc);
}
