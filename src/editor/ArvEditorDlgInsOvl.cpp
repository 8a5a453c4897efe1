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
constexpr int PreviewTimerMs = 55;
constexpr int SlowRestartMs = 1000;

QWidget* Bar(QWidget* aParent, const char* aName, const char* aColor)
{
    QWidget* bar = NamedComponent(new QWidget(aParent), aName);
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral("background-color: %1;").arg(QLatin1String(aColor)));
    return bar;
}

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

TWavEditorDlgInsOvl::TWavEditorDlgInsOvl(QWidget* aOwner)
    : QDialog(aOwner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("WavEditorDlgInsOvl"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    ModePanel = NamedComponent(new QWidget(this), "ModePanel");
    auto* modeLayout = new QHBoxLayout(ModePanel);
    rbInsertFadeData =
        NamedComponent(new QRadioButton(QStringLiteral("#rbInsertFadeData"), ModePanel), "rbInsertFadeData");
    rbOverlayFadeData =
        NamedComponent(new QRadioButton(QStringLiteral("#rbOverlayFadeData"), ModePanel), "rbOverlayFadeData");
    rbInsertFadeData->setChecked(true);
    modeLayout->addWidget(rbInsertFadeData);
    modeLayout->addWidget(rbOverlayFadeData);
    layout->addWidget(ModePanel);

    ParamPanel = NamedComponent(new QWidget(this), "ParamPanel");
    auto* grid = new QGridLayout(ParamPanel);
    lblPosition = NamedComponent(new QLabel(ParamPanel), "lblPosition");
    edPos = NamedComponent(new QLineEdit(ParamPanel), "edPos");
    edPos->setMaxLength(10);
    lblPosUnit = NamedComponent(new QLabel(ParamPanel), "lblPosUnit");
    sedTopGap = GapEdit(ParamPanel, "sedTopGap");
    lblTopGapUnit = NamedComponent(new QLabel(ParamPanel), "lblTopGapUnit");
    sedEndGap = GapEdit(ParamPanel, "sedEndGap");
    lblEndGapUnit = NamedComponent(new QLabel(ParamPanel), "lblEndGapUnit");
    cbFadeLog = NamedComponent(new QCheckBox(QStringLiteral("#cbFadeLog"), ParamPanel), "cbFadeLog");
    grid->addWidget(lblPosition, 0, 0);
    grid->addWidget(edPos, 0, 1);
    grid->addWidget(lblPosUnit, 0, 2);
    grid->addWidget(NamedComponent(new QLabel(QStringLiteral("#lblTopGap"), ParamPanel), "lblTopGap"), 1, 0);
    grid->addWidget(sedTopGap, 1, 1);
    grid->addWidget(lblTopGapUnit, 1, 2);
    grid->addWidget(NamedComponent(new QLabel(QStringLiteral("#lblEndGap"), ParamPanel), "lblEndGap"), 2, 0);
    grid->addWidget(sedEndGap, 2, 1);
    grid->addWidget(lblEndGapUnit, 2, 2);
    grid->addWidget(cbFadeLog, 3, 0, 1, 3);

    OverlayPanel = NamedComponent(new QWidget(ParamPanel), "OverlayPanel");
    auto* overlayGrid = new QGridLayout(OverlayPanel);
    overlayGrid->setContentsMargins(0, 0, 0, 0);
    sedOverlayVolume = NamedComponent(new TVclxSpinEdit(OverlayPanel), "sedOverlayVolume");
    lblOverlayVolumeUnit = NamedComponent(new QLabel(OverlayPanel), "lblOverlayVolumeUnit");
    cbOverlayFileMakeLonger = NamedComponent(new QCheckBox(QStringLiteral("#cbOverlayFileMakeLonger"), OverlayPanel),
                                             "cbOverlayFileMakeLonger");
    cbOverlayFileMakeLonger->setChecked(true);
    rbOverlayMix = NamedComponent(new QRadioButton(QStringLiteral("#rbOverlayMix"), OverlayPanel), "rbOverlayMix");
    rbOverlayCrossFade =
        NamedComponent(new QRadioButton(QStringLiteral("#rbOverlayCrossFade"), OverlayPanel), "rbOverlayCrossFade");
    rbOverlayMix->setChecked(true);
    cbMixLeftChannel =
        NamedComponent(new QCheckBox(QStringLiteral("#cbMixLeftChannel"), OverlayPanel), "cbMixLeftChannel");
    cbMixRightChannel =
        NamedComponent(new QCheckBox(QStringLiteral("#cbMixRightChannel"), OverlayPanel), "cbMixRightChannel");
    cbMixStereoToMonoChannel = NamedComponent(new QCheckBox(QStringLiteral("#cbMixStereoToMonoChannel"), OverlayPanel),
                                              "cbMixStereoToMonoChannel");
    overlayGrid->addWidget(
        NamedComponent(new QLabel(QStringLiteral("#lblOverlayVolume"), OverlayPanel), "lblOverlayVolume"), 0, 0);
    overlayGrid->addWidget(sedOverlayVolume, 0, 1);
    overlayGrid->addWidget(lblOverlayVolumeUnit, 0, 2);
    overlayGrid->addWidget(cbOverlayFileMakeLonger, 1, 0, 1, 3);
    overlayGrid->addWidget(rbOverlayMix, 2, 0);
    overlayGrid->addWidget(rbOverlayCrossFade, 2, 1, 1, 2);
    overlayGrid->addWidget(cbMixLeftChannel, 3, 0);
    overlayGrid->addWidget(cbMixRightChannel, 3, 1, 1, 2);
    overlayGrid->addWidget(cbMixStereoToMonoChannel, 4, 0, 1, 3);
    grid->addWidget(OverlayPanel, 4, 0, 1, 3);
    layout->addWidget(ParamPanel);

    GraphPanel = NamedComponent(new QWidget(this), "GraphPanel");
    GraphPanel->setMinimumSize(400, 5 * RowHeight);
    lblPosition2 = NamedComponent(new QLabel(this), "lblPosition2");
    layout->addWidget(lblPosition2);
    layout->addWidget(GraphPanel, 1);
    TopPanel = Bar(GraphPanel, "TopPanel", "#7aa7d8");
    TopLabelCaption = NamedComponent(new QLabel(TopPanel), "TopLabelCaption");
    InsPanel = Bar(GraphPanel, "InsPanel", "#e0b050");
    InsLabel = NamedComponent(new QLabel(InsPanel), "InsLabel");
    OvlTopPanel1 = Bar(GraphPanel, "OvlTopPanel1", "#c08030");
    OvlTopPanel2 = Bar(GraphPanel, "OvlTopPanel2", "#c08030");
    EndPanel = Bar(GraphPanel, "EndPanel", "#7aa7d8");
    EndLabelCaption = NamedComponent(new QLabel(EndPanel), "EndLabelCaption");
    NeedlePanel = Bar(GraphPanel, "NeedlePanel", "#d03030");
    lblNeedle = NamedComponent(new QLabel(GraphPanel), "lblNeedle");
    for (QWidget* w : {static_cast<QWidget*>(GraphPanel), TopPanel, static_cast<QWidget*>(TopLabelCaption), InsPanel,
                       static_cast<QWidget*>(InsLabel), OvlTopPanel1, OvlTopPanel2, EndPanel,
                       static_cast<QWidget*>(EndLabelCaption)})
        w->installEventFilter(this);
    lblError = NamedComponent(new QLabel(QStringLiteral("#ErrInsertGapTooLarge"), this), "lblError");
    lblError->setStyleSheet(QStringLiteral("color: #c00000;"));
    lblError->hide();
    layout->addWidget(lblError);

    auto* buttons = new QHBoxLayout;
    BtnPreview = NamedComponent(new QPushButton(QStringLiteral("#BtnPreview"), this), "BtnPreview");
    BtnPreview->setCheckable(true);
    BtnOk = NamedComponent(new QPushButton(this), "BtnOk");
    BtnOk->setDefault(true);
    BtnCancel = NamedComponent(new QPushButton(QStringLiteral("#BtnCancel"), this), "BtnCancel");
    buttons->addWidget(BtnPreview);
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);

    StartPreviewTimer = NamedComponent(new QTimer(this), "StartPreviewTimer");
    StopPreviewTimer = NamedComponent(new QTimer(this), "StopPreviewTimer");
    StartPreviewExTimer = NamedComponent(new QTimer(this), "StartPreviewExTimer");
    for (QTimer* t : {StartPreviewTimer, StopPreviewTimer, StartPreviewExTimer})
        t->setSingleShot(true);
    StartPreviewTimer->setInterval(PreviewTimerMs);
    StopPreviewTimer->setInterval(PreviewTimerMs);

    Texts = new TTxtRscAdapter(this, "arveditordlginsovl.txr");
    ReadSettings();
    ApplyOverlayMode(false);

    connect(rbInsertFadeData, &QRadioButton::clicked, this, [this] { ApplyOverlayMode(false); });
    connect(rbOverlayFadeData, &QRadioButton::clicked, this, [this] { ApplyOverlayMode(true); });
    connect(edPos, &QLineEdit::textEdited, this, &TWavEditorDlgInsOvl::edPosChange);
    connect(sedTopGap, &QLineEdit::textChanged, this, &TWavEditorDlgInsOvl::GapChange);
    connect(sedEndGap, &QLineEdit::textChanged, this, &TWavEditorDlgInsOvl::GapChange);
    connect(sedOverlayVolume, &QLineEdit::textEdited, this, [this] { RestartPreview(previewNeedle, false); });
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{cbFadeLog, cbOverlayFileMakeLonger, rbOverlayMix, rbOverlayCrossFade})
        connect(b, &QAbstractButton::clicked, this, [this] {
            GraphPanelResize();
            RestartPreview(previewNeedle, true);
        });
    connect(BtnPreview, &QPushButton::toggled, this, &TWavEditorDlgInsOvl::BtnPreviewClick);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &TWavEditorDlgInsOvl::reject);
    connect(StartPreviewTimer, &QTimer::timeout, this, [this] {
        if (OnStartPreview)
            OnStartPreview();
    });
    connect(StopPreviewTimer, &QTimer::timeout, this, &TWavEditorDlgInsOvl::StopPreviewTimerTimer);
    connect(StartPreviewExTimer, &QTimer::timeout, this, &TWavEditorDlgInsOvl::StartPreviewExTimerTimer);
}

