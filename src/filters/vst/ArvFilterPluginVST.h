#pragma once
// The window of one LV2 effect: it opens the effect by its URI, restores its stored program and
// state, shows the effect's own window embedded in itself where the effect has one and the
// program runs on X11 (else it says so and offers the generic parameter list), offers program choice, Default and Save
// in a small tool window below itself and runs the effect offline over a range. Live, the effect runs as an engine of
// its own (TVstLiveEngine) that this window makes in its settings and hands every change; the window's instance only
// edits. TVstPluginEngine does the work; TVstStateFiles keeps the state.
#include "filters/plugin/ArvFilterPlugin.h"
#include "filterengines/vst/ArvFilterPluginVSTEngine.h"
#include "filterengines/vst/ArvFilterPluginVSTLive.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QTimer;
class TArvVSTParamsEditorForm;
class TLv2EffectUi;
class TTxtRscAdapter;
class TVclxButton;

class TVstPluginFilterForm : public TPluginFilterForm, public TLiveSettingsEditor<TVstLiveSettings> {
    Q_OBJECT
public:
    explicit TVstPluginFilterForm(QWidget* aOwner = nullptr);
    ~TVstPluginFilterForm() override;

    void SetSampleRate(int32_t aValue) override;
    int32_t GetSampleDelay() const override { return engine.Delay(); }
    // The effect's parameters modally; true when the form is left with OK.
    bool Configure() override;
    bool Execute() override;
    // Runs the effect in the state it has now without this window, on any thread.
    TFilterEngine MakeEngine() const override;
    // Takes on the settings the live engine Engine runs with (one of this effect's, made apart
    // from the window) and hands it every change from now on; it runs on when the window closes.
    // False for an engine of another kind.
    bool EditRunning(TLiveEngine& aEngine) override;

    // Opens the effect whose URI is Path and restores its stored program and state; false with
    // LoadFailure telling why.
    bool LoadPlugin(const std::string& aPath) override;
    bool IsRealTime() const override { return engine.Loaded(); }
    bool Is32Bit() const override { return true; }
    bool IsFloat() const override { return true; }
    std::string GetShortName() const override { return engine.ShortName(); }
    std::string GetName() const override { return engine.Name(); }
    std::string GetVersionText() const override { return {}; }
    void ConfigRT() override;
    void ConfigRTClose() override { close(); }
    // The effect's parameters are reached through its own list only.
    void SetParameter(int32_t, int32_t) override {}
    int32_t GetParameter(int32_t) override { return 0; }

    const TVstPluginEngine& VstEngine() const { return engine; }
    // The last refusal of stored state (a file too large, not the effect's own, ...); empty when
    // the state was restored or there was none.
    const std::string& StateFailure() const { return stateFailure; }

    // Program index (none: keep the program), then the default or the user's state.
    void LoadVstState(bool aLoadIndex, bool aUseDefault);
    void SaveVstState(bool aUseDefault);
    // Shows the form with the effect's controls: modally (true when left with OK) or not (false).
    bool ShowVstEditor(bool aModal);

    void BtnDefaultClick();
    void BtnSaveClick();
    void BtnParamsClick();
    void ProgramComboChange(int aIndex);
    void ObserverTimerTimer();
    void VstEditorIdleTimerTimer();

    // Components, named as in the layout.
    QTimer* ObserverTimer;
    QTimer* VstEditorIdleTimer;
    QWidget* EditorPanel;   // holds the effect's own window
    QWidget* ToolWindow = nullptr;
    QComboBox* ProgramCombo = nullptr;
    TVclxButton* BtnDefault = nullptr;
    TVclxButton* BtnSave = nullptr;
    TVclxButton* BtnParams = nullptr;
    TVclxButton* BtnEditParams = nullptr;
    QLabel* NoEditorLabel;
    QLabel* StateFailureLabel;                       // shows StateFailure while the controls show
    TArvVSTParamsEditorForm* ParamsEditor() const;   // the open parameter list, or none
    // The effect's own window while it shows, or none.
    TLv2EffectUi* EffectWindow() const { return ui.get(); }

protected:
    // The window's own instance takes the state and controls the live engine runs with.
    void ShowLiveSettings(const TVstLiveSettings& aSettings) override;
    void closeEvent(QCloseEvent* aEvent) override;
    void hideEvent(QHideEvent* aEvent) override;
    void moveEvent(QMoveEvent* aEvent) override;

private:
    void MakeToolWindow();
    void FillProgramList();
    void PlaceToolWindow();
    // The effect's own window inside EditorPanel, when it has one and the program runs on X11;
    // else false, with the reason in the form when the window could not be made.
    bool OpenEffectWindow();
    void FitEffectWindow();
    // Back from the effect's controls to the progress panel; its window and the parameter list
    // close.
    void CloseEditor();
    void ShowStateFailure();
    // The settings of the window's effect now, its own state read anew only With State; the
    // controls are noted as handed over.
    TVstLiveSettings LiveSettings(bool aWithState);
    // Hands the settings to the live engine, when there is one.
    void HandOverSettings(bool aWithState);
    // Hands them over when a control changed since the last hand-over (the effect's own window
    // sets the ports itself).
    void HandOverChangedControls();

    TVstPluginEngine engine;
    std::unique_ptr<TLv2EffectUi> ui;   // made after the effect, so freed before it
    TTxtRscAdapter* texts;
    QPointer<TArvVSTParamsEditorForm> paramsEditor;
    std::string stateFailure;
    bool ownState = false;                          // the effect keeps a state beyond its ports
    std::shared_ptr<const std::string> liveState;   // the state handed over last
    std::vector<float> handedControls;              // the controls handed over last
    int panelWidth, panelHeight;
    bool fillingPrograms = false;
};
