// A user restores a damaged recording: declicks a stretch chosen with the mouse, after typing a
// finer sensitivity into the click filter's window; takes the noise profile from the quiet lead-in
// and applies it to everything, once paused and cancelled from the filter's progress buttons and
// once to its end; undoes and redoes from the keyboard; saves the result as MP3 through the save
// dialog's own controls and opens it again. ffprobe and the decoded file say what was saved.
#include "mainwindow/EditorJourney.h"

#include "controls/ArvProgressBar.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEditDouble.h"
#include "controls/VclxToolBarButton.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/DlgFilter.h"
#include "filters/click/ArvFilterClick.h"
#include "filters/fftnoise/ArvFilterFFTNoise.h"
#include "support/Patience.h"
#include "waveview/WavSubEditor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

constexpr int DamagedRate = 44100;
constexpr double Seconds = 4.0;        // 300 steps of the default time grid
constexpr double QuietSeconds = 0.6;   // hiss alone, before the music starts
constexpr double ClickEvery = 0.2;     // seconds between clicks, from 0.7 s on
constexpr float ClickHeight = 0.7f;

// Music-like tones over a hiss, behind a lead-in of the hiss alone, with a two-sample click in
// both channels every 0.2 s of the music. Sox makes the sound; the clicks are put in here.
void MakeDamagedRecording(const std::string& aFile, const TTempDir& aDir)
{
    const std::string music = aDir.File("music.wav"), hiss = aDir.File("hiss.wav"), clean = aDir.File("clean.wav");
    const std::string musicLength = std::to_string(Seconds - QuietSeconds);
    Sox({"-n",
         "-r",
         std::to_string(DamagedRate),
         "-c",
         "2",
         "-b",
         "32",
         "-e",
         "float",
         music,
         "synth",
         musicLength,
         "sine",
         "220",
         "sine",
         "330",
         "synth",
         musicLength,
         "sine",
         "mix",
         "277",
         "sine",
         "mix",
         "415",
         "tremolo",
         "3",
         "40",
         "vol",
         "0.2",
         "fade",
         "0.05",
         musicLength,
         "0.05",
         "pad",
         std::to_string(QuietSeconds),
         "0"});
    Sox({"-n", "-r", std::to_string(DamagedRate), "-c", "2", "-b", "32", "-e", "float", hiss, "synth",
         std::to_string(Seconds), "whitenoise", "vol", "0.004"});
    Sox({"-m", "-v", "1", music, "-v", "1", hiss, "-b", "32", "-e", "float", clean});
    TSamples samples = SoxSamples(clean);
    for (double at = 0.7; at < Seconds - 0.1; at += ClickEvery) {
        const size_t frame = size_t(at * DamagedRate);
        for (size_t i = 0; i < 4; ++i) {
            samples[frame * 2 + i] += i < 2 ? ClickHeight : -0.6f * ClickHeight;
        }
    }
    const std::string raw = aDir.File("damaged.f32");
    WriteFileBytes(raw, std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float)));
    Sox({"-t", "f32", "-r", std::to_string(DamagedRate), "-c", "2", raw, "-b", "16", aFile});
}

// The largest step from one sample to the next in either channel, between two times.
float LargestJump(const TSamples& aSamples, double aFrom, double aTo)
{
    float largest = 0;
    const size_t first = size_t(aFrom * DamagedRate) * 2,
                 last = std::min(size_t(aTo * DamagedRate) * 2, aSamples.size() - 2);
    for (size_t i = first; i < last; ++i)
        largest = std::max(largest, std::abs(aSamples[i + 2] - aSamples[i]));
    return largest;
}

// Calls Step every 5 ms while events run (inside the filter's own loops too) until it says done.
class TWhenever {
public:
    explicit TWhenever(std::function<bool()> aStep)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, aStep] {
            if (aStep())
                timer.stop();
        });
        timer.start(5);
    }
    bool Done() const { return !timer.isActive(); }

