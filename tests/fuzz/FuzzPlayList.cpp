// A play list fetched from an address, as .pls and as .m3u: entries are resolved against the
// address, and every one the engine would add is an address, never a file of this machine.
#include "tests/fuzz/FuzzTarget.h"

#include "engine/NetAddress.h"
#include "playlist/PlayList.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string base = "http://radio.example/lists/station.pls";
    for (const bool pls : {true, false}) {
        TPlayList list;
        list.AddPlaylistRecord({base, "", -1, 0});
        const int32_t added = list.ExpandListEntry(0, std::string(text), pls);
        FUZZ_CHECK(added >= 0 && list.ItemCount() == (added > 0 ? added : 1));
        for (int32_t i = 0; added > 0 && i < list.ItemCount(); ++i) {
            TPlayListItem item;
            list.GetItem(i, item);
            FUZZ_CHECK(IsNetworkAddress(item.FileName) && AddressScheme(item.FileName) != "file");
        }
    }
    return 0;
}
