/*
 * Exercises an INI file object that holds writes and deletions in memory and brings them to disk
 * on UpdateFile, on destruction, before a listing or from a timer. Reads through the object see
 * pending changes at once, while a separate TIniFile on the same path shows what has really
 * reached the disk. Many tests therefore put the object in an inner scope and look at the bytes
 * after it closes. The fixture dates files back, so that even a rewrite with equal bytes would be
 * noticed.
 */
#include "foundation/CacheIniFile.h"

#include "support/FullDisk.h"
#include "support/Patience.h"
#include "support/TestEnv.h"

#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using TStrings = std::vector<std::string>;

class CacheIniFileTest : public testing::Test {
protected:
    // Writes the file and dates it back, so any rewrite shows in its time stamp.
    void Prepare(const std::string& aBytes)
    {
        WriteFileBytes(fileName, aBytes);
        fs::last_write_time(fileName, oldTime);
    }

    // Equal bytes alone would not rule out a rewrite, so the time stamp set by Prepare must have
    // survived as well.
    void ExpectUntouched(const std::string& aBytes)
    {
        EXPECT_EQ(ReadFileBytes(fileName), aBytes);
        EXPECT_EQ(fs::last_write_time(fileName), oldTime);
    }

    TTempDir dir;
    std::string fileName = dir.File("settings.ini");
    // Taken from the folder's own time, so dir must be declared before it. The 400 days keep it
    // well apart from the time of any write made during the test.
    const fs::file_time_type oldTime = fs::last_write_time(dir.Path()) - std::chrono::hours(24 * 400);
};

}   // namespace

TEST_F(CacheIniFileTest, NoChangeLeavesTheFileUntouched)
{
    // The remark, the loose blanks and the bare line feeds would all be lost in a rewrite, so this
    // text also shows one in its bytes.
    const std::string bytes = "; hand-written\n[S]\nA=1\nB = x \n\n[T]\nC=\"q\"\n";
    Prepare(bytes);
    {
        TCacheIniFile ini(fileName);
        // These four writes match what the file yields once names are compared without case and
        // values are trimmed and unquoted: " x " reads as "x" and "\"q\"" as "q". None of them
        // counts as a change.
        ini.WriteString("S", "A", "1");
        ini.WriteInteger("s", "a", 1);
        ini.WriteString(" S ", "b", "x");
        ini.WriteString("T", "C", "q");
        ini.WriteString("S", "New", "1");
        ini.DeleteKey("S", "New");   // pending only: the write goes, nothing else happens
        ini.DeleteKey("S", "Missing");
        ini.EraseSection("Nowhere");
        EXPECT_EQ(ini.ReadString("S", "New", "d"), "d");
        EXPECT_TRUE(ini.UpdateFile());
    }
    ExpectUntouched(bytes);
}

TEST_F(CacheIniFileTest, ChangeOfLetterCaseRewrites)
{
    Prepare("; dropped\n[Sec]\nA=abc\nB=2\n");
    {
        TCacheIniFile ini(fileName);
        // Names ignore case but values do not, so "ABC" over "abc" is a real change.
        ini.WriteString("sec", "a", "ABC");
        EXPECT_EQ(ini.ReadString("SEC", "A", ""), "ABC");
        // Before the flush the file still holds the old text.
        EXPECT_EQ(TIniFile(fileName).ReadString("Sec", "A", ""), "abc");
    }
    // The rewrite normalises the file: the remark goes, lines end in CR LF and a blank line closes
    // the section. The spelling "Sec" and "A" stays, although the write used "sec" and "a".
    EXPECT_EQ(ReadFileBytes(fileName), "[Sec]\r\nA=ABC\r\nB=2\r\n\r\n");
}

