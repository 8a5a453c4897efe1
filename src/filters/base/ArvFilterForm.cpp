#include "filters/base/ArvFilterForm.h"

#include "devices/WavIOFactory.h"
#include "filters/base/ArvFilterCfgManager.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "controls/ArvProgressBar.h"
#include "foundation/ArvUtils.h"
#include "controls/Handman.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpTempFiles.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr int FormWidth = 420;
constexpr int ProgressPanelHeight = 76;
constexpr int PreviewSeconds = 10;
constexpr int PreviewBlock = 256;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text = {})
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLabel* MakePicture(QWidget* parent, const char* name, const QImage& image)
{
    QLabel* label = MakeLabel(parent, name);
    label->setPixmap(QPixmap::fromImage(image));
    label->hide();
    return label;
}

uint32_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

QRect ScreenWorkArea(const QWidget* w)
{
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

TVclxButton* MakeFilterButton(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* b = NamedComponent(new TVclxButton(Parent), Name);
    b->setText(QString::fromLatin1(Caption));
    b->setMinimumSize(72, 26);
    return b;
}

bool TFilterForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == InfoPaintBox && Event->type() == QEvent::Paint) {
        InfoPaintBoxPaint();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

TUserProfileControls MakeUserProfilePanel(QWidget* Parent, const char* PanelName)
{
    auto* panel = NamedComponent(new QGroupBox(QStringLiteral("#UserProfile"), Parent), PanelName);
    auto* row = new QHBoxLayout(panel);
    auto* combo = NamedComponent(new QComboBox(panel), "coBoxUserCfg");
    combo->setEditable(true);
    combo->setMinimumWidth(160);
    TVclxButton* save = MakeFilterButton(panel, "BtnUserCfgSave", "#Save");
    save->setToolTip(QStringLiteral("#HintBtnUserCfgSave"));
    TVclxButton* remove = MakeFilterButton(panel, "BtnUserCfgDelete", "#Delete");
    remove->setToolTip(QStringLiteral("#HintBtnUserCfgDelete"));
    row->addWidget(combo, 1);
    row->addWidget(save);
    row->addWidget(remove);
    return {panel, combo, save, remove};
}

TCfgButtonRow MakeCfgButtonRow(QWidget* Parent, const char* DefaultName)
{
    auto* row = new QHBoxLayout;
    TVclxButton* byDefault = MakeFilterButton(Parent, DefaultName, "#Default");
    TVclxButton* ok = MakeFilterButton(Parent, "CfgBtnOk", "#Ok");
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    TVclxButton* cancel = MakeFilterButton(Parent, "CfgBtnCancel", "#Cancel");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    row->addWidget(byDefault);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return {row, byDefault, ok, cancel};
}

TFilterForm::TFilterForm(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FilterForm"));
    setWindowTitle(QStringLiteral("Aurivestra - Filter Form"));
    Clock = SteadyMilliseconds;

    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    DesktopPanel = new QWidget(this);
    DesktopPanel->setObjectName(QStringLiteral("DesktopPanel"));
    formLayout->addWidget(DesktopPanel);
    auto* desktopLayout = new QVBoxLayout(DesktopPanel);
    desktopLayout->setContentsMargins(0, 0, 0, 0);
    desktopLayout->setSpacing(0);

    InfoPanel = new QWidget(DesktopPanel);
    InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
    auto* infoLayout = new QVBoxLayout(InfoPanel);
    infoLayout->setContentsMargins(2, 2, 2, 2);
    InfoPaintBox = new QWidget(InfoPanel);
    InfoPaintBox->setObjectName(QStringLiteral("InfoPaintBox"));
    InfoPaintBox->setMinimumHeight(24);
    InfoPaintBox->installEventFilter(this);
    infoLayout->addWidget(InfoPaintBox);
    const QImage man = MakeHandManPicture();
    std::array<QImage, 4> tape;
    for (int i = 0; i < 4; ++i)
        tape[size_t(i)] = MakeTapePicture(i);
    MakePicture(InfoPanel, "imgtape0", tape[0]);
    MakePicture(InfoPanel, "imgtape1", tape[1]);
    MakePicture(InfoPanel, "imgtape2", tape[2]);
    MakePicture(InfoPanel, "imgtape3", tape[3]);
    MakePicture(InfoPanel, "imgMan", man);
    desktopLayout->addWidget(InfoPanel, 1);

    ProgressBarPanel = new QWidget(DesktopPanel);
    ProgressBarPanel->setObjectName(QStringLiteral("ProgressBarPanel"));
    ProgressBarPanel->setFixedHeight(ProgressPanelHeight);
    ProgressBarPanel->setMinimumWidth(FormWidth);
    desktopLayout->addWidget(ProgressBarPanel);
    ProgressGauge = new QProgressBar(ProgressBarPanel);
    ProgressGauge->setObjectName(QStringLiteral("ProgressGauge"));
    ProgressGauge->setRange(0, 100);
    ProgressGauge->setValue(0);
    ProgressGauge->setTextVisible(false);
    ProgressGauge->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: blue; }"));
    ProgressGauge->setGeometry(8, 6, FormWidth - 16, 14);
    StatusPanel = MakeLabel(ProgressBarPanel, "StatusPanel");
    StatusPanel->setGeometry(8, 26, 190, 17);
    PositionPanel = MakeLabel(ProgressBarPanel, "PositionPanel");
    PositionPanel->setGeometry(8, 50, 80, 17);
    ETAPanel = MakeLabel(ProgressBarPanel, "ETAPanel", QStringLiteral("#ETA"));
    ETAPanel->setGeometry(92, 50, 106, 17);
    BusyPanel = new THandleManPanel(ProgressBarPanel);
    BusyPanel->setObjectName(QStringLiteral("BusyPanel"));
    BusyPanel->SetPictures(man, tape);
    const int busyTop = StatusPanel->geometry().top() + 13;
    BusyPanel->setGeometry(StatusPanel->geometry().right() + 1 + 8, busyTop, 73, ProgressPanelHeight - busyTop);
    BtnPause = new TVclxButton(ProgressBarPanel);
    BtnPause->setObjectName(QStringLiteral("BtnPause"));
    BtnPause->setText(QStringLiteral("Pause"));
    BtnPause->SetGroupIndex(1);   // latches down and can be released again
    BtnPause->SetAllowAllUp(true);
    BtnPause->setGeometry(FormWidth - 184, 34, 84, 30);
    BtnCancel = new TVclxButton(ProgressBarPanel);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setText(QStringLiteral("#Cancel"));
    BtnCancel->setGeometry(FormWidth - 92, 34, 84, 30);
    connect(BtnPause, &QPushButton::clicked, this, &TFilterForm::BtnPauseClick);
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });

    GeneralTexts = new TTxtRscAdapter(this, "arvgeneral.txr");
    PreviewText = GeneralTexts->Text("Preview");
    EtaCaption = ETAPanel->text().left(31);

    cfgManager = new TFilterCfgManager(this);
    TFilterCfgProfiles& profiles = cfgManager->Profiles();
    profiles.FileName = ConfigFileName();
    profiles.OnLoad = [this](const TCustomIniReader& ini, const std::string& section) { LoadSettings(ini, section); };
    profiles.OnSave = [this](TCustomIniFile& ini, const std::string& section) { SaveSettings(ini, section); };

    TFilterForm::SetSampleRate(44100);
    TFilterForm::SetStereo(true);
}

