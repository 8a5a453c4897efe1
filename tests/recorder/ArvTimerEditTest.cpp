/*
 * Works the timer editor through its real controls and checks both what it shows and what it
 * writes to the timer list. Most tests fill the list of a TEditorRig, build the rows and then
 * click, type or scroll; edits reach the list at once, and OK is held back while a field is
 * invalid. The clock is fixed, so expected dates can be written out. The last tests cover the
 * placing of pop-up windows and the clock window by itself.
 */
#include "recorder/ArvTimerEdit.h"

#include "foundation/ArvCfg.h"
#include "foundation/Txtrsc.h"
#include "recorder/ArvTimerEditOne.h"
#include "recorder/ArvTimerEditDate.h"
#include "recorder/ArvTimerEditTime.h"
#include "support/ModalAnswers.h"
#include "support/TxrCoverage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

namespace {

// The constant is there so that the registration runs while the program's static objects are set
// up; its value is not read here.
const bool timerEditKeys = RegisterTxrKeys(
    "arvtimer.txr", {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Error", "Timer",
                     "ErrInvalidFileName", "ErrInvalidStartStop", "ErrOverlappingTimers", "ErrTimerDisabledAfterError",
                     "ErrTimerListNotWritten", "ErrInvalidFrequencyMP3", "ErrInvalidPrefix", "PleaseEnterURL"});
const bool timerEditWindow =
    RegisterTxrWindow("TArvTimerEditForm", [] { return std::make_unique<TArvTimerEditForm>(nullptr); });
const bool timerRowWindow =
    RegisterTxrWindow("TArvTimerEditOneForm", [] { return std::make_unique<TArvTimerEditOneForm>(nullptr); });
const bool timerDateWindow =
    RegisterTxrWindow("TArvTimerEditDateForm", [] { return std::make_unique<TArvTimerEditDateForm>(nullptr); });
const bool timerTimeWindow =
    RegisterTxrWindow("TArvTimerEditTimeForm", [] { return std::make_unique<TArvTimerEditTimeForm>(nullptr); });

// Expected values below follow from this moment: the next full minute is 10:16, and today is
// 2026-12-15. A TDateTime counts in days, so EditorNow - 2 is two days earlier.
const TDateTime EditorNow = EncodeDateTime(2026, 12, 15, 10, 15, 23, 400);

// The editor on a list of the test's own, its rows built, at the test's moment.
struct TEditorRig {
    // Only hands over the request. Building the rows is a separate step so that a test can add its
    // entries first.
    explicit TEditorRig(int aMp3Hz = 0)
    {
        TArvTimerEditRequest request{&list, {}, {}};
        request.Settings.Frequency = aMp3Hz;
        // More than the field accepts; the MP3 test sees it cut to 99.
        request.Settings.StreamerPreliminary = 150;
        editor.SetRequest(request);
    }
    void Build()
    {
        editor.show();
        editor.StartTimerTimer();
    }
    TArvTimerEditOneForm& Row(int aIndex) { return *editor.Rows().at(size_t(aIndex)); }

    // The request points the editor at this list, so the list must be declared first: it is then
    // created before the editor and destroyed after it.
    TArvTimerDataList list;
    TArvTimerEditForm editor{nullptr, [] { return EditorNow; }};
};

// Reads the colour from the palette, not from the screen, so it needs no painting.
bool ShownRed(const QLineEdit* aEdit) { return aEdit->palette().color(QPalette::Base) == QColor(Qt::red); }

}   // namespace

TEST(TimerEditor, AddPlacesANewMinuteAfterEveryEntry)
{
    TEditorRig rig;
    rig.Build();
    QTest::mouseClick(rig.editor.BtnAdd, Qt::LeftButton);
    ASSERT_EQ(rig.list.Count(), 1);
    EXPECT_EQ(DateTimeText(rig.list.Items(0)->Start), "2026-12-15 10:16:00");
    // The entry carries 999 ms that the text above does not show. The tolerance of 1e-9 day is
    // about 0.09 ms, fine enough to notice if they were missing.
    EXPECT_NEAR(rig.list.Items(0)->Start, EncodeDateTime(2026, 12, 15, 10, 16, 0, 999), 1e-9);
    EXPECT_NEAR(rig.list.Items(0)->Stop, EncodeDateTime(2026, 12, 15, 10, 17, 0, 999), 1e-9);
    EXPECT_TRUE(rig.editor.cbEnable->isEnabled());

    TEditorRig after;
    after.list.Add("night", TimerTypeOnce, EncodeDateTime(2026, 12, 16, 1, 0, 0), EncodeDateTime(2026, 12, 16, 2, 0, 0),
                   true, {});
    after.Build();
    QTest::mouseClick(after.editor.BtnAdd, Qt::LeftButton);
    // The existing entry ends later than the present moment, so the new one starts at that end,
    // 02:00, and lasts one minute.
    EXPECT_EQ(DateTimeText(after.list.Items(1)->Start), "2026-12-16 02:00:00");
    EXPECT_EQ(DateTimeText(after.list.Items(1)->Stop), "2026-12-16 02:01:00");
    EXPECT_EQ(after.editor.Position(), 1);
}

