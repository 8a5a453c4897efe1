/*
 * Builds the language and priority lists and the three tabs beneath them in code, and ties their
 * controls to the settings copy. The constructor creates and connects the widgets; Fill then shows
 * the copy with loaded switched off, so the lists, spin edits and check boxes do not write back
 * what they are being given. After that a change goes through its handler straight into cfg. The
 * radio buttons react to clicked, which setChecked does not raise, so their handlers need no such
 * guard, but Fill must refresh what depends on them itself.
 */
#include "setup/SetupGeneralPages.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxSpinEdit.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "setup/SetupValues.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The values index pages[] in AddFlagBoxes, so both must keep the same order.
enum TPage { Common, Other, Window };

// The switches of the three pages: each box shows its setting and writes it on every click.
struct TFlagBox {
    // Object name of the box. Fill finds the box again by this name, so it must be unique within
    // the page and stay equal to the name given at creation.
    const char* Name;
    const char* Caption;
    TPage Page;
    // A pointer to member lets one handler and one loop in Fill serve every row; the setting must
    // therefore be a bool of TCfg.
    bool TCfg::*Setting;
    bool Inverted;   // ticked means the setting is off
};
// A row here is enough to have a box created, filled and stored. The click handlers keep
// references to the rows, so the table must outlive the page, which its static storage ensures.
constexpr TFlagBox FlagBoxes[] = {
    {"cbWelcomeScreen", "#WelcomeScreen", Common, &TCfg::WelcomeScreen, false},
    {"cbWelcomeSound", "#WelcomeSound", Common, &TCfg::WelcomeSound, false},
    {"cbQueryOverwrite", "#QueryOverwrite", Common, &TCfg::QueryOverwrite, false},
    {"cbWarnHighCpu", "#WarnHighCpuConsumption", Common, &TCfg::WarnHighCpuConsumption, false},
    {"cbWarnMultipleInstance", "#cbWarnMultipleInstance", Common, &TCfg::WarnMultipleInstance, false},
    {"cbAutoOpenEditor", "#AutoOpenEditor", Common, &TCfg::AutoOpenEditor, false},
    {"cbLoadLastEditors", "#LoadLastEditors", Common, &TCfg::ReloadLastEditors, false},
    {"cbLoadLastFile", "#LoadLastFile", Common, &TCfg::ReloadLastFile, false},
    {"cbAcousticEndSignal", "#AcousticEndSignal", Common, &TCfg::AcousticEndSignal, false},
    {"cbNewOpenEditor", "#cbNewOpenEditor", Common, &TCfg::NewOpenEditor, false},
    {"cbUseMixer", "#UseMixer", Other, &TCfg::Mixer, false},
    {"cbUseCDPlayer", "#UseCDPlayer", Other, &TCfg::CDPlayer, false},
    {"cbUseSpeedPitch", "#UseSpeedPitch", Other, &TCfg::SpeedPitch, false},
    {"cbAutoCloseCmdLine", "#AutoCloseCmdLine", Other, &TCfg::AutoCloseCommandLine, false},
    {"cbWindowsWriteCache", "#NoWindowsWriteCache", Other, &TCfg::WindowsWriteCache, true},
    {"cbHelpAsForeGroundWindow", "#HelpAsForeGroundWindow", Other, &TCfg::HelpOnTop, false},
    {"cbSessionTime", "#ShowSessionTime", Other, &TCfg::SessionTime, false},
    {"cbShowID3Tags", "#ShowID3Tags", Other, &TCfg::ShowID3Tags, false},
    {"cbSaveMDIPositions", "#SaveMDIPositions", Window, &TCfg::SaveMDIPositions, false},
    {"cbFilterWindowsVisible", "#cbFilterWindowsVisible", Window, &TCfg::FilterWindowsVisible, false},
    {"cbShowBkImage", "#ShowBkImage", Window, &TCfg::BkImage, false},
};