TEST_F(CacheIniFileTest, EraseSectionThenWrite)
{
    Prepare("[S]\nA=1\nB=2\n[T]\nC=3\n");
    TCacheIniFile ini(fileName);
    ini.EraseSection("s");
    EXPECT_EQ(ini.ReadString("S", "A", "d"), "d");
    ini.WriteString("S", "A", "1");   // the value the file holds, but the section is going
    EXPECT_EQ(ini.ReadString("S", "A", "d"), "1");
    EXPECT_EQ(ini.ReadString("S", "B", "d"), "d");
    EXPECT_EQ(ini.ReadString("T", "C", "d"), "3");
    EXPECT_TRUE(ini.UpdateFile());
    // The section was removed and then created anew, so it now stands behind [T] and holds just
    // the key written after the erase.
    EXPECT_EQ(ReadFileBytes(fileName), "[T]\r\nC=3\r\n\r\n[S]\r\nA=1\r\n\r\n");
}

TEST_F(CacheIniFileTest, DeleteKeysAndSections)
{
    Prepare("[S]\nA=1\n[T]\nB=2\nC=3\n[Empty]\n[U]\nD=4\n");
    {
        TCacheIniFile ini(fileName);
        // Each deletion uses another letter case or follows another change, and all of them reach
        // the file in one flush when the scope ends.
        ini.DeleteKey("S", "a");   // the last key: the section goes too
        ini.DeleteKey("T", "B");
        ini.EraseSection("EMPTY");
        ini.WriteString("U", "E", "5");
        ini.EraseSection("U");   // drops the pending write as well
        EXPECT_EQ(ini.ReadString("S", "A", "d"), "d");
        EXPECT_EQ(ini.ReadString("U", "E", "d"), "d");
    }
    EXPECT_EQ(ReadFileBytes(fileName), "[T]\r\nC=3\r\n\r\n");
}

TEST_F(CacheIniFileTest, InvalidNamesAreIgnored)
{
    {
        TCacheIniFile ini(fileName);
        ini.WriteString("S", "", "x");
        ini.WriteString("S", " \t", "x");
        ini.DeleteKey("S", "");
        ini.EraseSection("  ");
        // Reading an empty key name gives an empty string, not the caller's default; the refused
        // names further down do give the default.
        EXPECT_EQ(ini.ReadString("S", "", "d"), "");
        // Names the file could not give back as written.
        const struct {
            // Written out, such names would read back as something else: "a=b" would split at the
            // first equals sign, "[T]x" would look like a section head, ";x" like a remark, and a
            // line break would start a new line.
            std::string section, ident;
        } refused[] = {
            {"a]b", "x"},
            {"a\nb", "x"},
            {"S", "a=b"},
            {"S", "[T]x"},
            {"S", ";x"},
            {"S", "a\r\nb"},
            {"S", std::string("a\0b", 3)},
        };
        for (const auto& r : refused) {
            ini.WriteString(r.section, r.ident, "v");
            // The default comes back even before a flush, so the write was refused at once and not
            // left pending.
            EXPECT_EQ(ini.ReadString(r.section, r.ident, "d"), "d") << r.section << "/" << r.ident;
        }
        EXPECT_TRUE(ini.UpdateFile());
    }
    // With nothing pending the flush succeeds without creating a file.
    EXPECT_FALSE(fs::exists(fileName));
}

TEST_F(CacheIniFileTest, NamesAreTrimmedAndComparedWithoutCase)
{
    {
        TCacheIniFile ini(fileName);
        // Blanks and control characters are stripped from both ends of names, so this and the next
        // write address the same key.
        ini.WriteString(" \x01Sec\t", " Key\r\n", "1");
        ini.WriteString("SEC", "KEY", "2");
        EXPECT_EQ(ini.ReadString("sec", "key", ""), "2");
    }
    // The key was pending twice; the later write supplies the value and also the spelling of both
    // names.
    EXPECT_EQ(ReadFileBytes(fileName), "[SEC]\r\nKEY=2\r\n\r\n");
}

