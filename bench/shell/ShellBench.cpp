// Clearing the shell folder tree: a folder of N subfolders is opened in the tree, then every
// node is deleted. The time per node at a small and a
// ten times larger N is printed with their ratio: near 1 when a deletion costs the same
// whatever the size, near 10 when each deletion searches the nodes.
#include "playlist/ShellCtrls.h"

#include "framework/Forms.h"
#include "framework/SysUtils.h"
#include "framework/Threads.h"

#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// A temporary folder of `count` subfolders, removed at the end.
class TFolders {
public:
    explicit TFolders(int count)
    {
        char base[MAX_PATH + 1] = {};
        GetTempPathA(MAX_PATH, base);
        FPath = std::string(base) + "pvl-shell-bench-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(count);
        CreateDirectoryA(FPath.c_str(), nullptr);
        for (int i = 0; i < count; ++i)
            CreateDirectoryA(Child(i).c_str(), nullptr);
        FCount = count;
    }
    ~TFolders()
    {
        for (int i = 0; i < FCount; ++i)
            RemoveDirectoryA(Child(i).c_str());
        RemoveDirectoryA(FPath.c_str());
    }
    const std::string& Path() const { return FPath; }

private:
    std::string Child(int i) const
    {
        char name[16];
        std::snprintf(name, sizeof name, "\\f%06d", i);
        return FPath + name;
    }
    std::string FPath;
    int FCount = 0;
};

// The best time, in nanoseconds per node, of clearing the opened tree.
double ClearNanosecondsPerNode(TApplication& app, int count)
{
    TFolders folders(count);
    TForm* form = app.CreateForm<TForm>();
    form->SetBounds(0, 0, 300, 400);
    auto* tree = NewComponent<TShellTree>(form);
    tree->SetParent(form);
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
        tree->SetRoot(folders.Path());
        if (tree->ChildTexts(folders.Path()).size() != static_cast<size_t>(count))
            std::printf("the tree holds the wrong folders\n");
        // Only the deletion is timed: every node's deletion notice frees its folder.
        const auto start = std::chrono::steady_clock::now();
        TreeView_DeleteAllItems(tree->Handle());
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, ns / (count + 1));
    }
    delete form;
    return best;
}

}  // namespace

int main()
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SetMainThread(std::this_thread::get_id());
    {
        TApplication app;
        const int small = 300, large = 3000;
        const double a = ClearNanosecondsPerNode(app, small);
        const double b = ClearNanosecondsPerNode(app, large);
        std::printf("%-40s %12.1f ns/node\n", ("clear a tree of " + std::to_string(small) + " folders").c_str(), a);
        std::printf("%-40s %12.1f ns/node\n", ("clear a tree of " + std::to_string(large) + " folders").c_str(), b);
        std::printf("%-40s %12.2f\n", "per-node ratio, large / small", b / a);
    }
    CoUninitialize();
    return 0;
}
