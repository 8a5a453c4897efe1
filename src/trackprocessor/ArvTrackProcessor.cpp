/*
 * Runs the wizard's frame: it builds the pages and the button bar, moves between pages, keeps the
 * editor in step and decides when the wizard may close. All parts share one TState with the
 * settings, the tracks and the flags for a modified session, a finished run and a wanted close.
 * Next and Prev first ask PageChanging, then look for the nearest enabled page, and GotoPage ends
 * in PageChanged, which refreshes the texts, the buttons and the page itself. The start method
 * picked by Initialize or on the welcome page decides which pages are enabled. A close during a
 * scan or a run is put off by a timer until that work has ended.
 */
#include "trackprocessor/ArvTrackProcessor.h"

#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "controls/CheckBoxMessageBox.h"
#include "foundation/CacheIniFile.h"
#include "samplestore/WavTmpDocument.h"
#include "trackprocessor/ArvTrackProcessorBurn.h"
#include "trackprocessor/ArvTrackProcessorHelp.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/ArvTrackProcessorOptions.h"
#include "trackprocessor/ArvTrackProcessorPreProcess.h"
#include "trackprocessor/ArvTrackProcessorPrepare.h"
#include "trackprocessor/ArvTrackProcessorReadyPage.h"
#include "trackprocessor/ArvTrackProcessorRunPage.h"
#include "trackprocessor/ArvTrackProcessorSessions.h"
#include "trackprocessor/ArvTrackProcessorSongInfo.h"
#include "trackprocessor/ArvTrackProcessorSources.h"
#include "trackprocessor/ArvTrackProcessorTarget.h"
#include "trackprocessor/ArvTrackProcessorTrackList.h"
#include "trackprocessor/TrackProcessorEditor.h"
#include "trackprocessor/TrackProcessorPageRules.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWizard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using P = TTrackProcessorPageIndex;

// Name becomes the page's object name; the keys are looked up in the text resource. HelpKey is
// only a stem to which PageChanged adds the digits 1 to 9.
struct TPageInfo {
    const char* Name;
    const char* CaptionKey;
    const char* HelpKey;   // empty: none
    int StatusIndex;
};

// Indexed by the page index, so the rows must keep the order of TTrackProcessorPageIndex.
// StatusIndex is stored on its own because it is not the row number throughout: row 12 has 13.
constexpr std::array<TPageInfo, TrackProcessorPageCount> PageInfo{{
    {"TabWelcome", "TabWelcome", "HelpMemoWelcome", 0},
    {"TabUser", "tbusr", "HelpMemoUser", 1},
    {"TabScan", "tbscn", "HelpMemoScan", 2},
    {"TabTrack", "tbtrk", "HelpMemoTrack", 3},
    {"TabParams", "tbpar", "HelpMemoParams", 4},
    {"TabPreProcessing", "TabPreProcessing", "HelpMemoPreProcessing", 5},
    {"TabTarget", "tsTarget", "HelpMemoTarget", 6},
    {"TabSongInfo", "tbsong", "HelpMemoSongInfo", 7},
    {"TabPrepare", "tsPrepare", "HelpMemoPrepare", 8},
    {"TabReadyForStart", "tsReadyForStart", "HelpMemoReadyForStart", 9},
    {"TabProcess", "tbpro", "HelpMemoRun", 10},
    {"TabDone", "tsDone", "HelpMemoDone", 11},
    {"TabSessionList", "tbSessionList", "HelpMemoSessionList", 13},
    {"TabSessionListInfo", "tbSessionList", "", 14},
    {"TabBatchWizard", "TabBatchWizard", "HelpMemoBatchWizard", 15},
}};

constexpr int PostBtnNextMs = 2000;
constexpr int WantCloseMs = 330;
constexpr int QuickHelpAbove = 4;

// The pages that units of their own build.
TTrackProcessorPage* CreateForeignPage(P aPage, TTrackProcessorHost& aHost, QWidget* aParent)
{
    // A null result tells BuildPages to make a plain page, whose content it then fills in itself.
    // The casts to the run, done and prepare pages elsewhere rely on the types made here.
    switch (aPage) {
    case P::Params:
        return new TTrackProcessorOptionsPage(aHost, aParent);
    case P::PreProcessing:
        return new TTrackProcessorPreProcessPage(aHost, aParent);
    case P::Target:
        return new TTrackProcessorTargetPage(aHost, aParent);
    case P::SongInfo:
        return new TTrackProcessorSongInfoPage(aHost, aParent);
    case P::Prepare:
        return new TTrackProcessorPreparePage(aHost, aParent);
    case P::ReadyForStart:
        return new TTrackProcessorReadyPage(aHost, aParent);
    case P::Process:
        return new TTrackProcessorRunPage(aHost, aParent);
    case P::Done:
        return new TTrackProcessorDonePage(aHost, aParent);
    default:
        return nullptr;
    }
}

}   // namespace

