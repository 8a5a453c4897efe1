/*
 * Lets the user start a track identifier module, waits for the result file it leaves and turns
 * that into a list of titles and file names. A timer polls the file; a change is parsed into info,
 * which the user then ticks, reorders and renames through the settings in naming. The handlers
 * change one of these two, and Refresh derives numbers and file names again and redraws the views.
 * Two flags keep the form's own updates apart from the user's: filling holds back Refresh and tick
 * handling, and settingsLive lets settings be written only while the form is shown.
 */
#include "trackprocessor/ArvTrkProCDDB.h"

#include "controls/NamedComponent.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/CacheIniFile.h"
#include "trackprocessor/ArvTrackProcessorText.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

const std::string CDDBSection = "Trackprocessor.CDDB";
// A new result, or the start or end of a module, can show up to half a second late.
constexpr int PollIntervalMs = 500;
constexpr int AutostartDelayMs = 100;

// Hands the widget back so that it can be made, named and added to a layout in one expression. The
// text is set only when one is given, and is taken as Latin-1.
template <typename T>
T* Named(T* aWidget, const char* aName, const char* aText = nullptr)
{
    if (aText)
        aWidget->setText(QString::fromLatin1(aText));
    return NamedComponent(aWidget, aName);
}

// Without wrapping, each file name keeps to one line of the memo.
QPlainTextEdit* Memo(QWidget* aParent, const char* aName)
{
    auto* memo = NamedComponent(new QPlainTextEdit(aParent), aName);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    return memo;
}

}   // namespace