private:
    QTimer timer;
};

// Keys typed into whatever has the focus in the window W.
void Type(QWidget& aWindow, const QString& aText)
{
    for (const QChar c : aText)
        QTest::keyClick(aWindow.windowHandle(), c.toLatin1());
}

// The field clicked, its text selected and Text typed over it, as a user changes a value.
void TypeInto(QLineEdit& aField, const QString& aText)
{
    Click(aField);
    QTest::keyClick(aField.window()->windowHandle(), Qt::Key_Home);
    QTest::keyClick(aField.window()->windowHandle(), Qt::Key_End, Qt::ShiftModifier);
    Type(*aField.window(), aText);
}

void ClickEntry(QListWidget& aList, const QString& aText)
{
    const QList<QListWidgetItem*> found = aList.findItems(aText, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << aText.toStdString();
    aList.scrollToItem(found.front());
    Click(*aList.viewport(), aList.visualItemRect(found.front()).center());
}

// The catalogue's filter from category button Category, set up in its window by Answer.
template <class TForm>
TForm* ChooseAndSetUp(TWavEditor& aEditor, int aCategory, const char* aId, std::function<void(TForm&)> aAnswer)
{
    ClickTab(*aEditor.ui.pgc, aEditor.ui.TabFilter);
    TDlgFilter* page = aEditor.FilterDialog();
    EXPECT_NE(page, nullptr) << "the filter page opens";
    if (!page)
        return nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->isVisible(); }, PatienceMs))
        << "the catalogue shows over a selection";
    Click(*page->CategoryButtons[size_t(aCategory)]);
    ClickEntry(*page->lBoxFilter, QString::fromStdString(FilterNameFromId(aId)));
    auto* form = qobject_cast<TForm*>(page->SelectedForm());
    EXPECT_NE(form, nullptr) << aId;
    if (!form)
        return nullptr;
    bool answered = false;
    AnswerNextModal([&](QWidget* aWindow) {
        EXPECT_EQ(aWindow, form);
        if (QTest::qWaitForWindowActive(aWindow, PatienceMs))
            aAnswer(*form);
        answered = true;
    });
    Click(*page->BtnConfig);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered && !form->isVisible(); }, PatienceMs)) << "its window closes";
    return form;
}

