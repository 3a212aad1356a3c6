/*
 * Turns the player settings into registry sections and back, through an ISettingsStore.
 * ReadSettingsModel opens each section in turn with a reader that range-checks every value, and
 * either falls back to a default or keeps the field. A missing General section fails the whole
 * read, while any other missing section simply leaves its fields alone. WriteSettingsModel creates
 * each section and writes its fields, throwing when a section cannot be made. Window positions are
 * stored as five little-endian 32-bit fields, and the visualisation interval as a small stored
 * code.
 */
#include "ui/SettingsModel.h"

#include "framework/SysUtils.h"

#include <climits>

std::string SettingsKeyPath(const std::string& section)
{
    // Settings live under a versioned key. For example, the section "Audio" gives
    // \Software\<maker>\<product>\<version>\Audio.
    return Format("\\Software\\%s\\%s\\%s\\", kMakerName, kProductName, kProductVersion) + section;
}

std::string HistoryKeyPath(const std::string& list)
{
    // Unlike SettingsKeyPath, this path leaves out the version.
    return Format("\\Software\\%s\\%s\\History\\", kMakerName, kProductName) + list;
}

std::vector<uint8_t> EncodeWindowPos(const TWindowPosRecord& record)
{
    std::vector<uint8_t> data;
    data.reserve(kWindowPosRecordSize);
    // The fields go in the order MonitorNum, Left, Top, Width, Height, each as four bytes with the
    // lowest byte first. For example, Left = -2 becomes FE FF FF FF.
    for (const int32_t field : {record.MonitorNum, record.Left, record.Top, record.Width, record.Height}) {
        const auto v = static_cast<uint32_t>(field);
        for (int shift = 0; shift < 32; shift += 8)
            data.push_back(static_cast<uint8_t>(v >> shift));
    }
    return data;
}

std::optional<TWindowPosRecord> DecodeWindowPos(const std::vector<uint8_t>& data)
{
    // Anything but the exact record size is rejected, so a truncated or foreign value reads as no
    // position.
    if (data.size() != kWindowPosRecordSize)
        return std::nullopt;
    int32_t fields[5];
    for (size_t i = 0; i < 5; ++i) {
        uint32_t v = 0;
        for (size_t b = 0; b < 4; ++b)
            v |= static_cast<uint32_t>(data[4 * i + b]) << (8 * b);
        // The cast back restores negatives: FE FF FF FF gives -2 again, so Left and Top may be
        // negative.
        fields[i] = static_cast<int32_t>(v);
    }
    const TWindowPosRecord record{fields[0], fields[1], fields[2], fields[3], fields[4]};
    // Left and Top may hold any value, but a negative monitor or an empty width or height discards
    // the whole record.
    if (record.MonitorNum < 0 || record.Width <= 0 || record.Height <= 0)
        return std::nullopt;
    return record;
}

bool PreferredByDefault(const std::string& kind, bool nothingPreferred)
{
    // VMR9, Overlay and Normal are always preferred. VMR is preferred only while nothing has been
    // chosen before it.
    return kind == "VMR9" || kind == "Overlay" || kind == "Normal" || (kind == "VMR" && nothingPreferred);
}

// Walks the table in the engine's order, testing each short name and collecting the display name.
// Because of this, whether VMR joins depends on what precedes it. For example, [VMR, VMR9] gives
// both, while [VMR9, VMR] gives only VMR9.
std::vector<std::string> DefaultPreferredRenderers(const std::vector<TRendererEntry>& table)
{
    std::vector<std::string> preferred;
    for (const TRendererEntry& entry : table)
        if (PreferredByDefault(entry.ShortName, preferred.empty()))
            preferred.push_back(entry.DisplayName);
    return preferred;
}

int32_t VisualsIntervalFromStored(int32_t stored)
{
    // Stored codes 0, 1 and 2 map to 15, 30 and 50 ms; any other stored value reads as 30.
    return stored == 0 ? 15 : stored == 2 ? 50 : 30;
}

