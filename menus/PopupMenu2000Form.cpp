/*
 * Implements the menu window that a skinned popup menu hands its root to, along with the values
 * every menu window shares: the layered-window and drag switches, sounds, the count of open
 * windows and a single timer with its owner. Show runs Prepare, which sets options, look and font,
 * and then FillRows, which turns the items and native entries into a measured layout. It then
 * sizes and places the window, paints the whole menu into the off-screen buffer and calls Showing.
 * Showing adds the shadow, capture and accessibility events. The first WM_AM2000_STEP is sent at
 * once, and AnimationStep posts the following ones until FinishAnimation snaps the window to its
 * final bounds. The state bits in FState, and the FParentWindow/FChild links, tie a window to its
 * submenu windows.
 */
#include "PopupMenu2000Form.h"

#include "DragWindow.h"
#include "DropShadow.h"
#include "ItemPainter.h"
#include "MenuAccessible.h"
#include "MenuBar2000.h"
#include "MenuControls.h"
#include "MenuItemCache.h"
#include "MenuUtils.h"
#include "PopupMenu2000FormParts.h"
#include "RaisedItemForm.h"
#include "SkinPictures.h"
#include "ThemeSupport.h"
#include "framework/ImgList.h"
#include "framework/MainMenu.h"

#include <mmsystem.h>

#include <algorithm>
#include <cstdlib>

using M = T_AM2000_Margins;
using C = T_AM2000_Colors;

// ---- Family values ----

namespace {

using TSetLayered = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);

// The entry point comes from MenuEntryPoints and may be null where it isn't bound;
// MenuLayeredWindows checks for it, and each call through it below runs only after that check
// returned true.
TSetLayered BoundSetLayered()
{
    return MenuEntryPoints().SetLayeredWindowAttributes;
}

// Passed through EnumThreadWindows' LPARAM: the opener form to skip, and the handles collected for
// it.
struct TFormsToTell {
    const TCustomForm* Opener;
    std::vector<HWND> Forms;
};

// Runs for each top-level window of the thread. It keeps a window only when it maps to a form
// other than the opener and that form has a main menu, and it returns TRUE so the enumeration goes
// on.
BOOL CALLBACK CollectFormToTell(HWND wnd, LPARAM param)
{
    auto* c = reinterpret_cast<TFormsToTell*>(param);
    auto* form = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(wnd));
    if (form && form != c->Opener && form->Menu())
        c->Forms.push_back(wnd);
    return TRUE;
}

// The forms of this thread with a main menu, but the opener's, go through their menu change.
void TellOtherFormsMenus(const TCustomForm* opener)
{
    TFormsToTell collect{opener, {}};
    EnumThreadWindows(GetCurrentThreadId(), CollectFormToTell, reinterpret_cast<LPARAM>(&collect));
    // The handles are all collected before any message is sent, and each one is checked with
    // IsWindow again, because handling an earlier CM_MENUCHANGED may have destroyed a later
    // window.
    for (const HWND wnd : collect.Forms)
        if (IsWindow(wnd))
            SendMessageA(wnd, CM_MENUCHANGED, 0, 0);
}

// Walks up the parent chain from the control itself and returns the first form, or nullptr when no
// control on the way is a form.
TCustomForm* FormOf(TControl* control)
{
    for (TControl* c = control; c; c = c->Parent())
        if (auto* form = dynamic_cast<TCustomForm*>(c))
            return form;
    return nullptr;
}

// Set by SetMenuLayeredWindows; MenuLayeredWindows also needs the bound entry point, so this alone
// doesn't turn layered windows on.
bool LayeredSwitch = true;
bool ItemDragSwitch = true;
// When set, it takes every sound that PlayMenuSound would play and replaces the built-in calls.
TMenuSoundPlayer SoundPlayer;
// Counts shown windows; each window adds one the first time Showing runs (its FCounted guard) and
// takes it back in its destructor.
int OpenWindows = 0;
// One timer for the whole family. TimerObject and TimerCode say who started it, so an owner can
// test or stop only its own pending action.
std::function<void()> TimerCallback;
UINT_PTR TimerId = 0;
const void* TimerObject = nullptr;
int TimerCode = 0;

// The callback is copied before it runs, because it may call StartMenuTimer or StopMenuTimer,
// which reassign TimerCallback and would destroy the running function object. The timer repeats;
// nothing here kills it, so the callback runs at each elapse until it is stopped or replaced.
void CALLBACK MenuTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    const std::function<void()> callback = TimerCallback;
    if (callback)
        CallGuarded(callback);
}

// Keeps three answers so a failed query can be told apart from "off"; SpiOn counts a failure as
// off.
TSpiAnswer AskSpi(UINT action)
{
    BOOL on = FALSE;
    if (!SystemParametersInfoA(action, 0, &on, 0))
        return TSpiAnswer::Failed;
    return on ? TSpiAnswer::On : TSpiAnswer::Off;
}

bool SpiOn(UINT action) { return AskSpi(action) == TSpiAnswer::On; }

}  // namespace

// An empty name plays nothing, and MenuCloseSound starts empty, so no close sound plays until a
// name is set. A player set with SetMenuSoundPlayer takes precedence; otherwise MenuSoundSwitch
// chooses between PlaySoundA, with this module's handle, and an asynchronous sndPlaySoundA that
// won't stop a sound already playing.
void PlayMenuSound(const std::string& name)
{
    if (name.empty())
        return;
    if (SoundPlayer) {
        SoundPlayer(name);
        return;
    }
    if (MenuSoundSwitch)
        PlaySoundA(name.c_str(), GetModuleHandleA(nullptr), 0x40017);
    else
        sndPlaySoundA(name.c_str(), SND_ASYNC | SND_NODEFAULT | SND_NOSTOP);
}

// Raises an accessibility event only where the NotifyWinEvent entry is bound. The object is always
// OBJID_MENU; the child is CHILDID_SELF or a row number plus one.
void NotifyMenuEvent(DWORD event, HWND wnd, LONG child)
{
    if (const auto entry = MenuEntryPoints().NotifyWinEvent)
        entry(event, wnd, OBJID_MENU, child);
}

// Reads the entry by position (the TRUE argument), not by command id. When the call fails, the
// default-constructed entry comes back unchanged.
TNativeEntry ReadNativeEntry(HMENU menu, int position)
{
    TNativeEntry e;
    char text[256] = {};
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    // The buffer is zeroed and cch leaves one byte spare, so the text is terminated even when
    // Windows truncates it.
    info.cch = sizeof text - 1;
    if (GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info)) {
        e.Type = info.fType;
        e.State = info.fState;
        e.Id = info.wID;
        e.SubMenu = info.hSubMenu;
        e.Text = text;
    }
    return e;
}

const char* SystemCommandGlyphName(UINT id)
{
    // The low four bits of a system command id are used internally by Windows, so they are masked
    // off before the comparison. FillRows treats any non-null name as a standard glyph.
    switch (id & 0xFFF0) {
    case SC_CLOSE: return "SYSTEMCLOSE";
    case SC_RESTORE: return "SYSTEMRESTORE";
    case SC_MOVE: return "SYSTEMMOVE";
    case SC_SIZE: return "SYSTEMSIZE";
    case SC_MINIMIZE: return "SYSTEMMINIMIZE";
    case SC_MAXIMIZE: return "SYSTEMMAXIMIZE";
    default: return nullptr;
    }
}

