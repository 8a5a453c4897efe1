#pragma once
// The CD burner's list of tracks (".kcd"): an ini file with the disc's title and artist under
// [CD] and each track's file, title and artist under [Track01] .. [Track99]. A list is made new
// or appended to; a file that the list names already is written again only when the duplicate
// question says so.
#include "platform/TaskProgress.h"

#include <functional>
#include <string>
#include <vector>

struct TTrackProcessorSettings;
class TTrackProcessorTracks;

inline constexpr int MaxBurnListTracks = 99;

class TArvCDBurnList {
public:
    // The message-box answers the duplicate question takes.
    static constexpr int AnswerYes = 6;      // write the entry again
    static constexpr int AnswerNo = 7;       // leave it out
    static constexpr int AnswerCancel = 2;   // stop, the file stays as it was
    // Asked for a file the list holds already; Answer comes in as AnswerYes.
    using TDuplicateEvent = std::function<void(TArvCDBurnList& aSender, const std::string& aFileName, int& aAnswer)>;

    // Written into [CD] of a new list.
    std::string DiscTitle;
    std::string DiscArtist;

    // Appends one track; the number of tracks afterwards.
    int AddTrack(const std::string& aFileName, const std::string& aTitle, const std::string& aArtist);
    int Count() const { return int(files.size()); }

    // Writes the list into FileName, new or appended. Cancelled when the duplicate question was
    // answered with Cancel, Failed with the reason when the file could not be written; either way
    // the file is left as it was. Without a handler a duplicate is left out.
    TTaskResult WriteList(const std::string& aFileName, bool aAppend, const TDuplicateEvent& aOnDuplicate);
    // How many tracks the last write had to leave out because the list was full.
    int LeftOut() const { return leftOut; }

private:
    std::vector<std::string> files, titles, artists;
    int leftOut = 0;
};

// [TrackNN] for N from 1 to 99.
std::string BurnListSection(int aNumber);

// The tracks' target files with their titles and artists: each from the ID3v2 tag when it
// holds one, else from the ID3v1 tag. Extension is the output format's, with its dot.
TArvCDBurnList MakeBurnList(const TTrackProcessorSettings& aSettings, const TTrackProcessorTracks& aTracks,
                            const std::string& aExtension);
