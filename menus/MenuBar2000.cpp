/*
 * Runs a menu bar control that lays out the top-level items of a menu component, keeps one hot
 * item and opens an owned popup (FDropDown) as that item's drop-down. Every bar registers itself
 * in a shared list, and the first bar installs a thread message-filter hook that routes key
 * presses from an open drop-down window back to its bar's MenuKey. Mouse moves, clicks and keys go
 * through SelectIndex or SetHotItem to OpenDropDown, which copies the source menu's look and
 * handlers onto FDropDown before showing it. The drop-down's close handler calls CloseItem in
 * return. FItemState is shared by all of these: 0 means no active item, 2 is set when an item is
 * pushed and 3 marks keyboard bar mode. Delayed hover, leave and expand checks wait in FPending
 * and run from the shared menu timer.
 */
#include "MenuBar2000.h"
#include "MenuBar2000Parts.h"

#include "DragWindow.h"
#include "DropShadow.h"
#include "MainMenu2000.h"
#include "MenuAccessible.h"
#include "MenuInputCore.h"
#include "MenuItemCache.h"
#include "MenuPersistence.h"
#include "MenuUtils.h"
#include "MenuUtilsCore.h"
#include "PopupMenu2000Form.h"
#include "PopupMenu2000FormParts.h"
#include "RaisedItemForm.h"
#include "SkinPictures.h"
#include "ThemeSupport.h"
#include "framework/ImgList.h"
#include "framework/MainMenu.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The list is a function-local static, so it exists before the first bar registers. Each
// constructor appends its bar and each destructor removes it; the hook, FindMenuBar and
// ForgetMenuItemInBars walk it.
std::vector<TMenuBar2000*>& MenuBars()
{
    static std::vector<TMenuBar2000*> bars;
    return bars;
}

// The bar's delayed actions run from the family's shared timer under this code.
constexpr int BarTimerCode = 0x4D42;

// An item of the family with a hidden item somewhere below it.
bool HasHiddenItems(TMenuItem* item)
{
    // Only an item of the family is searched, so a class-library item answers false. The recursion
    // also stops below any child that is not of the family. Example: File (family) > Recent
    // (class-library) > a hidden family item gives false, because the call on Recent returns at
    // once.
    if (!dynamic_cast<TMenuItem2000*>(item))
        return false;
    for (int k = 0; k < item->Count(); ++k) {
        TMenuItem* child = item->Items(k);
        if (auto* skinned = dynamic_cast<TMenuItem2000*>(child); skinned && skinned->GetHidden())
            return true;
        if (HasHiddenItems(child))
            return true;
    }
    return false;
}

// The keys the open drop-down passes on reach the bar that opened it.
HHOOK FilterHook = nullptr;

// The hook sees only messages in this thread's menu loops. Only a WM_KEYDOWN aimed at some bar's
// drop-down window is passed on, and only to the first such bar. The non-null hwnd test keeps a
// drop-down without a window handle from matching a message that has no window.
LRESULT CALLBACK MenuFilterProc(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == MSGF_MENU && msg->message == WM_KEYDOWN)
        for (TMenuBar2000* bar : MenuBars())
            if (auto* window = dynamic_cast<TWinControl*>(bar->DropDown().PopupForm());
                window && window->HandleOrNull() == msg->hwnd && msg->hwnd) {
                CallGuarded([&] { bar->MenuKey(msg->wParam); });
                break;
            }
    // The message is always chained on, whether or not a bar took it, so other filter hooks still
    // see it.
    return CallNextHookEx(FilterHook, code, wParam, lParam);
}

}  // namespace

// Climbs until the item's parent has no parent, which gives the child of the root. Example: root >
// File > Open becomes File. A root item or null comes back as it is.
TMenuItem* TopLevelAncestor(TMenuItem* item)
{
    while (item && item->Parent() && item->Parent()->Parent())
        item = item->Parent();
    return item;
}

// Returns the first registered bar whose Menu is exactly this component, or null.
TMenuBar2000* FindMenuBar(const TComponent* menu)
{
    for (TMenuBar2000* bar : MenuBars())
        if (bar->Menu() == menu)
            return bar;
    return nullptr;
}

int MenuBarCount() { return static_cast<int>(MenuBars().size()); }
// at() throws std::out_of_range for an index outside 0..MenuBarCount()-1.
TMenuBar2000* MenuBarAt(int index) { return MenuBars().at(static_cast<size_t>(index)); }

// FDropDown is created with no owner and belongs to the bar for its whole life. The close handler
// is installed with no source handler until a drop-down first opens.
TMenuBar2000::TMenuBar2000(TComponent* owner)
    : TCustomControl(owner), FDropDown(std::make_unique<TPopupMenu2000>(nullptr))
{
    MenuUnitStart();
    MenuBars().push_back(this);
    if (!FilterHook)
        FilterHook = SetWindowsHookExA(WH_MSGFILTER, MenuFilterProc, nullptr, GetCurrentThreadId());
    FOptions.SetAlignment(taCenter);
    ControlStyle |= csOpaque;
    RestoreDropDownClose();
}

// Replaces the drop-down's OnMenuClose. When the drop-down closes by itself in state 2 or 3, the
// bar's item closes first and then the source's own close handler runs. The lambda captures this,
// which is valid because FDropDown dies with the bar.
void TMenuBar2000::RestoreDropDownClose(std::function<void(TObject*, bool)> sourceClose)
{
    FDropDown->OnMenuClose = [this, sourceClose = std::move(sourceClose)](TObject* sender, bool cancelled) {
        // FSwitchingItems is true only while SetHotItem hides the old drop-down, so that moving to
        // another item does not close the bar.
        if (!FSwitchingItems && (FItemState == 2 || FItemState == 3))
            CloseItem();
        if (sourceClose)
            sourceClose(sender, cancelled);
    };
}

TMenuBar2000::~TMenuBar2000()
{
    // Destroying comes first so that Rebuild and SetHotItem, which test csDestroying, do nothing
    // during teardown. The shared timer is stopped only when it was started by this bar under
    // BarTimerCode.
    Destroying();
    if (IsMenuTimerFor(this, BarTimerCode))
        StopMenuTimer();
    auto& bars = MenuBars();
    bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
    // All bars share the hook, so it goes only with the last bar.
    if (bars.empty() && FilterHook) {
        UnhookWindowsHookEx(FilterHook);
        FilterHook = nullptr;
    }
    // The raised form is freed before the drop-down is hidden; its painter lambda captures this.
    FRaised.reset();
    if (FDropDown->PopupForm())
        FDropDown->PopupForm()->HideMenu();
    ReleaseAccessible();
    // Both fonts are created by this bar (MenuFont and ItemFont) and are deleted here only.
    if (FMenuFont)
        DeleteObject(FMenuFont);
    if (FItemFont)
        DeleteObject(FItemFont);
}

