// The song information dialog: filling its pages from the working copies, and the edits,
// copies and frame operations that change them.
#include "filedialogs/MP3ID3Editor.h"

#include "audiofiles/MP3ID3Sync.h"
#include "audiofiles/MP3ID3Text.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The values are the column numbers of sgridv2, which BuildFramesPage creates with three columns.
enum TFrameColumn { ColID, ColSize, ColText };

// The frame grid's cells: the marked cell in the highlight colours, the others in the grid's
// colour with button text, the text one pixel in from the cell's edges. An edited cell takes
// every key at once, so the frame can follow the typing.
class TFrameCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override
    {
        const bool marked = aOption.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        const QPalette& palette = aOption.palette;
        p->save();
        p->fillRect(aOption.rect, palette.color(marked ? QPalette::Highlight : QPalette::Base));
        p->setPen(palette.color(marked ? QPalette::HighlightedText : QPalette::ButtonText));
        p->setFont(aOption.font);
        // TextSingleLine draws line breaks as spaces, so a frame text of several lines stays
        // within its row.
        p->drawText(aOption.rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    aIndex.data().toString());
        p->restore();
    }

    QWidget* createEditor(QWidget* aParent, const QStyleOptionViewItem& aOption,
                          const QModelIndex& aIndex) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(aParent, aOption, aIndex);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // commitData is a signal of the delegate; emitting it changes nothing of the delegate.
            auto* self = const_cast<TFrameCellDelegate*>(this);
            // Without this the view would store the text only when the editor closes. With it,
            // each key puts the text into the cell, the grid emits itemChanged, and
            // sgridv2ItemChange starts the timer. textEdited is emitted for the user's typing, not
            // for setText.
            connect(line, &QLineEdit::textEdited, self, [self, line] { emit self->commitData(line); });
        }
        return editor;
    }
};

QString Shown(const std::string& aText) { return QString::fromStdString(aText); }
QString SizeText(const TMP3ID3v2Frame& aFrame)
{
    // Padded on the left to 13 characters: "128 Byte" has 8 and gets 5 blanks. A longer text is
    // not cut.
    return (QString::number(aFrame.GetDataSize()) + QStringLiteral(" Byte")).rightJustified(13);
}
// The tag gets the trimmed text while the control keeps what was typed, so a blank between two
// words does not vanish as the user types it.
std::string Typed(const QString& aText) { return id3text::Trim(aText.toStdString()); }

QString WidgetText(const QWidget* aEdit)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(aEdit))
        return line->text();
    // Anything but a line edit is taken to be the comment memo, so a third kind of control in
    // TTextField needs a branch here and in SetWidgetText.
    return static_cast<const QPlainTextEdit*>(aEdit)->toPlainText();
}

void SetWidgetText(QWidget* aEdit, const QString& aText)
{
    if (auto* line = qobject_cast<QLineEdit*>(aEdit))
        line->setText(aText);
    else
        static_cast<QPlainTextEdit*>(aEdit)->setPlainText(aText);
}

// A dash or a row of up to five of them is how a user writes "no genre".
bool IsNoGenre(const std::string& aText)
{
    // "-" and "---" count, while an empty text and six dashes do not.
    return !aText.empty() && aText.size() <= 5 &&
           std::all_of(aText.begin(), aText.end(), [](char c) { return c == '-'; });
}

// A frame ID is four bytes of the file, so only four plain ASCII characters can make one.
bool IsFrameID(const QString& aText)
{
    // The limits 32 and 127 are excluded, which rules out blanks and control characters: "TIT2"
    // passes, "TIT" and "TI 2" do not.
    return aText.size() == 4 &&
           std::all_of(aText.begin(), aText.end(), [](QChar c) { return c.unicode() > 32 && c.unicode() < 127; });
}

}   // namespace

