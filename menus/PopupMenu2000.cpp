/*
 * The popup menu component: it shows its items in a window made by an installable factory, waits
 * in a modal loop until that window closes, copies settings from other menus, takes looks from
 * animated skins, lists its stored properties and dispatches keyboard shortcuts through item
 * trees. Showing goes through ShowPopup, which closes other menus, fires OnPopup, makes sure
 * Loaded has run, then hands the root item and options to the window. A shared alive flag lets a
 * modal wait notice that a handler destroyed the menu. The current popup menu is process-wide
 * state that each path here clears when it points to this menu.
 */
#include "PopupMenu2000.h"

#include "DropShadow.h"
#include "MenuBar2000.h"
#include "MenuPersistence.h"
#include "MenuUtils.h"
#include "PopupMenu2000Form.h"
#include "ThemeSupport.h"

namespace {

// Empty until SetPopupWindowFactory runs; GetPopupForm then falls back to TNoWindow.
TPopupWindowFactory WindowFactory;

// The drop shadows' desktop snapshots go after a popup.
void ReleaseDesktopCopy() { T_AM2000_Desktop::Instance().Release(); }

// A window that never shows: stands in while no window unit installed its factory.
class TNoWindow : public IPopupMenuWindow {
    void SetRoot(TMenuItem*, HMENU) override {}
    void SetAnimation(T_AM2000_Animation) override {}
    void SetWindowOption(int, int) override {}
    void SetStateFlags(unsigned) override {}
    bool Enabled() const override { return true; }
    void Enable() override {}
    void PlaceAt(int, int) override {}
    // Failing to show makes ShowPopup hide the window and drop the current popup at once.
    bool ShowMenu() override { return false; }
    void HideMenu() override {}
    bool IsShowing() const override { return false; }
    void RebuildItems() override {}
    void ItemChanged(TMenuItem*, int) override {}
    // Reported as cancelled, so DoMenuClose tells handlers the menu was cancelled.
    bool Cancelled() const override { return true; }
};

}  // namespace

// Only windows made afterwards use the new factory; a menu that already holds a window keeps it.
void SetPopupWindowFactory(TPopupWindowFactory factory) { WindowFactory = std::move(factory); }
TCustomPopupMenu2000::TCustomPopupMenu2000(TComponent* owner)
    : TPopupMenu(owner), T_AM2000_MenuLook(TMenu::Images), FOptions(this), FAlive(std::make_shared<bool>(true))
{
    // The root is a skinned item, so GetRootMenu takes its ItemHandle rather than the plain
    // Handle.
    ReplaceItems(NewComponent<TMenuItem2000>(this));
    MenuUnitStart();
    ThemeUnitStart();
    MenuUsageClock();  // unit start: macros expanded, usage clock read
    // Hooks are installed only at run time, for both this menu and its owner; FHooksTaken lets the
    // destructor remove exactly what was installed.
    if (!Designing() && !(owner && owner->Designing())) {
        InstallMenuHooks();
        FHooksTaken = true;
    }
}

TCustomPopupMenu2000::~TCustomPopupMenu2000()
{
    Destroying();
    *FAlive = false;  // a modal wait on this menu ends
    if (FHooksTaken)  // what construction took, whatever the design state is now
        RemoveMenuHooks();
    if (FPopupForm) {
        if (FPopupForm->IsShowing())  // a closed window leaves another owner's timer alone
            FPopupForm->HideMenu();
        FPopupForm.reset();
    }
    // The process-wide current popup must not keep pointing at a destroyed menu.
    if (CurrentPopupMenu() == this)
        SetCurrentPopupMenu(nullptr);
    if (FAnimatedSkin)
        FAnimatedSkin->RemoveClient(this);
    if (AttachedTo)
        AttachedTo->ClearAttachMenu();
    DestroyComponents();  // the items still reach this menu while they go
}

// The window is made once, on first need, and reused by every later popup until the menu goes.
IPopupMenuWindow& TCustomPopupMenu2000::GetPopupForm()
{
    if (!FPopupForm)
        FPopupForm = WindowFactory ? WindowFactory(*this) : std::make_unique<TNoWindow>();
    return *FPopupForm;
}