TFilterForm::~TFilterForm() = default;

TProgressBarForm* TFilterForm::ProgressWindow() const { return progressWindow; }

void TFilterForm::AddToInfoPanel(QWidget* Panel, int Index)
{
    Panel->setParent(InfoPanel);
    static_cast<QVBoxLayout*>(InfoPanel->layout())->insertWidget(Index, Panel);
}

TFilterForm::TProgressOnlyLayout::TProgressOnlyLayout(TFilterForm& Form)
    : form(Form), infoVisible(!Form.InfoPanel->isHidden()), height(Form.height())
{
    form.InfoPanel->hide();
    form.adjustSize();
    form.CenterOnProgressArea();
}

TFilterForm::TProgressOnlyLayout::~TProgressOnlyLayout()
{
    form.InfoPanel->setVisible(infoVisible);
    form.resize(form.width(), height);
}

void TFilterForm::SetStereo(bool Value)
{
    Stereo = Value;
    UpdateChannelRange();
}

std::vector<std::string> TFilterForm::GetProfileNames(bool WithPresets) const
{
    return cfgManager->GetProfileNames(WithPresets);
}

void TFilterForm::SetChannelEnabled(int Channel, bool On)
{
    if (Channel == 0 || Channel == 1)
        ChannelEnabled[size_t(Channel)] = On;
    UpdateChannelRange();
}

