/*
 * Finds the background noise of a range and turns it into a magnitude per bin to subtract.
 * ExtractProfile measures how loud the blocks are, collects random blocks near the quiet end,
 * drops the least typical ones, scans the range for better ones and averages the spectra of the
 * blocks kept. All steps share one block buffer and one transform: ReadBlock must fill the buffer
 * before AnalyseBlock, and BandLevel reads the magnitudes the latter leaves. Once the cancel flag
 * is set, the remaining steps return without their work.
 */
#include "filterengines/fftnoise/FFTNoiseProfiler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace {

constexpr int RandomCandidates = 100;   // per channel from random sampling
constexpr int PrunedCandidates = 50;
constexpr int MaxRejects = 100;
constexpr double QuietPeak = 1e-4;   // -80 dB: a block below it holds no noise to learn from
// The noise threshold after each relaxation of the random sampling; after the tenth every block
// is taken.
constexpr std::array<double, 10> RelaxedThresholds{0.08, 0.10, 0.12, 0.15, 0.15, 0.20, 0.25, 0.30, 0.50, 0.0};

// The clamp keeps the logarithm away from zero: silence counts as -200 dB and anything above 1 as
// 0 dB.
double AmplitudeToDB(double x) { return 20.0 * std::log10(std::clamp(x, 1e-10, 1.0)); }

// Sample variance of n values given their sum and sum of squares, divided by n: how far the
// mean of the set is trusted.
double VarianceOfMean(double aSum, double aSumSq, int aN)
{
    if (aN < 2)
        return 0.0;
    // Rounding can push the difference slightly below zero for nearly equal values, hence the
    // lower bound. For the values 1 and 3 the sum is 4 and the sum of squares 10, so the variance
    // is (10 - 8) / 1 = 2 and the result 1.
    const double variance = std::max((aSumSq - aSum * aSum / aN) / (aN - 1), 0.0);
    return variance / aN;
}

int RoundNearest(double x) { return int(std::lrint(x)); }

}   // namespace

