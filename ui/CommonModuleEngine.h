/*
 * Declares TCommonModuleEngine, an IPlayerEngine that works over a TCommonModule it holds by
 * reference. The overrides either pass calls straight to the module or convert its data into
 * std::string, vectors and rows. The only state the engine keeps of its own is the list of filter
 * names from the last filter listing.
 */
#pragma once
// The playback engine module as the main window's start-up, command-line, event and closing
// code reaches it.
#include "ui/PlayerEngine.h"

#include <string>
#include <vector>

// A forward declaration is enough here, because the class keeps only a reference to the module.
class TCommonModule;

class TCommonModuleEngine : public IPlayerEngine {
public:
    // The module is held by reference: it must outlive the engine, which neither creates nor frees
    // it.
    explicit TCommonModuleEngine(TCommonModule& module) : FModule(module) {}

    void PlayPause() override;
    void Stop() override;
    void PlayInList(int32_t index, bool autoplay) override;
    void PlaybackFailed(HRESULT result) override;
    bool Opening() override;
    uint8_t GetFilterState() override;
    int64_t GetPosition() override;
    std::string PlayingFileName() override;
    int64_t GetDurication() override;
    void Next() override;
    void RedrawStoppedPicture() override;
    void Prev() override;
    void GotoPercent(double percent) override;
    int32_t GetMSecfromPercent(double percent) override;
    void SetVolume(int32_t volume) override;
    int VideoPinCount() override;
    std::vector<TRendererEntry> RendererTable() override;
    void StreamPins(std::vector<TPinInfo>& videoPins, std::vector<TPinInfo>& audioPins) override;
    std::vector<std::string> AudioStreamNames() override;
    int GetSelectedAudioStream() override;
    bool AudioStreamHasSelector(int index) override;
    void SelectAudioStream(int index) override;
    std::vector<std::string> ChapterNames() override;
    std::vector<std::string> GraphFilterNames() override;
    // The index refers to a row of the list most recently returned by GraphFilterNames.
    HRESULT ShowFilterPages(int index, HWND parent) override;
    bool AC3Connected() override;
    bool SubtitlesPresent() override;
    std::vector<std::string> SubtitleLanguages() override;
    int SelectedSubtitleLanguage() override;
    bool HideSubtitles() override;
    void SetHideSubtitles(bool value) override;
    void SelectSubtitleLanguage(int index) override;
    // Returns false for a row that has no selector, and then leaves both outputs unchanged.
    bool StreamSelector(bool chapter, int index, ComPtr<IUnknown>& filter, int& streamIndex) override;
    void SetPosition(int64_t position) override;
    void SetFilterState(uint8_t state) override;
    bool SurroundWanted(bool truSurround) override;
    void SetSurroundWanted(bool truSurround, bool value) override;
    bool SetSurroundActive(bool truSurround, bool active) override;
    void NextVisual() override;
    bool Buffering() override;
    long BufferingProgress() override;
    int DynamicCurrentGain() override;
    const TStringList* KnownExtensions() override;
    std::vector<TRect> MonitorBounds() override;
    std::vector<TAudioDeviceRow> AudioDevices() override;
    std::vector<TMonitorRow> Monitors() override;
    void AddToHistory(const WideString& name, int kind) override;
    std::vector<std::string> History(int kind) override;
    std::string GetHistoryItem(int kind, int index) override;
    void SwitchVisual(uint8_t mode) override;
    void SetVisualInterval(int32_t interval) override;
    void SetDisplayColors(uint32_t back, uint32_t text) override;
    ComPtr<IMediaEventEx> MediaEvent() override;
    void SetBuffering(bool value) override;
    std::string EventCodeText(long code) override;
    void AppClosing() override;
    void ApplySettings(const TPlayerSettings& settings) override;
    void StoreSettings(TPlayerSettings& settings) override;

private:
    // This is the module every call goes to. Because it is a reference member, the compiler
    // generates no copy assignment for the class.
    TCommonModule& FModule;
    // The filters' names as the list shows them: the graph lists its filters in another order
    // once it has run, so a line finds its filter by name.
    std::vector<std::wstring> FListedFilters;
};
