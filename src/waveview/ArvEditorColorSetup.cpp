/*
 * Runs a dialog in which colours, cursor look and presets are tried on a generated test signal.
 * Two records carry the state: working feeds the preview, and resultColors is what Colors() hands
 * out. Each show copies the result into working, fills the controls from it and builds the preview
 * signal again. Panel and slider changes go to working alone until OK or Apply reads the controls
 * into the result, while a preset or the tick box writes both records at once. Nothing here saves
 * to the settings file; the record is only read from it, in the constructor.
 */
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

// As many frames as the rate, so the preview holds exactly one second of signal.
constexpr int PreviewRate = 8000;
constexpr int PreviewFrames = 8000;
constexpr int PanelWidth = 196, PanelHeight = 26;

// The panel's background is more than decoration: ReadControls and PanelClick read the colour back
// from this palette entry, so each panel is the store of its own colour while the dialog is open.
void PaintPanel(QLabel& aPanel, const QColor& aColor)
{
    QPalette p = aPanel.palette();
    p.setColor(QPalette::Window, aColor);
    p.setColor(QPalette::WindowText, ContrastTextColor(aColor));
    aPanel.setPalette(p);
}

}   // namespace

// Builds the controls in code, then loads the texts and the stored record. The controls get their
// values only in FormShow, so SetColors may still replace the record between construction and
// showing.
TWavEditorColorSetup::TWavEditorColorSetup(QWidget* aOwner)
    : QDialog(aOwner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), previewStore(std::make_unique<TWavTmp>())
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
    // Ties each panel to the record field it edits. ShowRecord, ReadControls and the event filter
    // all walk this table, so a new colour needs a panel and an entry here but no further code in
    // those three.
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
    // Uses clicked, which setChecked does not send, so ShowRecord can set the box without running
    // SolidCursorClick.
    connect(cbSolidCursor, &QCheckBox::clicked, this, &TWavEditorColorSetup::SolidCursorClick);

    AddLabel("lblPreset", "#Preset", 424, 176, PanelWidth);
    cbxSchema = new QComboBox(this);
    cbxSchema->setObjectName(QStringLiteral("cbxSchema"));
    // The order must follow TEditorColorPreset, because the index is passed on as the preset: 0 is
    // ecpWhite, 1 is ecpBlack.
    cbxSchema->addItems({QStringLiteral("#White"), QStringLiteral("#Black")});
    cbxSchema->setGeometry(424, 196, PanelWidth, 26);
    // Connected after the items are added: filling an empty box moves its index from -1 to 0, and
    // the signal would run LoadPreset while PreviewMan is not yet created.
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

    // The default way to ask for a colour. On cancel the caller's colour stays as it was, and the
    // result tells PanelClick to change nothing.
    PickColor = [this](QColor& aColor) {
        QColorDialog dialog(aColor, this);
        dialog.setObjectName(QStringLiteral("ColorDialog"));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        aColor = dialog.selectedColor();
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
    // Entries 0 to 9 take the preset colours and the rest the grey. The custom colours are static
    // in QColorDialog, so other colour dialogs of the program show them too.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, i < int(std::size(custom)) ? custom[i] : QColor(0x44, 0x44, 0x44));
}

// Defined here, where TWavTmp is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete the store.
TWavEditorColorSetup::~TWavEditorColorSetup() = default;

QLabel* TWavEditorColorSetup::AddLabel(const char* aName, const char* aCaption, int x, int y, int aWidth)
{
    auto* label = new QLabel(QString::fromUtf8(aCaption), this);
    label->setObjectName(QString::fromUtf8(aName));
    label->setGeometry(x, y, aWidth, 18);
    return label;
}