TEST_F(CacheIniFileTest, ListingsFlushFirst)
{
    Prepare("[B]\nx=1\n[A]\ny=2\n");
    TCacheIniFile ini(fileName);
    ini.WriteString("C", "z", "3");
    ini.WriteString("a", "w", "4");
    // The listing comes from the file, so pending writes must go out first. New sections are added
    // at the end, hence "C" after "A".
    EXPECT_EQ(ini.ReadSections(), (TStrings{"B", "A", "C"}));
    EXPECT_EQ(TIniFile(fileName).ReadString("C", "z", ""), "3");
    // ReadSectionValues gives whole "key=value" lines, ReadSection below the key names alone.
    EXPECT_EQ(ini.ReadSectionValues("A"), (TStrings{"y=2", "w=4"}));
    ini.DeleteKey("A", "y");
    EXPECT_EQ(ini.ReadSection("a"), (TStrings{"w"}));
    EXPECT_TRUE(ini.SectionExists("C"));
}

TEST_F(CacheIniFileTest, TwoObjectsOnOneFile)
{
    Prepare("[S]\nA=1\nB=2\n");
    {
        // Locals are destroyed in reverse order, so second flushes before first. Each flush must
        // merge its own changes into the file as it then stands; if first wrote back its older
        // view, B would return to 2 and [T] would be lost.
        TCacheIniFile first(fileName);
        TCacheIniFile second(fileName);
        first.WriteString("S", "A", "10");
        second.WriteString("S", "B", "20");
        second.WriteString("T", "C", "30");
        EXPECT_EQ(first.ReadString("S", "B", ""), "2");   // not flushed yet
    }
    const TIniFile ini(fileName);
    EXPECT_EQ(ini.ReadString("S", "A", ""), "10");
    EXPECT_EQ(ini.ReadString("S", "B", ""), "20");
    EXPECT_EQ(ini.ReadString("T", "C", ""), "30");
}

TEST_F(CacheIniFileTest, FailedWriteKeepsChangesPending)
{
    // A regular file where the folder should be: no write can succeed, not even as root.
    const std::string folder = dir.File("cfg");
    WriteFileBytes(folder, "not a folder");
    const std::string name = folder + "/settings.ini";
    TCacheIniFile ini(name);
    ini.WriteString("S", "A", "1");
    EXPECT_FALSE(ini.UpdateFile());
    // A failed flush must not drop the change, or the retry below would have nothing to write.
    EXPECT_EQ(ini.ReadString("S", "A", "d"), "1");
    EXPECT_EQ(ini.ReadSections(), TStrings{});   // the listing's flush fails as well

    // With a real folder in place the same object can flush, without the value being written
    // again.
    fs::remove(folder);
    fs::create_directory(folder);
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_EQ(TIniFile(name).ReadString("S", "A", "d"), "1");
}

// Nothing of the new text fits: the flush fails with the system's reason, the file keeps every
// byte, the changes wait, and once there is room again the next flush writes them.
TEST_F(CacheIniFileTest, AFullDiskFailsTheFlushAndKeepsTheFile)
{
    const std::string old = "[S]\r\nA=1\r\n\r\n";
    RunOnFullDisk(
        dir.Path(), [&] { WriteFileBytes(fileName, old); },
        [&](const TFullDisk& aDisk) {
            TCacheIniFile ini(fileName);
            // Far longer than the old text, so that the new file needs room the disk does not
            // have.
            ini.WriteString("S", "A", std::string(6000, '2'));
            EXPECT_FALSE(ini.UpdateFile());
            EXPECT_NE(ini.WriteError().find(aDisk.Reason), std::string::npos) << ini.WriteError();
            EXPECT_EQ(LastIniWriteFailure(), ini.WriteError());
            EXPECT_EQ(ReadFileBytes(fileName), old);
            EXPECT_EQ(ini.ReadString("S", "A", ""), std::string(6000, '2'));
            // The steps below free space by deleting the filler file, which needs the mounted
            // disk; without it the test ends here.
            if (!aDisk.Mounted)
                return;
            // The failed attempt must not leave a partial or temporary file beside the settings.
            EXPECT_EQ(FileNamesIn(dir.Path()), (std::set<std::string>{"settings.ini", ".filler"}));
            fs::remove(dir.Path() / ".filler");
            EXPECT_TRUE(ini.UpdateFile()) << ini.WriteError();
            // A successful flush clears the error of the object and the shared last failure as
            // well.
            EXPECT_EQ(ini.WriteError(), "");
            EXPECT_EQ(LastIniWriteFailure(), "");
            EXPECT_EQ(TIniFile(fileName).ReadString("S", "A", ""), std::string(6000, '2'));
        });
}

