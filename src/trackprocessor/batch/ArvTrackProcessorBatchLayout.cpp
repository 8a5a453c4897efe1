/*
 * Stateless helpers that place or build pieces of the batch windows, each usable on its own.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchLayout.h"

#include "controls/NamedComponent.h"

#include <QHBoxLayout>
#include <QProgressBar>

QPoint PopupBelow(const QRect& aAnchor, const QSize& aSize, const QRect& aArea)
{
    // QRect's bottom() and right() name the last pixel inside, so + 1 gives the first one outside:
    // an anchor with top 10 and height 20 has bottom 29, and the window opens at 30.
    QPoint at(aAnchor.left(), aAnchor.bottom() + 1);
    if (at.x() + aSize.width() > aArea.right() + 1)
        at.setX(aArea.right() + 1 - aSize.width());
    if (at.y() + aSize.height() > aArea.bottom() + 1)
        at.setY(aAnchor.top() - aSize.height());
    return at;
}

QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> aButtons)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QWidget* button : aButtons)
        row->addWidget(button);
    return row;
}

QProgressBar* PercentGauge(QWidget* aParent, const char* aName)
{
    auto* gauge = NamedComponent(new QProgressBar(aParent), aName);
    gauge->setRange(0, 100);
    gauge->setValue(0);
    return gauge;
}
