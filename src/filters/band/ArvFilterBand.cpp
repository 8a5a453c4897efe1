/*
 * Shows and edits the corners and slope of one band filter and turns them into the response that
 * both the picture and the engine use. The four windows share all code and differ in the shape and
 * names passed to the constructor. Each edit goes from a spin box through its change handler into
 * settings, and BuildResponse then recomputes the curve and asks for a repaint. Loading, a new
 * sample rate and Execute end in the same BuildResponse, so response follows settings and rate.
 */
#include "filters/band/ArvFilterBand.h"

#include "filters/base/ArvFilterFormPanels.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Rounded, because a decimal such as 0.1 has no exact binary form and a product just below the
// whole number would lose 1 Hz if cut off.
int Hz(double aKHz) { return int(std::lrint(aKHz * 1000)); }

// The vertical grid lines by rate, in Hz.
std::array<int, 10> GridFrequencies(int32_t aRate)
{
    if (aRate <= 20000)
        return {100, 200, 500, 1000, 1500, 2000, 2500, 3000, 4000, 5000};
    // Above a rate of 20000 the highest line, 10000 Hz, lies below half the rate; above 40000 the
    // same holds for the 20000 Hz line of the last set.
    if (aRate <= 40000)
        return {200, 500, 1000, 1500, 2000, 3000, 4000, 6000, 8000, 10000};
    return {500, 1000, 2000, 4000, 6000, 8000, 10000, 12000, 15000, 20000};
}

}   // namespace

TBandpassFilter::TBandpassFilter(QWidget* aOwner)
    : TBandpassFilter(aOwner, "BandpassFilter", "#CaptionBandPass", "BandPassFilter", {true, true, false})
{
}

TBandpassFilter::TBandpassFilter(QWidget* aOwner, const char* aName, const char* aCaption, std::string aSection,
                                 TBandFilterShape aShape)
    : TFilterForm(aOwner), sectionName(std::move(aSection)), shape(aShape)
{
    // The section and shape are already set by the initialiser list, which matters because
    // ApplyKind at the end uses the shape to load the settings and compute the first curve.
    setObjectName(QString::fromLatin1(aName));
    setWindowTitle(QString::fromLatin1(aCaption));
    InfoPaintBox->setMinimumSize(400, 160);
    BuildCfgPanel();
    Texts = new TTxtRscAdapter(this, "arvfilterbandpass.txr");
    ProcessingText = Texts->Text("Processing");
    ApplyKind();
}

TLopassFilter::TLopassFilter(QWidget* aOwner)
    : TBandpassFilter(aOwner, "LopassFilter", "#CaptionLoPass", "LowPassFilter", {false, true, false})
{
}

THipassFilter::THipassFilter(QWidget* aOwner)
    : TBandpassFilter(aOwner, "HipassFilter", "#CaptionHiPass", "HighPassFilter", {true, false, false})
{
}

TBandstopFilter::TBandstopFilter(QWidget* aOwner)
    : TBandpassFilter(aOwner, "BandstopFilter", "#CaptionBandStop", "BandStopFilter", {true, true, true})
{
}

void TBandpassFilter::BuildCfgPanel()
{
    TValueRowsPanel rows = MakeValueRowsPanel("CfgPanel");
    CfgPanel = rows.Panel;
    sedFilterFrequencyLo = MakeFilterSpinEditTenths(CfgPanel, "sedFilterFrequencyLo", 0.1, 22.0);
    const TValueRow lo = AddValueRow(rows, "#LoCutOffFrequency", sedFilterFrequencyLo, "kHz");
    LoPromptLabel = NamedComponent(lo.Caption, "LoPromptLabel");
    LoUnitLabel = NamedComponent(lo.Unit, "LoUnitLabel");
    sedFilterFrequencyHi = MakeFilterSpinEditTenths(CfgPanel, "sedFilterFrequencyHi", 0.1, 22.0);
    const TValueRow hi = AddValueRow(rows, "#HiCutOffFrequency", sedFilterFrequencyHi, "kHz");
    HiPromptLabel = NamedComponent(hi.Caption, "HiPromptLabel");
    HiUnitLabel = NamedComponent(hi.Unit, "HiUnitLabel");
    sedFiltergrad = MakeFilterSpinEdit(CfgPanel, "sedFiltergrad", 1, 30);
    NamedComponent(AddValueRow(rows, "#FilterOrder", sedFiltergrad, "").Caption, "FilterOrderLabel");
    Foot = FinishValueRowsPanel(rows);
    NamedComponent(Foot.Buttons.Ok, "BtnCfgOk");
    NamedComponent(Foot.Buttons.Cancel, "BtnCfgCancel");
    AddToInfoPanel(CfgPanel);

    // Connected only after the panel is complete, so a change made while building it does not
    // reach the handlers.
    connect(sedFilterFrequencyLo, &TVclxCustomSpinEdit::OnChange, this, &TBandpassFilter::sedFilterFrequencyLoChange);
    connect(sedFilterFrequencyHi, &TVclxCustomSpinEdit::OnChange, this, &TBandpassFilter::sedFilterFrequencyHiChange);
    connect(sedFiltergrad, &TVclxCustomSpinEdit::OnChange, this, &TBandpassFilter::sedFiltergradChange);
}

void TBandpassFilter::ApplyKind()
{
    // The boxes of a missing corner exist all the same and are only hidden, so LoadSettings can
    // set them without asking for the shape.
    for (QWidget* w : {static_cast<QWidget*>(LoPromptLabel), static_cast<QWidget*>(sedFilterFrequencyLo),
                       static_cast<QWidget*>(LoUnitLabel)})
        w->setVisible(shape.HasLo);
    for (QWidget* w : {static_cast<QWidget*>(HiPromptLabel), static_cast<QWidget*>(sedFilterFrequencyHi),
                       static_cast<QWidget*>(HiUnitLabel)})
        w->setVisible(shape.HasHi);
    Foot.Profile.Combo->setEditText({});
    LoadProfile();
    // Computed here as well, so that there is a curve even if loading the profile changed nothing.
    BuildResponse();
}

