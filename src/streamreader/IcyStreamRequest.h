#pragma once
// A GET over a plain connection for servers whose answer begins "ICY 200 OK" in place of an HTTP
// status line, which the HTTP client refuses. It also takes an "HTTP/1.x" status line. The
// request asks for HTTP/1.0, so the body comes as it is until the server closes (or until the
// length it announces has arrived).
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QTcpSocket;

class TIcyStreamRequest : public QObject {
public:
    struct THandlers {
        // The status line's code and phrase, and the announced length (-1: none).
        std::function<void(int, const QString&, qint64)> Answer;
        std::function<void(const QByteArray&)> Data;
        std::function<void()> Finished;   // the whole body arrived
        std::function<void(const QString&)> Failed;
    };

    TIcyStreamRequest(const QUrl& aUrl, THandlers aHandlers);
    ~TIcyStreamRequest() override;

private:
    void Connected();
    void ReadyRead();
    void Disconnected();
    // Takes the status line and the headers once they are all there; false when they are not yet.
    bool TakeHead();

    QUrl url;
    THandlers handlers;
    std::unique_ptr<QTcpSocket> socket;
    QByteArray head;
    bool headDone = false;
    bool ended = false;
    qint64 announced = -1;
    qint64 received = 0;
};
