/*
 * Lowers steady noise by spectral subtraction while frames stream through. Each input frame drives
 * a band-pass level follower and fills a block; once n frames are in, ProcessBlock transforms
 * them, updates the noise estimate, subtracts a level from the magnitudes and synthesises the
 * block that the next n calls hand out. After Reset the filter settles, copying levels directly
 * until a signal appears, and then eases into its slow time constants over two seconds.
 */
#include "filterengines/fftdnr/FFTDNRFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float SettledEnvelope = 1.5e-4f;

}   // namespace

TFFTDNRFilter::TFFTDNRFilter()
{
    mdct.SetStereo(stereo);
    SetFrequency(44100);
}

void TFFTDNRFilter::SetStereo(bool aValue)
{
    stereo = aValue;
    mdct.SetStereo(aValue);
}

void TFFTDNRFilter::SetFrequency(int32_t aRate)
{
    // The band-pass and the bin arithmetic need a rate; the devices never go below 4000 Hz.
    aRate = std::max(aRate, 4000);
    if (aRate == frequency)
        return;
    frequency = aRate;
    nyquist = aRate / 2;
    // In kHz: these serve both as the band-pass corners and as the first and last of the 1 kHz
    // bands that EstimateNoise reads.
    bandLo = 4;
    bandHi = 12;
    if (aRate > 100000)
        n = 8192;
    else if (aRate > 50000)
        n = 4096;
    else if (aRate >= 44000)
        n = 2048;
    else if (aRate >= 22000) {
        n = 1024;
        bandLo = 3;
        bandHi = 11;
    } else {
        n = 512;
        bandLo = 2;
        bandHi = 5;
    }
    mdct.SetSize(n);
    // The bin where each 1 kHz band begins: at 44100 Hz band 4 starts at 4000 * 2048 / 22050 =
    // 371. The cap at n leaves bands above half the rate empty.
    for (int i = 0; i < int(bandEdge.size()); ++i)
        bandEdge[size_t(i)] = int32_t(std::min<int64_t>(int64_t(i) * 1000 * n / nyquist, n));
    delayLine.assign(size_t(2 * n), TStereoSample{0.0f, 0.0f});
    delayPos = 0;

    // An upper corner at or above half the rate (11 kHz at 22,050 Hz) has no bilinear design:
    // it is kept just below.
    const double hi = std::min(bandHi * 1000.0, 0.45 * aRate);
    for (TIIRFilter& f : bandFilter) {
        f.SetPrototype(TIIRPrototype::Chebyshev);
        f.SetBandType(TIIRBandType::BandPass);
        f.SetSampleRate(aRate);
        f.SetLowFrequency(bandLo * 1000.0);
        f.SetHighFrequency(hi);
        f.SetOrder(4);
        f.Design();
        if (!f.CheckStable()) {
            f.SetOrder(2);
            f.Design();
        }
    }
    SetNoiseMinimumDB(noiseMinimumDB);

    // The weight of the subtraction rises from 0 at bin 0 to 1 at 500 Hz, which is bin 46.4 at
    // 44100 Hz, so the lowest bass is spared.
    const double c = 500.0 / nyquist * n;
    for (int i = 0; i < MaxBins; ++i)
        lowCut[size_t(i)] = i <= c ? float((1 - std::cos(std::numbers::pi * i / c)) / 2) : 1.0f;

    // The stored settings are applied again because the curve and the hold length were computed
    // for the old rate.
    SetLowpassFrequency(lowpassFrequency);
    SetBandPassAttackTime(attackTime);
    SetBandPassHoldTime(holdTime);
    SetBandPassDecayTime(decayTime);
}

