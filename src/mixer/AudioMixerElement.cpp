/*
 * Runs one narrow mixer strip: a volume slider, a balance bar, a switch lamp and an upright
 * caption, tied to a volume, a mute and a select control. Device news arrives as a posted event,
 * is gathered into one queued pass and read into the widgets; a user's move goes the other way,
 * through VolumeChanged, to the volume control. The updating flag keeps the two directions apart,
 * so showing a device value does not write it back. Keys reach the strip through a one-pixel focus
 * widget whose events it filters. After binding controls, Refresh must run to bring the widgets in
 * line.
 */
#include "mixer/AudioMixerElement.h"

#include "controls/VclxHTrackBar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The parts add up to the strip: 12 + 23 = 35 across and 150 + 15 + 23 + 22 = 210 down. Changing
// one part means changing the total or a neighbour too.
constexpr int StripWidth = 35, StripHeight = 210;
constexpr int NameWidth = 12, SliderWidth = 23, SliderHeight = 150;
constexpr int PanHeight = 15, SwitchHeight = 23, ExtraHeight = 22;
constexpr int HintDurationMs = 2000;

// A control's value as a share of its range, held to the range: a driver value outside it
// shows at the nearer end.
double Share(const TAudioMixerControl& aControl, int aIndex)
{
    // Subtracting in double keeps a very wide range from overflowing. The span is a divisor, so
    // callers must have passed HasRange first.
    const double span = double(aControl.Maximum) - aControl.Minimum;
    return std::clamp((aControl.GetValue(aIndex) - double(aControl.Minimum)) / span, 0.0, 1.0);
}

// Accepts null, so a strip without a volume control takes the same path as one whose control has
// an empty range.
bool HasRange(const TAudioMixerControl* aControl) { return aControl && aControl->Maximum > aControl->Minimum; }

// The reverse of Share: with a range of 0 to 65535, a share of 0.5 gives 32767.5, which rounds to
// 32768.
int ToDevice(const TAudioMixerControl& aControl, double aShare)
{
    return int(std::nearbyint(aControl.Minimum + (double(aControl.Maximum) - aControl.Minimum) * aShare));
}

// The strip's caption from the line's and the control's names.
QString CaptionOf(const QString& aLine, QString aControl)
{
    // Cut before the comparisons, so the length limit also holds for the text that ends up in the
    // caption.
    aControl = aControl.left(99);
    if (aControl.compare(aLine, Qt::CaseInsensitive) == 0)
        return aLine;
    // A control name that repeats the line name loses the repeated part: "Line In" with "Line In
    // Volume" becomes "Line In - Volume".
    if (aControl.startsWith(aLine, Qt::CaseInsensitive)) {
        QString rest = aControl.mid(aLine.size());
        // Drops the leading blanks and control characters, which sort below '!'. If nothing else
        // is left, the line name alone is the caption.
        while (!rest.isEmpty() && rest[0] < QChar('!'))
            rest.remove(0, 1);
        return rest.isEmpty() ? aLine : aLine + " - " + rest;
    }
    return aLine + " - " + aControl;
}

}   // namespace

// --- TAudioMixerElementSlider ---

TAudioMixerElementSlider::TAudioMixerElementSlider(QWidget* aOwner, int aMax, int aMin)
    : QWidget(aOwner), position(aMin), min(aMin), max(aMax), pageDelay(new QTimer(this)), pageRepeat(new QTimer(this)),
      hintTimer(new QTimer(this))
{
    setObjectName("Slider");
    resize(SliderWidth, 200);
    setCursor(Qt::PointingHandCursor);
    // Holding the button beside the thumb works in two stages: the single-shot delay waits 500 ms,
    // then starts the repeating timer, which steps every 55 ms until the release.
    pageDelay->setSingleShot(true);
    pageDelay->setInterval(500);
    pageRepeat->setInterval(55);
    connect(pageDelay, &QTimer::timeout, pageRepeat, qOverload<>(&QTimer::start));
    connect(pageRepeat, &QTimer::timeout, this, [this] { Step(pageStep); });
    hintTimer->setSingleShot(true);
    // The label is created on first use in ShowHint, hence the test for null.
    connect(hintTimer, &QTimer::timeout, this, [this] {
        if (hint)
            hint->hide();
    });
}

