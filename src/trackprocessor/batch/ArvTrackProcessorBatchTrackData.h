#pragma once
// One track that the batch wizard has the track processor cut from a source file: its frames,
// the name of its output file and its two tags. The track form keeps one current while the user
// types; the batch element copies them into the job.
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"

#include <QObject>

#include <cstdint>
#include <string>

class TTrackProcessorTrackData : public QObject {
public:
    explicit TTrackProcessorTrackData(QObject* aOwner);

    // Output name, tags, start and stop of Source when it is track data; anything else, or
    // none, leaves this track as it is.
    void Assign(const QObject* aSource);

    std::string OutputName;   // the output file's name without folder
    int64_t Start = 0;        // first frame; -1 not set
    int64_t Stop = 0;         // last frame, inclusive; -1 not set
    TMP3ID3v1 ID3v1;
    TMP3ID3v2 ID3v2;
};
