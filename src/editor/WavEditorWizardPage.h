#pragma once
// The editor's wizard page: the usual restoration of a record transfer in one go. Pre-processing
// first, then the click, rumble and noise filters of the filter page with the settings last chosen
// for them, each through the catalogue's Apply as if pressed by hand; every finished step gets a
// check mark and its box is disabled, so that a second Apply runs only what is left; at the end
// the page offers to save.
#include <QObject>

#include <chrono>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QWidget;
class TIniFile;
class TVclxButton;
class TEditorFrame;

class TWavEditorWizardPage {
public:
    // The filter steps, in the order they run.
    enum class TStep { Clicks = 1, Rumble = 2, Noise = 3 };

    explicit TWavEditorWizardPage(TEditorFrame& aEditor);
    TWavEditorWizardPage(const TWavEditorWizardPage&) = delete;
    TWavEditorWizardPage& operator=(const TWavEditorWizardPage&) = delete;

    // Builds TabWizard as the editor's next page.
    void BuildWizardPage();
    // The page's [Editor] keys.
    void ReadSettings(const TIniFile& aIni);
    // Makes the page the active one, its Apply focused.
    void Show();
    // The page became the active one.
    void PageEntered();
    // The end of a filter the editor applied: a step the wizard started is marked done and the
    // run goes on when the filter completed; after a cancel, a refusal or a failure (one whose
    // undo copy could not be taken too) the step stays open and the run ends.
    void FilterApplied(bool aCompleted);
    bool Running() const { return wizardRunning; }

    // The plug-in of the pre-processing was found and is recent enough; with ShowMessages the
    // user learns why not. The answer is kept for the editor's life once the plug-in was found.
    bool CheckRiaaPlugin(bool aShowMessages);

    // Components, named as in the layout.
    QWidget* WizardPreProcessPanel = nullptr;
    QCheckBox* cbWizardPreprocess = nullptr;
    TVclxButton* BtnWizardPreprocessSetup = nullptr;
    QLabel* ImgWizardPreprocess = nullptr;
    QWidget* WizardPanel = nullptr;
    QCheckBox* cbWizardClicks = nullptr;
    TVclxButton* BtnWizardClickSetup = nullptr;
    QLabel* ImgWizardClicks = nullptr;
    QCheckBox* cbWizardRumble = nullptr;
    TVclxButton* BtnWizardRumbleSetup = nullptr;
    QLabel* ImgWizardRumble = nullptr;
    QCheckBox* cbWizardNoise = nullptr;
    TVclxButton* BtnWizardNoiseSetup = nullptr;
    QLabel* ImgWizardNoise = nullptr;
    TVclxButton* BtnWizardSave = nullptr;
    TVclxButton* BtnWizardApply = nullptr;
    QLabel* ImgWizardChk = nullptr;

private:
    void BtnWizardApplyClick();
    void BtnWizardPreprocessSetupClick();
    void cbWizardPreprocessClick();
    // Pre-processing as the run's first step; false when the run ends there.
    bool PreProcessStep();
    bool RunPreProcess(std::string& aWhy);
    void MarkStepDone(QLabel* aImage) const;
    // Chooses the step's filter on the filter page and comes back; false when the catalogue does
    // not list it, with Name the filter's shown name.
    bool SelectWizardFilter(TStep aStep, std::string& aName);
    void SetupWizardFilter(TStep aStep);
    void RunWizardFilter(TStep aStep, const std::function<void()>& aContinuation);
    void WizardRumbleStep();
    void WizardNoiseStep();
    void WizardFinished();
    QCheckBox* StepBox(TStep aStep) const;
    QLabel* StepImage(TStep aStep) const;
    void WriteBox(const char* aKey, bool aOn) const;

    TEditorFrame& editor;
    bool settingsLoaded = false;
    bool wizardRunning = false;
    std::chrono::steady_clock::time_point wizardStartTime;
    QLabel* wizardStepImage = nullptr;   // the filter step being applied, none otherwise
    QCheckBox* wizardStepBox = nullptr;
    std::function<void()> afterFilterApplied;
    bool riaaPluginFound = false;
    bool riaaPluginUsable = false;
    std::string riaaPluginVersion;
};
