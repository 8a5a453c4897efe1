// The editor's format and speed pages: their controls, the conversions run in the editor's frame
// and the speed preview on the output device.
#include "editor/WavEditorFormatPages.h"

#include "controls/CheckBoxMessageBox.h"
#include "controls/NamedComponent.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxToolBarButton.h"
#include "devices/ArvEndSignal.h"
#include "editor/ArvUndo.h"
#include "editor/FormatConversion.h"
#include "editor/SpeedPreview.h"
#include "editor/EditorFrame.h"
#include "editor/WavEditorComponents.h"
#include "editor/WavEditorProgress.h"
#include "effects/transposer/WavTransposeBase.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/ArvCfgDevices.h"
#include "foundation/ArvUtils.h"
#include "platform/IniFile.h"
#include "samplestore/WavTmpDocument.h"
#include "samplestore/WavTmpTempFiles.h"
#include "waveview/WavSubEditor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace {

// The order is also the item order of both rate groups, since RateItems builds them from this
// array and FollowDocument uses a rate's position here as its item index.
constexpr std::array ConversionRates = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000};
constexpr int SpeedSourceStep = 50;
// [Editor] SpeedVinylSourceFrequency and SpeedVinylDestinationFrequency: 78 and 45 rpm.
constexpr int DefaultVinylSource = 3, DefaultVinylPlayed = 2;

// The buttons come in the order RadioGroup created them. Every item index on these pages rests on
// that order.
QList<QRadioButton*> Items(const QGroupBox* aGroup)
{
    return aGroup->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
}

QGroupBox* RadioGroup(QWidget* aParent, const char* aName, const char* aCaption, const QStringList& aItems)
{
    auto* group = NamedComponent(new QGroupBox(aCaption, aParent), aName);
    auto* column = new QVBoxLayout(group);
    for (const QString& item : aItems)
        column->addWidget(new QRadioButton(item, group));
    column->addStretch();
    return group;
}

// Gives -1 when no item is checked, which is the state of a rate group whose document has a rate
// outside ConversionRates.
int ItemIndex(const QGroupBox* aGroup)
{
    const QList<QRadioButton*> items = Items(aGroup);
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            return i;
    return -1;
}

// An index of -1 clears the whole group. setChecked emits no clicked signal, so the handlers
// connected to the items do not run; a caller that needs their effect calls them itself, as
// FollowDocument does with rgDesBitsClick.
void SetItemIndex(QGroupBox* aGroup, int aIndex)
{
    const QList<QRadioButton*> items = Items(aGroup);
    for (int i = 0; i < items.size(); ++i) {
        // Unchecking one of an exclusive set needs the exclusivity off for a moment.
        items[i]->setAutoExclusive(false);
        items[i]->setChecked(i == aIndex);
        items[i]->setAutoExclusive(true);
    }
}

// The rate the selected item of a rate group names; Fallback without one.
int SelectedRate(const QGroupBox* aGroup, int aFallback)
{
    // The fallback keeps an unlisted rate intact: a document at 37800 Hz has no item checked, so
    // source and destination both come out as 37800.
    const int index = ItemIndex(aGroup);
    return index < 0 ? aFallback : RateOfItem(Items(aGroup)[index]->text().toStdString(), aFallback);
}

QStringList RateItems()
{
    QStringList items;
    for (int rate : ConversionRates)
        items << QString::number(rate) + " Hz";
    return items;
}

TVclxHTrackBar* TrackBar(QWidget* aParent, const char* aName, int aMin, int aMax, int aPos)
{
    auto* bar = NamedComponent(new TVclxHTrackBar(aParent), aName);
    bar->SetMin(aMin);
    bar->SetMax(aMax);
    bar->SetPos(aPos);
    bar->setMinimumWidth(240);
    return bar;
}

// The three sheet buttons share group index 1. The preview button takes index 2, so pressing it
// leaves the chosen sheet button alone.
TVclxToolBarButton* SheetButton(QWidget* aParent, const char* aName, const char* aCaption)
{
    auto* button = NamedComponent(new TVclxToolBarButton(aParent), aName);
    button->setText(aCaption);
    button->SetGroupIndex(1);
    return button;
}

}   // namespace

// The player reports through these three callbacks. They set label texts and open a message box,
// so they have to arrive on the GUI thread. They capture this, which owns the player.
TWavEditorFormatPages::TWavEditorFormatPages(TEditorFrame& aEditor)
    : editor(aEditor), preview(std::make_unique<TSpeedPreviewPlayer>())
{
    preview->OnEnd = [this] {
        // The end of the document: the preview starts again from its start.
        preview->Restart(NewPreviewSource(0));
    };
    preview->OnFailure = [this](const std::string& aReason) { PreviewFailed(aReason); };
    preview->OnPosition = [this](int64_t aPosition) {
        // At least 1, so a document without a rate does not divide by zero. Frame 66150 at 44100
        // Hz is 1.5 seconds, passed on as 1500 ms.
        const int rate = std::max(editor.Document().Frequency, 1);
        editor.Ui().FmtSpeedPreviewInfoLabel->setText(
            QString::fromStdString(FormatMinSecMs(int64_t(double(aPosition) / rate * 1000))));
    };
}

// Defined here, where TSpeedPreviewPlayer is a complete type, as the unique_ptr needs in order to
// delete it.
TWavEditorFormatPages::~TWavEditorFormatPages() = default;

