// The HTTPS test server: openssl's "-HTTP" mode serves files that hold whole answers. Wine does
// not wait for a Unix program it starts, so each step's end is a file that appears whole (made
// under another name and moved) or a port that answers.
#include "tests/support/TlsTestServer.h"

#include "tests/support/MediaClips.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace pvltest {
namespace {

const char* const kOpenssl = "Z:\\usr\\bin\\openssl";
constexpr DWORD StepLimitMs = 60000;

bool WaitFor(bool (*condition)(const std::string&), const std::string& argument, bool wanted)
{
    for (DWORD waited = 0; waited < StepLimitMs; waited += 50) {
        if (condition(argument) == wanted)
            return true;
        Sleep(50);
    }
    return false;
}

bool FileThere(const std::string& name)
{
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool PortAnswers(const std::string& port)
{
    const SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (probe == INVALID_SOCKET)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(std::stoi(port)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool answered = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    closesocket(probe);
    return answered;
}

// A port nobody listens on now.
uint16_t FreePort()
{
    const SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    const bool bound = probe != INVALID_SOCKET && bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                       getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (probe != INVALID_SOCKET)
        closesocket(probe);
    if (!bound)
        throw std::runtime_error("no free port for the TLS test server");
    return ntohs(address.sin_port);
}

std::string ReadText(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of the test's own in the temporary folder, gone with its files.
class TFolder {
public:
    TFolder()
    {
        static std::atomic<int> made{0};
        char temp[MAX_PATH + 1] = {};
        GetTempPathA(MAX_PATH, temp);
        Name = std::string(temp) + "pvltls" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++made);
        if (!CreateDirectoryA(Name.c_str(), nullptr))
            throw std::runtime_error("no folder for the TLS test server");
        UnixName = UnixPath(Name);
        if (UnixName.empty() || UnixName.find('\'') != std::string::npos)
            throw std::runtime_error("the TLS test server runs under Wine only");
    }
    ~TFolder()
    {
        for (const std::string& file : Files)
            DeleteFileA((Name + "\\" + file).c_str());
        RemoveDirectoryA(Name.c_str());
    }
    TFolder(const TFolder&) = delete;
    TFolder& operator=(const TFolder&) = delete;

    std::string Path(const std::string& file) const { return Name + "\\" + file; }
    std::string UnixFile(const std::string& file) const { return "'" + UnixName + "/" + file + "'"; }

    std::string Name;
    std::string UnixName;
    std::vector<std::string> Files;  // removed with the folder
};

// The key and the certificate of every server of the process, for "localhost". One for all:
// the platform's chain engine reads the root store once, at the first chain it builds, and would
// not see a certificate added after it. RSA, not ECDSA: Wine's signature check refuses an ECDSA
// signature whose r or s is shorter than the curve (one certificate in about 128), and every
// secure test of that process then fails its handshake.
struct TCertificate {
    TCertificate()
    {
        TFolder folder;
        folder.Files = {"key.pem", "cert.pem", "cert.part"};
        if (!StartShell("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + folder.UnixFile("key.pem") +
                        " -out " + folder.UnixFile("cert.part") + " -days 2 -subj /CN=localhost -addext subjectAltName=DNS:localhost " +
                        ">/dev/null 2>&1 && mv " + folder.UnixFile("cert.part") + " " + folder.UnixFile("cert.pem")) ||
            !WaitFor(FileThere, folder.Path("cert.pem"), true))
            throw std::runtime_error("openssl made no certificate");
        Key = ReadText(folder.Path("key.pem"));
        Pem = ReadText(folder.Path("cert.pem"));
        DWORD size = 0;
        if (!CryptStringToBinaryA(Pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr))
            throw std::runtime_error("the certificate cannot be read");
        Der.resize(size);
        if (!CryptStringToBinaryA(Pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, Der.data(), &size, nullptr, nullptr))
            throw std::runtime_error("the certificate cannot be read");
    }

    std::string Key;
    std::string Pem;
    std::vector<BYTE> Der;
};

const TCertificate& ProcessCertificate()
{
    static const TCertificate certificate;
    return certificate;
}

// The certificate in the current user's root store while it lives.
class TTrust {
public:
    explicit TTrust(const std::vector<BYTE>& der)
    {
        FRoot = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
        // The store writes the registry at a commit: a chain built before it would not see the root.
        if (!FRoot ||
            !CertAddEncodedCertificateToStore(FRoot, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                              CERT_STORE_ADD_REPLACE_EXISTING, &FTrusted) ||
            !CertControlStore(FRoot, 0, CERT_STORE_CTRL_COMMIT, nullptr)) {
            Untrust();
            throw std::runtime_error("the certificate cannot be trusted");
        }
    }
    ~TTrust() { Untrust(); }
    TTrust(const TTrust&) = delete;
    TTrust& operator=(const TTrust&) = delete;

private:
    void Untrust()
    {
        if (FTrusted)
            CertDeleteCertificateFromStore(FTrusted);
        if (FRoot) {
            CertControlStore(FRoot, 0, CERT_STORE_CTRL_COMMIT, nullptr);
            CertCloseStore(FRoot, 0);
        }
    }

    HCERTSTORE FRoot = nullptr;
    PCCERT_CONTEXT FTrusted = nullptr;
};

}  // namespace

bool HaveTlsServer()
{
    return GetFileAttributesA(kOpenssl) != INVALID_FILE_ATTRIBUTES && !UnixPath("C:\\").empty();
}

class TTlsTestServer::TImpl {
public:
    explicit TImpl(const std::vector<std::pair<std::string, std::string>>& answers)
    {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
            throw std::runtime_error("Winsock did not start");
        try {
            Start(answers);
        } catch (...) {
            Stop();
            throw;
        }
    }
    ~TImpl() { Stop(); }

    uint16_t Port = 0;

private:
    void Start(const std::vector<std::pair<std::string, std::string>>& answers)
    {
        const TCertificate& certificate = ProcessCertificate();
        FFolder.Files = {"key.pem", "cert.pem", "pid", "pid.part"};
        std::ofstream(FFolder.Path("key.pem"), std::ios::binary) << certificate.Key;
        std::ofstream(FFolder.Path("cert.pem"), std::ios::binary) << certificate.Pem;
        for (const auto& [path, answer] : answers) {
            FFolder.Files.push_back(path.substr(path.find_first_not_of('/')));
            std::ofstream(FFolder.Path(FFolder.Files.back()), std::ios::binary) << answer;
        }
        FTrust = std::make_unique<TTrust>(certificate.Der);
        // The time limit only ends a server whose test process was killed.
        Port = FreePort();
        if (!StartShell("cd '" + FFolder.UnixName + "' && exec timeout 600 openssl s_server -quiet -HTTP -accept " + std::to_string(Port) +
                        " -cert cert.pem -key key.pem >/dev/null 2>&1 & echo $! > " + FFolder.UnixFile("pid.part") + " && mv " +
                        FFolder.UnixFile("pid.part") + " " + FFolder.UnixFile("pid")) ||
            !WaitFor(FileThere, FFolder.Path("pid"), true))
            throw std::runtime_error("openssl's server did not start");
        FPid = std::stoi(ReadText(FFolder.Path("pid")));
        if (!WaitFor(PortAnswers, std::to_string(Port), true))
            throw std::runtime_error("openssl's server does not listen");
    }

    void Stop()
    {
        if (FPid > 0 && StartShell("kill " + std::to_string(FPid)))
            WaitFor(PortAnswers, std::to_string(Port), false);
        FTrust.reset();
        WSACleanup();
    }

    TFolder FFolder;
    std::unique_ptr<TTrust> FTrust;
    int FPid = 0;
};

TTlsTestServer::TTlsTestServer(const std::vector<std::pair<std::string, std::string>>& answers)
    : FImpl(std::make_unique<TImpl>(answers))
{
}

TTlsTestServer::~TTlsTestServer() = default;

uint16_t TTlsTestServer::Port() const
{
    return FImpl->Port;
}

std::string TTlsTestServer::Url(const std::string& path) const
{
    return "https://localhost:" + std::to_string(FImpl->Port) + path;
}

std::string TTlsTestServer::Answer(const std::string& contentType, const std::vector<uint8_t>& body)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           std::string(body.begin(), body.end());
}

}  // namespace pvltest
