/*
 * Builds the page with the three pre-processing switches and keeps the session's PreProcess record
 * in step with them. A click goes through SwitchOn, which asks the editor for the plug-in, and the
 * result is stored and decides whether the panel below is visible. ShowPreProcess goes the other
 * way, from a record to the controls, and then runs the same click handlers by hand. The flag
 * showing separates the two directions: while it is set, the change handlers store nothing. On
 * leaving, the curve switches in the record decide whether ConfirmVolumeScale may ask about, and
 * alter, the scaling options of all tracks.
 */
#include "trackprocessor/ArvTrackProcessorPreProcess.h"

#include "controls/CheckBoxMessageBox.h"
#include "controls/NamedComponent.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "trackprocessor/ArvTrackProcessorDefaults.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"
#include "trackprocessor/PreProcessSettings.h"
#include "trackprocessor/TrackProcessorEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

constexpr char VolumeScaleKey[] = "VolumeScale";

// Both curve volumes share the range -30 to 0. The edit belongs to aParent, which deletes it.
TVclxSpinEdit* VolumeEdit(QWidget* aParent, const char* aName)
{
    auto* edit = NamedComponent(new TVclxSpinEdit(aParent), aName);
    edit->SetMinValue(-30);
    edit->SetMaxValue(0);
    return edit;
}

// Tracks are numbered from 1 to Count(). With no tracks the answer is true, so ConfirmVolumeScale
// then asks nothing.
bool EveryTrack(const TTrackProcessorTracks& aTracks, const std::function<bool(const TTrackProcessorTrack&)>& aTest)
{
    for (int i = 1; i <= aTracks.Count(); ++i) {
        if (!aTest(*aTracks.Track(i)))
            return false;
    }
    return true;
}

}   // namespace

