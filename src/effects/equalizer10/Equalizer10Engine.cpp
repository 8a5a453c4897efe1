/*
 * Turns ten slider positions into a smooth gain curve and applies it to audio block by block in
 * the frequency domain. Sliders become band gains in dB, a spline joins them, the curve is
 * tabulated as linear gain every 10 Hz, and that table is resampled to one gain per coefficient
 * pair at the current rate. New settings redo all of these stages, a new rate only the last. Each
 * incoming frame is swapped for one from the transform's output block, and a full block triggers
 * analysis, scaling and synthesis.
 */
#include "effects/equalizer10/Equalizer10Engine.h"

#include "filterengines/base/ArvFilterFormRun.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float VirtualLowBand = 30.0f;       // half the first band
constexpr float VirtualHighBand = 32000.0f;   // twice the last band
constexpr double ResponseStepHz = 10.0;

double Decibels(int aTenths) { return aTenths / 10.0; }

// Band -1 .. 10, the outer two virtual.
float BandFrequency(int aBand)
{
    if (aBand < 0)
        return VirtualLowBand;
    if (aBand >= TEqualizer10Engine::BandCount)
        return VirtualHighBand;
    return TEqualizer10Engine::BandFrequencies[size_t(aBand)];
}

}   // namespace

// Solves the tridiagonal system for the second derivatives y2 with one forward sweep and one back
// substitution. X must rise strictly, as differences of neighbouring points are divisors, and aY
// needs as many values as aX.
TEqualizer10Spline::TEqualizer10Spline(std::span<const double> aX, std::span<const double> aY)
    : x(aX.begin(), aX.end()), y(aY.begin(), aY.end()), y2(aX.size(), 0.0)
{
    const size_t n = x.size();
    if (n < 3)
        return;
    std::vector<double> u(n, 0.0);
    for (size_t i = 1; i + 1 < n; ++i) {
        const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const double p = sig * y2[i - 1] + 2.0;
        y2[i] = (sig - 1.0) / p;
        u[i] = (6.0 * ((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1])) /
                    (x[i + 1] - x[i - 1]) -
                sig * u[i - 1]) /
               p;
    }
    y2[n - 1] = 0.0;
    // k runs from n - 2 down to 0, because the decrement happens in the test. y2[0] and u[0] are
    // still 0, so the first point keeps the zero curvature of a natural spline.
    for (size_t k = n - 1; k-- > 0;)
        y2[k] = y2[k] * y2[k + 1] + u[k];
}

double TEqualizer10Spline::Evaluate(double aX) const noexcept
{
    if (x.size() < 3)
        return 0.0;
    size_t lo = 0, hi = x.size() - 1;
    // Halving ends on two neighbouring points around aX. Outside the range it ends on the first or
    // last pair, whose cubic is then extended: 48 kHz has band position 10.58, beyond the last
    // point at 10.
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        (x[mid] > aX ? hi : lo) = mid;
    }
    const double h = x[hi] - x[lo];
    const double a = (x[hi] - aX) / h, b = (aX - x[lo]) / h;
    return a * y[lo] + b * y[hi] + ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * h * h / 6.0;
}

TEqualizer10Engine::TEqualizer10Engine() : bandPos(ResponsePoints), response(ResponsePoints), binGain(BlockSize / 2)
{
    for (int i = 0; i < ResponsePoints; ++i) {
        const double f = ResponseStepHz * i;
        // Skipping the lowest steps also keeps 0 Hz away from the logarithm below.
        if (f + 0.001 < VirtualLowBand) {
            bandPos[size_t(i)] = -1.0f;
            continue;
        }
        int k = BandCount - 1;
        // Finds the band at or below f, stopping at the virtual band -1. For 100 Hz k is 0, and
        // (2.000 - 1.778) / (2.230 - 1.778) puts the step at about 0.49, roughly halfway between
        // 60 and 170 Hz on the logarithmic axis.
        while (k > -1 && BandFrequency(k) > f)
            --k;
        const double low = std::log10(BandFrequency(k)), high = std::log10(BandFrequency(k + 1));
        bandPos[size_t(i)] = float(k + (std::log10(f) - low) / (high - low));
    }
    mdct.SetSize(BlockSize);
    mdct.SetStereo(true);
    ComputeCurve();
}

