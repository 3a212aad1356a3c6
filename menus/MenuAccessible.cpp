/*
 * Implements the MSAA IAccessible objects of the menus: one per family item, one submenu adapter
 * per item, one per popup window and one per menu bar. The base class checks and empties the out
 * parameters, then forwards each call to a virtual hook only while the object is connected. Once
 * its owner disconnects it, the object answers RPC_E_DISCONNECTED instead of touching freed menus.
 * The owners create these objects on first request and disconnect and release them when they let
 * go. Geometry comes from the bars' item rectangles and from the popup windows' WM_AM2000_ROWRECT
 * and WM_AM2000_SELECTEDITEM messages.
 */
#include "MenuAccessible.h"

#include "MenuBar2000.h"
#include "MenuHooks.h"
#include "MenuUtils.h"
#include "MenuUtilsCore.h"
#include "PopupMenu2000Form.h"
#include "framework/ComGuard.h"

#include <cctype>
#include <new>
#include <string>
#include <utility>

namespace {

// Converts ANSI text to a BSTR that the caller owns. The first call measures the wide length, and
// the second fills the buffer that SysAllocStringLen sized. Failed allocation throws
// std::bad_alloc.
BSTR Text(const std::string& text)
{
    if (text.empty())
        return nullptr;  // a null string is the empty answer
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(n));
    if (!out)
        throw std::bad_alloc();
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out, n);
    return out;
}

// Stores a plain number as VT_I4: a child id such as CHILDID_SELF, or a role or state value.
void SetChild(VARIANT* v, LONG id)
{
    v->vt = VT_I4;
    v->lVal = id;
}

// Hands out an object with a reference the caller must release. A null object leaves the VARIANT
// as VariantInit left it, VT_EMPTY, which is the empty answer.
void SetObject(VARIANT* v, IAccessible* object)
{
    if (!object)
        return;
    object->AddRef();
    v->vt = VT_DISPATCH;
    v->pdispVal = object;
}

// The IDispatch counterpart: a null object gives a null result, still with S_OK.
HRESULT GiveObject(IDispatch** out, IAccessible* object)
{
    if (object)
        object->AddRef();
    *out = object;
    return S_OK;
}

// Only the family's items have accessible objects; any other item, or null, gives null. The
// pointer is borrowed, and SetObject or GiveObject adds the reference.
IAccessible* ObjectOf(TMenuItem* item)
{
    auto* skinned = dynamic_cast<TMenuItem2000*>(item);
    return skinned ? skinned->Accessible() : nullptr;
}

// The items an item's submenu shows: the attached menu's when there is one.
TMenuItem* SubmenuRoot(TMenuItem2000* item)
{
    return item->AttachMenu() ? item->AttachMenu()->Items() : item;
}

int RowOf(TPopupMenu2000Form* window, const TMenuItem* item)
{
    for (int row = 0; row < window->RowCount(); ++row)
        if (window->ItemAtRow(row) == item)
            return row;
    return -1;
}

// A window's place on the screen; zeros while it has no window.
HRESULT WindowLocation(const TWinControl& control, LONG* left, LONG* top, LONG* width, LONG* height)
{
    RECT r{};
    if (control.HandleAllocated())
        GetWindowRect(control.HandleOrNull(), &r);
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
}

// The menu bar that shows the item among its own, or none.
TMenuBar2000* BarShowing(TMenuItem* item)
{
    // Only bars with a window count, and the first bar that holds the item wins.
    for (int k = 0; k < MenuBarCount(); ++k)
        if (TMenuBar2000* bar = MenuBarAt(k); bar->HandleAllocated() && bar->IndexOf(item) >= 0)
            return bar;
    return nullptr;
}

// A bar item's rectangle on the screen; none while the bar does not lay it out.
bool BarItemRect(TMenuBar2000* bar, TMenuItem* item, RECT& r)
{
    for (const TBarItemRect& record : bar->ItemRects())
        if (record.Item == item) {
            r = record.Rect;
            // The record's rectangle is in the bar's client coordinates. Mapping its two corners
            // as two POINTs turns it into screen coordinates.
            MapWindowPoints(bar->HandleOrNull(), nullptr, reinterpret_cast<POINT*>(&r), 2);
            return true;
        }
    return false;
}

