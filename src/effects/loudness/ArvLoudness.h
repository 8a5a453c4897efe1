#pragma once
// Level analysis and volume scaling of a stretch of stereo audio. Its users drive it frame by
// frame in two passes: AnalyzeFrame over every frame, then LinkStereoPeaks and
// ComputeScaleFactors, then ScaleFrame over every frame. SetLevels may replace the analysis
// pass when the levels are known already.
#include "dsp/ButterworthFilter.h"
#include "dsp/StereoSample.h"

#include <array>
#include <span>
#include <string>
#include <vector>

class TCustomIniFile;
class TCustomIniReader;

// pmMax: the level is the highest absolute sample; pmAvg: the highest mean of ten consecutive
// 10 ms window peaks.
enum class TArvLoudnessPeakMode { pmMax = 0, pmAvg = 1 };
// smScale: each channel is scaled to the target volume; smSync: both channels are scaled to
// their common mean level and the target volume is not used.
enum class TArvLoudnessScaleMode { smScale = 0, smSync = 1 };
// Only the unit in which the settings panel shows the target volume.
enum class TArvLoudnessVolumeMode { vmPercent = 0, vmDB = 1 };

class TArvLoudness {
public:
    static constexpr int KeyCount = 5;   // Volume, PeakMode, HumanMode, ClippingProtection, MaintainStereoRatio
    static constexpr int HistoryLength = 10;

    // What is measured of one channel of one track.
    struct TMeasurement {
        float Peak = 0;                               // highest absolute raw sample
        float Level = 0;                              // the measured level
        int WindowCount = 0;                          // samples in the current window
        std::array<float, HistoryLength> History{};   // the last window peaks, oldest first
        float WindowPeak = 0;                         // peak of the current window
        float Factor = 1;                             // the scale factor
    };

    TArvLoudness();

    // A new rate or channel count clears every track's measurements and rebuilds the weighting
    // filters. Rates below 1 are taken as 1.
    int Frequency() const { return frequency; }
    void SetFrequency(int aValue);
    bool Stereo() const { return stereo; }
    void SetStereo(bool aValue);
    int SampleDelay() const { return 0; }

    TArvLoudnessPeakMode PeakMode() const { return peakMode; }
    void SetPeakMode(TArvLoudnessPeakMode aValue) { peakMode = aValue; }
    // The target level, linear, kept within 0 .. 1 (full scale): a negative target would turn
    // the signal upside down, one above full scale could only clip.
    float Volume() const { return volume; }
    void SetVolume(float aValue);
    TArvLoudnessVolumeMode VolumeMode() const { return volumeMode; }
    void SetVolumeMode(TArvLoudnessVolumeMode aValue) { volumeMode = aValue; }
    TArvLoudnessScaleMode ScaleMode() const { return scaleMode; }
    void SetScaleMode(TArvLoudnessScaleMode aValue) { scaleMode = aValue; }
    // Both channels get the same factor.
    bool MaintainStereoRatio() const { return maintainStereoRatio; }
    void SetMaintainStereoRatio(bool aValue) { maintainStereoRatio = aValue; }
    // The level is measured through a 500 to 3000 Hz band-pass (stereo only).
    bool HumanMode() const { return humanMode; }
    void SetHumanMode(bool aValue) { humanMode = aValue; }
    // The factors are lowered so that no sample exceeds full scale.
    bool ClippingProtection() const { return clippingProtection; }
    void SetClippingProtection(bool aValue) { clippingProtection = aValue; }

    // Number of measurement records (at least 1) and the current one (clamped into them).
    int TrackCount() const { return int(tracks.size()); }
    void SetTrackCount(int aValue);
    int TrackIndex() const { return trackIndex; }
    void SetTrackIndex(int aValue);

    // A disabled channel is neither measured nor scaled. Channels other than 0 and 1 are ignored.
    void SetChannelEnabled(int aChannel, bool aEnabled);

    // Where the settings live; users rename them before they read the settings. Index 0..4 in
    // the order of KeyCount; other indexes are ignored.
    std::string SectionName = "Loudness";
    const std::string& KeyName(int aIndex) const { return keyNames.at(size_t(aIndex)); }
    void SetKeyName(int aIndex, const std::string& aName);

    // Volume, PeakMode, HumanMode, ClippingProtection and MaintainStereoRatio; the volume is
    // stored as an amplitude of 32767.
    void LoadSettings(const TCustomIniReader& aIni);
    void SaveSettings(TCustomIniFile& aIni) const;
    // False when the file could not be written.
    bool SaveSettingsToFile(const std::string& aFileName) const;

    // Clear the current track's record, or choose a track and clear its record. The weighting
    // filters forget their past too, so nothing of an earlier stretch rings into the new one.
    void ResetTrack();
    void SelectTrack(int aIndex);

    // Measures one frame (the right side only for stereo).
    void AnalyzeFrame(TStereoSample aFrame);
    // Measures a run of frames, as AnalyzeFrame on each in turn would.
    void AnalyzeFrames(std::span<const TStereoSample> aFrames);
    // Peak and level of each channel set at once, instead of an analysis pass.
    void SetLevels(float aLeft, float aRight);
    // With stereo, MaintainStereoRatio, smScale and both channels enabled, both channels take
    // the larger level.
    void LinkStereoPeaks();
    void ComputeScaleFactors();
    // Both sides limited to -1 .. 1; a mono frame's right side is its scaled left side.
    TStereoSample ScaleFrame(TStereoSample aFrame) const;
    // ScaleFrame on every frame of a run, in place.
    void ScaleFrames(std::span<TStereoSample> aFrames) const;

    // The current track's record of channel 0 or 1.
    const TMeasurement& Measurement(int aChannel) const { return tracks[size_t(trackIndex)].at(size_t(aChannel)); }

private:
    struct TWeighting {
        TButterworthFilter HighPass;
        TButterworthFilter LowPass;
    };
    using TTrack = std::array<TMeasurement, 2>;

    void ClearAll();
    void BuildWeighting();
    void AnalyzeSample(int aChannel, float aX);
    // The levels go through the weighting filters (stereo human mode).
    bool Weighted() const { return stereo && humanMode && (!maintainStereoRatio || TrackCount() > 1); }
    float ScaleSample(int aChannel, float aX) const;
    // Channels that exist (channel 1 only with stereo) and are enabled.
    bool Counts(int aChannel) const { return channelEnabled[size_t(aChannel)] && (aChannel == 0 || stereo); }
    TTrack& Current() { return tracks[size_t(trackIndex)]; }

    int frequency = 44100;
    bool stereo = false;
    TArvLoudnessPeakMode peakMode = TArvLoudnessPeakMode::pmMax;
    float volume = 0.95f;
    TArvLoudnessVolumeMode volumeMode = TArvLoudnessVolumeMode::vmPercent;
    TArvLoudnessScaleMode scaleMode = TArvLoudnessScaleMode::smScale;
    bool maintainStereoRatio = false;
    bool humanMode = false;
    bool clippingProtection = false;
    int trackIndex = 0;
    std::array<bool, 2> channelEnabled{true, true};
    std::array<std::string, KeyCount> keyNames{"Volume", "PeakMode", "HumanMode", "ClippingProtection",
                                               "MaintainStereoRatio"};
    int windowLength = 441;   // 10 ms in frames
    std::vector<TTrack> tracks = std::vector<TTrack>(1);
    std::vector<TWeighting> weighting;   // per channel
};