TTrackProcessorPreProcessPage::TTrackProcessorPreProcessPage(TTrackProcessorHost& aHost, QWidget* aParent)
    : TTrackProcessorPage(aHost, aParent)
{
    setObjectName("TabPreProcessing");
    auto* layout = new QVBoxLayout(this);

    cbInverseRiaa = NamedComponent(new QCheckBox("#cbInverseRiaa", this), "cbInverseRiaa");
    InverseRiaaPanel = NamedComponent(new QWidget(this), "InverseRiaaPanel");
    auto* riaaRow = new QHBoxLayout(InverseRiaaPanel);
    riaaRow->addWidget(NamedComponent(new QLabel("#lblPreProcessVolume", InverseRiaaPanel), "lblInverseRiaaVolume"));
    sedInverseRiaaVolume = VolumeEdit(InverseRiaaPanel, "sedInverseRiaaVolume");
    riaaRow->addWidget(sedInverseRiaaVolume);
    riaaRow->addStretch();

    cbSpeedCorrection = NamedComponent(new QCheckBox("#SpeedCorrection", this), "cbSpeedCorrection");
    SpeedCorrectionPanel = NamedComponent(new QWidget(this), "SpeedCorrectionPanel");
    auto* speedRow = new QHBoxLayout(SpeedCorrectionPanel);
    cbxSpeedCorrection = NamedComponent(new QComboBox(SpeedCorrectionPanel), "cbxSpeedCorrection");
    // Index 0 is the user's own speed and the fixed pairs follow from index 1. ShowUserSpeed and
    // the stored ResampleIndex depend on this order.
    cbxSpeedCorrection->addItem("#SpeedCorrectionUser");
    for (const char* item : SpeedPairTexts)
        cbxSpeedCorrection->addItem(item);
    cbxSpeedCorrection->setMaxVisibleItems(ResampleChoices);
    sedSpeedCorrectionUser = NamedComponent(new TVclxSpinEditDouble(SpeedCorrectionPanel), "sedSpeedCorrectionUser");
    sedSpeedCorrectionUser->SetCommaDigits(2);
    sedSpeedCorrectionUser->SetMinValue(20.0);
    sedSpeedCorrectionUser->SetMaxValue(500.0);
    sedSpeedCorrectionUser->SetValue(100.0);
    lblSpeedCorrectionPercent = NamedComponent(new QLabel("%", SpeedCorrectionPanel), "lblSpeedCorrectionPercent");
    speedRow->addWidget(cbxSpeedCorrection);
    speedRow->addWidget(sedSpeedCorrectionUser);
    speedRow->addWidget(lblSpeedCorrectionPercent);
    speedRow->addStretch();

    cbEqualization = NamedComponent(new QCheckBox("#cbEqualization", this), "cbEqualization");
    EqualizationPanel = NamedComponent(new QWidget(this), "EqualizationPanel");
    auto* eqGrid = new QGridLayout(EqualizationPanel);
    // The list stays empty until the switch is first on; cbEqualizationClick takes a count of 0 as
    // the sign that the curves must still be fetched.
    cbxEqualization = NamedComponent(new QComboBox(EqualizationPanel), "cbxEqualization");
    sedEqualizationVolume = VolumeEdit(EqualizationPanel, "sedEqualizationVolume");
    eqGrid->addWidget(cbxEqualization, 0, 0, 1, 2);
    eqGrid->addWidget(NamedComponent(new QLabel("#lblPreProcessVolume", EqualizationPanel), "lblEqualizationVolume"), 1,
                      0);
    eqGrid->addWidget(sedEqualizationVolume, 1, 1);
    eqGrid->setColumnStretch(2, 1);

    for (QWidget* w : {static_cast<QWidget*>(cbInverseRiaa), InverseRiaaPanel, static_cast<QWidget*>(cbSpeedCorrection),
                       SpeedCorrectionPanel, static_cast<QWidget*>(cbEqualization), EqualizationPanel})
        layout->addWidget(w);
    layout->addStretch();
    TranslateComponent(host.Texts(), this, true);

    connect(cbInverseRiaa, &QCheckBox::clicked, this, &TTrackProcessorPreProcessPage::cbInverseRiaaClick);
    connect(cbSpeedCorrection, &QCheckBox::clicked, this, &TTrackProcessorPreProcessPage::cbSpeedCorrectionClick);
    connect(cbEqualization, &QCheckBox::clicked, this, &TTrackProcessorPreProcessPage::cbEqualizationClick);
    // Connected after the list is filled: the first addItem moves the index from -1 to 0, which
    // would otherwise be stored as a choice and mark the session modified.
    connect(cbxSpeedCorrection, &QComboBox::currentIndexChanged, this,
            &TTrackProcessorPreProcessPage::cbxSpeedCorrectionChange);
    connect(cbxEqualization, &QComboBox::currentIndexChanged, this,
            &TTrackProcessorPreProcessPage::cbxEqualizationChange);
    // The values are stored without marking the session: they count only with their switch.
    connect(sedInverseRiaaVolume, &TVclxSpinEdit::OnChange, this, [this] {
        if (!showing)
            host.Settings().PreProcess.iRIAAvolume = sedInverseRiaaVolume->Value();
    });
    connect(sedEqualizationVolume, &TVclxSpinEdit::OnChange, this, [this] {
        if (!showing)
            host.Settings().PreProcess.EqualizationVolume = sedEqualizationVolume->Value();
    });
    connect(sedSpeedCorrectionUser, &TVclxSpinEditDouble::OnChange, this, [this] {
        // Stored as whole hundredths of a percent: 133.33 becomes 13333, and the limits 20 and 500
        // become 2000 and 50000. Rounding matters because the product can fall just below the
        // whole number, and a plain cast would then lose one hundredth.
        if (!showing)
            host.Settings().PreProcess.ResamplePercentX100 = int(std::lrint(sedSpeedCorrectionUser->Value() * 100));
    });
    ShowSettings();
}

QString TTrackProcessorPreProcessPage::Text(const char* aKey) const { return host.Texts().Text(aKey); }

void TTrackProcessorPreProcessPage::ShowSettings() { ShowPreProcess(host.Settings().PreProcess); }

