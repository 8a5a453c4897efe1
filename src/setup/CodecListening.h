#pragma once
// What the codec listening windows share: the test file, opened by its extension, the dialog in
// which the user picks another one, and the device that plays what they decoded.
#include "samplestore/WavLoad.h"

#include <cstdint>

#include <memory>
#include <string>

class QFileDialog;
class QWidget;
class TWavOut;

// The test file opened by the MP3 loader when its extension is ".mp3" in any case, else by the
// PCM WAVE loader; null, with Why set, when it does not open.
std::unique_ptr<TWavLoad> OpenTestFile(const std::string& aFileName, std::string& aWhy);

// The dialog "odlg" that picks a WAVE or MP3 file, owned by Owner.
QFileDialog* CreateTestFileDialog(QWidget* aOwner);
// Shows the dialog in the folder of FileName; the file chosen, or empty when it was cancelled.
std::string AskTestFile(QFileDialog* aDialog, const std::string& aFileName);

// Opens and starts Out for 16-bit PCM with a buffer of BufferBytes that must fill before playing
// begins; false, with Out's LastError saying why, when it does not open.
bool StartTestOutput(TWavOut& aOut, int32_t aFrequency, int aChannels, int64_t aBufferBytes);
