/*
 * Turns rumble and notch settings into ranges of MDCT bins and zeroes those bins over a run's
 * range. Settings are clamped when read, RumbleBins or NotchBins converts them for a rate and
 * block size, and ClearBinsPass applies the result, directly or through ClearBinsEngine. The pass
 * does not check the bins against its size, so both must use the same aN.
 */
#include "filterengines/rumble/ArvFilterRumbleEngine.h"

#include "dsp/mdctpro2.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>

TRumbleSettings ReadRumbleSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    return {std::clamp(aIni.ReadInteger(aSection, "Frequency", TRumbleSettings().Frequency), 5, 300)};
}

void WriteRumbleSettings(TCustomIniFile& aIni, const std::string& aSection, const TRumbleSettings& aSettings)
{
    aIni.WriteInteger(aSection, "Frequency", aSettings.Frequency);
}

TNotchSettings ReadNotchSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    const TNotchSettings d;
    TNotchSettings s;
    s.LoFrequency = std::clamp(aIni.ReadInteger(aSection, "LoFrequency", d.LoFrequency), 10, 150);
    s.HiFrequency = std::clamp(aIni.ReadInteger(aSection, "HiFrequency", d.HiFrequency), 10, 150);
    // The edges are clamped separately, so they can still be equal or reversed here: 60 and 50
    // become 60 and 61.
    if (s.HiFrequency <= s.LoFrequency)
        s.HiFrequency = s.LoFrequency + 1;
    s.Harmonics = std::clamp(aIni.ReadInteger(aSection, "Harmonics", d.Harmonics), 0, 99);
    return s;
}

void WriteNotchSettings(TCustomIniFile& aIni, const std::string& aSection, const TNotchSettings& aSettings)
{
    aIni.WriteInteger(aSection, "LoFrequency", aSettings.LoFrequency);
    aIni.WriteInteger(aSection, "HiFrequency", aSettings.HiFrequency);
    aIni.WriteInteger(aSection, "Harmonics", aSettings.Harmonics);
}

TBinRange RumbleBins(int aFrequency, int32_t aRate, int aN)
{
    const double nyq = std::max(aRate, 1) / 2.0;
    // 30 Hz at 44100 with 8192 bins gives 11.1, so k is 11 and bins 0..10 are cleared. A k of 0
    // yields {0, -1}, an empty range.
    const int k = std::clamp(int(std::lrint(aFrequency / nyq * aN)), 0, aN);
    return {0, k - 1};
}

std::vector<TBinRange> NotchBins(const TNotchSettings& aSettings, int32_t aRate, int aN)
{
    const double nyq = std::max(aRate, 1) / 2.0;
    // An upper edge not above the lower one is taken as one above it, as when it is read.
    const double lo = aSettings.LoFrequency, hi = std::max(aSettings.HiFrequency, aSettings.LoFrequency + 1);
    const double c = (lo + hi) / 2, w = (hi - lo) / 2;
    std::vector<TBinRange> bins;
    for (int m = 1; m <= aSettings.Harmonics + 1; ++m) {
        const double first = (m * c - w) / nyq * aN;
        // Harmonics above half the rate have no bins.
        if (first >= aN)
            break;
        const double e = (m * c + w) / nyq * aN;
        // The bin holding the upper edge counts once more than 0.2 of it is covered. At 44100 with
        // 16384 bins, 45..55 Hz ends at 40.87 and gives 33..41; its harmonic 95..105 Hz ends at
        // 78.02 and gives 70..78.
        const int last = int(e) + (e - std::floor(e) > 0.2 ? 1 : 0);
        bins.push_back({std::max(int(first), 0), std::min(last, aN - 1)});
    }
    return bins;
}

TTaskResult ClearBinsPass(TFilterRun& aRun, int aN, const std::vector<TBinRange>& aBins, const std::string& aText)
{
    const TFrameRange range = aRun.Range();
    const TChannelChoice channels = aRun.Channels();
    TMDCTpro2Stereo mdct;
    mdct.SetSize(aN);
    mdct.SetStereo(channels.Stereo);
    mdct.Reset();
    const std::span<TStereoSample> input = mdct.InputBlock(), output = mdct.OutputBlock();
    int64_t readPos = range.Start;
    int64_t writePos = range.Start - aN;   // the engine delays by one block
    // The first output block lies before the range and is dropped, so reading runs one block ahead
    // of writing and past the range's end. Frames 0..9999 with aN 8192 take three turns: nothing
    // written, then 0..8191, then 8192..9999.
    while (!aRun.Stopped() && writePos <= range.End) {
        for (int k = 0; k < aN; ++k)
            input[size_t(k)] = aRun.ReadFrame(readPos + k);
        readPos += aN;
        if (!aRun.ReportProgress(aText, std::max(writePos, range.Start)))
            break;
        mdct.Analyze();
        for (int c = channels.FirstChannel(); c <= channels.LastChannel(); ++c) {
            if (!channels.Processes(c))
                continue;
            const std::span<float> mags = (c == 0 ? mdct.Left() : *mdct.Right()).Magnitudes();
            for (const TBinRange& b : aBins)
                std::fill(mags.begin() + b.First, mags.begin() + b.Last + 1, 0.0f);
        }
        mdct.Synthesize();
        const int64_t count = std::min<int64_t>(aN, range.End - writePos + 1);
        for (int64_t j = std::max<int64_t>(0, range.Start - writePos); j < count; ++j)
            aRun.WriteFrame(writePos + j, output[size_t(j)]);
        writePos += count;
    }
    return aRun.Result();
}

TFilterEngine ClearBinsEngine(int aN, std::vector<TBinRange> aBins, std::string aText)
{
    // The closure owns the bins and the text, so the engine does not depend on the caller's
    // variables.
    return [aN, bins = std::move(aBins), text = std::move(aText)](TFilterRun& aRun) {
        return ClearBinsPass(aRun, aN, bins, text);
    };
}