void TEqualizer10Engine::SetSettings(const TEqualizer10Settings& aSettings)
{
    settings = aSettings;
    for (int& slider : settings.Sliders)
        slider = std::clamp(slider, -SliderLimit, SliderLimit);
    settings.Volume = std::clamp(settings.Volume, -SliderLimit, SliderLimit);
    ComputeCurve();
}

void TEqualizer10Engine::ComputeCurve()
{
    volumeGain = std::pow(10.0, Decibels(settings.Volume) / 20.0);
    for (int b = 0; b < BandCount; ++b)
        gain[size_t(b + 1)] = Decibels(settings.Sliders[size_t(b)]);
    // Each outer band continues half the step between its two neighbours: low sliders of 60 and 30
    // are 6 and 3 dB, so band -1 gets 6 - (3 - 6) * 0.5 = 7.5 dB.
    gain[0] = gain[1] - (gain[2] - gain[1]) * 0.5;
    gain[BandCount + 1] = gain[BandCount] + (gain[BandCount] - gain[BandCount - 1]) * 0.5;
    std::array<double, BandCount + 2> positions{};
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = double(i) - 1.0;
    const TEqualizer10Spline spline(positions, gain);
    for (size_t i = 0; i < response.size(); ++i)
        response[i] = float(std::pow(10.0, spline.Evaluate(bandPos[i]) / 20.0));
    ComputeBinGains();
}

void TEqualizer10Engine::ComputeBinGains()
{
    const double pairs = double(binGain.size());
    for (size_t j = 0; j < binGain.size(); ++j) {
        // At 44100 Hz pair 100 stands at 100 / 2048 * 22050 = 1076.66 Hz, which is 0.666 of the
        // way from table step 107 to 108.
        const double f = std::max(double(j) / pairs * sampleRate / 2.0, ResponseStepHz + 0.001);
        // Above 96 kHz the table's last step holds.
        const size_t d = std::min(size_t(f / ResponseStepHz), response.size() - 2);
        // d stops at the last but one step, so the limit of 1 makes a frequency past 48 kHz read
        // the last table entry instead of extrapolating.
        const double t = std::min((f - ResponseStepHz * double(d)) / ResponseStepHz, 1.0);
        binGain[j] = float((response[d] + (response[d + 1] - response[d]) * t) * volumeGain);
    }
}

void TEqualizer10Engine::SetSampleRate(int aRate)
{
    sampleRate = std::max(aRate, 1);
    ComputeBinGains();
}

void TEqualizer10Engine::SetStereo(bool aStereo) { mdct.SetStereo(aStereo); }

void TEqualizer10Engine::ResetRealTime() noexcept
{
    mdct.Reset();
    blockPos = 0;
}

bool TEqualizer10Engine::ProcessFrame(TStereoSample& aFrame) noexcept
{
    // The output frame is copied first, because the last frame of a block runs Synthesize before
    // the result is stored in aFrame.
    const TStereoSample out = mdct.OutputBlock()[size_t(blockPos)];
    mdct.InputBlock()[size_t(blockPos)] = aFrame;
    if (++blockPos == BlockSize) {
        blockPos = 0;
        mdct.Analyze();
        for (TMDCTpro* engine : {&mdct.Left(), mdct.Right()}) {
            if (!engine)
                continue;
            const std::span<TMDCTproComplex> pairs = engine->Pairs();
            for (size_t j = 0; j < pairs.size(); ++j)
                pairs[j].SetMagnitude(pairs[j].GetMagnitude() * binGain[j]);
        }
        mdct.Synthesize();
    }
    aFrame = mdct.Stereo() ? out : TStereoSample{out.Left, out.Left};
    return std::fabs(aFrame.Left) > 1.0f || std::fabs(aFrame.Right) > 1.0f;
}

bool TEqualizer10Engine::ProcessBlock(std::span<TStereoSample> aFrames) noexcept
{
    // ProcessFrame has to stand left of || below: the other way round, the first frame over full
    // scale would keep the rest from being processed.
    bool over = false;
    for (TStereoSample& frame : aFrames)
        over = ProcessFrame(frame) || over;
    return over;
}

