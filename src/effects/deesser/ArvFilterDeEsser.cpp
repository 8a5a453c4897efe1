/*
 * Builds the de-esser's settings panel and keeps the value labels, the window's own engine and the
 * live engine in step with its controls. A change by the user goes through ControlChanged, which
 * reports it, refreshes labels and engine, and posts the settings to the live side. Loaded
 * settings are first put into the controls with their signals blocked and then take the same
 * refresh once. The controls are the only store of the current settings: saving, posting and
 * filter runs each read them through SettingsFromControls.
 */
#include "effects/deesser/ArvFilterDeEsser.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxAudioLevelPanel.h"
#include "controls/VclxButton.h"
#include "controls/VclxHTrackBar.h"
#include "effects/effectfilter/EffectProcessorForm.h"
#include "filters/base/ArvFilterFormPanels.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int MeterDBRange = 40;
constexpr int MeterDecay = 300;
constexpr int MeterStepMs = 10;   // the engine's step between two levels

// One row of the panel: caption, track bar and the label of its value.
struct TBarRow {
    QLabel* Caption;
    TVclxHTrackBar* Bar;
    QLabel* Value;
};

// Fills the next free row of the grid and raises aRows.Rows, so the rows appear in the order of
// the calls.
TBarRow AddBarRow(TValueRowsPanel& aRows, const char* aCaption, const char* aBarName, TDeEsserRange aRange,
                  const char* aLabelName, int aStep = 1)
{
    auto* caption = new QLabel(QString::fromLatin1(aCaption), aRows.Panel);
    TVclxHTrackBar* bar = MakeEffectTrackBar(aRows.Panel, aBarName, aRange.Low, aRange.High, aStep);
    auto* value = NamedComponent(new QLabel(aRows.Panel), aLabelName);
    // Keeps the value column from shrinking to short texts such as "0 dB", which would change the
    // bars' length as values change.
    value->setMinimumWidth(110);
    const int row = aRows.Rows++;
    aRows.Grid->addWidget(caption, row, 0);
    aRows.Grid->addWidget(bar, row, 1);
    aRows.Grid->addWidget(value, row, 2);
    return {caption, bar, value};
}

TVclxAudioLevelPanel* MakeMeter(QWidget* aParent, const char* aName, const QColor& aColor)
{
    auto* meter = NamedComponent(new TVclxAudioLevelPanel(aParent), aName);
    meter->SetOrientation(TVclxAudioLevelOrientation::aloVertical);
    meter->SetDBRange(MeterDBRange);
    meter->SetDecay(MeterDecay);
    // One colour for all three parts of the scale, so a meter keeps its channel's colour at every
    // level.
    meter->SetLEDColor(aColor);
    meter->SetLEDColorLo(aColor);
    meter->SetLEDColorHi(aColor);
    meter->setFixedWidth(12);
    meter->setMinimumHeight(120);
    return meter;
}

QString Db(int aValue) { return QString::number(aValue) + QStringLiteral(" dB"); }

}   // namespace