// Moves the thumb without calling OnChange; whoever acts for the user reports the change
// separately. The upper bound is max(min, max) because std::clamp is undefined when its bounds are
// reversed.
void TAudioMixerElementSlider::SetPosition(int aValue)
{
    position = std::clamp(aValue, min, std::max(min, max));
    update();
    ShowHint();
}

// Changing a limit just repaints. The position is not held to the new range until the next
// SetPosition, which applies to SetMax as well.
void TAudioMixerElementSlider::SetMin(int aValue)
{
    min = aValue;
    update();
}

void TAudioMixerElementSlider::SetMax(int aValue)
{
    max = aValue;
    update();
}

// The slider does not take the keyboard focus itself; the strip tells it when focusDummy gains or
// loses it. An unchanged state returns early so that the hint does not pop up again.
void TAudioMixerElementSlider::SetHasFocus(bool aValue)
{
    if (aValue == hasFocus)
        return;
    hasFocus = aValue;
    update();
    if (hasFocus)
        ShowHint();
    else if (hint)
        hint->hide();
}

// Switching on shows nothing at once: the hint appears with the next SetPosition or gain of focus.
void TAudioMixerElementSlider::SetShowPosHint(bool aValue)
{
    showPosHint = aValue;
    if (!aValue && hint)
        hint->hide();
}

// The maximum is at the top, so the scale is turned round. With 0 to 100 and a Range() of 130,
// position 80 gives (1 - 0.8) * 130 = 26. An empty range puts the thumb at the bottom and avoids a
// division by zero.
int TAudioMixerElementSlider::ThumbTop(int aPosition) const
{
    if (max <= min)
        return Range();
    return int(std::lround((1.0 - double(aPosition - min) / (max - min)) * Range()));
}

// The reverse of ThumbTop: a top of 26 in a Range() of 130 gives 104 / 130 * 100 = 80. A top
// beyond the ends gives a value outside min and max, so the caller has to clamp it.
int TAudioMixerElementSlider::PositionAt(int aThumbTop) const
{
    if (Range() <= 0)
        return min;
    return int(std::lround(double(Range() - aThumbTop) / Range() * (max - min) + min));
}

void TAudioMixerElementSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int mid = width() / 2;
    p.fillRect(mid - 1, 4, 3, height() - 8, Qt::white);
    p.setPen(Qt::gray);
    p.drawLine(mid - 2, 4, mid - 2, height() - 4);
    p.setPen(QColor(224, 224, 224));
    p.drawLine(mid + 2, 4, mid + 2, height() - 4);
    p.setPen(Qt::black);
    for (int tick = 0; tick <= 10; ++tick) {
        // Each tick is rounded to a whole position first and then shifted by half a thumb, so it
        // lines up with the thumb's centre at that position.
        const int y = ThumbTop(min + int(std::lround((max - min) * tick / 10.0))) + ThumbHeight / 2;
        p.drawLine(0, y, 2, y);
        p.drawLine(width() - 3, y, width() - 1, y);
    }
    const QRect thumb(mid - 8, ThumbTop(position), 17, ThumbHeight);
    p.fillRect(thumb, QColor(236, 236, 236));
    // A one-pixel outline drawn by drawRect reaches one pixel past the rectangle's width and
    // height, hence the adjustment.
    p.drawRect(thumb.adjusted(0, 0, -1, -1));
    p.drawLine(thumb.left() + 2, thumb.center().y(), thumb.right() - 2, thumb.center().y());
    if (hasFocus) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TAudioMixerElementSlider::mousePressEvent(QMouseEvent* aEvent)
{
    // The strip gets the focus before anything moves.
    if (OnMouseClick)
        OnMouseClick();
    const int y = int(aEvent->position().y());
    const int top = ThumbTop(position);
    if (y >= top && y < top + ThumbHeight) {
        dragging = true;
        // Remembers where inside the thumb it was grabbed, so that it does not jump to the pointer
        // at the first move.
        grabOffset = y - top;
        return;
    }
    // A press above the thumb raises the value and one below lowers it. The first step is taken at
    // once and the timers supply the rest.
    pageStep = y < top ? 1 : -1;
    Step(pageStep);
    pageDelay->start();
}

