// The main window's poll arithmetic, transport states, keys and dropped-file types.
#include "ui/Control_UnitCore.h"

#include "framework/Classes.h"

#include <gtest/gtest.h>

// The cases fix the scale at 1,000,000 media-time units per tenth of a second. 9,999,999 falls
// just short of ten tenths and truncates to 9 instead of rounding up to 10.
TEST(Poll, MediaTimeToTenthsTruncates)
{
    EXPECT_EQ(TenthsFromMediaTime(0), 0);
    EXPECT_EQ(TenthsFromMediaTime(9999999), 9);
    EXPECT_EQ(TenthsFromMediaTime(72000000000LL), 72000);  // two hours
}

// Progress runs in hundredths of a percent, from 0 to 10000, and rounds to nearest: 1/3 gives 3333
// and 2/3 gives 6667. A zero length gives 0 whatever the position. A negative position clamps to 0
// and a position past the length clamps to 10000.
TEST(Poll, ProgressIsClampedAndNeverDividesByZero)
{
    const struct {
        int32_t Position, Duration, Progress;
    } cases[] = {{0, 100, 0}, {50, 0, 0}, {0, 0, 0}, {-5, 100, 0}, {50, 100, 5000}, {1, 3, 3333}, {2, 3, 6667},
                 {100, 100, 10000}, {150, 100, 10000}};
    for (const auto& c : cases)
        EXPECT_EQ(ProgressFromTimes(c.Position, c.Duration), c.Progress) << c.Position << "/" << c.Duration;
}

// The cases fit a bar 4 pixels narrower than the background. 188 leaves 184 at full progress, and
// half of that, 92, at 5000.
TEST(Poll, ProgressBarWidthFollowsTheBackground)
{
    EXPECT_EQ(ProgressBarWidth(188, 0), 0);
    EXPECT_EQ(ProgressBarWidth(188, 5000), 92);
    EXPECT_EQ(ProgressBarWidth(188, 10000), 184);
}

TEST(Poll, TimeTextsElapsedAndRemaining)
{
    // 36000 + 1200 + 35 tenths is 3723.5 seconds, so the half second is truncated and the fields
    // read 1 h 2 min 3 s. In the remaining-mode check below, 700 - 100 tenths leaves 60 seconds,
    // shown as "-00:01:00".
    const TTimeTexts elapsed = PollTimeTexts(36000 + 600 * 2 + 35, 72000, false);
    EXPECT_EQ(elapsed.Hours, "01");
    EXPECT_EQ(elapsed.Minutes, "02");
    EXPECT_EQ(elapsed.Seconds, "03");
    EXPECT_EQ(elapsed.VideoLabel, "01:02:03");
    EXPECT_EQ(PollTimeTexts(100, 700, true).VideoLabel, "-00:01:00");
    // Past the end in remaining mode: a minus sign and three zero fields.
    const TTimeTexts past = PollTimeTexts(800, 700, true);
    EXPECT_EQ(past.VideoLabel, "-00:00:00");
    EXPECT_EQ(past.Seconds, "00");
}

// A running graph that stays at or past its length has lost its end of stream; one that
// pauses, goes back or has no length has not.
TEST(Poll, AnEndOfStreamThatNeverCameIsSeenAfterTheWait)
{
    // Each row is one poll in order against the same watch, so the expected results depend on the
    // rows before them. The wait starts when a running graph reaches its length. An end is
    // reported once kLostEndMs has passed, never a millisecond earlier. Pausing, seeking back or a
    // zero length clears the wait, so a later arrival at the end must wait the full period again.
    const struct {
        bool Running;
        int32_t Position, Duration;
        uint32_t Now;
        bool Ended;
    } steps[] = {
        {true, 590, 600, 0, false},     // before the end
        {true, 600, 600, 1000, false},  // at the end: the graph's own event is due
        {true, 640, 600, 1000 + kLostEndMs - 1, false},
        {true, 650, 600, 1000 + kLostEndMs, true},
        {true, 660, 600, 1000 + kLostEndMs + 333, false},  // once; the wait starts anew
        {true, 670, 600, 1000 + 2 * kLostEndMs + 333, true},
        {true, 600, 600, 20000, false},
        {false, 600, 600, 20000 + kLostEndMs, false},  // paused: no end is due
        {true, 600, 600, 20000 + kLostEndMs + 1, false},
        {true, 100, 600, 20000 + 2 * kLostEndMs + 1, false},  // a seek back
        {true, 600, 600, 30000, false},
        {true, 600, 600, 30000 + kLostEndMs, true},
        {true, 50, 0, 40000, false},  // no length (a radio)
        {true, 50, 0, 40000 + kLostEndMs, false},
    };
    // A single watch keeps its state across all rows, so reordering the steps changes what each
    // one must report.
    TLostEndWatch watch;
    for (const auto& s : steps)
        EXPECT_EQ(watch.Poll(s.Running, s.Position, s.Duration, s.Now), s.Ended) << s.Now;
}

