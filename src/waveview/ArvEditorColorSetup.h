#pragma once
#include "waveview/ArvEditorColor.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class TPaintBox;
class TTxtRscAdapter;
class TVclxButton;
class TWavTmp;
class TWavTmpPeaksMan;

// The editor colour set-up: ten colour panels, the cursor band's contrast, width and solid
// centre line, the "White" and "Black" presets, and a live preview of a short test signal
// with tracks, a selection and the cursor.
class TWavEditorColorSetup : public QDialog {
    Q_OBJECT
public:
    explicit TWavEditorColorSetup(QWidget* aOwner = nullptr);
    ~TWavEditorColorSetup() override;

    // The settings when the dialog was made; after OK or Apply, what the controls show.
    const TWavEditorColors& Colors() const { return resultColors; }
    // The record to start from, in place of the stored one; before the dialog is shown.
    void SetColors(const TWavEditorColors& aColors) { resultColors = aColors; }
    // Runs on Apply, which is shown only when this is set.
    std::function<void(TWavEditorColorSetup&)> OnApply;
    // Asks for a colour, starting from the one given; false when the user cancels. A test puts
    // its own in place of the colour dialog.
    std::function<bool(QColor& aColor)> PickColor;

    QLabel* LPanel;
    QLabel* RPanel;
    QLabel* LLoPanel;
    QLabel* RLoPanel;
    QLabel* LBkPanel;
    QLabel* RBkPanel;
    QLabel* SelPanel;
    QLabel* TrackEvenPanel;
    QLabel* TrackOddPanel;
    QLabel* TrackLabelPanel;
    QSlider* CursorContrastTrackBar;
    QSlider* CursorWidthTrackBar;
    QLabel* CursorContrastLabel;
    QLabel* CursorWidthLabel;
    QCheckBox* cbSolidCursor;
    QComboBox* cbxSchema;
    TPaintBox* LPaintBox;
    TPaintBox* RPaintBox;
    TVclxButton* BtnOk;
    TVclxButton* BtnCancel;
    TVclxButton* BtnDefault;
    TVclxButton* BtnApply;
    TWavTmpPeaksMan* PreviewMan;

protected:
    void showEvent(QShowEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    struct TPanelField {
        QLabel* Panel;
        QColor TWavEditorColors::*Field;
    };

    QLabel* AddLabel(const char* aName, const char* aCaption, int x, int y, int aWidth);
    QLabel* AddPanel(const char* aName, const char* aCaption, int x, int y);
    QSlider* AddTrackBar(const char* aName, int aMaximum, int x, int y);
    TVclxButton* AddButton(const char* aName, const char* aCaption, int x, int y);
    void FormShow();
    void BuildPreview();
    void ApplyPreview();
    void ShowRecord(const TWavEditorColors& aColors);
    void ReadControls(TWavEditorColors& aColors) const;
    void PanelClick(QLabel* aPanel);
    void CursorContrastChange(int aPosition);
    void CursorWidthChange(int aPosition);
    void SolidCursorClick(bool aChecked);
    void SchemaChange(int aIndex);
    void LoadPreset(int aPreset);
    void BtnOkClick();
    void BtnApplyClick();
    void BtnDefaultClick();

    std::vector<TPanelField> panels;
    TWavEditorColors resultColors;
    TWavEditorColors working;
    std::unique_ptr<TWavTmp> previewStore;
    std::string trackLabel;
    TTxtRscAdapter* texts;
    bool showingRecord = false;
};