// Builds the pages, then the controls they share, then the connections, and calls FormCreate last
// because it fills the widgets and relies on the handlers being connected.
TArvTrkProCDDBForm::TArvTrkProCDDBForm(QWidget* aOwner, std::string aProgramFolder, std::string aConfigFolder)
    : QDialog(aOwner), programFolder(std::move(aProgramFolder)), watch(TrackIdentifierResultFile(aConfigFolder))
{
    setObjectName(QStringLiteral("ArvTrkProCDDBForm"));
    setWindowTitle(QStringLiteral("#Caption"));
    setModal(true);
    resize(560, 440);

    PageControl = NamedComponent(new QTabWidget(this), "PageControl");
    TabStart = BuildStartPage();
    TabTracks = BuildTracksPage();
    TabTrackFileNames = NamedComponent(new QWidget(PageControl), "TabTrackFileNames");
    MemoFileNames = Memo(TabTrackFileNames, "MemoFileNames");
    (new QVBoxLayout(TabTrackFileNames))->addWidget(MemoFileNames);
    TabSettings = BuildSettingsPage();
    PageControl->addTab(TabStart, QStringLiteral("#Start"));
    PageControl->addTab(TabTracks, QStringLiteral("#Tracks"));
    PageControl->addTab(TabTrackFileNames, QStringLiteral("#TrackFileNames"));
    PageControl->addTab(TabSettings, QStringLiteral("#Settings"));

    sedFirstTrack = NamedComponent(new QSpinBox(this), "sedFirstTrack");
    // Set before valueChanged is connected, so the move from the spin box's initial 0 to 1 does
    // not reach naming.
    sedFirstTrack->setRange(1, TrackIdentifierMaxTitles);
    BtnApply = Named(new QPushButton(this), "BtnApply", "#Apply");
    BtnCancel = Named(new QPushButton(this), "BtnCancel", "#Cancel");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Named(new QLabel(this), "lblFirstTrack", "#FirstTrack"));
    bottom->addWidget(sedFirstTrack);
    bottom->addStretch();
    bottom->addWidget(BtnApply);
    bottom->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addLayout(bottom);

    tmrPoll = new QTimer(this);
    tmrPoll->setInterval(PollIntervalMs);
    tmrAutostart = new QTimer(this);
    tmrAutostart->setSingleShot(true);
    tmrAutostart->setInterval(AutostartDelayMs);
    connect(tmrPoll, &QTimer::timeout, this, [this] { PollTimer(); });
    connect(tmrAutostart, &QTimer::timeout, this, [this] { AutostartTimer(); });
    // Adding the first tab already changes the current page, at a time when sedFirstTrack is not
    // made yet. UpdatePageButtons uses that spin box, so the connection must stay below its
    // creation.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { UpdatePageButtons(); });
    connect(sedFirstTrack, &QSpinBox::valueChanged, this, [this](int aValue) {
        naming.FirstTrackNumber = aValue;
        Refresh();
    });
    connect(BtnApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

QWidget* TArvTrkProCDDBForm::BuildStartPage()
{
    auto* page = NamedComponent(new QWidget(PageControl), "TabStart");
    lblStart = Named(new QLabel(page), "lblStart", "#lblStart");
    lblStart->setWordWrap(true);
    lboxModules = NamedComponent(new QListWidget(page), "lboxModules");
    BtnStartManu = Named(new QPushButton(page), "BtnStartManu", "#StartManu");
    BtnNewQuery = Named(new QPushButton(page), "BtnNewQuery", "#NewQuery");
    cbAutoStart = Named(new QCheckBox(page), "cbAutoStart", "#AutoStartSelectedModule");
    // The filter sees the mouse enter the button and shows the start hint.
    BtnStartManu->installEventFilter(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnStartManu);
    buttons->addWidget(BtnNewQuery);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(lblStart);
    layout->addWidget(Named(new QLabel(page), "lblModules", "#lblModules"));
    layout->addWidget(lboxModules, 1);
    layout->addWidget(cbAutoStart);
    layout->addLayout(buttons);
    connect(BtnStartManu, &QPushButton::clicked, this, [this] { BtnStartManuClick(); });
    connect(BtnNewQuery, &QPushButton::clicked, this, [this] { BtnNewQueryClick(); });
    // Reacts to clicks only; a row set by the code, as in AutostartTimer, leaves the stored
    // autostart alone.
    connect(lboxModules, &QListWidget::itemClicked, this, [this] { lboxModulesClick(); });
    connect(cbAutoStart, &QCheckBox::clicked, this, [this] { cbAutoStartClick(); });
    return page;
}

QWidget* TArvTrkProCDDBForm::BuildTracksPage()
{
    auto* page = NamedComponent(new QWidget(PageControl), "TabTracks");
    MemoInfo = Memo(page, "MemoInfo");
    MemoInfo->setMaximumHeight(110);
    lboxTitles = NamedComponent(new QListWidget(page), "lboxTitles");
    BtnUp = Named(new QPushButton(page), "BtnUp", "#Up");
    BtnDown = Named(new QPushButton(page), "BtnDown", "#Down");
    BtnSelectAll = Named(new QPushButton(page), "BtnSelectAll", "#SelectAll");
    BtnSelectNone = Named(new QPushButton(page), "BtnSelectNone", "#SelectNone");
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {BtnUp, BtnDown, BtnSelectAll, BtnSelectNone})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* titles = new QHBoxLayout;
    titles->addWidget(lboxTitles, 1);
    titles->addLayout(buttons);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(MemoInfo);
    layout->addLayout(titles, 1);
    // The signal also fires when ShowInfo sets an item's text or tick. Without the check on
    // filling, each redraw would come back here as a user's tick.
    connect(lboxTitles, &QListWidget::itemChanged, this, [this](QListWidgetItem* aItem) {
        if (!filling)
            TitleTicked(lboxTitles->row(aItem), aItem->checkState() == Qt::Checked);
    });
    connect(BtnUp, &QPushButton::clicked, this, [this] { MoveTitle(-1); });
    connect(BtnDown, &QPushButton::clicked, this, [this] { MoveTitle(1); });
    connect(BtnSelectAll, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(BtnSelectNone, &QPushButton::clicked, this, [this] { SelectAll(false); });
    return page;
}

QWidget* TArvTrkProCDDBForm::BuildSettingsPage()
{
    auto* page = NamedComponent(new QWidget(PageControl), "TabSettings");
    cbFileNameGenerator = Named(new QCheckBox(page), "cbFileNameGenerator", "#FileNameGenerator");
    edFileNameGenerator = NamedComponent(new QLineEdit(page), "edFileNameGenerator");
    edFileNameGenerator->setToolTip(QStringLiteral("#hintFileNameGenerator"));
    BtnDefault = Named(new QPushButton(page), "BtnDefault", "#Default");
    const char* const convertNames[] = {"rbConvertNone", "rbConvertLower", "rbConvertUpper", "rbConvertFirst"};
    const char* const convertTexts[] = {"#ConvertNone", "#ConvertLower", "#ConvertUpper", "#ConvertFirst"};
    auto* convert = new QVBoxLayout;
    // The index is the TCaseConversion value, so the names, the texts and the enum must share one
    // order. Being children of the same page, the radio buttons exclude each other.
    for (size_t i = 0; i < rbConvertChar.size(); ++i) {
        rbConvertChar[i] = Named(new QRadioButton(page), convertNames[i], convertTexts[i]);
        convert->addWidget(rbConvertChar[i]);
        connect(rbConvertChar[i], &QRadioButton::clicked, this, [this, i] { ConvertCharClick(TCaseConversion(i)); });
    }
    cbRemoveArtistFromAlbum = Named(new QCheckBox(page), "cbRemoveArtistFromAlbum", "#RemoveArtistFromAlbum");
    sedReplaceChar = NamedComponent(new QSpinBox(page), "sedReplaceChar");
    // The range matches naming.ReplaceChar, which is a uint8_t.
    sedReplaceChar->setRange(0, 255);
    // Typed digits would each be stepped over the control characters on the way.
    sedReplaceChar->setKeyboardTracking(false);
    PanelReplaceChar = NamedComponent(new QLabel(page), "PanelReplaceChar");
    PanelReplaceChar->setAutoFillBackground(true);
    PanelReplaceChar->setMinimumWidth(140);

    auto* pattern = new QHBoxLayout;
    pattern->addWidget(edFileNameGenerator, 1);
    pattern->addWidget(BtnDefault);
    auto* replace = new QHBoxLayout;
    replace->addWidget(sedReplaceChar);
    replace->addWidget(PanelReplaceChar, 1);
    auto* form = new QFormLayout(page);
    form->addRow(cbFileNameGenerator);
    form->addRow(QStringLiteral("#lblPattern"), pattern);
    form->addRow(QStringLiteral("#lblReplaceChar"), replace);
    form->addRow(QStringLiteral("#lblConvertChar"), convert);
    form->addRow(cbRemoveArtistFromAlbum);

    connect(cbFileNameGenerator, &QCheckBox::clicked, this, [this] { cbFileNameGeneratorClick(); });
    // textChanged fires for setText as well, so the Default button and SetDefaultPattern reach
    // naming, the settings and the file names through here.
    connect(edFileNameGenerator, &QLineEdit::textChanged, this, [this](const QString& aText) {
        naming.Pattern = aText.toStdString();
        WriteSetting("FileNameGenerator", naming.Pattern);
        Refresh();
    });
    connect(BtnDefault, &QPushButton::clicked, this,
            [this] { edFileNameGenerator->setText(QString::fromStdString(defaultPattern)); });
    connect(sedReplaceChar, &QSpinBox::valueChanged, this, [this](int aValue) { sedReplaceCharChange(aValue); });
    connect(cbRemoveArtistFromAlbum, &QCheckBox::clicked, this, [this](bool aOn) {
        naming.SplitArtist = aOn;
        WriteSetting("RemoveArtistFromAlbum", aOn ? "1" : "0");
        SplitArtist(info, naming.Conversion, aOn);
        Refresh();
    });
    return page;
}

// Loads the settings into naming, puts them into the widgets, then lists the modules. The keys
// that are missing get the defaults given here.
void TArvTrkProCDDBForm::FormCreate()
{
    texts = new TTxtRscAdapter(this, "arvtrackprocessorcddb.txr");
    texts->Load();
    {
        const TCacheIniFile ini(ConfigFileName());
        naming.Pattern = ini.ReadString(CDDBSection, "FileNameGenerator", defaultPattern);
        naming.Generator = ini.ReadBool(CDDBSection, "FileNameGeneratorEnabled", true);
        // Clamped before the cast, as a bare cast would wrap: a stored 300 becomes 255, not 44,
        // and a negative number becomes 0.
        naming.ReplaceChar =
            uint8_t(std::clamp(ini.ReadInteger(CDDBSection, "FileNameGeneratorReplaceChar", 32), 0, 255));
        naming.Conversion = CaseConversionFromSetting(ini.ReadInteger(CDDBSection, "ConvertChar", 3));
        naming.SplitArtist = ini.ReadBool(CDDBSection, "RemoveArtistFromAlbum", true);
    }
    // Setting the pattern fires textChanged; filling stops the Refresh that follows from it while
    // the other widgets are not set yet.
    filling = true;
    edFileNameGenerator->setText(QString::fromStdString(naming.Pattern));
    cbFileNameGenerator->setChecked(naming.Generator);
    rbConvertChar[size_t(naming.Conversion)]->setChecked(true);
    cbRemoveArtistFromAlbum->setChecked(naming.SplitArtist);
    filling = false;
    // setChecked does not emit clicked, so the handler is called by hand to enable the pattern
    // field and show or hide the file names tab.
    cbFileNameGeneratorClick();
    sedReplaceChar->setValue(naming.ReplaceChar);
    // setValue emits nothing when the value stays the same, as with a stored 0 in a new spin box.
    // The direct call makes sure the colour and the text beside it are set.
    sedReplaceCharChange(sedReplaceChar->value());

    modules = ListTrackIdentifierModules(programFolder);
    // Rows are added in the order of modules, so a row number doubles as the index that
    // StartModule and the autostart setting use.
    for (const std::string& module : modules)
        lboxModules->addItem(QString::fromStdString(module));
    if (modules.empty()) {
        lblStart->setText(texts->Text("ErrPleaseInstallPlugin"));
        MemoInfo->setPlainText(QStringLiteral("\n") + texts->Text("ErrPleaseInstallPlugin"));
        MemoFileNames->setPlainText(texts->Text("ErrPleaseInstallPlugin"));
        lboxTitles->setEnabled(false);
        BtnStartManu->setEnabled(false);
    } else {
        lboxModules->setCurrentRow(DefaultModuleIndex(modules));
    }
    BtnApply->setEnabled(false);
    PageControl->setCurrentWidget(TabStart);
}

// Reads the stored pattern again because the default it falls back to has just changed. A stored
// pattern of nothing but blanks counts as none. The new text reaches naming through textChanged.
void TArvTrkProCDDBForm::SetDefaultPattern(const std::string& aPattern)
{
    defaultPattern = aPattern;
    std::string pattern = TCacheIniFile(ConfigFileName()).ReadString(CDDBSection, "FileNameGenerator", defaultPattern);
    if (QString::fromStdString(pattern).trimmed().isEmpty())
        pattern = defaultPattern;
    edFileNameGenerator->setText(QString::fromStdString(pattern));
}

void TArvTrkProCDDBForm::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored. Running FormShow for those would throw away the result on display.
    if (!aEvent->spontaneous())
        FormShow();
}