// [Flags] BkColor keeps red in the lowest byte.
QColor ColorOfColorRef(int aColorRef)
{
    // For 0xFF8040 this gives red 0x40, green 0x80 and blue 0xFF. Bits above the lowest 24 are
    // ignored.
    return QColor(aColorRef & 0xFF, (aColorRef >> 8) & 0xFF, (aColorRef >> 16) & 0xFF);
}
// Inverse of ColorOfColorRef: red 0x40, green 0x80 and blue 0xFF give 0x40 | 0x8000 | 0xFF0000 =
// 0xFF8040. The shifts bind tighter than the bars, and alpha is dropped.
int ColorRefOfColor(const QColor& aColor) { return aColor.red() | aColor.green() << 8 | aColor.blue() << 16; }

// The position of an item is the number its handler stores in the settings. Reordering items or
// inserting one in the middle would change the meaning of values already stored.
QComboBox* AddList(QWidget* aParent, const char* aName, std::initializer_list<const char*> aItems)
{
    auto* list = NamedComponent(new QComboBox(aParent), aName);
    for (const char* item : aItems)
        list->addItem(QString::fromLatin1(item));
    return list;
}

QLabel* AddLabel(QWidget* aParent, const char* aName, const char* aCaption)
{
    return NamedComponent(new QLabel(QString::fromLatin1(aCaption), aParent), aName);
}

// The limits are set before the caller connects OnChange, so setting them up cannot reach a
// settings handler.
TVclxSpinEdit* AddSpin(QWidget* aParent, const char* aName, int aLow, int aHigh, int aStep)
{
    auto* edit = NamedComponent(new TVclxSpinEdit(aParent), aName);
    edit->SetMinValue(aLow);
    edit->SetMaxValue(aHigh);
    edit->SetIncrement(aStep);
    return edit;
}

}   // namespace