// Drops every reference this bar holds to an item that is going away. A drop-down rooted at it is
// hidden and detached, and a hot item resets the bar to state 0 with no hot index.
void TMenuBar2000::ForgetItem(const TMenuItem* item)
{
    if (FDropDown->RootItem == item) {
        if (FDropDown->IsShowing())
            FDropDown->PopupForm()->HideMenu();
        if (FDropDown->PopupForm())
            FDropDown->PopupForm()->SetRoot(nullptr, nullptr);
        FDropDown->RootItem = nullptr;
    }
    if (FHotItem == item) {
        FHotItem = nullptr;
        FHotIndex = -1;
        FItemState = 0;
    }
}

// Each registered bar is told, so no bar keeps a stale pointer to the item.
void ForgetMenuItemInBars(const TMenuItem* item)
{
    for (TMenuBar2000* bar : MenuBars())
        bar->ForgetItem(item);
}

// CloseItem runs before the switch so that the old menu's open item is closed; Rebuild(true) then
// remeasures for the new menu.
void TMenuBar2000::SetMenu(TComponent* menu)
{
    if (menu == FMenu)
        return;
    CloseItem();
    FMenu = menu;
    FHotItem = nullptr;
    FHotIndex = -1;
    Rebuild(true);
}

void TMenuBar2000::Loaded()
{
    TCustomControl::Loaded();
    // Rebuild calls Loaded itself when this flag is still false, for a bar that was never
    // streamed.
    FInitialised = true;
}

void TMenuBar2000::Notification(TComponent* component, bool removing)
{
    TCustomControl::Notification(component, removing);
    // Only the bar's own menu matters; its rectangles are cleared too, so painting and hit tests
    // find no items of the freed menu.
    if (removing && component == FMenu) {
        FMenu = nullptr;
        FHotItem = nullptr;
        FHotIndex = -1;
        FItemRects.clear();
    }
}

int TMenuBar2000::GetItemCount() const
{
    // A main menu counts its merged items, so menus merged into it show on the bar. Other TMenu
    // components count their own Items, and anything else, null included, has 0.
    if (auto* main = dynamic_cast<TMainMenu*>(FMenu))
        return static_cast<int>(main->MergedItems().size());
    if (auto* menu = dynamic_cast<TMenu*>(FMenu))
        return menu->Items()->Count();
    return 0;
}

TMenuItem* TMenuBar2000::GetItem(int index) const
{
    // Out of range, including any index on an empty bar, gives null.
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    if (auto* main = dynamic_cast<TMainMenu*>(FMenu))
        return main->MergedItems()[static_cast<size_t>(index)];
    // This line is reached only when the count was positive and FMenu is not a TMainMenu, so FMenu
    // is a TMenu.
    return static_cast<TMenu*>(FMenu)->Items()->Items(index);
}

HFONT TMenuBar2000::MenuFont()
{
    // Created on first use and kept until the destructor.
    if (!FMenuFont)
        FMenuFont = ::MenuFont();
    return FMenuFont;
}


// The look of a source of the family; none for a class-library menu.
const T_AM2000_MenuLook* SourceLook(TComponent* menu)
{
    // Both family menu types are looks themselves. A null or class-library menu gives null, since
    // dynamic_cast of null is null.
    if (auto* main = dynamic_cast<TMainMenu2000*>(menu))
        return main;
    return dynamic_cast<TCustomPopupMenu2000*>(menu);
}

TImageList* SourceImages(TComponent* menu)
{
    const T_AM2000_MenuLook* look = SourceLook(menu);
    // A look whose Images is not a TImageList counts as having none.
    return look ? dynamic_cast<TImageList*>(look->Images) : nullptr;
}

// The options of a source of the family, none for a class-library menu.
T_AM2000_MenuOptions* SourceOptions(TComponent* menu)
{
    // A pointer into the source's own options, so GetOptions hands out the source's object itself.
    if (auto* main = dynamic_cast<TMainMenu2000*>(menu))
        return &main->Options();
    auto* popup = dynamic_cast<TCustomPopupMenu2000*>(menu);
    return popup ? &popup->Options() : nullptr;
}


bool TMenuBar2000::GetSystemFont() const
{
    // With no family source the bar follows the system menu font.
    const T_AM2000_MenuLook* look = SourceLook(FMenu);
    return !look || look->SystemFont();
}

bool TMenuBar2000::GetParentFont() const
{
    const T_AM2000_MenuLook* look = SourceLook(FMenu);
    return look && look->ParentFont();
}

bool TMenuBar2000::IsCtl3D() const
{
    const T_AM2000_MenuLook* look = SourceLook(FMenu);
    // Without a family source the bar is 3D. A look that follows the system is flat only when
    // SPI_GETFLATMENU succeeds and reports flat menus.
    if (!look)
        return true;
    if (!look->SystemCtl3D)
        return look->Ctl3D();
    BOOL flat = FALSE;
    return !(SystemParametersInfoA(SPI_GETFLATMENU, 0, &flat, 0) && flat);
}

TBiDiMode TMenuBar2000::GetBiDiMode() const
{
    if (auto* main = dynamic_cast<TMainMenu2000*>(FMenu))
        return main->BiDiMode;
    auto* popup = dynamic_cast<TCustomPopupMenu2000*>(FMenu);
    // Anything but a family source reads left to right.
    return popup ? popup->BiDiMode : bdLeftToRight;
}

bool TMenuBar2000::GetSystemShadow() const
{
    const T_AM2000_MenuLook* look = SourceLook(FMenu);
    return look && look->SystemShadow;
}

void TMenuBar2000::ApplyMenuBarOptions(const T_AM2000_MenuBarOptions& options)
{
    // Each setter checks for a change itself; only a changed border icon style drops the paint
    // buffer here.
    SetHotTrack(options.HotTrack);
    SetTransparent(options.Transparent);
    if (options.BorderIconsStyle != BorderIconsStyle) {
        BorderIconsStyle = options.BorderIconsStyle;
        FreeBuffer();
        Invalidate();
    }
}

T_AM2000_MenuOptions& TMenuBar2000::GetOptions()
{
    // Without a family source the bar uses options of its own, created on first call and kept for
    // its lifetime.
    if (T_AM2000_MenuOptions* options = SourceOptions(FMenu))
        return *options;
    if (!FOwnOptions)
        FOwnOptions = std::make_unique<T_AM2000_MenuOptions>();
    return *FOwnOptions;
}

