#pragma once
// A ZOD bit stream attached to a test's bytes.
#include "audiofiles/zod/ZodBitstream.h"

inline TZodBitStream ZodStreamOn(std::span<uint8_t> aBytes)
{
    TZodBitStream s;
    s.SetBuffer(aBytes);
    return s;
}
