/*
 * Carries out noise reduction over a range of frames in two steps: the profiler learns the noise
 * from the range, then the pass works on the frames with that profile. The free functions move the
 * settings to and from an ini section and pull stored numbers back into range. A change of
 * settings or sample rate first sets the transform size, then rebuilds the frequency mask for it.
 * ExtractProfile has to come before Reduce, because Reduce hands the pass the profiler with what
 * it has learned. The two steps share one gauge, learning in the lower half and reducing in the
 * upper.
 */
#include "filters/fftnoise/ArvFilterFFTNoiseEngine.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>

namespace {

// A stored number outside low to high is moved to the nearer end, so a NoiseLimit of -200 becomes
// -90. The default goes through the same clamp, and low must not exceed high, as std::clamp
// requires.
int ReadClamped(const TCustomIniReader& ini, const std::string& section, const char* key, int defaultValue, int low,
                int high)
{
    return std::clamp(ini.ReadInteger(section, key, defaultValue), low, high);
}

}   // namespace

// The keys are spelled as ReadFFTNoiseSettings reads them, and the values are text that lies
// within the ranges it clamps to. Each preset lists only some of the settings; the tape preset,
// for one, has no Rumbling key.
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

// 0 means automatic and must get past the clamp, which would otherwise turn it into the first
// offered size. A negative number ends up as that first size. A number that falls between two
// offered sizes gives 1024, not the nearer one.
int FFTNoiseSizeSetting(int Stored)
{
    if (Stored == 0)
        return 0;
    const int size = std::clamp(Stored, FFTNoiseSizes.front(), FFTNoiseSizes.back());
    return std::ranges::find(FFTNoiseSizes, size) != FFTNoiseSizes.end() ? size : 1024;
}

// The size grows with the rate so that size divided by rate stays much the same: 2048 at 44100 Hz
// is about 46 ms, 4096 at 96000 Hz about 43 ms. The bounds belong to the smaller size, so exactly
// 50000 gives 2048 and exactly 25000 gives 1024.
int FFTNoiseAutoSize(int SampleRate)
{
    if (SampleRate > 100000)
        return 8192;
    if (SampleRate > 50000)
        return 4096;
    if (SampleRate <= 25000)
        return 1024;
    return 2048;
}

