// Network addresses and the HTTP the network source speaks, without a socket.
#include "engine/HttpCore.h"
#include "engine/NetAddress.h"
#include "engine/StreamTypeCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

TEST(NetAddress, WhichNamesAreAddresses)
{
    // Name is the text under test; Address and Http are the answers expected from IsNetworkAddress
    // and IsHttpAddress.
    const struct {
        const char* Name;
        bool Address;
        bool Http;
    } cases[] = {
        {"http://a/b.mp4", true, true},     {"HTTPS://a", true, true},         {"mms://host/x", true, false},
        {"rtsp://h:554/s", true, false},    {"C:\\clip.avi", false, false},    {"c://x", false, false},
        {"clip.avi", false, false},         {"://x", false, false},            {"1http://x", false, false},
        {"\\\\server\\share\\a.avi", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsNetworkAddress(c.Name), c.Address) << c.Name;
        EXPECT_EQ(IsHttpAddress(c.Name), c.Http) << c.Name;
    }
}

TEST(NetAddress, PartsOfAnAddress)
{
    // Host is stored without IPv6 brackets, but HostHeader() puts them back. In these cases the
    // port is appended only where it is not the scheme's default (80 for http, 443 for https). The
    // fragment and any user:password@ part are dropped, a bare query gains a leading "/", and a
    // space or a non-ASCII byte in the target is percent-encoded one byte at a time in upper-case
    // hex.
    const struct {
        const char* Text;
        const char* Host;
        uint16_t Port;
        const char* Target;
        const char* HostHeader;
    } cases[] = {
        {"http://127.0.0.1:8765/clip.mp4", "127.0.0.1", 8765, "/clip.mp4", "127.0.0.1:8765"},
        {"http://example.org", "example.org", 80, "/", "example.org"},
        {"https://example.org/a?b=c#frag", "example.org", 443, "/a?b=c", "example.org"},
        {"http://example.org?x", "example.org", 80, "/?x", "example.org"},
        {"http://user:pw@h:81/p", "h", 81, "/p", "h:81"},
        {"http://[::1]:8080/x", "::1", 8080, "/x", "[::1]:8080"},
        {"http://h/my clip.mp3", "h", 80, "/my%20clip.mp3", "h"},
        {"http://radio-1.example.org./r\xC3\xA9", "radio-1.example.org.", 80, "/r%C3%A9", "radio-1.example.org."},
        {"http://[2001:db8::7]/x", "2001:db8::7", 80, "/x", "[2001:db8::7]"},
        {"http://[::ffff:192.0.2.1]:81/x", "::ffff:192.0.2.1", 81, "/x", "[::ffff:192.0.2.1]:81"},
    };
    // ASSERT stops at the first address that fails to parse, because the fields after it would
    // hold nothing to compare.
    for (const auto& c : cases) {
        TNetAddress address;
        ASSERT_TRUE(ParseNetAddress(c.Text, address)) << c.Text;
        EXPECT_EQ(address.Host, c.Host) << c.Text;
        EXPECT_EQ(address.Port, c.Port) << c.Text;
        EXPECT_EQ(address.Target, c.Target) << c.Text;
        EXPECT_EQ(address.HostHeader(), c.HostHeader) << c.Text;
    }
    // A control character would end the request line and start a header of the sender's.
    for (const char* bad : {"http://", "http://:80/x", "http://h:0/", "http://h:65536/", "http://h:8a/", "http://[::1/x", "ftp://h/x", "clip.mp4",
                            "http://h/a\r\nX-Injected: 1", "http://h\r\nX: 1/a", "http://h/a\nb", "http://h/a\tb",
                            // Only a name, an IPv4 address or a bracketed IPv6 literal is a host.
                            "http://radio example/a.mp3", "http://m@[[p]/x", "//m@[[p]", "http://[p]/x", "http://[]/x", "http://a..b/x",
                            "http://a\"b/x", "http://a<b>/x", "http://[::1%25eth0]/x", "http://h%20x/a"}) {
        // Each bad address gets a fresh TNetAddress, so no field can be left over from an earlier
        // case.
        TNetAddress address;
        EXPECT_FALSE(ParseNetAddress(bad, address)) << bad;
    }
}

