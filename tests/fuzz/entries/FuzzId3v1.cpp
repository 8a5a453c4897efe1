#include "FuzzInput.h"

#include "audiofiles/MP3ID3v1.h"

#include <filesystem>

// Reads the input's trailer as a file's ID3v1 tag, then writes it back into the file and reads
// it again: the second reading must give the same record.
TFuzzResult FuzzId3v1(std::span<const uint8_t> aData)
{
    const std::string file = WriteFuzzInput(aData, "input.mp3");
    TMP3ID3v1 tag;
    if (!tag.LoadFromFile(file))
        return FuzzRefused("no ID3v1 tag");
    const std::string fields = tag.Title() + "|" + tag.Artist() + "|" + tag.Album() + "|" + tag.Year() + "|" +
                               tag.Comment() + "|" + std::to_string(tag.Track()) + "|" + std::to_string(tag.Genre());
    if (!tag.SaveToFile(file))
        return FuzzBroken("the tag cannot be written back");
    TMP3ID3v1 again;
    if (!again.LoadFromFile(file) || again.Record() != tag.Record())
        return FuzzBroken("the tag reads back differently");
    if (std::filesystem::file_size(file) != aData.size())
        return FuzzBroken("writing the tag back changed the file's size");
    return FuzzAccepted(fields);
}