// RootItem overrides Items(), and RootHandle overrides whatever handle the chosen item would give.
void TCustomPopupMenu2000::GetRootMenu(TMenuItem*& item, HMENU& handle) const
{
    item = RootItem ? RootItem : static_cast<TMenuItem*>(Items());
    if (RootHandle)
        handle = RootHandle;
    else if (auto* skinned = dynamic_cast<TMenuItem2000*>(item))
        handle = skinned->ItemHandle();
    else
        handle = item->Handle();
}

// Follows the child chain from the top window to the last open submenu; gives nullptr when the
// window is not a TPopupMenu2000Form, as with TNoWindow.
TPopupMenu2000Form* TCustomPopupMenu2000::DeepestWindow() const
{
    TPopupMenu2000Form* window = dynamic_cast<TPopupMenu2000Form*>(FPopupForm.get());
    while (window && window->ChildWindow())
        window = window->ChildWindow();
    return window;
}

// Checks windows from the top one down and returns the first visible one whose rectangle holds the
// point; windows without a handle are skipped.
TPopupMenu2000Form* TCustomPopupMenu2000::WindowAtPoint(POINT point) const
{
    for (TPopupMenu2000Form* window = dynamic_cast<TPopupMenu2000Form*>(FPopupForm.get()); window;
         window = window->ChildWindow()) {
        RECT r{};
        const HWND wnd = window->HandleOrNull();
        if (wnd && IsWindowVisible(wnd) && GetWindowRect(wnd, &r) && PtInRect(&r, point))
            return window;
    }
    return nullptr;
}

// Loaded runs here at most once, for menus never loaded from a stream. The placeholder goes into
// Items, so a second call sees a count of 1 and adds no duplicate.
void TCustomPopupMenu2000::PrepareItems(bool addEmpty)
{
    if (!LoadedDone)
        Loaded();
    // No merge list here; an attached menu opened empty as a submenu or drop-down says so.
    if (addEmpty && AttachedTo && Items()->Count() == 0 && !RootItem && !RootHandle) {
        TMenuItem2000* empty = Items()->AddNew("(Empty)");
        empty->SetEnabled(false);
    }
}

void TCustomPopupMenu2000::Loaded()
{
    TPopupMenu::Loaded();
    // Set before LoadMenuOrder, so any PrepareItems called during it does not run Loaded again.
    LoadedDone = true;
    LoadMenuOrder(this);
}

void TCustomPopupMenu2000::ShowPopup(int x, int y)
{
    CloseMenus(false, 0);  // a bar opening its drop-down keeps its open item
    if (OnPopup)
        OnPopup(this);
    PrepareItems(false);  // a component of its own pops up empty
    IPopupMenuWindow& window = GetPopupForm();
    TMenuItem* root = nullptr;
    HMENU handle = nullptr;
    GetRootMenu(root, handle);
    window.SetRoot(root, handle);
    window.SetWindowOption(3, 0);
    SetCurrentPopupMenu(this);
    auto* rootItem = dynamic_cast<TMenuItem2000*>(root);
    // A root item with its own options keeps its animation; otherwise the menu's option applies.
    if (!(rootItem && rootItem->HasOwnOptions()))
        window.SetAnimation(FOptions.Animation());
    window.SetStateFlags(1);
    if (!window.Enabled())
        window.Enable();
    // The requested point is kept on the menu as well as passed to the window.
    PopupX = x;
    PopupY = y;
    window.PlaceAt(x, y);
    if (window.ShowMenu())
        return;
    window.HideMenu();
    if (CurrentPopupMenu() == this)
        SetCurrentPopupMenu(nullptr);
}

