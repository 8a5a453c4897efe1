/*
 * Shows the mixer of a sound device in a tool window with six stacked pages: function choice,
 * wizard, recording, playback, setup and information. Page buttons, delayed requests and device
 * changes lead to PageButtonClick, which records the page and has PgcChange prepare it. Strip
 * panels, setup lists and the information tree are built from the mixer's tree when a page first
 * needs them; TreeClosing and DeviceChange reset them because that tree is about to go. Choices on
 * the setup page go into the mixer and are written to its configuration at once.
 */
#include "mixer/AudioMixerDialog.h"

#include "controls/WindowOnScreen.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/BuiltInTxtRsc.h"
#include "mixer/AudioMixerElement.h"
#include "mixer/AudioMixerSub.h"
#include "mixer/AudioMixerWizard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Each row holds a key, the German text and the English text. Text() is called with the key
// without its "#".
const TBuiltInTxtRow MixerDialogTexts[] = {
    {"#Play", "Audio-Wiedergabe-Einstellungen", "Audio Playback Settings"},
    {"#PlayChannels", "Audio-Wiedergabe Kanäle", "Audio Playback Channels"},
    {"#PlaySelection", "Audio-Wiedergabe Auswahl", "Audio Playback Selection"},
    {"#Record", "Audio-Aufnahme-Einstellungen", "Audio Recorder Settings"},
    {"#RecordChannels", "Audio-Aufnahme Kanäle", "Audio Recorder Channels"},
    {"#RecordSelection", "Audio-Aufnahme Auswahl", "Audio Recorder Selection"},
    {"#Setup", "Audio-Mixer-Einstellungen", "Audio Mixer Setup"},
    {"#Info", "Audio-Mixer-Info", "Audio Mixer Info"},
    {"#Mixer", "Audio-Mixer", "Audio Mixer"},
    {"#Device", "Gerät", "Device"},
    {"#Details", "Details", "Details"},
    {"#SaveInfo", "Audio-Mixer-Informationen in einer Datei speichern", "Save mixer information to a file"},
    {"#Select", "Auswahl Audio-Mixer Funktion", "Select Audio Mixer Function"},
    {"#SelectPlay", "Audio-Mixer für die Wiedergabe konfigurieren", "Adjust Audio Mixer Playback Settings"},
    {"#SelectRecord", "Audio-Mixer für die Aufnahme konfigurieren", "Adjust Audio Mixer Recording Settings"},
    {"#SelectWizard", "Audio-Mixer Aufnahme-Assistent starten ...", "Audio Mixer Recording Wizard ..."},
    {"#Wizard", "Audio-Mixer-Aufnahme-Assistent", "Audio Mixer Recorder Wizard"},
    {"#HintBtnInfoProtocol",
     "Speichern der Audiomixer Eigenschaften in einer Log Datei.\nNutzen Sie diese Funktion, um in Problemfällen mit "
     "dem Audiomixer\neine Log Information an den Support des Herstellers zu senden.",
     "Save Audio Mixer Properties to Log File.\nUse this function to send debug info to the support team."},
};

// These four tables run in step with each other and with the page numbers, because button i opens
// page i: index 2 is TabRecord, BtnRecord, "Record" and "R". A new page needs an entry at the same
// place in each of them.
constexpr std::array<const char*, 6> PageNames = {"TabSelect", "TabWizard", "TabRecord",
                                                  "TabPlay",   "TabCfg",    "TabInfo"};
constexpr std::array<const char*, 6> ButtonNames = {"BtnSelect", "BtnWizard", "BtnRecord",
                                                    "BtnPlay",   "BtnCfg",    "BtnInfo"};
// These are keys for Text(), not the hints themselves.
constexpr std::array<const char*, 6> ButtonHints = {"Select", "Wizard", "Record", "Play", "Setup", "Info"};
constexpr std::array<const char*, 6> ButtonGlyphs = {"?", "W", "R", "P", "S", "i"};

// Tells which type is behind the bare address a tree item carries. The details view casts by it,
// so kind and address must be stored together.
enum class TInfoKind { Destination = 1, Line, Control };

// The list itself shows no check boxes; the code that fills it makes each item checkable.
QListWidget* CheckList(QWidget* aParent, const char* aName)
{
    auto* list = new QListWidget(aParent);
    list->setObjectName(aName);
    return list;
}

}   // namespace

// The three overloads serve the details box, with an empty indent, and the log, with an indent
// that grows by level. "Count" means lines for a destination and controls for a line.
std::vector<std::string> GetMixerInfoLines(const TAudioMixerDestination& aDestination, const std::string& aIndent)
{
    return {aIndent + "ShortName = " + aDestination.ShortName, aIndent + "LongName  = " + aDestination.LongName,
            aIndent + "Type      = " + std::to_string(aDestination.TargetType),
            aIndent + "Count     = " + std::to_string(aDestination.GetLineCount())};
}

