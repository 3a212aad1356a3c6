/*
 * Fakes of the windows, the play list and the graph-build and movie-memory steps that the engine
 * calls, so the engine can be tested without a user interface. Each fake that matters to a test
 * appends one text line to a shared TEngineLog, and tests compare that sequence, or where a line
 * sits in it, to check which calls happened and in what order. TFakePlayList keeps next and
 * previous rules and a key for each entry, so the engine's walk through the list can be checked
 * while entries move. TTestEngine replaces PlayInList and SaveMovieInfo: Renders picks which tries
 * succeed, OnTry lets a test change the list between tries, and SaveFails makes saving throw.
 */
#pragma once
// Recording fakes of what the engine calls outside itself.
#include "DSFilters/PvlEqCore.h"
#include "engine/CommonUnit.h"
#include "engine/NetAddress.h"
#include "engine/EngineServices.h"
#include "framework/Classes.h"

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace pvltest {

struct TEngineLog {
    std::vector<std::string> Calls;
    void Add(const std::string& call) { Calls.push_back(call); }
    // Returns the index of the first exact match, or -1, so a test can compare the order of two
    // calls by their indices.
    int IndexOf(const std::string& call) const
    {
        for (size_t i = 0; i < Calls.size(); ++i)
            if (Calls[i] == call)
                return static_cast<int>(i);
        return -1;
    }
};

// A picture of the fake main window's thumbnail list.
struct TFakeImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;
};

// A row of the fake main window's bookmark list.
struct TFakeBookmark {
    std::string Name;
    int64_t Position = 0;
    int ImageIndex = -1;
};

class TFakeControlForm : public IControlForm {
public:
    TFakeControlForm(TEngineLog& log, std::string folder) : Folder(std::move(folder)), FLog(log) {}
    std::string InstallFolder() override { return Folder; }
    HWND Handle() override { return nullptr; }
    // The height that the engine's visual bitmaps take in these tests.
    int VisualHeight() override { return 48; }
    void WriteSettings() override { FLog.Add("WriteSettings"); }
    void PrepareNewFile() override { FLog.Add("PrepareNewFile"); }
    void NewFileLoaded() override { FLog.Add("NewFileLoaded"); }
    void SetTitleInfo(const std::vector<std::wstring>&) override { FLog.Add("SetTitleInfo"); }
    void ClearTitleInfo() override { FLog.Add("ClearTitleInfo"); }
    void UpdateSRSControls() override { FLog.Add("UpdateSRSControls"); }
    // Clears the pictures too, so image indices start from 0 again after a clear.
    void ClearBookmarks() override
    {
        FLog.Add("ClearBookmarks");
        Bookmarks.clear();
        Images.clear();
    }
    // Copies the thumbnail into the image list, as the window does.
    int AddBookmark(const std::string& name, const TBitmap32* thumbnail, int64_t position) override
    {
        TFakeBookmark row{name, position, -1};
        // A null or empty thumbnail leaves the row with image index -1.
        if (thumbnail && !thumbnail->Empty()) {
            const TColor32* bits = thumbnail->Bits();
            Images.push_back({thumbnail->Width(), thumbnail->Height(),
                              std::vector<uint32_t>(bits, bits + thumbnail->Width() * thumbnail->Height())});
            row.ImageIndex = static_cast<int>(Images.size()) - 1;
        }
        Bookmarks.push_back(row);
        // Returns the new row's index.
        return static_cast<int>(Bookmarks.size()) - 1;
    }
    void Getbookmark(int index, TBookmark& bookmark) override
    {
        // at() throws std::out_of_range for a row that does not exist.
        const TFakeBookmark& row = Bookmarks.at(static_cast<size_t>(index));
        bookmark.Name = row.Name;
        bookmark.Position = row.Position;
    }
    int BookmarkCount() override { return static_cast<int>(Bookmarks.size()); }
    int BookmarkImageIndex(int row) override { return Bookmarks.at(static_cast<size_t>(row)).ImageIndex; }
    bool GetBookmarkImage(int imageIndex, TBitmap32& into) override
    {
        // -1, the image index of a row without a picture, and any index past the list both return
        // false and leave into untouched.
        if (imageIndex < 0 || static_cast<size_t>(imageIndex) >= Images.size())
            return false;
        const TFakeImage& image = Images[static_cast<size_t>(imageIndex)];
        into.SetSize(image.Width, image.Height);
        // into was just sized to the stored picture, so the copy fits.
        std::copy(image.Pixels.begin(), image.Pixels.end(), into.Bits());
        return true;
    }
    void SetAudioDelay(int) override {}
    std::string Folder;
    std::vector<TFakeBookmark> Bookmarks;
    std::vector<TFakeImage> Images;

private:
    TEngineLog& FLog;
};