bool TEqualizer10Engine::ProcessMonoBlock(std::span<float> aSamples) noexcept
{
    bool over = false;
    for (float& sample : aSamples) {
        TStereoSample frame{sample, 0.0f};
        over = ProcessFrame(frame) || over;
        sample = frame.Left;
    }
    return over;
}

TTaskResult RunEqualizer10(TFilterRun& aRun, TEqualizer10Engine& aEngine, int64_t aDocumentEnd, std::string_view aText)
{
    aEngine.ResetRealTime();
    // Both callbacks share this buffer: the first fills it and equalizes it in place, the second
    // hands out its frames, so it must hold a whole block.
    std::vector<TStereoSample> buffer(static_cast<size_t>(Equalizer10OfflineBlockFrames));
    aRun.ProcessDelayedBlocks(
        aText, aEngine.GetSampleDelay(), Equalizer10OfflineBlockFrames,
        [&](int64_t aFirst, int64_t aCount) {
            // The silence fed from aDocumentEnd on pushes the last real frames out through the
            // 8192 frames of delay.
            for (int64_t j = 0; j < aCount; ++j)
                buffer[size_t(j)] = aFirst + j < aDocumentEnd ? aRun.ReadFrame(aFirst + j) : TStereoSample{};
            aEngine.ProcessBlock(std::span(buffer).first(size_t(aCount)));
            return true;
        },
        [&](int64_t aIndex) { return buffer[size_t(aIndex)]; });
    return aRun.Result();
}

TEqualizer10Settings ReadEqualizer10Settings(const TCustomIniReader& aIni, const std::string& aSection)
{
    TEqualizer10Settings s;
    for (size_t b = 0; b < s.Sliders.size(); ++b)
        s.Sliders[b] = aIni.ReadInteger(aSection, "Slider" + std::to_string(b), 0);
    s.Volume = aIni.ReadInteger(aSection, "Volume", 0);
    for (int& slider : s.Sliders)
        slider = std::clamp(slider, -TEqualizer10Engine::SliderLimit, TEqualizer10Engine::SliderLimit);
    s.Volume = std::clamp(s.Volume, -TEqualizer10Engine::SliderLimit, TEqualizer10Engine::SliderLimit);
    return s;
}

void WriteEqualizer10Settings(TCustomIniFile& aIni, const std::string& aSection, const TEqualizer10Settings& aSettings)
{
    for (size_t b = 0; b < aSettings.Sliders.size(); ++b)
        aIni.WriteInteger(aSection, "Slider" + std::to_string(b), aSettings.Sliders[b]);
    aIni.WriteInteger(aSection, "Volume", aSettings.Volume);
}

std::span<const TEqualizer10Preset> Equalizer10BuiltInPresets() noexcept
{
    // Each row holds the ten sliders, then the volume, in tenths of a dB. The table is static, so
    // the returned span stays valid.
    static constexpr std::array<TEqualizer10Preset, 8> Presets{{
        {"PresetDefault", {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0}},
        {"PresetHumanPhysiologicalCurve", {{60, 30, 0, -30, -50, -60, -30, 20, 60, 90}, -50}},
        {"PresetDampLowFrequencies", {{-60, -30, 0, 0, 0, 0, 0, 0, 0, 0}, 0}},
        {"PresetForceLowFrequencies", {{60, 30, 0, 0, 0, 0, 0, 0, 0, 0}, -50}},
        {"PresetDampHighFrequencies", {{0, 0, 0, 0, 0, 0, 0, 0, -30, -60}, 0}},
        {"PresetForceHighFrequencies", {{0, 0, 0, 0, 0, 0, 0, 0, 30, 60}, 0}},
        {"PresetDampMediumFrequencies", {{0, 0, 0, 0, -30, -60, -60, -30, 0, 0}, 0}},
        {"PresetForceMediumFrequencies", {{0, 0, 0, 0, 30, 60, 60, 30, 0, 0}, -50}},
    }};
    return Presets;
}