QWidget* TMP3ID3EditorForm::BuildFramesPage()
{
    auto* page = NamedComponent(new QWidget(pgc), "tsID3v2Frames");
    sgridv2 = NamedComponent(new QTableWidget(1, 3, page), "sgridv2");
    sgridv2->horizontalHeader()->hide();
    sgridv2->verticalHeader()->hide();
    sgridv2->horizontalHeader()->setStretchLastSection(true);
    sgridv2->setColumnWidth(ColID, 40);
    sgridv2->setColumnWidth(ColSize, 100);
    sgridv2->setSelectionMode(QAbstractItemView::SingleSelection);
    sgridv2->setSelectionBehavior(QAbstractItemView::SelectItems);
    // A cell also opens for editing when the user just starts typing in it.
    sgridv2->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // The view does not take ownership of a delegate; the grid is passed as parent so that it
    // frees it.
    sgridv2->setItemDelegate(new TFrameCellDelegate(sgridv2));
    // With this policy Qt builds the context menu from the grid's own actions, the two added
    // below.
    sgridv2->setContextMenuPolicy(Qt::ActionsContextMenu);
    pmAddFrame = NamedComponent(new QAction(QStringLiteral("#AddFrame"), sgridv2), "pmAddFrame");
    pmRemoveFrame = NamedComponent(new QAction(QStringLiteral("#RemoveFrame"), sgridv2), "pmRemoveFrame");
    sgridv2->addAction(pmAddFrame);
    sgridv2->addAction(pmRemoveFrame);

    BtnAddFrame = AddButton(page, "BtnAddFrame", "#AddFrame", "#HintBtnAddFrame");
    BtnRemoveFrame = AddButton(page, "BtnRemoveFrame", "#RemoveFrame", "#HintBtnRemoveFrame");
    BtnUp = AddButton(page, "BtnUp", "^", "#HintBtnUp");
    BtnDown = AddButton(page, "BtnDown", "v", "#HintBtnDown");
    auto* buttons = new QVBoxLayout;
    for (TVclxButton* button : {BtnAddFrame, BtnRemoveFrame, BtnUp, BtnDown})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(sgridv2, 1);
    layout->addLayout(buttons);

    connect(sgridv2, &QTableWidget::itemChanged, this, &TMP3ID3EditorForm::sgridv2ItemChange);
    connect(pmAddFrame, &QAction::triggered, this, &TMP3ID3EditorForm::AddFrameClick);
    connect(BtnAddFrame, &QPushButton::clicked, this, &TMP3ID3EditorForm::AddFrameClick);
    connect(pmRemoveFrame, &QAction::triggered, this, &TMP3ID3EditorForm::RemoveFrameClick);
    connect(BtnRemoveFrame, &QPushButton::clicked, this, &TMP3ID3EditorForm::RemoveFrameClick);
    connect(BtnDown, &QPushButton::clicked, this, &TMP3ID3EditorForm::BtnDownClick);
    connect(BtnUp, &QPushButton::clicked, this, &TMP3ID3EditorForm::BtnUpClick);
    return page;
}

