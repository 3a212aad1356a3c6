/*
 * Turns the counts and answers gathered while a graph is built and an item opened into decisions
 * that need no platform: the build's result code, the order in which splitter candidates are
 * tried, whether a second build is made and kept, a side file's names and default stream, the
 * audio pin to play, the entry's state and length, the title lines and the resume step.
 * WalkSplitterSearch drives the caller's query and connect callbacks. Both searches share one list
 * of tried keys, so a filter refused in the exact search is not tried again in the wildcard one.
 */
#include "engine/GraphBuildCore.h"

#include "engine/CommonUnitCore.h"
#include "engine/MovieMemory.h"
#include "framework/IniFiles.h"
#include "framework/SysUtils.h"

#include <algorithm>
#include <cctype>

namespace {

bool Contains(const std::vector<std::string>& keys, const std::string& key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

int32_t RenderResult(const TRenderCounts& counts)
{
    if (counts.Rendered == 0)
        return rrCannotRender;
    if (counts.FailedVideo == 0 && counts.FailedAudio == 0)
        return 0;
    // Every pin of both kinds failed: with VideoPins 1, AudioPins 2, FailedVideo 1 and FailedAudio
    // 2 this is rrCannotRender even though Rendered is above 0.
    if (counts.FailedVideo == counts.VideoPins && counts.FailedAudio == counts.AudioPins)
        return rrCannotRender;
    if (counts.FailedVideo == counts.VideoPins && counts.FailedAudio == 0)
        return rrVideoNotRendered;
    if (counts.FailedAudio == counts.AudioPins && counts.FailedVideo == 0)
        return rrAudioNotRendered;
    // Mixed failures, such as 1 of 2 video pins with 0 of 1 audio pins, fall through to here.
    return rrPartialRender;
}

std::vector<std::string> WildcardRegisteredSplitters(const std::vector<std::string>& exact, const std::vector<std::string>& wildcard,
                                                     const std::vector<std::string>& skip)
{
    // Keeps the wildcard order and takes a repeated key once: exact {A}, wildcard {B, A, C, B} and
    // skip {C} give {B}.
    std::vector<std::string> result;
    for (const std::string& key : wildcard)
        if (!Contains(exact, key) && !Contains(skip, key) && !Contains(result, key))
            result.push_back(key);
    return result;
}

std::string WalkSplitterSearch(TSplitterSearch search, const TSplitterQuery& query, const TSplitterConnect& connect,
                               const std::vector<std::string>& skip)
{
    // Starts from skip so skipped keys count as already tried, and keys tried in the exact walk
    // stay here for the wildcard walk.
    std::vector<std::string> tried = skip;
    bool failed = false;
    // One search's candidates in order; the key that connected, or empty.
    const auto walk = [&](const std::vector<std::string>& candidates) -> std::string {
        for (const std::string& key : candidates) {
            if (failed || Contains(tried, key))
                continue;
            tried.push_back(key);
            switch (connect(key)) {
            case TSplitterTry::Connected:
                return key;
            case TSplitterTry::Failed:
                // Failed ends this walk, and through the shared flag it also keeps the wildcard
                // walk from starting.
                failed = true;
                break;
            case TSplitterTry::Refused:
                break;
            }
        }
        return {};
    };
    // The exact query is still made here, only to know which keys the wildcard search adds.
    if (search == TSplitterSearch::WildcardRegistered) {
        const std::vector<std::string> exact = query(true);
        return walk(WildcardRegisteredSplitters(exact, query(false), skip));
    }
    std::string chosen = walk(query(true));
    // The wildcard search is asked only when the exact one connected nothing and did not fail; its
    // repeats of exact keys are passed over through tried.
    if (chosen.empty() && !failed)
        chosen = walk(query(false));
    return chosen;
}

bool WantsSecondAttempt(const TRenderCounts& first, bool byteStream)
{
    return byteStream && first.Undecoded > 0;
}

bool KeepSecondAttempt(const TRenderCounts& first, const TRenderCounts& second)
{
    // A tie keeps the first attempt.
    return second.Rendered > first.Rendered;
}

TMssNames ReadMssFile(const std::string& fileName)
{
    TMssNames result;
    // Without a file DefaultStream stays -1 and Names stays empty, unlike the 1 that a file
    // without Audio_def gives.
    if (!FileExists(fileName))
        return result;
    const TMemIniFile ini(fileName);
    // Stops at the first missing number, so a gap ends the list: with only Audio_1 and Audio_3
    // present, one name is read.
    for (int i = 1;; ++i) {
        const std::string ident = "Audio_" + std::to_string(i);
        if (!ini.ValueExists("MSS", ident))
            break;
        result.Names.push_back(ini.ReadString("MSS", ident, ""));
    }
    result.DefaultStream = ini.ReadInteger("MSS", "Audio_def", 1);
    return result;
}

bool MssLocaleName(const std::string& name, uint32_t& locale)
{
    if (name.size() != 6 || name.compare(0, 2, "0x") != 0)
        return false;
    uint32_t value = 0;
    for (size_t i = 2; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isxdigit(c))
            return false;
        // Either case of digit is taken: "0x1A2b" gives 1*4096 + 10*256 + 2*16 + 11 = 6699.
        value = value * 16 + static_cast<uint32_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    locale = value;
    return true;
}

int ChooseAudioPin(const std::vector<int32_t>& states, int defaultStream)
{
    constexpr int32_t renders = 1;
    // defaultStream counts from 1. With states {0,1,1}, a default of 3 chooses index 2; a default
    // of 1 points at a pin that does not render, so the first rendering pin, index 1, is chosen.
    if (defaultStream >= 1 && static_cast<size_t>(defaultStream - 1) < states.size() &&
        states[static_cast<size_t>(defaultStream - 1)] == renders)
        return defaultStream - 1;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i] == renders)
            return static_cast<int>(i);
    return -1;
}

