#include "waveview/ArvEditorColorSetup.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "samplestore/WavTmp.h"
#include "waveview/PaintBox.h"
#include "waveview/WavTmpPeaksMan.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>

#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr int PreviewRate = 8000;
constexpr int PreviewFrames = 8000;
constexpr int PanelWidth = 196, PanelHeight = 26;

void PaintPanel(QLabel& panel, const QColor& color)
{
    QPalette p = panel.palette();
    p.setColor(QPalette::Window, color);
    p.setColor(QPalette::WindowText, ContrastTextColor(color));
    panel.setPalette(p);
}

}   // namespace

TWavEditorColorSetup::TWavEditorColorSetup(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), previewStore(std::make_unique<TWavTmp>())
{
    setObjectName(QStringLiteral("WavEditorColorSetup"));
    setWindowTitle(QStringLiteral("#Caption"));
    setFixedSize(628, 520);

    AddLabel("lblLeftChannel", "#LeftChannel", 8, 8, PanelWidth);
    AddLabel("lblRightChannel", "#RightChannel", 216, 8, PanelWidth);
    AddLabel("lblSelection", "#Selection", 424, 8, PanelWidth);
    LPanel = AddPanel("LPanel", "#WaveFillColor", 8, 28);
    LLoPanel = AddPanel("LLoPanel", "#WaveBorderColor", 8, 58);
    LBkPanel = AddPanel("LBkPanel", "#WaveBkColor", 8, 88);
    RPanel = AddPanel("RPanel", "#WaveFillColor", 216, 28);
    RLoPanel = AddPanel("RLoPanel", "#WaveBorderColor", 216, 58);
    RBkPanel = AddPanel("RBkPanel", "#WaveBkColor", 216, 88);
    SelPanel = AddPanel("SelPanel", "#SelectionColor", 424, 28);
    AddLabel("lblTrack", "#Track", 424, 62, PanelWidth);
    TrackOddPanel = AddPanel("TrackOddPanel", "#TrackOddColor", 424, 82);
    TrackEvenPanel = AddPanel("TrackEvenPanel", "#TrackEvenColor", 424, 112);
    TrackLabelPanel = AddPanel("TrackLabelPanel", "#TrackLabelColor", 424, 142);
    panels = {{LPanel, &TWavEditorColors::LeftFill},        {LLoPanel, &TWavEditorColors::LeftFrame},
              {LBkPanel, &TWavEditorColors::LeftBk},        {RPanel, &TWavEditorColors::RightFill},
              {RLoPanel, &TWavEditorColors::RightFrame},    {RBkPanel, &TWavEditorColors::RightBk},
              {SelPanel, &TWavEditorColors::Selection},     {TrackEvenPanel, &TWavEditorColors::TrackEven},
              {TrackOddPanel, &TWavEditorColors::TrackOdd}, {TrackLabelPanel, &TWavEditorColors::TrackLabel}};

    AddLabel("lblCursorContrast", "#CursorContrast", 8, 124, PanelWidth);
    CursorContrastTrackBar = AddTrackBar("CursorContrastTrackBar", 100, 8, 144);
    CursorContrastLabel = AddLabel("CursorContrastLabel", "", 164, 146, 44);
    AddLabel("lblCursorWidth", "#CursorWidth", 216, 124, PanelWidth);
    CursorWidthTrackBar = AddTrackBar("CursorWidthTrackBar", 50, 216, 144);
    CursorWidthLabel = AddLabel("CursorWidthLabel", "", 372, 146, 44);
    connect(CursorContrastTrackBar, &QSlider::valueChanged, this, &TWavEditorColorSetup::CursorContrastChange);
    connect(CursorWidthTrackBar, &QSlider::valueChanged, this, &TWavEditorColorSetup::CursorWidthChange);

    cbSolidCursor = new QCheckBox(QStringLiteral("#SolidCursorLine"), this);
    cbSolidCursor->setObjectName(QStringLiteral("cbSolidCursor"));
    cbSolidCursor->setGeometry(8, 176, 400, 22);
    connect(cbSolidCursor, &QCheckBox::clicked, this, &TWavEditorColorSetup::SolidCursorClick);

    AddLabel("lblPreset", "#Preset", 424, 176, PanelWidth);
    cbxSchema = new QComboBox(this);
    cbxSchema->setObjectName(QStringLiteral("cbxSchema"));
    cbxSchema->addItems({QStringLiteral("#White"), QStringLiteral("#Black")});
    cbxSchema->setGeometry(424, 196, PanelWidth, 26);
    connect(cbxSchema, &QComboBox::currentIndexChanged, this, &TWavEditorColorSetup::SchemaChange);

    AddLabel("lblHint", "#Hint", 8, 208, 408);
    AddLabel("lblHint1", "#Hint1", 8, 226, 408);
    AddLabel("lblHint2", "#Hint2", 8, 244, 408);

    AddLabel("lblPreview", "#Preview", 8, 270, PanelWidth);
    LPaintBox = new TPaintBox(this);
    LPaintBox->setObjectName(QStringLiteral("LPaintBox"));
    LPaintBox->setGeometry(8, 290, 612, 86);
    RPaintBox = new TPaintBox(this);
    RPaintBox->setObjectName(QStringLiteral("RPaintBox"));
    RPaintBox->setGeometry(8, 380, 612, 86);

    PickColor = [this](QColor& color) {
        QColorDialog dialog(color, this);
        dialog.setObjectName(QStringLiteral("ColorDialog"));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        color = dialog.selectedColor();
        return true;
    };

    BtnDefault = AddButton("BtnDefault", "#Default", 8, 480);
    connect(BtnDefault, &QPushButton::clicked, this, &TWavEditorColorSetup::BtnDefaultClick);
    BtnApply = AddButton("BtnApply", "#Apply", 116, 480);
    connect(BtnApply, &QPushButton::clicked, this, &TWavEditorColorSetup::BtnApplyClick);
    BtnCancel = AddButton("BtnCancel", "#Cancel", 420, 480);
    BtnCancel->SetModalResult(mrCancel);
    BtnCancel->SetCancel(true);
    BtnOk = AddButton("BtnOk", "#Ok", 528, 480);
    BtnOk->SetDefault(true);
    connect(BtnOk, &QPushButton::clicked, this, &TWavEditorColorSetup::BtnOkClick);

    PreviewMan = new TWavTmpPeaksMan(this);

    // Loading the texts translates the window, once.
    texts = new TTxtRscAdapter(this, "arveditorcolor.txr");
    trackLabel = texts->GetText("Track");
    LoadEditorColors(resultColors);

    // The colour dialog offers the "White" colours and six dark greys as its custom colours.
    const TWavEditorColors white = EditorColorPreset(ecpWhite);
    const QColor custom[] = {white.LeftBk,     white.RightBk,   white.LeftFill, white.LeftFrame,  white.RightFill,
                             white.RightFrame, white.TrackEven, white.TrackOdd, white.TrackLabel, white.Selection};
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, i < int(std::size(custom)) ? custom[i] : QColor(0x44, 0x44, 0x44));
}

