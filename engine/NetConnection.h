#pragma once
// The connections the network source downloads over: plain HTTP on a socket of its own (so
// that an "ICY" radio answers, and so that a stalled server can be left at once), HTTPS over
// the platform's HTTP client; the proxy each goes through; and the spill file of a long body.
#include "engine/NetStreamCore.h"

#include <string>

// How addresses reach their server: "HTTP Proxy Mode" 1 the platform's automatic proxy, 2 the
// named one (an empty name is none), anything else none.
struct TNetProxySettings {
    int Mode = 1;
    std::string Name;
    int Port = 0;
};

struct TNetTimeouts {
    int ConnectMs = 10000;  // name lookup and connection
    int IdleMs = 10000;     // no byte of an answer for this long
};

// Makes the connection of each address the stream asks for.
TNetConnector MakeNetConnector(const TNetProxySettings& proxy, const TNetTimeouts& timeouts = {});
// A temporary file that goes when it is closed; null when none can be made.
std::unique_ptr<INetSpill> MakeTempFileSpill();
// The proxy an address goes through ("host", port), empty when none.
std::pair<std::string, int> ProxyForAddress(const TNetProxySettings& settings, const std::string& address);
