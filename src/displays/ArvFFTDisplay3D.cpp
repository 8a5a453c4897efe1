/*
 * Shows spectra over time as a three-dimensional field of curves, with controls laid over the
 * picture. The Feed methods take frames from a device, a buffer, a store or a loader, ask the
 * engine whether an analysis is due and hand the frames to Analysed, which raises newSpectrum when
 * the engine reports a result. The refresh timer sees that flag and calls Draw, which paints the
 * grid and the curves into the paint box's Bitmap. Changed controls go to the engine, are saved by
 * WriteSettings and, except for the gain, redraw at once; ReadSettings holds the saving back
 * through loading.
 */
#include "displays/ArvFFTDisplay3D.h"

#include "controls/TxtRscAdapter.h"
#include "devices/WavIO.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "samplestore/WavLoad.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr int RefreshMs = 10;
constexpr int TrackMs = 200;
constexpr int ControlsShownMs = 5000;
const QColor DimGrid(32, 32, 32), Grid(96, 96, 96), CurvePen(0, 96, 96), CurveFill(0, 255, 255);

int64_t ClockMs()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, so feeds keep their spacing.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The up-down step grows with the value, so that both ends of the range are quick to reach.
int FrequencyStep(int aHz) { return aHz >= 10000 ? 1000 : aHz >= 1000 ? 500 : aHz >= 100 ? 100 : 10; }

}   // namespace

const TDisplayFrameTraits TFFTDisplay3DForm::Traits{Display3DSection, {500, 500}, {250, 150}, false};

TFFTDisplay3DForm::TFFTDisplay3DForm(QWidget* aOwner, const TMDIPlacement& aPlacement)
    : QWidget(aOwner), frame(*this, Traits, aPlacement)
{
    setObjectName("FFTDisplay3DForm");
    setWindowTitle("#Caption");
    paintBox = frame.BuildLayout("PaintBox");
    cfgPanel = frame.CfgPanel();
    BuildControls();
    plot.SetZoom(5.2f);
    plot.SetRotation(44, 2, -33);
    plot.SetViewPoint({2, -3, 3});
    paintBox->OnResize = [this] {
        // A box of width or height 0 would give a null QImage that cannot be painted on, so each
        // side is at least 1 pixel.
        paintBox->Bitmap = QImage(paintBox->size().expandedTo({1, 1}), QImage::Format_RGB32);
        plot.SetSize(paintBox->Bitmap.width(), paintBox->Bitmap.height());
        PlaceControls();
        Draw();
    };
    paintBox->OnMouseDown = [this](QMouseEvent*) { cfgPanel->hide(); };
    refreshTimer = new QTimer(this);
    refreshTimer->setInterval(RefreshMs);
    connect(refreshTimer, &QTimer::timeout, this, &TFFTDisplay3DForm::RefreshTimerTimer);
    refreshTimer->start();
    // The tick itself does nothing; the call is made for the rectangle tracking that follows each
    // tick.
    frame.StartTicks(TrackMs, [] {});
    ReadSettings();
    new TTxtRscAdapter(this, "arvfftdisplay3d.txr");   // translates the form; the form owns it
}

TFFTDisplay3DForm::~TFFTDisplay3DForm() = default;

