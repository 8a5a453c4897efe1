#pragma once
// The ID3v1 tag: the fixed 128-byte trailer at the end of a file. Text is handed out in UTF-8
// and stored as 8-bit (ISO-8859-1) characters.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

class TMP3ID3v1 {
public:
    static constexpr size_t Size = 128;

    TMP3ID3v1()
    {
        Clear();
        modified = false;
    }

    bool Enabled() const { return enabled; }   // whether the owner writes the tag at all
    void SetEnabled(bool aValue) { enabled = aValue; }
    bool Modified() const { return modified; }
    void SetModified(bool aValue) { modified = aValue; }

    // 128 blanks with "TAG", no track and genre 255 (none).
    void Clear();
    // True when title, artist, album, year and comment are all empty.
    bool IsEmpty() const;

    std::string Title() const { return GetField(3, 30); }
    std::string Artist() const { return GetField(33, 30); }
    std::string Album() const { return GetField(63, 30); }
    std::string Year() const { return GetField(93, 4); }
    std::string Comment() const;
    uint8_t Track() const;
    uint8_t Genre() const { return record[127]; }
    void SetTitle(const std::string& aValue) { SetField(3, 30, aValue); }
    void SetArtist(const std::string& aValue) { SetField(33, 30, aValue); }
    void SetAlbum(const std::string& aValue) { SetField(63, 30, aValue); }
    void SetYear(const std::string& aValue) { SetField(93, 4, aValue); }
    void SetComment(const std::string& aValue);
    void SetTrack(uint8_t aValue);
    void SetGenre(uint8_t aValue);

    // Reads the last 128 bytes when they begin with "TAG"; the stream position is kept.
    bool ReadFromStream(std::FILE* aStream);
    bool LoadFromFile(const std::string& aFileName);
    // Where the tag goes: over a trailer the stream already ends with (else behind the end), or,
    // where the file's loader knows better than the bytes, over its last 128 bytes or behind them.
    enum class TPlace { Look, Replace, Append };
    bool WriteToStream(std::FILE* aStream, TPlace aPlace = TPlace::Look);
    // Writes into an existing file; false for a missing one.
    bool SaveToFile(const std::string& aFileName, TPlace aPlace = TPlace::Look);

    void Assign(const TMP3ID3v1& aSource);
    const std::array<uint8_t, Size>& Record() const { return record; }

private:
    std::string GetField(size_t aOffset, size_t aLength) const;
    void SetField(size_t aOffset, size_t aLength, const std::string& aValue);
    bool CommentHasTrack() const { return record[125] == 0; }

    bool enabled = false;
    bool modified = false;
    std::array<uint8_t, Size> record{};
};
