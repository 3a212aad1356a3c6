// The play list's files: ".PLS" (an INI file with one section) and ".M3U" (one name a line).
#include "playlist/PlayList.h"

#include "engine/HttpCore.h"
#include "engine/NetAddress.h"
#include "framework/IniFiles.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <vector>

namespace {

const char* const PlsSection = "playlist";

// The folder that names without one are read against, ending in a separator; empty for a
// list named without a folder, whose names then stay as they are.
std::string ListFolder(const std::string& listName)
{
    const std::string folder = ExtractFilePath(listName);
    return folder.empty() ? folder : IncludeTrailingPathDelimiter(folder);
}

std::string ResolveName(const std::string& listFolder, const std::string& name)
{
    return ExtractFilePath(name).empty() ? listFolder + name : name;
}

// Tenths of a second as whole seconds, a half to the even neighbour.
int32_t TenthsToSeconds(int32_t tenths)
{
    int32_t seconds = tenths / 10;
    const int32_t rest = tenths % 10;
    if (rest > 5 || (rest == 5 && seconds % 2 != 0))
        ++seconds;
    return seconds;
}

// A stored length in seconds as tenths; anything negative or too long to hold is unknown.
int32_t SecondsToTenths(int32_t seconds)
{
    return seconds < 0 || seconds > INT32_MAX / 10 ? -1 : seconds * 10;
}

// A name or title never breaks its line: what follows a line break would be read as an entry.
void WritePlsEntry(TMemIniFile& ini, int32_t n, const TPlayListItem& item)
{
    const std::string number = IntToStr(n);
    ini.WriteString(PlsSection, "File" + number, PrintableText(item.FileName));
    if (!item.Title.empty())
        ini.WriteString(PlsSection, "Title" + number, PrintableText(item.Title));
    if (item.Length >= 0)
        ini.WriteInteger(PlsSection, "Length" + number, TenthsToSeconds(item.Length));
}

// A list that holds a name beyond the code page is written in UTF-8, marked by its byte-order
// mark; one without the mark is read in the code page as lists always were.
constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

std::string Utf8FromWide(std::wstring_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        // A UTF-16 pair (where wchar_t is 16 bits); a lone half becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[++i]) - 0xDC00);
        else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Malformed bytes become U+FFFD.
WideString WideFromUtf8(std::string_view text)
{
    WideString out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        const size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        uint32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        bool good = length != 0 && i + length <= text.size();
        for (size_t k = 1; good && k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            good = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3F);
        }
        static constexpr uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!good || c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += static_cast<wchar_t>(0xFFFD);
            ++i;
            continue;
        }
        if (c >= 0x10000 && sizeof(wchar_t) == 2) {
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
        i += length;
    }
    return out;
}

bool FitsCodePage(const WideString& name)
{
    return AnsiToWide(WideToAnsi(name)) == name;
}

// The whole file or nothing; UTF-8 behind its mark when asked.
void WriteListFile(const std::string& FileName, const std::string& Text, bool Utf8)
{
    const std::string bytes = Utf8 ? std::string(Utf8Mark) + Text : Text;
    if (!SaveFileAtomically(FileName, bytes.data(), bytes.size()))
        RaiseFileCreateError(FileName);
}

bool TakeUtf8Mark(std::string& text)
{
    if (text.compare(0, Utf8Mark.size(), Utf8Mark) != 0)
        return false;
    text.erase(0, Utf8Mark.size());
    return true;
}

