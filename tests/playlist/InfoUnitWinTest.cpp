// The information window with its real controls under Wine, on small tag files: what it
// shows, and what its save leaves in the file.
#include "playlist/InfoUnit.h"

#include "framework/ComboBox.h"
#include "framework/PageControl.h"
#include "framework/Spin.h"
#include "framework/StdCtrls.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/TagWriter.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/ScreenCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pvltest;

namespace {

// Used as the TPE1 body so the save test can compare this frame byte for byte and show that a
// frame in this encoding survives untouched when the form saves other edits.
const TBytes kUtf16Artist = {1, 0xFF, 0xFE, 'Z', 0, 0x3A, 0x04, 'e', 0, 0, 0};  // "Z", a Cyrillic letter, "e"
// The length 27 is passed explicitly, so the zero bytes inside the literal stay part of the data;
// a plain C string would end at the first zero.
const TBytes kPicture = Bytes(std::string_view("\0image/png\0\x03\0\x89PNG-not-really", 27));

// Builds an ID3v2 tag of the given major version with Latin-1 title, genre and year frames, the
// UTF-16 artist, the picture, and 64 zero bytes of padding after the frames; the padding lets a
// save check that the audio still begins past the tag's end.
TBytes Id3v2Tag(int version, const std::string& title)
{
    // The genre "(17)Rock" carries both a list number and a name, so a reader can show index 17
    // and the text "Rock" together.
    return Id3Tag(version, 0,
                  Id3Frame(version, "TIT2", Latin1Text(title)) + Id3Frame(version, "TPE1", kUtf16Artist) +
                      Id3Frame(version, "APIC", kPicture) + Id3Frame(version, "TCON", Latin1Text("(17)Rock")) +
                      Id3Frame(version, "TYER", Latin1Text("1999")) + Repeated({0}, 64));
}

// Audio payload whose bytes are compared whole after each save to prove the tag writer never
// touches them.
const TBytes kAudio = AudioBytes(6000, 7);
// ID3v1 record with track 5 and genre 17; the track sits in the last comment byte, which is why
// the save test reads Comment[29].
const TBytes kV1 = Id3v1Record("V1 title", "V1 artist", "V1 album", "1998", "v1 comment", 5, 17);

// The bytes of the first chunk (or list of that type) with that id, header included.
TBytes ChunkOf(const TBytes& file, std::string_view id)
{
    // The search starts at offset 12, past the RIFF header (tag, size and form type), so the
    // file's own header is never matched.
    const auto at = std::search(file.begin() + 12, file.end(), id.begin(), id.end());
    if (at == file.end())
        return {};
    size_t start = static_cast<size_t>(at - file.begin());
    // For a list, the id found is the list type, which follows the 4-byte LIST tag and the 4-byte
    // size, so the start moves back 8 to take the whole list.
    if (id == "movi" || id == "INFO")
        start -= 8;  // the list's header
    // Little-endian size read from the 4 bytes after the id; the top byte is widened to uint32_t
    // first, because an int shift of a byte of 0x80 or more by 24 would overflow.
    const uint32_t size = file[start + 4] | file[start + 5] << 8 | file[start + 6] << 16 | uint32_t(file[start + 7]) << 24;
    // The 8 header bytes are added to the size, and the result is clamped to the file's end; for
    // example, size 100 at start 200 gives the 108 bytes 200..307, or fewer if the file is
    // shorter.
    return Slice(file, start, std::min<size_t>(size + 8, file.size() - start));
}

std::string FrameText(const std::string& file, const char* id)
{
    Tid3v2tag tag;
    // A load result of 0x100 or more is treated as a failed read of the tag.
    if (tag.LoadFromFile(file, 0) >= 0x100)
        return "<no tag>";
    std::string text;
    return tag.GetTextFrame(id, text) == 0 ? text : "<none>";
}

// Returns the raw body of the first frame with this id, or empty if there is none; it is used to
// compare frames the form should not rewrite.
TBytes FrameData(const std::string& file, const char* id)
{
    Tid3v2tag tag;
    tag.LoadFromFile(file, 0);
    // Frames are numbered from 1 up to and including Count.
    for (int i = 1; i <= tag.Frames.Count(); ++i)
        if (tag.Frames.ID(i) == id)
            return tag.Frames.Data(i);
    return {};
}

class InfoFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.ShowExceptions = false;
        // Each test gets a new form from the application object, which is declared before the form
        // pointer and so is built first.
        Form = app.CreateForm<TInfoForm>();
    }
    // The form is hidden after every test, so the next ShowFor starts from a hidden window.
    void TearDown() override { Form->Hide(); }

    // What the main window does: read the file's tags (the engine, at open), then show.
    void ShowFor(const std::string& file)
    {
        uint8_t kind = 0;
        TSimpleTag tag;
        // The tags are read before SetFile and Show, so the controls are filled from this file's
        // tags when the window appears.
        Form->ReadSimpleTags(file, kind, tag);
        Form->SetFile(file, kind);
        Form->Show();
        // Runs the pending window messages, so handles, enabled states and page selection are
        // settled before any check reads them.
        app.ProcessMessages();
    }
    // Writes the bytes into the test's temporary folder and returns the full path; reusing a name
    // overwrites the file.
    std::string Make(const std::string& name, const TBytes& bytes)
    {
        const std::string file = Dir.File(name);
        WriteAll(file, bytes);
        return file;
    }

    TApplication app;
    TInfoForm* Form = nullptr;
    TTempDir Dir;
};

}  // namespace