void TFFTDisplay3DForm::BuildControls()
{
    auto* grid = new QGridLayout(cfgPanel);
    grid->setContentsMargins(4, 2, 4, 2);
    const auto caption = [this, grid](const char* aText, int aColumn) {
        grid->addWidget(new QLabel(aText, cfgPanel), 0, aColumn);
    };
    const auto combo = [this, grid](const char* aName, std::initializer_list<int> aItems, int aColumn) {
        auto* box = new QComboBox(cfgPanel);
        box->setObjectName(aName);
        for (const int item : aItems)
            box->addItem(QString::number(item), item);
        grid->addWidget(box, 1, aColumn);
        return box;
    };
    caption("#FFTSize", 0);
    cbxFFTSize = combo("cbxFFTSize", {128, 256, 512, 1024, 2048, 4096}, 0);
    caption("#Length", 1);
    cbxLength = combo("cbxLength", {50, 100, 150, 200}, 1);
    const auto frequency = [this, grid](const char* aName, int aFrom, int aTo, int aColumn) {
        auto* box = new QSpinBox(cfgPanel);
        box->setObjectName(aName);
        box->setRange(aFrom, aTo);
        box->setSuffix(" Hz");
        grid->addWidget(box, 1, aColumn);
        return box;
    };
    caption("#From", 2);
    edFrom = frequency("edFrom", 0, 96000, 2);
    caption("#To", 3);
    edTo = frequency("edTo", 100, 22000, 3);
    auto* btnCfgOk = new QPushButton("#Ok", cfgPanel);
    btnCfgOk->setObjectName("BtnCfgOk");
    grid->addWidget(btnCfgOk, 1, 4);
    connect(btnCfgOk, &QPushButton::clicked, cfgPanel, &QWidget::hide);

    // The handlers are connected after the lists and ranges are set up, since filling a combo box
    // selects its first item and raising edTo's minimum to 100 moves its value; either would
    // otherwise run a handler before ReadSettings.
    connect(cbxFFTSize, &QComboBox::currentIndexChanged, this, [this] {
        engine.SetSize(cbxFFTSize->currentData().toInt());
        WriteSettings();
        Draw();
    });
    connect(cbxLength, &QComboBox::currentIndexChanged, this, [this] {
        engine.SetNumPlots(cbxLength->currentData().toInt());
        WriteSettings();
        Draw();
    });
    for (QSpinBox* box : {edFrom, edTo})
        connect(box, &QSpinBox::valueChanged, this, [this, box](int aValue) {
            box->setSingleStep(FrequencyStep(aValue));
            WriteSettings();
            Draw();
        });

    // The bars and check boxes over the bottom of the picture, shown for a while by their buttons.
    gainSpeedTimer = new QTimer(this);
    axisTimer = new QTimer(this);
    const auto slider = [this](const char* aName, int aFrom, int aTo) {
        auto* bar = new QSlider(Qt::Horizontal, this);
        bar->setObjectName(aName);
        bar->setRange(aFrom, aTo);
        bar->hide();
        return bar;
    };
    // The position is the negated interval, so moving right shortens it: -20 stands for 20 ms and
    // -1 for 1 ms.
    speedTrackBar = slider("SpeedTrackBar", -100, -1);
    speedTrackBar->setToolTip("#Speed");
    gainTrackBar = slider("GainTrackBar", -40, 40);
    gainTrackBar->setToolTip("#Gain");
    dbLabel = new QLabel(this);
    dbLabel->setObjectName("dbLabel");
    dbLabel->setAutoFillBackground(true);
    dbLabel->hide();
    checkBoxPanel = new QWidget(this);
    checkBoxPanel->setObjectName("CheckBoxPanel");
    checkBoxPanel->setAutoFillBackground(true);
    auto* checks = new QHBoxLayout(checkBoxPanel);
    checks->setContentsMargins(4, 0, 4, 0);
    cbLogF = new QCheckBox("#LogF", checkBoxPanel);
    cbLogF->setObjectName("cbLogF");
    cbLogA = new QCheckBox("#LogA", checkBoxPanel);
    cbLogA->setObjectName("cbLogA");
    checks->addWidget(cbLogF);
    checks->addWidget(cbLogA);
    checkBoxPanel->hide();
    btnGainSpeed = new QPushButton("#GainSpeed", this);
    btnGainSpeed->setObjectName("BtnGainSpeed");
    btnAxis = new QPushButton("#Axis", this);
    btnAxis->setObjectName("BtnAxis");
    for (QPushButton* button : {btnGainSpeed, btnAxis})
        button->setFocusPolicy(Qt::NoFocus);

    connect(speedTrackBar, &QSlider::valueChanged, this, [this](int aPosition) {
        engine.SetInterval(-aPosition);
        WriteSettings();
        Draw();
        gainSpeedTimer->start(ControlsShownMs);
    });
    connect(gainTrackBar, &QSlider::valueChanged, this, [this](int aPosition) {
        dbLabel->setText(QString::number(aPosition) + " dB");
        dbLabel->adjustSize();
        engine.SetGain(aPosition);
        WriteSettings();
        gainSpeedTimer->start(ControlsShownMs);
    });
    for (QCheckBox* box : {cbLogF, cbLogA})
        connect(box, &QCheckBox::toggled, this, [this] {
            engine.SetAmplitudeLog(cbLogA->isChecked());
            WriteSettings();
            Draw();
            axisTimer->start(ControlsShownMs);
        });
    connect(btnGainSpeed, &QPushButton::clicked, this, [this] {
        ShowForAWhile(btnGainSpeed, {speedTrackBar, gainTrackBar, dbLabel}, gainSpeedTimer);
    });
    connect(btnAxis, &QPushButton::clicked, this, [this] { ShowForAWhile(btnAxis, {checkBoxPanel}, axisTimer); });
}

