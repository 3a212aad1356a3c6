/*
 * Shows the system's open and save file dialogs, and a yes/no message box, on behalf of a
 * TOpenDialog description. The dialog's options become system flags, its "|"-separated filter
 * becomes the zero-separated list the dialog reads, and a 32768-character buffer receives the
 * chosen name or names. Saving goes through the narrow dialog. Opening goes through the wide one,
 * and each chosen name is then turned back into a code-page name by CodePageName; names it cannot
 * express are passed to ReportUnreachableNames and left out. Each dialog entry point is looked up
 * once, on its first use.
 */
#include "FileDialogs.h"

#include "CodePageNames.h"
#include "SysUtils.h"
#include "WinHandles.h"

#include <commdlg.h>

#include <cwchar>
#include <vector>

namespace {

// The dialog library is loaded when a dialog is first shown, not with the program: it brings
// the printing stack with it, which a start need not wait for.
template <typename T>
T DialogEntry(const char* name)
{
    // Each instantiation of this template has its own static, so the library is loaded once per
    // entry type; the loader's reference count makes the repeated loads share one module.
    static const HMODULE library = LoadLibraryA("comdlg32.dll");
    return EntryPoint<T>(library, name);
}

BOOL OpenFileNameA(OPENFILENAMEA* open, bool save)
{
    using TEntry = BOOL(WINAPI*)(OPENFILENAMEA*);
    static const TEntry openEntry = DialogEntry<TEntry>("GetOpenFileNameA");
    static const TEntry saveEntry = DialogEntry<TEntry>("GetSaveFileNameA");
    // A missing entry point gives FALSE, the same answer as a cancelled dialog.
    const TEntry entry = save ? saveEntry : openEntry;
    return entry ? entry(open) : FALSE;
}

BOOL OpenFileNameW(OPENFILENAMEW* open)
{
    using TEntry = BOOL(WINAPI*)(OPENFILENAMEW*);
    static const TEntry entry = DialogEntry<TEntry>("GetOpenFileNameW");
    return entry ? entry(open) : FALSE;
}

// The dialog's options as the system's flags, the several-files choice only where it is asked.
DWORD DialogFlags(const TOpenDialog& Dialog, bool several)
{
    DWORD flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
    if (Dialog.Options.count(ofHideReadOnly))
        flags |= OFN_HIDEREADONLY;
    if (Dialog.Options.count(ofFileMustExist))
        flags |= OFN_FILEMUSTEXIST;
    if (Dialog.Options.count(ofPathMustExist))
        flags |= OFN_PATHMUSTEXIST;
    if (Dialog.Options.count(ofEnableSizing))
        flags |= OFN_ENABLESIZING;
    // Multi-select is asked only when the caller collects several names, since the system then
    // returns a folder followed by names rather than one full path.
    if (several && Dialog.Options.count(ofAllowMultiSelect))
        flags |= OFN_ALLOWMULTISELECT;
    return flags;
}

bool RunFileDialog(const TOpenDialog& Dialog, HWND Owner, bool Save, std::string& FileName,
                   std::vector<std::string>* FileNames = nullptr)
{
    // "a|b|c|d" becomes "a\0b\0c\0d\0\0".
    std::string filter = Dialog.Filter;
    // A trailing "|" is dropped so that it does not turn into an empty string ahead of the
    // terminator: "Text|*.txt|" becomes "Text\0*.txt\0\0".
    if (!filter.empty() && filter.back() == '|')
        filter.pop_back();
    for (char& c : filter)
        if (c == '|')
            c = '\0';
    filter.append(2, '\0');
    // 32768 characters leave room for a long list of several names; at most size - 1 are copied
    // in, so the buffer always keeps a closing zero.
    std::vector<char> name(32768, '\0');
    FileName.copy(name.data(), std::min(FileName.size(), name.size() - 1));
    OPENFILENAMEA open{};
    open.lStructSize = sizeof open;
    open.hwndOwner = Owner;
    open.lpstrFilter = filter.c_str();
    open.nFilterIndex = static_cast<DWORD>(Dialog.FilterIndex);
    open.lpstrFile = name.data();
    open.nMaxFile = static_cast<DWORD>(name.size());
    open.lpstrInitialDir = Dialog.InitialDir.empty() ? nullptr : Dialog.InitialDir.c_str();
    open.lpstrTitle = Dialog.Title.empty() ? nullptr : Dialog.Title.c_str();
    open.lpstrDefExt = Dialog.DefaultExt.empty() ? nullptr : Dialog.DefaultExt.c_str();
    open.Flags = DialogFlags(Dialog, FileNames != nullptr);
    const BOOL chosen = OpenFileNameA(&open, Save);
    if (!chosen)
        return false;
    // With one file the buffer holds its full path; with several, this first string is the folder.
    FileName = name.data();
    if (FileNames) {
        // Several files: the folder, then each name, each ending in a zero, then one more.
        FileNames->clear();
        // Example: "C:\dir\0a.txt\0b.txt\0\0" gives "C:\dir\a.txt" and "C:\dir\b.txt".
        const char* next = name.data() + FileName.size() + 1;
        while (*next) {
            const std::string file = next;
            FileNames->push_back(FileName + (FileName.back() == '\\' ? "" : "\\") + file);
            next += file.size() + 1;
        }
        // When only one file is picked, the buffer holds just its full path, the loop finds
        // nothing, and that path is the result.
        if (FileNames->empty())
            FileNames->push_back(FileName);
    }
    return true;
}

// The open dialog in its wide form, so that a chosen name with characters outside the code page
// is read through its short name; the names the code page cannot reach are reported and left out.
bool RunOpenDialog(const TOpenDialog& Dialog, HWND Owner, std::vector<std::string>& FileNames, bool Multiple,
                   const std::string& Initial = {})
{
    std::wstring filter = AnsiToWide(Dialog.Filter);
    if (!filter.empty() && filter.back() == L'|')
        filter.pop_back();
    for (wchar_t& c : filter)
        if (c == L'|')
            c = L'\0';
    filter.append(2, L'\0');
    const std::wstring initialDir = AnsiToWide(Dialog.InitialDir), title = AnsiToWide(Dialog.Title),
                       defaultExt = AnsiToWide(Dialog.DefaultExt);
    std::vector<wchar_t> name(32768, L'\0');
    const std::wstring initial = AnsiToWide(Initial);
    // The caller's current name preselects the file in the dialog.
    initial.copy(name.data(), std::min(initial.size(), name.size() - 1));
    OPENFILENAMEW open{};
    open.lStructSize = sizeof open;
    open.hwndOwner = Owner;
    open.lpstrFilter = filter.c_str();
    open.nFilterIndex = static_cast<DWORD>(Dialog.FilterIndex);
    open.lpstrFile = name.data();
    open.nMaxFile = static_cast<DWORD>(name.size());
    open.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    open.lpstrTitle = title.empty() ? nullptr : title.c_str();
    open.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    open.Flags = DialogFlags(Dialog, Multiple);
    if (!OpenFileNameW(&open))
        return false;
    // Several files: the folder, then each name, each ending in a zero, then one more.
    std::vector<std::wstring> chosen;
    const std::wstring first = name.data();
    // With Multiple false the loop does not run and the single full path is used.
    for (const wchar_t* next = name.data() + first.size() + 1; Multiple && *next; next += wcslen(next) + 1)
        chosen.push_back(first + (first.back() == L'\\' ? L"" : L"\\") + next);
    if (chosen.empty())
        chosen.push_back(first);
    FileNames.clear();
    std::vector<std::wstring> unreachable;
    for (const std::wstring& file : chosen) {
        // An empty result means the name has no form in the code page.
        std::string reached = CodePageName(file);
        if (reached.empty())
            unreachable.push_back(file);
        else
            FileNames.push_back(std::move(reached));
    }
    ReportUnreachableNames(Owner, unreachable);
    // False when every chosen name was unreachable, so the caller sees the same result as after a
    // cancel.
    return !FileNames.empty();
}

}  // namespace

bool ExecuteOpenDialog(const TOpenDialog& Dialog, HWND Owner, std::string& FileName)
{
    std::vector<std::string> names;
    // The current FileName is passed as the dialog's initial name.
    if (!RunOpenDialog(Dialog, Owner, names, false, FileName))
        return false;
    // RunOpenDialog returns true only with a non-empty list, so front() has an element here.
    FileName = names.front();
    return true;
}

bool ExecuteOpenDialog(const TOpenDialog& Dialog, HWND Owner, std::vector<std::string>& FileNames)
{
    return RunOpenDialog(Dialog, Owner, FileNames, true);
}

bool ExecuteSaveDialog(const TOpenDialog& Dialog, HWND Owner, std::string& FileName)
{
    return RunFileDialog(Dialog, Owner, true, FileName);
}

bool AskYesNo(HWND Owner, const std::string& Text, const std::string& Caption)
{
    // True only when Yes was pressed; No, or any other way of closing the box, gives false.
    return MessageBoxA(Owner, Text.c_str(), Caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}
