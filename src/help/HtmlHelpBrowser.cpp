/*
 * Shows help in a window with three pages: content, index and search. The constructor builds the
 * tool bar and both browsers, but translating and loading wait for a queued start after the window
 * is shown, so the addresses, language and display must be set before that. Later changes of page
 * go through one setter, which turns the stack and loads what the page needs; the search form is
 * made on its first use. The tool bar acts on the browser of the current page, and closing tells
 * the owner whether the window frees itself or just hides.
 */
#include "help/HtmlHelpBrowser.h"

#include "controls/NamedComponent.h"
#include "controls/VclxToolBarButton.h"
#include "controls/WindowOnScreen.h"
#include "help/HtmlHelpContext.h"
#include "help/HtmlHelpSearch.h"
#include "help/HtmlHelpTranslate.h"
#include "help/WebBrowserControl.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int MinButtonSize = 20;

// SP_CustomBase serves as the mark for "no picture", so buttons with a caption leave the last
// argument out. Captions and hints such as "#BtnIndex" stand until Start hands the window to the
// translation.
TVclxToolBarButton* BarButton(QWidget* aBar, const char* aName, const char* aCaption, const char* aHint,
                              QStyle::StandardPixmap aGlyph = QStyle::SP_CustomBase)
{
    auto* b = NamedComponent(new TVclxToolBarButton(aBar), aName);
    b->setCursor(Qt::PointingHandCursor);
    b->setText(QString::fromLatin1(aCaption));
    b->setToolTip(QString::fromLatin1(aHint));
    if (aGlyph != QStyle::SP_CustomBase)
        b->SetGlyph(aBar->style()->standardIcon(aGlyph).pixmap(16, 16).toImage());
    return b;
}

QWidget* Page(QStackedWidget* aPages, const char* aName)
{
    auto* page = NamedComponent(new QWidget(aPages), aName);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    aPages->addWidget(page);
    return page;
}

}   // namespace

QUrl HelpAddressToUrl(const QString& aAddress)
{
    const QUrl asUrl(aAddress);
    // "C:/help/a.htm" parses with the one-letter scheme "c" and so goes on as a file path, while
    // "https" has five letters and is returned as it is.
    if (asUrl.scheme().size() > 1)   // a scheme, not a drive letter or a path
        return asUrl;
    // The anchor is split off first because fromLocalFile would take "#" as part of the file name.
    // "C:/help/a.htm#top" becomes the file a.htm with the fragment "top".
    const qsizetype hash = aAddress.indexOf('#');
    QUrl url = QUrl::fromLocalFile(hash < 0 ? aAddress : aAddress.left(hash));
    if (hash >= 0)
        url.setFragment(aAddress.mid(hash + 1));
    return url;
}

QString HelpUrlToAddress(const QUrl& aUrl)
{
    if (!aUrl.isLocalFile())
        return aUrl.toString();
    // toLocalFile drops the fragment, so it is put back by hand to keep the address usable for
    // HelpAddressToUrl.
    return aUrl.hasFragment() ? aUrl.toLocalFile() + '#' + aUrl.fragment() : aUrl.toLocalFile();
}

