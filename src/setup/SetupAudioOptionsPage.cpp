/*
 * Lets the user edit the time grid, the transposer and the dither options on one page of the
 * settings dialog. Fill brings the controls into line with cfg and the settings file, after which
 * the change handlers carry each edit back: grid and transposer straight into cfg, dither into the
 * member dither until WriteOnOk saves it. The flag loaded keeps the grid and dither handlers quiet
 * until Fill is done. A time grid and cfg.ZeroSnapCursor exclude each other, so choosing a grid
 * may raise a question, and ShowTimeGrid brings the box back into line with cfg.
 */
#include "setup/SetupAudioOptionsPage.h"

#include "controls/NamedComponent.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "setup/SetupAudioValues.h"
#include "setup/TimeGridConflict.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int RubberBandMode = 1;   // [Flags] TransposerMode of the Rubber Band kit; 0 is our own
// The position of the triangle entry in cbxNoiseType; it must follow the order in which the
// constructor adds the noise entries.
constexpr int TriangleNoiseItem = 1;

QCheckBox* AddCheckBox(QWidget* aParent, const char* aName, const char* aCaption)
{
    return NamedComponent(new QCheckBox(QString::fromLatin1(aCaption), aParent), aName);
}

}   // namespace

TSetupAudioOptionsPage::TSetupAudioOptionsPage(TCfg& aCopy, QWidget* aParent) : QWidget(aParent), cfg(aCopy)
{
    setObjectName(QStringLiteral("TabAudioOptions"));
    auto* column = new QVBoxLayout(this);

    auto* grpTimeGrid = NamedComponent(new QGroupBox(QStringLiteral("#TimeGrid"), this), "grpTimeGrid");
    auto* grid = new QGridLayout(grpTimeGrid);
    coboxTimeGrid = NamedComponent(new QComboBox(grpTimeGrid), "coboxTimeGrid");
    coboxTimeGrid->addItem(QStringLiteral("---"));
    // Entries are added in the order of TimeGridSteps, so that an entry's index is also its index
    // in that array. Item 0 was added above as "---"; 75 steps, for example, appear as "1 / 75" at
    // item 8.
    for (size_t item = 1; item < TimeGridSteps.size(); ++item)
        coboxTimeGrid->addItem(TimeGridSteps[item] == 1 ? QStringLiteral("1")
                                                        : QStringLiteral("1 / %1").arg(TimeGridSteps[item]));
    // Connected after the entries are in, since the first entry added to an empty combo box moves
    // its index from -1 to 0 and emits the signal.
    connect(coboxTimeGrid, &QComboBox::currentIndexChanged, this, &TSetupAudioOptionsPage::coboxTimeGridChange);
    BtnTimeGridCDROM = NamedComponent(new QPushButton(QStringLiteral("CDROM"), grpTimeGrid), "BtnTimeGridCDROM");
    BtnTimeGridCDROM->setToolTip(QStringLiteral("#HintBtnTimeGridCDROM"));
    connect(BtnTimeGridCDROM, &QPushButton::clicked, this, &TSetupAudioOptionsPage::BtnTimeGridCDROMClick);
    cbQueryCorrTimeGrid = AddCheckBox(grpTimeGrid, "cbQueryCorrTimeGrid", "#QueryCorrTimeGrid");
    connect(cbQueryCorrTimeGrid, &QCheckBox::toggled, this, [this](bool aOn) { cfg.TimeGridQuery = aOn; });
    auto* timeGridInfo =
        NamedComponent(new QLabel(QStringLiteral("#TimeGridInfoText"), grpTimeGrid), "TimeGridInfoLabel");
    timeGridInfo->setWordWrap(true);
    grid->addWidget(coboxTimeGrid, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("#Seconds"), grpTimeGrid), 0, 1);
    grid->addWidget(BtnTimeGridCDROM, 0, 2);
    grid->addWidget(cbQueryCorrTimeGrid, 1, 0, 1, 4);
    grid->addWidget(timeGridInfo, 2, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    column->addWidget(grpTimeGrid);

    auto* grpTransposer = NamedComponent(new QGroupBox(QStringLiteral("#TransposerModule"), this), "grpTransposer");
    auto* transposer = new QGridLayout(grpTransposer);
    rbTransposeAurivestra = NamedComponent(new QRadioButton(QStringLiteral("#rbTransposeAurivestra"), grpTransposer),
                                           "rbTransposeAurivestra");
    rbTransposeDiracLE =
        NamedComponent(new QRadioButton(QStringLiteral("#rbTransposeDiracLE"), grpTransposer), "rbTransposeDiracLE");
    cbxTransposerQuality = NamedComponent(new QComboBox(grpTransposer), "cbxTransposerQuality");
    cbxTransposerQuality->addItems(
        {QStringLiteral("#TransposerQualityPreview"), QStringLiteral("#TransposerQualityGood"),
         QStringLiteral("#TransposerQualityBetter"), QStringLiteral("#TransposerQualityBest")});
    // Switching between the two radio buttons toggles both, one off and one on. Acting on the one
    // that goes on makes TransposerModeClick run once, with the new mode.
    connect(rbTransposeAurivestra, &QRadioButton::toggled, this, [this](bool aOn) {
        if (aOn)
            TransposerModeClick(0);
    });
    connect(rbTransposeDiracLE, &QRadioButton::toggled, this, [this](bool aOn) {
        if (aOn)
            TransposerModeClick(RubberBandMode);
    });
    // This handler does not look at loaded, so the order matters here: connected before the
    // entries were added, it would write quality 0 into cfg while the page is still being built.
    connect(cbxTransposerQuality, &QComboBox::currentIndexChanged, this,
            &TSetupAudioOptionsPage::cbxTransposerQualityChange);
    transposer->addWidget(rbTransposeAurivestra, 0, 0);
    transposer->addWidget(rbTransposeDiracLE, 1, 0);
    transposer->addWidget(cbxTransposerQuality, 1, 1);
    transposer->setColumnStretch(2, 1);
    column->addWidget(grpTransposer);

    auto* grpDither = NamedComponent(new QGroupBox(QStringLiteral("#Dither"), this), "grpDither");
    auto* ditherGrid = new QGridLayout(grpDither);
    cbDither = AddCheckBox(grpDither, "cbDither", "#DitherEnabled");
    cbNoiseShaping = AddCheckBox(grpDither, "cbNoiseShaping", "#NoiseShaping");
    cbxNoiseType = NamedComponent(new QComboBox(grpDither), "cbxNoiseType");
    cbxNoiseType->addItems({QStringLiteral("#NoiseWhite"), QStringLiteral("#NoiseTriangle")});
    cbDitherVisible = AddCheckBox(grpDither, "cbDitherVisible", "#DitherVisible");
    for (QCheckBox* box : {cbDither, cbNoiseShaping, cbDitherVisible})
        connect(box, &QCheckBox::toggled, this, &TSetupAudioOptionsPage::DitherChange);
    connect(cbxNoiseType, &QComboBox::currentIndexChanged, this, &TSetupAudioOptionsPage::DitherChange);
    ditherGrid->addWidget(cbDither, 0, 0, 1, 2);
    ditherGrid->addWidget(cbNoiseShaping, 1, 0, 1, 2);
    ditherGrid->addWidget(new QLabel(QStringLiteral("#NoiseType"), grpDither), 2, 0);
    ditherGrid->addWidget(cbxNoiseType, 2, 1);
    ditherGrid->addWidget(cbDitherVisible, 3, 0, 1, 2);
    ditherGrid->setColumnStretch(2, 1);
    column->addWidget(grpDither);
    column->addStretch();

    texts = new TTxtRscAdapter(this, "arvsetup.txr");
}

