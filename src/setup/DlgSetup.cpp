/*
 * Builds the nested tab pages of the settings dialog around one shared settings copy, fills them
 * at each show and decides whether a page change or a close may go ahead. Showing runs FormShow,
 * which fills the pages and may start one timer; its handler then picks the opening page. User
 * page changes pass through GuardPageChanges, while the dialog's own go through SelectPage, which
 * lifts that guard. Closing passes through done, where FormCloseQuery can refuse. A disabled OKBtn
 * marks a running device test and blocks both page changes and closing.
 */
#include "setup/DlgSetup.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "setup/SetupAudioOptionsPage.h"
#include "setup/SetupCodecPluginPage.h"
#include "setup/SetupDevicePage.h"
#include "setup/SetupEditorPage.h"
#include "setup/SetupEncoderPages.h"
#include "setup/SetupFilterPage.h"
#include "setup/SetupGeneralPages.h"
#include "setup/SetupPathPage.h"
#include "setup/SetupRecorderPages.h"
#include "setup/SetupVstPage.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int PageTimerMs = 50;

QWidget* AddPage(QTabWidget* aControl, QWidget* aPage, const char* aName)
{
    aControl->addTab(aPage, QStringLiteral("#") + QString::fromLatin1(aName));
    return aPage;
}

}   // namespace

TDlgSetup::TDlgSetup(QWidget* aOwner)
    : QDialog(aOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("DlgSetup"));
    setWindowTitle(QStringLiteral("#SetupCaption"));
    auto* column = new QVBoxLayout(this);
    pgcMain = NamedComponent(new QTabWidget(this), "pgcMain");
    column->addWidget(pgcMain, 1);

    GeneralPages = new TSetupGeneralPages(Cfg, pgcMain);
    PathPage = new TSetupPathPage(Cfg, pgcMain);
    TabGeneral = AddPage(pgcMain, GeneralPages, "TabGeneral");
    TabPath = AddPage(pgcMain, PathPage, "TabPath");
    TabAudio = AddPage(pgcMain, NamedComponent(new QWidget, "TabAudio"), "TabAudio");
    pgcAudio = NamedComponent(new QTabWidget(TabAudio), "pgcAudio");
    (new QVBoxLayout(TabAudio))->addWidget(pgcAudio);
    DevicePage = new TSetupDevicePage(Cfg, pgcAudio);
    TabAudioDevices = AddPage(pgcAudio, DevicePage, "TabAudioDevices");
    MakeAudioPageGroups();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = NamedComponent(new QPushButton(QStringLiteral("#OK"), this), "OKBtn");
    CancelBtn = NamedComponent(new QPushButton(QStringLiteral("#Cancel"), this), "CancelBtn");
    OKBtn->setDefault(true);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    column->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &TDlgSetup::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Connected only after the tabs are in place, since adding the first tab to a QTabWidget
    // already emits currentChanged and the handlers use pages that would not exist yet. The shown
    // indices start at 0, which matches the first tab.
    GuardPageChanges(pgcMain, mainIndex, AllMainPages, &TDlgSetup::pgcMainChange);
    GuardPageChanges(pgcAudio, audioIndex, AllAudioPages, &TDlgSetup::pgcAudioChange);

    InitialSetPageIndexTimer = MakePageTimer("InitialSetPageIndexTimer", &TDlgSetup::InitialSetPageIndexTimerTimer);
    InitialPathPageTimer = MakePageTimer("InitialPathPageTimer", &TDlgSetup::InitialPathPageTimerTimer);
    InitialAudioRecorderPageTimer =
        MakePageTimer("InitialAudioRecorderPageTimer", &TDlgSetup::InitialAudioRecorderPageTimerTimer);
    InitialAudioEditorPageTimer =
        MakePageTimer("InitialAudioEditorPageTimer", &TDlgSetup::InitialAudioEditorPageTimerTimer);
    resize(760, 560);
    texts = new TTxtRscAdapter(this, "arvsetup.txr");
}

