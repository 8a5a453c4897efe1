/*
 * Moves audio between the server's port buffers and the ring in chunks of at most 256 frames,
 * resampling when the constructor was given two different rates. The constructor gives both work
 * buffers their full size, so the Process methods only fill them. Playback pulls from the ring
 * until the period is full; capture pushes the whole period and lets the ring overwrite.
 */
#include "devices/AsioStreams.h"

#include <algorithm>

TAsioStream::TAsioStream(int64_t aRingFrames, int64_t aReserve, int aFromRate, int aToRate, int aPorts)
    : Ring(aRingFrames, aReserve), in(size_t(Chunk))
{
    int64_t outFrames = Chunk;
    if (aFromRate != aToRate) {
        resampler.emplace();
        resampler->SetStereo(aPorts >= 2);
        resampler->SetFromFrequency(aFromRate);
        resampler->SetToFrequency(aToRate);
        resampler->Init();
        const int low = std::min(aFromRate, aToRate), high = std::max(aFromRate, aToRate);
        // The rate ratio is rounded up: 44100 to 48000 gives 256 * 2 + 2 = 514 frames.
        outFrames = Chunk * ((high + low - 1) / low) + 2;   // every result of a chunk fits
    }
    out.resize(size_t(outFrames));
}

void TAsioPlayback::Process(std::span<float* const> aBuffers, int64_t aFrames) noexcept
{
    int64_t done = 0;
    while (Begun.load(std::memory_order_acquire) && done < aFrames) {
        // Frames left over from the last period go first; the ring is read only when they are used
        // up.
        if (outIndex == outCount) {
            const int64_t n = Ring.Read(std::span(in));
            if (n == 0)
                break;
            outIndex = 0;
            outCount = resampler ? resampler->Process(std::span(in).first(size_t(n)), out)
                                 : (std::copy_n(in.begin(), n, out.begin()), n);
            // Tests again before copying, so a chunk that resampled to no frames leads to another
            // read.
            continue;
        }
        const int64_t n = std::min(outCount - outIndex, aFrames - done);
        for (int64_t i = 0; i < n; ++i) {
            const TStereoSample& f = out[size_t(outIndex + i)];
            aBuffers[0][done + i] = f.Left;
            if (aBuffers.size() > 1)
                aBuffers[1][done + i] = f.Right;
        }
        outIndex += n;
        done += n;
    }
    if (done == aFrames)
        return;
    for (float* buffer : aBuffers)
        std::fill(buffer + done, buffer + aFrames, 0.0f);
    if (Begun.load(std::memory_order_relaxed))
        Xruns.fetch_add(1, std::memory_order_relaxed);
}

void TAsioCapture::Process(std::span<float* const> aBuffers, int64_t aFrames) noexcept
{
    bool lost = false;
    // With one port both sides of the frame get the same samples.
    const float* right = aBuffers.size() > 1 ? aBuffers[1] : aBuffers[0];
    for (int64_t done = 0; done < aFrames;) {
        const int64_t n = std::min(Chunk, aFrames - done);
        for (int64_t i = 0; i < n; ++i)
            in[size_t(i)] = {aBuffers[0][done + i], right[done + i]};
        const std::span<const TStereoSample> frames =
            resampler ? std::span<const TStereoSample>(out).first(
                            size_t(resampler->Process(std::span(in).first(size_t(n)), out)))
                      : std::span<const TStereoSample>(in).first(size_t(n));
        lost |= Ring.Overwrite(frames);
        done += n;
    }
    // Counted once per period, however many of its chunks overwrote unread frames.
    if (lost)
        Xruns.fetch_add(1, std::memory_order_relaxed);
}