TWavEditorDlgInsOvl::~TWavEditorDlgInsOvl() = default;

void TWavEditorDlgInsOvl::ReadSettings()
{
    const TIniFile ini(ConfigFileName());
    cbFadeLog->setChecked(ini.ReadBool(Section, "FadeLog", true));
    cbOverlayFileMakeLonger->setChecked(ini.ReadBool(Section, "MakeLonger", true));
    sedTopGap->SetValue(ini.ReadInteger(Section, "FadeInTime", 1000));
    sedEndGap->SetValue(ini.ReadInteger(Section, "FadeOutTime", 1000));
    SetVolumeSpinEdit(*sedOverlayVolume, volumeMode,
                      std::clamp(ini.ReadInteger(Section, "OverlayVolume", 32767), 0, 32767));
    (ini.ReadBool(Section, "OverlayCrossFade", false) ? rbOverlayCrossFade : rbOverlayMix)->setChecked(true);
    cbMixLeftChannel->setChecked(ini.ReadBool(Section, "OverlayLeft", true));
    cbMixRightChannel->setChecked(ini.ReadBool(Section, "OverlayRight", true));
    cbMixStereoToMonoChannel->setChecked(ini.ReadBool(Section, "OverlayMono", false));
}

void TWavEditorDlgInsOvl::SaveSettings()
{
    // One pass over the file for all the keys: it is written once, when the cache goes.
    TCacheIniFile ini(ConfigFileName());
    ini.WriteBool(Section, "FadeLog", cbFadeLog->isChecked());
    ini.WriteBool(Section, "MakeLonger", cbOverlayFileMakeLonger->isChecked());
    ini.WriteInteger(Section, "FadeInTime", sedTopGap->Value());
    ini.WriteInteger(Section, "FadeOutTime", sedEndGap->Value());
    ini.WriteInteger(Section, "OverlayVolume", OverlayVolume());
    ini.WriteBool(Section, "OverlayCrossFade", rbOverlayCrossFade->isChecked());
    ini.WriteBool(Section, "OverlayLeft", cbMixLeftChannel->isChecked());
    ini.WriteBool(Section, "OverlayRight", cbMixRightChannel->isChecked());
    ini.WriteBool(Section, "OverlayMono", cbMixStereoToMonoChannel->isChecked());
    if (!ini.UpdateFile())
        ShowSettingsNotWritten(this, windowTitle(), ConfigFileName());
}