void TSetupAudioOptionsPage::Fill()
{
    // From here to the end of Fill, coboxTimeGridChange and DitherChange return at once. The
    // transposer handlers and the query check box still write to cfg, but they write back the
    // values just taken from it.
    loaded = false;
    ShowTimeGrid();
    cbQueryCorrTimeGrid->setChecked(cfg.TimeGridQuery);

    // Clamped before it is shown, and the clamped value goes back into cfg: a stored 7 becomes 3,
    // a stored -1 becomes 0. It has to be remembered before the mode is set below, because
    // TransposerModeClick selects rememberedQuality.
    rememberedQuality = TransposerQualityItem(cfg.TransposerQuality);
    cfg.TransposerQuality = rememberedQuality;
    cbxTransposerQuality->setCurrentIndex(rememberedQuality);
    QRadioButton* mode = cfg.TransposerMode == RubberBandMode ? rbTransposeDiracLE : rbTransposeAurivestra;
    mode->setChecked(true);
    // setChecked emits toggled only when the state changes, so a button that was already on would
    // leave the quality box's visibility as it was. The direct call settles it in either case.
    TransposerModeClick(mode == rbTransposeDiracLE ? RubberBandMode : 0);

    dither = ReadDitherOptions(TIniFile(ConfigFileName()));
    cbDither->setChecked(dither.Enabled);
    cbNoiseShaping->setChecked(dither.NoiseShaping);
    cbxNoiseType->setCurrentIndex(dither.NoiseType == TWavQuantizerNoiseType::ntTriangleNoise ? TriangleNoiseItem : 0);
    cbDitherVisible->setChecked(dither.Visible);
    // DitherChange normally does this, but it returned early during the filling.
    cbNoiseShaping->setEnabled(dither.Enabled);
    cbxNoiseType->setEnabled(dither.Enabled);
    // Cleared once the controls are set, so that a page filled again starts with nothing to write.
    ditherChanged = false;
    loaded = true;
}

