/*
 * Checks how peak records are saved to numbered files in a folder and found again for their
 * source. A file is used only if magic, source name, size, modification time and channel mode all
 * fit and the contents are intact. Source and Records supply the input, and SameRecords compares
 * what comes back. The later tests cover damaged files, the reuse of a limited number of slots,
 * and the whole path through TWavTmp.
 */
#include "samplestore/WavTmpPeakFile.h"

#include "samplestore/Crc32.h"
#include "samplestore/FakeLoader.h"
#include "samplestore/WavTmp.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string Magic = "DUDODUROVAZODEZ";

TEST(Crc32, CheckValue)
{
    TCrc32 crc;
    crc.Update("1234", 4);
    // Feeding the text in two parts must give the same sum as "123456789" in one piece, whose
    // standard CRC-32 is 0xCBF43926.
    crc.Update("56789", 5);
    EXPECT_EQ(crc.Value(), 0xCBF43926u);
    EXPECT_EQ(TCrc32().Value(), 0u);
}

TEST(WavTmpPeakFile, Names)
{
    // The number is padded to two digits. Blanks around the folder are removed and a slash is
    // added only where one is needed.
    EXPECT_EQ(PeakFileName("/peaks", 7), "/peaks/~07~.pk");
    EXPECT_EQ(PeakFileName(" /peaks/ ", 12), "/peaks/~12~.pk");
    EXPECT_EQ(PeakFileName("", 7), "~07~.pk");
}

class PeakFiles : public testing::Test {
protected:
    // Writes the file only if it does not exist. Later calls for the same n therefore keep the
    // size and modification time a test has set, which the peak file is matched against.
    std::string Source(int n)
    {
        const std::string name = dir.File("song" + std::to_string(n) + ".wav");
        if (!fs::exists(name))
            WriteFileBytes(name, "RIFF audio " + std::to_string(n));
        return name;
    }
    // A list of Blocks complete records with recognisable peaks.
    TWavTmpPeakList Records(int aBlocks)
    {
        TWavTmpPeakList list = NewPeakList();
        std::vector<TStereoSample> frames(65536);
        for (int b = 0; b < aBlocks; ++b) {
            // The factor b + 3 and the divisor b + 2 change with the block, so swapped records
            // would not compare equal.
            for (int i = 0; i < 65536; ++i)
                frames[i] = {float((i * (b + 3)) % 1001) / 1001.0f - 0.5f, float(i % (b + 2)) / 8.0f};
            list.push_back(std::make_unique<TWavTmpPeaksBlock>());
            BuildPeakBlock(frames.data(), *list.back(), true);
            // Records are saved with State 1, while loading sets 2, so the round trip can tell
            // them apart.
            list.back()->State = 1;
        }
        return list;
    }
    // Entries are dereferenced unchecked, so lists of equal size must have no gaps. Right is
    // compared only if both channels are kept.
    static bool SameRecords(const TWavTmpPeakList& a, const TWavTmpPeakList& b, bool aBothChannels)
    {
        if (a.size() != b.size())
            return false;
        for (size_t k = 0; k < a.size(); ++k)
            if (std::memcmp(a[k]->Left, b[k]->Left, sizeof a[k]->Left) != 0 ||
                (aBothChannels && std::memcmp(a[k]->Right, b[k]->Right, sizeof a[k]->Right) != 0))
                return false;
        return true;
    }
    std::string Folder() const { return peaks.Path().string(); }

    // Sources and peak files live in separate folders, so a test can expect the peak folder to be
    // empty after a clean-up.
    TTempDir dir, peaks;
};

TEST_F(PeakFiles, RoundTripBothModes)
{
    for (bool both : {true, false}) {
        TWavTmpPeakList saved = Records(3);
        if (!both)
            for (auto& record : saved)
                BuildPeakPyramid(*record, false);
        ASSERT_TRUE(SavePeakFile(saved, Folder(), Source(1), Magic, 25, both));
        // Each record takes 1024 bytes per channel, so three records add 6144 bytes for both
        // channels or 3072 for one.
        EXPECT_EQ(fs::file_size(PeakFileName(Folder(), 0)), uintmax_t(PeakFileHeaderSize + 3 * (both ? 2048 : 1024)));
        TWavTmpPeakList loaded = NewPeakList();
        ASSERT_TRUE(LoadPeakFile(loaded, Folder(), Source(1), Magic, 25, both));
        EXPECT_TRUE(SameRecords(saved, loaded, both));
        for (const auto& record : loaded)
            EXPECT_EQ(record->State, 2);
        // A file for the other channel mode is not used.
        EXPECT_FALSE(LoadPeakFile(loaded, Folder(), Source(1), Magic, 25, !both));
        // The list held three records before the refused load, which has to empty it.
        EXPECT_TRUE(loaded.empty());
    }
}

