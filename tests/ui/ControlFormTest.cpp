// The main window's command line, hand-over queue and graph-event drain, with a stand-in
// engine and a real play list.
#include "ui/CommandLine.h"
#include "ui/CommonModuleEngine.h"
#include "ui/Control_Unit.h"
#include "ui/SysCheck_Unit.h"
#include "ui/Video_Unit.h"

#include "engine/CommonUnit.h"
#include "playlist/PlayList.h"
#include "tests/support/PlayerEngineStandIn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavWriter.h"
#include "tests/support/WineGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {
// Runs what was posted to this thread's windows.
void PumpMessages()
{
    // The condition is never met, so the pump always runs to its 200 ms limit.
    pvltest::PumpUntil([] { return false; }, 200);
}
using TLog = std::vector<std::string>;

// The graph's event queue: hands out queued events and logs what is done with them.
class TEventQueue : public IMediaEventEx {
public:
    // Keeps a reference to the fixture's log, which must outlive the queue. GetEvent and
    // FreeEventParams both write to it, so a test sees each event taken and then freed, in order.
    explicit TEventQueue(TLog& log) : FLog(log) {}
    struct TEvent {
        long Code;
        LONG_PTR Param1, Param2;
    };
    std::deque<TEvent> Events;
    // Starts at 1 for the owning engine and is only counted; reaching zero deletes nothing,
    // because the queue is a member of the engine. Tests compare it back to 1 to see that every
    // AddRef was matched.
    ULONG References = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // Answers for the same object under IUnknown, IMediaEvent and IMediaEventEx and adds the
        // reference a successful query owes. Every other interface is refused with a null out
        // pointer.
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IMediaEventEx) || iid == __uuidof(IMediaEvent)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
    ULONG STDMETHODCALLTYPE Release() override { return --References; }
    // Every method but GetEvent and FreeEventParams reports E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetEventHandle(OAEVENT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long) override
    {
        // An empty queue fails with E_ABORT, telling the caller that no event is left. The timeout
        // is ignored, so the call never waits.
        if (Events.empty())
            return E_ABORT;
        *code = Events.front().Code;
        *param1 = Events.front().Param1;
        *param2 = Events.front().Param2;
        Events.pop_front();
        FLog.push_back("GetEvent " + std::to_string(*code));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE WaitForCompletion(long, long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CancelDefaultHandling(long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RestoreDefaultHandling(long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FreeEventParams(long code, LONG_PTR, LONG_PTR) override
    {
        // Frees nothing and only logs the code, so a test can check that each event is freed right
        // after it is taken.
        FLog.push_back("Free " + std::to_string(code));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetNotifyWindow(OAHWND, long, LONG_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetNotifyFlags(long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetNotifyFlags(long*) override { return E_NOTIMPL; }

private:
    TLog& FLog;
};

class TStandInEngine : public pvltest::TPlayerEngineStandIn {
public:
    // Queue is built on the same log as the engine, so engine calls and queue calls interleave in
    // one recorded order.
    explicit TStandInEngine(TLog& log) : Log(log), Queue(log) {}
    TLog& Log;
    TEventQueue Queue;
    bool HasGraph = true;
    // Runs from inside PlayInList, letting a test make something happen while the form is still
    // inside that call.
    std::function<void()> DuringPlayInList;

    void PlayPause() override { Log.push_back("PlayPause"); }
    void Stop() override { Log.push_back("Stop"); }
    void PlayInList(int32_t index, bool autoplay) override
    {
        Log.push_back("PlayInList " + std::to_string(index) + (autoplay ? " autoplay" : ""));
        if (DuringPlayInList)
            DuringPlayInList();
    }
    void AddToHistory(const WideString& name, int kind) override
    {
        Log.push_back("AddToHistory " + WideToAnsi(name) + " " + std::to_string(kind));
    }
    // Hands out the same Queue every time. With HasGraph false it returns null, as when no graph
    // is open.
    ComPtr<IMediaEventEx> MediaEvent() override { return HasGraph ? ComPtr<IMediaEventEx>(&Queue) : nullptr; }
    void SetBuffering(bool value) override { Log.push_back(std::string("SetBuffering ") + (value ? "1" : "0")); }
    std::string EventCodeText(long code) override { return "generic " + std::to_string(code); }
    void AppClosing() override { Log.push_back("AppClosing"); }
};

class ControlForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        App.ShowExceptions = false;
        Form = App.CreateForm<TControlForm>();
        Form->Engine = &Engine;
        Form->PlayList = &List;
    }
    void AddEntries(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            TPlayListItem item;
            item.FileName = name;
            List.AddPlaylistRecord(item);
        }
    }
    // SendMessageA returns only after the form has handled WM_PLAYEVENT, so the log is complete
    // when Notify returns.
    void Notify() { SendMessageA(Form->Handle(), WM_PLAYEVENT, 0, 0); }
    // The play list's file names, in order.
    std::vector<std::string> Entries()
    {
        std::vector<std::string> entries;
        for (int32_t i = 0; i < List.ItemCount(); ++i) {
            TPlayListItem item;
            List.GetItem(i, item);
            entries.push_back(item.FileName);
        }
        return entries;
    }

    // Log is declared before Engine, so it already exists when Engine and its Queue bind
    // references to it.
    TLog Log;
    TStandInEngine Engine{Log};
    TApplication App;
    TPlayList List;
    TControlForm* Form = nullptr;
};
}

TEST_F(ControlForm, EndOfStreamPlaysTheNextEntryOrStops)
{
    // After event code 1, the entry after the playing one is started with autoplay. On the last
    // entry the engine is stopped instead, unless Repeat is set, which wraps to index 0. Each
    // event is freed before the form acts on it.
    AddEntries({"a.mp3", "b.mp3"});
    List.SetPlayingIndex(0);
    Engine.Queue.Events = {{1, 0, 0}};
    Notify();
    EXPECT_EQ(Log, (TLog{"GetEvent 1", "Free 1", "PlayInList 1 autoplay"}));

    Log.clear();
    List.SetPlayingIndex(1);
    Engine.Queue.Events = {{1, 0, 0}};
    Notify();
    EXPECT_EQ(Log, (TLog{"GetEvent 1", "Free 1", "Stop"}));

    Log.clear();
    List.Repeat = true;  // the last entry wraps to the first
    Engine.Queue.Events = {{1, 0, 0}};
    Notify();
    EXPECT_EQ(Log, (TLog{"GetEvent 1", "Free 1", "PlayInList 0 autoplay"}));
}

TEST_F(ControlForm, DrainEndsAfterTheFileWasReplacedAndIgnoresReentry)
{
    AddEntries({"a.mp3", "b.mp3", "c.mp3"});
    List.SetPlayingIndex(0);
    // Opening the next file pumps messages: the graph's next notification comes in meanwhile.
    Engine.DuringPlayInList = [this] { Notify(); };
    Engine.Queue.Events = {{0x43, 0, 0}, {1, 0, 0}, {0x48, 0, 0}};
    Notify();
    // The nested notification takes no event. After PlayInList returns, the outer drain stops, so
    // the third event is never taken.
    EXPECT_EQ(Log, (TLog{"GetEvent 67", "Free 67", "GetEvent 1", "Free 1", "PlayInList 1 autoplay"}));
    EXPECT_EQ(Engine.Queue.Events.size(), 1u) << "what followed belonged to the old graph's queue";
    // The status text set by the first event survives the rest of the drain.
    EXPECT_EQ(Form->NetworkStatusText, " Moment, trying to connect...");
    EXPECT_EQ(Engine.Queue.References, 1u) << "the drain's own reference is released";
}

TEST_F(ControlForm, NetworkEventsSetStatusAndBuffering)
{
    // Event 0x11 turns buffering on or off by its first parameter, and 0x46 puts its second
    // parameter into the status as a percentage. The 0x0E event adds only its GetEvent and Free
    // lines to the log, and the status still reads 37% after it.
    Engine.Queue.Events = {{0x11, 1, 0}, {0x46, 0, 37}, {0x0E, 0, 0}, {0x11, 0, 0}};
    Notify();
    EXPECT_EQ(Form->NetworkStatusText, " Moment, receiving data... 37%");
    EXPECT_EQ(Log, (TLog{"GetEvent 17", "Free 17", "SetBuffering 1", "GetEvent 70", "Free 70", "GetEvent 14", "Free 14",
                         "GetEvent 17", "Free 17", "SetBuffering 0"}));
    Engine.Queue.Events = {{0x49, 0, 0}};
    Notify();
    // A code the form has no text of its own for shows the engine's EventCodeText.
    EXPECT_EQ(Form->NetworkStatusText, "generic 73");
    Log.clear();
    Engine.HasGraph = false;
    Notify();
    // With no event interface there is no GetEvent, nothing is freed and no call is logged.
    EXPECT_TRUE(Log.empty());
}

// Playing is asked for in every case, even with no names. A command line without /add replaces the
// list, so a lone /F leaves it empty, while /add appends. Only a single name that replaces the
// list goes into the history, as kind 0.
TEST_F(ControlForm, CommandLineReplacesOrAppendsAndAlwaysPlays)
{
    const struct {
        const char* CommandLine;
        std::vector<std::string> Entries;
        TLog Calls;
    } cases[] = {
        {"Parvolux \"C:\\My Movies\\one.avi\"", {"C:\\My Movies\\one.avi"},
         {"AddToHistory C:\\My Movies\\one.avi 0", "PlayPause"}},
        {"C:\\P\\Parvolux.exe a.avi b.avi", {"a.avi", "b.avi"}, {"PlayPause"}},
        {"C:\\P\\Parvolux.exe /add c.avi", {"old.avi", "c.avi"}, {"PlayPause"}},
        {"C:\\P\\Parvolux.exe /F", {}, {"PlayPause"}},
    };
    for (const auto& c : cases) {
        // Each case starts from a one-entry list and an empty log, so appending can be told from
        // replacing.
        List.Clear();
        AddEntries({"old.avi"});
        Log.clear();
        Form->HandleParams(c.CommandLine);
        const std::vector<std::string> entries = Entries();
        EXPECT_EQ(entries, c.Entries) << c.CommandLine;
        EXPECT_EQ(Log, c.Calls) << c.CommandLine;
    }
    Log.clear();
    // A null command line does nothing at all.
    Form->HandleParams(nullptr);
    EXPECT_TRUE(Log.empty());
}

TEST_F(ControlForm, HandOversWaitForTheEndOfStartUp)
{
    auto handOver = [this](const char* text) {
        // The text travels as a global atom that is deleted as soon as SendMessageA returns, so
        // the form must read it during the call.
        const ATOM atom = GlobalAddAtomA(text);
        SendMessageA(Form->Handle(), UM_PREVIOUSINSTPARAMS, atom, 0);
        GlobalDeleteAtom(atom);
    };
    // The window answers the identity query with kAppIdAnswer even before start-up has finished.
    EXPECT_EQ(SendMessageA(Form->Handle(), UM_APPIDCHECK, 0, 0), kAppIdAnswer);
    handOver("p.exe first.avi");
    handOver("p.exe /ADD second.avi");
    // Hand-overs that arrive before StartupFinished are held back, not applied.
    EXPECT_TRUE(Log.empty());
    Form->StartupFinished();
    // The held hand-overs are applied in order: first.avi replaced the list and went into the
    // history, the /ADD one was appended, and both played.
    EXPECT_EQ(Log, (TLog{"AddToHistory first.avi 0", "PlayPause", "PlayPause"}));
    EXPECT_EQ(List.ItemCount(), 2);
    Log.clear();
    handOver("p.exe third.avi");
    EXPECT_TRUE(Log.empty()) << "the second start is answered before the command line is applied";
    PumpMessages();
    // After start-up, the command line is applied only when the form's posted message is pumped.
    EXPECT_EQ(Log, (TLog{"AddToHistory third.avi 0", "PlayPause"}));
}

TEST_F(ControlForm, LongHandOversArriveInPiecesAndApplyOnce)
{
    Form->StartupFinished();
    std::string commandLine = "\"C:\\P\\Parvolux.exe\"";
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i) {
        names.push_back("C:\\Media\\A long folder name for the hand-over\\clip number " + std::to_string(i) + ".avi");
        commandLine += " \"" + names.back() + "\"";
    }
    const std::vector<std::string> pieces = SplitHandOver(commandLine);
    ASSERT_GT(pieces.size(), 2u);
    // Two second starts at once: a short one lands between the pieces of the long one.
    const auto send = [this](const std::string& text, WPARAM more, LPARAM sender) {
        const ATOM atom = GlobalAddAtomA(text.c_str());
        // The low word of wparam carries the atom and the high word the more flag, and lparam
        // names the sender. Pieces from one sender are collected until a piece comes without the
        // flag.
        SendMessageA(Form->Handle(), UM_PREVIOUSINSTPARAMS, MAKEWPARAM(atom, more), sender);
        GlobalDeleteAtom(atom);
    };
    constexpr LPARAM kLongSender = 4242;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Every piece but the last carries the more flag.
        send(pieces[i], i + 1 < pieces.size() ? 1 : 0, kLongSender);
        // The short hand-over from sender 0 arrives whole in one message and must neither join the
        // long one nor be lost.
        if (i == 1)
            send("p.exe /ADD short.avi", 0, 0);
    }
    PumpMessages();
    const std::vector<std::string> entries = Entries();
    // The short one was complete first; the long one then replaced the list with its names.
    EXPECT_EQ(entries, names);
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "PlayPause"), 2) << "each command line is applied once";
}