// The order of the steps counts: the tab pages and their layouts must exist before AddFlagBoxes
// fills them. The member texts is assigned last and used by the picture and colour click handlers,
// so neither may be called from here.
TSetupGeneralPages::TSetupGeneralPages(TCfg& aCopy, QWidget* aParent) : QWidget(aParent), cfg(aCopy)
{
    setObjectName(QStringLiteral("TabGeneral"));
    auto* column = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    column->addLayout(top);
    coboxLanguage = AddList(this, "coboxLanguage", {"#German", "#English"});
    top->addWidget(AddLabel(this, "LanguageLabel", "#Language"), 0, 0);
    top->addWidget(coboxLanguage, 0, 1);
    // currentIndexChanged is also raised by setCurrentIndex in Fill; the test of loaded keeps the
    // shown item, which may be a corrected one, from replacing the stored value.
    connect(coboxLanguage, &QComboBox::currentIndexChanged, this, [this](int aItem) {
        if (loaded)
            cfg.Language = aItem;
    });
    // Makes both priority lists with one handler. The pointer to the setting is captured by value
    // because the parameter is gone by the time the handler runs.
    const auto priorityList = [this](const char* aName, int TCfg::*aSetting) {
        QComboBox* list = AddList(this, aName, {"#Idle", "#Normal", "#High", "#Realtime"});
        connect(list, &QComboBox::currentIndexChanged, this, [this, aSetting](int aItem) {
            if (loaded)
                cfg.*aSetting = aItem;
        });
        return list;
    };
    cbxPriority = priorityList("cbxPriority", &TCfg::Priority);
    cbxPriorityAudio = priorityList("cbxPriorityAudio", &TCfg::PriorityAudio);
    top->addWidget(AddLabel(this, "PriorityLabel", "#Processing"), 1, 0);
    top->addWidget(cbxPriority, 1, 1);
    top->addWidget(AddLabel(this, "PriorityAudioLabel", "#Audio"), 2, 0);
    top->addWidget(cbxPriorityAudio, 2, 1);

    pgcCommon = NamedComponent(new QTabWidget(this), "pgcCommon");
    column->addWidget(pgcCommon);
    // The pages start without a parent; addTab hands them to the tab widget, which then owns them.
    TabCommon = NamedComponent(new QWidget, "TabCommon");
    TabOtherOptions = NamedComponent(new QWidget, "TabOtherOptions");
    TabWindowSettings = NamedComponent(new QWidget, "TabWindowSettings");
    pgcCommon->addTab(TabCommon, QStringLiteral("#TabCommon"));
    pgcCommon->addTab(TabOtherOptions, QStringLiteral("#TabOtherOptions"));
    pgcCommon->addTab(TabWindowSettings, QStringLiteral("#TabWindowSettings"));
    for (QWidget* page : {TabCommon, TabOtherOptions, TabWindowSettings})
        new QVBoxLayout(page);
    // Called before the other controls are added, so the check boxes stand at the top of their
    // pages. The handler of the background picture box uses buttons created further down, which
    // works because no box is toggled before Fill.
    AddFlagBoxes();

    // Other options: the CPU limit and where the samples of documents are kept.
    auto* other = static_cast<QVBoxLayout*>(TabOtherOptions->layout());
    auto* cpu = new QHBoxLayout;
    sedCPUAudio = AddSpin(TabOtherOptions, "sedCPUAudio", 1, 100, 1);
    cpu->addWidget(AddLabel(TabOtherOptions, "CPUAudioLabel", "#CPUAudioLimit"));
    cpu->addWidget(sedCPUAudio);
    cpu->addWidget(AddLabel(TabOtherOptions, "CPUAudioUnitLabel", "%"));
    cpu->addStretch();
    other->addLayout(cpu);
    // While the edit holds no valid value the copy keeps the last valid one, so half-typed input
    // does not reach the settings.
    connect(sedCPUAudio, &TVclxCustomSpinEdit::OnChange, this, [this] {
        if (loaded && sedCPUAudio->IsValueValid())
            cfg.CPUaudio = sedCPUAudio->Value();
    });
    rbBufferMemory =
        NamedComponent(new QRadioButton(QStringLiteral("#rbBufferMemory"), TabOtherOptions), "rbBufferMemory");
    rbBufferTempFile =
        NamedComponent(new QRadioButton(QStringLiteral("#rbBufferTempFile"), TabOtherOptions), "rbBufferTempFile");
    rbBufferAuto = NamedComponent(new QRadioButton(QStringLiteral("#rbBufferAuto"), TabOtherOptions), "rbBufferAuto");
    // The number given to each button is the value stored in cfg.TempFiles: 0 memory, 1 temporary
    // file, 2 automatic. Fill lists the buttons in the same order. Each handler captures its own
    // copy, since item goes on counting.
    int item = 0;
    for (QRadioButton* button : {rbBufferMemory, rbBufferTempFile, rbBufferAuto}) {
        other->addWidget(button);
        connect(button, &QRadioButton::clicked, this, [this, item] { rbBufferClick(item); });
        ++item;
    }
    auto* limit = new QHBoxLayout;
    // The lower bound is why Fill passes the stored limit through ShownTempFileLimit before it is
    // shown.
    sedBufferLimit = AddSpin(TabOtherOptions, "sedBufferLimit", BufferLimitMinimum, 99999, 16);
    BufferLimitUnitLabel = AddLabel(TabOtherOptions, "BufferLimitUnitLabel", "MB");
    BufferLimitInfoLabel = AddLabel(TabOtherOptions, "BufferLimitInfoLabel", "#lblBufferLimitTrigger");
    limit->addWidget(BufferLimitInfoLabel);
    limit->addWidget(sedBufferLimit);
    limit->addWidget(BufferLimitUnitLabel);
    limit->addStretch();
    other->addLayout(limit);
    other->addStretch();
    connect(sedBufferLimit, &TVclxCustomSpinEdit::OnChange, this, [this] {
        if (loaded && sedBufferLimit->IsValueValid())
            cfg.TempFileLimit = sedBufferLimit->Value();
    });

    // Window settings: tool windows, progress bars, the background picture and colour.
    auto* window = static_cast<QVBoxLayout*>(TabWindowSettings->layout());
    auto* lists = new QGridLayout;
    window->addLayout(lists);
    // Three items each in this list and the next, matching the range 0 to 2 to which Fill clamps
    // the stored values.
    coboxToolWindowType = AddList(TabWindowSettings, "coboxToolWindowType",
                                  {"#ToolWindowTypeDock", "#ToolWindowTypeToolWindow", "#ToolWindowTypeMDIChild"});
    cbxProgressBarPosition =
        AddList(TabWindowSettings, "cbxProgressBarPosition",
                {"#ProgressBarPositionOverlayControlBar", "#ProgressBarPositionBottom", "#ProgressBarPositionCenter"});
    lists->addWidget(AddLabel(TabWindowSettings, "ToolWindowTypeLabel", "#ToolWindowType"), 0, 0);
    lists->addWidget(coboxToolWindowType, 0, 1);
    lists->addWidget(AddLabel(TabWindowSettings, "ProgressBarPositionLabel", "#ProgressBarPosition"), 1, 0);
    lists->addWidget(cbxProgressBarPosition, 1, 1);
    connect(coboxToolWindowType, &QComboBox::currentIndexChanged, this, [this](int aItem) {
        if (loaded)
            cfg.ToolWindows = aItem;
    });
    connect(cbxProgressBarPosition, &QComboBox::currentIndexChanged, this, [this](int aItem) {
        if (loaded)
            cfg.ProgressBarPosition = aItem;
    });
    auto* image = new QHBoxLayout;
    BtnBkImage = NamedComponent(new QPushButton(TabWindowSettings), "BtnBkImage");
    BtnBkImageDefault =
        NamedComponent(new QPushButton(QStringLiteral("#Default"), TabWindowSettings), "BtnBkImageDefault");
    image->addWidget(BtnBkImage, 1);
    image->addWidget(BtnBkImageDefault);
    window->addLayout(image);
    connect(BtnBkImage, &QPushButton::clicked, this, &TSetupGeneralPages::BtnBkImageClick);
    connect(BtnBkImageDefault, &QPushButton::clicked, this, &TSetupGeneralPages::BtnBkImageDefaultClick);
    // Radio buttons with the same parent exclude each other. These two form a group of their own
    // because the buffer buttons live on another page; a further radio button placed directly on
    // this page would join them.
    rbBkColorSystem =
        NamedComponent(new QRadioButton(QStringLiteral("#rbBkColorSystem"), TabWindowSettings), "rbBkColorSystem");
    rbBkColorUser =
        NamedComponent(new QRadioButton(QStringLiteral("#rbBkColorUser"), TabWindowSettings), "rbBkColorUser");
    window->addWidget(rbBkColorSystem);
    window->addWidget(rbBkColorUser);
    for (QRadioButton* button : {rbBkColorSystem, rbBkColorUser})
        connect(button, &QRadioButton::clicked, this, [this] {
            // Reading the system button gives the right answer for a click on either button, since
            // the exclusive group has already settled when clicked is raised.
            cfg.BkColorSystem = rbBkColorSystem->isChecked();
            ShowBkColor();
        });
    auto* color = new QHBoxLayout;
    BkColorDisplayPanel = NamedComponent(new QLabel(TabWindowSettings), "BkColorDisplayPanel");
    BkColorDisplayPanel->setFixedSize(48, 22);
    // Without this the label would not paint the palette's Window colour that ShowBkColor sets,
    // and no sample of the colour would be seen.
    BkColorDisplayPanel->setAutoFillBackground(true);
    BtnBkColor = NamedComponent(new QPushButton(QStringLiteral("#BtnBkColor"), TabWindowSettings), "BtnBkColor");
    BtnBkColorDefault =
        NamedComponent(new QPushButton(QStringLiteral("#Default"), TabWindowSettings), "BtnBkColorDefault");
    color->addWidget(BkColorDisplayPanel);
    color->addWidget(BtnBkColor);
    color->addWidget(BtnBkColorDefault);
    color->addStretch();
    window->addLayout(color);
    window->addStretch();
    connect(BtnBkColor, &QPushButton::clicked, this, &TSetupGeneralPages::BtnBkColorClick);
    connect(BtnBkColorDefault, &QPushButton::clicked, this, [this] { SetBkColor(DefaultBkColor); });

    texts = new TTxtRscAdapter(this, "arvsetup.txr");
}