class TFakeVideoForm : public IVideoForm {
public:
    explicit TFakeVideoForm(TEngineLog& log) : FLog(log) {}
    void SetPreferredRenderers(const std::vector<TVideoRenderItem*>&) override {}
    // Never connects a renderer.
    HRESULT ConnectPreferredRenderer(IGraphBuilder*, IPin*) override { return E_FAIL; }
    void ReleaseRenderer() override { FLog.Add("ReleaseRenderer"); }
    void RefreshVideo() override {}
    // Tests set IsVisible to switch the transport's on-screen text on or off.
    bool Visible() override { return IsVisible; }
    bool IsVisible = false;

private:
    TEngineLog& FLog;
};

class TFakeOSDForm : public IOSDForm {
public:
    explicit TFakeOSDForm(TEngineLog& log) : FLog(log) {}
    void ShowTextTimed(const std::string& text, int seconds) override { FLog.Add("OSD " + text + " " + std::to_string(seconds)); }
    // Wide text is converted, so both overloads log in the same "OSD text seconds" form.
    void ShowTextTimed(const std::wstring& text, int seconds) override { ShowTextTimed(WideToAnsi(text), seconds); }
    void ShowTextBlink(const std::string& text, bool blink) override { FLog.Add("OSD blink " + text + (blink ? " on" : " off")); }

private:
    TEngineLog& FLog;
};

// An entry of the fake list: a copy keeps its key, an entry made from a record gets a new one,
// as the real list's entries do.
struct TFakeEntry : TPlayListItem {
    // Making an entry from a plain record always takes the next key, starting at 1. The implicit
    // copy constructor copies Key, so a copied entry keeps its key.
    TFakeEntry(const TPlayListItem& item = {}) : TPlayListItem(item), Key(++LastKey) {}
    uint64_t Key;
    // Shared by every fake list and never reset, so keys stay distinct across the tests of one
    // run.
    static inline uint64_t LastKey = 0;
};

