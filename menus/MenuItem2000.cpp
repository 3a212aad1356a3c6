/*
 * Implements the skinned menu item. Every structural or look change ends in Changed, which finds
 * the popup menu at the root of the item tree and, while that menu is showing, tells its window
 * about the item, refreshes it for kind 3 and informs floating windows. FUpdateLock drops nested
 * notices. Shortcut and hint texts fall back to the standard-command table, looked up by caption,
 * and a stored "\x01" marks an explicit none so that fallback is skipped. The item owns its hosted
 * control and options, watches its skin and its attached and context menus, and unhooks all of
 * them in the destructor.
 */
#include "MenuItem2000.h"

#include "MenuBar2000.h"
#include "MenuControls.h"
#include "MenuItemCacheCore.h"
#include "MenuLookCore.h"
#include "MenuPersistence.h"
#include "PopupMenu2000.h"
#include "PopupMenu2000Form.h"

#include <vector>

// Copies only the item link from another menu control; any other source goes to
// TPersistent::Assign.
void T_AM2000_MenuControl::Assign(const TPersistent& source)
{
    const auto* c = dynamic_cast<const T_AM2000_MenuControl*>(&source);
    if (!c)
        return TPersistent::Assign(source);
    FItem = c->FItem;
}

TMenuItem2000::TMenuItem2000(TComponent* owner) : TMenuItem(owner) {}

TMenuItem2000::~TMenuItem2000()
{
    // Bars and floating levels drop the item first, so none of them keeps a pointer to it during
    // teardown.
    ForgetFloatingLevel(this);
    ForgetMenuItemInBars(this);  // a bar's drop-down may still root at it
    TMenuItem* parent = nullptr;
    // While loading, or when the parent is itself being destroyed, the item does not detach
    // itself, and parent stays null so no notice is sent at the end.
    if (!InState(csLoading | csDestroying)) {
        parent = Parent();
        if (parent && !parent->InState(csDestroying))
            parent->Remove(this);
        else
            parent = nullptr;
    }
    ForgetMenuItemInWindows(this);  // before its children go: an open submenu still shows them
    Destroying();
    ReleaseAccessibility();
    FOptions.reset();
    if (FControlObject && FControlObject->Busy) {
        // Freed from the control's own handler: it goes when it leaves it, without its item.
        FControlObject->FreeWhenDone = true;
        FControlObject->ForgetItem();
        (void)FControlObject.release();
    }
    // For a busy control the release above already emptied the pointer, so this frees only a
    // control that is not inside its handler.
    FControlObject.reset();
    if (FAnimatedSkin)
        FAnimatedSkin->RemoveClient(this);
    // The back-link is cleared only if it still names this item, because another item may have
    // taken the menu since.
    if (FAttachMenu && FAttachMenu->AttachedTo == this)
        FAttachMenu->AttachedTo = nullptr;
    Clear();
    // Only a parent this item removed itself from is notified, and only when it is a skinned item.
    if (auto* p = dynamic_cast<TMenuItem2000*>(parent))
        p->Changed(3);
}

void TMenuItem2000::Add(TMenuItem* item)
{
    TMenuItem::Add(item);
    Changed(3);
}

void TMenuItem2000::Insert(int index, TMenuItem* item)
{
    TMenuItem::Insert(index, item);
    Changed(3);
}

void TMenuItem2000::Delete(int index)
{
    // Out-of-range indices are ignored rather than passed to the class library.
    if (index < 0 || index >= Count())
        return;
    ++FUpdateLock;  // the child's own notice would reach us half-removed
    TMenuItem::Delete(index);
    --FUpdateLock;
    // One notice once the child is fully gone.
    Changed(3);
}

void TMenuItem2000::Remove(TMenuItem* item)
{
    TMenuItem::Remove(item);
    Changed(3);
}

TMenuItem2000* TMenuItem2000::AddNew(const std::string& caption, TNotifyEvent onClick)
{
    // Owned by this item and appended through Add, so the append raises one kind-3 notice.
    auto* item = NewComponent<TMenuItem2000>(this);
    item->Caption = caption;
    item->OnClick = std::move(onClick);
    Add(item);
    return item;
}

// Null for a child that is not a TMenuItem2000.
TMenuItem2000* TMenuItem2000::Items(int index) const { return dynamic_cast<TMenuItem2000*>(TMenuItem::Items(index)); }

