/*
 * Shows a spectrum as curves or as an LED field in a bitmap that is kept between paints, with a
 * crosshair readout and zooming by mouse. A feed gathers frames, passes them through the engine
 * and ends in Paint, which either redraws everything or erases the last curves in the background
 * colour and draws the new ones. That second way depends on the remembered points matching the
 * pixels in the bitmap, so changes of size, zoom or settings clear them with ClearCurves. The
 * controls are the source of the engine's settings, which are read from the configuration file on
 * the first show and written back after later changes.
 */
#include "displays/ArvFFTdisplay.h"

#include "controls/TxtRscAdapter.h"
#include "devices/WavIO.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "samplestore/WavLoad.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// As many frames as the largest size the panel offers, 2^12. The feeds take engine.Size() frames
// from the intake without checking, so a larger size needs a larger intake.
constexpr int IntakeFrames = 4096;

QColor Background(bool aBlack) { return aBlack ? Qt::black : Qt::white; }

}   // namespace

const TDisplayFrameTraits TFFTDisplayForm::Traits{FFTDisplaySection, {500, 300}, {410, 150}, true};

TFFTDisplayForm::TFFTDisplayForm(QWidget* aOwner, const TMDIPlacement& aPlacement)
    : QWidget(aOwner), frame(*this, Traits, aPlacement)
{
    setObjectName("FFTDisplayForm");
    setWindowTitle("#Caption");
    intake.resize(IntakeFrames);
    paintBox = frame.BuildLayout("FFTPaintBox");
    cfgPanel = frame.CfgPanel();
    BuildPanel();
    // The remembered curves belong to the old bitmap and the holds are in pixels of its height, so
    // both are cleared before the repaint. The minimum of 1 x 1 keeps the image from being null,
    // which a painter could not draw on.
    paintBox->OnResize = [this] {
        paintBox->Bitmap = QImage(paintBox->size().expandedTo({1, 1}), QImage::Format_RGB32);
        paintBox->Bitmap.fill(Background(engine.Settings().Black));
        ClearCurves(false);
        if (shown)
            Paint(true);
    };
    paintBox->OnMouseDown = [this](QMouseEvent* e) { MouseDown(e); };
    paintBox->OnMouseMove = [this](QMouseEvent* e) { MouseMove(e); };
    paintBox->OnMouseUp = [this](QMouseEvent* e) { MouseUp(e); };
    paintBox->OnDoubleClick = [this](QMouseEvent*) {
        // Keeps MouseDown from starting a zoom drag until the button is released.
        afterDoubleClick = true;
        frame.DoubleClick();
    };
    frame.StartTicks(1000, [this] { RefreshTimerTimer(); });
    new TTxtRscAdapter(this, "arvfftdisplay.txr");   // translates the form; the form owns it
}

TFFTDisplayForm::~TFFTDisplayForm() = default;