void TDlgSetup::MakeAudioPageGroups()
{
    // The order of these calls fixes the values of AudioPageIndex: the device page is 0, the
    // editor page 1, the recorder page 2, and so on to the VST page at 7. Hiding a tab does not
    // shift these numbers. The pages start without a parent because addTab gives them one.
    TabAudioEditor = AddPage(pgcAudio, EditorPage = new TSetupEditorPage(Cfg, nullptr), "TabAudioEditor");
    TabAudioRecorder = AddPage(pgcAudio, RecorderPages = new TSetupRecorderPages(Cfg, nullptr), "TabAudioRecorder");
    TabAudioOptions = AddPage(pgcAudio, AudioOptionsPage = new TSetupAudioOptionsPage(Cfg, nullptr), "TabAudioOptions");
    TabAudioFilter = AddPage(pgcAudio, FilterPage = new TSetupFilterPage(Cfg, nullptr), "TabAudioFilter");
    TabAudioCodecs = AddPage(pgcAudio, EncoderPages = new TSetupEncoderPages(Cfg, nullptr), "TabAudioCodecs");
    TabPlugins = AddPage(pgcAudio, CodecPluginPage = new TSetupCodecPluginPage(Cfg, nullptr), "TabPlugins");
    TabVstPlugins = AddPage(pgcAudio, VstPage = new TSetupVstPage(Cfg, nullptr), "TabVstPlugins");
    // Last, because it connects buttons that belong to the recorder pages as well as the device
    // page.
    ConnectDeviceTools();
}

void TDlgSetup::GuardPageChanges(QTabWidget* aPages, int& aShown, const bool& aAllPages, void (TDlgSetup::*aChange)())
{
    // The page flag is captured by reference and read at each change, so a caller can still set
    // AllMainPages or AllAudioPages after construction. The index is captured the same way, which
    // requires both to be members that live as long as the dialog.
    connect(aPages, &QTabWidget::currentChanged, this, [this, aPages, &aShown, &aAllPages, aChange](int aIndex) {
        if (!choosingPage && !PageChangeAllowed(aAllPages)) {
            // Without the blocker, going back would emit currentChanged again and re-enter this
            // handler.
            const QSignalBlocker block(aPages);
            aPages->setCurrentIndex(aShown);
            return;
        }
        aShown = aIndex;
        (this->*aChange)();
    });
}

QTimer* TDlgSetup::MakePageTimer(const char* aName, void (TDlgSetup::*aTimer)())
{
    auto* timer = NamedComponent(new QTimer(this), aName);
    timer->setSingleShot(true);
    timer->setInterval(PageTimerMs);
    connect(timer, &QTimer::timeout, this, aTimer);
    return timer;
}

void TDlgSetup::showEvent(QShowEvent* aEvent)
{
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Refilling the pages then would also restart the choice of the opening page.
    if (!aEvent->spontaneous())
        FormShow();
    QDialog::showEvent(aEvent);
}

void TDlgSetup::FormShow()
{
    // While this is false, a change to the device page caused by the filling does not set
    // Cfg.DeviceWizardOk.
    loaded = false;
    GeneralPages->Fill();
    PathPage->Fill();
    DevicePage->Fill();
    EditorPage->Fill();
    RecorderPages->Fill();
    AudioOptionsPage->Fill();
    FilterPage->Fill();
    EncoderPages->SetDocumentFileName(DocumentFileName.toStdString());
    EncoderPages->Fill();
    CodecPluginPage->Fill();
    // The codec plug-in page is there only when a plug-in can be set up.
    pgcAudio->setTabVisible(pgcAudio->indexOf(TabPlugins), CodecPluginPage->HasPlugins());
    VstPage->Fill();
    QTimer* pageTimer = nullptr;
    if (OpenMode == omPathPage)
        pageTimer = InitialPathPageTimer;
    else if (OpenMode == omRecorderPages)
        pageTimer = InitialAudioRecorderPageTimer;
    else if (OpenMode == omEditorPage)
        pageTimer = InitialAudioEditorPageTimer;
    else if (MainPageIndex >= 0 || AudioPageIndex >= 0 || CodecPageIndex >= 0)
        pageTimer = InitialSetPageIndexTimer;
    // The pages stay hidden until the timer's handler has selected the opening page and shows them
    // again, so the user does not see the wrong page first. Each handler must therefore call show
    // on pgcMain. OpenMode takes precedence over the stored indices.
    if (pageTimer) {
        pgcMain->hide();
        pageTimer->start();
    }
    loaded = true;
}

