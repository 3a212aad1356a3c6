// The program's main block: one instance, the splash and the system check, every window and
// the engine in their order, the command line or the last play list, the message loop.
#include "ui/CommandLine.h"
#include "ui/CommonModuleEngine.h"
#include "ui/Control_Unit.h"
#include "ui/SmallDialogs.h"
#include "ui/OSD_Unit.h"
#include "ui/SnapShot_Unit.h"
#include "ui/SplashUnit.h"
#include "ui/StartupTimeline.h"
#include "ui/SettingsUnit.h"
#include "ui/SysButton_Unit.h"
#include "ui/SysCheck_Unit.h"
#include "ui/Video_Unit.h"
#include "ui/Visualisation.h"

#include "DSFilters/ParvoluxSoundProcessor.h"
#include "engine/CommonUnit.h"
#include "engine/StreamDescriptions.h"
#include "framework/CodePageNames.h"
#include "framework/FileDialogs.h"
#include "menus/PopupMenu2000Form.h"
#include "playlist/AddDirUnit.h"
#include "playlist/InfoUnit.h"
#include "playlist/PlayList.h"
#include "playlist/PlaylistUnit.h"
#include "playlist/ShellDrop.h"

#include <cstring>
#include <memory>

namespace {
const char* const kMutexName = "{33564911-15C6-1D3C-FB92-000061556169}";

HWND FoundWindow = nullptr;
ATOM HandOverAtom = 0;

const char* CharNextStep(const char* p)
{
    return CharNextA(p);
}

// Only a window of our class is asked, and only for as long as a live window takes to answer.
bool IsRunningMainWindow(HWND wnd)
{
    char name[30] = {};
    GetClassNameA(wnd, name, sizeof name);
    if (std::strcmp(name, kMainWindowClass) != 0)
        return false;
    DWORD_PTR reply = 0;
    if (!SendMessageTimeoutA(wnd, UM_APPIDCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &reply))
        return false;
    return reply == static_cast<DWORD_PTR>(kAppIdAnswer);
}

BOOL CALLBACK FindRunningInstanceProc(HWND wnd, LPARAM)
{
    if (IsRunningMainWindow(wnd)) {
        FoundWindow = wnd;
        return FALSE;
    }
    return TRUE;
}

// The running instance answers a hand-over at once and applies it afterwards; one that hangs
// in between is given up rather than waited for.
constexpr UINT kHandOverTimeout = 5000;

void HandOverToRunningInstance(const char* commandLine, int paramCount)
{
    PostMessageA(FoundWindow, UM_RESTOREAPPLICATION, 0, 0);
    if (paramCount <= 0)
        return;
    // An atom holds 255 characters: a longer command line goes in pieces, each marked with
    // this process, that the running instance joins again before it applies them.
    const std::vector<std::string> pieces = SplitHandOver(commandLine, kAtomTextLimit, CharNextStep);
    const LPARAM sender = pieces.size() > 1 ? static_cast<LPARAM>(GetCurrentProcessId()) : 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        HandOverAtom = GlobalAddAtomA(pieces[i].c_str());
        if (HandOverAtom == 0) {
            MessageBoxA(nullptr, SysErrorMessage(GetLastError()).c_str(), "Parvolux", MB_OK | MB_ICONERROR);
            return;
        }
        // The first piece says so: pieces an earlier start of this id left are not joined to it.
        const WORD flags = static_cast<WORD>((sender != 0 && i == 0 ? kHandOverFirst : 0) |
                                             (i + 1 < pieces.size() ? kHandOverMore : 0));
        DWORD_PTR answer = 0;
        const LRESULT sent = SendMessageTimeoutA(FoundWindow, UM_PREVIOUSINSTPARAMS, MAKEWPARAM(HandOverAtom, flags),
                                                 sender, SMTO_ABORTIFHUNG, kHandOverTimeout, &answer);
        // A message that was given up on still reaches the instance once it goes on, and it reads
        // the atom then: the atom stays for it (a deleted one would read as nothing, or as
        // another program's text under the same number).
        if (!sent)
            return;
        GlobalDeleteAtom(HandOverAtom);
        HandOverAtom = 0;
    }
}

// The mutex exists, but an instance that is still starting has no window yet and one that is
// ending has none any more: its window is waited for, or the mutex, which an ending instance
// lets go. True when this start got the mutex and is the player now; false when a window of
// the class is there (or neither came in time).
constexpr DWORD kFollowTimeout = 30000;

