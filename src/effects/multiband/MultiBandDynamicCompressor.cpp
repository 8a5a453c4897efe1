/*
 * Splits each channel into frequency bands, compresses each band on its own and adds the bands up
 * again in step. One row of bands serves one channel; stereo adds a second row with the same
 * settings. A change of rate, channels, band count, edges or filter order ends in Rebuild, which
 * makes the rows anew from bandCache, so bands edited with SetBand survive it only if
 * StoreBandsToCache ran first. Loading, restoring and presets all pass an ini source through
 * ReadSettings, the latter two from memory.
 */
#include "effects/multiband/MultiBandDynamicCompressor.h"

#include "platform/MemIniFile.h"
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

constexpr int FilterPoints = 64;
constexpr int FilterDelay = FilterPoints - 1;   // a 128-tap linear-phase filter
constexpr double Million = 1000000.0;
// The most frames the block loop holds at a time.
constexpr size_t MultiBandRunFrames = 256;
constexpr char CacheSection[] = "cache";
constexpr char RestoreSection[] = "restore";
constexpr char ScratchSection[] = "tmp";
constexpr char PresetSection[] = "~preset~";

// Band 1 of section "tmp" has the section "1.tmp".
std::string BandSection(int aBand, const std::string& aSection) { return std::to_string(aBand) + "." + aSection; }

std::string CacheBandSection(int aBand) { return CacheSection + std::to_string(aBand); }

// Gains are stored as whole millionths, so 0.5 becomes 500000. Rounding instead of truncating
// keeps a float just below a step from losing one at each save.
int GainKey(float aGain) { return int(std::nearbyint(double(aGain) * Million)); }

// The open range of band Band's upper edge among Edges; the top band has no edge and no range.
TMultiBandDynamicCompressor::TEdgeRange EdgeRange(const std::vector<int>& aEdges, int aBandCount, int aBand, int aRate)
{
    if (aBand < 0 || aBand + 1 >= aBandCount)
        return {};
    // Both limits are exclusive. With three bands, edges 150 and 2000 and a rate of 44100, band 0
    // may lie between 0 and 2000 and band 1 between 150 and 22050.
    const int above = aBand > 0 ? aEdges[size_t(aBand - 1)] : 0;
    const int below = aBand + 2 < aBandCount ? std::min(aEdges[size_t(aBand + 1)], aRate / 2) : aRate / 2;
    return {above, below};
}

bool InRange(const TMultiBandDynamicCompressor::TEdgeRange& aRange, int aHz)
{
    return aHz > aRange.Above && aHz < aRange.Below;
}

// The curve index each preset puts on its bands.
int PresetCurve(int aPreset) { return aPreset >= 1 && aPreset <= 7 ? aPreset + 2 : 2; }

}   // namespace

TMultiBandBandSettings ReadBandSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    TMultiBandBandSettings s;
    // A user curve whose points the section lacks starts from the identity, not from a curve
    // that would silence the band.
    TDynamicSettings identity;
    identity.Points = DynamicBuiltInCurve(0);
    s.Dynamics = ReadDynamicSettings(aIni, aSection, identity);
    // A missing gain reads as 1.0 and a negative one as 0, so a stored value cannot invert the
    // band.
    s.Gain = float(std::max(aIni.ReadInteger(aSection, "Gain", int(Million)), 0) / Million);
    s.Enabled = aIni.ReadBool(aSection, "Enabled", true);
    return s;
}

void WriteBandSettings(TCustomIniFile& aIni, const std::string& aSection, const TMultiBandBandSettings& aSettings)
{
    WriteDynamicSettings(aIni, aSection, aSettings.Dynamics);
    aIni.WriteInteger(aSection, "Gain", GainKey(aSettings.Gain));
    aIni.WriteBool(aSection, "Enabled", aSettings.Enabled);
}

// The list has one entry per band. The closing 0 stands for the top band, which has no upper edge.
std::vector<int> DefaultBandFrequencies(int aBandCount)
{
    switch (aBandCount) {
    case 2:
        return {150, 0};
    case 3:
        return {150, 2000, 0};
    case 4:
        return {150, 1000, 3700, 0};
    case 5:
        return {150, 770, 2000, 5300, 0};
    default:
        return {0};
    }
}

TMultiBandDynamicCompressor::TMultiBandDynamicCompressor() { Rebuild(); }

TMultiBandDynamicCompressor::~TMultiBandDynamicCompressor() = default;

void TMultiBandDynamicCompressor::SetSampleRate(int aRate)
{
    aRate = std::max(aRate, 1);
    if (aRate == sampleRate)
        return;
    sampleRate = aRate;
    Rebuild();
}

