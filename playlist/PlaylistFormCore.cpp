/*
 * Turns play-list data into what the play-list window shows and does, with no window involved:
 * length and status texts, row icons and colours, popup states, the row to play after a removal,
 * the index moves of a drag, and the list combo's item model. The free functions take plain values
 * and keep no state. TPlaylistComboModel keeps the combo's items and its selected index together,
 * and every deletion goes through DeleteAt, so the selection follows its item or becomes -1.
 */
#include "playlist/PlaylistFormCore.h"

#include "engine/NetAddress.h"
#include "framework/SysUtils.h"

#include <algorithm>

namespace {

struct THmsSplit {
    long long Hours, Minutes, Seconds;
};

// 36000 tenths make an hour and 600 a minute, and leftover tenths are dropped. For 45678 tenths: 1
// hour, 9678 left gives 16 minutes, 78 left gives 7 seconds.
THmsSplit SplitTenths(long long Tenths)
{
    return {Tenths / 36000, (Tenths % 36000) / 600, (Tenths % 36000 % 600) / 10};
}

bool Succeeded(int32_t Code) { return Code >= 0; }

const std::string kTotalText = "Total:";

}  // namespace

std::string PlaylistLengthText(int32_t Tenths)
{
    if (Tenths < 0)
        return {};
    const THmsSplit t = SplitTenths(Tenths);
    // The format sets only a minimum of two digits, so 100 hours or more print with three or more
    // hour digits.
    return Format("%2.2lld:%2.2lld:%2.2lld", t.Hours, t.Minutes, t.Seconds);
}

std::string PlaylistRowCaption(const TPlayListItem& Item)
{
    return Item.Title.empty() ? ShownName(Item.FileName) : Item.Title;
}

TPlaylistStatusTexts PlaylistStatusTexts(const std::vector<int32_t>& Lengths)
{
    // Total keeps the same trailing spaces as in the summed case.
    if (Lengths.empty())
        return {"No file(s)", kTotalText + "      "};
    // Summed in 64 bits: a long list of long entries passes 2^31 tenths.
    long long sum = 0;
    // Unknown (negative) lengths add nothing, yet they still count as files in panel 0.
    for (const int32_t length : Lengths)
        if (length >= 0)
            sum += length;
    TPlaylistStatusTexts texts;
    texts.Files = std::to_string(Lengths.size()) + " file(s)";
    // A sum of zero, from all-unknown or all-zero lengths, shows the label with no time.
    if (sum < 1) {
        texts.Total = kTotalText + "      ";
    } else {
        const THmsSplit t = SplitTenths(sum);
        texts.Total = kTotalText + Format(" %2.2lld:%2.2lld:%2.2lld      ", t.Hours, t.Minutes, t.Seconds);
    }
    return texts;
}

int PlaylistRowIcon(int32_t State, bool PlayingAndRunning)
{
    switch (State) {
    case plsNotOpened: return kNoRowIcon;
    case plsNotFound: return 0;
    // These are indexes into the row image list. Only the opened state tells a playing row from an
    // idle one.
    case plsOpened: return PlayingAndRunning ? 3 : 2;
    // Every other state gets icon 1 for a non-negative code and icon 0 for a negative one.
    default: return Succeeded(State) ? 1 : 0;
    }
}

int PlaylistPlayingRowIcon(int32_t State)
{
    switch (State) {
    case plsNotOpened: return kNoRowIcon;
    case plsNotFound: return 0;
    // Unlike PlaylistRowIcon, every state other than not-opened and not-found gets icon 3, whether
    // or not the engine runs.
    default: return 3;
    }
}

TPlaylistRowStyle PlaylistRowStyle(int32_t State, bool IsPlaying, uint32_t ListBackground, uint32_t ListFont)
{
    TPlaylistRowStyle style{ListBackground, ListFont, false};
    // A playing row takes a fixed background and a bold font. Its text colour is still picked by
    // state in the switch below, as for any row.
    if (IsPlaying)
        style = {0x5B5B5B, 0xFFFFFF, true};
    switch (State) {
    case plsNotOpened: style.Text = 0xC0C0C0; break;
    case plsNotFound: style.Text = 0x0000FF; break;
    case plsOpened: style.Text = 0xFFFFFF; break;
    default: style.Text = Succeeded(State) ? 0x0080FF : 0x0000FF; break;
    }
    return style;
}

TPlaylistPopupStates PlaylistPopupStates(int SelectedCount, int RowCount, const std::string& ComboText)
{
    // Adding to favorites stays off while the combo shows the Favorites list itself.
    return {SelectedCount > 0, RowCount > 0, RowCount > 0 && ComboText != kFavoritesText};
}