TEST(NetAddress, ExtensionAndNameLeaveTheQueryOut)
{
    // The extension keeps its dot and its case, and only the last path segment counts, so a dot in
    // a directory ("dir.d") gives no extension. With no path, the name is the host. The name is
    // percent-decoded, but a "%" not followed by two hex digits, as in "100%", stays as it is.
    const struct {
        const char* Address;
        const char* Extension;
        const char* Name;
    } cases[] = {
        {"http://a/b/clip.mp4?x=1.avi", ".mp4", "clip.mp4"},
        {"http://a/list.PLS#x.mp3", ".PLS", "list.PLS"},
        {"http://radio.example.com/", "", "radio.example.com"},
        {"http://radio.example.com", "", "radio.example.com"},
        {"http://a/stream", "", "stream"},
        {"http://a/dir.d/stream", "", "stream"},
        {"http://a/my%20clip.mp4", ".mp4", "my clip.mp4"},
        {"http://a/100%.mp3", ".mp3", "100%.mp3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddressExtension(c.Address), c.Extension) << c.Address;
        EXPECT_EQ(AddressFileName(c.Address), c.Name) << c.Address;
    }
}

TEST(NetAddress, ListEntriesResolveAgainstTheListsAddress)
{
    // The query "?x=1" on the list's address is not carried into any entry resolved against it.
    const std::string base = "http://h:81/radio/list.m3u?x=1";
    // A relative entry replaces only the list's file name, so "song.mp3" lands in /radio/. A
    // leading "/" keeps the scheme, host and port. A leading "//" keeps only the scheme, so port
    // 81 is lost. Full addresses and Windows paths come back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"song.mp3", "http://h:81/radio/song.mp3"},
        {"sub/song.mp3", "http://h:81/radio/sub/song.mp3"},
        {"/top.mp3", "http://h:81/top.mp3"},
        {"//other/x.mp3", "http://other/x.mp3"},
        {"https://o/y.aac", "https://o/y.aac"},
        {"C:\\Music\\a.mp3", "C:\\Music\\a.mp3"},
    };
    for (const auto& [entry, resolved] : cases)
        EXPECT_EQ(ResolveAddress(base, entry), resolved) << entry;
    // A base with no path resolves as if its path were "/".
    EXPECT_EQ(ResolveAddress("http://h", "a.mp3"), "http://h/a.mp3");
}

TEST(HttpCore, RequestAsksForARangeInTheRightForm)
{
    TNetAddress address;
    ASSERT_TRUE(ParseNetAddress("http://127.0.0.1:8765/a/clip.mp4?q=1", address));
    // The arguments are the parsed address, the first byte wanted, and whether the request goes to
    // a proxy.
    const std::string direct = HttpGetRequest(address, 4096, false);
    // rfind(x, 0) == 0 checks that the request starts with x, that is, that the request line comes
    // first.
    EXPECT_EQ(direct.rfind("GET /a/clip.mp4?q=1 HTTP/1.1\r\n", 0), 0u) << direct;
    EXPECT_NE(direct.find("\r\nHost: 127.0.0.1:8765\r\n"), std::string::npos);
    EXPECT_NE(direct.find("\r\nRange: bytes=4096-\r\n"), std::string::npos);
    // The request must end in an empty line, or the server would wait for more headers.
    EXPECT_EQ(direct.substr(direct.size() - 4), "\r\n\r\n");
    const std::string proxied = HttpGetRequest(address, 0, true);
    // Through a proxy, the request line carries the whole address instead of the target alone.
    EXPECT_EQ(proxied.rfind("GET http://127.0.0.1:8765/a/clip.mp4?q=1 HTTP/1.1\r\n", 0), 0u) << proxied;
    // With no validator given, no If-Range header is sent.
    EXPECT_EQ(direct.find("If-Range"), std::string::npos);
    // A gap between kept bytes, of the file the first answer named.
    const std::string again = HttpGetRequest(address, 4096, false, 8191, "\"v1\"");
    EXPECT_NE(again.find("\r\nRange: bytes=4096-8191\r\n"), std::string::npos) << again;
    EXPECT_NE(again.find("\r\nIf-Range: \"v1\"\r\n"), std::string::npos) << again;
}