// A UTF-8 list's text in the code page: names as the program opens them (a short name for one
// beyond the code page), the rest as near as the code page comes. In a ".PLS" the "File" keys
// hold names, in a ".M3U" every line that is not a comment.
std::string CodePageListText(std::string_view utf8, bool pls, const std::function<std::string(const WideString&)>& openable)
{
    std::string out;
    for (size_t start = 0; start < utf8.size();) {
        size_t end = utf8.find('\n', start);
        end = end == std::string_view::npos ? utf8.size() : end + 1;
        std::string_view line = utf8.substr(start, end - start);
        start = end;
        const size_t content = line.find_last_not_of("\r\n") + 1;
        const std::string_view ending = line.substr(content);
        line = line.substr(0, content);
        const size_t first = line.find_first_not_of(" \t");
        size_t value = std::string_view::npos;
        if (pls) {
            // The value without the blanks the reader drops around it.
            const size_t equals = line.find('=');
            if (equals != std::string_view::npos && first != std::string_view::npos && StartsText("File", line.substr(first))) {
                value = std::min(line.find_first_not_of(" \t", equals + 1), line.size());
                line = line.substr(0, std::max(line.find_last_not_of(" \t") + 1, value));
            }
        } else if (first != std::string_view::npos && line[first] != '#') {
            value = 0;
        }
        if (value == std::string_view::npos) {
            out += WideToAnsi(WideFromUtf8(line));
        } else {
            const WideString name = WideFromUtf8(line.substr(value));
            std::string reached = openable(name);
            out += WideToAnsi(WideFromUtf8(line.substr(0, value))) + (reached.empty() ? WideToAnsi(name) : reached);
        }
        out += ending;
    }
    return out;
}

// The keys an entry is read from: "File", "Title" or "Length" and its number as written.
enum TPlsField : uint8_t { pfFile, pfTitle, pfLength };

struct TPlsValue {
    int32_t Number;
    TPlsField Field;
    std::string Value;
};

// A key that a look-up of field + IntToStr(n) finds (names ignore case), n at least 1.
bool NumberedKey(std::string_view key, TPlsValue& out)
{
    static const struct { const char* Name; TPlsField Field; } fields[] = {
        {"File", pfFile}, {"Title", pfTitle}, {"Length", pfLength}};
    for (const auto& field : fields) {
        const std::string_view name = field.Name;
        if (key.size() <= name.size() || !StartsText(name, key))
            continue;
        const std::string_view digits = key.substr(name.size());
        int64_t n = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return false;
            n = n * 10 + (c - '0');
            if (n > INT32_MAX)
                return false;
        }
        if (digits.front() == '0')
            return false;
        out.Number = static_cast<int32_t>(n);
        out.Field = field.Field;
        return true;
    }
    return false;
}


}  // namespace

std::string PredefListFileName(const std::string& InstallFolder, int Which)
{
    return IncludeTrailingPathDelimiter(InstallFolder) + "Data" + PathDelim
         + (Which == plFavorits ? "favorits.pls" : "LastPlayed.pls");
}

void TPlayList::SavePlaylistFile(const std::string& FileName)
{
    try {
        if (SameText(ExtractFileExt(FileName), ".PLS"))
            SavePLS(FileName);
        else
            SaveM3U(FileName);
    } catch (const std::exception& e) {
        Report(e.what());
    }
}

std::vector<const TPlayListItem*> TPlayList::AllEntries() const
{
    std::vector<const TPlayListItem*> all;
    for (const auto& item : Items)
        all.push_back(item.get());
    return all;
}

TPlayList::TStoredEntries TPlayList::StoredEntries(const std::vector<const TPlayListItem*>& Entries, bool Utf8) const
{
    TStoredEntries stored{{}, Utf8};
    std::vector<WideString> names;
    for (const TPlayListItem* entry : Entries) {
        names.push_back(FWindows ? FWindows->StoredFileName(entry->FileName) : AnsiToWide(entry->FileName));
        stored.Utf8 = stored.Utf8 || !FitsCodePage(names.back());
    }
    for (size_t i = 0; i < Entries.size(); ++i) {
        TPlayListItem entry = *Entries[i];
        // A name kept as the program holds it keeps its bytes; a real name replaces a short one.
        if (stored.Utf8) {
            entry.FileName = Utf8FromWide(names[i]);
            entry.Title = Utf8FromWide(AnsiToWide(entry.Title));
        } else if (names[i] != AnsiToWide(entry.FileName)) {
            entry.FileName = WideToAnsi(names[i]);
        }
        stored.Entries.push_back(std::move(entry));
    }
    return stored;
}

