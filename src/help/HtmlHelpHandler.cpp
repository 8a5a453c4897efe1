/*
 * Answers requests for content, index, search, a topic or the help of a window or control, and
 * shows the page in one shared help window. Context requests go from ShowContextAt, which forms
 * the key, through ShowContext, which finds the page, to ShowTopicPage, which settles the address
 * and opens it. With CanActiveX off, pages go to OpenOutside and errors to ShowError. The window
 * is created on first need, so setters such as SetCaption store their value for it and also pass
 * it to a window already open.
 */
#include "help/HtmlHelpHandler.h"

#include "controls/WindowOnScreen.h"
#include "controls/VclxToolBarButton.h"
#include "help/HTMLscan.h"
#include "help/HtmlHelpBrowserTools.h"
#include "help/HtmlHelpContext.h"
#include "help/HtmlHelpControlSearch.h"
#include "help/HtmlHelpDevelopmentKit.h"
#include "help/HtmlHelpSelect.h"
#include "help/HtmlHelpTxtRsc.h"
#include "help/WebBrowserControl.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The work area of the screen the user asks from: that of the active window.
QRect WorkArea()
{
    const QWidget* asking = QApplication::activeWindow();
    const QScreen* screen = asking ? asking->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The help window as a child filling the parent control.
void DockInto(QWidget* aParent, QWidget* aWindow)
{
    // A layout the parent already has is reused, since a widget can hold only one.
    if (!aParent->layout())
        new QVBoxLayout(aParent);
    aParent->layout()->setContentsMargins(0, 0, 0, 0);
    aParent->layout()->addWidget(aWindow);
}

// Whether Window is shown for Modal (Modal is among its transient parents), so that Modal leaves
// it usable; a window made before Modal took over takes no input until Modal closes.
bool ShownFor(const QWidget& aWindow, const QWidget& aModal)
{
    // A handle is null while its widget has no native window; the loop then ends at once and the
    // answer is no.
    const QWindow* modal = aModal.windowHandle();
    for (const QWindow* w = aWindow.windowHandle(); w && modal; w = w->transientParent())
        if (w == modal)
            return true;
    return false;
}

}   // namespace

// The code below reaches message boxes, the desktop and the kit only through these three members,
// so another function can be put in their place.
THtmlHelpHandler::THtmlHelpHandler(QObject* aOwner) : QObject(aOwner)
{
    ShowError = [](const QString& aCaption, const QString& aText) {
        QMessageBox::critical(QApplication::activeWindow(), aCaption, aText);
    };
    OpenOutside = [](const QUrl& aPage) { QDesktopServices::openUrl(aPage); };
    EditLink = [this](const QString& aKey) { return EditLinkInKit(aKey); };
}

THtmlHelpHandler::~THtmlHelpHandler() { delete helpWindow; }

TArvHelpSelectForm* THtmlHelpHandler::SelectForm() const { return selectForm; }

// A fixed address in the generated scheme; the text behind it is handed to the window with
// SetGeneratedPage.
QUrl THtmlHelpHandler::IndexPageUrl()
{
    return QUrl(TWebBrowserControl::GeneratedScheme() + QStringLiteral(":helpindex"));
}

QUrl THtmlHelpHandler::MessagePageUrl()
{
    return QUrl(TWebBrowserControl::GeneratedScheme() + QStringLiteral(":helpmessage"));
}

void THtmlHelpHandler::SetPath(const QString& aValue)
{
    path = aValue;
    helpFolder = ResolveHelpPath(path, QString());
    // The index lists the old folder's pages; left empty, it is built anew by the next
    // ShowTopicPage.
    indexPage.clear();
}

void THtmlHelpHandler::SetCaption(const QString& aValue)
{
    caption = aValue;
    if (helpWindow)
        helpWindow->setWindowTitle(caption);
}

void THtmlHelpHandler::SetCanChangeFormStyle(bool aValue)
{
    canChangeFormStyle = aValue;
    if (helpWindow)
        helpWindow->CanChangeFormStyle = aValue;
}

