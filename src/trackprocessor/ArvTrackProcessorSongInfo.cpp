/*
 * Edits the tags and the output file name of the current track. Showing the page or selecting a
 * track fills the fields from that track, and a change in a field goes straight back into it, with
 * no separate step to apply it. Filling a field sends the same signals as typing, so a flag tells
 * the handlers to ignore them meanwhile. Settings and tracks belong to the host, which is told of
 * changes so that the track list and the modified mark follow. The tag editor and the
 * identification dialog work on the same tracks, after which the page is filled again.
 */
#include "trackprocessor/ArvTrackProcessorSongInfo.h"

#include "audiofiles/ArvPluginManager.h"
#include "audiofiles/MP3ID3Genre.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "filedialogs/MP3ID3Editor.h"
#include "foundation/ArvCfg.h"
#include "samplestore/WavTmpDocument.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"
#include "trackprocessor/ArvTrkProCDDB.h"
#include "trackprocessor/TrackProcessorEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include <iterator>
#include <utility>

namespace {

// Fields that take input show the info colour, empty names the window colour, fields that
// cannot be used the button face.
void SetBackground(QWidget* aWidget, QPalette::ColorRole aRole)
{
    // The widget's other colours are kept; the new one comes from the application's palette, so
    // repeated calls do not build on each other.
    QPalette palette = aWidget->palette();
    palette.setColor(QPalette::Base, QApplication::palette().color(aRole));
    aWidget->setPalette(palette);
}

QCheckBox* AddCheckBox(QWidget* aParent, const char* aName)
{
    // The caption starts as "#" and the component's name, to be replaced by TranslateComponent in
    // the page's constructor.
    return NamedComponent(new QCheckBox(QStringLiteral("#") + QString::fromLatin1(aName), aParent), aName);
}

TVclxButton* AddButton(QWidget* aParent, const char* aName)
{
    auto* button = NamedComponent(new TVclxButton(aParent), aName);
    button->setText(QStringLiteral("#") + QString::fromLatin1(aName));
    return button;
}

}   // namespace

TTrackProcessorSongInfoPage::TTrackProcessorSongInfoPage(TTrackProcessorHost& aHost, QWidget* aParent)
    : TTrackProcessorPage(aHost, aParent)
{
    setObjectName(QStringLiteral("TabSongInfo"));
    auto* layout = new QHBoxLayout(this);
    PanelSongInfoTracks = NamedComponent(new QWidget(this), "PanelSongInfoTracks");
    auto* trackPanel = new QVBoxLayout(PanelSongInfoTracks);
    trackPanel->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PanelSongInfoTracks, 1);

    auto* info = NamedComponent(new QWidget(this), "PanelSongInfo");
    auto* column = new QVBoxLayout(info);
    column->setContentsMargins(4, 0, 4, 0);
    MemoSongInfoNotSupported =
        NamedComponent(new QLabel(QStringLiteral("#SongInfoNotSupported"), info), "MemoSongInfoNotSupported");
    MemoSongInfoNotSupported->setWordWrap(true);
    MemoSongInfoNotSupported->hide();
    column->addWidget(MemoSongInfoNotSupported);
    column->addWidget(BuildFields());
    column->addWidget(BuildButtons());
    column->addStretch();
    layout->addWidget(info, 2);

    // Comes after all components are built, so that each "#" text is there to be translated.
    TranslateComponent(host.Texts(), this, true);
}

