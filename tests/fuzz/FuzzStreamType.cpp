// The type check of fetched bytes: a line of check bytes and the first bytes, both the server's
// or the registry's to choose; the answers stay within the bytes.
#include "tests/fuzz/FuzzTarget.h"

#include "engine/StreamTypeCore.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find('\n');
    const std::string line = text.substr(0, split);
    const std::string rest = split == std::string::npos ? std::string() : text.substr(split + 1);
    const std::vector<uint8_t> first(rest.begin(), rest.end());
    const int64_t length = first.empty() ? -1 : static_cast<int64_t>(first.size()) + first[0] % 3;
    CheckBytesMatch(line, first, length);
    CheckBytesMatch(line, first, -1);
    const std::string extension = ExtensionForContentType(line);
    FUZZ_CHECK(extension.empty() || extension[0] == '.');
    PlayListKindOf(extension, line, first);
    PlayListKindOf(line, "", first);
    return 0;
}
