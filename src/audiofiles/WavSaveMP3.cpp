/*
 * Encodes frames to MP3 by way of a library called through entry points. Free functions translate
 * the settings into the byte record that starts a stream. Open starts the stream before it creates
 * the file; WriteSamples then collects 16-bit samples, and each full chunk goes through FlushBlock
 * to the encoder and through WriteOutput to the file. Close has to pad and encode the last chunk,
 * then drain the encoder, and only then close the file, because draining can still yield bytes.
 */
#include "audiofiles/WavSaveMP3.h"

#include <algorithm>

namespace {

// Stores the value low byte first whatever the host's byte order: 320 becomes 40 01 00 00 in
// hexadecimal. The caller must keep aOffset + 3 inside the record.
void PutConfig32(TMP3Config& aConfig, uint32_t aOffset, uint32_t aValue)
{
    for (uint32_t i = 0; i < 4; ++i)
        aConfig[aOffset + i] = uint8_t(aValue >> (8 * i));
}

bool StandardRate(int32_t aRate)
{
    constexpr int32_t Rates[] = {16000, 22050, 24000, 32000, 44100, 48000};
    return std::find(std::begin(Rates), std::end(Rates), aRate) != std::end(Rates);
}

uint32_t Preset(TWavSaveMP3Quality aQuality)
{
    switch (aQuality) {
    case TWavSaveMP3Quality::mp3LowQuality:
        return MP3PresetLow;
    case TWavSaveMP3Quality::mp3HighQuality:
        return MP3PresetHigh;
    case TWavSaveMP3Quality::mp3BestQuality:
        return MP3PresetBest;
    case TWavSaveMP3Quality::mp3NormalQuality:
        break;
    }
    return MP3PresetNormal;
}

}   // namespace

TWavSaveMP3Settings MP3SaverSettings(const TCfgMP3Encoder& aCfg)
{
    // A stored quality above 3 is taken as 3, the last enumerator: 7 gives mp3BestQuality.
    return {aCfg.kbps,
            aCfg.CRC,
            aCfg.VBR,
            aCfg.VBRQuality,
            aCfg.VBRMaxkbps,
            aCfg.JointStereo,
            aCfg.AutoFrequency,
            aCfg.ResampleFrequency,
            TWavSaveMP3Quality(std::min<int>(aCfg.Quality, 3))};
}

TMP3Config MP3EncoderConfig(int aKind, const TWavSaveMP3Settings& aSettings, int32_t aFrequency, bool aStereo)
{
    // Fields that no branch below sets stay 0, as does the whole record for a kind other than 1 or
    // 2.
    TMP3Config c{};
    const TWavSaveMP3Settings& s = aSettings;
    if (aKind == 1) {
        PutConfig32(c, MP3CfgConfig, MP3ConfigLameType);
        PutConfig32(c, MP3CfgVersion, MP3ConfigLameVersion);
        PutConfig32(c, MP3CfgSize, MP3ConfigSize);
        PutConfig32(c, MP3CfgInRate, uint32_t(aFrequency));
        // A rate of 0 leaves the choice to the encoder. Otherwise a standard wanted rate comes
        // first, then the document's own: with no wanted rate, 44,100 Hz stays 44,100, while
        // 96,000 Hz is not in the list and gives 0.
        const int32_t outRate = s.AutoFrequency                     ? 0
                                : StandardRate(s.ResampleFrequency) ? s.ResampleFrequency
                                : StandardRate(aFrequency)          ? aFrequency
                                                                    : 0;
        PutConfig32(c, MP3CfgOutRate, uint32_t(outRate));
        PutConfig32(c, MP3CfgMode, !aStereo ? MP3ModeMono : s.JointStereo ? MP3ModeJointStereo : MP3ModeStereo);
        // With VBR the bit rate is the minimum and must not pass the maximum: 320 with a maximum
        // of 256 is written as 256.
        PutConfig32(c, MP3CfgBitrate, uint32_t(s.VBR && s.Bitrate >= s.VBRMaxBitrate ? s.VBRMaxBitrate : s.Bitrate));
        PutConfig32(c, MP3CfgMaxBitrate, uint32_t(s.VBR ? s.VBRMaxBitrate : 0));
        PutConfig32(c, MP3CfgPreset, Preset(s.Quality));
        PutConfig32(c, MP3CfgMpegVersion, 1);
        PutConfig32(c, MP3CfgCRC, s.CRC ? 0xFFFFFFFFu : 0);
        PutConfig32(c, MP3CfgOriginal, 0xFFFFFFFFu);
        PutConfig32(c, MP3CfgVbrEnable, s.VBR ? 0xFFFFFFFFu : 0);
        PutConfig32(c, MP3CfgVbrQuality, uint32_t(s.VBRQuality));
    } else if (aKind == 2) {
        // This layout has no place for joint stereo, quality preset or output rate, so those
        // settings have no effect here.
        PutConfig32(c, MP3CfgK2InRate, uint32_t(aFrequency));
        c[MP3CfgK2Mode] = uint8_t(aStereo ? MP3ModeStereo : MP3ModeMono);
        // The bit rate takes two bytes, low one first: 320 is stored as 0x40, 0x01.
        c[MP3CfgK2Bitrate] = uint8_t(s.Bitrate);
        c[MP3CfgK2Bitrate + 1] = uint8_t(s.Bitrate >> 8);
        uint32_t flags = s.CRC ? 1 : 0;
        // The quality, limited to 0..9, sits from bit 12 up, beside the CRC flag in bit 0: quality
        // 4 with CRC gives 0x4001.
        if (s.VBR)
            flags |= uint32_t(std::clamp(s.VBRQuality, 0, 9)) << 12;
        PutConfig32(c, MP3CfgK2Flags, flags);
    }
    return c;
}

