/*
 * Builds the insert and overlay window, turns what is typed or dragged into frame counts, and runs
 * a preview through two callbacks. Positions and lengths are kept in frames; the unit shown
 * matters only where an edit is read or written. A change of position, gap or mode leads to
 * GraphPanelResize, which works out the total length, decides through UpdateOk which buttons are
 * usable, and lays out the bars and the needle. Preview starts and stops go through single-shot
 * timers, so the callbacks run shortly after the change that caused them. The owner should set the
 * frequency, buffer sizes and callbacks before showing the window.
 */
#include "editor/ArvEditorDlgInsOvl.h"

#include "controls/NamedComponent.h"
#include "controls/WindowOnScreen.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxSpinEdit.h"
#include "editor/InsOvlRoutines.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "foundation/ArvUtils.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr const char* Section = "EditorDlgInsOvl";
constexpr int GraphMargin = 8;
constexpr int RowHeight = 18;
// Delay between the preview button changing and the callback. A quick restart waits twice as long,
// 110 ms, so that the stop at 55 ms comes before the new start.
constexpr int PreviewTimerMs = 55;
// Wait after a typed change: each further change starts the second anew, so the preview does not
// restart at every key.
constexpr int SlowRestartMs = 1000;

// The style rule has no selector, so it also reaches the label lying inside the bar.
QWidget* Bar(QWidget* aParent, const char* aName, const char* aColor)
{
    QWidget* bar = NamedComponent(new QWidget(aParent), aName);
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral("background-color: %1;").arg(QLatin1String(aColor)));
    return bar;
}

// The upper limit is wide open because the same edit holds milliseconds or samples. Whether the
// gaps fit the source is judged in UpdateOk, not here.
TVclxSpinEdit* GapEdit(QWidget* aParent, const char* aName)
{
    TVclxSpinEdit* edit = NamedComponent(new TVclxSpinEdit(aParent), aName);
    edit->SetMinValue(0);
    edit->SetMaxValue(std::numeric_limits<int>::max());
    edit->SetIncrement(100);
    edit->SetValue(1000);
    return edit;
}

}   // namespace

