#pragma once
#include "controls/VclxAudioLevelPanel.h"

#include <QColor>
#include <QFrame>

#include <array>

// dB between labelled marks of a scale strip `stripLength` pixels long: 5, 10 or 20.
int AudioLevelScaleStep(int aStripLength, int aDbRange);
// Whether the strip has room for a mark at every dB.
bool AudioLevelScaleMinorMarks(int aStripLength, int aDbRange);

// One or two level meters (mono or stereo) with a dB scale strip between or beside them.
class TVclxAudioLevelVolumePanel : public QFrame {
    Q_OBJECT
public:
    explicit TVclxAudioLevelVolumePanel(QWidget* aOwner = nullptr);

    void SetLevels(float aLeft, float aRight);
    void Reset();

    bool Stereo() const { return stereo; }
    void SetStereo(bool aValue);
    TVclxAudioLevelPanel* Meter(int aIndex) const { return meters[aIndex]; }
    // The area between or beside the meters where the scale is painted.
    QRect ScaleRect() const { return scaleRect; }

    TVclxAudioLevelOrientation Orientation() const { return settings.orientation; }
    void SetOrientation(TVclxAudioLevelOrientation aValue);
    void SetLEDSize(int aValue);
    void SetLEDColor(const QColor& aValue);
    void SetLEDColorLo(const QColor& aValue);
    void SetLEDColorHi(const QColor& aValue);
    void SetLEDColorDarkPercent(int aValue);
    QColor Color() const { return settings.color; }
    void SetColor(const QColor& aValue);
    void SetAttack(int aValue);
    void SetDecay(int aValue);
    int DBRange() const { return settings.dbRange; }
    void SetDBRange(int aValue);
    void SetDBLimitLo(int aValue);
    void SetDBLimitHi(int aValue);
    void SetPeakHold(int aValue);
    void SetPeakDecay(int aValue);

signals:
    void OnResize();

protected:
    void resizeEvent(QResizeEvent* aEvent) override;
    void paintEvent(QPaintEvent* aEvent) override;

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
    void ApplySettings(TVclxAudioLevelPanel* aMeter) const;
    template <typename TValue>
    void Forward(void (TVclxAudioLevelPanel::*aSetter)(TValue), TValue aValue);
    void DoLayout();
    void PaintScale(QPainter& p);

    bool stereo = false;
    TMeterSettings settings;
    std::array<TVclxAudioLevelPanel*, 2> meters{};   // children; Qt owns them
    QRect scaleRect;
    bool painted = false;
};
