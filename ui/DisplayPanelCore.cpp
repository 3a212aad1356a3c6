/*
 * Platform-free arithmetic for the main window's display: theme colours, the sprite cells of the
 * time read-out and indicators, stream and subtitle stepping with their on-screen texts, caption
 * centring, progress-bar and status-pane geometry, and the title scroller. The scroller's public
 * fields are shared by its two halves. TimerStep only changes state, when a fade, scroll or hold
 * is seen to be complete. Paint then moves Alpha and Offset and reports what to draw. Each tick
 * therefore calls TimerStep before Paint, and a fade or scroll ends only after enough paints.
 */
#include "ui/DisplayPanelCore.h"

#include "framework/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace {
// Delphi's Round: halves to even.
int RoundHalfEven(double value)
{
    // The result depends on the floating-point rounding mode being the default round-to-nearest,
    // so 52.5 gives 52 and 53.5 gives 54.
    return static_cast<int>(std::nearbyint(value));
}

// A single digit character's value, none for anything else.
std::optional<int> DigitOf(char c)
{
    if (c < '0' || c > '9')
        return std::nullopt;
    return c - '0';
}

// The whole text as a number; 0 when it is not one.
int NumberOf(const std::string& text)
{
    int value = 0;
    if (text.empty())
        return 0;
    for (char c : text) {
        const std::optional<int> d = DigitOf(c);
        if (!d)
            return 0;
        value = value * 10 + *d;
        // Stops reading once past 1,000,000 so the int cannot overflow; characters after that
        // point are not checked.
        if (value > 1000000)
            return value;
    }
    return value;
}
}

std::optional<TDisplayColors> DisplayThemeColors(int theme)
{
    // Each pair is {Back, Text}; theme 0 matches TDisplayColors' defaults.
    static constexpr TDisplayColors themes[kDisplayThemeCount] = {
        {0xBB7B42, 0xF0CAA6}, {0x000080, 0x0000FF}, {0x008080, 0x00FFFF}, {0x008000, 0x00FF00}};
    if (theme < 0 || theme >= kDisplayThemeCount)
        return std::nullopt;
    return themes[theme];
}

std::vector<TSpriteCell> TimeDisplayCells(const std::string& hours, const std::string& minutes,
                                          const std::string& seconds, bool remaining)
{
    constexpr int h = kTimeDisplayHeight;
    std::vector<TSpriteCell> cells;
    if (remaining)
        cells.push_back({TRect(143, 0, 156, h), TRect(0, 0, 13, h)});
    // A digit d comes from sprite x d*13, e.g. '7' from 91..104; a short text or a non-digit
    // leaves the cell blank.
    const auto digit = [&](const std::string& text, size_t index, int boxX) {
        if (index >= text.size())
            return;
        if (const std::optional<int> d = DigitOf(text[index]))
            cells.push_back({TRect(*d * 13, 0, *d * 13 + 13, h), TRect(boxX, 0, boxX + 13, h)});
    };
    // Non-numeric seconds count as 0, so they show the even separator.
    const int separatorX = NumberOf(seconds) % 2 == 0 ? 159 : 172;
    const auto separator = [&](int boxX) {
        cells.push_back({TRect(separatorX, 0, separatorX + 7, h), TRect(boxX, 0, boxX + 7, h)});
    };
    // Cells run 13 + 13 + 13 + 7 + 13 + 13 + 7 + 13 + 13, ending at 105, the read-out's width.
    digit(hours, 0, 13);
    digit(hours, 1, 26);
    separator(39);
    digit(minutes, 0, 46);
    digit(minutes, 1, 59);
    separator(72);
    digit(seconds, 0, 79);
    digit(seconds, 1, 92);
    return cells;
}

std::optional<TRect> StateSymbolCell(uint8_t state)
{
    switch (state) {
    case 1: return TRect(36, 0, 48, 12);
    case 2: return TRect(48, 0, 60, 12);
    // Engine states 0 and 3 share one symbol.
    case 0:
    case 3: return TRect(60, 0, 72, 12);
    default: return std::nullopt;
    }
}

int NextAudioStream(int selected, int count)
{
    if (count <= 0)
        return -1;
    const int next = selected + 1;
    // From -1 (none selected) or from the last stream the step goes to 0.
    return next >= count || next < 0 ? 0 : next;
}