TFFTNoiseSettings ReadFFTNoiseSettings(const TCustomIniReader& Ini, const std::string& Section, int ProgramVersion)
{
    // A default-constructed object supplies the fallback for each key, so the defaults are kept in
    // one place, the struct itself.
    const TFFTNoiseSettings d;
    TFFTNoiseSettings s;
    // Values outside what the controls offer are taken as the nearest one they offer.
    s.ReductionFactor = ReadClamped(Ini, Section, "ReductionFactor", d.ReductionFactor, 50, 150);
    s.Size = FFTNoiseSizeSetting(Ini.ReadInteger(Section, "Size", d.Size));
    s.AvgNoiseProfile = ReadClamped(Ini, Section, "AvgNoiseProfile", d.AvgNoiseProfile, 0, 30);
    s.Lowpass = ReadClamped(Ini, Section, "Lowpass", d.Lowpass, 0, 24);
    s.LowpassEnabled = Ini.ReadBool(Section, "LowpassEnabled", d.LowpassEnabled);
    s.NoiseLimitEnabled = Ini.ReadBool(Section, "NoiseLimitEnabled", d.NoiseLimitEnabled);
    s.NoiseLimit = ReadClamped(Ini, Section, "NoiseLimit", d.NoiseLimit, -90, -5);
    s.NoiseMinimum = ReadClamped(Ini, Section, "NoiseMinimum", d.NoiseMinimum, -150, -80);
    s.DynamicFloorEnabled = Ini.ReadBool(Section, "DynamicFloorEnabled", d.DynamicFloorEnabled);
    s.DynamicFloor = ReadClamped(Ini, Section, "DynamicFloor", d.DynamicFloor, 0, 40);
    s.Notch = Ini.ReadBool(Section, "Notch", d.Notch);
    s.NotchLoFrequency = ReadClamped(Ini, Section, "NotchLoFrequency", d.NotchLoFrequency, 10, 150);
    s.NotchHiFrequency = ReadClamped(Ini, Section, "NotchHiFrequency", d.NotchHiFrequency, 10, 150);
    s.Rumbling = Ini.ReadBool(Section, "Rumbling", d.Rumbling);
    s.RumblingFrequency = ReadClamped(Ini, Section, "RumblingFrequency", d.RumblingFrequency, 10, 150);
    s.NoChangeLoFrequencyEnabled = Ini.ReadBool(Section, "NoChangeLoFrequencyEnabled", d.NoChangeLoFrequencyEnabled);
    s.NoChangeLoFrequency = ReadClamped(Ini, Section, "NoChangeLoFrequency", d.NoChangeLoFrequency, 100, 5000);
    s.InterpolateLoFrequency = Ini.ReadBool(Section, "InterpolateLoFrequency", d.InterpolateLoFrequency);
    s.InterpolationFrequency = ReadClamped(Ini, Section, "InterpolationFrequency", d.InterpolationFrequency, 500, 8000);
    s.ProfileLoFrequency = ReadClamped(Ini, Section, "ProfileLoFrequency", d.ProfileLoFrequency, 0, 21900);
    s.ProfileHiFrequency = ReadClamped(Ini, Section, "ProfileHiFrequency", d.ProfileHiFrequency, 100, 22000);
    // The upper profile frequency stays at least 100 Hz above the lower one: 2000 and 1500 become
    // 2000 and 2100. As the lower one ends at 21900, the result cannot pass 22000.
    if (s.ProfileHiFrequency < s.ProfileLoFrequency + 100)
        s.ProfileHiFrequency = s.ProfileLoFrequency + 100;
    s.ExtractNoise = Ini.ReadBool(Section, "ExtractNoise", d.ExtractNoise);
    s.Query = Ini.ReadBool(Section, "Query", d.Query);
    // A section without a version counts as 0. Settings stored by an older program keep everything
    // except the size, which returns to automatic, and the low-pass switch, which goes off; the
    // Lowpass frequency itself survives.
    if (Ini.ReadInteger(Section, "Version", 0) < ProgramVersion) {
        s.Size = 0;
        s.LowpassEnabled = false;
    }
    return s;
}

// Uses the same keys as ReadFFTNoiseSettings, so a new setting has to be added to both. The
// version written here is what keeps Size and LowpassEnabled from being reset on the next read.
// Values go out unclamped, and an automatic size is stored as 0, not as the size it currently
// gives.
void WriteFFTNoiseSettings(TCustomIniFile& Ini, const std::string& Section, const TFFTNoiseSettings& Settings,
                           int ProgramVersion)
{
    const TFFTNoiseSettings& s = Settings;
    Ini.WriteInteger(Section, "Version", ProgramVersion);
    Ini.WriteInteger(Section, "ReductionFactor", s.ReductionFactor);
    Ini.WriteInteger(Section, "Size", s.Size);
    Ini.WriteInteger(Section, "AvgNoiseProfile", s.AvgNoiseProfile);
    Ini.WriteInteger(Section, "Lowpass", s.Lowpass);
    Ini.WriteBool(Section, "LowpassEnabled", s.LowpassEnabled);
    Ini.WriteBool(Section, "NoiseLimitEnabled", s.NoiseLimitEnabled);
    Ini.WriteInteger(Section, "NoiseLimit", s.NoiseLimit);
    Ini.WriteInteger(Section, "NoiseMinimum", s.NoiseMinimum);
    Ini.WriteBool(Section, "DynamicFloorEnabled", s.DynamicFloorEnabled);
    Ini.WriteInteger(Section, "DynamicFloor", s.DynamicFloor);
    Ini.WriteBool(Section, "Notch", s.Notch);
    Ini.WriteInteger(Section, "NotchLoFrequency", s.NotchLoFrequency);
    Ini.WriteInteger(Section, "NotchHiFrequency", s.NotchHiFrequency);
    Ini.WriteBool(Section, "Rumbling", s.Rumbling);
    Ini.WriteInteger(Section, "RumblingFrequency", s.RumblingFrequency);
    Ini.WriteBool(Section, "NoChangeLoFrequencyEnabled", s.NoChangeLoFrequencyEnabled);
    Ini.WriteInteger(Section, "NoChangeLoFrequency", s.NoChangeLoFrequency);
    Ini.WriteBool(Section, "InterpolateLoFrequency", s.InterpolateLoFrequency);
    Ini.WriteInteger(Section, "InterpolationFrequency", s.InterpolationFrequency);
    Ini.WriteInteger(Section, "ProfileLoFrequency", s.ProfileLoFrequency);
    Ini.WriteInteger(Section, "ProfileHiFrequency", s.ProfileHiFrequency);
    Ini.WriteBool(Section, "ExtractNoise", s.ExtractNoise);
    Ini.WriteBool(Section, "Query", s.Query);
}

