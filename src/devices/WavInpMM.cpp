/*
 * Records from a PCM device in two layers. TMMWavein sizes the ring, opens the PCM and answers
 * reads, peeks and position queries; TWavInpMM maps the open and start states of the device family
 * onto it and counts in bytes. A device failure surfaces in the owner's next read, peek or count
 * query, which stores the reason and ends the run.
 */
#include "devices/WavInpMM.h"

#include "platform/PcmDevices.h"
#include "platform/PcmInput.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr int64_t MinInputRingBytes = 256;
constexpr int64_t MinBuffers = 8;
constexpr int64_t MaxBuffers = 1024;

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}   // namespace

TWaveinRing SizeWaveinRing(int64_t aAvgBytesPerSec, int64_t aBlockAlign, int64_t aRingBytes)
{
    if (aBlockAlign < 1 || aRingBytes < aBlockAlign)
        return {};
    // Starts from 10 ms in whole blocks and moves one block at a time until the count fits. At
    // 176400 bytes a second and 4-byte blocks that is 1764 bytes: a ring of 65536 holds 37, while
    // one of 4096 would hold 2, so the transfer shrinks to 512 and the count becomes 8. Bytes that
    // fill no transfer are left out of the ring.
    int64_t buffer = std::max<int64_t>(std::llrint(double(aAvgBytesPerSec) * 0.01) / aBlockAlign, 1) * aBlockAlign;
    for (;;) {
        const int64_t count = aRingBytes / buffer;
        if (count > MaxBuffers)
            buffer += aBlockAlign;
        else if (count >= MinBuffers)
            return {buffer, count};
        else if (buffer > aBlockAlign)
            buffer -= aBlockAlign;
        else
            return {};   // not even 8 blocks
    }
}

TMMWavein::TMMWavein() = default;
TMMWavein::~TMMWavein() { Close(); }

bool TMMWavein::Open(const std::string& aDevice, const TWaveFormatExtensible& aFormat, int64_t aRingBytes)
{
    if (pcm)
        return false;
    lastError.clear();
    const TWaveFormatEx& f = aFormat.Format;
    if ((f.FormatTag != WaveFormatPcm && f.FormatTag != WaveFormatExtensible) || aRingBytes < MinInputRingBytes) {
        lastError = "format or ring size not supported";
        return false;
    }
    // Rounds down to whole bytes, so 20 bits become 16.
    const int bits = std::max(8, f.BitsPerSample / 8 * 8);
    blockAlign = int64_t(bits / 8) * f.Channels;
    ring = SizeWaveinRing(blockAlign * f.SamplesPerSec, blockAlign, aRingBytes);
    if (ring.Count == 0) {
        lastError = "ring too small for the format";
        return false;
    }
    TPcmInput::TError err = TPcmInput::TError::None;
    // The PCM is told its sizes in frames, hence the division by the block size.
    pcm = TPcmInput::Open(aDevice, {int(f.SamplesPerSec), int(f.Channels), bits}, ring.BufferBytes / blockAlign,
                          ring.RingBytes() / blockAlign, err, lastError);
    return pcm != nullptr;
}

bool TMMWavein::Close()
{
    StopRecording();
    pcm.reset();
    return true;
}

bool TMMWavein::Started() const { return pcm && pcm->Begun(); }

bool TMMWavein::StartRecording()
{
    if (!pcm)
        return false;
    positionFrames = 0;
    // With -1 the first Monitor of a run is never taken for a repeat.
    lastMonitorMs = -1;
    if (pcm->Begun())
        return true;
    if (pcm->Begin())
        return true;
    lastError = pcm->LastErrorText();
    return false;
}

bool TMMWavein::StopRecording()
{
    if (!pcm)
        return false;
    if (pcm->Begun()) {
        // Fetched before the halt, because GetPosition answers from this copy once the PCM no
        // longer runs.
        positionFrames = pcm->CapturedFrames();
        pcm->Halt();
    }
    return true;
}