void TFFTDisplay3DForm::ShowForAWhile(QWidget* aButton, std::initializer_list<QWidget*> aShown, QTimer* aTimer)
{
    aButton->hide();
    for (QWidget* w : aShown) {
        w->show();
        w->raise();
    }
    aTimer->setSingleShot(true);
    // Without this, each press of the button would add another connection to the same timer.
    aTimer->disconnect();
    // The list is copied into a vector because an initializer_list's array is gone once the call
    // has returned.
    connect(aTimer, &QTimer::timeout, this, [aButton, shown = std::vector<QWidget*>(aShown)] {
        for (QWidget* w : shown)
            w->hide();
        aButton->show();
    });
    aTimer->start(ControlsShownMs);
}

void TFFTDisplay3DForm::PlaceControls()
{
    const QRect area = paintBox->geometry();
    const std::initializer_list<QWidget*> overlays = {btnGainSpeed, btnAxis, speedTrackBar,
                                                      gainTrackBar, dbLabel, checkBoxPanel};
    for (QWidget* w : overlays)
        w->adjustSize();
    const int barWidth = std::clamp(area.width() / 3, 60, 160);
    // bottom() is the last row inside, hence the 1. With bottom 300 and bars 20 high, the speed
    // bar starts at 260 and the gain bar at 280.
    const int bottom = area.bottom() + 1;
    btnGainSpeed->move(area.left(), bottom - btnGainSpeed->height());
    btnAxis->move(area.right() + 1 - btnAxis->width(), bottom - btnAxis->height());
    const int barHeight = speedTrackBar->sizeHint().height();
    speedTrackBar->setGeometry(area.left(), bottom - 2 * barHeight, barWidth, barHeight);
    gainTrackBar->setGeometry(area.left(), bottom - barHeight, barWidth, barHeight);
    dbLabel->move(area.left() + barWidth + 2, bottom - barHeight);
    checkBoxPanel->move(area.right() + 1 - checkBoxPanel->width(), bottom - checkBoxPanel->height());
    for (QWidget* w : overlays)
        w->raise();
}

void TFFTDisplay3DForm::resizeEvent(QResizeEvent* aEvent)
{
    QWidget::resizeEvent(aEvent);
    // Opening the settings panel changes the paint box but not the form, so OnResize places the
    // controls as well.
    PlaceControls();
}

void TFFTDisplay3DForm::ReadSettings()
{
    const TFFT3DSettings s = Read3DSettings(TIniFile(ConfigFileName()));
    // Nothing is written back while the settings are being read.
    loading = true;
    cbxFFTSize->setCurrentIndex(cbxFFTSize->findData(s.Size));
    cbxLength->setCurrentIndex(cbxLength->findData(s.NumGraph));
    cbLogF->setChecked(s.FrequencyLog);
    cbLogA->setChecked(s.AmplitudeLog);
    edFrom->setValue(s.FrequencyLow);
    edTo->setValue(s.FrequencyHigh);
    gainTrackBar->setValue(s.Gain);
    speedTrackBar->setValue(-s.Interval);
    loading = false;
    // A control already at the stored value sends no signal, for example size 128 at index 0, so
    // the engine is set outright. This also replaces what the handler passed on for a size the
    // list lacks.
    engine.SetSize(s.Size);
    engine.SetNumPlots(s.NumGraph);
    engine.SetAmplitudeLog(s.AmplitudeLog);
    engine.SetGain(s.Gain);
    engine.SetInterval(s.Interval);
    for (QSpinBox* box : {edFrom, edTo})
        box->setSingleStep(FrequencyStep(box->value()));
    dbLabel->setText(QString::number(s.Gain) + " dB");
    // The changes above may have started these timers although nothing is shown for them to hide.
    gainSpeedTimer->stop();
    axisTimer->stop();
}

