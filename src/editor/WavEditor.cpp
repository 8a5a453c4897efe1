#include "editor/WavEditor.h"

#include "controls/ArvProgressBar.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvClipBoard.h"
#include "editor/ArvUndo.h"
#include "editor/EventHook.h"
#include "effects/loudness/ArvLoudness.h"
#include "effects/loudness/ArvLoudnessCfgDlg.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "platform/IniFile.h"
#include "samplestore/WavTmpDocument.h"
#include "waveview/WavSubEditor.h"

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
constexpr int RangeFieldChars = 10;
constexpr int DefaultSilenceMs = 2000;

TVclxButton* PageButton(QWidget* aParent, const char* aName, const char* aCaption)
{
    auto* button = NamedComponent(new TVclxButton(aParent), aName);
    button->setText(aCaption);
    return button;
}

QWidget* NewPage(QTabWidget* aPages, const char* aName, const char* aCaption)
{
    auto* page = NamedComponent(new QWidget(aPages), aName);
    aPages->addTab(page, aCaption);
    return page;
}

// Enter in a field presses the button it belongs to; the key goes no further.
bool PressOnEnter(const QEvent& aEvent, QAbstractButton* aButton)
{
    if (aEvent.type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent&>(aEvent).key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    aButton->click();
    return true;
}

}   // namespace

// The range routines' progress goes to the status line and the progress window; a stopped cut
// asks whether to go on.
class TWavEditor::TRangeHostAdapter final : public TRangeHost {
public:
    explicit TRangeHostAdapter(TWavEditor& aEditor)
        : editor(aEditor), general(new TTxtRscAdapter(&aEditor, "arvgeneral.txr"))
    {
    }

    bool Report(const TTaskProgress& aProgress) override
    {
        editor.ShowStatus(aProgress.Text.empty() ? std::string() : general->GetText(std::string(aProgress.Text)),
                          aProgress.Percent);
        QCoreApplication::processEvents();
        return !editor.IsCancelled();
    }

    bool AskAbortRangeOperation() override
    {
        if (QMessageBox::question(&editor, editor.windowTitle(), general->Text("QueryAbortCopyCutUndo")) !=
            QMessageBox::Yes)
            return true;
        if (editor.progressForm)
            editor.progressForm->ResetCanceled();
        return false;
    }

private:
    TWavEditor& editor;
    TTxtRscAdapter* general;   // owned by the editor
};

TRangeJob TWavEditor::RangeJob()
{
    return {*rangeHost, {Cfg->TempFiles, Cfg->TempFileLimit, Cfg->WindowsWriteCache, Cfg->PathTemp}};
}

bool WriteEditorInt(const std::string& aName, int aValue)
{
    return WriteIntToFile(ConfigFileName(), EditorSection, aName, aValue);
}

bool WriteEditorBool(const std::string& aName, bool aValue)
{
    return WriteBoolToFile(ConfigFileName(), EditorSection, aName, aValue);
}

TWavEditor::TWavEditor(QWidget* aOwner, const QRect& aRect)
    : QMdiSubWindow(aOwner), undo(std::make_unique<TArvUndo>()), savedRect(aRect),
      texts(new TTxtRscAdapter(this, "arveditor.txr"))
{
    setObjectName("WavEditor");
    setWindowTitle("#WavEditor");
    setAttribute(Qt::WA_DeleteOnClose);
    rangeHost = std::make_unique<TRangeHostAdapter>(*this);

    pgc = NamedComponent(new QTabWidget(this), "pgc");
    setWidget(pgc);
    TabWizard = AddReasonPage(pgc, "TabWizard", "#TabWizard", "ReasonWizard");
    BuildEditorPage();
    BuildFilterPage();
    BuildVolumePage();
    BuildVolumeTools();
    TabFmtCvt = AddReasonPage(pgc, "TabFmtCvt", "#TabFmtCvt", "ReasonConversion");
    TabFmtSpeed = AddReasonPage(pgc, "TabFmtSpeed", "#TabFmtSpeed", "ReasonConversion");
    BuildExtraPage();
    TabTrkPro = AddReasonPage(pgc, "TabTrkPro", "#TabTrkPro", "ReasonTrackMode");
    BuildMenus();
    BindKeys();

    TmrFollowFilter = NamedComponent(new QTimer(this), "TmrFollowFilter");
    TmrFollowFilter->setInterval(100);
    connect(TmrFollowFilter, &QTimer::timeout, this, &TWavEditor::FollowFilterTimer);
    ChkTimer = NamedComponent(new QTimer(this), "ChkTimer");
    ChkTimer->setInterval(1000);
    connect(ChkTimer, &QTimer::timeout, this, &TWavEditor::ChkTimerTimer);

    connect(pgc, &QTabWidget::currentChanged, this, &TWavEditor::pgcChange);
    pgc->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pgc->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& aAt) {
        if (pgc->tabBar()->tabAt(aAt) >= 0)
            pgcPopupMenu->popup(pgc->tabBar()->mapToGlobal(aAt));
    });
    connect(this, &QMdiSubWindow::windowStateChanged, this, &TWavEditor::ActivationChanged);

    ReadEditorSettings();
    TranslateComponent(*texts, this, true);
    LayoutVolumePages();
    currentPage = pgc->indexOf(TabEditor);
    pgc->setCurrentIndex(currentPage);
    if (savedRect.width() > 0 && savedRect.height() > 0)
        setGeometry(savedRect);
}

TWavEditor::~TWavEditor()
{
    undo->Clear();
    loudnessDialog->SetData(nullptr);   // the dialog, a child, outlives the loudness object
}

