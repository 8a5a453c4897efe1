/*
 * Speaks just enough HTTP over a TCP or TLS socket to fetch one body. The constructor connects,
 * Connected sends the request, and ReadyRead collects the head until it is whole, then passes body
 * bytes straight on. Disconnected decides whether the body was complete. The ended flag marks that
 * Finished or Failed has been told, and the later steps stop on it.
 */
#include "streamreader/IcyStreamRequest.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace {

// A head this long without its end is no answer of a stream server.
constexpr qsizetype MaxHeadBytes = 64 * 1024;

}   // namespace

TIcyStreamRequest::TIcyStreamRequest(const QUrl& aUrl, THandlers aHandlers) : url(aUrl), handlers(std::move(aHandlers))
{
    const bool tls = url.scheme() == QLatin1String("https");
    if (tls) {
        auto secure = std::make_unique<QSslSocket>();
        connect(secure.get(), &QSslSocket::encrypted, this, &TIcyStreamRequest::Connected);
        secure->connectToHostEncrypted(url.host(), quint16(url.port(443)));
        socket = std::move(secure);
    } else {
        socket = std::make_unique<QTcpSocket>();
        connect(socket.get(), &QTcpSocket::connected, this, &TIcyStreamRequest::Connected);
        socket->connectToHost(url.host(), quint16(url.port(80)));
    }
    connect(socket.get(), &QTcpSocket::readyRead, this, &TIcyStreamRequest::ReadyRead);
    connect(socket.get(), &QTcpSocket::disconnected, this, &TIcyStreamRequest::Disconnected);
    // A close by the server is reported as an error too, but Disconnected judges it, because only
    // there is it known whether the announced length was reached. Other errors end the request
    // here.
    connect(socket.get(), &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError aError) {
        if (aError == QAbstractSocket::RemoteHostClosedError)
            return;   // the end of a body that runs to the close
        ended = true;
        handlers.Failed(socket->errorString());
    });
}

// The socket is destroyed after this body and may still signal a disconnect while closing; without
// the cut that would call handlers of an owner that is going away.
TIcyStreamRequest::~TIcyStreamRequest()
{
    if (socket)
        socket->disconnect(this);
}

void TIcyStreamRequest::Connected()
{
    // port() is -1 when the address names none. An explicit port goes into the Host line, as in
    // "host:8000".
    const bool defaultPort = url.port() < 0;
    const QByteArray host =
        url.host(QUrl::FullyEncoded).toLatin1() + (defaultPort ? QByteArray() : ":" + QByteArray::number(url.port()));
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += "?" + url.query(QUrl::FullyEncoded).toLatin1();
    socket->write("GET " + target + " HTTP/1.0\r\nHost: " + host +
                  "\r\nUser-Agent: Aurivestra\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n");
}

bool TIcyStreamRequest::TakeHead()
{
    // The head may arrive in pieces, even with its blank line split between two of them, so the
    // search covers everything gathered so far.
    head += socket->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() > MaxHeadBytes) {
            ended = true;
            handlers.Failed(QStringLiteral("the server's answer has no end to its header"));
        }
        return false;
    }
    const QList<QByteArray> lines = head.left(end).split('\n');
    // "ICY 200 OK" or "HTTP/1.1 200 OK": a protocol, a code, a phrase.
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    const QByteArray protocol = status.value(0);
    bool numeric = false;
    const int code = status.value(1).toInt(&numeric);
    if ((protocol != "ICY" && !protocol.startsWith("HTTP/1.")) || !numeric) {
        ended = true;
        handlers.Failed(QStringLiteral("the server's answer is no HTTP answer"));
        return false;
    }
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        // Names match in any case. A length that is negative or no number becomes -1, as if none
        // had been announced, and the last such line counts.
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") {
            bool ok = false;
            const qint64 length = line.mid(colon + 1).trimmed().toLongLong(&ok);
            announced = ok && length >= 0 ? length : -1;
        }
    }
    headDone = true;
    // Bytes behind the blank line (4 characters) already belong to the body and must be handed on,
    // as the socket will not give them again.
    const QByteArray body = head.mid(end + 4);
    head.clear();
    handlers.Answer(code, QString::fromLatin1(status.mid(2).join(' ')), announced);
    if (!ended && !body.isEmpty()) {
        received += body.size();
        handlers.Data(body);
    }
    return true;
}

void TIcyStreamRequest::ReadyRead()
{
    if (ended || (!headDone && !TakeHead()))
        return;
    const QByteArray bytes = socket->readAll();
    if (!bytes.isEmpty()) {
        received += bytes.size();
        handlers.Data(bytes);
    }
}

void TIcyStreamRequest::Disconnected()
{
    if (ended)
        return;
    // Bytes may still be unread at the close, so they are taken before counting. With 5000
    // announced, 4200 received is a failure; with no length, the close itself is the end.
    ReadyRead();
    if (ended)
        return;
    ended = true;
    if (!headDone)
        handlers.Failed(QStringLiteral("the server closed the connection before it answered"));
    else if (announced >= 0 && received < announced)
        handlers.Failed(
            QStringLiteral("the server closed the connection after %1 of %2 bytes").arg(received).arg(announced));
    else
        handlers.Finished();
}