// A start that handed over only some pieces of its long command line (it gave up waiting, or was
// ended) leaves them behind under its process id; a later start that gets the same id must not
// have them glued in front of its own command line.
TEST_F(ControlForm, AHandOverCutOffLeavesNothingForTheNextStartOfItsProcessId)
{
    Form->StartupFinished();
    // Builds twenty long quoted paths under the given folder, splits the line, and collects the
    // names for the final check.
    const auto longCommandLine = [](const std::string& folder, std::vector<std::string>& names) {
        std::string commandLine = "\"C:\\P\\Parvolux.exe\"";
        for (int i = 0; i < 20; ++i) {
            names.push_back("C:\\" + folder + "\\A long folder name for the hand-over\\clip number " + std::to_string(i) + ".avi");
            commandLine += " \"" + names.back() + "\"";
        }
        return SplitHandOver(commandLine);
    };
    const auto send = [this](const std::string& text, WORD flags, LPARAM sender) {
        const ATOM atom = GlobalAddAtomA(text.c_str());
        SendMessageA(Form->Handle(), UM_PREVIOUSINSTPARAMS, MAKEWPARAM(atom, flags), sender);
        GlobalDeleteAtom(atom);
    };
    const auto sendAll = [&](const std::vector<std::string>& pieces, size_t count, LPARAM sender) {
        for (size_t i = 0; i < count; ++i)
            send(pieces[i], static_cast<WORD>((i == 0 ? kHandOverFirst : 0) | (i + 1 < pieces.size() ? kHandOverMore : 0)), sender);
    };
    std::vector<std::string> cutNames, names;
    const std::vector<std::string> cut = longCommandLine("Cut", cutNames);
    const std::vector<std::string> whole = longCommandLine("Whole", names);
    ASSERT_GT(cut.size(), 2u);
    constexpr LPARAM kSender = 4242;
    // Only two pieces of the cut line are sent, and the last of them still says that more follows.
    sendAll(cut, 2, kSender);
    // The whole line comes from the same sender, and its first piece carries kHandOverFirst. The
    // pieces left behind must be dropped, not joined in front.
    sendAll(whole, whole.size(), kSender);
    PumpMessages();
    const std::vector<std::string> entries = Entries();
    EXPECT_EQ(entries, names);
    // Only the whole line is applied; the cut-off pieces never play.
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "PlayPause"), 1);
}