void TFFTDisplayForm::BuildPanel()
{
    auto* grid = new QGridLayout(cfgPanel);
    grid->setContentsMargins(4, 2, 4, 2);
    const auto upDown = [this, grid](const char* aName, const char* aCaption, int aFrom, int aTo, int aColumn) {
        auto* label = new QLabel(aCaption, cfgPanel);
        auto* box = new QSpinBox(cfgPanel);
        box->setObjectName(aName);
        box->setRange(aFrom, aTo);
        grid->addWidget(label, 0, aColumn);
        grid->addWidget(box, 1, aColumn);
        // Connected after the range is set, because the range alone moves the value, for example
        // from 0 to 7, and SettingsChanged would then read controls that have not been built yet.
        connect(box, &QSpinBox::valueChanged, this, &TFFTDisplayForm::SettingsChanged);
        return box;
    };
    // The size goes by powers of two: the box shows the exponent's size beside it.
    sizeUpDown = upDown("SizeUpDown", "#Size", 7, 12, 0);
    sizeUpDown->setPrefix("2^");
    speedUpDown = upDown("SpeedUpDown", "#Speed", 1, 50, 1);
    rangeUpDown = upDown("RangeUpDown", "#Range", 2, 10, 2);
    rangeLabel = new QLabel(cfgPanel);
    rangeLabel->setObjectName("RangeLabel");
    grid->addWidget(rangeLabel, 1, 3);
    const auto check = [this, grid](const char* aName, const char* aCaption, int aRow, int aColumn) {
        auto* box = new QCheckBox(aCaption, cfgPanel);
        box->setObjectName(aName);
        grid->addWidget(box, aRow, aColumn);
        connect(box, &QCheckBox::toggled, this, &TFFTDisplayForm::SettingsChanged);
        return box;
    };
    cbLED = check("cbLED", "#LED", 0, 4);
    cbLog = check("cbLog", "#Log", 1, 4);
    cbMinMax = check("cbMinMax", "#MinMax", 0, 5);
    cbBlack = check("cbBlack", "#Black", 1, 5);
    cbStereo = check("cbStereo", "#Stereo", 0, 6);
    btnCorrection = new QPushButton("#Correction", cfgPanel);
    btnCorrection->setObjectName("BtnCorrection");
    // The button must be checkable, or it would never send toggled.
    btnCorrection->setCheckable(true);
    grid->addWidget(btnCorrection, 1, 6);
    connect(btnCorrection, &QPushButton::toggled, this, &TFFTDisplayForm::SettingsChanged);
}

// Each setter below may signal a change, so loading holds SettingsChanged back; otherwise a
// half-read mixture would reach the engine and the file. One ApplySettings at the end takes over
// all the values together.
void TFFTDisplayForm::ReadSettings()
{
    const TFFTDisplaySettings s = ReadFFTDisplaySettings(TIniFile(ConfigFileName()));
    loading = true;
    // The box holds the exponent: a size of 1024 is shown as 10.
    sizeUpDown->setValue(int(std::log2(s.Size)));
    speedUpDown->setValue(s.Speed);
    rangeUpDown->setValue(s.Range);
    cbLED->setChecked(s.LED);
    btnCorrection->setChecked(s.Correction);
    cbLog->setChecked(s.Log);
    cbMinMax->setChecked(s.MinMax);
    cbBlack->setChecked(s.Black);
    cbStereo->setChecked(s.Stereo);
    loading = false;
    ApplySettings();
}

// Writes the engine's copy and not the controls, so ApplySettings has to run first.
void TFFTDisplayForm::WriteSettings()
{
    TCacheIniFile ini(ConfigFileName());
    WriteFFTDisplaySettings(ini, engine.Settings());
    ini.UpdateFile();
}

void TFFTDisplayForm::SettingsChanged()
{
    if (loading)
        return;
    ApplySettings();
    // Nothing is written before the first show, when the controls do not hold the stored values
    // yet.
    if (shown)
        WriteSettings();
}

// Carries the state of the controls to the engine and to the look of the panel. It ends with a
// full repaint because a new size, range or colour makes the remembered curves useless for
// erasing.
void TFFTDisplayForm::ApplySettings()
{
    TFFTDisplaySettings s;
    s.Size = 1 << sizeUpDown->value();
    s.Speed = speedUpDown->value();
    s.Range = rangeUpDown->value();
    s.LED = cbLED->isChecked();
    s.Correction = btnCorrection->isChecked();
    s.Log = cbLog->isChecked();
    s.MinMax = cbMinMax->isChecked();
    s.Black = cbBlack->isChecked();
    s.Stereo = cbStereo->isChecked();
    engine.Apply(s);
    // One range step is 20 dB, so 5 shows 100 dB.
    rangeLabel->setText(QString::number(s.Range * 20) + " dB");
    for (QWidget* w : std::initializer_list<QWidget*>{sizeUpDown, cbMinMax, cbLog, btnCorrection})
        w->setEnabled(!s.LED);
    // In curve mode the painted crosshair takes the place of the mouse pointer; the LED field has
    // no crosshair and keeps the arrow.
    paintBox->setCursor(s.LED ? Qt::ArrowCursor : Qt::BlankCursor);
    const QColor panel = Background(s.Black);
    QPalette colours = cfgPanel->palette();
    colours.setColor(QPalette::Window, panel);
    colours.setColor(QPalette::WindowText, s.Black ? Qt::white : Qt::black);
    cfgPanel->setPalette(colours);
    ClearCurves(false);
    if (shown)
        Paint(true);
}

