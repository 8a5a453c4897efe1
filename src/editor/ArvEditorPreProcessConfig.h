#pragma once
// The settings of the record pre-processing: the inverse RIAA step and its level, the speed
// correction by a pair of turntable speeds or a percentage, the plug-in's equalisation curves
// with level and rumble filter, and the scale to a target peak. It edits its own copy of the
// settings and explains why OK is off when the plug-in is missing or too old.
#include "editor/ArvEditorPreProcess.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TPluginFilterForm;
class TTxtRscAbstract;
class TTxtRscAdapter;
class TVclxHTrackBar;
class TVclxSpinEdit;
class TVclxSpinEditDouble;

class TWavEditorPreProcessConfigForm : public QDialog {
    Q_OBJECT
public:
    explicit TWavEditorPreProcessConfigForm(QWidget* aOwner);

    TPreProcessSettings Settings;
    TWavEditorPreProcess::TPluginMaker MakePlugin;   // the plug-in that lists the curves
    // Fills the controls from Settings.
    void LoadControls();
    bool Valid() const { return valid; }
    void SetValid(bool aValue);
    void SetPluginNotInstalledText(const std::string& aText);
    // The plug-in's curves, each with its description.
    void FillEqualizationList();
    int GetEqualizationCount() const;
    QString GetEqualizationName(int aIndex) const;
    QString GetEqualizationId(int aIndex) const;

    // Components, named as in the layout.
    QLabel* PluginNotInstalledLabel;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    QCheckBox* cbInverseRIAA;
    TVclxHTrackBar* InverseRIAAvolumeTrackBar;
    QLabel* InverseRIAAvolumeLabel;
    QCheckBox* cbResample;
    QComboBox* cbxResample;
    TVclxSpinEditDouble* sedResamplePercent;
    QLabel* ResamplePercentLabel;
    QCheckBox* cbEqualization;
    QComboBox* cbxEqualization;
    TVclxHTrackBar* EqualizationVolumeTrackBar;
    QLabel* EqualizationVolumeLabel;
    QCheckBox* cbRumbleFilter;
    QPlainTextEdit* EqualizationInfo;
    QCheckBox* cbVolumeScale;
    TVclxSpinEdit* sedVolumeScale;
    QLabel* VolumeScaleLabel;

protected:
    void showEvent(QShowEvent* aEvent) override;

private:
    void cbInverseRIAAClick();
    void InverseRIAAvolumeTrackBarChange();
    void cbResampleClick();
    void sedResamplePercentChange();
    void cbEqualizationClick();
    void cbxEqualizationChange();
    void EqualizationVolumeTrackBarChange();
    void cbVolumeScaleClick();

    TTxtRscAdapter* texts;
    bool valid = true;
    bool loading = false;
    int resampleIndex = 0;   // chosen again when the form shows
    int equalizationIndex = 0;
};

// Shows the settings of PreProcess modally; OK takes them over and stores them. True on OK.
bool ConfigurePreProcess(QWidget* aOwner, TWavEditorPreProcess& aPreProcess);
// What the settings say of a RIAA plug-in that is not found (Found false) or of the too old
// Version, in the texts of the editor EditorTexts; empty for a usable one.
std::string RiaaPluginProblemText(const TTxtRscAbstract& aEditorTexts, bool aFound, bool aUsable,
                                  const std::string& aVersion);
// Where the live set-up of Plugin, loaded from Path, is asked for and it is the program's RIAA
// plug-in, which has no set-up of its own: the program's RIAA settings, those of the
// pre-processing, open as the editor's wizard page opens them. False for any other plug-in.
bool ConfigureRiaaPlugin(QWidget* aOwner, const TPluginFilterForm& aPlugin, const std::string& aPath);
