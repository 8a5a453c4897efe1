// The ZOD block transform, forward and inverse on both channels of ten seconds of 44.1 kHz
// stereo, beside the same steps built on FFTW's staggered cosine transforms (REDFT10 and REDFT01,
// plans made before the timed loop). Both give the same coefficients and the same output, checked
// once before timing; x_realtime is the audio duration over the time taken, max_error the largest
// difference of the output from the input 64 samples earlier, input_sum a checksum of the input.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <span>
#include <vector>

#include "audiofiles/zod/ZodTransform.h"
#include "support/Signals.h"

namespace {

constexpr int Rate = 44100;
constexpr int Steps = 10 * Rate / TZodTransform::StepSize;   // per channel
constexpr int Frames = Steps * TZodTransform::StepSize;
constexpr int N = TZodTransform::BlockSize;
constexpr int Step = TZodTransform::StepSize;
constexpr int Ramp = TZodTransform::RampSize;

// Interleaved stereo: noise on the left, a chord on the right.
std::vector<float> Input()
{
    const std::vector<float> noise = SeededNoise(Frames, 42, 0.5f);
    const std::vector<float> a = Sine(Frames, 440, Rate, 0.3), b = Sine(Frames, 659.3, Rate, 0.2);
    std::vector<float> x(2 * size_t(Frames));
    for (size_t i = 0; i < size_t(Frames); ++i) {
        x[2 * i] = noise[i];
        x[2 * i + 1] = a[i] + b[i];
    }
    return x;
}

// One channel's transform on FFTW: the block keeps its last 96 samples as the next one's history.
class TFftwZod {
public:
    TFftwZod()
        : block(fftwf_alloc_real(N)), forward(fftwf_plan_r2r_1d(N, block, block, FFTW_REDFT10, FFTW_ESTIMATE)),
          inverse(fftwf_plan_r2r_1d(N, block, block, FFTW_REDFT01, FFTW_ESTIMATE))
    {
        for (int i = 0; i < Ramp; ++i)
            ramp[size_t(i)] = float((1.0 - std::cos(std::numbers::pi * i / Ramp)) / 2.0);
    }
    ~TFftwZod()
    {
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(inverse);
        fftwf_free(block);
    }
    TFftwZod(const TFftwZod&) = delete;
    TFftwZod& operator=(const TFftwZod&) = delete;

    // FFTW's REDFT10 is twice our forward sum, so the input scale is halved to 5/2048; REDFT01
    // of that returns 4,096 times the scaled input, i.e. 10 times the input.
    void Forward(const float* aFrames, int aChannel)
    {
        std::copy(time.end() - (N - Step), time.end(), time.begin());
        for (int i = 0; i < Step; ++i)
            time[size_t(N - Step + i)] = aFrames[2 * i + aChannel] * (5.0f / 2048.0f);
        std::copy(time.begin(), time.end(), block);
        for (int i = 0; i < Ramp; ++i) {
            block[i] *= ramp[size_t(i)];
            block[N - 1 - i] *= ramp[size_t(i)];
        }
        fftwf_execute(forward);
    }
    void Inverse(float* aFrames, int aChannel)
    {
        fftwf_execute(inverse);
        for (int i = 0; i < Step; ++i) {
            const float now = block[Ramp + i];
            const float w = i < Ramp ? ramp[size_t(i)] : 1.0f;
            aFrames[2 * i + aChannel] = 0.1f * (i < Ramp ? (1 - w) * previous[size_t(Step + Ramp + i)] + w * now : now);
        }
        std::copy(block, block + N, previous.begin());
    }
    std::span<const float> Coefficients() const { return {block, size_t(N)}; }

private:
    float* block;
    fftwf_plan forward, inverse;
    std::array<float, Ramp> ramp{};
    std::array<float, N> time{};
    std::array<float, N> previous{};
};

struct TOurs {
    TOurs() : channels{TZodTransform(0), TZodTransform(1)}
    {
        for (auto& t : channels)
            t.SetInterleaved(true);
    }
    void Forward(const float* aFrames, int aChannel)
    {
        channels[size_t(aChannel)].ForwardTransform({aFrames, size_t(2 * Step)});
    }
    void Inverse(float* aFrames, int aChannel)
    {
        channels[size_t(aChannel)].InverseTransform({aFrames, size_t(2 * Step)});
    }
    std::span<const float> Coefficients(int aChannel) const { return channels[size_t(aChannel)].Coefficients(); }