// A play list with the model's next and previous rules (no shuffle).
class TFakePlayList : public IPlayList {
public:
    explicit TFakePlayList(TEngineLog& log) : FLog(log) {}
    int32_t ItemCount() const override { return static_cast<int32_t>(Items.size()); }
    void GetItem(int32_t index, TPlayListItem& item) const override
    {
        if (index >= 0 && index < ItemCount())
            item = Items[static_cast<size_t>(index)];
    }
    void SetItem(int32_t index, const TPlayListItem& item) override
    {
        if (index >= 0 && index < ItemCount())
            static_cast<TPlayListItem&>(Items[static_cast<size_t>(index)]) = item;
    }
    uint64_t EntryKey(int32_t index) const override
    {
        // 0 stands for no entry, and IndexOfKey never matches it.
        return index >= 0 && index < ItemCount() ? Items[static_cast<size_t>(index)].Key : 0;
    }
    int32_t IndexOfKey(uint64_t key) const override
    {
        for (size_t i = 0; i < Items.size(); ++i)
            if (key != 0 && Items[i].Key == key)
                return static_cast<int32_t>(i);
        return -1;
    }
    int32_t GetPlayingIndex() const override { return PlayingIndex; }
    void SetPlayingIndex(int32_t index) override { PlayingIndex = index; }
    // E.g. with three entries and playing 2 without Repeat, HasNext is false; with Repeat,
    // NextIndex wraps to 0. From -1, NextIndex gives 0.
    bool HasNext() const override { return PlayingIndex < ItemCount() - 1 || Repeat; }
    bool HasPrev() const override { return PlayingIndex > 0 || Repeat; }
    int32_t NextIndex() override { return PlayingIndex < ItemCount() - 1 ? PlayingIndex + 1 : 0; }
    // From 0 it goes to the last entry with Repeat and otherwise stays at 0, where HasPrev is
    // false.
    int32_t PrevIndex() override { return PlayingIndex >= 1 ? PlayingIndex - 1 : Repeat ? ItemCount() - 1 : 0; }
    void SavePlaylistFile(const std::string& fileName) override { FLog.Add("SavePlaylistFile " + fileName); }
    int32_t ExpandListEntry(int32_t index, const std::string& text, bool pls) override
    {
        // Logged before the range check, so a failed expansion still shows in the log.
        FLog.Add("ExpandListEntry " + std::to_string(index));
        if (index < 0 || index >= ItemCount())
            return 0;
        // The names of the list, one a line ("FileN=" lines of a ".PLS"); the real reader is the
        // play list's own.
        const std::string base = Items[static_cast<size_t>(index)].FileName;
        std::vector<TFakeEntry> entries;
        size_t start = 0;
        while (start < text.size()) {
            // A line ends at CR or LF; the empty piece between a CR and its LF is dropped below.
            size_t end = text.find_first_of("\r\n", start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            if (pls)
                line = line.rfind("File", 0) == 0 && line.find('=') != std::string::npos ? line.substr(line.find('=') + 1) : std::string();
            if (!line.empty() && line[0] != '#' && line[0] != '[')
                entries.push_back(TPlayListItem{ResolveAddress(base, line), "", -1, 0});
        }
        // With no usable name, the list stays as it was.
        if (entries.empty())
            return 0;
        // The entry is replaced in place by the new entries, which get new keys; entries after it
        // shift by the count minus one. The count is returned.
        Items.erase(Items.begin() + index);
        Items.insert(Items.begin() + index, entries.begin(), entries.end());
        return static_cast<int32_t>(entries.size());
    }

    std::vector<TFakeEntry> Items;
    // -1 means nothing is playing.
    int32_t PlayingIndex = -1;
    bool Repeat = false;

private:
    TEngineLog& FLog;
};

class TFakePlaylistForm : public IPlaylistForm {
public:
    explicit TFakePlaylistForm(IPlayList* list) : List(list) {}
    IPlayList* PlayList() override { return List; }
    int SelectedIndex() override { return Selected; }
    // Public, so a test can point the window at another list or at none.
    IPlayList* List;
    int Selected = -1;
};

class TFakeFilterComponent : public IGraphFilterComponent {
public:
    TFakeFilterComponent(TEngineLog& log, std::string name) : FLog(log), FName(std::move(name)) {}
    HRESULT RemoveFilterFromGraph() override
    {
        FLog.Add("RemoveFilterFromGraph " + FName);
        return S_OK;
    }
    // Only removal is recorded; there is no filter and there are no pins.
    IBaseFilter* Filter() const override { return nullptr; }
    IPin* InputPin() const override { return nullptr; }
    IPin* OutputPin() const override { return nullptr; }
    TDSStream Stream() const override { return {}; }

private:
    TEngineLog& FLog;
    std::string FName;
};

// The engine with the graph build and the movie memory replaced by recorders.
class TTestEngine : public TCommonModule {
public:
    // Passes a null owner; the fakes reach the engine through services.
    TTestEngine(const TEngineServices& services, TEngineLog& log) : TCommonModule(nullptr, services), FLog(log) {}
    // Like the graph build, moves the playing index also when the entry does not render.
    bool PlayInList(int index, bool autoPlay) override
    {
        // Logs "PlayInList index", followed by " play" only when autoPlay is set.
        FLog.Add("PlayInList " + std::to_string(index) + (autoPlay ? " play" : ""));
        if (Services.PlaylistForm && Services.PlaylistForm->PlayList())
            Services.PlaylistForm->PlayList()->SetPlayingIndex(index);
        if (OnTry)
            OnTry(index);
        // Succeeds only for indices listed in Renders.
        return Renders.count(index) > 0;
    }
    void SaveMovieInfo() override
    {
        // Records whether the graph is still held at the time of saving, which shows whether
        // saving comes before the release.
        FLog.Add(Graph ? "SaveMovieInfo with graph" : "SaveMovieInfo without graph");
        if (SaveFails)
            throw std::runtime_error("disk full");
    }
    std::set<int> Renders;
    bool SaveFails = false;
    std::function<void(int index)> OnTry;  // after an entry is tried: the list may change meanwhile

private:
    TEngineLog& FLog;
};

}  // namespace pvltest
