/*
 * Converts a stored document to another sample rate, optionally through a transposer and a change
 * of channels, into a second store. ResampleStore reads the source in blocks and writes until the
 * length computed by ResampledLength is reached, however many input frames that takes.
 * ResampleDocument wraps it for a whole document and swaps the stores only on success, so a
 * cancelled or failed run leaves the document as it was.
 */
#include "effects/transposer/DocumentResample.h"

#include "dsp/WavResample.h"
#include "effects/transposer/WavTransposeBase.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpDocument.h"
#include "samplestore/WavTmpTempFiles.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Frames read per step: large enough that the store's fast path and the resampler's loop
// dominate, small enough that a cancel is answered at once.
constexpr int64_t InputBlock = 8192;

// Reads Count frames of the document from Position; past its end there is only silence.
void ReadFrames(TWavTmp& aStore, int64_t aLength, int64_t aPosition, std::span<TStereoSample> aFrames,
                TDocumentResample::TChannels aChannels)
{
    using enum TDocumentResample::TChannels;
    for (size_t i = 0; i < aFrames.size(); ++i) {
        const int64_t at = aPosition + int64_t(i);
        // Reading beyond the end is normal here: the silence pushes the last real frames out of
        // the transposer and the resampler.
        TStereoSample f = at < aLength ? aStore.GetFrame(at) : TStereoSample{0, 0};
        if (aChannels == Average)
            f.Left = f.Right = (f.Left + f.Right) * 0.5f;
        else if (aChannels == LeftToBoth)
            f.Right = f.Left;
        aFrames[i] = f;
    }
}

}   // namespace

int64_t ResampledLength(int64_t aLength, int aInputRate, int aOutputRate)
{
    if (aInputRate <= 0 || aOutputRate <= 0)
        return aLength;
    // The nearest whole frame is taken: 1000 frames from 48000 to 44100 Hz make 918.75, so 919.
    return std::llround(double(aOutputRate) / double(aInputRate) * double(aLength));
}

TTaskResult ResampleStore(TWavTmp& aSource, int64_t aLength, TWavTmp& aTarget, const TDocumentResample& aSettings,
                          TProgressSink& aSink)
{
    if (aSettings.InputRate <= 0 || aSettings.OutputRate <= 0)
        return TTaskResult::Failed("the sample rates of a conversion must be above 0 Hz");
    const int64_t expected = ResampledLength(aLength, aSettings.InputRate, aSettings.OutputRate);
    std::vector<TStereoSample> input(static_cast<size_t>(InputBlock));
    int64_t position = 0;
    if (TWavTransposerBaseStereo* transposer = aSettings.Transposer) {
        // The transposer belongs to the caller and may hold sound from an earlier run, which would
        // otherwise lead the new output.
        transposer->Reset();
        if (std::string why = transposer->Failure(); !why.empty())
            return TTaskResult::Failed(why);
        // The transposer's first outputs are its delay: fed ahead and dropped, so that the
        // document's frame 0 comes out first.
        const int64_t delay = transposer->GetSampleDelay();
        TStereoSample discarded;
        for (int64_t i = 0; i < delay; ++i) {
            ReadFrames(aSource, aLength, i, std::span(input).first(1), aSettings.Channels);
            transposer->ProcessFrame(input[0], discarded);
        }
        // Reading goes on where the priming stopped. With a delay of 100, frames 0 to 99 are
        // already inside and the loop begins with frame 100.
        position = delay;
    }
    // Equal rates skip the resampler only without a transposer; transposed sound passes through it
    // even then.
    const bool copyOnly = aSettings.InputRate == aSettings.OutputRate && !aSettings.Transposer;
    TWavResample resampler;
    resampler.SetFromFrequency(aSettings.InputRate);
    resampler.SetToFrequency(aSettings.OutputRate);
    resampler.SetStereo(aSettings.Stereo);
    resampler.Init();
    // Room for what one input block yields, plus a margin: 44100 to 48000 Hz gives 8917 + 64 =
    // 8981 frames. The product is formed in double, so it cannot overflow an int.
    const auto capacity = size_t(std::ceil(double(InputBlock) * aSettings.OutputRate / aSettings.InputRate)) + 64;
    std::vector<TStereoSample> output(capacity);
    int64_t count = 0;
    // The output count ends the loop, not the end of the source. An expected length of 0 never
    // enters it, which also keeps the percentage from dividing by zero.
    while (count < expected) {
        const int percent = int(std::lround(double(count) / double(expected) * 100));
        if (!aSink.Report({aSettings.Caption, count, percent}))
            return TTaskResult::Cancelled();
        if (aSource.Aborted() || aTarget.Aborted())
            return TTaskResult::Failed(WavTmpAbortedReason);
        ReadFrames(aSource, aLength, position, input, aSettings.Channels);
        position += InputBlock;
        if (TWavTransposerBaseStereo* transposer = aSettings.Transposer)
            for (TStereoSample& f : input)
                transposer->ProcessFrame(f, f);
        if (copyOnly) {
            // The last block is cut to the expected length: of 10000 frames the first pass writes
            // 8192 and the second 1808.
            const int64_t take = std::min(InputBlock, expected - count);
            for (int64_t i = 0; i < take; ++i)
                aTarget.PutFrame(count + i, input[size_t(i)]);
            count += take;
            continue;
        }
        std::span<const TStereoSample> pending(input);
        // One call may leave part of the block unread, so the rest is offered again from where
        // used stopped. Once the expected length is written, the remainder is dropped.
        while (!pending.empty() && count < expected) {
            int64_t used = 0;
            const int64_t made = resampler.Process(pending, output, &used);
            const int64_t take = std::min(made, expected - count);
            for (int64_t i = 0; i < take; ++i)
                aTarget.PutFrame(count + i, output[size_t(i)]);
            count += take;
            pending = pending.subspan(size_t(used));
        }
    }
    aTarget.Flush();
    // Tested again after the flush, since a store that gave up during the last block or the flush
    // must not pass as done.
    if (aSource.Aborted() || aTarget.Aborted())
        return TTaskResult::Failed(WavTmpAbortedReason);
    // The answer is ignored: all frames are written, so a cancel comes too late.
    aSink.Report({aSettings.Caption, count, 100});
    return TTaskResult::Done();
}

TTaskResult ResampleDocument(TWav& aWav, const TDocumentResample& aSettings, const TSampleBufferSettings& aBuffers,
                             TProgressSink& aSink)
{
    if (aWav.NumSamples <= 0 || !aWav.Store)
        return TTaskResult::Done();
    auto target = std::make_unique<TWavTmp>();
    if (!OpenSampleBuffer(*target, nullptr, aBuffers))
        return TTaskResult::Failed("no sample store could be opened for the converted document");
    TTaskResult result = ResampleStore(*aWav.Store, aWav.NumSamples, *target, aSettings, aSink);
    if (result != TTaskOutcome::Done)
        return result;
    // The peaks must be taken over before the old store is replaced below.
    target->SetPeaks(aWav.Store->Peaks());
    // The same formula set the number of frames ResampleStore wrote, so length and store agree. It
    // needs the old NumSamples and is therefore applied just once.
    aWav.NumSamples = ResampledLength(aWav.NumSamples, aSettings.InputRate, aSettings.OutputRate);
    aWav.Store = std::move(target);
    return result;
}
