#pragma once
// Names for new documents and for recording files.
#include <cstdint>
#include <string>

struct TCfg;

// Without settings, or for FileType 0, the name of a new document in Slot ("New_File(01)").
// Else a file in the recorder folder (RecorderFolder) or the save folder: BaseName's own folder
// when it has one, BaseName's file name or else the recorder file name of the settings, and the
// extension of FileType (1 WAVE, 2 own container, 3 MP3, else the switched-on codec plug-in of
// that type, or none). With [Default] EnumFiles the first free number from 001 stands before
// the extension.
std::string NextNumberedFileName(int aSlot, bool aRecorderFolder, int32_t aFileType, const TCfg* aCfg,
                                 const std::string& aBaseName = {});
