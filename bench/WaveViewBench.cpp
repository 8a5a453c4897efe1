// Repainting a 1,000-pixel-wide wave view of a one-hour stereo document (44.1 kHz): ruler,
// two channels of 150 pixels with scales, tracks, a selection and the cursor. From the peak
// records at the widest zoom and at a middle one, and from the samples at the closest zoom and
// at the longest page still drawn from samples. Each repaint is one queued full redraw of the
// peaks view manager; beside it, the floor of the same run: filling the same pictures with a
// colour. Then the editor's wave view on the same store, driven as the user drives it: a scroll
// by a twentieth of the page, a step through the zoom levels and a mouse move that drags the
// selection, each followed by its repaint up to the window. A smooth view needs a repaint well
// under 16 ms.
#include "samplestore/WavTmp.h"
#include "support/SignalLoader.h"
#include "waveview/WavSubEditor.h"
#include "waveview/WavTmpPeaksMan.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int64_t Frames = int64_t(44100) * 3600;
constexpr int Width = 1000, ChannelHeight = 150, RulerHeight = 22, ScaleWidth = 44;

// One block of music-like frames, its loudness changing from block to block: any frame is a
// table look-up, so the hour's peaks are made in well under a second.
TSignalLoader::TFrameFunction HourOfMusic()
{
    auto table = std::make_shared<std::vector<TStereoSample>>(65536);
    const auto music = MusicLike(44100);
    for (int64_t i = 0; i < 65536; ++i)
        (*table)[size_t(i)] = music(i);
    return [table](int64_t i) {
        const float loudness = float(0.55 + 0.45 * std::sin(double(i >> 16) * 0.37));
        const TStereoSample f = (*table)[size_t(i & 0xFFFF)];
        return TStereoSample{f.Left * loudness, f.Right * loudness};
    };
}

class TBenchView {
public:
    TBenchView()
        : loader(Frames, 44100, HourOfMusic()), left(QSize(Width, ChannelHeight)), right(QSize(Width, ChannelHeight)),
          time(QSize(Width, RulerHeight)), leftScale(QSize(ScaleWidth, ChannelHeight)),
          rightScale(QSize(ScaleWidth, ChannelHeight))
    {
        store.SetPeaks(2);
        store.Open("", &loader, false);
        while (!store.PeaksReady(0, Frames - 1)) {
        }
        TWavTmpPeaksPaintData& d = man.PaintData();
        const TPaintRect channel{0, 0, Width - 1, ChannelHeight - 1};
        const TPaintRect scale{0, 0, ScaleWidth - 1, ChannelHeight - 1};
        d.Views[0].Canvas = &left;
        d.Views[0].Rect = channel;
        d.Views[1].Canvas = &right;
        d.Views[1].Rect = channel;
        d.TimeCanvas = &time;
        d.TimeRect = {0, 0, Width - 1, RulerHeight - 1};
        d.Scales[0] = {&leftScale, scale};
        d.Scales[1] = {&rightScale, scale};
        d.TrackLabel = "Track ";
        for (int64_t t = 0; t < 20; ++t)
            d.Tracks.push_back({t * Frames / 20 + 1000, (t + 1) * Frames / 20 - 1000});
        d.SelStart = Frames / 3;
        d.SelStop = Frames / 3 + Frames / 1000;
        man.SetWav(&store);
        man.SetNumSamples(Frames);
        man.SetPositionMode(TWavTmpPeaksManPositionMode::pomCenter);
        man.SetCursorFrameSize(10);
    }
    // Shows the page of a zoom level around the selection.
    void Show(int aZoom)
    {
        man.SetZoom(aZoom);
        man.SetPosition(Frames / 3 + 50);
        QCoreApplication::processEvents();
    }
    // The widest zoom whose page is still drawn from the samples.
    void ShowLongestSamplePage()
    {
        int zoom = 0;
        while (std::llround(double(Frames) / TWavTmpPeaksMan::ZoomFactor(zoom)) >= WavePaintSampleLimit)
            ++zoom;
        Show(zoom);
    }
    void Repaint()
    {
        man.Invalidate();
        QCoreApplication::processEvents();
    }
    void Fill()
    {
        for (TCanvas* c : {&left, &right, &time, &leftScale, &rightScale}) {
            QPainter p(&c->Image());
            p.fillRect(c->Image().rect(), QColor(255, 255, 255));
        }
    }
    int64_t PageFrames() const { return man.PaintData().ViewStop - man.PaintData().ViewStart + 1; }
    TWavTmp& Store() { return store; }

private:
    TSignalLoader loader;
    TWavTmp store;
    TCanvas left, right, time, leftScale, rightScale;
    TWavTmpPeaksMan man;
};

// Held apart so that main can close the windows while the application still exists.
std::unique_ptr<TBenchView> benchView;

TBenchView& View()
{
    if (!benchView)
        benchView = std::make_unique<TBenchView>();
    return *benchView;
}

void RunRepaint(benchmark::State& aState, const std::function<void(TBenchView&)>& aShow)
{
    TBenchView& view = View();
    aShow(view);
    for (auto _ : aState)
        view.Repaint();
    aState.counters["page_frames"] = double(view.PageFrames());
    aState.counters["repaints_per_s"] = benchmark::Counter(double(aState.iterations()), benchmark::Counter::kIsRate);
}