// A server's text never carries a line break (or any control character) further: a radio's
// name that would plant an entry in a saved list, a reason that would shape a page.
TEST(HttpCore, ControlCharactersInAHeadBecomeSpaces)
{
    THttpHead head;
    // Each control character becomes one space, and only CRLF ends a line, so a lone "\r" inside a
    // value does not start a new header.
    const std::string text = std::string("HTTP/1.0 200 O\rK\r\nicy-name: Radio\rFile2=\\\\host\\share\\x.mp3\rNumberOfEntries=2\r\n") +
                             "icy-genre: a" + std::string(1, '\0') + "b\x01\x7F" + "\r\nLocation: /a\rb\r\n\r\n";
    ASSERT_TRUE(ParseHttpHead(text, head));
    // The three parts joined by lone "\r" stay in one icy-name value, with a space where each "\r"
    // was.
    EXPECT_EQ(head.Header("icy-name"), "Radio File2=\\\\host\\share\\x.mp3 NumberOfEntries=2");
    // The NUL between a and b becomes a space, and the 0x01 and 0x7F after b leave nothing at the
    // end of the value.
    EXPECT_EQ(head.Header("icy-genre"), "a b");
    EXPECT_EQ(head.Reason, "O K");
    EXPECT_EQ(head.Location, "/a b");
    // The check covers every stored header, names as well as values, not only the ones read above.
    for (const auto& [name, value] : head.Headers)
        for (const std::string& part : {name, value})
            EXPECT_TRUE(std::none_of(part.begin(), part.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
                << part;
    // Each of "\r" and "\n" becomes its own space, which is why two spaces stand between a and b.
    EXPECT_EQ(PrintableText("a\r\nb\tc"), "a  b c");
}

TEST(HttpCore, LengthsAndCodingsAreTakenOnlyWhenTheyAreClear)
{
    // Length is the expected ContentLength, where -1 means the head gives no length. Parses false
    // means the whole head must be refused, so the other fields are not checked.
    const struct {
        const char* Headers;
        bool Parses;
        int64_t Length;
        bool Chunked;
        bool Icy;
    } cases[] = {
        {"Content-Length: 10\r\nContent-Length: 10\r\n", true, 10, false, false},
        {"Content-Length: 10, 10\r\n", true, 10, false, false},
        {"Content-Length: 10\r\nContent-Length: 11\r\n", false, 0, false, false},
        {"Content-Length: 10, 12\r\n", false, 0, false, false},
        {"Transfer-Encoding: Chunked\r\n", true, -1, true, false},
        {"Transfer-Encoding: identity, chunked\r\n", true, -1, true, false},
        {"Transfer-Encoding: notchunked\r\n", false, 0, false, false},
        {"Transfer-Encoding: gzip, chunked\r\n", false, 0, false, false},
        {"Transfer-Encoding: chunked, identity\r\n", false, 0, false, false},
        {"Transfer-Encoding: xchunkedx\r\n", false, 0, false, false},
        // A radio's headers make a body endless only where it has no length.
        {"icy-name: R\r\nContent-Length: 500\r\n", true, 500, false, false},
        {"icy-name: R\r\n", true, -1, false, true},
        {"icy-name: R\r\nTransfer-Encoding: chunked\r\n", true, -1, true, true},
    };
    for (const auto& c : cases) {
        THttpHead head;
        // Each case is wrapped in a 200 status line and an empty end line, so only the listed
        // headers differ between cases.
        ASSERT_EQ(ParseHttpHead(std::string("HTTP/1.1 200 OK\r\n") + c.Headers + "\r\n", head), c.Parses) << c.Headers;
        if (!c.Parses)
            continue;
        EXPECT_EQ(head.ContentLength, c.Length) << c.Headers;
        EXPECT_EQ(head.Chunked, c.Chunked) << c.Headers;
        EXPECT_EQ(head.Icy, c.Icy) << c.Headers;
    }
}

// Interim answers ("100 Continue", "103 Early Hints") come before the answer: passed over, in
// any pieces, and the body's first bytes stay for the body.
TEST(HttpCore, TheHeadReaderPassesOverInterimAnswers)
{
    // The body is four bytes, matching Content-Length: 4, and it follows the third head, which is
    // the only final answer.
    const std::string raw = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
                            "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nBODY";
    // The pieces are 1 byte, 5 bytes and the whole text at once, so the end of a head falls
    // mid-piece, at the end of a piece, or on its own.
    for (const size_t piece : {size_t{1}, size_t{5}, raw.size()}) {
        THttpHeadReader reader;
        THttpHeadReader::TState state = THttpHeadReader::TState::More;
        // Feeding stops at the first state other than More, so bytes after the final head are fed
        // only if they share a piece with its end.
        for (size_t i = 0; i < raw.size() && state == THttpHeadReader::TState::More; i += piece)
            state = reader.Feed(reinterpret_cast<const uint8_t*>(raw.data() + i), std::min(piece, raw.size() - i));
        ASSERT_EQ(state, THttpHeadReader::TState::Done) << piece;
        EXPECT_EQ(reader.Head().Status, 200);
        EXPECT_EQ(reader.Head().ContentLength, 4);
        // With small pieces, Rest holds only the part of the body that came in the same piece as
        // the end of the head, so it must be a prefix of "BODY" and never include head bytes.
        EXPECT_EQ(reader.Rest(), std::string("BODY").substr(0, reader.Rest().size())) << "only what follows the head";
    }
    THttpHeadReader whole;
    ASSERT_EQ(whole.Feed(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()), THttpHeadReader::TState::Done);
    EXPECT_EQ(whole.Rest(), "BODY");
    THttpHeadReader bad;
    // 11 is the length of the whole text. A first line that is not an HTTP or ICY status line
    // makes the reader give up at once, rather than ask for more.
    EXPECT_EQ(bad.Feed(reinterpret_cast<const uint8_t*>("SSH-2.0\r\n\r\n"), 11), THttpHeadReader::TState::Bad);
    // Interim answers without end are refused, however they are cut (found by the fuzz target).
    std::string endless;
    // Using <= builds MaxInterimHeads + 1 interim heads, one more than the reader lets pass.
    for (int i = 0; i <= THttpHeadReader::MaxInterimHeads; ++i)
        endless += "HTTP/1.1 100 Continue\r\n\r\n";
    for (const size_t piece : {size_t{1}, size_t{30}, endless.size()}) {
        THttpHeadReader reader;
        THttpHeadReader::TState state = THttpHeadReader::TState::More;
        for (size_t i = 0; i < endless.size() && state == THttpHeadReader::TState::More; i += piece)
            state = reader.Feed(reinterpret_cast<const uint8_t*>(endless.data() + i), std::min(piece, endless.size() - i));
        EXPECT_EQ(state, THttpHeadReader::TState::Bad) << piece;
    }
}

TEST(HttpCore, HeadsOfTheAnswersTheSourceMeets)
{
    THttpHead head;
    // Content-Type is stored in lower case, without its parameters after ";".
    ASSERT_TRUE(ParseHttpHead("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 100-199/5000\r\nContent-Length: 100\r\n"
                              "Content-Type: Video/MP4; charset=x\r\n\r\n",
                              head));
    EXPECT_EQ(head.Status, 206);
    EXPECT_EQ(head.Reason, "Partial Content");
    EXPECT_EQ(head.RangeStart, 100);
    EXPECT_EQ(head.RangeTotal, 5000);
    EXPECT_EQ(head.ContentLength, 100);
    EXPECT_EQ(head.ContentType, "video/mp4");
    EXPECT_FALSE(head.Icy);

    // A status line starting with "ICY" sets Icy. "icy-br:128" parses without a space after the
    // colon, and Header() finds names in any case.
    ASSERT_TRUE(ParseHttpHead("ICY 200 OK\r\nicy-name: Test Radio\r\nicy-br:128\r\ncontent-type: audio/mpeg\r\n\r\n", head));
    EXPECT_TRUE(head.Icy);
    EXPECT_EQ(head.Status, 200);
    EXPECT_EQ(head.IcyBitrate, 128);
    EXPECT_EQ(head.Header("ICY-NAME"), "Test Radio");
    EXPECT_EQ(head.ContentLength, -1);

    // Bare "\n" line ends are accepted as well as CRLF.
    ASSERT_TRUE(ParseHttpHead("HTTP/1.0 200 OK\nTransfer-Encoding: chunked\nContent-Length: 5\n\n", head));
    EXPECT_TRUE(head.Chunked);
    EXPECT_EQ(head.ContentLength, -1) << "chunks, not the length, say how long the body is";

    // A total of "*" is stored as -1, while the start is still taken.
    ASSERT_TRUE(ParseHttpHead("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/*\r\n\r\n", head));
    EXPECT_EQ(head.RangeStart, 0);
    EXPECT_EQ(head.RangeTotal, -1);

    ASSERT_TRUE(ParseHttpHead("HTTP/1.1 302 Found\r\nLocation: /elsewhere.mp4\r\n\r\n", head));
    EXPECT_EQ(head.Location, "/elsewhere.mp4");
    // A status line without a reason phrase is accepted.
    ASSERT_TRUE(ParseHttpHead("HTTP/1.1 404\r\n\r\n", head));
    EXPECT_EQ(head.Status, 404);
}

TEST(HttpCore, MalformedHeadsAreRefused)
{
    // The status must be exactly three digits, every header line needs a colon, and a negative
    // length or one too large for int64_t makes the whole head fail.
    for (const char* bad : {"", "\r\n", "SSH-2.0-OpenSSH\r\n\r\n", "HTTP/1.1 abc OK\r\n\r\n", "HTTP/1.1 20 OK\r\n\r\n",
                            "HTTP/1.1 2000 OK\r\n\r\n", "HTTP/1.1 200 OK\r\nno colon here\r\n\r\n",
                            "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n"}) {
        THttpHead head;
        EXPECT_FALSE(ParseHttpHead(bad, head)) << bad;
    }
    // A bad Content-Range is ignored, not believed.
    THttpHead head;
    // The range's end comes before its start, so RangeStart stays -1 and the head itself still
    // parses.
    ASSERT_TRUE(ParseHttpHead("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 50-10/100\r\n\r\n", head));
    EXPECT_EQ(head.RangeStart, -1);
}

TEST(HttpCore, HeadLengthFindsTheEmptyLine)
{
    const std::string head = "HTTP/1.1 200 OK\r\nA: b\r\n\r\nBODY";
    // The returned length includes the empty line, so only the four body bytes are left over.
    EXPECT_EQ(HttpHeadLength(head.data(), head.size()), head.size() - 4);
    // 0 means the empty line has not arrived yet and more bytes are needed.
    EXPECT_EQ(HttpHeadLength(head.data(), 10), 0u);
    const std::string bare = "ICY 200 OK\nA: b\n\nBODY";
    EXPECT_EQ(HttpHeadLength(bare.data(), bare.size()), bare.size() - 4);
    const std::string endless(MaxHttpHead, 'x');
    // At MaxHttpHead bytes with no empty line, the whole length is returned instead of 0, so a
    // caller stops waiting.
    EXPECT_EQ(HttpHeadLength(endless.data(), endless.size()), endless.size()) << "a head without end is given up";
    THttpHead parsed;
    // The prefix "HTTP/1.1 200 OK\r\nA: " is 20 characters, so the text is exactly MaxHttpHead
    // bytes long and has no end line.
    EXPECT_FALSE(ParseHttpHead("HTTP/1.1 200 OK\r\nA: " + std::string(MaxHttpHead - 20, 'x'), parsed)) << "and refused, even at the bound";
}

// Feeds raw in pieces of at most piece bytes and stops once the decoder reports Done or Failed, so
// bytes after the body are not fed. The count returned by Feed is not used here.
std::string Decode(THttpChunkDecoder& decoder, const std::string& raw, size_t piece)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < raw.size() && !decoder.Done() && !decoder.Failed(); i += piece) {
        const size_t n = std::min(piece, raw.size() - i);
        decoder.Feed(reinterpret_cast<const uint8_t*>(raw.data() + i), n, out);
    }
    return std::string(out.begin(), out.end());
}

