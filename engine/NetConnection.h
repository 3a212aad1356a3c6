#pragma once
// The connections the network source downloads over: plain HTTP on a socket of its own (so
// that an "ICY" radio answers, and so that a stalled server can be left at once), HTTPS over
// the platform's HTTP client; the proxy each goes through; and the spill file of a long body.
#include "engine/NetStreamCore.h"

#include <functional>
#include <string>
#include <utility>

// How addresses reach their server: "HTTP Proxy Mode" 1 the platform's automatic proxy, 2 the
// named one (an empty name is none), anything else none.
struct TNetProxySettings {
    int Mode = 1;
    std::string Name;
    int Port = 0;
};

struct TNetTimeouts {
    int ConnectMs = 10000;  // name lookup and connection
    int IdleMs = 10000;     // no byte of an answer for this long, and the most its head may take
};

// The proxy an address goes through ("host", port), empty when none. The automatic proxy's
// lookup can take long (a script fetched from the network): it runs on a thread of its own,
// and a cancelled connection does not wait for it.
using TNetProxyLookup = std::function<std::pair<std::string, int>(const TNetProxySettings& settings, const std::string& address)>;

// Makes the connections of one stream (each address it asks for); HTTPS connections share one
// session of the platform's client.
TNetConnector MakeNetConnector(const TNetProxySettings& proxy, const TNetTimeouts& timeouts, TNetProxyLookup lookup = nullptr);
TNetConnector MakeNetConnector(const TNetProxySettings& proxy);
// WinHTTP operations' states not yet released (a cancel leaves one until its handle closes).
int LiveWinHttpStates();
// A temporary file that goes when it is closed; null when none can be made.
std::unique_ptr<INetSpill> MakeTempFileSpill();
// The proxy an address goes through by the settings ("host", port), empty when none.
std::pair<std::string, int> ProxyForAddress(const TNetProxySettings& settings, const std::string& address);
