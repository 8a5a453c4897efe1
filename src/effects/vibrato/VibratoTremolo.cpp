/*
 * Bends pitch by reading a short delay line per channel at a position that swings on a sine,
 * through a six-point spline, and varies loudness with a raised-cosine gain. Both channels share
 * one vibrato and one tremolo phase, advanced once a frame. Setup derives the steps, line size and
 * centre from the settings and rate, so it must follow a change of either before frames are
 * processed. Run does this itself for a filter run, and VibratoTremoloWork wraps it with copied
 * settings.
 */
#include "effects/vibrato/VibratoTremolo.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int64_t VibratoBlockFrames = 4096;

int ReadPeriod(const TCustomIniReader& aIni, const std::string& aSection, const char* aKey, int aDefault)
{
    return std::clamp(aIni.ReadInteger(aSection, aKey, aDefault), VibratoTremoloShortestPeriod,
                      VibratoTremoloLongestPeriod);
}

// Keeps a phase within one turn, so it does not grow and lose precision over a long run.
double Frac(double x) { return x - std::floor(x); }

}   // namespace

// Depth of vibrato is in tenths of a percent and periods are in milliseconds: PresetVibratoCrazy
// has 20.0 % at 100 ms, which is 10 Hz. Tremolo depth is in whole percent.
const std::array<TVibratoTremoloPreset, 10> VibratoTremoloPresets = {{
    {"PresetVibratoSmall", "1", "10", "", "0", ""},
    {"PresetVibratoMedium", "1", "20", "", "0", ""},
    {"PresetVibratoBig", "1", "30", "", "0", ""},
    {"PresetVibratoCrazy", "1", "200", "100", "0", ""},
    {"PresetVibratoTremoloSmall", "1", "10", "", "1", "25"},
    {"PresetVibratoTremoloBig", "1", "30", "", "1", "80"},
    {"PresetVibratoTremoloMedium", "1", "20", "", "1", "50"},
    {"PresetTremoloSmall", "0", "", "", "1", "25"},
    {"PresetTremoloMedium", "0", "", "", "1", "50"},
    {"PresetTremoloBig", "0", "", "", "1", "80"},
}};

TVibratoTremoloSettings ReadVibratoTremoloSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    const TVibratoTremoloSettings d;
    TVibratoTremoloSettings s;
    s.Vibrato = aIni.ReadBool(aSection, "Vibrato", d.Vibrato);
    s.VibratoDepth = std::clamp(aIni.ReadInteger(aSection, "VibratoDepth", d.VibratoDepth), 0, VibratoDepthMaximum);
    s.VibratoPeriod = ReadPeriod(aIni, aSection, "VibratoPeriod", d.VibratoPeriod);
    s.Tremolo = aIni.ReadBool(aSection, "Tremolo", d.Tremolo);
    s.TremoloDepth = std::clamp(aIni.ReadInteger(aSection, "TremoloDepth", d.TremoloDepth), 0, 100);
    s.TremoloPeriod = ReadPeriod(aIni, aSection, "TremoloPeriod", d.TremoloPeriod);
    return s;
}

void WriteVibratoTremoloSettings(TCustomIniFile& aIni, const std::string& aSection,
                                 const TVibratoTremoloSettings& aSettings)
{
    aIni.WriteBool(aSection, "Vibrato", aSettings.Vibrato);
    aIni.WriteInteger(aSection, "VibratoDepth", aSettings.VibratoDepth);
    aIni.WriteInteger(aSection, "VibratoPeriod", aSettings.VibratoPeriod);
    aIni.WriteBool(aSection, "Tremolo", aSettings.Tremolo);
    aIni.WriteInteger(aSection, "TremoloDepth", aSettings.TremoloDepth);
    aIni.WriteInteger(aSection, "TremoloPeriod", aSettings.TremoloPeriod);
}

void TVibratoTremolo::SetSampleRate(int aRate) { sampleRate = std::max(aRate, 1); }

void TVibratoTremolo::SetChannels(int aFirst, int aLast) noexcept
{
    // The limits allow an empty range, such as first 2 or last -1; ProcessFrame then changes no
    // sample but still advances the phases.
    firstChannel = std::clamp(aFirst, 0, 2);
    lastChannel = std::clamp(aLast, -1, 1);
}

double TVibratoTremolo::PhaseStep(int aPeriod) const
{
    // The period is rounded to whole frames, at least one, so a cycle repeats exactly: 100 ms at
    // 44100 Hz is 4410 frames, a step of 1/4410.
    return 1 / std::max(std::nearbyint(double(sampleRate) * aPeriod / 1000), 1.0);
}

void TVibratoTremolo::Setup()
{
    // SetSettings may bring periods that did not pass through the reader's limits, so the lower
    // one is applied again.
    const int vibratoPeriod = std::max(settings.VibratoPeriod, VibratoTremoloShortestPeriod);
    const int tremoloPeriod = std::max(settings.TremoloPeriod, VibratoTremoloShortestPeriod);
    int size = 0;
    if (settings.VibratoDepth > 0 && settings.Vibrato) {
        vibratoStep = PhaseStep(vibratoPeriod);
        vibratoPhase = 0;
        const double depth = settings.VibratoDepth / 10.0;
        // The swing in frames to either side of the centre. A depth of 200 (20 %) and a period of
        // 100 ms at 44100 Hz give 4410 * 0.1 * (1 - 1/1.2) = 73.5, so the line has 155 entries and
        // its centre is 77.
        amplitude = sampleRate * (vibratoPeriod / 1000.0) * 0.1 * (1 - 1 / (1 + depth / 100));
        size = int(std::nearbyint(2 * amplitude + 8));
        centre = size / 2;
    } else {
        amplitude = 0;
        centre = 0;
    }
    // With vibrato off the size is 0, which leaves the lines empty; clearing drops sound kept from
    // earlier settings.
    for (TSingleFifo& line : lines) {
        line.SetSize(size);
        line.Clear();
    }
    tremoloStep = PhaseStep(tremoloPeriod);
    tremoloPhase = 0;
    tremoloFactor = settings.TremoloDepth / 100.0;
}

