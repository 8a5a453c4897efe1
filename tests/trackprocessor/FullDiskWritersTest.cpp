// Every writer of settings-style files on a disk that is full: the write fails, says why, and the
// file keeps what it held.
#include "cdtools/CDROMDatabase.h"
#include "cdtools/SongListFile.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/CacheIniFile.h"
#include "support/FullDisk.h"
#include "support/TestEnv.h"
#include "trackprocessor/ArvCDBurnList.h"
#include "trackprocessor/TrackSongListExport.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchSession.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace {

// The reason a failed write gave; none when it said it wrote.
using TWriteOutcome = std::optional<std::string>;

// An empty outcome means success. On failure the text comes from LastIniWriteFailure(), which is
// asked right after the writer returned, so no other ini write may come between the two.
TWriteOutcome OfBool(bool aWritten) { return aWritten ? std::nullopt : TWriteOutcome(LastIniWriteFailure()); }

// Unlike OfBool, the reason travels inside the result itself. Any outcome other than Done counts
// as a failed write.
TWriteOutcome OfTask(const TTaskResult& aResult)
{
    return aResult == TTaskOutcome::Done ? std::nullopt : TWriteOutcome(aResult.Reason());
}

// Neither path is the /music/old.mp3 of OldBurnList, so a list that did reach the file, new or
// appended, could not pass for the old bytes.
TArvCDBurnList TwoTracks()
{
    TArvCDBurnList list;
    list.AddTrack("/music/one.mp3", "One", "Band");
    list.AddTrack("/music/two.mp3", "Two", "Band");
    return list;
}

// One writer and the file it must leave alone. Old only borrows its text from the strings below,
// so those have to outlive the tests and stay unchanged.
struct WriterCase {
    const char* Name;
    bool InConfigFolder;   // the file lies in the configuration folder, under its own name
    const char* FileName;
    const char* Old;
    // Gets the full path of the file. The settings writers ignore it and find the configuration
    // file themselves, which is why their rows leave FileName empty.
    std::function<TWriteOutcome(const std::string& aFile)> Write;
};

class FullDiskWriter : public testing::TestWithParam<WriterCase> {};

TEST_P(FullDiskWriter, FailsWithTheReasonAndKeepsTheOldFile)
{
    const WriterCase& c = GetParam();
    const TTempDir dir;
    const std::filesystem::path folder = c.InConfigFolder ? std::filesystem::path(GetConfigFolder()) : dir.Path();
    // An empty name in the configuration folder stands for the settings file, whose path
    // ConfigFileName() gives.
    const std::string file =
        c.InConfigFolder && std::string(c.FileName).empty() ? ConfigFileName() : (folder / c.FileName).string();
    // Taken from the finished path, not from FileName, which may be empty; the folder listing
    // below needs the real name.
    const std::string name = std::filesystem::path(file).filename().string();
    // The first callback puts the old content in place, so it needs a disk that still has room;
    // the second makes the write that must fail and checks what is left.
    RunOnFullDisk(
        folder, [&] { WriteFileBytes(file, c.Old); },
        [&](const TFullDisk& aDisk) {
            const TWriteOutcome outcome = c.Write(file);
            // Has to be an ASSERT: it leaves the callback when there is no reason, and the lines
            // below dereference the outcome.
            ASSERT_TRUE(outcome) << "a write on a full disk was reported done";
            EXPECT_NE(outcome->find(aDisk.Reason), std::string::npos) << *outcome;
            EXPECT_NE(outcome->find(folder.string()), std::string::npos) << "the reason names where: " << *outcome;
            // Compared byte for byte, so even a file rewritten with the same settings but other
            // line ends would fail.
            EXPECT_EQ(ReadFileBytes(file), c.Old);
            // The exact listing is only expected of a mounted disk. There, a temporary file left
            // beside the old one makes the sets differ.
            if (aDisk.Mounted) {
                EXPECT_EQ(FileNamesIn(folder), (std::set<std::string>{name, ".filler"})) << "nothing half-written left";
            }
        });
}

