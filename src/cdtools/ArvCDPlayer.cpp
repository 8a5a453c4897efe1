/*
 * Joins the panel's buttons and displays to the player it owns. Clicks are passed to the player,
 * and for power and playback the buttons are then set from what the player reports, so a refused
 * request does not leave them down. In the other direction the player's callbacks raise the
 * buttons and refresh the track and time displays. Switching on goes through the modal drive
 * chooser, whose answer SelectDevice carries out.
 */
#include "cdtools/ArvCDPlayer.h"

#include "cdtools/ArvCDPlayerSelect.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "foundation/ArvUtils.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>

namespace {

// Small enough for the master panel's column beside the speed and pitch bars.
constexpr int ButtonWidth = 19, ButtonHeight = 13, LabelHeight = 11, SmallPixels = 8;
constexpr int TransportGroup = 0;   // buttons without a group
// Each toggle has a group of its own, so Play and Pause can be down together, the state
// ReleasePause looks for.
constexpr int PlayGroup = 31, PauseGroup = 32, OnOffGroup = 33;
constexpr int64_t TrackCountShownMs = 1000;

TVclxToolBarButton* PanelButton(QWidget* aParent, const char* aName, const QString& aFace, int aGroup)
{
    auto* button = new TVclxToolBarButton(aParent);
    button->setObjectName(aName);
    button->setText(aFace);
    button->setToolTip(QStringLiteral("#Hint") + aName);
    // The column's share, unless the face at the small type needs more: the face keeps 4 pixels
    // free on either side, and a face cut short ("<" for "<<") says the wrong thing.
    button->setFixedSize(std::max(ButtonWidth, button->fontMetrics().horizontalAdvance(aFace) + 2 * 4), ButtonHeight);
    if (aGroup != TransportGroup) {
        button->SetGroupIndex(aGroup);
        // Lets a second click raise the button again; the click handlers rely on finding it up to
        // switch off, stop or go on.
        button->SetAllowAllUp(true);
    }
    return button;
}

QLabel* PanelLabel(QWidget* aParent, const char* aName, const QString& aText)
{
    auto* label = new QLabel(aText, aParent);
    label->setObjectName(aName);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setFixedHeight(LabelHeight);
    return label;
}

}   // namespace

