// The signal building blocks beside their peers, on the same seeded input in one run:
// real FFTs against FFTW, and the resampler against libsamplerate.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <samplerate.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dsp/WavResample.h"
#include "dsp/fft.h"
#include "support/Signals.h"

namespace {

// FFT ------------------------------------------------------------------------------------------

// FFTW's plans are made before the timed loop, in its own aligned arrays; both sides copy the same
// input in every round (FFTW's inverse destroys its input, ours works in place).
struct TFftwReal {
    explicit TFftwReal(int n)
        : size(n), real(fftwf_alloc_real(size_t(n))), spectrum(fftwf_alloc_complex(size_t(n / 2 + 1))),
          forward(fftwf_plan_dft_r2c_1d(n, real, spectrum, FFTW_ESTIMATE)),
          inverse(fftwf_plan_dft_c2r_1d(n, spectrum, real, FFTW_ESTIMATE))
    {
        std::memset(spectrum, 0, size_t(n / 2 + 1) * sizeof(fftwf_complex));
    }
    ~TFftwReal()
    {
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(inverse);
        fftwf_free(real);
        fftwf_free(spectrum);
    }
    TFftwReal(const TFftwReal&) = delete;
    TFftwReal& operator=(const TFftwReal&) = delete;

    int size;
    float* real;
    fftwf_complex* spectrum;
    fftwf_plan forward, inverse;
};

// Our packed spectrum against FFTW's (which turns the other way: imaginary parts negated).
double FftMismatch(int n)
{
    const std::vector<float> x = SeededNoise(n, 42);
    std::vector<float> ours = x;
    RealFft(ours, n, +1);
    TFftwReal peer(n);
    std::memcpy(peer.real, x.data(), size_t(n) * sizeof(float));
    fftwf_execute(peer.forward);
    double worst = std::max(std::fabs(ours[0] - peer.spectrum[0][0]), std::fabs(ours[1] - peer.spectrum[n / 2][0]));
    for (int k = 1; k < n / 2; ++k)
        worst = std::max({worst, std::fabs(double(ours[size_t(2 * k)]) - peer.spectrum[k][0]),
                          std::fabs(double(ours[size_t(2 * k + 1)]) + peer.spectrum[k][1])});
    return worst;
}

void OursRealFft(benchmark::State& st)
{
    const int n = int(st.range(0));
    const std::vector<float> x = SeededNoise(n, 42);
    std::vector<float> data(static_cast<size_t>(n));
    const int sign = st.range(1) != 0 ? -1 : +1;
    RealFft(data, n, sign);   // the per-size tables are made on first use, outside the loop
    for (auto _ : st) {
        std::memcpy(data.data(), x.data(), size_t(n) * sizeof(float));
        RealFft(data, n, sign);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * n);
}

void FftwRealFft(benchmark::State& st)
{
    const int n = int(st.range(0));
    const std::vector<float> x = SeededNoise(n, 42);
    TFftwReal peer(n);
    const bool inverse = st.range(1) != 0;
    for (auto _ : st) {
        if (inverse) {
            std::memcpy(peer.spectrum, x.data(), size_t(n) * sizeof(float));
            fftwf_execute(peer.inverse);
            benchmark::DoNotOptimize(peer.real);
        } else {
            std::memcpy(peer.real, x.data(), size_t(n) * sizeof(float));
            fftwf_execute(peer.forward);
            benchmark::DoNotOptimize(peer.spectrum);
        }
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * n);
}

void FftSizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"n", "inverse"});
    for (int inverse : {0, 1})
        for (int n = 1024; n <= 16384; n *= 2)
            b->Args({n, inverse});
}

BENCHMARK(OursRealFft)->Apply(FftSizes);
BENCHMARK(FftwRealFft)->Apply(FftSizes);

// Resampler ------------------------------------------------------------------------------------

constexpr double ToneHz = 1000;
constexpr double ToneAmplitude = 0.5;

// One second of a 1 kHz stereo tone at the source rate, interleaved.
std::vector<float> Tone(int aRate)
{
    const std::vector<float> s = Sine(aRate, ToneHz, aRate, ToneAmplitude);
    std::vector<float> x(2 * s.size());
    for (size_t i = 0; i < s.size(); ++i)
        x[2 * i] = x[2 * i + 1] = s[i];
    return x;
}

// Our converter as a stream: every call converts the same second on.
struct TOurs {
    TOurs(int aFrom, int to)
    {
        r.SetFromFrequency(aFrom);
        r.SetToFrequency(to);
        r.SetStereo(true);
        r.Init();
    }
    int64_t Convert(const std::vector<float>& in, std::vector<float>& aOut)
    {
        const std::span<const TStereoSample> frames(reinterpret_cast<const TStereoSample*>(in.data()), in.size() / 2);
        const std::span<TStereoSample> room(reinterpret_cast<TStereoSample*>(aOut.data()), aOut.size() / 2);
        return r.Process(frames, room);
    }
    TWavResample r;
};