QWidget* TTrackProcessorSongInfoPage::BuildFields()
{
    auto* fields = new QWidget(this);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    auto* tags = new QHBoxLayout;
    cbSongInfoID3v1 = AddCheckBox(fields, "cbSongInfoID3v1");
    cbSongInfoID3v2 = AddCheckBox(fields, "cbSongInfoID3v2");
    cbSongInfoSyncID3v1v2 = AddCheckBox(fields, "cbSongInfoSyncID3v1v2");
    for (QCheckBox* box : {cbSongInfoID3v1, cbSongInfoID3v2, cbSongInfoSyncID3v1v2})
        tags->addWidget(box);
    tags->addStretch();
    form->addRow(tags);
    // clicked comes only from the user, not from setChecked, so ShowSongInfo and ShowSettings can
    // set the boxes without running these handlers.
    connect(cbSongInfoID3v1, &QCheckBox::clicked, this, [this] { cbSongInfoID3vXClick(false); });
    connect(cbSongInfoID3v2, &QCheckBox::clicked, this, [this] { cbSongInfoID3vXClick(true); });
    connect(cbSongInfoSyncID3v1v2, &QCheckBox::clicked, this,
            [this](bool aOn) { host.Settings().SongInfoSyncID3v1v2 = aOn; });

    edSongInfoFileName = NamedComponent(new QLineEdit(fields), "edSongInfoFileName");
    edSongInfoFileName->setToolTip(QStringLiteral("#hintSongInfoFileName"));
    form->addRow(QStringLiteral("#lblSongInfoFileName"), edSongInfoFileName);
    // textChanged also comes from setText, so the handler relies on PageActive to ignore the
    // filling of the page.
    connect(edSongInfoFileName, &QLineEdit::textChanged, this, [this] { edSongInfoFileNameChange(); });

    // The order must follow TSongInfoField, because the index below becomes the field that is
    // written. The labels have to keep the same order.
    const std::pair<QLineEdit**, const char*> edits[] = {
        {&edSonginfoTitle, "edSonginfoTitle"}, {&edSonginfoArtist, "edSonginfoArtist"},
        {&edSonginfoAlbum, "edSonginfoAlbum"}, {&edSonginfoComment, "edSonginfoComment"},
        {&edSonginfoYear, "edSonginfoYear"},
    };
    const char* const labels[] = {"#lblSongInfoTitle", "#lblSongInfoArtist", "#lblSongInfoAlbum", "#lblSongInfoComment",
                                  "#lblSongInfoYear"};
    for (size_t i = 0; i < std::size(edits); ++i) {
        // The table holds the addresses of the members, so this both creates the edit and stores
        // it in its member.
        QLineEdit* edit = *edits[i].first = NamedComponent(new QLineEdit(fields), edits[i].second);
        form->addRow(QString::fromLatin1(labels[i]), edit);
        // Captured by value in the handler, since the loop's index is gone by the time the user
        // types.
        const auto field = TSongInfoField(i);
        connect(edit, &QLineEdit::textChanged, this,
                [this, field](const QString& aText) { FieldChange(field, aText); });
    }

    coboxSongInfoGenre = NamedComponent(new QComboBox(fields), "coboxSongInfoGenre");
    coboxSongInfoGenre->setEditable(true);
    // A genre of the user's own can be typed, but it does not become an entry of the list.
    coboxSongInfoGenre->setInsertPolicy(QComboBox::NoInsert);
    // This entry moves the genres down by one, genre 0 to position 1. That does no harm, because
    // the handler takes the text and not the position.
    coboxSongInfoGenre->addItem(QStringLiteral("---"));
    const TMP3ID3Genre genres;
    for (int i = 0; i < TMP3ID3Genre::Count; ++i)
        coboxSongInfoGenre->addItem(QString::fromStdString(genres.GetGenreName(i)));
    form->addRow(QStringLiteral("#lblSongInfoGenre"), coboxSongInfoGenre);
    connect(coboxSongInfoGenre, &QComboBox::editTextChanged, this,
            [this](const QString& aText) { FieldChange(TSongInfoField::Genre, aText); });
    return fields;
}