void TArvTrkProCDDBForm::hideEvent(QHideEvent* aEvent)
{
    // Minimising is spontaneous and leaves the timers running, so a new result can still bring the
    // form back up. A real hide stops both timers and the writing of settings.
    if (!aEvent->spontaneous()) {
        settingsLive = false;
        tmrPoll->stop();
        tmrAutostart->stop();
    }
    QDialog::hideEvent(aEvent);
}

// Prepares each showing: the stored autostart is read, the widgets are brought in line with
// naming, and the watch for a result starts afresh.
void TArvTrkProCDDBForm::FormShow()
{
    // After an invalid character naming holds 0 while the spin box still shows the rejected
    // number; this brings the two together again.
    sedReplaceChar->setValue(naming.ReplaceChar);
    sedReplaceCharChange(sedReplaceChar->value());
    {
        const TCacheIniFile ini(ConfigFileName());
        // -1 stands for no autostart, and is also what a missing key gives.
        autostartIndex = ini.ReadInteger(CDDBSection, "Autostart", -1);
        cbAutoStart->setChecked(autostartIndex >= 0);
        if (reReadInfo) {
            TArvTrkProCDDBInfo last;
            const std::string lastFile = ini.ReadString(CDDBSection, "LastInfoFile", "");
            const std::optional<std::string> text = lastFile.empty() ? std::nullopt : ReadResultText(lastFile);
            if (text)
                ParseInfoText(*text, last);
            // A last result that still has tracks cancels the autostart for this showing only. The
            // check box was set before, so it keeps showing the stored choice.
            if (last.Count > 0)
                autostartIndex = -1;
        }
    }
    if (PageControl->currentWidget() == TabStart && BtnStartManu->isEnabled())
        BtnStartManu->setFocus();
    sedFirstTrack->setValue(naming.FirstTrackNumber);
    // Turned on only after the values above are in their widgets, so putting them there writes no
    // setting.
    settingsLive = true;
    // The timer can fire only once control is back in the event loop, so ResetResult below has
    // finished before a module is started.
    if (autostartIndex >= 0)
        tmrAutostart->start();
    ResetResult();
}

