#include "FuzzInput.h"

#include "audiofiles/MP3ID3Sync.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"

#include <cstdio>

namespace {

bool SameFrames(const TMP3ID3v2& a, const TMP3ID3v2& b)
{
    if (a.FrameCount() != b.FrameCount())
        return false;
    for (int i = 0; i < a.FrameCount(); ++i)
        if (a.GetFrame(i)->Raw() != b.GetFrame(i)->Raw())
            return false;
    return true;
}

}   // namespace

// Reads the input as a file starting with an ID3v2 tag and reads every frame's text, then saves
// the tag into a new file and reads that: the frames must come back byte for byte.
TFuzzResult FuzzId3v2(std::span<const uint8_t> aData)
{
    const std::string file = WriteFuzzInput(aData, "input.mp3");
    TMP3ID3v2 tag;
    if (!tag.LoadFromFile(file))
        return FuzzRefused("no ID3v2 tag");
    std::string texts;
    for (int i = 0; i < tag.FrameCount(); ++i)
        texts += tag.GetFrame(i)->GetID() + "=" + tag.GetFrame(i)->GetText() + "\n";
    texts += tag.Genre();

    const std::string copy = FuzzScratchFile("saved.mp3");
    std::remove(copy.c_str());
    if (!tag.SaveToFile(copy))
        return FuzzBroken("the tag cannot be saved");
    TMP3ID3v2 again;
    if (!again.LoadFromFile(copy))
        return FuzzBroken("the saved tag does not read back");
    if (!SameFrames(tag, again))
        return FuzzBroken("the saved tag reads back with other frames");
    // The song-information dialog copies a file's tag into the other kind and back: a tag and the
    // copy made from it must then agree, whatever the file's track and genre texts are.
    TMP3ID3v1 v1;
    CopyID3v2ToID3v1(tag, v1);
    TMP3ID3v2 back;
    CopyID3v1ToID3v2(v1, back);
    if (!ID3TagsAgree(v1, back))
        return FuzzBroken("the tag's copies do not agree");
    return FuzzAccepted(std::to_string(tag.FrameCount()) + " frames\n" + texts);
}
