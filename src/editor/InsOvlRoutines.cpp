#include "editor/InsOvlRoutines.h"

#include "editor/ArvUndo.h"
#include "editor/WavEditorEdits.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpDocument.h"

#include <algorithm>
#include <cmath>

namespace {

TTaskResult Usable(const TWav& aWav, const TInsOvlSource& aSource)
{
    if (!aWav.Store || !aWav.Store->Opened())
        return TTaskResult::Failed("the document's sample store is not open");
    if (!aSource.Store || !aSource.Store->Opened())
        return TTaskResult::Failed("the store to insert from is not open");
    return TTaskResult::Done();
}

// A mono source stores its one channel on the left.
TStereoSample SourceFrame(const TInsOvlSource& aSource, int64_t aIndex)
{
    const TStereoSample x = aSource.Store->GetFrame(aSource.Offset + aIndex);
    return aSource.Stereo ? x : TStereoSample{x.Left, x.Left};
}

// Source weighted by G over the document frame D, per channel of the document; a mono document
// takes the average of a stereo source on both channels.
TStereoSample CrossFade(TStereoSample aSource, TStereoSample aDocument, double aGain, bool aDocumentStereo)
{
    const auto mix = [aGain](float aX, float aD) { return float(aGain * aX + (1 - aGain) * aD); };
    if (aDocumentStereo)
        return {mix(aSource.Left, aDocument.Left), mix(aSource.Right, aDocument.Right)};
    const float value = mix((aSource.Left + aSource.Right) * 0.5f, aDocument.Left);
    return {value, value};
}

TTaskResult StoreState(const TWav& aWav, const TInsOvlSource& aSource)
{
    if (aWav.Store->Aborted() || aSource.Store->Aborted())
        return TTaskResult::Failed(WavTmpAbortedReason);
    return TTaskResult::Done();
}

}   // namespace

TInsertPlan PlanInsert(int64_t aDocumentFrames, int64_t aSourceFrames, const TInsOvlSettings& aSettings)
{
    TInsertPlan plan;
    plan.Start = std::clamp<int64_t>(aSettings.Position, 0, std::max<int64_t>(aDocumentFrames, 0));
    plan.FadeInEnd = plan.Start + std::max<int64_t>(aSettings.TopGap, 0);
    plan.End = plan.Start + std::max<int64_t>(aSourceFrames, 0);
    // The source ends exactly where its frames end; a fade-out longer than what follows the
    // insertion point has only those frames to fade into.
    const int64_t following = std::max<int64_t>(aDocumentFrames - plan.FadeInEnd, 0);
    plan.FadeOutStart = plan.End - std::min(std::max<int64_t>(aSettings.EndGap, 0), following);
    return plan;
}

TRangeResult InsertWithFades(TWav& aWav, const TInsOvlSource& aSource, const TInsOvlSettings& aSettings,
                             TInsOvlUndo aUndo, TRangeJob& aJob)
{
    const TInsertPlan plan = PlanInsert(aWav.NumSamples, aSource.Size, aSettings);
    if (plan.Inserted() < 1)
        return {};
    if (TTaskResult usable = Usable(aWav, aSource); usable != TTaskOutcome::Done)
        return {0, usable};
    if (plan.FadeInEnd > aWav.NumSamples)
        return {0, TTaskResult::Failed("the fade-in runs past the document's end")};
    const int64_t s = plan.Start, c = plan.FadeInEnd, a = plan.FadeOutStart, e = plan.End;
    if (aUndo.Undo)
        if (TTaskResult saved =
                aUndo.Undo->SaveTwoRanges(aWav, s, c, a - 1, e - 1, aUndo.ViewStart, aUndo.ViewStop, aJob);
            saved != TTaskOutcome::Done)
            return {0, saved};
    // The plain middle first: the fade-in frames stay where they are, and a failure here leaves
    // the document untouched.
    const TRangeResult inserted =
        InsertRange(aWav, aSource.Store, aSource.Offset + (c - s), c, a - 1, TRangeCaptions::Plain, aJob);
    if (inserted.Task != TTaskOutcome::Done) {
        if (aUndo.Undo)
            aUndo.Undo->DropLastStep();
        return {0, inserted.Task};
    }
    TWavTmp& store = *aWav.Store;
    for (int64_t i = s; i < c; ++i) {
        const double g = FadeGain(i, s, c, aSettings.FadeLog, true);
        store.PutFrame(i, CrossFade(SourceFrame(aSource, i - s), store.GetFrame(i), g, aWav.Stereo));
    }
    // The document's weight rises over the fade-out without reaching 0 or 1 in it, so that no
    // frame of either side is lost at its edges.
    for (int64_t i = a; i < e; ++i) {
        const double w = FadeGain(i, a - 1, e, aSettings.FadeLog, true);
        store.PutFrame(i, CrossFade(SourceFrame(aSource, i - s), store.GetFrame(i), 1 - w, aWav.Stereo));
    }
    aWav.Modified = true;
    return {inserted.Frames, StoreState(aWav, aSource)};
}

