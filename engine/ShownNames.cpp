/*
 * Gives a network address's shown name, or a file's real name without its folders.
 */
#include "engine/ShownNames.h"

#include "engine/NetAddress.h"
#include "framework/CodePageNames.h"
#include "framework/SysUtils.h"

std::wstring ShownRealName(const std::string& fileOrAddress)
{
    if (IsNetworkAddress(fileOrAddress))
        return AnsiToWide(ShownName(fileOrAddress));
    const std::wstring name = RealName(fileOrAddress);
    // With no separator, npos + 1 is 0 and the whole name is kept.
    return name.substr(name.find_last_of(L"\\/:") + 1);
}
