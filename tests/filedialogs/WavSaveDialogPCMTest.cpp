/*
 * Checks how the PCM panel and its data class turn a rate, a width, a channel count and the float
 * and extensible wishes into a wave format record. The table DataCases drives two tests: one
 * compares the record field by field, the other saves a file with it and has soxi and ffprobe read
 * it back. The form tests then work the lists, the boxes and the CD button and count the reported
 * changes. BuildFormat exists in the data class and in the form with different rules, so the
 * form's version has a table of its own.
 */
#include "filedialogs/WavSaveDialogPCM.h"

#include "audiofiles/ArvLoadSave.h"
#include "filedialogs/WavDialogTexts.h"
#include "OptionFormTesting.h"
#include "foundation/ArvCfgRecord.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <tuple>

namespace {

// The fields of an extensible record's extra bytes.
struct TExtensible {
    uint16_t ValidBits = 0;
    uint32_t ChannelMask = 0;
    std::string SubFormat;   // as stored
};
// The 22 extra bytes hold 2 for the valid bits, 4 for the channel mask, both low byte first, and
// 16 for the sub-format. Another size gives the defaults, so a plain record reads as mask 0.
TExtensible ExtensiblePart(const TWaveFormat& f)
{
    const std::vector<uint8_t>& x = f.Extra;
    if (x.size() != 22)
        return {};
    // The highest mask byte is made unsigned before the shift by 24; as an int, a value from 0x80
    // up would run into the sign bit. The bytes 3, 0, 0, 0 give mask 3.
    return {uint16_t(x[0] | x[1] << 8), uint32_t(x[2] | x[3] << 8 | x[4] << 16 | uint32_t(x[5]) << 24),
            std::string(x.begin() + 6, x.end())};
}
// The length is passed because the bytes contain zeros; without it the string would end at the
// first one.
const std::string PcmGuid("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
const std::string FloatGuid("\x03\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);

// The fields down to Channels are the request, those from Tag on the record expected for it. The
// two can differ: a row may ask for float and expect an integer format.
struct RecordCase {
    const char* Name;
    int Rate, Bits;
    bool Float, Extensible;
    int Channels;
    // expected
    uint16_t Tag;
    // Rate times BlockAlign, where BlockAlign is channels times bytes per sample. 24-bit stereo at
    // 48000 Hz has 2 * 3 = 6 bytes per frame and 288000 bytes per second.
    uint32_t BytesPerSec;
    uint16_t BlockAlign;
    uint32_t Mask;   // 0: a plain record
    // Null means that a plain record is expected. The tests go by this pointer and not by
    // Extensible, because a 16-bit request stays plain even with that flag set.
    const std::string* SubFormat;
};

// What TWavSaveDialogPCMData::BuildFormat makes of each request: the extensible header only above
// 16 bits, float only at 32 bits.
const RecordCase DataCases[] = {
    {"U8Mono", 8000, 8, false, false, 1, 1, 8000, 1, 0, nullptr},
    {"S16Stereo", 44100, 16, false, false, 2, 1, 176400, 4, 0, nullptr},
    {"S16ExtensibleStaysPlain", 44100, 16, false, true, 2, 1, 176400, 4, 0, nullptr},
    {"FloatAt24IsInteger", 48000, 24, true, false, 2, 1, 288000, 6, 0, nullptr},
    {"S24Stereo", 48000, 24, false, false, 2, 1, 288000, 6, 0, nullptr},
    {"S24ExtensibleStereo", 48000, 24, false, true, 2, 0xFFFE, 288000, 6, 3, &PcmGuid},
    {"S24ExtensibleFloatAskedMono", 96000, 24, true, true, 1, 0xFFFE, 288000, 3, 4, &PcmGuid},
    {"S32Stereo", 44100, 32, false, false, 2, 1, 352800, 8, 0, nullptr},
    {"S32ExtensibleMono", 22050, 32, false, true, 1, 0xFFFE, 88200, 4, 4, &PcmGuid},
    {"F32Stereo", 44100, 32, true, false, 2, 3, 352800, 8, 0, nullptr},
    {"F32ExtensibleStereo", 192000, 32, true, true, 2, 0xFFFE, 1536000, 8, 3, &FloatGuid},
    {"F32ExtensibleMono", 32000, 32, true, true, 1, 0xFFFE, 128000, 4, 4, &FloatGuid},
};

// GoogleTest finds this function through the argument type and prints the row's name in messages
// instead of the bytes of the struct.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.Name; }

void ExpectRecord(const TWaveFormat& f, const RecordCase& c)
{
    EXPECT_EQ(f.FormatTag, c.Tag);
    EXPECT_EQ(f.Channels, c.Channels);
    EXPECT_EQ(f.SamplesPerSec, uint32_t(c.Rate));
    EXPECT_EQ(f.AvgBytesPerSec, c.BytesPerSec);
    EXPECT_EQ(f.BlockAlign, c.BlockAlign);
    EXPECT_EQ(f.BitsPerSample, c.Bits);
    if (!c.SubFormat) {
        EXPECT_TRUE(f.Extra.empty());
        return;
    }
    // Checked first, because ExtensiblePart answers another size with defaults, and the checks
    // below would then fail without showing the cause.
    ASSERT_EQ(f.Extra.size(), 22u);
    const TExtensible x = ExtensiblePart(f);
    EXPECT_EQ(x.ValidBits, c.Bits);
    EXPECT_EQ(x.ChannelMask, c.Mask);
    EXPECT_EQ(x.SubFormat, *c.SubFormat);
}

class PCMDataRecords : public testing::TestWithParam<RecordCase> {};

TEST_P(PCMDataRecords, BuildFormatMakesTheRecord)
{
    const RecordCase& c = GetParam();
    TWavSaveDialogPCMData data;
    // The data class takes a stereo flag as its last argument, whereas the form's BuildFormat
    // takes the channel count.
    data.BuildFormat(c.Rate, c.Bits, c.Float, c.Extensible, c.Channels == 2);
    ExpectRecord(data.Format, c);
}

// ffprobe's key=value lines of the file's audio stream.
std::map<std::string, std::string> ProbeStream(const std::string& aFile)
{
    const TToolResult r = RunTool("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_streams", "-of",
                                              "default=noprint_wrappers=1", aFile});
    // A failed run is reported but does not stop the test; the fields are then missing, and
    // looking them up gives empty strings.
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    std::map<std::string, std::string> fields;
    std::istringstream lines(r.Out);
    // Each line is split at its first equals sign, so a value may contain further ones; lines
    // without one are passed over.
    for (std::string line; std::getline(lines, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos)
            fields[line.substr(0, eq)] = line.substr(eq + 1);
    return fields;
}

TEST_P(PCMDataRecords, SaverWritesTheRecordAndToolsReadIt)
{
    const RecordCase& c = GetParam();
    ARV_SKIP_UNLESS_TOOLS("soxi", "ffprobe");
    TWavSaveDialogPCMData data;
    data.BuildFormat(c.Rate, c.Bits, c.Float, c.Extensible, c.Channels == 2);
    TCfg cfg;
    TWavSaveOptions options;
    options.PCMFormat = data.Format;
    options.PCMSet = true;
    // Format 1 is passed for the float and extensible rows too. The record in options, switched on
    // by PCMSet, decides what the file's header says.
    const std::unique_ptr<TWavSave> saver = CreateAudioSaver(FileTypeRiff, 1, false, cfg, nullptr, &options, nullptr);
    ASSERT_NE(saver, nullptr);
    TTempDir dir;
    const std::string file = dir.File("pcm.wav");
    ASSERT_TRUE(saver->Open(file)) << saver->ErrorText();
    // The samples only have to give the file some content; the checks below look at the header and
    // at what the tools say about it.
    std::vector<TStereoSample> frames(1000);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = {0.5f * std::sin(float(i) * 0.05f), 0.25f * std::cos(float(i) * 0.03f)};
    ASSERT_TRUE(saver->WriteSamples(frames.data(), int64_t(frames.size())));
    saver->Close();
    ASSERT_FALSE(saver->Failed()) << saver->ErrorText();

    // The format chunk holds the record: its 16 common bytes, and all 40 of an extensible one.
    const std::string bytes = ReadFileBytes(file);
    const std::vector<uint8_t> record = data.Format.Bytes();
    // An extensible record has the 16 common bytes, 2 bytes for the size of the extra part and the
    // 22 extra bytes, 40 in all.
    const size_t common = c.SubFormat ? 40 : 16;
    // The record starts at offset 20, after the 12 bytes of the RIFF header, the chunk's 4-byte
    // name and its 4-byte size. The length must be asserted first, since substr throws when its
    // start lies past the end.
    ASSERT_GE(bytes.size(), 20 + common);
    EXPECT_EQ(bytes.substr(12, 4), "fmt ");
    EXPECT_EQ(bytes.substr(20, common), std::string(record.begin(), record.begin() + common));

    // Names the kind that is really stored: a float request below 32 bits ends as signed integer,
    // and 8-bit samples are unsigned.
    const std::string kind = c.Float ? (c.Bits == 32 ? "Floating Point" : "Signed Integer")
                                     : (c.Bits == 8 ? "Unsigned Integer" : "Signed Integer");
    const bool isFloat = kind == "Floating Point";
    const TToolResult soxi = RunTool("soxi", {"-V3", file});
    ASSERT_EQ(soxi.ExitCode, 0) << soxi.Err;
    // sox writes its verbose messages to the error stream, so both outputs are searched together.
    const std::string said = soxi.Out + soxi.Err;
    EXPECT_NE(said.find("Sample Encoding: " + std::to_string(c.Bits) + "-bit " + kind + " PCM"), std::string::npos)
        << said;
    EXPECT_NE(said.find("Sample Rate    : " + std::to_string(c.Rate)), std::string::npos) << said;
    EXPECT_NE(said.find("Channels       : " + std::to_string(c.Channels)), std::string::npos) << said;
    EXPECT_EQ(said.find("EXTENSIBLE") != std::string::npos, c.SubFormat != nullptr) << said;
    // For float samples the precision soxi prints is not their stored width, so this holds for the
    // integer kinds alone.
    if (!isFloat) {
        EXPECT_NE(said.find("Precision      : " + std::to_string(c.Bits) + "-bit"), std::string::npos) << said;
    }

    std::map<std::string, std::string> probe = ProbeStream(file);
    // The 8-bit codec name has no byte order suffix, while wider samples have one: 24 bits give
    // pcm_s24le.
    const std::string codec = isFloat ? "pcm_f32le" : c.Bits == 8 ? "pcm_u8" : "pcm_s" + std::to_string(c.Bits) + "le";
    EXPECT_EQ(probe["codec_name"], codec);
    // An extensible record's sub-format comes out as the plain tag.
    EXPECT_EQ(probe["codec_tag"], isFloat ? "0x0003" : "0x0001");
    EXPECT_EQ(probe["sample_rate"], std::to_string(c.Rate));
    EXPECT_EQ(probe["channels"], std::to_string(c.Channels));
    EXPECT_EQ(probe["bits_per_sample"], std::to_string(c.Bits));
    if (c.SubFormat) {
        if (!isFloat) {   // ffprobe tells no valid bits of float samples; the header check above does
            EXPECT_EQ(probe["bits_per_raw_sample"], std::to_string(c.Bits)) << "the valid bits";
        }
        EXPECT_EQ(probe["channel_layout"], c.Channels == 2 ? "stereo" : "mono") << "the channel mask";
    } else {
        EXPECT_EQ(probe["channel_layout"], "unknown") << "a plain record has no channel mask";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PCMDataRecords, testing::ValuesIn(DataCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PCMData, ResetAndSetWaveFormat)
{
    TWavSaveDialogPCMData data;
    const RecordCase start{"", 44100, 16, false, false, 2, 1, 176400, 4, 0, nullptr};
    ExpectRecord(data.Format, start);
    // Differs from the starting record in every field that ExpectRecord compares, so a field
    // forgotten by Reset cannot go unnoticed.
    data.BuildFormat(96000, 24, false, true, false);
    TWavSaveDialogPCMData other;
    other.SetWaveFormat(data.Format);
    EXPECT_EQ(other.Format, data.Format);
    data.Reset();
    ExpectRecord(data.Format, start);
}

// The panel with its texts and a counter of reported changes.
struct PCMForm {
    // The form starts with 16-bit stereo at 44100 Hz, and the tests that change one setting count
    // on that for the remaining fields.
    PCMForm()
    {
        form.SetTexts(TWavSaveDialogTxtRsc(1));
        form.OnOptionsChange = [this] { ++changes; };
        form.ShowValues();
    }
    template <class T>
    T* Get(const char* aName) const
    {
        return Child<T>(form, aName);
    }
    void Choose(const char* aList, const QString& aText) const { ::Choose(form, aList, aText); }
    TWavSaveDialogPCMForm form{nullptr};
    int changes = 0;
};

TEST(PCMForm, SixteenBitsAfterThirtyTwoBitFloatClearsAndDisablesBothBoxes)
{
    PCMForm f;
    // Float is on offer at 32 bits but not at 24, so this width is needed before the float box can
    // be clicked.
    f.Choose("coboxBits", "32 Bit");
    auto* floatBox = f.Get<QCheckBox>("cbFloat");
    auto* extensible = f.Get<QCheckBox>("cbExtensible");
    ASSERT_TRUE(floatBox->isEnabled());
    floatBox->click();
    extensible->click();
    EXPECT_EQ(f.form.Format.FormatTag, 0xFFFE);
    EXPECT_EQ(ExtensiblePart(f.form.Format).SubFormat, FloatGuid);
    EXPECT_EQ(f.changes, 3);

    // The form now unticks both boxes by itself. Their change signals must not be passed on as
    // reports, so the count goes from 3 to 4 and no further.
    f.Choose("coboxBits", "16 Bit");
    EXPECT_EQ(f.form.Format.FormatTag, 1);
    EXPECT_EQ(f.form.Format.BitsPerSample, 16);
    EXPECT_TRUE(f.form.Format.Extra.empty());
    EXPECT_FALSE(floatBox->isChecked());
    EXPECT_FALSE(floatBox->isEnabled());
    EXPECT_FALSE(extensible->isChecked());
    EXPECT_FALSE(extensible->isEnabled());
    EXPECT_EQ(f.changes, 4) << "one report per change";
}

TEST(PCMForm, TwentyFourBitsExtensibleStereo)
{
    PCMForm f;
    f.Choose("coboxBits", "24 Bit");
    EXPECT_EQ(f.form.Format.FormatTag, 1);
    EXPECT_FALSE(f.Get<QCheckBox>("cbFloat")->isEnabled());
    f.Get<QCheckBox>("cbExtensible")->click();
    // 44100 frames of 6 bytes give 264600 bytes per second. The row's name is left empty because
    // ExpectRecord does not use it.
    ExpectRecord(f.form.Format, {"", 44100, 24, false, true, 2, 0xFFFE, 264600, 6, 3, &PcmGuid});

    // A new rate or channel count starts again from the plain record.
    f.Choose("coboxChannels", "Mono");
    // The width stays at 24 bits, so a mono frame has 3 bytes and a second 132300; only the
    // extensible wish is dropped.
    ExpectRecord(f.form.Format, {"", 44100, 24, false, false, 1, 1, 132300, 3, 0, nullptr});
    EXPECT_FALSE(f.Get<QCheckBox>("cbExtensible")->isChecked());
}

TEST(PCMForm, UnlistedRateSelectsNothingAndStaysUntilAnotherIsChosen)
{
    PCMForm f;
    TWavSaveDialogPCMData data;
    data.BuildFormat(12000, 8, false, false, false);
    // Assigning Format changes nothing on screen; the lists follow when ShowValues is called.
    f.form.Format = data.Format;
    f.form.ShowValues();
    EXPECT_EQ(f.Get<QComboBox>("coboxFrequency")->currentIndex(), -1);
    EXPECT_EQ(f.Get<QComboBox>("coboxBits")->currentText(), "8 Bit");
    EXPECT_EQ(f.Get<QComboBox>("coboxChannels")->currentIndex(), 0);
    EXPECT_EQ(f.changes, 0) << "showing values reports nothing";
    EXPECT_EQ(f.form.Format.SamplesPerSec, 12000u);

    f.Choose("coboxFrequency", "22050 Hz");
    // The new rate is combined with the 8 bits and the single channel already in the record, so a
    // frame has 1 byte and the byte rate equals 22050.
    ExpectRecord(f.form.Format, {"", 22050, 8, false, false, 1, 1, 22050, 1, 0, nullptr});
    EXPECT_EQ(f.changes, 1);
}

TEST(PCMForm, CDButtonGivesTheAudioCDFormat)
{
    PCMForm f;
    f.form.BuildFormat(96000, 32, true, true, 1);
    // BuildFormat is not enough here, because the lists also have to show the new record before
    // the button changes them.
    f.form.ShowValues();
    ASSERT_TRUE(f.Get<QCheckBox>("cbFloat")->isChecked());
    f.Get<QPushButton>("BtnCDROM")->click();
    ExpectRecord(f.form.Format, {"", 44100, 16, false, false, 2, 1, 176400, 4, 0, nullptr});
    EXPECT_EQ(f.Get<QComboBox>("coboxFrequency")->currentText(), "44100 Hz");
    EXPECT_EQ(f.Get<QComboBox>("coboxBits")->currentText(), "16 Bit");
    EXPECT_EQ(f.Get<QComboBox>("coboxChannels")->currentText(), "Stereo");
    EXPECT_FALSE(f.Get<QCheckBox>("cbFloat")->isChecked());
    // The button changes the rate, the width, the channels and both boxes, and all of that is one
    // report.
    EXPECT_EQ(f.changes, 1);
}

// Unlike the data class, the form's BuildFormat makes an extensible record at 16 bits too and
// accepts six channels. It also sets the boxes without a call to ShowValues: the float box follows
// the format, and the extensible box is enabled by width alone, so it stays disabled for the
// 16-bit extensible row.
TEST(PCMForm, BuildFormatTakesExtensibleAndFloatAtAnyWidthAndCount)
{
    struct Row {
        const char* Name;
        int Bits;
        bool Float, Extensible;
        int Channels;
        uint16_t Tag;
        // Two channels give 3, one gives 4 and six give a mask with all bits set. The plain row
        // expects 0, the default that ExtensiblePart returns.
        uint32_t Mask;
        bool FloatTicked;
    };
    const Row rows[] = {
        {"SixChannels", 24, false, true, 6, 0xFFFE, 0xFFFFFFFF, false},
        {"SixteenBitExtensible", 16, false, true, 2, 0xFFFE, 3, false},
        {"FloatPlain", 32, true, false, 2, 3, 0, true},
        {"FloatExtensibleMono", 32, true, true, 1, 0xFFFE, 4, true},
    };
    // One form serves all rows, so a box left over from the row before would show up.
    PCMForm f;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        f.form.BuildFormat(48000, r.Bits, r.Float, r.Extensible, r.Channels);
        EXPECT_EQ(f.form.Format.FormatTag, r.Tag);
        // Multiplied before it is divided: 6 * 24 / 8 is 18, six samples of 3 bytes.
        EXPECT_EQ(f.form.Format.BlockAlign, r.Channels * r.Bits / 8);
        EXPECT_EQ(ExtensiblePart(f.form.Format).ChannelMask, r.Mask);
        // A plain record gives 0 even if its samples are float; 3 and 1 appear for extensible
        // records only.
        EXPECT_EQ(ExtensibleSubFormat(f.form.Format), r.Extensible ? (r.Float ? 3 : 1) : 0);
        EXPECT_EQ(f.Get<QCheckBox>("cbFloat")->isChecked(), r.FloatTicked);
        EXPECT_EQ(f.Get<QCheckBox>("cbExtensible")->isEnabled(), r.Bits > 16);
    }
    EXPECT_EQ(f.changes, 0) << "building a format is no change of the user's";
}

TEST(PCMForm, TextsAndColumns)
{
    TWavSaveDialogPCMForm form(nullptr);
    // Table 0 holds the German texts, while the other form tests use the English ones of table 1.
    form.SetTexts(TWavSaveDialogTxtRsc(0));
    EXPECT_EQ(form.findChild<QLabel*>("BitsLabel")->text(), "Bits pro Sample:");
    EXPECT_EQ(form.findChild<QCheckBox*>("cbExtensible")->text(), "Extensible Format");
    // Here the arguments mix positions and widths: captions at 10, lists at 120 with width 150,
    // the button at 300 with width 80. A caption ends 4 before the lists, so its width is 120 - 10
    // - 4 = 106.
    form.LayoutColumns(10, 120, 150, 300, 80);
    auto column = [&](const char* aName) {
        const QRect r = form.findChild<QWidget*>(aName)->geometry();
        return std::tuple(r.left(), r.top(), r.width());
    };
    EXPECT_EQ(column("OptionsLabel"), std::tuple(10, 76, 106));
    EXPECT_EQ(column("coboxBits"), std::tuple(120, 24, 150));
    EXPECT_EQ(column("cbExtensible"), std::tuple(120, 90, 150));
    EXPECT_EQ(column("BtnCDROM"), std::tuple(300, 0, 80));
}

}   // namespace
