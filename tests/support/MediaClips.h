#pragma once
// Short media clips made at run time by the machine's ffmpeg, which a Windows program under
// Wine can start as it starts its own programs (given Unix paths).
#include <string>
#include <vector>

namespace pvltest {

// Whether the machine has ffmpeg for the clips.
bool HaveClipMaker();
// The Unix name of a Windows path under Wine; empty elsewhere.
std::string UnixPath(const std::string& windowsPath);
// Starts a shell script of this machine (no double quotes in it) without waiting for it.
bool StartShell(const std::string& script);
// ffmpeg with these arguments before the output file; false when it failed.
bool MakeClip(const std::string& fileName, const std::string& ffmpegArguments);

// One kind of clip: the file's extension and what ffmpeg makes it of.
struct TClipKind {
    const char* Extension;
    bool Video;
};
// Audio and video in the containers the player lists, one clip kind each.
const std::vector<TClipKind>& MixedClipKinds();
// `count` clips of `seconds` each in `folder`, cycling through the kinds, each with its own
// tone so that no two are one movie; the file names in order, empty when one could not be made.
std::vector<std::string> MakeMixedClips(const std::string& folder, int count, int seconds, const std::string& prefix = "clip");

}  // namespace pvltest
