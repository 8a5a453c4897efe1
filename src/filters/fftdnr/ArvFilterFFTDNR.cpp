/*
 * Keeps the window's controls, its own engine and the level meters in step. A changed control
 * marks the settings as changed and goes into the engine through its setter, after which
 * PostSettings sends on what the engine now holds. Loading runs the other way: the settings go
 * into the engine first and then into the controls. The four meter values come from the engine
 * during Execute, or from a shared meter read by a timer in live use, and InfoPaintBoxPaint draws
 * them. The panel must be built before a profile is loaded, because loading writes to its
 * controls.
 */
#include "filters/fftdnr/ArvFilterFFTDNR.h"

#include "filters/base/ArvFilterFormPanels.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Room for the lowest bar, which starts at y 66 and is 8 pixels high, so it ends at 74.
constexpr int MeterHeight = 80;
constexpr int LiveExtraHeight = 85;
constexpr int MeterInterval = 20;   // ms between two redraws of the live meters

// The spin step of the hold and decay times grows with the time.
int TimeStep(int aMs) { return aMs < 50 ? 1 : aMs < 100 ? 5 : aMs < 500 ? 10 : 50; }

}   // namespace

// The profile is loaded last, since it writes to the controls and to the engine, which must have
// its channels and rate by then.
TFFTDNRFilterForm::TFFTDNRFilterForm(QWidget* aOwner) : TFilterLiveForm(aOwner)
{
    setObjectName(QStringLiteral("FFTDNRFilterForm"));
    setWindowTitle(QStringLiteral("#Caption"));
    InfoPaintBox->setFixedHeight(MeterHeight);
    // At the lowest minimum of -120 dB the bars end near x = 370 and the names start at 395.
    InfoPaintBox->setMinimumWidth(440);
    BtnMinimize = MakeFilterButton(InfoPanel, "BtnMinimize", "#Minimize");
    BtnMinimize->hide();
    AddToInfoPanel(BtnMinimize);
    BuildCfgPanel();

    Texts = new TTxtRscAdapter(this, "arvfilterfftdnr.txr");
    ProcessingText = Texts->Text("Processing");
    NoiseFloorText = Texts->Text("NoiseFloor");
    NoiseLevelText = Texts->Text("NoiseLevel");
    // The engine keeps its own copy of both values; later changes reach it through SetStereo and
    // SetSampleRate.
    engine.SetStereo(Stereo());
    engine.SetFrequency(SampleRate());
    LoadProfile();
}

