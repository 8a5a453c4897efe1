#pragma once
#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QStatusBar;
class QUrl;
class TVclxToolBarButton;
class TWebBrowserControl;

// The status text of a loading page: progress x 100 / progressMax with two decimals, or
// empty when progress is -1 or progressMax 0.
QString ProgressStatusText(qint64 aProgress, qint64 aProgressMax);

// A minimal browser window: an address box with the last 20 addresses, back, forward, stop,
// home and refresh, and the loading progress in the status bar.
class TSimpleWebBrowserForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxAddresses = 20;

    explicit TSimpleWebBrowserForm(QWidget* aOwner);

    QString HomeURL;
    // Called with the window when it closes.
    std::function<void(TSimpleWebBrowserForm*)> OnCloseNotify;

    QWidget* CtrlPanel;
    QLabel* URLLabel;
    TVclxToolBarButton* BtnBack;
    TVclxToolBarButton* BtnForward;
    TVclxToolBarButton* BtnStop;
    TVclxToolBarButton* BtnHome;
    TVclxToolBarButton* BtnRefresh;
    QComboBox* URLComboBox;
    QWidget* NavigatorPanel;
    TWebBrowserControl* WebBrowser;
    QStatusBar* StatusBar;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

private:
    void Started();
    void Go(const QString& aAddress);
    void BtnHomeClick();
    void NavigateComplete(const QUrl& aAddress);

    QString goingTo;   // the address last asked for from the address box
};
