/*
 * Checks the pages for the three ways of encoding: the built-in MP3 library, the ZOD format and an
 * external MP3 program. A table of cases prepares the settings copy, fills the page, acts on it
 * like a user and then compares controls and copy. The tests after it go further: they run the
 * real saver, open the test windows, pick files and start an encoder program. The page is created
 * on first use, so a test changes the copy before it calls Page(). The MP3 library is bound for
 * the whole process, which is why it is bound afresh around each test.
 */
#include "setup/SetupEncoderPages.h"

#include "audiofiles/ArvLoadSaveExtern.h"
#include "audiofiles/WavSaveArvZOD.h"
#include "audiofiles/zod/ZodFrameEncoder.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "platform/MP3Encoder.h"
#include "samplestore/WavTmpDocument.h"
#include "setup/ArvSetupLameExe.h"
#include "setup/ArvSetupMP3TestForm.h"
#include "setup/ZodTestForm.h"
#include "support/AlsaTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>

namespace {

const bool setupEncoderPagesKeys =
    RegisterTxrKeys("arvsetup.txr", {"ErrMP3DLLNotAvailable", "dlgTitleSearchPathExMP3"});
const bool setupEncoderPagesWindow = RegisterTxrWindow("TSetupEncoderPages", [] {
    // Static, because the page goes on working with the record after the factory has returned.
    static TCfg copy;
    auto page = std::make_unique<TSetupEncoderPages>(copy, nullptr);
    page->Fill();
    return page;
});

// Used by the cut-off test: seven rates, each in stereo and mono, make fourteen files for one bit
// rate.
constexpr int ZodFileRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};

// The pages on a settings copy, shown, as the dialog fills them.
class SetupEncoderPages : public testing::Test {
public:
    // Some tests bind another library kind, and that choice would carry over to the next test. The
    // result is ignored here; tests that need the library check it themselves and skip.
    void SetUp() override { LoadMP3EncoderDll(1); }
    void TearDown() override { LoadMP3EncoderDll(1); }

    TSetupEncoderPages& Page()
    {
        // Created on the first call, so that settings a test has stored before are the ones the
        // page is filled with. Later calls return the same page and do not fill it again.
        if (!page) {
            page = std::make_unique<TSetupEncoderPages>(copy, nullptr);
            page->Fill();
            page->show();
        }
        return *page;
    }
    // Near the left edge: a box or radio button answers only on its mark and caption.
    static void Click(QAbstractButton* aButton)
    {
        QTest::mouseClick(aButton, Qt::LeftButton, {}, QPoint(4, aButton->height() / 2));
    }
    // Requires the exact text of an entry. If it is missing, the assertion leaves only this
    // helper, not the calling test, and the selection stays as it was.
    static void Choose(QComboBox* aBox, const char* aEntry)
    {
        const int i = aBox->findText(QString::fromUtf8(aEntry), Qt::MatchExactly);
        ASSERT_GE(i, 0) << aEntry;
        aBox->setCurrentIndex(i);
    }
    // The buttons are found by object name, for example rgUACkbps96 for 96 kbps. A rate without a
    // button gives a null pointer.
    QRadioButton* ZodRate(int aKbps)
    {
        return Page().ui.rgUACkbps->findChild<QRadioButton*>(QStringLiteral("rgUACkbps%1").arg(aKbps));
    }

    // Declared before the page and so destroyed after it, since the page writes into this record.
    TCfg copy;
    std::unique_ptr<TSetupEncoderPages> page;
};

// One case as three steps around the filling of the page: Stored before it, Act and Expect after
// it. NeedsLibrary makes the case skip where the MP3 library cannot be loaded.
struct TEdgeCase {
    const char* Name;
    bool NeedsLibrary;
    std::function<void(TCfg&)> Stored;                                  // before the page is filled
    std::function<void(SetupEncoderPages&, TSetupEncoderPages&)> Act;   // what the user does
    std::function<void(const TCfg&, TSetupEncoderPages&)> Expect;
};
void PrintTo(const TEdgeCase& c, std::ostream* os) { *os << c.Name; }

