#pragma once
// The start wizard and the guided wizard of the main window: the wizard button with its pop-up
// of the start and audio wizards, the File menu's entry, the start wizard's choice run a moment
// after it closed, and the window's answers to the guided wizard's steps.
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QBoxLayout;
class QMenu;
class TArvWizardForm;
struct TCfg;
enum class TArvMainWizardCommand;
enum class TArvWizardAction;
class TMainAudioCD;
class TMainDisplays;
class TMainDocuments;
class TMainMixer;
class TMainPlayback;
class TMainRecorder;
class TMainTrackProcessor;
class TMainWindowLink;
class TVclxToolBarButton;

class TMainWizards : public QObject {
public:
    // The parts of the window whose commands the wizards' choices and steps run.
    struct TParts {
        TMainPlayback& Playback;
        TMainDocuments& Documents;
        TMainRecorder& Recorder;
        TMainDisplays& Displays;
        TMainMixer& Mixer;
        TMainAudioCD& AudioCD;
        TMainTrackProcessor& TrackProcessor;
    };
    // StartupComplete: the start wizard centres on the document area once the window is placed.
    // RunMixerWizard: the pop-up's audio configuration wizard.
    TMainWizards(TMainWindowLink& aWindow, TCfg& aCfg, const TParts& aParts, std::function<bool()> aStartupComplete,
                 std::function<void()> aRunMixerWizard);

    void AddFileItem(QMenu* aFile);
    void BuildButton(QBoxLayout& aRow);
    QMenu* ButtonMenu() const { return btnWizardPopupMenu; }
    // Both are off while a recording runs.
    void Enable(bool aEnable);
    void MnuFileWizardClick();
    // True when it ended with a choice; a guided wizard that runs closes instead.
    bool ShowStartWizard(bool aFromMenu);

private:
    void BtnWizardClick();
    void RunStartWizardCommand(TArvMainWizardCommand aCommand);
    void OpenAndPlay();
    void OpenInEditor();
    bool GuidedWizardAction(TArvWizardAction aAction, int aParameter);
    void GuidedWizardClosed();

    TMainWindowLink& window;
    TCfg& cfg;
    TParts parts;
    std::function<bool()> startupComplete;
    std::function<void()> runMixerWizard;
    TVclxToolBarButton* btnWizard = nullptr;
    QMenu* btnWizardPopupMenu = nullptr;
    QAction* mnuFileWizard = nullptr;
    QPointer<TArvWizardForm> guidedWizard;
};
