/*
 * Checks the pure helpers behind the play-list window: length and caption texts, status-bar texts,
 * row icons and colours by state, popup-menu enabling, the row that plays after a removal, the
 * moves a drag produces, and the combo model that keeps list files ahead of the predefined
 * entries. Most tests feed fixed cases and compare the returned values. The combo tests drive one
 * TPlaylistComboModel through a call sequence in which each step depends on the state the previous
 * step left. Two local helpers turn row numbers into a selection mask and replay moves on a string
 * of one-letter names, so expected orders read as letters.
 */
#include "playlist/PlaylistFormCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Returns a mask of rows entries, true at each listed index; every index must lie in [0, rows)
// because operator[] is unchecked. For example, Selection(6, {1, 2, 4}) gives false, true, true,
// false, true, false.
std::vector<bool> Selection(int rows, std::vector<int> selected)
{
    std::vector<bool> marks(rows, false);
    for (const int row : selected)
        marks[row] = true;
    return marks;
}

// Replays the moves on a list of names, as TPlayList.MoveItem does.
std::string Apply(std::string rows, const std::vector<TPlaylistMove>& moves)
{
    // Moves apply in order, each on the string the previous one left: erase at From, then insert
    // at To counted in the shortened string. {1, 2} on "ABCDE" removes B to give "ACDE", then
    // inserts it at 2 to give "ACBDE".
    for (const TPlaylistMove& move : moves) {
        const char moved = rows[move.From];
        rows.erase(rows.begin() + move.From);
        rows.insert(rows.begin() + move.To, moved);
    }
    return rows;
}

}  // namespace

