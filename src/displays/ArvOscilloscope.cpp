/*
 * Draws the wave form of fed audio and holds the panel that controls it. The Feed methods bring
 * frames from a device, a buffer, a store or a loader to Processed, which hands them to the engine
 * and draws when it accepts them. Panel changes go through ApplyControls, which updates the
 * engine, resizes the intake buffer to the engine's B frames and redraws in full. That order
 * matters, because OnTimeBaseChanged may lead the caller to feed again at once.
 */
#include "displays/ArvOscilloscope.h"

#include "controls/TxtRscAdapter.h"
#include "devices/WavIO.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cstdlib>

namespace {

}   // namespace

const TDisplayFrameTraits TOscilloscopeDisplayForm::Traits{OscilloscopeSection, {500, 200}, {410, 150}, true};

TOscilloscopeDisplayForm::TOscilloscopeDisplayForm(QWidget* aOwner, const TMDIPlacement& aPlacement)
    : QWidget(aOwner), frame(*this, Traits, aPlacement)
{
    setObjectName("OscilloscopeDisplayForm");
    setWindowTitle("#Caption");
    paintBox = frame.BuildLayout("OscilloscopePaintBox");
    cfgPanel = frame.CfgPanel();
    // Comes before the resize handler is set, because Draw reads the colour from cbBlack, which is
    // made here.
    BuildPanel();
    paintBox->OnResize = [this] {
        paintBox->Bitmap = QImage(paintBox->size().expandedTo({1, 1}), QImage::Format_RGB32);
        Draw(true);
    };
    paintBox->OnMouseDown = [this](QMouseEvent*) { cfgPanel->hide(); };
    paintBox->OnDoubleClick = [this](QMouseEvent*) { frame.DoubleClick(); };
    frame.StartTicks(1000, [this] { RefreshTimerTimer(); });
    new TTxtRscAdapter(this, "arvoscilloscope.txr");   // translates the form; the form owns it
}

TOscilloscopeDisplayForm::~TOscilloscopeDisplayForm() { WriteSettings(); }

void TOscilloscopeDisplayForm::BuildPanel()
{
    auto* grid = new QGridLayout(cfgPanel);
    grid->setContentsMargins(4, 2, 4, 2);
    const auto upDown = [this, grid](const char* aName, const char* aCaption, int aFrom, int aTo, int aColumn,
                                     QLabel*& aShown) {
        grid->addWidget(new QLabel(aCaption, cfgPanel), 0, aColumn);
        auto* box = new QSpinBox(cfgPanel);
        box->setObjectName(aName);
        // Set before the signal is connected: a range starting at 10 moves the box off 0, and
        // ApplyControls would then run while later controls do not exist yet.
        box->setRange(aFrom, aTo);
        grid->addWidget(box, 1, aColumn);
        aShown = new QLabel(cfgPanel);
        grid->addWidget(aShown, 2, aColumn);
        connect(box, &QSpinBox::valueChanged, this, &TOscilloscopeDisplayForm::ApplyControls);
        return box;
    };
    timeUpDown = upDown("TimeUpDown", "#Time", 1, 6, 0, timeLabel);
    gainUpDown = upDown("GainUpDown", "#Gain", 10, 100, 1, gainLabel);
    triggerUpDown = upDown("TriggerUpDown", "#Trigger", -100, 100, 2, triggerLabel);
    cbBlack = new QCheckBox("#Black", cfgPanel);
    cbBlack->setObjectName("cbBlack");
    grid->addWidget(cbBlack, 1, 3);
    connect(cbBlack, &QCheckBox::toggled, this, &TOscilloscopeDisplayForm::ApplyControls);
    auto* btnOk = new QPushButton("#Ok", cfgPanel);
    btnOk->setObjectName("BtnOk");
    grid->addWidget(btnOk, 1, 4);
    auto* btnCancel = new QPushButton("#Cancel", cfgPanel);
    btnCancel->setObjectName("BtnCancel");
    grid->addWidget(btnCancel, 2, 4);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        cfgPanel->hide();
        WriteSettings();
    });
    connect(btnCancel, &QPushButton::clicked, cfgPanel, &QWidget::hide);
}