// Order matters here: the components come first, then the texts and stored settings, then the
// first layout, and the signals last, so that no handler runs on a half-built window.
TWavEditorDlgInsOvl::TWavEditorDlgInsOvl(QWidget* aOwner)
    : QDialog(aOwner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("WavEditorDlgInsOvl"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    // Radio buttons exclude each other within one parent. The mode pair sits in ModePanel and the
    // mix pair in OverlayPanel, so a choice in one leaves the other alone.
    ui.ModePanel = NamedComponent(new QWidget(this), "ModePanel");
    auto* modeLayout = new QHBoxLayout(ui.ModePanel);
    ui.rbInsertFadeData =
        NamedComponent(new QRadioButton(QStringLiteral("#rbInsertFadeData"), ui.ModePanel), "rbInsertFadeData");
    ui.rbOverlayFadeData =
        NamedComponent(new QRadioButton(QStringLiteral("#rbOverlayFadeData"), ui.ModePanel), "rbOverlayFadeData");
    ui.rbInsertFadeData->setChecked(true);
    modeLayout->addWidget(ui.rbInsertFadeData);
    modeLayout->addWidget(ui.rbOverlayFadeData);
    layout->addWidget(ui.ModePanel);

    ui.ParamPanel = NamedComponent(new QWidget(this), "ParamPanel");
    auto* grid = new QGridLayout(ui.ParamPanel);
    ui.lblPosition = NamedComponent(new QLabel(ui.ParamPanel), "lblPosition");
    ui.edPos = NamedComponent(new QLineEdit(ui.ParamPanel), "edPos");
    ui.edPos->setMaxLength(10);
    ui.lblPosUnit = NamedComponent(new QLabel(ui.ParamPanel), "lblPosUnit");
    ui.sedTopGap = GapEdit(ui.ParamPanel, "sedTopGap");
    ui.lblTopGapUnit = NamedComponent(new QLabel(ui.ParamPanel), "lblTopGapUnit");
    ui.sedEndGap = GapEdit(ui.ParamPanel, "sedEndGap");
    ui.lblEndGapUnit = NamedComponent(new QLabel(ui.ParamPanel), "lblEndGapUnit");
    ui.cbFadeLog = NamedComponent(new QCheckBox(QStringLiteral("#cbFadeLog"), ui.ParamPanel), "cbFadeLog");
    grid->addWidget(ui.lblPosition, 0, 0);
    grid->addWidget(ui.edPos, 0, 1);
    grid->addWidget(ui.lblPosUnit, 0, 2);
    grid->addWidget(NamedComponent(new QLabel(QStringLiteral("#lblTopGap"), ui.ParamPanel), "lblTopGap"), 1, 0);
    grid->addWidget(ui.sedTopGap, 1, 1);
    grid->addWidget(ui.lblTopGapUnit, 1, 2);
    grid->addWidget(NamedComponent(new QLabel(QStringLiteral("#lblEndGap"), ui.ParamPanel), "lblEndGap"), 2, 0);
    grid->addWidget(ui.sedEndGap, 2, 1);
    grid->addWidget(ui.lblEndGapUnit, 2, 2);
    grid->addWidget(ui.cbFadeLog, 3, 0, 1, 3);

    ui.OverlayPanel = NamedComponent(new QWidget(ui.ParamPanel), "OverlayPanel");
    auto* overlayGrid = new QGridLayout(ui.OverlayPanel);
    overlayGrid->setContentsMargins(0, 0, 0, 0);
    ui.sedOverlayVolume = NamedComponent(new TVclxSpinEdit(ui.OverlayPanel), "sedOverlayVolume");
    ui.lblOverlayVolumeUnit = NamedComponent(new QLabel(ui.OverlayPanel), "lblOverlayVolumeUnit");
    ui.cbOverlayFileMakeLonger = NamedComponent(
        new QCheckBox(QStringLiteral("#cbOverlayFileMakeLonger"), ui.OverlayPanel), "cbOverlayFileMakeLonger");
    ui.cbOverlayFileMakeLonger->setChecked(true);
    ui.rbOverlayMix =
        NamedComponent(new QRadioButton(QStringLiteral("#rbOverlayMix"), ui.OverlayPanel), "rbOverlayMix");
    ui.rbOverlayCrossFade =
        NamedComponent(new QRadioButton(QStringLiteral("#rbOverlayCrossFade"), ui.OverlayPanel), "rbOverlayCrossFade");
    ui.rbOverlayMix->setChecked(true);
    ui.cbMixLeftChannel =
        NamedComponent(new QCheckBox(QStringLiteral("#cbMixLeftChannel"), ui.OverlayPanel), "cbMixLeftChannel");
    ui.cbMixRightChannel =
        NamedComponent(new QCheckBox(QStringLiteral("#cbMixRightChannel"), ui.OverlayPanel), "cbMixRightChannel");
    ui.cbMixStereoToMonoChannel = NamedComponent(
        new QCheckBox(QStringLiteral("#cbMixStereoToMonoChannel"), ui.OverlayPanel), "cbMixStereoToMonoChannel");
    overlayGrid->addWidget(
        NamedComponent(new QLabel(QStringLiteral("#lblOverlayVolume"), ui.OverlayPanel), "lblOverlayVolume"), 0, 0);
    overlayGrid->addWidget(ui.sedOverlayVolume, 0, 1);
    overlayGrid->addWidget(ui.lblOverlayVolumeUnit, 0, 2);
    overlayGrid->addWidget(ui.cbOverlayFileMakeLonger, 1, 0, 1, 3);
    overlayGrid->addWidget(ui.rbOverlayMix, 2, 0);
    overlayGrid->addWidget(ui.rbOverlayCrossFade, 2, 1, 1, 2);
    overlayGrid->addWidget(ui.cbMixLeftChannel, 3, 0);
    overlayGrid->addWidget(ui.cbMixRightChannel, 3, 1, 1, 2);
    overlayGrid->addWidget(ui.cbMixStereoToMonoChannel, 4, 0, 1, 3);
    grid->addWidget(ui.OverlayPanel, 4, 0, 1, 3);
    layout->addWidget(ui.ParamPanel);

    ui.GraphPanel = NamedComponent(new QWidget(this), "GraphPanel");
    // The bars have no layout and are placed by hand. Five rows of 18 make 90 pixels: bars in rows
    // 0 to 3, the last ending at 2 + 3 * 18 + 16 = 72, and the needle's label in the 18 below.
    ui.GraphPanel->setMinimumSize(400, 5 * RowHeight);
    ui.lblPosition2 = NamedComponent(new QLabel(this), "lblPosition2");
    layout->addWidget(ui.lblPosition2);
    layout->addWidget(ui.GraphPanel, 1);
    ui.TopPanel = Bar(ui.GraphPanel, "TopPanel", "#7aa7d8");
    ui.TopLabelCaption = NamedComponent(new QLabel(ui.TopPanel), "TopLabelCaption");
    ui.InsPanel = Bar(ui.GraphPanel, "InsPanel", "#e0b050");
    ui.InsLabel = NamedComponent(new QLabel(ui.InsPanel), "InsLabel");
    ui.OvlTopPanel1 = Bar(ui.GraphPanel, "OvlTopPanel1", "#c08030");
    ui.OvlTopPanel2 = Bar(ui.GraphPanel, "OvlTopPanel2", "#c08030");
    ui.EndPanel = Bar(ui.GraphPanel, "EndPanel", "#7aa7d8");
    ui.EndLabelCaption = NamedComponent(new QLabel(ui.EndPanel), "EndLabelCaption");
    ui.NeedlePanel = Bar(ui.GraphPanel, "NeedlePanel", "#d03030");
    ui.lblNeedle = NamedComponent(new QLabel(ui.GraphPanel), "lblNeedle");
    // The labels cover parts of their bars and are therefore watched too. The needle and its label
    // are left out: they ignore mouse presses, which Qt then passes on to GraphPanel.
    for (QWidget* w : {static_cast<QWidget*>(ui.GraphPanel), ui.TopPanel, static_cast<QWidget*>(ui.TopLabelCaption),
                       ui.InsPanel, static_cast<QWidget*>(ui.InsLabel), ui.OvlTopPanel1, ui.OvlTopPanel2, ui.EndPanel,
                       static_cast<QWidget*>(ui.EndLabelCaption)})
        w->installEventFilter(this);
    ui.lblError = NamedComponent(new QLabel(QStringLiteral("#ErrInsertGapTooLarge"), this), "lblError");
    ui.lblError->setStyleSheet(QStringLiteral("color: #c00000;"));
    ui.lblError->hide();
    layout->addWidget(ui.lblError);

    auto* buttons = new QHBoxLayout;
    ui.BtnPreview = NamedComponent(new QPushButton(QStringLiteral("#BtnPreview"), this), "BtnPreview");
    ui.BtnPreview->setCheckable(true);
    ui.BtnOk = NamedComponent(new QPushButton(this), "BtnOk");
    ui.BtnOk->setDefault(true);
    ui.BtnCancel = NamedComponent(new QPushButton(QStringLiteral("#BtnCancel"), this), "BtnCancel");
    buttons->addWidget(ui.BtnPreview);
    buttons->addStretch();
    buttons->addWidget(ui.BtnOk);
    buttons->addWidget(ui.BtnCancel);
    layout->addLayout(buttons);

    ui.StartPreviewTimer = NamedComponent(new QTimer(this), "StartPreviewTimer");
    ui.StopPreviewTimer = NamedComponent(new QTimer(this), "StopPreviewTimer");
    ui.StartPreviewExTimer = NamedComponent(new QTimer(this), "StartPreviewExTimer");
    for (QTimer* t : {ui.StartPreviewTimer, ui.StopPreviewTimer, ui.StartPreviewExTimer})
        t->setSingleShot(true);
    ui.StartPreviewTimer->setInterval(PreviewTimerMs);
    ui.StopPreviewTimer->setInterval(PreviewTimerMs);

    Texts = new TTxtRscAdapter(this, "arveditordlginsovl.txr");
    ReadSettings();
    // Needs Texts for the captions and the stored gaps for the graph, hence after both.
    ApplyOverlayMode(false);

    connect(ui.rbInsertFadeData, &QRadioButton::clicked, this, [this] { ApplyOverlayMode(false); });
    connect(ui.rbOverlayFadeData, &QRadioButton::clicked, this, [this] { ApplyOverlayMode(true); });
    // textEdited fires for typing only, so a position written by ShowPosition does not come back
    // as input.
    connect(ui.edPos, &QLineEdit::textEdited, this, &TWavEditorDlgInsOvl::edPosChange);
    connect(ui.sedTopGap, &QLineEdit::textChanged, this, &TWavEditorDlgInsOvl::GapChange);
    connect(ui.sedEndGap, &QLineEdit::textChanged, this, &TWavEditorDlgInsOvl::GapChange);
    connect(ui.sedOverlayVolume, &QLineEdit::textEdited, this, [this] { RestartPreview(previewNeedle, false); });
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{ui.cbFadeLog, ui.cbOverlayFileMakeLonger,
                                                                      ui.rbOverlayMix, ui.rbOverlayCrossFade})
        connect(b, &QAbstractButton::clicked, this, [this] {
            GraphPanelResize();
            RestartPreview(previewNeedle, true);
        });
    // toggled also fires when code changes the button. StopPreview relies on that; the restart
    // methods block it and do the work themselves.
    connect(ui.BtnPreview, &QPushButton::toggled, this, &TWavEditorDlgInsOvl::BtnPreviewClick);
    connect(ui.BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui.BtnCancel, &QPushButton::clicked, this, &TWavEditorDlgInsOvl::reject);
    connect(ui.StartPreviewTimer, &QTimer::timeout, this, [this] {
        if (OnStartPreview)
            OnStartPreview();
    });
    connect(ui.StopPreviewTimer, &QTimer::timeout, this, &TWavEditorDlgInsOvl::StopPreviewTimerTimer);
    connect(ui.StartPreviewExTimer, &QTimer::timeout, this, &TWavEditorDlgInsOvl::StartPreviewExTimerTimer);
}