std::optional<int32_t> PlaylistFollowUpRow(const std::vector<bool>& Selected, int32_t PlayingIndex, bool Shuffle,
                                           bool Running)
{
    const int32_t count = static_cast<int32_t>(Selected.size());
    if (!Running || Shuffle || PlayingIndex < 0 || PlayingIndex >= count || !Selected[PlayingIndex])
        return std::nullopt;
    // The scan finds the end of the first selected block, which need not be the block that holds
    // the playing row. Selected F,T,T,F,T with row 1 playing: the scan stops at row 3, two
    // selected rows lie above it, so the result is 1.
    int32_t row = 0;
    while (row < count && !Selected[row])
        ++row;
    while (row < count && Selected[row])
        ++row;
    // When the first block runs to the last row, no row follows.
    if (row >= count)
        return std::nullopt;
    // Every row above the follow-up row that goes is selected; count them away.
    const auto removedAbove = std::count(Selected.begin(), Selected.begin() + row, true);
    return row - static_cast<int32_t>(removedAbove);
}

std::vector<TPlaylistMove> PlaylistDragMoves(int32_t RowCount, const std::vector<int32_t>& SelectedRows,
                                             int32_t Target)
{
    // Rows by identity (their index before the drag), as the list view holds them.
    std::vector<int32_t> rows(std::max(RowCount, 0));
    for (int32_t i = 0; i < RowCount; ++i)
        rows[i] = i;
    // A target outside the rows means below the last row, and each moved row is then appended.
    int32_t target = Target >= 0 && Target < RowCount ? Target : -1;
    std::vector<TPlaylistMove> moves;
    for (const int32_t moved : SelectedRows) {
        const auto at = std::find(rows.begin(), rows.end(), moved);
        // An index that is not among the rows is skipped.
        if (at == rows.end())
            continue;
        const int32_t from = static_cast<int32_t>(at - rows.begin());
        int32_t to = static_cast<int32_t>(rows.size());
        if (target >= 0)
            to = static_cast<int32_t>(std::find(rows.begin(), rows.end(), target) - rows.begin());
        // The copy takes the moved row's identity; when the target itself moves, its copy stays
        // the target.
        rows.insert(rows.begin() + to, moved);
        rows.erase(rows.begin() + (from >= to ? from + 1 : from));
        // Removing the old copy shifts a later destination down by one. For four rows with row 0
        // dropped on row 2, the row is inserted at 2, the old copy at 0 goes, and the move is (0,
        // 1).
        moves.push_back(to <= from ? TPlaylistMove{from, to} : TPlaylistMove{from, to - 1});
    }
    return moves;
}

std::string TPlaylistComboItem::Caption() const
{
    switch (Kind) {
    case TPlaylistComboKind::Favorites: return kFavoritesText;
    case TPlaylistComboKind::LastPlayed: return kLastPlayedText;
    case TPlaylistComboKind::NewPlaylist: return kNewPlaylistText;
    case TPlaylistComboKind::ListFile: break;
    }
    return ChangeFileExt(ExtractFileName(FileName), "");
}

TPlaylistComboModel::TPlaylistComboModel()
    : FItems{{TPlaylistComboKind::Favorites, {}}, {TPlaylistComboKind::LastPlayed, {}}}
{
}

void TPlaylistComboModel::InsertListFile(const std::string& FileName)
{
    // The loop walks backward so a deletion never shifts an item it has not yet visited.
    for (int i = static_cast<int>(FItems.size()) - 1; i >= 0; --i) {
        const TPlaylistComboItem& item = FItems[static_cast<size_t>(i)];
        // Any New Playlist item goes, and so does an earlier item whose file name matches by
        // SameText.
        if (item.Kind == TPlaylistComboKind::NewPlaylist ||
            (item.Kind == TPlaylistComboKind::ListFile && SameText(item.FileName, FileName)))
            DeleteAt(i);
    }
    FItems.insert(FItems.begin(), {TPlaylistComboKind::ListFile, FileName});
    FItemIndex = 0;
}

void TPlaylistComboModel::SelectPredefined(TPlaylistComboKind Kind)
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Kind == Kind)
            FItemIndex = static_cast<int>(i);
    // With a predefined item now selected, any New Playlist item goes, and DeleteAt moves the
    // index up when the item stood above it.
    DropNewPlaylistUnlessSelected();
}

void TPlaylistComboModel::EnsureNewPlaylist()
{
    if (!HasNewPlaylist())
        FItems.insert(FItems.begin(), {TPlaylistComboKind::NewPlaylist, {}});
    // The top is where the New Playlist item stands, because it is only ever inserted at the front
    // and InsertListFile removes it before putting a file first.
    FItemIndex = 0;
}

void TPlaylistComboModel::DropNewPlaylistUnlessSelected()
{
    const int at = IndexOfNewPlaylist();
    if (at >= 0 && at != FItemIndex)
        DeleteAt(at);
}

void TPlaylistComboModel::DropNewPlaylistAtTop()
{
    if (!FItems.empty() && FItems.front().Kind == TPlaylistComboKind::NewPlaylist)
        DeleteAt(0);
}

int TPlaylistComboModel::IndexOfNewPlaylist() const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Kind == TPlaylistComboKind::NewPlaylist)
            return static_cast<int>(i);
    return -1;
}

void TPlaylistComboModel::DeleteAt(int Index)
{
    FItems.erase(FItems.begin() + Index);
    // Deleting the selected item leaves nothing selected. Deleting an item above it moves the
    // index down, so it keeps pointing at the same item.
    if (FItemIndex == Index)
        FItemIndex = -1;
    else if (FItemIndex > Index)
        --FItemIndex;
}
