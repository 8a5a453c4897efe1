#pragma once
// The quick-help popup of the track processor: the active page's help lines in a small framed
// window beside the button that asked for them, gone at the next click, key or loss of focus.
#include <QStringList>
#include <QWidget>

class QLabel;

class TTrackProcessorHelp : public QWidget {
    Q_OBJECT

public:
    explicit TTrackProcessorHelp(QWidget* aParent);

    // Left edge at X (moved left to stay 20 pixels off the screen's right edge), bottom edge at Y
    // (the top kept on the screen); the text wraps at 640 pixels.
    void ShowLines(int aX, int aY, const QStringList& aLines);
    QLabel* InfoLabel() const { return infoLabel; }

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void focusOutEvent(QFocusEvent* aEvent) override;
    void mousePressEvent(QMouseEvent* aEvent) override;
    void keyPressEvent(QKeyEvent* aEvent) override;
    void keyReleaseEvent(QKeyEvent* aEvent) override;
    bool event(QEvent* aEvent) override;

private:
    QLabel* infoLabel = nullptr;
};