QWidget* TTrackProcessorSongInfoPage::BuildButtons()
{
    auto* buttons = new QWidget(this);
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    cbSongInfoUseTrackNr = AddCheckBox(buttons, "cbSongInfoUseTrackNr");
    column->addWidget(cbSongInfoUseTrackNr);
    // Switching on numbers the tracks at once; switching off leaves the numbers they have.
    connect(cbSongInfoUseTrackNr, &QCheckBox::clicked, this, [this](bool aOn) {
        host.Settings().SongInfoTrackEnum = aOn;
        cbSongInfoUseTrackNrClick();
        host.RefreshTrackList();
        host.MarkModified();
    });

    auto* copy = new QHBoxLayout;
    BtnSongInfoUseForAllTracks = AddButton(buttons, "BtnSongInfoUseForAllTracks");
    cbSongInfoCopyTitleToAllTracks = AddCheckBox(buttons, "cbSongInfoCopyTitleToAllTracks");
    cbSongInfoCopyArtistToAllTracks = AddCheckBox(buttons, "cbSongInfoCopyArtistToAllTracks");
    copy->addWidget(BtnSongInfoUseForAllTracks);
    copy->addWidget(cbSongInfoCopyTitleToAllTracks);
    copy->addWidget(cbSongInfoCopyArtistToAllTracks);
    copy->addStretch();
    column->addLayout(copy);
    // The two boxes beside this button only store their choice; it takes effect when the button is
    // clicked.
    connect(BtnSongInfoUseForAllTracks, &QPushButton::clicked, this, [this] { BtnSongInfoUseForAllTracksClick(); });
    connect(cbSongInfoCopyTitleToAllTracks, &QCheckBox::clicked, this,
            [this](bool aOn) { host.Settings().CopyTitleToAllTracks = aOn; });
    connect(cbSongInfoCopyArtistToAllTracks, &QCheckBox::clicked, this,
            [this](bool aOn) { host.Settings().CopyArtistToAllTracks = aOn; });

    auto* tools = new QHBoxLayout;
    BtnSongInfo = AddButton(buttons, "BtnSongInfo");
    BtnSongInfoCDDB = AddButton(buttons, "BtnSongInfoCDDB");
    tools->addWidget(BtnSongInfo);
    tools->addWidget(BtnSongInfoCDDB);
    tools->addStretch();
    column->addLayout(tools);
    connect(BtnSongInfo, &QPushButton::clicked, this, [this] { BtnSongInfoClick(); });
    connect(BtnSongInfoCDDB, &QPushButton::clicked, this, [this] { BtnSongInfoCDDBClick(); });
    return buttons;
}

// In the order of TSongInfoField, so that a field's value is its index here. The genre comes last
// and is the only one that is not a line edit.
std::array<QWidget*, 6> TTrackProcessorSongInfoPage::Fields() const
{
    return {edSonginfoTitle, edSonginfoArtist, edSonginfoAlbum, edSonginfoComment, edSonginfoYear, coboxSongInfoGenre};
}

void TTrackProcessorSongInfoPage::PageShown()
{
    host.PlaceTrackList(*PanelSongInfoTracks);
    // Worked out at each showing, since the output format may have changed meanwhile, and before
    // ShowSongInfo, which reads it.
    tagsSupported = SongInfoSupported(host.Settings(), TrackOutputFormats(CodecPluginManager()));
    MemoSongInfoNotSupported->setVisible(!tagsSupported);
    ShowSettings();
    ShowSongInfo();
}

// The edit handlers do nothing while this is false: during filling, a write would put half-filled
// fields back into the track, and on another page there is no input to take.
bool TTrackProcessorSongInfoPage::PageActive() const
{
    return !filling && host.ActivePage() == TTrackProcessorPageIndex::SongInfo;
}

// The number is not needed, because ShowSongInfo asks the host for the current track.
void TTrackProcessorSongInfoPage::TrackSelected(int) { ShowSongInfo(); }

void TTrackProcessorSongInfoPage::ShowSettings()
{
    const TTrackProcessorSettings& settings = host.Settings();
    cbSongInfoUseTrackNr->setChecked(settings.SongInfoTrackEnum);
    cbSongInfoSyncID3v1v2->setChecked(settings.SongInfoSyncID3v1v2);
    cbSongInfoCopyTitleToAllTracks->setChecked(settings.CopyTitleToAllTracks);
    cbSongInfoCopyArtistToAllTracks->setChecked(settings.CopyArtistToAllTracks);
}

void TTrackProcessorSongInfoPage::ShowSongInfo()
{
    filling = true;
    // Null when there is no current track; the boxes are then off and the fields empty.
    const TTrackProcessorTrack* track = host.Tracks().Track(host.GetCurrentTrack());
    const bool v1 = track && tagsSupported && track->ID3v1->Enabled();
    const bool v2 = track && tagsSupported && track->ID3v2->Enabled();
    cbSongInfoID3v1->setChecked(v1);
    cbSongInfoID3v2->setChecked(v2);
    cbSongInfoID3v1->setEnabled(track && tagsSupported);
    cbSongInfoID3v2->setEnabled(track && tagsSupported);
    const QString name = track ? QString::fromStdString(track->OutputFileName) : QString();
    edSongInfoFileName->setText(name);
    SetBackground(edSongInfoFileName, name.isEmpty() ? QPalette::Base : QPalette::ToolTipBase);
    const std::array<QWidget*, 6> fields = Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const QString text = track ? QString::fromStdString(SongInfoFieldText(*track, TSongInfoField(i))) : QString();
        if (auto* edit = qobject_cast<QLineEdit*>(fields[i]))
            edit->setText(text);
        else
            coboxSongInfoGenre->setEditText(text);
    }
    // Lowered before SetFieldStates, whose PageActive test would otherwise disable all fields.
    filling = false;
    SetFieldStates();
}

