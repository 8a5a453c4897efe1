/*
 * Builds and runs the window of the dynamic compressor: a curve the user can drag, three times, a
 * choice of curves and a level meter under the plot. Controls and the point list together form the
 * settings; a change by hand or from a profile ends in ApplySettings, which feeds the window's own
 * engine, posts the same settings to the live one and repaints. The plot is drawn and its mouse
 * handled through an event filter on a plain widget. Levels are positive dB below full scale, 0
 * the loudest and 90 the quietest drawn.
 */
#include "effects/dynamics/ArvDynamicProcessor.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "effects/dynamics/DynamicCurvePlot.h"
#include "effects/effectfilter/EffectProcessorForm.h"
#include "filters/base/ArvFilterCfgManager.h"
#include "filters/base/ArvFilterFormPanels.h"
#include "foundation/ArvCfg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace {

constexpr int PaintBoxSide = 125;
constexpr uint32_t MeterInterval = 20;   // ms between two redraws of the meter
constexpr int MeterGap = 3, MeterHeight = 3, HandleSide = 5;
const QColor FrameColor(0, 100, 100), GridColor(0, 60, 60), CurveColor(0, 255, 255), MeterColor(255, 0, 0);

// The position in this list is the curve's index, which is kept in the settings and handed to
// DynamicBuiltInCurve, so entries can't be reordered on their own. Index 0 is the identity.
constexpr const char* ModeItems[DynamicCurveCount] = {"#None",         "#UserDefined", "#VolumeBoost1", "#VolumeBoost2",
                                                      "#VolumeBoost3", "#Compress2:3", "#Compress1:2",  "#Compress1:3",
                                                      "#Compress1:4",  "#Auto-10dB"};

// Cut to 32 bits, the count wraps after about 49.7 days, so times may be compared only by unsigned
// difference.
uint32_t SystemMilliseconds()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Axis numbers every 10 dB; Step 2 leaves every other one out where the box is small.
void DrawAxisNumbers(QPainter& aPainter, const TDynamicCurvePlot& aPlot, int aStepX, int aStepY)
{
    // A number is drawn where its level divided by 10 is a multiple of the step: step 2 gives -20,
    // -40, -60 and -80. The 40 pixel box around x centres the text under its grid line.
    const int textHeight = aPainter.fontMetrics().height();
    for (int level = 10; level <= 80; level += 10) {
        const QString number = QString::number(-level);
        if ((level / 10) % aStepX == 0) {
            const int x = aPlot.XOfIn(float(level));
            aPainter.drawText(QRect(x - 20, aPlot.Top + aPlot.Height + 1, 40, textHeight), Qt::AlignHCenter, number);
        }
        if ((level / 10) % aStepY == 0) {
            const int y = aPlot.YOfOut(float(level));
            aPainter.drawText(QRect(0, y - textHeight / 2, aPlot.Left - 1, textHeight), Qt::AlignRight, number);
        }
    }
}

}   // namespace

