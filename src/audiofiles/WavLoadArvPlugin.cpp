/*
 * Plays a file through a codec plug-in's decoder library and turns its 16-bit, 32-bit or float
 * samples into stereo frames. SetInfoFile binds the library, Open obtains a handle from it and
 * copies the reported format, and ReadSamples then takes frames from three decoded blocks, calling
 * Fetch when none holds the position. Each block has a frame range and a stamp of its last
 * selection, and current is the index of the one in use. The handle belongs to the bound library,
 * so it is closed before another is bound.
 */
#include "audiofiles/WavLoadArvPlugin.h"

#include <algorithm>
#include <cstring>

namespace {

// Silence is kept in runs of this many frames: in stereo 2000 values, which fit in a block's 4096.
constexpr int64_t SilenceFrames = 1000;
// Bytes of room for what the plug-in says is wrong.
constexpr int32_t ReasonRoom = 1024;

}   // namespace

TWavLoadArvPlugin::TWavLoadArvPlugin()
{
    // Values that stand before a file is open; Open replaces the frequency, the channels and the
    // bits with what the decoder reports.
    FFormatType = 1;
    FFrequency = 44100;
    FStereo = true;
    FBitsPerSample = 16;
    FBlockAlign = 1;
    FSamplesPerBlock = 1;
}

void TWavLoadArvPlugin::SetInfoFile(const std::string& aValue)
{
    // Naming the same file again keeps the library and the open sound.
    if (!plugin.IsOther(aValue))
        return;
    // No handle may outlive the library it came from.
    Close();
    plugin.Bind(aValue);
}

bool TWavLoadArvPlugin::Open(const std::string& aFileName)
{
    Close();
    ClearError();
    FFileName = aFileName;
    if (!Decoder())
        return Fail("no codec plug-in decoder: " + plugin.Error());
    const int32_t h = Decoder()->Open(aFileName);
    // A valid handle is above 0. The member is set only after this check, so Close never passes a
    // refused handle to the library.
    if (h <= 0) {
        const std::optional<std::string> why = Decoder()->Error(0, ReasonRoom);
        return Fail("the codec plug-in's decoder cannot open the file" + (why ? ": " + *why : std::string()));
    }
    handle = h;
    FNumSamples = Decoder()->NumSamples(h);
    fileSize = Decoder()->FileSize(h);
    FFrequency = Decoder()->Frequency(h);
    const int32_t channels = Decoder()->Channels(h);
    FStereo = channels >= 2;
    bitRate = Decoder()->Bitrate(h).value_or(0);
    // A decoder that reports neither limit gets the average for both, which makes VBR false.
    bitRateMin = Decoder()->BitrateMin(h).value_or(bitRate);
    bitRateMax = Decoder()->BitrateMax(h).value_or(bitRate);
    FBitsPerSample = Decoder()->Bits(h).value_or(16);
    if (FNumSamples <= 0 || FFrequency <= 0 || channels <= 0)
        return Fail("the codec plug-in's decoder reports " + std::to_string(FNumSamples) + " frames of " +
                    std::to_string(channels) + " channels at " + std::to_string(FFrequency) + " Hz");
    // A file that opened may still have damage to report; it stays open and the text is kept.
    if (const auto damage = Decoder()->Error(h, ReasonRoom))
        SetErrorText(aFileName + ": " + *damage);
    position = 0;
    EmptyBlocks();
    ReadTags();
    return true;
}

void TWavLoadArvPlugin::ReadTags()
{
    id3v1.Clear();
    id3v1.SetEnabled(false);
    id3v2.Clear();
    if (Decoder()->HasTags()) {
        struct TTagName {
            const char* Name;
            void (TMP3ID3v2::*Set)(const std::string&);
        };
        static constexpr TTagName Names[] = {
            {"TITLE", &TMP3ID3v2::SetTitle}, {"ARTIST", &TMP3ID3v2::SetArtist},   {"ALBUM", &TMP3ID3v2::SetAlbum},
            {"GENRE", &TMP3ID3v2::SetGenre}, {"COMMENT", &TMP3ID3v2::SetComment}, {"TRACKNUMBER", &TMP3ID3v2::SetTrack},
            {"DATE", &TMP3ID3v2::SetYear},
        };
        for (const TTagName& tag : Names)
            if (const auto value = Decoder()->Tag(handle, tag.Name, TagRoom))
                (id3v2.*tag.Set)(*value);
        // An encoder's name alone is no song information.
        if (!id3v2.IsEmpty())
            if (const auto value = Decoder()->Tag(handle, "ENCODER", TagRoom))
                id3v2.SetEncodedBy(*value);
    }
    id3v2.SetEnabled(!id3v2.IsEmpty());
    // Reset last, so that filling the tags from the file does not count as a change to them.
    id3v1.SetModified(false);
    id3v2.SetModified(false);
}

void TWavLoadArvPlugin::Close()
{
    // The handle is zeroed after this, so a second Close, such as the destructor's, does not
    // release it twice.
    if (handle > 0 && Decoder())
        Decoder()->Close(handle);
    handle = 0;
    FNumSamples = 0;
    fileSize = 0;
    EmptyBlocks();
    TWavLoad::Close();
}

void TWavLoadArvPlugin::EmptyBlocks()
{
    for (TBlock& block : blocks) {
        block.Stamp = 0;
        block.First = block.Last = -1;
    }
    current = -1;
    stampCounter = 0;
}

