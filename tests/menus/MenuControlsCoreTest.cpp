/*
 * Checks the platform-independent parts of the menu controls: the edit buffer that turns keys and
 * clipboard text into edits, selections and a scroll offset, and the pure helpers that wrap
 * captions and size text, edit and button rows. Each test drives a TMenuEditBuffer directly, with
 * a clipboard that only holds a string and a measure of seven pixels per character, so every
 * expected width and offset can be worked out by hand. The caption-escape switch is global state,
 * so the wrapping test turns it off and back on within itself.
 */
#include "menus/MenuControlsCore.h"
#include "menus/MenuUtilsCore.h"

#include "framework/SysUtils.h"

#include <gtest/gtest.h>

namespace {

// Clipboard kept in one string: HasText reports a non-empty string, so an empty Content counts as
// no text at all.
struct TClipboard : IEditClipboard {
    std::string Content;
    bool HasText() const override { return !Content.empty(); }
    std::string Text() const override { return Content; }
    void SetText(const std::string& text) override { Content = text; }
};

using Buffer = TMenuEditBuffer;
// Modifier bits for KeyDown's second argument; 0 means no modifier.
const int Shift = Buffer::ShiftKey, Ctrl = Buffer::CtrlKey;

// Every character measures 7 pixels, so a width of 70 holds exactly ten characters and 6 + 7 * 7
// holds "one two" (49 pixels) but not "one two three" (91).
int SevenEach(std::string_view text) { return 7 * static_cast<int>(text.size()); }

}  // namespace

TEST(MenuEditBuffer, CaretSelectionAndEditingKeys)
{
    TClipboard clip;
    Buffer b;
    b.Text = "hello";
    b.SetCaret(0);
    // At the start Left, Backspace and Home beep and change nothing; at the end Right, Delete, End.
    for (uint16_t key : {Buffer::vkLeft, Buffer::vkBack, Buffer::vkHome}) {
        // Each blocked key reports Beep and Handled but not Changed, so a caller can sound the
        // beep without raising a change.
        const auto r = b.KeyDown(key, 0, clip);
        EXPECT_TRUE(r.Beep && r.Handled && !r.Changed) << key;
    }
    b.SetCaret(5);
    for (uint16_t key : {Buffer::vkRight, Buffer::vkDelete, Buffer::vkEnd})
        EXPECT_TRUE(b.KeyDown(key, 0, clip).Beep) << key;

    // Two Shift+Left from the end select positions 3..5, "lo"; the anchor stays at 5 while the
    // caret moves to 3.
    b.KeyDown(Buffer::vkLeft, Shift, clip);
    b.KeyDown(Buffer::vkLeft, Shift, clip);
    EXPECT_EQ("lo", b.SelText());
    EXPECT_EQ(3, b.Caret());
    b.KeyDown(Buffer::vkRight, Shift, clip);  // shrinks from the caret's side
    EXPECT_EQ("o", b.SelText());
    b.KeyDown(Buffer::vkHome, Shift, clip);  // the anchor stays at the end
    EXPECT_EQ("hello", b.SelText());
    // With the anchor at 5 and the caret at 0, Shift+Right moves the caret to 1, leaving "ello".
    b.KeyDown(Buffer::vkRight, Shift, clip);
    EXPECT_EQ("ello", b.SelText());
    // Without Ctrl, C, X and V are letters: the key is left to its character.
    for (const uint16_t letter : {'C', 'X', 'V'}) {
        EXPECT_FALSE(b.KeyDown(letter, 0, clip).Handled) << static_cast<char>(letter);
        EXPECT_EQ("ello", b.SelText());
    }
    // The clipboard stays empty until Ctrl+C, which copies the selection and keeps it selected.
    EXPECT_TRUE(clip.Content.empty());
    EXPECT_TRUE(b.KeyDown('C', Ctrl, clip).Handled);
    EXPECT_EQ("ello", clip.Content);
    // Backspace with a selection deletes the whole selected "ello", reports a change and leaves
    // the caret where the selection began.
    EXPECT_TRUE(b.KeyDown(Buffer::vkBack, 0, clip).Changed);
    EXPECT_EQ("h", b.Text);
    EXPECT_EQ(1, b.Caret());

    // Caret at 3 in "abcdef": Backspace takes "c" and moves the caret to 2, then Delete takes "d".
    b.Text = "abcdef";
    b.SetCaret(3);
    b.KeyDown(Buffer::vkBack, 0, clip);
    b.KeyDown(Buffer::vkDelete, 0, clip);
    EXPECT_EQ("abef", b.Text);
    b.KeyDown(Buffer::vkDelete, Ctrl, clip);  // without a selection: nothing
    EXPECT_EQ("abef", b.Text);
    // Shift+End selects "ef" from caret 2, and Shift+Delete cuts it to the clipboard.
    b.KeyDown(Buffer::vkEnd, Shift, clip);
    b.KeyDown(Buffer::vkDelete, Shift, clip);  // cut
    EXPECT_EQ("ab", b.Text);
    EXPECT_EQ("ef", clip.Content);

    // Read-only refuses editing keys and typed characters alike with a beep, and the text stays as
    // it was.
    b.ReadOnly = true;
    EXPECT_TRUE(b.KeyDown(Buffer::vkBack, 0, clip).Beep);
    EXPECT_TRUE(b.KeyPress('x').Beep);
    EXPECT_EQ("ab", b.Text);
}

