/*
 * Checks the list of codec drivers, the data record of the ACM form and the form itself against
 * one another. Expected codec names and formats are read from an enumerated TACMDriverList, so the
 * tests follow what the codec library offers at run time. The form tests share a fixture that
 * picks entries in the two combo boxes as a user would and keeps a copy of the form's data from
 * every report. The last test takes the chosen format on through ApplySaveFilterChoice and
 * CreateAudioSaver into a file and lets sox judge the result.
 */
#include "filedialogs/WavSaveDialogACM.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/ArvPluginManager.h"
#include "filedialogs/WavDialogTexts.h"
#include "filedialogs/WavSaveDialogChoice.h"
#include "foundation/ArvCfgRecord.h"

#include "support/TestEnv.h"
#include "support/Tools.h"

#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Both ids must match, and the first match wins; null means there is no such driver. The result
// points into aList, so it must not outlive that list.
const TACMDriver* FindDriver(const TACMDriverList& aList, uint16_t aManufacturer, uint16_t aProduct)
{
    for (int i = 0; i < aList.GetCount(); ++i)
        if (aList.GetItem(i).Details.ManufacturerId == aManufacturer && aList.GetItem(i).Details.ProductId == aProduct)
            return &aList.GetItem(i);
    return nullptr;
}

// The codec drivers are known by their format tag as product id.
const TACMDriver* CodecDriver(const TACMDriverList& aList, uint16_t aTag) { return FindDriver(aList, 0, aTag); }

TEST(ACMDriverList, PcmFormatsComeOnlyFromThePcmConverter)
{
    TACMDriverList list;
    list.Enumerate();
    const TACMDriver* converter = FindDriver(list, PcmConverterManufacturerId, PcmConverterProductId);
    ASSERT_NE(converter, nullptr);
    ASSERT_GT(converter->Formats.GetCount(), 0);
    int codecs = 0;
    for (int d = 0; d < list.GetCount(); ++d) {
        const TACMDriver& driver = list.GetItem(d);
        SCOPED_TRACE(driver.Details.LongName);
        EXPECT_FALSE(driver.Details.LongName.empty());
        // The driver is told from the converter by address, which works because both come from the
        // same list. The bool adds 0 or 1.
        codecs += &driver != converter && driver.Formats.GetCount() > 0;
        for (int f = 0; f < driver.Formats.GetCount(); ++f) {
            const TACMFormat& format = driver.Formats.GetItem(f);
            // An equivalence, so it fails in both directions: for a compressed format under the
            // converter and for a PCM format under another driver.
            EXPECT_EQ(format.Format.FormatTag == WaveFormatPcm, &driver == converter) << format.Details.Name;
            EXPECT_EQ(format.DriverId, driver.DriverId);
            EXPECT_FALSE(format.Details.Name.empty());
        }
    }
    EXPECT_GT(codecs, 0) << "no codec can write compressed WAVE data";

    // A stored format is found with its driver; one no driver offers is not.
    const TACMDriver* ima = CodecDriver(list, WaveFormatImaAdpcm);
    ASSERT_NE(ima, nullptr);
    const TWaveFormat stored = ima->Formats.GetItem(ima->Formats.GetCount() - 1).Format;
    // IndexOfFormat gives the position of the driver in the list, not of the format within that
    // driver.
    EXPECT_EQ(&list.GetItem(list.IndexOfFormat(stored)), ima);
    TWaveFormat other = stored;
    // Tag, channels and block size still match the offered format, so -1 shows that the rate takes
    // part in the comparison.
    other.SamplesPerSec = 12345;
    EXPECT_EQ(list.IndexOfFormat(other), -1);
    // Narrowing to a tag that no format has leaves every list empty.
    TACMFormatList narrowed;
    // DriverId limits Enumerate to one driver, so the count must equal what the driver list holds
    // for it.
    narrowed.DriverId = ima->DriverId;
    narrowed.Enumerate();
    EXPECT_EQ(narrowed.GetCount(), ima->Formats.GetCount());
    // The count is read without another Enumerate call, so SetOptions itself has to bring the list
    // up to date.
    narrowed.SetOptions({TACMFormatEnumOption::acmfeTag});
    EXPECT_EQ(narrowed.GetCount(), 0);
}

TEST(WavSaveDialogACMData, SetWaveFormatFindsTheDriverThatOffersIt)
{
    TACMDriverList list;
    list.Enumerate();
    const TACMDriver* alaw = CodecDriver(list, WaveFormatALaw);
    ASSERT_NE(alaw, nullptr);
    const TACMFormat& offered = alaw->Formats.GetItem(0);

    TWavSaveDialogACMData data;
    data.SetWaveFormat(offered.Format);
    EXPECT_EQ(data.Format, offered.Format);
    EXPECT_EQ(data.FormatDetails, offered.Details);
    EXPECT_EQ(data.DriverDetails, alaw->Details);

    // A codec the program cannot write keeps the format alone.
    const TWaveFormat unknown{0x0055, 2, 44100, 16000, 1, 0, {}};
    // The object still holds the A-law details from the first call. The checks for default details
    // below therefore fail if an unsuccessful lookup leaves the old ones in place.
    data.SetWaveFormat(unknown);
    EXPECT_EQ(data.Format, unknown);
    EXPECT_EQ(data.FormatDetails, TACMFormatDetails{});
    EXPECT_EQ(data.DriverDetails, TACMDriverDetails{});

    TWavSaveDialogACMData copy;
    copy.Assign(data);
    EXPECT_EQ(copy.Format, unknown);
}

