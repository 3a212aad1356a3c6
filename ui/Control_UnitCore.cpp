/*
 * Turns the engine's poll values into what the main window shows and does, with no window calls:
 * times in tenths, progress and bar widths, padded time texts, transport looks, key actions,
 * dropped-file and system-command checks, and the stream-information tree. Every function works
 * only on its arguments except TLostEndWatch::Poll, which keeps between polls whether the graph
 * stood at its end and since when, so its answer depends on the sequence of polls it was given.
 */
#include "ui/Control_UnitCore.h"

#include "framework/Classes.h"
#include "framework/SysUtils.h"

#include <cmath>
#include <cstdlib>

int32_t TenthsFromMediaTime(int64_t time)
{
    // One tenth of a second is 1,000,000 units of 100 ns: 25,000,000 gives 25, and the remainder
    // is dropped.
    return static_cast<int32_t>(time / 1000000);
}

int32_t ProgressFromTimes(int32_t position, int32_t duration)
{
    if (position <= 0 || duration <= 0)
        return 0;
    // Position 300 of 1200 tenths: 1200 / 300 = 4, and 100 / 4 = 25 percent.
    const double percent = 100.0 / (static_cast<double>(duration) / position);
    const double progress = std::round(percent * 100.0);
    // 25 percent becomes 2500. A position past the end, 1300 of 1200, would give 10833 and is held
    // at 10000.
    return progress > 10000.0 ? 10000 : static_cast<int32_t>(progress);
}

int32_t ProgressBarWidth(int32_t backgroundWidth, int32_t progress)
{
    // Two pixels of border on each side are left out of the fillable width. Background 204 at
    // progress 5000: 200 / 100 x 50 = 100 pixels.
    return static_cast<int32_t>(std::lround((backgroundWidth - 4) / 100.0 * (progress / 100.0)));
}

TTimeTexts PollTimeTexts(int32_t position, int32_t duration, bool remaining)
{
    if (duration > 0 && position > duration)
        position = duration;
    // A stream without a length but with a position makes the remaining t negative, which the loop
    // below raises to zero part by part.
    int32_t t = remaining ? duration - position : position;
    // Tenths split as 36000 per hour, 600 per minute and 10 per second. For 45678: h = 1, the
    // remainder 9678 gives m = 16, and the remaining 78 gives s = 7, so the label reads 01:16:07.
    int h = t / 36000, m = (t % 36000) / 600, s = ((t % 36000) % 600) / 10;
    if (remaining) {
        for (int* part : {&h, &m, &s})
            if (*part < 0)
                *part = 0;
    }
    TTimeTexts texts;
    // %2.2d pads each field to two digits, so 7 shows as 07.
    texts.Hours = Format("%2.2d", h);
    texts.Minutes = Format("%2.2d", m);
    texts.Seconds = Format("%2.2d", s);
    texts.VideoLabel = Format(remaining ? "-%2.2d:%2.2d:%2.2d" : "%2.2d:%2.2d:%2.2d", h, m, s);
    return texts;
}

bool TLostEndWatch::Poll(bool running, int32_t position, int32_t duration, uint32_t now)
{
    // A pause, an unknown length or a place before the end clears the wait, so the next arrival at
    // the end starts a fresh count.
    if (!running || duration <= 0 || position < duration) {
        FAtEnd = false;
        return false;
    }
    // The first poll at or past the end only records the time. The wait is counted from here.
    if (!FAtEnd) {
        FAtEnd = true;
        FSince = now;
        return false;
    }
    // Unsigned subtraction keeps the elapsed time right across a wrap of the tick counter: from
    // 4294966000 to 1704 is 3000.
    if (now - FSince < kLostEndMs)
        return false;
    // After it fires the wait starts over, so a graph that stays at its end fires again only after
    // another full kLostEndMs.
    FAtEnd = false;
    return true;
}

TTransportLook TransportLookFor(uint8_t state, int playListCount)
{
    switch (state) {
    // Glyph 2 shows only while running. Stop is enabled while running or paused.
    case kStateStopped: return {3, true, false};
    case kStateRunning: return {2, true, true};
    case kStatePaused: return {3, true, true};
    // With no file, or any state not listed, play/pause is enabled only when the play list has
    // entries.
    default: return {3, playListCount > 0, false};
    }
}