void TAudioMixerElementSlider::mouseMoveEvent(QMouseEvent* aEvent)
{
    if (!dragging)
        return;
    // Dragging past either end holds at the limit. Pointer moves that stay within the same whole
    // position are not reported, which spares needless device writes.
    const int value = std::clamp(PositionAt(int(aEvent->position().y()) - grabOffset), min, max);
    if (value != position) {
        SetPosition(value);
        if (OnChange)
            OnChange();
    }
}

void TAudioMixerElementSlider::mouseReleaseEvent(QMouseEvent*)
{
    dragging = false;
    // The release can come before or after the delay has run out, so both timers have to be
    // stopped.
    pageDelay->stop();
    pageRepeat->stop();
}

void TAudioMixerElementSlider::Step(int aDelta)
{
    SetPosition(position + aDelta);
    if (OnChange)
        OnChange();
}

// Does nothing while the slider is hidden or has no range, so values can be loaded into it
// beforehand without a stray label on the screen.
void TAudioMixerElementSlider::ShowHint()
{
    if (!showPosHint || min >= max || !isVisible())
        return;
    if (!hint) {
        hint = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        hint->setObjectName("PosHint");
        // Showing the label must not activate it, or the strip's window would lose its activation
        // at every step.
        hint->setAttribute(Qt::WA_ShowWithoutActivating);
        hint->setEnabled(false);
        hint->setStyleSheet("QLabel { background: palette(tool-tip-base); border: 1px solid black; padding: 1px; }");
    }
    hint->setText(QString::number(position));
    hint->adjustSize();
    // The label is a window of its own and is placed in screen coordinates, with its lower edge at
    // the thumb's top. Restarting the timer below gives every move a fresh two seconds.
    const QPoint corner = mapToGlobal(QPoint(4, ThumbTop(position)));
    hint->move(corner.x(), corner.y() - hint->height());
    hint->show();
    hintTimer->start(HintDurationMs);
}

// --- TAudioMixerElementBalance ---

TAudioMixerElementBalance::TAudioMixerElementBalance(QWidget* aOwner)
    : QWidget(aOwner, Qt::Tool | Qt::WindowStaysOnTopHint), trackBar(new TVclxHTrackBar(this)), sed(new QSpinBox(this))
{
    setObjectName("AudioMixerElementBalance");
    // Closing destroys the pop-up, and the destructor then tells the strip, so every way of
    // closing it ends in the same notification.
    setAttribute(Qt::WA_DeleteOnClose);
    trackBar->setObjectName("TrackBar");
    trackBar->setGeometry(0, 0, 216, 22);
    sed->setObjectName("sed");
    sed->setRange(-100, 100);
    sed->setGeometry(218, 0, 56, 22);
    // QRect::right() is x + width - 1, so the added 1 gives the full 218 + 56 = 274 pixels.
    setFixedSize(sed->geometry().right() + 1, trackBar->height());
    // Bar and number box follow each other; each side tests for a difference first, which stops
    // the echo. Until the pop-up is visible, changes count as setup: neither the title nor
    // OnChange is touched.
    connect(trackBar, &TVclxHTrackBar::OnChange, this, [this] {
        if (sed->value() != trackBar->Pos())
            sed->setValue(trackBar->Pos());
        if (!isVisible())
            return;
        setWindowTitle(baseCaption + " = " + QString::number(trackBar->Pos()));
        if (OnChange)
            OnChange();
    });
    connect(sed, &QSpinBox::valueChanged, this, [this](int aValue) {
        if (trackBar->Pos() != aValue)
            trackBar->SetPos(aValue);
    });
}