// Creates the controls without looking at the document; FollowDocument fills them in later. The
// connections name the editor's window as their context, so they end with it, but the lambdas
// capture this: the object must live as long as the controls can still be clicked.
void TWavEditorFormatPages::BuildFormatPage()
{
    TWavEditorComponents& ui = editor.Ui();
    ui.TabFmtCvt = NewPage(ui.pgc, "TabFmtCvt", "#TabFmtCvt");
    auto* grid = new QGridLayout(ui.TabFmtCvt);
    // The item order carries the value: index i stands for (i + 1) * 8 bits. FollowDocument and
    // ConvertFormat calculate with that, so a new depth has to fit the formula.
    const QStringList bits = {"8 Bit", "16 Bit", "24 Bit", "32 Bit"};
    // Index 1 has to stay stereo: FollowDocument, ConvertFormat and ConvertToStereo rely on it.
    const QStringList sound = {"#Mono", "#Stereo"};
    ui.rgSrcFrequency = RadioGroup(ui.TabFmtCvt, "rgSrcFrequency", "#rgSrcFrequency", RateItems());
    ui.rgSrcBits = RadioGroup(ui.TabFmtCvt, "rgSrcBits", "#rgSrcBits", bits);
    ui.rgSrcSound = RadioGroup(ui.TabFmtCvt, "rgSrcSound", "#rgSrcSound", sound);
    ui.rgDesFrequency = RadioGroup(ui.TabFmtCvt, "rgDesFrequency", "#rgDesFrequency", RateItems());
    ui.rgDesBits = RadioGroup(ui.TabFmtCvt, "rgDesBits", "#rgDesBits", bits);
    ui.rgDesSound = RadioGroup(ui.TabFmtCvt, "rgDesSound", "#rgDesSound", sound);
    ui.cbDesFloat = NamedComponent(new QCheckBox("IEEE FLOAT", ui.TabFmtCvt), "cbDesFloat");
    ui.BtnFmtCvtStart = PageButton(ui.TabFmtCvt, "BtnFmtCvtStart", "#BtnFmtCvtStart");
    // The source shows the document's format; only the destination is chosen.
    for (QGroupBox* source : {ui.rgSrcFrequency, ui.rgSrcBits, ui.rgSrcSound})
        source->setEnabled(false);
    grid->addWidget(ui.rgSrcFrequency, 0, 0, 2, 1);
    grid->addWidget(ui.rgSrcBits, 0, 1);
    grid->addWidget(ui.rgSrcSound, 1, 1);
    grid->addWidget(ui.rgDesFrequency, 0, 2, 2, 1);
    grid->addWidget(ui.rgDesBits, 0, 3);
    grid->addWidget(ui.rgDesSound, 1, 3);
    grid->addWidget(ui.cbDesFloat, 2, 3);
    grid->addWidget(ui.BtnFmtCvtStart, 3, 0, Qt::AlignLeft);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(4, 1);
    for (QRadioButton* item : Items(ui.rgDesBits))
        QObject::connect(item, &QAbstractButton::clicked, &editor.Window(), [this] { rgDesBitsClick(); });
    QObject::connect(ui.BtnFmtCvtStart, &QAbstractButton::clicked, &editor.Window(), [this] { BtnFmtCvtStartClick(); });
}