TEST(HttpCore, ChunksComeApartInAnyPieces)
{
    // The sizes are hex. E is 14, which covers " in", two CRLFs inside the data and "chunks.".
    // ";name=x" is a chunk extension to be skipped. The 0 chunk and its trailer end the body, and
    // "AFTER" follows it.
    const std::string raw = "4\r\nWiki\r\n5;name=x\r\npedia\r\nE\r\n in\r\n\r\nchunks.\r\n0\r\nTrailer: y\r\n\r\nAFTER";
    for (const size_t piece : {size_t{1}, size_t{3}, size_t{7}, raw.size()}) {
        THttpChunkDecoder decoder;
        EXPECT_EQ(Decode(decoder, raw, piece), "Wikipedia in\r\n\r\nchunks.") << piece;
        EXPECT_TRUE(decoder.Done()) << piece;
    }
    THttpChunkDecoder taken;
    std::vector<uint8_t> out;
    // Feed returns how many input bytes it consumed, and it stops right after the empty line that
    // ends the trailers.
    const size_t used = taken.Feed(reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), out);
    EXPECT_EQ(raw.substr(used), "AFTER") << "bytes after the last chunk are not the body's";

    // The cases are a size that is not hex, data not followed by CRLF, an empty size line, and 17
    // hex digits (0x10000000000000000 is 2^64, one past the largest uint64_t).
    for (const char* bad : {"x\r\n", "4\r\nWikiXX", "\r\n", "10000000000000000\r\n"}) {
        THttpChunkDecoder decoder;
        Decode(decoder, bad, 1);
        EXPECT_TRUE(decoder.Failed()) << bad;
    }
}

