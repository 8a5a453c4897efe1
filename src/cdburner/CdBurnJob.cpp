/*
 * Takes a burn from conversion through writing to the optional power-off, one phase starting the
 * next. The conversion runs on its own thread and only stores its result and raises a flag; a
 * timer on the job's side polls that flag, joins the thread, writes the table of contents and
 * starts the engine. The engine's end then leads to Finish or to PowerOff. Every ending goes
 * through Finish, which reports once and removes the folder.
 */
#include "cdburner/CdBurnJob.h"

#include "cdburner/CdTocWriter.h"
#include "cdburner/CdrdaoOutput.h"
#include "foundation/ArvShutdownComputer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A folder only this user can enter, for the converted files (they may be large: the temporary
// folder the user set for big files, else the system's).
std::string MakePrivateFolder(std::string& aWhy)
{
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "aurivestra-cdburn-XXXXXX").string();
    // mkdtemp replaces the X's in place and creates the folder with access for its owner only,
    // hence the writable buffer.
    if (error || !mkdtemp(pattern.data())) {
        aWhy = pattern + ": " + (error ? error.message() : std::string(std::strerror(errno)));
        return {};
    }
    return pattern;
}

int ConversionThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number is unknown.
    return cores == 0 ? 1 : int(cores);
}

}   // namespace

TCdBurnJob::TCdBurnJob(std::string aEngine, TCdBurnList aList, TCdBurnSettings aSettings, QObject* aParent)
    : QObject(aParent), engine(std::move(aEngine)), list(std::move(aList)), settings(std::move(aSettings))
{
    poll.setInterval(100);
    connect(&poll, &QTimer::timeout, this, [this] {
        if (conversionEnded) {
            // Stopped first, so that ConversionEnded, which joins the thread, runs once.
            poll.stop();
            ConversionEnded();
        } else if (OnProgress) {
            OnProgress(converter.Percent(), {});
        }
    });
}

TCdBurnJob::~TCdBurnJob()
{
    // What ends with the job reaches nobody any more.
    OnPhase = nullptr;
    OnProgress = nullptr;
    OnFinished = nullptr;
    // Cuts the process's signals, so that its end cannot call into a job being destroyed.
    if (powerOff)
        powerOff->disconnect();
    // The thread uses this object and writes into the folder, so it is cancelled and joined before
    // the folder is removed.
    converter.Cancel();
    if (conversion.joinable())
        conversion.join();
    write.reset();
    if (!folder.empty()) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

void TCdBurnJob::Start()
{
    // A job runs once; after Finish it cannot be started again.
    if (running || finished)
        return;
    std::string why;
    folder = MakePrivateFolder(why);
    if (folder.empty()) {
        Finish(TTaskResult::Failed(why));
        return;
    }
    running = true;
    SetPhase(TCdBurnPhase::Converting);
    std::vector<std::string> files;
    for (const TCdBurnTrack& track : list.Tracks)
        files.push_back(track.File);
    conversion = std::jthread([this, files = std::move(files)] {
        converted = std::make_unique<TTaskResult>(converter.Run(files, folder, ConversionThreads()));
        // Raised last, after the result is stored, so whoever sees the flag finds the result
        // complete.
        conversionEnded = true;
    });
    poll.start();
}

void TCdBurnJob::Cancel()
{
    if (!running)
        return;
    // Remembered so that a write ending early is told as cancelled, not as failed.
    cancelRequested = true;
    if (phase == TCdBurnPhase::Converting)
        converter.Cancel();
    else if (phase == TCdBurnPhase::Writing && write)
        write->Stop();
}

void TCdBurnJob::ConversionEnded()
{
    conversion.join();
    if (*converted != TTaskOutcome::Done) {
        Finish(*converted);
        return;
    }
    std::vector<TCdTocTrack> tracks;
    // The index is the one Run used for its target, so each entry names its own converted file.
    for (size_t i = 0; i < list.Tracks.size(); ++i)
        tracks.push_back({TCdAudioConverter::TrackFileName(i), list.Tracks[i].Title, list.Tracks[i].Artist});
    const std::string toc = (fs::path(folder) / TocFileName).string();
    std::ofstream file(toc, std::ios::binary | std::ios::trunc);
    file << CdTocText(list.Title, list.Artist, tracks, settings.Pauses);
    file.close();
    // Tested after close, since buffered text may fail to reach the disk only then.
    if (!file) {
        Finish(TTaskResult::Failed(toc + ": " + std::strerror(errno)));
        return;
    }
    StartWrite();
}

void TCdBurnJob::StartWrite()
{
    SetPhase(TCdBurnPhase::Writing);
    write = std::make_unique<TCdrdaoRun>(engine, WriteArguments(settings.Write, TocFileName));
    write->OnLine = [this](const std::string& aLine) {
        // A line without progress is passed on with -1 as its percent.
        if (OnProgress)
            OnProgress(ParseWriteProgress(aLine).value_or(-1), aLine);
    };
    write->OnFinished = [this](const TCdrdaoResult& aResult) {
        // Done is tested first: a write that completes in spite of a late cancel still counts as
        // burned.
        if (!aResult.Done)
            Finish(cancelRequested ? TTaskResult::Cancelled() : TTaskResult::Failed(aResult.Why));
        else if (settings.ShutDown)
            PowerOff();
        else
            Finish(TTaskResult::Done());
    };
    write->Start(folder);
}

void TCdBurnJob::PowerOff()
{
    SetPhase(TCdBurnPhase::PoweringOff);
    powerOff = RunPowerOffCommand([this](const TTaskResult& aResult) { Finish(aResult); });
}

void TCdBurnJob::Finish(const TTaskResult& aResult)
{
    if (finished)
        return;
    finished = true;
    running = false;
    if (!folder.empty()) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    if (OnFinished)
        OnFinished(aResult);
}

void TCdBurnJob::SetPhase(TCdBurnPhase aPhase)
{
    phase = aPhase;
    if (OnPhase)
        OnPhase(aPhase);
}