class SetupEncoderEdges : public SetupEncoderPages, public testing::WithParamInterface<TEdgeCase> {
public:
    // The body is a method of the fixture so that Act can be handed the fixture and use its Click
    // and Choose. The skip returns from this method only, which suffices because the test does
    // nothing after the call.
    void Run()
    {
        const TEdgeCase& c = GetParam();
        if (c.NeedsLibrary && !LoadMP3EncoderDll(1))
            GTEST_SKIP() << "no MP3 encoder library: " << MP3EncoderDllError();
        // Must come before Page(), as filling reads the copy and may correct it.
        c.Stored(copy);
        Page();
        c.Act(*this, *page);
        c.Expect(copy, *page);
    }
};

TEST_P(SetupEncoderEdges, ControlsAndCopyAgree) { Run(); }

// Takes any number of arguments by reference, so it fits the Act step of cases that only look at
// the filled page.
const auto Nothing = [](auto&...) {};

INSTANTIATE_TEST_SUITE_P(
    Table, SetupEncoderEdges,
    testing::Values(
        TEdgeCase{"RateOutsideTheListShows192AndStoresIt", true, [](TCfg& c) { c.MP3Encoder.kbps = 150; }, Nothing,
                  [](const TCfg& c, TSetupEncoderPages& p) {
                      // 150 is not in the list, so filling alone replaces it by 192, in the copy
                      // as well as on screen. The mono label shows half of that, 96.
                      EXPECT_EQ(p.ui.coboxMP3kbps->currentText(), "192 kbps");
                      EXPECT_EQ(c.MP3Encoder.kbps, 192);
                      EXPECT_EQ(p.ui.lblMP3mono->text(), "mono = 96 kbps");
                  }},
        TEdgeCase{
            "NoLibraryShowsWhyAndDisablesTheRates", false, [](TCfg&) { LoadMP3EncoderDll(2); }, Nothing,
            [](const TCfg&, TSetupEncoderPages& p) {
                // Asking for kind 2 leaves no library bound here, and the reason must appear on
                // the page.
                EXPECT_FALSE(p.ui.lblMP3light->isHidden());
                EXPECT_TRUE(p.ui.lblMP3light->text().contains(QString::fromStdString(MP3EncoderDllError())))
                    << p.ui.lblMP3light->text().toStdString();
                EXPECT_FALSE(p.ui.lblMP3light->text().startsWith(u'?'));
                // The list's type is written out because the controls have different classes, from
                // which no common element type could be deduced. These controls stay visible but
                // disabled.
                for (QWidget* w : std::initializer_list<QWidget*>{p.ui.coboxMP3kbps, p.ui.cbMP3crc, p.ui.BtnMP3studio,
                                                                  p.ui.BtnMP3high, p.ui.BtnMP3medium, p.ui.BtnMP3low,
                                                                  p.ui.BtnMP3test})
                    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
                // What only the library's VBR support makes useful is hidden altogether instead of
                // disabled.
                for (QWidget* w : std::initializer_list<QWidget*>{p.ui.cbMP3vbr, p.ui.mp3vbrPanel, p.ui.BtnMP3adaptive})
                    EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
                EXPECT_EQ(p.ui.MP3DLLVersion1->text(), "");
            }},
        TEdgeCase{"OurLibraryShowsItsVersionAndAddress", true, [](TCfg&) {}, Nothing,
                  [](const TCfg&, TSetupEncoderPages& p) {
                      const TMP3EncoderLibraryInfo info = MP3EncoderLibraryInfo();
                      EXPECT_TRUE(p.ui.lblMP3light->isHidden());
                      EXPECT_TRUE(p.ui.MP3DLLVersion1->text().startsWith("libmp3lame"))
                          << p.ui.MP3DLLVersion1->text().toStdString();
                      EXPECT_FALSE(info.Version.empty());
                      // The expected version comes from the library itself, so the test holds for
                      // whichever version is installed.
                      EXPECT_EQ(p.ui.MP3DLLVersion2->text().toStdString(), "Version " + info.Version);
                      EXPECT_TRUE(p.ui.MP3DLLVersion3->text().startsWith("http"))
                          << p.ui.MP3DLLVersion3->text().toStdString();
                      for (QWidget* w :
                           std::initializer_list<QWidget*>{p.ui.coboxMP3quality, p.ui.cbMP3vbr, p.ui.cbMP3jointstereo,
                                                           p.ui.coboxMP3resample, p.ui.BtnMP3adaptive})
                          EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
                  }},
        TEdgeCase{"VbrEntryTicksTheBoxAndAFixedRateUnticksIt", true, [](TCfg&) {},
                  [](SetupEncoderPages& t, TSetupEncoderPages& p) {
                      // The intermediate state is checked inside the action, since the next choice
                      // undoes it before Expect runs.
                      t.Choose(p.ui.coboxMP3kbps, "VBR");
                      EXPECT_TRUE(p.ui.cbMP3vbr->isChecked());
                      EXPECT_FALSE(p.ui.mp3vbrPanel->isHidden());
                      t.Choose(p.ui.coboxMP3kbps, "128 kbps");
                  },
                  [](const TCfg& c, TSetupEncoderPages& p) {
                      EXPECT_FALSE(p.ui.cbMP3vbr->isChecked());
                      EXPECT_TRUE(p.ui.mp3vbrPanel->isHidden());
                      EXPECT_FALSE(c.MP3Encoder.VBR);
                      EXPECT_EQ(c.MP3Encoder.kbps, 128);
                  }},
        TEdgeCase{"UntickingVbrReturnsToTheLastFixedRate", true,
                  [](TCfg& c) {
                      // The fixed rate of 224 stays in the copy while VBR is on and the list shows
                      // "VBR", so unticking the box has a rate to return to.
                      c.MP3Encoder.kbps = 224;
                      c.MP3Encoder.VBR = true;
                  },
                  [](SetupEncoderPages& t, TSetupEncoderPages& p) {
                      EXPECT_EQ(p.ui.coboxMP3kbps->currentText(), "VBR");
                      t.Click(p.ui.cbMP3vbr);
                  },
                  [](const TCfg& c, TSetupEncoderPages& p) {
                      EXPECT_EQ(p.ui.coboxMP3kbps->currentText(), "224 kbps");
                      EXPECT_FALSE(c.MP3Encoder.VBR);
                  }},
        TEdgeCase{"StudioPresetIsFixed320", true, [](TCfg& c) { c.MP3Encoder.VBR = true; },
                  [](SetupEncoderPages& t, TSetupEncoderPages& p) { t.Click(p.ui.BtnMP3studio); },
                  [](const TCfg& c, TSetupEncoderPages& p) {
                      // The case starts with VBR on, so the preset has to switch it off as well as
                      // set the rate.
                      EXPECT_EQ(p.ui.coboxMP3kbps->currentText(), "320 kbps");
                      EXPECT_EQ(c.MP3Encoder.kbps, 320);
                      EXPECT_FALSE(c.MP3Encoder.VBR);
                  }},
        TEdgeCase{"AdaptivePresetRaisesQualityAndCeiling", true,
                  [](TCfg& c) {
                      // Both values start on the poor side of the preset, which must move the
                      // quality from 8 to 4 and the ceiling from 128 to 192. The quality 4 is
                      // shown as "VBR 60%".
                      c.MP3Encoder.VBRQuality = 8;
                      c.MP3Encoder.VBRMaxkbps = 128;
                  },
                  [](SetupEncoderPages& t, TSetupEncoderPages& p) { t.Click(p.ui.BtnMP3adaptive); },
                  [](const TCfg& c, TSetupEncoderPages& p) {
                      EXPECT_TRUE(c.MP3Encoder.VBR);
                      EXPECT_EQ(c.MP3Encoder.VBRQuality, 4);
                      EXPECT_EQ(p.ui.coboxMP3vbrQuality->currentText(), "VBR 60%");
                      EXPECT_EQ(c.MP3Encoder.VBRMaxkbps, 192);
                  }},
        TEdgeCase{"ResampleEntryAndAutomatic", true, [](TCfg&) {},
                  [](SetupEncoderPages& t, TSetupEncoderPages& p) { t.Choose(p.ui.coboxMP3resample, "32000 Hz"); },
                  [](const TCfg& c, TSetupEncoderPages&) {
                      // Choosing a rate also ends the automatic choice; one without the other
                      // would leave the two settings contradicting each other.
                      EXPECT_FALSE(c.MP3Encoder.AutoFrequency);
                      EXPECT_EQ(c.MP3Encoder.ResampleFrequency, 32000);
                  }},
        TEdgeCase{"ZodFullRateDisablesTheRatesAndVbr", false, [](TCfg&) {},
                  [](SetupEncoderPages& t, TSetupEncoderPages& p) { t.Click(p.ui.cbUACfull); },
                  [](const TCfg& c, TSetupEncoderPages& p) {
                      // At full rate neither a bit rate nor VBR can be chosen, so both controls
                      // are disabled.
                      EXPECT_TRUE(c.FullRate);
                      EXPECT_FALSE(p.ui.rgUACkbps->isEnabled());
                      EXPECT_FALSE(p.ui.cbUACvbr->isEnabled());
                  }},
        TEdgeCase{"ZodRateOutsideTheListShows160", false,
                  [](TCfg& c) {
                      // Neither value survives the filling: 150 is not offered and becomes 160,
                      // and the automatic cut-off replaces 5000 by the one that belongs to 160
                      // kbps.
                      c.kbps = 150;
                      c.Lowpass = 5000;
                  },
                  Nothing,
                  [](const TCfg& c, TSetupEncoderPages& p) {
                      EXPECT_TRUE(p.ui.rgUACkbps->findChild<QRadioButton*>("rgUACkbps160")->isChecked());
                      EXPECT_EQ(c.kbps, 160);
                      EXPECT_EQ(c.Lowpass, ZodLowpassForBitrate(160, true));   // automatic when the page opens
                      EXPECT_EQ(p.ui.sedUAClowpass->Value(), c.Lowpass);
                      EXPECT_EQ(p.ui.lblUACmono->text(), "mono = 80 kbps");
                  }},
        TEdgeCase{"ZodCutOffTypedStaysWhileTheRateChanges", false, [](TCfg&) {},
                  [](SetupEncoderPages& t, TSetupEncoderPages& p) {
                      // Automatic is on when the page opens, so this click turns it off and frees
                      // the field for typing.
                      t.Click(p.ui.cbZODLowpassAuto);
                      EXPECT_TRUE(p.ui.sedUAClowpass->isEnabled());
                      p.ui.sedUAClowpass->SetValue(12000);
                      // With automatic off, a new rate must not recompute the cut-off: 12000 stays
                      // although the rate becomes 96.
                      t.Click(t.ZodRate(96));
                  },
                  [](const TCfg& c, TSetupEncoderPages&) {
                      EXPECT_EQ(c.kbps, 96);
                      EXPECT_EQ(c.Lowpass, 12000);
                  }},
        TEdgeCase{"ZodAdaptivePreset", false, [](TCfg& c) { c.FullRate = true; },
                  [](SetupEncoderPages& t, TSetupEncoderPages& p) { t.Click(p.ui.BtnUACadaptive); },
                  [](const TCfg& c, TSetupEncoderPages& p) {
                      // The case starts at full rate, which the preset must end. It fixes the rate
                      // at 256, so the rate buttons are disabled while the VBR box stays usable.
                      EXPECT_EQ(c.kbps, 256);
                      EXPECT_TRUE(c.VBR);
                      EXPECT_FALSE(c.FullRate);
                      EXPECT_TRUE(p.ui.cbZODLowpassAuto->isChecked());
                      EXPECT_EQ(c.Lowpass, ZodLowpassForBitrate(256, true));
                      EXPECT_FALSE(p.ui.rgUACkbps->isEnabled());
                      EXPECT_TRUE(p.ui.cbUACvbr->isEnabled());
                  }},
        TEdgeCase{"ExternDefaultsKeepAProgramThatExists", false,
                  [](TCfg& c) {
                      // A path that exists on the system, so the button has a reason to keep it
                      // while resetting the other fields.
                      c.MP3Extern.FileName = "/bin/sh";
                      c.MP3Extern.MonoParams = "junk";
                      c.MP3Extern.Visible = false;
                  },
                  [](SetupEncoderPages& t, TSetupEncoderPages& p) { t.Click(p.ui.BtnDefExMP3); },
                  [](const TCfg& c, TSetupEncoderPages& p) {
                      // The expected record is the set of defaults with only the program put back.
                      // Comparing it whole also catches a field that was not reset.
                      TCfgMP3Extern defaults;
                      SetMP3ExternDefaults(defaults);
                      defaults.FileName = "/bin/sh";
                      EXPECT_EQ(c.MP3Extern, defaults);
                      EXPECT_EQ(p.ui.edExMP3ParamsMono->text().toStdString(), defaults.MonoParams);
                      EXPECT_TRUE(p.ui.cbExMP3Visible->isChecked());
                  }},
        TEdgeCase{"ExternFieldsStoreEveryChange", false, [](TCfg&) {},
                  [](SetupEncoderPages& t, TSetupEncoderPages& p) {
                      // Real key presses are sent, because each change of the field has to reach
                      // the copy without a separate confirmation.
                      p.ui.edExMP3ParamsOptions->clear();
                      QTest::keyClicks(p.ui.edExMP3ParamsOptions, "--preset standard");
                      t.Click(p.ui.cbExMP3AsDefault);
                  },
                  [](const TCfg& c, TSetupEncoderPages&) {
                      EXPECT_EQ(c.MP3Extern.OptionParams, "--preset standard");
                      EXPECT_TRUE(c.MP3Extern.Default);
                  }}),
    [](const auto& info) { return std::string(info.param.Name); });

