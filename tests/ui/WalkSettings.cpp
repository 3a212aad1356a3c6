// The settings dialog as the walk's rows reach it: opened from the main menu, a page chosen in
// its tree, controls found, changed and confirmed, and the stored setting checked.
#include "tests/ui/WalkSettings.h"

#include "tests/ui/RemoteControls.h"

#include "framework/SysUtils.h"

#include <algorithm>

namespace pvltest {

namespace {
constexpr int kSettingsRow = 6;  // of the main menu
}  // namespace

bool Checked(HWND button)
{
    return button && Ask(button, BM_GETCHECK) == BST_CHECKED;
}

// The settings dialog, opened from the main menu.
HWND OpenSettings(const TWalk& w)
{
    const HWND menu = w.MainMenu();
    if (!menu || !w.ChooseMenuRow(menu, {kSettingsRow}))
        return nullptr;
    return w.WaitWindow("TPvlForm", "Settings", 30000);
}

// A tree node by its captions from the top ("Advanced", "Network"), clicked as a person would.
std::string ShowPageFault;

bool ShowPage(HWND dialog, const std::vector<std::string>& path)
{
    const auto fault = [](const std::string& why) {
        ShowPageFault = why;
        return false;
    };
    const HWND tree = TWalk::Child(dialog, "SysTreeView32");
    if (!tree)
        return fault("no tree shows");
    auto node = reinterpret_cast<HTREEITEM>(Ask(tree, TVM_GETNEXTITEM, TVGN_ROOT));
    for (size_t level = 0; level < path.size(); ++level) {
        while (node && TreeItemText(tree, node) != path[level])
            node = reinterpret_cast<HTREEITEM>(Ask(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(node)));
        if (!node)
            return fault("no node \"" + path[level] + "\"");
        if (level + 1 < path.size())
            node = reinterpret_cast<HTREEITEM>(Ask(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(node)));
    }
    TRemoteMemory memory(tree, sizeof(RECT));
    memory.Write(&node, sizeof node);
    RECT r{};
    if (!Ask(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(memory.At())))
        return fault("the node has no place");
    memory.Read(&r, sizeof r);
    if (!ClickWindowAt(tree, (r.left + r.right) / 2, (r.top + r.bottom) / 2))
        return fault("the node cannot be reached: " + LastUnreachable);
    if (!PumpUntil([&] { return TreeSelection(tree) == node; }, 20000))
        return fault("the node is not selected");
    return true;
}

// A visible control of the dialog, waited for (a page shows after the tree's click).
HWND Control(HWND dialog, const std::string& className, const std::string& text)
{
    HWND found = nullptr;
    PumpUntil([&] { return (found = TWalk::Child(dialog, className, text)) != nullptr; }, 3000);
    return found;
}

// The visible controls of a class, top to bottom.
std::vector<HWND> Controls(HWND dialog, const std::string& className)
{
    std::vector<HWND> found = Children(dialog, [&](HWND wnd) { return IsWindowVisible(wnd) && SameText(WindowClass(wnd), className); });
    std::sort(found.begin(), found.end(), [](HWND a, HWND b) {
        RECT ra{}, rb{};
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
    });
    return found;
}

// Presses the dialog's Ok and waits until it has gone (the settings are written then).
std::string Confirm(HWND dialog)
{
    if (!TWalk::PressButton(dialog, "Ok"))
        return "no Ok button";
    return Expect(PumpUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 5000), "the dialog stays");
}

// One visit of the settings: the dialog opened, the page shown, `act` given the dialog, Ok
// pressed, then `check` (empty when it held).
std::string Visit(const TWalk& w, const std::vector<std::string>& page, const std::function<std::string(HWND)>& act,
                  const std::function<std::string()>& check)
{
    const HWND dialog = OpenSettings(w);
    if (!dialog)
        return "the settings do not show";
    if (!ShowPage(dialog, page))
        return "its page cannot be chosen in the tree";
    std::string outcome = act(dialog);
    if (!outcome.empty()) {
        TWalk::PressButton(dialog, "Cancel");
        PumpUntil([&] { return !IsWindowVisible(dialog); }, 5000);
        return outcome;
    }
    outcome = Confirm(dialog);
    if (!outcome.empty())
        return outcome;
    // The settings are written once the dialog has gone.
    PumpUntil([&] { return (outcome = check()).empty(); }, 3000);
    return outcome;
}

std::string IsSetting(const char* section, const char* name, int expected)
{
    const int value = ReadSetting(section, name);
    return Expect(value == expected, std::string(name) + " is " + std::to_string(value) + ", not " + std::to_string(expected));
}

// A check box of the page flipped: the setting becomes the opposite of what the box showed.
std::string FlipBox(const TWalk& w, const std::vector<std::string>& page, const char* caption, const char* section,
                    const char* name, bool inverted)
{
    bool was = false;
    return Visit(
        w, page,
        [&](HWND dialog) {
            const HWND box = Control(dialog, "Button", caption);
            if (!box)
                return std::string("no box \"") + caption + "\"";
            was = Checked(box);
            ClickWindow(box);
            return Expect(PumpUntil([&] { return Checked(box) != was; }, 2000), "the box did not change");
        },
        [&] { return IsSetting(section, name, (!was) != inverted ? 1 : 0); });
}

// A radio button of the page chosen: the setting takes its index.
std::string ChooseRadio(const TWalk& w, const std::vector<std::string>& page, const char* caption, const char* section,
                        const char* name, int index)
{
    return Visit(
        w, page,
        [&](HWND dialog) {
            const HWND radio = Control(dialog, "Button", caption);
            if (!radio)
                return std::string("no button \"") + caption + "\"";
            if (!IsWindowEnabled(radio))
                return std::string("it is disabled");
            ClickWindow(radio);
            return Expect(PumpUntil([&] { return Checked(radio); }, 2000), "it is not chosen");
        },
        [&] { return IsSetting(section, name, index); });
}

// The page's n-th number box (top to bottom) given a new number.
std::string TypeNumber(const TWalk& w, const std::vector<std::string>& page, size_t nth, const char* section,
                       const char* name, int number, const std::function<void(HWND)>& before)
{
    return Visit(
        w, page,
        [&](HWND dialog) {
            if (before)
                before(dialog);
            const std::vector<HWND> edits = Controls(dialog, "Edit");
            if (edits.size() <= nth)
                return "the page has " + std::to_string(edits.size()) + " number boxes";
            if (!IsWindowEnabled(edits[nth]))
                return std::string("the number box is disabled");
            return Expect(TypeInto(edits[nth], std::to_string(number)), "the number was not taken");
        },
        [&] { return IsSetting(section, name, number); });
}

}  // namespace pvltest