TCDPlayerForm::TCDPlayerForm(QWidget* aOwner, TCDPlayerDrives aDrives, TCDPlayerTimers* aTimers)
    : QWidget(aOwner), player(std::move(aDrives), aTimers)
{
    setObjectName(QStringLiteral("CDPlayerForm"));
    // The small font has to be set before the buttons are made, because PanelButton measures each
    // face once and fixes the width from it.
    QFont small = font();
    small.setPixelSize(SmallPixels);
    setFont(small);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    CDImage = new QLabel(this);
    CDImage->setObjectName(QStringLiteral("CDImage"));
    CDImage->setPixmap(style()->standardIcon(QStyle::SP_DriveCDIcon).pixmap(ButtonHeight - 2));
    CDImage->setToolTip(QStringLiteral("#HintBtnOnOff"));
    grid->addWidget(CDImage, 0, 0);
    lblCaption = new QLabel(QStringLiteral("CD Audio"), this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    grid->addWidget(lblCaption, 0, 1, 1, 2);
    BtnOnOff = PanelButton(this, "BtnOnOff", QStringLiteral("On"), OnOffGroup);
    grid->addWidget(BtnOnOff, 0, 3);
    lblTime = PanelLabel(this, "lblTime", QStringLiteral("00:00"));
    grid->addWidget(lblTime, 1, 0, 1, 3);
    lblTrack = PanelLabel(this, "lblTrack", QStringLiteral("00"));
    grid->addWidget(lblTrack, 1, 3);
    BtnPrev = PanelButton(this, "BtnPrev", QStringLiteral("|<"), TransportGroup);
    BtnBack = PanelButton(this, "BtnBack", QStringLiteral("<<"), TransportGroup);
    BtnForward = PanelButton(this, "BtnForward", QStringLiteral(">>"), TransportGroup);
    BtnNext = PanelButton(this, "BtnNext", QStringLiteral(">|"), TransportGroup);
    BtnEject = PanelButton(this, "BtnEject", QStringLiteral("^"), TransportGroup);
    BtnStop = PanelButton(this, "BtnStop", QStringLiteral("[]"), TransportGroup);
    BtnPlay = PanelButton(this, "BtnPlay", QStringLiteral(">"), PlayGroup);
    BtnPause = PanelButton(this, "BtnPause", QStringLiteral("||"), PauseGroup);
    int column = 0;
    for (TVclxToolBarButton* b : {BtnPrev, BtnBack, BtnForward, BtnNext})
        grid->addWidget(b, 2, column++);
    column = 0;
    for (TVclxToolBarButton* b : {BtnEject, BtnStop, BtnPlay, BtnPause})
        grid->addWidget(b, 3, column++);

    // Loaded only after the widgets exist with their object names and their "#" texts.
    texts = new TTxtRscAdapter(this, "arvcdplayer.txr");
    texts->Load();

    for (QWidget* w : {static_cast<QWidget*>(CDImage), static_cast<QWidget*>(lblCaption),
                       static_cast<QWidget*>(lblTime), static_cast<QWidget*>(lblTrack)})
        w->installEventFilter(this);
    connect(BtnOnOff, &QAbstractButton::clicked, this, &TCDPlayerForm::BtnOnOffClick);
    connect(BtnPlay, &QAbstractButton::clicked, this, &TCDPlayerForm::BtnPlayClick);
    connect(BtnPause, &QAbstractButton::clicked, this, &TCDPlayerForm::BtnPauseClick);
    connect(BtnStop, &QAbstractButton::clicked, this, &TCDPlayerForm::BtnStopClick);
    connect(BtnEject, &QAbstractButton::clicked, this, &TCDPlayerForm::BtnEjectClick);
    connect(BtnPrev, &QAbstractButton::clicked, this, [this] { player.PrevTrack(); });
    connect(BtnNext, &QAbstractButton::clicked, this, [this] { player.NextTrack(); });
    // Seeking lasts as long as the button is held: pressed starts it, backwards for -1 and
    // forwards for 1, and released ends it. The other buttons act on a completed click.
    connect(BtnBack, &QAbstractButton::pressed, this, [this] { player.StartSeek(-1); });
    connect(BtnForward, &QAbstractButton::pressed, this, [this] { player.StartSeek(1); });
    for (TVclxToolBarButton* b : {BtnBack, BtnForward})
        connect(b, &QAbstractButton::released, this, [this] { player.StopSeek(); });
    player.OnStop = [this] { PlayerStop(); };
    player.OnTrackChange = [this](int aTrack) { PlayerTrackChange(aTrack); };
    player.OnTrackPositionChange = [this](int aMinutes, int aSeconds) {
        PlayerTrackPositionChange(aMinutes, aSeconds);
    };
    BtnEject->setEnabled(false);
    // Starts the panel without a track, which disables the seven transport buttons until the
    // player reports one. Eject is not among them: it follows the player being enabled.
    PlayerTrackChange(0);
}

TCDPlayerForm::~TCDPlayerForm() = default;

bool TCDPlayerForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    // The type is tested first, since only then is the cast to a mouse event valid. A press on the
    // picture works in both states, one on the caption or the displays only while the player is
    // off. The button is flipped before BtnOnOffClick runs, because that method reads its state to
    // know what is wanted.
    if (aEvent->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(aEvent)->button() == Qt::LeftButton &&
        (aWatched == CDImage || !player.Enabled())) {
        BtnOnOff->SetDown(!BtnOnOff->Down());
        BtnOnOffClick();
        return true;
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

// Runs after the button has changed, so up means switch off and down means choose a drive. A
// cancelled chooser puts the button back up and leaves the player alone. After a choice, playback
// starts at once if the player is on.
void TCDPlayerForm::BtnOnOffClick()
{
    if (!BtnOnOff->Down()) {
        SetCDEnabled(false);
        if (OnCDEnabled)
            OnCDEnabled(false);
        return;
    }
    TCDPlayerSelectForm chooser(this, player.Drives());
    chooser.move(BtnOnOff->mapToGlobal(QPoint(0, BtnOnOff->height())));
    if (chooser.exec() != QDialog::Accepted) {
        BtnOnOff->SetDown(false);
        return;
    }
    SelectDevice(chooser.Result());
    // When the system's player was chosen, SelectDevice has not enabled anything, so a player that
    // was off brings the button up again here.
    BtnOnOff->SetDown(player.Enabled());
    SetCDPlay(player.Enabled());
}

void TCDPlayerForm::SelectDevice(int aIndex)
{
    if (aIndex == TCDPlayerSelectForm::SystemPlayer) {
        StartSystemCDPlayer(this, player.Drives(), player.DevNr());
        return;
    }
    // The drive is set before the player is enabled, so that it comes on with the chosen one.
    // OnCDEnabled is told only if the player really is on afterwards.
    SetCDDevNr(aIndex);
    SetCDEnabled(true);
    BtnOnOff->SetDown(player.Enabled());
    if (player.Enabled() && OnCDEnabled)
        OnCDEnabled(true);
}

// Works from the state read back after the request, not from the requested value. It does not call
// OnCDEnabled; BtnOnOffClick and SelectDevice do that.
void TCDPlayerForm::SetCDEnabled(bool aValue)
{
    player.SetEnabled(aValue);
    const bool on = player.Enabled();
    BtnEject->setEnabled(on);
    BtnOnOff->SetDown(on);
    if (!on) {
        BtnPlay->SetDown(false);
        BtnPause->SetDown(false);
        lblTime->setText(QStringLiteral("00:00"));
        lblTrack->setText(QStringLiteral("0"));
    }
}

void TCDPlayerForm::SetCDPlay(bool aValue)
{
    player.SetPlay(aValue);
    BtnPlay->SetDown(player.Play());
}

// The button has already toggled when the click arrives, so its state is the one asked for;
// SetCDPlay corrects it if the player does not follow.
void TCDPlayerForm::BtnPlayClick() { SetCDPlay(BtnPlay->Down()); }

void TCDPlayerForm::BtnPauseClick() { player.SetPause(BtnPause->Down()); }

void TCDPlayerForm::BtnStopClick()
{
    // Read before SetPlay(false), which would otherwise hide whether this press ended a playback.
    const bool wasPlaying = player.Play();
    player.SetPlay(false);
    player.SetPause(false);
    BtnPlay->SetDown(false);
    BtnPause->SetDown(false);
    // A Stop while stopped goes back to the start of the track, a further one to track 1.
    if (!wasPlaying) {
        // The position is tested before it is reset. Stopped in track 5 at 0:42, one Stop leads to
        // the start of track 5 and the next to track 1.
        if (player.TrackPosition() == 0 && player.Track() > 1)
            player.SetTrack(1);
        player.SetTrackPosition(0);
    }
}

void TCDPlayerForm::BtnEjectClick()
{
    BtnPlay->SetDown(false);
    BtnPause->SetDown(false);
    player.SetEject(!player.Eject());
}

void TCDPlayerForm::ReleasePause()
{
    // Pause down without Play is left as it is, since no playback is waiting to go on.
    if (BtnPlay->Down() && BtnPause->Down()) {
        BtnPause->SetDown(false);
        player.SetPause(false);
    }
}

// Only the buttons are changed: the player itself has reported the stop and needs no further call.
void TCDPlayerForm::PlayerStop()
{
    BtnPlay->SetDown(false);
    BtnPause->SetDown(false);
}

void TCDPlayerForm::ShowTrack(int aTrack) { lblTrack->setText(QString::fromStdString(ZeroPad(aTrack, 2))); }

void TCDPlayerForm::ShowTime(int64_t aMs) { lblTime->setText(QString::fromStdString(FormatMinSec(aMs))); }

void TCDPlayerForm::PlayerTrackChange(int aTrack)
{
    // Kept for PlayerTrackPositionChange, which is given a time but no track number.
    track = aTrack;
    for (TVclxToolBarButton* b : {BtnStop, BtnPlay, BtnPause, BtnPrev, BtnBack, BtnForward, BtnNext})
        b->setEnabled(aTrack > 0);
    // At the very start of track 1 the display gives the number of tracks on the disc: with 12
    // tracks it shows 12 until the position reaches one second.
    ShowTrack(aTrack == 1 && player.TrackPosition() < TrackCountShownMs ? player.TrackCount() : aTrack);
}

void TCDPlayerForm::PlayerTrackPositionChange(int aMinutes, int aSeconds)
{
    // Whole seconds in milliseconds, 3:07 giving 187000, so the comparisons with 0 and 1000 below
    // can be exact.
    const int64_t inTrack = (int64_t(aMinutes) * 60 + aSeconds) * 1000;
    if (player.Play()) {
        ShowTime(inTrack);
        // Puts the track number back where the number of tracks may have been showing.
        ShowTrack(track);
    } else if (track == 1 && inTrack == 0) {
        // While not playing, a start position shows lengths instead of times. Track 1 at 0:00
        // stands for the whole disc, so its own length appears at 0:01; later tracks show theirs
        // at 0:00.
        ShowTime(player.TotalLength());
        ShowTrack(player.TrackCount());
    } else if (track == 1 && inTrack == 1000) {
        ShowTime(player.TrackLength(1));
    } else if (track > 1 && inTrack == 0) {
        ShowTime(player.TrackLength(track));
    } else {
        ShowTime(inTrack);
    }
}