// The cut-off the page stores for each of its rates makes the saver code, at every rate a ZOD
// file can have, the same bands the codec test chooses by itself.
TEST_F(SetupEncoderPages, AutomaticCutOffCodesTheBandsTheTestChooses)
{
    TTempDir dir;
    for (const int kbps : TSetupEncoderPages::ZodRates) {
        // Clicking the rate makes the page store its automatic cut-off in the copy. That single
        // value then serves all fourteen files, although it was worked out from the bit rate
        // alone.
        Click(ZodRate(kbps));
        ASSERT_EQ(copy.kbps, kbps);
        for (const int rate : ZodFileRates)
            for (const bool stereo : {true, false}) {
                // A fresh saver for each file, so nothing carries over; all settings are given
                // before Open(), after which the number of bands is read.
                TWavSaveArvZOD saver;
                saver.SetFrequency(rate);
                saver.SetStereo(stereo);
                saver.SetkBitrate(stereo ? kbps : kbps / 2);   // a mono file gets half the rate
                saver.SetLowpassFilter(copy.Lowpass);
                ASSERT_TRUE(saver.Open(dir.File("a.arv"))) << saver.ErrorText();
                // Half the rate goes into both sides of the comparison for mono: at 96 kbps the
                // saver and the codec test are both asked for 48.
                EXPECT_EQ(saver.NumSubBands(), ZodSubBandsForBitrate(rate, stereo ? kbps : kbps / 2, stereo))
                    << kbps << " kbps, " << rate << " Hz, " << (stereo ? "stereo" : "mono");
                saver.Close();
            }
    }
}

