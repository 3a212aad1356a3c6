/*
 * Recognises and takes apart network addresses: finding a scheme, splitting an http or https
 * address into user info, host, port and an escaped request target, and deriving a shown name,
 * extension or file name from a path. Only ParseNetAddress checks an address strictly; the path
 * helpers rely on SchemeEnd alone and accept any scheme. ResolveAddress joins a relative entry to
 * a base address's root or folder. HostHeader and AbsoluteForm rebuild an address from parsed
 * parts, leaving out a default port.
 */
#include "engine/NetAddress.h"

#include "framework/SysUtils.h"

#include <algorithm>
#include <cctype>

namespace {

// Where the scheme's "://" begins, or npos when the name has no scheme of two or more letters.
size_t SchemeEnd(const std::string& name)
{
    const size_t colon = name.find("://");
    if (colon == std::string::npos || colon < 2)
        return std::string::npos;
    if (!std::isalpha(static_cast<unsigned char>(name[0])))
        return std::string::npos;
    // After the first letter, only letters, digits, '+', '-' and '.' may appear.
    for (size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return std::string::npos;
    }
    return colon;
}

uint16_t DefaultPort(const std::string& scheme)
{
    // Any scheme other than "https" gets 80, including schemes ParseNetAddress refuses.
    return scheme == "https" ? 443 : 80;
}

// The path of an address without its query and fragment.
std::string PathOf(const std::string& address)
{
    const size_t end = SchemeEnd(address);
    if (end == std::string::npos)
        return {};
    const size_t authority = end + 3;
    const size_t slash = address.find_first_of("/?#", authority);
    if (slash == std::string::npos || address[slash] != '/')
        return {};
    const size_t stop = address.find_first_of("?#", slash);
    return address.substr(slash, stop == std::string::npos ? std::string::npos : stop - slash);
}

int HexValue(char c)
{
    // Callers check isxdigit first, since any other character gives a meaningless value; 'B' gives
    // 11.
    return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

// "%20" and the like as the characters they stand for; a broken escape stays as written.
std::string PercentDecoded(const std::string& text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must follow the '%': "a%20b" becomes "a b", while a trailing "%4" is
        // kept as written.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The folder part of a path ("/a/b/" of "/a/b/c.m3u").
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // A path without a slash gives the root "/".
    return slash == std::string::npos ? std::string("/") : path.substr(0, slash + 1);
}

// A host name (letters, digits, hyphens, dots; an IPv4 address is one too).
bool HostName(const std::string& host)
{
    // This rejects an empty name, a leading dot and empty labels. A trailing dot and '_' pass.
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.find("..") != std::string::npos)
        return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
    });
}

// The inside of a bracketed IPv6 literal: hexadecimal groups and colons, an IPv4 tail allowed.
bool Ipv6Literal(const std::string& host)
{
    if (host.size() < 2 || host.find(':') == std::string::npos)
        return false;
    // Only the character set and at least one colon are checked, not group counts, so "::1"
    // passes.
    return std::all_of(host.begin(), host.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; });
}

}  // namespace

std::string TNetAddress::HostHeader() const
{
    // A host containing a colon is an IPv6 literal, so its brackets come back: "::1" on port 8080
    // over http gives "[::1]:8080", and on port 80 gives "[::1]".
    const std::string host = Host.find(':') != std::string::npos ? "[" + Host + "]" : Host;
    return Port == DefaultPort(Scheme) ? host : host + ":" + std::to_string(Port);
}

std::string TNetAddress::AbsoluteForm() const
{
    // Target always begins with '/' as ParseNetAddress builds it.
    return Scheme + "://" + HostHeader() + Target;
}

bool IsNetworkAddress(const std::string& name)
{
    return SchemeEnd(name) != std::string::npos;
}

std::string AddressScheme(const std::string& name)
{
    const size_t end = SchemeEnd(name);
    return end == std::string::npos ? std::string() : LowerCase(name.substr(0, end));
}

bool IsHttpAddress(const std::string& name)
{
    const std::string scheme = AddressScheme(name);
    return scheme == "http" || scheme == "https";
}