TEST_F(CacheIniFileTest, ValuesRoundTripThroughTheFile)
{
    // Each value holds something that could break a line-based format: line breaks, quotes, outer
    // blanks, a NUL, backslashes, separators. The NUL case passes its length, 3 + 1 + 4 = 8,
    // because the string would otherwise end at the NUL.
    const std::string values[] = {
        "/music/first line\nsecond line.wav",
        "\"quoted\"",
        " blanks ",
        std::string("nul\0byte", 8),
        "a\r\nb",
        "C:\\dir\\new",
        "x=y;z [w]",
        "",
    };
    {
        TCacheIniFile ini(fileName);
        for (std::size_t i = 0; i < std::size(values); ++i)
            ini.WriteString("Files", "Value" + std::to_string(i), values[i]);
        ini.WriteString("Other", "Key", "1");
    }
    // No value added a line of its own: still two sections with their own keys.
    const TIniFile reader(fileName);
    EXPECT_EQ(reader.ReadSections(), (TStrings{"Files", "Other"}));
    EXPECT_EQ(reader.ReadSection("Files").size(), std::size(values));
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(reader.ReadString("Files", "Value" + std::to_string(i), "d"), values[i]) << i;

    // Writing the same values again is no change.
    const std::string bytes = ReadFileBytes(fileName);
    // Dated back again, so that the second round of equal writes would show if it touched the
    // file.
    fs::last_write_time(fileName, oldTime);
    {
        TCacheIniFile ini(fileName);
        for (std::size_t i = 0; i < std::size(values); ++i)
            ini.WriteString("Files", "Value" + std::to_string(i), values[i]);
    }
    ExpectUntouched(bytes);
}

TEST_F(CacheIniFileTest, ReplacesTheFileKeepingItsModeAndLink)
{
    Prepare("[S]\nA=1\n");
    fs::permissions(fileName, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string link = dir.File("link.ini");
    fs::create_symlink(fileName, link);
    {
        // The object is opened through the link, yet the target must change and the link must stay
        // a link; replacing the path as given would turn it into a regular file.
        TCacheIniFile ini(link);
        ini.WriteString("S", "A", "2");
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(TIniFile(fileName).ReadString("S", "A", ""), "2");
    EXPECT_EQ(fs::status(fileName).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);

    // A new file gets the usual mode of new files.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const std::string fresh = dir.File("fresh.ini");
    // The temporary object dies at the end of this statement, and that flushes the write.
    TCacheIniFile(fresh).WriteString("S", "A", "1");
    // With a mask of 022, for example, the mode is 0644.
    EXPECT_EQ(unsigned(fs::status(fresh).permissions()), 0666u & ~unsigned(mask));
}

TEST_F(CacheIniFileTest, AutoFlushWhileTheEventLoopRuns)
{
    TCacheIniFile ini(fileName, 5);
    EXPECT_EQ(ini.AutoFlushInterval(), 5);
    ini.WriteString("S", "A", "1");
    EXPECT_FALSE(fs::exists(fileName));   // nothing happens before the event loop runs
    // Waiting here runs the event loop, which lets the automatic flush happen without a call to
    // UpdateFile.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(fileName); }, PatienceMs));
    EXPECT_EQ(TIniFile(fileName).ReadString("S", "A", ""), "1");

    // A second change shows that the automatic flush works more than once.
    ini.WriteString("S", "A", "2");
    EXPECT_TRUE(QTest::qWaitFor([&] { return TIniFile(fileName).ReadString("S", "A", "") == "2"; }, PatienceMs));
}