std::vector<std::string> GetMixerInfoLines(const TAudioMixerLine& aLine, const std::string& aIndent)
{
    return {aIndent + "ShortName = " + aLine.ShortName, aIndent + "LongName  = " + aLine.LongName,
            aIndent + "Count     = " + std::to_string(aLine.GetControlCount()),
            aIndent + "Stereo    = " + (aLine.Stereo ? "1" : "0")};
}

std::vector<std::string> GetMixerInfoLines(const TAudioMixerControl& aControl, const std::string& aIndent)
{
    std::vector<std::string> lines{aIndent + "ShortName = " + aControl.ShortName,
                                   aIndent + "LongName  = " + aControl.LongName,
                                   aIndent + "Class     = " + GetMixerControlClassName(aControl.ClassCode),
                                   aIndent + "Type      = " + GetMixerControlTypeName(aControl.TypeCode),
                                   aIndent + "Stereo    = " + (aControl.Stereo ? "1" : "0"),
                                   aIndent + "Minimum   = " + std::to_string(aControl.Minimum),
                                   aIndent + "Maximum   = " + std::to_string(aControl.Maximum)};
    // All values come first, then all texts, both counted by GetValueCount: a control with two
    // values adds value[0], value[1], text[0] and text[1] to the seven fixed lines.
    for (int n = 0; n < aControl.GetValueCount(); ++n)
        lines.push_back(aIndent + "value[" + std::to_string(n) + "]  = " + std::to_string(aControl.GetValue(n)));
    for (int n = 0; n < aControl.GetValueCount(); ++n)
        lines.push_back(aIndent + "text[" + std::to_string(n) + "]   = " + aControl.GetListText(n));
    return lines;
}

// Walks destinations, lines and controls as nested blocks. Each block has a heading, its details
// two columns further in, and an "end" in the heading's column.
std::vector<std::string> MixerLogLines(const TAudioMixer& aMixer)
{
    std::vector<std::string> lines{"MIXER", "  Title = " + aMixer.GetDialogTitle()};
    auto append = [&lines](std::vector<std::string> aMore) { lines.insert(lines.end(), aMore.begin(), aMore.end()); };
    for (unsigned d = 0; d < aMixer.Count(); ++d) {
        const TAudioMixerDestination& destination = *aMixer.GetDestination(int(d));
        lines.push_back("  MIXERDESTINATIONLINE");
        append(GetMixerInfoLines(destination, "    "));
        for (const auto& line : destination.Lines) {
            lines.push_back("    MIXERLINE");
            append(GetMixerInfoLines(*line, "      "));
            for (const auto& control : line->Controls) {
                lines.push_back("      MIXERCONTROL");
                append(GetMixerInfoLines(*control, "        "));
                lines.push_back("      end");
            }
            lines.push_back("    end");
        }
        lines.push_back("  end");
    }
    lines.push_back("end");
    return lines;
}

