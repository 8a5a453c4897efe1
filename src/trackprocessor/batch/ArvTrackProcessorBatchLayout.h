#pragma once
// How the batch element's small windows are laid out and where they open beside the control
// that called them.
#include <QPoint>
#include <QRect>
#include <QSize>

#include <initializer_list>

class QHBoxLayout;
class QProgressBar;
class QWidget;

// The top-left corner for a window of Size that opens with its top-left at Anchor's bottom-left:
// moved left so that it ends at Area's right edge when it would pass it, and above Anchor when it
// would pass Area's bottom.
QPoint PopupBelow(const QRect& aAnchor, const QSize& aSize, const QRect& aArea);
// The row of a window's closing buttons, right-aligned in the given order.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> aButtons);
// A gauge of 0..100 %, empty, named Name.
QProgressBar* PercentGauge(QWidget* aParent, const char* aName);
