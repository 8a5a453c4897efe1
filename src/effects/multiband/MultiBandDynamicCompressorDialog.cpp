/*
 * Runs the compressor's settings window on an engine of its own and passes each change on as a
 * complete set of settings through PostSettings. One band form per band writes its edits straight
 * into that engine and signals them; the handlers here copy them to the other bands while these
 * are linked, then finish in BandEventDone. Profiles, a new band count, linking and Cancel change
 * the engine first and then make the forms anew in RebuildBands. TellNewDelay compares the
 * engine's latency with the last one told and calls OnLiveChange only when it differs.
 */
#include "effects/multiband/MultiBandDynamicCompressorDialog.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxVTrackBar.h"
#include "effects/effectfilter/EffectEngine.h"
#include "effects/effectfilter/EffectProcessorForm.h"
#include "platform/MemIniFile.h"
#include "effects/multiband/MultiBandDynamicCompressorBandDialog.h"
#include "effects/multiband/MultiBandFilterRun.h"
#include "filters/base/ArvFilterCfgManager.h"
#include "filters/base/ArvFilterFormPanels.h"
#include "foundation/ArvCfg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr char DialogTexts[] = "arvmultibanddynamicdialog.txr";
constexpr int PostShowDelay = 100;   // ms
const QColor SeparatorColor(80, 80, 80);

}   // namespace