// The test buttons open their windows on the document's file with the copy's settings.
TEST_F(SetupEncoderPages, ZodTestGetsTheCopysSettingsAndTheAutomaticCutOffAsNone)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig config;
    // Playback is led into a file, so the test window needs no sound card.
    config.Use(TAlsaTestConfig::DefaultIntoFile(config.File("played.raw")));
    TTempDir dir;
    const std::string sample = dir.File("sample.wav");
    ASSERT_EQ(SoxTone(sample, 44100, 2, 1).ExitCode, 0);
    // Set before Page() is first called, so the page is filled with them.
    copy.kbps = 96;
    copy.PlaybackDevice = -1;
    Page().SetDocumentFileName(sample);
    // Shows that the window opened at all; otherwise the checks inside the handler would be
    // skipped unnoticed.
    bool seen = false;
    AnswerNextModal([&](QWidget* w) {
        auto* form = qobject_cast<TUAC_TestForm*>(w);
        ASSERT_NE(form, nullptr);
        seen = true;
        EXPECT_EQ(form->DevNr(), -1);
        EXPECT_EQ(form->findChild<TVclxSpinEdit*>("sedKBPS")->Value(), 96);
        // The automatic cut-off must reach the window as its own automatic choice, not as a fixed
        // number of bands.
        EXPECT_TRUE(form->findChild<QCheckBox*>("cbSubbBandAuto")->isChecked());
        // Called through the base class, where reject() is public. It closes the window so that
        // the click below can return.
        static_cast<QDialog*>(form)->reject();
    });
    Click(page->ui.BtnUACtest);
    EXPECT_TRUE(seen);
}

