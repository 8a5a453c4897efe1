// The own 4-bit ADPCM code beside IMA ADPCM (FFmpeg's adpcm_ima_wav, through the codec layer the
// compressed WAVE saver uses) on the same minute of music-like 16-bit stereo at 44,100 Hz:
// encoding and decoding speed as multiples of real time, and the SNR of the decoded sound
// against the source in the counters.
#include <benchmark/benchmark.h>

#include "audiofiles/AdpcmCodec.h"
#include "platform/AudioCodecs.h"

#include "support/SignalLoader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Four benchmarks share one lazily built source signal and one set of counters. Each codec has an
// encode and a decode function that work on whole buffers block by block, and each benchmark times
// just one direction. The other direction runs once outside the timed loop, because the SNR needs
// a full round trip whichever side is measured. The IMA pair goes through encoder and decoder
// objects that can fail to open or refuse data, and then the benchmark is skipped with a message.
constexpr int Rate = 44100;
constexpr int64_t Frames = int64_t(Rate) * 60;
constexpr double AudioSeconds = double(Frames) / Rate;

// The source as interleaved 16-bit samples. Each codec pads its last block with silence; the SNR
// counts the source's length only.
const std::vector<int16_t>& Source()
{
    // Built on the first call and kept for the process. Every benchmark calls Source() before its
    // timed loop, so generating the signal is not measured.
    static const std::vector<int16_t> pcm = [] {
        const auto frame = MusicLike(Rate);
        std::vector<int16_t> v(size_t(2 * Frames));
        for (int64_t i = 0; i < Frames; ++i) {
            const TStereoSample f = frame(i);
            v[size_t(2 * i)] = SampleToSmallInt(f.Left);
            v[size_t(2 * i + 1)] = SampleToSmallInt(f.Right);
        }
        return v;
    }();
    return pcm;
}

double SnrDb(const std::vector<int16_t>& aSource, const std::vector<int16_t>& aDecoded)
{
    double signal = 0, noise = 0;
    for (size_t i = 0; i < aSource.size(); ++i) {
        // Samples missing from a short decode count as silence, so lost sound lowers the SNR.
        // Samples beyond the source are ignored.
        const double s = aSource[i], d = i < aDecoded.size() ? aDecoded[i] : 0.0;
        signal += s * s;
        noise += (s - d) * (s - d);
    }
    // The floor of 1.0 avoids a division by zero when the decode is exact. One sample of 100
    // decoded as 90 gives signal 10000 and noise 100, hence 20 dB.
    return 10 * std::log10(signal / std::max(noise, 1.0));
}

// A checksum of the input, so that figures of different runs can be compared.
uint32_t Checksum(const std::vector<int16_t>& aPcm)
{
    uint32_t h = 2166136261u;
    // The cast to uint16_t stops sign extension: -1 enters as 65535 and leaves the upper half of h
    // alone. Multiplying after each XOR makes the order of the samples count.
    for (int16_t s : aPcm)
        h = (h ^ uint16_t(s)) * 16777619u;
    return h;
}