int32_t VisualsIntervalToStored(int32_t interval)
{
    // Reverses VisualsIntervalFromStored. Any interval other than 15 or 50 is stored as 1, so it
    // reads back as 30.
    return interval == 15 ? 0 : interval == 50 ? 2 : 1;
}

namespace {
// Reads the values of one open section: a usable value replaces the field; a missing or
// unusable one puts the default in place, or keeps the field when the value has none.
class TSectionReader {
public:
    explicit TSectionReader(ISettingsStore& store) : FStore(store) {}

    bool Open(const std::string& section) { return FStore.OpenKey(SettingsKeyPath(section), false); }

    // A missing or out-of-range value takes the fallback. For example, a stored 12 for the range
    // 0..2 with fallback 2 sets the field to 2. With no fallback, the field keeps the value it had
    // before the read.
    void Int(const char* name, int32_t& field, int32_t min, int32_t max, std::optional<int32_t> fallback)
    {
        const auto value = FStore.ReadInteger(name);
        if (value && *value >= min && *value <= max)
            field = *value;
        else if (fallback)
            field = *fallback;
    }

    // Only 0 and 1 count. A stored 2 is treated as unusable, not as true.
    void Bool(const char* name, bool& field, std::optional<bool> fallback)
    {
        const auto value = FStore.ReadInteger(name);
        if (value && (*value == 0 || *value == 1))
            field = *value == 1;
        else if (fallback)
            field = *fallback;
    }

    void Str(const char* name, std::string& field, std::optional<std::string> fallback)
    {
        if (const auto value = FStore.ReadString(name))
            field = *value;
        else if (fallback)
            field = *fallback;
    }

    // There is no fallback here: a missing or undecodable record clears the field, leaving no
    // saved position.
    void WindowPos(const char* name, std::optional<TWindowPosRecord>& field)
    {
        const auto data = FStore.ReadBinary(name);
        field = data ? DecodeWindowPos(*data) : std::nullopt;
    }

    ISettingsStore& Store() { return FStore; }

private:
    ISettingsStore& FStore;
};

// The upper bound for counts with no limit, so only negative values are rejected.
constexpr int32_t kAnyCount = INT32_MAX;
constexpr int32_t kLastExtrasPosition = 6;
constexpr int32_t kLastPreset = 18;

void ReadInterfacePositions(TSectionReader& r, TPlayerSettings& s)
{
    r.WindowPos("ControlPos", s.ControlPos);
    r.WindowPos("VideoPos", s.VideoPos);
    r.WindowPos("PlaylistPos", s.PlaylistPos);
}

// Reads prefix0, prefix1 and so on (for example File0, File1), up to maximum entries. It stops at
// the first entry that is missing or not a string, so anything after a gap is not read. A missing
// key gives an empty list.
void ReadHistoryList(ISettingsStore& store, const char* key, const char* prefix, int32_t maximum,
                     std::vector<std::string>& list)
{
    list.clear();
    if (!store.OpenKey(HistoryKeyPath(key), false))
        return;
    for (int32_t n = 0; n < maximum; ++n) {
        const auto entry = store.ReadFileName(prefix + IntToStr(n));
        if (!entry)
            break;
        list.push_back(*entry);
    }
}
}

