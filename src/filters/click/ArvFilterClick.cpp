/*
 * Gives the click and pop remover its window: controls for the settings, a status row, a picture
 * of the signal before and after repair, and a question panel. The engine does the work and
 * reports back through the observer methods, which refresh counters and picture or wait for the
 * user's answer. Levels live in the engine's settings while the switches live in the check boxes,
 * and SettingsFromControls joins the two for saving and running. Execute runs the window's own
 * engine; MakeEngine packs the same settings into a function that needs no window.
 */
#include "filters/click/ArvFilterClick.h"

#include "filters/base/ArvFilterFormPanels.h"
#include "foundation/ArvUtils.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEditDouble.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

constexpr int PictureHeight = 128;
constexpr uint32_t StatsInterval = 250;   // ms between updates of the counters

// Both level edits share one range, 2.0 to 50.0 in steps of 0.1, shown with one decimal.
TVclxSpinEditDouble* MakeLevelEdit(QWidget* aParent, const char* aName)
{
    auto* e = NamedComponent(new TVclxSpinEditDouble(aParent), aName);
    e->SetCommaDigits(1);
    e->SetMinValue(2.0);
    e->SetMaxValue(50.0);
    e->SetIncrement(0.1);
    e->setFixedWidth(80);
    return e;
}

}   // namespace

TClickFilter::TClickFilter(QWidget* aOwner) : TFilterForm(aOwner)
{
    setObjectName(QStringLiteral("ClickFilter"));
    BuildStatusPanel();
    BuildCfgPanel();
    BuildAcceptPanel();

    Texts = new TTxtRscAdapter(this, "arvfilterclick.txr");
    ChannelText = Texts->Text("channel");
    ClicksText = Texts->Text("clicks");
    PopsText = Texts->Text("pops");
    PositionText = Texts->Text("position");
    engine.SetTexts({Texts->GetText("RemovingClicks"), Texts->GetText("ExtractingClicks"), Texts->GetText("channel")});
    engine.SetObserver(this);
    // The base constructor cannot reach this class's override, so the engine gets its first sample
    // rate here.
    SetSampleRate(SampleRate());

    // A preset carries only the two switches and the two levels; it holds no value for multi-pass,
    // query or extraction.
    for (const TClickFilterPreset& p : ClickFilterPresets) {
        const int i = AddPreset(Texts->GetText(p.Key));
        SetPresetValue(i, "ClickDetect", p.ClickDetect);
        SetPresetValue(i, "ClickLevel", p.ClickLevel);
        SetPresetValue(i, "PopDetect", p.PopDetect);
        SetPresetValue(i, "PopLevel", p.PopLevel);
    }
    // Needs the panels built above, since loading settings writes to their check boxes and edits.
    LoadProfile();
    LayoutPicture();
}

void TClickFilter::BuildStatusPanel()
{
    ClickStatusPanel = NamedComponent(new QWidget, "ClickStatusPanel");
    auto* row = new QHBoxLayout(ClickStatusPanel);
    row->setContentsMargins(4, 2, 4, 2);
    PosPanel = NamedComponent(new QLabel(QStringLiteral("#position"), ClickStatusPanel), "PosPanel");
    ChannelPanel = NamedComponent(new QLabel(QStringLiteral("#channel"), ClickStatusPanel), "ChannelPanel");
    ClickCountPanel = NamedComponent(new QLabel(QStringLiteral("#clicks"), ClickStatusPanel), "ClickCountPanel");
    PopCountPanel = NamedComponent(new QLabel(QStringLiteral("#pops"), ClickStatusPanel), "PopCountPanel");
    for (QLabel* l : {PosPanel, ChannelPanel, ClickCountPanel, PopCountPanel}) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        row->addWidget(l, 1);
    }
    AddToInfoPanel(ClickStatusPanel, 0);

    // The button sits in a row widget of its own, so Configure and Execute can hide or show the
    // whole row through the button's parent.
    BtnDetails = MakeFilterButton(nullptr, "BtnDetails", "#ShowDetails");
    auto* detailsRow = new QWidget;
    auto* detailsLayout = new QHBoxLayout(detailsRow);
    detailsLayout->setContentsMargins(4, 0, 4, 0);
    detailsLayout->addWidget(BtnDetails);
    detailsLayout->addStretch();
    BtnDetails->setParent(detailsRow);
    AddToInfoPanel(detailsRow, 1);
    connect(BtnDetails, &QPushButton::clicked, this, &TClickFilter::BtnDetailsClick);

    InfoPaintBox->setFixedHeight(PictureHeight);
}

