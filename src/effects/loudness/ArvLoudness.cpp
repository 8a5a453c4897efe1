#include "effects/loudness/ArvLoudness.h"

#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {
constexpr double WeightingHighPass = 500;   // Hz; the band the ear is most sensitive to
constexpr double WeightingLowPass = 3000;
constexpr float FullAmplitude = 32767;

// -1 .. 1; a sample that is no number becomes silence.
float Limit(float aX)
{
    if (aX > 1)
        return 1;
    if (aX >= -1)
        return aX;
    return aX < -1 ? -1 : 0;
}
}   // namespace

TArvLoudness::TArvLoudness() { BuildWeighting(); }

void TArvLoudness::SetFrequency(int aValue)
{
    aValue = std::max(aValue, 1);
    if (aValue == frequency)
        return;
    frequency = aValue;
    windowLength = std::max(1, int(std::lrint(frequency * 0.01)));
    ClearAll();
    BuildWeighting();
}

void TArvLoudness::SetStereo(bool aValue)
{
    if (aValue == stereo)
        return;
    stereo = aValue;
    ClearAll();
    BuildWeighting();
}

void TArvLoudness::SetVolume(float aValue) { volume = aValue > 0 ? std::min(aValue, 1.0f) : 0.0f; }

void TArvLoudness::SetTrackCount(int aValue)
{
    tracks.resize(size_t(std::max(aValue, 1)));
    SetTrackIndex(trackIndex);
}

void TArvLoudness::SetTrackIndex(int aValue) { trackIndex = std::clamp(aValue, 0, TrackCount() - 1); }

void TArvLoudness::SetChannelEnabled(int aChannel, bool aEnabled)
{
    if (aChannel == 0 || aChannel == 1)
        channelEnabled[size_t(aChannel)] = aEnabled;
}

void TArvLoudness::SetKeyName(int aIndex, const std::string& aName)
{
    if (aIndex >= 0 && aIndex < KeyCount)
        keyNames[size_t(aIndex)] = aName;
}

void TArvLoudness::LoadSettings(const TCustomIniReader& aIni)
{
    SetVolume(float(aIni.ReadInteger(SectionName, keyNames[0], 31129)) / FullAmplitude);
    // Only the two known modes; anything else stored there means the plain peak.
    peakMode =
        aIni.ReadInteger(SectionName, keyNames[1], 0) == 1 ? TArvLoudnessPeakMode::pmAvg : TArvLoudnessPeakMode::pmMax;
    maintainStereoRatio = aIni.ReadBool(SectionName, keyNames[4], false);
    humanMode = aIni.ReadBool(SectionName, keyNames[2], false);
    clippingProtection = aIni.ReadBool(SectionName, keyNames[3], true);
}

void TArvLoudness::SaveSettings(TCustomIniFile& aIni) const
{
    aIni.WriteInteger(SectionName, keyNames[0], int(std::lrint(volume * FullAmplitude)));
    aIni.WriteInteger(SectionName, keyNames[1], int(peakMode));
    aIni.WriteBool(SectionName, keyNames[2], humanMode);
    aIni.WriteBool(SectionName, keyNames[3], clippingProtection);
    aIni.WriteBool(SectionName, keyNames[4], maintainStereoRatio);
}

bool TArvLoudness::SaveSettingsToFile(const std::string& aFileName) const
{
    // Written at once, so no flush timer: the object lives only for this call.
    TCacheIniFile ini(aFileName);
    SaveSettings(ini);
    return ini.UpdateFile();
}

void TArvLoudness::ResetTrack()
{
    Current() = TTrack{};
    for (TWeighting& w : weighting) {
        w.HighPass.Reset();
        w.LowPass.Reset();
    }
}

void TArvLoudness::SelectTrack(int aIndex)
{
    SetTrackIndex(aIndex);
    ResetTrack();
}

void TArvLoudness::ClearAll() { std::fill(tracks.begin(), tracks.end(), TTrack{}); }

void TArvLoudness::BuildWeighting()
{
    weighting.assign(2, TWeighting{TButterworthFilter(true, frequency, WeightingHighPass),
                                   TButterworthFilter(false, frequency, WeightingLowPass)});
}

void TArvLoudness::AnalyzeFrame(TStereoSample aFrame)
{
    AnalyzeSample(0, aFrame.Left);
    if (stereo)
        AnalyzeSample(1, aFrame.Right);
}

