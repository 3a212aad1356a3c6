/*
 * The start-up system check and its dialog. A notebook holds four pages, each a read-only memo:
 * DirectX too old, DirectX advice, missing files and first run. RunSystemCheck reads the program
 * version, the install path, the first-run state with its stored advice switch, and the installed
 * DirectX version. It passes these to SystemCheckStatus and PlanSystemCheck, then shows the
 * planned pages modally and ends the application when the plan is fatal. Two helper classes run
 * work on their own threads during start-up, a processor speed measurement and a loading of
 * platform libraries, and each joins its threads before it goes.
 */
#include "ui/SysCheck_Unit.h"

#include "ui/SettingsModel.h"
#include "ui/StartupTimeline.h"

#include "framework/Registry.h"

#include <intrin.h>
#include <shellapi.h>
// After <intrin.h>: the DirectShow headers bring string functions it declares again.
#include "dshow/DShow.h"
#include "engine/MyDSUtils.h"


#include <cmath>
#include <vector>

namespace {
// Page index i is the i-th name. FillPages and the constructor's loop fill and decorate pages by
// the same index.
const char* const kPageNames[4] = {"Default", "DXAdvise", "MissingFiles", "FirstRun"};
}

TSysCheckForm::TSysCheckForm(TComponent* owner) : TForm(owner)
{
    Name = "SysCheckForm";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    SetBounds(0, 0, 420, 262);

    Notebook1 = NewComponent<TNotebook>(this);
    Notebook1->Name = "Notebook1";
    Notebook1->SetBounds(0, 0, 414, 190);
    Notebook1->SetParent(this);
    // Pages 0 and 1 get the DirectX download link, page 3 the never-again note, and page 2 only
    // its memo.
    for (int i = 0; i < 4; ++i) {
        TPage* page = Notebook1->AddPage(kPageNames[i]);
        TMemo* memo = NewComponent<TMemo>(page);
        memo->ReadOnly = true;
        memo->BorderVisible = false;
        memo->Color = RGB(255, 255, 255);
        memo->SetBounds(8, 8, 398, 112);
        memo->SetParent(page);
        Memos[static_cast<size_t>(i)] = memo;
        if (i <= 1) {
            TLabel* visit = NewComponent<TLabel>(page);
            visit->SetCaption("For a newer DirectX version, visit");
            visit->SetBounds(8, 130, 398, 16);
            visit->SetParent(page);
            TLabel* link = NewComponent<TLabel>(page);
            link->SetCaption(kDirectXDownloadAddress);
            link->FontColor = RGB(0, 0, 255);
            link->Underline = true;
            link->SetBounds(8, 148, 398, 16);
            link->OnClick = [this](TObject* sender) { MS_DX_LabelClick(sender); };
            link->SetParent(page);
            // Both pages' link labels carry the same caption, and the click handler opens
            // LinkLabels[0]'s.
            LinkLabels[static_cast<size_t>(i)] = link;
        } else if (i == 3) {
            TLabel* note = NewComponent<TLabel>(page);
            note->SetCaption("You will not see this message again.");
            note->SetBounds(8, 130, 398, 16);
            note->SetParent(page);
        }
    }

    CheckBox1 = NewComponent<TCheckBox>(this);
    CheckBox1->Name = "CheckBox1";
    CheckBox1->SetCaption("Do not show this message again.");
    CheckBox1->SetBounds(8, 200, 250, 17);
    // Hidden by default. RunSystemCheck shows it only for the advice page.
    CheckBox1->SetVisible(false);
    CheckBox1->SetParent(this);

    Button1 = NewComponent<TButton>(this);
    Button1->Name = "Button1";
    Button1->SetCaption("OK");
    // Clicking closes the modal dialog, and ShowModal returns mrOk.
    Button1->ModalResult = mrOk;
    Button1->Default = true;
    Button1->SetBounds(326, 196, 80, 25);
    Button1->SetParent(this);

    // Runs last, because it writes into the memos the loop created.
    FillPages();
}

void TSysCheckForm::FillPages()
{
    const std::vector<std::vector<std::string>> texts = {
        {"Parvolux was not able to run on your system, because you need at least DirectX 7.0 installed.", "",
         "For best performance we advise DirectX 9 or higher."},
        {"You have an earlier version of DirectX than the one Parvolux was optimized for.",
         "This is not a problem but to get full usage of the program we advise that you install DirectX 9 or newer."},
        {"Parvolux are not able to run on your system, because it couldn't locate some needed files, or it's install "
         "directory.",
         "", "Please reinstall Parvolux, and try again."},
        {"This is the first time you run this program. You will now be taken to the program settings window, Please take "
         "the time to go thru the settings and make the changes so they match your system."},
    };
    // Four texts for the four memos, in page order.
    for (size_t i = 0; i < texts.size(); ++i) {
        TStringList& lines = Memos[i]->Lines;
        lines.Clear();
        for (const std::string& line : texts[i])
            lines.Add(line);
    }
}