TDeEsserFilterForm::TDeEsserFilterForm(QWidget* aOwner) : TEffectPanelForm(aOwner)
{
    setObjectName(QStringLiteral("DeEsserFilterForm"));
    setWindowTitle(QStringLiteral("#Caption"));
    TValueRowsPanel rows = MakeValueRowsPanel("CfgPanel");
    CfgPanel = rows.Panel;
    // The bar counts in hertz with a step of 100, which is the last digit its label shows: 7000
    // reads "7.0 kHz", the next step "7.1 kHz".
    const TBarRow cut =
        AddBarRow(rows, "#CutFrequency", "CutFrequencyTrackBar", DeEsserCutRange, "CutFrequencyLabel", 100);
    CutFrequencyTrackBar = cut.Bar;
    CutFrequencyLabel = cut.Value;
    const TBarRow order = AddBarRow(rows, "#FilterOrder", "FilterOrderTrackBar", DeEsserSlopeRange, "FilterOrderLabel");
    FilterOrderTrackBar = order.Bar;
    FilterOrderLabel = order.Value;
    const TBarRow depth = AddBarRow(rows, "#Depth", "DepthTrackBar", DeEsserDepthRange, "DepthLabel");
    DepthTrackBar = depth.Bar;
    DepthLabel = depth.Value;
    const TBarRow gain = AddBarRow(rows, "#Gain", "GainTrackBar", DeEsserGainRange, "GainLabel");
    // The captions of the gain and trigger rows are kept because UpdateFromControls hides these
    // two rows whole; the other rows always stay.
    GainCaption = gain.Caption;
    GainTrackBar = gain.Bar;
    GainLabel = gain.Value;
    // This bar holds a position from 0 to DeEsserOffsetSteps, not the percentage; ShowSettings and
    // SettingsFromControls convert between the two.
    const TBarRow offset = AddBarRow(rows, "#Trigger", "OffsetTrackBar", {0, DeEsserOffsetSteps}, "OffsetLabel");
    OffsetCaption = offset.Caption;
    OffsetTrackBar = offset.Bar;
    OffsetLabel = offset.Value;
    const TBarRow soft = AddBarRow(rows, "#Soft", "SoftTrackBar", DeEsserSoftRange, "SoftLabel", 10);
    SoftTrackBar = soft.Bar;
    SoftLabel = soft.Value;

    auto* boxes = new QHBoxLayout;
    cbAutoGain = NamedComponent(new QCheckBox(QStringLiteral("#AutoGain"), CfgPanel), "cbAutoGain");
    cbAutoOffset = NamedComponent(new QCheckBox(QStringLiteral("#AutoTrigger"), CfgPanel), "cbAutoOffset");
    cbExtractNoise = NamedComponent(new QCheckBox(QStringLiteral("#Extract"), CfgPanel), "cbExtractNoise");
    cbBypass = NamedComponent(new QCheckBox(QStringLiteral("#Bypass"), CfgPanel), "cbBypass");
    for (QCheckBox* box : {cbAutoGain, cbAutoOffset, cbExtractNoise, cbBypass})
        boxes->addWidget(box);
    boxes->addStretch();
    rows.Grid->addLayout(boxes, rows.Rows++, 0, 1, 3);

    auto* meters = new QVBoxLayout;
    meters->addWidget(new QLabel(QStringLiteral("#Level"), CfgPanel), 0, Qt::AlignHCenter);
    auto* pair = new QHBoxLayout;
    LevelL = MakeMeter(CfgPanel, "LevelL", Qt::red);
    LevelR = MakeMeter(CfgPanel, "LevelR", QColor(0, 255, 0));
    pair->addWidget(LevelL);
    pair->addWidget(LevelR);
    meters->addLayout(pair, 1);
    // Added after the last row, since the meters' column spans rows.Rows rows: the six bars and
    // the line of boxes are counted by now.
    rows.Grid->addLayout(meters, 0, 3, rows.Rows, 1);

    const TCfgPanelFoot foot = FinishValueRowsPanel(rows);
    BtnCfgDefault = foot.Buttons.Default;
    CfgBtnOk = foot.Buttons.Ok;
    CfgBtnCancel = foot.Buttons.Cancel;
    BtnMinimize = AddMinimizeButton(CfgPanel, foot.Buttons.Row);
    AddToInfoPanel(CfgPanel);
    // Must be done before the window is first shown, because the base's showEvent dereferences
    // both pointers.
    SetPanel(*CfgPanel, *BtnMinimize);

    for (TVclxHTrackBar* bar :
         {CutFrequencyTrackBar, FilterOrderTrackBar, DepthTrackBar, GainTrackBar, OffsetTrackBar, SoftTrackBar})
        connect(bar, &TVclxHTrackBar::OnChange, this, &TDeEsserFilterForm::ControlChanged);
    for (QCheckBox* box : {cbAutoGain, cbAutoOffset, cbExtractNoise, cbBypass})
        connect(box, &QCheckBox::toggled, this, &TDeEsserFilterForm::ControlChanged);
    connect(CfgBtnOk, &QPushButton::clicked, this, &TDeEsserFilterForm::PanelOkClick);
    connect(CfgBtnCancel, &QPushButton::clicked, this, &TDeEsserFilterForm::PanelCancelClick);
    // OnLiveHide is looked at on each click, so the owner may set it after construction; while it
    // is empty the button does nothing.
    connect(BtnMinimize, &QPushButton::clicked, this, [this] {
        if (OnLiveHide)
            OnLiveHide();
    });

    auto* texts = new TTxtRscAdapter(this, "arvfilterdeesser.txr");
    processingText = texts->Text("Processing");
    for (const TDeEsserPreset& p : DeEsserPresets) {
        const int i = AddPreset(texts->GetText(p.Key));
        const std::pair<const char*, const char*> values[] = {
            {"Depth", p.Depth}, {"dBperOctave", p.DBPerOctave}, {"Soft", p.Soft}, {"AutoOffset", p.AutoOffset}};
        // An empty value leaves its key out of the preset instead of storing an empty text.
        for (const auto& [key, value] : values)
            if (*value)
                SetPresetValue(i, key, value);
    }
    // The rate is set before the profile is loaded, which comes last because loading needs the
    // controls, the presets and an engine ready to take settings.
    filterEngine.SetSampleRate(SampleRate());
    LoadProfile();
}