TDynamicProcessorForm::TDynamicProcessorForm(QWidget* aOwner)
    : QDialog(aOwner, Qt::Tool), clock(SystemMilliseconds), cfgManager(new TFilterCfgManager(this))
{
    setObjectName(QStringLiteral("DynamicProcessorForm"));
    setWindowTitle(QStringLiteral("#DynamicCompressor"));
    auto* layout = new QVBoxLayout(this);

    PaintBox = NamedComponent(new QWidget(this), "PaintBox");
    PaintBox->setMinimumSize(PaintBoxSide, PaintBoxSide);
    PaintBox->installEventFilter(this);
    layout->addWidget(PaintBox, 1);

    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(QStringLiteral("#Effect"), this));
    coBoxMode = NamedComponent(new QComboBox(this), "coBoxMode");
    for (const char* item : ModeItems)
        coBoxMode->addItem(QString::fromLatin1(item));
    modeRow->addWidget(coBoxMode, 1);
    BtnReset = MakeFilterButton(this, "BtnReset", "#Reset");
    modeRow->addWidget(BtnReset);
    layout->addLayout(modeRow);

    auto* times = new QGridLayout;
    sedAttackTime = MakeFilterSpinEdit(this, "sedAttackTime", 1, 100);
    sedHoldTime = MakeFilterSpinEdit(this, "sedHoldTime", 1, 100);
    sedDecayTime = MakeFilterSpinEdit(this, "sedDecayTime", 10, 1000, 10);
    const std::pair<const char*, TVclxSpinEdit*> rows[] = {
        {"#AttackTime", sedAttackTime}, {"#HoldTime", sedHoldTime}, {"#DecayTime", sedDecayTime}};
    for (int row = 0; row < 3; ++row) {
        times->addWidget(new QLabel(QString::fromLatin1(rows[row].first), this), row, 0);
        times->addWidget(rows[row].second, row, 1);
        times->addWidget(new QLabel(QStringLiteral("ms"), this), row, 2);
    }
    layout->addLayout(times);

    layout->addWidget(MakeUserProfilePanel(this, "UserProfilePanel").Panel);
    const TCfgButtonRow buttons = MakeCfgButtonRow(this, "BtnCfgDefault");
    BtnCfgOk = NamedComponent(buttons.Ok, "BtnCfgOk");
    BtnCfgCancel = NamedComponent(buttons.Cancel, "BtnCfgCancel");
    BtnMinimize = MakeFilterButton(this, "BtnMinimize", "#Minimize");
    buttons.Row->insertWidget(1, BtnMinimize);
    // Stays hidden until showEvent finds a handler in OnLiveHide.
    BtnMinimize->hide();
    layout->addLayout(buttons.Row);

    texts = new TTxtRscAdapter(this, "arvdynamicprocessor.txr");
    outCaption = texts->Text("out").left(15);
    inpCaption = texts->Text("inp").left(15);

    // The callbacks must be in place before Load below, and the controls they read and fill must
    // exist by then.
    TFilterCfgProfiles& profiles = cfgManager->Profiles();
    profiles.FileName = ConfigFileName();
    profiles.Section = DynamicSection;
    profiles.OnLoad = [this](const TCustomIniReader& aIni, const std::string& aSection) {
        LoadSettings(aIni, aSection);
    };
    profiles.OnSave = [this](TCustomIniFile& aIni, const std::string& aSection) { SaveSettings(aIni, aSection); };
    cfgManager->FindControls();

    // Connected only now: adding the first item already moved the combo box to index 0, and a
    // handler run at that moment would have read spin edits not yet created.
    connect(coBoxMode, &QComboBox::currentIndexChanged, this, &TDynamicProcessorForm::coBoxModeChange);
    for (TVclxSpinEdit* edit : {sedAttackTime, sedHoldTime, sedDecayTime})
        connect(edit, &TVclxCustomSpinEdit::OnChange, this, &TDynamicProcessorForm::TimeChange);
    connect(BtnReset, &QPushButton::clicked, this, &TDynamicProcessorForm::BtnResetClick);
    connect(BtnCfgOk, &QPushButton::clicked, this, &TDynamicProcessorForm::BtnCfgOkClick);
    connect(BtnCfgCancel, &QPushButton::clicked, this, &TDynamicProcessorForm::BtnCfgCancelClick);
    connect(BtnMinimize, &QPushButton::clicked, this, [this] {
        if (OnLiveHide)
            OnLiveHide();
    });

    cfgManager->Load("");
    adjustSize();
}

TDynamicProcessorForm::~TDynamicProcessorForm() = default;

TDynamicSettings TDynamicProcessorForm::SettingsFromControls() const
{
    // Filled by position, and the first four values are all integers, so a swapped pair would
    // compile unnoticed. The points come from the member, as no control holds them.
    return {sedAttackTime->Value(), sedHoldTime->Value(), sedDecayTime->Value(), coBoxMode->currentIndex(), points};
}

void TDynamicProcessorForm::LoadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    ShowLiveSettings(ReadDynamicSettings(aIni, aSection, SettingsFromControls()));
}

void TDynamicProcessorForm::ShowLiveSettings(const TDynamicSettings& aSettings)
{
    {
        // With the signals blocked, filling the controls neither clears the user profile nor
        // applies half-changed settings, and a new index does not replace the points. The single
        // ApplySettings at the end does the work once for the whole set.
        const QSignalBlocker b1(coBoxMode), b2(sedAttackTime), b3(sedHoldTime), b4(sedDecayTime);
        sedAttackTime->SetValue(aSettings.Attack);
        sedHoldTime->SetValue(aSettings.Hold);
        sedDecayTime->SetValue(aSettings.Decay);
        coBoxMode->setCurrentIndex(aSettings.Index);
    }
    points = aSettings.Points;
    PaintBox->setCursor(aSettings.Index == DynamicUserCurve ? Qt::PointingHandCursor : Qt::ArrowCursor);
    ApplySettings();
}

void TDynamicProcessorForm::SaveSettings(TCustomIniFile& aIni, const std::string& aSection) const
{
    WriteDynamicSettings(aIni, aSection, SettingsFromControls());
}