TMenuItem2000* TMenuItem2000::GetItemChecked(int index) const
{
    // The bounds check comes first because Items itself does not check the index.
    if (index < 0 || index >= Count())
        throw EMenuError("Menu not found");
    return Items(index);
}

void TMenuItem2000::SetCaption(const std::string& value)
{
    TMenuItem::Caption = value;
    Changed(3);
}

void TMenuItem2000::SetEnabled(bool value)
{
    TMenuItem::Enabled = value;
    Changed(3);
}

void TMenuItem2000::SetVisible(bool value)
{
    TMenuItem::Visible = value;
    Changed(3);
}

void TMenuItem2000::SetChecked(bool value)
{
    TMenuItem::SetChecked(value);  // the other radio items of the group go off
    // Kind 0 only changes the marks; Changed refreshes the whole menu only for kind 3.
    Changed(0);
}

void TMenuItem2000::SetImageIndex(int value)
{
    TMenuItem::ImageIndex = value;
    Changed(3);
}

void TMenuItem2000::SetBitmap(const TBitmap& value)
{
    Bitmap.Assign(value);
    Changed(3);
}

void TMenuItem2000::SetDefaultIndex(int value)
{
    FDefaultIndex = value;
    Changed(3);
}

void TMenuItem2000::SetShortCut(const std::string& value)
{
    // The numeric shortcut is zeroed so the text is the only source GetShortCut reads.
    ShortCut = 0;
    // While loading, the stored text is kept as written and an empty one becomes the explicit-none
    // marker; otherwise the text is put in canonical form.
    if (InState(csLoading))
        FShortCutText = value.empty() ? "\x01" : value;
    else
        FShortCutText = CanonicalShortCutList(value);
    Changed(3);
}

std::string TMenuItem2000::GetShortCut() const
{
    // Resolution order: a numeric ShortCut, then the item's own text, then the table row for the
    // caption. Example: with an empty own text and a table row giving a shortcut, that row's text
    // is returned; with the marker stored, the result is empty.
    if (ShortCut != 0)
        return ShortCutToText(ShortCut);
    std::string text = FShortCutText;
    // While the layout is written, the table is not consulted, so only the item's own value is
    // seen.
    if (text.empty() && !InState(csWriting))
        if (const auto* row = MenuItemCache().FindItem(GetCaption()))
            text = row->ShortCut;
    return text == "\x01" ? std::string() : text;
}

bool TMenuItem2000::ShortCutStored() const
{
    const std::string text = ShortCut != 0 ? ShortCutToText(ShortCut) : FShortCutText;
    const auto* row = MenuItemCache().FindItem(GetCaption());
    // Stored only when the item has its own non-empty text that differs from the table's entry.
    // Example: an own text equal to the row's shortcut is not written.
    return !text.empty() && !(row && row->ShortCut == text);
}

void TMenuItem2000::SetHint(const std::string& value)
{
    // An empty hint for a caption that the table knows is kept as the marker, so the table's hint
    // does not reappear on reading.
    Hint = value.empty() && MenuItemCache().Contains(GetCaption()) ? "\x01" : value;
    Changed(4);
}

std::string TMenuItem2000::GetHint() const
{
    std::string text = Hint;
    if (text.empty() && !InState(csWriting))
        if (const auto* row = MenuItemCache().FindItem(GetCaption()))
            text = row->Hint;
    return text == "\x01" ? std::string() : text;
}

bool TMenuItem2000::HintStored() const
{
    const auto* row = MenuItemCache().FindItem(GetCaption());
    // Compares the raw Hint, so the marker differs from any table hint and is written.
    return !Hint.empty() && !(row && row->Hint == Hint);
}

void TMenuItem2000::SetHidden(bool value)
{
    // Any runtime call stamps usage, even one that leaves the flag unchanged.
    if (!InState(csLoading | csReading | csDestroying))
        LastTimeUsed = MenuUsageClock();
    if (value == FHidden)
        return;
    FHidden = value;
    Changed(3);
}

bool TMenuItem2000::GetHidden() const
{
    // A demotable item unused for longer than DemotionPeriod reads as hidden whatever FHidden
    // holds, but only with DemotionEnabled and outside design.
    if (Demotable && DemotionEnabled && !Designing() && MenuUsageClock() - LastTimeUsed > DemotionPeriod)
        return true;
    return FHidden;
}