// The item's rectangle in the window or bar that shows it, or none.
bool ItemRect(TMenuItem2000* item, RECT& r)
{
    // A bar's item never falls through to the popup-window search, even when the bar has no
    // rectangle for it.
    if (TMenuBar2000* bar = BarShowing(item))
        return BarItemRect(bar, item, r);
    // The window must show the item's parent as its root. The row's rectangle is asked of the
    // window by message, and a zero reply means none.
    TPopupMenu2000Form* window = OpenWindowShowing(item->Parent());
    const int row = window ? RowOf(window, item) : -1;
    if (row < 0 || !window->HandleAllocated())
        return false;
    return SendMessageA(window->HandleOrNull(), WM_AM2000_ROWRECT, static_cast<WPARAM>(row),
                        reinterpret_cast<LPARAM>(&r)) != 0;
}

// Opens the item's menu when it is not showing, then selects the item level by level, opening
// the submenus on the way. An item under a bar's item is selected through the bar.
void SelectFromOutside(TMenuItem2000* item)
{
    // The bar selects the bar-level ancestor and then opens drop-downs down to the item itself.
    if (TMenuBar2000* bar = BarShowing(TopLevelAncestor(item))) {
        bar->SelectItem(item);
        return;
    }
    TCustomPopupMenu2000* menu = item->OwningMenu();
    if (!menu)
        return;
    // A closed popup menu is shown at its owner control's client origin in screen coordinates, or
    // at screen 0,0 when the owner is not a window with a handle.
    if (!menu->IsShowing()) {
        POINT origin{};
        if (auto* control = dynamic_cast<TWinControl*>(menu->Owner()); control && control->HandleAllocated())
            ClientToScreen(control->HandleOrNull(), &origin);
        menu->ShowPopup(origin.x, origin.y);
    }
    // SelectDownTo walks from the root to the item, opening submenus on the way; a form of another
    // class is left untouched.
    if (auto* window = dynamic_cast<TPopupMenu2000Form*>(menu->PopupForm()))
        window->SelectDownTo(item);
}

}  // namespace

// Walks the cascade from the current popup menu's first window through each ChildWindow and
// returns the first showing window whose root is the given item. With no current popup menu, or a
// null root, the answer is null.
TPopupMenu2000Form* OpenWindowShowing(const TMenuItem* root)
{
    TCustomPopupMenu2000* menu = CurrentPopupMenu();
    auto* window = menu ? dynamic_cast<TPopupMenu2000Form*>(menu->PopupForm()) : nullptr;
    for (; window && root; window = window->ChildWindow())
        if (window->Root() == root && window->IsShowing())
            return window;
    return nullptr;
}

// ---- IUnknown, IDispatch and the guarded entry points ----

HRESULT TMenuAccessibleBase::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // All three interfaces return the same IAccessible pointer, so identity comparisons through
    // IUnknown hold.
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
        *object = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG TMenuAccessibleBase::AddRef() { return ++FRefs; }

