/*
 * Edits a list of timer entries, one row widget each, together with the settings common to all of
 * them. SetRequest supplies the list and fills the fields, the first show queues StartTimerTimer
 * to build the rows, and Settings reads the fields back. Row i always shows list entry i, so code
 * that adds or deletes must change both sides. The scroll bar's value is the selected row, and
 * RowsChanged brings the bar, the visible rows and the buttons up to date. Adding and deleting act
 * on the list at once, without waiting for OK.
 */
#include "recorder/ArvTimerEdit.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "recorder/ArvTimerEditOne.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int RowHeight = 30;
constexpr std::array<const char*, 6> ColumnKeys{"#Nr", "#Enabled", "#Type", "#Start", "#Stop", "#FileName"};
// The first item, "---", stands for no choice and is read back as 0.
constexpr const char* Frequencies[] = {"---",   "8000",  "11025", "16000", "22050",  "24000", "32000",
                                       "44100", "48000", "88200", "96000", "176400", "192000"};
constexpr const char* Bitrates[] = {"---", "32",  "40",  "48",  "56",  "64",  "80", "96",
                                    "112", "128", "160", "192", "224", "256", "320"};

// toInt gives 0 for text that is not a number, which is how "---" becomes 0.
int SelectedNumber(const QComboBox* aBox) { return aBox->currentText().toInt(); }

// A value that is not in the box falls back to "---": for 12345 findText returns -1, and max(-1,
// 0) selects item 0. Zero and negative values skip the search. The match is on the whole text, so
// 800 does not find 8000.
void SelectTimerNumber(QComboBox* aBox, int aValue)
{
    const int found = aValue > 0 ? aBox->findText(QString::number(aValue)) : -1;
    aBox->setCurrentIndex(std::max(found, 0));
}

}   // namespace

