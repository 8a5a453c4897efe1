// The display windows' hot path, one feed plus one redraw, beside FFmpeg's video filters drawing
// the same kind of picture. A minute of music-like stereo at 44.1 kHz is fed and redrawn 60 times
// a second into each window's off-screen picture at its default size; the figures are the CPU time
// per redraw and the share of one core that 60 redraws a second take. The peers render the same
// minute at 60 pictures a second to ffmpeg's null output (and sox draws one spectrogram column per
// picture); their time per picture is the whole process's wall time divided by the pictures.
// Counter: the column where the spectrum draws the peak of a 1 kHz probe.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "displays/ArvDisco.h"
#include "displays/ArvFFTDisplay3D.h"
#include "displays/ArvFFTDisplayMini.h"
#include "displays/ArvFFTdisplay.h"
#include "displays/ArvLissajousDisplay.h"
#include "displays/ArvOscilloscope.h"
#include "support/FloatWav.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

namespace {

constexpr int Rate = 44100;
constexpr int Seconds = 60;
constexpr int PicturesPerSecond = 60;
constexpr int Pictures = Seconds * PicturesPerSecond;
constexpr int Step = Rate / PicturesPerSecond;   // frames between two pictures
constexpr int Headroom = 16384;                  // the most frames one feed reads

const std::vector<TStereoSample>& Minute()
{
    static const std::vector<TStereoSample> frames = [] {
        const std::vector<float> x = MusicLikeStereo(int64_t(Seconds) * Rate + Headroom, Rate);
        std::vector<TStereoSample> f(x.size() / 2);
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = {x[2 * i], x[2 * i + 1]};
        return f;
    }();
    return frames;
}

double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs Picture for each of the minute's pictures; the counters are per picture.
template <class TPicture>
void EachPicture(benchmark::State& aState, TPicture aPicture)
{
    // Made before the clock starts: the first window measured must not pay for the signal.
    const std::vector<TStereoSample>& minute = Minute();
    double cpu = 0;
    for (auto _ : aState) {
        const double start = ProcessSeconds();
        for (int k = 0; k < Pictures; ++k)
            aPicture(minute.data() + size_t(k) * Step, int64_t(minute.size()) - int64_t(k) * Step);
        cpu += ProcessSeconds() - start;
    }
    const double perPicture = cpu / double(aState.iterations()) / Pictures;
    aState.counters["cpu_ms_per_redraw"] = perPicture * 1000;
    aState.counters["core_share_at_60hz"] = perPicture * PicturesPerSecond;
}

void Spectrum(benchmark::State& aState)
{
    TFFTDisplayForm form(nullptr);
    form.resize(500, 300);
    form.show();
    form.SetFrequency(Rate);
    EachPicture(aState,
                [&](const TStereoSample* aFrames, int64_t aCount) { form.FeedFromBuffer(aFrames, aCount, true); });
    // The probe: a 1 kHz tone, then the column of the curve's topmost pixel.
    std::vector<TStereoSample> probe(4096);
    for (size_t i = 0; i < probe.size(); ++i) {
        const float v = 0.5f * float(std::sin(2 * 3.14159265358979 * 1000 * double(i) / Rate));
        probe[i] = {v, v};
    }
    form.Reset(true);
    for (int i = 0; i < 40; ++i)
        form.FeedFromBuffer(probe.data(), int64_t(probe.size()), false);
    const QImage& picture = form.Bitmap();
    int column = -1;
    for (int y = 0; y < picture.height() && column < 0; ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) == 0xFF00FFFF) {
                column = x;
                break;
            }
    aState.counters["probe_1khz_column"] = column;
    aState.counters["probe_1khz_expected"] = std::nearbyint(picture.width() * std::log10(9 * 93.0 / 2048 + 1));
}

void Oscilloscope(benchmark::State& aState)
{
    TOscilloscopeDisplayForm form(nullptr);
    form.resize(500, 200);
    form.show();
    form.SetFrequency(Rate);
    EachPicture(aState, [&](const TStereoSample* aFrames, int64_t aCount) { form.FeedFromBuffer(aFrames, aCount); });
}

void XYDisplay(benchmark::State& aState)
{
    TLissajousDisplay form(nullptr);
    form.resize(256, 256);
    form.show();
    EachPicture(aState, [&](const TStereoSample* aFrames, int64_t) { form.FeedFromBuffer(aFrames, 1024); });
}

