/*
 * Builds the tag dialog, moves tag data between the caller and two working copies, and keeps the
 * enable boxes, tabs and copy buttons in step. Each show runs FormShow, which loads the copies,
 * picks the page and then synchronises; edits change only the copies until BtnOkClick writes them
 * back. The page in front decides the direction of a whole-tag synchronisation. The box handlers
 * read the state of their box and are also called directly, so setting a box quietly and then
 * calling its handler is the usual pair here.
 */
#include "filedialogs/MP3ID3Editor.h"

#include "controls/WindowOnScreen.h"
#include "audiofiles/MP3ID3Genre.h"
#include "audiofiles/MP3ID3Sync.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "foundation/ArvCfg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The dialog's own texts in the language-file format: "#" + key, the German text, the English
// text. The hints of the two frame buttons have entries of their own, so that no key shows.
const char* const TextBlock = R"(

#Ok
Ok
Ok

#Cancel
Abbrechen
Cancel

#Clear
Löschen
Clear

#HintBtnClear
Alle Informationen löschen
Clear all information fields

#Enabled
Freigabe
Enabled

#Title
Titel
Title

#Artist
Interpret
Artist

#Album
Album
Album

#Track
Track
Track

#Comment
Kommentar
Comment

#Year
Jahr
Year

#Genre
Genre
Genre

#Composer
Komponist
Composer

#OrigArtist
Orig.Interpret
Orig.Artist

#CopyRight
CopyRight
CopyRight

#URL
URL
URL

#EncodedBy
Kodiert mit
Encoded By

#AddFrame
Frame &hinzufügen
&Add Frame

#RemoveFrame
Frame &löschen
&Remove Frame

#HintBtnAddFrame
Neuen Frame hinzufügen
Add a new frame

#HintBtnRemoveFrame
Ausgewählten Frame löschen
Remove selected frame

#HintBtnDown
Ausgewählten Frame nach unten verschieben
Move down selected frame

#HintBtnUp
Ausgewählten Frame nach oben verschieben
Move up selected frame

#Ident
Identifikator
Ident

#ErrIDMustBe4CharLong
Fehler: Der Frame Identifikator muss 4 Zeichen exakt lang sein.
Error: The Frame Ident must have 4 characters.

#ErrFrameAlreadyExists
Fehler: Der Frame existiert bereits.
Error: The Frame already exists.

#CopyID3v1ToID3v2
Kopieren ID3v1 nach ID3v2
Copy ID3v1 to ID3v2

#HintBtnV1ToV2
Die Tags von ID3v1 werden nach korrespondierenden ID3v2 kopiert
The ID3v1 tags will be copied to corresponding ID3v2 tags

#CopyID3v2ToID3v1
Kopieren ID3v2 nach ID3v1
Copy ID3v2 to ID3v1

#HintBtnV2ToV1
Die Tags von ID3v2 werden nach korrespondierenden ID3v1 kopiert
The ID3v2 tags will be copied to corresponding ID3v1 tags

#cbSyncID3v1v2
Synchronisieren ID3v1 + ID3v2
Synchronize ID3v1 + ID3v2

)";

// The ID3v1 track number is one byte, and sedv1TrackChange casts the spin value to uint8_t. A
// larger limit would wrap there: 256 would be stored as 0.
constexpr int MaxTrack = 255;

// Sets a box without running its click action.
void SetBox(QCheckBox* aBox, bool aValue)
{
    const QSignalBlocker quiet(aBox);
    aBox->setChecked(aValue);
}

// Gives a box the state of another; a change runs its click action.
void FollowBox(QCheckBox* aBox, bool aValue)
{
    if (aBox->isChecked() != aValue)
        aBox->setChecked(aValue);
}