TRangeResult OverlayWithFades(TWav& aWav, const TInsOvlSource& aSource, const TInsOvlSettings& aSettings,
                              TInsOvlUndo aUndo, std::string_view aCaption, TProgressSink& aProgress, TRangeJob& aJob)
{
    const int64_t n = aWav.NumSamples, length = aSource.Size;
    const int64_t s = std::clamp<int64_t>(aSettings.Position, 0, std::max<int64_t>(n, 0));
    if (length < 1)
        return {};
    if (TTaskResult usable = Usable(aWav, aSource); usable != TTaskOutcome::Done)
        return {0, usable};
    int64_t last = n - 1;
    bool extend = false;
    if (length < n - s)
        last = s + length - 1;
    else
        extend = aSettings.MakeLonger && n - 1 < s + length - 1;
    if (last < s && !extend)
        return {};
    if (aUndo.Undo) {
        // A longer document is an insertion at its end, so that undo takes the length back too.
        const TTaskResult saved =
            extend ? aUndo.Undo->SaveTwoRanges(aWav, s, n, s + length - 1, -1, aUndo.ViewStart, aUndo.ViewStop, aJob)
                   : aUndo.Undo->SaveRange(aWav, s, last, aUndo.ViewStart, aUndo.ViewStop, false, aJob);
        if (saved != TTaskOutcome::Done)
            return {0, saved};
    }
    int64_t grown = 0;
    if (extend) {
        last = s + length - 1;
        const TRangeResult added =
            InsertRange(aWav, aSource.Store, aSource.Offset + (n - s), n, last, TRangeCaptions::Plain, aJob);
        if (added.Task != TTaskOutcome::Done) {
            if (aUndo.Undo)
                aUndo.Undo->DropLastStep();
            return {0, added.Task};
        }
        grown = added.Frames;
    }

    const double volume = std::clamp(aSettings.Volume, 0, FullVolume) / double(FullVolume);
    const bool fadeIn = aSettings.TopGap >= 1, fadeOut = aSettings.EndGap >= 1;
    const int64_t fi = std::min(s + aSettings.TopGap, last);
    const int64_t fo = std::max(last - aSettings.EndGap, s);
    const std::array<bool, 2> channels{aSettings.Channels[0], aWav.Stereo && aSettings.Channels[1]};
    TWavTmp& store = *aWav.Store;
    TTaskResult result = TTaskResult::Done();
    for (int64_t i = s; i <= last; ++i) {
        double g = 1;
        if (fadeIn && i < fi)
            g = FadeGain(i, s, fi, aSettings.FadeLog, true);
        else if (fadeOut && i > fo)
            g = FadeGain(i, fo, last, aSettings.FadeLog, false);
        TStereoSample x = SourceFrame(aSource, i - s);
        if (aSettings.Mono)
            x.Left = x.Right = (x.Left + x.Right) * 0.5f;
        // The frames added at the end were silence before the source came over them.
        TStereoSample out = i < n ? store.GetFrame(i) : TStereoSample{0, 0};
        const double t = volume * g;
        for (int ch = 0; ch < 2; ++ch) {
            if (!channels[size_t(ch)])
                continue;
            const float source = aWav.Stereo ? (ch == 0 ? x.Left : x.Right) : (x.Left + x.Right) * 0.5f;
            float& m = ch == 0 ? out.Left : out.Right;
            // Mixing adds without limiting: the sum may pass full scale.
            m = float(aSettings.CrossFade ? m * (1 - t) + source * t : m + source * t);
        }
        if (!aWav.Stereo)
            out.Right = out.Left;
        store.PutFrame(i, out);
        if (i % CheckEveryFrames == 0 &&
            !aProgress.Report({aCaption, i, int(std::lround(double(i - s + 1) / double(last - s + 1) * 100))})) {
            result = TTaskResult::Cancelled();
            break;
        }
    }
    aWav.Modified = true;
    if (result == TTaskOutcome::Done)
        result = StoreState(aWav, aSource);
    return {grown, result};
}
