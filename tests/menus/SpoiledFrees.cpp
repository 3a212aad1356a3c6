/*
 * Replaces the global new and delete so that every release goes through Release. While at least
 * one TSpoiledFrees is alive (Spoiling counts them), Release overwrites the block's whole _msize
 * length with a fixed byte before freeing it.
 */
#include "tests/menus/SpoiledFrees.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace {
int Spoiling = 0;

void Release(void* p) noexcept
{
    if (p && Spoiling > 0)
        std::memset(p, 0xDD, _msize(p));
    std::free(p);
}
}  // namespace

TSpoiledFrees::TSpoiledFrees() { ++Spoiling; }
TSpoiledFrees::~TSpoiledFrees() { --Spoiling; }

// The program's own allocation, so that every delete passes here (the library's takes malloc too).
void* operator new(std::size_t size)
{
    // A zero-size request still asks malloc for one byte, so new never takes the zero-size path of
    // malloc.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
