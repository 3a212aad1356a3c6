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

// Asked of the window's own thread, so a window of another process answers too.
std::string TextOf(HWND wnd)
{
    char text[512] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutA(wnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 30000, &length);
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

bool IsClass(HWND wnd, const char* name)
{
    return lstrcmpiA(ClassOf(wnd).c_str(), name) == 0;
}

// The room a caption has inside its control: a check box or radio button gives part to its box.
int CaptionRoom(HWND wnd, int width)
{
    if (!IsClass(wnd, "Button"))
        return width;
    switch (GetWindowLongA(wnd, GWL_STYLE) & BS_TYPEMASK) {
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
    if (IsClass(wnd, "Static")) {
        const LONG style = GetWindowLongA(wnd, GWL_STYLE);
        return (style & SS_TYPEMASK) <= SS_RIGHT && !(style & SS_CENTERIMAGE);
    }
    return IsClass(wnd, "Button");
}

bool IsPushButton(HWND wnd)
{
    const LONG kind = GetWindowLongA(wnd, GWL_STYLE) & BS_TYPEMASK;
    return IsClass(wnd, "Button") && (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON);
}

// The space a caption takes at the control's font, laid out as the control lays it out (a
// label wraps its words, a button keeps one line), and the height of one line. A font of a
// window of another process cannot be read here unless it is one of the system's stock fonts:
// then nothing is measured (Known false), and the program's own tests measure that caption.
struct TExtent {
    bool Known = true;
    int Width = 0;
    int Lines = 0;
    int LineHeight = 1;
};

TExtent CaptionExtent(HWND wnd, int width)
{
    std::string text = TextOf(wnd);
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    const bool wraps = IsClass(wnd, "Static") || (GetWindowLongA(wnd, GWL_STYLE) & BS_MULTILINE);
    const HDC dc = GetDC(nullptr);
    LOGFONTA description{};
    const auto font = reinterpret_cast<HFONT>(SendMessageA(wnd, WM_GETFONT, 0, 0));
    const HFONT copy = font && GetObjectA(font, sizeof description, &description) ? CreateFontIndirectA(&description) : nullptr;
    if (font && !copy) {
        ReleaseDC(nullptr, dc);
        return TExtent{false};
    }
    // A control given no font draws with the dialog font the class library gives its controls.
    const HGDIOBJ old = SelectObject(dc, copy ? copy : GetStockObject(DEFAULT_GUI_FONT));
    RECT r{0, 0, wraps ? std::max(width, 1) : 10000, 0};
    DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    if (copy)
        DeleteObject(copy);
    ReleaseDC(nullptr, dc);
    const int line = std::max(1, static_cast<int>(metrics.tmHeight));
    return TExtent{true, r.right - r.left, (r.bottom - r.top + line - 1) / line, line};
}

bool Allowed(const std::vector<TLayoutAllowance>& allowed, HWND a, HWND b)
{
    const auto names = [](HWND wnd, const std::string& name) {
        return !name.empty() && (ClassOf(wnd) == name || TextOf(wnd) == name);
    };
    return std::any_of(allowed.begin(), allowed.end(), [&](const TLayoutAllowance& p) {
        return (p.A && ((p.A == a && p.B == b) || (p.A == b && p.B == a))) ||
               (names(a, p.NameA) && names(b, p.NameB)) || (names(b, p.NameA) && names(a, p.NameB));
    });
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
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        if (r.left < client.left || r.top < client.top || r.right > client.right || r.bottom > client.bottom)
            faults.push_back(Describe(child) + " lies outside " + Describe(parent));
        const std::string text = TextOf(child);
        if (IsPushButton(child) && text.empty() && !(GetWindowLongA(child, GWL_STYLE) & (BS_BITMAP | BS_ICON)))
            faults.push_back(Describe(child) + ": a button without caption or picture");
        const bool ownFont = std::any_of(allowed.begin(), allowed.end(), [&](const TLayoutAllowance& p) {
            return !p.A && !p.B && p.NameB.empty() && (p.NameA == text || p.NameA == ClassOf(child));
        });
        if (!ownFont && HasCaptionToFit(child) && !text.empty() &&
            (GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK) != BS_GROUPBOX) {
            RECT inside{};
            GetClientRect(child, &inside);
            const int room = CaptionRoom(child, inside.right);
            const TExtent extent = CaptionExtent(child, room);
            // A line a few pixels taller than the control still shows whole.
            const int linesShown = std::max(1, static_cast<int>((inside.bottom + extent.LineHeight / 3) / extent.LineHeight));
            if (extent.Known && (extent.Width > room || extent.Lines > linesShown))
                faults.push_back(Describe(child) + ": its caption needs " + std::to_string(extent.Width) + " pixels in " +
                                 std::to_string(extent.Lines) + " lines, the control gives " + std::to_string(room) +
                                 " in " + std::to_string(linesShown));
        }
        shown.emplace_back(child, r);
        CheckChildren(child, allowed, faults);
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            RECT overlap{};
            const HWND a = shown[i].first, b = shown[j].first;
            if (IntersectRect(&overlap, &shown[i].second, &shown[j].second) && !Allowed(allowed, a, b))
                faults.push_back(Describe(a) + " overlaps " + Describe(b) + " in " + Describe(parent));
        }
}
}  // namespace

std::vector<std::string> LayoutFaults(HWND parent, const std::vector<TLayoutAllowance>& MayOverlap)
{
    std::vector<std::string> faults;
    CheckChildren(parent, MayOverlap, faults);
    return faults;
}

}  // namespace pvltest
