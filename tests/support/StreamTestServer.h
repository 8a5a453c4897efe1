#pragma once
// A small HTTP server on the loopback for the tests of HTTP clients (streams, CDDB): it serves
// one body to every request, a piece at a time, with or without its length, and can hold back
// the rest or cut the connection midway; given a certificate and its key it speaks HTTPS. It runs
// on the test's thread: the test lets events run while it waits.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpServer>

#include <cstdint>
#include <memory>

struct TStreamServe {
    QByteArray Body;
    bool AnnounceLength = true;   // else the body goes out in chunks and its end is the last chunk
    int Status = 200;
    int64_t HoldAfter = -1;      // send no byte past this until Release; -1: no hold
    int64_t CutAfter = -1;       // drop the connection after this many bytes; -1: never
    int64_t PieceBytes = 2048;   // sent per tick of 2 ms
    // PEM files of the server's certificate and private key: HTTPS; none: plain HTTP.
    QString TlsCertificate = {}, TlsKey = {};
    // A status line of a stream server's own ("ICY 200 OK") in place of the HTTP one: the body
    // then goes out as it is, without length or chunks, up to the close.
    QByteArray StatusLine = {};
};

class TStreamTestServer : public QObject {
public:
    explicit TStreamTestServer(TStreamServe aServe);

    QString Url(const QString& aScheme = QStringLiteral("http")) const;
    void Release();
    // The target (path and query, as sent) of every request so far.
    const QList<QByteArray>& Requests() const { return requests; }

    // An address on the loopback where nothing listens.
    static QString RefusingUrl();

private:
    void Serve(class QTcpSocket* aSocket);

    TStreamServe serve;
    std::unique_ptr<QTcpServer> server;
    bool released = false;
    QList<QByteArray> requests;
};