// DeviceTestClick disables OKBtn for the length of a test, so its state serves as the flag for a
// running test.
bool TDlgSetup::PageChangeAllowed(bool aAllPages) const { return OKBtn->isEnabled() && aAllPages; }

// The tab is made visible first because HideOtherTabs may have hidden it. Selecting the page that
// is already current emits no signal, so its change handler does not run in that case.
void TDlgSetup::SelectPage(QTabWidget* aControl, QWidget* aPage)
{
    choosingPage = true;
    aControl->setTabVisible(aControl->indexOf(aPage), true);
    aControl->setCurrentWidget(aPage);
    choosingPage = false;
}

void TDlgSetup::HideOtherTabs(QTabWidget* aControl)
{
    for (int i = 0; i < aControl->count(); ++i)
        aControl->setTabVisible(i, i == aControl->currentIndex());
}

// Coming back to the audio tab counts as entering whichever audio page is current there, since
// pgcAudio itself reports no change.
void TDlgSetup::pgcMainChange()
{
    if (pgcMain->currentWidget() == TabAudio)
        pgcAudioChange();
}

void TDlgSetup::pgcAudioChange()
{
    QWidget* page = pgcAudio->currentWidget();
    // A filter set-up left open on the filter page ends with the page.
    if (page != TabAudioFilter)
        FilterPage->Leaving();
    if (loaded && page == TabAudioDevices)
        Cfg.DeviceWizardOk = true;
    else if (page == TabAudioFilter)
        FilterPage->Entered();
    else if (page == TabVstPlugins)
        VstPage->Entered();
}

QTabWidget* TDlgSetup::CodecPages() const
{
    return TabAudioCodecs->findChild<QTabWidget*>(QStringLiteral("pgcCodecs"));
}

// Each index is checked against its own tab control, so -1 or a number past the last tab leaves
// that control as it is. With 2, 5 and -1 the codec page opens on the tab it already shows.
void TDlgSetup::InitialSetPageIndexTimerTimer()
{
    pgcMain->show();
    // The audio page first: entering the audio pages then enters that page alone.
    if (AudioPageIndex >= 0 && AudioPageIndex < pgcAudio->count())
        SelectPage(pgcAudio, pgcAudio->widget(AudioPageIndex));
    if (MainPageIndex >= 0 && MainPageIndex < pgcMain->count())
        SelectPage(pgcMain, pgcMain->widget(MainPageIndex));
    if (QTabWidget* codecs = CodecPages(); codecs && CodecPageIndex >= 0 && CodecPageIndex < codecs->count())
        SelectPage(codecs, codecs->widget(CodecPageIndex));
}

// Both pages are selected before any tab is hidden, because HideOtherTabs keeps whatever is
// current at that moment.
void TDlgSetup::ShowAudioPageAlone(QWidget* aPage)
{
    SelectPage(pgcAudio, aPage);
    SelectPage(pgcMain, TabAudio);
    if (!AllMainPages)
        HideOtherTabs(pgcMain);
    if (!AllAudioPages)
        HideOtherTabs(pgcAudio);
    pgcMain->show();
}

void TDlgSetup::InitialAudioRecorderPageTimerTimer() { ShowAudioPageAlone(TabAudioRecorder); }