TEST(TimerEditor, SwitchingTheTypeHidesOrFillsTheDates)
{
    TEditorRig rig;
    rig.list.Add("show", TimerTypeOnce, EncodeDateTime(2026, 12, 20, 9, 0, 0), EncodeDateTime(2026, 12, 20, 10, 0, 0),
                 true, {});
    rig.Build();
    TArvTimerEditOneForm& row = rig.Row(0);
    // The type constant serves as the index in the box, so the entries of the box must keep the
    // order of the constants.
    row.cbxMode->setCurrentIndex(TimerTypeDaily);
    EXPECT_TRUE(row.edStartDate->isHidden());
    EXPECT_EQ(rig.list.Items(0)->Type, TimerTypeDaily);
    EXPECT_EQ(TimeText(rig.list.Items(0)->Start), "09:00:00");
    row.cbxMode->setCurrentIndex(TimerTypeOnce);
    EXPECT_FALSE(row.edStartDate->isHidden());
    // The daily type drops the date, so the original 20 December is gone. Switching back fills in
    // the editor's today and keeps the time of day, 09:00.
    EXPECT_EQ(row.edStartDate->text(), "2026-12-15");
    EXPECT_EQ(row.edStopDate->text(), "2026-12-15");
    // The entry holds the dates shown, not a time of day at the start of the calendar.
    EXPECT_EQ(DateTimeText(rig.list.Items(0)->Start), "2026-12-15 09:00:00");
}

TEST(TimerEditor, BadTextsTurnRedKeepTheEntryAndHoldOkEvenOutOfView)
{
    TEditorRig rig;
    // Twelve entries give the list enough length to scroll the first row out of view.
    for (int day = 1; day <= 12; ++day)
        rig.list.Add("show" + std::to_string(day), TimerTypeOnce, EncodeDateTime(2026, 12, day, 9, 0, 0),
                     EncodeDateTime(2026, 12, day, 10, 0, 0), true, {});
    rig.Build();
    TArvTimerEditOneForm& row = rig.Row(0);
    const TDateTime before = rig.list.Items(0)->Start;
    row.edStartDate->selectAll();
    QTest::keyClicks(row.edStartDate, "abc");
    EXPECT_EQ(row.edStartDate->text(), "2026-12-01");   // letters do not pass
    // 30 February has the form of a date but is none: the field turns red and the entry keeps its
    // last valid start.
    row.edStartDate->setText("2026-02-30");
    EXPECT_TRUE(ShownRed(row.edStartDate));
    EXPECT_EQ(rig.list.Items(0)->Start, before);
    EXPECT_FALSE(rig.editor.BtnOk->isEnabled());
    // The first row is now hidden but still holds the bad date, so OK must go by all the rows and
    // not just those in view.
    rig.editor.ScrollBar->setValue(11);
    EXPECT_TRUE(row.isHidden());
    EXPECT_FALSE(rig.editor.BtnOk->isEnabled());
    row.edStartDate->setText("2026-12-02");
    EXPECT_FALSE(ShownRed(row.edStartDate));
    EXPECT_TRUE(rig.editor.BtnOk->isEnabled());
    EXPECT_EQ(DateTimeText(rig.list.Items(0)->Start), "2026-12-02 09:00:00");
}