// An input control that can be edited shows the window colour, one that cannot the button face.
void ShowEditable(QWidget* aControl, bool aOn)
{
    aControl->setEnabled(aOn);
    // The colour comes from the application's palette, not from the control's own, because an
    // earlier call has already replaced the control's Base colour. That way switching off and on
    // again restores the window colour.
    QPalette palette = aControl->palette();
    palette.setColor(QPalette::Base, QApplication::palette().color(aOn ? QPalette::Base : QPalette::Button));
    aControl->setPalette(palette);
}

// Every genre name, sorted, behind "---" (no genre).
QStringList GenreItems()
{
    // Numbers without a name are left out and the rest are sorted, so an item's position in the
    // list is not its genre number. Code that uses these lists has to look genres up by text.
    const TMP3ID3Genre genres;
    QStringList names;
    for (int i = 0; i < TMP3ID3Genre::Count; ++i)
        if (const std::string name = genres.GetGenreName(i); !name.empty())
            names << QString::fromStdString(name);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Added after the sort, so that it stays at index 0 whatever the names are.
    names.prepend(QStringLiteral("---"));
    return names;
}

}   // namespace

TMP3ID3EditorForm::TMP3ID3EditorForm(QWidget* aOwner) : QDialog(aOwner), language(GetAppLanguage())
{
    setObjectName(QStringLiteral("MP3ID3EditorForm"));
    setWindowTitle(QStringLiteral("ID3 Tag Editor"));
    texts = new TTxtRscAdapter(this);
    // A single shot of 100 ms that sgridv2ItemChange restarts at each change, so a frame is
    // written once the typing pauses.
    frameEditTimer = new QTimer(this);
    frameEditTimer->setSingleShot(true);
    frameEditTimer->setInterval(100);
    connect(frameEditTimer, &QTimer::timeout, this, &TMP3ID3EditorForm::FrameEditTimer);

    pgc = NamedComponent(new QTabWidget(this), "pgc");
    tsID3v1 = BuildID3v1Page();
    tsID3v2 = BuildID3v2Page();
    tsID3v2Frames = BuildFramesPage();
    pgc->addTab(tsID3v1, QStringLiteral("ID3v1"));
    pgc->addTab(tsID3v2, QStringLiteral("ID3v2"));
    pgc->addTab(tsID3v2Frames, QStringLiteral("ID3v2 Frames"));
    // Connected after the tabs are added, since the first tab added becomes current and would
    // already emit currentChanged.
    connect(pgc, &QTabWidget::currentChanged, this, &TMP3ID3EditorForm::pgcChange);

    auto* bottom = NamedComponent(new QWidget(this), "PanelBottom");
    auto* buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(0, 0, 0, 0);
    BtnClear = AddButton(bottom, "BtnClear", "#Clear", "#HintBtnClear");
    BtnOk = AddButton(bottom, "BtnOk", "#Ok", nullptr);
    BtnOk->SetModalResult(mrOk);
    BtnOk->SetDefault(true);
    BtnCancel = AddButton(bottom, "BtnCancel", "#Cancel", nullptr);
    BtnCancel->SetModalResult(mrCancel);
    BtnCancel->SetCancel(true);
    buttons->addWidget(BtnClear);
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    connect(BtnOk, &QPushButton::clicked, this, &TMP3ID3EditorForm::BtnOkClick);
    connect(BtnClear, &QPushButton::clicked, this, &TMP3ID3EditorForm::BtnClearClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pgc, 1);
    layout->addWidget(bottom);

    // ConnectEdits stores the pointers of the edits in textFields, so the pages must have been
    // built. The two box handlers after it also need all three pages: cbv2EnabledClick touches the
    // frame grid and hides the frames tab while the box is off.
    ConnectEdits();
    cbv1EnabledClick();
    cbv2EnabledClick();
    ShowCopyControls();
    pgc->setCurrentWidget(tsID3v1);
}