// A file with both tags opens on the ID3 page with both groups ticked; the v2 genre shows as index
// 17 and the text "Rock", and the v1 controls are enabled.
TEST_F(InfoFormTest, ShowsBothID3GroupsOnTheID3Page)
{
    const std::string file = Make("a.mp3", Id3v2Tag(3, "Old title") + kAudio + kV1);
    ShowFor(file);
    EXPECT_EQ(Form->PageControl1->ActivePage(), Form->ID3Sheet);
    EXPECT_TRUE(Form->CheckBox1->Checked());
    EXPECT_TRUE(Form->CheckBox2->Checked());
    EXPECT_EQ(Form->V1Title->Text(), "V1 title");
    EXPECT_EQ(Form->V1Track->Text(), "5");
    EXPECT_EQ(Form->V1Year->Value(), 1998);
    EXPECT_EQ(Form->V1Genre->ItemIndex(), 17);
    EXPECT_EQ(Form->V1Comment->Text(), "v1 comment");
    EXPECT_EQ(Form->V2Title->Text(), "Old title");
    EXPECT_EQ(Form->V2Year->Value(), 1999);
    EXPECT_EQ(Form->V2Genre->ItemIndex(), 17);
    EXPECT_EQ(Form->V2Genre->Text(), "Rock");
    EXPECT_TRUE(IsWindowEnabled(Form->V1Title->Handle()));
}

TEST_F(InfoFormTest, SaveWritesTheEditsAndKeepsAudioAndUntouchedFrames)
{
    // Both tag versions are run through the same edit and save; the same file name is rewritten
    // each time, so each pass starts from a fresh file.
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        const std::string file = Make("a.mp3", Id3v2Tag(version, "Old title") + kAudio + kV1);
        const TBytes artistBefore = FrameData(file, "TPE1");
        const TBytes pictureBefore = FrameData(file, "APIC");
        ShowFor(file);
        Form->V2Title->SetText("New title");
        Form->V1Title->SetText("New v1 title");
        Form->V2Genre->SetText("My own genre");
        ASSERT_TRUE(Form->SaveTags(file, tkID3));

        EXPECT_EQ(FrameText(file, "TIT2"), "New title");
        EXPECT_EQ(FrameText(file, "TCON"), "My own genre");
        // TYER was not edited and must keep its value, while the edited title and the free-text
        // genre must be written.
        EXPECT_EQ(FrameText(file, "TYER"), "1999");
        EXPECT_EQ(FrameData(file, "TPE1"), artistBefore);  // UTF-16, untouched
        EXPECT_EQ(FrameData(file, "APIC"), pictureBefore);
        TID3v1Tag v1;
        ASSERT_TRUE(ReadID3v1Tag(file, v1));
        EXPECT_EQ(std::string(v1.Title), "New v1 title");
        EXPECT_EQ(std::string(v1.Year, 4), "1998");
        // Byte 29 of the v1 comment holds the track, and it must still be 5 after only the v1
        // title was changed.
        EXPECT_EQ(v1.Comment[29], 5);
        EXPECT_EQ(v1.Genre, 17);
        const TBytes after = ReadAll(file);
        ASSERT_GE(after.size(), kAudio.size() + 128);
        Tid3v2tag tag;
        ASSERT_LT(tag.LoadFromFile(file, 0), 0x100);
        // The audio is located by counting back from the end: the 128-byte v1 record, then the
        // audio length. It must equal kAudio exactly.
        const size_t audioAt = after.size() - 128 - kAudio.size();
        EXPECT_EQ(Slice(after, audioAt, kAudio.size()), kAudio);
        // The rewritten v2 tag (10-byte header plus TagSize) must end at or before the audio
        // start, so no tag byte overlaps it.
        EXPECT_GE(audioAt, tag.TagSize + 10);
        // Hidden here so that the next pass's ShowFor shows the window for the rewritten file.
        Form->Hide();
    }
}