TWavEditorDlgInsOvl::~TWavEditorDlgInsOvl() = default;

void TWavEditorDlgInsOvl::ReadSettings()
{
    const TIniFile ini(ConfigFileName());
    ui.cbFadeLog->setChecked(ini.ReadBool(Section, "FadeLog", true));
    ui.cbOverlayFileMakeLonger->setChecked(ini.ReadBool(Section, "MakeLonger", true));
    ui.sedTopGap->SetValue(ini.ReadInteger(Section, "FadeInTime", 1000));
    ui.sedEndGap->SetValue(ini.ReadInteger(Section, "FadeOutTime", 1000));
    // A stored volume outside 0 to 32767 is brought to the nearer end, so 40000 in the file
    // becomes 32767.
    SetVolumeSpinEdit(*ui.sedOverlayVolume, volumeMode,
                      std::clamp(ini.ReadInteger(Section, "OverlayVolume", 32767), 0, 32767));
    (ini.ReadBool(Section, "OverlayCrossFade", false) ? ui.rbOverlayCrossFade : ui.rbOverlayMix)->setChecked(true);
    ui.cbMixLeftChannel->setChecked(ini.ReadBool(Section, "OverlayLeft", true));
    ui.cbMixRightChannel->setChecked(ini.ReadBool(Section, "OverlayRight", true));
    ui.cbMixStereoToMonoChannel->setChecked(ini.ReadBool(Section, "OverlayMono", false));
}

