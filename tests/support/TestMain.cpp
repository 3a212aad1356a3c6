// The test executables' entry point.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <dbghelp.h>
#include <tlhelp32.h>
#endif

namespace {

// Beside the program's report, the name of the case that runs, gone once every case has run:
// a program that dies mid-case (a crash in the platform's threads, a watchdog) leaves it behind
// for the test script, which runs the programs with their output cut short.
class TRunningCaseFile : public ::testing::EmptyTestEventListener {
public:
    explicit TRunningCaseFile(std::string path) : FPath(std::move(path)) {}

    void OnTestStart(const ::testing::TestInfo& test) override
    {
        if (FILE* file = std::fopen(FPath.c_str(), "w")) {
            std::fprintf(file, "%s.%s\n", test.test_suite_name(), test.name());
            std::fclose(file);
        }
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override { std::remove(FPath.c_str()); }

private:
    std::string FPath;
};

// "<report folder>/<program>.running" for a report folder, "<report>.running" for a report file.
std::string RunningCasePath(const char* program)
{
    const char* output = std::getenv("GTEST_OUTPUT");
    if (!output || std::string(output).rfind("xml:", 0) != 0)
        return {};
    std::string path = std::string(output).substr(4);
    if (path.empty())
        return {};
    if (path.back() == '/' || path.back() == '\\') {
        std::string name = program;
        name = name.substr(name.find_last_of("/\\") + 1);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
            name.resize(name.size() - 4);
        return path + name + ".running";
    }
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".xml") == 0)
        path.resize(path.size() - 4);
    return path + ".running";
}

#ifdef _WIN32
void PrintStack(HANDLE process, HANDLE thread, CONTEXT context)
{
    STACKFRAME64 frame{};
#ifdef _WIN64
    const DWORD machine = IMAGE_FILE_MACHINE_AMD64;
    frame.AddrPC.Offset = context.Rip;
    frame.AddrStack.Offset = context.Rsp;
    frame.AddrFrame.Offset = context.Rbp;
#else
    const DWORD machine = IMAGE_FILE_MACHINE_I386;
    frame.AddrPC.Offset = context.Eip;
    frame.AddrStack.Offset = context.Esp;
    frame.AddrFrame.Offset = context.Ebp;
#endif
    frame.AddrPC.Mode = frame.AddrStack.Mode = frame.AddrFrame.Mode = AddrModeFlat;
    for (int depth = 0; depth < 40 && StackWalk64(machine, process, thread, &frame, &context, nullptr, SymFunctionTableAccess64,
                                                       SymGetModuleBase64, nullptr);
         ++depth) {
        const DWORD64 address = frame.AddrPC.Offset;
        char module[MAX_PATH] = "?";
        const DWORD64 base = SymGetModuleBase64(process, address);
        if (base)
            GetModuleFileNameA(reinterpret_cast<HMODULE>(static_cast<uintptr_t>(base)), module, sizeof module);
        alignas(SYMBOL_INFO) char buffer[sizeof(SYMBOL_INFO) + 256] = {};
        auto* symbol = reinterpret_cast<SYMBOL_INFO*>(buffer);
        symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
        symbol->MaxNameLen = 255;
        DWORD64 displacement = 0;
        const bool named = SymFromAddr(process, address, &displacement, symbol);
        const char* slash = std::strrchr(module, '\\');
        std::fprintf(stderr, "[crash]   %2d %s+0x%llx (0x%llx) %s\n", depth, slash ? slash + 1 : module,
                     static_cast<unsigned long long>(address - base), static_cast<unsigned long long>(address),
                     named ? symbol->Name : "");
        std::fflush(stderr);
    }
}

// A crash names where it happened, frame by frame: a module, an offset and the address (for
// addr2line on our own programs), with the function where the system's symbols have one. Then
// every other thread's stack as it stands: a crash in one thread is often another thread's
// doing (a filter freed under a stream). Wine's own debugger is off in the test
// sessions (its dialog would wait for a click), so nothing else would say.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info)
{
    const HANDLE process = GetCurrentProcess();
    std::fprintf(stderr, "[crash] exception %08lx at %p, thread %04lx\n", info->ExceptionRecord->ExceptionCode,
                 info->ExceptionRecord->ExceptionAddress, GetCurrentThreadId());
    std::fflush(stderr);
    // A second thread that crashes meanwhile only says so: one report at a time.
    static LONG reporting = 0;
    if (InterlockedExchange(&reporting, 1))
        return EXCEPTION_CONTINUE_SEARCH;
    SymSetOptions(SYMOPT_DEFERRED_LOADS | SYMOPT_UNDNAME);
    SymInitialize(process, nullptr, TRUE);
    PrintStack(process, GetCurrentThread(), *info->ContextRecord);
    const HANDLE threads = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = threads != INVALID_HANDLE_VALUE && Thread32First(threads, &entry); more; more = Thread32Next(threads, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId())
            continue;
        const HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        if (!thread)
            continue;
        // Held only to read where it is: held through the walk, a thread that has the heap's
        // lock would stop the report for good. Threads that wait do not move meanwhile.
        CONTEXT context{};
        context.ContextFlags = CONTEXT_FULL;
        bool read = false;
        if (SuspendThread(thread) != static_cast<DWORD>(-1)) {
            read = GetThreadContext(thread, &context);
            ResumeThread(thread);
        }
        if (read) {
            std::fprintf(stderr, "[crash] thread %04lx\n", entry.th32ThreadID);
            PrintStack(process, thread, context);
        }
        CloseHandle(thread);
    }
    if (threads != INVALID_HANDLE_VALUE)
        CloseHandle(threads);
    return EXCEPTION_CONTINUE_SEARCH;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    SetUnhandledExceptionFilter(ReportCrash);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    if (const std::string path = RunningCasePath(argv[0]); !path.empty())
        ::testing::UnitTest::GetInstance()->listeners().Append(new TRunningCaseFile(path));
    const int result = RUN_ALL_TESTS();
#ifdef _WIN32
    // Under Wine, threads of the platform's media stack (GStreamer, DirectSound) can still be
    // winding down when the process exits, and the exit then crashes now and then. The results
    // are already printed: end the process at once instead of running the exit sequence.
    std::fflush(stdout);
    std::fflush(stderr);
    // Even so, this Wine can die as it ends the process: it ends each thread left (a video
    // renderer leaves two behind every graph) and one caught entering a system call crashes
    // it. The program's own result is left where its runner finds it (scripts/wine-exec.sh).
    if (const char* ended = std::getenv("PVL_EXIT_FILE"); ended && *ended)
        if (FILE* file = std::fopen(ended, "w")) {
            std::fprintf(file, "%d\n", result);
            std::fclose(file);
        }
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
#endif
    return result;
}