bool MenuSoundSwitch = false;
std::string MenuPopupSound = "MenuPopup";
// Empty by default, which PlayMenuSound treats as silence.
std::string MenuCloseSound;

void SetMenuItemDrag(bool on) { ItemDragSwitch = on; }
bool MenuItemDrag() { return ItemDragSwitch; }
void SetMenuLayeredWindows(bool available) { LayeredSwitch = available; }
// Both the caller's switch and a bound SetLayeredWindowAttributes are needed; every layered path
// below is guarded by this test.
bool MenuLayeredWindows() { return LayeredSwitch && BoundSetLayered() != nullptr; }
void SetMenuSoundPlayer(TMenuSoundPlayer player) { SoundPlayer = std::move(player); }
int OpenMenuWindows() { return OpenWindows; }
void AddOpenMenuWindows(int delta) { OpenWindows += delta; }

// Any running timer is stopped first, so there is at most one pending action for the whole family,
// and a new start replaces another owner's action. If SetTimer fails, TimerId stays 0 and
// IsMenuTimerFor reports false even though the callback is stored.
void StartMenuTimer(UINT elapse, std::function<void()> callback, const void* object, int code)
{
    StopMenuTimer();
    TimerCallback = std::move(callback);
    TimerObject = object;
    TimerCode = code;
    TimerId = SetTimer(nullptr, 0, elapse, MenuTimerProc);
}

// All four values are reset, so IsMenuTimerFor is false afterwards for every object.
void StopMenuTimer()
{
    if (TimerId)
        KillTimer(nullptr, TimerId);
    TimerId = 0;
    TimerCallback = nullptr;
    TimerObject = nullptr;
    TimerCode = 0;
}

bool IsMenuTimerFor(const void* object, int code)
{
    return TimerId && TimerObject == object && TimerCode == code;
}

// Leaves a timer started by another object running.
void StopMenuTimerFor(const void* object)
{
    if (TimerId && TimerObject == object)
        StopMenuTimer();
}

void UseMenuWindows()
{
    // From then on, a component that needs a window gets a TPopupMenu2000Form with no owner, bound
    // to that component.
    SetPopupWindowFactory([](TCustomPopupMenu2000& menu) -> std::unique_ptr<IPopupMenuWindow> {
        return std::make_unique<TPopupMenu2000Form>(nullptr, &menu);
    });
}

// ---- Creation ----

TPopupMenu2000Form::TPopupMenu2000Form(TComponent* owner, TCustomPopupMenu2000* menu)
    : TCustomPopupMenu2000Form(owner), FMenu(menu)
{
    MenuUnitStart();
    BorderStyle = bsNone;
    FormStyle = fsStayOnTop;
    Position = poDesigned;
    FKind = FSavedKind = anVertSlide;
    // Zero size makes a new window read as not showing in IsShowing until Show sizes it.
    TWinControl::SetBounds(0, 0, 0, 0);
    FPictures = std::make_unique<TSkinPictures>();
    // A 1×1 buffer makes sure FBufferDC exists before Prepare selects the menu font into it and
    // measures text.
    AllocateBuffer(1, 1);
    // Paired with LeaveMenuWindowList at the start of the destructor.
    EnterMenuWindowList(this);
}

TPopupMenu2000Form::~TPopupMenu2000Form()
{
    // The window first leaves the shared lists, the pending-free list and its own timer, so that
    // nothing calls into it while it is torn down.
    LeaveMenuWindowList(this);
    ForgetWindowToFree(this);
    StopMenuTimerFor(this);  // another owner's pending action stays
    // An edit box being edited outlives its window: its caret no longer paints here.
    if (FEditing && FEditing->Control() == ctlEditbox) {
        T_AM2000_EditControl& edit = FEditing->AsEditbox();
        edit.RepaintRow = nullptr;
        edit.SetCaretBlinking(false);
        edit.Editing = false;
    }
    FToolTip.reset();
    FShadow.reset();
    if (FOwnAccessible)
        DisconnectWindowAccessible(FOwnAccessible);
    FRaised.reset();
    // The parent, the child and floating copies are unlinked, so none of them keeps a pointer to
    // this window after it is gone.
    if (FParentWindow && FParentWindow->FChild == this)
        FParentWindow->FChild = nullptr;
    if (FChild)
        FChild->FParentWindow = nullptr;
    for (TPopupMenu2000Form* floating : FloatingMenuWindows())  // copies torn off with this as parent
        if (floating->FParentWindow == this)
            floating->FParentWindow = nullptr;
    // Gives back only the one count that Showing added.
    if (FCounted)
        AddOpenMenuWindows(-1);
    ForgetFloatingWindow(this);
    if (FBufferDC) {
        // The DC's original bitmap goes back in before the buffer is deleted, because a bitmap
        // still selected into a DC can't be deleted.
        SelectObject(FBufferDC, FBufferOld);
        DeleteObject(FBuffer);
        DeleteDC(FBufferDC);
    }
    // The font is deleted after the DC, so it is never deleted while still selected there.
    if (FFont)
        DeleteObject(FFont);
}

void TPopupMenu2000Form::CreateParams(TCreateParams& params)
{
    TCustomPopupMenu2000Form::CreateParams(params);
    params.WinClassName = "TPopupMenu2000Form";
    // The tool-window style keeps the menu off the taskbar, and CS_SAVEBITS has the system save
    // what the window covers. The visible style is cleared so creating the handle doesn't show the
    // window; SetVisible and Showing show it without activating it.
    params.ExStyle |= WS_EX_TOOLWINDOW;
    params.ClassStyle |= CS_SAVEBITS;
    params.Style &= ~WS_VISIBLE;
}

void TPopupMenu2000Form::AllocateBuffer(int width, int height)
{
    // Sizes below 1 are raised to 1, and a buffer of the same size is reused as it is.
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (FBufferDC && FBuffer && width == FBufferWidth && height == FBufferHeight)
        return;
    if (!FBufferDC)
        FBufferDC = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIB24(FBufferDC, width, height, bits);
    // A refused buffer leaves none: the DC gets its own bitmap back and nothing reads the bits.
    const HGDIOBJ old = bitmap ? SelectObject(FBufferDC, bitmap) : FBuffer ? SelectObject(FBufferDC, FBufferOld) : nullptr;
    // Either way, the previous buffer is now unselected and can be deleted. FBufferOld is saved
    // only when nothing was selected over the original. Example: the first call stores the
    // original bitmap, and a later resize deletes the old buffer but keeps the original in
    // FBufferOld.
    if (FBuffer)
        DeleteObject(FBuffer);
    else if (bitmap)
        FBufferOld = old;
    FBuffer = bitmap;
    FBufferWidth = width;
    FBufferHeight = height;
    if (FFont)
        SelectObject(FBufferDC, FFont);
}

void TPopupMenu2000Form::SetState(StateBit bit, bool on)
{
    // bit indexes a 64-bit word, so every StateBit must be below 64.
    if (on)
        FState |= uint64_t(1) << bit;
    else
        FState &= ~(uint64_t(1) << bit);
}

// ---- The component's interface ----

