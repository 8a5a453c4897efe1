/*
 * Presents batch elements to the preview player as a numbered list of files. Calls that need an
 * element look it up by index and pass the question on to it. The list holds guarded pointers, so
 * a destroyed element reads as null, and the calls then answer with a harmless value such as
 * false, 0 or an empty vector. Load has to succeed before Read is of use.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchPreviewElements.h"

#include "samplestore/WavLoad.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchElement.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrack.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrackData.h"

#include <algorithm>

// Items without an element are skipped, so an index here counts the kept items and can differ from
// the position in the vector passed in.
TBatchElementPreviewList::TBatchElementPreviewList(const std::vector<TBatchPreviewItem>& aItems)
{
    for (const TBatchPreviewItem& item : aItems)
        if (item.Element)
            items.push_back({item.Text, item.Element});
}

bool TBatchElementPreviewList::Load(int aIndex)
{
    TTrackProcessorBatchElement* e = Element(aIndex);
    if (!e)
        return false;
    e->StopActivity(true);
    return e->ReloadFile();
}

void TBatchElementPreviewList::Release(int aIndex)
{
    if (TTrackProcessorBatchElement* e = Element(aIndex))
        e->StopActivity(true);
}

int TBatchElementPreviewList::Rate(int aIndex) const
{
    const TTrackProcessorBatchElement* e = Element(aIndex);
    // With the ratio of 1.0 from SpeedRatio this makes the player's factor exactly 1, so no
    // resampler is set up.
    return e ? e->FileRate() : TBatchPreviewPlayer::OutputRate;
}

int64_t TBatchElementPreviewList::Frames(int aIndex) const
{
    const TTrackProcessorBatchElement* e = Element(aIndex);
    return e ? e->FileFrames() : 0;
}

double TBatchElementPreviewList::SpeedRatio(int aIndex) const
{
    const TTrackProcessorBatchElement* e = Element(aIndex);
    return e ? e->SpeedRatio() : 1.0;
}

std::vector<TBatchTrackSpan> TBatchElementPreviewList::Tracks(int aIndex) const
{
    std::vector<TBatchTrackSpan> spans;
    if (const TTrackProcessorBatchElement* e = Element(aIndex))
        for (int i = 0; i < e->NumTracks(); ++i) {
            const TTrackProcessorTrackData& data = e->Track(i).TrackData();
            spans.push_back({data.Start, data.Stop});
        }
    return spans;
}

int64_t TBatchElementPreviewList::Read(int aIndex, int64_t aPosition, std::span<TStereoSample> aBuffer)
{
    TTrackProcessorBatchElement* e = Element(aIndex);
    if (!e)
        return 0;
    TTrackProcessorBatchWaveFormData& data = e->WaveFormData();
    // Held until the return, so that testing the loader, moving it and reading form one step for
    // other threads taking the same lock.
    const auto guard = data.LockLoader();
    if (!data.Loader)
        return 0;
    // Another thread of the element may have moved the loader since.
    if (data.Loader->GetPosition() != aPosition)
        data.Loader->SetPosition(aPosition);
    // A negative result becomes 0, which the player answers with a block of silence.
    return std::max<int64_t>(data.Loader->ReadSamples(aBuffer.data(), int64_t(aBuffer.size())), 0);
}

std::vector<std::string> TBatchElementPreviewList::TrackNames(int aIndex) const
{
    std::vector<std::string> names;
    if (const TTrackProcessorBatchElement* e = Element(aIndex))
        for (int i = 0; i < e->NumTracks(); ++i)
            names.push_back(e->Track(i).TrackData().OutputName);
    return names;
}
