/*
 * Fills, empties and releases the record of a document slot. InitWav supplies what is absent, sets
 * the format fields and ends in ResetWav, so samples, position and change flags start afresh even
 * when the store is kept.
 */
#include "samplestore/WavTmpDocument.h"

void InitWav(TWavTagKeeper* aOwner, TWav& aWav, const std::string& aFileName, int32_t aFrequency,
             int32_t aBitsPerSample, bool aStereo, int32_t aFileType, int32_t aFileFormat, bool aClear)
{
    if (aClear)
        aWav = TWav{};
    // A null owner leaves the earlier keeper in place; without one, no tag objects are made.
    if (aOwner)
        aWav.Tags = aOwner;
    if (!aWav.Store)
        aWav.Store = std::make_unique<TWavTmp>();
    if (aWav.Tags && !aWav.ID3v1)
        aWav.ID3v1 = aWav.Tags->NewID3v1();
    if (aWav.Tags && !aWav.ID3v2)
        aWav.ID3v2 = aWav.Tags->NewID3v2();
    aWav.Frequency = aFrequency;
    aWav.BitsPerSample = aBitsPerSample;
    aWav.Stereo = aStereo;
    aWav.FileName = aFileName;
    aWav.FileType = aFileType;
    aWav.FileFormat = aFileFormat;
    aWav.HasTags = aFileFormat == 2 || aFileFormat == 3;
    aWav.Float = aFileFormat == 3;
    ResetWav(aWav);
}

void ResetWav(TWav& aWav)
{
    aWav.Position = 0;
    aWav.NumSamples = 0;
    aWav.FileSize = 0;
    aWav.Modified = false;
    aWav.TagsModified = false;
    if (aWav.Store)
        aWav.Store->Clear(true);
    if (aWav.Tags)
        aWav.Tags->ResetTags(aWav.ID3v1.get(), aWav.ID3v2.get());
}

// Assigning an empty record destroys the store the old one owned.
void FreeWav(TWav& aWav) { aWav = TWav{}; }
