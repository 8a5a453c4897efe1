#pragma once
// The song information dialog: the ID3v1 fields, the common ID3v2 fields and the raw list of
// ID3v2 frames of a document or a track. It edits copies of the caller's two tags and hands
// them back only on OK; a synchronise box keeps the two tags alike while the user types. Its
// German and English texts are built in.
//
// Callers set Language and the switches, hand over their tags (either may be absent), run the
// dialog with exec() and free it. After OK a tag that was changed holds the copy's content with
// Modified set, and each tag's Enabled is the state of its page's enable box; after Cancel the
// caller's tags are as they were. The caller's tags must outlive the dialog.
#include "audiofiles/MP3ID3Sync.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class TTxtRscAdapter;
class TVclxButton;
class TVclxSpinEdit;

class TMP3ID3EditorForm : public QDialog {
    Q_OBJECT
public:
    explicit TMP3ID3EditorForm(QWidget* aOwner = nullptr);

    // 0 German, 1 English; takes effect when the dialog is first shown.
    int32_t Language() const { return language; }
    void SetLanguage(int32_t aValue) { language = aValue; }
    // The caller's tags; while the dialog is shown, setting one reloads every page.
    TMP3ID3v1* ID3v1() const { return callerV1; }
    void SetID3v1(TMP3ID3v1* aValue);
    TMP3ID3v2* ID3v2() const { return callerV2; }
    void SetID3v2(TMP3ID3v2* aValue);
    // The synchronise box; setting it runs its click action.
    bool SyncID3v1v2() const;
    void SetSyncID3v1v2(bool aValue);
    bool CanSelectSyncID3v1v2() const { return canSelectSync; }
    void SetCanSelectSyncID3v1v2(bool aValue);
    // Whether the track fields may be edited.
    bool CanSetTrack() const { return canSetTrack; }
    void SetCanSetTrack(bool aValue);
    // Whether the pages may be edited at all.
    bool CanEdit() const { return canEdit; }
    void SetCanEdit(bool aValue);
    // Whether the ID3v1 page, and the ID3v2 and frame pages, are offered.
    bool V1Visible() const { return v1Visible; }
    void SetV1Visible(bool aValue);
    bool V2Visible() const { return v2Visible; }
    void SetV2Visible(bool aValue);

    QTabWidget* pgc;
    QWidget* tsID3v1;
    QCheckBox* cbv1Enabled;
    QLineEdit* edv1Title;
    QLineEdit* edv1Artist;
    QLineEdit* edv1Album;
    QLineEdit* edv1Year;
    QLineEdit* edv1Comment;
    TVclxSpinEdit* sedv1Track;
    QComboBox* coboxv1Genre;
    QCheckBox* cbSyncID3v1v2;
    TVclxButton* BtnV1ToV2;
    QWidget* tsID3v2;
    QCheckBox* cbv2Enabled;
    QLineEdit* edv2Title;
    QLineEdit* edv2Artist;
    QLineEdit* edv2Album;
    QLineEdit* edv2Track;
    QLineEdit* edv2Year;
    QLineEdit* edv2Composer;
    QLineEdit* edv2OriginalArtist;
    QLineEdit* edv2CopyRight;
    QLineEdit* edv2URL;
    QLineEdit* edv2EncodedBy;
    QComboBox* coboxv2Genre;
    QPlainTextEdit* memov2Comment;
    TVclxButton* BtnV2ToV1;
    QWidget* tsID3v2Frames;
    QTableWidget* sgridv2;
    QAction* pmAddFrame;
    QAction* pmRemoveFrame;
    TVclxButton* BtnAddFrame;
    TVclxButton* BtnRemoveFrame;
    TVclxButton* BtnDown;
    TVclxButton* BtnUp;
    TVclxButton* BtnOk;
    TVclxButton* BtnCancel;
    TVclxButton* BtnClear;

protected:
    void showEvent(QShowEvent* aEvent) override;

private:
    // A text field and the edits that show it; the ID3v2-only fields have no ID3v1 side.
    struct TTextField {
        QLineEdit* V1Edit;
        QWidget* V2Edit;   // a line edit, or the comment memo
        TID3CommonField Field;
    };
    // Raises a counter for its lifetime.
    class TCounterGuard {
    public:
        explicit TCounterGuard(int& aCounter) : counter(aCounter) { ++counter; }
        ~TCounterGuard() { --counter; }
        TCounterGuard(const TCounterGuard&) = delete;
        TCounterGuard& operator=(const TCounterGuard&) = delete;

    private:
        int& counter;
    };

    // Building (MP3ID3Editor.cpp)
    QWidget* BuildID3v1Page();
    QWidget* BuildID3v2Page();
    QWidget* BuildFramesPage();
    TVclxButton* AddButton(QWidget* aParent, const char* aName, const char* aCaption, const char* aHint);
    QLineEdit* AddEdit(QWidget* aPage, const char* aName, const char* aLabel, int aMaxLength = 0);
    void ConnectEdits();
    // Showing, switches and boxes (MP3ID3Editor.cpp)
    void FormShow();
    void LoadTags();
    void DetectSync();
    void ShowCopyControls();
    void cbv1EnabledClick();
    void cbv2EnabledClick();
    void cbSyncID3v1v2Click();
    void pgcChange();
    void BtnV1ToV2Click();
    void BtnV2ToV1Click();
    void SyncTags();
    void BtnOkClick();
    bool Editing() const { return canEdit && filling == 0; }
    QString Text(const char* aKey) const;
    // Filling and editing the pages (MP3ID3EditorPages.cpp)
    void FillID3v1Page();
    void FillID3v2Page();
    void FillFrameGrid();
    void FillPage(QWidget* aPage);
    void V1TextChange(const TTextField& aField, const std::string& aText);
    void V2TextChange(const TTextField& aField, const std::string& aText);
    void sedv1TrackChange();
    void coboxv1GenreChange();
    void edv2TrackChange();
    void coboxv2GenreChange();
    void BtnClearClick();
    void sgridv2ItemChange(QTableWidgetItem* aItem);
    void FrameEditTimer();
    void FlushFrameEdit();
    void AddFrameClick();
    void RemoveFrameClick();
    void BtnDownClick();
    void BtnUpClick();
    void MoveFrame(int aStep);
    void SelectFrameRow(int aRow);

    int32_t language;
    TMP3ID3v1* callerV1 = nullptr;
    TMP3ID3v2* callerV2 = nullptr;
    TMP3ID3v1 id3v1;   // the working copies
    TMP3ID3v2 id3v2;
    bool canSelectSync = true;
    bool canSetTrack = true;
    bool canEdit = true;
    bool v1Visible = true;
    bool v2Visible = true;
    int filling = 0;        // above 0 while the pages are filled: no control change is an edit
    bool syncing = false;   // guards SyncTags against itself
    std::vector<TTextField> textFields;
    QHBoxLayout* v1SyncRow;   // where the synchronise box sits on each tag page
    QHBoxLayout* v2SyncRow;
    TTxtRscAdapter* texts;   // loaded and translating the dialog on the first show
    QTimer* frameEditTimer;
    int frameEditRow = -1;
};
