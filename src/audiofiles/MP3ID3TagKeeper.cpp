/*
 * Creates the shared tag objects of a record and puts existing ones back to empty and disabled;
 * either pointer may be null.
 */
#include "audiofiles/MP3ID3TagKeeper.h"

#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"

std::shared_ptr<TMP3ID3v1> TMP3ID3TagKeeper::NewID3v1() { return std::make_shared<TMP3ID3v1>(); }
std::shared_ptr<TMP3ID3v2> TMP3ID3TagKeeper::NewID3v2() { return std::make_shared<TMP3ID3v2>(); }

void TMP3ID3TagKeeper::ResetTags(TMP3ID3v1* aID3v1, TMP3ID3v2* aID3v2)
{
    if (aID3v1) {
        aID3v1->Clear();
        // Clear leaves the enabled flag alone, so it is reset separately.
        aID3v1->SetEnabled(false);
    }
    if (aID3v2) {
        aID3v2->Clear();
        aID3v2->SetEnabled(false);
    }
}
