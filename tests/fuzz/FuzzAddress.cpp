// Addresses as a person types them or a server names them: an address that parses has a host of
// a standard form and a request that keeps to its lines, whatever the text.
#include "tests/fuzz/FuzzTarget.h"

#include "engine/HttpCore.h"
#include "engine/NetAddress.h"

#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The first line is an address, the rest an entry of a list read from it.
    const size_t newline = text.find('\n');
    const std::string address = text.substr(0, newline);
    const std::string entry = newline == std::string::npos ? std::string() : text.substr(newline + 1);

    IsNetworkAddress(address);
    AddressExtension(address);
    AddressFileName(address);
    ShownName(address);
    const std::string resolved = ResolveAddress(address, entry);
    FUZZ_CHECK(!IsNetworkAddress(entry) || resolved == entry);

    for (const std::string& candidate : {address, resolved}) {
        TNetAddress parts;
        if (!ParseNetAddress(candidate, parts))
            continue;
        FUZZ_CHECK(!parts.Host.empty() && parts.Port != 0);
        FUZZ_CHECK(parts.Host.find_first_of(" []/?#@\"<>\\") == std::string::npos);
        FUZZ_CHECK(!parts.Target.empty() && parts.Target[0] == '/');
        for (const char c : parts.Target)
            FUZZ_CHECK(static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F);
        for (const bool proxy : {false, true}) {
            const std::string request = HttpGetRequest(parts, 0, proxy, -1, "\"v\r\nX: 1\"");
            // Request line, Host, User-Agent, Accept, Range, If-Range, Connection and the empty line.
            FUZZ_CHECK(std::count(request.begin(), request.end(), '\n') == 8);
            FUZZ_CHECK(std::count(request.begin(), request.end(), '\r') == 8);
            const std::string line = request.substr(0, request.find('\r'));
            FUZZ_CHECK(std::count(line.begin(), line.end(), ' ') == 2);
        }
    }
    return 0;
}