// Turning stereo on fills the second row from the first, so both channels start with equal bands.
void TMultiBandDynamicCompressor::SetStereo(bool aValue)
{
    if (aValue == stereo)
        return;
    stereo = aValue;
    Rebuild();
    if (!stereo)
        return;
    for (int band = 0; band < bandCount; ++band) {
        // A fresh scratch file for each band, so no key of the previous band can linger.
        TMemIniFile scratch;
        WriteBandSettings(scratch, ScratchSection, rows[0][size_t(band)].Settings);
        SetBandOn(rows[1][size_t(band)], ReadBandSettings(scratch, ScratchSection));
    }
    // Rebuild aligned the rows before these settings went in, and new dynamics can change a band's
    // look-ahead.
    UpdateAlignment();
}

void TMultiBandDynamicCompressor::ResetRealTime() noexcept
{
    for (std::vector<TBand>& row : rows)
        for (TBand& band : row)
            band.Compressor.ResetRealTime();
}

int TMultiBandDynamicCompressor::GetSampleDelay() const noexcept
{
    // The band filters add their 63 samples only when there is something to split; a single band
    // has no filter.
    return lookAhead + (bandCount > 1 ? FilterDelay : 0);
}

void TMultiBandDynamicCompressor::SetBandCount(int aCount)
{
    aCount = std::clamp(aCount, 1, MultiBandMaxBands);
    if (aCount == bandCount)
        return;
    bandCount = aCount;
    // A new count discards edges set by hand, because the list must have one entry per band.
    bandFrequencies = DefaultBandFrequencies(aCount);
    Rebuild();
}

void TMultiBandDynamicCompressor::SetFilterOrder(int aOrder)
{
    aOrder = std::clamp(aOrder, 1, 16);
    if (aOrder == filterOrder)
        return;
    filterOrder = aOrder;
    Rebuild();
}

int TMultiBandDynamicCompressor::GetBandFrequency(int aBand) const
{
    return aBand >= 0 && aBand < bandCount ? bandFrequencies[size_t(aBand)] : 0;
}

TMultiBandDynamicCompressor::TEdgeRange TMultiBandDynamicCompressor::BandFrequencyRange(int aBand) const
{
    return EdgeRange(bandFrequencies, bandCount, aBand, sampleRate);
}

bool TMultiBandDynamicCompressor::SetBandFrequency(int aBand, int aHz)
{
    // A refused edge leaves everything as it was. With the default three bands at 44100, band 1
    // takes 151 to 22049.
    if (aBand < 0 || aBand >= bandCount || !InRange(BandFrequencyRange(aBand), aHz))
        return false;
    bandFrequencies[size_t(aBand)] = aHz;
    Rebuild();
    return true;
}

const TMultiBandBandSettings* TMultiBandDynamicCompressor::GetBand(int aRow, int aBand) const
{
    // The size of the row itself is tested, since row 1 is empty in mono. The pointer returned
    // holds only until the next Rebuild, which clears the rows.
    if (aRow < 0 || aRow > 1 || aBand < 0 || aBand >= int(rows[size_t(aRow)].size()))
        return nullptr;
    return &rows[size_t(aRow)][size_t(aBand)].Settings;
}

void TMultiBandDynamicCompressor::SetBand(int aBand, const TMultiBandBandSettings& aSettings)
{
    if (aBand < 0 || aBand >= bandCount)
        return;
    for (std::vector<TBand>& row : rows)
        if (size_t(aBand) < row.size())
            SetBandOn(row[size_t(aBand)], aSettings);
    UpdateAlignment();
}

TMultiBandSettings TMultiBandDynamicCompressor::Settings() const
{
    // Row 0 speaks for both channels, as SetBand writes the same settings to each row.
    TMultiBandSettings s{bandCount, filterOrder, bandFrequencies, MasterGain, IndividualBands, {}};
    for (const TBand& band : rows[0])
        s.Bands.push_back(band.Settings);
    return s;
}