// The new button belongs to aParent. A caption or hint beginning with "#" is a key of TextBlock
// and stays as it is until FormShow loads the texts; a null hint leaves the button without a tool
// tip.
TVclxButton* TMP3ID3EditorForm::AddButton(QWidget* aParent, const char* aName, const char* aCaption, const char* aHint)
{
    auto* button = NamedComponent(new TVclxButton(aParent), aName);
    button->setText(QString::fromUtf8(aCaption));
    if (aHint)
        button->setToolTip(QString::fromLatin1(aHint));
    return button;
}

// Appends a row to the page's grid: the label in column 0, the edit across columns 1 to 3. The
// page must already have a QGridLayout, as the cast is not checked. A maximum length of 0 keeps
// Qt's own limit.
QLineEdit* TMP3ID3EditorForm::AddEdit(QWidget* aPage, const char* aName, const char* aLabel, int aMaxLength)
{
    auto* grid = static_cast<QGridLayout*>(aPage->layout());
    const int row = grid->rowCount();
    auto* edit = NamedComponent(new QLineEdit(aPage), aName);
    if (aMaxLength > 0)
        edit->setMaxLength(aMaxLength);
    grid->addWidget(new QLabel(QString::fromLatin1(aLabel), aPage), row, 0);
    grid->addWidget(edit, row, 1, 1, 3);
    return edit;
}

QWidget* TMP3ID3EditorForm::BuildID3v1Page()
{
    auto* page = NamedComponent(new QWidget(pgc), "tsID3v1");
    auto* grid = new QGridLayout(page);
    cbv1Enabled = NamedComponent(new QCheckBox(QStringLiteral("#Enabled"), page), "cbv1Enabled");
    grid->addWidget(cbv1Enabled, 0, 0, 1, 4);
    edv1Title = AddEdit(page, "edv1Title", "#Title", 30);
    edv1Artist = AddEdit(page, "edv1Artist", "#Artist", 30);
    edv1Album = AddEdit(page, "edv1Album", "#Album", 30);
    // Year and track share one row and the genre takes the next. With the box in row 0 and three
    // edits in rows 1 to 3, row is 4, the genre is in 5, and the AddEdit call for the comment
    // finds row 6 by itself.
    const int row = grid->rowCount();
    edv1Year = NamedComponent(new QLineEdit(page), "edv1Year");
    edv1Year->setMaxLength(4);
    sedv1Track = NamedComponent(new TVclxSpinEdit(page), "sedv1Track");
    sedv1Track->SetMinValue(0);
    sedv1Track->SetMaxValue(MaxTrack);
    grid->addWidget(new QLabel(QStringLiteral("#Year"), page), row, 0);
    grid->addWidget(edv1Year, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("#Track"), page), row, 2);
    grid->addWidget(sedv1Track, row, 3);
    coboxv1Genre = NamedComponent(new QComboBox(page), "coboxv1Genre");
    coboxv1Genre->addItems(GenreItems());
    grid->addWidget(new QLabel(QStringLiteral("#Genre"), page), row + 1, 0);
    grid->addWidget(coboxv1Genre, row + 1, 1, 1, 3);
    // ID3v1 has 30 bytes for the comment, but a tag with a track number uses the last two for a
    // zero byte and the number, which leaves 28.
    edv1Comment = AddEdit(page, "edv1Comment", "#Comment", 28);

    cbSyncID3v1v2 = NamedComponent(new QCheckBox(QStringLiteral("#cbSyncID3v1v2"), page), "cbSyncID3v1v2");
    BtnV1ToV2 = AddButton(page, "BtnV1ToV2", "#CopyID3v1ToID3v2", "#HintBtnV1ToV2");
    v1SyncRow = new QHBoxLayout;
    v1SyncRow->addWidget(cbSyncID3v1v2);
    v1SyncRow->addStretch();
    v1SyncRow->addWidget(BtnV1ToV2);
    grid->addLayout(v1SyncRow, grid->rowCount(), 0, 1, 4);
    // An empty row below the last one takes up the spare height, so the fields stay together at
    // the top.
    grid->setRowStretch(grid->rowCount(), 1);
    grid->setColumnStretch(1, 1);
    connect(cbv1Enabled, &QCheckBox::toggled, this, &TMP3ID3EditorForm::cbv1EnabledClick);
    connect(cbSyncID3v1v2, &QCheckBox::toggled, this, &TMP3ID3EditorForm::cbSyncID3v1v2Click);
    connect(BtnV1ToV2, &QPushButton::clicked, this, &TMP3ID3EditorForm::BtnV1ToV2Click);
    return page;
}

