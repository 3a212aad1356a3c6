#include "ui/CommandLine.h"

#include "framework/SysUtils.h"

#include <algorithm>

const char* NextByte(const char* position)
{
    return *position ? position + 1 : position;
}

const char* NextCommandLineToken(const char* p, std::string& token, TCharNext charNext)
{
    token.clear();
    // 1. Skip blanks and pairs of double quotes that stand before the token.
    for (;;) {
        if (*p >= 1 && *p <= ' ') {
            p = charNext(p);
        } else if (p[0] == '"' && p[1] == '"') {
            p += 2;
        } else {
            break;
        }
    }
    // 2. The token runs to the first blank outside quotes; 3. quotes are dropped.
    bool quoted = false;
    while (*p && (quoted || static_cast<unsigned char>(*p) > ' ')) {
        const char* next = charNext(p);
        if (*p == '"')
            quoted = !quoted;
        else
            token.append(p, static_cast<size_t>(next - p));
        p = next;
    }
    return p;
}

TCommandLineParams ParseCommandLine(const char* text, TCharNext charNext)
{
    TCommandLineParams params;
    if (!text)
        return params;
    std::string token;
    const char* p = NextCommandLineToken(text, token, charNext);
    if (token.empty())
        return params;
    params.ProgramFolder = ExtractFilePath(token);
    for (p = NextCommandLineToken(p, token, charNext); !token.empty(); p = NextCommandLineToken(p, token, charNext)) {
        const std::string upper = UpperCase(token);
        if (upper == "/ADD")
            params.Add = true;
        else if (upper == "/F")
            params.FullScreen = true;
        else if (upper == "/M")
            params.Minimize = true;
        else if (upper != "/PLAY" && upper != "/T")
            params.Names.push_back(token);
    }
    return params;
}

int ParamCount(const char* text, TCharNext charNext)
{
    int count = -1;
    std::string token;
    for (const char* p = NextCommandLineToken(text, token, charNext); !token.empty();
         p = NextCommandLineToken(p, token, charNext))
        ++count;
    return count < 0 ? 0 : count;
}

std::vector<std::string> SplitHandOver(const std::string& commandLine, size_t limit, TCharNext charNext)
{
    std::vector<std::string> pieces;
    const char* const end = commandLine.c_str() + commandLine.size();
    const char* p = commandLine.c_str();
    std::vector<const char*> starts;  // where each character of the piece begins
    while (p < end) {
        starts.clear();
        const char* cut = p;
        while (cut < end && static_cast<size_t>(cut - p) <= limit) {
            starts.push_back(cut);
            const char* next = charNext(cut);
            cut = next > cut ? std::min(next, end) : end;
        }
        if (static_cast<size_t>(cut - p) > limit)
            cut = starts.back();  // the character that did not fit begins the next piece
        // The next piece must not begin with '#': cut before an earlier character instead.
        for (size_t k = starts.size(); cut < end && *cut == '#' && k-- > 1;)
            if (starts[k] < cut && *starts[k] != '#')
                cut = starts[k];
        if (cut == p)  // a single character longer than the limit; never in a real command line
            cut = starts.size() > 1 ? starts[1] : end;
        pieces.emplace_back(p, static_cast<size_t>(cut - p));
        p = cut;
    }
    return pieces;
}

std::string JoinHandOverPieces(const std::vector<std::string>& pieces)
{
    std::string text;
    for (const std::string& piece : pieces)
        text += piece;
    return text;
}

namespace {

// NextCommandLineToken's rules on wide characters.
const wchar_t* NextWideToken(const wchar_t* p, std::wstring& token)
{
    token.clear();
    for (;;) {
        if (*p >= 1 && *p <= L' ')
            ++p;
        else if (p[0] == L'"' && p[1] == L'"')
            p += 2;
        else
            break;
    }
    bool quoted = false;
    for (; *p && (quoted || *p > L' '); ++p) {
        if (*p == L'"')
            quoted = !quoted;
        else
            token += *p;
    }
    return p;
}

}  // namespace

std::string CodePageCommandLine(const std::wstring& commandLine, const TCodePageName& toCodePage,
                                std::vector<std::wstring>& unreachable)
{
    std::string text;
    std::wstring token;
    for (const wchar_t* p = NextWideToken(commandLine.c_str(), token); !token.empty(); p = NextWideToken(p, token)) {
        std::string name = toCodePage(token);
        // The program's own path stays first, whatever its characters.
        if (name.empty() && text.empty())
            name.push_back('?');  // not an assignment: GCC 12 warns falsely of an overlap there
        if (name.empty()) {
            unreachable.push_back(token);
            continue;
        }
        if (!text.empty())
            text += ' ';
        // The program's path quoted, as the system starts it; the rest only where a space would
        // split it, so switches and plain names stay as given.
        const bool quote = text.empty() || name.find_first_of(" \t") != std::string::npos;
        if (quote)
            text += '"';
        text += name;
        if (quote)
            text += '"';
    }
    return text;
}