TEST(MenuEditBuffer, TypingPastingAndMaxLength)
{
    TClipboard clip;
    Buffer b;
    // A limit of 5: three typed letters leave room for two more.
    b.MaxLength = 5;
    for (char c : std::string("abc"))
        EXPECT_TRUE(b.KeyPress(c).Changed);
    // The pasted "x\ty\r" turns its tab into a blank and is cut to the two characters still free,
    // so "x " is inserted.
    clip.Content = "x\ty\r";
    EXPECT_TRUE(b.KeyDown('V', Ctrl, clip).Changed);  // a tab shows as a blank; cut to the room left
    EXPECT_EQ("abcx ", b.Text);
    // At the limit a typed character beeps and is not added.
    const auto full = b.KeyPress('z');
    EXPECT_TRUE(full.Beep);
    EXPECT_FALSE(full.Changed);
    // With all selected the limit counts the length after the selection goes, so one character
    // over five selected fits.
    b.SelectAll();
    EXPECT_TRUE(b.KeyPress('z').Changed);  // typing over the selection fits
    EXPECT_EQ("z", b.Text);
    // A control character such as BEL is not handled, leaving the key to its caller.
    EXPECT_FALSE(b.KeyPress('\x07').Handled);

    Buffer unlimited;
    clip.Content = "a\tb";
    // Shift+Insert pastes as Ctrl+V does, tab included; a default buffer then takes 300 more
    // characters without refusing any.
    unlimited.KeyDown(Buffer::vkInsert, Shift, clip);
    EXPECT_EQ("a b", unlimited.Text);
    for (int i = 0; i < 300; ++i)
        unlimited.KeyPress('q');
    EXPECT_EQ(303u, unlimited.Text.size());
}

TEST(MenuEditBuffer, ScrollOffsetFollowsTheCaret)
{
    Buffer b;
    b.Text = std::string(20, 'w');
    // Caret at the end of 20 characters in a 70-pixel box: the offset becomes 20 - 10 = 10,
    // putting the caret at the right edge.
    b.SetCaret(20);
    b.KeepCaretVisible(SevenEach, 70);  // ten characters fit
    EXPECT_EQ(10, b.ScrollOffset());
    // The caret at 4 lies left of the shown span 10..20, so the offset scrolls back to make it the
    // first shown character.
    b.SetCaret(4);
    b.KeepCaretVisible(SevenEach, 70);
    EXPECT_EQ(4, b.ScrollOffset());
    // One character's width would need offset 19 to show caret 20; the cap holds it at 20 - 6 =
    // 14.
    b.SetCaret(20);
    b.KeepCaretVisible(SevenEach, 7);  // never beyond the length less 6
    EXPECT_EQ(14, b.ScrollOffset());
    // A three-character text with zero width: the cap 3 - 6 is negative and the offset stays at 0.
    b.Text = "abc";
    b.SetCaret(3);
    b.KeepCaretVisible(SevenEach, 0);
    EXPECT_EQ(0, b.ScrollOffset());
}

TEST(MenuControls, TextWrappingAndSizes)
{
    // Each case gives a caption, a width limit and the expected lines: an escaped backslash-n, a
    // CR and a CRLF each break a line, a word wider than the limit stays whole, and an empty
    // caption gives one empty line.
    const struct {
        const char* Caption;
        int MaxWidth;
        std::vector<std::string> Lines;
    } cases[] = {
        {"one two three", 200, {"one two three"}},
        {"one two three", 6 + 7 * 7, {"one two", "three"}},
        {"one\\ntwo", 200, {"one", "two"}},
        {"one\rtwo\r\nthree", 200, {"one", "two", "three"}},
        {"unbreakable", 20, {"unbreakable"}},
        {"", 200, {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Lines, WrapMenuText(c.Caption, c.MaxWidth, SevenEach)) << c.Caption;
    // The caption splitter's rules: a lone LF is no break; without escapes "\n" stays as it is.
    EXPECT_EQ((std::vector<std::string>{"a\nb"}), WrapMenuText("a\nb", 200, SevenEach));
    // The escape switch is global, so it is turned back on at once for the tests that follow.
    SetCaptionEscapes(false);
    EXPECT_EQ((std::vector<std::string>{"one\\ntwo"}), WrapMenuText("one\\ntwo", 200, SevenEach));
    SetCaptionEscapes(true);

    const TTextControlSize text = TextControlSize({49, 35}, 13, 20, 4, false);
    EXPECT_EQ(49 + 6 + 24, text.Width);
    EXPECT_EQ(2 * 13 + 6, text.Height);
    EXPECT_EQ(55, TextControlSize({49}, 13, 20, 4, true).Width);

    // Caption 30 plus box plus 5: the box is the text width 50 plus 10, raised to MinWidth 80 when
    // larger and cut to MaxWidth 45 when set; zero sets neither bound.
    EXPECT_EQ(30 + 60 + 5, EditControlWidth(30, 50, 40, 0, 0));   // text + 10
    EXPECT_EQ(30 + 80 + 5, EditControlWidth(30, 50, 40, 80, 0));  // MinWidth
    EXPECT_EQ(30 + 45 + 5, EditControlWidth(30, 50, 40, 80, 45)); // MaxWidth limits
    // An edit row is the line height plus 8, a button the line height plus 11.
    EXPECT_EQ(21, EditControlHeight(13));
    EXPECT_EQ(24, ButtonControlHeight(13));

    // Glyph counts 1 through 4 pass; 5 throws EConvertError naming the allowed range.
    for (int good : {1, 4})
        EXPECT_NO_THROW(CheckNumGlyphs(good));
    try {
        CheckNumGlyphs(5);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ("Value must be between 1 and 4.", e.Message);
    }
}