void THtmlHelpHandler::SetHasCloseButton(bool aValue)
{
    hasCloseButton = aValue;
    if (helpWindow)
        helpWindow->SetCloseButtonVisible(aValue);
}

void THtmlHelpHandler::SetHasNavigationBar(bool aValue)
{
    hasNavigationBar = aValue;
    if (helpWindow)
        helpWindow->SetNavigationBarVisible(aValue);
}

void THtmlHelpHandler::SetButtonSize(int aValue)
{
    buttonSize = std::max(aValue, 20);
    if (helpWindow)
        helpWindow->SetButtonSize(buttonSize);
}

void THtmlHelpHandler::SetIndexFontSize(int aValue)
{
    if (aValue == indexFontSize)
        return;
    indexFontSize = aValue;
    indexPage.clear();
    // Only an index on display needs its new page now; otherwise the next request rebuilds the
    // cleared text.
    if (helpWindow && helpWindow->Display() == THelpBrowserFormDisplay::hbdIndex) {
        BuildIndexPage();
        helpWindow->Refresh();
    }
}

void THtmlHelpHandler::SetParentWinControl(QWidget* aValue)
{
    parentWinControl = aValue;
    if (!helpWindow)
        return;
    // setParent hides the widget, so its visibility is noted here and restored at the end.
    const bool wasVisible = helpWindow->isVisible();
    if (aValue) {
        helpWindow->setParent(aValue, Qt::Widget);
        DockInto(aValue, helpWindow);
        helpWindow->CanChangeFormStyle = false;
        helpWindow->BtnStayOnTop->hide();
    } else {
        helpWindow->setParent(nullptr, Qt::Window);
    }
    helpWindow->setVisible(wasVisible);
}

QString THtmlHelpHandler::InstalledContextFile() const { return ResolveHelpPath(helpFolder, ContextFile); }

QString THtmlHelpHandler::UserContextFile() const { return THelpContextFiles::UserFileFor(InstalledContextFile()); }

QString THtmlHelpHandler::HelpText(const char* aKey) const
{
    // The texts are created on each call, so a change of Language takes effect with the next text.
    return QString::fromStdString(HtmlHelp::CreateHelpTexts(Language)->GetHelpText(aKey));
}

QString THtmlHelpHandler::BackgroundUrl() const
{
    return QString::fromStdString(FileNameToURL(ResolveHelpPath(helpFolder, BkImage).toStdString()));
}

void THtmlHelpHandler::BuildIndexPage()
{
    std::vector<std::string> links;
    CollectLinks(links, (helpFolder + QStringLiteral("*.htm*")).toStdString(), std::string(), true);
    indexPage =
        QString::fromStdString(IndexPageHtml(links, "help index", indexFontSize, BackgroundUrl().toStdString()));
    // A window that does not exist yet gets the page later, in ShowTopicPage.
    if (helpWindow)
        helpWindow->SetGeneratedPage(IndexPageUrl(), indexPage);
}

QString THtmlHelpHandler::MessagePage(const QString& aMessage) const
{
    return QString::fromStdString(MessagePageHtml(aMessage.toStdString(), HelpText("Error").toStdString(),
                                                  HelpText("ErrorHelpTopicNotFound").toStdString(),
                                                  BackgroundUrl().toStdString()));
}

void THtmlHelpHandler::CloseHelpWindowAndWait()
{
    if (!helpWindow)
        return;
    helpWindow->close();
    // The window frees itself once its closing has finished.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing may already have cleared helpWindow through OnCloseNotify; then this deletes
    // nothing.
    delete helpWindow;
}