// Gives the transform and the profiler a size from the default settings, before any setter has
// been called.
TFFTNoiseFilterEngine::TFFTNoiseFilterEngine() { ApplySize(); }

// The order matters: the mask is built for the transform size, so the new size must be in place
// first.
void TFFTNoiseFilterEngine::SetSettings(const TFFTNoiseSettings& Value)
{
    settings = Value;
    ApplySize();
    BuildFrequencyMask();
}

// With an automatic size the new rate may change the transform size; a fixed size stays. The mask
// is rebuilt in either case, since its limits are given in Hz and kHz and their place in the
// spectrum depends on the rate.
void TFFTNoiseFilterEngine::SetSampleRate(int32_t Rate)
{
    sampleRate = Rate;
    profiler.SetFrequency(Rate);
    ApplySize();
    BuildFrequencyMask();
}

// The transform and the profiler must have the same size, because the pass uses the learned
// profile together with this transform. Set both here and nowhere else.
void TFFTNoiseFilterEngine::ApplySize()
{
    const int n = settings.Size > 0 ? settings.Size : FFTNoiseAutoSize(sampleRate);
    mdct.SetSize(n);
    profiler.SetSize(n);
}

void TFFTNoiseFilterEngine::BuildFrequencyMask()
{
    TFFTNoiseMaskOptions o;
    o.LowPass = settings.LowpassEnabled;
    // This limit is in kHz, while the rumble and notch limits below are in Hz.
    o.LowPassKHz = settings.Lowpass;
    o.Rumble = settings.Rumbling;
    o.RumbleHz = settings.RumblingFrequency;
    o.Notch = settings.Notch;
    o.NotchLoHz = settings.NotchLoFrequency;
    o.NotchHiHz = settings.NotchHiFrequency;
    o.Extract = settings.ExtractNoise;
    pass.BuildFrequencyMask(o, sampleRate, MdctSize());
}

