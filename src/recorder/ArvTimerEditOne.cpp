/*
 * Edits one scheduled recording in place: the controls are filled from an entry the row merely
 * points to, and input goes back into that entry as it is typed. SetData must come first, since
 * the handlers write through its pointer. Most handlers do nothing unless the editing flag is set;
 * it is off while code fills the controls and while the entry is disabled. A handler checks its
 * text, reddens a bad field and records the result in a flag that Ok() combines, then reports
 * through Changed(). One event filter on the child controls handles activation, pop-ups and key
 * sifting.
 */
#include "recorder/ArvTimerEditOne.h"

#include "controls/WindowOnScreen.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "recorder/ArvTimerEditDate.h"
#include "recorder/ArvTimerEditTime.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace {

// The good colour comes from the application palette, because the edit's own palette may still
// hold the red of an earlier call.
void SetEditOk(QLineEdit* aEdit, bool aOk)
{
    QPalette palette = aEdit->palette();
    palette.setColor(QPalette::Base, aOk ? QApplication::palette().color(QPalette::Base) : QColor(Qt::red));
    aEdit->setPalette(palette);
}

// A width of 0 leaves the size to the layout, and a null hint means no tooltip. The edit starts
// disabled until EnableEdits finds the entry enabled.
QLineEdit* RowEdit(QWidget* aParent, const char* aName, int aWidth, const char* aHint)
{
    auto* edit = NamedComponent(new QLineEdit(aParent), aName);
    if (aWidth > 0)
        edit->setFixedWidth(aWidth);
    if (aHint)
        edit->setToolTip(QString::fromLatin1(aHint));
    edit->setEnabled(false);
    return edit;
}

}   // namespace

// Call this once the pop-up has its contents, since its size decides the place. For a control 20
// high whose top is at 1000, the pop-up would start at 1020; if it is 200 high and the screen area
// ends at 1079, it flips to 1020 - 20 - 200 = 800, ending where the control begins.
void PlaceBelowControl(QWidget* aForm, const QWidget* aControl)
{
    aForm->adjustSize();
    QPoint at = aControl->mapToGlobal(QPoint(0, aControl->height()));
    const QScreen* screen = aControl->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(at, aForm->size());
    const QSize frame = aForm->frameGeometry().size();
    if (at.y() + frame.height() > area.bottom())
        at.setY(at.y() - aControl->height() - frame.height());
    // Too far right, the pop-up is pulled back until its right side meets the edge of the area.
    if (at.x() + frame.width() > area.right())
        at.setX(area.right() - frame.width());
    PlaceWindowOnScreen(*aForm, at);
}