// The object deletes itself on its last Release. Each owner holds one reference from creation,
// which its release functions below drop.
ULONG TMenuAccessibleBase::Release()
{
    const ULONG left = --FRefs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT TMenuAccessibleBase::GetTypeInfoCount(UINT* count)
{
    // No type information is offered.
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

namespace {

// Runs a hook only while the object is connected; a disconnected object answers
// RPC_E_DISCONNECTED. ComGuarded wraps the call, since this function is declared noexcept.
template <class F>
HRESULT Guarded(bool connected, F&& body) noexcept
{
    return connected ? ComGuarded(std::forward<F>(body)) : RPC_E_DISCONNECTED;
}

// A fold over the pack: true when any pointer is null. For example, AnyNull(file, topic) with a
// null topic is true.
template <class... P>
bool AnyNull(P*... p)
{
    return ((p == nullptr) || ...);
}

}  // namespace

// Each entry point checks its out pointers first and then empties them before the hook runs. A
// disconnected or failing call therefore returns a null or VT_EMPTY answer, never stale data.
HRESULT TMenuAccessibleBase::get_accParent(IDispatch** parent)
{
    if (AnyNull(parent))
        return E_POINTER;
    *parent = nullptr;
    return Guarded(Connected(), [&] { return Parent(parent); });
}

HRESULT TMenuAccessibleBase::get_accChildCount(LONG* count)
{
    if (AnyNull(count))
        return E_POINTER;
    *count = 0;
    return Guarded(Connected(), [&] { return ChildCount(count); });
}

HRESULT TMenuAccessibleBase::get_accChild(VARIANT child, IDispatch** object)
{
    if (AnyNull(object))
        return E_POINTER;
    *object = nullptr;
    // Only a VT_I4 child id is passed on; a VARIANT of any other type reaches the hook as 0, which
    // is CHILDID_SELF.
    return Guarded(Connected(), [&] { return Child(child.vt == VT_I4 ? child.lVal : 0, object); });
}

HRESULT TMenuAccessibleBase::get_accName(VARIANT, BSTR* name)
{
    if (AnyNull(name))
        return E_POINTER;
    *name = nullptr;
    return Guarded(Connected(), [&] { return Name(name); });
}

HRESULT TMenuAccessibleBase::get_accValue(VARIANT, BSTR* value)
{
    if (AnyNull(value))
        return E_POINTER;
    *value = nullptr;
    return Guarded(Connected(), [&] { return Value(value); });
}

HRESULT TMenuAccessibleBase::get_accDescription(VARIANT, BSTR* description)
{
    if (AnyNull(description))
        return E_POINTER;
    *description = nullptr;
    return Guarded(Connected(), [&] { return Description(description); });
}

HRESULT TMenuAccessibleBase::get_accRole(VARIANT, VARIANT* role)
{
    if (AnyNull(role))
        return E_POINTER;
    VariantInit(role);
    // The hook writes a plain number, and only an S_OK result stores it as VT_I4; otherwise the
    // VARIANT stays VT_EMPTY.
    return Guarded(Connected(), [&] {
        LONG value = 0;
        const HRESULT hr = Role(&value);
        if (hr == S_OK)
            SetChild(role, value);
        return hr;
    });
}

HRESULT TMenuAccessibleBase::get_accState(VARIANT, VARIANT* state)
{
    if (AnyNull(state))
        return E_POINTER;
    VariantInit(state);
    return Guarded(Connected(), [&] {
        LONG value = 0;
        const HRESULT hr = State(&value);
        if (hr == S_OK)
            SetChild(state, value);
        return hr;
    });
}

HRESULT TMenuAccessibleBase::get_accHelp(VARIANT, BSTR* help)
{
    if (AnyNull(help))
        return E_POINTER;
    *help = nullptr;
    return Guarded(Connected(), [&] { return Help(help); });
}

HRESULT TMenuAccessibleBase::get_accHelpTopic(BSTR* file, VARIANT, LONG* topic)
{
    if (AnyNull(file, topic))
        return E_POINTER;
    *file = nullptr;
    *topic = 0;
    return Guarded(Connected(), [&] { return HelpTopic(file, topic); });
}

HRESULT TMenuAccessibleBase::get_accKeyboardShortcut(VARIANT, BSTR* shortcut)
{
    if (AnyNull(shortcut))
        return E_POINTER;
    *shortcut = nullptr;
    return Guarded(Connected(), [&] { return KeyboardShortcut(shortcut); });
}

HRESULT TMenuAccessibleBase::get_accFocus(VARIANT* child)
{
    if (AnyNull(child))
        return E_POINTER;
    VariantInit(child);
    return Guarded(Connected(), [&] { return Focus(child); });
}

HRESULT TMenuAccessibleBase::get_accSelection(VARIANT* children)
{
    if (AnyNull(children))
        return E_POINTER;
    VariantInit(children);
    return Guarded(Connected(), [&] { return Selection(children); });
}

HRESULT TMenuAccessibleBase::get_accDefaultAction(VARIANT, BSTR* action)
{
    if (AnyNull(action))
        return E_POINTER;
    *action = nullptr;
    return Guarded(Connected(), [&] { return DefaultAction(action); });
}

HRESULT TMenuAccessibleBase::accSelect(LONG flags, VARIANT)
{
    return Guarded(Connected(), [&] { return Select(flags); });
}

HRESULT TMenuAccessibleBase::accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT)
{
    // The four outputs are not preset here, so every Location hook must write all four.
    if (AnyNull(left, top, width, height))
        return E_POINTER;
    return Guarded(Connected(), [&] { return Location(left, top, width, height); });
}

HRESULT TMenuAccessibleBase::accNavigate(LONG direction, VARIANT, VARIANT* end)
{
    if (AnyNull(end))
        return E_POINTER;
    VariantInit(end);
    return Guarded(Connected(), [&] { return Navigate(direction, end); });
}

HRESULT TMenuAccessibleBase::accHitTest(LONG x, LONG y, VARIANT* child)
{
    if (AnyNull(child))
        return E_POINTER;
    VariantInit(child);
    return Guarded(Connected(), [&] { return HitTest(x, y, child); });
}

HRESULT TMenuAccessibleBase::accDoDefaultAction(VARIANT)
{
    return Guarded(Connected(), [&] { return DoDefaultAction(); });
}

// Names and values cannot be set from outside; the hooks never receive the passed strings.
HRESULT TMenuAccessibleBase::put_accName(VARIANT, BSTR) { return Guarded(Connected(), [&] { return SetName(); }); }

HRESULT TMenuAccessibleBase::put_accValue(VARIANT, BSTR) { return Guarded(Connected(), [&] { return SetValue(); }); }

// ---- An item ----

namespace {

bool HasSubItems(TMenuItem2000* item) { return SubmenuRoot(item)->Count() > 0; }

// The character after the first single "&", lower-cased; none when it is the last.
std::string ShortcutKey(const std::string& caption)
{
    // Example: "Save &&As &Copy" skips the escaped "&&" and returns "c". "Tab&" ends on its "&"
    // and gives nothing.
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (i + 1 >= caption.size())
            return {};
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(caption[i + 1]))));
    }
    return {};
}

}  // namespace

