/*
 * Loads and stores the noise filter's settings and runs the filter over a range in two steps:
 * ExtractProfile configures the profiler and lets it learn the noise, then Reduce hands the
 * learned profiles to the reduction pass. The transform, the profiler and the frequency mask have
 * to agree on one MDCT size, so each change of settings or sample rate sets the size first and
 * rebuilds the mask after it. Run does both steps in a row, and FFTNoiseFilterEngine wraps that
 * into a function that builds a new filter for each call.
 */
#include "filterengines/fftnoise/ArvFilterFFTNoiseEngine.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The low bound must not lie above the high one, as std::clamp requires. A stored NoiseLimit of 0,
// for example, comes back as -5 with the bounds -90 and -5.
int ReadClamped(const TCustomIniReader& aIni, const std::string& aSection, const char* aKey, int aDefaultValue,
                int aLow, int aHigh)
{
    return std::clamp(aIni.ReadInteger(aSection, aKey, aDefaultValue), aLow, aHigh);
}

// A frequency the window shows in tenths of a kHz: the nearest tenth, as the field would show it.
int ReadTenthsOfKHz(const TCustomIniReader& aIni, const std::string& aSection, const char* aKey, int aDefaultValue,
                    int aLow, int aHigh)
{
    // 1260 becomes 12.6, then 13, then 1300 Hz. An exact half goes to the even tenth in the
    // default rounding mode, so 1250 becomes 1200.
    const int hz = int(std::lrint(aIni.ReadInteger(aSection, aKey, aDefaultValue) / 100.0)) * 100;
    return std::clamp(hz, aLow, aHigh);
}

}   // namespace

// The values are strings under the same keys that ReadFFTNoiseSettings reads, so a key left out of
// a preset takes the default of TFFTNoiseSettings. A key renamed there must be renamed here too,
// or the preset's value is silently passed over.
const std::array<TFFTNoisePreset, 3> FFTNoisePresets{{
    {"PresetGrammophone",
     {{"Lowpass", "8"},
      {"NoiseLimitEnabled", "1"},
      {"NoiseLimit", "-10"},
      {"AvgNoiseProfile", "10"},
      {"NoChangeLoFrequencyEnabled", "1"},
      {"NoChangeLoFrequency", "500"},
      {"InterpolationFrequency", "1500"},
      {"ProfileLoFrequency", "2000"},
      {"ProfileHiFrequency", "6000"},
      {"DynamicFloor", "3"},
      {"DynamicFloorEnabled", "1"},
      {"Rumbling", "1"},
      {"RumblingFrequency", "150"}}},
    {"PresetVinyl",
     {{"DynamicFloor", "0"},
      {"DynamicFloorEnabled", "0"},
      {"ProfileHiFrequency", "15000"},
      {"Rumbling", "1"},
      {"RumblingFrequency", "30"}}},
    {"PresetTape",
     {{"NoiseLimitEnabled", "1"},
      {"NoiseLimit", "-25"},
      {"DynamicFloor", "3"},
      {"DynamicFloorEnabled", "1"},
      {"ProfileHiFrequency", "10000"}}},
}};

int FFTNoiseSizeSetting(int aStored)
{
    // Auto is tested before the limits are applied; otherwise 0 would be raised to 512.
    if (aStored == 0)
        return 0;
    // Front and back serve as limits only while the list stays in ascending order. 100 gives 512
    // and 20000 gives 8192, while 3000 lies within the limits but is not in the list and so gives
    // 1024.
    const int size = std::clamp(aStored, FFTNoiseSizes.front(), FFTNoiseSizes.back());
    return std::ranges::find(FFTNoiseSizes, size) != FFTNoiseSizes.end() ? size : 1024;
}

// The steps keep a block of similar length in time: 2048 samples at 44100 Hz last about 46 ms,
// 4096 at 96000 Hz and 8192 at 192000 Hz about 43 ms. The bounds themselves belong to the smaller
// size, so exactly 50000 Hz still gets 2048.
int FFTNoiseAutoSize(int aSampleRate)
{
    if (aSampleRate > 100000)
        return 8192;
    if (aSampleRate > 50000)
        return 4096;
    if (aSampleRate <= 25000)
        return 1024;
    return 2048;
}

