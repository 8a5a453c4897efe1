/*
 * Builds the recorder's four pages for format, stopping, files and filters, and writes changes
 * into the settings copy. Most handlers also run while Fill sets the controls, so Fill saves or
 * writes back values that this could alter; loaded mutes only the filter slots and the message
 * about missing plug-ins. The kind of file, the numbering box and the splitting box depend on each
 * other, and their handlers change one another until the combination is allowed. SelectFileFormat
 * is the way to change the kind in code. The filter page offers live filters by name and opens the
 * setup window of the chosen one.
 */
#include "setup/SetupRecorderPages.h"

#include "audiofiles/ArvPluginManager.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxSpinEdit.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/ArvFilterProcessBlock.h"
#include "foundation/ArvCfgRecord.h"
#include "setup/EncoderPluginChoices.h"
#include "setup/SetupAudioValues.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int AudioCdRate = 44100;
// Position in the resolution list, which offers 8, 16, 24 and 32 bits in this order.
constexpr int AudioCdBitsItem = 1;   // 16 bits
// Position in the channel list, where 0 is mono.
constexpr int StereoItem = 1;
constexpr char TextsFile[] = "arvsetup.txr";
// The built-in filters that run live, in the order the slots offer them.
constexpr std::array<const char*, 8> LiveFilterIds{
    "fiEQU", "fiReverb", "fiEcho", "fiStereoExpander", "fiVibratoTremolo", "fiDynamic", "fiLimiter", "fiFFTDNR"};
// First entry of every slot list, and the one shown when a stored filter is not found.
constexpr char EmptySlot[] = "---";

QWidget* AddRecorderPage(QTabWidget* aPages, const char* aName, const char* aCaption)
{
    auto* page = NamedComponent(new QWidget(aPages), aName);
    aPages->addTab(page, QString::fromLatin1(aCaption));
    return page;
}

QLabel* AddRecorderLabel(QWidget* aParent, const QString& aCaption) { return new QLabel(aCaption, aParent); }

// Why the built-in filter Id cannot run live in this version; empty when it can (its own window
// or an effect's registered live window) or Id is no built-in filter.
QString MissingFilterReason(const std::string& aId)
{
    // Accepts a stored name as well as an id of the table above; anything that is not a built-in
    // filter comes back empty and gets no reason.
    const std::string id = FilterIdFromName(aId);
    if (id.empty() || CanMakeLiveEffect(id))
        return {};
    // Searches the catalogue for the entry and reads its reason from the filter texts. The adapter
    // has no parent and lives for this one lookup only.
    for (int i = 0; i < BuiltInFilterCount; ++i)
        if (const TFilterCatalogueEntry& entry = BuiltInFilter(i); entry.Id == id)
            return TTxtRscAdapter(nullptr, "arvfilter.txr").Text(entry.MissingKey);
    return {};
}

}   // namespace

// The button group is created in the initialiser list because MakeFormatPage adds the file kinds
// to it. The copy is not shown yet; that is left to Fill.
TSetupRecorderPages::TSetupRecorderPages(TCfg& aCopy, QWidget* aParent)
    : QWidget(aParent), cfg(aCopy), fileFormatGroup(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("TabAudioRecorder"));
    auto* column = new QVBoxLayout(this);
    pgcAudioRecorder = NamedComponent(new QTabWidget(this), "pgcAudioRecorder");
    column->addWidget(pgcAudioRecorder);
    TabAudioRecorderFormat = AddRecorderPage(pgcAudioRecorder, "TabAudioRecorderFormat", "#RecorderFormatPage");
    TabAudioRecorderOptions = AddRecorderPage(pgcAudioRecorder, "TabAudioRecorderOptions", "#RecorderStopPage");
    TabAudioRecorderExtOptions = AddRecorderPage(pgcAudioRecorder, "TabAudioRecorderExtOptions", "#RecorderFilesPage");
    TabAudioRecorderFilter = AddRecorderPage(pgcAudioRecorder, "TabAudioRecorderFilter", "#RecorderFilterPage");
    MakeFormatPage();
    MakeStopPage();
    MakeFilesPage();
    MakeFilterPage();
    pgcAudioRecorder->setCurrentWidget(TabAudioRecorderFormat);
    texts = new TTxtRscAdapter(this, TextsFile);
}