// A label made to act as a button. Auto fill makes it paint its palette's Window colour, and the
// event filter supplies the click that QLabel has no signal for. The second setGeometry replaces
// the label height of 18 with PanelHeight.
QLabel* TWavEditorColorSetup::AddPanel(const char* aName, const char* aCaption, int x, int y)
{
    QLabel* panel = AddLabel(aName, aCaption, x, y, PanelWidth);
    panel->setGeometry(x, y, PanelWidth, PanelHeight);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setAutoFillBackground(true);
    panel->setCursor(Qt::PointingHandCursor);
    panel->installEventFilter(this);
    return panel;
}

QSlider* TWavEditorColorSetup::AddTrackBar(const char* aName, int aMaximum, int x, int y)
{
    auto* trackBar = new QSlider(Qt::Horizontal, this);
    trackBar->setObjectName(QString::fromUtf8(aName));
    trackBar->setRange(0, aMaximum);
    trackBar->setGeometry(x, y, 150, 24);
    return trackBar;
}

TVclxButton* TWavEditorColorSetup::AddButton(const char* aName, const char* aCaption, int x, int y)
{
    auto* button = new TVclxButton(this);
    button->setObjectName(QString::fromUtf8(aName));
    button->setText(QString::fromUtf8(aCaption));
    button->setGeometry(x, y, 92, 30);
    return button;
}

// Turns a left button release on a panel into PanelClick and consumes it. The type is tested
// before the cast, since only mouse events may be read as QMouseEvent. Everything else goes to the
// base class.
bool TWavEditorColorSetup::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aEvent->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(aEvent)->button() == Qt::LeftButton)
        for (const TPanelField& p : panels)
            if (p.Panel == aWatched) {
                PanelClick(p.Panel);
                return true;
            }
    return QDialog::eventFilter(aWatched, aEvent);
}

void TWavEditorColorSetup::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    FormShow();
}

// Starts each showing from resultColors, so panel and slider changes that were never confirmed are
// gone when the dialog opens again.
void TWavEditorColorSetup::FormShow()
{
    working = resultColors;
    BtnApply->setVisible(bool(OnApply));
    const QColor black(0, 0, 0);
    {
        // Without the blocker a change of index would run SchemaChange, and the preset would
        // overwrite the record that is about to be shown.
        const QSignalBlocker blocker(cbxSchema);
        // Black is chosen only when both backgrounds are pure black; a black left with a white
        // right background, or any other mix, counts as White.
        cbxSchema->setCurrentIndex(resultColors.LeftBk == black && resultColors.RightBk == black ? ecpBlack : ecpWhite);
    }
    ShowRecord(working);
    BuildPreview();
}

