/*
 * Gives the abstract playback interface its one out-of-line member, the destructor.
 */
#include "devices/WavOut.h"

TWavOut::~TWavOut() = default;
