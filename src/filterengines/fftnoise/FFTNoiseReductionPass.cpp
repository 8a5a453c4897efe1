/*
 * Works in two steps that share one mask: the mask is built for a given coefficient count, then a
 * run multiplies the noise-reduced magnitudes by it. A run moves blocks of n frames from the run's
 * reader through analysis, changes the magnitudes in place and writes the synthesised frames back
 * over the source. Until a mask is built every factor is 1, so the run only subtracts noise. The
 * mask must be built with the same coefficient count and sample rate as the run, because bins are
 * matched by index alone.
 */
#include "filterengines/fftnoise/FFTNoiseReductionPass.h"

#include "filterengines/fftnoise/FFTNoiseProfiler.h"
#include "dsp/mdctpro2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

int NearestInt(double x) { return int(std::lrint(x)); }

// Bins From..To (both included) of the first N are cleared; bins outside the spectrum are
// skipped, so a band above half the sample rate clears nothing.
void ClearBins(std::vector<double>& aMask, int aFrom, int aTo, int aN)
{
    for (int i = std::max(aFrom, 0); i <= std::min(aTo, aN - 1); ++i)
        aMask[size_t(i)] = 0.0;
}

}   // namespace

TFFTNoiseReductionPass::TFFTNoiseReductionPass() : mask(MaxBins, 1.0) {}

void TFFTNoiseReductionPass::BuildFrequencyMask(const TFFTNoiseMaskOptions& aOptions, int aSampleRate, int aN)
{
    aN = std::clamp(aN, 1, MaxBins);
    std::ranges::fill(mask, 1.0);
    const double nyq = std::max(aSampleRate, 1) * 0.5;

    if (aOptions.LowPass && aOptions.LowPassKHz > 0) {
        const double hz = aOptions.LowPassKHz * 1000;
        // The fade starts at 15/16 of the cutoff. At 44100 Hz with 2048 bins, 16 kHz gives k15 =
        // 1393 and kc = 1486, so the cosine falls from 1 to 0 over d = 94 steps. The limits on k15
        // and kc keep d at 1 or more and the last fade bin, kc + 1, below aN.
        const int k15 = NearestInt(aN * hz * 15 / 16 / nyq);
        if (k15 < aN - 3) {
            const int kc = std::min(NearestInt(aN * hz / nyq), aN - 2);
            const int d = kc - k15 + 1;
            for (int j = 0; j <= d; ++j)
                mask[size_t(k15 + j)] = (1 + std::cos(std::numbers::pi * j / d)) / 2;
            ClearBins(mask, kc, aN - 1, aN);
        }
    }
    if (aOptions.Extract)
        return;

    if (aOptions.Rumble)
        ClearBins(mask, 0, NearestInt(aOptions.RumbleHz / nyq * aN), aN);
    if (aOptions.Notch) {
        const double lo = aOptions.NotchLoHz / nyq * aN, hi = aOptions.NotchHiHz / nyq * aN;
        int i = NearestInt(lo);
        const int c = NearestInt((lo + hi) / 2);
        int j = NearestInt(hi);
        // A narrow notch is widened to reach at least one bin either side of its centre. With 2048
        // bins at 44100 Hz, 45 to 55 Hz rounds to bins 4 and 5 with centre 5, so j becomes 6 and
        // bins 4 to 6 are cleared.
        if (i >= c && c > 1)
            i = c - 1;
        if (c >= j)
            j = c + 1;
        ClearBins(mask, i, j, aN);
    }
}

