#pragma once
// A damaged source as the track processor and the batch meet one: an MP3 made by lame from a sox
// tone and cut off inside its last frame, so that it opens with the part it holds and a reason.
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <string>

// Mp3 (made beside it through a WAV of the same name); false when sox or lame failed.
inline bool MakeDamagedMp3(const std::string& aMp3, double aSeconds)
{
    const std::string tone = aMp3 + ".wav";
    if (SoxTone(tone, 44100, 2, aSeconds).ExitCode != 0 ||
        RunTool("lame", {"--quiet", "-b", "128", tone, aMp3}).ExitCode != 0)
        return false;
    const std::string bytes = ReadFileBytes(aMp3);
    WriteFileBytes(aMp3, bytes.substr(0, bytes.size() - 200));
    return true;
}

// What the reader says of such a file.
inline constexpr char DamagedMp3Reason[] = "cut off inside its last MPEG frame";
