/*
 * Builds the GET request and reads what comes back, without a socket. Bytes go to
 * THttpHeadReader::Feed, which uses HttpHeadLength to find where a head ends and ParseHttpHead to
 * fill a THttpHead, and which loops past interim answers; the bytes after the final head stay for
 * the body. When the head says Chunked, the caller feeds those bytes and the rest to
 * THttpChunkDecoder. The decoder is a byte-at-a-time state machine that keeps its state across
 * calls, so any split of the input gives the same body. Every number taken from the server goes
 * through ParseCount, which bounds its length.
 */
#include "engine/HttpCore.h"

#include "framework/SysUtils.h"

#include <algorithm>
#include <cctype>

namespace {

// A decimal number of at most 18 digits (so that it fits), nothing else around it.
bool ParseCount(const std::string& text, int64_t& value)
{
    // Eighteen digits stay below 10^18, under what an int64_t holds, so the sum cannot overflow; a
    // sign, a space or empty text is refused.
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// "bytes a-b/total" or "bytes a-b/*".
void ParseContentRange(const std::string& text, THttpHead& head)
{
    const std::string value = LowerCase(Trim(text));
    if (value.rfind("bytes ", 0) != 0)
        return;
    const size_t dash = value.find('-', 6);
    const size_t slash = value.find('/', 6);
    if (dash == std::string::npos || slash == std::string::npos || slash < dash)
        return;
    int64_t start = 0;
    int64_t end = 0;
    if (!ParseCount(Trim(value.substr(6, dash - 6)), start) || !ParseCount(value.substr(dash + 1, slash - dash - 1), end) ||
        end < start)
        return;
    head.RangeStart = start;
    int64_t total = 0;
    // A total not above the end could not hold the range, so it is ignored; the head itself is not
    // refused.
    if (ParseCount(value.substr(slash + 1), total) && total > end)
        head.RangeTotal = total;
}

// The items of a header's comma-separated list, trimmed, empty ones left out.
std::vector<std::string> ListItems(const std::string& value)
{
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t comma = value.find(',', start);
        // With no comma left the rest of the text is the item: " a, ,b" gives {"a", "b"}.
        const std::string item = Trim(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!item.empty())
            items.push_back(item);
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

}  // namespace

std::string HttpGetRequest(const TNetAddress& address, int64_t offset, bool viaProxy, int64_t last, const std::string& ifRange)
{
    // Through a proxy the request line carries the absolute form, otherwise only the target.
    std::string request = "GET " + (viaProxy ? address.AbsoluteForm() : address.Target) + " HTTP/1.1\r\n";
    request += "Host: " + address.HostHeader() + "\r\n";
    request += "User-Agent: Parvolux/1.0\r\n";
    request += "Accept: */*\r\n";
    // A last below offset leaves the range open: offset 500 and last -1 give "bytes=500-", while
    // offset 0 and last 99 give "bytes=0-99".
    request += "Range: bytes=" + std::to_string(offset) + "-" + (last >= offset ? std::to_string(last) : std::string()) + "\r\n";
    if (!ifRange.empty())
        request += "If-Range: " + PrintableText(ifRange) + "\r\n";
    request += "Connection: close\r\n";
    request += "\r\n";
    return request;
}

std::string THttpHead::Header(const std::string& name) const
{
    const std::string wanted = LowerCase(name);
    // Compared case-insensitively in order, so the first of repeated headers wins.
    for (const auto& [key, value] : Headers)
        if (LowerCase(key) == wanted)
            return value;
    return {};
}

size_t HttpHeadLength(const char* data, size_t size)
{
    // Servers of old radios end lines with a bare LF.
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\n')
            continue;
        // An LF at the very start, or right after a lone CR, is an empty first line; it closes the
        // head at once, and the parse then refuses it.
        if (i == 0 || (i == 1 && data[0] == '\r'))
            return i + 1;
        // Two LFs in a row, or LF CR LF, end the head; CR LF CR LF is caught by the second of
        // these tests.
        if (data[i - 1] == '\n')
            return i + 1;
        if (i >= 2 && data[i - 1] == '\r' && data[i - 2] == '\n')
            return i + 1;
    }
    // With no end found, 0 asks for more bytes until MaxHttpHead is reached; from then on the
    // whole buffer is returned, and ParseHttpHead refuses it by its size.
    return size >= MaxHttpHead ? size : 0;
}

bool ParseHttpHead(const std::string& text, THttpHead& head)
{
    // Cleared first, so a refused head keeps no fields from an earlier one.
    head = THttpHead{};
    // A head that reached the bound had no end within it.
    if (text.size() >= MaxHttpHead)
        return false;
    size_t lineEnd = text.find('\n');
    if (lineEnd == std::string::npos)
        return false;
    const std::string statusLine = Trim(PrintableText(text.substr(0, lineEnd)));
    // "HTTP/1.1 200 OK" or "ICY 200 OK".
    const size_t space = statusLine.find(' ');
    if (space == std::string::npos)
        return false;
    const std::string protocol = statusLine.substr(0, space);
    if (protocol == "ICY")
        head.Icy = true;
    else if (protocol.rfind("HTTP/", 0) != 0)
        return false;
    const std::string rest = Trim(statusLine.substr(space + 1));
    int64_t status = 0;
    // The status must be exactly three digits, at least 100, and be followed by a space or
    // nothing: "200 OK" gives 200 with Reason "OK", while "2000" is refused.
    if (rest.size() < 3 || !ParseCount(rest.substr(0, 3), status) || status < 100 || (rest.size() > 3 && rest[3] != ' '))
        return false;
    head.Status = static_cast<int>(status);
    head.Reason = rest.size() > 4 ? rest.substr(4) : std::string();

    // Each line ends at LF; a CR left before it becomes a space in PrintableText and is trimmed
    // away. The first empty line ends the headers.
    for (size_t start = lineEnd + 1; start < text.size(); start = lineEnd + 1) {
        lineEnd = text.find('\n', start);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        const std::string line = Trim(PrintableText(text.substr(start, lineEnd - start)));
        if (line.empty())
            break;
        const size_t colon = line.find(':');
        // A line without a colon, or one starting with it, refuses the whole head.
        if (colon == std::string::npos || colon == 0)
            return false;
        head.Headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }

    bool icyHeaders = false;
    std::vector<std::string> codings;
    for (const auto& [name, value] : head.Headers) {
        const std::string key = LowerCase(name);
        if (key == "content-length") {
            // Repeats of one length are the same length; two lengths are no length at all.
            for (const std::string& item : ListItems(value)) {
                int64_t length = 0;
                // "10, 10" gives 10, while "10, 12", or a second header carrying another length,
                // refuses the head.
                if (!ParseCount(item, length) || (head.ContentLength >= 0 && length != head.ContentLength))
                    return false;
                head.ContentLength = length;
            }
        } else if (key == "transfer-encoding") {
            for (const std::string& item : ListItems(value))
                codings.push_back(LowerCase(item));
        } else if (key == "content-range") {
            ParseContentRange(value, head);
        } else if (key == "content-type") {
            // "Text/HTML; charset=x" becomes "text/html".
            head.ContentType = LowerCase(Trim(value.substr(0, value.find(';'))));
        } else if (key == "location") {
            head.Location = value;
        } else if (key.rfind("icy-", 0) == 0) {
            icyHeaders = true;
            int64_t rate = 0;
            // Only the number before any comma counts, and only when it is under 100000.
            if (key == "icy-br" && ParseCount(value.substr(0, value.find(',')), rate) && rate < 100000)
                head.IcyBitrate = static_cast<int>(rate);
        }
    }
    // Only chunks, last, are taken apart; a body in another coding could not be played.
    for (size_t i = 0; i < codings.size(); ++i) {
        // "gzip, chunked" is refused; "chunked, identity" is refused because chunked is not last;
        // "identity" alone leaves Chunked false.
        if (codings[i] == "chunked" && i + 1 == codings.size())
            head.Chunked = true;
        else if (codings[i] != "identity")
            return false;
    }
    // A chunked body's length is what its chunks say.
    if (head.Chunked)
        head.ContentLength = -1;
    // A radio's headers on a body of known length are only its name: the body ends.
    head.Icy = head.Icy || (icyHeaders && head.ContentLength < 0);
    return true;
}

THttpHeadReader::TState THttpHeadReader::Feed(const uint8_t* data, size_t size)
{
    // Once Done or Bad, further bytes are ignored and the same state is returned.
    if (FState != TState::More)
        return FState;
    FBytes.append(reinterpret_cast<const char*>(data), size);
    for (;;) {
        const size_t length = HttpHeadLength(FBytes.data(), FBytes.size());
        if (length == 0)
            return FState;
        // The head is parsed on its own and then cut off, so FBytes then starts with whatever
        // followed it: another head or the body.
        if (!ParseHttpHead(FBytes.substr(0, length), FHead))
            return FState = TState::Bad;
        FBytes.erase(0, length);
        // "100 Continue" and the like come before the answer; 101 would change the protocol.
        if (FHead.Status >= 200 || FHead.Status == 101 || FHead.Icy)
            return FState = TState::Done;
        // However the bytes are cut, a server that sends interim answers without end is refused.
        if (++FInterims > MaxInterimHeads)
            return FState = TState::Bad;
    }
}

std::string PrintableText(const std::string& text)
{
    std::string printable = text;
    for (char& c : printable)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return printable;
}

size_t THttpChunkDecoder::Feed(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    size_t i = 0;
    // Stops at Done or Failed, so the returned count tells the caller where the chunked body's
    // bytes end.
    while (i < size && FState != TState::Done && FState != TState::Failed) {
        const char c = static_cast<char>(data[i]);
        switch (FState) {
        case TState::Size:
            if (std::isxdigit(static_cast<unsigned char>(c))) {
                // At most 15 hex digits, 60 bits, so FRemaining cannot overflow; leading zeros
                // count toward the limit too.
                if (++FDigits > 15) {
                    FState = TState::Failed;
                    break;
                }
                const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
                FRemaining = FRemaining * 16 + static_cast<uint64_t>(digit);
            } else if (FDigits > 0 && (c == ';' || c == ' ' || c == '\t')) {
                FState = TState::Extension;
            } else if (FDigits > 0 && c == '\r') {
                FState = TState::SizeEnd;
            } else if (FDigits > 0 && c == '\n') {
                // A bare LF ends the size line just as CR LF does; size 0 marks the last chunk and
                // leads to the trailer.
                FState = FRemaining == 0 ? TState::Trailer : TState::Data;
            } else {
                FState = TState::Failed;
            }
            ++i;
            break;
        case TState::Extension:
            if (c == '\r')
                FState = TState::SizeEnd;
            else if (c == '\n')
                FState = FRemaining == 0 ? TState::Trailer : TState::Data;
            ++i;
            break;
        case TState::SizeEnd:
            FState = c != '\n' ? TState::Failed : FRemaining == 0 ? TState::Trailer : TState::Data;
            ++i;
            break;
        case TState::Data: {
            // Takes as much of the chunk as this call holds: a chunk of 0x1000 bytes fed in
            // 1,500-byte pieces is copied as 1500, 1500 and then 1096 bytes, and only then is its
            // line end awaited.
            const size_t take = static_cast<size_t>(std::min<uint64_t>(FRemaining, size - i));
            out.insert(out.end(), data + i, data + i + take);
            i += take;
            FRemaining -= take;
            if (FRemaining == 0)
                FState = TState::DataCr;
            break;
        }
        case TState::DataCr:
            // The data must be followed by CR LF or a bare LF; FDigits is reset for the next size
            // line.
            if (c == '\r')
                FState = TState::DataLf;
            else if (c == '\n')
                FState = TState::Size;
            else
                FState = TState::Failed;
            FDigits = 0;
            ++i;
            break;
        case TState::DataLf:
            FState = c == '\n' ? TState::Size : TState::Failed;
            FDigits = 0;
            ++i;
            break;
        case TState::Trailer:
        case TState::TrailerLine:
            // FTrailerEmpty starts true, so the CR LF right after "0" CR LF ends the body. A
            // trailer field line sets it false, and the next empty line then ends the body.
            if (c == '\n') {
                if (FTrailerEmpty)
                    FState = TState::Done;
                FTrailerEmpty = true;
            } else if (c != '\r') {
                FTrailerEmpty = false;
            }
            ++i;
            break;
        case TState::Done:
        case TState::Failed:
            break;
        }
    }
    // Bytes after the final line of the trailer are left uncounted for the caller.
    return i;
}