TEST(HttpCore, MutatedHeadsAndChunksNeverOverrun)
{
    // A fixed seed, so that a failure repeats.
    std::mt19937 random(20261213);
    const std::string head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-99/100\r\nContent-Length: 100\r\nicy-br: 128\r\n\r\n";
    const std::string chunks = "4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n";
    // Each round changes 4 random bytes of each sample to random values, which leaves the lengths
    // the same.
    for (int round = 0; round < 3000; ++round) {
        std::string h = head;
        std::string c = chunks;
        for (int flips = 0; flips < 4; ++flips) {
            h[random() % h.size()] = static_cast<char>(random());
            c[random() % c.size()] = static_cast<char>(random());
        }
        THttpHead parsed;
        if (ParseHttpHead(h, parsed)) {
            // A mangled head either fails to parse or gives fields still in range: a status of at
            // least 100 and a length of -1 or more.
            EXPECT_GE(parsed.Status, 100);
            EXPECT_GE(parsed.ContentLength, -1);
        }
        THttpChunkDecoder decoder;
        std::vector<uint8_t> out;
        decoder.Feed(reinterpret_cast<const uint8_t*>(c.data()), c.size(), out);
        // Decoded data is taken from the input, so it can never be longer than what was fed.
        EXPECT_LE(out.size(), c.size());
    }
}

}  // namespace