// With title, year and comment all emptied, the save removes the whole v2 tag, padding included,
// so the file becomes exactly the audio followed by the v1 record.
TEST_F(InfoFormTest, ClearingEveryID3v2FieldRemovesTheTag)
{
    const std::string file = Make("a.mp3", Id3Tag(3, 0, Id3Frame(3, "TIT2", Latin1Text("T")) + Id3Frame(3, "TYER", Latin1Text("2001")) +
                                                            Id3Frame(3, "COMM", Bytes(std::string_view("\0ENGNone\0Hi", 11)))) +
                                               kAudio + kV1);
    ShowFor(file);
    ASSERT_TRUE(Form->CheckBox2->Checked());
    Form->V2Title->SetText("");
    Form->V2Year->SetValue(0);
    Form->V2Comment->Lines.Clear();
    ASSERT_TRUE(Form->SaveTags(file, tkID3));
    EXPECT_EQ(ReadAll(file), kAudio + kV1);
}

// Both groups are unticked for a; then, while the window is still open, b is read. The save must
// strip both tags from a only and leave b's bytes unchanged.
TEST_F(InfoFormTest, UntickingRemovesTheTagsOfThisFileOnly)
{
    const std::string a = Make("a.mp3", Id3v2Tag(3, "A title") + kAudio + kV1);
    const TBytes bBytes = Id3v2Tag(4, "B title") + AudioBytes(3000, 9) + Id3v1Record("B", "B", "B", "2000", "", 0, 3);
    const std::string b = Make("b.mp3", bBytes);
    ShowFor(a);
    Form->CheckBox1->SetChecked(false);
    Form->CheckBox2->SetChecked(false);
    // The engine moves on to the next entry while the window is open.
    uint8_t kind = 0;
    TSimpleTag simple;
    Form->ReadSimpleTags(b, kind, simple);
    ASSERT_TRUE(Form->SaveTags(a, tkID3));
    EXPECT_EQ(ReadAll(a), kAudio);
    EXPECT_EQ(ReadAll(b), bBytes);
}

// The save to a must use a's tags with the album edit added; b's TCOM, read later, must not appear
// in a.
TEST_F(InfoFormTest, SaveNeverWritesTheTagsOfTheFileReadLater)
{
    const std::string a = Make("a.mp3", Id3v2Tag(3, "A title") + kAudio);
    const std::string b = Make("b.mp3", Id3Tag(3, 0, Id3Frame(3, "TIT2", Latin1Text("B title")) +
                                                         Id3Frame(3, "TCOM", Latin1Text("B composer"))) + kAudio);
    ShowFor(a);
    uint8_t kind = 0;
    TSimpleTag simple;
    Form->ReadSimpleTags(b, kind, simple);
    Form->V2Album->SetText("Album");
    ASSERT_TRUE(Form->SaveTags(a, tkID3));
    EXPECT_EQ(FrameText(a, "TIT2"), "A title");
    EXPECT_EQ(FrameText(a, "TALB"), "Album");
    EXPECT_EQ(FrameText(a, "TCOM"), "<none>");
}

TEST_F(InfoFormTest, ADamagedID3v2TagStays)
{
    // The second frame id is not a valid frame id, so the tag does not load; the probe asserts
    // this before the window is shown.
    const TBytes damaged = Id3Tag(3, 0, Id3Frame(3, "TIT2", Latin1Text("T")) + Bytes("t!t2\0\0\0\x05\0\0hello"));
    const std::string file = Make("a.mp3", damaged + kAudio + kV1);
    Tid3v2tag probe;
    ASSERT_GE(probe.LoadFromFile(file, 0), 0x100);
    ShowFor(file);
    // An unreadable v2 tag leaves its group unticked; the save below must keep the damaged tag and
    // the audio byte for byte and change only the v1 album.
    EXPECT_FALSE(Form->CheckBox2->Checked());
    Form->V1Album->SetText("Changed");
    ASSERT_TRUE(Form->SaveTags(file, tkID3));
    const TBytes after = ReadAll(file);
    EXPECT_EQ(Slice(after, 0, damaged.size() + kAudio.size()), damaged + kAudio);
    TID3v1Tag v1;
    ASSERT_TRUE(ReadID3v1Tag(file, v1));
    EXPECT_EQ(std::string(v1.Album), "Changed");
}