bool FindOrFollowRunningInstance(HANDLE mutex)
{
    const DWORD start = GetTickCount();
    for (;;) {
        // A window of the class, answering or hung, is the running instance's.
        if (FindWindowA(kMainWindowClass, nullptr) || !mutex)
            return false;
        const DWORD waited = WaitForSingleObject(mutex, 100);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
            return true;
        if (GetTickCount() - start > kFollowTimeout)
            return false;
    }
}

// The play-list window as the player wires it: the engine plays its rows and fetches their
// details, the main window follows every change.
class TPlayerPlaylistForm : public TPlaylistForm {
public:
    TPlayerPlaylistForm(TComponent* owner, TCommonModule* engine, TControlForm* control)
        : TPlaylistForm(owner, engine, control, HostFor(engine, control)), FEngine(engine)
    {
        List()->FetchMediaInfo = GetMediaInfo;
        if (FEngine)
            FEngine->Services.PlaylistForm = this;
    }
    ~TPlayerPlaylistForm() override
    {
        // The engine outlives this window.
        if (FEngine)
            FEngine->Services.PlaylistForm = nullptr;
    }

private:
    static TPlaylistFormHost HostFor(TCommonModule* engine, TControlForm* control)
    {
        TPlaylistFormHost host;
        host.FilterState = [engine] { return engine ? engine->GetFilterState() : esNoGraph; };
        host.PlayInList = [engine](int index, bool autoPlay) { return engine && engine->PlayInList(index, autoPlay); };
        host.PlayListChanged = [control] { control->PlayListChanged(); };
        host.ReleasePlayListButton = [control] { control->ShowPlayListBtn->SetDown(false); };
        host.PlaylistDocked = [control](bool docked) {
            if (control->VideoForm)
                control->VideoForm->PlaylistDocked(docked);
        };
        host.ChooseMediaFiles = [engine, control] {
            std::vector<std::string> names;
            if (engine && engine->OpenFilesDialog && !ExecuteOpenDialog(*engine->OpenFilesDialog, control->Handle(), names))
                names.clear();
            return names;
        };
        return host;
    }

    TCommonModule* FEngine;
};

// Frees a form the application owns before the application goes.
void FreeForm(TCustomForm* form)
{
    std::unique_ptr<TCustomForm> owned(form);
}

