#pragma once
// Network addresses as the user types them: which names are addresses at all, the parts an
// HTTP request needs, the extension that picks a splitter, and entries of a remote play list
// made whole against the list's own address.
#include <cstdint>
#include <string>

struct TNetAddress {
    std::string Scheme;  // lower case: "http", "https", "mms", ...
    std::string Host;    // without brackets for an IPv6 literal
    uint16_t Port = 0;   // the scheme's own when the address names none
    std::string Target;  // path and query, at least "/"; the fragment is dropped
    std::string UserInfo;  // "user:password" before the host, when given
    bool Secure() const { return Scheme == "https"; }
    // "host" or "host:port" as the Host header carries it (the port only when not the scheme's own).
    std::string HostHeader() const;
    // The whole address again, in the form an HTTP proxy takes ("http://host:port/target").
    std::string AbsoluteForm() const;
};

// A name of the form "scheme://...", the scheme two or more letters (so "C:\..." is a file).
bool IsNetworkAddress(const std::string& name);
// An address of http or https, the schemes the program's own source opens.
bool IsHttpAddress(const std::string& name);
// The scheme of an address, lower case; empty for a file name.
std::string AddressScheme(const std::string& name);
// Splits an http or https address; false when it is none or has no host or a bad port.
bool ParseNetAddress(const std::string& text, TNetAddress& address);
// The extension of the address's last path segment, with its dot, query and fragment left
// out (".mp4" for "http://a/b/clip.mp4?x=1"); empty when that segment has none.
std::string AddressExtension(const std::string& address);
// The last path segment without query and fragment, its percent escapes decoded, for showing;
// the host when the path is empty.
std::string AddressFileName(const std::string& address);
// The name a person sees of a file (its name part) or of an address (its last segment, decoded).
std::string ShownName(const std::string& fileOrAddress);
// An entry of a play list read from `base` as an address: an absolute address stays, "//host/x"
// takes the base's scheme, "/x" the base's host, anything else the base's folder. A file name
// with a drive or a backslash stays as written.
std::string ResolveAddress(const std::string& base, const std::string& entry);