// The parent owns the button, so the caller must not delete it.
QPushButton* AddButton(QLayout& aLayout, QWidget* aParent, const char* aName, const QString& aText)
{
    auto* button = new QPushButton(aText, aParent);
    button->setObjectName(aName);
    aLayout.addWidget(button);
    return button;
}

TOverviewBox::TOverviewBox(const QString& aName, QWidget* aParent, std::function<void()> aResized)
    : QWidget(aParent), resized(std::move(aResized))
{
    setObjectName(aName);
    setMinimumHeight(20);
}

void TOverviewBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (!Picture.isNull())
        painter.drawPixmap(0, 0, Picture);
}

// The callback is called without a test, so the box must be given a callable one; an empty
// std::function would throw here.
void TOverviewBox::resizeEvent(QResizeEvent*) { resized(); }

TDeleteKeyUp::TDeleteKeyUp(QObject* aParent, std::function<void()> aAction)
    : QObject(aParent), action(std::move(aAction))
{
}

// The key is not swallowed: the base class returns false, so the watched object still receives the
// release after the action has run.
bool TDeleteKeyUp::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aEvent->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(aEvent)->key() == Qt::Key_Delete)
        action();
    return QObject::eventFilter(aWatched, aEvent);
}

// The form's state pointer is still empty while this runs, so the constructors of the three parts
// may keep the references but must not call form methods that go through state.
TTrackProcessorForm::TState::TState(TTrackProcessorForm& aForm, TTrackProcessorEditor& aEditor)
    : form(aForm), editor(aEditor), texts(&aForm, "arvtrackprocessor.txr"),
      sources(std::make_unique<TSourcesPage>(aForm, *this)), trackList(std::make_unique<TTrackListPanel>(aForm, *this)),
      sessions(std::make_unique<TSessions>(aForm, *this))
{
}

TTrackProcessorForm::TState::~TState() = default;

// The stack must exist before BuildPages, which makes it the parent of the pages, and the pages
// must exist before anything asks for RunPage or an active page.
TTrackProcessorForm::TTrackProcessorForm(TTrackProcessorEditor& aEditor, QWidget* aParent)
    : QWidget(aParent), state(std::make_unique<TState>(*this, aEditor))
{
    setObjectName("TrackProcessorForm");
    TState& s = *state;
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    s.lblPage = new QLabel(this);
    s.lblPage->setObjectName("lblPage");
    s.lblStatus = new QLabel(this);
    s.lblStatus->setObjectName("lblStatus");
    s.lblStatus->setAlignment(Qt::AlignCenter);
    s.lblTrackCount = new QLabel(this);
    s.lblTrackCount->setObjectName("lblTrackCount");
    s.lblTrackCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(s.lblPage, 1);
    top->addWidget(s.lblStatus, 2);
    top->addWidget(s.lblTrackCount, 1);
    layout->addLayout(top);
    s.pgc = new QStackedWidget(this);
    s.pgc->setObjectName("pgc");
    layout->addWidget(s.pgc, 1);
    s.BuildPages();
    s.BuildBottomBar(*layout);

    s.PostBtnNextTimer.setSingleShot(true);
    s.PostBtnNextTimer.setInterval(PostBtnNextMs);
    // The click goes through the button, so nothing happens when Next is disabled at that moment.
    connect(&s.PostBtnNextTimer, &QTimer::timeout, this, [this] { state->BtnNext->click(); });
    s.WantCloseTimer.setSingleShot(true);
    s.WantCloseTimer.setInterval(WantCloseMs);
    // The timer is single-shot and starts itself again, so the end of the work is looked for every
    // 330 ms. Close then asks CloseQuery afresh, which may still put the question about saving.
    connect(&s.WantCloseTimer, &QTimer::timeout, this, [this] {
        // A stopped run or scan may take a while to end; the close waits for it.
        if (Scanning() || Processing())
            state->WantCloseTimer.start();
        else
            state->Close(!state->keepDocument);
    });

    s.texts.Load();
    ResetSession();
}

TTrackProcessorForm::~TTrackProcessorForm() = default;

