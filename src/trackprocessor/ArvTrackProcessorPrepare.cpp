/*
 * Builds the page that holds the burn panel, the song list export and the buttons for saving the
 * session and saving or resetting the defaults. Defaults pass between the session's settings and
 * the configuration file, and a failed write is reported to the user. LeavePage ties the parts
 * together: it first lets the burn panel refuse, then offers to save a modified session, and last
 * stores the defaults if the box asks for it. The result of a session save travels from the
 * button's handler to that check in the button's Tag property.
 */
#include "trackprocessor/ArvTrackProcessorPrepare.h"

#include "controls/CheckBoxMessageBox.h"
#include "controls/NamedComponent.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "trackprocessor/ArvTrackProcessorBurn.h"
#include "trackprocessor/ArvTrackProcessorDefaults.h"
#include "trackprocessor/ArvTrackProcessorExportSongList.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"
#include "trackprocessor/PreProcessSettings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

namespace {

constexpr char UseAsDefaultKey[] = "UseAsDefault";

// Changes made to aIni reach the file only through UpdateFile, so callers make all their changes
// first and call this last.
bool WrittenOrSaid(TCustomIniFile& aIni, TTrackProcessorHost& aHost, const std::string& aFileName)
{
    if (aIni.UpdateFile())
        return true;
    ShowSettingsNotWritten(&aHost.Window(), aHost.Caption(), aFileName);
    return false;
}

}   // namespace

TTrackProcessorPreparePage::TTrackProcessorPreparePage(TTrackProcessorHost& aHost, QWidget* aParent)
    : TTrackProcessorPage(aHost, aParent)
{
    setObjectName("TabPrepare");
    auto* layout = new QVBoxLayout(this);
    Burn = new TTrackProcessorBurnPanel(host, this);
    BtnSongListExport = NamedComponent(new QPushButton("#BtnSongListExport", this), "BtnSongListExport");
    auto* buttons = new QHBoxLayout;
    BtnSaveDefaults = NamedComponent(new QPushButton("#itmSaveDefaults", this), "BtnSaveDefaults");
    BtnResetDefaults = NamedComponent(new QPushButton("#itmResetDefaults", this), "BtnResetDefaults");
    BtnSaveSession = NamedComponent(new QPushButton("#BtnSaveSession", this), "BtnSaveSession");
    // Tag holds the result of the latest save, 1 for success and 0 otherwise;
    // AskSaveSessionBeforeStart reads it.
    BtnSaveSession->setProperty("Tag", 0);
    buttons->addWidget(BtnSaveSession);
    buttons->addWidget(BtnSaveDefaults);
    buttons->addWidget(BtnResetDefaults);
    buttons->addStretch();
    UseAsDefault = NamedComponent(new QCheckBox("#UseAsDefault", this), "UseAsDefault");
    layout->addWidget(Burn);
    layout->addWidget(BtnSongListExport, 0, Qt::AlignLeft);
    layout->addLayout(buttons);
    layout->addWidget(UseAsDefault);
    layout->addStretch();
    TranslateComponent(host.Texts(), this, true);

    connect(BtnSaveSession, &QPushButton::clicked, this, &TTrackProcessorPreparePage::BtnSaveSessionClick);
    connect(BtnSaveDefaults, &QPushButton::clicked, this, &TTrackProcessorPreparePage::BtnSaveDefaultsClick);
    connect(BtnResetDefaults, &QPushButton::clicked, this, &TTrackProcessorPreparePage::BtnResetDefaultsClick);
    connect(UseAsDefault, &QCheckBox::clicked, this, &TTrackProcessorPreparePage::UseAsDefaultClick);
    // The caption is read at the click, when it is already translated, and its shortcut marks are
    // removed from a copy, so the button keeps them.
    connect(BtnSongListExport, &QPushButton::clicked, this,
            [this] { BtnSongListExportClick(host, BtnSongListExport->text().remove('&')); });
    ShowSettings();
    PageShown();
}

void TTrackProcessorPreparePage::PageShown() { Burn->ShowBurnListLabel(); }

void TTrackProcessorPreparePage::ShowSettings()
{
    UseAsDefault->setChecked(host.Settings().UseAsDefault);
    Burn->ShowSettings();
}

