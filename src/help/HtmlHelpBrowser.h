#pragma once
#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QStackedWidget;
class QStatusBar;
class QTextBrowser;
class QTimer;
class QUrl;
class TArvHelpSearchForm;
class TVclxToolBarButton;
class TWebBrowserControl;

enum class THelpBrowserFormDisplay { hbdContent, hbdIndex, hbdSearch };
enum class THelpCloseAction { Free, Hide };

// The help window: a tool bar, the content, index and search pages and a status bar. Only the
// help handler creates, configures and shows it. Pages are local files inside the help folder
// or pages the handler makes; web links open in the desktop's browser.
class THelpBrowserForm : public QDialog {
    Q_OBJECT
public:
    explicit THelpBrowserForm(QWidget* aOwner);

    THelpBrowserFormDisplay Display() const { return display; }
    void SetDisplay(THelpBrowserFormDisplay aValue);
    // Addresses: a file path (perhaps with "#" and an anchor) or a URL.
    QString HomeURL;
    QString IndexURL;
    QString URL;
    // A page the handler makes (index, message), shown under its address.
    void SetGeneratedPage(const QUrl& aAddress, const QString& aHtml);

    std::function<void(THelpBrowserForm*, THelpCloseAction)> OnCloseNotify;
    std::function<void(THelpBrowserForm*, const QString& aURL, bool aYes)> OnWantStayOnTop;

    bool CanChangeFormStyle = true;
    int Language = 0;
    void SetButtonFont(const QFont& aFont);
    // At least 20 pixels.
    int ButtonSize() const;
    void SetButtonSize(int aValue);
    void SetComboBoxFont(const QFont& aFont);
    void SetNavigationBarVisible(bool aValue);
    void SetCloseButtonVisible(bool aValue);
    bool StayOnTop() const;

    void ShowHelpModal();
    void ShowHelpModeless();
    // Puts the window, border included, into the bottom-right corner of Area, no larger than
    // Largest or Area. The border is known only once the window is shown: the place is taken
    // again then.
    void PlaceInCorner(const QRect& aArea, const QSize& aLargest);
    void Refresh() { BtnRefreshClick(); }
    // The search page's form, once the search page has been shown.
    TArvHelpSearchForm* SearchForm() const;

    QWidget* CtrlPanel;
    TVclxToolBarButton* BtnBack;
    TVclxToolBarButton* BtnForward;
    TVclxToolBarButton* BtnHome;
    TVclxToolBarButton* BtnRefresh;
    TVclxToolBarButton* BtnPrint;
    TVclxToolBarButton* BtnContent;
    TVclxToolBarButton* BtnIndex;
    TVclxToolBarButton* BtnSearch;
    TVclxToolBarButton* BtnStayOnTop;
    TVclxToolBarButton* BtnClose;
    QStatusBar* StatusBar;
    QStackedWidget* pgc;
    QWidget* tsBrowser;
    QWidget* tsIndex;
    QWidget* tsSearch;
    TWebBrowserControl* WebBrowser;
    TWebBrowserControl* WebBrowserIndex;
    QTimer* SelfEnableTimer;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;
    // Escape is the help component's to act on (it closes the window unless a drop-down takes
    // it); a dialog's own Escape would hide the window behind the handler's back.
    void keyPressEvent(QKeyEvent* aEvent) override;

private:
    void Start();
    void TakeCornerPlace();
    void PageChange();
    void PageButtonClick(THelpBrowserFormDisplay aDisplay);
    void CreateSearchForm();
    void BtnBackClick();
    void BtnForwardClick();
    void BtnHomeClick();
    void BtnRefreshClick();
    void BtnPrintClick();
    void StatusText(const QString& aText);
    void ContentNavigated(const QUrl& aAddress);
    QTextBrowser* ActiveBrowser() const;
    QString HelpFolder() const;

    THelpBrowserFormDisplay display = THelpBrowserFormDisplay::hbdContent;
    QPointer<TArvHelpSearchForm> searchForm;
    QString searchStatusText;
    QFont comboBoxFont;
    THelpCloseAction closeAction = THelpCloseAction::Free;
    bool started = false;
    bool reloadContent = true;
    QRect cornerArea;   // empty: the window stays where it is put
    QSize cornerLargest;
};

// The address of a help page as a URL: a file path with its "#" anchor, or a URL as it stands.
QUrl HelpAddressToUrl(const QString& aAddress);
// The other way round: local files as paths with "#" and the anchor.
QString HelpUrlToAddress(const QUrl& aUrl);