LOGFONTA TMenuBar2000::GetFont()
{
    LOGFONTA font{};
    // A family source's font is converted from its own, or from the standard font when it has none
    // set. Otherwise the bar's own Font handle is read back.
    if (const T_AM2000_MenuLook* look = SourceLook(FMenu)) {
        static const T_AM2000_Font standard("MS Sans Serif", -11, clWindowText, 0);  // the own font before one is set
        return MenuLogFont(look->Font() ? *look->Font() : standard);
    }
    GetObjectA(Font.Handle(), sizeof font, &font);
    return font;
}

void TMenuBar2000::GetStatusBar(TComponent*& statusBar, int& index) const
{
    // Both outputs are reset first, so a class-library menu reports no status bar and index 0.
    statusBar = nullptr;
    index = 0;
    if (auto* main = dynamic_cast<TMainMenu2000*>(FMenu)) {
        statusBar = main->StatusBar;
        index = main->StatusBarIndex;
    } else if (auto* popup = dynamic_cast<TCustomPopupMenu2000*>(FMenu)) {
        statusBar = popup->StatusBar;
        index = popup->StatusBarIndex;
    }
}

void TMenuBar2000::SetTransparent(bool value)
{
    if (value == FTransparent)
        return;
    FTransparent = value;
    // Open menus are closed before the painting mode changes. The paint buffer is discarded
    // because it was drawn in the old mode.
    CloseOnOutsideClick();
    FreeBuffer();
    if (value) {
        ControlStyle &= ~csOpaque;
        // A transparent bar paints no background of its own and keeps a capture of what lies
        // beneath it; an opaque bar drops that capture.
        if (HandleAllocated())
            CaptureBackground();
    } else {
        ControlStyle |= csOpaque;
        FBackground.reset();
    }
    if (HandleAllocated())
        TCustomControl::Invalidate();  // the whole bar again, over the background just taken
}

HFONT TMenuBar2000::ItemFont()
{
    LOGFONTA font{};
    // The font's source is picked in order: the system menu font, then the owning form's font when
    // the look asks for its parent's font and the owner is a form, then GetFont.
    if (GetSystemFont()) {
        GetObjectA(MenuFont(), sizeof font, &font);
    } else if (auto* form = dynamic_cast<TCustomForm*>(Owner()); GetParentFont() && form) {
        GetObjectA(form->Font.Handle(), sizeof font, &font);
    } else {
        font = GetFont();
    }
    // The HFONT is rebuilt only when the LOGFONT bytes differ from the cached ones. font is
    // zero-initialised, so padding and the unused face-name bytes compare equal for the same font.
    if (!FItemFont || memcmp(&font, &FItemLogFont, sizeof font) != 0) {
        if (FItemFont)
            DeleteObject(FItemFont);
        FItemFont = CreateFontIndirectA(&font);
        FItemLogFont = font;
    }
    return FItemFont;
}

TSize TMenuBar2000::GetGlyphSize(TMenuItem* item) const
{
    if (!item)
        return {};
    const std::string caption = ItemCaption(item);
    // For a family item the order is: its own bitmap, a cached image for its caption, the source's
    // image list when the item has an image index, then a cached entry. Example: no bitmap, no
    // cached caption, image index 3 and a 16x16 list give 16x16.
    if (auto* skinned = dynamic_cast<TMenuItem2000*>(item)) {
        if (const TBitmap& own = skinned->GetBitmap(); !own.Empty())
            return {own.Width(), own.Height()};
        if (MenuItemCache().ImageIndexOf(caption) >= 0)
            return {MenuGlyphSize, MenuGlyphSize};
        if (TImageList* images = SourceImages(FMenu); images && skinned->GetImageIndex() != -1)
            return {images->Width(), images->Height()};
        if (MenuItemCache().Contains(caption))
            return {MenuGlyphSize, MenuGlyphSize};
        return {};
    }
    // A class-library item checks the cache before its bitmap and never uses an image list.
    if (MenuItemCache().Contains(caption))
        return {MenuGlyphSize, MenuGlyphSize};
    if (!item->Bitmap.Empty())
        return {item->Bitmap.Width(), item->Bitmap.Height()};
    return {};
}

void TMenuBar2000::BuildToolTips()
{
    // Tips are rebuilt from scratch each time. None are made without a menu, with hints off at the
    // source, or before the window exists, since the tooltip window needs the bar's handle.
    FToolTip.reset();
    auto* popup = dynamic_cast<TCustomPopupMenu2000*>(FMenu);
    auto* main = dynamic_cast<TMainMenu2000*>(FMenu);
    if (!FMenu || (popup && !popup->ShowHint()) || (main && !main->ShowHint) || !HandleAllocated())
        return;
    FToolTip = std::make_unique<T_AM2000_ToolTipWindow>(HandleOrNull());
    std::vector<std::pair<TObject*, TSize>> sizes;
    for (int k = 0; k < GetItemCount(); ++k)
        if (TMenuItem* item = GetItem(k); ItemVisible(item))
            sizes.emplace_back(item, MeasureItem(item));
    for (const TBarItemRect& region : LayoutBarItems(sizes, false)) {
        // An item of the family without a hint of its own takes the standard-command table's.
        auto* item = static_cast<TMenuItem*>(region.Item);
        auto* skinned = dynamic_cast<TMenuItem2000*>(item);
        // An item with an empty hint gets no tool.
        if (const std::string hint = skinned ? skinned->GetHint() : item->Hint; !hint.empty())
            FToolTip->AddTool(region.Rect, hint);
    }
    FToolTip->Activate();
}

TSize TMenuBar2000::MeasureItem(TMenuItem* item)
{
    if (!item)
        return {};
    // Accelerator marks are stripped so the measured text matches the drawn text. An empty caption
    // skips the DC work and is passed on as such.
    const std::string caption = StripAccelerators(ItemCaption(item));
    TSize text;
    if (!caption.empty()) {
        const HDC dc = CreateCompatibleDC(nullptr);
        const HGDIOBJ old = SelectObject(dc, ItemFont());
        SIZE extent{};
        GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
        // The old object is selected back before DeleteDC, so the cached item font is not left
        // selected in a DC that is deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        text = {extent.cx, extent.cy};
    }
    return MeasureBarItem(text, GetGlyphSize(item), caption.empty());
}

