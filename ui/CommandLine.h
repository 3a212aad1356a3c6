#pragma once
// Splitting a command line the way the platform quotes it, and reading the player's switches.
#include <functional>
#include <string>
#include <vector>

// Steps to the next character; the Windows build passes CharNextA so multi-byte characters stay whole.
using TCharNext = const char* (*)(const char* position);
const char* NextByte(const char* position);

// Returns the position after the next token and the token without its quotes; an empty
// token means the text is exhausted.
const char* NextCommandLineToken(const char* position, std::string& token, TCharNext charNext = NextByte);

// What a command line asks of the player.
struct TCommandLineParams {
    std::string ProgramFolder;       // folder of the first token, the program's own path
    std::vector<std::string> Names;  // files, folders and play lists, as written
    bool Add = false;                // "/ADD": append instead of replacing
    bool FullScreen = false;         // "/F"
    bool Minimize = false;           // "/M"
};

// The first token is always the program's path; switches are compared case-insensitively
// and "/PLAY" and "/T" are accepted without effect.
TCommandLineParams ParseCommandLine(const char* text, TCharNext charNext = NextByte);
// The number of tokens after the program's path.
int ParamCount(const char* text, TCharNext charNext = NextByte);

// A global atom holds at most this many characters of a name.
inline constexpr size_t kAtomTextLimit = 255;

// A command line cut into pieces of at most `limit` bytes for the hand-over, which joins them
// again (`JoinHandOverPieces`) into the very same text. A cut never splits a character and no
// piece begins with '#' (an atom name of that form would be read as a number).
std::vector<std::string> SplitHandOver(const std::string& commandLine, size_t limit = kAtomTextLimit,
                                       TCharNext charNext = NextByte);
std::string JoinHandOverPieces(const std::vector<std::string>& pieces);

// A name in the program's code page, or empty when it cannot be reached there.
using TCodePageName = std::function<std::string(const std::wstring& name)>;

// The command line as the platform hands it over in wide form, split by the same rules, every
// token passed through `toCodePage` and quoted: the text the rest of the program reads. A token
// with no such name is left out and added to `unreachable`.
std::string CodePageCommandLine(const std::wstring& commandLine, const TCodePageName& toCodePage,
                                std::vector<std::wstring>& unreachable);
