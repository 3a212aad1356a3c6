#pragma once
// TPopupMenu2000: the popup-menu component of the family. It draws nothing: Popup hands its
// root item to one menu window (made on first use through the window factory) and waits,
// pumping messages, until that window has closed.
#include "AnimatedSkinCore.h"
#include "MenuHooks.h"
#include "MenuItem2000.h"
#include "MenuLookCore.h"
#include "PopupMenuWindow.h"
#include "framework/Menus.h"

#include <memory>

class TPopupMenu2000Form;

// A holder's reference to another component, cleared when that one is freed, whoever owns
// either: it reads and is assigned as a pointer, and the holder's Notification passes every
// freed component to Forget. The holder keeps no other free-notification link to the target.
template <class T>
class TComponentLink {
public:
    explicit TComponentLink(TComponent& holder) : FHolder(holder) {}
    TComponentLink(const TComponentLink&) = delete;
    TComponentLink& operator=(const TComponentLink& other) { return *this = other.FValue; }
    TComponentLink& operator=(T* value)
    {
        if (value == FValue)
            return *this;
        if (FValue)
            FHolder.RemoveFreeNotification(FValue);
        FValue = value;
        if (value)
            value->FreeNotification(&FHolder);
        return *this;
    }
    operator T*() const { return FValue; }
    T* operator->() const { return FValue; }
    friend bool operator==(const TComponentLink& link, const T* value) { return link.FValue == value; }
    void Forget(const TComponent* component)
    {
        if (component && component == FValue)
            FValue = nullptr;
    }

private:
    TComponent& FHolder;
    T* FValue = nullptr;
};

class TCustomPopupMenu2000 : public TPopupMenu, public T_AM2000_MenuLook, public IAM2000SkinClient,
                             public IStoredProperties, private IOptionsOwner {
public:
    explicit TCustomPopupMenu2000(TComponent* owner);
    ~TCustomPopupMenu2000() override;

    TMenuItem2000* Items() const { return static_cast<TMenuItem2000*>(TPopupMenu::Items()); }
    using TMenu::Images;  // the look's image list is this field
    void Popup(int x, int y) override;
    virtual void ShowPopup(int x, int y);
    bool IsShowing() const;
    // The window rebuilds and repaints when the menu is showing.
    void RefreshIfShowing();
    virtual IPopupMenuWindow& GetPopupForm();
    IPopupMenuWindow* PopupForm() const { return FPopupForm.get(); }
    // RootItem or Items; RootHandle, or else the item's native menu (NativeHandle or the class
    // library's), which the owners then hear WM_INITMENUPOPUP for.
    virtual void GetRootMenu(TMenuItem*& item, HMENU& handle) const;
    // The chain of open windows from this menu's window down its open submenus: its last window,
    // and the first one whose screen rectangle holds the point (none when none does).
    TPopupMenu2000Form* DeepestWindow() const;
    TPopupMenu2000Form* WindowAtPoint(POINT point) const;
    // The menu's accessibility object: its window's own.
    IAccessible* Accessible() { return GetPopupForm().AccessibleObject(); }
    virtual std::string GetMergeCaption() const { return {}; }
    virtual void PrepareItems(bool addEmpty);
    virtual void DoMenuClose();
    // A key-down message: runs the item whose own shortcut it is; True when one was found.
    bool IsShortCut(WPARAM key, LPARAM keyData) override;
    void Loaded() override;
    // From a class-library popup menu: its items (as skinned items) and handler; from another
    // skinned popup menu also its look, fonts, flags, images, skin and handlers.
    void Assign(const TPersistent& source) override;

    T_AM2000_MenuOptions& Options();  // colours brought up to date outside loading and design
    T_AM2000_MenuOptions& RawOptions() { return FOptions; }
    TCustomAnimatedSkin2000* AnimatedSkin() const { return FAnimatedSkin; }
    void SetAnimatedSkin(TCustomAnimatedSkin2000* value);

    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool value);
    static std::string Version();

    // Shows the item hints; cleared when the status bar is freed, whoever owns it.
    TComponentLink<TComponent> StatusBar{*this};
    int StatusBarIndex = 0;
    int PopupX = 0, PopupY = 0;
    bool LoadedDone = false;
    TMenuItem* RootItem = nullptr;  // a class-library item too (a bar's drop-down)
    HMENU RootHandle = nullptr;
    TMenuItem2000* AttachedTo = nullptr;

    TNotifyEvent OnMenuCommand;
    std::function<void(TObject* sender, bool cancelled)> OnMenuClose;
    // Asked before the menu window closes other than by a key; canClose False keeps it open.
    std::function<void(TObject* sender, bool& canClose)> OnCloseQuery;
    TNotifyEvent OnContextMenu;

    void ApplySkin(TCustomAnimatedSkin2000& skin) override;
    void SkinFreed(TCustomAnimatedSkin2000& skin) override;
    // What a stream keeps of the component: each property only where it differs from its default.
    void ListStoredProperties(std::vector<TStoredProperty>& list) override;
    const T_AM2000_Options* LookOptions() const override { return &FOptions; }

protected:
    void Notification(TComponent* component, bool removing) override;

private:
    void OptionsChanged() override { RefreshIfShowing(); }
    bool OwnerHasSkin() const override { return FAnimatedSkin != nullptr; }
    bool OwnerLoadingOrDesigning() const override { return InState(csLoading | csReading) || Designing(); }
    T_AM2000_MenuOptions FOptions;
    std::unique_ptr<IPopupMenuWindow> FPopupForm;
    friend class TPopupMenu2000Form;  // a window that frees itself lets the component go first
    std::shared_ptr<bool> FAlive;
    TCustomAnimatedSkin2000* FAnimatedSkin = nullptr;
    bool FShowHint = false, FParentShowHint = true;
    bool FHooksTaken = false;  // construction installed the family's hooks
};

class TPopupMenu2000 : public TCustomPopupMenu2000 {
public:
    using TCustomPopupMenu2000::TCustomPopupMenu2000;
};

// The item below root (depth first, attached menus included) whose own shortcut is the key:
// its numeric shortcut, or a text shortcut of a TMenuItem2000. The table's shortcuts are only
// shown and never match.
TMenuItem* FindItemByShortCut(TMenuItem* root, TShortCut key);
// Finds the item, closes the menus and clicks it after its parents (each must be enabled);
// True when an item was found.
bool DispatchShortCut(TShortCut key, TMenuItem* root);
