#pragma once
#include "controls/VclxButton.h"

// The flat button of tool bars: a face only while hovered or pressed, never the focus.
class TVclxToolBarButton : public TVclxGlyphLayoutButton {
    Q_OBJECT
public:
    explicit TVclxToolBarButton(QWidget* aOwner = nullptr);

    // Never the default button.
    bool Default() const override { return false; }
    void SetDefault(bool) override {}
    // Whether a Down button looks pressed.
    bool DownShowing() const { return downShowing; }
    void SetDownShowing(bool aValue) { Change(downShowing, aValue); }
    // On: the parent shows through wherever the face is not drawn.
    bool ParentBackground() const { return parentBackground; }
    void SetParentBackground(bool aValue) { Change(parentBackground, aValue); }

protected:
    bool TakesFocus() const override { return false; }
    void paintEvent(QPaintEvent* e) override;

private:
    bool downShowing = true;
    bool parentBackground = true;
};
