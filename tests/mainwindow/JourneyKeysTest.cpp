// A user works documents with the main window's keys and the mouse wheel alone: F5 maximises and
// restores, F6 goes to the other document, F7, F8, Ctrl+F8 and F9 zoom, the wheel over the wave
// scrolls it and with Ctrl zooms, Esc stops a long Delete, F2 saves a file in place (its question
// answered through its button) and a new document through the save dialog, each file read back
// by sox, and Ctrl+F4 closes one document window.
#include "mainwindow/EditorJourney.h"

#include "controls/ArvProgressBar.h"
#include "support/Patience.h"
#include "waveview/WavSubEditor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

// The frames the wave shows, first and last.
struct TView {
    int64_t Start, Stop;
    int64_t Frames() const { return Stop - Start + 1; }
};

TView ViewOf(const TWavEditor& aEditor)
{
    return {aEditor.WaveView().GetViewStart(), aEditor.WaveView().GetViewStop()};
}

// One notch of the wheel (a positive Delta turns it away from the user) over a point of a widget,
// handed to its window as the window system does.
void Wheel(const QWidget& aWidget, QPoint aAt, int aDelta, Qt::KeyboardModifiers aKeys = {})
{
    QWindow* window = aWidget.window()->windowHandle();
    const QPointF at = InWindow(aWidget, aAt);
    QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, aDelta), Qt::NoButton, aKeys, Qt::NoScrollPhase,
                      false);
    QGuiApplication::sendEvent(window, &wheel);
}

// A modal window that nobody answers fails the test and is closed, instead of holding the run.
class TUnansweredModals {
public:
    TUnansweredModals()
    {
        timer.setInterval(100);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != seen) {
                seen = modal;
                since = std::chrono::steady_clock::now();
            } else if (modal && std::chrono::steady_clock::now() - since > std::chrono::seconds(10)) {
                ADD_FAILURE() << "a window nobody answered: " << modal->metaObject()->className() << " \""
                              << modal->windowTitle().toStdString() << "\"";
                modal->close();
            }
        });
        timer.start();
    }

private:
    QTimer timer;
    QPointer<QWidget> seen;
    std::chrono::steady_clock::time_point since;
};

// Once a dialog has closed, a window manager gives the activation back to the window below it,
// where the window's own shortcuts (Ctrl+N) work; the offscreen platform leaves none active.
void BackToTheMainWindow(TMainForm& aForm)
{
    aForm.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&aForm, PatienceMs));
}

// What a step must do to the frames the wave shows.
enum class TViewChange { Narrower, Wider, Whole, Selection, Later, Earlier };

struct TViewStep {
    const char* Name;
    Qt::Key Key;   // Qt::Key_unknown: the wheel
    Qt::KeyboardModifiers Modifiers;
    int WheelDelta;
    TViewChange Change;
};

