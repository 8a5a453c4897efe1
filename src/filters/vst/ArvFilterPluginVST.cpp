/*
 * Edits one LV2 effect and runs it offline. LoadPlugin opens the effect and restores its state;
 * ShowVstEditor swaps the progress panel for the effect's own window or a plain label, and
 * CloseEditor swaps it back. Edits land in the window's own effect instance, and HandOverSettings
 * posts a snapshot of them to the live engine. Two timers start with the editor and stop in
 * CloseEditor: one serves the effect's window and looks for changed controls, the other keeps the
 * tool window in place.
 */
#include "filters/vst/ArvFilterPluginVST.h"

#include "controls/WindowOnScreen.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "filterengines/vst/ArvFilterPluginVSTState.h"
#include "filters/vst/ArvVSTParamsEditor.h"
#include "foundation/ArvUtils.h"
#include "platform/Lv2Host.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int ComboWidth = 210;
constexpr int ToolButtonHeight = 23;
constexpr int MaxVisiblePrograms = 20;
// Both intervals are milliseconds, as QTimer takes them: about five placement checks and fifty
// idle calls a second.
constexpr int ObserverInterval = 200;
constexpr int EditorIdleInterval = 20;
constexpr const char* NoEffectOpen = "no effect is open";

}   // namespace

TVstPluginFilterForm::TVstPluginFilterForm(QWidget* aOwner) : TPluginFilterForm(aOwner)
{
    setObjectName(QStringLiteral("VstPluginFilterForm"));
    ObserverTimer = new QTimer(this);
    ObserverTimer->setObjectName(QStringLiteral("ObserverTimer"));
    ObserverTimer->setInterval(ObserverInterval);
    connect(ObserverTimer, &QTimer::timeout, this, &TVstPluginFilterForm::ObserverTimerTimer);
    VstEditorIdleTimer = new QTimer(this);
    VstEditorIdleTimer->setObjectName(QStringLiteral("VstEditorIdleTimer"));
    VstEditorIdleTimer->setInterval(EditorIdleInterval);
    connect(VstEditorIdleTimer, &QTimer::timeout, this, &TVstPluginFilterForm::VstEditorIdleTimerTimer);

    EditorPanel = new QWidget;
    EditorPanel->setObjectName(QStringLiteral("EditorPanel"));
    EditorPanel->hide();
    AddToInfoPanel(EditorPanel);

    NoEditorLabel = new QLabel(QStringLiteral("#NoEditor"));
    NoEditorLabel->setObjectName(QStringLiteral("NoEditorLabel"));
    NoEditorLabel->setAlignment(Qt::AlignCenter);
    NoEditorLabel->hide();
    AddToInfoPanel(NoEditorLabel);
    StateFailureLabel = new QLabel;
    StateFailureLabel->setObjectName(QStringLiteral("StateFailureLabel"));
    StateFailureLabel->setWordWrap(true);
    StateFailureLabel->hide();
    AddToInfoPanel(StateFailureLabel);
    BtnEditParams = new TVclxButton;
    BtnEditParams->setObjectName(QStringLiteral("BtnEditParams"));
    BtnEditParams->setText(QStringLiteral("#EditParams"));
    BtnEditParams->setFixedWidth(150);
    BtnEditParams->hide();
    AddToInfoPanel(BtnEditParams);
    connect(BtnEditParams, &QPushButton::clicked, this, &TVstPluginFilterForm::BtnParamsClick);

    // Created once the labels and the button exist, so their captions are there to translate. The
    // tool window is built later and fetches its texts by key.
    texts = new TTxtRscAdapter(this, "arvfilterpluginvst.txr");
    // Remembered as the size CloseEditor gives the form when the progress panel returns.
    panelWidth = ProgressBarPanel->width();
    panelHeight = ProgressBarPanel->height();
}

TVstPluginFilterForm::~TVstPluginFilterForm() = default;

TArvVSTParamsEditorForm* TVstPluginFilterForm::ParamsEditor() const { return paramsEditor; }

// The engine used here is this class's own member, which hides the private one of the base class.
// A method left to the base would act on that other engine.
bool TVstPluginFilterForm::LoadPlugin(const std::string& aPath)
{
    if (engine.Loaded())
        return true;
    std::string why;
    if (!engine.Open(ProgramLv2Host(), aPath, SampleRate(), why)) {
        SetLoadFailure(why);
        return false;
    }
    SetLoadFailure({});
    setWindowTitle(QString::fromStdString(GetName()));
    // Must be set before LoadVstState, which ends by handing over the settings: LiveSettings reads
    // this flag to decide whether to fetch the effect's own state.
    ownState = engine.Effect()->HasChunks();
    LoadVstState(true, false);
    return true;
}