void TMP3ID3EditorForm::ConnectEdits()
{
    // The two arrays and ID3CommonFields are matched by index, so all three must keep the same
    // order, and the table may not have more entries than the arrays.
    QLineEdit* const v1Edits[] = {edv1Title, edv1Artist, edv1Album, edv1Year, edv1Comment};
    QWidget* const v2Edits[] = {edv2Title, edv2Artist, edv2Album, edv2Year, memov2Comment};
    for (size_t i = 0; i < ID3CommonFields.size(); ++i)
        textFields.push_back({v1Edits[i], v2Edits[i], ID3CommonFields[i]});
    // These fields have no ID3v1 side. The null V1Edit makes FillID3v1Page pass them over, and the
    // null SetV1 keeps V2TextChange from calling through it.
    textFields.insert(textFields.end(),
                      {
                          {nullptr, edv2Composer, {nullptr, nullptr, &TMP3ID3v2::Composer, &TMP3ID3v2::SetComposer}},
                          {nullptr,
                           edv2OriginalArtist,
                           {nullptr, nullptr, &TMP3ID3v2::OriginalArtist, &TMP3ID3v2::SetOriginalArtist}},
                          {nullptr, edv2CopyRight, {nullptr, nullptr, &TMP3ID3v2::Copyright, &TMP3ID3v2::SetCopyright}},
                          {nullptr, edv2URL, {nullptr, nullptr, &TMP3ID3v2::URL, &TMP3ID3v2::SetURL}},
                          {nullptr, edv2EncodedBy, {nullptr, nullptr, &TMP3ID3v2::EncodedBy, &TMP3ID3v2::SetEncodedBy}},
                      });
    // Starts only when the list is complete. The handlers keep the index and look the field up in
    // textFields when they run, so the entries must keep their places afterwards.
    for (size_t i = 0; i < textFields.size(); ++i) {
        const TTextField& f = textFields[i];
        if (f.V1Edit)
            connect(f.V1Edit, &QLineEdit::textChanged, this,
                    [this, i](const QString& aText) { V1TextChange(textFields[i], Typed(aText)); });
        const auto v2Change = [this, i] { V2TextChange(textFields[i], Typed(WidgetText(textFields[i].V2Edit))); };
        if (auto* line = qobject_cast<QLineEdit*>(f.V2Edit))
            connect(line, &QLineEdit::textChanged, this, v2Change);
        else
            connect(static_cast<QPlainTextEdit*>(f.V2Edit), &QPlainTextEdit::textChanged, this, v2Change);
    }
    connect(sedv1Track, &TVclxCustomSpinEdit::OnChange, this, &TMP3ID3EditorForm::sedv1TrackChange);
    connect(coboxv1Genre, &QComboBox::currentIndexChanged, this, &TMP3ID3EditorForm::coboxv1GenreChange);
    connect(edv2Track, &QLineEdit::textChanged, this, &TMP3ID3EditorForm::edv2TrackChange);
    connect(coboxv2Genre, &QComboBox::editTextChanged, this, &TMP3ID3EditorForm::coboxv2GenreChange);
}

void TMP3ID3EditorForm::FillID3v1Page()
{
    // Setting a control emits the same signals as typing. If these counted as edits while
    // synchronising is on, filling this page would write its texts into id3v2, and a title of 40
    // characters there would shrink to the 30 that ID3v1 holds.
    const TCounterGuard guard(filling);
    for (const TTextField& f : textFields)
        if (f.V1Edit)
            f.V1Edit->setText(Shown((id3v1.*f.Field.GetV1)()));
    sedv1Track->SetValue(id3v1.Track());
    // Found by name because the list is sorted. If no item matches, findText returns -1 and the
    // box shows no selection.
    coboxv1Genre->setCurrentIndex(coboxv1Genre->findText(Shown(ID3v2GenreOf(id3v1.Genre())), Qt::MatchExactly));
}

void TMP3ID3EditorForm::FillID3v2Page()
{
    const TCounterGuard guard(filling);
    for (const TTextField& f : textFields)
        SetWidgetText(f.V2Edit, Shown((id3v2.*f.Field.GetV2)()));
    edv2Track->setText(Shown(id3v2.Track()));
    // Sets the text and not an index, so a genre that is not in the list is shown as well.
    coboxv2Genre->setEditText(Shown(id3v2.Genre()));
}

void TMP3ID3EditorForm::FillFrameGrid()
{
    const TCounterGuard guard(filling);
    const int count = id3v2.FrameCount();
    // Without frames one row remains, and its cells are filled with empty texts. FrameEditTimer
    // ignores what is typed there when GetFrame has no frame for the row.
    sgridv2->setRowCount(std::max(count, 1));
    const auto setCell = [this](int aRow, int aColumn, const QString& aText) {
        QTableWidgetItem* item = sgridv2->item(aRow, aColumn);
        // Cells are kept from one filling to the next, so the flags are set just once, when a cell
        // is made.
        if (!item) {
            item = new QTableWidgetItem;
            // Only the text column can be chosen and edited.
            item->setFlags(aColumn == ColText ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                              : Qt::ItemIsEnabled);
            sgridv2->setItem(aRow, aColumn, item);
        }
        item->setText(aText);
    };
    for (int row = 0; row < std::max(count, 1); ++row) {
        const TMP3ID3v2Frame* frame = id3v2.GetFrame(row);
        const std::string id = frame ? frame->GetID() : std::string();
        // Latin-1 with an explicit length turns each byte of the ID into one character, even a
        // zero byte.
        setCell(row, ColID, QString::fromLatin1(id.data(), qsizetype(id.size())));
        setCell(row, ColSize, frame ? SizeText(*frame) : QString());
        setCell(row, ColText, frame ? Shown(frame->GetText()) : QString());
    }
}

