#pragma once
#include "controls/VclxAudioLevelBallistics.h"

#include <QColor>
#include <QFrame>
#include <QImage>

#include <cstdint>
#include <functional>

enum class TVclxAudioLevelOrientation { aloVertical, aloHorizontal };

// One LED-style level meter: dB scaling, attack and decay, a held peak mark.
class TVclxAudioLevelPanel : public QFrame {
    Q_OBJECT
public:
    explicit TVclxAudioLevelPanel(QWidget* owner = nullptr);

    // Milliseconds of a steady clock; the default reads the process's monotonic clock.
    using TClock = std::function<int64_t()>;
    void SetClock(TClock clock);

    void SetLevel(float level);
    void Reset();
    // Bar length in pixels for a dB value over the current bar.
    int DBToPos(bool quantise, double dB) const;
    // Pixels of the bar along its direction of growth.
    int BarLength() const;

    TVclxAudioLevelOrientation Orientation() const { return orientation; }
    void SetOrientation(TVclxAudioLevelOrientation value) { StoreAndRepaint(orientation, value); }
    int LEDSize() const { return ledSize; }
    void SetLEDSize(int value) { StoreAndRepaint(ledSize, value); }
    QColor LEDColor() const { return ledColor; }
    void SetLEDColor(const QColor& value) { StoreAndRepaint(ledColor, value); }
    QColor LEDColorLo() const { return ledColorLo; }
    void SetLEDColorLo(const QColor& value) { StoreAndRepaint(ledColorLo, value); }
    QColor LEDColorHi() const { return ledColorHi; }
    void SetLEDColorHi(const QColor& value) { StoreAndRepaint(ledColorHi, value); }
    int LEDColorDarkPercent() const { return darkPercent; }
    void SetLEDColorDarkPercent(int value) { StoreAndRepaint(darkPercent, value); }
    QColor Color() const { return color; }
    void SetColor(const QColor& value) { StoreAndRepaint(color, value); }
    int Attack() const { return ballistics.Attack; }
    void SetAttack(int value) { ballistics.Attack = value; }
    int Decay() const { return ballistics.Decay; }
    void SetDecay(int value) { ballistics.Decay = value; }
    int DBRange() const { return ballistics.DBRange(); }
    void SetDBRange(int value);
    int DBLimitLo() const { return dbLimitLo; }
    void SetDBLimitLo(int value) { StoreAndRepaint(dbLimitLo, value); }
    int DBLimitHi() const { return dbLimitHi; }
    void SetDBLimitHi(int value) { StoreAndRepaint(dbLimitHi, value); }
    int PeakHold() const { return ballistics.PeakHold; }
    void SetPeakHold(int value) { ballistics.PeakHold = value; }
    int PeakDecay() const { return ballistics.PeakDecay; }
    void SetPeakDecay(int value) { ballistics.PeakDecay = value; }

    const TVclxAudioLevelBallistics& Ballistics() const { return ballistics; }
    int LevelPos() const { return levelPos; }
    int PeakPos() const { return peakPos; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Setters of what the bar shows repaint it once it has been painted.
    template <typename T, typename V>
    void StoreAndRepaint(T& field, const V& value)
    {
        field = value;
        RepaintIfPainted();
    }
    void RepaintIfPainted();
    void UpdatePositions();
    void PaintBar();
    QColor Dimmed(const QColor& c) const;
    QColor ZoneColor(int pos, int lo, int hi) const;
    void FillSegment(int from, int to, const QColor& c);

    TVclxAudioLevelBallistics ballistics;
    TClock clock;
    TVclxAudioLevelOrientation orientation = TVclxAudioLevelOrientation::aloVertical;
    int ledSize = 2;
    QColor ledColor{255, 255, 0}, ledColorLo{0, 255, 0}, ledColorHi{255, 0, 0};
    int darkPercent = 20;
    QColor color{Qt::black};
    int dbLimitLo = -10, dbLimitHi = -1;
    int levelPos = 0, peakPos = -1;
    bool painted = false;
    QImage bitmap;
};