void TTrackProcessorForm::TState::BuildPages()
{
    // There is one track list for two pages; PageChanged moves it to the user page or the track
    // page when either is shown.
    trackList->Build();
    // Pages are added in index order, so that the stack's current index can be cast straight to a
    // page index. Tag 0 means enabled and -1 disabled; a new page starts enabled.
    for (int i = 0; i < TrackProcessorPageCount; ++i) {
        const P index = P(i);
        TTrackProcessorPage* page = CreateForeignPage(index, form, pgc);
        if (!page)
            page = new TTrackProcessorPage(form, pgc);
        page->setObjectName(PageInfo[size_t(i)].Name);
        page->setProperty("Tag", 0);
        pages[size_t(i)] = page;
        pgc->addWidget(page);
    }
    // Needs the run page, so it comes after the loop. done is set before the others hear of the
    // end, and the burn panel shows only after a run that succeeded with the burn list switched
    // on.
    RunPage().OnRunEnded = [this](bool aDone, const QString& aResult) {
        done = aDone;
        auto* donePage = static_cast<TTrackProcessorDonePage*>(Page(P::Done));
        donePage->ShowResult(aResult);
        donePage->ShowBurnPanel(aDone && settings.KCDBurn);
        sessions->RunEnded(aDone);
    };
    auto* welcome = new QVBoxLayout(Page(P::Welcome));
    StatusMemo = new QLabel(Page(P::Welcome));
    StatusMemo->setObjectName("StatusMemo");
    StatusMemo->setWordWrap(true);
    StatusMemo->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    welcome->addWidget(StatusMemo, 1);

    auto* user = new QVBoxLayout(Page(P::User));
    // An empty panel with a layout of its own, which PageChanged hands to the track list.
    userPanel = new QWidget(Page(P::User));
    userPanel->setObjectName("UserPanel");
    new QVBoxLayout(userPanel);
    user->addWidget(userPanel, 1);

    sources->Build(*Page(P::Scan));

    auto* track = new QHBoxLayout(Page(P::Track));
    trackPagePanel = new QWidget(Page(P::Track));
    trackPagePanel->setObjectName("TrackPanel");
    new QVBoxLayout(trackPagePanel);
    track->addWidget(trackPagePanel);
    // Kept in the state because PageChanged also passes it to the sources part, which shares this
    // column with the editor button.
    trackPageViewLayout = new QVBoxLayout;
    track->addLayout(trackPageViewLayout, 1);
    QPushButton* toEditor = AddButton(*trackPageViewLayout, Page(P::Track), "BtnGotoEditor2", Text("BtnGotoEditor"));
    connect(toEditor, &QPushButton::clicked, &form, [this] { GotoEditor(); });

    sessions->BuildListPage(*Page(P::SessionList));
    sessions->BuildInfoPage(*Page(P::SessionListInfo));

    auto* batch = new QVBoxLayout(Page(P::BatchWizard));
    auto* batchInfo = new QLabel(Text("BatchWizardInfo"), Page(P::BatchWizard));
    batchInfo->setObjectName("BatchWizardInfo");
    batchInfo->setWordWrap(true);
    batch->addWidget(batchInfo);
    QPushButton* batchNew = AddButton(*batch, Page(P::BatchWizard), "BtnBatchWizardNew", Text("BtnBatchWizardNew"));
    QPushButton* batchLoad = AddButton(*batch, Page(P::BatchWizard), "BtnBatchWizardLoad", Text("BtnBatchWizardLoad"));
    batch->addStretch();
    connect(batchNew, &QPushButton::clicked, &form, [this] { form.OpenBatchWizard(false); });
    connect(batchLoad, &QPushButton::clicked, &form, [this] { form.OpenBatchWizard(true); });
}