void TMP3ID3EditorForm::FillPage(QWidget* aPage)
{
    if (aPage == tsID3v1)
        FillID3v1Page();
    else if (aPage == tsID3v2)
        FillID3v2Page();
    else if (aPage == tsID3v2Frames)
        FillFrameGrid();
}

void TMP3ID3EditorForm::V1TextChange(const TTextField& aField, const std::string& aText)
{
    // Leaves when the page is being filled or editing is switched off; the other change handlers
    // begin with the same test.
    if (!Editing())
        return;
    (id3v1.*aField.Field.SetV1)(aText);
    // The ID3v2 field receives exactly this text, so typing on the ID3v1 page replaces a longer
    // ID3v2 text. The ID3v2 controls are not updated here; pgcChange fills them when their page
    // comes to the front.
    if (SyncID3v1v2())
        (id3v2.*aField.Field.SetV2)(aText);
}

void TMP3ID3EditorForm::V2TextChange(const TTextField& aField, const std::string& aText)
{
    if (!Editing())
        return;
    (id3v2.*aField.Field.SetV2)(aText);
    if (SyncID3v1v2() && aField.Field.SetV1)
        (id3v1.*aField.Field.SetV1)(aText);   // cut to the ID3v1 field by the tag
}

void TMP3ID3EditorForm::sedv1TrackChange()
{
    if (!Editing())
        return;
    // The spin edit's range of 0 to MaxTrack makes the cast lossless.
    const auto track = uint8_t(sedv1Track->Value());
    id3v1.SetTrack(track);
    if (SyncID3v1v2())
        id3v2.SetTrack(ID3v1TrackText(track));
}

void TMP3ID3EditorForm::coboxv1GenreChange()
{
    if (!Editing())
        return;
    const uint8_t genre = ID3v1GenreOf(Typed(coboxv1Genre->currentText()));   // "---" is no name: 255
    id3v1.SetGenre(genre);
    if (SyncID3v1v2())
        id3v2.SetGenre(ID3v2GenreOf(genre));
}

void TMP3ID3EditorForm::edv2TrackChange()
{
    if (!Editing())
        return;
    const std::string track = Typed(edv2Track->text());
    id3v2.SetTrack(track);
    if (SyncID3v1v2())
        id3v1.SetTrack(ID3v1TrackOfTyped(track));
}

void TMP3ID3EditorForm::coboxv2GenreChange()
{
    if (!Editing())
        return;
    std::string genre = Typed(coboxv2Genre->currentText());
    // Choosing "---" from the list or typing a few dashes stores an empty genre, not the dashes.
    if (IsNoGenre(genre))
        genre.clear();
    id3v2.SetGenre(genre);
    if (SyncID3v1v2())
        id3v1.SetGenre(ID3v1GenreOf(genre));
}

void TMP3ID3EditorForm::BtnClearClick()
{
    // Clears only the tag whose page is in front, with the frames page belonging to ID3v2.
    // SyncTags below then carries the result to the other tag if synchronising is on.
    if (pgc->currentWidget() == tsID3v1) {
        // Clearing a tag that is already empty clears its Modified flag; the edits that emptied
        // it must still reach the caller.
        const bool edited = id3v1.Modified();
        id3v1.Clear();
        id3v1.SetModified(edited || id3v1.Modified());
        FillID3v1Page();
    } else {
        id3v2.Clear();
        FillID3v2Page();
        FillFrameGrid();
    }
    SyncTags();
}

