/*
 * Checks the command-line helpers case by case. NextCommandLineToken splits text into tokens under
 * the platform's quoting and can move over whole characters with a given stepper. ParseCommandLine
 * takes the first token as the program and reads the switches, and ParamCount counts what follows
 * the program. SplitHandOver cuts a line into pieces that JoinHandOverPieces must join back
 * exactly. CodePageCommandLine rebuilds a wide line through a given converter, and its output is
 * fed back through ParseCommandLine and ParamCount so the helpers are checked against each other.
 */
#include "ui/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
std::vector<std::string> Tokens(const char* text)
{
    std::vector<std::string> out;
    std::string token;
    // Each call continues from the pointer the previous one returned, and an empty token ends the
    // loop. The case "a \"\" b" expecting {a, b} shows that a quoted empty pair gives no token of
    // its own; otherwise the loop would stop at it.
    for (const char* p = NextCommandLineToken(text, token); !token.empty(); p = NextCommandLineToken(p, token))
        out.push_back(token);
    return out;
}
}

TEST(CommandLine, TokensFollowThePlatformsQuoting)
{
    // Among the cases, a quote inside a token opens or closes a quoted run without ending the
    // token, an unclosed quote runs to the end of the text, and control bytes before a token are
    // skipped like blanks.
    const struct {
        const char* Text;
        std::vector<std::string> Tokens;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"\"C:\\My Movies\\a b.avi\" next", {"C:\\My Movies\\a b.avi", "next"}},
        {"\"\"\"x y\"", {"x y"}},                // a pair of quotes before a token is skipped
        {"a \"\" b", {"a", "b"}},
        {"pre\"fix mid\"post tail", {"prefix midpost", "tail"}},
        {"\"unclosed quote to the end", {"unclosed quote to the end"}},
        {"\x01\x1F" "a", {"a"}},
        {"caf\xC3\xA9 x", {"caf\xC3\xA9", "x"}},  // bytes above 127 belong to the token
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(c.Text), c.Tokens) << c.Text;
}

TEST(CommandLine, StepsWholeCharactersWithTheGivenStepper)
{
    // A stepper that treats a lead byte 0x81 as two bytes: its trail byte is a quote here.
    const TCharNext doubleByte = [](const char* p) -> const char* {
        if (!*p)
            return p;
        // Only a lead byte that has a following byte moves two, so a lone 0x81 just before the
        // terminator still steps one byte and never reads past the end.
        return (static_cast<unsigned char>(*p) == 0x81 && p[1]) ? p + 2 : p + 1;
    };
    std::string token;
    // The quote after 0x81 belongs to that two-byte character, so it opens no quoted run and the
    // space ends the token; the returned pointer stays on that space.
    const char* rest = NextCommandLineToken("a\x81\"b c", token, doubleByte);
    EXPECT_EQ(token, "a\x81\"b");
    EXPECT_STREQ(rest, " c");
}