TMultiBandDynamicCompressorForm::TMultiBandDynamicCompressorForm(QWidget* aOwner)
    : QDialog(aOwner, Qt::Tool), engine(std::make_unique<TMultiBandDynamicCompressor>()),
      presets(MultiBandPresetNames()), cfgManager(new TFilterCfgManager(this))
{
    setObjectName(QStringLiteral("MultiBandDynamicCompressorForm"));
    setWindowTitle(QStringLiteral("#Caption"));
    auto* layout = new QVBoxLayout(this);
    BandPanel = NamedComponent(new QWidget(this), "BandPanel");
    bandLayout = new QHBoxLayout(BandPanel);
    bandLayout->setContentsMargins(0, 0, 0, 0);
    bandLayout->setSpacing(0);
    layout->addWidget(BandPanel, 1);

    auto* bottom = new QGridLayout;
    // The ranges of this box and the next match those the engine holds its band count and filter
    // order to, so a value from the box is taken unchanged.
    sedBands = MakeFilterSpinEdit(this, "sedBands", 1, MultiBandMaxBands);
    sedFilterOrder = MakeFilterSpinEdit(this, "sedFilterOrder", 1, 16);
    bottom->addWidget(new QLabel(QStringLiteral("#Bands"), this), 0, 0);
    bottom->addWidget(sedBands, 0, 1);
    bottom->addWidget(new QLabel(QStringLiteral("#FilterOrder"), this), 1, 0);
    bottom->addWidget(sedFilterOrder, 1, 1);
    cbIndividual = NamedComponent(new QCheckBox(QStringLiteral("#IndividualBands"), this), "cbIndividual");
    bottom->addWidget(cbIndividual, 2, 0, 1, 2);
    MasterVolumeTrackBar = NamedComponent(new TVclxVTrackBar(this), "MasterVolumeTrackBar");
    MasterVolumeTrackBar->SetMin(-20);
    MasterVolumeTrackBar->SetMax(0);
    MasterVolumeTrackBar->SetStep(1);
    MasterVolumeTrackBar->setMinimumSize(24, 70);
    MasterVolumeTrackBar->setFocusPolicy(Qt::StrongFocus);
    bottom->addWidget(new QLabel(QStringLiteral("#Master"), this), 0, 2);
    bottom->addWidget(MasterVolumeTrackBar, 1, 2, 2, 1);
    const TUserProfileControls profile = MakeUserProfilePanel(this, "UserProfilePanel");
    coBoxUserCfg = profile.Combo;
    bottom->addWidget(profile.Panel, 0, 3, 3, 1);
    bottom->setColumnStretch(3, 1);
    layout->addLayout(bottom);
    const TCfgButtonRow buttons = MakeCfgButtonRow(this, "BtnCfgDefault");
    BtnCfgDefault = buttons.Default;
    BtnCfgOk = NamedComponent(buttons.Ok, "BtnCfgOk");
    BtnCfgCancel = NamedComponent(buttons.Cancel, "BtnCfgCancel");
    BtnMinimize = AddMinimizeButton(this, buttons.Row);
    BtnMinimize->setToolTip(QStringLiteral("#HintBtnMinimize"));
    layout->addLayout(buttons.Row);
    PostShowTimer = new QTimer(this);
    PostShowTimer->setObjectName(QStringLiteral("PostShowTimer"));
    PostShowTimer->setSingleShot(true);
    PostShowTimer->setInterval(PostShowDelay);

    new TTxtRscAdapter(this, DialogTexts);
    TFilterCfgProfiles& profiles = cfgManager->Profiles();
    profiles.FileName = ConfigFileName();
    profiles.Section = MultiBandSection;
    // Both callbacks have to be in place before the first Load below: the band forms come into
    // being only in RebuildBands, which a load reaches through ReadProfile.
    profiles.OnLoad = [this](const TCustomIniReader& aIni, const std::string& aSection) {
        ReadProfile(aIni, aSection);
    };
    profiles.OnSave = [this](TCustomIniFile& aIni, const std::string& aSection) {
        engine->WriteSettings(aIni, aSection);
    };
    RegisterPresets(*cfgManager);
    cfgManager->FindControls();

    connect(sedBands, &TVclxCustomSpinEdit::OnChange, this, &TMultiBandDynamicCompressorForm::sedBandsChange);
    connect(MasterVolumeTrackBar, &TVclxHTrackBar::OnChange, this,
            &TMultiBandDynamicCompressorForm::MasterVolumeTrackBarChange);
    connect(sedFilterOrder, &TVclxCustomSpinEdit::OnChange, this, [this] {
        if (!loaded)
            return;
        Changed();
        engine->SetFilterOrder(sedFilterOrder->Value());
        PostSettings();
    });
    connect(cbIndividual, &QCheckBox::toggled, this, &TMultiBandDynamicCompressorForm::cbIndividualClick);
    connect(BtnCfgOk, &QPushButton::clicked, this, [this] { EffectWindowOk(*this, *this, *cfgManager); });
    connect(BtnCfgCancel, &QPushButton::clicked, this, &TMultiBandDynamicCompressorForm::BtnCfgCancelClick);
    connect(BtnMinimize, &QPushButton::clicked, this, [this] {
        if (OnLiveHide)
            OnLiveHide();
    });
    connect(PostShowTimer, &QTimer::timeout, this, &TMultiBandDynamicCompressorForm::PostShowTimerTimer);

    cfgManager->Load("");
    // The starting point for TellNewDelay: only a latency different from this one is reported.
    toldDelay = engine->GetSampleDelay();
    setMinimumWidth(sizeHint().width());
}

// The members, the engine among them, are destroyed before the QWidget base deletes its child
// widgets, so a band form must not use its compressor pointer while it is being destroyed.
TMultiBandDynamicCompressorForm::~TMultiBandDynamicCompressorForm() = default;

void TMultiBandDynamicCompressorForm::RegisterPresets(TFilterCfgManager& aManager)
{
    for (const std::string& name : MultiBandPresetNames())
        if (!name.empty())
            aManager.AddPreset(name);
}

// The name is kept for the length of the Load call only, where ReadProfile picks it up; a later
// load that does not come through here must not find it.
void TMultiBandDynamicCompressorForm::LoadProfile(const std::string& aName)
{
    loadingName = aName;
    cfgManager->Load(aName);
    loadingName.clear();
}

std::string TMultiBandDynamicCompressorForm::GetProfileName() const { return cfgManager->UserProfile(); }

