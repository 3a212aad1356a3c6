/*
 * Holds the play list's entries and the state of play. Items owns every entry as a keyed TEntry.
 * While Shuffle is on, ShuffleList holds raw pointers to the same entries in play order, and
 * ShufflePosition marks the playing one there. AddPlaylistRecord keeps ShuffleList in step on
 * every add, and DeleteItem and MoveItem keep PlayingIndex on the playing entry. Folder adds run
 * through FFindFile, whose match and finish callbacks feed AddFileNotify and a bulk-change event.
 * Changes reach listeners through OnChange and OnIndexChange, and errors go to the window host's
 * message box.
 */
#include "playlist/PlayList.h"

#include "playlist/DetailThread.h"

#include "engine/NetAddress.h"

#include <algorithm>
#include <chrono>
#include <new>

namespace {
const char* const NoMemoryMessage = "Unable to add file to playlist, you do not have enought free memory!!!!";

// `to` indexes the list after the removal, so it must lie in 0..size-1; in a list of three, from 0
// to 2 leaves the entry last.
void MoveInList(std::vector<TPlayListItem*>& list, size_t from, size_t to)
{
    TPlayListItem* entry = list[from];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), entry);
}

template <typename T>
void ReserveOneMore(std::vector<T>& list)
{
    // Capacity goes 0→16→32→64, and so on. A bad_alloc thrown by reserve is caught by
    // AddPlaylistRecord before anything changes.
    if (list.size() == list.capacity())
        list.reserve(std::max<size_t>(16, list.capacity() * 2));
}
}  // namespace

// ---- TShuffleRandom ----

int32_t TShuffleRandom::Random(int32_t n)
{
    // A linear congruential step modulo 2^32, by unsigned wraparound.
    Seed = Seed * 134775813u + 1u;
    // Takes the high 32 bits of Seed*n, which always lie in 0..n-1; for example, Seed 0x80000000
    // with n 10 gives 5.
    return static_cast<int32_t>((static_cast<uint64_t>(Seed) * static_cast<uint32_t>(n)) >> 32);
}

