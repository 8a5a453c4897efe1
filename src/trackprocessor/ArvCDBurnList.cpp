/*
 * Gathers files with their titles and artists and writes them as numbered sections of an ini file,
 * either as a new list or behind the tracks already there. Writing goes in two passes: the first
 * settles what happens to each duplicate, the second numbers and stores the accepted tracks.
 * MakeBurnList fills such a list from the track processor's target files and tags.
 */
#include "trackprocessor/ArvCDBurnList.h"

#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "foundation/CacheIniFile.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr char CDSection[] = "CD";

// The ID3v2 field when that tag holds it, else the ID3v1 field.
template <typename V2Field, typename V1Field>
std::string TagText(const TTrackProcessorTrack& aTrack, V2Field aV2, V1Field aV1)
{
    if (aTrack.ID3v2) {
        if (std::string text = ((*aTrack.ID3v2).*aV2)(); !text.empty())
            return text;
    }
    return aTrack.ID3v1 ? ((*aTrack.ID3v1).*aV1)() : std::string();
}

}   // namespace

// Pads to two digits: 7 gives "Track07", 12 gives "Track12". Reading and writing both build the
// name here, so they agree.
std::string BurnListSection(int aNumber)
{
    char name[16];
    std::snprintf(name, sizeof name, "Track%02d", aNumber);
    return name;
}

// The three lists run in parallel: one index means the same track in each, so they must grow
// together.
int TArvCDBurnList::AddTrack(const std::string& aFileName, const std::string& aTitle, const std::string& aArtist)
{
    files.push_back(aFileName);
    titles.push_back(aTitle);
    artists.push_back(aArtist);
    return Count();
}

TTaskResult TArvCDBurnList::WriteList(const std::string& aFileName, bool aAppend, const TDuplicateEvent& aOnDuplicate)
{
    leftOut = 0;
    TCacheIniFile ini(aFileName);
    int highest = 0;
    std::vector<std::string> present;
    if (aAppend) {
        // The scan does not stop at a gap. With sections 1, 2 and 5 present, highest becomes 5 and
        // the next track is written as 6; numbers 3 and 4 stay free.
        for (int n = 1; n <= MaxBurnListTracks; ++n) {
            const std::string section = BurnListSection(n);
            if (!ini.SectionExists(section))
                continue;
            highest = n;
            present.push_back(ini.ReadString(section, "File", ""));
        }
    }
    // Every answer is known before the file is touched: Cancel must leave it as it was.
    const int taken = std::min(Count(), MaxBurnListTracks);
    std::vector<int> answers(size_t(taken), AnswerYes);
    for (int i = 0; i < taken; ++i) {
        const std::string& file = files[size_t(i)];
        if (aAppend) {
            if (std::find(present.begin(), present.end(), file) != present.end()) {
                // Without a handler a duplicate is skipped. With one, the answer starts as Yes, so
                // a handler that leaves it alone lets the file in again.
                int answer = AnswerNo;
                if (aOnDuplicate) {
                    answer = AnswerYes;
                    aOnDuplicate(*this, file, answer);
                }
                answers[size_t(i)] = answer;
            } else {
                // Remembered as well, so a file that occurs twice among the new tracks is a
                // duplicate the second time.
                present.push_back(file);
            }
        }
        if (answers[size_t(i)] == AnswerCancel)
            return TTaskResult::Cancelled();
    }
    // Appending leaves the disc's title and artist in the file as they are.
    if (!aAppend) {
        // A new list replaces the old file only once it is written in full.
        for (const std::string& section : ini.ReadSections())
            ini.EraseSection(section);
        ini.WriteString(CDSection, "Title", DiscTitle);
        ini.WriteString(CDSection, "Artist", DiscArtist);
    }
    // Counts only tracks lost to the limit, not duplicates that were declined.
    leftOut = Count() - taken;
    for (int i = 0; i < taken; ++i) {
        if (answers[size_t(i)] != AnswerYes)
            continue;
        // Tracks already in the file use up the limit too: if highest is two below it and five
        // tracks are accepted, two are written and three are counted as left out.
        if (highest >= MaxBurnListTracks) {
            ++leftOut;
            continue;
        }
        const std::string section = BurnListSection(++highest);
        ini.WriteString(section, "File", files[size_t(i)]);
        ini.WriteString(section, "Title", titles[size_t(i)]);
        ini.WriteString(section, "Artist", artists[size_t(i)]);
    }
    if (!ini.UpdateFile())
        return TTaskResult::Failed(ini.WriteError());
    return TTaskResult::Done();
}

TArvCDBurnList MakeBurnList(const TTrackProcessorSettings& aSettings, const TTrackProcessorTracks& aTracks,
                            const std::string& aExtension)
{
    TArvCDBurnList list;
    const std::vector<std::string> targets = TrackTargetFiles(aSettings, aTracks, aExtension);
    // Tracks are numbered from 1 but the target files from 0, and there has to be a target for
    // each track.
    for (int i = 1; i <= aTracks.Count(); ++i) {
        const TTrackProcessorTrack& track = *aTracks.Track(i);
        list.AddTrack(targets[size_t(i - 1)], TagText(track, &TMP3ID3v2::Title, &TMP3ID3v1::Title),
                      TagText(track, &TMP3ID3v2::Artist, &TMP3ID3v1::Artist));
    }
    return list;
}