TEST_F(SetupEncoderPages, Mp3TestAsksForASampleWhenTheDocumentHasNone)
{
    if (!LoadMP3EncoderDll(1))
        GTEST_SKIP() << "no MP3 encoder library: " << MP3EncoderDllError();
    ARV_SKIP_UNLESS_TOOLS("sox");
    TTempDir dir;
    const std::string sample = dir.File("chosen.wav");
    ASSERT_EQ(SoxTone(sample, 44100, 2, 1).ExitCode, 0);
    copy.PathLoad = dir.Path().string() + "/";
    copy.PlaybackDevice = 3;
    // This file was never created, so the page has a name but no usable document and must ask for
    // a sample.
    Page().SetDocumentFileName(dir.File("gone.wav"));
    std::string offeredFolder;
    bool seen = false;
    // The file dialog first, then the test window.
    std::function<void(QWidget*)> answer = [&](QWidget* w) {
        // Two windows open one after the other, and the type of the window tells which step this
        // is.
        if (auto* files = qobject_cast<QFileDialog*>(w)) {
            EXPECT_EQ(files->objectName(), "odlg");
            offeredFolder = files->directory().absolutePath().toStdString();
            ChooseFileInDialog(files, QString::fromStdString(sample));
            // A queued answer serves one window only, so the handler queues itself again for the
            // test window. It is a named std::function because a lambda cannot refer to itself.
            AnswerNextModal(answer);
            return;
        }
        auto* form = qobject_cast<TArvSetupMP3TestForm*>(w);
        ASSERT_NE(form, nullptr) << w->metaObject()->className();
        seen = true;
        EXPECT_EQ(form->DevNr(), 3);
        static_cast<QDialog*>(form)->reject();
    };
    AnswerNextModal(answer);
    Click(page->ui.BtnMP3test);
    // The stored folder ends with a slash and the dialog's path does not, so the comparison uses
    // the path without one.
    EXPECT_EQ(offeredFolder, dir.Path().string());
    EXPECT_TRUE(seen);
    EXPECT_EQ(page->DocumentFileName(), sample);   // kept for the next test
}