uint32_t TShuffleRandom::DefaultSeed()
{
    // Only the low 32 bits of the tick count are kept.
    return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// ---- TPlayList ----

TPlayList::TPlayList(IPlayListEngine* Engine, IPlayListWindows* Windows)
    : FFindFile(std::make_unique<TFindFile>()), FEngine(Engine), FWindows(Windows)
{
    FFindFile->Threaded = true;
    FFindFile->ThreadPriority = tpNormal;
    FFindFile->OnFileMatch = [this](TObject* sender, const std::string& folder, const TFileFindRecord& info) {
        FindFileMatch(sender, folder, info);
    };
    FFindFile->OnSearchFinish = [this](TObject* sender) { FindFileFinished(sender); };
}

TPlayList::~TPlayList()
{
    // The search goes first: its matches and its end would reach a list that is going away.
    FFindFile.reset();
    FDetailThread.reset();
    OnChange = nullptr;
    ClearItems();
}

int32_t TPlayList::AddPlaylistRecord(const TPlayListItem& Item)
{
    std::unique_ptr<TEntry> entry;
    try {
        // Keys start at 1 because of the pre-increment, so key 0 never names an entry; EntryKey
        // and IndexOfKey rely on that.
        entry = std::make_unique<TEntry>(Item, ++FLastKey);
        // Room grows by doubling, so that adding stays amortised constant and the push below
        // cannot throw.
        ReserveOneMore(Items);
        if (Shuffle)
            ReserveOneMore(ShuffleList);
    } catch (const std::bad_alloc&) {
        Report(NoMemoryMessage);
        return -1;
    }
    // Taken before the move: moving the unique_ptr leaves the entry where it is, so this pointer
    // stays valid for ShuffleList.
    TPlayListItem* added = entry.get();
    Items.push_back(std::move(entry));
    if (Shuffle) {
        // A uniformly drawn place after the current shuffle position, the end included.
        const int32_t places = static_cast<int32_t>(ShuffleList.size()) - ShufflePosition;
        int32_t r = places;
        if (places >= 2) {
            Randomizer.Reseed();
            r = Randomizer.Random(places) + 1;
        }
        if (r < places)
            ShuffleList.insert(ShuffleList.begin() + (ShufflePosition + r), added);
        else
            ShuffleList.push_back(added);
    }
    return static_cast<int32_t>(Items.size()) - 1;
}

int32_t TPlayList::AddPlaylistFile(const std::string& FileName)
{
    TPlayListItem item;
    item.FileName = FileName;
    return AddPlaylistRecord(item);
}

int32_t TPlayList::AddFileNotify(const std::string& FileName)
{
    const int32_t index = AddPlaylistFile(FileName);
    Changed(plcAdded, index);
    return index;
}

void TPlayList::AddListOrFile(const std::string& Name)
{
    // A list at an address is fetched when its entry is opened.
    const std::string ext = IsNetworkAddress(Name) ? std::string() : UpperCase(ExtractFileExt(Name));
    try {
        if (ext == ".M3U")
            LoadM3U(Name);
        else if (ext == ".PLS")
            LoadPLS(Name);
        else
            AddPlaylistFile(Name);
    } catch (const std::exception& e) {
        // A list that cannot be read is reported here, so one bad name does not stop the loop in
        // AddPlaylistList.
        Report(e.what());
    }
}

void TPlayList::AddPlaylistList(const TStringList& Names, bool ClearFirst)
{
    if (ClearFirst)
        ClearItems();
    for (int i = 0; i < Names.Count(); ++i)
        AddListOrFile(Names[i]);
    // The adds above raise no events, so this single event tells the listener to rebuild.
    Changed(plcBulkChanged, -1);
}

void TPlayList::AddPlaylistPath(const std::string& Path, bool ClearFirst, bool Recursive)
{
    if (ClearFirst)
        ClearItems();
    if (DirectoryExists(Path)) {
        // Builds masks such as "*.mp3;*.wav;" from the engine's extensions, skipping empty ones.
        std::string masks;
        if (FEngine) {
            const TStringList& extensions = FEngine->KnownExtensions();
            for (int i = 0; i < extensions.Count(); ++i)
                if (!extensions[i].empty())
                    masks += "*" + extensions[i] + ";";
        }
        TFileCriteria& files = FFindFile->Criteria().Files();
        files.Subfolders = Recursive;
        files.Location = Path;
        files.FileName = masks;
        FFindFile->Execute();  // ignored while a search runs
        // No event here: FindFileFinished sends the bulk change when the search ends.
        return;
    }
    AddListOrFile(Path);
    Changed(plcBulkChanged, -1);
}

void TPlayList::DeleteItem(int32_t Index)
{
    if (Index < 0 || Index >= ItemCount())
        return;
    TPlayListItem* entry = Items[static_cast<size_t>(Index)].get();
    // 1. The shuffle order.
    if (Shuffle) {
        const auto at = std::find(ShuffleList.begin(), ShuffleList.end(), entry);
        if (at != ShuffleList.end())
            ShuffleList.erase(at);
        // Items is not yet erased, so PlayingIndex still uses the old indexes. The playing entry's
        // new shuffle position is found by searching for it.
        if (Index != PlayingIndex) {
            ShufflePosition = -1;
            if (PlayingIndex >= 0 && PlayingIndex < ItemCount()) {
                const auto playing = std::find(ShuffleList.begin(), ShuffleList.end(), Items[static_cast<size_t>(PlayingIndex)].get());
                if (playing != ShuffleList.end())
                    ShufflePosition = static_cast<int32_t>(playing - ShuffleList.begin());
            }
        } else {
            // Moves back one, so NextIndex lands on the entry that followed the deleted one. For
            // example, position 3 becomes 2, and the next call moves to 3, which is now the next
            // entry.
            ShufflePosition = std::max(ShufflePosition - 1, -1);
        }
    }
    // 2. The playing index: the entry before a deleted playing one counts as played.
    if (Index == PlayingIndex) {
        if (FEngine)
            FEngine->ClosePlayingFile();
        // Stepping back to the previous index makes a plain NextIndex pick the entry that slides
        // into the deleted place. From 0 this gives -1, and NextIndex then returns 0.
        --PlayingIndex;
    } else if (Index < PlayingIndex) {
        --PlayingIndex;
    }
    // 3. The entry.
    Items.erase(Items.begin() + Index);
    // The event carries the index the entry had before the erase.
    Changed(plcDeleted, Index);
}

void TPlayList::MoveItem(int32_t From, int32_t To)
{
    if (From < 0 || From >= ItemCount() || To < 0 || To >= ItemCount())
        return;
    auto entry = std::move(Items[static_cast<size_t>(From)]);
    Items.erase(Items.begin() + From);
    Items.insert(Items.begin() + To, std::move(entry));
    // Example: moving 1 to 4 with entry 3 playing shifts that entry down to 2. ShuffleList holds
    // pointers, so it needs no change.
    if (PlayingIndex == From)
        PlayingIndex = To;
    else if (From < PlayingIndex && PlayingIndex <= To)
        --PlayingIndex;
    else if (To <= PlayingIndex && PlayingIndex < From)
        ++PlayingIndex;
    if (OnIndexChange)
        OnIndexChange(plcMoved, From, To);
}

void TPlayList::ClearItems()
{
    // Closes the playing file only when there were entries to clear.
    if (!Items.empty() && FEngine)
        FEngine->ClosePlayingFile();
    PlayingIndex = -1;
    ShufflePosition = -1;
    ShuffleList.clear();
    Items.clear();
}

void TPlayList::Clear()
{
    ClearItems();
    Changed(plcCleared, -1);
}

void TPlayList::GetItem(int32_t Index, TPlayListItem& Item) const
{
    if (Index >= 0 && Index < ItemCount())
        Item = *Items[static_cast<size_t>(Index)];
}

void TPlayList::SetItem(int32_t Index, const TPlayListItem& Item)
{
    if (Index < 0 || Index >= ItemCount())
        return;
    // Assigns through the base class, so the entry keeps its Key.
    static_cast<TPlayListItem&>(*Items[static_cast<size_t>(Index)]) = Item;
    Changed(plcChanged, Index);
}

uint64_t TPlayList::EntryKey(int32_t Index) const
{
    // Returns 0 for an index outside the list. No entry has key 0, and IndexOfKey returns -1 for
    // it without searching.
    return Index >= 0 && Index < ItemCount() ? Items[static_cast<size_t>(Index)]->Key : 0;
}

int32_t TPlayList::IndexOfKey(uint64_t Key) const
{
    for (size_t i = 0; Key != 0 && i < Items.size(); ++i)
        if (Items[i]->Key == Key)
            return static_cast<int32_t>(i);
    return -1;
}

void TPlayList::SetPlayingIndex(int32_t Index)
{
    const int32_t old = PlayingIndex;
    PlayingIndex = Index;
    if (OnIndexChange)
        OnIndexChange(plcPlayingIndex, old, Index);
}

bool TPlayList::HasNext() const
{
    if (!Shuffle ? PlayingIndex < ItemCount() - 1 : ShufflePosition < static_cast<int32_t>(ShuffleList.size()) - 1)
        return true;
    return Repeat;
}

bool TPlayList::HasPrev() const
{
    if (!Shuffle ? PlayingIndex > 0 : ShufflePosition > 0)
        return true;
    return Repeat;
}

int32_t TPlayList::NextIndex()
{
    if (!Shuffle) {
        if (PlayingIndex < ItemCount() - 1)
            return PlayingIndex < 0 ? 0 : PlayingIndex + 1;
        // At the end this wraps to 0 whether or not Repeat is set; here only HasNext looks at
        // Repeat.
        return 0;
    }
    const int32_t last = static_cast<int32_t>(ShuffleList.size()) - 1;
    if (ShufflePosition < last) {
        // The max treats any position below -1 as -1, so the first step lands on 0. Advancing here
        // is a side effect, so two calls move the position twice.
        ShufflePosition = std::max(ShufflePosition, -1) + 1;
        return ItemsIndexOf(ShuffleList[static_cast<size_t>(ShufflePosition)]);
    }
    if (Repeat && last >= 0) {
        ShufflePosition = 0;
        return ItemsIndexOf(ShuffleList.front());
    }
    return 0;
}

int32_t TPlayList::PrevIndex()
{
    if (!Shuffle) {
        if (PlayingIndex >= 1)
            return PlayingIndex - 1;
        return Repeat && ItemCount() > 0 ? ItemCount() - 1 : 0;
    }
    const int32_t last = static_cast<int32_t>(ShuffleList.size()) - 1;
    // A position outside 1..last, such as -1 or a stale value, falls through to the wrap or to 0.
    if (ShufflePosition >= 1 && ShufflePosition <= last) {
        --ShufflePosition;
        return ItemsIndexOf(ShuffleList[static_cast<size_t>(ShufflePosition)]);
    }
    if (Repeat && last >= 0) {
        ShufflePosition = last;
        return ItemsIndexOf(ShuffleList.back());
    }
    return 0;
}

void TPlayList::ShuffleOrder(bool On)
{
    // 1. The switch; switching off keeps the order as it is.
    Shuffle = On;
    if (!On)
        return;
    // 2. The entries in list order.
    ShuffleList.clear();
    for (const auto& entry : Items)
        ShuffleList.push_back(entry.get());
    // 3. Two passes, each moving every entry from the back to a drawn place.
    Randomizer.Reseed();
    const int32_t count = static_cast<int32_t>(ShuffleList.size());
    // In each pass every slot, taken from the back, is moved to a drawn place anywhere in the
    // list. The draws use a single reseed.
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t i = count - 1; i >= 0; --i)
            MoveInList(ShuffleList, static_cast<size_t>(i), static_cast<size_t>(Randomizer.Random(count)));
    // 4. The playing entry first.
    if (PlayingIndex >= 0 && PlayingIndex < count) {
        const auto at = std::find(ShuffleList.begin(), ShuffleList.end(), Items[static_cast<size_t>(PlayingIndex)].get());
        MoveInList(ShuffleList, static_cast<size_t>(at - ShuffleList.begin()), 0);
        ShufflePosition = 0;
    } else {
        ShufflePosition = -1;
    }
}

