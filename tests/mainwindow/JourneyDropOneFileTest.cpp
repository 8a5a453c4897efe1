// With editors not opened by themselves, one file dropped on the document area plays.
#include "mainwindow/DropJourney.h"
#include "mainwindow/EditorJourney.h"
#include "support/Patience.h"

#include <gtest/gtest.h>

namespace {

TEST_F(EditorJourney, OneFileDroppedWithoutAutomaticEditorPlays)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    cfg.AutoOpenEditor = false;
    Save();
    const std::string sound = dir.File("long.wav");
    // Twenty seconds of tone keep playback running while the wait below polls for it; a very short
    // file could end between two polls and be missed.
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", sound, "synth", "20", "sine", "300"});
    TMainForm form;
    Start(form);
    ASSERT_TRUE(DropOnArea(*form.MDIClient(), {QUrl::fromLocalFile(QString::fromStdString(sound))}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing(); }, PatienceMs)) << "the dropped file plays";
    EXPECT_EQ(form.Documents().Slots().CurrentSlot().FileName, sound);
    // Several sound files dropped under the same setting do turn editor mode on, so this check
    // tells the single-file path apart.
    EXPECT_FALSE(form.Documents().Slots().EditorMode);
}

}   // namespace
