/*
 * Shapes audio with the curve computed from the settings, by one of two paths: a filter for each
 * channel, or one transform whose magnitudes are multiplied by the curve. Settings, rate and
 * stereo changes lead to Rebuild, which leaves just one path standing; whether mdct exists then
 * decides the way in both block methods. The filters have the curve worked into their
 * coefficients, while the transform reads it anew at every block, so only the transform takes new
 * points without a rebuild. RunEqualizerOver feeds a range through the same ProcessBlock.
 */
#include "effects/equalizer/EqualizerEngine.h"

#include "dsp/Faltung.h"
#include "filterengines/base/ArvFilterFormRun.h"

#include <algorithm>
#include <cmath>

TEqualizerEngine::TEqualizerEngine() : curve(EqualizerCurveLength, 0.0f)
{
    // The points need their default frequencies before SetCfg: a fresh cfg has 0 Hz everywhere,
    // and a last point at 0 Hz yields no curve.
    SetEqualizerPointCount(cfg, cfg.NumSlider, sampleRate);
    SetCfg(cfg);
}

void TEqualizerEngine::SetCfg(const TEqualizerCfg& aCfg)
{
    cfg = aCfg;
    // Held to 5 .. 14, the size is 32 .. 16384, which the curve's buffer, allocated once at 2^14
    // values, can hold.
    cfg.Bits = std::clamp(cfg.Bits, EqualizerMinBits, EqualizerMaxBits);
    cfg.Mode = cfg.Mode == 0 ? 0 : 1;
    ComputeEqualizerCurve(cfg, sampleRate, curve);
    Rebuild();
}

void TEqualizerEngine::SetPoints(const TEqualizerCfg& aCfg)
{
    // The asked Bits are clamped before comparing because cfg.Bits already is: 20 asked while 14
    // runs counts as no change.
    if (aCfg.Mode != cfg.Mode || std::clamp(aCfg.Bits, EqualizerMinBits, EqualizerMaxBits) != cfg.Bits || !mdct) {
        SetCfg(aCfg);
        return;
    }
    const int mode = cfg.Mode, bits = cfg.Bits;
    cfg = aCfg;
    cfg.Mode = mode;
    cfg.Bits = bits;
    ComputeEqualizerCurve(cfg, sampleRate, curve);
}

std::span<const float> TEqualizerEngine::Curve() const noexcept
{
    // With Bits 11 these are 2048 values for the transform and 1024 for convolution; the rest of
    // the buffer is not part of the curve.
    return std::span(curve).first(size_t(EqualizerCurveSize(cfg)));
}

void TEqualizerEngine::SetSampleRate(int aRate)
{
    aRate = std::max(aRate, 1);
    // An unchanged rate must leave here, as Rebuild would clear the running filters and be heard
    // as a gap.
    if (aRate == sampleRate)
        return;
    sampleRate = aRate;
    ComputeEqualizerCurve(cfg, sampleRate, curve);
    Rebuild();
}

void TEqualizerEngine::SetStereo(bool aStereo)
{
    stereo = aStereo;
    Rebuild();
}

void TEqualizerEngine::SetChannels(int aFirst, int aLast) noexcept
{
    firstChannel = std::clamp(aFirst, 0, 1);
    // The lower bound is the first channel, so at least one channel stays chosen: (1, 0) becomes 1
    // .. 1.
    lastChannel = std::clamp(aLast, firstChannel, 1);
}

void TEqualizerEngine::Rebuild()
{
    firs.clear();
    mdct.reset();
    const int size = 1 << cfg.Bits;
    if (cfg.Mode != 0) {
        mdct = std::make_unique<TMDCTpro2Stereo>();
        mdct->SetSize(size);
        mdct->SetStereo(stereo);
        // The block that fills and the transform's block, less the frame that completes a block
        // and takes its first output at once.
        latency = 2 * size - 1;
    } else {
        const TFaltung design(curve, size / 2, false);
        // Mono gets a single filter, so firs[1] exists only in stereo; ProcessBlock keeps its
        // channel loop at 0 in mono for that reason.
        for (int c = 0; c < (stereo ? 2 : 1); ++c)
            firs.push_back(std::make_unique<TFaltungStream>(design.Coefficients()));
        // Half the filter's length less one: Bits 11 gives 2048 / 2 - 1 = 1023 frames.
        latency = size / 2 - 1;
    }
    ResetRealTime();
}

