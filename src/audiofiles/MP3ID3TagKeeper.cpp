#include "audiofiles/MP3ID3TagKeeper.h"

#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"

std::shared_ptr<TMP3ID3v1> TMP3ID3TagKeeper::NewID3v1() { return std::make_shared<TMP3ID3v1>(); }
std::shared_ptr<TMP3ID3v2> TMP3ID3TagKeeper::NewID3v2() { return std::make_shared<TMP3ID3v2>(); }

void TMP3ID3TagKeeper::ResetTags(TMP3ID3v1* ID3v1, TMP3ID3v2* ID3v2)
{
    if (ID3v1) {
        ID3v1->Clear();
        ID3v1->SetEnabled(false);
    }
    if (ID3v2) {
        ID3v2->Clear();
        ID3v2->SetEnabled(false);
    }
}