void TTrackProcessorForm::TState::BuildBottomBar(QVBoxLayout& aLayout)
{
    auto* bar = new QHBoxLayout;
    BtnQuickHelp = AddButton(*bar, &form, "BtnQuickHelp", Text("BtnQuickHelp"));
    QPushButton* help = AddButton(*bar, &form, "BtnHelp", Text("BtnHelp"));
    bar->addStretch();
    BtnPrev = AddButton(*bar, &form, "BtnPrev", Text("BtnPrev"));
    BtnNext = AddButton(*bar, &form, "BtnNext", Text("BtnNext"));
    bar->addSpacing(16);
    BtnCancel = AddButton(*bar, &form, "BtnCancel", Text("BtnCancel"));
    QPushButton* close = AddButton(*bar, &form, "BtnClose", Text("BtnClose"));
    aLayout.addLayout(bar);
    connect(BtnQuickHelp, &QPushButton::clicked, &form, [this] { BtnQuickHelpClick(); });
    // F1 goes to the wizard, whose context names its help page.
    connect(help, &QPushButton::clicked, &form, [this] {
        // Posted events are owned by Qt and delivered after this click has been handled. The
        // release follows the press so that the key does not seem held down.
        QApplication::postEvent(&form, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
        QApplication::postEvent(&form, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier));
    });
    connect(BtnPrev, &QPushButton::clicked, &form, [this] { BtnPrevClick(); });
    connect(BtnNext, &QPushButton::clicked, &form, [this] { BtnNextClick(); });
    connect(BtnCancel, &QPushButton::clicked, &form, [this] { BtnCancelClick(); });
    connect(close, &QPushButton::clicked, &form, [this] { Close(!keepDocument); });
}

TTrackProcessorRunPage& TTrackProcessorForm::TState::RunPage() const
{
    return *static_cast<TTrackProcessorRunPage*>(Page(P::Process));
}

QString TTrackProcessorForm::TState::ErrorCaption() const { return form.Caption() + " " + Text("Error"); }

bool TTrackProcessorForm::TState::DocumentHasFrames() const
{
    const TWav& doc = editor.Document();
    return doc.Store && doc.NumSamples > 0;
}

// Life cycle.

void TTrackProcessorForm::Initialize(int aStartMethod, const TTrackProcessorImportCDROMinfo* aCDInfo)
{
    // Prepares the wizard for a new start. The settings are replaced before the pages are asked to
    // show them, and the start method is set last because it depends on whether the editor holds
    // audio.
    TState& s = *state;
    s.fromCD = aCDInfo != nullptr;
    // The wizard keeps a copy, so the caller's object need not outlive this call.
    s.cdInfo = aCDInfo ? aCDInfo->Clone() : nullptr;
    s.cdDescription = aCDInfo ? aCDInfo->AlbumTitle : std::string();
    setWindowTitle(aCDInfo ? QString::fromStdString("CDROM: " + aCDInfo->AlbumTitle) : QString());
    s.lblPage->clear();
    s.lblStatus->clear();
    s.helpLines.clear();
    s.cancelRequested = false;
    s.modified = false;
    TCacheIniFile ini(ConfigFileName());
    TrackProcessorDefaults().Load(ini, false);
    s.settings = SettingsFromDefaults(TrackProcessorDefaults().Values(),
                                      ReadPreProcessSettings(ini, TrackProcessorPreprocessSection));
    // The tracks go to the configured save folder until the user chooses another.
    s.settings.TargetFolder = TargetFolderText(s.editor.Config().PathSave);
    ShowSessionSettings();
    // Set directly and followed by PageChanged, because GotoPage does nothing when the welcome
    // page is the current one already.
    s.pgc->setCurrentIndex(int(P::Welcome));
    s.PageChanged();
    // Without audio the caller's start method counts and the editor is closed along with the
    // wizard. With audio the method is 0, whatever the caller gave, and the document is kept
    // unless it came from a CD.
    if (!s.DocumentHasFrames()) {
        SetStartMethod(aStartMethod);
        s.keepDocument = false;
    } else {
        s.editor.UpdateCaption();
        SetStartMethod(0);
        s.keepDocument = !s.fromCD;
        if (!s.fromCD)
            s.sources->WaitForPeaks();
    }
    // Method 5 opens a new batch and 6 loads one. In the other cases the welcome page stays for
    // two seconds and Next is then clicked by the timer, unless the user is quicker.
    if (s.startMethod == 5 || s.startMethod == 6)
        OpenBatchWizard(s.startMethod == 6);
    else
        s.PostBtnNextTimer.start();
}

int TTrackProcessorForm::StartMethod() const { return state->startMethod; }

void TTrackProcessorForm::SetStartMethod(int aValue)
{
    TState& s = *state;
    s.startMethod = aValue;
    // In method 3 the tracks are whole files and the document is not used, so it is emptied here:
    // store, sample count and file name together, after which the editor is told of the new
    // length.
    s.settings.FileMode = aValue == 3;
    if (s.settings.FileMode) {
        TWav& doc = s.editor.Document();
        if (doc.Store)
            doc.Store->Clear(true);
        doc.NumSamples = 0;
        doc.FileName.clear();
        s.editor.LengthChanged();
    }
    // Method 0 works on the open document and so needs one with audio; the methods above 0 bring
    // their own material.
    s.BtnNext->setEnabled(s.startMethod > 0 || s.DocumentHasFrames());
}

