#include "mainwindow/DocumentSlots.h"

#include "foundation/ArvCfgRecord.h"

TDocumentSlots::~TDocumentSlots()
{
    for (TWav& wav : records)
        FreeWav(wav);
}

void TDocumentSlots::InitAll(const TCfg& aCfg)
{
    Current = 0;
    for (TWav& wav : records)
        InitWav(&tags, wav, "", aCfg.Frequency, aCfg.Bits, aCfg.Stereo, aCfg.FileType, aCfg.FileFormat, true);
}