THelpBrowserForm::THelpBrowserForm(QWidget* aOwner) : QDialog(aOwner)
{
    setObjectName(QStringLiteral("HelpBrowserForm"));
    setWindowTitle(QStringLiteral("Help Browser"));
    setFont(QFont(QStringLiteral("Arial"), 8));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    comboBoxFont = font();

    CtrlPanel = NamedComponent(new QWidget(this), "CtrlPanel");
    auto* bar = new QHBoxLayout(CtrlPanel);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    BtnBack = BarButton(CtrlPanel, "BtnBack", "", "#Back", QStyle::SP_ArrowBack);
    BtnForward = BarButton(CtrlPanel, "BtnForward", "", "#Forward", QStyle::SP_ArrowForward);
    BtnHome = BarButton(CtrlPanel, "BtnHome", "", "#Home", QStyle::SP_DirHomeIcon);
    BtnRefresh = BarButton(CtrlPanel, "BtnRefresh", "", "#Refresh", QStyle::SP_BrowserReload);
    BtnPrint = BarButton(CtrlPanel, "BtnPrint", "", "#Print", QStyle::SP_FileIcon);
    BtnContent = BarButton(CtrlPanel, "BtnContent", "#BtnContent", "");
    BtnIndex = BarButton(CtrlPanel, "BtnIndex", "#BtnIndex", "");
    BtnSearch = BarButton(CtrlPanel, "BtnSearch", "#BtnSearch", "");
    BtnStayOnTop = BarButton(CtrlPanel, "BtnStayOnTop", "#BtnStayOnTop", "");
    BtnClose = BarButton(CtrlPanel, "BtnClose", "", "#HintClose", QStyle::SP_TitleBarCloseButton);
    // One shared group makes the three page buttons release each other. The stay-on-top button is
    // alone in its group and must be allowed to come up, or it could not be switched off again.
    for (TVclxToolBarButton* b : {BtnContent, BtnIndex, BtnSearch})
        b->SetGroupIndex(1);
    BtnStayOnTop->SetGroupIndex(2);
    BtnStayOnTop->SetAllowAllUp(true);
    for (TVclxToolBarButton* b :
         {BtnBack, BtnForward, BtnHome, BtnRefresh, BtnPrint, BtnContent, BtnIndex, BtnSearch, BtnStayOnTop})
        bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(BtnClose);

    pgc = NamedComponent(new QStackedWidget(this), "pgc");
    tsBrowser = Page(pgc, "tsBrowser");
    tsIndex = Page(pgc, "tsIndex");
    tsSearch = Page(pgc, "tsSearch");
    WebBrowser = NamedComponent(new TWebBrowserControl(tsBrowser), "WebBrowser");
    tsBrowser->layout()->addWidget(WebBrowser);
    WebBrowserIndex = NamedComponent(new TWebBrowserControl(tsIndex), "WebBrowserIndex");
    tsIndex->layout()->addWidget(WebBrowserIndex);
    StatusBar = NamedComponent(new QStatusBar(this), "StatusBar");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CtrlPanel);
    layout->addWidget(pgc, 1);
    layout->addWidget(StatusBar);
    // Needs all the buttons to exist, as it sizes each of them.
    SetButtonSize(25);
    resize(800, 600);

    // Only pages inside the help folder and the handler's own pages are shown here.
    const auto policy = [this](const QUrl& aTarget, const QUrl&) {
        using A = TWebBrowserControl::TLinkAction;
        // Generated pages have a scheme of their own and lie in no folder, so they are let through
        // before the folder test.
        if (aTarget.scheme() == TWebBrowserControl::GeneratedScheme())
            return A::Show;
        switch (HelpLinkTarget(aTarget, HelpFolder())) {
        case THelpLinkTarget::Web:
            return A::OpenOutside;
        case THelpLinkTarget::HelpPage:
            return A::Show;
        case THelpLinkTarget::Refused:
            break;
        }
        return A::Refuse;
    };
    for (TWebBrowserControl* browser : {WebBrowser, WebBrowserIndex}) {
        browser->SetLinkPolicy(policy);
        connect(browser, &TWebBrowserControl::StatusTextChange, this, &THelpBrowserForm::StatusText);
        connect(browser, &TWebBrowserControl::NavigateError, this,
                [this](const QUrl&, const QString& aReason) { StatusBar->showMessage(aReason); });
    }
    // The content browser alone updates URL. The index browser just writes its address to the
    // status bar, so browsing there does not change which page the content side counts as its own.
    connect(WebBrowser, &TWebBrowserControl::NavigateComplete, this, &THelpBrowserForm::ContentNavigated);
    connect(WebBrowserIndex, &TWebBrowserControl::NavigateComplete, this,
            [this](const QUrl& aAddress) { StatusBar->showMessage(HelpUrlToAddress(aAddress)); });

    connect(BtnBack, &QPushButton::clicked, this, &THelpBrowserForm::BtnBackClick);
    connect(BtnForward, &QPushButton::clicked, this, &THelpBrowserForm::BtnForwardClick);
    connect(BtnHome, &QPushButton::clicked, this, &THelpBrowserForm::BtnHomeClick);
    connect(BtnRefresh, &QPushButton::clicked, this, &THelpBrowserForm::BtnRefreshClick);
    connect(BtnPrint, &QPushButton::clicked, this, &THelpBrowserForm::BtnPrintClick);
    connect(BtnContent, &QPushButton::clicked, this, [this] { PageButtonClick(THelpBrowserFormDisplay::hbdContent); });
    connect(BtnIndex, &QPushButton::clicked, this, [this] { PageButtonClick(THelpBrowserFormDisplay::hbdIndex); });
    connect(BtnSearch, &QPushButton::clicked, this, [this] { PageButtonClick(THelpBrowserFormDisplay::hbdSearch); });
    // The click only reports the wanted state together with the current address; changing the
    // window flag is up to whoever set the callback.
    connect(BtnStayOnTop, &QPushButton::clicked, this, [this] {
        if (OnWantStayOnTop)
            OnWantStayOnTop(this, URL, BtnStayOnTop->Down());
    });
    connect(BtnClose, &QPushButton::clicked, this, &QWidget::close);

    // A modal dialog of the program may have disabled this window; help stays usable beside it.
    SelfEnableTimer = new QTimer(this);
    SelfEnableTimer->setInterval(1000);
    connect(SelfEnableTimer, &QTimer::timeout, this, [this] {
        if (isVisible() && !isEnabled())
            setEnabled(true);
    });
    SelfEnableTimer->start();
    BtnContent->SetDown(true);
}

