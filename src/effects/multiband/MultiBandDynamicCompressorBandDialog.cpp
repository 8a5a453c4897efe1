/*
 * Builds and runs the controls of one band. A handler copies the band's settings from the engine,
 * changes its own part, writes the whole back through ApplyToBand and only then emits its signal,
 * so that the listener finds the engine up to date. The engine holds the valid settings;
 * ApplyFromCompressor fills the controls and the curve object used for drawing from it. The loaded
 * flag keeps the handlers quiet until that is done. The upper edge takes its own path:
 * EnterBandFrequency checks it against the engine's range and leaves setting it to the receiver of
 * BandFrequencyChanged.
 */
#include "effects/multiband/MultiBandDynamicCompressorBandDialog.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxVTrackBar.h"
#include "effects/dynamics/DynamicCurvePlot.h"
#include "effects/effectfilter/EffectEngine.h"
#include "filters/base/ArvFilterFormPanels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int BandGraphSide = 130;
constexpr int BandHandleSide = 5;
const QColor BandFrameColor(0, 100, 100), BandGridColor(0, 60, 60), BandCurveColor(0, 255, 255);

// The row chosen in the combo box is stored as Dynamics.Index, so the items must stand in the
// order of the curve numbers: "#VolumeBoost1" in row 2 puts the band on curve 2.
constexpr const char* BandModeItems[DynamicCurveCount] = {
    "#None",        "#UserDefined", "#VolumeBoost1", "#VolumeBoost2", "#VolumeBoost3",
    "#Compress2:3", "#Compress1:2", "#Compress1:3",  "#Compress1:4",  "#Auto-10dB"};

}   // namespace

TMultiBandDynamicCompressorBandForm::TMultiBandDynamicCompressorBandForm(QWidget* aParent,
                                                                         TMultiBandDynamicCompressor& aCompressor,
                                                                         int aBandIndex)
    : QWidget(aParent), compressor(&aCompressor), bandIndex(aBandIndex)
{
    setObjectName(QStringLiteral("MultiBandDynamicCompressorBandForm%1").arg(aBandIndex));
    // This compressor only answers CurveOut for the drawing; the sound runs through the engine's
    // own ones.
    curve.Stereo = false;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    coBoxMode = NamedComponent(new QComboBox(this), "coBoxMode");
    for (const char* item : BandModeItems)
        coBoxMode->addItem(QString::fromLatin1(item));
    layout->addWidget(coBoxMode);

    auto* grid = new QGridLayout;
    sedAttackTime = MakeFilterSpinEdit(this, "sedAttackTime", 1, 100);
    sedHoldTime = MakeFilterSpinEdit(this, "sedHoldTime", 1, 100);
    sedDecayTime = MakeFilterSpinEdit(this, "sedDecayTime", 10, 1000, 10);
    sedBandFrequency = MakeFilterSpinEdit(this, "sedBandFrequency", 10, 99999, 10);
    frequencyLabel = new QLabel(QStringLiteral("#Frequency"), this);
    frequencyUnit = new QLabel(QStringLiteral("(Hz)"), this);
    const std::tuple<QLabel*, TVclxSpinEdit*, QLabel*> rows[] = {
        {new QLabel(QStringLiteral("#AttackTime"), this), sedAttackTime, new QLabel(QStringLiteral("ms"), this)},
        {new QLabel(QStringLiteral("#HoldTime"), this), sedHoldTime, new QLabel(QStringLiteral("ms"), this)},
        {new QLabel(QStringLiteral("#DecayTime"), this), sedDecayTime, new QLabel(QStringLiteral("ms"), this)},
        {frequencyLabel, sedBandFrequency, frequencyUnit}};
    for (int row = 0; row < 4; ++row) {
        grid->addWidget(std::get<0>(rows[row]), row, 0);
        grid->addWidget(std::get<1>(rows[row]), row, 1);
        grid->addWidget(std::get<2>(rows[row]), row, 2);
    }
    VolumeTrackBar = NamedComponent(new TVclxVTrackBar(this), "VolumeTrackBar");
    VolumeTrackBar->SetMin(-20);
    VolumeTrackBar->SetMax(0);
    VolumeTrackBar->SetStep(1);
    VolumeTrackBar->setMinimumSize(24, 80);
    grid->addWidget(new QLabel(QStringLiteral("Vol"), this), 0, 3);
    grid->addWidget(VolumeTrackBar, 1, 3, 3, 1);
    layout->addLayout(grid);
    cbEnabled = NamedComponent(new QCheckBox(QStringLiteral("#Enabled"), this), "cbEnabled");
    cbEnabled->setChecked(true);
    layout->addWidget(cbEnabled);
    auto* graphPanel = NamedComponent(new QWidget(this), "GraphPanel");
    auto* graphLayout = new QVBoxLayout(graphPanel);
    graphLayout->setContentsMargins(0, 0, 0, 0);
    PaintBox = NamedComponent(new QWidget(graphPanel), "PaintBox");
    PaintBox->setToolTip(QStringLiteral("#Graph"));
    PaintBox->setMinimumSize(BandGraphSide, BandGraphSide);
    // PaintBox is a plain QWidget without drawing or mouse handling, so eventFilter takes over
    // both.
    PaintBox->installEventFilter(this);
    graphLayout->addWidget(PaintBox);
    layout->addWidget(graphPanel, 1);

    texts = new TTxtRscAdapter(this, "arvmultibanddynamicbanddialog.txr");
    outCaption = texts->Text("out").left(15);
    inpCaption = texts->Text("inp").left(15);

    connect(coBoxMode, &QComboBox::currentIndexChanged, this, &TMultiBandDynamicCompressorBandForm::coBoxModeChange);
    for (TVclxSpinEdit* edit : {sedAttackTime, sedHoldTime, sedDecayTime})
        connect(edit, &TVclxCustomSpinEdit::OnChange, this, &TMultiBandDynamicCompressorBandForm::TimeChange);
    connect(VolumeTrackBar, &TVclxHTrackBar::OnChange, this,
            &TMultiBandDynamicCompressorBandForm::VolumeTrackBarChange);
    connect(cbEnabled, &QCheckBox::toggled, this, [this](bool aOn) {
        if (!loaded)
            return;
        TMultiBandBandSettings s = Band();
        s.Enabled = aOn;
        ApplyToBand(s);
        emit EnabledChanged(this);
    });
    // A step of the box's buttons, or an edge set while it has no focus, counts at once; a typed
    // edge on leaving the box, so that the digits on the way to it are neither taken nor refused.
    connect(sedBandFrequency, &TVclxCustomSpinEdit::OnChange, this, [this] {
        if (loaded && !sedBandFrequency->hasFocus())
            EnterBandFrequency();
    });
    // OnChange may have handed in the same edge before the click arrives; EnterBandFrequency then
    // finds it equal to the engine's and returns.
    for (QToolButton* step : {sedBandFrequency->UpButton(), sedBandFrequency->DownButton()})
        connect(step, &QToolButton::clicked, this, [this] {
            if (loaded)
                EnterBandFrequency();
        });
    // QLineEdit sends this on Enter as well as on loss of focus.
    connect(sedBandFrequency, &QLineEdit::editingFinished, this, [this] {
        if (loaded)
            EnterBandFrequency();
    });
    // Comes last because it sets loaded: up to here the handlers connected above return without
    // touching the engine.
    ApplyFromCompressor();
}

