// Building the main window: the document area with the tool dock below it, the control bar, the
// menus and the status line. Captions beginning with "#" are keys of "arvmain.txr", translated
// when the window's texts arrive.
#include "mainwindow/MainForm.h"

#include "controls/MenuStylerXP.h"
#include "controls/SettingsNotWritten.h"
#include "controls/VclxAudioLevelVolumePanel.h"
#include "mainwindow/MainMixer.h"
#include "mainwindow/MainSpeed.h"
#include "controls/VclxToolBarButton.h"
#include "help/HtmlHelp.h"
#include "mainwindow/ArvMainToolDock.h"
#include "recorder/ArvRecorderWizard.h"
#include "mainwindow/MainAudioCD.h"
#include "mainwindow/MainCDPlayer.h"
#include "mainwindow/MainDevices.h"
#include "mainwindow/MainDisplays.h"
#include "mainwindow/MainEffectsPanel.h"
#include "mainwindow/MainFocusHold.h"
#include "mainwindow/MainGenerator.h"
#include "mainwindow/MainSongInfo.h"
#include "mainwindow/MainSongList.h"
#include "mainwindow/MenuItems.h"
#include "mainwindow/MainStream.h"
#include "mainwindow/MainTimer.h"
#include "mainwindow/MainTrackProcessor.h"
#include "mainwindow/MainWindowMenu.h"
#include "mainwindow/MainWizards.h"
#include "mainwindow/SessionTimePanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QFont>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Wide enough for the mini spectrum beside the level meter.
constexpr int MasterPanelWidth = 84;
constexpr int MasterButtonWidth = 10;
constexpr int StatusPanel0MinWidth = 20;

// A button that stays down while what it switches is on (alone in its group, so it may be up).
TVclxToolBarButton* OnOffButton(QWidget* aParent, const char* aName, const char* aCaption, int aGroup)
{
    auto* button = new TVclxToolBarButton(aParent);
    button->setObjectName(aName);
    button->setText(QString("#") + aCaption);
    button->setToolTip(QString("#Hint") + aName);
    button->SetGroupIndex(aGroup);
    button->SetAllowAllUp(true);
    return button;
}

// The type of the master panel's half-width buttons.
constexpr int MasterButtonPixels = 8;

// The narrowest a captioned tool-bar button may be: its caption and the 4 pixels its face keeps
// free on either side.
int WholeCaptionWidth(const TVclxToolBarButton& aButton)
{
    return aButton.fontMetrics().size(Qt::TextShowMnemonic, aButton.text()).width() + 2 * 4;
}

// A splitter whose parts never collapse to nothing.
QSplitter* FirmSplitter(Qt::Orientation aOrientation, QWidget* aParent, const char* aName)
{
    auto* splitter = new QSplitter(aOrientation, aParent);
    splitter->setObjectName(aName);
    splitter->setChildrenCollapsible(false);
    return splitter;
}

// The main menus' check marks: picture 0 for a check item, 1 for a radio item, drawn in the
// side bar's room.
QList<QPixmap> MenuCheckImages()
{
    constexpr int Side = 16;
    QList<QPixmap> images;
    for (int radio = 0; radio < 2; ++radio) {
        QPixmap mark(Side, Side);
        mark.fill(Qt::transparent);
        QPainter canvas(&mark);
        canvas.setRenderHint(QPainter::Antialiasing);
        canvas.setPen(QPen(Qt::black, 2));
        if (radio) {
            canvas.setBrush(Qt::black);
            canvas.drawEllipse(QPointF(Side / 2.0, Side / 2.0), 3, 3);
        } else {
            const QPointF tick[] = {{3.5, 8.5}, {6.5, 11.5}, {12.5, 4.5}};
            canvas.drawPolyline(tick, 3);
        }
        images << mark;
    }
    return images;
}

}   // namespace

