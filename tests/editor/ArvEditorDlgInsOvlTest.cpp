/*
 * Works the dialog that inserts a source into a document or overlays it there, mostly through its
 * own controls. The fixture writes the settings first, because the dialog takes them from the
 * configuration file when it is built, and then hands over the rate and both lengths. Gaps are
 * typed in the unit on show, milliseconds or samples, while the getters answer in samples. The
 * tests go from modes and units over positions, lengths and mouse work to the preview callbacks
 * and the settings written on closing.
 */
#include "editor/ArvEditorDlgInsOvl.h"

#include "controls/VclxSpinEdit.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

const bool editorDlgInsOvlKeys =
    RegisterTxrKeys("arveditordlginsovl.txr", {"InsertCaption", "OverlayCaption", "ExecuteInsertion", "ExecuteOverlay",
                                               "InsertPosition", "OverlayPosition", "Samples", "Time", "Milliseconds",
                                               "overlay", "insertion", "PreviewCannotPlay", "ChooseAnotherPlayDevice"});
const bool editorDlgInsOvlWindow =
    RegisterTxrWindow("TWavEditorDlgInsOvl", [] { return std::make_unique<TWavEditorDlgInsOvl>(nullptr); });

// A 10 s document at 44,100 Hz and a 2 s source, shown in time mode, with the settings of a
// first start (the texts in the program's first language).
class InsOvlDialog : public testing::Test {
protected:
    // A failed ASSERT in here ends SetUp, and GoogleTest then skips the test body, so no test runs
    // on a half-prepared dialog.
    void SetUp() override
    {
        const std::string file = ConfigFileName();
        for (const char* key : {"FadeLog", "MakeLonger", "OverlayLeft", "OverlayRight"})
            ASSERT_TRUE(WriteBoolToFile(file, "EditorDlgInsOvl", key, true));
        for (const char* key : {"OverlayCrossFade", "OverlayMono"})
            ASSERT_TRUE(WriteBoolToFile(file, "EditorDlgInsOvl", key, false));
        for (const char* key : {"FadeInTime", "FadeOutTime"})
            ASSERT_TRUE(WriteIntToFile(file, "EditorDlgInsOvl", key, 1000));
        // Full volume: the settings test below gets 16384 for 50 percent.
        ASSERT_TRUE(WriteIntToFile(file, "EditorDlgInsOvl", "OverlayVolume", 32767));
        dlg = std::make_unique<TWavEditorDlgInsOvl>(nullptr);
        dlg->SetFrequency(44100);
        dlg->WavBufSize = 441000;
        dlg->InsBufSize = 88200;
        dlg->SetSampleMode(false);
        dlg->SetOverlayMode(false);
        // The drag test computes in pixels of the graph, so the window needs a real size and a
        // finished layout before a test begins.
        dlg->resize(600, 400);
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get(), PatienceMs));
    }
    // The numbers count in the unit the dialog is showing: 1000 means one second in time mode but
    // 1000 samples in sample mode. Set the mode first.
    void SetGaps(int aTop, int aEnd)
    {
        dlg->ui.sedTopGap->SetValue(aTop);
        dlg->ui.sedEndGap->SetValue(aEnd);
    }

    std::unique_ptr<TWavEditorDlgInsOvl> dlg;
};

TEST_F(InsOvlDialog, TheModeShowsItsControlsAndCaptions)
{
    EXPECT_FALSE(dlg->ui.EndPanel->isHidden());
    EXPECT_TRUE(dlg->ui.OverlayPanel->isHidden());
    EXPECT_EQ(dlg->ui.BtnOk->text(), "Einfügen");
    dlg->SetOverlayMode(true);
    EXPECT_TRUE(dlg->ui.rbOverlayFadeData->isChecked());
    EXPECT_TRUE(dlg->ui.EndPanel->isHidden());
    EXPECT_FALSE(dlg->ui.OverlayPanel->isHidden());
    EXPECT_EQ(dlg->ui.BtnOk->text(), "Überlagern");
    EXPECT_EQ(dlg->ui.lblPosition2->text(), dlg->ui.lblPosition->text());
    dlg->SetCanChangeOverlayMode(false);
    EXPECT_FALSE(dlg->ui.rbInsertFadeData->isEnabled());
    // A disabled button ignores the click, so the dialog stays in overlay mode.
    QTest::mouseClick(dlg->ui.rbInsertFadeData, Qt::LeftButton);
    EXPECT_TRUE(dlg->OverlayMode());
}

TEST_F(InsOvlDialog, SampleModeConvertsTheGapsBothWays)
{
    SetGaps(1000, 250);
    EXPECT_EQ(dlg->TopGap(), 44100);
    // The fields are rewritten and the gaps keep their length: 1000 ms are 44,100 samples and 250
    // ms are 11,025.
    dlg->SetSampleMode(true);
    EXPECT_EQ(dlg->ui.sedTopGap->Value(), 44100);
    EXPECT_EQ(dlg->ui.sedEndGap->Value(), 11025);
    EXPECT_EQ(dlg->EndGap(), 11025);
    EXPECT_EQ(dlg->ui.lblTopGapUnit->text(), "Samples");
    // Converting again would multiply 44,100 by 44.1 and show 1,944,810.
    dlg->SetSampleMode(true);   // no change: nothing to convert
    EXPECT_EQ(dlg->ui.sedTopGap->Value(), 44100);
    dlg->SetSampleMode(false);
    EXPECT_EQ(dlg->ui.sedTopGap->Value(), 1000);
    EXPECT_EQ(dlg->ui.lblPosUnit->text(), "Zeit");
}