void TPopupMenu2000Form::SetRoot(TMenuItem* item, HMENU handle)
{
    FRoot = item;
    FRootHandle = handle;
    // A root set by the component makes this a top-level window, so any link to a parent window is
    // dropped.
    FParentWindow = nullptr;
}

void TPopupMenu2000Form::SetAnimation(T_AM2000_Animation animation) { FKind = FSavedKind = animation; }

T_AM2000_Animation TPopupMenu2000Form::ResolvedKind() const
{
    // The kind as the system's settings make it (the default one is a fade or a slide), whatever
    // this showing itself ran.
    TAnimationQuery query;
    // Only the system queries are filled in, so none of the per-showing conditions (keyboard,
    // sibling, random choice) affect the result.
    query.MenuAnimation = [] { return AskSpi(SPI_GETMENUANIMATION); };
    query.MenuFade = [] { return AskSpi(SPI_GETMENUFADE); };
    return ResolveAnimation(FKind, query).Stored;
}

void TPopupMenu2000Form::SetWindowOption(int kind, int value)
{
    // Perform sends the option synchronously to the window's own message handler.
    Perform(WM_AM2000_SETOPTION, static_cast<WPARAM>(kind), static_cast<LPARAM>(value));
}

// Only bit 0 is read, and it sets wsOwnComponent.
void TPopupMenu2000Form::SetStateFlags(unsigned bits) { SetState(wsOwnComponent, bits & 1); }
// A window without a handle counts as enabled.
bool TPopupMenu2000Form::Enabled() const { return !HandleAllocated() || IsWindowEnabled(HandleOrNull()); }
void TPopupMenu2000Form::Enable() { EnableWindow(Handle(), TRUE); }

void TPopupMenu2000Form::PlaceAt(int x, int y)
{
    // Only stored here; Show places a top-level window at this point at its first step.
    FPopupX = x;
    FPopupY = y;
}

void TPopupMenu2000Form::HideMenu()
{
    // Without a handle the window was never shown, so there is nothing to stop or hide.
    if (!HandleAllocated())
        return;
    Perform(WM_AM2000_STOPTIMER);
    Perform(WM_AM2000_CLOSE, 1);
    Perform(WM_AM2000_HIDE, 0, 1);
}

// A window whose close waits for the end of its animation counts as closed already.
bool TPopupMenu2000Form::IsShowing() const
{
    // The constructor's zero size makes a window that was never shown read as not showing.
    return Width() >= 1 && Height() >= 1 && !State(wsClosing) && !State(wsClosePending);
}

void TPopupMenu2000Form::ItemChanged(TMenuItem* item, int kind)
{
    // Ignored until the handle exists, since there are no rows to update before the window is
    // built.
    if (HandleAllocated())
        Perform(WM_AM2000_ITEMCHANGED, reinterpret_cast<WPARAM>(item), kind);
}

// ---- Preparation and measuring ----

TCustomForm* TPopupMenu2000Form::OwnerForm() const
{
    // nullptr unless the component's owner is a form.
    return FMenu ? dynamic_cast<TCustomForm*>(FMenu->Owner()) : nullptr;
}

