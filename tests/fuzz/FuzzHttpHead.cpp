// The answer's head as a server sends it, in pieces of any size: the reader never keeps a control
// character, a length it cannot trust, or a different head for a different cut.
#include "tests/fuzz/FuzzTarget.h"

#include "engine/HttpCore.h"

#include <string>

namespace {

bool Printable(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t piece = 0;
    if (!TakePieceSize(data, size, 64, piece))
        return 0;
    THttpHeadReader whole;
    const THttpHeadReader::TState state = whole.Feed(data, size);
    THttpHeadReader cut;
    THttpHeadReader::TState cutState = THttpHeadReader::TState::More;
    for (size_t at = 0; at < size && cutState == THttpHeadReader::TState::More; at += piece)
        cutState = cut.Feed(data + at, std::min(piece, size - at));
    FUZZ_CHECK(cutState == state);
    if (state != THttpHeadReader::TState::Done)
        return 0;
    const THttpHead& head = whole.Head();
    FUZZ_CHECK(head.Status >= 100 && head.Status <= 999);
    FUZZ_CHECK(head.Status >= 200 || head.Status == 101 || head.Icy);
    FUZZ_CHECK(head.ContentLength >= -1);
    FUZZ_CHECK(!head.Chunked || head.ContentLength == -1);
    FUZZ_CHECK(head.RangeTotal == -1 || head.RangeTotal > head.RangeStart);
    FUZZ_CHECK(Printable(head.Reason) && Printable(head.Location) && Printable(head.ContentType));
    for (const auto& [name, value] : head.Headers)
        FUZZ_CHECK(Printable(name) && Printable(value));
    FUZZ_CHECK(cut.Head().Status == head.Status && cut.Head().ContentLength == head.ContentLength &&
               cut.Head().Headers.size() == head.Headers.size());
    FUZZ_CHECK(whole.Rest().size() <= size);
    return 0;
}