bool TFilterForm::IsChannelEnabled(int Channel) const
{
    return (Channel == 0 || Channel == 1) && ChannelEnabled[size_t(Channel)];
}

void TFilterForm::UpdateChannelRange()
{
    const TChannelChoice c = Channels();
    FirstChannel = c.FirstChannel();
    LastChannel = c.LastChannel();
}

void TFilterForm::WriteFrame(int64_t Index, TStereoSample Frame)
{
    if (Store)
        MakeRun().WriteFrame(Index, Frame);
}

uint32_t TFilterForm::Now() const { return Clock ? Clock() : SteadyMilliseconds(); }

void TFilterForm::SetProgressRange(int Low, int High) { meter.SetProgressRange(Low, High); }

void TFilterForm::SetProgressPlacement(QWidget* MainForm, int ProgressBarPosition)
{
    mainForm = MainForm;
    progressBarPosition = ProgressBarPosition;
}

void TFilterForm::StartAnimation(bool On) { BusyPanel->SetActive(On); }

void TFilterForm::FreeProgressWindow()
{
    // Deleted later: the window may be the sender of the event being handled.
    if (TProgressBarForm* w = progressWindow) {
        progressWindow = nullptr;
        w->hide();
        w->deleteLater();
    }
}

void TFilterForm::ResetProgress(int64_t Position)
{
    const int low = meter.ProgressLow();
    SetProgress(low);
    if (OnProgress)
        OnProgress(*this, low);
    StatusPanel->clear();
    PositionPanel->clear();
    ETAPanel->clear();
    meter.Restart(Now(), Position);
    animationStarted = false;
    // Only the opening call forgets a cancel: after the closing call a caller can still tell
    // that the run it just made was cancelled.
    if (Position >= 0)
        Cancelled = false;
    StartAnimation(false);
    FreeProgressWindow();
}

bool TFilterForm::ReportProgress(std::string_view Text, int64_t Position)
{
    meter.SetRange(Range());
    if (Paused) {
        StatusPanel->setText(QStringLiteral("PAUSE"));
        while (Paused && !Cancelled)
            ProcessMessagesSleep(1);
        if (Cancelled)
            return false;
    }
    if (Position <= RangeStart && Text.empty()) {
        ResetProgress(Position);
        return !Cancelled;
    }
    StatusText = std::string(Text);
    this->Position = Position;
    const TFilterProgressMeter::TStep step = meter.Step(Now(), Position);
    if (!step.Pump)
        return !Cancelled;

    ProcessMessagesSleep(0);
    if (!animationStarted || !BusyPanel->Active()) {
        StartAnimation(!Paused && isVisible());
        animationStarted = true;
    }
    if (progressWindow && progressWindow->Canceled())
        AbortProcessing();
    if (!step.Display)
        return !Cancelled;

    // A short pause keeps the rest of the desktop responsive during long runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const int percent = int(std::lrint(step.Percent));
    if (percent != ProgressGauge->value()) {
        SetProgress(step.Percent);
        if (OnProgress)
            OnProgress(*this, percent);
    }
    if (Position >= 0 && SampleRate > 0)
        PositionPanel->setText(QString::fromStdString(
            FormatMinSecMs(std::llrint(double(Position) / SampleRate * 1000.0))));
    StatusPanel->setText(QString::fromStdString(StatusText));
    if (step.TimeLeftMs)
        ETAPanel->setText(EtaCaption + u' ' + QString::fromStdString(FormatMinSec(*step.TimeLeftMs)));
    return !Cancelled;
}

