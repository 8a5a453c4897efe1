#pragma once
// The 3-D spectrum window: the recent history of the spectrum as a waterfall of filled curves in
// a perspective box, newest in front, with frequency, time and level grids. The main window
// feeds it like the other displays; it draws a new picture at most every 10 ms, when a new
// spectrum arrived or a setting changed.
#include "displays/ArvDisplayFrame.h"
#include "displays/ArvFFTDisplay3DEngine.h"
#include "displays/Plot3D.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class TWavIO;
class TWavLoad;
class TWavTmp;

class TFFTDisplay3DForm : public QWidget {
    Q_OBJECT
public:
    static const TDisplayFrameTraits Traits;

    explicit TFFTDisplay3DForm(QWidget* aOwner, const TMDIPlacement& aPlacement = {});
    ~TFFTDisplay3DForm() override;

    TArvDisplayFrame& Frame() { return frame; }
    const TFFTDisplay3DEngine& Engine() const { return engine; }
    const QImage& Bitmap() const { return paintBox->Bitmap; }
    int Size() const { return engine.Size(); }
    int NumPlots() const { return engine.NumPlots(); }
    int Interval() const { return engine.Interval(); }
    // The speed bar at minus the value, as if the user moved it.
    void SetInterval(int aMs);

    void SetFrequency(int aRate);
    void Clear();
    // The picture drawn again at once.
    void Redraw();
    // One spectrum per Interval of the device's time, from its newest frames.
    void FeedFromDevice(TWavIO& aDevice);
    // One spectrum per Interval of the clock, from the caller's frames (at least Size).
    void FeedFromBuffer(const TStereoSample* aFrames, int64_t aCount, bool aPaced, bool aStereo);
    // The same from Size frames at Position; a loader's short read is padded with silence.
    void FeedFromStore(TWavTmp& aStore, int64_t aPosition, bool aPaced, bool aStereo);
    void FeedFromLoader(TWavLoad& aLoader, int64_t aPosition, bool aPaced);

protected:
    void resizeEvent(QResizeEvent* aEvent) override;

private:
    void BuildControls();
    void PlaceControls();
    void ReadSettings();
    // The settings the controls show, written once the stored ones have been read.
    void WriteSettings() const;
    bool FeedDue(bool aPaced);
    void Analysed(const TStereoSample* aFrames, bool aStereo);
    void RefreshTimerTimer();
    void Draw();
    void DrawGrid(const TBand3D& aBand);
    void DrawSpectra(const TBand3D& aBand);
    float FrequencyPosition(double aFraction) const;
    void ShowForAWhile(QWidget* aButton, std::initializer_list<QWidget*> aShown, QTimer* aTimer);

    TArvDisplayFrame frame;
    TFFTDisplay3DEngine engine;
    TPlot3D plot;
    TDisplayPaintBox* paintBox;
    QWidget* cfgPanel;
    QComboBox* cbxFFTSize;
    QComboBox* cbxLength;
    QSpinBox* edFrom;
    QSpinBox* edTo;
    QSlider* speedTrackBar;
    QSlider* gainTrackBar;
    QLabel* dbLabel;
    QWidget* checkBoxPanel;
    QCheckBox* cbLogF;
    QCheckBox* cbLogA;
    QPushButton* btnGainSpeed;
    QPushButton* btnAxis;
    QTimer* refreshTimer;
    QTimer* gainSpeedTimer;
    QTimer* axisTimer;
    std::vector<TStereoSample> intake;
    std::vector<TPoint3D> curve;
    bool newSpectrum = false;
    bool loading = true;
};