TEST_F(EditorJourney, RestoreADamagedRecordingAndSaveItAsMP3)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "ffprobe");
    const std::string damaged = dir.File("damaged.wav");
    ASSERT_NO_FATAL_FAILURE(MakeDamagedRecording(damaged, dir));
    TMainForm form;
    TWavEditor* editor = OpenWithF3(form, damaged);
    ASSERT_NE(editor, nullptr) << "the file opens in an editor";
    const TWav& wav = *editor->Wav;
    ASSERT_EQ(wav.NumSamples, int64_t(Seconds * DamagedRate));
    QWidget& wave = *editor->WaveView().findChild<QWidget*>("LPaintBox");
    ASSERT_TRUE(QTest::qWaitFor([&] { return wave.isVisible() && wave.width() > 100; }, PatienceMs));
    const QRect shown = Visible(wave);
    ASSERT_EQ(editor->WaveView().GetViewStart(), 0);
    ASSERT_EQ(editor->WaveView().GetViewStop(), wav.NumSamples - 1) << "the whole recording is in view";
    // Where the wave shows a time: the first pixel at or after it.
    const auto x = [&](double aSecond) {
        int at = shown.left();
        while (at < shown.right() && editor->WaveView().XToFrame(at) < int64_t(aSecond * DamagedRate))
            ++at;
        return QPoint(at, shown.center().y());
    };
    // The editor takes commands again: Select all is on whenever nothing runs on the editor page.
    const auto idle = [&] { return editor->ui.BtnSelectAll->isEnabled() && !editor->FilterDialog()->Executing(); };

    // Declick the middle, after a finer sensitivity than the default is typed in.
    Drag(wave, x(1.2), x(2.8));
    int64_t declickStart = 0, declickStop = 0;
    editor->GetSelection(declickStart, declickStop);
    ASSERT_GT(declickStop - declickStart, DamagedRate);
    TClickFilter* declick = ChooseAndSetUp<TClickFilter>(*editor, 0, "fiClickPop", [](TClickFilter& aForm) {
        TypeInto(*aForm.sedClickLevel, "4.5");
        Click(*aForm.CfgBtnOk);
    });
    ASSERT_NE(declick, nullptr);
    EXPECT_DOUBLE_EQ(declick->sedClickLevel->Value(), 4.5);
    EXPECT_DOUBLE_EQ(declick->Engine().Settings().ClickLevel, 4.5) << "the typed level is the filter's";
    const TSamples before = DocumentSamples(wav);
    Click(*editor->FilterDialog()->BtnApply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && wav.Modified; }, PatienceMs)) << "the declick ends";
    const TSamples declicked = DocumentSamples(wav);
    EXPECT_NE(FirstDifference(declicked, before), -1) << "the declick changed the document";

    // The noise profile from the quiet lead-in, applied to everything.
    const auto selectQuiet = [&] {
        // A click inside the selection offers to move its marks; the user removes them first.
        if (editor->HasSelection() && editor->WaveView().GetSelStart() < int64_t(0.3 * DamagedRate)) {
            Click(wave, x(0.3));
            QMenu& menu = *editor->ui.MoveWorkRangePopupMenu;
            ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, PatienceMs)) << "the menu of the marks";
            Click(menu, menu.actionGeometry(editor->ui.MnuRemoveMark).center());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !menu.isVisible() && !editor->HasSelection(); }, PatienceMs));
        }
        Drag(wave, x(0.05), x(QuietSeconds - 0.05));
        ASSERT_TRUE(editor->HasSelection());
    };
    ASSERT_NO_FATAL_FAILURE(selectQuiet());
    TFFTNoiseFilterForm* denoise =
        ChooseAndSetUp<TFFTNoiseFilterForm>(*editor, 1, "fiFFTNoise", [](TFFTNoiseFilterForm& aForm) {
            if (!aForm.cbQuery->isChecked())
                Click(*aForm.cbQuery);
            Click(*aForm.CfgBtnOk);
        });
    ASSERT_NE(denoise, nullptr);
    ASSERT_TRUE(denoise->cbQuery->isChecked()) << "the filter waits for the user after learning the noise";

    // First run: Apply to all once the profile is learned, then Pause, then Cancel from the
    // window's progress buttons; the question whether to undo is answered Yes.
    enum class TStage { Learning, Reducing, Paused, Cancelled, Asked } stage = TStage::Learning;
    int64_t pausedAt = -1;
    bool heldWhilePaused = false;
    QElapsedTimer pausedFor;
    QString asked;
    const TWhenever firstRun([&] {
        switch (stage) {
        case TStage::Learning:
            if (denoise->InteractivePanel->isVisible()) {
                Click(*denoise->BtnApplyAll);
                stage = TStage::Reducing;
            }
            return false;
        case TStage::Reducing:
            if (denoise->ProgressBarPanel->isVisible() && denoise->Position() > 0) {
                Click(*denoise->BtnPause);
                pausedAt = denoise->Position();
                pausedFor.start();
                stage = TStage::Paused;
            }
            return false;
        case TStage::Paused:
            if (pausedFor.elapsed() < 300)
                return false;
            heldWhilePaused =
                denoise->Position() == pausedAt && denoise->BtnPause->Down() && denoise->StatusPanel->text() == "PAUSE";
            Click(*denoise->BtnCancel);
            stage = TStage::Cancelled;
            return false;
        case TStage::Cancelled:
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = box->text();
                Click(*box->button(QMessageBox::Yes));
                stage = TStage::Asked;
                return true;
            }
            return false;
        case TStage::Asked:
            break;
        }
        return true;
    });
    Click(*editor->FilterDialog()->BtnApply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstRun.Done() && idle(); }, PatienceMs))
        << "the run stopped at stage " << int(stage);
    EXPECT_TRUE(heldWhilePaused) << "Pause holds the run where it is";
    EXPECT_FALSE(asked.isEmpty()) << "a cancelled run asks whether to undo it";
    EXPECT_EQ(FirstDifference(DocumentSamples(wav), declicked), -1) << "the cancelled run is undone";

    // Second run, to its end.
    ASSERT_NO_FATAL_FAILURE(selectQuiet());
    ClickTab(*editor->ui.pgc, editor->ui.TabFilter);
    ASSERT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabFilter);
    const TWhenever secondRun([&] {
        if (!denoise->InteractivePanel->isVisible())
            return false;
        Click(*denoise->BtnApplyAll);
        return true;
    });
    Click(*editor->FilterDialog()->BtnApply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondRun.Done() && idle(); }, PatienceMs)) << "the noise filter ends";
    const TSamples restored = DocumentSamples(wav);
    EXPECT_NE(FirstDifference(restored, declicked), -1) << "the noise filter changed the document";
    EXPECT_NE(FirstDifference(TSamples(restored.end() - 2000, restored.end()),
                              TSamples(declicked.end() - 2000, declicked.end())),
              -1)
        << "everything was filtered, not only the quiet part";

    // Undo and redo from the keyboard. The marks menu opened on the way left no window active;
    // the offscreen platform has no window manager to activate the window the user clicks, so
    // the journey does it.
    if (!QTest::qWaitForWindowActive(&form, 500))
        form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, PatienceMs));
    Key(form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(FirstDifference(DocumentSamples(wav), declicked), -1) << "Ctrl+Z takes the noise filter back";
    Key(form, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(FirstDifference(DocumentSamples(wav), restored), -1) << "Ctrl+Y brings it again";

    // Save as MP3: File > Save as, the MP3 entry chosen in the type list, the name typed, Save.
    const std::string mp3 = dir.File("restored.mp3");
    bool saveOffered = false, mp3Chosen = false;
    AnswerNextModal([&](QWidget* aWindow) {
        auto* dialog = qobject_cast<QFileDialog*>(aWindow);
        saveOffered = dialog && dialog->objectName() == "WavSaveDialog";
        if (!saveOffered || !QTest::qWaitForWindowActive(dialog, PatienceMs))
            return;
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        Click(*types);
        QAbstractItemView* list = types->view();
        if (!QTest::qWaitFor([&] { return list->isVisible(); }, 3000))
            return;
        const int entry = types->findText("*.mp3", Qt::MatchContains);
        Click(*list->viewport(), list->visualRect(types->model()->index(entry, 0)).center());
        TypeInto(*dialog->findChild<QLineEdit*>("fileNameEdit"), "restored.mp3");
        mp3Chosen = dialog->selectedNameFilter().contains("*.mp3");
        Click(*dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save));
    });
    QMenuBar* menus = form.menuBar();
    auto* file = form.findChild<QMenu*>("MnuFile");
    ASSERT_NE(file, nullptr);
    Click(*menus, menus->actionGeometry(file->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, PatienceMs));
    Click(*file, file->actionGeometry(form.findChild<QAction*>("MnuFileSaveAs")).center());
    ASSERT_TRUE(saveOffered) << "File > Save as brings the save dialog";
    ASSERT_TRUE(mp3Chosen) << "the MP3 entry of the type list";
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(mp3) && !wav.Modified && idle(); }, PatienceMs))
        << "the MP3 file is written";

    // Opened again.
    const auto reopened = AnswerFileDialog("WavOpenDialog", mp3);
    Key(form, Qt::Key_F3);
    ASSERT_TRUE(reopened->Offered);
    TWavEditor* mp3Editor = form.Documents().SlotEditor(form.Documents().Slots().Current);
    ASSERT_NE(mp3Editor, nullptr);
    const TWav& opened = *mp3Editor->Wav;
    EXPECT_EQ(opened.FileName, mp3);

    // What ffprobe says of the file, and what the program read from it.
    const TToolResult probe = RunTool("ffprobe", {"-v", "error", "-show_entries", "stream=sample_rate,channels",
                                                  "-show_entries", "format=duration", "-of", "default=nw=1", mp3});
    ASSERT_EQ(probe.ExitCode, 0) << probe.Err;
    EXPECT_NE(probe.Out.find("sample_rate=44100\n"), std::string::npos) << probe.Out;
    EXPECT_NE(probe.Out.find("channels=2\n"), std::string::npos) << probe.Out;
    const size_t duration = probe.Out.find("duration=");
    ASSERT_NE(duration, std::string::npos) << probe.Out;
    EXPECT_NEAR(std::stod(probe.Out.substr(duration + 9)), Seconds, 0.06) << probe.Out;
    EXPECT_EQ(opened.Frequency, DamagedRate);
    EXPECT_TRUE(opened.Stereo);
    EXPECT_NEAR(double(opened.NumSamples) / DamagedRate, Seconds, 0.06);

    // The clicks are gone where the declick ran, and only there.
    const TSamples original = SoxSamples(damaged), saved = SoxSamples(mp3);
    const double from = double(declickStart) / DamagedRate + 0.1, to = double(declickStop) / DamagedRate - 0.1;
    EXPECT_GT(LargestJump(original, from, to), 0.5f) << "the damaged file clicks there";
    EXPECT_LT(LargestJump(saved, from, to), 0.1f) << "the saved file does not";
    EXPECT_GT(LargestJump(saved, to + 0.2, Seconds - 0.1), 0.3f) << "the clicks after the declicked stretch stay";
}

}   // namespace