void TMenuBar2000::Layout()
{
    std::vector<std::pair<TObject*, TSize>> sizes;
    for (int k = 0; k < GetItemCount(); ++k)
        if (TMenuItem* item = GetItem(k); item->Visible)
            sizes.emplace_back(item, MeasureItem(item));
    const bool vertical = Orientation == 1;
    const int start = BarItemsStart(SystemItemWidth(), vertical, RightToLeft());
    FItemRects = LayoutBarItems(sizes, vertical, start);
    // Every item spans the bar's full depth.
    int depth = 0, length = 0;
    // Depth is the largest item extent across the bar and length is the farthest item edge along
    // it. Example: heights 18 and 20 with right edges up to 150 give depth 20 and length 150.
    for (const auto& r : FItemRects) {
        depth = std::max(depth, vertical ? r.Rect.Width() : r.Rect.Height());
        length = std::max<int>(length, vertical ? r.Rect.bottom : r.Rect.right);
    }
    // Right to left the system item follows the items.
    length += BorderIconsWidth() + (vertical || start > 0 ? 0 : SystemItemWidth());
    for (auto& r : FItemRects)
        (vertical ? r.Rect.right : r.Rect.bottom) = depth;
    // An empty bar still gets a depth, measured for a 13-high text plus 5, and its length is kept
    // at 1 or more.
    if (depth == 0)
        depth = MeasureBarItem({0, 13}, {}, false).cy + 5;
    SetBounds(Left(), Top(), vertical ? depth : std::max(length, 1), vertical ? std::max(length, 1) : depth);
}

void TMenuBar2000::Rebuild(bool remeasure)
{
    // Nothing runs while loading, reading or destroying, or while hidden; the later rebuild picks
    // up the changes.
    if (InState(csLoading | csReading | csDestroying) || !Visible())
        return;
    if (!FInitialised)
        Loaded();
    if (remeasure) {
        if (auto* popup = dynamic_cast<TCustomPopupMenu2000*>(FMenu))
            popup->PrepareItems(false);
        // The bar copies its source's options but forces centred text and zeroes the left, right
        // and gutter margins, which are meant for drop-down rows.
        if (T_AM2000_MenuOptions* options = SourceOptions(FMenu)) {
            FOptions.Assign(*options);
            FOptions.SetAlignment(taCenter);
            for (auto role : {T_AM2000_Margins::Left, T_AM2000_Margins::Right, T_AM2000_Margins::Gutter})
                FOptions.Margins().Set(role, 0);
        }
        if (FPictures)
            FPictures->Update(FOptions.Skin(), FOptions.Title());
        Layout();
        // The hot index is recomputed against the new item count, and the hot item and its
        // rectangle are taken again from that index, so they never point past the end.
        FHotIndex = HotIndexAfterRebuild(FHotItem != nullptr, FHotIndex, GetItemCount());
        FHotItem = FHotIndex >= 0 ? GetItem(FHotIndex) : nullptr;
        if (FHotItem)
            FindItemRect(FItemRects, FHotIndex, FHotItem, FHotRect);
        BuildToolTips();
    }
    Invalidate();
}

void TMenuBar2000::UpdateBar()
{
    // While any menu update is in progress, the rebuild waits for a later call.
    if (InState(csLoading | csReading | csDestroying) || MenuUpdateCount() > 0)
        return;
    Rebuild(true);
    if (FDropDown->IsShowing())
        FDropDown->RefreshIfShowing();
}

void TMenuBar2000::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // GetSysColorBrush returns a system-owned brush, which is never deleted.
    params.Background = GetSysColorBrush(COLOR_MENU);
}

void TMenuBar2000::CreateWindowHandle() { Rebuild(true); }

TMenuItem* TMenuBar2000::HitTest(TPoint point) const
{
    // The system item is hit-tested only while it has a width.
    TMenuItem* system = SystemItemWidth() > 0 ? FSystemItem.get() : nullptr;
    return static_cast<TMenuItem*>(BarHitTest(point, GetSystemItemRect(), system, FItemRects));
}

void TMenuBar2000::SelectIndex(int index, TMenuItem* item)
{
    // Accessibility child ids are index + 1, so no hot item (-1) reports 0. Example: moving from
    // index 0 to 2 reports child 1, then child 3.
    NotifyMenuEvent(EVENT_OBJECT_STATECHANGE, Handle(), FHotIndex + 1);
    // The index is set before SetHotItem because SetHotItem looks the rectangle up by FHotIndex.
    FHotIndex = index;
    SetHotItem(item);
    FHotIndex = FHotItem ? index : -1;
    NotifyMenuEvent(EVENT_OBJECT_STATECHANGE, Handle(), FHotIndex + 1);
}

void TMenuBar2000::NotifyFocus() { NotifyMenuEvent(EVENT_OBJECT_FOCUS, Handle(), FHotIndex + 1); }

void TMenuBar2000::SetHotItem(TMenuItem* item)
{
    // Null, the already active item and teardown are ignored, so repeated mouse moves over the
    // same item do nothing.
    if (!item || (item == FHotItem && FItemState != 0) || InState(csDestroying))
        return;
    // 1.-2. In drop-down mode the open drop-down goes at once; the desktop copies are held
    // meanwhile so that the next one opens over the same picture.
    const bool dropDownMode = FDropDown->IsShowing() || (FItemState == 2 && !FKeyboardMode) || FItemState == 3;
    T_AM2000_Desktop::Instance().Held = dropDownMode;
    // Hidden at once, a shown drop-down still runs its close, which tells the old item of its
    // exit; otherwise the exit is the bar's.
    FDroppedItem = nullptr;
    // A drop-down that was still visible runs its own close, which tells the old item of its exit;
    // exitTold keeps OnExit from running twice.
    bool exitTold = false;
    if (dropDownMode && FDropDown->PopupForm()) {
        // Switching items, not closing the bar: the drop-down and its submenus go at once.
        if (auto* window = dynamic_cast<TWinControl*>(FDropDown->PopupForm()); window && window->HandleAllocated()) {
            exitTold = IsWindowVisible(window->HandleOrNull()) != FALSE;
            // The flag stops the close handler from closing the bar while one drop-down gives way
            // to the next.
            FSwitchingItems = true;
            SendMessageA(window->HandleOrNull(), WM_AM2000_HIDE, 0, 0);
            FSwitchingItems = false;
        }
        if (FRaised)
            FRaised->HideItem();
    }
    PumpPaint();
    // 3.
    TMenuItem* old = FHotItem;
    // The system item and an idle bar get no exit drawing or OnExit.
    if (old && old != item && old != FSystemItem.get() && FItemState != 0) {
        DrawItemIdle(old);
        if (auto* skinned = dynamic_cast<TMenuItem2000*>(old); skinned && skinned->OnExit && !exitTold)
            skinned->OnExit(skinned);
    }
    // 4.-6.
    FHotItem = item;
    ShowItemHint(item, nullptr);
    // OnEnter runs only when the new state is not idle.
    FItemState = ItemStateForNewHotItem(FItemState, ItemEnabled(item), dropDownMode);
    if (item == FSystemItem.get())
        FHotRect = GetSystemItemRect();
    else
        FindItemRect(FItemRects, FHotIndex, item, FHotRect);
    if (auto* skinned = dynamic_cast<TMenuItem2000*>(item); skinned && FItemState != 0 && skinned->OnEnter)
        skinned->OnEnter(skinned);
    // 7.-8.
    const bool raise = (FOptions.Flags() & FlagBit(mfRaiseMenuBarItem)) != 0;
    if (raise && HandleAllocated()) {
        const TRect r = HotRectOnScreen();
        // The screen under the hot rectangle is copied before it is redrawn.
        T_AM2000_Desktop::Instance().CopyRect(nullptr, r.left, r.top, r.Width(), r.Height(), false);
    }
    // In drop-down mode with raised items the bar does not redraw the hot item here.
    if (item != FSystemItem.get() && !(dropDownMode && raise))
        RedrawHotItem();
    // 9.-10.
    NotifyFocus();
    // An item without subitems stops here, while the system item always goes on.
    if (item != FSystemItem.get() && !HasSubItems(item))
        return;
    // 11.
    if (!dropDownMode) {
        // Outside drop-down mode nothing opens at once. With hot tracking and the mouse, the
        // drop-down opens after 500 ms; a state-1 item is checked after 500 ms for the pointer
        // having left.
        if (HotTrack && !FKeyboardMode)
            StartTimer(pdHoverOpen, 500);
        else if (FItemState == 1)
            StartTimer(pdLeaveCheck, 500);
        return;
    }
    // 12.
    GdiFlush();
    // The flag goes to the drop-down window as an option and is cleared again in OpenDropDown.
    FOpenedBySwitching = true;
    if (FItemState == 2 || FItemState == 3)
        OpenDropDown(false, FKeyboardMode);
}

