// What comes back at the next start: the editors that were open, with their places, and the
// file opened last.
#include "mainwindow/MainDocuments.h"

#include "mainwindow/MainWindowLink.h"

#include "editor/WavEditor.h"
#include "foundation/ArvCfgKeys.h"

#include <QApplication>
#include <QMdiArea>

#include <algorithm>
#include <filesystem>

namespace {

// Stored in place of the left edge of an editor that was maximised or minimised.
constexpr int MaximisedLeft = 99999;

TCfgEditorHistoryItem HistoryItem(const TWavEditor& aEditor)
{
    TCfgEditorHistoryItem item;
    item.FileName = aEditor.Wav->FileName;
    if (aEditor.isMaximized()) {
        item.Left = MaximisedLeft;
    } else if (aEditor.isMinimized()) {
        item.Left = -MaximisedLeft;
    } else {
        const QRect rect = aEditor.geometry();
        item = {item.FileName, rect.left(), rect.top(), rect.width(), rect.height()};
    }
    return item;
}

}   // namespace

void TMainDocuments::SaveEditorHistory()
{
    TCfgEditorHistory history;
    const auto* active = qobject_cast<TWavEditor*>(window.MDIClient()->activeSubWindow());
    for (QMdiSubWindow* sub : window.MDIClient()->subWindowList())
        if (const auto* editor = qobject_cast<TWavEditor*>(sub); editor && editor != active)
            history.push_back(HistoryItem(*editor));
    // The active one last, so that it opens on top.
    if (active)
        history.push_back(HistoryItem(*active));
    WriteEditorHistory(history);
}

void TMainDocuments::RestoreEditorHistory()
{
    restoringEditorHistory = true;
    for (const TCfgEditorHistoryItem& item : ReadEditorHistory()) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(item.FileName, error))
            continue;
        pendingPlacement = {};
        // Each editor comes back as it was (the document area keeps one maximised window at a
        // time, and maximising all would lose the places of the normal ones); the setting for
        // new documents maximises the active one afterwards.
        Qt::WindowStates state = Qt::WindowNoState;
        if (item.Left >= MaximisedLeft)
            state = Qt::WindowMaximized;
        else if (item.Left <= -MaximisedLeft)
            state = Qt::WindowMinimized;
        else
            pendingPlacement = {std::max(item.Left, 0), std::max(item.Top, 0), item.Width > 10 ? item.Width : 0,
                                item.Height > 20 ? item.Height : 0};
        if (LoadDocument(item.FileName, false) && !documentSlots.EditorMode)
            SetEditorMode(true);
        QApplication::processEvents();
        // A normal window keeps the place it was given (making it normal again would forget it).
        if (TWavEditor* editor = SlotEditor(documentSlots.Current); editor && state != Qt::WindowNoState)
            editor->setWindowState(state);
    }
    pendingPlacement = {};
    if (QMdiSubWindow* active = window.MDIClient()->activeSubWindow();
        active && (EditorWindowState & Qt::WindowMaximized))
        active->showMaximized();
    restoringEditorHistory = false;
}

void TMainDocuments::ReopenLastFile()
{
    const TFileHistory history = ReadFileHistory();
    if (history.front().empty() || LoadDocument(history.front(), false, true))
        return;
    TWav& wav = documentSlots.CurrentSlot();
    wav.FileName.clear();
    wav.FileType = 0;
    wav.FileFormat = 0;
    window.UpdateInfoTexts();
}
