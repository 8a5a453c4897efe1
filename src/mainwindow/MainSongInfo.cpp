/*
 * Shows the current document's ID3 tags in two lines of the main window and lets the user edit
 * them. Both the Edit menu entry and a double click on a line lead to the same handler, which
 * checks for itself whether editing is possible. The tags belong to the current slot's TWav and
 * are reached afresh on each call, so nothing here has to follow a change of document. An accepted
 * change only marks the document; writing the file is left to the save.
 */
#include "mainwindow/MainSongInfo.h"

#include "controls/TxtRscAdapter.h"
#include "filedialogs/MP3ID3Editor.h"
#include "foundation/ArvCfg.h"
#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/SavePlan.h"
#include "mainwindow/TagLinePanel.h"
#include "mainwindow/TagLines.h"
#include "mainwindow/MenuItems.h"

#include <QAction>
#include <QMessageBox>
#include <QStringList>
#include <QVBoxLayout>

namespace {

constexpr int NotSupportedLines = 5;

// The null test comes before the calls on the tag, so a document without that tag is simply not
// shown.
bool Shows(const auto* aTag, bool aShow) { return aShow && aTag && aTag->Enabled() && !aTag->IsEmpty(); }

}   // namespace

// aBody becomes the QObject parent, so destroying that widget destroys this object too if it still
// exists.
TMainSongInfo::TMainSongInfo(TMainWindowLink& aWindow, TMainDocuments& aDocuments, TCfg& aCfg, QWidget* aBody,
                             QWidget* aBar)
    : QObject(aBody), window(aWindow), documents(aDocuments), cfg(aCfg), body(aBody), bar(aBar)
{
}

void TMainSongInfo::AddEditItem(QMenu* aEdit)
{
    mnuEditSongInfo = AddItem(aEdit, "MnuEditSongInfo", "MnuEditSongInfo");
    connect(mnuEditSongInfo, &QAction::triggered, this, &TMainSongInfo::MnuEditSongInfoClick);
}

// AddEditItem must have run before, since it creates the entry.
void TMainSongInfo::UpdateEditItem() { mnuEditSongInfo->setEnabled(Available()); }

// Needs a QVBoxLayout on the body. Both panels are made together the first time either tag has
// something to show, so testing one pointer covers both; later calls only change text and
// visibility.
void TMainSongInfo::UpdateTagLines(bool aShow)
{
    const TWav& wav = documents.Slots().CurrentSlot();
    const bool show = aShow && cfg.ShowID3Tags;
    const bool showV2 = Shows(wav.ID3v2.get(), show);
    const bool showV1 = Shows(wav.ID3v1.get(), show);
    if (!tagLineV2Panel) {
        if (!showV2 && !showV1)
            return;
        // Above the control bar when that is at the bottom, the ID3v2 line over the ID3v1 line.
        auto* column = static_cast<QVBoxLayout*>(body->layout());
        const int at = cfg.MainControlPanelAlignTop ? column->count() : column->indexOf(bar);
        tagLineV2Panel = new TTagLinePanel(body, "TagLineV2Panel");
        tagLineV1Panel = new TTagLinePanel(body, "TagLineV1Panel");
        // Both go in at the same index, so the second pushes the first down: with the bar at 2,
        // ID3v2 ends at 2, ID3v1 at 3 and the bar at 4.
        column->insertWidget(at, tagLineV1Panel);
        column->insertWidget(at, tagLineV2Panel);
        for (TTagLinePanel* line : {tagLineV2Panel, tagLineV1Panel})
            connect(line, &TTagLinePanel::DoubleClicked, this, &TMainSongInfo::MnuEditSongInfoClick);
    }
    if (showV2)
        tagLineV2Panel->setText(QString::fromStdString(TagLineV2Text(*wav.ID3v2)));
    if (showV1)
        tagLineV1Panel->setText(QString::fromStdString(TagLineV1Text(*wav.ID3v1)));
    tagLineV2Panel->setVisible(showV2);
    tagLineV1Panel->setVisible(showV1);
}

bool TMainSongInfo::Available()
{
    TDocumentSlots& documentSlots = documents.Slots();
    return window.ControlsEnabled() && !documentSlots.Streaming && documentSlots.CurrentSlot().NumSamples > 0;
}

void TMainSongInfo::MnuEditSongInfoClick()
{
    // A double click on a tag line does not pass through the menu entry, so its disabled state
    // alone would not stop it.
    if (!Available())
        return;
    TWav& wav = documents.Slots().CurrentSlot();
    bool edit = true;
    // A file type that cannot hold tags is no bar to editing: the user is asked first, and No
    // skips the dialog.
    if (!HoldsTags(wav.FileType)) {
        QStringList lines;
        for (int n = 1; n <= NotSupportedLines; ++n)
            lines << window.Texts().Text("QueryEditID3NotSupported" + std::to_string(n));
        edit = QMessageBox::question(&window.Window(), window.Texts().Text("Question"), lines.join("\n\n"),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    if (edit) {
        TMP3ID3v1* v1 = wav.ID3v1.get();
        TMP3ID3v2* v2 = wav.ID3v2.get();
        // Taken before the dialog opens, because it works on the document's own tag objects.
        // Switching a tag on or off is compared with these values, apart from Modified().
        const bool v1Enabled = v1 && v1->Enabled();
        const bool v2Enabled = v2 && v2->Enabled();
        TMP3ID3EditorForm dialog(&window.Window());
        dialog.SetLanguage(GetAppLanguage());
        dialog.SetID3v1(v1);
        dialog.SetID3v2(v2);
        if (dialog.exec() == QDialog::Accepted && ((v1 && (v1->Modified() || v1->Enabled() != v1Enabled)) ||
                                                   (v2 && (v2->Modified() || v2->Enabled() != v2Enabled)))) {
            wav.TagsModified = true;
            window.UpdateControlStates(window.ControlsEnabled());
        }
    }
    window.UpdateInfoTexts();
}