// A title typed in double quotes passes the command-line editor and reaches the encoder program
// as one argument.
TEST_F(SetupEncoderPages, QuotedTitleReachesLameAsOneArgument)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "sox", "mid3v2");
    TTempDir dir;
    const std::string source = dir.File("source.wav"), target = dir.File("song.mp3");
    ASSERT_EQ(SoxTone(source, 44100, 2, 1).ExitCode, 0);
    Page().ui.edExMp3FileName->setText(QStringLiteral("lame"));
    // The two blanks between "With" and "Blanks" would shrink to one if the text were split and
    // joined again. The second option makes lame write only the tag version that mid3v2 reads.
    page->ui.edExMP3ParamsOptions->setText(QStringLiteral("--tt \"Title With  Blanks\" --id3v2-only"));
    AnswerNextModal([](QWidget* w) {
        auto* editor = qobject_cast<TArvSetupLameExeForm*>(w);
        ASSERT_NE(editor, nullptr);
        QTest::mouseClick(editor->BtnOk, Qt::LeftButton);
    });
    Click(page->ui.BtnExMP3Wizard);
    // Passing through the editor and pressing OK without a change must give back the same text,
    // quotes included.
    EXPECT_EQ(copy.MP3Extern.OptionParams, "--tt \"Title With  Blanks\" --id3v2-only");

    TWav wav;
    wav.Stereo = true;
    // A minimal progress receiver that returns true for each report; the run is expected to end as
    // Done.
    class : public TProgressSink {
    public:
        bool Report(const TTaskProgress&) override { return true; }
    } sink;
    const TTaskResult result = RunExternMP3EncoderRun(source, target, wav, copy.MP3Extern, sink);
    ASSERT_EQ(result.Outcome(), TTaskOutcome::Done) << result.Reason();
    const TToolResult tags = RunTool("mid3v2", {"-l", target});
    // The title is read from the finished file, which proves how the program received its
    // arguments and not just how the line was stored.
    EXPECT_NE(tags.Out.find("TIT2=Title With  Blanks\n"), std::string::npos) << tags.Out << tags.Err;
}

