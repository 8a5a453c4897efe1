#pragma once
// The main window's document records: one record per document the program can hold at once, each
// made with the default format and no file, and freed (with its temporary files) at the end.

#include "audiofiles/MP3ID3TagKeeper.h"
#include "samplestore/WavTmpDocument.h"

#include <array>

struct TCfg;

class TDocumentSlots {
public:
    static constexpr int Count = 100;

    TDocumentSlots() = default;
    ~TDocumentSlots();
    TDocumentSlots(const TDocumentSlots&) = delete;
    TDocumentSlots& operator=(const TDocumentSlots&) = delete;

    // Every slot afresh with the [Default] format of the settings and no file.
    void InitAll(const TCfg& aCfg);
    TWav& Slot(int aIndex) { return records.at(size_t(aIndex)); }
    int Current = 0;
    TWav& CurrentSlot() { return Slot(Current); }

private:
    TMP3ID3TagKeeper tags;
    std::array<TWav, Count> records;
};