TArvHelpSearchForm* THelpBrowserForm::SearchForm() const { return searchForm; }

// The folder of the home page, so it depends on HomeURL being set. "C:/help/index.htm#top" gives
// "C:/help", since the conversion to a file path leaves the anchor out.
QString THelpBrowserForm::HelpFolder() const
{
    return QFileInfo(HelpAddressToUrl(HomeURL).toLocalFile()).absolutePath();
}

// Both browsers get the page, so that a link to it opens from the content and from the index
// alike.
void THelpBrowserForm::SetGeneratedPage(const QUrl& aAddress, const QString& aHtml)
{
    WebBrowser->SetGeneratedPage(aAddress, aHtml);
    WebBrowserIndex->SetGeneratedPage(aAddress, aHtml);
}

bool THelpBrowserForm::StayOnTop() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void THelpBrowserForm::SetButtonFont(const QFont& aFont)
{
    for (TVclxToolBarButton* b : {BtnContent, BtnIndex, BtnSearch, BtnStayOnTop, BtnClose})
        b->setFont(aFont);
}

// The home button speaks for all the square ones, which share one size.
int THelpBrowserForm::ButtonSize() const { return BtnHome->height(); }

void THelpBrowserForm::SetButtonSize(int aValue)
{
    // Values below the minimum are raised: 10 gives 20.
    const int size = std::max(aValue, MinButtonSize);
    CtrlPanel->setFixedHeight(size);
    // Picture buttons become squares; the captioned ones below get a fixed height and keep a width
    // that follows their text.
    for (TVclxToolBarButton* b : {BtnBack, BtnForward, BtnHome, BtnRefresh, BtnPrint, BtnClose})
        b->setFixedSize(size, size);
    for (TVclxToolBarButton* b : {BtnContent, BtnIndex, BtnSearch, BtnStayOnTop})
        b->setFixedHeight(size);
    // Geometry follows at the next layout pass; reading the size back must not wait for it.
    BtnHome->resize(size, size);
}

void THelpBrowserForm::SetComboBoxFont(const QFont& aFont)
{
    // Kept as well as passed on, because the search form may not exist yet and takes this font
    // when it is created.
    comboBoxFont = aFont;
    if (searchForm)
        searchForm->SetComboBoxFont(aFont);
}