void TSetupRecorderPages::MakeFormatPage()
{
    auto* column = new QVBoxLayout(TabAudioRecorderFormat);
    auto* grpWaveFormat =
        NamedComponent(new QGroupBox(QStringLiteral("#DefaultWaveFormat"), TabAudioRecorderFormat), "grpWaveFormat");
    auto* grid = new QGridLayout(grpWaveFormat);
    // Creates one labelled list in the given row of the group and ties it to its handler.
    const auto addList = [&](const char* aName, const char* aLabel, const char* aHint, const QStringList& aItems,
                             int aRow, void (TSetupRecorderPages::*aHandler)(int)) {
        auto* list = NamedComponent(new QComboBox(grpWaveFormat), aName);
        list->addItems(aItems);
        list->setToolTip(QString::fromLatin1(aHint));
        grid->addWidget(AddRecorderLabel(grpWaveFormat, QString::fromLatin1(aLabel)), aRow, 0);
        grid->addWidget(list, aRow, 1);
        // Connected after the items are added: the first item becomes current at once, and its
        // signal would otherwise overwrite the stored setting before Fill has read it.
        connect(list, &QComboBox::currentIndexChanged, this, aHandler);
        return list;
    };
    // The rate items are made from RecordingRates, so their order is that of the table and not a
    // second list to maintain.
    QStringList rates;
    for (int rate : RecordingRates)
        rates << QStringLiteral("%1 Hz").arg(rate);
    cbxFrequency = addList("cbxFrequency", "#RecordingRate", "#HintRbGrpFrequency", rates, 0,
                           &TSetupRecorderPages::cbxFrequencyChange);
    cbxResolution =
        addList("cbxResolution", "#RecordingResolution", "#HintRbGrpResolution",
                {QStringLiteral("8 Bit"), QStringLiteral("16 Bit"), QStringLiteral("24 Bit"), QStringLiteral("32 Bit")},
                1, &TSetupRecorderPages::cbxResolutionChange);
    cbxSound = addList("cbxSound", "#RecordingChannels", "#HintRbGrpSound",
                       {QStringLiteral("#Mono"), QStringLiteral("#Stereo")}, 2, &TSetupRecorderPages::cbxSoundChange);
    BtnAudioCDROMStandard =
        NamedComponent(new QPushButton(QStringLiteral("#AudioCDROMStandard"), grpWaveFormat), "BtnAudioCDROMStandard");
    BtnAudioCDROMStandard->setToolTip(QStringLiteral("#HintAudioCDROMStandard"));
    connect(BtnAudioCDROMStandard, &QPushButton::clicked, this, &TSetupRecorderPages::BtnAudioCDROMStandardClick);
    grid->addWidget(BtnAudioCDROMStandard, 3, 1);
    grid->setColumnStretch(2, 1);
    column->addWidget(grpWaveFormat);

    rgFileFormat =
        NamedComponent(new QGroupBox(QStringLiteral("#rgFileFormat"), TabAudioRecorderFormat), "rgFileFormat");
    rgFileFormat->setToolTip(QStringLiteral("#HintrgFileFormat"));
    auto* items = new QGridLayout(rgFileFormat);
    // One caption per kind, in the order of the item numbers. The size is fixed, so a caption left
    // out would become a null pointer rather than a compile error.
    static constexpr std::array<const char*, RecordingFileItemCount> Captions{
        "#EditorBuffer", "&WAV RIFF PCM",   "&MP3", "ARV Audio &Compressor", "ARV &ADPCM",
        "ARV &PCM",      "#AudioPluginFile"};
    for (int item = 0; item < RecordingFileItemCount; ++item) {
        auto* button = new QRadioButton(QString::fromLatin1(Captions[size_t(item)]), rgFileFormat);
        button->setObjectName(QStringLiteral("rgFileFormat%1").arg(item));
        // The id is the item number that idClicked passes to rgFileFormatClick.
        fileFormatGroup->addButton(button, item);
        items->addWidget(button, item, 0);
        FileFormatItems[size_t(item)] = button;
    }
    coboxAudioPluginFile = NamedComponent(new QComboBox(rgFileFormat), "coboxAudioPluginFile");
    coboxAudioPluginFile->hide();
    // The kinds stand in the grid row of their own number, so this puts the list beside the
    // plug-in kind.
    items->addWidget(coboxAudioPluginFile, rfCodecPlugin, 1);
    items->setColumnStretch(1, 1);
    // idClicked comes from the user's clicks only. Code that checks a button has to call the
    // handler itself, as SelectFileFormat does.
    connect(fileFormatGroup, &QButtonGroup::idClicked, this, &TSetupRecorderPages::rgFileFormatClick);
    connect(coboxAudioPluginFile, &QComboBox::currentIndexChanged, this,
            &TSetupRecorderPages::coboxAudioPluginFileChange);
    column->addWidget(rgFileFormat);

    // The dialog runs the recording test and the audio configuration wizard behind these.
    auto* buttons = new QHBoxLayout;
    BtnRecorderTest = NamedComponent(new QPushButton(QStringLiteral("#AudioRecorderTest"), TabAudioRecorderFormat),
                                     "BtnRecorderTest");
    BtnRecorderTest->setToolTip(QStringLiteral("#AudioRecorderTest"));
    BtnDevWizard2 =
        NamedComponent(new QPushButton(QStringLiteral("#DevWizard"), TabAudioRecorderFormat), "BtnDevWizard2");
    for (QPushButton* button : {BtnRecorderTest, BtnDevWizard2})
        buttons->addWidget(button);
    buttons->addStretch();
    column->addLayout(buttons);
    column->addStretch();
}

