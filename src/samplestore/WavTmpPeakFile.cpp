/*
 * Keeps peak records on disk in a small set of numbered slot files, each serving one source file.
 * A file is a fixed header followed by the finest peak level of each block; coarser levels are
 * rebuilt on loading. The header names the source with its modification time and size, so a
 * changed source invalidates its peaks, and separate checksums cover header and data. Saving first
 * removes unusable files, then picks a slot and writes; loading searches the slots for the
 * source's name and fills the list completely or leaves it cleared.
 */
#include "samplestore/WavTmpPeakFile.h"

#include "samplestore/Crc32.h"
#include "samplestore/WavTmpText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

static_assert(sizeof(TWavTmpPeakPair) == 4, "pairs are stored as two int16, Min first");

namespace {

// Each offset is the previous one plus that field's size. After the name come 40 bytes of numbers
// and the 4-byte header checksum, 44 in all, and the assertion below catches a layout that no
// longer fills the header. Moving a field makes existing files unreadable, so it calls for a new
// PeakFileVersion.
constexpr int OffsetName = 16;
constexpr int OffsetSeconds = OffsetName + PeakFileNameSize;
constexpr int OffsetNanoseconds = OffsetSeconds + 8;
constexpr int OffsetBothChannels = OffsetNanoseconds + 4;
constexpr int OffsetSize = OffsetBothChannels + 4;
constexpr int OffsetVersion = OffsetSize + 8;
constexpr int OffsetDataBytes = OffsetVersion + 4;
constexpr int OffsetDataCrc = OffsetDataBytes + 8;
constexpr int OffsetHeaderCrc = OffsetDataCrc + 4;
static_assert(OffsetHeaderCrc + 4 == PeakFileHeaderSize);

constexpr int64_t ChannelBytes = WavTmpPeakFinestPairs * int64_t(sizeof(TWavTmpPeakPair));

using THeaderBytes = std::array<uint8_t, PeakFileHeaderSize>;

// Stores the lowest byte first whatever the machine's own order: an int32 of 258 becomes 2, 1, 0,
// 0. Negative values are widened with ones, so -1 gives four bytes of 255 and Get turns them back
// into -1.
template <typename T>
void Put(THeaderBytes& aBytes, int aOffset, T aValue)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        aBytes[aOffset + i] = uint8_t(uint64_t(aValue) >> (8 * i));
}

template <typename T>
T Get(const THeaderBytes& aBytes, int aOffset)
{
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= uint64_t(aBytes[aOffset + i]) << (8 * i);
    return static_cast<T>(value);
}

// The text up to its terminating zero; none when the field holds no zero, which no header we
// wrote lacks (its texts are always shorter than their fields).
std::optional<std::string> GetText(const THeaderBytes& aBytes, int aOffset, int aSize)
{
    const auto* first = reinterpret_cast<const char*>(aBytes.data() + aOffset);
    const size_t length = strnlen(first, size_t(aSize));
    if (length == size_t(aSize))
        return std::nullopt;
    return std::string(first, length);
}

// Leaves room for the terminating zero that GetText insists on. Writing and comparing both go
// through this cut, so an overlong magic still matches its own file.
std::string CleanMagic(const std::string& aMagic) { return TrimBlanks(aMagic).substr(0, PeakFileMagicSize - 1); }

// Covers everything in front of the checksum field, never the field itself.
uint32_t HeaderCrc(const THeaderBytes& aBytes)
{
    TCrc32 crc;
    crc.Update(aBytes.data(), OffsetHeaderCrc);
    return crc.Value();
}

// Copies the texts without a length check: the magic must come from CleanMagic and the name must
// be shorter than its field. The zeroed array supplies their terminators.
THeaderBytes EncodeHeader(const TPeakFileHeader& aHeader)
{
    THeaderBytes bytes{};
    std::memcpy(bytes.data(), aHeader.Magic.data(), aHeader.Magic.size());
    std::memcpy(bytes.data() + OffsetName, aHeader.SourceName.data(), aHeader.SourceName.size());
    Put<int64_t>(bytes, OffsetSeconds, aHeader.Source.Seconds);
    Put<int32_t>(bytes, OffsetNanoseconds, aHeader.Source.Nanoseconds);
    Put<int32_t>(bytes, OffsetBothChannels, aHeader.BothChannels ? -1 : 0);
    Put<int64_t>(bytes, OffsetSize, aHeader.Source.Size);
    Put<int32_t>(bytes, OffsetVersion, aHeader.Version);
    Put<int64_t>(bytes, OffsetDataBytes, aHeader.DataBytes);
    Put<uint32_t>(bytes, OffsetDataCrc, aHeader.DataCrc);
    // Must stay the last field written, since it sums the bytes set above.
    Put<uint32_t>(bytes, OffsetHeaderCrc, HeaderCrc(bytes));
    return bytes;
}

