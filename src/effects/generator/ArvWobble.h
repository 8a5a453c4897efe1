#pragma once
// The wobble generator window: a swept sine for the specials window to send out, and a monitor
// that measures the response of a sound path from the sweep's own samples or from a sound-card
// input, calibrates it flat and draws it. TWobbleSweep, TWobbleMonitor, TWobbleCapture and
// TWobblePlot do the work; this window holds them, moves values from its controls and draws.
#include "effects/generator/WobbleCapture.h"
#include "effects/generator/WobbleMonitor.h"
#include "effects/generator/WobblePlot.h"
#include "effects/generator/WobbleSweep.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimer;
class TTxtRscAdapter;
class TVclxButton;
struct TWav;

// Window thread only. The window frees itself when it closes (after OnCloseNotify), so its owner
// keeps it in a QPointer.
class TWobbleGeneratorForm final : public QWidget {
    Q_OBJECT
public:
    explicit TWobbleGeneratorForm(QWidget* aOwner);
    ~TWobbleGeneratorForm() override;

    // The document whose rate the sweep and the recording device take; none: 44100 Hz and no
    // output. A document sets the edits to 1 Hz and half its rate.
    void SetDocument(const TWav* aWav);
    // The sweep from its start with the settings in force; Monitor puts the monitor button down.
    void StartSweep(bool aMonitor);
    // FIFOs and curves emptied, calibration off, recording device closed.
    void Clear();
    // The next sample of the sweep (full scale 1.0); 0 in external-signal mode or without a
    // document.
    double NextSample();
    // One analysis of the monitored signal while the monitor button is down.
    void MonitorStep();
    // In external-signal mode: monitor steps from a timer until the mode goes off.
    void RunExternalLoop();
    void CloseInput();
    bool ExternalSignal() const { return externalSignal; }

    std::function<void()> OnCloseNotify;
    std::function<void()> OnSourceChanged;

    const TWobbleSettings& Settings() const { return settings; }
    const TWobbleMonitor& Monitor() const { return monitor; }

    // Components, named as in the layout.
    QLineEdit* edflo;
    QLineEdit* edfhi;
    QLineEdit* edWobblePeriod;
    QSpinBox* VolumeUpDown;
    QSpinBox* MonRangeUpDown;
    QCheckBox* cbLog;
    QGroupBox* grpMonitorSource;
    QRadioButton* itmInternalLoop;
    QRadioButton* itmExternalLoop;
    QRadioButton* itmExternalSignal;
    TVclxButton* BtnMon;
    TVclxButton* BtnCal;
    TVclxButton* BtnReset;
    QLabel* CalibrationLabel;
    QWidget* PaintBox;

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

private:
    int Rate() const;
    int SourceIndex() const;
    void ValidateEdits();
    void PutCalibrateUp();
    void InputFailed(const std::string& aWhy);
    void DrawResponse(bool aFull);
    void BtnMonClick();
    void BtnCalClick();
    void BtnResetClick();
    void grpMonitorSourceClick();
    void LoopTimerTimer();

    TWobbleSettings settings;
    TWobbleSweep sweep;
    TWobbleMonitor monitor;
    TWobbleCapture capture;
    const TWav* document = nullptr;
    double amplitude;
    bool externalSignal = false;
    QImage bitmap;
    std::vector<TWobblePoint> drawnLive, drawnResponse;
    QTimer* loopTimer;
    TTxtRscAdapter* texts;
};