// Only notes the name: the load follows from PostShowTimerTimer once the window is up. True means
// the dialog was accepted.
bool TMultiBandDynamicCompressorForm::Execute(const std::string& aProfileName)
{
    profileToLoad = aProfileName;
    return exec() == QDialog::Accepted;
}

// Shown without being modal, which makes BtnCfgCancelClick close the window itself.
void TMultiBandDynamicCompressorForm::ShowRealTimeAt(int aLeft, int aTop)
{
    move(aLeft, aTop);
    show();
}

// Brings a profile into the engine, then the controls, then the live side up to date, in that
// order, as the last two read the engine.
void TMultiBandDynamicCompressorForm::ReadProfile(const TCustomIniReader& aIni, const std::string& aSection)
{
    std::string section = aSection;
    // A load by name that arrives with the bare section is sent to the profile's own:
    // LoadProfile("Soft") turns "MultiBandDynamicCompressor" into
    // "MultiBandDynamicCompressor.Soft". This is also the form by which ReadMultiBandProfile
    // recognises a built-in preset.
    if (!loadingName.empty() && section == MultiBandSection)
        section += "." + loadingName;
    // Default reads an ini without sections: Cancel still returns to where the dialog was shown.
    ReadMultiBandProfile(*engine, aIni, section, presets, !aIni.ReadSections().empty());
    RebuildBands();
    PostSettings();
    TellNewDelay();
}

// Takes settings over without posting them back. Their latency counts as told already, so the next
// TellNewDelay does not call OnLiveChange on their account.
void TMultiBandDynamicCompressorForm::ShowLiveSettings(const TMultiBandSettings& aSettings)
{
    engine->SetSettings(aSettings);
    RebuildBands();
    toldDelay = engine->GetSampleDelay();
}

void TMultiBandDynamicCompressorForm::PostSettings() { PostLive(engine->Settings()); }

// Makes all band forms anew from the engine. The old ones are deleted at once, so this must not
// run inside a signal of a band form; the handlers of those signals end in BandEventDone instead,
// which leaves the forms standing.
void TMultiBandDynamicCompressorForm::RebuildBands()
{
    loaded = false;
    for (TMultiBandDynamicCompressorBandForm* form : bandForms)
        delete form;
    for (QFrame* separator : separators)
        delete separator;
    bandForms.clear();
    separators.clear();
    {
        // The controls only repeat what the engine holds; unblocked, the value set in sedBands
        // would count as a new edit.
        const QSignalBlocker b1(sedBands), b2(sedFilterOrder), b3(cbIndividual), b4(MasterVolumeTrackBar);
        // Whole dB from the linear gain: 0.25 gives 20 * log10(0.25) = -12.04, shown as -12. A
        // gain of 0 has no logarithm and is shown as the lowest step.
        const int db = engine->MasterGain > 0 ? int(std::lrint(20 * std::log10(engine->MasterGain))) : -20;
        MasterVolumeTrackBar->SetPos(db);
        MasterVolumeTrackBar->setToolTip(QString::number(db));
        sedBands->SetValue(engine->BandCount());
        sedFilterOrder->SetValue(engine->FilterOrder());
        cbIndividual->setChecked(engine->IndividualBands);
    }
    for (int band = 0; band < engine->BandCount(); ++band) {
        auto* form = new TMultiBandDynamicCompressorBandForm(BandPanel, *engine, band);
        // The top band has no upper edge. With three bands, bands 0 and 1 show theirs and band 2
        // hides the box; in the same way only the first two are followed by a separator.
        if (band + 1 < engine->BandCount())
            form->SetBandFrequency(engine->GetBandFrequency(band));
        else
            form->HideBandFrequency();
        connect(form, &TMultiBandDynamicCompressorBandForm::PinsChanged, this,
                &TMultiBandDynamicCompressorForm::PinsChanged);
        connect(form, &TMultiBandDynamicCompressorBandForm::PresetChanged, this,
                &TMultiBandDynamicCompressorForm::PresetChanged);
        connect(form, &TMultiBandDynamicCompressorBandForm::ParamsChanged, this,
                &TMultiBandDynamicCompressorForm::ParamsChanged);
        // The form has checked the edge against the engine's range before it signals. The engine
        // rebuilds its bands here but the forms stay, since the sender is still running its own
        // code when this returns.
        connect(form, &TMultiBandDynamicCompressorBandForm::BandFrequencyChanged, this,
                [this](TMultiBandDynamicCompressorBandForm* aSender) {
                    engine->StoreBandsToCache();   // the rebuild takes the bands from there
                    engine->SetBandFrequency(aSender->BandIndex(), aSender->BandFrequency());
                    BandEventDone();
                });
        // Level and on/off switch belong to one band even while the bands are linked, so these two
        // signals are not copied to the other forms.
        for (auto event : {&TMultiBandDynamicCompressorBandForm::VolumeChanged,
                           &TMultiBandDynamicCompressorBandForm::EnabledChanged})
            connect(form, event, this, [this] { BandEventDone(); });
        bandLayout->addWidget(form);
        form->show();
        bandForms.push_back(form);
        if (band + 1 < engine->BandCount()) {
            auto* separator = new QFrame(BandPanel);
            separator->setObjectName(QStringLiteral("Separator%1").arg(band));
            separator->setFixedWidth(1);
            separator->setAutoFillBackground(true);
            QPalette palette = separator->palette();
            palette.setColor(QPalette::Window, SeparatorColor);
            separator->setPalette(palette);
            bandLayout->addWidget(separator);
            separator->show();
            separators.push_back(separator);
        }
    }
    adjustSize();
    // Set last: until here the handlers treat a change of the controls as filling, not as an edit.
    loaded = true;
}

