/*
 * Implements the main-menu component, which has no window of its own and works through the menu
 * bar found for it. Applying a skin copies the skin's look, options and bar options between
 * BeginMenuUpdate and EndMenuUpdate, then asks the bar to lay out again. Selection queries and
 * requests go to the visible bar and throw EMenuError when no bar shows the menu.
 */
#include "MainMenu2000.h"

#include "MenuBar2000.h"
#include "MenuUtilsCore.h"
#include "PopupMenu2000Form.h"

TMainMenu2000::TMainMenu2000(TComponent* owner) : TMainMenu(owner), T_AM2000_MenuLook(TMenu::Images), FOptions(this) {}

TMainMenu2000::~TMainMenu2000()
{
    Destroying();
    // Detaching from the skin keeps it from calling ApplySkin or SkinFreed on a destroyed menu.
    if (FAnimatedSkin)
        FAnimatedSkin->RemoveClient(this);
}

T_AM2000_MenuOptions& TMainMenu2000::Options()
{
    if (!InState(csLoading | csReading) && !Designing())
        FOptions.UpToDateColors();
    return FOptions;
}

void TMainMenu2000::SetAnimatedSkin(TCustomAnimatedSkin2000* value) { LinkAnimatedSkin(*this, FAnimatedSkin, value); }

void TMainMenu2000::ApplySkin(TCustomAnimatedSkin2000& skin)
{
    BeginMenuUpdate();
    TakeSkinLook(skin);
    skin.AssignTo(FOptions);
    if (TMenuBar2000* bar = MenuBar())
        bar->ApplyMenuBarOptions(skin.MenuBar());
    EndMenuUpdate();
    Refresh();
}

void TMainMenu2000::SkinFreed(TCustomAnimatedSkin2000& skin)
{
    // Only the linked skin clears the pointer; a notice from any other skin leaves it alone.
    if (FAnimatedSkin == &skin)
        FAnimatedSkin = nullptr;
}

void TMainMenu2000::Notification(TComponent* component, bool removing)
{
    TMainMenu::Notification(component, removing);
    if (!removing)
        return;
    if (component == FAnimatedSkin)
        SetAnimatedSkin(nullptr);
    if (component == StatusBar)
        StatusBar = nullptr;
    // Each field is checked on its own, so one list held in several fields clears all of them.
    for (TComponent** images : {&Images, &DisabledImages, &HotImages})
        if (*images == component)
            *images = nullptr;
}

TMenuBar2000* TMainMenu2000::MenuBar() const { return FindMenuBar(this); }

TMenuBar2000& TMainMenu2000::VisibleBar() const
{
    TMenuBar2000* bar = MenuBar();
    if (!bar)
        throw EMenuError(Format("The %s main menu component is not visible.", Name.c_str()));
    return *bar;
}

void TMainMenu2000::Refresh()
{
    if (InState(csLoading | csReading | csDestroying))
        return;
    if (TMenuBar2000* bar = MenuBar())
        bar->UpdateBar();
}

TMenuItem* TMainMenu2000::SelectedItem() const
{
    TMenuBar2000& bar = VisibleBar();
    if (!bar.DropDown().IsShowing())
        return bar.HotItem();
    // A drop-down form of another class, or one with no selected row (Selection below zero),
    // yields no item.
    auto* window = dynamic_cast<TPopupMenu2000Form*>(bar.DropDown().PopupForm());
    return window && window->Selection() >= 0 ? window->ItemAtRow(window->Selection()) : nullptr;
}

void TMainMenu2000::SelectItem(TMenuItem* item) { VisibleBar().SelectItem(item); }
