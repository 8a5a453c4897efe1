// A user plays a tone backwards to its beginning and then asks to play it into a file: nothing lies
// before the position in that direction, so the program says why instead of writing an empty
// file; from the end the tone goes into the file backwards, as sox reverses it.
#include "controls/TxtRscAdapter.h"
#include "mainwindow/MainPlayback.h"
#include "mainwindow/MenuJourney.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/TxrCoverage.h"

#include <QAction>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

const bool playIntoFileKeys =
    RegisterTxrKeys("arvmain.txr", {"NothingToPlayIntoFileBackward", "NothingToPlayIntoFileForward"});

using JourneyPlayIntoFile = EditorJourney;

TEST_F(JourneyPlayIntoFile, BackwardsAtTheBeginningItSaysWhyAndFromTheEndItWritesTheToneReversed)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "soxi");
    const std::string tone = dir.File("tone.wav");
    // A rising sweep: backwards it is another sound.
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "1", "sine", "200-2000", "gain", "-6"});
    TMainForm form;
    ASSERT_NE(OpenWithF3(form, tone), nullptr);
    TMainPlayback& playback = form.Playback();
    auto* playFile = form.findChild<QAction*>("MnuRunPlayFile");

    Key(form, Qt::Key_End);
    ChooseMenuItem(form, "MnuRun", "MnuRunPlayBackward");
    ASSERT_TRUE(QTest::qWaitFor([&] { return playback.Playing(); }, PatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !playback.Playing(); }, PatienceMs)) << "it plays to the beginning";

    const std::string empty = dir.File("empty.wav");
    auto seen = std::make_shared<QStringList>();
    AnswerNextModal([seen](QWidget* aWindow) {
        if (auto* box = qobject_cast<QMessageBox*>(aWindow)) {
            seen->append(box->text());
            ClickMessageBox(box, QMessageBox::Ok);
        } else {
            seen->append(aWindow->metaObject()->className());
            aWindow->close();
        }
    });
    ChooseMenuItem(form, "MnuRun", "MnuRunPlayFile");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen->isEmpty(); }, PatienceMs)) << "a box says why";
    EXPECT_EQ(seen->front().toStdString(),
              TTxtRscAdapter(nullptr, "arvmain.txr").GetText("NothingToPlayIntoFileBackward"));
    EXPECT_FALSE(playback.Playing());
    EXPECT_FALSE(playFile->isChecked());
    EXPECT_FALSE(fs::exists(empty));

    Key(form, Qt::Key_End);
    const std::string reversed = dir.File("reversed.wav");
    const auto offered = AnswerFileDialog("WavSaveDialog", reversed);
    ChooseMenuItem(form, "MnuRun", "MnuRunPlayFile");
    ASSERT_TRUE(QTest::qWaitFor([&] { return offered->Offered && playback.Playing(); }, PatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !playback.Playing(); }, PatienceMs));
    EXPECT_FALSE(playFile->isChecked());

    EXPECT_EQ(Soxi("-s", reversed), Soxi("-s", tone));
    const std::string soxReversed = dir.File("sox-reversed.wav");
    Sox({tone, soxReversed, "reverse"});
    const int64_t differs = FirstDifference(SoxSamples(reversed), SoxSamples(soxReversed), 1e-4f);
    EXPECT_EQ(differs, -1) << "at sample " << differs;
}

}   // namespace