void THtmlHelpHandler::CreateHelpWindow(bool aOnTop, bool aForceStayOnTopButton)
{
    auto* w = new THelpBrowserForm(parentWinControl);
    if (parentWinControl) {
        w->setWindowFlags(Qt::Widget);
        DockInto(parentWinControl, w);
    } else {
        w->setWindowFlags(Qt::Window | (aOnTop ? Qt::WindowStaysOnTopHint : Qt::Widget));
    }
    w->SetCloseButtonVisible(hasCloseButton);
    w->SetNavigationBarVisible(hasNavigationBar);
    w->setWindowTitle(caption);
    w->Language = Language;
    w->SetButtonFont(ButtonFont);
    w->SetComboBoxFont(ComboBoxFont);
    w->SetButtonSize(buttonSize);
    // The style can be changed when forced, or when the setting allows it and the window is
    // neither on top already nor docked. ChangeStayOnTop forces it after switching on, since a
    // window on top would otherwise lose the way back.
    w->CanChangeFormStyle = aForceStayOnTopButton || (canChangeFormStyle && !aOnTop && !parentWinControl);
    w->OnCloseNotify = [this](THelpBrowserForm* aForm, THelpCloseAction aAction) {
        // A window that has been replaced must not clear the pointer to its successor.
        if (aAction == THelpCloseAction::Free && aForm == helpWindow)
            helpWindow = nullptr;
    };
    w->OnWantStayOnTop = [this](THelpBrowserForm*, const QString& aURL, bool aYes) {
        // After the button's click has finished: the window it sits on is closed.
        QMetaObject::invokeMethod(
            this, [this, aURL, aYes] { ChangeStayOnTop(aURL, aYes); }, Qt::QueuedConnection);
    };
    if (!parentWinControl)
        w->PlaceInCorner(WorkArea(), QSize(BrowserWidth, BrowserHeight));
    helpWindow = w;
}

void THtmlHelpHandler::ShowTopicPage(const QString& aPage, const TShowOptions& aOptions)
{
    TShowOptions options = aOptions;
    if (indexPage.isEmpty())
        BuildIndexPage();
    // With a modal dialog open the help window must sit above it and answer beside it.
    QWidget* modal = QApplication::activeModalWidget();
    // When the help window is itself the modal one, there is no other dialog it has to stand
    // above.
    if (modal && modal == helpWindow)
        modal = nullptr;
    if (modal) {
        // Closed here so that the step below creates a window that belongs to the dialog.
        if (helpWindow && !ShownFor(*helpWindow, *modal))
            CloseHelpWindowAndWait();
        options.OnTop = true;
    }
    if (!helpWindow && CanActiveX) {
        CreateHelpWindow(options.OnTop, options.ForceStayOnTopButton);
        if (modal && !parentWinControl) {
            // winId brings the native window into being; before that windowHandle is null and
            // there is nothing to give a transient parent to.
            helpWindow->winId();
            helpWindow->windowHandle()->setTransientParent(modal->windowHandle());
        }
    }

    QString target;
    QUrl generated;
    if (options.IsMessage) {
        generated = MessagePageUrl();
        target = generated.toString();
    } else if (options.Direct) {
        target = aPage;
    } else {
        target = HelpPageFileName(helpFolder, aPage);
        // For "use#top" in "/help/" the target is "/help/use.htm#top", and the test looks for
        // "/help/use.htm". A missing page falls back to the content page; a target that
        // CheckedHelpPage refuses, the content page included, turns the request into a message.
        const qsizetype hash = target.indexOf('#');
        if (!QFileInfo::exists(hash < 0 ? target : target.left(hash)))
            target = helpFolder + ContentFile;
        // Only pages of the help folder are shown.
        if (const std::optional<QString> checked = CheckedHelpPage(helpFolder, target)) {
            target = *checked;
        } else {
            generated = MessagePageUrl();
            target = generated.toString();
            options.IsMessage = true;
        }
    }

    // Without CanActiveX no window was created above, so the request must end here before
    // helpWindow is used.
    if (!CanActiveX) {
        if (options.IsMessage)
            ShowError(HelpText("Error"), HelpText("ErrorHelpTopicNotFound") + "\n" + aPage);
        else
            OpenOutside(HelpAddressToUrl(target));
        return;
    }
    if (options.IsMessage)
        helpWindow->SetGeneratedPage(generated, MessagePage(aPage));
    // Set on each request, because a window created above did not exist yet when BuildIndexPage
    // ran.
    helpWindow->SetGeneratedPage(IndexPageUrl(), indexPage);
    helpWindow->setWindowState(WindowState);
    helpWindow->SetDisplay(options.Display);
    // The show calls below take no page, so the addresses must be in place first.
    helpWindow->URL = target;
    helpWindow->HomeURL = helpFolder + ContentFile;
    helpWindow->IndexURL = IndexPageUrl().toString();
    if (options.Modal) {
        helpWindow->ShowHelpModal();
    } else {
        helpWindow->ShowHelpModeless();
        helpWindow->raise();
        helpWindow->activateWindow();
    }
}

