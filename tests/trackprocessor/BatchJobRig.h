#pragma once
// Batch jobs made by hand as a batch element makes them: a sox-made source read lazily through a
// loader of the job's own, tracks with names and bounds, a template and a target folder; the
// filters they run are small engines of the test's own.
#include "audiofiles/ArvLoadSave.h"
#include "controls/TxtRscAdapter.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"
#include "trackprocessor/TrackProcessorBatchJob.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "support/Patience.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct TBatchRigTrack {
    int64_t Start = 0;
    int64_t Stop = 0;
    std::string Name;
};

// File's frames in a memory store that reads them only when asked; none when the file does not
// open. Info receives its rate, channels and length.
inline std::unique_ptr<TWavTmp> BatchRigSamples(const std::string& aFile, TWav& aInfo)
{
    std::unique_ptr<TWavLoad> loader;
    if (OpenAudioFile(aFile, aInfo, loader) != OpenOk)
        return nullptr;
    auto store = std::make_unique<TWavTmp>();
    if (!store->Open("", std::move(loader), false))
        return nullptr;
    return store;
}

// A job of File's tracks into Target (ending in "/"), WAV (format 0), no resampling.
inline std::unique_ptr<TTrackProcessorBatchCfgProcessParams>
BatchRigJob(const std::string& aFile, const std::vector<TBatchRigTrack>& aTracks, const std::string& aTarget)
{
    auto job = std::make_unique<TTrackProcessorBatchCfgProcessParams>();
    TWav info;
    job->Samples = BatchRigSamples(aFile, info);
    job->FileName = aFile;
    job->NumFrames = info.NumSamples;
    job->SourceRate = job->TargetRate = info.Frequency;
    job->Bits = 16;
    job->Stereo = info.Stereo;
    job->TargetPath = aTarget;
    for (const TBatchRigTrack& t : aTracks) {
        auto data = std::make_unique<TTrackProcessorTrackData>(nullptr);
        data->Start = t.Start;
        data->Stop = t.Stop;
        data->OutputName = t.Name;
        job->Tracks.push_back(std::move(data));
    }
    return job;
}

// Every frame at half its level: a filter whose result is easy to tell from its input.
inline TTaskResult BatchRigHalfGain(TFilterRun& aRun)
{
    aRun.ProcessFrames("half", TFilterRun::BlockFrames, [](TStereoSample& f) {
        f.Left *= 0.5f;
        f.Right *= 0.5f;
    });
    return aRun.Result();
}

// Holds its run until the run is told to stop.
inline TTaskResult BatchRigHoldUntilStopped(TFilterRun& aRun)
{
    while (aRun.ReportProgress("hold", aRun.Range().Start))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return aRun.Result();
}

// Runs the window thread's events until Done holds or only a hang would wait longer; Done's last
// answer.
inline bool BatchRigWaitFor(const std::function<bool()>& aDone)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(PatienceMs);
    while (!aDone() && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        // The workers get the cores meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return aDone();
}

// A log line without its date and time, and with Folder written as "<out>/".
inline std::string BatchRigLogLine(const std::string& aLine, const std::string& aFolder)
{
    // The stamp has as many words as the locale's short date and time.
    const QString now = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    const auto words = now.split(' ', Qt::SkipEmptyParts).size();
    std::string line = aLine;
    for (qsizetype i = 0; i < words; ++i)
        line.erase(0, line.find(' ') == std::string::npos ? line.size() : line.find(' ') + 1);
    for (size_t at; (at = line.find(aFolder)) != std::string::npos;)
        line.replace(at, aFolder.size(), "<out>/");
    return line;
}

// Whether a line of Log holds Part.
inline bool BatchRigLogged(const std::vector<std::string>& aLog, const std::string& aPart)
{
    return std::any_of(aLog.begin(), aLog.end(), [&](const std::string& l) { return l.find(aPart) != l.npos; });
}

// The lines of the log file the runs write into Folder, as BatchRigLogLine gives them.
inline std::vector<std::string> BatchRigLogFileLines(const std::string& aFolder)
{
    std::ifstream in(aFolder + "Aurivestra.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(BatchRigLogLine(line, aFolder));
    return lines;
}

inline std::string BatchRigBytes(const std::string& aFile)
{
    std::ifstream in(aFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The track processor's texts as the plan copies them.
class TBatchRigTexts {
public:
    TBatchRigTexts() : adapter(&owner, "arvtrackprocessor.txr") { adapter.Load(); }
    const TTxtRsc& Texts() const { return adapter; }

private:
    QWidget owner;
    TTxtRscAdapter adapter;
};
