/*
 * Opens an ALSA device and settles its hardware setup for both playback and capture. Access,
 * sample format, channels and rate must be accepted as asked, while ring and period sizes may land
 * near the request. The handle enters a TPcmPtr right after opening, so a failure in any later
 * step also closes the device.
 */
#include "platform/PcmHardware.h"

#include <algorithm>
#include <cerrno>

namespace {

// 24 bits means three packed bytes, which keeps a frame at Bits / 8 * Channels bytes: 6 for
// stereo. Other widths return false and leave aFormat untouched.
bool PcmSampleFormatOf(int aBits, snd_pcm_format_t& aFormat)
{
    switch (aBits) {
    case 8:
        aFormat = SND_PCM_FORMAT_U8;
        return true;
    case 16:
        aFormat = SND_PCM_FORMAT_S16_LE;
        return true;
    case 24:
        aFormat = SND_PCM_FORMAT_S24_3LE;
        return true;
    case 32:
        aFormat = SND_PCM_FORMAT_S32_LE;
        return true;
    default:
        return false;
    }
}

}   // namespace

TPcmPtr OpenPcm(const std::string& aDevice, snd_pcm_stream_t aStream, const TPcmOutput::TFormat& aFormat,
                int64_t& aRingFrames, int64_t aPeriodFrames, TPcmOutput::TError& aErr, std::string& aWhy)
{
    using TError = TPcmOutput::TError;
    aErr = TError::None;
    aWhy.clear();
    const auto fail = [&](TError aKind, int aCode) {
        aErr = aKind;
        aWhy = snd_strerror(aCode);
        return nullptr;
    };

    snd_pcm_format_t sampleFormat{};
    if (!PcmSampleFormatOf(aFormat.Bits, sampleFormat) || aFormat.Channels < 1 || aFormat.Rate < 1 || aRingFrames < 1)
        return fail(TError::FormatRefused, -EINVAL);

    snd_pcm_t* raw = nullptr;
    // The mode outlasts the open: later reads and writes return -EAGAIN instead of waiting.
    int code = snd_pcm_open(&raw, aDevice.c_str(), aStream, SND_PCM_NONBLOCK);
    if (code < 0)
        return fail(code == -EBUSY || code == -EAGAIN ? TError::Busy : TError::NoDevice, code);
    TPcmPtr pcm(raw);

    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    if ((code = snd_pcm_hw_params_any(pcm.get(), hw)) < 0)
        return fail(TError::Io, code);
    // Lets the library convert rates, so the exact rate demanded below can succeed on hardware
    // running at another.
    snd_pcm_hw_params_set_rate_resample(pcm.get(), hw, 1);
    if ((code = snd_pcm_hw_params_set_access(pcm.get(), hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (code = snd_pcm_hw_params_set_format(pcm.get(), hw, sampleFormat)) < 0 ||
        (code = snd_pcm_hw_params_set_channels(pcm.get(), hw, unsigned(aFormat.Channels))) < 0 ||
        (code = snd_pcm_hw_params_set_rate(pcm.get(), hw, unsigned(aFormat.Rate), 0)) < 0)
        return fail(TError::FormatRefused, code);
    snd_pcm_uframes_t bufferFrames = snd_pcm_uframes_t(aRingFrames);
    if ((code = snd_pcm_hw_params_set_buffer_size_near(pcm.get(), hw, &bufferFrames)) < 0)
        return fail(TError::FormatRefused, code);
    // Uses the ring size just adjusted: 4096 frames give 1024. A ring under 4 frames divides to 0,
    // hence the minimum of 1 below.
    const int64_t period = aPeriodFrames > 0 ? aPeriodFrames : int64_t(bufferFrames) / 4;
    snd_pcm_uframes_t periodFrames = snd_pcm_uframes_t(std::max<int64_t>(period, 1));
    int dir = 0;
    snd_pcm_hw_params_set_period_size_near(pcm.get(), hw, &periodFrames, &dir);
    if ((code = snd_pcm_hw_params(pcm.get(), hw)) < 0)
        return fail(TError::FormatRefused, code);
    // Read back after the commit, because choosing the period can still move the ring size.
    snd_pcm_hw_params_get_buffer_size(hw, &bufferFrames);
    aRingFrames = int64_t(bufferFrames);
    return pcm;
}