void TFFTDisplay3DForm::WriteSettings() const
{
    if (loading)
        return;
    TFFT3DSettings s;
    s.Size = engine.Size();
    s.NumGraph = engine.NumPlots();
    s.FrequencyLog = cbLogF->isChecked();
    s.AmplitudeLog = cbLogA->isChecked();
    s.FrequencyLow = edFrom->value();
    s.FrequencyHigh = edTo->value();
    s.Gain = gainTrackBar->value();
    s.Interval = engine.Interval();
    TCacheIniFile ini(ConfigFileName());
    Write3DSettings(ini, s);
    ini.UpdateFile();
}

// Going through the bar updates the engine and the settings by its handler, and bounds the value:
// 250 becomes position -100, so 100 ms. An unchanged value does nothing.
void TFFTDisplay3DForm::SetInterval(int aMs) { speedTrackBar->setValue(-aMs); }

void TFFTDisplay3DForm::SetFrequency(int aRate)
{
    engine.SetFrequency(aRate);
    if (frame.Paintable(*paintBox))
        Draw();
}

void TFFTDisplay3DForm::Clear() { engine.Clear(); }

void TFFTDisplay3DForm::Redraw() { Draw(); }

void TFFTDisplay3DForm::FeedFromDevice(TWavIO& aDevice)
{
    if (!engine.Due(aDevice.GetTime(), frame.Paintable(*paintBox)))
        return;
    // The size may have changed in the combo box since the last feed.
    intake.resize(size_t(engine.Size()));
    if (!aDevice.PeekFloat(intake))
        return;
    engine.Advance();
    Analysed(intake.data(), aDevice.Channels() > 1);
}

// Due stands on the left of the ||, so the engine is asked even for an unpaced feed, whose answer
// is then overruled. A paced feed also tells it whether the picture can be seen.
bool TFFTDisplay3DForm::FeedDue(bool aPaced)
{
    // An unpaced feed is analysed whenever it comes.
    return engine.Due(ClockMs(), !aPaced || frame.Paintable(*paintBox)) || !aPaced;
}

void TFFTDisplay3DForm::FeedFromBuffer(const TStereoSample* aFrames, int64_t aCount, bool aPaced, bool aStereo)
{
    // A block shorter than the analysis is dropped. From a longer one only the first Size() frames
    // count: 1024 of 4096 at size 1024.
    if (aCount < engine.Size() || !FeedDue(aPaced))
        return;
    engine.Advance();
    Analysed(aFrames, aStereo);
}

void TFFTDisplay3DForm::FeedFromStore(TWavTmp& aStore, int64_t aPosition, bool aPaced, bool aStereo)
{
    if (!FeedDue(aPaced))
        return;
    engine.Advance();
    intake.resize(size_t(engine.Size()));
    ReadStoreFrames(aStore, aPosition, aStereo, intake);
    Analysed(intake.data(), aStereo);
}

void TFFTDisplay3DForm::FeedFromLoader(TWavLoad& aLoader, int64_t aPosition, bool aPaced)
{
    if (!FeedDue(aPaced))
        return;
    engine.Advance();
    intake.resize(size_t(engine.Size()));
    ReadLoaderFrames(aLoader, aPosition, intake);
    Analysed(intake.data(), aLoader.Stereo());
}

void TFFTDisplay3DForm::Analysed(const TStereoSample* aFrames, bool aStereo)
{
    // Analyse stands first so that it runs even while a spectrum waits to be drawn; the other way
    // round, || would skip it and those frames would be lost.
    newSpectrum = engine.Analyse(aFrames, engine.Size(), aStereo) || newSpectrum;
}

void TFFTDisplay3DForm::RefreshTimerTimer()
{
    if (!newSpectrum)
        return;
    newSpectrum = false;
    Draw();
}

float TFFTDisplay3DForm::FrequencyPosition(double aFraction) const
{
    // The log scale keeps both ends in place, 0 at 0 and 1 at 1, and widens the low end: 0.5 goes
    // to about 0.70. DrawSpectra takes its positions from LogTable, which has to follow the same
    // curve or labels and curves drift apart.
    return float(cbLogF->isChecked() ? std::log10(5 * aFraction + 1) / std::log10(6.0) : aFraction);
}

