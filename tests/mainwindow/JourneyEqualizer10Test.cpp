// The ten-band equalizer from the main window: the Effects button opens the rack, a double click
// on its first row switches the equalizer on with its window, the 1 kHz slider is dragged up with
// the mouse, and the played tone comes out louder by what the curve says.
#include "mainwindow/MainForm.h"

#include "mainwindow/EditorJourney.h"
#include "mainwindow/MainFormFixture.h"

#include "controls/VclxToolBarButton.h"
#include "controls/VclxVTrackBar.h"
#include "effects/equalizer10/ArvEqualizer10.h"
#include "effects/rack/ArvMainEffects.h"
#include "support/AlsaTestConfig.h"
#include "support/Patience.h"
#include "support/Tools.h"

#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr int Equalizer10Row = 0;

// The RMS level in dB of the left channel of interleaved samples From .. To (frames).
double Eq10LeftRmsDb(const std::vector<int16_t>& aSamples, size_t aFrom, size_t aTo)
{
    double sum = 0;
    for (size_t i = aFrom; i < aTo; ++i)
        sum += double(aSamples[2 * i]) * aSamples[2 * i];
    return 10 * std::log10(sum / double(aTo - aFrom));
}

class Equalizer10Journey : public MainFormFixture {};

TEST_F(Equalizer10Journey, TheDraggedBandIsHeardLouder)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string tone = dir.File("tone.wav");
    ASSERT_EQ(RunTool("sox",
                      {"-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "1.5", "sine", "1000", "gain", "-20"})
                  .ExitCode,
              0);
    TAlsaTestConfig alsa;
    const std::string played = alsa.File("played.raw");
    PlayInto(alsa, played);
    TMainForm form;
    Start(form);
    ASSERT_TRUE(form.Documents().LoadDocument(tone, true));

    Click(*form.findChild<TVclxToolBarButton*>("BtnEffects"));
    TEffectsForm* rack = form.EffectsRack();
    ASSERT_NE(rack, nullptr);
    QListWidget* rows = rack->CheckListBox;
    const QPoint row = rows->visualItemRect(rows->item(Equalizer10Row)).center();
    QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, InWindow(*rows->viewport(), row));
    auto* equalizer = dynamic_cast<TEqualizer10FormRealTime*>(rack->EffectWindow(Equalizer10Row));
    ASSERT_NE(equalizer, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return equalizer->isVisible() && equalizer->Active(); }, PatienceMs));

    // The 1 kHz slider's thumb dragged to the top.
    TVclxVTrackBar& band = *equalizer->s[5];
    const int x = band.width() / 2;
    Drag(band, QPoint(x, band.ThumbOffset() + band.ThumbSize() / 2), QPoint(x, 0));
    ASSERT_GT(band.Pos(), 60);
    const double raised = 20 * std::log10(equalizer->Engine().Response()[100]);

    const std::vector<int16_t> source = SoxSamples16(tone, false);
    Click(*form.findChild<TVclxToolBarButton*>("BtnPlay"));
    const std::vector<int16_t> heard = PlayedSamples(form, played, source.size());
    // Past the equalizer's delay and the playback's fade-in, well before the tone's end.
    const size_t from = 8192 + 22050, to = 8192 + 44100;
    ASSERT_GE(heard.size(), 2 * to);
    EXPECT_NEAR(Eq10LeftRmsDb(heard, from, to) - Eq10LeftRmsDb(source, from - 8192, to - 8192), raised, 0.5)
        << "slider at " << band.Pos();
    form.close();
}

}   // namespace