void TDlgSetup::InitialAudioEditorPageTimerTimer() { ShowAudioPageAlone(TabAudioEditor); }

void TDlgSetup::InitialPathPageTimerTimer()
{
    SelectPage(pgcMain, TabPath);
    if (!AllMainPages)
        HideOtherTabs(pgcMain);
    pgcMain->show();
    // The page is already visible when the folders are asked for; a false answer ends the dialog
    // as Cancel would.
    if (!PathPage->AskForFolders())
        done(Rejected);
}

// Pending plug-in changes come first, as they can keep the dialog open. The folders are normalized
// before done, so the folder check in FormCloseQuery sees the normalized values.
void TDlgSetup::OKBtnClick()
{
    if (!CodecPluginPage->ResolvePendingChanges())
        return;
    PathPage->NormalizeFolders();
    done(Accepted);
}

bool TDlgSetup::EditorColorsChanged() const { return EditorPage->EditorColorsChanged(); }

bool TDlgSetup::DitherOptionsChanged() const { return AudioOptionsPage->DitherOptionsChanged(); }

bool TDlgSetup::VstListChanged() const { return VstPage->VstListChanged(); }

// QDialog routes Cancel, Escape and the window's close button here through reject, so the refusal
// during a device test covers them too.
void TDlgSetup::done(int aResult)
{
    if (!FormCloseQuery(aResult))
        return;
    // A timer still pending would otherwise select and show pages after the dialog has closed.
    InitialSetPageIndexTimer->stop();
    InitialPathPageTimer->stop();
    InitialAudioRecorderPageTimer->stop();
    InitialAudioEditorPageTimer->stop();
    // What lives outside the settings copy is written once the checks have passed, so a dialog
    // kept open by a check and then cancelled leaves it as it was.
    if (aResult == Accepted) {
        EditorPage->WriteOnOk();
        AudioOptionsPage->WriteOnOk();
        VstPage->WriteOnOk();
    }
    QDialog::done(aResult);
    // Runs for both results, but only once the close is certain; a refused close returns before
    // this point.
    FilterPage->Closing();
    EncoderPages->Closing();
}

bool TDlgSetup::FormCloseQuery(int aResult)
{
    // A running device test holds the dialog.
    if (!OKBtn->isEnabled())
        return false;
    // Stored before the checks, so the indices are updated on Cancel and also when a later check
    // refuses the close.
    MainPageIndex = pgcMain->currentIndex();
    AudioPageIndex = pgcAudio->currentIndex();
    if (QTabWidget* codecs = CodecPages())
        CodecPageIndex = codecs->currentIndex();
    FilterPage->Leaving();
    if (aResult != Accepted)
        return true;
    if (QWidget* splitTime = RecorderPages->InvalidField()) {
        // SelectPage is needed here because the recorder page may be hidden or locked, and the
        // focus must land on a field the user can see.
        SelectPage(pgcMain, TabAudio);
        SelectPage(pgcAudio, TabAudioRecorder);
        RecorderPages->pgcAudioRecorder->setCurrentWidget(RecorderPages->TabAudioRecorderExtOptions);
        splitTime->setFocus();
        return false;
    }
    // The fields are expanded before the search for a missing folder, so the check works on the
    // expanded text.
    PathPage->ExpandFolderFields();
    QLineEdit* missing = PathPage->FirstMissingFolderField();
    if (!missing)
        return true;
    QMessageBox box(QMessageBox::Critical, windowTitle(), texts->Text("Error") + "\n\n" + texts->Text("PathInvalid"),
                    QMessageBox::Ok, this);
    box.move(PathPage->mapToGlobal(QPoint(50, PathPage->height() / 2)));
    box.exec();
    // Shown even where the pages are locked: the folder must be put right before the dialog closes.
    SelectPage(pgcMain, TabPath);
    missing->setFocus();
    return false;
}
