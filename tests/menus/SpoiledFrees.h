#pragma once
// While a TSpoiledFrees lives, memory given back through delete is overwritten first: whatever
// reads a freed object afterwards fails at once (its virtual table and pointers are gone) instead
// of by chance.
class TSpoiledFrees {
public:
    TSpoiledFrees();
    ~TSpoiledFrees();
    TSpoiledFrees(const TSpoiledFrees&) = delete;
    TSpoiledFrees& operator=(const TSpoiledFrees&) = delete;
};
