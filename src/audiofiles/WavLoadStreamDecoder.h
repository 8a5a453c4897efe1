#pragma once
// Turns the bytes of a stream, as they arrive, into stereo float frames; one kind per stream format.
#include "dsp/StereoSample.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

class TWavLoadStreamDecoder {
public:
    virtual ~TWavLoadStreamDecoder() = default;

    // Decodes what the bytes complete; the frames wait until taken.
    virtual void Write(std::span<const uint8_t> aBytes) = 0;
    // The stream is whole: decodes what waited for bytes that will not come.
    virtual void Finish() = 0;
    // Why no more frames will come; empty while decoding goes on.
    virtual const std::string& ErrorText() const = 0;
    // Where the stream was damaged and what it lost there; empty while it is intact. Decoding goes on.
    virtual std::string Damage() const = 0;

    // The frames decoded since the last call.
    std::vector<TStereoSample> TakeFrames() { return std::exchange(frames, {}); }
    // Known once the first frames were decoded.
    int32_t Frequency() const { return frequency; }
    bool Stereo() const { return stereo; }

protected:
    std::vector<TStereoSample> frames;
    int32_t frequency = 0;
    bool stereo = false;
};