// Forgets the result of an earlier showing and locks the controls. The poll at the end runs at
// once instead of after the first interval, so the buttons soon match whether a module is running.
void TArvTrkProCDDBForm::ResetResult()
{
    watch.Reset();
    BtnApply->setEnabled(false);
    BtnStartManu->setEnabled(false);
    lboxModules->setEnabled(false);
    ShowInViews(QString());
    for (QWidget* view : std::initializer_list<QWidget*>{MemoInfo, lboxTitles, MemoFileNames})
        view->setEnabled(false);
    info.Reset();
    tmrPoll->start();
    PollTimer();
}

// Runs on every tick. A changed result is read and shown; the state of the module buttons is
// brought up to date either way, since a module can start or end without a new result.
void TArvTrkProCDDBForm::PollTimer()
{
    const TTrackIdentifierResultWatch::TChange change = watch.Poll();
    if (change != TTrackIdentifierResultWatch::TChange::None) {
        PageControl->setCurrentWidget(TabStart);
        ReadInfoFile();
        // A newly read result cannot be applied straight away: TitleTicked or SelectAll has to
        // turn the button on.
        BtnApply->setEnabled(false);
        // Only a renewed result calls the user back: the owner's window and this one leave the
        // minimised state, this one comes to the front, and the tracks page opens. Any other
        // change stays on the start page.
        if (change == TTrackIdentifierResultWatch::TChange::Renewed) {
            if (QWidget* owner = parentWidget())
                owner->window()->setWindowState(owner->window()->windowState() & ~Qt::WindowMinimized);
            setWindowState(windowState() & ~Qt::WindowMinimized);
            raise();
            activateWindow();
            PageControl->setCurrentWidget(TabTracks);
        }
        // Called directly because currentChanged stays silent when the page is the same, while the
        // number of titles may have changed.
        UpdatePageButtons();
        if (BtnSelectAll->isEnabled())
            BtnSelectAll->setFocus();
    }
    // Starting and querying exclude each other: while a module runs, the list and the start button
    // are locked and the new query button appears in their place.
    const bool running = TrackIdentifierModuleRunning();
    lboxModules->setEnabled(!running && !modules.empty());
    BtnStartManu->setEnabled(!running && lboxModules->currentRow() >= 0);
    BtnNewQuery->setVisible(running);
    BtnNewQuery->setEnabled(running);
    for (QWidget* view : std::initializer_list<QWidget*>{MemoInfo, lboxTitles, MemoFileNames})
        view->setEnabled(true);
}

