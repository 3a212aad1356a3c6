#pragma once
// A spill "file" in a vector the test owns, so that it can see what spilled.
#include "engine/NetStores.h"

#include <algorithm>
#include <vector>

class TMemorySpill final : public INetSpill {
public:
    explicit TMemorySpill(std::vector<uint8_t>& bytes) : FBytes(bytes) {}
    bool Append(const uint8_t* data, size_t size) override
    {
        FBytes.insert(FBytes.end(), data, data + size);
        return true;
    }
    bool ReadAt(uint64_t offset, uint8_t* out, size_t size) override
    {
        if (offset + size > FBytes.size())
            return false;
        std::copy_n(FBytes.begin() + static_cast<std::ptrdiff_t>(offset), size, out);
        return true;
    }

private:
    std::vector<uint8_t>& FBytes;
};