// Only the first show reads the settings and starts the pacing. As shown is still false while they
// are read, ApplySettings does not paint, and the one full paint comes at the end.
void TFFTDisplayForm::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    if (shown)
        return;
    ReadSettings();
    engine.StartPacing();
    shown = true;
    firstPaint = true;
    Paint(true);
}

// The steady clock does not jump when the system time is set. Its starting point is arbitrary, so
// only differences between two values mean something.
int64_t TFFTDisplayForm::Now() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TFFTDisplayForm::SetFrequency(int aRate)
{
    if (engine.SetFrequency(aRate))
        ClearCurves(false);
}

void TFFTDisplayForm::Reset(bool aClearSpectra)
{
    // Forgets the time of the last feed, so the next one is not taken for a repetition.
    feedStamp = 0;
    engine.Reset(aClearSpectra, Now());
    ClearCurves(aClearSpectra);
    if (isVisible())
        Paint(true);
}

// Forgets what was drawn and restarts the holds, but leaves the pixels alone; a caller that needs
// a fresh picture follows it with Paint(true). The spectra survive unless asked otherwise, so such
// a paint can show them again in the new scale.
void TFFTDisplayForm::ClearCurves(bool aClearSpectra)
{
    for (QPolygon& p : drawnCurves)
        p.clear();
    drawnMax.clear();
    drawnMin.clear();
    if (aClearSpectra)
        engine.ClearSpectra();
    engine.ResetHolds(paintBox->height());
    drawnLED.assign(TFFTDisplayEngine::LEDSize / 2, 0);
    engine.ScheduleHoldReset(Now());
}

// Paced by the device's own time: a call less than 10 ms away from the last accepted one is
// dropped. The absolute difference lets a device that has restarted at a lower time through as
// well. Nothing is painted if the device cannot supply the frames or the engine declines them.
void TFFTDisplayForm::FeedFromDevice(TWavIO& aDevice)
{
    if (!frame.Paintable(*paintBox))
        return;
    const int64_t time = aDevice.GetTime();
    if (std::llabs(time - feedStamp) < 10)
        return;
    feedStamp = time;
    const std::span<TStereoSample> frames(intake.data(), size_t(engine.Size()));
    if (aDevice.PeekFloat(frames) &&
        engine.Analyse(frames.data(), int64_t(frames.size()), aDevice.Channels() > 1, true))
        Analysed(true);
}

// The caller's frames go to the engine directly, without the intake. Like the device feed, it
// passes true to both the engine and Analysed, while the store and loader feeds pass false.
void TFFTDisplayForm::FeedFromBuffer(const TStereoSample* aFrames, int64_t aCount, bool aStereo)
{
    feedStamp = Now();
    if (frame.Paintable(*paintBox) && engine.Analyse(aFrames, aCount, aStereo, true))
        Analysed(true);
}

void TFFTDisplayForm::FeedFromStore(TWavTmp& aStore, int64_t aPosition, bool aStereo)
{
    feedStamp = Now();
    if (!frame.Paintable(*paintBox))
        return;
    const int size = engine.Size();
    // Fills the intake with exactly one transform's worth of frames from the position, which is
    // what the engine is then given.
    ReadStoreFrames(aStore, aPosition, aStereo, std::span(intake.data(), size_t(size)));
    if (engine.Analyse(intake.data(), size, aStereo, false))
        Analysed(false);
}

void TFFTDisplayForm::FeedFromLoader(TWavLoad& aLoader, int64_t aPosition)
{
    feedStamp = Now();
    if (!frame.Paintable(*paintBox))
        return;
    const int size = engine.Size();
    ReadLoaderFrames(aLoader, aPosition, std::span(intake.data(), size_t(size)));
    if (engine.Analyse(intake.data(), size, aLoader.Stereo(), false))
        Analysed(false);
}

