/*
 * Loads pages into a text browser and keeps its own history. Navigate and LinkClicked ask the link
 * policy first; back, forward and refresh go directly to Start with an entry of the history. Start
 * ends a running request and then jumps within the page, shows a generated page, reads a file or
 * sends a request that RemoteFinished completes. A load that succeeds ends in Completed, the one
 * place that changes the history, so one that fails leaves it alone. reply marks the request that
 * counts, and remotePage tells loadResource to hand out nothing.
 */
#include "help/WebBrowserControl.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringDecoder>

namespace {

// A page larger than this is not a page this control can show.
constexpr qint64 MaxPageBytes = 16 * 1024 * 1024;

bool IsWebScheme(const QUrl& aUrl)
{
    return aUrl.scheme() == QLatin1String("http") || aUrl.scheme() == QLatin1String("https");
}

QUrl WithoutFragment(const QUrl& aUrl) { return aUrl.adjusted(QUrl::RemoveFragment); }

QString DecodePage(const QByteArray& aBytes, const QByteArray& aContentType)
{
    std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForHtml(aBytes);
    if (!encoding) {
        const qsizetype at = aContentType.indexOf("charset=");
        if (at >= 0)
            encoding = QStringConverter::encodingForName(aContentType.mid(at + 8).trimmed().constData());
    }
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return decoder.decode(aBytes);
}

}   // namespace

TWebBrowserControl::TWebBrowserControl(QWidget* aOwner) : QTextBrowser(aOwner), network(new QNetworkAccessManager(this))
{
    // The base class would follow links itself; with this off it only reports the click, and
    // LinkClicked asks the policy.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    connect(this, &QTextBrowser::anchorClicked, this, &TWebBrowserControl::LinkClicked);
    connect(this, qOverload<const QUrl&>(&QTextBrowser::highlighted), this,
            [this](const QUrl& aLink) { emit StatusTextChange(aLink.toString()); });
}

TWebBrowserControl::~TWebBrowserControl()
{
    if (reply)
        reply->abort();
}

TWebBrowserControl::TLinkAction TWebBrowserControl::DefaultLinkPolicy(const QUrl& aTarget, const QUrl& aFrom)
{
    if (IsWebScheme(aTarget) || aTarget.scheme() == GeneratedScheme())
        return TLinkAction::Show;
    // An empty aFrom stands for an address typed or set by code. A file link on an http page or on
    // a generated page falls through to the refusal.
    if (aTarget.isLocalFile() && (aFrom.isEmpty() || aFrom.isLocalFile()))
        return TLinkAction::Show;
    return TLinkAction::Refuse;
}

bool TWebBrowserControl::Navigate(const QUrl& aUrl)
{
    switch (linkPolicy(aUrl, QUrl())) {
    case TLinkAction::Show:
        // True means only that the address was accepted: a missing file or a failed request is
        // still reported through NavigateError.
        Start({aUrl, -1});
        return true;
    case TLinkAction::OpenOutside:
        QDesktopServices::openUrl(aUrl);
        return true;
    case TLinkAction::Refuse:
        break;
    }
    emit NavigateError(aUrl, tr("This address is not shown here."));
    return false;
}

void TWebBrowserControl::LinkClicked(const QUrl& aLink)
{
    const QUrl from = LocationURL();
    const QUrl target = from.resolved(aLink);
    switch (linkPolicy(target, from)) {
    case TLinkAction::Show:
        Start({target, -1});
        break;
    case TLinkAction::OpenOutside:
        QDesktopServices::openUrl(target);
        break;
    case TLinkAction::Refuse:
        emit NavigateError(target, tr("This address is not shown here."));
        break;
    }
}

void TWebBrowserControl::GoBack()
{
    // historyPos stays put until Completed: going back from entry 2 asks for entry 1, and if that
    // fails the position is still 2.
    if (historyPos > 0)
        Start({history[size_t(historyPos - 1)], historyPos - 1});
}

void TWebBrowserControl::GoForward()
{
    if (historyPos >= 0 && size_t(historyPos + 1) < history.size())
        Start({history[size_t(historyPos + 1)], historyPos + 1});
}

void TWebBrowserControl::Refresh()
{
    if (historyPos >= 0)
        Start({history[size_t(historyPos)], historyPos});
}

void TWebBrowserControl::Stop()
{
    if (!reply)
        return;
    QNetworkReply* r = reply;
    // Cleared before abort, because abort makes the reply emit finished, and RemoteFinished then
    // sees a reply that no longer counts and returns.
    reply = nullptr;
    r->abort();
    r->deleteLater();
    emit ProgressChange(-1, 0);
}

void PrintWithDialog(QTextBrowser* aBrowser)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, aBrowser);
    if (dialog.exec() == QDialog::Accepted)
        aBrowser->print(&printer);
}

void TWebBrowserControl::SetGeneratedPage(const QUrl& aAddress, const QString& aHtml)
{
    // Stored without its fragment, so one page serves links to each of its anchors; a second page
    // under the same address replaces the first. The display changes only on navigation.
    generatedPages[WithoutFragment(aAddress).toString()] = aHtml;
}

