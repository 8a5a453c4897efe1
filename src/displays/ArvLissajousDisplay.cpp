/*
 * Draws stereo frames as a closed figure over a fixed grid and offers colours and zoom in a popup
 * menu. The feed methods first ask the frame whether painting is worthwhile, then bring their
 * frames to Plot, most of them through the shared intake buffer. Plot redraws the whole bitmap
 * each time and keeps no frames, so a call without frames leaves the bare grid until the next
 * feed.
 */
#include "displays/ArvLissajousDisplay.h"

#include "controls/TxtRscAdapter.h"
#include "devices/WavIO.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"

#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>

const TDisplayFrameTraits TLissajousDisplay::Traits{LissajousSection, {300, 300}, {150, 150}, false};

TLissajousDisplay::TLissajousDisplay(QWidget* aOwner, const TMDIPlacement& aPlacement)
    : QWidget(aOwner), frame(*this, Traits, aPlacement)
{
    setObjectName("LissajousDisplay");
    setWindowTitle("#Caption");
    paintBox = frame.BuildLayout("PaintBox");
    // A document window without a placement makes its picture 256 x 256.
    if (frame.Mode() == 2 && aPlacement.Width <= 0)
        resize(256, 256);
    popupMenu = new QMenu(this);
    popupMenu->setObjectName("PopupMenu");
    QAction* ratio = popupMenu->addAction("#WidthHeightRatio");
    ratio->setObjectName("WidthHeightRatio");
    connect(ratio, &QAction::triggered, this, [this] { resize(height(), height()); });
    popupMenu->addSeparator();
    // The group is exclusive, so checking one colour unchecks the other. Neither is checked here;
    // the SetBlack call at the end of the constructor does that.
    auto* colours = new QActionGroup(this);
    for (const bool b : {true, false}) {
        QAction* item = popupMenu->addAction(b ? "#BlackMode" : "#WhiteMode");
        item->setObjectName(b ? "BlackMode" : "WhiteMode");
        item->setCheckable(true);
        colours->addAction(item);
        connect(item, &QAction::triggered, this, [this, b] { SetBlack(b, true); });
    }
    popupMenu->addSeparator();
    auto* zooms = new QActionGroup(this);
    for (int z = 1; z <= 9; ++z) {
        QAction* item = popupMenu->addAction(QString("Zoom %1:1").arg(z));
        item->setObjectName(QString("Zoom%1").arg(z));
        item->setCheckable(true);
        item->setChecked(z == 1);
        zooms->addAction(item);
        connect(item, &QAction::triggered, this, [this, z] { SetZoom(z); });
    }
    // The settings button of the frame opens the menu instead of a panel.
    if (auto* btnMenu = findChild<QPushButton*>("BtnMenu")) {
        // The button's existing connections are dropped first, otherwise a click would run the old
        // handler as well as open the menu.
        btnMenu->disconnect();
        connect(btnMenu, &QPushButton::clicked, this,
                [this, btnMenu] { popupMenu->popup(btnMenu->mapToGlobal(QPoint(btnMenu->width(), 0))); });
    }
    paintBox->OnMouseDown = [this](QMouseEvent* aEvent) {
        if (aEvent->button() == Qt::RightButton)
            popupMenu->popup(aEvent->globalPosition().toPoint());
    };
    paintBox->OnResize = [this] {
        // An image without width or height cannot be painted on, hence the minimum of one pixel.
        // The new image has undefined contents until Plot fills it.
        paintBox->Bitmap = QImage(paintBox->size().expandedTo({1, 1}), QImage::Format_RGB32);
        Plot(nullptr, 0);
    };
    // The feeds pass this buffer to Plot with a count of PeekFrames, so it must not become
    // shorter.
    intake.resize(PeekFrames);
    frame.StartTicks(1000, [] {});
    new TTxtRscAdapter(this, "arvlissajousdisplay.txr");   // translates the form; the form owns it
    // The colour was just read from the settings, so it is not stored again.
    SetBlack(ReadLissajousSettings(TIniFile(ConfigFileName())).Black, false);
}

void TLissajousDisplay::SetZoom(int aZoom)
{
    // Clamping before the lookup keeps the number within the menu's items. Nothing is redrawn
    // here; the next feed uses the new zoom.
    zoom = std::clamp(aZoom, 1, 9);
    if (auto* item = popupMenu->findChild<QAction*>(QString("Zoom%1").arg(zoom)))
        item->setChecked(true);
}

void TLissajousDisplay::SetFrequency(int aRate)
{
    // FeedFromDevice divides by the rate, so it must stay above zero.
    if (aRate > 0)
        rate = aRate;
}

