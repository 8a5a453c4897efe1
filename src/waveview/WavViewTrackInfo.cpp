/*
 * Puts up a small pop-up at a selection edge once the mouse has rested there for half a second.
 * Show builds the window hidden, notes the edge and the global position and starts the wait; the
 * timer's tick then places the window and makes it visible. Hide ends the wait and forgets the
 * position, but keeps the window for the next Show on the same edge.
 */
#include "waveview/WavViewTrackInfo.h"

#include "controls/TxtRscAdapter.h"
#include "waveview/WavSubEditorGlyphs.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int TrackInfoWidth = 150;
constexpr int TrackInfoGlyph = 16;
constexpr int TrackInfoLift = 20;
constexpr int TrackInfoStill = 3;   // pixels a request may move without restarting the wait
constexpr int TrackInfoRestMs = 500;

}   // namespace

TWavViewTrackInfo::TWavViewTrackInfo(QWidget& aView, const TTxtRscAdapter& aTexts)
    : view(aView), texts(aTexts), ShowTrackInfoTimer(new QTimer(&aView))
{
    ShowTrackInfoTimer->setObjectName(QStringLiteral("ShowTrackInfoTimer"));
    ShowTrackInfoTimer->setInterval(TrackInfoRestMs);
    QObject::connect(ShowTrackInfoTimer, &QTimer::timeout, &aView, [this] { ShowTimerTick(); });
}

// Defaulted here because the unique_ptr's deleter needs the complete QWidget, which the header
// only declares.
TWavViewTrackInfo::~TWavViewTrackInfo() = default;

void TWavViewTrackInfo::Show(QWidget* aControl, int aX, int aEdge, int aY)
{
    if (!ExtraHints || !enabled || !aControl || (aEdge != 1 && aEdge != 2))
        return;
    const QPoint at = aControl->mapToGlobal(QPoint(aX, aY));
    // Picture, text and their sides are fixed when the window is built, so the other edge needs a
    // new one.
    if (popup && edge != aEdge)
        popup.reset();
    if (popup && std::abs(at.x() - place.x()) <= TrackInfoStill && std::abs(at.y() - place.y()) <= TrackInfoStill)
        return;
    if (!popup) {
        auto frame = std::make_unique<QFrame>(&view, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        frame->setObjectName("TrackInfo");
        frame->setAttribute(Qt::WA_ShowWithoutActivating);
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        frame->setPalette(QPalette(QColor(0, 0, 0), QColor(255, 255, 225)));
        frame->setAutoFillBackground(true);
        frame->setFixedSize(TrackInfoWidth, TrackInfoGlyph + 4);
        const bool start = aEdge == 1;
        auto* picture = new QLabel(frame.get());
        picture->setPixmap(QPixmap::fromImage(
            SubEditorGlyph(start ? TSubEditorGlyph::MarkStart : TSubEditorGlyph::MarkStop, TrackInfoGlyph)));
        picture->setGeometry(start ? 2 : TrackInfoWidth - 3 - TrackInfoGlyph, 2, TrackInfoGlyph, TrackInfoGlyph);
        auto* text = new QLabel(texts.Text(start ? "HintStartMove" : "HintStopMove"), frame.get());
        text->setObjectName("TrackInfoText");
        const int textLeft = start ? TrackInfoGlyph + 6 : 4;
        text->setGeometry(textLeft, 1, TrackInfoWidth - TrackInfoGlyph - 10, TrackInfoGlyph + 2);
        if (!start)
            text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        popup = std::move(frame);
    }
    edge = aEdge;
    place = at;
    // Starting a running QTimer begins the full interval again.
    ShowTrackInfoTimer->start();
}

void TWavViewTrackInfo::ShowTimerTick()
{
    ShowTrackInfoTimer->stop();
    if (!popup)
        return;
    // The window is 20 pixels high, so a mouse at y 300 puts its top at 300 - 20 - 20 = 260. For
    // the stop edge it ends at the mouse: x 500 gives a left of 350.
    const int h = popup->height();
    int top = place.y() - TrackInfoLift - h;
    if (const QScreen* screen = QGuiApplication::screenAt(place))
        top = std::max(top, screen->geometry().top());
    const int left = edge == 1 ? place.x() : place.x() - TrackInfoWidth;
    showing = true;
    popup->move(left, top);
    popup->show();
    showing = false;
}

void TWavViewTrackInfo::Hide()
{
    // A Hide arriving from within the tick's move or show would take down the window just being
    // put up.
    if (showing)
        return;
    ShowTrackInfoTimer->stop();
    if (popup)
        popup->hide();
    // Far from the last spot, so that a Show there passes the stillness test and starts a new
    // wait.
    place = QPoint(-1000, -1000);
}

void TWavViewTrackInfo::SetEnabled(bool aValue)
{
    enabled = aValue;
    if (!aValue)
        Hide();
}
