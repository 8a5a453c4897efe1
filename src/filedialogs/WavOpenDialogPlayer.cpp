/*
 * Builds the preview pane and connects its buttons to a worker that belongs to the selected file.
 * LoadFile ends the old worker and starts the next; what the worker reports comes back queued to
 * the window thread, tagged with a serial, and fills the memo. The buttons only send requests, and
 * PlayPosTimer polls the worker for its position and for whether it still plays. The thread
 * pointer is null while no file is loaded, so its users test it first.
 */
#include "filedialogs/WavOpenDialogPlayer.h"

#include "controls/ArvProgressBar.h"
#include "controls/TxtRscAdapter.h"
#include "filedialogs/WavDialogTexts.h"
#include "foundation/ArvUtils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Both the timer's interval and the amount added to playRunMs at each tick, so the two stay in
// step.
constexpr int TimerMs = 200;
constexpr int GiveUpMs = 2000;   // a play that has not begun by then is given up
constexpr int ButtonSize = 24;

struct TButtonSpec {
    const char* Name;
    const char* HintKey;
    QStyle::StandardPixmap Icon;
};
// The order counts: the constructor assigns the button members from this table by index.
constexpr TButtonSpec Buttons[] = {
    {"BtnStop", "HintBtnStop", QStyle::SP_MediaStop},
    {"BtnPlay", "HintBtnPlay", QStyle::SP_MediaPlay},
    {"BtnPrev", "HintBtnPrev", QStyle::SP_MediaSkipBackward},
    {"BtnBackward", "HintBtnBackward", QStyle::SP_MediaSeekBackward},
    {"BtnForward", "HintBtnForward", QStyle::SP_MediaSeekForward},
    {"BtnNext", "HintBtnNext", QStyle::SP_MediaSkipForward},
};

QLabel* MakeLabel(QWidget* aParent, const QString& aName, const QString& aText = {})
{
    auto* label = new QLabel(aText, aParent);
    label->setObjectName(aName);
    return label;
}

QString MinSec(int64_t aMs) { return QString::fromStdString(FormatMinSec(aMs)); }

}   // namespace