QCheckBox* TSetupRecorderPages::AddCheckBox(QWidget* aParent, const char* aName, const char* aCaption,
                                            void (TSetupRecorderPages::*aHandler)(bool))
{
    auto* box = NamedComponent(new QCheckBox(QString::fromLatin1(aCaption), aParent), aName);
    // toggled also answers setChecked, and the numbering and splitting boxes rely on this to carry
    // a change from one to the other.
    connect(box, &QCheckBox::toggled, this, aHandler);
    return box;
}

QCheckBox* TSetupRecorderPages::AddFlag(QWidget* aParent, const char* aName, const char* aCaption, bool TCfg::*aField)
{
    auto* box = NamedComponent(new QCheckBox(QString::fromLatin1(aCaption), aParent), aName);
    // Not muted during Fill, which is harmless there because the box is set from the very field it
    // writes. The member pointer is captured by value and so outlives this call.
    connect(box, &QCheckBox::toggled, this, [this, aField](bool aOn) { cfg.*aField = aOn; });
    return box;
}

TVclxSpinEdit* TSetupRecorderPages::AddSpinEdit(QWidget* aParent, const char* aName, int aMin, int aMax,
                                                int TCfg::*aField)
{
    // The limits are in place before the handler is connected, so they cannot change the setting.
    // Later, invalid input leaves the last valid value in the copy.
    auto* edit = NamedComponent(new TVclxSpinEdit(aParent), aName);
    edit->SetMinValue(aMin);
    edit->SetMaxValue(aMax);
    edit->setFixedWidth(72);
    connect(edit, &TVclxCustomSpinEdit::OnChange, this, [this, edit, aField] {
        if (edit->IsValueValid())
            cfg.*aField = edit->Value();
    });
    return edit;
}