TEST_F(PeakFiles, SourceIsKnownByExactNameSizeAndTime)
{
    const TWavTmpPeakList saved = Records(2);
    ASSERT_TRUE(SavePeakFile(saved, Folder(), Source(1), Magic, 25, true));
    TWavTmpPeakList loaded;
    // The name has to match in letter case too, but blanks around it are ignored.
    std::string upper = Source(1);
    upper.replace(upper.size() - 3, 3, "WAV");
    EXPECT_FALSE(LoadPeakFile(loaded, Folder(), upper, Magic, 25, true));
    EXPECT_TRUE(LoadPeakFile(loaded, Folder(), " " + Source(1) + " ", Magic, 25, true));

    // Same size, modification time one second later: stale, and the clean-up removes it.
    fs::last_write_time(Source(1), fs::last_write_time(Source(1)) + std::chrono::seconds(1));
    EXPECT_FALSE(LoadPeakFile(loaded, Folder(), Source(1), Magic, 25, true));
    // Loading passes over a stale file without deleting it; only the clean-up does that.
    EXPECT_TRUE(fs::exists(PeakFileName(Folder(), 0)));
    CleanPeakFiles(Folder(), Magic);
    EXPECT_FALSE(fs::exists(PeakFileName(Folder(), 0)));

    ASSERT_TRUE(SavePeakFile(saved, Folder(), Source(1), Magic, 25, true));
    WriteFileBytes(Source(1), "RIFF audio longer now");   // a new size
    EXPECT_FALSE(LoadPeakFile(loaded, Folder(), Source(1), Magic, 25, true));
}

TEST_F(PeakFiles, CorruptFilesAreIgnoredAndRebuilt)
{
    const TWavTmpPeakList saved = Records(2);
    const std::string file = PeakFileName(Folder(), 0);
    const struct {
        const char* Name;
        size_t Offset;   // a byte that is flipped, or the size the file is cut to
        bool Cut;
    } cases[] = {
        {"DataByte", PeakFileHeaderSize + 1500, false},
        {"HeaderByte", 4200 - 100, false},
        {"Truncated", PeakFileHeaderSize + 2048, true},
        {"HeaderOnly", 100, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SavePeakFile(saved, Folder(), Source(1), Magic, 25, true));
        std::string bytes = ReadFileBytes(file);
        if (c.Cut)
            bytes.resize(c.Offset);
        else
            bytes[c.Offset] = char(bytes[c.Offset] ^ 0x40);
        WriteFileBytes(file, bytes);
        // Starts with one record so that an empty list afterwards proves the failed load cleared
        // it.
        TWavTmpPeakList loaded = Records(1);
        EXPECT_FALSE(LoadPeakFile(loaded, Folder(), Source(1), Magic, 25, true)) << c.Name;
        EXPECT_TRUE(loaded.empty()) << c.Name;
        // Saving again replaces the broken file.
        ASSERT_TRUE(SavePeakFile(saved, Folder(), Source(1), Magic, 25, true)) << c.Name;
        EXPECT_TRUE(LoadPeakFile(loaded, Folder(), Source(1), Magic, 25, true)) << c.Name;
    }
}

TEST_F(PeakFiles, HeaderClaimingMoreDataThanTheFileHolds)
{
    const TWavTmpPeakList saved = Records(1);
    std::stringstream stream;
    // Works on a stream, so the data can be shortened directly while the header stays intact.
    ASSERT_TRUE(SavePeakData(saved, stream, Magic, true, Source(1), {1, 0, 1}));
    std::string bytes = stream.str();
    bytes.resize(bytes.size() - 4);   // consistent header, short data
    std::stringstream cut(bytes);
    TWavTmpPeakList loaded;
    EXPECT_FALSE(LoadPeakData(loaded, cut, Magic, true));
    // The uncut bytes must load, which shows that the missing four caused the refusal.
    std::stringstream whole(stream.str());
    EXPECT_TRUE(LoadPeakData(loaded, whole, Magic, true));
    EXPECT_EQ(loaded.size(), 1u);
}

TEST_F(PeakFiles, HeaderTextsWithoutTheirZeroAreRefused)
{
    // Both texts of a header we write end in a zero within their fields; a header whose check sum
    // fits but whose field runs full is no header of ours.
    const struct {
        const char* Name;
        size_t Offset, Size;
    } fields[] = {{"Magic", 0, PeakFileMagicSize}, {"SourceName", PeakFileMagicSize, PeakFileNameSize}};
    const TWavTmpPeakList saved = Records(1);
    std::stringstream stream;
    ASSERT_TRUE(SavePeakData(saved, stream, Magic, true, Source(1), {1, 0, 1}));
    for (const auto& f : fields) {
        // Each round starts from the undamaged bytes, so only one field is overfilled at a time.
        std::string bytes = stream.str();
        std::fill_n(bytes.begin() + long(f.Offset), f.Size, 'a');
        // The check sum is computed again over the damaged header, or the header would be refused
        // for its sum before its texts mattered. It fills the last four header bytes, lowest byte
        // first: 0xCBF43926 would be stored as 26 39 F4 CB.
        TCrc32 crc;
        crc.Update(reinterpret_cast<const uint8_t*>(bytes.data()), PeakFileHeaderSize - 4);
        for (int i = 0; i < 4; ++i)
            bytes[PeakFileHeaderSize - 4 + i] = char(crc.Value() >> (8 * i));
        std::stringstream damaged(bytes);
        TPeakFileHeader header;
        std::string source;
        EXPECT_FALSE(ReadPeakHeader(damaged, "", header, false, source)) << f.Name;
        EXPECT_EQ(source, "") << f.Name;
    }
}

