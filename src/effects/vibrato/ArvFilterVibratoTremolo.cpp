/*
 * Builds the settings panel and keeps three things in step: the controls, the working settings and
 * a local engine. A user's edit stores its one field in the working settings, then refreshes the
 * enabled state, sets up the engine and posts the settings to the live effect. Loaded or live
 * settings travel the other way, into the controls with their signals blocked. A run is built from
 * the working settings and uses an engine of its own.
 */
#include "effects/vibrato/ArvFilterVibratoTremolo.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"
#include "filters/base/ArvFilterFormPanels.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

#include <cmath>

namespace {

// Milliseconds to hertz, rounded to the tenths the edit shows: 300 ms is 3.33 Hz and becomes 3.3.
// The period must be above zero.
double FrequencyOfPeriod(int aPeriod) { return std::nearbyint(1000.0 / aPeriod * 10) / 10; }

// Hertz to whole milliseconds. The floor of 0.1 Hz rules out a division by zero and limits the
// result to 10000 ms. The way back is not exact: 3.3 Hz gives 303 ms, not the 300 it may have been
// shown for.
int PeriodOfFrequency(double aHz) { return int(std::lrint(1000 / std::max(aHz, 0.1))); }

}   // namespace

TVibratoTremoloFilterForm::TVibratoTremoloFilterForm(QWidget* aOwner) : TEffectPanelForm(aOwner)
{
    setObjectName(QStringLiteral("VibratoTremoloFilterForm"));
    setWindowTitle(QStringLiteral("#VibratoTremoloCaption"));
    TValueRowsPanel rows = MakeValueRowsPanel("CfgPanel");
    CfgPanel = rows.Panel;
    // Both headings share one grid row, so only the second call advances the row counter.
    rows.Grid->addWidget(new QLabel(QStringLiteral("#Depth"), CfgPanel), rows.Rows, 1);
    rows.Grid->addWidget(new QLabel(QStringLiteral("#Frequency"), CfgPanel), rows.Rows++, 3);
    const auto addEffectRow = [&](QCheckBox* aBox, TVclxCustomSpinEdit* aDepth, TVclxCustomSpinEdit* aFrequency) {
        const TValueRow row = AddValueRow(rows, aBox, aDepth, "%");
        rows.Grid->addWidget(aFrequency, row.Row, 3);
        rows.Grid->addWidget(new QLabel(QStringLiteral("Hz"), CfgPanel), row.Row, 4);
    };
    cbVibrato = NamedComponent(new QCheckBox(QStringLiteral("#Vibrato"), CfgPanel), "cbVibrato");
    // The settings hold vibrato depth in tenths of a percent, so the limit is divided by 10 for
    // the edit; tremolo depth is in whole percent and needs no scaling.
    sedVibratoDepth = MakeFilterSpinEditTenths(CfgPanel, "sedVibratoDepth", 0, VibratoDepthMaximum / 10.0);
    sedVibratoFrequency = MakeFilterSpinEditTenths(CfgPanel, "sedVibratoFrequency", 0.1, 20);
    addEffectRow(cbVibrato, sedVibratoDepth, sedVibratoFrequency);
    cbTremolo = NamedComponent(new QCheckBox(QStringLiteral("#Tremolo"), CfgPanel), "cbTremolo");
    sedTremoloDepth = MakeFilterSpinEdit(CfgPanel, "sedTremoloDepth", 0, 100);
    sedTremoloFrequency = MakeFilterSpinEditTenths(CfgPanel, "sedTremoloFrequency", 0.1, 20);
    addEffectRow(cbTremolo, sedTremoloDepth, sedTremoloFrequency);
    const TCfgPanelFoot foot = FinishValueRowsPanel(rows);
    BtnCfgDefault = foot.Buttons.Default;
    BtnCfgOk = NamedComponent(foot.Buttons.Ok, "BtnCfgOk");
    BtnCfgCancel = NamedComponent(foot.Buttons.Cancel, "BtnCfgCancel");
    BtnMinimize = AddMinimizeButton(CfgPanel, foot.Buttons.Row);
    // Shown as designed: the live window is this panel.
    CfgPanel->show();
    AddToInfoPanel(CfgPanel);
    SetPanel(*CfgPanel, *BtnMinimize);

    // The order inside the handler matters: aStore must update the working settings before
    // UpdateEnabled, Setup and PostLive, which all read them. Each aStore writes only its own
    // field, so an edit of one control does not replace the exact periods behind the others with
    // rounded ones.
    const auto onChange = [this](auto* aControl, auto aSignal, auto aStore) {
        connect(aControl, aSignal, this, [this, aStore] {
            SettingsChanged();
            aStore();
            UpdateEnabled();
            Setup();
            PostLive(working);
        });
    };
    onChange(cbVibrato, &QCheckBox::toggled, [this] { working.Vibrato = cbVibrato->isChecked(); });
    onChange(cbTremolo, &QCheckBox::toggled, [this] { working.Tremolo = cbTremolo->isChecked(); });
    // Rounded, not cut, because most tenths have no exact binary form and a product just below a
    // whole number would lose a step.
    onChange(sedVibratoDepth, &TVclxCustomSpinEdit::OnChange,
             [this] { working.VibratoDepth = int(std::lrint(sedVibratoDepth->Value() * 10)); });
    onChange(sedVibratoFrequency, &TVclxCustomSpinEdit::OnChange,
             [this] { working.VibratoPeriod = PeriodOfFrequency(sedVibratoFrequency->Value()); });
    onChange(sedTremoloDepth, &TVclxCustomSpinEdit::OnChange,
             [this] { working.TremoloDepth = sedTremoloDepth->Value(); });
    onChange(sedTremoloFrequency, &TVclxCustomSpinEdit::OnChange,
             [this] { working.TremoloPeriod = PeriodOfFrequency(sedTremoloFrequency->Value()); });
    connect(BtnCfgOk, &QPushButton::clicked, this, &TVibratoTremoloFilterForm::PanelOkClick);
    connect(BtnCfgCancel, &QPushButton::clicked, this, &TVibratoTremoloFilterForm::PanelCancelClick);
    connect(BtnMinimize, &QPushButton::clicked, this, [this] {
        if (OnLiveHide)
            OnLiveHide();
    });

    auto* texts = new TTxtRscAdapter(this, "arvfiltervibratotremolo.txr");
    processingText = texts->Text("Processing");
    // Preset values are stored under the same keys as the settings file uses. An empty text is
    // skipped, so the preset holds nothing for that key, and no preset sets TremoloPeriod.
    for (const TVibratoTremoloPreset& p : VibratoTremoloPresets) {
        const int i = AddPreset(texts->GetText(p.Key));
        const std::pair<const char*, const char*> values[] = {{"Vibrato", p.Vibrato},
                                                              {"VibratoDepth", p.VibratoDepth},
                                                              {"VibratoPeriod", p.VibratoPeriod},
                                                              {"Tremolo", p.Tremolo},
                                                              {"TremoloDepth", p.TremoloDepth}};
        for (const auto& [key, value] : values)
            if (*value)
                SetPresetValue(i, key, value);
    }
    // Comes last, when the controls, their handlers and the presets are all in place.
    LoadProfile();
}