// Replaces info with the content of the watched file; a file that cannot be read is parsed as
// empty text. The name is remembered only when tracks were found, as FormShow uses it to decide
// whether an autostart is still needed.
void TArvTrkProCDDBForm::ReadInfoFile()
{
    const std::optional<std::string> text = ReadResultText(watch.FileName());
    ParseInfoText(text.value_or(std::string()), info);
    if (info.Count > 0)
        WriteSetting("LastInfoFile", watch.FileName());
    resultsPresent = info.Count > 0;
    PrepareInfo(info, naming);
    // ShowInfo returns early when there are no results, so without this the titles of the previous
    // result would stay in the list.
    lboxTitles->clear();
    ShowInfo();
}

// The common last step after a change to info or naming: numbers and file names are derived again
// from the records, then shown. Does nothing while filling is set.
void TArvTrkProCDDBForm::Refresh()
{
    if (filling)
        return;
    NumberRecords(info, naming.FirstTrackNumber);
    BuildFileNames(info, naming);
    ShowInfo();
}

void TArvTrkProCDDBForm::ShowInfo()
{
    // Without results the views keep what was put there, such as the start hint.
    if (!resultsPresent)
        return;
    QStringList lines;
    const std::pair<const char*, const std::string*> fields[] = {
        {"Album", &info.Album}, {"Artist", &info.Artist}, {"Label", &info.Label},
        {"Year", &info.Year},   {"Genre", &info.Genre},
    };
    for (const auto& [key, value] : fields)
        if (!value->empty())
            lines << texts->Text(key) + " = " + QString::fromStdString(*value);
    // 0 is a genre number like the others; only a negative one means that there is none.
    if (info.Id3Genre >= 0)
        lines << QStringLiteral("ID3G = %1").arg(info.Id3Genre);
    lines << texts->Text("NumTracks") + " = " + QString::number(info.Count);
    MemoInfo->setPlainText(lines.join('\n'));

    // The lines change in place: a tick comes from the list's own signal, whose item must stay.
    filling = true;
    // A tick or a move leaves the count as it is, so the items are reused. Only a different number
    // of tracks rebuilds the list.
    if (lboxTitles->count() != info.Count)
        lboxTitles->clear();
    QStringList names;
    for (int i = 1; i <= info.Count; ++i) {
        // Records count from 1 and rows from 0. Past the last row item gives null, and an item
        // made with the list as its parent appends itself.
        QListWidgetItem* item = lboxTitles->item(i - 1);
        if (!item) {
            item = new QListWidgetItem(lboxTitles);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        }
        item->setText(QString::fromStdString(TitleLine(info, i)));
        item->setCheckState(info.Record(i).Selected ? Qt::Checked : Qt::Unchecked);
        names << QString::fromStdString(info.Record(i).FileName);
    }
    lboxTitles->setEnabled(true);
    filling = false;
    MemoFileNames->setPlainText(naming.Generator ? names.join('\n') : QString());
}

