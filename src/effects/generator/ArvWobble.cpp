/*
 * Produces a swept sine sample by sample, measures what comes back and draws the result. The owner
 * pulls samples through NextSample, which also hands each one to the monitor, and MonitorStep adds
 * captured samples when an external source is chosen, runs the analysis and redraws. In
 * external-signal mode NextSample is silent and a timer drives MonitorStep instead. DrawResponse
 * paints into an off-screen bitmap, which eventFilter copies to the paint box. Without a document
 * there is neither a sweep nor a drawing.
 */
#include "effects/generator/ArvWobble.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "devices/WavIOFactory.h"
#include "filters/base/ArvFilterFormPanels.h"
#include "foundation/ArvCfgKeys.h"
#include "samplestore/WavTmpDocument.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

constexpr int DefaultRate = 44100;
constexpr int LoopIntervalMs = 10;   // about two steps per block of 882 captured samples
const QColor ResponseGridColor(Qt::gray), LiveColor(Qt::blue), ResponseColor(Qt::red);

// Takes the same driver setting as TSignalOutput::StartSound, falling back to Pcm when the number
// maps to no kind. It is read once, when the window is built, so a later change of the setting
// reaches only a new window.
std::unique_ptr<TWavInp> ConfiguredInput()
{
    return TWavIOFactory::CreateInput(WavIOFactoryTypeFromInt(ReadAudioDriverMode()).value_or(TWavIOFactoryType::Pcm));
}

QLineEdit* Edit(QWidget* aParent, const char* aName, const char* aText)
{
    auto* edit = NamedComponent(new QLineEdit(QString::fromLatin1(aText), aParent), aName);
    edit->setMaximumWidth(70);
    return edit;
}

QSpinBox* WobbleUpDown(QWidget* aParent, const char* aName, int aLow, int aHigh, int aValue)
{
    auto* box = NamedComponent(new QSpinBox(aParent), aName);
    // The range has to come before the value: a new QSpinBox allows 0 to 99 and would clamp -20 to
    // 0.
    box->setRange(aLow, aHigh);
    box->setSingleStep(5);
    box->setValue(aValue);
    box->setSuffix(QStringLiteral(" dB"));
    return box;
}

TVclxButton* OnOffButton(QWidget* aParent, const char* aName, const char* aCaption, int aGroup, const char* aHint)
{
    TVclxButton* button = MakeFilterButton(aParent, aName, aCaption);
    button->setToolTip(QString::fromLatin1(aHint));
    button->SetGroupIndex(aGroup);
    button->SetAllowAllUp(true);
    return button;
}

// Converts plot points for QPainter, in order. An empty curve gives an empty polygon, which draws
// nothing.
QPolygon Polygon(const std::vector<TWobblePoint>& aPoints)
{
    QPolygon polygon(int(aPoints.size()));
    for (size_t i = 0; i < aPoints.size(); ++i)
        polygon.setPoint(int(i), aPoints[i].X, aPoints[i].Y);
    return polygon;
}

}   // namespace