void TMultiBandDynamicCompressor::SetSettings(const TMultiBandSettings& aSettings)
{
    const int count = aSettings.BandCount;
    // Settings whose lists do not match their band count are refused before anything is changed,
    // as the loops below index both lists by band.
    if (count < 1 || count > MultiBandMaxBands || aSettings.Bands.size() != size_t(count) ||
        aSettings.BandFrequencies.size() != size_t(count))
        return;
    MasterGain = aSettings.MasterGain;
    IndividualBands = aSettings.IndividualBands;
    if (!bandCache)
        bandCache = std::make_unique<TMemIniFile>(CacheSection);
    // A later rebuild (a new rate, stereo) starts from these bands, as the dialog's does.
    for (int band = 0; band < count; ++band)
        WriteBandSettings(*bandCache, CacheBandSection(band), aSettings.Bands[size_t(band)]);
    // With the layout unchanged, only the bands that differ are set. This avoids a Rebuild, which
    // would empty the filters and delay lines in the middle of the sound.
    if (count == bandCount && aSettings.FilterOrder == filterOrder && aSettings.BandFrequencies == bandFrequencies) {
        for (int band = 0; band < count; ++band)
            if (rows[0][size_t(band)].Settings != aSettings.Bands[size_t(band)])
                SetBand(band, aSettings.Bands[size_t(band)]);
        return;
    }
    bandCount = count;
    filterOrder = std::clamp(aSettings.FilterOrder, 1, 16);
    bandFrequencies = aSettings.BandFrequencies;
    Rebuild();
    // Rebuild took the bands from the cache, where gains are rounded to millionths; this puts the
    // exact values in.
    for (int band = 0; band < count; ++band)
        SetBand(band, aSettings.Bands[size_t(band)]);
}

void TMultiBandDynamicCompressor::SetBandOn(TBand& aBand, const TMultiBandBandSettings& aSettings)
{
    aBand.Settings = aSettings;
    aBand.Compressor.SetSettings(aSettings.Dynamics);
}

void TMultiBandDynamicCompressor::LoadSettings(const TCustomIniReader& aIni, const std::string& aSection,
                                               bool aMakeRestorePoint)
{
    ReadSettings(aIni, aSection);
    // Taken after reading, so the restore point holds the clamped values and the edges really in
    // use.
    if (aMakeRestorePoint)
        SaveRestorePoint();
}

void TMultiBandDynamicCompressor::ReadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    auto cache = std::make_unique<TMemIniFile>(CacheSection);
    // All possible bands are read, not just those in use, so a later rise of the band count finds
    // their loaded settings.
    for (int band = 0; band < MultiBandMaxBands; ++band)
        WriteBandSettings(*cache, CacheBandSection(band), ReadBandSettings(aIni, BandSection(band, aSection)));
    bandCache = std::move(cache);

    bandCount = std::clamp(aIni.ReadInteger(aSection, "NumBands", 3), 1, MultiBandMaxBands);
    // The default is 1 dB down per band: three bands give 10^(-0.15), stored as 707946.
    const int defaultGain = int(std::nearbyint(std::pow(10.0, -bandCount / 20.0) * Million));
    MasterGain = float(std::max(aIni.ReadInteger(aSection, "Gain", defaultGain), 0) / Million);
    IndividualBands = aIni.ReadBool(aSection, "IndividualBands", false);
    // A negative order would turn the band filters' cuts into boosts.
    filterOrder = std::clamp(aIni.ReadInteger(aSection, "FilterOrder", 2), 1, 16);
    bandFrequencies = DefaultBandFrequencies(bandCount);
    std::vector<int> edges = bandFrequencies;
    // The top band is left out because it has no edge. A missing, zero or negative frequency falls
    // back to that band's default.
    for (int band = 0; band + 1 < bandCount; ++band) {
        int& hz = edges[size_t(band)];
        hz = aIni.ReadInteger(BandSection(band, aSection), "BandFrequency", hz);
        if (hz <= 0)
            hz = bandFrequencies[size_t(band)];
    }
    // Edges that fall or reach half the rate would split nothing apart: the defaults hold then.
    bool usable = true;
    // One bad edge discards all of them. Edges of 3000 and 2000 in three bands fail at band 0,
    // which must stay below 2000, and both return to 150 and 2000.
    for (int band = 0; band + 1 < bandCount; ++band)
        usable = usable && InRange(EdgeRange(edges, bandCount, band, sampleRate), edges[size_t(band)]);
    if (usable)
        bandFrequencies = edges;
    Rebuild();
}

void TMultiBandDynamicCompressor::WriteSettings(TCustomIniFile& aIni, const std::string& aSection) const
{
    aIni.WriteInteger(aSection, "NumBands", bandCount);
    aIni.WriteInteger(aSection, "Gain", GainKey(MasterGain));
    aIni.WriteInteger(aSection, "FilterOrder", filterOrder);
    aIni.WriteBool(aSection, "IndividualBands", IndividualBands);
    for (int band = 0; band < bandCount; ++band) {
        const std::string section = BandSection(band, aSection);
        WriteBandSettings(aIni, section, rows[0][size_t(band)].Settings);
        aIni.WriteInteger(section, "BandFrequency", bandFrequencies[size_t(band)]);
    }
}

