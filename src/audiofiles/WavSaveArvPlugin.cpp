/*
 * Saves audio through an encoder library that creates and writes the output file itself; the class
 * holds only a handle to it, where 0 means nothing is open. Open configures the encoder, settles a
 * sample width, sends the tags and only then starts it. Incoming frames go through Append, which
 * dithers on request and interleaves them in one buffer. FlushBlock converts a block to the sample
 * kind the encoder wants and hands it over. Close must flush before it gives up the handle, since
 * FlushBlock refuses to work without one.
 */
#include "audiofiles/WavSaveArvPlugin.h"

#include "audiofiles/MP3ID3Genre.h"
#include "samplestore/WavTmpText.h"

#include <algorithm>
#include <climits>
#include <utility>

TWavSaveArvPlugin::TWavSaveArvPlugin() { FFormatType = 1; }

std::string TWavSaveArvPlugin::SizeLimitReason(int64_t aFrames, bool aStereo, int32_t aBitsPerSample)
{
    constexpr int64_t Most = INT32_MAX;
    // Widths below 8 bits count as one byte. In 16-bit stereo a frame takes 4 bytes, so
    // 536,870,911 frames (2,147,483,644 bytes) pass and one more is refused.
    const int64_t bytes = aFrames * (aStereo ? 2 : 1) * std::max(aBitsPerSample / 8, 1);
    if (aFrames <= Most && bytes <= Most)
        return {};
    return "a codec plug-in writes at most 2,147,483,647 sample frames and 2 GB; " + std::to_string(aFrames) +
           " sample frames of " + std::to_string(aBitsPerSample) +
           " bits are more: save a shorter part or in "
           "another format";
}

void TWavSaveArvPlugin::SetInfoFile(const std::string& aValue)
{
    if (!plugin.IsOther(aValue))
        return;
    // No handle may outlive the library it came from.
    Close();
    plugin.Bind(aValue);
}

bool TWavSaveArvPlugin::Open(const std::string& aFileName)
{
    Close();
    FNumSamples = 0;
    if (!Encoder())
        return Fail("no codec plug-in encoder: " + plugin.Error());
    const int32_t h = Encoder()->Open(aFileName);
    // Only a positive handle counts as open, so the member is set after this test and Close never
    // hands a refused handle to the encoder.
    if (h <= 0)
        return Fail("the codec plug-in's encoder cannot create " + aFileName);
    handle = h;
    // Append and FlushBlock go by this copy, so a later change of FStereo cannot alter the
    // interleaving the encoder was told about.
    stereo = FStereo;
    Encoder()->SetFrequency(h, FFrequency);
    Encoder()->SetChannels(h, stereo ? 2 : 1);
    Encoder()->SetBitrate(h, bitRate);
    Encoder()->SetBitrateMin(h, bitRateMin);
    Encoder()->SetBitrateMax(h, bitRateMax);
    Encoder()->SetVBRQuality(h, vbr ? vbrQuality : 0);
    // Dither works at the width the encoder keeps.
    const int32_t bits = NegotiateBits().value_or(QuantizerBits());
    for (int channel = 0; channel < 2; ++channel) {
        Quantizer(channel).SetBits(bits);
        Quantizer(channel).Reset();
    }
    if (Encoder()->HasTags())
        SendTags();
    // The handle is already set, so a refused start has to release it through Close. Nothing is
    // buffered yet, so that Close sends no samples.
    if (const int32_t started = Encoder()->Start(h); started != 0) {
        Close();
        return Fail("the codec plug-in's encoder cannot start " + aFileName + " (" + std::to_string(started) + ")");
    }
    FFileName = aFileName;
    filled = 0;
    framesHandedOver = 0;
    return true;
}

std::optional<int32_t> TWavSaveArvPlugin::NegotiateBits()
{
    if (!Encoder()->HasBits())
        return std::nullopt;
    // A refused 32 leads to 24, 16 and 8, a refused 20 to 16 and 8. The loop ends once 8 or less
    // is refused, and Open then falls back on QuantizerBits().
    for (int32_t bits = FBitsPerSample;; bits = bits > 24 ? 24 : bits > 16 ? 16 : 8) {
        if (Encoder()->OfferBits(handle, bits) == 0)
            return bits;
        if (bits <= 8)
            return std::nullopt;
    }
}