std::string AudioStreamOSDText(const std::string& name, int index)
{
    if (!name.empty())
        return "Audio: " + name;
    // The index is zero-based, so stream 0 reads "Audio Stream 1".
    return "Audio: Audio Stream " + std::to_string(index + 1);
}

TSubtitleStep NextSubtitleLanguage(int selected, int count)
{
    const int next = selected + 1;
    // With count 0 every step wraps; from -1 with languages present, language 0 is reached without
    // wrapping.
    if (next >= count || next < 0)
        return {0, true};
    return {next, false};
}

std::string SubtitleOSDText(const TSubtitleStep& step, const std::string& name)
{
    if (step.Wrapped || name.empty())
        return "Subtitles: None";
    return "Subtitles: " + name;
}

int CaptionTextLeft(int boxWidth, int textWidth)
{
    // For box 385 and text 100: Round(192.5) = 192, minus 50, gives 142.
    return RoundHalfEven(boxWidth / 2.0) - RoundHalfEven(textWidth / 2.0);
}

int StatusTextOffset(int textWidth, int paneWidth, uint32_t elapsedMs)
{
    constexpr uint32_t Stand = 1000;
    constexpr uint32_t Step = 75;
    const int overflow = textWidth - paneWidth;
    if (overflow <= 0)
        return 0;
    // A 10-pixel overflow moves for 750 ms in a 2750 ms cycle: at 1375 ms the offset is 5, from
    // 1750 ms to 2750 ms it stays 10, then the cycle starts again at 0.
    const uint32_t moving = static_cast<uint32_t>(overflow) * Step;
    const uint32_t at = elapsedMs % (Stand + moving + Stand);
    if (at < Stand)
        return 0;
    return std::min(overflow, static_cast<int>((at - Stand) / Step));
}

std::string StatusKind(const std::string& text)
{
    std::string kind;
    // "Buffering 45%" and "Buffering 46%" both give "Buffering %", so a changed percentage keeps
    // the same kind.
    for (const char c : text)
        if (c < '0' || c > '9')
            kind += c;
    return kind;
}

int ProgressPlayedWidth(int boxWidth, int32_t progress)
{
    // Width 377 at progress 5000 (50%) gives Round(188.5) = 188.
    return RoundHalfEven(boxWidth / 100.0 * (progress / 100.0));
}

double ProgressPercentAt(int boxWidth, int x)
{
    if (x < 1 || boxWidth <= 0)
        return 0;
    return 100.0 / (static_cast<double>(boxWidth) / x);
}

std::string GotoHintText(int32_t tenths)
{
    if (tenths <= 0)
        return {};
    // 37250 tenths give 1 h, 1250 % 36000 / 600 = 2 min, 50 / 10 = 5 s: "Goto 01:02:05".
    return Format("%s %2.2d:%2.2d:%2.2d", "Goto", tenths / 36000, tenths % 36000 / 600, tenths % 600 / 10);
}

std::optional<double> ProgressSeekPercent(int boxWidth, int x)
{
    if (x < 1 || x > boxWidth - 2)
        return std::nullopt;
    // The share is taken from x - 1, so x = 1 seeks to 0 and x = 2 to 100 / width.
    if (x - 1 < 1)
        return 0.0;
    return 100.0 / (static_cast<double>(boxWidth) / (x - 1));
}

// ---- title scroller ----

TTitleScroller::TTitleScroller(int boxWidth, TTextWidth textWidth) : FBoxWidth(boxWidth), FTextWidth(std::move(textWidth))
{
}

void TTitleScroller::SetTitleInfo(const std::vector<std::wstring>& lines)
{
    Lines = lines;
    // Only a shown text cross-fades; with nothing shown the lines wait for TimerStep's last branch
    // to fade the first one in.
    if (!Current.empty() && !Lines.empty()) {
        LineIndex = 0;
        Previous = Current;
        Restart = true;
        State = tsCrossFade;
        Alpha = 0;
    }
}

void TTitleScroller::Hold(uint32_t now, uint32_t length)
{
    State = tsHold;
    HoldStart = now;
    HoldLength = length;
}

void TTitleScroller::Advance(uint32_t now)
{
    const int count = static_cast<int>(Lines.size());
    // A single line is held again with the previous HoldLength, since that is not reset here.
    if (count > LineIndex && count > 1) {
        State = tsCrossFade;
        Alpha = 0;
        LineIndex = LineIndex + 1 >= count ? 0 : LineIndex + 1;
        Current = Lines[static_cast<size_t>(LineIndex)];
    } else {
        State = tsHold;
        HoldStart = now;
    }
}