void TTrackProcessorSongInfoPage::SetFieldStates()
{
    const TTrackProcessorTrack* track = host.Tracks().Track(host.GetCurrentTrack());
    // One enabled tag is enough to open the fields: with ID3v1 off and ID3v2 on they take input.
    const bool anyTag = track && (track->ID3v1->Enabled() || track->ID3v2->Enabled());
    const bool fieldsOn = PageActive() && tagsSupported && anyTag;
    for (QWidget* field : Fields()) {
        field->setEnabled(fieldsOn);
        SetBackground(field, fieldsOn ? QPalette::ToolTipBase : QPalette::Button);
    }
    // The output name does not depend on tags, so it can be edited even when the format supports
    // none.
    edSongInfoFileName->setEnabled(PageActive() && track);
    BtnSongInfo->setEnabled(PageActive() && track && tagsSupported);
    // With a single track there is nothing to copy to.
    BtnSongInfoUseForAllTracks->setEnabled(track && host.Tracks().Count() > 1);
}

void TTrackProcessorSongInfoPage::cbSongInfoID3vXClick(bool aVersion2)
{
    TTrackProcessorTrack* track = host.Tracks().Track(host.GetCurrentTrack());
    if (!PageActive() || !tagsSupported || !track)
        return;
    bool tagModified = false;
    bool enabledChanged = false;
    if (aVersion2) {
        // Compared before SetEnabled, which would make both sides equal.
        enabledChanged = track->ID3v2->Enabled() != cbSongInfoID3v2->isChecked();
        track->ID3v2->SetEnabled(cbSongInfoID3v2->isChecked());
        tagModified = track->ID3v2->Modified();
    } else {
        enabledChanged = track->ID3v1->Enabled() != cbSongInfoID3v1->isChecked();
        track->ID3v1->SetEnabled(cbSongInfoID3v1->isChecked());
        tagModified = track->ID3v1->Modified();
    }
    // Switching a tag on or off changes what the run writes, so a session saved before no longer
    // holds it.
    if (tagModified || enabledChanged)
        host.MarkModified();
    // Also sets the field states, so the fields open or close with the tag just switched.
    ShowSongInfo();
    host.ShowTrackName(host.GetCurrentTrack());
}

void TTrackProcessorSongInfoPage::edSongInfoFileNameChange()
{
    const int current = host.GetCurrentTrack();
    TTrackProcessorTrack* track = host.Tracks().Track(current);
    if (!PageActive() || !track)
        return;
    // Blanks around the name are dropped, so a name of blanks alone counts as empty.
    track->OutputFileName = edSongInfoFileName->text().trimmed().toStdString();
    SetBackground(edSongInfoFileName, track->OutputFileName.empty() ? QPalette::Base : QPalette::ToolTipBase);
    // Looks at the tracks together: clearing this name must not switch off own names while another
    // track still has one.
    RecomputeUseOutputFileNames(host.Settings(), host.Tracks());
    host.ShowTrackName(current);
    host.MarkModifiedAndBurnList();
}

void TTrackProcessorSongInfoPage::FieldChange(TSongInfoField aField, const QString& aText)
{
    const int current = host.GetCurrentTrack();
    TTrackProcessorTrack* track = host.Tracks().Track(current);
    // A change in a disabled field is not the user's and must not reach the track.
    if (!PageActive() || !track || !Fields()[size_t(aField)]->isEnabled())
        return;
    SetSongInfoField(*track, aField, aText.toStdString());
    const QString placeholder = QString::fromStdString(SongInfoPlaceholder(aField));
    // The list needs a new name only if the output name contains this field's placeholder. The
    // typed text is raised to upper case first, so small letters match too. The test for empty is
    // needed because each text contains the empty string.
    if (!placeholder.isEmpty() && edSongInfoFileName->text().toUpper().contains(placeholder))
        host.ShowTrackName(current);
    host.MarkModifiedAndBurnList();
}

void TTrackProcessorSongInfoPage::cbSongInfoUseTrackNrClick()
{
    // Reads the box and not the setting; when the box is off, the tracks keep their numbers.
    if (cbSongInfoUseTrackNr->isChecked())
        NumberTracks(host.Tracks(), host.Settings().TrackStartNr);
}

