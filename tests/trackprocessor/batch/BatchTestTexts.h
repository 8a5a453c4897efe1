#pragma once
// The batch wizard's language texts, in the language the program uses at the moment.
#include "foundation/ArvCfg.h"
#include "foundation/Txtrsc.h"

inline const TTxtRsc& BatchTestTexts()
{
    static TTxtRsc texts;
    texts.SetLanguage(GetAppLanguage());
    texts.SetFileName(GetProgramFolder() + "arvtrackprocessorbatchwizard.txr");
    return texts;
}
