/*
 * Moves a generated signal in blocks of 128 frames to a sound device or a file saver. StartSound
 * or StartDisk takes the target and zeroes the frame count, and each Tick then pulls blocks from
 * FillBlock through NextBlock and passes them on. FillBlock must therefore be set before the first
 * Tick. Stop closes whichever target is held, and a Tick whose write fails leaves its text in why.
 */
#include "effects/generator/ArvSpecialOutput.h"

#include "audiofiles/WavSave.h"
#include "devices/WavIOFactory.h"
#include "foundation/ArvCfgKeys.h"

// Defined here, where the device and saver types are complete, as the unique_ptr members need that
// to destroy them.
TSignalOutput::TSignalOutput() = default;

TSignalOutput::~TSignalOutput()
{
    std::string ignored;   // the owner has stopped us already when it cares why
    Stop(ignored);
}

TWavIO* TSignalOutput::Device() const { return device.get(); }

bool TSignalOutput::StartSound(QObject* aWindow, int aRate, std::string& aWhy)
{
    const TWavIOFactoryType kind = WavIOFactoryTypeFromInt(ReadAudioDriverMode()).value_or(TWavIOFactoryType::Pcm);
    std::unique_ptr<TWavOut> out = TWavIOFactory::CreateOutput(kind);
    if (!out) {
        aWhy = "no output device of this kind is available";
        return false;
    }
    out->SetWindow(aWindow);
    out->SetDevNr(ReadPlaybackDevice());
    out->SetFrequency(aRate);
    out->SetBitsPerSample(ReadPlayBits());
    out->SetChannels(2);
    out->SetBufferSize(int64_t(aRate) * 2);
    out->SetPreProcessLimit(int64_t(aRate) * 2);
    out->SetOpen(true);
    if (out->Open())
        out->SetStart(true);
    // The reason is read while the local device still exists. The members change only after
    // success.
    if (!out->Open() || !out->Start()) {
        aWhy = out->LastError();
        return false;   // the device goes here, closed
    }
    device = std::move(out);
    rate = aRate;
    limit = NoLimit;
    frames = 0;
    blockWaiting = false;
    why.clear();
    return true;
}

void TSignalOutput::StartDisk(std::unique_ptr<TWavSave> aSaver, double aLimitSeconds)
{
    saver = std::move(aSaver);
    rate = saver->Frequency();
    limit = aLimitSeconds > 0 ? aLimitSeconds : NoLimit;
    frames = 0;
    blockWaiting = false;
    why.clear();
}

bool TSignalOutput::Stop(std::string& aWhy)
{
    if (device) {
        device->SetStart(false);
        device->SetOpen(false);
        device.reset();
    }
    if (!saver)
        return true;
    saver->Close();
    // Asked after Close, so that an error while finishing the file counts too.
    const bool finished = !saver->Failed();
    if (!finished)
        aWhy = saver->ErrorText();
    saver.reset();
    return finished;
}

bool TSignalOutput::NextBlock()
{
    FillBlock(block);
    // The new block is counted before the test: for 1 s at 44100 Hz, block 345 makes 44160 frames
    // and returns false, so 344 blocks are written.
    frames += BlockFrames;
    return Seconds() < limit;
}

TSignalOutputState TSignalOutput::Tick()
{
    if (saver) {
        for (int i = 0; i < DiskBlocksPerTick; ++i) {
            if (!NextBlock()) {
                frames -= BlockFrames;   // that block is not in the file
                return TSignalOutputState::LimitReached;
            }
            if (!saver->WriteSamples(block.data(), BlockFrames)) {
                why = saver->ErrorText();
                return TSignalOutputState::Failed;
            }
        }
        return TSignalOutputState::Running;
    }
    if (!device)
        return TSignalOutputState::Failed;
    // Until the device is full: the block it refused is offered again on the next tick. A device
    // that never fills (one that discards) gets a second's worth, so that the window goes on.
    for (int blocks = rate / BlockFrames; blocks > 0; --blocks) {
        // A refused block stays in the buffer, already counted, so a retry neither skips nor
        // repeats signal.
        if (!blockWaiting) {
            if (!NextBlock())
                return TSignalOutputState::LimitReached;
            blockWaiting = true;
        }
        if (!device->WriteFloat(block)) {
            // A refusal without an error text means that the device is full.
            if (!device->LastError().empty()) {
                why = device->LastError();
                return TSignalOutputState::Failed;
            }
            return TSignalOutputState::Running;
        }
        blockWaiting = false;
    }
    return TSignalOutputState::Running;
}
