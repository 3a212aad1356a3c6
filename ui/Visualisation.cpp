/*
 * Runs each audio buffer through the engine's FFT and draws the result onto the engine's shared
 * visual and fade bitmaps, then repaints the paint box. The constructor starts the drawing top at
 * the box height, and SetAudioOnly picks the stride the drawing uses. Repaints are skipped when
 * the pixels match the last painted copy.
 */
#include "ui/Visualisation.h"

#include "engine/CommonUnit.h"
#include "graphics/Image32.h"

#include <algorithm>

TVisualisation::TVisualisation(TCommonModule& engine, TPaintBox32& box) : FEngine(engine), FBox(box)
{
    FState.Top = box.Height();
}

void TVisualisation::SetAudioOnly(bool audioOnly)
{
    FState.AudioOnly = audioOnly;
    FState.Stride = audioOnly ? 1 : 10;
}

void TVisualisation::VisualData(const void* buffer, int32_t size, const TDSStream* stream)
{
    TCommonModule& m = FEngine;
    // Without the FFT or either bitmap nothing is drawn or painted.
    if (!m.VisualFFT || !m.VisualBitmap || !m.FadeBitmap)
        return;
    int32_t* values = m.Visual.Analysis.data();
    if (buffer && stream &&
        ProcessVisual(m.Visual, FState, *m.VisualFFT, buffer, size, stream->Float, stream->Channels, stream->Bits)) {
        DrawVisual(m.Visual, FState, *m.VisualBitmap, *m.FadeBitmap, m.VisualBackColor, values, FState.Base,
                   stream->Channels, 512, FState.Top);
    } else {
        // With no buffer, no stream, or a declined analysis, the bars are drawn from zeros with
        // base and top 0 and the channel count kept in the state.
        std::fill(m.Visual.Analysis.begin(), m.Visual.Analysis.end(), 0);
        DrawVisual(m.Visual, FState, *m.VisualBitmap, *m.FadeBitmap, m.VisualBackColor, values, 0, FState.LastChannels,
                   512, 0);
    }
    // A still picture (silence, a steady tone between analysed frames) is not painted again.
    const TColor32* bits = m.VisualBitmap->Bits();
    const size_t count = static_cast<size_t>(m.VisualBitmap->Width()) * static_cast<size_t>(m.VisualBitmap->Height());
    // A size change makes the counts differ, so it always repaints.
    if (bits && FShown.size() == count && std::equal(bits, bits + count, FShown.begin()))
        return;
    if (bits)
        FShown.assign(bits, bits + count);
    FBox.PaintNow();
}
