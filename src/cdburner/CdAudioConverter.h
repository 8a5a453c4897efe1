#pragma once
// Turns the files of a burn list, in any format the program reads, into the 44.1 kHz 16-bit
// stereo WAV files an audio CD is written from, several at once on threads of their own.
#include "platform/TaskProgress.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

class TCdAudioConverter {
public:
    // Converts Sources[i] into Folder/TrackFileName(i), on up to Threads threads, and returns
    // when all are done. The first failure stops the rest and is told with its file; a cancel
    // ends the run as cancelled.
    TTaskResult Run(const std::vector<std::string>& aSources, const std::string& aFolder, int aThreads);
    // Both may be called from any thread while Run runs.
    void Cancel() noexcept { cancel = true; }
    int Percent() const noexcept;

    static std::string TrackFileName(size_t aIndex);   // "track01.wav", ...

private:
    std::atomic<bool> cancel{false};
    std::atomic<int64_t> percentPoints{0};   // the percent of every track, added up
    std::atomic<size_t> tracks{0};
};

// One file to CD audio; the target is written beside itself and appears only complete.
TTaskResult ConvertToCdAudio(const std::string& aSource, const std::string& aTarget, TProgressSink& aSink);
