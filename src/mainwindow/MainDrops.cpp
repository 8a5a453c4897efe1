// Files dropped on the document area open as if chosen in the open dialog; the area shows the
// background picture behind its windows.
#include "mainwindow/MainForm.h"

#include "controls/VclxToolBarButton.h"
#include "mainwindow/MainClientArea.h"

#include <QMdiArea>

void TMainForm::SetupClientArea()
{
    clientArea = new TMainClientArea(*mdiClient, cfg, [this] { return cfg.BkImage && startupComplete; });
    clientArea->OnDropFiles = [this](const std::vector<std::string>& aFiles) { ClientDropFiles(aFiles); };
    connect(this, &TMainForm::StartupCompleted, mdiClient->viewport(), qOverload<>(&QWidget::update));
}

void TMainForm::ClientDropFiles(const std::vector<std::string>& aFiles)
{
    playback.StopAll();
    // A changed player document is not replaced unasked, as with Open.
    if (!controlsEnabled || !documents.MayReplacePlayerDocument())
        return;
    TDocumentSlots& documentSlots = documents.Slots();
    for (const std::string& file : aFiles) {
        if (!documents.LoadDocument(file, true, true))
            continue;
        // The first file goes into an editor, so that every further one opens in an editor of its own.
        if ((aFiles.size() > 1 || cfg.AutoOpenEditor) && !documentSlots.EditorMode && btnEdit->isEnabled())
            documents.SetEditorMode(true);
        else if (!cfg.AutoOpenEditor && aFiles.size() == 1)
            playback.PostPlay(false, 1);
    }
    UpdateControlStates(true);
}