// The controls get their starting values before the signals are connected, so no slot runs on a
// half-built window. The closing ValidateEdits makes the first check explicitly and sets the state
// of the two buttons that depend on it.
TWobbleGeneratorForm::TWobbleGeneratorForm(QWidget* aOwner)
    : QWidget(aOwner, Qt::Window), capture(ConfiguredInput()), amplitude(WobbleAmplitude(-20)),
      loopTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("WobbleGeneratorForm"));
    setWindowTitle(QStringLiteral("Aurivestra - Wobble Generator"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);

    auto* grid = new QGridLayout;
    const auto label = [this, grid](const char* aText, int aRow, int aColumn) {
        grid->addWidget(new QLabel(QString::fromLatin1(aText), this), aRow, aColumn);
    };
    edflo = Edit(this, "edflo", "10");
    edfhi = Edit(this, "edfhi", "22050");
    edWobblePeriod = Edit(this, "edWobblePeriod", "10");
    label("#LowFrequency", 0, 0);
    grid->addWidget(edflo, 0, 1);
    label("Hz", 0, 2);
    label("#HighFrequency", 0, 3);
    grid->addWidget(edfhi, 0, 4);
    label("Hz", 0, 5);
    label("#Period", 0, 6);
    grid->addWidget(edWobblePeriod, 0, 7);
    label("s", 0, 8);
    // The start value must match the -20 given to amplitude in the initialiser list, because
    // valueChanged is not connected yet and would not correct a difference.
    VolumeUpDown = WobbleUpDown(this, "VolumeUpDown", -60, 0, -20);
    MonRangeUpDown = WobbleUpDown(this, "MonRangeUpDown", -140, -40, -140);
    cbLog = NamedComponent(new QCheckBox(QStringLiteral("#Logarithmic"), this), "cbLog");
    label("#Volume", 1, 0);
    grid->addWidget(VolumeUpDown, 1, 1, 1, 2);
    label("#MonitorRange", 1, 3);
    grid->addWidget(MonRangeUpDown, 1, 4, 1, 2);
    grid->addWidget(cbLog, 1, 6, 1, 3);
    layout->addLayout(grid);

    auto* row = new QHBoxLayout;
    grpMonitorSource = NamedComponent(new QGroupBox(QStringLiteral("#MonitorSource"), this), "grpMonitorSource");
    auto* sources = new QHBoxLayout(grpMonitorSource);
    itmInternalLoop =
        NamedComponent(new QRadioButton(QStringLiteral("#itmInternalLoop"), grpMonitorSource), "itmInternalLoop");
    itmExternalLoop =
        NamedComponent(new QRadioButton(QStringLiteral("#itmExternalLoop"), grpMonitorSource), "itmExternalLoop");
    itmExternalSignal =
        NamedComponent(new QRadioButton(QStringLiteral("#itmExternalSignal"), grpMonitorSource), "itmExternalSignal");
    itmInternalLoop->setChecked(true);
    for (QRadioButton* item : {itmInternalLoop, itmExternalLoop, itmExternalSignal})
        sources->addWidget(item);
    row->addWidget(grpMonitorSource);
    // Monitor and calibrate sit in different groups because MonitorStep needs both down at the
    // same time while calibrating.
    BtnMon = OnOffButton(this, "BtnMon", "#Monitor", 1, "Monitor an incoming wobble signal");
    BtnCal = OnOffButton(this, "BtnCal", "#Calibrate", 2, "Self calibration wobble monitor");
    BtnReset = MakeFilterButton(this, "BtnReset", "#Reset");
    BtnReset->setToolTip(QStringLiteral("Monitor an incoming wobble signal"));
    CalibrationLabel = NamedComponent(new QLabel(QStringLiteral("#NotCalibrated"), this), "CalibrationLabel");
    for (QWidget* w : std::initializer_list<QWidget*>{BtnMon, BtnCal, BtnReset, CalibrationLabel})
        row->addWidget(w);
    row->addStretch(1);
    layout->addLayout(row);

    PaintBox = NamedComponent(new QWidget(this), "PaintBox");
    PaintBox->setMinimumSize(400, 200);
    PaintBox->installEventFilter(this);
    layout->addWidget(PaintBox, 1);

    texts = new TTxtRscAdapter(this, "arvwobble.txr");

    for (QLineEdit* edit : {edflo, edfhi, edWobblePeriod})
        connect(edit, &QLineEdit::textChanged, this, &TWobbleGeneratorForm::ValidateEdits);
    connect(VolumeUpDown, &QSpinBox::valueChanged, this, [this](int aValue) { amplitude = WobbleAmplitude(aValue); });
    // Range and scale move the grid lines, which a partial redraw does not erase, so both changes
    // need a full one.
    connect(MonRangeUpDown, &QSpinBox::valueChanged, this, [this] { DrawResponse(true); });
    connect(cbLog, &QCheckBox::toggled, this, [this] { DrawResponse(true); });
    connect(BtnMon, &QPushButton::clicked, this, &TWobbleGeneratorForm::BtnMonClick);
    connect(BtnCal, &QPushButton::clicked, this, &TWobbleGeneratorForm::BtnCalClick);
    connect(BtnReset, &QPushButton::clicked, this, &TWobbleGeneratorForm::BtnResetClick);
    // Connected to clicked rather than toggled: a change of source would toggle two buttons and
    // run the slot twice, and setChecked from code would run it as well.
    for (QRadioButton* item : {itmInternalLoop, itmExternalLoop, itmExternalSignal})
        connect(item, &QRadioButton::clicked, this, &TWobbleGeneratorForm::grpMonitorSourceClick);
    loopTimer->setInterval(LoopIntervalMs);
    connect(loopTimer, &QTimer::timeout, this, &TWobbleGeneratorForm::LoopTimerTimer);
    ValidateEdits();
}