void TMenuBar2000::PushHotItem(bool keyboard)
{
    // A disabled item is only redrawn, because OpenDropDown returns at once for it.
    if (FHotItem && ItemEnabled(FHotItem))
        FItemState = 2;
    RedrawHotItem();
    OpenDropDown(false, keyboard);
}

void TMenuBar2000::SelectItem(TMenuItem* item)
{
    // Opens the path to any item: its top-level ancestor is selected and opened, then the
    // drop-down selects down to the nested item. An item that is not on the bar is ignored.
    TMenuItem* top = TopLevelAncestor(item);
    const int index = IndexOf(top);
    if (index < 0)
        return;
    if (top != FHotItem) {
        if (FDropDown->IsShowing())
            FDropDown->PopupForm()->HideMenu();
        SelectIndex(index, top);
    }
    // A top-level item opens its drop-down too.
    if (!FDropDown->IsShowing())
        PushHotItem(false);
    if (auto* window = dynamic_cast<TPopupMenu2000Form*>(FDropDown->PopupForm());
        window && FDropDown->IsShowing() && item != top)
        window->SelectDownTo(item);
    // Rebuild(false) only invalidates the bar.
    Rebuild(false);
}

void TMenuBar2000::ShowRaisedItem()
{
    // The form is made once; its painter always draws the current hot item, and a second click on
    // it closes the item.
    if (!FRaised) {
        FRaised = std::make_unique<T_AM2000_RaisedItemForm>(nullptr, FOptions, GetSystemShadow());
        FRaised->ItemPainter = [this](HDC dc, const RECT& r) {
            if (FHotItem)
                DrawItem(dc, TBarItemRect{FHotItem, r}, false, false, true);
        };
        FRaised->OnClickedAgain = [this] { CloseItem(); };
    }
    FRaised->SetItem(FHotItem, HotRectOnScreen());
    FRaised->ShowItem();
}

TRect TMenuBar2000::HotRectOnScreen() const
{
    // Only the top-left corner is converted to screen coordinates and the size is kept.
    POINT corner{FHotRect.left, FHotRect.top};
    ClientToScreen(HandleOrNull(), &corner);
    return TRect(corner.x, corner.y, corner.x + FHotRect.Width(), corner.y + FHotRect.Height());
}

// The hints, status bar and handlers of a source of the family; the bar's close handling stays
// in front of the source's.
template <class Source>
void TMenuBar2000::PassHandlersOn(TCustomPopupMenu2000& drop, const Source& source, bool showHint)
{
    // Both source types have these members by the same names. ShowHint is passed in because the
    // popup has it as a method and the main menu as a field.
    drop.SetShowHint(showHint);
    drop.StatusBar = source.StatusBar;
    drop.StatusBarIndex = source.StatusBarIndex;
    drop.OnMenuCommand = source.OnMenuCommand;
    drop.OnCloseQuery = source.OnCloseQuery;
    drop.OnContextMenu = source.OnContextMenu;
    RestoreDropDownClose(source.OnMenuClose);
}

namespace {

// A child's item shown on its frame's bar: the item's menu is merged into the bar's main menu.
bool ItemOfMergedMenu(const TMainMenu& main, const TMenuItem* item)
{
    // Climbs to the item's root. It is true only when some other menu merged into main owns that
    // root and reports itself merged into main.
    while (item && item->Parent())
        item = item->Parent();
    for (TMainMenu* merged : main.MergedMenus())
        if (merged != &main && merged->Items() == item && merged->IsMergedInto(&main))
            return true;
    return false;
}

// The image list of an item's rows: its parent's SubMenuImages, else the menu's images.
TComponent* ItemImageList(TComponent* menu, const TMenuItem* item)
{
    // A parent's SubMenuImages comes before the source's image list. A class-library source
    // without one gives null.
    if (item->Parent() && item->Parent()->SubMenuImages)
        return item->Parent()->SubMenuImages;
    const T_AM2000_MenuLook* look = SourceLook(menu);
    return look ? look->Images : nullptr;
}

}  // namespace

void TMenuBar2000::PassSourceOn()
{
    TCustomPopupMenu2000& drop = *FDropDown;
    // The bar's options are copied either way, so the drop-down matches what the bar lays out.
    auto* popup = dynamic_cast<TCustomPopupMenu2000*>(FMenu);
    auto* main = dynamic_cast<TMainMenu2000*>(FMenu);
    if (const T_AM2000_MenuLook* look = SourceLook(FMenu)) {
        // Its look: colours, margins, title, fonts, 3D frame, image lists and its skin's.
        drop.AssignLook(*look);
        drop.Options().Assign(GetOptions());
        // A non-null look means FMenu is one of the two family types, so main is set whenever
        // popup is null.
        TCustomAnimatedSkin2000* skin = popup ? popup->AnimatedSkin() : main->AnimatedSkin();
        if (skin != drop.AnimatedSkin())
            drop.SetAnimatedSkin(skin);
    } else {
        // A class-library source gets a default look and loses any skin left from an earlier
        // source.
        const T_AM2000_MenuLook standard;
        drop.AssignLook(standard);
        if (drop.AnimatedSkin())
            drop.SetAnimatedSkin(nullptr);
        drop.Options().Assign(GetOptions());
    }
    if (popup)
        PassHandlersOn(drop, *popup, popup->ShowHint());
    else if (main)
        PassHandlersOn(drop, *main, main->ShowHint);
    else {
        // Handlers left from an earlier source are cleared so they do not fire for this menu.
        drop.SetShowHint(false);
        drop.StatusBar = nullptr;
        drop.StatusBarIndex = 0;
        drop.OnMenuCommand = nullptr;
        drop.OnCloseQuery = nullptr;
        drop.OnContextMenu = nullptr;
        RestoreDropDownClose();
    }
    drop.BiDiMode = GetBiDiMode();
}

