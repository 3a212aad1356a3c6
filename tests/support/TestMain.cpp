// The test executables' entry point.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#ifdef _WIN32
#include <windows.h>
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

}  // namespace

int main(int argc, char** argv)
{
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