void TVstPluginFilterForm::SetSampleRate(int32_t aValue)
{
    TPluginFilterForm::SetSampleRate(aValue);
    // The effect is made anew at another rate: its window belonged to the old one.
    if (ui && engine.Effect()->SampleRate() != aValue)
        CloseEditor();
    // A rate the effect cannot be made at leaves it at its old one; the next run says why.
    std::string why;
    engine.SetSampleRate(aValue, why);
}

void TVstPluginFilterForm::LoadVstState(bool aLoadIndex, bool aUseDefault)
{
    if (!engine.Loaded())
        return;
    stateFailure.clear();
    TVstStateFiles::ForUser(engine.Uri()).Load(*engine.Effect(), aLoadIndex, aUseDefault, stateFailure);
    ShowStateFailure();
    // Runs even when Load reported a refusal, so the live engine follows whatever the window's
    // instance now holds.
    HandOverSettings(true);
}

void TVstPluginFilterForm::SaveVstState(bool aUseDefault)
{
    if (!engine.Loaded())
        return;
    stateFailure.clear();
    TVstStateFiles::ForUser(engine.Uri()).Save(*engine.Effect(), aUseDefault, stateFailure);
    ShowStateFailure();
}

// Needs an open effect. The state is fetched only on request; otherwise the string handed over
// last is shared again, so moving a control costs no more than a copy of the control values.
TVstLiveSettings TVstPluginFilterForm::LiveSettings(bool aWithState)
{
    const TLv2Effect& effect = *engine.Effect();
    if (aWithState && ownState)
        liveState = std::make_shared<const std::string>(effect.GetChunk());
    handedControls = effect.ParamValues();
    return {handedControls, liveState};
}

void TVstPluginFilterForm::HandOverSettings(bool aWithState)
{
    if (engine.Loaded())
        PostLive(LiveSettings(aWithState));
}

void TVstPluginFilterForm::HandOverChangedControls()
{
    // LiveSettings renews handedControls, so one change is posted once: a control going from 0.5
    // to 0.6 differs at this tick and matches again at the next.
    if (engine.Loaded() && engine.Effect()->ParamValues() != handedControls)
        HandOverSettings(false);
}

bool TVstPluginFilterForm::EditRunning(TLiveEngine& aEngine)
{
    // Only the type of the engine is checked, so the caller must pass one that runs this same
    // effect.
    auto* live = dynamic_cast<TVstLiveEngine*>(&aEngine);
    if (!live || !engine.Loaded())
        return false;
    EditLive(live->HandOver());
    return true;
}

void TVstPluginFilterForm::ShowLiveSettings(const TVstLiveSettings& aSettings)
{
    if (!engine.Loaded())
        return;
    TLv2Effect& effect = *engine.Effect();
    if (aSettings.State && !effect.SetChunk(*aSettings.State, stateFailure))
        ShowStateFailure();
    // Set after the state, so that these values win over any control values the state brings
    // along.
    effect.SetParamValues(aSettings.Controls);
    // What the engine runs with counts as handed over: only a later change goes to it.
    liveState = aSettings.State;
    // Read back from the effect and not copied from the argument: a value the effect keeps in a
    // slightly different form would otherwise look like an edit at the next idle tick.
    handedControls = effect.ParamValues();
}

void TVstPluginFilterForm::ShowStateFailure()
{
    StateFailureLabel->setText(QString::fromStdString(stateFailure));
    StateFailureLabel->setVisible(!stateFailure.empty() && NoEditorLabel->isVisible());
}

bool TVstPluginFilterForm::Configure() { return ShowVstEditor(true); }

void TVstPluginFilterForm::ConfigRT()
{
    // Qt hides a visible window when its flags change, so this comes before ShowVstEditor, which
    // shows it again.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    ShowVstEditor(false);
}

bool TVstPluginFilterForm::ShowVstEditor(bool aModal)
{
    if (!engine.Loaded())
        return false;
    TLv2Effect& effect = *engine.Effect();
    ProgressBarPanel->hide();
    InfoPaintBox->hide();
    // A window that is still open is reused. Without one the label appears, with the parameter
    // button only if there are parameters to list.
    if (!ui && !OpenEffectWindow()) {
        NoEditorLabel->show();
        BtnEditParams->setVisible(effect.NumParams() > 0);
        resize(270, 100);
    }
    ShowStateFailure();
    if (effect.NumPrograms() > 0 || effect.NumParams() > 0 || effect.HasChunks()) {
        MakeToolWindow();
        FillProgramList();
        PlaceToolWindow();
        ToolWindow->show();
    }
    ObserverTimer->start();
    VstEditorIdleTimer->start();
    // Without modality the call returns at once, and closeEvent or hideEvent does the clearing up
    // later.
    if (!aModal) {
        show();
        return false;
    }
    const bool ok = exec() == mrOk;
    CloseEditor();
    return ok;
}

