#pragma once
// What the open dialog's preview says about a file: its name, its format and length as its
// loader reads it, and its song information. Plain text, built on the preview's worker.
#include <cstdint>
#include <string>
#include <vector>

class TTxtRscAbstract;
class TWavLoad;

// The length shown for a file whose length is not known: it reads "653:00".
inline constexpr int64_t NoPreviewLength = 39180999;

struct TPreviewDescription {
    std::vector<std::string> Lines;
    int64_t Length = NoPreviewLength;   // milliseconds
};

// Describes FileName, opened by Loader (none, or one without frames, when it could not be opened;
// Why then says why, when known), with the texts of Table. The tags are read from the file itself.
TPreviewDescription DescribeAudioFile(const std::string& aFileName, TWavLoad* aLoader, const std::string& aWhy,
                                      const TTxtRscAbstract& aTable);