TAudioMixerElementBalance::~TAudioMixerElementBalance()
{
    // The filter is already gone if Enter or Escape closed the pop-up; hooked keeps track of that.
    if (hooked)
        qApp->removeEventFilter(this);
    if (OnCloseNotify)
        OnCloseNotify(refocus);
}

int TAudioMixerElementBalance::Pos() const { return trackBar->Pos(); }

void TAudioMixerElementBalance::SetPos(int aValue) { trackBar->SetPos(aValue); }

void TAudioMixerElementBalance::SetRange(int aMin, int aMax)
{
    trackBar->SetMin(aMin);
    trackBar->SetMax(aMax);
}

void TAudioMixerElementBalance::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    // The title at this moment becomes the fixed part of the caption, so it has to be set before
    // show().
    baseCaption = windowTitle();
    setWindowTitle(baseCaption + " = " + QString::number(trackBar->Pos()));
    if (!hooked) {
        qApp->installEventFilter(this);
        hooked = true;
    }
}

bool TAudioMixerElementBalance::event(QEvent* aEvent)
{
    // Clicking elsewhere closes the pop-up too, but refocus stays false then, so the focus is not
    // pulled back from where the user went.
    if (aEvent->type() == QEvent::WindowDeactivate) {
        if (closeRequested)
            refocus = true;
        close();
    }
    return QWidget::event(aEvent);
}

// Enter and Escape anywhere close the pop-up and hand the focus back to the strip.
bool TAudioMixerElementBalance::eventFilter(QObject*, QEvent* aEvent)
{
    if (aEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(aEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            closeRequested = true;
            refocus = true;
            // Unhooked before close(), so that later keys are not caught while the pop-up awaits
            // deletion. Returning true keeps this key from also reaching the focused widget.
            qApp->removeEventFilter(this);
            hooked = false;
            close();
            return true;
        }
    }
    return false;
}

// --- TAudioMixerElement ---

