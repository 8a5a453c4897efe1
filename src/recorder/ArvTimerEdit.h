#pragma once
// The editor of the scheduled recordings: one row per entry of the scheduler's own list (the rows
// change the entries in place), below them the recording settings. The scheduler takes the
// settings back on OK and reads the file again on Cancel.
#include "devices/ArvTimer.h"

#include <QDialog>

#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class TArvTimerEditOneForm;
class TTxtRscAdapter;

class TArvTimerEditForm : public QDialog {
    Q_OBJECT
public:
    TArvTimerEditForm(QWidget* aOwner, std::function<TDateTime()> aNow = NowDateTime);
    ~TArvTimerEditForm() override;

    // The request's list is shown and edited; its settings fill the controls.
    void SetRequest(const TArvTimerEditRequest& aRequest);
    // The controls' settings (Enabled being cbEnable).
    TArvTimerSettings Settings() const;
    // Shows the rows at once (the form does so itself when it shows).
    void StartTimerTimer();

    void SetDefaultExt(const std::string& aExt);
    void SetFrequency(int aHz);
    void SetKBPS(int aKbps);
    int Frequency() const;
    int KBPS() const;
    void SetStreamerPreliminary(int aSeconds);

    const std::vector<TArvTimerEditOneForm*>& Rows() const { return rows; }
    int Position() const;

    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    QPushButton* BtnAdd;
    QPushButton* BtnDelete;
    QPushButton* BtnDeleteAll;
    QPushButton* BtnDeleteOld;
    QCheckBox* cbEnable;
    QRadioButton* rbWav;
    QRadioButton* rbARV;
    QRadioButton* rbMP3;
    QLineEdit* edPrefix;
    QComboBox* coBoxFrequency;
    QComboBox* coBoxBitrate;
    QLabel* BitrateLabel;
    QCheckBox* cbStereo;
    QCheckBox* cbStreamerVisible;
    QSpinBox* sedStreamerPreliminary;
    QScrollBar* ScrollBar;
    QWidget* TimerSubPanel;
    // The column headings over the rows: number, enabled, type, start, stop, file name.
    QWidget* TopPanel;
    std::array<QLabel*, 6> ColumnLabels;

    void BtnAddClick();
    void BtnDeleteClick();
    void BtnDeleteAllClick();
    void BtnDeleteOldClick();

protected:
    void showEvent(QShowEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void LineUpColumnLabels();
    void AddRow(int aIndex);
    void FreeRows();
    void RowActivated(TArvTimerEditOneForm* aRow);
    void UpdateOkButton();
    void ScrollBarChange();
    void SetScroll(int aMaximum, int aPosition);
    // After rows came or went: the scroll range and position, the layout, the switch and OK.
    void RowsChanged(int aMaximum, int aPosition);
    void UpdateEnableBox();
    void coBoxFrequencyChange();
    void BtnOkClick();

    std::function<TDateTime()> now;
    TTxtRscAdapter* texts;
    TArvTimerDataList* list = nullptr;
    std::string workDir;
    std::string defaultExt = "wav";
    std::vector<TArvTimerEditOneForm*> rows;   // one per entry, in list order
    int firstShown = 0;
    bool rowsBuilt = false;
    bool scrolling = false;   // a position set by the form itself lays nothing out
};