void TSysCheckForm::MS_DX_LabelClick(TObject*)
{
    // ShellExecuteA gets the main form as its parent when there is one, otherwise no window.
    const HWND parent = Application && Application->MainForm() ? Application->MainForm()->HandleOrNull() : nullptr;
    ShellExecuteA(parent, "open", LinkLabels[0]->Caption().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

int TSysCheckForm::ShowPage(const std::string& caption, const std::string& button, int page)
{
    SetCaption(caption);
    Button1->SetCaption(button);
    Notebook1->SetPageIndex(page);
    // RunSystemCheck ignores this result, so it does not matter which way the dialog closes.
    return ShowModal();
}

int MeasureCpuMhz()
{
    // Only this thread is raised, within the process's own class: the measurement runs beside
    // the rest of the start, and a real-time process would put all of it above the system.
    const HANDLE thread = GetCurrentThread();
    // Saved so that the thread returns to its own level after the measurement.
    const int threadPriority = GetThreadPriority(thread);
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    Sleep(10);
    const uint64_t start = __rdtsc();
    Sleep(500);
    const uint64_t stop = __rdtsc();
    SetThreadPriority(thread, threadPriority);
    // Counter ticks over 500 ms divided by 500000 give ticks per microsecond, that is MHz. For
    // example, 1,200,000,000 ticks become 2400.
    return static_cast<int>(std::lround(static_cast<uint32_t>(stop - start) / 500000.0));
}

TProcessorMeasurement::~TProcessorMeasurement()
{
    // Joined so that the thread, which captures `this`, cannot outlive the object.
    if (FThread.joinable())
        FThread.join();
}

void TProcessorMeasurement::Start()
{
    // A second Start keeps the first measurement instead of launching another thread.
    if (FStarted)
        return;
    FStarted = true;
    FThread = std::thread([this] {
        // FMhz is atomic because this thread writes it and Slow reads it.
        FMhz = FMeasure();
        NoteStartupStep("processor measured");
    });
}

bool TProcessorMeasurement::Slow()
{
    // Blocks until the measurement finishes. After the join the thread is no longer joinable, so
    // later calls return at once.
    if (FThread.joinable())
        FThread.join();
    // Without a started measurement the result is false. A measured 800 MHz gives true, and 1000
    // or more gives false.
    return FStarted && FMhz < 1000;
}

namespace {
void EnumerateAudioRenderers()
{
    // The lock from LockDeviceKeys is held for the whole enumeration.
    const auto lock = LockDeviceKeys();
    ComPtr<IEnumMoniker> monikers;
    if (CategoryMonikers(CLSID_AudioRendererCategory, monikers) != S_OK)
        return;
    ComPtr<IMoniker> moniker;
    // The empty body is intended: the walk itself is the work, and ReleaseAndGetAddressOf releases
    // each moniker before fetching the next.
    while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    }
}

// Runs `work` with COM on the calling thread.
template <typename TWork>
void WithCom(TWork work)
{
    // CoUninitialize runs only after a successful CoInitializeEx, so each thread's COM setup stays
    // balanced.
    if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        work();
        CoUninitialize();
    }
}
}

TPlatformWarmUp::TPlatformWarmUp()
    : FThread([] {
          WithCom(EnumerateAudioRenderers);
          NoteStartupStep("platform libraries loaded");
      })
{
}

void TPlatformWarmUp::LoadDecoders()
{
    // Once started, it is never started again: even a finished thread stays joinable until the
    // destructor joins it.
    if (FDecoders.joinable())
        return;
    FDecoders = std::thread([] {
        // The decoder every graph build puts in its cache: its first creation loads the
        // platform's media framework and its decoders.
        WithCom([] { CanCreateFilter(CLSID_MP3Decoder); });
        NoteStartupStep("decoders loaded");
    });
}

TPlatformWarmUp::~TPlatformWarmUp()
{
    // Waits for both threads, the sound libraries first.
    Wait();
    if (FDecoders.joinable())
        FDecoders.join();
}