TEST(Poll, TimeNeverShowsMoreThanTheLength)
{
    // With a known length, the time shown is clamped to it in both modes, so 680 of 600 tenths
    // reads like 600. With length 0 nothing clamps: 680 tenths is 1 min 8 s, so the seconds field
    // is "08".
    EXPECT_EQ(PollTimeTexts(680, 600, false).Seconds, PollTimeTexts(600, 600, false).Seconds);
    EXPECT_EQ(PollTimeTexts(680, 600, true).VideoLabel, PollTimeTexts(600, 600, true).VideoLabel);
    EXPECT_EQ(PollTimeTexts(680, 0, false).Seconds, "08");  // without a length the time played
}

TEST(Transport, GlyphAndButtonsByState)
{
    const struct {
        uint8_t State;
        int Count;
        TTransportLook Look;
    } cases[] = {{kStateStopped, 1, {3, true, false}}, {kStateRunning, 1, {2, true, true}}, {kStatePaused, 1, {3, true, true}},
                 {kStateNoFile, 0, {3, false, false}}, {kStateNoFile, 2, {3, true, false}}};
    for (const auto& c : cases) {
        const TTransportLook look = TransportLookFor(c.State, c.Count);
        EXPECT_EQ(look.Glyph, c.Look.Glyph) << int(c.State);
        EXPECT_EQ(look.PlayPauseEnabled, c.Look.PlayPauseEnabled) << int(c.State) << " " << c.Count;
        EXPECT_EQ(look.StopEnabled, c.Look.StopEnabled) << int(c.State);
    }
}

TEST(Poll, GainAndBufferingTexts)
{
    // The gain argument is in thousandths and is shown with one decimal: 2360 rounds to 2.4. A
    // buffering level of 100 gives an empty text, so the message disappears once buffering
    // completes.
    EXPECT_EQ(DynamicGainText(0), "Curr. : 0.0 x ");
    EXPECT_EQ(DynamicGainText(2360), "Curr. : 2.4 x ");
    EXPECT_EQ(BufferingText(42), "Wait, Buffering 42%");
    EXPECT_EQ(BufferingText(100), "");
}