TAudioMixerElement::TAudioMixerElement(QWidget* aOwner)
    : QWidget(aOwner), slider(nullptr), namePaintBox(new QWidget(this)), panTrackBar(new TVclxHTrackBar(this)),
      lowerPaintBox(new QWidget(this)), btnExtra(new QPushButton("extra", this)), focusDummy(new QWidget(this)),
      popupMnu(new QMenu(this)), startTimer(new QTimer(this))
{
    setObjectName("AudioMixerElement");
    setFixedSize(StripWidth, StripHeight);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(204, 204, 204));
    setPalette(colours);

    namePaintBox->setObjectName("NamePaintBox");
    namePaintBox->setGeometry(0, 0, NameWidth, SliderHeight);
    // The two boxes are plain widgets; their painting and mouse presses are handled in this
    // strip's eventFilter.
    namePaintBox->installEventFilter(this);
    slider = new TAudioMixerElementSlider(this, 100, 0);
    slider->setGeometry(NameWidth, 0, SliderWidth, SliderHeight);
    slider->OnChange = [this] { VolumeChanged(); };
    slider->OnMouseClick = [this] { AnyFocusClick(); };

    panTrackBar->setObjectName("PanTrackBar");
    panTrackBar->setGeometry(0, SliderHeight, StripWidth, PanHeight);
    panTrackBar->SetMin(-100);
    panTrackBar->SetMax(100);
    panTrackBar->SetPos(0);
    panTrackBar->SetStep(5);
    panTrackBar->SetThumbSize(12);
    panTrackBar->SetShowPosHintInterval(HintDurationMs);
    panTrackBar->installEventFilter(this);
    // Connected after the range and start position are set, so that setup does not pass for a
    // user's change.
    connect(panTrackBar, &TVclxHTrackBar::OnChange, this, [this] { VolumeChanged(); });

    lowerPaintBox->setObjectName("LowerPaintBox");
    lowerPaintBox->setGeometry(0, SliderHeight + PanHeight, StripWidth, SwitchHeight);
    lowerPaintBox->installEventFilter(this);
    btnExtra->setObjectName("BtnExtra");
    btnExtra->setGeometry(1, StripHeight - ExtraHeight, StripWidth - 2, ExtraHeight - 1);
    btnExtra->hide();
    connect(btnExtra, &QPushButton::clicked, this, [this] {
        if (onExtra)
            onExtra(*this);
    });
    // Holds the keyboard focus for the whole strip; the strip's eventFilter turns its keys into
    // slider, balance and switch actions.
    focusDummy->setObjectName("FocusDummy");
    focusDummy->setGeometry(0, 0, 1, 1);
    focusDummy->setFocusPolicy(Qt::StrongFocus);
    focusDummy->installEventFilter(this);

    popupMnu->setObjectName("PopupMnu");
    mnuVolumeOn = popupMnu->addAction("Volume On", this, [this] { LowerPaintBoxClick(); });
    mnuVolumeOn->setObjectName("MnuVolumeOn");
    mnuVolumeOn->setCheckable(true);
    popupMnu->addAction("Volume Reset", this, [this] { VolumeReset(); })->setObjectName("MnuVolumeReset");
    // Setting the bar is enough here, since its OnChange leads to VolumeChanged. The slider's
    // SetPosition does not report, which is why VolumeReset makes that call itself.
    popupMnu->addAction("Balance Reset", this, [this] { panTrackBar->SetPos(0); })->setObjectName("MnuPanReset");
    popupMnu->addAction("Balance Zoom", this, [this] { OpenBalancePopup(); })->setObjectName("MnuPanZoom");
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& aAt) { popupMnu->popup(mapToGlobal(aAt)); });

    // Position hints are held back for half a second after the strip appears, so that loading the
    // first values does not make them flash up.
    startTimer->setSingleShot(true);
    startTimer->setInterval(500);
    connect(startTimer, &QTimer::timeout, this, [this] { slider->SetShowPosHint(true); });
}

TAudioMixerElement::~TAudioMixerElement() { Unbind(); }

// Takes the role by reference so that one routine serves all three. The old control is told to
// stop notifying before the new one is registered; null just clears the role.
void TAudioMixerElement::Bind(TAudioMixerControl*& aRole, TAudioMixerControl* aControl)
{
    if (aRole)
        aRole->RemoveNotifyWindow(this);
    aRole = aControl;
    if (aRole)
        aRole->AddNotifyWindow(this);
}

void TAudioMixerElement::SetVolumeControl(TAudioMixerControl* aControl) { Bind(volumeControl, aControl); }
void TAudioMixerElement::SetMuteControl(TAudioMixerControl* aControl) { Bind(muteControl, aControl); }
void TAudioMixerElement::SetSelectControl(TAudioMixerControl* aControl) { Bind(selectControl, aControl); }

// Also run by the destructor, so that the bound controls no longer hold this strip as a notify
// window once it is gone.
void TAudioMixerElement::Unbind()
{
    SetVolumeControl(nullptr);
    SetMuteControl(nullptr);
    SetSelectControl(nullptr);
}

void TAudioMixerElement::SetOnExtra(std::function<void(TAudioMixerElement&)> aHandler)
{
    onExtra = std::move(aHandler);
    btnExtra->setVisible(bool(onExtra));
}

// Clears the switch state first, because UpdateMute and UpdateSelect set it only when their
// control is bound. The cursor is chosen last, once hasSwitch is known.
void TAudioMixerElement::Refresh()
{
    hasSwitch = false;
    on = false;
    UpdateVolume();
    UpdateMute();
    UpdateSelect();
    lowerPaintBox->setCursor(hasSwitch ? Qt::PointingHandCursor : Qt::ArrowCursor);
    lowerPaintBox->update();
}