TWobbleGeneratorForm::~TWobbleGeneratorForm() = default;

int TWobbleGeneratorForm::Rate() const { return document ? document->Frequency : DefaultRate; }

int TWobbleGeneratorForm::SourceIndex() const
{
    // 0 is the internal loop, 1 the external loop and 2 the external signal. MonitorStep records
    // from the input for anything but 0.
    return itmExternalSignal->isChecked() ? 2 : itmExternalLoop->isChecked() ? 1 : 0;
}

void TWobbleGeneratorForm::SetDocument(const TWav* aWav)
{
    // Only the pointer is kept, so the document must outlive its use here or be replaced first. It
    // is stored before the edits change because their textChanged signals run ValidateEdits, which
    // checks against the new Rate().
    document = aWav;
    if (!document)
        return;
    edflo->setText(QStringLiteral("1"));
    // Half the rate is the highest frequency the signal can carry, for example 24000 Hz at 48000
    // Hz.
    edfhi->setText(QString::number(document->Frequency / 2));
    capture.SetFrequency(document->Frequency);
}

// Runs on each change of text, so a half-typed number disables the buttons for a moment. New
// settings are handed to the sweep at the next StartSweep.
void TWobbleGeneratorForm::ValidateEdits()
{
    // Invalid settings leave the last valid ones in force.
    const std::optional<TWobbleSettings> valid = ValidateWobbleSettings(
        edflo->text().toStdString(), edfhi->text().toStdString(), edWobblePeriod->text().toStdString(), Rate());
    if (valid)
        settings = *valid;
    BtnMon->setEnabled(valid.has_value());
    BtnCal->setEnabled(valid.has_value());
}

// Also called by NextSample at the end of each period. The measured curves stay, unlike in Clear,
// but the full redraw leaves out the live curve until the next monitor step. With aMonitor false
// the monitor button keeps its state.
void TWobbleGeneratorForm::StartSweep(bool aMonitor)
{
    sweep.Start(settings, Rate());
    monitor.ClearFifos();
    DrawResponse(true);
    if (aMonitor)
        BtnMon->SetDown(true);
}

void TWobbleGeneratorForm::Clear()
{
    monitor.ClearFifos();
    monitor.Clear();
    // The remembered points collapse to one value, so a partial redraw could no longer erase the
    // old curves. BtnMonClick and BtnResetClick therefore draw fully after this.
    std::ranges::fill(drawnLive, TWobblePoint{});
    std::ranges::fill(drawnResponse, TWobblePoint{});
    capture.Close();
}

double TWobbleGeneratorForm::NextSample()
{
    if (externalSignal || !document)
        return 0;
    // The amplitude is passed with each sample, so a volume change acts within the running sweep.
    const double s = sweep.Next(amplitude);
    monitor.PushOutput(float(s));
    // The sweep restarts only after its last sample is held in s, so that sample is still
    // returned.
    if (sweep.PeriodDone())
        StartSweep(false);
    return s;
}

