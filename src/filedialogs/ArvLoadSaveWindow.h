#pragma once
// Saving a document, running the external encoder and copying an MP3 with new tags, each under
// the progress window ("saving" and the name) whose Cancel asks before the work stops.
#include "audiofiles/ArvLoadSave.h"

#include <functional>

class QWidget;
class TMP3ID3v1;
class TMP3ID3v2;

// Called after each block with the percentage; Sender is the owner window.
using TSaveProgressEvent = std::function<void(QWidget* aSender, int aPercent)>;

// Writes frames Start..Stop (inclusive) of Loader (when given) or of Wav's store to FileName.
// With ShowProgress a progress window runs beside it, whose Cancel asks before it stops. A
// failure shows "ErrorWhileSaving" and DisplayName (FileName when empty) in a box, except when
// the range is empty or the container and format have no saver; with Why given it shows none
// and Why receives the reason instead. True when the file was saved.
bool SaveAudioFile(QWidget* aOwner, const std::string& aFileName, TWavLoad* aLoader, TWav& aWav, int64_t aStart,
                   int64_t aStop, int32_t aFileType, int32_t aFileFormat, bool aForce16, const TCfg& aCfg,
                   const std::string& aDisplayName = {}, bool aShowProgress = true,
                   const TSaveProgressEvent& aOnProgress = {}, TWavSaveOptions* aOptions = nullptr,
                   const TWavSaveDialogDitherOptions* aDither = nullptr, std::string* aWhy = nullptr);

// Encodes InputFile into OutputFile with the [ExternMP3Encoder] settings. A failure shows a box:
// "ErrorExecuteExternMP3" with the command line when the program could not be started,
// otherwise "ErrorWhileSaving" with the reason. True when the encoder ended well and wrote
// OutputFile; on false OutputFile keeps what it held.
bool RunExternMP3Encoder(QWidget* aOwner, const std::string& aInputFile, const std::string& aOutputFile,
                         const TWav& aWav, const TCfg& aCfg, bool aShowProgress = true,
                         const std::string& aDisplayName = {});

// Copies the MP3 file Source into Target with new tags (CopyMP3WithNewTagsRun). Shows no box:
// the caller tells of a failure, whose reason Why receives.
bool CopyMP3WithNewTags(QWidget* aOwner, const std::string& aSourceFile, const std::string& aTargetFile,
                        const TMP3ID3v1& aID3v1, const TMP3ID3v2& aID3v2, const std::string& aDisplayName = {},
                        bool aShowProgress = true, const TSaveProgressEvent& aOnProgress = {},
                        std::string* aWhy = nullptr);
