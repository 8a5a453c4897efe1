#pragma once
#include "help/HtmlHelpBrowser.h"

#include <QFont>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class TArvHelpSelectForm;
class THtmlHelpDevelopmentKitForm;

// The work behind the help component: the help folder and its files, help keys turned into
// pages through the context file, the control under the mouse or the focus, the choice pop-up,
// the generated index and message pages, and the help window, created, sized and shown on
// demand. Without the web-browser control, pages go to the desktop's browser.
class THtmlHelpHandler : public QObject {
    Q_OBJECT
public:
    explicit THtmlHelpHandler(QObject* aOwner);
    ~THtmlHelpHandler() override;

    // The help folder as written; the resolved one is absolute and ends in "/".
    const QString& Path() const { return path; }
    void SetPath(const QString& aValue);
    const QString& HelpFolder() const { return helpFolder; }

    QString ContentFile = QStringLiteral("helpcontent.htm");
    QString ContextFile = QStringLiteral("helpcontext.hcx");
    QString BkImage;
    int Language = 0;
    const QString& Caption() const { return caption; }
    void SetCaption(const QString& aValue);
    bool FormStyleOnTop = false;
    Qt::WindowState WindowState = Qt::WindowNoState;
    QWidget* ParentWinControl() const { return parentWinControl; }
    void SetParentWinControl(QWidget* aValue);
    bool CanActiveX = true;
    bool CanChangeFormStyle() const { return canChangeFormStyle; }
    void SetCanChangeFormStyle(bool aValue);
    bool HasCloseButton() const { return hasCloseButton; }
    void SetHasCloseButton(bool aValue);
    bool HasNavigationBar() const { return hasNavigationBar; }
    void SetHasNavigationBar(bool aValue);
    QFont ButtonFont = QFont(QStringLiteral("Arial"), 8);
    QFont ComboBoxFont = QFont(QStringLiteral("Arial"), 8);
    int ButtonSize() const { return buttonSize; }
    void SetButtonSize(int aValue);
    int IndexFontSize() const { return indexFontSize; }
    void SetIndexFontSize(int aValue);
    bool DevelopmentKit = false;
    bool SupportAllControls = true;
    int BrowserWidth = 800;
    int BrowserHeight = 600;

    void ShowContent(bool aModal);
    void ShowIndex(bool aModal);
    void ShowSearch(bool aModal);
    void ShowTopic(const QString& aPage, bool aModal);
    void ShowWindowHelp(QWidget* aWindow, bool aModal);
    // Help for the control at a screen point; none: the control of the window itself.
    void ShowControlHelp(QWidget* aWindow, std::optional<QPoint> aScreenPoint, bool aModal);
    // The choice pop-up at a point of the window; none: centred on the screen.
    void ShowSelectMenu(QWidget* aWindow, std::optional<QPoint> aClientPoint, bool aModal);
    void CloseHelp();
    void ShowContext(const QString& aKey);
    bool HasContext(const QString& aKey) const;

    // The installed context file and the user's own, which is read first.
    QString InstalledContextFile() const;
    QString UserContextFile() const;

    // The help window; none while closed.
    THelpBrowserForm* HelpWindow() const { return helpWindow; }
    TArvHelpSelectForm* SelectForm() const;
    // Shows a message box (the missing web-browser control, a page that cannot be shown);
    // a test puts its own in place.
    std::function<void(const QString& aCaption, const QString& aText)> ShowError;
    // Hands a page to the desktop when there is no web-browser control; a test puts its own in place.
    std::function<void(const QUrl& aPage)> OpenOutside;
    // Lets the author edit a key's page while the development kit is on; true when a page is to
    // be shown. A test puts its own in place.
    std::function<bool(const QString& aKey)> EditLink;

    // The address of the generated index page and of the message page.
    static QUrl IndexPageUrl();
    static QUrl MessagePageUrl();

private:
    struct TShowOptions {
        bool OnTop = false;
        THelpBrowserFormDisplay Display = THelpBrowserFormDisplay::hbdContent;
        bool ForceStayOnTopButton = false;
        bool IsMessage = false;
        bool Direct = false;
        bool Modal = false;
    };
    void ShowTopicPage(const QString& aPage, const TShowOptions& aOptions);
    void ShowContextAt(QWidget* aWindow, std::optional<QPoint> aScreenPoint, bool aControlLevel, bool aSelect,
                       bool aModal);
    void BuildIndexPage();
    QString MessagePage(const QString& aMessage) const;
    QString BackgroundUrl() const;
    QString HelpText(const char* aKey) const;
    void CreateHelpWindow(bool aOnTop, bool aForceStayOnTopButton);
    void CloseHelpWindowAndWait();
    void ChangeStayOnTop(const QString& aURL, bool aYes);
    bool EditLinkInKit(const QString& aKey);

    QString path, helpFolder, caption = QStringLiteral("HTML Help");
    QPointer<QWidget> parentWinControl;
    bool canChangeFormStyle = true, hasCloseButton = true, hasNavigationBar = true;
    int buttonSize = 25;
    int indexFontSize = 2;
    QPointer<THelpBrowserForm> helpWindow;
    QPointer<TArvHelpSelectForm> selectForm;
    QString indexPage;   // the generated index page; empty until built
    bool busy = false;
};