void TPlayList::StartDetailThread()
{
    // A walk in progress starts over once its fetch has ended: a fetch that hangs keeps one
    // thread, however often the list changes meanwhile.
    if (FDetailThread && FDetailThread->Restart())
        return;
    // A walk that is ending is handed to the new one, which waits for its end: waiting here
    // would hold the GUI thread, and with it the playing graph's events, for as long as a
    // file's open takes, or for ever when that open needs this thread.
    FDetailThread = std::make_unique<TDetailThread>(this, FetchMediaInfo, std::move(FDetailThread));
    FDetailThread->SetPriority(tpNormal);
    FDetailThread->Start();
}

void TPlayList::FindFileMatch(TObject* Sender, const std::string& Folder, const TFileFindRecord& FileInfo)
{
    AddFileNotify(IncludeTrailingPathDelimiter(Folder) + FileInfo.Name);
}

void TPlayList::FindFileFinished(TObject* Sender)
{
    Changed(plcBulkChanged, -1);
}

// A linear search, so each shuffled NextIndex or PrevIndex costs time in proportion to the list
// length.
int32_t TPlayList::ItemsIndexOf(const TPlayListItem* Entry) const
{
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i].get() == Entry)
            return static_cast<int32_t>(i);
    return -1;
}

void TPlayList::Changed(uint8_t Code, int32_t Index)
{
    if (OnChange)
        OnChange(Code, Index);
}

void TPlayList::Report(const std::string& Text)
{
    if (FWindows)
        FWindows->ShowMessage(Text);
}