// The external program may be any executable file.
TEST_F(SetupEncoderPages, ProgramPickerOffersExecutablesOfAnyName)
{
    TTempDir dir;
    const std::string program = dir.File("my-encoder");
    WriteFileBytes(program, "#!/bin/sh\n");
    // The name has no extension, so the right to execute is the only thing that marks it as a
    // program; notes.txt lacks that right.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    WriteFileBytes(dir.File("notes.txt"), "text");
    copy.MP3Extern.FileName = program;
    // Queued before the click. The shared result is filled in when the dialog opens and is read
    // afterwards.
    const auto offered = AnswerFileDialog(QStringLiteral("dlgExMp3"), program);
    Click(Page().ui.BtnExMp3);
    EXPECT_TRUE(offered->Offered);
    EXPECT_EQ(offered->Folder, dir.Path().string());
    EXPECT_EQ(copy.MP3Extern.FileName, program);
    // The dialog filters by the right to execute and not by a name pattern, so any program name is
    // accepted.
    EXPECT_TRUE(page->ui.dlgExMp3->filter().testFlag(QDir::Executable));
    // Searching backwards from position 0 tests only the first character: the title must not begin
    // with "#".
    EXPECT_EQ(page->ui.dlgExMp3->windowTitle().toStdString().rfind('#', 0), std::string::npos);
}

// Closing binds the library kind the pages were filled with again.
TEST_F(SetupEncoderPages, ClosingBindsTheNotedLibraryAgain)
{
    if (!LoadMP3EncoderDll(1))
        GTEST_SKIP() << "no MP3 encoder library: " << MP3EncoderDllError();
    // Filling the page makes it note the kind bound at this moment, which is 1.
    Page();
    LoadMP3EncoderDll(2);
    // Makes sure that the binding really was lost, with 0 for no library; otherwise the check
    // after Closing() would prove nothing.
    ASSERT_EQ(GetMP3EncoderDllType(), 0);
    page->Closing();
    EXPECT_EQ(GetMP3EncoderDllType(), 1);
}

}   // namespace
