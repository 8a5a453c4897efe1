#pragma once
// The oscilloscope window: the wave form of what plays (the mean of both channels) over a chosen
// time base, with gain and a level trigger. The main window feeds it; each feed draws over the
// previous trace in the background colour and draws the new one.
#include "displays/ArvDisplayFrame.h"
#include "displays/ArvOscilloscopeEngine.h"

#include <QPolygon>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPainter;
class QSpinBox;
class TWavIO;
class TWavLoad;
class TWavTmp;

class TOscilloscopeDisplayForm : public QWidget {
    Q_OBJECT
public:
    static const TDisplayFrameTraits Traits;

    explicit TOscilloscopeDisplayForm(QWidget* aOwner, const TMDIPlacement& aPlacement = {});
    ~TOscilloscopeDisplayForm() override;

    TArvDisplayFrame& Frame() { return frame; }
    const TOscilloscopeEngine& Engine() const { return engine; }
    const QImage& Bitmap() const { return paintBox->Bitmap; }
    int Size() const { return engine.B(); }

    void SetFrequency(int aRate);
    void Redraw() { Draw(true); }
    // The newest B frames of a running device, once per window duration of its time.
    void FeedFromDevice(TWavIO& aDevice);
    // The caller's frames (at least B), from the trigger.
    void FeedFromBuffer(const TStereoSample* aFrames, int64_t aCount);
    // B frames from Position, untriggered; a loader's short read is padded with silence.
    void FeedFromStore(TWavTmp& aStore, int64_t aPosition, bool aStereo);
    void FeedFromLoader(TWavLoad& aLoader, int64_t aPosition);

    // Fired whenever the time base or the rate changes, so the caller can feed again at once.
    std::function<void(QWidget*)> OnTimeBaseChanged;

protected:
    void showEvent(QShowEvent* aEvent) override;

private:
    void BuildPanel();
    void ReadSettings();
    void WriteSettings();
    void ApplyControls();
    void Processed(const TStereoSample* aFrames, int64_t aCount, bool aTrigger);
    void Draw(bool aFull);
    void RefreshTimerTimer();

    TArvDisplayFrame frame;
    TOscilloscopeEngine engine;
    TDisplayPaintBox* paintBox;
    QWidget* cfgPanel;
    QSpinBox* timeUpDown;
    QSpinBox* gainUpDown;
    QSpinBox* triggerUpDown;
    QLabel* timeLabel;
    QLabel* gainLabel;
    QLabel* triggerLabel;
    QCheckBox* cbBlack;
    std::vector<TStereoSample> intake;
    QPolygon drawn;
    int count = 0;
    int rate = 0;
    int64_t deviceStamp = 0;
    bool loading = false;
};