TWavOpenDialogPlayerFrame::TWavOpenDialogPlayerFrame(QWidget* aParent) : QWidget(aParent)
{
    setObjectName("WavOpenDialogPlayerFrame");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    TopPanel = new QWidget(this);
    TopPanel->setObjectName("TopPanel");
    auto* top = new QVBoxLayout(TopPanel);
    top->setContentsMargins(0, 0, 0, 2);   // the label sits just above the description
    top->addStretch();
    AudioDetailsLabel = MakeLabel(TopPanel, "AudioDetailsLabel");
    top->addWidget(AudioDetailsLabel);
    column->addWidget(TopPanel);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    column->addWidget(Memo, 1);

    auto* strip = new QHBoxLayout;
    for (int i = 0; i < int(imgtape.size()); ++i) {
        imgtape[size_t(i)] = MakeLabel(this, QString("imgtape%1").arg(i));
        imgtape[size_t(i)]->setPixmap(QPixmap::fromImage(MakeTapePicture(i)));
        strip->addWidget(imgtape[size_t(i)]);
    }
    PlayPosLabel = MakeLabel(this, "PlayPosLabel", "00:00");
    PlayLengthLabel = MakeLabel(this, "PlayLengthLabel", "00:00");
    strip->addWidget(PlayPosLabel);
    strip->addStretch();
    strip->addWidget(PlayLengthLabel);
    column->addLayout(strip);
    // Needs the tape labels in place; it hides all but the first, so one picture shows at a time.
    ShowTape(0);

    ButtonPanel = new QWidget(this);
    ButtonPanel->setObjectName("ButtonPanel");
    auto* row = new QHBoxLayout(ButtonPanel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    std::array<QToolButton*, std::size(Buttons)> made{};
    for (size_t i = 0; i < std::size(Buttons); ++i) {
        made[i] = new QToolButton(ButtonPanel);
        made[i]->setObjectName(Buttons[i].Name);
        made[i]->setIcon(style()->standardIcon(Buttons[i].Icon));
        made[i]->setFixedSize(ButtonSize, ButtonSize);
        made[i]->setAutoRaise(true);
        row->addWidget(made[i]);
    }
    row->addStretch();
    column->addWidget(ButtonPanel);
    // These indices follow the Buttons table; a reordered row there must be matched here.
    BtnStop = made[0];
    BtnPlay = made[1];
    BtnPrev = made[2];
    BtnBackward = made[3];
    BtnForward = made[4];
    BtnNext = made[5];
    // Being checkable, the button has already flipped when clicked arrives, and the signal carries
    // the new state as aDown.
    BtnPlay->setCheckable(true);

    PlayPosTimer.setObjectName("PlayPosTimer");
    PlayPosTimer.setInterval(TimerMs);
    connect(&PlayPosTimer, &QTimer::timeout, this, &TWavOpenDialogPlayerFrame::PlayPosTimerTimer);
    // clicked, unlike toggled, is not sent by setChecked, so code may set the button without
    // starting or stopping playback.
    connect(BtnPlay, &QToolButton::clicked, this, &TWavOpenDialogPlayerFrame::BtnPlayClick);
    connect(BtnStop, &QToolButton::clicked, this, &TWavOpenDialogPlayerFrame::BtnStopClick);
    using TRequest = TMyWavLoadThread::TRequest;
    connect(BtnPrev, &QToolButton::clicked, this, [this] { Ask(TRequest::GoToStart); });
    connect(BtnNext, &QToolButton::clicked, this, [this] { Ask(TRequest::GoToEnd); });
    // Winding lasts while the button is held.
    connect(BtnBackward, &QToolButton::pressed, this, [this] { Ask(TRequest::RewindPressed); });
    connect(BtnBackward, &QToolButton::released, this, [this] { Ask(TRequest::RewindReleased); });
    connect(BtnForward, &QToolButton::pressed, this, [this] { Ask(TRequest::ForwardPressed); });
    connect(BtnForward, &QToolButton::released, this, [this] { Ask(TRequest::ForwardReleased); });
    // Comes last because SetLanguage finds the buttons by object name and uses the result
    // unchecked.
    SetLanguage(0);
}

TWavOpenDialogPlayerFrame::~TWavOpenDialogPlayerFrame() { StopAndEnd(); }

void TWavOpenDialogPlayerFrame::SetLanguage(int aLanguage)
{
    language = aLanguage;
    const TWavOpenDialogTxtRsc table(aLanguage);
    AudioDetailsLabel->setText(TxtRscToQString(table.GetText("AudioDetails")));
    for (const TButtonSpec& b : Buttons)
        findChild<QToolButton*>(b.Name)->setToolTip(TxtRscToQString(table.GetText(b.HintKey)));
}

void TWavOpenDialogPlayerFrame::LoadFile(const QString& aFileName)
{
    // Waits until the old worker has let go of its device and file, so the new one does not
    // compete with it.
    StopAndEnd();
    // A button still down from the previous file carries playback over to this one. StopAndEnd
    // leaves the button alone, so its state can still be read here.
    const bool autoStart = AutoPlay || BtnPlay->isChecked();
    // Copied into both callbacks. If worker 3 queued a message just before this call made the
    // serial 4, the message arrives with 3 and is dropped.
    const int mine = ++serial;
    TPreviewSettings s;
    s.FileName = aFileName.toStdString();
    s.Language = language;
    s.OnLoad = OnLoad;
    s.OnLoadFromThread = OnLoadFromThread;
    s.AudioDriverMode = AudioDriverMode;
    s.DevNr = DevNr;
    s.Window = this;
    s.AutoStart = autoStart;
    // Both arrive on the worker thread and are shown on this one; the frame ends the worker
    // before it goes, and Qt drops what is still queued for a frame that has gone.
    s.OnReady = [this, mine](TPreviewDescription aDescription) {
        QMetaObject::invokeMethod(
            this, [this, mine, d = std::move(aDescription)] { ShowDescription(mine, d); }, Qt::QueuedConnection);
    };
    s.OnDeviceFailed = [this, mine](const std::string& aWhy) {
        QMetaObject::invokeMethod(
            this, [this, mine, why = QString::fromStdString(aWhy)] { ShowDeviceFailure(mine, why); },
            Qt::QueuedConnection);
    };
    BtnPlay->setChecked(autoStart);
    // Restarts the give-up time, which here also has to cover opening the file and the device.
    playRunMs = 0;
    if (autoStart)
        PlayPosTimer.start();
    // Comes after the settings are complete, since the thread starts running inside this
    // constructor.
    thread = std::make_unique<TMyWavLoadThread>(std::move(s));
}

void TWavOpenDialogPlayerFrame::StopAndEnd()
{
    // The worker stops playback as it ends: it frees its device, then its loader.
    thread.reset();
}

void TWavOpenDialogPlayerFrame::StartIfLoaded()
{
    // The length is 0 until the worker has described the file, so a call before that does nothing.
    if (!thread || thread->GetLength() <= 0)
        return;
    BtnPlay->setChecked(true);
    BtnPlayClick(true);
}

void TWavOpenDialogPlayerFrame::LayoutDetails(int aTop, int aBottom)
{
    // The memo follows the top panel without spacing, so the panel's height is also the memo's
    // top: 40 and 300 give a panel of 40 and a memo of 260. Negative heights become 0.
    TopPanel->setFixedHeight(std::max(aTop, 0));
    Memo->setFixedHeight(std::max(aBottom - aTop, 0));
}

void TWavOpenDialogPlayerFrame::BtnPlayClick(bool aDown)
{
    // A click on the pressed button releases it, which counts as stop.
    if (!aDown) {
        BtnStopClick();
        return;
    }
    // A file that could not be opened carries the placeholder length, which is above zero too, so
    // it passes this test; the timer then gives up and releases the button.
    const bool canPlay = thread && thread->GetLength() > 0;
    if (canPlay) {
        thread->RequestPlay();
        playRunMs = 0;
        PlayPosTimer.start();
    }
    // Qt has already pressed the button down, so a refused play has to raise it again.
    BtnPlay->setChecked(canPlay);
}

void TWavOpenDialogPlayerFrame::BtnStopClick()
{
    BtnPlay->setChecked(false);
    PlayPosTimer.stop();
    Ask(TMyWavLoadThread::TRequest::Stop);
}

// The buttons stay enabled without a file; a press then simply has no effect.
void TWavOpenDialogPlayerFrame::Ask(TMyWavLoadThread::TRequest aRequest)
{
    if (thread)
        thread->Request(aRequest);
}

void TWavOpenDialogPlayerFrame::PlayPosTimerTimer()
{
    // Wraps after the last picture: with four of them, 3 is followed by 0.
    ShowTape((tapeIndex + 1) % int(imgtape.size()));
    if (thread)
        PlayPosLabel->setText(MinSec(thread->GetPosition()));
    playRunMs += TimerMs;
    // The test is strict, so with 200 ms ticks the eleventh, at 2200 ms, is the first that can
    // stop. The same test notices the normal end of a file, so the button of a very short one
    // stays down until then.
    if (playRunMs > GiveUpMs && !(thread && thread->IsPlaying()))
        BtnStopClick();
}

void TWavOpenDialogPlayerFrame::ShowTape(int aIndex)
{
    tapeIndex = aIndex;
    for (int i = 0; i < int(imgtape.size()); ++i)
        imgtape[size_t(i)]->setVisible(i == aIndex);
}

void TWavOpenDialogPlayerFrame::ShowDescription(int aSerial, const TPreviewDescription& aDescription)
{
    // The serial alone is not enough: StopAndEnd can end the worker without starting another,
    // which leaves the serial matching, so the missing thread is tested too.
    if (aSerial != serial || !thread)
        return;
    QStringList lines;
    for (const std::string& line : aDescription.Lines)
        lines << QString::fromStdString(line);
    Memo->setPlainText(lines.join('\n'));
    PlayLengthLabel->setText(MinSec(aDescription.Length));
    PlayPosLabel->setText(MinSec(0));
}

void TWavOpenDialogPlayerFrame::ShowDeviceFailure(int aSerial, const QString& aWhy)
{
    // The worker reports the description before it opens the device, and queued calls arrive in
    // order, so this text is added below the description and not overwritten by it.
    if (aSerial == serial && thread)
        Memo->appendPlainText("\n" + aWhy);
}