// Builds every control first and connects the handlers at the end, so the initial ranges,
// positions and items set on the way reach none of them. The three sheets lie in a stack, and the
// controls below the stack are shared by the sheets.
void TWavEditorFormatPages::BuildSpeedPage()
{
    TWavEditorComponents& ui = editor.Ui();
    ui.TabFmtSpeed = NewPage(ui.pgc, "TabFmtSpeed", "#TabFmtSpeed");
    auto* column = new QVBoxLayout(ui.TabFmtSpeed);
    auto* sheets = new QHBoxLayout;
    ui.BtnFmtVinyl = SheetButton(ui.TabFmtSpeed, "BtnFmtVinyl", "#BtnFmtVinyl");
    ui.BtnFmtSpeed = SheetButton(ui.TabFmtSpeed, "BtnFmtSpeed", "#BtnFmtSpeed");
    ui.BtnFmtPitch = SheetButton(ui.TabFmtSpeed, "BtnFmtPitch", "#BtnFmtPitch");
    for (QWidget* b : {ui.BtnFmtVinyl, ui.BtnFmtSpeed, ui.BtnFmtPitch})
        sheets->addWidget(b);
    sheets->addStretch();
    column->addLayout(sheets);
    ui.pgcSpeed = NamedComponent(new QStackedWidget(ui.TabFmtSpeed), "pgcSpeed");
    column->addWidget(ui.pgcSpeed);

    ui.tsFmtVinyl = NamedComponent(new QWidget, "tsFmtVinyl");
    auto* vinyl = new QHBoxLayout(ui.tsFmtVinyl);
    // Both groups use the same list, so equal indices mean equal speeds; ConvertVinylSpeed
    // compares them that way. DefaultVinylSource and DefaultVinylPlayed are positions in it.
    const QStringList speeds = {"16", "33,3", "45", "78"};
    ui.rgSrcVinyl = RadioGroup(ui.tsFmtVinyl, "rgSrcVinyl", "#OriginalFrequency", speeds);
    ui.rgDesVinyl = RadioGroup(ui.tsFmtVinyl, "rgDesVinyl", "#RecordedWith", speeds);
    vinyl->addWidget(ui.rgSrcVinyl);
    vinyl->addWidget(ui.rgDesVinyl);
    vinyl->addStretch();

    ui.tsFmtSpeed = NamedComponent(new QWidget, "tsFmtSpeed");
    auto* speed = new QGridLayout(ui.tsFmtSpeed);
    ui.sedFmtSpeedSource = NamedComponent(new TVclxSpinEdit(ui.tsFmtSpeed), "sedFmtSpeedSource");
    ui.sedFmtSpeedSource->SetMinValue(0);
    ui.sedFmtSpeedSource->SetMaxValue(99999);
    ui.sedFmtSpeedSource->SetIncrement(SpeedSourceStep);
    ui.FmtSpeedDestiLabel = NamedComponent(new QLabel(ui.tsFmtSpeed), "FmtSpeedDestiLabel");
    // Position 100, the middle, is the unchanged speed to which FollowDocument returns the bar.
    ui.FmtSpeedTrackBar = TrackBar(ui.tsFmtSpeed, "FmtSpeedTrackBar", 0, 200, 100);
    ui.FmtCvtSpeedLabel = NamedComponent(new QLabel(ui.tsFmtSpeed), "FmtCvtSpeedLabel");
    ui.cbHoldPitch = NamedComponent(new QCheckBox("#cbHoldPitch", ui.tsFmtSpeed), "cbHoldPitch");
    speed->addWidget(new QLabel("#lblSpeedSource", ui.tsFmtSpeed), 0, 0);
    speed->addWidget(ui.sedFmtSpeedSource, 0, 1);
    speed->addWidget(new QLabel("#lblSpeedDestination", ui.tsFmtSpeed), 1, 0);
    speed->addWidget(ui.FmtSpeedDestiLabel, 1, 1);
    speed->addWidget(ui.FmtSpeedTrackBar, 2, 0, 1, 2);
    speed->addWidget(ui.FmtCvtSpeedLabel, 3, 0, 1, 2);
    speed->addWidget(ui.cbHoldPitch, 4, 0, 1, 2);
    speed->setColumnStretch(2, 1);

    ui.tsFmtPitch = NamedComponent(new QWidget, "tsFmtPitch");
    auto* pitch = new QGridLayout(ui.tsFmtPitch);
    ui.FmtPitchTrackBar = TrackBar(ui.tsFmtPitch, "FmtPitchTrackBar", -12, 12, 0);
    ui.FmtPitchPanel = NamedComponent(new QLabel("0", ui.tsFmtPitch), "FmtPitchPanel");
    ui.FmtCbFinePitch = NamedComponent(new QCheckBox("#FmtCbFinePitch", ui.tsFmtPitch), "FmtCbFinePitch");
    // Half a semitone either way is enough. Together with the 100-cent steps of the coarse bar,
    // every whole cent from -1250 to 1250 can be set.
    ui.FmtFinePitchTrackBar = TrackBar(ui.tsFmtPitch, "FmtFinePitchTrackBar", -50, 50, 0);
    ui.FmtFinePitchTrackBar->setEnabled(false);
    ui.FmtFinePitchPanel = NamedComponent(new QLabel("+0.00", ui.tsFmtPitch), "FmtFinePitchPanel");
    pitch->addWidget(new QLabel("#lblSemitones", ui.tsFmtPitch), 0, 0);
    pitch->addWidget(ui.FmtPitchTrackBar, 0, 1);
    pitch->addWidget(ui.FmtPitchPanel, 0, 2);
    pitch->addWidget(ui.FmtCbFinePitch, 1, 0);
    pitch->addWidget(ui.FmtFinePitchTrackBar, 1, 1);
    pitch->addWidget(ui.FmtFinePitchPanel, 1, 2);
    pitch->setColumnStretch(3, 1);
    // The sheets were created without a parent; the stack becomes their parent here and deletes
    // them with itself.
    for (QWidget* sheet : {ui.tsFmtVinyl, ui.tsFmtSpeed, ui.tsFmtPitch})
        ui.pgcSpeed->addWidget(sheet);

    // Below the sheets: the transposer, the preview and the start, shown as the sheet needs them.
    auto* shared = new QGridLayout;
    ui.rbTransposeAurivestra =
        NamedComponent(new QRadioButton("#rbTransposeAurivestra", ui.TabFmtSpeed), "rbTransposeAurivestra");
    ui.rbTransposeDiracLE =
        NamedComponent(new QRadioButton("#rbTransposeDiracLE", ui.TabFmtSpeed), "rbTransposeDiracLE");
    // A group of their own: left to the page, the two would share their exclusivity with every
    // radio button on it, the vinyl speeds included, and a click could clear a vinyl speed while
    // both transposers stayed checked.
    auto* transposers = new QButtonGroup(ui.TabFmtSpeed);
    transposers->addButton(ui.rbTransposeAurivestra);
    transposers->addButton(ui.rbTransposeDiracLE);
    ui.FmtDiracLEInfoLabel = NamedComponent(new QLabel("#FmtDiracLEInfoLabel", ui.TabFmtSpeed), "FmtDiracLEInfoLabel");
    ui.FmtCbxTransposerQuality = NamedComponent(new QComboBox(ui.TabFmtSpeed), "FmtCbxTransposerQuality");
    // The position of an item is the quality number that NewTransposer casts to
    // TWavTransposerQuality, so the order must match that type.
    ui.FmtCbxTransposerQuality->addItems(
        {"#TransposerQualityPreview", "#TransposerQualityGood", "#TransposerQualityBetter", "#TransposerQualityBest"});
    ui.BtnFmtSpeedPreview = PageButton(ui.TabFmtSpeed, "BtnFmtSpeedPreview", "#BtnFmtSpeedPreview");
    ui.BtnFmtSpeedPreview->SetGroupIndex(2);
    // Lets a second click release the button although it is alone in its group.
    // BtnFmtSpeedPreviewClick takes the released state as the request to stop.
    ui.BtnFmtSpeedPreview->SetAllowAllUp(true);
    ui.FmtCbPreviewMono = NamedComponent(new QCheckBox("#FmtCbPreviewMono", ui.TabFmtSpeed), "FmtCbPreviewMono");
    ui.FmtSpeedPreviewInfoLabel = NamedComponent(new QLabel("0:00", ui.TabFmtSpeed), "FmtSpeedPreviewInfoLabel");
    ui.BtnFmtSpeedStart = PageButton(ui.TabFmtSpeed, "BtnFmtSpeedStart", "#BtnFmtSpeedStart");
    shared->addWidget(ui.rbTransposeAurivestra, 0, 0);
    shared->addWidget(ui.rbTransposeDiracLE, 1, 0);
    shared->addWidget(ui.FmtCbxTransposerQuality, 1, 1);
    shared->addWidget(ui.FmtDiracLEInfoLabel, 2, 0, 1, 3);
    shared->addWidget(ui.BtnFmtSpeedPreview, 3, 0);
    shared->addWidget(ui.FmtCbPreviewMono, 3, 1);
    shared->addWidget(ui.FmtSpeedPreviewInfoLabel, 3, 2);
    shared->addWidget(ui.BtnFmtSpeedStart, 4, 0);
    shared->setColumnStretch(3, 1);
    column->addLayout(shared);
    column->addStretch();

    // Connects a button to a member function without arguments. The handler is copied into the
    // inner lambda, as aHandler itself is gone by the time of the click.
    const auto clicked = [this](QAbstractButton* aButton, void (TWavEditorFormatPages::*aHandler)()) {
        QObject::connect(aButton, &QAbstractButton::clicked, &editor.Window(),
                         [this, aHandler] { (this->*aHandler)(); });
    };
    clicked(ui.BtnFmtVinyl, &TWavEditorFormatPages::BtnFmtVinylClick);
    clicked(ui.BtnFmtSpeed, &TWavEditorFormatPages::BtnFmtSpeedClick);
    clicked(ui.BtnFmtPitch, &TWavEditorFormatPages::BtnFmtPitchClick);
    clicked(ui.BtnFmtSpeedStart, &TWavEditorFormatPages::BtnFmtSpeedStartClick);
    clicked(ui.BtnFmtSpeedPreview, &TWavEditorFormatPages::BtnFmtSpeedPreviewClick);
    clicked(ui.cbHoldPitch, &TWavEditorFormatPages::cbHoldPitchClick);
    clicked(ui.FmtCbFinePitch, &TWavEditorFormatPages::FmtCbFinePitchClick);
    // Needs no handler of its own: the channel choice is read when a preview source is built, so a
    // new source is all it takes.
    clicked(ui.FmtCbPreviewMono, &TWavEditorFormatPages::RestartRequest);
    for (QGroupBox* group : {ui.rgSrcVinyl, ui.rgDesVinyl})
        for (QRadioButton* item : Items(group))
            clicked(item, &TWavEditorFormatPages::rgSrcVinylClick);
    QObject::connect(ui.rbTransposeAurivestra, &QAbstractButton::clicked, &editor.Window(),
                     [this] { TransposerChoiceClick(0); });
    QObject::connect(ui.rbTransposeDiracLE, &QAbstractButton::clicked, &editor.Window(),
                     [this] { TransposerChoiceClick(1); });
    // Connected after addItems, since filling an empty combo box moves its index from -1 to 0 and
    // emits this signal.
    QObject::connect(ui.FmtCbxTransposerQuality, &QComboBox::currentIndexChanged, &editor.Window(),
                     [this](int aIndex) { FmtCbxTransposerQualityChange(aIndex); });
    QObject::connect(ui.sedFmtSpeedSource, &TVclxSpinEdit::OnChange, &editor.Window(),
                     [this] { sedFmtSpeedSourceChange(); });
    QObject::connect(ui.FmtSpeedTrackBar, &TVclxHTrackBar::OnChange, &editor.Window(),
                     [this] { FmtSpeedTrackBarChange(); });
    QObject::connect(ui.FmtPitchTrackBar, &TVclxHTrackBar::OnChange, &editor.Window(),
                     [this] { FmtPitchTrackBarChange(); });
    QObject::connect(ui.FmtFinePitchTrackBar, &TVclxHTrackBar::OnChange, &editor.Window(),
                     [this] { FmtFinePitchTrackBarChange(); });
    // The pressed button and the visible sheet are two separate settings and have to agree:
    // PageEntered asks the button, while the start and the preview go by the sheet.
    ui.BtnFmtVinyl->SetDown(true);
    ui.pgcSpeed->setCurrentWidget(ui.tsFmtVinyl);
}