TEST_F(ControlForm, PlayListChangedFollowsThePlayingEntry)
{
    auto* videoForm = App.CreateForm<TVideoForm>();
    Form->VideoForm = videoForm;
    TControl* video = videoForm->Label39;
    TControl* prev = Form->PrevBtn;
    TControl* next = Form->NextBtn;
    AddEntries({"C:\\media\\first.avi", "C:\\media\\second.avi"});
    TPlayListItem titled;
    List.GetItem(1, titled);
    titled.Title = "The Second";
    List.SetItem(1, titled);

    // With no playing entry the video caption is empty.
    Form->PlayListChanged();
    EXPECT_EQ(video->Caption(), "");
    List.SetPlayingIndex(0);
    Form->PlayListChanged();
    // Without a title the caption shows the file name without its folder. Previous is disabled on
    // the first entry, and next on the last.
    EXPECT_EQ(video->Caption(), "first.avi");
    EXPECT_FALSE(prev->Enabled());
    EXPECT_TRUE(next->Enabled());
    List.SetPlayingIndex(1);
    Form->PlayListChanged();
    // A title set on the entry takes the place of the file name.
    EXPECT_EQ(video->Caption(), "The Second");
    EXPECT_TRUE(prev->Enabled());
    EXPECT_FALSE(next->Enabled());
}