void TWavEditorDlgInsOvl::SetFrequency(int aFrequency)
{
    frequency = aFrequency;
    ShowPosition();
}

void TWavEditorDlgInsOvl::SetWavTitle(const QString& aTitle)
{
    TopLabelCaption->setText(aTitle);
    EndLabelCaption->setText(aTitle);
}

void TWavEditorDlgInsOvl::SetInsTitle(const QString& aTitle) { InsPanel->setToolTip(aTitle); }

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
    lblPosUnit->setText(Texts->Text(aSampleMode ? "Samples" : "Time"));
    lblTopGapUnit->setText(gapUnit);
    lblEndGapUnit->setText(gapUnit);
    if (changed && frequency > 0) {
        const auto convert = [&](TVclxSpinEdit* aEdit) {
            const double v = aEdit->Value();
            SetGapSilently(aEdit, int(std::lrint(aSampleMode ? v / 1000 * frequency : v / frequency * 1000)));
        };
        // The values shown are in the other unit until now.
        convert(sedTopGap);
        convert(sedEndGap);
    }
    ShowPosition();
    GraphPanelResize();
}

void TWavEditorDlgInsOvl::SetGapSilently(TVclxSpinEdit* aEdit, int aValue)
{
    settingGaps = true;
    aEdit->SetValue(aValue);
    settingGaps = false;
}

