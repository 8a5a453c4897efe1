/*
 * Computes and carries out the insertion of a source into a document and its overlay on one, both
 * with fades. PlanInsert and PlanOverlay turn the settings into frame positions, from which
 * JoinFrame and OverlayFrame mix single frames. The two edits write these frames to the store,
 * while TInsOvlResult computes them on demand from the same plans and mixing functions, so a
 * change there reaches both the edit and its preview. An edit checks the stores, saves the undo
 * step, lengthens the document where needed and then mixes, in that order.
 */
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
    // With a gain of 0.25, a source of 0.8 over a document of 0.4 gives 0.2 + 0.3 = 0.5.
    const auto mix = [aGain](float aX, float aD) { return float(aGain * aX + (1 - aGain) * aD); };
    if (aDocumentStereo)
        return {mix(aSource.Left, aDocument.Left), mix(aSource.Right, aDocument.Right)};
    const float value = mix((aSource.Left + aSource.Right) * 0.5f, aDocument.Left);
    return {value, value};
}

// Frame I of an insertion's joins: the source over D, the document's frame there after the plain
// insertion. The document's weight rises over the fade-out without reaching 0 or 1 in it, so
// that no frame of either side is lost at its edges.
TStereoSample JoinFrame(const TInsertPlan& aPlan, const TInsOvlSettings& aSettings, const TInsOvlSource& aSource,
                        bool aDocumentStereo, TStereoSample aDocument, int64_t aIndex)
{
    // The fade-out is given bounds one frame outside it on either side: for frames 640..699 they
    // are 639 and 700. The fade-in starts on its own first frame.
    const double sourceWeight = aIndex < aPlan.FadeInEnd
                                    ? FadeGain(aIndex, aPlan.Start, aPlan.FadeInEnd, aSettings.FadeLog, true)
                                    : 1 - FadeGain(aIndex, aPlan.FadeOutStart - 1, aPlan.End, aSettings.FadeLog, true);
    return CrossFade(SourceFrame(aSource, aIndex - aPlan.Start), aDocument, sourceWeight, aDocumentStereo);
}

// Frame I of an overlay: the source laid over D, the document's frame there (silence past its old
// end), on the chosen channels.
TStereoSample OverlayFrame(const TOverlayPlan& aPlan, const TInsOvlSettings& aSettings, const TInsOvlSource& aSource,
                           bool aDocumentStereo, TStereoSample aDocument, int64_t aIndex)
{
    double g = 1;
    // The fade-in is tested first, so it wins where the two fades overlap. Between them the gain
    // stays 1.
    if (aSettings.TopGap >= 1 && aIndex < aPlan.FadeInEnd)
        g = FadeGain(aIndex, aPlan.Start, aPlan.FadeInEnd, aSettings.FadeLog, true);
    else if (aSettings.EndGap >= 1 && aIndex > aPlan.FadeOutStart)
        g = FadeGain(aIndex, aPlan.FadeOutStart, aPlan.Last, aSettings.FadeLog, false);
    TStereoSample x = SourceFrame(aSource, aIndex - aPlan.Start);
    if (aSettings.Mono)
        x.Left = x.Right = (x.Left + x.Right) * 0.5f;
    // A volume outside 0..FullVolume is clamped, so t is the fade's gain scaled by a share between
    // 0 and 1.
    const double t = std::clamp(aSettings.Volume, 0, FullVolume) / double(FullVolume) * g;
    const std::array<bool, 2> channels{aSettings.Channels[0], aDocumentStereo && aSettings.Channels[1]};
    TStereoSample out = aDocument;
    for (int ch = 0; ch < 2; ++ch) {
        if (!channels[size_t(ch)])
            continue;
        const float source = aDocumentStereo ? (ch == 0 ? x.Left : x.Right) : (x.Left + x.Right) * 0.5f;
        float& m = ch == 0 ? out.Left : out.Right;
        // Mixing adds without limiting: the sum may pass full scale.
        m = float(aSettings.CrossFade ? m * (1 - t) + source * t : m + source * t);
    }
    // The loop skips the right channel of a mono document, so it is copied here to keep both
    // alike.
    if (!aDocumentStereo)
        out.Right = out.Left;
    return out;
}

TTaskResult StoreState(const TWav& aWav, const TInsOvlSource& aSource)
{
    // Both stores are used unchecked: Usable must have passed before this is called.
    if (aWav.Store->Aborted() || aSource.Store->Aborted())
        return TTaskResult::Failed(WavTmpAbortedReason);
    return TTaskResult::Done();
}

}   // namespace

// The fades lie over frames the document already has, so only the middle of the source lengthens
// it. With 1000 document frames, 300 source frames, Position 400, TopGap 50 and EndGap 60, the
// plan is Start 400, FadeInEnd 450, FadeOutStart 640 and End 700. The source covers 400..699, but
// only 450..639 are new, and the length becomes 1190.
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

