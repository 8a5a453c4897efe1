#pragma once
// Saving and reading only the song information of a file: an MP3 copied with new tags, tags
// written into an existing file, and the tags a file holds.
#include "platform/TaskProgress.h"

#include <cstdint>
#include <string>

class TMP3ID3v1;
class TMP3ID3v2;

// Copies the audio of the MP3 file Source into Target with the given tags. An enabled ID3v2 takes
// the place of the one at the start of Source (enabled but empty, it removes it); a disabled one
// leaves Source's tag as it is. The same holds for the ID3v1 at the end. The copy is written
// beside Target and replaces it only once complete, so Source and Target may be one file, and on
// failure or cancel Target keeps what it held. Reports the share of Source copied to Sink.
TTaskResult CopyMP3WithNewTagsRun(const std::string& aSourceFile, const std::string& aTargetFile,
                                  const TMP3ID3v1& aID3v1, const TMP3ID3v2& aID3v2, TProgressSink& aSink);

// Writes the enabled tags into an existing file of the own container (FileType 2) or MP3 (3);
// false for other types or when a write fails.
bool WriteFileTags(const std::string& aFileName, int32_t aFileType, TMP3ID3v1& aID3v1, TMP3ID3v2& aID3v2);

// Reads the tags of FileName; each is enabled when the file holds it. True when at least one
// tag is enabled and holds something; false for files whose kind carries no tags of ours.
bool ReadFileTags(const std::string& aFileName, TMP3ID3v1& aID3v1, TMP3ID3v2& aID3v2);