void TClickFilter::BuildCfgPanel()
{
    CfgPanel = NamedComponent(new QWidget, "CfgPanel");
    auto* grid = new QGridLayout(CfgPanel);
    grid->setContentsMargins(4, 4, 4, 4);
    cbClickDetect = NamedComponent(new QCheckBox(QStringLiteral("#cbClickDetect"), CfgPanel), "cbClickDetect");
    sedClickLevel = MakeLevelEdit(CfgPanel, "sedClickLevel");
    cbPopDetect = NamedComponent(new QCheckBox(QStringLiteral("#cbPopDetect"), CfgPanel), "cbPopDetect");
    sedPopLevel = MakeLevelEdit(CfgPanel, "sedPopLevel");
    cbMultiPass = NamedComponent(new QCheckBox(QStringLiteral("#cbMultiPass"), CfgPanel), "cbMultiPass");
    cbQuery = NamedComponent(new QCheckBox(QStringLiteral("#cbQuery"), CfgPanel), "cbQuery");
    cbExtractClicks = NamedComponent(new QCheckBox(QStringLiteral("#cbExtractClicks"), CfgPanel), "cbExtractClicks");
    grid->addWidget(cbClickDetect, 0, 0);
    grid->addWidget(sedClickLevel, 0, 1);
    grid->addWidget(cbPopDetect, 1, 0);
    grid->addWidget(sedPopLevel, 1, 1);
    grid->addWidget(cbMultiPass, 2, 0, 1, 2);
    grid->addWidget(cbQuery, 3, 0, 1, 2);
    grid->addWidget(cbExtractClicks, 4, 0, 1, 2);

    const TUserProfileControls profile = MakeUserProfilePanel(CfgPanel, "UserProfilePanel");
    UserProfilePanel = profile.Panel;
    coBoxUserCfg = profile.Combo;
    BtnUserCfgSave = profile.Save;
    BtnUserCfgDelete = profile.Delete;
    grid->addWidget(UserProfilePanel, 5, 0, 1, 2);

    const TCfgButtonRow buttons = MakeCfgButtonRow(CfgPanel, "BtnCfgDefault");
    BtnCfgDefault = buttons.Default;
    CfgBtnOk = buttons.Ok;
    CfgBtnCancel = buttons.Cancel;
    grid->addLayout(buttons.Row, 6, 0, 1, 2);
    CfgPanel->hide();
    AddToInfoPanel(CfgPanel);

    connect(sedClickLevel, &TVclxCustomSpinEdit::OnChange, this, &TClickFilter::sedClickLevelChange);
    connect(sedPopLevel, &TVclxCustomSpinEdit::OnChange, this, &TClickFilter::sedPopLevelChange);
    // The clicked signal comes from the user and not from setChecked, so loading settings does not
    // run these handlers; LoadSettings enables the level edits itself.
    connect(cbClickDetect, &QCheckBox::clicked, this, [this] {
        SettingsChanged();
        sedClickLevel->setEnabled(cbClickDetect->isChecked());
    });
    connect(cbPopDetect, &QCheckBox::clicked, this, [this] {
        SettingsChanged();
        sedPopLevel->setEnabled(cbPopDetect->isChecked());
    });
    for (QCheckBox* box : {cbMultiPass, cbQuery, cbExtractClicks})
        connect(box, &QCheckBox::clicked, this, [this] { SettingsChanged(); });
}

