/*
 * Builds and runs the editor window, an MDI child that shows one document in tabbed pages. The
 * page objects do their own work and reach the window through TFrameAdapter, while wave view
 * events and tool buttons are routed to them, to the editor's own handlers or to the owner's
 * callbacks. The constructor makes the controls and applies the stored settings; BindDocument then
 * connects the document and sets Bound, from which point changed settings are written back. A
 * close passes CloseQuery, which may refuse it, before CloseEditor releases the undo data and
 * tells the owner.
 */
#include "editor/WavEditor.h"

#include "controls/ArvProgressBar.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvClipBoard.h"
#include "editor/ArvUndo.h"
#include "editor/EventHook.h"
#include "editor/WavEditorFormatPages.h"
#include "editor/WavEditorManualClick.h"
#include "editor/WavEditorTrackMode.h"
#include "editor/WavEditorTrackProcessor.h"
#include "editor/WavEditorVolumePage.h"
#include "editor/WavEditorWizardPage.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "platform/IniFile.h"
#include "samplestore/WavTmpDocument.h"
#include "waveview/WavSubEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <tuple>
#include <cmath>

namespace {

constexpr int ToolBarHeight = 25;
constexpr int StatusHeight = 16;
// Serves twice: as the length limit of the two range fields and, with one character added, as the
// measure of their width.
constexpr int RangeFieldChars = 10;

}   // namespace

// The pages' face of the window.
class TWavEditor::TFrameAdapter final : public TEditorFrame {
public:
    explicit TFrameAdapter(TWavEditor& aEditor) : editor(aEditor) {}

    QWidget& Window() override { return editor; }
    TWavEditorComponents& Ui() override { return editor.ui; }
    const TTxtRscAdapter& Texts() const override { return *editor.texts; }
    bool HasDocument() const override { return editor.Wav != nullptr; }
    // Valid only while HasDocument is true, because the pointer is dereferenced as it is. The same
    // holds for Config and its pointer.
    TWav& Document() override { return *editor.Wav; }
    TCfg& Config() override { return *editor.Cfg; }
    TWavSubEditor& WaveView() override { return *editor.waveView; }
    TArvUndo& Undo() override { return *editor.undo; }
    void UpdateCaption() override { editor.UpdateCaption(); }
    bool IsBound() const override { return editor.Bound; }
    bool ControlsEnabled() const override { return editor.ControlsEnabled; }

    void GetSelection(int64_t& aStart, int64_t& aStop) const override { editor.GetSelection(aStart, aStop); }
    bool HasSelection() const override { return editor.HasSelection(); }
    void SetSelection(int64_t aStart, int64_t aStop, bool aZoomOut) override
    {
        editor.SetSelection(aStart, aStop, aZoomOut);
    }
    void SelectRange(int64_t aStart, int64_t aStop) override { editor.SelectRange(aStart, aStop); }
    void SelectAll() override { editor.BtnSelectAllClick(); }
    bool IsChannelSelected(int aChannel) const override { return editor.IsChannelSelected(aChannel); }
    TChannelChoice ChosenChannels() const override { return editor.ChosenChannels(); }
    void SetCursorPosition(int64_t aFrame) override { editor.SetCursorPosition(aFrame); }
    void RedrawWave() override { editor.RedrawWave(); }
    void ZoomOutFull() override { editor.ZoomOutFull(); }
    void ShowSelection() override
    {
        editor.ShowSelectionStart();
        editor.ShowSelectionStop();
    }

    void RunEdit(const char* aStatusKey, const char* aCancelKey, TChannelChoice aChannels,
                 const std::function<TTaskResult(TFilterRun&)>& aEngine) override
    {
        editor.RunEdit(aStatusKey, aCancelKey, aChannels, aEngine);
    }
    void FadeVolume(bool aFadeIn, int aVolume) override { editor.FadeVolume(aFadeIn, aVolume); }
    void InsertSilence() override { editor.InsertSilence(); }
    bool SaveRangeForUndo(int64_t aStart, int64_t aStop) override { return editor.SaveRangeForUndo(aStart, aStop); }
    void ClearUndo() override { editor.ClearUndo(); }
    void UndoRedo(bool aRedo) override { editor.UndoRedo(aRedo); }
    void ReloadDocument() override { editor.ReloadDocument(); }
    void SetCDSource() override { editor.SetCDSource(); }
    bool PeaksReady() override { return editor.PeaksReady(); }
    void BindDocument(bool aLoadPeaks) override { editor.BindDocument(aLoadPeaks); }
    // CreateFilterDialog runs ahead of every access, so a page can use the dialog without caring
    // whether the filter page was opened before.
    TDlgFilter& FilterDialog() override
    {
        editor.CreateFilterDialog();
        return *editor.filterDialog;
    }
    void ApplyFilter() override { editor.ApplyFilter(); }
    // Goes straight to the track processor; the editor itself does nothing here.
    void DocumentChanged() override { editor.trackProcessor->DocumentChanged(); }

    void ShowStatus(const std::string& aText, int aPercent) override { editor.ShowStatus(aText, aPercent); }
    void ShowFailure(const std::string& aReason) override { editor.ShowFailure(aReason); }
    bool IsCancelled() const override { return editor.IsCancelled(); }
    void UpdateControls(bool aEnable) override { editor.UpdateControls(aEnable); }
    void UpdateControlsSilently(bool aEnable) override { editor.UpdateControlsSilently(aEnable); }
    void EnableEditing(bool aEnable) override { editor.EnableEditing(aEnable); }
    bool GoToPage(TEditorPage aPage) override { return editor.GoToPage(aPage); }
    bool IsEditorPageActive() const override { return editor.IsEditorPageActive(); }
    int PreviousPage() const override { return editor.previousPage; }
    void PageEntered() override { editor.PageEntered(); }

    const TEditorCallbacks& Callbacks() const override { return editor.Callbacks; }
    void NotifyPosition() override { editor.NotifyPosition(); }

private:
    TWavEditor& Sender() override { return editor; }

    // The editor owns this adapter through its frame member, so the reference is good for the
    // adapter's whole life.
    TWavEditor& editor;
};

// The range routines' progress goes to the status line and the progress window; a stopped cut
// asks whether to go on.
class TWavEditor::TRangeHostAdapter final : public TRangeHost {
public:
    explicit TRangeHostAdapter(TWavEditor& aEditor)
        : editor(aEditor), general(new TTxtRscAdapter(&aEditor, "arvgeneral.txr"))
    {
    }

