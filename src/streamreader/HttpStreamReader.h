#pragma once
// Fetches one http:// or https:// address into a data file as the bytes arrive; writes the
// length, once the server tells it, as the first line of a size file, and an empty finish file
// when the whole stream has arrived. Each of the two small files appears complete or not at all.
// A server that sends nothing for the transfer time-out ends the transfer as a failure.
#include "streamreader/IcyStreamRequest.h"

#include <QFile>
#include <QObject>
#include <QNetworkAccessManager>
#include <QString>
#include <QTimer>

#include <memory>

class QNetworkReply;

class THttpStreamReader : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 30000;

    THttpStreamReader(QString aDataFile, QString aFinishFile, QString aSizeFile, int aTimeoutMs = DefaultTimeoutMs);

    // Starts the transfer; false, with Why set, when the data file cannot be opened. The
    // application then quits with status 0 after a complete stream, 1 after a failure whose
    // reason went to the error output.
    bool Start(const QString& aUrl, QString& aWhy);

private:
    void ReadyRead();
    void Finished();
    // Checks the answer once it is there; false (and the end) for one that carries no stream.
    bool AnswerUsable();
    bool StatusUsable(int aStatus, const QString& aPhrase, qint64 aLength);
    // Asks again over a plain connection, for an answer the HTTP client could not read.
    void StartIcy(const QUrl& aUrl);
    void Write(const QByteArray& aBytes);
    void Complete();
    void Fail(const QString& aWhy);
    bool WriteWhole(const QString& aFile, const QByteArray& aBytes);

    QString finishFile, sizeFile;
    QFile data;
    QNetworkAccessManager network;
    QNetworkReply* reply = nullptr;   // owned by network
    std::unique_ptr<TIcyStreamRequest> icy;
    QTimer stalled;   // runs from the request and from every arrival on
    bool answerChecked = false;
    bool failed = false;
};
