#include "FuzzInput.h"

// Opens the input as an ".mp3" file: the frame search, the index and the decoder.
TFuzzResult FuzzMP3(std::span<const uint8_t> aData) { return FuzzAudioFile(aData, "input.mp3"); }