// Builds all pages up front but leaves them without data and captions. Captions are set by the
// functions collected in texts, which ShowDialog runs through ApplyTexts; strips, destination
// lists and the information tree wait until PgcChange needs them.
TAudioMixerDialog::TAudioMixerDialog(TAudioMixer& aMixer)
    : QWidget(nullptr, Qt::Tool), mixer(&aMixer), coboxMixDevice(new QComboBox(this)), pgc(new QStackedWidget(this)),
      pgcchn(new QTabWidget), clbPlay(CheckList(this, "clbPlay")), clbReco(CheckList(this, "clbReco")),
      clbPlayChn(CheckList(this, "clbPlayChn")), clbRecoChn(CheckList(this, "clbRecoChn")),
      infoTreeView(new QTreeWidget), infoMemo(new QPlainTextEdit), pageTimer(new QTimer(this))
{
    setObjectName("AudioMixerDialog");
    // Closing the window also destroys the dialog, so the destructor runs after closeEvent and has
    // to know what was done there already.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(221, 221, 221));
    setPalette(colours);
    resize(w0, h0);
    setMinimumHeight(h0);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    auto* topPanel = new QWidget(this);
    topPanel->setObjectName("TopPanel");
    auto* top = new QHBoxLayout(topPanel);
    top->setContentsMargins(2, 2, 2, 2);
    auto* label2 = new QLabel(topPanel);
    label2->setObjectName("Label2");
    // Whatever shows translated text registers a setter here instead of setting the text once, so
    // that ApplyTexts can set it again in another language.
    texts.push_back([this, label2] { label2->setText(Text("Device")); });
    coboxMixDevice->setObjectName("coboxMixDevice");
    top->addWidget(label2);
    top->addWidget(coboxMixDevice, 1);
    column->addWidget(topPanel);

    auto* body = new QHBoxLayout;
    auto* ctrlPanel = new QWidget(this);
    ctrlPanel->setObjectName("CtrlPanel");
    auto* buttons = new QVBoxLayout(ctrlPanel);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(this);
    // Checking one button releases the one checked before, so at most one page button is down.
    // DeviceChange relies on this to find the current page.
    group->setExclusive(true);
    for (std::size_t i = 0; i < pageButtons.size(); ++i) {
        auto* button = new QPushButton(ButtonGlyphs[i], ctrlPanel);
        button->setObjectName(ButtonNames[i]);
        button->setCheckable(true);
        button->setFixedSize(32, 32);
        group->addButton(button);
        buttons->addWidget(button);
        pageButtons[i] = button;
        const char* hint = ButtonHints[i];
        texts.push_back([this, button, hint] { button->setToolTip(Text(hint)); });
        // The position in the loop is the page number, and pages[i] is the widget behind it, so
        // the enumeration must follow the order of the tables above.
        connect(button, &QPushButton::clicked, this, [this, i] { PageButtonClick(TAudioMixerDialogPage(i)); });
        auto* pageWidget = new QWidget;
        pageWidget->setObjectName(PageNames[i]);
        pages[i] = pageWidget;
        pgc->addWidget(pageWidget);
    }
    buttons->addStretch();
    body->addWidget(ctrlPanel);
    body->addWidget(pgc, 1);
    column->addLayout(body, 1);

    // The selection page: the three functions as wide buttons.
    auto* select = new QVBoxLayout(pages[mdpDevice]);
    btnSelectWizard = new QPushButton(pages[mdpDevice]);
    btnSelectRecord = new QPushButton(pages[mdpDevice]);
    btnSelectPlay = new QPushButton(pages[mdpDevice]);
    for (auto [button, name, key, target] : {std::tuple{btnSelectWizard, "BtnSelectWizard", "SelectWizard", mdpWizard},
                                             std::tuple{btnSelectRecord, "BtnSelectRecord", "SelectRecord", mdpRecord},
                                             std::tuple{btnSelectPlay, "BtnSelectPlay", "SelectPlay", mdpPlay}}) {
        button->setObjectName(name);
        select->addWidget(button);
        texts.push_back([this, button = button, key = key] { button->setText(Text(key)); });
        // setChecked does not emit clicked, so the page change has to be called as well. The other
        // places that switch pages from code do the same pair of calls.
        connect(button, &QPushButton::clicked, this, [this, target = target] {
            PageButton(target)->setChecked(true);
            PageButtonClick(target);
        });
    }
    select->addStretch();

    // The wizard page hosts the recording-level wizard while it runs.
    new QVBoxLayout(pages[mdpWizard]);
    pages[mdpWizard]->layout()->setContentsMargins(0, 0, 0, 0);

    // The setup page: for each side the strips shown and the destination that serves it.
    auto* cfg = new QVBoxLayout(pages[mdpConfig]);
    pgcchn->setObjectName("pgcchn");
    cfg->addWidget(pgcchn);
    // Makes the playback tab first, then the recording tab. Each gets two lists side by side: the
    // strips to show and the destination to use.
    for (const bool play : {true, false}) {
        auto* tab = new QWidget;
        tab->setObjectName(play ? "TabCfgPlay" : "TabCfgRecord");
        auto* grid = new QHBoxLayout(tab);
        for (auto [list, key] :
             {std::pair{play ? clbPlay : clbReco, play ? "PlayChannels" : "RecordChannels"},
              std::pair{play ? clbPlayChn : clbRecoChn, play ? "PlaySelection" : "RecordSelection"}}) {
            auto* part = new QVBoxLayout;
            auto* caption = new QLabel(tab);
            texts.push_back([this, caption, key = key] { caption->setText(Text(key)); });
            part->addWidget(caption);
            part->addWidget(list);
            grid->addLayout(part);
        }
        pgcchn->addTab(tab, QString());
        const int index = pgcchn->count() - 1;
        // The setter remembers the tab by its index, which holds only as long as tabs are not
        // removed or moved.
        texts.push_back([this, index, play] { pgcchn->setTabText(index, Text(play ? "Play" : "Record")); });
    }
    // itemChanged also fires when code fills a list or sets a tick. The handlers therefore return
    // at once while fillingLists is set.
    connect(clbPlay, &QListWidget::itemChanged, this, [this] { StripListClick(true); });
    connect(clbReco, &QListWidget::itemChanged, this, [this] { StripListClick(false); });
    connect(clbPlayChn, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* aItem) { DestinationListCheck(true, clbPlayChn->row(aItem)); });
    connect(clbRecoChn, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* aItem) { DestinationListCheck(false, clbRecoChn->row(aItem)); });

    // The information page: the tree of the mixer and the details of the chosen node.
    auto* info = new QVBoxLayout(pages[mdpInfo]);
    auto* infoButtons = new QHBoxLayout;
    auto* mixerLabel = new QLabel(pages[mdpInfo]);
    auto* detailsLabel = new QLabel(pages[mdpInfo]);
    texts.push_back([this, mixerLabel, detailsLabel] {
        mixerLabel->setText(Text("Mixer"));
        detailsLabel->setText(Text("Details"));
    });
    auto* implode = new QPushButton("-", pages[mdpInfo]);
    implode->setObjectName("BtnInfoTreeImplode");
    auto* explode = new QPushButton("+", pages[mdpInfo]);
    explode->setObjectName("BtnInfoTreeExplode");
    auto* protocol = new QPushButton("Log", pages[mdpInfo]);
    protocol->setObjectName("BtnInfoProtocol");
    texts.push_back([this, protocol] { protocol->setToolTip(Text("HintBtnInfoProtocol")); });
    for (QPushButton* b : {implode, explode, protocol})
        b->setFixedWidth(40);
    infoButtons->addWidget(mixerLabel);
    infoButtons->addStretch();
    infoButtons->addWidget(implode);
    infoButtons->addWidget(explode);
    infoButtons->addWidget(protocol);
    infoButtons->addWidget(detailsLabel);
    info->addLayout(infoButtons);
    auto* splitter = new QSplitter(pages[mdpInfo]);
    infoTreeView->setObjectName("InfoTreeView");
    infoTreeView->setHeaderHidden(true);
    infoMemo->setObjectName("InfoMemo");
    infoMemo->setReadOnly(true);
    infoMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    splitter->addWidget(infoTreeView);
    splitter->addWidget(infoMemo);
    info->addWidget(splitter, 1);
    connect(implode, &QPushButton::clicked, this, [this] {
        infoTreeView->collapseAll();
        infoMemo->clear();
    });
    connect(explode, &QPushButton::clicked, infoTreeView, &QTreeWidget::expandAll);
    connect(protocol, &QPushButton::clicked, this, &TAudioMixerDialog::BtnInfoProtocolClick);
    // Shows the details of the chosen node. The item is null when the tree has no current item,
    // and then the box just stays empty.
    connect(infoTreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* aItem) {
        infoMemo->clear();
        if (!aItem || !mixer)
            return;
        const auto kind = TInfoKind(aItem->data(0, Qt::UserRole).toInt());
        // The item keeps the object's address as a number and does not own it. It is good only
        // while the mixer's tree stands, which is why TreeClosing empties this view.
        void* object = reinterpret_cast<void*>(aItem->data(0, Qt::UserRole + 1).value<quintptr>());
        const std::vector<std::string> lines =
            kind == TInfoKind::Destination ? GetMixerInfoLines(*static_cast<TAudioMixerDestination*>(object), "")
            : kind == TInfoKind::Line      ? GetMixerInfoLines(*static_cast<TAudioMixerLine*>(object), "")
                                           : GetMixerInfoLines(*static_cast<TAudioMixerControl*>(object), "");
        for (const std::string& line : lines)
            infoMemo->appendPlainText(QString::fromStdString(line));
    });

    // The device list: every mixer the system offers.
    for (const TSoundDevice& device : ListMixerDevices())
        coboxMixDevice->addItem(QString::fromStdString(device.Name));
    // activated fires for a choice by the user but not for the setCurrentIndex call in Reload, so
    // showing the present device does not count as a change. The row is used as the device number,
    // so the list must keep the order of ListMixerDevices.
    connect(coboxMixDevice, &QComboBox::activated, this, &TAudioMixerDialog::DeviceChange);

    pageTimer->setSingleShot(true);
    pageTimer->setInterval(100);
    // Carries out the page request left by SetDialogPage. A page whose button is disabled by the
    // time the timer fires is ignored, and the present page stays.
    connect(pageTimer, &QTimer::timeout, this, [this] {
        const auto requested = TAudioMixerDialogPage(pageTimer->property("page").toInt());
        QPushButton* button = PageButton(requested);
        if (!button->isEnabled())
            return;
        button->setChecked(true);
        PageButtonClick(requested);
    });
    // Comes last, since it sets the state of the device box and the buttons created above.
    TakeProperties();
}