// Shows the stored settings without writing them back. Setting the combo box index emits its
// change signal, and FmtCbxTransposerQualityChange stops at settingsLoaded while that is false.
// Once this has run, changes by the user are stored.
void TWavEditorFormatPages::ReadSettings(const TIniFile& aIni)
{
    TWavEditorComponents& ui = editor.Ui();
    settingsLoaded = false;
    // The file holds a speed rather than an item index, hence the defaults 78 and 45 here and the
    // index as a second fallback for the conversion.
    SetItemIndex(ui.rgSrcVinyl, VinylSettingToIndex(aIni.ReadInteger(EditorSection, "SpeedVinylSourceFrequency", 78),
                                                    DefaultVinylSource));
    SetItemIndex(
        ui.rgDesVinyl,
        VinylSettingToIndex(aIni.ReadInteger(EditorSection, "SpeedVinylDestinationFrequency", 45), DefaultVinylPlayed));
    ShowTransposerSettings(aIni.ReadInteger("Flags", "TransposerMode", 1),
                           aIni.ReadInteger("Flags", "TransposerQuality", 1));
    settingsLoaded = true;
}

// Puts the document's format into source and destination alike, so that a conversion started
// without a further choice finds nothing to do. A 44100 Hz, 16 bit stereo document selects rate
// item 5, depth item 1 and sound item 1. The speed sheet goes back to the document's rate and 100
// %.
void TWavEditorFormatPages::FollowDocument()
{
    TWavEditorComponents& ui = editor.Ui();
    const TWav& wav = editor.Document();
    const auto* rate = std::find(ConversionRates.begin(), ConversionRates.end(), wav.Frequency);
    const int rateIndex = rate == ConversionRates.end() ? -1 : int(rate - ConversionRates.begin());
    // 16 bits give 16 / 8 - 1 = 1. The clamp keeps a depth outside 8..32 on an existing item, so
    // the depth groups have a selection whatever the document says.
    const int bitsIndex = std::clamp(wav.BitsPerSample / 8 - 1, 0, 3);
    const int soundIndex = wav.Stereo ? 1 : 0;
    for (auto [source, destination, index] :
         {std::tuple{ui.rgSrcFrequency, ui.rgDesFrequency, rateIndex},
          std::tuple{ui.rgSrcBits, ui.rgDesBits, bitsIndex}, std::tuple{ui.rgSrcSound, ui.rgDesSound, soundIndex}}) {
        SetItemIndex(source, index);
        SetItemIndex(destination, index);
    }
    // Set before rgDesBitsClick, which clears the mark again unless the 32 bit item is selected.
    ui.cbDesFloat->setChecked(wav.Float);
    rgDesBitsClick();
    speedSourceQuiet = true;
    // The limits are opened before the value is set. RefreshSpeedSheet may have narrowed them for
    // an earlier rate: after 8000 Hz they are 4000..16000, which has no room for 44100.
    ui.sedFmtSpeedSource->SetMinValue(0);
    ui.sedFmtSpeedSource->SetMaxValue(99999);
    ui.sedFmtSpeedSource->SetValue(wav.Frequency);
    speedSourceQuiet = false;
    ShowSpeedLabel(100);
    // Without the flag, the bar's handler would calculate the source rate back from the position
    // and write it into the field just set.
    speedBarQuiet = true;
    ui.FmtSpeedTrackBar->SetPos(100);
    speedBarQuiet = false;
    ui.FmtSpeedDestiLabel->setText(QString::number(wav.Frequency) + " Hz");
}

// The source groups are missing from the list because they stay disabled for good, and cbDesFloat
// because rgDesBitsClick decides about it.
void TWavEditorFormatPages::EnableControls(const TEditorControlEnables& aEnables)
{
    TWavEditorComponents& ui = editor.Ui();
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui.BtnFmtCvtStart, ui.BtnFmtSpeedStart, ui.BtnFmtVinyl, ui.BtnFmtSpeed,
                                         ui.BtnFmtPitch, ui.rgDesFrequency, ui.rgDesBits, ui.rgDesSound})
        w->setEnabled(aEnables.Conversions);
    // The preview's own button stays usable while it plays: releasing it ends the preview.
    ui.BtnFmtSpeedPreview->setEnabled(aEnables.Conversions || PreviewRunning());
}

// Brings the speed page up to date when it is opened. speedSheetRefresh is 0 for nothing to do, 1
// for new limits and a new label, and more than 1 to press the speed sheet's button as well.
void TWavEditorFormatPages::PageEntered(bool aSpeedPage)
{
    if (!aSpeedPage)
        return;
    // The configuration may have been changed from another editor. If the index differs, the combo
    // box's handler takes it into qualityIndex too.
    editor.Ui().FmtCbxTransposerQuality->setCurrentIndex(TransposerQualityIndex(editor.Config().TransposerQuality));
    if (speedSheetRefresh != 0) {
        if (speedSheetRefresh > 1)
            editor.Ui().BtnFmtSpeed->SetDown(true);
        speedSheetRefresh = 0;
        // The speed sheet follows the document; it shows only when its button is down.
        RefreshSpeedSheet();
        if (editor.Ui().BtnFmtSpeed->Down())
            BtnFmtSpeedClick();
    }
}

