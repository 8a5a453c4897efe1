/*
 * Resolves a device's number to the server's id, then opens a stream in the device's format, which
 * the caller owns.
 */
#include "devices/SoundServerDevice.h"

#include "platform/SoundServerDevices.h"

std::unique_ptr<TSoundServerStream> OpenServerStream(const TWavIO& aDevice, TSoundDirection aDirection,
                                                     int64_t aStartBytes, std::string& aWhy)
{
    const std::optional<std::string> name = SoundServerDeviceId(aDirection, aDevice.DevNr());
    // An unknown number ends here, before any stream is tried.
    if (!name) {
        aWhy = "no such device";
        return nullptr;
    }
    // The code stays local; callers get only null and aWhy.
    TSoundServerStream::TError err = TSoundServerStream::TError::None;
    return TSoundServerStream::Open(aDirection, *name,
                                    {aDevice.Frequency(), aDevice.Channels(), aDevice.BitsPerSample()},
                                    aDevice.BufferSize(), aStartBytes, err, aWhy);
}