TEST_F(InfoFormTest, AReadOnlyFileGivesFalseAndStaysAsItWas)
{
    const TBytes bytes = Id3v2Tag(3, "Old") + kAudio + kV1;
    const std::string file = Make("a.mp3", bytes);
    ShowFor(file);
    Form->V2Title->SetText("New");
    // The save must return false while the file is read-only; the attribute is set back to normal
    // before the bytes are compared.
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(Form->SaveTags(file, tkID3));
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadAll(file), bytes);
    // A kind of 0 also gives false.
    EXPECT_FALSE(Form->SaveTags(file, 0));
}

// A file with only a v1 tag: the v2 group and its copy button start disabled. The click handlers
// are called directly after each SetChecked.
TEST_F(InfoFormTest, CheckBoxesEnableTheirGroupsAndCopyButtonsCopy)
{
    const std::string file = Make("a.mp3", kAudio + kV1);
    ShowFor(file);
    EXPECT_FALSE(Form->CheckBox2->Checked());
    EXPECT_FALSE(IsWindowEnabled(Form->V2Title->Handle()));
    EXPECT_FALSE(IsWindowEnabled(Form->Button5->Handle()));
    EXPECT_TRUE(IsWindowEnabled(Form->Button4->Handle()));
    Form->CheckBox2->SetChecked(true);
    Form->CheckBox2Click(nullptr);
    EXPECT_TRUE(IsWindowEnabled(Form->V2Title->Handle()));
    // Button4 copies the v1 fields into v2, including track, year and genre index.
    Form->Button4Click(nullptr);
    EXPECT_EQ(Form->V2Title->Text(), "V1 title");
    EXPECT_EQ(Form->V2Track->Text(), "5");
    EXPECT_EQ(Form->V2Year->Value(), 1998);
    EXPECT_EQ(Form->V2Genre->ItemIndex(), 17);
    Form->V2Genre->SetText("Typed");
    Form->V2Artist->SetText("Other");
    // Button5 copies v2 into v1; a typed genre that is not in the list leaves the v1 genre at
    // index -1.
    Form->Button5Click(nullptr);
    EXPECT_EQ(Form->V1Artist->Text(), "Other");
    EXPECT_EQ(Form->V1Genre->ItemIndex(), -1);
    Form->CheckBox1->SetChecked(false);
    Form->CheckBox1Click(nullptr);
    EXPECT_FALSE(IsWindowEnabled(Form->V1Title->Handle()));
    EXPECT_FALSE(IsWindowEnabled(Form->Button4->Handle()));

    // With v1 unticked and v2 ticked, the save writes the copied v2 fields and removes the v1
    // record, so ReadID3v1Tag then finds none.
    ASSERT_TRUE(Form->SaveTags(file, tkID3));
    EXPECT_EQ(FrameText(file, "TIT2"), "V1 title");
    EXPECT_EQ(FrameText(file, "TCON"), "Typed");
    TID3v1Tag v1;
    EXPECT_FALSE(ReadID3v1Tag(file, v1));
}

