/*
 * Lets the user pick a song list in a modal dialog and then writes the tracks' target files into
 * it. The dialog's handlers record the name and whether the list is new, and
 * BtnSongListExportClick reads both once the dialog is accepted. It passes them with the
 * add-or-replace choice to ExportSongList, along with a callback that asks about a file already in
 * the list. OK stays disabled until a row is chosen, while the New button accepts the dialog by
 * itself.
 */
#include "trackprocessor/ArvTrackProcessorExportSongList.h"

#include "controls/NamedComponent.h"
#include "audiofiles/ArvPluginManager.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/TrackProcessorPage.h"
#include "trackprocessor/TrackSongListExport.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TTrackProcessorExportSongListForm::TTrackProcessorExportSongListForm(QWidget* aOwner, const std::string& aSongListFile)
    : QDialog(aOwner)
{
    setObjectName(QStringLiteral("TrackProcessorExportSongListForm"));
    setWindowTitle(QStringLiteral("#Caption"));
    setModal(true);
    auto* label = NamedComponent(new QLabel(QStringLiteral("#SongList"), this), "lblSongList");
    ListBox = NamedComponent(new QListWidget(this), "ListBox");
    ListBox->setSortingEnabled(true);
    BtnNew = NamedComponent(new QPushButton(QStringLiteral("#New"), this), "BtnNew");
    BtnOk = NamedComponent(new QPushButton(QStringLiteral("#Ok"), this), "BtnOk");
    BtnCancel = NamedComponent(new QPushButton(QStringLiteral("#Cancel"), this), "BtnCancel");
    rbAdd = NamedComponent(new QRadioButton(QStringLiteral("#rbAdd"), this), "rbAdd");
    rbReplace = NamedComponent(new QRadioButton(QStringLiteral("#rbReplace"), this), "rbReplace");
    BtnOk->setDefault(true);
    BtnOk->setEnabled(false);
    rbAdd->setChecked(true);
    label->setBuddy(ListBox);

    auto* side = new QVBoxLayout;
    side->addWidget(BtnNew);
    side->addStretch();
    side->addWidget(BtnOk);
    side->addWidget(BtnCancel);
    auto* modes = new QHBoxLayout;
    modes->addWidget(rbAdd);
    modes->addWidget(rbReplace);
    modes->addStretch();
    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(ListBox, 1, 0);
    layout->addLayout(side, 1, 1);
    layout->addLayout(modes, 2, 0, 1, 2);
    layout->setColumnStretch(0, 1);

    // Comes after the widgets are made, because their texts beginning with "#" are keys that the
    // translation replaces.
    texts = new TTxtRscAdapter(this, "arvtrackprocessorexportsonglist.txr");
    texts->Load();
    // Filled after the translation, so that a list whose name begins with "#" keeps it.
    for (const std::string& name : SongListNames(aSongListFile))
        ListBox->addItem(QString::fromStdString(name));
    resize(380, 300);

    // A choice by mouse or keys; the current row that the list sets for itself on focus is none.
    connect(ListBox, &QListWidget::itemSelectionChanged, this, &TTrackProcessorExportSongListForm::ListBoxClick);
    connect(ListBox, &QListWidget::itemDoubleClicked, this, &TTrackProcessorExportSongListForm::ListBoxDblClick);
    connect(BtnNew, &QPushButton::clicked, this, &TTrackProcessorExportSongListForm::BtnNewClick);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TTrackProcessorExportSongListForm::Replace() const { return rbReplace->isChecked(); }

// Runs on selection changes and from the double-click handler. A cleared selection changes
// nothing, so the last name chosen stays recorded and OK stays as it was.
void TTrackProcessorExportSongListForm::ListBoxClick()
{
    const QList<QListWidgetItem*> chosen = ListBox->selectedItems();
    if (chosen.isEmpty())
        return;
    const QListWidgetItem* item = chosen.front();
    BtnOk->setEnabled(true);
    listName = item->text().toStdString();
    newList = false;
}

// Takes the row over first, so that accepting does not depend on the selection signal having run.
// With no name recorded the dialog stays open.
void TTrackProcessorExportSongListForm::ListBoxDblClick()
{
    ListBoxClick();
    if (!listName.empty())
        accept();
}

// Asks for a name and accepts the whole dialog when it can be used. Cancelling, an empty name or a
// refused one returns to the dialog with the earlier choice intact.
void TTrackProcessorExportSongListForm::BtnNewClick()
{
    QInputDialog query(this);
    query.setObjectName(QStringLiteral("NewSongListQuery"));
    query.setWindowTitle(texts->Text("CaptionNewList"));
    query.setLabelText(texts->Text("Name"));
    query.setTextValue(QString());
    if (query.exec() != QDialog::Accepted)
        return;
    // Cleaned before the checks, so that the name compared with the list is the very name handed
    // on. Input that cleaning leaves empty is dropped without a message.
    const QString name = QString::fromStdString(CleanSongListName(query.textValue().toStdString()));
    if (name.isEmpty())
        return;
    // A name the file cannot hold as a list of its own is refused as taken, as the song-list
    // window refuses it: it would read back as another list, or not at all.
    bool taken = SongListNameRefused(name.toStdString());
    // Case is ignored: with "Party" in the list, "party" is taken. The loop is skipped when the
    // name is already refused and ends at the first match.
    for (int i = 0; i < ListBox->count() && !taken; ++i)
        taken = ListBox->item(i)->text().compare(name, Qt::CaseInsensitive) == 0;
    if (taken) {
        QMessageBox::critical(this, windowTitle(), name + "\n\n" + texts->Text("ErrNameAlreadyExist"));
        return;
    }
    // Set only after the checks, so that a refused name never replaces an earlier choice.
    listName = name.toStdString();
    newList = true;
    accept();
}

void BtnSongListExportClick(TTrackProcessorHost& aHost, const QString& aCaption)
{
    // Fetched once, so that the dialog lists the names of the same file that the export is given.
    const std::string songListFile = SongListFileName();
    TTrackProcessorExportSongListForm dialog(&aHost.Window(), songListFile);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TTrackProcessorSettings& s = aHost.Settings();
    const TTxtRscAdapter& texts = aHost.Texts();
    const TSongListExport target{dialog.ListName(), dialog.NewList(), dialog.Replace()};
    const QString list = QString::fromStdString(target.List);
    int leftOut = 0;
    const TTaskResult written = ExportSongList(
        songListFile, target,
        TrackTargetFiles(s, aHost.Tracks(), SelectedOutputFormat(s, CodecPluginManager()).Extension),
        [&](const std::string& aFile) {
            const QMessageBox::StandardButton answer = QMessageBox::question(
                &aHost.Window(), aCaption,
                list + "\n\n" + QString::fromStdString(aFile) + "\n\n" + texts.Text("QueryFileAlreadyExistInList"),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            // Closing the question with Escape counts as Cancel, as does anything other than Yes
            // or No.
            return answer == QMessageBox::Yes  ? SongListAnswerYes
                   : answer == QMessageBox::No ? SongListAnswerNo
                                               : SongListAnswerCancel;
        },
        leftOut);
    // A failure shows its reason and suppresses the left-out warning, so at most one message
    // follows the export. With no failure and nothing left out the function ends silently.
    if (written == TTaskOutcome::Failed)
        QMessageBox::critical(&aHost.Window(), texts.Text("Error"),
                              QString::fromStdString(written.Reason()) + "\n\n" + texts.Text("ErrSongListNotWritten"));
    else if (leftOut > 0)
        QMessageBox::warning(&aHost.Window(), aCaption,
                             list + "\n\n" +
                                 texts.Text("MsgSongListTracksLeftOut").replace("<count>", QString::number(leftOut)));
}