// Even a bare name with no folder is consumed as the program. ProgramFolder keeps the text up to
// and including the last backslash, and is empty when there is none.
TEST(CommandLine, FirstTokenIsAlwaysTheProgram)
{
    const struct {
        const char* Text;
        std::string Folder;
        std::vector<std::string> Names;
    } cases[] = {
        {"C:\\Parvolux\\Parvolux.exe movie.avi", "C:\\Parvolux\\", {"movie.avi"}},
        {"Parvolux movie.avi other.mp3", "", {"movie.avi", "other.mp3"}},  // a bare name is consumed too
        {"\"C:\\Program Files\\P\\Parvolux.exe\"", "C:\\Program Files\\P\\", {}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        const TCommandLineParams p = ParseCommandLine(c.Text);
        EXPECT_EQ(p.ProgramFolder, c.Folder) << c.Text;
        EXPECT_EQ(p.Names, c.Names) << c.Text;
    }
    // A null text is accepted and gives no names.
    EXPECT_TRUE(ParseCommandLine(nullptr).Names.empty());
}

TEST(CommandLine, SwitchesAreWholeTokensInAnyCase)
{
    // A switch must match a whole token, in any letter case. /addition and the unknown /x stay
    // names, while /Play and /t are taken as switches although none of their fields is checked
    // here.
    const TCommandLineParams p = ParseCommandLine("p.exe /add a.avi /Play /t /addition /f /M /x");
    EXPECT_TRUE(p.Add);
    EXPECT_TRUE(p.FullScreen);
    EXPECT_TRUE(p.Minimize);
    EXPECT_EQ(p.Names, (std::vector<std::string>{"a.avi", "/addition", "/x"}));
    const TCommandLineParams none = ParseCommandLine("p.exe a /F");
    EXPECT_FALSE(none.Add);
    EXPECT_FALSE(none.Minimize);
    EXPECT_TRUE(none.FullScreen);
}

TEST(CommandLine, ParamCountLeavesOutTheProgram)
{
    EXPECT_EQ(ParamCount(""), 0);
    EXPECT_EQ(ParamCount("\"C:\\a b\\p.exe\""), 0);
    // The program's token, quoted or not, is never counted, while a switch such as /F counts like
    // a name, which makes the 2.
    EXPECT_EQ(ParamCount("p.exe \"x y\" /F"), 2);
}

namespace {
// A stepper of a double-byte code page: a byte from 0x81 up leads a two-byte character.
const char* DoubleByteStep(const char* p)
{
    if (!*p)
        return p;
    // Here every byte from 0x81 up leads, which the repeated 0x82 0xA0 pairs need. A lead byte
    // just before the terminator steps only one byte.
    return static_cast<unsigned char>(*p) >= 0x81 && p[1] ? p + 2 : p + 1;
}
}

TEST(CommandLine, HandOverPiecesJoinToTheWholeLine)
{
    std::string fifty = "\"C:\\Program Files\\Parvolux\\Parvolux.exe\"";
    for (int i = 0; i < 50; ++i)
        fifty += " \"C:\\Media\\A rather long folder name\\clip number " + std::to_string(i) + ".avi\"";
    // A run of 300 '#' cannot fit in one 255-byte piece, so a later piece must begin with '#'.
    // That is why this case is left out of the check below.
    std::string hashes = "p.exe " + std::string(300, '#') + " #1 x";
    std::string doubleByte = "p.exe ";
    for (int i = 0; i < 200; ++i)
        doubleByte += "\x82\xA0";  // a two-byte character, again and again
    const struct {
        const char* Name;
        std::string Line;
        size_t Limit;
        TCharNext Step;
    } cases[] = {{"short", "p.exe a.avi", 255, NextByte},
                 {"fifty long names", fifty, 255, NextByte},
                 {"exactly one piece", std::string(255, 'a'), 255, NextByte},
                 {"hashes", hashes, 255, NextByte},
                 {"hash at a cut", "abc#def#gh", 3, NextByte},
                 {"double-byte", doubleByte, 255, DoubleByteStep},
                 {"empty", "", 255, NextByte}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case is split with its own limit and stepper. The pieces must join back to the
        // exact line, none may be empty or longer than the limit, each must begin where a
        // character begins, and after the first none may begin with '#'.
        const std::vector<std::string> pieces = SplitHandOver(c.Line, c.Limit, c.Step);
        EXPECT_EQ(JoinHandOverPieces(pieces), c.Line);
        std::vector<size_t> starts;  // where the line's characters begin
        // The starts are gathered with the case's own stepper, so an offset inside a two-byte
        // character does not count as a start.
        for (const char* p = c.Line.c_str(); *p; p = c.Step(p))
            starts.push_back(static_cast<size_t>(p - c.Line.c_str()));
        size_t offset = 0;
        for (size_t i = 0; i < pieces.size(); ++i) {
            // Every piece begins on a character.
            EXPECT_TRUE(std::find(starts.begin(), starts.end(), offset) != starts.end()) << "piece " << i;
            offset += pieces[i].size();
            EXPECT_FALSE(pieces[i].empty());
            EXPECT_LE(pieces[i].size(), c.Limit);
            // Only a run of '#' longer than a piece cannot be cut before a '#'.
            if (i > 0 && std::string(c.Name) != "hashes") {
                EXPECT_NE(pieces[i][0], '#') << "piece " << i;
            }
        }
    }
    // With a limit of 3, "abc" would leave "#def" to start the next piece, so the cut moves back
    // and the pieces become "ab", "c#d", "ef#" and "gh".
    EXPECT_EQ(SplitHandOver("abc#def#gh", 3), (std::vector<std::string>{"ab", "c#d", "ef#", "gh"}));
    // A line of exactly 255 bytes stays one piece under the default limit.
    EXPECT_EQ(SplitHandOver(std::string(255, 'a')).size(), 1u);
    EXPECT_GT(SplitHandOver(fifty).size(), 10u);
}

// A name the converter returns empty for is left out of the line and listed as unreachable. The
// program's token always stays first and is always quoted, as "?" when it cannot be converted.
// Other tokens are quoted only when they hold a space, and switches pass through unchanged.
TEST(CommandLine, WideNamesAreReadThroughTheirCodePageNamesOrListedAsUnreachable)
{
    // A stand-in for the code page: ASCII fits, a name of other characters has a short name
    // only when it is in the table.
    const auto toCodePage = [](const std::wstring& name) -> std::string {
        // ASCII names are copied one wide character to one byte. Any other name converts only when
        // it matches the single table entry, and otherwise comes back empty.
        if (std::all_of(name.begin(), name.end(), [](wchar_t c) { return c < 0x80; }))
            return std::string(name.begin(), name.end());
        if (name == L"C:\\m\\\x041F\x0440\x0438 \x4E16\x754C.mp3")
            return "C:\\m\\___~1.MP3";
        return {};
    };
    const struct {
        std::wstring Line;
        std::string Expected;
        std::vector<std::wstring> Unreachable;
    } cases[] = {
        {L"", "", {}},
        {L"p.exe", "\"p.exe\"", {}},
        {L"\"C:\\Program Files\\p.exe\" /ADD \"C:\\m\\a b.avi\"", "\"C:\\Program Files\\p.exe\" /ADD \"C:\\m\\a b.avi\"", {}},
        {L"p.exe \"C:\\m\\\x041F\x0440\x0438 \x4E16\x754C.mp3\" /F", "\"p.exe\" C:\\m\\___~1.MP3 /F", {}},
        {L"p.exe C:\\m\\\x4E16.mp3 x.wav", "\"p.exe\" x.wav", {L"C:\\m\\\x4E16.mp3"}},
        {L"\"C:\\\x4E16\\p.exe\" x.wav", "\"?\" x.wav", {}},  // the program's own path stays first
    };
    for (const auto& c : cases) {
        std::vector<std::wstring> unreachable;
        const std::string line = CodePageCommandLine(c.Line, toCodePage, unreachable);
        EXPECT_EQ(line, c.Expected);
        EXPECT_EQ(unreachable, c.Unreachable);
        // What the rest of the program reads from it.
        const TCommandLineParams params = ParseCommandLine(line.c_str());
        // ParamCount must equal the parsed names plus one for each of Add and FullScreen that is
        // set; each bool adds 0 or 1.
        EXPECT_EQ(ParamCount(line.c_str()), static_cast<int>(params.Names.size()) + params.Add + params.FullScreen);
    }
}