TFFTNoiseSettings ReadFFTNoiseSettings(const TCustomIniReader& aIni, const std::string& aSection, int aProgramVersion)
{
    // A default-constructed object supplies every fallback, so the defaults are kept in the struct
    // alone.
    const TFFTNoiseSettings d;
    TFFTNoiseSettings s;
    // Values outside what the controls offer are taken as the nearest one they offer.
    s.ReductionFactor = ReadClamped(aIni, aSection, "ReductionFactor", d.ReductionFactor, 50, 150);
    s.Size = FFTNoiseSizeSetting(aIni.ReadInteger(aSection, "Size", d.Size));
    s.AvgNoiseProfile = ReadClamped(aIni, aSection, "AvgNoiseProfile", d.AvgNoiseProfile, 0, 30);
    s.Lowpass = ReadClamped(aIni, aSection, "Lowpass", d.Lowpass, 0, 24);
    s.LowpassEnabled = aIni.ReadBool(aSection, "LowpassEnabled", d.LowpassEnabled);
    s.NoiseLimitEnabled = aIni.ReadBool(aSection, "NoiseLimitEnabled", d.NoiseLimitEnabled);
    s.NoiseLimit = ReadClamped(aIni, aSection, "NoiseLimit", d.NoiseLimit, -90, -5);
    s.NoiseMinimum = ReadClamped(aIni, aSection, "NoiseMinimum", d.NoiseMinimum, -150, -80);
    s.DynamicFloorEnabled = aIni.ReadBool(aSection, "DynamicFloorEnabled", d.DynamicFloorEnabled);
    s.DynamicFloor = ReadClamped(aIni, aSection, "DynamicFloor", d.DynamicFloor, 0, 40);
    s.Notch = aIni.ReadBool(aSection, "Notch", d.Notch);
    s.NotchLoFrequency = ReadClamped(aIni, aSection, "NotchLoFrequency", d.NotchLoFrequency, 10, 150);
    s.NotchHiFrequency = ReadClamped(aIni, aSection, "NotchHiFrequency", d.NotchHiFrequency, 10, 150);
    s.Rumbling = aIni.ReadBool(aSection, "Rumbling", d.Rumbling);
    s.RumblingFrequency = ReadClamped(aIni, aSection, "RumblingFrequency", d.RumblingFrequency, 10, 150);
    s.NoChangeLoFrequencyEnabled = aIni.ReadBool(aSection, "NoChangeLoFrequencyEnabled", d.NoChangeLoFrequencyEnabled);
    s.NoChangeLoFrequency = ReadTenthsOfKHz(aIni, aSection, "NoChangeLoFrequency", d.NoChangeLoFrequency, 100, 5000);
    s.InterpolateLoFrequency = aIni.ReadBool(aSection, "InterpolateLoFrequency", d.InterpolateLoFrequency);
    s.InterpolationFrequency =
        ReadTenthsOfKHz(aIni, aSection, "InterpolationFrequency", d.InterpolationFrequency, 500, 8000);
    s.ProfileLoFrequency = ReadTenthsOfKHz(aIni, aSection, "ProfileLoFrequency", d.ProfileLoFrequency, 0, 21900);
    s.ProfileHiFrequency = ReadTenthsOfKHz(aIni, aSection, "ProfileHiFrequency", d.ProfileHiFrequency, 100, 22000);
    // The profile band stays at least 100 Hz wide. The low end is at most 21900, so the raised
    // high end cannot pass its own limit of 22000.
    if (s.ProfileHiFrequency < s.ProfileLoFrequency + 100)
        s.ProfileHiFrequency = s.ProfileLoFrequency + 100;
    s.ExtractNoise = aIni.ReadBool(aSection, "ExtractNoise", d.ExtractNoise);
    s.Query = aIni.ReadBool(aSection, "Query", d.Query);
    // This comes after all the reads because it overrides two of them. A section without a version
    // counts as version 0.
    if (aIni.ReadInteger(aSection, "Version", 0) < aProgramVersion) {
        s.Size = 0;
        s.LowpassEnabled = false;
    }
    return s;
}