// A bar's item has the bar's object as its parent. An item directly under a popup menu's root has
// the menu's object. Any deeper item has the submenu adapter of its parent item. The root itself,
// having no parent, answers none.
HRESULT TMenuItemAccessible::Parent(IDispatch** parent)
{
    TMenuItem* up = FItem->Parent();
    if (!up)
        return S_OK;
    if (TMenuBar2000* bar = BarShowing(FItem))
        return GiveObject(parent, bar->Accessible());
    if (!up->Parent())
        if (auto* menu = dynamic_cast<TCustomPopupMenu2000*>(up->Owner()))
            return GiveObject(parent, menu->Accessible());
    auto* skinned = dynamic_cast<TMenuItem2000*>(up);
    return GiveObject(parent, skinned ? skinned->Adapter() : nullptr);
}

// An item with a submenu has one child, the adapter. The submenu's items are the adapter's
// children, not the item's.
HRESULT TMenuItemAccessible::ChildCount(LONG* count)
{
    *count = HasSubItems(FItem) ? 1 : 0;
    return S_OK;
}

HRESULT TMenuItemAccessible::Child(LONG, IDispatch** object)
{
    return GiveObject(object, HasSubItems(FItem) ? FItem->Adapter() : nullptr);
}

HRESULT TMenuItemAccessible::Name(BSTR* name)
{
    *name = FItem->WideCaption.empty() ? Text(StripAccelerators(FItem->GetCaption())) : SysAllocString(FItem->WideCaption.c_str());
    return S_OK;
}