TWavEditorColorSetup::~TWavEditorColorSetup() = default;

QLabel* TWavEditorColorSetup::AddLabel(const char* name, const char* caption, int x, int y, int width)
{
    auto* label = new QLabel(QString::fromUtf8(caption), this);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(x, y, width, 18);
    return label;
}

QLabel* TWavEditorColorSetup::AddPanel(const char* name, const char* caption, int x, int y)
{
    QLabel* panel = AddLabel(name, caption, x, y, PanelWidth);
    panel->setGeometry(x, y, PanelWidth, PanelHeight);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setAutoFillBackground(true);
    panel->setCursor(Qt::PointingHandCursor);
    panel->installEventFilter(this);
    return panel;
}

QSlider* TWavEditorColorSetup::AddTrackBar(const char* name, int maximum, int x, int y)
{
    auto* trackBar = new QSlider(Qt::Horizontal, this);
    trackBar->setObjectName(QString::fromUtf8(name));
    trackBar->setRange(0, maximum);
    trackBar->setGeometry(x, y, 150, 24);
    return trackBar;
}

TVclxButton* TWavEditorColorSetup::AddButton(const char* name, const char* caption, int x, int y)
{
    auto* button = new TVclxButton(this);
    button->setObjectName(QString::fromUtf8(name));
    button->setText(QString::fromUtf8(caption));
    button->setGeometry(x, y, 92, 30);
    return button;
}

bool TWavEditorColorSetup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        for (const TPanelField& p : panels)
            if (p.Panel == watched) {
                PanelClick(p.Panel);
                return true;
            }
    return QDialog::eventFilter(watched, event);
}

void TWavEditorColorSetup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TWavEditorColorSetup::FormShow()
{
    working = resultColors;
    BtnApply->setVisible(bool(OnApply));
    const QColor black(0, 0, 0);
    {
        const QSignalBlocker blocker(cbxSchema);
        cbxSchema->setCurrentIndex(resultColors.LeftBk == black && resultColors.RightBk == black ? ecpBlack : ecpWhite);
    }
    ShowRecord(working);
    BuildPreview();
}