void TClickFilter::BuildAcceptPanel()
{
    AcceptPanel = NamedComponent(new QWidget(DesktopPanel), "AcceptPanel");
    auto* row = new QHBoxLayout(AcceptPanel);
    row->setContentsMargins(4, 2, 4, 4);
    row->addWidget(NamedComponent(new QLabel(QStringLiteral("#AcceptClick"), AcceptPanel), "lblAcceptClick"), 1);
    BtnAll = MakeFilterButton(AcceptPanel, "BtnAll", "#All");
    BtnYes = MakeFilterButton(AcceptPanel, "BtnYes", "#Yes");
    BtnNo = MakeFilterButton(AcceptPanel, "BtnNo", "#No");
    BtnCan = MakeFilterButton(AcceptPanel, "BtnCan", "#Cancel");
    for (TVclxButton* b : {BtnAll, BtnYes, BtnNo, BtnCan})
        row->addWidget(b);
    DesktopPanel->layout()->addWidget(AcceptPanel);
    AcceptPanel->hide();
    // The buttons stay disabled outside a question; AskRepair enables them just while it waits.
    SetAcceptButtonsEnabled(false);
    // The flag is set before Answered is called, because the wait in AskRepair tests the flags to
    // see whether it may end.
    connect(BtnAll, &QPushButton::clicked, this, [this] {
        AllPressed = true;
        Answered();
    });
    connect(BtnYes, &QPushButton::clicked, this, [this] {
        YesPressed = true;
        Answered();
    });
    connect(BtnNo, &QPushButton::clicked, this, [this] {
        NoPressed = true;
        Answered();
    });
    // Sets no answer flag: cancelling takes the form's usual route, and AskRepair finds it through
    // Cancelled.
    connect(BtnCan, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
}

void TClickFilter::LoadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    const TClickFilterSettings s = ReadClickFilterSettings(aIni, aSection);
    // The engine takes the settings first, because the edits below are filled from the levels its
    // detectors then hold.
    engine.SetSettings(s);
    cbClickDetect->setChecked(s.ClickDetect);
    cbPopDetect->setChecked(s.PopDetect);
    cbMultiPass->setChecked(s.MultiPass);
    cbQuery->setChecked(s.Query);
    cbExtractClicks->setChecked(s.ExtractClicks);
    sedClickLevel->setEnabled(s.ClickDetect);
    sedPopLevel->setEnabled(s.PopDetect);
    // The edits show what the detectors hold; their change handlers must not narrow a stored
    // level to the edits' limits.
    const QSignalBlocker blockClick(sedClickLevel), blockPop(sedPopLevel);
    sedClickLevel->SetValue(engine.ClickScan().Detector(0)->Level());
    sedPopLevel->SetValue(engine.PopScan().Detector(0)->Level());
}

TClickFilterSettings TClickFilter::SettingsFromControls() const
{
    // Starts from the engine's settings so that the levels come from there. Reading the edits
    // instead would force a stored level into their 2.0 to 50.0 range.
    TClickFilterSettings s = engine.Settings();
    s.ClickDetect = cbClickDetect->isChecked();
    s.PopDetect = cbPopDetect->isChecked();
    s.MultiPass = cbMultiPass->isChecked();
    s.Query = cbQuery->isChecked();
    s.ExtractClicks = cbExtractClicks->isChecked();
    return s;
}

void TClickFilter::SaveSettings(TCustomIniFile& aIni, const std::string& aSection)
{
    WriteClickFilterSettings(aIni, aSection, SettingsFromControls());
}

void TClickFilter::SetSampleRate(int32_t aValue)
{
    // The base form and the engine each keep a rate, and both must be told or they would disagree.
    TFilterForm::SetSampleRate(aValue);
    engine.SetSampleRate(aValue);
}

void TClickFilter::sedClickLevelChange()
{
    // Only the level is replaced in a copy of the engine's settings; switches not yet passed to
    // the engine are picked up from the boxes later, by SettingsFromControls.
    TClickFilterSettings s = engine.Settings();
    s.ClickLevel = sedClickLevel->Value();
    engine.SetSettings(s);
}

void TClickFilter::sedPopLevelChange()
{
    TClickFilterSettings s = engine.Settings();
    s.PopLevel = sedPopLevel->Value();
    engine.SetSettings(s);
}