void TCustomPopupMenu2000::Popup(int x, int y)
{
    // A local copy of the flag outlives the menu, so the loop can still read it after a handler
    // destroys the menu during the pump.
    const std::shared_ptr<bool> alive = FAlive;
    ShowPopup(x, y);
    // Polls every 20 ms while the window shows; after the menu is destroyed no member is touched
    // again.
    while (*alive && !InState(csDestroying) && IsShowing()) {
        PumpForModalMenu();
        if (!*alive)
            break;  // a handler freed this menu
        Sleep(20);
    }
    if (!*alive)
        return;
    if (CurrentPopupMenu() == this)
        SetCurrentPopupMenu(nullptr);
    // The desktop snapshots are released only after the window has closed on a menu that still
    // exists.
    ReleaseDesktopCopy();
}

// A non-menu source goes to the base class. Item and base menu settings come from any TMenu, popup
// settings only from a TPopupMenu, and the rest only from another menu of this class. Updates are
// bracketed so EndMenuUpdate runs even when copying throws.
void TCustomPopupMenu2000::Assign(const TPersistent& source)
{
    const auto* anyMenu = dynamic_cast<const TMenu*>(&source);
    if (!anyMenu)
        return TPopupMenu::Assign(source);  // the class library refuses it
    if (anyMenu == this)
        return;  // clearing the items first would empty the source
    const auto* menu = dynamic_cast<const TPopupMenu*>(anyMenu);
    BeginMenuUpdate();
    try {
        Items()->Clear();
        Items()->Assign(*anyMenu->Items());
        AutoHotkeys = anyMenu->AutoHotkeys;
        AutoLineReduction = anyMenu->AutoLineReduction;
        BiDiMode = anyMenu->BiDiMode;
        ParentBiDiMode = anyMenu->ParentBiDiMode;
        OwnerDraw = anyMenu->OwnerDraw;
        Images = anyMenu->Images;
        if (menu) {
            OnPopup = menu->OnPopup;
            Alignment = menu->Alignment;
            AutoPopup = menu->AutoPopup;
            TrackButton = menu->TrackButton;
        }
        if (const auto* other = dynamic_cast<const TCustomPopupMenu2000*>(anyMenu)) {
            LoadedDone = other->LoadedDone;
            StatusBar = other->StatusBar;
            StatusBarIndex = other->StatusBarIndex;
            FShowHint = other->FShowHint;
            FOptions.Assign(other->FOptions);
            AssignLook(*other);
            FParentShowHint = other->FParentShowHint;
            SetAnimatedSkin(other->FAnimatedSkin);
            OnMenuCommand = other->OnMenuCommand;
            OnMenuClose = other->OnMenuClose;
            OnCloseQuery = other->OnCloseQuery;
            OnContextMenu = other->OnContextMenu;
        }
    } catch (...) {
        EndMenuUpdate();
        throw;
    }
    EndMenuUpdate();
    RefreshIfShowing();
}

bool TCustomPopupMenu2000::IsShortCut(WPARAM key, LPARAM keyData)
{
    // The key message becomes a shortcut and is searched in this menu's own items.
    return DispatchShortCut(ShortCutFromKeyMessage(key, keyData), Items());
}

bool TCustomPopupMenu2000::IsShowing() const { return FPopupForm && FPopupForm->IsShowing(); }

void TCustomPopupMenu2000::RefreshIfShowing()
{
    // Rebuilding is skipped while the menu is loading or being destroyed.
    if (!InState(csLoading | csDestroying) && IsShowing())
        FPopupForm->RebuildItems();
}

void TCustomPopupMenu2000::DoMenuClose()
{
    if (OnMenuClose)
        OnMenuClose(this, FPopupForm ? FPopupForm->Cancelled() : true);
}

T_AM2000_MenuOptions& TCustomPopupMenu2000::Options()
{
    // Colors are refreshed only at run time outside streaming; during loading, reading or design
    // the options come back as stored.
    if (!InState(csLoading | csReading) && !Designing())
        FOptions.UpToDateColors();
    return FOptions;
}

void TCustomPopupMenu2000::SetAnimatedSkin(TCustomAnimatedSkin2000* value)
{
    LinkAnimatedSkin(*this, FAnimatedSkin, value);
}

