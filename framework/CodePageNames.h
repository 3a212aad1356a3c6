#pragma once
// File names the platform hands over in wide form, reached through the program's code page:
// the name itself when every character fits, else the platform's short name of the file.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

// The name as the code page holds it; empty when neither it nor a short name fits (a name
// with such characters that does not exist, or a volume without short names).
std::string CodePageName(std::wstring_view name);
// Says plainly which names cannot be opened; nothing for none.
void ReportUnreachableNames(HWND owner, const std::vector<std::wstring>& names);
// The name for showing: a short name that a file was reached by comes back as the file's real
// name, in wide characters; any other name as it is.
std::wstring RealName(const std::string& codePageName);
