#pragma once
// Saving a document under the progress window, with the box that tells of a failure.
#include "audiofiles/ArvLoadSave.h"

#include <functional>

class QWidget;

// Called after each block with the percentage; Sender is the owner window.
using TSaveProgressEvent = std::function<void(QWidget* aSender, int aPercent)>;

// Writes frames Start..Stop (inclusive) of Loader (when given) or of Wav's store to FileName.
// With ShowProgress a progress window runs beside it, whose Cancel asks before it stops. A
// failure shows "ErrorWhileSaving" and DisplayName (FileName when empty) in a box, except when
// the range is empty or the container and format have no saver. True when the file was saved.
bool SaveAudioFile(QWidget* aOwner, const std::string& aFileName, TWavLoad* aLoader, TWav& aWav, int64_t aStart,
                   int64_t aStop, int32_t aFileType, int32_t aFileFormat, bool aForce16, const TCfg& aCfg,
                   const std::string& aDisplayName = {}, bool aShowProgress = true,
                   const TSaveProgressEvent& aOnProgress = {}, TWavSaveOptions* aOptions = nullptr,
                   const TWavSaveDialogDitherOptions* aDither = nullptr);
