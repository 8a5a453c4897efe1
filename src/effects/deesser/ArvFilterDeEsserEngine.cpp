/*
 * Turns the de-esser's stored settings into a running engine and drives it, live or over a range
 * of a document. Integer settings are held to their ranges on reading, and Apply converts them to
 * the units the DSP takes. While audio runs, blocks are cut where a meter reading falls due, so
 * the detection signal is sampled about every 10 ms however the caller slices its buffers. The
 * sample rate and the buffer length together size the meter delays, so a change of either resizes
 * them. The offline run builds an engine of its own and shares no state with the live one.
 */
#include "effects/deesser/ArvFilterDeEsserEngine.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int64_t DeEsserBlockFrames = 1024;

// A missing key gives the default, and a stored number beyond the range moves to its nearer end: a
// Depth of 80 is read as 50.
int ReadHeld(const TCustomIniReader& aIni, const std::string& aSection, const char* aKey, int aDefault,
             TDeEsserRange aRange)
{
    return std::clamp(aIni.ReadInteger(aSection, aKey, aDefault), aRange.Low, aRange.High);
}

}   // namespace

const std::array<TDeEsserPreset, 6> DeEsserPresets = {{
    {"PresetLight", "10", "6", "", ""},
    {"PresetLightSoft", "10", "6", "500", "0"},
    {"PresetMedium", "15", "9", "", ""},
    {"PresetMediumSoft", "15", "9", "500", "0"},
    {"PresetStrong", "50", "12", "", ""},
    {"PresetStrongSoft", "50", "12", "500", "0"},
}};

// One step is 2.5 %, so a percentage between steps is rounded: 34 gives 13.6, hence position 14,
// which DeEsserOffsetPercent turns back into 35.
int DeEsserOffsetPosition(int aPercent) { return int(std::lrint(aPercent / 100.0 * DeEsserOffsetSteps)); }

int DeEsserOffsetPercent(int aPosition) { return int(std::lrint(double(aPosition) / DeEsserOffsetSteps * 100)); }

// The order times 6 is the slope again: 9 dB per octave gives 3 / 6 + 1 = 1.5. The casts keep the
// division from being an integer one.
float DeEsserFilterOrder(int aDBPerOctave)
{
    return float(aDBPerOctave - DeEsserSlopeRange.Low) / float(DeEsserSlopeRange.High - DeEsserSlopeRange.Low) + 1;
}

TDeEsserSettings ReadDeEsserSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    const TDeEsserSettings d;
    TDeEsserSettings s;
    s.CutFrequency = ReadHeld(aIni, aSection, "CutFrequency", d.CutFrequency, DeEsserCutRange);
    s.Depth = ReadHeld(aIni, aSection, "Depth", d.Depth, DeEsserDepthRange);
    s.ExtractHiss = aIni.ReadBool(aSection, "ExtractHiss", d.ExtractHiss);
    s.AutoGain = aIni.ReadBool(aSection, "AutoGain", d.AutoGain);
    s.AutoOffset = aIni.ReadBool(aSection, "AutoOffset", d.AutoOffset);
    s.Gain = ReadHeld(aIni, aSection, "Gain", d.Gain, DeEsserGainRange);
    // Held in percent, not in the bar's 40 steps; the rounding to a step comes later, in Apply or
    // DeEsserSettingsAsShown.
    s.Offset = ReadHeld(aIni, aSection, "Offset", d.Offset, {0, 100});
    s.Soft = ReadHeld(aIni, aSection, "Soft", d.Soft, DeEsserSoftRange);
    s.DBPerOctave = ReadHeld(aIni, aSection, "dBperOctave", d.DBPerOctave, DeEsserSlopeRange);
    return s;
}

void WriteDeEsserSettings(TCustomIniFile& aIni, const std::string& aSection, const TDeEsserSettings& aSettings)
{
    aIni.WriteInteger(aSection, "CutFrequency", aSettings.CutFrequency);
    aIni.WriteInteger(aSection, "Depth", aSettings.Depth);
    aIni.WriteBool(aSection, "ExtractHiss", aSettings.ExtractHiss);
    aIni.WriteBool(aSection, "AutoGain", aSettings.AutoGain);
    aIni.WriteBool(aSection, "AutoOffset", aSettings.AutoOffset);
    aIni.WriteInteger(aSection, "Gain", aSettings.Gain);
    aIni.WriteInteger(aSection, "Offset", aSettings.Offset);
    aIni.WriteInteger(aSection, "Soft", aSettings.Soft);
    aIni.WriteInteger(aSection, "dBperOctave", aSettings.DBPerOctave);
}

void TDeEsserFilterEngine::Apply(const TDeEsserSettings& aSettings)
{
    engine.SetCutFrequency(aSettings.CutFrequency);
    engine.SetFilterOrder(DeEsserFilterOrder(aSettings.DBPerOctave));
    engine.SetDepth(float(aSettings.Depth));
    engine.SetInverse(aSettings.ExtractHiss);
    engine.SetAutoGain(aSettings.AutoGain);
    engine.SetAutoOffset(aSettings.AutoOffset);
    engine.SetGain(aSettings.Gain);
    // The detector gets a fraction, taken through the bar's step so that it equals what the window
    // shows: 34 % becomes 14 / 40 = 0.35.
    engine.SetOffset(double(DeEsserOffsetPosition(aSettings.Offset)) / DeEsserOffsetSteps);
    engine.SetDepthDecayTime(aSettings.Soft);
}