void TBandpassFilter::LoadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    // While this is false the change handlers return at once. Otherwise setting a box here could
    // count as an edit by the user and write the box's value back into settings.
    settingsLoaded = false;
    const TBandFilterSettings s = ReadBandFilterSettings(aIni, aSection, shape);
    sedFilterFrequencyLo->SetValue(s.FrequencyLo / 1000.0);
    sedFilterFrequencyHi->SetValue(s.FrequencyHi / 1000.0);
    sedFiltergrad->SetValue(s.Filtergrad);
    // Taken from the values read, not from the boxes, so a stored corner finer than the boxes can
    // show, such as 1234 Hz, is kept until the user edits it.
    settings = s;
    settingsLoaded = true;
    BuildResponse();
}

void TBandpassFilter::SaveSettings(TCustomIniFile& aIni, const std::string& aSection)
{
    WriteBandFilterSettings(aIni, aSection, settings);
}

void TBandpassFilter::SetSampleRate(int32_t aValue)
{
    // The base class takes the rate first, because BuildResponse asks for it through SampleRate().
    TFilterForm::SetSampleRate(aValue);
    BuildResponse();
}

int32_t TBandpassFilter::GetSampleDelay() const { return TBandFilterEngine::Delay(response); }

void TBandpassFilter::sedFilterFrequencyLoChange()
{
    if (!settingsLoaded)
        return;
    SettingsChanged();
    // A shape without this corner keeps 0, as ReadBandFilterSettings gives it, whatever the hidden
    // box holds.
    settings.FrequencyLo = shape.HasLo ? Hz(sedFilterFrequencyLo->Value()) : 0;
    BuildResponse();
}

void TBandpassFilter::sedFilterFrequencyHiChange()
{
    if (!settingsLoaded)
        return;
    SettingsChanged();
    settings.FrequencyHi = shape.HasHi ? Hz(sedFilterFrequencyHi->Value()) : 0;
    BuildResponse();
}

void TBandpassFilter::sedFiltergradChange()
{
    if (!settingsLoaded)
        return;
    SettingsChanged();
    settings.Filtergrad = sedFiltergrad->Value();
    BuildResponse();
}

void TBandpassFilter::BuildResponse()
{
    response = BandFilterResponse(shape, settings, SampleRate());
    InfoPaintBox->update();
}

bool TBandpassFilter::Configure() { return ConfigureWith(CfgPanel, true); }

bool TBandpassFilter::Execute()
{
    // The engine is made from response, so that is brought up to date with settings and rate
    // before MakeEngine reads it.
    BuildResponse();
    // The response stays in sight while the range is filtered.
    return ExecuteRun(MakeEngine(), true);
}

TFilterEngine TBandpassFilter::MakeEngine() const { return BandFilterEngine(response, ProcessingText.toStdString()); }

void TBandpassFilter::InfoPaintBoxPaint()
{
    if (!isVisible())
        return;
    QPainter p(InfoPaintBox);
    const int w = InfoPaintBox->width() - 1, h = InfoPaintBox->height() - 1;
    // At least 1, since the frequency axis divides by it.
    const double rate = std::max(SampleRate(), 1);
    // Half the rate maps to log10(10) = 1 and 0 Hz to log10(1) = 0, so the axis can start at zero,
    // which a plain logarithm could not. With w = 399 the curve spans x = 36 to 394, and 2400 Hz
    // at a rate of 48000 gives log10(1.9) = 0.279, so x = 136. The 36 pixels on the left hold the
    // dB labels.
    const auto x = [&](double f) { return int(std::lrint(std::log10(f / rate * 2 * 9 + 1) * (w - 41) + 36)); };
    // 0 dB lies at y = 18, below the frequency labels, and -120 dB at h - 5. With h = 159 that is
    // 18 to 154, and -60 dB falls at 86.
    const auto y = [&](double db) { return int(std::lrint(18 - (h - 23) * db / 120)); };
    p.fillRect(InfoPaintBox->rect(), InfoPanel->palette().color(QPalette::Window));
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    const QPen grid(Qt::gray, 1, Qt::DotLine);
    for (int db = -120; db <= 0; db += 20) {
        p.setPen(grid);
        p.drawLine(x(0), y(db), x(rate / 2), y(db));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(2, y(db) + 4,
                   (db >= 0 ? QStringLiteral(" ") : QString()) + QString::number(db) + QStringLiteral("dB"));
    }
    for (const int f : GridFrequencies(SampleRate())) {
        p.setPen(grid);
        p.drawLine(x(f), y(0), x(f), y(-120));
        p.setPen(palette().color(QPalette::WindowText));
        const QString label = QString::number(f / 1000.0, 'g', 3);
        p.drawText(x(f) - p.fontMetrics().horizontalAdvance(label) / 2, y(0) - 3, label);
    }
    p.drawText(2, 9, QStringLiteral("kHz"));
    QPolygon line;
    const size_t points = response.size();
    // Point i stands for i / points of half the rate, the same spacing BandFilterResponse uses.
    // The floor of 1e-8 keeps the logarithm finite for a zero response; it means -160 dB, which
    // falls below the box and is cut off there.
    for (size_t i = 0; i < points; ++i)
        line << QPoint(x(double(i) / double(points) * rate / 2),
                       y(20 * std::log10(std::max(double(response[size_t(i)]), 1e-8))));
    p.setPen(Qt::red);
    p.drawPolyline(line);
}