void TMainForm::BuildWindow()
{
    setObjectName("MainForm");
    displays = new TMainDisplays(*this, cfg);
    displays->FeedNow = [this] { playback.UpdatePositionDisplays(false, true); };
    displays->ReturnFocus = [this] {
        if (QWidget* wizard = recorder.RecorderWizard()) {
            wizard->activateWindow();
            return;
        }
        activateWindow();
        focusHold->FocusWindow();
    };
    playback.SetDisplays(displays);
    mainGenerator = std::make_unique<TMainGenerator>(static_cast<TMainWindowLink&>(*this), playback, documents,
                                                     *displays, cfg, [this] { return playbackAvailable; });
    playback.BindGenerator = [this](const TWav& aWav) { mainGenerator->SetDocument(aWav); };
    playback.PositionFollowed = [this] { FollowPlaybackPeaks(); };
    documents.CloseGenerator = [this] { mainGenerator->CloseWindow(); };
    mainSongList = new TMainSongList(static_cast<TMainWindowLink&>(*this), playback, documents, cfg);
    mainSongList->setParent(this);
    playback.SetSongList(mainSongList);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    toolBarPanel = new QWidget(body);
    toolBarPanel->setObjectName("ToolBarPanel");
    songInfo = new TMainSongInfo(*this, documents, cfg, body, toolBarPanel);
    auto* bar = new QHBoxLayout(toolBarPanel);
    bar->setContentsMargins(4, 2, 4, 2);
    auto* btnHelp = new TVclxToolBarButton(toolBarPanel);
    btnHelp->setObjectName("BtnHelp");
    btnHelp->setText("#BtnHelp");
    auto* exitButton = new TVclxToolBarButton(toolBarPanel);
    exitButton->setObjectName("ExitImage1");
    exitButton->setText("#ExitImage1");
    // Down while the documents are held in editors.
    btnEdit = OnOffButton(toolBarPanel, "BtnEdit", "BtnEdit", 3);
    bar->addWidget(btnEdit);
    documents.SetEditButton(btnEdit);
    connect(btnEdit, &QAbstractButton::clicked, &documents, &TMainDocuments::BtnEditClick);
    playback.BuildTransport(bar, toolBarPanel);
    // Record, pause and record level follow the play buttons, before the position bar.
    recorder.BuildButtons(bar, bar->indexOf(toolBarPanel->findChild<QWidget*>("TimeTrackBar")), toolBarPanel);
    bar->addStretch();
    bar->addWidget(btnHelp);
    bar->addWidget(exitButton);
    connect(exitButton, &QAbstractButton::clicked, this, &QWidget::close);

    // The document area above the tool dock; the dock shows once a display window is put in it.
    toolDockSplitter = FirmSplitter(Qt::Vertical, body, "ToolDockPanelTopSplitter");
    mdiClient = new QMdiArea(toolDockSplitter);
    mdiClient->setObjectName("MDIClient");
    SetupClientArea();
    toolDock = new TArvMainToolDockPanel(toolDockSplitter);
    toolDock->hide();
    displays->SetPlaces(mdiClient, toolDock);
    toolDockSplitter->setSizes({1000, std::max(10, ReadToolDockHeight())});
    windowMenu = new TMainWindowMenu(*this, *toolDockSplitter, [this] { return startupComplete; });
    connect(toolDockSplitter, &QSplitter::splitterMoved, windowMenu,
            [this] { windowMenu->StoreToolDockHeight(toolDock->height()); });

    focusHold = new TMainFocusHold(*this, body);

    // The master panel at the left holds the level meter of what plays and the plug-in button.
    masterPanel = new QWidget(body);
    masterPanel->setObjectName("MasterPanel");
    masterPanel->setFixedWidth(MasterPanelWidth);
    auto* masterColumn = new QVBoxLayout(masterPanel);
    masterColumn->setContentsMargins(2, 2, 2, 2);
    masterColumn->setSpacing(3);
    audioLevelVolumePanel = new TVclxAudioLevelVolumePanel(masterPanel);
    audioLevelVolumePanel->setObjectName("AudioLevelVolumePanel");
    audioLevelVolumePanel->SetOrientation(TVclxAudioLevelOrientation::aloVertical);
    masterColumn->addWidget(audioLevelVolumePanel);
    masterColumn->addWidget(displays->BuildMiniSpectrum(masterPanel), 0, Qt::AlignHCenter);
    playback.SetLevelMeter(audioLevelVolumePanel);
    recorder.BuildPanels(mdiClient, audioLevelVolumePanel);
    mainMixer = new TMainMixer(*this, cfg, masterPanel, masterColumn, audioLevelVolumePanel);
    mainSpeed = new TMainSpeed(*this, playback, cfg);
    mainSpeed->BuildPanels(masterPanel, masterColumn,
                           OnOffButton(masterPanel, "BtnMasterSpeedTranspose", "HoldPitch", 5));
    playback.SetMasterSpeed(mainSpeed);
    mainCDPlayer = new TMainCDPlayer(*this, cfg);
    mainCDPlayer->BuildPanel(masterPanel, masterColumn);
    recorder.ReleaseCDPause = [this] { mainCDPlayer->ReleasePause(); };
    mainMixer->StopMonitoring = [this] {
        if (!recorder.IsMonitoring())
            return false;
        recorder.MnuRunRecordLevelClick();
        return true;
    };
    mainMixer->StartMonitoring = [this] { recorder.MnuRunRecordLevelClick(); };
    recorder.AllowMixerWizard = [this](bool aAllowed) { mainMixer->AllowWizard(aAllowed); };
    mainMixer->RunMixerWizard = [this] { MnuFileMixerWizardClick(); };
    // Two buttons a row, so that the column fits a low window: the effects rack and the plug-in
    // list (each down while it is open), then the displays and the recording schedule.
    const auto buttonRow = [masterColumn] {
        auto* row = new QHBoxLayout;
        row->setSpacing(2);
        masterColumn->addLayout(row);
        return row;
    };
    QHBoxLayout* effectsRow = buttonRow();
    TVclxToolBarButton* btnEffects = OnOffButton(masterPanel, "BtnEffects", "Effects", 8);
    effectsRow->addWidget(btnEffects);
    TVclxToolBarButton* btnPlugins = OnOffButton(masterPanel, "BtnPlugins", "Plugins", 4);
    effectsRow->addWidget(btnPlugins);
    effectsPanel = new TMainEffectsPanel(*this, playback, cfg, *focusHold, masterPanel, btnEffects, btnPlugins);
    // The control bar has no room left: the song list's glyph sits beside the effects.
    effectsRow->addWidget(mainSongList->BuildButton(masterPanel));
    QHBoxLayout* displaysRow = buttonRow();
    QWidget* btnExtraDisplay = displays->BuildExtraDisplayButton(masterPanel);
    displaysRow->addWidget(btnExtraDisplay);
    mainTimer->BuildButton(displaysRow, displaysRow->count(), masterPanel);
    // The signal generators beside them, as a glyph: another row would not let the column fit a
    // low window.
    displaysRow->addWidget(mainGenerator->BuildButton(masterPanel));
    // Half a column's width takes their captions in a smaller type.
    for (QWidget* button : {static_cast<QWidget*>(btnEffects), static_cast<QWidget*>(btnPlugins), btnExtraDisplay}) {
        QFont small = button->font();
        small.setPixelSize(MasterButtonPixels);
        button->setFont(small);
    }
    devices = new TMainDevices(*this, cfg, playback, recorder, *mainMixer, [this] { return settingsLoaded; });
    devices->BuildButtons(masterPanel, masterColumn);
    // The effects panel beside it holds the effects rack and the live plug-in list, each under
    // its title; it shows while either is open.
    QSplitter* masterEffectsHSplitPanel = FirmSplitter(Qt::Horizontal, body, "MasterEffectsHSplitPanel");
    effectsPanel->BuildPanel(masterEffectsHSplitPanel);
    masterEffectsHSplitPanel->addWidget(toolDockSplitter);
    masterEffectsHSplitPanel->setStretchFactor(1, 1);
    auto* work = new QHBoxLayout;
    work->setSpacing(0);
    // A thin bar along the left edge shows and hides the master panel: in the control bar the
    // button made the window wider than its smallest size.
    btnMaster = OnOffButton(body, "BtnMaster", "BtnMaster", 5);
    btnMaster->setText({});
    btnMaster->setFixedWidth(MasterButtonWidth);
    btnMaster->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(btnMaster, &QAbstractButton::clicked, this, [this] { BtnMasterClick(true); });
    work->addWidget(btnMaster);
    work->addWidget(masterPanel);
    work->addWidget(masterEffectsHSplitPanel, 1);
    column->addLayout(work, 1);
    stream = new TMainStream(*this, documents, playback, body, column);
    audioCD = new TMainAudioCD(*this, documents, playback, cfg);
    trackProcessor = new TMainTrackProcessor(*this, documents);
    wizards = new TMainWizards(
        *this, cfg, {playback, documents, recorder, *displays, *mainMixer, *audioCD, *trackProcessor},
        [this] { return startupComplete; }, [this] { MnuFileMixerWizardClick(); });
    setCentralWidget(body);

    QStatusBar* status = statusBar();
    status->setObjectName("StatusBar");
    for (size_t i = 0; i < statusPanels.size(); ++i) {
        statusPanels[i] = new QLabel(status);
        statusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
        statusPanels[i]->setFrameShape(QFrame::Panel);
        statusPanels[i]->setFrameShadow(QFrame::Sunken);
        status->addWidget(statusPanels[i], i == 0 ? 1 : 0);
    }
    // The document's name takes what the other panels leave: a long name never widens the
    // window past its screen.
    statusPanels[0]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusPanels[0]->setMinimumWidth(StatusPanel0MinWidth);
    mainTimer->BuildStatusPanel(status);

    BuildMenus();
    // The menu bar has room to spare at its end, where the control bar has none left in a narrow
    // window: the wizard button and the session clocks sit there side by side.
    auto* corner = new QWidget(menuBar());
    auto* cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 0, 0, 0);
    cornerLayout->setSpacing(2);
    wizards->BuildButton(*cornerLayout);
    sessionTimePanel = new TSessionTimePanel(corner);
    cornerLayout->addWidget(sessionTimePanel);
    menuBar()->setCornerWidget(corner, Qt::TopRightCorner);
    auto* helpPopupMenu = new QMenu(this);   // the window owns it
    helpPopupMenu->setObjectName("HelpPopupMenu");
    connect(AddItem(helpPopupMenu, "PopMnuHelpContent", "MnuHelpContent"), &QAction::triggered, help,
            &THtmlHelp::ShowContent);
    connect(AddItem(helpPopupMenu, "PopMnuHelpIndex", "MnuHelpIndex"), &QAction::triggered, help,
            &THtmlHelp::ShowIndex);
    connect(AddItem(helpPopupMenu, "PopMnuHelpSearch", "MnuHelpSearch"), &QAction::triggered, help,
            &THtmlHelp::ShowSearch);
    connect(btnHelp, &QAbstractButton::clicked, this,
            [helpPopupMenu, btnHelp] { helpPopupMenu->popup(btnHelp->mapToGlobal(QPoint(0, btnHelp->height()))); });

    menuStyler = new TMenuStylerXP(this);
    TMenuStylerColors& colors = menuStyler->Layout().Colors;
    colors.BkColorMain = QApplication::palette().color(QPalette::Button);
    colors.BkColor = QColor(245, 245, 245);
    colors.Select1 = QColor(223, 230, 247);
    colors.Select2 = QColor(137, 163, 223);
    menuStyler->CheckImages = MenuCheckImages();
    menuStyler->StyleMainMenu(menuBar());
    menuStyler->StyleMenu(helpPopupMenu);
    menuStyler->StyleMenu(wizards->ButtonMenu());
    BuildControlBarMenu();
}

