#include "FuzzInput.h"

// Opens the input as an ".avi" file: the container reader, its index and seeking, PCM and the
// codecs of compressed sound.
TFuzzResult FuzzAVI(std::span<const uint8_t> aData) { return FuzzAudioFile(aData, "input.avi"); }
