#pragma once
// The settings dialog as the walk's rows reach it: opened from the main menu, a page chosen in
// its tree, controls found, changed and confirmed, and the stored setting checked.
#include "tests/ui/WalkParts.h"

#include <functional>
#include <string>
#include <vector>

namespace pvltest {

bool Checked(HWND button);
// The settings dialog, opened from the main menu (a second time when a loaded machine let the
// first choice miss).
HWND OpenSettings(const TWalk& w);
// A tree node by its captions from the top ("Advanced", "Network"), clicked as a person would.
bool ShowPage(HWND dialog, const std::vector<std::string>& path);
extern std::string ShowPageFault;  // why the last ShowPage failed
// A visible control of the dialog, waited for (a page shows after the tree's click).
HWND Control(HWND dialog, const std::string& className, const std::string& text = {});
// The visible controls of a class, top to bottom.
std::vector<HWND> Controls(HWND dialog, const std::string& className);
// Presses the dialog's Ok and waits until it has gone (the settings are written then).
std::string Confirm(HWND dialog);
// One visit of the settings: the dialog opened, the page shown, `act` given the dialog, Ok
// pressed, then `check` (empty when it held).
std::string Visit(const TWalk& w, const std::vector<std::string>& page, const std::function<std::string(HWND)>& act,
                  const std::function<std::string()>& check);
std::string IsSetting(const char* section, const char* name, int expected);
// A check box of the page flipped: the setting becomes the opposite of what the box showed.
std::string FlipBox(const TWalk& w, const std::vector<std::string>& page, const char* caption, const char* section,
                    const char* name, bool inverted = false);
// A radio button of the page chosen: the setting takes its index.
std::string ChooseRadio(const TWalk& w, const std::vector<std::string>& page, const char* caption, const char* section,
                        const char* name, int index);
// The page's n-th number box (top to bottom) given a new number.
std::string TypeNumber(const TWalk& w, const std::vector<std::string>& page, size_t nth, const char* section,
                       const char* name, int number, const std::function<void(HWND)>& before = {});

}  // namespace pvltest
