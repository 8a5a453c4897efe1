/*
 * Shows the progress strip of a long operation, laid over a part of the main window, with a
 * percentage gauge, a Cancel button and a small animation. ShowProgress brings it up; the first
 * show starts a short timer that builds the animation in steps and then hands over to a slower
 * timer that keeps the strip in its place. The strip is meant never to hold the keyboard: it
 * remembers the window active before it and gives the activation back. The percentage also goes
 * into the application title, which the destructor restores.
 */
#include "controls/ArvProgressBar.h"

#include "controls/WindowOnScreen.h"
#include "foundation/ArvCfg.h"
#include "controls/ArvProgressBarLogic.h"
#include "controls/Handman.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr int GaugeLeft = 3, GaugeTop = 16, GaugeHeight = 13;
constexpr int AnimationWidth = 72, CancelPanelWidth = 91;
const QColor PanelYellow(255, 255, 0);

QRect ScreenRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

QRect WorkArea(const QWidget* w)
{
    // The fixed size serves only when there is no screen at all.
    const QScreen* s = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

QWidget* MakePanel(QWidget* aParent, const QString& aName, const QColor& aColour)
{
    auto* p = new QWidget(aParent);
    p->setObjectName(aName);
    // A plain child widget does not paint its own background, so without this the palette colour
    // would not show.
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, aColour);
    p->setPalette(pal);
    return p;
}
}   // namespace

// The percentage bar: blue over black, the percentage written across it.
class TProgressGauge : public QWidget {
public:
    explicit TProgressGauge(QWidget* aOwner) : QWidget(aOwner) { setObjectName(QStringLiteral("Gauge")); }
    int Progress() const { return progress; }
    void SetProgress(int aValue)
    {
        progress = aValue;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        // Only the bar is limited to 0..100, while the text shows the value as given: at 200
        // pixels, 33 fills 66, and 150 fills all 200 but reads "150%".
        const int filled = int(std::lrint(width() * std::clamp(progress, 0, 100) / 100.0));
        p.fillRect(0, 0, filled, height(), QColor(0, 0, 255));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1%").arg(progress));
    }

private:
    int progress = 0;
};

QRect GetProgressArea(const QWidget* aMainForm, int aProgressBarPosition)
{
    const QRect mainRect = aMainForm->frameGeometry();
    const auto partRect = [&](const char* aName) {
        const auto* part = aMainForm->findChild<QWidget*>(QString::fromLatin1(aName));
        // A part that is missing or hidden is replaced by the whole main window, so the area is
        // always based on something real.
        return part && part->isVisible() ? ScreenRect(part) : mainRect;
    };
    return ProgressAreaFromParts(aProgressBarPosition, mainRect, partRect("StatusBar"), partRect("ToolBarPanel"),
                                 WorkArea(aMainForm));
}

TProgressBarForm::TProgressBarForm(QWidget* aOwner, QWidget* aMainForm, int aProgressBarPosition)
    : QWidget(aOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), mainForm(aMainForm),
      progressBarPosition(aProgressBarPosition)
{
    setObjectName(QStringLiteral("ProgressBarForm"));
    // Together with the window flags this lets the strip appear without taking the activation from
    // the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);

    outerPanel = MakePanel(this, QStringLiteral("OuterPanel"), Qt::black);
    mainPanel = MakePanel(outerPanel, QStringLiteral("MainPanel"), PanelYellow);
    captionLabel = new QLabel(mainPanel);
    captionLabel->setObjectName(QStringLiteral("CaptionLabel"));
    gauge = new TProgressGauge(mainPanel);
    animPanel = MakePanel(mainPanel, QStringLiteral("AnimationPanel"), PanelYellow);
    cancelPanel = MakePanel(mainPanel, QStringLiteral("CancelPanel"), PanelYellow);
    BtnCancel = new TVclxButton(cancelPanel);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setText(QStringLiteral("#Cancel"));
    BtnCancel->setGeometry(4, 1, 83, 30);
    // Only sets a flag; the running operation has to look at it and stop by itself.
    connect(BtnCancel, &QPushButton::clicked, this, [this] { canceled = true; });

    imgMan = MakeHandManPicture();
    for (int i = 0; i < 4; ++i)
        imgtape[i] = MakeTapePicture(i);

    const auto initTimer = [this](QTimer& t, const char* aName, int aInterval) {
        // The timers are members and children of the form at once. That is sound because members
        // are destroyed first and a dying child removes itself from its parent.
        t.setParent(this);
        t.setObjectName(QString::fromLatin1(aName));
        t.setInterval(aInterval);
    };
    initTimer(StartupTimer, "StartupTimer", 110);
    initTimer(WindowPosTimer, "WindowPosTimer", 500);
    connect(&StartupTimer, &QTimer::timeout, this, &TProgressBarForm::StartupTick);
    connect(&WindowPosTimer, &QTimer::timeout, this, &TProgressBarForm::WindowPosTick);

    new TTxtRscAdapter(this, "arvgeneral.txr");   // translates the window; the window owns it
    // The strip ends 3 pixels below the bar, inside its one-pixel frame.
    resize(592, GaugeTop + GaugeHeight + 3 + 2);
    // Called directly because a hidden widget gets its resize event only when it is shown. The
    // height is 34: the frame takes 2, and the gauge ends at 29 of the remaining 32.
    LayoutPanels();
}

