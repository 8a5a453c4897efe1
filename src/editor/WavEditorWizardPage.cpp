/*
 * Builds the editor's wizard page and runs its ticked steps in a fixed order: pre-processing of
 * the whole document, then the click, rumble and noise filters. Pre-processing runs to its end
 * inside the Apply click, while each filter is started with a continuation that FilterApplied
 * calls once the filter has completed. A step that is done gets a check mark and its box is
 * disabled, and a disabled box is skipped by a later Apply. The remembered step image, step box
 * and continuation link the start of a filter with its end, so they must be set before the filter
 * is applied. Box states are kept in the editor's settings, and ReadSettings needs the page to be
 * built first.
 */
#include "editor/WavEditorWizardPage.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "devices/ArvEndSignal.h"
#include "editor/ArvEditorPreProcess.h"
#include "editor/ArvEditorPreProcessConfig.h"
#include "editor/ArvUndo.h"
#include "editor/EditorFrame.h"
#include "editor/WavEditorComponents.h"
#include "editor/WavEditorProgress.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/DlgFilter.h"
#include "filters/plugin/ArvFilterPlugin.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "platform/IniFile.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpDocument.h"
#include "waveview/WavSubEditor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace {

constexpr int CheckMarkSize = 20;

struct TWizardFilterStep {
    const char* Id;       // the catalogue's
    const char* IniKey;   // [Editor]
};

// The order must match the step values and the arrays in StepBox and StepImage, since all three
// are indexed by the step's value minus 1.
constexpr std::array<TWizardFilterStep, 3> FilterSteps = {{
    {"fiClickPop", "WizardDeClick"},
    {"fiRumpel", "WizardRumble"},
    {"fiFFTNoise", "WizardDeNoise"},
}};

// Steps count from 1: value 2 takes entry 1, fiRumpel with the key WizardRumble. A value of 0
// would wrap round to a huge index, so only the three filter steps may be passed, not
// pre-processing.
const TWizardFilterStep& StepOf(TWavEditorWizardPage::TStep aStep) { return FilterSteps[size_t(aStep) - 1]; }

// The points are fixed for a 20 by 20 pixmap and keep room for the 3 pixel pen; another
// CheckMarkSize needs other points.
QPixmap CheckMark()
{
    QPixmap mark(CheckMarkSize, CheckMarkSize);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 150, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(3, 11), QPointF(8, 16), QPointF(17, 4)}));
    return mark;
}

}   // namespace

TWavEditorWizardPage::TWavEditorWizardPage(TEditorFrame& aEditor) : editor(aEditor) {}

