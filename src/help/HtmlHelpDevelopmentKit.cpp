/*
 * Lets a help author browse the help pages in a modal dialog and store the chosen page under a
 * help key. EditLink looks up the key's stored page and queues Start, which opens that page or the
 * home page; each completed navigation refills the address label and both lists. OK builds the
 * page name from the label and the selected anchor and writes it to the user's context file.
 * HomeURL and SetContextFiles must be set before EditLink, because the help folder and the known
 * keys come from them.
 */
#include "help/HtmlHelpDevelopmentKit.h"

#include "controls/NamedComponent.h"
#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "help/HTMLscan.h"
#include "help/HtmlHelpBrowser.h"
#include "help/HtmlHelpContext.h"
#include "help/WebBrowserControl.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Marks the row of the shown page itself. It begins with the " = " that BeforeSeparator cuts at,
// so that row can be clicked like a link.
const QString SelfMark = QStringLiteral(" = SELF");

QString BeforeSeparator(const QString& aEntry)
{
    const qsizetype at = aEntry.indexOf(QLatin1String(" = "));
    return at < 0 ? aEntry : aEntry.left(at);
}

// Takes over a list that was created without a parent: the box becomes its owner and gives it the
// height the caption leaves.
QWidget* Labelled(QWidget* aParent, const char* aCaption, QWidget* aList)
{
    auto* box = new QWidget(aParent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QString::fromLatin1(aCaption), box));
    aList->setParent(box);
    layout->addWidget(aList, 1);
    return box;
}

}   // namespace

THtmlHelpDevelopmentKitForm::THtmlHelpDevelopmentKitForm(QWidget* aOwner) : QDialog(aOwner)
{
    setObjectName(QStringLiteral("HtmlHelpDevelopmentKitForm"));
    setWindowTitle(QStringLiteral("HTML Help - Context Development Kit"));
    HomeURL = QStringLiteral("index.htm");

    InfoPanel = NamedComponent(new QLabel(this), "InfoPanel");
    ContextPanel = NamedComponent(new QLabel(this), "ContextPanel");
    auto* splitter = new QSplitter(this);
    auto* left = new QSplitter(Qt::Vertical, splitter);
    LinksListBox = NamedComponent(new QListWidget, "LinksListBox");
    AnchorListBox = NamedComponent(new QListWidget, "AnchorListBox");
    left->addWidget(Labelled(left, "Available Links", LinksListBox));
    left->addWidget(Labelled(left, "Available Anchors", AnchorListBox));
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    const auto toolButton = [right](const char* aName, const char* aCaption, const char* aHint) {
        auto* b = NamedComponent(new TVclxToolBarButton(right), aName);
        b->setText(QString::fromLatin1(aCaption));
        b->setToolTip(QString::fromLatin1(aHint));
        return b;
    };
    BtnBack = toolButton("BtnBack", "<", "Back");
    BtnForward = toolButton("BtnForward", ">", "Forward");
    BtnHome = toolButton("BtnHome", "H", "Home");
    URLLabel = NamedComponent(new QLabel(right), "URLLabel");
    for (QWidget* w :
         {static_cast<QWidget*>(BtnBack), static_cast<QWidget*>(BtnForward), static_cast<QWidget*>(BtnHome)})
        top->addWidget(w);
    top->addWidget(URLLabel, 1);
    rightLayout->addLayout(top);
    Browser = NamedComponent(new TWebBrowserControl(right), "Browser");
    rightLayout->addWidget(Browser, 1);
    auto* bottom = new QHBoxLayout;
    const auto button = [right, bottom](const char* aName, const char* aCaption) {
        auto* b = NamedComponent(new TVclxButton(right), aName);
        b->setText(QString::fromLatin1(aCaption));
        bottom->addWidget(b);
        return b;
    };
    bottom->addStretch(1);
    BtnOk = button("BtnOk", "&Ok");
    BtnCancel = button("BtnCancel", "&Cancel");
    BtnDelete = button("BtnDelete", "&Delete");
    BtnCancel->SetCancel(true);
    BtnCancel->SetModalResult(mrCancel);
    rightLayout->addLayout(bottom);
    splitter->addWidget(right);
    // Index 1 is the browser side, since the left splitter was inserted first; extra width goes to
    // the page.
    splitter->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(InfoPanel);
    layout->addWidget(ContextPanel);
    layout->addWidget(splitter, 1);
    resize(900, 600);

    // Only pages inside the help folder can become a key's page.
    Browser->SetLinkPolicy([this](const QUrl& aTarget, const QUrl&) {
        // The folder is worked out on each request, since HomeURL can change after this
        // constructor has run. A web address is no local file and is refused.
        return aTarget.isLocalFile() && CheckedHelpPage(HelpFolder(), aTarget.toLocalFile())
                   ? TWebBrowserControl::TLinkAction::Show
                   : TWebBrowserControl::TLinkAction::Refuse;
    });
    connect(Browser, &TWebBrowserControl::NavigateComplete, this, &THtmlHelpDevelopmentKitForm::NavigateComplete);
    connect(LinksListBox, &QListWidget::itemClicked, this, &THtmlHelpDevelopmentKitForm::LinkClick);
    connect(LinksListBox, &QListWidget::itemActivated, this, &THtmlHelpDevelopmentKitForm::LinkClick);
    connect(BtnBack, &QPushButton::clicked, Browser, &TWebBrowserControl::GoBack);
    connect(BtnForward, &QPushButton::clicked, Browser, &TWebBrowserControl::GoForward);
    connect(BtnHome, &QPushButton::clicked, this, [this] { Browser->Navigate(HelpAddressToUrl(HomeURL)); });
    connect(BtnOk, &QPushButton::clicked, this, &THtmlHelpDevelopmentKitForm::BtnOkClick);
    connect(BtnDelete, &QPushButton::clicked, this, &THtmlHelpDevelopmentKitForm::BtnDeleteClick);
}