const QStringList& TTrackProcessorForm::HelpLines() const { return state->helpLines; }

// The page is neither hidden nor left; the mark is what the navigation and PageChanged go by.
void TTrackProcessorForm::SetPageEnabled(TTrackProcessorPageIndex aPage, bool aOn)
{
    state->Page(aPage)->setProperty("Tag", aOn ? 0 : -1);
}

bool TTrackProcessorForm::IsPageEnabled(TTrackProcessorPageIndex aPage) const
{
    return state->Page(aPage)->property("Tag").toInt() == 0;
}

bool TTrackProcessorForm::CloseWizard() { return state->Close(false); }

// True only when the wizard may go at once. After the first true the answer stays true, so no
// question is put twice.
bool TTrackProcessorForm::TState::CloseQuery()
{
    if (closeConfirmed)
        return true;
    editor.StopPlayback();
    if (sources->Scanning()) {
        if (QMessageBox::question(&form, form.Caption(), Text("AskCancelProcess")) != QMessageBox::Yes)
            return false;
        // The scan is only asked to stop here. The answer is false for now, and WantCloseTimer
        // calls Close again once the scan has ended.
        cancelRequested = true;
        WantCloseTimer.start();
        return false;
    }
    if (form.Processing()) {
        if (RunPage().AskStopRun())
            WantCloseTimer.start();
        return false;
    }
    // Loading offers no question and starts no timer: the close is refused and has to be asked for
    // again.
    if (loadingSession || sources->Loading())
        return false;
    if (tracks.Count() > 0 && modified && sessions->AskSave() == QMessageBox::Cancel)
        return false;
    cancelRequested = true;
    closeConfirmed = true;
    // A document that is not to be kept is dropped, its modified mark cleared and its store
    // closed. That is why this comes after every question that could still refuse the close.
    if (!keepDocument) {
        TWav& doc = editor.Document();
        doc.Modified = false;
        if (doc.Store)
            doc.Store->Close();
    }
    return true;
}

bool TTrackProcessorForm::TState::Close(bool aCloseEditor)
{
    if (!CloseQuery())
        return false;
    // A Next click still pending would otherwise reach a wizard that is on its way out.
    PostBtnNextTimer.stop();
    sources->StopTimers();
    const bool builtFromFiles = !settings.SourceFiles.empty();
    editor.EnableEditing(true);
    editor.TrackProcessorClosed();
    // An editor filled from source files goes with the wizard even when the caller did not ask for
    // it, as CloseWizard does not.
    if (builtFromFiles || aCloseEditor) {
        editor.Document().Modified = false;
        editor.CloseEditor();
    }
    // Deletion waits for the event loop, because Close is often called from a button or timer of
    // this very form, whose handler still has to return.
    form.deleteLater();
    return true;
}

void TTrackProcessorForm::TState::BtnCancelClick()
{
    // During a run Cancel stops it, as START pressed again does; the wizard stays.
    if (form.Processing())
        RunPage().AskStopRun();
    else if (sources->Scanning())
        cancelRequested = true;
    else
        Close(!keepDocument);
}

void TTrackProcessorForm::TState::BtnQuickHelpClick()
{
    if (quickHelp)
        quickHelp->close();
    quickHelp = new TTrackProcessorHelp(&form);
    // The help window takes screen coordinates: the button's top left corner, raised by 4 pixels.
    const QPoint at = BtnQuickHelp->mapToGlobal(QPoint(0, 0));
    quickHelp->ShowLines(at.x(), at.y() - QuickHelpAbove, helpLines);
}

// Pages and navigation.

TTrackProcessorPageIndex TTrackProcessorForm::ActivePage() const { return P(state->pgc->currentIndex()); }

void TTrackProcessorForm::GotoPage(TTrackProcessorPageIndex aPage)
{
    const int index = int(aPage);
    // Going to the current page does nothing, so PageChanged is not run a second time for it.
    if (index < 0 || index >= TrackProcessorPageCount || index == state->pgc->currentIndex())
        return;
    state->pgc->setCurrentIndex(index);
    state->PageChanged();
}

