#pragma once
// The multiband compressor without a window: each channel is split into one to five bands by
// complementary 128-tap linear-phase filters, every band runs through its own compressor with a
// transfer curve, and the bands are added up again under a master gain. The rack's and the
// filter's dialog edit one; the offline filter runs one per run.
#include "dsp/Faltung.h"
#include "dsp/Fifo.h"
#include "dsp/StereoSample.h"
#include "effects/dynamics/DynamicCompressor.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TCustomIniFile;
class TCustomIniReader;
class TMemIniFile;

inline constexpr char MultiBandSection[] = "MultiBandDynamicCompressor";
constexpr int MultiBandMaxBands = 5;
constexpr int MultiBandPresetCount = 10;

// One band's settings, the same for both channels: the compressor's times and curve, the band's
// own output gain (linear) and whether it sounds at all.
struct TMultiBandBandSettings {
    TDynamicSettings Dynamics{5, 10, 100, 0, DynamicBuiltInCurve(0)};
    float Gain = 1.0f;
    bool Enabled = true;
    bool operator==(const TMultiBandBandSettings&) const = default;
};

// The band keys of section Section ("n.S"): times held to the controls' ranges, gain at least 0,
// a curve index outside 0 .. 9 as the default, and a user curve without points as the identity.
TMultiBandBandSettings ReadBandSettings(const TCustomIniReader& aIni, const std::string& aSection);
void WriteBandSettings(TCustomIniFile& aIni, const std::string& aSection, const TMultiBandBandSettings& aSettings);
// The default upper edges (Hz) of a band count's bands; the last band has none.
std::vector<int> DefaultBandFrequencies(int aBandCount);

// Everything the compressor runs with: the band count, each band's upper edge and settings
// (alike on both channels), the filters' order, the master gain, and whether the dialog edits
// the bands one by one.
struct TMultiBandSettings {
    int BandCount = 3;
    int FilterOrder = 8;
    std::vector<int> BandFrequencies = DefaultBandFrequencies(3);
    float MasterGain = 1.0f;
    bool IndividualBands = false;
    std::vector<TMultiBandBandSettings> Bands = std::vector<TMultiBandBandSettings>(3);
    bool operator==(const TMultiBandSettings&) const = default;
};

class TMultiBandDynamicCompressor {
public:
    TMultiBandDynamicCompressor();
    ~TMultiBandDynamicCompressor();
    TMultiBandDynamicCompressor(const TMultiBandDynamicCompressor&) = delete;
    TMultiBandDynamicCompressor& operator=(const TMultiBandDynamicCompressor&) = delete;

    // Live face.
    void SetSampleRate(int aRate);
    int SampleRate() const noexcept { return sampleRate; }
    // Stereo gets a second row of bands, set like the first.
    void SetStereo(bool aValue);
    bool Stereo() const noexcept { return stereo; }
    // The followers start anew; delay lines and filters keep what they hold.
    void ResetRealTime() noexcept;
    // The longest look-ahead of the bands, plus the band filters' delay with two bands or more:
    // every band is delayed to that.
    int GetSampleDelay() const noexcept;
    // The same two under the names the live effect engines share.
    void Reset() noexcept { ResetRealTime(); }
    int GetDelay() const noexcept { return GetSampleDelay(); }
    void ProcessBlock(std::span<TStereoSample> aFrames) noexcept;
    void ProcessMonoBlock(std::span<float> aSamples) noexcept;
    void ProcessFrame(TStereoSample& aFrame) noexcept;

    int BandCount() const noexcept { return bandCount; }
    // Held to 1 .. 5; a new count takes its default edges.
    void SetBandCount(int aCount);
    int FilterOrder() const noexcept { return filterOrder; }
    // Held to 1 .. 16: the filters fall by 6 dB per octave and step.
    void SetFilterOrder(int aOrder);
    // 0 outside the bands.
    int GetBandFrequency(int aBand) const;
    // The open range (Hz) the upper edge of a band must lie in: above the edge of the band below,
    // below the edge of the band above and below half the rate. An edge outside it would leave
    // bands that overlap.
    struct TEdgeRange {
        int Above = 0, Below = 0;
    };
    TEdgeRange BandFrequencyRange(int aBand) const;
    // False, changing nothing, outside the bands and for an edge outside its range.
    bool SetBandFrequency(int aBand, int aHz);
    float MasterGain = 1.0f;
    bool IndividualBands = false;

    // Everything it runs with, the bands as the left channel holds them.
    TMultiBandSettings Settings() const;
    // Takes Settings as the dialog's edits do: a new count, order or edge rebuilds the bands
    // with the settings' bands; otherwise only the bands whose settings changed are set. A
    // count, edges or bands that do not fit each other leave the compressor as it was.
    void SetSettings(const TMultiBandSettings& aSettings);

    // The band's settings on Row (0 left, 1 right); none outside the grid.
    const TMultiBandBandSettings* GetBand(int aRow, int aBand) const;
    // Sets the band on both channels.
    void SetBand(int aBand, const TMultiBandBandSettings& aSettings);

    // Settings in section S and band sections "n.S" of any ini.
    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection, bool aMakeRestorePoint);
    void ReadSettings(const TCustomIniReader& aIni, const std::string& aSection);
    void WriteSettings(TCustomIniFile& aIni, const std::string& aSection) const;
    // The bands as they are survive a change of count, edges or order.
    void StoreBandsToCache();
    void SaveRestorePoint();
    // Back to the last restore point; nothing without one.
    void RestoreRestorePoint();
    // Three bands at -3 dB, each on the curve the preset names (0 .. 9).
    void ApplyPreset(int aIndex, bool aMakeRestorePoint);

private:
    struct TBand {
        TMultiBandBandSettings Settings;
        TDynamicCompressor Compressor;
        TSingleFifo Align;                // the rest of the longest look-ahead
        std::optional<TFaltung> Filter;   // none for the top band, which is what the others leave
    };

    void Rebuild();
    void SetBandOn(TBand& aBand, const TMultiBandBandSettings& aSettings);
    void UpdateAlignment();
    // The band's own response at filter point Point (Point / 64 of half the rate): whole between
    // its edges, falling by 6 dB per octave and order beyond them.
    double BandResponse(int aBand, int aPoint) const;
    // The filter of one band's share of the input (all but the top band).
    TFaltung MakeBandFilter(int aBand) const;
    // The samples of one channel (at most a block loop's run), in place.
    void ProcessRow(int aRow, std::span<float> aX) noexcept;

    int sampleRate = 44100;
    bool stereo = false;
    int bandCount = 3;
    int filterOrder = 8;
    std::vector<int> bandFrequencies = DefaultBandFrequencies(3);
    std::array<std::vector<TBand>, 2> rows;
    std::array<TSingleFifo, 2> splitDelays;   // each row's input at the band filters' delay
    int lookAhead = 0;
    std::unique_ptr<TMemIniFile> bandCache;
    std::unique_ptr<TMemIniFile> restorePoint;
};

// The names of the built-in presets by number; an empty name is no preset.
using TMultiBandPresetNames = std::array<std::string, MultiBandPresetCount>;

// Loads the profile in section Section of Ini into Engine, with a restore point when asked: the
// profile section of preset n ("MultiBandDynamicCompressor." and its name) applies preset n, any
// other section is read as settings. The result is the preset applied, or -1.
int ReadMultiBandProfile(TMultiBandDynamicCompressor& aEngine, const TCustomIniReader& aIni,
                         const std::string& aSection, const TMultiBandPresetNames& aPresets, bool aMakeRestorePoint);
