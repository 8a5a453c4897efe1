#pragma once
// The built-in texts of the save dialog with its option panels, and of the open dialog with its
// player, so both work without any language file.

#include "foundation/BuiltInTxtRsc.h"

class TWavSaveDialogTxtRsc : public TBuiltInTxtRsc {
public:
    explicit TWavSaveDialogTxtRsc(int aLanguage = 0);
};

class TWavOpenDialogTxtRsc : public TBuiltInTxtRsc {
public:
    explicit TWavOpenDialogTxtRsc(int aLanguage = 0);
};