// The fixture does not call ShowChoice, so a test sets Data first if it needs a stored format,
// then calls ShowChoice, and only then picks entries.
class ACMFormTest : public testing::Test {
protected:
    void SetUp() override
    {
        form.Texts = &texts;
        // Copying Data for each report makes the size of changes the number of reports, and its
        // last element the state announced last.
        form.OnChanged = [this](TWavSaveDialogACMForm* aForm) { changes.push_back(aForm->Data); };
        drivers = form.findChild<QComboBox*>("cbxDriver");
        formats = form.findChild<QComboBox*>("cbxFormat");
        ASSERT_TRUE(drivers && formats);
    }
    // Picks the entry of the driver with LongName, and the format named Name there (none: keep).
    void Pick(const std::string& aDriver, const std::string& aFormat = "")
    {
        // The driver comes first because the format list depends on it. A name that is not listed
        // gives index -1, which clears the selection without a failure here, so the caller's own
        // checks have to notice it.
        drivers->setCurrentIndex(drivers->findText(QString::fromStdString(aDriver)));
        if (!aFormat.empty())
            formats->setCurrentIndex(formats->findText(QString::fromStdString(aFormat)));
    }
    // Declared before form, so the texts are destroyed after the form that points to them.
    TWavSaveDialogTxtRsc texts{1};
    TWavSaveDialogACMForm form{nullptr};
    QComboBox* drivers = nullptr;
    QComboBox* formats = nullptr;
    std::vector<TWavSaveDialogACMData> changes;
    TACMDriverList list = [] {
        TACMDriverList l;
        l.Enumerate();
        return l;
    }();
};

TEST_F(ACMFormTest, ShowsTheStoredChoiceAndADriverChangeClearsTheFormat)
{
    const TACMDriver* ima = CodecDriver(list, WaveFormatImaAdpcm);
    ASSERT_NE(ima, nullptr);
    // The second format, so a form that merely falls back to its first entry does not pass.
    const TACMFormat& stored = ima->Formats.GetItem(1);
    form.Data.SetWaveFormat(stored.Format);
    form.ShowChoice();
    EXPECT_TRUE(changes.empty()) << "showing reports nothing";
    EXPECT_EQ(form.findChild<QLabel*>("Label2")->text(), "Audio Format:");
    EXPECT_EQ(drivers->currentText().toStdString(), ima->Details.LongName);
    EXPECT_EQ(formats->currentText().toStdString(), stored.Details.Name);
    EXPECT_EQ(form.Data.Format, stored.Format);
    EXPECT_TRUE(
        form.findChild<QLabel*>("DetailsLabel")->text().startsWith(QString::fromStdString(ima->Details.LongName)));

    // The drivers are listed in name order.
    QStringList names;
    for (int i = 0; i < drivers->count(); ++i)
        names << drivers->itemText(i);
    QStringList sorted = names;
    // QStringList::sort is case-sensitive by default, so the order expected of the form is
    // case-sensitive too.
    sorted.sort();
    EXPECT_EQ(names, sorted);

    Pick("PCM Converter");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FALSE(changes.back().FormatChosen());
    EXPECT_EQ(changes.back().DriverDetails.ProductId, PcmConverterProductId);
    EXPECT_EQ(formats->currentIndex(), -1);
    // The driver is already selected, so setting the same index again emits no change signal, and
    // just the format adds a report.
    Pick("PCM Converter", "44,100 Hz, 16 Bit, Stereo, 172 kB/s");
    ASSERT_EQ(changes.size(), 2u);
    // 44100 frames of 4 bytes make 176400 bytes per second; divided by 1024 that is 172.3, the 172
    // kB/s in the entry's name.
    const TWaveFormat cd{WaveFormatPcm, 2, 44100, 176400, 4, 16, {}};
    EXPECT_EQ(changes.back().Format, cd);
}

TEST_F(ACMFormTest, LongListsShowThirtyLines)
{
    form.ShowChoice();
    // A stored format no driver offers: the first driver, no format.
    EXPECT_EQ(drivers->currentIndex(), 0);
    EXPECT_EQ(formats->currentIndex(), -1);
    EXPECT_FALSE(form.Data.FormatChosen());
    Pick("PCM Converter");
    // The two count assertions make sure that one list lies above the limit of 30 and the other
    // does not, so both the cap and the shorter height are exercised.
    ASSERT_GT(formats->count(), 30);
    EXPECT_EQ(formats->maxVisibleItems(), 30);
    Pick(CodecDriver(list, WaveFormatMuLaw)->Details.LongName);
    ASSERT_LE(formats->count(), 30);
    EXPECT_EQ(formats->maxVisibleItems(), formats->count());
}

