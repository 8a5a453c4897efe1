#include "audiofiles/WavLoadStreamMP3Http.h"

#include "audiofiles/WavLoadMP3.h"
#include "audiofiles/WavLoadStreamDecoderMP3Http.h"

TWavLoadStreamMP3Http::TWavLoadStreamMP3Http() { FFormatType = TWavLoadMP3::FormatMP3; }

std::unique_ptr<TWavLoad> TWavLoadStreamMP3Http::Clone()
{
    // A live stream cannot be fetched again with the same data: the clone reads this one's.
    auto copy = std::make_unique<TWavLoadStreamMP3Http>();
    copy->StreamReader = StreamReader;
    copy->StreamTempPath = StreamTempPath;
    copy->ReadFramesOf(*this);
    return copy;
}

std::unique_ptr<TWavLoadStreamDecoder> TWavLoadStreamMP3Http::NewDecoder(std::string& aWhy)
{
    return TWavLoadStreamDecoderMP3Http::Create(aWhy);
}