TEST_F(EditorJourney, TheMainWindowsKeysAndWheelWorkTheEditors)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    cfg.TimeGrid = 0;   // the grid's question has tests of its own
    Save();
    const TUnansweredModals unanswered;
    // A sweep on the left and a tone on the right: every stretch differs from every other. The
    // second document is long enough for a Delete to show its progress.
    const std::string voice = dir.File("voice.wav"), talk = dir.File("talk.wav");
    Sox({"-n", "-r", "8000", "-c", "2", "-b", "16", voice, "synth", "2", "sine", "100-1900", "sine", "330"});
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", talk, "synth", "120", "sine", "100-1900", "sine", "330"});
    TMainForm form;
    TWavEditor* first = OpenWithF3(form, voice);
    ASSERT_NE(first, nullptr) << "the file opens in an editor";
    QWidget& wave = *first->WaveView().findChild<QWidget*>("LPaintBox");
    ASSERT_TRUE(QTest::qWaitFor([&] { return wave.isVisible() && wave.width() > 100; }, PatienceMs));
    const QRect shown = Visible(wave);
    const auto x = [&](double aShare) {
        return QPoint(shown.left() + int(shown.width() * aShare), shown.center().y());
    };
    const int64_t length = first->Wav->NumSamples;
    ASSERT_EQ(length, 16000);

    ASSERT_TRUE(first->isMaximized());
    Key(form, Qt::Key_F5);
    EXPECT_FALSE(first->isMaximized()) << "F5 restores the maximised window";
    Key(form, Qt::Key_F5);
    EXPECT_TRUE(first->isMaximized()) << "F5 maximises it again";

    Drag(wave, x(0.3), x(0.6));
    ASSERT_TRUE(first->HasSelection());
    int64_t start = 0, stop = 0;
    first->GetSelection(start, stop);
    const TViewStep steps[] = {
        {"F7", Qt::Key_F7, {}, 0, TViewChange::Narrower},
        {"WheelTowardsTheUser", Qt::Key_unknown, {}, -120, TViewChange::Later},
        {"WheelAway", Qt::Key_unknown, {}, 120, TViewChange::Earlier},
        {"CtrlWheelTowardsTheUser", Qt::Key_unknown, Qt::ControlModifier, -120, TViewChange::Narrower},
        {"CtrlWheelAway", Qt::Key_unknown, Qt::ControlModifier, 120, TViewChange::Wider},
        {"F8", Qt::Key_F8, {}, 0, TViewChange::Wider},
        {"CtrlF8", Qt::Key_F8, Qt::ControlModifier, 0, TViewChange::Whole},
        {"F9", Qt::Key_F9, {}, 0, TViewChange::Selection},
        {"CtrlF8Again", Qt::Key_F8, Qt::ControlModifier, 0, TViewChange::Whole},
    };
    for (const TViewStep& step : steps) {
        SCOPED_TRACE(step.Name);
        const TView before = ViewOf(*first);
        if (step.Key == Qt::Key_unknown)
            Wheel(wave, x(0.5), step.WheelDelta, step.Modifiers);
        else
            Key(form, step.Key, step.Modifiers);
        const TView after = ViewOf(*first);
        const std::string views = std::to_string(before.Start) + ".." + std::to_string(before.Stop) + " to " +
                                  std::to_string(after.Start) + ".." + std::to_string(after.Stop);
        switch (step.Change) {
        case TViewChange::Narrower:
            EXPECT_LT(after.Frames(), before.Frames()) << views;
            break;
        case TViewChange::Wider:
            EXPECT_GT(after.Frames(), before.Frames()) << views;
            break;
        case TViewChange::Whole:
            EXPECT_EQ(after.Start, 0) << views;
            EXPECT_EQ(after.Stop, length - 1) << views;
            break;
        case TViewChange::Selection:
            EXPECT_LE(after.Start, start) << views;
            EXPECT_GE(after.Stop, stop) << views;
            EXPECT_LT(after.Frames(), before.Frames()) << views;
            EXPECT_LT(after.Frames(), 2 * (stop - start + 1)) << views << ": the selection fills the wave";
            break;
        case TViewChange::Later:
        case TViewChange::Earlier: {
            const int64_t by = after.Start - before.Start;
            EXPECT_EQ(after.Frames(), before.Frames()) << views;
            EXPECT_EQ(by > 0, step.Change == TViewChange::Later) << views;
            // A notch moves the wave by a twentieth of what it shows.
            EXPECT_NEAR(double(std::abs(by)), before.Frames() / 20.0, 1.0) << views;
            break;
        }
        }
    }

    // The second document opens beside the first; F6 goes from one to the other.
    TWavEditor* second = OpenAnotherWithF3(form, talk);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    QMdiArea& area = *form.MDIClient();
    ASSERT_EQ(area.currentSubWindow(), second);
    Key(form, Qt::Key_F6);
    EXPECT_EQ(area.currentSubWindow(), first) << "F6 goes to the other document";
    Key(form, Qt::Key_F6);
    ASSERT_EQ(area.currentSubWindow(), second) << "and back";

    // Esc while a long Delete runs: the document stays as it was. Stopped while it cuts (and not
    // while it keeps the range for undo), the Delete asks whether to go on, and No stops it.
    QWidget& longWave = *second->WaveView().findChild<QWidget*>("LPaintBox");
    ASSERT_TRUE(QTest::qWaitFor([&] { return longWave.isVisible() && longWave.width() > 100; }, PatienceMs));
    const QRect longShown = Visible(longWave);
    const auto longX = [&](double aShare) {
        return QPoint(longShown.left() + int(longShown.width() * aShare), longShown.center().y());
    };
    Drag(longWave, longX(0.05), longX(0.9));
    ASSERT_TRUE(second->HasSelection());
    const int64_t longLength = second->Wav->NumSamples;
    bool escPressed = false;
    QTimer whileItRuns;
    whileItRuns.setInterval(1);
    QObject::connect(&whileItRuns, &QTimer::timeout, [&] {
        if (escPressed) {
            if (auto* goOn = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                goOn->button(QMessageBox::No)->click();
            return;
        }
        const auto progress = form.findChildren<TProgressBarForm*>();
        if (std::any_of(progress.begin(), progress.end(), [](auto* p) { return p->isVisible(); })) {
            escPressed = true;
            Key(form, Qt::Key_Escape);
        }
    });
    whileItRuns.start();
    Key(form, Qt::Key_Delete);
    whileItRuns.stop();
    ASSERT_TRUE(escPressed) << "the Delete showed its progress";
    EXPECT_EQ(second->Wav->NumSamples, longLength) << "Esc stopped the Delete";
    const int64_t at = FirstDifference(DocumentSamples(*second->Wav), SoxSamples(talk));
    EXPECT_EQ(at, -1) << "the stopped Delete changed the document at sample " << at;

    // F2 saves a file in place, asking first, since it is there already: the first document
    // after a Delete from the keyboard. What the Delete took is copied first, for the next step.
    Key(form, Qt::Key_F6);
    ASSERT_EQ(area.currentSubWindow(), first);
    first->GetSelection(start, stop);
    Key(form, Qt::Key_C, Qt::ControlModifier);
    const std::string cut = dir.File("cut.wav"), copied = dir.File("copied.wav");
    Sox({voice, cut, "trim", "0", At(start), At(stop + 1)});
    Sox({voice, copied, "trim", At(start), At(stop + 1)});
    Key(form, Qt::Key_Delete);
    ASSERT_TRUE(first->Wav->Modified);
    QString asked;
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        asked = aBox->text();
        // Answered once it is up and has the keys, as a person answers it.
        EXPECT_TRUE(QTest::qWaitFor([aBox] { return QApplication::activeWindow() == aBox; }, PatienceMs));
        aBox->button(QMessageBox::Yes)->click();
    });
    Key(form, Qt::Key_F2);
    BackToTheMainWindow(form);
    EXPECT_TRUE(asked.contains(QString::fromStdString(voice))) << asked.toStdString();
    EXPECT_FALSE(first->Wav->Modified) << "F2 saved the document";
    const auto expectFile = [](const std::string& aFile, const std::string& aExpected) {
        const int64_t at = FirstDifference(SoxSamples(aFile), SoxSamples(aExpected), 1.0f / 32768);
        EXPECT_EQ(at, -1) << aFile << " parts from " << aExpected << " at sample " << at;
    };
    expectFile(voice, cut);

    // A new document (Ctrl+N) takes the copy (Ctrl+V); F2 asks for its name in the save dialog.
    Key(form, Qt::Key_N, Qt::ControlModifier);
    auto* fresh = qobject_cast<TWavEditor*>(area.currentSubWindow());
    ASSERT_NE(fresh, nullptr);
    ASSERT_TRUE(fresh != first && fresh != second) << "Ctrl+N opens a new document";
    Key(form, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(fresh->Wav->NumSamples, stop - start + 1);
    const std::string named = dir.File("named.wav");
    const auto dialog = AnswerFileDialog("WavSaveDialog", named);
    Key(form, Qt::Key_F2);
    BackToTheMainWindow(form);
    EXPECT_TRUE(dialog->Offered) << "F2 on a new document opens the save dialog";
    EXPECT_FALSE(fresh->Wav->Modified);
    expectFile(named, copied);

    // Ctrl+F4 closes the saved document's window without a question.
    const QPointer<TWavEditor> closing = fresh;
    Key(form, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull() || !closing->isVisible(); }, PatienceMs));
    EXPECT_EQ(area.subWindowList().size(), 2) << "Ctrl+F4 closes one window, not the next as well";
}

}   // namespace