namespace {

// Each int is truncated to its low 8 bits, so character literals and hex bytes can be mixed in one
// list.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (const int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

TEST(StreamType, CheckBytesAsTheRegistryWritesThem)
{
    // 14 bytes: a four-byte tag, four size bytes, a second four-byte tag at offset 8, then two
    // zeros.
    const std::vector<uint8_t> avi = Bytes({'R', 'I', 'F', 'F', 1, 2, 3, 4, 'A', 'V', 'I', ' ', 0, 0});
    const std::vector<uint8_t> mp3 = Bytes({0xFF, 0xFB, 0x90, 0xC4});
    const std::vector<uint8_t> id3 = Bytes({'I', 'D', '3', 3, 0, 0, 0, 0, 0x21, 0x76});
    // Line is a check-bytes text made of groups of offset, count, mask and hex value, and every
    // group must match. First is the stream's first bytes, and Length is the stream's total length
    // or -1 if unknown.
    const struct {
        const char* Line;
        std::vector<uint8_t> First;
        int64_t Length;
        bool Matches;
    } cases[] = {
        {"0,4,,52494646,8,4,,41564920", avi, -1, true},
        {"0,4,,52494646,8,4,,57415645", avi, -1, false},   // WAVE is not AVI
        {"0,2,ffe0,ffe0", mp3, -1, true},                  // an MPEG audio frame's sync
        {"0,10,ffffff00000080808080,494433000000000000", id3, -1, true},
        {"0,2,ffe0,ffe0", id3, -1, false},
        {"0,1,00,0", avi, -1, true},                       // any bytes
        {"0,16,,00", avi, -1, false},                      // more bytes than are in
        {"-4,4,,41564920", avi, 12, true},                 // from the end, of a known length
        {"-4,4,,41564920", avi, -1, false},                // no end to count from
        {"0,4,,5249", avi, -1, false},                     // a value shorter than its count
        {"x,4,,52494646", avi, -1, false},
        {"0,4,,52494646,8", avi, -1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckBytesMatch(c.Line, c.First, c.Length), c.Matches) << c.Line;
}

TEST(StreamType, PlayListsByExtensionTypeOrFirstLine)
{
    // The arguments to PlayListKindOf are the extension, the content type and the first bytes.
    // Extensions and types are matched in any case, and an extension wins over a type (.pls served
    // as video/mp4 is still PLS).
    const auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    EXPECT_EQ(PlayListKindOf(".M3U", "", {}), TPlayListKind::M3U);
    EXPECT_EQ(PlayListKindOf(".pls", "video/mp4", {}), TPlayListKind::PLS);
    EXPECT_EQ(PlayListKindOf("", "audio/x-scpls", {}), TPlayListKind::PLS);
    EXPECT_EQ(PlayListKindOf("", "Audio/X-MpegURL", {}), TPlayListKind::M3U);
    // The three bytes ahead of "#EXTM3U" do not stop the first line from being recognised.
    EXPECT_EQ(PlayListKindOf("", "text/plain", text("\xEF\xBB\xBF#EXTM3U\r\nx.mp3")), TPlayListKind::M3U);
    EXPECT_EQ(PlayListKindOf("", "", text("[Playlist]\nFile1=a")), TPlayListKind::PLS);
    EXPECT_EQ(PlayListKindOf(".mp3", "audio/mpeg", text("#EXTM3U")), TPlayListKind::M3U) << "the first line has the last word";
    EXPECT_EQ(PlayListKindOf(".mp3", "audio/mpeg", text("ID3")), TPlayListKind::None);
    // Spaces around the type are ignored, and a type with no known extension gives an empty
    // string.
    EXPECT_EQ(ExtensionForContentType(" audio/mpeg "), ".mp3");
    EXPECT_EQ(ExtensionForContentType("application/octet-stream"), "");
}

}  // namespace
