#pragma once
// Helpers of the codec plug-in tests: plug-in folders of a test's own below the user's plug-in
// folder, the FLAC plug-in the build puts in the program folder, and FLAC files made by flac.
#include "audiofiles/ArvPluginManager.h"

#include <cstdint>
#include <string>
#include <vector>

// A folder below the user's plug-in folder, removed with everything in it when the object goes.
class TUserPluginFolder {
public:
    explicit TUserPluginFolder(const std::string& aName);
    ~TUserPluginFolder();
    TUserPluginFolder(const TUserPluginFolder&) = delete;
    TUserPluginFolder& operator=(const TUserPluginFolder&) = delete;

    const std::string& Path() const { return path; }   // ends in "/"
    std::string File(const std::string& aName) const { return path + aName; }
    void Write(const std::string& aName, const std::string& aText) const;
    // Copies a library of the FLAC plug-in ("arvflacdecoder.so" or "arvflacencoder.so") here.
    void CopyFlacLibrary(const std::string& aName) const;

private:
    std::string path;
};

// The program folder's FLAC plug-in and its libraries.
std::string FlacPluginFolder();
// The FLAC plug-in's entry in a manager; -1 when it is not listed.
int FlacPluginIndex(TArvPluginManager& aManager);

// Seeded integer samples of Bits (16 or 24), interleaved for Channels.
std::vector<int32_t> SeededSamples(int64_t aFrames, int aChannels, int aBits, uint32_t aSeed);
// A PCM WAVE file of those samples.
void WritePcmWave(const std::string& aFile, const std::vector<int32_t>& aSamples, int aRate, int aChannels, int aBits);
// What "metaflac --export-tags-to=-" prints for a file.
std::string MetaflacTags(const std::string& aFile);