void TWavEditorWizardPage::BuildWizardPage()
{
    QWidget* page = NewPage(editor.Ui().pgc, "TabWizard", "#TabWizard");
    editor.Ui().TabWizard = page;
    auto* column = new QVBoxLayout(page);
    // The label is empty at first but has the mark's full size, so the row does not shift when a
    // step is marked done.
    const auto image = [](QWidget* aParent, const char* aName) {
        auto* label = NamedComponent(new QLabel(aParent), aName);
        label->setFixedSize(CheckMarkSize, CheckMarkSize);
        return label;
    };
    // The box, button and image are passed as references to the member pointers, so the helper
    // fills the members itself.
    const auto row = [&image](QWidget* aPanel, QGridLayout* aGrid, int aRow, QCheckBox*& aBox, const char* aBoxName,
                              const char* aCaption, TVclxButton*& aSetup, const char* aSetupName, QLabel*& aImage,
                              const char* aImageName) {
        aImage = image(aPanel, aImageName);
        aBox = NamedComponent(new QCheckBox(aCaption, aPanel), aBoxName);
        aSetup = PageButton(aPanel, aSetupName, "#BtnWizardSetup");
        aGrid->addWidget(aImage, aRow, 0);
        aGrid->addWidget(aBox, aRow, 1);
        aGrid->addWidget(aSetup, aRow, 2);
    };
    WizardPreProcessPanel = NamedComponent(new QWidget(page), "WizardPreProcessPanel");
    auto* preGrid = new QGridLayout(WizardPreProcessPanel);
    row(WizardPreProcessPanel, preGrid, 0, cbWizardPreprocess, "cbWizardPreprocess", "#cbWizardPreprocess",
        BtnWizardPreprocessSetup, "BtnWizardPreprocessSetup", ImgWizardPreprocess, "ImgWizardPreprocess");
    preGrid->setColumnStretch(1, 1);
    WizardPanel = NamedComponent(new QWidget(page), "WizardPanel");
    auto* grid = new QGridLayout(WizardPanel);
    row(WizardPanel, grid, 0, cbWizardClicks, "cbWizardClicks", "#WizardClicks", BtnWizardClickSetup,
        "BtnWizardClickSetup", ImgWizardClicks, "ImgWizardClicks");
    row(WizardPanel, grid, 1, cbWizardRumble, "cbWizardRumble", "#WizardRumble", BtnWizardRumbleSetup,
        "BtnWizardRumbleSetup", ImgWizardRumble, "ImgWizardRumble");
    row(WizardPanel, grid, 2, cbWizardNoise, "cbWizardNoise", "#WizardNoise", BtnWizardNoiseSetup,
        "BtnWizardNoiseSetup", ImgWizardNoise, "ImgWizardNoise");
    grid->setColumnStretch(1, 1);
    // A hidden label that only holds the drawn check mark; MarkStepDone copies its pixmap to the
    // images of the steps.
    ImgWizardChk = image(page, "ImgWizardChk");
    ImgWizardChk->setPixmap(CheckMark());
    ImgWizardChk->hide();
    auto* buttons = new QHBoxLayout;
    BtnWizardApply = PageButton(page, "BtnWizardApply", "#BtnWizardApply");
    BtnWizardSave = PageButton(page, "BtnWizardSave", "#BtnWizardSave");
    // Stays off until PageEntered or WizardFinished finds the document modified.
    BtnWizardSave->setEnabled(false);
    buttons->addWidget(BtnWizardApply);
    buttons->addWidget(BtnWizardSave);
    buttons->addStretch();
    column->addWidget(WizardPreProcessPanel);
    column->addWidget(WizardPanel);
    column->addLayout(buttons);
    column->addStretch();

    // The window is the context of the connections, so they end with it. The lambdas keep this
    // page's pointer, so the page object must exist as long as these signals can arrive.
    QWidget* const e = &editor.Window();
    QObject::connect(BtnWizardApply, &QAbstractButton::clicked, e, [this] { BtnWizardApplyClick(); });
    QObject::connect(BtnWizardSave, &QAbstractButton::clicked, e,
                     [this] { editor.Notify(&TEditorCallbacks::OnSaveDocumentAs); });
    QObject::connect(BtnWizardPreprocessSetup, &QAbstractButton::clicked, e,
                     [this] { BtnWizardPreprocessSetupClick(); });
    // The clicked signal is not sent by setChecked, so unticking the box inside the handler does
    // not call the handler again.
    QObject::connect(cbWizardPreprocess, &QCheckBox::clicked, e, [this] { cbWizardPreprocessClick(); });
    for (const TStep step : {TStep::Clicks, TStep::Rumble, TStep::Noise}) {
        QObject::connect(StepBox(step), &QCheckBox::clicked, e,
                         [this, step](bool aOn) { WriteBox(StepOf(step).IniKey, aOn); });
    }
    QObject::connect(BtnWizardClickSetup, &QAbstractButton::clicked, e, [this] { SetupWizardFilter(TStep::Clicks); });
    QObject::connect(BtnWizardRumbleSetup, &QAbstractButton::clicked, e, [this] { SetupWizardFilter(TStep::Rumble); });
    QObject::connect(BtnWizardNoiseSetup, &QAbstractButton::clicked, e, [this] { SetupWizardFilter(TStep::Noise); });
    // Compares the page widget rather than a fixed index, so the test still holds when tabs are
    // inserted or moved.
    QObject::connect(editor.Ui().pgc, &QTabWidget::currentChanged, e, [this](int aIndex) {
        if (editor.Ui().pgc->widget(aIndex) == editor.Ui().TabWizard)
            PageEntered();
    });
}