void THtmlHelpHandler::ShowContent(bool aModal)
{
    if (!busy)
        ShowTopicPage(ContentFile, {FormStyleOnTop, THelpBrowserFormDisplay::hbdContent, false, false, false, aModal});
}

void THtmlHelpHandler::ShowIndex(bool aModal)
{
    if (!busy)
        ShowTopicPage(ContentFile, {FormStyleOnTop, THelpBrowserFormDisplay::hbdIndex, false, false, false, aModal});
}

void THtmlHelpHandler::ShowSearch(bool aModal)
{
    // Search is a display of the help window, so it has no outside route as content and index do.
    if (!CanActiveX) {
        ShowError(HelpText("Error"), HelpText("ErrorActiveXWebBrowser"));
        return;
    }
    if (!busy)
        ShowTopicPage(ContentFile, {FormStyleOnTop, THelpBrowserFormDisplay::hbdSearch, false, false, false, aModal});
}

void THtmlHelpHandler::ShowTopic(const QString& aPage, bool aModal)
{
    if (!busy)
        ShowTopicPage(aPage, {FormStyleOnTop, THelpBrowserFormDisplay::hbdContent, false, false, false, aModal});
}

void THtmlHelpHandler::ShowWindowHelp(QWidget* aWindow, bool aModal)
{
    if (!busy)
        ShowContextAt(aWindow, std::nullopt, false, false, aModal);
}

void THtmlHelpHandler::ShowControlHelp(QWidget* aWindow, std::optional<QPoint> aScreenPoint, bool aModal)
{
    if (!busy)
        ShowContextAt(aWindow, aScreenPoint, true, false, aModal);
}

void THtmlHelpHandler::ShowSelectMenu(QWidget* aWindow, std::optional<QPoint> aClientPoint, bool aModal)
{
    if (busy)
        return;
    // The point comes in the window's own coordinates; without a window it is dropped and the menu
    // is centred.
    std::optional<QPoint> screenPoint;
    if (aClientPoint && aWindow)
        screenPoint = aWindow->mapToGlobal(*aClientPoint);
    ShowContextAt(aWindow, screenPoint, true, true, aModal);
}

void THtmlHelpHandler::CloseHelp()
{
    if (helpWindow)
        helpWindow->close();
}

bool THtmlHelpHandler::HasContext(const QString& aKey) const
{
    return !THelpContextFiles(InstalledContextFile(), UserContextFile()).Page(aKey).isEmpty();
}

void THtmlHelpHandler::ShowContext(const QString& aKey)
{
    if (busy || ContextFile.isEmpty())
        return;
    if (DevelopmentKit) {
        // The kit runs its own event loop, so help requests can arrive while it is open; busy
        // makes them return without effect.
        busy = true;
        const bool show = EditLink(aKey);
        busy = false;
        if (!show)
            return;
    }
    // Read after the kit has closed, so an entry just written is used. A key without a page is
    // passed on as the text of a message.
    const QString page = THelpContextFiles(InstalledContextFile(), UserContextFile()).Page(aKey);
    if (!page.isEmpty())
        ShowTopicPage(page, {FormStyleOnTop, THelpBrowserFormDisplay::hbdContent, false, false, false, false});
    else
        ShowTopicPage(aKey, {FormStyleOnTop, THelpBrowserFormDisplay::hbdContent, false, true, false, false});
}