void TFFTDisplay3DForm::Draw()
{
    QImage& bitmap = paintBox->Bitmap;
    // There is no Bitmap before the first OnResize, and setting controls in the constructor can
    // already call Draw.
    if (bitmap.isNull())
        return;
    bitmap.fill(Qt::black);
    QPainter canvas(&bitmap);
    canvas.setFont(paintBox->font());
    plot.SetCanvas(&canvas);
    const TBand3D band = engine.Band(edFrom->value(), edTo->value());
    DrawGrid(band);
    DrawSpectra(band);
    // canvas is local, so the plot must not keep its address after the return.
    plot.SetCanvas(nullptr);
    paintBox->update();
}

void TFFTDisplay3DForm::DrawGrid(const TBand3D& aBand)
{
    // Frequency runs along x from 0 to 1, time along y from 0 to -1, and level up z to 0.5. Steps
    // 5 and 10, at 0.25 and 0.5, get the brighter pen.
    for (int i = 1; i <= 10; ++i) {
        const float t = 0.05f * float(i);
        plot.SetPenColor(i % 5 == 0 ? Grid : DimGrid);
        plot.MoveTo({0, 0, 0});
        plot.LineTo({0, 0, t});
        plot.LineTo({1, 0, t});
        plot.LineTo({1, 0, 0});
        plot.LineTo({0, 0, 0});
        plot.MoveTo({0, 0, t});
        plot.LineTo({0, -1, t});
        plot.LineTo({0, -1, 0});
    }
    plot.SetPenColor(Grid);
    const double span = aBand.To - aBand.From;
    for (const double f : Ticks3D(span, aBand.From)) {
        // In a band from 0 to 20000 Hz, the tick at 5000 Hz has fraction 0.25 and lands at 0.25,
        // or at about 0.45 on the log scale.
        const float u = FrequencyPosition((f - aBand.From) / span);
        const QString label = QString::fromStdString(FrequencyTickLabel(f));
        plot.TextOut({u, 0, 0.51f}, label, 1, 0);
        plot.TextOut({u, -1.04f, 0}, label, 0, 1);
        plot.MoveTo({u, 0, 0});
        plot.LineTo({u, 0, 0.5f});
        plot.MoveTo({u, -1, 0});
        plot.LineTo({u, -1.03f, 0});
    }
    const double seconds = engine.TimeSpan();
    for (const double a : Ticks3D(seconds, 0)) {
        const auto y = float(-a / seconds);
        plot.TextOut({1.03f, y, 0}, QString::fromStdString(TimeTickLabel(a, seconds)), 2, 0);
        plot.MoveTo({0.95f, y, 0});
        plot.LineTo({1.02f, y, 0});
        plot.MoveTo({0, y, 0});
        plot.LineTo({0, y, 0.5f});
    }
}

void TFFTDisplay3DForm::DrawSpectra(const TBand3D& aBand)
{
    plot.SetPenColor(CurvePen);
    plot.SetFillColor(CurveFill);
    // Both end bins count: First 0 and Last 511 give 512 points, and dividing by 511 puts the last
    // at x = 1.
    const int count = aBand.Last - aBand.First + 1;
    const std::vector<float>* table = cbLogF->isChecked() ? &engine.LogTable(count) : nullptr;
    const int rows = engine.NumPlots();
    const auto width = float(aBand.Last - aBand.First);
    curve.resize(size_t(count));
    for (int k = 0; k < rows; ++k) {
        const float* row = engine.Row(k);
        const float y = -float(k) / float(rows);
        // Levels are held between 0 and 2, four times the height of the grid, so an extreme bin
        // cannot stretch the curve without limit.
        for (int j = 0; j < count; ++j)
            curve[size_t(j)] = {table ? (*table)[size_t(j)] : float(j) / width, y,
                                std::clamp(row[aBand.First + j], 0.0f, 2.0f)};
        // The second argument lies one and a half rows beyond the curve: with 50 rows, row 10 is
        // at y -0.2 and gets -0.23. Later rows paint over earlier ones.
        plot.CurveArea(curve, (-float(k) - 1.5f) / float(rows));
    }
}