// Float goes with 32 bits, item 3. The mark is removed on leaving that item, because ConvertFormat
// reads the check box even while it is disabled.
void TWavEditorFormatPages::rgDesBitsClick()
{
    TWavEditorComponents& ui = editor.Ui();
    const bool thirtyTwo = ItemIndex(ui.rgDesBits) == 3;
    ui.cbDesFloat->setEnabled(thirtyTwo && editor.HasDocument() && editor.Document().FileType == 1);
    if (!thirtyTwo)
        ui.cbDesFloat->setChecked(false);
}

void TWavEditorFormatPages::ApplyConfigAgain()
{
    // The earlier value is put back rather than true: a call before ReadSettings must not make the
    // pages count as loaded.
    const bool wasLoaded = settingsLoaded;
    settingsLoaded = false;   // showing the settings writes none back
    ShowTransposerSettings(editor.Config().TransposerMode, editor.Config().TransposerQuality);
    settingsLoaded = wasLoaded;
}

// Callers lower settingsLoaded first. Checking a radio button emits no click, but a new combo box
// index does run FmtCbxTransposerQualityChange, which would otherwise store what is only being
// shown. Mode 1 selects rbTransposeDiracLE, and every other value selects rbTransposeAurivestra.
void TWavEditorFormatPages::ShowTransposerSettings(int aMode, int aQuality)
{
    TWavEditorComponents& ui = editor.Ui();
    (aMode == 1 ? ui.rbTransposeDiracLE : ui.rbTransposeAurivestra)->setChecked(true);
    qualityIndex = TransposerQualityIndex(aQuality);
    ui.FmtCbxTransposerQuality->setCurrentIndex(qualityIndex);
    ShowTransposerChoice();
}

int TWavEditorFormatPages::TransposerMode() const { return editor.Ui().rbTransposeDiracLE->isChecked() ? 1 : 0; }

int TWavEditorFormatPages::QualityIndex() const
{
    return TransposerQualityIndex(editor.Ui().FmtCbxTransposerQuality->currentIndex());
}

// Each conversion and each preview source gets a transposer of its own, which the caller owns, so
// no state passes from one run to the next. The mode comes from the radio buttons; the quality is
// a parameter because the preview uses a different one from the conversions.
std::unique_ptr<TWavTransposerBaseStereo> TWavEditorFormatPages::NewTransposer(int aQuality, double aRatio) const
{
    std::unique_ptr<TWavTransposerBaseStereo> transposer = CreateStereoTransposer(TransposerMode());
    transposer->SetQuality(TWavTransposerQuality(aQuality));
    transposer->SetStereo(editor.Document().Stereo);
    transposer->SetFrequency(editor.Document().Frequency);
    transposer->SetRatio(aRatio);
    return transposer;
}

int TWavEditorFormatPages::SpeedSource() const { return editor.Ui().sedFmtSpeedSource->Value(); }

// Three semitones with the fine bar at -20 make 280 cents. The check box need not be asked:
// FmtCbFinePitchClick returns the fine bar to 0 when fine tuning is switched off.
int TWavEditorFormatPages::PitchCents() const
{
    return editor.Ui().FmtPitchTrackBar->Pos() * 100 + editor.Ui().FmtFinePitchTrackBar->Pos();
}

// A transposer is needed on the pitch sheet, and on the speed sheet while the pitch is held; the
// vinyl sheet hides the choice. The quality list shows with rbTransposeDiracLE alone. Has to run
// after every change of sheet, hold box or transposer.
void TWavEditorFormatPages::ShowTransposerChoice()
{
    TWavEditorComponents& ui = editor.Ui();
    const QWidget* sheet = ui.pgcSpeed->currentWidget();
    const bool transposing = (sheet == ui.tsFmtSpeed && ui.cbHoldPitch->isChecked()) || sheet == ui.tsFmtPitch;
    for (QWidget* w : {static_cast<QWidget*>(ui.rbTransposeAurivestra), static_cast<QWidget*>(ui.rbTransposeDiracLE),
                       static_cast<QWidget*>(ui.FmtDiracLEInfoLabel)})
        w->setVisible(transposing);
    ui.FmtCbxTransposerQuality->setVisible(transposing && ui.rbTransposeDiracLE->isChecked());
}

void TWavEditorFormatPages::BtnFmtVinylClick()
{
    // The sheet is switched before the two calls below, as both go by the sheet that is current.
    editor.Ui().pgcSpeed->setCurrentWidget(editor.Ui().tsFmtVinyl);
    ShowTransposerChoice();
    RestartRequest();
}

// Limits the source rate to between half and twice the document's: 44100 Hz allows 22050..88200.
// New limits can move the value, so the field's handler is kept quiet meanwhile.
void TWavEditorFormatPages::RefreshSpeedSheet()
{
    TWavEditorComponents& ui = editor.Ui();
    const int frequency = editor.Document().Frequency;
    ui.FmtSpeedDestiLabel->setText(QString::number(frequency) + " Hz");
    speedSourceQuiet = true;
    ui.sedFmtSpeedSource->SetMinValue(frequency / 2);
    ui.sedFmtSpeedSource->SetMaxValue(frequency * 2);
    speedSourceQuiet = false;
}

void TWavEditorFormatPages::BtnFmtSpeedClick()
{
    TWavEditorComponents& ui = editor.Ui();
    RefreshSpeedSheet();
    ui.pgcSpeed->setCurrentWidget(ui.tsFmtSpeed);
    // Shows the remembered quality again, so the list agrees with qualityIndex whenever this sheet
    // opens.
    ui.FmtCbxTransposerQuality->setCurrentIndex(qualityIndex);
    ShowTransposerChoice();
    RestartRequest();
}

void TWavEditorFormatPages::BtnFmtPitchClick()
{
    editor.Ui().pgcSpeed->setCurrentWidget(editor.Ui().tsFmtPitch);
    ShowTransposerChoice();
    RestartRequest();
}

void TWavEditorFormatPages::ShowSpeedLabel(double aPercent)
{
    editor.Ui().FmtCvtSpeedLabel->setText(editor.Texts().Text("FmtCvtChangeSpeedTo") + " " +
                                          QString::number(aPercent, 'f', 2) + " %");
}