// Fills the store with the test signal, waits for its peaks and sets up the manager. The colours
// come last, through ApplyPreview, which also asks for the repaint.
void TWavEditorColorSetup::BuildPreview()
{
    TWavTmp& store = *previewStore;
    store.SetPeaks(2);
    store.Open("", nullptr, false);
    // A fixed seed: the preview looks the same every time.
    std::mt19937 random(1);
    // Divides the generator's 32-bit output by 2 to the 32nd, giving 0 up to but not including 1.
    // The standard fixes the sequence of mt19937, so the numbers do not depend on the library.
    auto uniform = [&random] { return double(random()) / 4294967296.0; };
    for (int i = 0; i < PreviewFrames; ++i) {
        const double t = double(i) / PreviewFrames;
        const double r1 = uniform(), r2 = uniform();
        // One slow sine cycle of height 0.2, plus noise swelling and fading six times under a
        // three-cycle sine, plus a little more noise. The parts add up to at most 0.2 + 0.5 + 0.1
        // = 0.8, which keeps the signal within -1 to 1.
        const float x = float(0.2 * std::sin(2 * std::numbers::pi * t) +
                              std::sin(6 * std::numbers::pi * t) * (0.5 - r1) + 0.1 * r2);
        // Both channels get the same value, so the two boxes differ only by their colours.
        store.PutFrame(i, {x, x});
    }
    // Holds up the showing until the peaks of frames 0 to 7999 are ready.
    while (!store.PeaksReady(0, PreviewFrames - 1)) {
    }
    TWavTmpPeaksMan& man = *PreviewMan;
    TWavTmpPeaksPaintData& d = man.PaintData();
    d.SampleRate = PreviewRate;
    // The two tracks, the selection from 5200 to 6000 and the cursor at 7000 lie apart from each
    // other and below PreviewFrames, so each look can be judged on its own.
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

// Puts a record into the controls. The flag keeps the slider slots from repainting the preview for
// half-shown records; the callers apply the preview afterwards.
void TWavEditorColorSetup::ShowRecord(const TWavEditorColors& aColors)
{
    showingRecord = true;
    for (const TPanelField& p : panels)
        PaintPanel(*p.Panel, aColors.*p.Field);
    CursorWidthTrackBar->setValue(aColors.CursorWidth);
    CursorContrastTrackBar->setValue(aColors.CursorContrast);
    // Called directly because setValue sends no signal when the value stays the same: a contrast
    // of 0 on a new slider, which stands at 0, would leave the label blank.
    CursorContrastChange(CursorContrastTrackBar->value());
    CursorWidthChange(CursorWidthTrackBar->value());
    cbSolidCursor->setChecked(aColors.CursorSolid);
    showingRecord = false;
}

// The reverse of ShowRecord: the controls are the source, and every field of the record is
// overwritten.
void TWavEditorColorSetup::ReadControls(TWavEditorColors& aColors) const
{
    for (const TPanelField& p : panels)
        aColors.*p.Field = p.Panel->palette().color(QPalette::Window);
    aColors.CursorContrast = CursorContrastTrackBar->value();
    aColors.CursorWidth = CursorWidthTrackBar->value();
    aColors.CursorSolid = cbSolidCursor->isChecked();
}

void TWavEditorColorSetup::PanelClick(QLabel* aPanel)
{
    QColor color = aPanel->palette().color(QPalette::Window);
    if (!PickColor || !PickColor(color))
        return;
    // The panel must be painted first, because ReadControls takes the new colour from its palette.
    PaintPanel(*aPanel, color);
    ReadControls(working);
    ApplyPreview();
}

void TWavEditorColorSetup::CursorContrastChange(int aPosition)
{
    CursorContrastLabel->setText(QString::number(aPosition) + QLatin1Char('%'));
    working.CursorContrast = aPosition;
    if (!showingRecord)
        ApplyPreview();
}

void TWavEditorColorSetup::CursorWidthChange(int aPosition)
{
    // The slider holds the half width and the label shows the full one, with the centre pixel: 10
    // reads 21, 0 reads 1 and 50 reads 101.
    CursorWidthLabel->setText(QString::number(2 * aPosition + 1));
    working.CursorWidth = aPosition;
    if (!showingRecord)
        ApplyPreview();
}

void TWavEditorColorSetup::SolidCursorClick(bool aChecked)
{
    resultColors.CursorSolid = working.CursorSolid = aChecked;
    ApplyPreview();
}

void TWavEditorColorSetup::SchemaChange(int aIndex) { LoadPreset(aIndex); }

void TWavEditorColorSetup::LoadPreset(int aPreset)
{
    resultColors = EditorColorPreset(aPreset);
    ShowRecord(resultColors);
    // ShowRecord has passed only the two slider values to working, so the colours and the solid
    // flag need this copy before the preview is drawn.
    working = resultColors;
    ApplyPreview();
}

// Loads the preset itself instead of relying on the box: with White already chosen the index would
// not change and no signal would come. The blocker prevents a second load when it does change.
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
    // Read before the dialog ends, so that Colors() is up to date once exec returns.
    ReadControls(resultColors);
    done(mrOk);
}

void TWavEditorColorSetup::BtnApplyClick()
{
    // The record is updated before the callback, which can therefore read it through Colors(). The
    // dialog stays open.
    ReadControls(resultColors);
    if (OnApply)
        OnApply(*this);
}