TEST_F(ControlForm, PlayListButtonsShowTheWindowAndSetShuffleAndRepeat)
{
    auto* playlistForm = App.CreateForm<TForm>();
    Form->PlaylistForm = playlistForm;
    const auto press = [](TSpeedButton* button) {
        // A real button-down and button-up at a point inside the button, so the click goes through
        // the button's own handling.
        SendMessageA(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageA(button->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    };
    press(Form->ShowPlayListBtn);
    EXPECT_TRUE(playlistForm->Visible());
    EXPECT_TRUE(Form->ShowPlayListBtn->Down());
    // A second press hides the window again and releases the button.
    press(Form->ShowPlayListBtn);
    EXPECT_FALSE(playlistForm->Visible());
    EXPECT_FALSE(Form->ShowPlayListBtn->Down());

    AddEntries({"a.mp3", "b.mp3"});
    // Each press of the shuffle or repeat button toggles the play list's matching flag.
    press(Form->Shuffle_Btn);
    EXPECT_TRUE(List.Shuffle);
    press(Form->Shuffle_Btn);
    EXPECT_FALSE(List.Shuffle);
    press(Form->Repeat_Btn);
    EXPECT_TRUE(List.Repeat);
    press(Form->Repeat_Btn);
    EXPECT_FALSE(List.Repeat);
}

TEST_F(ControlForm, WindowIsFoundByItsClassName)
{
    char name[64] = {};
    // GetClassNameA writes at most 63 characters and a terminator into the buffer.
    GetClassNameA(Form->Handle(), name, sizeof name);
    EXPECT_STREQ(name, "QRV-604519-LT");
}

TEST(SystemCheckParts, ProcessorSpeedIsMeasuredAtNormalPriority)
{
    const DWORD priorityClass = GetPriorityClass(GetCurrentProcess());
    const int threadPriority = GetThreadPriority(GetCurrentThread());
    // MeasureCpuMhz must restore the priority class and thread priority it found. The MHz range is
    // only a loose bound on the result.
    const int mhz = MeasureCpuMhz();
    EXPECT_GT(mhz, 100);
    EXPECT_LT(mhz, 20000);
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), priorityClass);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), threadPriority);
}

