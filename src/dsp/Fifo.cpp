/*
 * Instantiates the ring for floats and for 32-bit integers.
 */
#include "dsp/Fifo.h"

template class TFifo<float>;
template class TFifo<int32_t>;