void TWavEditorColorSetup::BuildPreview()
{
    TWavTmp& store = *previewStore;
    store.SetPeaks(2);
    store.Open("", nullptr, false);
    // A fixed seed: the preview looks the same every time.
    std::mt19937 random(1);
    auto uniform = [&random] { return double(random()) / 4294967296.0; };
    for (int i = 0; i < PreviewFrames; ++i) {
        const double t = double(i) / PreviewFrames;
        const double r1 = uniform(), r2 = uniform();
        const float x = float(0.2 * std::sin(2 * std::numbers::pi * t) +
                              std::sin(6 * std::numbers::pi * t) * (0.5 - r1) + 0.1 * r2);
        store.PutFrame(i, {x, x});
    }
    while (!store.PeaksReady(0, PreviewFrames - 1)) {
    }
    TWavTmpPeaksMan& man = *PreviewMan;
    TWavTmpPeaksPaintData& d = man.PaintData();
    d.SampleRate = PreviewRate;
    d.Tracks = {{400, 2400}, {2800, 4800}};
    d.SelStart = 5200;
    d.SelStop = 6000;
    d.TrackLabel = trackLabel;
    man.SetWav(&store);
    man.SetNumSamples(PreviewFrames);
    man.SetZoom(0);
    man.ScrollTo(0);
    man.SetPosition(7000);
    ApplyPreview();
}

void TWavEditorColorSetup::ApplyPreview()
{
    ApplyEditorColors(working, *PreviewMan, LPaintBox, RPaintBox, nullptr, nullptr, nullptr);
    PreviewMan->Invalidate();
}

void TWavEditorColorSetup::ShowRecord(const TWavEditorColors& Colors)
{
    showingRecord = true;
    for (const TPanelField& p : panels)
        PaintPanel(*p.Panel, Colors.*p.Field);
    CursorWidthTrackBar->setValue(Colors.CursorWidth);
    CursorContrastTrackBar->setValue(Colors.CursorContrast);
    CursorContrastChange(CursorContrastTrackBar->value());
    CursorWidthChange(CursorWidthTrackBar->value());
    cbSolidCursor->setChecked(Colors.CursorSolid);
    showingRecord = false;
}

void TWavEditorColorSetup::ReadControls(TWavEditorColors& Colors) const
{
    for (const TPanelField& p : panels)
        Colors.*p.Field = p.Panel->palette().color(QPalette::Window);
    Colors.CursorContrast = CursorContrastTrackBar->value();
    Colors.CursorWidth = CursorWidthTrackBar->value();
    Colors.CursorSolid = cbSolidCursor->isChecked();
}

void TWavEditorColorSetup::PanelClick(QLabel* Panel)
{
    QColor color = Panel->palette().color(QPalette::Window);
    if (!PickColor || !PickColor(color))
        return;
    PaintPanel(*Panel, color);
    ReadControls(working);
    ApplyPreview();
}

void TWavEditorColorSetup::CursorContrastChange(int Position)
{
    CursorContrastLabel->setText(QString::number(Position) + QLatin1Char('%'));
    working.CursorContrast = Position;
    if (!showingRecord)
        ApplyPreview();
}

void TWavEditorColorSetup::CursorWidthChange(int Position)
{
    CursorWidthLabel->setText(QString::number(2 * Position + 1));
    working.CursorWidth = Position;
    if (!showingRecord)
        ApplyPreview();
}

void TWavEditorColorSetup::SolidCursorClick(bool Checked)
{
    resultColors.CursorSolid = working.CursorSolid = Checked;
    ApplyPreview();
}

void TWavEditorColorSetup::SchemaChange(int Index) { LoadPreset(Index); }

void TWavEditorColorSetup::LoadPreset(int Preset)
{
    resultColors = EditorColorPreset(Preset);
    ShowRecord(resultColors);
    working = resultColors;
    ApplyPreview();
}

void TWavEditorColorSetup::BtnDefaultClick()
{
    {
        const QSignalBlocker blocker(cbxSchema);
        cbxSchema->setCurrentIndex(ecpWhite);
    }
    LoadPreset(ecpWhite);
}

void TWavEditorColorSetup::BtnOkClick()
{
    ReadControls(resultColors);
    done(mrOk);
}

void TWavEditorColorSetup::BtnApplyClick()
{
    ReadControls(resultColors);
    if (OnApply)
        OnApply(*this);
}