int64_t TMMWavein::GetPosition()
{
    // A failed PCM is still asked, so the frames captured up to the failure are counted.
    if (Started() || Failed())
        positionFrames = pcm->CapturedFrames();
    return positionFrames;
}

bool TMMWavein::Read(std::span<std::byte> aDest)
{
    if (!Started())
        return false;
    return pcm->Read(aDest);
}

bool TMMWavein::Monitor(std::span<std::byte> aDest)
{
    if (!Started())
        return false;
    const int64_t now = NowMs();
    if (now == lastMonitorMs)
        return false;
    lastMonitorMs = now;
    return pcm->Newest(aDest);
}

int64_t TMMWavein::Overruns() const { return pcm ? pcm->Overruns() : 0; }

bool TMMWavein::Failed() const { return pcm && pcm->LastError() != TPcmInput::TError::None; }

const std::string& TMMWavein::LastError() const { return Failed() ? pcm->LastErrorText() : lastError; }

TWavInpMM::TWavInpMM() = default;
TWavInpMM::~TWavInpMM() { StopAndClose(); }

void TWavInpMM::SetBufferSize(int64_t aValue)
{
    if (!Open())
        SetBufferSizeValue(aValue);
}

void TWavInpMM::SetOpen(bool aValue)
{
    if (aValue == Open())
        return;
    // Stops a run before the PCM goes away; on a closed device there is none to stop.
    SetStart(false);
    if (aValue) {
        SetLastError({});
        TWaveFormatExtensible format;
        GetWaveFormatExtensible(format);
        const std::string device = PcmDeviceId(TSoundDirection::Capture, DevNr());
        if (device.empty())
            SetLastError("no such device");
        else if (wavein.Open(device, format, BufferSize()))
            SetOpenState(true);
        else
            SetLastError(wavein.LastError());
        // A failed opening falls through to the closing below, so the device and its state end up
        // closed together, with LastError kept.
        if (Open())
            return;
    }
    wavein.Close();
    SetOpenState(false);
}

void TWavInpMM::DoStart(bool aValue)
{
    if (!Open() || aValue == Start())
        return;   // starting a running device does nothing
    if (aValue) {
        // Both counts begin again with each run, before the PCM starts.
        delivered = 0;
        byteCount = 0;
        SetStartState(wavein.StartRecording());
        if (!Start())
            SetLastError(wavein.LastError());
        return;
    }
    GetByteCount();   // the count stays readable after the stop
    wavein.StopRecording();
    SetStartState(false);
}

void TWavInpMM::EndIfFailed()
{
    if (!wavein.Failed())
        return;
    SetLastError(wavein.LastError());
    // Stored before the start state falls, since GetByteCount asks the PCM only while running.
    byteCount = wavein.GetPosition() * BytesPerFrame();
    SetStartState(false);
}

int64_t TWavInpMM::GetByteCount()
{
    if (Open() && Start()) {
        byteCount = wavein.GetPosition() * BytesPerFrame();
        EndIfFailed();
    }
    return byteCount;
}

int64_t TWavInpMM::GetBufferByteCount() { return delivered; }

bool TWavInpMM::ReadBytes(std::span<std::byte> aBuffer)
{
    if (!Open() || !Start())
        return false;
    if (!wavein.Read(aBuffer)) {
        // Too few bytes also make a read fail; only an error of the PCM ends the run here, so a
        // reader may simply try again.
        EndIfFailed();
        return false;
    }
    delivered += int64_t(aBuffer.size());
    return true;
}

bool TWavInpMM::PeekBytes(std::span<std::byte> aBuffer)
{
    if (!Open() || !Start())
        return false;
    const bool peeked = wavein.Monitor(aBuffer);
    // Checked after a successful peek too, so an owner that only watches the level learns of a
    // failure.
    EndIfFailed();
    return peeked;
}

int64_t TWavInpMM::GetOverruns() { return wavein.Overruns(); }
