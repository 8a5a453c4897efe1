/*
 * Serves one configured answer to each local connection, over plain HTTP or TLS, at a pace and
 * with interruptions the test chooses. A connection gets its own timer and progress; once the
 * blank line ending the request has arrived, the headers go out and the timer sends the body piece
 * by piece. This all runs in event loop callbacks, and one release flag frees all held
 * connections.
 */
#include "support/StreamTestServer.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// One piece per tick, so that a stream arrives over many reads.
constexpr int TickMs = 2;

}   // namespace

namespace {

QByteArray ReadPem(const QString& aFile)
{
    QFile file(aFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}   // namespace

TStreamTestServer::TStreamTestServer(TStreamServe aServe) : serve(std::move(aServe))
{
    if (serve.TlsCertificate.isEmpty()) {
        server = std::make_unique<QTcpServer>();
    } else {
        auto tls = std::make_unique<QSslServer>();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(ReadPem(serve.TlsCertificate)));
        config.setPrivateKey(QSslKey(ReadPem(serve.TlsKey), QSsl::Rsa));
        config.setPeerVerifyMode(QSslSocket::VerifyNone);   // the clients show no certificate
        tls->setSslConfiguration(config);
        server = std::move(tls);
    }
    // No port is given, so the system picks a free one, which Url() reads back.
    server->listen(QHostAddress::LocalHost);
    // A connection is pending once it is ready to carry the request: with HTTPS, after the handshake.
    connect(server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = server->nextPendingConnection())
            Serve(socket);
    });
}

QString TStreamTestServer::Url(const QString& aScheme) const
{
    return QStringLiteral("%1://127.0.0.1:%2/stream.mp3").arg(aScheme).arg(server->serverPort());
}

// Held connections keep ticking, so they go on at their next tick; later connections are not held
// at all.
void TStreamTestServer::Release() { released = true; }

QString TStreamTestServer::RefusingUrl()
{
    // Listening and closing at once yields a port on which nothing listens, so connections are
    // refused as long as nobody else takes it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/stream.mp3").arg(port);
}

void TStreamTestServer::Serve(QTcpSocket* aSocket)
{
    // The socket belongs to the server; the state of its answer to the timer, which goes with it.
    auto* timer = new QTimer(aSocket);
    // The callbacks below outlive this call and are copied into their connections, so their common
    // state lives on the heap.
    auto request = std::make_shared<QByteArray>();
    auto sent = std::make_shared<int64_t>(-1);   // -1: the request has not been read yet
    connect(aSocket, &QTcpSocket::disconnected, aSocket, &QObject::deleteLater);
    const auto readRequest = [=, this] {
        request->append(aSocket->readAll());
        // The request may come in parts; once the answer has begun, further bytes get no second
        // one.
        if (*sent >= 0 || !request->contains("\r\n\r\n"))
            return;
        // "GET /stream.mp3 HTTP/1.1" is noted as "/stream.mp3".
        requests.append(request->left(request->indexOf("\r\n")).split(' ').value(1));
        QByteArray head = serve.StatusLine.isEmpty() ? "HTTP/1.1 " + QByteArray::number(serve.Status) +
                                                           (serve.Status == 200 ? " OK" : " Not Found")
                                                     : serve.StatusLine;
        head += "\r\nContent-Type: audio/mpeg\r\n";
        // A custom status line brings neither length nor chunks: the closing connection ends its
        // body.
        if (serve.StatusLine.isEmpty())
            head += serve.AnnounceLength ? "Content-Length: " + QByteArray::number(serve.Body.size()) + "\r\n"
                                         : QByteArray("Transfer-Encoding: chunked\r\n");
        aSocket->write(head + "Connection: close\r\n\r\n");
        *sent = 0;
        timer->start(TickMs);
    };
    connect(aSocket, &QTcpSocket::readyRead, aSocket, readRequest);
    // Over HTTPS the request can have come with the end of the handshake, before this socket was
    // handed over.
    if (aSocket->bytesAvailable() > 0)
        readRequest();
    connect(timer, &QTimer::timeout, aSocket, [=, this] {
        // A negative HoldAfter or CutAfter sets no limit. With 1000 bytes, pieces of 150, a hold
        // at 400 and a cut at 600, the ticks send 150, 150 and 100, then idle until the release,
        // then send 150 and 50 and abort.
        const int64_t size = serve.Body.size();
        int64_t limit = size;
        if (!released && serve.HoldAfter >= 0)
            limit = std::min(limit, serve.HoldAfter);
        if (serve.CutAfter >= 0)
            limit = std::min(limit, serve.CutAfter);
        const int64_t count = std::min(serve.PieceBytes, limit - *sent);
        if (count > 0) {
            const QByteArray piece = serve.Body.mid(*sent, count);
            const bool chunked = !serve.AnnounceLength && serve.StatusLine.isEmpty();
            // Chunk sizes are hexadecimal: a piece of 150 bytes is announced as 96.
            aSocket->write(chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece);
            *sent += count;
            return;
        }
        // Tested before the full size, so a cut exactly at the end still aborts.
        if (*sent == serve.CutAfter) {
            timer->stop();
            aSocket->abort();
        } else if (*sent == size) {
            timer->stop();
            if (!serve.AnnounceLength && serve.StatusLine.isEmpty())
                aSocket->write("0\r\n\r\n");
            // Unlike abort(), this lets pending bytes go out before closing.
            aSocket->disconnectFromHost();
        }
    });
}