TWavSaveMP3::TWavSaveMP3()
{
    FFormatType = MP3FormatType;
    FBitsPerSample = 16;
}

bool TWavSaveMP3::Open(const std::string& aFileName)
{
    Close();
    FNumSamples = 0;
    filled = 0;
    // The encoder takes 16-bit samples, whatever width the document had: the quantisers work at
    // that width.
    FBitsPerSample = 16;
    const int kind = GetMP3EncoderDllType();
    // Close above still needed the entry points its stream was started with, so they are replaced
    // only now.
    entry = MP3EncoderEntryPoints();
    const TMP3Config config = MP3EncoderConfig(kind, settings, FFrequency, FStereo);
    if (!entry.beInitStream)
        return Fail("no MP3 encoder library is available: " + MP3EncoderDllError());
    uint32_t chunk = 0, outputSize = 0;
    THBEStream opened = 0;
    if (const uint32_t r = entry.beInitStream(config.data(), &chunk, &outputSize, &opened); r != BeErrSuccessful)
        return Fail("the MP3 encoder refuses the settings (error " + std::to_string(r) + ")");
    const uint32_t channels = FStereo ? 2 : 1;
    // A chunk must fit the sample buffer and hold whole frames, as WriteSamples tests for a full
    // chunk only after a complete frame. In stereo 2,304 samples pass, being 1,152 frames, and
    // 1,153 are refused.
    if (chunk == 0 || chunk > SampleBufferSize || chunk % channels != 0 || outputSize > OutputBufferSize) {
        entry.beCloseStream(opened);
        return Fail("the MP3 encoder asks for chunks of " + std::to_string(chunk) + " samples and " +
                    std::to_string(outputSize) + " output bytes; the saver holds whole frames of at most " +
                    std::to_string(SampleBufferSize) + " samples and " + std::to_string(OutputBufferSize) + " bytes");
    }
    stream = opened;
    chunkSize = chunk;
    if (!CreateOutputFile(aFileName)) {
        // The stream would be lost with its handle otherwise.
        entry.beCloseStream(stream);
        stream = 0;
        return false;
    }
    return true;
}

void TWavSaveMP3::Close()
{
    if (!IsOpen())
        return;
    // The encoder gets a full chunk: with 500 of 2,304 samples filled, 1,804 zeros follow.
    // FNumSamples does not count this silence.
    if (filled > 0) {
        std::fill(samples.begin() + filled, samples.begin() + chunkSize, int16_t(0));
        filled = chunkSize;
    }
    bool ok = FlushBlock();
    uint32_t count = 0;
    // Draining runs even after a failed flush, so the stream is released in every case. The last
    // bytes land in output, which belongs to the saver and outlives the stream.
    if (const uint32_t r = entry.beDeinitStream(stream, output.data(), &count); r != BeErrSuccessful)
        ok = Fail("the MP3 encoder cannot finish the file (error " + std::to_string(r) + ")");
    entry.beCloseStream(stream);
    stream = 0;
    // WriteOutput stands first so that an earlier failure does not keep the drained bytes from the
    // file; CloseOutputFile below stands first for the same reason.
    ok = WriteOutput(count) && ok;
    if (!CloseOutputFile() || !ok)
        Fail("cannot finish the file");   // the first reason stays
}

bool TWavSaveMP3::WriteHeadData() { return WriteTag(id3v2); }

bool TWavSaveMP3::WriteTailData() { return WriteTag(id3v1); }

bool TWavSaveMP3::WriteOutput(uint32_t aCount)
{
    // A count beyond the buffer cannot be written, as that would read past the end of output. A
    // count of 0 is a success: the encoder may hold data back.
    if (aCount > OutputBufferSize)
        return Fail("the MP3 encoder wrote past its output buffer");
    return aCount == 0 || WriteBytes(output.data(), aCount) == int64_t(aCount) || Fail("cannot write the file");
}

bool TWavSaveMP3::FlushBlock()
{
    if (filled == 0)
        return true;
    // Emptied before the call, so a refused chunk is not encoded again when Close flushes.
    const uint32_t n = filled;
    filled = 0;
    uint32_t count = 0;
    if (const uint32_t r = entry.beEncodeChunk(stream, n, samples.data(), output.data(), &count); r != BeErrSuccessful)
        return Fail("the MP3 encoder refuses the samples (error " + std::to_string(r) + ")");
    return WriteOutput(count);
}

bool TWavSaveMP3::WriteSamples(const TStereoSample* aBuffer, int64_t aCount)
{
    if (aCount < 1 || !IsOpen())
        return false;
    const bool dither = Dither();
    const bool stereo = FStereo;
    TWavQuantizer& left = Quantizer(0);
    TWavQuantizer& right = Quantizer(1);
    for (int64_t i = 0; i < aCount; ++i) {
        const TStereoSample& f = aBuffer[i];
        samples[filled++] = dither ? int16_t(left.Quantize(f.Left)) : SampleToSmallInt(f.Left);
        if (stereo)
            samples[filled++] = dither ? int16_t(right.Quantize(f.Right)) : SampleToSmallInt(f.Right);
        // Counts frames, not samples, and includes those still waiting for a full chunk.
        ++FNumSamples;
        if (filled >= chunkSize && !FlushBlock())
            return false;
    }
    return true;
}

bool TWavSaveMP3::WriteSample(const TStereoSample& aFrame) { return WriteSamples(&aFrame, 1); }
