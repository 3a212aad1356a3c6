#pragma once
// The system check of the start-up: DirectX version, install folder and its files, first
// run and processor speed, with a dialog that shows the page of what it found.
#include "ui/SysCheckCore.h"

#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/StdCtrls.h"

#include <array>
#include <atomic>
#include <string>
#include <thread>

class TSysCheckForm : public TForm {
public:
    explicit TSysCheckForm(TComponent* owner);

    TNotebook* Notebook1;
    TButton* Button1;
    TCheckBox* CheckBox1;
    std::array<TMemo*, 4> Memos{};
    std::array<TLabel*, 2> LinkLabels{};
    TVersionWords DXVersion{};

    void MS_DX_LabelClick(TObject* sender);
    // Caption, button caption and page, then shown modally.
    int ShowPage(const std::string& caption, const std::string& button, int page);

private:
    void FillPages();
};

// The processor's speed in MHz, from its time-stamp counter over half a second.
int MeasureCpuMhz();

// `MeasureCpuMhz` on a thread of its own, started by the system check of a ready system and
// waited for where the flag is first needed, so that its half second overlaps the creation of
// the windows.
class TProcessorMeasurement {
public:
    // `measure` stands in for MeasureCpuMhz in tests.
    explicit TProcessorMeasurement(int (*measure)() = MeasureCpuMhz) : FMeasure(measure) {}
    ~TProcessorMeasurement();
    TProcessorMeasurement(const TProcessorMeasurement&) = delete;
    TProcessorMeasurement& operator=(const TProcessorMeasurement&) = delete;

    // Starts the one measurement; asked again, it keeps it.
    void Start();
    // The slow-processor flag: a measurement below 1000 MHz; False when none was asked for.
    bool Slow();

private:
    int (*FMeasure)();
    std::thread FThread;
    std::atomic<int> FMhz{0};
    bool FStarted = false;
};

// Loads the platform's sound-device libraries on a thread of its own while the splash and the
// windows come up, by the same enumeration the engine makes when it is created (audio
// renderers); that then finds everything loaded. Asked, it loads on another thread, not waited
// for until the end, the decoder that every graph build makes. Nothing is kept.
class TPlatformWarmUp {
public:
    TPlatformWarmUp();
    ~TPlatformWarmUp();  // waits
    TPlatformWarmUp(const TPlatformWarmUp&) = delete;
    TPlatformWarmUp& operator=(const TPlatformWarmUp&) = delete;

    void Wait();  // the sound-device libraries
    // Started once the engine is made: loading the media framework meanwhile would hold up
    // the libraries the windows and the engine load.
    void LoadDecoders();

private:
    std::thread FThread;
    std::thread FDecoders;
};
// The four words of the program file's "FileVersion"; False without a version resource.
bool GetProgramVersion(TVersionWords& words);
// True when the program may start. Shows the status and first-run pages. On a ready system it
// starts measuring the processor.
bool RunSystemCheck(TSysCheckForm* form, std::string& installPath, TVersionWords& programVersion,
                    TProcessorMeasurement& processor);

inline constexpr const char* kDirectXDownloadAddress = "https://www.microsoft.com/en-us/download/details.aspx?id=35";