std::unique_ptr<TWavLoad> TWavLoadArvPlugin::Clone()
{
    // The copy binds the library and opens the file for itself, so it has its own handle, position
    // and blocks. It starts at frame 0; a file that no longer opens gives null.
    auto copy = std::make_unique<TWavLoadArvPlugin>();
    copy->SetInfoFile(plugin.InfoFile());
    if (!FileName().empty() && !copy->Open(FileName()))
        return nullptr;
    return copy;
}

void TWavLoadArvPlugin::SetPosition(int64_t aFrame)
{
    if (aFrame == position)
        return;
    // Nothing is decoded here: the next read fetches if no block holds the position, so several
    // seeks in a row cost no decoding.
    position = aFrame;
    SelectHeldBlock();
}

bool TWavLoadArvPlugin::SelectHeldBlock()
{
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].First >= 0 && blocks[i].First <= position && position <= blocks[i].Last) {
            current = int(i);
            blocks[i].Stamp = ++stampCounter;
            return true;
        }
    current = -1;
    return false;
}

bool TWavLoadArvPlugin::Fetch()
{
    if (handle <= 0)
        return false;
    if (SelectHeldBlock())
        return true;
    // The block with the lowest stamp was selected longest ago. Empty blocks from EmptyBlocks have
    // stamp 0 and are filled first.
    size_t oldest = 0;
    for (size_t i = 1; i < blocks.size(); ++i)
        if (blocks[i].Stamp < blocks[oldest].Stamp)
            oldest = i;
    TBlock& block = blocks[oldest];
    Decoder()->Seek(handle, int32_t(position));

    const TCodecSampleKind kind = Decoder()->SampleKind();
    const int32_t width = kind == TCodecSampleKind::Int16 ? 2 : 4;
    // Either request is for 4096 samples, one full block: 8192 / 2 or 16384 / 4.
    const int32_t asked = kind == TCodecSampleKind::Int16 ? 8192 : 16384;
    const int32_t bytes = Decoder()->Read(handle, readBuffer.data(), asked);
    // A negative result counts as no data, and a result above the request is cut to what the block
    // can hold.
    const int32_t samples = std::min(std::max(bytes, 0) / width, BlockSamples);
    if (samples == 0) {
        // Past what the decoder delivers: silence, so that reading still reaches NumSamples.
        std::fill(block.Samples.begin(), block.Samples.begin() + SilenceFrames * 2, 0.0f);
        block.First = position;
        block.Last = position + SilenceFrames - 1;
        block.Stamp = ++stampCounter;
        current = int(oldest);
        return true;
    }
    const auto* raw = reinterpret_cast<const unsigned char*>(readBuffer.data());
    for (int32_t i = 0; i < samples; ++i) {
        if (kind == TCodecSampleKind::Float) {
            std::memcpy(&block.Samples[size_t(i)], raw + 4 * i, 4);
        } else if (kind == TCodecSampleKind::Int32) {
            // The buffer is made of 32-bit integers, so these samples are read in place; the other
            // kinds are copied out of its bytes.
            block.Samples[size_t(i)] = IntToSample(readBuffer[size_t(i)]);
        } else {
            int16_t value;
            std::memcpy(&value, raw + 2 * i, 2);
            block.Samples[size_t(i)] = SmallIntToSample(value);
        }
    }
    // An odd sample at the end of a stereo read is dropped: 4095 samples give 2047 frames, and the
    // next fetch seeks to the frame after them.
    const int64_t frames = FStereo ? samples / 2 : samples;
    if (frames == 0) {
        // The samples have been overwritten, so the old range must go, or a later lookup would
        // return wrong sound.
        block.First = block.Last = -1;
        current = -1;
        return false;
    }
    block.First = position;
    block.Last = position + frames - 1;
    block.Stamp = ++stampCounter;
    current = int(oldest);
    return true;
}

const TWavLoadArvPlugin::TBlock* TWavLoadArvPlugin::BlockAtPosition()
{
    // Sequential reading ends here mostly, without a search or a new stamp.
    if (current >= 0 && blocks[size_t(current)].First <= position && position <= blocks[size_t(current)].Last)
        return &blocks[size_t(current)];
    return Fetch() ? &blocks[size_t(current)] : nullptr;
}

void TWavLoadArvPlugin::ReadSample(TStereoSample& aFrame)
{
    if (ReadSamples(&aFrame, 1) == 0)
        aFrame = {0.0f, 0.0f};
}

int64_t TWavLoadArvPlugin::ReadSamples(TStereoSample* aBuffer, int64_t aCount)
{
    const int64_t n = std::min(aCount, FNumSamples - position);
    if (n <= 0)
        return 0;
    for (int64_t done = 0; done < n;) {
        const TBlock* block = BlockAtPosition();
        if (!block) {
            // One frame of silence stands for the failed fetch, and the next frame is tried
            // afresh, so the loop still delivers all n frames.
            aBuffer[done++] = {0.0f, 0.0f};
            ++position;
            continue;
        }
        // In a stereo block of frames 1000 to 3047, position 1500 leaves a run of up to 1548
        // frames, starting at value (1500 - 1000) * 2 = 1000.
        const int64_t run = std::min(n - done, block->Last - position + 1);
        const float* s = block->Samples.data() + (position - block->First) * (FStereo ? 2 : 1);
        if (FStereo)
            for (int64_t i = 0; i < run; ++i)
                aBuffer[done + i] = {s[2 * i], s[2 * i + 1]};
        else
            for (int64_t i = 0; i < run; ++i)
                aBuffer[done + i] = {s[i], s[i]};
        done += run;
        position += run;
    }
    return n;
}
