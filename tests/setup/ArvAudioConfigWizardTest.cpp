#include "setup/ArvAudioConfigWizard.h"

#include "controls/TxtRscAdapter.h"
#include "setup/DlgSetupFixture.h"
#include "support/AlsaTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/SoundTestServers.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>

namespace {

// Next until Page shows (the device pages in between are taken as they are filled).
bool NextUntil(TAudioConfigWizardForm& aForm, QWidget* aPage)
{
    for (int step = 0; step < 6 && aForm.pgc->currentWidget() != aPage; ++step)
        ClickButton(aForm.BtnNext);
    return aForm.pgc->currentWidget() == aPage;
}

// The twelve formats run on both devices until each has one that passes, or all failed.
bool TestsEnded(TAudioConfigWizardForm& aForm, int aPatienceMs)
{
    return QTest::qWaitFor([&] { return aForm.TestSuggestPanel->isVisible(); }, aPatienceMs);
}

QString WizardText(const char* aKey) { return TTxtRscAdapter(nullptr, "arvaudioconfigwizard.txr").Text(aKey); }

struct WizardServerCase {
    const char* Name;
    int Kind;
    bool WizardDone;   // finished once before: the proposal is the current settings
    // What the series finds and the last page stores.
    int PlaybackFrequency, PlayBits, RecordFrequency, RecordBits;
};

void PrintTo(const WizardServerCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class AudioConfigWizardSeries : public testing::TestWithParam<WizardServerCase> {};

}   // namespace

// On each kind of device the series ends at the first format that passes, the proposal is
// confirmed by one more test of each device, and the last page hands the formats back: 44.1 kHz
// playback is proposed as the automatic rate, and a 24-bit recording that also passes at 16
// bits is proposed with 16. Once the wizard has been finished, the proposal is what is set.
TEST_P(AudioConfigWizardSeries, FindsTheFirstFormatEachDeviceKeepsAndStoresIt)
{
    const WizardServerCase& c = GetParam();
    if (const std::string why = c.Kind == 2 ? JackServerMissing() : PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultThroughPulse());
    TAudioConfigWizardForm form(nullptr);
    form.Cfg.DriverMode = uint8_t(c.Kind);
    form.Cfg.PlaybackDevice = form.Cfg.RecorderDevice = -1;
    form.Cfg.Mixer = false;
    form.Cfg.DeviceWizardOk = c.WizardDone;
    form.Cfg.PlaybackFrequency = form.Cfg.Frequency = 48000;
    form.Cfg.PlayBits = form.Cfg.Bits = 16;
    form.show();
    ASSERT_TRUE(NextUntil(form, form.tsTest));
    ASSERT_TRUE(TestsEnded(form, 60000));
    EXPECT_FALSE(form.PlayMemo->toPlainText().contains(WizardText("Error")))
        << form.PlayMemo->toPlainText().toStdString();
    EXPECT_FALSE(form.RecordMemo->toPlainText().contains(WizardText("Error")))
        << form.RecordMemo->toPlainText().toStdString();
    ClickButton(form.BtnNext);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.pgc->currentWidget() == form.tsSave; }, PatienceMs))
        << "the proposal passes its confirmation";
    ClickButton(form.BtnNext);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Cfg.PlaybackFrequency, c.PlaybackFrequency);
    EXPECT_EQ(form.Cfg.PlayBits, c.PlayBits);
    EXPECT_TRUE(form.Cfg.PlayStereo);
    EXPECT_EQ(form.Cfg.Frequency, c.RecordFrequency);
    EXPECT_EQ(form.Cfg.Bits, c.RecordBits);
    EXPECT_TRUE(form.Cfg.Stereo);
    EXPECT_EQ(form.Cfg.DriverMode, c.Kind);
}

INSTANTIATE_TEST_SUITE_P(Table, AudioConfigWizardSeries,
                         testing::Values(WizardServerCase{"PcmThroughPulse", 0, false, 0, 24, 44100, 16},
                                         WizardServerCase{"SoundServer", 1, false, 0, 24, 44100, 16},
                                         WizardServerCase{"LowLatency", 2, false, 0, 24, 44100, 16},
                                         WizardServerCase{"SoundServerFinishedBefore", 1, true, 48000, 16, 48000, 16}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// Devices that are not there fail all twelve formats: both memos end in the error, the proposal
// keeps the current settings, and Cancel leaves the caller's settings as they were.
TEST(AudioConfigWizard, MissingDevicesFailEveryFormatAndCancelChangesNothing)
{
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultDiscards());
    TCfg cfg;
    cfg.DriverMode = 0;
    cfg.PlaybackDevice = cfg.RecorderDevice = 99;
    cfg.Mixer = false;
    cfg.PlaybackFrequency = 48000;
    cfg.PlayBits = 16;
    cfg.Frequency = 22050;
    cfg.Bits = 24;
    const TCfg before = cfg;
    bool answered = false;
    AnswerNextModal([&](QWidget* aWindow) {
        auto* form = qobject_cast<TAudioConfigWizardForm*>(aWindow);
        ASSERT_NE(form, nullptr);
        ClickButton(form->rbDirectX);   // changed, and dropped with the cancel
        ClickButton(form->rbMMSystem);
        ASSERT_TRUE(NextUntil(*form, form->tsTest));
        ASSERT_TRUE(TestsEnded(*form, 20000));
        for (QPlainTextEdit* memo : {form->PlayMemo, form->RecordMemo})
            EXPECT_TRUE(memo->toPlainText().endsWith(WizardText("Error"))) << memo->toPlainText().toStdString();
        EXPECT_EQ(form->cbxPlayFrequency->currentText(), "48000");
        EXPECT_EQ(form->cbxPlayBits->currentText(), "16");
        EXPECT_EQ(form->cbxRecordFrequency->currentText(), "22050");
        EXPECT_EQ(form->cbxRecordBits->currentText(), "24");
        answered = true;
        ClickButton(form->BtnCancel);
    });
    EXPECT_FALSE(ExecuteAudioConfigWizard(nullptr, cfg));
    EXPECT_TRUE(answered);
    EXPECT_TRUE(cfg == before);
}

// The first page has nothing before it: Back is off there and on everywhere after it.
TEST(AudioConfigWizard, BackIsOffOnTheFirstPageOnly)
{
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultDiscards());
    TAudioConfigWizardForm form(nullptr);
    form.Cfg.DriverMode = 0;
    form.Cfg.Mixer = false;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, PatienceMs));
    EXPECT_FALSE(form.BtnPrev->isEnabled());
    ClickButton(form.BtnNext);
    ASSERT_EQ(form.pgc->currentIndex(), 1);
    EXPECT_TRUE(form.BtnPrev->isEnabled());
    ClickButton(form.BtnPrev);
    EXPECT_EQ(form.pgc->currentIndex(), 0);
    EXPECT_FALSE(form.BtnPrev->isEnabled());
}
