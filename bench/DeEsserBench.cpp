// The de-esser filter's offline run (the default settings) over one hour of music-like 44.1 kHz
// stereo, from the sample store back into it, beside FFmpeg's deesser as a program on the same
// hour as a WAVE file, with its defaults.
// cpu_s: CPU seconds of the whole hour (ours: this process; the peer: the program).
// rms_db, peak_db: level of the processed hour, both channels together.
#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include "EffectHour.h"

#include "effects/deesser/ArvFilterDeEsserEngine.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path Folder()
{
    static const fs::path folder = HourBenchFolder("aurivestra-deesser-bench");
    return folder;
}

void DeEsserOffline(benchmark::State& aState)
{
    RunOursOverHour(aState, Folder(), [](TFilterRun& aRun) {
        TDeEsserFilterEngine engine;
        engine.SetSampleRate(HourRate);
        engine.Apply(TDeEsserSettings{});
        return engine.Run(aRun, EffectHourFrames, "");
    });
}

std::vector<std::string> PeerArgs(const std::string& aSource, const std::string& aMoreFilters)
{
    return {"-hide_banner", "-nostdin", "-i", aSource, "-af", "deesser" + aMoreFilters, "-f", "null", "-"};
}

void FFmpegDeEsser(benchmark::State& aState) { RunFFmpegHourPeer(aState, HourOfMusicWav(Folder()), PeerArgs); }

}   // namespace

BENCHMARK(DeEsserOffline)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(FFmpegDeEsser)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) { return RunBenchmarksWithQt(argc, argv); }
