/*
 * Checks the menu code's free-standing helpers against hand-worked numbers. It covers the 256 ×
 * 256 opacity blend table and its shared cached copy, row blending, gradient steps and dither
 * patterns, and the nested update lock that holds back menu refreshes. It also covers caption
 * parsing with the escape switch on and off, shortcut lists, glyph strip frames, the glow blur and
 * zeroed buffers. Several helpers keep process-wide state, so the update-lock test unregisters its
 * counting target before it ends, and TEscapes puts the caption escape switch back on after each
 * case.
 */
#include "menus/MenuUtilsCore.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Restores the escape switch a test turns off.
struct TEscapes {
    // The destructor turns escapes back on whatever the constructor set, so a case that fails part
    // way still hands the default to the next case.
    explicit TEscapes(bool on) { SetCaptionEscapes(on); }
    ~TEscapes() { SetCaptionEscapes(true); }
};

}  // namespace

TEST(MenuBlend, TableRoundsHalvesToEvenAndFullOpacityFrees)
{
    TBlendTable table;
    // Entry [a * 256 + b] weighs a by the opacity percent and b by the rest, rounding halves to
    // even: at 50, 255 over 0 gives 127.5 and stores 128, 1 over 0 gives 0.5 and stores 0, 3 over
    // 0 gives 1.5 and stores 2.
    MakeBlendTable(50, table);
    ASSERT_TRUE(table);
    EXPECT_EQ(table[255 * 256 + 0], 128);  // 127.5
    EXPECT_EQ(table[0 * 256 + 255], 128);
    EXPECT_EQ(table[1 * 256 + 0], 0);      // 0.5
    EXPECT_EQ(table[3 * 256 + 0], 2);      // 1.5
    EXPECT_EQ(table[200 * 256 + 200], 200);
    // At opacity 0 each entry is just its second byte, so 255 over 7 stays 7.
    MakeBlendTable(0, table);
    EXPECT_EQ(table[255 * 256 + 7], 7);
    // Full opacity needs no blending, so the table is released and the handle tests false.
    MakeBlendTable(100, table);
    EXPECT_FALSE(table);
}

TEST(MenuBlend, RowBlendsBytesInRangeOnly)
{
    TBlendTable table;
    MakeBlendTable(50, table);
    const uint8_t fg[] = {255, 255, 100, 0}, bg[] = {0, 255, 0, 255};
    uint8_t dest[] = {9, 9, 9, 9};
    // The range is half-open: indices 1 and 2 are blended (255 with 255 stays 255, 100 with 0
    // gives 50) while indices 0 and 3 keep their 9.
    BlendRow(fg, bg, dest, 1, 3, table.get());
    EXPECT_EQ(dest[0], 9);
    EXPECT_EQ(dest[1], 255);
    EXPECT_EQ(dest[2], 50);
    EXPECT_EQ(dest[3], 9);
    // An empty range from 2 to 2 writes nothing, so the 50 from before stays.
    BlendRow(fg, bg, dest, 2, 2, table.get());
    EXPECT_EQ(dest[2], 50);
}

TEST(MenuColors, GradientStepTable)
{
    struct {
        TColor From, To;
        double Steps;
        TColor Expected;
    } cases[] = {
        {0x000000, 0xFFFFFF, 2, 0x808080},   // 127.5 rounds to 128
        {0x102030, 0x102030, 3, 0x102030},
        {0x0000FF, 0x000000, 4, 0x0000BF},   // 255 + Round(-63.75)
        {0x404040, 0xFFFFFF, 0, 0x404040},   // Steps 0: From
        {0x000000, 0x000000, 0, 0x000000},   // 0 / 0
        {0x000010, 0x0000FF, -1, 0x000021},  // wraps in 8 bits: 16 - 239
        {clWhite, clBlack, 1, clBlack},
    };
    // Each channel moves from From toward To by the distance divided by Steps, rounded. Steps of 0
    // yields From even for 0 / 0, and Steps of -1 gives 16 − 239 = −223, which wraps in 8 bits to
    // 0x21.
    for (const auto& c : cases)
        EXPECT_EQ(GradientStep(c.From, c.To, c.Steps), c.Expected) << std::hex << c.From << " " << c.To << " " << c.Steps;
    // System colours are resolved first.
    EXPECT_EQ(GradientStep(clWindow, clWindow, 0), ResolveColor(clWindow));
    EXPECT_GE(ResolveColor(clWindow), 0);
}

