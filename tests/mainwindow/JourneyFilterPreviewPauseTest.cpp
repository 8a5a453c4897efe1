// A user previews a filter from the editor's filter page and presses its Pause: what the test sink
// plays falls silent within the output's latency, not seconds later, and Pause released again
// plays on; Cancel ends the preview.
#include "mainwindow/MenuJourney.h"

#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "filters/base/ArvFilterForm.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/DlgFilter.h"
#include "platform/WavIOFactoryType.h"
#include "support/Patience.h"
#include "support/PulseTestSink.h"
#include "support/ScopedEnv.h"
#include "support/SinkMonitor.h"
#include "support/SoundTestServers.h"

#include <QApplication>
#include <QListWidget>
#include <QTimer>

namespace {

using JourneyFilterPreviewPause = EditorJourney;

TEST_F(JourneyFilterPreviewPause, PauseSilencesThePreviewAtOnceAndReleasingItPlaysOn)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << "no test sound server: " << why;
    TPulseTestSink sink("arv_previewpause");
    ASSERT_TRUE(sink.Loaded()) << sink.Why();
    alsa.Use(TAlsaTestConfig::DefaultThroughPulse());
    cfg.DriverMode = uint8_t(TWavIOFactoryType::Pcm);
    Save();
    const TScopedEnv defaultSink("PULSE_SINK", sink.Name().c_str());
    TMainForm form;
    TWavEditor* editor = OpenTone(form, "12");   // the ten seconds previewed are all tone
    ASSERT_NE(editor, nullptr);

    ChooseMenuItem(form, "MnuEdit", "MnuEditSelectAll");
    ClickTab(*editor->ui.pgc, editor->ui.TabFilter);
    TDlgFilter* page = editor->FilterDialog();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isVisible(); }, PatienceMs));
    Click(*page->CategoryButtons[2]);   // frequency
    QListWidget& list = *page->lBoxFilter;
    const QList<QListWidgetItem*> lowPass =
        list.findItems(QString::fromStdString(FilterNameFromId("fiLoPass")), Qt::MatchExactly);
    ASSERT_EQ(lowPass.size(), 1);
    Click(*list.viewport(), list.visualItemRect(lowPass.front()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->BtnPreview->isEnabled(); }, PatienceMs));

    TSinkMonitor monitor(sink);
    ASSERT_EQ(monitor.Why(), "");
    constexpr int64_t Rate = 44100;
    // The preview plays inside the filter window's own message loop: the steps are taken on a
    // timer's ticks, each once what the sink has played allows it, never on the clock.
    int step = 0;
    int64_t pausedAt = 0, heardAfterPause = -1, resumedAt = 0;
    QTimer steps;
    steps.setInterval(20);
    QObject::connect(&steps, &QTimer::timeout, [&] {
        auto* filter = qobject_cast<TFilterForm*>(QApplication::activeModalWidget());
        if (!filter)
            return;
        if (step == 0 && monitor.LoudUntil(1000) > Rate / 2) {
            pausedAt = monitor.Frames();
            Click(*filter->BtnPause);
            step = 1;
        } else if (step == 1 && monitor.Frames() > pausedAt + 5 * Rate) {
            // Longer than the device's whole buffer: what it held has come out by then.
            heardAfterPause = monitor.LoudUntil(1000) - pausedAt;
            resumedAt = monitor.Frames();
            Click(*filter->BtnPause);
            step = 2;
        } else if (step == 2 && monitor.LoudUntil(1000) > resumedAt) {
            step = 3;
            Click(*filter->BtnCancel);
        } else if (monitor.Frames() > 120 * Rate) {
            Click(*filter->BtnCancel);   // only a hang gets here: the step it hung at fails
        }
    });
    steps.start();
    Click(*page->BtnPreview);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->BtnPreview->isEnabled(); }, PatienceMs)) << "the preview ended";
    steps.stop();
    ASSERT_EQ(step, 3) << "the preview ended at step " << step;
    EXPECT_LT(heardAfterPause, Rate) << "frames heard after Pause";
}

}   // namespace
