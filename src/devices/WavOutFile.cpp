#include "devices/WavOutFile.h"

#include "audiofiles/WavSave.h"
#include "dsp/WavResample.h"

#include <algorithm>

namespace {

// What a level meter may look back on: more than it takes in one feed.
constexpr size_t RecentFrames = 4096;

}   // namespace

TWavOutFile::TWavOutFile() = default;

TWavOutFile::~TWavOutFile() { StopAndClose(); }

void TWavOutFile::SetWaveFile(TWavSave* aValue)
{
    if (!Open())
        waveFile = aValue;
}

void TWavOutFile::SetOpen(bool aValue)
{
    if (aValue == Open())
        return;
    if (!aValue) {
        SetStartState(false);
        SetOpenState(false);
        return;
    }
    if (!waveFile) {
        SetLastError("no file to play into");
        return;
    }
    framesWritten = 0;
    recent.clear();
    recentNext = 0;
    failed = false;
    SetLastError({});
    SetOpenState(true);
}

void TWavOutFile::DoStart(bool aValue)
{
    if (!Open())
        return;
    if (aValue) {
        // A run the saver has already failed cannot go on.
        if (failed)
            return;
        framesWritten = 0;
        SetStartState(true);
    } else if (Start()) {
        SetStartState(false);
    }
}

void TWavOutFile::SetBufferSize(int64_t aValue) { SetBufferSizeValue(aValue); }

void TWavOutFile::SetPreProcessLimit(int64_t aValue)
{
    if (!Open())
        preProcessLimit = aValue;
}

int64_t TWavOutFile::GetByteCount() { return int64_t(BitsPerSample() / 8) * framesWritten * Channels(); }

bool TWavOutFile::WriteBytes(std::span<const std::byte> aBuffer)
{
    const int64_t bytesPerSample = std::max(BitsPerSample() / 8, 1);
    const int64_t channels = std::max(Channels(), 1);
    const int64_t frames = int64_t(aBuffer.size()) / bytesPerSample / channels;
    if (int64_t(frameBuffer.size()) < frames + channels)
        frameBuffer.resize(size_t(frames + channels));
    PcmToStereoSamples(aBuffer.data(), frames * bytesPerSample * channels, BitsPerSample(), Channels(),
                       frameBuffer.data());
    return WriteFloat(std::span<const TStereoSample>(frameBuffer.data(), size_t(frames)));
}

bool TWavOutFile::WriteFloat(std::span<const TStereoSample> aFrames)
{
    if (!waveFile || failed)
        return false;
    const bool taken = waveFile->Frequency() == Frequency()
                           ? waveFile->WriteSamples(aFrames.data(), int64_t(aFrames.size()))
                           : Resampled(aFrames);
    if (!taken)
        return Fail();
    framesWritten += int64_t(aFrames.size());
    KeepRecent(aFrames);
    return true;
}

void TWavOutFile::KeepRecent(std::span<const TStereoSample> aFrames)
{
    if (recent.empty())
        recent.resize(RecentFrames);
    for (const TStereoSample& frame : aFrames.last(std::min(aFrames.size(), RecentFrames))) {
        recent[recentNext] = frame;
        recentNext = (recentNext + 1) % RecentFrames;
    }
}

bool TWavOutFile::PeekFloat(std::span<TStereoSample> aFrames)
{
    if (framesWritten == 0 || aFrames.size() > RecentFrames)
        return false;
    // Frames before the first written are silence.
    size_t from = (recentNext + RecentFrames - aFrames.size()) % RecentFrames;
    for (TStereoSample& frame : aFrames) {
        frame = recent[from];
        from = (from + 1) % RecentFrames;
    }
    return true;
}

bool TWavOutFile::Resampled(std::span<const TStereoSample> aFrames)
{
    if (!resampler) {
        resampler = std::make_unique<TWavResample>();
        resampler->SetFromFrequency(Frequency());
        resampler->SetToFrequency(waveFile->Frequency());
        resampler->SetStereo(waveFile->Stereo());
        resampler->Init();
    }
    // Room for every frame the block gives even when the rate goes up more than 32 times, so
    // that the converter never stops short and drops the rest of the block.
    const int64_t count = int64_t(aFrames.size());
    const int64_t due = count * resampler->ToFrequency() / resampler->FromFrequency() + 2;
    const int64_t room = std::max(32 * count, due);
    if (int64_t(resampleBuffer.size()) < room)
        resampleBuffer.resize(size_t(room));
    const int64_t n = resampler->Process(aFrames, resampleBuffer);
    return n <= 0 || waveFile->WriteSamples(resampleBuffer.data(), n);
}

void TWavOutFile::Poll()
{
    if (waveFile && !failed && !waveFile->FlushBlock())
        Fail();
}

// What the saver had buffered is gone and part of the last block may be in the file, so
// offering the block again could write it twice: the run ends here.
bool TWavOutFile::Fail()
{
    failed = true;
    SetLastError(waveFile->Failed() && !waveFile->ErrorText().empty() ? waveFile->ErrorText()
                                                                      : "the file is not open for writing");
    SetStartState(false);
    return false;
}