TEST(MenuColors, SunkenPatternDithersOnlyOnPaletteScreens)
{
    const TColor highlight = 0xFFFFFF, face = 0xC0C0C0;
    struct {
        int BitsPerPixel;
        bool Dithered;
    } cases[] = {{1, true}, {4, true}, {8, true}, {15, false}, {16, false}, {24, false}, {32, false}};
    for (const auto& c : cases) {
        // At 8 bits per pixel or fewer the 8 × 8 pattern is a checkerboard with the face colour
        // where x + y is odd; from 15 bits up every cell is the highlight.
        const TSunkenPattern pattern = SunkenPattern(highlight, face, c.BitsPerPixel);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const TColor expected = c.Dithered && (x + y) % 2 == 1 ? face : highlight;
                EXPECT_EQ(pattern[static_cast<size_t>(y * 8 + x)], expected)
                    << c.BitsPerPixel << " bits at " << x << "," << y;
            }
    }
}

namespace {

struct TCountingTarget : IMenuRefreshTarget {
    int Refreshes = 0;
    // Counts calls so the test can see exactly when a refresh went through and when it was held
    // back.
    void RefreshMenuWindow() override { ++Refreshes; }
};

}  // namespace

TEST(MenuUpdateLock, NestedLockRefreshesOnceAtTheLastEnd)
{
    TCountingTarget target;
    RegisterMenuRefreshTarget(&target);
    // With no update open, a refresh goes straight to the registered target and leaves nothing
    // pending.
    RefreshAllMenus();
    EXPECT_EQ(target.Refreshes, 1);
    EXPECT_FALSE(MenuRefreshPending());

    BeginMenuUpdate();
    BeginMenuUpdate();
    // Inside an update the refreshes only set the pending flag, and two requests still end in a
    // single refresh.
    RefreshAllMenus();
    RefreshAllMenus();
    EXPECT_EQ(target.Refreshes, 1);
    EXPECT_TRUE(MenuRefreshPending());
    // The inner end only brings the count to 1, so nothing is flushed until the outermost end
    // reaches 0.
    EndMenuUpdate();
    EXPECT_EQ(target.Refreshes, 1);
    EndMenuUpdate();
    EXPECT_EQ(target.Refreshes, 2);
    EXPECT_EQ(MenuUpdateCount(), 0);

    // An end with no open update neither refreshes nor drives the count below 0.
    EndMenuUpdate();  // at 0: nothing, the count stays 0
    EXPECT_EQ(MenuUpdateCount(), 0);
    BeginMenuUpdate();
    // A begin and end pair with no refresh asked in between does not refresh.
    EndMenuUpdate();  // nothing pending
    EXPECT_EQ(target.Refreshes, 2);
    UnregisterMenuRefreshTarget(&target);
    // Once unregistered, the target is no longer called.
    RefreshAllMenus();
    EXPECT_EQ(target.Refreshes, 2);
}

