/*
 * Keeps the last Length - 1 inputs at the front of one buffer, puts each piece of the caller's
 * block behind them and has the fast convolution write its outputs back over that piece.
 */
#include "dsp/FaltungStream.h"

#include <algorithm>

TFaltungStream::TFaltungStream(std::span<const float> aCoefficients)
    : blocks(aCoefficients), input(size_t(blocks.MaxInput()), 0.0f)
{
}

void TFaltungStream::Reset() noexcept { std::ranges::fill(input, 0.0f); }

void TFaltungStream::Process(std::span<float> aSamples) noexcept
{
    const size_t history = size_t(blocks.Length()) - 1;
    const size_t room = input.size() - history;
    while (!aSamples.empty()) {
        const size_t n = std::min(aSamples.size(), room);
        std::copy_n(aSamples.begin(), n, input.begin() + std::ptrdiff_t(history));
        // history + n inputs give exactly n outputs, one for each sample of the piece.
        blocks.Filter(std::span<const float>(input).first(history + n), aSamples.first(n));
        // The newest Length - 1 inputs are the next call's history.
        std::copy(input.begin() + std::ptrdiff_t(n), input.begin() + std::ptrdiff_t(n + history), input.begin());
        aSamples = aSamples.subspan(n);
    }
}
