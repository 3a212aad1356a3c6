/*
 * Adapts a TCommonModule to the IPlayerEngine interface. Most methods pass straight through to the
 * module, while the rest turn its wide strings, string lists, pin lists and stream entries into
 * plain std::string and vectors for the window code. Settings move both ways through one field
 * list, ExchangeSettings, walked with TToModule to apply a TPlayerSettings and with TToModel to
 * store one back, so a field added to that list travels in both directions. GraphFilterNames
 * records the names it returns in FListedFilters, and ShowFilterPages looks a row up by that
 * recorded name, so the list has to be fetched before a row's pages can be shown. Preferred
 * renderers are matched by display name against the machine's renderers, and the default order is
 * used when none match.
 */
#include "ui/CommonModuleEngine.h"

#include "DSFilters/ParvoluxSoundProcessor.h"
#include "engine/CommonUnit.h"
#include "engine/History.h"
#include "engine/DSUtil.h"
#include "engine/DSUtilCore.h"
#include "engine/MyDSUtils.h"
#include "engine/StreamDescriptions.h"
#include "ui/SettingsUnitCore.h"

namespace {
// One list of the settings the module holds, walked in either direction.
template <class TModel, class TModule, class TCopy>
void ExchangeSettings(TModel& s, TModule& m, TCopy copy)
{
    // Each line pairs a model field with a module field. The functor decides the direction, and
    // the pair's types pick its overload: for example, std::string with WideString takes the text
    // conversion, and int32_t with uint8_t takes the byte conversion.
    copy(s.ResumeMode, m.ResumeMode);
    copy(s.HistoryFiles, m.FileHistoryMax);
    copy(s.HistoryPlaylists, m.PlaylistHistoryMax);
    copy(s.HistoryURLs, m.URLHistoryMax);
    copy(s.SpeakerType, m.SpeakerType);
    copy(s.PerfereSPDIF, m.PerfereSPDIF);
    copy(s.AudioRender, m.AudioRender);
    copy(s.BufferMode, m.BufferMode);
    copy(s.BufferSecs, m.BufferSecs);
    copy(s.Multicast, m.Multicast);
    copy(s.TCP, m.TCP);
    copy(s.UDP, m.UDP);
    copy(s.UDPFixedPort, m.UDPFixedPort);
    copy(s.UDPPort, m.UDPPort);
    copy(s.HTTP, m.HTTP);
    copy(s.HTTPProxyMode, m.HTTPProxyMode);
    copy(s.HTTPProxyName, m.HTTPProxyName);
    copy(s.HTTPProxyPort, m.HTTPProxyPort);
    // The module keeps its visual options in a nested Visual record, while the model keeps them as
    // flat fields.
    copy(s.Visuals, m.Visual.Mode);
    copy(s.VisualsUseFade, m.Visual.UseFade);
    copy(s.VisualsShowPeaks, m.Visual.ShowPeaks);
    // The three history lists travel as whole lists. Each direction clears its target before
    // refilling it, so the target ends up equal to the source rather than being appended to.
    copy(s.FileHistory, m.FileHistory);
    copy(s.PlaylistHistory, m.PlaylistHistory);
    copy(s.URLHistory, m.URLHistory);
}

// Model to module.
struct TToModule {
    // Fields whose two sides have the same type are assigned directly. The non-template overloads
    // below win for the mismatched pairs, because an exact non-template match is preferred over
    // the template.
    template <class T>
    void operator()(const T& model, T& module) const { module = model; }
    // Narrow model text is widened with AnsiToWide for the module.
    void operator()(const std::string& model, WideString& module) const { module = AnsiToWide(model); }
    // The value is cast down to a byte, so only its low 8 bits arrive. For example, 3 stays 3,
    // while 260 arrives as 4.
    void operator()(const int32_t& model, uint8_t& module) const { module = static_cast<uint8_t>(model); }
    void operator()(const std::vector<std::string>& model, TStringList& module) const
    {
        // The list is emptied first so that it mirrors the model's vector item for item.
        module.Clear();
        for (const std::string& item : model)
            module.Add(item);
    }
};

// Module to model.
struct TToModel {
    template <class T>
    void operator()(T& model, const T& module) const { model = module; }
    void operator()(std::string& model, const WideString& module) const { model = WideToAnsi(module); }
    // The byte widens to int32_t without any loss.
    void operator()(int32_t& model, const uint8_t& module) const { model = module; }
    void operator()(std::vector<std::string>& model, const TStringList& module) const
    {
        // The vector is cleared first, then filled in the string list's own order.
        model.clear();
        for (int i = 0; i < module.Count(); ++i)
            model.push_back(module[i]);
    }
};
}