TTaskResult TFFTNoiseReductionPass::Run(TFilterRun& aRun, TMDCTpro2Stereo& aMdct, const TFFTNoiseProfiler& aProfiler,
                                        const TFFTNoisePassOptions& aOptions)
{
    if (aRun.Stopped())
        return aRun.Result();
    const int n = aMdct.Size();
    if (n <= 0)
        return TTaskResult::Failed("the transform has no size");
    const TFrameRange range = aRun.Range();
    const TChannelChoice channels = aRun.Channels();

    // The highest bin the mask lets through, at least the top of the profile band.
    int lastBin = 0;
    for (int i = n - 1; i >= 1; --i) {
        if (mask[size_t(i)] != 0.0) {
            lastBin = i;
            break;
        }
    }
    lastBin = std::min(std::max(lastBin, aProfiler.ProfileHiBin()), n - 1);

    aMdct.SetStereo(channels.Stereo);
    aMdct.Reset();
    int64_t readPos = range.Start;
    // The first output block therefore lies wholly before the range and none of it is written.
    // Reading stays ahead of writing, so a frame is overwritten only after it has been analysed,
    // and reading continues past the range's end to bring out the last frames.
    int64_t writePos = range.Start - n;   // the engine delays by one block

    const double dynMax = aOptions.DynamicFloor ? std::pow(10.0, aOptions.DynamicFloorDB / 20) : 1.0;
    // The weight of the old floor, in blocks: 44100 Hz and n = 2048 give about 4.3, so each block
    // keeps about 81 percent of the previous value.
    const double w = aProfiler.Frequency() * 0.2 / n;   // the floor follows over about 0.2 s
    const double limitM = aProfiler.ScaleDown(std::pow(10.0, aProfiler.GetNoiseLimitDB() / 20.0));
    const double minM = aProfiler.MinNoiseScaled();
    const int loBin = aProfiler.ProfileLoBin(), hiBin = aProfiler.ProfileHiBin();
    std::array<double, 2> floor{1.0, 1.0};

    const std::span<TStereoSample> input = aMdct.InputBlock();
    const std::span<TStereoSample> output = aMdct.OutputBlock();
    while (!aRun.Stopped() && writePos <= range.End) {
        for (int k = 0; k < n; ++k)
            input[size_t(k)] = aRun.ReadFrame(readPos + k);
        readPos += n;
        aMdct.Analyze();

        for (int c = channels.FirstChannel(); c <= channels.LastChannel(); ++c) {
            TMDCTpro2& engine = c == 0 ? aMdct.Left() : *aMdct.Right();
            const std::span<float> mags = engine.Magnitudes();
            const std::span<const double> subtract = aProfiler.SubtractProfile(c);
            double& d = floor[size_t(c)];
            if (aOptions.DynamicFloor) {
                double m = 0;
                for (int i = loBin; i <= hiBin; ++i)
                    m += mags[size_t(i)];
                m = std::min(m / (hiBin - loBin + 1), limitM);
                // Like with like: the profile's mean capped at the same limit, so noise above
                // the limit is not followed down (which would remove less of louder noise).
                const double mean = std::min(aProfiler.ProfileMean(c), limitM);
                // The cap keeps a loud wanted signal in the band from raising the floor without
                // bound.
                const double ratio = std::min(mean > 0 ? m / mean : 0.0, dynMax);
                d = std::min((w * d + ratio) / (w + 1), dynMax);
            } else {
                d = 1.0;
            }
            for (int i = 0; i <= lastBin; ++i) {
                double s = subtract[size_t(i)];
                if (aOptions.DynamicFloor)
                    s = std::min(s * d, limitM);
                const double m = mags[size_t(i)];
                // At least minM must remain, so s turns negative for a bin already below minM and
                // lifts it.
                if (m - s < minM)
                    s = m - minM;
                const double f = mask[size_t(i)];
                mags[size_t(i)] = float(f < 0.999 ? std::max((m - s) * f, minM) : m - s);
            }
            // The mask is 0 for these bins, so they take the minimum directly.
            for (int i = lastBin + 1; i < n; ++i)
                mags[size_t(i)] = float(minM);
        }
        aMdct.Synthesize();

        // The last block is cut at the range's end, which leaves writePos one past it and ends the
        // loop.
        const int64_t count = std::min<int64_t>(n, range.End - writePos + 1);
        for (int64_t k = std::max<int64_t>(0, range.Start - writePos); k < count; ++k) {
            const int64_t at = writePos + k;
            TStereoSample f = output[size_t(k)];
            if (aOptions.Extract) {
                // This frame has not been overwritten yet, so the difference is taken against the
                // source.
                const TStereoSample stored = aRun.ReadFrame(at);
                f = {stored.Left - f.Left, stored.Right - f.Right};
            }
            aRun.WriteFrame(at, f);
        }
        writePos += count;
        if (writePos > 0)
            aRun.ReportProgress(aOptions.Text, writePos);
    }
    return aRun.Result();
}