void TWebBrowserControl::Start(const TTarget& aTarget)
{
    Stop();
    // Going from page#a to page#b only scrolls. Refresh asks for the current index, which rules
    // this out and loads the page again.
    const bool samePage = historyPos >= 0 && aTarget.HistoryIndex != historyPos &&
                          WithoutFragment(aTarget.Url) == WithoutFragment(LocationURL());
    if (samePage) {
        scrollToAnchor(aTarget.Url.fragment());
        Completed(aTarget);
    } else if (const auto page = generatedPages.find(WithoutFragment(aTarget.Url).toString());
               page != generatedPages.end()) {
        remotePage = false;
        ShowText(aTarget.Url, page->second, true);
        Completed(aTarget);
    } else if (aTarget.Url.isLocalFile()) {
        LoadLocal(aTarget);
    } else if (IsWebScheme(aTarget.Url)) {
        QNetworkRequest request(aTarget.Url);
        reply = network->get(request);
        QNetworkReply* r = reply;
        // Progress from every arrival of data: Qt's own progress signal holds back early parts.
        connect(r, &QNetworkReply::readyRead, this, [this, r] {
            if (r != reply)
                return;
            // Nothing is read from the reply before it finishes, so the bytes waiting are all the
            // bytes received so far.
            const qint64 received = r->bytesAvailable();
            if (received > MaxPageBytes) {
                r->abort();   // finished follows with the error
                return;
            }
            const QVariant total = r->header(QNetworkRequest::ContentLengthHeader);
            emit ProgressChange(received, total.isValid() ? total.toLongLong() : 0);
        });
        connect(r, &QNetworkReply::finished, this, [this, r, aTarget] { RemoteFinished(r, aTarget); });
    } else {
        emit NavigateError(aTarget.Url, tr("This address is not shown here."));
    }
}

void TWebBrowserControl::LoadLocal(const TTarget& aTarget)
{
    const QFileInfo file(aTarget.Url.toLocalFile());
    if (!file.isFile() || !file.isReadable()) {
        emit NavigateError(aTarget.Url, tr("The page %1 cannot be read.").arg(file.filePath()));
        return;
    }
    // Set before setSource, which fetches the page itself through loadResource and would get
    // nothing while this is true.
    remotePage = false;
    // The same file again (refresh) is read anew.
    if (WithoutFragment(source()) == WithoutFragment(aTarget.Url))
        setSource(QUrl());
    setSource(aTarget.Url);
    clearHistory();   // the history that counts is this control's own
    Completed(aTarget);
}

void TWebBrowserControl::RemoteFinished(QNetworkReply* aReply, const TTarget& aTarget)
{
    // deleteLater, as the reply is still emitting the signal that led here.
    aReply->deleteLater();
    if (aReply != reply)
        return;   // stopped, or replaced by a newer request
    reply = nullptr;
    emit ProgressChange(-1, 0);
    if (aReply->error() != QNetworkReply::NoError) {
        emit NavigateError(aTarget.Url, aReply->errorString());
        return;
    }
    const QByteArray type = aReply->header(QNetworkRequest::ContentTypeHeader).toByteArray().toLower();
    // A reply without a type counts as HTML; matching only the start lets a charset follow the
    // type.
    const bool html = type.isEmpty() || type.startsWith("text/html") || type.startsWith("application/xhtml");
    if (!html && !type.startsWith("text/plain")) {
        emit NavigateError(aTarget.Url,
                           tr("%1 is not a page (%2).").arg(aTarget.Url.toString(), QString::fromLatin1(type)));
        return;
    }
    // The address after redirections, with the fragment that was asked for.
    QUrl address = aReply->url();
    address.setFragment(aTarget.Url.fragment());
    remotePage = true;
    ShowText(address, DecodePage(aReply->readAll(), type), html);
    Completed({address, aTarget.HistoryIndex});
}

void TWebBrowserControl::ShowText(const QUrl& aAddress, const QString& aText, bool aHtml)
{
    if (aHtml)
        setHtml(aText);
    else
        setPlainText(aText);
    document()->setBaseUrl(WithoutFragment(aAddress));
    if (aAddress.hasFragment())
        scrollToAnchor(aAddress.fragment());
}

void TWebBrowserControl::Completed(const TTarget& aTarget)
{
    if (aTarget.HistoryIndex >= 0) {
        historyPos = aTarget.HistoryIndex;
        history[size_t(historyPos)] = aTarget.Url;
    } else {
        // A new page drops the entries ahead of the current one: with five entries and historyPos
        // 2, three are kept, the new one becomes index 3 and the size 4. On the first page
        // historyPos is -1 and the list is cut to none.
        history.resize(size_t(historyPos + 1));
        history.push_back(aTarget.Url);
        historyPos = int(history.size()) - 1;
    }
    // Sent last, so a receiver already reads the new address from LocationURL.
    emit NavigateComplete(aTarget.Url);
}

QVariant TWebBrowserControl::loadResource(int aType, const QUrl& aName)
{
    if (remotePage)
        return {};
    // A relative name is completed from source(); what does not end up as a local file gives an
    // empty result.
    const QUrl resolved = WithoutFragment(source()).resolved(aName);
    if (!resolved.isLocalFile())
        return {};
    return QTextBrowser::loadResource(aType, resolved);
}