void THelpBrowserForm::SetNavigationBarVisible(bool aValue) { CtrlPanel->setVisible(aValue); }

void THelpBrowserForm::SetCloseButtonVisible(bool aValue) { BtnClose->setVisible(aValue); }

void THelpBrowserForm::ShowHelpModal()
{
    // A window that is already up has to be closed before exec() can open it as modal. Hide keeps
    // that close from deleting the object this function is still running on.
    if (isVisible()) {
        // The close and its notice are over when close() returns: only then is the next close
        // one that frees the window again.
        closeAction = THelpCloseAction::Hide;
        close();
        closeAction = THelpCloseAction::Free;
    }
    BtnStayOnTop->hide();
    // Queued before exec(), which does not return until the window closes; the call is then
    // carried out inside its event loop.
    QMetaObject::invokeMethod(this, &THelpBrowserForm::Start, Qt::QueuedConnection);
    exec();
}

void THelpBrowserForm::ShowHelpModeless()
{
    // A visible window gets no show event, so the start is queued here; for a hidden one show()
    // leads to showEvent, which queues it.
    if (isVisible())
        QMetaObject::invokeMethod(this, &THelpBrowserForm::Start, Qt::QueuedConnection);
    else
        show();
}

void THelpBrowserForm::PlaceInCorner(const QRect& aArea, const QSize& aLargest)
{
    // Remembered instead of used just once, because the place is taken again when the window is
    // shown and its border is known.
    cornerArea = aArea;
    cornerLargest = aLargest;
    TakeCornerPlace();
}

void THelpBrowserForm::TakeCornerPlace()
{
    // An empty area means that no place was asked for, or that it has been taken already.
    if (cornerArea.isEmpty())
        return;
    const QSize border = frameGeometry().size() - geometry().size();
    // resize() sets the size without the border, so the border is subtracted. With an area of 1920
    // x 1040 at 0,0, a largest size of 800 x 600 and a border of 16 x 39, the inside becomes 784 x
    // 561 and the frame 800 x 600.
    resize(cornerLargest.boundedTo(cornerArea.size()) - border);
    const QSize frame = frameGeometry().size();
    // QRect::right() is the last column inside the area, hence the + 1. In the example above this
    // gives x = 1919 + 1 - 800 = 1120 and y = 1039 + 1 - 600 = 440.
    move(cornerArea.right() + 1 - frame.width(), cornerArea.bottom() + 1 - frame.height());
    KeepWindowOnScreen(*this);
}

void THelpBrowserForm::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    // The first show tells the border; a window manager may tell it only after the window is up.
    TakeCornerPlace();
    // The second placing is queued until the pending events of the show can be handled. Clearing
    // the area then makes the placing a one-time matter: a later show leaves the window where the
    // user put it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            TakeCornerPlace();
            cornerArea = QRect();
        },
        Qt::QueuedConnection);
    // Queued after the placing, so the pages are loaded when the window has its final size.
    QMetaObject::invokeMethod(this, &THelpBrowserForm::Start, Qt::QueuedConnection);
}

// Can run twice for one opening, as ShowHelpModal and showEvent both queue it. That is harmless
// for the state: each run sets the same flags and texts again and loads the content anew.
void THelpBrowserForm::Start()
{
    const auto texts = HtmlHelp::CreateHelpTexts(Language);
    HtmlHelp::TranslateHelpComponent(*texts, this, true);
    // Copied into a member because the text object lives only as long as this function, while the
    // status bar needs the text at later page changes.
    searchStatusText = QString::fromStdString(texts->GetHelpText("Search"));
    // Both flags must be set before SetDisplay below: the first lets it load a page at all, the
    // second makes the content page navigate even if it was loaded in an earlier showing.
    started = true;
    reloadContent = true;
    BtnStayOnTop->SetDown(StayOnTop());
    BtnStayOnTop->setVisible(CanChangeFormStyle);
    SetDisplay(display);
}