void TPopupMenu2000Form::Prepare()
{
    // 1. The owners hear WM_INITMENUPOPUP: the owning form always, the owner window unless that
    // is held off (a main menu's window already heard it for its own menu).
    if (FRootHandle) {
        if (TCustomForm* form = OwnerForm(); form && form->HandleAllocated())
            SendMessageA(form->HandleOrNull(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(FRootHandle), 0);
        if (FInitMenuOwner && !State(wsNoInitMenu))
            SendMessageA(FInitMenuOwner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(FRootHandle), 0);
    }
    // 2. A window that already shows its hidden items keeps them shown for the component.
    if (State(wsHiddenShown) && FMenu && !(FMenu->Options().Flags() & FlagBit(mfHiddenIsVisible))) {
        BeginMenuUpdate();  // no refresh notice from inside the preparation
        FMenu->Options().SetFlags(FMenu->Options().Flags() | FlagBit(mfHiddenIsVisible));
        EndMenuUpdate();
    }
    // 3. Options: the component's, with the root item's own parts over them.
    if (FMenu)
        FOptions.Assign(FMenu->Options());
    if (auto* root = dynamic_cast<TMenuItem2000*>(FRoot); root && root->HasOwnOptions()) {
        T_AM2000_ItemOptions& own = root->Options();
        if (!own.Parent(T_AM2000_Options::pkColors))
            FOptions.SetColors(&own.Colors());
        if (!own.Parent(T_AM2000_Options::pkMargins))
            FOptions.SetMargins(&own.Margins());
        if (!own.Parent(T_AM2000_Options::pkTitle))
            FOptions.SetTitle(&own.Title());
        if (!own.Parent(T_AM2000_Options::pkSkin))
            FOptions.SetSkin(&own.Skin());
    }
    FOptions.UpToDateColors();
    // 4. Look.
    T_AM2000_Margins& margins = FOptions.Margins();
    // A submenu window takes its parent window's 3D state. It also takes the parent's bevel and
    // border when they differ from 0 and 1, the values treated as unchanged.
    if (FParentWindow) {
        SetState(wsThreeD, FParentWindow->State(wsThreeD));
        const int bevel = FParentWindow->FOptions.Margins().Get(M::Bevel);
        const int border = FParentWindow->FOptions.Margins().Get(M::Border);
        if (bevel != 0)
            margins.Set(M::Bevel, bevel);
        if (border != 1)
            margins.Set(M::Border, border);
    } else if (!FMenu || !FMenu->SystemCtl3D) {
        SetState(wsThreeD, FMenu ? FMenu->Ctl3D() : true);
    } else if (SpiOn(SPI_GETFLATMENU)) {
        SetState(wsThreeD, false);
        if (margins.Get(M::Bevel) == 0)
            margins.Set(M::Bevel, 1);
        if (margins.Get(M::Border) == 1)
            margins.Set(M::Border, 2);
    } else {
        SetState(wsThreeD, true);
    }
    if (Floating())
        SetState(wsThreeD, false);
    // 5. to 7.
    if (!FParentWindow && !Floating())
        FKind = FOptions.Animation();
    if (FParentWindow && FParentWindow->State(wsCustomising))
        SetState(wsCustomising, true);
    // Customising shows the hidden items and drops the drop shadow. Without layered windows it
    // also forces full opacity.
    if (State(wsCustomising)) {
        SetState(wsHiddenShown, true);
        FOptions.SetFlags(FOptions.Flags() & ~FlagBit(mfDropShadow));
        if (!MenuLayeredWindows())
            FOptions.SetOpacity(100);
    }
    if (FOptions.Flags() & FlagBit(mfHiddenIsVisible))
        SetState(wsHiddenShown, true);
    SetState(wsHiddenAsRegular, FOptions.Flags() & FlagBit(mfHiddenAsRegular));
    // 8. Font and line height.
    LOGFONTA font{};
    if (FMenu && FMenu->Font()) {
        font = MenuLogFont(*FMenu->Font());
    } else if (auto* form = FMenu && FMenu->ParentFont() ? dynamic_cast<TForm*>(FMenu->Owner()) : nullptr) {
        GetObjectA(form->Font.Handle(), sizeof font, &font);
    } else {
        NONCLIENTMETRICSA metrics{};
        metrics.cbSize = sizeof metrics;
        if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
        else
            font = metrics.lfMenuFont;
    }
    // The old font is deleted only after the new one is selected, so the DC never holds a deleted
    // font.
    const HFONT previous = FFont;
    FFont = CreateFontIndirectA(&font);
    SelectObject(FBufferDC, FFont);
    if (previous)
        DeleteObject(previous);
    SIZE hj{};
    // "Hj" spans both ascender and descender. Its height feeds the row layout, and together with
    // the item margin it gives FLineHeight.
    GetTextExtentPoint32A(FBufferDC, "Hj", 2, &hj);
    FLayoutInput.TextHeight = hj.cy;
    FLineHeight = MenuLineHeight(margins.Get(M::Item), hj.cy);
}

HFONT TPopupMenu2000Form::MakeFont(bool bold, int pointsLess) const
{
    return MakeMenuFont(FFont, bold, pointsLess);
}

// Fills FSources and FInputs with one entry per position, which is also one entry per row, then
// measures them all into FLayout. The two vectors stay index-aligned.
void TPopupMenu2000Form::FillRows()
{
    FSources.clear();
    FInputs.clear();
    T_AM2000_Margins& margins = FOptions.Margins();
    FLayoutInput.Margins = {};
    // The margins are copied role by role into the layout input's array.
    for (int r = 0; r < M::RoleCount; ++r)
        FLayoutInput.Margins[static_cast<size_t>(r)] = margins.Get(static_cast<M::Role>(r));
    const bool floating = Floating();
    FLayoutInput.ThreeD = State(wsThreeD);
    FLayoutInput.Draggable = FOptions.Draggable();
    FLayoutInput.Floating = floating;
    FLayoutInput.TitleVisible = FOptions.Title().Visible;
    FLayoutInput.TitlePosition = FOptions.Title().Position;
    FLayoutInput.TitleWidth = FOptions.Title().Width;
    FLayoutInput.HiddenShown = State(wsHiddenShown);
    FLayoutInput.HiddenAsRegular = State(wsHiddenAsRegular);
    FLayoutInput.Customising = State(wsCustomising);
    FLayoutInput.LeftAlignedShortCuts = FOptions.Flags() & FlagBit(mfLeftAlignedShortCuts);
    FLayoutInput.Alignment = FOptions.Alignment();
    FLayoutInput.RightToLeft = Order().Mirrored;
    FLayoutInput.ScrollBarWidth = GetSystemMetrics(SM_CXVSCROLL);
    // A background laid out to expand the menu makes it at least the picture's size.
    FLayoutInput.BackgroundWidth = FLayoutInput.BackgroundHeight = 0;
    if (FOptions.Skin().BackgroundLayout == blExpandMenu) {
        FPictures->Update(FOptions.Skin(), FOptions.Title());
        const TSkinPicture& background = FPictures->Get(T_AM2000_Skin::Background);
        if (!background.Empty()) {
            FLayoutInput.BackgroundWidth = background.Width();
            FLayoutInput.BackgroundHeight = background.Height();
        }
    }

    // A bold font is used for the default item, and a font two points smaller for tiny shortcuts.
    // Both are deleted once every row has been measured.
    const HFONT bold = MakeFont(true, 0);
    const HFONT tiny = (FOptions.Flags() & FlagBit(mfTinyShortCuts)) ? MakeFont(false, 2) : nullptr;
    // Each measurement selects its font and then restores the previous one, so the buffer DC keeps
    // FFont between calls.
    auto measure = [&](const std::string& text, HFONT font) {
        SIZE size{};
        const HGDIOBJ old = SelectObject(FBufferDC, font);
        GetTextExtentPoint32A(FBufferDC, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(FBufferDC, old);
        return static_cast<int>(size.cx);
    };
    auto measureWide = [&](const std::wstring& text, HFONT font) {
        SIZE size{};
        const HGDIOBJ old = SelectObject(FBufferDC, font);
        GetTextExtentPoint32W(FBufferDC, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(FBufferDC, old);
        return static_cast<int>(size.cx);
    };
    // A multi-line caption is as wide as its widest line, measured with the accelerator marks
    // stripped.
    auto captionWidth = [&](const std::string& caption, bool isDefault) {
        int widest = 0;
        for (const std::string& line : SplitCaptionLines(caption))
            widest = std::max(widest, measure(StripAccelerators(line), isDefault ? bold : FFont));
        return widest;
    };

    const int itemCount = FRoot ? FRoot->Count() : 0;
    const int nativeCount = FRootHandle ? std::max(GetMenuItemCount(FRootHandle), 0) : 0;
    // Positions below the item count come from the items; the native menu supplies only the
    // positions beyond that. Example: 3 items and 5 native entries give rows 0 to 2 from the items
    // and rows 3 and 4 from native entries 3 and 4.
    const int positions = std::max(itemCount, nativeCount);
    for (int pos = 0; pos < positions; ++pos) {
        TRowSource source;
        TMenuRowInput in;
        bool isDefault = false;
        std::string shortCut;
        if (pos < itemCount) {
            TMenuItem* item = FRoot->Items(pos);
            source.Item = item;
            auto* skinned = dynamic_cast<TMenuItem2000*>(item);
            const std::string text = skinned ? skinned->GetCaption() : item->Caption;
            const TCaptionParts parts = SplitCaption(text);
            in.Caption = text;
            in.Visible = skinned ? skinned->GetVisible() : item->Visible;
            in.Hidden = skinned && skinned->GetHidden();
            isDefault = item->Default;
            if (skinned)
                shortCut = FirstShortCut(skinned->GetShortCut());
            else
                shortCut = item->ShortCut ? ShortCutToText(item->ShortCut) : item->ShortCutText;
            if (shortCut.empty())
                shortCut = parts.ShortCut;
            const int imageIndex = skinned ? skinned->GetImageIndex() : item->ImageIndex;
            // The parent item's SubMenuImages come first, then the component's image list.
            TComponent* images = item->Parent() && item->Parent()->SubMenuImages ? item->Parent()->SubMenuImages
                                 : FMenu                                         ? FMenu->Images
                                                                                 : nullptr;
            // An image height counts only with an image list and an index of 0 or more; otherwise
            // the caption is looked up for a standard glyph.
            if (auto* list = dynamic_cast<TImageList*>(images); list && imageIndex >= 0)
                in.ImageHeight = list->Height();
            else
                in.StandardGlyph = MenuItemCache().HasGlyph(parts.Caption);
            if (skinned)
                in.BitmapHeight = skinned->GetBitmap().Height();
            if (!IsSeparatorCaption(text))
                in.CaptionWidth = skinned && !skinned->WideCaption.empty() ? measureWide(skinned->WideCaption, isDefault ? bold : FFont)
                                                                           : captionWidth(parts.Caption, isDefault);
            if (skinned && skinned->Control() != ctlNone) {
                // A hosted control measures itself; one without a width of its own keeps the item's.
                T_AM2000_MenuControl& control = skinned->ControlOptions();
                if (auto* text = dynamic_cast<T_AM2000_TextControl*>(&control)) {
                    text->MarginLeft = margins.Get(M::Left);
                    text->MarginRight = margins.Get(M::Right);
                }
                in.ControlHeight = control.GetHeight(FBufferDC);
                in.ControlWidth = control.GetWidth(FBufferDC);
                // Example: a control with no width, a caption 80 wide and left and right margins
                // of 20 and 10 gets a control width of 110.
                if (in.ControlWidth <= 0)
                    in.ControlWidth = in.CaptionWidth + margins.Get(M::Left) + margins.Get(M::Right);
            }
        } else {
            source.Native = pos;
            const TNativeEntry e = ReadNativeEntry(FRootHandle, pos);
            if (e.Type & MFT_SEPARATOR) {
                in.Caption = "-";
                in.Visible = pos != 0;  // a separator as the very first entry is skipped
            } else {
                const TCaptionParts parts = SplitCaption(e.Text);
                in.Caption = e.Text;
                isDefault = (e.State & MFS_DEFAULT) != 0;
                shortCut = parts.ShortCut;
                // A system command id with a known glyph name counts as having a standard glyph,
                // just like a caption found in the cache.
                in.StandardGlyph = SystemCommandGlyphName(e.Id) != nullptr || MenuItemCache().HasGlyph(parts.Caption);
                in.CaptionWidth = captionWidth(parts.Caption, isDefault);
            }
        }
        if (!shortCut.empty())
            in.ShortCutWidth = measure(shortCut, tiny ? tiny : FFont);
        auto* owned = dynamic_cast<TMenuItem2000*>(source.Item);
        if (owned && owned->OnMeasureItem) {
            // The handler starts from the control width less both margins when ControlHeight is 0
            // or more; otherwise it starts from the caption width, capped at CaptionWidthCap. The
            // start height is the row height. Negative results are raised to 0.
            int width = in.ControlHeight >= 0 ? in.ControlWidth - margins.Get(M::Left) - margins.Get(M::Right)
                                              : std::min(in.CaptionWidth, CaptionWidthCap);
            int height = MenuRowHeight(in, FLayoutInput);
            const HGDIOBJ old = SelectObject(FBufferDC, FFont);
            owned->OnMeasureItem(owned, FBufferDC, width, height);
            SelectObject(FBufferDC, old);
            in.MeasuredWidth = std::max(width, 0);
            in.MeasuredHeight = std::max(height, 0);
        }
        FSources.push_back(source);
        FInputs.push_back(in);
    }
    DeleteObject(bold);
    if (tiny)
        DeleteObject(tiny);
    FLayout = MeasureMenu(FInputs, FLayoutInput);
    // The layout can turn on showing hidden items but never turns it off here, so wsHiddenShown
    // stays set once set.
    if (FLayout.HiddenShown)
        SetState(wsHiddenShown, true);
    SetState(wsHasHidden, FLayout.HasHiddenItems);
    // Every row is treated as visible until Show limits the last row for a scrolling window.
    FLastRow = RowCount() - 1;
}

int TPopupMenu2000Form::WindowHeight() { return MenuWindowHeight(FLayout, FLayoutInput); }
// The width depends on wsScroll, because a scrolling window adds a scroll bar.
int TPopupMenu2000Form::WindowWidth() { return MenuWindowWidth(FLayout, FLayoutInput, State(wsScroll)); }

RECT TPopupMenu2000Form::MonitorRect() const
{
    HMONITOR monitor;
    // A submenu window uses the active window's monitor. Otherwise, or with no active window, the
    // monitor nearest the window's top-left corner is used. If the monitor query fails, the
    // primary screen is used.
    if (FParentWindow) {
        const HWND active = GetActiveWindow();
        monitor = active ? MonitorFromWindow(active, MONITOR_DEFAULTTONEAREST)
                         : MonitorFromPoint(POINT{Left(), Top()}, MONITOR_DEFAULTTONEAREST);
    } else {
        monitor = MonitorFromPoint(POINT{Left(), Top()}, MONITOR_DEFAULTTONEAREST);
    }
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info))
        return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return info.rcMonitor;
}

int TPopupMenu2000Form::FinalLeft()
{
    const RECT mon = MonitorRect();
    // A leftwards window keeps its right edge while it grows. Example: left 500, width 50 and
    // target 200 give 350. It is then pushed inside the monitor's right edge, and finally the left
    // edge wins when the menu is wider than the monitor.
    int left = State(wsOpensLeftwards) ? Left() - (FTargetWidth - Width()) : Left();
    if (left + FTargetWidth > mon.right)
        left = mon.right - FTargetWidth;
    return std::max(left, static_cast<int>(mon.left));
}

int TPopupMenu2000Form::FinalTop()
{
    const RECT mon = MonitorRect();
    // The same rule applies vertically: an upward window keeps its bottom edge, is pushed inside
    // the bottom edge, and keeps the monitor's top edge last.
    int top = State(wsOpensUpwards) ? Top() - (FTargetHeight - Height()) : Top();
    if (top + FTargetHeight > mon.bottom)
        top = mon.bottom - FTargetHeight;
    return std::max(top, static_cast<int>(mon.top));
}

bool TPopupMenu2000Form::ShadowsOn() const
{
    // The window's own shadow flag is enough on its own. Otherwise the component must ask for the
    // system shadow, and the system setting must be on.
    if (FOptions.Flags() & FlagBit(mfDropShadow))
        return true;
    return FMenu && FMenu->SystemShadow && SpiOn(SPI_GETDROPSHADOW);
}

void TPopupMenu2000Form::SetBoundsNow(int left, int top, int width, int height)
{
    // Calls the TWinControl version directly, bypassing any SetBounds override in the form
    // classes.
    TWinControl::SetBounds(left, top, width, height);
}

void TPopupMenu2000Form::SetVisible(bool value)
{
    FVisible = value;
    if (!value) {
        if (HandleAllocated())
            ShowWindow(HandleOrNull(), SW_HIDE);
        return;
    }
    const HWND wnd = Handle();
    // Showing raises the window to the top of the z-order without activating it. Hiding does
    // nothing while there is no handle.
    ShowWindow(wnd, SW_SHOWNOACTIVATE);
    SetWindowPos(wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

// ---- Show ----

bool TPopupMenu2000Form::Show()
{
    // Show runs inside BeginMenuUpdate. leave ends the bracket exactly once: at step 8 on the
    // normal path, or in the catch before rethrowing. Show returns false when the window was
    // closed while it was being shown.
    BeginMenuUpdate();
    bool inBracket = true;
    auto leave = [&] {
        if (inBracket) {
            inBracket = false;
            EndMenuUpdate();
        }
    };
    try {
        HandleNeeded();
        // Shown again, the window is in use again: a close message before does not free it now.
        SetState(wsFreeAfterClose, false);
        ForgetWindowToFree(this);
        // 1.
        if (!FParentWindow) {
            // A top-level window starts at the point from PlaceAt with zero size, and takes the
            // leftwards side it was asked for.
            TWinControl::SetBounds(FPopupX, FPopupY, 0, 0);
            SetState(wsOpensLeftwards, State(wsLeftwardsAsked));
        }
        Prepare();
        SetState(wsScroll, false);
        FillRows();
        FHorzStep = FVertStep = 1;
        FFrame = 0;
        // -1 means no row is selected; the previous and painted selections are reset along with
        // it.
        FSelection = FPrevSelection = FPaintedSelection = -1;
        // A pointer that rests where it rested when the window last showed still selects.
        FMoveBox = TRect();
        SetState(wsAnimating, true);
        SetState(wsClosing, false);
        SetState(wsClosePending, false);  // showing again drops a close still waiting
        SetState(wsRepaintSuspended, false);
        SetState(wsAnimationDone, false);
        FCancelled = true;
        // 2.
        FTargetWidth = WindowWidth();
        FTargetHeight = WindowHeight();
        // 3.
        TAnimationQuery query;
        // A window opened from the keyboard, a customising window, or one asked not to animate
        // shows without animation.
        query.NoAnimation = State(wsNoAnimation) || State(wsKeyboardOpened) || State(wsCustomising);
        query.SiblingWithoutFlag = State(wsSibling) && !(FOptions.Flags() & FlagBit(mfAnimationOnSiblings));
        query.MenuAnimation = [] { return AskSpi(SPI_GETMENUANIMATION); };
        query.MenuFade = [] { return AskSpi(SPI_GETMENUFADE); };
        query.RandomBit = [] { return std::rand() & 1; };
        if (TMenuBar2000* opener = OpenerBar())
            query.VerticalBar = opener->Orientation == 1;  // a slide then grows sideways
        const TAnimationChoice choice = ResolveAnimation(FKind, query);
        // Stored drives the kind checks in AnimationStep; Effective sets the start size and the
        // fade setup here.
        FStored = choice.Stored;
        FEffective = choice.Effective;
        // 4.
        TAnimationStart start = AnimationStart(FEffective, FTargetWidth, FTargetHeight);
        FHorzStep = start.HorzStep;
        FVertStep = start.VertStep;
        // 5.
        FFirstRow = 0;
        int left = Left(), top = Top();
        TMenuBar2000* bar = OpenerBar();
        if (!FParentWindow && !bar)  // a bar's drop-down keeps to its item
            left = AlignedPopupLeft(left, FTargetWidth, FMenu ? FMenu->Options().Alignment() : FOptions.Alignment(),
                                    Order().RightToLeftReading);
        // 6.
        TPlacementInput place;
        place.Monitor = MonitorRect();
        place.Left = left;
        place.Top = top;
        place.TargetWidth = FTargetWidth;
        place.TargetHeight = FTargetHeight;
        place.Submenu = FParentWindow != nullptr;
        place.HasComponent = FMenu != nullptr;
        place.LeftwardsRequested = State(wsOpensLeftwards);
        if (FParentWindow) {
            place.ParentOpensLeftwards = FParentWindow->State(wsOpensLeftwards);
            place.ParentLeft = FParentWindow->Left();
            place.ParentWidth = FParentWindow->Width();
        }
        // Only a top-level window with centred alignment is placed centred.
        place.Centred = !FParentWindow && FOptions.Alignment() == taCenter;
        if (bar && bar->HandleAllocated()) {
            place.MenuBar = true;
            place.VerticalBar = bar->Orientation == 1;
            place.BarItem = bar->HotRectOnScreen();
        }
        // Decides the sides the menu opens toward, its position, and whether it must scroll.
        const TPlacement p = PlaceMenu(place);
        SetState(wsOpensLeftwards, p.OpensLeftwards);
        SetState(wsOpensUpwards, p.OpensUpwards);
        // The opener's raised item is set up after placement is known and before anything paints.
        RaiseOpener();
        // When the menu scrolls, its height is capped and its width is recomputed for the scroll
        // bar. The start size is refreshed only on axes that don't grow, since those start at
        // their full target size.
        if (p.Scroll) {
            SetState(wsScroll, true);
            FTargetHeight = p.Height;
            FTargetWidth = WindowWidth();
            const TAnimationStart again = AnimationStart(FEffective, FTargetWidth, FTargetHeight);
            if (!IsHorzGrowthKind(FEffective))
                start.Width = again.Width;
            if (!IsVertGrowthKind(FEffective))
                start.Height = again.Height;
        }
        left = p.Left;
        top = p.Top;
        // Example: an upward window placed at p.Top 600 with a start height of 20 gets top 581, so
        // its last pixel row is 600.
        if (p.OpensUpwards)
            top = top - start.Height + 1;
        if (p.OpensLeftwards)
            left = left - start.Width + 1;
        // The rectangle given is the window's final top-left corner, not its starting one.
        OpenFrameTowardOpener(TRect(p.OpensLeftwards ? p.Left - FTargetWidth + 1 : left,
                                    p.OpensUpwards ? p.Top - FTargetHeight + 1 : top, 0, 0));
        // 7.
        SetBoundsNow(left, top, start.Width, start.Height);
        // The buffer is sized to the full target and painted before the window shows, so each
        // growth frame reveals part of a finished picture.
        AllocateBuffer(FTargetWidth, FTargetHeight);
        FLastRow = State(wsScroll) ? LastRowThatFits(FLayout, FLayoutInput, FTargetHeight, 0) : RowCount() - 1;
        SetState(wsFullRepaint, true);
        Paint();
        // 8.
        leave();
        if (State(wsClosing)) {
            SetState(wsAnimating, false);
            return false;
        }
        const HWND wnd = Handle();
        const int opacity = FOptions.Opacity();
        const bool layered = MenuLayeredWindows();
        const int targetLeft = p.OpensLeftwards ? p.Left - FTargetWidth + 1 : left;
        const int targetTop = p.OpensUpwards ? p.Top - FTargetHeight + 1 : top;
        // The copied-desktop shadows see the desktop from before the menu.
        if (!layered && ShadowsOn())
            T_AM2000_Desktop::Instance().CopyRect(nullptr, targetLeft, targetTop, FTargetWidth, FTargetHeight, false);
        // With layered windows, a fully opaque window that doesn't fade drops the layered style;
        // any other window gets it.
        if (layered) {
            const LONG_PTR ex = GetWindowLongPtrA(wnd, GWL_EXSTYLE);
            if (opacity == 100 && !IsAlphaKind(FEffective))
                SetWindowLongPtrA(wnd, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
            else
                SetWindowLongPtrA(wnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
        }
        SetState(wsFullRepaint, true);
        FDesktopCopy.Reset();
        FBlend.Reset();
        // Without layered windows, a fade is done in software by blending the menu over a copy of
        // the desktop. That copy is also needed for any opacity below 100.
        bool softAlpha = !layered && IsAlphaKind(FEffective);
        if (!layered && (opacity != 100 || softAlpha))
            CopyDesktopUnder(targetLeft, targetTop);
        // Without the window's picture or the desktop's there is nothing to fade: it shows at once.
        BITMAP b{};
        if (softAlpha && (!FDesktopCopy.HasData() || !FBuffer || !GetObjectA(FBuffer, sizeof b, &b) || !b.bmBits ||
                          static_cast<size_t>(b.bmWidthBytes) * static_cast<size_t>(b.bmHeight) !=
                              FDesktopCopy.DataSize()))
            softAlpha = false;
        if (softAlpha) {
            // Deltas from the desktop to the first frame (the menu at its opacity), made in place.
            const auto* menu = static_cast<const uint8_t*>(b.bmBits);
            const uint8_t* desktop = FDesktopCopy.Data();
            FBlend.SetSource(FBuffer, false);
            // GdiFlush makes sure GDI has finished drawing into the DIB before its bits are read.
            GdiFlush();
            FBlend.Store(FBuffer, menu);
            uint8_t* first = FBlend.Data();
            const size_t size = FBlend.DataSize();
            // Below full opacity, the first frame's target is the menu already blended over the
            // desktop. The deltas from the desktop to that target are written over it.
            if (opacity != 100)
                BlendRow(menu, desktop, first, 0, size, SharedBlendTable(opacity));
            for (size_t i = 0; i < size; ++i)
                first[i] = static_cast<uint8_t>(AlphaDelta(first[i], desktop[i]));
            // The work buffer starts as the desktop, and each step adds the deltas to it.
            std::copy_n(desktop, size, FBlend.WorkBuffer());
        }
        if (IsAlphaKind(FEffective)) {
            // A fading window starts at frame 1; a layered window also starts fully transparent.
            FFrame = 1;
            if (layered)
                BoundSetLayered()(wnd, 0, 0, LWA_ALPHA);
        } else if (layered && opacity != 100) {
            // A layered window that doesn't fade gets its final alpha at once.
            BoundSetLayered()(wnd, 0, static_cast<BYTE>(FinalAlpha(opacity)), LWA_ALPHA);
        }
        Showing();
        if (FEffective == anNone)
            FFrame = AnimationSteps;
        // The first step is sent synchronously, with the current tick and the step delay. Later
        // steps are posted by AnimationStep itself.
        SendMessageA(wnd, WM_AM2000_STEP, GetTickCount(), AnimationStepDelay);
        // A close during the first step that didn't end the animation makes Show return false.
        if (State(wsClosing) && !State(wsAnimationDone)) {
            SetState(wsAnimating, false);
            return false;
        }
        return true;
    } catch (...) {
        leave();
        throw;
    }
}

void TPopupMenu2000Form::Showing()
{
    const HWND wnd = Handle();
    EndEditing();  // a window shown again edits nothing
    SetColor(Color(C::Menu));
    ShowWindow(wnd, SW_SHOWNOACTIVATE);
    // The window is made topmost without activation; the raised opener and the drag window are
    // then placed above it.
    SetWindowPos(wnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    // Shadow.
    if (ShadowsOn()) {
        if (!FShadow)
            FShadow = std::make_unique<T_AM2000_DropShadow>(wnd);
        FShadow->SetColor(Color(C::DropShadow));
        // During a layered fade the shadow starts invisible, and each step raises it. Otherwise
        // the opacity percentage is scaled to 0–255; for example, 60 gives 153.
        if (IsAlphaKind(FEffective) && MenuLayeredWindows())
            FShadow->SetOpacity(0);
        else if (FOptions.Opacity() < 100)
            FShadow->SetOpacity(FOptions.Opacity() * 255 / 100);
        else
            FShadow->SetOpacity(255);
        // The shadow is shown relative to the top window of the chain of parent windows.
        TPopupMenu2000Form* top = this;
        while (top->FParentWindow)
            top = top->FParentWindow;
        FShadow->Show(top->HandleOrNull());
    } else {
        FShadow.reset();
    }
    // The raised opener stays above the menu, the menu right below it.
    if (T_AM2000_RaisedItemForm* raised = OpenerRaisedItem(); raised && raised->Showing()) {
        SetWindowPos(raised->HandleOrNull(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
        SetWindowPos(wnd, raised->HandleOrNull(), 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    }
    // A dragged row's window stays above the menus, and keeps the pointer.
    T_AM2000_DragWindow* drag = CurrentDragWindow();
    const HWND dragWnd = drag && drag->Showing() ? drag->HandleOrNull() : nullptr;
    if (dragWnd)
        SetWindowPos(dragWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    // Capture.
    FCaptureSaved = GetCapture();
    if (FCaptureSaved == dragWnd)
        FCaptureSaved = nullptr;
    if (FCaptureSaved)
        SetCapture(wnd);
    // A main menu's drop-down: the other forms' menus hear of it.
    if (TMenuBar2000* bar = OpenerBar(); bar && dynamic_cast<TMainMenu*>(bar->Menu()))
        TellOtherFormsMenus(FormOf(bar));
    // Each window counts itself only once, however often it is shown again.
    if (!FCounted) {
        FCounted = true;
        AddOpenMenuWindows(1);
    }
    PumpPaint();  // what the menu uncovered or covers paints before the first step
    BuildToolRegions();
    NotifyMenuEvent(EVENT_OBJECT_SHOW, wnd, CHILDID_SELF);
    NotifyMenuEvent(EVENT_SYSTEM_MENUPOPUPSTART, wnd, CHILDID_SELF);
    // Accessibility child ids are row numbers plus one, because 0 is CHILDID_SELF.
    if (FSelection >= 0)
        NotifyMenuEvent(EVENT_OBJECT_FOCUS, wnd, FSelection + 1);
    PlayMenuSound(MenuPopupSound);
}

// ---- Animation ----

// ---- Raised opener ----

TMenuBar2000* TPopupMenu2000Form::OpenerBar() const
{
    // Submenu windows have no bar opener. A bar is the opener when its drop-down component is this
    // window's menu.
    if (FParentWindow)
        return nullptr;
    for (int i = 0; i < MenuBarCount(); ++i)
        if (TMenuBar2000* bar = MenuBarAt(i); &bar->DropDown() == FMenu)
            return bar;
    return nullptr;
}

T_AM2000_RaisedItemForm* TPopupMenu2000Form::OpenerRaisedItem() const
{
    // A submenu's raised item is owned by its parent window; a top-level window's raised item
    // belongs to its opening bar.
    if (FParentWindow)
        return FParentWindow->FRaised.get();
    TMenuBar2000* bar = OpenerBar();
    return bar ? bar->RaisedItem() : nullptr;
}

// Placed, before the animation: the opener's raised item joins the menu on the side it opens to.
void TPopupMenu2000Form::RaiseOpener()
{
    // A submenu window asks its parent to raise the row that opened it, on the side it opened to.
    // A top-level window raises its bar item only with mfRaiseMenuBarItem set.
    if (FParentWindow) {
        FParentWindow->RaiseRow(FParentRow, State(wsOpensLeftwards));
        return;
    }
    if (!(FOptions.Flags() & FlagBit(mfRaiseMenuBarItem)))
        return;
    if (TMenuBar2000* bar = OpenerBar(); bar && bar->RaisedItem()) {
        const TOpenSides s = BarItemOpenSides(bar->Orientation == 1, State(wsOpensLeftwards), State(wsOpensUpwards));
        bar->RaisedItem()->SetOpenSides(s.Left, s.Top, s.Right, s.Bottom);
    }
}

// The frame stays open where the raised opener meets it (at, the window's final top-left corner).
void TPopupMenu2000Form::OpenFrameTowardOpener(const TRect& at)
{
    // Cleared first, so the frame has no opening unless a raised item is showing. The depth is the
    // frame width that MenuItemRect reports for the target width.
    FFrameOpening = RECT{};
    T_AM2000_RaisedItemForm* raised = OpenerRaisedItem();
    if (!raised || !raised->Showing())
        return;
    RECT item{};
    GetWindowRect(raised->HandleOrNull(), &item);
    const TRect menu(at.left, at.top, at.left + FTargetWidth, at.top + FTargetHeight);
    const int depth = MenuItemRect(FLayout, FLayoutInput, FTargetWidth, false, false).FrameWidth;
    FFrameOpening = FrameOpening(menu, TRect(item), raised->OpenSides(), depth);
}

void TPopupMenu2000Form::RaiseRow(int row, bool submenuOpensLeftwards)
{
    // Does nothing without the flag, for a row out of range, or before the handle exists.
    if (!(FOptions.Flags() & FlagBit(mfRaiseSubMenuItem)) || row < 0 || row >= RowCount() || !HandleAllocated())
        return;
    // The raised window is created once and paints straight from this window's buffer, so it shows
    // whatever the buffer holds when it repaints.
    if (!FRaised) {
        FRaised = std::make_unique<T_AM2000_RaisedItemForm>(nullptr, FOptions, FMenu && FMenu->SystemShadow);
        // The row as this window painted it, selected, its contents 2 pixels further left.
        FRaised->ItemPainter = [this](HDC dc, const RECT& r) {
            BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, FBufferDC, FRaisedRow.left + 2,
                   FRaisedRow.top, SRCCOPY);
        };
    }
    RECT screen = RowRect(row);
    // RowRect is in screen coordinates. It is converted to client coordinates for
    // RaisedSubmenuRow, and the result is converted back for placement.
    const TRect client(screen.left - Left(), screen.top - Top(), screen.right - Left(), screen.bottom - Top());
    const TRaisedRow raised = RaisedSubmenuRow(client, Width(), submenuOpensLeftwards);
    FRaisedRow = raised.Rect;
    FRaised->SetOpenSides(raised.Sides.Left, raised.Sides.Top, raised.Sides.Right, raised.Sides.Bottom);
    const TRect at(raised.Rect.left + Left(), raised.Rect.top + Top(), raised.Rect.right + Left(),
                   raised.Rect.bottom + Top());
    FRaised->SetItem(RowItem(row), at);
    FRaised->ShowItem();
}

void TPopupMenu2000Form::UpdateShadowAlpha(int alpha)
{
    if (FShadow)
        FShadow->SetOpacity(alpha);
}

void TPopupMenu2000Form::AnimationStep(WPARAM tick, LPARAM delay)
{
    // 1. and 2.
    FStepQueued = false;
    if (State(wsClosing) || !State(wsAnimating))
        return;
    // The wait is the delay minus the time since the tick; DWORD subtraction copes with tick
    // wrap-around. Example: with a delay of 20 and 5 ms elapsed, the step sleeps 15 ms. A wait of
    // 1000 ms or more isn't slept.
    const long remaining = static_cast<long>(delay) - static_cast<long>(GetTickCount() - static_cast<DWORD>(tick));
    if (remaining > 0 && remaining < 1000)
        Sleep(static_cast<DWORD>(remaining));
    const HWND wnd = Handle();
    const bool layered = MenuLayeredWindows();
    bool did = false, done = false;
    // 3. Alpha progress.
    if (IsAlphaKind(FStored) && AlphaFrameRuns(FFrame, FOptions.Opacity())) {
        FLastTick = GetTickCount();
        did = true;
        if (layered) {
            // The plain alpha kind sleeps one extra step delay per frame on the layered path.
            if (FStored == anAlpha)
                Sleep(AnimationStepDelay);
            const int alpha = AlphaOfFrame(FFrame);
            BoundSetLayered()(wnd, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
            UpdateShadowAlpha(alpha);
        } else if (FBlend.HasWorkBuffer()) {
            ApplyAlphaDeltas(FBlend.WorkBuffer(), reinterpret_cast<const int8_t*>(FBlend.Data()), FBlend.DataSize());
            const HDC dc = GetDC(wnd);
            CopyToScreen(dc);
            ReleaseDC(wnd, dc);
        }
        ++FFrame;
    }
    // 4. Size progress.
    if (IsSizeKind(FStored) && (Width() < FTargetWidth || Height() < FTargetHeight)) {
        FLastTick = GetTickCount();
        const TSizeStep step = NextSizeStep(Width(), Height(), FTargetWidth, FTargetHeight, FHorzStep, FVertStep);
        if (step.Done) {
            done = true;
        } else if (step.Grew) {
            did = true;
            int left = Left(), top = Top();
            // A leftwards or upward window moves by the amount it grows, so its right or bottom
            // edge stays fixed.
            if (State(wsOpensLeftwards))
                left -= step.Width - Width();
            if (State(wsOpensUpwards))
                top -= step.Height - Height();
            SetBoundsNow(left, top, step.Width, step.Height);
            // Invalidated without erasing, so the buffered picture paints over the window without
            // flicker.
            InvalidateRect(wnd, nullptr, FALSE);
            if (FShadow)
                FShadow->Update();
        }
    }
    // 5.
    UpdateWindow(wnd);
    // 6.
    if (State(wsClosing))
        return;
    // The next step is posted only while something changed and growth isn't done. Its wait is the
    // rest of the delay since FLastTick; for example, a delay of 20 with 8 ms gone gives 12. In
    // every other case the animation finishes now.
    if (did && !done) {
        const DWORD now = GetTickCount();
        const long rest = std::max(0L, static_cast<long>(AnimationStepDelay) - static_cast<long>(now - FLastTick));
        FStepQueued = PostMessageA(wnd, WM_AM2000_STEP, now, rest) != 0;
    } else {
        FinishAnimation();
    }
}

void TPopupMenu2000Form::FinishAnimation()
{
    const HWND wnd = Handle();
    const int left = FinalLeft(), top = FinalTop();
    // The window is snapped to its target size at the monitor-clamped final position, because
    // growth may have stopped short of either.
    if (Width() != FTargetWidth || Height() != FTargetHeight || Left() != left || Top() != top)
        SetBoundsNow(left, top, FTargetWidth, FTargetHeight);
    if (FShadow)
        FShadow->Update();
    const bool blended = FBlend.HasWorkBuffer();
    FBlend.Reset();
    SetState(wsAnimating, false);
    SetState(wsFullRepaint, true);
    Paint();
    // After a software fade, the whole window is invalidated so it repaints from the buffer rather
    // than the blended desktop picture.
    if (blended)
        InvalidateRect(wnd, nullptr, FALSE);
    if (MenuLayeredWindows() && (GetWindowLongPtrA(wnd, GWL_EXSTYLE) & WS_EX_LAYERED)) {
        const int alpha = FinalAlpha(FOptions.Opacity());
        BoundSetLayered()(wnd, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
        UpdateShadowAlpha(alpha);
    }
    FFrame = 0;
    // A one-off animation goes back to the kind that was saved before it.
    if (State(wsOneOff)) {
        SetState(wsOneOff, false);
        FKind = FSavedKind;
    }
    SetState(wsClosing, false);
    SetState(wsAnimationDone, true);
    // A close that came meanwhile runs now; else a row selected while the window grew opens
    // its submenu, after the usual pause.
    if (State(wsClosePending))
        ArmPendingCloses();
    else if (FMenu && FSelection >= 0)
        StartMenuTimer(SubmenuDelay, [this] { CheckSubmenu(); }, this);
}
