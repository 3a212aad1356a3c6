/*
 * Makes short test clips by starting the machine's ffmpeg through /bin/sh under Wine. A Windows
 * path is turned into its Unix name, and ffmpeg writes to a .part name that is moved into place
 * when whole while the caller polls for the final name. Arguments picks inputs and codecs from a
 * kind's extension, and MakeMixedClips cycles the eight kinds and stops at the first clip that
 * cannot be made. Only HaveClipMaker looks for ffmpeg first.
 */
#include "tests/support/MediaClips.h"

#include <windows.h>

#include <cstdio>

namespace pvltest {

namespace {
const char* const kFfmpeg = "Z:\\usr\\bin\\ffmpeg";

std::string Arguments(const TClipKind& kind, int index, int seconds)
{
    const std::string length = std::to_string(seconds);
    // Each index gets its own tone, 7 Hz apart: index 0 gives 220 Hz, index 9 gives 283 Hz.
    const std::string tone = "-f lavfi -i sine=frequency=" + std::to_string(220 + 7 * index) +
                             ":sample_rate=44100:duration=" + length;
    const std::string picture = "-f lavfi -i testsrc=size=160x120:rate=25:duration=" + length;
    const std::string ext = kind.Extension;
    if (ext == ".mp3") return tone + " -c:a libmp3lame -b:a 128k -f mp3";
    if (ext == ".wav") return tone + " -c:a pcm_s16le -f wav";
    if (ext == ".ogg") return tone + " -c:a libvorbis -f ogg";
    if (ext == ".wma") return tone + " -c:a wmav2 -b:a 64k -f asf";
    if (ext == ".avi") return picture + " " + tone + " -c:v mjpeg -q:v 5 -c:a pcm_s16le -f avi";
    if (ext == ".mp4") return picture + " " + tone + " -c:v mpeg4 -c:a aac -b:a 96k -f mp4";
    if (ext == ".mpg") return picture + " " + tone + " -c:v mpeg1video -b:v 400k -c:a mp2 -b:a 128k -f mpeg";
    if (ext == ".mkv") return picture + " " + tone + " -c:v mpeg4 -c:a libmp3lame -b:a 96k -f matroska";
    return {};
}
}  // namespace

bool HaveClipMaker()
{
    return GetFileAttributesA(kFfmpeg) != INVALID_FILE_ATTRIBUTES;
}

std::string UnixPath(const std::string& windowsPath)
{
    using TUnixName = char*(CDECL*)(const WCHAR*);
    // Looked up at run time, so where the name is missing the path comes back empty.
    const auto unixName = reinterpret_cast<TUnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName)
        return {};
    std::wstring wide(windowsPath.size() + 1, L'\0');
    // With -1 the count includes the terminator, so the string keeps it inside its size; a failed
    // conversion gives 0 and an empty name.
    wide.resize(static_cast<size_t>(
        MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide.data(), static_cast<int>(wide.size()))));
    char* name = unixName(wide.c_str());
    if (!name)
        return {};
    std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

bool StartShell(const std::string& script)
{
    std::string commandLine = "/bin/sh -c \"" + script + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA("Z:\\bin\\sh", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    // Both handles are closed at once: true means the shell started, not that the script
    // succeeded.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

bool MakeClip(const std::string& fileName, const std::string& ffmpegArguments)
{
    const std::string target = UnixPath(fileName);
    // The target is put in single quotes in the script, so a name holding one is refused.
    if (target.empty() || ffmpegArguments.empty() || target.find('\'') != std::string::npos)
        return false;
    // Wine does not wait for a Unix program it starts: the clip is made under another name
    // and moved to its own when whole, and its name is waited for.
    const std::string part = "'" + target + ".part'";
    if (!StartShell("/usr/bin/ffmpeg -nostdin -hide_banner -loglevel error -y " + ffmpegArguments + " " + part + " && mv " + part +
                    " '" + target + "'"))
        return false;
    // Up to 60 s in 50 ms steps, 1200 checks; if ffmpeg fails the mv never runs, the name never
    // appears and the wait ends in false.
    for (int waited = 0; waited < 60000; waited += 50) {
        if (GetFileAttributesA(fileName.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(50);
    }
    return false;
}

const std::vector<TClipKind>& MixedClipKinds()
{
    static const std::vector<TClipKind> kinds = {{".mp3", false}, {".avi", true}, {".wav", false}, {".mp4", true},
                                                 {".ogg", false}, {".mpg", true}, {".wma", false}, {".mkv", true}};
    return kinds;
}

std::vector<std::string> MakeMixedClips(const std::string& folder, int count, int seconds, const std::string& prefix)
{
    std::vector<std::string> names;
    const auto& kinds = MixedClipKinds();
    for (int i = 0; i < count; ++i) {
        const TClipKind& kind = kinds[static_cast<size_t>(i) % kinds.size()];
        char number[16];
        std::snprintf(number, sizeof number, "%03d", i + 1);
        // The folder is joined as given, so it must end with a separator; i = 9 takes kinds[9 %
        // 8], .avi, and with the default prefix gives "clip 010.avi".
        const std::string name = folder + prefix + " " + number + kind.Extension;
        // The first failure returns an empty list, and clips already made stay in the folder; a
        // count of 0 or less also gives an empty list.
        if (!MakeClip(name, Arguments(kind, i, seconds)))
            return {};
        names.push_back(name);
    }
    return names;
}

}  // namespace pvltest