void SetApplicationTitle(const QString& aTitle)
{
    QString title = aTitle;
    title.replace(u'\n', u' ');
    // The plain product name is stored as an empty title, which ApplicationTitle turns back into
    // the product name.
    QGuiApplication::setApplicationDisplayName(title == QString::fromStdString(ProductName()) ? QStringLiteral("")
                                                                                              : title);
}

QString ApplicationTitle()
{
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() ? QString::fromStdString(ProductName()) : title;
}

TProgressBarForm::~TProgressBarForm()
{
    StartupTimer.stop();
    WindowPosTimer.stop();
    // Takes the percentage that SetProgress wrote out of the title.
    SetApplicationTitle(QString::fromStdString(ProductName()));
}

void TProgressBarForm::resizeEvent(QResizeEvent* aEvent)
{
    QWidget::resizeEvent(aEvent);
    LayoutPanels();
}

// Works from the right edge: at a width of 592 the inner panel has 590, Cancel starts at 499, the
// animation at 427, and the gauge gets the 420 pixels from 3 on. The maxima keep a narrow window
// from giving negative widths.
void TProgressBarForm::LayoutPanels()
{
    outerPanel->setGeometry(rect());
    mainPanel->setGeometry(1, 1, std::max(width() - 2, 0), std::max(height() - 2, 0));
    const int w = mainPanel->width(), h = mainPanel->height();
    cancelPanel->setGeometry(w - CancelPanelWidth, 0, CancelPanelWidth, h);
    animPanel->setGeometry(w - CancelPanelWidth - AnimationWidth, 0, AnimationWidth, h);
    captionLabel->setGeometry(GaugeLeft, 1, std::max(w - CancelPanelWidth - AnimationWidth - GaugeLeft, 0),
                              GaugeTop - 2);
    gauge->setGeometry(GaugeLeft, GaugeTop, std::max(w - AnimationWidth - CancelPanelWidth - GaugeLeft - 4, 0),
                       GaugeHeight);
    // The animation does not exist before the first startup tick, which gives it this same
    // geometry itself.
    if (handMan)
        handMan->setGeometry(animPanel->rect());
}

void TProgressBarForm::ShowProgress()
{
    // Noted only while the strip is hidden, so that a repeated call does not replace the window to
    // which the activation goes back.
    if (!isVisible())
        activeBefore = QApplication::activeWindow();
    // A plain show for each state would lose a minimised or maximised one.
    if (isMinimized())
        showMinimized();
    else if (isMaximized())
        showMaximized();
    else
        show();
}

int TProgressBarForm::Progress() const { return gauge->Progress(); }

void TProgressBarForm::SetProgress(int aPercent)
{
    // Operations may report the same percentage many times; this spares the repaint and the change
    // of title.
    if (aPercent == gauge->Progress())
        return;
    gauge->SetProgress(aPercent);
    SetApplicationTitle(QString::fromStdString(ProgressTitle(ProductName(), aPercent)));
}

QString TProgressBarForm::Caption() const { return captionLabel->text(); }

void TProgressBarForm::SetCaption(const QString& aText) { captionLabel->setText(aText); }

// The user cannot close the window; the operation that made it frees it.
void TProgressBarForm::changeEvent(QEvent* aEvent)
{
    QWidget::changeEvent(aEvent);
    // Keys typed while an operation runs go to the window it runs for (Esc cancels there), and
    // that window must still have them when the strip is gone.
    if (aEvent->type() == QEvent::ActivationChange && isActiveWindow() && activeBefore && activeBefore != this)
        activeBefore->activateWindow();
}

void TProgressBarForm::closeEvent(QCloseEvent* aEvent) { aEvent->ignore(); }

