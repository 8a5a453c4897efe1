/*
 * Turns two slider positions and a toggle into what playback needs: a speed factor, up to two
 * transposers in the live chain, and a restart when a setting changes. The bars hold the current
 * values, so menu entries, input boxes and mouse resets mostly just move a bar and let its change
 * handler update the label, the hold-pitch button and the transposers. The handlers end in one
 * delayed restart, because playback collects the transposers through AddTransposers. BuildPanels
 * has to run before the bars are used; a few queries tolerate being called earlier. The cue speed
 * of 1 to 5 is kept by playback and multiplies the bar's speed.
 */
#include "mainwindow/MainSpeed.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxToolBarButton.h"
#include "effects/transposer/WavTransposeBase.h"
#include "foundation/ArvCfgRecord.h"
#include "mainwindow/LivePlayChain.h"
#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/MenuItems.h"
#include "samplestore/WavTmpDocument.h"

#include <QBoxLayout>
#include <QFont>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
constexpr int NormalSpeed = 100;
constexpr int HoldPitchMinSpeed = 50;   // the hold-pitch transposer raises by an octave at most
// Long enough that dragging a bar gives one restart at the end, not one for each position passed.
constexpr int SpeedStartPlayDelayMs = 500;
// The master panel is narrow and short: the bars and the button as low as the mixer's.
constexpr int BarHeight = 10, ButtonHeight = 13, SmallPixels = 8;

// The whole text must be a number that fits an int: empty text, "75%" or "1.5" gives none. A
// leading plus or minus is accepted, which PitchInput relies on.
std::optional<int> WholeNumber(const QString& aText)
{
    bool ok = false;
    const int v = aText.toInt(&ok);
    return ok ? std::optional(v) : std::nullopt;
}
}   // namespace

// Out-of-range numbers are pulled to the nearest limit, not refused: "250" gives 200 and "5" gives
// 10.
std::optional<int> VarioSpeedInput(const QString& aText)
{
    const auto v = WholeNumber(aText.trimmed());
    return v ? std::optional(std::clamp(*v, TMainSpeed::MinSpeed, TMainSpeed::MaxSpeed)) : std::nullopt;
}

// The prefix is rewritten as a sign and the rest parsed as a plain number: "b3" becomes "-3",
// "#15" becomes "+15" and is clamped to 12. "-3" works too, while "b-3" becomes "--3" and gives
// none. Empty text fails both prefix tests, so its first character is not touched.
std::optional<int> PitchInput(const QString& aText)
{
    QString t = aText.trimmed();
    if (t.startsWith(u'b') || t.startsWith(u'B'))
        t[0] = u'-';
    else if (t.startsWith(u'#'))
        t[0] = u'+';
    const auto v = WholeNumber(t);
    return v ? std::optional(std::clamp(*v, TMainSpeed::MinPitch, TMainSpeed::MaxPitch)) : std::nullopt;
}

// Multiplies one semitone's factor k times: 7 gives about 1.498. From 12 on the result is set to 2
// directly, since twelve rounded factors would not land exactly on it.
double SemitoneRatio(int aSemitones)
{
    const int k = std::abs(aSemitones);
    double r = 1.0;
    if (k >= 12)
        r = 2.0;
    else
        for (int i = 0; i < k; ++i)
            r *= 1.059463094;
    // Down is the reciprocal of the same step up, so -12 gives exactly 0.5.
    return aSemitones < 0 ? 1 / r : r;
}

// The window is the QObject parent and so deletes this object; the timer is in turn a child of
// this one.
TMainSpeed::TMainSpeed(TMainWindowLink& aWindow, TMainPlayback& aPlayback, TCfg& aCfg)
    : QObject(&aWindow.Window()), window(aWindow), playback(aPlayback), cfg(aCfg), startPlayTimer(new QTimer(this))
{
    startPlayTimer->setSingleShot(true);
    startPlayTimer->setInterval(SpeedStartPlayDelayMs);
    connect(startPlayTimer, &QTimer::timeout, this, [this] { playback.PostPlayAgain(); });
}

// Defined here, where the transposer class is complete; the header only declares it, and the
// unique_ptr members need the full type to delete it.
TMainSpeed::~TMainSpeed() = default;

