#pragma once
// A small HTTP server on the loopback interface for browser tests: each request gets the page
// its path names; a held page sends its headers and the first part of its body and waits for
// Release before it sends the rest.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <map>

class TLocalHttpServer : public QObject {
public:
    TLocalHttpServer()
    {
        listening = server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { Answer(s); });
        });
    }

    bool Listening() const { return listening; }
    QUrl Url(const QString& aPath) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(aPath));
    }
    // Paths compare as the server of a case-insensitive file system would.
    void SetPage(const QString& aPath, const QByteArray& aBody) { pages[aPath.toLower()] = aBody; }
    // The page's body is sent up to heldBytes, the rest after Release.
    void Hold(const QString& aPath, int aHeldBytes) { held[aPath.toLower()] = aHeldBytes; }
    void Release()
    {
        for (auto& [socket, rest] : waiting) {
            if (socket) {
                socket->write(rest);
                socket->disconnectFromHost();
            }
        }
        waiting.clear();
    }

private:
    void Answer(QTcpSocket* aSocket)
    {
        QByteArray& request = requests[aSocket];
        request += aSocket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
        request.clear();
        const QString path = line.size() > 1 ? QString::fromLatin1(line[1]).toLower() : QString();
        const auto page = pages.find(path);
        const QByteArray body = page == pages.end() ? QByteArray("<html><body>missing</body></html>") : page->second;
        const QByteArray status = page == pages.end() ? "404 Not Found" : "200 OK";
        const QByteArray head =
            "HTTP/1.1 " + status +
            "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\nConnection: close\r\n\r\n";
        const auto hold = held.find(path);
        if (hold == held.end()) {
            aSocket->write(head + body);
            aSocket->disconnectFromHost();
            return;
        }
        aSocket->write(head + body.left(hold->second));
        aSocket->flush();
        waiting.emplace_back(QPointer<QTcpSocket>(aSocket), body.mid(hold->second));
    }

    QTcpServer server;
    bool listening = false;
    std::map<QTcpSocket*, QByteArray> requests;   // what each connection has sent so far
    std::map<QString, QByteArray> pages;
    std::map<QString, int> held;
    std::vector<std::pair<QPointer<QTcpSocket>, QByteArray>> waiting;
};