std::vector<uint8_t> OursEncode(const std::vector<int16_t>& aPcm)
{
    std::vector<uint8_t> out;
    out.reserve(size_t(AdpcmDataSize(Frames, true)));
    std::array<int16_t, 2 * AdpcmStereoFrames> block{};
    std::array<uint8_t, AdpcmBlockBytes> bytes{};
    int carried = 0;
    for (int64_t at = 0; at < Frames; at += AdpcmStereoFrames) {
        const int64_t n = std::min<int64_t>(AdpcmStereoFrames, Frames - at);
        // The buffer is reused, so without this a short last block would end in samples of the
        // block before.
        block.fill(0);
        std::copy_n(aPcm.begin() + 2 * at, 2 * n, block.begin());
        // The value returned for one block goes into the first two bytes of the next, low byte
        // first, and the first block starts with 0. The blocks must therefore be encoded in order.
        bytes[0] = uint8_t(carried);
        bytes[1] = uint8_t(carried >> 8);
        carried = AdpcmEncodeStereoBlock(block, bytes);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

std::vector<int16_t> OursDecode(const std::vector<uint8_t>& aData)
{
    // The division comes first, so only whole blocks count and leftover bytes at the end are
    // dropped. The result covers the padding of the last block too and can be longer than the
    // source.
    std::vector<int16_t> out(aData.size() / AdpcmBlockBytes * 2 * AdpcmStereoFrames);
    for (size_t k = 0; k < aData.size() / AdpcmBlockBytes; ++k)
        AdpcmDecodeStereoBlock(
            std::span<const uint8_t, AdpcmBlockBytes>(aData.data() + k * AdpcmBlockBytes, 1024),
            std::span<int16_t, 2 * AdpcmStereoFrames>(out.data() + k * 2 * AdpcmStereoFrames, 2 * AdpcmStereoFrames));
    return out;
}

// The IMA ADPCM format the codec layer lists for 44,100 Hz stereo.
TWaveFormat ImaFormat()
{
    TAudioCodecInfo info;
    if (FindAudioCodec(WaveFormatImaAdpcm, info))
        for (const TAudioCodecFormat& f : info.Formats)
            if (f.Format.SamplesPerSec == Rate && f.Format.Channels == 2 && f.Format.BitsPerSample == 4)
                return f.Format;
    // The callers do not test for this empty format; they only check whether an encoder opens with
    // it.
    return {};
}

bool ImaEncode(TAudioEncoder& aEncoder, const std::vector<int16_t>& aPcm, std::vector<uint8_t>& aOut)
{
    const int64_t per = aEncoder.FramesPerBlock();
    std::vector<int16_t> block(size_t(2 * per));
    aOut.clear();
    for (int64_t at = 0; at < Frames; at += per) {
        const int64_t n = std::min(per, Frames - at);
        std::fill(block.begin(), block.end(), int16_t(0));
        std::copy_n(aPcm.begin() + 2 * at, 2 * n, block.begin());
        if (!aEncoder.EncodeBlock(block, aOut))
            return false;
    }
    return true;
}

void Counters(benchmark::State& aState, double aSnr, size_t aBytes)
{
    // The library multiplies this value by the iterations and divides by the measured time: 10
    // passes over 60 seconds of sound in 0.5 s give 1200.
    aState.counters["xRealTime"] = benchmark::Counter(AudioSeconds, benchmark::Counter::kIsIterationInvariantRate);
    aState.counters["SNR_dB"] = aSnr;
    // Both channels count as samples, 5,292,000 in all, so 2,646,000 bytes would give 4 bits.
    // Block headers and padding are included.
    aState.counters["bits_per_sample"] = double(aBytes) * 8 / double(2 * Frames);
    aState.counters["input_checksum"] = double(Checksum(Source()));
}

void OursEncodeBench(benchmark::State& aState)
{
    const std::vector<int16_t>& pcm = Source();
    std::vector<uint8_t> data;
    for (auto _ : aState) {
        data = OursEncode(pcm);
        benchmark::DoNotOptimize(data.data());
    }
    // The data of the last pass is decoded here, after timing has ended.
    Counters(aState, SnrDb(pcm, OursDecode(data)), data.size());
}

void OursDecodeBench(benchmark::State& aState)
{
    const std::vector<int16_t>& pcm = Source();
    const std::vector<uint8_t> data = OursEncode(pcm);
    std::vector<int16_t> decoded;
    for (auto _ : aState) {
        decoded = OursDecode(data);
        benchmark::DoNotOptimize(decoded.data());
    }
    Counters(aState, SnrDb(pcm, decoded), data.size());
}

void ImaEncodeBench(benchmark::State& aState)
{
    std::string why;
    const auto encoder = TAudioEncoder::Open(ImaFormat(), why);
    if (!encoder) {
        aState.SkipWithError(("IMA ADPCM encoder: " + why).c_str());
        return;
    }
    const std::vector<int16_t>& pcm = Source();
    std::vector<uint8_t> data;
    for (auto _ : aState)
        if (!ImaEncode(*encoder, pcm, data)) {
            aState.SkipWithError("the IMA ADPCM encoder refused a block");
            return;
        }
    // Opened with the format the encoder reports, not with ImaFormat() again, so that both sides
    // work from the same description.
    const auto decoder = TAudioDecoder::Open(encoder->Format(), why);
    std::vector<int16_t> decoded;
    if (!decoder || !decoder->Decode(data, decoded)) {
        aState.SkipWithError(("IMA ADPCM decoder: " + why).c_str());
        return;
    }
    Counters(aState, SnrDb(pcm, decoded), data.size());
}

void ImaDecodeBench(benchmark::State& aState)
{
    std::string why;
    const auto encoder = TAudioEncoder::Open(ImaFormat(), why);
    std::vector<uint8_t> data;
    if (!encoder || !ImaEncode(*encoder, Source(), data)) {
        aState.SkipWithError(("IMA ADPCM encoder: " + why).c_str());
        return;
    }
    const auto decoder = TAudioDecoder::Open(encoder->Format(), why);
    if (!decoder) {
        aState.SkipWithError(("IMA ADPCM decoder: " + why).c_str());
        return;
    }
    std::vector<int16_t> decoded;
    // Room for the whole source plus some padding, so that the vector need not grow during timing
    // as long as the output fits.
    decoded.reserve(Source().size() + 8192);
    for (auto _ : aState) {
        // Clearing keeps the reserved memory, and the reset lets every pass start afresh on the
        // same data.
        decoded.clear();
        decoder->Reset();
        if (!decoder->Decode(data, decoded)) {
            aState.SkipWithError("the IMA ADPCM decoder refused the data");
            return;
        }
        benchmark::DoNotOptimize(decoded.data());
    }
    Counters(aState, SnrDb(Source(), decoded), data.size());
}

}   // namespace

BENCHMARK(OursEncodeBench)->Unit(benchmark::kMillisecond);
BENCHMARK(ImaEncodeBench)->Unit(benchmark::kMillisecond);
BENCHMARK(OursDecodeBench)->Unit(benchmark::kMillisecond);
BENCHMARK(ImaDecodeBench)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