HRESULT TMenuItemAccessible::Description(BSTR* text)
{
    *text = Text(FItem->GetHint());
    return S_OK;
}

HRESULT TMenuItemAccessible::Role(LONG* role)
{
    if (IsSeparatorItem(FItem))
        *role = ROLE_SYSTEM_SEPARATOR;
    else if (FItem->Control() == ctlEditbox)
        *role = ROLE_SYSTEM_TEXT;
    else if (FItem->Control() == ctlButton)
        *role = ROLE_SYSTEM_PUSHBUTTON;
    else if (FItem->Control() == ctlButtonArray)
        *role = ROLE_SYSTEM_GROUPING;
    else
        *role = ROLE_SYSTEM_MENUITEM;
    return S_OK;
}

HRESULT TMenuItemAccessible::State(LONG* state)
{
    LONG s = 0;
    if (!FItem->GetEnabled() || IsSeparatorItem(FItem))
        s |= STATE_SYSTEM_UNAVAILABLE;
    if (FItem->GetChecked())
        s |= STATE_SYSTEM_CHECKED;
    if (FItem->Default)
        s |= STATE_SYSTEM_DEFAULT;
    if (HasSubItems(FItem))
        s |= STATE_SYSTEM_HASPOPUP;
    // On a bar, selected means the bar's hot item while its item state is non-zero. In a popup
    // window, it means the item the window returns for WM_AM2000_SELECTEDITEM, compared as a
    // pointer. A selected item is reported as focused and hot-tracked; any other item only as
    // focusable.
    TPopupMenu2000Form* window = OpenWindowShowing(FItem->Parent());
    TMenuBar2000* bar = BarShowing(FItem);
    const bool selected = bar ? bar->HotItem() == FItem && bar->ItemState() != 0
                              : window && window->HandleAllocated() &&
                                    SendMessageA(window->HandleOrNull(), WM_AM2000_SELECTEDITEM, 0, 0) ==
                                        reinterpret_cast<LRESULT>(static_cast<TMenuItem*>(FItem));
    s |= selected ? STATE_SYSTEM_FOCUSED | STATE_SYSTEM_HOTTRACKED : STATE_SYSTEM_FOCUSABLE;
    *state = s;
    return S_OK;
}

HRESULT TMenuItemAccessible::HelpTopic(BSTR* file, LONG* topic)
{
    // The help file is given only when an application object exists and names one. The topic is
    // the item's HelpContext in every case.
    if (Application && !Application->HelpFile.empty())
        *file = Text(Application->HelpFile);
    *topic = FItem->HelpContext;
    return S_OK;
}

HRESULT TMenuItemAccessible::KeyboardShortcut(BSTR* text)
{
    *text = Text(ShortcutKey(FItem->GetCaption()));
    return S_OK;
}

HRESULT TMenuItemAccessible::Focus(VARIANT* child)
{
    SetChild(child, CHILDID_SELF);
    return S_OK;
}

HRESULT TMenuItemAccessible::DefaultAction(BSTR* text)
{
    *text = Text(HasSubItems(FItem) ? "Open" : "Execute");
    return S_OK;
}

HRESULT TMenuItemAccessible::Select(LONG flags)
{
    // Only SELFLAG_TAKESELECTION acts; other flags succeed without effect.
    if (flags & SELFLAG_TAKESELECTION)
        SelectFromOutside(FItem);
    return S_OK;
}

HRESULT TMenuItemAccessible::Location(LONG* left, LONG* top, LONG* width, LONG* height)
{
    RECT r{};
    // An item that is not laid out anywhere reports an empty rectangle at 0,0 instead of an error.
    if (!ItemRect(FItem, r))
        r = RECT{};
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
}