const std::string OldSettings = "[Default]\r\nLanguage=0\r\n\r\n[Flags]\r\nMaximized=1\r\n\r\n";
const std::string OldBurnList = "[CD]\r\nTitle=\r\nArtist=\r\n\r\n[Track01]\r\nFile=/music/old.mp3\r\n\r\n";
// Evening both exists and is the selected list, so replacing it, erasing it or selecting Morning
// would each change the file.
const std::string OldSongLists = "[Evening]\r\n_001=/music/old.mp3\r\n\r\n[SelectedList]\r\nName=Evening\r\n\r\n";
// The first section's id is the 0x0a0b0c0d that both database rows use; the second entry would
// remain after an erase.
const std::string OldDatabase = "[0a0b0c0d]\r\nDISCID=0a0b0c0d\r\nDTITLE=Band / Old\r\n\r\n"
                                "[0e0f1011]\r\nDISCID=0e0f1011\r\nDTITLE=Band / Older\r\n\r\n";

// Each row wraps one writer so that its own way of reporting failure becomes a TWriteOutcome. Row
// names end up in the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, FullDiskWriter,
    testing::Values(
        WriterCase{"SettingsRecord", true, "", OldSettings.c_str(),
                   [](const std::string&) { return OfBool(SaveConfig(TCfg{})); }},
        WriterCase{"Language", true, "", OldSettings.c_str(),
                   [](const std::string&) { return OfBool(SetAppLanguage(1)); }},
        WriterCase{"VersionReset", true, "", OldSettings.c_str(),
                   [](const std::string&) {
                       return OfBool(
                           ResetConfigAfterUpdate(false, [](const std::string&, const std::string&) { return false; }));
                   }},
        WriterCase{"NewBurnList", false, "side a.kcd", OldBurnList.c_str(),
                   [](const std::string& aFile) { return OfTask(TwoTracks().WriteList(aFile, false, nullptr)); }},
        WriterCase{"AppendedBurnList", false, "side a.kcd", OldBurnList.c_str(),
                   [](const std::string& aFile) { return OfTask(TwoTracks().WriteList(aFile, true, nullptr)); }},
        WriterCase{"SongList", false, "aurivestra.lst", OldSongLists.c_str(),
                   [](const std::string& aFile) {
                       return OfBool(WriteSongList(aFile, "Evening", {"/music/one.mp3", "/music/two.mp3"}));
                   }},
        WriterCase{"SelectedSongList", false, "aurivestra.lst", OldSongLists.c_str(),
                   [](const std::string& aFile) { return OfBool(WriteSelectedSongList(aFile, "Morning")); }},
        WriterCase{"ErasedSongList", false, "aurivestra.lst", OldSongLists.c_str(),
                   [](const std::string& aFile) { return OfBool(EraseSongList(aFile, "Evening")); }},
        WriterCase{
            "ExportedSongList", false, "aurivestra.lst", OldSongLists.c_str(),
            [](const std::string& aFile) {
                // Needed for the call only; the count is not checked.
                int leftOut = 0;
                return OfTask(ExportSongList(aFile, {"Evening", false, false}, {"/music/new.mp3"}, nullptr, leftOut));
            }},
        WriterCase{"CDDatabaseEntry", false, "cddb.ini", OldDatabase.c_str(),
                   [](const std::string& aFile) {
                       TCDROMDatabase database(aFile);
                       TCDROMDBEntry entry;
                       entry.DTitle = "Band / New";
                       return OfBool(database.WriteEntry(0x0a0b0c0d, entry));
                   }},
        WriterCase{"CDDatabaseErase", false, "cddb.ini", OldDatabase.c_str(),
                   [](const std::string& aFile) {
                       TCDROMDatabase database(aFile);
                       const std::array<uint32_t, 1> ids{0x0a0b0c0d};
                       return OfBool(database.EraseEntries(ids));
                   }},
        // Written whole, not through the ini writer, but kept the same way.
        WriterCase{"BatchSession", false, "evening.ktb", OldBurnList.c_str(),
                   [](const std::string& aFile) {
                       // This writer returns its reason directly, with an empty string for
                       // success, so neither helper above fits.
                       const std::string why = SaveBatchSessionText(aFile, "[Session]\r\nFiles=2\r\n\r\n");
                       return why.empty() ? std::nullopt : TWriteOutcome(why);
                   }}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

}   // namespace
