#include "waveview/WavViewPeakFiles.h"

#include "samplestore/WavTmp.h"
#include "waveview/WavTmpPeaksMan.h"

TWavViewPeakFiles::TWavViewPeakFiles(const TWavTmpPeaksMan& aMan) : man(aMan) {}

bool TWavViewPeakFiles::Load()
{
    TWavTmp* wav = man.Wav();
    if (!wav || man.NumSamples() < 1 || slotCount <= 0)
        return false;
    return wav->LoadPeakFile(folder, Magic, slotCount, sourceName);
}

bool TWavViewPeakFiles::Save()
{
    TWavTmp* wav = man.Wav();
    if (!wav || slotCount <= 0)
        return true;
    if (man.NumSamples() < MinFrames) {
        // Short documents are quick to scan again; the store's removal has no failure to report.
        wav->DeletePeakFile(folder, Magic, slotCount, sourceName);
        return true;
    }
    return wav->SavePeakFile(folder, Magic, slotCount, sourceName);
}