HRESULT TMenuItemAccessible::Navigate(LONG direction, VARIANT* end)
{
    TMenuItem* target = nullptr;
    TMenuItem* parent = FItem->Parent();
    // Sibling moves use the item's index in its parent, so next of the last item or previous of
    // the first gives VT_EMPTY. First and last child look in the submenu root, so an attached
    // menu's items are reached. A target outside the family also gives VT_EMPTY.
    const int index = parent ? FItem->MenuIndex() : -1;
    switch (direction) {
    case NAVDIR_NEXT:
    case NAVDIR_DOWN:
        if (parent && index + 1 < parent->Count())
            target = parent->Items(index + 1);
        break;
    case NAVDIR_PREVIOUS:
    case NAVDIR_UP:
        if (parent && index > 0)
            target = parent->Items(index - 1);
        break;
    case NAVDIR_FIRSTCHILD:
    case NAVDIR_LASTCHILD: {
        TMenuItem* root = SubmenuRoot(FItem);
        if (root->Count() > 0)
            target = root->Items(direction == NAVDIR_FIRSTCHILD ? 0 : root->Count() - 1);
        break;
    }
    default: break;
    }
    SetObject(end, ObjectOf(target));
    return S_OK;
}

HRESULT TMenuItemAccessible::HitTest(LONG x, LONG y, VARIANT* child)
{
    RECT r{};
    // The point is in screen coordinates, as ItemRect gives them; a point outside leaves the
    // VARIANT empty.
    if (ItemRect(FItem, r) && PtInRect(&r, POINT{x, y}))
        SetChild(child, CHILDID_SELF);
    return S_OK;
}

HRESULT TMenuItemAccessible::DoDefaultAction()
{
    // The default action clicks the item, whether it opens a submenu or runs a command.
    FItem->Click();
    return S_OK;
}

// ---- A submenu ----

HRESULT T_AM2000_PopupMenuAdapter::Parent(IDispatch** parent) { return GiveObject(parent, FItem->Accessible()); }

HRESULT T_AM2000_PopupMenuAdapter::ChildCount(LONG* count)
{
    *count = SubmenuRoot(FItem)->Count();
    return S_OK;
}

HRESULT T_AM2000_PopupMenuAdapter::Child(LONG id, IDispatch** object)
{
    TMenuItem* root = SubmenuRoot(FItem);
    // The adapter's children are the submenu's items, numbered from 1, so id 1 is item 0; ids
    // outside 1..Count give null.
    return GiveObject(object, id >= 1 && id <= root->Count() ? ObjectOf(root->Items(id - 1)) : nullptr);
}

HRESULT T_AM2000_PopupMenuAdapter::Name(BSTR* name)
{
    *name = Text(StripAccelerators(FItem->GetCaption()) + " - Menu");
    return S_OK;
}

HRESULT T_AM2000_PopupMenuAdapter::Role(LONG* role)
{
    *role = OpenWindowShowing(SubmenuRoot(FItem)) ? ROLE_SYSTEM_WINDOW : ROLE_SYSTEM_MENUPOPUP;
    return S_OK;
}

HRESULT T_AM2000_PopupMenuAdapter::State(LONG* state)
{
    *state = OpenWindowShowing(SubmenuRoot(FItem)) ? 0 : STATE_SYSTEM_INVISIBLE;
    return S_OK;
}

HRESULT T_AM2000_PopupMenuAdapter::HelpTopic(BSTR*, LONG* topic)
{
    *topic = FItem->HelpContext;
    return S_OK;
}

HRESULT T_AM2000_PopupMenuAdapter::Navigate(LONG, VARIANT* end)
{
    // Every direction answers the adapter itself.
    SetChild(end, CHILDID_SELF);
    return S_OK;
}

// ---- A top-level window ----

HRESULT TMenuWindowAccessible::Parent(IDispatch** parent)
{
    // A cascaded window belongs to the item on the row of its parent window that opened it. A top
    // window belongs to the bar showing its root, otherwise to the root's submenu adapter.
    if (TPopupMenu2000Form* up = FWindow->ParentWindow())
        return GiveObject(parent, ObjectOf(up->ItemAtRow(FWindow->ParentRow())));
    auto* root = dynamic_cast<TMenuItem2000*>(FWindow->Root());
    // A bar's drop-down belongs to the bar.
    if (TMenuBar2000* bar = root ? BarShowing(root) : nullptr)
        return GiveObject(parent, bar->Accessible());
    return GiveObject(parent, root ? root->Adapter() : nullptr);
}