// Forms the key from the widget and either opens the select menu or shows the help. When
// "MainForm.Edit1" has no page, the search restarts at the parent: perhaps "MainForm.Panel1" next,
// and in the end the form's own key "MainForm". Each round starts at least one widget higher, so
// it ends at the window at the latest.
void THtmlHelpHandler::ShowContextAt(QWidget* aWindow, std::optional<QPoint> aScreenPoint, bool aControlLevel,
                                     bool aSelect, bool aModal)
{
    QString formName, controlName;
    QWidget* named = aWindow ? GetHelpContextNames(aWindow, aScreenPoint, formName, controlName) : nullptr;
    if (!aWindow)
        formName = QStringLiteral("mainform");
    if (aSelect) {
        // One menu is made on first use and kept, so closing must not delete it. It has no parent;
        // the handler's destroyed signal frees it instead.
        if (!selectForm) {
            selectForm = new TArvHelpSelectForm(nullptr);
            selectForm->setAttribute(Qt::WA_DeleteOnClose, false);
            selectForm->OnWindowHelp = [this](QWidget* aW, bool aM) { ShowWindowHelp(aW, aM); };
            selectForm->OnControlHelp = [this](QWidget* aW, bool aM) { ShowControlHelp(aW, std::nullopt, aM); };
            selectForm->OnContent = [this] { ShowContent(false); };
            selectForm->OnIndex = [this] { ShowIndex(false); };
            connect(this, &QObject::destroyed, selectForm, &QObject::deleteLater);
        }
        selectForm->Language = Language;
        selectForm->Window = named ? named : aWindow;
        selectForm->Modal = aModal;
        selectForm->adjustSize();
        const QRect screen = WorkArea();
        QPoint at =
            aScreenPoint ? *aScreenPoint : screen.center() - QPoint(selectForm->width() / 2, selectForm->height() / 2);
        // right() is the last column inside, hence the 1: on a screen from 0 to 1919 a menu 200
        // wide starts at 1720 at the latest.
        at.setX(std::min(at.x(), screen.right() + 1 - selectForm->width()));
        at.setY(std::min(at.y(), screen.bottom() + 1 - selectForm->height()));
        PlaceWindowOnScreen(*selectForm, at);
        if (aModal)
            selectForm->exec();
        else
            selectForm->show();
        return;
    }
    if (aControlLevel && !controlName.isEmpty()) {
        const QString key = formName + '.' + controlName;
        // With the kit on, the key is taken even without a page, so the author can give this very
        // control an entry instead of being led to its parent.
        if (HasContext(key) || DevelopmentKit)
            ShowContext(key);
        else if (named->parentWidget() && !named->isWindow())
            ShowContextAt(named->parentWidget(), std::nullopt, true, false, aModal);
        else
            ShowContext(key);
        return;
    }
    ShowContext(formName);
}

// The on-top flag is set only in CreateHelpWindow, so the window is closed and made anew with the
// same address. Its display must be read before the close, which takes the window away.
void THtmlHelpHandler::ChangeStayOnTop(const QString& aURL, bool aYes)
{
    const THelpBrowserFormDisplay display = helpWindow ? helpWindow->Display() : THelpBrowserFormDisplay::hbdContent;
    CloseHelpWindowAndWait();
    ShowTopicPage(aURL, {aYes || FormStyleOnTop, display, aYes, false, true, false});
}

bool THtmlHelpHandler::EditLinkInKit(const QString& aKey)
{
    // A new kit for each request reads the known keys again; the files and HomeURL must be in
    // place before EditLink.
    THtmlHelpDevelopmentKitForm kit(nullptr);
    kit.SetContextFiles(InstalledContextFile(), UserContextFile());
    kit.HomeURL = helpFolder + ContentFile;
    return kit.EditLink(aKey);
}
