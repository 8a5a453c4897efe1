#include "samplestore/WavTmpPeakFile.h"

#include "samplestore/Crc32.h"
#include "samplestore/WavTmpText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

static_assert(sizeof(TWavTmpPeakPair) == 4, "pairs are stored as two int16, Min first");

namespace {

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

template <typename T>
void Put(THeaderBytes& Bytes, int Offset, T Value)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        Bytes[Offset + i] = uint8_t(uint64_t(Value) >> (8 * i));
}

template <typename T>
T Get(const THeaderBytes& Bytes, int Offset)
{
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= uint64_t(Bytes[Offset + i]) << (8 * i);
    return static_cast<T>(value);
}

std::string GetText(const THeaderBytes& Bytes, int Offset, int Size)
{
    const auto* first = reinterpret_cast<const char*>(Bytes.data() + Offset);
    return std::string(first, strnlen(first, size_t(Size)));
}

std::string CleanMagic(const std::string& Magic) { return TrimBlanks(Magic).substr(0, PeakFileMagicSize - 1); }

uint32_t HeaderCrc(const THeaderBytes& Bytes)
{
    TCrc32 crc;
    crc.Update(Bytes.data(), OffsetHeaderCrc);
    return crc.Value();
}

THeaderBytes EncodeHeader(const TPeakFileHeader& Header)
{
    THeaderBytes bytes{};
    std::memcpy(bytes.data(), Header.Magic.data(), Header.Magic.size());
    std::memcpy(bytes.data() + OffsetName, Header.SourceName.data(), Header.SourceName.size());
    Put<int64_t>(bytes, OffsetSeconds, Header.Source.Seconds);
    Put<int32_t>(bytes, OffsetNanoseconds, Header.Source.Nanoseconds);
    Put<int32_t>(bytes, OffsetBothChannels, Header.BothChannels ? -1 : 0);
    Put<int64_t>(bytes, OffsetSize, Header.Source.Size);
    Put<int32_t>(bytes, OffsetVersion, Header.Version);
    Put<int64_t>(bytes, OffsetDataBytes, Header.DataBytes);
    Put<uint32_t>(bytes, OffsetDataCrc, Header.DataCrc);
    Put<uint32_t>(bytes, OffsetHeaderCrc, HeaderCrc(bytes));
    return bytes;
}

int64_t EntryBytes(bool BothChannels) { return BothChannels ? 2 * ChannelBytes : ChannelBytes; }

// How many bytes the stream holds from its current position on; the position is kept.
int64_t RemainingBytes(std::istream& Stream)
{
    const auto here = Stream.tellg();
    Stream.seekg(0, std::ios::end);
    const auto end = Stream.tellg();
    Stream.seekg(here);
    return here < 0 || end < 0 ? -1 : int64_t(end - here);
}

void RemoveFile(const std::string& Name) { std::remove(Name.c_str()); }

int SlotCount(int Slots) { return std::clamp(Slots, 0, PeakFileMaxSlots); }

}   // namespace

