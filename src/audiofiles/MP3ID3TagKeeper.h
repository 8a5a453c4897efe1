#pragma once
// Makes and resets the two tag objects of document records (see InitWav and ResetWav).
#include "samplestore/WavTmpDocument.h"

class TMP3ID3TagKeeper final : public TWavTagKeeper {
public:
    std::shared_ptr<TMP3ID3v1> NewID3v1() override;
    std::shared_ptr<TMP3ID3v2> NewID3v2() override;
    void ResetTags(TMP3ID3v1* aID3v1, TMP3ID3v2* aID3v2) override;
};
