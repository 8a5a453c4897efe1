#include "FuzzInput.h"

// Opens the input as an ".arv" file: the tags, the header checks and the PCM, ADPCM and ZOD
// payload readers.
TFuzzResult FuzzArv(std::span<const uint8_t> aData) { return FuzzAudioFile(aData, "input.arv"); }