void TFFTDisplayForm::Analysed(bool aAveraged)
{
    // Device and buffer feeds repaint only what changed; store and loader feeds redraw the whole
    // picture. A minimized window skips the painting, though the spectrum has already been taken.
    if (!window()->isMinimized())
        Paint(!aAveraged);
}

// Runs once a second, so a crosshair left alone for 3 seconds disappears up to about a second
// after that. Both the vanished crosshair and the reset holds need a full paint, and one serves
// for both.
void TFFTDisplayForm::RefreshTimerTimer()
{
    engine.RefreshTick();
    const int64_t now = Now();
    bool full = false;
    if (cross.x() >= 0 && now - crossMoved > 3000) {
        cross = {-1, -1};
        full = true;
    }
    if (engine.HoldResetDue(now)) {
        engine.ResetHolds(paintBox->height());
        full = true;
    }
    if (full && shown)
        Paint(true);
}

// The order of the steps matters, since they share one bitmap: the old crosshair is erased, then
// the grid is drawn, then the old curves are erased, and the holds, the new curves and the
// crosshair go on top. LED mode needs none of this and returns early.
void TFFTDisplayForm::Paint(bool aFull)
{
    QImage& bitmap = paintBox->Bitmap;
    const int w = bitmap.width(), h = bitmap.height();
    const TFFTDisplaySettings& s = engine.Settings();
    const QColor background = Background(s.Black);
    QPainter canvas(&bitmap);
    if (aFull) {
        bitmap.fill(background);
        // With the stamps at zero, the next feed is normally far enough from them to bring both
        // the grid and the hold lines up to date.
        gridStamp = holdStamp = feedStamp = 0;
    }
    if (s.LED) {
        PaintLED(canvas, aFull);
        paintBox->update();
        return;
    }
    const int bins = engine.Bins();
    std::array<QPolygon, 2> points;
    std::vector<int> levels(static_cast<size_t>(bins));
    for (int c = 0; c < engine.Curves(); ++c) {
        points[size_t(c)].resize(bins);
        for (int j = 0; j < bins; ++j) {
            // Levels are vertical pixel positions for the present height, which is why the holds
            // have to be reset when the height or the scale changes.
            levels[size_t(j)] = engine.LevelPos(engine.Spectrum(c, j), h);
            points[size_t(c)][j] = QPoint(engine.BinPos(j, w), levels[size_t(j)]);
        }
        // The holds start from the first curve of the first incremental paint and not from the
        // opening full paint, which can come before any feed. Seeding has to precede the update
        // below.
        if (c == 0 && firstPaint && !aFull) {
            engine.SeedHolds(levels);
            firstPaint = false;
        }
        // With two curves, both go into the same pair of holds.
        if (s.MinMax)
            engine.UpdateHolds(levels, h);
    }
    bool forceGrid = false;
    // The crosshair has moved or gone, so its old lines are painted over. That also wipes grid
    // pixels beneath them, hence the forced grid.
    if (!dragging && cross != drawnCross) {
        PaintCrosshair(canvas, background);
        forceGrid = true;
    }
    // Erasing the curves eats into the grid, so it is restored about three times a second instead
    // of on every feed.
    if (aFull || forceGrid || feedStamp - gridStamp > 333) {
        PaintGrid(canvas);
        gridStamp = feedStamp;
    }
    // Drawing the same points again in the background colour removes exactly the old curves,
    // without refilling the bitmap.
    if (!aFull) {
        canvas.setPen(background);
        for (const QPolygon& p : drawnCurves)
            canvas.drawPolyline(p);
    }
    // The hold lines are renewed at most about ten times a second; in between, the old ones stay
    // in the bitmap.
    if (s.MinMax && feedStamp - holdStamp >= 101) {
        if (!aFull) {
            canvas.setPen(background);
            canvas.drawPolyline(drawnMax);
            canvas.drawPolyline(drawnMin);
        }
        drawnMax.resize(bins);
        drawnMin.resize(bins);
        for (int j = 0; j < bins; ++j) {
            const int x = engine.BinPos(j, w);
            // One pixel beyond either edge is enough to hide a value outside the picture: at a
            // height of 200, a hold of 350 is drawn at 201.
            drawnMax[j] = QPoint(x, int(std::clamp(engine.MaxHold()[size_t(j)], -1.0f, float(h + 1))));
            drawnMin[j] = QPoint(x, int(std::clamp(engine.MinHold()[size_t(j)], -1.0f, float(h + 1))));
        }
        canvas.setPen(s.Black ? QColor(48, 48, 48) : QColor(192, 192, 192));
        canvas.drawPolyline(drawnMax);
        canvas.drawPolyline(drawnMin);
        holdStamp = feedStamp;
    }
    const bool two = engine.Curves() == 2;
    const std::array<QColor, 2> colours =
        two ? std::array<QColor, 2>{QColor(Qt::red), s.Black ? QColor(0, 255, 0) : QColor(0, 128, 0)}
            : std::array<QColor, 2>{s.Black ? QColor(Qt::cyan) : QColor(Qt::blue), QColor()};
    for (int c = 0; c < 2; ++c) {
        // The unused second curve is emptied, so the next paint does not erase along points from
        // an earlier two-curve picture.
        drawnCurves[size_t(c)] = c < engine.Curves() ? points[size_t(c)] : QPolygon();
        canvas.setPen(colours[size_t(c)]);
        canvas.drawPolyline(drawnCurves[size_t(c)]);
    }
    if (!aFull) {
        const QString rate = QString::number(engine.Rate()) + " Hz";
        const QFontMetrics metrics = canvas.fontMetrics();
        const int tw = metrics.horizontalAdvance(rate), th = metrics.height();
        canvas.setClipRect(QRect(QPoint(w - tw, h - th + 3), QPoint(w, h)));
        // The bitmap still holds the previous number, so the field is filled before the new one is
        // written.
        canvas.fillRect(QRect(w - tw, h - th + 1, tw, th), background);
        canvas.setPen(Qt::gray);
        canvas.drawText(QRect(w - tw, h - th + 1, tw, th), Qt::AlignLeft | Qt::AlignTop, rate);
        canvas.setClipping(false);
    }
    // MouseMove asks for full paints during a drag, which removes the previous rectangle.
    // Normalizing allows a drag up or to the left.
    if (dragging) {
        canvas.setPen(QPen(s.Black ? Qt::white : Qt::black, 1, Qt::DotLine));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(QRect(dragStart, dragCorner).normalized());
    } else if (!aFull && cross.x() >= 0) {
        PaintCrosshair(canvas, s.Black ? QColor(Qt::cyan) : QColor(Qt::blue));
    }
    // Remembered together, because erasing needs the old text as well as the old position.
    drawnCross = cross;
    drawnCrossText = crossText;
    paintBox->update();
}

