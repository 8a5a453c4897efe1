// A graphic equalizer in the rack that convolves with more than 1024 taps asks before playback
// starts: No leaves Play released and nothing playing, Yes plays; with the warning off it plays
// without asking.
#include "mainwindow/MainForm.h"

#include "mainwindow/EditorJourney.h"
#include "mainwindow/MainFormFixture.h"

#include "controls/VclxToolBarButton.h"
#include "effects/equalizer/ArvEqualizer.h"
#include "effects/rack/ArvMainEffects.h"
#include "foundation/CacheIniFile.h"
#include "support/AlsaTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Tools.h"

#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Both tests share one fixture helper that stores the settings, builds the window, loads a tone
// and opens the equalizer by mouse. Message box answers are set up before Play is clicked, and the
// list handed back shows whether a question came. The row number below both finds the list item to
// double-click and fetches the effect window behind it.
constexpr int RackGraphicEqualizerRow = 1;

class EqualizerWarningJourney : public MainFormFixture {
protected:
    // A started window playing into nothing, a tone loaded and the rack's graphic equalizer on,
    // convolving with 4096 taps.
    std::unique_ptr<TMainForm> StartWithBigEqualizer(TAlsaTestConfig& aAlsa, bool aWarn)
    {
        aAlsa.Use(TAlsaTestConfig::DefaultDiscards());
        cfg.PlaybackDevice = -1;
        cfg.WarnHighCpuConsumption = aWarn;
        Save();
        {
            // The inner scope ends the ini object before the window is built.
            TCacheIniFile ini(ConfigFileName());
            ini.WriteInteger("Equalizer", "Mode", 0);
            // The size is a power of two: 12 bits give 2^12 = 4096 taps, four times the 1024 above
            // which the question comes.
            ini.WriteInteger("Equalizer", "Bits", 12);
            EXPECT_TRUE(ini.UpdateFile());
        }
        EXPECT_EQ(SoxTone(tone, 44100, 2, 3.0).ExitCode, 0);
        auto form = std::make_unique<TMainForm>();
        Start(*form);
        EXPECT_TRUE(form->Documents().LoadDocument(tone, true));
        Click(*form->findChild<TVclxToolBarButton*>("BtnEffects"));
        TEffectsForm* rack = form->EffectsRack();
        EXPECT_NE(rack, nullptr);
        // EXPECT_NE does not stop the helper, so null is caught here; the form is still returned
        // because the callers dereference it.
        if (!rack)
            return form;
        QListWidget* rows = rack->CheckListBox;
        // visualItemRect answers in viewport coordinates, hence the mapping from the viewport
        // rather than from the list.
        const QPoint centre = rows->visualItemRect(rows->item(RackGraphicEqualizerRow)).center();
        QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {}, InWindow(*rows->viewport(), centre));
        // The cast gives null if the row holds another effect, so a changed rack order fails here.
        const auto* equalizer = dynamic_cast<const TEqualizerForm*>(rack->EffectWindow(RackGraphicEqualizerRow));
        EXPECT_NE(equalizer, nullptr);
        if (equalizer) {
            EXPECT_EQ(equalizer->Mode(), 0);
            EXPECT_EQ(equalizer->Size(), 4096);
        }
        return form;
    }
    const std::string tone = dir.File("tone.wav");
};

TEST_F(EqualizerWarningJourney, NoReleasesPlayAndYesPlays)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    const std::unique_ptr<TMainForm> started = StartWithBigEqualizer(alsa, true);
    TMainForm& form = *started;
    auto* play = form.findChild<TVclxToolBarButton*>("BtnPlay");
    const auto refused = AnswerMessageBoxes({QMessageBox::No});
    Click(*play);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !refused->empty(); }, PatienceMs));
    // Playback starting in spite of No could show up late; without this pause the checks below
    // might pass too early.
    QTest::qWait(100);
    EXPECT_FALSE(form.Playback().Playing());
    EXPECT_FALSE(play->Down());

    const auto accepted = AnswerMessageBoxes({QMessageBox::Yes});
    Click(*play);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing(); }, PatienceMs));
    // Exactly one question: the earlier No is not remembered, and Yes is not asked for twice.
    EXPECT_EQ(accepted->size(), 1);
    form.close();
}

TEST_F(EqualizerWarningJourney, WithTheWarningOffPlayAsksNothing)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    const std::unique_ptr<TMainForm> started = StartWithBigEqualizer(alsa, false);
    TMainForm& form = *started;
    // No is the telling answer: an unexpected question would be recorded and would also keep
    // playback from starting.
    const auto asked = AnswerMessageBoxes({QMessageBox::No});
    Click(*form.findChild<TVclxToolBarButton*>("BtnPlay"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing(); }, PatienceMs));
    EXPECT_TRUE(asked->empty());
    form.close();
}

}   // namespace
