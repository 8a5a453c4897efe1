#pragma once
#include "controls/HandmanCrank.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

// The busy animation of the progress window: a man turning the crank of a tape reel.
class THandleManPanel : public QWidget {
    Q_OBJECT
public:
    explicit THandleManPanel(QWidget* aOwner = nullptr);
    ~THandleManPanel() override;

    // Milliseconds of a steady clock; the default reads the process's monotonic clock.
    using TClock = std::function<int64_t()>;
    void SetClock(TClock aValue);

    // The man and the four frames of the tape reel; any may be empty.
    void SetPictures(const QImage& aMan, const std::array<QImage, 4>& aTape);
    bool Active() const { return active; }
    void SetActive(bool on);
    const THandManCrank& Crank() const { return crank; }
    // The frame last drawn.
    const QImage& Bitmap() const { return bitmap; }

protected:
    void paintEvent(QPaintEvent* aEvent) override;

private:
    void AnimationTick();
    void RenderFrame(bool aAdvance);

    QTimer animationTimer;
    bool drawing = false;
    TClock clock;
    QImage man;
    std::array<QImage, 4> tape;
    QImage bitmap;
    THandManCrank crank;
    bool active = false;
};
