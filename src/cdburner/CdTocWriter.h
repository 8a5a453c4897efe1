#pragma once
// The table of contents the CD engine writes a disc from: audio tracks in order, each from a
// 44.1 kHz 16-bit stereo WAV file, with the titles and artists as CD-TEXT.
#include <string>
#include <string_view>
#include <vector>

struct TCdTocTrack {
    std::string WavFile;   // as the engine finds it from its working folder
    std::string Title, Artist;
};

// With Pauses every track after the first is preceded by two seconds of silence; the engine
// gives the first its lead-in pause of its own.
std::string CdTocText(const std::string& aDiscTitle, const std::string& aDiscArtist,
                      const std::vector<TCdTocTrack>& aTracks, bool aPauses);

// A text as a quoted string of the table: CD-TEXT is ISO 8859-1, so UTF-8 is converted (a
// character it lacks becomes "?", as does a byte that is no UTF-8) and written with escapes;
// control characters are left out.
std::string CdTocString(std::string_view aUtf8);