TEST_F(InfoFormTest, AviPageShowsEditsAndSavesInfoKeepingMovieAndIndex)
{
    // Works on a copy of a fixture AVI, so the fixture itself is never written.
    const std::string source = FixturePath("uncompressed.avi");
    ASSERT_FALSE(source.empty()) << "fixtures missing";
    const std::string file = Dir.File("movie.avi");
    WriteAll(file, ReadAll(source));
    TExtAviINFO_tags start;
    ASSERT_EQ(ReadAviInfoTags(file, start), 0);
    start.INAM = L"Film#hidden";
    start.IGNR = L"Not a listed genre";
    start.IPRT = L"one";
    // The INFO fields are first written through the library, so the window has a known title, an
    // unlisted genre and a number field to show.
    ASSERT_EQ(WriteAviInfoTags(file, start), 0);
    TBytes before = ReadAll(file);
    const TBytes marked = Bytes("Film#hidden");
    const auto at = std::search(before.begin(), before.end(), marked.begin(), marked.end());
    ASSERT_NE(at, before.end());
    // Byte 4 of "Film#hidden" is the '#', so the stored title becomes "Film", a zero, then
    // "hidden"; the window and the reader show only "Film".
    at[4] = 0;  // a text with a zero inside
    WriteAll(file, before);

    ShowFor(file);
    EXPECT_EQ(Form->PageControl1->ActivePage(), Form->AVISheet);
    // Maps an INFO id to its control through AviFieldIndex; the caller casts the result to the
    // control type that field uses.
    const auto control = [this](const char* id) { return Form->AviControls[static_cast<size_t>(AviFieldIndex(id))]; };
    EXPECT_EQ(static_cast<TEdit*>(control("INAM"))->Text(), "Film");
    EXPECT_EQ(static_cast<TComboBox*>(control("IGNR"))->Text(), "Not a listed genre");
    // ISFT keeps the fixture's own value, so only its first four characters are compared.
    EXPECT_EQ(static_cast<TEdit*>(control("ISFT"))->Text().substr(0, 4), "Lavf");
    static_cast<TEdit*>(control("IART"))->SetText("Director");
    static_cast<TComboBox*>(control("ILNG"))->SetText("German");
    ASSERT_TRUE(Form->SaveTags(file, tkAVI));

    TExtAviINFO_tags after;
    ASSERT_EQ(ReadAviInfoTags(file, after), 0);
    EXPECT_EQ(after.IART, L"Director");
    EXPECT_EQ(after.ILNG, L"German");
    EXPECT_EQ(after.INAM, L"Film");  // as the reader gives it
    EXPECT_EQ(after.IGNR, L"Not a listed genre");
    EXPECT_EQ(after.IPRT, L"one");
    EXPECT_EQ(after.ISFT, start.ISFT);
    const TBytes bytes = ReadAll(file);
    // The movie data list and the idx1 index must come out byte-identical after the INFO list is
    // rewritten.
    EXPECT_EQ(ChunkOf(bytes, "movi"), ChunkOf(before, "movi"));
    EXPECT_EQ(ChunkOf(bytes, "idx1"), ChunkOf(before, "idx1"));
    Form->Hide();

    // Every field cleared: no INFO list is left (a number box cleared is 0).
    after.IPRT = L"3";
    ASSERT_EQ(WriteAviInfoTags(file, after), 0);
    ShowFor(file);
    // The number field reads back as the spin value 3.
    EXPECT_EQ(static_cast<TSpinEdit*>(control("IPRT"))->Value(), 3);
    for (TWinControl* c : Form->AviControls) {
        // The spin box is tried first, so it is cleared by value (0), which counts as empty.
        if (auto* spin = dynamic_cast<TSpinEdit*>(c))
            spin->SetValue(0);
        else if (auto* edit = dynamic_cast<TEdit*>(c))
            edit->SetText("");
        else if (auto* combo = dynamic_cast<TComboBox*>(c))
            combo->SetText("");
        else if (auto* memo = dynamic_cast<TMemo*>(c))
            memo->Lines.Clear();
    }
    ASSERT_TRUE(Form->SaveTags(file, tkAVI));
    const TBytes cleared = ReadAll(file);
    // With every field empty, the save leaves no INFO list, and the movie data stays unchanged.
    EXPECT_TRUE(ChunkOf(cleared, "INFO").empty());
    EXPECT_EQ(ChunkOf(cleared, "movi"), ChunkOf(before, "movi"));
}

// OK, Cancel and Apply whole inside the window, and every control of each page laid out
// without overlap or a clipped caption.
TEST_F(InfoFormTest, ButtonsAndPagesLieWholeInsideTheWindow)
{
    ShowFor(Make("a.mp3", Id3v2Tag(3, "Old title") + kAudio + kV1));
    RECT client{};
    GetClientRect(Form->Handle(), &client);
    for (TButton* button : {Form->OKButton, Form->CancelButton, Form->ApplyButton}) {
        RECT r{};
        GetWindowRect(button->Handle(), &r);
        // Converts the button's screen rectangle (two points) into the form's client coordinates,
        // so it can be compared with the client rectangle.
        MapWindowPoints(nullptr, Form->Handle(), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_GE(r.top, client.top);
        EXPECT_LE(r.bottom, client.bottom) << button->Caption();
        // Each button must be exactly 25 pixels tall.
        EXPECT_EQ(r.bottom - r.top, 25) << button->Caption();
    }
    // Every layout fault on the form and on each tab page is reported separately, so one run shows
    // them all.
    for (const std::string& fault : LayoutFaults(Form->Handle()))
        ADD_FAILURE() << fault;
    for (TTabSheet* page : {Form->ID3Sheet, Form->AVISheet})
        for (const std::string& fault : LayoutFaults(page->Handle()))
            ADD_FAILURE() << page->Caption() << ": " << fault;
    RECT r{};
    GetWindowRect(Form->Handle(), &r);
    // Saves a screenshot of the window's area for a person to look at; it is not compared.
    SaveJpeg(CaptureScreen(TRect(r)), TRect(r), "info_window.jpg");
}
