/*
 * Checks both directions between documents and the entries of the save dialog's filter list.
 * SaveFilterIndexFor finds the entry for a file type and format, and ApplySaveFilterChoice turns a
 * confirmed entry into a type, a format and the options for the saver. Both are given the plug-in
 * manager, since a plug-in adds a type and an entry of its own, so the fixture scans a folder with
 * one plug-in description. Two tables cover the types and entries, and a last test covers the
 * special cases of the codec entry.
 */
#include "filedialogs/WavSaveDialogChoice.h"

#include "audiofiles/ArvPluginManager.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// A manager holding one switched-on plug-in with an encoder: FileType 8 in save entry 9.
class SaveChoiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The unnamed stream is destroyed at the end of this statement, which writes out and
        // closes the file before ScanFolder reads it.
        std::ofstream(dir.File("tst.plu")) << "[Info]\nDescription=Test codec\nFileDescription=Test files\n"
                                              "FileExtension=tst\n[DLL]\nEncoder=enc.so\n";
        plugins.ScanFolder(dir.Path().string());
        ASSERT_EQ(plugins.GetCount(), 1);
        ASSERT_EQ(plugins.GetInfo(0).FileType, 8);
        // The entry number is assigned by the test, and both lookups have to go by it: type 8
        // leads to entry 9 and back.
        plugins.GetInfo(0).SaveFilterIndex = 9;
    }
    TTempDir dir;
    TArvPluginManager plugins;
};

struct PreselectCase {
    const char* Name;
    int32_t FileType, FileFormat;
    // Decides between entries 3 and 4 for type 3; type 4 gives entry 4 even with it off.
    bool ExternDefault;
    int32_t Expected;
};

TEST_F(SaveChoiceTest, DocumentsPreselectTheirEntry)
{
    // For type 1 the format tag decides: 1, 3 and 0xFFFE share entry 1, while 0x11 leads to 2. The
    // entries of type 2 run backwards, so formats 1, 2 and 3 give 7, 6 and 5. Types 5 and 7, and
    // type 12, which the manager does not know, fall back to entry 1.
    const PreselectCase cases[] = {
        {"RiffPcm", 1, 1, false, 1},
        {"RiffFloat", 1, 3, false, 1},
        {"RiffExtensible", 1, 0xFFFE, false, 1},
        {"RiffCodec", 1, 0x11, false, 2},
        {"ArvPcm", 2, 1, false, 7},
        {"ArvAdpcm", 2, 2, false, 6},
        {"ArvZod", 2, 3, false, 5},
        {"Mp3", 3, 85, false, 3},
        {"Mp3ExternDefault", 3, 85, true, 4},
        {"Mp3Extern", 4, 85, false, 4},
        {"Avi", 5, 1, false, 1},
        {"Type7", 7, 1, false, 1},
        {"Plugin", 8, 1, false, 9},
        {"PluginUnknown", 12, 1, false, 1},
    };
    for (const PreselectCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(SaveFilterIndexFor(c.FileType, c.FileFormat, c.ExternDefault, plugins), c.Expected);
    }
}

struct ApplyCase {
    const char* Name;
    int32_t FilterIndex;
    TSaveTarget Expected;
    bool PCMSet, UseACM, MP3Set;
};