void TSetupGeneralPages::AddFlagBoxes()
{
    QWidget* const pages[] = {TabCommon, TabOtherOptions, TabWindowSettings};
    for (const TFlagBox& flag : FlagBoxes) {
        QWidget* page = pages[flag.Page];
        auto* box = NamedComponent(new QCheckBox(QString::fromLatin1(flag.Caption), page), flag.Name);
        page->layout()->addWidget(box);
        // toggled is raised by Fill as well as by the user, hence the test of loaded. Capturing
        // flag by reference is sound because it refers to an element of the static table, not to a
        // loop copy.
        connect(box, &QCheckBox::toggled, this, [this, &flag](bool aTicked) {
            // The comparison works as an optional negation. Ticking cbWindowsWriteCache gives true
            // != true, so false is stored; ticking a box that is not inverted gives true != false,
            // so true is stored.
            if (loaded)
                cfg.*flag.Setting = aTicked != flag.Inverted;
            // Outside the test of loaded on purpose of order: the two picture buttons must follow
            // this box during Fill too.
            if (flag.Setting == &TCfg::BkImage) {
                BtnBkImage->setEnabled(aTicked);
                BtnBkImageDefault->setEnabled(aTicked);
            }
        });
    }
}

// Shows the copy in every control. Lists and boxes left with the value they already had raise no
// signal, so everything that depends on them is refreshed explicitly here.
void TSetupGeneralPages::Fill()
{
    loaded = false;
    // Any language number other than 0 shows the second item; the copy keeps its number until the
    // user picks another item.
    coboxLanguage->setCurrentIndex(cfg.Language == 0 ? 0 : 1);
    // An out-of-range value is corrected for display only: a stored 7 shows item 3, while the copy
    // still holds 7 because the handler is muted.
    cbxPriority->setCurrentIndex(std::clamp(cfg.Priority, 0, 3));
    cbxPriorityAudio->setCurrentIndex(std::clamp(cfg.PriorityAudio, 0, 3));
    // Applying the same comparison again undoes it: a stored false in the inverted row gives false
    // != true, a ticked box. findChild must succeed for each row, as its result is used unchecked.
    for (const TFlagBox& flag : FlagBoxes)
        findChild<QCheckBox*>(QString::fromLatin1(flag.Name))->setChecked(cfg.*flag.Setting != flag.Inverted);
    // Needed although the box's handler does the same: a box that is already unticked raises no
    // toggled when set to false, and the buttons would stay enabled.
    BtnBkImage->setEnabled(cfg.BkImage);
    BtnBkImageDefault->setEnabled(cfg.BkImage);
    sedCPUAudio->SetValue(cfg.CPUaudio);
    QRadioButton* const buffers[] = {rbBufferMemory, rbBufferTempFile, rbBufferAuto};
    // setChecked does not raise clicked, so rbBufferClick stays out of this and the limit has to
    // be shown or hidden by the call below.
    buffers[TempFilesItem(cfg.TempFiles)]->setChecked(true);
    // The copy holds what is shown, also a stored limit below the edit's minimum.
    cfg.TempFileLimit = ShownTempFileLimit(cfg.TempFileLimit);
    sedBufferLimit->SetValue(cfg.TempFileLimit);
    ShowBufferLimit();
    coboxToolWindowType->setCurrentIndex(std::clamp(cfg.ToolWindows, 0, 2));
    cbxProgressBarPosition->setCurrentIndex(std::clamp(cfg.ProgressBarPosition, 0, 2));
    ShowBkImageName();
    (cfg.BkColorSystem ? rbBkColorSystem : rbBkColorUser)->setChecked(true);
    // Must follow the setting of the radio buttons, whose state decides whether the colour
    // controls are visible.
    ShowBkColor();
    loaded = true;
}