TEST(MenuCaptions, SeparatorsAndAccelerators)
{
    // A caption is a separator when it is "-", "=", ".", ":" or a space, or starts with one of
    // them; empty text and captions with such a sign later on or after "&" are not.
    for (const char* s : {"-", "=", ".", ":", " ", "-Label", " x"})
        EXPECT_TRUE(IsSeparatorCaption(s)) << s;
    for (const char* s : {"", "a-", "&-", "Open"})
        EXPECT_FALSE(IsSeparatorCaption(s)) << s;

    EXPECT_EQ(StripAccelerators("&Save && Exit"), "Save & Exit");
    // "&&" becomes one "&", a single "&" before a letter is dropped and a trailing lone "&"
    // vanishes, so "&&&x&" reads "&x".
    EXPECT_EQ(StripAccelerators("&&&x&"), "&x");
    for (const char* text : {"Full Bass & Treble", "&&", "&x&", "plain", ""}) {
        // Quoting and then stripping gives each text back, lone and doubled "&" included.
        EXPECT_EQ(StripAccelerators(QuoteAccelerators(text)), text) << "shown as it is";
    }

    struct {
        char Key;
        const char* Caption;
        bool Item;  // IsItemAccelKey
    } cases[] = {
        {'S', "&Save", true}, {'A', "S&ave", true}, {'S', "S&ave", false},  // marked letter only
        {'O', "Open", true},  {'P', "Open", false},  {'E', "Save && Exit", false},
        {'S', "Save && Exit", false},  // the caption holds "&": no first letter
        {'1', "&1 File", true}, {'s', "&save", false},  // lower-case key codes never match
        {'X', "", false},
    };
    // IsItemAccelKey matches only the letter after a single "&". With no "&" the first letter
    // counts, but "&&" already counts as an "&", so "Save && Exit" has no key at all, and
    // lower-case key codes never match.
    for (const auto& c : cases)
        EXPECT_EQ(IsItemAccelKey(c.Key, c.Caption), c.Item) << c.Key << " " << c.Caption;
    // With the third argument true, 'S' matches "Save && Exit", which IsItemAccelKey rejects; with
    // it false, 'S' matches the marked lower-case letter of "&save".
    EXPECT_TRUE(IsAccelKey('S', "Save && Exit", true));
    EXPECT_TRUE(IsAccelKey('S', "&save", false));
}

TEST(MenuCaptions, SplitterAndFirstShortCutWithEscapesOnAndOff)
{
    struct {
        bool Escapes;
        const char* Text;
        const char* Caption;
        const char* ShortCut;
        std::vector<std::string> Lines;
    } cases[] = {
        {true, "Open\tCtrl+O", "Open", "Ctrl+O", {"Open\tCtrl+O"}},
        {true, "Open\\aCtrl+O", "Open", "Ctrl+O", {"Open\\aCtrl+O"}},
        {false, "Open\\aCtrl+O", "Open\\aCtrl+O", "", {"Open\\aCtrl+O"}},
        {true, "a\\ab\tc", "a\\ab", "c", {"a\\ab\tc"}},  // a tab wins over "\a"
        {true, "One\\nTwo", "One\\nTwo", "", {"One", "Two"}},
        {false, "One\\nTwo", "One\\nTwo", "", {"One\\nTwo"}},
        {true, "One\r\nTwo\rThree", "One\r\nTwo\rThree", "", {"One", "Two", "Three"}},
        {false, "One\r\nTwo", "One\r\nTwo", "", {"One", "Two"}},
        {true, "One\nTwo", "One\nTwo", "", {"One\nTwo"}},  // a lone LF is no break
        {true, "A\r\\nB", "A\r\\nB", "", {"A", "", "B"}},
        {true, "", "", "", {""}},
    };
    for (const auto& c : cases) {
        TEscapes escapes(c.Escapes);
        // With escapes on, a tab or the two characters "\a" split off the shortcut, and a tab wins
        // when both appear. Lines break at CR LF, at a lone CR and, with escapes on, at the two
        // characters "\n"; a lone LF stays inside its line.
        const auto parts = SplitCaption(c.Text);
        EXPECT_EQ(parts.Caption, c.Caption) << c.Text;
        EXPECT_EQ(parts.ShortCut, c.ShortCut) << c.Text;
        EXPECT_EQ(SplitCaptionLines(c.Text), c.Lines) << c.Text;
        // A row is measured with as many lines as it paints.
        EXPECT_EQ(LineCount(c.Text), static_cast<int>(c.Lines.size())) << c.Text;
    }
    // The CR and each "\n" break the text, giving "A", an empty line, "B" and "C".
    EXPECT_EQ(LineCount("A\r\\nB\\nC"), 4);  // a carriage return and two "\n": four lines
    // Only the part before the first ";" is kept, without its trailing space.
    EXPECT_EQ(FirstShortCut("Ctrl+C ; Ctrl+Ins"), "Ctrl+C");
    EXPECT_EQ(FirstShortCut("F11"), "F11");
    EXPECT_EQ(FirstShortCut(""), "");
}

