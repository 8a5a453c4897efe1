#pragma once
// The wizard's target page: the folder the tracks are written to, their output format, what
// happens to the source files when the tracks are whole files, and the resampling of the output.
#include "trackprocessor/TrackProcessorPage.h"

#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Trimmed, and ending with "/" when not empty.
std::string TargetFolderText(const std::string& aFolder);

class TTrackProcessorTargetPage final : public TTrackProcessorPage {
public:
    TTrackProcessorTargetPage(TTrackProcessorHost& aHost, QWidget* aParent);

    // A folder other than the field's becomes the target; the session is marked.
    void SetTargetFolder(const std::string& aFolder);

    void PageShown() override;
    bool LeavePage() override;
    void ShowSettings() override;

private:
    void BtnTargetDirClick();
    void BtnTargetDirDefaultClick();
    void edTargetDirChange();
    void cboxFormatChange();
    void rgOverwriteFilesClick();
    void cbUseOutputFormatClick();
    void cbFormatResampleClick();
    void ResampleBoxChange();
    // The field as the session keeps it.
    void NormaliseTargetField();
    // Format box, folder and output modes as file mode and the output mode ask.
    void ShowTargetControls();

    QLabel* TargetDirLabel;
    QLineEdit* edTargetDir;
    QPushButton* BtnTargetDir;
    QPushButton* BtnTargetDirDefault;
    QWidget* TargetDirPanel;
    QWidget* FormatPanel;
    QComboBox* cboxFormat;
    QGroupBox* rgOverwriteFiles;
    QButtonGroup* overwriteButtons;
    QCheckBox* cbUseOutputFormat;
    QCheckBox* cbFormatResample;
    QWidget* FormatResamplePanel;
    QComboBox* cboxResampleFrequency;
    QComboBox* cboxResampleBits;
    QComboBox* cboxResampleChannels;
    // The program is setting the controls: their change handlers keep still.
    bool showing = false;
};