void WriteFFTNoiseSettings(TCustomIniFile& aIni, const std::string& aSection, const TFFTNoiseSettings& aSettings,
                           int aProgramVersion)
{
    const TFFTNoiseSettings& s = aSettings;
    // Without this entry the next read would take the section for an old one and drop the stored
    // size and low-pass switch.
    aIni.WriteInteger(aSection, "Version", aProgramVersion);
    aIni.WriteInteger(aSection, "ReductionFactor", s.ReductionFactor);
    aIni.WriteInteger(aSection, "Size", s.Size);
    aIni.WriteInteger(aSection, "AvgNoiseProfile", s.AvgNoiseProfile);
    aIni.WriteInteger(aSection, "Lowpass", s.Lowpass);
    aIni.WriteBool(aSection, "LowpassEnabled", s.LowpassEnabled);
    aIni.WriteBool(aSection, "NoiseLimitEnabled", s.NoiseLimitEnabled);
    aIni.WriteInteger(aSection, "NoiseLimit", s.NoiseLimit);
    aIni.WriteInteger(aSection, "NoiseMinimum", s.NoiseMinimum);
    aIni.WriteBool(aSection, "DynamicFloorEnabled", s.DynamicFloorEnabled);
    aIni.WriteInteger(aSection, "DynamicFloor", s.DynamicFloor);
    aIni.WriteBool(aSection, "Notch", s.Notch);
    aIni.WriteInteger(aSection, "NotchLoFrequency", s.NotchLoFrequency);
    aIni.WriteInteger(aSection, "NotchHiFrequency", s.NotchHiFrequency);
    aIni.WriteBool(aSection, "Rumbling", s.Rumbling);
    aIni.WriteInteger(aSection, "RumblingFrequency", s.RumblingFrequency);
    aIni.WriteBool(aSection, "NoChangeLoFrequencyEnabled", s.NoChangeLoFrequencyEnabled);
    aIni.WriteInteger(aSection, "NoChangeLoFrequency", s.NoChangeLoFrequency);
    aIni.WriteBool(aSection, "InterpolateLoFrequency", s.InterpolateLoFrequency);
    aIni.WriteInteger(aSection, "InterpolationFrequency", s.InterpolationFrequency);
    aIni.WriteInteger(aSection, "ProfileLoFrequency", s.ProfileLoFrequency);
    aIni.WriteInteger(aSection, "ProfileHiFrequency", s.ProfileHiFrequency);
    aIni.WriteBool(aSection, "ExtractNoise", s.ExtractNoise);
    aIni.WriteBool(aSection, "Query", s.Query);
}

// With the default settings and 44100 Hz this selects 2048. The mask is not built here; the
// setters and ExtractProfile do that.
TFFTNoiseFilterEngine::TFFTNoiseFilterEngine() { ApplySize(); }

void TFFTNoiseFilterEngine::SetSettings(const TFFTNoiseSettings& aValue)
{
    settings = aValue;
    // The size goes first because the mask is built for MdctSize().
    ApplySize();
    BuildFrequencyMask();
}

void TFFTNoiseFilterEngine::SetSampleRate(int32_t aRate)
{
    sampleRate = aRate;
    profiler.SetFrequency(aRate);
    // With Auto the size depends on the rate, so a new rate can change the number of bins and with
    // it the mask.
    ApplySize();
    BuildFrequencyMask();
}

// Gives the transform and the profiler the same size. The profiles are indexed by the bins of this
// transform, so a change of size between ExtractProfile and Reduce would pair the profile values
// with other frequencies.
void TFFTNoiseFilterEngine::ApplySize()
{
    const int n = settings.Size > 0 ? settings.Size : FFTNoiseAutoSize(sampleRate);
    mdct.SetSize(n);
    profiler.SetSize(n);
}