void TMainForm::BuildMenus()
{
    QMenuBar* mainMenu = menuBar();
    mainMenu->setObjectName("MainMenu");

    QMenu* file = AddMenu(mainMenu, "MnuFile");
    mnuFileNew = AddItem(file, "MnuFileNew", "MnuFileNew");
    mnuFileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(mnuFileNew, &QAction::triggered, &documents, &TMainDocuments::BtnNewClick);
    mnuFileOpen = AddItem(file, "MnuFileOpen", "MnuFileOpen");
    mnuFileOpen->setShortcut(QKeySequence(Qt::Key_F3));
    connect(mnuFileOpen, &QAction::triggered, &documents, &TMainDocuments::BtnLoadClick);
    mnuFileOpenHttp = AddItem(file, "MnuFileOpenHttp", "MnuFileOpenHttp");
    connect(mnuFileOpenHttp, &QAction::triggered, stream, &TMainStream::MnuFileOpenHttpClick);
    audioCD->AddFileItem(file);
    mnuFileClose = AddItem(file, "MnuFileClose", "MnuFileClose");
    connect(mnuFileClose, &QAction::triggered, this, &TMainForm::MnuFileCloseClick);
    connect(mdiClient, &QMdiArea::subWindowActivated, this, &TMainForm::UpdateFileCloseItem);
    UpdateFileCloseItem();
    TMainRecorder::TStreamerMenu streamerItems{};
    streamerItems.FileStreamer = AddItem(file, "MnuFileInternetRadioStreamer", "MnuFileInternetRadioStreamer");
    mnuFileSave = AddItem(file, "MnuFileSave", "MnuFileSave");
    mnuFileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(mnuFileSave, &QAction::triggered, &documents, &TMainDocuments::BtnSaveClick);
    mnuFileSaveAs = AddItem(file, "MnuFileSaveAs", "MnuFileSaveAs");
    connect(mnuFileSaveAs, &QAction::triggered, &documents, &TMainDocuments::MnuFileSaveAsClick);
    mnuFileSetup = AddItem(file, "MnuFileSetup", "MnuFileSetup");
    connect(mnuFileSetup, &QAction::triggered, &documents, &TMainDocuments::BtnSetupClick);
    devices->AddFileItems(file);
    connect(AddItem(file, "MnuFileMixerWizard", "MnuFileMixerWizard"), &QAction::triggered, this,
            &TMainForm::MnuFileMixerWizardClick);
    wizards->AddFileItem(file);
    connect(AddItem(file, "MnuFileRecorder", "MnuFileRecorder"), &QAction::triggered, &recorder,
            &TMainRecorder::ShowRecorderWizard);
    historySeparator = file->addSeparator();
    historySeparator->setObjectName("MnuFileHistory0");
    for (size_t n = 1; n <= historyItems.size(); ++n) {
        QAction* item = file->addAction(QString());
        item->setObjectName(QString("MnuFileHistory%1").arg(n));
        connect(item, &QAction::triggered, this, [this, item] { documents.MnuFileHistoryClick(item); });
        historyItems[n - 1] = item;
    }
    file->addSeparator();
    connect(AddItem(file, "MnuFileHide", "MnuFileHide"), &QAction::triggered, &tray, &TMainTray::HideToTray);
    file->addSeparator();
    QAction* quit = AddItem(file, "MnuFileQuit", "MnuFileQuit");
    quit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    mainMenu->addMenu(file);

    QMenu* edit = AddMenu(mainMenu, "MnuEdit");
    mnuEditOpen = AddItem(edit, "MnuEditOpen", "MnuEditOpen");
    mnuEditOpen->setCheckable(true);
    connect(mnuEditOpen, &QAction::triggered, this, [this] { documents.SetEditorMode(true); });
    mnuEditClose = AddItem(edit, "MnuEditClose", "MnuEditClose");
    mnuEditClose->setCheckable(true);
    connect(mnuEditClose, &QAction::triggered, this, [this] { documents.SetEditorMode(false); });
    BuildEditMenu(edit);
    mainMenu->addMenu(edit);

    QMenu* run = AddMenu(mainMenu, "MnuRun");
    TMainPlayback::TRunMenu runItems{};
    runItems.Play = AddItem(run, "MnuRunPlay", "MnuRunPlay");
    runItems.PlayBackward = AddItem(run, "MnuRunPlayBackward", "MnuRunPlayBackward");
    runItems.Stop = AddItem(run, "MnuRunStop", "MnuRunStop");
    run->addSeparator();
    runItems.PlayEndlessLoop = AddItem(run, "MnuRunPlayEndlessLoop", "MnuRunPlayEndlessLoop");
    runItems.PlayFile = AddItem(run, "MnuRunPlayFile", "MnuRunPlayFile");
    for (QAction* item : {runItems.Play, runItems.PlayBackward, runItems.PlayEndlessLoop, runItems.PlayFile})
        item->setCheckable(true);
    playback.ConnectRunMenu(runItems);
    mainSpeed->AddRunItems(run);
    run->addSeparator();
    TMainRecorder::TRunMenu recordItems{};
    recordItems.Record = AddItem(run, "MnuRunRecord", "MnuRunRecord");
    recordItems.RecordLevel = AddItem(run, "MnuRunRecordLevel", "MnuRunRecordLevel");
    recordItems.RecordLevel->setCheckable(true);
    recorder.ConnectRunMenu(recordItems);
    streamerItems.RecordStream = AddItem(run, "MnuRunRecordStream", "MnuRunRecordStream");
    streamerItems.RecordSettings = AddItem(run, "MnuRecordSettings", "MnuRecordSettings");
    mainMenu->addMenu(run);

    QMenu* view = AddMenu(mainMenu, "MnuView");
    connect(AddItem(view, "MnuViewDefaultPos", "MnuViewDefaultPos"), &QAction::triggered, this,
            &TMainForm::MnuViewDefaultPosClick);
    connect(AddItem(view, "MnuViewDefault", "MnuViewDefault"), &QAction::triggered, windowMenu,
            &TMainWindowMenu::RequestDefaultView);
    mnuViewMaster = AddItem(view, "MnuViewMaster", "MnuViewMaster");
    mnuViewMaster->setCheckable(true);
    connect(mnuViewMaster, &QAction::triggered, this, [this] {
        btnMaster->SetDown(!btnMaster->Down());
        BtnMasterClick(true);
    });
    mainMixer->AddViewItems(view);
    view->addSeparator();
    displays->BuildViewItems(view);
    mainMenu->addMenu(view);

    QMenu* tools = AddMenu(mainMenu, "MnuTools");
    effectsPanel->AddToolsItems(tools);
    mainMixer->AddToolsItems(tools);
    mainTimer->AddToolsItem(tools);
    mainGenerator->AddToolsItem(tools);
    mainCDPlayer->AddToolsItems(tools);
    mainSongList->AddToolsItem(tools);
    trackProcessor->Build(static_cast<QHBoxLayout*>(toolBarPanel->layout()), btnEdit, tools);
    audioCD->BuildButtons(static_cast<QHBoxLayout*>(toolBarPanel->layout()), trackProcessor->Button(), toolBarPanel);
    audioCD->AddToolsItem(tools);
    streamerItems.ToolsStreamer = AddItem(tools, "MnuToolsStreamer", "MnuToolsStreamer");
    recorder.ConnectStreamerMenu(streamerItems);
    mainMenu->addMenu(tools);
    windowMenu->Build(mainMenu);

    QMenu* helpMenu = AddMenu(mainMenu, "MnuHelp");
    connect(AddItem(helpMenu, "MnuHelpContent", "MnuHelpContent"), &QAction::triggered, help, &THtmlHelp::ShowContent);
    connect(AddItem(helpMenu, "MnuHelpIndex", "MnuHelpIndex"), &QAction::triggered, help, &THtmlHelp::ShowIndex);
    connect(AddItem(helpMenu, "MnuHelpSearch", "MnuHelpSearch"), &QAction::triggered, help, &THtmlHelp::ShowSearch);
    helpMenu->addSeparator();
    connect(AddItem(helpMenu, "MnuHelpAbout", "MnuHelpAbout"), &QAction::triggered, this,
            &TMainForm::MnuHelpAboutClick);
    mainMenu->addMenu(helpMenu);
}

