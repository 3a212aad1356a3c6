#pragma once
// Puts items of one folder on the clipboard as the shell's "Shell IDList Array", as a cut or
// copy in the shell does; the shell controls mark them cut.
#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pvltest {

// The folder's list, then each item's last part relative to it. False when a name has no list.
inline bool PutShellItemsOnClipboard(const std::string& folder, const std::vector<std::string>& items)
{
    PIDLIST_ABSOLUTE parent = ILCreateFromPathA(folder.c_str());
    if (!parent)
        return false;
    const UINT parentSize = ILGetSize(parent);
    std::vector<std::vector<uint8_t>> children;
    for (const std::string& item : items) {
        PIDLIST_ABSOLUTE child = ILCreateFromPathA(item.c_str());
        if (!child) {
            ILFree(parent);
            return false;
        }
        const auto* last = reinterpret_cast<const uint8_t*>(ILFindLastID(child));
        children.emplace_back(last, last + ILGetSize(reinterpret_cast<PCUIDLIST_RELATIVE>(last)));
        ILFree(child);
    }
    // The count, the offsets of the folder and of each item, then the lists.
    const UINT header = static_cast<UINT>(4 * (2 + children.size()));
    UINT size = header + parentSize;
    std::vector<uint32_t> fields{static_cast<uint32_t>(children.size()), header};
    for (const auto& child : children) {
        fields.push_back(size);
        size += static_cast<UINT>(child.size());
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    std::memcpy(bytes, fields.data(), fields.size() * 4);
    std::memcpy(bytes + header, parent, parentSize);
    for (size_t i = 0; i < children.size(); ++i)
        std::memcpy(bytes + fields[2 + i], children[i].data(), children[i].size());
    GlobalUnlock(block);
    ILFree(parent);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(block);
        return false;
    }
    EmptyClipboard();
    SetClipboardData(RegisterClipboardFormatA("Shell IDList Array"), block);
    CloseClipboard();
    return true;
}

inline void EmptyTheClipboard()
{
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

}  // namespace pvltest