std::string DynamicGainText(int gain)
{
    // A gain of 1500 reads "Curr. : 1.5 x ".
    return Format("%s : %1.1f x ", "Curr.", gain / 1000.0);
}

std::string BufferingText(long progress)
{
    // 42 reads "Wait, Buffering 42%"; 100 gives an empty text, which clears the status.
    return progress == 100 ? std::string() : "Wait, Buffering " + std::to_string(progress) + "%";
}

TKeyAction KeyActionFor(uint16_t key, bool alt, bool fullScreen, bool videoWindow)
{
    switch (key) {
    case 32:
    case 179:
    case 250: return TKeyAction::PlayPause;
    case 33:
    case 177: return TKeyAction::Prev;
    case 34:
    case 176: return TKeyAction::Next;
    case 178: return TKeyAction::Stop;
    // The full-screen switch needs Alt and acts only when not already full screen.
    case 13: return alt && !fullScreen ? TKeyAction::EnterFullScreen : TKeyAction::None;
    // Leaving full screen needs both the video window and full screen.
    case 27: return videoWindow && fullScreen ? TKeyAction::LeaveFullScreen : TKeyAction::None;
    default: return TKeyAction::None;
    }
}

bool IsKnownMediaFile(const std::string& fileName, const TStringList& knownExtensions)
{
    const std::string extension = ExtractFileExt(fileName);
    // A name without an extension is refused before any lookup.
    return !extension.empty() && knownExtensions.IndexOf("*" + UpperCase(extension)) >= 0;
}

bool SuppressesSystemCommand(uint32_t command, uint8_t state)
{
    // The low four bits are masked off before the command kind is compared.
    const uint32_t kind = command & 0xFFF0;
    return (kind == 0xF140 || kind == 0xF170) && (state == kStateRunning || state == kStatePaused);
}

std::string StreamRateText(double value)
{
    // NaN or infinity reads "0".
    if (!std::isfinite(value))
        return "0";
    // Whole values print without decimals, so 25.0 reads "25"; others get three places, so 29.97
    // reads "29.970".
    if (value == std::trunc(value))
        return Format("%.15g", value);
    return Format("%.3f", value);
}

std::vector<TStreamInfoNode> StreamInfoNodes(const std::vector<TPinInfo>& videoPins, const std::vector<TPinInfo>& audioPins)
{
    std::vector<TStreamInfoNode> nodes;
    for (size_t i = 0; i < videoPins.size(); ++i) {
        const TVideoStreamDescription& v = videoPins[i].Video;
        // Streams are numbered from 1 in the order of the pins. State 1 marks a rendered pin and
        // -1 one that did not render.
        nodes.push_back({Format("%s %d", "Video Stream", static_cast<int>(i) + 1),
                         videoPins[i].Rendered ? 1 : -1,
                         {Format("%s: %s", "Compression", v.Name.c_str()),
                          Format("%s: %d x %d %s", "Frame Size", v.Width, std::abs(v.Height), "Pixels"),
                          Format("%s: %d %s", "Color Depth", v.BitCount, "Bits"),
                          Format("%s: %s %s", "Frame Rate", StreamRateText(v.FrameRate).c_str(), "fps.")}});
    }
    for (size_t i = 0; i < audioPins.size(); ++i) {
        const TAudioStreamDescription& a = audioPins[i].Audio;
        // One channel reads Mono, two Stereo, and any other count prints as the number.
        const std::string channels = a.Channels == 1 ? "Mono" : a.Channels == 2 ? "Stereo" : IntToStr(a.Channels);
        nodes.push_back({Format("%s %d", "Audio Stream", static_cast<int>(i) + 1),
                         audioPins[i].Rendered ? 1 : -1,
                         {Format("%s: %s", "Compression", a.Name.c_str()),
                          Format("%s: %s %s", "Avg. Bitrate", StreamRateText(a.AvgBytesPerSec * 8 / 1000).c_str(), "kBit/s."),
                          Format("%s: %d %s", "Samples", a.SamplesPerSec, "Bits"),
                          Format("%s: %s", "Channels", channels.c_str())}});
    }
    return nodes;
}
