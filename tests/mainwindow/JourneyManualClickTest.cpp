// A user mends one click by hand: opens a recording with a click in the editor, presses the
// click tool with the mouse, drags a short selection around the click in the wave, presses Repair
// in the small window that came up and saves the result under a new name. Sox reads the saved
// file: the click is gone, the rest of the tone is as it was.
#include "mainwindow/MenuJourney.h"

#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvEditorManualClickRepair.h"
#include "support/Patience.h"
#include "waveview/WavSubEditor.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QAbstractButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

constexpr int MendRate = 44100;
constexpr double MendClickAt = 1.0;   // seconds into the two-second tone

// A soft tone in both channels, and the same with a four-sample click at one second.
TSamples MakeClickedTone(const std::string& aFile, const TTempDir& aDir)
{
    const std::string tone = aDir.File("tone.wav");
    Sox({"-n", "-r", std::to_string(MendRate), "-c", "2", "-b", "32", "-e", "float", tone, "synth", "2", "sine", "440",
         "vol", "0.3"});
    const TSamples clean = SoxSamples(tone);
    TSamples samples = clean;
    const size_t frame = size_t(MendClickAt * MendRate);
    for (size_t i = 0; i < 8; ++i)
        samples[frame * 2 + i] += i < 4 ? 0.6f : -0.4f;
    const std::string raw = aDir.File("clicked.f32");
    WriteFileBytes(raw, std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float)));
    Sox({"-t", "f32", "-r", std::to_string(MendRate), "-c", "2", raw, "-b", "16", aFile});
    return clean;
}

// The largest distance of a file's samples from the clean tone around the click.
float DistanceAroundTheClick(const TSamples& aSamples, const TSamples& aClean)
{
    float largest = 0;
    const size_t first = size_t((MendClickAt - 0.01) * MendRate) * 2,
                 last = size_t((MendClickAt + 0.01) * MendRate) * 2;
    for (size_t i = first; i < last; ++i)
        largest = std::max(largest, std::abs(aSamples[i] - aClean[i]));
    return largest;
}

TEST_F(EditorJourney, MendOneClickByHandAndSave)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string clicked = dir.File("clicked.wav"), mended = dir.File("mended.wav");
    const TSamples clean = MakeClickedTone(clicked, dir);
    const TSamples before = SoxSamples(clicked);
    ASSERT_GT(DistanceAroundTheClick(before, clean), 0.3f) << "the click is there";
    TMainForm form;
    TWavEditor* editor = OpenWithF3(form, clicked);
    ASSERT_NE(editor, nullptr) << "the file opens in an editor";
    const TWav& wav = *editor->Wav;
    QWidget& wave = *editor->WaveView().findChild<QWidget*>("LPaintBox");
    ASSERT_TRUE(QTest::qWaitFor([&] { return wave.isVisible() && wave.width() > 100; }, PatienceMs));
    const QRect shown = Visible(wave);
    const auto x = [&](double aSecond) {
        int at = shown.left();
        while (at < shown.right() && editor->WaveView().XToFrame(at) < int64_t(aSecond * MendRate))
            ++at;
        return QPoint(at, shown.center().y());
    };

    ASSERT_TRUE(editor->ui.BtnManualClick->isEnabled());
    auto* toolBar = qobject_cast<QScrollArea*>(editor->ui.EditControlPanel);
    ASSERT_NE(toolBar, nullptr);
    ASSERT_NO_FATAL_FAILURE(ScrollIntoView(*toolBar, *editor->ui.BtnManualClick));
    Click(*editor->ui.BtnManualClick);
    auto* repair = editor->findChild<TWavEditorManualClickRepairForm*>("WavEditorManualClickRepairForm");
    ASSERT_NE(repair, nullptr) << "the click tool opens the repair window";
    ASSERT_TRUE(QTest::qWaitFor([&] { return repair->isVisible(); }, PatienceMs));
    EXPECT_FALSE(repair->BtnRepair->isEnabled()) << "nothing is selected yet";

    Drag(wave, x(MendClickAt - 0.02), x(MendClickAt + 0.02));
    ASSERT_TRUE(editor->HasSelection());
    ASSERT_TRUE(QTest::qWaitFor([&] { return repair->BtnRepair->isEnabled(); }, PatienceMs))
        << "a short selection can be mended";
    Click(*repair->BtnRepair);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wav.Modified && !repair->RepairRunning(); }, PatienceMs))
        << "the repair ends";

    // With a selection the program first asks what to save: the whole recording, then its name.
    bool askedWhat = false;
    std::shared_ptr<TFileDialogAnswer> saved;
    AnswerNextModal([&](QWidget* aWindow) {
        auto* whole = aWindow->findChild<QAbstractButton*>("BtnAll");
        askedWhat = aWindow->objectName() == "AskSaveDialog" && whole;
        if (!askedWhat || !QTest::qWaitForWindowActive(aWindow, PatienceMs))
            return;
        saved = AnswerFileDialog("WavSaveDialog", mended);
        Click(*whole);
    });
    ChooseMenuItem(form, "MnuFile", "MnuFileSaveAs");
    ASSERT_TRUE(askedWhat) << "the program asks whether to save the whole recording";
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved && saved->Offered; }, PatienceMs)) << "then the save dialog comes";
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(mended) && !wav.Modified; }, PatienceMs))
        << "the mended file is written";

    const TSamples after = SoxSamples(mended);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_LT(DistanceAroundTheClick(after, clean), 0.05f) << "the click is gone";
    const size_t clickFirst = size_t((MendClickAt - 0.02) * MendRate) * 2;
    EXPECT_EQ(FirstDifference(TSamples(after.begin(), after.begin() + ptrdiff_t(clickFirst)),
                              TSamples(before.begin(), before.begin() + ptrdiff_t(clickFirst)), 1e-4f),
              -1)
        << "the tone before the selection is as it was";
}

}   // namespace
