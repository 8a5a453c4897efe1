#pragma once
// The wizard's sessions: writing and reading session files, and the session list page, whose
// sessions are checked together and then run one after another. Private to the wizard.
#include "trackprocessor/ArvTrackProcessorState.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class TFileDialogEx;

class TTrackProcessorForm::TSessions : private TPart {
public:
    TSessions(TTrackProcessorForm& aForm, TState& aShared);

    void BuildListPage(TTrackProcessorPage& aPage);
    void BuildInfoPage(TTrackProcessorPage& aPage);

    // Asks for a session file and writes the session; false when cancelled or not written.
    bool Save();
    // Yes when saved, No, or Cancel (also when the save was not completed).
    QMessageBox::StandardButton AskSave();
    // See TTrackProcessorForm::LoadSession.
    bool Load(const std::string& aFileName, bool aCheckOnly);

    bool ListRunning() const { return listRunning; }
    // See TTrackProcessorForm::StartNextSession.
    bool StartNext();
    // A run ended: a cancelled run ends the session list, and so does its last session.
    void RunEnded(bool aDone);

private:
    void PrepareDialog(TFileDialogEx& aDialog, std::vector<std::string>& aHistory) const;
    // The chosen file; empty when cancelled.
    std::string ChooseFile(QFileDialog::AcceptMode aMode, const QString& aTitle);
    bool ListError(const QString& aSession, const QString& aText);
    bool CheckList();
    void ListTimerTimer();
    void BtnSessionListStartClick();
    // The welcome page again, with the session list as the start method.
    void BackToListStart();
    void BtnSessionListAddClick();
    void BtnSessionListDeleteClick();
    void ListButtons();

    // The session file last saved or loaded; empty for none.
    std::string fileName;
    bool listRunning = false;
    QListWidget* lbxSessionList = nullptr;
    QPushButton* BtnSessionListDelete = nullptr;
    QPushButton* BtnSessionListClear = nullptr;
    QPushButton* BtnSessionListStart = nullptr;
    QLabel* SessionListInfoLabel = nullptr;
    QTimer SessionListTimer;
};