TEST(MenuShortCuts, CanonicalListsAndErrors)
{
    struct {
        const char* Text;
        const char* Stored;
    } cases[] = {
        {"Ctrl+C; Shift+Ins", "Ctrl+C;Shift+Ins"},
        {"", "\x01"},
        {"\x01", "\x01"},
        {"ctrl+shift+z", "Shift+Ctrl+Z"},
        {" F11 ", "F11"},
        {"Del;;Foo", "Del"},  // an empty part ends the list
        {"Alt+BkSp", "Alt+BkSp"},
    };
    // Spaces around ";" and at the ends are dropped, modifiers come out as Shift then Ctrl, and
    // the key is in capitals. Empty text and the lone 0x01 byte both store as that byte, and an
    // empty part ends the list, so "Foo" after ";;" is never checked.
    for (const auto& c : cases)
        EXPECT_EQ(CanonicalShortCutList(c.Text), c.Stored) << c.Text;
    try {
        // A bad part after a good one throws EMenuError, and the message quotes the bad part.
        CanonicalShortCutList("Ctrl+C;Foo");
        FAIL() << "no error";
    } catch (const EMenuError& e) {
        EXPECT_STREQ(e.what(), "Invalid shortcut: 'Foo'");
    }
    // A modifier with no key is rejected too.
    EXPECT_THROW(CanonicalShortCutList("Ctrl+"), EMenuError);
}

TEST(MenuBlend, TheSharedTableIsBuiltOnlyWhenTheOpacityChanges)
{
    TBlendTable own;
    MakeBlendTable(40, own);
    // The count is taken after the private build, so only SharedBlendTable calls can move it from
    // here.
    const int builds = BlendTableBuilds();
    const uint8_t* table = SharedBlendTable(40);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(std::equal(table, table + 65536, own.get()));
    EXPECT_EQ(SharedBlendTable(40), table);
    EXPECT_EQ(SharedBlendTable(40)[200 * 256 + 100], own[200 * 256 + 100]);
    // At most one build for 40, because a 40 kept from an earlier call needs none; repeat calls
    // with the same opacity reuse the table, as the equal pointer shows.
    EXPECT_LE(BlendTableBuilds(), builds + 1);
    const int afterForty = BlendTableBuilds();
    // Opacity 100 gets no table and is not counted as a build.
    EXPECT_EQ(SharedBlendTable(100), nullptr);  // opaque: no table, the kept one stays
    EXPECT_NE(SharedBlendTable(70), nullptr);
    EXPECT_EQ(BlendTableBuilds(), afterForty + 1);
    // 70 % of 255 is 178.5, which rounds to the even 178.
    EXPECT_EQ(SharedBlendTable(70)[255 * 256], 178);  // 178.5, halves to even
}

TEST(MenuShortCuts, ListContainsWholeEntriesOnly)
{
    // Entries are compared whole, so "Ctrl+I" does not match inside "Ctrl+Ins" and "Del" does not
    // match the end of "Shift+Del"; an empty key matches nothing.
    EXPECT_TRUE(ShortcutListContains("Ctrl+C", "Ctrl+C;Ctrl+Ins"));
    EXPECT_TRUE(ShortcutListContains("Ctrl+Ins", "Ctrl+C;Ctrl+Ins"));
    EXPECT_FALSE(ShortcutListContains("Ctrl+I", "Ctrl+C;Ctrl+Ins"));
    EXPECT_FALSE(ShortcutListContains("Del", "Shift+Del"));
    EXPECT_FALSE(ShortcutListContains("", "Del"));
    // A later entry counts even where the key's text first shows inside a longer one.
    EXPECT_TRUE(ShortcutListContains("Ctrl+K", "Shift+Ctrl+K;Ctrl+K"));
    // A hit inside an earlier, longer entry does not stop the search, so the later "F1" still
    // counts.
    EXPECT_TRUE(ShortcutListContains("F1", "F11;F1"));
    EXPECT_TRUE(ShortcutListContains("F1", "F11;F12;F1"));
    EXPECT_FALSE(ShortcutListContains("F1", "F11;F12"));
}