void TAudioMixerElement::UpdateVolume()
{
    if (updating)
        return;
    // Setting the balance bar fires its OnChange, which leads to VolumeChanged; this flag makes
    // that call return without writing to the device.
    updating = true;
    if (volumeControl) {
        // The control's own line takes precedence over the strip's Line for the caption.
        TAudioMixerLine* line = volumeControl->Owner() ? volumeControl->Owner() : Line;
        caption =
            line ? CaptionOf(QString::fromStdString(line->LongName), QString::fromStdString(volumeControl->LongName))
                 : QString::fromStdString(volumeControl->LongName);
    } else if (Line) {
        caption = QString::fromStdString(Line->LongName);
    }
    setToolTip(caption);
    btnExtra->setToolTip(caption + " - Extra");
    panTrackBar->setToolTip(caption + " - Balance");
    lowerPaintBox->setToolTip(caption + " - Mute");
    namePaintBox->update();

    // A control without a usable range gets neither slider nor balance bar.
    const bool usable = HasRange(volumeControl);
    slider->setVisible(usable);
    if (!usable) {
        panTrackBar->hide();
    } else if (volumeControl->Stereo && volumeControl->GetValueCount() >= 2) {
        // The louder channel sets the slider and the ratio sets the balance. Left 0.8 and right
        // 0.4 put the slider at 80 and the bar at 0.4 / 0.8 - 1 = -0.5, that is -50. VolumeChanged
        // reverses this.
        const double left = Share(*volumeControl, 0), right = Share(*volumeControl, 1);
        const double m = std::max(left, right);
        slider->SetPosition(int(std::lround(slider->Max() * m)));
        const bool tone = volumeControl->TypeCode == mctBass || volumeControl->TypeCode == mctTreble;
        // With both channels at zero there is no ratio, so the bar keeps its last position and the
        // balance survives turning the volume down to nothing.
        if (m > 0) {
            balance = left >= right ? right / left - 1 : 1 - left / right;
            panTrackBar->SetPos(int(std::lround(100 * balance)));
        }
        // Bass and treble controls show no balance bar, and their strip refuses the keyboard
        // focus.
        panTrackBar->setVisible(!tone);
        focusDummy->setFocusPolicy(tone ? Qt::NoFocus : Qt::StrongFocus);
    } else {
        panTrackBar->hide();
        focusDummy->setFocusPolicy(Qt::StrongFocus);
        slider->SetPosition(int(std::lround(slider->Max() * Share(*volumeControl, 0))));
    }
    updating = false;
}

void TAudioMixerElement::UpdateMute()
{
    if (updating || !muteControl)
        return;
    updating = true;
    hasSwitch = true;
    // The mute value is inverted: 0 means sounding, so the lamp is lit.
    SetOn(muteControl->GetValue(0) == 0);
    updating = false;
}

void TAudioMixerElement::UpdateSelect()
{
    if (updating || !selectControl)
        return;
    updating = true;
    hasSwitch = true;
    SetOn(selectControl->GetValue(SelectItem) != 0);
    updating = false;
}

// Sets the lamp and the menu tick without touching the device; LowerPaintBoxClick does the
// writing.
void TAudioMixerElement::SetOn(bool aValue)
{
    on = aValue;
    mnuVolumeOn->setChecked(aValue);
    lowerPaintBox->update();
}