QWidget* TMP3ID3EditorForm::BuildID3v2Page()
{
    auto* page = NamedComponent(new QWidget(pgc), "tsID3v2");
    auto* grid = new QGridLayout(page);
    cbv2Enabled = NamedComponent(new QCheckBox(QStringLiteral("#Enabled"), page), "cbv2Enabled");
    grid->addWidget(cbv2Enabled, 0, 0, 1, 4);
    edv2Title = AddEdit(page, "edv2Title", "#Title");
    edv2Artist = AddEdit(page, "edv2Artist", "#Artist");
    edv2Album = AddEdit(page, "edv2Album", "#Album");
    const int row = grid->rowCount();
    edv2Track = NamedComponent(new QLineEdit(page), "edv2Track");
    edv2Year = NamedComponent(new QLineEdit(page), "edv2Year");
    grid->addWidget(new QLabel(QStringLiteral("#Track"), page), row, 0);
    grid->addWidget(edv2Track, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("#Year"), page), row, 2);
    grid->addWidget(edv2Year, row, 3);
    coboxv2Genre = NamedComponent(new QComboBox(page), "coboxv2Genre");
    // An ID3v2 genre is free text, so the user may type a name that is not in the list. NoInsert
    // keeps such a name from being added to the list when Enter is pressed.
    coboxv2Genre->setEditable(true);
    coboxv2Genre->setInsertPolicy(QComboBox::NoInsert);
    coboxv2Genre->addItems(GenreItems());
    // Adding items to an empty box selects the first one; index -1 leaves the edit field blank
    // instead of showing "---".
    coboxv2Genre->setCurrentIndex(-1);
    grid->addWidget(new QLabel(QStringLiteral("#Genre"), page), row + 1, 0);
    grid->addWidget(coboxv2Genre, row + 1, 1, 1, 3);
    edv2Composer = AddEdit(page, "edv2Composer", "#Composer");
    edv2OriginalArtist = AddEdit(page, "edv2OriginalArtist", "#OrigArtist");
    edv2CopyRight = AddEdit(page, "edv2CopyRight", "#Copyright");
    edv2URL = AddEdit(page, "edv2URL", "#URL");
    edv2EncodedBy = AddEdit(page, "edv2EncodedBy", "#EncodedBy");
    memov2Comment = NamedComponent(new QPlainTextEdit(page), "memov2Comment");
    memov2Comment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memov2Comment->setFixedHeight(memov2Comment->fontMetrics().lineSpacing() * 4);
    const int commentRow = grid->rowCount();
    grid->addWidget(new QLabel(QStringLiteral("#Comment"), page), commentRow, 0, Qt::AlignTop);
    grid->addWidget(memov2Comment, commentRow, 1, 1, 3);

    BtnV2ToV1 = AddButton(page, "BtnV2ToV1", "#CopyID3v2ToID3v1", "#HintBtnV2ToV1");
    v2SyncRow = new QHBoxLayout;
    v2SyncRow->addStretch();
    v2SyncRow->addWidget(BtnV2ToV1);
    grid->addLayout(v2SyncRow, grid->rowCount(), 0, 1, 4);
    grid->setRowStretch(grid->rowCount(), 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    connect(cbv2Enabled, &QCheckBox::toggled, this, &TMP3ID3EditorForm::cbv2EnabledClick);
    connect(BtnV2ToV1, &QPushButton::clicked, this, &TMP3ID3EditorForm::BtnV2ToV1Click);
    return page;
}