void TFFTDNRFilter::SetNoiseMinimumDB(float aDB)
{
    // At n = 2048 this is 3 * 13 = 39 dB, so a minimum of -100 dB becomes a raw magnitude of
    // 10^(-139/20), about 1.1e-7.
    scaleDB = float(3 * std::log2(4.0 * n));
    minNoiseScaled = float(std::pow(10.0, aDB / 20.0) / std::pow(10.0, scaleDB / 20.0));
    noiseMinimumDB = aDB;
}

void TFFTDNRFilter::SetLowpassFrequency(int32_t aHz)
{
    lowpassFrequency = aHz;
    const double x = double(aHz) / nyquist * n;
    // For 20000 Hz at 44100 Hz x is 1857.6, so the fall runs from c = 1821 to b = 1895.
    const int b = std::min(int(std::lrint(x * 1.02)), n - 1);
    int c = std::min(int(std::lrint(x / 1.02)), n - 1);
    std::ranges::fill(lowpassCurve, 1.0f);
    if (c >= n - 1)
        return;
    // At a very low corner both round to the same bin; moving c down keeps b - c from being zero
    // in the slope.
    if (c >= b)
        c = b - 1;
    for (int i = b; i < n; ++i)
        lowpassCurve[size_t(i)] = 0.0f;
    // A straight fall in dB from 0 dB at c to -96 dB at b.
    for (int i = std::max(c, 0); i <= b; ++i)
        lowpassCurve[size_t(i)] = float(std::pow(10.0, -(i - c) * 96.0 / (b - c) / 20.0));
}

void TFFTDNRFilter::SetBandPassAttackTime(float aMs)
{
    attackTime = aMs;
    attackCoef = Weight(aMs);
}

void TFFTDNRFilter::SetBandPassDecayTime(float aMs)
{
    decayTime = aMs;
    decayCoef = Weight(aMs);
}

void TFFTDNRFilter::SetBandPassHoldTime(float aMs)
{
    holdTime = aMs;
    // 80 ms at 44100 Hz give 3528. The bound of 0 keeps a negative time from wrapping to a huge
    // unsigned count.
    holdSamples = uint32_t(std::max(std::lrint(aMs * 0.001 * frequency), 0L));
    holdCount = 0;
}

void TFFTDNRFilter::Reset()
{
    // Settings and derived coefficients stay; the running state goes back to its start, with the
    // ramp gain at 0 so that nothing is subtracted until settling ends.
    settling = true;
    rampActive = true;
    blockPos = rampCount = delayPos = holdCount = 0;
    rampCoef = rampGain = 0;
    for (int c = 0; c < 2; ++c) {
        peak[size_t(c)] = envelope[size_t(c)] = floorLevel[size_t(c)] = 0.05f;
        noiseEstimate[size_t(c)] = subtractLevel[size_t(c)] = 1e-4f;
        bandFilter[size_t(c)].Reset();
    }
    mdct.Reset();
    // A new run never plays what the previous one left in the delay line or the output block.
    std::ranges::fill(delayLine, TStereoSample{0.0f, 0.0f});
    std::ranges::fill(mdct.OutputBlock(), TStereoSample{0.0f, 0.0f});
}

float TFFTDNRFilter::ToDB(bool aScaled, float x) const
{
    // The test also keeps zero away from the logarithm. Both branches meet at the floor: with n =
    // 2048 and a minimum of -100 dB, -139 + 39 = -100.
    if (x > minNoiseScaled)
        return float(20 * std::log10(x)) + (aScaled ? scaleDB : 0.0f);
    return aScaled ? noiseMinimumDB : noiseMinimumDB - scaleDB;
}

float TFFTDNRFilter::FromDB(bool aScaled, float d) const
{
    return float(std::pow(10.0, ((aScaled ? d - scaleDB : d) * 0.05)));
}

float TFFTDNRFilter::GetNoiseFloorDB(int aChannel) const
{
    return aChannel > 1 ? 0.0f : ToDB(true, noiseEstimate[size_t(aChannel)]);
}