void TProgressBarForm::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    // True for the first show only: later the timer is running or ticks have been counted, and the
    // startup must not run twice.
    if (startupTicks == 0 && !StartupTimer.isActive()) {
        PlaceOverProgressArea();
        StartupTimer.start();
    }
}

// Runs at 110 ms steps: the first tick creates the animation hidden, the second shows it, and the
// third, after about 330 ms, sets it moving and changes over to the position timer. An operation
// that ends sooner never gets that far.
void TProgressBarForm::StartupTick()
{
    ++startupTicks;
    if (startupTicks == 1) {
        handMan = new THandleManPanel(animPanel);
        handMan->setObjectName(QStringLiteral("HandManPanel"));
        handMan->setGeometry(animPanel->rect());
        handMan->setPalette(animPanel->palette());
        handMan->SetPictures(imgMan, imgtape);
        handMan->hide();
    } else if (startupTicks == 2) {
        handMan->show();
    } else {
        StartupTimer.stop();
        WindowPosTimer.start();
        handMan->SetActive(true);
    }
}

// Follows the main window twice a second, since its moves are not reported here. While another
// program is in front and nothing is minimised, neither branch applies and the strip stays where
// it is.
void TProgressBarForm::WindowPosTick()
{
    const bool inFront = QGuiApplication::applicationState() == Qt::ApplicationActive;
    const bool programMinimised = mainForm && mainForm->isMinimized();
    if (inFront && !programMinimised && isVisible() && !isMinimized())
        PlaceOverProgressArea();
    else if (programMinimised || isMinimized() || !isVisible())
        move(-9999, -9999);
}

void TProgressBarForm::PlaceOverProgressArea()
{
    // Without a main window the strip is centred: 592 by 34 in a work area of 1920 by 1040 at the
    // origin goes to 664, 503.
    if (!mainForm) {
        const QRect work = WorkArea(this);
        PlaceWindowOnScreen(*this,
                            {work.left() + (work.width() - width()) / 2, work.top() + (work.height() - height()) / 2});
        return;
    }
    const QRect area = GetProgressArea(mainForm, progressBarPosition);
    const QPoint at = ProgressWindowPos(area, height(), WorkArea(mainForm));
    // Takes the width of the area but keeps its own height; the change of width lays out the
    // panels again through resizeEvent.
    setGeometry(at.x(), at.y(), area.width(), height());
}

// Pictures ---------------------------------------------------------------------------------

QImage MakeHandManPicture()
{
    QImage img(11, 28, QImage::Format_ARGB32);
    // A new image has undefined contents, so it must be cleared before painting.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 90));   // trousers
    p.drawRect(4, 17, 2, 11);
    p.drawRect(7, 17, 2, 11);
    p.setBrush(QColor(200, 40, 40));   // shirt
    p.drawRoundedRect(QRectF(3.5, 6.5, 6, 11), 1.5, 1.5);
    p.setBrush(QColor(240, 200, 160));   // head
    p.drawEllipse(QRectF(3, 0.5, 6, 6));
    p.setBrush(QColor(90, 60, 30));   // hair
    // Angles count in sixteenths of a degree from three o'clock, so this is the upper half of the
    // head.
    p.drawChord(QRectF(3, 0.5, 6, 6), 0, 180 * 16);
    // The arm reaches forward to the crank handle.
    p.setPen(QPen(QColor(200, 40, 40), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 9), QPointF(2, 13));
    return img;
}

// Gives one of the four frames, 0 to 3, of the turning reels; only the spokes differ between them.
QImage MakeTapePicture(int aFrame)
{
    QImage img(32, 20, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(60, 40, 20));   // tape running under both reels
    p.drawLine(QPointF(3, 17.5), QPointF(28, 17.5));
    const double spokeStep = 2 * std::numbers::pi / 3;   // three spokes; four frames per spoke
    for (const double cx : {8.0, 24.0}) {
        const QPointF c(cx, 10);
        p.setPen(QColor(40, 40, 40));
        p.setBrush(QColor(150, 110, 70));   // wound tape
        p.drawEllipse(c, 7.5, 7.5);
        p.setBrush(QColor(220, 220, 220));   // hub
        p.drawEllipse(c, 3.5, 3.5);
        for (int s = 0; s < 3; ++s) {
            // A frame adds 120 / 4 = 30 degrees. A fourth step would put each spoke where its
            // neighbour was, so frame 0 can follow frame 3 without a jump.
            const double a = s * spokeStep + aFrame * spokeStep / 4;
            // The y axis points down, so growing angles turn the reels clockwise.
            p.drawLine(c, c + QPointF(6.5 * std::cos(a), 6.5 * std::sin(a)));
        }
    }
    return img;
}