bool TVstPluginFilterForm::OpenEffectWindow()
{
    // An embedded X11 window needs the program itself on X11.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !TLv2EffectUi::Offered(*engine.Effect()))
        return false;
    // The panel is the parent of the embedded window: winId makes Qt give it a native window whose
    // id the effect's interface receives. It is hidden again if opening fails.
    EditorPanel->show();
    std::string why;
    ui = TLv2EffectUi::Open(*engine.Effect(), uintptr_t(EditorPanel->winId()), why);
    if (!ui) {
        EditorPanel->hide();
        stateFailure = why;
        return false;
    }
    FitEffectWindow();
    return true;
}

void TVstPluginFilterForm::FitEffectWindow()
{
    const QSize wanted(ui->Width(), ui->Height());
    // Runs at every idle tick, so an unchanged size must not touch the layout. A width or height
    // of zero is ignored.
    if (wanted.width() > 0 && wanted.height() > 0 && EditorPanel->size() != wanted) {
        EditorPanel->setFixedSize(wanted);
        adjustSize();
    }
}

void TVstPluginFilterForm::VstEditorIdleTimerTimer()
{
    if (!ui)
        return;
    // close leads through closeEvent to CloseEditor, which frees ui. The return is therefore
    // needed: FitEffectWindow would use a null pointer.
    if (!ui->Idle()) {
        close();
        return;
    }
    HandOverChangedControls();
    FitEffectWindow();
}

void TVstPluginFilterForm::MakeToolWindow()
{
    // Built on first use and kept for later showings; only the program list is filled anew.
    if (ToolWindow)
        return;
    ToolWindow = new QWidget(this, Qt::Tool | Qt::FramelessWindowHint);
    ToolWindow->setObjectName(QStringLiteral("ToolWindow"));
    ToolWindow->setAttribute(Qt::WA_ShowWithoutActivating);
    ProgramCombo = new QComboBox(ToolWindow);
    ProgramCombo->setObjectName(QStringLiteral("ProgramCombo"));
    ProgramCombo->setGeometry(0, 0, ComboWidth, ProgramCombo->sizeHint().height());
    ProgramCombo->setMaxVisibleItems(MaxVisiblePrograms);
    connect(ProgramCombo, &QComboBox::currentIndexChanged, this, &TVstPluginFilterForm::ProgramComboChange);
    const int top = ProgramCombo->height();
    // With a width of 210 each button is 72 wide and they start at -1, 69 and 138. Neighbours
    // overlap by two or three pixels, and the last one ends exactly at 210.
    const int width = ComboWidth / 3 + 2;
    const auto button = [&](const char* aName, const char* aKey, const char* aHint, int aLeft,
                            void (TVstPluginFilterForm::*aClick)()) {
        auto* b = new TVclxButton(ToolWindow);
        b->setObjectName(QString::fromLatin1(aName));
        b->setText(texts->Text(aKey));
        b->setToolTip(texts->Text(aHint));
        b->setGeometry(aLeft, top, width, ToolButtonHeight);
        connect(b, &QPushButton::clicked, this, aClick);
        return b;
    };
    BtnDefault = button("BtnDefault", "Default", "HintBtnDefault", -1, &TVstPluginFilterForm::BtnDefaultClick);
    BtnParams =
        button("BtnParams", "Params", "HintBtnParams", ComboWidth / 3 - 1, &TVstPluginFilterForm::BtnParamsClick);
    BtnSave = button("BtnSave", "Save", "HintBtnSave", ComboWidth * 2 / 3 - 2, &TVstPluginFilterForm::BtnSaveClick);
    ToolWindow->resize(ComboWidth, top + ToolButtonHeight - 1);
}

void TVstPluginFilterForm::FillProgramList()
{
    const TLv2Effect& effect = *engine.Effect();
    // Clearing and filling the box emits currentIndexChanged. Without this flag ProgramComboChange
    // would take that for a choice, set a program and reload the state over the user's edits.
    fillingPrograms = true;
    ProgramCombo->clear();
    // Items are added in program order, so an item's position is the program index that
    // ProgramComboChange passes on.
    for (int i = 0; i < effect.NumPrograms(); ++i)
        ProgramCombo->addItem(QString::fromStdString(ZeroPad(i, 3) + " " + effect.ProgramName(i)));
    ProgramCombo->setCurrentIndex(effect.GetProgram());
    fillingPrograms = false;
}

void TVstPluginFilterForm::PlaceToolWindow()
{
    if (!ToolWindow)
        return;
    const QRect frame = frameGeometry();
    // QRect::bottom is the last row inside the frame: a frame at 100 with height 300 gives 399,
    // and the tool window starts at 400.
    PlaceWindowOnScreen(*ToolWindow, {frame.left(), frame.bottom() + 1});
}