void TFFTDisplayForm::PaintCrosshair(QPainter& aCanvas, const QColor& aColor)
{
    // Drawn where the crosshair was last, in the background colour, it is erased again.
    const bool erase = aColor == Background(engine.Settings().Black);
    const QPoint at = erase ? drawnCross : cross;
    const QString& text = erase ? drawnCrossText : crossText;
    if (at.x() < 0)
        return;
    const int w = paintBox->Bitmap.width();
    aCanvas.setPen(aColor);
    aCanvas.drawLine(0, at.y(), w, at.y());
    aCanvas.drawLine(at.x(), 0, at.x(), paintBox->Bitmap.height());
    // The text hangs on a short slanted line above the point, or below it near the top edge, and
    // changes to the left side when it would not fit. At x = 400 in a width of 500, a text of 120
    // pixels ends at 390.
    const int y2 = at.y() < 31 ? at.y() + 10 : at.y() - 10;
    const int tw = aCanvas.fontMetrics().horizontalAdvance(text);
    const bool right = at.x() + 10 + tw < w;
    const int x2 = right ? at.x() + 10 : at.x() - 10;
    aCanvas.drawLine(at.x(), at.y(), x2, y2);
    aCanvas.drawText(right ? x2 : x2 - tw, y2 - 8 + aCanvas.fontMetrics().ascent(), text);
}