void TWavEditorDlgInsOvl::SetCanChangeOverlayMode(bool aCan)
{
    canChangeMode = aCan;
    ModePanel->setEnabled(aCan);
    rbInsertFadeData->setEnabled(aCan);
    rbOverlayFadeData->setEnabled(aCan);
}

void TWavEditorDlgInsOvl::SetOverlayMode(bool aOverlay)
{
    (aOverlay ? rbOverlayFadeData : rbInsertFadeData)->setChecked(true);
    ApplyOverlayMode(aOverlay);
}

void TWavEditorDlgInsOvl::ApplyOverlayMode(bool aOverlay)
{
    overlayMode = aOverlay;
    EndPanel->setVisible(!aOverlay);
    setWindowTitle(Texts->Text(aOverlay ? "OverlayCaption" : "InsertCaption"));
    lblPosition->setText(Texts->Text(aOverlay ? "OverlayPosition" : "InsertPosition"));
    BtnOk->setText(Texts->Text(aOverlay ? "ExecuteOverlay" : "ExecuteInsertion"));
    OverlayPanel->setVisible(aOverlay);
    lblPosition2->setText(lblPosition->text());
    GraphPanelResize();
}

bool TWavEditorDlgInsOvl::OverlayFileMakeLonger() const { return cbOverlayFileMakeLonger->isChecked(); }

int TWavEditorDlgInsOvl::OverlayVolume() const
{
    return std::max(VolumeOfShown(sedOverlayVolume->Value(), volumeMode), 0);
}

void TWavEditorDlgInsOvl::SetOverlayVolumeMode(TVolumeMode aMode)
{
    GetVolumeSpinEdit(*sedOverlayVolume, volumeMode);
    volumeMode = aMode;
    SetVolumeSpinEdit(*sedOverlayVolume, aMode, -1);
    lblOverlayVolumeUnit->setText(aMode == volDB ? QStringLiteral("dB") : QStringLiteral("%"));
}

bool TWavEditorDlgInsOvl::OverlayVolumeCrossFade() const { return rbOverlayCrossFade->isChecked(); }
bool TWavEditorDlgInsOvl::OverlayMono() const { return cbMixStereoToMonoChannel->isChecked(); }
bool TWavEditorDlgInsOvl::MixChannel(int aChannel) const
{
    return (aChannel == 0 ? cbMixLeftChannel : cbMixRightChannel)->isChecked();
}