// Brings everything around the pages in line with the one now current. Whoever switches the stack
// must call it; GotoPage and Initialize do.
void TTrackProcessorForm::TState::PageChanged()
{
    const P active = form.ActivePage();
    if (!form.IsPageEnabled(active))
        return;
    // Put in order on the other pages only, so the text is left alone while the target page is
    // showing it. " /music/cd " becomes "/music/cd/"; a folder of blanks becomes empty and gets no
    // slash, which would turn it into the root folder.
    if (active != P::Target && !settings.TargetFolder.empty()) {
        std::string& folder = settings.TargetFolder;
        folder = QString::fromStdString(folder).trimmed().toStdString();
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
    }
    const TPageInfo& info = PageInfo[size_t(active)];
    lblPage->setText(Text(info.CaptionKey));
    helpLines.clear();
    if (*info.HelpKey) {
        // For the scan page the keys are HelpMemoScan1 to HelpMemoScan9. A gap does not end the
        // search, so later lines still appear.
        for (int i = 1; i <= 9; ++i) {
            const std::string key = info.HelpKey + std::to_string(i);
            // A missing text reads as "?(Key)" and is left out.
            if (texts.GetText(key).rfind("?(", 0) != 0)
                helpLines << texts.Text(key);
        }
    }
    lblStatus->setText(texts.Text("HintStatusPage" + std::to_string(info.StatusIndex)));
    editor.TrackPageActive(active == P::Track);
    switch (active) {
    case P::User:
        trackList->ShowOnUserPage(*userPanel);
        break;
    case P::Scan:
        sources->ScanPageShown();
        break;
    case P::Track:
        trackList->ShowOnTrackPage(*trackPagePanel);
        sources->ShowOnTrackPage(*trackPageViewLayout);
        break;
    default:
        break;
    }
    // Comes before PageShown, so that what a page sets through SetPrevEnabled or SetNextEnabled
    // stands.
    UpdateNavigation();
    editor.ShowTrackProcessorPage();
    Page(active)->PageShown();
}

void TTrackProcessorForm::TState::UpdateNavigation()
{
    const P active = form.ActivePage();
    bool before = false;
    // Prev needs an enabled page somewhere before this one, not just directly before it.
    for (int i = 0; i < int(active); ++i)
        before = before || form.IsPageEnabled(P(i));
    BtnPrev->setEnabled(before);
    // The comparison relies on the page order: the session and batch pages come after Done and
    // have no Next either. The options page holds Next back until there is a track.
    if (active >= P::Done)
        BtnNext->setEnabled(false);
    else if (active == P::Params && tracks.Count() == 0)
        BtnNext->setEnabled(false);
    else
        BtnNext->setEnabled(startMethod >= 0 || done);
}

// Tells whether the current page may be left. Playback or recording is stopped first, and the
// result is then that of the stop alone; the tests below are not reached, which is why both
// buttons test for a scan and a run again.
bool TTrackProcessorForm::TState::PageChanging()
{
    const TWav& doc = editor.Document();
    if (doc.Playing || doc.Recording)
        return editor.StopPlayback();
    if (sources->Scanning() || form.Processing() || startMethod < 0)
        return false;
    // Leaving the track page brings the tracks onto the time grid, with a question if the
    // configuration asks for one.
    return form.ActivePage() != P::Track || form.CheckTimeGrid(true);
}

// Disabled pages are skipped; with no enabled page ahead the current one stays.
void TTrackProcessorForm::TState::GotoNextEnabledPage()
{
    for (int i = int(form.ActivePage()) + 1; i < TrackProcessorPageCount; ++i) {
        if (form.IsPageEnabled(P(i))) {
            form.GotoPage(P(i));
            return;
        }
    }
}

bool TTrackProcessorForm::TState::NextFromWelcome()
{
    // The choice of files or session comes first, so that cancelling it leaves the welcome page
    // and the set of enabled pages untouched.
    if (startMethod == 1 && !sources->SelectSourceFiles())
        return false;
    if (startMethod == 2 && !sessions->Load({}, false))
        return false;
    if (!PageChanging())
        return false;
    // Each page is set, on or off, so nothing remains of an earlier start method.
    const TTrackProcessorPageSet enabled = PagesForStartMethod(startMethod, fromCD);
    for (int i = 0; i < TrackProcessorPageCount; ++i)
        form.SetPageEnabled(P(i), enabled[size_t(i)]);
    sources->SetOverviewVisible(startMethod < 3);
    // A session taken up with its tracks goes on at their list.
    form.GotoPage(startMethod == 1 && tracks.Count() > 0 ? P::Track : FirstPageForStartMethod(startMethod, fromCD));
    // The CD's data may bring tracks, so the buttons are worked out again afterwards. Track 0
    // stands for no selection.
    if (fromCD) {
        form.ApplyCDInfo();
        form.SelectTrack(tracks.Count() > 0 ? 1 : 0);
        UpdateNavigation();
    }
    return true;
}

