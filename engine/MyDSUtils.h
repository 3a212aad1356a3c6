#pragma once
// Graph utilities on the objects the caller hands in: binding devices by moniker name, probing
// filter classes and pins, emptying a graph, and adding splitters. An out interface is cleared
// first and holds a reference only on success.
#include "dshow/DShow.h"
#include "engine/DSUtil.h"
#include "engine/GraphBuildCore.h"
#include "framework/SysUtils.h"

#include <functional>
#include <mutex>
#include <vector>

// Binds the moniker named by displayName: the filter (left empty when binding fails) and its
// "FriendlyName" ("Unknown" when that cannot be read). Result: that of the name's read, or of
// the step before it that failed.
HRESULT GetFriendlyNameFromDisplayName(const WideString& displayName, ComPtr<IBaseFilter>& filter, WideString& friendlyName);
// What binding a sound device came to: the waits between its tries, and whether the system
// no longer lists the device.
struct TSoundDeviceBind {
    int Pauses = 0;
    bool Gone = false;
};
// The monikers of a filter category; S_FALSE (and none) when the category is empty.
HRESULT CategoryMonikers(const GUID& category, ComPtr<IEnumMoniker>& monikers);
// Held by every listing of a device category in this process, from the enumerator to its last
// read, and by every bind of a device by its name: a listing writes the devices' keys anew,
// and another thread's bind or listing meanwhile finds them missing. The same thread may take
// it again: a bind's call to another process lets the thread's messages run meanwhile.
std::unique_lock<std::recursive_mutex> LockDeviceKeys();
// The display names of the sound devices (audio renderers) the system lists; S_FALSE when it
// lists none. The listing writes the devices' keys anew.
HRESULT ListSoundDeviceNames(std::vector<WideString>& names);
// Binds the sound device (an audio renderer) of a display name. The platform writes the
// devices' keys anew whenever a program lists them (a graph that renders a file does, in any
// process), and a bind meanwhile finds the key missing or deleted: such a bind is tried again
// a few times, but only for a device among `listed` (every device when that is null), since
// no other can come back. Result as GetFriendlyNameFromDisplayName's.
HRESULT BindSoundDevice(const WideString& displayName, ComPtr<IBaseFilter>& renderer, const std::vector<WideString>* listed,
                        TSoundDeviceBind* report = nullptr);
// The platform's MPEG Layer-3 audio decoder.
inline constexpr CLSID CLSID_MP3Decoder = {0x38BE3000, 0xDBF4, 0x11D0, {0x86, 0x0E, 0x00, 0xA0, 0x24, 0xCF, 0xEF, 0x6D}};
// True when an instance of the class can be created in process (it is released at once).
bool CanCreateFilter(const CLSID& classId);
// The first input pin that accepts Dolby AC3 over S/PDIF; E_FAIL without a filter or pin.
HRESULT FindAC3SpdifPin(IBaseFilter* filter, ComPtr<IPin>& pin);
// Empties the graph and its filter cache; S_OK, or the failure of EnumFilters.
HRESULT RemoveAllFilters(IGraphBuilder* graph);
// Stops a graph the way this platform's splitters survive. Stopped straight off, a splitter's
// stream thread can ask the parser for one more buffer that never comes (the parser waits to
// hand over another stream's buffer, whose thread has already ended) and the stop waits on it
// for ever. So a running graph is paused and settled first, its splitters are told to stop
// while their stream threads still wait in the renderers, and only then are the renderers
// stopped, so that every stream thread finds its splitter stopping and ends. A parser of one
// stream goes first too: the graph's own order stops its decoder ahead of it, and this
// platform's decoders free their sample queue at their stop while the parser's stream thread
// may still deliver into it (a crash as a radio or an MP3 stopped under load).
// A splitter that still has not stopped after StopGraphTimeoutMs is left stopping on a thread
// of its own: VFW_E_TIMEOUT then, and the graph must not be called again (every call that
// reaches that splitter, its release too, would wait for ever).
// The graph's own stop at the end is given up the same way after GraphStopTimeoutMs: once the
// splitters have stopped it is quick, and a play list waiting on it holds the next entry back.
// `stillStopping`, when given, receives the thread of a given-up graph's own stop (the caller
// closes it): once it has ended the graph is stopped and may be released. A given-up splitter
// gives none.
constexpr DWORD StopGraphTimeoutMs = 5000;
constexpr DWORD GraphStopTimeoutMs = 3000;
HRESULT StopGraph(IMediaControl* control, HANDLE* stillStopping = nullptr);
// A start that failed part way leaves the graph stopped in its own eyes while some of its
// filters are paused: its stop then stops none of them, and a paused filter keeps its pins.
// Stops every filter by hand, the splitters first as StopGraph does; VFW_E_TIMEOUT when one of
// them has not stopped in time (the graph must then be left alone, as after StopGraph).
HRESULT StopGraphAfterFailedStart(IMediaControl* control, HANDLE* stillStopping = nullptr);
// Moves a graph to an absolute position (100 ns units) and leaves it in the state it had.
// A running or paused graph is stopped for the seek: this platform's splitter wakes only one
// of its stream threads when a seek's flush ends, and a later stop waits for the other one
// for ever. A stopped graph only takes the position, and starts its threads afresh there.
// VFW_E_TIMEOUT, with nothing else done, when that stop does not end (see StopGraph).
// `stop` stops the graph in the caller's way (StopGraph when none is given).
HRESULT SeekGraph(IMediaControl* control, IMediaSeeking* seeking, LONGLONG position,
                  const std::function<HRESULT()>& stop = nullptr);
