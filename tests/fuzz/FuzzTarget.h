#pragma once
// A fuzz target of the readers of what a server sends: libFuzzer's entry point, built with
// libFuzzer where the compiler has it and with the plain mutation driver (MutationDriver.cpp)
// elsewhere. A broken promise of the reader stops the run as a crash does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

// The first byte of an input says in what pieces the rest arrives (1 to `most` bytes); false for
// an empty input.
inline bool TakePieceSize(const uint8_t*& data, size_t& size, size_t most, size_t& piece)
{
    if (size < 1)
        return false;
    piece = data[0] % most + 1;
    ++data;
    --size;
    return true;
}