// A sine written through each driver's format, as the save dialog's choice leads to it, then
// decoded by sox.
TEST_F(ACMFormTest, AChosenFormatSavesAndSoxDecodesIt)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TTempDir dir;
    TArvPluginManager noPlugins;
    TCfg cfg;
    // One second at 44100 Hz with the same signal on both channels. A peak of 0.5 gives an RMS of
    // 0.5 / sqrt(2), about 0.354, the level expected back from sox.
    std::vector<TStereoSample> sine(44100);
    for (size_t i = 0; i < sine.size(); ++i) {
        const float v = 0.5f * float(std::sin(2 * std::numbers::pi * 440 * double(i) / 44100));
        sine[i] = {v, v};
    }
    form.ShowChoice();
    for (uint16_t product :
         {WaveFormatPcm, WaveFormatAdpcm, WaveFormatALaw, WaveFormatMuLaw, WaveFormatImaAdpcm, WaveFormatGsm610}) {
        const TACMDriver* driver = product == WaveFormatPcm
                                       ? FindDriver(list, PcmConverterManufacturerId, PcmConverterProductId)
                                       : CodecDriver(list, product);
        if (!driver) {
            std::printf("format tag %u: the codec library has no encoder for it, not tried\n", unsigned(product));
            continue;
        }
        SCOPED_TRACE(driver->Details.LongName);
        // The codecs resample what they are fed; plain PCM is resampled by the save loop, which
        // is not run here, so the converter's format is one at the source's rate.
        int entry = driver->Formats.GetCount() - 1;
        // The search runs back from the last format and has no lower bound of its own. It ends
        // because the converter offers formats at 44100 Hz, such as the CD format picked in an
        // earlier test.
        while (product == WaveFormatPcm && driver->Formats.GetItem(entry).Format.SamplesPerSec != 44100)
            --entry;
        Pick(driver->Details.LongName, driver->Formats.GetItem(entry).Details.Name);
        const TWaveFormat chosen = form.Data.Format;
        // Tag 0 stands for no chosen format, which is what remains if Pick does not find the
        // entry.
        ASSERT_NE(chosen.FormatTag, 0);

        TSaveDialogChoice choice;
        // PCM goes through the codec entry as well; ApplySaveFilterChoice turns a PCM format there
        // into a plain PCM save.
        choice.FilterIndex = SaveFilterRiffCodec;
        choice.ACMFormat = chosen;
        choice.SourceRate = 44100;
        TWavSaveOptions options;
        const TSaveTarget target = ApplySaveFilterChoice(choice, noPlugins, options);
        ASSERT_TRUE(target.Saves);
        auto saver = CreateAudioSaver(target.FileType, target.FileFormat, false, cfg, nullptr, &options, nullptr);
        ASSERT_NE(saver, nullptr);
        const std::string file = dir.File("tag" + std::to_string(product) + ".wav");
        ASSERT_TRUE(saver->Open(file)) << saver->ErrorText();
        ASSERT_TRUE(saver->WriteSamples(sine.data(), int64_t(sine.size())));
        saver->Close();
        // Asked after Close, so that an error while the file is being finished counts too.
        ASSERT_FALSE(saver->Failed()) << saver->ErrorText();

        const TToolResult info = RunTool("sox", {"--i", "-r", file});
        EXPECT_EQ(info.ExitCode, 0) << info.Err;
        // std::stoul throws on an empty string, so missing output is read as 0 and ends in an
        // ordinary mismatch.
        EXPECT_EQ(std::stoul(info.Out.empty() ? "0" : info.Out), chosen.SamplesPerSec);
        const TToolResult stat = RunTool("sox", {file, "-n", "stat"});
        ASSERT_EQ(stat.ExitCode, 0) << stat.Err;
        // One second of a half-scale tone comes back as one second of about that level.
        const auto field = [&](const std::string& aName) {
            // sox prints the stat report to the error stream. The number is read from behind the
            // first colon after the label, and a missing label gives -1, which lies outside both
            // tolerances below.
            const size_t at = stat.Err.find(aName);
            return at == std::string::npos ? -1.0 : std::stod(stat.Err.substr(stat.Err.find(':', at) + 1));
        };
        EXPECT_NEAR(field("Length (seconds)"), 1.0, 0.05);
        // The tolerance accepts about 0.294 to 0.414, which leaves room for lossy coding and
        // resampling.
        EXPECT_NEAR(field("RMS     amplitude"), 0.5 / std::sqrt(2.0), 0.06);
    }
}

}   // namespace