// The clock is passed in and handed on to the rows; new entries and the search for old ones read
// the time only through it.
TArvTimerEditForm::TArvTimerEditForm(QWidget* aOwner, std::function<TDateTime()> aNow)
    : QDialog(aOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      now(std::move(aNow))
{
    setObjectName(QStringLiteral("ArvTimerEditForm"));
    setWindowTitle(QStringLiteral("#ArvTimerEditFormCaption"));
    auto* column = new QVBoxLayout(this);

    // The headings are placed over a row's fields once the texts are in (LineUpColumnLabels).
    TopPanel = NamedComponent(new QWidget(this), "TopPanel");
    for (size_t i = 0; i < ColumnLabels.size(); ++i)
        ColumnLabels[i] = new QLabel(QString::fromLatin1(ColumnKeys[i]), TopPanel);
    column->addWidget(TopPanel);
    auto* middle = new QHBoxLayout;
    TimerSubPanel = NamedComponent(new QWidget(this), "TimerSubPanel");
    TimerSubPanel->setMinimumSize(600, 6 * RowHeight);
    // The number of visible rows depends on the height of this panel and not on that of the
    // dialog, so its own resize events are watched.
    TimerSubPanel->installEventFilter(this);
    ScrollBar = NamedComponent(new QScrollBar(Qt::Vertical, this), "ScrollBar");
    ScrollBar->setPageStep(10);
    middle->addWidget(TimerSubPanel, 1);
    middle->addWidget(ScrollBar);
    column->addLayout(middle, 1);

    auto* rowButtons = new QHBoxLayout;
    BtnAdd = NamedComponent(new QPushButton(QStringLiteral("#Add"), this), "BtnAdd");
    BtnDelete = NamedComponent(new QPushButton(QStringLiteral("#Delete"), this), "BtnDelete");
    BtnDeleteAll = NamedComponent(new QPushButton(QStringLiteral("#DeleteAll"), this), "BtnDeleteAll");
    BtnDeleteOld = NamedComponent(new QPushButton(QStringLiteral("#DeleteAllOld"), this), "BtnDeleteOld");
    for (QPushButton* b : {BtnAdd, BtnDelete, BtnDeleteAll, BtnDeleteOld})
        rowButtons->addWidget(b);
    rowButtons->addStretch();
    column->addLayout(rowButtons);

    auto* bottom = new QGridLayout;
    cbEnable = NamedComponent(new QCheckBox(QStringLiteral("#EnableTimerControl"), this), "cbEnable");
    bottom->addWidget(cbEnable, 0, 0, 1, 2);
    bottom->addWidget(new QLabel(QStringLiteral("#HintEnableTimerControl"), this), 0, 2, 1, 4);
    bottom->addWidget(new QLabel(QStringLiteral("#FileFormat"), this), 1, 0);
    rbWav = NamedComponent(new QRadioButton(QStringLiteral("WAV"), this), "rbWav");
    rbARV = NamedComponent(new QRadioButton(QStringLiteral("ARV"), this), "rbARV");
    rbMP3 = NamedComponent(new QRadioButton(QStringLiteral("MP3"), this), "rbMP3");
    auto* formats = new QHBoxLayout;
    for (QRadioButton* rb : {rbWav, rbARV, rbMP3})
        formats->addWidget(rb);
    bottom->addLayout(formats, 1, 1);
    bottom->addWidget(new QLabel(QStringLiteral("#FilePrefix"), this), 1, 2);
    edPrefix = NamedComponent(new QLineEdit(this), "edPrefix");
    bottom->addWidget(edPrefix, 1, 3);
    bottom->addWidget(new QLabel(QStringLiteral("#Frequency"), this), 2, 0);
    coBoxFrequency = NamedComponent(new QComboBox(this), "coBoxFrequency");
    for (const char* f : Frequencies)
        coBoxFrequency->addItem(QString::fromLatin1(f));
    bottom->addWidget(coBoxFrequency, 2, 1);
    BitrateLabel = NamedComponent(new QLabel(QStringLiteral("#Bitrate"), this), "BitrateLabel");
    coBoxBitrate = NamedComponent(new QComboBox(this), "coBoxBitrate");
    for (const char* b : Bitrates)
        coBoxBitrate->addItem(QString::fromLatin1(b));
    bottom->addWidget(BitrateLabel, 2, 2);
    bottom->addWidget(coBoxBitrate, 2, 3);
    cbStereo = NamedComponent(new QCheckBox(QStringLiteral("Stereo"), this), "cbStereo");
    bottom->addWidget(cbStereo, 2, 4);
    cbStreamerVisible = NamedComponent(new QCheckBox(QStringLiteral("#StreamerVisible"), this), "cbStreamerVisible");
    cbStreamerVisible->setChecked(true);
    bottom->addWidget(cbStreamerVisible, 3, 0, 1, 2);
    bottom->addWidget(new QLabel(QStringLiteral("#StreamerPreliminary"), this), 3, 2);
    sedStreamerPreliminary = NamedComponent(new QSpinBox(this), "sedStreamerPreliminary");
    sedStreamerPreliminary->setRange(0, MaxStreamerPreliminary);
    bottom->addWidget(sedStreamerPreliminary, 3, 3);
    bottom->addWidget(new QLabel(QStringLiteral("#Seconds"), this), 3, 4);
    column->addLayout(bottom);

    auto* okRow = new QHBoxLayout;
    BtnOk = NamedComponent(new QPushButton(QStringLiteral("#Ok"), this), "BtnOk");
    BtnCancel = NamedComponent(new QPushButton(QStringLiteral("#Cancel"), this), "BtnCancel");
    BtnOk->setDefault(true);
    okRow->addStretch();
    okRow->addWidget(BtnOk);
    okRow->addWidget(BtnCancel);
    column->addLayout(okRow);

    connect(BtnAdd, &QPushButton::clicked, this, &TArvTimerEditForm::BtnAddClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TArvTimerEditForm::BtnDeleteClick);
    connect(BtnDeleteAll, &QPushButton::clicked, this, &TArvTimerEditForm::BtnDeleteAllClick);
    connect(BtnDeleteOld, &QPushButton::clicked, this, &TArvTimerEditForm::BtnDeleteOldClick);
    connect(BtnOk, &QPushButton::clicked, this, &TArvTimerEditForm::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // valueChanged also comes from setValue in code; the scrolling flag tells those calls from the
    // user's.
    connect(ScrollBar, &QScrollBar::valueChanged, this, &TArvTimerEditForm::ScrollBarChange);
    const std::pair<QRadioButton*, const char*> extensions[] = {{rbWav, "wav"}, {rbARV, "arv"}, {rbMP3, "mp3"}};
    for (const auto& [button, ext] : extensions)
        connect(button, &QRadioButton::clicked, this, [this, ext = ext] {
            SetDefaultExt(ext);
            coBoxFrequencyChange();
        });
    connect(coBoxFrequency, &QComboBox::currentIndexChanged, this, &TArvTimerEditForm::coBoxFrequencyChange);

    // The order matters: the labels are measured with their final texts, the format is set before
    // coBoxFrequencyChange reads the MP3 button, and the minimum size is taken when captions and
    // panel width are settled.
    texts = new TTxtRscAdapter(this, "arvtimer.txr");
    LineUpColumnLabels();
    SetDefaultExt("wav");
    coBoxFrequencyChange();
    setMinimumSize(sizeHint());
}

void TArvTimerEditForm::LineUpColumnLabels()
{
    // A row made for the measure only, laid out as the rows will be; the panel is as wide as
    // such a row wants to be, so that a new entry's whole file name shows.
    TArvTimerEditOneForm probe(TimerSubPanel, now);
    TimerSubPanel->setMinimumWidth(std::max(TimerSubPanel->minimumWidth(), probe.sizeHint().width()));
    probe.setGeometry(0, 0, TimerSubPanel->minimumWidth(), RowHeight);
    // Layouts normally run later, from the event loop. Without activating both here, the field
    // positions read below would not be the final ones.
    probe.layout()->activate();
    probe.EditPanel->layout()->activate();
    const auto left = [&](const QWidget* aField) { return aField->mapTo(&probe, QPoint(0, 0)).x(); };
    const auto right = [&](const QWidget* aField) { return left(aField) + aField->width(); };
    for (QLabel* label : ColumnLabels)
        label->adjustSize();
    // The number heading gets a margin of 2, Enabled is centred over its box, Type ends where its
    // field ends, and the rest start with their fields. Centring may go left of the box: a box 20
    // wide at 40 and a label 50 wide give 40 + (20 - 50) / 2 = 25.
    const std::array<int, 6> x{left(probe.NrPanel) + 2,
                               left(probe.cbEnabled) + (probe.cbEnabled->width() - ColumnLabels[1]->width()) / 2,
                               right(probe.cbxMode) - ColumnLabels[2]->width(),
                               left(probe.edStartTime),
                               left(probe.edStopTime),
                               left(probe.edFileName)};
    int height = 0;
    for (size_t i = 0; i < ColumnLabels.size(); ++i) {
        ColumnLabels[i]->move(std::max(0, x[i]), 0);
        height = std::max(height, ColumnLabels[i]->height());
    }
    // The headings are moved by hand and are in no layout, so the panel would not learn its height
    // from them.
    TopPanel->setFixedHeight(height);
}

// The rows are freed here and not left to Qt's deletion of child widgets, so that no entry keeps a
// pointer to a deleted editor. The list must therefore still exist at this point.
TArvTimerEditForm::~TArvTimerEditForm() { FreeRows(); }

void TArvTimerEditForm::FreeRows()
{
    for (TArvTimerEditOneForm* row : rows) {
        if (row->Data())
            row->Data()->Editor = nullptr;
        delete row;
    }
    rows.clear();
}

// To be called before the dialog is shown. The rows are built only once, so a later call with
// another list would change the fields and the rows' work folder but not the rows themselves.
void TArvTimerEditForm::SetRequest(const TArvTimerEditRequest& aRequest)
{
    list = aRequest.List;
    workDir = aRequest.WorkDir;
    const TArvTimerSettings& s = aRequest.Settings;
    cbEnable->setChecked(s.Enabled);
    SetDefaultExt(s.DefaultExt);
    edPrefix->setText(QString::fromStdString(s.Prefix));
    SetFrequency(s.Frequency);
    SetKBPS(s.KBPS);
    cbStereo->setChecked(s.Stereo);
    cbStreamerVisible->setChecked(s.StreamerVisible);
    SetStreamerPreliminary(s.StreamerPreliminary);
    for (TArvTimerEditOneForm* row : rows)
        row->WorkDir = workDir;
}

// The extension comes from defaultExt and not from the radio buttons. Frequency and KBPS are 0
// when "---" is chosen.
TArvTimerSettings TArvTimerEditForm::Settings() const
{
    TArvTimerSettings s;
    s.Enabled = cbEnable->isChecked();
    s.DefaultExt = defaultExt;
    s.Prefix = edPrefix->text().trimmed().toStdString();
    s.Frequency = Frequency();
    s.KBPS = KBPS();
    s.Stereo = cbStereo->isChecked();
    s.StreamerVisible = cbStreamerVisible->isChecked();
    s.StreamerPreliminary = sedStreamerPreliminary->value();
    return s;
}

// The text is stored as given and lowered only for the comparison, so "MP3" selects the MP3 button
// but is returned as "MP3". An unknown extension is kept too and leaves the buttons as they are.
void TArvTimerEditForm::SetDefaultExt(const std::string& aExt)
{
    defaultExt = aExt;
    const QString ext = QString::fromStdString(aExt).toLower();
    if (ext == "wav")
        rbWav->setChecked(true);
    else if (ext == "arv")
        rbARV->setChecked(true);
    else if (ext == "mp3")
        rbMP3->setChecked(true);
}

void TArvTimerEditForm::SetFrequency(int aHz) { SelectTimerNumber(coBoxFrequency, aHz); }
void TArvTimerEditForm::SetKBPS(int aKbps) { SelectTimerNumber(coBoxBitrate, aKbps); }
int TArvTimerEditForm::Frequency() const { return SelectedNumber(coBoxFrequency); }
int TArvTimerEditForm::KBPS() const { return SelectedNumber(coBoxBitrate); }

void TArvTimerEditForm::SetStreamerPreliminary(int aSeconds)
{
    sedStreamerPreliminary->setValue(std::clamp(aSeconds, 0, MaxStreamerPreliminary));
}

int TArvTimerEditForm::Position() const { return ScrollBar->value(); }

void TArvTimerEditForm::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    // Queued, so the rows are built after the show event has been handled.
    if (!rowsBuilt)
        QMetaObject::invokeMethod(this, &TArvTimerEditForm::StartTimerTimer, Qt::QueuedConnection);
}

void TArvTimerEditForm::StartTimerTimer()
{
    // Checked again here, because a second queued call or BtnAddClick may have built the rows
    // already. Without a list the flag stays down, so a later call can still build them.
    if (rowsBuilt || !list)
        return;
    rowsBuilt = true;
    for (int i = 0; i < list->Count(); ++i)
        AddRow(i);
    // Five entries give the range 0 to 4 with the first selected; an empty list gives 0 to 0.
    RowsChanged(std::max(list->Count() - 1, 0), 0);
    // SetRequest may have changed the format without the button's clicked signal, so the bitrate
    // fields are brought into line here.
    coBoxFrequencyChange();
}

// The index counts for both the list and the rows, and the entry must already be in the list.
// Entry and row then point to each other; FreeRows undoes the entry's side.
void TArvTimerEditForm::AddRow(int aIndex)
{
    auto* row = new TArvTimerEditOneForm(TimerSubPanel, now);
    row->WorkDir = workDir;
    row->OnActivate = [this](TArvTimerEditOneForm* r) { RowActivated(r); };
    row->OnChange = [this] { UpdateOkButton(); };
    row->OnInvalid = [this] { UpdateOkButton(); };
    row->OnEscape = [this] { reject(); };
    row->setGeometry(0, 0, TimerSubPanel->width(), RowHeight);
    row->SetNr(aIndex + 1);
    TArvTimerData* entry = list->Items(aIndex);
    row->SetData(entry);
    entry->Editor = row;
    rows.insert(rows.begin() + aIndex, row);
}

void TArvTimerEditForm::RowActivated(TArvTimerEditOneForm* aRow)
{
    const auto found = std::find(rows.begin(), rows.end(), aRow);
    if (found == rows.end())
        return;
    // The bar only follows the row the user has entered. With the flag up ScrollBarChange returns
    // at once, and no row is moved under the mouse or cursor.
    scrolling = true;
    ScrollBar->setValue(int(found - rows.begin()));
    scrolling = false;
    for (TArvTimerEditOneForm* row : rows)
        if (row != aRow)
            row->SetActive(false);
}

// An empty list passes, as all_of is true for no rows, so OK is enabled after everything was
// deleted.
void TArvTimerEditForm::UpdateOkButton()
{
    // Every row counts, also those scrolled out of view: OK must never keep an entry half typed.
    BtnOk->setEnabled(std::all_of(rows.begin(), rows.end(), [](const TArvTimerEditOneForm* r) { return r->Ok(); }));
}

// Setting the range may already shift the value and emit valueChanged. The flag hides such steps,
// so the caller must lay out the rows afterwards, as RowsChanged does.
void TArvTimerEditForm::SetScroll(int aMaximum, int aPosition)
{
    scrolling = true;
    ScrollBar->setRange(0, aMaximum);
    ScrollBar->setValue(aPosition);
    scrolling = false;
}

// Shows as many rows as fit and moves the window no further than needed to keep the selected row
// in view. At a height of 180 with 10 rows, n is 6: from first 0, position 7 gives first 2 and
// shows rows 2 to 7; going back to position 1 gives first 1. The limit count - n closes the gap at
// the end after deletions.
void TArvTimerEditForm::ScrollBarChange()
{
    if (scrolling)
        return;
    const int count = int(rows.size());
    // At least one row is shown even when the panel is lower than a row.
    const int n = count == 0 ? 0 : std::max(TimerSubPanel->height() / RowHeight, 1);
    const int position = ScrollBar->value();
    int first = std::min({firstShown, count - n, position});
    first = std::max(first, 0);
    if (position >= first + n)
        first = std::max(position - n + 1, 0);
    firstShown = first;
    for (int i = 0; i < count; ++i) {
        TArvTimerEditOneForm* row = rows[size_t(i)];
        const bool shown = i >= first && i < first + n;
        row->setVisible(shown);
        if (shown)
            row->setGeometry(0, RowHeight * (i - first), TimerSubPanel->width(), RowHeight);
        row->SetActive(i == position);
    }
}

void TArvTimerEditForm::RowsChanged(int aMaximum, int aPosition)
{
    SetScroll(aMaximum, aPosition);
    ScrollBarChange();
    UpdateEnableBox();
    UpdateOkButton();
}

// The box is cleared when the list is empty. Adding an entry enables it again but does not tick
// it.
void TArvTimerEditForm::UpdateEnableBox()
{
    const bool any = list && list->Count() > 0;
    cbEnable->setEnabled(any);
    if (!any)
        cbEnable->setChecked(false);
}

void TArvTimerEditForm::BtnAddClick()
{
    if (!list)
        return;
    // Builds the rows first if they are not there yet; otherwise the later build would make a
    // second row for the new entry.
    StartTimerTimer();
    const TDateTime moment = now();
    // The next full minute, plus 999 ms, so that the entry has not begun when it is saved.
    const double ms = std::round(TimeOfDay(moment) * 86400000.0);
    const double intoMinute = std::fmod(ms, 60000.0);
    TDateTime candidate = moment + (60000.0 - intoMinute + 999.0) / 86400000.0;
    // Moves the candidate behind the starts and stops already in the list. A repeating entry
    // counts with its time of day on the candidate's date: with a candidate of 10:16 and a daily
    // entry from 20:00 to 21:00, the new one starts at 21:00.
    for (int i = 0; i < list->Count(); ++i) {
        const TArvTimerData& e = *list->Items(i);
        TDateTime s = e.Start, stop = e.Stop;
        if (e.Type != TimerTypeOnce) {
            s = DateOf(candidate) + TimeOfDay(s);
            stop = DateOf(candidate) + TimeOfDay(stop);
        }
        candidate = std::max({candidate, s, stop});
    }
    // 1/1440 of a day makes the new entry one minute long.
    const int index = list->Add(DefaultTimerFileName, TimerTypeOnce, candidate, candidate + 1.0 / 1440.0, true, {});
    AddRow(index);
    RowsChanged(index, index);
}

void TArvTimerEditForm::BtnDeleteClick()
{
    const int position = ScrollBar->value();
    if (!list || position < 0 || position >= int(rows.size()))
        return;
    // The row goes before the entry it shows, so no row is left pointing to a deleted entry.
    delete rows[size_t(position)];
    rows.erase(rows.begin() + position);
    list->Delete(position);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->SetNr(int(i) + 1);
    const int count = int(rows.size());
    // The selection stays at the same place and so falls on the following entry. Deleting the last
    // of five, position 4, leaves four rows, and the clamp selects 3.
    RowsChanged(std::max(count - 1, 0), std::clamp(position, 0, std::max(count - 1, 0)));
}

void TArvTimerEditForm::BtnDeleteAllClick()
{
    if (!list)
        return;
    // Before Clear, because FreeRows still writes to the entries.
    FreeRows();
    list->Clear();
    firstShown = 0;
    RowsChanged(0, 0);
}

void TArvTimerEditForm::BtnDeleteOldClick()
{
    if (!list)
        return;
    // Read once, so every entry is measured against the same moment however long the deleting
    // takes.
    const TDateTime moment = now();
    // Each deletion shifts the later indexes, so the search begins again from the start. Repeating
    // entries are kept even if their stored stop has passed.
    for (;;) {
        int old = -1;
        for (int i = 0; i < list->Count() && old < 0; ++i)
            if (list->Items(i)->Type == TimerTypeOnce && list->Items(i)->Stop < moment)
                old = i;
        if (old < 0)
            break;
        // Selects the entry found, since BtnDeleteClick deletes whatever row the bar points to.
        SetScroll(ScrollBar->maximum(), old);
        BtnDeleteClick();
    }
}

// A bitrate is asked for only with MP3 and a chosen rate; without a rate the stereo choice has no
// effect either and is greyed.
void TArvTimerEditForm::coBoxFrequencyChange()
{
    const bool set = Frequency() > 0;
    BitrateLabel->setVisible(set && rbMP3->isChecked());
    coBoxBitrate->setVisible(set && rbMP3->isChecked());
    cbStereo->setEnabled(set);
}

void TArvTimerEditForm::BtnOkClick()
{
    const int hz = Frequency();
    // MP3 is accepted here with 32000, 44100 or 48000 Hz, or with no rate chosen: 22050 is refused
    // with MP3 but passes with WAV. After a refusal the dialog stays open with its entries as they
    // were.
    if (rbMP3->isChecked() && hz > 0 && hz != 32000 && hz != 44100 && hz != 48000) {
        QMessageBox::critical(this, windowTitle(), texts->Text("ErrInvalidFrequencyMP3"));
        return;
    }
    // Trimmed as in Settings, so the prefix checked is the one handed back.
    if (!ValidTimerPrefix(edPrefix->text().trimmed().toStdString())) {
        QMessageBox::critical(this, windowTitle(), texts->Text("ErrInvalidPrefix"));
        return;
    }
    accept();
}

void TArvTimerEditForm::resizeEvent(QResizeEvent* aEvent)
{
    QDialog::resizeEvent(aEvent);
    // Hidden rows get the new width too. Which rows are visible is worked out in eventFilter, when
    // the panel itself changes size.
    for (TArvTimerEditOneForm* row : rows)
        row->resize(TimerSubPanel->width(), RowHeight);
}

bool TArvTimerEditForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    // The panel already has its new size when the event arrives, so ScrollBarChange can count the
    // rows that fit. The event is passed on and not consumed.
    if (aWatched == TimerSubPanel && aEvent->type() == QEvent::Resize)
        ScrollBarChange();
    return QDialog::eventFilter(aWatched, aEvent);
}