// The rate field and the track bar show the same speed, and each handler updates the other control
// under its quiet flag. Without the flag the bar's handler would answer by writing its own value
// into the field while the user is still typing.
void TWavEditorFormatPages::sedFmtSpeedSourceChange()
{
    if (speedSourceQuiet || !editor.HasDocument())
        return;
    const int source = SpeedSource(), frequency = editor.Document().Frequency;
    // A rate of 0 has no percentage. The label shows that, while the bar and a running preview
    // keep their last valid speed.
    if (source <= 0 || frequency <= 0) {
        editor.Ui().FmtCvtSpeedLabel->setText("???");
        return;
    }
    const double percent = SpeedPercent(frequency, source);
    ShowSpeedLabel(percent);
    speedBarQuiet = true;
    editor.Ui().FmtSpeedTrackBar->SetPos(SpeedTrackPosition(percent));
    speedBarQuiet = false;
    RestartRequest();
}

// The opposite direction of sedFmtSpeedSourceChange: the position gives the percentage, and that
// gives the source rate for the field.
void TWavEditorFormatPages::FmtSpeedTrackBarChange()
{
    if (speedBarQuiet || !editor.HasDocument())
        return;
    const double percent = TrackPositionPercent(editor.Ui().FmtSpeedTrackBar->Pos());
    ShowSpeedLabel(percent);
    speedSourceQuiet = true;
    editor.Ui().sedFmtSpeedSource->SetValue(SourceRateForPercent(editor.Document().Frequency, percent));
    speedSourceQuiet = false;
    RestartRequest();
}

void TWavEditorFormatPages::cbHoldPitchClick()
{
    ShowTransposerChoice();
    // The speed is unchanged, but a running preview needs a new source, with or without a
    // transposer; the bar's handler asks for one at its end.
    FmtSpeedTrackBarChange();
}

// Serves the items of both vinyl groups and stores both speeds each time. If the first write fails
// the second is not tried, so the user sees one message. The preview follows the click even when
// nothing is stored.
void TWavEditorFormatPages::rgSrcVinylClick()
{
    RestartRequest();
    if (!settingsLoaded)
        return;
    const bool written =
        WriteEditorInt("SpeedVinylSourceFrequency", VinylIndexToSetting(ItemIndex(editor.Ui().rgSrcVinyl))) &&
        WriteEditorInt("SpeedVinylDestinationFrequency", VinylIndexToSetting(ItemIndex(editor.Ui().rgDesVinyl)));
    if (!written)
        ShowSettingsNotWritten(&editor.Window(), editor.Window().windowTitle(), ConfigFileName());
}

void TWavEditorFormatPages::FmtPitchTrackBarChange()
{
    const int n = editor.Ui().FmtPitchTrackBar->Pos();
    // A sharp or flat sign takes the place of plus and minus: 3 shows as "# 3" and -2 as "b 2".
    editor.Ui().FmtPitchPanel->setText(n == 0  ? QString("0")
                                       : n > 0 ? "# " + QString::number(n)
                                               : "b " + QString::number(-n));
    RestartRequest();
}

void TWavEditorFormatPages::FmtFinePitchTrackBarChange()
{
    const int cents = editor.Ui().FmtFinePitchTrackBar->Pos();
    // The bar counts cents and the label shows semitones: 7 reads +0.07 and -25 reads -0.25. A
    // negative number brings its own sign.
    editor.Ui().FmtFinePitchPanel->setText((cents >= 0 ? "+" : "") + QString::number(cents / 100.0, 'f', 2));
    RestartRequest();
}

void TWavEditorFormatPages::FmtCbFinePitchClick()
{
    const bool fine = editor.Ui().FmtCbFinePitch->isChecked();
    editor.Ui().FmtFinePitchTrackBar->setEnabled(fine);
    // PitchCents adds the fine bar even when it is disabled, so a leftover value would still shift
    // the pitch.
    if (!fine)
        editor.Ui().FmtFinePitchTrackBar->SetPos(0);
    RestartRequest();
}

void TWavEditorFormatPages::TransposerChoiceClick(int aMode)
{
    if (!settingsLoaded)
        return;
    ShowTransposerChoice();
    StoreTransposerSettings(aMode, QualityIndex());
}

// A failed write is reported, but the other editors are still told and the preview still restarts
// with the new choice.
void TWavEditorFormatPages::StoreTransposerSettings(int aMode, int aQuality)
{
    if (!SetTransposerSettings(editor.Config(), aMode, aQuality))
        ShowSettingsNotWritten(&editor.Window(), editor.Window().windowTitle(), ConfigFileName());
    // Other editors show the choice this one made.
    editor.Notify(&TEditorCallbacks::OnSettingsChanged);
    RestartRequest();
}

void TWavEditorFormatPages::FmtCbxTransposerQualityChange(int aIndex)
{
    // Remembered even while settings are being loaded; the check below holds back only the
    // storing.
    qualityIndex = TransposerQualityIndex(aIndex);
    if (!settingsLoaded)
        return;
    StoreTransposerSettings(TransposerMode(), qualityIndex);
}

// RunResampling drops the undo steps, so the question is worded differently when there are steps
// to lose. Anything but Yes leaves the document as it was.
bool TWavEditorFormatPages::ConfirmResample()
{
    const TCheckBoxMessage message{editor.Texts().Text(editor.Undo().CanUndo() ? "WarnResample1" : "WarnResample2"),
                                   editor.Texts().Text("FormatConversion"), QMessageBox::Question,
                                   QMessageBox::Yes | QMessageBox::No, editor.Texts().Text("DontShowThisAgain")};
    return RememberedMessageBox(&editor.Window(), message, {ConfigFileName(), EditorSection, "QueryCanNotUndo1", {}},
                                QMessageBox::Yes, true) == QMessageBox::Yes;
}

