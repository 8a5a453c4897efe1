#include "filterengines/band/ArvFilterBandEngine.h"

#include "dsp/Faltung.h"
#include "dsp/FaltungBlocks.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <span>

TBandFilterSettings ReadBandFilterSettings(const TCustomIniReader& aIni, const std::string& aSection,
                                           const TBandFilterShape& aShape)
{
    const TBandFilterSettings d;
    TBandFilterSettings s;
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

int BandResponsePoints(const TBandFilterShape& aShape, const TBandFilterSettings& aSettings, int32_t aRate)
{
    int lowest = INT_MAX;
    if (aShape.HasLo && aSettings.FrequencyLo > 0)
        lowest = aSettings.FrequencyLo;
    if (aShape.HasHi && aSettings.FrequencyHi > 0)
        lowest = std::min(lowest, aSettings.FrequencyHi);
    int points = 64;
    // Bounded by the rate: a corner of 1 Hz at 384 kHz still gets a filter of finite length.
    while (double(aRate) / 2 / points > lowest / 3.0 && points < (1 << 20))
        points *= 2;
    return points;
}

TBandResponse BandFilterResponse(const TBandFilterShape& aShape, const TBandFilterSettings& aSettings, int32_t aRate)
{
    const double l = aShape.IsBandStop ? aSettings.FrequencyHi : aSettings.FrequencyLo;
    const double u = aShape.IsBandStop ? aSettings.FrequencyLo : aSettings.FrequencyHi;
    const double slope = -6.0 * aSettings.Filtergrad / 20.0;
    const int points = BandResponsePoints(aShape, aSettings, aRate);
    TBandResponse r(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i) {
        double f = double(i) / points * aRate / 2;
        double e = 1, g = 1;
        if (aShape.HasLo && f < l) {
            // 0 Hz has no octaves below a corner: it counts as 0.3125 % of half the rate, or
            // as half a point when the points lie closer, so that it stays below a low corner
            // and the filter does not pass the DC a low corner should stop.
            if (f == 0)
                f = std::min(aRate * 0.003125 / 2, double(aRate) / 4 / points);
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
    const TFaltung design(response, int(response.size()), false);
    TFaltungBlocks fir(design.Coefficients());
    const TFrameRange range = aRun.Range();
    const TChannelChoice channels = aRun.Channels();
    const std::array<bool, 2> on{channels.Processes(0), channels.Processes(1)};
    const int64_t d = Delay(response), taps = fir.Length();
    // Output frame p is the FIR's answer once it has heard frame p + d, fresh from silence at
    // frame 0: it sums frames p + d - taps + 1 .. p + d, those before frame 0 silent. Frames
    // before the range are heard where they exist, so the range does not fade in.
    const int64_t block = fir.MaxInput() - taps + 1;
    std::array<std::vector<float>, 2> in, out;
    for (int c = 0; c < 2; ++c) {
        in[size_t(c)].resize(size_t(fir.MaxInput()));
        out[size_t(c)].resize(size_t(block));
    }
    // The frames a block hears before its own are those the block before heard last: read from
    // the store they would already be filtered. Each frame is read once, ahead of the writes.
    const auto read = [&](int64_t aFrame, int64_t aAt) {
        const TStereoSample x = aFrame < 0 ? TStereoSample{0, 0} : aRun.ReadFrame(aFrame);
        in[0][size_t(aAt)] = x.Left;
        in[1][size_t(aAt)] = x.Right;
    };
    const int64_t first = range.Start + d - taps + 1;
    for (int64_t k = 0; k < taps - 1; ++k)
        read(first + k, k);
    for (int64_t p = range.Start; p <= range.End; p += block) {
        if (!aRun.ReportProgress(aText, p))
            break;
        const int64_t n = std::min(block, range.End - p + 1);
        for (int64_t k = 0; k < n; ++k)
            read(p + d + k, taps - 1 + k);
        for (int c = 0; c < 2; ++c)
            if (on[size_t(c)])
                fir.Filter(std::span(in[size_t(c)]).first(size_t(n + taps - 1)), out[size_t(c)]);
        // A channel that is off keeps its stored samples.
        for (int64_t k = 0; k < n; ++k)
            aRun.WriteFrame(p + k, {out[0][size_t(k)], out[1][size_t(k)]});
        for (std::vector<float>& heard : in)
            std::copy_n(heard.begin() + std::ptrdiff_t(n), taps - 1, heard.begin());
    }
    return aRun.Result();
}

TFilterEngine BandFilterEngine(TBandResponse aResponse, std::string aText)
{
    return [response = std::move(aResponse), text = std::move(aText)](TFilterRun& aRun) {
        return TBandFilterEngine(response).Run(aRun, text);
    };
}