// Goes to the session's settings and at once to the file, without marking the session modified.
void TTrackProcessorPreparePage::WriteUseAsDefault(bool aOn)
{
    host.Settings().UseAsDefault = aOn;
    const std::string iniName = ConfigFileName();
    TCacheIniFile ini(iniName);
    ini.WriteBool(TrackProcessorSection, UseAsDefaultKey, aOn);
    WrittenOrSaid(ini, host, iniName);
}

void TTrackProcessorPreparePage::UseAsDefaultClick() { WriteUseAsDefault(UseAsDefault->isChecked()); }

bool TTrackProcessorPreparePage::SaveDefaults()
{
    const TTrackProcessorTracks& tracks = host.Tracks();
    const std::string iniName = ConfigFileName();
    TCacheIniFile ini(iniName);
    const TTrackProcessorSettings& s = host.Settings();
    // Save gets both the current track and track 1, since track numbers start at 1.
    const bool saved = TrackProcessorDefaults().Save(ini, s, tracks.Track(host.GetCurrentTrack()), tracks.Track(1));
    WritePreProcessSettings(ini, TrackProcessorPreprocessSection, WithoutPreProcessScale(s.PreProcess));
    // The file write comes first in the condition so that it still happens when saved is false.
    return WrittenOrSaid(ini, host, iniName) && saved;
}

void TTrackProcessorPreparePage::BtnSaveDefaultsClick() { SaveDefaults(); }

void TTrackProcessorPreparePage::BtnResetDefaultsClick()
{
    if (QMessageBox::question(&host.Window(), BtnResetDefaults->text(), host.Texts().Text("AskResetDefaults"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const std::string iniName = ConfigFileName();
    TCacheIniFile ini(iniName);
    TrackProcessorDefaults().Load(ini, true);
    ini.EraseSection(TrackProcessorPreprocessSection);
    // A failed write is reported, but the session is reset all the same.
    WrittenOrSaid(ini, host, iniName);
    TTrackProcessorSettings& s = host.Settings();
    // Assigning through the base class replaces just the defaults part of the settings; what
    // TTrackProcessorSettings adds itself stays, so the pre-processing is reset separately.
    static_cast<TTrackProcessorDefaults&>(s) = TrackProcessorDefaults().Values();
    s.PreProcess = WithoutPreProcessScale({});
    host.MarkModifiedAndBurnList();
    // Comes last, so that what is shown is taken from the values just reset.
    host.ShowSessionSettings();
}

void TTrackProcessorPreparePage::BtnSaveSessionClick()
{
    BtnSaveSession->setProperty("Tag", host.SaveSession() ? 1 : 0);
}

bool TTrackProcessorPreparePage::AskSaveSessionBeforeStart()
{
    bool useAsDefault = UseAsDefault->isChecked();
    const QMessageBox::StandardButton answer = CheckBoxMessageBox(
        &host.Window(),
        {host.Texts().Text("AskSaveSessionBeforeStart"), host.Caption(), QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, host.Texts().Text("cbUseParamsAsDefault")},
        useAsDefault);
    // The box in the question mirrors the page's box, and a change to it is kept even if the
    // answer is No or Cancel. setChecked emits no clicked signal, hence the direct write.
    if (useAsDefault != UseAsDefault->isChecked()) {
        UseAsDefault->setChecked(useAsDefault);
        WriteUseAsDefault(useAsDefault);
    }
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes) {
        BtnSaveSessionClick();
        // After Yes, a save that did not succeed keeps the user on the page, as Cancel does.
        return BtnSaveSession->property("Tag").toInt() == 1;
    }
    return true;
}

bool TTrackProcessorPreparePage::LeavePage()
{
    // A refusal by the burn panel keeps the wizard here, but the defaults are still stored if the
    // box is checked.
    if (Burn->RefuseStaleBurnList()) {
        if (UseAsDefault->isChecked())
            SaveDefaults();
        return false;
    }
    if (host.Modified() && !AskSaveSessionBeforeStart())
        return false;
    // Read after the question, which may have changed the box. A failure to save the defaults does
    // not keep the user on the page.
    if (UseAsDefault->isChecked())
        SaveDefaults();
    return true;
}