void TEqualizerEngine::ResetRealTime() noexcept
{
    for (const auto& fir : firs)
        fir->Reset();
    if (mdct)
        mdct->Reset();
    blockPos = 0;
}

bool TEqualizerEngine::ProcessTransformFrame(TStereoSample& aFrame) noexcept
{
    const int size = mdct->Size();
    mdct->InputBlock()[size_t(blockPos)] = aFrame;
    // At size 32 the 32nd frame fills the block, wraps the position to 0 and takes output 0 at
    // once; the other frames take the output of the block transformed before.
    if (++blockPos == size) {
        blockPos = 0;
        mdct->Analyze();
        const int last = stereo ? lastChannel : 0;
        for (int c = stereo ? firstChannel : 0; c <= last; ++c) {
            const std::span<float> magnitudes = (c == 0 ? mdct->Left() : *mdct->Right()).Magnitudes();
            for (size_t j = 0; j < magnitudes.size(); ++j)
                magnitudes[j] *= curve[j];
        }
        mdct->Synthesize();
    }
    aFrame = mdct->OutputBlock()[size_t(blockPos)];
    return std::fabs(aFrame.Left) > 1.0f || std::fabs(aFrame.Right) > 1.0f;
}

bool TEqualizerEngine::ProcessBlock(std::span<TStereoSample> aFrames) noexcept
{
    bool over = false;
    if (mdct) {
        // The call stands left of the || so that every frame is processed; the other way round,
        // the first overload would skip the rest of the block.
        for (TStereoSample& frame : aFrames)
            over = ProcessTransformFrame(frame) || over;
        return over;
    }
    channel.resize(aFrames.size());
    const int last = stereo ? lastChannel : 0;
    for (int c = stereo ? firstChannel : 0; c <= last; ++c) {
        float TStereoSample::*side = c == 0 ? &TStereoSample::Left : &TStereoSample::Right;
        for (size_t i = 0; i < aFrames.size(); ++i)
            channel[i] = aFrames[i].*side;
        firs[size_t(c)]->Process(channel);
        for (size_t i = 0; i < aFrames.size(); ++i) {
            aFrames[i].*side = channel[i];
            over = over || std::fabs(channel[i]) > 1.0f;
        }
    }
    return over;
}

void TEqualizerEngine::ProcessMonoBlock(std::span<float> aSamples) noexcept
{
    if (!mdct) {
        firs.front()->Process(aSamples);
        return;
    }
    for (float& sample : aSamples) {
        TStereoSample frame{sample, sample};
        ProcessTransformFrame(frame);
        sample = frame.Left;
    }
}

TTaskResult RunEqualizerOver(TFilterRun& aRun, TEqualizerEngine& aEngine, int64_t aDocumentLength,
                             std::string_view aText)
{
    constexpr int64_t BlockFrames = 1024;
    // Frames past the document's end are silence, whatever the store's last block holds.
    const int64_t documentEnd = std::max(aDocumentLength, aRun.Range().End + 1);
    std::vector<TStereoSample> block(static_cast<size_t>(BlockFrames));
    aRun.ProcessDelayedBlocks(
        aText, aEngine.GetSampleDelay(), BlockFrames,
        [&](int64_t aFirst, int64_t aCount) {
            // The run reads on past the range by the delay: at 1023 frames, the range's first
            // frame comes out with the 1024th one read.
            for (int64_t k = 0; k < aCount; ++k)
                block[size_t(k)] = aFirst + k < documentEnd ? aRun.ReadFrame(aFirst + k) : TStereoSample{};
            aEngine.ProcessBlock(std::span(block).first(size_t(aCount)));
            return true;
        },
        [&](int64_t aIndex) { return block[size_t(aIndex)]; });
    return aRun.Result();
}
