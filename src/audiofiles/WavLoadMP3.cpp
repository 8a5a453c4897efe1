/*
 * Decodes MPEG audio frames on demand and hands them out as stereo float samples. Open reads the
 * tags first, because the end of the leading tag tells the frame index where the audio starts.
 * ReadSamples then works block by block: BlockAtPosition finds or decodes the 16-bit block around
 * position, and the run inside it is converted. Blocks are replaced by least recent use, tracked
 * through stamps drawn from useCounter.
 */
#include "audiofiles/WavLoadMP3.h"

#include <algorithm>

TWavLoadMP3::TWavLoadMP3()
{
    FFormatType = FormatMP3;
    FBitsPerSample = 16;
    FBlockAlign = 1;
    FSamplesPerBlock = 2304;
}

bool TWavLoadMP3::Open(const std::string& aFileName)
{
    Close();
    ClearError();
    FStream.reset(std::fopen(aFileName.c_str(), "rb"));
    if (!FStream) {
        SetErrorText(aFileName + ": cannot be read");
        return false;
    }
    id3v1.Clear();
    id3v2.Clear();
    id3v1.SetEnabled(id3v1.ReadFromStream(FStream.get()));
    id3v2.SetEnabled(id3v2.ReadFromStream(FStream.get()));
    // A tag read leaves the stream behind it, where the audio begins.
    const int64_t audioStart = id3v2.Enabled() ? std::max<int64_t>(::ftello(FStream.get()), 0) : 0;
    // The index opens the file by name for itself; FStream serves only the tags here. Close does
    // not clear the tag objects, so the tags stay available after this failure.
    if (std::string why; !mp3.Open(aFileName, audioStart, why)) {
        Close();
        SetErrorText(why);
        return false;
    }
    FFileName = aFileName;
    FFrequency = mp3.Info().Frequency;
    FStereo = mp3.Info().Channels == 2;
    FBitsPerSample = 16;
    FBlockAlign = 1;
    FSamplesPerBlock = mp3.Info().Samples;
    // The index's own total: frames of another length than the first one count as they are.
    FNumSamples = mp3.Scanner().TotalSamples();
    position = 0;
    EmptyBlocks();
    // Damage does not stop the file from opening: the result is true with ErrorText set.
    if (!mp3.Scanner().Damage().empty())
        SetErrorText(aFileName + ": " + mp3.Scanner().Damage());
    return true;
}

void TWavLoadMP3::Close()
{
    mp3.Close();
    FBitsPerSample = 1;
    FNumSamples = 0;
    EmptyBlocks();
    TWavLoad::Close();
}

// Stamps in use start at 1, so blocks reset to 0 are taken before any filled one is given up.
void TWavLoadMP3::EmptyBlocks()
{
    for (TBlock& b : blocks) {
        b.Stamp = 0;
        b.First = b.Last = -1;
    }
    useCounter = 0;
    lastBlock = 0;
}

std::unique_ptr<TWavLoad> TWavLoadMP3::Clone() { return CloneAs<TWavLoadMP3>(); }

// The end itself is a valid position; ReadSamples returns 0 there.
void TWavLoadMP3::SetPosition(int64_t aFrame) { position = std::clamp<int64_t>(aFrame, 0, FNumSamples); }

const TWavLoadMP3::TBlock* TWavLoadMP3::BlockAtPosition()
{
    const auto holds = [&](const TBlock& b) { return b.First >= 0 && position >= b.First && position <= b.Last; };
    // Reads mostly stay in one block, so the last one used is tried before the search.
    if (!holds(blocks[lastBlock])) {
        const auto hit = std::find_if(blocks.begin(), blocks.end(), holds);
        if (hit != blocks.end()) {
            lastBlock = size_t(hit - blocks.begin());
        } else {
            lastBlock = size_t(std::min_element(blocks.begin(), blocks.end(),
                                                [](const TBlock& a, const TBlock& b) { return a.Stamp < b.Stamp; }) -
                               blocks.begin());
            TBlock& b = blocks[lastBlock];
            // Marked empty before Pcm is overwritten, so a failed decode cannot leave the old
            // range over new samples.
            b.First = b.Last = -1;
            int64_t offset = 0;
            // offset is how far position lies inside its frame. With frames of 1,152, position
            // 2,500 gives offset 196, so the block covers 2,304 to 3,455.
            mp3.FrameOfSample(position, offset);
            const int64_t bytes = mp3.DecodeNextFrame(b.Pcm);
            // Samples take 2 bytes per channel: 4,608 bytes of stereo are 1,152 sample frames.
            const int64_t frames = bytes / (FStereo ? 4 : 2);
            if (frames <= 0)
                return nullptr;
            b.First = position - offset;
            b.Last = b.First + frames - 1;
            // A frame may decode to less than the index expects. Without this check ReadSamples
            // would get a run of zero or less and never move on.
            if (!holds(b))
                return nullptr;
        }
    }
    blocks[lastBlock].Stamp = ++useCounter;
    return &blocks[lastBlock];
}

int64_t TWavLoadMP3::ReadSamples(TStereoSample* aBuffer, int64_t aCount)
{
    int64_t done = 0;
    while (done < aCount && position < FNumSamples) {
        const TBlock* b = BlockAtPosition();
        if (!b) {
            // Unlike the end of the file, this is an error: reading stops short, position stays,
            // and the decoder's own message is preferred if it has one.
            SetErrorText(FFileName + ": " +
                         (mp3.ErrorText().empty() ? "cannot be decoded at sample frame " + std::to_string(position)
                                                  : mp3.ErrorText()));
            break;
        }
        // Limited by the request, the block's end and the file's end, as the last block may reach
        // past FNumSamples.
        const int64_t run = std::min(aCount - done, std::min(b->Last, FNumSamples - 1) - position + 1);
        const int channels = FStereo ? 2 : 1;
        PcmToStereoSamples(b->Pcm.data() + (position - b->First) * channels, run * channels * 2, 16, channels,
                           aBuffer + done);
        done += run;
        position += run;
    }
    return done;
}

void TWavLoadMP3::ReadSample(TStereoSample& aFrame)
{
    if (ReadSamples(&aFrame, 1) <= 0)
        aFrame = {0.0f, 0.0f};
}