// ShowSettings is silent, so the labels, the engine and the live side are brought up to date here,
// once for the whole set.
void TDeEsserFilterForm::LoadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    ShowSettings(ReadDeEsserSettings(aIni, aSection));
    UpdateFromControls();
    PostControls();
}

// Unlike LoadSettings this does not post: the settings describe the live engine already, and
// posting would only send them back.
void TDeEsserFilterForm::ShowLiveSettings(const TDeEsserLiveSettings& aSettings)
{
    ShowSettings(aSettings.Settings);
    {
        // ShowSettings leaves the bypass box alone, as bypass is not part of TDeEsserSettings, so
        // it needs its own blocker.
        const QSignalBlocker blocker(cbBypass);
        cbBypass->setChecked(aSettings.Bypass);
    }
    UpdateFromControls();
}

void TDeEsserFilterForm::ShowSettings(const TDeEsserSettings& aSettings)
{
    // Without the blockers the first SetPos would run ControlChanged, which would read and post a
    // mix of new and old values.
    const QSignalBlocker b1(CutFrequencyTrackBar), b2(FilterOrderTrackBar), b3(DepthTrackBar), b4(GainTrackBar),
        b5(OffsetTrackBar), b6(SoftTrackBar), b7(cbAutoGain), b8(cbAutoOffset), b9(cbExtractNoise);
    CutFrequencyTrackBar->SetPos(aSettings.CutFrequency);
    DepthTrackBar->SetPos(aSettings.Depth);
    cbExtractNoise->setChecked(aSettings.ExtractHiss);
    cbAutoGain->setChecked(aSettings.AutoGain);
    cbAutoOffset->setChecked(aSettings.AutoOffset);
    GainTrackBar->SetPos(aSettings.Gain);
    OffsetTrackBar->SetPos(DeEsserOffsetPosition(aSettings.Offset));
    SoftTrackBar->SetPos(aSettings.Soft);
    FilterOrderTrackBar->SetPos(aSettings.DBPerOctave);
}

TDeEsserSettings TDeEsserFilterForm::SettingsFromControls() const
{
    // The values are matched by position to the fields of TDeEsserSettings; two numbers swapped
    // here would still compile.
    return {CutFrequencyTrackBar->Pos(),
            DepthTrackBar->Pos(),
            cbExtractNoise->isChecked(),
            cbAutoGain->isChecked(),
            cbAutoOffset->isChecked(),
            GainTrackBar->Pos(),
            DeEsserOffsetPercent(OffsetTrackBar->Pos()),
            SoftTrackBar->Pos(),
            FilterOrderTrackBar->Pos()};
}

void TDeEsserFilterForm::SaveSettings(TCustomIniFile& aIni, const std::string& aSection)
{
    // Bypass is not saved with the profile; it exists only in the check box and in what is posted
    // or run.
    WriteDeEsserSettings(aIni, aSection, SettingsFromControls());
}

