/*
 * Shows and edits the texts of one track and keeps its tags and output name in step with them. A
 * change in an edit or the genre box, typed or set by code, runs through FieldChanged, which
 * updates the matching tag and then rebuilds the output name from the whole form. The widgets hold
 * the texts, while the track data holds what is derived from them and the frame range, which the
 * form does not display. Session ID and track number together give the name of the session
 * section, so both must be set before the form is written.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchTrack.h"

#include "audiofiles/MP3ID3Genre.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "platform/IniFile.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrackData.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QVBoxLayout>

namespace {

// Every edit and the genre box end this far from the form's right edge.
constexpr int RightGap = 8;

}   // namespace

// The track data is a child of the form, so Qt deletes it along with the form. The replacement
// character starts at the default of the settings until SetTrackFileNameReplaceChar gives another.
TTrackProcessorBatchTrack::TTrackProcessorBatchTrack(QWidget* aParent)
    : QWidget(aParent), trackData(new TTrackProcessorTrackData(this)),
      replaceChar(uint8_t(TTrackProcessorSettings{}.ReplaceChar))
{
    setObjectName(QStringLiteral("TrackProcessorBatchTrack"));
    FileNameLabel = NamedComponent(new QLabel(this), "FileNameLabel");
    FileNameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    edFileName = NamedComponent(new QLineEdit(QString::fromLatin1(DefaultTrackFileNamePattern), this), "edFileName");
    edFileName->setToolTip(QStringLiteral("#HintFileName"));
    edTitle = NamedComponent(new QLineEdit(this), "edTitle");
    edArtist = NamedComponent(new QLineEdit(this), "edArtist");
    edAlbum = NamedComponent(new QLineEdit(this), "edAlbum");
    edComment = NamedComponent(new QLineEdit(this), "edComment");
    edYear = NamedComponent(new QLineEdit(this), "edYear");
    coboxGenre = NamedComponent(new QComboBox(this), "coboxGenre");
    // Editable, so a genre outside the table can be typed; NoInsert keeps Enter from adding such a
    // text to the list.
    coboxGenre->setEditable(true);
    coboxGenre->setInsertPolicy(QComboBox::NoInsert);
    QStringList genres;
    const TMP3ID3Genre table;
    for (int i = 0; i < TMP3ID3Genre::Count; ++i)
        genres << QString::fromStdString(table.GetGenreName(i));
    // Sorted for the reader, so a row in the box is not the genre's index in the table. The genre
    // is therefore passed on as text and looked up again when the tag is set.
    genres.sort(Qt::CaseInsensitive);
    coboxGenre->addItems(genres);
    // Filling an empty box selects its first entry, which would give a new track a genre nobody
    // chose.
    coboxGenre->setCurrentIndex(-1);
    coboxGenre->setEditText({});
    // Has no row in the layout and stays hidden, yet it is a line edit like the others, so a text
    // put into it signals its change and reaches %B in the output name.
    edLabel = NamedComponent(new QLineEdit(this), "edLabel");
    edLabel->hide();

    auto* fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    fields->addRow(new QLabel(QStringLiteral("#FileName"), this), edFileName);
    fields->addRow(new QLabel(QStringLiteral("#Title"), this), edTitle);
    fields->addRow(new QLabel(QStringLiteral("#Artist"), this), edArtist);
    fields->addRow(new QLabel(QStringLiteral("#Album"), this), edAlbum);
    fields->addRow(new QLabel(QStringLiteral("#Comment"), this), edComment);
    fields->addRow(new QLabel(QStringLiteral("#Year"), this), edYear);
    fields->addRow(new QLabel(QStringLiteral("#Genre"), this), coboxGenre);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, RightGap, 4);
    layout->addWidget(FileNameLabel);
    layout->addLayout(fields);
    layout->addStretch();

    using enum TBatchTrackField;
    const std::array<std::pair<QLineEdit*, TBatchTrackField>, 7> edits{{{edFileName, FileName},
                                                                        {edTitle, Title},
                                                                        {edArtist, Artist},
                                                                        {edAlbum, Album},
                                                                        {edComment, Comment},
                                                                        {edYear, Year},
                                                                        {edLabel, Label}}};
    // Connected only after every widget exists, since FieldChanged reads the whole form through
    // Fields. The default pattern was set before this and sends no signal, hence the BuildFileName
    // call at the end.
    for (const auto& [edit, field] : edits)
        connect(edit, &QLineEdit::textChanged, this, [this, field = field] { FieldChanged(field); });
    // The edit text changes both on typing and on picking an entry, so this one signal covers
    // both.
    connect(coboxGenre, &QComboBox::editTextChanged, this, [this] { FieldChanged(Genre); });
    BuildFileName();
}

void TTrackProcessorBatchTrack::Setup(const TTxtRscAbstract& aTexts, int aSessionID)
{
    sessionID = aSessionID;
    sectionName = BatchTrackSectionName(sessionID, trackNumber);
    TranslateComponent(aTexts, this, true);
}

// The number enters three places: the section name, the two tags and the %N of the output name.
// All are renewed here so that none keeps the old number.
void TTrackProcessorBatchTrack::SetTrackNumber(int aNumber)
{
    trackNumber = aNumber;
    sectionName = BatchTrackSectionName(sessionID, trackNumber);
    SetTrackDataNumber(*trackData, trackNumber);
    BuildFileName();
}

void TTrackProcessorBatchTrack::SetTrackFileNameReplaceChar(uint8_t aValue)
{
    replaceChar = aValue;
    BuildFileName();
}

TBatchTrackFields TTrackProcessorBatchTrack::Fields() const
{
    TBatchTrackFields fields;
    using enum TBatchTrackField;
    fields[FileName] = edFileName->text().toStdString();
    fields[Title] = edTitle->text().toStdString();
    fields[Artist] = edArtist->text().toStdString();
    fields[Album] = edAlbum->text().toStdString();
    fields[Comment] = edComment->text().toStdString();
    fields[Year] = edYear->text().toStdString();
    // For an editable box this is the text in its edit line, whether or not the list has such an
    // entry.
    fields[Genre] = coboxGenre->currentText().toStdString();
    fields[Label] = edLabel->text().toStdString();
    return fields;
}

// Goes through the widgets, whose change signals update tags and output name just as typing does.
// A text equal to the one shown sends no signal and needs none.
void TTrackProcessorBatchTrack::SetFieldText(TBatchTrackField aField, const std::string& aText)
{
    const QString text = QString::fromStdString(aText);
    switch (aField) {
    case TBatchTrackField::FileName:
        edFileName->setText(text);
        break;
    case TBatchTrackField::Title:
        edTitle->setText(text);
        break;
    case TBatchTrackField::Artist:
        edArtist->setText(text);
        break;
    case TBatchTrackField::Album:
        edAlbum->setText(text);
        break;
    case TBatchTrackField::Comment:
        edComment->setText(text);
        break;
    case TBatchTrackField::Year:
        edYear->setText(text);
        break;
    case TBatchTrackField::Genre:
        // Sets the edit line rather than searching for an entry, so a genre the list lacks is
        // kept.
        coboxGenre->setEditText(text);
        break;
    case TBatchTrackField::Label:
        edLabel->setText(text);
        break;
    }
}

// Track number, frame range and the hidden label stay this track's own. With Flags 6, for example,
// bits 2 and 4 are set, so title and artist are taken and the rest is left.
void TTrackProcessorBatchTrack::CopyFrom(const TTrackProcessorBatchTrack& aOther, int aFlags)
{
    const TBatchTrackFields from = aOther.Fields();
    for (int i = 0; i < BatchTrackFieldCount; ++i) {
        const auto field = TBatchTrackField(i);
        if (const int bit = BatchTrackFieldCopyBit(field); bit && (aFlags & bit))
            SetFieldText(field, from[field]);
    }
}

void TTrackProcessorBatchTrack::FieldChanged(TBatchTrackField aField)
{
    SetTrackDataField(*trackData, aField, Fields()[aField]);
    // Rebuilt for every field, as the pattern may name any of them and may itself be what changed.
    BuildFileName();
}

void TTrackProcessorBatchTrack::BuildFileName()
{
    // The leading :: is needed: without it the name would mean this method, which hides the free
    // function.
    trackData->OutputName = ::BuildFileName(Fields(), trackNumber, replaceChar);
    const QString name = QString::fromStdString(trackData->OutputName);
    // An unchanged name leaves the label alone, and with it a selection the user has made there
    // for copying.
    if (FileNameLabel->text() != name)
        FileNameLabel->setText(name);
}

void TTrackProcessorBatchTrack::ReadSession(const TCustomIniReader& aIni, int aSessionID, int aTrackNumber)
{
    // Must come before SetTrackNumber, which builds the section name from the session ID; the
    // section read next would otherwise belong to the former session.
    sessionID = aSessionID;
    SetTrackNumber(aTrackNumber);
    const TBatchTrackSection section = ReadBatchTrackSection(aIni, sectionName);
    trackData->Start = section.Start;
    trackData->Stop = section.Stop;
    // Each text that differs from the form's updates its tag through the change signal, so the
    // tags need no separate reading.
    for (int i = 0; i < BatchTrackFieldCount; ++i)
        SetFieldText(TBatchTrackField(i), section.Fields.Texts[size_t(i)]);
    BuildFileName();
}

void TTrackProcessorBatchTrack::WriteSession(TCustomIniFile& aIni) const
{
    // The range comes from the track data and the texts from the widgets. The section name must
    // have been set by Setup, SetTrackNumber or ReadSession before; until then it is empty.
    WriteBatchTrackSection(aIni, sectionName, trackData->Start, trackData->Stop, Fields());
}