void TFilterForm::SetApplicationTitle(int Percent)
{
    QString title = QString::fromStdString(ProductName());
    // The task bar shows one line: the parts follow each other with blanks.
    if (Percent > 0 && Percent < 100)
        title += u' ' + windowTitle() + u' ' + QString::number(Percent) + u'%';
    QGuiApplication::setApplicationDisplayName(title);
}

void TFilterForm::SetProgress(double Percent)
{
    const int p = int(std::lrint(Percent));
    if (progressWindowEnabled) {
        if (!progressWindow) {
            progressWindow = new TProgressBarForm(this, mainForm, progressBarPosition);
            progressWindow->SetCaption(windowTitle());
            progressWindow->ShowProgress();
        }
        if (progressWindow->Caption() != windowTitle())
            progressWindow->SetCaption(windowTitle());
        if (progressWindow->Progress() != p)
            progressWindow->SetProgress(p);
    }
    if (ProgressGauge->value() != p) {
        ProgressGauge->setValue(p);
        SetApplicationTitle(p);
    }
}

void TFilterForm::AbortProcessing()
{
    StartAnimation(false);
    FreeProgressWindow();
    Cancelled = true;
}

void TFilterForm::SetPaused(bool Value)
{
    BtnPause->SetDown(Value);
    Paused = Value;
    if (Value)
        StartAnimation(false);
}

void TFilterForm::SetProgressWindowEnabled(bool Value)
{
    if (!Value)
        FreeProgressWindow();
    progressWindowEnabled = Value;
}

void TFilterForm::CenterOnProgressArea()
{
    const QRect work = ScreenWorkArea(this);
    const QRect area = mainForm ? GetProgressArea(mainForm, progressBarPosition) : work;
    const QSize size = frameGeometry().size();
    int left = area.left() + (area.width() - size.width()) / 2;
    int top = area.top() + (area.height() - size.height()) / 2;
    left = std::max(std::min(left, work.right() + 1 - size.width()), work.left());
    top = std::max(std::min(top, work.bottom() + 1 - size.height()), work.top());
    move(left, top);
}

void TFilterForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    const QRect work = ScreenWorkArea(this);
    switch (formPosition) {
    case TFormPosition::Designed:
        break;
    case TFormPosition::ScreenCenter:
        move(work.center() - rect().center());
        break;
    case TFormPosition::MainFormCenter:
        if (mainForm)
            move(mainForm->frameGeometry().center() - rect().center());
        break;
    case TFormPosition::ProgressArea:
        CenterOnProgressArea();
        break;
    }
}

void TFilterForm::ShowChannelSelectionError()
{
    QMessageBox::critical(this, windowTitle(), GeneralTexts->Text("ErrMsgChannelSelection"));
}

bool TFilterForm::RunFinished(TTaskResult Result)
{
    RunResult = std::move(Result);
    if (RunResult == TTaskOutcome::Failed && !Unattended)
        ShowFailure(GeneralTexts->Text("ErrMsgFilterFailed"), RunResult.Reason());
    return RunResult == TTaskOutcome::Done;
}

void TFilterForm::ShowFailure(const QString& Text, const std::string& Reason)
{
    QMessageBox::critical(this, windowTitle(), Text + QStringLiteral("\n\n") + QString::fromStdString(Reason));
}