void TCustomPopupMenu2000::ApplySkin(TCustomAnimatedSkin2000& skin)
{
    // Look, options and the related menu bar's options all change inside one update, followed by a
    // single refresh.
    BeginMenuUpdate();
    TakeSkinLook(skin);
    skin.AssignTo(FOptions);
    if (TMenuBar2000* bar = FindMenuBar(this))
        bar->ApplyMenuBarOptions(skin.MenuBar());
    EndMenuUpdate();
    RefreshIfShowing();
}

// Each entry gives a getter, a setter and a predicate that decides whether the value is written.
// For example, SystemSelectionFade is written only when false and SystemCtl3D only when true.
// ShowHint is written only when ParentShowHint is false, and Version is never written and ignores
// reads.
void TCustomPopupMenu2000::ListStoredProperties(std::vector<TStoredProperty>& list)
{
    list.push_back(BoolProperty("SystemCtl3D", [this] { return SystemCtl3D; }, [this](bool v) { SystemCtl3D = v; },
                                [this] { return SystemCtl3D; }));
    list.push_back(BoolProperty("SystemShadow", [this] { return SystemShadow; }, [this](bool v) { SystemShadow = v; },
                                [this] { return SystemShadow; }));
    list.push_back(BoolProperty("SystemSelectionFade", [this] { return SystemSelectionFade; },
                                [this](bool v) { SystemSelectionFade = v; }, [this] { return !SystemSelectionFade; }));
    list.push_back(ReferenceProperty("StatusBar"));
    list.push_back(IntProperty("StatusBarIndex", [this] { return int64_t(StatusBarIndex); },
                               [this](int64_t v) { StatusBarIndex = static_cast<int>(v); },
                               [this] { return StatusBarIndex != 0; }));
    list.push_back(BoolProperty("ShowHint", [this] { return FShowHint; }, [this](bool v) { SetShowHint(v); },
                                [this] { return !FParentShowHint; }));
    list.push_back(BoolProperty("ParentShowHint", [this] { return FParentShowHint; },
                                [this](bool v) { SetParentShowHint(v); }, [this] { return !FParentShowHint; }));
    list.push_back(ObjectProperty(
        "Font",
        [this]() -> IStoredProperties* {
            if (!Font()) {  // made on first use, as a read of "Font.Name" needs one
                const T_AM2000_Font made("Tahoma", -11, clMenuText, 0);
                SetFont(&made);
            }
            return Font();
        },
        [this] { return !ParentFont() && !SystemFont() && Font(); }));
    list.push_back(BoolProperty("ParentFont", [this] { return ParentFont(); }, [this](bool v) { SetParentFont(v); },
                                [this] { return ParentFont(); }));
    list.push_back(BoolProperty("SystemFont", [this] { return SystemFont(); }, [this](bool v) { SetSystemFont(v); },
                                [this] { return !SystemFont(); }));
    list.push_back(ObjectProperty("Options", [this] { return &FOptions; }, [this] { return !FOptions.IsDefault(); }));
    list.push_back(BoolProperty("Ctl3D", [this] { return Ctl3D(); }, [this](bool v) { SetCtl3D(v); },
                                [this] { return !SystemCtl3D; }));
    list.push_back(ReferenceProperty("DisabledImages"));
    list.push_back(ReferenceProperty("HotImages"));
    list.push_back(ReferenceProperty("AnimatedSkin"));
    list.push_back(StringProperty("Version", [] { return Version(); }, [](const std::string&) {}, [] { return false; }));
}

void TCustomPopupMenu2000::SkinFreed(TCustomAnimatedSkin2000& skin)
{
    // A freed skin that is not this menu's own is ignored.
    if (FAnimatedSkin != &skin)
        return;
    // As when the link is set to none: the default look at once, not the freed skin's.
    FAnimatedSkin = nullptr;
    TAnimatedSkin2000 fresh(nullptr);
    ApplySkin(fresh);
}

void TCustomPopupMenu2000::SetShowHint(bool value)
{
    // Only a real change drops ParentShowHint; with ShowHint true, setting true again keeps the
    // parent link.
    if (value != FShowHint)
        FParentShowHint = false;
    FShowHint = value;
}

