/*
 * Estimates the size of a save from its length and format and compares it with the free space of
 * the target folder. The estimate takes one of three forms: whole ADPCM blocks, seconds times bit
 * rate, or plain sample bytes for the other types and formats. The free space comes through a
 * replaceable query, by default FolderFreeSpace.
 */
#include "audiofiles/ArvCheckFreeDiskSpace.h"

#include "audiofiles/AdpcmCodec.h"
#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/WavLoadArv.h"
#include "platform/FolderSpace.h"

#include <cmath>

namespace {

// Bytes of Seconds at a constant bit rate.
int64_t BitRateBytes(double aSeconds, int64_t aBitsPerSecond)
{
    // Ten seconds at 320,000 bits per second give 400,000 bytes.
    return int64_t(std::nearbyint(aSeconds * double(aBitsPerSecond) / 8));
}

}   // namespace

std::optional<int64_t> FolderFreeSpace(const std::string& aFolder)
{
    const std::optional<TFolderSpace> space = FolderSpace(aFolder);
    if (!space)
        return std::nullopt;
    return int64_t(space->FreeBytes);
}

bool HasFreeDiskSpace(const std::string& aFolder, int64_t aNumFrames, int32_t aFrequency, int32_t aBitsPerSample,
                      bool aStereo, int32_t aFileType, int32_t aFileFormat, int32_t aKbps,
                      const TFreeSpaceQuery& aFreeSpace)
{
    if (aFolder.empty())
        return true;
    // Without a rate the length in seconds is unknown; the compressed estimates then need nothing.
    const double seconds = aFrequency > 0 ? double(aNumFrames) / double(aFrequency) : 0.0;
    int64_t needed;
    if (aFileType == FileTypeArv && aFileFormat == ArvFormatAdpcm)
        needed = AdpcmDataSize(aNumFrames, aStereo) + 256;
    else if (aFileType == FileTypeArv && aFileFormat == ArvFormatZod)
        needed = BitRateBytes(seconds, 1000 * int64_t(aKbps > 0 ? aKbps : 512));
    else if (aFileType == FileTypeMP3)
        needed = BitRateBytes(seconds, 1000 * int64_t(aKbps > 0 ? aKbps : 320));
    else
        needed = aNumFrames * (aStereo ? 2 : 1) * (aBitsPerSample / 8);
    const std::optional<int64_t> free = aFreeSpace(aFolder);
    // The comparison is strict: 44,100 stereo frames of 16 bits need 176,400 bytes, so at least
    // 180,497 must be free.
    return free && needed + 4096 < *free;
}