void TFilterForm::SetProfileName(const std::string& Name)
{
    const size_t first = Name.find_first_not_of(" \t");
    const size_t last = Name.find_last_not_of(" \t");
    ProfileName = first == std::string::npos ? std::string() : Name.substr(first, last - first + 1);
}

void TFilterForm::LoadProfile()
{
    TFilterCfgProfiles& profiles = cfgManager->Profiles();
    profiles.Section = GetSectionName();
    // The controls exist once a filter loads its profile at the end of its construction.
    if (!cfgManager->Combo())
        cfgManager->FindControls();
    cfgManager->Load(ProfileName);
    LoadingSettings = false;
}

void TFilterForm::SaveProfile()
{
    cfgManager->Profiles().Section = GetSectionName();
    cfgManager->Save("");
    ProfileName = cfgManager->UserProfile();
}

void TFilterForm::SettingsChanged()
{
    // Controls set by loading are no user's change: the profile being loaded stays in use.
    if (IsLoadingSettings())
        return;
    cfgManager->ClearUserProfile();
    ProfileName.clear();
}

void TFilterForm::LoadDefaults()
{
    cfgManager->Profiles().Section = GetSectionName();
    cfgManager->LoadDefaults();
}

int TFilterForm::AddPreset(const std::string& Name)
{
    if (cfgManager->Profiles().Section.empty())
        cfgManager->Profiles().Section = GetSectionName();
    return cfgManager->AddPreset(Name);
}

void TFilterForm::SetPresetValue(int Index, const std::string& Key, const std::string& Value)
{
    if (cfgManager->Profiles().Section.empty())
        cfgManager->Profiles().Section = GetSectionName();
    cfgManager->SetPresetValue(Index, Key, Value);
}

bool TFilterForm::IsLoadingSettings() const { return LoadingSettings || cfgManager->Loading(); }

bool TFilterForm::ConfigureWith(QWidget* CfgPanel)
{
    const QSize size = this->size();
    ProgressBarPanel->hide();
    ProgressBarPanel->setEnabled(false);
    InfoPaintBox->hide();
    CfgPanel->show();
    LoadProfile();
    adjustSize();
    const bool ok = exec() == mrOk;
    if (ok)
        SaveProfile();
    else
        LoadProfile();   // drops the edits
    CfgPanel->hide();
    InfoPaintBox->show();
    ProgressBarPanel->setEnabled(true);
    ProgressBarPanel->show();
    resize(size);
    return ok;
}

void TFilterForm::BtnCancelClick()
{
    bool canCancel = true;
    if (OnCancelQuery)
        OnCancelQuery(*this, canCancel);
    if (!canCancel)
        return;
    Cancelled = true;
    if (PreviewPlaying || PreviewRunning)
        close();
    PreviewPlaying = false;
}

void TFilterForm::BtnPauseClick()
{
    Paused = BtnPause->Down();
    if (Paused)
        StartAnimation(false);
    if (OnPause)
        OnPause(*this);
}

void TFilterForm::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        Cancelled = true;
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TFilterForm::closeEvent(QCloseEvent* Event)
{
    StartAnimation(false);
    FreeProgressWindow();
    bool canClose = true;
    if (OnCancelQuery)
        OnCancelQuery(*this, canClose);
    if (!canClose) {
        Event->ignore();
        return;
    }
    if (CancelOnClose) {
        Cancelled = true;
        PreviewPlaying = false;
        Paused = false;
        if (OnPause)
            OnPause(*this);
    }
    QGuiApplication::setApplicationDisplayName(QString::fromStdString(ProductName()));
    QDialog::closeEvent(Event);
}

void TFilterForm::StartPreview(int64_t Start, int Device)
{
    if (PreviewPlaying || PreviewRunning)
        return;
    QMetaObject::invokeMethod(this, [this, Start, Device] { PreviewRun(Start, Device); }, Qt::QueuedConnection);
    exec();
}