void TTrackProcessorForm::TState::BtnNextClick()
{
    // A click by the user replaces the automatic one; otherwise the timer could press Next again
    // on the following page.
    PostBtnNextTimer.stop();
    const P active = form.ActivePage();
    switch (active) {
    case P::Welcome:
        NextFromWelcome();
        return;
    case P::Scan:
        // With no tracks yet, Next asks how to scan instead of going on; once there are tracks it
        // leaves the page as usual.
        if (tracks.Count() == 0) {
            sources->AskScanMode();
            return;
        }
        break;
    case P::Process:
        // The run page is left only after a run that succeeded and has not been made outdated by
        // MarkModified, which clears done. LeavePage is asked once more below, as for the other
        // pages.
        if (!Page(active)->LeavePage() || !done)
            return;
        break;
    case P::Done:
        return;
    default:
        break;
    }
    if (!Page(active)->LeavePage())
        return;
    if (PageChanging() && !sources->Scanning() && !form.Processing())
        GotoNextEnabledPage();
}

void TTrackProcessorForm::TState::BtnPrevClick()
{
    if (!PageChanging())
        return;
    const P active = form.ActivePage();
    // These two pages lie outside the normal sequence, so Prev leads straight to the welcome page,
    // which the chosen start method may have disabled. The buttons are set by hand after GotoPage,
    // and the start method is assigned directly, which leaves FileMode as it is.
    if (active == P::BatchWizard || active == P::SessionList) {
        form.SetPageEnabled(P::Welcome, true);
        form.GotoPage(P::Welcome);
        BtnPrev->setEnabled(false);
        BtnNext->setEnabled(true);
        startMethod = active == P::BatchWizard ? 5 : 4;
        return;
    }
    if (sources->Scanning() || form.Processing())
        return;
    for (int i = int(active) - 1; i >= 0; --i) {
        if (form.IsPageEnabled(P(i))) {
            form.GotoPage(P(i));
            return;
        }
    }
}

// The result is true on every path, so the grid never keeps the user on a page; what counts is
// whether the tracks are moved. That happens after a Yes, or without a question when aAsk is false
// or the configuration has the question switched off.
bool TTrackProcessorForm::CheckTimeGrid(bool aAsk)
{
    TState& s = *state;
    const TCfg& cfg = s.editor.Config();
    const int rate = s.editor.Document().Frequency;
    if (s.settings.FileMode || s.tracks.Count() == 0 || cfg.TimeGrid < 1 ||
        TracksOnTimeGrid(s.tracks, rate, cfg.TimeGrid))
        return true;
    if (aAsk && cfg.TimeGridQuery &&
        s.AskTimeGrid("AskCorrTimeGrid", "Warning", QMessageBox::Warning) != QMessageBox::Yes)
        return true;
    MoveTracksOntoTimeGrid(s.tracks, rate, cfg.TimeGrid);
    // The marks in the editor still show the old positions until they are set again.
    s.ShowMarks();
    return true;
}

// With the box ticked, Yes hands on the current grid and any other answer hands on 0.
// CheckTimeGrid takes a grid below 1 as none and then returns before its question.
QMessageBox::StandardButton TTrackProcessorForm::TState::AskTimeGrid(const char* aKey, const char* aCaptionKey,
                                                                     QMessageBox::Icon aIcon)
{
    const int grid = editor.Config().TimeGrid;
    TCheckBoxMessage message;
    message.Text = Text(aKey).replace("<timegrid>", QString::number(grid)) + "\n\n\n" + Text("TimeGridInfo");
    message.Caption = Text(aCaptionKey);
    message.Icon = aIcon;
    message.CheckBoxText = Text("DontShowThisWarningAgain");
    bool dontAsk = false;
    const QMessageBox::StandardButton answer = CheckBoxMessageBox(&form, message, dontAsk);
    // Only a ticked box stops the question, as everywhere else in the program.
    if (dontAsk)
        editor.ChangeTimeGrid(answer == QMessageBox::Yes ? grid : 0, false);
    return answer;
}

// The wizard and the editor in step.

void TTrackProcessorForm::TState::SelectInEditor(int64_t aStart, int64_t aStop)
{
    // True only during the call, so code that the editor calls back into can tell the wizard's
    // selection from the user's. The flag does not nest: the inner of two calls would clear it.
    movingSelection = true;
    editor.SelectRange(aStart, aStop);
    movingSelection = false;
}