void TMenuBar2000::OpenDropDown(bool expanded, bool keyboard)
{
    // No hot item or a disabled one opens nothing.
    if (!FHotItem || !ItemEnabled(FHotItem))
        return;
    // 1.-3.
    const bool vertical = Orientation == 1;
    const TPoint at = DropDownAnchor(FHotRect, vertical, RightToLeft());
    POINT anchor{at.x, at.y};
    ClientToScreen(Handle(), &anchor);
    if ((FOptions.Flags() & FlagBit(mfRaiseMenuBarItem)) && HasSubItems(FHotItem))
        ShowRaisedItem();
    // The root is cleared before the item's click runs and set again only once the new source is
    // known.
    FDropDown->RootItem = nullptr;
    // 4. A top-level item's click runs as its menu opens.
    FHotItem->Click();
    TCustomForm* child = FHotItem == FSystemItem.get() ? MaximisedChild() : nullptr;
    auto* skinned = dynamic_cast<TMenuItem2000*>(FHotItem);
    TMenuItem* root = nullptr;
    HMENU handle = nullptr;
    TCustomPopupMenu2000* attached = skinned ? skinned->AttachMenu() : nullptr;
    // The content is picked in order: the maximised child's system menu (system item only), an
    // attached popup, then the item's own subitems.
    if (child) {
        // The maximised MDI child's system menu; its commands go to the child.
        handle = MaximisedSystemMenu(*child);
    } else if (attached) {
        attached->PrepareItems(true);
        root = attached->Items();
        handle = attached->Items()->NativeHandle;
    } else if (FHotItem != FSystemItem.get() && HasSubItems(FHotItem)) {
        // An item of the family may carry only native entries; a class-library item has its
        // children, which the window lists itself.
        root = FHotItem;
        handle = skinned ? skinned->NativeHandle : nullptr;
    } else {
        // Nothing to show: a keyboard-driven open closes the item, and a mouse-driven one leaves
        // it as it is.
        FDropDownWanted = false;
        if (keyboard || FKeyboardMode)
            CloseItem();
        return;
    }
    // 5.-6.
    if (OnMenuPopup)
        OnMenuPopup(this, root, handle);
    // The owning form receives WM_INITMENU with the native handle, which may be null for
    // class-library items.
    if (TCustomForm* form = OwningForm(); form && form->HandleAllocated())
        SendMessageA(form->HandleOrNull(), WM_INITMENU, reinterpret_cast<WPARAM>(handle), 0);
    // 8. The source's look, hints and handlers; an attached menu's images and options over them.
    PassSourceOn();
    // An attached menu's image lists and options replace the ones the source just passed on.
    if (attached) {
        FDropDown->Images = attached->Images;
        FDropDown->DisabledImages = attached->DisabledImages;
        FDropDown->HotImages = attached->HotImages;
        FDropDown->Options().Assign(attached->Options());
    }
    FDropDown->RootItem = root;
    FDropDown->RootHandle = handle;
    // 7.
    IPopupMenuWindow& window = FDropDown->GetPopupForm();
    // The child's system menu is announced to the child, whose commands its entries are.
    window.SetWindowOption(12, child ? HandleToLong(child->HandleOrNull()) : 0);
    window.SetWindowOption(5, 0);
    window.SetWindowOption(1, FPassThrough || FCustomising);
    window.SetWindowOption(4, FCustomising);
    window.SetWindowOption(7, FCues);
    window.SetWindowOption(6, HotTrack);
    window.SetWindowOption(13, FOpenedBySwitching);
    window.SetWindowOption(14, vertical || RightToLeft());
    window.SetWindowOption(11, FItemState == 3);
    // The drop-down stands for the item's submenu: it answers the item's adapter.
    if (auto* control = dynamic_cast<TWinControl*>(FDropDown->PopupForm()))
        control->Perform(WM_AM2000_SETOPTION, 16,
                         reinterpret_cast<LPARAM>(skinned ? static_cast<IAccessible*>(skinned->Adapter()) : nullptr));
    // 8. A main menu's owner window hears WM_INITMENUPOPUP, except for a merged menu's item.
    if (auto* main = dynamic_cast<TMainMenu2000*>(FMenu)) {
        auto* owner = dynamic_cast<TWinControl*>(main->Owner());
        if (!child)
            window.SetWindowOption(12, owner && owner->HandleAllocated() ? HandleToLong(owner->HandleOrNull()) : 0);
        window.SetWindowOption(5, ItemOfMergedMenu(*main, root));
    }
    // 9.-10.
    FDropDown->PopupComponent = this;
    // Taken before FKeyboardMode is cleared below, because the first-row selection is still needed
    // after the popup shows.
    const bool selectFirst = keyboard || FKeyboardMode;
    // Pending hover or leave checks are dropped and the one-shot flags reset, so each applies to
    // one opening only.
    StopMenuTimer();
    FPending = pdNone;
    FKeyboardMode = false;
    FPassThrough = false;
    FOpenedBySwitching = false;
    T_AM2000_Flags flags = FDropDown->Options().Flags();
    // An expanded opening shows hidden rows; otherwise the flag is cleared so they stay hidden
    // until an expand.
    FDropDown->Options().SetFlags(expanded ? flags | FlagBit(mfHiddenIsVisible) : flags & ~FlagBit(mfHiddenIsVisible));
    // 11.
    if (FHotItem->SubMenuImages)
        FDropDown->Images = FHotItem->SubMenuImages;
    else if (root && root->SubMenuImages)
        FDropDown->Images = root->SubMenuImages;
    else if (root && !attached)
        FDropDown->Images = ItemImageList(FMenu, root);
    // 12.
    FDropDown->ShowPopup(anchor.x, anchor.y);
    // Recorded only when the drop-down shows this item's own children; CloseItem uses it to tell
    // whether the drop-down's close already announced the exit.
    if (FDropDown->IsShowing() && root == FHotItem)
        FDroppedItem = FHotItem;
    // The window has its rows only once it shows.
    if (selectFirst && FDropDown->IsShowing())
        window.SetWindowOption(2, 0);
    // 13.
    if (!expanded && !(FOptions.Flags() & FlagBit(mfNoAutoShowHidden)) && HasHiddenItems(FHotItem))
        StartTimer(pdExpandCheck, 2000);
}

