#include "foundation/WaveFormatHex.h"

#include "foundation/CacheIniFile.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// IMA ADPCM, 22,050 Hz mono: the 18-byte header with cbSize 2 and its two extra bytes.
const std::vector<uint8_t> Adpcm = {0x11, 0x00, 0x01, 0x00, 0x22, 0x56, 0x00, 0x00, 0xD7, 0x2B,
                                    0x00, 0x00, 0x00, 0x02, 0x04, 0x00, 0x02, 0x00, 0xF9, 0x03};

TWaveFormatRecord RecordOf(const std::vector<uint8_t>& aBytes)
{
    TWaveFormatRecord r{};
    std::copy(aBytes.begin(), aBytes.end(), r.begin());
    return r;
}

TEST(WaveFormatHex, WritesTheUsedBytesLastFirstAndReadsThemBack)
{
    std::vector<uint8_t> pcm(Adpcm.begin(), Adpcm.begin() + 18);
    pcm[0] = 1;
    pcm[16] = 0;   // cbSize 0: the header alone
    EXPECT_EQ(WaveFormatToHex(pcm), "00000004020000002BD70000562200010001");

    EXPECT_EQ(WaveFormatToHex(Adpcm), "03F900020004020000002BD70000562200010011");
    for (const std::vector<uint8_t>& bytes : {pcm, Adpcm}) {
        TWaveFormatRecord back;
        back.fill(0xAA);
        HexToWaveFormat(WaveFormatToHex(bytes), back);
        EXPECT_EQ(back, RecordOf(bytes));
    }

    // An extra size past the record's room writes the whole record and no more.
    TWaveFormatRecord huge{};
    huge[16] = 0xFF;
    huge[17] = 0xFF;
    EXPECT_EQ(WaveFormatToHex(huge).size(), 2 * huge.size());
}

TEST(WaveFormatHex, ReadsOddAndDamagedTextSafely)
{
    const std::string adpcm = WaveFormatToHex(Adpcm);
    struct TCase {
        std::string Text;
        TWaveFormatRecord Expected;
    };
    const TCase cases[] = {
        {"7" + adpcm, RecordOf(Adpcm)},   // a single leading character is ignored
        {"03f900020004020000002bd70000562200010011", RecordOf(Adpcm)},
        {"03F9000200040200000G2BD70000562200010011", {}},   // one bad pair spoils the whole record
        {"", {}},
        {std::string(2000, 'F'),
         [] {
             TWaveFormatRecord r;
             r.fill(0xFF);
             return r;
         }()},   // no more than the record holds
    };
    for (const TCase& c : cases) {
        TWaveFormatRecord r;
        r.fill(0x55);
        HexToWaveFormat(c.Text, r);
        EXPECT_EQ(r, c.Expected) << c.Text;
    }
}

TEST(WaveFormatHex, SettingsFileRoundTripAndShortValues)
{
    TTempDir dir;
    const std::string ini = dir.File("settings.ini");
    ASSERT_TRUE(WriteWaveFormatIni(ini, "ACM", "Format", Adpcm));
    TWaveFormatRecord r{};
    ReadWaveFormatIni(ini, "ACM", "Format", r);
    EXPECT_EQ(r, RecordOf(Adpcm));

    // 35 digits are less than the 18-byte header: all zero, even though they are hexadecimal.
    TCacheIniFile file(ini);
    file.WriteString("ACM", "Format", std::string(35, '1'));
    ASSERT_TRUE(file.UpdateFile());
    r.fill(1);
    ReadWaveFormatIni(ini, "ACM", "Format", r);
    EXPECT_EQ(r, TWaveFormatRecord{});

    EXPECT_FALSE(WriteWaveFormatIni(dir.File("missing/settings.ini"), "ACM", "Format", Adpcm));
}

}   // namespace
