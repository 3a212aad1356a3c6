#pragma once
// What kind of bytes an address gives, decided as for a file of that kind: the extension, the
// answer's content type standing in for a missing extension, the platform's "check bytes"
// patterns over the first bytes, and whether the address is a play list rather than media.
#include <cstdint>
#include <string>
#include <vector>

// One line of check bytes: groups of "offset,count,mask,value" (offset negative from the end,
// mask empty for all ones, mask and value in hexadecimal); every group of the line must match.
// A group that needs the length of an endless stream, or bytes not yet in, does not match.
bool CheckBytesMatch(const std::string& line, const std::vector<uint8_t>& first, int64_t length);

// The extension (".mp4") that stands for a content type; empty for one of no meaning here.
std::string ExtensionForContentType(const std::string& contentType);

enum class TPlayListKind { None, M3U, PLS };
// A play list by its extension, then its content type, then its first line.
TPlayListKind PlayListKindOf(const std::string& extension, const std::string& contentType, const std::vector<uint8_t>& first);