void TFFTDisplayForm::PaintGrid(QPainter& aCanvas)
{
    const TFFTDisplaySettings& s = engine.Settings();
    const QImage& bitmap = paintBox->Bitmap;
    const int w = bitmap.width(), h = bitmap.height();
    const QColor background = Background(s.Black);
    const QColor line = s.Black ? QColor(75, 75, 75) : QColor(192, 192, 192);
    const QFontMetrics metrics = aCanvas.fontMetrics();
    const auto label = [&](int aLeft, int aTop, const QString& aText) {
        const QRect r(aLeft, aTop, metrics.horizontalAdvance(aText), metrics.height());
        aCanvas.fillRect(r, background);
        aCanvas.setPen(Qt::gray);
        aCanvas.drawText(r, Qt::AlignLeft | Qt::AlignTop, aText);
    };
    const TFFTDisplayEngine::TView& view = engine.View();
    const double nyquist = engine.Frequency() / 2.0;
    const std::vector<double> ticks = NiceTicks(view.X0 * nyquist, view.X1 * nyquist);
    const auto xOf = [&](double aHz) { return engine.FrequencyPos(aHz / nyquist, w); };
    bool first = true;
    for (const double f : ticks) {
        // Ticks too near the left or right edge get neither line nor label. The unit goes to the
        // first label actually drawn, since skipped ticks do not use it up.
        const int n = xOf(f);
        if (n <= 14 || n >= w - 2)
            continue;
        aCanvas.setPen(line);
        aCanvas.drawLine(n, 0, n, h);
        const QString text = QString::fromStdString(ShortNumber(f / 1000)) + (first ? " kHz" : "");
        first = false;
        const int tw = metrics.horizontalAdvance(text);
        // The label is centred on its line, but its right end stays at least 12 pixels inside the
        // picture.
        label(std::min(n - tw / 2, w - 12 - tw), -1, text);
    }
    // Adds unlabelled lines to the logarithmic axis. In a view from zero, a first tick of 20000 Hz
    // adds 2000, 1000 and 500 Hz; otherwise, a last tick of 5000 after 6000 adds 4500, 4000 and
    // 3500. Results at or below zero are left out.
    if (s.Log && !ticks.empty()) {
        std::vector<double> extra;
        if (view.X0 == 0) {
            extra = {ticks.front() * 0.1, ticks.front() * 0.05, ticks.front() * 0.025};
        } else if (ticks.size() > 1) {
            const double t = ticks.back(), step = ticks[ticks.size() - 2] - ticks.back();
            extra = {t - step / 2, t - step, t - 3 * step / 2};
        }
        aCanvas.setPen(line);
        for (const double f : extra)
            if (f > 0)
                aCanvas.drawLine(xOf(f), 0, xOf(f), h);
    }
    aCanvas.setPen(QPen(line, 1, Qt::DotLine));
    const double correction = s.Correction ? 40.0 : 0.0;
    // Without vertical zoom the lines divide the height evenly, 20 dB apart. With range 5 and
    // height 300 they lie 60 pixels apart and read -20, -40 and so on, or 20, 0, -20 with the
    // correction on.
    if (engine.YScale() == 1) {
        for (int i = 1; i < s.Range; ++i) {
            const int y = i * h / s.Range;
            // The pen is set again for each line because label leaves a grey one behind.
            aCanvas.setPen(QPen(line, 1, Qt::DotLine));
            aCanvas.drawLine(0, y, w, y);
            if (y < h - 10)
                label(0, y - metrics.height() / 2, " " + QString::number(int(correction) - 20 * i) + " dB ");
        }
        return;
    }
    // Ticks count downwards from the top of the scale, so they are negated for the label. With
    // range 5, a view from 0.2 to 0.4 covers 20 .. 40, labelled -20 to -40 dB without correction.
    for (const double t : NiceTicks(20.0 * s.Range * view.Y0 - correction, 20.0 * s.Range * view.Y1 - correction)) {
        // The tick is turned back into an amplitude, so that LevelPos places the line by the same
        // rule as the curves; with no correction, 40 becomes 0.01.
        const int y = engine.LevelPos(std::pow(10.0, (-t - engine.CorrectionDb()) / 20.0), h);
        if (y > h - 15)
            continue;
        aCanvas.setPen(QPen(line, 1, Qt::DotLine));
        aCanvas.drawLine(0, y, w, y);
        label(0, y - metrics.height() / 2, " " + QString::fromStdString(ShortNumber(-t)) + " dB ");
    }
}

