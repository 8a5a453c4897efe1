#pragma once
// The wizard's track list panel: the list of tracks with its buttons, which moves to the page
// that shows it, and the commands that change the list as a whole. Private to the wizard.
#include "trackprocessor/ArvTrackProcessorState.h"

class QListWidget;
class QPushButton;

class TTrackProcessorForm::TTrackListPanel : private TPart {
public:
    TTrackListPanel(TTrackProcessorForm& aForm, TState& aShared);

    // Parked on the wizard, hidden, until a page takes it.
    void Build();
    // The list moves to the top of Panel's layout.
    void Place(QWidget& aPanel);
    // The source-files page adds and orders files; the track page previews tracks.
    void ShowOnUserPage(QWidget& aPanel);
    void ShowOnTrackPage(QWidget& aPanel);
    void EnableButtons();
    void EnableAdd();

    // 0 when the list is empty, else the selected line's number.
    int CurrentTrack() const;
    // Number 0 selects none; the track is shown even when its line was current already.
    void Select(int aNumber);
    // Every line anew (keeping the selected row), or one line anew.
    void Refresh();
    void ShowLine(int aNumber);
    // The lines go, as the tracks went.
    void Clear();
    // Row stays the current one without telling anyone: the same track under a new number.
    void KeepRow(int aRow);

    void DeleteCurrent();
    void ClearList();

private:
    void BtnAddClick();
    void MoveUserTrack(int aBy);

    QWidget* panel = nullptr;
    QListWidget* lboxTrackList = nullptr;
    QPushButton* BtnAdd = nullptr;
    QPushButton* BtnPreview = nullptr;
    QPushButton* BtnTrackDelete = nullptr;
    QPushButton* BtnClearList = nullptr;
    QPushButton* BtnUserUp = nullptr;
    QPushButton* BtnUserDown = nullptr;
};