// The settings flag is down while the boxes are filled, which keeps WriteBox from writing back
// what is just being read. Pre-processing is off when its key is missing, the three filters are
// on. The plug-in is looked for only when the pre-processing key is on, because the key is read
// first.
void TWavEditorWizardPage::ReadSettings(const TIniFile& aIni)
{
    settingsLoaded = false;
    // Pre-processing needs its plug-in: without it the box stays off, and nobody is told until
    // the box is ticked.
    cbWizardPreprocess->setChecked(aIni.ReadBool(EditorSection, "WizardPreProcess", false) && CheckRiaaPlugin(false));
    for (const TStep step : {TStep::Clicks, TStep::Rumble, TStep::Noise})
        StepBox(step)->setChecked(aIni.ReadBool(EditorSection, StepOf(step).IniKey, true));
    settingsLoaded = true;
}

void TWavEditorWizardPage::WriteBox(const char* aKey, bool aOn) const
{
    if (settingsLoaded)
        WriteEditorBool(aKey, aOn);
}

QCheckBox* TWavEditorWizardPage::StepBox(TStep aStep) const
{
    const std::array<QCheckBox*, 3> boxes = {cbWizardClicks, cbWizardRumble, cbWizardNoise};
    return boxes[size_t(aStep) - 1];
}

QLabel* TWavEditorWizardPage::StepImage(TStep aStep) const
{
    const std::array<QLabel*, 3> images = {ImgWizardClicks, ImgWizardRumble, ImgWizardNoise};
    return images[size_t(aStep) - 1];
}

// The focus goes to Apply only when it can take it; nothing happens when the change of page is
// refused.
void TWavEditorWizardPage::Show()
{
    if (!editor.GoToPage(TEditorPage::Wizard))
        return;
    if (BtnWizardApply->isVisible() && BtnWizardApply->isEnabled())
        BtnWizardApply->setFocus();
}

// The document is asked for its Modified flag only after HasDocument has confirmed that there is
// one.
void TWavEditorWizardPage::PageEntered()
{
    BtnWizardSave->setEnabled(editor.HasDocument() && editor.Document().Modified);
}

// A plug-in once found is remembered with its version and verdict, so a wrong version is not
// loaded again either. One that was not found is looked for again at each call, so installing it
// later is noticed. The form lives only for the check, which is why the version text is kept in a
// member.
bool TWavEditorWizardPage::CheckRiaaPlugin(bool aShowMessages)
{
    if (!riaaPluginFound) {
        std::string why;
        const std::unique_ptr<TFilterForm> form = TWavEditorPreProcess().MakePlugin(why);
        if (auto* plugin = dynamic_cast<TPluginFilterForm*>(form.get())) {
            riaaPluginVersion = RiaaVersionText(plugin->GetVersionText(), plugin->GetShortName());
            riaaPluginFound = true;
            riaaPluginUsable = RiaaVersionUsable(riaaPluginVersion);
        }
    }
    if (aShowMessages && !riaaPluginUsable) {
        const QString text = riaaPluginFound ? editor.Texts().Text("RiaaPluginWrongVersion") + " " +
                                                   QString::fromStdString(riaaPluginVersion) + "\n\n" +
                                                   editor.Texts().Text("msgRiaaPluginWrongVersion")
                                             : editor.Texts().Text("msgRiaaPluginRequired");
        QMessageBox::critical(&editor.Window(), editor.Texts().Text("capRiaaPluginRequired"), text);
    }
    return riaaPluginFound && riaaPluginUsable;
}

// The settings dialog opens even when the check fails; it is then given Valid as false and the
// text that explains the problem.
void TWavEditorWizardPage::BtnWizardPreprocessSetupClick()
{
    TWavEditorPreProcess preProcess;
    preProcess.Valid = CheckRiaaPlugin(true);
    preProcess.PluginNotInstalledText =
        RiaaPluginProblemText(editor.Texts(), riaaPluginFound, riaaPluginUsable, riaaPluginVersion);
    preProcess.LoadSettings();
    ConfigurePreProcess(&editor.Window(), preProcess);
}