void MiniSpectrum(benchmark::State& aState)
{
    TFFTDisplayMini mini;
    QImage picture(TFFTDisplayMini::PictureWidth, TFFTDisplayMini::PictureHeight, QImage::Format_RGB32);
    EachPicture(aState, [&](const TStereoSample* aFrames, int64_t aCount) {
        mini.FeedFromBuffer(aFrames, aCount);
        mini.Paint(picture);
    });
}

void Disco(benchmark::State& aState)
{
    TDiscoForm form(nullptr);
    form.resize(500, 300);
    form.show();
    EachPicture(aState, [&](const TStereoSample* aFrames, int64_t) { form.FeedFromBuffer(aFrames, Step); });
}

// 256 points, 100 rows, 500 x 500: one spectrum and one whole picture per redraw.
void Spectrum3D(benchmark::State& aState)
{
    TFFTDisplay3DForm form(nullptr);
    form.resize(500, 500);
    form.show();
    form.SetFrequency(Rate);
    EachPicture(aState, [&](const TStereoSample* aFrames, int64_t aCount) {
        form.FeedFromBuffer(aFrames, aCount, false, true);
        form.Redraw();
    });
}

// The minute as a float WAV for the peers, written once.
const std::string& MinuteWav()
{
    static const TTempDir dir;
    static const std::string file = [] {
        const std::string f = dir.File("minute.wav");
        std::vector<TStereoSample> frames(Minute().begin(), Minute().begin() + int64_t(Seconds) * Rate);
        return WriteStereoFloatWav(f, Rate, frames) ? f : std::string();
    }();
    return file;
}

void Peer(benchmark::State& aState, const std::string& aProgram, const std::vector<std::string>& aArgs)
{
    if (!HaveTool(aProgram) || MinuteWav().empty()) {
        aState.SkipWithError((aProgram + " is not installed or the input could not be written").c_str());
        return;
    }
    double wall = 0;
    for (auto _ : aState) {
        QElapsedTimer timer;
        timer.start();
        const TToolResult r = RunTool(aProgram, aArgs, 600000);
        wall += double(timer.nsecsElapsed()) * 1e-9;
        if (r.ExitCode != 0) {
            aState.SkipWithError((aProgram + " failed: " + r.Err.substr(0, 300)).c_str());
            return;
        }
    }
    const double perPicture = wall / double(aState.iterations()) / Pictures;
    aState.counters["wall_ms_per_picture"] = perPicture * 1000;
    aState.counters["core_share_at_60hz"] = perPicture * PicturesPerSecond;
}

void FFmpegFilter(benchmark::State& aState, const std::string& aFilter)
{
    Peer(aState, "ffmpeg",
         {"-v", "error", "-nostdin", "-i", MinuteWav(), "-filter_complex", aFilter + ",fps=60", "-f", "null", "-"});
}

void PeerShowfreqs(benchmark::State& aState) { FFmpegFilter(aState, "showfreqs=s=500x300:win_size=4096"); }
void PeerShowwaves(benchmark::State& aState) { FFmpegFilter(aState, "showwaves=s=500x200:rate=60"); }
void PeerAvectorscope(benchmark::State& aState)
{
    FFmpegFilter(aState, "avectorscope=s=256x256:mode=lissajous_xy:rate=60");
}
void PeerShowspectrumScroll(benchmark::State& aState) { FFmpegFilter(aState, "showspectrum=s=500x500:slide=scroll"); }
void PeerSoxSpectrogram(benchmark::State& aState)
{
    const TTempDir dir;
    Peer(aState, "sox",
         {MinuteWav(), "-n", "spectrogram", "-x", std::to_string(Pictures), "-y", "257", "-o",
          dir.File("spectrogram.png")});
}

BENCHMARK(Spectrum)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Oscilloscope)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(XYDisplay)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(MiniSpectrum)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Disco)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Spectrum3D)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PeerShowfreqs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PeerShowwaves)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PeerAvectorscope)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PeerShowspectrumScroll)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PeerSoxSpectrogram)->Unit(benchmark::kMillisecond)->Iterations(1);

}   // namespace

int main(int argc, char** argv)
{
    // The windows read their settings: from a folder of the benchmark's own, never the user's.
    const TTestHome home;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