void TMP3ID3EditorForm::SetID3v1(TMP3ID3v1* aValue)
{
    // Before the first show the pointer is just kept, and FormShow copies the tag later. While the
    // dialog is visible, LoadTags copies both tags afresh, so edits in either working copy that OK
    // has not yet handed over are dropped.
    callerV1 = aValue;
    if (isVisible())
        LoadTags();
}

void TMP3ID3EditorForm::SetID3v2(TMP3ID3v2* aValue)
{
    callerV2 = aValue;
    if (isVisible())
        LoadTags();
}

bool TMP3ID3EditorForm::SyncID3v1v2() const { return cbSyncID3v1v2->isChecked(); }

void TMP3ID3EditorForm::SetSyncID3v1v2(bool aValue)
{
    // Set quietly and followed by a direct call, so the handler runs exactly once, even when the
    // box already had this value.
    SetBox(cbSyncID3v1v2, aValue);
    cbSyncID3v1v2Click();
}

void TMP3ID3EditorForm::SetCanSelectSyncID3v1v2(bool aValue)
{
    canSelectSync = aValue;
    cbSyncID3v1v2->setEnabled(aValue);
}

void TMP3ID3EditorForm::SetCanSetTrack(bool aValue)
{
    canSetTrack = aValue;
    sedv1Track->setEnabled(aValue);
    edv2Track->setEnabled(aValue);
}

void TMP3ID3EditorForm::SetCanEdit(bool aValue)
{
    // Disabling the pages stops the user's input; the flag also makes Editing() false, so a
    // control changed by code does not reach the working copies either.
    canEdit = aValue;
    for (QWidget* page : {tsID3v1, tsID3v2, tsID3v2Frames})
        page->setEnabled(aValue);
}

void TMP3ID3EditorForm::SetV1Visible(bool aValue)
{
    v1Visible = aValue;
    pgc->setTabVisible(pgc->indexOf(tsID3v1), aValue);
    ShowCopyControls();
}

void TMP3ID3EditorForm::SetV2Visible(bool aValue)
{
    v2Visible = aValue;
    pgc->setTabVisible(pgc->indexOf(tsID3v2), aValue);
    // The frames tab needs both conditions, the page offered and the tag enabled. cbv2EnabledClick
    // applies the same rule when the box changes, so the two places must agree.
    pgc->setTabVisible(pgc->indexOf(tsID3v2Frames), aValue && id3v2.Enabled());
    ShowCopyControls();
}

// Synchronising and copying make sense only while both tags are offered.
void TMP3ID3EditorForm::ShowCopyControls()
{
    const bool both = v1Visible && v2Visible;
    cbSyncID3v1v2->setVisible(both);
    BtnV1ToV2->setVisible(both);
    BtnV2ToV1->setVisible(both);
}

void TMP3ID3EditorForm::showEvent(QShowEvent* aEvent)
{
    // Runs at every show, so a dialog that is hidden and shown again starts from the caller's tags
    // once more.
    QDialog::showEvent(aEvent);
    FormShow();
}