    std::array<TZodTransform, 2> channels;
};

// Every step of both channels, forward and back.
template <class TSide>
void Run(TSide& aSide, const std::vector<float>& aIn, std::vector<float>& aOut)
{
    for (int s = 0; s < Steps; ++s) {
        const size_t at = 2 * size_t(s) * Step;
        for (int c = 0; c < 2; ++c) {
            aSide.Forward(aIn.data() + at, c);
            aSide.Inverse(aOut.data() + at, c);
        }
    }
}

double DelayedError(const std::vector<float>& aIn, const std::vector<float>& aOut)
{
    const size_t lag = 2 * TZodTransform::Delay;
    double worst = 0;
    for (size_t i = lag; i < aOut.size(); ++i)
        worst = std::max(worst, double(std::fabs(aOut[i] - aIn[i - lag])));
    return worst;
}

// The two sides' coefficients and outputs, compared once.
double Mismatch(const std::vector<float>& aIn)
{
    TOurs ours;
    TFftwZod peer[2];
    std::vector<float> a(aIn.size()), b(aIn.size());
    double worst = 0;
    for (int s = 0; s < Steps; ++s) {
        const size_t at = 2 * size_t(s) * Step;
        for (int c = 0; c < 2; ++c) {
            ours.Forward(aIn.data() + at, c);
            peer[c].Forward(aIn.data() + at, c);
            const auto x = ours.Coefficients(c), y = peer[c].Coefficients();
            for (int k = 0; k < N; ++k)
                worst = std::max(worst, double(std::fabs(x[size_t(k)] - y[size_t(k)])));
            ours.Inverse(a.data() + at, c);
            peer[c].Inverse(b.data() + at, c);
        }
    }
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, double(std::fabs(a[i] - b[i])));
    return worst;
}

void Counters(benchmark::State& st, const std::vector<float>& aIn, const std::vector<float>& aOut)
{
    double sum = 0;
    for (const float v : aIn)
        sum += v;
    st.counters["x_realtime"] =
        benchmark::Counter(double(st.iterations()) * Frames / Rate, benchmark::Counter::kIsRate);
    st.counters["max_error"] = DelayedError(aIn, aOut);
    st.counters["input_sum"] = sum;
}

void OursZodTransform(benchmark::State& st)
{
    const std::vector<float> in = Input();
    if (const double m = Mismatch(in); m > 1e-5) {
        st.SkipWithError("ours and FFTW disagree");
        std::fprintf(stderr, "largest difference %g\n", m);
        return;
    }
    std::vector<float> out(in.size());
    TOurs ours;
    for (auto _ : st) {
        Run(ours, in, out);
        benchmark::DoNotOptimize(out.data());
    }
    Counters(st, in, out);
}

void FftwZodTransform(benchmark::State& st)
{
    const std::vector<float> in = Input();
    std::vector<float> out(in.size());
    TFftwZod peer[2];
    struct TBoth {
        TFftwZod* p;
        void Forward(const float* f, int c) { p[c].Forward(f, c); }
        void Inverse(float* f, int c) { p[c].Inverse(f, c); }
    } both{peer};
    for (auto _ : st) {
        Run(both, in, out);
        benchmark::DoNotOptimize(out.data());
    }
    Counters(st, in, out);
}

BENCHMARK(OursZodTransform)->Unit(benchmark::kMillisecond);
BENCHMARK(FftwZodTransform)->Unit(benchmark::kMillisecond);

}   // namespace

BENCHMARK_MAIN();