std::string TPlayList::ReadListText(const std::string& Text, bool Pls) const
{
    std::string text = Text;
    if (!TakeUtf8Mark(text))
        return text;
    return CodePageListText(text, Pls, [this](const WideString& name) {
        return FWindows ? FWindows->OpenableFileName(name) : WideToAnsi(name);
    });
}

void TPlayList::SavePLS(const std::string& FileName)
{
    const TStoredEntries stored = StoredEntries(AllEntries(), false);
    TMemIniFile ini(FileName);
    ini.Clear();
    for (size_t i = 0; i < stored.Entries.size(); ++i)
        WritePlsEntry(ini, static_cast<int32_t>(i) + 1, stored.Entries[i]);
    ini.WriteInteger(PlsSection, "NumberOfEntries", ItemCount());
    ini.WriteInteger(PlsSection, "Version", 2);
    WriteListFile(FileName, ini.Text(), stored.Utf8);
}

void TPlayList::SaveM3U(const std::string& FileName)
{
    const TStoredEntries stored = StoredEntries(AllEntries(), false);
    TStringList lines;
    for (const TPlayListItem& entry : stored.Entries)
        lines.Add(PrintableText(entry.FileName));
    WriteListFile(FileName, lines.Text(), stored.Utf8);
}

void TPlayList::LoadPLS(const std::string& FileName)
{
    const std::string folder = ListFolder(FileName);
    std::string text;
    if (!ReadFileText(FileName, text))  // a missing list reads as an empty one
        return;
    for (const TPlayListItem& item :
         ParsePlayListText(ReadListText(text, true), true, [&](const std::string& name) { return ResolveName(folder, name); }))
        AddPlaylistRecord(item);
}

void TPlayList::LoadM3U(const std::string& FileName)
{
    const std::string folder = ListFolder(FileName);
    TStringList lines;
    lines.LoadFromFile(FileName);
    for (const TPlayListItem& item :
         ParsePlayListText(ReadListText(lines.Text(), false), false, [&](const std::string& name) { return ResolveName(folder, name); }))
        AddPlaylistRecord(item);
}

int32_t TPlayList::ExpandListEntry(int32_t Index, const std::string& Text, bool Pls)
{
    if (Index < 0 || Index >= ItemCount())
        return 0;
    const std::string base = Items[static_cast<size_t>(Index)]->FileName;
    const std::vector<TPlayListItem> entries =
        ParsePlayListText(Text, Pls, [&](const std::string& name) { return ResolveAddress(base, name); });
    const int32_t first = ItemCount();
    for (const TPlayListItem& item : entries) {
        // A server's list names addresses only: a path of this machine or a share (where the
        // system would log on with the user's name) is not the server's to open.
        if (!IsNetworkAddress(item.FileName) || AddressScheme(item.FileName) == "file")
            continue;
        if (AddPlaylistRecord(item) < 0)
            break;
    }
    const int32_t added = ItemCount() - first;
    if (added == 0)
        return 0;
    // The new entries stand where the list's own entry stood, in their order.
    std::rotate(Items.begin() + Index + 1, Items.begin() + first, Items.end());
    if (PlayingIndex > Index)
        PlayingIndex += added;
    DeleteItem(Index);
    Changed(plcBulkChanged, -1);
    return added;
}