// Also covers a dialog destroyed without having been closed: the mixer then still gets
// DialogClosed, followed by DialogDestroyed. After closeEvent the first two calls find nothing
// left to do, and the flag prevents a second DialogClosed.
TAudioMixerDialog::~TAudioMixerDialog()
{
    CloseWizard();
    FreeSubs();
    if (mixer && !closedNotified)
        mixer->DialogClosed();
    if (mixer)
        mixer->DialogDestroyed();
}

QString TAudioMixerDialog::Text(const char* aKey) const
{
    // The table is made anew with the current language on each call, so a changed language shows
    // as soon as the setters run again.
    const TBuiltInTxtRsc table(MixerDialogTexts, language);
    return QString::fromStdString(table.GetText(aKey));
}

QString TAudioMixerDialog::Title() const { return mixer ? QString::fromStdString(mixer->GetDialogTitle()) : QString(); }

void TAudioMixerDialog::ApplyTexts()
{
    for (const auto& apply : texts)
        apply();
}

// Takes over language, place and permissions from the mixer. The captions on screen do not change
// here; they follow at the next ApplyTexts.
void TAudioMixerDialog::TakeProperties()
{
    if (!mixer)
        return;
    language = mixer->DialogLanguage();
    // The window moves only if the mixer's place differs from the one taken last. If (100, 100)
    // was taken and the user has dragged the window away, another call with (100, 100) leaves it
    // where it is.
    if (const QPoint place(mixer->DialogLeft(), mixer->DialogTop()); place != placeTaken) {
        placeTaken = place;
        PlaceWindowOnScreen(*this, place);
    }
    coboxMixDevice->setEnabled(mixer->AllowChangeDevice());
    EnableButtons();
}

