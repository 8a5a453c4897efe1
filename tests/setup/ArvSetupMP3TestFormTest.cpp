#include "setup/ArvSetupMP3TestForm.h"
#include "support/AlsaTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

namespace {

const bool setupMP3TestKeys = RegisterTxrKeys("arvsetup.txr", {"FileFails", "NoMP3Encoder", "MP3EncoderRefuses",
                                                               "MP3EncoderFails", "NoMP3Decoder", "DeviceFails"});
const bool setupMP3TestWindow =
    RegisterTxrWindow("TArvSetupMP3TestForm", [] { return std::make_unique<TArvSetupMP3TestForm>(nullptr); });

constexpr int Rate = 44100;

// The real libraries and tools, and a playback device that writes what it plays into a file.
class MP3TestForm : public testing::Test {
protected:
    void SetUp() override
    {
        ARV_SKIP_UNLESS_TOOLS("sox", "lame");
        if (!LoadMP3EncoderDll(1))
            GTEST_SKIP() << "no MP3 encoder library: " << MP3EncoderDllError();
        std::string why;
        if (!TMP3Decoder::Open(2, why))
            GTEST_SKIP() << "no MP3 decoder library: " << why;
        config.Use(TAlsaTestConfig::DefaultIntoFile(Captured()));
    }

    std::string Captured() const { return config.File("played.raw"); }

    // A 440 Hz tone at half scale, made by sox.
    std::string Wav(const std::string& aName, int aChannels, double aSeconds)
    {
        const std::string file = dir.File(aName);
        const TToolResult r = SoxTone(file, Rate, aChannels, aSeconds);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        return file;
    }

    std::string Mp3(const std::string& aName, int aChannels, double aSeconds)
    {
        const std::string file = dir.File(aName);
        const TToolResult r = RunTool("lame", {"--quiet", "-b", "128", Wav(aName + ".wav", aChannels, aSeconds), file});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        return file;
    }

    // Loads and starts the way the settings dialog has the window do it.
    static void Start(TArvSetupMP3TestForm& aForm, const std::string& aFile, const TCfgMP3Encoder& aSettings)
    {
        aForm.SetDevNr(-1);
        aForm.SetupTest(aFile, aSettings);
        ASSERT_TRUE(QTest::qWaitFor([&] { return aForm.BtnPlay->isChecked(); }, PatienceMs))
            << aForm.ReasonLabel->text().toStdString();
    }

    static bool WaitUntilReleased(TArvSetupMP3TestForm& aForm)
    {
        return QTest::qWaitFor([&] { return !aForm.BtnPlay->isChecked(); }, PatienceMs);
    }