void TSetupRecorderPages::MakeStopPage()
{
    auto* column = new QVBoxLayout(TabAudioRecorderOptions);
    auto* rgRecOptions =
        NamedComponent(new QGroupBox(QStringLiteral("#RecorderOptions"), TabAudioRecorderOptions), "rgRecOptions");
    auto* grid = new QGridLayout(rgRecOptions);
    // The three modes share a parent and so exclude each other. Their flags are: no stop
    // false/false, stop after a time true/false, automatic stop true/true.
    const auto addMode = [&](const char* aName, const char* aCaption, int aRow, bool aStop, bool aAutoStop) {
        auto* button = NamedComponent(new QRadioButton(QString::fromLatin1(aCaption), rgRecOptions), aName);
        grid->addWidget(button, aRow, 0);
        // A change of mode raises toggled twice, once for the button going off. Only the one going
        // on may store its flags, or the old mode could win.
        connect(button, &QRadioButton::toggled, this, [this, aStop, aAutoStop](bool aOn) {
            if (aOn)
                StopModeClick(aStop, aAutoStop);
        });
        return button;
    };
    // Returns the row layout for the caller to fill; the panel itself is reached through
    // parentWidget. It stands in the grid row of its radio button, and StopModeClick shows or
    // hides it.
    const auto addPanel = [&](const char* aName, int aRow) {
        auto* panel = NamedComponent(new QWidget(rgRecOptions), aName);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(panel, aRow, 1);
        return row;
    };
    rbRecNoStop = addMode("rbRecNoStop", "#rbRecNoStop", 0, false, false);
    rbRecStopAfter = addMode("rbRecStopAfter", "#rbRecStopAfter", 1, true, false);
    QHBoxLayout* after = addPanel("RecStopAfterPanel", 1);
    RecStopAfterPanel = after->parentWidget();
    sedRecStopAfter = AddSpinEdit(RecStopAfterPanel, "sedRecStopAfter", 1, 999, &TCfg::StopTime);
    after->addWidget(sedRecStopAfter);
    after->addWidget(AddRecorderLabel(RecStopAfterPanel, QStringLiteral("#Minutes")));
    after->addStretch();
    rbRecStopAuto = addMode("rbRecStopAuto", "#rbRecAutoStop", 2, true, true);
    QHBoxLayout* automatic = addPanel("RecAutoStopPanel", 2);
    RecAutoStopPanel = automatic->parentWidget();
    // The level runs from -90 to -10 dB and the time beside it from 10 to 90 seconds.
    sedRecAutoStopDB = AddSpinEdit(RecAutoStopPanel, "sedRecAutoStopDB", -90, -10, &TCfg::AutoStopLevel);
    sedRecAutoStopSeconds = AddSpinEdit(RecAutoStopPanel, "sedRecAutoStopSeconds", 10, 90, &TCfg::AutoStopTime);
    automatic->addWidget(sedRecAutoStopDB);
    automatic->addWidget(AddRecorderLabel(RecAutoStopPanel, QStringLiteral("dB")));
    automatic->addWidget(sedRecAutoStopSeconds);
    automatic->addWidget(AddRecorderLabel(RecAutoStopPanel, QStringLiteral("#Seconds")));
    automatic->addStretch();
    grid->setColumnStretch(1, 1);
    column->addWidget(rgRecOptions);

    QWidget* page = TabAudioRecorderOptions;
    cbShutdownAfterRecord = AddFlag(page, "cbShutdownAfterRecord", "#cbShutdownAfterRecord", &TCfg::AutoShutDown);
    cbPlaybackLoopRecord = AddFlag(page, "cbPlaybackLoopRecord", "#cbPlaybackLoopRecord", &TCfg::RecorderPlaybackLoop);
    cbPlaybackLoopRecord->setToolTip(QStringLiteral("#HintPlaybackLoop"));
    cbRecWaveFormDisplay = AddFlag(page, "cbRecWaveFormDisplay", "#cbRecWaveFormDisplay", &TCfg::WaveFormDisplay);
    cbRecStartDialog = AddFlag(page, "cbRecStartDialog", "#cbRecStartDialog", &TCfg::EnterFileName);
    cbQueryRecord = AddFlag(page, "cbQueryRecord", "#QueryBeforeRecording", &TCfg::QueryRecord);
    for (QWidget* w : std::initializer_list<QWidget*>{cbShutdownAfterRecord, cbPlaybackLoopRecord, cbRecWaveFormDisplay,
                                                      cbRecStartDialog, cbQueryRecord})
        column->addWidget(w);
    column->addStretch();
}

void TSetupRecorderPages::MakeFilesPage()
{
    auto* column = new QVBoxLayout(TabAudioRecorderExtOptions);
    auto* grpRecorderOptions = NamedComponent(
        new QGroupBox(QStringLiteral("#RecorderOptionsEx"), TabAudioRecorderExtOptions), "grpRecorderOptions");
    auto* rows = new QVBoxLayout(grpRecorderOptions);
    // These two boxes have handlers of their own because each can change the other and the kind of
    // file; the plain flags below only store their value.
    cbEnumFiles =
        AddCheckBox(grpRecorderOptions, "cbEnumFiles", "#cbEnumFiles", &TSetupRecorderPages::cbEnumFilesClick);
    cbSplitFiles =
        AddCheckBox(grpRecorderOptions, "cbSplitFiles", "#cbSplitFiles", &TSetupRecorderPages::cbSplitFilesClick);
    SplitFilesPanel = NamedComponent(new QWidget(grpRecorderOptions), "SplitFilesPanel");
    auto* split = new QHBoxLayout(SplitFilesPanel);
    split->setContentsMargins(24, 0, 0, 0);
    edSplitTime = NamedComponent(new QLineEdit(SplitFilesPanel), "edSplitTime");
    edSplitTime->setFixedWidth(80);
    connect(edSplitTime, &QLineEdit::textChanged, this, &TSetupRecorderPages::edSplitTimeChange);
    split->addWidget(edSplitTime);
    split->addWidget(AddRecorderLabel(SplitFilesPanel, QStringLiteral("#MinuteSecond")));
    split->addStretch();
    // Hidden to match the unticked box; Fill and cbSplitFilesClick show it when splitting is on.
    SplitFilesPanel->hide();
    cbUseExtensibleFormat =
        AddFlag(grpRecorderOptions, "cbUseExtensibleFormat", "#UseExtensibleFormat", &TCfg::ExtensibleFormat);
    cbEnterFileName = AddFlag(grpRecorderOptions, "cbEnterFileName", "#cbEnterFileName", &TCfg::EnterFileName);
    for (QWidget* w : std::initializer_list<QWidget*>{cbEnumFiles, cbSplitFiles, SplitFilesPanel, cbUseExtensibleFormat,
                                                      cbEnterFileName})
        rows->addWidget(w);
    column->addWidget(grpRecorderOptions);
    column->addStretch();
}

