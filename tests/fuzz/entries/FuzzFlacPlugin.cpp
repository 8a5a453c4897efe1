#include "FuzzInput.h"

// Opens the input as a ".flac" file: the codec plug-in path, through the FLAC plug-in the build
// puts in the program folder (its decoder library runs in this process).
TFuzzResult FuzzFlacPlugin(std::span<const uint8_t> aData) { return FuzzAudioFile(aData, "input.flac"); }
