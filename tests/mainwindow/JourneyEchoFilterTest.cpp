// A user puts an echo on a short burst from the editor's filter page: the echo's window, opened
// by the page's settings button, is set to stereo lines with the mouse; the filter runs over the
// stretch chosen with the mouse, and Ctrl+Z takes it back. Sox makes the burst and reads it for the comparison.
#include "mainwindow/EditorJourney.h"

#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "effects/echo/ArvEchoProcessor.h"
#include "support/Patience.h"
#include "waveview/WavSubEditor.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/DlgFilter.h"

#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

TEST_F(EditorJourney, AnEchoFromTheFilterPageSoundsAndIsUndone)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string burst = dir.File("burst.wav");
    // 50 ms of 1 kHz on the left and 500 Hz on the right at half scale, then silence to a second.
    Sox({"-n",   "-r",   "44100", "-c",   "2",   "-b",  "32",  "-e",  "float", burst, "synth",
         "0.05", "sine", "1000",  "sine", "500", "vol", "0.5", "pad", "0",     "0.95"});
    TMainForm form;
    TWavEditor* editor = OpenWithF3(form, burst);
    ASSERT_NE(editor, nullptr) << "the file opens in an editor";
    const TWav& wav = *editor->Wav;
    const TSamples original = SoxSamples(burst);
    ASSERT_EQ(FirstDifference(DocumentSamples(wav), original), -1);

    // Most of the second chosen with the mouse, from just after the start.
    ASSERT_NO_FATAL_FAILURE(DragOverMostOfTheWave(*editor));
    int64_t start = 0, stop = 0;
    editor->GetSelection(start, stop);
    ASSERT_LT(start, 441);
    ASSERT_GT(stop, 33075) << "the selection holds both echoes";
    TDlgFilter* page = ChooseEffectOnFilterPage(*editor, "fiEcho");
    ASSERT_TRUE(page && page->SelectedForm());

    // The settings button opens the echo's own window; stereo lines are chosen and kept with OK.
    bool answered = false;
    AnswerNextModal([&](QWidget* aWindow) {
        auto* echo = dynamic_cast<TEchoProcessorForm*>(aWindow);
        ASSERT_NE(echo, nullptr) << "the echo's window";
        if (!QTest::qWaitForWindowActive(aWindow, PatienceMs))
            return;
        Click(*echo->rbStereo, QPoint(6, echo->rbStereo->height() / 2));
        Click(*echo->BtnCfgOk);
        answered = true;
    });
    Click(*page->BtnConfig);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, PatienceMs)) << "the echo's window was answered";

    const auto idle = [&] { return editor->ui.BtnSelectAll->isEnabled() && !page->Executing(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isEnabled() && page->BtnApply->isEnabled(); }, PatienceMs));
    Click(*page->BtnApply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && wav.Modified; }, PatienceMs)) << "the echo filter ends";

    // What the echo makes of the selection of the file sox read: stereo lines, the rest as the
    // defaults; the frames outside stay.
    TEchoSettings stereo;
    stereo.Mode = TEchoMode::Stereo;
    TEchoProcessor echo;
    echo.SetSettings(stereo);
    std::vector<TStereoSample> frames(original.size() / 2);
    std::memcpy(frames.data(), original.data(), frames.size() * sizeof(TStereoSample));
    echo.ProcessBlock(std::span(frames).subspan(size_t(start), size_t(stop - start + 1)));
    TSamples expected(original.size());
    std::memcpy(expected.data(), frames.data(), expected.size() * sizeof(float));
    const TSamples echoed = DocumentSamples(wav);
    EXPECT_EQ(FirstDifference(echoed, expected), -1) << "the document holds the echo";
    // A stretch of each echo, not one frame: where the mouse put the start decides which frame
    // of the burst's waves falls there, and one may be near a zero crossing.
    const auto loudest = [&](int64_t aFrom, int aChannel) {
        float peak = 0;
        for (int64_t frame = aFrom; frame < aFrom + 100; ++frame)
            peak = std::max(peak, std::abs(echoed[size_t(2 * frame + aChannel)]));
        return peak;
    };
    EXPECT_GT(loudest(start + 22050 + 450, 0), 0.05f) << "the left burst sounds after 500 ms";
    EXPECT_GT(loudest(start + 11025 + 460, 1), 0.05f) << "the right burst after 250 ms";

    Key(form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(FirstDifference(DocumentSamples(wav), original), -1) << "Ctrl+Z takes the echo back";
}

}   // namespace