// The signals are connected at the end, so nothing done to the controls while they are built
// reaches a handler or the engine.
void TFFTDNRFilterForm::BuildCfgPanel()
{
    BottomPanel = NamedComponent(new QWidget(DesktopPanel), "BottomPanel");
    auto* bottom = new QVBoxLayout(BottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    TValueRowsPanel rows = MakeValueRowsPanel("CfgPanel");
    CfgPanel = rows.Panel;
    bottom->addWidget(CfgPanel);
    // Shown as designed: BottomPanel is the part that comes and goes.
    CfgPanel->show();
    sedAttackTime = MakeFilterSpinEditTenths(CfgPanel, "sedAttackTime", 0.1, 10.0);
    AddValueRow(rows, "#AttackTime", sedAttackTime, "ms");
    sedHoldTime = MakeFilterSpinEdit(CfgPanel, "sedHoldTime", 10, 1000, 1);
    AddValueRow(rows, "#HoldTime", sedHoldTime, "ms");
    // The step of 1 is just the start value; sedDecayTimeChange sets it anew from the time shown.
    sedDecayTime = MakeFilterSpinEdit(CfgPanel, "sedDecayTime", 1, 1000, 1);
    AddValueRow(rows, "#ReleaseTime", sedDecayTime, "ms");
    cbLowpass = NamedComponent(new QCheckBox(QStringLiteral("#Lowpass"), CfgPanel), "cbLowpass");
    sedLowpass = MakeFilterSpinEditTenths(CfgPanel, "sedLowpass", 4.0, 96.0);
    AddValueRow(rows, cbLowpass, sedLowpass, "kHz");
    sedMinNoise = MakeFilterSpinEdit(CfgPanel, "sedMinNoise", -120, -80, 10);
    AddValueRow(rows, "#NoiseMinimum", sedMinNoise, "dB");
    cbExtractNoise = NamedComponent(new QCheckBox(QStringLiteral("#ExtractNoise"), CfgPanel), "cbExtractNoise");
    rows.Grid->addWidget(cbExtractNoise, rows.Rows++, 0, 1, 3);
    cbBypass = NamedComponent(new QCheckBox(QStringLiteral("#Bypass"), CfgPanel), "cbBypass");
    rows.Grid->addWidget(cbBypass, rows.Rows++, 0, 1, 3);

    Foot = FinishValueRowsPanel(rows);
    // The cast is unchecked: DesktopPanel must have a QVBoxLayout. Index 1 puts the panel right
    // after the first item.
    static_cast<QVBoxLayout*>(DesktopPanel->layout())->insertWidget(1, BottomPanel);
    BottomPanel->hide();

    connect(sedAttackTime, &TVclxCustomSpinEdit::OnChange, this, &TFFTDNRFilterForm::sedAttackTimeChange);
    connect(sedHoldTime, &TVclxCustomSpinEdit::OnChange, this, &TFFTDNRFilterForm::sedHoldTimeChange);
    connect(sedDecayTime, &TVclxCustomSpinEdit::OnChange, this, &TFFTDNRFilterForm::sedDecayTimeChange);
    connect(sedLowpass, &TVclxCustomSpinEdit::OnChange, this, &TFFTDNRFilterForm::sedLowpassChange);
    connect(sedMinNoise, &TVclxCustomSpinEdit::OnChange, this, &TFFTDNRFilterForm::sedMinNoiseChange);
    // Qt sends clicked for the user's clicks but not for setChecked, so ShowLiveSettings can set
    // the boxes without running these handlers.
    connect(cbLowpass, &QCheckBox::clicked, this, &TFFTDNRFilterForm::cbLowpassClick);
    connect(cbExtractNoise, &QCheckBox::clicked, this, &TFFTDNRFilterForm::cbExtractNoiseClick);
    // Bypass is a way of listening, not a setting.
    connect(cbBypass, &QCheckBox::clicked, this, [this] {
        engine.ByPass = cbBypass->isChecked();
        PostSettings();
    });
    connect(Foot.Buttons.Ok, &QPushButton::clicked, this, &TFFTDNRFilterForm::CfgBtnOkClick);
    connect(Foot.Buttons.Cancel, &QPushButton::clicked, this, &TFFTDNRFilterForm::CfgBtnCancelClick);
    connect(BtnMinimize, &QPushButton::clicked, this, [this] {
        if (OnLiveHide)
            OnLiveHide();
    });
}

// Bypass is not read from the section: the flag in force is passed along and so survives the
// change of profile.
void TFFTDNRFilterForm::LoadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    // The engine runs what the controls show, as the batch runs a profile.
    ShowLiveSettings({FFTDNRSettingsAsShown(ReadFFTDNRSettings(aIni, aSection)), engine.ByPass});
}

// The engine gets the whole set before a control is touched, so a change handler that posts
// halfway through filling the controls still sends a complete set.
void TFFTDNRFilterForm::ShowLiveSettings(const TFFTDNRLiveSettings& aSettings)
{
    const TFFTDNRSettings& s = aSettings.Settings;
    ApplyFFTDNRSettings(engine, s);
    engine.ByPass = aSettings.ByPass;
    cbBypass->setChecked(aSettings.ByPass);
    cbLowpass->setChecked(s.Lowpass);
    sedLowpass->setEnabled(s.Lowpass);
    sedLowpass->SetValue(s.LowpassFrequency / 1000.0);
    sedAttackTime->SetValue(s.BandPassAttackTimeX10 / 10.0);
    // Tenths of a millisecond are rounded to whole ones for the field: 1234 shows as 123.
    sedDecayTime->SetValue(int(std::lrint(s.BandPassDecayTimeX10 / 10.0)));
    sedHoldTime->SetValue(int(std::lrint(s.BandPassHoldTimeX10 / 10.0)));
    sedMinNoise->SetValue(s.NoiseMinimum);
    cbExtractNoise->setChecked(s.ExtractNoise);
    // Called directly because the spin steps must fit the loaded times even where the value did
    // not change. Both also put the rounded time into the engine.
    sedHoldTimeChange();
    sedDecayTimeChange();
    PostSettings();
}