void TOscilloscopeDisplayForm::ReadSettings()
{
    const TOscilloscopeSettings s = ReadOscilloscopeSettings(TIniFile(ConfigFileName()));
    // Each setter may raise a signal; the flag holds ApplyControls back until all four controls
    // are set, so the engine never gets a mix of old and new values. One call then applies them
    // together.
    loading = true;
    timeUpDown->setValue(s.Time);
    gainUpDown->setValue(s.Gain);
    triggerUpDown->setValue(s.Trigger);
    cbBlack->setChecked(s.Black);
    loading = false;
    ApplyControls();
}

void TOscilloscopeDisplayForm::WriteSettings()
{
    TCacheIniFile ini(ConfigFileName());
    WriteOscilloscopeSettings(ini,
                              {timeUpDown->value(), gainUpDown->value(), triggerUpDown->value(), cbBlack->isChecked()});
    ini.UpdateFile();
}

void TOscilloscopeDisplayForm::ApplyControls()
{
    if (loading)
        return;
    // Compared before the engine takes the new value; afterwards the two would be equal and the
    // caller would not be told.
    const bool timeChanged = engine.TimePosition() != timeUpDown->value();
    engine.SetTimePosition(timeUpDown->value());
    engine.SetGainPosition(gainUpDown->value());
    engine.SetTriggerPosition(triggerUpDown->value());
    timeLabel->setText(QString::number(engine.TimeBase()) + " ms");
    // The box counts in tenths: 25 shows as 2.5.
    gainLabel->setText(QString("%1.%2").arg(engine.GainPosition() / 10).arg(engine.GainPosition() % 10));
    triggerLabel->setText(QString::number(engine.TriggerPosition()) + "%");
    QPalette colours = cfgPanel->palette();
    colours.setColor(QPalette::Window, cbBlack->isChecked() ? Qt::black : Qt::white);
    colours.setColor(QPalette::WindowText, cbBlack->isChecked() ? Qt::white : Qt::black);
    cfgPanel->setPalette(colours);
    intake.resize(size_t(engine.B()));
    Draw(true);
    if (timeChanged && OnTimeBaseChanged)
        OnTimeBaseChanged(this);
}

void TOscilloscopeDisplayForm::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    // The stored settings are read anew each time the window is shown, and the feed counter starts
    // from nothing.
    ReadSettings();
    count = 0;
    rate = 0;
}

void TOscilloscopeDisplayForm::SetFrequency(int aRate)
{
    // When the engine returns false, nothing is resized, redrawn or reported.
    if (!engine.SetFrequency(aRate))
        return;
    intake.resize(size_t(engine.B()));
    if (isVisible())
        Draw(true);
    if (OnTimeBaseChanged)
        OnTimeBaseChanged(this);
}

void TOscilloscopeDisplayForm::Processed(const TStereoSample* aFrames, int64_t aCount, bool aTrigger)
{
    // Counts feeds, drawn or not, for the figure in the corner.
    ++count;
    if (frame.Paintable(*paintBox) && engine.Process(aFrames, aCount, aTrigger))
        Draw(false);
}

void TOscilloscopeDisplayForm::FeedFromDevice(TWavIO& aDevice)
{
    if (!frame.Paintable(*paintBox))
        return;
    const int64_t time = aDevice.GetTime();
    // The absolute difference lets a device whose time has jumped back, say from 5000 to 0, feed
    // again at once instead of waiting until it passes the old stamp.
    if (std::llabs(time - deviceStamp) < engine.WindowMs())
        return;
    intake.resize(size_t(engine.B()));
    if (!aDevice.PeekFloat(intake))
        return;
    // Stamped only after a successful peek, so a failed one is tried again on the next call.
    deviceStamp = time;
    Processed(intake.data(), int64_t(intake.size()), true);
}