HRESULT TMenuWindowAccessible::ChildCount(LONG* count)
{
    *count = FWindow->RowCount() + 1;
    return S_OK;
}

HRESULT TMenuWindowAccessible::Child(LONG id, IDispatch** object)
{
    // Child id N is row N-1, so id 1 is the first row.
    return GiveObject(object, ObjectOf(FWindow->ItemAtRow(id - 1)));
}

HRESULT TMenuWindowAccessible::Name(BSTR* name)
{
    *name = Text("Menu");
    return S_OK;
}

HRESULT TMenuWindowAccessible::Role(LONG* role)
{
    *role = ROLE_SYSTEM_WINDOW;
    return S_OK;
}

HRESULT TMenuWindowAccessible::State(LONG* state)
{
    *state = FWindow->Selection() >= 0 ? 0 : STATE_SYSTEM_FOCUSABLE;
    return S_OK;
}

HRESULT TMenuWindowAccessible::Focus(VARIANT* child)
{
    SetObject(child, ObjectOf(FWindow->ItemAtRow(FWindow->Selection())));
    return S_OK;
}

HRESULT TMenuWindowAccessible::Location(LONG* left, LONG* top, LONG* width, LONG* height)
{
    return WindowLocation(*FWindow, left, top, width, height);
}

HRESULT TMenuWindowAccessible::HitTest(LONG x, LONG y, VARIANT* child)
{
    // The first row whose rectangle holds the point answers; a point on no row leaves the VARIANT
    // empty.
    for (int row = 0; row < FWindow->RowCount(); ++row) {
        const RECT r = FWindow->RowRect(row);
        if (PtInRect(&r, POINT{x, y})) {
            SetObject(child, ObjectOf(FWindow->ItemAtRow(row)));
            break;
        }
    }
    return S_OK;
}

// ---- A menu bar ----

HRESULT TMenuBarAccessible::Parent(IDispatch** parent)
{
    // Above the bar stands the standard object of its window.
    if (!FBar->HandleAllocated())
        return S_OK;
    // The standard window object comes with one reference, which passes to the caller. On failure
    // the parent stays null and the call still succeeds.
    IAccessible* window = nullptr;
    if (SUCCEEDED(CreateStdAccessibleObject(FBar->HandleOrNull(), OBJID_WINDOW, __uuidof(IAccessible),
                                            reinterpret_cast<void**>(&window))))
        *parent = window;
    return S_OK;
}

HRESULT TMenuBarAccessible::ChildCount(LONG* count)
{
    *count = FBar->GetItemCount();
    return S_OK;
}

HRESULT TMenuBarAccessible::Child(LONG id, IDispatch** object)
{
    // Child id N is bar item N-1.
    return GiveObject(object, ObjectOf(FBar->GetItem(id - 1)));
}

HRESULT TMenuBarAccessible::Role(LONG* role)
{
    *role = ROLE_SYSTEM_MENUBAR;
    return S_OK;
}

HRESULT TMenuBarAccessible::State(LONG* state)
{
    *state = FBar->HotItem() && FBar->ItemState() != 0 ? 0 : STATE_SYSTEM_FOCUSABLE;
    return S_OK;
}

HRESULT TMenuBarAccessible::Focus(VARIANT* child)
{
    if (FBar->ItemState() != 0)
        SetObject(child, ObjectOf(FBar->HotItem()));
    return S_OK;
}

HRESULT TMenuBarAccessible::Location(LONG* left, LONG* top, LONG* width, LONG* height)
{
    return WindowLocation(*FBar, left, top, width, height);
}

HRESULT TMenuBarAccessible::Navigate(LONG direction, VARIANT* end)
{
    const int count = FBar->GetItemCount();
    // Only first and last child are answered; any other direction leaves the VARIANT empty.
    if (count > 0 && (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD))
        SetObject(end, ObjectOf(FBar->GetItem(direction == NAVDIR_FIRSTCHILD ? 0 : count - 1)));
    return S_OK;
}