// The title buttons need both the tracks page and at least one title. The first track number can
// be set on each page except the start page.
void TArvTrkProCDDBForm::UpdatePageButtons()
{
    const bool titles = PageControl->currentWidget() == TabTracks && info.Count > 0;
    for (QPushButton* button : {BtnUp, BtnDown, BtnSelectAll, BtnSelectNone})
        button->setEnabled(titles);
    sedFirstTrack->setEnabled(PageControl->currentWidget() != TabStart);
}

// Serves the click and the first fill in FormCreate. Switching the generator off also hides the
// file names tab, and ShowInfo then leaves its memo empty.
void TArvTrkProCDDBForm::cbFileNameGeneratorClick()
{
    naming.Generator = cbFileNameGenerator->isChecked();
    edFileNameGenerator->setEnabled(naming.Generator);
    PageControl->setTabVisible(PageControl->indexOf(TabTrackFileNames), naming.Generator);
    WriteSetting("FileNameGeneratorEnabled", naming.Generator ? "1" : "0");
    Refresh();
}

void TArvTrkProCDDBForm::sedReplaceCharChange(int aValue)
{
    // StepReplaceChar must return its own results unchanged, or the setValue below would keep
    // calling this handler.
    const int stepped = StepReplaceChar(aValue);
    if (stepped != aValue) {
        sedReplaceChar->setValue(stepped);   // runs this again with the stepped value
        return;
    }
    QPalette palette = QApplication::palette();
    // An invalid character turns the field red and counts as 0, none. It is not stored, so the
    // settings keep the last valid one.
    if (InvalidReplaceChar(aValue)) {
        palette.setColor(QPalette::Base, Qt::red);
        palette.setColor(QPalette::Window, Qt::red);
        PanelReplaceChar->setText(QString::fromStdString(ReplaceCharText(aValue)) + "  " + texts->Text("InvalidChar"));
        naming.ReplaceChar = 0;
    } else {
        // 0 and 32 have nothing visible to show, so they get words instead.
        PanelReplaceChar->setText(aValue == 0    ? texts->Text("NoChar")
                                  : aValue == 32 ? texts->Text("SpaceChar")
                                                 : QString::fromStdString(ReplaceCharText(aValue)));
        WriteSetting("FileNameGeneratorReplaceChar", std::to_string(aValue));
        naming.ReplaceChar = uint8_t(aValue);
    }
    sedReplaceChar->setPalette(palette);
    PanelReplaceChar->setPalette(palette);
    ConvertTexts(info, naming.Conversion);
    Refresh();
}