void THelpBrowserForm::SetDisplay(THelpBrowserFormDisplay aValue)
{
    display = aValue;
    switch (display) {
    case THelpBrowserFormDisplay::hbdContent:
        pgc->setCurrentWidget(tsBrowser);
        BtnContent->SetDown(true);
        break;
    case THelpBrowserFormDisplay::hbdIndex:
        pgc->setCurrentWidget(tsIndex);
        BtnIndex->SetDown(true);
        break;
    case THelpBrowserFormDisplay::hbdSearch:
        pgc->setCurrentWidget(tsSearch);
        BtnSearch->SetDown(true);
        break;
    }
    // Before the start only the choice and the visible page change. Loading is left to Start, when
    // the caller has set the addresses.
    if (started)
        PageChange();
}

void THelpBrowserForm::PageButtonClick(THelpBrowserFormDisplay aDisplay)
{
    // A click on the button of the current page does nothing, so the index is not loaded again and
    // the reader's place is kept.
    if (aDisplay == display && started)
        return;
    SetDisplay(aDisplay);
    // The status line is written here because PageChange does so only when it loads the content
    // page; otherwise the line of the page just left would remain.
    switch (aDisplay) {
    case THelpBrowserFormDisplay::hbdContent:
        StatusBar->showMessage(URL);
        break;
    case THelpBrowserFormDisplay::hbdIndex:
        StatusBar->showMessage(IndexURL);
        break;
    case THelpBrowserFormDisplay::hbdSearch:
        StatusBar->showMessage(searchStatusText);
        break;
    }
}

void THelpBrowserForm::PageChange()
{
    BtnStayOnTop->setVisible(display == THelpBrowserFormDisplay::hbdContent && CanChangeFormStyle);
    switch (display) {
    case THelpBrowserFormDisplay::hbdContent:
        // Loads once per start. Coming back from the index or the search finds the content page as
        // it was left, with its history.
        if (reloadContent) {
            reloadContent = false;
            // An address set by the caller takes precedence; the home page is the fallback.
            if (URL.isEmpty())
                URL = HomeURL;
            StatusBar->showMessage(URL);
            WebBrowser->Navigate(HelpAddressToUrl(URL));
        }
        break;
    case THelpBrowserFormDisplay::hbdIndex:
        // Unlike the content, the index is navigated each time its page is chosen, and an empty
        // address leaves its browser as it is.
        if (!IndexURL.isEmpty())
            WebBrowserIndex->Navigate(HelpAddressToUrl(IndexURL));
        break;
    case THelpBrowserFormDisplay::hbdSearch:
        // Made on the first visit and then kept, so later visits find the same form again.
        if (!searchForm)
            CreateSearchForm();
        break;
    }
}

void THelpBrowserForm::CreateSearchForm()
{
    const auto texts = HtmlHelp::CreateHelpTexts(Language);
    const auto text = [&texts](const char* aKey) { return QString::fromStdString(texts->GetHelpText(aKey)); };
    searchForm = new TArvHelpSearchForm(tsSearch);
    searchForm->setWindowTitle(text("Help") + " - " + text("Search"));
    searchForm->SetProgressCaption(text("CreatingSearchIndex"));
    searchForm->SearchLabel->setText(text("Search"));
    searchForm->ReferenceLabel->setText(text("Reference"));
    // Read at this moment, so HomeURL must be set before the search page is first opened; a later
    // change does not reach the form from here.
    searchForm->SetHelpFolder(HelpFolder().toStdString());
    searchForm->SetComboBoxFont(comboBoxFont);
    // Goes through StatusText so that an empty text from the form clears the line in the same way
    // as for the browsers.
    searchForm->OnStatusText = [this](const QString& aText) { StatusText(aText); };
    tsSearch->layout()->addWidget(searchForm);
    searchForm->show();
}