void TMenuItem2000::SetControl(T_AM2000_MenuControlType value)
{
    // Returns early only when the kind is unchanged and an object exists, so the same kind with no
    // object still gets one made.
    if (value == FControl && FControlObject)
        return;
    // A control running its own handler is flagged and released rather than freed; a control that
    // is not busy is freed by the assignment below.
    if (FControlObject && FControlObject->Busy) {
        FControlObject->FreeWhenDone = true;
        FControlObject.release();  // it frees itself when it leaves its handler
    }
    FControl = value;
    FControlObject = MakeMenuControl(value, this);
    Changed(3);
}

T_AM2000_MenuControl& TMenuItem2000::ControlOptions()
{
    // Made on first use for the current kind.
    if (!FControlObject)
        FControlObject = MakeMenuControl(FControl, this);
    return *FControlObject;
}

T_AM2000_ButtonArrayControl& TMenuItem2000::AsButtonArray()
{
    // The kind is checked first because the cast below is static.
    if (FControl != ctlButtonArray)
        throw EMenuError(Name + ": This is not a Button Array control");
    return static_cast<T_AM2000_ButtonArrayControl&>(ControlOptions());
}

T_AM2000_ButtonControl& TMenuItem2000::AsButton()
{
    if (FControl != ctlButton)
        throw EMenuError(Name + ": This is not a Button control");
    return static_cast<T_AM2000_ButtonControl&>(ControlOptions());
}

T_AM2000_EditControl& TMenuItem2000::AsEditbox()
{
    if (FControl != ctlEditbox)
        throw EMenuError(Name + ": This is not an Editbox control");
    return static_cast<T_AM2000_EditControl&>(ControlOptions());
}

T_AM2000_ItemOptions& TMenuItem2000::Options()
{
    // Made on first read with this item as owner, so its changes come back through OptionsChanged
    // as a kind-3 notice.
    if (!FOptions)
        FOptions = std::make_unique<T_AM2000_ItemOptions>(static_cast<IOptionsOwner*>(this));
    return *FOptions;
}

void TMenuItem2000::SetOptions(const T_AM2000_ItemOptions* value)
{
    // Null drops the item's own look, so everything is inherited again; any other value is copied
    // into the item's options.
    if (!value)
        FOptions.reset();
    else
        Options().Assign(*value);
    Changed(3);
}

void TMenuItem2000::SetAnimatedSkin(TCustomAnimatedSkin2000* value)
{
    // As the menus': none pushes the default look once.
    LinkAnimatedSkin(*this, FAnimatedSkin, value);
}

void TMenuItem2000::ApplySkin(TCustomAnimatedSkin2000& skin)
{
    // The skin's look is copied inside a menu-update bracket, and one kind-3 notice follows.
    BeginMenuUpdate();
    skin.AssignTo(Options());
    EndMenuUpdate();
    Changed(3);
}

void TMenuItem2000::SkinFreed(TCustomAnimatedSkin2000& skin)
{
    // Only forgets the skin it is linked to.
    if (FAnimatedSkin == &skin)
        FAnimatedSkin = nullptr;
}

void TMenuItem2000::SetAttachMenu(TCustomPopupMenu2000* value)
{
    // The same menu again changes nothing: no rebuild of the windows that show the item.
    if (value == FAttachMenu)
        return;
    if (FAttachMenu) {
        if (FAttachMenu->AttachedTo == this)
            FAttachMenu->AttachedTo = nullptr;
        // The free notification is kept when the same component is also the context menu, which
        // still needs it.
        if (FAttachMenu != FPopupMenu)
            RemoveFreeNotification(FAttachMenu);
    }
    FAttachMenu = value;
    if (value) {
        // The new menu points back to this item and notifies it when freed.
        value->AttachedTo = this;
        value->FreeNotification(this);
    }
    Changed(3);
}

void TMenuItem2000::SetPopupMenu(TComponent* value)
{
    if (value == FPopupMenu)
        return;
    // Mirrors SetAttachMenu's rule; the context menu raises no notice.
    if (FPopupMenu && FPopupMenu != FAttachMenu)
        RemoveFreeNotification(FPopupMenu);
    FPopupMenu = value;
    if (value)
        value->FreeNotification(this);
}

void TMenuItem2000::Notification(TComponent* component, bool removing)
{
    TMenuItem::Notification(component, removing);
    if (!removing)
        return;
    // Each link to the freed component is cleared; the skin goes through its setter so the link
    // helper unhooks it.
    if (component == FAttachMenu)
        FAttachMenu = nullptr;
    if (component == FPopupMenu)
        FPopupMenu = nullptr;
    if (component == FAnimatedSkin)
        SetAnimatedSkin(nullptr);
}