// Calling it on an idle bar only stops the timer, hides the raised item, releases the key routing
// and clears the hint.
void TMenuBar2000::CloseItem()
{
    StopTimer();
    if (FRaised)
        FRaised->HideItem();
    if (FDropDown->PopupForm())
        FDropDown->PopupForm()->SetWindowOption(3, 0);
    // A closed drop-down no longer holds the keys: they come to the bars again.
    if (CurrentPopupMenu() == FDropDown.get() && !FDropDown->IsShowing())
        SetCurrentPopupMenu(nullptr);
    // Once the drop-down of this item has closed, its close has already run the exit, so OnExit is
    // skipped.
    const bool exitHeard = FDroppedItem == FHotItem && !FDropDown->IsShowing();
    FDroppedItem = nullptr;
    // Mode flags and the cues are reset only on a real state change, and Rebuild(false) repaints
    // the bar without them.
    if (FItemState != 0) {
        FItemState = 0;
        RedrawHotItem();
        if (auto* skinned = dynamic_cast<TMenuItem2000*>(FHotItem); skinned && skinned->OnExit && !exitHeard)
            skinned->OnExit(skinned);
        FDropDownWanted = false;
        FKeyboardMode = false;
        FCues = false;
        FPassThrough = false;
        Rebuild(false);
    }
    ShowMenuHint("");
}

void TMenuBar2000::DropSelection()
{
    // Unlike CloseItem, this also forgets which item was hot, so the bar repaints with no item
    // selected.
    CloseItem();
    FHotItem = nullptr;
    FHotIndex = -1;
    FHotRect = TRect();
    Invalidate();
}

bool TMenuBar2000::CloseOnOutsideClick()
{
    // While customising, clicks on the preview bar or over the property inspector keep menus open
    // and count as handled.
    if (FCustomising && (Name == "MainMenuPrevireForm_MenuBar" || IsOverPropertyInspector()))
        return true;
    // When CloseMenus declines, nothing is closed and false is returned.
    if (!CloseMenus(false, 0))
        return false;
    CloseItem();
    if (FDropDown->IsShowing())
        FDropDown->PopupForm()->HideMenu();
    RestoreCaret();
    if (FCustomising)
        Invalidate();
    return true;
}

void TMenuBar2000::StartTimer(TPending action, UINT delay)
{
    // Only one delayed action waits at a time; starting another replaces it. The code marks the
    // shared timer as this bar's for the destructor.
    FPending = action;
    StartMenuTimer(delay, [this] { TimerFired(); }, this, BarTimerCode);
}

void TMenuBar2000::StopTimer()
{
    StopMenuTimer();
    FPending = pdNone;
}

bool TMenuBar2000::CursorOverBarItem() const
{
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(HandleOrNull(), &p);
    return HitTest(TPoint(p)) != nullptr;
}

void TMenuBar2000::TimerFired()
{
    // The action is read before StopTimer clears FPending.
    const TPending action = FPending;
    StopTimer();
    if (action == pdExpandCheck) {
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(Handle(), &p);
        // Expansion happens only while the drop-down still shows unexpanded, the item is pushed
        // and the pointer is inside the bar.
        if (FDropDown->IsShowing() && !(FDropDown->Options().Flags() & FlagBit(mfHiddenIsVisible)) &&
            FItemState == 2 && PointInRect(TRect(ClientRect()), TPoint(p)))
            if (auto* window = dynamic_cast<TWinControl*>(FDropDown->PopupForm()))
                SendMessageA(window->HandleOrNull(), WM_AM2000_EXPAND, 0, 0);
        return;
    }
    // The pointer over any menu window, over a bar item, or a drop-down that is showing all count
    // as still in the menu.
    const bool over = IsOverMenuWindow() || CursorOverBarItem() || FDropDown->IsShowing();
    if (action == pdHoverOpen) {
        if (!over) {
            CloseItem();
            return;
        }
        FItemState = 2;
        RedrawHotItem();
        OpenDropDown(false, FKeyboardMode);
    } else if (action == pdLeaveCheck && !over) {
        CloseItem();
    }
}

void TMenuBar2000::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    // Mouse moves are relayed so tips show over item regions.
    if (FToolTip)
        FToolTip->RelayMouseMove(POINT{x, y});
    TMenuItem* item = HitTest({x, y});
    // Empty space and the already active item change nothing.
    if (!item || (item == FHotItem && FItemState != 0))
        return;
    // The system item is not in the item list, so it is selected with index -1.
    if (const int index = IndexOf(item); index >= 0 || item == FSystemItem.get())
        SelectIndex(index, item);
}

void TMenuBar2000::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    // A press on a border icon is handled by the icon and goes no further.
    if (button == mbLeft && BorderIconPressed({x, y}))
        return;
    TMenuItem* item = HitTest({x, y});
    if (button != mbLeft || !item)
        return;
    // With the item already pushed, the press closes both the drop-down and the item instead of
    // reopening it.
    if (item == FHotItem && FItemState == 2) {  // a second press closes the open item
        if (FDropDown->PopupForm())
            FDropDown->PopupForm()->HideMenu();
        CloseItem();
        return;
    }
    // Another item is first made hot as if the mouse had moved there, and then pushed.
    if (item != FHotItem)
        MouseMove(shift, x, y);
    PushHotItem(false);
}

void TMenuBar2000::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    // A drag in progress ends on release and the dragged item is moved.
    if (IsDragActive()) {
        EndDragFeedback();
        MoveMenuItem(false);
    }
}

void TMenuBar2000::MouseLeave()
{
    TCustomControl::MouseLeave();
    // Without hot tracking a state-1 item closes once the mouse leaves; with it, the leave timer
    // decides.
    if (FItemState == 1 && !HotTrack)
        CloseItem();
}