// Null while the search page has no form yet, so callers must test the result. The base class is
// returned because the search form's browser need not be a TWebBrowserControl.
QTextBrowser* THelpBrowserForm::ActiveBrowser() const
{
    switch (display) {
    case THelpBrowserFormDisplay::hbdContent:
        return WebBrowser;
    case THelpBrowserFormDisplay::hbdIndex:
        return WebBrowserIndex;
    case THelpBrowserFormDisplay::hbdSearch:
        break;
    }
    return searchForm ? searchForm->Browser : nullptr;
}

void THelpBrowserForm::BtnBackClick()
{
    // The cast tells the help's own browser control, with its own history calls, from a plain
    // QTextBrowser in the search form. With no browser both tests fail and the click does nothing;
    // the forward and refresh buttons work the same way.
    if (auto* browser = qobject_cast<TWebBrowserControl*>(ActiveBrowser()))
        browser->GoBack();
    else if (QTextBrowser* plain = ActiveBrowser())
        plain->backward();
}

void THelpBrowserForm::BtnForwardClick()
{
    if (auto* browser = qobject_cast<TWebBrowserControl*>(ActiveBrowser()))
        browser->GoForward();
    else if (QTextBrowser* plain = ActiveBrowser())
        plain->forward();
}

void THelpBrowserForm::BtnRefreshClick()
{
    if (auto* browser = qobject_cast<TWebBrowserControl*>(ActiveBrowser()))
        browser->Refresh();
    else if (QTextBrowser* plain = ActiveBrowser())
        plain->reload();
}

void THelpBrowserForm::BtnHomeClick()
{
    // The home page belongs to the content browser, so that page is brought to the front first.
    // The navigation below is still needed, since switching back does not reload content that is
    // already there.
    if (display != THelpBrowserFormDisplay::hbdContent)
        PageButtonClick(THelpBrowserFormDisplay::hbdContent);
    WebBrowser->Navigate(HelpAddressToUrl(HomeURL));
}

void THelpBrowserForm::BtnPrintClick()
{
    if (QTextBrowser* browser = ActiveBrowser())
        PrintWithDialog(browser);
}

void THelpBrowserForm::StatusText(const QString& aText)
{
    // An empty text means that there is nothing special to report, so the standing line of the
    // current page returns: its address, or nothing for the search.
    if (!aText.isEmpty()) {
        StatusBar->showMessage(aText);
        return;
    }
    switch (display) {
    case THelpBrowserFormDisplay::hbdContent:
        StatusBar->showMessage(URL);
        break;
    case THelpBrowserFormDisplay::hbdIndex:
        StatusBar->showMessage(IndexURL);
        break;
    case THelpBrowserFormDisplay::hbdSearch:
        StatusBar->clearMessage();
        break;
    }
}

void THelpBrowserForm::ContentNavigated(const QUrl& aAddress)
{
    // Follows every completed navigation, links and history steps included, so the status line and
    // the stay-on-top callback work with the page really shown.
    URL = HelpUrlToAddress(aAddress);
    StatusBar->showMessage(URL);
}

void THelpBrowserForm::keyPressEvent(QKeyEvent* aEvent)
{
    // QDialog would reject the dialog on a plain Escape. Ignoring the key leaves the decision to
    // the application's event filter, which closes help unless a drop-down or the help button has
    // a claim on the key.
    if (aEvent->key() == Qt::Key_Escape && aEvent->modifiers() == Qt::NoModifier)
        aEvent->ignore();
    else
        QDialog::keyPressEvent(aEvent);
}

void THelpBrowserForm::closeEvent(QCloseEvent* aEvent)
{
    // The base class goes first, because the close may be turned down; then neither the attribute
    // nor the notice may follow.
    QDialog::closeEvent(aEvent);
    if (!aEvent->isAccepted())
        return;
    // Qt looks at this attribute after the event has returned, so setting it here decides about
    // this very close. It is written both ways, since an earlier close may have left the other
    // value.
    setAttribute(Qt::WA_DeleteOnClose, closeAction == THelpCloseAction::Free);
    // The owner is told while the object still exists, and the action lets it know whether to drop
    // its pointer or keep the window for another showing.
    if (OnCloseNotify)
        OnCloseNotify(this, closeAction);
}