float TFFTDNRFilter::GetNoiseLevelDB(int aChannel) const
{
    return aChannel > 1 ? 0.0f : ToDB(true, subtractLevel[size_t(aChannel)]);
}

void TFFTDNRFilter::BandFollow(int aChannel, float x)
{
    const size_t c = size_t(aChannel);
    const float y = std::fabs(float(bandFilter[c].Process(x)));
    peak[c] = y > peak[c] ? y : (y + 10 * peak[c]) / 11;
    if (settling) {
        envelope[c] = peak[c];
        return;
    }
    // Early in the ramp rampCoef is near 0, so the envelope takes over a higher peak almost at
    // once.
    const float a = rampActive ? attackCoef * rampCoef : attackCoef;
    if (peak[c] > envelope[c]) {
        envelope[c] = (peak[c] + a * envelope[c]) / (a + 1);
        holdCount = 0;
    } else if (uint32_t(++holdCount) > holdSamples) {
        envelope[c] = (peak[c] + decayCoef * envelope[c]) / (decayCoef + 1);
    }
}

TStereoSample TFFTDNRFilter::ProcessFrame(TStereoSample aInput)
{
    BandFollow(0, aInput.Left);
    if (stereo)
        BandFollow(1, aInput.Right);

    // Read before this call's input takes the slot, so it is the input of 2n frames ago.
    // ExtractNoise needs it to be as old as the processed frame, or the difference would contain
    // the signal itself.
    const TStereoSample delayed = delayLine[size_t(delayPos)];
    const TStereoSample processed = mdct.OutputBlock()[size_t(blockPos)];
    TStereoSample out = processed;
    if (ByPass)
        out = delayed;
    else if (ExtractNoise)
        out = {delayed.Left - processed.Left, delayed.Right - processed.Right};
    delayLine[size_t(delayPos)] = aInput;
    if (++delayPos >= 2 * n)
        delayPos = 0;

    mdct.InputBlock()[size_t(blockPos)] = aInput;
    ++blockPos;

    // The ramp counts only after settling. At 44100 Hz the gain reaches 1 after 22050 frames,
    // while rampCoef is (1/2)^4 = 0.0625 after one second and 1 after two.
    if (rampActive && !settling) {
        ++rampCount;
        rampGain = std::min(float(rampCount) / (float(frequency) * 0.5f), 1.0f);
        rampCoef = float(std::pow(double(rampCount) / (2.0 * frequency), 4));
        if (rampCount >= 2 * frequency)
            rampActive = false;
    }

    if (blockPos >= n) {
        blockPos = 0;
        ProcessBlock();
        // Checked after the block, so the floor and the noise estimate are still seeded directly
        // from the block in which the signal appears.
        if (envelope[0] >= SettledEnvelope || (stereo && envelope[1] >= SettledEnvelope))
            settling = false;
    }
    return out;
}

void TFFTDNRFilter::ProcessBlock()
{
    mdct.Analyze();
    for (int c = 0; c < Channels(); ++c) {
        TMDCTpro2& engine = c == 0 ? mdct.Left() : *mdct.Right();
        const std::span<float> mags = engine.Magnitudes();
        // The order matters: ComputeLevel needs the new floor and estimate, and Subtract needs
        // that level. Subtract changes the magnitudes in place, so EstimateNoise has to read them
        // first.
        UpdateFloor(c);
        EstimateNoise(c, mags);
        ComputeLevel(c);
        Subtract(c, mags);
    }
    mdct.Synthesize();
}

void TFFTDNRFilter::UpdateFloor(int aChannel)
{
    const size_t c = size_t(aChannel);
    if (settling) {
        floorLevel[c] = envelope[c];
    } else if (envelope[c] > floorLevel[c]) {
        const float r = rampActive ? floorRise * rampCoef : floorRise;
        floorLevel[c] = (envelope[c] + floorLevel[c] * r) / (r + 1);
    } else {
        floorLevel[c] = (envelope[c] + floorLevel[c] * floorFall) / (floorFall + 1);
    }
}