// The frame shared by the format, vinyl and speed conversions. aRun does the work and sets its
// last argument when the format has changed, which counts only after a successful run. Whatever
// the outcome, EndConversion has to follow, or the controls would stay off and the long operation
// open.
template <class TRun>
void TWavEditorFormatPages::RunResampling(const char* aCaptionKey, TRun&& aRun)
{
    if (editor.Document().NumSamples <= 0 || !ConfirmResample())
        return;
    // Taken after the question, so the time the user spends on the answer does not count towards
    // the end signal.
    const auto started = std::chrono::steady_clock::now();
    // The steps go before the run starts, so they are lost also when the conversion fails or is
    // cancelled.
    editor.ClearUndo();
    editor.SetSelection(-1, -1, false);
    editor.UpdateControls(false);
    editor.Notify(&TEditorCallbacks::OnBeginLongOperation);
    const TSampleBufferSettings buffers{editor.Config().TempFiles, editor.Config().TempFileLimit,
                                        editor.Config().WindowsWriteCache, editor.Config().PathTemp};
    bool formatChanged = false;
    TTaskResult result = TTaskResult::Done();
    {
        TWavEditorProgress progress(editor, editor.Texts().GetText(aCaptionKey), false, 20);
        // Lets the progress display and the disabled controls appear before the work occupies this
        // thread.
        QCoreApplication::processEvents();
        result = aRun(progress, buffers, formatChanged);
    }
    editor.ShowStatus({}, 0);
    // The progress object is gone by now, so a failure message does not compete with it. A
    // cancelled run matches neither branch and ends without a message.
    if (result == TTaskOutcome::Done)
        DocumentChanged(formatChanged);
    else if (result == TTaskOutcome::Failed)
        editor.ShowFailure(result.Reason());
    EndConversion(started);
}

void TWavEditorFormatPages::DocumentChanged(bool aFormatChanged)
{
    TWav& wav = editor.Document();
    // The size of the samples alone: 44100 stereo frames of 16 bits give 44100 * 2 * 2 = 176400
    // bytes. It is calculated from the converted length, channels and depth, so the run must have
    // updated them.
    wav.FileSize = wav.NumSamples * (wav.Stereo ? 2 : 1) * (wav.BitsPerSample / 8);
    wav.Modified = true;
    // The view, the loudness tool and both pages take the new store, rate, channels and length.
    editor.BindDocument(false);
    editor.Notify(&TEditorCallbacks::OnLengthChanged);
    if (aFormatChanged)
        editor.Notify(&TEditorCallbacks::OnFormatChanged);
}

// The order matters for the keyboard focus. The controls come on before OnEndLongOperation gives
// the windows back, because the focus returns in changeEvent, where GiveFocusBack does nothing
// unless the controls are enabled.
void TWavEditorFormatPages::EndConversion(std::chrono::steady_clock::time_point aStarted)
{
    editor.GoToPage(TEditorPage::Editor);
    editor.UpdateControls(true);
    editor.Notify(&TEditorCallbacks::OnEndLongOperation);
    editor.PageEntered();
    PlayEndSignalAfter(aStarted, editor.Config().AcousticEndSignal);
}

void TWavEditorFormatPages::BtnFmtCvtStartClick()
{
    ConvertFormat();
    // Set whether or not anything was converted. When the speed page is next opened, PageEntered
    // fits its rate limits and label to the document's present rate.
    speedSheetRefresh = 1;
}

void TWavEditorFormatPages::ConvertFormat()
{
    TWavEditorComponents& ui = editor.Ui();
    const TWav& wav = editor.Document();
    TFormatChoice choice;
    choice.SourceRate = SelectedRate(ui.rgSrcFrequency, wav.Frequency);
    choice.DestRate = SelectedRate(ui.rgDesFrequency, wav.Frequency);
    choice.SourceBits = (ItemIndex(ui.rgSrcBits) + 1) * 8;
    choice.DestBits = (ItemIndex(ui.rgDesBits) + 1) * 8;
    choice.SourceStereo = ItemIndex(ui.rgSrcSound) >= 1;
    choice.DestStereo = ItemIndex(ui.rgDesSound) >= 1;
    choice.Float = ui.cbDesFloat->isChecked();
    // Comparing item indices also covers an unlisted rate: with no item checked on either side,
    // both are -1 and count as the same.
    const bool sameGroups = ItemIndex(ui.rgSrcFrequency) == ItemIndex(ui.rgDesFrequency) &&
                            choice.SourceBits == choice.DestBits && choice.SourceStereo == choice.DestStereo;
    // A float flag that changes alone is a change too: it decides how the document is saved.
    if (sameGroups && choice.Float == wav.Float)
        return;
    // The lambda holds references to local variables, which is possible because RunResampling
    // calls it before returning.
    RunResampling("FormatConversion", [&](TProgressSink& aSink, const TSampleBufferSettings& aBuffers, bool& aFormat) {
        bool changed = false;
        TTaskResult result = ConvertDocumentFormat(editor.Document(), choice, aBuffers, aSink,
                                                   editor.Texts().GetText("FormatConversion"), changed);
        aFormat = changed;
        return result;
    });
}

void TWavEditorFormatPages::ConvertVinylSpeed()
{
    const int source = ItemIndex(editor.Ui().rgSrcVinyl), played = ItemIndex(editor.Ui().rgDesVinyl);
    // Equal speeds would leave the sound as it is, so the question and the loss of the undo steps
    // are spared.
    if (source == played)
        return;
    RunResampling("VinylConversion", [&](TProgressSink& aSink, const TSampleBufferSettings& aBuffers, bool& aFormat) {
        aFormat = true;
        return ConvertVinylDocument(editor.Document(), source, played, aBuffers, aSink,
                                    editor.Texts().GetText("VinylConversion"));
    });
}

// A source equal to the document's rate means 100 % and nothing to do. Without a held pitch the
// transposer pointer stays null, and the converter is called without one.
void TWavEditorFormatPages::ConvertSpeed()
{
    const int source = SpeedSource(), frequency = editor.Document().Frequency;
    if (source <= 0 || source == frequency)
        return;
    const bool holdPitch = editor.Ui().cbHoldPitch->isChecked();
    RunResampling("SpeedConversion", [&](TProgressSink& aSink, const TSampleBufferSettings& aBuffers, bool& aFormat) {
        aFormat = true;
        std::unique_ptr<TWavTransposerBaseStereo> transposer;
        // The ratio is taken from the rate before the conversion: a source of 48000 against 44100
        // Hz gives about 1.088. The transposer belongs to the lambda and is only lent to the call
        // below.
        if (holdPitch)
            transposer = NewTransposer(QualityIndex(), double(source) / frequency);
        return ConvertSpeedDocument(editor.Document(), source, transposer.get(), aBuffers, aSink,
                                    editor.Texts().GetText("SpeedConversion"));
    });
}

// Runs as an edit through RunEdit, like the filters, and so without the question and the ClearUndo
// of RunResampling.
void TWavEditorFormatPages::ConvertPitch()
{
    const int cents = PitchCents();
    if (cents == 0 || editor.Document().NumSamples <= 0)
        return;
    // The whole document is transposed.
    editor.SetSelection(-1, -1, false);
    const std::unique_ptr<TWavTransposerBaseStereo> transposer = NewTransposer(QualityIndex(), PitchRatio(0, cents));
    // Both channels are named outright, whatever the user has selected in the view; the first
    // member tells whether the document is stereo.
    editor.RunEdit("PitchConversion", "PitchConversion", {editor.Document().Stereo, {true, true}},
                   [&transposer](TFilterRun& aRun) { return TPitchShift(*transposer).Run(aRun); });
    editor.GoToPage(TEditorPage::Editor);
    editor.PageEntered();
}

