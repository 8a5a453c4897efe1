/*
 * Feeds float frames to a block codec: each is mixed down if the file is mono, resampled if the
 * rates differ, turned into 16-bit values and collected in input until a block is full and
 * FlushBlock encodes it into the file. SetFormat has to supply a codec format before Open, which
 * creates the encoder and sizes input to one block. The encoder lives until the file is finished,
 * because both the last block and the header need it.
 */
#include "audiofiles/WavSaveRiffACM.h"

#include <algorithm>

TWavSaveRiffACM::TWavSaveRiffACM()
{
    FFormatType = 2;
    FFrequency = 44100;
    SetFormat(44100, nullptr);
}

void TWavSaveRiffACM::SetFormat(int32_t aSourceRate, const TWaveFormat* aFormat)
{
    if (IsOpen())
        return;
    sourceRate = aSourceRate;
    // A null format changes only the source rate and leaves an earlier target in place.
    if (aFormat) {
        target = *aFormat;
        FFormatType = aFormat->FormatTag;
        FFrequency = int32_t(aFormat->SamplesPerSec);
        FStereo = aFormat->Channels > 1;
    }
    FBitsPerSample = 16;
}

std::vector<uint8_t> TWavSaveRiffACM::FormatRecord() const
{
    return encoder ? encoder->Format().Bytes() : std::vector<uint8_t>(TWaveFormat::HeaderBytes, 0);
}

bool TWavSaveRiffACM::Open(const std::string& aFileName)
{
    // Finishes a file that is still open while its own encoder exists to take the last partial
    // block.
    Close();
    if (!target)
        return Fail("no codec format was chosen");
    std::string why;
    encoder = TAudioEncoder::Open(*target, why);
    if (!encoder)
        return Fail("the codec cannot write " + aFileName + ": " + why);
    const TWaveFormat& format = encoder->Format();
    FFormatType = format.FormatTag;
    FFrequency = int32_t(format.SamplesPerSec);
    FStereo = format.Channels > 1;
    FBitsPerSample = 16;
    FBlockAlign = format.Channels * 2;
    FSamplesPerBlock = 1;
    resampler.reset();
    if (sourceRate != FFrequency && sourceRate > 0) {
        resampler.emplace();
        resampler->SetStereo(FStereo);
        resampler->SetFromFrequency(sourceRate);
        resampler->SetToFrequency(FFrequency);
        resampler->Init();
    }
    input.assign(size_t(encoder->FramesPerBlock()) * format.Channels, 0);
    inputFill = 0;
    // The encoder must stand before this call, since the header written on creation takes its
    // record from FormatRecord.
    if (!TWavSaveRiff::Open(aFileName)) {
        encoder.reset();
        return false;
    }
    return true;
}

void TWavSaveRiffACM::Close()
{
    if (!IsOpen())
        return;   // also when Open starts anew: the codec opened for the new file stays
    TWavSaveRiff::Close();
    encoder.reset();
    resampler.reset();
}

void TWavSaveRiffACM::PutSample(float aX, int aChannel)
{
    int32_t v;
    if (Dither()) {
        v = Quantizer(aChannel).Quantize(aX);
    } else {
        v = SampleToSmallInt(aX);
        // A small random step keeps codecs from settling into patterns on digital silence
        // and steady tones.
        if (FFormatType != 1 && v >= -32766 && v <= 32766)
            v += Random().Next(3) - 1;
    }
    input[inputFill++] = int16_t(v);
}

bool TWavSaveRiffACM::PutFrame(const TStereoSample& aFrame)
{
    PutSample(aFrame.Left, 0);
    if (FStereo)
        PutSample(aFrame.Right, 1);
    // The size of input is a whole number of frames, so it can fill up only after a complete one.
    return inputFill < input.size() || FlushBlock();
}

bool TWavSaveRiffACM::WriteSamples(const TStereoSample* aBuffer, int64_t aCount)
{
    if (!IsOpen() || !encoder)
        return false;
    // A mono file takes the mix of both sides, with or without resampling.
    auto mixed = [this](TStereoSample f) {
        if (!FStereo)
            f.Left = f.Right = (f.Left + f.Right) * 0.5f;
        return f;
    };
    if (!resampler) {
        for (int64_t i = 0; i < aCount; ++i) {
            if (!PutFrame(mixed(aBuffer[i])))
                return false;
            ++FNumSamples;
        }
        return true;
    }
    constexpr int64_t Piece = 1024;
    std::vector<TStereoSample> in;
    for (int64_t at = 0; at < aCount; at += Piece) {
        const int64_t n = std::min(Piece, aCount - at);
        in.assign(aBuffer + at, aBuffer + at + n);
        std::transform(in.begin(), in.end(), in.begin(), mixed);
        // Room for the converted piece with some to spare: 1024 frames from 22050 to 44100 Hz give
        // 2048 + 16 = 2064.
        resampled.resize(size_t(n * resampler->ToFrequency() / std::max(1, resampler->FromFrequency()) + 16));
        // One call may take only part of the piece, so the loop goes on from the first unused
        // frame.
        for (std::span<const TStereoSample> rest(in); !rest.empty();) {
            int64_t used = 0;
            const int64_t out = resampler->Process(rest, resampled, &used);
            for (int64_t i = 0; i < out; ++i) {
                if (!PutFrame(resampled[size_t(i)]))
                    return false;
                // Counts frames at the file's rate, not the source's.
                ++FNumSamples;
            }
            rest = rest.subspan(size_t(used));
        }
    }
    return true;
}

bool TWavSaveRiffACM::FlushBlock()
{
    if (!encoder) {
        inputFill = 0;
        return Fail("no codec is open");
    }
    if (inputFill == 0)
        return true;
    const int channels = FStereo ? 2 : 1;
    const size_t frames = inputFill / size_t(channels);
    while (inputFill < input.size())
        PutSample(0.0f, int(inputFill % size_t(channels)));
    output.clear();
    // Emptied before encoding, so a refused block is dropped and not sent again.
    inputFill = 0;
    if (!encoder->EncodeBlock(input, output))
        return Fail("the codec refused the samples");
    // A codec of one frame per block codes each frame on its own: the silence that completed
    // the block is cut off again, so the file holds exactly the frames written.
    const TWaveFormat& format = encoder->Format();
    // With 3 stereo frames and a BlockAlign of 4, the output is cut to 12 bytes.
    if (format.FramesPerBlock() == 1)
        output.resize(std::min(output.size(), frames * format.BlockAlign));
    return WriteData(output.data(), int64_t(output.size()));
}