// Copies the settings, range and channels into the profiler, hooks it up to the run, and lets it
// learn. The profile stays in the profiler for Reduce.
TTaskResult TFFTNoiseFilterEngine::ExtractProfile(TFilterRun& Run)
{
    BuildFrequencyMask();
    const TFrameRange range = Run.Range();
    const TChannelChoice channels = Run.Channels();
    TFFTNoiseProfiler& p = profiler;
    p.FirstChannel = channels.FirstChannel();
    p.LastChannel = channels.LastChannel();
    p.Stereo = channels.Stereo;
    p.SetFrequency(sampleRate);
    // 0 stands for switched off. It cannot be mistaken for a stored frequency, which is read as
    // 100 or more; the same goes for the noise limit below, which is read as -5 or less.
    p.NoChangeFrequency = settings.NoChangeLoFrequencyEnabled ? settings.NoChangeLoFrequency : 0;
    p.Interpolate = settings.InterpolateLoFrequency;
    p.SetInterpolationFrequency(settings.InterpolationFrequency);
    p.SetProfileLoFrequency(settings.ProfileLoFrequency);
    p.SetProfileHiFrequency(settings.ProfileHiFrequency);
    p.RangeStart = range.Start;
    p.RangeEnd = range.End;
    p.Smoothing = settings.AvgNoiseProfile;
    p.Reduction = settings.ReductionFactor;
    p.SetNoiseLimit(settings.NoiseLimitEnabled ? settings.NoiseLimit : 0);
    p.SetMinNoise(settings.NoiseMinimum);

    // The profiler stops after the block at which the run stopped: a store closed under it
    // reads as silence, which is no noise to learn.
    p.OnRead = [&Run, &p](int64_t position, std::span<TStereoSample> buffer) {
        // The profiler asks by absolute frame position, and the run delivers one frame at a time.
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = Run.ReadFrame(position + int64_t(i));
        if (Run.Stopped())
            p.Cancel();
    };
    std::string text = texts.ProgressVolume;
    // The text and position last shown are kept outside the handlers, so OnIdle can repeat what
    // OnProgress reported. Both handlers hold them by reference, which is why they must be
    // detached before this method returns.
    int64_t position = range.Start;
    p.OnProgress = [&](TFFTNoiseProgressKind kind, int percent, int thresholdPercent, int phases, int phaseIndex,
                       int channel) {
        // Each phase fills its share of the lower half of the gauge.
        const int low = int(std::lrint(100.0 * phaseIndex / (2.0 * phases)));
        // With two phases, the first gets 0 to 24 and the second 25 to 49. Taking one off keeps a
        // phase from overlapping the next, and leaves 50 as the start for Reduce.
        int high = int(std::lrint(100.0 * (phaseIndex + 1) / (2.0 * phases)));
        if (high < 100)
            --high;
        if (OnProgressRange)
            OnProgressRange(low, high);
        switch (kind) {
        case TFFTNoiseProgressKind::Levels:
            text = texts.ProgressVolume;
            break;
        case TFFTNoiseProgressKind::RandomSampling:
            text = texts.ProgressRandom + "   " + std::to_string(thresholdPercent) + "%";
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
        // Channels count from 0 but are shown from 1; an index of 2 or more adds no channel to the
        // text. The switch has just set the text afresh, so the prefix does not pile up from call
        // to call.
        if (channel < 2)
            text = texts.Channel + " " + std::to_string(channel + 1) + " : " + text;
        // Turns the percentage into a frame within the range: 25 percent of 1000 to 5000 is frame
        // 2000.
        position = range.Start + std::llrint(percent / 100.0 * double(range.End - range.Start));
        if (!Run.ReportProgress(text, position))
            p.Cancel();
    };
    // Nothing new to show: the run's sink still lets events run, pauses and takes a cancel.
    p.OnIdle = [&] {
        if (!Run.ReportProgress(text, position))
            p.Cancel();
    };
    TTaskResult result = p.ExtractProfile();
    // The handlers refer to this run only.
    p.OnRead = nullptr;
    p.OnProgress = nullptr;
    p.OnIdle = nullptr;
    // The profiler only knows that it was stopped; the run knows whether by a cancel or a failure.
    return result == TTaskOutcome::Cancelled ? Run.Result() : result;
}

// Needs the profile from an earlier ExtractProfile and the mask built there or by a setter. Takes
// the upper half of the gauge.
TTaskResult TFFTNoiseFilterEngine::Reduce(TFilterRun& Run)
{
    if (OnProgressRange)
        OnProgressRange(50, 100);
    TFFTNoisePassOptions o;
    o.Extract = settings.ExtractNoise;
    o.DynamicFloor = settings.DynamicFloorEnabled;
    o.DynamicFloorDB = settings.DynamicFloor;
    o.Text = settings.ExtractNoise ? texts.ProgressExtract : texts.ProgressReduce;
    return pass.Run(Run, mdct, profiler, o);
}

// Learns and reduces over the same run. A range of exactly MinimumFrames() is accepted; a shorter
// one fails before anything is read. If learning is cancelled or fails, its result is returned and
// the reduction does not start.
TTaskResult TFFTNoiseFilterEngine::Run(TFilterRun& Run)
{
    if (Run.Range().Length() < MinimumFrames())
        return TTaskResult::Failed("the range is shorter than " + std::to_string(MinimumFrames()) + " frames");
    TTaskResult extracted = ExtractProfile(Run);
    if (extracted != TTaskOutcome::Done)
        return extracted;
    return Reduce(Run);
}