// Resets the notification flag, so that the mixer hears of the end of this showing too, and
// returns to the selection page before the window appears.
void TAudioMixerDialog::ShowDialog()
{
    ApplyTexts();
    closedNotified = false;
    Reload(true);
    show();
    raise();
}

void TAudioMixerDialog::CloseDialog() { close(); }

void TAudioMixerDialog::closeEvent(QCloseEvent* aEvent)
{
    // The wizard ends before the strip panels go and before the mixer hears of the closing,
    // because it still has mixer settings to put back.
    CloseWizard();
    FreeSubs();
    closedNotified = true;
    if (mixer)
        mixer->DialogClosed();
    QWidget::closeEvent(aEvent);
}

// The null pointers tell PgcChange to build the panels again when their page or the setup page is
// next opened.
void TAudioMixerDialog::FreeSubs()
{
    delete playSub;
    delete recordSub;
    playSub = recordSub = nullptr;
}

// To be called while the mixer's tree still exists: the wizard, the strip panels and the items of
// the information tree all work on its objects. Clearing the two flags makes the next visit to the
// setup or information page fill them anew.
void TAudioMixerDialog::TreeClosing()
{
    CloseWizard();
    FreeSubs();
    infoTreeView->clear();
    infoMemo->clear();
    infoTreeBuilt = destinationListsFilled = false;
}

void TAudioMixerDialog::SetDialogPage(TAudioMixerDialogPage aPage)
{
    // Starting a running timer restarts it and the property holds one page, so the last request
    // wins: play, then info 50 ms later, opens only info, 150 ms after the first call.
    pageTimer->setProperty("page", int(aPage));
    pageTimer->start();
}

// Reads the device's configuration again and brings title, device box and buttons in line with it.
// With aSelectPage it also goes back to the selection page.
void TAudioMixerDialog::Reload(bool aSelectPage)
{
    if (!mixer)
        return;
    mixer->ReadDeviceConfig();
    setWindowTitle(Title());
    if (coboxMixDevice->count() > 0 && mixer->DevNr() >= 0)
        coboxMixDevice->setCurrentIndex(mixer->DevNr());
    EnableButtons();
    if (aSelectPage)
        ShowPages(true, true, true);
}

// Rearranges only panels that exist already and builds none. The selection page is set directly,
// without PgcChange, so the window keeps its size and title.
void TAudioMixerDialog::ShowPages(bool aPlay, bool aRecord, bool aSelect)
{
    for (auto [wanted, sub] : {std::pair{aPlay, playSub}, std::pair{aRecord, recordSub}})
        if (wanted && sub) {
            sub->show();
            sub->Arrange();
        }
    if (aSelect) {
        PageButton(mdpDevice)->setChecked(true);
        page = mdpDevice;
        pgc->setCurrentWidget(pages[mdpDevice]);
    }
}

// A side is available if its destination exists and has at least one line. The wizard also needs
// the recording side and the mixer's permission: without recording lines both Record and Wizard
// are off, while Play may stay on. Setup and information are not touched here.
void TAudioMixerDialog::EnableButtons()
{
    auto available = [this](int aIndex) {
        const TAudioMixerDestination* destination = mixer ? mixer->GetDestination(aIndex) : nullptr;
        return destination && destination->GetLineCount() > 0;
    };
    const bool record = mixer && available(mixer->DestinationRecordIndex());
    const bool play = mixer && available(mixer->DestinationPlayIndex());
    PageButton(mdpRecord)->setEnabled(record);
    btnSelectRecord->setEnabled(record);
    const bool wizard = record && mixer->AllowWizard();
    PageButton(mdpWizard)->setEnabled(wizard);
    btnSelectWizard->setEnabled(wizard);
    PageButton(mdpPlay)->setEnabled(play);
    btnSelectPlay->setEnabled(play);
}

// The page is recorded and brought to the front before PgcChange runs, since that reads page and
// measures the visible page widget to size the window.
void TAudioMixerDialog::PageButtonClick(TAudioMixerDialogPage aPage)
{
    page = aPage;
    if (aPage == mdpInfo)
        infoMemo->clear();
    pgc->setCurrentWidget(pages[std::size_t(aPage)]);
    PgcChange();
}

