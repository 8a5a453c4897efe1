#pragma once
// What the PCM playback and capture layers share of the sound library: opening a device for a
// format and a ring. Only the platform layers include this header.
#include "platform/PcmOutput.h"

#include <alsa/asoundlib.h>

#include <memory>
#include <string>

struct TPcmClose {
    void operator()(snd_pcm_t* aPcm) const { snd_pcm_close(aPcm); }
};
using TPcmPtr = std::unique_ptr<snd_pcm_t, TPcmClose>;

// Opens the device without blocking and sets the format, a ring of about RingFrames and device
// transfers of about PeriodFrames (0: a quarter of the ring). On success RingFrames holds what the device granted; on
// failure the result is null with err and why set.
TPcmPtr OpenPcm(const std::string& aDevice, snd_pcm_stream_t aStream, const TPcmOutput::TFormat& aFormat,
                int64_t& aRingFrames, int64_t aPeriodFrames, TPcmOutput::TError& aErr, std::string& aWhy);