int32_t EntryStateFromResult(int32_t result)
{
    // Compared as unsigned so that the failure codes' high bit matches the literal constants.
    switch (static_cast<uint32_t>(result)) {
    case 0:
        return 2;
    case 0x80040216:  // VFW_E_NOT_FOUND
    case 0x80070002:  // file not found
    case 0x80070003:  // path not found
    case 0x80070015:  // device not ready
        return 1;
    default:
        // Any other code, success or failure, becomes the state itself.
        return result;
    }
}

int32_t LengthInTenths(int64_t duration)
{
    // A live stream or a broken file can report a duration no entry length can hold.
    if (duration < 0)
        return -1;
    // 100-nanosecond units divided by 1,000,000 give tenths of a second: 123,456,789 units (12.35
    // s) become 123.
    const int64_t tenths = RoundToInt64(static_cast<double>(duration) / 1000000.0);
    return tenths <= INT32_MAX ? static_cast<int32_t>(tenths) : -1;
}

std::vector<std::wstring> TitleLines(const std::wstring& shownName, uint8_t kind, const TSimpleTag& tag, std::string& title)
{
    // The file line always comes first; an unknown kind, or a tag holding another variant, leaves
    // only this line and leaves title unchanged.
    std::vector<std::wstring> lines{L"File: " + shownName};
    const auto add = [&lines](const wchar_t* label, const std::wstring& value) {
        if (!value.empty())
            lines.push_back(label + value);
    };
    if (kind == tkID3) {
        if (const auto* id3 = std::get_if<TSimpleID3Tag>(&tag)) {
            title = id3->Title;
            add(L"Title: ", AnsiToWide(id3->Title));
            add(L"Artist: ", AnsiToWide(id3->Artist));
            add(L"Album: ", AnsiToWide(id3->Album));
        }
    } else if (kind == tkAVI) {
        // The tag's wide texts are shown as they are; the entry keeps its title in the code page.
        if (const auto* avi = std::get_if<TSimpleAVITag>(&tag)) {
            title = WideToAnsi(avi->Title);
            add(L"Title: ", avi->Title);
            add(L"AuthorName: ", avi->Writer);
            add(L"Description: ", avi->Subject);
            add(L"Copyright: ", avi->Copyright);
        }
    }
    return lines;
}

TResumeStep ResumeStep(bool memoryFound, int64_t lastPosition, int64_t duration, int32_t resumeMode)
{
    // A missing memory, a position of 0 or below, or a finished position starts over whatever the
    // mode.
    if (!memoryFound || lastPosition <= 0 || IsFinishedPosition(lastPosition, duration))
        return TResumeStep::StartOver;
    switch (resumeMode) {
    case 0:
        return TResumeStep::Resume;
    case 2:
        return TResumeStep::Ask;
    // Mode 1 and any unknown mode start over.
    default:
        return TResumeStep::StartOver;
    }
}

bool ResumeFromAnswer(int modalResult, bool continueChecked, bool dontShow, int32_t& resumeMode)
{
    // Any answer but OK neither resumes nor stores a mode.
    if (modalResult != 1)
        return false;
    // Stores 0 (resume) when Continue is checked, else 1 (from the start); mode 2 is never written
    // here.
    if (dontShow)
        resumeMode = continueChecked ? 0 : 1;
    return continueChecked;
}