TArvTimerEditOneForm::TArvTimerEditOneForm(QWidget* aOwner, std::function<TDateTime()> aNow)
    : QWidget(aOwner), now(std::move(aNow))
{
    setObjectName(QStringLiteral("ArvTimerEditOneForm"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    NrPanel = NamedComponent(new QLabel(this), "NrPanel");
    NrPanel->setFixedWidth(32);
    NrPanel->setAlignment(Qt::AlignCenter);
    NrPanel->setAutoFillBackground(true);
    EditPanel = NamedComponent(new QWidget(this), "EditPanel");
    EditPanel->setAutoFillBackground(true);
    row->addWidget(NrPanel);
    row->addWidget(EditPanel, 1);
    auto* edits = new QHBoxLayout(EditPanel);
    edits->setContentsMargins(3, 2, 3, 2);
    cbEnabled = NamedComponent(new QCheckBox(EditPanel), "cbEnabled");
    cbxMode = NamedComponent(new QComboBox(EditPanel), "cbxMode");
    // The position in this list is the entry's Type: cbxModeChange stores the index and SetData
    // selects by it, so "#Sunday" is 1 and "#Daily" is 8. Reordering the items would change what
    // existing entries mean.
    for (const char* key :
         {"#Date", "#Sunday", "#Monday", "#Tuesday", "#Wednesday", "#Thursday", "#Friday", "#Saturday", "#Daily"})
        cbxMode->addItem(QString::fromLatin1(key));
    cbxMode->setEnabled(false);
    edStartDate = RowEdit(EditPanel, "edStartDate", 90, "#HintDateEdit");
    edStartTime = RowEdit(EditPanel, "edStartTime", 70, "#HintTimeEdit");
    edStopDate = RowEdit(EditPanel, "edStopDate", 90, "#HintDateEdit");
    edStopTime = RowEdit(EditPanel, "edStopTime", 70, "#HintTimeEdit");
    edFileName = RowEdit(EditPanel, "edFileName", 0, nullptr);
    // A new entry's name shows whole.
    constexpr int EditFrame = 12;
    edFileName->setMinimumWidth(edFileName->fontMetrics().horizontalAdvance(DefaultTimerFileName) + EditFrame);
    cbxTyp = NamedComponent(new QComboBox(EditPanel), "cbxTyp");
    cbxTyp->addItem(QStringLiteral("#Soundcard"));
    cbxTyp->addItem(QStringLiteral("#InternetRadioStream"));
    edURL = RowEdit(EditPanel, "edURL", 0, nullptr);
    edURL->setMinimumWidth(100);
    // EnableEdits leaves this edit alone, so it is enabled once here and merely shown or hidden
    // afterwards.
    edURL->setEnabled(true);
    edURL->hide();
    // A repeating entry's rows hide their dates but keep the times under their headings.
    for (QWidget* w : {edStartDate, edStopDate}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    // The file name and the URL share the spare width; the other controls keep their own.
    for (QWidget* w : std::initializer_list<QWidget*>{cbEnabled, cbxMode, edStartDate, edStartTime, edStopDate,
                                                      edStopTime, edFileName, cbxTyp, edURL})
        edits->addWidget(w, w == edFileName || w == edURL ? 1 : 0);

    // Clicks, keys and focus changes go to the child controls and not to the row, so the row has
    // to watch them through a filter.
    for (QObject* o : std::initializer_list<QObject*>{NrPanel, EditPanel, cbEnabled, cbxMode, edStartDate, edStartTime,
                                                      edStopDate, edStopTime, edFileName, cbxTyp, edURL})
        o->installEventFilter(this);
    // clicked is not emitted by setChecked, so SetData can set the box without running the
    // handler. The change signals below do fire when code sets a value, which is why their
    // handlers test the editing flag.
    connect(cbEnabled, &QCheckBox::clicked, this, &TArvTimerEditOneForm::cbEnabledClick);
    connect(cbxMode, &QComboBox::currentIndexChanged, this, &TArvTimerEditOneForm::cbxModeChange);
    connect(edStartDate, &QLineEdit::textChanged, this, [this] { edTimeChange(true); });
    connect(edStartTime, &QLineEdit::textChanged, this, [this] { edTimeChange(true); });
    connect(edStopDate, &QLineEdit::textChanged, this, [this] { edTimeChange(false); });
    connect(edStopTime, &QLineEdit::textChanged, this, [this] { edTimeChange(false); });
    connect(edFileName, &QLineEdit::textChanged, this, &TArvTimerEditOneForm::edFileNameChange);
    connect(cbxTyp, &QComboBox::currentIndexChanged, this, &TArvTimerEditOneForm::cbxTypChange);
    connect(edURL, &QLineEdit::textChanged, this, &TArvTimerEditOneForm::edURLChange);

    texts = new TTxtRscAdapter(this, "arvtimer.txr");
    // Kept so that edURLChange can tell the untouched prompt from an address the user typed.
    urlPrompt = texts->Text("PleaseEnterURL");
    SetActive(false);
}

void TArvTimerEditOneForm::SetNr(int aNr) { NrPanel->setText(QString::number(aNr)); }

bool TArvTimerEditOneForm::Ok() const
{
    return startDateOk && startTimeOk && stopDateOk && stopTimeOk && fileNameOk && urlOk;
}

void TArvTimerEditOneForm::Changed()
{
    if (!changeSuspended && OnChange)
        OnChange();
}

// Keeps the pointer and not a copy, so aData must be non-null and stay where it is while the row
// is in use. WorkDir and OnInvalid have to be set beforehand, because the file name is checked
// against them here.
void TArvTimerEditOneForm::SetData(TArvTimerData* aData)
{
    data = aData;
    changeSuspended = true;
    startDateOk = startTimeOk = stopDateOk = stopTimeOk = fileNameOk = urlOk = true;
    // Without this, filling the first edit would run edTimeChange and combine the new entry's date
    // with the time still shown from the previous one.
    editing = false;
    cbEnabled->setChecked(data->Enabled);
    // A Type beyond the list shows as the last item, for example 9 as index 8; the entry itself
    // keeps its value.
    cbxMode->setCurrentIndex(std::min<int>(data->Type, cbxMode->count() - 1));
    const bool once = data->Type == TimerTypeOnce;
    edStartDate->setText(once ? QString::fromStdString(DateText(data->Start)) : QString());
    edStopDate->setText(once ? QString::fromStdString(DateText(data->Stop)) : QString());
    edStartDate->setVisible(once);
    edStopDate->setVisible(once);
    edStartTime->setText(QString::fromStdString(TimeText(data->Start)));
    edStopTime->setText(QString::fromStdString(TimeText(data->Stop)));
    edFileName->setText(QString::fromStdString(data->FileName));
    for (QLineEdit* e : {edStartDate, edStopDate, edStartTime, edStopTime, edFileName, edURL})
        SetEditOk(e, true);
    EnableEdits();
    edURL->setText(QString::fromStdString(data->URL));
    // An entry has no separate field for its source: a non-empty URL means a stream, an empty one
    // the sound card.
    cbxTyp->setCurrentIndex(data->URL.empty() ? 0 : 1);
    edURL->setVisible(!data->URL.empty());
    editing = cbEnabled->isChecked();
    // The handlers were held off while the edits were filled, so a stored name that is not valid
    // has to be found here. It is reported through OnInvalid, as Changed() is still suspended.
    if (!ValidTimerFileName(data->FileName, WorkDir)) {
        fileNameOk = false;
        SetEditOk(edFileName, false);
        if (OnInvalid)
            OnInvalid();
    }
    changeSuspended = false;
}

void TArvTimerEditOneForm::EnableEdits()
{
    const bool on = cbEnabled->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{cbxMode, edStartTime, edStopTime, edFileName})
        w->setEnabled(on);
    // Dates can be edited for a one-time entry alone; repeating ones have just times.
    const bool dates = on && cbxMode->currentIndex() == TimerTypeOnce;
    edStartDate->setEnabled(dates);
    edStopDate->setEnabled(dates);
}

void TArvTimerEditOneForm::cbEnabledClick()
{
    EnableEdits();
    editing = cbEnabled->isChecked();
    data->Enabled = editing;
    Changed();
}

// Switches between one-time and repeating, converting the stored start and stop to match. A
// negative index, which Qt sends when nothing is selected, is ignored.
void TArvTimerEditOneForm::cbxModeChange(int aIndex)
{
    if (!editing || aIndex < 0)
        return;
    data->Type = uint8_t(aIndex);
    // Held off so that changing the date edits does not run edTimeChange and report every step;
    // Changed() is called once at the end.
    editing = false;
    const bool once = aIndex == TimerTypeOnce;
    if (once) {
        // The dates shown are also the entry's: a one-time entry never keeps a time of day alone.
        const QString today = QString::fromStdString(DateText(now()));
        edStartDate->setText(today);
        edStopDate->setText(today);
        data->Start = DateOf(now()) + TimeOfDay(data->Start);
        data->Stop = DateOf(now()) + TimeOfDay(data->Stop);
    } else {
        edStartDate->clear();
        edStopDate->clear();
        // A repeating entry carries no date. One starting on 3 May at 20:15 keeps 20:15 alone, and
        // switching back to one-time puts it on today's date, not on 3 May.
        data->Start = TimeOfDay(data->Start);
        data->Stop = TimeOfDay(data->Stop);
    }
    edStartDate->setVisible(once);
    edStopDate->setVisible(once);
    edStartDate->setEnabled(once);
    edStopDate->setEnabled(once);
    // The dates have just been set or hidden, so an earlier red date must not go on holding Ok()
    // at false.
    startDateOk = stopDateOk = true;
    SetEditOk(edStartDate, true);
    SetEditOk(edStopDate, true);
    editing = true;
    Changed();
}

// Serves the date and the time edit of one end together, reading both again on each change.
void TArvTimerEditOneForm::edTimeChange(bool aStart)
{
    if (!editing)
        return;
    QLineEdit* dateEdit = aStart ? edStartDate : edStopDate;
    QLineEdit* timeEdit = aStart ? edStartTime : edStopTime;
    bool& dateOk = aStart ? startDateOk : stopDateOk;
    bool& timeOk = aStart ? startTimeOk : stopTimeOk;
    TDateTime& value = aStart ? data->Start : data->Stop;
    TDateTime date = DateOf(value), time = TimeOfDay(value);
    // The date edits of a repeating entry are hidden and empty, so their text is not parsed and
    // counts as good.
    if (data->Type != TimerTypeOnce) {
        date = 0;
        dateOk = true;
    } else {
        dateOk = ParseDateText(dateEdit->text().toStdString(), date);
        if (!dateOk)
            date = DateOf(value);
    }
    SetEditOk(dateEdit, dateOk);
    timeOk = ParseTimeText(timeEdit->text().toStdString(), time);
    if (!timeOk)
        time = TimeOfDay(value);
    SetEditOk(timeEdit, timeOk);
    // While either edit is red the entry keeps its last good value. If the time does not parse
    // while the date is changed to 3 May, nothing is stored; once the time reads 21:00, 3 May
    // 21:00 goes in whole.
    if (dateOk && timeOk)
        value = date + time;
    Changed();
}

void TArvTimerEditOneForm::edFileNameChange()
{
    if (!editing)
        return;
    // Unlike a date or time, the name is stored even when it is not valid; the flag then makes
    // Ok() false.
    data->FileName = edFileName->text().trimmed().toStdString();
    fileNameOk = ValidTimerFileName(data->FileName, WorkDir);
    SetEditOk(edFileName, fileNameOk);
    Changed();
}

void TArvTimerEditOneForm::edFileNameDblClick()
{
    const QString workDir = QString::fromStdString(WorkDir);
    // Starts in the folder of the last chosen file, or in the work directory if none was chosen
    // yet.
    const QString folder = lastChosenFile.isEmpty() ? workDir : QFileInfo(lastChosenFile).absolutePath();
    QString name = edFileName->text().trimmed();
    if (name.isEmpty())
        name = QString::fromLatin1(DefaultTimerFileName);
    // Nothing is written here, so choosing an existing file needs no question about replacing it.
    const QString chosen = QFileDialog::getSaveFileName(this, QString(), folder + "/" + name, QString(), nullptr,
                                                        QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return;
    lastChosenFile = chosen;
    const QFileInfo info(chosen);
    const bool inWorkDir = !workDir.isEmpty() && QFileInfo(workDir).absoluteFilePath() == info.absolutePath();
    // A file directly in the work directory is entered by name alone: with /rec as that directory,
    // /rec/a.wav becomes a.wav, while /rec/sub/a.wav keeps its full path. Setting the text runs
    // edFileNameChange, which stores and checks it.
    edFileName->setText(inWorkDir ? info.fileName() : chosen);
}

void TArvTimerEditOneForm::cbxTypChange(int aIndex)
{
    if (!editing)
        return;
    const bool stream = aIndex == 1;
    edURL->setVisible(stream);
    if (stream) {
        if (edURL->text().trimmed().isEmpty())
            edURL->setText(urlPrompt);
    } else {
        edURL->clear();
        urlOk = true;
    }
    // Called directly because textChanged stays silent when the text was already the same, for
    // instance when an empty URL is cleared; the entry and the owner must still learn of the
    // change.
    edURLChange();
}

void TArvTimerEditOneForm::edURLChange()
{
    if (!editing)
        return;
    const QString url = edURL->text().trimmed();
    data->URL = url.toStdString();
    // For a stream, the prompt, an empty text and a leading '-' are refused; with the sound card
    // selected the URL does not matter.
    urlOk = cbxTyp->currentIndex() == 0 || (url != urlPrompt && !url.isEmpty() && !url.startsWith('-'));
    // Must be emptied, or SetData would show the entry as a stream next time.
    if (cbxTyp->currentIndex() == 0)
        data->URL.clear();
    SetEditOk(edURL, urlOk);
    Changed();
}

// Sets just the flag and the colours. The callbacks are left to eventFilter, so an owner can call
// this without being called back.
void TArvTimerEditOneForm::SetActive(bool aActive)
{
    active = aActive;
    const QPalette base = QApplication::palette();
    for (QWidget* panel : {static_cast<QWidget*>(NrPanel), EditPanel}) {
        QPalette p = panel->palette();
        p.setColor(QPalette::Window, base.color(aActive ? QPalette::Highlight : QPalette::Button));
        p.setColor(QPalette::WindowText, aActive ? base.color(QPalette::HighlightedText) : QColor(Qt::black));
        panel->setPalette(p);
    }
}

// The chosen date goes into the edit and not into the entry: the text change runs edTimeChange,
// which checks and stores it. Cancel leaves the edit as it was.
void TArvTimerEditOneForm::OpenCalendar(QLineEdit* aEdit)
{
    if (!editing)
        return;
    TArvTimerEditDateForm calendar(this);
    TDateTime date = DateOf(now());
    ParseDateText(aEdit->text().toStdString(), date);
    calendar.SetDate(date);
    PlaceBelowControl(&calendar, aEdit);
    if (calendar.exec() == QDialog::Accepted)
        aEdit->setText(QString::fromStdString(DateText(calendar.Date())));
}

// Works as OpenCalendar does, with the time of day; the clock also gets the row's time source.
void TArvTimerEditOneForm::OpenClock(QLineEdit* aEdit)
{
    if (!editing)
        return;
    TArvTimerEditTimeForm clock(this, now);
    TDateTime time = TimeOfDay(now());
    ParseTimeText(aEdit->text().toStdString(), time);
    clock.SetTime(time);
    PlaceBelowControl(&clock, aEdit);
    if (clock.exec() == QDialog::Accepted)
        aEdit->setText(QString::fromStdString(TimeText(clock.Time())));
}

bool TArvTimerEditOneForm::DateEdit(const QObject* aObject) const
{
    return aObject == edStartDate || aObject == edStopDate;
}

bool TArvTimerEditOneForm::TimeEdit(const QObject* aObject) const
{
    return aObject == edStartTime || aObject == edStopTime;
}

bool TArvTimerEditOneForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    switch (aEvent->type()) {
    case QEvent::FocusIn:
    case QEvent::MouseButtonPress:
        // A click can bring both a press and a focus change; testing the flag makes OnActivate run
        // once for the two.
        if (!active) {
            SetActive(true);
            if (OnActivate)
                OnActivate(this);
        }
        break;
    case QEvent::FocusOut:
        // Moving between controls of the same row keeps it active; it is given up when the focus
        // goes elsewhere or nowhere.
        if (!isAncestorOf(QApplication::focusWidget()) && active) {
            SetActive(false);
            if (OnDeactivate)
                OnDeactivate();
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (DateEdit(aWatched))
            OpenCalendar(static_cast<QLineEdit*>(aWatched));
        else if (TimeEdit(aWatched))
            OpenClock(static_cast<QLineEdit*>(aWatched));
        else if (aWatched == edFileName)
            edFileNameDblClick();
        else
            break;
        return true;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(aEvent);
        // Escape ends here even without a handler, so it does not travel on to the surrounding
        // dialog, which would close on it.
        if (key->key() == Qt::Key_Escape) {
            if (OnEscape)
                OnEscape();
            return true;
        }
        if (!DateEdit(aWatched) && !TimeEdit(aWatched))
            break;
        auto* edit = static_cast<QLineEdit*>(aWatched);
        if (key->key() == Qt::Key_Space) {
            if (DateEdit(aWatched))
                OpenCalendar(edit);
            else
                OpenClock(edit);
            return true;
        }
        // Only what would put characters in is sifted: the keys that move, select or delete stay
        // the edit's, so that a date or a time can be typed over.
        if (key->matches(QKeySequence::Paste))
            return true;
        const QString text = key->text();
        const QChar separator = DateEdit(aWatched) ? QChar('-') : QChar(':');
        // Ctrl combinations such as copy pass through, but Ctrl with Alt does not count as a
        // shortcut, since AltGr can arrive that way and type a character.
        const bool shortcut = (key->modifiers() & Qt::ControlModifier) && !(key->modifiers() & Qt::AltModifier);
        const bool typesCharacter = !shortcut && text.size() == 1 && text[0].isPrint();
        // True drops the key. A date edit takes 5 and '-' but not ':' or 'a'; a time edit takes
        // ':' instead of '-'. Backspace and the arrows yield no printable character and so reach
        // the edit.
        return typesCharacter && !text[0].isDigit() && text[0] != separator;
    }
    default:
        break;
    }
    return QWidget::eventFilter(aWatched, aEvent);
}
