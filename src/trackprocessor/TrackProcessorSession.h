#pragma once
// Track-processor session files (".ktp"): everything a wizard needs to take a job up again, in
// ini form. [Session] holds the settings of the whole session and where its audio comes from,
// [Session.Preprocess] the pre-processing, and [Track0001] on one section per track.
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"

#include <cstdint>
#include <string>
#include <vector>

class TCustomIniReader;

// Files larger than this are no sessions of ours and are not read.
inline constexpr int64_t MaxSessionFileBytes = int64_t(16) << 20;
inline constexpr int MaxSessionTracks = 9999;
// The output modes: new track files, backup and overwrite, overwrite, copy under the source names.
inline constexpr int SessionFileModeCount = 4;

// Where a session's recording comes from, besides the settings and the tracks.
struct TTrackProcessorSessionSource {
    // Where the recording comes from (not written in file mode): one file or "CDROM: ..." text,
    // or the appended files in order. Names are full paths; on reading, a bare name has been
    // given the session's folder.
    std::vector<std::string> SampleFiles;
};

// "CDROM: name | frames | volume | description", the volume in percent with one decimal in C form.
std::string CDSourceText(const std::string& aDiscName, int64_t aFrames, double aVolumePercent,
                         const std::string& aDescription);
// The name the first six characters read "cdrom:", any case.
bool IsCDSource(const std::string& aSampleFile);

// Writes the session into FileName: into a new file beside it that then replaces it in one step,
// so a failure leaves the old file as it was. Writing a track's tags clears their modified
// marks. Empty when written, else why not.
std::string WriteSessionFile(const std::string& aFileName, const TTrackProcessorSettings& aSettings,
                             TTrackProcessorTracks& aTracks, const TTrackProcessorSessionSource& aSource);

// What the reader gives: Read, or why the file is refused.
enum class TSessionReadResult { Read, Unreadable, TooLarge, InvalidId };

struct TTrackProcessorSessionContents {
    TTrackProcessorSettings Settings;
    TTrackProcessorTracks Tracks;
    TTrackProcessorSessionSource Source;
};

// Reads a session over Contents, which the caller fills with the wizard's current settings: a key
// the file lacks, or whose value is no number, takes the value of the same name in Defaults (the
// target folder: DefaultTargetDir). A burn speed of 0 and below and a pre-processing scale leave
// Contents as it was. FormatCount is the number of output formats the wizard offers.
TSessionReadResult ReadSessionFile(const std::string& aFileName, const TTrackProcessorDefaults& aDefaults,
                                   const std::string& aDefaultTargetDir, int aFormatCount,
                                   TTrackProcessorSessionContents& aContents);
// The same over a session already in memory; FileName gives its folder.
TSessionReadResult ReadSession(const TCustomIniReader& aIni, const TTrackProcessorDefaults& aDefaults,
                               const std::string& aDefaultTargetDir, int aFormatCount,
                               TTrackProcessorSessionContents& aContents);