// ShowWorking blocks the controls' signals, so the live effect hears of the loaded settings only
// through the one PostLive here.
void TVibratoTremoloFilterForm::LoadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    working = ReadVibratoTremoloSettings(aIni, aSection);
    ShowWorking();
    PostLive(working);
}

// Takes over settings that come from the live side, so unlike LoadSettings it does not post them
// back.
void TVibratoTremoloFilterForm::ShowLiveSettings(const TVibratoTremoloSettings& aSettings)
{
    working = aSettings;
    ShowWorking();
}

void TVibratoTremoloFilterForm::ShowWorking()
{
    {
        // Without the blockers each setter could run its change handler, which would post
        // half-updated settings and write rounded periods back, turning 300 ms into 303. The inner
        // scope ends the blocking before the rest of the update.
        const QSignalBlocker b1(cbVibrato), b2(sedVibratoDepth), b3(sedVibratoFrequency), b4(cbTremolo),
            b5(sedTremoloDepth), b6(sedTremoloFrequency);
        cbVibrato->setChecked(working.Vibrato);
        sedVibratoDepth->SetValue(working.VibratoDepth / 10.0);
        sedVibratoFrequency->SetValue(FrequencyOfPeriod(working.VibratoPeriod));
        cbTremolo->setChecked(working.Tremolo);
        sedTremoloDepth->SetValue(working.TremoloDepth);
        sedTremoloFrequency->SetValue(FrequencyOfPeriod(working.TremoloPeriod));
    }
    UpdateEnabled();
    Setup();
}

TVibratoTremoloSettings TVibratoTremoloFilterForm::SettingsFromControls() const
{
    // The values are positional and must stay in the order of the settings' fields. Periods come
    // from the rounded frequencies shown, so they can differ slightly from the working ones.
    return {cbVibrato->isChecked(),
            int(std::lrint(sedVibratoDepth->Value() * 10)),
            PeriodOfFrequency(sedVibratoFrequency->Value()),
            cbTremolo->isChecked(),
            sedTremoloDepth->Value(),
            PeriodOfFrequency(sedTremoloFrequency->Value())};
}

void TVibratoTremoloFilterForm::SaveSettings(TCustomIniFile& aIni, const std::string& aSection)
{
    WriteVibratoTremoloSettings(aIni, aSection, SettingsFromControls());
}

// Reads the working settings, not the check boxes, so they must be stored first.
void TVibratoTremoloFilterForm::UpdateEnabled()
{
    sedVibratoDepth->setEnabled(working.Vibrato);
    sedVibratoFrequency->setEnabled(working.Vibrato);
    sedTremoloDepth->setEnabled(working.Tremolo);
    sedTremoloFrequency->setEnabled(working.Tremolo);
}

void TVibratoTremoloFilterForm::Setup()
{
    // Settings and rate must both be in the engine before its Setup, which derives the delay
    // line's size, and with it the reported delay, from the two.
    engine.SetSettings(working);
    engine.SetSampleRate(SampleRate());
    engine.Setup();
}

void TVibratoTremoloFilterForm::SetSampleRate(int32_t aValue)
{
    // The base class goes first because Setup asks SampleRate() for the rate.
    TEffectPanelForm::SetSampleRate(aValue);
    Setup();
}

bool TVibratoTremoloFilterForm::Execute()
{
    CfgPanel->hide();
    return ExecuteRun(OverDocument(Work(), Job.DocumentLength));
}

TFilterEngine TVibratoTremoloFilterForm::MakeEngine() const { return WholeDocument(Work()); }

// The settings, rate and text are copied into the work, so edits made afterwards do not change a
// run already built.
TDocumentWork TVibratoTremoloFilterForm::Work() const
{
    return VibratoTremoloWork(working, SampleRate(), processingText.toStdString());
}

void TVibratoTremoloFilterForm::ShowRealTimeAt(int aLeft, int aTop)
{
    live = true;
    ShowPlacedAt(aLeft, aTop);
}