TEST_F(SaveChoiceTest, ConfirmedEntriesGiveTypeFormatAndOptions)
{
    TSaveDialogChoice choice;
    // 24-bit mono has 3 bytes per frame, hence 22050 * 3 bytes per second.
    choice.PCMFormat = {WaveFormatPcm, 1, 22050, 22050 * 3, 3, 24, {}};
    choice.ACMFormat = {WaveFormatImaAdpcm, 1, 8000, 4055, 256, 4, {0xF9, 0x01}};
    choice.MP3 = {192, true, 2, 256, true, true, 32000, false, 3};
    // Rate and channel count differ from those in ACMFormat, so the source format expected below
    // cannot have been copied from the codec's format.
    choice.SourceRate = 11025;
    choice.Stereo = true;
    // Entry 10 belongs to no plug-in. It ends as type 1, format 1 like entry 1, but takes over no
    // PCM options, so PCMSet stays false.
    const ApplyCase cases[] = {
        {"RiffPcm", 1, {1, 1, true}, true, false, false},
        {"RiffCodec", 2, {1, 0x11, true}, false, true, false},
        {"Mp3", 3, {3, 85, true}, false, false, true},
        {"Mp3Extern", 4, {4, 85, true}, false, false, false},
        {"ArvZod", 5, {2, 3, true}, false, false, false},
        {"ArvAdpcm", 6, {2, 2, true}, false, false, false},
        {"ArvPcm", 7, {2, 1, true}, false, false, false},
        {"Plugin", 9, {8, 1, true}, false, false, false},
        {"NoPluginForEntry", 10, {1, 1, true}, false, false, false},
    };
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWavSaveOptions options;
        // Every flag starts as true, so one that ClearSaveChoices leaves standing shows up in the
        // rows that expect false.
        options.PCMSet = options.UseACM = options.MP3Set = options.Chosen = true;
        ClearSaveChoices(options);
        choice.FilterIndex = c.FilterIndex;
        const TSaveTarget t = ApplySaveFilterChoice(choice, plugins, options);
        EXPECT_EQ(t.FileType, c.Expected.FileType);
        EXPECT_EQ(t.FileFormat, c.Expected.FileFormat);
        EXPECT_TRUE(t.Saves);
        EXPECT_EQ(options.PCMSet, c.PCMSet);
        EXPECT_EQ(options.UseACM, c.UseACM);
        EXPECT_EQ(options.MP3Set, c.MP3Set);
        EXPECT_EQ(options.Chosen, c.PCMSet || c.UseACM || c.MP3Set);
        if (c.PCMSet) {
            EXPECT_EQ(options.PCMFormat, choice.PCMFormat);
        }
        if (c.UseACM) {
            EXPECT_EQ(options.ACMFormat, choice.ACMFormat);
            // The codec is fed 16-bit stereo PCM at the named rate.
            const TWaveFormat source{WaveFormatPcm, 2, 11025, 44100, 4, 16, {}};
            EXPECT_EQ(options.ACMSourceFormat, source);
        }
        if (c.MP3Set) {
            EXPECT_EQ(options.Bitrate, 192);
            EXPECT_TRUE(options.VBR && options.CRC && options.JointStereo);
            EXPECT_EQ(options.VBRQuality, 2);
            EXPECT_EQ(options.VBRMaxBitrate, 256);
            EXPECT_EQ(options.ResampleFrequency, 32000);
            EXPECT_FALSE(options.AutoFrequency);
            EXPECT_EQ(options.Quality, 3);
        }
    }
}

TEST_F(SaveChoiceTest, CodecEntryEdges)
{
    TSaveDialogChoice choice;
    choice.FilterIndex = SaveFilterRiffCodec;
    TWavSaveOptions options;

    // No codec format: nothing is written and nothing is chosen.
    TSaveTarget t = ApplySaveFilterChoice(choice, plugins, options);
    EXPECT_FALSE(t.Saves);
    // The default ACMFormat has tag 0, and that tag comes back as the file format.
    EXPECT_EQ(t.FileFormat, 0);
    EXPECT_FALSE(options.Chosen || options.UseACM);

    // A PCM converter format is written as plain PCM.
    choice.ACMFormat = {WaveFormatPcm, 1, 8000, 8000, 1, 8, {}};
    t = ApplySaveFilterChoice(choice, plugins, options);
    EXPECT_TRUE(t.Saves);
    EXPECT_EQ(t.FileFormat, 1);
    EXPECT_TRUE(options.PCMSet && options.Chosen);
    EXPECT_FALSE(options.UseACM);
    EXPECT_EQ(options.PCMFormat, choice.ACMFormat);

    // A mono source feeds the codec with 2-byte frames; a PCM record below 8 bits saves 16.
    choice.ACMFormat = {WaveFormatMuLaw, 1, 8000, 8000, 1, 8, {}};
    choice.Stereo = false;
    choice.SourceRate = 48000;
    ApplySaveFilterChoice(choice, plugins, options);
    // The mono source has 2 bytes per frame, so 48000 Hz gives 96000 bytes per second; the codec's
    // own 8000 Hz plays no part.
    EXPECT_EQ(options.ACMSourceFormat.BlockAlign, 2);
    EXPECT_EQ(options.ACMSourceFormat.AvgBytesPerSec, 96000u);
    choice.FilterIndex = SaveFilterRiffPcm;
    choice.PCMFormat.BitsPerSample = 4;
    ApplySaveFilterChoice(choice, plugins, options);
    EXPECT_EQ(options.PCMFormat.BitsPerSample, 16);
}

}   // namespace