void TWavSaveArvPlugin::SendTags()
{
    std::string title, artist, album, genre, date, comment, track, composer, originalArtist, copyright, url;
    if (id3v1.Enabled()) {
        title = id3v1.Title();
        artist = id3v1.Artist();
        album = id3v1.Album();
        date = id3v1.Year();
        comment = id3v1.Comment();
        genre = TMP3ID3Genre().GetGenreName(id3v1.Genre());
        track = std::to_string(id3v1.Track());
    }
    if (id3v2.Enabled()) {
        // A filled ID3v2 field replaces the ID3v1 value, and an empty one leaves it standing, so
        // both tags together give the fullest set.
        const std::pair<std::string*, std::string> replaced[] = {
            {&title, id3v2.Title()}, {&artist, id3v2.Artist()},   {&album, id3v2.Album()}, {&genre, id3v2.Genre()},
            {&date, id3v2.Year()},   {&comment, id3v2.Comment()}, {&track, id3v2.Track()},
        };
        for (const auto& [value, v2] : replaced)
            if (!v2.empty())
                *value = v2;
        composer = id3v2.Composer();
        originalArtist = id3v2.OriginalArtist();
        copyright = id3v2.Copyright();
        url = id3v2.URL();
    }
    // An encoder tag that is more than blanks wins over the ID3v2 field.
    std::string encodedBy = TrimBlanks(encoderTag);
    if (encodedBy.empty() && id3v2.Enabled())
        encodedBy = id3v2.EncodedBy();
    const std::pair<const char*, const std::string*> sent[] = {
        {"TITLE", &title},         {"ARTIST", &artist},     {"ALBUM", &album},
        {"GENRE", &genre},         {"DATE", &date},         {"COMMENT", &comment},
        {"TRACKNUMBER", &track},   {"COMPOSER", &composer}, {"ORIGNALARTIST", &originalArtist},
        {"COPYRIGHT", &copyright}, {"URL", &url},           {"ENCODER", &encodedBy},
    };
    for (const auto& [name, value] : sent)
        if (!value->empty())
            Encoder()->Tag(handle, name, *value);
}

void TWavSaveArvPlugin::Close()
{
    // The result of FlushBlock needs no test here: with an open handle, each of its failures has
    // already gone through Fail. Clearing the handle makes a second Close skip the encoder.
    if (handle > 0) {
        FlushBlock();
        const int32_t finished = Encoder()->Close(handle);
        handle = 0;
        if (finished < 0)
            Fail("the codec plug-in's encoder cannot finish " + FFileName + " (" + std::to_string(finished) + ")");
    }
    filled = 0;
    FNumSamples = 0;
    TWavSave::Close();
}

int64_t TWavSaveArvPlugin::GetFileSize() { return handle > 0 ? Encoder()->FileSize(handle).value_or(0) : 0; }

bool TWavSaveArvPlugin::FlushBlock()
{
    if (filled == 0)
        return true;
    // The buffer counts as empty before anything can fail, so a refused block is not sent again by
    // the next flush or by Close.
    const int32_t count = std::exchange(filled, 0);
    if (handle <= 0)
        return false;
    // The encoder's counts would wrap: stop before they do.
    framesHandedOver += stereo ? count / 2 : count;
    // The total already includes this block, which is therefore refused before the encoder sees
    // it. A full stereo block of 4096 samples adds 2048 frames.
    if (const std::string why = SizeLimitReason(framesHandedOver, stereo, FBitsPerSample); !why.empty())
        return Fail(why);
    int32_t written = 0;
    // Write takes its length in bytes: a full block is 16,384 bytes as Float or Int32 and 8,192 as
    // Int16. Both conversion buffers are as long as samples, so any count fits.
    switch (Encoder()->SampleKind()) {
    case TCodecSampleKind::Float:
        written = Encoder()->Write(handle, samples.data(), count * 4);
        break;
    case TCodecSampleKind::Int32:
        for (int32_t i = 0; i < count; ++i)
            words[size_t(i)] = SampleToInt(samples[size_t(i)]);
        written = Encoder()->Write(handle, words.data(), count * 4);
        break;
    case TCodecSampleKind::Int16:
        for (int32_t i = 0; i < count; ++i)
            halfWords[size_t(i)] = SampleToSmallInt(samples[size_t(i)]);
        written = Encoder()->Write(handle, halfWords.data(), count * 2);
        break;
    }
    if (written < 0)
        return Fail("the codec plug-in's encoder refuses the samples (" + std::to_string(written) + ")");
    // The sample count is the encoder's own, so it leaves out frames that still wait in the
    // buffer.
    if (const auto frames = Encoder()->NumSamples(handle))
        FNumSamples = *frames;
    return true;
}

// BlockSamples is even, so a stereo frame never straddles two blocks. Room for a whole frame is
// certain on entry, because reaching 4096 flushes at once and FlushBlock resets filled even when
// it fails.
bool TWavSaveArvPlugin::Append(const TStereoSample& aFrame)
{
    const bool dither = Dither();
    samples[size_t(filled++)] = dither ? Quantizer(0).QuantizeToFloat(aFrame.Left) : aFrame.Left;
    if (stereo)
        samples[size_t(filled++)] = dither ? Quantizer(1).QuantizeToFloat(aFrame.Right) : aFrame.Right;
    return filled < BlockSamples || FlushBlock();
}

bool TWavSaveArvPlugin::WriteSample(const TStereoSample& aFrame) { return handle > 0 && Append(aFrame); }

// An empty request returns false, like a closed saver. After a refused block the remaining frames
// are not taken.
bool TWavSaveArvPlugin::WriteSamples(const TStereoSample* aBuffer, int64_t aCount)
{
    if (aCount <= 0 || handle <= 0)
        return false;
    for (int64_t i = 0; i < aCount; ++i)
        if (!Append(aBuffer[i]))
            return false;
    return true;
}
