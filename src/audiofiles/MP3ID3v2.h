#pragma once
// The ID3v2 tag: a list of frames at the start of a file. Tags of versions 2.2, 2.3 and 2.4 are
// read; what is written is always a version 2.3 tag. Frames are kept as their raw 2.3 bytes, so
// frames this program does not know are written back as they were read. Text is handed out in
// UTF-8; it is stored as 8-bit (ISO-8859-1) text where it fits and as UTF-16 otherwise.
#include "audiofiles/MP3ID3Genre.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

// One frame as a version 2.3 tag stores it: 4 bytes ID, 4 bytes data size (big-endian),
// 2 flag bytes, then the data.
class TMP3ID3v2Frame {
public:
    static constexpr size_t HeaderSize = 10;

    // Every change through the frame's own operations sets *OwnerModified.
    explicit TMP3ID3v2Frame(bool* aOwnerModified = nullptr);

    std::string GetID() const;
    void SetID(const std::string& aValue);   // cut or blank-padded to 4 characters
    uint32_t GetDataSize() const;
    void SetDataSize(uint32_t aValue);   // keeps the data up to the new size
    std::span<const uint8_t> GetData() const;
    std::span<uint8_t> GetData();
    uint16_t GetFlags() const;   // the two bytes as stored, first one high
    void SetFlags(uint16_t aValue);

    // Where the text begins: behind the encoding byte, for user texts and links behind the
    // description as well, and for comments and lyrics behind the language and the description.
    size_t TextOffset() const;
    std::string GetText() const;
    void SetText(const std::string& aValue);

    const std::vector<uint8_t>& Raw() const { return bytes; }

private:
    void Touch()
    {
        if (ownerModified)
            *ownerModified = true;
    }

    std::vector<uint8_t> bytes;
    bool* ownerModified;
};

class TMP3ID3v2 {
public:
    static constexpr size_t HeaderSize = 10;

    TMP3ID3v2() = default;
    // Frames point at the tag's Modified flag: a tag is never copied or moved, only assigned.
    TMP3ID3v2(const TMP3ID3v2&) = delete;
    TMP3ID3v2& operator=(const TMP3ID3v2&) = delete;

    bool Enabled() const { return enabled; }
    void SetEnabled(bool aValue) { enabled = aValue; }
    bool Modified() const { return modified; }
    void SetModified(bool aValue) { modified = aValue; }
    // A new tag is rounded so that it and its header fill whole blocks of this many bytes;
    // 10 or less switches rounding off.
    int32_t Padding() const { return padding; }
    void SetPadding(int32_t aValue) { padding = aValue; }

    void Clear();
    bool IsEmpty() const { return frames.empty(); }

    int FrameCount() const { return int(frames.size()); }
    TMP3ID3v2Frame* GetFrame(int aIndex) const;
    TMP3ID3v2Frame* FindFrame(const std::string& aID) const;
    // -1 when the ID exists and AllowDuplicate is false; otherwise the new frame's index.
    int AddFrame(const std::string& aID, uint16_t aFlags, bool aAllowDuplicate, uint32_t aDataSize,
                 const uint8_t* aData);
    void DeleteFrame(int aIndex);
    void ExchangeFrames(int aIndex1, int aIndex2);

    std::string GetFrameText(const std::string& aID) const;
    // Replaces, adds or (for an empty text) removes the frame's text.
    void SetFrameText(const std::string& aID, const std::string& aText);

    std::string Title() const { return GetFrameText("TIT2"); }
    std::string Artist() const { return GetFrameText("TPE1"); }
    std::string Album() const { return GetFrameText("TALB"); }
    std::string Year() const { return GetFrameText("TYER"); }
    std::string Comment() const { return GetFrameText("COMM"); }
    std::string Genre() const;
    std::string Track() const { return GetFrameText("TRCK"); }
    std::string Composer() const { return GetFrameText("TCOM"); }
    std::string OriginalArtist() const { return GetFrameText("TOPE"); }
    std::string Copyright() const { return GetFrameText("TCOP"); }
    std::string EncodedBy() const { return GetFrameText("TENC"); }
    std::string URL() const { return GetFrameText("WXXX"); }
    void SetTitle(const std::string& aValue) { SetProperty("TIT2", aValue); }
    void SetArtist(const std::string& aValue) { SetProperty("TPE1", aValue); }
    void SetAlbum(const std::string& aValue) { SetProperty("TALB", aValue); }
    void SetYear(const std::string& aValue) { SetProperty("TYER", aValue); }
    void SetComment(const std::string& aValue) { SetProperty("COMM", aValue); }
    void SetGenre(const std::string& aValue);
    void SetTrack(const std::string& aValue) { SetProperty("TRCK", aValue); }
    void SetComposer(const std::string& aValue) { SetProperty("TCOM", aValue); }
    void SetOriginalArtist(const std::string& aValue) { SetProperty("TOPE", aValue); }
    void SetCopyright(const std::string& aValue) { SetProperty("TCOP", aValue); }
    void SetEncodedBy(const std::string& aValue) { SetProperty("TENC", aValue); }
    void SetURL(const std::string& aValue) { SetProperty("WXXX", aValue); }

    // Reads a tag at the stream position and leaves the stream just behind it.
    bool ReadFromStream(std::FILE* aStream);
    bool LoadFromFile(const std::string& aFileName);
    // Writes the tag at the stream position: in place when an existing tag there is large
    // enough, otherwise in front of whatever follows.
    bool WriteToStream(std::FILE* aStream);
    // Writes the tag at the start of a file (creating a missing one). A tag that no longer fits
    // goes into a new file beside the old one, with the audio behind it, which then replaces
    // the old file: the audio is never at risk. False, with the reason in SaveError, when the
    // tag could not be written.
    bool SaveToFile(const std::string& aFileName);
    const std::string& SaveError() const { return saveError; }

    void Assign(const TMP3ID3v2& aSource);

    // The tag as a file stores it, with Size bytes behind its header (frames, then zeros).
    std::vector<uint8_t> TagBytes(uint32_t aSize) const;
    // The bytes of all frames that are written.
    uint32_t FramesSize() const;

private:
    void SetProperty(const std::string& aID, const std::string& aValue);
    bool ParseArea(int aVersion, uint8_t aFlags, std::vector<uint8_t> aArea);
    uint32_t RoundedSize(uint32_t aSize) const;
    void AppendFrame(const std::string& aID, uint16_t aFlags, std::span<const uint8_t> aData);

    bool enabled = false;
    bool modified = false;
    int32_t padding = 512;
    std::vector<std::unique_ptr<TMP3ID3v2Frame>> frames;
    TMP3ID3Genre genres;
    std::string saveError;
};
