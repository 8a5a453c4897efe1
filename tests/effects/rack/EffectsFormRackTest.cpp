#include "effects/rack/ArvMainEffects.h"

#include "filterengines/catalogue/FilterEngineRegistry.h"
#include "filters/fftdnr/ArvFilterFFTDNR.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/TxrCoverage.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int LimiterRow = 8;
constexpr int FFTDNRRow = 10;

const bool effectsRackKeys =
    RegisterTxrKeys("arvmain.txr", {"Equalizer10", "Equalizer", "Reverb", "Echo", "StereoExpander", "VibratoTremolo",
                                    "Dynamic", "MultiBandDynamic", "Limiter", "DeEsser", "FFTDNRFilter",
                                    "MnuToolsEffects", "MnuToolsEffectsConfigure", "MnuToolsEffectsOff"});
const bool effectsRackWindow =
    RegisterTxrWindow("TEffectsForm", [] { return std::make_unique<TEffectsForm>(nullptr); });

struct EffectsForm : testing::Test {
    EffectsForm()
    {
        std::filesystem::remove(ConfigFileName());
        rack = new TEffectsForm(nullptr);
        rack->OnChange = [this] { ++changes; };
        rack->Rack().SetFrequency(44100);
        rack->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(rack, PatienceMs));
    }
    ~EffectsForm() override
    {
        delete rack.data();
        std::filesystem::remove(ConfigFileName());
    }
    QListWidgetItem* Row(int aRow) const { return rack->CheckListBox->item(aRow); }
    bool Checked(int aRow) const { return Row(aRow)->checkState() == Qt::Checked; }
    // A double click on the row, sent to the rack's window as the mouse sends it.
    void DoubleClickRow(int aRow) const
    {
        const QPoint centre = rack->CheckListBox->visualItemRect(Row(aRow)).center();
        QTest::mouseDClick(rack->windowHandle(), Qt::LeftButton, {},
                           rack->CheckListBox->viewport()->mapTo(rack, centre));
    }
    // Where an effect's window belongs: right of the rack, level with the row.
    QPoint BesideRow(int aRow) const
    {
        const int itemHeight = rack->CheckListBox->sizeHintForRow(0);
        return rack->mapToGlobal(QPoint(rack->width(), aRow * (itemHeight + 1)));
    }

    QPointer<TEffectsForm> rack;
    int changes = 0;
};

// Each mode in turn on the limiter's row: what it answers, the check mark, whether the effect
// exists and whether its window shows.
TEST_F(EffectsForm, SetEffectStateModes)
{
    struct Step {
        int Row, Mode, Show;
        bool Result, Checked, Exists, Visible;
    };
    // A row whose effect this version lacks, while there is one.
    int missing = -1;
    for (int row = TEffectsRack::Count - 1; row >= 0; --row)
        if (!TEffectsForm::Unavailable(row).isEmpty())
            missing = row;
    std::vector<Step> steps = {
        {LimiterRow, -2, 0, false, false, false, false},   // off: asking does not make it
        {LimiterRow, 1, 0, true, true, true, false},       // on, made hidden
        {LimiterRow, -2, 0, true, true, true, false},
        {LimiterRow, -3, 0, false, true, true, false},   // on, but its window is hidden
        {LimiterRow, -1, 0, true, true, true, false},
        {LimiterRow, 1, 1, true, true, true, true},   // shown
        {LimiterRow, -3, 0, true, true, true, true},
        {LimiterRow, 0, 0, false, false, false, false},   // off, freed
        {11, 1, 0, false, false, false, false},           // no such row
        {-1, -2, 0, false, false, false, false},
    };
    if (missing >= 0)
        steps.push_back({missing, 1, 0, false, false, false, false});   // an effect this version lacks
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "row " << step.Row << " mode " << step.Mode << " show " << step.Show);
        EXPECT_EQ(rack->SetEffectState(step.Row, step.Mode, step.Show), step.Result);
        if (step.Row < 0 || step.Row >= TEffectsRack::Count)
            continue;
        EXPECT_EQ(Checked(step.Row), step.Checked);
        EXPECT_EQ(rack->Rack().Effect(step.Row) != nullptr, step.Exists);
        QWidget* window = rack->EffectWindow(step.Row);
        EXPECT_EQ(window && window->isVisible(), step.Visible);
    }
    if (missing >= 0) {
        EXPECT_FALSE(Row(missing)->flags() & Qt::ItemIsEnabled);
        EXPECT_FALSE(Row(missing)->toolTip().isEmpty());
    }
}

