/*
 * Lets the user edit the session's track naming and the current track's volume options and filter
 * chain. The data lives in the host's settings and tracks; the Show methods copy it into the
 * controls with the showing flag set, and the change handlers ignore signals while it is set. A
 * handler writes the user's edit to the current track, marks the session modified and, when the
 * all-tracks box is ticked, passes the change on to the other tracks. Rows of the filter list
 * match indexes of the track's Filters, so the list is rebuilt after an entry is added, removed or
 * moved, and only then is a row selected.
 */
#include "trackprocessor/ArvTrackProcessorOptions.h"

#include "controls/WindowOnScreen.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxSpinEdit.h"
#include "effects/loudness/ArvLoudness.h"
#include "effects/loudness/ArvLoudnessCfgDlgFull.h"
#include "filters/catalogue/ArvFilter.h"
#include "trackprocessor/ArvTrackProcessorSelectFilter.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/ArvTrackProcessorText.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"
#include "trackprocessor/TrackOptionsChain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Highest count the repeat box offers; ShowFilterSettings clamps to it for display.
constexpr int MaxOptionsRepeatCount = 20;
constexpr int ProfileDropDownLines = 25;
// Stands for "no profile" in the profile box. It is translated to an empty profile name before
// storing, so the dashes do not end up in a chain entry.
const QString NoProfile = QStringLiteral("---");

// Sets a control while the page shows values: its change handler sees the guard and ignores it.
class TShowingGuard {
public:
    // Remembers the earlier value so that guards can nest: when ShowOptionBoxes ends inside
    // ShowTrackOptions, the flag stays set for the outer guard.
    explicit TShowingGuard(bool& aFlag) : flag(aFlag), before(aFlag) { flag = true; }
    ~TShowingGuard() { flag = before; }
    // A copy would restore the flag a second time, possibly while another guard still needs it
    // set.
    TShowingGuard(const TShowingGuard&) = delete;
    TShowingGuard& operator=(const TShowingGuard&) = delete;

private:
    bool& flag;
    bool before;
};

// Limits a volume to 1 to 100 percent, so zero lies outside the range.
TVclxSpinEdit* PercentEdit(QWidget* aOwner, const char* aName)
{
    auto* edit = NamedComponent(new TVclxSpinEdit(aOwner), aName);
    edit->SetMinValue(1);
    edit->SetMaxValue(100);
    edit->setFixedWidth(64);
    return edit;
}

// The filter window of a chain entry: by catalogue id, else by plug-in or display name.
std::unique_ptr<TFilterForm> MakeEntryForm(QWidget* aOwner, const std::string& aFilterName)
{
    // Both lookups are needed because BtnAddFilterClick stores the id when it finds one and the
    // plain name otherwise. Callers must be ready for a null form when neither lookup succeeds.
    if (auto form = CreateFilterFormById(aOwner, aFilterName))
        return form;
    return CreateFilterFormByName(aOwner, aFilterName);
}

}   // namespace