void TArvLoudness::AnalyzeSample(int aChannel, float aX)
{
    if (!channelEnabled[size_t(aChannel)])
        return;
    TMeasurement& m = Current()[size_t(aChannel)];
    m.Peak = std::max(m.Peak, std::fabs(aX));
    // Weighted only in stereo, and not for a single track that keeps its stereo ratio.
    if (Weighted()) {
        TWeighting& w = weighting[size_t(aChannel)];
        aX = w.LowPass.Process(w.HighPass.Process(aX));
    }
    const float a = std::fabs(aX);
    if (peakMode == TArvLoudnessPeakMode::pmMax) {
        m.Level = std::max(m.Level, a);
        return;
    }
    m.WindowPeak = std::max(m.WindowPeak, a);
    if (++m.WindowCount < windowLength)
        return;
    std::move(m.History.begin() + 1, m.History.end(), m.History.begin());
    m.History.back() = m.WindowPeak;
    m.Level = std::max(m.Level, std::accumulate(m.History.begin(), m.History.end(), 0.0f) / HistoryLength);
    m.WindowPeak = 0;
    m.WindowCount = 0;
}

void TArvLoudness::AnalyzeFrames(std::span<const TStereoSample> aFrames)
{
    if (Weighted() || peakMode != TArvLoudnessPeakMode::pmMax) {
        for (const TStereoSample& frame : aFrames)
            AnalyzeFrame(frame);
        return;
    }
    // Unweighted peaks: the highest absolute sample of each side is the same in whatever order
    // the samples are looked at, so independent lanes may take them (a NaN counts as nothing,
    // as in AnalyzeSample).
    constexpr size_t Lanes = 8;   // four frames
    std::array<float, Lanes> high{};
    const float* samples = &aFrames.data()->Left;
    const size_t count = aFrames.size() * 2;
    size_t i = 0;
    for (; i + Lanes <= count; i += Lanes)
        for (size_t k = 0; k < Lanes; ++k)
            high[k] = std::max(high[k], std::fabs(samples[i + k]));
    for (; i < count; ++i)
        high[i % 2] = std::max(high[i % 2], std::fabs(samples[i]));
    for (int c = 0; c < 2; ++c) {
        if (!channelEnabled[size_t(c)] || (c == 1 && !stereo))
            continue;
        float peak = 0;
        for (size_t k = size_t(c); k < Lanes; k += 2)
            peak = std::max(peak, high[k]);
        TMeasurement& m = Current()[size_t(c)];
        m.Peak = std::max(m.Peak, peak);
        m.Level = std::max(m.Level, peak);
    }
}

void TArvLoudness::SetLevels(float aLeft, float aRight)
{
    TTrack& t = Current();
    t[0].Peak = t[0].Level = aLeft;
    if (stereo)
        t[1].Peak = t[1].Level = aRight;
}

void TArvLoudness::LinkStereoPeaks()
{
    if (!stereo || !maintainStereoRatio || scaleMode != TArvLoudnessScaleMode::smScale || !channelEnabled[0] ||
        !channelEnabled[1])
        return;
    TTrack& t = Current();
    t[0].Level = t[1].Level = std::max(t[0].Level, t[1].Level);
}

void TArvLoudness::ComputeScaleFactors()
{
    TTrack& t = Current();
    // Synchronising needs two channels; a mono document is scaled to the target volume that the
    // settings panel shows for it.
    float target = volume;
    if (scaleMode == TArvLoudnessScaleMode::smSync && stereo) {
        float sum = 0;
        int count = 0;
        for (int c = 0; c < 2; ++c)
            if (Counts(c)) {
                sum += t[size_t(c)].Level;
                ++count;
            }
        target = count > 0 ? sum / float(count) : 0.0f;
    }
    float highest = 0;
    for (int c = 0; c < 2; ++c)
        if (Counts(c)) {
            TMeasurement& m = t[size_t(c)];
            // A silent channel is left silent rather than divided by zero.
            m.Factor = m.Level > 0 ? target / m.Level : 0.0f;
            highest = std::max(highest, m.Peak * m.Factor);
        }
    if (highest > 1.0f && clippingProtection)
        for (int c = 0; c < 2; ++c)
            if (Counts(c))
                t[size_t(c)].Factor *= 1.0f / highest;
}

float TArvLoudness::ScaleSample(int aChannel, float aX) const
{
    // A disabled channel passes unchanged, but never beyond full scale either.
    return Limit(channelEnabled[size_t(aChannel)] ? aX * tracks[size_t(trackIndex)][size_t(aChannel)].Factor : aX);
}

TStereoSample TArvLoudness::ScaleFrame(TStereoSample aFrame) const
{
    const float left = ScaleSample(0, aFrame.Left);
    return {left, stereo ? ScaleSample(1, aFrame.Right) : left};
}

void TArvLoudness::ScaleFrames(std::span<TStereoSample> aFrames) const
{
    // A disabled channel's factor of 1 leaves every sample exactly as it was.
    const TTrack& t = tracks[size_t(trackIndex)];
    const float left = channelEnabled[0] ? t[0].Factor : 1.0f;
    const float right = channelEnabled[1] ? t[1].Factor : 1.0f;
    if (!stereo) {
        for (TStereoSample& frame : aFrames)
            frame.Left = frame.Right = Limit(frame.Left * left);
        return;
    }
    for (TStereoSample& frame : aFrames) {
        frame.Left = Limit(frame.Left * left);
        frame.Right = Limit(frame.Right * right);
    }
}