// Silent while the monitor button is up. With the internal loop the analysis uses what NextSample
// pushed; otherwise it waits until the input has delivered at least one block.
void TWobbleGeneratorForm::MonitorStep()
{
    if (!BtnMon->Down())
        return;
    const bool captured = SourceIndex() != 0;
    if (captured) {
        std::string why;
        if (!capture.Run(why)) {
            InputFailed(why);
            return;
        }
        std::vector<int16_t> samples;
        if (capture.ReadBlocks(samples) == 0)
            return;
        for (const int16_t s : samples)
            monitor.PushInput(s);
    }
    // The volume goes in as a linear factor: -20 dB gives 0.1, -60 dB gives 0.001 and 0 dB gives
    // 1.
    switch (monitor.Analyse(captured, BtnCal->Down(), std::pow(10.0, VolumeUpDown->value() / 20.0))) {
    case TWobbleStep::None:
        return;
    case TWobbleStep::CalibrationStarted:
        CalibrationLabel->setText(texts->Text("calibrating"));
        return;
    case TWobbleStep::Calibrated:
        CalibrationLabel->setText(texts->Text("calibrated"));
        // The button is released directly, not through PutCalibrateUp, which would reset the
        // calibration just obtained.
        BtnCal->SetDown(false);
        break;
    case TWobbleStep::Updated:
        break;
    }
    DrawResponse(false);
}

void TWobbleGeneratorForm::InputFailed(const std::string& aWhy)
{
    // With the button up the next MonitorStep returns at once, so a failing input is reported once
    // and not on every timer tick.
    BtnMon->SetDown(false);
    // Shown once the caller's step is over: a monitor step never waits for the user.
    const QString text = texts->Text("ErrOpenInput") + "\n" + QString::fromStdString(aWhy);
    // The text is captured by value, since aWhy belongs to the caller and is gone when the queued
    // call runs. With this as context, Qt drops the call if the window is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, text] { QMessageBox::critical(this, windowTitle(), text); }, Qt::QueuedConnection);
}

void TWobbleGeneratorForm::RunExternalLoop()
{
    if (externalSignal)
        loopTimer->start();
}

void TWobbleGeneratorForm::LoopTimerTimer()
{
    // The mode may go off without anyone stopping the timer, as in grpMonitorSourceClick, so the
    // timer stops itself on its next tick.
    if (!externalSignal) {
        loopTimer->stop();
        return;
    }
    MonitorStep();
}

void TWobbleGeneratorForm::CloseInput() { capture.Close(); }

// Button, label and monitor state change together here, so that the display agrees with the
// calibration in force.
void TWobbleGeneratorForm::PutCalibrateUp()
{
    BtnCal->SetDown(false);
    CalibrationLabel->setText(texts->Text("NotCalibrated"));
    monitor.ResetCalibration();
}

// Down already shows the state after the click. Switching on starts from empty curves, while
// switching off closes the input and keeps the last response on screen.
void TWobbleGeneratorForm::BtnMonClick()
{
    if (BtnMon->Down())
        Clear();
    else
        capture.Close();
    DrawResponse(true);
}

void TWobbleGeneratorForm::BtnCalClick()
{
    // Pressing only marks the monitor as waiting. MonitorStep later reports the start and the end
    // of the calibration and updates the label. Releasing the button drops the calibration.
    if (BtnCal->Down()) {
        monitor.SetWaiting(true);
        CalibrationLabel->setText(texts->Text("WaitForNextPeriod"));
    } else {
        PutCalibrateUp();
    }
    DrawResponse(true);
}

void TWobbleGeneratorForm::BtnResetClick()
{
    PutCalibrateUp();
    Clear();
    StartSweep(false);   // draws fully
}

void TWobbleGeneratorForm::grpMonitorSourceClick()
{
    const int index = SourceIndex();
    if (index == 0)
        capture.Close();
    // Set before OnSourceChanged, so that the handler sees the new mode through ExternalSignal().
    // Moving between the two external sources leaves the input open.
    externalSignal = index == 2;
    if (OnSourceChanged)
        OnSourceChanged();
    if (externalSignal)
        RunExternalLoop();
}

void TWobbleGeneratorForm::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    if (aEvent->spontaneous())
        return;   // a window coming back from the task bar keeps its state
    ValidateEdits();
    BtnMon->SetDown(false);
    capture.Close();
    PutCalibrateUp();
    // Taken from the radio buttons again, because closeEvent switches the flag off whatever source
    // is chosen.
    externalSignal = SourceIndex() == 2;
}