// Last is the final frame covered, inclusive. In a document of 1000 frames with Position 900, a
// source of 50 ends at 949. A source of 300 ends at 1199 with MakeLonger, which sets Extend, and
// is cut off at 999 without it.
TOverlayPlan PlanOverlay(int64_t aDocumentFrames, int64_t aSourceFrames, const TInsOvlSettings& aSettings)
{
    TOverlayPlan plan;
    const int64_t n = aDocumentFrames;
    plan.Start = std::clamp<int64_t>(aSettings.Position, 0, std::max<int64_t>(n, 0));
    if (aSourceFrames < 1)
        return plan;
    plan.Last = n - 1;
    if (aSourceFrames < n - plan.Start) {
        plan.Last = plan.Start + aSourceFrames - 1;
    } else if (aSettings.MakeLonger && n - 1 < plan.Start + aSourceFrames - 1) {
        plan.Extend = true;
        plan.Last = plan.Start + aSourceFrames - 1;
    }
    // Both fade limits are held within the overlaid range, so a gap longer than the range covers
    // all of it.
    plan.FadeInEnd = std::min(plan.Start + aSettings.TopGap, plan.Last);
    plan.FadeOutStart = std::max(plan.Last - aSettings.EndGap, plan.Start);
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
    // The fade-in mixes with existing frames and needs TopGap of them after Start. Inserting at
    // the very end therefore works only with a TopGap of 0.
    if (plan.FadeInEnd > aWav.NumSamples)
        return {0, TTaskResult::Failed("the fade-in runs past the document's end")};
    const int64_t s = plan.Start, c = plan.FadeInEnd, a = plan.FadeOutStart, e = plan.End;
    // The step is given the first frame touched, the stretch c..a - 1 that will be inserted, and
    // the last frame of the fade-out. It must be saved before the insertion moves any frames.
    if (aUndo.Undo)
        if (TTaskResult saved =
                aUndo.Undo->SaveTwoRanges(aWav, s, c, a - 1, e - 1, aUndo.ViewStart, aUndo.ViewStop, aJob);
            saved != TTaskOutcome::Done)
            return {0, saved};
    // The plain middle first: the fade-in frames stay where they are, and a failure here leaves
    // the document untouched.
    const TRangeResult inserted =
        InsertRange(aWav, aSource.Store, aSource.Offset + (c - s), c, a - 1, TRangeCaptions::Plain, aJob);
    // The step just saved describes an edit that did not happen, so it is dropped and the next
    // undo takes back the edit before it.
    if (inserted.Task != TTaskOutcome::Done) {
        if (aUndo.Undo)
            aUndo.Undo->DropLastStep();
        return {0, inserted.Task};
    }
    TWavTmp& store = *aWav.Store;
    // Each join frame is mixed from the document frame at its own index, so writing in place
    // disturbs no later one. Both loops need the insertion done: only then do the old frames from
    // c on stand at a.
    for (int64_t i = s; i < c; ++i)
        store.PutFrame(i, JoinFrame(plan, aSettings, aSource, aWav.Stereo, store.GetFrame(i), i));
    for (int64_t i = a; i < e; ++i)
        store.PutFrame(i, JoinFrame(plan, aSettings, aSource, aWav.Stereo, store.GetFrame(i), i));
    aWav.Modified = true;
    // The stores are asked once at the end. The inserted frames are reported even on a storage
    // error, because the document has already grown.
    return {inserted.Frames, StoreState(aWav, aSource)};
}