void TWavEditorDlgInsOvl::SaveSettings()
{
    // One pass over the file for all the keys: it is written once, when the cache goes.
    TCacheIniFile ini(ConfigFileName());
    ini.WriteBool(Section, "FadeLog", ui.cbFadeLog->isChecked());
    ini.WriteBool(Section, "MakeLonger", ui.cbOverlayFileMakeLonger->isChecked());
    ini.WriteInteger(Section, "FadeInTime", ui.sedTopGap->Value());
    ini.WriteInteger(Section, "FadeOutTime", ui.sedEndGap->Value());
    ini.WriteInteger(Section, "OverlayVolume", OverlayVolume());
    ini.WriteBool(Section, "OverlayCrossFade", ui.rbOverlayCrossFade->isChecked());
    ini.WriteBool(Section, "OverlayLeft", ui.cbMixLeftChannel->isChecked());
    ini.WriteBool(Section, "OverlayRight", ui.cbMixRightChannel->isChecked());
    ini.WriteBool(Section, "OverlayMono", ui.cbMixStereoToMonoChannel->isChecked());
    // The update is asked for explicitly because its result is needed to tell the user about a
    // failure.
    if (!ini.UpdateFile())
        ShowSettingsNotWritten(this, windowTitle(), ConfigFileName());
}

// The frequency turns milliseconds into frames; while it is 0, gaps in milliseconds count as 0
// frames. Only the position text is renewed here, the graph at the next layout.
void TWavEditorDlgInsOvl::SetFrequency(int aFrequency)
{
    frequency = aFrequency;
    ShowPosition();
}

// Both bars get the title because an insertion shows the document in two pieces, before and after
// the source.
void TWavEditorDlgInsOvl::SetWavTitle(const QString& aTitle)
{
    ui.TopLabelCaption->setText(aTitle);
    ui.EndLabelCaption->setText(aTitle);
}

void TWavEditorDlgInsOvl::SetInsTitle(const QString& aTitle) { ui.InsPanel->setToolTip(aTitle); }

// WavBufSize, the frequency and the sample mode must be set before, as the check uses them. A
// negative frame becomes 0; one too far right is kept but marked invalid, which disables BtnOk.
void TWavEditorDlgInsOvl::SetInsPosition(int64_t aFrame)
{
    insPosition = std::max<int64_t>(aFrame, 0);
    // A cursor closer to the end than the fade-in is long is no place to start.
    positionValid = insPosition <= WavBufSize - TopGap();
    ShowPosition();
    GraphPanelResize();
}

void TWavEditorDlgInsOvl::SetSampleMode(bool aSampleMode)
{
    const bool changed = aSampleMode != sampleMode;
    sampleMode = aSampleMode;
    const QString gapUnit = Texts->Text(aSampleMode ? "Samples" : "Milliseconds");
    ui.lblPosUnit->setText(Texts->Text(aSampleMode ? "Samples" : "Time"));
    ui.lblTopGapUnit->setText(gapUnit);
    ui.lblEndGapUnit->setText(gapUnit);
    // Without a frequency there is nothing to convert by, and the division would be by zero. At
    // 44100 Hz, 1000 ms becomes 44100 samples, and 44100 samples become 1000 ms again.
    if (changed && frequency > 0) {
        const auto convert = [&](TVclxSpinEdit* aEdit) {
            const double v = aEdit->Value();
            SetGapSilently(aEdit, int(std::lrint(aSampleMode ? v / 1000 * frequency : v / frequency * 1000)));
        };
        // The values shown are in the other unit until now.
        convert(ui.sedTopGap);
        convert(ui.sedEndGap);
    }
    ShowPosition();
    GraphPanelResize();
}

