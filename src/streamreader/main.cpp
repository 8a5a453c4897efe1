// The stream reader: AurivestraHttpStreamReader <address> <data file> <finish file> <size file>
// [<transfer time-out in ms>]. The program starts it for each stream it opens and reads the
// files while they grow.
#include "streamreader/HttpStreamReader.h"
#include "foundation/StreamUrl.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QTextStream errors(stderr);
    bool timeoutRead = true;
    const int timeoutMs =
        arguments.size() == 6 ? arguments[5].toInt(&timeoutRead) : THttpStreamReader::DefaultTimeoutMs;
    if ((arguments.size() != 5 && arguments.size() != 6) || !timeoutRead || timeoutMs <= 0) {
        errors << "usage: " << arguments.value(0)
               << " <address> <data file> <finish file> <size file> [<transfer time-out in ms>]\n";
        return 2;
    }
    std::string why;
    if (!StreamUrlAcceptable(arguments[1].toStdString(), why)) {
        errors << arguments.value(0) << ": " << QString::fromStdString(why) << '\n';
        return 2;
    }
    THttpStreamReader reader(arguments[2], arguments[3], arguments[4], timeoutMs);
    if (QString reason; !reader.Start(arguments[1], reason)) {
        errors << reason << '\n';
        return 1;
    }
    return QCoreApplication::exec();
}