void TMainSpeed::BuildPanels(QWidget* aMasterPanel, QBoxLayout* aColumn, TVclxToolBarButton* aHoldPitch)
{
    // One tight block of small type, each label over its bar, the button below: the master
    // panel must still fit a small window.
    auto* block = speedPitchBlock = new QWidget(aMasterPanel);
    auto* rows = new QVBoxLayout(block);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    QFont small = block->font();
    small.setPixelSize(SmallPixels);
    const auto label = [&](const char* aName) {
        auto* l = new QLabel(block);
        l->setObjectName(aName);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(small);
        l->setFixedHeight(SmallPixels + 1);
        // The text's width is ignored, so a long translation or added figures cannot widen the
        // narrow panel.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        rows->addWidget(l);
        return l;
    };
    const auto bar = [&](const char* aPanel, const char* aName, int aMin, int aMax, int aPos) {
        auto* panel = new QWidget(block);
        panel->setObjectName(aPanel);
        auto* b = new TVclxHTrackBar(panel);
        b->setObjectName(aName);
        b->SetMin(aMin);
        b->SetMax(aMax);
        b->SetPos(aPos);
        b->setToolTip(QString("#Hint") + aName);
        b->installEventFilter(this);
        auto* inPanel = new QVBoxLayout(panel);
        inPanel->setContentsMargins(0, 0, 0, 0);
        inPanel->addWidget(b);
        panel->setFixedHeight(BarHeight);
        rows->addWidget(panel);
        return b;
    };
    masterSpeedLabel = label("MasterSpeedLabel");
    masterSpeedTrackBar = bar("MasterSpeedPanel", "MasterSpeedTrackBar", MinSpeed, MaxSpeed, NormalSpeed);
    masterPitchLabel = label("MasterPitchLabel");
    masterPitchTrackBar = bar("MasterPitchPanel", "MasterPitchTrackBar", MinPitch, MaxPitch, 0);
    btnMasterSpeedTranspose = aHoldPitch;
    btnMasterSpeedTranspose->setParent(block);
    // The bar starts at 100 %, where there is no pitch change to hold.
    btnMasterSpeedTranspose->setEnabled(false);
    btnMasterSpeedTranspose->setFont(small);
    btnMasterSpeedTranspose->setFixedHeight(ButtonHeight);
    rows->addWidget(btnMasterSpeedTranspose);
    ShowPanels();
    aColumn->addWidget(block);
    // Connected only after both bars, both labels and the button exist, since the handlers use
    // them without checking; the starting positions set above therefore run no handler.
    connect(masterSpeedTrackBar, &TVclxHTrackBar::OnChange, this, &TMainSpeed::MasterSpeedTrackBarChange);
    connect(masterPitchTrackBar, &TVclxHTrackBar::OnChange, this, &TMainSpeed::MasterPitchTrackBarChange);
    connect(btnMasterSpeedTranspose, &QAbstractButton::clicked, this, &TMainSpeed::BtnMasterSpeedTransposeClick);
    // Translated with the window; the figures join them at the first change.
    masterSpeedLabel->setText("#speed");
    masterPitchLabel->setText("#pitch");
}

void TMainSpeed::ShowPanels() { speedPitchBlock->setVisible(cfg.SpeedPitch); }

void TMainSpeed::AddRunItems(QMenu* aRun)
{
    QMenu* cue = AddMenu(aRun, "MnuRunPlaySpeed");
    cue->setTitle("#MnuRunPlaySpeed");
    for (int factor = 1; factor <= 5; ++factor) {
        const QByteArray name = "MnuRunPlay" + QByteArray::number(factor);
        QAction* item = AddItem(cue, name.constData(), name.constData());
        item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + factor)));
        connect(item, &QAction::triggered, this, [this, factor] { MnuRunPlay1Click(factor); });
    }
    aRun->addMenu(cue);
    connect(AddItem(aRun, "MnuRunPlayVarioSpeed", "MnuRunPlayVarioSpeed"), &QAction::triggered, this,
            &TMainSpeed::MnuRunPlayVarioSpeedClick);
    connect(AddItem(aRun, "MnuRunPlayVarioSpeed100", "MnuRunPlayVarioSpeed100"), &QAction::triggered, this,
            &TMainSpeed::MnuRunPlayVarioSpeed100Click);
    connect(AddItem(aRun, "MnuRunPlayPitch", "MnuRunPlayPitch"), &QAction::triggered, this,
            &TMainSpeed::MnuRunPlayPitchClick);
    connect(AddItem(aRun, "MnuRunPlayPitchNo", "MnuRunPlayPitchNo"), &QAction::triggered, this,
            &TMainSpeed::MnuRunPlayPitchNoClick);
}

// Position 150 gives 1.5. With speed and pitch switched off in the settings the bar's position is
// ignored, though it is kept.
double TMainSpeed::SpeedFactor() const
{
    return cfg.SpeedPitch && masterSpeedTrackBar ? masterSpeedTrackBar->Pos() / 100.0 : 1.0;
}

