/*
 * Decides what kind of bytes a file or address holds. CheckBytesMatch tests one line of check-byte
 * groups against the bytes read so far, ExtensionForContentType maps a content type to an
 * extension, and PlayListKindOf tells an M3U or PLS list from media. PlayListKindOf goes through
 * ExtensionForContentType, so a content type counts as a play list only when the table maps it to
 * ".m3u" or ".pls". The hex reader in the unnamed namespace serves CheckBytesMatch for both masks
 * and values.
 */
#include "engine/StreamTypeCore.h"

#include "framework/SysUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// Hexadecimal digits two to a byte, `count` bytes; a lone last digit is a byte of its own.
bool HexBytes(const std::string& text, size_t count, std::vector<uint8_t>& bytes)
{
    // Zero-filled first, so digits that run out early leave the remaining bytes zero: "12" with
    // count 3 gives the bytes 12, 00, 00.
    bytes.assign(count, 0);
    size_t digit = 0;
    for (size_t i = 0; i < count && digit < text.size(); ++i) {
        int value = 0;
        // Takes up to two digits per byte; tolower lets 'A' to 'F' use the 'a'-based branch below.
        for (int half = 0; half < 2 && digit < text.size(); ++half, ++digit) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[digit])));
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return false;
            value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10);
        }
        bytes[i] = static_cast<uint8_t>(value);
    }
    // False when digits remain after count bytes, so "1234" with count 1 fails.
    return digit == text.size();
}

}  // namespace

bool CheckBytesMatch(const std::string& line, const std::vector<uint8_t>& first, int64_t length)
{
    // Splits on every comma and trims each field; an empty line still yields one empty field,
    // which the multiple-of-four check then rejects.
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        fields.push_back(Trim(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (fields.empty() || fields.size() % 4 != 0)
        return false;
    // Each group is offset, count, mask, value; the first group that fails to parse or match ends
    // the test with false.
    for (size_t group = 0; group < fields.size(); group += 4) {
        char* end = nullptr;
        const long long offsetValue = std::strtoll(fields[group].c_str(), &end, 10);
        // strtoll must use the whole field, so "12x" or an empty field fails.
        if (fields[group].empty() || *end != '\0')
            return false;
        const long long countValue = std::strtoll(fields[group + 1].c_str(), &end, 10);
        // Count must be 1 to 4096.
        if (fields[group + 1].empty() || *end != '\0' || countValue <= 0 || countValue > 4096)
            return false;
        const size_t count = static_cast<size_t>(countValue);
        int64_t offset = offsetValue;
        // A negative offset counts from the end: -4 with length 100 gives 96. With an unknown
        // length (negative) the group cannot be placed and fails.
        if (offset < 0) {
            if (length < 0)
                return false;
            offset += length;
        }
        // The whole range must lie in the bytes read so far: offset 96 with count 4 needs at least
        // 100 bytes in first.
        if (offset < 0 || static_cast<uint64_t>(offset) + count > first.size())
            return false;
        std::vector<uint8_t> mask;
        std::vector<uint8_t> value;
        // An empty mask compares every bit.
        if (fields[group + 2].empty())
            mask.assign(count, 0xFF);
        else if (!HexBytes(fields[group + 2], count, mask))
            return false;
        if (!HexBytes(fields[group + 3], count, value))
            return false;
        // Only bits set in the mask are compared: mask F0 with value 30 accepts any byte from 30
        // to 3F in hexadecimal.
        for (size_t i = 0; i < count; ++i)
            if ((first[static_cast<size_t>(offset) + i] & mask[i]) != (value[i] & mask[i]))
                return false;
    }
    return true;
}

std::string ExtensionForContentType(const std::string& contentType)
{
    static const struct {
        const char* Type;
        const char* Extension;
    } table[] = {
        {"video/mp4", ".mp4"},        {"audio/mp4", ".m4a"},         {"audio/x-m4a", ".m4a"},
        {"audio/mpeg", ".mp3"},       {"audio/mp3", ".mp3"},         {"audio/mpeg3", ".mp3"},
        {"audio/x-mpeg", ".mp3"},     {"audio/aac", ".aac"},         {"audio/aacp", ".aac"},
        {"audio/x-aac", ".aac"},      {"video/x-msvideo", ".avi"},   {"video/avi", ".avi"},
        {"video/msvideo", ".avi"},    {"audio/wav", ".wav"},         {"audio/x-wav", ".wav"},
        {"audio/wave", ".wav"},       {"video/mpeg", ".mpg"},        {"video/x-matroska", ".mkv"},
        {"audio/x-matroska", ".mka"}, {"video/webm", ".webm"},       {"audio/webm", ".webm"},
        {"audio/ogg", ".ogg"},        {"application/ogg", ".ogg"},   {"video/ogg", ".ogv"},
        {"video/quicktime", ".mov"},  {"video/x-flv", ".flv"},       {"audio/flac", ".flac"},
        {"audio/x-flac", ".flac"},    {"video/x-ms-asf", ".asf"},    {"video/x-ms-wmv", ".wmv"},
        {"audio/x-ms-wma", ".wma"},   {"audio/x-mpegurl", ".m3u"},   {"audio/mpegurl", ".m3u"},
        {"application/x-mpegurl", ".m3u"}, {"audio/x-scpls", ".pls"}, {"application/pls+xml", ".pls"},
        {"video/3gpp", ".3gp"},       {"audio/basic", ".au"},        {"audio/aiff", ".aiff"},
        {"audio/x-aiff", ".aiff"},
    };
    // The trimmed, lower-cased text must equal a table entry whole; anything else, an empty type
    // included, gives an empty extension.
    const std::string type = LowerCase(Trim(contentType));
    for (const auto& entry : table)
        if (type == entry.Type)
            return entry.Extension;
    return {};
}

TPlayListKind PlayListKindOf(const std::string& extension, const std::string& contentType, const std::vector<uint8_t>& first)
{
    // The extension decides first and its case does not matter: ".M3U8" is M3U.
    const std::string ext = LowerCase(extension);
    if (ext == ".m3u" || ext == ".m3u8")
        return TPlayListKind::M3U;
    if (ext == ".pls")
        return TPlayListKind::PLS;
    // Without a play-list extension the content type goes through the same table, so
    // "audio/x-mpegurl" gives M3U.
    const std::string byType = ExtensionForContentType(contentType);
    if (byType == ".m3u")
        return TPlayListKind::M3U;
    if (byType == ".pls")
        return TPlayListKind::PLS;
    // At most the first 64 bytes are looked at, and first may hold fewer.
    std::string start(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(first.size(), 64)));
    // Three leading marker bytes, when present, are dropped so the text test starts at the first
    // line's own characters.
    if (start.size() >= 3 && static_cast<unsigned char>(start[0]) == 0xEF && static_cast<unsigned char>(start[1]) == 0xBB &&
        static_cast<unsigned char>(start[2]) == 0xBF)
        start.erase(0, 3);
    // Keeps only the first line, up to CR or LF, trimmed and lower-cased: "#EXTM3U\r\n..." becomes
    // "#extm3u".
    start = LowerCase(Trim(start.substr(0, start.find_first_of("\r\n"))));
    // M3U needs only the prefix, so trailing text on the line still counts; PLS needs the line to
    // be exactly "[playlist]".
    if (start.rfind("#extm3u", 0) == 0)
        return TPlayListKind::M3U;
    if (start == "[playlist]")
        return TPlayListKind::PLS;
    return TPlayListKind::None;
}