TEST(MenuGlyphStrips, FrameByStateForEightSixAndOtherCounts)
{
    const T_AM2000_its sel = ItsBit(isSelected), dis = ItsBit(isDisabled), chk = ItsBit(isChecked),
                       prs = ItsBit(isPressed);
    struct {
        int Frames;
        T_AM2000_its State;
        int Expected;
    } cases[] = {
        {8, 0, 0}, {8, sel, 4}, {8, sel | dis | chk, 7}, {8, dis, 2}, {8, chk, 1},
        {6, 0, 0}, {6, sel, 4}, {6, dis | sel, 2}, {6, sel | chk, 5}, {6, dis | chk, 3},
        {4, chk | dis, 2}, {4, dis, 1}, {4, prs | sel, 2}, {4, sel, 3}, {1, 0, 0},
    };
    // With 8 frames, selected, disabled and checked give 4, 2 and 1, and all three together give
    // 7. With 6 frames, disabled wins over selected (2), selected plus checked is 5 and disabled
    // plus checked is 3. With 4 frames, disabled is 1, disabled plus checked 2, selected 3 and
    // pressed with selected 2. A single frame is always 0.
    for (const auto& c : cases)
        EXPECT_EQ(StripFrameIndex(c.Frames, c.State), c.Expected) << c.Frames << " frames, state " << c.State;
}

TEST(MenuGlow, BlurWeighsTheNeighbourhoodAndLeavesOutsideOut)
{
    const struct {
        int Width, Height;
        std::vector<uint32_t> In, Out;
    } cases[] = {
        {1, 1, {0x123456}, {0x123456}},
        {2, 1, {3, 0}, {2, 2}},                                // 1.5 rounds to even 2
        {2, 1, {1, 0}, {0, 0}},                                // 0.5 rounds to even 0
        {2, 1, {0x010203, 0x030201}, {0x020202, 0x020202}},    // channels apart
        // A lone centre of 224: corners 224/7, edges 448/10, centre 448/14.
        {3, 3, {0, 0, 0, 0, 224, 0, 0, 0, 0}, {32, 45, 32, 45, 32, 45, 32, 45, 32}},
        {2, 2, {1, 2, 3}, {1, 2, 3}},                          // a size that does not fit is left alone
    };
    // The expected values fit per-channel weights of 2 for a pixel and its side neighbours and 1
    // for diagonals, summed over pixels inside the image only and divided by their weights, with
    // halves rounded to even. The 2 × 1 case is (3 × 2 + 0 × 2) / 4 = 1.5, which becomes 2. A
    // vector whose size is not width × height comes back unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(GlowBlur(c.In, c.Width, c.Height), c.Out) << c.Width << "x" << c.Height << " " << c.In[0];
}

TEST(MenuBuffers, ReallocGivesAFreshZeroedBlockAndFreeClearsIt)
{
    TMenuBuffer block;
    // A block of 16 bytes comes back zeroed.
    ReallocBuffer(block, 16);
    ASSERT_NE(block, nullptr);
    block[15] = 7;
    const uint8_t* old = block.get();
    // Growing to 32 gives a block that is all zero again, including byte 15, which held 7.
    ReallocBuffer(block, 32);
    ASSERT_NE(block, nullptr);
    for (size_t k = 0; k < 32; ++k)
        EXPECT_EQ(block[k], 0) << k;
    (void)old;
    // A size of 0 releases the block and leaves the handle null.
    ReallocBuffer(block, 0);
    EXPECT_EQ(block, nullptr);
    ReallocBuffer(block, 4);
    // FreeBuffer releases a live block and nulls the handle.
    FreeBuffer(block);
    EXPECT_EQ(block, nullptr);
    FreeBuffer(block);  // twice is harmless
}