namespace {
std::atomic<int> SlowMeasurements{0};
// Counts each call of the measurement and always reports 500.
int SlowProcessor()
{
    ++SlowMeasurements;
    return 500;
}
}

TEST(SystemCheckParts, OnlyAMeasurementAskedForRunsAndItRunsOnce)
{
    // The counter is static, so it is reset in case the test runs more than once in a process.
    SlowMeasurements = 0;
    {
        TProcessorMeasurement never(SlowProcessor);
        // Slow without Start answers false and measures nothing, not even when the measurement is
        // destroyed.
        EXPECT_FALSE(never.Slow());  // the check never asked
    }
    EXPECT_EQ(SlowMeasurements, 0);
    // Asked for while it runs, and asked again: the one measurement answers.
    TProcessorMeasurement asked(SlowProcessor);
    asked.Start();
    asked.Start();
    // Two Starts and one Slow still run the function once, and 500 counts as slow.
    EXPECT_TRUE(asked.Slow());
    EXPECT_EQ(SlowMeasurements, 1);
}

// The measurement overlaps the rest of the start: while it runs, the process and every other
// thread of it stay in their own class, never above the system's.
TEST(SystemCheckParts, AMeasurementOnItsThreadLeavesTheProcessInItsClass)
{
    const HANDLE process = GetCurrentProcess();
    const DWORD own = GetPriorityClass(process);
    const int ownThread = GetThreadPriority(GetCurrentThread());
    TProcessorMeasurement measurement;
    measurement.Start();
    std::vector<DWORD> seen;
    // Samples the process class every 2 ms for 700 ms while the measurement runs, and keeps each
    // class that differs from the starting one.
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 700;) {
        const DWORD now = GetPriorityClass(process);
        if (now != own)
            seen.push_back(now);
        Sleep(2);
    }
    (void)measurement.Slow();
    // gtest builds the streamed message only when the check fails, so seen.front() is never read
    // from an empty vector.
    EXPECT_TRUE(seen.empty()) << "the process went to class 0x" << std::hex << seen.front();
    EXPECT_EQ(GetPriorityClass(process), own);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), ownThread);
}