// Part of every edit made by hand: the settings no longer match the chosen profile, so its name is
// dropped.
void TMultiBandDynamicCompressorForm::Changed() { cfgManager->ClearUserProfile(); }

// The common end of a band edit. Storing the bands at once lets a later change of count, order or
// edge, which rebuilds them, bring this edit back.
void TMultiBandDynamicCompressorForm::BandEventDone()
{
    Changed();
    engine->StoreBandsToCache();
    PostSettings();
}

// The bands go to the cache before the new count, because SetBandCount rebuilds them and they
// would lose their settings otherwise. The edges become the defaults of the new count. The latency
// can change too: going from one band to two adds the band filters' delay.
void TMultiBandDynamicCompressorForm::sedBandsChange()
{
    if (!loaded)
        return;
    Changed();
    engine->StoreBandsToCache();
    engine->SetBandCount(sedBands->Value());
    RebuildBands();
    PostSettings();
    TellNewDelay();
}

void TMultiBandDynamicCompressorForm::MasterVolumeTrackBarChange()
{
    const int db = MasterVolumeTrackBar->Pos();
    MasterVolumeTrackBar->setToolTip(QString::number(db));
    if (!loaded)
        return;
    Changed();
    // The master gain lies outside the bands, so neither the cache nor the latency is concerned.
    engine->MasterGain = DbGain(db);
    PostSettings();
}

// Unlinking changes no band, it only stops the copying between them. Linking again overwrites all
// of them, so the forms are rebuilt and the latency, which hangs on the longest attack, is
// compared anew.
void TMultiBandDynamicCompressorForm::cbIndividualClick()
{
    if (!loaded)
        return;
    Changed();
    engine->IndividualBands = cbIndividual->isChecked();
    if (engine->IndividualBands) {
        PostSettings();
        return;
    }
    // Linked again: every band takes band 0's settings as the settings file keeps them, band 0
    // included, so that all are alike to the last digit.
    TMemIniFile scratch;
    // Band 0 is there at any count, as the engine holds the count to at least 1.
    WriteBandSettings(scratch, "tmp", *engine->GetBand(0, 0));
    const TMultiBandBandSettings first = ReadBandSettings(scratch, "tmp");
    for (int band = 0; band < engine->BandCount(); ++band)
        engine->SetBand(band, first);
    engine->StoreBandsToCache();
    RebuildBands();
    PostSettings();
    TellNewDelay();
}