// Reads the settings back from the engine and not from the controls, so what is sent is what the
// engine made of them.
void TFFTDNRFilterForm::PostSettings() { PostLive({FFTDNRSettingsOf(engine), engine.ByPass}); }

void TFFTDNRFilterForm::SaveSettings(TCustomIniFile& aIni, const std::string& aSection)
{
    WriteFFTDNRSettings(aIni, aSection, FFTDNRSettingsOf(engine));
}

// The base form and the engine each hold the channel mode, and Execute uses both, so they have to
// change together.
void TFFTDNRFilterForm::SetStereo(bool aValue)
{
    TFilterForm::SetStereo(aValue);
    engine.SetStereo(aValue);
}

void TFFTDNRFilterForm::SetSampleRate(int32_t aValue)
{
    TFilterForm::SetSampleRate(aValue);
    engine.SetFrequency(aValue);
}

void TFFTDNRFilterForm::sedAttackTimeChange()
{
    SettingsChanged();
    engine.SetBandPassAttackTime(float(sedAttackTime->Value()));
    PostSettings();
}

void TFFTDNRFilterForm::sedHoldTimeChange()
{
    SettingsChanged();
    // The step follows the value just entered: 49 gives 1, 50 gives 5, 100 gives 10 and 500 gives
    // 50.
    sedHoldTime->SetIncrement(TimeStep(sedHoldTime->Value()));
    engine.SetBandPassHoldTime(float(sedHoldTime->Value()));
    PostSettings();
}

void TFFTDNRFilterForm::sedDecayTimeChange()
{
    SettingsChanged();
    sedDecayTime->SetIncrement(TimeStep(sedDecayTime->Value()));
    engine.SetBandPassDecayTime(float(sedDecayTime->Value()));
    PostSettings();
}

void TFFTDNRFilterForm::sedLowpassChange()
{
    SettingsChanged();
    // Rounded, not cut, so that a product just below the whole number does not lose 1 Hz.
    engine.SetLowpassFrequency(int32_t(std::lrint(sedLowpass->Value() * 1000)));
    PostSettings();
}

void TFFTDNRFilterForm::cbLowpassClick()
{
    SettingsChanged();
    engine.Lowpass = cbLowpass->isChecked();
    // Only the field is disabled; the frequency stays in the engine and applies again when the box
    // is ticked.
    sedLowpass->setEnabled(engine.Lowpass);
    PostSettings();
}

void TFFTDNRFilterForm::cbExtractNoiseClick()
{
    SettingsChanged();
    engine.ExtractNoise = cbExtractNoise->isChecked();
    PostSettings();
}

void TFFTDNRFilterForm::sedMinNoiseChange()
{
    SettingsChanged();
    engine.SetNoiseMinimumDB(float(sedMinNoise->Value()));
    PostSettings();
    // The minimum also sets the length of the scale and bars, so the picture must be redrawn at
    // once.
    if (InfoPaintBox->isVisible())
        InfoPaintBox->repaint();
}

void TFFTDNRFilterForm::CfgBtnOkClick()
{
    if (configuring)
        return;   // the modal result closes the window
    SaveProfile();
    if (OnLiveHide)
        OnLiveHide();
    else
        close();
}

// Changes were passed on as they were made, so closing does not take them back; the saved profile
// returns when showEvent next loads it.
void TFFTDNRFilterForm::CfgBtnCancelClick()
{
    if (!configuring)
        close();
}