// Ticking a row makes its effect with the document and no window; the change is told.
TEST_F(EffectsForm, TickingARowMakesItsEffectUnshown)
{
    Row(FFTDNRRow)->setCheckState(Qt::Checked);
    EXPECT_EQ(rack->EffectWindow(FFTDNRRow), nullptr);
    EXPECT_NE(rack->Rack().Effect(FFTDNRRow), nullptr);
    EXPECT_EQ(changes, 1);
    Row(FFTDNRRow)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(rack->Rack().Effect(FFTDNRRow), nullptr);
    EXPECT_EQ(changes, 2);
}

// A double click opens the effect's window level with its row, right of the rack, or left of it
// when the rack stands at the screen's right edge; closing the window unticks the row.
TEST_F(EffectsForm, DoubleClickOpensTheWindowBesideTheRowAndClosingItUnticks)
{
    const QRect screen = rack->screen()->geometry();
    for (const bool atRightEdge : {false, true}) {
        SCOPED_TRACE(atRightEdge ? "at the right edge" : "with room on the right");
        rack->move(atRightEdge ? screen.right() - rack->width() - 10 : screen.left() + 50, screen.top() + 100);
        DoubleClickRow(LimiterRow);
        QPointer<QWidget> window = rack->EffectWindow(LimiterRow);
        ASSERT_TRUE(window);
        EXPECT_TRUE(Checked(LimiterRow));
        EXPECT_TRUE(window->isVisible());
        const QPoint beside = BesideRow(LimiterRow);
        EXPECT_EQ(window->y(), beside.y());
        if (atRightEdge) {
            EXPECT_EQ(window->x(), beside.x() - window->width() - rack->width() - 4);
            EXPECT_LT(window->x(), rack->x());
        } else {
            EXPECT_EQ(window->x(), beside.x());
        }
        changes = 0;
        window->close();
        EXPECT_FALSE(Checked(LimiterRow));
        EXPECT_EQ(rack->Rack().Effect(LimiterRow), nullptr);
        EXPECT_EQ(changes, 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window; }, PatienceMs)) << "the closed window is freed";
    }
}

// An effect on with no window shown whose row is double-clicked opens without being switched
// off, and so does one whose window was hidden.
TEST_F(EffectsForm, DoubleClickOnAHiddenEffectShowsIt)
{
    rack->SetEffectState(LimiterRow, 1, 0);
    TLiveEngine* limiter = rack->Rack().Effect(LimiterRow);
    for (const char* before : {"never shown", "hidden"}) {
        SCOPED_TRACE(before);
        DoubleClickRow(LimiterRow);
        EXPECT_EQ(rack->Rack().Effect(LimiterRow), limiter);
        ASSERT_NE(rack->EffectWindow(LimiterRow), nullptr);
        EXPECT_TRUE(rack->EffectWindow(LimiterRow)->isVisible());
        rack->EffectWindow(LimiterRow)->hide();
    }
}