    // False tells the routine to stop. A step without a text clears the status text instead of
    // looking up an empty key, and the percentage is passed on either way.
    bool Report(const TTaskProgress& aProgress) override
    {
        editor.ShowStatus(aProgress.Text.empty() ? std::string() : general->GetText(std::string(aProgress.Text)),
                          aProgress.Percent);
        // Lets a click on cancel arrive before IsCancelled is asked below. Other handlers can run
        // in here as well, which is one reason why CloseQuery refuses to close while a progress
        // window exists.
        QCoreApplication::processEvents();
        return !editor.IsCancelled();
    }

    // True means abort. Every answer but Yes aborts, and so does dismissing the box, which Qt
    // reports as No; only Yes lets the operation continue.
    bool AskAbortRangeOperation() override
    {
        if (QMessageBox::question(&editor, editor.windowTitle(), general->Text("QueryAbortCopyCutUndo")) !=
            QMessageBox::Yes)
            return true;
        // Takes back the cancel that led to the question, so that it does not count against the
        // continued operation. The window may be gone by now, hence the test.
        if (editor.progressForm)
            editor.progressForm->ResetCanceled();
        return false;
    }

private:
    TWavEditor& editor;
    TTxtRscAdapter* general;   // owned by the editor
};

TEditorFrame& TWavEditor::Frame() { return *frame; }

// The temporary file settings are read from Cfg at every call, so a changed configuration counts
// from the next job on. Cfg and rangeHost must both be set by then.
TRangeJob TWavEditor::RangeJob()
{
    return {*rangeHost, {Cfg->TempFiles, Cfg->TempFileLimit, Cfg->WindowsWriteCache, Cfg->PathTemp}};
}

// Members are initialised in the order of their declaration in the class, whatever the order
// written here. So frame has to be declared before the page objects that take it, and trackMode,
// manualClick and wizardPage before trackProcessor. The page objects receive a window whose
// controls do not exist yet; those are made in the body below.
TWavEditor::TWavEditor(QWidget* aOwner, const QRect& aRect)
    : QMdiSubWindow(aOwner), frame(std::make_unique<TFrameAdapter>(*this)),
      trackMode(std::make_unique<TWavEditorTrackMode>(*frame)),
      volumePage(std::make_unique<TWavEditorVolumePage>(*frame)),
      formatPages(std::make_unique<TWavEditorFormatPages>(*frame)),
      manualClick(std::make_unique<TWavEditorManualClick>(*frame)),
      wizardPage(std::make_unique<TWavEditorWizardPage>(*frame)),
      trackProcessor(std::make_unique<TWavEditorTrackProcessor>(*frame, *trackMode, *manualClick, *wizardPage)),
      undo(std::make_unique<TArvUndo>()), savedRect(aRect), texts(new TTxtRscAdapter(this, "arveditor.txr"))
{
    setObjectName("WavEditor");
    setWindowTitle("#WavEditor");
    // Qt deletes the window once a close event is accepted, so nothing may use the editor after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    // The two objects need each other: the processor got the track mode in its constructor, and
    // the way back can only be set once both exist.
    trackMode->PairWith(*trackProcessor);
    rangeHost = std::make_unique<TRangeHostAdapter>(*this);

    ui.pgc = NamedComponent(new QTabWidget(this), "pgc");
    setWidget(ui.pgc);
    wizardPage->BuildWizardPage();
    BuildEditorPage();
    BuildFilterPage();
    volumePage->BuildVolumePage();
    volumePage->BuildVolumeTools();
    formatPages->BuildFormatPage();
    formatPages->BuildSpeedPage();
    BuildExtraPage();
    BuildMenus();
    trackProcessor->BuildTrackProcessorPage();
    BindKeys();

    // Ten times a second once started; it is only prepared here. While it runs, CloseQuery refuses
    // to close the window.
    ui.TmrFollowFilter = NamedComponent(new QTimer(this), "TmrFollowFilter");
    ui.TmrFollowFilter->setInterval(100);
    connect(ui.TmrFollowFilter, &QTimer::timeout, this, &TWavEditor::FollowFilterTimer);
    // Started by BindDocument when the window is visible and otherwise by showEvent; CloseQuery
    // stops it when the close is allowed.
    ui.ChkTimer = NamedComponent(new QTimer(this), "ChkTimer");
    ui.ChkTimer->setInterval(1000);
    connect(ui.ChkTimer, &QTimer::timeout, this, &TWavEditor::ChkTimerTimer);

    // Connected after the pages were added, because a QTabWidget already emits currentChanged when
    // it gets its first tab.
    connect(ui.pgc, &QTabWidget::currentChanged, this, &TWavEditor::pgcChange);
    ui.pgc->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui.pgc->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& aAt) {
        // tabAt gives -1 for the empty part of the tab bar, where no menu opens.
        if (ui.pgc->tabBar()->tabAt(aAt) >= 0)
            ui.pgcPopupMenu->popup(ui.pgc->tabBar()->mapToGlobal(aAt));
    });
    connect(this, &QMdiSubWindow::windowStateChanged, this, &TWavEditor::ActivationChanged);

    // Needs the menus, the tool bar and the pages built above, since it sets their controls. It
    // runs before BindDocument sets Bound, so the values just read are not written back.
    ReadEditorSettings();
    // Comes after the building, so that the captions and hints given as # keys are all in place.
    TranslateComponent(*texts, this, true);
    volumePage->LayoutVolumePages();
    // Set before setCurrentIndex, which can emit currentChanged: pgcChange then finds the editor
    // page already entered as the current one.
    currentPage = ui.pgc->indexOf(ui.TabEditor);
    ui.pgc->setCurrentIndex(currentPage);
    // A rectangle without width or height means no saved place, and the MDI area's own choice
    // stands.
    if (savedRect.width() > 0 && savedRect.height() > 0)
        setGeometry(savedRect);
}

// CloseEditor has cleared the undo data already when the window was closed; this covers a window
// destroyed without a close event.
TWavEditor::~TWavEditor() { undo->Clear(); }

