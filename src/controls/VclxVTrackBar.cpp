/*
 * Turns the shared slider upright by passing true to its base.
 */
#include "controls/VclxVTrackBar.h"

TVclxVTrackBar::TVclxVTrackBar(QWidget* aOwner) : TVclxHTrackBar(aOwner, true) {}