void PeaksWidestZoom(benchmark::State& aState)
{
    RunRepaint(aState, [](TBenchView& v) { v.Show(0); });
}
void PeaksMiddleZoom(benchmark::State& aState)
{
    RunRepaint(aState, [](TBenchView& v) { v.Show(150); });
}
void SamplesLongestPage(benchmark::State& aState)
{
    RunRepaint(aState, [](TBenchView& v) { v.ShowLongestSamplePage(); });
}
void SamplesClosestZoom(benchmark::State& aState)
{
    RunRepaint(aState, [](TBenchView& v) { v.Show(TWavTmpPeaksMan::MaxZoom); });
}

// The wave view on the same store, its wave boxes as wide and as high as the pictures above.
class TBenchSubEditor {
public:
    explicit TBenchSubEditor(TWavTmp& aStore)
    {
        view.resize(Width + 66, 2 * ChannelHeight + 1 + RulerHeight + 25);
        view.show();
        while (!view.Shown())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        view.SetWav(&aStore);
        view.SetSampleRate(44100);
        view.SetStereo(true);
        view.SetNumSamples(Frames);
        view.SetSelection(Frames / 3, Frames / 3 + Frames / 1000);
        view.SetCursor(Frames / 3 + 50);
        box = view.findChild<QWidget*>("LPaintBox");
        QCoreApplication::processEvents();
    }
    TWavSubEditor& View() { return view; }
    QWidget& Box() { return *box; }

private:
    TWavSubEditor view;
    QWidget* box = nullptr;
};

std::unique_ptr<TBenchSubEditor> benchSubEditor;

TBenchSubEditor& SubEditor()
{
    if (!benchSubEditor)
        benchSubEditor = std::make_unique<TBenchSubEditor>(View().Store());
    return *benchSubEditor;
}

void Settle() { QCoreApplication::processEvents(); }

// A twentieth of a page on, turning at either end; zoom 0 shows the whole hour, 120 a page of
// 36 s from the peak records and 300 one of 36 ms from the samples.
void ViewScroll(benchmark::State& aState)
{
    TWavSubEditor& view = SubEditor().View();
    view.Zoom().SetLevel(int(aState.range(0)));
    Settle();
    int64_t direction = 1;
    for (auto _ : aState) {
        if (view.GetViewStop() >= Frames - 1)
            direction = -1;
        else if (view.GetViewStart() <= 0)
            direction = 1;
        view.Zoom().ScrollBy(direction * std::max<int64_t>((view.GetViewStop() - view.GetViewStart()) / 20, 1));
        Settle();
    }
    aState.counters["page_frames"] = double(view.GetViewStop() - view.GetViewStart() + 1);
}

// Every tenth zoom level in turn, from the whole hour to a few frames.
void ViewZoom(benchmark::State& aState)
{
    TWavSubEditor& view = SubEditor().View();
    int level = 0;
    for (auto _ : aState) {
        view.Zoom().SetLevel(level);
        Settle();
        level = (level + 10) % (TWavTmpPeaksMan::MaxZoom + 1);
    }
}

// A mouse move while the selection is dragged, at the zoom level given.
void ViewSelectionDrag(benchmark::State& aState)
{
    TBenchSubEditor& editor = SubEditor();
    editor.View().Zoom().SetLevel(int(aState.range(0)));
    Settle();
    QWidget& box = editor.Box();
    auto send = [&box](QEvent::Type aType, int x, Qt::MouseButtons aButtons) {
        QMouseEvent e(aType, QPointF(x, 40), box.mapToGlobal(QPointF(x, 40)), Qt::LeftButton, aButtons, {});
        QCoreApplication::sendEvent(&box, &e);
    };
    send(QEvent::MouseButtonPress, 100, Qt::LeftButton);
    int x = 200;
    for (auto _ : aState) {
        send(QEvent::MouseMove, x, Qt::LeftButton);
        Settle();
        x = x >= 900 ? 200 : x + 7;
    }
    send(QEvent::MouseButtonRelease, x, Qt::NoButton);
    Settle();
}

// The floor: the same pictures only filled.
void FillOnly(benchmark::State& aState)
{
    TBenchView& view = View();
    for (auto _ : aState)
        view.Fill();
}

BENCHMARK(PeaksWidestZoom)->Unit(benchmark::kMillisecond);
BENCHMARK(PeaksMiddleZoom)->Unit(benchmark::kMillisecond);
BENCHMARK(SamplesLongestPage)->Unit(benchmark::kMillisecond);
BENCHMARK(SamplesClosestZoom)->Unit(benchmark::kMillisecond);
BENCHMARK(FillOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(ViewScroll)->Arg(0)->Arg(120)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(ViewZoom)->Unit(benchmark::kMillisecond);
BENCHMARK(ViewSelectionDrag)->Arg(0)->Arg(120)->Unit(benchmark::kMillisecond);

}   // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchSubEditor.reset();
    benchView.reset();
    return 0;
}