TEST_F(InsOvlDialog, ThePositionFieldTakesValidPositionsOnly)
{
    struct TCase {
        bool SampleMode;
        const char* Text;
        bool Valid;
        int64_t Position;
    };
    // In time mode 1.5 s times 44,100 gives 66,150. In sample mode 441,000 less the gap of 41,000
    // leaves 400,000, which is still accepted, and one more is not.
    for (const TCase& c :
         {TCase{false, "0:01.500", true, 66150}, TCase{false, "1:x", false, 0}, TCase{true, "400000", true, 400000},
          TCase{true, "400001", false, 0}, TCase{true, "-5", false, 0}}) {
        SCOPED_TRACE(c.Text);
        dlg->SetSampleMode(c.SampleMode);
        SetGaps(c.SampleMode ? 41000 : 1000, 0);   // the last valid position is 400,000
        dlg->SetInsPosition(0);
        // Selects the old text so that the typed keys replace it. Real key events make the field
        // check its content as it does for a user.
        QTest::keyClick(dlg->ui.edPos, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dlg->ui.edPos, c.Text);
        EXPECT_EQ(dlg->ui.BtnOk->isEnabled(), c.Valid);
        if (c.Valid) {
            EXPECT_EQ(dlg->InsPosition(), c.Position);
        }
    }
}

TEST_F(InsOvlDialog, APositionPastTheLastPlaceComesBackWithTheNextGapChange)
{
    SetGaps(1000, 0);   // the last valid position is 396,900
    dlg->SetInsPosition(430000);
    EXPECT_FALSE(dlg->ui.BtnOk->isEnabled());
    // A gap of 500 ms is 22,050 samples, so the last valid position grows to 418,950. The 430,000
    // is still beyond it and is pulled back to that value.
    SetGaps(500, 0);
    EXPECT_EQ(dlg->InsPosition(), 441000 - 22050);
    EXPECT_TRUE(dlg->ui.BtnOk->isEnabled());
}

TEST_F(InsOvlDialog, GapsLongerThanTheSourceBlockAnInsertion)
{
    SetGaps(1000, 1000);   // together exactly the source: nothing left to insert
    EXPECT_FALSE(dlg->ui.lblError->isHidden());
    EXPECT_FALSE(dlg->ui.BtnOk->isEnabled());
    EXPECT_FALSE(dlg->ui.BtnPreview->isEnabled());
    dlg->SetOverlayMode(true);   // an overlay may be all fade
    EXPECT_TRUE(dlg->ui.lblError->isHidden());
    EXPECT_TRUE(dlg->ui.BtnOk->isEnabled());
    // 2500 ms of gaps exceed the source's 2000 ms, which is an error for an overlay too.
    SetGaps(1500, 1000);
    EXPECT_FALSE(dlg->ui.lblError->isHidden());
}

TEST_F(InsOvlDialog, TheGraphShowsTheLengthAfterwards)
{
    SetGaps(500, 250);
    dlg->SetInsPosition(44100);
    // Both gaps overlap the document, so they shorten the sum: 529,200 less 33,075 gives 496,125.
    EXPECT_EQ(dlg->TotalSize(), 441000 + 88200 - 22050 - 11025);
    dlg->SetOverlayMode(true);
    dlg->SetInsPosition(400000);
    // An overlay lengthens the document only where the source runs past its end: 488,200 against
    // 441,000.
    EXPECT_EQ(dlg->TotalSize(), 400000 + 88200);
    // The fixture starts with this box ticked, so the click turns it off and the document keeps
    // its own length.
    dlg->ui.cbOverlayFileMakeLonger->click();
    EXPECT_EQ(dlg->TotalSize(), 441000);
    // The label gives the position: 400,000 / 44,100 is 9.070 s.
    EXPECT_EQ(dlg->ui.InsLabel->text(), "00:09.070 Überlagerung");
}

