// The track splitter beside FFmpeg's silencedetect on the same synthetic record sides, in one run.
// Each side holds 8 to 12 songs of a music-like signal with fades and pauses of 1.5 to 4 s, with
// surface noise (-45 or -35 dBFS), crackle and rumble over the whole side; one side has a quiet
// passage inside a song that must not be cut. The true pauses are known. A pause counts as found
// when a cut lies in it or within 0.5 s of it; every other cut is a false cut. The splitter runs
// with the same settings on every side (automatic threshold, pause 1 s, minimum track 30 s); for
// silencedetect the benchmark tries thresholds from -80 to -10 dB and minimum silences of 0.5 and
// 1 s on each side and keeps the best (most pauses found less false cuts), which favours the peer.
// Its cut is the middle of each silence between sounds. Speed is a multiple of real time in CPU
// seconds, so a busy machine does not blur it: the splitter's thread time, and for the peer the
// user and system time of the ffmpeg program (started without a shell, on a float WAV written
// beforehand; the splitter's time includes no reading either). x_wall is the same by the clock.
#include <benchmark/benchmark.h>

#include "ProcessCpu.h"

#include <QCoreApplication>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "support/FloatWav.h"
#include "support/RecordSide.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "trackprocessor/TrackSplit.h"

namespace {

constexpr double Tolerance = 0.5;   // seconds beside a pause

struct TSideCase {
    const char* Name;
    TRecordSideRecipe Recipe;
};

TRecordSideRecipe Side(int aSongs, double aNoiseDb, uint32_t aSeed, int aQuietSong = -1)
{
    TRecordSideRecipe r;
    r.Songs = aSongs;
    r.MinSongSeconds = 40;
    r.MaxSongSeconds = 110;
    r.LeadInSeconds = 1.5;
    r.LeadOutSeconds = 3;
    r.NoiseDb = aNoiseDb;
    r.Crackle = r.Rumble = true;
    r.QuietSong = aQuietSong;
    r.QuietSeconds = 6;
    r.QuietDb = -36;
    r.Seed = aSeed;
    return r;
}

const std::vector<TSideCase>& Sides()
{
    static const std::vector<TSideCase> sides = {
        {"noise45_10songs", Side(10, -45, 11)},        {"noise45_12songs", Side(12, -45, 12)},
        {"noise45_quietpassage", Side(9, -45, 13, 4)}, {"noise35_10songs", Side(10, -35, 14)},
        {"noise35_8songs", Side(8, -35, 15)},
    };
    return sides;
}

// The side in use and its WAV file; the next side replaces both, so only one is held at a time.
struct TCurrentSide {
    int Index = -1;
    TRecordSide Side;
    std::unique_ptr<TTempDir> Dir;
    std::string Wav;
    uint32_t Checksum = 0;
};

const TCurrentSide& Current(int aIndex)
{
    static TCurrentSide current;
    if (current.Index != aIndex) {
        current.Side = MakeRecordSide(Sides()[size_t(aIndex)].Recipe);
        current.Dir = std::make_unique<TTempDir>();
        current.Wav = current.Dir->File("side.wav");
        if (!WriteStereoFloatWav(current.Wav, current.Side.Rate, current.Side.Frames))
            current.Wav.clear();
        // FNV-1a over every 97th frame, so that figures of different runs compare.
        uint32_t h = 2166136261u;
        for (size_t i = 0; i < current.Side.Frames.size(); i += 97) {
            unsigned char bytes[sizeof(TStereoSample)];
            std::memcpy(bytes, &current.Side.Frames[i], sizeof bytes);
            for (const unsigned char b : bytes)
                h = (h ^ b) * 16777619u;
        }
        current.Checksum = h;
        current.Index = aIndex;
    }
    return current;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct TRow {
    std::string Side, Who;
    TSplitScore Score;
    int Pauses = 0;
    double Speed = 0, WallSpeed = 0;
    std::string Note;
};
std::vector<TRow>& Rows()
{
    static std::vector<TRow> rows;
    return rows;
}

// Seconds: CPU and wall time of all iterations.
void Report(benchmark::State& aState, const TCurrentSide& aSide, const TSplitScore& aScore, double aCpuSeconds,
            double aWallSeconds, TRow aRow)
{
    aState.counters["pauses"] = double(aSide.Side.Pauses.size());
    aState.counters["found"] = aScore.Found;
    aState.counters["missed"] = aScore.Missed;
    aState.counters["false_cuts"] = aScore.FalseCuts;
    aState.counters["input_crc"] = aSide.Checksum;
    const double audio = aSide.Side.Seconds() * double(aState.iterations());
    aState.counters["x_realtime"] = audio / aCpuSeconds;
    aState.counters["x_wall"] = audio / aWallSeconds;
    aRow.Speed = audio / aCpuSeconds;
    aRow.WallSpeed = audio / aWallSeconds;
    aRow.Score = aScore;
    aRow.Pauses = int(aSide.Side.Pauses.size());
    Rows().push_back(std::move(aRow));
}

void Splitter(benchmark::State& aState, int aSide, bool aAuto)
{
    const TCurrentSide& side = Current(aSide);
    const std::vector<TStereoSample>& frames = side.Side.Frames;
    std::vector<int64_t> cuts;
    double cpu = 0, wall = 0;
    for (auto _ : aState) {
        const double cpu0 = ThreadCpuSeconds(), wall0 = WallSeconds();
        TTrackSplit split;
        split.SetSampleRate(side.Side.Rate);
        split.SetPauseLength(1000);
        split.MinTrackLength = 30000;
        split.AutoTrigger = aAuto;
        for (size_t at = 0; at < frames.size(); at += 4095)
            split.AddFrames(std::span(frames).subspan(at, std::min<size_t>(4095, frames.size() - at)));
        split.Finish();
        cuts.clear();
        for (int32_t i = 1; i < split.GetTrackCount(); ++i)
            cuts.push_back(split.GetTrackStart(i));
        benchmark::DoNotOptimize(cuts.data());
        cpu += ThreadCpuSeconds() - cpu0;
        wall += WallSeconds() - wall0;
        aState.SetIterationTime(ThreadCpuSeconds() - cpu0);
    }
    Report(
        aState, side, ScoreCuts(side.Side, cuts, Tolerance), cpu, wall,
        {Sides()[size_t(aSide)].Name, aAuto ? "splitter, auto threshold" : "splitter, fixed -50 dB", {}, 0, 0, 0, ""});
}

// Better: more pauses found less false cuts; on a tie fewer false cuts.
bool Better(const TSplitScore& a, const TSplitScore& b)
{
    const int va = a.Found - a.FalseCuts, vb = b.Found - b.FalseCuts;
    return va != vb ? va > vb : a.FalseCuts < b.FalseCuts;
}

void SilenceDetect(benchmark::State& aState, int aSide)
{
    if (!HaveTool("ffmpeg")) {
        aState.SkipWithError("ffmpeg is not installed");
        return;
    }
    const TCurrentSide& side = Current(aSide);
    if (side.Wav.empty()) {
        aState.SkipWithError("the side's WAV file could not be written");
        return;
    }
    const double seconds = side.Side.Seconds();
    // The best settings for this side, chosen with the true pauses known: every 5 dB, then 2.5 dB
    // either side of the best.
    double bestDb = 0, bestMin = 0;
    TSplitScore best{-1, 0, 1 << 30};
    const auto tryOne = [&](double aDb, double aMin) {
        const TSilenceDetect r = RunSilenceDetect(side.Wav, aDb, aMin, seconds);
        if (r.ExitCode != 0)
            return false;
        const TSplitScore s = ScoreCuts(side.Side, SilenceCuts(r, seconds, side.Side.Rate), Tolerance);
        if (best.Found < 0 || Better(s, best)) {
            best = s;
            bestDb = aDb;
            bestMin = aMin;
        }
        return true;
    };
    bool ran = true;
    for (const double minSeconds : {0.5, 1.0})
        for (double db = -80; db <= -10 && ran; db += 5)
            ran = tryOne(db, minSeconds);
    const double coarseDb = bestDb, coarseMin = bestMin;
    ran = ran && tryOne(coarseDb - 2.5, coarseMin) && tryOne(coarseDb + 2.5, coarseMin);
    if (!ran) {
        aState.SkipWithError("ffmpeg failed");
        return;
    }
    TSplitScore score;
    double cpu = 0, wall = 0;
    for (auto _ : aState) {
        const double cpu0 = ChildCpuSeconds(), wall0 = WallSeconds();
        const TSilenceDetect r = RunSilenceDetect(side.Wav, bestDb, bestMin, seconds);
        cpu += ChildCpuSeconds() - cpu0;
        wall += WallSeconds() - wall0;
        aState.SetIterationTime(ChildCpuSeconds() - cpu0);
        if (r.ExitCode != 0) {
            aState.SkipWithError(("ffmpeg failed: " + r.Err).c_str());
            return;
        }
        score = ScoreCuts(side.Side, SilenceCuts(r, seconds, side.Side.Rate), Tolerance);
    }
    aState.counters["threshold_db"] = bestDb;
    aState.counters["min_silence_s"] = bestMin;
    char note[64];
    std::snprintf(note, sizeof note, "n=%.1f dB, d=%.1f s", bestDb, bestMin);
    Report(aState, side, score, cpu, wall,
           {Sides()[size_t(aSide)].Name, "silencedetect, best per side", {}, 0, 0, 0, note});
}

void PrintTable()
{
    std::printf("\n| side | detector | pauses | found | missed | false cuts | x real time (CPU) | x real time (wall) | "
                "note |\n|---|---|---|---|---|---|---|---|---|\n");
    for (const TRow& r : Rows())
        std::printf("| %s | %s | %d | %d | %d | %d | %.0f | %.0f | %s |\n", r.Side.c_str(), r.Who.c_str(), r.Pauses,
                    r.Score.Found, r.Score.Missed, r.Score.FalseCuts, r.Speed, r.WallSpeed, r.Note.c_str());
}

}   // namespace

int main(int argc, char** argv)
{
    // The outside program runs through Qt's process class.
    QCoreApplication app(argc, argv);
    for (int i = 0; i < int(Sides().size()); ++i) {
        const std::string name = Sides()[size_t(i)].Name;
        benchmark::RegisterBenchmark(("Splitter/" + name).c_str(), [i](benchmark::State& s) { Splitter(s, i, true); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(2);
        benchmark::RegisterBenchmark(("SplitterFixedTrigger/" + name).c_str(),
                                     [i](benchmark::State& s) { Splitter(s, i, false); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark(("SilenceDetect/" + name).c_str(),
                                     [i](benchmark::State& s) { SilenceDetect(s, i); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(2);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
