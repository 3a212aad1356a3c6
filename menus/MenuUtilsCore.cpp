/*
 * Gathers the platform-free helpers of the menu code around a few pieces of file-level state: the
 * caption escape switch, the system colour resolver, one shared opacity blend table with its build
 * counter, and the update lock with its registered refresh targets. Blend tables are built by
 * MakeBlendTable, handed out by SharedBlendTable and read by BlendRow. Colours pass through
 * ResolveColor before GradientStep mixes them. BeginMenuUpdate and EndMenuUpdate must pair: under
 * the lock RefreshAllMenus only marks a refresh pending, and the End that brings the count to zero
 * runs it. SplitCaption and SplitCaptionLines read the escape switch on each call.
 */
#include "MenuUtilsCore.h"

#include "framework/ShortCuts.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace {

bool EscapesOn = true;

// The classic scheme, answering natively where no system colours exist.
uint32_t ClassicSysColor(int index)
{
    // Indexed by the low byte of a system colour code; any index outside the table answers 0.
    static constexpr uint32_t Colors[] = {
        0xC8D0D4, 0x000000, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000,
        0x000000, 0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4,
        0x808080, 0x808080, 0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000,
        0xE1FFFF,
    };
    return index >= 0 && index < static_cast<int>(std::size(Colors)) ? Colors[index] : 0;
}

// Never null: SetSysColorResolver puts the classic table back when given null.
TSysColorResolver SysColorResolver = ClassicSysColor;

// Nesting depth of BeginMenuUpdate; an EndMenuUpdate at 0 is ignored, so the count never goes
// negative.
int UpdateCount = 0;
bool RefreshPending = false;
std::vector<IMenuRefreshTarget*> RefreshTargets;

int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// Only the first character of a caption is tested, so "-Foo" counts as a separator too.
bool IsSeparatorChar(char c) { return c == '-' || c == '=' || c == '.' || c == ':' || c == ' '; }

// ASCII only; any other byte is returned unchanged.
char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool CaptionEscapes() { return EscapesOn; }
void SetCaptionEscapes(bool on) { EscapesOn = on; }

void MakeBlendTable(int opacity, TBlendTable& table)
{
    if (opacity == 100) {
        table.reset();
        return;
    }
    // An existing table is refilled in place, so a pointer taken from it earlier sees the new
    // opacity's entries.
    if (!table)
        table = std::make_unique<uint8_t[]>(65536);
    // Worked entry: foreground 255, background 0, opacity 50 gives (255*50 + 0)/100 = 127.5, which
    // rounds to even as 128.
    for (int f = 0; f < 256; ++f)
        for (int b = 0; b < 256; ++b)
            table[f * 256 + b] = static_cast<uint8_t>(RoundEven(((f - b) * opacity + b * 100) / 100.0));
}

namespace {
TBlendTable SharedTable;
int SharedOpacity = 100;
int TableBuilds = 0;
}  // namespace

const uint8_t* SharedBlendTable(int opacity)
{
    // The stored table is left as it is, so asking for 100 and then for the old opacity again does
    // not rebuild it.
    if (opacity == 100)
        return nullptr;
    // Rebuilt only when the opacity changes; with the buffer already present this refills the same
    // memory rather than allocating.
    if (!SharedTable || SharedOpacity != opacity) {
        MakeBlendTable(opacity, SharedTable);
        SharedOpacity = opacity;
        ++TableBuilds;
    }
    return SharedTable.get();
}

int BlendTableBuilds() { return TableBuilds; }

void BlendRow(const uint8_t* foreground, const uint8_t* background, uint8_t* dest, size_t destStart,
              size_t destEnd, const uint8_t* table)
{
    // The same index k is read from both sources and written to dest; table must not be null, so
    // callers skip blending for opacity 100.
    for (size_t k = destStart; k < destEnd; ++k)
        dest[k] = table[foreground[k] * 256 + background[k]];
}

void SetSysColorResolver(TSysColorResolver resolver) { SysColorResolver = resolver ? resolver : ClassicSysColor; }

TColor ResolveColor(TColor color)
{
    // A negative TColor has its top bit set and marks a system colour; only the low byte reaches
    // the resolver, so 0x80000005 asks for index 5.
    if (color < 0)
        return static_cast<TColor>(SysColorResolver(color & 0xFF));
    return color;
}

TColor GradientStep(TColor from, TColor to, double steps)
{
    const TColor a = ResolveColor(from), b = ResolveColor(to);
    TColor result = 0;
    // Three channels at shifts 0, 8 and 16; the top byte of the result stays 0.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        // Example: channel 10 to 40 in 4 steps gives delta 7.5, rounded to even as 8, so that
        // channel becomes 18.
        const double delta = (cb - ca) / steps;
        if (!std::isfinite(delta))  // the division raises: Steps 0
            return a;
        // Masking wraps a negative sum into 0..255 rather than clamping it.
        result |= ((ca + RoundEven(delta)) & 0xFF) << shift;
    }
    return result;
}

