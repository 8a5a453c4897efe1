#pragma once
// The dither choice of the save dialog and its [Dither] section in the settings file.
#include "audiofiles/WavQuantizer.h"

class TCustomIniFile;
class TCustomIniReader;

struct TWavSaveDialogDitherOptions {
    bool Enabled = false;
    bool NoiseShaping = false;
    TWavQuantizerNoiseType NoiseType = TWavQuantizerNoiseType::ntTriangleNoise;
    bool Visible = true;   // the save dialog shows the dither panel
    bool operator==(const TWavSaveDialogDitherOptions&) const = default;
};

// [Dither] of the settings file.
TWavSaveDialogDitherOptions ReadDitherOptions(const TCustomIniReader& aIni);
// Writes only what differs from the stored options; true when something was written.
bool WriteDitherOptions(TCustomIniFile& aIni, const TWavSaveDialogDitherOptions& aOptions);