TEST(TimerEditor, ATimeIsTypedOverWithTheKeysThatSelectAndDelete)
{
    TEditorRig rig;
    rig.list.Add("show", TimerTypeOnce, EncodeDateTime(2026, 12, 15, 9, 0, 0), EncodeDateTime(2026, 12, 15, 10, 0, 0),
                 true, {});
    rig.Build();
    QLineEdit* start = rig.Row(0).edStartTime;
    // Home and then Shift+End select the whole text, so the first typed character replaces it.
    QTest::keyClick(start, Qt::Key_Home);
    QTest::keyClick(start, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClicks(start, "21:30:00");
    EXPECT_EQ(start->text(), "21:30:00");
    EXPECT_EQ(DateTimeText(rig.list.Items(0)->Start), "2026-12-15 21:30:00");
    QTest::keyClick(start, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(start, Qt::Key_Delete);
    // An empty field counts as invalid, so it turns red.
    EXPECT_TRUE(start->text().isEmpty());
    EXPECT_TRUE(ShownRed(start));
    QTest::keyClicks(start, "x7:4");
    EXPECT_EQ(start->text(), "7:4") << "letters still do not pass";
}

TEST(TimerEditor, TheHeadingsStandOverTheirFieldsInEveryKindOfRow)
{
    TEditorRig rig;
    // One row shows its dates and the other, being daily, hides them; the headings have to fit
    // both.
    rig.list.Add(DefaultTimerFileName, TimerTypeOnce, EncodeDateTime(2026, 12, 15, 9, 0, 0),
                 EncodeDateTime(2026, 12, 15, 10, 0, 0), true, {});
    // Daily entries hold just a time of day as a fraction: 0.25 is 06:00 and 0.3 is 07:12.
    rig.list.Add("daily", TimerTypeDaily, 0.25, 0.3, true, {});
    rig.Build();
    // Headings and fields have different parents, so positions are compared in the editor's own
    // coordinates.
    const auto x = [&](const QWidget* aWidget) { return aWidget->mapTo(&rig.editor, QPoint(0, 0)).x(); };
    const std::array<QLabel*, 6>& labels = rig.editor.ColumnLabels;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        const TArvTimerEditOneForm& row = rig.Row(i);
        EXPECT_EQ(x(labels[0]), x(row.NrPanel) + 2);
        // Centres are compared, with one pixel allowed because halving a width in whole numbers
        // can lose half a pixel.
        EXPECT_NEAR(x(labels[1]) + labels[1]->width() / 2, x(row.cbEnabled) + row.cbEnabled->width() / 2, 1);
        EXPECT_EQ(x(labels[2]) + labels[2]->width(), x(row.cbxMode) + row.cbxMode->width());
        EXPECT_EQ(x(labels[3]), x(row.edStartTime));
        EXPECT_EQ(x(labels[4]), x(row.edStopTime));
        EXPECT_EQ(x(labels[5]), x(row.edFileName));
    }
    const QLineEdit* name = rig.Row(0).edFileName;
    EXPECT_GE(name->width(), name->fontMetrics().horizontalAdvance(DefaultTimerFileName))
        << "a new entry's name shows whole";
}

TEST(TimerEditor, AStreamNeedsARealAddress)
{
    TEditorRig rig;
    rig.list.Add("radio", TimerTypeDaily, 0.25, 0.3, true, {});
    rig.Build();
    TArvTimerEditOneForm& row = rig.Row(0);
    // The second entry turns the row into a stream. Its address field appears empty, which is
    // already an error and blocks OK.
    row.cbxTyp->setCurrentIndex(1);
    EXPECT_FALSE(row.edURL->isHidden());
    EXPECT_TRUE(ShownRed(row.edURL));
    EXPECT_FALSE(rig.editor.BtnOk->isEnabled());
    struct TCase {
        const char* Url;
        bool Ok;
    };
    // The good address comes last, so this also shows that the red colour and the block on OK are
    // taken back.
    for (const TCase& c : {TCase{"-rf", false}, TCase{"", false}, TCase{"http://radio.example/live", true}}) {
        row.edURL->setText(c.Url);
        EXPECT_EQ(ShownRed(row.edURL), !c.Ok) << c.Url;
        EXPECT_EQ(rig.editor.BtnOk->isEnabled(), c.Ok) << c.Url;
    }
    EXPECT_EQ(rig.list.Items(0)->URL, "http://radio.example/live");
    // Leaving the stream kind must clear the address in the entry as well.
    row.cbxTyp->setCurrentIndex(0);
    EXPECT_EQ(rig.list.Items(0)->URL, "");
}

TEST(TimerEditor, Mp3OkNeedsARateTheEncoderTakes)
{
    TEditorRig rig(22050);
    rig.Build();
    EXPECT_EQ(rig.editor.sedStreamerPreliminary->value(), 99);
    rig.editor.rbMP3->click();
    EXPECT_FALSE(rig.editor.coBoxBitrate->isHidden());
    // The answer has to be prepared before the click, since a modal message box would otherwise
    // wait for a user.
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok});
    rig.editor.BtnOk->click();
    ASSERT_EQ(boxes->size(), 1);
    EXPECT_EQ(boxes->at(0),
              QString::fromStdString(
                  TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arvtimer.txr").GetText("ErrInvalidFrequencyMP3")));
    // Rejected is also the result a dialog starts with, so this shows that OK did not accept it.
    EXPECT_EQ(rig.editor.result(), QDialog::Rejected);
    // With no rate chosen there is none for the encoder to refuse: OK passes and the stored
    // frequency is 0.
    rig.editor.coBoxFrequency->setCurrentIndex(0);   // "---"
    EXPECT_TRUE(rig.editor.coBoxBitrate->isHidden());
    rig.editor.BtnOk->click();
    EXPECT_EQ(rig.editor.result(), QDialog::Accepted);
    EXPECT_EQ(rig.editor.Settings().DefaultExt, "mp3");
    EXPECT_EQ(rig.editor.Settings().Frequency, 0);
}

TEST(TimerEditor, DeletingKeepsAValidPositionAndTheSwitchFollows)
{
    TEditorRig rig;
    // The starts are 0.1, 0.2 and 0.3 of a day and each entry lasts 0.01, so none overlap.
    for (int n = 1; n <= 3; ++n)
        rig.list.Add("show" + std::to_string(n), TimerTypeDaily, n / 10.0, n / 10.0 + 0.01, true, {});
    rig.Build();
    rig.editor.cbEnable->setChecked(true);
    // The last entry is made current, so deleting it leaves position 2 past the end and the editor
    // must step back to 1.
    rig.editor.ScrollBar->setValue(2);
    QTest::mouseClick(rig.editor.BtnDelete, Qt::LeftButton);
    EXPECT_EQ(rig.editor.Position(), 1);
    EXPECT_EQ(rig.list.Count(), 2);
    // Numbers shown start at 1, so the row at index 1 reads "2".
    EXPECT_EQ(rig.Row(1).NrPanel->text(), "2");
    EXPECT_TRUE(rig.editor.cbEnable->isChecked());
    // With no entries left there is nothing to switch on, so the switch is both cleared and
    // disabled.
    QTest::mouseClick(rig.editor.BtnDeleteAll, Qt::LeftButton);
    EXPECT_EQ(rig.list.Count(), 0);
    EXPECT_FALSE(rig.editor.cbEnable->isEnabled());
    EXPECT_FALSE(rig.editor.cbEnable->isChecked());

    TEditorRig old;
    old.list.Add("past", TimerTypeOnce, EditorNow - 2, EditorNow - 1.9, true, {});
    // A daily entry's stop, 0.2, is a far smaller number than EditorNow. It must not be taken for
    // a past date, so deleting old entries has to look at the type.
    old.list.Add("daily", TimerTypeDaily, 0.1, 0.2, true, {});
    old.list.Add("coming", TimerTypeOnce, EditorNow + 1, EditorNow + 1.1, true, {});
    old.Build();
    QTest::mouseClick(old.editor.BtnDeleteOld, Qt::LeftButton);
    ASSERT_EQ(old.list.Count(), 2);
    EXPECT_EQ(old.list.Items(0)->FileName, "daily");
    EXPECT_EQ(old.list.Items(1)->FileName, "coming");
}

TEST(TimerEditor, PopUpsOpenBelowTheirEditInsideTheScreen)
{
    QWidget host;
    host.resize(300, 100);
    auto* edit = new QLineEdit(&host);
    const QRect area = host.screen()->availableGeometry();
    struct TCase {
        const char* Name;
        QPoint At;
        bool Above, MovedLeft;
    };
    // The host is 100 pixels high and 300 wide. Placed 40 pixels from the bottom or right edge it
    // leaves no room there, so the pop-up must go above the field or shift left.
    for (const TCase& c : {TCase{"Free", area.topLeft() + QPoint(20, 20), false, false},
                           TCase{"AtTheBottom", QPoint(area.left() + 20, area.bottom() - 40), true, false},
                           TCase{"AtTheRight", QPoint(area.right() - 40, area.top() + 20), false, true}}) {
        host.move(c.At);
        host.show();
        TArvTimerEditTimeForm clock(&host);
        PlaceBelowControl(&clock, edit);
        const QPoint below = edit->mapToGlobal(QPoint(0, edit->height()));
        EXPECT_EQ(clock.y() < below.y(), c.Above) << c.Name;
        EXPECT_EQ(clock.x() < below.x(), c.MovedLeft) << c.Name;
        // QRect::right() is the last pixel inside, one less than left plus width, so the true edge
        // is one further.
        EXPECT_LE(clock.x() + clock.frameGeometry().width(), area.right() + 1) << c.Name;
    }
}

TEST(TimerEditor, TheClockKeepsSecondsOnlyWhenAsked)
{
    TArvTimerEditTimeForm clock(nullptr, [] { return EditorNow; });
    // 30 December 1899 is day zero of the calendar, so the value is a time of day alone.
    clock.SetTime(EncodeDateTime(1899, 12, 30, 21, 5, 7));
    EXPECT_TRUE(clock.cbSec->isChecked());
    EXPECT_EQ(TimeText(clock.Time()), "21:05:07");
    // Unticking the box drops the 7 seconds and leaves hour and minute as they were.
    clock.cbSec->click();
    EXPECT_EQ(TimeText(clock.Time()), "21:05:00");
    // The up-down control and the minute box must stay in step.
    clock.MinUpDown->setValue(59);
    EXPECT_EQ(clock.cbxMin->currentText(), "59");
    // The current time comes with its seconds, although the box was unticked just before.
    clock.BtnCurrTime->click();
    EXPECT_EQ(TimeText(clock.Time()), "10:15:23");
}
