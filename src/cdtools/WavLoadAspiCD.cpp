/*
 * Reads an audio CD as one long run of stereo frames. Open picks a drive, reads its table of
 * contents and takes the disc's length from it. Setting a position touches no disc: it marks a
 * seek as pending, and the next read turns the position into a sector and loads that block from
 * the cache or the drive. ReadSamples and ReadPcm16 both draw on NextRun, so they share one
 * position. The drive pointer points into the shared drive list, so a loader must hold that list
 * for as long as it uses the pointer.
 */
#include "cdtools/WavLoadAspiCD.h"

#include "cdtools/AspiNTScsi.h"
#include "dsp/StereoSample.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace {

// Frames, not bytes; Open divides it by the frames of one block to get the number of blocks kept.
constexpr int32_t CacheFrames = 441000;   // ten seconds

// Holds the list weakly, so the drives are let go when the last loader drops them.
std::weak_ptr<TAspiCDDrives>& SharedDrives()
{
    static std::weak_ptr<TAspiCDDrives> drives;
    return drives;
}

std::string Upper(std::string s)
{
    // The unsigned char matters: toupper is undefined for negative values, which plain char gives
    // for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

std::string Trimmed(std::string s)
{
    // A string of blanks only becomes empty here; the next line then erases from 0 of an empty
    // string, which is harmless.
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string DriveNameOf(const TAspiCDDrives& aDrives, int aIndex)
{
    std::string name;
    if (aIndex >= 0 && aIndex < aDrives.Count())
        name = Trimmed(aDrives.VendorNames(aIndex) + " " + aDrives.ProductNames(aIndex));
    // The index is not checked for the fallback, so an unnamed first drive is "CDROM[0]" and -1
    // gives "CDROM[-1]".
    return name.empty() ? "CDROM[" + std::to_string(aIndex) + "]" : name;
}

// The drive that a drive-list caption names: "CD", its number from 1, a blank and its name; -1
// for any other name. Two drives of one model differ only in that number.
int NumberedDrive(const TAspiCDDrives& aDrives, const std::string& aName)
{
    if (aName.size() < 4 || Upper(aName.substr(0, 2)) != "CD")
        return -1;
    const char* const digits = aName.data() + 2;
    int number = 0;
    const auto [end, error] = std::from_chars(digits, aName.data() + aName.size(), number);
    // When the digits run to the end of the name, end points at the string's terminating zero, so
    // reading it is allowed and the name is refused for lacking the blank.
    if (error != std::errc() || end == digits || *end != ' ' || number < 1 || number > aDrives.Count())
        return -1;
    const std::string rest = Trimmed(std::string(end, aName.data() + aName.size()));
    // The name must match as well as the number, so a caption kept from another set of drives does
    // not open the wrong one. "CD2 " and the second drive's name give index 1.
    return Upper(rest) == Upper(DriveNameOf(aDrives, number - 1)) ? number - 1 : -1;
}

}   // namespace

std::shared_ptr<TAspiCDDrives> GetSharedCDDrives()
{
    std::shared_ptr<TAspiCDDrives> drives = SharedDrives().lock();
    if (!drives) {
        drives = std::make_shared<TAspiCDDrives>();
        SharedDrives() = drives;
    }
    return drives;
}

TWavLoadAspiCD::TWavLoadAspiCD()
{
    FFrequency = 44100;
    FStereo = true;
    FBitsPerSample = 16;
    FBlockAlign = 4;
}

TWavLoadAspiCD::~TWavLoadAspiCD() { Close(); }

bool TWavLoadAspiCD::Open(const std::string& aFileName)
{
    ClearError();
    drive = nullptr;
    FFileName.clear();
    drives = GetSharedCDDrives();
    // With a single drive the name is not looked at, so any text opens it.
    if (drives->Count() == 1)
        drive = &drives->Drives(0);
    else if (const int numbered = NumberedDrive(*drives, aFileName); numbered >= 0)
        drive = &drives->Drives(numbered);
    else
        // An empty product (a drive that did not say) would stand in every name.
        for (int i = 0; i < drives->Count() && !drive; ++i)
            if (!drives->ProductNames(i).empty() &&
                Upper(aFileName).find(Upper(drives->ProductNames(i))) != std::string::npos)
                drive = &drives->Drives(i);
    if (!drive) {
        FFileName = aFileName;
        return Fail(drives->Count() == 0 ? "no CD drive found" : "no CD drive of this name");
    }
    FFrequency = 44100;
    FStereo = true;
    FBitsPerSample = 16;
    FFileName = aFileName;
    blockIndex = 0;
    position = 0;
    seekPending = true;
    sector = 0;
    drive->ReadTOC(toc);
    // The last entry is the lead-out, and its start is the length of the disc: at sector 300000
    // that is 300000 * 588 = 176,400,000 frames.
    FNumSamples =
        toc.EntryCount > 0 ? int64_t(toc.Entries[size_t(toc.EntryCount - 1)].StartSector) * AspiSectorFrames : 0;
    // A drive that takes 32768 bytes gets 32768 / 2352 = 13 sectors a read; the lower bound of 1
    // keeps the block size, a divisor later on, from being zero.
    sectorsPerRead =
        int32_t(std::clamp<int64_t>(drive->MaxTransferBytes() / AspiSectorBytes, 1, DefaultSectorsPerRead));
    // 27 sectors hold 15876 frames, which gives 27 blocks; single sectors give 750. The result is
    // therefore never zero.
    maxCacheBlocks = CacheFrames / (sectorsPerRead * AspiSectorFrames);
    if (FNumSamples <= 0)
        return Fail("no audio CD in the drive (result " + std::to_string(drive->LastError()) + ")");
    return true;
}

// The table of contents stays in memory, but GetTrackCount gives 0 once the drive pointer is null.
// The block pointer is cleared because the cache it points into is emptied.
void TWavLoadAspiCD::Close()
{
    drive = nullptr;
    drives.reset();
    blockIndex = 0;
    blockSize = 0;
    blockData = nullptr;
    position = 0;
    sector = 0;
    seekPending = true;
    cache.clear();
    unreadable = {};
    TWavLoad::Close();
}

std::unique_ptr<TWavLoad> TWavLoadAspiCD::Clone() { return CloneAs<TWavLoadAspiCD>(); }

void TWavLoadAspiCD::SetPosition(int64_t aFrame)
{
    // A position past the end is kept as it is; NextRun then delivers nothing.
    position = std::max<int64_t>(aFrame, 0);
    seekPending = true;
}

// Sector() does not change until the next read, and after it names the block that follows the
// current one.
void TWavLoadAspiCD::SetSector(int32_t aSector) { SetPosition(int64_t(aSector) * AspiSectorFrames); }

void TWavLoadAspiCD::SetVolume(float aVolume)
{
    // The comparison is false for a NaN too, which therefore becomes silence.
    volume = aVolume >= 0 ? std::min(aVolume, 1.0f) : 0.0f;
    volumeActive = volume < 0.999f;
}

// Returns false when at least one sector had to be silenced, which tells ReadNextBlock not to
// cache the block.
bool TWavLoadAspiCD::FillBlock(TBlock& aBlock)
{
    // A block the cache takes again keeps its size and is not zeroed first: the drive overwrites
    // every sector it reads, and a sector it cannot read is silenced below.
    aBlock.Samples.resize(size_t(sectorsPerRead) * AspiSectorFrames * 2);
    // Past the lead-out there is nothing to read; asking for it would fail the sectors before it.
    const int64_t leadOut = FNumSamples / AspiSectorFrames;
    // With the lead-out at sector 1000, the block from 999 reads 1 sector and the other 26 are
    // silence.
    const int32_t count = int32_t(std::clamp<int64_t>(leadOut - aBlock.StartSector, 0, sectorsPerRead));
    const auto bytes = std::as_writable_bytes(std::span(aBlock.Samples));
    const std::span<uint8_t> data(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    // The tail must be cleared because a reused block still holds the samples of its former
    // sectors.
    std::fill(data.begin() + std::ptrdiff_t(count) * AspiSectorBytes, data.end(), uint8_t(0));
    if (count == 0)
        return true;
    // The second call is a single retry of the whole block before the slower reading by sectors.
    if (drive->ReadCDDA(aBlock.StartSector, count, data) || drive->ReadCDDA(aBlock.StartSector, count, data))
        return true;
    // Sector by sector, so that only the sectors the drive cannot read go silent.
    bool whole = true;
    for (int32_t s = 0; s < count; ++s) {
        const std::span<uint8_t> one = data.subspan(size_t(s) * AspiSectorBytes, AspiSectorBytes);
        if (!drive->ReadCDDA(aBlock.StartSector + s, 1, one)) {
            std::fill(one.begin(), one.end(), uint8_t(0));
            // Counts failed reads, not distinct sectors: a block with errors is not cached, so
            // playing it again counts its sectors again.
            ++readErrorSectors;
            whole = false;
        }
    }
    return whole;
}

void TWavLoadAspiCD::ReadNextBlock()
{
    blockIndex = 0;
    // Comparing start sectors is enough because NextRun starts each seek on a multiple of the
    // block size and blocks then follow one another.
    const auto hit = std::find_if(cache.begin(), cache.end(), [&](const TBlock& b) { return b.StartSector == sector; });
    if (hit != cache.end()) {
        // Splicing relinks the list node without copying its samples.
        cache.splice(cache.begin(), cache, hit);
    } else {
        // Below the limit a new block is added; at the limit the least recently used one moves to
        // the front and its buffer is filled again.
        if (int32_t(cache.size()) < maxCacheBlocks)
            cache.emplace_front();
        else
            cache.splice(cache.begin(), cache, std::prev(cache.end()));
        // Must be set before FillBlock, which reads the sectors from here on.
        cache.front().StartSector = sector;
        if (!FillBlock(cache.front())) {
            // A block with unreadable sectors is asked for again next time: the drive may read it then.
            unreadable = std::move(cache.front());
            cache.pop_front();
            blockData = unreadable.Samples.data();
            blockSize = unreadable.Samples.size();
            // Moves on after a failure too, so that play continues behind the silent sectors.
            sector += sectorsPerRead;
            return;
        }
    }
    blockData = cache.front().Samples.data();
    blockSize = cache.front().Samples.size();
    sector += sectorsPerRead;
}

void TWavLoadAspiCD::ReadSample(TStereoSample& aFrame)
{
    if (ReadSamples(&aFrame, 1) != 1)
        aFrame = {0, 0};
}

// The span points into the current block's buffer, so use it up before the next read or Close.
std::span<const int16_t> TWavLoadAspiCD::NextRun(int64_t aCount)
{
    const int64_t n = drive ? std::min(aCount, FNumSamples - position) : 0;
    if (n <= 0)
        return {};
    if (seekPending) {
        seekPending = false;
        const int64_t blockFrames = int64_t(sectorsPerRead) * AspiSectorFrames;
        // With blocks of 15876 frames, position 20000 lies in the second block: reading starts at
        // sector 27, and the index becomes 4124 * 2 = 8248. The index is set after ReadNextBlock
        // because that sets it to 0.
        sector = int32_t(sectorsPerRead * (position / blockFrames));
        ReadNextBlock();
        blockIndex = size_t(position % blockFrames) * 2;
    }
    if (blockIndex >= blockSize)
        ReadNextBlock();
    // The sectors hold left and right in turn, as the frames do.
    const int64_t run = std::min(int64_t(blockSize - blockIndex) / 2, n);
    const std::span<const int16_t> samples(blockData + blockIndex, size_t(run) * 2);
    blockIndex += size_t(run) * 2;
    position += run;
    return samples;
}

// Returns fewer frames than asked for only when the disc ends or no drive is open.
int64_t TWavLoadAspiCD::ReadSamples(TStereoSample* aBuffer, int64_t aCount)
{
    // Dividing by 32768 is exact, so scaling once by Volume / 32768 gives the same samples.
    const float scale = (volumeActive ? volume : 1.0f) / 32768.0f;
    int64_t done = 0;
    // A run ends with its block, so a long request takes several rounds.
    for (std::span<const int16_t> run; done < aCount && !(run = NextRun(aCount - done)).empty();) {
        // The cast relies on a frame being two adjacent floats, left then right; the run's size
        // counts single samples, hence the halving below.
        SmallIntsToFloats(run.data(), run.size(), scale, reinterpret_cast<float*>(aBuffer + done));
        done += int64_t(run.size() / 2);
    }
    return done;
}

std::span<const int16_t> TWavLoadAspiCD::ReadPcm16(int64_t aCount)
{
    // Raw samples cannot carry the volume, so an empty span means either the end of the disc or a
    // volume below full; ask HasPcm16 to tell them apart.
    return HasPcm16() ? NextRun(aCount) : std::span<const int16_t>();
}

// The lead-out entry is not a track; max covers an empty table, where the count would be -1.
int TWavLoadAspiCD::GetTrackCount() const { return drive ? std::max(0, toc.EntryCount - 1) : 0; }

TAspiCDTrackInfo TWavLoadAspiCD::GetTrackInfo(int aTrack) const
{
    TAspiCDTrackInfo info;
    if (aTrack < 0 || aTrack >= GetTrackCount())
        return info;
    const TAspiCDTOCEntry& e = toc.Entries[size_t(aTrack)];
    // Always a valid entry, because the track count leaves out the last one.
    const TAspiCDTOCEntry& next = toc.Entries[size_t(aTrack) + 1];
    info.Data = (e.Flags & TocFlagData) != 0;
    int64_t end = next.StartSector;
    // An audio track from 200000 before a data track at 250000 ends at 250000 - 11400 = 238600.
    // The maximum keeps a very short track from getting a negative length.
    if (!info.Data && next.Track != TocLeadOutTrack && (next.Flags & TocFlagData))
        end = std::max<int64_t>(e.StartSector, end - SessionGapSectors);
    info.StartSector = int32_t(e.StartSector);
    info.SectorCount = int32_t(end - e.StartSector);
    info.StartFrame = info.StartSector * AspiSectorFrames;
    info.FrameCount = info.SectorCount * AspiSectorFrames;
    return info;
}

// Null for a bad index, and for -1 while no drive is open; ejecting and loading then do nothing.
TAspiCDDrive* TWavLoadAspiCD::Drive(int aIndex)
{
    if (aIndex == -1)
        return drive;
    if (!drives)
        drives = GetSharedCDDrives();
    return aIndex >= 0 && aIndex < drives->Count() ? &drives->Drives(aIndex) : nullptr;
}

int TWavLoadAspiCD::GetDriveCount()
{
    if (!drives)
        drives = GetSharedCDDrives();
    return drives->Count();
}

std::string TWavLoadAspiCD::GetDriveName(int aIndex)
{
    // Called for its side effect: it fetches the drive list, which the next line dereferences.
    GetDriveCount();
    return DriveNameOf(*drives, aIndex);
}

void TWavLoadAspiCD::EjectDrive(int aIndex)
{
    if (TAspiCDDrive* d = Drive(aIndex))
        d->EjectMedium(true);
}

void TWavLoadAspiCD::LoadDrive(int aIndex)
{
    if (TAspiCDDrive* d = Drive(aIndex))
        d->LoadMedium(true);
}

// Without the leading colons the member would call itself.
bool TWavLoadAspiCD::AspiAvailable() { return ::AspiAvailable(); }

std::string TWavLoadAspiCD::GetAspiLayerName() { return ::GetAspiLayerName(); }

bool TWavLoadAspiCD::ASPINativeNTLib() { return IsAspiNativeNT(); }

void TWavLoadAspiCD::SetASPINativeNTLib(bool aNative)
{
    if (aNative == IsAspiNativeNT())
        return;
    // Forgetting the list makes the next GetSharedCDDrives build one through the newly chosen
    // layer; a loader already holding the old list keeps it until it is closed or opened again.
    SharedDrives().reset();
    SetAspiNativeNT(aNative);
}