void TDeEsserFilterEngine::SetSampleRate(int32_t aRate)
{
    sampleRate = aRate;
    engine.SetFrequency(aRate);
    // A hundredth of a second in frames, 480 at 48000 Hz; at least 1, so that very low rates still
    // leave a run of one frame.
    meterTicks = std::max(int32_t(std::lrint(aRate * 0.01)), 1);
    ResizeMeterDelays();
}

void TDeEsserFilterEngine::SetBufferLength(int32_t aFrames)
{
    bufferLength = aFrames;
    ResizeMeterDelays();
}

void TDeEsserFilterEngine::ResizeMeterDelays()
{
    if (sampleRate <= 0)
        return;
    // The delay is counted in meter readings of 10 ms: 4410 frames at 44100 Hz are 100 ms, hence
    // 10 steps. A buffer shorter than half a step gives 0, and the levels then pass undelayed.
    const auto steps = int32_t(std::lrint(double(bufferLength) / sampleRate * 1000 / 10));
    for (TSingleFifo& delay : meterDelays)
        delay.SetSize(steps);
}

void TDeEsserFilterEngine::Reset()
{
    engine.Reset();
    for (TSingleFifo& delay : meterDelays)
        delay.Clear();
    count = 0;
}

void TDeEsserFilterEngine::CountMeterFrame()
{
    if (++count < meterTicks)
        return;
    count = 0;
    std::array<float, 2> levels{};
    for (int channel = 0; channel < 2; ++channel) {
        float v = engine.GetDetectSignal(channel);
        TSingleFifo& delay = meterDelays[size_t(channel)];
        if (delay.Size() > 0) {
            // Taken before the push: a ring of n steps then lags by n steps, the buffer's length.
            const float delayed = delay.GetItem(0);
            delay.Push(v);
            v = delayed;
        }
        v = std::clamp(v, 0.0f, 1.0f);
        // The signal spreads evenly over 40 dB: 0 gives 0.01, 0.5 gives -20 dB or 0.1, and 1 gives
        // 1.
        levels[size_t(channel)] = float(std::pow(10.0, (40.0 * v - 40) / 20));
    }
    // Calling an empty std::function would throw, and the offline run sets no handler.
    if (OnMeter)
        OnMeter(levels);
}

// With 441 ticks and a count of 0, the first call counts one frame and returns 440, leaving the
// count at 440. The next call reaches 441, tells the meters, and returns up to 441 frames. Left
// must be at least 1, or the count would go wrong.
size_t TDeEsserFilterEngine::CountMeterRun(size_t aLeft)
{
    CountMeterFrame();
    const size_t run = std::min(aLeft, size_t(std::max(meterTicks - count, 1)));
    count += int32_t(run) - 1;
    return run;
}

void TDeEsserFilterEngine::ProcessBlock(std::span<TStereoSample> aFrames)
{
    for (size_t i = 0; i < aFrames.size();) {
        // Counting comes before processing, so a reading due here shows the detection left by the
        // frames before this run.
        const size_t run = CountMeterRun(aFrames.size() - i);
        engine.ProcessBlock(aFrames.subspan(i, run));
        i += run;
    }
}

void TDeEsserFilterEngine::ProcessMonoBlock(std::span<float> aSamples)
{
    for (size_t i = 0; i < aSamples.size();) {
        const size_t run = CountMeterRun(aSamples.size() - i);
        engine.ProcessMonoBlock(aSamples.subspan(i, run));
        i += run;
    }
}

TTaskResult TDeEsserFilterEngine::Run(TFilterRun& aRun, int64_t aDocumentLength, std::string_view aText)
{
    Reset();
    // The delay reads past the range; what lies beyond the document is silence.
    const int64_t documentEnd = std::max(aDocumentLength, aRun.Range().End + 1);
    std::vector<TStereoSample> block(DeEsserBlockFrames);
    aRun.ProcessDelayedBlocks(
        aText, engine.SampleDelay(), DeEsserBlockFrames,
        [&](int64_t aFirst, int64_t aCount) {
            // The block is reused from round to round, so Count must not exceed
            // DeEsserBlockFrames.
            const std::span<TStereoSample> frames = std::span(block).first(size_t(aCount));
            aRun.ReadFrames(aFirst, frames, documentEnd);
            ProcessBlock(frames);
            return true;
        },
        [&block](int64_t aIndex) { return block[size_t(aIndex)]; });
    return aRun.Result();
}

TDeEsserSettings DeEsserSettingsAsShown(TDeEsserSettings aSettings)
{
    aSettings.Offset = DeEsserOffsetPercent(DeEsserOffsetPosition(aSettings.Offset));
    return aSettings;
}

TDocumentWork DeEsserFilterWork(const TDeEsserSettings& aSettings, bool aByPass, int32_t aRate, bool aStereo,
                                std::string aText)
{
    // Everything is captured by value, so the work may outlive the caller's settings and be run
    // more than once.
    return [aSettings, aByPass, aStereo, aRate, text = std::move(aText)](TFilterRun& aRun, int64_t aDocumentLength) {
        TDeEsserFilterEngine run;
        run.Apply(aSettings);
        // Set apart because Apply leaves bypass as it is.
        run.Engine().SetBypass(aByPass);
        run.SetStereo(aStereo);
        run.SetSampleRate(aRate);
        return run.Run(aRun, aDocumentLength, text);
    };
}