void TMultiBandDynamicCompressor::StoreBandsToCache()
{
    if (!bandCache)
        return;
    for (int band = 0; band < bandCount; ++band)
        WriteBandSettings(*bandCache, CacheBandSection(band), rows[0][size_t(band)].Settings);
}

void TMultiBandDynamicCompressor::SaveRestorePoint()
{
    // The point is written in full before it replaces the old one.
    auto point = std::make_unique<TMemIniFile>(RestoreSection);
    WriteSettings(*point, RestoreSection);
    restorePoint = std::move(point);
}

void TMultiBandDynamicCompressor::RestoreRestorePoint()
{
    // Calls ReadSettings and not LoadSettings, so the restore point stays and can be returned to
    // again.
    if (restorePoint)
        ReadSettings(*restorePoint, RestoreSection);
}

void TMultiBandDynamicCompressor::ApplyPreset(int aIndex, bool aMakeRestorePoint)
{
    // Only the band count, the master gain and a curve per band are written. The rest comes from
    // the defaults of ReadSettings, such as filter order 2 and edges of 150 and 2000.
    TMemIniFile preset(PresetSection);
    preset.WriteInteger(PresetSection, "NumBands", 3);
    preset.WriteInteger(PresetSection, "Gain", int(std::nearbyint(std::pow(10.0, -0.15) * Million)));
    for (int band = 0; band < 3; ++band)
        preset.WriteInteger(BandSection(band, PresetSection), "Index", PresetCurve(aIndex));
    LoadSettings(preset, PresetSection, aMakeRestorePoint);
}

void TMultiBandDynamicCompressor::Rebuild()
{
    const int rowCount = stereo ? 2 : 1;
    for (int r = 0; r < 2; ++r) {
        std::vector<TBand>& row = rows[size_t(r)];
        // Clearing drops the compressors, filters and alignment delays with their contents, so
        // playback goes on from silence in them. In mono, row 1 stays empty, and other methods
        // rely on that.
        row.clear();
        if (r >= rowCount)
            continue;
        row.reserve(size_t(bandCount));
        for (int band = 0; band < bandCount; ++band) {
            TBand& b = row.emplace_back();
            // Each row carries a single channel, so its compressors run in mono.
            b.Compressor.Stereo = false;
            b.Compressor.SetSampleRate(sampleRate);
            // Before anything has been loaded there is no cache, and the bands start from the
            // default settings.
            SetBandOn(b, bandCache ? ReadBandSettings(*bandCache, CacheBandSection(band)) : TMultiBandBandSettings{});
            if (band + 1 < bandCount)
                b.Filter.emplace(MakeBandFilter(band));
        }
        // The size is the delay plus one: 64 holds the input back by the 63 samples of the band
        // filters, and 1 passes it straight through.
        splitDelays[size_t(r)].SetSize(bandCount > 1 ? FilterDelay + 1 : 1);
        splitDelays[size_t(r)].Clear();
    }
    // Has to come last, as the look-ahead depends on the settings and the rate just given to the
    // compressors.
    UpdateAlignment();
}

void TMultiBandDynamicCompressor::UpdateAlignment()
{
    // The longest look-ahead is sought over both rows, so the two channels stay in step as well.
    // Look-aheads of 0, 200 and 50 give alignment sizes of 201, 1 and 151.
    lookAhead = 0;
    for (const std::vector<TBand>& row : rows)
        for (const TBand& band : row)
            lookAhead = std::max(lookAhead, band.Compressor.GetSampleDelay());
    // Bands of shorter look-ahead wait for the longest, so that the bands add up in step.
    for (std::vector<TBand>& row : rows)
        for (TBand& band : row)
            band.Align.SetSize(lookAhead - band.Compressor.GetSampleDelay() + 1);
}

double TMultiBandDynamicCompressor::BandResponse(int aBand, int aPoint) const
{
    // The points are spread evenly from 0 towards half the rate, about 344.5 Hz apart at 44100.
    const double d = aPoint / double(FilterPoints) * sampleRate / 2.0;
    double m = 1;
    if (aBand > 0) {
        const double lower = bandFrequencies[size_t(aBand - 1)];
        if (d < lower) {
            const double at = aPoint == 0 ? sampleRate * 0.003125 / 2 : d;
            m *= std::pow(10.0, -6.0 * std::log2(lower / at) * filterOrder / 20.0);
        }
    }
    if (aBand < bandCount - 1) {
        const double upper = bandFrequencies[size_t(aBand)];
        // Each order adds 6 dB per octave: with order 2, one octave above the edge is 12 dB down,
        // a factor of about 0.25.
        if (d > upper)
            m *= std::pow(10.0, -6.0 * std::log2(d / upper) * filterOrder / 20.0);
    }
    return m;
}