int64_t EntryBytes(bool aBothChannels) { return aBothChannels ? 2 * ChannelBytes : ChannelBytes; }

// How many bytes the stream holds from its current position on; the position is kept.
int64_t RemainingBytes(std::istream& aStream)
{
    const auto here = aStream.tellg();
    aStream.seekg(0, std::ios::end);
    const auto end = aStream.tellg();
    aStream.seekg(here);
    // The -1 for an unseekable stream can never equal a valid data size, so LoadPeakData refuses
    // such a stream.
    return here < 0 || end < 0 ? -1 : int64_t(end - here);
}

void RemoveFile(const std::string& aName) { std::remove(aName.c_str()); }

// Brings a negative slot count to 0, which makes the loops empty, and limits a large one to the
// slots that cleaning and deleting look through.
int SlotCount(int aSlots) { return std::clamp(aSlots, 0, PeakFileMaxSlots); }

}   // namespace

// Succeeds just for an existing regular file; on failure the stamp is left untouched.
bool GetPeakSourceStamp(const std::string& aFileName, TPeakSourceStamp& aStamp)
{
    struct stat info {};
    if (aFileName.empty() || ::stat(aFileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    aStamp = {int64_t(info.st_mtim.tv_sec), int32_t(info.st_mtim.tv_nsec), int64_t(info.st_size)};
    return true;
}

// Slot 3 in folder /tmp gives /tmp/~03~.pk. A blank folder adds no slash, so the name stays
// relative to the working directory instead of pointing at the root.
std::string PeakFileName(const std::string& aFolder, int aSlot)
{
    std::string folder = TrimBlanks(aFolder);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    char name[16];
    std::snprintf(name, sizeof name, "~%02d~.pk", aSlot);
    return folder + name;
}

// On success the stream stands at the first data byte, where LoadPeakData goes on. On failure the
// source name is empty, but the header may already be partly filled and must not be used.
bool ReadPeakHeader(std::istream& aStream, const std::string& aMagic, TPeakFileHeader& aHeader, bool aCheckSource,
                    std::string& aSourceName)
{
    aSourceName.clear();
    THeaderBytes bytes{};
    if (!aStream.read(reinterpret_cast<char*>(bytes.data()), bytes.size()))
        return false;
    const std::optional<std::string> magicText = GetText(bytes, 0, PeakFileMagicSize);
    const std::optional<std::string> nameText = GetText(bytes, OffsetName, PeakFileNameSize);
    if (!magicText || !nameText)
        return false;
    aHeader.Magic = *magicText;
    aHeader.SourceName = *nameText;
    aHeader.Source = {Get<int64_t>(bytes, OffsetSeconds), Get<int32_t>(bytes, OffsetNanoseconds),
                      Get<int64_t>(bytes, OffsetSize)};
    aHeader.BothChannels = Get<int32_t>(bytes, OffsetBothChannels) != 0;
    aHeader.Version = Get<int32_t>(bytes, OffsetVersion);
    aHeader.DataBytes = Get<int64_t>(bytes, OffsetDataBytes);
    aHeader.DataCrc = Get<uint32_t>(bytes, OffsetDataCrc);
    aHeader.HeaderCrc = Get<uint32_t>(bytes, OffsetHeaderCrc);
    // Version and checksum come before the magic and source tests, so those work on an intact
    // header.
    if (aHeader.Version != PeakFileVersion || aHeader.HeaderCrc != HeaderCrc(bytes))
        return false;
    const std::string magic = CleanMagic(aMagic);
    // A blank magic accepts files of any magic.
    if (!magic.empty() && aHeader.Magic != magic)
        return false;
    if (aCheckSource) {
        // The source must still exist with the same seconds, nanoseconds and size. Zero seconds or
        // a zero size in the header never counts as a match.
        TPeakSourceStamp current;
        if (!GetPeakSourceStamp(aHeader.SourceName, current) || aHeader.Source.Seconds == 0 ||
            aHeader.Source.Size == 0 || !(aHeader.Source == current))
            return false;
    }
    aSourceName = aHeader.SourceName;
    return true;
}

// Compares names exactly, so callers trim the source name first, as saving does. The stream is
// local, and a caller that wants the data has to open the file again.
bool PeakFileBelongsTo(const std::string& aPeakFile, const std::string& aMagic, const std::string& aSourceFile,
                       bool aCheckSource)
{
    std::ifstream stream(aPeakFile, std::ios::binary);
    TPeakFileHeader header;
    std::string source;
    return stream && ReadPeakHeader(stream, aMagic, header, aCheckSource, source) && source == aSourceFile;
}

bool LoadPeakData(TWavTmpPeakList& aList, std::istream& aStream, const std::string& aMagic, bool aBothChannels)
{
    TPeakFileHeader header;
    std::string source;
    ClearPeakList(aList, true);
    // The channel mode must agree exactly; a stereo file is not reduced for a caller who wants one
    // channel.
    if (!ReadPeakHeader(aStream, aMagic, header, false, source) || header.BothChannels != aBothChannels)
        return false;
    // Testing the size before the loop bounds the memory taken by a damaged count. For two
    // channels an entry is twice ChannelBytes, so a size of 3 times ChannelBytes is refused as one
    // and a half records.
    const int64_t entry = EntryBytes(aBothChannels);
    // The data must be whole records for at most every block a store can have, filling the file.
    if (header.DataBytes < 0 || header.DataBytes % entry != 0 || header.DataBytes / entry > WavTmpPeakListReserve ||
        RemainingBytes(aStream) != header.DataBytes)
        return false;
    TCrc32 crc;
    for (int64_t k = 0; k < header.DataBytes / entry; ++k) {
        auto record = std::make_unique<TWavTmpPeaksBlock>();
        if (!aStream.read(reinterpret_cast<char*>(record->Left + WavTmpPeakFinest), ChannelBytes)) {
            ClearPeakList(aList, true);
            return false;
        }
        // Left and then right of each record enter the sum in the order SavePeakData used; any
        // other order would give a different checksum.
        crc.Update(record->Left + WavTmpPeakFinest, ChannelBytes);
        if (aBothChannels) {
            if (!aStream.read(reinterpret_cast<char*>(record->Right + WavTmpPeakFinest), ChannelBytes)) {
                ClearPeakList(aList, true);
                return false;
            }
            crc.Update(record->Right + WavTmpPeakFinest, ChannelBytes);
        }
        // The file holds the finest level alone, so the coarser ones are derived here before the
        // record joins the list.
        BuildPeakPyramid(*record, aBothChannels);
        record->State = 2;
        aList.push_back(std::move(record));
    }
    // The sum is known only after the last record, so records already added have to be dropped
    // again on a mismatch.
    if (crc.Value() != header.DataCrc) {
        ClearPeakList(aList, true);
        return false;
    }
    return true;
}

bool SavePeakData(const TWavTmpPeakList& aList, std::ostream& aStream, const std::string& aMagic, bool aBothChannels,
                  const std::string& aSourceName, const TPeakSourceStamp& aSource)
{
    // An equally long name would fill the field and leave no terminating zero.
    if (aSourceName.size() >= size_t(PeakFileNameSize))
        return false;
    // Records are read back into consecutive blocks from 0, so a gap would shift every later one.
    const auto last = std::find_if(aList.rbegin(), aList.rend(), [](const auto& r) { return r != nullptr; });
    // Trailing empty entries are left out: with records 0 to 2 in a list of five, the reverse
    // search stops at record 2, the distance is 3, and three records are written. A list without
    // records yields a header alone.
    const auto used = aList.begin() + (aList.rend() - last);
    if (std::find(aList.begin(), used, nullptr) != used)
        return false;

    TPeakFileHeader header;
    header.Magic = CleanMagic(aMagic);
    header.SourceName = aSourceName;
    header.Source = aSource;
    header.BothChannels = aBothChannels;
    header.Version = PeakFileVersion;
    const auto start = aStream.tellp();
    // This first header holds the place; data size and checksum are known after the loop, and the
    // same bytes are then overwritten. The stream must therefore allow seeking.
    THeaderBytes bytes = EncodeHeader(header);
    if (!aStream.write(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
        return false;
    TCrc32 crc;
    for (auto it = aList.begin(); it != used; ++it) {
        const TWavTmpPeaksBlock& record = **it;
        if (!aStream.write(reinterpret_cast<const char*>(record.Left + WavTmpPeakFinest), ChannelBytes))
            return false;
        crc.Update(record.Left + WavTmpPeakFinest, ChannelBytes);
        if (aBothChannels) {
            if (!aStream.write(reinterpret_cast<const char*>(record.Right + WavTmpPeakFinest), ChannelBytes))
                return false;
            crc.Update(record.Right + WavTmpPeakFinest, ChannelBytes);
        }
        header.DataBytes += EntryBytes(aBothChannels);
    }
    header.DataCrc = crc.Value();
    bytes = EncodeHeader(header);
    const auto end = aStream.tellp();
    aStream.seekp(start);
    aStream.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    aStream.seekp(end);
    // A failed write or seek leaves the stream in its failed state, so this one result also covers
    // the unchecked calls above.
    return bool(aStream.flush());
}

bool LoadPeakFile(TWavTmpPeakList& aList, const std::string& aFolder, const std::string& aSourceName,
                  const std::string& aMagic, int aSlots, bool aBothChannels)
{
    const std::string magic = TrimBlanks(aMagic);
    const std::string source = TrimBlanks(aSourceName);
    ClearPeakList(aList, true);
    for (int slot = 0; slot < SlotCount(aSlots); ++slot) {
        const std::string name = PeakFileName(aFolder, slot);
        // The first slot with this source and an unchanged stamp decides; if its data then fails
        // to load, no further slot is tried.
        if (PeakFileBelongsTo(name, magic, source, true)) {
            std::ifstream stream(name, std::ios::binary);
            return stream && LoadPeakData(aList, stream, magic, aBothChannels);
        }
    }
    return false;
}

bool SavePeakFile(const TWavTmpPeakList& aList, const std::string& aFolder, const std::string& aSourceName,
                  const std::string& aMagic, int aSlots, bool aBothChannels)
{
    // Runs before the choice of a slot, so files with a changed or vanished source have made room
    // by then.
    CleanPeakFiles(aFolder, aMagic);
    const int slots = SlotCount(aSlots);
    const std::string magic = CleanMagic(aMagic);
    const std::string source = TrimBlanks(aSourceName);
    if (slots == 0)
        return false;
    TPeakSourceStamp stamp;
    GetPeakSourceStamp(source, stamp);

    // A slot already holding this source wins, which avoids a second file for it. The stamp is not
    // compared, as the content is about to be replaced anyway.
    int chosen = -1;
    for (int slot = 0; slot < slots && chosen < 0; ++slot)
        if (PeakFileBelongsTo(PeakFileName(aFolder, slot), magic, source, false))
            chosen = slot;
    // Otherwise the first missing or unreadable slot is taken, and failing that the one whose
    // source has the earliest modification time. That is the time of the audio source, not of the
    // peak file: sources stamped 500, 200 and 900 seconds in slots 0 to 2 give slot 1. Equal times
    // keep the lower slot.
    int oldest = -1;
    TPeakSourceStamp oldestStamp;
    for (int slot = 0; slot < slots && chosen < 0; ++slot) {
        std::ifstream stream(PeakFileName(aFolder, slot), std::ios::binary);
        TPeakFileHeader header;
        std::string owner;
        if (!stream || !ReadPeakHeader(stream, magic, header, false, owner)) {
            chosen = slot;
        } else if (oldest < 0 || header.Source.Seconds < oldestStamp.Seconds ||
                   (header.Source.Seconds == oldestStamp.Seconds &&
                    header.Source.Nanoseconds < oldestStamp.Nanoseconds)) {
            oldest = slot;
            oldestStamp = header.Source;
        }
    }
    if (chosen < 0)
        chosen = std::max(oldest, 0);

    const std::string name = PeakFileName(aFolder, chosen);
    bool saved = false;
    {
        std::ofstream stream(name, std::ios::binary | std::ios::trunc);
        saved = stream && SavePeakData(aList, stream, magic, aBothChannels, source, stamp);
        // Closed explicitly because the last buffered bytes may fail only now; the result has to
        // be read before the stream goes away.
        stream.close();
        saved = saved && !stream.fail();
    }
    // Removes an incomplete file so that its slot is free for the next save.
    if (!saved)
        RemoveFile(name);
    return saved;
}

bool DeletePeakFile(const std::string& aFolder, const std::string& aSourceName, const std::string& aMagic, int aSlots)
{
    const std::string source = TrimBlanks(aSourceName);
    // Looks through every possible slot, not just the caller's count, and ignores the stamp, so
    // files of a changed or deleted source are found as well.
    for (int slot = 0; slot < PeakFileMaxSlots; ++slot) {
        const std::string name = PeakFileName(aFolder, slot);
        if (PeakFileBelongsTo(name, aMagic, source, false))
            RemoveFile(name);
    }
    return false;
}

// Keeps a file only if its header is intact, its magic matches and its source is unchanged. Files
// under another magic are deleted too, so programs with different magics cannot share a folder.
// The peak data itself is not read here; LoadPeakData checks it.
void CleanPeakFiles(const std::string& aFolder, const std::string& aMagic)
{
    for (int slot = 0; slot < PeakFileMaxSlots; ++slot) {
        const std::string name = PeakFileName(aFolder, slot);
        if (::access(name.c_str(), F_OK) != 0)
            continue;
        std::ifstream stream(name, std::ios::binary);
        TPeakFileHeader header;
        std::string source;
        const bool keep = stream && ReadPeakHeader(stream, aMagic, header, true, source);
        stream.close();
        if (!keep)
            RemoveFile(name);
    }
}