// Only the stored sound goes; the phases run on, and it takes Setup to restart them.
void TVibratoTremolo::ResetRealTime()
{
    for (TSingleFifo& line : lines)
        line.Clear();
}

int TVibratoTremolo::GetSampleDelay() const noexcept
{
    // The spline's middle point (its third) at the centre position is Centre + 2 entries from the
    // oldest, so Size - Centre - 3 frames old.
    return VibratoActive() ? DelayLineSize() - centre - 3 : 0;
}

void TVibratoTremolo::ProcessFrame(TStereoSample& aFrame)
{
    const bool vibrato = VibratoActive();
    // Advanced before use and outside the channel loop, so both sides swing together and the first
    // frame after Setup is already one step into the cycle.
    if (vibrato)
        vibratoPhase = Frac(vibratoPhase + vibratoStep);
    if (settings.Tremolo)
        tremoloPhase = Frac(tremoloPhase + tremoloStep);
    const double position = vibrato ? centre + std::sin(2 * std::numbers::pi * vibratoPhase) * amplitude : 0;
    // The centre exceeds the amplitude, so the position stays positive and the cast below rounds
    // down, leaving a fraction from 0 up to 1.
    const auto t = int32_t(position);
    // Swings between 1 and 1 - tremoloFactor: at a depth of 80 the gain is 1 at phase 0 and 0.2 at
    // phase 0.5.
    const double gain =
        settings.Tremolo ? 1 - (1 - std::cos(2 * std::numbers::pi * tremoloPhase)) * tremoloFactor * 0.5 : 1;
    // A channel outside the range keeps its sample, neither delayed nor scaled.
    for (int c = firstChannel; c <= lastChannel; ++c) {
        float& sample = c == 0 ? aFrame.Left : aFrame.Right;
        double v = sample;
        if (vibrato) {
            TSingleFifo& line = lines[size_t(c)];
            // Pushed before the reads so the line already includes this frame. At position 77.5
            // the spline takes entries 77 to 82 and is read at 3.5, halfway between entries 79 and
            // 80.
            line.Push(sample);
            for (int32_t k = 0; k < 6; ++k)
                spline.Y[size_t(k)] = line.GetItem(t + k);
            spline.Prepare();
            v = spline.Interpolate(3 + (position - t));
        }
        sample = float(v * gain);
    }
}

void TVibratoTremolo::ProcessBlock(std::span<TStereoSample> aFrames)
{
    for (TStereoSample& f : aFrames)
        ProcessFrame(f);
}

void TVibratoTremolo::ProcessMonoBlock(std::span<float> aSamples)
{
    // The samples run as the left channel, using its delay line and the shared phases; the
    // caller's channel range is put back afterwards.
    const int first = firstChannel, last = lastChannel;
    firstChannel = lastChannel = 0;
    for (float& s : aSamples) {
        TStereoSample frame{s, 0};
        ProcessFrame(frame);
        s = frame.Left;
    }
    firstChannel = first;
    lastChannel = last;
}

TTaskResult TVibratoTremolo::Run(TFilterRun& aRun, std::string_view aProcessingText, int64_t aDocumentLength)
{
    // Range().End is inclusive, hence the + 1. A document length below the range's end is raised
    // to it, so the whole range is still read.
    const int64_t documentEnd = std::max(aDocumentLength, aRun.Range().End + 1);
    SetChannels(aRun.Channels().FirstChannel(), aRun.Channels().LastChannel());
    Setup();
    ResetRealTime();
    std::vector<TStereoSample> block;
    aRun.ProcessDelayedBlocks(
        aProcessingText, GetSampleDelay(), VibratoBlockFrames,
        [&](int64_t aFirst, int64_t aCount) {
            block.resize(size_t(aCount));
            // Frames past the document's end are fed as silence. The block outlives the call
            // because the second lambda hands out its processed frames.
            for (int64_t j = 0; j < aCount; ++j)
                block[size_t(j)] = aFirst + j < documentEnd ? aRun.ReadFrame(aFirst + j) : TStereoSample{};
            ProcessBlock(block);
            return true;
        },
        [&](int64_t j) { return block[size_t(j)]; });
    return aRun.Result();
}

TDocumentWork VibratoTremoloWork(const TVibratoTremoloSettings& aSettings, int32_t aRate, std::string aProcessingText)
{
    return [aSettings, aRate, text = std::move(aProcessingText)](TFilterRun& aRun, int64_t aDocumentLength) {
        // A fresh engine for each call, so no phase or delayed sound carries over from one run to
        // the next.
        TVibratoTremolo run;
        run.SetSettings(aSettings);
        run.SetSampleRate(aRate);
        return run.Run(aRun, text, aDocumentLength);
    };
}
