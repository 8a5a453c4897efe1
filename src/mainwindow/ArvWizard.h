#pragma once
// The guided wizard: a small window of five pages beside the main window that walks a newcomer
// through setting the recording level, recording, saving and the next steps. It does nothing by
// itself: each step is an action the main window carries out and may refuse.
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;
class TTxtRscAdapter;

// The actions the guided wizard asks the main window for.
enum class TArvWizardAction {
    Mixer = 0,        // 1 show, 0 hide the mixer dialog
    Monitoring = 1,   // 1 on, 0 off
    Record = 2,       // 1 start, 0 stop
    SaveAs = 3,
    Load = 4,
    Edit = 5,
    TrackProcessor = 6,   // above 0: on the current document
};

class TArvWizardForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int PageCount = 5;

    explicit TArvWizardForm(QWidget* aOwner);

    // The main window's answer to an action: whether it was done (allowed).
    std::function<bool(TArvWizardAction aAction, int aParameter)> OnAction;
    std::function<void()> OnClose;

    int Page() const;
    // Comes to the front and takes the focus.
    void PostRaise();

    QStackedWidget* pgc;
    QLabel* Image1;
    QLabel* TitleLabel;
    QPushButton* BtnPrev;
    QPushButton* BtnNext;
    QPushButton* BtnHelp;
    QPushButton* BtnRecord;
    QPushButton* BtnSave;
    QLabel* RecorderIsRunning;
    QWidget* Step2Texts;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void paintEvent(QPaintEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

private:
    bool Action(TArvWizardAction aAction, int aParameter);
    // Queued, as the main window's answers must not run inside the page change.
    void PostAction(TArvWizardAction aAction, int aParameter, int aFocus = 0);
    void GoTo(int aPage);
    void PageChanged(int aFrom);
    void BtnRecordClick();
    void ShowRecordingState(bool aRecording);
    void BtnSaveClick();

    TTxtRscAdapter* texts;
    int page = 0;
};