void TSetupRecorderPages::MakeFilterPage()
{
    auto* column = new QVBoxLayout(TabAudioRecorderFilter);
    auto* grpRecorderOptionsFilter = NamedComponent(
        new QGroupBox(QStringLiteral("#RecorderOptionsFilter"), TabAudioRecorderFilter), "grpRecorderOptionsFilter");
    auto* grid = new QGridLayout(grpRecorderOptionsFilter);
    // Slots count from 0 in the arrays and in cfg.Filter but from 1 in labels and object names:
    // slot 0 is "cbxAudioRecorderFilter1".
    for (int slot = 0; slot < int(cbxAudioRecorderFilter.size()); ++slot) {
        auto* list = new QComboBox(grpRecorderOptionsFilter);
        list->setObjectName(QStringLiteral("cbxAudioRecorderFilter%1").arg(slot + 1));
        list->setToolTip(QStringLiteral("#HintcbxAudioRecorderFilter"));
        auto* button = new QPushButton(QStringLiteral("..."), grpRecorderOptionsFilter);
        button->setObjectName(QStringLiteral("BtnAudioRecorderFilter%1").arg(slot + 1));
        button->setToolTip(QStringLiteral("#ConfigAudioRecorderFilter"));
        grid->addWidget(AddRecorderLabel(grpRecorderOptionsFilter, QString::number(slot + 1)), slot, 0);
        grid->addWidget(list, slot, 1);
        grid->addWidget(button, slot, 2);
        // The slot is captured by value, since the loop variable is gone when the signal arrives.
        connect(list, &QComboBox::currentIndexChanged, this, [this, slot] { cbxAudioRecorderFilterChange(slot); });
        connect(button, &QPushButton::clicked, this, [this, slot] { BtnAudioRecorderFilterClick(slot); });
        cbxAudioRecorderFilter[size_t(slot)] = list;
        BtnAudioRecorderFilter[size_t(slot)] = button;
    }
    grid->setColumnStretch(1, 1);
    column->addWidget(grpRecorderOptionsFilter);
    column->addStretch();
}

void TSetupRecorderPages::Fill()
{
    loaded = false;
    cbxFrequency->setCurrentIndex(RecordingRateItem(cfg.Frequency));
    // Written explicitly because a list that already shows the item raises no signal; a rate that
    // is not offered is thereby replaced by the one shown.
    cfg.Frequency = RecordingRateOfItem(cbxFrequency->currentIndex());
    cbxSound->setCurrentIndex(cfg.Stereo ? StereoItem : 0);
    // Going to an item and back leaves the copy with a resolution that the list really offers.
    cfg.Bits = RecordingBitsOfItem(RecordingBitsItem(cfg.Bits));
    {
        // Sets the starting state with the handler muted. SelectFileFormat further down may then
        // force 16 bits, but for a plug-in it leaves the list alone, so this state is what remains
        // visible.
        const QSignalBlocker quiet(cbxResolution);
        cbxResolution->setCurrentIndex(RecordingBitsItem(cfg.Bits));
        cbxResolution->setEnabled(true);
    }

    // Showing the kind of file applies it, and the editor's document as the target unticks the
    // file boxes; they show what was stored afterwards, which may move the kind on.
    const bool enumFiles = cfg.EnumFiles, splitFiles = cfg.SplitFiles;
    // Tells RecordingFileItem whether the stored extension still belongs to a codec plug-in that
    // is present.
    const bool pluginKnown = CodecPluginManager().IndexOfExtension(cfg.AudioPluginExtension) >= 0;
    SelectFileFormat(RecordingFileItem(cfg.FileType, cfg.FileFormat, pluginKnown));
    cbEnterFileName->setChecked(cfg.EnterFileName);
    cbUseExtensibleFormat->setChecked(cfg.ExtensibleFormat);
    // With the editor's document as the kind, a stored numbering flag ticks the box, whose handler
    // then selects WAV. Splitting comes second because ticking it also ticks numbering; the other
    // way round, a stored false for numbering would undo it.
    cbEnumFiles->setChecked(enumFiles);
    cbSplitFiles->setChecked(splitFiles);

    cbShutdownAfterRecord->setChecked(cfg.AutoShutDown);
    cbPlaybackLoopRecord->setChecked(cfg.RecorderPlaybackLoop);
    cbRecWaveFormDisplay->setChecked(cfg.WaveFormDisplay);
    cbRecStartDialog->setChecked(cfg.EnterFileName);
    cbQueryRecord->setChecked(cfg.QueryRecord);
    // AutoStop outranks Stop: with Stop false and AutoStop true the automatic mode is chosen, and
    // the call below then stores Stop as true.
    QRadioButton* mode = !cfg.Stop && !cfg.AutoStop ? rbRecNoStop : cfg.AutoStop ? rbRecStopAuto : rbRecStopAfter;
    mode->setChecked(true);
    // Called directly because a button that is already checked raises no toggled, and the panels
    // still have to be brought into line.
    StopModeClick(mode != rbRecNoStop, mode == rbRecStopAuto);
    for (auto [edit, field] :
         {std::pair{sedRecStopAfter, &TCfg::StopTime}, std::pair{sedRecAutoStopDB, &TCfg::AutoStopLevel},
          std::pair{sedRecAutoStopSeconds, &TCfg::AutoStopTime}}) {
        // The value is taken back from the edit, so the copy holds what is shown even if no change
        // was signalled.
        edit->SetValue(cfg.*field);
        cfg.*field = edit->Value();
    }

    edSplitTime->setText(QString::fromStdString(SplitTimeText(cfg.SplitFileSeconds)));
    // The text handler stores only times of 0 or more, so a negative stored value would survive
    // it; here it becomes 0.
    cfg.SplitFileSeconds = std::max(cfg.SplitFileSeconds, 0);
    // Repeated here because a splitting box that did not change raises no signal.
    SplitFilesPanel->setVisible(cbSplitFiles->isChecked());
    FillRecorderFilterSlots();
    loaded = true;
}

