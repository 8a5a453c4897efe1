#pragma once
// The caller's side of the save dialog: which file-type entry a document preselects, and what a
// confirmed entry means for the saver.
// Entries: 1 RIFF PCM, 2 RIFF through a codec, 3 MP3 (own encoder), 4 MP3 (external encoder),
// 5 to 7 the own container (compressed, ADPCM, PCM), 8 and above the codec plug-ins.

#include "audiofiles/ArvLoadSave.h"
#include "filedialogs/WavSaveDialogMP3.h"
#include "platform/AudioCodecs.h"

#include <cstdint>

class TArvPluginManager;

inline constexpr int32_t SaveFilterRiffPcm = 1;
inline constexpr int32_t SaveFilterRiffCodec = 2;
inline constexpr int32_t SaveFilterMP3 = 3;
inline constexpr int32_t SaveFilterMP3Extern = 4;

// The entry a document of FileType and FileFormat preselects; MP3 documents take the external
// encoder's entry when that encoder is the configured default.
int32_t SaveFilterIndexFor(int32_t aFileType, int32_t aFileFormat, bool aMP3ExternDefault,
                           const TArvPluginManager& aPlugins);

// What the dialog holds when the user confirmed an entry.
struct TSaveDialogChoice {
    int32_t FilterIndex = 0;
    TWaveFormat PCMFormat;
    TWaveFormat ACMFormat;   // tag 0: no codec format chosen
    TWavSaveDialogMP3Data MP3;
    int32_t SourceRate = 44100;   // the rate the codec is fed at
    bool Stereo = true;           // the document's channels
};
struct TSaveTarget {
    int32_t FileType = FileTypeRiff;
    int32_t FileFormat = 1;
    bool Saves = true;   // false: nothing is to be written
};

// Drops the choices of an earlier showing, so a cancelled dialog leaves none.
void ClearSaveChoices(TWavSaveOptions& aOptions);
// The container and format of the confirmed entry, with the save options it sets.
TSaveTarget ApplySaveFilterChoice(const TSaveDialogChoice& aChoice, const TArvPluginManager& aPlugins,
                                  TWavSaveOptions& aOptions);