void TMenuItem2000::Click()
{
    // Order: the hosted control's click, the AutoCheck toggle (enabled items only), the item's
    // click, the usage stamp, then storing the menu.
    if (FControlObject)
        FControlObject->Click();
    if (GetEnabled() && AutoCheck)
        SetChecked(!GetChecked());
    TMenuItem::Click();
    LastTimeUsed = MenuUsageClock();
    StoreMenuItem(this);
}

void TMenuItem2000::InitiateAction()
{
    TMenuItem::InitiateAction();
    for (int i = 0; i < Count(); ++i) {
        TMenuItem* child = TMenuItem::Items(i);
        const auto* skinned = dynamic_cast<const TMenuItem2000*>(child);
        // Skinned children are tested through GetVisible, plain ones through the field; invisible
        // children are skipped.
        if (skinned ? skinned->GetVisible() : child->Visible)
            child->InitiateAction();
    }
}

std::unique_ptr<TMenuActionLink> TMenuItem2000::CreateActionLink()
{
    return std::make_unique<T_AM2000_MenuActionLink>(this);
}

void TMenuItem2000::SetAction(TBasicAction* value)
{
    TMenuItem::SetAction(value);
    Changed(3);
}

void T_AM2000_MenuActionLink::Notice(int kind)
{
    // Only skinned clients get the notice.
    if (auto* item = dynamic_cast<TMenuItem2000*>(FClient))
        item->Changed(kind);
}

void T_AM2000_MenuActionLink::SetCaption(const std::string& value) { TMenuActionLink::SetCaption(value); Notice(3); }
void T_AM2000_MenuActionLink::SetEnabled(bool value) { TMenuActionLink::SetEnabled(value); Notice(3); }
void T_AM2000_MenuActionLink::SetChecked(bool value) { TMenuActionLink::SetChecked(value); Notice(0); }
void T_AM2000_MenuActionLink::SetHint(const std::string& value) { TMenuActionLink::SetHint(value); Notice(4); }
void T_AM2000_MenuActionLink::SetImageIndex(int value) { TMenuActionLink::SetImageIndex(value); Notice(3); }
void T_AM2000_MenuActionLink::SetVisible(bool value) { TMenuActionLink::SetVisible(value); Notice(3); }

TCustomPopupMenu2000* TMenuItem2000::OwningMenu() const
{
    const TMenuItem* root = this;
    // Climbs Parent to the tree's root; the result is the root's owner if that is a popup menu,
    // else null.
    while (root->Parent())
        root = root->Parent();
    return dynamic_cast<TCustomPopupMenu2000*>(root->Owner());
}

void TMenuItem2000::Changed(int kind)
{
    // Notices raised while a notice is handled, or while loading, reading or destroying, are
    // dropped.
    if (FUpdateLock > 0 || InState(csLoading | csReading | csDestroying))
        return;
    ++FUpdateLock;
    try {
        TCustomPopupMenu2000* menu = OwningMenu();
        IPopupMenuWindow* window = menu ? menu->PopupForm() : nullptr;
        if (window && menu->IsShowing()) {
            TMenuItem* root = nullptr;
            HMENU handle = nullptr;
            menu->GetRootMenu(root, handle);
            // The window is told only about the root item or its direct children, the rows it
            // currently shows.
            if (root == this || Parent() == root)
                window->ItemChanged(this, kind);
        }
        // Any kind-3 change refreshes a showing menu, whether or not the item's row is visible.
        if (kind == 3 && menu)
            menu->RefreshIfShowing();
        NoticeFloatingWindows(this, kind);
    } catch (...) {
        // The lock is restored on an exception, or the item would never notify again.
        --FUpdateLock;
        throw;
    }
    --FUpdateLock;
}