QWidget* TSetupRecorderPages::InvalidField() const
{
    // An unreadable time matters only while splitting is on; with the box unticked it is ignored
    // and null is returned.
    return cbSplitFiles->isChecked() && SplitTimeSeconds(edSplitTime->text().toStdString()) < 0 ? edSplitTime : nullptr;
}

void TSetupRecorderPages::cbxFrequencyChange(int aItem)
{
    // A list without a current item reports -1, which belongs to no rate.
    if (aItem >= 0)
        cfg.Frequency = RecordingRateOfItem(aItem);
}

void TSetupRecorderPages::cbxResolutionChange(int aItem)
{
    if (aItem >= 0)
        cfg.Bits = RecordingBitsOfItem(aItem);
}

// Everything but the stereo item counts as mono, including the -1 of a list without a current
// item.
void TSetupRecorderPages::cbxSoundChange(int aItem) { cfg.Stereo = aItem == StereoItem; }

void TSetupRecorderPages::BtnAudioCDROMStandardClick()
{
    // The editor's document and WAV can take the CD format and are kept; any kind after them is
    // changed to WAV. This comes first because a change of kind sets the resolution list again.
    if (fileFormatItem > rfWavRiff)
        SelectFileFormat(rfWavRiff);
    cbxFrequency->setCurrentIndex(RecordingRateItem(AudioCdRate));
    cbxResolution->setCurrentIndex(AudioCdBitsItem);
    cbxSound->setCurrentIndex(StereoItem);
    // Setting an item that is already current raises no signal, so the three handlers are called
    // by hand to make sure the copy holds the values.
    cbxFrequencyChange(cbxFrequency->currentIndex());
    cbxResolutionChange(cbxResolution->currentIndex());
    cbxSoundChange(cbxSound->currentIndex());
}

void TSetupRecorderPages::SelectFileFormat(int aItem)
{
    // Checking the button raises no idClicked, so the handler has to be called next. An item
    // outside the array throws instead of being ignored.
    FileFormatItems.at(size_t(aItem))->setChecked(true);
    rgFileFormatClick(aItem);
}

void TSetupRecorderPages::rgFileFormatClick(int aItem)
{
    coboxAudioPluginFile->hide();
    // A refused plug-in kind falls back to the last accepted one. That can be the plug-in kind
    // itself only after an earlier success, when the list is filled and the choice cannot fail, so
    // the call back into this handler does not go on repeating.
    if (aItem == rfCodecPlugin && !ChooseCodecPlugin()) {
        // Nothing could be chosen: the kind stays what the copy holds.
        SelectFileFormat(fileFormatItem >= 0 ? fileFormatItem : rfEditorBuffer);
        return;
    }
    // Stored before anything below runs, since ShowResolution and the numbering handler read it.
    fileFormatItem = aItem;
    // Numbered or split files need a real file as the target, so the editor's document, item 0,
    // disables both boxes.
    cbEnumFiles->setEnabled(aItem > rfEditorBuffer);
    cbSplitFiles->setEnabled(aItem > rfEditorBuffer);
    // For a plug-in the copy was already filled by ApplyEncoderPluginChoice during
    // ChooseCodecPlugin.
    if (aItem != rfCodecPlugin) {
        const TRecordingFileKind kind = RecordingFileKindOfItem(aItem);
        cfg.FileType = kind.FileType;
        cfg.FileFormat = kind.FileFormat;
    }
    if (aItem == rfEditorBuffer) {
        // Unticking runs the handlers, so the flags in the copy are cleared too. This is why Fill
        // keeps both stored flags aside before it selects the kind.
        cbEnumFiles->setChecked(false);
        cbSplitFiles->setChecked(false);
    }
    ShowResolution();
}

