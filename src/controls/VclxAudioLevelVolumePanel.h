#pragma once
#include "controls/VclxAudioLevelPanel.h"

#include <QColor>
#include <QFrame>

#include <array>

// dB between labelled marks of a scale strip `stripLength` pixels long: 5, 10 or 20.
int AudioLevelScaleStep(int stripLength, int dbRange);
// Whether the strip has room for a mark at every dB.
bool AudioLevelScaleMinorMarks(int stripLength, int dbRange);

// One or two level meters (mono or stereo) with a dB scale strip between or beside them.
class TVclxAudioLevelVolumePanel : public QFrame {
    Q_OBJECT
public:
    explicit TVclxAudioLevelVolumePanel(QWidget* owner = nullptr);

    void SetLevels(float left, float right);
    void Reset();

    bool Stereo() const { return stereo; }
    void SetStereo(bool value);
    TVclxAudioLevelPanel* Meter(int index) const { return meters[index]; }
    // The area between or beside the meters where the scale is painted.
    QRect ScaleRect() const { return scaleRect; }

    TVclxAudioLevelOrientation Orientation() const { return settings.orientation; }
    void SetOrientation(TVclxAudioLevelOrientation value);
    void SetLEDSize(int value);
    void SetLEDColor(const QColor& value);
    void SetLEDColorLo(const QColor& value);
    void SetLEDColorHi(const QColor& value);
    void SetLEDColorDarkPercent(int value);
    QColor Color() const { return settings.color; }
    void SetColor(const QColor& value);
    void SetAttack(int value);
    void SetDecay(int value);
    int DBRange() const { return settings.dbRange; }
    void SetDBRange(int value);
    void SetDBLimitLo(int value);
    void SetDBLimitHi(int value);
    void SetPeakHold(int value);
    void SetPeakDecay(int value);

signals:
    void OnResize();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What a new meter takes over from the panel.
    struct TMeterSettings {
        TVclxAudioLevelOrientation orientation = TVclxAudioLevelOrientation::aloVertical;
        int ledSize = 2;
        QColor ledColor{255, 255, 0}, ledColorLo{0, 255, 0}, ledColorHi{255, 0, 0};
        int darkPercent = 20;
        QColor color{Qt::black};
        int attack = 0, decay = 1000, dbRange = 40, dbLimitLo = -10, dbLimitHi = -1;
        int peakHold = 3000, peakDecay = 8000;
    };
    void ApplySettings(TVclxAudioLevelPanel* meter) const;
    template <typename TValue>
    void Forward(void (TVclxAudioLevelPanel::*setter)(TValue), TValue value);
    void DoLayout();
    void PaintScale(QPainter& p);

    bool stereo = false;
    TMeterSettings settings;
    std::array<TVclxAudioLevelPanel*, 2> meters{};   // children; Qt owns them
    QRect scaleRect;
    bool painted = false;
};