bool TMainSpeed::SpeedAt100() const { return !masterSpeedTrackBar || masterSpeedTrackBar->Pos() == NormalSpeed; }

void TMainSpeed::AddTransposers(TLivePlayChain& aChain, const TWav& aWav, bool aStereo)
{
    if (!cfg.SpeedPitch)
        return;
    // Both run at the document's rate, ahead of the resampler that plays it faster or slower.
    const auto add = [&](TWavTransposerBaseStereo* aTransposer, double aRatio) {
        if (!aTransposer)
            return;
        aTransposer->SetStereo(aStereo);
        aTransposer->SetFrequency(aWav.Frequency);
        aTransposer->SetRatio(aRatio);
        aChain.AddTransposer(*aTransposer);
        // After the start has written its own status texts; the file's name comes back with
        // the next of them.
        if (const std::string why = aTransposer->Failure(); !why.empty())
            QTimer::singleShot(0, this, [this, why] { window.SetStatusText(0, QString::fromStdString(why)); });
    };
    // Undoes the pitch change that the speed brings: at 50 % the factor is 0.5 and the ratio 2,
    // one octave up, which is why hold-pitch stops at 50 %. At 200 % the ratio is 0.5.
    add(holdPitchTransposer.get(), 1 / SpeedFactor());
    add(pitchTransposer.get(), SemitoneRatio(masterPitchTrackBar->Pos()));
}

void TMainSpeed::EnableHoldPitch(bool aEnabled)
{
    if (btnMasterSpeedTranspose)
        btnMasterSpeedTranspose->setEnabled(aEnabled);
}

// Shows the effective speed: cue 3 with the bar at 80 reads 240 %. A cue factor below 1 counts as
// 1.
void TMainSpeed::UpdateSpeedLabel(int aCueFactor)
{
    if (masterSpeedLabel)
        masterSpeedLabel->setText(QString("%1 %2%")
                                      .arg(window.Texts().Text("speed"))
                                      .arg(std::max(aCueFactor, 1) * masterSpeedTrackBar->Pos()));
}

// The menu text without its mnemonic ampersand, for use as a dialog title.
QString TMainSpeed::Caption(const char* aKey) const { return window.Texts().Text(aKey).remove(u'&'); }

void TMainSpeed::MasterSpeedTrackBarChange()
{
    if (!cfg.SpeedPitch)
        return;
    if (holdPitchTransposer && masterSpeedTrackBar->Pos() < HoldPitchMinSpeed) {
        masterSpeedTrackBar->SetPos(HoldPitchMinSpeed);   // runs this again
        return;
    }
    // Back at 100 % the ratio would be 1, so the button is released and its transposer dropped.
    if (SpeedAt100() && btnMasterSpeedTranspose->Down()) {
        btnMasterSpeedTranspose->SetDown(false);
        holdPitchTransposer.reset();
    }
    btnMasterSpeedTranspose->setEnabled(playback.SpeedFactorOne() && !SpeedAt100());
    UpdateSpeedLabel(playback.SpeedFactor());
    RestartAfterChange();
}

// The label follows the bar even when the settings have speed and pitch off: 3 reads "#3", -3
// reads "b3". An existing transposer is kept between nonzero positions; its new ratio is set at
// the next AddTransposers.
void TMainSpeed::MasterPitchTrackBarChange()
{
    const int pos = masterPitchTrackBar->Pos();
    QString text = window.Texts().Text("pitch");
    if (pos > 0)
        text += QString(" #%1").arg(pos);
    else if (pos < 0)
        text += QString(" b%1").arg(-pos);
    masterPitchLabel->setText(text);
    if (!cfg.SpeedPitch)
        return;
    if (pos == 0)
        pitchTransposer.reset();
    else if (!pitchTransposer)
        pitchTransposer = CreateStereoTransposer(cfg.TransposerMode);
    RestartAfterChange();
}

// Works from the button's state as already changed, so code that calls it must call SetDown first.
// A disabled button is put back up, whatever state was asked for.
void TMainSpeed::BtnMasterSpeedTransposeClick()
{
    if (btnMasterSpeedTranspose->Down() && btnMasterSpeedTranspose->isEnabled()) {
        if (!holdPitchTransposer)
            holdPitchTransposer = CreateStereoTransposer(cfg.TransposerMode);
        // A bar at 30 jumps to 50. That runs the speed handler, which may already stop playback
        // and start the timer; the call at the end then only extends the wait.
        if (masterSpeedTrackBar->Pos() < HoldPitchMinSpeed)
            masterSpeedTrackBar->SetPos(HoldPitchMinSpeed);
    } else {
        btnMasterSpeedTranspose->SetDown(false);
        holdPitchTransposer.reset();
    }
    RestartAfterChange();
}