TEST(SystemCheckParts, ProgramWithoutVersionResourceKeepsItsWords)
{
    TVersionWords words{9, 8, 7, 6};
    // The test program has no version resource, so the call fails and leaves the words it was
    // given unchanged.
    EXPECT_FALSE(GetProgramVersion(words));
    EXPECT_EQ(words, (TVersionWords{9, 8, 7, 6}));
}

namespace {
// The main window and the real engine module, as the start-up makes them.
struct TWindowAndEngine {
    TWindowAndEngine()
    {
        App.ShowExceptions = false;
        Control = App.CreateForm<TControlForm>();
        TEngineServices services;
        services.ControlForm = Control;
        // The module gets the form through TEngineServices and is made with App as its owner
        // argument. The link then wraps the module.
        Module = NewComponent<TCommonModule>(&App, services);
        Link = std::make_unique<TCommonModuleEngine>(*Module);
    }
    // The destructor body runs before Link is destroyed, so the form never points at the link
    // after the link is gone.
    ~TWindowAndEngine() { Control->Engine = nullptr; }
    TApplication App;
    TControlForm* Control;
    TCommonModule* Module;
    std::unique_ptr<TCommonModuleEngine> Link;
};
}

// A network source's buffering belongs to its graph: whatever closes the file ends it, or the
// main window would go on showing "Wait, Buffering n%".
TEST(CommonModuleEngine, BufferingEndsWithTheFile)
{
    pvltest::TTempDir dir;
    const std::string wav = dir.File("tone.wav");
    // A one-second tone written to a temporary folder gives each road a real file to render.
    pvltest::WriteWav(wav, pvltest::TWavSpec{.Seconds = 1}, pvltest::Sine(440, 0.25, 44100));
    TWindowAndEngine w;
    const struct {
        const char* Name;
        std::function<void(TCommonModule&)> Road;
    } roads[] = {
        {"the file closed", [](TCommonModule& m) { m.ClosePlayingFile(); }},
        {"the graph flushed", [](TCommonModule& m) { m.FlushGraph(); }},
        // Closes the open file first, whatever it makes of the next.
        {"the next file opened", [&](TCommonModule& m) { m.Renderfile(AnsiToWide(wav)); }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Name);
        // Each road starts from a fresh graph with the file rendered and buffering turned on, so
        // every road is tested from the same state.
        w.Module->Graph = pvltest::NewGraph();
        ASSERT_TRUE(w.Module->Graph);
        ASSERT_HRESULT_SUCCEEDED(w.Module->Graph->RenderFile(AnsiToWide(wav).c_str(), nullptr));
        w.Link->SetBuffering(true);
        EXPECT_TRUE(w.Link->Buffering());
        road.Road(*w.Module);
        EXPECT_FALSE(w.Link->Buffering());
    }
    // Closes the file the last road opened.
    w.Module->ClosePlayingFile();
}

