#include "samplestore/WavBase.h"

TWavBase::~TWavBase() { TWavBase::Close(); }

void TWavBase::Close()
{
    FStream.reset();
    FFileName.clear();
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
