/*
 * Streams one answer into the data file and turns the outcome into the exit code of the event
 * loop. Arriving bytes pass a status check once and then go to the data file; the end of the
 * transfer leads to the finish file or to a failure. When the HTTP client cannot read the answer,
 * a second request over a bare socket feeds the same write, complete and fail steps. Both routes
 * share the failed flag, which callbacks test first because asking the loop to exit does not
 * itself stop the transfer.
 */
#include "streamreader/HttpStreamReader.h"

#include "platform/SaveBeside.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextStream>

#include <utility>

THttpStreamReader::THttpStreamReader(QString aDataFile, QString aFinishFile, QString aSizeFile, int aTimeoutMs)
    : finishFile(std::move(aFinishFile)), sizeFile(std::move(aSizeFile)), data(aDataFile)
{
    // Each start() begins the interval anew, so the limit is on silence and not on the length of
    // the transfer: a stream may run for hours if no gap reaches the time-out.
    stalled.setSingleShot(true);
    stalled.setInterval(aTimeoutMs);
    connect(&stalled, &QTimer::timeout, this,
            [this, aTimeoutMs] { Fail(QStringLiteral("the server sent nothing for %1 s").arg(aTimeoutMs / 1000.0)); });
}

bool THttpStreamReader::Start(const QString& aUrl, QString& aWhy)
{
    // Unbuffered, so that bytes reach the file at each write and a reader following its growth
    // sees them at once.
    if (!data.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        aWhy = QStringLiteral("the data file %1 cannot be written: %2").arg(data.fileName(), data.errorString());
        return false;
    }
    QNetworkRequest request{QUrl(aUrl, QUrl::StrictMode)};
    // The bytes as the server sends them, so that the length it announces is the length written.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Aurivestra"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    reply = network.get(request);
    connect(reply, &QNetworkReply::readyRead, this, &THttpStreamReader::ReadyRead);
    connect(reply, &QNetworkReply::finished, this, &THttpStreamReader::Finished);
    stalled.start();
    return true;
}

bool THttpStreamReader::AnswerUsable()
{
    // Both ReadyRead and Finished ask, but the check runs once; later calls only repeat the
    // verdict, so the size file is not written again.
    if (answerChecked)
        return !failed;
    answerChecked = true;
    bool known = false;
    const qlonglong length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    return StatusUsable(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(), known ? length : -1);
}

bool THttpStreamReader::StatusUsable(int aStatus, const QString& aPhrase, qint64 aLength)
{
    if (aStatus < 200 || aStatus > 299) {
        Fail(QStringLiteral("the server answered %1 %2").arg(aStatus).arg(aPhrase));
        return false;
    }
    // No length (-1) and a length of 0 leave no size file and still count as usable; 5000 writes
    // the line "5000".
    return aLength <= 0 || WriteWhole(sizeFile, QByteArray::number(aLength) + '\n');
}

void THttpStreamReader::ReadyRead()
{
    if (failed || !AnswerUsable())
        return;
    stalled.start();
    Write(reply->readAll());
}

void THttpStreamReader::Write(const QByteArray& aBytes)
{
    if (data.write(aBytes) != aBytes.size())
        Fail(QStringLiteral("the data file %1 cannot be written: %2").arg(data.fileName(), data.errorString()));
}

void THttpStreamReader::Finished()
{
    if (failed)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        // An answer that is not the stream says so better than the transfer's error.
        if (!answerChecked && answered && !AnswerUsable())
            return;
        // A stream server's "ICY 200 OK" is no status line to the HTTP client, which gives up.
        const QNetworkReply::NetworkError error = reply->error();
        // The second request is made once at most, and only while the data file is empty;
        // otherwise its answer would be appended to bytes already there.
        if (!answered && !icy && data.size() == 0 &&
            (error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::ProtocolFailure ||
             error == QNetworkReply::UnknownNetworkError)) {
            StartIcy(reply->url());
            return;
        }
        Fail(reply->errorString());
        return;
    }
    // Takes what is left unread, and gives an answer without a body its status check, since no
    // arrival may have made one.
    ReadyRead();
    if (failed || !AnswerUsable())
        return;
    Complete();
}

void THttpStreamReader::Complete()
{
    // The data file is closed before the finish file appears, so whoever sees the finish file
    // finds the data complete.
    data.close();
    if (WriteWhole(finishFile, {}))
        QCoreApplication::exit(0);
}

void THttpStreamReader::StartIcy(const QUrl& aUrl)
{
    stalled.start();
    TIcyStreamRequest::THandlers handlers;
    handlers.Answer = [this](int aStatus, const QString& aPhrase, qint64 aLength) {
        if (!failed)
            StatusUsable(aStatus, aPhrase, aLength);
    };
    handlers.Data = [this](const QByteArray& aBytes) {
        if (failed)
            return;
        stalled.start();
        Write(aBytes);
    };
    handlers.Finished = [this] {
        if (!failed)
            Complete();
    };
    handlers.Failed = [this](const QString& aWhy) {
        if (!failed)
            Fail(aWhy);
    };
    // From here on a set icy also tells Finished that the second request has been used up.
    icy = std::make_unique<TIcyStreamRequest>(aUrl, std::move(handlers));
}

void THttpStreamReader::Fail(const QString& aWhy)
{
    failed = true;
    // Stopped so that the time-out cannot report a second failure before the loop returns.
    stalled.stop();
    // Nothing more of the answer is wanted; the program ends when the event loop returns.
    if (reply)
        reply->disconnect(this);
    QTextStream(stderr) << aWhy << '\n';
    QCoreApplication::exit(1);
}

bool THttpStreamReader::WriteWhole(const QString& aFile, const QByteArray& aBytes)
{
    const std::string why = WriteBeside(QFile::encodeName(aFile).toStdString(), aBytes.toStdString());
    if (why.empty())
        return true;
    Fail(QStringLiteral("%1 cannot be written: %2").arg(aFile, QString::fromStdString(why)));
    return false;
}