// The number in the box, which the engine may not have taken yet; the dialog reads it here when
// BandFrequencyChanged arrives.
int TMultiBandDynamicCompressorBandForm::BandFrequency() const { return sedBandFrequency->Value(); }

void TMultiBandDynamicCompressorBandForm::SetBandFrequency(int aHz)
{
    // The dialog calls this after the constructor has set loaded, so the flag would not hold
    // OnChange back; the blocker does.
    const QSignalBlocker block(sedBandFrequency);
    sedBandFrequency->SetValue(aHz);
}

void TMultiBandDynamicCompressorBandForm::HideBandFrequency()
{
    frequencyLabel->hide();
    frequencyUnit->hide();
    sedBandFrequency->hide();
}

// Reached from OnChange, the step buttons and editingFinished, at times more than once for one
// edit. It changes no engine setting itself: a good edge is announced, a bad one is taken back.
void TMultiBandDynamicCompressorBandForm::EnterBandFrequency()
{
    const int hz = BandFrequency();
    // An edge the engine already has ends here, so a repeated call causes neither a second rebuild
    // of the filters nor a second message.
    if (hz == compressor->GetBandFrequency(bandIndex))
        return;
    const TMultiBandDynamicCompressor::TEdgeRange range = compressor->BandFrequencyRange(bandIndex);
    // Both limits are exclusive: between neighbouring edges of 200 and 5000 Hz, 201 and 4999 pass
    // while 200 and 5000 are refused.
    if (sedBandFrequency->IsValueValid() && hz > range.Above && hz < range.Below) {
        emit BandFrequencyChanged(this);
        return;
    }
    // An edge outside its neighbours or at half the rate would make the bands overlap.
    SetBandFrequency(compressor->GetBandFrequency(bandIndex));
    // The box is put back before the message opens: when the message takes the focus,
    // editingFinished can fire again, and by then the value equals the engine's and the call
    // returns early.
    QMessageBox::warning(this, texts->Text("BandFrequencyRefused"),
                         texts->Text("BandFrequencyRange").arg(range.Above).arg(range.Below));
}

