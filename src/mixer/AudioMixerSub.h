#pragma once
#include "devices/AudioMixerTree.h"

#include <QWidget>

#include <functional>
#include <vector>

class QTimer;
class TAudioMixerElement;

// The strips of one mixer destination side by side: one strip per level control, a switch on the
// recording source selector where a line's name begins with the item's, mute-only strips for the
// lines without a level where there is no selector, and the strips shown by a 32-bit set.
class TAudioMixerSub : public QWidget {
public:
    explicit TAudioMixerSub(QWidget* aOwner);
    ~TAudioMixerSub() override;

    void Build(TAudioMixerDestination* aDestination, bool aWithSelect);
    void Arrange();
    void RefreshAll();
    void FreeStrips();
    void HideAll();
    void ShowExtra(TAudioMixerElement& aStrip);

    int ShownStrips = -1;   // strip n shows when bit n mod 32 is set
    int NaturalWidth() const { return naturalWidth; }
    int NaturalHeight() const { return naturalHeight; }
    const std::vector<TAudioMixerElement*>& Strips() const { return strips; }
    TAudioMixerControl* SelectControl() const { return selectControl; }

protected:
    void customEvent(QEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;

private:
    TAudioMixerElement* AddStrip(TAudioMixerLine* aLine);
    bool Shown(std::size_t aStrip) const { return (unsigned(ShownStrips) >> (aStrip % 32)) & 1u; }

    TAudioMixerDestination* destination = nullptr;
    TAudioMixerControl* selectControl = nullptr;
    std::vector<TAudioMixerElement*> strips;
    int naturalWidth = 10, naturalHeight = 10;
};

// The on/off switches and single-select lists of one line, in a small window that closes when it
// loses the foreground.
class TAudioMixerExtraForm : public QWidget {
public:
    explicit TAudioMixerExtraForm(QWidget* aOwner);
    ~TAudioMixerExtraForm() override;
    void Setup(TAudioMixerLine* aLine);
    std::function<void(bool aRefocus)> OnCloseNotify;

protected:
    void customEvent(QEvent* aEvent) override;
    bool event(QEvent* aEvent) override;

private:
    void UpdateChild(TAudioMixerControl& aControl);

    TAudioMixerLine* line = nullptr;
    std::vector<std::pair<TAudioMixerControl*, QWidget*>> children;
    bool updating = false;
    bool closeRequested = false;
    bool refocus = false;
    QTimer* scanHeightTimer;
    QTimer* scanForeGroundTimer;
};