// Stores the enum's number, which FormCreate turns back through CaseConversionFromSetting. The
// texts are converted first and the artist is split off afterwards, then the file names follow in
// Refresh.
void TArvTrkProCDDBForm::ConvertCharClick(TCaseConversion aConversion)
{
    naming.Conversion = aConversion;
    WriteSetting("ConvertChar", std::to_string(int(aConversion)));
    ConvertTexts(info, aConversion);
    SplitArtist(info, aConversion, naming.SplitArtist);
    Refresh();
}

void TArvTrkProCDDBForm::TitleTicked(int aRow, bool aOn)
{
    // row gives -1 for an item that is not in the list, and the list may briefly differ from info.
    // Row 0 is record 1.
    if (aRow < 0 || aRow >= info.Count)
        return;
    info.Record(aRow + 1).Selected = aOn;
    Refresh();
    BtnApply->setEnabled(info.AnySelected());
}

// Sets the records directly and lets Refresh draw the ticks. TitleTicked does not run for those,
// so the Apply button is set here.
void TArvTrkProCDDBForm::SelectAll(bool aOn)
{
    for (int i = 1; i <= info.Count; ++i)
        info.Record(i).Selected = aOn;
    Refresh();
    BtnApply->setEnabled(aOn && info.Count > 0);
}

void TArvTrkProCDDBForm::MoveTitle(int aDirection)
{
    const int row = lboxTitles->currentRow();
    if (row < 0)
        return;
    // MoveRecord works with numbers from 1 and returns where the title ended up. With row 2 and
    // direction -1, record 3 is passed; if 2 comes back, row 1 becomes current. The selection thus
    // follows the title, and pressing again moves the same one.
    const int moved = MoveRecord(info, row + 1, aDirection);
    Refresh();
    lboxTitles->setCurrentRow(moved - 1);
}