// The window's engine supplies the curve that PaintBoxPaint draws, so it has to get the settings
// before the repaint.
void TDynamicProcessorForm::ApplySettings()
{
    const TDynamicSettings settings = SettingsFromControls();
    engine.SetSettings(settings);
    PostLive(settings);
    PaintBox->update();
}

void TDynamicProcessorForm::coBoxModeChange()
{
    cfgManager->ClearUserProfile();
    // Choosing the user's curve keeps the points as they are, so editing starts from the curve
    // shown last. Any other choice overwrites them.
    const int index = coBoxMode->currentIndex();
    if (index != DynamicUserCurve)
        points = DynamicBuiltInCurve(index);
    PaintBox->setCursor(index == DynamicUserCurve ? Qt::PointingHandCursor : Qt::ArrowCursor);
    ApplySettings();
}

void TDynamicProcessorForm::TimeChange()
{
    cfgManager->ClearUserProfile();
    ApplySettings();
}

void TDynamicProcessorForm::BtnResetClick()
{
    // Qt reports only a real change of index, so at index 0 the handler has to be called directly.
    // From any other index the signal calls it.
    if (coBoxMode->currentIndex() == 0)
        coBoxModeChange();   // the identity is applied again over a user's points
    else
        coBoxMode->setCurrentIndex(0);
}

void TDynamicProcessorForm::BtnCfgOkClick() { EffectWindowOk(*this, *this, *cfgManager); }

void TDynamicProcessorForm::BtnCfgCancelClick() { EffectWindowCancel(*this, *cfgManager); }

void TDynamicProcessorForm::LoadProfile(const std::string& aName) { cfgManager->Load(aName); }

void TDynamicProcessorForm::ShowMeterOf(std::shared_ptr<const TDynamicMeter> aMeter)
{
    meter = std::move(aMeter);
    // The timer is made once; a later call swaps the meter and restarts it. With a null meter the
    // timer still ticks, but UpdateMeter returns at once and the last level stays on show.
    if (!meterTimer) {
        meterTimer = new QTimer(this);
        connect(meterTimer, &QTimer::timeout, this, &TDynamicProcessorForm::UpdateMeter);
    }
    meterTimer->start(int(MeterInterval));
}

void TDynamicProcessorForm::UpdateMeter()
{
    if (!meter)
        return;
    // Rounded to whole dB, so smaller movements cause no repaint.
    const int level = int(std::nearbyint(meter->load(std::memory_order_relaxed)));
    const uint32_t now = clock();
    // The unsigned difference holds across the wrap: from 4294967290 to 14 it is 20, just enough
    // to redraw. A level turned away for coming too early is not stored, so the next tick compares
    // it again.
    if (level == meterLevel || now - meterTime < MeterInterval)
        return;
    meterTime = now;
    meterLevel = level;
    PaintBox->update();
}

void TDynamicProcessorForm::ShowRealTimeAt(int aLeft, int aTop)
{
    move(aLeft, aTop);
    show();
}

void TDynamicProcessorForm::showEvent(QShowEvent* aEvent)
{
    // Looked up at each show, because the handler can be set after the window is built.
    BtnMinimize->setVisible(bool(OnLiveHide));
    QDialog::showEvent(aEvent);
}

void TDynamicProcessorForm::closeEvent(QCloseEvent* aEvent)
{
    QDialog::closeEvent(aEvent);
    EffectWindowClosed(*aEvent, *this);
}

// Returning true keeps the event from the widget itself. Painting from here is allowed because the
// filter runs while Qt is delivering the widget's paint event.
bool TDynamicProcessorForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched != PaintBox)
        return QDialog::eventFilter(aWatched, aEvent);
    switch (aEvent->type()) {
    case QEvent::Paint:
        PaintBoxPaint();
        return true;
    case QEvent::MouseButtonPress:
        PaintBoxMouseDown(static_cast<QMouseEvent*>(aEvent)->position().toPoint());
        return true;
    case QEvent::MouseMove:
        PaintBoxMouseMove(static_cast<QMouseEvent*>(aEvent)->position().toPoint());
        return true;
    case QEvent::MouseButtonRelease:
        // A negative index means that no point is being dragged.
        dragPoint = -1;
        return true;
    default:
        return QDialog::eventFilter(aWatched, aEvent);
    }
}

