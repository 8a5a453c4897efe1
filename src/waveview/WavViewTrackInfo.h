#pragma once
// The pop-up over a selection edge of the wave view: once the mouse has rested on the edge a
// moment, it tells that dragging moves the start or the stop. It lies above the view, never
// takes the activation, and stays away while the settings' extra hints are off or its owner has
// switched it off.
#include <QPoint>

#include <memory>

class QTimer;
class QWidget;
class TTxtRscAdapter;

class TWavViewTrackInfo {
public:
    // The pop-up belongs to View and speaks with the view's texts.
    TWavViewTrackInfo(QWidget& aView, const TTxtRscAdapter& aTexts);
    ~TWavViewTrackInfo();
    TWavViewTrackInfo(const TWavViewTrackInfo&) = delete;
    TWavViewTrackInfo& operator=(const TWavViewTrackInfo&) = delete;

    bool ExtraHints = false;   // the settings' extra hints of the editor

    // Over selection edge 1 (start) or 2 (stop), at (X, Y) of Control, after the rest.
    void Show(QWidget* aControl, int aX, int aEdge, int aY);
    void Hide();
    void SetEnabled(bool aValue);
    // The pop-up while it exists, else null.
    QWidget* Window() const { return popup.get(); }

private:
    void ShowTimerTick();

    QWidget& view;
    const TTxtRscAdapter& texts;
    QTimer* ShowTrackInfoTimer;
    std::unique_ptr<QWidget> popup;
    int edge = 0;
    QPoint place{-1000, -1000};
    bool showing = false;
    bool enabled = true;
};
