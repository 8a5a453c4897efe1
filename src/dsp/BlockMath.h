#pragma once
// Logarithms, powers of two and powers of whole blocks, four values a step, for the gain curves
// the dynamics effects work out for every sample: within a few float roundings of the standard
// functions, at a fraction of their cost per value.
#include <span>

// Out[i] = log2(X[i]) for normal X[i] > 0.
void Log2Block(std::span<const float> aX, std::span<float> aOut) noexcept;
// Out[i] = 2^X[i], X held to -126 .. 127.
void Exp2Block(std::span<const float> aX, std::span<float> aOut) noexcept;
// Out[i] = Base[i]^Exponent[i] for normal Base[i] > 0 and a result within -126 .. 127 octaves.
void PowerBlock(std::span<const float> aBase, std::span<const float> aExponent, std::span<float> aOut) noexcept;
