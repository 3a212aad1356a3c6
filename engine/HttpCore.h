#pragma once
// The HTTP/1.1 of the network source without a socket: the request it sends, the answer's
// head as it reads it (an internet radio's "ICY 200 OK" included), and the chunked body
// taken apart as it arrives. Every size comes from the server and is checked, never trusted.
#include "engine/NetAddress.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A GET of the address from byte `offset` on, to `last` when it is not -1 (a range is always
// asked for, so that the answer tells whether the server takes ranges), with If-Range when a
// validator is given. Through a proxy the target is in absolute form.
std::string HttpGetRequest(const TNetAddress& address, int64_t offset, bool viaProxy, int64_t last = -1,
                           const std::string& ifRange = {});

struct THttpHead {
    int Status = 0;
    bool Icy = false;  // an "ICY" status line, or icy- headers and no length: an endless radio stream
    std::string Reason;
    std::vector<std::pair<std::string, std::string>> Headers;  // names as sent
    int64_t ContentLength = -1;  // -1 when not given
    int64_t RangeStart = -1;     // of a 206 answer's Content-Range
    int64_t RangeTotal = -1;     // -1 when the server gave "*" or nothing
    bool Chunked = false;
    std::string ContentType;  // lower case, without parameters
    std::string Location;
    int IcyBitrate = 0;  // kbit/s from icy-br

    // The first header of the name, any case; empty when there is none.
    std::string Header(const std::string& name) const;
};

// The length of the head (up to and including the empty line) at the start of `data`; 0 while
// it is not complete. An empty line alone, or a head longer than the limit, counts as complete
// so that the parse below refuses it.
size_t HttpHeadLength(const char* data, size_t size);
inline constexpr size_t MaxHttpHead = 64 * 1024;
// False for anything that is no HTTP (or ICY) answer head, or one whose body's length cannot be
// told (two different lengths, a coding other than chunked). A control character inside a line
// (a bare CR, a NUL) becomes a space: no server's text carries one further.
bool ParseHttpHead(const std::string& text, THttpHead& head);

// The head of an answer as its bytes arrive: interim (1xx) answers are passed over, and what
// follows the final head stays for the body.
class THttpHeadReader {
public:
    enum class TState { More, Done, Bad };
    TState Feed(const uint8_t* data, size_t size);
    const THttpHead& Head() const { return FHead; }
    // The bytes after the head, once Done.
    const std::string& Rest() const { return FBytes; }

    static constexpr int MaxInterimHeads = 16;

private:
    std::string FBytes;
    THttpHead FHead;
    TState FState = TState::More;
    int FInterims = 0;
};

// Text from a server with its control characters (and DEL) each made a space.
std::string PrintableText(const std::string& text);

// The body of a chunked answer, fed as it arrives: Feed takes raw bytes and appends the body
// bytes to `out`. Failed() after a malformed size line; Done() after the last chunk.
class THttpChunkDecoder {
public:
    // Returns how many of the bytes were taken (fewer only once done or failed).
    size_t Feed(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
    bool Done() const { return FState == TState::Done; }
    bool Failed() const { return FState == TState::Failed; }

private:
    enum class TState { Size, Extension, SizeEnd, Data, DataCr, DataLf, Trailer, TrailerLine, Done, Failed };
    TState FState = TState::Size;
    uint64_t FRemaining = 0;
    int FDigits = 0;
    bool FTrailerEmpty = true;
};
