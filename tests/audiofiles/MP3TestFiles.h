#pragma once
// MP3 files made by lame at test time, and mpg123's reading of them.
#include "support/TestEnv.h"

#include <cstdint>
#include <string>
#include <vector>

struct TMP3Source {
    int Rate = 44100;
    int Channels = 2;
    double Seconds = 2.0;
    std::vector<std::string> LameArgs;   // bit rate, mode, tag options
};

// Encodes a seeded test signal (tones and a little noise) into Folder/Name; empty with Why set
// when lame fails. The output keeps the input's rate.
std::string MakeMP3(const TTempDir& aFolder, const std::string& aName, const TMP3Source& aSource, std::string& aWhy);

// Every sample mpg123 decodes from the file, interleaved, with the information frame decoded as
// an ordinary frame and nothing trimmed: the frames the file holds, one after the other.
std::vector<int16_t> Mpg123Samples(const std::string& aFile, std::string& aWhy);

// The file's bytes from Offset on (Count of them, or to the end when negative).
std::string FileBytes(const std::string& aFile, int64_t aOffset = 0, int64_t aCount = -1);