void TTrackProcessorPreProcessPage::ShowPreProcess(const TPreProcessSettings& aSettings)
{
    // A copy is needed, as ShowSettings passes the session's own record and the handlers called
    // below write to that record while the values are still being read.
    const TPreProcessSettings shown = WithoutPreProcessScale(aSettings);
    host.Settings().PreProcess = shown;
    // The click handlers below mark the session modified although the user changed nothing, so the
    // earlier state is kept here and put back at the end.
    const bool wasModified = host.Modified();
    // Every switch needs the plug-in; showing a session only looks for it quietly.
    const bool plugIn = host.Editor().CheckRiaaPlugin(false);
    showing = true;
    cbSpeedCorrection->setChecked(shown.Resample && plugIn);
    cbxSpeedCorrection->setCurrentIndex(shown.ResampleIndex);
    sedSpeedCorrectionUser->SetValue(shown.ResamplePercentX100 / 100.0);
    sedInverseRiaaVolume->SetValue(shown.iRIAAvolume);
    sedEqualizationVolume->SetValue(shown.EqualizationVolume);
    // An empty list has nothing to select; the stored curve then waits in the record until
    // FillEqualizationCurves picks it.
    if (cbxEqualization->count() > 0)
        SelectEqualizationCurve(shown.EqualizationType);
    showing = false;
    // Run by hand, since the signals were ignored while showing was set. If the stored curve is
    // not in the list, the record now takes the one selected instead; an empty list leaves it
    // alone.
    cbxEqualizationChange();
    ShowUserSpeed();
    // setChecked does not emit clicked, so the handler is called directly to store the switch and
    // show or hide its panel. With the plug-in missing this also turns the switch off in the
    // record.
    cbSpeedCorrectionClick();
    cbInverseRiaa->setChecked(shown.iRIAA && plugIn);
    cbInverseRiaaClick();
    cbEqualization->setChecked(shown.Equalization && plugIn);
    cbEqualizationClick();
    host.SetModified(wasModified);
}

bool TTrackProcessorPreProcessPage::SwitchOn(QCheckBox& aBox)
{
    // The plug-in is asked for only when switching on. Taking the tick back emits no clicked
    // signal, so the handler is not entered again; callers must use the returned state, not the
    // one the user clicked.
    if (aBox.isChecked() && !host.Editor().CheckRiaaPlugin(true))
        aBox.setChecked(false);
    host.MarkModified();
    return aBox.isChecked();
}

void TTrackProcessorPreProcessPage::cbInverseRiaaClick()
{
    host.Settings().PreProcess.iRIAA = SwitchOn(*cbInverseRiaa);
    InverseRiaaPanel->setVisible(cbInverseRiaa->isChecked());
}

void TTrackProcessorPreProcessPage::cbSpeedCorrectionClick()
{
    host.Settings().PreProcess.Resample = SwitchOn(*cbSpeedCorrection);
    SpeedCorrectionPanel->setVisible(cbSpeedCorrection->isChecked());
}

void TTrackProcessorPreProcessPage::cbEqualizationClick()
{
    host.Settings().PreProcess.Equalization = SwitchOn(*cbEqualization);
    // Tested after SwitchOn, so the editor is asked for its curves only once the plug-in check has
    // passed. A list that came back empty is asked for again at the next tick.
    if (cbEqualization->isChecked() && cbxEqualization->count() == 0)
        FillEqualizationCurves();
    EqualizationPanel->setVisible(cbEqualization->isChecked());
}

void TTrackProcessorPreProcessPage::FillEqualizationCurves()
{
    // Read before filling, and showing is set for the same reason: adding the first curve selects
    // it, and its Id would overwrite the session's choice.
    const int wanted = host.Settings().PreProcess.EqualizationType;
    showing = true;
    for (const TEqualizationCurve& curve : host.Editor().EqualizationCurves())
        cbxEqualization->addItem(QString::fromStdString(curve.Name), curve.Id);
    SelectEqualizationCurve(wanted);
    showing = false;
    cbxEqualizationChange();
}