void TCommonModuleEngine::PlayPause()
{
    FModule.PlayPause();
}

void TCommonModuleEngine::Stop()
{
    FModule.Stop();
}

void TCommonModuleEngine::PlayInList(int32_t index, bool autoplay)
{
    FModule.PlayInList(index, autoplay);
}

void TCommonModuleEngine::PlaybackFailed(HRESULT result)
{
    FModule.PlaybackFailed(result);
}

void TCommonModuleEngine::RedrawStoppedPicture()
{
    FModule.RedrawStoppedPicture();
}

bool TCommonModuleEngine::Opening()
{
    return FModule.Opening();
}

uint8_t TCommonModuleEngine::GetFilterState()
{
    return FModule.GetFilterState();
}

int64_t TCommonModuleEngine::GetPosition()
{
    return FModule.GetPosition();
}

int64_t TCommonModuleEngine::GetDurication()
{
    return FModule.GetDurication();
}

void TCommonModuleEngine::Next()
{
    FModule.Next();
}

void TCommonModuleEngine::Prev()
{
    FModule.Prev();
}

void TCommonModuleEngine::GotoPercent(double percent)
{
    FModule.GotoPercent(percent);
}

int32_t TCommonModuleEngine::GetMSecfromPercent(double percent)
{
    return FModule.GetMSecfromPercent(percent);
}

void TCommonModuleEngine::SetVolume(int32_t volume)
{
    FModule.SetVolume(volume);
}

// This counts every entry in the module's video pin list, whatever the state of each pin.
int TCommonModuleEngine::VideoPinCount()
{
    return static_cast<int>(FModule.VideoPins.size());
}

// Returns one entry per renderer the module knows, in the module's order: the short name is kept
// as it is, and the display and friendly names are narrowed. ApplySettings passes this table to
// LoadDefaultRenderers.
std::vector<TRendererEntry> TCommonModuleEngine::RendererTable()
{
    std::vector<TRendererEntry> table;
    for (const auto& renderer : FModule.VideoRenderers)
        table.push_back({renderer->ShortName, WideToAnsi(renderer->DisplayName), WideToAnsi(renderer->FriendlyName)});
    return table;
}

void TCommonModuleEngine::StreamPins(std::vector<TPinInfo>& videoPins, std::vector<TPinInfo>& audioPins)
{
    // Clears the output list, then adds one TPinInfo per pin in order. A pin whose media type
    // cannot be read still gets an entry with only Rendered filled in, so the output indexes keep
    // matching the module's pin list.
    const auto describe = [](const std::vector<TPinItem>& pins, std::vector<TPinInfo>& infos, bool video) {
        infos.clear();
        for (const TPinItem& item : pins) {
            TPinInfo info;
            // Rendered is true only when the pin's state is pinRenders.
            info.Rendered = item.State == pinRenders;
            TMediaTypePtr type;
            if (SUCCEEDED(GetPinMediaType(item.Pin.Get(), type))) {
                if (video)
                    DescribeVideoStream(type.get(), info.Video);
                else
                    DescribeAudioStream(type.get(), info.Audio);
            }
            infos.push_back(std::move(info));
        }
    };
    describe(FModule.VideoPins, videoPins, true);
    describe(FModule.AudioPins, audioPins, false);
}

std::vector<std::string> TCommonModuleEngine::AudioStreamNames()
{
    std::vector<std::string> names;
    for (const TStreamInfo& stream : FModule.AudioStreams)
        names.push_back(stream.Name);
    return names;
}

int TCommonModuleEngine::GetSelectedAudioStream()
{
    return FModule.GetSelectedAudioStream();
}