QWidget* TWavEditor::AddReasonPage(QTabWidget* aPages, const char* aName, const char* aCaption, const char* aReasonKey)
{
    QWidget* page = NewPage(aPages, aName, aCaption);
    auto* column = new QVBoxLayout(page);
    auto* reason = NamedComponent(new QLabel(QString("#") + aReasonKey, page), "lblReason");
    reason->setWordWrap(true);
    column->addWidget(reason);
    column->addStretch();
    return page;
}

void TWavEditor::BuildEditorPage()
{
    TabEditor = NewPage(pgc, "TabEditor", "#TabEditor");
    auto* column = new QVBoxLayout(TabEditor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    BuildToolBar();
    EditPanel = NamedComponent(new QWidget(TabEditor), "EditPanel");
    auto* editLayout = new QVBoxLayout(EditPanel);
    editLayout->setContentsMargins(0, 0, 0, 0);
    waveView = new TWavSubEditor(EditPanel);
    waveView->SetAxisMode(0);
    waveView->OnColorsChange = [this](TWavSubEditor&) { Notify(Callbacks.OnColorsChanged); };
    editLayout->addWidget(waveView);
    StatusTextPanel = NamedComponent(new QLabel(TabEditor), "StatusTextPanel");
    StatusTextPanel->setFixedHeight(StatusHeight);
    column->addWidget(EditControlPanel);
    column->addWidget(EditPanel, 1);
    column->addWidget(StatusTextPanel);
}

void TWavEditor::BuildToolBar()
{
    EditControlPanel = NamedComponent(new QWidget(TabEditor), "EditControlPanel");
    EditControlPanel->setFixedHeight(ToolBarHeight);
    auto* row = new QHBoxLayout(EditControlPanel);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(2);
    const auto tool = [this, row](const char* aName, const char* aCaption, const char* aHint) {
        auto* button = NamedComponent(new TVclxToolBarButton(EditControlPanel), aName);
        button->setText(aCaption);
        button->setToolTip(aHint);
        row->addWidget(button);
        return button;
    };
    BtnUndo = tool("BtnUndo", "#BtnUndo", "#HintBtnUndo");
    BtnRedo = tool("BtnRedo", "#BtnRedo", "#HintBtnRedo");
    BtnCut = tool("BtnCut", "#BtnCut", "#HintBtnCut");
    BtnCopy = tool("BtnCopy", "#BtnCopy", "#HintBtnCopy");
    BtnPaste = tool("BtnPaste", "#BtnPaste", "#HintBtnPaste");
    BtnDeleteUndoBoard = tool("BtnDeleteUndoBoard", "#BtnDeleteUndoBoard", "#HintBtnDeleteUndoBoard");
    BtnDeleteClipBoard = tool("BtnDeleteClipBoard", "#BtnDeleteClipBoard", "#HintBtnDeleteClipBoard");
    BtnDelete = tool("BtnDelete", "#BtnDelete", "#HintBtnDelete");
    BtnSelectAll = tool("BtnSelectAll", "#BtnSelectAll", "#HintBtnSelectAll");
    // Tools of features this program does not have yet: shown, disabled, the hint says why.
    BtnManualClick = tool("BtnManualClick", "#BtnManualClick", "#ReasonManualClick");
    BtnTrackMode = tool("BtnTrackMode", "#Trackprocessor", "#ReasonTrackMode");
    BtnFilter = tool("BtnFilter", "#BtnFilter", "#HintBtnFilter");
    BtnScan = tool("BtnScan", "#BtnScan", "#HintBtnScan");
    BtnTrackAssi = tool("BtnTrackAssi", "#BtnTrackAssi", "#ReasonTrackMode");
    for (QLineEdit** field : {&edFrom, &edTo}) {
        *field = new QLineEdit(EditControlPanel);
        (*field)->setMaxLength(RangeFieldChars);
        (*field)->setFixedWidth((*field)->fontMetrics().horizontalAdvance(QString(RangeFieldChars + 1, u'0')));
        row->addWidget(*field);
    }
    edFrom->setObjectName("edFrom");
    edFrom->setToolTip("#HintEdFrom");
    edTo->setObjectName("edTo");
    edTo->setToolTip("#HintEdTo");
    BtnAlign = tool("BtnAlign", "#BtnAlign", "#HintBtnAlign");
    BtnAxis = tool("BtnAxis", "#Axis", "#HintBtnAxis");
    BtnSpecialPaste = tool("BtnSpecialPaste", "#BtnSpecialPaste", "#HintBtnSpecialPaste");
    row->addStretch();
    connect(BtnSpecialPaste, &QAbstractButton::clicked, this, &TWavEditor::BtnSpecialPasteClick);
    for (TVclxToolBarButton* b : {BtnManualClick, BtnTrackMode, BtnTrackAssi})
        b->setEnabled(false);

    connect(BtnUndo, &QAbstractButton::clicked, this, [this] { UndoRedo(false); });
    connect(BtnRedo, &QAbstractButton::clicked, this, [this] { UndoRedo(true); });
    connect(BtnCut, &QAbstractButton::clicked, this, &TWavEditor::BtnCutClick);
    connect(BtnCopy, &QAbstractButton::clicked, this, &TWavEditor::BtnCopyClick);
    connect(BtnPaste, &QAbstractButton::clicked, this, &TWavEditor::BtnPasteClick);
    connect(BtnDelete, &QAbstractButton::clicked, this, &TWavEditor::BtnDeleteClick);
    connect(BtnDeleteUndoBoard, &QAbstractButton::clicked, this, &TWavEditor::BtnDeleteUndoBoardClick);
    connect(BtnDeleteClipBoard, &QAbstractButton::clicked, this, &TWavEditor::BtnDeleteClipBoardClick);
    connect(BtnSelectAll, &QAbstractButton::clicked, this, &TWavEditor::BtnSelectAllClick);
    connect(BtnFilter, &QAbstractButton::clicked, this, [this] { GoToPage(TEditorPage::Filter); });
    connect(BtnScan, &QAbstractButton::clicked, this, [this] { waveView->RebuildPeaks(); });
    connect(BtnAlign, &QAbstractButton::clicked, this, [this] { AlignControlBar(!controlBarTop); });
    connect(BtnAxis, &QAbstractButton::clicked, this,
            [this] { AxisPopupMenu->popup(BtnAxis->mapToGlobal(QPoint(0, BtnAxis->height()))); });
    connect(edFrom, &QLineEdit::textChanged, this, &TWavEditor::edFromChange);
    connect(edTo, &QLineEdit::textChanged, this, &TWavEditor::edToChange);
}

void TWavEditor::BuildFilterPage()
{
    TabFilter = NewPage(pgc, "TabFilter", "#TabFilter");
    auto* column = new QVBoxLayout(TabFilter);
    TabFilterNoSelectLabel = NamedComponent(new QLabel("#NoSelection", TabFilter), "TabFilterNoSelectLabel");
    BtnSelectAll2 = PageButton(TabFilter, "BtnSelectAll2", "#BtnSelectAllPage");
    column->addWidget(TabFilterNoSelectLabel);
    column->addWidget(BtnSelectAll2, 0, Qt::AlignLeft);
    column->addStretch();
    connect(BtnSelectAll2, &QAbstractButton::clicked, this, &TWavEditor::BtnSelectAll2Click);
}

void TWavEditor::BuildVolumePage()
{
    // The pages place their controls themselves (LayoutVolumePages): the quick pop-up takes them
    // away and puts them back at their home places.
    TabVolCtrl = NewPage(pgc, "TabVolCtrl", "#TabVolCtrl");
    pgcVol = NamedComponent(new QTabWidget(TabVolCtrl), "pgcVol");
    pgcVol->move(8, 8);
    VolScaleNoSelectPanel = NamedComponent(new QWidget(TabVolCtrl), "VolScaleNoSelectPanel");
    auto* noSelect = new QVBoxLayout(VolScaleNoSelectPanel);
    noSelect->addWidget(new QLabel("#NoSelection", VolScaleNoSelectPanel));
    BtnSelectAll3 = PageButton(VolScaleNoSelectPanel, "BtnSelectAll3", "#BtnSelectAllPage");
    noSelect->addWidget(BtnSelectAll3, 0, Qt::AlignLeft);
    VolScaleShowToolBarPanel = NamedComponent(new QWidget(TabVolCtrl), "VolScaleShowToolBarPanel");
    connect(BtnSelectAll3, &QAbstractButton::clicked, this, &TWavEditor::BtnSelectAll3Click);
    TEventHook::Install(TabVolCtrl, [this](QEvent& aEvent) {
        if (aEvent.type() == QEvent::Resize)
            TabVolCtrlResize();
        return false;
    });

    TabVolScale = NewPage(pgcVol, "TabVolScale", "#TabVolScale");
    BtnAutoScale = PageButton(TabVolScale, "BtnAutoScale", "#BtnScaleTo");
    connect(BtnAutoScale, &QAbstractButton::clicked, this, &TWavEditor::BtnAutoScaleClick);

    TabVolFade = NewPage(pgcVol, "TabVolFade", "#TabVolFade");
    cbFadeLog = NamedComponent(new QCheckBox("#cbFadeLog", TabVolFade), "cbFadeLog");
    for (auto [button, edit, unit, name, caption, editName, unitName] :
         {std::tuple{&BtnFadeIn, &sedFadeIn, &lblFadeInUnit, "BtnFadeIn", "#BtnFadeIn", "sedFadeIn", "lblFadeInUnit"},
          std::tuple{&BtnFadeOut, &sedFadeOut, &lblFadeOutUnit, "BtnFadeOut", "#BtnFadeOut", "sedFadeOut",
                     "lblFadeOutUnit"}}) {
        *button = PageButton(TabVolFade, name, caption);
        *edit = NamedComponent(new TVclxSpinEditDouble(TabVolFade), editName);
        *unit = NamedComponent(new QLabel("%", TabVolFade), unitName);
        (*edit)->setFixedWidth(80);
        QAbstractButton* pressed = *button;
        TEventHook::Install(*edit, [pressed](QEvent& aEvent) { return PressOnEnter(aEvent, pressed); });
    }
    connect(BtnFadeIn, &QAbstractButton::clicked, this, &TWavEditor::BtnFadeInClick);
    connect(BtnFadeOut, &QAbstractButton::clicked, this, &TWavEditor::BtnFadeOutClick);
    connect(sedFadeIn, &TVclxCustomSpinEdit::OnChange, this, [this] {
        fadeInVolume = ShownToVolume(sedFadeIn->Value(), volumeMode);
        if (isVisible() && Bound)
            WriteEditorInt("FadeInVolume", fadeInVolume);
    });
    connect(sedFadeOut, &TVclxCustomSpinEdit::OnChange, this, [this] {
        fadeOutVolume = ShownToVolume(sedFadeOut->Value(), volumeMode);
        if (isVisible() && Bound)
            WriteEditorInt("FadeOutVolume", fadeOutVolume);
    });
    connect(cbFadeLog, &QCheckBox::clicked, this, [this](bool aOn) {
        if (isVisible() && Bound)
            WriteEditorBool("FadeLog", aOn);
    });

    TabVolSilence = NewPage(pgcVol, "TabVolSilence", "#TabVolSilence");
    BtnSilence = PageButton(TabVolSilence, "BtnSilence", "#BtnSilence");
    BtnInsertSilence = PageButton(TabVolSilence, "BtnInsertSilence", "#BtnInsertSilence");
    sedSilenceTime = NamedComponent(new TVclxSpinEdit(TabVolSilence), "sedSilenceTime");
    sedSilenceTime->SetMinValue(1);
    sedSilenceTime->SetMaxValue(99999);
    sedSilenceTime->SetIncrement(100);
    sedSilenceTime->setFixedWidth(80);
    lblSilenceTimeUnit = NamedComponent(new QLabel("ms", TabVolSilence), "lblSilenceTimeUnit");
    rbZeroSamples = NamedComponent(new QRadioButton("#rbZeroSamples", TabVolSilence), "rbZeroSamples");
    rb80dbNoise = NamedComponent(new QRadioButton("#rb80dbNoise", TabVolSilence), "rb80dbNoise");
    connect(BtnSilence, &QAbstractButton::clicked, this, &TWavEditor::BtnSilenceClick);
    connect(BtnInsertSilence, &QAbstractButton::clicked, this, &TWavEditor::BtnInsertSilenceClick);
    TEventHook::Install(sedSilenceTime, [this](QEvent& aEvent) { return PressOnEnter(aEvent, BtnInsertSilence); });
    connect(sedSilenceTime, &TVclxCustomSpinEdit::OnChange, this, [this] {
        if (isVisible() && Bound && sedSilenceTime->IsValueValid())
            WriteEditorInt("SilenceTime", sedSilenceTime->Value());
    });
    connect(rbZeroSamples, &QRadioButton::clicked, this, [this] {
        if (isVisible() && Bound)
            WriteEditorInt("SilenceMode", 0);
    });
    connect(rb80dbNoise, &QRadioButton::clicked, this, [this] {
        if (isVisible() && Bound)
            WriteEditorInt("SilenceMode", 1);
    });

    const std::array<QWidget*, 4> hosts = {TabVolScale, TabVolFade, TabVolSilence, VolScaleShowToolBarPanel};
    for (size_t i = 0; i < hosts.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        cbShowVolumeInToolBar[i] =
            NamedComponent(new QCheckBox("#cbShowVolumeInToolBar", hosts[i]), ("cbShowVolumeInToolBar" + n).c_str());
        cbShowVolumeInToolBarQuick[i] = NamedComponent(new QCheckBox("#cbShowVolumeInToolBarQuick", hosts[i]),
                                                       ("cbShowVolumeInToolBarQuick" + n).c_str());
        connect(cbShowVolumeInToolBar[i], &QCheckBox::clicked, this, &TWavEditor::cbShowVolumeInToolBar1Click);
        connect(cbShowVolumeInToolBarQuick[i], &QCheckBox::clicked, this,
                &TWavEditor::cbShowVolumeInToolBarQuick1Click);
    }
    BuildLoudness();
}

void TWavEditor::BuildVolumeTools()
{
    EditVolumeControlPanel = NamedComponent(new QWidget(EditPanel), "EditVolumeControlPanel");
    EditVolumeControlPanel->hide();
    auto* row = new QHBoxLayout(EditVolumeControlPanel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const auto tool = [this, row](const char* aName, const char* aCaption, const char* aHint,
                                  QAbstractButton* aPageButton) {
        auto* button = NamedComponent(new TVclxToolBarButton(EditVolumeControlPanel), aName);
        button->setText(aCaption);
        button->setToolTip(aHint);
        button->setProperty("Tag", 0);
        row->addWidget(button);
        // A press while a pop-up is open closes that pop-up (as its losing the focus does where
        // the window system moves it), and the click that follows must not open it again.
        TEventHook::Install(button, [this, button](QEvent& aEvent) {
            if (aEvent.type() == QEvent::MouseButtonPress && quickPopup) {
                button->setProperty("Tag", 1);
                CloseQuickPopupLater();
            }
            return false;
        });
        connect(button, &QAbstractButton::clicked, this, [this, button, aPageButton] {
            if (button->property("Tag").toInt() != 1)
                VolumeToolClick(button, aPageButton);
            button->setProperty("Tag", 0);
        });
        return button;
    };
    BtnToolBarAutoScale = tool("BtnToolBarAutoScale", "#BtnToolBarAutoScale", "#HintBtnToolBarAutoScale", BtnAutoScale);
    BtnLRSync = tool("BtnLRSync", "#BtnLRSync", "#HintBtnLRSync", BtnAutoScale);
    BtnToolBarFadeIn = tool("BtnToolBarFadeIn", "#BtnToolBarFadeIn", "#HintBtnToolBarFadeIn", BtnFadeIn);
    BtnToolBarFadeOut = tool("BtnToolBarFadeOut", "#BtnToolBarFadeOut", "#HintBtnToolBarFadeOut", BtnFadeOut);
    BtnToolBarSilence = tool("BtnToolBarSilence", "#BtnToolBarSilence", "#HintBtnToolBarSilence", BtnSilence);
    BtnToolBarInsertSilence =
        tool("BtnToolBarInsertSilence", "#BtnToolBarInsertSilence", "#HintBtnToolBarInsertSilence", BtnInsertSilence);
}

void TWavEditor::BuildExtraPage()
{
    TabExtra = NewPage(pgc, "TabExtra", "#TabExtra");
    pgcExtra = NamedComponent(new QTabWidget(TabExtra), "pgcExtra");
    pgcExtra->move(8, 8);
    TEventHook::Install(TabExtra, [this](QEvent& aEvent) {
        if (aEvent.type() == QEvent::Resize)
            TabExtraResize();
        return false;
    });
    BuildTrackSplitPage();
    const auto page = [this](const char* aName, const char* aCaption) {
        QWidget* sheet = NewPage(pgcExtra, aName, aCaption);
        auto* column = new QVBoxLayout(sheet);
        column->setContentsMargins(24, 16, 24, 16);
        return column;
    };
    QVBoxLayout* correction = page("TabxDataCorrection", "#TabxDataCorrection");
    BtnDCOffset = PageButton(pgcExtra->widget(1), "BtnDCOffset", "#BtnDCOffset");
    correction->addWidget(BtnDCOffset, 0, Qt::AlignLeft);
    correction->addStretch();
    connect(BtnDCOffset, &QAbstractButton::clicked, this, &TWavEditor::BtnDCOffsetClick);

    QVBoxLayout* split = page("TabxSplitChannels", "#TabxSplitChannels");
    QWidget* splitSheet = pgcExtra->widget(2);
    BtnSplitLR = PageButton(splitSheet, "BtnSplitLR", "#BtnSplitLR");
    cbSplitLRMonoDiff = NamedComponent(new QCheckBox("#cbSplitLRMonoDiff", splitSheet), "cbSplitLRMonoDiff");
    cbSplitLRStereo = NamedComponent(new QCheckBox("#cbSplitLRStereo", splitSheet), "cbSplitLRStereo");
    split->addWidget(BtnSplitLR, 0, Qt::AlignLeft);
    split->addWidget(cbSplitLRMonoDiff);
    split->addWidget(cbSplitLRStereo);
    split->addStretch();
    connect(BtnSplitLR, &QAbstractButton::clicked, this, &TWavEditor::BtnSplitLRClick);

    QVBoxLayout* flip = page("TabxFlipChannels", "#TabxFlipChannels");
    BtnFlipChannels = PageButton(pgcExtra->widget(3), "BtnFlipChannels", "#BtnFlipChannels");
    flip->addWidget(BtnFlipChannels, 0, Qt::AlignLeft);
    flip->addStretch();
    connect(BtnFlipChannels, &QAbstractButton::clicked, this, &TWavEditor::BtnFlipChannelsClick);
    QVBoxLayout* insOvl = page("TabxInsOvl", "#TabxInsOvl");
    QWidget* insOvlSheet = pgcExtra->widget(4);
    rbInsertFadeData = NamedComponent(new QRadioButton("#rbInsertFadeData", insOvlSheet), "rbInsertFadeData");
    rbOverlayFadeData = NamedComponent(new QRadioButton("#rbOverlayFadeData", insOvlSheet), "rbOverlayFadeData");
    rbInsertFadeData->setChecked(true);
    BtnInsOvlFile = PageButton(insOvlSheet, "BtnInsOvlFile", "#BtnInsOvlFile");
    BtnInsOvlFile->setToolTip("#ReasonInsOvlFile");
    BtnInsOvlEditor = PageButton(insOvlSheet, "BtnInsOvlEditor", "#BtnInsOvlEditor");
    BtnInsOvlClipBoard = PageButton(insOvlSheet, "BtnInsOvlClipBoard", "#BtnInsOvlClipBoard");
    for (QWidget* w : std::initializer_list<QWidget*>{rbInsertFadeData, rbOverlayFadeData})
        insOvl->addWidget(w);
    for (QWidget* w : std::initializer_list<QWidget*>{BtnInsOvlFile, BtnInsOvlEditor, BtnInsOvlClipBoard})
        insOvl->addWidget(w, 0, Qt::AlignLeft);
    insOvl->addStretch();
    SelectEditorPopupMenu = NamedComponent(new QMenu(this), "SelectEditorPopupMenu");
    connect(BtnInsOvlEditor, &QAbstractButton::clicked, this, &TWavEditor::BtnInsOvlEditorClick);
    connect(BtnInsOvlClipBoard, &QAbstractButton::clicked, this, &TWavEditor::BtnInsOvlClipBoardClick);
}

void TWavEditor::BuildMenus()
{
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
    CopyCutPastePopupMenu = NamedComponent(new QMenu(this), "CopyCutPastePopupMenu");
    PopMnuCut = command(CopyCutPastePopupMenu, "PopMnuCut", "#MnuCut", &TWavEditor::BtnCutClick);
    PopMnuCopy = command(CopyCutPastePopupMenu, "PopMnuCopy", "#MnuCopy", &TWavEditor::BtnCopyClick);
    PopMnuPaste = command(CopyCutPastePopupMenu, "PopMnuPaste", "#MnuPaste", &TWavEditor::BtnPasteClick);
    PopMnuDelete = command(CopyCutPastePopupMenu, "PopMnuDelete", "#MnuDelete", &TWavEditor::BtnDeleteClick);
    CopyCutPastePopupMenu->addSeparator();
    PopMnuSaveAs = item(CopyCutPastePopupMenu, "PopMnuSaveAs", "#MnuSaveAs");
    SaveAsPopupMenu = NamedComponent(new QMenu(this), "SaveAsPopupMenu");
    SaveAsPopupMenu->addAction(PopMnuSaveAs);
    connect(PopMnuSaveAs, &QAction::triggered, this, [this] { Notify(Callbacks.OnSaveDocumentAs); });
    PopMnuSettings = command(CopyCutPastePopupMenu, "PopMnuSettings", "#MnuSettings", &TWavEditor::PopMnuSettingsClick);
    SaveAsPopupMenu->addAction(PopMnuSettings);

    AxisPopupMenu = NamedComponent(new QMenu(this), "AxisPopupMenu");
    MnuAxisTime = item(AxisPopupMenu, "MnuAxisTime", "#MnuAxisTime");
    MnuAxisSample = item(AxisPopupMenu, "MnuAxisSample", "#MnuAxisSample");
    AxisPopupMenu->addSeparator();
    MnuAxisPercent = item(AxisPopupMenu, "MnuAxisPercent", "#MnuAxisPercent");
    MnuAxisDB = item(AxisPopupMenu, "MnuAxisDB", "#MnuAxisDB");
    AxisPopupMenu->addSeparator();
    AxisPopupMenu->addAction(PopMnuSettings);
    for (QAction* a : {MnuAxisTime, MnuAxisSample, MnuAxisPercent, MnuAxisDB})
        a->setCheckable(true);
    connect(MnuAxisTime, &QAction::triggered, this, [this] { SetTimeMode(true); });
    connect(MnuAxisSample, &QAction::triggered, this, [this] { SetTimeMode(false); });
    connect(MnuAxisPercent, &QAction::triggered, this, [this] {
        volumeMode = 0;
        ApplyVolumeMode();
    });
    connect(MnuAxisDB, &QAction::triggered, this, [this] {
        volumeMode = 1;
        ApplyVolumeMode();
    });

    MoveWorkRangePopupMenu = NamedComponent(new QMenu(this), "MoveWorkRangePopupMenu");
    MnuMoveMarkStart = item(MoveWorkRangePopupMenu, "MnuMoveMarkStart", "#MnuMoveMarkStart");
    MnuMoveMarkStop = item(MoveWorkRangePopupMenu, "MnuMoveMarkStop", "#MnuMoveMarkStop");
    MnuRemoveMark = item(MoveWorkRangePopupMenu, "MnuRemoveMark", "#MnuRemoveMark");
    MoveWorkRangePopupMenu->addSeparator();
    MnuMoveDontShowAgain = item(MoveWorkRangePopupMenu, "MnuMoveDontShowAgain", "#MnuDontShowAgain");
    connect(MoveWorkRangePopupMenu, &QMenu::triggered, this, &TWavEditor::MoveWorkRange);

    pgcPopupMenu = NamedComponent(new QMenu(this), "pgcPopupMenu");
    MnuTabAlignTop = item(pgcPopupMenu, "MnuTabAlignTop", "#MnuTabAlignTop");
    MnuTabAlignBottom = item(pgcPopupMenu, "MnuTabAlignBottom", "#MnuTabAlignBottom");
    MnuTabAlignTop->setProperty("Tag", 0);   // the "TabAlign" code
    MnuTabAlignBottom->setProperty("Tag", 1);
    connect(pgcPopupMenu, &QMenu::triggered, this, &TWavEditor::MnuTabAlignClick);
    BuildTrackAssiMenu();
}

void TWavEditor::ReadEditorSettings()
{
    const TIniFile ini(ConfigFileName());   // parsed once for all the keys
    const auto ReadEditorInt = [&ini](const char* aKey, int aDefault) {
        return ini.ReadInteger(EditorSection, aKey, aDefault);
    };
    const auto ReadEditorBool = [&ini](const char* aKey, bool aDefault) {
        return ini.ReadBool(EditorSection, aKey, aDefault);
    };
    SetTimeMode(ReadEditorInt("TimeMode", 1) == 1);
    volumeMode = ReadEditorInt("VolumeMode", 0) == 1 ? 1 : 0;
    fadeInVolume = std::clamp(ReadEditorInt("FadeInVolume", 0), 0, FullVolume);
    fadeOutVolume = std::clamp(ReadEditorInt("FadeOutVolume", 0), 0, FullVolume);
    cbFadeLog->setChecked(ReadEditorBool("FadeLog", true));
    const int silenceMs = ReadEditorInt("SilenceTime", DefaultSilenceMs);
    sedSilenceTime->SetValue(silenceMs >= 1 && silenceMs <= 99999 ? silenceMs : DefaultSilenceMs);
    (ReadEditorBool("SilenceMode", true) ? rb80dbNoise : rbZeroSamples)->setChecked(true);
    AlignControlBar(ReadEditorBool("ControlBarAlignTop", true));
    SetTabAlign(ReadEditorInt("TabAlign", 0));
    (ReadEditorBool("ExtraOverlayMode", false) ? rbOverlayFadeData : rbInsertFadeData)->setChecked(true);
    ApplyVolumeMode();
    volumeToolBarQuick = ReadEditorBool("ShowVolumeInToolBarQuick", false);
    cbShowVolumeInToolBar1Click(ReadEditorBool("ShowVolumeInToolBar", true));
    cbShowVolumeInToolBarQuick1Click(volumeToolBarQuick);
}

void TWavEditor::SetTimeMode(bool aTimeMode)
{
    MnuAxisTime->setChecked(aTimeMode);
    MnuAxisSample->setChecked(!aTimeMode);
    if (Wav) {
        ShowSelectionStart();
        ShowSelectionStop();
        ShowStatus({}, 0);
    }
    if (isVisible() && Bound)
        WriteEditorInt("TimeMode", aTimeMode ? 1 : 0);
}

bool TWavEditor::TimeMode() const { return MnuAxisTime->isChecked(); }

void TWavEditor::ApplyVolumeMode()
{
    MnuAxisPercent->setChecked(volumeMode == 0);
    MnuAxisDB->setChecked(volumeMode == 1);
    waveView->SetAxisMode(volumeMode);
    ShowStatus({}, 0);
    const QString unit = volumeMode == 0 ? "%" : "dB";
    for (auto [edit, label, volume] :
         {std::tuple{sedFadeIn, lblFadeInUnit, fadeInVolume}, std::tuple{sedFadeOut, lblFadeOutUnit, fadeOutVolume}}) {
        const QSignalBlocker quiet(edit);   // the amplitude stays as it is
        edit->SetMinValue(volumeMode == 0 ? 0.0 : VolumeDbFloor);
        edit->SetMaxValue(volumeMode == 0 ? 100.0 : 0.0);
        edit->SetValue(VolumeToShown(volume, volumeMode));
        label->setText(unit);
    }
    if (isVisible() && Bound)
        WriteEditorInt("VolumeMode", volumeMode);
}

void TWavEditor::AlignControlBar(bool aTop)
{
    controlBarTop = aTop;
    auto* column = static_cast<QVBoxLayout*>(TabEditor->layout());
    column->removeWidget(EditControlPanel);
    column->insertWidget(aTop ? 0 : 1, EditControlPanel);   // at the bottom still above the status line
    BtnAlign->setText(aTop ? QStringLiteral("\u25BC") : QStringLiteral("\u25B2"));
    if (Bound)
        WriteEditorBool("ControlBarAlignTop", aTop);
}

void TWavEditor::SetTabAlign(int aCode)
{
    static constexpr std::array Positions = {QTabWidget::North, QTabWidget::South, QTabWidget::West, QTabWidget::East};
    pgc->setTabPosition(aCode >= 1 && aCode <= 3 ? Positions[size_t(aCode)] : QTabWidget::North);
    if (Bound)
        WriteEditorInt("TabAlign", aCode);
}

void TWavEditor::showEvent(QShowEvent* aEvent)
{
    QMdiSubWindow::showEvent(aEvent);
    if (!Closing && Wav)
        ChkTimer->start();
}

void TWavEditor::BindDocument(bool aLoadPeaks)
{
    peaksIncomplete = false;
    peakFilePending = true;
    undo->SetDepth(Cfg->Undo);
    undo->SetRedoEnabled(Cfg->Redo);
    UpdateCaption();
    ControlsReady = false;
    BindViewEvents();
    waveView->SetWav(Wav->Store.get());
    Wav->Store->SetPeaks(Wav->Stereo ? 2 : 1);
    waveView->SetSelection(-1, -1);
    waveView->SetSampleRate(Wav->Frequency);
    waveView->SetStereo(Wav->Stereo);
    waveView->SetNumSamples(Wav->NumSamples);
    waveView->ExtraHints = Cfg->ExtraEditorHints;
    waveView->EdgeMenu = Cfg->WorkRangeContextMenu;
    waveView->MouseSelect = true;
    waveView->NeedleDelay = true;
    waveView->SetChannelButtonsVisible(Wav->Stereo);
    waveView->ZeroSnap = Cfg->ZeroSnapCursor;
    loudness->SetFrequency(Wav->Frequency);
    loudness->SetStereo(Wav->Stereo);
    loudnessDialog->UpdateControls();
    InitialZoom();
    if (aLoadPeaks)
        waveView->LoadPeakFile();
    {
        const QSignalBlocker quietFrom(edFrom), quietTo(edTo);
        edFrom->clear();
        edTo->clear();
    }
    ShowStatus({}, 0);
    ControlsReady = true;
    UpdateControls(true);
    if (Callbacks.OnChannelSelectChanged) {
        Callbacks.OnChannelSelectChanged(*this, 0, true);
        Callbacks.OnChannelSelectChanged(*this, 1, true);
    }
    Bound = true;
    if (isVisible())
        ChkTimer->start();
}

void TWavEditor::BindViewEvents()
{
    waveView->OnChannelSelect = [this](TWavSubEditor&, int aChannel, bool aDown) { ChannelSelect(aChannel, aDown); };
    waveView->OnWaveMouseDown = [this](TWavSubEditor&, int aX, bool aInside, int64_t aFrame, int aY) {
        WaveMouseDown(aX, aInside, aFrame, aY);
    };
    waveView->OnWaveDblClick = [this](TWavSubEditor&) { WaveDblClick(); };
    waveView->OnWaveRightClick = [this](TWavSubEditor&, int aX, int aY) { WaveRightClick(aX, aY); };
    waveView->OnSelectionChanged = [this](TWavSubEditor&) { SelectionChanged(); };
    waveView->OnCursorChanged = [this](TWavSubEditor&) { SelectTrackAtCursor(); };
    waveView->OnCtrlClick = [this](TWavSubEditor&, int, int) {
        if (ExpressTrackMode)
            SetExpressBoundary(false, QCursor::pos());
    };
    waveView->OnShiftClick = [this](TWavSubEditor&, int, int) {
        if (ExpressTrackMode)
            SetExpressBoundary(true, QCursor::pos());
    };
    waveView->OnMarkStart = [this](TWavSubEditor&) { MarkStartAtCursor(); };
    waveView->OnMarkStop = [this](TWavSubEditor&) { MarkStopAtCursor(); };
}

void TWavEditor::ReloadDocument()
{
    if (isVisible())
        BindDocument(true);
}

void TWavEditor::UpdateCaption()
{
    setWindowTitle(QString::fromStdString(Wav->FileName));
    waveView->SetPeakSourceName(Wav->FileName);
    waveView->SetPeakFolder(Cfg->PathPeak);
    waveView->SetPeakSlots(Cfg->PeakFiles);
}

void TWavEditor::ChkTimerTimer()
{
    if (!isVisible() || Closing || !Wav)
        return;
    // The paste buttons follow the clipboard, within what the rest of the state allows.
    if (ClipboardHolds() != clipboardShown)
        UpdateControlsSilently(ControlsEnabled);
    QString caption = windowTitle();
    const bool starred = caption.endsWith(u'*');
    if (Wav->NeedsSaving() && !starred)
        setWindowTitle(caption + "*");
    else if (!Wav->NeedsSaving() && starred)
        setWindowTitle(caption.chopped(1));
    if (StatusIsDefault)
        ShowStatus({}, 0);
}

void TWavEditor::SetPlaying(bool aPlaying) { waveView->SetPlaying(aPlaying); }

void TWavEditor::ClearUndo()
{
    undo->Clear();
    if (isVisible())
        for (TVclxToolBarButton* b : {BtnUndo, BtnRedo, BtnDeleteUndoBoard})
            b->setEnabled(false);
}

void TWavEditor::RefreshView()
{
    waveView->Reset();
    ShowStatus({}, 0);
}

void TWavEditor::SetCursorPosition(int64_t aFrame)
{
    waveView->SetCursor(aFrame);
    if (Wav->Playing)
        return;
    const int64_t viewStart = waveView->GetViewStart(), viewStop = waveView->GetViewStop();
    const int64_t length = Wav->NumSamples;
    if (viewStart < 0 || viewStop <= viewStart || (viewStart == 0 && viewStop >= length - 1) ||
        (aFrame >= viewStart && aFrame <= viewStop))
        return;
    const int64_t width = viewStop - viewStart;
    int64_t start = std::max<int64_t>(aFrame - width / 2, 0);
    int64_t stop = start + width;
    if (stop >= length) {
        stop = length - 1;
        start = std::max<int64_t>(stop - width, 0);
    }
    if (start < stop)
        waveView->ZoomToRange(start, stop);
}

void TWavEditor::SetCursorPositionMs(int64_t aMs)
{
    SetCursorPosition(std::llround(double(aMs) / 1000.0 * Wav->Frequency));
}

int64_t TWavEditor::GetCursorPositionMs() const
{
    return std::llround(double(waveView->CursorFrame()) / Wav->Frequency * 1000.0);
}

void TWavEditor::GetSelection(int64_t& aStart, int64_t& aStop) const
{
    aStart = std::max<int64_t>(waveView->GetSelStart(), 0);
    aStop = waveView->GetSelStop() < 0 ? Wav->NumSamples - 1 : waveView->GetSelStop();
}

bool TWavEditor::HasSelection() const
{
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
    waveView->EnableZoomControls(aEnable);
}

void TWavEditor::ZoomOutFull()
{
    waveView->ZoomOutFull();
    ShowStatus({}, 0);
}

void TWavEditor::InitialZoom()
{
    const int n = EditorZoomDivisor();   // "-Z<n>" of the command line
    const int64_t length = Wav->NumSamples;
    if (n < 2 || length < 2) {
        ZoomOutFull();
        return;
    }
    waveView->ZoomToRange(0, std::llround(double(length) / n));
}

void TWavEditor::ApplyConfigAgain()
{
    const bool wasBound = Bound;
    Bound = false;   // nothing is written back meanwhile
    waveView->HideTrackInfo();
    waveView->ZeroSnap = Cfg->ZeroSnapCursor;
    waveView->EdgeMenu = Cfg->WorkRangeContextMenu;
    waveView->ExtraHints = Cfg->ExtraEditorHints;
    moveMenuFrame = -1;
    if (Wav) {
        loudness->SetFrequency(Wav->Frequency);
        loudness->SetStereo(Wav->Stereo);
    }
    loudnessDialog->UpdateControls();
    Bound = wasBound;
}

void TWavEditor::ReloadColors() { waveView->ReloadColors(); }

void TWavEditor::CancelOperation() {}

bool TWavEditor::CloseQuery()
{
    bool allowed = !TmrFollowFilter->isActive() && !progressForm;
    if (allowed && Callbacks.OnQuerySave) {
        bool cancel = false, keepChanges = true;
        Callbacks.OnQuerySave(*this, cancel, keepChanges);
        allowed = !cancel;
        if (allowed && !keepChanges)
            Wav->Modified = Wav->TagsModified = false;
    }
    if (allowed && Wav->NeedsSaving() && Callbacks.OnSave) {
        bool success = false;
        Callbacks.OnSave(*this, success);
        allowed = success;
    }
    if (allowed)
        ChkTimer->stop();
    Closing = allowed;
    return allowed;
}

void TWavEditor::CloseEditor()
{
    if (CloseStarted)
        return;
    CloseStarted = true;
    undo->Clear();
    if (Callbacks.OnBusyChanged)
        Callbacks.OnBusyChanged(*this, true);
    Notify(Callbacks.OnEditorClose);
    if (Wav && Wav->Store)
        Wav->Store->SetPeaks(0);
}

void TWavEditor::closeEvent(QCloseEvent* aEvent)
{
    if (Wav && !CloseQuery()) {
        aEvent->ignore();
        return;
    }
    CloseEditor();
    QMdiSubWindow::closeEvent(aEvent);
}

void TWavEditor::ActivationChanged(Qt::WindowStates aOld, Qt::WindowStates aNew)
{
    const bool was = aOld.testFlag(Qt::WindowActive), is = aNew.testFlag(Qt::WindowActive);
    if (Closing || was == is)
        return;
    if (is) {
        Notify(Callbacks.OnEditorActivated);
        waveView->SetTrackInfoEnabled(true);
    } else {
        waveView->HideTrackInfo();
        waveView->SetTrackInfoEnabled(false);
    }
}

void TWavEditor::Notify(const TEditorCallbacks::TNotify& aCallback)
{
    if (aCallback)
        aCallback(*this);
}

void TWavEditor::NotifyPosition()
{
    if (Callbacks.OnPositionChanged)
        Callbacks.OnPositionChanged(*this, waveView->CursorFrame());
}

bool TWavEditor::ClipboardHolds() const { return ClipBoard && ClipBoard->Length() > 0; }