void TMP3ID3EditorForm::sgridv2ItemChange(QTableWidgetItem* aItem)
{
    // Changes in the size column are not edits; just the text column holds something the user can
    // type.
    if (!Editing() || aItem->column() != ColText)
        return;
    frameEditRow = aItem->row();
    // Starting a running timer begins its 100 ms anew, so keys 50 ms apart lead to one update, 100
    // ms after the last.
    frameEditTimer->start();
}

void TMP3ID3EditorForm::FrameEditTimer()
{
    // The row was noted when the cell changed, so both the frame and the cell are looked up again
    // and tested before use.
    TMP3ID3v2Frame* frame = id3v2.GetFrame(frameEditRow);
    const QTableWidgetItem* text = sgridv2->item(frameEditRow, ColText);
    if (!frame || !text)
        return;
    frame->SetText(Typed(text->text()));
    {
        // Writing the new size emits itemChanged as well; the guard makes sgridv2ItemChange ignore
        // it.
        const TCounterGuard guard(filling);
        sgridv2->item(frameEditRow, ColSize)->setText(SizeText(*frame));
    }
    // The frames belong to ID3v2, so the copy goes to ID3v1, where a changed title frame, for
    // example, shows up as the title.
    if (SyncID3v1v2())
        BtnV2ToV1Click();
}

// A frame text typed just before OK is not lost to the timer.
void TMP3ID3EditorForm::FlushFrameEdit()
{
    if (!frameEditTimer->isActive())
        return;
    frameEditTimer->stop();
    FrameEditTimer();
}

void TMP3ID3EditorForm::AddFrameClick()
{
    bool ok = false;
    // The button's caption also serves as the title of the input box, where the "&" of its
    // shortcut would show: "&Add Frame" becomes "Add Frame".
    const QString entry =
        QInputDialog::getText(this, Text("AddFrame").remove(u'&'), Text("Ident"), QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return;
    if (!IsFrameID(entry)) {
        QMessageBox::critical(this, windowTitle(), Text("ErrIDMustBe4CharLong"));
        return;
    }
    // Put in capitals before the search, so that "tit2" is recognised as a frame "TIT2" that is
    // already there.
    const std::string id = entry.toUpper().toStdString();
    if (id3v2.FindFrame(id)) {
        QMessageBox::critical(this, windowTitle(), Shown(id) + QStringLiteral("\n\n") + Text("ErrFrameAlreadyExists"));
        return;
    }
    const int index = id3v2.AddFrame(id, 0, false, 0, nullptr);
    id3v2.GetFrame(index)->SetText("new frame");
    // The grid must have the new row before SelectFrameRow can go to it.
    FillFrameGrid();
    SelectFrameRow(index);
    SyncTags();
}

void TMP3ID3EditorForm::RemoveFrameClick()
{
    id3v2.DeleteFrame(sgridv2->currentRow());
    FillFrameGrid();
    SyncTags();
}

void TMP3ID3EditorForm::BtnDownClick() { MoveFrame(1); }
void TMP3ID3EditorForm::BtnUpClick() { MoveFrame(-1); }

void TMP3ID3EditorForm::MoveFrame(int aStep)
{
    const int row = sgridv2->currentRow();
    const int target = row + aStep;
    // Covers no current cell (row -1) and both ends of the list: with three frames, moving row 2
    // down gives target 3 and nothing happens. The blank row of an empty list is refused too.
    if (row < 0 || target < 0 || target >= id3v2.FrameCount())
        return;
    id3v2.ExchangeFrames(row, target);
    FillFrameGrid();
    // The selection goes along with the frame, so pressing the button again moves the same frame
    // further.
    SelectFrameRow(target);
}

// Goes to the text column because its cells are the only ones made selectable.
void TMP3ID3EditorForm::SelectFrameRow(int aRow) { sgridv2->setCurrentCell(aRow, ColText); }