bool ParseNetAddress(const std::string& text, TNetAddress& address)
{
    // The parts are cleared first, but a failure part way leaves the fields filled up to that
    // step.
    address = TNetAddress{};
    const size_t end = SchemeEnd(text);
    if (end == std::string::npos)
        return false;
    address.Scheme = LowerCase(text.substr(0, end));
    if (address.Scheme != "http" && address.Scheme != "https")
        return false;
    // A control character would end the request line, and what follows would be a header.
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return false;
    const size_t start = end + 3;
    const size_t stop = text.find_first_of("/?#", start);
    std::string authority = text.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
    if (const size_t at = authority.rfind('@'); at != std::string::npos) {
        address.UserInfo = authority.substr(0, at);
        authority.erase(0, at + 1);
    }
    std::string port;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        address.Host = authority.substr(1, close - 1);
        if (!Ipv6Literal(address.Host))
            return false;
        const std::string rest = authority.substr(close + 1);
        // After ']' only a ":port" may follow.
        if (!rest.empty() && rest[0] != ':')
            return false;
        port = rest.empty() ? std::string() : rest.substr(1);
    } else {
        // The first colon splits host from port, so "h:1:2" leaves the port "1:2", which the digit
        // check refuses.
        const size_t colon = authority.find(':');
        address.Host = authority.substr(0, colon);
        if (colon != std::string::npos)
            port = authority.substr(colon + 1);
        if (!HostName(address.Host))
            return false;
    }
    if (address.Host.empty())
        return false;
    address.Port = DefaultPort(address.Scheme);
    if (!port.empty()) {
        // Capping the port at five digits keeps value from overflowing. For example, "99999" still
        // fails the 65535 limit, and "0" is refused too.
        if (port.size() > 5)
            return false;
        uint32_t value = 0;
        for (const char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
            value = value * 10 + static_cast<uint32_t>(c - '0');
        }
        if (value == 0 || value > 65535)
            return false;
        address.Port = static_cast<uint16_t>(value);
    }
    // The path and query are kept and the fragment is dropped. When there is no '#', find gives
    // npos and substr takes the rest.
    const std::string rest = stop == std::string::npos ? std::string() : text.substr(stop, text.find('#', stop) - stop);
    // Spaces typed into an address, and bytes beyond ASCII, travel escaped.
    std::string target = rest.empty() || rest[0] != '/' ? "/" : "";
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : rest) {
        const auto byte = static_cast<unsigned char>(c);
        // A space becomes "%20" and byte 0xC3 becomes "%C3". Every other character, '%' included,
        // is copied unchanged.
        if (byte == ' ' || byte >= 0x80)
            target += std::string{'%', hex[byte >> 4], hex[byte & 15]};
        else
            target += c;
    }
    address.Target = target;
    return true;
}

std::string AddressExtension(const std::string& address)
{
    const std::string path = PathOf(address);
    // With an empty path, rfind gives npos and npos+1 is 0, so the name is empty too. "/a/b.mp3"
    // gives ".mp3" with its dot, and "/a/b." gives nothing.
    const std::string name = path.substr(path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot + 1 == name.size() ? std::string() : name.substr(dot);
}

std::string AddressFileName(const std::string& address)
{
    const std::string path = PathOf(address);
    const size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    // "/a/my%20song.mp3" gives "my song.mp3". A path ending in '/', or no path, falls back to the
    // host, then to everything after "://".
    if (!last.empty())
        return PercentDecoded(last);
    TNetAddress parts;
    if (ParseNetAddress(address, parts))
        return parts.Host;
    const size_t end = SchemeEnd(address);
    return end == std::string::npos ? address : address.substr(end + 3);
}

std::string ShownName(const std::string& fileOrAddress)
{
    if (IsNetworkAddress(fileOrAddress))
        return AddressFileName(fileOrAddress);
    // A local name is cut after its last backslash, slash or colon, so "C:song.mp3" gives
    // "song.mp3".
    const size_t at = fileOrAddress.find_last_of("\\/:");
    return at == std::string::npos ? fileOrAddress : fileOrAddress.substr(at + 1);
}

std::string ResolveAddress(const std::string& base, const std::string& entry)
{
    if (entry.empty() || IsNetworkAddress(entry))
        return entry;
    // A Windows path stays a Windows path.
    if (entry.find('\\') != std::string::npos || (entry.size() >= 2 && entry[1] == ':'))
        return entry;
    const size_t end = SchemeEnd(base);
    if (end == std::string::npos)
        return entry;
    const std::string scheme = base.substr(0, end);
    if (entry.rfind("//", 0) == 0)
        return scheme + ":" + entry;
    const size_t authorityStart = end + 3;
    const size_t authorityEnd = base.find_first_of("/?#", authorityStart);
    const std::string root = base.substr(0, authorityEnd);
    if (entry[0] == '/')
        return root + entry;
    return root + FolderOf(PathOf(base)) + entry;
}