TRangeResult OverlayWithFades(TWav& aWav, const TInsOvlSource& aSource, const TInsOvlSettings& aSettings,
                              TInsOvlUndo aUndo, std::string_view aCaption, TProgressSink& aProgress, TRangeJob& aJob)
{
    const int64_t n = aWav.NumSamples;
    if (aSource.Size < 1)
        return {};
    if (TTaskResult usable = Usable(aWav, aSource); usable != TTaskOutcome::Done)
        return {0, usable};
    const TOverlayPlan plan = PlanOverlay(n, aSource.Size, aSettings);
    const int64_t s = plan.Start, last = plan.Last;
    // Nothing to cover, as with Position at the document's end and MakeLonger off: Last is then n
    // - 1, one below Start.
    if (last < s)
        return {};
    if (aUndo.Undo) {
        // A longer document is an insertion at its end, so that undo takes the length back too.
        const TTaskResult saved =
            plan.Extend ? aUndo.Undo->SaveTwoRanges(aWav, s, n, last, -1, aUndo.ViewStart, aUndo.ViewStop, aJob)
                        : aUndo.Undo->SaveRange(aWav, s, last, aUndo.ViewStart, aUndo.ViewStop, false, aJob);
        if (saved != TTaskOutcome::Done)
            return {0, saved};
    }
    int64_t grown = 0;
    // This step gives the document its new length. The loop below then writes the added frames
    // again with volume, fades and channel choice applied.
    if (plan.Extend) {
        const TRangeResult added =
            InsertRange(aWav, aSource.Store, aSource.Offset + (n - s), n, last, TRangeCaptions::Plain, aJob);
        if (added.Task != TTaskOutcome::Done) {
            if (aUndo.Undo)
                aUndo.Undo->DropLastStep();
            return {0, added.Task};
        }
        grown = added.Frames;
    }

    TWavTmp& store = *aWav.Store;
    TTaskResult result = TTaskResult::Done();
    for (int64_t i = s; i <= last; ++i) {
        // The frames added at the end were silence before the source came over them.
        const TStereoSample under = i < n ? store.GetFrame(i) : TStereoSample{0, 0};
        store.PutFrame(i, OverlayFrame(plan, aSettings, aSource, aWav.Stereo, under, i));
        if (i % CheckEveryFrames == 0 &&
            !aProgress.Report({aCaption, i, int(std::lround(double(i - s + 1) / double(last - s + 1) * 100))})) {
            // The frames laid so far, any added length and the undo step all stay after a stop, so
            // the caller can still take the edit back.
            result = TTaskResult::Cancelled();
            break;
        }
    }
    // Set after a stop too, since frames have been written by then.
    aWav.Modified = true;
    if (result == TTaskOutcome::Done)
        result = StoreState(aWav, aSource);
    return {grown, result};
}

TInsOvlResult::TInsOvlResult(const TWav& aWav, const TInsOvlSource& aSource, const TInsOvlSettings& aSettings,
                             bool aOverlay)
    : wav(aWav), source(aSource), settings(aSettings), overlay(aOverlay),
      insert(PlanInsert(aWav.NumSamples, aSource.Size, aSettings)),
      overlayPlan(PlanOverlay(aWav.NumSamples, aSource.Size, aSettings))
{
    // Only the chosen operation changes the length: 1000 frames become 1190 with the insertion
    // traced at PlanInsert, or 1200 with an extending overlay whose Last is 1199.
    length = aWav.NumSamples;
    if (overlay && overlayPlan.Extend)
        length = overlayPlan.Last + 1;
    else if (!overlay && insert.Inserted() >= 1)
        length += insert.Inserted();
}

TStereoSample TInsOvlResult::DocumentFrame(int64_t aIndex) const
{
    // An extending overlay asks for frames past the old end and must find silence there, as the
    // edit does.
    return aIndex >= 0 && aIndex < wav.NumSamples ? wav.Store->GetFrame(aIndex) : TStereoSample{0, 0};
}

TStereoSample TInsOvlResult::InsertedFrame(int64_t aIndex) const
{
    if (insert.Inserted() < 1)
        return DocumentFrame(aIndex);
    // The document after the plain insertion, as the joins find it.
    TStereoSample after{};
    if (aIndex < insert.FadeInEnd) {
        after = DocumentFrame(aIndex);
    } else if (aIndex < insert.FadeOutStart) {
        after = source.Store->GetFrame(source.Offset + (aIndex - insert.Start));
        if (!wav.Stereo)
            after.Left = after.Right = (after.Left + after.Right) * 0.5f;
    } else {
        // Frames after the inserted middle come from further back in the document: with 190 frames
        // inserted, frame 640 is the document's old frame 450.
        after = DocumentFrame(aIndex - insert.Inserted());
    }
    const bool join =
        (aIndex >= insert.Start && aIndex < insert.FadeInEnd) || (aIndex >= insert.FadeOutStart && aIndex < insert.End);
    return join ? JoinFrame(insert, settings, source, wav.Stereo, after, aIndex) : after;
}

TStereoSample TInsOvlResult::OverlaidFrame(int64_t aIndex) const
{
    if (aIndex < overlayPlan.Start || aIndex > overlayPlan.Last)
        return DocumentFrame(aIndex);
    // Document frames outside Start..Last pass unchanged; inside, the fades count from the plan's
    // positions, so the index stays that of the whole result.
    return OverlayFrame(overlayPlan, settings, source, wav.Stereo, DocumentFrame(aIndex), aIndex);
}

TStereoSample TInsOvlResult::Frame(int64_t aIndex) const
{
    if (aIndex < 0 || aIndex >= length)
        return {0, 0};
    TStereoSample frame = overlay ? OverlaidFrame(aIndex) : InsertedFrame(aIndex);
    // Both channels of a mono document's result carry the left one, so a two-channel output plays
    // it on both sides.
    if (!wav.Stereo)
        frame.Right = frame.Left;
    return frame;
}