// Follows HomeURL: "/help/index.htm" gives "/help/", ready for a page name to be appended.
QString THtmlHelpDevelopmentKitForm::HelpFolder() const
{
    return QFileInfo(HelpAddressToUrl(HomeURL).toLocalFile()).absolutePath() + '/';
}

void THtmlHelpDevelopmentKitForm::SetContextFiles(const QString& aInstalledFile, const QString& aUserFile)
{
    installedFile = aInstalledFile;
    userFile = aUserFile;
    // Read here so that EditLink can tell a new key from a stored one.
    knownKeys = THelpContextFiles(installedFile, userFile).Keys();
}

bool THtmlHelpDevelopmentKitForm::EditLink(const QString& aKey)
{
    key = aKey;
    ContextPanel->setText(aKey);
    InfoPanel->clear();
    // A new key is remembered, so a second EditLink in the same dialog no longer calls it new.
    // Clearing both fields drops what an earlier key left behind.
    if (!knownKeys.contains(aKey, Qt::CaseInsensitive)) {
        knownKeys.append(aKey);
        InfoPanel->setText(QStringLiteral("new item"));
        storedPage.clear();
        storedUrl.clear();
    } else {
        storedPage = THelpContextFiles(installedFile, userFile).Page(aKey);
        storedUrl = storedPage.isEmpty() ? QString() : HelpFolder() + storedPage;
    }
    // Queued before exec, so Start runs inside the dialog's event loop, when the window is already
    // shown and can take the focus.
    QMetaObject::invokeMethod(this, &THtmlHelpDevelopmentKitForm::Start, Qt::QueuedConnection);
    return exec() == QDialog::Accepted;
}

void THtmlHelpDevelopmentKitForm::Start()
{
    // OK gets the focus only when the stored page really opened. Otherwise the home page appears
    // with the focus on Cancel, so a key press on the focused button does not store it.
    if (!storedUrl.isEmpty() && Browser->Navigate(HelpAddressToUrl(storedUrl)) && !Browser->LocationURL().isEmpty()) {
        BtnOk->setFocus();
        return;
    }
    Browser->Navigate(HelpAddressToUrl(HomeURL));
    BtnCancel->setFocus();
}

