#pragma once
// The writing side of every audio file: the output file behind a 256 KB write buffer, the format
// fields, and one quantiser per channel that turns float frames into integer samples.
#include "audiofiles/WavQuantizer.h"
#include "platform/BackgroundWriter.h"
#include "platform/WriteBehind.h"
#include "dsp/StereoSample.h"
#include "samplestore/WavBase.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class TWavSave : public TWavBase {
public:
    static constexpr int64_t BufferSize = 262144;

    TWavSave();
    // A descendant finishes its file in its own destructor, through its Close.
    ~TWavSave() override;

    int64_t GetFileSize() override { return filePos + buffered; }
    int64_t GetPosition() override { return filePos + buffered; }   // bytes, as the file size
    void SetPosition(int64_t) override {}

    virtual bool WriteHeadData() { return true; }
    virtual bool WriteTailData() { return true; }
    virtual bool FlushBlock() { return true; }
    // Puts what was written so far into the file under a header that describes it, so that a
    // program killed meanwhile leaves a readable file (nothing is left on its way to it); false
    // (ErrorText says why) when writing failed. A format whose head cannot describe a part of the file leaves it as it
    // is.
    virtual bool UpdateHeader() { return !failed; }
    virtual bool WriteSamples(const TStereoSample* aBuffer, int64_t aCount) = 0;
    virtual bool WriteSample(const TStereoSample& aFrame) = 0;
    // Whether the file takes 16-bit stereo samples as they are, so that WritePcm16 writes what
    // WriteSamples would write for the same samples as floats (nothing to dither or round).
    virtual bool TakesPcm16() const { return false; }
    // Writes whole frames of 16-bit samples, left and right in turn; false without TakesPcm16.
    virtual bool WritePcm16(std::span<const int16_t> /*aSamples*/) { return false; }

    bool WindowsWriteCache() const { return windowsWriteCache; }
    void SetWindowsWriteCache(bool aValue);   // ignored while a file is open
    bool Dither() const { return dither; }
    void SetDither(bool aValue);
    TWavQuantizerNoiseType DitherNoiseType() const { return ditherNoiseType; }
    void SetDitherNoiseType(TWavQuantizerNoiseType aValue);
    bool DitherNoiseShaping() const { return ditherNoiseShaping; }
    void SetDitherNoiseShaping(bool aValue);
    // The generator of dither and codec noise; without one, the program's generator of the thread
    // that writes.
    void SetRandom(TArvRandom& aRandom);
    TWavQuantizer& Quantizer(int aChannel) { return quantizers[size_t(aChannel != 0)]; }

    // Set once a write, a flush or the finishing of the file failed; Close keeps it, so that the
    // caller can tell a finished file from a broken one. ErrorText says why.
    bool Failed() const { return failed; }
    const std::string& ErrorText() const { return errorText; }

    // With background writes the file is written from a thread of the saver's own, so that the
    // caller encodes on while the disk is waited for; a write that fails there fails a later
    // write, or at the latest Close. Set while no file is open.
    void SetBackgroundWrites(bool aValue);
    // Without the sync, Close leaves putting the file on the disk to whoever takes its descriptor
    // afterwards (TakeUnsyncedFile; -1 when none is left), so that the sync can wait elsewhere.
    void SetSyncOnClose(bool aValue) { syncOnClose = aValue; }
    int TakeUnsyncedFile();

protected:
    // Creates the file anew and writes the head. Unless WindowsWriteCache, what is written goes
    // to the disk at once and leaves the system's cache behind the writer.
    bool CreateOutputFile(const std::string& aFileName);
    // Writes the tail, flushes, puts the file on the disk and closes; false when any of it failed.
    bool CloseOutputFile();
    // Waits for the bytes on their way to the file; a write among them that failed fails the saver.
    bool SettleWrites();
    // Buffered writing at the file position; Count on success, 0 on failure.
    int64_t WriteBytes(const void* aData, int64_t aCount);
    bool FlushBuffer();
    // Forgets what waits in the buffer: after a failed write nothing more goes into the file.
    void DropBuffered() { buffered = 0; }
    // Later bytes overwrite the file from Offset (for patching headers).
    bool FlushAndSeek(int64_t aOffset);
    bool Fail(const std::string& aWhy);
    // Writes an enabled tag as it would stand alone in a new file (an ID3v2 tag padded).
    template <typename TTag>
    bool WriteTag(TTag& aTag)
    {
        return !aTag.Enabled() || WriteStandalone([&aTag](std::FILE* aStream) { return aTag.WriteToStream(aStream); });
    }
    // Writes the bytes that Write puts into an empty stream.
    bool WriteStandalone(const std::function<bool(std::FILE*)>& aWrite);
    // The integer sample width of the quantisers: the container of BitsPerSample.
    int QuantizerBits() const;
    TArvRandom& Random() const { return random ? *random : ProgramRandom(); }

private:
    bool WriteAt(int64_t aOffset, const void* aData, int64_t aCount);
    bool WriteFailed(int aError);

    bool windowsWriteCache = false;
    bool backgroundWrites = false;
    bool syncOnClose = true;
    int unsyncedFile = -1;
    int64_t filePos = 0;
    int64_t buffered = 0;
    std::vector<uint8_t> buffer;
    TWriteBehind writeBehind;
    TBackgroundWriter writer{4};   // only with background writes
    std::array<TWavQuantizer, 2> quantizers;
    bool dither = false;
    TWavQuantizerNoiseType ditherNoiseType = TWavQuantizerNoiseType::ntTriangleNoise;
    bool ditherNoiseShaping = false;
    // Not bound at construction: a saver made on the window thread may write on a worker.
    TArvRandom* random = nullptr;
    bool failed = false;
    std::string errorText;
};