void TSetupAudioOptionsPage::WriteOnOk()
{
    // Untouched options leave the file alone, and a read-only configuration is skipped without a
    // message.
    if (!ditherChanged || ReadOnlyConfig())
        return;
    TCacheIniFile settings(ConfigFileName());
    WriteDitherOptions(settings, dither);
    if (!settings.UpdateFile())
        ShowSettingsNotWritten(this, window()->windowTitle(), ConfigFileName());
}

void TSetupAudioOptionsPage::showEvent(QShowEvent* aEvent)
{
    ShowTimeGrid();
    QWidget::showEvent(aEvent);
}

void TSetupAudioOptionsPage::ShowTimeGrid()
{
    // A grid the list does not offer is shown as none, and is none from now on.
    const int item = TimeGridItem(cfg.TimeGrid);
    // Without the blocker, setting the index would run coboxTimeGridChange, which could ask the
    // zero snapping question although the user chose nothing.
    const QSignalBlocker quiet(coboxTimeGrid);
    coboxTimeGrid->setCurrentIndex(item);
    // Writing the item's own steps back makes box and cfg agree: a stored 30 is not in the list,
    // gives item 0, and cfg.TimeGrid becomes 0.
    cfg.TimeGrid = TimeGridStepsOfItem(item);
}

void TSetupAudioOptionsPage::coboxTimeGridChange(int aItem)
{
    if (!loaded || aItem < 0)
        return;
    // The choice is stored first and withdrawn below if the user prefers to keep zero snapping.
    // With snapping off, or with "---" chosen, there is no conflict and nothing is asked.
    cfg.TimeGrid = TimeGridStepsOfItem(aItem);
    if (!cfg.ZeroSnapCursor || cfg.TimeGrid <= 0)
        return;
    if (AskTimeGridConflict(coboxTimeGrid, *texts, "QueryDisableZeroSnapCursor") == QMessageBox::Yes) {
        cfg.ZeroSnapCursor = false;
        return;
    }
    // Any answer but Yes keeps zero snapping and gives up the grid altogether; the previous grid
    // is not restored. ShowTimeGrid blocks the box's signal, so this does not call the handler
    // again.
    cfg.TimeGrid = 0;
    ShowTimeGrid();
}

void TSetupAudioOptionsPage::BtnTimeGridCDROMClick()
{
    const int item = TimeGridItem(CdTimeGridSteps);
    // Setting a combo box to the index it already has emits no signal. The handler is therefore
    // called directly in that case, so that the button runs the same steps, the conflict question
    // included, whatever was selected.
    if (coboxTimeGrid->currentIndex() == item)
        coboxTimeGridChange(item);
    else
        coboxTimeGrid->setCurrentIndex(item);
}

void TSetupAudioOptionsPage::TransposerModeClick(int aMode)
{
    cfg.TransposerMode = aMode;
    cbxTransposerQuality->setVisible(aMode == RubberBandMode);
    // cbxTransposerQualityChange keeps rememberedQuality equal to the last entry chosen, so the
    // box reappears with that entry after a spell in the other mode.
    if (aMode == RubberBandMode)
        cbxTransposerQuality->setCurrentIndex(rememberedQuality);
}

void TSetupAudioOptionsPage::cbxTransposerQualityChange(int aItem)
{
    // An index of -1 means no entry is selected; it must not reach cfg as a quality.
    if (aItem < 0)
        return;
    cfg.TransposerQuality = aItem;
    rememberedQuality = aItem;
}

void TSetupAudioOptionsPage::DitherChange()
{
    if (!loaded)
        return;
    // The check boxes and the noise list share this handler, so it reads all of them again instead
    // of finding out which one changed.
    dither.Enabled = cbDither->isChecked();
    dither.NoiseShaping = cbNoiseShaping->isChecked();
    dither.NoiseType = cbxNoiseType->currentIndex() == TriangleNoiseItem ? TWavQuantizerNoiseType::ntTriangleNoise
                                                                         : TWavQuantizerNoiseType::ntWhiteNoise;
    dither.Visible = cbDitherVisible->isChecked();
    cbNoiseShaping->setEnabled(dither.Enabled);
    cbxNoiseType->setEnabled(dither.Enabled);
    // Set by any change and not taken back when the user returns to the old value; WriteOnOk then
    // writes the same options again.
    ditherChanged = true;
}