void TFFTDNRFilter::EstimateNoise(int aChannel, std::span<const float> aMagnitudes)
{
    // Lies above the starting best of 1000, so an empty or already taken band is never picked.
    constexpr float Unused = 1001.0f;
    std::array<float, 26> band;
    band.fill(Unused);
    for (int k = bandLo; k <= bandHi; ++k) {
        const int32_t first = bandEdge[size_t(k)], end = bandEdge[size_t(k + 1)];
        // A band past the spectrum, or one without a bin at a low rate, has no value.
        if (first >= n || end <= first)
            continue;
        double sum = 0;
        for (int32_t j = first; j < end; ++j)
            sum += aMagnitudes[size_t(j)];
        // Clipping limits how far a single tone can raise a band: magnitudes 1, 1, 1, 9 have mean
        // 3 and clip 3.75, so the band counts as 1.69.
        const double clip = 1.25 * sum / (end - first);
        double clipped = 0;
        for (int32_t j = first; j < end; ++j)
            clipped += std::min<double>(aMagnitudes[size_t(j)], clip);
        band[size_t(k)] = float(clipped / (end - first));
    }
    // The mean of the three quietest bands (of those there are).
    double q = 0;
    int found = 0;
    for (int t = 0; t < 3; ++t) {
        float best = 1000.0f;
        int at = -1;
        for (int k = 0; k < int(band.size()); ++k)
            if (band[size_t(k)] < best) {
                best = band[size_t(k)];
                at = k;
            }
        if (at < 0)
            break;
        band[size_t(at)] = Unused;
        q += best;
        ++found;
    }
    if (found == 0)
        return;
    const float value = float(q / found);

    const size_t c = size_t(aChannel);
    // In near silence the old estimate is kept, so a pause does not pull it towards zero.
    if (envelope[c] < 1e-4f)
        return;
    // The louder the envelope, the slower the rise: 0.001 gives 9 * 9 = 81, and the cap of 5000 is
    // reached near 0.0087.
    float w = std::min(float(std::pow(envelope[c] * 8000.0 + 1, 2)), 5000.0f);
    if (rampActive)
        w *= rampCoef;
    float& estimate = noiseEstimate[c];
    if (settling)
        estimate = value;
    else if (value > estimate)
        estimate = (value + w * estimate) / (w + 1);   // rises slowly
    else
        estimate = (value + estimate) / 2;   // falls quickly
}

void TFFTDNRFilter::ComputeLevel(int aChannel)
{
    const size_t c = size_t(aChannel);
    const float ratio = envelope[c] <= 1e-8f ? 1.0f : floorLevel[c] / envelope[c];
    float b;
    // b is in dB. An envelope four times the floor has ratio 0.25 and gives b = -4 * ControlGain
    // before the limit.
    if (ratio >= 1)
        b = 1;
    else if (ratio <= 1e-15f)
        b = -ControlRangeDB;
    else
        b = -ControlGain / ratio;
    b = std::clamp(b, -std::fabs(ControlRangeDB), std::fabs(ControlRangeDB));
    subtractLevel[c] = FromDB(true, b + ToDB(true, noiseEstimate[c]) + NoiseGapDB);
}

void TFFTDNRFilter::Subtract(int aChannel, std::span<float> aMagnitudes) const
{
    const float r = rampActive ? rampGain : 1.0f;
    const float level = r * subtractLevel[size_t(aChannel)];
    for (int j = 0; j < n; ++j) {
        float v = aMagnitudes[size_t(j)] - level * lowCut[size_t(j)];
        if (Lowpass)
            v *= lowpassCurve[size_t(j)];
        // A magnitude of 0.010 under a level of 0.015 would turn negative; it is held at the floor
        // instead.
        aMagnitudes[size_t(j)] = std::max(v, minNoiseScaled);
    }
}