// Translates the settings into the mask options of the pass. Reduce does not call this itself; it
// relies on the mask left by the last setter or by ExtractProfile.
void TFFTNoiseFilterEngine::BuildFrequencyMask()
{
    TFFTNoiseMaskOptions o;
    o.LowPass = settings.LowpassEnabled;
    o.LowPassKHz = settings.Lowpass;
    o.Rumble = settings.Rumbling;
    o.RumbleHz = settings.RumblingFrequency;
    o.Notch = settings.Notch;
    o.NotchLoHz = settings.NotchLoFrequency;
    o.NotchHiHz = settings.NotchHiFrequency;
    o.Extract = settings.ExtractNoise;
    pass.BuildFrequencyMask(o, sampleRate, MdctSize());
}

// Copies the settings into the profiler, connects its callbacks to the run and lets it work. The
// callbacks capture the run and local variables by reference, so they are cleared before
// returning; left in place, a later call would reach objects that no longer exist.
TTaskResult TFFTNoiseFilterEngine::ExtractProfile(TFilterRun& aRun)
{
    BuildFrequencyMask();
    const TFrameRange range = aRun.Range();
    const TChannelChoice channels = aRun.Channels();
    TFFTNoiseProfiler& p = profiler;
    p.FirstChannel = channels.FirstChannel();
    p.LastChannel = channels.LastChannel();
    p.Stereo = channels.Stereo;
    p.SetFrequency(sampleRate);
    // Zero switches the fade at low frequencies off in the profiler.
    p.NoChangeFrequency = settings.NoChangeLoFrequencyEnabled ? settings.NoChangeLoFrequency : 0;
    p.Interpolate = settings.InterpolateLoFrequency;
    p.SetInterpolationFrequency(settings.InterpolationFrequency);
    p.SetProfileLoFrequency(settings.ProfileLoFrequency);
    p.SetProfileHiFrequency(settings.ProfileHiFrequency);
    p.RangeStart = range.Start;
    p.RangeEnd = range.End;
    p.Smoothing = settings.AvgNoiseProfile;
    p.Reduction = settings.ReductionFactor;
    // Zero lifts the limit, because the profiler treats only negative values as one.
    p.SetNoiseLimit(settings.NoiseLimitEnabled ? settings.NoiseLimit : 0);
    p.SetMinNoise(settings.NoiseMinimum);

    // The profiler stops after the block at which the run stopped: a store closed under it
    // reads as silence, which is no noise to learn.
    p.OnRead = [&aRun, &p](int64_t aPosition, std::span<TStereoSample> aBuffer) {
        aRun.ReadFrames(aPosition, aBuffer);
        if (aRun.Stopped())
            p.Cancel();
    };
    // Text and position live outside the callbacks so that OnIdle can repeat what OnProgress
    // reported last.
    std::string text = texts.ProgressVolume;
    int64_t position = range.Start;
    p.OnProgress = [&](TFFTNoiseProgressKind aKind, int aPercent, int aThresholdPercent, int aPhases, int aPhaseIndex,
                       int aChannel) {
        // Each phase fills its share of the lower half of the gauge.
        const int low = int(std::lrint(100.0 * aPhaseIndex / (2.0 * aPhases)));
        // With four phases, phase 2 runs from 25 to 38, less one: 25 to 37. Taking one off keeps
        // it clear of phase 3, which starts at 38.
        int high = int(std::lrint(100.0 * (aPhaseIndex + 1) / (2.0 * aPhases)));
        if (high < 100)
            --high;
        if (OnProgressRange)
            OnProgressRange(low, high);
        switch (aKind) {
        case TFFTNoiseProgressKind::Levels:
            text = texts.ProgressVolume;
            break;
        case TFFTNoiseProgressKind::RandomSampling:
            text = texts.ProgressRandom + "   " + std::to_string(aThresholdPercent) + "%";
            break;
        case TFFTNoiseProgressKind::Optimising:
            text = texts.ProgressOptimize;
            break;
        case TFFTNoiseProgressKind::Refining:
            text = texts.ProgressNoise;
            break;
        case TFFTNoiseProgressKind::Profiling:
            text = texts.ProgressProfile;
            break;
        }
        // The profiler passes 255 when a phase does not belong to a single channel. The switch has
        // just set the text anew, so the prefix does not pile up from one report to the next.
        if (aChannel < 2)
            text = texts.Channel + " " + std::to_string(aChannel + 1) + " : " + text;
        // Turns the percentage into a frame of the document: 25 percent of a range from 1000 to
        // 5000 is frame 2000.
        position = range.Start + std::llrint(aPercent / 100.0 * double(range.End - range.Start));
        if (!aRun.ReportProgress(text, position))
            p.Cancel();
    };
    // Nothing new to show: the run's sink still lets events run, pauses and takes a cancel.
    p.OnIdle = [&] {
        if (!aRun.ReportProgress(text, position))
            p.Cancel();
    };
    TTaskResult result = p.ExtractProfile();
    // The handlers refer to this run only.
    p.OnRead = nullptr;
    p.OnProgress = nullptr;
    p.OnIdle = nullptr;
    // The profiler only knows that it was stopped; the run knows whether by a cancel or a failure.
    return result == TTaskOutcome::Cancelled ? aRun.Result() : result;
}