void TWobbleGeneratorForm::closeEvent(QCloseEvent* aEvent)
{
    externalSignal = false;
    loopTimer->stop();
    QWidget::closeEvent(aEvent);
    // Notified only when the close is accepted. The window still exists at this point, as Qt
    // deletes it after the event.
    if (aEvent->isAccepted() && OnCloseNotify)
        OnCloseNotify();
}

// A partial draw paints the previous curves over in the panel colour, restores the grid and adds
// the new curves, while a full draw starts from an empty background and leaves out the live curve.
void TWobbleGeneratorForm::DrawResponse(bool aFull)
{
    if (!document)
        return;
    if (bitmap.size() != PaintBox->size()) {
        // A new image has undefined content, hence the forced full draw. The minimum of 1 by 1
        // keeps the image valid when the box has no area.
        bitmap = QImage(PaintBox->size().expandedTo({1, 1}), QImage::Format_RGB32);
        aFull = true;
    }
    const TWobblePlot plot(bitmap.width(), bitmap.height(), MonRangeUpDown->value(), cbLog->isChecked(), Rate());
    const QColor panel = palette().color(QPalette::Window);
    QPainter painter(&bitmap);
    if (aFull) {
        bitmap.fill(panel);
    } else {
        painter.setPen(panel);
        painter.drawPolyline(Polygon(drawnLive));
        painter.drawPolyline(Polygon(drawnResponse));
    }

    // The grid is redrawn in partial draws too, because erasing the old curves cuts gaps into it.
    painter.setPen(QPen(ResponseGridColor, 1, Qt::DotLine));
    // Opaque mode fills the space behind the labels and between the dots, so lines do not run
    // through the text.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(panel);
    const int textHeight = painter.fontMetrics().height();
    for (const TWobbleGridLine& line : plot.LevelLines()) {
        painter.drawLine(0, line.Pos, plot.Right(), line.Pos);
        // drawText takes the baseline, so a third of the text height below the line roughly
        // centres the label: 5 pixels for a height of 15.
        painter.drawText(QPoint(0, line.Pos + textHeight / 3), QString::fromStdString(line.Label));
    }
    for (const TWobbleGridLine& line : plot.FrequencyLines()) {
        painter.drawLine(line.Pos, 0, line.Pos, plot.Bottom());
        const QString label = QString::fromStdString(line.Label);
        const int width = painter.fontMetrics().horizontalAdvance(label);
        painter.drawText(QPoint(line.Pos - width / 2, textHeight), label);
    }
    painter.setBackgroundMode(Qt::TransparentMode);

    std::vector<TWobblePoint> live = plot.Curve(monitor.Live());
    std::vector<TWobblePoint> response = plot.Curve(monitor.Response());
    if (!aFull) {
        painter.setPen(LiveColor);
        painter.drawPolyline(Polygon(live));
    }
    painter.setPen(ResponseColor);
    painter.drawPolyline(Polygon(response));
    // Kept as pixel positions, so the next partial draw erases exactly these points even though
    // the curves have changed by then.
    drawnLive = std::move(live);
    drawnResponse = std::move(response);
    PaintBox->update();
}

bool TWobbleGeneratorForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched != PaintBox)
        return QWidget::eventFilter(aWatched, aEvent);
    // A resize goes on to the base class after the redraw, so the box still handles it.
    if (aEvent->type() == QEvent::Resize) {
        DrawResponse(true);
    } else if (aEvent->type() == QEvent::Paint) {
        QPainter painter(PaintBox);
        // The bitmap stays null until DrawResponse first runs with a document; until then the box
        // shows the plain panel colour.
        if (bitmap.isNull())
            painter.fillRect(PaintBox->rect(), palette().color(QPalette::Window));
        else
            painter.drawImage(0, 0, bitmap);
        // Returning true ends the paint event here, so the box does not paint itself as well.
        return true;
    }
    return QWidget::eventFilter(aWatched, aEvent);
}