// The latency is the sum of the effects that are on; once the rack's window closed nothing is
// processed, passed on or added up.
TEST_F(EffectsForm, LatencyIsTheSumAndAfterClosingNothingRuns)
{
    rack->SetEffectState(LimiterRow, 1, 0);
    rack->SetEffectState(FFTDNRRow, 1, 0);
    rack->Rack().ResetEffects();
    const std::unique_ptr<TLiveEngine> alone = RegisteredFilterEngine("fiFFTDNR")->MakeLive("");
    alone->SetSampleRate(44100);
    alone->SetStereo(true);
    alone->ResetRealTime();
    ASSERT_GT(alone->GetSampleDelay(), 0);
    EXPECT_EQ(rack->Rack().GetSampleDelay(), alone->GetSampleDelay());   // the limiter holds nothing back

    bool closed = false;
    rack->OnClose = [&] { closed = true; };
    rack->close();
    EXPECT_TRUE(closed);
    ASSERT_TRUE(rack);   // freed once the close is over
    std::vector<TStereoSample> frames(256, TStereoSample{2.0f, -2.0f});
    rack->Rack().ProcessBlock(frames);
    EXPECT_FLOAT_EQ(frames[100].Left, 2.0f);
    rack->Rack().SetFrequency(8000);
    EXPECT_EQ(rack->Rack().SampleRate(), 44100);
    EXPECT_EQ(rack->Rack().GetSampleDelay(), 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !rack; }, PatienceMs));
}

// A mono block through each effect's one-channel path comes out as the left channel of the
// same sound played in stereo.
TEST_F(EffectsForm, MonoBlocksMatchTheStereoPath)
{
    rack->SetEffectState(LimiterRow, 1, 0);
    rack->SetEffectState(FFTDNRRow, 1, 0);
    std::vector<TStereoSample> stereo(8192);
    for (size_t i = 0; i < stereo.size(); ++i) {
        const float x = float(1.4 * std::sin(0.05 * double(i)) + 0.01 * std::sin(1.7 * double(i * i % 997)));
        stereo[i] = {x, x};
    }
    std::vector<float> mono(stereo.size());
    for (size_t i = 0; i < stereo.size(); ++i)
        mono[i] = stereo[i].Left;
    rack->Rack().SetStereo(true);
    rack->Rack().ResetEffects();
    for (size_t at = 0; at < stereo.size(); at += 512)
        rack->Rack().ProcessBlock(std::span(stereo).subspan(at, 512));
    rack->Rack().SetStereo(false);
    rack->Rack().ResetEffects();
    for (size_t at = 0; at < mono.size(); at += 512)
        rack->Rack().ProcessMonoBlock(std::span(mono).subspan(at, 512));
    for (size_t i = 0; i < mono.size(); ++i)
        ASSERT_NEAR(mono[i], stereo[i].Left, 1e-6f) << "frame " << i;
    EXPECT_LT(*std::max_element(mono.begin(), mono.end()), 1.4f) << "the limiter worked";
}

// The place is kept in [Window] Effects; a stored place narrower than 20 pixels or off every
// screen gives the default place.
TEST_F(EffectsForm, PlaceRoundTripAndBadStoredPlaces)
{
    const QRect screen = rack->screen()->geometry();
    rack->move(screen.left() + 123, screen.top() + 45);
    const QSize size = rack->size();
    rack->close();
    const TCfgRect stored = ReadRectFromFile(ConfigFileName(), "Window", "Effects");
    EXPECT_EQ(stored, (TCfgRect{screen.left() + 123, screen.top() + 45, screen.left() + 123 + size.width() - 1,
                                screen.top() + 45 + size.height() - 1}));
    EXPECT_EQ(TEffectsForm(nullptr).pos(), QPoint(screen.left() + 123, screen.top() + 45));
    for (const TCfgRect& bad : {TCfgRect{300, 300, 310, 400}, TCfgRect{90000, 90000, 90200, 90300}}) {
        WriteRectToFile(ConfigFileName(), "Window", "Effects", bad);
        EXPECT_EQ(TEffectsForm(nullptr).pos(), QPoint(-1, -1)) << bad.Left;
    }
}

// A place that cannot be stored is said when the rack closes, naming the file.
TEST_F(EffectsForm, APlaceThatCannotBeStoredIsReportedAtClose)
{
    const QString reported = SettingsNotWrittenReport([this] { rack->close(); });
    EXPECT_TRUE(reported.contains(QString::fromStdString(ConfigFileName()))) << reported.toStdString();
}

}   // namespace