HRESULT TMenuBarAccessible::HitTest(LONG x, LONG y, VARIANT* child)
{
    // A bar without a window answers nothing. Otherwise the screen point is mapped to client
    // coordinates. Hitting an item gives that item's object, a point elsewhere in the client area
    // gives the bar itself, and any other point leaves the VARIANT empty.
    if (!FBar->HandleAllocated())
        return S_OK;
    POINT p{x, y};
    ScreenToClient(FBar->HandleOrNull(), &p);
    const RECT client = FBar->ClientRect();
    if (TMenuItem* item = FBar->HitTest(TPoint(p)))
        SetObject(child, ObjectOf(item));
    else if (PtInRect(&client, p))
        SetChild(child, CHILDID_SELF);
    return S_OK;
}

// ---- The owners' side ----

IAccessible* TMenuItem2000::Accessible()
{
    // Created on first request and kept; the item holds that reference until ReleaseAccessibility.
    if (!FAccessible)
        FAccessible = new TMenuItemAccessible(this);
    return FAccessible;
}

T_AM2000_PopupMenuAdapter* TMenuItem2000::Adapter()
{
    // With an attached menu, the adapter is shared with that menu's root item. The root's own
    // adapter is released first, and the root then takes a reference of its own, so both items
    // hold one and return the same object.
    if (!FAdapter) {
        FAdapter = new T_AM2000_PopupMenuAdapter(this);
        if (FAttachMenu)
            if (TMenuItem2000* root = FAttachMenu->Items(); root && root != this) {
                root->ReleaseAccessibilityAdapter();
                FAdapter->AddRef();
                root->FAdapter = FAdapter;
            }
    }
    return FAdapter;
}

void TMenuItem2000::ReleaseAccessibilityAdapter()
{
    if (!FAdapter)
        return;
    // Only the item the adapter was made for disconnects it. An item that merely shares the
    // adapter just drops its reference, leaving the owner's adapter working.
    if (FAdapter->Item() == this)
        FAdapter->Disconnect();
    FAdapter->Release();
    FAdapter = nullptr;
}

void TMenuItem2000::ReleaseAccessibility()
{
    ReleaseAccessibilityAdapter();
    // Disconnecting before Release makes clients that still hold references get
    // RPC_E_DISCONNECTED, because the object lives until their last Release.
    if (FAccessible) {
        FAccessible->Disconnect();
        FAccessible->Release();
        FAccessible = nullptr;
    }
}

IAccessible* TPopupMenu2000Form::AccessibleObject()
{
    if (!FOwnAccessible)
        FOwnAccessible = new TMenuWindowAccessible(this);
    return FOwnAccessible;
}

IAccessible* TPopupMenu2000Form::AnsweredObject()
{
    // An object set on the window itself answers first. A cascaded window is answered by the
    // submenu adapter of the row that opened it. Any other window is answered by its own object.
    if (FAccessible)
        return static_cast<IAccessible*>(FAccessible);
    if (FParentWindow)
        if (auto* item = dynamic_cast<TMenuItem2000*>(FParentWindow->ItemAtRow(FParentRow)))
            return item->Adapter();
    return AccessibleObject();
}

void DisconnectWindowAccessible(IAccessible* object)
{
    // The object must be one made by AccessibleObject. It is disconnected before the window's
    // reference is dropped.
    static_cast<TMenuWindowAccessible*>(object)->Disconnect();
    object->Release();
}

IAccessible* TMenuBar2000::Accessible()
{
    if (!FAccessible)
        FAccessible = new TMenuBarAccessible(this);
    return FAccessible;
}

void TMenuBar2000::ReleaseAccessible()
{
    // The bar's object is disconnected before its reference is dropped, so clients still holding
    // it get RPC_E_DISCONNECTED.
    if (FAccessible) {
        static_cast<TMenuBarAccessible*>(FAccessible)->Disconnect();
        FAccessible->Release();
        FAccessible = nullptr;
    }
}