bool TClickFilter::Configure()
{
    // Status row, details button and question panel make no sense during set-up, so only the
    // configuration panel is left to use.
    BtnDetails->parentWidget()->hide();
    ClickStatusPanel->hide();
    AcceptPanel->hide();
    const bool ok = ConfigureWith(CfgPanel);
    ClickStatusPanel->show();
    BtnDetails->parentWidget()->show();
    LayoutPicture();
    return ok;
}

void TClickFilter::SetQuickSettings(int aA, int aB)
{
    LoadProfile();
    TClickFilterSettings s = SettingsFromControls();
    // Zero or less switches the detector off and keeps its level. Values 1 to 254 are tenths, so
    // 35 gives 3.5; 255 and above switch it on with the stored level.
    s.ClickDetect = aA > 0;
    if (aA >= 1 && aA <= 254)
        s.ClickLevel = aA / 10.0;
    s.PopDetect = aB > 0;
    if (aB >= 1 && aB <= 254)
        s.PopLevel = aB / 10.0;
    // Engine and check boxes are both updated before the save, because SettingsFromControls takes
    // the levels from one and the switches from the other.
    engine.SetSettings(s);
    cbClickDetect->setChecked(s.ClickDetect);
    cbPopDetect->setChecked(s.PopDetect);
    SaveProfile();
}

void TClickFilter::SetAcceptButtonsEnabled(bool aOn)
{
    for (TVclxButton* b : {BtnAll, BtnYes, BtnNo, BtnCan})
        b->setEnabled(aOn);
}

bool TClickFilter::Execute()
{
    SetAcceptButtonsEnabled(false);
    BtnDetails->parentWidget()->show();
    // Each run starts with the picture open when questions are wanted and closed otherwise,
    // whatever the user chose before.
    detailsTag = cbQuery->isChecked() ? 1 : 0;
    // An unattended job has nobody to answer, so it never asks, even with the query box checked.
    const bool queries = cbQuery->isChecked() && !Job.Unattended;
    AcceptPanel->setVisible(queries);
    LayoutPicture();
    // Follows LayoutPicture, which may change the window's size.
    CenterOnProgressArea();
    // Clears answers from the last run; an old All would otherwise end the first wait at once.
    AllPressed = YesPressed = NoPressed = false;

    engine.SetSettings(SettingsFromControls());
    engine.AskBeforeRepair = queries;
    BeginRun();
    LastStatsTick = Now();
    ShowStatistics();
    TFilterRun run = MakeRun();
    TTaskResult result = engine.Run(run);
    // Extraction rewrites the range even when nothing was repaired: the document changed.
    SetModified(run.Wrote());
    // Shows the final counts, since StatisticsChanged may have held back the last update.
    ShowStatistics();
    EndRun();
    return RunFinished(std::move(result));
}

TFilterEngine TClickFilter::MakeEngine() const
{
    // No user: nothing is asked and no picture is kept.
    return [rate = engine.SampleRate(), texts = engine.Texts(), settings = SettingsFromControls()](TFilterRun& aRun) {
        TClickFilterEngine run;
        run.SetSampleRate(rate);
        run.SetTexts(texts);
        run.SetSettings(settings);
        return run.Run(aRun);
    };
}

void TClickFilter::BtnDetailsClick()
{
    detailsTag = detailsTag == 0 ? 1 : 0;
    LayoutPicture();
    InfoPaintBox->update();
}

void TClickFilter::LayoutPicture()
{
    const bool shown = detailsTag == 1;
    InfoPaintBox->setVisible(shown);
    BtnDetails->setText(Texts->Text(shown ? "HideDetails" : "ShowDetails"));
    // Shrinks or grows the window to fit after the picture was hidden or shown.
    adjustSize();
}

QString TClickFilter::PanelText(const QString& aCaption, const QString& aValue) const
{
    return aCaption + QStringLiteral(" = ") + aValue;
}