void TOscilloscopeDisplayForm::FeedFromBuffer(const TStereoSample* aFrames, int64_t aCount)
{
    Processed(aFrames, aCount, true);
}

void TOscilloscopeDisplayForm::FeedFromStore(TWavTmp& aStore, int64_t aPosition, bool aStereo)
{
    if (!frame.Paintable(*paintBox))
        return;
    intake.resize(size_t(engine.B()));
    // The frames start at the caller's position, so they are processed without the trigger.
    ReadStoreFrames(aStore, aPosition, aStereo, intake);
    Processed(intake.data(), int64_t(intake.size()), false);
}

void TOscilloscopeDisplayForm::FeedFromLoader(TWavLoad& aLoader, int64_t aPosition)
{
    if (!frame.Paintable(*paintBox))
        return;
    intake.resize(size_t(engine.B()));
    ReadLoaderFrames(aLoader, aPosition, intake);
    Processed(intake.data(), int64_t(intake.size()), false);
}

// A full draw clears the picture; otherwise only the old trace is painted over, in the background
// colour. That also cuts into the grid, so the lines and labels are drawn again each time.
void TOscilloscopeDisplayForm::Draw(bool aFull)
{
    QImage& bitmap = paintBox->Bitmap;
    if (bitmap.isNull())
        return;
    const bool black = cbBlack->isChecked();
    const QColor background = black ? Qt::black : Qt::white;
    // Here h is half the picture's height: at 200 it is 100, and the level lines lie at 50, 100
    // and 150.
    const int w = std::max(10, bitmap.width()), h = std::max(10, bitmap.height() / 2);
    QPainter canvas(&bitmap);
    std::vector<int> xs, ys;
    engine.Points(w, h, xs, ys);
    QPolygon trace(int(xs.size()));
    for (size_t i = 0; i < xs.size(); ++i)
        trace[int(i)] = QPoint(xs[i], ys[i]);
    if (aFull) {
        canvas.fillRect(QRect(0, 0, w + 1, 2 * h + 1), background);
    } else {
        canvas.setPen(background);
        canvas.drawPolyline(drawn);
    }
    canvas.setPen(black ? QColor(Qt::cyan) : QColor(Qt::blue));
    canvas.drawPolyline(trace);
    // Must match what is on the bitmap, or the next partial draw would leave pieces of this trace
    // behind.
    drawn = trace;
    const QColor line = black ? QColor(75, 75, 75) : QColor(192, 192, 192);
    canvas.setPen(QPen(line, 1, Qt::DotLine));
    for (const int y : {h / 2, h, h + h / 2})
        canvas.drawLine(0, y, w, y);
    const int divisions = engine.Divisions();
    const QFontMetrics metrics = canvas.fontMetrics();
    for (int k = 1; k <= divisions; ++k) {
        // Multiplied before dividing, so rounding does not add up: at width 500 with 6 divisions
        // the last line is at 500, not 498.
        const int x = k * w / divisions;
        canvas.setPen(QPen(line, 1, Qt::DotLine));
        canvas.drawLine(x, 0, x, 2 * h);
        canvas.setPen(Qt::gray);
        canvas.drawText(x + 1, -1 + metrics.ascent(), QString::fromStdString(engine.DivisionLabel(k)));
    }
    if (!aFull) {
        const QString text = QString::number(rate) + " Hz";
        const QRect r(w - metrics.horizontalAdvance(text), 2 * h - metrics.height() + 1,
                      metrics.horizontalAdvance(text), metrics.height());
        canvas.fillRect(r, background);
        canvas.setPen(Qt::gray);
        canvas.drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
    }
    paintBox->update();
}

void TOscilloscopeDisplayForm::RefreshTimerTimer()
{
    if (count > 0) {
        // Averages the last second with the previous rate to steady the figure: 40 feeds a second
        // show as 20, 30, 35 and so on. A second without feeds leaves the rate unchanged.
        rate = (count + rate) / 2;
        count = 0;
    }
}