// Creates the controls, lays them out, translates them, connects the signals and only then shows
// the current values. Every control has a Qt parent, which deletes it.
TTrackProcessorOptionsPage::TTrackProcessorOptionsPage(TTrackProcessorHost& aHost, QWidget* aParent)
    : TTrackProcessorPage(aHost, aParent)
{
    setObjectName(QStringLiteral("TabParams"));
    LeftPanel = NamedComponent(new QWidget(this), "LeftPanel");
    auto* leftLayout = new QVBoxLayout(LeftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    LeftPanel->setMinimumWidth(220);

    lblNoTracksSelected = NamedComponent(new QLabel(QStringLiteral("#NoTracksSelected"), this), "lblNoTracksSelected");
    lblNoTracksSelected->setWordWrap(true);
    OptionsPanel = NamedComponent(new QWidget(this), "OptionsPanel");

    cbOptionsToAllTracks =
        NamedComponent(new QCheckBox(QStringLiteral("#cbUseForAllTracks"), OptionsPanel), "cbOptionsToAllTracks");
    lblTrackStartNr = NamedComponent(new QLabel(QStringLiteral("#lblTrackStartNr"), OptionsPanel), "lblTrackStartNr");
    sedTrackStartNr = NamedComponent(new TVclxSpinEdit(OptionsPanel), "sedTrackStartNr");
    sedTrackStartNr->SetMinValue(0);
    sedTrackStartNr->SetMaxValue(9999);
    sedTrackStartNr->setFixedWidth(72);
    lblTrackPrefix = NamedComponent(new QLabel(QStringLiteral("#lblTrackPrefix"), OptionsPanel), "lblTrackPrefix");
    edTrackPrefix = NamedComponent(new QLineEdit(OptionsPanel), "edTrackPrefix");

    cbVolStart = NamedComponent(new QCheckBox(QStringLiteral("#cbFirstVolume"), OptionsPanel), "cbVolStart");
    sedVolStart = PercentEdit(OptionsPanel, "sedVolStart");
    lblVolStartPercent = NamedComponent(new QLabel(QStringLiteral("%"), OptionsPanel), "lblVolStartPercent");
    cbVolFinal = NamedComponent(new QCheckBox(QStringLiteral("#cbFinalVolumeScale"), OptionsPanel), "cbVolFinal");
    sedVolFinal = PercentEdit(OptionsPanel, "sedVolFinal");
    lblVolFinalPercent = NamedComponent(new QLabel(QStringLiteral("%"), OptionsPanel), "lblVolFinalPercent");
    cbVolFinalSyncLR =
        NamedComponent(new QCheckBox(QStringLiteral("#cbFinalVolumeSyncLR"), OptionsPanel), "cbVolFinalSyncLR");
    BtnVolumeScaleConfig = NamedComponent(new QPushButton(QStringLiteral("..."), OptionsPanel), "BtnVolumeScaleConfig");
    BtnVolumeScaleConfig->setToolTip(QStringLiteral("#HintVolumeScaleConfig"));
    VolumeScaleInfoLabel = NamedComponent(new QLabel(OptionsPanel), "VolumeScaleInfoLabel");

    cbUseFilters = NamedComponent(new QCheckBox(QStringLiteral("#cbUseFilters"), OptionsPanel), "cbUseFilters");
    FilterListPanel = NamedComponent(new QWidget(OptionsPanel), "FilterListPanel");
    lboxFilters = NamedComponent(new QListWidget(FilterListPanel), "lboxFilters");
    lboxFilters->setBackgroundRole(QPalette::Base);
    // Goes through the addresses of the button members so that one statement creates all five. The
    // object name doubles as the button's initial text, with '#' in front.
    for (auto [button, name] : {std::pair{&BtnAddFilter, "BtnAddFilter"},
                                {&BtnCfgFilter, "BtnCfgFilter"},
                                {&BtnDelFilter, "BtnDelFilter"},
                                {&BtnUpFilter, "BtnUpFilter"},
                                {&BtnDownFilter, "BtnDownFilter"}})
        *button = NamedComponent(new QPushButton('#' + QString::fromLatin1(name), FilterListPanel), name);
    FilterSettingsPanel = NamedComponent(new QWidget(OptionsPanel), "FilterSettingsPanel");
    coboxFilterUserProfile = NamedComponent(new QComboBox(FilterSettingsPanel), "coboxFilterUserProfile");
    coboxFilterUserProfile->setMaxVisibleItems(ProfileDropDownLines);
    coBoxFilterNumTimes = NamedComponent(new QComboBox(FilterSettingsPanel), "coBoxFilterNumTimes");
    // The empty item takes index 0, so that index n is the item "n x" and the index can be used as
    // the repeat count directly.
    coBoxFilterNumTimes->addItem(QString());
    for (int n = 1; n <= MaxOptionsRepeatCount; ++n)
        coBoxFilterNumTimes->addItem(QStringLiteral("%1 x").arg(n));

    // Layout: the track list on the left, the options of the selected track on the right.
    auto* naming = new QGridLayout;
    naming->addWidget(lblTrackStartNr, 0, 0);
    naming->addWidget(sedTrackStartNr, 0, 1);
    naming->addWidget(lblTrackPrefix, 1, 0);
    naming->addWidget(edTrackPrefix, 1, 1);
    naming->setColumnStretch(2, 1);
    auto* volumes = new QGridLayout;
    volumes->addWidget(cbVolStart, 0, 0);
    volumes->addWidget(sedVolStart, 0, 1);
    volumes->addWidget(lblVolStartPercent, 0, 2);
    volumes->addWidget(cbVolFinal, 1, 0);
    volumes->addWidget(sedVolFinal, 1, 1);
    volumes->addWidget(lblVolFinalPercent, 1, 2);
    volumes->addWidget(cbVolFinalSyncLR, 2, 0);
    volumes->addWidget(BtnVolumeScaleConfig, 2, 1);
    // Spans all four columns, including the stretching one, so that long info lines do not widen
    // the column of check boxes.
    volumes->addWidget(VolumeScaleInfoLabel, 3, 0, 1, 4);
    volumes->setColumnStretch(3, 1);
    auto* chainButtons = new QVBoxLayout;
    for (QPushButton* b : {BtnAddFilter, BtnCfgFilter, BtnDelFilter, BtnUpFilter, BtnDownFilter})
        chainButtons->addWidget(b);
    chainButtons->addStretch();
    auto* chain = new QHBoxLayout(FilterListPanel);
    chain->setContentsMargins(0, 0, 0, 0);
    chain->addWidget(lboxFilters, 1);
    chain->addLayout(chainButtons);
    auto* entry = new QGridLayout(FilterSettingsPanel);
    entry->setContentsMargins(0, 0, 0, 0);
    entry->addWidget(NamedComponent(new QLabel(QStringLiteral("#lblFilterUserProfile"), FilterSettingsPanel),
                                    "lblFilterUserProfile"),
                     0, 0);
    entry->addWidget(coboxFilterUserProfile, 0, 1);
    entry->addWidget(
        NamedComponent(new QLabel(QStringLiteral("#lblFilterNumTimes"), FilterSettingsPanel), "lblFilterNumTimes"), 1,
        0);
    entry->addWidget(coBoxFilterNumTimes, 1, 1);
    entry->setColumnStretch(1, 1);
    auto* options = new QVBoxLayout(OptionsPanel);
    options->setContentsMargins(0, 0, 0, 0);
    options->addWidget(cbOptionsToAllTracks);
    options->addLayout(naming);
    options->addLayout(volumes);
    options->addWidget(cbUseFilters);
    options->addWidget(FilterListPanel, 1);
    options->addWidget(FilterSettingsPanel);
    auto* right = new QVBoxLayout;
    right->addWidget(lblNoTracksSelected);
    right->addWidget(OptionsPanel, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(LeftPanel);
    layout->addLayout(right, 1);

    // Runs once all controls exist and before any signal is connected, so nothing it sets can
    // reach a change handler.
    TranslateComponent(host.Texts(), this, true);

    // The check boxes use clicked, which setChecked does not emit. The line edit and the combo
    // boxes signal changes made by code too, which is why their handlers need the showing flag.
    connect(cbOptionsToAllTracks, &QCheckBox::clicked, this, &TTrackProcessorOptionsPage::cbOptionsToAllTracksClick);
    connect(sedTrackStartNr, &TVclxSpinEdit::OnChange, this, &TTrackProcessorOptionsPage::sedTrackStartNrChange);
    connect(edTrackPrefix, &QLineEdit::textChanged, this, &TTrackProcessorOptionsPage::edTrackPrefixChange);
    connect(cbUseFilters, &QCheckBox::clicked, this, &TTrackProcessorOptionsPage::cbUseFiltersClick);
    connect(cbVolStart, &QCheckBox::clicked, this, &TTrackProcessorOptionsPage::cbVolStartClick);
    // The member pointer tells the shared handler which volume field of the options this spin edit
    // belongs to.
    connect(sedVolStart, &TVclxSpinEdit::OnChange, this,
            [this] { VolumeEdited(*sedVolStart, &TTrackProcessorTrackOptions::StartVolume); });
    connect(cbVolFinal, &QCheckBox::clicked, this, &TTrackProcessorOptionsPage::cbVolFinalClick);
    connect(sedVolFinal, &TVclxSpinEdit::OnChange, this,
            [this] { VolumeEdited(*sedVolFinal, &TTrackProcessorTrackOptions::FinalVolume); });
    connect(cbVolFinalSyncLR, &QCheckBox::clicked, this, &TTrackProcessorOptionsPage::cbVolFinalSyncLRClick);
    connect(BtnVolumeScaleConfig, &QPushButton::clicked, this, &TTrackProcessorOptionsPage::BtnVolumeScaleConfigClick);
    connect(lboxFilters, &QListWidget::currentRowChanged, this, &TTrackProcessorOptionsPage::lboxFiltersClick);
    connect(coboxFilterUserProfile, &QComboBox::currentIndexChanged, this,
            &TTrackProcessorOptionsPage::coboxFilterUserProfileChange);
    connect(coBoxFilterNumTimes, &QComboBox::currentIndexChanged, this,
            &TTrackProcessorOptionsPage::coBoxFilterNumTimesChange);
    connect(BtnAddFilter, &QPushButton::clicked, this, &TTrackProcessorOptionsPage::BtnAddFilterClick);
    connect(BtnCfgFilter, &QPushButton::clicked, this, &TTrackProcessorOptionsPage::BtnCfgFilterClick);
    connect(BtnDelFilter, &QPushButton::clicked, this, &TTrackProcessorOptionsPage::BtnDelFilterClick);
    connect(BtnUpFilter, &QPushButton::clicked, this, [this] { MoveFilter(-1); });
    connect(BtnDownFilter, &QPushButton::clicked, this, [this] { MoveFilter(+1); });
    // Routes the list's key presses through eventFilter, which adds the shortcuts for adding,
    // deleting and moving entries.
    lboxFilters->installEventFilter(this);
    ShowSettings();
}

TTrackProcessorOptionsPage::~TTrackProcessorOptionsPage() = default;

void TTrackProcessorOptionsPage::PageShown()
{
    host.PlaceTrackList(*LeftPanel);
    // Track numbers start at 1, so a lower current track means none is selected; the first one is
    // taken so that the page opens with something to edit.
    if (host.Tracks().Count() > 0 && host.GetCurrentTrack() < 1)
        host.SelectTrack(1);
    ShowSettings();
    // Without tracks there is nothing to go on with, so the way to the next page is closed.
    if (host.Tracks().Count() == 0)
        host.SetNextEnabled(false);
}

void TTrackProcessorOptionsPage::ShowSettings()
{
    ShowTrackNaming();
    TrackSelected(host.GetCurrentTrack());
}

void TTrackProcessorOptionsPage::TrackSelected(int aNumber)
{
    (void)aNumber;   // the host's current track is the one shown
    // Filling the controls is not an edit. The modified state is saved and put back so that merely
    // selecting a track cannot mark the session as changed.
    const bool modified = host.Modified();
    ShowTrackOptions();
    host.SetModified(modified);
}

// Callers treat a null result as "no track selected" and test for it before use.
TTrackProcessorTrack* TTrackProcessorOptionsPage::Current() const
{
    return host.Tracks().Track(host.GetCurrentTrack());
}

// Points into the track's Filters vector, so the result must not be used after an entry has been
// added or erased. The row is checked against the vector as well as for -1, the value when no row
// is selected.
TTrackProcessorChainEntry* TTrackProcessorOptionsPage::CurrentEntry() const
{
    TTrackProcessorTrack* track = Current();
    const int row = lboxFilters->currentRow();
    return track && row >= 0 && size_t(row) < track->Filters.size() ? &track->Filters[size_t(row)] : nullptr;
}

void TTrackProcessorOptionsPage::ShowTrackNaming()
{
    const TShowingGuard guard(showing);
    const TTrackProcessorSettings& settings = host.Settings();
    cbOptionsToAllTracks->setChecked(settings.UseSameSettingsForAllTracks);
    sedTrackStartNr->SetValue(settings.TrackStartNr);
    edTrackPrefix->setText(QString::fromStdString(settings.TrackPrefix));
}

void TTrackProcessorOptionsPage::ShowTrackOptions()
{
    {
        // The guard ends with this block; ShowFilterChain sets its own. Without a current track
        // the boxes keep their old state, and UpdateVisibility disables them.
        const TShowingGuard guard(showing);
        if (const TTrackProcessorTrack* track = Current()) {
            ShowOptionBoxes(track->Options);
            sedVolStart->SetValue(track->Options.StartVolume);
            sedVolFinal->SetValue(track->Options.FinalVolume);
        }
    }
    ShowFilterChain();
    // Must follow the filling of the check boxes, because it decides what to show from their state
    // and not from the track.
    UpdateVisibility();
    ShowVolumeScaleInfo();
}

void TTrackProcessorOptionsPage::ShowOptionBoxes(const TTrackProcessorTrackOptions& aOptions)
{
    const TShowingGuard guard(showing);
    cbUseFilters->setChecked(aOptions.UseFilters);
    cbVolStart->setChecked(aOptions.StartScale);
    cbVolFinal->setChecked(aOptions.FinalScale);
    cbVolFinalSyncLR->setChecked(aOptions.FinalSync);
}

void TTrackProcessorOptionsPage::UpdateVisibility()
{
    const bool tracks = host.Tracks().Count() > 0;
    lblNoTracksSelected->setVisible(!tracks);
    OptionsPanel->setVisible(tracks);
    // With tracks present but none selected, the per-track controls are greyed out, while the
    // naming controls stay usable because they belong to the session.
    const bool selected = Current() != nullptr;
    for (QWidget* perTrack :
         std::initializer_list<QWidget*>{cbVolStart, sedVolStart, cbVolFinal, sedVolFinal, cbVolFinalSyncLR,
                                         BtnVolumeScaleConfig, cbUseFilters, FilterListPanel, FilterSettingsPanel})
        perTrack->setEnabled(selected);
    const TTrackProcessorSettings& settings = host.Settings();
    // The prefix is offered just in those modes where TrackTargetFile can fall back to prefix and
    // number; in the other modes the source file's name is used instead.
    const bool prefix = !settings.FileMode || settings.TrackFileMode == 0;
    lblTrackPrefix->setVisible(prefix);
    edTrackPrefix->setVisible(prefix);
    sedVolStart->setVisible(cbVolStart->isChecked());
    lblVolStartPercent->setVisible(cbVolStart->isChecked());
    sedVolFinal->setVisible(cbVolFinal->isChecked());
    lblVolFinalPercent->setVisible(cbVolFinal->isChecked());
    BtnVolumeScaleConfig->setVisible(cbVolStart->isChecked() || cbVolFinal->isChecked() ||
                                     cbVolFinalSyncLR->isChecked());
    FilterListPanel->setVisible(cbUseFilters->isChecked());
    FilterSettingsPanel->setVisible(cbUseFilters->isChecked());
}

void TTrackProcessorOptionsPage::OptionChanged()
{
    host.MarkModified();
    CopyToAllTracks();
}

// The current track is the source of the copy, so callers must have stored their change there
// first. Does nothing unless the all-tracks box is ticked and a track is selected.
void TTrackProcessorOptionsPage::CopyToAllTracks()
{
    if (!cbOptionsToAllTracks->isChecked() || !Current())
        return;
    CopyOptionsToAllTracks(host.Tracks(), host.GetCurrentTrack());
    host.MarkModified();
}

void TTrackProcessorOptionsPage::cbOptionsToAllTracksClick()
{
    if (showing)
        return;
    // Ticking the box spreads the current track's options at once. Unticking it only ends the
    // coupling; the other tracks keep what they were given.
    host.Settings().UseSameSettingsForAllTracks = cbOptionsToAllTracks->isChecked();
    host.MarkModified();
    CopyToAllTracks();
}

void TTrackProcessorOptionsPage::sedTrackStartNrChange()
{
    // A half-typed or out-of-range number is ignored, and the settings keep the last valid one.
    if (showing || !sedTrackStartNr->IsValueValid())
        return;
    host.Settings().TrackStartNr = sedTrackStartNr->Value();
    // The start number is part of the generated track names, so the burn list and the visible
    // track list are brought up to date as well.
    host.MarkModifiedAndBurnList();
    host.RefreshTrackList();
}

void TTrackProcessorOptionsPage::edTrackPrefixChange()
{
    if (showing)
        return;
    host.Settings().TrackPrefix = edTrackPrefix->text().toStdString();
    host.MarkModifiedAndBurnList();
    host.RefreshTrackList();
}

// Common path for the option check boxes: the change goes into the track, then the boxes are shown
// again from it, because one change may clear a second option. UpdateVisibility comes after that,
// as it reads the boxes.
void TTrackProcessorOptionsPage::ChangeOptions(const std::function<void(TTrackProcessorTrackOptions&)>& aChange)
{
    TTrackProcessorTrack* track = Current();
    if (showing || !track)
        return;
    aChange(track->Options);
    ShowOptionBoxes(track->Options);
    UpdateVisibility();
    ShowVolumeScaleInfo();
    OptionChanged();
}

void TTrackProcessorOptionsPage::VolumeEdited(const TVclxSpinEdit& aEdit, int32_t TTrackProcessorTrackOptions::*aVolume)
{
    TTrackProcessorTrack* track = Current();
    if (showing || !track || !aEdit.IsValueValid())
        return;
    // The value reaches the other tracks with the next option change, not with every digit.
    track->Options.*aVolume = aEdit.Value();
    host.MarkModified();
}

void TTrackProcessorOptionsPage::cbUseFiltersClick()
{
    const bool on = cbUseFilters->isChecked();
    ChangeOptions([on](TTrackProcessorTrackOptions& aOptions) { aOptions.UseFilters = on; });
}

void TTrackProcessorOptionsPage::cbVolStartClick()
{
    const bool on = cbVolStart->isChecked();
    ChangeOptions([on](TTrackProcessorTrackOptions& aOptions) { aOptions.StartScale = on; });
}

void TTrackProcessorOptionsPage::cbVolFinalClick()
{
    const bool on = cbVolFinal->isChecked();
    // FinalScale and FinalSync exclude each other, so a click on either box clears the other
    // option. ChangeOptions then shows both boxes in their new state.
    ChangeOptions([on](TTrackProcessorTrackOptions& aOptions) {
        aOptions.FinalScale = on;
        aOptions.FinalSync = false;
    });
}

void TTrackProcessorOptionsPage::cbVolFinalSyncLRClick()
{
    const bool on = cbVolFinalSyncLR->isChecked();
    ChangeOptions([on](TTrackProcessorTrackOptions& aOptions) {
        aOptions.FinalSync = on;
        aOptions.FinalScale = false;
    });
}

void TTrackProcessorOptionsPage::ShowVolumeScaleInfo()
{
    const TTrackProcessorTrack* track = Current();
    const bool shown = cbVolStart->isChecked() || cbVolFinal->isChecked() || cbVolFinalSyncLR->isChecked();
    QStringList lines;
    if (track && shown)
        for (const std::vector<std::string>& keys : VolumeScaleInfoKeys(track->Options)) {
            QStringList texts;
            for (const std::string& key : keys)
                texts << host.Texts().Text(key);
            lines << texts.join(QStringLiteral(", "));
        }
    // Also runs with no lines, which clears the text left from another track or from boxes that
    // are now off.
    VolumeScaleInfoLabel->setText(lines.join('\n'));
}

// Copies the track's options into a temporary loudness object, lets the dialog edit that, and
// takes over the differences after it is accepted. Cancelling therefore leaves the track as it
// was.
void TTrackProcessorOptionsPage::BtnVolumeScaleConfigClick()
{
    TTrackProcessorTrack* track = Current();
    if (!track)
        return;
    TTrackProcessorTrackOptions& o = track->Options;
    // One dialog serves both volumes. If either final box is ticked it edits the final volume,
    // even when the start volume is on too; the start volume is edited only when it is on alone.
    const bool finalEdited = cbVolFinal->isChecked() || cbVolFinalSyncLR->isChecked();
    // A reference, so that storing the result further down writes straight into the chosen field.
    int32_t& volume = finalEdited ? o.FinalVolume : o.StartVolume;
    TArvLoudness loudness;
    loudness.SetStereo(true);
    loudness.SetPeakMode(o.MeanScale ? TArvLoudnessPeakMode::pmAvg : TArvLoudnessPeakMode::pmMax);
    loudness.SetHumanMode(o.HumanScale);
    loudness.SetMaintainStereoRatio(o.MaintainStereoRatio);
    loudness.SetClippingProtection(o.ClippingProtection);
    // The options hold percent, the loudness object a fraction: 85 becomes 0.85.
    loudness.SetVolume(float(volume) / 100.0F);
    // Kept until after the dialog, so that a switch between scaling and synchronising can be
    // recognised.
    const TArvLoudnessScaleMode mode =
        cbVolFinalSyncLR->isChecked() ? TArvLoudnessScaleMode::smSync : TArvLoudnessScaleMode::smScale;
    loudness.SetScaleMode(mode);

    TArvLoudnessConfigDialogFull dialog(&host.Window());
    dialog.SetData(&loudness);
    // Its size as it will show, so that the placement below can keep it on the screen.
    dialog.ensurePolished();
    dialog.layout()->activate();
    dialog.adjustSize();
    // Just below the button, left edges aligned; flipped to stay inside the work area.
    const QRect button(BtnVolumeScaleConfig->mapToGlobal(QPoint(0, 0)), BtnVolumeScaleConfig->size());
    const QRect area = BtnVolumeScaleConfig->screen()->availableGeometry();
    const QSize size = dialog.size();
    QPoint at(button.left(), button.bottom() + 1);
    // QRect's right() is the last pixel inside, hence the + 1. With a work area ending at 1919, a
    // button from 1600 to 1629 and a dialog 400 wide, 1600 + 400 exceeds 1920, so the left edge
    // becomes 1630 - 400 = 1230 and the right edges align.
    if (at.x() + size.width() > area.right() + 1)
        at.setX(button.right() + 1 - size.width());
    if (at.y() + size.height() > area.bottom() + 1)
        at.setY(button.top() - size.height());
    PlaceWindowOnScreen(dialog, at);
    if (dialog.exec() != QDialog::Accepted)
        return;

    bool changed = false;
    // Assigns only when the value differs and records that it did, so accepting the dialog without
    // a change does not mark the session as modified.
    const auto take = [&](auto& aField, auto aValue) {
        if (aField != aValue) {
            aField = aValue;
            changed = true;
        }
    };
    take(o.MeanScale, loudness.PeakMode() == TArvLoudnessPeakMode::pmAvg);
    take(o.HumanScale, loudness.HumanMode());
    take(o.MaintainStereoRatio, loudness.MaintainStereoRatio());
    take(o.ClippingProtection, loudness.ClippingProtection());
    // Rounds to the nearest percent, since float arithmetic can yield something like 28.999998,
    // which truncation would turn into 28 instead of 29.
    take(volume, int32_t(std::lrint(loudness.Volume() * 100.0F)));
    if (loudness.ScaleMode() != mode) {
        // Sets both flags together to keep them exclusive: smSync turns FinalSync on and
        // FinalScale off, another mode does the reverse.
        o.FinalSync = loudness.ScaleMode() == TArvLoudnessScaleMode::smSync;
        o.FinalScale = !o.FinalSync;
        changed = true;
    }
    if (!changed)
        return;
    {
        // The volume is already stored, so the guard keeps VolumeEdited from treating this display
        // update as a new edit.
        const TShowingGuard guard(showing);
        (finalEdited ? sedVolFinal : sedVolStart)->SetValue(volume);
    }
    ShowOptionBoxes(o);
    UpdateVisibility();
    ShowVolumeScaleInfo();
    OptionChanged();
}

// Builds the list line from name, profile and repeat count: a filter "Echo" with profile "Hall"
// and count 3 shows as "Echo [Hall](3)". A count of 0 or 1 adds nothing.
QString TTrackProcessorOptionsPage::FilterEntryText(const TTrackProcessorChainEntry& aEntry) const
{
    if (aEntry.FilterName.empty())
        return {};
    std::string name = FilterNameFromId(aEntry.FilterName);
    // An entry whose stored text is not a known id shows that text itself.
    if (name.empty())
        name = aEntry.FilterName;
    if (!aEntry.UserProfile.empty())
        name += " [" + aEntry.UserProfile + "]";
    if (aEntry.RepeatCount > 1)
        name += "(" + std::to_string(aEntry.RepeatCount) + ")";
    return QString::fromStdString(name);
}

// Rebuilds the list from the track and leaves no row selected, so callers that want one must call
// SelectFilterEntry afterwards. The guard keeps the row changes caused by clearing from running
// lboxFiltersClick halfway through.
void TTrackProcessorOptionsPage::ShowFilterChain()
{
    const TShowingGuard guard(showing);
    coboxFilterUserProfile->clear();
    coboxFilterUserProfile->setEnabled(false);
    coBoxFilterNumTimes->setCurrentIndex(-1);
    coBoxFilterNumTimes->setEnabled(false);
    lboxFilters->clear();
    if (const TTrackProcessorTrack* track = Current())
        for (const TTrackProcessorChainEntry& entry : track->Filters)
            lboxFilters->addItem(FilterEntryText(entry));
    UpdateFilterButtons();
}

// Rewrites a single line in place, which keeps the selection that a rebuild by ShowFilterChain
// would lose. An index of -1 finds no item and changes nothing.
void TTrackProcessorOptionsPage::ShowFilterEntry(int aIndex)
{
    const TTrackProcessorTrack* track = Current();
    QListWidgetItem* item = lboxFilters->item(aIndex);
    if (track && item && size_t(aIndex) < track->Filters.size())
        item->setText(FilterEntryText(track->Filters[size_t(aIndex)]));
}

void TTrackProcessorOptionsPage::SelectFilterEntry(int aIndex)
{
    {
        // The row is set silently and the handler called once by hand. Relying on the signal would
        // miss the case where the row is already current and no change is reported.
        const TShowingGuard guard(showing);
        lboxFilters->setCurrentRow(aIndex);
    }
    lboxFiltersClick();
}

void TTrackProcessorOptionsPage::UpdateFilterButtons()
{
    const bool selected = lboxFilters->currentRow() >= 0;
    BtnCfgFilter->setEnabled(selected);
    BtnDelFilter->setEnabled(selected);
    // Both move buttons stay enabled on the first and last rows too; MoveFilter gives up when the
    // exchange is refused.
    BtnUpFilter->setEnabled(selected && lboxFilters->count() > 1);
    BtnDownFilter->setEnabled(selected && lboxFilters->count() > 1);
}

void TTrackProcessorOptionsPage::ShowFilterSettings()
{
    const TShowingGuard guard(showing);
    coboxFilterUserProfile->clear();
    const TTrackProcessorChainEntry* entry = CurrentEntry();
    if (entry) {
        // The filter form is created only to ask for its profile names and is destroyed at the end
        // of this block. If none can be made, the profile box stays empty and is disabled below.
        if (const std::unique_ptr<TFilterForm> form = MakeEntryForm(this, entry->FilterName)) {
            QStringList names;
            for (const std::string& name : form->GetProfileNames(true))
                names << QString::fromStdString(name);
            names.sort(Qt::CaseInsensitive);
            // Added ahead of the sorted names so that the "no profile" choice stays at the top.
            coboxFilterUserProfile->addItem(NoProfile);
            coboxFilterUserProfile->addItems(names);
        }
        // A profile that no longer exists shows as none but stays with the entry.
        const QString profile = QString::fromStdString(entry->UserProfile);
        // Looks for the plain name first, then for the same name between hash marks, so a stored
        // "Hall" also finds "# Hall #". The marks are stripped again when a choice is stored.
        int index = profile.isEmpty() ? -1 : coboxFilterUserProfile->findText(profile);
        if (index < 0 && !profile.isEmpty())
            index = coboxFilterUserProfile->findText("# " + profile + " #");
        if (index < 0)
            index = coboxFilterUserProfile->findText(NoProfile);
        coboxFilterUserProfile->setCurrentIndex(index);
        // Only the display is clamped: a stored count of 35 shows as "20 x" and stays 35 until the
        // user picks another.
        coBoxFilterNumTimes->setCurrentIndex(std::clamp(entry->RepeatCount, 0, MaxOptionsRepeatCount));
    } else {
        coBoxFilterNumTimes->setCurrentIndex(-1);
    }
    coboxFilterUserProfile->setEnabled(coboxFilterUserProfile->count() > 0);
    coBoxFilterNumTimes->setEnabled(entry != nullptr);
}

void TTrackProcessorOptionsPage::lboxFiltersClick()
{
    if (showing)
        return;
    ShowFilterSettings();
    UpdateFilterButtons();
}

// Applies one change to the selected entry and, with the all-tracks box ticked, hands the same
// function on for the other tracks. It may thus run more than once and must not rely on being
// called a single time.
void TTrackProcessorOptionsPage::ChangeEntry(const std::function<void(TTrackProcessorChainEntry&)>& aChange)
{
    TTrackProcessorChainEntry* entry = CurrentEntry();
    if (showing || !entry)
        return;
    aChange(*entry);
    if (cbOptionsToAllTracks->isChecked())
        ChangeSameEntryOnOtherTracks(host.Tracks(), host.GetCurrentTrack(), size_t(lboxFilters->currentRow()), aChange);
    ShowFilterEntry(lboxFilters->currentRow());
    host.MarkModified();
}

void TTrackProcessorOptionsPage::coboxFilterUserProfileChange()
{
    const QString text = coboxFilterUserProfile->currentText();
    // When the box is cleared or refilled by code this still computes a name, but ChangeEntry
    // drops it because showing is set.
    const std::string profile = text == NoProfile ? std::string() : StripHashes(text.toStdString());
    ChangeEntry([&](TTrackProcessorChainEntry& aEntry) { aEntry.UserProfile = profile; });
}

void TTrackProcessorOptionsPage::coBoxFilterNumTimesChange()
{
    // The empty item at index 0 and the -1 of an empty selection both count as one pass; index 5
    // means 5.
    const int count = std::max(coBoxFilterNumTimes->currentIndex(), 1);
    ChangeEntry([&](TTrackProcessorChainEntry& aEntry) { aEntry.RepeatCount = count; });
}

void TTrackProcessorOptionsPage::BtnAddFilterClick()
{
    TTrackProcessorTrack* track = Current();
    if (!track)
        return;
    // The selection dialog is made on first use and kept for later calls, with the main window as
    // its parent.
    if (!selectFilterForm)
        selectFilterForm = new TTrackProcessorSelectFilterForm(&host.Window());
    if (selectFilterForm->exec() != QDialog::Accepted || selectFilterForm->FilterName().empty())
        return;
    const std::string name = QString::fromStdString(selectFilterForm->FilterName()).trimmed().toStdString();
    std::vector<std::string> lines;
    for (int i = 0; i < lboxFilters->count(); ++i)
        lines.push_back(lboxFilters->item(i)->text().toStdString());
    // One Yes sets duplicatesAgreed, and later duplicates are added without asking. Any other
    // answer leaves the chain unchanged.
    if (const int present = FindListedFilter(lines, name); present >= 0 && !duplicatesAgreed) {
        const QString message = QString::fromStdString(TextBeforeBracket(lines[size_t(present)])) +
                                QStringLiteral("\n\n") + host.Texts().Text("ErrFilterAlreadyInList");
        if (QMessageBox::question(&host.Window(), host.Texts().Text("Error"), message,
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        duplicatesAgreed = true;
    }
    const std::string id = FilterIdFromName(name);
    // Prefers the catalogue id and falls back to the name when there is none; MakeEntryForm can
    // look up either. A new entry starts without a profile and with one pass.
    track->Filters.push_back({id.empty() ? name : id, {}, 1});
    CopyToAllTracks();
    // The list must be rebuilt before the new entry, which is the last row, can be selected.
    ShowFilterChain();
    SelectFilterEntry(lboxFilters->count() - 1);
    host.MarkModified();
}

void TTrackProcessorOptionsPage::BtnCfgFilterClick()
{
    TTrackProcessorChainEntry* entry = CurrentEntry();
    if (!entry)
        return;
    // Made from the stored name, not from the list line: a line carries the profile and the
    // repeat count behind the name, which no filter is called.
    const std::unique_ptr<TFilterForm> form = MakeEntryForm(this, entry->FilterName);
    if (!form)
        return;
    // Opens the form on the entry's own profile; an entry without one leaves the form as it was
    // created.
    if (!entry->UserProfile.empty())
        form->SetProfileName(entry->UserProfile);
    if (!form->Configure())
        return;
    entry->UserProfile = StripHashes(form->GetProfileName());
    // Fills the profile box anew, so that profile changes made in the form are picked up, and then
    // updates the entry's line.
    ShowFilterSettings();
    ShowFilterEntry(lboxFilters->currentRow());
    host.MarkModified();
}

void TTrackProcessorOptionsPage::BtnDelFilterClick()
{
    TTrackProcessorTrack* track = Current();
    const int row = lboxFilters->currentRow();
    if (!track || row < 0 || size_t(row) >= track->Filters.size())
        return;
    track->Filters.erase(track->Filters.begin() + row);
    CopyToAllTracks();
    ShowFilterChain();
    // Selects the entry that moved into the gap, or the new last one: deleting row 2 of three rows
    // selects row 1. An emptied list needs nothing more, as ShowFilterChain has already cleared
    // and disabled the entry's settings.
    if (lboxFilters->count() > 0)
        SelectFilterEntry(std::min(row, lboxFilters->count() - 1));
    host.MarkModified();
}

void TTrackProcessorOptionsPage::MoveFilter(int aStep)
{
    TTrackProcessorTrack* track = Current();
    const int row = lboxFilters->currentRow();
    // Moving up from row 0 casts -1 to the largest size_t, an index outside any chain. The method
    // continues only when the exchange reports success, so list and selection stay put otherwise.
    if (!track || row < 0 || !ExchangeChainEntries(track->Filters, size_t(row), size_t(row + aStep)))
        return;
    ShowFilterChain();
    CopyToAllTracks();
    // The selection follows the moved entry, so repeated presses carry the same filter further
    // along the chain.
    SelectFilterEntry(row + aStep);
    host.MarkModified();
}

bool TTrackProcessorOptionsPage::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == lboxFilters && aEvent->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(aEvent);
        // Qt sets the keypad flag for keys on the numeric pad, and on macOS for the arrow keys as
        // well; without masking it the exact comparisons below would fail for them.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool both = modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
        if (both && key->key() == Qt::Key_Up) {
            MoveFilter(-1);
            // Returning true consumes the key even when the entry could not move; otherwise the
            // list would handle the arrow as well and change its own selection.
            return true;
        }
        if (both && key->key() == Qt::Key_Down) {
            MoveFilter(+1);
            return true;
        }
        if (key->key() == Qt::Key_Insert && modifiers == Qt::NoModifier) {
            BtnAddFilterClick();
            return true;
        }
        // Calls the same handler as the button, which checks track and row itself, so the key does
        // no harm when nothing is selected.
        if (key->key() == Qt::Key_Delete && modifiers == Qt::NoModifier) {
            BtnDelFilterClick();
            return true;
        }
    }
    return TTrackProcessorPage::eventFilter(aWatched, aEvent);
}
