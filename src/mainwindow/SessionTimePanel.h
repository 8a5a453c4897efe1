#pragma once
// The two clocks at the right end of the menu bar: how long this session of the program has run,
// and the time of day. While the settings leave the session time off, the panel shrinks to a
// thin line and both clocks are empty.

#include <QDateTime>
#include <QFrame>

class QLabel;

class TSessionTimePanel : public QFrame {
public:
    static constexpr int ShrunkHeight = 5;

    // The session begins now.
    explicit TSessionTimePanel(QWidget* aParent);
    // At the height it was built with, or shrunk with the clocks emptied.
    void ShowClocks(bool aShown);
    // Both clocks at Now: the time since the session began ("HH:MM:SS") and the time of day.
    void UpdateClocks(const QDateTime& aNow);
    // The size it was built with, shown or shrunk: the menu bar keeps its place at the end.
    QSize sizeHint() const override { return designSize; }
    QSize minimumSizeHint() const override { return designSize; }

private:
    const QDateTime start;
    QLabel* sessionTimeLabel;
    QLabel* dayTimeLabel;
    QSize designSize;
};
