#include "FuzzInput.h"

// Opens the input as a ".wav" file through the loaders the program tries in turn.
TFuzzResult FuzzRiffWav(std::span<const uint8_t> aData) { return FuzzAudioFile(aData, "input.wav"); }
