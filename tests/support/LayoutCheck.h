#pragma once
// What a person sees of a window's children: each lies inside its parent, no two visible
// siblings overlap, and each caption fits its control at the control's own font.
#include <windows.h>

#include <string>
#include <vector>

namespace pvltest {

// One line per fault, naming the window and the controls (class and text); empty when the
// layout is sound. Children that are hidden by their own style are left out; those of a
// hidden page are checked as if it showed. `MayOverlap` names pairs of windows a design lays
// one over the other.
struct TLayoutAllowance {
    HWND A = nullptr;
    HWND B = nullptr;
};
std::vector<std::string> LayoutFaults(HWND parent, const std::vector<TLayoutAllowance>& MayOverlap = {});

// The width a window's text takes at its own font.
int TextWidth(HWND wnd);

}  // namespace pvltest