void TTitleScroller::TimerStep(uint32_t now, bool networkStatus)
{
    // 1.
    if (networkStatus)
        return;
    // 2.
    if (State == tsFadeOut) {
        // The fade-out ends only once Paint has brought Alpha to 0.
        if (Alpha < 1) {
            State = tsIdle;
            Current.clear();
            LineIndex = 0;
            Counter = 0;
        }
        return;
    }
    // 3.
    if (!Current.empty() && Lines.empty()) {
        State = tsFadeOut;
        Alpha = 200;
        return;
    }
    // 4.
    if (State == tsCrossFade) {
        if (Alpha >= 200) {
            // The new first line starts unscrolled, and its hold is 4000 ms instead of 2000.
            if (Restart) {
                Restart = false;
                Offset = 0;
                Counter = 0;
            }
            Hold(now, 4000);
        }
        return;
    }
    // 5.
    if (State == tsScrollRight) {
        if (Offset >= 0) {
            ++Counter;
            Hold(now, 2000);
        }
        return;
    }
    // 6.
    if (State == tsScrollLeft) {
        // Box 343, text 400: the scroll stops at Offset -62, the first even step where 400 +
        // Offset < 340.
        if (FTextWidth(Current) + Offset < FBoxWidth - 3) {
            ++Counter;
            Hold(now, 2000);
        }
        return;
    }
    // 7. The difference wraps with the tick count.
    if (State == tsHold && static_cast<uint32_t>(now - HoldStart) > HoldLength) {
        HoldStart = 0;
        // A line that fits advances after its hold; a longer one scrolls left (Counter 0), then
        // back right (1), then advances (2).
        if (FTextWidth(Current) <= FBoxWidth) {
            Advance(now);
        } else if (Counter == 0) {
            State = tsScrollLeft;
        } else if (Counter == 1) {
            State = tsScrollRight;
        } else {
            Counter = 0;
            Advance(now);
        }
        return;
    }
    // 8.
    if (State == tsFadeIn) {
        if (Alpha >= 200)
            Hold(now, 2000);
        return;
    }
    // 9.
    if (Current.empty()) {
        if (!Lines.empty()) {
            Offset = 0;
            LineIndex = 0;
            Current = Lines[0];
            State = tsFadeIn;
            Alpha = 0;
        } else {
            State = tsIdle;
        }
    }
}

std::vector<TTitleScroller::TTextDraw> TTitleScroller::Paint()
{
    std::vector<TTextDraw> draws;
    switch (State) {
    case tsFadeIn:
        // A fade-in reaches 200 in five paints; the cross-fade below takes ten.
        Alpha = std::min(Alpha + 40, 200);
        draws.push_back({Current, Offset + 2, Alpha});
        break;
    case tsFadeOut:
        Alpha = std::max(Alpha - 40, 0);
        draws.push_back({Current, Offset + 2, Alpha});
        break;
    case tsHold: draws.push_back({Current, Offset + 2, 200}); break;
    case tsScrollLeft:
        draws.push_back({Current, Offset + 2, 200});
        Offset -= 2;
        break;
    case tsScrollRight:
        draws.push_back({Current, Offset + 2, 200});
        Offset += 2;
        break;
    case tsCrossFade:
        Alpha = std::min(Alpha + 20, 200);
        if (Restart) {
            if (!Lines.empty())
                Current = Lines[0];
            // The old text keeps its scroll offset while the new first line starts at x 2.
            draws.push_back({Previous, Offset + 2, 255 - Alpha});
            draws.push_back({Current, 2, Alpha});
        } else {
            if (!Lines.empty()) {
                // The outgoing line is the one before LineIndex, wrapping to the last line when
                // LineIndex is 0.
                const size_t before = LineIndex == 0 || static_cast<size_t>(LineIndex) > Lines.size()
                                          ? Lines.size() - 1
                                          : static_cast<size_t>(LineIndex) - 1;
                Previous = Lines[before];
            }
            draws.push_back({Previous, Offset + 2, 200 - Alpha});
            draws.push_back({Current, Offset + 2, Alpha});
        }
        break;
    case tsIdle: break;
    }
    return draws;
}