bool TArvTrkProCDDBForm::eventFilter(QObject* aObject, QEvent* aEvent)
{
    // The hint appears only while there is no result to overwrite and a module exists to start.
    // The event is passed on, so the button still reacts to the mouse.
    if (aObject == BtnStartManu && aEvent->type() == QEvent::Enter && !resultsPresent && !modules.empty()) {
        const QString hint = texts->Text("HintBtnStartManu");
        lblStart->setText(hint);
        ShowInViews(hint);
        lboxTitles->setEnabled(false);
    }
    return QDialog::eventFilter(aObject, aEvent);
}

// Changes only the views; info keeps its records.
void TArvTrkProCDDBForm::ShowInViews(const QString& aText)
{
    MemoInfo->setPlainText(aText);
    lboxTitles->clear();
    MemoFileNames->setPlainText(aText);
}

void TArvTrkProCDDBForm::BtnStartManuClick() { StartModule(lboxModules->currentRow()); }

bool TArvTrkProCDDBForm::StartModule(int aIndex)
{
    // Also covers the -1 that currentRow gives when no row is selected.
    if (aIndex < 0 || aIndex >= int(modules.size()))
        return false;
    if (StartTrackIdentifierModule(programFolder, modules[size_t(aIndex)]))
        return true;
    QMessageBox::critical(this, texts->Text("Error"),
                          QString::fromStdString(TrackIdentifierModulePath(programFolder, modules[size_t(aIndex)])) +
                              "\n\n" + texts->Text("ErrExecutePlugin"));
    return false;
}

void TArvTrkProCDDBForm::BtnNewQueryClick()
{
    std::string why;
    if (!ActivateTrackIdentifierModule(why))
        QMessageBox::warning(this, texts->Text("Error"), QString::fromStdString(why));
}

void TArvTrkProCDDBForm::lboxModulesClick()
{
    // Clears the hint that the start button left in the views, but leaves a result on display
    // alone.
    if (!resultsPresent)
        ShowInViews(QString());
    if (cbAutoStart->isChecked())
        WriteAutostart(lboxModules->currentRow());
}

void TArvTrkProCDDBForm::cbAutoStartClick()
{
    WriteAutostart(cbAutoStart->isChecked() ? lboxModules->currentRow() : -1);
}

// Writes only when the index differs from the stored one, so clicking the same module again does
// not touch the file. A negative index deletes the key, which later reads as -1 again.
void TArvTrkProCDDBForm::WriteAutostart(int aIndex)
{
    if (aIndex != TCacheIniFile(ConfigFileName()).ReadInteger(CDDBSection, "Autostart", -1))
        WriteSetting("Autostart", aIndex >= 0 ? std::optional(std::to_string(aIndex)) : std::nullopt);
}

void TArvTrkProCDDBForm::AutostartTimer()
{
    // A module that is already running is activated for a new query instead of starting a second
    // one.
    if (TrackIdentifierModuleRunning()) {
        BtnNewQueryClick();
        return;
    }
    // A negative index means that there is nothing to start, and the form just waits for the user.
    const int index = AutostartModuleIndex(modules, autostartIndex);
    if (index < 0)
        return;
    lboxModules->setCurrentRow(index);
    StartModule(index);
}

// Accepting hides the dialog, so hideEvent stops the timers and the writing of settings.
void TArvTrkProCDDBForm::BtnApplyClick()
{
    naming.FirstTrackNumber = sedFirstTrack->value();
    accept();
}

// Each call opens the settings file, changes one key and saves it, so a change is stored at once
// and not when the form closes. No value deletes the key, and a failed save is reported to the
// user.
void TArvTrkProCDDBForm::WriteSetting(const std::string& aKey, const std::optional<std::string>& aValue)
{
    if (!settingsLive)
        return;
    TCacheIniFile ini(ConfigFileName());
    if (aValue)
        ini.WriteString(CDDBSection, aKey, *aValue);
    else
        ini.DeleteKey(CDDBSection, aKey);
    if (!ini.UpdateFile())
        ShowSettingsNotWritten(this, windowTitle(), ConfigFileName());
}
