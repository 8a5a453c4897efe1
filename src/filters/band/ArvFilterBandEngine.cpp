/*
 * Computes a band filter's magnitude response from its corners and order, and filters a range with
 * an FIR made from that response. The settings functions keep corners and order within fixed
 * limits when reading and use 0 for a corner the shape lacks. Run reads ahead of the place it
 * writes by the filter's delay, so that the output lines up with the input.
 */
#include "filters/band/ArvFilterBandEngine.h"

#include "dsp/Faltung.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>

TBandFilterSettings ReadBandFilterSettings(const TCustomIniReader& aIni, const std::string& aSection,
                                           const TBandFilterShape& aShape)
{
    const TBandFilterSettings d;
    TBandFilterSettings s;
    // The limits also apply to stored values: 50 Hz is read as 100 and 30000 as 22000.
    s.FrequencyLo = aShape.HasLo ? std::clamp(aIni.ReadInteger(aSection, "FrequencyLo", d.FrequencyLo), 100, 22000) : 0;
    s.FrequencyHi = aShape.HasHi ? std::clamp(aIni.ReadInteger(aSection, "FrequencyHi", d.FrequencyHi), 100, 22000) : 0;
    s.Filtergrad = std::clamp(aIni.ReadInteger(aSection, "Filtergrad", d.Filtergrad), 1, 30);
    return s;
}

void WriteBandFilterSettings(TCustomIniFile& aIni, const std::string& aSection, const TBandFilterSettings& aSettings)
{
    aIni.WriteInteger(aSection, "FrequencyLo", aSettings.FrequencyLo);
    aIni.WriteInteger(aSection, "FrequencyHi", aSettings.FrequencyHi);
    aIni.WriteInteger(aSection, "Filtergrad", aSettings.Filtergrad);
}

TBandResponse BandFilterResponse(const TBandFilterShape& aShape, const TBandFilterSettings& aSettings, int32_t aRate)
{
    // A band-stop adds a low-pass at FrequencyLo to a high-pass at FrequencyHi, hence the swap: e
    // falls below FrequencyHi and g above FrequencyLo. With corners 1000 and 4000 and order 4,
    // 2000 Hz is one octave from each, so the sum is 0.063 + 0.063 = 0.126, about -18 dB.
    const double l = aShape.IsBandStop ? aSettings.FrequencyHi : aSettings.FrequencyLo;
    const double u = aShape.IsBandStop ? aSettings.FrequencyLo : aSettings.FrequencyHi;
    // Each order adds 6 dB per octave: order 4 gives -1.2, and one octave past a corner 10^-1.2 =
    // 0.063, which is -24 dB.
    const double slope = -6.0 * aSettings.Filtergrad / 20.0;
    TBandResponse r;
    for (int i = 0; i < BandResponsePoints; ++i) {
        double f = double(i) / BandResponsePoints * aRate / 2;
        double e = 1, g = 1;
        if (aShape.HasLo && f < l) {
            // The distance from 0 Hz in octaves would be infinite, so a small frequency stands in,
            // 75 Hz at a rate of 48000.
            if (f == 0)
                f = aRate * 0.003125 / 2;
            e = std::pow(10.0, slope * std::log2(l / f));
        }
        if (aShape.HasHi && f > u)
            g = std::pow(10.0, slope * std::log2(f / u));
        r[size_t(i)] = float(aShape.IsBandStop ? e + g : e * g);
    }
    return r;
}

TBandFilterEngine::TBandFilterEngine(const TBandResponse& aResponse) : response(aResponse) {}

TBandFilterEngine::~TBandFilterEngine() = default;

TTaskResult TBandFilterEngine::Run(TFilterRun& aRun, const std::string& aText)
{
    // Made anew for each run, so no samples of an earlier run remain in the filters.
    for (std::unique_ptr<TFaltung>& f : fir)
        f = std::make_unique<TFaltung>(response, BandResponsePoints, false);
    const TFrameRange range = aRun.Range();
    const TChannelChoice channels = aRun.Channels();
    const std::array<bool, 2> on{channels.Processes(0), channels.Processes(1)};
    const int64_t d = Delay();
    // The FIR first hears the frames before the range that its first output needs, where they
    // exist: fresh from silence, it would fade the range in.
    for (int64_t i = std::max<int64_t>(range.Start - d - 1, 0); i <= range.End + d; ++i) {
        // A false answer ends the loop early; frames written up to then stay written, and Result()
        // gives the outcome.
        if (i % 4096 == 0 && !aRun.ReportProgress(aText, i))
            break;
        const TStereoSample x = aRun.ReadFrame(i);
        const TStereoSample y{on[0] ? fir[0]->Process(x.Left) : x.Left, on[1] ? fir[1]->Process(x.Right) : x.Right};
        // Output for frame n appears when frame n + d is read. With d = 100 and a range of 1000 to
        // 2000, frames 899 to 2100 are read, and writing starts at i = 1100 with frame 1000 and
        // ends with frame 2000.
        if (i >= range.Start + d)
            aRun.WriteFrame(i - d, y);
    }
    return aRun.Result();
}
