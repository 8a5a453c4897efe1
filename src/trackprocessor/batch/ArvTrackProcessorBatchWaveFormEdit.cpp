#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEdit.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/TxtRscAbstract.h"
#include "samplestore/WavLoad.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchPlayThread.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormData.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEditTime.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>

namespace {

constexpr int PositionTimerMs = 10;
// A file without a loader still gives the strip something to stand on.
constexpr int32_t NoFileRate = 44100;
constexpr int64_t NoFileFrames = 441000;

QToolButton* StripButton(QWidget* aParent, const char* aName, const char* aHint, QStyle::StandardPixmap aIcon)
{
    auto* b = NamedComponent(new QToolButton(aParent), aName);
    b->setIcon(aParent->style()->standardIcon(aIcon));
    b->setToolTip(QStringLiteral("#") + QLatin1String(aHint));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Where space and Ctrl+T type text or work a control, the keys stay theirs.
bool TypesKeys(const QWidget* aFocus)
{
    return qobject_cast<const QLineEdit*>(aFocus) || qobject_cast<const QAbstractSpinBox*>(aFocus) ||
           qobject_cast<const QTextEdit*>(aFocus) || qobject_cast<const QPlainTextEdit*>(aFocus) ||
           qobject_cast<const QListWidget*>(aFocus) || qobject_cast<const QCheckBox*>(aFocus) ||
           qobject_cast<const QComboBox*>(aFocus);
}

bool IsCtrlT(const QKeyEvent& aKey) { return aKey.key() == Qt::Key_T && (aKey.modifiers() & Qt::ControlModifier); }

}   // namespace

TTrackProcessorBatchWaveFormEditor::TTrackProcessorBatchWaveFormEditor(QWidget* aParent) : QWidget(aParent)
{
    setObjectName(QStringLiteral("TrackProcessorBatchWaveFormEditor"));
    setWindowTitle(QStringLiteral("#CaptionTrackEditor"));
    BtnPrev = StripButton(this, "BtnPrev", "HintBtnPrev", QStyle::SP_MediaSkipBackward);
    BtnBackward = StripButton(this, "BtnBackward", "HintBtnBackward", QStyle::SP_MediaSeekBackward);
    BtnPlay = StripButton(this, "BtnPlay", "HintBtnPlay", QStyle::SP_MediaPlay);
    BtnPlay->setCheckable(true);
    BtnForward = StripButton(this, "BtnForward", "HintBtnForward", QStyle::SP_MediaSeekForward);
    BtnNext = StripButton(this, "BtnNext", "HintBtnNext", QStyle::SP_MediaSkipForward);
    lblTime = NamedComponent(new QLabel(QString::fromStdString(EditorPositionText(0, rate)), this), "lblTime");
    lblTime->setToolTip(QStringLiteral("#HintTimeLabel"));
    lblTime->setCursor(Qt::IBeamCursor);
    edTime = NamedComponent(new QLineEdit(this), "edTime");
    edTime->setMaxLength(TimeEntryMaxLength);
    edTime->hide();
    BtnTimeSet = StripButton(this, "BtnTimeSet", "HintBtnTimeSet", QStyle::SP_DialogApplyButton);
    BtnTimeSet->hide();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
    for (QWidget* w : std::initializer_list<QWidget*>{BtnPrev, BtnBackward, BtnPlay, BtnForward, BtnNext})
        row->addWidget(w);
    row->addSpacing(6);
    row->addWidget(lblTime);
    row->addWidget(edTime);
    row->addWidget(BtnTimeSet);
    row->addStretch();
    edTime->setFixedWidth(edTime->fontMetrics().horizontalAdvance(QStringLiteral("000:00.0000")));
    setMinimumSize(sizeHint());

    positionTimer.setInterval(PositionTimerMs);
    seekTimer.setInterval(TSeekHold::TickMs);
    connect(&positionTimer, &QTimer::timeout, this, &TTrackProcessorBatchWaveFormEditor::PositionTimerTick);
    connect(&seekTimer, &QTimer::timeout, this, &TTrackProcessorBatchWaveFormEditor::SeekTimerTick);
    connect(BtnPlay, &QToolButton::clicked, this, &TTrackProcessorBatchWaveFormEditor::BtnPlayClick);
    connect(BtnPrev, &QToolButton::clicked, this, [this] { Jump(PreviousTrackPosition(tracks, position, rate)); });
    connect(BtnNext, &QToolButton::clicked, this, [this] { Jump(NextTrackPosition(tracks, position, frames)); });
    connect(BtnBackward, &QToolButton::pressed, this, [this] { SeekPressed(-1); });
    connect(BtnForward, &QToolButton::pressed, this, [this] { SeekPressed(1); });
    connect(BtnBackward, &QToolButton::released, this, &TTrackProcessorBatchWaveFormEditor::SeekReleased);
    connect(BtnForward, &QToolButton::released, this, &TTrackProcessorBatchWaveFormEditor::SeekReleased);
    connect(BtnTimeSet, &QToolButton::clicked, this, &TTrackProcessorBatchWaveFormEditor::BtnTimeSetClick);
}

TTrackProcessorBatchWaveFormEditor::~TTrackProcessorBatchWaveFormEditor()
{
    Hook(false);
    player.reset();
}

QString TTrackProcessorBatchWaveFormEditor::Text(const char* aKey) const
{
    return texts ? TxtRscToQString(texts->GetText(aKey)) : QString::fromLatin1(aKey);
}

void TTrackProcessorBatchWaveFormEditor::Init(const TTxtRscAbstract& aTexts, TTrackProcessorBatchCfg& aCfg,
                                              TTrackProcessorBatchWaveFormData& aData)
{
    texts = &aTexts;
    cfg = &aCfg;
    data = &aData;
    TranslateComponent(aTexts, this, true);
    {
        const auto guard = aData.LockLoader();
        rate = aData.Loader ? aData.Loader->Frequency() : NoFileRate;
        frames = aData.Loader ? aData.Loader->NumSamples() : NoFileFrames;
    }
    UpdatePosition(position);
}

void TTrackProcessorBatchWaveFormEditor::StopAll() { ReleasePlay(); }

void TTrackProcessorBatchWaveFormEditor::HideAll()
{
    ReleasePlay();
    hide();
    Hook(false);
}

void TTrackProcessorBatchWaveFormEditor::SetPosition(int64_t aFrame) { Jump(aFrame); }

void TTrackProcessorBatchWaveFormEditor::SetSpeedRatio(double aRatio)
{
    if (aRatio == speedRatio)
        return;
    const bool wasPlaying = Playing();
    StopPlaying();
    speedRatio = aRatio;
    if (wasPlaying)
        StartPlaying();
}

void TTrackProcessorBatchWaveFormEditor::UpdatePosition(int64_t aFrame)
{
    position = ClampEditorPosition(aFrame, frames);
    const QString text = QString::fromStdString(EditorPositionText(position, rate));
    if (lblTime->text() != text)
        lblTime->setText(text);
    if (OnPositionChanged)
        OnPositionChanged();
}

void TTrackProcessorBatchWaveFormEditor::Jump(int64_t aFrame)
{
    if (!Playing()) {
        UpdatePosition(aFrame);
        return;
    }
    StopPlaying();
    UpdatePosition(aFrame);
    StartPlaying();
}

void TTrackProcessorBatchWaveFormEditor::StartPlaying()
{
    player.reset();
    if (!data || !cfg) {
        BtnPlay->setChecked(false);
        return;
    }
    TMyPlayThreadSettings settings;
    settings.Data = data;
    settings.DriverMode = cfg->DriverMode;
    settings.PlaybackDevice = cfg->PlaybackDevice;
    settings.Window = this;
    settings.SpeedRatio = speedRatio;
    settings.StartFrame = position;
    player = std::make_unique<TMyPlayThread>(settings);
    positionTimer.start();
}

void TTrackProcessorBatchWaveFormEditor::StopPlaying()
{
    positionTimer.stop();
    if (!player)
        return;
    const int64_t reached = player->GetPosition();
    player.reset();
    UpdatePosition(reached);
}

void TTrackProcessorBatchWaveFormEditor::ReleasePlay()
{
    StopPlaying();
    BtnPlay->setChecked(false);
}

void TTrackProcessorBatchWaveFormEditor::BtnPlayClick()
{
    if (BtnPlay->isChecked())
        StartPlaying();
    else
        StopPlaying();
}

void TTrackProcessorBatchWaveFormEditor::TogglePlay() { BtnPlay->click(); }

void TTrackProcessorBatchWaveFormEditor::PositionTimerTick()
{
    if (!player)
        return;
    if (const std::string why = player->Failure(); !why.empty()) {
        // A player that cannot sound says so, instead of running on in silence.
        ReleasePlay();
        QMessageBox::critical(this, Text("Error"), Text("ErrBatchPlayback") + "\n" + QString::fromStdString(why));
        return;
    }
    const int64_t reached = player->GetPosition();
    if (reached >= frames - 1) {
        ReleasePlay();
        UpdatePosition(0);
        return;
    }
    UpdatePosition(reached);
}

void TTrackProcessorBatchWaveFormEditor::SeekPressed(int aDirection)
{
    seek.Press(aDirection, Playing());
    seekTimer.start();
}

void TTrackProcessorBatchWaveFormEditor::SeekTimerTick()
{
    if (!seek.Tick())
        return;
    StopPlaying();
    UpdatePosition(SeekStepPosition(position, seek.Direction(), rate));
}

void TTrackProcessorBatchWaveFormEditor::SeekReleased()
{
    seekTimer.stop();
    const TSeekHold::TRelease release = seek.Release();
    if (release.Step)
        Jump(SeekStepPosition(position, seek.Direction(), rate));
    if (release.Play)
        StartPlaying();
}

void TTrackProcessorBatchWaveFormEditor::ToggleTimeEntry()
{
    if (edTime->isVisible())
        HideTimeEntry();
    else
        ShowTimeEntry();
}

void TTrackProcessorBatchWaveFormEditor::ShowTimeEntry()
{
    edTime->setText(lblTime->text());
    lblTime->hide();
    edTime->show();
    BtnTimeSet->show();
    edTime->selectAll();
    edTime->setFocus(Qt::OtherFocusReason);
}

void TTrackProcessorBatchWaveFormEditor::HideTimeEntry()
{
    edTime->hide();
    BtnTimeSet->hide();
    lblTime->show();
}

void TTrackProcessorBatchWaveFormEditor::BtnTimeSetClick()
{
    if (const std::optional<int64_t> frame = TimeEntryFrame(edTime->text().toStdString(), rate))
        Jump(*frame);
    HideTimeEntry();
}

bool TTrackProcessorBatchWaveFormEditor::FilterTimeEntryKey(QEvent* aEvent)
{
    const auto& key = static_cast<const QKeyEvent&>(*aEvent);
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        BtnTimeSetClick();
        return true;
    }
    if (key.key() == Qt::Key_Backspace)
        return true;
    const QString typed = key.text();
    return !typed.isEmpty() &&
           !(typed.size() == 1 && typed[0].unicode() < 128 && TimeEntryAccepts(char(typed[0].unicode())));
}

