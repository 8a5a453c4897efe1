/*
 * Gives the zoom view's sample store a loader of its own on top of the file's shared one. The
 * constructor copies the format under the loader lock; each later read takes the same lock,
 * compares the loader, seeks it and reads.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormZoomLoader.h"

#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormData.h"

TTrackProcessorBatchWaveFormZoomLoader::TTrackProcessorBatchWaveFormZoomLoader(TTrackProcessorBatchWaveFormData& aData)
    : data(aData)
{
    const auto lock = data.LockLoader();
    source = data.Loader;
    // Without a loader the format fields stay as the base class set them, and ReadSamples returns
    // 0.
    if (!source)
        return;
    FFileName = source->FileName();
    FFloat = source->Float();
    FFormatType = source->FormatType();
    FFrequency = source->Frequency();
    FStereo = source->Stereo();
    FBitsPerSample = source->BitsPerSample();
    FBlockAlign = source->BlockAlign();
    FSamplesPerBlock = source->SamplesPerBlock();
    FNumSamples = source->NumSamples();
    FDataOffset = source->DataOffset();
    fileSize = source->GetFileSize();
}

std::unique_ptr<TWavLoad> TTrackProcessorBatchWaveFormZoomLoader::Clone()
{
    // The clone takes the loader that the data object holds now and starts at frame 0, not at this
    // reader's position.
    return std::make_unique<TTrackProcessorBatchWaveFormZoomLoader>(data);
}

int64_t TTrackProcessorBatchWaveFormZoomLoader::ReadSamples(TStereoSample* aBuffer, int64_t aCount)
{
    const auto lock = data.LockLoader();
    // The element may have replaced the loader since: this reader then has nothing to read.
    if (!source || data.Loader != source)
        return 0;
    // Other readers move the shared position between two calls, so it is set again here; position
    // then advances by the frames really read.
    source->SetPosition(position);
    const int64_t read = source->ReadSamples(aBuffer, aCount);
    if (read > 0)
        position += read;
    return read;
}

void TTrackProcessorBatchWaveFormZoomLoader::ReadSample(TStereoSample& aFrame)
{
    if (ReadSamples(&aFrame, 1) <= 0)
        aFrame = TStereoSample{0, 0};
}

bool TTrackProcessorBatchWaveFormZoomLoader::Open(const std::string& aFileName)
{
    SetErrorText(aFileName + ": the zoom view reads its batch file only");
    return false;
}