TSunkenPattern SunkenPattern(TColor highlight, TColor face, int bitsPerPixel)
{
    TSunkenPattern pattern{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pattern[static_cast<size_t>(y * 8 + x)] = (x % 2 == y % 2 || bitsPerPixel > 8) ? highlight : face;
    return pattern;
}

void FreeBuffer(TMenuBuffer& block) { block.reset(); }

void ReallocBuffer(TMenuBuffer& block, size_t size)
{
    block.reset();
    // make_unique of an array value-initialises it, so the new block is zeroed.
    if (size > 0)
        block = std::make_unique<uint8_t[]>(size);
}

void BeginMenuUpdate() { ++UpdateCount; }

void EndMenuUpdate()
{
    if (UpdateCount <= 0)
        return;
    // Only the End that takes the count from 1 to 0 runs a refresh that was asked for while
    // locked.
    if (--UpdateCount == 0 && RefreshPending)
        RefreshAllMenus();
}

int MenuUpdateCount() { return UpdateCount; }
bool MenuRefreshPending() { return RefreshPending; }

void RefreshAllMenus()
{
    // Set before the guard, so a call made under the lock, or one that re-enters during a refresh,
    // is remembered for later.
    RefreshPending = true;
    // A refresh that locks and unlocks on its way (copying options) must not start another.
    static bool refreshing = false;
    if (UpdateCount >= 1 || refreshing)
        return;
    refreshing = true;
    // Iterates a copy, and before each call checks that the target is still registered, so a
    // target removed by an earlier repaint is not called.
    const auto targets = RefreshTargets;  // a repaint may register or leave
    try {
        for (IMenuRefreshTarget* t : targets)
            if (std::find(RefreshTargets.begin(), RefreshTargets.end(), t) != RefreshTargets.end())
                t->RefreshMenuWindow();
    } catch (...) {
        // On an exception the guard is cleared so later refreshes can run, while RefreshPending
        // stays true.
        refreshing = false;
        throw;
    }
    refreshing = false;
    // Also clears a request that arrived during this loop, because the loop has already refreshed
    // every target.
    RefreshPending = false;
}

void RegisterMenuRefreshTarget(IMenuRefreshTarget* target)
{
    // A target registered twice is kept once, so each refresh calls it once.
    if (std::find(RefreshTargets.begin(), RefreshTargets.end(), target) == RefreshTargets.end())
        RefreshTargets.push_back(target);
}

void UnregisterMenuRefreshTarget(IMenuRefreshTarget* target) { std::erase(RefreshTargets, target); }

bool IsSeparatorCaption(std::string_view text) { return !text.empty() && IsSeparatorChar(text[0]); }

std::string StripAccelerators(std::string_view caption)
{
    std::string out;
    for (size_t i = 0; i < caption.size(); ++i) {
        // "&&" becomes a literal "&"; a single "&" is dropped, including one at the very end:
        // "Save && &Close" gives "Save & Close".
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

std::string QuoteAccelerators(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == '&')
            out += '&';
    }
    return out;
}

namespace {

// The letter after the first single "&", or 0.
char MarkedAccelerator(std::string_view caption)
{
    // Stops one character before the end, so a trailing "&" marks nothing; a doubled "&&" is
    // skipped as a pair.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return caption[i + 1];
    }
    return 0;
}

}  // namespace

