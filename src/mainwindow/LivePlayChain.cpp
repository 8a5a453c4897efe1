/*
 * Runs playback blocks in place through transposers, plug-ins and the effects rack, and adds up
 * their delay. Begin has to come first, since it calls End and would drop transposers and a rack
 * added earlier; AddTransposer and BeginEffects follow, then Process for the blocks. Transposers
 * are held as bare pointers, so they must live until End or the next Begin.
 */
#include "mainwindow/LivePlayChain.h"

#include "effects/rack/ArvMainEffects.h"
#include "filters/catalogue/ArvMainPlugins.h"
#include "effects/transposer/WavTransposeBase.h"

#include <cmath>

namespace {

// Infinities become 0 as well as NaN.
float FiniteOrSilence(float aValue) { return std::isfinite(aValue) ? aValue : 0.0f; }

}   // namespace

bool TLivePlayChain::Begin(const TPluginListForm& aList, std::string& aWhy)
{
    End();
    for (int i = 0; i < aList.Count(); ++i) {
        // An entry without an engine is skipped and is no failure.
        if (const std::shared_ptr<TLiveEngine>& engine = aList.Engine(i); engine && !plugins.Add(engine, aWhy)) {
            End();
            return false;
        }
    }
    return true;
}

void TLivePlayChain::AddTransposer(TWavTransposerBaseStereo& aTransposer)
{
    aTransposer.Reset();
    transposers.push_back(&aTransposer);
    // Read once, after the reset; Latency asks the plug-ins and the rack anew at each call.
    transposerLatency += aTransposer.GetSampleDelay();
}

void TLivePlayChain::TransposePlayBlock(std::span<TStereoSample> aFrames)
{
    for (TWavTransposerBaseStereo* t : transposers)
        for (TStereoSample& frame : aFrames) {
            // The copy keeps the input whole while the output is written to the same frame.
            const TStereoSample in = frame;
            t->ProcessFrame(in, frame);
        }
}

void TLivePlayChain::BeginEffects(TEffectsForm& aRack, int32_t aBufferFrames)
{
    rack = &aRack;
    aRack.Rack().SetBufferLength(aBufferFrames);
    aRack.Rack().ResetEffects();
}

int64_t TLivePlayChain::Latency() const
{
    return transposerLatency + plugins.Latency() + (rack ? rack->Rack().GetSampleDelay() : 0);
}

bool TLivePlayChain::Rings() const
{
    return RackRuns() && (rack->Rack().Effect(TEffectsRack::ReverbRow) || rack->Rack().Effect(TEffectsRack::EchoRow));
}

void TLivePlayChain::End()
{
    plugins.End();
    transposers.clear();
    transposerLatency = 0;
    rack = nullptr;
}

// The QPointer turns null when the form is destroyed, so it is tested before the rack is reached.
bool TLivePlayChain::RackRuns() const { return rack && !rack->Rack().Closing() && rack->Rack().HasActiveEffects(); }

bool TLivePlayChain::Process(std::span<TStereoSample> aFrames, std::string& aWhy)
{
    TransposePlayBlock(aFrames);
    // Tested after the transposers, which therefore work on both channels even for a mono
    // document.
    if (plugins.Empty() && !RackRuns())
        return true;   // the block goes on as it is, both of its channels
    if (!stereo)
        return ProcessMono(aFrames, aWhy);
    if (!plugins.Process(aFrames, aWhy))
        return false;
    if (RackRuns()) {
        for (TStereoSample& frame : aFrames)
            frame = {FiniteOrSilence(frame.Left), FiniteOrSilence(frame.Right)};
        rack->Rack().ProcessBlock(aFrames);
    }
    return true;
}

bool TLivePlayChain::ProcessMono(std::span<TStereoSample> aFrames, std::string& aWhy)
{
    // The left channel alone feeds the mono path: a frame {0.5, 0.2} enters as 0.5, and the result
    // is written to both sides.
    mono.resize(aFrames.size());
    for (size_t i = 0; i < aFrames.size(); ++i)
        mono[i] = aFrames[i].Left;
    if (!plugins.ProcessMono(mono, aWhy))
        return false;
    if (RackRuns()) {
        for (float& sample : mono)
            sample = FiniteOrSilence(sample);
        rack->Rack().ProcessMonoBlock(mono);
    }
    // Reached only when the plug-ins succeed; after a failure the frames still hold the transposed
    // sound.
    for (size_t i = 0; i < aFrames.size(); ++i)
        aFrames[i] = {mono[i], mono[i]};
    return true;
}
