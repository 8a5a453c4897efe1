/*
 * Carries the MP3 encoder values between the settings record and the save dialog's data, in both
 * directions. One list of field pairs serves both ways, so a pair added there is read and written
 * alike.
 */
#include "mainwindow/MP3SaveSettings.h"

namespace {

// Calls Pair with each setting and the dialog's value that stands for it.
template <class TCfgSide, class TDataSide, class TPair>
void ForEachMP3Value(TCfgSide& aCfg, TDataSide& aData, TPair aPair)
{
    aPair(aCfg.kbps, aData.Bitrate);
    aPair(aCfg.VBR, aData.VBR);
    aPair(aCfg.VBRQuality, aData.VBRQuality);
    aPair(aCfg.VBRMaxkbps, aData.VBRMaxBitrate);
    aPair(aCfg.CRC, aData.CRC);
    aPair(aCfg.JointStereo, aData.JointStereo);
    aPair(aCfg.AutoFrequency, aData.AutoFrequency);
    aPair(aCfg.ResampleFrequency, aData.ResampleFrequency);
    aPair(aCfg.Quality, aData.Quality);
}

}   // namespace

TWavSaveDialogMP3Data GetMP3Settings(const TCfgMP3Encoder& aCfg)
{
    TWavSaveDialogMP3Data data;
    ForEachMP3Value(aCfg, data, [](const auto& aSetting, auto& aValue) { aValue = aSetting; });
    return data;
}

bool SetMP3Settings(TCfgMP3Encoder& aCfg, const TWavSaveDialogMP3Data& aData)
{
    // Starting from a copy keeps settings outside the pair list as they are, and aCfg stays
    // untouched until the comparison has found a difference.
    TCfgMP3Encoder chosen = aCfg;
    ForEachMP3Value(chosen, aData, [](auto& aSetting, const auto& aValue) { aSetting = aValue; });
    if (chosen == aCfg)
        return false;
    aCfg = chosen;
    return true;
}
