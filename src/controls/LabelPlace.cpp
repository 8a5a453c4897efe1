/*
 * Holds a label outside any layout and caches its two size hints, so that the label's layout
 * request travels upward only when one of them has really changed.
 */
#include "controls/LabelPlace.h"

#include <QEvent>
#include <QLabel>

TLabelPlace::TLabelPlace(QWidget* aParent, QLabel* aLabel)
    : QWidget(aParent), label(aLabel), hint(aLabel->sizeHint()), minimumHint(aLabel->minimumSizeHint())
{
    label->setParent(this);
    setSizePolicy(label->sizePolicy());
    setMinimumSize(label->minimumSize());
}

bool TLabelPlace::event(QEvent* aEvent)
{
    // A place without a layout of its own receives its label's requests as this event.
    if (aEvent->type() == QEvent::LayoutRequest) {
        const QSize newHint = label->sizeHint();
        const QSize newMinimumHint = label->minimumSizeHint();
        if (newHint != hint || newMinimumHint != minimumHint) {
            // The cache is renewed before updateGeometry because the parent layout reads the
            // place's size from these two fields.
            hint = newHint;
            minimumHint = newMinimumHint;
            updateGeometry();
        }
    }
    return QWidget::event(aEvent);
}

void TLabelPlace::resizeEvent(QResizeEvent* aEvent)
{
    label->setGeometry(rect());
    QWidget::resizeEvent(aEvent);
}