int TMultiBandDynamicCompressorBandForm::PresetIndex() const { return coBoxMode->currentIndex(); }

void TMultiBandDynamicCompressorBandForm::SetPresetIndex(int aIndex)
{
    {
        // Without the blocker coBoxModeChange would run and emit PresetChanged, and the dialog
        // would answer by setting all the other bands once more.
        const QSignalBlocker block(coBoxMode);
        coBoxMode->setCurrentIndex(aIndex);
    }
    ChooseCurve(aIndex);
}

// Returns a copy, so an edit takes effect only through ApplyToBand. Row 0 is enough because
// SetBand writes both channels alike; a band index the engine does not have gives default
// settings.
TMultiBandBandSettings TMultiBandDynamicCompressorBandForm::Band() const
{
    const TMultiBandBandSettings* band = compressor->GetBand(0, bandIndex);
    return band ? *band : TMultiBandBandSettings{};
}

// The single way from an edit to the engine. It also keeps the drawing's curve, the cursor and the
// picture in step, but emits nothing: telling the dialog is left to the caller. The hand cursor
// marks the user curve, the only one whose points can be dragged.
void TMultiBandDynamicCompressorBandForm::ApplyToBand(const TMultiBandBandSettings& aSettings)
{
    compressor->SetBand(bandIndex, aSettings);
    curve.SetSettings(aSettings.Dynamics);
    PaintBox->setCursor(aSettings.Dynamics.Index == DynamicUserCurve ? Qt::PointingHandCursor : Qt::ArrowCursor);
    PaintBox->update();
}

// Leaves the edge box alone, which the dialog fills through SetBandFrequency. Nothing is written
// back, so a value the controls can only show rounded stays exact in the engine until the user
// moves that control.
void TMultiBandDynamicCompressorBandForm::ApplyFromCompressor()
{
    loaded = false;
    const TMultiBandBandSettings s = Band();
    {
        const QSignalBlocker b1(coBoxMode), b2(sedAttackTime), b3(sedHoldTime), b4(sedDecayTime), b5(VolumeTrackBar),
            b6(cbEnabled);
        coBoxMode->setCurrentIndex(s.Dynamics.Index);
        sedAttackTime->SetValue(s.Dynamics.Attack);
        sedHoldTime->SetValue(s.Dynamics.Hold);
        sedDecayTime->SetValue(s.Dynamics.Decay);
        // The linear gain is shown in whole dB: 0.5 gives 20 * log10(0.5) = -6.02 and the bar
        // shows -6. The logarithm has no value for a gain of 0, which is shown as the bar's lowest
        // step.
        const int db = s.Gain > 0 ? int(std::lrint(20 * std::log10(s.Gain))) : -20;
        VolumeTrackBar->SetPos(db);
        // Set by hand, since the blocked signal keeps VolumeTrackBarChange from doing it.
        VolumeTrackBar->setToolTip(QString::number(db));
        cbEnabled->setChecked(s.Enabled);
    }
    curve.SetSettings(s.Dynamics);
    PaintBox->setCursor(s.Dynamics.Index == DynamicUserCurve ? Qt::PointingHandCursor : Qt::ArrowCursor);
    PaintBox->update();
    loaded = true;
}

// Changes the curve number and, for a built-in curve, the points; times, gain and the switch stay.
// Going from a built-in curve to the user's keeps that curve's points as the start for dragging.
void TMultiBandDynamicCompressorBandForm::ChooseCurve(int aIndex)
{
    TMultiBandBandSettings s = Band();
    s.Dynamics.Index = aIndex;
    // The user's curve starts from the points in use.
    if (aIndex != DynamicUserCurve)
        s.Dynamics.Points = DynamicBuiltInCurve(aIndex);
    ApplyToBand(s);
}

void TMultiBandDynamicCompressorBandForm::coBoxModeChange()
{
    if (!loaded)
        return;
    ChooseCurve(coBoxMode->currentIndex());
    // The order matters for linked bands: PinsChanged first hands this band's points to the
    // others, then PresetChanged sets their curve number. For the user curve SetPresetIndex keeps
    // the points it finds, which must be these by then.
    emit PinsChanged(this);
    emit PresetChanged(this);
}

void TMultiBandDynamicCompressorBandForm::TimeChange()
{
    if (!loaded)
        return;
    TMultiBandBandSettings s = Band();
    s.Dynamics.Attack = sedAttackTime->Value();
    s.Dynamics.Hold = sedHoldTime->Value();
    s.Dynamics.Decay = sedDecayTime->Value();
    ApplyToBand(s);
    emit ParamsChanged(this);
}

