#include "FuzzInput.h"

#include "audiofiles/ArvLoadSaveTags.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "audiofiles/ArvLoadSave.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

std::string FileBytes(const std::string& aFile)
{
    std::ifstream in(aFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes between where the readers find the audio's start (behind an ID3v2 tag) and an
// ID3v1 tag at the end.
std::string AudioOf(const std::string& aFile)
{
    const std::string bytes = FileBytes(aFile);
    TMP3ID3v2 v2;
    int64_t start = 0;
    if (std::FILE* f = std::fopen(aFile.c_str(), "rb")) {
        if (v2.ReadFromStream(f))
            start = ::ftello(f);
        std::fclose(f);
    }
    TMP3ID3v1 v1;
    const size_t end = v1.LoadFromFile(aFile) ? bytes.size() - TMP3ID3v1::Size : bytes.size();
    return size_t(start) <= end ? bytes.substr(size_t(start), end - size_t(start)) : std::string();
}

}   // namespace

// Writes new tags into the input as into a user's MP3 file, once with a tag that fits where the
// old one was and once with one that does not: the audio stays byte for byte, and the tags read
// back.
TFuzzResult FuzzMP3Tags(std::span<const uint8_t> aData)
{
    const std::string file = WriteFuzzInput(aData, "song.mp3");
    const std::string audio = AudioOf(file);
    for (const size_t title : {size_t(3), size_t(3000)}) {
        TMP3ID3v1 v1;
        TMP3ID3v2 v2;
        ReadFileTags(file, v1, v2);
        v2.SetEnabled(true);
        v2.SetTitle(std::string(title, 't'));
        v1.SetEnabled(true);
        v1.SetTitle("v1");
        if (!WriteFileTags(file, FileTypeMP3, v1, v2))
            return FuzzBroken("the tags cannot be written");
        if (AudioOf(file) != audio)
            return FuzzBroken("a tag of " + std::to_string(title) + " bytes changed the audio");
        TMP3ID3v1 back1;
        TMP3ID3v2 back2;
        if (!ReadFileTags(file, back1, back2) || back2.Title() != v2.Title() || back1.Title() != "v1")
            return FuzzBroken("the tags written do not read back");
    }
    return FuzzAccepted(std::to_string(audio.size()) + " bytes of audio");
}