bool TTrackProcessorBatchWaveFormEditor::FilterApplicationKey(QObject* aReceiver, QEvent* aEvent)
{
    // A dialog of its own keeps its keys (space presses its buttons).
    if (const QWidget* modal = QApplication::activeModalWidget(); modal && modal != window())
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*aEvent);
    // Keys go to the focused control and climb to its parents when it leaves them: either may be
    // the one that types them.
    const bool space = key.key() == Qt::Key_Space && !TypesKeys(qobject_cast<const QWidget*>(aReceiver)) &&
                       !TypesKeys(QApplication::focusWidget());
    const bool ctrlT = IsCtrlT(key);
    const bool escape = key.key() == Qt::Key_Escape && Playing();
    if (aEvent->type() == QEvent::ShortcutOverride) {
        // Ours before any shortcut of the window around.
        if (!space && !ctrlT && !escape)
            return false;
        aEvent->accept();
        return true;
    }
    if (space) {
        if (aEvent->type() == QEvent::KeyRelease && !key.isAutoRepeat())
            QMetaObject::invokeMethod(this, &TTrackProcessorBatchWaveFormEditor::TogglePlay, Qt::QueuedConnection);
        return true;
    }
    if (aEvent->type() != QEvent::KeyPress)
        return false;
    if (ctrlT)
        QMetaObject::invokeMethod(this, &TTrackProcessorBatchWaveFormEditor::ToggleTimeEntry, Qt::QueuedConnection);
    else if (escape)
        QMetaObject::invokeMethod(this, &TTrackProcessorBatchWaveFormEditor::TogglePlay, Qt::QueuedConnection);
    return ctrlT || escape;
}

bool TTrackProcessorBatchWaveFormEditor::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    switch (aEvent->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (FilterApplicationKey(aWatched, aEvent))
            return true;
        if (aWatched == edTime && aEvent->type() == QEvent::KeyPress)
            return FilterTimeEntryKey(aEvent);
        break;
    case QEvent::MouseButtonRelease:
        if (aWatched == lblTime) {
            ShowTimeEntry();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

void TTrackProcessorBatchWaveFormEditor::Hook(bool aOn)
{
    if (aOn == hooked)
        return;
    hooked = aOn;
    if (aOn)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void TTrackProcessorBatchWaveFormEditor::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    Hook(true);
}

void TTrackProcessorBatchWaveFormEditor::hideEvent(QHideEvent* aEvent)
{
    ReleasePlay();
    HideTimeEntry();
    Hook(false);
    QWidget::hideEvent(aEvent);
}
