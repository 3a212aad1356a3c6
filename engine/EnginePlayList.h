#pragma once
// The play list as the engine uses it; TPlayList implements it. GUI thread only.
#include "engine/Common_Types.h"

#include <cstdint>
#include <string>

class IPlayList {
public:
    virtual ~IPlayList() = default;
    virtual int32_t ItemCount() const = 0;
    // Copy-out and copy-in of whole entries; indexes outside the list do nothing.
    virtual void GetItem(int32_t Index, TPlayListItem& Item) const = 0;
    virtual void SetItem(int32_t Index, const TPlayListItem& Item) = 0;
    // What tells an entry from every other while it is in the list, another entry of the same
    // file included; 0 for an index outside the list. The index of the entry with a key; -1
    // when none has it (any more).
    virtual uint64_t EntryKey(int32_t Index) const = 0;
    virtual int32_t IndexOfKey(uint64_t Key) const = 0;
    virtual int32_t GetPlayingIndex() const = 0;
    virtual void SetPlayingIndex(int32_t Index) = 0;
    virtual bool HasNext() const = 0;
    virtual bool HasPrev() const = 0;
    virtual int32_t NextIndex() = 0;
    virtual int32_t PrevIndex() = 0;
    virtual void SavePlaylistFile(const std::string& FileName) = 0;
    // Puts the entries of a play list read from entry `Index`'s address (".PLS" when `Pls`,
    // else ".M3U") in place of that entry; the number of entries it held (0: the entry stays).
    virtual int32_t ExpandListEntry(int32_t Index, const std::string& Text, bool Pls) = 0;
};
