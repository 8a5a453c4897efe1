#include "samplestore/WavBase.h"

TWavBase::~TWavBase() { TWavBase::Close(); }

void TWavBase::Close()
{
    FStream.reset();
    FFileName.clear();
}

void TWavBase::SetExtensible(bool Value)
{
    if (FormatWritable())
        FExtensible = Value;
}
void TWavBase::SetFloat(bool Value)
{
    if (FormatWritable())
        FFloat = Value;
}
void TWavBase::SetFormatType(int32_t Value)
{
    if (FormatWritable())
        FFormatType = Value;
}
void TWavBase::SetFrequency(int32_t Value)
{
    if (FormatWritable())
        FFrequency = Value;
}
void TWavBase::SetStereo(bool Value)
{
    if (FormatWritable())
        FStereo = Value;
}
void TWavBase::SetBitsPerSample(int32_t Value)
{
    if (FormatWritable())
        FBitsPerSample = Value;
}
void TWavBase::SetBlockAlign(int32_t Value)
{
    if (FormatWritable())
        FBlockAlign = Value;
}
void TWavBase::SetSamplesPerBlock(int32_t Value)
{
    if (FormatWritable())
        FSamplesPerBlock = Value;
}
