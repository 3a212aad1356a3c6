#pragma once
// HTTPS on this machine for the network source's tests: the machine's openssl serves answers
// the test writes whole, with a certificate for "localhost" made for the server and trusted in
// the current user's root store while the server lives. Under Wine only: a Windows program
// starts the Unix openssl as it starts its own programs.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pvltest {

class TTlsTestServer {
public:
    // Each path answers with its bytes as they are: status line, headers and body. Throws when
    // the server cannot be made, started or trusted.
    explicit TTlsTestServer(const std::vector<std::pair<std::string, std::string>>& answers);
    ~TTlsTestServer();  // stops the server and takes its certificate out of the root store
    TTlsTestServer(const TTlsTestServer&) = delete;
    TTlsTestServer& operator=(const TTlsTestServer&) = delete;

    uint16_t Port() const;
    std::string Url(const std::string& path) const;  // "https://localhost:<port>" + path

    // A whole "200 OK" answer with its length.
    static std::string Answer(const std::string& contentType, const std::vector<uint8_t>& body);

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// Whether the machine has the openssl the server needs.
bool HaveTlsServer();

}  // namespace pvltest