void TFFTDisplayForm::PaintLED(QPainter& aCanvas, bool aFull)
{
    const bool black = engine.Settings().Black;
    const QColor unlit = black ? QColor(64, 64, 64) : QColor(192, 192, 192);
    const QColor lit = black ? QColor(Qt::cyan) : QColor(Qt::black);
    const int width = std::max(150, paintBox->Bitmap.width()), height = std::max(20, paintBox->Bitmap.height());
    int pitch = 4;
    // Cells grow taller until at most 250 rows are left: a height of 1500 gives a pitch of 6 and
    // 248 rows.
    while ((height - 8) / pitch > 250)
        ++pitch;
    const int rows = (height - 8) / pitch;
    const int columns = TFFTDisplayEngine::LEDSize / 2;
    const int q = (width - 8) / columns;
    // The pixels left over by the whole-number column width are shared between both sides.
    const int margin = ((width - 8) % columns + 8) / 2;
    for (int i = 0; i < columns; ++i) {
        const int level = engine.LEDLevel(i, rows);
        const int old = drawnLED[size_t(i)];
        // Only cells whose state changed are painted: a fall from 10 to 7 repaints rows 7 to 9 as
        // unlit. This relies on drawnLED matching the bitmap, so a full paint goes over every row.
        const int from = aFull ? 0 : std::min(old, level), to = aFull ? rows : std::max(old, level);
        for (int r = from; r < to; ++r)
            aCanvas.fillRect(QRect(QPoint(margin + i * q, height - pitch - pitch * r - 4),
                                   QPoint(margin + i * q + q - 2, height - pitch * r - 6)),
                             r < level ? lit : unlit);
        drawnLED[size_t(i)] = level;
    }
}

// A press of the left button starts a zoom drag and a press of another button returns to the whole
// view. The LED field has no zoom, so there a press only closes the settings panel.
void TFFTDisplayForm::MouseDown(QMouseEvent* aEvent)
{
    cfgPanel->hide();
    if (engine.Settings().LED)
        return;
    if (aEvent->button() != Qt::LeftButton) {
        engine.ResetZoom();
        ClearCurves(false);
        Paint(true);
        return;
    }
    if (afterDoubleClick)
        return;
    dragging = true;
    dragStart = dragCorner = aEvent->position().toPoint();
}

// During a drag it stretches the rectangle; otherwise it only records the crosshair and its
// readout. The crosshair is drawn by the next incremental paint, which can then erase the previous
// one.
void TFFTDisplayForm::MouseMove(QMouseEvent* aEvent)
{
    const QPoint at = aEvent->position().toPoint();
    if (dragging) {
        dragCorner = at;
        Paint(true);
        return;
    }
    if (engine.Settings().LED || at == cross)
        return;
    cross = at;
    crossMoved = Now();
    const auto r = engine.ReadoutAt(at.x(), at.y(), paintBox->width(), paintBox->height());
    crossText = QString::number(r.Frequency / 1000, 'f', 3) + " kHz  " + QString::number(r.Level, 'f', 1) + " dB";
}

void TFFTDisplayForm::MouseUp(QMouseEvent* aEvent)
{
    // Cleared before the drag test, because the release after a double click usually ends no drag
    // but must still allow the next press to start one.
    afterDoubleClick = false;
    if (!dragging)
        return;
    dragging = false;
    const QPoint end = aEvent->position().toPoint();
    engine.ZoomDrag(dragStart.x(), dragStart.y(), end.x(), end.y(), paintBox->width(), paintBox->height());
    // The holds and curves are in pixels of the old view. The spectra are kept, so the zoomed
    // picture appears at once without waiting for a feed.
    ClearCurves(false);
    Paint(true);
}