void TClickFilter::ShowStatistics()
{
    TClickFilterStatistics& s = engine.Statistics();
    // Clearing the mark here lets StatisticsChanged return early until the engine reports
    // something new.
    s.Dirty = false;
    LastStatsTick = Now();
    ClickCountPanel->setText(PanelText(ClicksText, QString::number(s.ClickCount)));
    PopCountPanel->setText(PanelText(PopsText, QString::number(s.PopCount)));
    // Channels count from 0 in the statistics and from 1 on screen.
    ChannelPanel->setText(PanelText(ChannelText, QString::number(s.LastChannel + 1)));
    PosPanel->setText(PanelText(PositionText, QString::number(s.LastPosition)));
}

void TClickFilter::StatisticsChanged(bool aQuerying)
{
    // An update skipped below leaves the mark set, so the next call tries again.
    if (!engine.Statistics().Dirty)
        return;
    const uint32_t now = Now();
    // A clock that wrapped counts as time passed.
    if (aQuerying || cbQuery->isChecked() || now - LastStatsTick >= StatsInterval || now < LastStatsTick)
        ShowStatistics();
}

// Also true while the picture is hidden but questions are on, as the user may open the details
// during a question.
bool TClickFilter::PictureWanted() const { return detailsTag == 1 || cbQuery->isChecked(); }

void TClickFilter::PictureChanged()
{
    if (detailsTag == 1)
        InfoPaintBox->update();
}

TClickFilterObserver::TAnswer TClickFilter::AskRepair(int aChannel, int64_t aBufStart)
{
    // All is not cleared here: it holds for the rest of the run, until the next Execute.
    YesPressed = NoPressed = false;
    SetAcceptButtonsEnabled(true);
    WaitForAnswer([this] { return AllPressed || YesPressed || NoPressed; });
    SetAcceptButtonsEnabled(false);
    // Tested first, because a cancel ends the wait without any answer flag and would otherwise be
    // taken for No.
    if (Cancelled())
        return TAnswer::Cancel;
    if (AllPressed)
        return TAnswer::All;
    return YesPressed ? TAnswer::Yes : TAnswer::No;
}

void TClickFilter::InfoPaintBoxPaint()
{
    if (detailsTag < 1)
        return;
    QPainter p(InfoPaintBox);
    // The height is halved: h is both the centre line and the room above it, 64 pixels for the
    // picture's 128.
    const int w = InfoPaintBox->width(), h = InfoPaintBox->height() / 2;
    // The background is painted before the data is checked, so an old picture is wiped when there
    // is nothing to show.
    p.fillRect(InfoPaintBox->rect(), palette().color(QPalette::Window));
    const TClickFilterShowSignalData& d = engine.SignalData();
    if (!d.Valid || d.Length <= 0)
        return;
    p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    p.drawLine(0, h, w - 1, h);
    // Spreads the samples over the width: with 200 samples and 401 pixels, sample 100 lands at
    // 200. Marks and curves share this mapping, so they line up.
    const auto x = [&](int i) { return double(i) * (w - 1) / d.Length; };
    for (const int mark : {d.StartMark, d.EndMark, d.PeakMark})
        p.drawLine(QPointF(x(mark), 0), QPointF(x(mark), InfoPaintBox->height() - 1));
    float peak = 0;
    // One peak is taken over both curves, so they share a scale and their heights can be compared.
    for (int i = 0; i < d.Length; ++i)
        peak = std::max({peak, std::fabs(d.Before[size_t(i)]), std::fabs(d.After[size_t(i)])});
    // The factor leaves a margin at the top and bottom; the lower limit prevents a division by
    // zero on silence.
    const double scale = std::max(1.1 * peak, 0.00001);
    const auto curve = [&](const std::vector<float>& v, const QColor& aColor) {
        QPolygonF line;
        for (int i = 0; i < d.Length; ++i)
            line << QPointF(x(i), h - std::lrint(h * v[size_t(i)] / scale));
        p.setPen(QPen(aColor, 1, Qt::SolidLine));
        p.drawPolyline(line);
    };
    curve(d.Before, Qt::red);
    // Drawn last, so the repaired signal covers the red one where they agree and red remains
    // visible only where samples were changed.
    curve(d.After, Qt::blue);
}