void TVstPluginFilterForm::ProgramComboChange(int aIndex)
{
    if (fillingPrograms || aIndex < 0 || !engine.Loaded())
        return;
    std::string why;
    if (!engine.Effect()->SetProgram(aIndex, why)) {
        stateFailure = why;
        ShowStateFailure();
        return;
    }
    // The program just chosen is kept; the user's state is loaded and handed to the live engine.
    LoadVstState(false, false);
}

void TVstPluginFilterForm::BtnDefaultClick() { LoadVstState(false, true); }

void TVstPluginFilterForm::BtnSaveClick() { SaveVstState(false); }

void TVstPluginFilterForm::BtnParamsClick()
{
    // The button toggles: a click while the list is open closes it. The list deletes itself on
    // closing and the QPointer then turns null, so the next click makes a new one.
    if (paramsEditor) {
        paramsEditor->close();
        return;
    }
    if (!engine.Loaded())
        return;
    paramsEditor = new TArvVSTParamsEditorForm(this);
    paramsEditor->setAttribute(Qt::WA_DeleteOnClose);
    paramsEditor->SetPlugin(engine.Effect());
    connect(paramsEditor, &TArvVSTParamsEditorForm::ParamChanged, this, [this] { HandOverSettings(false); });
    paramsEditor->setWindowTitle(windowTitle());
    // To the right of the form, kept inside the screen's work area.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    QPoint at = frameGeometry().topRight() + QPoint(1, 0);
    if (screen) {
        const QRect area = screen->availableGeometry();
        // With a right edge at 1919 and an editor 400 wide, the left side goes no further than
        // 1519.
        at.setX(std::min(at.x(), area.right() - paramsEditor->width()));
        at.setY(std::min(at.y(), area.bottom() - paramsEditor->height()));
    }
    paramsEditor->move(at);
    paramsEditor->show();
}

void TVstPluginFilterForm::ObserverTimerTimer()
{
    // activeWindow is null while the program is in the background, and the tool window is then
    // left alone. Moves are followed by moveEvent; this tick also catches a changed height, as
    // after FitEffectWindow.
    if (ToolWindow && ToolWindow->isVisible() && QApplication::activeWindow()) {
        PlaceToolWindow();
        ToolWindow->stackUnder(this);
    }
}

// May run twice in a row, since hiding the form calls it and ShowVstEditor calls it again after
// exec, so each step must bear repeating. The idle timer stops before ui is freed.
void TVstPluginFilterForm::CloseEditor()
{
    if (paramsEditor)
        paramsEditor->close();
    VstEditorIdleTimer->stop();
    ui.reset();
    EditorPanel->hide();
    NoEditorLabel->hide();
    StateFailureLabel->hide();
    BtnEditParams->hide();
    InfoPaintBox->show();
    ProgressBarPanel->show();
    ObserverTimer->stop();
    resize(panelWidth, panelHeight);
}

void TVstPluginFilterForm::closeEvent(QCloseEvent* aEvent)
{
    CloseEditor();
    TPluginFilterForm::closeEvent(aEvent);
}

void TVstPluginFilterForm::hideEvent(QHideEvent* aEvent)
{
    // The tool window is a top-level window of its own, and CloseEditor does not hide it.
    if (ToolWindow)
        ToolWindow->hide();
    CloseEditor();
    TPluginFilterForm::hideEvent(aEvent);
}

void TVstPluginFilterForm::moveEvent(QMoveEvent* aEvent)
{
    TPluginFilterForm::moveEvent(aEvent);
    if (ToolWindow && ToolWindow->isVisible())
        PlaceToolWindow();
}

bool TVstPluginFilterForm::Execute()
{
    SetModified(false);
    if (!engine.Loaded())
        return RunRefused(TTaskResult::Failed(NoEffectOpen));
    // Brings back the progress panel that ShowVstEditor hid, before the run starts.
    CloseEditor();
    // The lambda refers to this local text, so ExecuteRun must be done with it before Execute
    // returns.
    const std::string processing = GeneralText("Processing").toStdString();
    return ExecuteRun(
        [&](TFilterRun& aRun) { return engine.Run(aRun, SampleRate(), Stereo(), Job.DocumentLength, processing); });
}

TFilterEngine TVstPluginFilterForm::MakeEngine() const
{
    // The caller gets a callable engine even with no effect open; it reports the failure when it
    // is run.
    if (!engine.Loaded())
        return [](TFilterRun&) { return TTaskResult::Failed(NoEffectOpen); };
    // Execute runs the window's own instance; this engine is given the URI and the state as read
    // now.
    return VstStateEngine(engine.Uri(), engine.Effect()->GetChunk(), SampleRate(), Stereo(),
                          GeneralText("Processing").toStdString());
}
