#pragma once
// A playback device that plays nothing: every block written to it goes into an audio file saver,
// so the whole playback chain renders into a file at full speed. The owner creates, opens and
// closes the saver; the device only writes into it.
#include "devices/WavOut.h"

#include <memory>
#include <vector>

class TWavResample;
class TWavSave;

// Threads: like every device, used by one thread at a time.
class TWavOutFile final : public TWavOut {
public:
    TWavOutFile();
    ~TWavOutFile() override;

    // The saver that receives the frames; not owned, and it must stay alive while set.
    // Ignored while open.
    TWavSave* WaveFile() const { return waveFile; }
    void SetWaveFile(TWavSave* aValue);

    void SetOpen(bool aValue) override;            // opening needs a saver
    void SetBufferSize(int64_t aValue) override;   // stored as given; it has no effect
    int64_t GetByteCount() override;               // the frames written, at the device's format
    int64_t GetBufferByteCount() override { return GetByteCount(); }
    void SetPreProcessLimit(int64_t aValue) override;   // stored while closed; it has no effect
    int64_t GetPreProcessLimit() const override { return preProcessLimit; }
    int64_t GetPreProcess() override { return 0; }
    bool GetEmpty() override { return true; }       // nothing ever waits to be played
    int64_t GetUnderruns() override { return 0; }   // a file waits for every frame
    void SetEmpty(bool) override {}
    // The device's PCM goes to the saver as frames, through a rate conversion when the saver's
    // rate differs. The saver never runs out of room, so a refusal is always its write error:
    // that ends the run for good (Start becomes false, LastError says why) and every later block
    // is refused without touching the file, so that no audio is written twice.
    bool WriteBytes(std::span<const std::byte> aBuffer) override;
    // Frames go to the saver as they are, at full float precision and without a hold-back.
    bool WriteFloat(std::span<const TStereoSample> aFrames) override;
    void Poll() override;   // the saver writes its pending block
    // The newest frames written, for a level meter; false before the first write.
    bool PeekFloat(std::span<TStereoSample> aFrames) override;

protected:
    void DoStart(bool aValue) override;

private:
    bool Resampled(std::span<const TStereoSample> aFrames);
    void KeepRecent(std::span<const TStereoSample> aFrames);
    bool Fail();

    TWavSave* waveFile = nullptr;
    std::unique_ptr<TWavResample> resampler;   // made on the first write that needs it
    std::vector<TStereoSample> resampleBuffer;
    std::vector<TStereoSample> frameBuffer;   // the PCM of WriteBytes as frames
    int64_t framesWritten = 0;                // since open or start, before any conversion
    std::vector<TStereoSample> recent;        // a ring of the newest frames written
    size_t recentNext = 0;                    // where the next frame goes in it
    int64_t preProcessLimit = 0;
    bool failed = false;   // the saver failed; nothing more is written
};