void TDynamicProcessorForm::PaintBoxMouseDown(QPoint aAt)
{
    dragPoint = -1;
    // The index change runs coBoxModeChange before it returns, which keeps the points and sets the
    // hand cursor. The check below then sees the user's curve and the same click can already grab
    // a point. On the other built-in curves a click does nothing.
    if (coBoxMode->currentIndex() == 0)
        coBoxMode->setCurrentIndex(DynamicUserCurve);   // the identity's points become the user's
    if (coBoxMode->currentIndex() != DynamicUserCurve)
        return;
    dragPoint = TDynamicCurvePlot::ForBox(PaintBox->width(), PaintBox->height()).HitPoint(points, aAt.x(), aAt.y());
}

void TDynamicProcessorForm::PaintBoxMouseMove(QPoint aAt)
{
    if (dragPoint < 0)
        return;
    cfgManager->ClearUserProfile();
    // Changes the point in place. Applying after each move lets the drawn curve and the live
    // settings follow the drag, not just its end.
    TDynamicCurvePlot::ForBox(PaintBox->width(), PaintBox->height()).DragPoint(points, dragPoint, aAt.x(), aAt.y());
    ApplySettings();
}

void TDynamicProcessorForm::PaintBoxPaint()
{
    const int width = PaintBox->width(), height = PaintBox->height();
    if (width <= TDynamicCurvePlot::SmallestBox || height <= TDynamicCurvePlot::SmallestBox)
        return;
    const TDynamicCurvePlot plot = TDynamicCurvePlot::ForBox(width, height);
    QPainter painter(PaintBox);
    painter.fillRect(PaintBox->rect(), Qt::black);
    painter.setPen(FrameColor);
    painter.drawRect(plot.Left, plot.Top, plot.Width, plot.Height);

    painter.setPen(QPen(GridColor, 1, Qt::DotLine));
    // The dotted pen also serves the diagonal after the loop, where output equals input; a curve
    // below it lowers the level.
    for (int level = 10; level <= 80; level += 10) {
        const int x = plot.XOfIn(float(level)), y = plot.YOfOut(float(level));
        painter.drawLine(x, plot.Top, x, plot.Top + plot.Height);
        painter.drawLine(plot.Left, y, plot.Left + plot.Width, y);
    }
    painter.drawLine(plot.XOfIn(90), plot.YOfOut(90), plot.XOfIn(0), plot.YOfOut(0));

    painter.setPen(FrameColor);
    // At the smallest box, 125 by 125, both axes number every 20 dB. The horizontal axis gets
    // every 10 dB from a width of 180, the vertical one from a height of 130.
    DrawAxisNumbers(painter, plot, width > 179 ? 1 : 2, height < 130 ? 2 : 1);
    const int textHeight = painter.fontMetrics().height();
    painter.drawText(QRect(plot.Left + 2, plot.Top, plot.Width, textHeight), Qt::AlignLeft, outCaption);
    painter.drawText(QRect(plot.Left, plot.Top + plot.Height - textHeight, plot.Width - 2, textHeight), Qt::AlignRight,
                     inpCaption);
    painter.drawText(QRect(0, height - textHeight, plot.Left + 4, textHeight), Qt::AlignLeft, QStringLiteral("dB"));

    painter.setPen(CurveColor);
    // With a one pixel pen drawRect covers one pixel more than the size given, so a size of 4
    // starting 2 before the point paints 5 pixels centred on it.
    for (const TDynamicPoint& p : points)
        painter.drawRect(plot.XOfIn(p.In) - HandleSide / 2, plot.YOfOut(p.Out) - HandleSide / 2, HandleSide - 1,
                         HandleSide - 1);
    QPolygon curve;
    // Asks the engine for the output at each whole dB, 91 values from 90 down to 0, so the line
    // shows what the engine makes of the points.
    for (int level = 90; level >= 0; --level)
        curve << QPoint(plot.XOfIn(float(level)), plot.YOfOut(engine.CurveOut(float(level))));
    painter.drawPolyline(curve);

    const int meterTop = plot.Top + plot.Height + MeterGap;
    const int meterEnd = plot.XOfIn(float(meterLevel));
    // A rectangle made from two corners includes both, hence the -1 for three rows and the +1
    // where the black rest starts. At level 0 that rest has no width and paints nothing; at 90 the
    // bar is one pixel wide. The strip reaches into the area of the axis numbers, so it is painted
    // after them.
    painter.fillRect(QRect(QPoint(plot.XOfIn(90), meterTop), QPoint(meterEnd, meterTop + MeterHeight - 1)), MeterColor);
    painter.fillRect(QRect(QPoint(meterEnd + 1, meterTop), QPoint(plot.XOfIn(0), meterTop + MeterHeight - 1)),
                     Qt::black);
}