void THtmlHelpDevelopmentKitForm::NavigateComplete(const QUrl& aAddress)
{
    // The list stays silent until this method returns, so clearing, filling and selecting rows
    // does not look like a user's choice.
    const QSignalBlocker block(LinksListBox);
    URLLabel->setText(HelpUrlToAddress(aAddress));
    const QString page = aAddress.toLocalFile();
    const QString fileName =
        QFileInfo(page).fileName() + (aAddress.hasFragment() ? '#' + aAddress.fragment() : QString());

    std::vector<std::string> anchors;
    CollectAnchors(anchors, page.toStdString());
    // Emptying the list also drops the old page's anchor, which ChosenPage would otherwise attach
    // to the new page.
    AnchorListBox->clear();
    for (const std::string& a : anchors)
        AnchorListBox->addItem(QString::fromStdString(a));

    std::vector<std::string> links;
    CollectLinks(links, page.toStdString(), "helpindex.htm", false, false);
    QStringList entries;
    for (const std::string& link : links) {
        // The part after the separator goes first, so that BeforeSeparator can get the link's
        // target back from the row. Links without a separator are left out.
        const size_t separator = link.find(LinkSeparator);
        if (separator != std::string::npos)
            entries.append(QString::fromStdString(link.substr(separator + 1)) + " = " +
                           QString::fromStdString(link.substr(0, separator)));
    }
    entries.append(QFileInfo(page).fileName() + SelfMark);
    entries.sort(Qt::CaseInsensitive);
    LinksListBox->clear();
    LinksListBox->addItems(entries);
    for (int i = 0; i < LinksListBox->count(); ++i) {
        // fileName carries the anchor, so at "use.htm#top" the row for plain "use.htm" does not
        // match; without an exact match no row is selected.
        if (BeforeSeparator(LinksListBox->item(i)->text()) == fileName) {
            LinksListBox->setCurrentRow(i);
            break;
        }
    }
}

void THtmlHelpDevelopmentKitForm::LinkClick()
{
    if (const QListWidgetItem* item = LinksListBox->currentItem())
        Browser->Navigate(HelpAddressToUrl(HelpFolder() + BeforeSeparator(item->text())));
}

QString THtmlHelpDevelopmentKitForm::ChosenPage() const
{
    QString page = URLLabel->text();
    // A row can be current without being selected, so both are checked. With the label at
    // "/help/use.htm#top" and the anchor "notes" selected, the old anchor is cut off and the
    // result is "use.htm#notes".
    if (const QListWidgetItem* anchor = AnchorListBox->currentItem(); anchor && anchor->isSelected())
        page = page.left(page.indexOf('#') < 0 ? page.size() : page.indexOf('#')) + '#' + anchor->text();
    return page.mid(page.lastIndexOf('/') + 1);
}

void THtmlHelpDevelopmentKitForm::BtnOkClick()
{
    const QString page = ChosenPage();
    // An unchanged page closes the dialog without a question. No also closes it as accepted but
    // writes nothing, while Cancel or a failed write leaves it open.
    if (page != storedPage) {
        const auto answer = QMessageBox::question(this, windowTitle() + " - Save Link",
                                                  "Save modified link \"" + key + " -> " + page + "\" ?",
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes && !THelpContextFiles(installedFile, userFile).Write(key, page)) {
            QMessageBox::critical(this, windowTitle(), "The context file " + userFile + " cannot be written.");
            return;
        }
    }
    accept();
}

void THtmlHelpDevelopmentKitForm::BtnDeleteClick()
{
    const auto answer = QMessageBox::question(this, windowTitle() + " - Delete Link",
                                              "Delete link \"" + key + " -> " + storedPage + "\" ?",
                                              QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    if (!THelpContextFiles(installedFile, userFile).Delete(key)) {
        QMessageBox::critical(this, windowTitle(), "The context file " + userFile + " cannot be written.");
        return;
    }
    // Ends as rejected, so EditLink returns false and the help request stops instead of looking up
    // the key whose page was just removed.
    reject();
}