void TTrackProcessorSongInfoPage::BtnSongInfoUseForAllTracksClick()
{
    const int current = host.GetCurrentTrack();
    if (!host.Tracks().Track(current))
        return;
    const TTrackProcessorSettings& settings = host.Settings();
    CopySongInfoToAllTracks(host.Tracks(), current, settings.CopyTitleToAllTracks, settings.CopyArtistToAllTracks);
    // Numbers again after the copy, so that with numbering on the tracks count up from
    // TrackStartNr whatever the copy did.
    cbSongInfoUseTrackNrClick();
    host.RefreshTrackList();
    host.MarkModified();
}

void TTrackProcessorSongInfoPage::BtnSongInfoClick()
{
    const int current = host.GetCurrentTrack();
    TTrackProcessorTrack* track = host.Tracks().Track(current);
    if (!track || !tagsSupported)
        return;
    const TTrackProcessorSettings& settings = host.Settings();
    // Remembered because the editor works on the track's own tags: a tag that was only switched on
    // or off is found by comparing with these.
    const bool v1Enabled = track->ID3v1->Enabled();
    const bool v2Enabled = track->ID3v2->Enabled();
    TMP3ID3EditorForm editor(this);
    editor.SetLanguage(GetAppLanguage());
    // The editor gets plain pointers; the track goes on owning its tags.
    editor.SetID3v1(track->ID3v1.get());
    editor.SetID3v2(track->ID3v2.get());
    editor.SetSyncID3v1v2(settings.SongInfoSyncID3v1v2);
    // With syncing on in the settings, the editor does not let the user choose it; likewise, track
    // numbers are locked while the page numbers the tracks itself.
    editor.SetCanSelectSyncID3v1v2(!settings.SongInfoSyncID3v1v2);
    editor.SetCanSetTrack(!settings.SongInfoTrackEnum);
    editor.SetV1Visible(true);
    editor.SetV2Visible(true);
    if (editor.exec() == QDialog::Accepted &&
        (track->ID3v1->Modified() || track->ID3v2->Modified() || track->ID3v1->Enabled() != v1Enabled ||
         track->ID3v2->Enabled() != v2Enabled))
        host.MarkModified();
    // Runs after a cancel too, so the page shows what the tags hold in either case.
    ShowSongInfo();
    host.ShowTrackName(current);
}

void TTrackProcessorSongInfoPage::BtnSongInfoCDDBClick()
{
    TTrackProcessorSettings& settings = host.Settings();
    TArvTrkProCDDBForm form(this);
    std::vector<std::string> damaged;
    const std::vector<int32_t> lengths =
        TrackLengthsForIdentifier(host.Tracks(), settings.FileMode, host.Editor().Document().Frequency, &damaged);
    // The identifier goes without the lengths of damaged files; the user learns which they are.
    if (!damaged.empty()) {
        QString text = host.Texts().Text("WarnIdentifierDamaged") + "\n";
        for (const std::string& line : damaged)
            text += "\n" + QString::fromStdString(line);
        QMessageBox::warning(this, host.Caption(), text);
    }
    // Records count from 1 and lengths from 0: lengths[0] goes to record 1.
    for (size_t i = 0; i < lengths.size(); ++i)
        form.Info().Record(int(i) + 1).Length = lengths[i];
    form.SetFirstTrackNumber(settings.NextTrackNumber);
    // 1 is the value a session starts with, so the dialog then keeps its own character. The cast
    // matters for codes above 127, because a plain char can be signed: 200 would be -56.
    if (settings.ReplaceChar != 1)
        form.SetReplaceChar(uint8_t(settings.ReplaceChar));
    // True once an identification has been applied through this page.
    form.SetReReadInfo(identificationApplied);
    if (form.exec() != QDialog::Accepted)
        return;
    // Kept after each accepted dialog, even when no record was found; the tracks change only if
    // there are records.
    settings.ReplaceChar = char(form.ReplaceChar());
    if (form.Info().Count > 0) {
        identificationApplied = true;
        host.MarkModified();
        ApplyIdentification(form.Info(), form.GeneratorEnabled(), tagsSupported, settings, host.Tracks());
    }
    // An identification can change names and tags of several tracks, so the whole list is
    // refreshed, then the fields of the current one.
    host.RefreshTrackList();
    ShowSongInfo();
}
