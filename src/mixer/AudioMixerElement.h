#pragma once
#include "devices/AudioMixerTree.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QSpinBox;
class QTimer;
class TVclxHTrackBar;

// The upright level slider of a strip, drawn by the program: a groove with eleven ticks, a thumb
// that is dragged, and paging (a step at once, then every 55 ms after 500 ms) when the track is
// pressed above or below the thumb. Shows the position in a small hint while it changes.
class TAudioMixerElementSlider : public QWidget {
public:
    TAudioMixerElementSlider(QWidget* aOwner, int aMax, int aMin);

    int Position() const { return position; }
    void SetPosition(int aValue);   // clamped; raises no OnChange
    int Min() const { return min; }
    int Max() const { return max; }
    void SetMin(int aValue);
    void SetMax(int aValue);
    bool HasFocus() const { return hasFocus; }
    void SetHasFocus(bool aValue);
    bool ShowPosHint() const { return showPosHint; }
    void SetShowPosHint(bool aValue);
    // The thumb's top for a position, and back.
    int ThumbTop(int aPosition) const;
    int PositionAt(int aThumbTop) const;
    static constexpr int ThumbHeight = 11;

    std::function<void()> OnChange;
    std::function<void()> OnMouseClick;

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void mousePressEvent(QMouseEvent* aEvent) override;
    void mouseMoveEvent(QMouseEvent* aEvent) override;
    void mouseReleaseEvent(QMouseEvent* aEvent) override;

private:
    void Step(int aDelta);
    void ShowHint();
    int Range() const { return height() - ThumbHeight; }

    int position = 0, min = 0, max = 100;
    bool hasFocus = false;
    bool showPosHint = false;
    bool dragging = false;
    int grabOffset = 0;
    int pageStep = 0;
    QTimer* pageDelay;
    QTimer* pageRepeat;
    QTimer* hintTimer;
    QLabel* hint = nullptr;
};

// The balance pop-up of a strip: a wide balance bar and a number field; Enter or Escape closes it
// and gives the focus back to the strip.
class TAudioMixerElementBalance : public QWidget {
public:
    explicit TAudioMixerElementBalance(QWidget* aOwner);
    ~TAudioMixerElementBalance() override;
    int Pos() const;
    void SetPos(int aValue);
    void SetRange(int aMin, int aMax);
    std::function<void()> OnChange;
    std::function<void(bool aRefocus)> OnCloseNotify;

protected:
    void showEvent(QShowEvent* aEvent) override;
    bool event(QEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    TVclxHTrackBar* trackBar;
    QSpinBox* sed;
    QString baseCaption;
    bool closeRequested = false;
    bool refocus = false;
    bool hooked = false;
};

// One channel strip: the level of one mixer line (slider, balance bar for a stereo control) with
// a switch bound to the line's mute or to its item of the recording source selector, and an
// optional "extra" button. Follows the device through the controls' news.
class TAudioMixerElement : public QWidget {
public:
    explicit TAudioMixerElement(QWidget* aOwner);
    ~TAudioMixerElement() override;

    void SetVolumeControl(TAudioMixerControl* aControl);
    void SetMuteControl(TAudioMixerControl* aControl);
    void SetSelectControl(TAudioMixerControl* aControl);
    TAudioMixerControl* VolumeControl() const { return volumeControl; }
    TAudioMixerControl* MuteControl() const { return muteControl; }
    TAudioMixerControl* SelectControl() const { return selectControl; }
    TAudioMixerLine* Line = nullptr;
    int SelectItem = 0;
    void SetOnExtra(std::function<void(TAudioMixerElement&)> aHandler);

    void Refresh();
    void UpdateVolume();
    void UpdateMute();
    void UpdateSelect();
    bool On() const { return on; }
    void SetOn(bool aValue);
    void AnyFocusClick();
    void FocusStrip();
    void HideStrip();
    // Unbinds the strip from its controls (before they go).
    void Unbind();
    QString Caption() const { return caption; }
    void LowerPaintBoxClick();
    void VolumeReset();
    void OpenBalancePopup();

    TAudioMixerElementSlider* Slider() const { return slider; }
    TVclxHTrackBar* PanTrackBar() const { return panTrackBar; }

protected:
    void customEvent(QEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;
    void hideEvent(QHideEvent* aEvent) override;

private:
    void Bind(TAudioMixerControl*& aRole, TAudioMixerControl* aControl);
    void VolumeChanged();
    void PaintSwitch(QWidget* aBox);
    void PaintName(QWidget* aBox);

    bool focused = false;
    bool balancePopupOpen = false;
    bool updating = false;
    double balance = 0;
    TAudioMixerElementSlider* slider;
    QString caption;
    bool on = false;
    bool hasSwitch = false;
    bool notifyPending = false;
    TAudioMixerControl* volumeControl = nullptr;
    TAudioMixerControl* muteControl = nullptr;
    TAudioMixerControl* selectControl = nullptr;
    std::function<void(TAudioMixerElement&)> onExtra;

    QWidget* namePaintBox;
    TVclxHTrackBar* panTrackBar;
    QWidget* lowerPaintBox;
    QPushButton* btnExtra;
    QWidget* focusDummy;
    QMenu* popupMnu;
    QAction* mnuVolumeOn;
    QTimer* startTimer;
    QPointer<TAudioMixerElementBalance> balancePopup;
};