TEST_F(PeakFiles, WrongMagicIsIgnoredAndCleanedUp)
{
    ASSERT_TRUE(SavePeakFile(Records(1), Folder(), Source(1), "OTHERPROGRAM", 25, true));
    TWavTmpPeakList loaded;
    EXPECT_FALSE(LoadPeakFile(loaded, Folder(), Source(1), Magic, 25, true));
    WriteFileBytes(PeakFileName(Folder(), 1), "not a peak file");
    // Removes both the file with another magic and the one that has no valid header.
    CleanPeakFiles(Folder(), Magic);
    EXPECT_TRUE(fs::is_empty(peaks.Path()));
}

TEST_F(PeakFiles, RingReplacesTheOldestSource)
{
    const TWavTmpPeakList saved = Records(1);
    for (int n = 0; n < 25; ++n) {
        Source(n);
        // Distinct source dates, the oldest in slot 7.
        fs::last_write_time(Source(n), fs::file_time_type::clock::now() - std::chrono::hours(n == 7 ? 100 : 50 - n));
        ASSERT_TRUE(SavePeakFile(saved, Folder(), Source(n), Magic, 25, true));
    }
    ASSERT_TRUE(PeakFileBelongsTo(PeakFileName(Folder(), 7), Magic, Source(7), true));
    ASSERT_TRUE(SavePeakFile(saved, Folder(), Source(25), Magic, 25, true));
    EXPECT_TRUE(PeakFileBelongsTo(PeakFileName(Folder(), 7), Magic, Source(25), true));
    // Saving a known source again reuses its slot.
    ASSERT_TRUE(SavePeakFile(saved, Folder(), Source(3), Magic, 25, true));
    EXPECT_TRUE(PeakFileBelongsTo(PeakFileName(Folder(), 3), Magic, Source(3), true));
    // With 25 slots the numbers end at 24, so no file 25 may appear.
    EXPECT_FALSE(fs::exists(PeakFileName(Folder(), 25)));

    // The call answers false here, and the file is gone afterwards.
    EXPECT_FALSE(DeletePeakFile(Folder(), Source(3), Magic, 25));
    EXPECT_FALSE(fs::exists(PeakFileName(Folder(), 3)));
}

TEST_F(PeakFiles, ListWithGapsIsNotSaved)
{
    TWavTmpPeakList list = Records(3);
    // An empty entry before a later record makes the list unsavable, and no file may be left
    // behind.
    list[1].reset();
    EXPECT_FALSE(SavePeakFile(list, Folder(), Source(1), Magic, 25, true));
    EXPECT_FALSE(fs::exists(PeakFileName(Folder(), 0)));
    list.resize(1);
    list.resize(5);   // empty entries after the last record are fine
    EXPECT_TRUE(SavePeakFile(list, Folder(), Source(1), Magic, 25, true));
    // With no slots there is nowhere to save, so the call fails.
    EXPECT_FALSE(SavePeakFile(list, Folder(), Source(1), Magic, 0, true));
}

TEST_F(PeakFiles, StoreRoundTripUsesTheLoaderName)
{
    const std::string source = Source(1);
    // The loader needs the name of a real file, because the peak file is matched by its source's
    // size and time.
    struct TNamedLoader : TFakeLoader {
        TNamedLoader(const std::string& aName) : TFakeLoader(3 * 65536) { FFileName = aName; }
    } loader(source);
    TWavTmp store;
    store.SetPeaks(2);
    ASSERT_TRUE(store.Open("", &loader, false));
    // Completes the records of all three blocks before they are saved.
    while (!store.PeaksReady(0, 3 * 65536 - 1)) {
    }
    ASSERT_TRUE(store.SavePeakFile(Folder(), Magic, 25, ""));
    TWavTmp reopened;
    // Peaks must be switched on before loading; with mode 0 the load is refused, as the last check
    // shows.
    reopened.SetPeaks(2);
    ASSERT_TRUE(reopened.Open("", &loader, false));
    ASSERT_TRUE(reopened.LoadPeakFile(Folder(), Magic, 25, ""));
    EXPECT_TRUE(SameRecords(*store.Cache()->PeakList(), *reopened.Cache()->PeakList(), true));
    // Taken after the load, so an unchanged count proves that the ready check did not read the
    // source again.
    const int reads = loader.Reads;
    EXPECT_TRUE(reopened.PeaksReady(0, 3 * 65536 - 1));   // loaded records are complete
    EXPECT_EQ(loader.Reads, reads);
    reopened.SetPeaks(0);
    EXPECT_FALSE(reopened.LoadPeakFile(Folder(), Magic, 25, ""));
}

}   // namespace