void TMenuItem2000::Assign(const TPersistent& source)
{
    const auto* item = dynamic_cast<const TMenuItem*>(&source);
    if (!item)
        return TMenuItem::Assign(source);
    // Assigning an item to itself changes nothing.
    if (item == this)
        return;
    // The children are copied first: from an ancestor, the copy would otherwise take in what it
    // adds to itself (and never end), and its own fields as they are after the change.
    std::vector<TMenuItem2000*> children;
    for (int i = 0; i < item->Count(); ++i) {
        // Each copied child is owned by this item's owner and copied recursively through this same
        // Assign.
        auto* child = NewComponent<TMenuItem2000>(Owner());
        child->Assign(*item->Items(i));
        children.push_back(child);
    }
    const auto* from = dynamic_cast<const TMenuItem2000*>(item);
    // The fields themselves: one notice at the end.
    TMenuItem::Caption = from ? from->GetCaption() : item->Caption;
    TMenuItem::Enabled = item->Enabled;
    Default = item->Default;
    TMenuItem::Checked = item->Checked;
    TMenuItem::Visible = item->Visible;
    // A radio item stays one, in its group: its mark is a radio mark, and checking it clears
    // its group's others; an item that checks itself on a click goes on doing so.
    RadioItem = item->RadioItem;
    GroupIndex = item->GroupIndex;
    AutoCheck = item->AutoCheck;
    Hint = item->Hint;
    OnClick = item->OnClick;
    TMenuItem::ImageIndex = item->ImageIndex;
    Bitmap.Assign(item->Bitmap);
    SubMenuImages = item->SubMenuImages;
    if (TBasicAction* action = item->Action())
        TMenuItem::SetAction(action);
    if (from) {
        if (from->FControl != FControl)
            SetControl(from->FControl);
        // Options are copied only from a source control that exists and is not ctlNone.
        if (from->FControl != ctlNone && from->FControlObject)
            ControlOptions().Assign(*from->FControlObject);
        Demotable = from->Demotable;
        FHidden = from->FHidden;
        SetPopupMenu(from->FPopupMenu);
        FDefaultIndex = from->FDefaultIndex;
        // Through the setter: the copy hears of the menu's end too (and is the one it is attached to).
        if (from->FAttachMenu != FAttachMenu) {
            ++FUpdateLock;  // one notice at the end
            SetAttachMenu(from->FAttachMenu);
            --FUpdateLock;
        }
        if (from->HasOwnOptions())
            Options().Assign(*from->FOptions);
        FShortCutText = from->FShortCutText;
        ShortCut = from->ShortCut;
        NumGlyphs = from->NumGlyphs;
        WideCaption = from->WideCaption;
        // Origin names the first item in a chain of copies. Example: C copied from B, which was
        // copied from A, gets Origin A.
        Origin = from->Origin ? from->Origin : const_cast<TMenuItem2000*>(from);
        OnBeforeDrawItem = from->OnBeforeDrawItem;
        OnMeasureItem = from->OnMeasureItem;
        OnMouseDown = from->OnMouseDown;
        OnMouseUp = from->OnMouseUp;
        OnMouseMove = from->OnMouseMove;
        OnEnter = from->OnEnter;
        OnExit = from->OnExit;
        OnStartDrag = from->OnStartDrag;
        OnEndDrag = from->OnEndDrag;
    } else {
        // A plain source's numeric shortcut is kept as text, matching the stored form of skinned
        // items.
        ShortCut = 0;
        FShortCutText = item->ShortCut ? ShortCutToText(item->ShortCut) : item->ShortCutText;
    }
    for (TMenuItem2000* child : children)
        TMenuItem::Add(child);
    Changed(3);
}

namespace {

TMenuItem2000* MakeItem(TComponent* owner, const std::string& caption, bool checked, bool enabled,
                        TNotifyEvent onClick, int helpContext, const std::string& name)
{
    auto* item = NewComponent<TMenuItem2000>(owner);
    item->Caption = caption;
    item->Checked = checked;
    item->Enabled = enabled;
    item->OnClick = std::move(onClick);
    item->HelpContext = helpContext;
    item->Name = name;
    return item;
}

}  // namespace

TMenuItem2000* NewItem2000(TComponent* owner, const std::string& caption, TShortCut shortCut, bool checked,
                           bool enabled, TNotifyEvent onClick, int helpContext, const std::string& name)
{
    auto* item = MakeItem(owner, caption, checked, enabled, std::move(onClick), helpContext, name);
    // Goes through SetShortCut, so the item keeps canonical text and ShortCut stays zero;
    // NewItem2000Direct keeps the numeric value instead.
    if (shortCut != 0)
        item->SetShortCut(ShortCutToText(shortCut));
    return item;
}

TMenuItem2000* NewItem2000Direct(TComponent* owner, const std::string& caption, TShortCut shortCut, bool checked,
                                 bool enabled, TNotifyEvent onClick, int helpContext, const std::string& name)
{
    auto* item = MakeItem(owner, caption, checked, enabled, std::move(onClick), helpContext, name);
    item->ShortCut = shortCut;
    return item;
}
