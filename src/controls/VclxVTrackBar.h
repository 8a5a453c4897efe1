#pragma once
#include "controls/VclxHTrackBar.h"

// The slider standing upright: the lowest value at the bottom, Up raises the value.
class TVclxVTrackBar : public TVclxHTrackBar {
    Q_OBJECT
public:
    explicit TVclxVTrackBar(QWidget* aOwner = nullptr);
};