TEST(CommonModuleEngine, SettingsReachTheModuleAndComeBack)
{
    TWindowAndEngine w;
    TCommonModule* module = w.Module;
    TCommonModuleEngine& link = *w.Link;
    // The test needs at least one video renderer on this machine; its display name is the known
    // renderer kept in the preferred list.
    ASSERT_FALSE(module->VideoRenderers.empty());
    const std::string known = WideToAnsi(module->VideoRenderers.front()->DisplayName);

    TPlayerSettings s;
    s.UseSRS = true;
    s.ResumeMode = 0;
    s.HistoryFiles = 3;
    s.HistoryPlaylists = 4;
    s.HistoryURLs = 6;
    s.SpeakerType = 7;
    s.PerfereSPDIF = true;
    s.AudioRender = "@device:cm:{E0F158E1-CB04-11D0-BD4E-00A0C911CE86}\\Speakers";
    s.BufferMode = 0;
    s.BufferSecs = 17;
    s.Multicast = false;
    s.TCP = false;
    s.UDP = false;
    s.UDPFixedPort = true;
    s.UDPPort = 7777;
    s.HTTP = false;
    s.HTTPProxyMode = 2;
    s.HTTPProxyName = "proxy.example";
    s.HTTPProxyPort = 8080;
    s.Visuals = 5;
    s.VisualsUseFade = false;
    s.VisualsShowPeaks = false;
    // One renderer this machine does not have and one it has. Only the known one reaches
    // PreferredRenderers.
    s.PreferredVideoRenderers = {"@device:sw:{083863F1-70DE-11D0-BD40-00A0C911CE86}\\{00000000-0000-0000-0000-000000000000}", known};
    s.FileHistory = {"C:\\a.avi", "C:\\b.avi"};
    s.PlaylistHistory = {"C:\\l.pls"};
    s.URLHistory = {"http://x"};
    link.ApplySettings(s);

    // UseSRS set to true shows in the module as NoSRS false.
    EXPECT_FALSE(module->NoSRS);
    EXPECT_EQ(module->AudioRender, AnsiToWide(s.AudioRender));
    EXPECT_EQ(module->HTTPProxyName, L"proxy.example");
    EXPECT_EQ(module->Visual.Mode, 5);
    // HistoryFiles is held as FileHistoryMax.
    EXPECT_EQ(module->FileHistoryMax, 3);
    ASSERT_EQ(module->PreferredRenderers.Count(), 1) << "a renderer this machine lacks is dropped";
    // The kept entry points at the module's own renderer object, not at a copy of its name.
    EXPECT_EQ(module->PreferredRenderers.Objects(0), module->VideoRenderers.front().get());

    TPlayerSettings back;
    link.StoreSettings(back);
    // Every value set above is one the module holds, so all of them come back.
    TPlayerSettings expected = s;
    // Only the known renderer comes back, so it is the only one expected.
    expected.PreferredVideoRenderers = {known};
    EXPECT_TRUE(back == expected);
}

TEST(GraphEvents, EndOfTheLastEntryStopsTheRealGraphAtItsStart)
{
    pvltest::TTempDir dir;
    const std::string wav = dir.File("tone.wav");
    pvltest::TWavSpec spec;
    spec.Seconds = 0.5;
    pvltest::WriteWav(wav, spec, pvltest::Sine(440, 0.3, spec.SampleRate));

    // With its single entry playing, the end of the stream reaches the form as WM_PLAYEVENT. The
    // form then stops the real graph, which leaves the position at 0.
    TWindowAndEngine w;
    TCommonModule* module = w.Module;
    TControlForm* control = w.Control;
    TPlayList list;
    TPlayListItem item;
    item.FileName = wav;
    list.AddPlaylistRecord(item);
    list.SetPlayingIndex(0);
    control->Engine = w.Link.get();
    control->PlayList = &list;

    // The graph as the engine keeps it, reporting to the main window.
    module->Graph = pvltest::NewGraph();
    ASSERT_TRUE(module->Graph);
    ASSERT_HRESULT_SUCCEEDED(module->Graph->RenderFile(AnsiToWide(wav).c_str(), nullptr));
    // The module's event and seeking interfaces come from the same graph.
    ASSERT_HRESULT_SUCCEEDED(module->Graph.As(&module->MediaEvent));
    ASSERT_HRESULT_SUCCEEDED(module->Graph.As(&module->MediaSeeking));
    // SetNotifyWindow makes the graph post WM_PLAYEVENT to the form, and that message is what
    // drives the form's drain.
    ASSERT_HRESULT_SUCCEEDED(
        module->MediaEvent->SetNotifyWindow(reinterpret_cast<OAHWND>(control->Handle()), WM_PLAYEVENT, 0));
    module->Play();
    // Waits up to 5 s for the graph to run, then up to 10 s for it to stop on its own; the
    // half-second file ends well within that.
    ASSERT_TRUE(pvltest::PumpUntil([&] { return module->GetFilterState() == esRunning; }, 5000));
    EXPECT_TRUE(pvltest::PumpUntil([&] { return module->GetFilterState() == esStopped; }, 10000))
        << "the end of the stream stops the graph";
    EXPECT_EQ(module->GetPosition(), 0);
    // Releases the graph so nothing outlives the test.
    module->FlushGraph();
}