std::vector<TPlayListItem> ParsePlayListText(std::string_view Text, bool Pls, const std::function<std::string(const std::string&)>& Resolve)
{
    std::vector<TPlayListItem> entries;
    if (!Pls) {
        TStringList lines;
        lines.SetText(Text);
        for (int i = 0; i < lines.Count(); ++i) {
            const std::string& line = lines[i];
            // Comments and the format's extension lines, indented ones too; no list of ours holds them.
            const size_t first = line.find_first_not_of(" \t");
            if (line.empty() || (first != std::string::npos && line[first] == '#'))
                continue;
            TPlayListItem item;
            item.FileName = Resolve(line);
            entries.push_back(std::move(item));
        }
        return entries;
    }
    // One pass over the section in file order, nothing of the file kept: long lists stay within
    // the cache and load in linear time.
    std::vector<TPlsValue> values;
    int32_t claimed = 0;
    bool claimRead = false;
    int32_t highestFile = 0;  // a list that claims more entries than it holds is not walked further
    TMemIniFile::ForEachValueInText(Text, PlsSection, [&](std::string_view key, std::string_view value) {
        int32_t n = 0;
        if (StartsText("File", key) && TryStrToInt(key.substr(4), n) && n > highestFile)
            highestFile = n;
        TPlsValue entry{0, pfFile, {}};
        if (NumberedKey(key, entry)) {
            entry.Value = value;
            values.push_back(std::move(entry));
        } else if (!claimRead && SameText(key, "NumberOfEntries")) {
            claimed = StrToIntDef(value, 0);  // the first of duplicates, as a look-up reads it
            claimRead = true;
        }
    });
    const int32_t count = std::min(claimed, highestFile);
    // Lists are written in order; others are brought to it, the first of equal keys first.
    const auto byNumber = [](const TPlsValue& a, const TPlsValue& b) { return a.Number < b.Number; };
    if (!std::is_sorted(values.begin(), values.end(), byNumber))
        std::stable_sort(values.begin(), values.end(), byNumber);
    for (size_t i = 0; i < values.size() && values[i].Number <= count;) {
        const int32_t n = values[i].Number;
        TPlsValue* fields[3] = {};
        for (; i < values.size() && values[i].Number == n; ++i)
            if (!fields[values[i].Field])
                fields[values[i].Field] = &values[i];
        if (!fields[pfFile] || fields[pfFile]->Value.empty())
            continue;
        TPlayListItem item;
        item.FileName = Resolve(fields[pfFile]->Value);
        if (fields[pfTitle])
            item.Title = std::move(fields[pfTitle]->Value);
        item.Length = SecondsToTenths(fields[pfLength] ? StrToIntDef(fields[pfLength]->Value, -1) : -1);
        item.State = plsNotOpened;
        entries.push_back(std::move(item));
    }
    return entries;
}

bool TPlayList::LoadPredefList(int Which)
{
    const std::string name = PredefListFileName(FWindows ? FWindows->InstallFolder() : std::string(), Which);
    if (!FileExists(name))
        return false;
    AddPlaylistPath(name, true, false);
    return true;
}

void TPlayList::AddToFavorits(const std::vector<int32_t>& Indexes)
{
    const std::string name = PredefListFileName(FWindows ? FWindows->InstallFolder() : std::string(), plFavorits);
    try {
        // The list as it is, in UTF-8 when it is so or when a new name needs it.
        std::string text;
        ReadFileText(name, text);
        const bool wasUtf8 = TakeUtf8Mark(text);
        std::vector<const TPlayListItem*> added;
        for (const int32_t index : Indexes)
            if (index >= 0 && index < ItemCount())
                added.push_back(Items[static_cast<size_t>(index)].get());
        const TStoredEntries stored = StoredEntries(added, wasUtf8);
        TMemIniFile ini(name);
        ini.SetText(stored.Utf8 && !wasUtf8 ? Utf8FromWide(AnsiToWide(text)) : text);
        int32_t n = std::max(ini.ReadInteger(PlsSection, "NumberOfEntries", 0), 0);
        for (const TPlayListItem& entry : stored.Entries)
            WritePlsEntry(ini, ++n, entry);
        ini.WriteInteger(PlsSection, "NumberOfEntries", n);
        ini.WriteInteger(PlsSection, "Version", 2);
        WriteListFile(name, ini.Text(), stored.Utf8);
    } catch (const std::exception& e) {
        Report(e.what());
    }
}
