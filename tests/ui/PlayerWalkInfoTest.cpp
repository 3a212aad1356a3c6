// The walk through the information window: every field of its ID3 and AVI pages typed or chosen
// as a person would, the copy buttons, OK, Apply and Cancel, and what the file holds after the
// player has let it go.
#include "tests/ui/WalkParts.h"

#include "tests/ui/RemoteControls.h"
#include "tests/ui/ScreenCapture.h"

#include "playlist/ExtAviTag.h"

#include "framework/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace pvltest;

namespace {

// Double-clicks the title box 5,5 inside its own area, then waits up to 10000 for the InfoForm
// window; a missing title box or a failed click gives nullptr, which callers report as "it does
// not open".
HWND OpenInfo(const TWalk& w)
{
    const HWND title = TitleBox(w.Main);
    if (!title || !ClickWindowAt(title, 5, 5, TButton::Left, 2))
        return nullptr;
    return w.WaitWindow("TPvlForm", "InfoForm", 10000);
}

// The field a label names: within `within` (a group or a page), the edit or choice on the
// label's line, right of it.
HWND Field(HWND within, const std::string& caption)
{
    // Only a visible Static whose text matches the caption exactly counts as a label, and the
    // first one found is used.
    const std::vector<HWND> labels = Children(within, [&](HWND wnd) {
        return IsWindowVisible(wnd) && SameText(WindowClass(wnd), "Static") && RemoteText(wnd) == caption;
    });
    if (labels.empty())
        return nullptr;
    const RECT label = BoundsOnScreen(labels.front());
    // The field must sit on the label's line. Example: a label spanning top 100 to bottom 120
    // gives middle 110, and an edit spanning 104 to 126 qualifies.
    const int middle = (label.top + label.bottom) / 2;
    HWND best = nullptr;
    // A start far beyond any on-screen gap, so the first candidate always replaces it.
    int bestDistance = 1 << 30;
    for (const HWND wnd : Children(within, [](HWND c) {
             const std::string cls = WindowClass(c);
             return IsWindowVisible(c) && (SameText(cls, "Edit") || SameText(cls, "ComboBox"));
         })) {
        // An editable choice's inner edit is a visible Edit of its own; skipping it makes Field
        // return the ComboBox, which Fill needs in order to tell a choice from an edit.
        if (SameText(WindowClass(GetParent(wnd)), "ComboBox"))
            continue;  // a choice's own edit: the choice counts
        const RECT r = BoundsOnScreen(wnd);
        // Drops candidates that start more than 4 pixels left of the label's right edge, or whose
        // box, widened by 4 above and below, misses the label's middle. Example: label.right 200
        // keeps an edit at left 198 and drops one at 190.
        if (r.left < label.right - 4 || middle < r.top - 4 || middle > r.bottom + 4)
            continue;
        // The smallest gap to the right wins, and the strict < keeps the earlier of two equal
        // gaps; with no candidate on the line the result is nullptr.
        if (r.left - label.right < bestDistance) {
            bestDistance = r.left - label.right;
            best = wnd;
        }
    }
    return best;
}

HWND Group(HWND info, const std::string& caption)
{
    // Group boxes are Button windows, and masking the style with BS_TYPEMASK keeps check boxes or
    // push buttons with the same caption from matching; the first match is returned.
    const auto groups = Children(info, [&](HWND wnd) {
        return IsWindowVisible(wnd) && SameText(WindowClass(wnd), "Button") && RemoteText(wnd) == caption &&
               (GetWindowLongA(wnd, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
    });
    return groups.empty() ? nullptr : groups.front();
}

// A tab of the window's tab controls chosen with a click on it.
bool ChooseTab(HWND info, const std::string& caption)
{
    // Every visible tab control is searched, and the first tab whose text matches ends the search;
    // no match anywhere gives false.
    for (const HWND tabs : Children(info, [](HWND wnd) { return IsWindowVisible(wnd) && SameText(WindowClass(wnd), WC_TABCONTROLA); })) {
        const int count = static_cast<int>(Ask(tabs, TCM_GETITEMCOUNT));
        for (int i = 0; i < count; ++i) {
            char text[64] = {};
            // The tab control lives in the player's process, so the TCITEMA and its text buffer
            // are placed in one block of its memory, with pszText pointing just past the item.
            TRemoteMemory memory(tabs, sizeof(TCITEMA) + sizeof text);
            TCITEMA item{};
            item.mask = TCIF_TEXT;
            item.pszText = memory.At(sizeof(TCITEMA));
            item.cchTextMax = sizeof text;
            memory.Write(&item, sizeof item);
            Ask(tabs, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(memory.At()));
            // At most 63 bytes are read back from after the item into a zeroed buffer, so the text
            // stays terminated even when a tab's name fills the buffer.
            memory.Read(text, sizeof text - 1, sizeof(TCITEMA));
            // std::string against const char* compares exactly, case included.
            if (caption != text)
                continue;
            RECT r{};
            // The tab's rectangle also has to come back through the player's memory before it can
            // be clicked in its centre.
            TRemoteMemory rect(tabs, sizeof r);
            Ask(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(rect.At()));
            rect.Read(&r, sizeof r);
            if (!ClickWindowAt(tabs, (r.left + r.right) / 2, (r.top + r.bottom) / 2))
                return false;
            // Success needs the control to report index i as selected within 20000; a failed click
            // gives false at once.
            return PumpUntil([&] { return Ask(tabs, TCM_GETCURSEL) == static_cast<LRESULT>(i); }, 20000);
        }
    }
    return false;
}

// A field given its value: typed into an edit, or a choice's item taken with keys from its
// dropped list (its text is then what the file must hold).
std::string Fill(HWND field, const std::string& typed, std::string& holds)
{
    // Returns a text saying why the field failed; a missing field from Field ends up here.
    if (!field)
        return "the field cannot be found";
    // Style & 3 isolates the combo type (CBS_SIMPLE 1, CBS_DROPDOWN 2, CBS_DROPDOWNLIST 3). An
    // item is chosen for a drop-down list, or for any choice given no text; otherwise the text is
    // typed.
    if (SameText(WindowClass(field), "ComboBox") && (typed.empty() || (GetWindowLongA(field, GWL_STYLE) & 3) == CBS_DROPDOWNLIST)) {
        // The list dropped with a click on its arrow, as a person opens it; an editable one too.
        const RECT r = BoundsOnScreen(field);
        // The point is relative to the choice: 8 pixels left of its right edge and halfway down,
        // where its arrow is. Two Down keys pick an item, and a non-empty reply from
        // ChooseWithKeys is taken as the failure.
        if (std::string chosen = ChooseWithKeys(field, {VK_DOWN, VK_DOWN}, POINT{r.right - r.left - 8, (r.bottom - r.top) / 2});
            !chosen.empty())
            return "the choice: " + chosen;
        // The expectation becomes whatever the choice shows after the keys, not a fixed value; an
        // empty text counts as nothing chosen.
        holds = RemoteText(field);
        return Expect(!holds.empty(), "nothing was chosen");
    }
    // For an editable choice the text goes into its first child, its inner edit. holds is set
    // before typing, so the caller has its expectation even when typing fails.
    const HWND edit = SameText(WindowClass(field), "ComboBox") ? GetWindow(field, GW_CHILD) : field;
    holds = typed;
    return Expect(edit && TypeInto(edit, typed), "the text was not taken");
}

// The text of an INFO chunk as the tag reader finds it in the file; why not when it cannot.
std::string InfoChunk(const std::string& file, const char* id, std::string& text)
{
    // The file is read afresh each time, and a nonzero reader code is returned inside the message.
    TExtAviINFO_tags tags;
    if (const int code = ReadAviInfoTags(file, tags); code != 0)
        return "the tag reader cannot read the file (" + std::to_string(code) + ")";
    // The position of id in AviInfoIDs is the index passed to tags.Field. The wide text is
    // narrowed so that it compares with the narrow values typed; an id not in the table gives a
    // message.
    for (int n = 0; n < TExtAviINFO_tags::Count; ++n)
        if (std::string(AviInfoIDs[static_cast<size_t>(n)]) == id) {
            text = WideToAnsi(tags.Field(n));
            return {};
        }
    return std::string("no chunk id ") + id;
}

// One AVI field to walk. An empty Value makes Fill pick an item from the field's list instead of
// typing.
struct TField {
    const char* Page;  // a tab of the AVI page
    // The label text that Field matches exactly; a caption that differs from the window's label
    // leaves the field unfound.
    const char* Caption;
    const char* Id;     // the INFO chunk it is saved in
    const char* Value;  // typed; none: an item of its list chosen
};

// The AVI page's fields, each with a value of its own that the saved chunk must hold; the
// numbers are ones a file of this size does not hold by chance in its INFO list.
const TField kAviFields[] = {
    {"Primary", "Title", "INAM", "Walk INAM"},          {"Primary", "Director", "IART", "Walk IART"},
    {"Primary", "Copyright", "ICOP", "Walk ICOP"},      {"Primary", "Product", "IPRD", ""},
    {"Primary", "Genre", "IGNR", ""},                   {"Primary", "Subject", "ISBJ", "Walk ISBJ"},
    {"Primary", "Keywords", "IKEY", "Walk IKEY"},       {"Primary", "Comments", "ICMT", "Walk ICMT"},
    {"Primary", "Creation Date", "ICRD", "Walk ICRD"},  {"Primary", "Secondary Genre", "ISGN", ""},
    {"Movie Credits", "Written by", "IWRI", "Walk IWRI"}, {"Movie Credits", "Produced by", "IPRO", "Walk IPRO"},
    {"Movie Credits", "Prod. Designer", "IPDS", "Walk IPDS"}, {"Movie Credits", "Music by", "IMUS", "Walk IMUS"},
    {"Movie Credits", "Production", "ISTD", "Walk ISTD"}, {"Movie Credits", "Commission by", "ICMS", "Walk ICMS"},
    {"Movie Credits", "Language", "ILNG", ""},          {"Movie Credits", "Starring", "ISTR", "Walk ISTR"},
    {"Movie Credits", "Cinematographer", "ICNM", "Walk ICNM"}, {"Movie Credits", "Edited by", "IEDT", "Walk IEDT"},
    {"Movie Credits", "Costume Design", "ICDS", "Walk ICDS"}, {"Movie Credits", "Contry", "ICNT", "Walk ICNT"},
    {"Movie Credits", "Distributed by", "IDST", "Walk IDST"}, {"Movie Credits", "Rating", "IRTD", ""},
    {"Additional", "Software", "ISFT", "Walk ISFT"},    {"Additional", "Ripped by", "IENG", "Walk IENG"},
    {"Additional", "Internet URL", "IWEB", "Walk IWEB"}, {"Additional", "Digit. Date", "IDIT", "Walk IDIT"},
    {"Additional", "Encoded by", "ITCH", "Walk ITCH"},  {"Additional", "Part", "IPRT", "3817"},
    {"Additional", "From", "IFRM", "6293"},             {"Additional", "Source from", "ISRF", ""},
    {"Additional", "Source", "ISRC", "Walk ISRC"},      {"Additional", "Medium", "IMED", ""},
    {"Additional", "Location", "IARL", "Walk IARL"},    {"Additional", "More Info URL", "IMIU", "Walk IMIU"},
    {"Additional", "Additional Info", "IMIT", "Walk IMIT"}, {"Other", "Dimensions", "IDIM", "Walk IDIM"},
    {"Other", "Palette", "IPLT", "Walk IPLT"},          {"Other", "Resolution", "IDPI", "Walk IDPI"},
    {"Other", "Sharpness", "ISHP", "Walk ISHP"},        {"Other", "Brightness", "ILGT", "Walk ILGT"},
    {"Other", "Cropped", "ICRP", "Walk ICRP"},          {"Other", "Logo URL", "ILGU", "Walk ILGU"},
    {"Other", "Logo Icon URL", "ILIU", "Walk ILIU"},    {"Other", "Watermark URL", "IWMU", "Walk IWMU"},
    {"Other", "Banner Image URL", "IMBI", "Walk IMBI"}, {"Other", "Banner URL", "IMBU", "Walk IMBU"},
};

// The ID3v2 group's fields (the ID3v1 group's are its first seven, with a choice of genre).
const char* const kId3Fields[] = {"Track #", "Title", "Artist", "Album", "Year", "Genre", "Comment",
                                  "Composer", "Orig. Artist", "Copyright", "URL", "Encoded by"};

// The info window that the rows share, opened when it is not there.
HWND Info(const TWalk& w)
{
    // A wait of 0 only looks for a window already there. The rows share it, so one row's typed
    // value is still in the window when the next runs, until a row closes it.
    const HWND shown = w.Player.WaitForWindow("TPvlForm", "InfoForm", 0);
    return shown && IsWindowVisible(shown) ? shown : OpenInfo(w);
}

}  // namespace

TEST_F(PlayerWalk, InformationWindowAviPages)
{
    const std::string clip = Install.Media("clip_10min.avi", "walk info.avi");
    // Stops the test when the player does not start with the clip.
    ASSERT_NO_FATAL_FAILURE(StartWith({clip}));

    // Rows run in order: open, type and Cancel, one row per AVI field, then Apply and close.
    std::vector<TWalkRow> rows = {
        {"main window", "PaintBox (title box)", "double click", "the information window opens on the AVI page",
         [](TWalk& w) {
             // The first row opens the window itself rather than reusing one through Info.
             const HWND info = OpenInfo(w);
             if (!info)
                 return std::string("it does not open");
             w.Shot("info-avi");
             // Director is a field of the Primary tab in kAviFields, so finding it shows the AVI
             // page is up.
             return Expect(Field(info, "Director") != nullptr, "the AVI page does not show");
         }},
        {"information window", "Cancel", "a title typed, Cancel", "the window goes; nothing is written",
         [&](TWalk& w) {
             const HWND info = Info(w);
             if (!info)
                 return std::string("it does not open");
             std::string holds;
             // Failure texts are joined, so a failed Fill still lets Cancel be pressed and
             // checked.
             std::string outcome = Fill(Field(info, "Title"), "Cancelled title", holds);
             outcome += Expect(TWalk::PressButton(info, "Cancel"), "no Cancel");
             outcome += Expect(PumpUntil([&] { return !IsWindowVisible(info); }, 5000), "it stays");
             // The check is registered now and run after the player has let the file go; the
             // cancelled text must be absent.
             w.AfterClose([clip] { return Expect(!FileHolds(clip, "Cancelled title", 0), "the file holds the cancelled title"); });
             return outcome;
         }},
    };
    // One row per entry. The entry is copied into each lambda, so every row keeps its own page,
    // caption, id and value.
    for (const TField& field : kAviFields)
        rows.push_back({"information window: AVI", field.Caption, field.Value[0] ? "typed" : "an item chosen",
                        "its INFO chunk, read back from the saved file, holds it", [&clip, field](TWalk& w) {
                            const HWND info = Info(w);
                            if (!info)
                                return std::string("the window does not open");
                            // The tab has to be chosen first, because Field only finds visible
                            // windows.
                            if (!ChooseTab(info, field.Page))
                                return std::string("the tab \"") + field.Page + "\" cannot be chosen";
                            std::string holds;
                            // holds becomes the typed value, or the text of the item chosen.
                            const std::string outcome = Fill(Field(info, field.Caption), field.Value, holds);
                            // holds and field are copied into the check because this row's locals
                            // are gone before the check runs.
                            w.AfterClose([&clip, holds, field] {
                                std::string saved;
                                const std::string why = InfoChunk(clip, field.Id, saved);
                                // A failed read makes why non-empty and the Expect condition true,
                                // so only why is reported. Otherwise the chunk must equal holds:
                                // INAM typed "Walk INAM" and saved as "Walk INAM" gives an empty
                                // result.
                                return why + Expect(!why.empty() || saved == holds,
                                                    std::string(field.Id) + " holds \"" + saved + "\", not \"" + holds + "\"");
                            });
                            return outcome;
                        }});
    // Apply comes after every field row, so the window it closes holds all of their values.
    const std::vector<TWalkRow> more = {
        {"information window", "Apply", "click", "the tags are written as with OK (the rows above); the window goes",
         [](TWalk& w) {
             const HWND info = Info(w);
             if (!info)
                 return std::string("the window does not open");
             w.Shot("info-avi-other");
             // A missing Apply is reported, and the wait for the window to go still runs.
             std::string outcome = Expect(TWalk::PressButton(info, "Apply"), "no Apply");
             return outcome + Expect(PumpUntil([&] { return !IsWindowVisible(info); }, 10000), "it stays");
         }},
        {"main window", "Image326 (close)", "click", "the player ends and lets the file go", CloseByFace},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    // The AVI walk runs under the name "info-avi".
    RunWalk("info-avi", Walk, rows);
}

TEST_F(PlayerWalk, InformationWindowId3Page)
{
    const std::string song = Install.Media("tone.mp3", "walk song.mp3");
    Walk.Clips = {song};
    // The path is quoted because "walk song.mp3" holds a space and must stay one argument.
    Player.Start("\"" + song + "\"");
    Walk.Main = Player.WaitForMainWindow();
    ASSERT_NE(Walk.Main, nullptr);
    // The walk needs the song playing as entry 0; otherwise the test stops here.
    ASSERT_TRUE(EntryPlays(Player, 0)) << "the file plays";

    // Ticks "ID3v1 Tag" where the file has none yet: the group's fields follow the box.
    const auto tickV1 = [](HWND info) {
        // Clicks only when the box is not ticked, so a second call leaves it ticked. A missing box
        // is returned as null with nothing clicked.
        const HWND box = TWalk::Child(info, "Button", "ID3v1 Tag");
        if (box && SendMessageA(box, BM_GETCHECK, 0, 0) != BST_CHECKED)
            ClickWindow(box);
        return box;
    };
    std::vector<TWalkRow> rows = {
        {"main window", "PaintBox (title box)", "double click", "the information window opens on the ID3 page",
         [](TWalk& w) {
             const HWND info = OpenInfo(w);
             if (!info)
                 return std::string("it does not open");
             w.Shot("info-id3");
             // The ID3v2 group exists only on the ID3 page.
             return Expect(Group(info, "ID3v2") != nullptr, "the ID3 page does not show");
         }},
        {"information window", "CheckBox1 \"ID3v1 Tag\"", "click (the file has no ID3v1 tag)", "the group's fields enabled",
         [&](TWalk& w) {
             const HWND info = Info(w);
             const HWND group = info ? Group(info, "ID3v1") : nullptr;
             if (!group)
                 return std::string("no ID3v1 group");
             const HWND title = Field(group, "Title");
             // The row demands that the fields were disabled before the tick, which holds only
             // while the file has no ID3v1 tag.
             const bool was = IsWindowEnabled(title) != FALSE;
             tickV1(info);
             return Expect(!was && PumpUntil([&] { return IsWindowEnabled(title) != FALSE; }, 2000), "the fields do not follow the box");
         }},
        {"information window", "Button4 \"Copy to ID3v2 ->\"", "a title typed in ID3v1, click", "the ID3v2 title takes it",
         [](TWalk& w) {
             const HWND info = Info(w);
             const HWND v1 = info ? Group(info, "ID3v1") : nullptr;
             const HWND v2 = info ? Group(info, "ID3v2") : nullptr;
             if (!v1 || !v2)
                 return std::string("no groups");
             std::string holds;
             // Types into the ID3v1 title, presses the copy button, then waits up to 2000 for the
             // ID3v2 title to show the same text.
             std::string outcome = Fill(Field(v1, "Title"), "Copied title", holds);
             outcome += Expect(TWalk::PressButton(info, "Copy to ID3v2 ->"), "no button");
             return outcome + Expect(PumpUntil([&] { return RemoteText(Field(v2, "Title")) == "Copied title"; }, 2000),
                                     "the ID3v2 title is \"" + RemoteText(Field(v2, "Title")) + "\"");
         }},
        {"information window", "Cancel", "click", "the window goes; nothing is written",
         [&song](TWalk& w) {
             // This Cancel discards the copied title, and its check after close requires the file
             // not to hold it.
             const HWND info = Info(w);
             if (!info)
                 return std::string("the window does not open");
             std::string outcome = Expect(TWalk::PressButton(info, "Cancel"), "no Cancel");
             // The check is registered before the wait, so it is kept even when the window stays.
             w.AfterClose([&song] { return Expect(!FileHolds(song, "Copied title", 0), "the file holds the cancelled title"); });
             return outcome + Expect(PumpUntil([&] { return !IsWindowVisible(info); }, 5000), "it stays");
         }},
    };
    // ID3v2 first: its fields are then copied into ID3v1, whose own are typed after.
    for (const char* caption : kId3Fields)
        rows.push_back({"information window: ID3v2", caption, "typed", "the saved tag holds it", [&song, caption](TWalk& w) {
                            // Each of these rows fills one ID3v2 field in the reopened window.
                            const HWND info = Info(w);
                            const HWND group = info ? Group(info, "ID3v2") : nullptr;
                            if (!group)
                                return std::string("no ID3v2 group");
                            // Year gets "1999", Track # gets "7/12", and every other field "v2 "
                            // plus its caption, such as "v2 Composer". The copy row further on
                            // waits for "v2 Title".
                            const std::string value =
                                std::string(caption) == "Year" ? "1999" : std::string(caption) == "Track #" ? "7/12" : std::string("v2 ") + caption;
                            std::string holds;
                            const std::string outcome = Fill(Field(group, caption), value, holds);
                            // After close the file must hold the value that Fill reported.
                            w.AfterClose([&song, holds] { return Expect(FileHolds(song, holds, 0), "the file does not hold \"" + holds + "\""); });
                            return outcome;
                        }});
    rows.push_back({"information window", "Button5 \"<- Copy from ID3v2\"", "click", "the ID3v1 fields take the ID3v2 ones",
                    [&](TWalk& w) {
                        const HWND info = Info(w);
                        const HWND group = info ? Group(info, "ID3v1") : nullptr;
                        if (!group)
                            return std::string("no ID3v1 group");
                        // The window is the one reopened after Cancel; the box is ticked only if
                        // it is not, so the copy has an enabled group to fill.
                        tickV1(info);
                        if (!TWalk::PressButton(info, "<- Copy from ID3v2"))
                            return std::string("no button");
                        // "v2 Title" was typed by the ID3v2 Title row above, so it shows that the
                        // copy took the ID3v2 values.
                        return Expect(PumpUntil([&] { return RemoteText(Field(group, "Title")) == "v2 Title"; }, 2000),
                                      "the ID3v1 title is \"" + RemoteText(Field(group, "Title")) + "\"");
                    }});
    // These typed values replace the ones just copied, such as "v1 Title" over "v2 Title".
    for (const char* caption : {"Title", "Artist", "Album", "Comment"})
        rows.push_back({"information window: ID3v1", caption, "typed", "the saved tag holds it", [&song, caption](TWalk& w) {
                            const HWND info = Info(w);
                            const HWND group = info ? Group(info, "ID3v1") : nullptr;
                            if (!group)
                                return std::string("no ID3v1 group");
                            std::string holds;
                            const std::string outcome = Fill(Field(group, caption), std::string("v1 ") + caption, holds);
                            w.AfterClose([&song, holds] { return Expect(FileHolds(song, holds, 0), "the file does not hold \"" + holds + "\""); });
                            return outcome;
                        }});
    const std::vector<TWalkRow> more = {
        {"information window: ID3v1", "Track # and Year", "typed", "the saved record holds them",
         [&song](TWalk& w) {
             const HWND info = Info(w);
             const HWND group = info ? Group(info, "ID3v1") : nullptr;
             if (!group)
                 return std::string("no ID3v1 group");
             std::string a, b;
             // Both results are joined; the expectations a and b go unused because the check below
             // reads the raw record.
             std::string outcome = Fill(Field(group, "Track #"), "9", a) + Fill(Field(group, "Year"), "1998", b);
             w.AfterClose([&song] {
                 const std::vector<uint8_t> bytes = ReadAll(song);
                 // A file shorter than 128 bytes cannot end in an ID3v1 record.
                 if (bytes.size() < 128)
                     return std::string("no record");
                 // The record is the file's last 128 bytes: "TAG" first, the year at offset 93,
                 // the track in the next-to-last byte. Example: a 5000-byte file has its record at
                 // 4872, the year at 4965 to 4968 and the track at 4998, which must be 9.
                 const std::string record(bytes.end() - 128, bytes.end());
                 return Expect(record.starts_with("TAG") && record.substr(93, 4) == "1998" && bytes[bytes.size() - 2] == 9,
                               "the record does not hold the year and track");
             });
             return outcome;
         }},
        {"information window: ID3v1", "Genre", "the first item chosen", "the saved record's genre byte is 0 (\"Blues\")",
         [&song](TWalk& w) {
             const HWND info = Info(w);
             const HWND group = info ? Group(info, "ID3v1") : nullptr;
             const HWND genre = group ? Field(group, "Genre") : nullptr;
             if (!genre)
                 return std::string("the choice cannot be found");
             // Home picks the first item of the list, and a non-empty reply is the failure.
             if (std::string chosen = ChooseWithKeys(genre, {VK_HOME}); !chosen.empty())
                 return "the choice: " + chosen;
             w.AfterClose([&song] {
                 const std::vector<uint8_t> bytes = ReadAll(song);
                 // The last byte of the record is the genre index, and the first item must save as
                 // 0.
                 return Expect(bytes.size() >= 128 && bytes.back() == 0, "the genre byte is not 0");
             });
             // Waits until the choice shows "Blues".
             return Expect(PumpUntil([&] { return RemoteText(genre) == "Blues"; }, 20000),
                           "the choice shows \"" + RemoteText(genre) + "\"");
         }},
        {"information window", "CheckBox2 \"ID3v2 Tag\"", "click twice", "the group's fields disabled, then enabled again",
         [](TWalk& w) {
             const HWND info = Info(w);
             const HWND group = info ? Group(info, "ID3v2") : nullptr;
             const HWND box = info ? TWalk::Child(info, "Button", "ID3v2 Tag") : nullptr;
             if (!group || !box)
                 return std::string("no box");
             const HWND title = Field(group, "Title");
             // Unticking must disable the group and ticking again enable it, which leaves the box
             // as it was before this row.
             ClickWindow(box);
             std::string outcome = Expect(PumpUntil([&] { return !IsWindowEnabled(title); }, 2000), "the fields stay enabled");
             ClickWindow(box);
             return outcome + Expect(PumpUntil([&] { return IsWindowEnabled(title) != FALSE; }, 2000), "the fields stay disabled");
         }},
        {"information window", "OK", "click", "the window goes; the tags are written (the rows above)",
         [](TWalk& w) {
             const HWND info = Info(w);
             if (!info)
                 return std::string("the window does not open");
             w.Shot("info-id3-filled");
             // OK closes the window; the field rows' checks after close then look for the typed
             // tags in the file.
             std::string outcome = Expect(TWalk::PressButton(info, "OK"), "no OK");
             return outcome + Expect(PumpUntil([&] { return !IsWindowVisible(info); }, 10000), "it stays");
         }},
        {"main window", "Image326 (close)", "click", "the player ends and lets the file go", CloseByFace},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    // The ID3 walk runs under the name "info-id3".
    RunWalk("info-id3", Walk, rows);
}
