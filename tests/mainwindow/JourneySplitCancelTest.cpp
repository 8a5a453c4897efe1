// A user splits a long selection into its two channels and changes their mind: Cancel on the
// progress window, clicked with the mouse while the copy runs, ends it. The half-made documents go
// without a question, nothing says the split failed or was done, and the source is as it was.
#include "mainwindow/EditorJourney.h"

#include "controls/ArvProgressBar.h"

#include <QAbstractButton>
#include <QApplication>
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

TEST_F(EditorJourney, CancelOnTheProgressWindowEndsASplitAndDiscardsWhatItMade)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    // Long enough that the copy reports its progress many times.
    TWavEditor* opened = OpenTone(form, "60");
    ASSERT_NE(opened, nullptr) << "the file opens in an editor";
    TWavEditor& source = *opened;
    const TSamples before = SoxSamples(dir.File("tone.wav"));

    Key(form, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(source.WaveView().GetSelStop(), source.Wav->NumSamples - 1);
    ClickTab(*source.ui.pgc, source.ui.TabExtra);
    ClickTab(*source.ui.pgcExtra, source.ui.pgcExtra->findChild<QWidget*>("TabxSplitChannels"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return source.ui.BtnSplitLR->isVisible(); }, PatienceMs));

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
    EXPECT_TRUE(QTest::qWaitFor([&] { return OpenEditors(form) == std::vector{&source}; }, PatienceMs))
        << OpenEditors(form).size() << " editors are open";
    EXPECT_TRUE(boxes->empty()) << "a cancelled split reports nothing: " << boxes->join(" | ").toStdString();
    DropModalAnswers();
    const auto shown = form.findChildren<TProgressBarForm*>();
    EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](auto* p) { return p->isVisible(); }))
        << "the progress window is gone";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The source is whole and unchanged; its editor works on.
    EXPECT_FALSE(source.Wav->Modified);
    EXPECT_EQ(FirstDifference(DocumentSamples(*source.Wav), before, 1e-4f), -1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return source.isEnabled() && source.ui.BtnSplitLR->isEnabled(); }, PatienceMs));
}

}   // namespace