bool TSetupRecorderPages::ChooseCodecPlugin()
{
    const TArvPluginManager& plugins = CodecPluginManager();
    // The list is filled on first use and then kept, and pluginChoices stays parallel to its
    // entries.
    if (coboxAudioPluginFile->count() == 0) {
        // Without the blocker the first addItem would make entry 0 current and apply it to the
        // copy, replacing the stored plug-in before it is looked up below.
        const QSignalBlocker quiet(coboxAudioPluginFile);
        pluginChoices = EncoderPluginChoices(plugins);
        for (const TEncoderPluginChoice& choice : pluginChoices)
            coboxAudioPluginFile->addItem(QString::fromStdString(choice.Text));
    }
    // Without a plug-in that writes files there is nothing to record into.
    if (coboxAudioPluginFile->count() == 0) {
        // Silent while Fill runs: opening the page must not raise a message, only a choice made by
        // the user.
        if (loaded)
            QMessageBox::critical(this, window()->windowTitle(), texts->Text("ErrNoAudioPluginFound"));
        return false;
    }
    // An unknown extension gives a negative result, and the first plug-in is then selected.
    const int known = EncoderPluginChoiceOf(pluginChoices, plugins, cfg.AudioPluginExtension);
    {
        const QSignalBlocker quiet(coboxAudioPluginFile);
        coboxAudioPluginFile->setCurrentIndex(std::max(known, 0));
    }
    // The selection above was muted, so the choice is applied to the copy here, also when it is
    // the entry already shown.
    coboxAudioPluginFileChange(coboxAudioPluginFile->currentIndex());
    coboxAudioPluginFile->show();
    return true;
}

void TSetupRecorderPages::coboxAudioPluginFileChange(int aEntry)
{
    // The entry number indexes pluginChoices directly; -1 means that nothing is selected.
    if (aEntry >= 0)
        ApplyEncoderPluginChoice(pluginChoices[size_t(aEntry)], cfg);
}

void TSetupRecorderPages::ShowResolution()
{
    // A forced 16 bits is shown only: the stored resolution returns with another kind of file.
    const QSignalBlocker quiet(cbxResolution);
    // With 24 bits stored, a 16-bit kind shows "16 Bit" greyed out while cfg.Bits stays 24,
    // because the handler is muted.
    if (RecordingItemIsSixteenBits(fileFormatItem)) {
        cbxResolution->setCurrentIndex(AudioCdBitsItem);
        cbxResolution->setEnabled(false);
    } else if (fileFormatItem != rfCodecPlugin) {
        // Brings the stored resolution back, 24 in the example above. The plug-in kind enters
        // neither branch and leaves the list as it was.
        cbxResolution->setCurrentIndex(RecordingBitsItem(cfg.Bits));
        cbxResolution->setEnabled(true);
    }
}

void TSetupRecorderPages::StopModeClick(bool aStop, bool aAutoStop)
{
    // Shutting down afterwards makes sense only for a recording that ends by itself. The box is
    // merely disabled; its tick and cfg.AutoShutDown stay.
    cbShutdownAfterRecord->setEnabled(aStop);
    // At most one of the two panels is visible: the minutes for a timed stop, level and seconds
    // for the automatic one.
    RecStopAfterPanel->setVisible(aStop && !aAutoStop);
    RecAutoStopPanel->setVisible(aAutoStop);
    cfg.Stop = aStop;
    cfg.AutoStop = aAutoStop;
}

void TSetupRecorderPages::cbEnumFilesClick(bool aChecked)
{
    cfg.EnumFiles = aChecked;
    // Reached when Fill restores a stored flag: the editor's document cannot be numbered, so the
    // kind moves to WAV.
    if (aChecked && fileFormatItem == rfEditorBuffer)
        SelectFileFormat(rfWavRiff);
    // Splitting needs numbered files, so it goes off with them. Its handler does not touch this
    // box when unticked, so the two do not call each other endlessly.
    if (!aChecked)
        cbSplitFiles->setChecked(false);
}