// Gives true only for an index inside AudioStreams whose entry has a selector filter. A negative
// or too-large index gives false.
bool TCommonModuleEngine::AudioStreamHasSelector(int index)
{
    return index >= 0 && static_cast<size_t>(index) < FModule.AudioStreams.size() &&
           FModule.AudioStreams[static_cast<size_t>(index)].Filter;
}

// Any index outside AudioStreams is ignored. For a valid row, the module is asked for the entry's
// Index rather than for the row number.
void TCommonModuleEngine::SelectAudioStream(int index)
{
    // A stream of its own is the pin its entry names.
    if (index >= 0 && static_cast<size_t>(index) < FModule.AudioStreams.size())
        FModule.SelectAudioStream(FModule.AudioStreams[static_cast<size_t>(index)].Index);
}

std::vector<std::string> TCommonModuleEngine::ChapterNames()
{
    std::vector<std::string> names;
    for (const TStreamInfo& chapter : FModule.ChapterStreams)
        names.push_back(chapter.Name);
    return names;
}

namespace {
// The open graph's filters in the graph's own order.
std::vector<ComPtr<IBaseFilter>> GraphFilters(IGraphBuilder* graph)
{
    // A null graph or a failed enumeration gives an empty list.
    std::vector<ComPtr<IBaseFilter>> filters;
    ComPtr<IEnumFilters> list;
    if (!graph || FAILED(graph->EnumFilters(list.GetAddressOf())))
        return filters;
    ComPtr<IBaseFilter> filter;
    // ReleaseAndGetAddressOf drops the previous filter's reference before each call to Next fills
    // the pointer, and the vector keeps its own reference to each filter. The loop stops at the
    // first result other than S_OK, which covers both the end of the list and an error.
    while (list->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK)
        filters.push_back(filter);
    return filters;
}
}

// Rebuilds FListedFilters row for row alongside the returned names. A filter whose info cannot be
// read is listed with an empty name.
std::vector<std::string> TCommonModuleEngine::GraphFilterNames()
{
    std::vector<std::string> names;
    FListedFilters.clear();
    for (const ComPtr<IBaseFilter>& filter : GraphFilters(FModule.Graph.Get())) {
        FILTER_INFO info{};
        std::wstring name;
        if (SUCCEEDED(filter->QueryFilterInfo(&info))) {
            name = info.achName;
            // QueryFilterInfo returns a counted reference to the graph, which has to be released
            // here.
            if (info.pGraph)
                info.pGraph->Release();
        }
        FListedFilters.push_back(name);
        names.push_back(WideToAnsi(name));
    }
    return names;
}

// Finds the filter by the name recorded for that row, not by its position. A row out of range, or
// a missing graph, gives E_INVALIDARG; a failed lookup returns that lookup's HRESULT.
HRESULT TCommonModuleEngine::ShowFilterPages(int index, HWND parent)
{
    if (index < 0 || static_cast<size_t>(index) >= FListedFilters.size() || !FModule.Graph)
        return E_INVALIDARG;
    ComPtr<IBaseFilter> filter;
    const HRESULT hr = FModule.Graph->FindFilterByName(FListedFilters[static_cast<size_t>(index)].c_str(), filter.GetAddressOf());
    if (FAILED(hr))
        return hr;
    return ShowFilterPropertyPage(parent, filter.Get(), 0);
}

// This is true only when the AC3 filter exists and reports that it is connected.
bool TCommonModuleEngine::AC3Connected()
{
    return FModule.AC3Filter1 && FModule.AC3Filter1->IsFilterConnected();
}

bool TCommonModuleEngine::SubtitlesPresent()
{
    return FModule.DirectVobSub1 && FModule.DirectVobSub1->IsFilterConnected();
}

std::vector<std::string> TCommonModuleEngine::SubtitleLanguages()
{
    std::vector<std::string> names;
    if (FModule.DirectVobSub1)
        for (int32_t i = 0; i < FModule.DirectVobSub1->LanguageCount(); ++i)
            names.push_back(FModule.DirectVobSub1->GetLanguageName(i));
    return names;
}

// Returns -1 when there is no subtitle filter.
int TCommonModuleEngine::SelectedSubtitleLanguage()
{
    return FModule.DirectVobSub1 ? FModule.DirectVobSub1->SelectedLanguage() : -1;
}

