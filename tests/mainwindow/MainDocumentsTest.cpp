/*
 * Checks document handling below the level of the window: which names mean CD tracks, how type,
 * format, size and free space are worded, and how a document is loaded into a slot. The slot tests
 * call InitAll() first and then LoadPlayerDocument() with a slot number and a path or CD name.
 * They compare the result code with what is left in the slot and in the one player loader. The CD
 * tests run on a simulated machine instead of a real drive.
 */
#include "mainwindow/DocumentSlots.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/StatusTexts.h"

#include "audiofiles/ArvLoadSave.h"
#include "foundation/ArvCfgRecord.h"
#include "support/ModalAnswers.h"
#include "support/SimulatedCDDrive.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>

TEST(DocumentNames, OnlyCdDigitBlankNamesAreCdTracks)
{
    EXPECT_TRUE(IsCDTrackName("CD1 Intro"));
    EXPECT_TRUE(IsCDTrackName("CD9 "));
    // The pattern is "CD" in capitals at the very start, one digit, then a blank: "CD1" lacks the
    // blank and "CD12 Intro" has a second digit in its place.
    for (const char* name : {"CD1", "CD 1 Intro", "CDa Intro", "cd1 Intro", "CD12 Intro", "/music/CD1 x.wav"})
        EXPECT_FALSE(IsCDTrackName(name)) << name;
}

TEST(StatusTexts, TypeFormatSizeAndFreeSpace)
{
    // One TWav is changed step by step, so each expectation also depends on the fields set before
    // it; moving a line can change later results.
    TWav wav;
    wav.FileType = 1;
    wav.FileFormat = 1;
    wav.Frequency = 44100;
    wav.BitsPerSample = 16;
    wav.Stereo = true;
    EXPECT_EQ(FileTypeText(wav, "", ""), "PCM");
    EXPECT_EQ(FileTypeText(wav, "Extensible", ""), "PCM Extensible");
    wav.FileFormat = 0xFFFE;
    wav.Float = true;
    EXPECT_EQ(FileTypeText(wav, "Extensible", ""), "FLOAT Extensible");
    wav.FileFormat = 2;
    EXPECT_EQ(FileTypeText(wav, "IMA ADPCM", ""), "ACM IMA ADPCM");
    wav.FileType = 2;
    EXPECT_EQ(FileTypeText(wav, "", ""), "ADPCM");
    wav.FileType = 3;
    EXPECT_EQ(FileTypeText(wav, "", ""), "MP3");
    wav.FileType = 5;
    EXPECT_EQ(FileTypeText(wav, "", ""), "AVI PCM");
    wav.FileType = 8;
    EXPECT_EQ(FileTypeText(wav, "", "flac"), "FLAC");

    wav.FileType = 1;
    wav.FileFormat = 1;
    EXPECT_EQ(FormatText(wav, {}), "44 kHz 16 bit stereo");
    EXPECT_EQ(FormatText(wav, {"GSM", "8,000 Hz, Mono"}), "8,000 Hz, Mono");
    wav.Modified = true;
    EXPECT_EQ(FormatText(wav, {"GSM", "8,000 Hz, Mono"}), "44 kHz 16 bit stereo") << "a changed document has its own";
    wav.FileFormat = 85;
    wav.Stereo = false;
    EXPECT_EQ(FormatText(wav, {}), "44 kHz mono");

    EXPECT_EQ(SizeText(3 * 1048576 / 2, 0, false), "1.50 MB");
    EXPECT_EQ(SizeText(1048576, 192, false), "1.00 MB   192 kbps");
    EXPECT_EQ(SizeText(1048576, 192, true), "1.00 MB   VBR");

    // Decimals shrink as the number grows: two below 10, one below 100, none above. The units step
    // by 1024, so 100 bytes are 0.0977 kB, shown as 0.10.
    const struct {
        uint64_t bytes;
        const char* text;
    } free[] = {{uint64_t(5.5 * 1048576), "/: 5.50 MB free"},
                {uint64_t(150) << 30, "/: 150 GB free"},
                {uint64_t(12.25 * 1073741824.0), "/: 12.2 GB free"},
                {512 * 1024, "/: 512 kB free"},
                {100, "/: 0.10 kB free"}};
    for (const auto& c : free)
        EXPECT_EQ(FreeSpaceText("/", c.bytes, "free"), c.text);
}

TEST(DocumentSlots, ALoadFailureResetsTheSlotAndLeavesNoLoader)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TTempDir dir;
    ASSERT_EQ(SoxTone(dir.File("tone.wav"), 44100, 2, 0.5).ExitCode, 0);
    TDocumentSlots documents;
    TCfg cfg;
    documents.InitAll(cfg);
    std::string why;
    // The good load comes first, so the failing one has a filled slot and a loader to clear away.
    // Half a second at 44100 Hz gives the 22050 frames.
    ASSERT_EQ(documents.LoadPlayerDocument(0, dir.File("tone.wav"), &why), OpenOk) << why;
    EXPECT_NE(documents.PlayerLoader(), nullptr);
    EXPECT_EQ(documents.Slot(0).NumSamples, 22050);
    WriteFileBytes(dir.File("broken.wav"), "RIFF\x10\0\0\0WAVEjunkjunkjunk");
    EXPECT_EQ(documents.LoadPlayerDocument(0, dir.File("broken.wav"), &why), OpenNoLoader);
    EXPECT_EQ(documents.PlayerLoader(), nullptr);
    EXPECT_TRUE(documents.Slot(0).FileName.empty());
    {
        TSimulatedCDMachine noDrive;
        EXPECT_EQ(documents.LoadPlayerDocument(0, "CD1 Intro", &why), LoadCDTrackNotAvailable);
        EXPECT_EQ(documents.PlayerLoader(), nullptr);
    }
}

TEST(DocumentSlots, ACDNameOpensTheDiscInItsDrive)
{
    TSimulatedCDMachine machine;
    // 75 sectors of 2352 bytes hold 588 stereo 16-bit frames each, 44100 in all. With every byte
    // 1, each sample is 0x0101, or 257 / 32768.
    machine.Add({}).SetDisc(std::vector<uint8_t>(size_t(75) * 2352, 1), {{0}});
    TDocumentSlots documents;
    TCfg cfg;
    documents.InitAll(cfg);
    std::string why;
    ASSERT_EQ(documents.LoadPlayerDocument(2, "CD1 ARVSIM CD-SIM 2352", &why), OpenOk) << why;
    const TWav& wav = documents.Slot(2);
    EXPECT_EQ(wav.FileName, "CD1 ARVSIM CD-SIM 2352");
    EXPECT_EQ(wav.NumSamples, 75 * 588);
    EXPECT_EQ(wav.FileSize, 75 * 588 * 4);
    EXPECT_EQ(wav.Frequency, 44100);
    EXPECT_TRUE(wav.Stereo);
    EXPECT_EQ(wav.BitsPerSample, 16);
    ASSERT_NE(documents.PlayerLoader(), nullptr);
    TStereoSample f;
    EXPECT_EQ(documents.PlayerLoader()->ReadSamples(&f, 1), 1);
    EXPECT_EQ(f.Left, float(0x0101) / 32768);
}
