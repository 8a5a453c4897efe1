/*
 * Wraps a recording device so that the caller only asks for it to run and then polls for samples.
 * The constructor fixes the format, Run opens and then starts the device, ReadBlocks drains it
 * into the caller's vector, and Close undoes both steps, also on destruction. Whether it runs is
 * asked of the device each time, not remembered here.
 */
#include "effects/generator/WobbleCapture.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace {

constexpr int BlockSamples = 882;
constexpr int BlockBytes = BlockSamples * 2;
// One second of 16-bit mono at 44100 Hz, or 50 blocks of 1764 bytes.
constexpr int64_t BufferBytes = 88200;

}   // namespace

TWobbleCapture::TWobbleCapture(std::unique_ptr<TWavInp> aDevice) : device(std::move(aDevice))
{
    if (!device)
        return;
    device->SetChannels(1);
    device->SetBitsPerSample(16);
    device->SetFrequency(44100);
    device->SetBufferSize(BufferBytes);
}

TWobbleCapture::~TWobbleCapture() { Close(); }

void TWobbleCapture::SetFrequency(int aRate)
{
    if (device)
        device->SetFrequency(aRate);
}

bool TWobbleCapture::Running() const { return device && device->Open() && device->Start(); }

bool TWobbleCapture::Run(std::string& aWhy)
{
    if (Running())
        return true;
    if (!device) {
        aWhy = "no recording device of the configured kind is available";
        return false;
    }
    if (!device->Open())
        device->SetOpen(true);
    if (device->Open())
        device->SetStart(true);
    if (Running())
        return true;
    // Fetched before Close, which acts on the device again.
    aWhy = device->LastError();
    if (aWhy.empty())
        aWhy = device->Open() ? "the recording device does not start" : "the recording device does not open";
    Close();
    return false;
}

int TWobbleCapture::ReadBlocks(std::vector<int16_t>& aSamples)
{
    if (!Running())
        return 0;
    std::array<std::byte, BlockBytes> block{};
    int blocks = 0;
    // The vector grows only after a successful read, so a failed one adds nothing.
    while (device->ReadBytes(block)) {
        const size_t at = aSamples.size();
        aSamples.resize(at + BlockSamples);
        std::memcpy(aSamples.data() + at, block.data(), BlockBytes);   // little-endian, as the host
        ++blocks;
    }
    return blocks;
}

void TWobbleCapture::Close()
{
    if (!device)
        return;
    if (device->Start())
        device->SetStart(false);
    if (device->Open())
        device->SetOpen(false);
}
