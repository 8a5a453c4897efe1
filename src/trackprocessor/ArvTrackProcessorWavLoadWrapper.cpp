/*
 * Stands in for another loader: the format fields are copied from it on construction and after a
 * successful Open, while size, position and sample calls go straight through to it. With no
 * wrapped loader the format is empty, reads give 0 and Open fails.
 */
#include "trackprocessor/ArvTrackProcessorWavLoadWrapper.h"

TTrackProcessorWavLoadWrapper::TTrackProcessorWavLoadWrapper(TWavLoad* aWrapped) : wrapped(aWrapped) { CopyFormat(); }

// owned is declared before wrapped, so it already holds the loader when owned.get() is taken.
TTrackProcessorWavLoadWrapper::TTrackProcessorWavLoadWrapper(std::unique_ptr<TWavLoad> aWrapped)
    : owned(std::move(aWrapped)), wrapped(owned.get())
{
    CopyFormat();
}

// Closes the base part only: a borrowed loader is left as it is, an owned one goes with its
// unique_ptr.
TTrackProcessorWavLoadWrapper::~TTrackProcessorWavLoadWrapper() { TWavLoad::Close(); }

void TTrackProcessorWavLoadWrapper::CopyFormat()
{
    FStereo = wrapped && wrapped->Stereo();
    FBitsPerSample = wrapped ? wrapped->BitsPerSample() : 0;
    FFrequency = wrapped ? wrapped->Frequency() : 0;
    FFileName = wrapped ? wrapped->FileName() : std::string();
    FExtensible = wrapped && wrapped->Extensible();
    FFloat = wrapped && wrapped->Float();
    FFormatType = wrapped ? wrapped->FormatType() : 0;
    FBlockAlign = wrapped ? wrapped->BlockAlign() : 0;
    FSamplesPerBlock = wrapped ? wrapped->SamplesPerBlock() : 0;
    FNumSamples = wrapped ? wrapped->NumSamples() : 0;
}

int64_t TTrackProcessorWavLoadWrapper::GetFileSize() { return wrapped ? wrapped->GetFileSize() : 0; }
int64_t TTrackProcessorWavLoadWrapper::GetPosition() { return wrapped ? wrapped->GetPosition() : 0; }

void TTrackProcessorWavLoadWrapper::SetPosition(int64_t aFrame)
{
    if (wrapped)
        wrapped->SetPosition(aFrame);
}

bool TTrackProcessorWavLoadWrapper::Open(const std::string& aFileName)
{
    if (!wrapped || !wrapped->Open(aFileName))
        return false;
    // This also overwrites a type given to SetFormatType, so that must be set again after Open.
    CopyFormat();
    return true;
}

void TTrackProcessorWavLoadWrapper::Close()
{
    TWavLoad::Close();
    if (wrapped)
        wrapped->Close();
}

int64_t TTrackProcessorWavLoadWrapper::ReadSamples(TStereoSample* aBuffer, int64_t aCount)
{
    return wrapped ? wrapped->ReadSamples(aBuffer, aCount) : 0;
}

void TTrackProcessorWavLoadWrapper::ReadSample(TStereoSample& aFrame)
{
    if (wrapped)
        wrapped->ReadSample(aFrame);
}