bool IsAccelKey(char key, std::string_view caption, bool firstLetter)
{
    // The key must already be a digit or a capital; lower-case keys never match, while the
    // caption's letter is upper-cased before comparing.
    if (!((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')))
        return false;
    const char marked = MarkedAccelerator(caption);
    if (marked && UpperChar(marked) == key)
        return true;
    if (firstLetter && !caption.empty()) {
        const std::string stripped = StripAccelerators(caption);
        return !stripped.empty() && UpperChar(stripped[0]) == key;
    }
    return false;
}

bool IsItemAccelKey(char key, std::string_view caption)
{
    // The first-letter fallback applies only to captions with no "&" at all; even an escaped "&&"
    // turns it off.
    return IsAccelKey(key, caption, caption.find('&') == std::string_view::npos);
}

TCaptionParts SplitCaption(std::string_view text)
{
    size_t at = text.find('\t');
    size_t skip = 1;
    // A tab takes precedence even when a "\a" stands earlier in the text; "Open\aCtrl+O" with
    // escapes gives "Open" and "Ctrl+O".
    if (at == std::string_view::npos && EscapesOn) {
        at = text.find("\\a");
        skip = 2;
    }
    if (at == std::string_view::npos)
        return {std::string(text), {}};
    return {std::string(text.substr(0, at)), std::string(text.substr(at + skip))};
}

std::vector<std::string> SplitCaptionLines(std::string_view text)
{
    // Starts with one empty line, so empty text yields one empty line and a trailing CR adds an
    // empty last line; a lone LF is kept as text.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.emplace_back();
        } else if (EscapesOn && text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            ++i;
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

int LineCount(std::string_view text)
{
    // Measured as painted: the same breaks as the painter's split.
    return static_cast<int>(SplitCaptionLines(text).size());
}

std::string FirstShortCut(std::string_view text)
{
    const size_t at = text.find(';');
    // Without a ";" the text is returned untrimmed; only the part before a ";" is trimmed.
    if (at == std::string_view::npos)
        return std::string(text);
    return Trim(text.substr(0, at));
}

std::string CanonicalShortCutList(std::string_view text)
{
    // Example: "Ctrl+C;;F2" stops at the empty middle part and stores "Ctrl+C"; a leading ";" ends
    // at once and stores "\x01".
    if (text.empty() || text == "\x01")
        return "\x01";
    std::string stored;
    while (true) {
        const size_t at = text.find(';');
        const std::string part = Trim(text.substr(0, at));
        if (part.empty())
            break;
        const TShortCut key = TextToShortCut(part);
        // Thrown at the first part that TextToShortCut turns into 0; nothing is returned for the
        // parts already converted.
        if (key == 0)
            throw EMenuError("Invalid shortcut: '" + part + "'");
        if (!stored.empty())
            stored += ';';
        stored += ShortCutToText(key);
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    return stored.empty() ? "\x01" : stored;
}

bool ShortcutListContains(std::string_view text, std::string_view list)
{
    if (text.empty())
        return false;
    // The key's text can first show inside a longer entry ("F1" in "F11"): every place counts.
    for (size_t at = list.find(text); at != std::string_view::npos; at = list.find(text, at + 1)) {
        const size_t end = at + text.size();
        // Worked example: "F1" in "F11;F1" first matches at 0, but the next character is "1", so
        // the search moves on and matches at 4, between ";" and the end.
        if ((at == 0 || list[at - 1] == ';') && (end == list.size() || list[end] == ';'))
            return true;
    }
    return false;
}

int StripFrameIndex(int frameCount, T_AM2000_its state)
{
    const auto has = [state](T_AM2000_itsBit b) { return (state & ItsBit(b)) != 0; };
    // Eight frames: selected adds 4, disabled 2, checked 1, so a selected checked item uses frame
    // 5.
    if (frameCount == 8)
        return (has(isSelected) ? 4 : 0) + (has(isDisabled) ? 2 : 0) + (has(isChecked) ? 1 : 0);
    // Six frames: disabled (2) overrides selected (4), and checked adds 1.
    if (frameCount == 6)
        return (has(isDisabled) ? 2 : has(isSelected) ? 4 : 0) + (has(isChecked) ? 1 : 0);
    // Any other count takes the first match in this order: checked 2, disabled 1, pressed 2,
    // selected 3, else 0.
    if (has(isChecked))
        return 2;
    if (has(isDisabled))
        return 1;
    if (has(isPressed))
        return 2;
    if (has(isSelected))
        return 3;
    return 0;
}

std::vector<uint32_t> GlowBlur(const std::vector<uint32_t>& pixels, int width, int height)
{
    static constexpr int Weights[3][3] = {{1, 2, 1}, {2, 2, 2}, {1, 2, 1}};
    // A size that does not match width times height returns an unchanged copy rather than reading
    // out of range.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return pixels;
    std::vector<uint32_t> out(pixels.size());
    const auto at = [width](int x, int y) { return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x); };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int total = 0;
            int sums[4] = {};
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    const int w = Weights[dy + 1][dx + 1];
                    // The weights are summed only over neighbours inside the picture: an interior
                    // pixel divides by 14, a corner by 7 (centre 2, two edges 2 each, one diagonal
                    // 1).
                    total += w;
                    // All four bytes are blurred alike, the top byte included.
                    for (int c = 0; c < 4; ++c)
                        sums[c] += w * static_cast<int>((pixels[at(nx, ny)] >> (8 * c)) & 0xFF);
                }
            uint32_t value = 0;
            for (int c = 0; c < 4; ++c)
                value |= static_cast<uint32_t>(std::nearbyint(static_cast<double>(sums[c]) / total)) << (8 * c);
            out[at(x, y)] = value;
        }
    return out;
}
