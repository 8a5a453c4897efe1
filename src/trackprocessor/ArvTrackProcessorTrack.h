#pragma once
// The track processor's data: one track of a run with its options, filter chain and tags, and
// the wizard's numbered tracks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMP3ID3v1;
class TMP3ID3v2;
struct TTrackProcessorDefaults;

// One filter of a track's chain: a catalogue or plug-in filter's section name, the settings
// profile to run it with (empty: its current settings) and how many times it runs in a row.
struct TTrackProcessorChainEntry {
    std::string FilterName;
    std::string UserProfile;
    int32_t RepeatCount = 1;
    bool operator==(const TTrackProcessorChainEntry&) const = default;
};
using TTrackProcessorChain = std::vector<TTrackProcessorChainEntry>;

// The options that the defaults keep for new tracks. Volumes in percent of full scale.
struct TTrackProcessorTrackOptions {
    int32_t StartVolume = 80;
    int32_t FinalVolume = 95;
    bool UseFilters = true;
    bool StartScale = false;
    bool FinalScale = false;
    bool FinalSync = false;   // both channels scaled alike; also scales on its own
    bool MeanScale = false;
    bool MaintainStereoRatio = false;
    bool HumanScale = false;
    bool ClippingProtection = false;
    bool operator==(const TTrackProcessorTrackOptions&) const = default;
};

struct TTrackProcessorTrack {
    TTrackProcessorTrack();
    ~TTrackProcessorTrack();
    TTrackProcessorTrack(const TTrackProcessorTrack&) = delete;
    TTrackProcessorTrack& operator=(const TTrackProcessorTrack&) = delete;

    std::string FileName;         // the source file when tracks are whole files; empty for a range
    std::string OutputFileName;   // a name taken over from the CD import or a database
    int64_t Start = 0;            // first frame, inclusive
    int64_t Stop = 0;             // last frame, inclusive
    TTrackProcessorTrackOptions Options;
    TTrackProcessorChain Filters;
    std::unique_ptr<TMP3ID3v1> ID3v1;
    std::unique_ptr<TMP3ID3v2> ID3v2;
    bool ID3v1Assigned = false;   // song information came from the CD import or a database
    bool ID3v2Assigned = false;
};

// A new record when forced or when Track is empty. From Source: its file, range, options and
// chain (not its output name, tags or Assigned flags); without one: an empty range with the
// options and the chain of the defaults. Missing tag objects are created either way.
void InitTrack(const TTrackProcessorDefaults& aDefaults, std::unique_ptr<TTrackProcessorTrack>& aTrack,
               const TTrackProcessorTrack* aSource, bool aForceNew);

// The wizard's tracks, numbered 1..Count.
class TTrackProcessorTracks {
public:
    int Count() const { return int(tracks.size()); }
    // Tracks beyond N go; new ones get the defaults.
    void SetTrackCount(int aCount, const TTrackProcessorDefaults& aDefaults);
    void ClearTracks() { tracks.clear(); }
    // None outside 1..Count.
    TTrackProcessorTrack* Track(int aNumber) const;
    // -1 and -1 outside 1..Count.
    void GetTrackRange(int aNumber, int64_t& aStart, int64_t& aStop) const;
    // Ignored outside 1..Count.
    void SetTrackRange(int aNumber, int64_t aStart, int64_t aStop);
    // The tracks after it move up one number; ignored outside 1..Count.
    void Delete(int aNumber);
    // Tracks A and B change places; ignored unless both lie in 1..Count.
    void Exchange(int aNumberA, int aNumberB);
    // A new track at Number (1..Count + 1), a copy of Source (see InitTrack) or with the defaults;
    // the tracks from there on move down one number. Ignored outside 1..Count + 1.
    void Insert(int aNumber, const TTrackProcessorDefaults& aDefaults, const TTrackProcessorTrack* aSource);
    // A new last track, a copy of Source (see InitTrack) or with the defaults.
    TTrackProcessorTrack& Append(const TTrackProcessorDefaults& aDefaults, const TTrackProcessorTrack* aSource);

private:
    std::vector<std::unique_ptr<TTrackProcessorTrack>> tracks;   // track n at n - 1
};
