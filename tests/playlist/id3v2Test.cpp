/*
 * Tests the ID3v2 tag reader and editor. Tags are assembled in memory from frame helpers, then
 * loaded through LoadFromBuffer or LoadFromFile and checked through the returned status word, the
 * frame index and the tag's header fields. Text, comment and user URL accessors are run on loaded
 * or empty tags, including frames that are encrypted, compressed, empty or badly formed.
 * Lower-level tests drive TFrameIndex directly for adding, deleting, range errors, change marks,
 * unsynchronisation and compression. Frames are numbered from 1 throughout, and each test builds
 * its own tag or index, so no state is shared between tests.
 */
#include "playlist/id3v2.h"

#include "tests/support/TagWriter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace pvltest;

namespace {

// The two flag bytes follow the frame header's order. As the cases below show, 2.3 format bits
// 0x80, 0x40 and 0x20 mark a compressed, an encrypted and a grouped frame.
TBytes Frame3(std::string_view id, const TBytes& data, uint8_t status = 0, uint8_t format = 0)
{
    return Id3Frame(3, id, data, status, format);
}

// In 2.4 the format bits sit elsewhere: the cases below use 0x40 for grouping, 0x02 for an
// unsynchronised frame and 0x01 for a data length indicator.
TBytes Frame4(std::string_view id, const TBytes& data, uint8_t status = 0, uint8_t format = 0)
{
    return Id3Frame(4, id, data, status, format);
}

// resize cuts the copy to exactly count bytes, or pads it with zeros if count is larger. The cases
// use it to make a tag whose declared size runs past the buffer.
TBytes FirstBytes(TBytes bytes, size_t count)
{
    bytes.resize(count);
    return bytes;
}

// Byte 4 is the revision, after the three mark bytes and the major version at index 3. Only the
// copy is changed.
TBytes WithRevision(TBytes tag, uint8_t revision)
{
    tag[4] = revision;
    return tag;
}

// Many cases append this frame, and "tag size past the end" uses Title.size() to land exactly one
// byte short of the declared end.
const TBytes Title = Frame3("TIT2", Latin1Text("Title"));

}  // namespace