void TWavEditor::BuildEditorPage()
{
    ui.TabEditor = NewPage(ui.pgc, "TabEditor", "#TabEditor");
    auto* column = new QVBoxLayout(ui.TabEditor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Creates EditControlPanel but does not place it; that happens with the other two parts at the
    // end.
    BuildToolBar();
    ui.EditPanel = NamedComponent(new QWidget(ui.TabEditor), "EditPanel");
    auto* editLayout = new QVBoxLayout(ui.EditPanel);
    editLayout->setContentsMargins(0, 0, 0, 0);
    waveView = new TWavSubEditor(ui.EditPanel);
    waveView->setFocusPolicy(Qt::ClickFocus);   // the edit keys reach the editor from the wave
    waveView->SetAxisMode(0);
    // Only this view event is set here; the others follow in BindViewEvents. Notify looks at the
    // callback when the event fires, so the owner may set it later than this.
    waveView->Events.OnColorsChange = [this](TWavSubEditor&) { Notify(Callbacks.OnColorsChanged); };
    editLayout->addWidget(waveView);
    ui.StatusTextPanel = NamedComponent(new QLabel(ui.TabEditor), "StatusTextPanel");
    ui.StatusTextPanel->setFixedHeight(StatusHeight);
    // The order is bar, wave, status line, and AlignControlBar relies on it when it puts the bar
    // back by index. The stretch of 1 gives the wave all the spare height.
    column->addWidget(ui.EditControlPanel);
    column->addWidget(ui.EditPanel, 1);
    column->addWidget(ui.StatusTextPanel);
}

void TWavEditor::BuildToolBar()
{
    // The captioned tools are wider than a small screen: the bar scrolls instead of making the
    // editor, maximised too, wider than the document area and the wave's right part unreachable.
    auto* bar = NamedComponent(new QScrollArea(ui.TabEditor), "EditControlPanel");
    ui.EditControlPanel = bar;
    bar->setFrameShape(QFrame::NoFrame);
    bar->setWidgetResizable(true);
    bar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar->setFixedHeight(ToolBarHeight);
    // The maximum is above 0 only when the tools do not fit. The bar then grows by the height of
    // the scroll bar, which would otherwise take its room from the 25 pixels of the buttons.
    connect(bar->horizontalScrollBar(), &QScrollBar::rangeChanged, bar, [bar](int, int aMax) {
        bar->setFixedHeight(ToolBarHeight + (aMax > 0 ? bar->horizontalScrollBar()->sizeHint().height() : 0));
    });
    auto* tools = new QWidget;
    bar->setWidget(tools);   // owns it
    auto* row = new QHBoxLayout(tools);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(2);
    // Each tool is appended to the row, so the order of the calls below is the order on screen.
    // The name becomes the object name, and caption and hint are text keys for the translation.
    const auto tool = [tools, row](const char* aName, const char* aCaption, const char* aHint) {
        auto* button = NamedComponent(new TVclxToolBarButton(tools), aName);
        button->setText(aCaption);
        button->setToolTip(aHint);
        row->addWidget(button);
        return button;
    };
    ui.BtnUndo = tool("BtnUndo", "#BtnUndo", "#HintBtnUndo");
    ui.BtnRedo = tool("BtnRedo", "#BtnRedo", "#HintBtnRedo");
    ui.BtnCut = tool("BtnCut", "#BtnCut", "#HintBtnCut");
    ui.BtnCopy = tool("BtnCopy", "#BtnCopy", "#HintBtnCopy");
    ui.BtnPaste = tool("BtnPaste", "#BtnPaste", "#HintBtnPaste");
    ui.BtnDeleteUndoBoard = tool("BtnDeleteUndoBoard", "#BtnDeleteUndoBoard", "#HintBtnDeleteUndoBoard");
    ui.BtnDeleteClipBoard = tool("BtnDeleteClipBoard", "#BtnDeleteClipBoard", "#HintBtnDeleteClipBoard");
    ui.BtnDelete = tool("BtnDelete", "#BtnDelete", "#HintBtnDelete");
    ui.BtnSelectAll = tool("BtnSelectAll", "#BtnSelectAll", "#HintBtnSelectAll");
    ui.BtnManualClick = tool("BtnManualClick", "#BtnManualClick", "#HintBtnManualClick");
    ui.BtnManualClick->SetGroupIndex(1);   // a toggle of its own: down while the repair window is open
    ui.BtnManualClick->SetAllowAllUp(true);
    ui.BtnTrackMode = tool("BtnTrackMode", "#Trackprocessor", "#HintBtnTrackMode");
    ui.BtnFilter = tool("BtnFilter", "#BtnFilter", "#HintBtnFilter");
    ui.BtnScan = tool("BtnScan", "#BtnScan", "#HintBtnScan");
    ui.BtnTrackAssi = tool("BtnTrackAssi", "#BtnTrackAssi", "#HintBtnTrackAssi");
    // Loops over the addresses of the two pointers, so both fields are made alike and end up in
    // ui. The width is that of 11 zeros in the field's font, for the 10 characters allowed.
    for (QLineEdit** field : {&ui.edFrom, &ui.edTo}) {
        *field = new QLineEdit(tools);
        (*field)->setMaxLength(RangeFieldChars);
        (*field)->setFixedWidth((*field)->fontMetrics().horizontalAdvance(QString(RangeFieldChars + 1, u'0')));
        row->addWidget(*field);
    }
    ui.edFrom->setObjectName("edFrom");
    ui.edFrom->setToolTip("#HintEdFrom");
    ui.edTo->setObjectName("edTo");
    ui.edTo->setToolTip("#HintEdTo");
    ui.BtnAlign = tool("BtnAlign", "#BtnAlign", "#HintBtnAlign");
    ui.BtnAxis = tool("BtnAxis", "#Axis", "#HintBtnAxis");
    ui.BtnSpecialPaste = tool("BtnSpecialPaste", "#BtnSpecialPaste", "#HintBtnSpecialPaste");
    row->addStretch();
    connect(ui.BtnSpecialPaste, &QAbstractButton::clicked, this, &TWavEditor::BtnSpecialPasteClick);
    ui.BtnTrackAssi->setEnabled(false);
    ui.BtnTrackAssi->hide();
    // A lambda instead of a member pointer, because the handler belongs to the page object and not
    // to the window.
    connect(ui.BtnManualClick, &QAbstractButton::clicked, this, [this] { manualClick->BtnManualClickClick(); });

    connect(ui.BtnUndo, &QAbstractButton::clicked, this, [this] { UndoRedo(false); });
    connect(ui.BtnRedo, &QAbstractButton::clicked, this, [this] { UndoRedo(true); });
    connect(ui.BtnCut, &QAbstractButton::clicked, this, &TWavEditor::BtnCutClick);
    connect(ui.BtnCopy, &QAbstractButton::clicked, this, &TWavEditor::BtnCopyClick);
    connect(ui.BtnPaste, &QAbstractButton::clicked, this, &TWavEditor::BtnPasteClick);
    connect(ui.BtnDelete, &QAbstractButton::clicked, this, &TWavEditor::BtnDeleteClick);
    connect(ui.BtnDeleteUndoBoard, &QAbstractButton::clicked, this, &TWavEditor::BtnDeleteUndoBoardClick);
    connect(ui.BtnDeleteClipBoard, &QAbstractButton::clicked, this, &TWavEditor::BtnDeleteClipBoardClick);
    connect(ui.BtnSelectAll, &QAbstractButton::clicked, this, &TWavEditor::BtnSelectAllClick);
    connect(ui.BtnFilter, &QAbstractButton::clicked, this, [this] { GoToPage(TEditorPage::Filter); });
    connect(ui.BtnScan, &QAbstractButton::clicked, this, [this] { waveView->RebuildPeaks(); });
    // The button flips the present place, which AlignControlBar keeps in controlBarTop.
    connect(ui.BtnAlign, &QAbstractButton::clicked, this, [this] { AlignControlBar(!controlBarTop); });
    connect(ui.BtnAxis, &QAbstractButton::clicked, this,
            [this] { ui.AxisPopupMenu->popup(ui.BtnAxis->mapToGlobal(QPoint(0, ui.BtnAxis->height()))); });
    // textChanged also fires when the program sets the text, not only when the user types. Code
    // that must not be taken for input has to block the signal, as BindDocument does when it
    // clears the fields.
    connect(ui.edFrom, &QLineEdit::textChanged, this, &TWavEditor::edFromChange);
    connect(ui.edTo, &QLineEdit::textChanged, this, &TWavEditor::edToChange);
}

void TWavEditor::BuildFilterPage()
{
    ui.TabFilter = NewPage(ui.pgc, "TabFilter", "#TabFilter");
    auto* column = new QVBoxLayout(ui.TabFilter);
    // The sheet itself holds just this notice and a button that selects everything; the dialog
    // with the filter comes from CreateFilterDialog.
    ui.TabFilterNoSelectLabel = NamedComponent(new QLabel("#NoSelection", ui.TabFilter), "TabFilterNoSelectLabel");
    ui.BtnSelectAll2 = PageButton(ui.TabFilter, "BtnSelectAll2", "#BtnSelectAllPage");
    column->addWidget(ui.TabFilterNoSelectLabel);
    column->addWidget(ui.BtnSelectAll2, 0, Qt::AlignLeft);
    column->addStretch();
    connect(ui.BtnSelectAll2, &QAbstractButton::clicked, this, &TWavEditor::BtnSelectAll2Click);
}

void TWavEditor::BuildExtraPage()
{
    ui.TabExtra = NewPage(ui.pgc, "TabExtra", "#TabExtra");
    ui.pgcExtra = NamedComponent(new QTabWidget(ui.TabExtra), "pgcExtra");
    ui.pgcExtra->move(8, 8);
    // The inner tab widget is placed by hand at 8, 8 and not by a layout, so TabExtraResize has to
    // fit it whenever the sheet changes its size.
    TEventHook::Install(ui.TabExtra, [this](QEvent& aEvent) {
        if (aEvent.type() == QEvent::Resize)
            TabExtraResize();
        return false;
    });
    // Has to come first: it supplies sheet 0 of pgcExtra, and the sheets made below are fetched by
    // the fixed indexes 1 to 4. Adding or moving a page means adapting these numbers.
    trackMode->BuildTrackSplitPage();
    // Returns the layout rather than the sheet, which is why the callers get the sheet, the parent
    // of their buttons, by index.
    const auto page = [this](const char* aName, const char* aCaption) {
        QWidget* sheet = NewPage(ui.pgcExtra, aName, aCaption);
        auto* column = new QVBoxLayout(sheet);
        column->setContentsMargins(24, 16, 24, 16);
        return column;
    };
    QVBoxLayout* correction = page("TabxDataCorrection", "#TabxDataCorrection");
    ui.BtnDCOffset = PageButton(ui.pgcExtra->widget(1), "BtnDCOffset", "#BtnDCOffset");
    correction->addWidget(ui.BtnDCOffset, 0, Qt::AlignLeft);
    correction->addStretch();
    connect(ui.BtnDCOffset, &QAbstractButton::clicked, this, &TWavEditor::BtnDCOffsetClick);

    QVBoxLayout* split = page("TabxSplitChannels", "#TabxSplitChannels");
    QWidget* splitSheet = ui.pgcExtra->widget(2);
    ui.BtnSplitLR = PageButton(splitSheet, "BtnSplitLR", "#BtnSplitLR");
    ui.cbSplitLRMonoDiff = NamedComponent(new QCheckBox("#cbSplitLRMonoDiff", splitSheet), "cbSplitLRMonoDiff");
    ui.cbSplitLRStereo = NamedComponent(new QCheckBox("#cbSplitLRStereo", splitSheet), "cbSplitLRStereo");
    split->addWidget(ui.BtnSplitLR, 0, Qt::AlignLeft);
    split->addWidget(ui.cbSplitLRMonoDiff);
    split->addWidget(ui.cbSplitLRStereo);
    split->addStretch();
    connect(ui.BtnSplitLR, &QAbstractButton::clicked, this, &TWavEditor::BtnSplitLRClick);

    QVBoxLayout* flip = page("TabxFlipChannels", "#TabxFlipChannels");
    ui.BtnFlipChannels = PageButton(ui.pgcExtra->widget(3), "BtnFlipChannels", "#BtnFlipChannels");
    flip->addWidget(ui.BtnFlipChannels, 0, Qt::AlignLeft);
    flip->addStretch();
    connect(ui.BtnFlipChannels, &QAbstractButton::clicked, this, &TWavEditor::BtnFlipChannelsClick);
    QVBoxLayout* insOvl = page("TabxInsOvl", "#TabxInsOvl");
    QWidget* insOvlSheet = ui.pgcExtra->widget(4);
    ui.rbInsertFadeData = NamedComponent(new QRadioButton("#rbInsertFadeData", insOvlSheet), "rbInsertFadeData");
    ui.rbOverlayFadeData = NamedComponent(new QRadioButton("#rbOverlayFadeData", insOvlSheet), "rbOverlayFadeData");
    // Both radio buttons have the same parent, so Qt lets only one be checked. Inserting is the
    // preset until ReadEditorSettings applies ExtraOverlayMode.
    ui.rbInsertFadeData->setChecked(true);
    ui.BtnInsOvlFile = PageButton(insOvlSheet, "BtnInsOvlFile", "#BtnInsOvlFile");
    ui.BtnInsOvlEditor = PageButton(insOvlSheet, "BtnInsOvlEditor", "#BtnInsOvlEditor");
    ui.BtnInsOvlClipBoard = PageButton(insOvlSheet, "BtnInsOvlClipBoard", "#BtnInsOvlClipBoard");
    for (QWidget* w : std::initializer_list<QWidget*>{ui.rbInsertFadeData, ui.rbOverlayFadeData})
        insOvl->addWidget(w);
    for (QWidget* w : std::initializer_list<QWidget*>{ui.BtnInsOvlFile, ui.BtnInsOvlEditor, ui.BtnInsOvlClipBoard})
        insOvl->addWidget(w, 0, Qt::AlignLeft);
    insOvl->addStretch();
    ui.SelectEditorPopupMenu = NamedComponent(new QMenu(this), "SelectEditorPopupMenu");
    connect(ui.BtnInsOvlFile, &QAbstractButton::clicked, this, &TWavEditor::BtnInsOvlFileClick);
    connect(ui.BtnInsOvlEditor, &QAbstractButton::clicked, this, &TWavEditor::BtnInsOvlEditorClick);
    connect(ui.BtnInsOvlClipBoard, &QAbstractButton::clicked, this, &TWavEditor::BtnInsOvlClipBoardClick);
}

void TWavEditor::BuildMenus()
{
    // Adds an action without a handler, for the menus and items that are connected separately
    // below; command connects one to a member function as well.
    const auto item = [](QMenu* aMenu, const char* aName, const char* aCaption) {
        QAction* action = aMenu->addAction(aCaption);
        action->setObjectName(aName);
        return action;
    };
    const auto command = [this, &item](QMenu* aMenu, const char* aName, const char* aCaption,
                                       void (TWavEditor::*aHandler)()) {
        QAction* action = item(aMenu, aName, aCaption);
        connect(action, &QAction::triggered, this, aHandler);
        return action;
    };
    ui.CopyCutPastePopupMenu = NamedComponent(new QMenu(this), "CopyCutPastePopupMenu");
    ui.PopMnuCut = command(ui.CopyCutPastePopupMenu, "PopMnuCut", "#MnuCut", &TWavEditor::BtnCutClick);
    ui.PopMnuCopy = command(ui.CopyCutPastePopupMenu, "PopMnuCopy", "#MnuCopy", &TWavEditor::BtnCopyClick);
    ui.PopMnuPaste = command(ui.CopyCutPastePopupMenu, "PopMnuPaste", "#MnuPaste", &TWavEditor::BtnPasteClick);
    ui.PopMnuDelete = command(ui.CopyCutPastePopupMenu, "PopMnuDelete", "#MnuDelete", &TWavEditor::BtnDeleteClick);
    ui.CopyCutPastePopupMenu->addSeparator();
    ui.PopMnuSaveAs = item(ui.CopyCutPastePopupMenu, "PopMnuSaveAs", "#MnuSaveAs");
    ui.SaveAsPopupMenu = NamedComponent(new QMenu(this), "SaveAsPopupMenu");
    // One QAction sits in both menus, so its handler, its caption and its enabled state are
    // shared. PopMnuSettings is shared in the same way by three menus.
    ui.SaveAsPopupMenu->addAction(ui.PopMnuSaveAs);
    connect(ui.PopMnuSaveAs, &QAction::triggered, this, [this] { Notify(Callbacks.OnSaveDocumentAs); });
    ui.PopMnuSettings =
        command(ui.CopyCutPastePopupMenu, "PopMnuSettings", "#MnuSettings", &TWavEditor::PopMnuSettingsClick);
    ui.SaveAsPopupMenu->addAction(ui.PopMnuSettings);

    ui.AxisPopupMenu = NamedComponent(new QMenu(this), "AxisPopupMenu");
    ui.MnuAxisTime = item(ui.AxisPopupMenu, "MnuAxisTime", "#MnuAxisTime");
    ui.MnuAxisSample = item(ui.AxisPopupMenu, "MnuAxisSample", "#MnuAxisSample");
    ui.AxisPopupMenu->addSeparator();
    ui.MnuAxisPercent = item(ui.AxisPopupMenu, "MnuAxisPercent", "#MnuAxisPercent");
    ui.MnuAxisDB = item(ui.AxisPopupMenu, "MnuAxisDB", "#MnuAxisDB");
    ui.AxisPopupMenu->addSeparator();
    ui.AxisPopupMenu->addAction(ui.PopMnuSettings);
    for (QAction* a : {ui.MnuAxisTime, ui.MnuAxisSample, ui.MnuAxisPercent, ui.MnuAxisDB})
        a->setCheckable(true);
    // The four items are in no QActionGroup, and Qt toggles a checkable action before it emits
    // triggered. Choosing Time while it is checked would thus uncheck it; SetTimeMode sets both
    // items of its pair again and so keeps exactly one checked.
    connect(ui.MnuAxisTime, &QAction::triggered, this, [this] { SetTimeMode(true); });
    connect(ui.MnuAxisSample, &QAction::triggered, this, [this] { SetTimeMode(false); });
    connect(ui.MnuAxisPercent, &QAction::triggered, this, [this] { volumePage->SetVolumeMode(0); });
    connect(ui.MnuAxisDB, &QAction::triggered, this, [this] { volumePage->SetVolumeMode(1); });

    ui.MoveWorkRangePopupMenu = NamedComponent(new QMenu(this), "MoveWorkRangePopupMenu");
    ui.MnuMoveMarkStart = item(ui.MoveWorkRangePopupMenu, "MnuMoveMarkStart", "#MnuMoveMarkStart");
    ui.MnuMoveMarkStop = item(ui.MoveWorkRangePopupMenu, "MnuMoveMarkStop", "#MnuMoveMarkStop");
    ui.MnuRemoveMark = item(ui.MoveWorkRangePopupMenu, "MnuRemoveMark", "#MnuRemoveMark");
    ui.MoveWorkRangePopupMenu->addSeparator();
    ui.MnuMoveDontShowAgain = item(ui.MoveWorkRangePopupMenu, "MnuMoveDontShowAgain", "#MnuDontShowAgain");
    // The menu's own signal carries the chosen action, so its four items need no connections of
    // their own.
    connect(ui.MoveWorkRangePopupMenu, &QMenu::triggered, this, &TWavEditor::MoveWorkRange);

    ui.pgcPopupMenu = NamedComponent(new QMenu(this), "pgcPopupMenu");
    ui.MnuTabAlignTop = item(ui.pgcPopupMenu, "MnuTabAlignTop", "#MnuTabAlignTop");
    ui.MnuTabAlignBottom = item(ui.pgcPopupMenu, "MnuTabAlignBottom", "#MnuTabAlignBottom");
    ui.MnuTabAlignTop->setProperty("Tag", 0);   // the "TabAlign" code
    ui.MnuTabAlignBottom->setProperty("Tag", 1);
    connect(ui.pgcPopupMenu, &QMenu::triggered, this, &TWavEditor::MnuTabAlignClick);
    trackMode->BuildTrackAssiMenu();
}

// Uses the same setters as the menus and buttons, so stored and clicked settings take one path.
// The pages read their own keys from the same parsed file.
void TWavEditor::ReadEditorSettings()
{
    const TIniFile ini(ConfigFileName());   // parsed once for all the keys
    const auto ReadEditorInt = [&ini](const char* aKey, int aDefault) {
        return ini.ReadInteger(EditorSection, aKey, aDefault);
    };
    const auto ReadEditorBool = [&ini](const char* aKey, bool aDefault) {
        return ini.ReadBool(EditorSection, aKey, aDefault);
    };
    // Only a stored 1, which is also the default, gives the time axis; every other number gives
    // the sample axis.
    SetTimeMode(ReadEditorInt("TimeMode", 1) == 1);
    AlignControlBar(ReadEditorBool("ControlBarAlignTop", true));
    SetTabAlign(ReadEditorInt("TabAlign", 0));
    (ReadEditorBool("ExtraOverlayMode", false) ? ui.rbOverlayFadeData : ui.rbInsertFadeData)->setChecked(true);
    volumePage->ReadSettings(ini);
    formatPages->ReadSettings(ini);
    wizardPage->ReadSettings(ini);
}

void TWavEditor::SetTimeMode(bool aTimeMode)
{
    ui.MnuAxisTime->setChecked(aTimeMode);
    ui.MnuAxisSample->setChecked(!aTimeMode);
    // The range fields and the status line show positions in the chosen unit and are written
    // again. Without a document, as during construction, there is nothing to show.
    if (Wav) {
        ShowSelectionStart();
        ShowSelectionStop();
        ShowStatus({}, 0);
    }
    if (isVisible() && Bound)
        WriteEditorInt("TimeMode", aTimeMode ? 1 : 0);
}

// The checked menu item is itself the state; there is no second copy that could differ from it.
bool TWavEditor::TimeMode() const { return ui.MnuAxisTime->isChecked(); }

void TWavEditor::AlignControlBar(bool aTop)
{
    controlBarTop = aTop;
    auto* column = static_cast<QVBoxLayout*>(ui.TabEditor->layout());
    // Taken out first, so that the indexes below count only the wave (0) and the status line (1).
    // Index 1 then puts the bar between the two.
    column->removeWidget(ui.EditControlPanel);
    column->insertWidget(aTop ? 0 : 1, ui.EditControlPanel);   // at the bottom still above the status line
    // The arrow shows where a click would send the bar: down while it is at the top, up while it
    // is at the bottom.
    ui.BtnAlign->setText(aTop ? QStringLiteral("\u25BC") : QStringLiteral("\u25B2"));
    if (Bound)
        WriteEditorBool("ControlBarAlignTop", aTop);
}

void TWavEditor::SetTabAlign(int aCode)
{
    static constexpr std::array Positions = {QTabWidget::North, QTabWidget::South, QTabWidget::West, QTabWidget::East};
    // Code 1 puts the tabs at the bottom, 2 at the left and 3 at the right; 0 and every other
    // number, such as 5 or -1, put them at the top. The range test also keeps the index inside the
    // array.
    ui.pgc->setTabPosition(aCode >= 1 && aCode <= 3 ? Positions[size_t(aCode)] : QTabWidget::North);
    if (Bound)
        WriteEditorInt("TabAlign", aCode);
}

void TWavEditor::showEvent(QShowEvent* aEvent)
{
    QMdiSubWindow::showEvent(aEvent);
    // A document bound while the window was hidden has not started the timer, so it is made up for
    // here. For a timer that already runs, start only begins the second anew.
    if (!Closing && Wav)
        ui.ChkTimer->start();
}

// Brings the view, the pages and the controls in line with Wav, and can run again for the same
// window, as ReloadDocument does. It needs Wav and Cfg to be set and drops the selection and the
// contents of the range fields.
void TWavEditor::BindDocument(bool aLoadPeaks)
{
    peaksIncomplete = false;
    peakFilePending = true;
    undo->SetDepth(Cfg->Undo);
    undo->SetRedoEnabled(Cfg->Redo);
    UpdateCaption();
    // Stays false until the view, the pages and the range fields match the document;
    // UpdateControls is called only after that.
    ControlsReady = false;
    BindViewEvents();
    waveView->SetWav(Wav->Store.get());
    // Two for stereo and one for mono; CloseEditor sets it back to 0.
    Wav->Store->SetPeaks(Wav->Stereo ? 2 : 1);
    // No selection, which GetSelection reports as the whole document.
    waveView->SetSelection(-1, -1);
    waveView->SetSampleRate(Wav->Frequency);
    waveView->SetStereo(Wav->Stereo);
    waveView->SetNumSamples(Wav->NumSamples);
    waveView->TrackInfo().ExtraHints = Cfg->ExtraEditorHints;
    waveView->EdgeMenu = Cfg->WorkRangeContextMenu;
    waveView->MouseSelect = true;
    waveView->NeedleDelay = true;
    waveView->SetChannelButtonsVisible(Wav->Stereo);
    waveView->ZeroSnap = Cfg->ZeroSnapCursor;
    volumePage->FollowDocument();
    formatPages->FollowDocument();
    // Comes after the view has been given its sample rate and length, on which a zoom range
    // depends.
    InitialZoom();
    // UpdateCaption above has already given the peak files their source name, folder and slots.
    if (aLoadPeaks)
        waveView->PeakFiles().Load();
    {
        // Clearing would emit textChanged and run edFromChange and edToChange as if the user had
        // emptied the fields. The blockers end with this scope.
        const QSignalBlocker quietFrom(ui.edFrom), quietTo(ui.edTo);
        ui.edFrom->clear();
        ui.edTo->clear();
    }
    ShowStatus({}, 0);
    ControlsReady = true;
    UpdateControls(true);
    // Both channels are reported as selected, channel 1 for a mono document too.
    if (Callbacks.OnChannelSelectChanged) {
        Callbacks.OnChannelSelectChanged(*this, 0, true);
        Callbacks.OnChannelSelectChanged(*this, 1, true);
    }
    // From here on the setters for the axis, the tool bar and the tabs write their values to the
    // configuration.
    Bound = true;
    if (isVisible())
        ui.ChkTimer->start();
}

// Plain assignment replaces the handlers of an earlier binding, so a second BindDocument does not
// make an event arrive twice.
void TWavEditor::BindViewEvents()
{
    waveView->Events.OnChannelSelect = [this](TWavSubEditor&, int aChannel, bool aDown) {
        ChannelSelect(aChannel, aDown);
    };
    waveView->Events.OnWaveMouseDown = [this](TWavSubEditor&, int aX, bool aInside, int64_t aFrame, int aY) {
        WaveMouseDown(aX, aInside, aFrame, aY);
    };
    waveView->Events.OnWaveDblClick = [this](TWavSubEditor&) { WaveDblClick(); };
    waveView->Events.OnWaveRightClick = [this](TWavSubEditor&, int aX, int aY) { WaveRightClick(aX, aY); };
    waveView->Events.OnSelectionChanged = [this](TWavSubEditor&) { SelectionChanged(); };
    waveView->Events.OnCursorChanged = [this](TWavSubEditor&) { trackMode->SelectTrackAtCursor(); };
    // The view's own coordinates are passed over; the track mode gets the mouse position on the
    // screen instead.
    waveView->Events.OnCtrlClick = [this](TWavSubEditor&, int, int) {
        trackMode->SetTrackBoundary(false, QCursor::pos());
    };
    waveView->Events.OnShiftClick = [this](TWavSubEditor&, int, int) {
        trackMode->SetTrackBoundary(true, QCursor::pos());
    };
    waveView->Events.OnMarkStart = [this](TWavSubEditor&) { trackMode->MarkStartAtCursor(); };
    waveView->Events.OnMarkStop = [this](TWavSubEditor&) { trackMode->MarkStopAtCursor(); };
}

void TWavEditor::ReloadDocument()
{
    // A visible window is bound anew, with its peaks loaded and its selection lost. For a hidden
    // one only the format pages follow.
    if (isVisible())
        BindDocument(true);
    else
        formatPages->FollowDocument();
}

// A caption from the track processor goes before the file name. The peak files get the document's
// name in both cases, together with the folder and the slots as Cfg now has them.
void TWavEditor::UpdateCaption()
{
    const QString trackCaption = trackProcessor->Caption();
    setWindowTitle(trackCaption.isEmpty() ? QString::fromStdString(Wav->FileName) : trackCaption);
    waveView->PeakFiles().SetSourceName(Wav->FileName);
    waveView->PeakFiles().SetFolder(Cfg->PathPeak);
    waveView->PeakFiles().SetSlots(Cfg->PeakFiles);
}

void TWavEditor::ChkTimerTimer()
{
    if (!isVisible() || Closing || !Wav)
        return;
    // The paste buttons follow the clipboard, within what the rest of the state allows.
    if (ClipboardHolds() != clipboardShown)
        UpdateControlsSilently(ControlsEnabled);
    // In track mode the caption is the processor's.
    if (!trackProcessor->TrackMode) {
        QString caption = windowTitle();
        // The star at the end of the title is itself the memory of what was shown, and the title
        // changes only when it disagrees with the document: song.wav becomes song.wav* after a
        // change and song.wav again once saved.
        const bool starred = caption.endsWith(u'*');
        if (Wav->NeedsSaving() && !starred)
            setWindowTitle(caption + "*");
        else if (!Wav->NeedsSaving() && starred)
            setWindowTitle(caption.chopped(1));
    }
    // A message of an operation stays; only the default line is written afresh each second.
    if (StatusIsDefault)
        ShowStatus({}, 0);
}

void TWavEditor::SetPlaying(bool aPlaying) { waveView->SetPlaying(aPlaying); }

void TWavEditor::ClearUndo()
{
    undo->Clear();
    if (isVisible())
        for (TVclxToolBarButton* b : {ui.BtnUndo, ui.BtnRedo, ui.BtnDeleteUndoBoard})
            b->setEnabled(false);
}

void TWavEditor::RefreshView()
{
    waveView->Reset();
    ShowStatus({}, 0);
}

// Moves the cursor and, when it would lie outside the visible part, shifts the view so that it is
// in the middle, at the same zoom.
void TWavEditor::SetCursorPosition(int64_t aFrame)
{
    waveView->SetCursor(aFrame);
    // During playback the cursor is set but the view is not shifted from here.
    if (Wav->Playing)
        return;
    const int64_t viewStart = waveView->GetViewStart(), viewStop = waveView->GetViewStop();
    const int64_t length = Wav->NumSamples;
    // Nothing to shift: the view has no valid range, it already shows the whole document, or the
    // frame is visible.
    if (viewStart < 0 || viewStop <= viewStart || (viewStart == 0 && viewStop >= length - 1) ||
        (aFrame >= viewStart && aFrame <= viewStop))
        return;
    // With 100000 frames and 0..9999 in view, frame 50000 gives 45001..55000. Frame 99000 would
    // give 94001..104000, which is past the end, so the view becomes 90000..99999 and keeps its
    // width.
    const int64_t width = viewStop - viewStart;
    int64_t start = std::max<int64_t>(aFrame - width / 2, 0);
    int64_t stop = start + width;
    if (stop >= length) {
        stop = length - 1;
        start = std::max<int64_t>(stop - width, 0);
    }
    if (start < stop)
        waveView->Zoom().ZoomToRange(start, stop);
}

void TWavEditor::SetCursorPositionMs(int64_t aMs)
{
    // At 44100 Hz, 1500 ms is frame 66150.
    SetCursorPosition(std::llround(double(aMs) / 1000.0 * Wav->Frequency));
}

int64_t TWavEditor::GetCursorPositionMs() const
{
    // Rounds to whole milliseconds, each 44.1 frames at 44100 Hz, so a position does not always
    // survive the way there and back: frame 66160 gives 1500 ms, and that gives 66150.
    return std::llround(double(waveView->CursorFrame()) / Wav->Frequency * 1000.0);
}

void TWavEditor::GetSelection(int64_t& aStart, int64_t& aStop) const
{
    aStart = std::max<int64_t>(waveView->GetSelStart(), 0);
    aStop = waveView->GetSelStop() < 0 ? Wav->NumSamples - 1 : waveView->GetSelStop();
}

bool TWavEditor::HasSelection() const
{
    // Start and stop on the same frame are a mere point and do not count as a selection.
    return waveView->GetSelStart() >= 0 && waveView->GetSelStart() < waveView->GetSelStop();
}

void TWavEditor::SetSelection(int64_t aStart, int64_t aStop, bool aZoomOut)
{
    waveView->SetSelection(aStart, aStop);
    ShowSelectionStart();
    ShowSelectionStop();
    if (aZoomOut)
        ZoomOutFull();
}

// Unlike SetSelection, it always shows the whole document and updates the controls, which depend
// on whether something is selected.
void TWavEditor::SelectRange(int64_t aStart, int64_t aStop)
{
    SetSelection(aStart, aStop, true);
    UpdateControls(true);
}

bool TWavEditor::IsChannelSelected(int aChannel) const { return waveView->GetChannelSelect(aChannel); }
void TWavEditor::RedrawWave() { waveView->RedrawWave(); }

void TWavEditor::EnableEditing(bool aEnable)
{
    UpdateControls(aEnable);
    waveView->Zoom().EnableControls(aEnable);
}

void TWavEditor::ZoomOutFull()
{
    waveView->Zoom().ZoomOutFull();
    ShowStatus({}, 0);
}

void TWavEditor::InitialZoom()
{
    const int n = EditorZoomDivisor();   // "-Z<n>" of the command line
    const int64_t length = Wav->NumSamples;
    // With a divisor of 4, a document of 1000000 frames opens showing 0..250000. A divisor below
    // 2, or fewer than two frames, shows all of it.
    if (n < 2 || length < 2) {
        ZoomOutFull();
        return;
    }
    waveView->Zoom().ZoomToRange(0, std::llround(double(length) / n));
}

void TWavEditor::ApplyConfigAgain()
{
    const bool wasBound = Bound;
    Bound = false;   // nothing is written back meanwhile
    waveView->TrackInfo().Hide();
    // Marking tracks keeps its own mouse: every click lands on the time grid, and none opens the
    // range menu.
    const bool marking = trackMode->ExpressTrackMode;
    // Both settings yield to the marking of tracks and return to the configured values when this
    // runs without it.
    waveView->ZeroSnap = !marking && Cfg->ZeroSnapCursor;
    waveView->EdgeMenu = !marking && Cfg->WorkRangeContextMenu;
    waveView->TrackInfo().ExtraHints = Cfg->ExtraEditorHints;
    moveMenuFrame = -1;
    volumePage->FollowDocument();
    formatPages->ApplyConfigAgain();
    // Put back as it was, not simply set, so an editor that has no document bound yet does not
    // start to write settings.
    Bound = wasBound;
}

void TWavEditor::ReloadColors() { waveView->ReloadColors(); }

// The speed preview is stopped along with a running operation; progressForm exists only while
// there is a window to cancel.
void TWavEditor::CancelOperation()
{
    formatPages->StopSpeedPreview();
    if (progressForm)
        progressForm->Cancel();
}

// Asks in turn the running work, the owner, the saving and the track processor. The first refusal
// ends the chain, since each later step tests allowed again.
bool TWavEditor::CloseQuery()
{
    // Closing now would pull the document from under a filter that is being followed or an
    // operation that shows its progress.
    bool allowed = !ui.TmrFollowFilter->isActive() && !progressForm;
    if (allowed && Callbacks.OnQuerySave) {
        // A handler that leaves both values alone lets the close go on with the changes kept,
        // which leads to the save below.
        bool cancel = false, keepChanges = true;
        Callbacks.OnQuerySave(*this, cancel, keepChanges);
        allowed = !cancel;
        // Changes to be dropped are no longer marked, so that the save below is passed over.
        if (allowed && !keepChanges)
            Wav->Modified = Wav->TagsModified = false;
    }
    if (allowed && Wav->NeedsSaving() && Callbacks.OnSave) {
        // Starts as false, so a handler that does not report success keeps the window open.
        bool success = false;
        Callbacks.OnSave(*this, success);
        allowed = success;
    }
    // An open track processor asks its own questions; refused, the editor stays.
    if (allowed)
        allowed = trackProcessor->CloseProcessor();
    if (allowed)
        ui.ChkTimer->stop();
    // Holds off the timer handler, the activation handler and a new start of the timer in
    // showEvent. A refused close sets it back to false.
    Closing = allowed;
    return allowed;
}

void TWavEditor::CloseEditor()
{
    // The steps below run once for a window, even when the close is asked for again from within a
    // callback.
    if (CloseStarted)
        return;
    CloseStarted = true;
    undo->Clear();
    // The owner hears that the editor is busy before it hears of the close.
    if (Callbacks.OnBusyChanged)
        Callbacks.OnBusyChanged(*this, true);
    Notify(Callbacks.OnEditorClose);
    // Undoes the SetPeaks of BindDocument; a window that never got a document or a store has
    // nothing to undo.
    if (Wav && Wav->Store)
        Wav->Store->SetPeaks(0);
}

void TWavEditor::closeEvent(QCloseEvent* aEvent)
{
    // An editor without a document has nothing to ask and closes at once.
    if (Wav && !CloseQuery()) {
        aEvent->ignore();
        return;
    }
    CloseEditor();
    QMdiSubWindow::closeEvent(aEvent);
}

void TWavEditor::ActivationChanged(Qt::WindowStates aOld, Qt::WindowStates aNew)
{
    // The signal also comes for maximising and minimising; only a change of the active flag counts
    // here.
    const bool was = aOld.testFlag(Qt::WindowActive), is = aNew.testFlag(Qt::WindowActive);
    if (Closing || was == is)
        return;
    if (is) {
        // Reached from outside (F6, the window list, a new document): the keys go to the wave, not
        // to the first field of the window, which would take Space and the edit keys as text.
        if (!isAncestorOf(QApplication::focusWidget()))
            waveView->setFocus(Qt::ActiveWindowFocusReason);
        Notify(Callbacks.OnEditorActivated);
        waveView->TrackInfo().SetEnabled(true);
    } else {
        // Hidden first, so that no hint of this window stays on screen over the one that is now
        // active.
        waveView->TrackInfo().Hide();
        waveView->TrackInfo().SetEnabled(false);
    }
}

void TWavEditor::Notify(const TEditorCallbacks::TNotify& aCallback)
{
    // An owner need not set every callback; an empty std::function would throw when called.
    if (aCallback)
        aCallback(*this);
}

void TWavEditor::NotifyPosition()
{
    if (Callbacks.OnPositionChanged)
        Callbacks.OnPositionChanged(*this, waveView->CursorFrame());
}

// False both when there is no clipboard object and when it is empty. ChkTimerTimer asks this every
// second to keep the paste buttons right.
bool TWavEditor::ClipboardHolds() const { return ClipBoard && ClipBoard->Length() > 0; }