// Keeps GapChange out while the unit changes. After the first of the two conversions one edit is
// in the new unit and the other still in the old, and a check then could move the position for no
// reason.
void TWavEditorDlgInsOvl::SetGapSilently(TVclxSpinEdit* aEdit, int aValue)
{
    settingGaps = true;
    aEdit->SetValue(aValue);
    settingGaps = false;
}

// canChangeMode is remembered because a preview disables ModePanel too, and StopPreviewTimerTimer
// must restore this state rather than simply enable it.
void TWavEditorDlgInsOvl::SetCanChangeOverlayMode(bool aCan)
{
    canChangeMode = aCan;
    ui.ModePanel->setEnabled(aCan);
    ui.rbInsertFadeData->setEnabled(aCan);
    ui.rbOverlayFadeData->setEnabled(aCan);
}

// Setting a radio button from code does not emit clicked, so the mode has to be applied here as
// well.
void TWavEditorDlgInsOvl::SetOverlayMode(bool aOverlay)
{
    (aOverlay ? ui.rbOverlayFadeData : ui.rbInsertFadeData)->setChecked(true);
    ApplyOverlayMode(aOverlay);
}

// An overlay does not split the document: TopPanel then shows its whole length and EndPanel is
// hidden. The layout comes last since the total length and the gap check depend on overlayMode.
void TWavEditorDlgInsOvl::ApplyOverlayMode(bool aOverlay)
{
    overlayMode = aOverlay;
    ui.EndPanel->setVisible(!aOverlay);
    setWindowTitle(Texts->Text(aOverlay ? "OverlayCaption" : "InsertCaption"));
    ui.lblPosition->setText(Texts->Text(aOverlay ? "OverlayPosition" : "InsertPosition"));
    ui.BtnOk->setText(Texts->Text(aOverlay ? "ExecuteOverlay" : "ExecuteInsertion"));
    ui.OverlayPanel->setVisible(aOverlay);
    ui.lblPosition2->setText(ui.lblPosition->text());
    GraphPanelResize();
}

bool TWavEditorDlgInsOvl::OverlayFileMakeLonger() const { return ui.cbOverlayFileMakeLonger->isChecked(); }

int TWavEditorDlgInsOvl::OverlayVolume() const
{
    return std::max(VolumeOfShown(ui.sedOverlayVolume->Value(), volumeMode), 0);
}

void TWavEditorDlgInsOvl::SetOverlayVolumeMode(TVolumeMode aMode)
{
    // This call takes the mode in which the edit still shows its value, so it must come before
    // volumeMode changes.
    GetVolumeSpinEdit(*ui.sedOverlayVolume, volumeMode);
    volumeMode = aMode;
    SetVolumeSpinEdit(*ui.sedOverlayVolume, aMode, -1);
    ui.lblOverlayVolumeUnit->setText(aMode == volDB ? QStringLiteral("dB") : QStringLiteral("%"));
}

bool TWavEditorDlgInsOvl::OverlayVolumeCrossFade() const { return ui.rbOverlayCrossFade->isChecked(); }
bool TWavEditorDlgInsOvl::OverlayMono() const { return ui.cbMixStereoToMonoChannel->isChecked(); }
// Channel 0 is the left one; any other number is answered with the right one.
bool TWavEditorDlgInsOvl::MixChannel(int aChannel) const
{
    return (aChannel == 0 ? ui.cbMixLeftChannel : ui.cbMixRightChannel)->isChecked();
}

// The fade-in in frames, whatever the unit shown: 500 ms at 44100 Hz gives 22050.
int64_t TWavEditorDlgInsOvl::TopGap() const
{
    return sampleMode ? ui.sedTopGap->Value() : std::llround(ui.sedTopGap->Value() / 1000.0 * frequency);
}

int64_t TWavEditorDlgInsOvl::EndGap() const
{
    return sampleMode ? ui.sedEndGap->Value() : std::llround(ui.sedEndGap->Value() / 1000.0 * frequency);
}

bool TWavEditorDlgInsOvl::FadeLog() const { return ui.cbFadeLog->isChecked(); }

// Milliseconds are rounded down, so the text is coarser than the frame: at 44100 Hz frame 100
// shows as 2 ms, which read back would be frame 88. insPosition therefore stays the exact value
// and is not reread from its own text.
QString TWavEditorDlgInsOvl::PositionText(int64_t aFrame) const
{
    if (sampleMode || frequency <= 0)
        return QString::number(aFrame);
    return QString::fromStdString(FormatMinSecMs(aFrame * 1000 / frequency));
}

