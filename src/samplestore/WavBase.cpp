/*
 * Keeps the open stream with its buffer and the format fields, whose setters do nothing unless
 * FormatWritable holds.
 */
#include "samplestore/WavBase.h"

TWavBase::~TWavBase() { TWavBase::Close(); }

void TWavBase::Close()
{
    // Closing may still flush through the buffer, so the stream goes first.
    FStream.reset();
    FStreamBuffer.reset();
    FFileName.clear();
}

void TWavBase::SetStreamBuffer(size_t aBytes)
{
    if (!FStream)
        return;
    auto buffer = std::make_unique<char[]>(aBytes);
    // When setvbuf refuses, the new buffer is freed on return and the stream keeps its own.
    if (std::setvbuf(FStream.get(), buffer.get(), _IOFBF, aBytes) == 0)
        FStreamBuffer = std::move(buffer);
}

void TWavBase::SetExtensible(bool aValue)
{
    if (FormatWritable())
        FExtensible = aValue;
}
void TWavBase::SetFormatType(int32_t aValue)
{
    if (FormatWritable())
        FFormatType = aValue;
}
void TWavBase::SetFrequency(int32_t aValue)
{
    if (FormatWritable())
        FFrequency = aValue;
}
void TWavBase::SetStereo(bool aValue)
{
    if (FormatWritable())
        FStereo = aValue;
}
void TWavBase::SetBitsPerSample(int32_t aValue)
{
    if (FormatWritable())
        FBitsPerSample = aValue;
}