void TLissajousDisplay::SetBlack(bool aBlack, bool aStore)
{
    black = aBlack;
    // Checking an item by code does not emit triggered, so this does not call SetBlack again.
    if (auto* item = popupMenu->findChild<QAction*>(aBlack ? "BlackMode" : "WhiteMode"))
        item->setChecked(true);
    if (aStore) {
        TCacheIniFile ini(ConfigFileName());
        WriteLissajousSettings(ini, {aBlack});
        ini.UpdateFile();
    }
    if (isVisible())
        Plot(nullptr, 0);
}

void TLissajousDisplay::FeedFromBuffer(const TStereoSample* aFrames, int64_t aCount)
{
    if (frame.Paintable(*paintBox))
        Plot(aFrames, aCount);
}

// Skips calls that come too soon after the last plotted one. The time stamp moves only after a
// successful peek, so a failed one is tried again at the next call.
void TLissajousDisplay::FeedFromDevice(TWavIO& aDevice)
{
    if (!frame.Paintable(*paintBox))
        return;
    const int64_t time = aDevice.GetTime();
    // 1024 frames last 1024000 / rate milliseconds, 23 at 44100 Hz. The absolute difference lets a
    // feed through when the device's time has jumped back.
    if (std::llabs(time - deviceStamp) < 1024000 / rate)
        return;
    if (!aDevice.PeekFloat(intake))
        return;
    deviceStamp = time;
    Plot(intake.data(), PeekFrames);
}

void TLissajousDisplay::FeedFromStore(TWavTmp& aStore, int64_t aPosition, bool aStereo)
{
    // The test comes before the read, so a display that cannot be painted costs no access to the
    // store.
    if (!frame.Paintable(*paintBox))
        return;
    ReadStoreFrames(aStore, aPosition, aStereo, intake);
    Plot(intake.data(), PeekFrames);
}

void TLissajousDisplay::FeedFromLoader(TWavLoad& aLoader, int64_t aPosition)
{
    if (!frame.Paintable(*paintBox))
        return;
    ReadLoaderFrames(aLoader, aPosition, intake);
    Plot(intake.data(), PeekFrames);
}

// The order of drawing matters: background, grid, figure, then labels, each covering what lies
// below it.
void TLissajousDisplay::Plot(const TStereoSample* aFrames, int64_t aCount)
{
    QImage& bitmap = paintBox->Bitmap;
    const int w = bitmap.width(), h = bitmap.height();
    const QColor background = black ? Qt::black : Qt::white;
    const QColor grid1 = black ? QColor(0, 50, 50) : QColor(192, 192, 192);
    const QColor grid2 = black ? QColor(0, 80, 80) : QColor(80, 80, 80);
    const QColor trace = black ? QColor(0, 255, 255) : QColor(0, 0, 255);
    QPolygon figure;
    if (aFrames)
        for (int64_t i = 0; i < aCount; ++i)
            figure << LissajousPoint(aFrames[i], w, h, zoom);
    bitmap.fill(background);
    QPainter canvas(&bitmap);
    const int cx = int(std::nearbyint(w / 2.0)), cy = int(std::nearbyint(h / 2.0));
    canvas.setPen(QPen(grid1, 1, Qt::DotLine));
    canvas.drawPolygon(QPolygon({QPoint(cx, 0), QPoint(w, cy), QPoint(cx, h), QPoint(0, cy)}));
    canvas.setPen(grid2);
    // The two diagonals cross the middle half of the picture, from 75 to 225 at a width of 300.
    canvas.drawLine(w / 4, h / 4, 3 * w / 4, 3 * h / 4);
    canvas.drawLine(3 * w / 4, h / 4, w / 4, 3 * h / 4);
    if (!figure.isEmpty()) {
        canvas.setPen(trace);
        canvas.setBrush(background);
        // The polygon joins the last point to the first. Its odd-even areas are filled with the
        // background colour, so they hide the grid, while areas enclosed twice let it show.
        canvas.drawPolygon(figure, Qt::OddEvenFill);
        canvas.setBrush(Qt::NoBrush);
    }
    const QFontMetrics metrics = canvas.fontMetrics();
    // Each label clears its own rectangle to stay readable over the figure, and sets the pen again
    // because the figure may have left the trace colour.
    const auto label = [&](const QString& aText, int aLeft, int aTop) {
        const QRect r(aLeft, aTop, metrics.horizontalAdvance(aText), metrics.height());
        canvas.fillRect(r, background);
        canvas.setPen(grid2);
        canvas.drawText(r, Qt::AlignLeft | Qt::AlignTop, aText);
    };
    const int lw = metrics.horizontalAdvance("L"), rw = metrics.horizontalAdvance("R");
    label("L", w / 4 - lw - 5, h / 4 - lw - 5);
    label("R", 3 * w / 4 + 5, h / 4 - rw - 5);
    label("M", w / 2 - metrics.horizontalAdvance("M") / 2, 2);
    // The call only schedules a repaint, so the painter on the bitmap has ended by the time the
    // box is drawn.
    paintBox->update();
}