// The pin's first preferred media type; E_FAIL without a pin, VFW_E_NO_TYPES when it offers
// none (so a success always comes with a media type).
HRESULT GetPinMediaType(IPin* pin, TMediaTypePtr& mediaType);
HRESULT RemoveGraphFromRot(DWORD cookie);
// Adds the MPEG-1 stream splitter ("MPEG I Stream Splitter") and connects the pin to its input.
HRESULT AddMPEG1Splitter(IGraphBuilder* graph, IPin* sourcePin, ComPtr<IBaseFilter>& splitter);
// True where the MPEG-1 stream splitter is this platform's GStreamer-backed one: with the MP3
// decoder it hands MPEG audio to, a stream thread of it delivers into the decoder after the
// decoder's queue has gone, now and then, as playback stops (the process then crashes). There
// MPEG audio goes to the splitter that decodes it itself.
bool MPEG1SplitterFailsHere();
// Adds the registered filters that take the pin's media type, one after another, until one
// connects directly: those registered for its exact subtype first, then, when none connects,
// those registered under any subtype (each filter tried once). The caller judges success by
// the splitter, which is connected or empty; a pin nothing takes leaves the graph unchanged.
HRESULT ConnectMatchingSplitter(IGraphBuilder* graph, IPin* sourcePin, ComPtr<IBaseFilter>& splitter);
// The same with a chosen search, never trying the filters of `skip` (keys as FilterKey gives).
HRESULT ConnectMatchingSplitter(IGraphBuilder* graph, IPin* sourcePin, ComPtr<IBaseFilter>& splitter, TSplitterSearch search,
                                const std::vector<std::string>& skip);
// The keys of the filters registered for a byte stream of that type only under a wildcard
// subtype, less `skip`, in the mapper's order.
HRESULT FindWildcardRegisteredSplitters(const AM_MEDIA_TYPE& streamType, const std::vector<std::string>& skip, std::vector<std::string>& keys);
// A filter's key in the splitter searches (its class id); empty without one.
std::string FilterKey(IBaseFilter* filter);
std::string FilterKey(const CLSID& id);
// S_OK when connected, the pin's own failure (VFW_E_NOT_CONNECTED) when not; E_POINTER without a pin.
HRESULT IsPinConnected(IPin* pin);
// Disconnects a pin and then its peer through the graph.
HRESULT DisconnectPair(IGraphBuilder* graph, IPin* pin);