void TMultiBandDynamicCompressorBandForm::VolumeTrackBarChange()
{
    const int db = VolumeTrackBar->Pos();
    // Ahead of the loaded test, so the hint follows the bar even when the move is not an edit.
    VolumeTrackBar->setToolTip(QString::number(db));
    if (!loaded)
        return;
    TMultiBandBandSettings s = Band();
    s.Gain = DbGain(db);
    ApplyToBand(s);
    emit VolumeChanged(this);
}

// Takes PaintBox's paint and mouse events and passes the rest on. Returning true for the paint
// event keeps the widget's own handling from following the drawing.
bool TMultiBandDynamicCompressorBandForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched != PaintBox)
        return QWidget::eventFilter(aWatched, aEvent);
    // Evaluated in the mouse cases only, where the cast to QMouseEvent holds.
    const auto at = [aEvent] { return static_cast<QMouseEvent*>(aEvent)->position().toPoint(); };
    switch (aEvent->type()) {
    case QEvent::Paint:
        PaintBoxPaint();
        return true;
    case QEvent::MouseButtonPress:
        // Remembers the index of the point under the mouse until the button is released. On a
        // built-in curve it stays -1, so the moves that follow change nothing.
        dragPoint = coBoxMode->currentIndex() == DynamicUserCurve
                        ? TDynamicCurvePlot::ForBox(PaintBox->width(), PaintBox->height())
                              .HitPoint(Band().Dynamics.Points, at().x(), at().y())
                        : -1;
        return true;
    case QEvent::MouseMove:
        PaintBoxMouseMove(at());
        return true;
    case QEvent::MouseButtonRelease:
        dragPoint = -1;
        return true;
    default:
        return QWidget::eventFilter(aWatched, aEvent);
    }
}

// Each move of a drag goes to the engine and to the dialog at once, so the sound and any linked
// bands follow while the button is still down. The plot is worked out anew from the box's present
// size, as in painting, so that mouse and picture use the same scale.
void TMultiBandDynamicCompressorBandForm::PaintBoxMouseMove(QPoint aAt)
{
    if (dragPoint < 0 || !loaded)
        return;
    TMultiBandBandSettings s = Band();
    TDynamicCurvePlot::ForBox(PaintBox->width(), PaintBox->height())
        .DragPoint(s.Dynamics.Points, dragPoint, aAt.x(), aAt.y());
    ApplyToBand(s);
    emit PinsChanged(this);
}

void TMultiBandDynamicCompressorBandForm::PaintBoxPaint()
{
    const int width = PaintBox->width(), height = PaintBox->height();
    // A box this small leaves no room for the plot; nothing is drawn then.
    if (width <= TDynamicCurvePlot::SmallestBox || height <= TDynamicCurvePlot::SmallestBox)
        return;
    const TDynamicCurvePlot plot = TDynamicCurvePlot::ForBox(width, height);
    QPixmap picture(PaintBox->size());   // drawn aside, then shown in one piece
    picture.fill(Qt::black);
    {
        // The block ends this painter before the pixmap is drawn onto the box below.
        QPainter painter(&picture);
        painter.setPen(BandFrameColor);
        painter.drawRect(plot.Left, plot.Top, plot.Width, plot.Height);
        painter.setPen(QPen(BandGridColor, 1, Qt::DotLine));
        for (int level = 10; level <= 80; level += 10) {
            const int x = plot.XOfIn(float(level)), y = plot.YOfOut(float(level));
            painter.drawLine(x, plot.Top, x, plot.Top + plot.Height);
            painter.drawLine(plot.Left, y, plot.Left + plot.Width, y);
        }
        painter.setPen(BandFrameColor);
        const int textHeight = painter.fontMetrics().height();
        painter.drawText(QRect(plot.Left + 2, plot.Top, plot.Width, textHeight), Qt::AlignLeft, outCaption);
        painter.drawText(QRect(plot.Left, plot.Top + plot.Height - textHeight, plot.Width - 2, textHeight),
                         Qt::AlignRight, inpCaption);
        painter.setPen(BandCurveColor);
        // A handle is centred on its point: with a side of 5 it starts 5 / 2 = 2 pixels before it,
        // and an outline of width 4 covers 5 pixels, so a point at x = 60 takes 58 to 62.
        for (const TDynamicPoint& p : Band().Dynamics.Points)
            painter.drawRect(plot.XOfIn(p.In) - BandHandleSide / 2, plot.YOfOut(p.Out) - BandHandleSide / 2,
                             BandHandleSide - 1, BandHandleSide - 1);
        QPolygon line;
        // Asks the curve for its output at each whole level from 90 down to 0, 91 points in all,
        // so the line shows what the compressor makes of the handles and not just straight links
        // between them.
        for (int level = 90; level >= 0; --level)
            line << QPoint(plot.XOfIn(float(level)), plot.YOfOut(curve.CurveOut(float(level))));
        painter.drawPolyline(line);
    }
    QPainter(PaintBox).drawPixmap(0, 0, picture);
}