// The configuring flag must cover the whole dialog: it keeps the OK and Cancel handlers from
// closing the window themselves and showEvent from loading the profile over the values being
// edited.
bool TFFTDNRFilterForm::Configure()
{
    configuring = true;
    // isHidden tells whether the panel itself was hidden, even while the window is not on screen;
    // isVisible would be false then and the panel would stay hidden afterwards.
    const bool infoVisible = !InfoPanel->isHidden();
    InfoPanel->hide();
    const bool ok = ConfigureWith(BottomPanel);
    InfoPanel->setVisible(infoVisible);
    configuring = false;
    return ok;
}

void TFFTDNRFilterForm::showEvent(QShowEvent* aEvent)
{
    TFilterForm::showEvent(aEvent);
    BtnMinimize->setVisible(liveMode);
    if (liveMode) {
        ProgressBarPanel->hide();
        BottomPanel->show();
        adjustSize();
        // adjustSize may leave the window too low for the settings, so it gets at least 85 pixels
        // beyond the info panel; a greater height is kept.
        resize(width(), std::max(height(), InfoPanel->height() + LiveExtraHeight));
    }
    if (!configuring)
        LoadProfile();
}

void TFFTDNRFilterForm::closeEvent(QCloseEvent* aEvent)
{
    TFilterForm::closeEvent(aEvent);
    // The base class may refuse the close, so the handler is told only after the event was
    // accepted.
    if (aEvent->isAccepted() && OnLiveClose)
        OnLiveClose();
}

void TFFTDNRFilterForm::ShowRealTimeAt(int aLeft, int aTop)
{
    SetFormPosition(TFormPosition::Designed);
    // Must be set before show, because showEvent reads it to choose the live layout. Nothing turns
    // it off again.
    liveMode = true;
    move(aLeft, aTop);
    show();
}

// Sharing ownership keeps the meter alive while the window reads it. The timer is made once, and a
// later call just swaps the meter and restarts it.
void TFFTDNRFilterForm::ShowMeterOf(std::shared_ptr<const TFFTDNRMeter> aMeter)
{
    liveMeter = std::move(aMeter);
    if (!meterTimer) {
        meterTimer = new QTimer(this);
        connect(meterTimer, &QTimer::timeout, this, &TFFTDNRFilterForm::UpdateMetersLive);
    }
    meterTimer->start(MeterInterval);
}

void TFFTDNRFilterForm::UpdateMetersLive()
{
    if (!liveMeter || !isVisible())
        return;
    // Each level is a number on its own, so relaxed loads are enough; no order between the four is
    // needed.
    const auto level = [&](int aAt) { return liveMeter->Levels[size_t(aAt)].load(std::memory_order_relaxed); };
    BlankMeters();
    ShowLevels(0, level(0), level(2));
    // For mono the right-hand values keep what BlankMeters gave them, so those bars stay dark.
    if (liveMeter->Stereo.load(std::memory_order_relaxed))
        ShowLevels(1, level(1), level(3));
    InfoPaintBox->repaint();
}

// One below the minimum lights nothing: with -100 the value is -101, and the first segment stands
// for -100.
void TFFTDNRFilterForm::BlankMeters() { meterValue.fill(int(engine.NoiseMinimumDB()) - 1); }

// The noise floor goes to the channel's own place and the level two places further. With a minimum
// of -120, a level of -63.4 becomes -63, -200 becomes -121 and +3 becomes 0.
void TFFTDNRFilterForm::ShowLevels(int aChannel, float aFloorDB, float aLevelDB)
{
    const int low = int(engine.NoiseMinimumDB()) - 1;
    meterValue[size_t(aChannel)] = std::clamp(int(std::lrint(aFloorDB)), low, 0);
    meterValue[size_t(aChannel + 2)] = std::clamp(int(std::lrint(aLevelDB)), low, 0);
}

void TFFTDNRFilterForm::UpdateMeter(int aChannel)
{
    ShowLevels(aChannel, engine.GetNoiseFloorDB(aChannel), engine.GetNoiseLevelDB(aChannel));
}

