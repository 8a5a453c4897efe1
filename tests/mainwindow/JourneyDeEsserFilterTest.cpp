// A user takes the sibilance out of a recording from the editor's filter page: the de-esser's
// window, opened by the page's settings button, gets the greatest depth with the mouse; the filter
// runs over the stretch chosen with the mouse, and Ctrl+Z takes it back. Sox makes the recording
// (a 200 Hz tone with bursts of 6 to 9 kHz noise) and reads it for the comparison.
#include "mainwindow/EditorJourney.h"

#include "controls/VclxButton.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxToolBarButton.h"
#include "effects/deesser/ArvFilterDeEsser.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/DlgFilter.h"
#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "support/Patience.h"
#include "support/Signals.h"
#include "waveview/WavSubEditor.h"

#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<float> ChannelOf(const TSamples& aInterleaved, int aChannel)
{
    std::vector<float> x(aInterleaved.size() / 2);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = aInterleaved[2 * i + size_t(aChannel)];
    return x;
}

TEST_F(EditorJourney, TheDeEsserFromTheFilterPageLowersTheBurstsAndIsUndone)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string tone = dir.File("tone.wav"), burst = dir.File("burst.wav"), take = dir.File("take.wav");
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "32", "-e", "float", tone, "synth", "1.5", "sine", "200", "vol",
         "0.25"});
    Sox({"-n",    "-r",  "44100",      "-c",   "2",         "-b",  "32",  "-e",  "float", burst,
         "synth", "0.2", "whitenoise", "sinc", "6000-9000", "vol", "0.5", "pad", "0.4",   "0.9"});
    Sox({"-m", tone, burst, take});
    TMainForm form;
    TWavEditor* editor = OpenWithF3(form, take);
    ASSERT_NE(editor, nullptr) << "the file opens in an editor";
    const TWav& wav = *editor->Wav;
    const TSamples original = SoxSamples(take);
    ASSERT_EQ(FirstDifference(DocumentSamples(wav), original), -1);

    ASSERT_NO_FATAL_FAILURE(DragOverMostOfTheWave(*editor));
    int64_t start = 0, stop = 0;
    editor->GetSelection(start, stop);
    ASSERT_LT(start, 17640);
    ASSERT_GT(stop, 26460) << "the selection holds the burst";
    TDlgFilter* page = ChooseEffectOnFilterPage(*editor, "fiDeEsser");
    ASSERT_TRUE(page && page->SelectedForm());

    // The settings button opens the de-esser's settings; the depth bar is dragged to its end.
    bool answered = false;
    AnswerNextModal([&](QWidget* aWindow) {
        auto* deEsser = dynamic_cast<TDeEsserFilterForm*>(aWindow);
        ASSERT_NE(deEsser, nullptr) << "the de-esser's window";
        if (!QTest::qWaitForWindowActive(aWindow, PatienceMs))
            return;
        TVclxHTrackBar& depth = *deEsser->DepthTrackBar;
        const int y = depth.height() / 2;
        Drag(depth, QPoint(depth.ThumbOffset() + depth.ThumbSize() / 2, y), QPoint(depth.width() + 40, y));
        EXPECT_EQ(depth.Pos(), 50);
        Click(*deEsser->CfgBtnOk);
        answered = true;
    });
    Click(*page->BtnConfig);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, PatienceMs)) << "the de-esser's window was answered";

    const auto idle = [&] { return editor->ui.BtnSelectAll->isEnabled() && !page->Executing(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isEnabled() && page->BtnApply->isEnabled(); }, PatienceMs));
    Click(*page->BtnApply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && wav.Modified; }, PatienceMs)) << "the de-esser ends";

    // What the de-esser at 50 dB makes of the selection of the file sox read; the rest stays.
    TFFTNoiseTestDocument expected(ChannelOf(original, 0), ChannelOf(original, 1));
    TStopAtSink sink;
    TFilterRun run(expected.Store(), {start, stop}, {true, {true, true}}, sink);
    TDeEsserSettings deep;
    deep.Depth = 50;
    TDeEsserFilterEngine engine;
    engine.Apply(deep);
    ASSERT_EQ(engine.Run(run, expected.Length(), "").Outcome(), TTaskOutcome::Done);
    const TSamples result = DocumentSamples(wav);
    TSamples wanted;
    for (int64_t i = 0; i < expected.Length(); ++i) {
        const TStereoSample f = expected.Store().GetFrame(i);
        wanted.push_back(f.Left);
        wanted.push_back(f.Right);
    }
    // The page fades the edges of the range into what was there: a trace at most here.
    EXPECT_EQ(FirstDifference(result, wanted, 1e-4f), -1) << "the document holds the de-essed selection";
    const std::vector<float> left = ChannelOf(result, 0);
    // The burst is quieter, the tone beside it as it was.
    const std::vector<float> before = ChannelOf(original, 0);
    const auto rest = [](const std::vector<float>& aX) {
        return FitSine(std::span(aX).subspan(17640 + 2205, 4410), 200, 44100).ResidualRms;
    };
    EXPECT_LT(20 * std::log10(rest(left) / rest(before)), -6.0);
    const auto toneDb = [](const std::vector<float>& aX) {
        return 20 * std::log10(FitSine(std::span(aX).subspan(44100, 8820), 200, 44100).Amplitude);
    };
    EXPECT_NEAR(toneDb(left), toneDb(before), 0.1);

    Key(form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(FirstDifference(DocumentSamples(wav), original), -1) << "Ctrl+Z takes the de-esser back";
}

}   // namespace
