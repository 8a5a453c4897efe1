#pragma once
// The settings dialog's general page: language and priorities above the three pages of common
// switches, other options and window settings. Every control writes its setting into the
// dialog's settings copy at once.
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TTxtRscAdapter;
class TVclxSpinEdit;
struct TCfg;

class TSetupGeneralPages : public QWidget {
    Q_OBJECT
public:
    // Copy: the dialog's settings copy, alive as long as the page.
    TSetupGeneralPages(TCfg& aCopy, QWidget* aParent);

    // Every control from the copy; the handlers ignore what the filling changes.
    void Fill();

    QComboBox* coboxLanguage;
    QComboBox* cbxPriority;
    QComboBox* cbxPriorityAudio;
    QTabWidget* pgcCommon;
    QWidget* TabCommon;
    QWidget* TabOtherOptions;
    QWidget* TabWindowSettings;
    TVclxSpinEdit* sedCPUAudio;
    QRadioButton* rbBufferMemory;
    QRadioButton* rbBufferTempFile;
    QRadioButton* rbBufferAuto;
    TVclxSpinEdit* sedBufferLimit;
    QLabel* BufferLimitUnitLabel;
    QLabel* BufferLimitInfoLabel;
    QComboBox* coboxToolWindowType;
    QComboBox* cbxProgressBarPosition;
    QPushButton* BtnBkImage;
    QPushButton* BtnBkImageDefault;
    QRadioButton* rbBkColorSystem;
    QRadioButton* rbBkColorUser;
    QLabel* BkColorDisplayPanel;
    QPushButton* BtnBkColor;
    QPushButton* BtnBkColorDefault;

private:
    void AddFlagBoxes();
    void rbBufferClick(int aTempFiles);
    void ShowBufferLimit();
    void ShowBkImageName();
    void ShowBkColor();
    void BtnBkImageClick();
    void BtnBkImageDefaultClick();
    void BtnBkColorClick();
    void SetBkColor(int aColorRef);

    TCfg& cfg;
    TTxtRscAdapter* texts;
    bool loaded = false;
};