// The box is unticked before its state is written, so a failed check stores the setting as off.
void TWavEditorWizardPage::cbWizardPreprocessClick()
{
    if (!settingsLoaded)
        return;
    if (cbWizardPreprocess->isChecked() && !CheckRiaaPlugin(true))
        cbWizardPreprocess->setChecked(false);
    WriteBox("WizardPreProcess", cbWizardPreprocess->isChecked());
}

void TWavEditorWizardPage::MarkStepDone(QLabel* aImage) const { aImage->setPixmap(ImgWizardChk->pixmap()); }

// Valid is set without a new check because ReadSettings and cbWizardPreprocessClick leave the box
// ticked only after CheckRiaaPlugin has passed. The settings are loaded afresh for each run. The
// progress object must exist until Run returns, as preProcess only holds a pointer to it.
bool TWavEditorWizardPage::RunPreProcess(std::string& aWhy)
{
    TWavEditorPreProcess preProcess;
    preProcess.Valid = true;
    preProcess.LoadSettings();
    preProcess.Document = &editor.Document();
    preProcess.Cfg = &editor.Config();
    TWavEditorProgress progress(editor, editor.Texts().GetText("WizardPreProcessing") + " ...", false, 20);
    preProcess.Progress = &progress;
    const TTaskResult result = preProcess.Run();
    editor.ShowStatus({}, 0);
    aWhy = result.Reason();
    return result == TTaskOutcome::Done;
}

// Returns true when the wizard may go on, also when the step is not ticked or was already done.
// False ends the run before any filter starts.
bool TWavEditorWizardPage::PreProcessStep()
{
    if (!cbWizardPreprocess->isChecked() || !cbWizardPreprocess->isEnabled())
        return true;
    TWav& wav = editor.Document();
    // Editing and Apply are locked together during the step, so each way out below has to unlock
    // them again.
    const auto enable = [this](bool aOn) {
        editor.EnableEditing(aOn);
        BtnWizardApply->setEnabled(aOn);
    };
    enable(false);
    // With undo switched off, at 0, no copy is saved, and a failed run then has nothing to
    // restore. The saved range includes its last sample, hence NumSamples - 1.
    const bool stepTaken = editor.Config().Undo > 0;
    if (stepTaken && !editor.SaveRangeForUndo(0, wav.NumSamples - 1)) {
        enable(true);
        wizardRunning = false;
        return false;
    }
    // Has to be read before the run, which may change the number of samples.
    const int64_t lengthBefore = wav.NumSamples;
    std::string why;
    if (!RunPreProcess(why)) {
        WizardFinished();
        QString text = editor.Texts().Text("errRiaaPreProcess");
        if (!why.empty())
            text += "\n\n" + QString::fromStdString(why);
        QMessageBox::critical(&editor.Window(), editor.Texts().Text("Error"), text);
        if (stepTaken)
            editor.UndoRedo(false);
        enable(true);
        return false;
    }
    // The step keeps the old frames to write back over the same range: after a change of speed
    // the document has another length, and writing them back would leave a mix of both.
    if (stepTaken && wav.NumSamples != lengthBefore)
        editor.Undo().DropLastStep();
    MarkStepDone(ImgWizardPreprocess);
    cbWizardPreprocess->setEnabled(false);
    // Size of the sample data in bytes: 44100 samples in 16-bit stereo give 44100 * 2 * 2 =
    // 176400.
    wav.FileSize = wav.NumSamples * (wav.Stereo ? 2 : 1) * (wav.BitsPerSample / 8);
    wav.Modified = true;
    // The resampling may have put the document into a new store of another length.
    TWavSubEditor& view = editor.WaveView();
    // The view gets the store, rate and length anew, and only then are the selection and cursor
    // reset, since the old positions belong to the old length.
    view.SetWav(wav.Store.get());
    view.SetSampleRate(wav.Frequency);
    view.SetNumSamples(wav.NumSamples);
    editor.SetSelection(-1, -1, true);
    editor.SetCursorPosition(0);
    editor.Notify(&TEditorCallbacks::OnLengthChanged);
    enable(true);
    return true;
}