    TTempDir dir;
    TAlsaTestConfig config;
};

struct EndCase {
    const char* Name;
    bool FromMp3;
    int Channels;
    bool VBR;
    int VBRQuality;
    int OutRate;   // the encoder's output rate, which the device plays at
    const char* Mode;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.Name; }

class MP3TestFormToTheEnd : public MP3TestForm, public testing::WithParamInterface<EndCase> {};

// The whole file is encoded, decoded and played; the end releases BtnPlay and gives BtnLoad back,
// and the device heard the tone itself, on both channels.
TEST_P(MP3TestFormToTheEnd, PlaysTheFileAndRestoresTheButtons)
{
    const EndCase& c = GetParam();
    const std::string file = c.FromMp3 ? Mp3("tone.mp3", c.Channels, 1.0) : Wav("tone.wav", c.Channels, 1.0);
    TCfgMP3Encoder settings;
    settings.kbps = 128;
    settings.VBR = c.VBR;
    settings.VBRQuality = c.VBRQuality;
    settings.AutoFrequency = false;
    settings.ResampleFrequency = c.OutRate;
    TArvSetupMP3TestForm form;
    Start(form, file, settings);
    EXPECT_FALSE(form.BtnLoad->isEnabled());
    ASSERT_TRUE(WaitUntilReleased(form));

    EXPECT_TRUE(form.ReasonLabel->text().isEmpty()) << form.ReasonLabel->text().toStdString();
    EXPECT_TRUE(form.BtnLoad->isEnabled());
    EXPECT_TRUE(form.BtnPlay->isEnabled());
    EXPECT_FALSE(form.PlayTimer->isActive());
    EXPECT_EQ(form.ModeLabel->text().toStdString(), c.Mode);
    EXPECT_EQ(form.FrequencyLabel->text(), QStringLiteral("%1 Hz").arg(c.OutRate));
    if (!c.VBR) {
        EXPECT_EQ(form.kbpsLabel->text().toStdString(), "128 kbps");
    }
    EXPECT_GE(form.Frames(), (Rate + 1151) / 1152) << "fewer frames than one second needs";
    EXPECT_EQ(form.FramesLabel->text(), QStringLiteral("%1 frames").arg(form.Frames()));
    EXPECT_EQ(form.StreamChannels(), c.Channels) << "the file's channels are what the encoder is given";

    // The device plays two channels; a tone encoded at the wrong pitch or speed fails here.
    const std::string raw = ReadFileBytes(Captured());
    ASSERT_GE(raw.size(), size_t(c.OutRate) * 4 / 2) << "the device was given less than half the file";
    std::vector<int16_t> pcm(raw.size() / 2);
    std::memcpy(pcm.data(), raw.data(), pcm.size() * 2);
    std::vector<float> left, right;
    for (size_t i = size_t(c.OutRate) / 10; i < size_t(c.OutRate) / 2; ++i) {
        left.push_back(float(pcm[2 * i]) / 32768.0f);
        right.push_back(float(pcm[2 * i + 1]) / 32768.0f);
    }
    EXPECT_GT(SineSnrDb(left, 440, c.OutRate), 20.0);
    EXPECT_GT(SineSnrDb(right, 440, c.OutRate), 20.0);
    if (c.Channels == 1) {
        EXPECT_EQ(MaxAbsDiff(left, right), 0.0) << "a mono stream gives both device channels the same";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MP3TestFormToTheEnd,
                         testing::Values(EndCase{"StereoWaveCBR", false, 2, false, 4, 44100, "CBR"},
                                         EndCase{"StereoMP3CBR", true, 2, false, 4, 44100, "CBR"},
                                         EndCase{"MonoWaveCBR", false, 1, false, 4, 44100, "CBR"},
                                         EndCase{"StereoWaveVBR3", false, 2, true, 3, 44100, "VBR[3] (70%)"},
                                         // The end is found at the file's rate, not the device's.
                                         EndCase{"ResampledTo32000", false, 2, false, 4, 32000, "CBR"}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// Moving the scroll bar while playing pauses at once; 500 ms after the last move playing goes on
// from the place the bar points to.
TEST_F(MP3TestForm, ScrollBarPausesJumpsAndResumes)
{
    TArvSetupMP3TestForm form;
    Start(form, Wav("long.wav", 2, 6.0), TCfgMP3Encoder{});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form.FrequencyLabel->text().endsWith(QStringLiteral(" Hz")); }, PatienceMs))
        << form.ReasonLabel->text().toStdString();

    form.ScrollBar->setValue(20);
    EXPECT_FALSE(form.BtnPlay->isChecked());
    EXPECT_FALSE(form.BtnPlay->isEnabled());
    EXPECT_FALSE(form.PlayTimer->isActive());
    // A second move while paused restarts the wait and keeps the resume.
    form.ScrollBar->setValue(50);
    EXPECT_TRUE(form.SeekTimer->isActive());
    EXPECT_EQ(form.SeekTimer->interval(), 500);
    EXPECT_EQ(form.ProgressLabel->text().toStdString(), "3 s");

    ASSERT_TRUE(QTest::qWaitFor([&] { return form.BtnPlay->isChecked(); }, PatienceMs));
    EXPECT_TRUE(form.BtnPlay->isEnabled());
    EXPECT_FALSE(form.SeekTimer->isActive());
    // The bar follows the device again, counted from the jump's target.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form.ScrollBar->value() != 50 || !form.BtnPlay->isChecked(); }, PatienceMs));
    EXPECT_GT(form.ScrollBar->value(), 50);
    ASSERT_TRUE(WaitUntilReleased(form));
    EXPECT_TRUE(form.BtnLoad->isEnabled());
}

struct RefusalCase {
    const char* Name;
    bool UnbindEncoder;
    bool DeviceMissing;
    int VBRQuality;   // with VBR; below 0 the encoder refuses the stream
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.Name; }

class MP3TestFormRefusal : public MP3TestForm, public testing::WithParamInterface<RefusalCase> {
protected:
    void TearDown() override { LoadMP3EncoderDll(1); }
};

// Whatever stops the test from playing, BtnPlay comes up, BtnLoad works again and the user reads
// why.
TEST_P(MP3TestFormRefusal, ReleasesPlayAndSaysWhy)
{
    const RefusalCase& c = GetParam();
    const std::string file = Wav("tone.wav", 2, 1.0);
    if (c.DeviceMissing)
        config.Use("pcm.!default { type hw card 31 }\n");
    std::string reason;
    if (c.UnbindEncoder) {
        ASSERT_FALSE(LoadMP3EncoderDll(2));
        reason = MP3EncoderDllError();
        ASSERT_FALSE(reason.empty());
    }
    TCfgMP3Encoder settings;
    settings.VBR = c.VBRQuality != 4;
    settings.VBRQuality = c.VBRQuality;
    TArvSetupMP3TestForm form;
    form.SetDevNr(-1);
    form.SetupTest(file, settings);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.ReasonLabel->text().isEmpty(); }, PatienceMs));
    EXPECT_FALSE(form.BtnPlay->isChecked());
    EXPECT_TRUE(form.BtnPlay->isEnabled());
    EXPECT_TRUE(form.BtnLoad->isEnabled());
    EXPECT_FALSE(form.PlayTimer->isActive());
    EXPECT_FALSE(form.ReasonLabel->text().isEmpty());
    EXPECT_TRUE(form.ReasonLabel->text().contains(QString::fromStdString(reason)));
    // Once the cause is gone, the same window plays.
    LoadMP3EncoderDll(1);
    if (c.DeviceMissing)
        config.Use(TAlsaTestConfig::DefaultDiscards());
    form.SetupTest(file, TCfgMP3Encoder{});
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Frames() > 0 && form.BtnPlay->isChecked(); }, PatienceMs))
        << form.ReasonLabel->text().toStdString();
    EXPECT_TRUE(form.ReasonLabel->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, MP3TestFormRefusal,
                         testing::Values(RefusalCase{"EncoderKindBoundToNothing", true, false, 4},
                                         RefusalCase{"StreamInitRefused", false, false, -1},
                                         RefusalCase{"DeviceWillNotOpen", false, true, 4}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// A file no loader opens leaves BtnPlay disabled; at start-up the open dialog is offered instead,
// in the test file's folder.
TEST_F(MP3TestForm, UnreadableFileOffersTheOpenDialog)
{
    const std::string bad = dir.File("noise.wav");
    WriteFileBytes(bad, "not a wave file at all");
    TArvSetupMP3TestForm form;
    EXPECT_FALSE(form.LoadFile(bad));
    EXPECT_FALSE(form.BtnPlay->isEnabled());
    EXPECT_FALSE(form.ReasonLabel->text().isEmpty());

    const std::string good = Wav("good.wav", 2, 1.0);
    const auto answer = AnswerFileDialog(QStringLiteral("odlg"), good);
    form.SetupTest(bad, TCfgMP3Encoder{});
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer->Offered && form.BtnPlay->isEnabled(); }, PatienceMs));
    EXPECT_EQ(answer->Folder, dir.Path().string());
    EXPECT_FALSE(form.BtnPlay->isChecked());
    EXPECT_TRUE(form.ReasonLabel->text().isEmpty());
}

}   // namespace