void TMainForm::FitMasterPanelToCaptions()
{
    // Half a column's width is too little for some captions in some languages; the rows squeeze
    // their buttons no further than the caption, and the panel takes what the rows then need.
    for (TVclxToolBarButton* button : masterPanel->findChildren<TVclxToolBarButton*>()) {
        if (button->text().isEmpty())
            continue;
        const int whole = WholeCaptionWidth(*button);
        // A button of fixed width grows just as far.
        button->setMaximumWidth(std::max(button->maximumWidth(), whole));
        button->setMinimumWidth(std::max(button->minimumWidth(), whole));
    }
    masterPanel->setFixedWidth(std::max(MasterPanelWidth, masterPanel->layout()->minimumSize().width()));
}

void TMainForm::ApplyBackgroundColor()
{
    // The colour is kept the way the settings always stored it: red in the low byte.
    const QColor color = cfg.BkColorSystem
                             ? QApplication::palette().color(QPalette::Dark)
                             : QColor(cfg.BkColor & 0xFF, (cfg.BkColor >> 8) & 0xFF, (cfg.BkColor >> 16) & 0xFF);
    mdiClient->setBackground(color);
}

void TMainForm::BtnMasterClick(bool aUserClick)
{
    const bool down = btnMaster->Down();
    masterPanel->setVisible(down);
    effectsPanel->ShowPanel(down);
    mainMixer->ShowPanel(down);
    mainSpeed->ShowPanels();
    mainCDPlayer->ShowPanel(down);
    if (!down)
        displays->ClearMini();
    if (aUserClick) {
        cfg.MasterPanel = down;
        UpdateControlStates(controlsEnabled);
    }
}