bool ReadSettingsModel(ISettingsStore& store, TPlayerSettings& s)
{
    TSectionReader r(store);
    // Without the General section nothing is read and false tells the caller so. Every later
    // section is optional.
    if (!r.Open("General"))
        return false;
    // Only the value's presence sets the flag; its content is never read.
    s.UseSRS = store.ValueExists("UseSRS");
    r.Int("ResumeMode", s.ResumeMode, 0, 2, 2);
    r.Bool("Autoplay", s.Autoplay, true);
    r.Bool("NoDXWarning", s.NoDXWarning, false);

    if (r.Open("History")) {
        r.Int("Files", s.HistoryFiles, 0, kAnyCount, 5);
        r.Int("Playlists", s.HistoryPlaylists, 0, kAnyCount, 10);
        r.Int("URLs", s.HistoryURLs, 0, kAnyCount, 10);
    }
    if (r.Open("Audio")) {
        r.Int("SpeakerType", s.SpeakerType, 0, 8, 1);
        r.Bool("PerfereSPDIF", s.PerfereSPDIF, false);
        r.Str("AudioRender", s.AudioRender, kDefaultAudioRender);
        r.Int("MasterVolume", s.MasterVolume, 0, 10000, 2000);
        r.Bool("MasterVolumeMute", s.MasterVolumeMute, false);
    }
    if (r.Open("Video")) {
        r.Int("ColorHue", s.ColorHue, -100, 100, 0);
        r.Int("ColorBrightness", s.ColorBrightness, -100, 100, 0);
        r.Int("ColorContrast", s.ColorContrast, -100, 100, 0);
        r.Int("ColorSaturation", s.ColorSaturation, -100, 100, 0);
        r.Int("FullScreenMonitor", s.FullScreenMonitor, 0, kAnyCount, 0);
        r.Int("SizeMode", s.SizeMode, 0, 1, 1);
    }
    if (r.Open("Network")) {
        // The Network, Advanced Network, color-control and most EQ fields have no fallback. A
        // missing or bad value there keeps whatever the model held before the read.
        r.Int("BufferMode", s.BufferMode, 0, 1, std::nullopt);
        r.Int("BufferSecs", s.BufferSecs, 0, kAnyCount, std::nullopt);
    }
    if (r.Open("Advanced Video")) {
        r.Bool("PerfereAGPMem", s.PerfereAGPMem, false);
        // The list is rebuilt from PerferedVideoRender0 onward and ends at the first missing
        // index. A value that exists but is not a string is skipped without ending the walk.
        s.PreferredVideoRenderers.clear();
        for (int n = 0; store.ValueExists("PerferedVideoRender" + IntToStr(n)); ++n)
            if (const auto name = store.ReadString("PerferedVideoRender" + IntToStr(n)))
                s.PreferredVideoRenderers.push_back(*name);
    }
    if (r.Open("Advanced Network")) {
        r.Bool("Multicast", s.Multicast, std::nullopt);
        r.Bool("TCP", s.TCP, std::nullopt);
        r.Bool("UDP", s.UDP, std::nullopt);
        r.Bool("UDP FIXED PORT", s.UDPFixedPort, std::nullopt);
        r.Int("UDP PORT", s.UDPPort, 0, 65535, std::nullopt);
        r.Bool("HTTP", s.HTTP, std::nullopt);
        r.Int("HTTP Proxy Mode", s.HTTPProxyMode, 0, 2, std::nullopt);
        r.Str("HTTP Proxy Name", s.HTTPProxyName, std::nullopt);
        r.Int("HTTP Proxy Port", s.HTTPProxyPort, 0, 65535, std::nullopt);
    }
    if (r.Open("Interface")) {
        r.Int("TimeMode", s.TimeMode, 0, 1, 0);
        r.Bool("ShowTimeStampWithBookmarks", s.ShowTimeStampWithBookmarks, true);
        r.Int("Visuals", s.Visuals, 0, 5, 2);
        r.Bool("VisualsUseFade", s.VisualsUseFade, true);
        r.Bool("VisualsShowPeaks", s.VisualsShowPeaks, true);
        int32_t speed = 1;
        // The full int range is accepted here because VisualsIntervalFromStored maps any unknown
        // code to 30.
        r.Int("VisualsUpdateSpeed", speed, INT32_MIN, INT32_MAX, 1);
        s.VisualsInterval = VisualsIntervalFromStored(speed);
        r.Int("DisplayColor", s.DisplayColor, 0, 3, 0);
        r.Int("ActiveExtras", s.ActiveExtras, INT32_MIN, kLastExtrasPosition, 0);
        // Any negative value is brought to -1. For example, a stored -5 becomes -1, while a stored
        // 7 is out of range and falls back to 0.
        if (s.ActiveExtras < 0)
            s.ActiveExtras = -1;
        r.Bool("VideoOnTop", s.VideoOnTop, false);
        ReadInterfacePositions(r, s);
    }
    if (r.Open("Extras EQ")) {
        r.Int("PreAmp", s.PreAmp, 0, 1000, std::nullopt);
        r.Int("DynAmp_MaxAmp", s.DynAmpMaxAmp, 0, 10000, std::nullopt);
        r.Int("DynAmp_Attack", s.DynAmpAttack, 0, 10000, std::nullopt);
        r.Int("DynAmp_Release", s.DynAmpRelease, 0, 10000, std::nullopt);
        r.Int("Snd3D", s.Snd3D, 0, 900, std::nullopt);
        r.Int("EqPreset", s.EqPreset, -1, kLastPreset, 0);
        // -1 means custom bands, which are read from the binary value Eq.
        if (s.EqPreset == -1) {
            const auto bands = store.ReadBinary("Eq");
            // The bands are used only if their count matches s.Eq and every byte, read as signed,
            // lies within -100..100. For example, 0x9C (-100) passes but 0x80 (-128) fails. On
            // failure the preset becomes 0 and s.Eq keeps its previous contents.
            bool usable = bands && bands->size() == s.Eq.size();
            for (size_t i = 0; usable && i < s.Eq.size(); ++i) {
                const auto band = static_cast<int8_t>((*bands)[i]);
                usable = band >= -100 && band <= 100;
            }
            if (usable) {
                for (size_t i = 0; i < s.Eq.size(); ++i)
                    s.Eq[i] = static_cast<int8_t>((*bands)[i]);
            } else {
                s.EqPreset = 0;
            }
        }
    }
    if (r.Open("Extras Color Controls")) {
        r.Int("Hue", s.Hue, -100, 100, std::nullopt);
        r.Int("Saturation", s.Saturation, -100, 100, std::nullopt);
        r.Int("Brightness", s.Brightness, -100, 100, std::nullopt);
        r.Int("Contrast", s.Contrast, -100, 100, std::nullopt);
    }
    // The counts read above cap each list. If the History section was missing, the counts the
    // model already held are used instead.
    ReadHistoryList(store, "Files", "File", s.HistoryFiles, s.FileHistory);
    ReadHistoryList(store, "Playlist", "Playlist", s.HistoryPlaylists, s.PlaylistHistory);
    ReadHistoryList(store, "URL", "URL", s.HistoryURLs, s.URLHistory);
    return true;
}

