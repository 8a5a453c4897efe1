#pragma once
// The settings of one track-processor session that hold for all its tracks: what a new wizard
// takes from the defaults (output format and mode, naming, resampling, scan, burning, the options
// and chain of new tracks) and what only a session keeps (source files, target folder, output
// names, pre-processing, the range of the run). The wizard's pages edit it in place; a session
// file stores it.
#include "trackprocessor/ArvTrackProcessorDefaults.h"
#include "trackprocessor/PreProcessSettings.h"

#include <cstdint>
#include <string>
#include <vector>

struct TTrackProcessorSettings : TTrackProcessorDefaults {
    // The tracks are whole source files rather than ranges of the document.
    bool FileMode = false;
    // Ends with "/" when not empty.
    std::string TargetFolder;
    // Some track carries an output name of its own, which then replaces the numbered name.
    bool UseOutputFileNames = false;
    // Replaces characters that a file name cannot hold; below 32 they are removed instead.
    char ReplaceChar = 1;
    // The first track number proposed to the track identifier.
    int32_t NextTrackNumber = 1;
    bool CopyTitleToAllTracks = false;
    bool CopyArtistToAllTracks = false;
    // The speed correction is PreProcess.Resample with its index and percentage; the scale is
    // always off here (AutoScale false, AutoScalePercent -1): the tracks are scaled per track.
    TPreProcessSettings PreProcess;
    // The run's range, in track numbers counted from TrackStartNr.
    int32_t FromTrack = 1;
    int32_t ToTrack = 1;
    // The files appended into the document, in order.
    std::vector<std::string> SourceFiles;
    // The saved burn list, which the session's runs fill; empty: a burn writes a temporary one.
    std::string KCDFile;
    // The saved burn list no longer matches the tracks (not kept in a session).
    bool BurnListStale = false;
};

// Pre-processing as the track processor keeps it: the scale off with a percentage of -1, so that
// it is never written, since the tracks are scaled one by one.
TPreProcessSettings WithoutPreProcessScale(TPreProcessSettings aSettings);

// A new wizard's settings: the defaults with the pre-processing read from its own section.
TTrackProcessorSettings SettingsFromDefaults(const TTrackProcessorDefaults& aDefaults,
                                             const TPreProcessSettings& aPreProcess);
