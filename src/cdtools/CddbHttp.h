#pragma once
// Looks up audio CDs in a CDDB database over HTTP: one GET per command, the command and the
// greeting in the query string. Requests run on the window thread's event loop: a query or a
// read starts the request and returns, and Finished tells how it ended. One request at a time.
#include "cdtools/CddbHttpInfo.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <span>
#include <string>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

class TCDDBhttp : public QObject {
    Q_OBJECT
public:
    // A reply larger than this is no CDDB reply; the transfer stops.
    static constexpr qint64 MaxReplyBytes = 1 << 20;

    explicit TCDDBhttp(QObject* aOwner = nullptr);
    ~TCDDBhttp() override;

    // The settings of the next request.
    QString URL;     // the server's script; the command's query string is appended
    QString Proxy;   // HTTP proxy host; empty: none
    int ProxyPort = 80;
    QString UserName = QStringLiteral("user");   // the greeting's four words
    QString HostName = QStringLiteral("localhost");
    QString ClientName = QStringLiteral("cda");
    QString ClientVersion = QStringLiteral("1.0");
    int ProtocolLevel = 1;   // replies are UTF-8 from level 6 on, Latin-1 below
    int Timeout = 30000;     // ms a request may go without any reply data

    // The matches of the last query, one line each.
    const std::vector<std::string>& Items() const { return items; }
    // Every line of the last reply.
    const std::vector<std::string>& Document() const { return document; }
    // The entry of the last read.
    const TCDDBhttpInfo& Info() const { return info; }
    bool Running() const { return reply != nullptr; }

    // Each starts a request and returns true when it is on its way; Finished follows. False,
    // with nothing sent and no Finished, when a request runs already, the URL is no HTTP
    // address, or the arguments are refused (see CddbQueryCommand and CddbReadCommand).
    bool CddbQuery(int aTrackCount, std::span<const int> aOffsets, bool aIgnoreDiscId, int aLeadOut);
    bool CddbRead(const QString& aCategory, const QString& aDiscId);
    // Stops the running request, which then finishes with False.
    void CddbAbort();

signals:
    // True when a whole reply arrived (Items or Info hold what it said); False after a refused
    // connection, an HTTP error, a time-out, an abort, or a reply that is cut or too large.
    void Finished(bool aReceived);

private:
    enum class TCommand { Query, Read };
    bool CddbFetch(const std::string& aCommand, TCommand aKind);
    void ReplyData();
    void ReplyFinished();

    QNetworkAccessManager* network;
    QNetworkReply* reply = nullptr;
    TCommand command = TCommand::Query;
    int replyLevel = 1;   // the protocol level the running request asked for
    QByteArray body;
    bool tooLarge = false;
    std::vector<std::string> items;
    std::vector<std::string> document;
    TCDDBhttpInfo info;
};