void TTrackProcessorPreProcessPage::SelectEqualizationCurve(int aId)
{
    const int at = cbxEqualization->findData(aId);
    // An Id that is not in the list falls back to the first curve.
    cbxEqualization->setCurrentIndex(at >= 0 ? at : 0);
}

void TTrackProcessorPreProcessPage::cbxEqualizationChange()
{
    if (!showing && cbxEqualization->currentIndex() >= 0)
        host.Settings().PreProcess.EqualizationType = cbxEqualization->currentData().toInt();
}

void TTrackProcessorPreProcessPage::ShowUserSpeed()
{
    const bool user = cbxSpeedCorrection->currentIndex() == 0;
    sedSpeedCorrectionUser->setVisible(user);
    lblSpeedCorrectionPercent->setVisible(user);
}

void TTrackProcessorPreProcessPage::cbxSpeedCorrectionChange()
{
    // ShowPreProcess calls ShowUserSpeed itself, so nothing is lost by leaving here.
    if (showing)
        return;
    host.MarkModified();
    ShowUserSpeed();
    host.Settings().PreProcess.ResampleIndex = cbxSpeedCorrection->currentIndex();
}

bool TTrackProcessorPreProcessPage::LeavePage()
{
    const TPreProcessSettings& record = host.Settings().PreProcess;
    // Speed correction alone asks nothing. The question comes only if the inverse RIAA or the
    // equalization switch is on in the record.
    return !(record.iRIAA || record.Equalization) || ConfirmVolumeScale();
}

bool TTrackProcessorPreProcessPage::ConfirmVolumeScale()
{
    TTrackProcessorTracks& tracks = host.Tracks();
    // When all tracks already scale at the start there is nothing to offer, and the final scaling
    // is not asked about either.
    if (EveryTrack(tracks, [](const TTrackProcessorTrack& t) { return t.Options.StartScale; }))
        return true;
    const std::string iniName = ConfigFileName();
    {
        const TCacheIniFile ini(iniName);
        // A missing key counts as true, so the warning appears until the user turns it off. Once
        // off, the page is left with the tracks' options as they are.
        if (!ini.ReadBool(TrackProcessorWarningSection, VolumeScaleKey, true))
            return true;
    }
    bool dontAsk = false;
    const QMessageBox::StandardButton answer =
        CheckBoxMessageBox(&host.Window(),
                           {Text("AskWarnVolumeScale"), Text("Warning"), QMessageBox::Warning,
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Text("DontShowThisWarningAgain")},
                           dontAsk);
    // The wish is kept whatever the answer, even with Cancel. A failed write is reported but does
    // not stop the rest.
    if (dontAsk) {
        TCacheIniFile ini(iniName);
        ini.WriteBool(TrackProcessorWarningSection, VolumeScaleKey, false);
        if (!ini.UpdateFile())
            ShowSettingsNotWritten(&host.Window(), host.Caption(), iniName);
    }
    if (answer == QMessageBox::Cancel)
        return false;
    // No leaves the page without touching the tracks; only Cancel keeps the user here.
    if (answer != QMessageBox::Yes)
        return true;
    bool final = false;
    // The second question is skipped if each track already has final scaling or final sync; final
    // then stays false and those options are kept.
    if (!EveryTrack(tracks,
                    [](const TTrackProcessorTrack& t) { return t.Options.FinalScale || t.Options.FinalSync; })) {
        const QMessageBox::StandardButton second =
            QMessageBox::question(&host.Window(), Text("Question"), Text("AskWarnVolumeScaleFinal"),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (second == QMessageBox::Cancel)
            return false;
        final = second == QMessageBox::Yes;
    }
    // Tracks are changed only after both answers, so a Cancel at the second question leaves them
    // all untouched. Yes then No sets just StartScale; Yes twice also sets FinalScale and clears
    // FinalSync, even on tracks that had sync on.
    for (int i = 1; i <= tracks.Count(); ++i) {
        TTrackProcessorTrackOptions& o = tracks.Track(i)->Options;
        o.StartScale = true;
        if (final) {
            o.FinalScale = true;
            o.FinalSync = false;
        }
    }
    host.MarkModified();
    return true;
}