bool TCommonModuleEngine::HideSubtitles()
{
    return FModule.DirectVobSub1 && FModule.DirectVobSub1->HideSubtitles();
}

void TCommonModuleEngine::SetHideSubtitles(bool value)
{
    if (FModule.DirectVobSub1)
        FModule.DirectVobSub1->SetHideSubtitles(value);
}

void TCommonModuleEngine::SelectSubtitleLanguage(int index)
{
    if (FModule.DirectVobSub1)
        FModule.DirectVobSub1->SetSelectedLanguage(index);
}

void TCommonModuleEngine::SetDisplayColors(uint32_t back, uint32_t text)
{
    FModule.VisualBackColor = back;
    FModule.VisualTextColor = text;
}

bool TCommonModuleEngine::Buffering()
{
    return FModule.Buffering;
}

void TCommonModuleEngine::SetBuffering(bool value)
{
    FModule.Buffering = value;
}

// Returns -1 when there is no network status interface or it fails to report; otherwise it returns
// the reported progress.
long TCommonModuleEngine::BufferingProgress()
{
    long progress = 0;
    if (!FModule.NetworkStatus || FAILED(FModule.NetworkStatus->get_BufferingProgress(&progress)))
        return -1;
    return progress;
}

// Returns 0 when the sound processor is absent or is not a TParvoluxSoundProcessor.
int TCommonModuleEngine::DynamicCurrentGain()
{
    auto* processor = dynamic_cast<TParvoluxSoundProcessor*>(FModule.PvlSprocessor);
    return processor ? processor->DynamicCurrentGain() : 0;
}

// Returns the address of the list the module hands back, not a copy of it.
const TStringList* TCommonModuleEngine::KnownExtensions()
{
    return &FModule.KnownExtensions();
}

std::vector<TRect> TCommonModuleEngine::MonitorBounds()
{
    std::vector<TRect> bounds;
    for (const TMonitorItem& monitor : FModule.Monitors())
        bounds.emplace_back(monitor.Bounds);
    return bounds;
}

std::vector<TAudioDeviceRow> TCommonModuleEngine::AudioDevices()
{
    std::vector<TAudioDeviceRow> rows;
    for (const TAudioDeviceItem& device : FModule.AudioDeviceList())
        rows.push_back({WideToAnsi(device.FriendlyName), WideToAnsi(device.DisplayName), device.Spdif});
    return rows;
}

std::vector<TMonitorRow> TCommonModuleEngine::Monitors()
{
    std::vector<TMonitorRow> rows;
    for (const TMonitorItem& monitor : FModule.Monitors())
        rows.push_back({WideToAnsi(monitor.Description), monitor.Primary});
    return rows;
}

void TCommonModuleEngine::AddToHistory(const WideString& name, int kind)
{
    FModule.AddToHistory(name, kind);
}

// Any kind other than hkFiles or hkPlaylists reads the URL history.
std::vector<std::string> TCommonModuleEngine::History(int kind)
{
    const TStringList* list = kind == hkFiles       ? &FModule.FileHistory
                              : kind == hkPlaylists ? &FModule.PlaylistHistory
                                                    : &FModule.URLHistory;
    std::vector<std::string> names;
    // Uses the same list-to-vector conversion as the settings exchange.
    TToModel{}(names, *list);
    return names;
}

std::string TCommonModuleEngine::GetHistoryItem(int kind, int index)
{
    WideString name;
    FModule.GetHistoryItem(kind, index, name);
    return WideToAnsi(name);
}

void TCommonModuleEngine::SwitchVisual(uint8_t mode)
{
    FModule.SwitchVisual(mode);
}

void TCommonModuleEngine::SetVisualInterval(int32_t interval)
{
    if (auto* processor = dynamic_cast<TParvoluxSoundProcessor*>(FModule.PvlSprocessor))
        processor->SetVisualInterval(interval);
}

ComPtr<IMediaEventEx> TCommonModuleEngine::MediaEvent()
{
    return FModule.MediaEvent;
}

std::string TCommonModuleEngine::EventCodeText(long code)
{
    std::string text;
    GetEventCodeText(static_cast<int>(code), text);
    return text;
}