// Prepares the page just chosen: title, window size and, on the first visit, its contents. A
// running wizard is closed first, even when the wizard page itself was clicked again; that click
// starts a new one.
void TAudioMixerDialog::PgcChange()
{
    CloseWizard();
    if (!mixer)
        return;
    if (playSub && page != mdpPlay)
        playSub->HideAll();
    if (recordSub && page != mdpRecord)
        recordSub->HideAll();
    const QString title = Title();
    switch (page) {
    case mdpDevice:
        resize(w0, h0);
        setWindowTitle(title);
        break;
    case mdpWizard:
        // The button's hint is the page's translated name, so it also serves as the second half of
        // the title.
        setWindowTitle(title + " - " + PageButton(mdpWizard)->toolTip());
        OpenWizard();
        break;
    case mdpInfo:
        setWindowTitle(title + " - " + PageButton(mdpInfo)->toolTip());
        resize(500, h0);
        if (!infoTreeBuilt)
            BuildInfoTree();
        break;
    case mdpConfig:
        setWindowTitle(title + " - " + PageButton(mdpConfig)->toolTip());
        // The setup page needs both panels even though it shows neither, because BuildSub also
        // fills the strip lists. A panel built here is hidden until its own page opens.
        for (const bool play : {true, false})
            if (!(play ? playSub : recordSub)) {
                BuildSub(play);
                (play ? playSub : recordSub)->hide();
            }
        if (!destinationListsFilled)
            FillDestinationLists();
        SizeForSetup();
        break;
    case mdpPlay:
    case mdpRecord: {
        const bool play = page == mdpPlay;
        const TAudioMixerDestination* destination =
            mixer->GetDestination(play ? mixer->DestinationPlayIndex() : mixer->DestinationRecordIndex());
        setWindowTitle(destination ? title + " - " + QString::fromStdString(destination->LongName) : title);
        if (!(play ? playSub : recordSub))
            BuildSub(play);
        TAudioMixerSub* sub = play ? playSub : recordSub;
        // BuildSub leaves a panel in place even without a usable destination, so sub is not null
        // here.
        sub->RefreshAll();
        sub->show();
        sub->Arrange();
        QWidget* pageWidget = pages[std::size_t(page)];
        sub->resize(std::max(sub->NaturalWidth(), 10), std::max(sub->NaturalHeight(), 10));
        // The window changes by what the panel needs beyond the page's present width: window 400,
        // page 350 and panel 500 give 550. The height works the same way, and neither falls below
        // its minimum.
        resize(std::max(248, width() + sub->NaturalWidth() - pageWidget->width()),
               std::max(h0, height() + sub->NaturalHeight() - pageWidget->height()));
        break;
    }
    }
}