void TMenuBar2000::WndProc(TMessage& message)
{
    // These menu-change messages lead to a guarded UpdateBar and are answered with 0.
    if (message.Msg == 0x507 || message.Msg == CM_MENUCHANGED || (message.Msg == 0x514 && message.WParam == 11)) {
        CallGuarded([this] { UpdateBar(); });
        message.Result = 0;
        return;
    }
    // Key messages are answered with 1 when KeyMessage takes them and 0 otherwise, so the default
    // handling does not run for them.
    if ((message.Msg >= WM_KEYDOWN && message.Msg <= WM_SYSCHAR) || message.Msg == WM_SYSKEYUP) {
        bool taken = false;
        CallGuarded([&] { taken = KeyMessage(message.Msg, message.WParam, message.LParam); });
        message.Result = taken ? 1 : 0;
        return;
    }
    // Without the accessibility library's entry point no client is answered.
    if (const auto answer = MenuEntryPoints().LresultFromObject;
        answer && message.Msg == WM_GETOBJECT && static_cast<DWORD>(message.LParam) == static_cast<DWORD>(OBJID_MENU)) {
        CallGuarded([&] { message.Result = answer(__uuidof(IAccessible), message.WParam, Accessible()); });
        return;
    }
    if (message.Msg == 0x508) {
        // Only a zero WParam closes the item; the message is answered with 0 either way.
        if (message.WParam == 0)
            CallGuarded([this] { CloseItem(); });
        message.Result = 0;
        return;
    }
    TCustomControl::WndProc(message);
}

// ---- Keys ----

int TMenuBar2000::IndexOf(TMenuItem* item) const
{
    // Linear search; the system item and items of other menus give -1.
    for (int k = 0; k < GetItemCount(); ++k)
        if (GetItem(k) == item)
            return k;
    return -1;
}

void TMenuBar2000::EnterBarMode()
{
    StopTimer();
    if (!FHotItem) {
        // With no hot item the first visible one is taken; a bar without visible items stays out
        // of bar mode.
        const int first = NextBarItem(-1, GetItemCount(), 1, [this](int k) { return GetItem(k)->Visible; });
        if (first < 0)
            return;
        FHotIndex = first;
        FHotItem = GetItem(first);
    }
    FindItemRect(FItemRects, FHotIndex, FHotItem, FHotRect);
    // State 3 is bar mode; the cues make the accelerator marks show.
    FItemState = 3;
    FCues = true;
    Invalidate();
}

void TMenuBar2000::MoveHot(int step)
{
    // NextBarItem skips hidden items; -1 means there is nowhere to move.
    const int index = NextBarItem(FHotIndex, GetItemCount(), step, [this](int k) { return GetItem(k)->Visible; });
    if (index < 0)
        return;
    TMenuItem* item = GetItem(index);
    if (FDropDown->IsShowing()) {  // the next item's drop-down opens with its first row selected
        FKeyboardMode = true;
        SelectIndex(index, item);
        return;
    }
    FHotIndex = index;
    FHotItem = item;
    FindItemRect(FItemRects, FHotIndex, FHotItem, FHotRect);
    Invalidate();
}

bool TMenuBar2000::OpenByAccelerator(char key)
{
    std::vector<TAcceleratorRow> rows;
    for (int k = 0; k < GetItemCount(); ++k) {
        TMenuItem* item = GetItem(k);
        // Hidden items become "-" rows so their caption cannot match; the enabled flag is passed
        // along.
        rows.push_back({item->Visible ? ItemCaption(item) : std::string("-"), item->Enabled});
    }
    const int index = FindAcceleratorRow(rows, key);
    if (index < 0)
        return false;
    // With a drop-down showing, the matched item replaces it in keyboard mode; otherwise bar mode
    // starts and the item opens with its first row selected.
    if (FDropDown->IsShowing()) {
        FKeyboardMode = true;
        SelectIndex(index, GetItem(index));
        return true;
    }
    FHotIndex = index;
    FHotItem = GetItem(index);
    EnterBarMode();
    OpenDropDown(false, true);
    return true;
}

bool TMenuBar2000::KeyMessage(UINT msg, WPARAM key, LPARAM data)
{
    const bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
    if (down)
        FMenuKeyReset = false;  // a press the bar sees is a new one
    if (down && key == VK_MENU) {
        // Bit 30 of lParam is the key's previous state, so only a first press of Alt counts, not
        // auto-repeat.
        if (!(data & (1 << 30)))
            FAltAlone = true;
        return false;
    }
    const bool altAlone = FAltAlone;
    // Any other press in between means Alt was part of a combination.
    if (down)
        FAltAlone = false;
    // The release of the Alt that closed a drop-down belongs to that close, not to bar mode.
    if (msg == WM_SYSKEYUP && key == VK_MENU && FMenuKeyReset) {
        FMenuKeyReset = false;
        return true;
    }
    // Alt let go alone, or F10: in or out of bar mode. F10's release is taken too, so that the
    // form's default handling enters no menu loop of its own.
    if ((msg == WM_SYSKEYUP && key == VK_MENU && altAlone) || (msg == WM_SYSKEYDOWN && key == VK_F10)) {
        if (FItemState == 3)
            CloseItem();
        else
            EnterBarMode();
        return true;
    }
    // Other releases of F10 or Alt are swallowed only in bar mode.
    if (msg == WM_SYSKEYUP && (key == VK_F10 || key == VK_MENU))
        return FItemState == 3;
    // MapVirtualKeyA gives the unshifted character, or 0 for keys without one, which the > ' '
    // tests reject.
    const char letter = static_cast<char>(MapVirtualKeyA(static_cast<UINT>(key), MAPVK_VK_TO_CHAR));
    if (msg == WM_SYSKEYDOWN)
        return letter > ' ' && OpenByAccelerator(letter);
    // Outside bar mode the remaining keys pass through.
    if (FItemState != 3)
        return false;
    if (msg != WM_KEYDOWN)
        return true;  // releases and characters of bar mode go no further
    const bool vertical = Orientation == 1;
    switch (key) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: {
        // Arrows along the bar move the hot item; the arrow pointing away from the bar (down when
        // horizontal, right when vertical) opens it. The other arrows are eaten.
        const bool along = vertical ? (key == VK_UP || key == VK_DOWN) : (key == VK_LEFT || key == VK_RIGHT);
        if (along)
            MoveHot(key == VK_LEFT || key == VK_UP ? -1 : 1);
        else if (key == (vertical ? VK_RIGHT : VK_DOWN))
            OpenDropDown(false, true);
        break;
    }
    case VK_RETURN: OpenDropDown(false, true); break;
    case VK_ESCAPE: CloseItem(); break;
    // In bar mode any unmatched key is still eaten, because the function returns true.
    default:
        if (letter > ' ')
            OpenByAccelerator(letter);
        break;
    }
    return true;
}

void TMenuBar2000::MenuKey(WPARAM key)
{
    // Called from the filter hook with keys from an open drop-down. Left and right step to the
    // neighbouring item, and MoveHot reopens that item because the drop-down is showing, whatever
    // the bar's orientation.
    if (key == VK_LEFT || key == VK_RIGHT)
        MoveHot(key == VK_LEFT ? -1 : 1);
}
