/*
 * Holds the common part of an effect's settings window. The constructor builds the profile box and
 * the button row and ties the profile manager to the settings section; the derived window then
 * adds its controls and calls Finish, which makes the first load. Loads and saves reach the
 * derived window through LoadSettings and SaveSettings. The free functions at the end decide what
 * OK, Cancel and closing do, depending on whether the window is modal and which live callbacks are
 * set.
 */
#include "effects/effectfilter/EffectProcessorForm.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxHTrackBar.h"
#include "filters/base/ArvFilterCfgManager.h"
#include "filters/base/ArvFilterFormPanels.h"
#include "foundation/ArvCfg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

TEffectProcessorForm::TEffectProcessorForm(QWidget* aOwner, const char* aObjectName, const char* aCaptionKey,
                                           std::string aSection, std::unique_ptr<TEffectEngine> aEngine)
    : QDialog(aOwner, Qt::Tool), section(std::move(aSection)), engine(std::move(aEngine))
{
    setObjectName(QString::fromLatin1(aObjectName));
    setWindowTitle(QString::fromLatin1(aCaptionKey));
    auto* layout = new QVBoxLayout(this);
    SettingsPanel = NamedComponent(new QWidget(this), "SettingsPanel");
    layout->addWidget(SettingsPanel);
    const TUserProfileControls profile = MakeUserProfilePanel(this, "UserProfilePanel");
    coBoxUserCfg = profile.Combo;
    layout->addWidget(profile.Panel);
    const TCfgButtonRow buttons = MakeCfgButtonRow(this, "BtnCfgDefault");
    BtnCfgDefault = buttons.Default;
    BtnCfgOk = NamedComponent(buttons.Ok, "BtnCfgOk");
    BtnCfgCancel = NamedComponent(buttons.Cancel, "BtnCfgCancel");
    BtnMinimize = MakeFilterButton(this, "BtnMinimize", "#Minimize");
    buttons.Row->insertWidget(1, BtnMinimize);
    BtnMinimize->hide();
    layout->addLayout(buttons.Row);
    connect(BtnCfgOk, &QPushButton::clicked, this, &TEffectProcessorForm::BtnCfgOkClick);
    connect(BtnCfgCancel, &QPushButton::clicked, this, &TEffectProcessorForm::BtnCfgCancelClick);
    connect(BtnMinimize, &QPushButton::clicked, this, [this] {
        if (OnLiveHide)
            OnLiveHide();
    });

    cfgManager = new TFilterCfgManager(this);
    TFilterCfgProfiles& profiles = cfgManager->Profiles();
    profiles.FileName = ConfigFileName();
    profiles.Section = section;
    // Both callbacks end in methods that are pure virtual here, so nothing may be loaded or saved
    // until the derived constructor is running.
    profiles.OnLoad = [this](const TCustomIniReader& aIni, const std::string& aName) { LoadSettings(aIni, aName); };
    profiles.OnSave = [this](TCustomIniFile& aIni, const std::string& aName) { SaveSettings(aIni, aName); };
}

TEffectProcessorForm::~TEffectProcessorForm() = default;

// Must come last in the derived constructor: the manager looks for the controls and the load fills
// them, so they have to exist by then.
void TEffectProcessorForm::Finish(const char* aTxrFile)
{
    // Translates the window once its texts arrive.
    new TTxtRscAdapter(this, aTxrFile);
    cfgManager->FindControls();
    cfgManager->Load("");
}

void TEffectProcessorForm::ShowRealTimeAt(int aLeft, int aTop)
{
    move(aLeft, aTop);
    show();
}

void TEffectProcessorForm::LoadProfile(const std::string& aName) { cfgManager->Load(aName); }

std::string TEffectProcessorForm::GetProfileName() const { return coBoxUserCfg->currentText().toStdString(); }

void TEffectProcessorForm::ForgetProfile() { cfgManager->ClearUserProfile(); }

bool TEffectProcessorForm::Loading() const { return cfgManager->Loading(); }

void TEffectProcessorForm::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    // The owner sets OnLiveHide after construction, so whether there is anything to minimize to is
    // decided at each show.
    BtnMinimize->setVisible(bool(OnLiveHide));
    // The name is not cleared here, so a later show loads the same profile again unless
    // SetProfileName has changed it.
    if (!profileName.empty())
        cfgManager->Load(profileName);
}

void TEffectProcessorForm::BtnCfgOkClick() { EffectWindowOk(*this, *this, *cfgManager); }

void TEffectProcessorForm::BtnCfgCancelClick() { EffectWindowCancel(*this, *cfgManager); }

void TEffectProcessorForm::closeEvent(QCloseEvent* aEvent)
{
    // The base class goes first because it may still ignore the event, and the owner is told only
    // about an accepted close.
    QDialog::closeEvent(aEvent);
    EffectWindowClosed(*aEvent, *this);
}

void EffectWindowOk(QDialog& aWindow, const TLiveEditor& aLive, TFilterCfgManager& aSettings)
{
    aSettings.Save("");
    // A modal window closes through the button's result.
    if (aWindow.isModal())
        return;
    // A live window is only put aside, so OnLiveClose is not called from here; without OnLiveHide
    // the window closes and closeEvent does the telling.
    if (aLive.OnLiveHide)
        aLive.OnLiveHide();
    else
        aWindow.close();
}

void EffectWindowCancel(QDialog& aWindow, TFilterCfgManager& aSettings)
{
    // The saved settings are loaded back even for a modal window, so the controls no longer show
    // the dropped changes.
    aSettings.Load("");
    if (!aWindow.isModal())
        aWindow.close();
}

void EffectWindowClosed(const QCloseEvent& aEvent, const TLiveEditor& aLive)
{
    if (aEvent.isAccepted() && aLive.OnLiveClose)
        aLive.OnLiveClose();
}

TVclxHTrackBar* MakeEffectTrackBar(QWidget* aParent, const char* aName, int aLow, int aHigh, int aStep)
{
    auto* bar = NamedComponent(new TVclxHTrackBar(aParent), aName);
    bar->SetMin(aLow);
    bar->SetMax(aHigh);
    bar->SetStep(aStep);
    bar->setMinimumSize(160, 24);
    bar->setFocusPolicy(Qt::StrongFocus);
    return bar;
}