void TCommonModuleEngine::AppClosing()
{
    FModule.AppClosing();
}

// The shared field list is applied first. NoSRS is set to the inverse of UseSRS, and the visual
// interval reaches only a TParvoluxSoundProcessor.
void TCommonModuleEngine::ApplySettings(const TPlayerSettings& settings)
{
    TCommonModule& m = FModule;
    ExchangeSettings(settings, m, TToModule{});
    m.NoSRS = !settings.UseSRS;
    SetVisualInterval(settings.VisualsInterval);
    // Only renderers this machine has; the registry's order is the order of preference.
    // A list that names none of them (none kept yet, a hand-made key) takes the default order,
    // as a first run does: with no renderer to try, no video would show.
    const auto preferAll = [&](const std::vector<std::string>& names) {
        // Clears the list, then takes the kept names in order. For each name it adds the first
        // renderer whose display name matches case-insensitively. Names with no match are skipped,
        // and a name listed twice is added twice.
        m.PreferredRenderers.Clear();
        for (const std::string& name : names)
            for (const auto& renderer : m.VideoRenderers)
                if (SameText(WideToAnsi(renderer->DisplayName), name)) {
                    // The list stores each name together with the renderer object it stands for.
                    m.PreferredRenderers.AddObject(name, renderer.get());
                    break;
                }
    };
    preferAll(settings.PreferredVideoRenderers);
    // The defaults come from LoadDefaultRenderers applied to this machine's renderer table, and
    // their Preferred rows go through the same matching step.
    if (m.PreferredRenderers.Count() == 0) {
        TRendererLists defaults;
        LoadDefaultRenderers(RendererTable(), defaults);
        std::vector<std::string> names;
        for (const TRendererRow& row : defaults.Preferred)
            names.push_back(row.DisplayName);
        preferAll(names);
    }
}

// Mirrors ApplySettings: the shared list is copied back, UseSRS is set from NoSRS, and the
// preferred renderers are stored by name in their current order. VisualsInterval keeps whatever
// value settings already held.
void TCommonModuleEngine::StoreSettings(TPlayerSettings& settings)
{
    const TCommonModule& m = FModule;
    ExchangeSettings(settings, m, TToModel{});
    settings.UseSRS = !m.NoSRS;
    TToModel{}(settings.PreferredVideoRenderers, m.PreferredRenderers);
}

std::string TCommonModuleEngine::PlayingFileName()
{
    return FModule.PlayingFileName;
}

// Uses ChapterStreams or AudioStreams depending on chapter. It returns false for a row out of
// range or without a selector filter, and then leaves filter and streamIndex untouched.
bool TCommonModuleEngine::StreamSelector(bool chapter, int index, ComPtr<IUnknown>& filter, int& streamIndex)
{
    const std::vector<TStreamInfo>& list = chapter ? FModule.ChapterStreams : FModule.AudioStreams;
    if (index < 0 || static_cast<size_t>(index) >= list.size() || !list[static_cast<size_t>(index)].Filter)
        return false;
    filter = list[static_cast<size_t>(index)].Filter;
    streamIndex = list[static_cast<size_t>(index)].Index;
    return true;
}

void TCommonModuleEngine::SetPosition(int64_t position)
{
    FModule.SetPosition(position);
}

void TCommonModuleEngine::SetFilterState(uint8_t state)
{
    FModule.SetFilterState(state);
}

// This only reads the wanted flag: TSActive for TruSurround, CSActive otherwise. SetSurroundActive
// is the call that actually switches the effect.
bool TCommonModuleEngine::SurroundWanted(bool truSurround)
{
    return truSurround ? FModule.TSActive : FModule.CSActive;
}

// Writes the same flag that SurroundWanted reads, and does not switch the effect itself.
void TCommonModuleEngine::SetSurroundWanted(bool truSurround, bool value)
{
    (truSurround ? FModule.TSActive : FModule.CSActive) = value;
}

bool TCommonModuleEngine::SetSurroundActive(bool truSurround, bool active)
{
    return truSurround ? FModule.SetSRSTSActive(active) : FModule.SetSRSCSActive(active);
}

void TCommonModuleEngine::NextVisual()
{
    FModule.NextVisual();
}
