/*
 * Passes stream bytes to the MP3 decoder and, after every feed and once more at the end, appends
 * the values that are ready to frames as stereo samples.
 */
#include "audiofiles/WavLoadStreamDecoderMP3Http.h"

std::unique_ptr<TWavLoadStreamDecoder> TWavLoadStreamDecoderMP3Http::Create(std::string& aWhy)
{
    auto decoder = std::make_unique<TWavLoadStreamDecoderMP3Http>();
    if (!decoder->mp3.Open(aWhy))
        return nullptr;
    return decoder;
}

void TWavLoadStreamDecoderMP3Http::Write(std::span<const uint8_t> aBytes)
{
    mp3.Feed(aBytes);
    TakeValues();
}

void TWavLoadStreamDecoderMP3Http::Finish()
{
    mp3.Finish();
    TakeValues();
}

void TWavLoadStreamDecoderMP3Http::TakeValues()
{
    const std::vector<int16_t> values = mp3.TakeValues();
    if (values.empty() || mp3.Frequency() == 0)
        return;
    frequency = mp3.Frequency();
    stereo = mp3.Stereo();
    const int channels = stereo ? 2 : 1;
    const size_t first = frames.size();
    // 2,304 stereo values add 1,152 frames; resizing first gives the conversion its room behind
    // the frames already there.
    frames.resize(first + values.size() / size_t(channels));
    PcmToStereoSamples(values.data(), int64_t(values.size()) * 2, 16, channels, frames.data() + first);
}
