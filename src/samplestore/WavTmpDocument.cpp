#include "samplestore/WavTmpDocument.h"

void InitWav(TWavTagKeeper* Owner, TWav& Wav, const std::string& FileName, int32_t Frequency, int32_t BitsPerSample,
             bool Stereo, int32_t FileType, int32_t FileFormat, bool Clear)
{
    if (Clear)
        Wav = TWav{};
    if (Owner)
        Wav.Tags = Owner;
    if (!Wav.Store)
        Wav.Store = std::make_unique<TWavTmp>();
    if (Wav.Tags && !Wav.ID3v1)
        Wav.ID3v1 = Wav.Tags->NewID3v1();
    if (Wav.Tags && !Wav.ID3v2)
        Wav.ID3v2 = Wav.Tags->NewID3v2();
    Wav.Frequency = Frequency;
    Wav.BitsPerSample = BitsPerSample;
    Wav.Stereo = Stereo;
    Wav.FileName = FileName;
    Wav.FileType = FileType;
    Wav.FileFormat = FileFormat;
    Wav.HasTags = FileFormat == 2 || FileFormat == 3;
    Wav.Float = FileFormat == 3;
    ResetWav(Wav);
}

void ResetWav(TWav& Wav)
{
    Wav.Position = 0;
    Wav.NumSamples = 0;
    Wav.FileSize = 0;
    Wav.Modified = false;
    Wav.TagsModified = false;
    if (Wav.Store)
        Wav.Store->Clear(true);
    if (Wav.Tags)
        Wav.Tags->ResetTags(Wav.ID3v1.get(), Wav.ID3v2.get());
}

void FreeWav(TWav& Wav) { Wav = TWav{}; }