void TTrackProcessorForm::TState::ShowMarks()
{
    // All marks are cleared first, since after a deletion the highest numbers would otherwise keep
    // marks of tracks that are gone. Tracks are numbered from 1.
    editor.ClearTrackMarks();
    for (int i = 1; i <= tracks.Count(); ++i)
        editor.SetTrackMark(i, tracks.Track(i)->Start, tracks.Track(i)->Stop);
    editor.RedrawWave();
}

// A number without a track, such as 0 for none, leaves the editor's selection alone but is still
// passed to the editor and to every page.
void TTrackProcessorForm::TState::NotifyTrackSelected(int aNumber)
{
    // The editor shows the track's range, unless the tracks are whole files.
    if (const TTrackProcessorTrack* track = tracks.Track(aNumber); track && !settings.FileMode)
        SelectInEditor(track->Start, track->Stop);
    editor.TrackSelected(aNumber);
    for (TTrackProcessorPage* page : pages)
        page->TrackSelected(aNumber);
}

void TTrackProcessorForm::TState::GotoEditor()
{
    editor.ShowEditorPage();
    editor.UpdateControlsSilently(true);
}

void TTrackProcessorForm::NotifyTrackPageActive() { state->editor.TrackPageActive(ActivePage() == P::Track); }

void TTrackProcessorForm::FocusNextButton()
{
    // Other pages keep the focus where it is.
    if (ActivePage() == P::Track)
        state->BtnNext->setFocus();
}

// What the pages reach of the wizard.

TTrackProcessorTracks& TTrackProcessorForm::Tracks() { return state->tracks; }
// A reference into the state, good for as long as the form lives. Changing a setting through it
// does not mark the session modified; the caller does that with MarkModified.
TTrackProcessorSettings& TTrackProcessorForm::Settings() { return state->settings; }
TTrackProcessorEditor& TTrackProcessorForm::Editor() { return state->editor; }
const TTxtRscAdapter& TTrackProcessorForm::Texts() const { return state->texts; }
QWidget& TTrackProcessorForm::Window() { return *this; }

QString TTrackProcessorForm::Caption() const
{
    // Docked, the wizard shows no caption of its own; its questions still need a title.
    return windowTitle().isEmpty() ? state->Text("caption") : windowTitle();
}

bool TTrackProcessorForm::Modified() const { return state->modified; }
// Sets the mark alone; unlike MarkModified it leaves done as it is.
void TTrackProcessorForm::SetModified(bool aValue) { state->modified = aValue; }

void TTrackProcessorForm::ShowSessionSettings()
{
    // The sources part is not one of the pages and has to be told separately.
    state->sources->ShowSettings();
    for (TTrackProcessorPage* page : state->pages)
        page->ShowSettings();
}

void TTrackProcessorForm::MarkModified()
{
    state->modified = true;
    // The last run no longer matches the session, so the run page cannot be left with Next until
    // another run succeeds.
    state->done = false;
}

void TTrackProcessorForm::MarkModifiedAndBurnList()
{
    MarkModified();
    // Without a named burn list there is nothing that could be out of date.
    if (!state->settings.KCDFile.empty())
        state->settings.BurnListStale = true;
}

bool TTrackProcessorForm::CheckBurnDisc()
{
    // The pages are all built at the start, so the burn part can be reached whichever page is
    // showing.
    return static_cast<TTrackProcessorPreparePage*>(state->Page(P::Prepare))->Burn->CheckBurnDisc();
}

void TTrackProcessorForm::BurnCD(bool aFromRun)
{
    static_cast<TTrackProcessorPreparePage*>(state->Page(P::Prepare))->Burn->BtnCDBurnClick(aFromRun);
}

void TTrackProcessorForm::SetStatusText(const QString& aText) { state->lblStatus->setText(aText); }
// This and SetNextEnabled hold only until UpdateNavigation works out both buttons again, as it
// does on each page change.
void TTrackProcessorForm::SetPrevEnabled(bool aOn) { state->BtnPrev->setEnabled(aOn); }
void TTrackProcessorForm::SetNextEnabled(bool aOn) { state->BtnNext->setEnabled(aOn); }
// The run page itself is asked, so no second flag has to be kept in step with it.
bool TTrackProcessorForm::Processing() const { return state->RunPage().Running(); }
bool TTrackProcessorForm::IsLoadingSession() const { return state->loadingSession; }

void TTrackProcessorForm::TState::ShowTrackCount()
{
    lblTrackCount->setText(QString::number(tracks.Count()) + " " + Text("Tracks"));
}