bool TFilterForm::PreviewCopy(TWavTmp& Source, TWavTmp& Excerpt, int64_t Start)
{
    PreviewRunning = true;
    SetProgressRange(0, 100);
    ReportProgress({}, 0);
    const std::string text = PreviewText.toStdString();
    bool lost = false;
    for (int64_t i = 0; i < DocumentLength && !Cancelled && !lost; ++i) {
        Excerpt.PutFrame(i, Source.GetFrame(Start + i));
        if ((i & 0xFFF) == 0xFFF) {
            lost = Source.Aborted() || Excerpt.Aborted();
            ReportProgress(text, i);
        }
    }
    ReportProgress(text, RangeEnd);
    // A store that closed under the copy would leave silence to filter and play.
    if (lost || Source.Aborted() || Excerpt.Aborted()) {
        ShowFailure(GeneralTexts->Text("ErrMsgPreviewFailed"), WavTmpAbortedReason);
        return false;
    }
    return !Cancelled;
}

void TFilterForm::PreviewRun(int64_t Start, int Device)
{
    if (PreviewPlaying)
        return;
    if (BtnCancel->isEnabled())
        BtnCancel->setFocus();
    TWavTmp* const savedStore = Store;
    const int64_t savedStart = RangeStart, savedEnd = RangeEnd, savedLength = DocumentLength;
    DocumentLength = int64_t(SampleRate) * PreviewSeconds;
    RangeStart = 0;
    RangeEnd = DocumentLength - 1;

    TCfg cfg;
    LoadConfig(cfg);
    const TSampleBufferSettings settings{cfg.TempFiles, cfg.TempFileLimit, cfg.WindowsWriteCache, cfg.PathTemp};
    auto excerpt = std::make_unique<TWavTmp>();
    if (savedStore && OpenSampleBuffer(*excerpt, nullptr, settings) && PreviewCopy(*savedStore, *excerpt, Start)) {
        Store = excerpt.get();
        if (Execute()) {
            PreviewRunning = false;
            const TProgressOnlyLayout layout(*this);
            PreviewPlay(Device);
        }
    }
    PreviewRunning = false;
    PreviewPlaying = false;
    Store = savedStore;
    excerpt.reset();
    RangeStart = savedStart;
    RangeEnd = savedEnd;
    DocumentLength = savedLength;
    if (isVisible())
        done(mrCancel);
}

void TFilterForm::PreviewPlay(int Device)
{
    const TWavIOFactoryType kind = WavIOFactoryTypeFromInt(ReadAudioDriverMode()).value_or(TWavIOFactoryType::Pcm);
    const std::unique_ptr<TWavOut> out = TWavIOFactory::CreateOutput(kind);
    if (out) {
        out->SetWindow(this);
        out->SetDevNr(Device);
        out->SetFrequency(SampleRate);
        out->SetBitsPerSample(ReadPlayBits());
        out->SetChannels(Stereo ? 2 : 1);
        out->SetOpen(true);
    }
    if (!out || !out->Open()) {
        ShowFailure(GeneralTexts->Text("ErrMsgPreviewFailed"),
                    out ? out->LastError() : "no output device of this kind is available");
        return;
    }
    out->SetStart(true);

    PreviewPlaying = true;
    SetProgressRange(0, 100);
    const std::string text = PreviewText.toStdString();
    std::array<TStereoSample, PreviewBlock> block{};
    int64_t p = 0;
    while (PreviewPlaying) {
        for (int i = 0; i < PreviewBlock; ++i)
            block[size_t(i)] = Store->GetFrame(p + i);
        const bool taken = out->WriteFloat(block);
        if (taken) {
            p += PreviewBlock;
            if (p >= DocumentLength)
                p = 0;
        }
        // Reported after every block too: a device that never fills up (one that writes to a
        // file or discards) must not keep Cancel and the window from working.
        ReportProgress(text, out->GetPosition() % DocumentLength);
        if (!taken)
            ProcessMessagesSleep(10);
    }
}