struct TLibSampleRate {
    TLibSampleRate(int aFrom, int to, int aType) : ratio(double(to) / aFrom)
    {
        int error = 0;
        state = src_new(aType, 2, &error);
    }
    ~TLibSampleRate() { src_delete(state); }
    TLibSampleRate(const TLibSampleRate&) = delete;
    TLibSampleRate& operator=(const TLibSampleRate&) = delete;
    int64_t Convert(const std::vector<float>& in, std::vector<float>& aOut)
    {
        SRC_DATA d{};
        d.data_in = in.data();
        d.input_frames = long(in.size() / 2);
        d.data_out = aOut.data();
        d.output_frames = long(aOut.size() / 2);
        d.src_ratio = ratio;
        int64_t produced = 0;
        while (d.input_frames > 0 && src_process(state, &d) == 0 &&
               (d.input_frames_used > 0 || d.output_frames_gen > 0)) {
            produced += d.output_frames_gen;
            d.data_in += 2 * d.input_frames_used;
            d.input_frames -= d.input_frames_used;
            d.data_out += 2 * d.output_frames_gen;
            d.output_frames -= d.output_frames_gen;
        }
        return produced;
    }
    double ratio;
    SRC_STATE* state = nullptr;
};

// Converts two seconds of tone on a fresh converter and fits the 1 kHz sine to the second one.
template <class TConverter, class... TArgs>
TSineFit ToneFit(int aFrom, int to, TArgs... aArgs)
{
    TConverter c(aFrom, to, aArgs...);
    const std::vector<float> in = Tone(aFrom);
    std::vector<float> out(2 * size_t(to) + 4096), left;
    for (int second = 0; second < 2; ++second) {
        const int64_t n = c.Convert(in, out);
        if (second == 1)
            for (int64_t i = 0; i < n; ++i)
                left.push_back(out[size_t(2 * i)]);
    }
    // The source second ends mid-period, so fit a stretch that does not cross a seam.
    const std::vector<float> stretch(left.begin() + 200,
                                     left.begin() + std::min<std::ptrdiff_t>(std::ptrdiff_t(left.size()), to - 200));
    return FitSine(stretch, ToneHz, to);
}

template <class TConverter, class... TArgs>
void Resample(benchmark::State& st, TArgs... aArgs)
{
    const int from = int(st.range(0)), to = int(st.range(1));
    const TSineFit fit = ToneFit<TConverter>(from, to, aArgs...);
    TConverter c(from, to, aArgs...);
    const std::vector<float> in = Tone(from);
    std::vector<float> out(2 * size_t(to) + 4096);
    for (auto _ : st) {
        benchmark::DoNotOptimize(c.Convert(in, out));
        benchmark::ClobberMemory();
    }
    st.counters["SNR_dB"] = 20 * std::log10(fit.Amplitude / std::sqrt(2.0) / fit.ResidualRms);
    st.counters["x_realtime"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}

void Rates(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"from", "to"})->Args({44100, 48000})->Args({48000, 44100})->Unit(benchmark::kMillisecond);
}

void OursResample(benchmark::State& st) { Resample<TOurs>(st); }
void SrcResample(benchmark::State& st, int aType) { Resample<TLibSampleRate>(st, aType); }

BENCHMARK(OursResample)->Apply(Rates);
BENCHMARK_CAPTURE(SrcResample, SincFastest, int(SRC_SINC_FASTEST))->Apply(Rates);
BENCHMARK_CAPTURE(SrcResample, SincMedium, int(SRC_SINC_MEDIUM_QUALITY))->Apply(Rates);

// A fast wrong answer is no answer: both sides are compared once before anything is timed.
bool SameAnswers()
{
    bool ok = true;
    for (int n = 1024; n <= 16384; n *= 2) {
        const double worst = FftMismatch(n);
        if (worst > 1e-3) {
            std::fprintf(stderr, "FFT of %d points differs from FFTW by %g\n", n, worst);
            ok = false;
        }
    }
    for (const auto& [from, to] : {std::pair{44100, 48000}, std::pair{48000, 44100}}) {
        const TSineFit ours = ToneFit<TOurs>(from, to);
        const TSineFit peer = ToneFit<TLibSampleRate>(from, to, int(SRC_SINC_MEDIUM_QUALITY));
        // Same tone out: amplitudes within our filter's 1 dB ripple, both clean.
        const double gapDb = 20 * std::log10(ours.Amplitude / peer.Amplitude);
        if (std::fabs(gapDb) > 1.0 || ours.ResidualRms > 1e-3 || peer.ResidualRms > 1e-3) {
            std::fprintf(stderr, "resampling %d -> %d: amplitude gap %g dB, residuals %g and %g\n", from, to, gapDb,
                         ours.ResidualRms, peer.ResidualRms);
            ok = false;
        }
    }
    return ok;
}

}   // namespace

int main(int argc, char** argv)
{
    if (!SameAnswers())
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