// Replaces one side's strip panel, fills the strip list that goes with it and updates the buttons
// leading to that side. The new panel is not hidden here, so callers on another page must do that.
void TAudioMixerDialog::BuildSub(bool aPlay)
{
    // A reference to the member, so that the assignment below changes playSub or recordSub itself.
    TAudioMixerSub*& sub = aPlay ? playSub : recordSub;
    delete sub;
    sub = new TAudioMixerSub(pages[aPlay ? mdpPlay : mdpRecord]);
    sub->setObjectName(aPlay ? "PlaySub" : "RecordSub");
    sub->setPalette(palette());
    sub->ShownStrips = aPlay ? mixer->PlayFlags : mixer->RecordFlags;
    TAudioMixerDestination* destination =
        mixer->GetDestination(aPlay ? mixer->DestinationPlayIndex() : mixer->DestinationRecordIndex());
    const bool usable = destination && destination->GetLineCount() > 0;
    PageButton(aPlay ? mdpPlay : mdpRecord)->setEnabled(usable);
    (aPlay ? btnSelectPlay : btnSelectRecord)->setEnabled(usable);
    if (usable)
        sub->Build(destination, !aPlay);
    QListWidget* list = aPlay ? clbPlay : clbReco;
    // Adding items and setting their ticks fires itemChanged. Without the flag, StripListClick
    // would write the flags of a half-filled list back to the configuration.
    fillingLists = true;
    list->clear();
    for (std::size_t n = 0; n < sub->Strips().size(); ++n) {
        auto* item = new QListWidgetItem(sub->Strips()[n]->Caption(), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Bit n stands for strip n: flags of 5 tick strips 0 and 2. The remainder keeps the shift
        // within the 32 bits.
        item->setCheckState((unsigned(sub->ShownStrips) >> (n % 32)) & 1u ? Qt::Checked : Qt::Unchecked);
    }
    fillingLists = false;
}

// Builds the flags anew from all rows instead of toggling one bit: ticks in rows 0 and 3 give 9.
// They go to the panel, the mixer and the configuration; if writing fails, the user is told and
// the choice still applies to the open dialog.
void TAudioMixerDialog::StripListClick(bool aPlay)
{
    TAudioMixerSub* sub = aPlay ? playSub : recordSub;
    if (fillingLists || !sub || !mixer)
        return;
    QListWidget* list = aPlay ? clbPlay : clbReco;
    unsigned shown = 0;
    for (int n = 0; n < list->count(); ++n)
        if (list->item(n)->checkState() == Qt::Checked)
            shown |= 1u << (n % 32);
    sub->ShownStrips = int(shown);
    (aPlay ? mixer->PlayFlags : mixer->RecordFlags) = int(shown);
    if (!mixer->WriteDeviceConfig())
        QMessageBox::critical(this, Title(), QString::fromStdString("Cannot write " + mixer->ConfigFile()));
    sub->Arrange();
}

// Lists every destination for both sides, so that a row number is also a destination index. The
// side's own destination is ticked.
void TAudioMixerDialog::FillDestinationLists()
{
    fillingLists = true;
    clbPlayChn->clear();
    clbRecoChn->clear();
    for (unsigned d = 0; d < mixer->Count(); ++d)
        for (QListWidget* list : {clbPlayChn, clbRecoChn}) {
            auto* item = new QListWidgetItem(QString::fromStdString(mixer->GetDestination(int(d))->LongName), list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            const bool mine =
                int(d) == (list == clbPlayChn ? mixer->DestinationPlayIndex() : mixer->DestinationRecordIndex());
            const bool other =
                int(d) == (list == clbPlayChn ? mixer->DestinationRecordIndex() : mixer->DestinationPlayIndex());
            item->setCheckState(mine ? Qt::Checked : Qt::Unchecked);
            // A destination serving the other side is disabled here, so that it can't be ticked
            // for both.
            if (other)
                item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        }
    fillingLists = false;
    destinationListsFilled = true;
}

// Makes the check boxes act like option buttons that can also all be off. The row only shows that
// the item belongs to the list; the new choice is found by comparing the ticks with the current
// destination.
void TAudioMixerDialog::DestinationListCheck(bool aPlay, int aRow)
{
    if (fillingLists || !mixer || aRow < 0)
        return;
    QListWidget* list = aPlay ? clbPlayChn : clbRecoChn;
    QListWidget* other = aPlay ? clbRecoChn : clbPlayChn;
    const int current = aPlay ? mixer->DestinationPlayIndex() : mixer->DestinationRecordIndex();
    int chosen = -1;
    // With current 0 and a fresh tick at 2, rows 0 and 2 are both ticked; skipping the current one
    // finds 2. Taking the tick off the current one finds nothing, so -1 leaves the side without a
    // destination.
    for (int n = 0; n < list->count() && chosen < 0; ++n)
        if (n != current && list->item(n)->checkState() == Qt::Checked)
            chosen = n;
    fillingLists = true;
    for (int n = 0; n < list->count(); ++n)
        list->item(n)->setCheckState(n == chosen ? Qt::Checked : Qt::Unchecked);
    // Locks the new choice in the other list and frees the row locked before. With -1 every row
    // there is enabled.
    for (int n = 0; n < other->count(); ++n) {
        QListWidgetItem* item = other->item(n);
        item->setFlags(n == chosen ? item->flags() & ~Qt::ItemIsEnabled : item->flags() | Qt::ItemIsEnabled);
    }
    fillingLists = false;
    // The search skips the current index, so the two can only be equal when both are -1: there was
    // no destination and there is still none.
    if (chosen == current)
        return;
    if (aPlay)
        mixer->SetDestinationPlayIndex(chosen);
    else
        mixer->SetDestinationRecordIndex(chosen);
    if (!mixer->WriteDeviceConfig())
        QMessageBox::critical(this, Title(), QString::fromStdString("Cannot write " + mixer->ConfigFile()));
    // The old panel shows the strips of the former destination. Building the new one also refills
    // the strip list, which can change the height the setup page needs.
    BuildSub(aPlay);
    (aPlay ? playSub : recordSub)->hide();
    SizeForSetup();
}

// Sizes the window so that the longest list fits. With 10 rows of 18 pixels, a window 300 high and
// a list 120 high, the result is 300 + 180 - 120 + 5 = 365, or h0 if that is more.
void TAudioMixerDialog::SizeForSetup()
{
    const int n = mixer && mixer->Count() ? std::max({int(mixer->Count()), clbReco->count(), clbPlay->count()}) : 0;
    const int itemHeight = clbPlay->fontMetrics().height() + 2;
    resize(500, std::max(h0, height() + n * itemHeight - clbPlay->height() + 5));
}

// Builds the tree in three levels: destinations, their lines and the controls of those. Signals
// are blocked meanwhile, so the details handler does not run for items that are being removed or
// are not filled yet.
void TAudioMixerDialog::BuildInfoTree()
{
    infoTreeView->blockSignals(true);
    infoTreeView->clear();
    for (unsigned d = 0; mixer && d < mixer->Count(); ++d) {
        TAudioMixerDestination* destination = mixer->GetDestination(int(d));
        // Stores kind and address in the two roles the details handler reads; both places must use
        // the same roles.
        auto node = [](QTreeWidgetItem* aItem, TInfoKind aKind, const void* aObject, const std::string& aName) {
            aItem->setText(0, QString::fromStdString(aName));
            aItem->setData(0, Qt::UserRole, int(aKind));
            aItem->setData(0, Qt::UserRole + 1, QVariant::fromValue(reinterpret_cast<quintptr>(aObject)));
            return aItem;
        };
        QTreeWidgetItem* top =
            node(new QTreeWidgetItem(infoTreeView), TInfoKind::Destination, destination, destination->LongName);
        for (const auto& line : destination->Lines) {
            QTreeWidgetItem* lineItem = node(new QTreeWidgetItem(top), TInfoKind::Line, line.get(), line->LongName);
            for (const auto& control : line->Controls)
                node(new QTreeWidgetItem(lineItem), TInfoKind::Control, control.get(), control->LongName);
        }
    }
    infoTreeView->blockSignals(false);
    infoTreeBuilt = true;
}

// Offers AudioMixer.log in the documents folder and writes the mixer's whole tree to the chosen
// file. Without a mixer or destinations nothing is asked.
void TAudioMixerDialog::BtnInfoProtocolClick()
{
    if (!mixer || mixer->Count() == 0)
        return;
    QFileDialog dialog(this, Text("SaveInfo"));
    dialog.setObjectName("SaveInfoDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const std::string documents = GetDocumentsFolder();
    dialog.setDirectory(QString::fromStdString(documents));
    dialog.selectFile(QString::fromStdString(documents + "AudioMixer.log"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().front();
    std::string text;
    // The file is opened without the text flag, so these line ends reach it unchanged on every
    // platform.
    for (const std::string& line : MixerLogLines(*mixer))
        text += line + "\r\n";
    QFile out(file);
    // QFile buffers what it writes, so a full disk may show only at the flush; a short write and a
    // failed flush are reported like a failed open.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(text.data(), qint64(text.size())) != qint64(text.size()) || !out.flush())
        QMessageBox::critical(this, Title(), file + ":\n" + out.errorString());
}

// Switches to another device and stays on the user's page where the new device offers it. Choosing
// the present device again does nothing.
void TAudioMixerDialog::DeviceChange(int aIndex)
{
    if (!mixer || aIndex == mixer->DevNr())
        return;
    // Has to be remembered now, because CloseWizard clears the pointer.
    const bool wizardOpen = wizard != nullptr;
    CloseWizard();
    // Wizard and panels work on the old device's objects, so they go before ChangeDevice.
    FreeSubs();
    mixer->ChangeDevice(aIndex);
    // Makes the setup and information pages read the new device when they are next prepared.
    infoTreeBuilt = destinationListsFilled = false;
    mixer->ReadDeviceConfig();
    EnableButtons();
    setWindowTitle(Title());
    if (wizardOpen && PageButton(mdpWizard)->isEnabled()) {
        PageButton(mdpWizard)->setChecked(true);
        PageButtonClick(mdpWizard);
        return;
    }
    // At most one button is checked, so the order of the candidates does not matter. If the
    // checked page is disabled for the new device, or is none of these, the selection page
    // follows.
    for (const TAudioMixerDialogPage candidate : {mdpPlay, mdpRecord, mdpConfig, mdpInfo})
        if (PageButton(candidate)->isChecked() && PageButton(candidate)->isEnabled()) {
            PageButtonClick(candidate);
            return;
        }
    PageButton(mdpDevice)->setChecked(true);
    PageButtonClick(mdpDevice);
}

TAudioMixerWizardForm* TAudioMixerDialog::Wizard() const { return wizard; }

// Puts a new wizard on its page and connects its two ways to end. Does nothing while one is open.
void TAudioMixerDialog::OpenWizard()
{
    if (wizard || !mixer)
        return;
    wizard = new TAudioMixerWizardForm;
    // Its end leads to the recording page, its cancel to the selection page.
    // After a cancel, the close that follows finds the wizard forgotten already.
    const auto ended = [this](TAudioMixerDialogPage aPage) {
        if (!wizard)
            return;
        // Cleared before the mixer is told, so a second call ends at the check above. The form is
        // only forgotten here, not deleted.
        wizard = nullptr;
        if (mixer && mixer->OnEndWizard)
            mixer->OnEndWizard();
        // The wizard is still inside its own callback, so the page change waits until control is
        // back in the event loop. With this as context, the call is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(0, this, [this, aPage] {
            PageButton(aPage)->setChecked(true);
            PageButtonClick(aPage);
        });
    };
    wizard->OnClosed = [ended](TAudioMixerWizardForm::TCloseAction) { ended(mdpRecord); };
    wizard->OnCancelled = [ended] { ended(mdpDevice); };
    pages[mdpWizard]->layout()->addWidget(wizard);
    wizard->SetMixer(mixer);
    wizard->show();
    // Grows or shrinks the window by the difference between the size the wizard wants and the size
    // of its page: window 300, page 260 and wizard 420 wide give 460.
    resize(size() + wizard->sizeHint().expandedTo(wizard->size()) - pages[mdpWizard]->size());
    if (mixer->OnBeginWizard)
        mixer->OnBeginWizard();
}

// Ends the wizard on the dialog's own initiative, on a page change, a device change or closing.
// The mixer gets OnEndWizard from here or from the handler in OpenWizard, not from both, since
// each clears the pointer first.
void TAudioMixerDialog::CloseWizard()
{
    if (!wizard)
        return;
    TAudioMixerWizardForm* closing = wizard;
    wizard = nullptr;
    // Without the callbacks, closing the form can't start the handler that would switch to the
    // recording or selection page.
    closing->OnClosed = nullptr;
    closing->OnCancelled = nullptr;
    closing->CloseWizard();
    // Gone now, not later: it puts the mixer back while the mixer's tree still stands.
    delete closing;
    if (mixer && mixer->OnEndWizard)
        mixer->OnEndWizard();
}
