#pragma once
// What the effect benchmarks over one hour share: their folder beside the other temporary
// files, the timed run of ours over the hour in the sample store and of the peer over the hour
// as a WAVE file, and the level counters of what each made, ours read from the store and the
// peer's from FFmpeg's astats report.
#include <benchmark/benchmark.h>

#include "HourOfMusic.h"
#include "ProcessCpu.h"

#include "filterengines/base/ArvFilterFormRun.h"
#include "samplestore/WavTmp.h"
#include "support/Tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

// $TMPDIR (or /tmp) / Name, made once.
inline std::filesystem::path HourBenchFolder(const std::string& aName)
{
    const char* tmp = std::getenv("TMPDIR");
    std::filesystem::path p = std::filesystem::path(tmp ? tmp : "/tmp") / aName;
    std::filesystem::create_directories(p);
    return p;
}

// rms_db and peak_db of frames 0 .. Frames - 1 of Store, both channels together.
inline void CountStoreLevels(benchmark::State& aState, TWavTmp& aStore, int64_t aFrames)
{
    double sum = 0, peak = 0;
    for (int64_t i = 0; i < aFrames; ++i) {
        const TStereoSample f = aStore.GetFrame(i);
        sum += double(f.Left) * f.Left + double(f.Right) * f.Right;
        peak = std::max({peak, double(std::fabs(f.Left)), double(std::fabs(f.Right))});
    }
    aState.counters["rms_db"] = 10 * std::log10(sum / double(2 * aFrames));
    aState.counters["peak_db"] = 20 * std::log10(peak);
}

// The overall figure Name (such as "RMS level dB") of astats' report.
inline double AstatsOverall(const std::string& aLog, const std::string& aName)
{
    const size_t overall = aLog.rfind("Overall");
    std::smatch m;
    const std::string tail = overall == std::string::npos ? std::string() : aLog.substr(overall);
    return std::regex_search(tail, m, std::regex(aName + ": *(-?[0-9.]+|-inf)")) ? std::atof(m[1].str().c_str()) : NAN;
}

// The first column (both channels together) of the figure Name (such as "RMS lev dB") of sox's
// stats report.
inline double SoxStatsOverall(const std::string& aLog, const std::string& aName)
{
    std::smatch m;
    return std::regex_search(aLog, m, std::regex(aName + R"(\s+(-?[0-9.]+|-inf))")) ? std::atof(m[1].str().c_str())
                                                                                    : NAN;
}

// rms_db and peak_db of FFmpeg's astats report.
inline void CountAstatsLevels(benchmark::State& aState, const std::string& aLog)
{
    aState.counters["rms_db"] = AstatsOverall(aLog, "RMS level dB");
    aState.counters["peak_db"] = AstatsOverall(aLog, "Peak level dB");
}

inline constexpr int64_t EffectHourFrames = int64_t(HourSeconds) * HourRate;

// Our filter Run over the music-like hour, written into a store in Folder and processed in
// place: its CPU seconds (cpu_s) and the levels of what it made.
inline void RunOursOverHour(benchmark::State& aState, const std::filesystem::path& aFolder,
                            const std::function<TTaskResult(TFilterRun& aRun)>& aRun)
{
    TWavTmp store;
    if (!store.Open(aFolder.string(), nullptr, false)) {
        aState.SkipWithError("the sample store could not be opened");
        return;
    }
    const TSignalLoader::TFrameFunction music = MusicLike(HourRate);
    for (int64_t i = 0; i < EffectHourFrames; ++i)
        store.PutFrame(i, music(i));
    double cpu = 0;
    for (auto _ : aState) {
        TNoProgress sink;
        TFilterRun run(store, {0, EffectHourFrames - 1}, {true, {true, true}}, sink);
        const double start = ProcessCpuSeconds();
        const TTaskResult result = aRun(run);
        cpu += ProcessCpuSeconds() - start;
        if (result != TTaskOutcome::Done) {
            aState.SkipWithError(("the run failed: " + result.Reason()).c_str());
            return;
        }
    }
    aState.counters["cpu_s"] = cpu / double(aState.iterations());
    CountStoreLevels(aState, store, EffectHourFrames);
}

// The ffmpeg program over Source (the hour as a WAVE file; empty when it could not be made) with
// the arguments Args makes of it and of filters to append: its CPU seconds (cpu_s), then the
// levels of its output in a run of its own, so that the measuring is not counted.
inline void RunFFmpegHourPeer(
    benchmark::State& aState, const std::string& aSource,
    const std::function<std::vector<std::string>(const std::string& aSource, const std::string& aMoreFilters)>& aArgs)
{
    if (!HaveTool("ffmpeg") || aSource.empty()) {
        aState.SkipWithError("ffmpeg is missing, or the hour could not be written");
        return;
    }
    double cpu = 0;
    for (auto _ : aState) {
        const double start = ChildCpuSeconds();
        const TToolResult r = RunTool("ffmpeg", aArgs(aSource, ""), 3600000);
        cpu += ChildCpuSeconds() - start;
        if (r.ExitCode != 0) {
            aState.SkipWithError(("ffmpeg failed: " + r.Err).c_str());
            return;
        }
    }
    const TToolResult levels = RunTool("ffmpeg", aArgs(aSource, ",astats=measure_perchannel=none"), 3600000);
    aState.counters["cpu_s"] = cpu / double(aState.iterations());
    CountAstatsLevels(aState, levels.Err);
}