void TSetupGeneralPages::rbBufferClick(int aTempFiles)
{
    cfg.TempFiles = aTempFiles;
    ShowBufferLimit();
}

void TSetupGeneralPages::ShowBufferLimit()
{
    // Asks the button rather than cfg, so it has to run after the button was set; both Fill and
    // the click handler meet that. The limit only matters for the automatic choice.
    const bool automatic = rbBufferAuto->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(sedBufferLimit), static_cast<QWidget*>(BufferLimitUnitLabel),
                       static_cast<QWidget*>(BufferLimitInfoLabel)})
        w->setVisible(automatic);
}

void TSetupGeneralPages::ShowBkImageName()
{
    // Shows the name without its folder: "/pictures/sky.jpg" becomes "sky.jpg".
    BtnBkImage->setText(QFileInfo(QString::fromStdString(cfg.FilesBkImage)).fileName());
}

void TSetupGeneralPages::ShowBkColor()
{
    const bool user = rbBkColorUser->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(BkColorDisplayPanel), static_cast<QWidget*>(BtnBkColor),
                       static_cast<QWidget*>(BtnBkColorDefault)})
        w->setVisible(user);
    // The sample is recoloured even while hidden, so it is already right when the user's own
    // colour is switched on.
    QPalette palette = BkColorDisplayPanel->palette();
    palette.setColor(QPalette::Window, ColorOfColorRef(cfg.BkColor));
    BkColorDisplayPanel->setPalette(palette);
}

