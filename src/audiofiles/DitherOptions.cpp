/*
 * Loads and stores the dither choice; a write first reads the stored choice back to see whether
 * anything changed.
 */
#include "audiofiles/DitherOptions.h"

#include "platform/IniFile.h"

namespace {

constexpr char DitherSection[] = "Dither";

}   // namespace

TWavSaveDialogDitherOptions ReadDitherOptions(const TCustomIniReader& aIni)
{
    TWavSaveDialogDitherOptions o;
    // An absent key gives the default passed here, not the struct's: NoiseShaping becomes true.
    o.Visible = aIni.ReadBool(DitherSection, "Visible", true);
    o.Enabled = aIni.ReadBool(DitherSection, "Enabled", false);
    o.NoiseShaping = aIni.ReadBool(DitherSection, "NoiseShaping", true);
    o.NoiseType = aIni.ReadInteger(DitherSection, "NoiseType", 1) == 1 ? TWavQuantizerNoiseType::ntTriangleNoise
                                                                       : TWavQuantizerNoiseType::ntWhiteNoise;
    return o;
}

bool WriteDitherOptions(TCustomIniFile& aIni, const TWavSaveDialogDitherOptions& aOptions)
{
    // Absent keys compare as their defaults, so default options leave an empty section unwritten;
    // one difference writes all four keys.
    if (ReadDitherOptions(aIni) == aOptions)
        return false;
    aIni.WriteBool(DitherSection, "Visible", aOptions.Visible);
    aIni.WriteBool(DitherSection, "Enabled", aOptions.Enabled);
    aIni.WriteBool(DitherSection, "NoiseShaping", aOptions.NoiseShaping);
    // The read takes 1 as triangle noise, so ntTriangleNoise must keep the value 1.
    aIni.WriteInteger(DitherSection, "NoiseType", int(aOptions.NoiseType));
    return true;
}
