#include "tests/support/LayoutCheck.h"

#include <algorithm>

namespace pvltest {

namespace {
std::string ClassOf(HWND wnd)
{
    char name[64] = {};
    GetClassNameA(wnd, name, sizeof name);
    return name;
}

std::string TextOf(HWND wnd)
{
    char text[256] = {};
    GetWindowTextA(wnd, text, sizeof text);
    return text;
}

std::string Describe(HWND wnd)
{
    return ClassOf(wnd) + " \"" + TextOf(wnd) + "\"";
}

bool ShownByStyle(HWND wnd)
{
    return (GetWindowLongA(wnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

// The room a caption has inside its control: a check box or radio button gives part to its box.
int CaptionRoom(HWND wnd, const RECT& r)
{
    const int width = r.right - r.left;
    if (lstrcmpiA(ClassOf(wnd).c_str(), "Button") != 0)
        return width;
    const LONG kind = GetWindowLongA(wnd, GWL_STYLE) & BS_TYPEMASK;
    switch (kind) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return width - GetSystemMetrics(SM_CXMENUCHECK) - 4;
    case BS_GROUPBOX: return width - 16;
    default: return width - 4;
    }
}

bool HasCaptionToFit(HWND wnd)
{
    const std::string cls = ClassOf(wnd);
    if (lstrcmpiA(cls.c_str(), "Static") == 0) {
        const LONG style = GetWindowLongA(wnd, GWL_STYLE);
        return (style & SS_TYPEMASK) <= SS_RIGHT && !(style & SS_CENTERIMAGE);
    }
    return lstrcmpiA(cls.c_str(), "Button") == 0;
}

void CheckChildren(HWND parent, const std::vector<TLayoutAllowance>& allowed, std::vector<std::string>& faults)
{
    RECT client{};
    GetClientRect(parent, &client);
    std::vector<std::pair<HWND, RECT>> shown;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!ShownByStyle(child))
            continue;
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        if (r.left < client.left || r.top < client.top || r.right > client.right || r.bottom > client.bottom)
            faults.push_back(Describe(child) + " lies outside " + Describe(parent));
        if (HasCaptionToFit(child) && !TextOf(child).empty() && TextWidth(child) > CaptionRoom(child, r))
            faults.push_back(Describe(child) + ": its caption is wider than the control");
        shown.emplace_back(child, r);
        CheckChildren(child, allowed, faults);
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            RECT overlap{};
            if (!IntersectRect(&overlap, &shown[i].second, &shown[j].second))
                continue;
            const HWND a = shown[i].first, b = shown[j].first;
            const bool allowedPair = std::any_of(allowed.begin(), allowed.end(), [&](const TLayoutAllowance& p) {
                return (p.A == a && p.B == b) || (p.A == b && p.B == a);
            });
            if (!allowedPair)
                faults.push_back(Describe(a) + " overlaps " + Describe(b) + " in " + Describe(parent));
        }
}
}

int TextWidth(HWND wnd)
{
    std::string text = TextOf(wnd);
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    const HDC dc = GetDC(wnd);
    const HFONT font = reinterpret_cast<HFONT>(SendMessageA(wnd, WM_GETFONT, 0, 0));
    const HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(wnd, dc);
    return size.cx;
}

std::vector<std::string> LayoutFaults(HWND parent, const std::vector<TLayoutAllowance>& MayOverlap)
{
    std::vector<std::string> faults;
    CheckChildren(parent, MayOverlap, faults);
    return faults;
}

}  // namespace pvltest
