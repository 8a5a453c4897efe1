// Playing into a file from a document whose store a storage error closes: the file is no
// rendering of the range, so it fails with the reason and leaves no file behind.
#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainFormFixture.h"
#include "mainwindow/MainPlayback.h"
#include "samplestore/WavTmp.h"
#include "support/AlsaTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Tools.h"

#include <QAction>
#include <QTest>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

TEST_F(MainFormFixture, PlayingIntoAFileFromAStoreClosedByAStorageErrorFailsAndLeavesNoFile)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultDiscards());
    const std::string source = dir.File("source.wav");
    ASSERT_EQ(SoxTone(source, 44100, 2, 30.0).ExitCode, 0);
    TMainForm form;
    Start(form);
    ASSERT_TRUE(form.Documents().LoadDocument(source, true));
    form.findChild<QAction*>("MnuEditOpen")->trigger();
    ASSERT_TRUE(form.Documents().Slots().EditorMode);
    TWavTmp& store = *form.Documents().Slots().CurrentSlot().Store;
    auto* playFile = form.findChild<QAction*>("MnuRunPlayFile");

    // While the file is written, and before it is asked for.
    for (const bool closedBefore : {false, true}) {
        SCOPED_TRACE(closedBefore);
        const std::string target = dir.File(closedBefore ? "second.wav" : "first.wav");
        const auto offered = AnswerFileDialog("WavSaveDialog", target);
        auto told = std::make_shared<QString>();
        AnswerNextMessageBox([told](QMessageBox* aBox) {
            *told = aBox->text();
            ClickMessageBox(aBox, QMessageBox::Ok);
        });
        playFile->trigger();
        if (!closedBefore) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing() && fs::exists(target); }, PatienceMs));
            // What the store does when its storage error box is answered Abort.
            store.FatalErrorAbort();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !told->isEmpty(); }, PatienceMs)) << "no box told of the failure";
        EXPECT_TRUE(told->contains(WavTmpAbortedReason)) << told->toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Playback().Playing(); }, PatienceMs));
        EXPECT_FALSE(playFile->isChecked());
        EXPECT_FALSE(fs::exists(target));
        // Once the store is closed, no file is asked for at all.
        EXPECT_EQ(offered->Offered, !closedBefore);
    }
}

}   // namespace
