/*
 * Holds an ID3v1 tag as its raw 128-byte record and reads or writes it at the end of a file.
 * Getters decode slices of the record on each call, and setters write back into it, so the record
 * is the only copy of the text. Byte 125 decides whether the last two comment bytes belong to the
 * comment or hold a track number, which ties Comment, SetComment and SetTrack together. The
 * modified flag is raised by changes and dropped by a successful read or write.
 */
#include "audiofiles/MP3ID3v1.h"

#include "audiofiles/MP3ID3Text.h"

#include <cstring>
#include <memory>

namespace {

// Measures by seeking to the end and back, so the caller's position is kept; -1 when the stream
// cannot tell or seek.
int64_t V1StreamSize(std::FILE* s)
{
    const int64_t here = ::ftello(s);
    if (here < 0 || ::fseeko(s, 0, SEEK_END) != 0)
        return -1;
    const int64_t size = ::ftello(s);
    ::fseeko(s, here, SEEK_SET);
    return size;
}

struct TV1FileClose {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

}   // namespace

void TMP3ID3v1::Clear()
{
    // Taken before the fill, after which the record would look blank in any case.
    const bool wasEmpty = IsEmpty() && Track() == 0 && Genre() == 255;
    record.fill(' ');
    std::memcpy(record.data(), "TAG", 3);
    record[125] = 0;
    record[126] = 0;
    record[127] = 255;
    modified = !wasEmpty;
}

bool TMP3ID3v1::IsEmpty() const
{
    return Title().empty() && Artist().empty() && Album().empty() && Year().empty() && Comment().empty();
}

std::string TMP3ID3v1::GetField(size_t aOffset, size_t aLength) const
{
    return id3text::Trim(id3text::Latin1ToUtf8(std::span(record).subspan(aOffset, aLength)));
}

void TMP3ID3v1::SetField(size_t aOffset, size_t aLength, const std::string& aValue)
{
    const std::string text = id3text::Trim(aValue);
    // Setting the text the field already shows leaves its bytes alone, including a padding of
    // zeros instead of blanks.
    if (text == GetField(aOffset, aLength))
        return;
    modified = true;
    const std::vector<uint8_t> bytes = id3text::Utf8ToLatin1(text);
    // Pads a short text with blanks and cuts a long one. Latin-1 has one byte per character, so
    // the cut splits none.
    for (size_t i = 0; i < aLength; ++i)
        record[aOffset + i] = i < bytes.size() ? bytes[i] : uint8_t(' ');
}

// A zero byte before the last one marks the 28-character comment with a track number behind
// it; otherwise the comment runs over both bytes and the tag has no track.
std::string TMP3ID3v1::Comment() const { return GetField(97, CommentHasTrack() ? 28 : 30); }
uint8_t TMP3ID3v1::Track() const { return CommentHasTrack() ? record[126] : 0; }

void TMP3ID3v1::SetComment(const std::string& aValue)
{
    if (id3text::Trim(aValue) == Comment())
        return;
    // A 30-character comment still has letters in both bytes. Without clearing them, the letter in
    // byte 126 would be read as a track number once byte 125 is zero.
    if (!CommentHasTrack()) {
        record[125] = 0;
        record[126] = 0;
    }
    SetField(97, 28, aValue);
    // SetField sees the first 28 characters only and would miss a change that just drops the last
    // two.
    modified = true;
}

void TMP3ID3v1::SetTrack(uint8_t aValue)
{
    // Byte 125 is compared too: in a 30-character comment byte 126 is a letter that may happen to
    // equal the new track.
    if (record[125] != 0 || record[126] != aValue)
        modified = true;
    record[125] = 0;
    record[126] = aValue;
}

void TMP3ID3v1::SetGenre(uint8_t aValue)
{
    if (record[127] != aValue)
        modified = true;
    record[127] = aValue;
}

bool TMP3ID3v1::ReadFromStream(std::FILE* aStream)
{
    if (!aStream)
        return false;
    const int64_t here = ::ftello(aStream);
    const int64_t size = V1StreamSize(aStream);
    if (size < int64_t(Size))
        return false;
    // Reads into a buffer first, so that a failed read leaves the present record untouched.
    std::array<uint8_t, Size> buffer{};
    const bool ok = ::fseeko(aStream, size - int64_t(Size), SEEK_SET) == 0 &&
                    std::fread(buffer.data(), 1, Size, aStream) == Size && std::memcmp(buffer.data(), "TAG", 3) == 0;
    ::fseeko(aStream, here, SEEK_SET);
    if (!ok)
        return false;
    record = buffer;
    modified = false;
    return true;
}

bool TMP3ID3v1::LoadFromFile(const std::string& aFileName)
{
    std::unique_ptr<std::FILE, TV1FileClose> f(std::fopen(aFileName.c_str(), "rb"));
    return f && ReadFromStream(f.get());
}

bool TMP3ID3v1::WriteToStream(std::FILE* aStream, TPlace aPlace)
{
    if (!aStream)
        return false;
    const int64_t size = V1StreamSize(aStream);
    if (size < 0 || (aPlace == TPlace::Replace && size < int64_t(Size)))
        return false;
    // In a stream of 1000 bytes Replace writes at 872 and Append at 1000. Look starts from 1000
    // and moves to 872 when it finds "TAG" there.
    int64_t at = aPlace == TPlace::Replace ? size - int64_t(Size) : size;
    if (aPlace == TPlace::Look && size >= int64_t(Size)) {
        char marker[3] = {};
        if (::fseeko(aStream, size - int64_t(Size), SEEK_SET) == 0 && std::fread(marker, 1, 3, aStream) == 3 &&
            std::memcmp(marker, "TAG", 3) == 0)
            at = size - int64_t(Size);
    }
    std::memcpy(record.data(), "TAG", 3);
    if (::fseeko(aStream, at, SEEK_SET) != 0 || std::fwrite(record.data(), 1, Size, aStream) != Size ||
        std::fflush(aStream) != 0)
        return false;
    modified = false;
    return true;
}

bool TMP3ID3v1::SaveToFile(const std::string& aFileName, TPlace aPlace)
{
    // Mode "r+b" neither creates the file nor empties it, which keeps the audio in front of the
    // tag.
    std::unique_ptr<std::FILE, TV1FileClose> f(std::fopen(aFileName.c_str(), "r+b"));
    return f && WriteToStream(f.get(), aPlace);
}

void TMP3ID3v1::Assign(const TMP3ID3v1& aSource)
{
    // Assigning a tag to itself must stop here, as Clear would wipe the source.
    if (&aSource == this)
        return;
    const bool sourceModified = aSource.modified;
    Clear();
    enabled = aSource.enabled;
    record = aSource.record;
    modified = sourceModified;
}
