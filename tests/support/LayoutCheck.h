#pragma once
// What a person sees of a window's children: each lies inside its parent, no two visible
// siblings overlap, every push button shows a caption or a picture, and each caption fits its
// control at the control's own font. Works on windows of this process and of another one.
#include <windows.h>

#include <string>
#include <vector>

namespace pvltest {

// A pair of windows a design lays one over the other: given by their handles, or by their
// class names or texts (either may name either window). An allowance that names one window
// alone (NameA, nothing else) is a control that draws its caption in a font of its own, which
// another process cannot read: its caption is not measured here (the program's own tests do).
struct TLayoutAllowance {
    HWND A = nullptr;
    HWND B = nullptr;
    std::string NameA = {};
    std::string NameB = {};
};

// One line per fault, naming the controls (class and text); empty when the layout is sound.
// Children that are hidden by their own style are left out; those of a hidden page are
// checked as if it showed.
std::vector<std::string> LayoutFaults(HWND parent, const std::vector<TLayoutAllowance>& MayOverlap = {});

}  // namespace pvltest