// 37234 tenths is 3723 seconds with the last tenth dropped, which is 1 h 2 min 3 s. Nine tenths
// rounds down to zero, a negative length gives empty text, and hours are not limited to two
// digits.
TEST(PlaylistFormCore, LengthTextSplitsTenths)
{
    const struct {
        int32_t tenths;
        const char* text;
    } cases[] = {{37234, "01:02:03"}, {0, "00:00:00"}, {9, "00:00:00"}, {-1, ""}, {36000 * 123, "123:00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(PlaylistLengthText(c.tenths), c.text) << c.tenths;
}

TEST(PlaylistFormCore, RowCaptionFallsBackToTheFileName)
{
    // With an empty title, the caption falls back to the text after the last backslash of the
    // path.
    EXPECT_EQ(PlaylistRowCaption({"C:\\music\\a.mp3", "Song", 10, 2}), "Song");
    EXPECT_EQ(PlaylistRowCaption({"C:\\music\\a.mp3", "", 10, 2}), "a.mp3");
}

TEST(PlaylistFormCore, StatusTextsCountAndSumKnownLengths)
{
    // The total skips negative (unknown) lengths, and a sum of zero shows no time, just like an
    // empty list. The last case adds up to 4,000,000,000 tenths, which is 400,000,000 s: 111111 h
    // is 399,999,600 s, and the remaining 400 s is 6:40.
    const struct {
        std::vector<int32_t> lengths;
        const char* files;
        const char* total;
    } cases[] = {
        {{}, "No file(s)", "Total:      "},
        {{37234, -1}, "2 file(s)", "Total: 01:02:03      "},
        {{-1, -1, 0}, "3 file(s)", "Total:      "},
        // Past 2^31 tenths: the sum is kept in 64 bits.
        {{2000000000, 2000000000}, "2 file(s)", "Total: 111111:06:40      "},
    };
    for (const auto& c : cases) {
        const TPlaylistStatusTexts texts = PlaylistStatusTexts(c.lengths);
        EXPECT_EQ(texts.Files, c.files);
        EXPECT_EQ(texts.Total, c.total);
    }
}

TEST(PlaylistFormCore, RowIconsAndStylesFollowTheState)
{
    // Both values are raw states outside the named constants, and the second needs a cast because
    // it does not fit in int32_t as written. The cases expect icon 1 for the first, and icon 0
    // plus the plsNotFound text colour for the second.
    const int32_t partial = 0x00040258, failed = static_cast<int32_t>(0x80040216);
    const struct {
        int32_t state;
        bool playing;
        int icon, playingIcon;
        uint32_t text;
    } cases[] = {
        {plsNotOpened, false, kNoRowIcon, kNoRowIcon, 0xC0C0C0},
        {plsNotFound, false, 0, 0, 0x0000FF},
        {plsOpened, false, 2, 3, 0xFFFFFF},
        {plsOpened, true, 3, 3, 0xFFFFFF},
        {partial, false, 1, 3, 0x0080FF},
        {failed, true, 0, 3, 0x0000FF},
    };
    // PlayingRowIcon is 3 for every state here except plsNotOpened. RowIcon shows 3 only for an
    // opened row that plays, so a playing failed row still shows 0. The text colour depends only
    // on the state, while bold and the 0x5B5B5B background appear only while playing.
    for (const auto& c : cases) {
        EXPECT_EQ(PlaylistRowIcon(c.state, c.playing), c.icon) << c.state;
        EXPECT_EQ(PlaylistPlayingRowIcon(c.state), c.playingIcon) << c.state;
        const TPlaylistRowStyle style = PlaylistRowStyle(c.state, c.playing, 0x000000, 0xC0C0C0);
        EXPECT_EQ(style.Text, c.text) << c.state;
        EXPECT_EQ(style.Bold, c.playing);
        EXPECT_EQ(style.Background, c.playing ? 0x5B5B5Bu : 0u);
    }
}

TEST(PlaylistFormCore, PopupEntriesFollowRowsAndCombo)
{
    // With no rows at all, starting a new playlist is disabled.
    EXPECT_FALSE(PlaylistPopupStates(0, 0, "").NewPlaylist);
    const TPlaylistPopupStates some = PlaylistPopupStates(1, 3, "mylist");
    EXPECT_TRUE(some.Remove && some.NewPlaylist && some.AddToFavorit);
    // With the combo showing "Favorites" and no selected rows, neither Remove nor adding to
    // favourites is offered, even though 3 rows exist.
    const TPlaylistPopupStates favourites = PlaylistPopupStates(0, 3, "Favorites");
    EXPECT_FALSE(favourites.Remove);
    EXPECT_FALSE(favourites.AddToFavorit);
}

TEST(PlaylistFormCore, FollowUpRowAfterRemoval)
{
    // With rows 1, 2 and 4 selected and row 2 playing, the first unselected row after the playing
    // row's block is 3. Removing rows 1 and 2 ahead of it moves it to index 1. No row is chosen
    // with shuffle on, when not running, when the playing row is unselected, when nothing follows
    // the block ({4, 5} of 6 rows), or when nothing plays (-1).
    const struct {
        std::vector<int> selected;
        int32_t playing;
        bool shuffle, running;
        std::optional<int32_t> row;
    } cases[] = {
        {{1, 2, 4}, 2, false, true, 1},             // row 3 follows the first block: it becomes 1
        {{1, 2, 4}, 2, false, false, std::nullopt}, // stopped or paused: nothing plays
        {{1, 2, 4}, 2, true, true, std::nullopt},   // shuffle on
        {{1, 4}, 2, false, true, std::nullopt},     // the playing row stays
        {{4, 5}, 5, false, true, std::nullopt},     // no row after the block
        {{0}, 0, false, true, 0},
        {{1, 2, 4}, -1, false, true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaylistFollowUpRow(Selection(6, c.selected), c.playing, c.shuffle, c.running), c.row);
}

TEST(PlaylistFormCore, DragMovesReorderLikeTheRows)
{
    // The target is a row index counted before the move, and -1 means below the last row. A
    // selection is placed before the target row in its own order, for example A and C before E
    // gives "BDACE". Dropping onto a selected row changes nothing.
    const struct {
        std::vector<int32_t> selected;
        int32_t target;
        const char* order;
    } cases[] = {
        {{1}, 3, "ACBDE"},      // B dropped on D
        {{4}, 0, "EABCD"},      // the last row onto the first
        {{0}, -1, "BCDEA"},     // below the last row
        {{0, 2}, 4, "BDACE"},   // a selection keeps its order
        {{3, 4}, 1, "ADEBC"},
        {{1, 2}, 2, "ABCDE"},   // onto one of its own rows
        {{2}, 2, "ABCDE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Apply("ABCDE", PlaylistDragMoves(5, c.selected, c.target)), c.order) << c.order;
    // Target 3 is counted before B is taken out, so the single move inserts at 2.
    EXPECT_EQ(PlaylistDragMoves(5, {1}, 3), (std::vector<TPlaylistMove>{{1, 2}}));
}

TEST(PlaylistFormCore, ComboKeepsItemsByKind)
{
    // A fresh combo holds only the two predefined items and selects nothing, so its text is empty.
    TPlaylistComboModel combo;
    ASSERT_EQ(combo.Items().size(), 2u);
    EXPECT_EQ(combo.Items()[0].Caption(), "Favorites");
    EXPECT_EQ(combo.Items()[1].Caption(), "Last Played");
    EXPECT_EQ(combo.Text(), "");

    // A list file goes in at the top, captioned by its name without folder or extension, and
    // becomes the selection.
    combo.InsertListFile("C:\\lists\\party.m3u");
    EXPECT_EQ(combo.Text(), "party");
    EXPECT_EQ(combo.Selected()->FileName, "C:\\lists\\party.m3u");

    // The second call adds nothing, so there is one new-list item: two predefined items, party,
    // and the new-list item make 4.
    combo.EnsureNewPlaylist();
    combo.EnsureNewPlaylist();
    EXPECT_EQ(combo.Items().size(), 4u);
    EXPECT_EQ(combo.Text(), "New Playlist...");

    // Choosing favourites, wherever it stands, drops the new-list item and keeps the choice.
    combo.SetItemIndex(2);
    combo.DropNewPlaylistUnlessSelected();
    EXPECT_FALSE(combo.HasNewPlaylist());
    EXPECT_EQ(combo.Selected()->Kind, TPlaylistComboKind::Favorites);
    EXPECT_TRUE(combo.Selected()->HasIcon());

    combo.EnsureNewPlaylist();
    combo.DropNewPlaylistAtTop();
    // Dropping the new-list item from the top leaves no selection.
    EXPECT_EQ(combo.ItemIndex(), -1);
    // Each inserted file goes to index 0, ahead of the files inserted earlier.
    combo.InsertListFile("C:\\lists\\saved.pls");
    EXPECT_EQ(combo.Items()[0].Caption(), "saved");
    EXPECT_EQ(combo.Items()[1].Caption(), "party");
}

TEST(PlaylistFormCore, ComboListsAFileOnceAndANewListOnlyUntilItIsSavedOrLoaded)
{
    TPlaylistComboModel combo;
    combo.InsertListFile("C:\\lists\\list2.m3u");
    combo.EnsureNewPlaylist();
    combo.InsertListFile("C:\\lists\\other.m3u");
    // "New playlist" after a load, then a save under a name the combo has: one item each.
    combo.EnsureNewPlaylist();
    combo.SetItemIndex(1);
    // This path differs from list2.m3u only in letter case. It matches the existing entry, which
    // moves to the top with the new caption instead of being added a second time, takes the
    // selection and removes the new-list item.
    combo.InsertListFile("c:\\LISTS\\List2.m3u");
    std::vector<std::string> captions;
    for (const TPlaylistComboItem& item : combo.Items())
        captions.push_back(item.Caption());
    EXPECT_EQ(captions, (std::vector<std::string>{"List2", "other", "Favorites", "Last Played"}));
    EXPECT_EQ(combo.ItemIndex(), 0);
    EXPECT_FALSE(combo.HasNewPlaylist());

    // The last-played list loaded at start shows its item, wherever it stands.
    combo.EnsureNewPlaylist();
    // SelectPredefined finds the item by kind, not by position, and drops the new-list item as it
    // selects.
    combo.SelectPredefined(TPlaylistComboKind::LastPlayed);
    EXPECT_EQ(combo.Text(), "Last Played");
    EXPECT_FALSE(combo.HasNewPlaylist());
    combo.SelectPredefined(TPlaylistComboKind::Favorites);
    EXPECT_EQ(combo.Text(), "Favorites");
}
