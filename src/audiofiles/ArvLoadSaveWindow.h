#pragma once
// Saving a document under the progress window, with the box that tells of a failure.
#include "audiofiles/ArvLoadSave.h"

#include <functional>

class QWidget;

// Called after each block with the percentage; Sender is the owner window.
using TSaveProgressEvent = std::function<void(QWidget* Sender, int Percent)>;

// Writes frames Start..Stop (inclusive) of Loader (when given) or of Wav's store to FileName.
// With ShowProgress a progress window runs beside it, whose Cancel asks before it stops. A
// failure shows "ErrorWhileSaving" and DisplayName (FileName when empty) in a box, except when
// the range is empty or the container and format have no saver. True when the file was saved.
bool SaveAudioFile(QWidget* Owner, const std::string& FileName, TWavLoad* Loader, TWav& Wav, int64_t Start,
                   int64_t Stop, int32_t FileType, int32_t FileFormat, bool Force16, const TCfg& Cfg,
                   const std::string& DisplayName = {}, bool ShowProgress = true,
                   const TSaveProgressEvent& OnProgress = {}, TWavSaveOptions* Options = nullptr,
                   const TWavSaveDialogDitherOptions* Dither = nullptr);
