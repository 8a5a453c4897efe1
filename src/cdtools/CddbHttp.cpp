/*
 * Sends one CDDB command at a time as an HTTP GET and turns the reply into match lines or a disc
 * entry. CddbQuery and CddbRead clear the old results and pass their command to CddbFetch, which
 * starts the transfer; ReplyData gathers the body, and ReplyFinished parses it and emits Finished.
 * The reply pointer doubles as the busy flag and is cleared before Finished, so a slot may start
 * the next request from there.
 */
#include "cdtools/CddbHttp.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

namespace {

// A public CDDB server that answers the protocol's HTTP form.
constexpr const char* DefaultCddbUrl = "http://gnudb.gnudb.org/~cddb/cddb.cgi";

}   // namespace

TCDDBhttp::TCDDBhttp(QObject* aOwner)
    : QObject(aOwner), URL(QString::fromLatin1(DefaultCddbUrl)), network(new QNetworkAccessManager(this))
{
}

TCDDBhttp::~TCDDBhttp()
{
    // No Finished from an object that is going.
    if (reply) {
        // Disconnecting comes first because abort emits finished, which would still run
        // ReplyFinished.
        reply->disconnect(this);
        reply->abort();
    }
}

bool TCDDBhttp::CddbQuery(int aTrackCount, std::span<const int> aOffsets, bool aIgnoreDiscId, int aLeadOut)
{
    // Tested before the clearing, so a call made during a transfer leaves the results alone. A
    // refusal by CddbFetch comes after they are cleared.
    if (Running())
        return false;
    document.clear();
    items.clear();
    return CddbFetch(CddbQueryCommand(aTrackCount, aOffsets, aIgnoreDiscId, aLeadOut), TCommand::Query);
}

bool TCDDBhttp::CddbRead(const QString& aCategory, const QString& aDiscId)
{
    if (Running())
        return false;
    document.clear();
    info.Clear();
    return CddbFetch(CddbReadCommand(aCategory.toStdString(), aDiscId.toStdString()), TCommand::Read);
}

void TCDDBhttp::CddbAbort()
{
    if (reply)
        reply->abort();
}

bool TCDDBhttp::CddbFetch(const std::string& aCommand, TCommand aKind)
{
    const QUrl base(URL, QUrl::StrictMode);
    const QString scheme = base.scheme().toLower();
    // An empty command is how the command builders report refused arguments.
    if (aCommand.empty() || !base.isValid() || base.host().isEmpty() || (scheme != "http" && scheme != "https"))
        return false;
    const TCddbGreeting greeting{UserName.toStdString(), HostName.toStdString(), ClientName.toStdString(),
                                 ClientVersion.toStdString(), ProtocolLevel};
    const QUrl url = QUrl::fromEncoded(base.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment) + "?" +
                                           QByteArray::fromStdString(aCommand + CddbGreetingText(greeting)),
                                       QUrl::StrictMode);
    network->setProxy(Proxy.trimmed().isEmpty()
                          ? QNetworkProxy(QNetworkProxy::NoProxy)
                          : QNetworkProxy(QNetworkProxy::HttpProxy, Proxy.trimmed(), quint16(ProxyPort)));
    QNetworkRequest request(url);
    // The transfer itself stops once no data has come for that long: a stalled server would
    // otherwise keep the connection open after the caller has been told the request failed.
    request.setTransferTimeout(std::max(Timeout, 0));
    command = aKind;
    // ProtocolLevel may be changed during the transfer, but the reply must be decoded at the level
    // it was asked for.
    replyLevel = ProtocolLevel;
    body.clear();
    tooLarge = false;
    reply = network->get(request);
    connect(reply, &QNetworkReply::readyRead, this, &TCDDBhttp::ReplyData);
    connect(reply, &QNetworkReply::finished, this, &TCDDBhttp::ReplyFinished);
    return true;
}

void TCDDBhttp::ReplyData()
{
    body += reply->readAll();
    if (body.size() > MaxReplyBytes) {
        // Set before abort, which runs ReplyFinished before it returns; after that reply is null
        // and body is empty.
        tooLarge = true;
        reply->abort();   // finishes the reply at once
    }
}

void TCDDBhttp::ReplyFinished()
{
    QNetworkReply* const done = reply;
    reply = nullptr;
    // This runs inside a signal of the reply, so the object may only be deleted later.
    done->deleteLater();
    bool received = false;
    if (done->error() == QNetworkReply::NoError && !tooLarge) {
        body += done->readAll();
        // The bytes just read did not pass through ReplyData, so the size is tested again.
        received = !body.isEmpty() && body.size() <= MaxReplyBytes;
    }
    if (received) {
        const std::string text = CddbReplyText(body, replyLevel);
        document = CddbDocumentLines(text);
        // True means a whole reply, not a match: a query answered with status 403 gives true and
        // no items.
        received = command == TCommand::Query ? CddbQueryItems(document, items) : CddbReadInfo(text, info);
    }
    body.clear();
    emit Finished(received);
}