// Subtracts with the profiles the profiler holds at this moment, so ExtractProfile has to be
// finished first. The filter has one code path for both modes; extraction differs in the option
// and in the text shown.
TTaskResult TFFTNoiseFilterEngine::Reduce(TFilterRun& aRun)
{
    if (OnProgressRange)
        OnProgressRange(50, 100);
    TFFTNoisePassOptions o;
    o.Extract = settings.ExtractNoise;
    o.DynamicFloor = settings.DynamicFloorEnabled;
    o.DynamicFloorDB = settings.DynamicFloor;
    o.Text = settings.ExtractNoise ? texts.ProgressExtract : texts.ProgressReduce;
    return pass.Run(aRun, mdct, profiler, o);
}

std::string TFFTNoiseFilterEngine::RefusedRange(const TFrameRange& aRange) const
{
    // A range of exactly the minimum is accepted: 4096 frames are enough at size 2048, 4095 are
    // not.
    if (aRange.Length() < MinimumFrames())
        return "the range is shorter than " + std::to_string(MinimumFrames()) + " frames";
    return {};
}

TTaskResult TFFTNoiseFilterEngine::Run(TFilterRun& aRun)
{
    if (std::string why = RefusedRange(aRun.Range()); !why.empty())
        return TTaskResult::Failed(std::move(why));
    TTaskResult extracted = ExtractProfile(aRun);
    // Cancelled and Failed are both passed on as they are, so the pass does not start without a
    // finished profile.
    if (extracted != TTaskOutcome::Done)
        return extracted;
    return Reduce(aRun);
}

TFilterEngine FFTNoiseFilterEngine(const TFFTNoiseSettings& aSettings, int32_t aRate,
                                   const TFFTNoiseFilterEngine::TTexts& aTexts, const std::mt19937& aGenerator)
{
    // The profiler's tables are large: on the heap.
    return [aRate, aSettings, aTexts, aGenerator](TFilterRun& aRun) {
        const auto filter = std::make_unique<TFFTNoiseFilterEngine>();
        filter->SetSampleRate(aRate);
        filter->SetSettings(aSettings);
        filter->SetTexts(aTexts);
        filter->Profiler().SetGenerator(aGenerator);
        // Holding the run by reference is sound here: the filter is destroyed when this call
        // returns, before the run it was given.
        filter->OnProgressRange = [&aRun](int aLow, int aHigh) { aRun.SetProgressShare(aLow, aHigh); };
        return filter->Run(aRun);
    };
}
