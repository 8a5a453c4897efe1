#pragma once
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>

class QLabel;
class TProgressGauge;
class THandleManPanel;
class TVclxButton;

// The screen rectangle (right and bottom inclusive) over which progress and filter windows lie,
// from the main window's "StatusBar" and "ToolBarPanel" and its ProgressBarPosition setting; a
// part the main window lacks is replaced by the whole main window.
QRect GetProgressArea(const QWidget* aMainForm, int aProgressBarPosition);

// The application title: the product name at rest, with the progress of a long operation while
// one runs. The desktop shows it after every window's own title, in one line; the product name
// alone would only repeat what the windows' titles say, so at rest nothing is added.
void SetApplicationTitle(const QString& aTitle);
QString ApplicationTitle();

// The progress window of every long operation: a strip over the main window with a caption,
// a percentage bar, a Cancel button and a busy animation. It never takes the focus, cannot be
// closed by the user, follows the main window and mirrors the percentage in the application
// title. The operation owns the loop: it sets Progress, lets events run and polls Canceled.
// A window system that activates it all the same has the activation handed back at once.
class TProgressBarForm : public QWidget {
    Q_OBJECT
public:
    // Without a main window the strip keeps its own size, centred on the screen.
    explicit TProgressBarForm(QWidget* aOwner, QWidget* aMainForm = nullptr, int aProgressBarPosition = 0);
    ~TProgressBarForm() override;   // restores the application title

    void ShowProgress();
    int Progress() const;
    void SetProgress(int aPercent);
    QString Caption() const;
    void SetCaption(const QString& aText);
    bool Canceled() const { return canceled; }
    void ResetCanceled() { canceled = false; }
    // As the Cancel button does (the Esc key of the window that runs the operation).
    void Cancel() { canceled = true; }

    THandleManPanel* AnimationPanel() const { return handMan; }

protected:
    void changeEvent(QEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;

private:
    void StartupTick();
    void WindowPosTick();
    void PlaceOverProgressArea();
    void LayoutPanels();

    QWidget* mainForm;
    int progressBarPosition;
    QWidget* outerPanel;
    QWidget* mainPanel;
    QLabel* captionLabel;
    TProgressGauge* gauge;
    QWidget* animPanel;
    QWidget* cancelPanel;
    TVclxButton* BtnCancel;
    THandleManPanel* handMan = nullptr;   // created by the second start-up tick
    QImage imgMan;
    std::array<QImage, 4> imgtape;
    QTimer StartupTimer, WindowPosTimer;
    int startupTicks = 0;
    bool canceled = false;
    QPointer<QWidget> activeBefore;   // the window that had the keys when it came up
};

// The two pictures of the busy animation: the man (11 x 28) and a tape reel frame (32 x 20)
// turned by a quarter of a spoke per frame.
QImage MakeHandManPicture();
QImage MakeTapePicture(int aFrame);
