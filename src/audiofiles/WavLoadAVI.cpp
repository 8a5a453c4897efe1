/*
 * Serves the sound of an AVI file as stereo frames by handing the work to a TMyAVILoad. Open
 * copies the stream's format and length into the base fields. From then on framePos mirrors where
 * that loader stands, so SetPosition and ReadSamples move both together.
 */
#include "audiofiles/WavLoadAVI.h"

#include <algorithm>

bool TWavLoadAVI::Open(const std::string& aFileName)
{
    Close();
    ClearError();
    FStream.reset(std::fopen(aFileName.c_str(), "rb"));
    if (!FStream) {
        SetErrorText(aFileName + ": cannot be read");
        return false;
    }
    FFileName = aFileName;
    avi = std::make_unique<TMyAVILoad>();
    if (std::string why; !avi->Open(aFileName, why))
        return Fail(why);
    const TWaveFormat& f = avi->StreamFormat();
    FFormatType = f.FormatTag;
    FFrequency = int32_t(f.SamplesPerSec);
    FStereo = f.Channels >= 2;
    FBitsPerSample = avi->BitsPerSample();
    FBlockAlign = avi->BlockAlign();
    FNumSamples = avi->NumSamples();
    framePos = 0;
    // Damage does not refuse the file: Open still succeeds, and ErrorText carries the reason.
    if (!avi->Damage().empty())
        SetErrorText(aFileName + ": " + avi->Damage());
    return true;
}

void TWavLoadAVI::Close()
{
    avi.reset();
    framePos = 0;
    FNumSamples = 0;
    TWavLoad::Close();
}

std::unique_ptr<TWavLoad> TWavLoadAVI::Clone() { return CloneAs<TWavLoadAVI>(); }

void TWavLoadAVI::SetPosition(int64_t aFrame)
{
    // A seek to the current frame is dropped, so sequential reading never disturbs the loader.
    if (!avi || aFrame == framePos)
        return;
    framePos = std::max<int64_t>(aFrame, 0);
    avi->SeekRequest(framePos);
}

int64_t TWavLoadAVI::ReadSamples(TStereoSample* aBuffer, int64_t aCount)
{
    // Only the frames the sound has: a reader asking past the end is told there are none.
    const int64_t n = avi ? std::min(aCount, FNumSamples - framePos) : 0;
    if (n <= 0)
        return 0;
    avi->NextFrames(aBuffer, n);
    framePos += n;
    return n;
}

void TWavLoadAVI::ReadSample(TStereoSample& aFrame)
{
    if (ReadSamples(&aFrame, 1) != 1)
        aFrame = {0, 0};
}

bool TWavLoadAVI::GetDriverDetails(TAudioCodecInfo& aDetails) const
{
    if (!avi)
        return false;
    aDetails = {};
    // PCM needs no codec and succeeds with empty details; a compressed stream succeeds only when
    // FindAudioCodec knows its format tag.
    return !avi->Compressed() || FindAudioCodec(avi->StreamFormat().FormatTag, aDetails);
}

bool TWavLoadAVI::GetFormatDetails(TAudioCodecFormat& aDetails) const
{
    if (!avi)
        return false;
    aDetails = {};
    if (avi->Compressed())
        aDetails = {avi->StreamFormat(), AudioFormatName(avi->StreamFormat())};
    return true;
}
