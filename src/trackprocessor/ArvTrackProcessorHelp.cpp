/*
 * A pop-up help box in the tooltip colours that sizes itself to its text and sits above a given
 * point. ShowLines measures, places and shows it, then asks for the focus, on which closing
 * depends: losing it closes the box, and the closing keys arrive only while it is held. A mouse
 * press on the box closes it too.
 */
#include "trackprocessor/ArvTrackProcessorHelp.h"

#include "controls/WindowOnScreen.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace {

constexpr int WrapWidth = 640;
constexpr int Margin = 4;
constexpr int ScreenEdgeGap = 20;

}   // namespace

TTrackProcessorHelp::TTrackProcessorHelp(QWidget* aParent) : QWidget(aParent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName("TrackProcessorHelp");
    // Closing deletes the object, so it has to be created with new and no pointer to it may be
    // used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    setPalette(colours);
    infoLabel = new QLabel(this);
    infoLabel->setObjectName("InfoLabel");
    infoLabel->setWordWrap(true);
    infoLabel->setTextFormat(Qt::PlainText);
    infoLabel->move(Margin, Margin);
}

void TTrackProcessorHelp::ShowLines(int aX, int aY, const QStringList& aLines)
{
    QString text = aLines.join('\n');
    while (text.endsWith('\n'))
        text.chop(1);
    // The width limits the wrapping and the height is just ample room; the result is the space the
    // text takes, so short lines give a narrow box.
    const QRect measured =
        QFontMetrics(infoLabel->font()).boundingRect(QRect(0, 0, WrapWidth, 100000), Qt::TextWordWrap, text);
    infoLabel->setText(text);
    infoLabel->resize(measured.size());
    const QSize size(measured.width() + 2 * Margin, measured.height() + 2 * Margin);
    resize(size);
    const QScreen* screen = QGuiApplication::screenAt(QPoint(aX, aY));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 0, 0);
    int left = aX;
    // QRect::right() is one less than the edge, hence the + 1. On a screen 1920 wide starting at
    // 0, a box 300 wide at 1700 would pass 1900 and moves to 1600.
    if (screen && left + size.width() > area.right() + 1 - ScreenEdgeGap)
        left = area.right() + 1 - ScreenEdgeGap - size.width();
    // The box ends at aY; near the top of the screen it is pushed down and may cover the point.
    int top = aY - size.height();
    if (screen && top < area.top())
        top = area.top();
    PlaceWindowOnScreen(*this, {left, top});
    show();
    activateWindow();
    setFocus();
}

void TTrackProcessorHelp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // A one-pixel pen draws the right and bottom lines one pixel outside the rectangle, where they
    // would be clipped.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TTrackProcessorHelp::focusOutEvent(QFocusEvent*) { close(); }
void TTrackProcessorHelp::mousePressEvent(QMouseEvent*) { close(); }

void TTrackProcessorHelp::keyPressEvent(QKeyEvent* aEvent)
{
    switch (aEvent->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Space:
        close();
        break;
    default:
        QWidget::keyPressEvent(aEvent);
    }
}

// A Tab or Escape pressed elsewhere still closes the box when its release arrives here.
void TTrackProcessorHelp::keyReleaseEvent(QKeyEvent* aEvent)
{
    if (aEvent->key() == Qt::Key_Tab || aEvent->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyReleaseEvent(aEvent);
}

bool TTrackProcessorHelp::event(QEvent* aEvent)
{
    // Tab never reaches keyPressEvent of a widget that could move the focus on.
    if (aEvent->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(aEvent)->key() == Qt::Key_Tab) {
        close();
        return true;
    }
    return QWidget::event(aEvent);
}