// Re-reads only the three window positions and leaves every other field as it is.
void ReadWindowPositions(ISettingsStore& store, TPlayerSettings& settings)
{
    TSectionReader r(store);
    if (r.Open("Interface"))
        ReadInterfacePositions(r, settings);
}

namespace {
class TSectionWriter {
public:
    explicit TSectionWriter(ISettingsStore& store) : FStore(store) {}

    void Open(const std::string& section)
    {
        // Unlike reading, a section that cannot be opened or created stops the whole write with an
        // exception. Sections written before it stay written.
        if (!FStore.OpenKey(SettingsKeyPath(section), true))
            throw Exception("Failed to create key " + SettingsKeyPath(section));
    }
    void Int(const char* name, int32_t value) { FStore.WriteInteger(name, value); }
    void Bool(const char* name, bool value) { FStore.WriteInteger(name, value ? 1 : 0); }
    void Str(const char* name, const std::string& value) { FStore.WriteString(name, value); }
    void WindowPos(const char* name, const std::optional<TWindowPosRecord>& record)
    {
        // An absent position writes nothing, so a value already in the store is kept.
        if (record)
            FStore.WriteBinary(name, EncodeWindowPos(*record));
    }

private:
    ISettingsStore& FStore;
};
}

// Sections are written in a fixed order, and each value goes to the section opened just before it.
// UseSRS and the history entries themselves are not written here.
void WriteSettingsModel(ISettingsStore& store, const TPlayerSettings& s)
{
    TSectionWriter w(store);
    w.Open("General");
    w.Int("ResumeMode", s.ResumeMode);
    w.Bool("Autoplay", s.Autoplay);
    w.Bool("NoDXWarning", s.NoDXWarning);

    w.Open("History");
    w.Int("Files", s.HistoryFiles);
    w.Int("Playlists", s.HistoryPlaylists);
    w.Int("URLs", s.HistoryURLs);

    w.Open("Interface");
    w.Int("TimeMode", s.TimeMode);
    w.Bool("ShowTimeStampWithBookmarks", s.ShowTimeStampWithBookmarks);
    w.Int("Visuals", s.Visuals);
    w.Bool("VisualsUseFade", s.VisualsUseFade);
    w.Bool("VisualsShowPeaks", s.VisualsShowPeaks);
    w.Int("DisplayColor", s.DisplayColor);
    w.Bool("VideoOnTop", s.VideoOnTop);
    // The interval is stored as its code, so 15, 30 and 50 round-trip and any other interval comes
    // back as 30.
    w.Int("VisualsUpdateSpeed", VisualsIntervalToStored(s.VisualsInterval));
    w.WindowPos("ControlPos", s.ControlPos);
    w.WindowPos("VideoPos", s.VideoPos);
    w.WindowPos("PlaylistPos", s.PlaylistPos);
    w.Int("ActiveExtras", s.ActiveExtras);

    w.Open("Audio");
    w.Int("SpeakerType", s.SpeakerType);
    w.Bool("PerfereSPDIF", s.PerfereSPDIF);
    w.Str("AudioRender", s.AudioRender);
    w.Int("MasterVolume", s.MasterVolume);
    w.Bool("MasterVolumeMute", s.MasterVolumeMute);

    w.Open("Video");
    w.Int("ColorHue", s.ColorHue);
    w.Int("ColorBrightness", s.ColorBrightness);
    w.Int("ColorContrast", s.ColorContrast);
    w.Int("ColorSaturation", s.ColorSaturation);
    w.Int("FullScreenMonitor", s.FullScreenMonitor);
    w.Int("SizeMode", s.SizeMode);

    w.Open("Network");
    w.Int("BufferMode", s.BufferMode);
    w.Int("BufferSecs", s.BufferSecs);

    w.Open("Advanced Video");
    w.Bool("PerfereAGPMem", s.PerfereAGPMem);
    // All stored renderer values are deleted first, from index 0 up to the first gap. This way a
    // list shorter than the stored one leaves no old entries at its end.
    for (int n = 0; store.ValueExists("PerferedVideoRender" + IntToStr(n)); ++n)
        store.DeleteValue("PerferedVideoRender" + IntToStr(n));
    for (size_t n = 0; n < s.PreferredVideoRenderers.size(); ++n)
        w.Str(("PerferedVideoRender" + IntToStr(static_cast<int64_t>(n))).c_str(), s.PreferredVideoRenderers[n]);

    w.Open("Advanced Network");
    w.Bool("Multicast", s.Multicast);
    w.Bool("TCP", s.TCP);
    w.Bool("UDP", s.UDP);
    w.Bool("UDP FIXED PORT", s.UDPFixedPort);
    w.Int("UDP PORT", s.UDPPort);
    w.Bool("HTTP", s.HTTP);
    w.Int("HTTP Proxy Mode", s.HTTPProxyMode);
    w.Str("HTTP Proxy Name", s.HTTPProxyName);
    w.Int("HTTP Proxy Port", s.HTTPProxyPort);

    w.Open("Extras EQ");
    w.Int("PreAmp", s.PreAmp);
    w.Int("DynAmp_MaxAmp", s.DynAmpMaxAmp);
    w.Int("DynAmp_Attack", s.DynAmpAttack);
    w.Int("DynAmp_Release", s.DynAmpRelease);
    // Custom bands are written raw as signed bytes together with preset -1. For any other preset,
    // the stored Eq value is left untouched.
    if (s.EqPreset == -1) {
        std::vector<uint8_t> bands;
        for (const int8_t band : s.Eq)
            bands.push_back(static_cast<uint8_t>(band));
        store.WriteBinary("Eq", bands);
        w.Int("EqPreset", -1);
    } else {
        w.Int("EqPreset", s.EqPreset);
    }

    w.Open("Extras Color Controls");
    w.Int("Hue", s.Hue);
    w.Int("Saturation", s.Saturation);
    w.Int("Brightness", s.Brightness);
    w.Int("Contrast", s.Contrast);
}
