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
    stalled.setSingleShot(true);
    stalled.setInterval(aTimeoutMs);
    connect(&stalled, &QTimer::timeout, this, [this, aTimeoutMs] {
        Fail(QStringLiteral("the server sent nothing for %1 s").arg(aTimeoutMs / 1000.0));
    });
}

bool THttpStreamReader::Start(const QString& aUrl, QString& aWhy)
{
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
    if (answerChecked)
        return !failed;
    answerChecked = true;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        Fail(QStringLiteral("the server answered %1 %2").arg(status).arg(phrase));
        return false;
    }
    bool known = false;
    const qlonglong length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length > 0 && !WriteWhole(sizeFile, QByteArray::number(length) + '\n'))
        return false;
    return true;
}

void THttpStreamReader::ReadyRead()
{
    if (failed || !AnswerUsable())
        return;
    stalled.start();
    const QByteArray bytes = reply->readAll();
    if (data.write(bytes) != bytes.size())
        Fail(QStringLiteral("the data file %1 cannot be written: %2").arg(data.fileName(), data.errorString()));
}

void THttpStreamReader::Finished()
{
    if (failed)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        // An answer that is not the stream says so better than the transfer's error.
        if (!answerChecked && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && !AnswerUsable())
            return;
        Fail(reply->errorString());
        return;
    }
    ReadyRead();
    if (failed || !AnswerUsable())
        return;
    data.close();
    if (WriteWhole(finishFile, {}))
        QCoreApplication::exit(0);
}

void THttpStreamReader::Fail(const QString& aWhy)
{
    failed = true;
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
