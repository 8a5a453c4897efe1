#pragma once
// What an audio-CD import hands to the track processor: the album and, per imported CD track in
// disc order, its first frame and frame count on the disc, its output file name and its title.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TTrackProcessorImportCDROMinfo {
public:
    std::string AlbumTitle;
    std::string AlbumArtist;
    std::string ExtendedData;
    int32_t Year = 0;
    std::string SubDirectory;   // a sub-folder name ending in "/", or empty

    int32_t TrackCount() const { return int32_t(starts.size()); }
    void SetTrackCount(int32_t aCount);
    // 0 or empty outside 0 .. TrackCount - 1.
    int64_t GetTrackStart(int32_t aIndex) const;
    int64_t GetTrackLength(int32_t aIndex) const;
    std::string GetTrackFileName(int32_t aIndex) const;
    std::string GetTrackTitle(int32_t aIndex) const;
    // Ignored outside 0 .. TrackCount - 1.
    void SetTrackStart(int32_t aIndex, int64_t aFrame);
    void SetTrackLength(int32_t aIndex, int64_t aFrames);
    void SetTrackFileName(int32_t aIndex, const std::string& aName);
    void SetTrackTitle(int32_t aIndex, const std::string& aTitle);

    std::unique_ptr<TTrackProcessorImportCDROMinfo> Clone() const;

private:
    bool Valid(int32_t aIndex) const { return aIndex >= 0 && aIndex < TrackCount(); }

    std::vector<int64_t> starts, lengths;
    std::vector<std::string> fileNames, titles;
};