int RunParvolux()
{
    NoteStartupStep("main block");
    // 1.
    FoundWindow = nullptr;
    HandOverAtom = 0;
    // Names come in their wide form and are read through names the code page holds.
    std::vector<std::wstring> unreachable;
    const std::string commandLineText = CodePageCommandLine(GetCommandLineW(), CodePageName, unreachable);
    const char* commandLine = commandLineText.c_str();
    const int paramCount = ParamCount(commandLine, CharNextStep);

    // 2.
    SetLastError(0);
    TKernelHandle mutex(CreateMutexA(nullptr, TRUE, kMutexName));
    if (!mutex || GetLastError() != 0) {
        if (!FindOrFollowRunningInstance(mutex.Get())) {
            EnumWindows(FindRunningInstanceProc, 0);
            if (FoundWindow)
                HandOverToRunningInstance(commandLine, paramCount);
            ReportUnreachableNames(nullptr, unreachable);
            return 0;
        }
    }

    // Started by the check of a ready system, measured while the windows are made.
    TProcessorMeasurement cpuMeasurement;
    // The libraries the engine's creation loads come in meanwhile.
    TPlatformWarmUp warmUp;
    TApplication app;
    UseMenuWindows();  // every popup shows the skinned menu window
    // 3.
    auto* splash = NewComponent<TSplashForm>(&app);
    splash->ShowInactive();
    auto* check = NewComponent<TSysCheckForm>(&app);

    // 4.
    std::string installPath;
    TVersionWords programVersion{};
    TControlForm* control = nullptr;
    TCommonModule* engine = nullptr;
    std::unique_ptr<TCommonModuleEngine> engineLink;
    std::unique_ptr<TVisualisation> visualisation;
    TParvoluxSoundProcessor* processor = nullptr;
    if (RunSystemCheck(check, installPath, programVersion, cpuMeasurement)) {
        // 5.
        SetSplashStatus(splash, "Initializing...");
        app.Title = "Parvolux";
        SetSplashStatus(splash, "loading interface...");
        AddSplashProgressDot(splash);

        // 6.
        control = app.CreateForm<TControlForm>();
        control->HandleNeeded();  // from here a second start finds this instance
        auto* about = app.CreateForm<TAbout>(FormatVersion(programVersion));
        control->AboutBox = about;
        control->CreateAboutBox = [version = FormatVersion(programVersion)]() -> std::unique_ptr<IAboutBox> {
            return std::make_unique<TAbout>(nullptr, version);
        };
        AddSplashProgressDot(splash);
        auto* infoForm = app.CreateForm<TInfoForm>();
        AddSplashProgressDot(splash);
        control->URLDialog = app.CreateForm<TURLForm>();
        AddSplashProgressDot(splash);
        auto* proxyForm = app.CreateForm<TProxyForm>();
        AddSplashProgressDot(splash);

        // 7.
        control->SetInstallFolder(installPath);
        control->ProgramVersion = programVersion;
        control->DXVersion = check->DXVersion;
        control->SetCaption("Parvolux v" + FormatVersion(programVersion));
        AddSplashProgressDot(splash);

        // 8.
        TEngineServices services;
        services.ControlForm = control;
        warmUp.Wait();
        engine = NewComponent<TCommonModule>(&app, services);
        engine->ListSoundDevicesAhead();
        // The sound processor is one of the engine's components: every graph plays through it.
        processor = NewComponent<TParvoluxSoundProcessor>(engine);
        processor->SetOnMediaTypeChange(
            [engine](TObject* sender, PDSStream stream) { engine->PvlSprocessorMediaTypeChange(sender, stream); });
        processor->SetOnVisualData([engine](TObject* sender, void* buffer, int32_t size, PDSStream stream) {
            engine->PvlSprocessorVisualData(sender, buffer, size, stream);
        });
        processor->SetOnFilterFlush([engine](TObject* sender) { engine->PvlSprocessorFilterFlush(sender); });
        processor->ApplyResourceValues();
        visualisation = std::make_unique<TVisualisation>(*engine, *control->pbVisual);
        engine->Services.VisualDisplay = visualisation.get();
        control->Visualisation = visualisation.get();
        control->VisualPicture = engine->VisualBitmap.get();
        engine->PvlSprocessor = processor;
        engineLink = std::make_unique<TCommonModuleEngine>(*engine);
        control->Engine = engineLink.get();
        control->PvlSprocessor = processor;
        control->SRS_TS1 = engine->SRS_TS1;
        control->SRS_CS1 = engine->SRS_CS1;
        warmUp.LoadDecoders();
        AddSplashProgressDot(splash);
        auto* video = app.CreateForm<TVideoForm>();
        video->Engine = engineLink.get();
        video->ControlForm = control;
        control->VideoForm = video;
        engine->Services.VideoForm = video;
        AddSplashProgressDot(splash);
        auto* sysButtons = app.CreateForm<TSysButtons>();
        sysButtons->VideoForm = video;
        sysButtons->CloseApp = [control] { control->CloseApp(); };
        sysButtons->RegionsEnabled = [control] { return control->FastProcessor; };
        video->SysButtons = sysButtons;
        AddSplashProgressDot(splash);
        auto* playlistForm = app.CreateForm<TPlayerPlaylistForm>(engine, control);
        control->PlaylistForm = playlistForm;
        control->PlayList = playlistForm->List();
        video->PlaylistForm = playlistForm;
        playlistForm->DockHost = video;
        control->ChooseMediaFiles = [engine, control](std::vector<std::string>& names) {
            return engine->OpenFilesDialog && ExecuteOpenDialog(*engine->OpenFilesDialog, control->Handle(), names);
        };
        control->ClearPlaylistChoice = [playlistForm] { playlistForm->ClearListChoice(); };
        AddSplashProgressDot(splash);
        auto* settingsForm = app.CreateForm<TSettingsForm>();
        settingsForm->Engine = engineLink.get();
        settingsForm->ProxyDialog = proxyForm;
        settingsForm->InstallFolder = installPath;
        settingsForm->ProgramVersion = programVersion;
        settingsForm->DXVersion = check->DXVersion;
        control->SettingsDialog = settingsForm;
        AddSplashProgressDot(splash);
        control->SnapShotForm = app.CreateForm<TSnapShotForm>();
        AddSplashProgressDot(splash);
        auto* startPlayback = app.CreateForm<TStartPlaybackForm>();
        engine->Services.StartPlaybackForm = startPlayback;
        AddSplashProgressDot(splash);
        playlistForm->AddDirForm = app.CreateForm<TAddDirForm>();
        AddSplashProgressDot(splash);
        auto* osd = app.CreateForm<TOSDForm>(*video);
        osd->RegionsEnabled = [engine] { return engine->FastProcessor; };
        video->OSD = osd;
        engine->Services.OSDForm = osd;
        AddSplashProgressDot(splash);
        auto* renderResult = app.CreateForm<TRenderResultForm>();
        engine->Services.RenderResultForm = renderResult;
        AddSplashProgressDot(splash);

        // The information window holds the tags the engine reads at every open; the title
        // box's double click edits them.
        engine->Services.InfoTags = &infoForm->Tags;
        control->TagCommand.SupportsTags = [engine] { return engine->SupportsTags(); };
        control->TagCommand.PlayingFileName = [engine] { return engine->PlayingFileName; };
        control->TagCommand.ClosePlayingFile = [engine] { engine->ReleasePlayingFile(); };
        control->TagCommand.EditTags = [infoForm](const std::string& fileName, int kind) {
            infoForm->SetFile(fileName, kind);
            return infoForm->ShowModal() == mrOk;
        };
        control->TagCommand.SaveTags = [infoForm](const std::string& fileName, int kind) {
            return infoForm->SaveTags(fileName, kind);
        };
        control->TagCommand.TagsSaved = [control](const std::string& fileName) { control->RetitleEntries(fileName); };

        // 9.
        SetSplashStatus(splash, "Preparing player...");
        const bool slow = cpuMeasurement.Slow();
        engine->FastProcessor = !slow;
        control->PreparePlayer(slow);
        processor->SetVisualInterval(control->Settings.VisualsInterval);
        AddSplashProgressDot(splash);
        control->Settings.NoDXWarning = check->CheckBox1->Checked();
        AddSplashProgressDot(splash);

        // 10.
        if (paramCount > 0) {
            SetSplashStatus(splash, "processing params...");
            AddSplashProgressDot(splash);
            control->HandleParams(commandLine);
        } else {
            SetSplashStatus(splash, "loading last used playlist...");
            AddSplashProgressDot(splash);
            // The start-up notes tell the list's reading from its rows.
            TPlayList* list = playlistForm->List();
            const TPlayListChangeEvent rows = list->OnChange;
            list->OnChange = [&rows](uint8_t code, int32_t index) {
                if (code == plcBulkChanged)
                    NoteStartupStep("list read");
                rows(code, index);
                if (code == plcBulkChanged)
                    NoteStartupStep("list rows made");
            };
            playlistForm->LoadPredefList(plLastPlayed);
            list->OnChange = rows;
        }
        control->StartupFinished();

        // Files dropped on the player's windows reach the main window's message filter.
        AcceptDroppedFiles(control->Handle());
        AcceptDroppedFiles(video->Handle());

        // 11.
        splash->Hide();
        ReportUnreachableNames(control->Handle(), unreachable);
        NoteStartupStep("message loop");
        app.Run();
    }

    // 12.
    if (control) {
        RefuseDroppedFiles(control->HandleOrNull());
        if (control->VideoForm)
            RefuseDroppedFiles(control->VideoForm->HandleOrNull());
    }
    FreeForm(check);
    FreeForm(splash);
    ReleaseMutex(mutex.Get());
    if (control) {
        control->Engine = nullptr;  // the application frees the engine and the windows
        control->PvlSprocessor = nullptr;
        control->SRS_TS1 = nullptr;
        control->SRS_CS1 = nullptr;
        control->SettingsDialog = nullptr;
        control->URLDialog = nullptr;
        control->AboutBox = nullptr;
        control->ChooseMediaFiles = nullptr;
        control->ClearPlaylistChoice = nullptr;
        if (control->VideoForm) {
            control->VideoForm->Engine = nullptr;
            control->VideoForm->SysButtons = nullptr;
        }
    }
    if (control)
        control->TagCommand = {};
    if (engine) {
        // These windows go before the engine.
        engine->Services.VideoForm = nullptr;
        engine->Services.RenderResultForm = nullptr;
        engine->Services.StartPlaybackForm = nullptr;
        engine->Services.InfoTags = nullptr;
    }
    if (engine) {
        engine->Services.VisualDisplay = nullptr;
        engine->Services.OSDForm = nullptr;
    }
    if (control) {
        if (control->VideoForm)
            control->VideoForm->OSD = nullptr;
        control->Visualisation = nullptr;
        control->VisualPicture = nullptr;
    }
    return 0;
}
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    try {
        return RunParvolux();
    } catch (const std::exception& e) {
        MessageBoxA(nullptr, e.what(), "Parvolux", MB_OK | MB_ICONERROR);
        return 1;
    }
}