std::mt19937 TFFTNoiseProfiler::ClockSeeded()
{
    return std::mt19937(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
}

TFFTNoiseProfiler::TFFTNoiseProfiler() : random(ClockSeeded())
{
    for (int c = 0; c < 2; ++c) {
        // Allocated once for the largest transform, so a change of size needs no new memory.
        profile[size_t(c)].assign(MaxBins, 0.0);
        subtractProfile[size_t(c)].assign(MaxBins, 0.0);
    }
    SetNoiseLimit(-30);
    SetSize(2048);
    SetMinNoise(-120);
}

void TFFTNoiseProfiler::SetSize(int aN)
{
    mdct.SetSize(std::clamp(aN, 2, MaxBins));
    // A size of 2048 gives log2(8192) = 13 and so 39 dB, a factor of about 89 between a bin's
    // magnitude in the transform and its level on the scale of the dB settings.
    scaleDB = 3.0 * std::log2(4.0 * GetSize());
    // The scaled minimum depends on scaleDB, so it is derived again after each change of size.
    minNoiseScaled = ScaleDown(minNoise);
    UpdateBins();
}

void TFFTNoiseProfiler::SetFrequency(int aRate)
{
    frequency = aRate;
    UpdateBins();
}

void TFFTNoiseProfiler::SetInterpolationFrequency(int aHz)
{
    interpolationFrequency = aHz;
    UpdateBins();
}

void TFFTNoiseProfiler::SetProfileLoFrequency(int aHz)
{
    profileLoFrequency = aHz;
    UpdateBins();
}

void TFFTNoiseProfiler::SetProfileHiFrequency(int aHz)
{
    profileHiFrequency = aHz;
    UpdateBins();
}

void TFFTNoiseProfiler::SetNoiseLimit(int aDB)
{
    if (aDB < 0) {
        noiseLimitDB = aDB;
        noiseLimit = std::pow(10.0, aDB / 20.0);
    } else {
        noiseLimitDB = 0;
        // Without a limit the linear cap is 100, or 40 dB, while the level that
        // BuildSubtractProfile works with still stops at 0 dB.
        noiseLimit = 100;
    }
}

int TFFTNoiseProfiler::GetNoiseLimitDB() const { return RoundNearest(noiseLimitDB); }

void TFFTNoiseProfiler::SetMinNoise(double aDB)
{
    minNoiseDB = aDB;
    minNoise = std::pow(10.0, aDB / 20.0);
    minNoiseScaled = ScaleDown(minNoise);
}

double TFFTNoiseProfiler::ScaleUp(double aX) const { return aX > 0 ? aX * std::pow(10.0, scaleDB / 20.0) : 0.0; }

double TFFTNoiseProfiler::ScaleDown(double aX) const { return aX > 0 ? aX * std::pow(10.0, -scaleDB / 20.0) : 0.0; }

double TFFTNoiseProfiler::GetProfileValue(int aChannel, int aBin) const
{
    if (aBin < 0 || aBin >= MaxBins)
        return 0.0;
    return ScaleUp(profile[size_t(aChannel & 1)][size_t(aBin)]);
}

// Converts the frequency settings into bins. Every setter that changes the size, the rate or one
// of the frequencies has to end here, because the later steps read only the bins.
void TFFTNoiseProfiler::UpdateBins()
{
    const int n = GetSize();
    // A rate of 0 would put every bin at infinity.
    const double nyq = std::max(frequency, 1) / 2.0;
    // The blend spans 80 to 120 percent of the interpolation frequency. For 5000 Hz at 44100 Hz
    // and size 2048 that is 4000 to 6000 Hz, bins 372 to 557.
    interpLoBin = RoundNearest(interpolationFrequency * 0.8 / nyq * n);
    interpHiBin = RoundNearest(interpolationFrequency * 1.2 / nyq * n);
    profileLoBin = std::max(RoundNearest(profileLoFrequency / nyq * n), 0);
    profileHiBin = std::clamp(RoundNearest(profileHiFrequency / nyq * n), 0, n - 1);
    // Happens when the band lies above the spectrum. At 8000 Hz and size 1024, a band of 5000 to
    // 12000 Hz has its high end cut to bin 1023 and its low end moved to 972, so the band keeps at
    // least one bin and the averages over it do not divide by zero.
    if (profileLoBin > profileHiBin)
        profileLoBin = RoundNearest(0.95 * profileHiBin);
    interpHiBin = std::min(interpHiBin, n - 1);
    // BuildProfile divides by the distance between these two bins, so it must be at least one. The
    // low bin can become -1 here, which that method allows for.
    if (interpLoBin >= interpHiBin)
        interpLoBin = interpHiBin - 1;
}

// Returns true when the work is to stop. The flag is read after the callbacks, so a cancel made
// inside one of them takes effect at once.
bool TFFTNoiseProfiler::ReportProgress(TFFTNoiseProgressKind aKind, int aChannel, double aFraction, int aPhaseIndex)
{
    const int percent = RoundNearest(aFraction * 100.0);
    // In stereo the refining phase is run once per channel and takes two places: index 2 stays 2
    // for the left channel and becomes 3 for the right. This matches the four phases set in
    // ExtractProfile, against three in mono.
    if (Stereo && aPhaseIndex > 1)
        aPhaseIndex = 2 * aPhaseIndex - 2 + (aChannel & 1);
    // OnProgress is called only when the whole percent changes; in between OnIdle is, so that the
    // caller still gets a chance to cancel.
    if (percent != lastPercent) {
        lastPercent = percent;
        if (OnProgress)
            OnProgress(aKind, percent, RoundNearest(threshold * 100.0), phases, aPhaseIndex, Stereo ? aChannel : 255);
    } else {
        Idle();
    }
    return canceled;
}

void TFFTNoiseProfiler::Idle()
{
    if (OnIdle)
        OnIdle();
}

// Fills the shared buffer and returns, per channel, the mean and the minimum of the absolute
// samples, plus one peak. The buffer must already hold two transform sizes, as ExtractProfile
// arranges.
TFFTNoiseProfiler::TBlockLevels TFFTNoiseProfiler::ReadBlock(int64_t aPosition)
{
    OnRead(aPosition, block);
    TBlockLevels levels;
    std::array<double, 2> sum{};
    std::array<float, 2> low{HUGE_VALF, HUGE_VALF};
    float peak = 0, peakLeft = 0;
    for (const TStereoSample& f : block) {
        const float l = std::fabs(f.Left), r = std::fabs(f.Right);
        sum[0] += l;
        sum[1] += r;
        low[0] = std::min(low[0], l);
        low[1] = std::min(low[1], r);
        peakLeft = std::max(peakLeft, l);
        peak = std::max(peak, r);
    }
    for (size_t c = 0; c < 2; ++c) {
        levels.Mean[c] = sum[c] / double(block.size());
        levels.Min[c] = low[c];
    }
    // Here peak holds the right channel alone. In mono it is ignored, so only the left one decides
    // whether a block is too quiet.
    levels.Peak = Stereo ? std::max(peak, peakLeft) : peakLeft;
    return levels;
}

// Transforms the block last read for one channel and leaves the spectrum in mdct, where the next
// analysis overwrites it.
void TFFTNoiseProfiler::AnalyseBlock(int aChannel)
{
    // Two halves: the first fills the transform's history, the second covers the whole block.
    const size_t n = size_t(GetSize());
    const std::span<float> input = mdct.Input();
    for (size_t half = 0; half < 2; ++half) {
        for (size_t i = 0; i < n; ++i) {
            const TStereoSample& f = block[half * n + i];
            input[i] = aChannel == 0 ? f.Left : f.Right;
        }
        mdct.Analyze();
    }
}

double TFFTNoiseProfiler::BandLevel()
{
    const std::span<float> m = mdct.Magnitudes();
    double sum = 0;
    for (int i = profileLoBin; i <= profileHiBin; ++i)
        sum += AmplitudeToDB(m[size_t(i)]);
    return sum / (profileHiBin - profileLoBin + 1);
}

// Tells whether a block lies near the quiet end of the levels measured. With means from 0.01 to
// 0.21 and a threshold of 0.05, a block of 0.018 sits at 0.04 and passes, while one of 0.03 sits
// at 0.1 and does not. Blocks below a quarter of the average minimum are refused as well, being
// far quieter than the rest of the range.
bool TFFTNoiseProfiler::NoiseLike(int aChannel, double aMean) const
{
    const size_t c = size_t(aChannel & 1);
    const double span = maxMean[c] - minMean[c];
    // All blocks equally loud (span lost to rounding): every one sits at the bottom.
    const double relative = span > 0 ? (aMean - minMean[c]) / span : 0.0;
    return aMean >= meanMin[c] / 4 && relative < threshold;
}

TTaskResult TFFTNoiseProfiler::ExtractProfile()
{
    if (!OnRead)
        return TTaskResult::Failed("the noise profiler has no source to read");
    profileMean = {};
    for (int c = 0; c < 2; ++c) {
        std::ranges::fill(profile[size_t(c)], 0.0);
        std::ranges::fill(subtractProfile[size_t(c)], 0.0);
    }
    canceled = false;
    lastPercent = -1;
    phases = Stereo ? 4 : 3;
    // Two transform sizes, the length that ReadBlock fills and AnalyseBlock takes apart.
    block.assign(size_t(2 * GetSize()), TStereoSample{0, 0});

    // The order matters: the random search needs the levels, pruning and refining work on the
    // candidates it found, and the profile averages those that remain.
    MeasureLevels();
    RandomSample();
    for (int c = FirstChannel; c <= LastChannel; ++c)
        Prune(c);
    for (int c = FirstChannel; c <= LastChannel; ++c)
        Refine(c);
    for (int c = FirstChannel; c <= LastChannel; ++c)
        BuildProfile(c);
    // The subtraction profiles were zeroed at the start and are written only below, so a cancelled
    // run leaves them at zero.
    if (canceled)
        return TTaskResult::Cancelled();
    BuildSubtractProfile();
    return TTaskResult::Done();
}

// Walks the range in adjoining blocks and keeps, per channel, the lowest and highest block mean
// and the average of the block minima. NoiseLike judges every later block against these three.
void TFFTNoiseProfiler::MeasureLevels()
{
    minMean = {1e37, 1e37};
    maxMean = {-1e37, -1e37};
    meanMin = {};
    const int64_t blockFrames = 2 * int64_t(GetSize());
    int64_t blocks = 0;
    auto measure = [&](int64_t aPosition) {
        const TBlockLevels levels = ReadBlock(aPosition);
        for (size_t c = 0; c < 2; ++c) {
            meanMin[c] += levels.Min[c];
            minMean[c] = std::min(minMean[c], levels.Mean[c]);
            maxMean[c] = std::max(maxMean[c], levels.Mean[c]);
        }
        ++blocks;
    };
    // A block ending exactly at RangeEnd is not visited, so a range of just one block is measured
    // by the fallback below.
    for (int64_t p = RangeStart; p < RangeEnd - blockFrames; p += blockFrames) {
        measure(p);
        if (ReportProgress(TFFTNoiseProgressKind::Levels, 255,
                           double(p + blockFrames - RangeStart) / double(RangeEnd - RangeStart), 0))
            return;
    }
    // A range shorter than one full block is measured by the block at its start, so that the
    // statistics describe the range instead of dividing by no blocks.
    if (blocks == 0)
        measure(RangeStart);
    for (size_t c = 0; c < 2; ++c) {
        meanMin[c] /= double(blocks);
        // The gap is smaller than the 1e-15 that RandomSample looks for, so on evenly loud
        // material blocks are taken there without the level test.
        if (maxMean[c] <= minMean[c])
            maxMean[c] = minMean[c] + 1e-16;
    }
}

// Draws blocks at random until each profiled channel has 100 candidates. The threshold starts
// strict and is relaxed whenever too many draws fail, and after the tenth relaxation any block is
// accepted, so the loop comes to an end even on pure silence.
void TFFTNoiseProfiler::RandomSample()
{
    if (canceled)
        return;
    threshold = 0.05;
    candidateCount = {};
    int rejects = 0;
    int relaxations = 0;
    const int n = GetSize();
    // The distribution needs an upper bound not below the lower one; a range shorter than the
    // transform size leaves only the offset 0.
    std::uniform_int_distribution<int64_t> draw(0, std::max<int64_t>(RangeEnd - n - RangeStart, 0));
    auto wanting = [&](int c) { return Profiled(c) && candidateCount[size_t(c)] < RandomCandidates; };
    while (wanting(0) || wanting(1)) {
        const int64_t p = RangeStart + draw(random);
        const TBlockLevels levels = ReadBlock(p);
        if (relaxations <= 9 && levels.Peak < QuietPeak) {
            ++rejects;
        } else {
            for (int c = FirstChannel; c <= LastChannel; ++c) {
                // A channel that is already full takes no more, which also keeps the index below
                // within 100.
                if (!wanting(c))
                    continue;
                const size_t ci = size_t(c);
                const bool untested = relaxations > 9 || maxMean[ci] - minMean[ci] < 1e-15;
                if (untested || NoiseLike(c, levels.Mean[ci])) {
                    AnalyseBlock(c);
                    const int k = candidateCount[ci]++;
                    candidates[ci].Position[size_t(k)] = p;
                    candidates[ci].Level[size_t(k)] = BandLevel();
                    rejects = 0;
                } else {
                    // Counts per channel, so one stereo block can add two. An accepted block on
                    // either channel starts the count again.
                    ++rejects;
                }
            }
        }
        if (rejects > MaxRejects) {
            // The candidates found so far are dropped, so that those kept in the end were all
            // judged by the same threshold.
            candidateCount = {};
            ++relaxations;
            // Goes from 0.05 to 0.08, 0.10 and so on. The closing 0.0 is not compared in this
            // method, because the level test is skipped from then on; Refine, however, goes on
            // using whichever threshold was reached last.
            threshold = RelaxedThresholds[size_t(std::min(relaxations, 10) - 1)];
            Idle();
            rejects = 0;
        }
        // A channel not profiled counts as far as the profiled one.
        const int counted = candidateCount[size_t(FirstChannel & 1)] + candidateCount[size_t(LastChannel & 1)];
        if (ReportProgress(TFFTNoiseProgressKind::RandomSampling, 255, counted / 200.0, 1))
            return;
    }
}

// Removes one candidate at a time until 50 are left, each time the one without which the remaining
// levels agree best. Of -60, -61, -59 and -40 dB it drops -40, which leaves a variance of 1 and a
// result of 1 / 3.
void TFFTNoiseProfiler::Prune(int aChannel)
{
    if (canceled)
        return;
    TCandidates& set = candidates[size_t(aChannel)];
    int& count = candidateCount[size_t(aChannel)];
    while (count > PrunedCandidates) {
        double sum = 0, sumSq = 0;
        for (int i = 0; i < count; ++i) {
            sum += set.Level[size_t(i)];
            sumSq += set.Level[size_t(i)] * set.Level[size_t(i)];
        }
        int best = 0;
        double bestVariance = HUGE_VAL;
        for (int i = 0; i < count; ++i) {
            const double x = set.Level[size_t(i)];
            // Taking x out of both sums gives the figures for the set without it, with no second
            // loop over the levels.
            const double v = VarianceOfMean(sum - x, sumSq - x * x, count - 1);
            if (v < bestVariance) {
                bestVariance = v;
                best = i;
            }
        }
        // Level and Position are shifted alike, so an index still means the same block in both.
        std::copy(set.Level.begin() + best + 1, set.Level.begin() + count, set.Level.begin() + best);
        std::copy(set.Position.begin() + best + 1, set.Position.begin() + count, set.Position.begin() + best);
        --count;
    }
}

// Scans the whole range for blocks that make the candidate set more consistent. The step is the
// transform size divided by e: after an improvement e is 16, then it falls by one per fruitless
// block down to 3. At size 2048 the scan moves on by 128 frames after a find and by up to 682
// where nothing helps.
void TFFTNoiseProfiler::Refine(int aChannel)
{
    if (canceled)
        return;
    const int n = GetSize();
    TCandidates& set = candidates[size_t(aChannel)];
    int& count = candidateCount[size_t(aChannel)];
    int d = 8;
    for (int64_t p = RangeStart; p < RangeEnd - n;) {
        const TBlockLevels levels = ReadBlock(p);
        int e = d > 3 ? d - 1 : d;
        if (levels.Peak < QuietPeak) {
            p += n / e;
        } else if (!NoiseLike(aChannel, levels.Mean[size_t(aChannel)])) {
            // A block too loud to be noise is passed with the widest step, but the divisor reached
            // so far is kept for the next block.
            e = d;
            p += n / 3;
        } else {
            AnalyseBlock(aChannel);
            const double v = BandLevel();
            double sum = 0, sumSq = 0;
            for (int i = 0; i < count; ++i) {
                sum += set.Level[size_t(i)];
                sumSq += set.Level[size_t(i)] * set.Level[size_t(i)];
            }
            // The variance is divided by the count, so a larger set with the same spread scores
            // better. A block close to the others is therefore welcome and an outlier is not.
            const double present = VarianceOfMean(sum, sumSq, count);
            bool changed = false;
            // A full set can only swap: the new level is tried in every place and takes the one
            // where it lowers the value most, if there is one.
            if (count == MaxCandidates) {
                int best = -1;
                double bestVariance = present;
                for (int i = 0; i < count; ++i) {
                    const double x = set.Level[size_t(i)];
                    const double var = VarianceOfMean(sum - x + v, sumSq - x * x + v * v, count);
                    if (var < bestVariance) {
                        bestVariance = var;
                        best = i;
                    }
                }
                if (best >= 0) {
                    set.Level[size_t(best)] = v;
                    set.Position[size_t(best)] = p;
                    changed = true;
                }
            } else if (VarianceOfMean(sum + v, sumSq + v * v, count + 1) < present) {
                set.Level[size_t(count)] = v;
                set.Position[size_t(count)] = p;
                ++count;
                changed = true;
            }
            if (changed)
                e = 16;
            p += n / e;
        }
        if (ReportProgress(TFFTNoiseProgressKind::Refining, aChannel,
                           double(p - RangeStart) / double(RangeEnd - RangeStart), 2))
            return;
        d = e;
    }
}

// Averages the spectra of the candidates into the channel's profile, then smooths it, replaces its
// low end by a fitted line and fades the lowest bins out, each step working on the result of the
// one before.
void TFFTNoiseProfiler::BuildProfile(int aChannel)
{
    const size_t ci = size_t(aChannel);
    std::vector<double>& prof = profile[ci];
    std::ranges::fill(prof, 0.0);
    const int count = candidateCount[ci];
    if (count == 0 || canceled)
        return;
    const int n = GetSize();
    for (int k = 0; k < count; ++k) {
        // Only positions and levels were stored, so every block is read and transformed again.
        ReadBlock(candidates[ci].Position[size_t(k)]);
        AnalyseBlock(aChannel);
        const std::span<float> m = mdct.Magnitudes();
        for (int i = 0; i < n; ++i)
            prof[size_t(i)] += m[size_t(i)];
    }
    for (int i = 0; i < n; ++i)
        prof[size_t(i)] /= count;

    if (Smoothing > 0) {
        // Runs from the top bin down, each bin pulled toward its upper neighbour's result. With a
        // weight of 3, a running value of 0.4 and a bin of 0.8 give (1.2 + 0.8) / 4 = 0.5.
        double b = prof[size_t(n - 1)];
        for (int i = n - 1; i >= 0; --i) {
            b = (b * Smoothing + prof[size_t(i)]) / (Smoothing + 1);
            prof[size_t(i)] = b;
        }
    }

    if (Interpolate) {
        // Least-squares line over the profile band.
        const int lo = profileLoBin, hi = profileHiBin;
        const double points = hi - lo + 1;
        double meanX = 0, meanY = 0;
        for (int i = lo; i <= hi; ++i) {
            meanX += i;
            meanY += prof[size_t(i)];
        }
        meanX /= points;
        meanY /= points;
        double sxy = 0, sxx = 0;
        for (int i = lo; i <= hi; ++i) {
            sxy += (i - meanX) * (prof[size_t(i)] - meanY);
            sxx += (i - meanX) * (i - meanX);
        }
        // A band of one bin has no slope: the line is its level.
        const double slope = sxx > 0 ? sxy / sxx : 0.0;
        // Makes the line pass through the mean point of the band.
        const double intercept = meanY - slope * meanX;
        auto line = [&](int i) { return intercept + slope * i; };
        const int top = std::min(interpHiBin, n - 1);
        for (int i = std::max(interpLoBin, 0); i <= top; ++i) {
            // Goes from 0 at the low bin to 1 at the high one, so the profile passes without a
            // jump from the line to the measured values. Below the low bin the line is used alone.
            const double f = double(i - interpLoBin) / double(interpHiBin - interpLoBin);
            prof[size_t(i)] = f * prof[size_t(i)] + (1 - f) * line(i);
        }
        for (int i = 0; i < std::min(interpLoBin, n); ++i)
            prof[size_t(i)] = line(i);
    }

    if (canceled) {
        std::ranges::fill(prof, 0.0);
        return;
    }

    if (NoChangeFrequency > 0) {
        const double nyq = std::max(frequency / 2, 1);
        // The fade runs from 10 to 110 percent of the frequency. For 1000 Hz at 44100 Hz and size
        // 2048 that is bins 9 to 102; below it the profile is zero, so nothing is subtracted
        // there.
        const int k0 = RoundNearest(NoChangeFrequency * 0.1 / nyq * n);
        const int k1 = RoundNearest(NoChangeFrequency * 1.1 / nyq * n);
        // At low rates the fade can reach past the spectrum; it is cut at its top bin.
        for (int i = 0; i < std::min(k0, n); ++i)
            prof[size_t(i)] = 0;
        // A half cosine rising from 0 at k0 to 1 at k1, with 0.5 midway. When both fall on one
        // bin, that bin is zeroed instead of dividing by zero.
        for (int i = k0; i <= std::min(k1, n - 1); ++i)
            prof[size_t(i)] *= k1 > k0 ? (1 - std::cos(std::numbers::pi * (i - k0) / (k1 - k0))) / 2 : 0.0;
    }

    double sum = 0;
    for (int i = profileLoBin; i <= profileHiBin; ++i)
        sum += prof[size_t(i)];
    profileMean[ci] = sum / (profileHiBin - profileLoBin + 1);
}

// Derives what is subtracted from each bin by scaling the profile with the height f of its level
// above the noise minimum. At 10 dB the factor is 1 whatever the reduction; at 100 percent, 50 dB
// give 1 + 40 / 20 = 3 and 0 dB give 0.5.
void TFFTNoiseProfiler::BuildSubtractProfile()
{
    const double r = std::clamp(Reduction, 50.0, 150.0);
    // Falls from 35 at 50 percent to 20 at 100 and 5 at 150, so a stronger reduction reacts more
    // steeply to the level. The clamp above keeps it from reaching zero as a divisor.
    const double h = (100 - 0.6 * r) / 2;
    // At 50 percent this is 0 and the profile is subtracted as it is, apart from the cap.
    const double v = r >= 100 ? 1.0 : (r - 50) / 50;
    // The limit is brought to the scale of the transform's magnitudes, in which the profile is
    // kept.
    const double cap = ScaleDown(noiseLimit);
    const int n = GetSize();
    for (size_t c = 0; c < 2; ++c) {
        for (int i = 0; i < n; ++i) {
            const double p = profile[c][size_t(i)];
            const double u = ScaleUp(p);
            // Bins at or below the minimum take its level directly, which also keeps a zero bin
            // away from the logarithm.
            double level = u > minNoise ? 20 * std::log10(u) : minNoiseDB;
            level = std::min(level, noiseLimitDB);
            const double f = std::max(level - minNoiseDB, 0.0);
            const double s = std::min(p * (1 + (f - 10) * v / h), cap);
            // Far below the noise minimum and at strong reductions the factor turns negative,
            // which would add noise instead of removing it: nothing is subtracted there.
            subtractProfile[c][size_t(i)] = std::max(s, 0.0);
        }
    }
}