void TMainSpeed::RestartAfterChange()
{
    // Tested before Playing, because an earlier change has already stopped playback and only the
    // timer remembers that it must resume. Changes at 0 and 300 ms lead to one start at 800 ms.
    if (startPlayTimer->isActive()) {
        startPlayTimer->start();
        return;
    }
    if (!playback.Playing())
        return;
    playback.StopPlayback();
    startPlayTimer->start();
}

void TMainSpeed::MnuRunPlay1Click(int aFactor)
{
    if (!playback.Playing())
        return;
    // From cue speed 1 playback is posted anew in its present direction; when already at another
    // cue speed only the factor is changed.
    if (playback.SpeedFactorOne())
        playback.PostPlay(playback.Backward(), aFactor);
    else
        playback.SetSpeedFactor(aFactor);
    UpdateSpeedLabel(aFactor);
    window.UpdateInfoTexts();
}

void TMainSpeed::MnuRunPlayVarioSpeed100Click()
{
    // Only a cue speed needs the restart here; at cue speed 1 the bar's change handler sees to it.
    // The direction is read before the stop, for the new start.
    const bool restart = playback.Playing() && !playback.SpeedFactorOne();
    const bool backward = playback.Backward();
    if (restart)
        playback.StopPlayback();
    masterSpeedTrackBar->SetPos(NormalSpeed);
    if (restart)
        playback.PostPlay(backward, 1);
}

void TMainSpeed::MnuRunPlayVarioSpeedClick()
{
    QInputDialog box(&window.Window());
    box.setObjectName("VarioSpeedBox");
    box.setWindowTitle(Caption("MnuRunPlayVarioSpeed"));
    box.setLabelText(QString("%1 %2% - %3%").arg(window.Texts().Text("EnterValue")).arg(MinSpeed).arg(MaxSpeed));
    box.setTextValue(QString::number(masterSpeedTrackBar->Pos()));
    if (box.exec() != QDialog::Accepted)
        return;
    const auto speed = VarioSpeedInput(box.textValue());
    if (!speed)
        return;
    // At 100 % the question is skipped and the present state carried on.
    bool hold = btnMasterSpeedTranspose->Down();
    if (*speed != NormalSpeed) {
        const auto answer = QMessageBox::question(&window.Window(), box.windowTitle(), window.Texts().Text("HoldPitch"),
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return;
        hold = answer == QMessageBox::Yes;
    }
    // The bar moves first, because its handler enables the button and the click handler refuses a
    // disabled one. Going from 100 to 80 with Yes thus enables the button, then presses it. If 100
    // is entered while it was down, the bar's handler releases and disables it, and the click
    // handler below leaves it up.
    masterSpeedTrackBar->SetPos(*speed);
    if (hold != btnMasterSpeedTranspose->Down()) {
        btnMasterSpeedTranspose->SetDown(hold);
        BtnMasterSpeedTransposeClick();
    }
}

void TMainSpeed::MnuRunPlayPitchClick()
{
    QInputDialog box(&window.Window());
    box.setObjectName("PitchBox");
    box.setWindowTitle(Caption("MnuRunPlayPitch"));
    box.setLabelText(QString("%1 b%2 - #%3").arg(window.Texts().Text("EnterValue")).arg(-MinPitch).arg(MaxPitch));
    // Filled in as a signed number such as -3, which PitchInput reads as well as "b3".
    box.setTextValue(QString::number(masterPitchTrackBar->Pos()));
    if (box.exec() != QDialog::Accepted)
        return;
    if (const auto pitch = PitchInput(box.textValue()))
        masterPitchTrackBar->SetPos(*pitch);
}

// The move to 0 runs the pitch handler, which drops the transposer and restarts playback if it
// runs.
void TMainSpeed::MnuRunPlayPitchNoClick() { masterPitchTrackBar->SetPos(0); }

// Resets on release, and passes the event on so that the bar still handles it. The cast is valid
// because the event type is tested first.
bool TMainSpeed::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aEvent->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(aEvent)->button() != Qt::LeftButton) {
        if (aWatched == masterSpeedTrackBar)
            masterSpeedTrackBar->SetPos(NormalSpeed);
        else if (aWatched == masterPitchTrackBar)
            masterPitchTrackBar->SetPos(0);
    }
    return QObject::eventFilter(aWatched, aEvent);
}