// With the progress in the middle of the main window, a running filter's window sits on that
// band, wherever the main window stands on the screen.
TEST_F(EditorJourney, ARunningFilterSitsOnTheMainWindowsProgressBand)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    cfg.ProgressBarPosition = 2;
    Save();
    const std::string file = dir.File("band.wav");
    Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", file, "synth", "20", "whitenoise", "vol", "0.3"});
    TMainForm form;
    TWavEditor* editor = OpenWithF3(form, file);
    ASSERT_NE(editor, nullptr);
    form.move(0, 0);   // away from the middle of the screen, where an unplaced window would go
    Key(form, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->HasSelection(); }, PatienceMs));
    ClickTab(*editor->ui.pgc, editor->ui.TabFilter);
    TDlgFilter* page = editor->FilterDialog();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isVisible(); }, PatienceMs));
    Click(*page->CategoryButtons[0]);
    ClickEntry(*page->lBoxFilter, QString::fromStdString(FilterNameFromId("fiClickPop")));
    ASSERT_NE(page->SelectedForm(), nullptr);

    // The centres the filter's window takes while it shows.
    struct TPlaces : QObject {
        std::vector<QPoint> Centres;
        bool eventFilter(QObject* aObject, QEvent* aEvent) override
        {
            if (aEvent->type() == QEvent::Move || aEvent->type() == QEvent::Show)
                if (auto* window = qobject_cast<TFilterForm*>(aObject); window && window->isVisible())
                    Centres.push_back(window->frameGeometry().center());
            return false;
        }
    } places;
    qApp->installEventFilter(&places);
    const QPoint band = GetProgressArea(&form, 2).center();
    Click(*page->BtnApply);
    const bool ran = QTest::qWaitFor(
        [&] { return !places.Centres.empty() && editor->ui.BtnSelectAll->isEnabled() && !page->Executing(); }, 30000);
    qApp->removeEventFilter(&places);
    ASSERT_TRUE(ran) << "the filter's window showed and the run ended";
    const QPoint last = places.Centres.back();
    EXPECT_NEAR(last.x(), band.x(), 2);
    EXPECT_NEAR(last.y(), band.y(), 2);
}
