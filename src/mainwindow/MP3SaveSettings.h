#pragma once
// The save dialog's MP3 values start from the [MP3Encoder] settings, and a choice made there
// becomes the settings for the next time.
#include "filedialogs/WavSaveDialogMP3.h"
#include "foundation/ArvCfgRecord.h"

TWavSaveDialogMP3Data GetMP3Settings(const TCfgMP3Encoder& aCfg);
// True when any value differed: Cfg holds the dialog's values now and is to be written.
bool SetMP3Settings(TCfgMP3Encoder& aCfg, const TWavSaveDialogMP3Data& aData);