bool GetPeakSourceStamp(const std::string& FileName, TPeakSourceStamp& Stamp)
{
    struct stat info {};
    if (FileName.empty() || ::stat(FileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    Stamp = {int64_t(info.st_mtim.tv_sec), int32_t(info.st_mtim.tv_nsec), int64_t(info.st_size)};
    return true;
}

std::string PeakFileName(const std::string& Folder, int Slot)
{
    std::string folder = TrimBlanks(Folder);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    char name[16];
    std::snprintf(name, sizeof name, "~%02d~.pk", Slot);
    return folder + name;
}

bool ReadPeakHeader(std::istream& Stream, const std::string& Magic, TPeakFileHeader& Header, bool CheckSource,
                    std::string& SourceName)
{
    SourceName.clear();
    THeaderBytes bytes{};
    if (!Stream.read(reinterpret_cast<char*>(bytes.data()), bytes.size()))
        return false;
    Header.Magic = GetText(bytes, 0, PeakFileMagicSize);
    Header.SourceName = GetText(bytes, OffsetName, PeakFileNameSize);
    Header.Source = {Get<int64_t>(bytes, OffsetSeconds), Get<int32_t>(bytes, OffsetNanoseconds),
                     Get<int64_t>(bytes, OffsetSize)};
    Header.BothChannels = Get<int32_t>(bytes, OffsetBothChannels) != 0;
    Header.Version = Get<int32_t>(bytes, OffsetVersion);
    Header.DataBytes = Get<int64_t>(bytes, OffsetDataBytes);
    Header.DataCrc = Get<uint32_t>(bytes, OffsetDataCrc);
    Header.HeaderCrc = Get<uint32_t>(bytes, OffsetHeaderCrc);
    if (Header.Version != PeakFileVersion || Header.HeaderCrc != HeaderCrc(bytes))
        return false;
    const std::string magic = CleanMagic(Magic);
    if (!magic.empty() && Header.Magic != magic)
        return false;
    if (CheckSource) {
        TPeakSourceStamp current;
        if (!GetPeakSourceStamp(Header.SourceName, current) || Header.Source.Seconds == 0 || Header.Source.Size == 0 ||
            !(Header.Source == current))
            return false;
    }
    SourceName = Header.SourceName;
    return true;
}

bool PeakFileBelongsTo(const std::string& PeakFile, const std::string& Magic, const std::string& SourceFile,
                       bool CheckSource)
{
    std::ifstream stream(PeakFile, std::ios::binary);
    TPeakFileHeader header;
    std::string source;
    return stream && ReadPeakHeader(stream, Magic, header, CheckSource, source) && source == SourceFile;
}

bool LoadPeakData(TWavTmpPeakList& List, std::istream& Stream, const std::string& Magic, bool BothChannels)
{
    TPeakFileHeader header;
    std::string source;
    ClearPeakList(List, true);
    if (!ReadPeakHeader(Stream, Magic, header, false, source) || header.BothChannels != BothChannels)
        return false;
    const int64_t entry = EntryBytes(BothChannels);
    // The data must be whole records for at most every block a store can have, filling the file.
    if (header.DataBytes < 0 || header.DataBytes % entry != 0 || header.DataBytes / entry > WavTmpPeakListReserve ||
        RemainingBytes(Stream) != header.DataBytes)
        return false;
    TCrc32 crc;
    for (int64_t k = 0; k < header.DataBytes / entry; ++k) {
        auto record = std::make_unique<TWavTmpPeaksBlock>();
        if (!Stream.read(reinterpret_cast<char*>(record->Left + WavTmpPeakFinest), ChannelBytes)) {
            ClearPeakList(List, true);
            return false;
        }
        crc.Update(record->Left + WavTmpPeakFinest, ChannelBytes);
        if (BothChannels) {
            if (!Stream.read(reinterpret_cast<char*>(record->Right + WavTmpPeakFinest), ChannelBytes)) {
                ClearPeakList(List, true);
                return false;
            }
            crc.Update(record->Right + WavTmpPeakFinest, ChannelBytes);
        }
        BuildPeakPyramid(*record, BothChannels);
        record->State = 2;
        List.push_back(std::move(record));
    }
    if (crc.Value() != header.DataCrc) {
        ClearPeakList(List, true);
        return false;
    }
    return true;
}

bool SavePeakData(const TWavTmpPeakList& List, std::ostream& Stream, const std::string& Magic, bool BothChannels,
                  const std::string& SourceName, const TPeakSourceStamp& Source)
{
    if (SourceName.size() >= size_t(PeakFileNameSize))
        return false;
    // Records are read back into consecutive blocks from 0, so a gap would shift every later one.
    const auto last = std::find_if(List.rbegin(), List.rend(), [](const auto& r) { return r != nullptr; });
    const auto used = List.begin() + (List.rend() - last);
    if (std::find(List.begin(), used, nullptr) != used)
        return false;

    TPeakFileHeader header;
    header.Magic = CleanMagic(Magic);
    header.SourceName = SourceName;
    header.Source = Source;
    header.BothChannels = BothChannels;
    header.Version = PeakFileVersion;
    const auto start = Stream.tellp();
    THeaderBytes bytes = EncodeHeader(header);
    if (!Stream.write(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
        return false;
    TCrc32 crc;
    for (auto it = List.begin(); it != used; ++it) {
        const TWavTmpPeaksBlock& record = **it;
        if (!Stream.write(reinterpret_cast<const char*>(record.Left + WavTmpPeakFinest), ChannelBytes))
            return false;
        crc.Update(record.Left + WavTmpPeakFinest, ChannelBytes);
        if (BothChannels) {
            if (!Stream.write(reinterpret_cast<const char*>(record.Right + WavTmpPeakFinest), ChannelBytes))
                return false;
            crc.Update(record.Right + WavTmpPeakFinest, ChannelBytes);
        }
        header.DataBytes += EntryBytes(BothChannels);
    }
    header.DataCrc = crc.Value();
    bytes = EncodeHeader(header);
    const auto end = Stream.tellp();
    Stream.seekp(start);
    Stream.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Stream.seekp(end);
    return bool(Stream.flush());
}

bool LoadPeakFile(TWavTmpPeakList& List, const std::string& Folder, const std::string& SourceName,
                  const std::string& Magic, int Slots, bool BothChannels)
{
    const std::string magic = TrimBlanks(Magic);
    const std::string source = TrimBlanks(SourceName);
    ClearPeakList(List, true);
    for (int slot = 0; slot < SlotCount(Slots); ++slot) {
        const std::string name = PeakFileName(Folder, slot);
        if (PeakFileBelongsTo(name, magic, source, true)) {
            std::ifstream stream(name, std::ios::binary);
            return stream && LoadPeakData(List, stream, magic, BothChannels);
        }
    }
    return false;
}

bool SavePeakFile(const TWavTmpPeakList& List, const std::string& Folder, const std::string& SourceName,
                  const std::string& Magic, int Slots, bool BothChannels)
{
    CleanPeakFiles(Folder, Magic);
    const int slots = SlotCount(Slots);
    const std::string magic = CleanMagic(Magic);
    const std::string source = TrimBlanks(SourceName);
    if (slots == 0)
        return false;
    TPeakSourceStamp stamp;
    GetPeakSourceStamp(source, stamp);

    int chosen = -1;
    for (int slot = 0; slot < slots && chosen < 0; ++slot)
        if (PeakFileBelongsTo(PeakFileName(Folder, slot), magic, source, false))
            chosen = slot;
    int oldest = -1;
    TPeakSourceStamp oldestStamp;
    for (int slot = 0; slot < slots && chosen < 0; ++slot) {
        std::ifstream stream(PeakFileName(Folder, slot), std::ios::binary);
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

    const std::string name = PeakFileName(Folder, chosen);
    bool saved = false;
    {
        std::ofstream stream(name, std::ios::binary | std::ios::trunc);
        saved = stream && SavePeakData(List, stream, magic, BothChannels, source, stamp);
        stream.close();
        saved = saved && !stream.fail();
    }
    if (!saved)
        RemoveFile(name);
    return saved;
}

bool DeletePeakFile(const std::string& Folder, const std::string& SourceName, const std::string& Magic, int Slots)
{
    const std::string source = TrimBlanks(SourceName);
    for (int slot = 0; slot < PeakFileMaxSlots; ++slot) {
        const std::string name = PeakFileName(Folder, slot);
        if (PeakFileBelongsTo(name, Magic, source, false))
            RemoveFile(name);
    }
    return false;
}

void CleanPeakFiles(const std::string& Folder, const std::string& Magic)
{
    for (int slot = 0; slot < PeakFileMaxSlots; ++slot) {
        const std::string name = PeakFileName(Folder, slot);
        if (::access(name.c_str(), F_OK) != 0)
            continue;
        std::ifstream stream(name, std::ios::binary);
        TPeakFileHeader header;
        std::string source;
        const bool keep = stream && ReadPeakHeader(stream, Magic, header, true, source);
        stream.close();
        if (!keep)
            RemoveFile(name);
    }
}