TEST(Keys, MainAndVideoWindowBindings)
{
    using A = TKeyAction;
    const struct {
        uint16_t Key;
        bool Alt, FullScreen, Video;
        A Action;
    } cases[] = {
        {32, false, false, false, A::PlayPause}, {179, false, false, false, A::PlayPause}, {250, false, true, true, A::PlayPause},
        {33, false, false, false, A::Prev},      {177, false, false, true, A::Prev},       {34, false, false, false, A::Next},
        {176, false, false, true, A::Next},      {178, false, false, false, A::Stop},      {13, true, false, false, A::EnterFullScreen},
        {13, false, false, false, A::None},      {13, true, true, false, A::None},         {13, true, true, true, A::None},
        {27, false, true, true, A::LeaveFullScreen}, {27, false, false, true, A::None},   {27, false, true, false, A::None},
        {65, false, false, true, A::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyActionFor(c.Key, c.Alt, c.FullScreen, c.Video), c.Action) << c.Key << " alt " << c.Alt;
}

TEST(DroppedFiles, OnlyKnownExtensionsAreTaken)
{
    // Patterns are stored as "*.EXT" in upper case, and the match ignores case, so "song.Mp3" is
    // taken. The extension must belong to the last path component: a folder named "dir.avi" does
    // not make its contents known, and a bare folder path is rejected.
    TStringList known;
    known.Add("*.AVI");
    known.Add("*.MP3");
    EXPECT_TRUE(IsKnownMediaFile("C:\\movies\\clip.avi", known));
    EXPECT_TRUE(IsKnownMediaFile("song.Mp3", known));
    EXPECT_FALSE(IsKnownMediaFile("notes.txt", known));
    EXPECT_FALSE(IsKnownMediaFile("C:\\movies", known));
    EXPECT_FALSE(IsKnownMediaFile("C:\\dir.avi\\readme", known));
}

TEST(ScreenSaver, HeldOffOnlyWhilePlayingOrPaused)
{
    // 0xF140 and 0xF170 are swallowed while running or paused, and 0xF020 always passes. In the
    // stopped and no-file states even 0xF140 passes.
    for (uint8_t state : {kStateRunning, kStatePaused}) {
        EXPECT_TRUE(SuppressesSystemCommand(0xF140, state));
        EXPECT_TRUE(SuppressesSystemCommand(0xF170, state));
        EXPECT_FALSE(SuppressesSystemCommand(0xF020, state));
    }
    for (uint8_t state : {kStateStopped, kStateNoFile})
        EXPECT_FALSE(SuppressesSystemCommand(0xF140, state));
}

TEST(StreamInfo, RatesKeepDecimalsOnlyWhenNotWhole)
{
    // Whole rates print without decimals and others with exactly three: 29.97002997 becomes
    // "29.970". Very large values fall back to exponent form with 15 significant digits.
    EXPECT_EQ(StreamRateText(25), "25");
    EXPECT_EQ(StreamRateText(128), "128");
    EXPECT_EQ(StreamRateText(29.97002997), "29.970");
    EXPECT_EQ(StreamRateText(705.6), "705.600");
    EXPECT_EQ(StreamRateText(0), "0");
    EXPECT_EQ(StreamRateText(123456789012345678.0), "1.23456789012346e+17") << "15 significant digits";
}

TEST(StreamInfo, OneRootPerPinWithItsFormatLines)
{
    TPinInfo video;
    video.Rendered = true;
    video.Video.Name = "XviD MPEG-4";
    video.Video.Width = 640;
    video.Video.Height = -480;  // top-down
    video.Video.BitCount = 24;
    video.Video.FrameRate = 25;
    TPinInfo mono, surround;
    mono.Audio.Name = "MPEG Layer-3";
    mono.Audio.AvgBytesPerSec = 16000;
    mono.Audio.SamplesPerSec = 44100;
    mono.Audio.Channels = 1;
    mono.Rendered = true;
    surround.Audio.Name = "AC3";
    surround.Audio.AvgBytesPerSec = 56000.5;
    surround.Audio.SamplesPerSec = 48000;
    surround.Audio.Channels = 6;

    // Videos come first, then audio pins, and each kind is numbered from 1 on its own. StateIndex
    // is 1 for a rendered pin and -1 otherwise. A negative height is shown by its magnitude, 480.
    // The bitrate is AvgBytesPerSec * 8 / 1000: 16000 gives 128, and 56000.5 gives 448.004. One
    // channel reads "Mono", while other counts print as numbers.
    const std::vector<TStreamInfoNode> nodes = StreamInfoNodes({video}, {mono, surround});
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].Text, "Video Stream 1");
    EXPECT_EQ(nodes[0].StateIndex, 1);
    EXPECT_EQ(nodes[0].Children, (std::vector<std::string>{"Compression: XviD MPEG-4", "Frame Size: 640 x 480 Pixels",
                                                            "Color Depth: 24 Bits", "Frame Rate: 25 fps."}));
    EXPECT_EQ(nodes[1].Text, "Audio Stream 1");
    EXPECT_EQ(nodes[1].Children, (std::vector<std::string>{"Compression: MPEG Layer-3", "Avg. Bitrate: 128 kBit/s.",
                                                            "Samples: 44100 Bits", "Channels: Mono"}));
    EXPECT_EQ(nodes[2].Text, "Audio Stream 2");
    EXPECT_EQ(nodes[2].StateIndex, -1) << "a pin that did not render";
    EXPECT_EQ(nodes[2].Children[1], "Avg. Bitrate: 448.004 kBit/s.");
    EXPECT_EQ(nodes[2].Children[3], "Channels: 6");
    // With no pins at all, the list is empty rather than holding placeholder roots.
    EXPECT_TRUE(StreamInfoNodes({}, {}).empty());
}
