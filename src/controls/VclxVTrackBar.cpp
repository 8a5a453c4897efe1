#include "controls/VclxVTrackBar.h"

TVclxVTrackBar::TVclxVTrackBar(QWidget* owner) : TVclxHTrackBar(owner, true) {}
