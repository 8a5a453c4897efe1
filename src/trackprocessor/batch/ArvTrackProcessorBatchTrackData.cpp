/*
 * Holds what describes one track to be cut and copies it from another track on request.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchTrackData.h"

TTrackProcessorTrackData::TTrackProcessorTrackData(QObject* aOwner) : QObject(aOwner) {}

void TTrackProcessorTrackData::Assign(const QObject* aSource)
{
    // The cast gives null for a null source as well as for another type, so one test covers both.
    const auto* source = dynamic_cast<const TTrackProcessorTrackData*>(aSource);
    if (!source || source == this)
        return;
    OutputName = source->OutputName;
    ID3v1.Assign(source->ID3v1);
    ID3v2.Assign(source->ID3v2);
    Start = source->Start;
    Stop = source->Stop;
}
