// A chunked body in pieces of any size: never more bytes out than in, and the same body however
// it was cut.
#include "tests/fuzz/FuzzTarget.h"

#include "engine/HttpCore.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t piece = 0;
    if (!TakePieceSize(data, size, 32, piece))
        return 0;
    THttpChunkDecoder whole;
    std::vector<uint8_t> body;
    const size_t taken = whole.Feed(data, size, body);
    FUZZ_CHECK(taken <= size && body.size() <= taken);
    FUZZ_CHECK(taken == size || whole.Done() || whole.Failed());

    THttpChunkDecoder cut;
    std::vector<uint8_t> cutBody;
    size_t cutTaken = 0;
    for (size_t at = 0; at < size && !cut.Done() && !cut.Failed(); at += piece)
        cutTaken += cut.Feed(data + at, std::min(piece, size - at), cutBody);
    FUZZ_CHECK(cut.Done() == whole.Done() && cut.Failed() == whole.Failed());
    FUZZ_CHECK(cutBody == body && cutTaken == taken);
    return 0;
}
