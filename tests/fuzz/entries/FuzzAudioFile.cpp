/*
 * Writes the input to a file, opens it as an audio file and reads it in three passes: from the
 * start, after a seek to the middle, and through a clone of the loader. A file refused with a
 * reason is a normal outcome, while a loader that delivers fewer frames than it counted is
 * reported as broken.
 */
#include "FuzzInput.h"

#include "audiofiles/ArvLoadSave.h"

#include <algorithm>
#include <vector>

namespace {

// Reads Count frames from the loader's position; false when it delivers fewer than it promised.
bool ReadFrames(TWavLoad& aLoader, int64_t aCount)
{
    std::vector<TStereoSample> buffer(4096);
    while (aCount > 0) {
        // The last request is cut to what is left: 5000 frames are asked for as 4096 and, once
        // those arrive, 904.
        const int64_t n = aLoader.ReadSamples(buffer.data(), std::min<int64_t>(aCount, int64_t(buffer.size())));
        if (n <= 0)
            return false;
        aCount -= n;
    }
    return true;
}

}   // namespace

TFuzzResult FuzzAudioFile(std::span<const uint8_t> aData, const std::string& aName)
{
    // Compressed data may decode to many frames per byte; this many show every code path.
    constexpr int64_t ReadLimit = 1 << 16;
    const std::string file = WriteFuzzInput(aData, aName);
    TWav wav;
    std::unique_ptr<TWavLoad> loader;
    std::string why;
    if (OpenAudioFile(file, wav, loader, &why) != OpenOk)
        return why.empty() ? FuzzBroken("refused without a reason") : FuzzRefused(why);
    const int64_t frames = loader->NumSamples();
    if (frames <= 0)
        return FuzzBroken("opened with no frames");
    if (!ReadFrames(*loader, std::min(frames, ReadLimit)))
        return FuzzBroken("delivers fewer frames from the start than it counts");
    loader->SetPosition(frames / 2);
    // The seek rounds down, so the rest is the larger half: 5 frames seek to 2 and leave 3.
    if (!ReadFrames(*loader, std::min(frames - frames / 2, ReadLimit)))
        return FuzzBroken("delivers fewer frames after a seek than it counts");
    const std::unique_ptr<TWavLoad> second = loader->Clone();
    if (!second)
        return FuzzBroken("a second reader of an open file does not open");
    if (!ReadFrames(*second, std::min<int64_t>(frames, 1024)))
        return FuzzBroken("a second reader delivers fewer frames than it counts");
    return FuzzAccepted("format " + std::to_string(loader->FormatType()) + ", " + std::to_string(frames) + " frames");
}
