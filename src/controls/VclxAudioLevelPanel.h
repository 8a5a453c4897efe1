/*
 * Declares a meter widget that leaves the level arithmetic to its ballistics member and keeps the
 * colours, limits and pixel positions itself. Setters of appearance store the value and repaint
 * once the widget has been shown, while the timing setters only change what the next SetLevel call
 * computes.
 */
#pragma once
#include "controls/VclxAudioLevelBallistics.h"

#include <QColor>
#include <QFrame>
#include <QImage>

#include <cstdint>
#include <functional>

// Vertical bars grow from the bottom up, horizontal ones from left to right.
enum class TVclxAudioLevelOrientation { aloVertical, aloHorizontal };

// One LED-style level meter: dB scaling, attack and decay, a held peak mark.
class TVclxAudioLevelPanel : public QFrame {
    Q_OBJECT
public:
    explicit TVclxAudioLevelPanel(QWidget* aOwner = nullptr);

    // Milliseconds of a steady clock; the default reads the process's monotonic clock.
    using TClock = std::function<int64_t()>;
    // An empty function brings the default clock back. Times should start above 0, since the
    // ballistics take 0 as not yet fed.
    void SetClock(TClock aClock);

    void SetLevel(float aLevel);
    void Reset();
    // Bar length in pixels for a dB value over the current bar.
    int DBToPos(bool aQuantise, double aDB) const;
    // Pixels of the bar along its direction of growth.
    int BarLength() const;

    TVclxAudioLevelOrientation Orientation() const { return orientation; }
    void SetOrientation(TVclxAudioLevelOrientation aValue) { StoreAndRepaint(orientation, aValue); }
    int LEDSize() const { return ledSize; }
    void SetLEDSize(int aValue) { StoreAndRepaint(ledSize, aValue); }
    QColor LEDColor() const { return ledColor; }
    void SetLEDColor(const QColor& aValue) { StoreAndRepaint(ledColor, aValue); }
    QColor LEDColorLo() const { return ledColorLo; }
    void SetLEDColorLo(const QColor& aValue) { StoreAndRepaint(ledColorLo, aValue); }
    QColor LEDColorHi() const { return ledColorHi; }
    void SetLEDColorHi(const QColor& aValue) { StoreAndRepaint(ledColorHi, aValue); }
    // Brightness of unlit parts in percent of the lit colour: 20 turns 255 into 51.
    int LEDColorDarkPercent() const { return darkPercent; }
    void SetLEDColorDarkPercent(int aValue) { StoreAndRepaint(darkPercent, aValue); }
    QColor Color() const { return color; }
    void SetColor(const QColor& aValue) { StoreAndRepaint(color, aValue); }
    int Attack() const { return ballistics.Attack; }
    void SetAttack(int aValue) { ballistics.Attack = aValue; }
    int Decay() const { return ballistics.Decay; }
    void SetDecay(int aValue) { ballistics.Decay = aValue; }
    int DBRange() const { return ballistics.DBRange(); }
    // Also resets level and peak, since the ballistics start again with a new range.
    void SetDBRange(int aValue);
    // The main LED colour runs from the low limit up to the high one; the high limit itself
    // already takes the high colour.
    int DBLimitLo() const { return dbLimitLo; }
    void SetDBLimitLo(int aValue) { StoreAndRepaint(dbLimitLo, aValue); }
    int DBLimitHi() const { return dbLimitHi; }
    void SetDBLimitHi(int aValue) { StoreAndRepaint(dbLimitHi, aValue); }
    int PeakHold() const { return ballistics.PeakHold; }
    void SetPeakHold(int aValue) { ballistics.PeakHold = aValue; }
    int PeakDecay() const { return ballistics.PeakDecay; }
    void SetPeakDecay(int aValue) { ballistics.PeakDecay = aValue; }

    const TVclxAudioLevelBallistics& Ballistics() const { return ballistics; }
    // Quantised pixels from the start of the bar, as of the last repaint request or paint.
    int LevelPos() const { return levelPos; }
    int PeakPos() const { return peakPos; }

protected:
    void paintEvent(QPaintEvent* aEvent) override;

private:
    // Setters of what the bar shows repaint it once it has been painted.
    template <typename T, typename V>
    void StoreAndRepaint(T& aField, const V& aValue)
    {
        // There is no comparison with the old value, so storing an equal one repaints too.
        aField = aValue;
        RepaintIfPainted();
    }
    void RepaintIfPainted();
    void UpdatePositions();
    void PaintBar();
    QColor Dimmed(const QColor& c) const;
    QColor ZoneColor(int aPos, int lo, int hi) const;
    void FillSegment(int aFrom, int to, const QColor& c);

    TVclxAudioLevelBallistics ballistics;
    TClock clock;
    TVclxAudioLevelOrientation orientation = TVclxAudioLevelOrientation::aloVertical;
    // 0 or less draws a solid bar without gaps.
    int ledSize = 2;
    QColor ledColor{255, 255, 0}, ledColorLo{0, 255, 0}, ledColorHi{255, 0, 0};
    int darkPercent = 20;
    QColor color{Qt::black};
    int dbLimitLo = -10, dbLimitHi = -1;
    // A peakPos of -1 means that no mark is shown.
    int levelPos = 0, peakPos = -1;
    bool painted = false;
    // Off-screen bar, reallocated only when the contents size changes.
    QImage bitmap;
};
