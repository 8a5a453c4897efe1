/*
 * Puts an address bar and a status bar around a TWebBrowserControl. Back, forward, stop and
 * refresh go straight to the control, while typed or picked addresses pass through Go. The control
 * answers with signals: NavigateComplete brings the address list and the box up to date, and
 * progress, link and error texts share the status bar, where the latest one replaces the one
 * before. The first page is asked for by Started, after the form is shown, so HomeURL has to be
 * set by then.
 */
#include "help/SimpleWebBrowser.h"

#include "controls/NamedComponent.h"
#include "controls/VclxToolBarButton.h"
#include "help/WebBrowserControl.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QVBoxLayout>

QString ProgressStatusText(qint64 aProgress, qint64 aProgressMax)
{
    // The control sends -1 and 0 when a load ends, which blanks the message; a maximum of 0 also
    // stands for an unknown length and must not be divided by. 512 of 2048 bytes gives "25.00".
    if (aProgress == -1 || aProgressMax == 0)
        return {};
    return QString::number(double(aProgress) * 100.0 / double(aProgressMax), 'f', 2);
}

namespace {

TVclxToolBarButton* ToolButton(QWidget* aParent, const char* aName, const char* aCaption, const char* aHint)
{
    auto* b = NamedComponent(new TVclxToolBarButton(aParent), aName);
    b->setText(QString::fromLatin1(aCaption));
    b->setToolTip(QString::fromLatin1(aHint));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}   // namespace

TSimpleWebBrowserForm::TSimpleWebBrowserForm(QWidget* aOwner) : QDialog(aOwner)
{
    setObjectName(QStringLiteral("SimpleWebBrowserForm"));
    setWindowTitle(QStringLiteral("Internet-Browser"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    move(0, 0);

    CtrlPanel = NamedComponent(new QWidget(this), "CtrlPanel");
    auto* bar = new QHBoxLayout(CtrlPanel);
    bar->setContentsMargins(2, 2, 2, 2);
    URLLabel = NamedComponent(new QLabel(QStringLiteral("URL:"), CtrlPanel), "URLLabel");
    BtnBack = ToolButton(CtrlPanel, "BtnBack", "<", "Back");
    BtnForward = ToolButton(CtrlPanel, "BtnForward", ">", "Forward");
    BtnStop = ToolButton(CtrlPanel, "BtnStop", "X", "Stop");
    BtnHome = ToolButton(CtrlPanel, "BtnHome", "H", "Home");
    BtnRefresh = ToolButton(CtrlPanel, "BtnRefresh", "R", "Refresh");
    URLComboBox = NamedComponent(new QComboBox(CtrlPanel), "URLComboBox");
    URLComboBox->setEditable(true);
    // Typed text is not added by the box itself; an address enters the list in Started or when its
    // page arrives.
    URLComboBox->setInsertPolicy(QComboBox::NoInsert);
    for (QWidget* w :
         {static_cast<QWidget*>(URLLabel), static_cast<QWidget*>(BtnBack), static_cast<QWidget*>(BtnForward),
          static_cast<QWidget*>(BtnStop), static_cast<QWidget*>(BtnHome), static_cast<QWidget*>(BtnRefresh)})
        bar->addWidget(w);
    bar->addWidget(URLComboBox, 1);

    NavigatorPanel = NamedComponent(new QWidget(this), "NavigatorPanel");
    auto* nav = new QVBoxLayout(NavigatorPanel);
    nav->setContentsMargins(0, 0, 0, 0);
    WebBrowser = NamedComponent(new TWebBrowserControl(NavigatorPanel), "WebBrowser");
    nav->addWidget(WebBrowser);
    StatusBar = NamedComponent(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CtrlPanel);
    layout->addWidget(NavigatorPanel, 1);
    layout->addWidget(StatusBar);
    resize(800, 600);

    connect(BtnBack, &QPushButton::clicked, WebBrowser, &TWebBrowserControl::GoBack);
    connect(BtnForward, &QPushButton::clicked, WebBrowser, &TWebBrowserControl::GoForward);
    connect(BtnStop, &QPushButton::clicked, WebBrowser, &TWebBrowserControl::Stop);
    connect(BtnRefresh, &QPushButton::clicked, WebBrowser, &TWebBrowserControl::Refresh);
    connect(BtnHome, &QPushButton::clicked, this, &TSimpleWebBrowserForm::BtnHomeClick);
    // Enter in the box goes to the typed text, a click in the list to the chosen entry.
    connect(URLComboBox->lineEdit(), &QLineEdit::returnPressed, this, [this] { Go(URLComboBox->currentText()); });
    connect(URLComboBox, qOverload<int>(&QComboBox::activated), this,
            [this](int aIndex) { Go(URLComboBox->itemText(aIndex)); });
    connect(WebBrowser, &TWebBrowserControl::NavigateComplete, this, &TSimpleWebBrowserForm::NavigateComplete);
    connect(WebBrowser, &TWebBrowserControl::ProgressChange, this,
            [this](qint64 aProgress, qint64 aMax) { StatusBar->showMessage(ProgressStatusText(aProgress, aMax)); });
    connect(WebBrowser, &TWebBrowserControl::StatusTextChange, StatusBar,
            [this](const QString& aText) { StatusBar->showMessage(aText); });
    connect(WebBrowser, &TWebBrowserControl::NavigateError, this,
            [this](const QUrl&, const QString& aReason) { StatusBar->showMessage(aReason); });
}

void TSimpleWebBrowserForm::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    // Queued, so the form finishes showing before the first page starts to load.
    QMetaObject::invokeMethod(this, &TSimpleWebBrowserForm::Started, Qt::QueuedConnection);
}

void TSimpleWebBrowserForm::Started()
{
    if (HomeURL.isEmpty())
        return;
    URLComboBox->addItem(HomeURL);
    URLComboBox->setEditText(HomeURL);
    WebBrowser->Navigate(QUrl::fromUserInput(HomeURL));
}

void TSimpleWebBrowserForm::Go(const QString& aAddress)
{
    // Enter on a text that matches an entry of the list reaches here twice.
    if (WebBrowser->Busy() && aAddress.compare(goingTo, Qt::CaseInsensitive) == 0)
        return;
    // Remembered before Navigate, so that a second call finds the address while the request is
    // still running.
    goingTo = aAddress;
    WebBrowser->Navigate(QUrl::fromUserInput(aAddress));
    WebBrowser->setFocus();
}

void TSimpleWebBrowserForm::BtnHomeClick()
{
    // Without a HomeURL the button goes to the web server on this machine.
    WebBrowser->Navigate(QUrl::fromUserInput(HomeURL.isEmpty() ? QStringLiteral("http://127.0.0.1/") : HomeURL));
}

void TSimpleWebBrowserForm::NavigateComplete(const QUrl& aAddress)
{
    const QString address = aAddress.toString();
    // The comparison ignores letter case, and an address already listed keeps its place. With 20
    // entries a new one makes 21, and the entry at the top, the one added first, is dropped.
    if (URLComboBox->findText(address, Qt::MatchFixedString) < 0) {
        URLComboBox->addItem(address);
        if (URLComboBox->count() > MaxAddresses)
            URLComboBox->removeItem(0);
    }
    StatusBar->showMessage(address);
    // Written last, since adding or removing entries can change the text in the box.
    URLComboBox->setEditText(address);
}

void TSimpleWebBrowserForm::closeEvent(QCloseEvent* aEvent)
{
    // QDialog decides first whether the form may close; a refused close does not reach the
    // callback. The callback comes last, so nothing here uses the form after it.
    QDialog::closeEvent(aEvent);
    if (aEvent->isAccepted() && OnCloseNotify)
        OnCloseNotify(this);
}
