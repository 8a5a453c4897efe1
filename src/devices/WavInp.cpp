/*
 * Anchors the recording base class by defining its virtual destructor here.
 */
#include "devices/WavInp.h"

TWavInp::~TWavInp() = default;