TEST(Id3v2Load, StatusWordsForHeadersSizesAndFrames)
{
    const TBytes text = Latin1Text("abc");
    // Each case gives the bytes, the offset the tag is sought at, AcceptRevision, the expected
    // status word and the frames kept. Frames read before a fault stay loaded: "frame size past
    // the tag" keeps Title and still returns id3Corrupt. id3FileTooShort comes only when no byte
    // is left at the offset. Two junk bytes plus nine header bytes give id3NoTag instead. The
    // 65537 one-byte PRIV frames stop at 65536 with id3Corrupt.
    const struct {
        const char* name;
        TBytes file;
        int64_t offset;
        uint8_t acceptRevision;
        uint16_t status;
        int frames;
    } cases[] = {
        {"file ends at the offset", TBytes(5, 'x'), 5, 1, id3FileTooShort, 0},
        {"nine bytes after the offset", Bytes("xx") + FirstBytes(Id3Tag(3, 0, {}), 9), 2, 1, id3NoTag, 0},
        {"no ID3 mark", Bytes("ID4") + TBytes(7, 0) + Title, 0, 1, id3NoTag, 0},
        {"version byte 0xFF", Bytes("ID3\xFF") + TBytes(6, 0) + Title, 0, 1, id3NoTag, 0},
        {"size byte with its top bit", Bytes("ID3\x03") + TBytes{0, 0, 0, 0, 0x80, 0} + Title, 0, 1, id3NoTag, 0},
        {"version 2", Id3Tag(2, 0, Title), 0, 1, id3BadVersion, 0},
        {"revision refused", WithRevision(Id3Tag(4, 0, Frame4("TIT2", text)), 1), 0, 0, id3BadRevision, 0},
        {"revision accepted with a warning", WithRevision(Id3Tag(4, 0, Frame4("TIT2", text)), 1), 0, 1, id3WarnRevision, 1},
        {"unknown header flags", Id3Tag(3, 0x01, Title), 0, 1, id3WarnHeaderFlags, 1},
        {"tag at an offset", Bytes("junk") + Id3Tag(3, 0, Title), 4, 1, 0, 1},
        {"tag size past the end", FirstBytes(Id3Tag(3, 0, Title), 10 + Title.size() - 1), 0, 1, id3TagPastEnd, 0},
        {"hyphen in a frame id", Id3Tag(3, 0, Title + Frame3("TI-2", text)), 0, 1, id3BadFrameID, 1},
        {"frame size past the tag", Id3Tag(3, 0, Title + Bytes("TALB") + BigEndian32(100) + TBytes{0, 0} + text), 0, 1, id3Corrupt, 1},
        {"huge frame size", Id3Tag(3, 0, Title + Bytes("TALB") + BigEndian32(0xFFFFFFF0) + TBytes{0, 0} + text), 0, 1, id3Corrupt, 1},
        {"frame header at the very end", Id3Tag(3, 0, Title + Frame3("TALB", {})), 0, 1, id3Corrupt, 1},
        {"short block at the end", Id3Tag(3, 0, Title + Bytes("TAL")), 0, 1, id3Corrupt, 1},
        {"short block after announced padding", Id3Tag(3, 0x40, BigEndian32(6) + TBytes{0, 0} + BigEndian32(100) + Title + Bytes("TAL")), 0, 1, id3Corrupt, 1},
        {"compressed frame shorter than its size field", Id3Tag(3, 0, Frame3("TIT2", {1, 2}, 0, 0x80) + TBytes(10, 0)), 0, 1, id3WarnFrameDropped, 0},
        {"length indicator longer than the frame", Id3Tag(4, 0, Frame4("TIT2", {0, 0, 0}, 0, 0x01) + TBytes(10, 0)), 0, 1, id3WarnFrameDropped, 0},
        {"grouped frame without data", Id3Tag(4, 0, Frame4("TIT2", {}, 0, 0x40) + TBytes(10, 0)), 0, 1, id3WarnFrameDropped, 0},
        {"2.4 broken frame between good ones", Id3Tag(4, 0, Frame4("TIT2", text) + Frame4("TALB", {7}, 0, 0x01) + Frame4("TPE1", text) + TBytes(10, 0)), 0, 1, id3WarnFrameDropped, 2},
        {"2.3 broken frame between good ones", Id3Tag(3, 0, Title + Frame3("TALB", {1, 2}, 0, 0x80) + Frame3("TPE1", text) + TBytes(10, 0)), 0, 1, id3WarnFrameDropped, 2},
        {"2.4 extended header below 6", Id3Tag(4, 0x40, SyncSafe32(5) + TBytes{1, 0} + Frame4("TIT2", text)), 0, 1, id3Corrupt, 0},
        {"2.4 extended header without flag bytes", Id3Tag(4, 0x40, SyncSafe32(6) + TBytes{0, 0} + Frame4("TIT2", text)), 0, 1, id3Corrupt, 0},
        {"2.4 extended header beyond the tag", Id3Tag(4, 0x40, SyncSafe32(100) + TBytes{1, 0} + Frame4("TIT2", text)), 0, 1, id3Corrupt, 0},
        {"2.4 CRC item too short", Id3Tag(4, 0x40, SyncSafe32(11) + TBytes{1, 0x20, 4, 1, 2, 3, 4} + Frame4("TIT2", text)), 0, 1, id3Corrupt, 0},
        {"2.4 restrictions item missing", Id3Tag(4, 0x40, SyncSafe32(6) + TBytes{1, 0x10} + Frame4("TIT2", text)), 0, 1, id3Corrupt, 0},
        {"2.4 item longer than the header", Id3Tag(4, 0x40, SyncSafe32(8) + TBytes{1, 0x40, 9, 0} + Frame4("TIT2", text)), 0, 1, id3Corrupt, 0},
        {"2.3 padding other than announced", Id3Tag(3, 0x40, BigEndian32(6) + TBytes{0, 0} + BigEndian32(100) + Title + TBytes(20, 0)), 0, 1, id3WarnPadding, 1},
        {"more frames than any real tag", Id3Tag(3, 0, Repeated(Frame3("PRIV", {1}), 65537)), 0, 1, id3Corrupt, 65536},
        {"2.4 unknown extended flags", Id3Tag(4, 0x40, SyncSafe32(6) + TBytes{1, 0x01} + Frame4("TIT2", text)), 0, 1, id3WarnExtendedHeader, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tid3v2tag tag;
        // With AcceptRevision 0, an unknown revision yields id3BadRevision and no frames. With 1,
        // the same bytes load their frame under id3WarnRevision.
        tag.AcceptRevision = c.acceptRevision;
        // Zero means a clean load. The id3Warn codes still return their frames, while id3NoTag,
        // id3BadVersion and the 2.4 extended-header faults return none.
        EXPECT_EQ(tag.LoadFromBuffer(c.file, c.offset), c.status);
        EXPECT_EQ(tag.Frames.Count(), c.frames);
        // In both "broken frame between good ones" cases the middle frame is dropped and reading
        // resumes after it, so the survivors keep their order as frames 1 and 2.
        if (c.status == id3WarnFrameDropped && c.frames == 2) {
            EXPECT_EQ(tag.Frames.ID(1), "TIT2");
            EXPECT_EQ(tag.Frames.ID(2), "TPE1");
        }
    }
}

TEST(Id3v2Load, FilesLoadLikeBuffersAndReportTheirAttributes)
{
    TTempDir dir;
    Tid3v2tag tag;
    // Both a missing path and a path that names a directory answer id3NoFile.
    EXPECT_EQ(tag.LoadFromFile(dir.File("missing.mp3"), 0), id3NoFile);
    EXPECT_EQ(tag.LoadFromFile(dir.Path(), 0), id3NoFile);

    const std::string name = dir.File("a.mp3");
    // The body is Title plus 30 zero bytes of padding, followed by 500 bytes of audio that lie
    // outside the tag.
    WriteAll(name, Id3Tag(3, 0, Title + TBytes(30, 0)) + AudioBytes(500, 1));
    // The read-only attribute set here is reported back through tag.ReadOnly after loading.
    ASSERT_TRUE(FileSetAttr(name, faReadOnly));
    EXPECT_EQ(tag.LoadFromFile(name, 0), 0);
    EXPECT_TRUE(tag.ReadOnly);
    EXPECT_EQ(tag.FileName, name);
    EXPECT_TRUE(tag.Complete);
    EXPECT_EQ(tag.Progress, 100);
    EXPECT_EQ(tag.StatusText, "Load Complete");
    // TagSize counts only the body after the 10-byte header: Title.size() + 30. The 30 padding
    // bytes are counted again in PaddingSize.
    EXPECT_EQ(tag.TagSize, Title.size() + 30);
    EXPECT_EQ(tag.PaddingSize, 30u);
    FileSetAttr(name, 0);
}

TEST(Id3v2Load, FrameHeadersAreReadIntoTheFrameRecords)
{
    // The first frame's id is lower case, yet it loads as TIT2. The last frame carries a 4-byte
    // decompressed size of 3 ahead of its deflated body.
    const TBytes body = Frame3("tit2", Latin1Text("A"), 0xE0, 0x00) +               // lower case, all status flags
                        Frame3("PRIV", TBytes{0x07, 'x', 'y'}, 0x00, 0x20) +          // grouped
                        Frame3("TALB", TBytes{0x81, 'e', 'n', 'c'}, 0x00, 0x40) +     // encrypted
                        Frame3("TPE1", BigEndian32(3) + Deflated(Latin1Text("ab")), 0, 0x80) + TBytes(4, 0);
    Tid3v2tag tag;
    ASSERT_EQ(tag.LoadFromBuffer(Id3Tag(3, 0, body), 0), 0);
    ASSERT_EQ(tag.Frames.Count(), 4);
    TFrameIndex& f = tag.Frames;

    EXPECT_EQ(f.ID(1), "TIT2");
    EXPECT_EQ(f.FrameOffset(1), 10u);
    EXPECT_EQ(f.HeaderLength(1), 10u);
    // 2.3 status 0xE0 is read back as 0x70 in flag set 1, one bit lower, which is where the three
    // preservation and read-only tests find it.
    EXPECT_EQ(f.Flags(1, 1), 0x70);
    EXPECT_TRUE(f.FlagTagAlterPreservation(1) && f.FlagFileAlterPreservation(1) && f.FlagReadOnly(1));

    // The first frame takes 12 bytes, a 10-byte header plus 2 data bytes, so the second starts at
    // 10 + 12. The group byte counts as header, giving 11, and Data leaves it out.
    EXPECT_EQ(f.FrameOffset(2), 10u + 12);
    EXPECT_EQ(f.HeaderLength(2), 11u);
    EXPECT_TRUE(f.FlagGrouping(2) && f.StateGrouping(2));
    EXPECT_EQ(f.GroupID(2), 0x07);
    EXPECT_EQ(f.Data(2), Bytes("xy"));

    EXPECT_TRUE(f.FlagEncryption(3) && f.StateEncryption(3));
    // The byte after the header of an encrypted frame is taken as its method and counted as
    // header, not data.
    EXPECT_EQ(f.EncryptionMethod(3), 0x81);

    // A 2.3 compressed frame shows in flag set 2 as compression plus a data length indicator. Its
    // 4-byte size field makes the header 14 bytes, and its value becomes DataLength.
    EXPECT_EQ(f.Flags(4, 2), ffCompression | ffDataLengthIndicator);
    EXPECT_EQ(f.DataLength(4), 3u);
    EXPECT_EQ(f.HeaderLength(4), 14u);
    std::string text;
    // Reading the text inflates the frame, which clears the compression state, while the flag that
    // makes the writer compress it again stays set. Neither step marks the tag Changed.
    EXPECT_EQ(tag.GetTextFrame("TPE1", text), 0);
    EXPECT_EQ(text, "ab");
    EXPECT_FALSE(f.StateCompression(4));
    EXPECT_TRUE(f.FlagCompression(4));  // the writer compresses it again
    EXPECT_FALSE(tag.Changed);
}

TEST(Id3v2Load, PaddingEndsTheFrameList)
{
    const struct {
        const char* name;
        TBytes padding;
    } cases[] = {
        {"zero bytes", TBytes(100, 0)},
        {"MP3e block", Bytes("MP3ext V3.3.19(ansi)") + TBytes(80, 0)},
        {"a few zero bytes", TBytes(3, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tid3v2tag tag;
        // Each padding ends the frame list without a status, and all of its bytes count in
        // PaddingSize, even three bytes too short for a frame header.
        EXPECT_EQ(tag.LoadFromBuffer(Id3Tag(4, 0, Frame4("TIT2", Latin1Text("x")) + c.padding), 0), 0);
        EXPECT_EQ(tag.Frames.Count(), 1);
        EXPECT_EQ(tag.PaddingSize, c.padding.size());
    }
}

TEST(Id3v2Load, UnsynchronisationIsUndone)
{
    // The bytes hold each pattern unsynchronisation must escape: FF 00, FF E0, FF FF and a final
    // FF.
    const TBytes raw{0xFF, 0x00, 0x01, 0xFF, 0xE0, 0xFF, 0xFF, 0x00, 0xFF};
    {
        SCOPED_TRACE("2.3: the whole tag");
        const TBytes body = Frame3("PRIV", raw) + Frame3("TIT2", Latin1Text("\xFF\xE9")) + TBytes(10, 0);
        Tid3v2tag tag;
        // Header flag 0x80 in 2.3 covers the whole body. The loader undoes it before splitting
        // frames, so the PRIV data comes back exactly as raw.
        ASSERT_EQ(tag.LoadFromBuffer(Id3Tag(3, 0x80, UnsyncBytes(body)), 0), 0);
        ASSERT_EQ(tag.Frames.Count(), 2);
        EXPECT_EQ(tag.Frames.Data(1), raw);
        std::string text;
        EXPECT_EQ(tag.GetTextFrame("TIT2", text), 0);
        EXPECT_EQ(text, "\xFF\xE9");
        EXPECT_TRUE(tag.Unsynchronisation());
    }
    {
        SCOPED_TRACE("2.4: each frame");
        // In 2.4 only this frame is unsynchronised, marked by its 0x02 format bit. Its data stays
        // escaped, with the state set, until GetTextFrame resyncs it. The flag stays set for the
        // writer.
        const TBytes body = Frame4("TIT2", UnsyncBytes(Latin1Text("\xFF\xE9")), 0, 0x02) + TBytes(10, 0);
        Tid3v2tag tag;
        ASSERT_EQ(tag.LoadFromBuffer(Id3Tag(4, 0x80, body), 0), 0);
        EXPECT_TRUE(tag.Frames.StateUnsynchronisation(1));
        std::string text;
        EXPECT_EQ(tag.GetTextFrame("TIT2", text), 0);
        EXPECT_EQ(text, "\xFF\xE9");
        EXPECT_FALSE(tag.Frames.StateUnsynchronisation(1));
        EXPECT_TRUE(tag.Frames.FlagUnsynchronisation(1));
    }
}

TEST(Id3v2Load, UnsynchronisedBodiesLongerThanTheReadBuffer)
{
    // Zeros to remove fall on every position of the buffer's block boundaries.
    TBytes raw;
    // 50000 four-byte groups give a 200000-byte PRIV body, with one zero to remove in each group.
    for (int i = 0; i < 50000; ++i)
        raw.insert(raw.end(), {0xFF, 0x00, 0xFF, 0xE1});
    for (size_t shift = 0; shift < 4; ++shift) {
        SCOPED_TRACE(shift);
        // Each shift moves the pattern one byte. The TIT2 frame and the 7 padding bytes after it
        // are found only if no byte is lost or doubled where blocks meet.
        const TBytes body = Frame3("PRIV", TBytes(shift, 'x') + raw) + Frame3("TIT2", Latin1Text("end")) + TBytes(7, 0);
        Tid3v2tag tag;
        ASSERT_EQ(tag.LoadFromBuffer(Id3Tag(3, 0x80, UnsyncBytes(body)), 0), 0);
        ASSERT_EQ(tag.Frames.Count(), 2);
        EXPECT_EQ(tag.Frames.Data(1), TBytes(shift, 'x') + raw);
        EXPECT_EQ(tag.PaddingSize, 7u);
        std::string text;
        EXPECT_EQ(tag.GetTextFrame("TIT2", text), 0);
        EXPECT_EQ(text, "end");
    }
}

TEST(Id3v2Load, ExtendedHeadersOfBothVersions)
{
    {
        Tid3v2tag tag;
        // In 2.3 the size 10 counts what follows the size field: 2 flag bytes, the 4-byte padding
        // size and the CRC. Flag 0x80 marks the CRC. The announced 20 matches the 20 zero bytes,
        // so no id3WarnPadding.
        const TBytes ext = BigEndian32(10) + TBytes{0x80, 0x00} + BigEndian32(20) + BigEndian32(0x12345678);
        ASSERT_EQ(tag.LoadFromBuffer(Id3Tag(3, 0x40, ext + Title + TBytes(20, 0)), 0), 0);
        EXPECT_TRUE(tag.ExtendedHeader());
        EXPECT_TRUE(tag.CRCPresent());
        EXPECT_EQ(tag.CRC, 0x12345678u);
        EXPECT_EQ(tag.ExtendedHeaderSize, 10u);
        EXPECT_EQ(tag.PaddingSize, 20u);
        EXPECT_EQ(tag.Frames.Count(), 1);
    }
    {
        Tid3v2tag tag;
        const uint32_t crc = 0xDEADBEEF;
        // The 2.4 CRC takes five bytes of 7 bits each. The first holds bits 28 to 31: 0xDEADBEEF
        // >> 28 is 0xD. Each later byte masks seven more bits with 0x7F.
        const TBytes crcBytes{static_cast<uint8_t>(crc >> 28), static_cast<uint8_t>((crc >> 21) & 0x7F),
                              static_cast<uint8_t>((crc >> 14) & 0x7F), static_cast<uint8_t>((crc >> 7) & 0x7F),
                              static_cast<uint8_t>(crc & 0x7F)};
        // Size 15 counts the whole 2.4 header: 4 size bytes, flag count 1, flags 0x70, a
        // zero-length update item, length 5 and the CRC bytes, then length 1 and the restrictions
        // byte. 4+1+1+1+1+5+1+1 is 15.
        const TBytes ext = SyncSafe32(15) + TBytes{1, 0x70, 0, 5} + crcBytes + TBytes{1, 0x3C};
        ASSERT_EQ(tag.LoadFromBuffer(Id3Tag(4, 0x40, ext + Frame4("TIT2", Latin1Text("x"))), 0), 0);
        EXPECT_TRUE(tag.TagIsUpdate());
        EXPECT_TRUE(tag.CRCPresent());
        EXPECT_TRUE(tag.RestrictionsPresent());
        EXPECT_EQ(tag.CRC, crc);
        EXPECT_EQ(tag.Restrictions, 0x3C);
        // ExtendedHeaderSize keeps the size as each version writes it: 10 above without the size
        // field, 15 here with it.
        EXPECT_EQ(tag.ExtendedHeaderSize, 15u);
        EXPECT_EQ(tag.Frames.Count(), 1);
    }
}

TEST(Id3v2Text, DecodeFrameTextByEncoding)
{
    // The start field is the byte offset where decoding begins. Consumed is the byte count read
    // from there, including a terminator, a byte-order mark or an offending character. Codes seen:
    // 0 success, 2 nothing at the start, 4 a character beyond Latin-1 with the text before it
    // kept, 8 a control byte, a cut sequence or a missing mark with the text cleared, and 5 an
    // unknown encoding.
    const struct {
        const char* name;
        uint8_t encoding;
        TBytes data;
        uint32_t start;
        bool multiLine;
        uint8_t code;
        std::string text;
        uint32_t consumed;
    } cases[] = {
        {"latin-1 with terminator", 0, {0, 'A', 'b', 'c', 0}, 1, false, 0, std::string("Abc\0", 4), 4},
        {"latin-1 to the end", 0, {'A', 0xE9}, 0, false, 0, "A\xE9", 2},
        {"nothing at the start", 0, {0, 'A'}, 2, false, 2, "", 0},
        {"control byte on one line", 0, {'A', 0x07}, 0, false, 8, "", 2},
        {"line break ends one line", 0, {'A', 0x0D, 0x0A, 'B'}, 0, false, 0, "A\r", 2},
        {"line breaks continue many lines", 0, {'A', 0x0D, 0x0A, 'B', 0}, 0, true, 0, std::string("A\r\nB\0", 5), 5},
        {"utf-8 pair", 3, {0xC3, 0xA9, 0}, 0, false, 0, std::string("\xE9\0", 2), 3},
        {"utf-8 beyond latin-1", 3, {'A', 0xC4, 0x80}, 0, false, 4, "A", 2},
        {"utf-8 pair cut off", 3, {'A', 0xC3}, 0, false, 8, "", 2},
        {"utf-16 little-endian mark", 1, {0xFF, 0xFE, 'A', 0, 0, 0, 'B', 0}, 0, false, 0, "A", 6},
        {"utf-16 big-endian mark", 1, {0xFE, 0xFF, 0, 'A'}, 0, false, 0, "A", 4},
        {"utf-16 without a mark", 1, {'A', 0}, 0, false, 8, "", 0},
        {"utf-16 mark cut off", 1, {0xFF}, 0, false, 8, "", 0},
        {"utf-16 beyond latin-1", 2, {0, 'A', 0x01, 0x00, 0, 'B'}, 0, false, 4, "A", 4},
        {"utf-16 control character", 9, {'A', 0, 0x07, 0}, 0, false, 8, "", 4},
        {"utf-16 line break in many lines", 9, {'A', 0, 0x0A, 0, 'B', 0}, 0, true, 0, "A\nB", 6},
        {"utf-16 odd last byte", 9, {'A', 0, 'B'}, 0, false, 0, "A", 3},
        {"unknown encoding", 7, {'A'}, 0, false, 5, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from "old" shows that the output is replaced on every path, failures included.
        std::string text = "old";
        uint32_t length = 0;
        EXPECT_EQ(DecodeFrameText(c.data, c.start, c.multiLine, text, c.encoding, length), c.code);
        EXPECT_EQ(text, c.text);
        // For code 5 the length is not checked, so its value then is no part of the expected
        // behaviour.
        if (c.code != 5) {
            EXPECT_EQ(length, c.consumed);
        }
    }
    std::string text;
    uint32_t length = 2;
    // A nonzero length caps the read: 2 of the 3 bytes decode to "AB". The table's cases start
    // from 0 and read to the end.
    EXPECT_EQ(DecodeFrameText(TBytes{'A', 'B', 'C'}, 0, false, text, 0, length), 0);
    EXPECT_EQ(text, "AB");
    EXPECT_EQ(length, 2u);
}

TEST(Id3v2Text, TextFramesGetAndSet)
{
    // TALB is encrypted. TENC is marked compressed and declares 100 bytes, but its 20 bytes of
    // 0x55 will not inflate. TCOM has no data at all.
    const TBytes body = Frame3("TIT2", {0, 'A', 'b', 'c', 0}) + Frame3("TPE1", {1, 0xFF, 0xFE, 'A', 0}) +
                        Frame3("TCOM", {}) + Frame3("TALB", TBytes{0x80} + Latin1Text("secret"), 0, 0x40) +
                        Frame3("TENC", BigEndian32(100) + TBytes(20, 0x55), 0, 0x80) + TBytes(10, 0);
    Tid3v2tag tag;
    ASSERT_EQ(tag.LoadFromBuffer(Id3Tag(3, 0, body), 0), 0);
    const struct {
        const char* id;
        uint8_t code;
        std::string text;
    } gets[] = {
        {"TIT2", 0, std::string("Abc\0", 4)},
        {"TPE1", 0, "A"},
        {"TCOM", 2, ""},
        {"TALB", 9, ""},
        {"TENC", 8, ""},
        {"TCOP", 1, ""},
        {"TXXX", 3, ""},
        {"COMM", 3, ""},
        {"TIT", 3, ""},
    };
    // Get codes: 0 found, 1 missing, 2 empty, 8 inflation failed, 9 encrypted. A missing frame
    // reads as 1, but ids that are not text frames, such as TXXX, COMM or a three-letter id,
    // answer 3 first. Every case clears the text.
    for (const auto& g : gets) {
        SCOPED_TRACE(g.id);
        std::string text = "old";
        EXPECT_EQ(tag.GetTextFrame(g.id, text), g.code);
        EXPECT_EQ(text, g.text);
    }

    // The new text replaces frame 1's data as Latin-1 and marks the tag Changed. An id not yet
    // present, like TCOP, is appended as the last frame.
    EXPECT_EQ(tag.SetTextFrame("TIT2", "New"), 0);
    EXPECT_EQ(tag.Frames.Data(1), Latin1Text("New"));
    EXPECT_TRUE(tag.Changed);
    EXPECT_EQ(tag.SetTextFrame("TCOP", "(c)"), 0);
    EXPECT_EQ(tag.Frames.ID(tag.Frames.Count()), "TCOP");
    // An empty text deletes the frame and returns -1. A second empty set finds nothing to delete
    // and returns 0, and reading then answers 1.
    EXPECT_EQ(tag.SetTextFrame("TIT2", ""), -1);
    EXPECT_EQ(tag.SetTextFrame("TIT2", ""), 0);
    EXPECT_EQ(tag.SetTextFrame("TXXX", "x"), 3);
    EXPECT_EQ(tag.SetTextFrame("T!T2", "x"), 3);
    std::string text;
    EXPECT_EQ(tag.GetTextFrame("TIT2", text), 1);
}

TEST(Id3v2Text, CommentsMatchDescriptionAndLanguage)
{
    Tid3v2tag tag;
    // The last two arguments pick the frame to replace by description and language. An empty
    // language matches any. Neither call matches the other's frame, so each adds one.
    EXPECT_EQ(tag.SetComment({0, "ENG", "None", "Hello\r\nWorld"}, "None", ""), 0);
    EXPECT_EQ(tag.SetComment({0, "deu", "Other", "Hallo"}, "Other", ""), 0);
    ASSERT_EQ(tag.Frames.Count(), 2);
    // Stored layout: encoding 0, the language, the description with its terminator, then the text
    // without one. 1 + 3 + 4 + 1 + 12 makes 21 bytes.
    EXPECT_EQ(tag.Frames.Data(1), Bytes(std::string_view("\0ENGNone\0Hello\r\nWorld", 21)));

    TCOMMRecord rec;
    EXPECT_EQ(tag.GetComment(rec, "None", ""), 0);
    EXPECT_EQ(rec.Text, "Hello\r\nWorld");
    EXPECT_EQ(rec.Language, "ENG");
    EXPECT_EQ(rec.Description, "None");
    EXPECT_EQ(tag.GetComment(rec, "None", "ENG"), 0);
    // The language is compared as stored, so "eng" misses a frame written as "ENG".
    EXPECT_EQ(tag.GetComment(rec, "None", "eng"), 1);
    EXPECT_EQ(tag.GetComment(rec, "Other", "deu"), 0);
    EXPECT_EQ(rec.Text, "Hallo");
    EXPECT_EQ(tag.GetComment(rec, "Missing", ""), 1);

    // Encoding 4 is refused with 6. A language with a control byte or only two characters is
    // refused with 7. None of these adds a frame.
    EXPECT_EQ(tag.SetComment({4, "ENG", "None", "x"}, "None", ""), 6);
    EXPECT_EQ(tag.SetComment({0, std::string("E\x01G"), "None", "x"}, "None", ""), 7);
    EXPECT_EQ(tag.SetComment({0, "EN", "None", "x"}, "None", ""), 7);
    // A matching description replaces the frame in place, so the count stays 2. An empty text then
    // deletes it (-1), and a repeat finds nothing (0).
    EXPECT_EQ(tag.SetComment({0, "ENG", "None", "Replaced"}, "None", ""), 0);
    EXPECT_EQ(tag.Frames.Count(), 2);
    EXPECT_EQ(tag.GetComment(rec, "None", ""), 0);
    EXPECT_EQ(rec.Text, "Replaced");
    EXPECT_EQ(tag.SetComment({0, "ENG", "None", ""}, "None", ""), -1);
    EXPECT_EQ(tag.SetComment({0, "ENG", "None", ""}, "None", ""), 0);
    EXPECT_EQ(tag.Frames.Count(), 1);
}

TEST(Id3v2Text, CommentsFromOtherProgramsAndBrokenOnes)
{
    const TBytes utf16 = TBytes{1, 'e', 'n', 'g', 0xFF, 0xFE, 'd', 0, 0, 0, 0xFF, 0xFE, 'H', 0, 'i', 0};
    // The first comment is too short for a language, the second uses encoding 7, and the third is
    // UTF-16 with marks, description "d" and text "Hi". The two WXXX frames hold an empty URL and
    // no bytes at all.
    const TBytes body = Frame4("COMM", {0, 'e'}) + Frame4("COMM", {7, 'e', 'n', 'g', 'x'}) + Frame4("COMM", utf16) +
                        Frame4("WXXX", {0, 'd', 0}) + Frame4("WXXX", {}) + TBytes(4, 0);
    Tid3v2tag tag;
    ASSERT_EQ(tag.LoadFromBuffer(Id3Tag(4, 0, body), 0), 0);
    TCOMMRecord rec;
    // The two unreadable comments before it do not stop the search. The match reports the encoding
    // it was stored in.
    EXPECT_EQ(tag.GetComment(rec, "d", "eng"), 0);
    EXPECT_EQ(rec.Text, "Hi");
    EXPECT_EQ(rec.Encoding, 1);
    // No comment has an empty description, so the lookup answers 1 although three comment frames
    // exist.
    EXPECT_EQ(tag.GetComment(rec, "", ""), 1);
    TWXXXRecord url;
    // A WXXX frame whose URL is empty still matches and gives an empty URL. The empty frame after
    // it is not reached.
    EXPECT_EQ(tag.GetUserURL(url, "d"), 0);
    EXPECT_EQ(url.URL, "");
}

TEST(Id3v2Text, UserURLsGetAndSet)
{
    Tid3v2tag tag;
    // An empty URL with nothing to replace answers 2 and adds no frame. Encoding 5 is refused with
    // 6.
    EXPECT_EQ(tag.SetUserURL({0, "", ""}, ""), 2);
    EXPECT_EQ(tag.Frames.Count(), 0);
    EXPECT_EQ(tag.SetUserURL({5, "", "http://x"}, ""), 6);
    EXPECT_EQ(tag.SetUserURL({0, "", "http://example.org/"}, ""), 0);
    EXPECT_EQ(tag.SetUserURL({0, "home", "http://home/"}, "home"), 0);
    // Layout: encoding 0, the empty description's terminator, then the URL unterminated. 1 + 1 +
    // 19 makes 21 bytes.
    EXPECT_EQ(tag.Frames.Data(1), Bytes(std::string_view("\0\0http://example.org/", 21)));
    // The frame with the empty description is replaced in place. The "home" frame added above
    // keeps the count at 2.
    EXPECT_EQ(tag.SetUserURL({0, "", "http://other/"}, ""), 0);
    EXPECT_EQ(tag.Frames.Count(), 2);

    TWXXXRecord rec;
    EXPECT_EQ(tag.GetUserURL(rec, ""), 0);
    EXPECT_EQ(rec.URL, "http://other/");
    EXPECT_EQ(tag.GetUserURL(rec, "home"), 0);
    EXPECT_EQ(rec.URL, "http://home/");
    EXPECT_EQ(tag.GetUserURL(rec, "none"), 1);
}

// A comment or URL frame whose bytes cannot be read may be the one asked for: the getter says
// why instead of "none", and the setter neither doubles it nor deletes it in its stead. A readable
// match still wins, and an empty frame names nothing.
TEST(Id3v2Text, CommentsAndURLsThatCannotBeReadAnswerForThemselves)
{
    const TBytes comment = Bytes(std::string_view("\0ENGNone\0Hello", 14));
    const TBytes url = Bytes(std::string_view("\0\0http://x/", 11));
    const TBytes encrypted = TBytes{0x80} + Bytes("secret");                // method byte, then the bytes
    const TBytes brokenPacked = BigEndian32(1000) + TBytes(20, 0x5A);      // no zlib stream
    const struct {
        const char* name;
        TBytes body;
        uint8_t get;         // GetComment(..., "None", "") and GetUserURL(..., "")
        std::string text;    // what the getter found
        int set, remove;     // SetComment / SetUserURL with a value, SetComment with none
        int framesAfterSet;  // of the kind asked for
    } cases[] = {
        {"an encrypted comment", Frame3("COMM", encrypted, 0, 0x40), 9, "", 9, 9, 1},
        {"a compressed comment that cannot be inflated", Frame3("COMM", brokenPacked, 0, 0x80), 8, "", 8, 8, 1},
        {"an empty comment frame", Frame3("COMM", {}), 2, "", 0, 0, 2},
        {"an encrypted comment before the one asked for", Frame3("COMM", encrypted, 0, 0x40) + Frame3("COMM", comment), 0,
         "Hello", 0, -1, 2},
        {"an encrypted URL", Frame3("WXXX", encrypted, 0, 0x40), 9, "", 9, 0, 1},
        {"an encrypted URL before the one asked for", Frame3("WXXX", encrypted, 0, 0x40) + Frame3("WXXX", url), 0,
         "http://x/", 0, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TBytes file = Id3Tag(3, 0, c.body + TBytes(10, 0));
        // The kind of frame is taken from whether the case name contains "URL".
        const bool urls = std::string_view(c.name).find("URL") != std::string_view::npos;
        const std::string id = urls ? "WXXX" : "COMM";
        // Counts only frames of the kind under test. ID compares equal to id, and the bool adds 0
        // or 1.
        const auto count = [&](Tid3v2tag& tag) {
            int n = 0;
            for (int i = 1; i <= tag.Frames.Count(); ++i)
                n += tag.Frames.ID(i) == id;
            return n;
        };
        Tid3v2tag tag;
        ASSERT_EQ(tag.LoadFromBuffer(file, 0), 0);
        // The count before any setter is kept for the removal check on a fresh load below.
        const int before = count(tag);
        if (urls) {
            TWXXXRecord rec;
            EXPECT_EQ(tag.GetUserURL(rec, ""), c.get);
            EXPECT_EQ(rec.URL, c.text);
            EXPECT_EQ(tag.SetUserURL({0, "", "http://new/"}, ""), c.set);
        } else {
            TCOMMRecord rec;
            EXPECT_EQ(tag.GetComment(rec, "None", ""), c.get);
            EXPECT_EQ(rec.Text, c.text);
            EXPECT_EQ(tag.SetComment({0, "ENG", "None", "New"}, "None", ""), c.set);
        }
        // An unreadable match makes the setter return its code and leaves the count unchanged. An
        // empty frame matches nothing, so a new frame is added beside it.
        EXPECT_EQ(count(tag), c.framesAfterSet);
        if (!urls) {
            // Removal runs on a fresh load, so the setter above cannot affect it. The count drops
            // by one only when SetComment reports a deletion with -1.
            Tid3v2tag again;
            ASSERT_EQ(again.LoadFromBuffer(file, 0), 0);
            EXPECT_EQ(again.SetComment({0, "ENG", "None", ""}, "None", ""), c.remove);
            EXPECT_EQ(count(again), before + (c.remove == -1 ? -1 : 0));
        }
    }
}

TEST(Id3v2Frames, AddDeleteAndRangeChecks)
{
    TFrameIndex frames;
    // A valid id is stored in upper case and the 1-based index of the new frame is returned. Any
    // id that is not four ASCII letters or digits returns 0 and adds nothing.
    EXPECT_EQ(frames.AddFrame("tit2"), 1);
    EXPECT_EQ(frames.ID(1), "TIT2");
    EXPECT_TRUE(frames.Changed(1));
    for (const char* bad : {"TIT", "TIT22", "TI-2", "TI 2", "T\xC3\x8F" "2", ""})
        EXPECT_EQ(frames.AddFrame(bad), 0) << bad;
    EXPECT_EQ(frames.AddFrame("COMM"), 2);
    // Duplicate ids are accepted as separate frames.
    EXPECT_EQ(frames.AddFrame("TIT2"), 3);
    EXPECT_EQ(frames.Count(), 3);

    // DeleteFrame by id removes every frame with that id, here two of three. It answers false when
    // none is left.
    EXPECT_TRUE(frames.DeleteFrame("TIT2"));
    EXPECT_EQ(frames.Count(), 1);
    EXPECT_EQ(frames.ID(1), "COMM");
    EXPECT_FALSE(frames.DeleteFrame("TIT2"));
    // DeleteFrameAt answers false for index 0 or past the end, while ID, DataLength, Flags and
    // SetState throw ERangeError. Flag sets are numbered 1 and 2.
    EXPECT_FALSE(frames.DeleteFrameAt(2));
    EXPECT_FALSE(frames.DeleteFrameAt(0));

    try {
        frames.ID(2);
        FAIL() << "no range error";
    } catch (const ERangeError& e) {
        EXPECT_STREQ(e.what(), "Array range out of bounds.");
    }
    EXPECT_THROW(frames.DataLength(0), ERangeError);
    EXPECT_THROW(frames.Flags(1, 3), ERangeError);
    EXPECT_THROW(frames.SetState(1, 0, 0), ERangeError);
    EXPECT_NO_THROW(frames.SetState(1, 2, ffCompression));
    EXPECT_TRUE(frames.StateCompression(1));
}

TEST(Id3v2Frames, ChangeMarksFollowTheSetters)
{
    Tid3v2tag tag;
    ASSERT_EQ(tag.LoadFromBuffer(Id3Tag(4, 0, Frame4("PRIV", {1, 2, 3}, 0, 0x40)), 0), 0);
    TFrameIndex& f = tag.Frames;
    EXPECT_FALSE(f.Changed(1));
    // Storing the value already held does not mark the frame changed. A different group id does.
    f.SetGroupID(1, f.GroupID(1));
    f.SetEncryptionMethod(1, f.EncryptionMethod(1));
    EXPECT_FALSE(f.Changed(1));
    f.SetGroupID(1, 9);
    EXPECT_TRUE(f.Changed(1));

    EXPECT_FALSE(tag.Changed);
    // SetFooter marks the whole tag Changed and leaves thFooter as the only header flag.
    tag.SetFooter(true);
    EXPECT_TRUE(tag.Changed);
    EXPECT_EQ(tag.HeaderFlags, thFooter);
}

TEST(Id3v2Frames, UnsynchronisationRoundTrips)
{
    const struct {
        TBytes plain;
        TBytes unsynced;
    } cases[] = {
        {{0xFF, 0x00}, {0xFF, 0x00, 0x00}},
        {{0xFF, 0xE0}, {0xFF, 0x00, 0xE0}},
        {{0xFF, 0xFF, 0x00}, {0xFF, 0x00, 0xFF, 0x00, 0x00}},
        {{0xFF, 0x00, 0x00}, {0xFF, 0x00, 0x00, 0x00}},
        {{0xFF, 0xDF}, {0xFF, 0xDF}},
        {{0x00, 0xFF}, {0x00, 0xFF}},
        {{0xFF}, {0xFF}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnsyncBytes(c.plain), c.unsynced);
        EXPECT_EQ(ResyncBytes(c.unsynced), c.plain);
    }
    const TBytes audio = AudioBytes(5000, 9);
    // Five thousand bytes of audio must survive unsync and resync unchanged.
    EXPECT_EQ(ResyncBytes(UnsyncBytes(audio)), audio);

    TFrameIndex f;
    f.AddFrame("PRIV");
    f.SetData(1, {0xFF, 0xE0, 0x01});
    // UnsyncFrame grows the data to 4 bytes and records the size before the escape in both
    // UnsyncSize and DataLength.
    EXPECT_EQ(f.UnsyncFrame(1), 0);
    EXPECT_EQ(f.Data(1), (TBytes{0xFF, 0x00, 0xE0, 0x01}));
    EXPECT_EQ(f.UnsyncSize(1), 3u);
    EXPECT_EQ(f.DataLength(1), 3u);
    EXPECT_TRUE(f.StateUnsynchronisation(1));
    // A frame already unsynchronised answers -1, and so does resyncing one that is not.
    EXPECT_EQ(f.UnsyncFrame(1), -1);
    EXPECT_EQ(f.ResyncFrame(1), 0);
    EXPECT_EQ(f.Data(1), (TBytes{0xFF, 0xE0, 0x01}));
    EXPECT_EQ(f.ResyncFrame(1), -1);
}

TEST(Id3v2Frames, CompressionRoundTripsAndRefusesWhatItCannotDo)
{
    const TBytes plain = Latin1Text(std::string(1000, 'z'));
    TFrameIndex f;
    f.AddFrame("TIT2");
    f.SetData(1, plain);
    // Compressing sets the state, records the plain size in DataLength and leaves fewer stored
    // bytes. Repeating it changes nothing and still answers 0.
    EXPECT_EQ(f.CompressFrame(1, 3), 0);
    EXPECT_TRUE(f.StateCompression(1));
    EXPECT_EQ(f.DataLength(1), plain.size());
    EXPECT_LT(f.DataSize(1), plain.size());
    EXPECT_EQ(f.CompressFrame(1, 3), 0);  // already compressed: nothing happens
    // Decompressing restores the exact data and resets DataLength to 0. Repeating it answers 0.
    EXPECT_EQ(f.DecompressFrame(1), 0);
    EXPECT_EQ(f.Data(1), plain);
    EXPECT_EQ(f.DataLength(1), 0u);
    EXPECT_EQ(f.DecompressFrame(1), 0);

    f.SetState(1, 2, ffUnsynchronisation);
    // Compression is refused with 2 while the frame is unsynchronised, and with 1 while it is
    // encrypted. An encrypted frame also refuses decompression with 1.
    EXPECT_EQ(f.CompressFrame(1, 2), 2);
    f.SetState(1, 2, ffEncryption);
    EXPECT_EQ(f.CompressFrame(1, 2), 1);
    f.SetState(1, 2, ffEncryption | ffCompression);
    EXPECT_EQ(f.DecompressFrame(1), 1);
}

TEST(Id3v2Frames, InflationIsCappedAndBrokenStreamsStayAsTheyAre)
{
    const TBytes plain(5000, 'a');
    const TBytes packed = Deflated(plain);
    const struct {
        const char* name;
        TBytes data;
        uint32_t dataLength;
        int32_t result;
    } cases[] = {
        {"declared size", packed, 5000, 0},
        {"no size declared", packed, 0, 0},
        {"declared size too small", packed, 100, -2},
        {"declared size too large", packed, 6000, -2},
        {"not a zlib stream", TBytes(50, 0x55), 5000, 4},
        {"stream cut short", TBytes(packed.begin(), packed.begin() + packed.size() / 2), 5000, 4},
        {"no data", {}, 0, 4},
    };
    // A declared length must match the inflated size exactly, so 100 and 6000 both fail with -2. A
    // length of 0 accepts any size. A stream that is not zlib, cut short or empty fails with 4. On
    // every failure the data and the compression state stay as they were.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFrameIndex f;
        f.AddFrame("PRIV");
        f.SetData(1, c.data);
        f.SetState(1, 2, ffCompression);
        f.SetDataLength(1, c.dataLength);
        EXPECT_EQ(f.DecompressFrame(1), c.result);
        EXPECT_EQ(f.Data(1), c.result == 0 ? plain : c.data);
        EXPECT_EQ(f.StateCompression(1), c.result != 0);
    }
}

// A 2.4 frame whose size is written as a plain integer, as some encoders do.
TBytes PlainFrame4(std::string_view id, const TBytes& data)
{
    // The header is the id, a 4-byte big-endian size and two zero flag bytes, with no syncsafe
    // encoding.
    return Bytes(id) + BigEndian32(static_cast<uint32_t>(data.size())) + TBytes{0, 0} + data;
}

TEST(Id3v2Load, PlainFrameSizesInVersion4)
{
    // "A title. " plus 200 dots is 209 characters. Latin1Text adds one byte, so the frame size is
    // 210, 0xD2. Its low byte has the top bit set, which a syncsafe size never has.
    const std::string longTitle = "A title. " + std::string(200, '.');
    const struct {
        const char* name;
        TBytes body;
        int frames;
    } cases[] = {
        {"plain, a frame follows", PlainFrame4("TIT2", Latin1Text(longTitle)) + PlainFrame4("TPE1", Latin1Text("Artist")) + TBytes(20, 0), 2},
        {"plain, padding follows", PlainFrame4("TIT2", Latin1Text(longTitle)) + TBytes(20, 0), 1},
        {"plain, at the tag's end", PlainFrame4("TPE1", Latin1Text("Artist")) + PlainFrame4("TIT2", Latin1Text(longTitle)), 2},
        {"syncsafe", Frame4("TIT2", Latin1Text(longTitle)) + Frame4("TPE1", Latin1Text("Artist")) + TBytes(20, 0), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tid3v2tag tag;
        // The plain size is read correctly whether another frame, padding or the tag's end
        // follows. The syncsafe case shows the usual encoding still loads the same way.
        ASSERT_EQ(tag.LoadFromBuffer(Id3Tag(4, 0, c.body), 0), 0);
        EXPECT_EQ(tag.Frames.Count(), c.frames);
        std::string text;
        EXPECT_EQ(tag.GetTextFrame("TIT2", text), 0);
        EXPECT_EQ(text, longTitle);
        if (c.frames == 2) {
            EXPECT_EQ(tag.GetTextFrame("TPE1", text), 0);
            EXPECT_EQ(text, "Artist");
        }
    }
}