void TSetupRecorderPages::cbSplitFilesClick(bool aChecked)
{
    cfg.SplitFiles = aChecked;
    SplitFilesPanel->setVisible(aChecked);
    // The counterpart of the rule in cbEnumFilesClick: splitting switches numbering on, which in
    // turn may change the kind of file.
    if (aChecked)
        cbEnumFiles->setChecked(true);
}

void TSetupRecorderPages::edSplitTimeChange(const QString& aText)
{
    // Text that is no time gives a negative result and leaves the last good time in the copy;
    // InvalidField reports such a field.
    if (const int seconds = SplitTimeSeconds(aText.toStdString()); seconds >= 0)
        cfg.SplitFileSeconds = seconds;
}

void TSetupRecorderPages::FillRecorderFilterSlots()
{
    std::vector<std::string> paths, names;
    GetRealTimePlugins(paths, names, true);
    // Names and reasons are the same for every slot, so they are worked out once before the loop.
    std::array<std::string, LiveFilterIds.size()> liveNames;
    std::array<QString, LiveFilterIds.size()> missing;
    for (size_t i = 0; i < LiveFilterIds.size(); ++i) {
        liveNames[i] = RecorderFilterSlotText(LiveFilterIds[i]);
        missing[i] = MissingFilterReason(LiveFilterIds[i]);
    }
    for (size_t slot = 0; slot < cbxAudioRecorderFilter.size(); ++slot) {
        QComboBox* list = cbxAudioRecorderFilter[slot];
        // clear and the first addItem change the current entry; the blocker keeps that from
        // emptying the stored filter.
        const QSignalBlocker quiet(list);
        list->clear();
        list->addItem(QString::fromLatin1(EmptySlot));
        for (const std::string& name : names)
            list->addItem(QString::fromStdString(name));
        for (size_t i = 0; i < LiveFilterIds.size(); ++i) {
            list->addItem(QString::fromStdString(liveNames[i]));
            // The filters of the effects are offered but cannot run yet; the hint says why.
            if (!missing[i].isEmpty()) {
                // The entry just added is the last one. The cast relies on the list still using
                // the QStandardItemModel a QComboBox has by default.
                QStandardItem* item = static_cast<QStandardItemModel*>(list->model())->item(list->count() - 1);
                // The user cannot pick a disabled entry, but setCurrentIndex below still can, so a
                // stored filter of this sort is shown.
                item->setEnabled(false);
                item->setToolTip(missing[i]);
            }
        }
        // A stored filter that is gone shows as none but stays stored until the list is changed.
        const int shown = list->findText(QString::fromStdString(RecorderFilterSlotText(cfg.Filter[slot])));
        // findText returns -1 for a name that is not in the list, which becomes entry 0, the empty
        // slot.
        list->setCurrentIndex(std::max(shown, 0));
    }
}

void TSetupRecorderPages::cbxAudioRecorderFilterChange(int aSlot)
{
    // Stores the value made from the entry's text, not its position, because positions shift with
    // the plug-ins found.
    if (loaded)
        cfg.Filter.at(size_t(aSlot)) =
            RecorderFilterSlotValue(cbxAudioRecorderFilter.at(size_t(aSlot))->currentText().toStdString());
}

void TSetupRecorderPages::BtnAudioRecorderFilterClick(int aSlot)
{
    // Taken from the list, not from the copy: a stored filter that is gone shows as an empty slot,
    // and the button then does nothing.
    const std::string id =
        RecorderFilterSlotValue(cbxAudioRecorderFilter.at(size_t(aSlot))->currentText().toStdString());
    if (id.empty())
        return;
    std::string why;
    // The filter is created only for the time of its setup window. The editor works on it by
    // reference and sits in the inner scope, so it is destroyed first.
    if (const std::unique_ptr<TLiveEngine> filter = CreateRealTimeFilter(id, AudioCdRate, true, &why)) {
        if (const std::unique_ptr<TLiveEditor> editor =
                CreateRealTimeFilterEditor(nullptr, id, *filter, AudioCdRate, true, &why)) {
            ShowRealTimeFilterSetup(editor.get());
            return;
        }
    }
    // Reached when either the filter or its editor could not be created. The catalogue's reason
    // for a built-in filter takes precedence over the text in why.
    const QString missing = MissingFilterReason(id);
    QMessageBox::warning(this, window()->windowTitle(), missing.isEmpty() ? QString::fromStdString(why) : missing);
}