TFaltung TMultiBandDynamicCompressor::MakeBandFilter(int aBand) const
{
    // Each band is whole up to its edges, so neighbours overlap there and would add up to twice
    // the input. Every point is shared out in proportion to the bands' responses instead: the
    // shares add up to one, neighbours cross at -6 dB at their edge, and away from it each band
    // keeps its slope. The filters being linear in their points, all bands together are then a
    // pure delay.
    std::array<float, FilterPoints> points{};
    for (int i = 0; i < FilterPoints; ++i) {
        double sum = 0;
        for (int band = 0; band < bandCount; ++band)
            sum += BandResponse(band, i);
        // For two bands split at 150 with order 2 and a rate of 44100, the responses at point 0
        // are 1 and 0.212, so the lower band's share is 1 / 1.212, about 0.825.
        points[size_t(i)] = float(BandResponse(aBand, i) / sum);
    }
    return TFaltung(points, FilterPoints, false);
}

void TMultiBandDynamicCompressor::ProcessRow(int aRow, std::span<float> aX) noexcept
{
    // The top band is the input at the filters' delay less the filtered bands: its own share,
    // without a convolution, and the bands add up to the input but for the rounding of floats.
    const size_t n = aX.size();
    const auto first = [n](std::array<float, MultiBandRunFrames>& aRun) { return std::span(aRun).first(n); };
    std::array<float, MultiBandRunFrames> rest, part, sum{};
    // The delay works on a copy because the filters below still need the undelayed input in aX.
    std::copy(aX.begin(), aX.end(), rest.begin());
    splitDelays[size_t(aRow)].Delay(first(rest));
    for (TBand& band : rows[size_t(aRow)]) {
        // The band without a filter is the top one and must come last in the row: by then rest has
        // lost all the bands below it. The subtraction uses the part before compression, so the
        // compressors do not affect the split.
        if (band.Filter) {
            band.Filter->ProcessBlock(aX, first(part));
            for (size_t j = 0; j < n; ++j)
                rest[j] -= part[j];
        } else {
            std::copy_n(rest.begin(), n, part.begin());
        }
        // A disabled band is still compressed and delayed, which keeps its state current for when
        // it is enabled again; it is only left out of the sum.
        band.Compressor.ProcessMonoBlock(first(part));
        band.Align.Delay(first(part));
        if (band.Settings.Enabled)
            for (size_t j = 0; j < n; ++j)
                sum[j] += part[j] * band.Settings.Gain;
    }
    for (size_t j = 0; j < n; ++j)
        aX[j] = sum[j] * MasterGain;
}

void TMultiBandDynamicCompressor::ProcessFrame(TStereoSample& aFrame) noexcept { ProcessBlock(std::span(&aFrame, 1)); }

void TMultiBandDynamicCompressor::ProcessBlock(std::span<TStereoSample> aFrames) noexcept
{
    // Row 1 has no bands in mono, and ProcessRow would then overwrite the right channel with
    // zeros, hence the test.
    ProcessChannelsApart<MultiBandRunFrames>(aFrames, stereo, [this](std::span<float> aLeft, std::span<float> aRight) {
        ProcessRow(0, aLeft);
        if (stereo)
            ProcessRow(1, aRight);
    });
}

void TMultiBandDynamicCompressor::ProcessMonoBlock(std::span<float> aSamples) noexcept
{
    // A block of 600 samples runs as 256, 256 and 88; filters and delays carry their state from
    // one run to the next.
    for (size_t at = 0; at < aSamples.size(); at += MultiBandRunFrames)
        ProcessRow(0, aSamples.subspan(at, std::min(MultiBandRunFrames, aSamples.size() - at)));
}

int ReadMultiBandProfile(TMultiBandDynamicCompressor& aEngine, const TCustomIniReader& aIni,
                         const std::string& aSection, const TMultiBandPresetNames& aPresets, bool aMakeRestorePoint)
{
    for (int preset = 0; preset < MultiBandPresetCount; ++preset) {
        const std::string& name = aPresets[size_t(preset)];
        std::string section = MultiBandSection;
        section.append(1, '.').append(name);
        // Presets are matched by section name before the ini is consulted, so a stored profile of
        // the same name is not read. An empty preset name is skipped.
        if (!name.empty() && SameProfileName(aSection, section)) {
            aEngine.ApplyPreset(preset, aMakeRestorePoint);
            return preset;
        }
    }
    aEngine.LoadSettings(aIni, aSection, aMakeRestorePoint);
    // Tells the caller that the settings came from the ini and not from a preset.
    return -1;
}
