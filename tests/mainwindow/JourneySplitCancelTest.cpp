// A user splits a long selection into its two channels and changes their mind: Cancel on the
// progress window, clicked with the mouse while the copy runs, ends it. The half-made documents go
// without a question, nothing says the split failed or was done, and the source is as it was and
// still the current document, though another was opened before it.
// A split that runs to its end leaves the position readout on the new document.
#include "mainwindow/EditorJourney.h"

#include "controls/ArvProgressBar.h"
#include "foundation/ArvUtils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QTimer>

#include <algorithm>

namespace {

// The editors open in the main window.
std::vector<TWavEditor*> OpenEditors(TMainForm& aForm)
{
    std::vector<TWavEditor*> editors;
    for (int slot = 0; slot < TDocumentSlots::Count; ++slot)
        if (TWavEditor* editor = aForm.Documents().SlotEditor(slot))
            editors.push_back(editor);
    return editors;
}

// The whole document selected with Ctrl+A, and the editor's channel split page opened through
// its tabs with the mouse.
void SelectAllOnTheSplitPage(TMainForm& aForm, TWavEditor& aSource)
{
    Key(aForm, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(aSource.WaveView().GetSelStop(), aSource.Wav->NumSamples - 1);
    ClickTab(*aSource.ui.pgc, aSource.ui.TabExtra);
    ClickTab(*aSource.ui.pgcExtra, aSource.ui.pgcExtra->findChild<QWidget*>("TabxSplitChannels"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return aSource.ui.BtnSplitLR->isVisible(); }, PatienceMs));
}

// The position readout shows the cursor of Editor: its minutes and seconds lead the text.
::testing::AssertionResult ReadoutShowsCursorOf(TMainForm& aForm, const TWavEditor& aEditor)
{
    const QString shown = aForm.findChild<QLabel*>("TimePanel")->text();
    const QString cursor = QString::fromStdString(FormatMinSec(aEditor.GetCursorPositionMs()));
    if (shown.startsWith(cursor))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the readout shows " << shown.toStdString() << ", the cursor is at "
                                         << cursor.toStdString();
}

TEST_F(EditorJourney, CancelOnTheProgressWindowEndsASplitAndDiscardsWhatItMade)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    const std::string earlier = dir.File("earlier.wav");
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", earlier, "synth", "2", "sine", "330", "gain", "-6"});
    TWavEditor* first = OpenWithF3(form, earlier);
    ASSERT_NE(first, nullptr) << "the earlier file opens in an editor";
    // Long enough that the copy reports its progress many times.
    const std::string tone = dir.File("tone.wav");
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "60", "sine", "440", "gain", "-6"});
    TWavEditor* opened = OpenAnotherWithF3(form, tone);
    ASSERT_NE(opened, nullptr) << "the file opens in an editor";
    ASSERT_NE(opened, first);
    TWavEditor& source = *opened;
    const TSamples before = SoxSamples(tone);

    ASSERT_NO_FATAL_FAILURE(SelectAllOnTheSplitPage(form, source));

    // The copy runs on the window thread and lets events through as it reports: the hand that
    // clicks Cancel moves in between, once the progress window has come up.
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok});
    bool clicked = false;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        const auto windows = form.findChildren<TProgressBarForm*>();
        const auto shown = std::find_if(windows.begin(), windows.end(), [](auto* p) { return p->isVisible(); });
        if (clicked || shown == windows.end())
            return;
        TProgressBarForm& progress = **shown;
        auto* cancel = progress.findChild<QAbstractButton*>(QStringLiteral("BtnCancel"));
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(progress.windowHandle(), Qt::LeftButton, {},
                          cancel->mapTo(&progress, cancel->rect().center()));
        clicked = true;
    });
    hand.start(0);
    Click(*source.ui.BtnSplitLR);
    hand.stop();
    ASSERT_TRUE(clicked) << "the split showed its progress window";

    // The documents it had begun close, with no question about their changes and no message.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return OpenEditors(form) == std::vector{first, &source};
        },
        PatienceMs))
        << OpenEditors(form).size() << " editors are open";
    EXPECT_TRUE(boxes->empty()) << "a cancelled split reports nothing: " << boxes->join(" | ").toStdString();
    DropModalAnswers();
    const auto shown = form.findChildren<TProgressBarForm*>();
    EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](auto* p) { return p->isVisible(); }))
        << "the progress window is gone";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The source is whole, unchanged and current, in front; its editor works on.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Documents().SlotEditor(form.Documents().Slots().Current), &source);
    EXPECT_EQ(form.MDIClient()->activeSubWindow(), &source);
    EXPECT_FALSE(source.Wav->Modified);
    EXPECT_EQ(FirstDifference(DocumentSamples(*source.Wav), before, 1e-4f), -1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return source.isEnabled() && source.ui.BtnSplitLR->isEnabled(); }, PatienceMs));
}

// The source's cursor stands seconds into it; the split's new documents start at their first
// frame, and the readout follows the one that is current, and the source again when F6 goes back.
TEST_F(EditorJourney, AfterASplitTheReadoutShowsTheNewDocumentsPosition)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    TWavEditor* opened = OpenTone(form, "10");
    ASSERT_NE(opened, nullptr) << "the file opens in an editor";
    TWavEditor& source = *opened;
    QWidget& wave = *source.WaveView().findChild<QWidget*>("LPaintBox");
    ASSERT_TRUE(QTest::qWaitFor([&] { return wave.isVisible() && wave.width() > 100; }, PatienceMs));
    Click(wave, Visible(wave).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return source.GetCursorPositionMs() >= 2000; }, PatienceMs))
        << "the click put the cursor into the tone, at " << source.GetCursorPositionMs() << " ms";
    EXPECT_TRUE(ReadoutShowsCursorOf(form, source));

    ASSERT_NO_FATAL_FAILURE(SelectAllOnTheSplitPage(form, source));
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok});
    Click(*source.ui.BtnSplitLR);
    ASSERT_TRUE(QTest::qWaitFor([&] { return OpenEditors(form).size() == 3; }, PatienceMs))
        << OpenEditors(form).size() << " editors are open; " << boxes->join(" | ").toStdString();
    EXPECT_TRUE(boxes->empty()) << boxes->join(" | ").toStdString();
    DropModalAnswers();

    TWavEditor* current = form.Documents().SlotEditor(form.Documents().Slots().Current);
    ASSERT_NE(current, nullptr);
    ASSERT_NE(current, &source) << "a new document is current";
    EXPECT_EQ(current->GetCursorPositionMs(), 0);
    EXPECT_EQ(current->Wav->NumSamples, source.Wav->NumSamples);
    EXPECT_TRUE(ReadoutShowsCursorOf(form, *current));

    for (int press = 0; press < 3 && form.Documents().SlotEditor(form.Documents().Slots().Current) != &source; ++press)
        Key(form, Qt::Key_F6);
    ASSERT_EQ(form.Documents().SlotEditor(form.Documents().Slots().Current), &source) << "F6 reaches the source";
    EXPECT_TRUE(ReadoutShowsCursorOf(form, source));
}

}   // namespace