void TWavEditorDlgInsOvl::ShowPosition()
{
    const QSignalBlocker quiet(ui.edPos);
    ui.edPos->setText(PositionText(insPosition));
}

// Takes over the typed position only if it can be read and leaves room for the fade-in; at 44100
// Hz, 1500 ms becomes frame 66150. Otherwise the last good insPosition stays, the text is left for
// the user to finish, and BtnOk is disabled.
void TWavEditorDlgInsOvl::edPosChange()
{
    const std::string text = ui.edPos->text().trimmed().toStdString();
    int64_t frame = -1;
    if (sampleMode) {
        bool ok = false;
        const qlonglong v = ui.edPos->text().trimmed().toLongLong(&ok);
        frame = ok ? v : -1;
    } else if (const int32_t ms = ParseMinSecMs(text); ms >= 0) {
        frame = std::llround(double(ms) / 1000 * frequency);
    }
    positionValid = frame >= 0 && frame <= WavBufSize - TopGap();
    if (positionValid) {
        insPosition = frame;
        GraphPanelResize();
        RestartPreview(previewNeedle, false);
    }
    UpdateOk();
}

void TWavEditorDlgInsOvl::GapChange()
{
    // Changes made before the window is visible are ignored; showEvent lays out the graph with the
    // final values.
    if (settingGaps || !isVisible())
        return;
    // A longer fade-in can push the position back: with 100000 frames and a fade-in of 30000 the
    // limit is 70000, so a position of 80000 moves there. An unreadable typed position is replaced
    // by the last good one at the same time.
    const int64_t limit = std::max<int64_t>(WavBufSize - TopGap(), 0);
    if (insPosition > limit || !positionValid) {
        insPosition = std::min(insPosition, limit);
        ShowPosition();
    }
    positionValid = true;
    GraphPanelResize();
    RestartPreview(previewNeedle, false);
}

// The gaps must fit into the source: 30000 frames with fades of 5000 and 4000 leave 21000. If the
// fades use up the source exactly, 0 is left, which passes for an overlay but not for an
// insertion.
void TWavEditorDlgInsOvl::UpdateOk()
{
    const int64_t effective = InsBufSize - EndGap() - TopGap();
    // Inserting needs at least one frame between the fades; an overlay may be all fade.
    const bool gapsFit = effective >= (overlayMode ? 0 : 1);
    ui.lblError->setVisible(!gapsFit);
    // The preview button stays disabled while a stop or restart is still due, so a click cannot
    // come between the two.
    ui.BtnPreview->setEnabled(gapsFit && !ui.StopPreviewTimer->isActive() && !ui.StartPreviewExTimer->isActive());
    ui.BtnOk->setEnabled(gapsFit && positionValid && !ui.BtnPreview->isChecked());
}

int TWavEditorDlgInsOvl::GraphWidth() const
{
    return ui.GraphPanel->width() - (ui.GraphPanel->width() < 26 ? 10 : 2 * GraphMargin);
}

// The reverse of the layout's scaling: with 384 usable pixels for 384000 frames, x = 200 is 192
// pixels past the margin and gives frame 192000. Points left of the margin give 0.
int64_t TWavEditorDlgInsOvl::GraphFrame(int aX) const
{
    const int w = GraphWidth();
    return std::max<int64_t>(std::llround(double(aX - GraphMargin) / w * double(totalSize)), 0);
}

// Recomputes the total length from the current edits and places everything by it. GraphFrame,
// ShowNeedle and the drag in eventFilter use the totalSize left here, so a change that affects
// lengths must come through this method before they run.
void TWavEditorDlgInsOvl::GraphPanelResize()
{
    const int64_t length = InsBufSize, top = TopGap(), end = EndGap();
    const int64_t s = insPosition;
    if (overlayMode) {
        totalSize = WavBufSize;
        if (OverlayFileMakeLonger())
            totalSize = std::max(totalSize, s + length);
    } else {
        TInsOvlSettings settings;
        settings.Position = s;
        settings.TopGap = top;
        settings.EndGap = end;
        totalSize = std::max(WavBufSize + std::max<int64_t>(PlanInsert(WavBufSize, length, settings).Inserted(), 0),
                             s + length);
    }
    UpdateOk();
    const int w = GraphWidth();
    const double scale = totalSize > 0 ? double(w) / double(totalSize) : 0;
    const auto x = [&](int64_t aFrame) { return GraphMargin + int(std::lrint(double(aFrame) * scale)); };
    // Both edges are rounded separately and the width is their difference, so bars that meet at a
    // frame also meet on the screen. The width is at least 1 pixel, even for a gap of 0.
    const auto place = [&](QWidget* aBar, int64_t aFrom, int64_t aFrames, int aRow) {
        aBar->setGeometry(x(aFrom), 2 + aRow * RowHeight, std::max(x(aFrom + aFrames) - x(aFrom), 1), RowHeight - 2);
    };
    // Insertion example: document 100000, position 20000, source 30000, fades 5000 and 4000.
    // TopPanel covers 0 to 25000, InsPanel 20000 to 50000, and EndPanel takes the remaining 75000
    // frames from 46000 to 121000. The overlaps are the two fades, drawn in row 2.
    place(ui.TopPanel, 0, overlayMode ? WavBufSize : s + top, 0);
    place(ui.InsPanel, s, length, 1);
    place(ui.OvlTopPanel1, s, top, 2);
    place(ui.OvlTopPanel2, s + length - end, end, 2);
    place(ui.EndPanel, s + length - end, WavBufSize - top - s, 3);
    ui.TopLabelCaption->setGeometry(2, 0, ui.TopPanel->width(), RowHeight - 2);
    ui.EndLabelCaption->setGeometry(2, 0, ui.EndPanel->width(), RowHeight - 2);
    ui.InsLabel->setText(PositionText(s) + ' ' + Texts->Text(overlayMode ? "overlay" : "insertion"));
    ui.InsLabel->setGeometry(2, 0, std::max(ui.InsPanel->width(), ui.InsLabel->sizeHint().width()), RowHeight - 2);
    ShowNeedle();
}

