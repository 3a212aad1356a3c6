/*
 * Converts wide file names to the ANSI code page without best-fit substitution. When a name's
 * characters do not fit, it falls back to the file's short name, and it maps such short names back
 * to the long name for display. ReportUnreachableNames tells the user about names that neither
 * route could reach.
 */
#include "framework/CodePageNames.h"

#include "framework/SysUtils.h"

namespace {

// The text in the code page, or empty when a character has no place in it.
std::string ExactlyInCodePage(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    BOOL lost = FALSE;
    // With WC_NO_BEST_FIT_CHARS, any character without an exact place sets lost. This first call
    // only measures the size.
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0, nullptr, &lost);
    if (size <= 0 || lost)
        return {};
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, result.data(), size, nullptr, &lost);
    // The second conversion checks lost again, so no result with a substituted character is
    // returned.
    return lost ? std::string() : result;
}

}  // namespace

std::string CodePageName(std::wstring_view name)
{
    // An empty name returns empty at once, and a name that fits comes back as it is; only other
    // names reach the disk.
    if (std::string exact = ExactlyInCodePage(name); !exact.empty() || name.empty())
        return exact;
    const std::wstring full(name);
    // The first call returns the size that the buffer needs, and it fails for a file that does not
    // exist.
    const DWORD size = GetShortPathNameW(full.c_str(), nullptr, 0);
    if (size == 0)
        return {};
    std::wstring shortName(size, L'\0');
    const DWORD written = GetShortPathNameW(full.c_str(), shortName.data(), size);
    // written excludes the terminator, so written >= size means the name no longer fits the buffer
    // that was measured.
    if (written == 0 || written >= size)
        return {};
    shortName.resize(written);
    return ExactlyInCodePage(shortName);
}

std::wstring RealName(const std::string& codePageName)
{
    std::wstring name = AnsiToWide(codePageName);
    // Only a short name has a "~"; any other name costs no look at the disk.
    if (name.find(L'~') == std::wstring::npos)
        return name;
    const DWORD size = GetLongPathNameW(name.c_str(), nullptr, 0);
    // On any failure, the name comes back as the code page gave it.
    if (size == 0)
        return name;
    std::wstring longName(size, L'\0');
    const DWORD written = GetLongPathNameW(name.c_str(), longName.data(), size);
    if (written == 0 || written >= size)
        return name;
    longName.resize(written);
    return longName;
}

void ReportUnreachableNames(HWND owner, const std::vector<std::wstring>& names)
{
    if (names.empty())
        return;
    // The wording follows the count of names, and each name is added on its own line under it.
    std::wstring text = names.size() == 1 ? L"This file name cannot be opened, its characters are not in the system's code page:"
                                          : L"These file names cannot be opened, their characters are not in the system's code page:";
    for (const std::wstring& name : names)
        text += L"\r\n" + name;
    MessageBoxW(owner, text.c_str(), L"Parvolux", MB_OK | MB_ICONERROR);
}
