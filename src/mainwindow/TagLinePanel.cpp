/*
 * Turns a plain label into a thin, frameless line that starts hidden and reports a left double
 * click as a signal.
 */
#include "mainwindow/TagLinePanel.h"

#include <QMouseEvent>

namespace {

constexpr int LineHeight = 13;
constexpr int FontPointSize = 7;

}   // namespace

TTagLinePanel::TTagLinePanel(QWidget* aParent, const char* aName) : QLabel(aParent)
{
    setObjectName(aName);
    QFont small = font();
    small.setPointSize(FontPointSize);
    setFont(small);
    setFixedHeight(LineHeight);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFrameShape(QFrame::NoFrame);
    hide();
}

void TTagLinePanel::mouseDoubleClickEvent(QMouseEvent* aEvent)
{
    if (aEvent->button() == Qt::LeftButton)
        emit DoubleClicked();
    // The base class gets the event whichever button was pressed.
    QLabel::mouseDoubleClickEvent(aEvent);
}
