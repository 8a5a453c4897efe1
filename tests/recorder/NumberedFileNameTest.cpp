/*
 * Checks the names given to new documents and recording files, with a real file in a temporary
 * folder standing for one already recorded. The settings record supplies the folders and the
 * numbering switch, and the file type decides the extension. Without settings, or for file type 0,
 * a document name comes back instead.
 */
#include "recorder/NumberedFileName.h"

#include "audiofiles/ArvPluginManager.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(NumberedFileName, NewDocumentsAndRecordingFiles)
{
    TTempDir dir;
    TCfg cfg;
    cfg.PathRecorder = dir.File("rec/");
    cfg.PathSave = dir.File("save/");
    std::filesystem::create_directories(cfg.PathRecorder);
    // This takes 001 for wav in the recorder folder only, so wav moves on to 002 there while mp3
    // in the save folder still gets 001.
    std::ofstream(cfg.PathRecorder + "Recorder001.wav") << "x";

    // The first argument, 2, comes out as 03.
    const std::string newFile = GetAppLanguage() == 0 ? "Neue_Datei(03)" : "New_File(03)";
    EXPECT_EQ(NextNumberedFileName(2, true, 1, nullptr), newFile);
    EXPECT_EQ(NextNumberedFileName(2, true, 0, &cfg), newFile);

    cfg.EnumFiles = true;
    EXPECT_EQ(NextNumberedFileName(0, true, 1, &cfg), cfg.PathRecorder + "Recorder002.wav");
    EXPECT_EQ(NextNumberedFileName(0, false, 3, &cfg), cfg.PathSave + "Recorder001.mp3");
    EXPECT_EQ(NextNumberedFileName(0, true, 2, &cfg, "Side A"), cfg.PathRecorder + "Side A001.arv");
    // A base name with its own path stays out of the recorder folder.
    EXPECT_EQ(NextNumberedFileName(0, true, 2, &cfg, "/music/Side A"), "/music/Side A001.arv");
    cfg.EnumFiles = false;
    EXPECT_EQ(NextNumberedFileName(0, true, 1, &cfg), cfg.PathRecorder + "Recorder.wav");
    EXPECT_EQ(NextNumberedFileName(0, true, 99, &cfg), cfg.PathRecorder + "Recorder") << "no plug-in of that type";
}

TEST(NumberedFileName, ACodecPluginGivesItsExtension)
{
    TArvPluginManager& plugins = CodecPluginManager();
    const int flac = plugins.IndexOfExtension("flac");
    if (flac < 0)
        GTEST_SKIP() << "the FLAC test plug-in is not in the program folder";
    TCfg cfg;
    cfg.PathSave = "/music/";
    EXPECT_EQ(NextNumberedFileName(0, false, plugins.GetInfo(flac).FileType, &cfg), "/music/Recorder.flac");
}

}   // namespace