void TMP3ID3EditorForm::FormShow()
{
    if (texts->GetCount() == 0) {
        // Loading the texts translates the dialog, once.
        texts->SetLanguage(language);
        texts->LoadFromText(TextBlock);
        // Asks for a position that centres the dialog in the usable screen area. For an area of
        // 1920 x 1040 at the origin and a dialog of 600 x 400, the centres are (959, 519) and
        // (299, 199), which gives (660, 320).
        if (const QScreen* area = screen())
            PlaceWindowOnScreen(*this, area->availableGeometry().center() - rect().center());
    }
    LoadTags();
    // A hidden page is never made active.
    const bool v2First = (id3v2.Enabled() && v2Visible) || !v1Visible;
    pgc->setCurrentWidget(v2First ? tsID3v2 : tsID3v1);
    // Must follow LoadTags, because it compares the working copies. If it ticks the box, the box's
    // click handler runs at once.
    DetectSync();
    if (SyncID3v1v2() && v2Visible)
        pgc->setCurrentWidget(tsID3v2);
    // setCurrentWidget emits nothing when the page is already in front, so the page is filled and
    // the synchronise box placed by a direct call.
    pgcChange();
    // Comes last, since the direction depends on the page now in front. When the caller has
    // switched synchronising on and both tags are offered, that is the ID3v2 page, so the ID3v2
    // fields are copied over the ID3v1 ones.
    SyncTags();
}

void TMP3ID3EditorForm::LoadTags()
{
    // An absent tag is edited as a fresh one, so the pages work as usual; BtnOkClick later skips
    // it for want of a target. Assigning the fresh tag also removes what an earlier show left in
    // the copy.
    if (callerV1)
        id3v1.Assign(*callerV1);
    else
        id3v1 = TMP3ID3v1();
    if (callerV2)
        id3v2.Assign(*callerV2);
    else
        id3v2.Assign(TMP3ID3v2());
    // Both boxes are set before either handler runs. With synchronising on, the ID3v1 handler goes
    // first and wins: if ID3v1 is enabled and ID3v2 is not, it ticks the ID3v2 box, and the second
    // handler then finds it ticked.
    SetBox(cbv1Enabled, id3v1.Enabled());
    SetBox(cbv2Enabled, id3v2.Enabled());
    cbv1EnabledClick();
    cbv2EnabledClick();
    FillID3v1Page();
    FillID3v2Page();
    FillFrameGrid();
}

void TMP3ID3EditorForm::DetectSync()
{
    // Only ever ticks the box. One that the caller ticked beforehand stays ticked even if the tags
    // differ.
    if (ID3TagsAgree(id3v1, id3v2))
        cbSyncID3v1v2->setChecked(true);
}

void TMP3ID3EditorForm::cbv1EnabledClick()
{
    const bool on = cbv1Enabled->isChecked();
    id3v1.SetEnabled(on);
    // The copy buttons are for single copies by hand, so they are off while synchronising does the
    // copying.
    BtnV1ToV2->setEnabled(on && !SyncID3v1v2());
    for (QWidget* control :
         std::initializer_list<QWidget*>{edv1Title, edv1Artist, edv1Album, edv1Year, edv1Comment, coboxv1Genre})
        ShowEditable(control, on);
    sedv1Track->SetColor(QApplication::palette().color(on ? QPalette::Base : QPalette::Button));
    // Two conditions meet here: the tag is enabled and the caller lets the track be changed. The
    // colour above follows only the first.
    sedv1Track->setEnabled(on && canSetTrack);
    // The other box's handler follows back to this one, but finds the same state and stops.
    // Ticking cbv1Enabled ticks cbv2Enabled, whose handler sees cbv1Enabled already ticked.
    if (SyncID3v1v2())
        FollowBox(cbv2Enabled, on);
}

void TMP3ID3EditorForm::cbv2EnabledClick()
{
    const bool on = cbv2Enabled->isChecked();
    id3v2.SetEnabled(on);
    BtnV2ToV1->setEnabled(on && !SyncID3v1v2());
    for (QWidget* control :
         std::initializer_list<QWidget*>{edv2Title, edv2Artist, edv2Album, edv2Year, edv2Composer, edv2OriginalArtist,
                                         edv2CopyRight, edv2URL, edv2EncodedBy, coboxv2Genre, memov2Comment, sgridv2})
        ShowEditable(control, on);
    ShowEditable(edv2Track, on);
    // ShowEditable has just enabled the field, so the caller's track switch must be applied after
    // it.
    edv2Track->setEnabled(on && canSetTrack);
    pgc->setTabVisible(pgc->indexOf(tsID3v2Frames), on && v2Visible);
    if (SyncID3v1v2())
        FollowBox(cbv1Enabled, on);
}