TEST_F(InsOvlDialog, DraggingTheSourceMovesItAndAClickSetsTheNeedle)
{
    SetGaps(0, 0);
    // The graph has a margin of 8 pixels on either side, so w pixels stand for the total length.
    const int w = dlg->ui.GraphPanel->width() - 16;
    const int64_t total = dlg->TotalSize();
    QTest::mousePress(dlg->ui.InsPanel, Qt::LeftButton, {}, {2, 2});
    // A move event names no button of its own; the held left button goes in the argument after it.
    // The pointer travels w / 2 from the grab point, which is half the total length.
    QMouseEvent move(QEvent::MouseMove, QPointF(2 + w / 2, 2), dlg->ui.InsPanel->mapToGlobal(QPointF(2 + w / 2, 2)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(dlg->ui.InsPanel, &move);
    // The panel has followed the pointer by now, so its shift is taken off to release at the same
    // place on the screen.
    QTest::mouseRelease(dlg->ui.InsPanel, Qt::LeftButton, {}, {2 + w / 2 - (dlg->ui.InsPanel->x() - 8), 2});
    // One pixel covers total / w samples, and one more sample allows for rounding.
    EXPECT_NEAR(double(dlg->InsPosition()), double(total) / 2, double(total) / w + 1);
    // Never past the document's end less the fade-in.
    QTest::mousePress(dlg->ui.InsPanel, Qt::LeftButton, {}, {2, 2});
    // Two graph widths to the right, far beyond the last valid place. With no fade-in that place
    // is the document's end.
    QMouseEvent far(QEvent::MouseMove, QPointF(2 + 2 * w, 2), dlg->ui.InsPanel->mapToGlobal(QPointF(2 + 2 * w, 2)),
                    Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(dlg->ui.InsPanel, &far);
    QTest::mouseRelease(dlg->ui.InsPanel, Qt::LeftButton, {}, {2, 2});
    EXPECT_EQ(dlg->InsPosition(), 441000);

    QTest::mouseClick(dlg->ui.GraphPanel, Qt::LeftButton, {}, {8 + w / 4, dlg->ui.GraphPanel->height() - 2});
    EXPECT_NEAR(double(dlg->PreviewNeedle()), double(dlg->TotalSize()) / 4, double(dlg->TotalSize()) / w + 1);
    EXPECT_EQ(dlg->ui.NeedlePanel->x(), 8 + w / 4);
}

TEST_F(InsOvlDialog, PreviewStartsAfterItsTimerAndTheFirstCancelOnlyStopsIt)
{
    int started = 0, stopped = 0;
    dlg->OnStartPreview = [&] { ++started; };
    dlg->OnStopPreview = [&] { ++stopped; };
    SetGaps(100, 100);
    QTest::mouseClick(dlg->ui.BtnPreview, Qt::LeftButton);
    // The controls are locked at once by the click, while OnStartPreview comes later from the
    // event loop. That is why the count is waited for and these two are not.
    EXPECT_FALSE(dlg->ui.BtnOk->isEnabled());
    EXPECT_FALSE(dlg->ui.ParamPanel->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return started == 1; }, PatienceMs));
    QTest::mouseClick(dlg->ui.BtnCancel, Qt::LeftButton);
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped == 1; }, PatienceMs));
    EXPECT_TRUE(dlg->ui.BtnOk->isEnabled());
    EXPECT_TRUE(dlg->ui.ParamPanel->isEnabled());
    // With no preview running any more, the same button now closes the dialog.
    QTest::mouseClick(dlg->ui.BtnCancel, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(started, 1);
}

TEST_F(InsOvlDialog, SettingsAreWrittenOnCloseAndReadByTheNextDialog)
{
    SetGaps(700, 300);
    dlg->ui.cbFadeLog->setChecked(false);
    dlg->ui.rbOverlayCrossFade->setChecked(true);
    dlg->ui.cbMixRightChannel->setChecked(false);
    dlg->ui.sedOverlayVolume->SetValue(50);
    // Cancelling saves the settings as well. Half of 32767 is rounded to 16384.
    dlg->reject();
    EXPECT_EQ(ReadIntFromFile(ConfigFileName(), "EditorDlgInsOvl", "OverlayVolume", 0), 16384);
    // Built only after the first dialog has written, since the constructor does the reading.
    TWavEditorDlgInsOvl next(nullptr);
    EXPECT_EQ(next.ui.sedTopGap->Value(), 700);
    EXPECT_EQ(next.ui.sedEndGap->Value(), 300);
    EXPECT_FALSE(next.FadeLog());
    EXPECT_TRUE(next.OverlayVolumeCrossFade());
    EXPECT_TRUE(next.MixChannel(0));
    EXPECT_FALSE(next.MixChannel(1));
    EXPECT_EQ(next.OverlayVolume(), 16384);
    next.SetOverlayVolumeMode(volDB);
    // 20 * log10(16384 / 32767) is about -6.02, shown as -6.
    EXPECT_EQ(next.ui.sedOverlayVolume->Value(), -6);
    EXPECT_EQ(next.ui.lblOverlayVolumeUnit->text(), "dB");
}

TEST_F(InsOvlDialog, SettingsThatCannotBeWrittenAreReported)
{
    // A folder where the settings file should be: the file cannot be replaced.
    const std::string file = ConfigFileName();
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    QString warning;
    // Prepared before reject, because the warning is a modal box that holds up the call until it
    // is answered.
    AnswerNextModal([&](QWidget* aBox) {
        warning = qobject_cast<QMessageBox*>(aBox)->text();
        ClickMessageBox(aBox, QMessageBox::Ok);
    });
    dlg->reject();
    // Takes the folder away again so that later tests can write their settings file. remove
    // deletes a directory only when it is empty.
    std::filesystem::remove(file);
    EXPECT_TRUE(warning.contains(QString::fromStdString(file))) << warning.toStdString();
}

}   // namespace
