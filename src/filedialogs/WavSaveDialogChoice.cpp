/*
 * Translates between a document's file type and format and the entries of the save dialog, in both
 * directions. SaveFilterIndexFor picks the entry to preselect; ApplySaveFilterChoice turns the
 * confirmed entry into a target for the saver and fills the options that go with it. The latter
 * only ever sets flags, so ClearSaveChoices has to run before each showing, or a PCM choice would
 * still be marked after a later MP3 one.
 */
#include "filedialogs/WavSaveDialogChoice.h"

#include "audiofiles/ArvPluginManager.h"

namespace {

constexpr int32_t FormatArvPcm = 1;
constexpr int32_t FormatArvAdpcm = 2;
constexpr int32_t FormatArvZod = 3;
constexpr int32_t FormatMP3 = 85;

}   // namespace

int32_t SaveFilterIndexFor(int32_t aFileType, int32_t aFileFormat, bool aMP3ExternDefault,
                           const TArvPluginManager& aPlugins)
{
    switch (aFileType) {
    case FileTypeRiff:
        // Plain, float and extensible formats share the PCM entry; another tag, such as 85, leads
        // to the codec entry.
        return aFileFormat == WaveFormatPcm || aFileFormat == WaveFormatIeeeFloat || aFileFormat == WaveFormatExtensible
                   ? SaveFilterRiffPcm
                   : SaveFilterRiffCodec;
    case FileTypeArv:
        return aFileFormat == FormatArvPcm     ? 7
               : aFileFormat == FormatArvAdpcm ? 6
               : aFileFormat == FormatArvZod   ? 5
                                               : 1;
    case FileTypeMP3:
        return aMP3ExternDefault ? SaveFilterMP3Extern : SaveFilterMP3;
    case FileTypeMP3Extern:
        return SaveFilterMP3Extern;
    default:
        break;
    }
    if (aFileType >= FileTypeFirstPlugin) {
        // A result of 0 or less means no entry for this type, and the PCM entry stands in.
        const int32_t index = aPlugins.SaveFilterOfFormat(aFileType);
        return index > 0 ? index : SaveFilterRiffPcm;
    }
    return SaveFilterRiffPcm;
}

void ClearSaveChoices(TWavSaveOptions& aOptions)
{
    // Only the flags are reset; formats, bitrates and the other values stay but no longer count as
    // chosen.
    aOptions.Chosen = aOptions.PCMSet = aOptions.MP3Set = aOptions.UseACM = false;
}

TSaveTarget ApplySaveFilterChoice(const TSaveDialogChoice& aChoice, const TArvPluginManager& aPlugins,
                                  TWavSaveOptions& aOptions)
{
    switch (aChoice.FilterIndex) {
    case SaveFilterRiffPcm:
        aOptions.PCMFormat = aChoice.PCMFormat;
        // A sample size below 8 bits, such as the 0 of an unset format, becomes 16.
        if (aOptions.PCMFormat.BitsPerSample < 8)
            aOptions.PCMFormat.BitsPerSample = 16;
        aOptions.PCMSet = aOptions.Chosen = true;
        return {FileTypeRiff, 1, true};
    case SaveFilterRiffCodec: {
        const uint16_t tag = aChoice.ACMFormat.FormatTag;
        if (tag == 0)
            return {FileTypeRiff, 0, false};
        // The PCM converter's formats need no codec: they are written as plain PCM.
        if (tag == WaveFormatPcm) {
            aOptions.PCMFormat = aChoice.ACMFormat;
            aOptions.PCMSet = aOptions.Chosen = true;
            return {FileTypeRiff, 1, true};
        }
        // Describes the 16-bit PCM the codec is fed. Stereo at 44100 Hz gives 4 bytes a frame and
        // 176400 bytes a second, mono 2 and 88200.
        TWaveFormat& source = aOptions.ACMSourceFormat;
        source = {};
        source.FormatTag = WaveFormatPcm;
        source.Channels = aChoice.Stereo ? 2 : 1;
        source.SamplesPerSec = uint32_t(aChoice.SourceRate);
        source.BlockAlign = aChoice.Stereo ? 4 : 2;
        source.AvgBytesPerSec = source.SamplesPerSec * source.BlockAlign;
        source.BitsPerSample = 16;
        aOptions.ACMFormat = aChoice.ACMFormat;
        aOptions.UseACM = aOptions.Chosen = true;
        return {FileTypeRiff, tag, true};
    }
    case SaveFilterMP3: {
        const TWavSaveDialogMP3Data& m = aChoice.MP3;
        aOptions.Bitrate = m.Bitrate;
        aOptions.VBR = m.VBR;
        aOptions.VBRQuality = m.VBRQuality;
        aOptions.VBRMaxBitrate = m.VBRMaxBitrate;
        aOptions.CRC = m.CRC;
        aOptions.JointStereo = m.JointStereo;
        aOptions.AutoFrequency = m.AutoFrequency;
        aOptions.ResampleFrequency = m.ResampleFrequency;
        aOptions.Quality = m.Quality;
        aOptions.MP3Set = aOptions.Chosen = true;
        return {FileTypeMP3, FormatMP3, true};
    }
    // This entry and the container and plug-in entries below set no options, so Chosen keeps the
    // value it came with and the returned target alone carries the choice.
    case SaveFilterMP3Extern:
        return {FileTypeMP3Extern, FormatMP3, true};
    case 5:
        return {FileTypeArv, FormatArvZod, true};
    case 6:
        return {FileTypeArv, FormatArvAdpcm, true};
    case 7:
        return {FileTypeArv, FormatArvPcm, true};
    default:
        break;
    }
    // An index that is neither listed above nor in the plug-in range, such as 0 for no entry,
    // writes nothing.
    if (aChoice.FilterIndex < FileTypeFirstPlugin)
        return {FileTypeRiff, 0, false};
    const int32_t type = aPlugins.FormatOfSaveFilter(aChoice.FilterIndex);
    return {type > 0 ? type : FileTypeRiff, 1, true};
}
