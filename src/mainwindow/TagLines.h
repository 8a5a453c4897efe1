#pragma once
// The texts of the two tag lines at the bottom of the main window: which tag, then its non-empty
// fields, each after " - ", with control characters collapsed.
#include <string>

class TMP3ID3v1;
class TMP3ID3v2;

// Title, artist, album, year, track, genre, comment, composer, original artist, copyright, URL.
std::string TagLineV2Text(const TMP3ID3v2& aTag);
// Title, artist, album, year, the track when not 0, the genre's name, the comment.
std::string TagLineV1Text(const TMP3ID3v1& aTag);
