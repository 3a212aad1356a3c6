/*
 * Shell-free helpers for the shell folder controls. ParseShellIdListArray reads a clipboard block
 * of offsets and measures each id list with IdListLengthIn, checking every read against the block
 * size, and JoinIdLists joins a folder list and an item list into one. NewFolderName and
 * ShellSizeText build display text. SortShellRecords orders record indexes through
 * CompareShellRecords, whose column and direction come from the state that ShellSortAfterClick
 * returns.
 */
#include "playlist/ShellCore.h"

#include "framework/SysUtils.h"

#include <algorithm>
#include <cstring>

namespace {

// Little-endian reads. p[3] is cast before the shift by 24, so a top byte above 0x7F cannot land
// in the sign bit of the promoted int.
uint32_t ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Commas go in from the right every three digits, e.g. "1234567": at 4 gives "1234,567", at 1
// gives "1,234,567", and at -2 the loop stops. Each insertion lies left of the ones still to come,
// so their positions do not shift.
std::string GroupThousands(uint64_t Value, char Separator)
{
    std::string digits = std::to_string(Value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), 1, Separator);
    return digits;
}

}  // namespace

// Each item starts with a two-byte size covering the whole item, and a size of 0 ends the list. at
// > BlockSize is checked first so that BlockSize - at cannot wrap. Example: items of 10 and 6
// bytes at offset 20 move at to 30 and then 36, the zero is read there, and the result is 36 + 2 -
// 20 = 18.
std::optional<size_t> IdListLengthIn(const uint8_t* Block, size_t BlockSize, size_t Offset)
{
    size_t at = Offset;
    while (true) {
        if (at > BlockSize || BlockSize - at < 2)
            return std::nullopt;
        const uint16_t cb = ReadU16(Block + at);
        if (cb == 0)
            return at + 2 - Offset;
        // A size below 2 is smaller than the size field itself. A size past the block's end would
        // let the next read leave the block.
        if (cb < 2 || cb > BlockSize - at)
            return std::nullopt;
        at += cb;
    }
}

std::optional<TShellIdListArray> ParseShellIdListArray(const uint8_t* Block, size_t BlockSize)
{
    if (Block == nullptr || BlockSize < 4)
        return std::nullopt;
    const uint32_t count = ReadU32(Block);
    // Written as a division so that (count + 1) * 4 cannot overflow, and count + 1 is widened to
    // 64 bits so that a count of 0xFFFFFFFF does not wrap. Example: a 12-byte block leaves room
    // for 2 offsets, so count may be at most 1.
    if ((BlockSize - 4) / 4 < static_cast<uint64_t>(count) + 1)
        return std::nullopt;
    std::vector<TIdListBytes> lists;
    lists.reserve(static_cast<size_t>(count) + 1);
    // The loop reads count + 1 offsets, the first one the folder's. Any offset past the block
    // fails in IdListLengthIn, so Block + offset stays inside the block.
    for (uint32_t i = 0; i <= count; ++i) {
        const size_t offset = ReadU32(Block + 4 + 4 * static_cast<size_t>(i));
        const std::optional<size_t> length = IdListLengthIn(Block, BlockSize, offset);
        if (!length)
            return std::nullopt;
        lists.emplace_back(Block + offset, Block + offset + *length);
    }
    TShellIdListArray result;
    // lists holds at least one entry, since count + 1 >= 1.
    result.Folder = std::move(lists.front());
    result.Items.assign(std::make_move_iterator(lists.begin() + 1), std::make_move_iterator(lists.end()));
    return result;
}

TIdListBytes JoinIdLists(const TIdListBytes& Folder, const TIdListBytes& Item)
{
    // The folder's terminator is dropped and the item's is kept. Example: a 12-byte folder and an
    // 8-byte item give 18 bytes. A folder shorter than 2 bytes adds nothing, and a result shorter
    // than 2 bytes becomes a bare terminator.
    TIdListBytes joined(Folder.begin(), Folder.size() >= 2 ? Folder.end() - 2 : Folder.begin());
    joined.insert(joined.end(), Item.begin(), Item.end());
    if (joined.size() < 2)
        joined.assign(2, 0);
    return joined;
}

std::string NewFolderName(const std::string& FolderPath, const std::string& NewFolderText,
                          const std::function<bool(const std::string&)>& DirectoryExists)
{
    std::string base = FolderPath;
    if (base.empty() || base.back() != '\\')
        base += '\\';
    base += NewFolderText;
    // The loop ends only when DirectoryExists returns false. Example: if "...\New Folder (1)"
    // exists, the result is "...\New Folder (2)".
    for (unsigned n = 1;; ++n) {
        std::string name = Format("%s (%u)", base.c_str(), n);
        if (!DirectoryExists(name))
            return name;
    }
}

std::string ShellSizeText(int64_t Size, const std::string& SizeTemplate, char ThousandSeparator)
{
    std::string number;
    // Sizes from 1 to 1023 bytes show 1 instead of rounding down to 0. Larger sizes round to the
    // nearest KB: 1535 gives 2047/1024 = 1, and 1536 gives 2.
    if (Size <= 0)
        number = "0";
    else if (Size < 1024)
        number = "1";
    else
        number = GroupThousands((static_cast<uint64_t>(Size) + 512) / 1024, ThousandSeparator);
    // With an empty template the reference binds to a temporary, whose lifetime the const
    // reference extends. Only the first "%s" is replaced, and a pattern without one returns the
    // bare number.
    const std::string& pattern = SizeTemplate.empty() ? std::string("%s KB") : SizeTemplate;
    const size_t at = pattern.find("%s");
    if (at == std::string::npos)
        return number;
    return pattern.substr(0, at) + number + pattern.substr(at + 2);
}

int CompareShellRecords(const TShellListRecord& A, const TShellListRecord& B, TShellColumnKind Kind,
                        bool Descending, const TShellTextCompare& CompareText)
{
    // The operands are swapped instead of negating the result, so the tie-break by name is
    // reversed as well.
    const TShellListRecord& a = Descending ? B : A;
    const TShellListRecord& b = Descending ? A : B;
    int result = 0;
    switch (Kind) {
    // A Size of -1 sorts before every non-negative size in ascending order.
    case sckSize: result = a.Size < b.Size ? -1 : a.Size > b.Size ? 1 : 0; break;
    case sckType: result = CompareText(a.TypeName, b.TypeName); break;
    case sckModified: result = a.Modified < b.Modified ? -1 : a.Modified > b.Modified ? 1 : 0; break;
    case sckName: break;
    }
    return result != 0 ? result : CompareText(a.DisplayName, b.DisplayName);
}

void SortShellRecords(std::vector<size_t>& Order, const std::vector<TShellListRecord>& Records,
                      TShellColumnKind Kind, bool Descending, const TShellTextCompare& CompareText)
{
    // The stable sort keeps the incoming order of records that compare equal, including ones with
    // equal names.
    std::stable_sort(Order.begin(), Order.end(), [&](size_t x, size_t y) {
        return CompareShellRecords(Records[x], Records[y], Kind, Descending, CompareText) < 0;
    });
}

TShellSortState ShellSortAfterClick(const TShellSortState& Current, TShellColumnKind Clicked)
{
    // Example: from {sckSize, false}, a click on Size gives {sckSize, true} and a click on Name
    // gives {sckName, false}.
    if (Clicked != Current.Kind)
        return {Clicked, false};
    return {Clicked, !Current.Descending};
}