void TDeEsserFilterForm::ControlChanged()
{
    // Called only for changes made at the controls; loading a profile or showing live settings
    // does not count as a change.
    SettingsChanged();
    UpdateFromControls();
    PostControls();
}

void TDeEsserFilterForm::PostControls() { PostLive({SettingsFromControls(), cbBypass->isChecked()}); }

void TDeEsserFilterForm::UpdateFromControls()
{
    const TDeEsserSettings s = SettingsFromControls();
    CutFrequencyLabel->setText(QString::number(s.CutFrequency / 1000.0, 'f', 1) + QStringLiteral(" kHz"));
    FilterOrderLabel->setText(QString::number(DeEsserFilterOrder(s.DBPerOctave), 'f', 2) + QStringLiteral("  (") +
                              QString::number(s.DBPerOctave) + QStringLiteral("dB/oct)"));
    DepthLabel->setText(Db(s.Depth));
    GainLabel->setText(Db(s.Gain));
    OffsetLabel->setText(QString::number(s.Offset) + u'%');
    SoftLabel->setText(QString::number(s.Soft) + QStringLiteral(" ms"));

    cbAutoOffset->setVisible(s.AutoGain);
    for (QWidget* w : std::initializer_list<QWidget*>{GainCaption, GainTrackBar, GainLabel})
        w->setVisible(!s.AutoGain);
    // The trigger row disappears only when both automatics are on. With AutoGain off the
    // AutoOffset box is hidden but may still be checked, and the row must then stay usable.
    for (QWidget* w : std::initializer_list<QWidget*>{OffsetCaption, OffsetTrackBar, OffsetLabel})
        w->setVisible(!(s.AutoGain && s.AutoOffset));

    filterEngine.Apply(s);
    filterEngine.Engine().SetBypass(cbBypass->isChecked());
}

void TDeEsserFilterForm::SetSampleRate(int32_t aValue)
{
    TEffectPanelForm::SetSampleRate(aValue);
    filterEngine.SetSampleRate(aValue);
}

bool TDeEsserFilterForm::Execute()
{
    CfgPanel->hide();
    // Here the work is limited by the job's document length, while MakeEngine wraps the same work
    // without it.
    return ExecuteRun(OverDocument(Work(), Job.DocumentLength));
}

TFilterEngine TDeEsserFilterForm::MakeEngine() const { return WholeDocument(Work()); }

TDocumentWork TDeEsserFilterForm::Work() const
{
    // A run of its own, without the window's meters.
    return DeEsserFilterWork(SettingsFromControls(), cbBypass->isChecked(), SampleRate(), Stereo(),
                             processingText.toStdString());
}

void TDeEsserFilterForm::ShowMeterOf(std::shared_ptr<const TDeEsserMeter> aMeter)
{
    // Shared ownership keeps the levels readable even if the engine that writes them goes first.
    meter = std::move(aMeter);
    // The timer is made and connected once; a later call only swaps the meter and restarts it, so
    // UpdateMeter is never connected twice.
    if (!meterTimer) {
        meterTimer = new QTimer(this);
        connect(meterTimer, &QTimer::timeout, this, &TDeEsserFilterForm::UpdateMeter);
    }
    meterTimer->start(MeterStepMs);
}

void TDeEsserFilterForm::UpdateMeter()
{
    if (!meter)
        return;
    // Relaxed loads are enough, as each level is a single number for display and no other data
    // depends on its order.
    LevelL->SetLevel((*meter)[0].load(std::memory_order_relaxed));
    LevelR->SetLevel((*meter)[1].load(std::memory_order_relaxed));
}

void TDeEsserFilterForm::ShowRealTimeAt(int aLeft, int aTop)
{
    // Set before showing, because showEvent asks LiveWindow which face to show.
    live = true;
    ShowPlacedAt(aLeft, aTop);
}

void TDeEsserFilterForm::showEvent(QShowEvent* aEvent)
{
    TEffectPanelForm::showEvent(aEvent);
    // The profile is loaded at every show, not just at construction, after the base has set the
    // face.
    LoadProfile();
}