void TCustomPopupMenu2000::SetParentShowHint(bool value)
{
    FParentShowHint = value;
    if (value) {
        const auto* control = dynamic_cast<const TControl*>(Owner());
        // An owner that is not a TControl gives false.
        FShowHint = control && control->ShowHint;
    }
}

std::string TCustomPopupMenu2000::Version() { return TCustomAnimatedSkin2000::Version(); }

void TCustomPopupMenu2000::Notification(TComponent* component, bool removing)
{
    TPopupMenu::Notification(component, removing);
    if (!removing)
        return;
    // Each reference to a removed component is cleared so none is left pointing at it.
    StatusBar.Forget(component);
    if (component == FAnimatedSkin)
        SetAnimatedSkin(nullptr);
    if (component == AttachedTo)
        AttachedTo = nullptr;
}

// Depth first: each child matches by its shortcut or, for skinned items, by its stored shortcut
// text list; then its subtree is searched, then its attached menu's items. The first match in that
// order wins; a null root or a zero key gives nullptr.
TMenuItem* FindItemByShortCut(TMenuItem* root, TShortCut key)
{
    if (!root || key == 0)
        return nullptr;
    const std::string text = ShortCutToText(key);
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem* child = root->Items(i);
        auto* skinned = dynamic_cast<TMenuItem2000*>(child);
        if (child->ShortCut == key || (skinned && ShortcutListContains(text, skinned->StoredShortCutText())))
            return child;
        if (TMenuItem* found = FindItemByShortCut(child, key))
            return found;
        if (skinned && skinned->AttachMenu())
            if (TMenuItem* found = FindItemByShortCut(skinned->AttachMenu()->Items(), key))
                return found;
    }
    return nullptr;
}

namespace {
// Whether item still lies below root (attached menus included); item is never read.
bool IsBelow(const TMenuItem* item, const TMenuItem* root, int depth = 0)
{
    // Only pointers are compared; the depth cap stops loops through attached menus and then
    // reports not below.
    if (!root || depth > 64)
        return false;
    for (int k = 0; k < root->Count(); ++k)
        if (root->Items(k) == item || IsBelow(item, root->Items(k), depth + 1))
            return true;
    if (auto* skinned = dynamic_cast<const TMenuItem2000*>(root); skinned && skinned->AttachMenu())
        return skinned->AttachMenu()->Items() == item || IsBelow(item, skinned->AttachMenu()->Items(), depth + 1);
    return false;
}
}  // namespace

bool DispatchShortCut(TShortCut key, TMenuItem* root)
{
    // A key with no text form is never dispatched.
    if (ShortCutToText(key).empty())
        return false;
    bool found = false;
    // A parent's click may build its items anew: the item is then looked for again.
    for (int round = 0; round < 8; ++round) {
        TMenuItem* item = FindItemByShortCut(root, key);
        if (!item)
            break;
        found = true;
        CloseMenus();
        std::vector<TMenuItem*> parents;
        // Inserting at the front orders ancestors outermost first: for root > File > Recent > item
        // the list is File, Recent.
        for (TMenuItem* p = item->Parent(); p && p != root; p = p->Parent())
            parents.insert(parents.begin(), p);
        bool abandoned = false, rebuilt = false;
        // Parents are clicked in order so each can build its items. A parent no longer below the
        // root means the tree was rebuilt and the search starts again; a disabled parent ends the
        // search with the key still counted as handled.
        for (TMenuItem* p : parents) {
            if (!IsBelow(p, root)) {
                rebuilt = true;
                break;
            }
            if (!p->Enabled) {
                abandoned = true;  // the key was ours all the same
                break;
            }
            p->Click();
        }
        if (abandoned)
            break;
        // The item itself may have been dropped by a parent's click, which also calls for a fresh
        // search.
        if (rebuilt || !IsBelow(item, root))
            continue;
        item->InitiateAction();
        item->Click();
        break;
    }
    // True once any round found the item, even if eight rounds pass without it being clicked.
    return found;
}