void TWavEditorDlgInsOvl::SetPreviewNeedle(int64_t aFrame)
{
    previewNeedle = std::max<int64_t>(aFrame, 0);
    ShowNeedle();
}

void TWavEditorDlgInsOvl::ShowNeedle()
{
    const int w = GraphWidth();
    const double scale = totalSize > 0 ? double(w) / double(totalSize) : 0;
    const int x = GraphMargin + int(std::lrint(double(previewNeedle) * scale));
    ui.NeedlePanel->setGeometry(x, 0, 1, ui.GraphPanel->height());
    // The needle shares its parent with the bars and would otherwise be hidden behind them.
    ui.NeedlePanel->raise();
    ui.lblNeedle->setText(PositionText(previewNeedle));
    const int labelWidth = ui.lblNeedle->sizeHint().width();
    // The label stands right of the needle if it fits. In a panel 400 wide with a label of 50, x =
    // 347 just fits; at x = 348 it moves to the left side, to 295.
    const int labelX = x + 3 + labelWidth <= ui.GraphPanel->width() ? x + 3 : x - 3 - labelWidth;
    ui.lblNeedle->setGeometry(labelX, ui.GraphPanel->height() - RowHeight, labelWidth, RowHeight);
}

// A press on the source bar starts a drag; a press elsewhere on the graph sets the needle. During
// the drag only the bar moves, and the position is set on release.
bool TWavEditorDlgInsOvl::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == ui.GraphPanel && aEvent->type() == QEvent::Resize) {
        GraphPanelResize();
        // The event is only observed, so the panel still has to receive it.
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(aWatched);
    const bool onSource = aWatched == ui.InsPanel || aWatched == ui.InsLabel;
    switch (aEvent->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(aEvent);
        // Event positions are relative to the watched widget, and the source bar moves during a
        // drag. In GraphPanel coordinates the distance dragged stays right.
        const int x = widget->mapTo(ui.GraphPanel, mouse->position().toPoint()).x();
        if (onSource) {
            dragStartX = x;
            dragStartLeft = ui.InsPanel->x();
            return true;
        }
        if (GraphWidth() >= 10) {
            SetPreviewNeedle(GraphFrame(x));
            RestartPreview(previewNeedle, true);
        }
        return true;
    }
    case QEvent::MouseMove:
        if (onSource && dragStartX >= 0) {
            const int x = widget->mapTo(ui.GraphPanel, static_cast<QMouseEvent*>(aEvent)->position().toPoint()).x();
            ui.InsPanel->move(std::max(dragStartLeft + x - dragStartX, GraphMargin), ui.InsPanel->y());
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (onSource && dragStartX >= 0) {
            dragStartX = -1;
            const int w = GraphWidth();
            // Turns the bar's left edge back into a frame: dropped at x = 104 with 384 pixels for
            // 384000 frames, it gives (104 - 8) / 384 * 384000 = 96000. The next line limits this
            // so the fade-in fits, and the new layout puts the bar at the accepted position.
            const double at = double(std::min(w, ui.InsPanel->x() - GraphMargin)) / w * double(totalSize);
            SetInsPosition(std::min<int64_t>(std::llround(at), std::max<int64_t>(WavBufSize - TopGap(), 0)));
            RestartPreview(previewNeedle, true);
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(aWatched, aEvent);
}

// A stop that is still due counts as running, since OnStopPreview has not been called yet.
// StartPreviewTimer needs no check: BtnPreview is down while it runs.
bool TWavEditorDlgInsOvl::PreviewRunningOrPending() const
{
    return ui.BtnPreview->isChecked() || ui.StartPreviewExTimer->isActive() || ui.StopPreviewTimer->isActive();
}

// The panels are disabled during a preview but the graph is not, so a click or drag there can
// restart it. Releasing the button within 55 ms cancels the start yet still calls OnStopPreview,
// so that callback must cope with no start before it.
void TWavEditorDlgInsOvl::BtnPreviewClick(bool aDown)
{
    if (aDown) {
        ui.ParamPanel->setEnabled(false);
        ui.ModePanel->setEnabled(false);
        ui.BtnOk->setEnabled(false);
        ui.StopPreviewTimer->stop();
        ui.StartPreviewTimer->start();
        return;
    }
    ui.StartPreviewTimer->stop();
    ui.StartPreviewExTimer->stop();
    ui.StopPreviewTimer->start();
}

void TWavEditorDlgInsOvl::StopPreviewTimerTimer()
{
    if (OnStopPreview)
        OnStopPreview();
    ui.ParamPanel->setEnabled(true);
    // Not simply true: the owner may have fixed the mode through SetCanChangeOverlayMode.
    ui.ModePanel->setEnabled(canChangeMode);
    UpdateOk();
}

// Does nothing unless a preview is running or a restart is waiting. A running one is stopped
// first; a waiting one just gets the new needle and its delay starts over.
void TWavEditorDlgInsOvl::RestartPreview(int64_t aNeedle, bool aQuick)
{
    if (ui.BtnPreview->isChecked()) {
        const QSignalBlocker quiet(ui.BtnPreview);
        ui.BtnPreview->setChecked(false);
        // Must come before the restart timer is started below, because it stops that timer.
        BtnPreviewClick(false);
    } else if (!ui.StartPreviewExTimer->isActive()) {
        return;
    }
    ui.BtnPreview->setEnabled(false);
    pendingNeedle = aNeedle;
    ui.StartPreviewExTimer->start(aQuick ? 2 * PreviewTimerMs : SlowRestartMs);
}

// Starts at once instead of through BtnPreviewClick, since the wait is already over; the blocked
// signal avoids a second start. The needle returns to the requested frame even if it has been set
// elsewhere meanwhile.
void TWavEditorDlgInsOvl::StartPreviewExTimerTimer()
{
    ui.BtnPreview->setEnabled(true);
    SetPreviewNeedle(pendingNeedle);
    const QSignalBlocker quiet(ui.BtnPreview);
    ui.BtnPreview->setChecked(true);
    ui.ParamPanel->setEnabled(false);
    ui.ModePanel->setEnabled(false);
    ui.BtnOk->setEnabled(false);
    // A stop still waiting would otherwise end the preview just started.
    ui.StopPreviewTimer->stop();
    if (OnStartPreview)
        OnStartPreview();
}

// Returns before the preview has ended: raising the button starts StopPreviewTimer, and
// OnStopPreview follows from the event loop.
void TWavEditorDlgInsOvl::StopPreview()
{
    ui.StartPreviewExTimer->stop();
    if (ui.BtnPreview->isChecked())
        ui.BtnPreview->setChecked(false);
}

void TWavEditorDlgInsOvl::ShowPreviewFailure(const QString& aDevice, const QString& aWhy)
{
    // Comes before the message because timers go on running while the box is open: the stop is
    // carried out behind it and no waiting restart can fire.
    StopPreview();
    QMessageBox::warning(this, windowTitle(),
                         Texts->Text("PreviewCannotPlay") + " \"" + aDevice + "\":\n" + aWhy + "\n\n" +
                             Texts->Text("ChooseAnotherPlayDevice") + "\n" + QString::fromStdString(ConfigFileName()));
}

// Both accepting and cancelling end here, so the settings are kept even when the user cancels.
void TWavEditorDlgInsOvl::done(int aResult)
{
    SaveSettings();
    QDialog::done(aResult);
}

void TWavEditorDlgInsOvl::reject()
{
    // The first cancel only stops a running or pending preview.
    if (PreviewRunningOrPending()) {
        StopPreview();
        return;
    }
    QDialog::reject();
}

// QDialog::closeEvent calls reject, which finds the stop still due and keeps the window open.
// Closing during a preview thus only stops it, like the first cancel.
void TWavEditorDlgInsOvl::closeEvent(QCloseEvent* aEvent)
{
    StopPreview();
    QDialog::closeEvent(aEvent);
}

void TWavEditorDlgInsOvl::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    PlaceAt(pos());
    // The buffer sizes are plain fields that trigger no layout when set, so the graph is brought
    // up to date here.
    GraphPanelResize();
}

void TWavEditorDlgInsOvl::PlaceAt(const QPoint& aScreenPoint) { PlaceWindowOnScreen(*this, aScreenPoint); }