bool TFFTDNRFilterForm::Execute()
{
    SetModified(false);
    if (!Job.Store)
        return RunFinished(TTaskResult::Failed("no document to filter"));
    const int savedHeight = height();
    // The layout is remembered here and put back after the run, whatever its result.
    const bool bottomVisible = !BottomPanel->isHidden();
    BottomPanel->hide();
    ProgressBarPanel->show();
    adjustSize();
    CenterOnProgressArea();
    BlankMeters();
    BeginRun();

    TFilterRun run = MakeRun();
    uint32_t lastUpdate = Now();
    const TChannelChoice channels = Channels();
    const TTaskResult result = RunFFTDNR(engine, run, SampleRate(), ProcessingText.toStdString(), [&] {
        // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 4 it is
        // 20.
        if (uint32_t(Now() - lastUpdate) < 20)
            return;
        lastUpdate = Now();
        for (int c = channels.FirstChannel(); c <= channels.LastChannel(); ++c)
            UpdateMeter(c);
        if (isVisible())
            InfoPaintBox->repaint();
    });
    // Follows what was written and not the result, so a run that stops after writing still counts
    // as a change.
    SetModified(run.Wrote());

    EndRun();
    BlankMeters();
    InfoPaintBox->update();
    BottomPanel->setVisible(bottomVisible);
    resize(width(), savedHeight);
    return RunFinished(result);
}

TFilterEngine TFFTDNRFilterForm::MakeEngine() const
{
    return FFTDNRFilterEngine(FFTDNRSettingsOf(engine), SampleRate(), Stereo(), engine.ByPass,
                              ProcessingText.toStdString());
}

void TFFTDNRFilterForm::InfoPaintBoxPaint()
{
    QPainter p(InfoPaintBox);
    p.fillRect(InfoPaintBox->rect(), InfoPanel->palette().color(QPalette::Window));
    const int m = sedMinNoise->Value();
    // Three pixels per dB: a minimum of -100 puts the right end of the scale at 300, and the texts
    // stand beyond it.
    const int x = -3 * m;
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    p.setPen(palette().color(QPalette::WindowText));
    // drawText wants the baseline, so the 9 pixels of the font height let callers give the top of
    // the text.
    const auto text = [&](int aX, int aY, const QString& aText) { p.drawText(aX, aY + 9, aText); };
    text(x + 20, 8, QStringLiteral("L"));
    text(x + 20, 18, QStringLiteral("R"));
    text(x + 35, 14, NoiseFloorText);
    text(x + 20, 54, QStringLiteral("L"));
    text(x + 20, 64, QStringLiteral("R"));
    text(x + 35, 60, NoiseLevelText);
    text(x + 20, 35, QStringLiteral("dB"));

    // The scale, every 10 dB.
    const int decades = -m / 10;
    const QFontMetrics metrics(font);
    for (int d = 0; d <= decades; ++d) {
        // With a minimum of -100, d = 0 is labelled -100 at x = 13 and d = 10 is labelled 0 at x =
        // 313.
        const int xx = 30 * d + 13;
        p.drawLine(xx, 30, xx, 54);
        const QString label = QString::number((d - decades) * 10);
        // Clears a patch behind the number, so that the scale line does not run through it.
        p.fillRect(xx - metrics.horizontalAdvance(label) / 2 - 1, 35 - 5, metrics.horizontalAdvance(label) + 2, 11,
                   InfoPanel->palette().color(QPalette::Window));
        text(xx - metrics.horizontalAdvance(label) / 2, 30, label);
    }

    // Four bars of 4 x 8 segments, one every 3 pixels per dB.
    const auto bar = [&](int aY, int aValue, const QColor& aLit, const QColor& aDark) {
        // A segment is lit while its dB lies below the value: with a minimum of -100, a value of
        // -63 lights the 37 segments from -100 to -64, and 0 lights the full bar.
        for (int db = m; db < 0; ++db)
            p.fillRect(10 + 3 * (db - m), aY, 2, 8, db < aValue ? aLit : aDark);
    };
    const QColor red(255, 0, 0), darkRed(128, 0, 0), lime(0, 255, 0), darkGreen(0, 128, 0);
    bar(10, meterValue[0], red, darkRed);
    bar(20, meterValue[1], lime, darkGreen);
    bar(56, meterValue[2], red, darkRed);
    bar(66, meterValue[3], lime, darkGreen);
}
