// The graph build's and the open's decisions without a graph: result codes, ".mss" names,
// the audio stream to play, entry states, title lines and resuming.
#include "engine/GraphBuildCore.h"
#include "engine/NetAddress.h"
#include "framework/SysUtils.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pvltest;

namespace {

// Counts are, in order, video pins, failed video, audio pins, failed audio and rendered; for
// example {1, 1, 2, 0, 2} has its one video failing while audio renders, which gives
// rrVideoNotRendered.
TEST(GraphBuildCore, RenderResultByFailedPins)
{
    struct {
        TRenderCounts Counts;
        int32_t Result;
    } cases[] = {
        {{1, 0, 1, 0, 2}, 0},
        {{1, 1, 0, 0, 0}, rrCannotRender},           // the only video fails, no audio
        {{0, 0, 1, 1, 0}, rrCannotRender},           // the only audio fails, no video
        {{0, 0, 0, 0, 0}, rrCannotRender},           // no pin at all is no success
        {{2, 1, 0, 0, 0}, rrCannotRender},           // the second video pin is never tried
        {{2, 1, 1, 0, 2}, rrPartialRender},          // ... but the audio renders
        {{1, 1, 2, 0, 2}, rrVideoNotRendered},
        {{1, 0, 2, 2, 1}, rrAudioNotRendered},
        {{1, 0, 2, 1, 2}, rrPartialRender},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenderResult(c.Counts), c.Result) << c.Counts.VideoPins << c.Counts.FailedVideo << c.Counts.AudioPins
                                                    << c.Counts.FailedAudio << c.Counts.Rendered;
}

TEST(GraphBuildCore, MssNamesEndAtTheFirstMissingNumber)
{
    TTempDir dir;
    const std::string file = dir.File("film.mss");
    // Without a file there is no default stream: -1.
    EXPECT_EQ(ReadMssFile(file).DefaultStream, -1) << "no file, no default";
    // Numbering starts at 1 and stops at the first gap, so Audio_3 is lost; without Audio_def the
    // default is 1.
    WriteAll(file, "[MSS]\r\nAudio_1=English\r\nAudio_3=Third\r\n");
    TMssNames names = ReadMssFile(file);
    EXPECT_EQ(names.Names, std::vector<std::string>{"English"});
    EXPECT_EQ(names.DefaultStream, 1);
    // Keys under another section are ignored, and Audio_def sets the default.
    WriteAll(file, "[MSS]\r\nAudio_1=a\r\nAudio_2=b\r\nAudio_def=2\r\n[Other]\r\nAudio_3=c\r\n");
    names = ReadMssFile(file);
    EXPECT_EQ(names.Names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(names.DefaultStream, 2);
}

TEST(GraphBuildCore, OnlyFourHexDigitsNameALocale)
{
    const std::pair<const char*, int64_t> cases[] = {
        {"0x0409", 0x0409}, {"0x0c0A", 0x0C0A}, {"0x409", -1}, {"0x04091", -1}, {"0xZZZZ", -1}, {"0X0409", -1}, {"English", -1}, {"", -1}};
    for (const auto& [name, locale] : cases) {
        uint32_t found = 0;
        EXPECT_EQ(MssLocaleName(name, found), locale >= 0) << name;
        if (locale >= 0) {
            EXPECT_EQ(found, static_cast<uint32_t>(locale)) << name;
        }
    }
}

TEST(GraphBuildCore, DefaultStreamWhenItRendersElseTheFirstThatDoes)
{
    // States per stream and a 1-based default: with {1, 1, 1} and default 3 the answer is index 2.
    EXPECT_EQ(ChooseAudioPin({1, 1, 1}, 3), 2);
    // Default 3 has state 2, so the first stream with state 1, index 1, is chosen.
    EXPECT_EQ(ChooseAudioPin({2, 1, 2}, 3), 1) << "the default failed";
    EXPECT_EQ(ChooseAudioPin({2, 1}, 7), 1) << "no such stream";
    EXPECT_EQ(ChooseAudioPin({1, 1}, -1), 0) << "no .mss file";
    // No stream with state 1, or no streams at all, gives -1.
    EXPECT_EQ(ChooseAudioPin({2, 2}, 1), -1);
    EXPECT_EQ(ChooseAudioPin({}, 1), -1);
}

TEST(GraphBuildCore, EntryStateAndLength)
{
    // 0 becomes entry state 2, the four listed failure codes become 1, and the render result codes
    // pass through unchanged.
    EXPECT_EQ(EntryStateFromResult(0), 2);
    for (uint32_t notFound : {0x80040216u, 0x80070002u, 0x80070003u, 0x80070015u})
        EXPECT_EQ(EntryStateFromResult(static_cast<int32_t>(notFound)), 1);
    EXPECT_EQ(EntryStateFromResult(rrPartialRender), rrPartialRender);
    EXPECT_EQ(EntryStateFromResult(rrUnsupportedStream), rrUnsupportedStream);
    // Ticks divided by 1,000,000 give tenths; 1,500,000 is 1.5 and 2,500,000 is 2.5, and both
    // round to the even 2.
    EXPECT_EQ(LengthInTenths(100000000), 100);
    EXPECT_EQ(LengthInTenths(1500000), 2) << "halves to even";
    EXPECT_EQ(LengthInTenths(2500000), 2);
    EXPECT_EQ(LengthInTenths(0), 0);
}

// A live stream or a broken file can report a duration far past what an entry's 32-bit length
// holds: that is no length at all, never a wrapped one.
TEST(GraphBuildCore, LengthOutsideTheEntrysRangeIsNoLength)
{
    // INT32_MAX is odd, so largest + 500,000 is exactly half past it and rounds to even, INT32_MAX
    // + 1, which does not fit: -1; one tick less rounds down to INT32_MAX.
    constexpr int64_t largest = int64_t{INT32_MAX} * 1000000;  // the longest length an entry holds
    const struct {
        int64_t Duration;
        int32_t Length;
    } cases[] = {
        {largest, INT32_MAX},
        {largest + 499999, INT32_MAX},
        {largest + 500000, -1},
        {int64_t{1} << 32, 4295},
        {int64_t{UINT32_MAX} * 1000000, -1},
        {int64_t{5} << 52, -1},
        {INT64_MAX, -1},
        {-1, -1},
        {INT64_MIN, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LengthInTenths(c.Duration), c.Length) << c.Duration;
}

TEST(GraphBuildCore, TitleLinesFromTheTags)
{
    using TLines = std::vector<std::wstring>;
    std::string title = "before";
    // With no tags only the file line is given, and the title is left untouched.
    EXPECT_EQ(TitleLines(L"a.mp3", tkNone, {}, title), TLines{L"File: a.mp3"});
    EXPECT_EQ(title, "before");
    // For a URL the shown name is its last part.
    EXPECT_EQ(TitleLines(AnsiToWide(ShownName("http://host/stream")), tkNone, {}, title), TLines{L"File: stream"});

    EXPECT_EQ(TitleLines(L"a.mp3", tkID3, TSimpleID3Tag{"Song", "", "Album"}, title),
              (TLines{L"File: a.mp3", L"Title: Song", L"Album: Album"}));
    EXPECT_EQ(title, "Song");
    // Only non-empty tag fields get lines, but the title takes the tag's title even when it is
    // empty.
    EXPECT_EQ(TitleLines(L"a.mp3", tkID3, TSimpleID3Tag{"", "Artist", ""}, title), (TLines{L"File: a.mp3", L"Artist: Artist"}));
    EXPECT_EQ(title, "") << "an empty tag title replaces the entry's";

    EXPECT_EQ(TitleLines(L"film.avi", tkAVI, TSimpleAVITag{L"Writer", L"Film", L"About", L"(c)"}, title),
              (TLines{L"File: film.avi", L"Title: Film", L"AuthorName: Writer", L"Description: About", L"Copyright: (c)"}));
    EXPECT_EQ(title, "Film");
    // A name and tag texts outside the code page are shown whole.
    const std::wstring name = L"\x041F\x0440\x0438 \x4E16\x754C.avi";
    EXPECT_EQ(TitleLines(name, tkAVI, TSimpleAVITag{L"", L"\x4E16", L"", L""}, title),
              (TLines{L"File: " + name, L"Title: \x4E16"}));
}

TEST(GraphBuildCore, ResumeByModeAndPosition)
{
    constexpr int64_t duration = 1000000000;
    struct {
        bool Found;
        int64_t Position;
        int32_t Mode;
        TResumeStep Step;
    } cases[] = {
        {true, 500, 0, TResumeStep::Resume},
        {true, 500, 1, TResumeStep::StartOver},
        {true, 500, 2, TResumeStep::Ask},
        {true, 500, 7, TResumeStep::StartOver},
        {false, 500, 0, TResumeStep::StartOver},
        {true, 0, 0, TResumeStep::StartOver},
        {true, duration / 100 * 98 - 1, 0, TResumeStep::Resume},
        {true, duration / 100 * 98, 0, TResumeStep::StartOver},
        {true, duration / 100 * 99, 2, TResumeStep::StartOver},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResumeStep(c.Found, c.Position, duration, c.Mode), c.Step) << c.Found << " " << c.Position << " " << c.Mode;

    struct {
        int Answer;
        bool Continue, DontShow;
        bool Resume;
        int32_t Mode;
    } answers[] = {
        {1, true, false, true, 2}, {1, false, false, false, 2}, {1, true, true, true, 0}, {1, false, true, false, 1}, {2, true, true, false, 2},
    };
    for (const auto& a : answers) {
        int32_t mode = 2;
        EXPECT_EQ(ResumeFromAnswer(a.Answer, a.Continue, a.DontShow, mode), a.Resume);
        EXPECT_EQ(mode, a.Mode);
    }
}

// One scripted search: the mapper's exact and wildcard answers, each key's outcome (Fails beats
// Connects, and anything else refuses), the keys to skip, and the expected choice, tries and
// queries.
struct TSplitterSearchCase {
    const char* Name;
    TSplitterSearch Search;
    std::vector<std::string> Exact, Wildcard;  // what the mapper answers
    std::vector<std::string> Connects, Fails;   // how the candidates behave; the rest refuse
    std::vector<std::string> Skip;
    std::string Chosen;
    std::vector<std::string> Tried;  // in order
    std::string Queries;             // 'E' exact, 'W' wildcard, in order
};

TEST(GraphBuildCore, SplitterSearchTriesExactThenWildcardEachFilterOnce)
{
    using enum TSplitterSearch;
    // ExactThenWildcard tries the exact keys first and queries wildcard only when none connects,
    // skipping keys already tried or listed in Skip and keeping the mapper's order; Failed ends
    // the search with "". WildcardRegistered tries only wildcard keys absent from the exact
    // answer, so with gst skipped and avi exact, only gst2 is tried.
    const TSplitterSearchCase cases[] = {
        {"exact connects", ExactThenWildcard, {"avi"}, {"gst", "avi"}, {"avi", "gst"}, {}, {}, "avi", {"avi"}, "E"},
        {"first exact refuses, second connects", ExactThenWildcard, {"a", "b"}, {"gst", "a", "b"}, {"b", "gst"}, {}, {}, "b", {"a", "b"}, "E"},
        {"exact refuses: wildcard, tried ones skipped", ExactThenWildcard, {"mpeg"}, {"gst", "mpeg"}, {"gst"}, {}, {}, "gst", {"mpeg", "gst"}, "EW"},
        {"no exact filter at all", ExactThenWildcard, {}, {"gst"}, {"gst"}, {}, {}, "gst", {"gst"}, "EW"},
        {"wildcard order kept", ExactThenWildcard, {"x"}, {"w1", "x", "w2"}, {"w2"}, {}, {}, "w2", {"x", "w1", "w2"}, "EW"},
        {"nothing accepts", ExactThenWildcard, {}, {}, {}, {}, {}, "", {}, "EW"},
        {"everything refuses", ExactThenWildcard, {"a"}, {"a", "b"}, {}, {}, {}, "", {"a", "b"}, "EW"},
        {"a failure ends the search", ExactThenWildcard, {"a", "b"}, {"gst"}, {"b", "gst"}, {"a"}, {}, "", {"a"}, "E"},
        {"a wildcard failure ends it too", ExactThenWildcard, {}, {"w1", "w2"}, {"w2"}, {"w1"}, {}, "", {"w1"}, "EW"},
        {"skipped filters are never tried", ExactThenWildcard, {"a"}, {"a", "gst"}, {"a", "gst"}, {}, {"a"}, "gst", {"gst"}, "EW"},
        {"retry: only wildcard-registered filters", WildcardRegistered, {"avi"}, {"gst", "avi"}, {"avi", "gst"}, {}, {}, "gst", {"gst"}, "EW"},
        {"retry: the earlier splitter skipped", WildcardRegistered, {"avi"}, {"gst", "gst2", "avi"}, {"gst", "gst2"}, {}, {"gst"}, "gst2", {"gst2"}, "EW"},
        {"retry: no wildcard-registered filter", WildcardRegistered, {"avi"}, {"avi"}, {"avi"}, {}, {}, "", {}, "EW"},
    };
    for (const TSplitterSearchCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string queries;
        std::vector<std::string> tried;
        const auto query = [&](bool exact) {
            queries += exact ? 'E' : 'W';
            return exact ? c.Exact : c.Wildcard;
        };
        const auto connect = [&](const std::string& key) {
            tried.push_back(key);
            const auto has = [&](const std::vector<std::string>& keys) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
            return has(c.Fails) ? TSplitterTry::Failed : has(c.Connects) ? TSplitterTry::Connected : TSplitterTry::Refused;
        };
        EXPECT_EQ(WalkSplitterSearch(c.Search, query, connect, c.Skip), c.Chosen);
        EXPECT_EQ(tried, c.Tried);
        EXPECT_EQ(queries, c.Queries);
    }
    // Keeps each wildcard key absent from both the exact list and the skip list once: gst appears
    // twice but is returned once.
    EXPECT_EQ(WildcardRegisteredSplitters({"avi"}, {"gst", "avi", "gst", "other"}, {"other"}), std::vector<std::string>{"gst"});
}

TEST(GraphBuildCore, SecondAttemptOnlyForUndecodedPinsAndKeptOnlyWhenItRendersMore)
{
    struct {
        const char* Name;
        TRenderCounts First;
        bool ByteStream;
        bool Wants;
    } wants[] = {
        {"everything rendered", {1, 0, 1, 0, 2, 0}, true, false},
        {"a renderer refused an uncompressed pin", {1, 1, 1, 0, 1, 0}, true, false},
        {"video without a decoder", {1, 1, 1, 0, 1, 1}, true, true},
        {"a pin offering no type, nothing rendered", {0, 0, 0, 0, 0, 1}, true, true},
        {"a source that splits itself has no byte stream", {1, 1, 1, 0, 1, 1}, false, false},
    };
    for (const auto& c : wants)
        EXPECT_EQ(WantsSecondAttempt(c.First, c.ByteStream), c.Wants) << c.Name;

    struct {
        const char* Name;
        int First, Second;
        bool KeepSecond;
    } keeps[] = {{"more streams", 1, 2, true}, {"a tie keeps the first", 1, 1, false}, {"fewer", 2, 1, false}, {"both nothing", 0, 0, false}};
    for (const auto& c : keeps) {
        TRenderCounts first, second;
        first.Rendered = c.First;
        second.Rendered = c.Second;
        EXPECT_EQ(KeepSecondAttempt(first, second), c.KeepSecond) << c.Name;
    }
}

}  // namespace
