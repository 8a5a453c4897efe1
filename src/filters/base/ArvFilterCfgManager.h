#pragma once
// The settings profiles of a filter or effect window: its plain half (TFilterCfgProfiles) plus
// the profile controls of the owner window, found by name once the window has built them: the
// combo box "coBoxUserCfg" and the buttons "BtnCfgDefault", "BtnUserCfgSave" and
// "BtnUserCfgDelete". It asks the user for names and confirmations itself.
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <string>
#include <vector>

class QComboBox;
class QTimer;
class TVclxCustomButton;

class TFilterCfgManager : public QObject {
    Q_OBJECT
public:
    explicit TFilterCfgManager(QWidget* aOwner);
    ~TFilterCfgManager() override;

    TFilterCfgProfiles& Profiles() { return profiles; }
    const TFilterCfgProfiles& Profiles() const { return profiles; }
    const std::string& UserProfile() const { return profiles.UserProfile(); }
    bool Loading() const { return profiles.Loading(); }

    // Takes over the owner's profile controls; a window calls it once they exist. Without an
    // owner or controls the manager works on the file alone.
    void FindControls();

    // Loads Name; empty loads what the section says is in use.
    void Load(const std::string& aName);
    // Saves the settings: under the profile or preset the combo box names, else in the section.
    void Save(const std::string& aName);
    void ClearUserProfile();
    void LoadDefaults();
    // The user profiles and, with WithPresets, the presets ("# name #") before them.
    std::vector<std::string> GetProfileNames(bool aWithPresets) const;
    int AddPreset(const std::string& aName);
    void SetPresetValue(int aIndex, const std::string& aKey, const std::string& aValue);
    // Loads Name and, with FillCombo, lists the profiles and presets in the combo box.
    void SelectProfile(const std::string& aName, bool aFillCombo);

    QComboBox* Combo() const;
    QTimer* SelectTimer() const { return selectTimer; }

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void BtnCfgDefaultClick();
    void BtnUserCfgSaveClick();
    void BtnUserCfgDeleteClick();
    void SelectTimerTimer();
    void ComboTextEdited();
    void StartSelect();
    void UpdateButtons();
    void ShowInCombo(const std::string& aName);
    void AddToCombo(const std::string& aName);
    bool ComboHolds(const std::string& aName) const;
    std::string ComboName() const;
    void RestoreDefaultButton();
    QString DialogCaption() const;
    bool AskYesNo(const std::string& aQuestion, const std::string& aName) const;
    void Disconnect();

    QWidget* owner;
    TFilterCfgProfiles profiles;
    QPointer<QComboBox> combo;
    QPointer<TVclxCustomButton> btnCfgDefault, btnUserCfgSave, btnUserCfgDelete, defaultButton;
    std::vector<QMetaObject::Connection> connections;
    bool typing = false;                // the user edits the combo text
    bool defaultButtonEnabled = true;   // the default button's state before typing began
    bool saveComboProfile = false;
    std::string queryOverwrite, queryDelete, queryName, invalidName;
    QTimer* selectTimer = nullptr;   // made on first use; owned by this object
};

// The name dialog: true and the edited name on OK.
bool QueryProfileName(QWidget* aOwner, const QString& aCaption, const QString& aPrompt, QString& aName);