int64_t TWavEditorDlgInsOvl::TopGap() const
{
    return sampleMode ? sedTopGap->Value() : std::llround(sedTopGap->Value() / 1000.0 * frequency);
}

int64_t TWavEditorDlgInsOvl::EndGap() const
{
    return sampleMode ? sedEndGap->Value() : std::llround(sedEndGap->Value() / 1000.0 * frequency);
}

bool TWavEditorDlgInsOvl::FadeLog() const { return cbFadeLog->isChecked(); }

QString TWavEditorDlgInsOvl::PositionText(int64_t aFrame) const
{
    if (sampleMode || frequency <= 0)
        return QString::number(aFrame);
    return QString::fromStdString(FormatMinSecMs(aFrame * 1000 / frequency));
}

void TWavEditorDlgInsOvl::ShowPosition()
{
    const QSignalBlocker quiet(edPos);
    edPos->setText(PositionText(insPosition));
}

void TWavEditorDlgInsOvl::edPosChange()
{
    const std::string text = edPos->text().trimmed().toStdString();
    int64_t frame = -1;
    if (sampleMode) {
        bool ok = false;
        const qlonglong v = edPos->text().trimmed().toLongLong(&ok);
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
    if (settingGaps || !isVisible())
        return;
    const int64_t limit = std::max<int64_t>(WavBufSize - TopGap(), 0);
    if (insPosition > limit || !positionValid) {
        insPosition = std::min(insPosition, limit);
        ShowPosition();
    }
    positionValid = true;
    GraphPanelResize();
    RestartPreview(previewNeedle, false);
}

void TWavEditorDlgInsOvl::UpdateOk()
{
    const int64_t effective = InsBufSize - EndGap() - TopGap();
    // Inserting needs at least one frame between the fades; an overlay may be all fade.
    const bool gapsFit = effective >= (overlayMode ? 0 : 1);
    lblError->setVisible(!gapsFit);
    BtnPreview->setEnabled(gapsFit && !StopPreviewTimer->isActive() && !StartPreviewExTimer->isActive());
    BtnOk->setEnabled(gapsFit && positionValid && !BtnPreview->isChecked());
}

int TWavEditorDlgInsOvl::GraphWidth() const
{
    return GraphPanel->width() - (GraphPanel->width() < 26 ? 10 : 2 * GraphMargin);
}

int64_t TWavEditorDlgInsOvl::GraphFrame(int aX) const
{
    const int w = GraphWidth();
    return std::max<int64_t>(std::llround(double(aX - GraphMargin) / w * double(totalSize)), 0);
}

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
    const auto place = [&](QWidget* aBar, int64_t aFrom, int64_t aFrames, int aRow) {
        aBar->setGeometry(x(aFrom), 2 + aRow * RowHeight, std::max(x(aFrom + aFrames) - x(aFrom), 1), RowHeight - 2);
    };
    place(TopPanel, 0, overlayMode ? WavBufSize : s + top, 0);
    place(InsPanel, s, length, 1);
    place(OvlTopPanel1, s, top, 2);
    place(OvlTopPanel2, s + length - end, end, 2);
    place(EndPanel, s + length - end, WavBufSize - top - s, 3);
    TopLabelCaption->setGeometry(2, 0, TopPanel->width(), RowHeight - 2);
    EndLabelCaption->setGeometry(2, 0, EndPanel->width(), RowHeight - 2);
    InsLabel->setText(PositionText(s) + ' ' + Texts->Text(overlayMode ? "overlay" : "insertion"));
    InsLabel->setGeometry(2, 0, std::max(InsPanel->width(), InsLabel->sizeHint().width()), RowHeight - 2);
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
    NeedlePanel->setGeometry(x, 0, 1, GraphPanel->height());
    NeedlePanel->raise();
    lblNeedle->setText(PositionText(previewNeedle));
    const int labelWidth = lblNeedle->sizeHint().width();
    const int labelX = x + 3 + labelWidth <= GraphPanel->width() ? x + 3 : x - 3 - labelWidth;
    lblNeedle->setGeometry(labelX, GraphPanel->height() - RowHeight, labelWidth, RowHeight);
}