// While the bands are linked, the others take the sender's points but keep their own curve number,
// times and level. The sender has written its points to the engine before it signals, so they are
// read from there. ApplyFromCompressor emits nothing, so the copies do not come back here.
void TMultiBandDynamicCompressorForm::PinsChanged(TMultiBandDynamicCompressorBandForm* aSender)
{
    if (!engine->IndividualBands) {
        const TDynamicCurve points = engine->GetBand(0, aSender->BandIndex())->Dynamics.Points;
        for (TMultiBandDynamicCompressorBandForm* form : bandForms) {
            if (form == aSender)
                continue;
            TMultiBandBandSettings s = *engine->GetBand(0, form->BandIndex());
            s.Dynamics.Points = points;
            engine->SetBand(form->BandIndex(), s);
            form->ApplyFromCompressor();
        }
    }
    BandEventDone();
}

// SetPresetIndex changes the other bands without a signal, which keeps this from calling itself.
// For the user curve they keep the points that PinsChanged gave them just before.
void TMultiBandDynamicCompressorForm::PresetChanged(TMultiBandDynamicCompressorBandForm* aSender)
{
    if (!engine->IndividualBands)
        for (TMultiBandDynamicCompressorBandForm* form : bandForms)
            if (form != aSender)
                form->SetPresetIndex(aSender->PresetIndex());
    BandEventDone();
}

void TMultiBandDynamicCompressorForm::ParamsChanged(TMultiBandDynamicCompressorBandForm* aSender)
{
    if (!engine->IndividualBands) {
        // Refers to the sender's band in the engine, which the loop skips, so the times stay the
        // same while the others are written.
        const TDynamicSettings& times = engine->GetBand(0, aSender->BandIndex())->Dynamics;
        for (TMultiBandDynamicCompressorBandForm* form : bandForms) {
            if (form == aSender)
                continue;
            TMultiBandBandSettings s = *engine->GetBand(0, form->BandIndex());
            s.Dynamics.Attack = times.Attack;
            s.Dynamics.Hold = times.Hold;
            s.Dynamics.Decay = times.Decay;
            engine->SetBand(form->BandIndex(), s);
            form->ApplyFromCompressor();
        }
    }
    BandEventDone();
    TellNewDelay();   // the attack time is the look-ahead
}

void TMultiBandDynamicCompressorForm::TellNewDelay()
{
    // Playback starts again for a new latency only.
    if (engine->GetSampleDelay() == toldDelay)
        return;
    // Noted before the callback, so that a call coming back here from it finds nothing new. The
    // longest look-ahead decides: raising one band's attack from 5 to 10 ms while another stands
    // at 20 ms tells nothing.
    toldDelay = engine->GetSampleDelay();
    if (OnLiveChange)
        OnLiveChange();
}

// The minimize button appears only if OnLiveHide is set by the time the window is shown. The timer
// then loads the profile shortly after.
void TMultiBandDynamicCompressorForm::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    BtnMinimize->setVisible(bool(OnLiveHide));
    PostShowTimer->start();
}

void TMultiBandDynamicCompressorForm::PostShowTimerTimer()
{
    // Saved ahead of the load: unless the load makes a restore point of its own, Cancel returns to
    // the settings from before it.
    engine->SaveRestorePoint();
    LoadProfile(profileToLoad);
}

// The engine goes back first, then the controls and the live side follow it. Without a restore
// point the engine stays as it is. The window is closed here only when it is not modal.
void TMultiBandDynamicCompressorForm::BtnCfgCancelClick()
{
    engine->RestoreRestorePoint();
    RebuildBands();
    PostSettings();
    if (!isModal())
        close();
}

void TMultiBandDynamicCompressorForm::closeEvent(QCloseEvent* aEvent)
{
    // The base class decides first whether the event is accepted, so EffectWindowClosed gets it
    // with that decision made.
    QDialog::closeEvent(aEvent);
    EffectWindowClosed(*aEvent, *this);
}