// Starts the chain. With clicks and noise ticked but rumble not, the click filter runs,
// FilterApplied calls WizardRumbleStep, that passes straight on to WizardNoiseStep, and the noise
// filter's continuation is WizardFinished.
void TWavEditorWizardPage::BtnWizardApplyClick()
{
    wizardRunning = true;
    wizardStartTime = std::chrono::steady_clock::now();
    if (!PreProcessStep())
        return;
    if (cbWizardClicks->isChecked() && cbWizardClicks->isEnabled())
        RunWizardFilter(TStep::Clicks, [this] { WizardRumbleStep(); });
    else
        WizardRumbleStep();
}

void TWavEditorWizardPage::WizardRumbleStep()
{
    if (cbWizardRumble->isChecked() && cbWizardRumble->isEnabled())
        RunWizardFilter(TStep::Rumble, [this] { WizardNoiseStep(); });
    else
        WizardNoiseStep();
}

void TWavEditorWizardPage::WizardNoiseStep()
{
    if (cbWizardNoise->isChecked() && cbWizardNoise->isEnabled())
        RunWizardFilter(TStep::Noise, [this] { WizardFinished(); });
    else
        WizardFinished();
}

// Also reached when no step was ticked; Save is enabled only if the document has changes.
void TWavEditorWizardPage::WizardFinished()
{
    if (editor.Document().Modified) {
        BtnWizardSave->setEnabled(true);
        BtnWizardSave->setFocus();
    }
    wizardRunning = false;
    PlayEndSignalAfter(wizardStartTime, editor.Config().AcousticEndSignal);
}

// The name is set before the filter is chosen, so the caller can show it when the choice fails.
// The image and box are remembered only on success.
bool TWavEditorWizardPage::SelectWizardFilter(TStep aStep, std::string& aName)
{
    const TWizardFilterStep& step = StepOf(aStep);
    aName = FilterNameFromId(step.Id);
    if (!editor.FilterDialog().ChooseFilter(step.Id))
        return false;
    wizardStepImage = StepImage(aStep);
    wizardStepBox = StepBox(aStep);
    return true;
}

void TWavEditorWizardPage::SetupWizardFilter(TStep aStep)
{
    std::string name;
    if (SelectWizardFilter(aStep, name))
        editor.FilterDialog().ConfigureFilter();
}

// A negative selection end counts as no selection, and the whole document is then selected; an
// existing selection is kept, so the filter is applied to that range.
void TWavEditorWizardPage::RunWizardFilter(TStep aStep, const std::function<void()>& aContinuation)
{
    if (editor.WaveView().GetSelStart() < 0 || editor.WaveView().GetSelStop() < 0)
        editor.SelectRange(0, editor.Document().NumSamples - 1);
    std::string name;
    if (!SelectWizardFilter(aStep, name)) {
        wizardRunning = false;
        wizardStepImage = nullptr;
        wizardStepBox = nullptr;
        QMessageBox::warning(&editor.Window(), editor.Window().windowTitle(),
                             editor.Texts().Text("WizardFilterMissing") + "\n" + QString::fromStdString(name));
        return;
    }
    // Stored before the filter starts, because FilterApplied takes it from here when the filter
    // ends.
    afterFilterApplied = aContinuation;
    editor.ApplyFilter();
}

// Ends one filter run. A run that was not completed leaves the step's box enabled and unmarked, so
// Apply can try it again, and the remaining steps are dropped.
void TWavEditorWizardPage::FilterApplied(bool aCompleted)
{
    if (wizardStepImage) {
        if (aCompleted) {
            MarkStepDone(wizardStepImage);
            wizardStepBox->setEnabled(false);
        }
        wizardStepImage = nullptr;
        wizardStepBox = nullptr;
        Show();
    }
    // The member is emptied before the call, since the continuation may start the next filter and
    // store a new one; clearing it afterwards would lose that and stop the chain.
    const std::function<void()> next = std::exchange(afterFilterApplied, nullptr);
    if (!next)
        return;
    if (aCompleted)
        next();
    else
        wizardRunning = false;
}