void TMP3ID3EditorForm::cbSyncID3v1v2Click()
{
    const bool sync = SyncID3v1v2();
    BtnV1ToV2->setEnabled(id3v1.Enabled() && !sync);
    BtnV2ToV1->setEnabled(id3v2.Enabled() && !sync);
    // Copies the fields first; the box on the other page then follows the one in front. The frames
    // page counts as the ID3v2 side.
    SyncTags();
    if (!sync)
        return;
    if (pgc->currentWidget() == tsID3v1)
        FollowBox(cbv2Enabled, cbv1Enabled->isChecked());
    else
        FollowBox(cbv1Enabled, cbv2Enabled->isChecked());
}

void TMP3ID3EditorForm::pgcChange()
{
    QWidget* page = pgc->currentWidget();
    // The page is filled again at each change of tab, because edits on one page can change the tag
    // behind another without touching its controls. Under synchronising, V1TextChange writes into
    // id3v2, and a frame edit changes what the ID3v2 page should show.
    FillPage(page);
    // The synchronise box goes with the tag page the user looks at.
    if (page != tsID3v1 && page != tsID3v2)
        return;
    // One box serves both pages. Inserting it into the other page's row gives it a new parent, and
    // Qt hides a widget when its parent changes, so its visibility is set again.
    if (cbSyncID3v1v2->parentWidget() != page) {
        (page == tsID3v1 ? v1SyncRow : v2SyncRow)->insertWidget(0, cbSyncID3v1v2);
        cbSyncID3v1v2->setVisible(v1Visible && v2Visible);
    }
}

void TMP3ID3EditorForm::BtnV1ToV2Click()
{
    // Works on the copies alone; the caller's tag is untouched until OK. The copy may change the
    // tag's enabled state and its frames, so the box, the controls that depend on it, the fields
    // and the frame grid are all brought up to date.
    CopyID3v1ToID3v2(id3v1, id3v2);
    SetBox(cbv2Enabled, id3v2.Enabled());
    cbv2EnabledClick();
    FillID3v2Page();
    FillFrameGrid();
}

void TMP3ID3EditorForm::BtnV2ToV1Click()
{
    CopyID3v2ToID3v1(id3v2, id3v1);
    SetBox(cbv1Enabled, id3v1.Enabled());
    cbv1EnabledClick();
    FillID3v1Page();
}

void TMP3ID3EditorForm::SyncTags()
{
    // The test for visibility keeps a switch set before the show from copying between tags that
    // are not loaded yet; FormShow synchronises after loading. Used after changes to a whole tag,
    // such as clearing or adding a frame, while the typing handlers write single fields to both
    // tags themselves.
    if (!v1Visible || !v2Visible || !SyncID3v1v2() || !isVisible() || syncing)
        return;
    syncing = true;
    if (pgc->currentWidget() == tsID3v1)
        BtnV1ToV2Click();
    else
        BtnV2ToV1Click();
    syncing = false;
}

void TMP3ID3EditorForm::BtnOkClick()
{
    // Must come before either tag is read: a pending frame text changes id3v2 and, with
    // synchronising on, id3v1 as well.
    FlushFrameEdit();
    if (callerV1) {
        if (id3v1.Modified())
            callerV1->Assign(id3v1);
        // Handed over even when the tag is not marked as modified, so that a change of the enable
        // box alone still reaches the caller.
        callerV1->SetEnabled(id3v1.Enabled());
    }
    if (callerV2) {
        if (id3v2.Modified())
            callerV2->Assign(id3v2);
        callerV2->SetEnabled(id3v2.Enabled());
    }
}

QString TMP3ID3EditorForm::Text(const char* aKey) const { return texts->Text(aKey); }