void TAudioMixerElement::VolumeChanged()
{
    if (updating || !HasRange(volumeControl))
        return;
    const double a = double(slider->Position()) / slider->Max();
    int left = ToDevice(*volumeControl, a), right = left;
    // Tests the bar's visibility relative to the strip, so the balance still counts when the strip
    // itself is not on screen.
    if (volumeControl->Stereo && panTrackBar->isVisibleTo(this)) {
        // The balance only lowers the opposite side. With the slider at 0.8 and the bar at 50,
        // left becomes 0.8 * (1 - 0.5) = 0.4 and right stays 0.8.
        const double e = double(panTrackBar->Pos()) / panTrackBar->Max();
        const double l = std::clamp(e >= 0 ? a * (1 - e) : a, 0.0, 1.0);
        const double r = std::clamp(e >= 0 ? a : a * (1 + e), 0.0, 1.0);
        left = ToDevice(*volumeControl, l);
        right = ToDevice(*volumeControl, r);
    }
    volumeControl->SetStereoValue(left, right);
    AnyFocusClick();
}

void TAudioMixerElement::LowerPaintBoxClick()
{
    if (updating)
        return;
    FocusStrip();
    SetOn(!on);
    // SetOn has already flipped the state, so on is the new value here. Mute takes precedence:
    // when it is bound, the select control is not written.
    if (muteControl) {
        muteControl->SetValue(0, on ? 0 : 1);
    } else if (selectControl) {
        if (on)
            selectControl->SetValue(SelectItem, 1);
        else if (selectControl->TypeCode == mctMux)
            SetOn(true);   // a selector always keeps one source
        else
            selectControl->SetValue(SelectItem, 0);
    }
}

void TAudioMixerElement::VolumeReset()
{
    slider->SetPosition((slider->Max() + slider->Min()) / 2);
    VolumeChanged();
}

// Moves the focus to focusDummy unless the strip is hidden or disabled, refuses focus, or has its
// balance pop-up open.
void TAudioMixerElement::AnyFocusClick()
{
    if (isVisible() && isEnabled() && !balancePopupOpen && focusDummy->focusPolicy() != Qt::NoFocus &&
        !focusDummy->hasFocus())
        focusDummy->setFocus();
}

// The bar gets the focus first and focusDummy normally takes it over; where AnyFocusClick
// declines, it stays on the bar.
void TAudioMixerElement::FocusStrip()
{
    if (isVisible() && isEnabled() && panTrackBar->isVisible())
        panTrackBar->setFocus();
    AnyFocusClick();
}

void TAudioMixerElement::HideStrip()
{
    hide();
    slider->SetShowPosHint(false);
}

void TAudioMixerElement::OpenBalancePopup()
{
    if (balancePopupOpen || !panTrackBar->isVisible())
        return;
    balancePopupOpen = true;
    balancePopup = new TAudioMixerElementBalance(this);
    // Title, range and position must be set before show(): the pop-up reads its caption there and
    // does not report changes made earlier.
    balancePopup->setWindowTitle(panTrackBar->toolTip());
    balancePopup->SetRange(panTrackBar->Min(), panTrackBar->Max());
    balancePopup->SetPos(panTrackBar->Pos());
    balancePopup->move(panTrackBar->mapToGlobal(QPoint(0, panTrackBar->height())));
    // Feeds the strip's own bar, whose OnChange then writes to the device, so the pop-up needs no
    // access to the control.
    balancePopup->OnChange = [this] { panTrackBar->SetPos(balancePopup->Pos()); };
    balancePopup->OnCloseNotify = [this](bool aRefocus) {
        // Cleared first, because AnyFocusClick does nothing while the pop-up counts as open.
        balancePopupOpen = false;
        if (aRefocus) {
            window()->activateWindow();
            window()->raise();
            FocusStrip();
        }
    };
    balancePopup->show();
}

void TAudioMixerElement::customEvent(QEvent* aEvent)
{
    if (aEvent->type() != TMixerMessageEvent::EventType() || notifyPending)
        return;
    // News arriving while one is pending are covered by it: it reads all three controls.
    notifyPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before reading, so that news arriving from here on queues another pass. With
            // the strip as context, Qt drops the queued call if the strip is destroyed first.
            notifyPending = false;
            UpdateVolume();
            UpdateMute();
            UpdateSelect();
        },
        Qt::QueuedConnection);
}

