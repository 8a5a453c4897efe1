#pragma once
// The window of an effect that runs live (effects rack, recorder slots) and is the settings
// dialog of its offline filter: the effect's own controls above the profile box and the closing
// row, its settings in the settings file under its section and profiles. Live, it edits the
// settings of an engine the chain runs; its own engine only holds what it shows.
#include "effects/effectfilter/EffectEngine.h"
#include "filters/base/LiveEffect.h"

#include <QDialog>

#include <memory>
#include <string>

class QCloseEvent;
class QComboBox;
class TCustomIniFile;
class TCustomIniReader;
class TFilterCfgManager;
class TVclxButton;

class TEffectProcessorForm : public QDialog, public TLiveEditor {
    Q_OBJECT
public:
    ~TEffectProcessorForm() override;

    void SetSampleRate(int32_t aValue) { engine->SetSampleRate(aValue); }
    void SetStereo(bool aValue) { engine->SetStereo(aValue); }
    QWidget& Window() override { return *this; }
    void ShowRealTimeAt(int aLeft, int aTop) override;
    // Loads profile Name; empty loads the current settings of the section.
    void LoadProfile(const std::string& aName) override;

    // The profile loaded when the window is shown next; empty keeps what is loaded.
    void SetProfileName(const std::string& aName) { profileName = aName; }
    // The text of the profile box.
    std::string GetProfileName() const;
    const TEffectEngine& Engine() const { return *engine; }

    // Components, named as in the layout.
    QWidget* SettingsPanel;   // the effect's own controls
    QComboBox* coBoxUserCfg;
    TVclxButton* BtnCfgDefault;
    TVclxButton* BtnCfgOk;
    TVclxButton* BtnCfgCancel;
    TVclxButton* BtnMinimize;

protected:
    // The derived window builds its controls into SettingsPanel, then calls Finish.
    TEffectProcessorForm(QWidget* aOwner, const char* aObjectName, const char* aCaptionKey, std::string aSection,
                         std::unique_ptr<TEffectEngine> aEngine);
    // Translates the window from TxrFile and loads the current settings of the section.
    void Finish(const char* aTxrFile);

    // The controls show the settings of Section of Ini (each held to its control's range).
    virtual void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) = 0;
    virtual void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) const = 0;
    // A control was changed by the user: the profile in use is no longer what shows.
    void ForgetProfile();
    bool Loading() const;

    TEffectEngine& MutableEngine() { return *engine; }

    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

private:
    void BtnCfgOkClick();
    void BtnCfgCancelClick();

    std::string section;
    std::unique_ptr<TEffectEngine> engine;
    TFilterCfgManager* cfgManager;
    std::string profileName;
};

// OK, Cancel and close of an effect window that keeps its settings through Settings: OK saves
// them and puts a live window aside (or closes it); Cancel takes the saved ones back and closes
// the window; a modal window closes through its button's result; a live window that has closed
// tells its owner.
void EffectWindowOk(QDialog& aWindow, const TLiveEditor& aLive, TFilterCfgManager& aSettings);
void EffectWindowCancel(QDialog& aWindow, TFilterCfgManager& aSettings);
void EffectWindowClosed(const QCloseEvent& aEvent, const TLiveEditor& aLive);

class TVclxHTrackBar;

// A track bar of an effect window: Low..High, moved by Step with the keys.
TVclxHTrackBar* MakeEffectTrackBar(QWidget* aParent, const char* aName, int aLow, int aHigh, int aStep);