void TWavEditorFormatPages::BtnFmtSpeedStartClick()
{
    // The sheet shown is the one whose button is down.
    TWavEditorComponents& ui = editor.Ui();
    const QWidget* sheet = ui.pgcSpeed->currentWidget();
    if (sheet == ui.tsFmtVinyl)
        ConvertVinylSpeed();
    else if (sheet == ui.tsFmtSpeed)
        ConvertSpeed();
    else if (sheet == ui.tsFmtPitch)
        ConvertPitch();
}

// Converts by operating the format page as a user would, with the same question, progress and
// notifications. The answer comes from the document, since the user may decline or the run may
// fail; a document that is already stereo gives true without a conversion.
bool TWavEditorFormatPages::ConvertToStereo()
{
    TWavEditorComponents& ui = editor.Ui();
    // Discards any destination chosen earlier on the page, so that the channels are the one
    // difference left.
    FollowDocument();
    SetItemIndex(ui.rgDesSound, 1);
    editor.GoToPage(TEditorPage::FmtCvt);
    QCoreApplication::processEvents();
    ui.BtnFmtCvtStart->click();
    QCoreApplication::processEvents();
    return editor.Document().Stereo;
}

bool TWavEditorFormatPages::PreviewRunning() const { return preview->Running(); }

// Does nothing while no preview plays, so handlers may call it after any change. A running preview
// goes on from its present position with a source built from the new settings.
void TWavEditorFormatPages::RestartRequest()
{
    if (preview->Running())
        preview->Restart(NewPreviewSource(preview->Position()));
}

// Reads sheet, speeds, pitch and channels once, while building. A later change at the controls
// therefore reaches the ear only through another source, which is what RestartRequest provides.
std::unique_ptr<TSpeedPreviewSource> TWavEditorFormatPages::NewPreviewSource(int64_t aPosition) const
{
    TWavEditorComponents& ui = editor.Ui();
    const TWav& wav = editor.Document();
    const int rate = wav.Frequency;
    TSpeedPreviewSettings settings;
    settings.Stereo = wav.Stereo && !ui.FmtCbPreviewMono->isChecked();
    // Equal rates mean unchanged speed; the speed and vinyl sheets change them below, while the
    // pitch sheet leaves them equal.
    settings.InputRate = settings.OutputRate = rate;
    const QWidget* sheet = ui.pgcSpeed->currentWidget();
    // The preview transposes at the quickest quality: it has to keep up with the device.
    constexpr int PreviewQuality = 0;
    if (sheet == ui.tsFmtSpeed) {
        const int source = SpeedSource();
        if (source > 0)
            settings.OutputRate = source;
        // A source equal to the document's rate changes nothing, so no transposer is spent on it.
        // Otherwise the ratio is the one ConvertSpeed uses.
        if (ui.cbHoldPitch->isChecked() && source > 0 && source != rate)
            settings.Transposer = NewTransposer(PreviewQuality, double(source) / rate);
    } else if (sheet == ui.tsFmtVinyl) {
        settings.InputRate = VinylRate(ItemIndex(ui.rgSrcVinyl));
        settings.OutputRate = VinylRate(ItemIndex(ui.rgDesVinyl));
    } else if (const int cents = PitchCents(); cents != 0) {
        settings.Transposer = NewTransposer(PreviewQuality, PitchRatio(0, cents));
    }
    // NewTransposer took the channel count from the document; a mono preview of a stereo document
    // has to correct it.
    if (settings.Transposer)
        settings.Transposer->SetStereo(settings.Stereo);
    return std::make_unique<TSpeedPreviewSource>(*wav.Store, wav.NumSamples, aPosition, std::move(settings));
}

void TWavEditorFormatPages::BtnFmtSpeedPreviewClick()
{
    // The click has already changed the button, so Down tells what the user wants now.
    if (editor.Ui().BtnFmtSpeedPreview->Down())
        StartSpeedPreview();
    else
        StopSpeedPreview();
}

void TWavEditorFormatPages::StartSpeedPreview()
{
    if (editor.Document().NumSamples <= 0) {
        // The click left the button pressed, and with nothing to play it has to come up again.
        editor.Ui().BtnFmtSpeedPreview->SetDown(false);
        return;
    }
    const TCfg& cfg = editor.Config();
    std::unique_ptr<TSpeedPreviewSource> source = NewPreviewSource(editor.WaveView().CursorFrame());
    // Asked before the device is started, so a source that cannot play is reported without opening
    // it. PreviewFailed also releases the button.
    if (std::string why = source->Failure(); !why.empty()) {
        PreviewFailed(why);
        return;
    }
    // The device runs at the document's rate on every sheet; the change of speed or pitch lies in
    // the source alone.
    const TTaskResult started = preview->Start(
        {cfg.DriverMode, cfg.PlaybackDevice, cfg.PlayBits, editor.Document().Frequency}, std::move(source));
    if (started == TTaskOutcome::Failed) {
        PreviewFailed(started.Reason());
        return;
    }
    // Comes after the start, because EnableControls asks PreviewRunning and would otherwise
    // disable the button that ends the preview.
    editor.UpdateControls(false);
}

// May be called when nothing plays, as after a failed start. The state is read before Stop changes
// it, and the controls are switched on again only if a running preview had them off.
void TWavEditorFormatPages::StopSpeedPreview()
{
    const bool wasRunning = preview->Running();
    preview->Stop();
    editor.Ui().BtnFmtSpeedPreview->SetDown(false);
    editor.Ui().FmtSpeedPreviewInfoLabel->setText("0:00");
    if (wasRunning)
        editor.UpdateControls(true);
}

void TWavEditorFormatPages::PreviewFailed(const std::string& aReason)
{
    // Stops first, so the button and the controls are back to normal before the message box waits
    // for the user.
    StopSpeedPreview();
    const std::string device = GetPlaybackDeviceName(editor.Config().PlaybackDevice, editor.Config().DriverMode);
    QMessageBox::warning(&editor.Window(), editor.Window().windowTitle(),
                         editor.Texts().Text("ErrSpeedPreview") + "\n\n" + QString::fromStdString(device) + "\n" +
                             QString::fromStdString(aReason));
}
