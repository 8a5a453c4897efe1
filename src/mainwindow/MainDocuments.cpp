// Loading documents into the slots and the file-history entries of the File menu.
#include "mainwindow/MainForm.h"

#include "audiofiles/ArvLoadSave.h"
#include "controls/TxtRscAdapter.h"
#include "mainwindow/SlotTime.h"

#include <QAction>
#include <QMessageBox>

int TMainForm::FindFreeSlot() const { return documentSlots.Current; }

bool TMainForm::LoadDocument(const std::string& aFileName, bool aReportErrors)
{
    UpdateInfoTexts();
    const int slot = FindFreeSlot();
    std::string why;
    const int code = documentSlots.LoadPlayerDocument(slot, aFileName, &why);
    if (code != OpenOk) {
        if (aReportErrors) {
            const QString name = QString::fromStdString(aFileName);
            QString text;
            switch (code) {
            case OpenUnsupportedExtensible:
                text = texts->Text("ErrorSupportOnlyRIFFPCM");
                break;
            case OpenFileNotFound:
                text = name + "\n\n" + texts->Text("ErrorFileNotFound");
                break;
            case LoadCDTrackNotAvailable:
                text = name + "\n\n" + texts->Text("ErrorCDTrackNotAvailable");
                break;
            default:
                text = name + "\n\n" + texts->Text("ErrorWhileLoadingFile");
                if (!why.empty())
                    text += "\n\n" + QString::fromStdString(why);
            }
            QMessageBox::critical(this, texts->Text("Error"), text);
        }
        UpdateControlStates(controlsEnabled);
        UpdateInfoTexts();
        return false;
    }
    documentSlots.Current = slot;
    documentSlots.EditorMode = false;
    documentSlots.NewFileMode = false;
    TWav& wav = documentSlots.CurrentSlot();
    totalTime = SamplesToMs(wav.NumSamples, wav.Frequency);
    playTime = 0;
    wav.Position = 0;
    UpdateControlStates(controlsEnabled);
    UpdateInfoTexts();
    UpdateFileHistory(aFileName);
    return true;
}

void TMainForm::UpdateFileHistory(const std::string& aFileName)
{
    if (!aFileName.empty() && startupComplete)
        AddFileHistory(aFileName);
    const TFileHistory history = ReadFileHistory();
    bool any = false;
    for (size_t n = 1; n <= history.size(); ++n) {
        const std::string& entry = history[n - 1];
        QAction* item = historyItems.at(n - 1);
        item->setVisible(!entry.empty());
        item->setText(QString("&%1  %2").arg(n).arg(QString::fromStdString(entry)));
        item->setData(QString::fromStdString(entry));
        any = any || !entry.empty();
    }
    historySeparator->setVisible(any);
}

void TMainForm::MnuFileHistoryClick(const QAction* aItem)
{
    LoadDocument(aItem->data().toString().toStdString(), true);
}