bool TAudioMixerElement::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    const QEvent::Type type = aEvent->type();
    if (aWatched == lowerPaintBox && type == QEvent::Paint) {
        PaintSwitch(lowerPaintBox);
        // Returning true stops the event here, so the box does not handle the paint itself.
        return true;
    }
    if (aWatched == namePaintBox && type == QEvent::Paint) {
        PaintName(namePaintBox);
        return true;
    }
    if (aWatched == lowerPaintBox && type == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(aEvent)->button() == Qt::LeftButton) {
        LowerPaintBoxClick();
        return true;
    }
    if (aWatched == namePaintBox && type == QEvent::MouseButtonPress && slider->isVisible()) {
        FocusStrip();
        return true;
    }
    if (aWatched == panTrackBar && type == QEvent::MouseButtonDblClick) {
        OpenBalancePopup();
        return true;
    }
    // No return here: the press must still reach the bar, or it could not be dragged.
    if (aWatched == panTrackBar && type == QEvent::MouseButtonPress)
        AnyFocusClick();
    if (aWatched == focusDummy && (type == QEvent::FocusIn || type == QEvent::FocusOut)) {
        focused = type == QEvent::FocusIn;
        slider->SetHasFocus(focused);
        lowerPaintBox->update();
    }
    if (aWatched == focusDummy && type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(aEvent)->key();
        const bool arrows = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
        // While the pop-up is open, arrow keys are swallowed so that they do not move the strip
        // behind it.
        if (arrows && balancePopupOpen)
            return true;
        switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            // The slider does not report SetPosition, so VolumeChanged follows explicitly; the
            // balance keys below rely on the bar's OnChange instead.
            slider->SetPosition(slider->Position() + (key == Qt::Key_Up ? 1 : -1));
            VolumeChanged();
            return true;
        case Qt::Key_Left:
            panTrackBar->SetPos(std::max(panTrackBar->Min(), panTrackBar->Pos() - panTrackBar->Step()));
            return true;
        case Qt::Key_Right:
            // Moves by the bar's step of 5 and stops at the end: 98 goes to 100.
            panTrackBar->SetPos(std::min(panTrackBar->Max(), panTrackBar->Pos() + panTrackBar->Step()));
            return true;
        case Qt::Key_Space:
            LowerPaintBoxClick();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            popupMnu->popup(panTrackBar->mapToGlobal(QPoint(0, panTrackBar->height())));
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

void TAudioMixerElement::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    startTimer->start();
}

void TAudioMixerElement::hideEvent(QHideEvent* aEvent)
{
    // The hint is a separate window, so it is switched off along with the strip; startTimer allows
    // it again after the next show.
    slider->SetShowPosHint(false);
    QWidget::hideEvent(aEvent);
}

void TAudioMixerElement::PaintSwitch(QWidget* aBox)
{
    QPainter p(aBox);
    p.fillRect(aBox->rect(), palette().color(QPalette::Window));
    if (muteControl || selectControl) {
        // A 12-pixel lamp, centred, 2 pixels above the lower edge: in the 35 by 23 box it starts
        // at x 11, y 9.
        const QRect led(aBox->width() / 2 - 6, aBox->height() - 2 - 12, 12, 12);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::black);
        p.setBrush(on ? QColor(0, 220, 0) : QColor(40, 70, 40));
        p.drawEllipse(led);
    }
    if (focused) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRect(aBox->rect().adjusted(0, 0, -1, -1));
    }
}

void TAudioMixerElement::PaintName(QWidget* aBox)
{
    QPainter p(aBox);
    QFont font("Tahoma");
    font.setPixelSize(9);
    p.setFont(font);
    p.setPen(Qt::black);
    // Moves the origin to the box's lower edge, 9 pixels in, and turns it so that the caption
    // reads upwards with its baseline at x 9.
    p.translate(-1 + font.pixelSize() + 1, aBox->height());
    p.rotate(-90);
    p.drawText(0, 0, caption);
}