void TPlatformWarmUp::Wait()
{
    if (FThread.joinable())
        FThread.join();
}

bool GetProgramVersion(TVersionWords& words)
{
    char path[MAX_PATH + 1] = {};
    // The running program's own file, with one spare byte so the path always ends in a terminator.
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0)
        return false;
    std::vector<uint8_t> info(size);
    if (!GetFileVersionInfoA(path, 0, size, info.data()))
        return false;
    void* value = nullptr;
    UINT length = 0;
    // A translation entry is two WORDs, language then code page, so fewer than 4 bytes means there
    // is none.
    if (!VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4)
        return false;
    const auto* translation = static_cast<const WORD*>(value);
    // Only the first translation is used to find the FileVersion string.
    const std::string key = "\\StringFileInfo\\" + TranslationKey(translation[0], translation[1]) + "\\FileVersion";
    if (!VerQueryValueA(info.data(), key.c_str(), &value, &length) || length == 0)
        return false;
    return ParseVersionWords(static_cast<const char*>(value), words);
}

namespace {
std::string ReadInstallPath()
{
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(SettingsKeyPath("")) || reg.GetDataType("InstallPath") != rdString)
        return {};
    std::string path = reg.ReadString("InstallPath");
    // The installer writes it with its separator; one without it would miss every file.
    return path.empty() ? path : IncludeTrailingPathDelimiter(path);
}

// Whether this is the first run, and the stored DirectX-advice switch.
bool ReadFirstRun(bool& noDXWarning)
{
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_CURRENT_USER);
    noDXWarning = false;
    // A missing General key under the current user means first run, with the advice switch off.
    if (!reg.OpenKeyReadOnly(SettingsKeyPath("General")))
        return true;
    // Only a 4-byte integer equal to 1 turns the switch on. Any other type, size or value leaves
    // it off.
    if (reg.GetDataType("NoDXWarning") == rdInteger && reg.GetDataSize("NoDXWarning") == 4)
        noDXWarning = reg.ReadInteger("NoDXWarning") == 1;
    return false;
}

// The comparison number of the installed DirectX; 0 when its key or version is missing or malformed.
int64_t ReadDirectXNumber(TVersionWords& words)
{
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // A missing key or a Version that is not a string gives 0.
    if (!reg.OpenKeyReadOnly("\\Software\\Microsoft\\DirectX") || reg.GetDataType("Version") != rdString)
        return 0;
    return ParseVersionWords(reg.ReadString("Version"), words) ? DirectXNumber(words) : 0;
}
}

bool RunSystemCheck(TSysCheckForm* form, std::string& installPath, TVersionWords& programVersion,
                    TProcessorMeasurement& processor)
{
    NoteStartupStep("system check");
    // 1.
    form->CheckBox1->SetVisible(false);
    // A missing version resource is not an error here, so the result is ignored.
    GetProgramVersion(programVersion);
    installPath.clear();
    // 2.-4.
    installPath = ReadInstallPath();
    bool noDXWarning = false;
    const bool firstRun = ReadFirstRun(noDXWarning);
    // The dialog's checkbox starts from the stored switch.
    form->CheckBox1->SetChecked(noDXWarning);
    // Also fills the form's DXVersion with the parsed words.
    const int64_t number = ReadDirectXNumber(form->DXVersion);
    // 5.
    const TSysCheckStatus status = SystemCheckStatus(number, installPath);
    const TSysCheckPlan plan = PlanSystemCheck(status, noDXWarning, firstRun);
    // The measurement starts only when the plan asks for it, and then overlaps the dialogs and the
    // window creation.
    if (plan.MeasureCpu)
        processor.Start();
    // 6.
    switch (plan.StatusPage) {
    case kPageDirectXAdvice:
        form->CheckBox1->SetVisible(true);
        // Only the advice page offers the never-again checkbox.
        form->ShowPage("Info...", "Ok", kPageDirectXAdvice);
        break;
    case kPageDirectXTooOld:
    case kPageMissingFiles:
        // Too old and missing files share the error caption. The page shown is the one the plan
        // names.
        form->ShowPage("Error...", "Close", plan.StatusPage);
        break;
    default:
        break;
    }
    // 7. The first-run page follows any status page.
    if (plan.FirstRunPage)
        form->ShowPage("Info...", "Ok", kPageFirstRun);
    // Terminate is asked for, and the false result also tells the caller to stop.
    if (plan.Fatal && Application)
        Application->Terminate();
    NoteStartupStep("system check done");
    // 8.
    return !plan.Fatal;
}