void TSetupGeneralPages::BtnBkImageClick()
{
    // absolutePath resolves a relative name against the current directory. For a name such as
    // "bkws.jpg" that folder is replaced by the program folder in the next step.
    QString folder = QFileInfo(QString::fromStdString(cfg.FilesBkImage)).absolutePath();
    if (QFileInfo(QString::fromStdString(cfg.FilesBkImage)).isRelative())
        folder = QString::fromStdString(GetProgramFolder());
    const QString file =
        QFileDialog::getOpenFileName(this, texts->Text("BkImage"), folder, QStringLiteral("*.jpg *.bmp"));
    // A cancelled file dialog returns an empty string; the stored picture then stays.
    if (file.isEmpty())
        return;
    cfg.FilesBkImage = file.toStdString();
    ShowBkImageName();
}

void TSetupGeneralPages::BtnBkImageDefaultClick()
{
    // A bare name without a folder, so the next file dialog starts in the program folder.
    cfg.FilesBkImage = "bkws.jpg";
    ShowBkImageName();
}

void TSetupGeneralPages::BtnBkColorClick()
{
    // The first two custom colours of the dialog offer the current and the default colour, so
    // either can be picked again after trying others.
    QColorDialog::setCustomColor(0, ColorOfColorRef(cfg.BkColor));
    QColorDialog::setCustomColor(1, ColorOfColorRef(DefaultBkColor));
    const QColor chosen = QColorDialog::getColor(ColorOfColorRef(cfg.BkColor), this, texts->Text("BtnBkColor"));
    // Cancelling yields an invalid colour, which must not be converted and stored.
    if (chosen.isValid())
        SetBkColor(ColorRefOfColor(chosen));
}

void TSetupGeneralPages::SetBkColor(int aColorRef)
{
    // Stores the number only and leaves BkColorSystem alone; the colour is refreshed from the
    // copy, so it must be stored first.
    cfg.BkColor = aColorRef;
    ShowBkColor();
}