bool TWavEditorDlgInsOvl::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == GraphPanel && aEvent->type() == QEvent::Resize) {
        GraphPanelResize();
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(aWatched);
    const bool onSource = aWatched == InsPanel || aWatched == InsLabel;
    switch (aEvent->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(aEvent);
        const int x = widget->mapTo(GraphPanel, mouse->position().toPoint()).x();
        if (onSource) {
            dragStartX = x;
            dragStartLeft = InsPanel->x();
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
            const int x = widget->mapTo(GraphPanel, static_cast<QMouseEvent*>(aEvent)->position().toPoint()).x();
            InsPanel->move(std::max(dragStartLeft + x - dragStartX, GraphMargin), InsPanel->y());
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (onSource && dragStartX >= 0) {
            dragStartX = -1;
            const int w = GraphWidth();
            const double at = double(std::min(w, InsPanel->x() - GraphMargin)) / w * double(totalSize);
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

bool TWavEditorDlgInsOvl::PreviewRunningOrPending() const
{
    return BtnPreview->isChecked() || StartPreviewExTimer->isActive() || StopPreviewTimer->isActive();
}

void TWavEditorDlgInsOvl::BtnPreviewClick(bool aDown)
{
    if (aDown) {
        ParamPanel->setEnabled(false);
        ModePanel->setEnabled(false);
        BtnOk->setEnabled(false);
        StopPreviewTimer->stop();
        StartPreviewTimer->start();
        return;
    }
    StartPreviewTimer->stop();
    StartPreviewExTimer->stop();
    StopPreviewTimer->start();
}

void TWavEditorDlgInsOvl::StopPreviewTimerTimer()
{
    if (OnStopPreview)
        OnStopPreview();
    ParamPanel->setEnabled(true);
    ModePanel->setEnabled(canChangeMode);
    UpdateOk();
}

void TWavEditorDlgInsOvl::RestartPreview(int64_t aNeedle, bool aQuick)
{
    if (BtnPreview->isChecked()) {
        const QSignalBlocker quiet(BtnPreview);
        BtnPreview->setChecked(false);
        BtnPreviewClick(false);
    } else if (!StartPreviewExTimer->isActive()) {
        return;
    }
    BtnPreview->setEnabled(false);
    pendingNeedle = aNeedle;
    StartPreviewExTimer->start(aQuick ? 2 * PreviewTimerMs : SlowRestartMs);
}

void TWavEditorDlgInsOvl::StartPreviewExTimerTimer()
{
    BtnPreview->setEnabled(true);
    SetPreviewNeedle(pendingNeedle);
    const QSignalBlocker quiet(BtnPreview);
    BtnPreview->setChecked(true);
    ParamPanel->setEnabled(false);
    ModePanel->setEnabled(false);
    BtnOk->setEnabled(false);
    StopPreviewTimer->stop();
    if (OnStartPreview)
        OnStartPreview();
}

void TWavEditorDlgInsOvl::StopPreview()
{
    StartPreviewExTimer->stop();
    if (BtnPreview->isChecked())
        BtnPreview->setChecked(false);
}

void TWavEditorDlgInsOvl::ShowPreviewFailure(const QString& aDevice, const QString& aWhy)
{
    StopPreview();
    QMessageBox::warning(this, windowTitle(),
                         Texts->Text("PreviewCannotPlay") + " \"" + aDevice + "\":\n" + aWhy + "\n\n" +
                             Texts->Text("ChooseAnotherPlayDevice") + "\n" + QString::fromStdString(ConfigFileName()));
}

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

void TWavEditorDlgInsOvl::closeEvent(QCloseEvent* aEvent)
{
    StopPreview();
    QDialog::closeEvent(aEvent);
}

void TWavEditorDlgInsOvl::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    PlaceAt(pos());
    GraphPanelResize();
}

void TWavEditorDlgInsOvl::PlaceAt(const QPoint& aScreenPoint) { PlaceWindowOnScreen(*this, aScreenPoint); }
