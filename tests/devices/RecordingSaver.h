#pragma once
// The saver a recording test writes into: 16-bit stereo RIFF WAVE at Rate, opened on File.
#include "audiofiles/WavSaveRiffPcm.h"
#include "devices/RecordEngine.h"

#include <memory>
#include <string>

inline std::unique_ptr<TWavSave> OpenRecordingSaver(const std::string& aFile, int aRate = 44100)
{
    auto saver = std::make_unique<TWavSaveRiffPcm>();
    saver->SetFrequency(aRate);
    saver->SetStereo(true);
    saver->SetBitsPerSample(16);
    saver->Open(aFile);
    return saver;
}

// What a recording into File calls to open it once its input runs.
inline TRecordEngine::TNextSaver RecordingFile(const std::string& aFile, int aRate = 44100)
{
    return [aFile, aRate](std::string&) { return OpenRecordingSaver(aFile, aRate); };
}
