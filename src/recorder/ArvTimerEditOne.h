#pragma once
// One row of the scheduled-recording editor: shows one entry and writes every valid change
// straight into it. Invalid texts turn their edit red and leave the entry as it was.
#include "devices/ArvTimerTypes.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TTxtRscAdapter;

// Puts the pop-up's top-left at the control's bottom-left, above the control where the screen's
// work area ends below it, and moved left where it would pass the work area's right edge.
void PlaceBelowControl(QWidget* aForm, const QWidget* aControl);

class TArvTimerEditOneForm : public QWidget {
    Q_OBJECT
public:
    explicit TArvTimerEditOneForm(QWidget* aOwner, std::function<TDateTime()> aNow = NowDateTime);

    void SetNr(int aNr);
    void SetData(TArvTimerData* aData);
    TArvTimerData* Data() const { return data; }
    bool Active() const { return active; }
    // Highlights the row or not, without raising events.
    void SetActive(bool aActive);
    bool Ok() const;
    std::string WorkDir;

    std::function<void()> OnChange;
    std::function<void(TArvTimerEditOneForm*)> OnActivate;
    std::function<void()> OnDeactivate;
    std::function<void()> OnInvalid;
    std::function<void()> OnEscape;

    QLabel* NrPanel;
    QWidget* EditPanel;
    QCheckBox* cbEnabled;
    QComboBox* cbxMode;
    QLineEdit* edStartDate;
    QLineEdit* edStopDate;
    QLineEdit* edStartTime;
    QLineEdit* edStopTime;
    QLineEdit* edFileName;
    QComboBox* cbxTyp;
    QLineEdit* edURL;

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void Changed();
    void cbEnabledClick();
    void cbxModeChange(int aIndex);
    // Start (or Stop) from its date and time edits.
    void edTimeChange(bool aStart);
    void edFileNameChange();
    void edFileNameDblClick();
    void cbxTypChange(int aIndex);
    void edURLChange();
    void EnableEdits();
    void OpenCalendar(QLineEdit* aEdit);
    void OpenClock(QLineEdit* aEdit);
    bool DateEdit(const QObject* aObject) const;
    bool TimeEdit(const QObject* aObject) const;

    std::function<TDateTime()> now;
    TTxtRscAdapter* texts;
    TArvTimerData* data = nullptr;
    bool startDateOk = true, startTimeOk = true, stopDateOk = true, stopTimeOk = true, fileNameOk = true, urlOk = true;
    bool editing = false;
    bool changeSuspended = false;
    bool active = false;
    QString urlPrompt;
    QString lastChosenFile;
};
